// Homozygosity, gene diversity and theta(H), the probabilities of the number
// of alleles, random Ewens configurations and Fu's Fs, against Nei's
// formulas and Ewens' distribution worked out from exact Stirling numbers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "support/ewens_exact.h"
#include "support/neutrality_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"

namespace {

// The Ewens table as the drivers leave it before a test section.
void fresh_table() {
    // The table state is static, shared by all PopGenetics objects, so whatever one test leaves
    // behind is still there for the next one. The reset has to come before the build call below.
    PopGenetics::_B_num_exist = 0;
    // A fatal assertion returns from this helper alone: if the build fails, the failure is
    // recorded but the calling test runs on.
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
}

// Nei's gene diversity and its sampling variance (Nei 1987, 8.12, 8.13).
struct Nei {
    double h;
    double variance;
};

// Needs at least two gene copies: with n = 1 the factor n / (n - 1) divides by zero. A single
// class of two or more copies is fine and gives 0 for both results.
Nei nei(const std::vector<int>& counts) {
    double n = 0.0;
    for (const int c : counts) {
        n += c;
    }
    double sum2 = 0.0;
    double sum3 = 0.0;
    for (const int c : counts) {
        const double x = c / n;
        sum2 += x * x;
        sum3 += x * x * x;
    }
    // For {5, 3, 2}, sum2 = 0.38 and sum3 = 0.16, so the bracket is 2 x 8 x (0.16 - 0.1444) + 0.38
    // - 0.1444 = 0.4852, and 2 / (10 x 9) makes it 0.4852/45.
    return {n / (n - 1.0) * (1.0 - sum2),
            2.0 / (n * (n - 1.0)) * (2.0 * (n - 2.0) * (sum3 - sum2 * sum2) + sum2 - sum2 * sum2)};
}

// The value that 1/homozygosity - 1 takes at a given theta: 0 at t = 0, and 1 + 4/12 = 1.333 at t
// = 1. The tests put an estimated theta back into it, so they check the root without needing a
// second solver.
double ewens_theta_hom(double t) {
    return t * (1.0 + 2.0 * (1.0 + t) / ((2.0 + t) * (3.0 + t)));
}

} // namespace

TEST(GeneDiversity, NeiUnbiasedDiversityAndItsVariance) {
    // {7} has no diversity, so both h and the variance are 0. In {3, 3, 3, 3, 3} sum3 equals sum2
    // squared (0.04), which leaves just the sum2 - sum2^2 part of the variance.
    const std::vector<std::vector<int>> samples = {{5, 3, 2},        {9, 1},    {3, 3, 3, 3, 3},
                                                   {40, 30, 20, 10}, {1, 1, 2}, {7}};
    for (const auto& counts : samples) {
        SCOPED_TRACE(::testing::PrintToString(counts));
        CountedSample s(counts);
        const Nei expected = nei(counts);
        // This call comes first because heterozygosity() reads a stored value, which is still -1
        // on a sample where the homozygosity has not been computed.
        EXPECT_NEAR(s.sample().calc_sample_homozygosity(), 1.0 - expected.h, 1e-14);
        EXPECT_NEAR(s.sample().heterozygosity(), expected.h, 1e-14);
        EXPECT_NEAR(s.sample().calc_sample_sd_heterozygosity(), std::sqrt(expected.variance),
                    1e-14);
    }
    // {5, 3, 2} by hand: F = 0.38, H = 0.62 x 10/9, V = 0.4852/45.
    CountedSample hand({5, 3, 2});
    EXPECT_NEAR(hand.sample().calc_F(), 0.38, 1e-15);
    EXPECT_NEAR(hand.sample().heterozygosity(), -1.0, 0.0); // calc_F stores only F
    EXPECT_NEAR(hand.sample().calc_sample_homozygosity(), 1.0 - 6.2 / 9.0, 1e-15);
    EXPECT_NEAR(hand.sample().calc_sample_sd_heterozygosity(), std::sqrt(0.4852 / 45.0), 1e-15);
}

