/*
 * Formats numbers and table columns so that the output follows the stream's locale and no field
 * runs into the one before it. A custom facet, held in one shared locale, replaces the hexadecimal
 * float notation; fixed_text does the rounding for write_separated_fixed. For other values,
 * column_scratch lends a stream with the target's format, whose text can then go to
 * write_column_text.
 */
#include "foundation/numfmt.h"

#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

namespace {

// With fixed|scientific the standard library writes hexadecimal floats; the
// engine's results are read by people, so such a stream falls back to the
// general notation with the stream's precision.
class GeneralInsteadOfHexFloat : public std::num_put<char> {
  protected:
    iter_type do_put(iter_type out, std::ios_base& str, char_type fill, double v) const override {
        return put_general(out, str, fill, v);
    }
    iter_type do_put(iter_type out, std::ios_base& str, char_type fill,
                     long double v) const override {
        return put_general(out, str, fill, v);
    }

  private:
    template <class Real>
    iter_type put_general(iter_type out, std::ios_base& str, char_type fill, Real v) const {
        const std::ios_base::fmtflags flags = str.flags();
        if ((flags & std::ios_base::floatfield) ==
            (std::ios_base::fixed | std::ios_base::scientific)) {
            // With no float notation set, the base class writes general notation; the caller's
            // flags must be restored afterwards, as they belong to the stream.
            str.flags(flags & ~std::ios_base::floatfield);
            out = std::num_put<char>::do_put(out, str, fill, v);
            str.flags(flags);
            return out;
        }
        return std::num_put<char>::do_put(out, str, fill, v);
    }
};

std::locale engine_locale() {
    // The locale owns the facet through its reference count, so nothing here deletes it.
    static const std::locale loc(std::locale::classic(), new GeneralInsteadOfHexFloat);
    return loc;
}

} // namespace

void imbue_engine_number_format(std::ios_base& stream) {
    stream.imbue(engine_locale());
}

void install_engine_number_format() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // The global locale reaches only streams built later, so the standard ones, which already
    // exist, are imbued one by one.
    std::locale::global(engine_locale());
    std::cout.imbue(engine_locale());
    std::cerr.imbue(engine_locale());
    std::clog.imbue(engine_locale());
}

std::string fixed_text(double value, int decimals, const std::locale& loc) {
    std::ostringstream text;
    text.imbue(loc);
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(decimals);
    text << value;
    return text.str();
}

void write_separated_fixed(std::ostream& os, double value, int width, int decimals) {
    const std::string number = fixed_text(value, decimals, os.getloc());
    const std::size_t field = width > 0 ? static_cast<std::size_t>(width) : 0;
    // The number is padded by hand, so a width left on the stream would pad it twice.
    os.width(0);
    if (number.size() >= field) {
        os << ' ' << number;
    } else {
        os << std::string(field - number.size(), ' ') << number;
    }
}

std::ostringstream& column_scratch(const std::ostream& os) {
    // One buffer per thread: the next call on the same thread empties it, so take the text out
    // first.
    thread_local std::ostringstream scratch;
    scratch.str(std::string());
    scratch.clear();
    scratch.flags(os.flags());
    scratch.precision(os.precision());
    scratch.fill(os.fill());
    scratch.width(0);
    if (scratch.getloc() != os.getloc()) {
        scratch.imbue(os.getloc());
    }
    return scratch;
}

std::string level_that_uses(long long missing, long long copies) {
    constexpr long long kMillion = 1000000;
    if (copies <= 0) {
        return "1";
    }
    // Rounds up to a millionth, so the level is never below the true ratio: 1 of 3 gives 333334.
    // The product must fit in a long long.
    const long long millionths = (missing * kMillion + copies - 1) / copies;
    if (millionths >= kMillion) {
        return "1";
    }
    // Adding a million keeps the leading zeros: 50000 becomes "1050000", then "050000", and "0.05"
    // once the trailing zeros go.
    std::string digits = std::to_string(kMillion + millionths).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    return "0." + digits;
}

void write_column_text(std::ostream& os, const std::string& text, int width) {
    os.width(0);
    if (width > 0 && text.size() >= static_cast<std::size_t>(width)) {
        os << ' ' << text;
    } else {
        // Padded as the value itself would be: by the stream's alignment and fill.
        os << std::setw(width) << text;
    }
}
