// The frame shared by the AMOVA designs: the rounding of the permutation
// count into blocks, the tally of a test with its P-value and standard
// deviation, the histogram of a null distribution and the printed pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_frame.h"

TEST(AmovaFrame, PermutationCountIsRoundedUpToWholeBlocks) {
    struct Case {
        int requested, count, blocks, block_size, classes;
    };
    const Case cases[] = {
        {1000, 1023, 31, 33, 20}, {100, 110, 10, 11, 10}, {1, 2, 1, 2, 3},
        {2, 3, 1, 3, 3},          {12, 15, 3, 5, 3},      {16, 20, 4, 5, 4},
        {380, 399, 19, 21, 19},   {400, 420, 20, 21, 20}, {10000, 10100, 100, 101, 20},
    };
    for (const Case& c : cases) {
        const PermutationPlan plan = plan_permutations(c.requested);
        EXPECT_EQ(plan.count, c.count) << c.requested;
        EXPECT_EQ(plan.blocks, c.blocks) << c.requested;
        EXPECT_EQ(plan.block_size, c.block_size) << c.requested;
        EXPECT_EQ(plan.blocks * plan.block_size, plan.count) << c.requested;
        EXPECT_EQ(plan.classes, c.classes) << c.requested;
        EXPECT_FALSE(plan.too_many) << c.requested;
    }
    EXPECT_EQ(plan_permutations(0).count, 0);
    EXPECT_EQ(plan_permutations(-5).count, 0);
    // 46340 x 46342 does not fit an int.
    EXPECT_TRUE(plan_permutations(2147483647).too_many);
}

TEST(AmovaFrame, EqualWithinToleranceIsNeverBeyondButEntersItsBlock) {
    const PermutationPlan plan = plan_permutations(4); // 6 permutations, 2 blocks of 3
    PermutationTally above(plan, 1.0, TestSide::Above);
    above.add(0, 1.0 + 5e-11); // equal, block 0
    above.add(1, 2.0);         // beyond, block 1
    above.add(2, 0.5);         // neither
    above.add(3, 1.0 - 5e-11); // equal, block 1
    above.add(4, 1.0 + 2e-10); // beyond, block 0
    above.add(5, 0.9);
    EXPECT_EQ(above.equal(), 2);
    EXPECT_EQ(above.beyond(), 2);
    EXPECT_DOUBLE_EQ(above.p_value(), 4.0 / 6.0);
    // Blocks 2/3 and 2/3 around P = 2/3: no spread.
    EXPECT_FLOAT_EQ(above.sd(), 0.0f);

    PermutationTally below(plan, 1.0, TestSide::Below);
    below.add(0, 0.5);
    below.add(1, 2.0);
    EXPECT_EQ(below.beyond(), 1);
    EXPECT_EQ(below.equal(), 0);
}

TEST(AmovaFrame, StandardDeviationOfPComesFromTheBlocks) {
    const PermutationPlan plan = plan_permutations(4); // 2 blocks of 3
    PermutationTally t(plan, 0.0, TestSide::Above);
    for (int r = 0; r < plan.count; ++r) {
        t.add(r, r % 2 == 0 ? 1.0 : -1.0); // block 0 all beyond, block 1 none
    }
    // P = 0.5; blocks 1 and 0: sqrt((0.25 + 0.25) / (1 x 2)) = 0.5.
    EXPECT_FLOAT_EQ(t.p(), 0.5f);
    EXPECT_FLOAT_EQ(t.sd(), 0.5f);

    // One block (1 permutation asked, 2 run): no standard deviation.
    const PermutationPlan one = plan_permutations(1);
    PermutationTally u(one, 0.0, TestSide::Above);
    u.add(0, 1.0);
    u.add(1, -1.0);
    EXPECT_DOUBLE_EQ(u.p_value(), 0.5);
    EXPECT_EQ(u.sd(), 0.0f);
}

