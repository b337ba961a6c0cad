// The search's random generator: draws in 0 to 32767 (the run-time
// generator's wider range reduced), a seed that repeats its sequence, indices
// and uniform values made from draws, and scripted draws ahead of the
// generator.
#include <gtest/gtest.h>

#include <vector>

#include "grouping/random_draws.h"

using grouping::RandomDraws;

TEST(RandomDraws, ASeedRepeatsItsDrawsWithin0To32767) {
    RandomDraws r;
    r.seed(123);
    std::vector<int> first;
    int largest = 0;
    for (int k = 0; k < 2000; ++k) {
        const int d = r.draw();
        ASSERT_GE(d, 0);
        ASSERT_LE(d, RandomDraws::LARGEST_DRAW);
        largest = d > largest ? d : largest;
        first.push_back(d);
    }
    EXPECT_GT(largest, 16383); // the whole range is used, not a narrow part of it
    r.seed(123);
    for (const int d : first) {
        ASSERT_EQ(r.draw(), d);
    }
}

TEST(RandomDraws, IndicesAndUniformValuesComeFromDraws) {
    // The run-time generator is one for the whole process: its first draw
    // after the seed 1, before the script is set.
    RandomDraws fresh;
    fresh.seed(1);
    const int expected = fresh.draw();

    RandomDraws r;
    r.seed(1);
    r.script({0, 32767, 12345, 32767, 0, 16384});
    EXPECT_EQ(r.index_below(7), 0);
    EXPECT_EQ(r.index_below(7), 32767 % 7);
    EXPECT_EQ(r.index_below(1000), 345);
    EXPECT_EQ(r.uniform(), 1.0); // the largest draw gives exactly 1
    EXPECT_EQ(r.uniform(), 0.0);
    EXPECT_DOUBLE_EQ(r.uniform(), 16384.0 / 32767.0);
    EXPECT_EQ(r.scripted_left(), 0);

    // After the script the generator goes on from its seed.
    EXPECT_EQ(r.draw(), expected);
}