TEST(GeneDiversity, AllDifferentAndSingleCopy) {
    CountedSample all_different({1, 1, 1, 1});
    // Four classes of one copy give 4/3 x (1 - 4/16) = 1, so the results are the exact limits 0
    // and 1 and are compared without a tolerance.
    EXPECT_EQ(all_different.sample().calc_sample_homozygosity(), 0.0);
    EXPECT_EQ(all_different.sample().heterozygosity(), 1.0);
    // One copy: n/(n-1) is 0/0, so neither the gene diversity, nor the
    // homozygosity, nor the s.d. is computed, however many haplotypes the
    // count says.
    CountedSample single({1});
    EXPECT_TRUE(single.sample().one_gene_copy());
    EXPECT_EQ(single.sample().calc_sample_homozygosity(), NOT_COMPUTED);
    EXPECT_EQ(single.sample().heterozygosity(), NOT_COMPUTED);
    EXPECT_EQ(single.sample().calc_sample_sd_heterozygosity(), NOT_COMPUTED);
    single.sample().nb_haplo_entries = 2; // a count that no longer matches the size
    EXPECT_EQ(single.sample().calc_sample_homozygosity(), NOT_COMPUTED);
    // Two copies of one haplotype: no diversity, and a sampling s.d. of 0.
    CountedSample pair({2});
    EXPECT_FALSE(pair.sample().one_gene_copy());
    EXPECT_EQ(pair.sample().calc_sample_homozygosity(), 1.0);
    EXPECT_EQ(pair.sample().heterozygosity(), 0.0);
    EXPECT_EQ(pair.sample().calc_sample_sd_heterozygosity(), 0.0);
}

TEST(GeneDiversity, ClassesTakeCountsAndRelativeFrequencies) {
    CountedSample s({5, 3, 2});
    MY_TISArrayAsVector<AHaplFreq> counts;
    fill_classes(counts, {5, 3, 2});
    MY_TISArrayAsVector<AHaplFreq> relative;
    fill_classes(relative, {0.5, 0.3, 0.2});
    const double expected_hom = 1.0 - 6.2 / 9.0;
    EXPECT_NEAR(s.sample().calc_sample_homozygosity(counts), expected_hom, 1e-15);
    // These classes sum to 1, not to 10, so the factor 10/9 has to come from the size of the
    // sample. Both forms must therefore agree.
    EXPECT_NEAR(s.sample().calc_sample_homozygosity(relative), expected_hom, 1e-15);
    EXPECT_EQ(s.sample().sample_homozygosity(), -1.0); // the class form stores nothing
    EXPECT_NEAR(s.sample().calc_F(relative), 0.38, 1e-15);
    // Unlike the homozygosity, F is expected to be stored in the sample after the class form has
    // run.
    EXPECT_NEAR(s.sample().obs_F(), 0.38, 1e-15);
}

TEST(ThetaHom, SolvesTheExpectedHomozygosityWithTheDeltaMethodSd) {
    // The samples run from almost no diversity ({99, 1}) to nearly all copies different (nine
    // singletons and a class of 3). None has a homozygosity of exactly 0 or 1; those limits belong
    // to the edge cases.
    const std::vector<std::vector<int>> samples = {{5, 3, 2},       {9, 1},
                                                   {3, 3, 3, 3, 3}, {40, 30, 20, 10},
                                                   {1, 1, 2},       {2, 1, 1, 1, 1, 1, 1},
                                                   {99, 1},         {1, 1, 1, 1, 1, 1, 1, 1, 1, 3}};
    for (const auto& counts : samples) {
        SCOPED_TRACE(::testing::PrintToString(counts));
        CountedSample s(counts);
        // A fresh sample: nothing stored by an earlier section.
        ASSERT_EQ(s.sample().sample_homozygosity(), -1.0);
        const double theta = s.sample().calc_theta_Hom();
        const double hom = 1.0 - nei(counts).h;
        EXPECT_NEAR(ewens_theta_hom(theta), 1.0 / hom - 1.0, 1e-7);
        // The step grows with theta, so that the central difference neither drowns in rounding at
        // large values nor becomes too coarse near 0.
        const double step = 1e-6 * (1.0 + theta);
        const double slope =
            (ewens_theta_hom(theta + step) - ewens_theta_hom(theta - step)) / (2.0 * step);
        // With g(theta) = 1/hom - 1, the derivative of theta with respect to hom has size 1 /
        // (hom^2 g'(theta)). Multiplied by the s.d. of the homozygosity, it gives the s.d. of
        // theta.
        const double sd = std::sqrt(nei(counts).variance) / (hom * hom * slope);
        EXPECT_NEAR(s.sample().sdThetaH(), sd, 1e-6 * sd);
    }
}