TEST(AmovaFrame, HistogramCountsEveryValueOnce) {
    // 0.1 rounds up in single precision: the smallest value lies below the
    // first bound and still goes into the first class.
    const std::vector<std::vector<double>> sets = {
        {0.1, 0.2, 0.2, 0.3, 0.35, 0.7},
        {-1.0 / 3.0, 0.1, 1.0 / 7.0, 2.0 / 3.0},
        {1e-7, 2e-7, 3.3e-7, 1e-6, 1.0000001e-6},
    };
    for (const std::vector<double>& v : sets) {
        const NullHistogram h(v, 3);
        int total = 0;
        for (int j = 0; j < h.classes(); ++j) {
            total += h.count(j);
        }
        EXPECT_EQ(total, static_cast<int>(v.size()));
        EXPECT_EQ(h.count(h.classes() - 1), 0); // the last class stays empty
        EXPECT_GE(h.count(h.classes() - 2), 1); // the largest value
    }
    // 0, 1, 2, 3, 4 over 3 classes of step 4: 0 .. 3 in class 0, 4 in class 1.
    const NullHistogram h({0.0, 1.0, 2.0, 3.0, 4.0}, 3);
    EXPECT_EQ(h.count(0), 4);
    EXPECT_EQ(h.count(1), 1);
    EXPECT_EQ(h.count(2), 0);
    EXPECT_FLOAT_EQ(h.bound(1), 4.0f);
    EXPECT_FLOAT_EQ(h.middle(0), 2.0f);
    // Four classes of step 2: [0, 2), [2, 4), [4, 6) and the empty last one.
    const NullHistogram four({0.0, 1.0, 2.0, 3.0, 4.0}, 4);
    EXPECT_EQ(four.count(0), 2);
    EXPECT_EQ(four.count(1), 2);
    EXPECT_EQ(four.count(2), 1);
    EXPECT_EQ(four.count(3), 0);
}

TEST(AmovaFrame, EqualValuesAllGoIntoTheFirstClass) {
    const NullHistogram h({0.25, 0.25, 0.25}, 3);
    EXPECT_EQ(h.count(0), 3);
    EXPECT_EQ(h.count(1), 0);
    for (int j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(h.bound(j), 0.25f);
        EXPECT_FLOAT_EQ(h.middle(j), 0.25f);
    }
}

TEST(AmovaFrame, HistogramTextTakesTheStreamsFormatForTheMiddles) {
    const NullHistogram a({0.0, 1.0, 2.0}, 3);
    const NullHistogram b({1.0, 1.0, 1.0}, 3);
    std::ostringstream out;
    out << std::fixed << std::setprecision(5);
    print_null_histograms(out, {{"Va", &a, 0.5}, {"Vb", &b, -0.25}});
    const std::string rule(51, '=');
    const std::string expected = "\n\nHistogram of variance components null distributions\n" +
                                 rule + "\n\n" +
                                 "                  Va                  Vb\n"
                                 "   1.00000         2   1.00000         3\n"
                                 "   3.00000         1   1.00000         0\n"
                                 "   5.00000         0   1.00000         0\n"
                                 "\nObserved  values:\n-----------------"
                                 "\nVa : 0.50000000\nVb : -0.25000000\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(out.precision(), 5);
}

TEST(AmovaFrame, SignificanceLinesShowTheSharesAndPWithItsDeviation) {
    const PermutationPlan plan = plan_permutations(4); // 6 permutations
    PermutationTally t(plan, 0.0, TestSide::Above);
    for (int r = 0; r < plan.count; ++r) {
        t.add(r, r % 2 == 0 ? 1.0 : -1.0);
    }
    std::ostringstream out;
    print_significance_heading(out, plan.count);
    print_significance(out, "Va and FST : P(rand. value > obs. value)  = ", t, plan.count);
    EXPECT_EQ(out.str(), "\nSignificance tests (6 permutations)\n------------------\n\n"
                         "Va and FST : P(rand. value > obs. value)  =  0.50000\n"
                         "             P(rand. value = obs. value)  =  0.00000\n"
                         "                                  P-value =  0.50000+-0.50000\n\n");
}

TEST(AmovaFrame, NameColumnIsTheLongestNamePlusTwoAndAtLeastTen) {
    EXPECT_EQ(population_name_width(3), 10);
    EXPECT_EQ(population_name_width(8), 10);
    EXPECT_EQ(population_name_width(9), 11);
}
