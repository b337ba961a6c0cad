#include "foundation/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "support/tempdir.h"

namespace {
std::vector<double> draws(long seed, int n) {
    long cell = seed;
    std::vector<double> out;
    out.push_back(ran3(&cell));
    EXPECT_EQ(cell, 1);
    for (int k = 1; k < n; ++k) {
        out.push_back(ran3(&cell));
    }
    return out;
}
} // namespace

TEST(RandomStream, SameNegativeSeedRepeatsTheStream) {
    const std::vector<double> a = draws(-12345, 200);
    const std::vector<double> b = draws(-12345, 200);
    EXPECT_EQ(a, b);
    const std::vector<double> c = draws(-54321, 200);
    EXPECT_NE(a, c);
    for (double x : a) {
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
}

TEST(RandomStream, FirstDrawsMatchTheSubtractiveGeneratorWorkedByHand) {
    // With seed -1: mj = 161803397, ma[55] = mj and the table is built and
    // mixed as published; the first draw is ma[1] - ma[32] after mixing.
    // Re-derived here independently in plain integer arithmetic.
    long ma[56];
    long mj = 161803398 - 1;
    ma[55] = mj;
    long mk = 1;
    for (int i = 1; i <= 54; ++i) {
        const int ii = (21 * i) % 55;
        ma[ii] = mk;
        mk = mj - mk;
        if (mk < 0)
            mk += 1000000000;
        mj = ma[ii];
    }
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i <= 55; ++i) {
            ma[i] -= ma[1 + (i + 30) % 55];
            if (ma[i] < 0)
                ma[i] += 1000000000;
        }
    }
    long first = ma[1] - ma[32];
    if (first < 0)
        first += 1000000000;
    long cell = -1;
    EXPECT_DOUBLE_EQ(ran3(&cell), static_cast<double>(first) * 1.0e-9);
}

TEST(RandomStream, NonNegativeCellNeverReseeds) {
    long seed = -77;
    ran3(&seed);
    long cell = 5;
    const double a = ran3(&cell);
    EXPECT_EQ(cell, 5);
    long again = -77;
    ran3(&again);
    long zero = 0;
    EXPECT_EQ(ran3(&zero), a);
    EXPECT_EQ(zero, 0);
}

TEST(RandomStream, DrawsAtOnceContinueTheStreamAsSingleDraws) {
    // Blocks of several sizes (0 included) from a seeded stream: the numbers
    // one by one, then the same numbers in blocks after the same seed, and
    // the stream goes on alike after the blocks.
    const int sizes[] = {1, 0, 7, 55, 56, 130, 3};
    long seed = -4242;
    (void)ran3(&seed);
    std::vector<double> single;
    long cell = 1;
    for (const int n : sizes) {
        for (int k = 0; k < n; ++k) {
            single.push_back(ran3(&cell));
        }
    }
    const double next_single = ran3(&cell);
    long again = -4242;
    (void)ran3(&again);
    std::vector<double> blocks;
    for (const int n : sizes) {
        std::vector<double> block(static_cast<std::size_t>(n) + 1, -1.0);
        ran3_draws(block.data(), n);
        EXPECT_EQ(block.back(), -1.0) << "a block of " << n << " writes no further";
        blocks.insert(blocks.end(), block.begin(), block.end() - 1);
    }
    EXPECT_EQ(blocks, single);
    EXPECT_EQ(ran3(&cell), next_single);
}

TEST(RandomStream, IntegerDraws) {
    initialize_ran3(-99);
    long one = 1;
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(rand_long(&one), 0);
    }
    long ten = 10;
    std::vector<int> seen(10, 0);
    for (int k = 0; k < 2000; ++k) {
        const long r = rand_long(&ten);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        ++seen[static_cast<size_t>(r)];
    }
    for (int c : seen) {
        EXPECT_GT(c, 100); // every value comes up
    }
    int index[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bootstrap_index(index, 0);
    EXPECT_EQ(index[0], -1);
    bootstrap_index(index, 8);
    for (int v : index) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 8);
    }
}

TEST(RandomStream, InitialisationLogLines) {
    TempDir dir;
    const std::string log = dir.file("log.txt");
    E.init_log_file(log.c_str(), false);
    E.error(ERROR, "", RESET_COUNTERS);
    initialize_ran3(-161803398);
    initialize_ran3(-161803399);
    E.CloseLog_file();
    const std::string text = read_file(log);
    EXPECT_EQ(text,
              "Random generator initialized with seed=-161803398\n"
              "   1 #[WARNING # 1] from function \"initialize_ran3(const int seed) \" : given seed "
              "is too large, initializing ran3 with random seed \n");
}

TEST(RandomStream, ClockSeedIsLoggedAndWrittenToRandseed) {
    TempDir dir;
    const std::string log = dir.file("log.txt");
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    E.init_log_file(log.c_str(), false);
    initialize_ran3(1);
    E.CloseLog_file();
    std::filesystem::current_path(here);
    const std::string text = read_file(log);
    const std::string head = "Random number generator initialized with lidum=-";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_EQ(read_file(dir.file("randseed.txt")), text);
}

// The seed is the negation of the first clock value in 1..161803398; a clock
// that never gives one (it stands still at 0, fails the same way at every
// reading, or the run is stopped) still ends the draw with a seed in range.
TEST(RandomStream, ClockSeedFromReadings) {
    struct Case {
        const char* what;
        std::vector<int> values; // the readings, the last one repeated
        bool stop;
        long seed;
        int readings; // the readings taken
    };
    const std::vector<Case> cases = {
        {"first reading in range", {42}, false, -42, 1},
        {"zero, then in range", {0, 0, 7}, false, -7, 3},
        {"negative, then in range", {-138387, 5}, false, -5, 2},
        {"largest value in range", {1999999}, false, -1999999, 1},
        {"a clock that stands still at 0", {0}, false, -1, 1000},
        {"a clock that stands still below 0", {-138387}, false, -138388, 1000},
        {"a stop ends the readings", {-12}, true, -13, 1},
    };
    for (const Case& c : cases) {
        int taken = 0;
        const long seed = seed_from_readings(
            [&] {
                const auto at = static_cast<std::size_t>(taken++);
                return c.values[std::min(at, c.values.size() - 1)];
            },
            [&] { return c.stop; });
        EXPECT_EQ(seed, c.seed) << c.what;
        EXPECT_EQ(taken, c.readings) << c.what;
        EXPECT_TRUE(seed >= -161803398 && seed <= -1) << c.what;
    }
}