TEST(ThetaHom, EdgeCases) {
    CountedSample all_different({1, 1, 1});
    // A marker value: with homozygosity 0 theta has no finite solution, so FLT_MAX is returned and
    // the stored s.d. must stay as it was.
    all_different.sample()._sdThetaH = 0.7;
    EXPECT_EQ(all_different.sample().calc_theta_Hom(), static_cast<double>(FLT_MAX));
    EXPECT_EQ(all_different.sample().sdThetaH(), 0.7);
    CountedSample one_allele({6});
    EXPECT_EQ(one_allele.sample().calc_theta_Hom(), 0.0);
    EXPECT_EQ(one_allele.sample().sdThetaH(), 0.0);

    // The class form: the homozygosity of the classes, the s.d. of the list.
    CountedSample s({4, 2, 2, 1, 1});
    MY_TISArrayAsVector<AHaplFreq> merged;
    // The merged classes also hold 10 copies, but their squares sum to 0.44 where the sample's own
    // list gives 0.26, so a theta taken from the wrong counts would show.
    fill_classes(merged, {6, 2, 2});
    const double hom = 1.0 - nei({6, 2, 2}).h;
    const double theta = s.sample().calc_theta_Hom(merged);
    EXPECT_NEAR(ewens_theta_hom(theta), 1.0 / hom - 1.0, 1e-7);
    EXPECT_EQ(s.sample().thetaH(), theta);
    MY_TISArrayAsVector<AHaplFreq> ten;
    fill_classes(ten, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    // Ten singletons have homozygosity 0. The unbounded result is returned but not stored:
    // thetaH() still gives the value of the previous call.
    EXPECT_EQ(s.sample().calc_theta_Hom(ten), static_cast<double>(FLT_MAX));
    EXPECT_EQ(s.sample().thetaH(), theta);
}

TEST(EwensProbabilities, KnownStirlingRows) {
    // Typed rows of |s(n, k)|, which the exact support builds.
    const std::uint64_t s6[] = {120, 274, 225, 85, 15, 1};
    // The numbers of a row add up to n!, here 3628800 and for n = 6 720, which is a quick check on
    // a typed row.
    const std::uint64_t s10[] = {362880, 1026576, 1172700, 723680, 269325, 63273, 9450, 870, 45, 1};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(stirling1(6, k), s6[k - 1]);
    }
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(stirling1(10, k), s10[k - 1]);
    }
    // |s(n, 1)| is (n - 1)!, here 11!.
    EXPECT_EQ(stirling1(12, 1), 39916800u);
}

