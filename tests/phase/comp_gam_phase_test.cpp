/*
 * Both comparisons of a default comparer must return exactly 1.0 and leave the passed stream
 * empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "phase/comp_gam_phase.h"

TEST(TCompGamPhase, BothComparisonsGiveOneAndWriteNothing) {
    const TCompGamPhase compare;
    std::ostringstream out;
    EXPECT_EQ(compare.compare_phase(out), 1.0);
    EXPECT_EQ(compare.compare_hapl_freq(out), 1.0);
    EXPECT_EQ(out.str(), "");
}
