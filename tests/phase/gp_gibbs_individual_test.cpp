#include "phase/gp_gibbs_individual.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/containers.h"
#include "support/gibbs_data.h"

namespace {

constexpr int M = GIBBS_MISSING_ALLELE;

// Restores the influence zone that other tests expect.
struct ZoneGuard {
    int saved = TGenotIndividual::winAroundHetSites;
    ~ZoneGuard() { TGenotIndividual::winAroundHetSites = saved; }
};

struct AmbiguityCase {
    const char* label;
    int zone;
    int num_local;
    std::vector<int> local_loci;
    std::vector<int> het_positions;
    std::vector<bool> is_het;
};

TEST(GibbsIndividual, AmbiguityCheckBuildsTheLocalGenotype) {
    // Loci 0 to 7: heterozygous at 0, 2 and 6; one allele missing at 3, both
    // at 5 (the only uninformative locus); homozygous at 1, 4 and 7.
    const std::vector<int> first{1, 1, 2, M, 1, M, 2, 1};
    const std::vector<int> second{2, 1, 1, 1, 1, M, 1, 1};
    const std::vector<AmbiguityCase> cases{
        // Every locus; no local locus where an allele is missing; the flags
        // stay per locus.
        {"z<0",
         -1,
         8,
         {0, 1, 2, -1, 4, -1, 6, 7},
         {0, 2, 6},
         {true, false, true, false, false, false, true, false}},
        // The heterozygous sites alone.
        {"z=0",
         0,
         3,
         {0, 2, 6, -1, -1, -1, -1, -1},
         {0, 1, 2},
         {true, true, true, false, false, false, false, false}},
        // Each walk marks the site itself only: as z = 0.
        {"z=1",
         1,
         3,
         {0, 2, 6, -1, -1, -1, -1, -1},
         {0, 1, 2},
         {true, true, true, false, false, false, false, false}},
        // Site 0 marks 0, 1; site 2 marks 1, 2, 3 (3 has one allele); site 6
        // walks past the uninformative 5 to 4 and marks 4, 6, 7.
        {"z=2",
         2,
         7,
         {0, 1, 2, 3, 4, 6, 7, -1},
         {0, 2, 5},
         {true, false, true, false, false, true, false, false}},
    };
    ZoneGuard guard;
    for (const AmbiguityCase& c : cases) {
        SCOPED_TRACE(c.label);
        TGenotIndividual::winAroundHetSites = c.zone;
        TGenotIndividual ind = make_individual(first, second);
        EXPECT_TRUE(ind.checkIfAmbiguousAndFillArrays());
        EXPECT_TRUE(ind.is_ambiguous());
        EXPECT_TRUE(ind.has_missing());
        EXPECT_EQ(ind.num_het(), 3);
        EXPECT_EQ(ind.num_local(), c.num_local);
        EXPECT_EQ(ind.local_loci(), c.local_loci);
        const std::vector<int> het(ind.het_positions().begin(), ind.het_positions().begin() + 3);
        EXPECT_EQ(het, c.het_positions);
        for (int q = 0; q < 8; ++q) {
            EXPECT_EQ(ind.is_het(q), c.is_het[static_cast<size_t>(q)]) << "position " << q;
        }
        // The views designate the individual's own gametes.
        EXPECT_EQ(ind.work_alleles1(), ind.first().working_values());
        EXPECT_EQ(ind.work_alleles2(), ind.second().working_values());
    }
}

TEST(GibbsIndividual, FewerThanTwoHeterozygousLociAreNotAmbiguous) {
    struct Case {
        const char* label;
        std::vector<int> first;
        std::vector<int> second;
        int num_het;
        bool has_missing;
    };
    const std::vector<Case> cases{
        {"one heterozygous locus", {1, 2, 1}, {1, 1, 1}, 1, false},
        {"homozygous", {1, 2, 1}, {1, 2, 1}, 0, false},
        // A locus with one allele missing is never heterozygous.
        {"missing beside a heterozygote", {1, M, 2}, {2, 1, 2}, 1, true},
    };
    ZoneGuard guard;
    for (int zone : {-1, 0, 5}) {
        TGenotIndividual::winAroundHetSites = zone;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", zone " + std::to_string(zone));
            TGenotIndividual ind = make_individual(c.first, c.second);
            EXPECT_FALSE(ind.checkIfAmbiguousAndFillArrays());
            EXPECT_FALSE(ind.is_ambiguous());
            EXPECT_EQ(ind.num_het(), c.num_het);
            EXPECT_EQ(ind.has_missing(), c.has_missing);
        }
    }
}