TEST(EwensProbabilities, ExactlyKFromExactStirlingNumbers) {
    fresh_table();
    PopGenetics sample;
    for (int n = 2; n <= 12; ++n) {
        for (const double theta : {0.05, 0.5, 1.0, 2.7, 10.0, 150.0}) {
            // k stops at n - 1 because K = n is held to a value of its own after this loop.
            for (int k = 1; k < n; ++k) {
                SCOPED_TRACE("n " + std::to_string(n) + " k " + std::to_string(k) + " theta " +
                             std::to_string(theta));
                const double exact = static_cast<double>(ewens_p_exactly(k, n, theta));
                // The tolerance is relative, since the probabilities span many orders of
                // magnitude. The tiny constant keeps it above zero when the exact value is 0, as
                // for fewer than one allele.
                EXPECT_NEAR(sample.proba_exactly_k(k, n, theta), exact, 1e-9 * exact + 1e-300);
                const double below = static_cast<double>(ewens_p_less(k, n, theta));
                EXPECT_NEAR(sample.proba_less_than_k(k, n, theta), below, 1e-9 * below + 1e-300);
                EXPECT_NEAR(sample.proba_less_or_k(k, n, theta), below + exact, 1e-9);
            }
            EXPECT_EQ(sample.proba_exactly_k(n, n, theta), 0.0); // P(K = n) counts as 0
        }
    }
    // With theta 0 a sample holds one allele for certain, so k = 1 has probability 1 and k = 2 has
    // 0.
    EXPECT_EQ(sample.proba_exactly_k(1, 10, 0.0), 1.0);
    EXPECT_EQ(sample.proba_exactly_k(2, 10, 0.0), 0.0);
    // Above theta = 10000 these probabilities are taken as 0. The exact P(K < 5) for 10 copies is
    // about 7e-19 there, so the jump is far below the tolerance used at 9999.
    EXPECT_EQ(sample.proba_exactly_k(2, 10, 10000.5), 0.0);
    EXPECT_EQ(sample.proba_less_than_k(5, 10, 10000.5), 0.0);
    EXPECT_NEAR(sample.proba_less_than_k(5, 10, 9999.0),
                static_cast<double>(ewens_p_less(5, 10, 9999.0)), 1e-12);
}

TEST(EwensProbabilities, LessThanKStaysAProbability) {
    fresh_table();
    PopGenetics sample;
    for (const int n : {2, 15, 60, 199}) {
        for (int k = 0; k <= std::min(n, 80); k += (n > 20 ? 7 : 1)) {
            // Steps of a factor 4 from 1e-9 end at about 17592, the one value beyond the limit of
            // 10000, so both sides of it are covered.
            for (double theta = 1e-9; theta < 20000.0; theta *= 4.0) {
                const double p = sample.proba_less_than_k(k, n, theta);
                // A NaN fails this comparison too. The fatal form stops at the first bad
                // combination instead of reporting thousands.
                ASSERT_GE(p, 0.0) << n << " " << k << " " << theta;
                ASSERT_LE(p, 1.0) << n << " " << k << " " << theta;
            }
        }
    }
    EXPECT_EQ(sample.proba_less_than_k(3, 10, 0.0), 1.0);
    EXPECT_EQ(sample.proba_less_than_k(1, 10, 0.0), 0.0);
}

TEST(EwensProbabilities, ChakrabortyPValuesUseTheRecordedSample) {
    fresh_table();
    CountedSample s({5, 3, 2});
    // Theta is set by hand so that the p-value does not depend on the estimation of theta. The 3
    // alleles and 10 copies come from the sample, and the p-value is P(K >= 3).
    s.sample()._thetaH = 1.3;
    const double expected = 1.0 - static_cast<double>(ewens_p_less(3, 10, 1.3));
    EXPECT_NEAR(s.sample().calc_p_chakraborty_test(), expected, 1e-9);
    EXPECT_NEAR(s.sample().p_chakrab_test(), expected, 1e-9);
    // This form takes the number of alleles and theta from its arguments, while the sample size
    // stays 10.
    EXPECT_NEAR(s.sample().calc_p_chakraborty_test(4, 2.0),
                1.0 - static_cast<double>(ewens_p_less(4, 10, 2.0)), 1e-9);
}

