#include "foundation/numfmt.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/errors.h"

TEST(NumberFormat, FixedAndScientificTogetherGiveGeneralNotation) {
    (void)E; // the reporter installs the formatting at start-up
    std::ostringstream out;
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
    out.setf(std::ios::scientific, std::ios::floatfield);
    out << " " << 2.5;
    EXPECT_EQ(out.str(), "2.500 2.500e+00");
}
