// The permutation schemes of the AMOVA tests: what each keeps fixed over
// many permutations, how many draws each takes from the random stream, and
// that a seed repeats the arrangements.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/amova_fixture.h"
#include "support/captured_log.h"
#include "support/random_stream.h"
#include "support/reports.h"

namespace {

// Three groups of populations whose gene copies each carry a haplotype of
// their own (haplotype number = position in the observed vector), so that
// every unit can be followed. Sizes are even: individuals are pairs.
struct Tracked : AmovaFixture {
    explicit Tracked(const std::vector<std::vector<int>>& sizes) {
        int total = 0;
        for (const auto& group : sizes) {
            for (const int n : group) {
                total += n;
            }
        }
        haplotypes(total, [](int i, int j) { return i == j ? 0.0 : 1.0; });
        groups(static_cast<int>(sizes.size()));
        samples.GenotypicData = 1;
        run.IncludeIndividualLevel = 1;
        int next = 0;
        int k = 0;
        for (size_t g = 0; g < sizes.size(); ++g) {
            for (const int n : sizes[g]) {
                GeneCopies copies;
                for (int c = 0; c < n; ++c) {
                    copies.push_back(next++);
                }
                individuals(("p" + std::to_string(k++)).c_str(), copies, static_cast<int>(g));
            }
        }
    }
};

const std::vector<std::vector<int>> kSizes = {{6, 4, 2}, {8, 2}, {4, 6, 4, 2}};

using Range = std::pair<int, int>; // [first, last) positions of the vector

std::vector<Range> population_ranges(const Amova& a) {
    std::vector<Range> out;
    int s = 0;
    for (const Population* p : a.pops) {
        const int n = static_cast<int>(p->sample_size);
        out.emplace_back(s, s + n);
        s += n;
    }
    return out;
}

std::vector<Range> group_ranges(const Amova& a) {
    std::vector<Range> out;
    int s = 0;
    for (const double copies : a.group_gene_copies) {
        out.emplace_back(s, s + static_cast<int>(copies));
        s += static_cast<int>(copies);
    }
    return out;
}

std::vector<Range> whole(const Amova& a) {
    return {{0, static_cast<int>(a.num_gene_copies)}};
}

std::multiset<int> units(const std::vector<int>& v, Range r) {
    return std::multiset<int>(v.begin() + r.first, v.begin() + r.second);
}

// The ordered pairs (first copy, second copy) of the individuals of a range.
std::multiset<std::pair<int, int>> pairs(const std::vector<int>& v, Range r) {
    std::multiset<std::pair<int, int>> out;
    for (int k = r.first; k + 1 < r.second; k += 2) {
        out.emplace(v[static_cast<size_t>(k)], v[static_cast<size_t>(k + 1)]);
    }
    return out;
}

struct Scheme {
    const char* name;
    void (Amova::*shuffle)();
    std::vector<Range> (*fixed_ranges)(const Amova&);
    bool individuals; // the ranges keep their individuals (ordered pairs)
};

const Scheme kGeneSchemes[] = {
    {"PHAPAG", &Amova::PHAPAG, whole, false},
    {"PHAPWG", &Amova::PHAPWG, group_ranges, false},
    {"PHAIWP", &Amova::PHAIWP, population_ranges, false},
    {"PIAPWG", &Amova::PIAPWG, group_ranges, true},
    {"PIAPAG", &Amova::PIAPAG, whole, true},
};

} // namespace

TEST(AmovaPermute, EachSchemeKeepsWhatItKeepsFixed) {
    for (const Scheme& scheme : kGeneSchemes) {
        Tracked f(kSizes);
        Amova a = f.idle_amova();
        a.initialize();
        seed_stream(-4321);
        const std::vector<int> observed = a.HaplotypeIndexVector;
        const std::vector<Range> ranges = scheme.fixed_ranges(a);
        const std::vector<Range> slices = population_ranges(a);
        bool moved_between_populations = false;
        for (int perm = 0; perm < 300; ++perm) {
            (a.*scheme.shuffle)();
            ASSERT_EQ(a.distribute_HaplotypeIndexVector(), 0) << scheme.name;
            const std::vector<int>& v = a.HaplotypeIndexVector;
            for (const Range& r : ranges) {
                ASSERT_EQ(units(v, r), units(observed, r))
                    << scheme.name << " permutation " << perm;
                if (scheme.individuals) {
                    ASSERT_EQ(pairs(v, r), pairs(observed, r))
                        << scheme.name << " permutation " << perm;
                }
            }
            // Every population keeps its gene copies, recounted from its slice.
            for (size_t p = 0; p < a.pops.size(); ++p) {
                double total = 0.0;
                for (const double count : a.pops[p]->perm_freqs) {
                    total += count;
                }
                ASSERT_EQ(total, a.pops[p]->sample_size) << scheme.name;
                moved_between_populations |= units(v, slices[p]) != units(observed, slices[p]);
            }
        }
        EXPECT_EQ(moved_between_populations, scheme.shuffle != &Amova::PHAIWP) << scheme.name;
    }
}