TEST(RandomConfigurations, AlwaysKClassesSummingToNLargestFirst) {
    fresh_table();
    seed_stream(-4711);
    struct Case {
        int n;
        int k;
    };
    // Some cases leave a single possible outcome: 30 in 29 must be one pair and 28 singletons, 12
    // in 12 all singletons, and 9 in 1 one class of 9.
    for (const Case c : {Case{6, 3}, Case{50, 7}, Case{100, 2}, Case{30, 29}, Case{12, 12},
                         Case{9, 1}, Case{190, 75}}) {
        SCOPED_TRACE(std::to_string(c.n) + " in " + std::to_string(c.k));
        PopGenetics sample;
        sample.sample_size = c.n;
        std::vector<int> work(static_cast<size_t>(c.n) + 1, 0);
        int* copies = work.data();
        for (int draw = 0; draw < 200; ++draw) {
            MY_TISArrayAsVector<AHaplFreq> sums;
            fill_classes(sums, std::vector<double>(static_cast<size_t>(c.k), 0.0));
            double count_f = 0.0;
            double count_e = 0.0;
            // The number of classes is not an argument: it is given by the length of sums. The
            // observed F of 1.0 is the largest possible, so the F counter must go up on each draw.
            const double f =
                sample.compute_rand_frequencies_and_F(sums, 1.0, count_f, copies, count_e);
            int total = 0;
            double squares = 0.0;
            for (int i = 0; i < c.k; ++i) {
                const double size = sums[i]->frequency();
                ASSERT_GE(size, 1.0);
                // Sizes are whole numbers, which doubles hold exactly, so the squares can be
                // compared without a tolerance.
                ASSERT_EQ(sums[i]->sq_frequency(), size * size);
                if (i > 0) {
                    ASSERT_LE(size, sums[i - 1]->frequency());
                }
                total += static_cast<int>(size);
                squares += size * size;
            }
            ASSERT_EQ(total, c.n);
            // This is the plain sum of squared frequencies, without the n / (n - 1) correction of
            // the gene diversity.
            EXPECT_NEAR(f, squares / (c.n * static_cast<double>(c.n)), 1e-14);
            EXPECT_EQ(count_f, 1.0); // every F is at most 1
        }
        for (const int w : work) {
            ASSERT_EQ(w, 0); // the work array is left zeroed
        }
    }
}

TEST(RandomConfigurations, FrequenciesFitEwensConditionalProbabilities) {
    fresh_table();
    seed_stream(-2024);
    PopGenetics sample;
    sample.sample_size = 6;
    // n!/(|s(n,k)| prod c^m_c m_c!) with |s(6,3)| = 225:
    // {4,1,1}: 720/(225 x 4 x 2) = 0.4; {3,2,1}: 720/(225 x 6) = 8/15;
    // {2,2,2}: 720/(225 x 8 x 6) = 1/15.
    const std::map<std::string, double> expected = {
        {"411", 0.4}, {"321", 8.0 / 15.0}, {"222", 1.0 / 15.0}};
    std::map<std::string, int> seen;
    std::vector<int> work(7, 0);
    int* copies = work.data();
    // Enough for a chi-square test: the expected counts are 12000, 16000 and 2000.
    const int draws = 30000;
    for (int d = 0; d < draws; ++d) {
        MY_TISArrayAsVector<AHaplFreq> sums;
        fill_classes(sums, {0.0, 0.0, 0.0});
        double count_f = 0.0;
        double count_e = 0.0;
        (void)sample.compute_rand_frequencies_and_F(sums, 0.0, count_f, copies, count_e);
        std::string key;
        for (int i = 0; i < 3; ++i) {
            // The sizes joined as digits identify a configuration because they arrive largest
            // first and none exceeds 4.
            key += std::to_string(static_cast<int>(sums[i]->frequency()));
        }
        ++seen[key];
    }
    // 6 splits into three classes in just these three ways, so a further key would mean an invalid
    // draw, which the sum over the expected keys would miss.
    ASSERT_EQ(seen.size(), 3u);
    double chi2 = 0.0;
    for (const auto& [key, p] : expected) {
        const double e = p * draws;
        chi2 += (seen[key] - e) * (seen[key] - e) / e;
    }
    EXPECT_LT(chi2, 13.8); // 2 degrees of freedom, 0.1 %
}

TEST(RandomConfigurations, CountersCompareWithTheObservedValues) {
    fresh_table();
    seed_stream(-77);
    PopGenetics sample;
    sample.sample_size = 6;
    // Observed {3,2,1}: F = 14/36 and E = -ln 6. {4,1,1} (F 18/36, E -ln 4)
    // is above both; {2,2,2} (F 12/36, E -3 ln 2) below both.
    sample._exactTestStatistic = -std::log(6.0);
    std::vector<int> work(7, 0);
    int* copies = work.data();
    for (int d = 0; d < 500; ++d) {
        MY_TISArrayAsVector<AHaplFreq> sums;
        fill_classes(sums, {0.0, 0.0, 0.0});
        double count_f = 0.0;
        double count_e = 0.0;
        const double f =
            sample.compute_rand_frequencies_and_F(sums, 14.0 / 36.0, count_f, copies, count_e);
        // The largest class alone tells the three configurations apart: 4, 3 or 2.
        const bool largest_is_four = sums[0]->frequency() == 4.0;
        // The counters count values at or below the observed ones, ties included: drawing {3,2,1}
        // itself must add 1 to both.
        EXPECT_EQ(count_f, largest_is_four ? 0.0 : 1.0);
        EXPECT_EQ(count_e, largest_is_four ? 0.0 : 1.0);
        EXPECT_NEAR(f, largest_is_four ? 0.5 : (sums[0]->frequency() == 3.0 ? 14.0 : 12.0) / 36.0,
                    1e-15);
    }
}

