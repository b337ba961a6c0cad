// The pairwise tests' own numbering of a pair of samples: after any
// rearrangement of the pair's gene copies its sums are those of the
// populations' recounted vectors to the last bit, and those of the pairs of
// gene copies summed one by one; the populations' recount itself; and the
// draws of a permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "amova/amova_pairwise.h"
#include "support/amova_fixture.h"

namespace {

struct ArrangementCase {
    const char* name;
    int h;                             // haplotypes of the matrix
    std::function<double(int, int)> d; // their distances
    int n_a;                           // gene copies of each sample
    int n_b;
    bool exact; // the sums are taken the exact way
};

// Gene copies drawn among the h haplotypes, the lower numbers more often,
// so that the samples share haplotypes and hold some several times.
GeneCopies draw_copies(int n, int h, std::mt19937& gen) {
    std::geometric_distribution<int> pick(0.25);
    GeneCopies copies;
    for (int c = 0; c < n; ++c) {
        copies.push_back(std::min(pick(gen), h - 1));
    }
    return copies;
}

class PairArrangementSums : public ::testing::TestWithParam<ArrangementCase> {};

} // namespace

TEST_P(PairArrangementSums, EveryArrangementGivesThePopulationsSumsExactly) {
    const ArrangementCase& c = GetParam();
    AmovaFixture f;
    f.haplotypes(c.h, c.d);
    f.groups(1);
    std::mt19937 gen(20260101);
    const GeneCopies a = draw_copies(c.n_a, c.h, gen);
    const GeneCopies b = draw_copies(c.n_b, c.h, gen);
    Population* pa = f.population("A", a, 0);
    Population* pb = f.population("B", b, 0);
    pa->CreatePermutationVectors(c.h);
    pb->CreatePermutationVectors(c.h);

    std::vector<int> copies(a);
    copies.insert(copies.end(), b.begin(), b.end());
    const int n = c.n_a + c.n_b;
    PairArrangement arrangement;
    ASSERT_TRUE(arrangement.take(copies, c.n_a, c.n_b, n, f.dm));
    EXPECT_EQ(arrangement.exact(), c.exact);
    for (int r = 0; r < 200; ++r) {
        // One rearrangement applied to the pair vector and to the pair's own
        // copy of it alike.
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), gen);
        const std::vector<int> before(copies);
        const std::vector<int> own(arrangement.copies(), arrangement.copies() + n);
        for (int x = 0; x < n; ++x) {
            copies[static_cast<std::size_t>(x)] = before[static_cast<std::size_t>(order[x])];
            arrangement.copies()[x] = own[static_cast<std::size_t>(order[x])];
        }
        const PairSums sums = arrangement.recount();

        ASSERT_EQ(pa->SetUpVectorsAfterPermutation(copies.data(), c.h), 0);
        ASSERT_EQ(pb->SetUpVectorsAfterPermutation(copies.data() + c.n_a, c.h), 0);
        EXPECT_EQ(sums.within_a, pa->ComputeSSDWP(f.dm)) << c.name << " arrangement " << r;
        EXPECT_EQ(sums.within_b, pb->ComputeSSDWP(f.dm)) << c.name << " arrangement " << r;
        EXPECT_EQ(sums.between, pa->ComputeSSDAP(pb, f.dm)) << c.name << " arrangement " << r;

        const GeneCopies now_a(copies.begin(), copies.begin() + c.n_a);
        const GeneCopies now_b(copies.begin() + c.n_a, copies.end());
        const double scale = 1e-12 * n * n * c.h;
        EXPECT_NEAR(sums.within_a, brute_within(now_a, c.d), scale) << c.name;
        EXPECT_NEAR(sums.within_b, brute_within(now_b, c.d), scale) << c.name;
        EXPECT_NEAR(sums.between, brute_between(now_a, now_b, c.d), scale) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Distances, PairArrangementSums,
    ::testing::Values(
        ArrangementCase{"whole_numbers_few_copies", 9, steps, 10, 13, true},
        ArrangementCase{"whole_numbers_many_copies", 12, steps, 45, 38, true},
        ArrangementCase{"whole_numbers_diagonal_not_zero", 7,
                        [](int i, int j) { return i == j ? 3.0 : 1.0 + std::abs(i - j); }, 20, 40,
                        true},
        ArrangementCase{"fractions", 9,
                        [](int i, int j) { return i == j ? 0.0 : 0.1 + 0.37 * std::abs(i - j); },
                        17, 21, false},
        ArrangementCase{"fractions_diagonal_not_zero", 6,
                        [](int i, int j) { return i == j ? 0.3 : std::sqrt(1.0 + i + j); }, 40, 9,
                        false}),
    [](const ::testing::TestParamInfo<ArrangementCase>& param_info) {
        return param_info.param.name;
    });

