// The number format of the per-sample drivers' tables and batch lines,
// shared by the drivers of every data type.
#pragma once

#include <ostream>

// Fixed notation with the decimal point, right-aligned, at a width and
// precision: the number format of the drivers' tables and batch lines.
struct Fixed {
    double value;
    int width;
    int precision;
};
std::ostream& operator<<(std::ostream& os, const Fixed& f);
// The same in a column of a table: a value that fills or passes its width is
// written after one blank (`column` of foundation/numfmt.h).
struct FixedColumn {
    double value;
    int width;
    int precision;
};
std::ostream& operator<<(std::ostream& os, const FixedColumn& f);
// The same without a width (the width of the next value stays 0).
void set_fixed(std::ostream& os, int precision);
// A value that may not have been computed: as Fixed when it was, else
// NOT_AVAILABLE ("N.A.") right-aligned at the width, leaving the stream's
// format as Fixed leaves it.
struct FixedOrNotAvailable {
    double value;
    int width;
    int precision;
    bool computed;
};
std::ostream& operator<<(std::ostream& os, const FixedOrNotAvailable& f);