TEST(FuFs, LogOddsOfKOrMoreAllelesFromTheExactSum) {
    fresh_table();
    struct Case {
        int n;
        int k;
        double theta;
    };
    for (const Case c : {Case{10, 3, 1.2}, Case{10, 7, 2.0}, Case{12, 2, 0.4}, Case{8, 6, 5.5},
                         Case{12, 11, 3.0}}) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.k));
        PopGenetics sample;
        sample.sample_size = c.n;
        // S' is P(K >= k). For n = 12, k = 2 and theta = 0.4, P(K = 1) is the product of i / (i +
        // 0.4) for i = 1 to 11, about 0.332, so S' = 0.668 and Fs = ln(0.668 / 0.332) = 0.70.
        const double s_prime = 1.0 - static_cast<double>(ewens_p_less(c.k, c.n, c.theta));
        double fs = 0.0;
        EXPECT_EQ(sample.Fu_Fs(c.theta, c.k, fs, true), 1);
        EXPECT_NEAR(fs, std::log(s_prime / (1.0 - s_prime)), 1e-7);
    }
}

TEST(FuFs, UnboundedAndRefusedCases) {
    fresh_table();
    CapturedLog log;
    PopGenetics sample;
    sample.sample_size = 20;
    // A marker that is neither a limit nor a likely result, set again before later calls to show
    // whether fs was written.
    double fs = 1.5;
    // theta above 10000: S' = 1.
    EXPECT_EQ(sample.Fu_Fs(20000.0, 5, fs, true), 0);
    EXPECT_EQ(fs, static_cast<double>(FLT_MAX));
    // theta 0 or below: WARNING 187 when asked to report.
    fs = 1.5;
    EXPECT_EQ(sample.Fu_Fs(0.0, 5, fs, false), 0);
    EXPECT_EQ(fs, static_cast<double>(FLT_MAX));
    fs = 1.5;
    EXPECT_EQ(sample.Fu_Fs(-1.0, 5, fs, true), 0);
    EXPECT_EQ(fs, static_cast<double>(FLT_MAX));
    // One allele in a sample: S' = P(K >= 1) = 1.
    EXPECT_EQ(sample.Fu_Fs(2.0, 1, fs, true), 0);
    EXPECT_EQ(fs, static_cast<double>(FLT_MAX));

    // 4995 copies: the table cannot grow to 5005; WARNING 179, Fs unchanged.
    PopGenetics large;
    large.sample_size = 4995;
    fs = 2.5;
    // A return of 0 does not tell the two outcomes apart: the unbounded cases above set fs to
    // FLT_MAX, while here it keeps its old value.
    EXPECT_EQ(large.Fu_Fs(3.0, 20, fs, true), 0);
    EXPECT_EQ(fs, 2.5);
    EXPECT_EQ(PopGenetics::_B_num_exist, 0);
    EXPECT_EQ(large.Fu_Fs(3.0, 20, fs, false), 0);
    // One report of each kind is expected: the calls with theta 20000 and with one allele add none
    // although they ask for reports, and neither do the calls that pass false.
    EXPECT_EQ(compare_reports(log, {{"WARNING", "PopulDNA::Fu_Fs()", 187},
                                    {"WARNING", "PopulDNA::Fu_Fs()", 179}}),
              "");
    // The failed growth left the shared table empty, so it is built again for whatever test runs
    // next.
    fresh_table();
}