TEST(PairArrangement, APairOfTooManyHaplotypesIsLeftToThePopulations) {
    const int h = PairArrangement::kLargestOwnMatrix + 3;
    AmovaFixture f;
    f.haplotypes(h, differ);
    std::vector<int> copies;
    for (int x = h - 1; x >= 0; --x) {
        copies.push_back(x);
        copies.push_back(x);
    }
    PairArrangement arrangement;
    EXPECT_FALSE(arrangement.take(copies, h, h, 2 * h, f.dm));
    // The haplotypes are listed all the same, for the populations' recount.
    ASSERT_EQ(arrangement.haplotypes().size(), static_cast<std::size_t>(h));
    for (int x = 0; x < h; ++x) {
        EXPECT_EQ(arrangement.haplotypes()[static_cast<std::size_t>(x)], x);
    }
}

TEST(PopulationRecount, OnlyTheSlicesHaplotypesHoldCountsListedInIncreasingOrder) {
    // 200 haplotypes: the few present are sorted; 9 haplotypes: the counts are
    // scanned. Either way a second slice leaves nothing of the first.
    struct Case {
        const char* name;
        int h;
        GeneCopies first;
        GeneCopies second;
    };
    const Case cases[] = {
        {"few of many", 200, {41, 3, 41, 17, 3, 159}, {8, 0, 8, 8, 152, 2}},
        {"many of few", 9, {4, 1, 8, 1, 6, 0}, {7, 2, 7, 3, 5, 3}},
    };
    for (const Case& c : cases) {
        AmovaFixture f;
        f.haplotypes(c.h, differ);
        Population p(my_string("P"));
        p.sample_size = static_cast<double>(c.first.size());
        p.CreatePermutationVectors(c.h);
        std::vector<int> all(static_cast<std::size_t>(c.h));
        std::iota(all.begin(), all.end(), 0);
        for (const bool candidates : {false, true}) {
            for (const GeneCopies* slice : {&c.first, &c.second}) {
                const int outside = candidates
                                        ? p.SetUpVectorsAfterPermutation(slice->data(), c.h, all)
                                        : p.SetUpVectorsAfterPermutation(slice->data(), c.h);
                ASSERT_EQ(outside, 0) << c.name;
                GeneCopies expected(*slice);
                std::sort(expected.begin(), expected.end());
                expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
                ASSERT_EQ(p.nb_present_haplotypes, static_cast<int>(expected.size())) << c.name;
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    EXPECT_EQ(p.perm_index[k], expected[k]) << c.name;
                }
                for (int x = 0; x < c.h; ++x) {
                    const auto held = std::count(slice->begin(), slice->end(), x);
                    EXPECT_EQ(p.perm_freqs[static_cast<std::size_t>(x)], static_cast<double>(held))
                        << c.name << " haplotype " << x;
                }
            }
        }
    }
}

TEST(PairShuffle, APermutationTakesTheDrawsCountedForIt) {
    struct Case {
        int n_a;
        int n_total;
        bool individuals;
    };
    const Case cases[] = {{5, 11, false}, {6, 14, true}, {0, 4, false},
                          {7, 7, false},  {1, 2, false}, {2, 2, true}};
    for (const Case& c : cases) {
        std::vector<int> v(static_cast<std::size_t>(c.n_total));
        std::iota(v.begin(), v.end(), 0);
        int taken = 0;
        shuffle_pair_vector(v.data(), c.n_a, c.n_total, c.individuals, [&taken] {
            ++taken;
            return 0.5;
        });
        EXPECT_EQ(taken, shuffle_draws(c.n_a, c.n_total, c.individuals))
            << c.n_a << " of " << c.n_total;
    }
}
