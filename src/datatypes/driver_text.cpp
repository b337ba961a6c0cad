#include "datatypes/driver_text.h"

#include <iomanip>

#include "foundation/numfmt.h"

std::ostream& operator<<(std::ostream& os, const Fixed& f) {
    set_fixed(os, f.precision);
    return os << std::setw(f.width) << f.value;
}

std::ostream& operator<<(std::ostream& os, const FixedColumn& f) {
    set_fixed(os, f.precision);
    return os << column(f.value, f.width);
}

std::ostream& operator<<(std::ostream& os, const FixedOrNotAvailable& f) {
    if (f.computed) {
        return os << Fixed{f.value, f.width, f.precision};
    }
    // The text leaves the stream as the number would have (fixed notation,
    // decimal point, its precision, right-aligned), so that what follows
    // without a format of its own, such as the next sample's sample size,
    // prints as it does after a value that was computed.
    set_fixed(os, f.precision);
    return os << std::setw(f.width) << NOT_AVAILABLE;
}

void set_fixed(std::ostream& os, int precision) {
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(precision);
}
