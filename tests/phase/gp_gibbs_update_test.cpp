#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "phase/gp_gibbs_individual.h"
#include "phase/gp_gibbs_sample.h"
#include "support/gibbs_data.h"

namespace {

// Sets the sampler's shared parameters for one test and restores them after.
struct Parameters {
    int zone = TGenotIndividual::winAroundHetSites;
    double alpha = TGenotIndividual::alpha;
    double epsilon = TGenotIndividual::epsilon;
    double gamma = TGenotIndividual::gamma;
    std::vector<double> weights = TGenotIndividual::siteWeight;

    Parameters(int z, double a, double e, double g) {
        TGenotIndividual::winAroundHetSites = z;
        TGenotIndividual::alpha = a;
        TGenotIndividual::epsilon = e;
        TGenotIndividual::gamma = g;
    }
    ~Parameters() {
        TGenotIndividual::winAroundHetSites = zone;
        TGenotIndividual::alpha = alpha;
        TGenotIndividual::epsilon = epsilon;
        TGenotIndividual::gamma = gamma;
        TGenotIndividual::siteWeight = weights;
    }
};

std::vector<double> counts_of(const TSubHaplCounts& c) {
    return {c.exact_w1_a1, c.exact_w1_a2, c.exact_w2_a1, c.exact_w2_a2,
            c.near_w1_a1,  c.near_w1_a2,  c.near_w2_a1,  c.near_w2_a2};
}

const std::vector<std::string> k123{"1", "2", "3"};

// Ready for counting and updates: local genotypes built, every site weight 1.
void prepare_with_unit_weights(TGenotSample& s) {
    s.prepareIndividuals();
    const std::vector<double> w(static_cast<size_t>(s.num_polymorphic()), 1.0);
    TGenotIndividual::createAndFillSiteWeight(w.data(), s.num_polymorphic());
}

// Four individuals over four loci; allele names are their database indices.
// Individual 0 is heterozygous at loci 0, 2 and 3.
void add_whole_sample(GibbsData& d) {
    d.add("focal", {"1", "1", "2", "1"}, {"2", "1", "1", "2"});
    d.add("copy", {"1", "1", "2", "1"}, {"2", "1", "1", "2"});
    d.add("two", {"1", "1", "1", "2"}, {"2", "1", "2", "2"});
    d.add("three", {"1", "2", "2", "1"}, {"3", "1", "2", "1"});
}

TEST(GibbsCounting, WholeCountsOfAHandMadeSample) {
    const Parameters p(-1, 0.01, 0.01, 0.0);
    GibbsData d({k123, k123, k123, k123});
    add_whole_sample(d);
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    s.prepareIndividuals();
    ASSERT_FALSE(s.has_missing_data());
    const int* loci = s.individuals()[0].local_loci().data();

    struct Case {
        const char* label;
        int start, length, focal;
        std::vector<double> counts; // exact w1a1 w1a2 w2a1 w2a2, near w1a1 w1a2 w2a1 w2a2
    };
    const std::vector<Case> cases{
        // Focal locus 0 (alleles 1 | 2), window loci 1-3 against 1 2 1 and 1 1 2:
        // "copy" matches each gamete exactly; "two" 1112 matches the second
        // window (w2, a1), 2122 is one off both (w1 a2, w2 a2); "three" 1221
        // is one off the first window (w1 a1), two off the second; its 3121
        // carries neither focal allele.
        {"whole window", 0, 4, 0, {1, 0, 1, 1, 1, 1, 0, 1}},
        // Window loci 1 only (1 | 1): every gamete with a focal allele matches
        // both windows except 1221.
        {"two positions", 0, 2, 0, {2, 2, 2, 2, 1, 0, 1, 0}},
        // Focal locus 3 (1 | 2), window locus 2 (2 | 1).
        {"focal at the end", 2, 2, 3, {3, 1, 0, 2, 0, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        s.computeSubHaplFreqsHetAndHom(c.start, loci, 0, c.length, c.focal);
        EXPECT_EQ(counts_of(s.counts()), c.counts);
    }
}

TEST(GibbsCounting, FractionalCountsWithMissingData) {
    const Parameters p(-1, 0.01, 0.01, 0.0);
    GibbsData d({k123, k123, k123, k123});
    // Focal: 1 1 ? 1 | 2 2 1 2.
    d.add("focal", {"1", "1", "?", "1"}, {"2", "2", "1", "2"});
    d.add("one", {"1", "1", "1", "1"}, {"?", "2", "1", "2"});
    d.add("two", {"2", "2", "?", "1"}, {"1", "2", "2", "2"});
    d.add("three", {"3", "1", "1", "1"}, {"?", "1", "?", "1"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    s.prepareIndividuals();
    ASSERT_TRUE(s.has_missing_data());
    const std::vector<double> w{0.9, 0.8, 0.7, 0.6};
    TGenotIndividual::createAndFillSiteWeight(w.data(), 4);
    const int loci[] = {0, 1, 2, 3};
    s.computeSubHaplFreqsNoHetMissData(0, loci, 0, 4, 0);
    // Window of 4, focal locus 0 (1 | 2), other loci against 1 ? 1 and 2 1 2.
    // 1111: first window exact, locus 2 uninformative for it: 3/4 to exact w1 a1.
    // ?212: focal allele missing; second window exact with (4 - 1) / 4 = 3/4
    //       to exact w2 a2 and exact w2 a1; first window two off.
    // 22?1: allele 2; both windows one off (loci 1 and 3), locus 2 missing
    //       in it: 3/4 x 0.8 to near w1 a2, 3/4 x 0.6 to near w2 a2.
    // 1222: allele 1; second window one off at locus 2: 4/4 x 0.7 to near w2 a1.
    // 3111: neither focal allele.
    // ?1?1: focal missing; first window exact, locus 2 missing:
    //       (3 - 1) / 4 = 1/2 to exact w1 a2 and exact w1 a1.
    const std::vector<double> expected{1.25, 0.5, 0.75, 0.75, 0.0, 0.6, 0.7, 0.45};
    const std::vector<double> got = counts_of(s.counts());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(got[k], expected[k], 1e-12) << "count " << k;
    }

    // Without missing data and with unit site weights, this counting gives
    // the whole counts.
    GibbsData whole({k123, k123, k123, k123});
    add_whole_sample(whole);
    TGenotSample t(whole.phenotypes, &whole.alleles, whole.sett, '?');
    prepare_with_unit_weights(t);
    t.computeSubHaplFreqsNoHetMissData(0, loci, 0, 4, 0);
    EXPECT_EQ(counts_of(t.counts()), (std::vector<double>{1, 0, 1, 1, 1, 1, 0, 1}));
}

TEST(GibbsCounting, NegativeZoneSkipsPositionsWithoutALocus) {
    // With every locus local, the focal individual has no local locus at
    // position 1, where an allele is missing: the position is left out.
    const Parameters p(-1, 0.01, 0.01, 0.0);
    GibbsData d({k123, k123, k123});
    d.add("focal", {"1", "?", "1"}, {"2", "1", "2"});
    d.add("other", {"1", "2", "1"}, {"2", "2", "3"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    prepare_with_unit_weights(s);
    const TGenotIndividual& focal = s.individuals()[0];
    ASSERT_EQ(focal.local_loci(), (std::vector<int>{0, -1, 2}));
    s.countSubHaplotypes(0, focal.local_loci().data(), 0, 3, 0);
    // Compared at locus 2 only (window 1 | 2): 121 is exact with the first
    // window (w1 a1), one off the second; 223 is one off both (w1 a2, w2 a2).
    // Each counts 3/3 of the window.
    EXPECT_EQ(counts_of(s.counts()), (std::vector<double>{1, 0, 0, 0, 0, 1, 1, 1}));
}

// The counting written as a scan of every other gamete, position by
// position, on the individuals' own working values: the reference for the
// counting procedures.
TSubHaplCounts scanned_counts(const TGenotSample& s, int start, const int* loci, int i, int length,
                              int focal, bool fractional) {
    TSubHaplCounts c;
    const std::vector<TGenotIndividual>& all = s.individuals();
    const int* I1 = all[static_cast<size_t>(i)].work_alleles1();
    const int* I2 = all[static_cast<size_t>(i)].work_alleles2();
    const int f = loci[focal];
    const int M = GIBBS_MISSING_ALLELE;
    const std::vector<double>& sw = TGenotIndividual::siteWeight;
    for (int j = 0; j < static_cast<int>(all.size()); ++j) {
        if (j == i) {
            continue;
        }
        for (const int* g : {all[static_cast<size_t>(j)].work_alleles1(),
                             all[static_cast<size_t>(j)].work_alleles2()}) {
            const int x = g[f];
            const bool first = x == I1[f] || (fractional && x == M);
            if (!first && x != I2[f]) {
                continue;
            }
            int r1 = length, r2 = length, d1 = 0, d2 = 0, q1 = 0, q2 = 0;
            for (int k = start; k < start + length; ++k) {
                const int m = loci[k];
                if (m == f || m < 0) {
                    continue;
                }
                if (fractional && g[m] == M) {
                    --r1;
                    --r2;
                    continue;
                }
                if (fractional && I1[m] == M) {
                    --r1;
                } else if (I1[m] != g[m] && d1++ == 0) {
                    q1 = m;
                }
                if (fractional && I2[m] == M) {
                    --r2;
                } else if (I2[m] != g[m] && d2++ == 0) {
                    q2 = m;
                }
            }
            const double len = length;
            double s1 = fractional ? r1 / len : 1.0;
            double s2 = fractional ? r2 / len : 1.0;
            const double w1 = fractional ? sw[static_cast<size_t>(q1)] : 1.0;
            const double w2 = fractional ? sw[static_cast<size_t>(q2)] : 1.0;
            const auto add = [](int d, double share, double w, double& exact, double& near) {
                if (d == 0) {
                    exact += share;
                } else if (d == 1) {
                    near += w * share;
                }
            };
            if (fractional && x == M) {
                s1 = (r1 - 1) / len;
                s2 = (r2 - 1) / len;
                add(d1, s1, w1, c.exact_w1_a2, c.near_w1_a2);
                add(d2, s2, w2, c.exact_w2_a2, c.near_w2_a2);
            }
            if (first) {
                add(d1, s1, w1, c.exact_w1_a1, c.near_w1_a1);
                add(d2, s2, w2, c.exact_w2_a1, c.near_w2_a1);
            } else {
                add(d1, s1, w1, c.exact_w1_a2, c.near_w1_a2);
                add(d2, s2, w2, c.exact_w2_a2, c.near_w2_a2);
            }
        }
    }
    return c;
}

TEST(GibbsCounting, AgreesWithAScanOfEveryGamete) {
    // Random samples (some with missing alleles, one of 70 individuals so
    // that the gametes fill more than two words), every window around every
    // heterozygous site of every ambiguous individual, before and after
    // random exchanges of alleles.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> allele(1, 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        int zone;
        int individuals;
        double missing;
    };
    for (const Case& c : {Case{-1, 12, 0.15}, Case{0, 12, 0.0}, Case{2, 12, 0.15},
                          Case{3, 70, 0.05}, Case{5, 9, 0.0}}) {
        SCOPED_TRACE("zone " + std::to_string(c.zone));
        const Parameters p(c.zone, 0.01, 0.01, 0.0);
        GibbsData d({k123, k123, k123, k123, k123, k123});
        for (int n = 0; n < c.individuals; ++n) {
            std::vector<std::string> a, b;
            for (int l = 0; l < 6; ++l) {
                a.push_back(unit(gen) < c.missing ? "?" : std::to_string(allele(gen)));
                b.push_back(unit(gen) < c.missing ? "?" : std::to_string(allele(gen)));
            }
            d.add("i" + std::to_string(n), a, b);
        }
        TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
        s.prepareIndividuals();
        std::vector<double> w;
        for (int l = 0; l < 6; ++l) {
            w.push_back(0.5 + 0.1 * l);
        }
        TGenotIndividual::createAndFillSiteWeight(w.data(), 6);
        for (int round = 0; round < 2; ++round) {
            for (int i : s.ambiguous()) {
                const TGenotIndividual& ind = s.individuals()[static_cast<size_t>(i)];
                const int* loci = ind.local_loci().data();
                for (int h = 0; h < ind.num_het(); ++h) {
                    const int focal = ind.het_positions()[static_cast<size_t>(h)];
                    for (int start = 0; start <= focal; ++start) {
                        for (int end = focal; end < ind.num_local(); ++end) {
                            const int length = end - start + 1;
                            for (const bool fractional : {false, true}) {
                                if (fractional) {
                                    s.computeSubHaplFreqsNoHetMissData(start, loci, i, length,
                                                                       focal);
                                } else if (!s.has_missing_data()) {
                                    s.computeSubHaplFreqsHetAndHom(start, loci, i, length, focal);
                                } else {
                                    continue;
                                }
                                const std::vector<double> want = counts_of(
                                    scanned_counts(s, start, loci, i, length, focal, fractional));
                                const std::vector<double> got = counts_of(s.counts());
                                for (size_t k = 0; k < 8; ++k) {
                                    ASSERT_NEAR(got[k], want[k], 1e-12)
                                        << "individual " << i << ", window " << start << "+"
                                        << length << ", focal " << focal << ", count " << k;
                                }
                            }
                        }
                    }
                }
            }
            for (int e = 0; e < 40; ++e) {
                const int j = static_cast<int>(unit(gen) * c.individuals);
                s.individual(j).exchangeAlleles(static_cast<int>(unit(gen) * 6));
            }
        }
    }
}

TEST(GibbsWindow, EvaluationOfTypedCounts) {
    struct Case {
        const char* label;
        double alpha, epsilon, gamma;
        TSubHaplCounts c;
        double K1, K2, S1, S2, keep, swap, ratio, information, weight;
    };
    const std::vector<Case> cases{
        // K1 = 0.1 x 0 + 3 + 0.5, K2 = 0.1 x 1 + 2 + 0.5, S1 = 0.1 x 2 + 1 + 0.5,
        // S2 = 0.1 x 3 + 0 + 0.5; ratio (9.1 + 0.2) / (1.36 + 0.2); sqrt(8.6).
        {"keep larger",
         0.5,
         0.1,
         0.2,
         {3, 1, 0, 2, 0, 2, 3, 1},
         3.5,
         2.6,
         1.7,
         0.8,
         9.1,
         1.36,
         9.3 / 1.56,
         9.3 / 1.56 - 1.0,
         std::sqrt(8.6)},
        // keep 0.5 x 0.5, swap 3.5 x 2.5; ratio (8.75 + 0.2) / (0.25 + 0.2).
        {"swap larger",
         0.5,
         0.1,
         0.2,
         {0, 3, 2, 0, 0, 0, 0, 0},
         0.5,
         0.5,
         3.5,
         2.5,
         0.25,
         8.75,
         8.95 / 0.45,
         8.95 / 0.45 - 1.0,
         std::sqrt(7.0)},
        // No support and no prior: the two phases are equally likely.
        {"alpha 0, no counts", 0.0, 0.01, 0.0, {}, 0, 0, 0, 0, 0, 0, 1.0, 0.0, 0.0},
        // A negative prior: no weight rather than the root of a negative sum.
        {"alpha below 0", -0.5, 0.01, 0.0, {}, -0.5, -0.5, -0.5, -0.5, 0.25, 0.25, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Parameters p(5, c.alpha, c.epsilon, c.gamma);
        const TWindowEvaluation e = TGenotIndividual::evaluateCounts(c.c);
        EXPECT_NEAR(e.K1, c.K1, 1e-12);
        EXPECT_NEAR(e.K2, c.K2, 1e-12);
        EXPECT_NEAR(e.S1, c.S1, 1e-12);
        EXPECT_NEAR(e.S2, c.S2, 1e-12);
        EXPECT_NEAR(e.keep, c.keep, 1e-12);
        EXPECT_NEAR(e.swap, c.swap, 1e-12);
        EXPECT_NEAR(e.ratio, c.ratio, 1e-12);
        EXPECT_NEAR(e.information, c.information, 1e-12);
        EXPECT_NEAR(e.weight, c.weight, 1e-12);
    }
}

TEST(GibbsUpdate, FirstVisitsMakeWindowsBetweenNeighbouringSites) {
    // Heterozygous at loci 1, 2 and 4 of six: with a zone of 5 every locus
    // is local, sites 0 and 1 are adjacent, site 2 is two positions further.
    const Parameters p(5, 0.01, 0.01, 0.0);
    GibbsData d({k123, k123, k123, k123, k123, k123});
    d.add("focal", {"1", "1", "1", "1", "1", "1"}, {"1", "2", "2", "1", "2", "1"});
    d.add_copies(3, "homo", {"1", "1", "1", "1", "1", "1"}, {"1", "1", "1", "1", "1", "1"});
    d.add_copies(3, "homo", {"1", "2", "2", "1", "2", "1"}, {"1", "2", "2", "1", "2", "1"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    prepare_with_unit_weights(s);
    TGenotIndividual& ind = s.individual(0);
    ASSERT_EQ(ind.num_local(), 6);
    ASSERT_EQ(std::vector<int>(ind.het_positions().begin(), ind.het_positions().begin() + 3),
              (std::vector<int>{1, 2, 4}));
    seed_stream(-99);
    ind.buildLocalGenotype_Orvel_simple_around_het_loci(&s, 0);

    // Site 0: only its left slot, from itself to site 1.
    EXPECT_EQ(ind.left_start(0), 1);
    EXPECT_EQ(ind.left_length(0), 2);
    EXPECT_EQ(ind.right_start(0), -1);
    EXPECT_EQ(ind.right_weight(0), 0.0);
    // Site 1: left from site 0, right to site 2.
    EXPECT_EQ(ind.left_start(1), 1);
    EXPECT_EQ(ind.left_length(1), 2);
    EXPECT_EQ(ind.right_start(1), 2);
    EXPECT_EQ(ind.right_length(1), 3);
    // Site 2: only its left slot, from site 1.
    EXPECT_EQ(ind.left_start(2), 2);
    EXPECT_EQ(ind.left_length(2), 3);
    EXPECT_EQ(ind.right_weight(2), 0.0);
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(ind.left_het(h), 2) << "site " << h;
        EXPECT_GT(ind.left_weight(h), 0.0) << "site " << h;
    }
    EXPECT_EQ(ind.right_het(1), 2);
    EXPECT_GT(ind.right_weight(1), 0.0);
}

TEST(GibbsUpdate, LaterVisitsKeepWindowsAroundTheirSite) {
    // Many updates of one individual: every window keeps containing its site,
    // stays inside the local genotype and keeps a true heterozygote count.
    const Parameters p(5, 0.01, 0.01, 0.0);
    GibbsData d({k123, k123, k123, k123, k123, k123, k123, k123});
    d.add("focal", {"1", "2", "1", "1", "2", "1", "2", "1"},
          {"2", "1", "1", "2", "1", "1", "1", "2"});
    d.add_copies(4, "a", {"1", "2", "1", "1", "2", "1", "2", "1"},
                 {"1", "2", "1", "1", "2", "1", "2", "1"});
    d.add_copies(4, "b", {"2", "1", "1", "2", "1", "1", "1", "2"},
                 {"2", "1", "1", "2", "1", "1", "1", "2"});
    d.add_copies(2, "c", {"1", "1", "1", "2", "2", "1", "1", "2"},
                 {"2", "2", "1", "1", "1", "1", "2", "1"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    prepare_with_unit_weights(s);
    TGenotIndividual& ind = s.individual(0);
    seed_stream(-2024);
    for (int step = 0; step < 300; ++step) {
        ind.buildLocalGenotype_Orvel_simple_around_het_loci(&s, 0);
        for (int h = 0; h < ind.num_het(); ++h) {
            const int site = ind.het_positions()[static_cast<size_t>(h)];
            const bool has_right = h != 0 && h != ind.num_het() - 1;
            for (bool left : {true, false}) {
                if (!left && !has_right) {
                    continue;
                }
                const int start = left ? ind.left_start(h) : ind.right_start(h);
                const int length = left ? ind.left_length(h) : ind.right_length(h);
                const int het = left ? ind.left_het(h) : ind.right_het(h);
                ASSERT_LE(start, site);
                ASSERT_GE(start + length - 1, site);
                ASSERT_GE(start, 0);
                ASSERT_LE(start + length, ind.num_local());
                int counted = 0;
                for (int q = start; q < start + length; ++q) {
                    counted += ind.is_het(q) ? 1 : 0;
                }
                ASSERT_EQ(het, counted) << "site " << h << (left ? " left" : " right");
            }
        }
    }
}

// The focal individual (index 0) with three heterozygous sites and a missing
// allele at the last locus, among consistent homozygotes.
void add_recombination_sample(GibbsData& d) {
    d.add("focal", {"1", "1", "1", "?"}, {"2", "2", "2", "1"});
    d.add_copies(10, "ones", {"1", "1", "1", "1"}, {"1", "1", "1", "1"});
    d.add_copies(10, "twos", {"2", "2", "2", "1"}, {"2", "2", "2", "1"});
}

TEST(GibbsUpdate, RejectedRecombinationStepRestoresTheGametes) {
    const Parameters p(5, 0.01, 0.01, 0.0);
    GibbsData d({k123, k123, k123, k123});
    add_recombination_sample(d);
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    prepare_with_unit_weights(s);
    TGenotIndividual& ind = s.individual(0);
    seed_stream(-31);
    // First visits: the Gibbs updates keep the phase that matches the sample.
    ind.buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(&s, 0);
    ASSERT_EQ(alleles_of(ind.first()), (std::vector<int>{1, 1, 1, -1}));
    ASSERT_EQ(alleles_of(ind.second()), (std::vector<int>{2, 2, 2, 1}));
    // Every later visit proposes a recombinant, which no gamete of the sample
    // supports: each is rejected and undone, missing allele included.
    for (int step = 0; step < 50; ++step) {
        ind.buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(&s, 0);
        ASSERT_EQ(alleles_of(ind.first()), (std::vector<int>{1, 1, 1, -1})) << step;
        ASSERT_EQ(alleles_of(ind.second()), (std::vector<int>{2, 2, 2, 1})) << step;
        ASSERT_EQ(ind.work_alleles1()[3], -1);
        ASSERT_EQ(ind.work_alleles2()[3], 1);
    }
    // The end sites keep the weight of their window before the proposal.
    for (int h : {0, 2}) {
        s.countSubHaplotypes(ind.left_start(h), ind.local_loci().data(), 0, ind.left_length(h),
                             ind.het_positions()[static_cast<size_t>(h)]);
        EXPECT_DOUBLE_EQ(ind.left_weight(h), TGenotIndividual::evaluateCounts(s.counts()).weight);
    }
}

TEST(GibbsUpdate, EqualSupportRejectsEveryRecombinationStep) {
    // Nobody else carries the focal alleles: keep is the same before and
    // after any exchange, so no recombination step is ever accepted.
    const Parameters p(5, 0.5, 0.01, 0.0);
    GibbsData d({k123, k123, k123});
    d.add("focal", {"1", "2", "1"}, {"2", "1", "2"});
    d.add_copies(5, "other", {"3", "3", "3"}, {"3", "3", "3"});
    TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
    prepare_with_unit_weights(s);
    TGenotIndividual& ind = s.individual(0);
    seed_stream(-8);
    ind.buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(&s, 0);
    const std::vector<int> first = alleles_of(ind.first());
    for (int step = 0; step < 50; ++step) {
        ind.buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(&s, 0);
        ASSERT_EQ(alleles_of(ind.first()), first) << step;
    }
}

TEST(GibbsUpdate, AlphaZeroWithoutMatchingGametesKeepsThePhase) {
    // All counts are 0: keep = swap = 0 and both weights of a site are 0. The
    // site keeps its phase, the left window is taken (the end sites have no
    // other) and no weight becomes a NaN.
    for (const bool rec : {false, true}) {
        SCOPED_TRACE(rec ? "recombination steps" : "window adaptation");
        const Parameters p(5, 0.0, 0.01, 0.0);
        GibbsData d({k123, k123, k123, k123});
        d.add("focal", {"1", "2", "1", "1"}, {"2", "1", "2", "2"});
        d.add_copies(5, "other", {"3", "3", "3", "3"}, {"3", "3", "3", "3"});
        TGenotSample s(d.phenotypes, &d.alleles, d.sett, '?');
        prepare_with_unit_weights(s);
        TGenotIndividual& ind = s.individual(0);
        seed_stream(-17);
        for (int step = 0; step < 100; ++step) {
            if (rec) {
                ind.buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(&s, 0);
            } else {
                ind.buildLocalGenotype_Orvel_simple_around_het_loci(&s, 0);
            }
            ASSERT_EQ(alleles_of(ind.first()), (std::vector<int>{1, 2, 1, 1})) << step;
            ASSERT_EQ(alleles_of(ind.second()), (std::vector<int>{2, 1, 2, 2})) << step;
        }
        for (int h = 0; h < ind.num_het(); ++h) {
            EXPECT_EQ(ind.left_weight(h), 0.0);
            EXPECT_EQ(ind.right_weight(h), 0.0);
        }
    }
}

} // namespace
