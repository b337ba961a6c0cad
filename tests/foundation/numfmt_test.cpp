/*
 * Checks the text that streams produce for numbers under different format flags, and the column()
 * helper that sets values into table columns. The first two tests insert reals directly; the other
 * two go through column(), first case by case and then as a whole row that is read back. Flags and
 * precision are set on string streams local to each test, so no setting carries over.
 */
#include "foundation/numfmt.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <vector>

#include "foundation/errors.h"

TEST(NumberFormat, FixedAndScientificTogetherGiveGeneralNotation) {
    (void)E; // the reporter installs the formatting at start-up
    std::ostringstream out;
    // A standard stream writes hexadecimal floating point when both bits are set; here 5
    // significant digits without trailing zeros are expected, so 1234567 becomes 1.2346e+06.
    out.setf(std::ios::fixed | std::ios::scientific);
    out.precision(5);
    out << 0.5 << " " << 1234567.0 << " " << 1.0e-7;
    EXPECT_EQ(out.str(), "0.5 1.2346e+06 1e-07");
}

TEST(NumberFormat, OtherModesAreUnchanged) {
    std::ostringstream out;
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(3);
    out << 2.5;
    // The mask clears fixed before scientific is set; without it both bits would stand and the
    // general notation would apply.
    out.setf(std::ios::scientific, std::ios::floatfield);
    out << " " << 2.5;
    EXPECT_EQ(out.str(), "2.500 2.500e+00");
}

// A value in a column of a table: as std::setw writes it when narrower than
// its column, after one blank when it fills or passes it.
TEST(NumberFormat, ColumnKeepsOneBlankBeforeAValueThatFillsItsWidth) {
    struct Case {
        const char* what;
        std::ios::fmtflags flags;
        int precision;
        char fill;
        double value;
        int width;
        const char* expected;
    };
    const std::ios::fmtflags right_fixed = std::ios::right | std::ios::fixed;
    const Case cases[] = {
        {"narrower", right_fixed, 3, ' ', 1.5, 8, "   1.500"},
        {"one short", right_fixed, 3, ' ', 123.5, 8, " 123.500"},
        {"fills", right_fixed, 3, ' ', 1234.5, 8, " 1234.500"},
        {"passes", right_fixed, 3, ' ', 333333338.0, 12, " 333333338.000"},
        {"negative fills", right_fixed, 1, ' ', -12.5, 5, " -12.5"},
        {"general notation, fills", std::ios::right, 5, ' ', 4.45e162, 9, " 4.45e+162"},
        {"left, narrower", std::ios::left | std::ios::fixed, 1, ' ', 2.5, 6, "2.5   "},
        {"left, fills", std::ios::left | std::ios::fixed, 1, ' ', 2222.5, 6, " 2222.5"},
        {"fill character", right_fixed, 1, '*', 2.5, 6, "***2.5"},
        {"no width", right_fixed, 2, ' ', 7.0, 0, "7.00"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out.flags(c.flags);
        out.precision(c.precision);
        out.fill(c.fill);
        out << column(c.value, c.width);
        EXPECT_EQ(out.str(), c.expected) << c.what;
        // The value gets the same text as without a column.
        std::ostringstream plain;
        plain.flags(c.flags);
        plain.precision(c.precision);
        plain.fill(c.fill);
        plain << std::setw(c.width) << c.value;
        // Only a value longer than its column gets here: 333333338.000 has 13 characters for a
        // width of 12. A width of 0 means no column, so 7.00 gets no blank.
        if (c.width > 0 && plain.str().size() > static_cast<size_t>(c.width)) {
            EXPECT_EQ(out.str(), " " + plain.str()) << c.what;
        } else if (plain.str().size() < static_cast<size_t>(c.width)) {
            EXPECT_EQ(out.str(), plain.str()) << c.what;
        }
    }
}

// Integers, a row of columns, and the stream's state after a column: no width
// is left over for what follows.
TEST(NumberFormat, RowOfColumnsReadsBackValueByValue) {
    std::ostringstream out;
    out.setf(std::ios::right, std::ios::adjustfield);
    out << column(1000000003, 12) << column(5, 12) << column(6, 12);
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(3);
    // Both values take 13 characters in a width of 12. Without the blank the row would run
    // together as 6333333338.000577350267.746 and could not be read back as separate numbers.
    out << column(333333338.0, 12) << column(577350267.74625, 12) << "|" << 7;
    EXPECT_EQ(out.str(), "  1000000003           5           6 333333338.000 577350267.746|7");
    std::istringstream in(out.str().substr(0, out.str().find('|')));
    std::vector<double> fields;
    for (double v = 0.0; in >> v;) {
        fields.push_back(v);
    }
    EXPECT_EQ(fields, (std::vector<double>{1000000003.0, 5.0, 6.0, 333333338.0, 577350267.746}));
}
