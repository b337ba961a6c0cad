// Theta estimators and Tajima's D against the textbook formulas typed in
// here (Tajima 1989; Watterson 1975; Ewens 1972) and Ewens' distribution
// worked out from exact Stirling numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "popgen/popgen.h"
#include "support/ewens_exact.h"

namespace {

// Tajima's D from its definition: a1, a2, b1, b2, c1, c2, e1, e2.
double textbook_tajima(int n, double pi, double S) {
    double a1 = 0.0;
    double a2 = 0.0;
    for (int i = 1; i <= n - 1; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    const double b1 = (n + 1.0) / (3.0 * (n - 1.0));
    const double b2 = 2.0 * (static_cast<double>(n) * n + n + 3.0) / (9.0 * n * (n - 1.0));
    const double c1 = b1 - 1.0 / a1;
    const double c2 = b2 - (n + 2.0) / (a1 * n) + a2 / (a1 * a1);
    const double e1 = c1 / a1;
    const double e2 = c2 / (a1 * a1 + a2);
    return (pi - S / a1) / std::sqrt(e1 * S + e2 * S * (S - 1.0));
}

double harmonic(int n, int power) {
    double a = 0.0;
    for (int i = 1; i < n; ++i) {
        a += 1.0 / std::pow(i, power);
    }
    return a;
}

struct TajimaCase {
    const char* name;
    int n;
    double pi;
    double S;
    double expected_d;
};

} // namespace

TEST(TajimaD, AgainstTheDefinitionForSeveralSamples) {
    // n = 4, S = 3, pi = 2 by hand in fractions: a1 = 11/6, a2 = 49/36,
    // c1 = 1/99, c2 = 83/6534, e1 = 2/363, e2 = (83/6534)/(170/36),
    // d = 4/11.
    const double e1 = 2.0 / 363.0;
    const double e2 = (83.0 / 6534.0) / (170.0 / 36.0);
    const double hand = (4.0 / 11.0) / std::sqrt(3.0 * e1 + 6.0 * e2);
    const TajimaCase cases[] = {
        {"n4 by hand", 4, 2.0, 3.0, hand},
        {"n10 positive", 10, 4.5, 10.0, textbook_tajima(10, 4.5, 10.0)},
        {"n10 negative", 10, 1.2, 10.0, textbook_tajima(10, 1.2, 10.0)},
        {"n25", 25, 3.3, 17.0, textbook_tajima(25, 3.3, 17.0)},
        {"n5 one site", 5, 0.4, 1.0, textbook_tajima(5, 0.4, 1.0)},
        {"n100", 100, 12.0, 60.0, textbook_tajima(100, 12.0, 60.0)},
    };
    for (const TajimaCase& c : cases) {
        SCOPED_TRACE(c.name);
        PopGenetics sample;
        sample._pTajimaD = 0.3;
        EXPECT_NEAR(sample.tajimaD(c.n, c.pi, c.S), c.expected_d, 1e-12);
        EXPECT_EQ(sample.pTajimaD(), 0.3); // a computed D leaves its P value
        PopGenetics fast;
        EXPECT_NEAR(fast.fast_tajimaD(c.n, c.pi, c.S), c.expected_d, 1e-12);
    }
    EXPECT_NEAR(hand, textbook_tajima(4, 2.0, 3.0), 1e-14);
}

TEST(TajimaD, UndefinedCasesGiveZero) {
    struct Case {
        const char* name;
        int n;
        double pi;
        double S;
        double p_after; // P value after D of a sample whose P was 0.5
        double p_after_fast;
    };
    const double a1_10 = harmonic(10, 1);
    const Case cases[] = {
        {"no segregating site", 10, 0.0, 0.0, -1.0, -1.0},
        // n = 2: e2 = 0 (and the variance is 0).
        {"two copies", 2, 3.0, 2.0, -1.0, -1.0},
        {"two copies, pi = S", 2, 2.0, 2.0, -1.0, -1.0},
        // n = 3: both variance terms are 0 as well.
        {"three copies", 3, 2.0, 2.0, -1.0, -1.0},
        // pi = S/a1: D = 0 and the P value stays (the fast form gives 0 too).
        {"pi equal to S/a1", 10, 6.0 / a1_10, 6.0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopGenetics sample;
        sample._pTajimaD = 0.5;
        EXPECT_EQ(sample.tajimaD(c.n, c.pi, c.S), 0.0);
        EXPECT_EQ(sample.pTajimaD(), c.p_after);
        PopGenetics fast;
        fast._pTajimaD = 0.5;
        const double d = fast.fast_tajimaD(c.n, c.pi, c.S);
        EXPECT_NEAR(d, 0.0, 1e-12);
        EXPECT_EQ(fast.pTajimaD(), c.p_after_fast);
    }
}

TEST(TajimaD, OneCopyHasNoD) {
    PopGenetics sample;
    EXPECT_EQ(sample.tajimaD(1, 0.5, 2.0), 0.0);
    EXPECT_EQ(sample.pTajimaD(), -1.0);
    EXPECT_EQ(sample.fast_tajimaD(1, 0.5, 2.0), 0.0);
}

TEST(ThetaS, WattersonEstimateAndTajimaVariance) {
    struct Case {
        int n;
        int S;
    };
    for (const Case c : {Case{4, 3}, Case{10, 0}, Case{10, 7}, Case{50, 31}, Case{2, 1}}) {
        SCOPED_TRACE(std::to_string(c.n) + " copies, S " + std::to_string(c.S));
        const double a1 = harmonic(c.n, 1);
        const double a2 = harmonic(c.n, 2);
        const double s = c.S;
        PopGenetics sample;
        EXPECT_NEAR(sample.theta_S(c.n, c.S), s / a1, 1e-13);
        EXPECT_NEAR(sample.sdThetaS(),
                    std::sqrt((a1 * a1 * s + a2 * s * s) / (a1 * a1 * (a1 * a1 + a2))), 1e-13);
    }
    PopGenetics by_hand; // n = 4: a1 = 11/6
    EXPECT_NEAR(by_hand.theta_S(4, 3), 18.0 / 11.0, 1e-14);
    // One copy: a1 = 0, S/a1 is 0/0.
    PopGenetics one;
    EXPECT_EQ(one.theta_S(1, 0), NOT_COMPUTED);
    EXPECT_EQ(one.sdThetaS(), NOT_COMPUTED);
}

TEST(ThetaPi, EstimateAndTajimaVariance) {
    for (const double n : {2.0, 10.0, 37.0}) {
        SCOPED_TRACE(n);
        PopGenetics sample;
        sample.sample_size = n;
        const double pi = 2.75;
        EXPECT_EQ(sample.theta_pi(pi), pi);
        const double v = (n + 1.0) / (3.0 * (n - 1.0)) * pi +
                         2.0 * (n * n + n + 3.0) / (9.0 * n * (n - 1.0)) * pi * pi;
        EXPECT_NEAR(sample.sdthetaPi(), std::sqrt(v), 1e-13);
    }
    // One copy: no pair of copies, so no pi to estimate theta from.
    PopGenetics one;
    one.sample_size = 1.0;
    EXPECT_EQ(one.theta_pi(0.0), NOT_COMPUTED);
    EXPECT_EQ(one.sdthetaPi(), NOT_COMPUTED);
}

TEST(ExpectedAlleles, EwensSum) {
    PopGenetics sample;
    EXPECT_NEAR(sample.k_est(1.0, 4), 1.0 + 1.0 / 2 + 1.0 / 3 + 1.0 / 4, 1e-14);
    EXPECT_NEAR(sample._expNumAlleles, 25.0 / 12.0, 1e-14);
    EXPECT_NEAR(sample.k_est(2.0, 3), 1.0 + 2.0 / 3 + 2.0 / 4, 1e-14);
    EXPECT_EQ(sample.k_est(0.0, 10), 1.0);
    EXPECT_EQ(sample.k_est(-1.0, 10), 1.0);
}

TEST(ThetaK, TenGenesThreeAllelesWithBoundsFromExactStirlingNumbers) {
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    PopGenetics sample;
    const double theta = sample.theta_k(10, 3, 0.05);
    EXPECT_NEAR(expected_alleles(theta, 10), 3.0, 1e-7);
    // The bounds: P(K < 3 | upper) = 0.025 and P(K <= 3 | lower) = 0.975.
    EXPECT_NEAR(static_cast<double>(ewens_p_less(3, 10, sample.thetaKSup())), 0.025, 1e-7);
    EXPECT_NEAR(static_cast<double>(ewens_p_less(4, 10, sample.thetaKInf())), 0.975, 1e-7);
    EXPECT_LT(sample.thetaKInf(), theta);
    EXPECT_LT(theta, sample.thetaKSup());
    EXPECT_EQ(sample.thetaK(), theta);
}

TEST(ThetaK, SmallAndLargeSamples) {
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    PopGenetics one_allele;
    EXPECT_EQ(one_allele.theta_k(20, 1, 0.05), 0.0);
    EXPECT_EQ(one_allele.thetaKInf(), 0.0);
    EXPECT_EQ(one_allele.thetaKSup(), 0.0);

    // Too large for the bounds: a point estimate, then 0 and 1e8.
    PopGenetics large;
    const double theta = large.theta_k(5000, 12, 0.05);
    EXPECT_NEAR(expected_alleles(theta, 5000), 12.0, 1e-6);
    EXPECT_EQ(large.thetaKInf(), 0.0);
    EXPECT_EQ(large.thetaKSup(), 100000000.0);
    PopGenetics many;
    (void)many.theta_k(2000, 1000, 0.05);
    EXPECT_EQ(many.thetaKInf(), 0.0);
    EXPECT_EQ(many.thetaKSup(), 100000000.0);
}

TEST(ThetaK, AllCopiesDifferentGiveAHugeEstimateAndFiniteBounds) {
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    PopGenetics sample;
    const double theta = sample.theta_k(10, 10, 0.05);
    EXPECT_GT(theta, 1e12);
    // P(K = n) counts as 0, so P(K <= 10) = P(K < 10) and the lower bound is
    // where that reaches 0.975; the upper where P(K < 10) falls to 0.025.
    EXPECT_NEAR(static_cast<double>(ewens_p_less(10, 10, sample.thetaKInf())), 0.975, 1e-7);
    EXPECT_NEAR(static_cast<double>(ewens_p_less(10, 10, sample.thetaKSup())), 0.025, 1e-7);
    EXPECT_LT(sample.thetaKInf(), sample.thetaKSup());
    EXPECT_LT(sample.thetaKSup(), 1e5);
}

// More alleles than gene copies (what haplotypes counted without their gene
// copies would give): E(K) never reaches k, so there is no estimate, and the
// call ends.
TEST(ThetaK, MoreAllelesThanCopiesGiveNoEstimate) {
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    for (const int k : {5, 6, 40}) {
        PopGenetics sample;
        EXPECT_EQ(sample.theta_k(4, k, 0.05), 0.0) << k;
        EXPECT_EQ(sample.thetaKInf(), 0.0) << k;
        EXPECT_EQ(sample.thetaKSup(), 0.0) << k;
    }
}

TEST(ThetaK, TheTableGrowsForTheSampleOrTheBoundsAreLeftOut) {
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    PopGenetics sample;
    (void)sample.theta_k(300, 90, 0.05); // beyond the 200 x 80 table
    EXPECT_EQ(PopGenetics::BMat.nb_genes(), 310);
    EXPECT_EQ(PopGenetics::BMat.nb_alleles(), 100);
    EXPECT_EQ(PopGenetics::_B_num_exist, 1);
    EXPECT_GT(sample.thetaKInf(), 0.0);
    EXPECT_LT(sample.thetaKSup(), 1e8);

    // 4995 + 10 copies exceed the table's limit: no bounds, the table is
    // marked missing until it is made again.
    PopGenetics too_large;
    (void)too_large.theta_k(4995, 20, 0.05);
    EXPECT_EQ(PopGenetics::_B_num_exist, 0);
    EXPECT_EQ(too_large.thetaKInf(), 0.0);
    EXPECT_EQ(too_large.thetaKSup(), 100000000.0);
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
}