TEST(AmovaPermute, PopulationPermutationKeepsContentsAndGroupSizes) {
    Tracked f(kSizes);
    Amova a = f.idle_amova();
    a.initialize();
    seed_stream(-99);
    const std::vector<Population*> observed = a.pops;
    const std::vector<int> vector = a.HaplotypeIndexVector;
    bool first_group_changed = false;
    for (int perm = 0; perm < 300; ++perm) {
        a.PPAG();
        a.distribute_populations();
        ASSERT_EQ(std::multiset<Population*>(a.pops.begin(), a.pops.end()),
                  std::multiset<Population*>(observed.begin(), observed.end()));
        size_t i = 0;
        for (size_t g = 0; g < a.group_pops.size(); ++g) {
            ASSERT_EQ(a.group_pops[g].size(), kSizes[g].size());
            for (Population* p : a.group_pops[g]) {
                ASSERT_EQ(p, a.pops[i++]);
            }
        }
        first_group_changed |=
            a.group_pops[0] != std::vector<Population*>(observed.begin(), observed.begin() + 3);
    }
    // The leading block is never drawn for, but it receives populations.
    EXPECT_TRUE(first_group_changed);
    EXPECT_EQ(a.HaplotypeIndexVector, vector);
}

TEST(AmovaPermute, EachSchemeDrawsOncePerUnitAfterItsLeadingBlock) {
    // kSizes: 3 groups of 12, 10 and 16 gene copies (6, 5 and 8
    // individuals), 9 populations, 38 gene copies (19 individuals); the
    // first population of each group holds 6, 8 and 4 copies; the first
    // group holds 3 populations.
    struct Case {
        const char* name;
        void (Amova::*shuffle)();
        int draws;
    };
    const Case cases[] = {
        {"PHAPAG", &Amova::PHAPAG, 38 - 6},
        {"PHAPWG", &Amova::PHAPWG, (12 - 6) + (10 - 8) + (16 - 4)},
        // A population of n copies: draws for its copies after the first individual.
        {"PHAIWP", &Amova::PHAIWP, 4 + 2 + 0 + 6 + 0 + 2 + 4 + 2 + 0},
        {"PIAPWG", &Amova::PIAPWG, (6 - 3) + (5 - 4) + (8 - 2)},
        {"PIAPAG", &Amova::PIAPAG, 19 - 3},
        {"PPAG", &Amova::PPAG, 9 - 3},
    };
    const std::vector<double> stream = record_draws(-2024, 100);
    for (const Case& c : cases) {
        Tracked f(kSizes);
        Amova a = f.idle_amova();
        a.initialize();
        seed_stream(-2024);
        (a.*c.shuffle)();
        EXPECT_EQ(next_draw(), stream[static_cast<size_t>(c.draws)]) << c.name;
    }
}

TEST(AmovaPermute, ShuffleOfGeneCopiesDrawsFromTheEndDownToItsThirdArgument) {
    // permute_genes(4, 0, 1) on 0 1 2 3 4: draws for positions 4, 3, 2, 1,
    // each swapped with position trunc(i x), x rounded to single precision.
    AmovaFixture f;
    f.haplotypes(5, [](int, int) { return 0.0; });
    f.groups(1);
    f.population("A", {0, 1, 2, 3, 4}, 0);
    Amova a = f.idle_amova();
    a.initialize();
    seed_stream(-5);
    std::vector<int> expected = {0, 1, 2, 3, 4};
    for (int i = 4; i >= 1; --i) {
        const double x = static_cast<float>(next_draw());
        std::swap(expected[static_cast<size_t>(i)],
                  expected[static_cast<size_t>(static_cast<int>(i * x))]);
    }
    seed_stream(-5);
    a.permute_genes(4, 0, 1);
    EXPECT_EQ(std::vector<int>(a.HaplotypeIndexVector.begin(), a.HaplotypeIndexVector.begin() + 5),
              expected);
}

TEST(AmovaPermute, SeedRepeatsTheArrangements) {
    const auto run = [](long seed) {
        Tracked f(kSizes);
        Amova a = f.idle_amova();
        a.initialize();
        seed_stream(seed);
        std::vector<std::vector<int>> seen;
        for (int perm = 0; perm < 20; ++perm) {
            for (const Scheme& scheme : kGeneSchemes) {
                (a.*scheme.shuffle)();
                seen.push_back(a.HaplotypeIndexVector);
            }
            a.PPAG();
            std::vector<int> order;
            for (const Population* p : a.pops) {
                order.push_back(p->sample_index);
            }
            seen.push_back(order);
        }
        return seen;
    };
    EXPECT_EQ(run(-17), run(-17));
    EXPECT_NE(run(-17), run(-18));
}

