// Number formatting of every stream the engine writes: a stream that has both
// the fixed and the scientific flag set prints reals in general notation (as
// printf's %g) instead of hexadecimal floats.
#pragma once

#include <ios>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

// What a value that cannot be computed prints, in the sections of a sample
// and in the summary tables alike.
inline constexpr const char* NOT_AVAILABLE = "N.A.";

// Keeps a stream's notation flags and precision from its making to its end,
// then puts them back: a value written in a format of its own leaves the
// stream as it found it, so the lines after it print as they would without
// it.
//     { const KeptNumberFormat kept(doc); doc << std::fixed << std::setprecision(8) << p; }
class KeptNumberFormat {
  public:
    explicit KeptNumberFormat(std::ios_base& stream)
        : stream_(stream), flags_(stream.flags()), precision_(stream.precision()) {}
    ~KeptNumberFormat() {
        stream_.flags(flags_);
        stream_.precision(precision_);
    }
    KeptNumberFormat(const KeptNumberFormat&) = delete;
    KeptNumberFormat& operator=(const KeptNumberFormat&) = delete;

  private:
    std::ios_base& stream_; // not owned
    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
};

// Installs the formatting in the global locale (for every stream made later)
// and on the standard streams. Called once at program start; repeatable.
void install_engine_number_format();

// Gives one stream the engine's number formatting.
void imbue_engine_number_format(std::ios_base& stream);

// The number in fixed notation with `decimals` decimals (rounded), in the
// stream's locale; with 0 decimals there is no decimal point.
std::string fixed_text(double value, int decimals, const std::locale& loc = std::locale());

// The smallest allowed level of missing data (AllowedLevelOfMissingData), to
// six decimals, at which a locus that misses `missing` of `copies` gene
// copies is used: the share rounded up, so that the level written reads as
// no less than the share ("0.111112" for 1 of 9, "1" for all or no copies).
std::string level_that_uses(long long missing, long long copies);

// Writes the number in fixed notation with `decimals` decimals, right-aligned
// in a field of `width` characters. A number as wide as the field or wider is
// written whole after one blank, so that the columns of a table written this
// way never run together and the table reads back value by value.
void write_separated_fixed(std::ostream& os, double value, int width, int decimals);

// A value in a column of a fixed-width table:
//     doc << column(mean, 12) << column(sd, 12);
// writes what `doc << std::setw(12) << mean` writes (the stream's notation,
// precision, alignment and fill), except that a value as wide as its column
// or wider is written whole after one blank: it never runs into the value
// before it, and a reader always sees where one number ends. The row grows by
// what the value passes its width.
template <class Value> struct Column {
    Value value;
    int width;
};
template <class Value> Column<Value> column(Value value, int width) {
    return {value, width};
}

// The stream's notation, precision, fill and locale on a scratch stream of the
// calling thread, emptied, for the text of one value of a column.
std::ostringstream& column_scratch(const std::ostream& os);
// Writes the text of a value in a column of `width` characters, as column
// says.
void write_column_text(std::ostream& os, const std::string& text, int width);

template <class Value> std::ostream& operator<<(std::ostream& os, const Column<Value>& c) {
    std::ostringstream& text = column_scratch(os);
    text << c.value;
    write_column_text(os, text.str(), c.width);
    return os;
}
