// F_CT of the grouping driver against an analysis of molecular variance
// worked out here from the gene copies themselves: the sums of squares of
// each level from all ordered pairs of copies within its units, the
// textbook n coefficients, and the variance components solved from the
// expected mean squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grouping/amova.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

// One gene copy: its population, its individual (two copies each, numbered
// within the population) and its sequence.
struct Copy {
    int pop;
    int indiv;
    std::string seq;
};

// Squared Euclidean distance between two sequences: the number of differences.
double d2(const std::string& a, const std::string& b) {
    double d = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        d += a[k] != b[k] ? 1 : 0;
    }
    return d;
}

std::vector<Copy> copiesOf(const std::vector<std::vector<std::string>>& pops) {
    std::vector<Copy> copies;
    for (size_t p = 0; p < pops.size(); ++p) {
        for (size_t c = 0; c < pops[p].size(); ++c) {
            copies.push_back({static_cast<int>(p), static_cast<int>(c / 2), pops[p][c]});
        }
    }
    return copies;
}

// The sum over units of 1 / (2 n_u) times the sum of d2 over all ordered
// pairs of copies of the unit.
template <class Unit> double ssdWithin(const std::vector<Copy>& copies, Unit unit) {
    std::map<long, std::vector<const Copy*>> units;
    for (const Copy& c : copies) {
        units[unit(c)].push_back(&c);
    }
    double ssd = 0;
    for (const auto& [id, members] : units) {
        double pairs = 0;
        for (const Copy* a : members) {
            for (const Copy* b : members) {
                pairs += d2(a->seq, b->seq);
            }
        }
        ssd += pairs / (2.0 * static_cast<double>(members.size()));
    }
    return ssd;
}

// The textbook F_CT of the grouping (group index of each population).
double textbookFct(const std::vector<Copy>& copies, const std::vector<int>& group, int K,
                   bool individuals) {
    const int P = static_cast<int>(group.size());
    const double N = static_cast<double>(copies.size());
    std::vector<double> n_p(static_cast<size_t>(P), 0.0);
    std::vector<double> n_g(static_cast<size_t>(K), 0.0);
    for (const Copy& c : copies) {
        n_p[static_cast<size_t>(c.pop)] += 1;
        n_g[static_cast<size_t>(group[static_cast<size_t>(c.pop)])] += 1;
    }
    const double ss_total = ssdWithin(copies, [](const Copy&) { return 0L; });
    const double ss_in_groups =
        ssdWithin(copies, [&](const Copy& c) { return long{group[static_cast<size_t>(c.pop)]}; });
    const double ss_in_pops = ssdWithin(copies, [](const Copy& c) { return long{c.pop}; });
    const double ss_in_indivs =
        ssdWithin(copies, [](const Copy& c) { return 1000L * c.pop + c.indiv; });

    double within_groups_sq = 0; // sum over populations of n_p^2 / N_g of its group
    double all_sq = 0;
    for (int p = 0; p < P; ++p) {
        const double np = n_p[static_cast<size_t>(p)];
        within_groups_sq += np * np / n_g[static_cast<size_t>(group[static_cast<size_t>(p)])];
        all_sq += np * np;
    }
    double groups_sq = 0;
    for (const double g : n_g) {
        groups_sq += g * g;
    }
    const double n = (N - within_groups_sq) / (P - K);
    const double n1 = (within_groups_sq - all_sq / N) / (K - 1);
    const double n2 = (N - groups_sq / N) / (K - 1);
    const double ms_ag = (ss_total - ss_in_groups) / (K - 1);
    const double ms_ap = (ss_in_groups - ss_in_pops) / (P - K);
    if (!individuals) {
        // E[MS_WP] = c, E[MS_AP] = c + n b, E[MS_AG] = c + n1 b + n2 a.
        const double c = ss_in_pops / (N - P);
        const double b = (ms_ap - c) / n;
        const double a = (ms_ag - c - n1 * b) / n2;
        return a / (a + b + c);
    }
    // With M diploid individuals: E[MS_WI] = d, E[MS_AI] = d + 2 c,
    // E[MS_AP] = d + 2 c + n b, E[MS_AG] = d + 2 c + n1 b + n2 a.
    const double M = N / 2;
    const double ms_ai = (ss_in_pops - ss_in_indivs) / (M - P);
    const double d = ss_in_indivs / (N - M);
    const double c = (ms_ai - d) / 2;
    const double b = (ms_ap - ms_ai) / n;
    const double a = (ms_ag - ms_ai - n1 * b) / n2;
    return a / (a + b + c + d);
}