TEST(AmovaPermute, OneIndividualPopulationsStayWhereTheyAre) {
    Tracked f({{2, 6, 2}, {2}});
    Amova a = f.idle_amova();
    a.initialize();
    seed_stream(-8);
    const std::vector<int> observed = a.HaplotypeIndexVector;
    for (int perm = 0; perm < 200; ++perm) {
        a.PHAIWP();
        for (const int k : {0, 1, 8, 9, 10, 11}) {
            ASSERT_EQ(a.HaplotypeIndexVector[static_cast<size_t>(k)],
                      observed[static_cast<size_t>(k)])
                << "position " << k;
        }
    }
}

TEST(AmovaPermute, OneGroupHoldingAllPopulationsDrawsNothingToRegroup) {
    Tracked f({{4, 2, 6}});
    Amova a = f.idle_amova();
    a.initialize();
    const std::vector<Population*> observed = a.pops;
    seed_stream(-31);
    const double first = next_draw();
    seed_stream(-31);
    a.PPAG();
    a.distribute_populations();
    EXPECT_EQ(a.pops, observed);
    EXPECT_EQ(next_draw(), first);
}

namespace {

// Populations of individuals (pairs of gene copies) followed by lone gene
// copies, those of individuals whose other copy was left out as missing at
// every locus: {pairs' copies, lone copies} per population, by group. Every
// copy carries a haplotype of its own (its position in the observed vector).
struct WithLoneCopies : AmovaFixture {
    using Sizes = std::vector<std::vector<std::pair<int, int>>>;
    explicit WithLoneCopies(const Sizes& sizes) {
        int total = 0;
        for (const auto& group : sizes) {
            for (const auto& [paired, lone] : group) {
                total += paired + lone;
            }
        }
        haplotypes(total, [](int i, int j) { return i == j ? 0.0 : 1.0; });
        groups(static_cast<int>(sizes.size()));
        samples.GenotypicData = 1;
        int next = 0;
        int k = 0;
        for (size_t g = 0; g < sizes.size(); ++g) {
            for (const auto& [paired, lone] : sizes[g]) {
                GeneCopies copies;
                for (int c = 0; c < paired + lone; ++c) {
                    copies.push_back(next++);
                }
                Population* p =
                    individuals(("p" + std::to_string(k++)).c_str(), copies, static_cast<int>(g));
                for (int c = 0; c < lone; ++c) {
                    auto* individual = new TPhenotype(my_string("lone"), 1.0);
                    individual->leave_out_copy(1);
                    p->sample_genotypes.Add(individual);
                }
            }
        }
    }
};

const WithLoneCopies::Sizes kLoneSizes = {{{4, 1}, {2, 0}, {6, 1}}, {{2, 1}, {4, 0}}};

// The positions of the pairs and of the lone copies of each population's
// slice, which holds its pairs first.
struct Slice {
    std::vector<int> pair_starts;
    std::vector<int> lone;
};

std::vector<Slice> slices_of(const WithLoneCopies::Sizes& sizes) {
    std::vector<Slice> out;
    int s = 0;
    for (const auto& group : sizes) {
        for (const auto& [paired, lone] : group) {
            Slice slice;
            for (int k = 0; k < paired; k += 2) {
                slice.pair_starts.push_back(s + k);
            }
            for (int k = 0; k < lone; ++k) {
                slice.lone.push_back(s + paired + k);
            }
            out.push_back(slice);
            s += paired + lone;
        }
    }
    return out;
}

} // namespace