TEST(GibbsIndividual, EqualityIsUpToTheExchangeOfGametesOverPresentLoci) {
    struct Case {
        const char* label;
        std::vector<int> a1, a2, b1, b2;
        bool equal;
    };
    const std::vector<Case> cases{
        {"same", {1, 2, 1}, {2, 1, 1}, {1, 2, 1}, {2, 1, 1}, true},
        {"gametes exchanged", {1, 2, 1}, {2, 1, 1}, {2, 1, 1}, {1, 2, 1}, true},
        {"one site switched", {1, 2, 1}, {2, 1, 1}, {1, 1, 1}, {2, 2, 1}, false},
        // Loci where this individual lacks an allele are skipped ...
        {"missing here", {1, M, 1}, {2, 1, 1}, {1, 2, 1}, {2, 2, 1}, true},
        // ... while the other's entries are compared as they are.
        {"missing there", {1, 2, 1}, {2, 1, 1}, {1, M, 1}, {2, 1, 1}, false},
        {"missing here, exchanged", {1, M, 2}, {2, 1, 1}, {2, 2, 1}, {1, 2, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TGenotIndividual a = make_individual(c.a1, c.a2);
        const TGenotIndividual b = make_individual(c.b1, c.b2);
        EXPECT_EQ(a == b, c.equal);
    }
}

TEST(GibbsIndividual, SortPutsTheMostFrequentConfigurationFirst) {
    // Configurations tagged by their allele at locus 0, with these counts.
    const std::vector<int> counts{3, 5, 1, 5, 2};
    std::vector<TGenotIndividual> list;
    for (size_t k = 0; k < counts.size(); ++k) {
        TGenotIndividual ind = make_individual({static_cast<int>(k)}, {9});
        ind.set_count(counts[k]);
        list.push_back(ind);
    }
    container_quicksort(static_cast<int>(list.size()), list.data(),
                        [](const TGenotIndividual& a, const TGenotIndividual& b) { return a < b; });
    std::vector<int> sorted;
    for (const TGenotIndividual& ind : list) {
        sorted.push_back(ind.count());
    }
    EXPECT_EQ(sorted, (std::vector<int>{5, 5, 3, 2, 1}));
    // Of the two most frequent, the one that came first leads.
    EXPECT_EQ(list.front().first()[0], 1);
}

TEST(GibbsIndividual, PermuteExchangesAsTheDrawsSay) {
    for (int n : {0, 1, 5}) {
        SCOPED_TRACE(n);
        const std::vector<double> u = record_draws(-777, 6);
        // The shuffle worked out from the draws: k from n down to 1, entry
        // trunc(k u) goes to k - 1.
        std::vector<int> expected{10, 11, 12, 13, 14};
        for (int k = n, d = 0; k > 0; --k, ++d) {
            std::swap(expected[static_cast<size_t>(k * u[static_cast<size_t>(d)])],
                      expected[static_cast<size_t>(k - 1)]);
        }
        seed_stream(-777);
        std::vector<int> a{10, 11, 12, 13, 14};
        permute(a.data(), n);
        EXPECT_EQ(a, expected);
        // n draws were taken: the stream continues with draw n.
        EXPECT_EQ(next_draw(), u[static_cast<size_t>(n)]);
    }
    // One entry: one draw, nothing moves.
    seed_stream(-5);
    std::vector<int> one{42};
    permute(one.data(), 1);
    EXPECT_EQ(one, std::vector<int>{42});
}

TEST(GibbsIndividual, AssignmentCopiesTheConfigurationNotTheWorkingState) {
    ZoneGuard guard;
    TGenotIndividual::winAroundHetSites = 0;
    TGenotIndividual source = make_individual({1, 2, 1, M}, {2, 1, 2, 1});
    ASSERT_TRUE(source.checkIfAmbiguousAndFillArrays());
    source.set_count(7);

    // A target with its own local genotype: heterozygous at locus 3 only.
    TGenotIndividual target = make_individual({1, 1, 1, 1}, {1, 1, 1, 2});
    ASSERT_FALSE(target.checkIfAmbiguousAndFillArrays());
    target = source;
    EXPECT_EQ(target.count(), 7);
    EXPECT_EQ(alleles_of(target.first()), (std::vector<int>{1, 2, 1, M}));
    EXPECT_EQ(alleles_of(target.second()), (std::vector<int>{2, 1, 2, 1}));
    EXPECT_TRUE(target.is_ambiguous());
    EXPECT_TRUE(target.has_missing());
    EXPECT_EQ(target.num_het(), 3);
    EXPECT_EQ(target.num_local(), 3);
    EXPECT_EQ(target.het_positions(), source.het_positions());
    EXPECT_EQ(target.local_loci(), source.local_loci());
    // The heterozygote flags stay the target's own (position 0 only).
    EXPECT_TRUE(target.is_het(0));
    EXPECT_FALSE(target.is_het(1));

    // A fresh copy carries no windows, weights, visit order or flags.
    const TGenotIndividual copy(source);
    EXPECT_TRUE(copy.visit_order().empty());
    EXPECT_EQ(copy.count(), 7);
    EXPECT_TRUE(copy == source);

    // The copies' views designate their own gametes, not the source's.
    EXPECT_EQ(target.work_alleles1(), target.first().working_values());
    EXPECT_EQ(target.work_alleles2(), target.second().working_values());
    EXPECT_EQ(copy.work_alleles1(), copy.first().working_values());
    EXPECT_NE(copy.work_alleles1(), source.work_alleles1());
    target.exchangeAlleles(0);
    EXPECT_EQ(target.work_alleles1()[0], 2);
    EXPECT_EQ(source.work_alleles1()[0], 1);
    EXPECT_EQ(source.first()[0], 1);
}

TEST(GibbsIndividual, DifferenceCountsPhaseSwitches) {
    struct Case {
        const char* label;
        std::vector<int> b1, b2;
        int expected;
    };
    // This individual: heterozygous at all four loci.
    const TGenotIndividual a = make_individual({1, 2, 1, 2}, {2, 1, 2, 1});
    const std::vector<Case> cases{
        {"same", {1, 2, 1, 2}, {2, 1, 2, 1}, 0},
        {"exchanged", {2, 1, 2, 1}, {1, 2, 1, 2}, 0},
        {"one switch", {1, 2, 2, 1}, {2, 1, 1, 2}, 1},
        {"two switches", {1, 1, 2, 2}, {2, 2, 1, 1}, 2},
        {"other genotype at one locus", {1, 2, 1, 2}, {1, 1, 2, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(a - make_individual(c.b1, c.b2), c.expected);
    }
}

TEST(GibbsIndividual, WritePhaseWritesPolymorphicLociAndTheMissingCharacter) {
    GibbsData data({{"A", "a"}, {"M"}, {"B", "b"}});
    TGenotIndividual ind = make_individual({1, M}, {2, 2});
    ind.set_count(4);
    std::ostringstream out;
    ind.writePhase(out, data.alleles, 3, {true, false, true}, '?');
    EXPECT_EQ(out.str(), "4\tA ? \n\ta b \n");
}

} // namespace