// Hands the populations' sums (from the copies) to the analysis object.
void loadSums(FrontierFixture& f, const std::vector<Copy>& copies, int K, bool individuals) {
    const int P = f.populations.size();
    TAmova& amova = f.frontier.amova();
    amova.set_dimensions(P, K);
    ASSERT_TRUE(amova.ssdp().create(P));
    std::vector<int> n(static_cast<size_t>(P), 0);
    double ssdwi = 0;
    for (size_t a = 0; a < copies.size(); ++a) {
        n[static_cast<size_t>(copies[a].pop)] += 1;
        for (size_t b = 0; b < copies.size(); ++b) {
            const int i = copies[a].pop;
            const int j = copies[b].pop;
            // Each unordered pair of copies once: between populations, the
            // pair (a in i, b in j) with i > j; within one, a < b.
            if (i > j || (i == j && a < b)) {
                amova.ssdp()(i, j) += static_cast<float>(d2(copies[a].seq, copies[b].seq));
                if (i == j && copies[a].indiv == copies[b].indiv) {
                    ssdwi += d2(copies[a].seq, copies[b].seq) / 2;
                }
            }
        }
    }
    for (int i = 0; i < P; ++i) {
        f.populations[i].set_gene_copies(n[static_cast<size_t>(i)]);
        f.populations[i].set_ssdwp(amova.ssdp()(i, i));
    }
    amova.set_ssdwi(ssdwi);
    f.frontier.set_individual_level(individuals ? 1 : 0);
}

const std::vector<std::vector<std::string>> FIVE_POPULATIONS = {
    {"000000", "000001", "000000", "000011"}, // A
    {"000000", "000011", "000001", "000000"}, // B, much like A
    {"111100", "111000", "111100", "111110"}, // C
    {"111110", "111100"},                     // D, much like C
    {"110000", "000000", "111000", "100000"}, // E, between them
};

const std::vector<std::string> NAMES = {"\"A\"", "\"B\"", "\"C\"", "\"D\"", "\"E\""};

} // namespace

TEST(FctObjective, EqualsTheTextbookAmovaOfTheGeneCopies) {
    struct Case {
        const char* name;
        std::vector<int> groups;
        int K;
        bool negative; // the grouping splits alike populations apart
    };
    const Case cases[] = {
        {"alike together", {0, 0, 1, 1, 1}, 2, false},
        {"E with A and B", {0, 0, 1, 1, 0}, 2, false},
        {"alike apart", {0, 1, 0, 1, 1}, 2, true},
        {"three groups", {0, 0, 1, 1, 2}, 3, false},
        {"three groups, alike apart", {0, 1, 2, 0, 1}, 3, true},
        {"four groups", {0, 1, 2, 2, 3}, 4, false},
    };
    const std::vector<Copy> copies = copiesOf(FIVE_POPULATIONS);
    for (const bool individuals : {false, true}) {
        for (const Case& c : cases) {
            FrontierFixture f(NAMES, c.K);
            loadSums(f, copies, c.K, individuals);
            f.groups(c.groups);
            const double expected = textbookFct(copies, c.groups, c.K, individuals);
            EXPECT_NEAR(computeFCT(f.frontier), expected, 1e-9 * std::fabs(expected) + 1e-12)
                << c.name << (individuals ? ", four levels" : ", three levels");
            EXPECT_EQ(expected < 0, c.negative) << c.name << " " << expected;
        }
    }
}

TEST(FctObjective, DependsOnlyOnWhichPopulationsShareAGroup) {
    const std::vector<Copy> copies = copiesOf(FIVE_POPULATIONS);
    for (const bool individuals : {false, true}) {
        FrontierFixture f(NAMES, 3);
        loadSums(f, copies, 3, individuals);
        f.groups({0, 0, 1, 1, 2});
        const double fct = computeFCT(f.frontier);
        f.groups({2, 2, 0, 0, 1}); // the same groups under other numbers
        EXPECT_NEAR(computeFCT(f.frontier), fct, 1e-12);
        f.groups({1, 1, 2, 2, 0});
        EXPECT_NEAR(computeFCT(f.frontier), fct, 1e-12);
    }
}

TEST(FctObjective, AllSumsZeroGiveZero) {
    const std::vector<Copy> copies =
        copiesOf({{"0101", "0101"}, {"0101", "0101"}, {"0101", "0101", "0101", "0101"}});
    for (const bool individuals : {false, true}) {
        FrontierFixture f({"\"A\"", "\"B\"", "\"C\""}, 2);
        loadSums(f, copies, 2, individuals);
        f.groups({0, 1, 1});
        EXPECT_EQ(computeFCT(f.frontier), 0.0);
    }
}