// The permutations of individuals (genotypes of unknown phase, whose tests
// move individuals whole) move the pairs of gene copies among the
// populations as the schemes do without lone copies, and leave every lone
// copy where it stands: each population keeps its size, its lone copies and
// as many individuals; the individuals of a group (PIAPWG) or of all
// populations (PIAPAG) stay together as ordered pairs.
TEST(AmovaPermute, PermutationsOfIndividualsLeaveTheLoneGeneCopiesInPlace) {
    const std::vector<Slice> slices = slices_of(kLoneSizes);
    const std::vector<std::vector<size_t>> group_members = {{0, 1, 2}, {3, 4}};
    const auto pairs_of = [&](const std::vector<int>& v, const std::vector<size_t>& members) {
        std::multiset<std::pair<int, int>> out;
        for (const size_t p : members) {
            for (const int k : slices[p].pair_starts) {
                out.emplace(v[static_cast<size_t>(k)], v[static_cast<size_t>(k + 1)]);
            }
        }
        return out;
    };
    for (const bool within_groups : {true, false}) {
        WithLoneCopies f(kLoneSizes);
        Amova a = f.idle_amova();
        a.initialize();
        ASSERT_EQ(a.num_gene_copies, 21.0);
        seed_stream(-77);
        const std::vector<int> observed = a.HaplotypeIndexVector;
        const std::vector<std::vector<size_t>> ranges =
            within_groups ? group_members : std::vector<std::vector<size_t>>{{0, 1, 2, 3, 4}};
        bool moved = false;
        for (int perm = 0; perm < 300; ++perm) {
            within_groups ? a.PIAPWG() : a.PIAPAG();
            ASSERT_EQ(a.distribute_HaplotypeIndexVector(), 0);
            const std::vector<int>& v = a.HaplotypeIndexVector;
            for (const Slice& slice : slices) {
                for (const int k : slice.lone) {
                    ASSERT_EQ(v[static_cast<size_t>(k)], observed[static_cast<size_t>(k)])
                        << "position " << k << ", permutation " << perm;
                }
            }
            for (const std::vector<size_t>& members : ranges) {
                ASSERT_EQ(pairs_of(v, members), pairs_of(observed, members)) << perm;
            }
            for (size_t p = 0; p < slices.size(); ++p) {
                moved |= pairs_of(v, {p}) != pairs_of(observed, {p});
            }
        }
        EXPECT_TRUE(moved) << within_groups;
    }
    // The draws: one per individual after the first population's, 9 in all
    // (2, 1 and 3 in the first group, 1 and 2 in the second).
    const std::vector<double> stream = record_draws(-2025, 20);
    for (const auto& [scheme, draws] :
         {std::pair{&Amova::PIAPWG, (6 - 2) + (3 - 1)}, std::pair{&Amova::PIAPAG, 9 - 2}}) {
        WithLoneCopies f(kLoneSizes);
        Amova a = f.idle_amova();
        a.initialize();
        seed_stream(-2025);
        (a.*scheme)();
        EXPECT_EQ(next_draw(), stream[static_cast<size_t>(draws)]);
    }
}

// A design with the level of individuals takes the two gene copies of every
// individual: its set-up leaves the lone copies, the last of each gene list,
// out of the populations' slices and of N, and gives them back at its end.
TEST(AmovaPermute, LevelOfIndividualsLeavesTheLoneGeneCopiesOut) {
    WithLoneCopies f(kLoneSizes);
    f.samples.GameticPhase = 1;
    f.run.IncludeIndividualLevel = 1;
    Amova a = f.idle_amova();
    f.schedule_amova();
    a.initialize();
    EXPECT_EQ(a.num_gene_copies, 18.0);
    EXPECT_EQ(a.group_gene_copies, (std::vector<double>{12.0, 6.0}));
    const std::vector<Slice> slices = slices_of(kLoneSizes);
    std::vector<int> paired;
    for (const Slice& slice : slices) {
        for (const int k : slice.pair_starts) {
            paired.push_back(k);
            paired.push_back(k + 1);
        }
    }
    EXPECT_EQ(std::vector<int>(a.HaplotypeIndexVector.begin(), a.HaplotypeIndexVector.begin() + 18),
              paired);
    EXPECT_EQ(a.pops[0]->amova_copies(), 4.0);
    EXPECT_EQ(a.pops[0]->sample_size, 5.0);
    Population* first = a.pops[0];
    a.clean();
    EXPECT_EQ(first->amova_copies(), 5.0);
}

// A population whose every individual has one gene copy missing at every
// locus has no gene copy left at the level of individuals: the design is
// refused with the population's name and the two mends, as an analysis left
// undone, where its sums would divide by no gene copy.
TEST(AmovaPermute, LevelOfIndividualsRefusesAPopulationOfLoneGeneCopiesOnly) {
    CapturedLog log;
    forget_analysis_left_undone();
    WithLoneCopies f({{{4, 1}, {0, 3}}, {{2, 0}}});
    f.samples.GameticPhase = 1;
    f.run.IncludeIndividualLevel = 1;
    f.schedule_amova();
    EXPECT_THROW({ Amova a = f.amova(); }, Amova::AmovaFatalError);
    const std::string detail =
        "population \"p1\" holds no individual whose two gene copies hold data (each of its "
        "individuals has one gene copy missing at every locus), and the level of individuals "
        "takes both gene copies of every individual: give it such an individual, or run the "
        "AMOVA without the level of individuals (IncludeIndividualLevel=0)";
    EXPECT_EQ(compare_reports(
                  log, {{"ERROR", "Amova::initialize()",
                         static_cast<int>(MessageCode::ILL_DEFINED_GENETIC_STRUCTURE), detail}}),
              "");
    EXPECT_EQ(analysis_left_undone(), detail);
    forget_analysis_left_undone();
    for (const Population* p : f.samples.sample_list) {
        EXPECT_EQ(p->amova_left_out, 0.0) << p->sample_name;
    }
}