TEST(FctObjective, ZeroDegreesOfFreedomGiveZeroNotInfinity) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> pops;
        std::vector<int> groups;
        int K;
        bool individuals;
    };
    const Case cases[] = {
        // K = P: no population within a group varies from another.
        {"one population per group",
         {{"00", "01"}, {"11", "10"}, {"00", "11"}},
         {0, 1, 2},
         3,
         false},
        // N = P: one gene copy per population.
        {"one gene copy per population", {{"00"}, {"11"}, {"01"}}, {0, 0, 1}, 2, false},
        // M = P: one individual per population.
        {"one individual per population",
         {{"00", "01"}, {"11", "10"}, {"00", "11"}},
         {0, 0, 1},
         2,
         true},
    };
    for (const Case& c : cases) {
        FrontierFixture f({"\"A\"", "\"B\"", "\"C\""}, c.K);
        loadSums(f, copiesOf(c.pops), c.K, c.individuals);
        f.groups(c.groups);
        EXPECT_EQ(computeFCT(f.frontier), 0.0) << c.name;
    }
}

TEST(FctObjective, EachEvaluationAfterAMoveEqualsAFreshOne) {
    // 60 populations in 4 groups, moved one at a time as the search moves
    // them: every F_CT equals, to the last bit, that of an analysis object
    // that has never evaluated a grouping. Sums of whole numbers (exact in
    // any order) and sums of floats spread over twelve orders of magnitude;
    // then a matrix changed between two evaluations.
    constexpr int P = 60;
    constexpr int K = 4;
    std::vector<std::string> names;
    for (int i = 0; i < P; ++i) {
        names.push_back("\"P" + std::to_string(i) + "\"");
    }
    const auto load = [&](FrontierFixture& f, bool whole, unsigned seed, bool individuals) {
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> copies(3, 30);
        std::uniform_real_distribution<double> exponent(-6.0, 6.0);
        TAmova& amova = f.frontier.amova();
        amova.set_dimensions(P, K);
        ASSERT_TRUE(amova.ssdp().create(P));
        for (int i = 0; i < P; ++i) {
            f.populations[i].set_gene_copies(2 * copies(gen));
            for (int j = 0; j <= i; ++j) {
                const double v = std::pow(10.0, exponent(gen));
                amova.ssdp()(i, j) = static_cast<float>(whole ? std::floor(v) : v);
            }
            f.populations[i].set_ssdwp(amova.ssdp()(i, i));
        }
        amova.set_ssdwi(1.5);
        f.frontier.set_individual_level(individuals ? 1 : 0);
    };
    for (const bool whole : {true, false}) {
        for (const bool individuals : {false, true}) {
            FrontierFixture f(names, K);
            load(f, whole, 11, individuals);
            f.groups(std::vector<int>(P, 0));
            for (int i = 0; i < K; ++i) {
                f.group(i, i);
            }
            (void)computeFCT(f.frontier);
            // Whole numbers below 2^50 sum exactly, floats of such a spread do not.
            EXPECT_EQ(f.frontier.amova().sums_exact(), whole);
            std::vector<int> groups(P);
            for (int i = 0; i < P; ++i) {
                groups[static_cast<std::size_t>(i)] = i % K;
            }
            std::mt19937 gen(3);
            std::uniform_int_distribution<int> who(0, P - 1);
            std::uniform_int_distribution<int> where(0, K - 1);
            for (int step = 0; step < 400; ++step) {
                const int i = who(gen);
                const int to = where(gen);
                const int from = groups[static_cast<std::size_t>(i)];
                if (std::count(groups.begin(), groups.end(), from) > 1) {
                    groups[static_cast<std::size_t>(i)] = to;
                }
                if (step == 300) {
                    // A changed matrix: nothing known of the old one is used.
                    f.frontier.amova().ssdp()(5, 2) += 17.0f;
                }
                f.groups(groups);
                FrontierFixture fresh(names, K);
                load(fresh, whole, 11, individuals);
                if (step >= 300) {
                    fresh.frontier.amova().ssdp()(5, 2) += 17.0f;
                }
                fresh.groups(groups);
                ASSERT_EQ(computeFCT(f.frontier), computeFCT(fresh.frontier))
                    << (whole ? "whole sums" : "float sums")
                    << (individuals ? ", four levels" : ", three levels") << ", step " << step;
            }
        }
    }
}

TEST(FctObjectiveDeathTest, APopulationInNoGroupOrAnEmptyGroupIsABug) {
    const std::vector<Copy> copies = copiesOf(FIVE_POPULATIONS);
    FrontierFixture f(NAMES, 3);
    loadSums(f, copies, 3, false);
    f.groups({0, 0, 1, 1, -1});
    EXPECT_DEATH((void)computeFCT(f.frontier), "population in no group");
    f.groups({0, 0, 1, 1, 1});
    EXPECT_DEATH((void)computeFCT(f.frontier), "empty group");
}
