#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/recmat.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

constexpr const char* kPlace = "PopGenetics::compute_mm_distr()";

// The pairs of gene copies per mismatch class.
using Counts = std::vector<std::int64_t>;

// A DNA sample of haplotypes with the given counts whose distances are set by
// hand: lower[i][j], j < i, is the distance between haplotypes i and j. The
// sequences have 10 sites (the distances stay within what they can show).
struct MismatchCase {
    MismatchCase(const std::vector<int>& counts, const std::vector<std::vector<double>>& lower,
                 const char* sequence = "ACGTACGTAC")
        : f(DNA, LOCUS_SEPARATOR_NONE) {
        const int n = static_cast<int>(counts.size());
        for (int i = 0; i < n; ++i) {
            const std::string name = "h" + std::to_string(i);
            (void)f.add(name.c_str(), sequence, counts[static_cast<size_t>(i)]);
        }
        f.sample._distMat = std::make_unique<RectMat>(n, n);
        double largest = 0.0;
        for (int i = 1; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                const double d = lower[static_cast<size_t>(i)][static_cast<size_t>(j)];
                (*f.sample._distMat)(i, j) = d;
                (*f.sample._distMat)(j, i) = 0.25; // a standard deviation, never read
                largest = std::max(largest, d);
            }
        }
        f.sample._maxMismatch = static_cast<int>(largest);
    }
    int run() {
        std::fstream not_listed; // opening failed: no listing
        not_listed.setstate(std::ios::failbit);
        return f.sample.compute_mm_distr(not_listed, s);
    }
    PopGeneticsFixture f;
    settings s;
};

// The expected class c of a sudden expansion, typed in from its definition:
// the Poisson number j of mutations since the expansion (mean tau) plus the
// geometric class c - j of the population before it (parameter theta0).
double sudden_expansion_class(double s0, double theta0, double tau, int c) {
    double e = 0.0;
    for (int j = 0; j <= c; ++j) {
        const double poisson = std::exp(-tau) * std::pow(tau, j) / std::tgamma(j + 1.0);
        const double before = std::pow(theta0, c - j) / std::pow(theta0 + 1.0, c - j + 1);
        e += poisson * before;
    }
    return s0 * e;
}

// Upper tail of the chi-square distribution for 5 and 6 degrees of freedom.
double chi2_tail(double x, int df) {
    if (df == 6) {
        const double h = x / 2.0;
        return std::exp(-h) * (1.0 + h + h * h / 2.0);
    }
    EXPECT_EQ(df, 5);
    return std::erfc(std::sqrt(x / 2.0)) +
           std::sqrt(2.0 * x / M_PI) * std::exp(-x / 2.0) * (1.0 + x / 3.0);
}

// Four haplotypes on a line: A-B 1, B-C 1, C-D 3; A-C 2, B-D 4, A-D 5.
const std::vector<std::vector<double>> kLine = {{}, {1}, {2, 1}, {5, 4, 3}};

} // namespace

// Counts 3 and 2 at distance 4: 3 + 1 pairs in class 0 and 6 in class 4.
TEST(MismatchDistribution, TwoHaplotypesAtDistanceFour) {
    MismatchCase c({3, 2}, {{}, {4}});
    ASSERT_EQ(c.run(), 1);
    const PopGenetics& p = c.f.sample;
    EXPECT_EQ(p._obsMismatch, (Counts{4, 0, 0, 0, 6, 0, 0, 0, 0}));
    EXPECT_EQ(p._expMismatch.size(), 9u);
    EXPECT_DOUBLE_EQ(p._mismatchMean, 2.4);
    // S2 = 6 x 16 = 96: (96 - 24^2 / 10) / 9.
    EXPECT_DOUBLE_EQ(p._mismatchVariance, 38.4 / 9.0);
    EXPECT_DOUBLE_EQ(p._mismatchTheta0, std::sqrt(38.4 / 9.0 - 2.4));
    EXPECT_DOUBLE_EQ(p._mismatchTau, 2.4 - std::sqrt(38.4 / 9.0 - 2.4));
    // Steps -4, 0, 0, +6 and the final drop 6: (16 + 36 + 36) / 100.
    EXPECT_DOUBLE_EQ(p._raggedness, 0.88);
}

// A corrected distance of 2.7 falls into class 2; the classes reach twice
// the largest mismatch (2).
TEST(MismatchDistribution, DistanceIsTruncatedToItsClass) {
    MismatchCase c({1, 1}, {{}, {2.7}});
    ASSERT_EQ(c.run(), 1);
    EXPECT_EQ(c.f.sample._obsMismatch, (Counts{0, 0, 1, 0, 0}));
}

// All pairs in one class d > 0: raggedness 2. With the variance (0) below the
// mean, theta0 is 0 and tau the mean, and the expected classes are Poisson.
TEST(MismatchDistribution, OneClassGivesPoissonExpectation) {
    // Twenty haplotypes, each pair at distance 4: 190 pairs in class 4.
    std::vector<std::vector<double>> lower(20);
    for (int i = 1; i < 20; ++i) {
        lower[static_cast<size_t>(i)].assign(static_cast<size_t>(i), 4.0);
    }
    MismatchCase c(std::vector<int>(20, 1), lower);
    ASSERT_EQ(c.run(), 1);
    const PopGenetics& p = c.f.sample;
    EXPECT_EQ(p._obsMismatch[4], 190);
    EXPECT_DOUBLE_EQ(p._raggedness, 2.0);
    EXPECT_DOUBLE_EQ(p._mismatchVariance, 0.0);
    EXPECT_DOUBLE_EQ(p._mismatchTheta0, 0.0);
    EXPECT_DOUBLE_EQ(p._mismatchTau, 4.0);
    double factorial = 1.0;
    for (int k = 0; k <= 8; ++k) {
        factorial *= k > 0 ? k : 1;
        EXPECT_NEAR(p._expMismatch[static_cast<size_t>(k)],
                    190.0 * std::exp(-4.0) * std::pow(4.0, k) / factorial, 1e-9)
            << "class " << k;
    }
    EXPECT_EQ(p._expMaxMismatch, 8);
    // Class 0 (3.48 expected) opens a pool that never reaches 5 and is
    // dropped; classes 1 to 8 each expect at least 5 pairs: 8 - 2 d.f.
    double chi2 = 0.0;
    for (int k = 1; k <= 8; ++k) {
        const double e = p._expMismatch[static_cast<size_t>(k)];
        const double o = k == 4 ? 190.0 : 0.0;
        chi2 += (e - o) * (e - o) / e;
    }
    EXPECT_EQ(p._mismatchChi2Df, 6);
    EXPECT_NEAR(p._mismatchChi2, chi2, 1e-9);
}

// With fewer than one degree of freedom left there is no test: chi-square
// 0, d.f. 0 and P -1 (the printers then say the fit cannot be tested).
TEST(MismatchDistribution, NoDegreeOfFreedomLeavesNoTest) {
    MismatchCase c({1, 1}, {{}, {3}});
    ASSERT_EQ(c.run(), 1);
    const PopGenetics& p = c.f.sample;
    EXPECT_DOUBLE_EQ(p._raggedness, 2.0);
    EXPECT_DOUBLE_EQ(p._mismatchTau, 3.0);
    EXPECT_NEAR(p._expMismatch[3], std::exp(-3.0) * 27.0 / 6.0, 1e-12);
    EXPECT_EQ(p._expMaxMismatch, 6);
    EXPECT_EQ(p._mismatchChi2, 0.0);
    EXPECT_EQ(p._mismatchChi2Df, 0);
    EXPECT_EQ(p._mismatchChi2P, NOT_COMPUTED);
}

// Samples of several classes: moments, raggedness, estimates, expected
// classes, pooled chi-square, d.f. and P, from the formulas typed in here.
TEST(MismatchDistribution, SeveralClassesAgainstTheirFormulas) {
    struct Row {
        std::vector<int> counts;
        std::vector<int> observed; // classes 0 to 5
        // The classes of the chi-square after pooling (each a run of
        // classes added together); an unfinished pool at the end is left out.
        std::vector<std::vector<int>> pooled;
    };
    const std::vector<Row> rows = {
        // Expected 4.66 + 2.36 pooled; 1.19 + 0.60 + 0.30 dropped.
        {{6, 5, 4, 5}, {41, 50, 24, 20, 25, 30}, {{0}, {1}, {2}, {3}, {4}, {5}, {6, 7}}},
        // 2.61 + 1.27 + 0.62 dropped.
        {{8, 8, 8, 8}, {112, 128, 64, 64, 64, 64}, {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}},
        // 2.82 + 1.37 + 0.67 + 0.33 reach 5 at the last class.
        {{10, 8, 6, 4},
         {94, 128, 60, 24, 32, 40},
         {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7, 8, 9, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.counts));
        MismatchCase c(row.counts, kLine);
        ASSERT_EQ(c.run(), 1);
        const PopGenetics& p = c.f.sample;
        std::vector<int> observed = row.observed;
        observed.resize(11, 0);
        ASSERT_EQ(p._obsMismatch, Counts(observed.begin(), observed.end()));

        double s0 = 0.0, s1 = 0.0, s2 = 0.0;
        for (int k = 0; k <= 5; ++k) {
            s0 += observed[static_cast<size_t>(k)];
            s1 += k * observed[static_cast<size_t>(k)];
            s2 += k * k * observed[static_cast<size_t>(k)];
        }
        const double mean = s1 / s0;
        const double variance = (s2 - s1 * s1 / s0) / (s0 - 1.0);
        const double theta0 = std::sqrt(variance - mean);
        const double tau = mean - theta0;
        double ragged = 0.0;
        for (int k = 1; k <= 6; ++k) {
            const double step = observed[static_cast<size_t>(k)] - observed[k - 1u];
            ragged += step * step;
        }
        EXPECT_NEAR(p._mismatchMean, mean, 1e-12);
        EXPECT_NEAR(p._mismatchVariance, variance, 1e-12);
        EXPECT_NEAR(p._mismatchTheta0, theta0, 1e-12);
        EXPECT_NEAR(p._mismatchTau, tau, 1e-12);
        EXPECT_NEAR(p._raggedness, ragged / (s0 * s0), 1e-12);

        for (int k = 0; k <= 10; ++k) {
            EXPECT_NEAR(p._expMismatch[static_cast<size_t>(k)],
                        sudden_expansion_class(s0, theta0, tau, k), 1e-9)
                << "class " << k;
        }
        EXPECT_EQ(p._expMaxMismatch, 10);

        double chi2 = 0.0;
        for (const auto& pool : row.pooled) {
            double e = 0.0, o = 0.0;
            for (const int k : pool) {
                e += sudden_expansion_class(s0, theta0, tau, k);
                o += observed[static_cast<size_t>(k)];
            }
            chi2 += (e - o) * (e - o) / e;
        }
        const int df = static_cast<int>(row.pooled.size()) - 2;
        EXPECT_EQ(p._mismatchChi2Df, df);
        EXPECT_NEAR(p._mismatchChi2, chi2, 1e-9);
        EXPECT_NEAR(p._mismatchChi2P, chi2_tail(chi2, df), 1e-5);
    }
}

// A stream that is open gets each gene copy's distances to the earlier
// copies and to itself; the classes are those of the weighted pairs of
// haplotypes whether the stream is open, never opened or failed.
TEST(MismatchDistribution, ListingGoesOnlyToAnOpenStream) {
    TempDir dir;
    MismatchCase c({2, 1}, {{}, {2.7}});
    std::fstream listing(dir.file("mismatch.txt"), std::ios::out | std::ios::trunc);
    ASSERT_EQ(c.f.sample.compute_mm_distr(listing, c.s), 1);
    listing.close();
    EXPECT_EQ(read_file(dir.file("mismatch.txt")), "   0.0\n"
                                                   "   0.0   0.0\n"
                                                   "   2.7   2.7   0.0\n");
    EXPECT_EQ(c.f.sample._obsMismatch, (Counts{1, 0, 2, 0, 0}));
    std::fstream never_opened;
    ASSERT_EQ(c.f.sample.compute_mm_distr(never_opened, c.s), 1);
    EXPECT_EQ(c.f.sample._obsMismatch, (Counts{1, 0, 2, 0, 0}));
    ASSERT_EQ(c.run(), 1);
    EXPECT_EQ(c.f.sample._obsMismatch, (Counts{1, 0, 2, 0, 0}));
}

// Two haplotypes one site apart, counted as the drivers count them (a stream
// never opened): class 0 holds C(a, 2) + C(b, 2) pairs and class 1 a b, far
// beyond the 32-bit range, up to the largest sample a project may hold
// (2147483647 gene copies). Mean S1 / S0; S2 = S1, so the variance is
// S1 (1 - S1 / S0) / (S0 - 1).
TEST(MismatchDistribution, LargeSamplesCountEveryPair) {
    struct Row {
        int a, b;
        std::int64_t same;      // C(a, 2) + C(b, 2)
        std::int64_t different; // a b
        double mean;            // different / (same + different)
        double variance;
    };
    const Row rows[] = {
        // 80000 x 79999 / 2 + 20000 x 19999 / 2 = 3199960000 + 199990000;
        // 4999950000 pairs; mean 1.6e9 / 4999950000 = 32000 / 99999.
        {80000, 20000, 3399950000LL, 1600000000LL, 32000.0 / 99999.0,
         1.6e9 * (67999.0 / 99999.0) / 4999949999.0},
        // a = 2^30, b = 2^30 - 1: C(a, 2) + C(b, 2) = 576460751766552576 +
        // 576460750692810753; a b = 2^60 - 2^30; all pairs C(2^31 - 1, 2) =
        // 2305843005992468481.
        {1073741824, 1073741823, 1152921502459363329LL, 1152921503533105152LL,
         1152921503533105152.0 / 2305843005992468481.0,
         1152921503533105152.0 * (1152921502459363329.0 / 2305843005992468481.0) /
             2305843005992468480.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a);
        MismatchCase c({row.a, row.b}, {{}, {1}});
        std::fstream never_opened;
        ASSERT_EQ(c.f.sample.compute_mm_distr(never_opened, c.s), 1);
        const PopGenetics& p = c.f.sample;
        EXPECT_EQ(p._obsMismatch, (Counts{row.same, row.different, 0}));
        EXPECT_NEAR(p._mismatchMean, row.mean, 1e-15);
        EXPECT_NEAR(p._mismatchVariance, row.variance, 1e-12);
        // The variance lies below the mean: theta0 0, tau the mean.
        EXPECT_EQ(p._mismatchTheta0, 0.0);
        EXPECT_DOUBLE_EQ(p._mismatchTau, p._mismatchMean);
        const double s0 = static_cast<double>(row.same) + static_cast<double>(row.different);
        const double step = static_cast<double>(row.different) - static_cast<double>(row.same);
        const double drop = static_cast<double>(row.different);
        EXPECT_DOUBLE_EQ(p._raggedness, (step * step + drop * drop) / (s0 * s0));
    }
}

// Counts whose squares pass the 32-bit range: 3000 + 3000 copies at distance
// 1 give 2 x 4,498,500 pairs in class 0 and 9,000,000 in class 1.
TEST(MismatchDistribution, LargeCountsKeepExactMoments) {
    MismatchCase c({3000, 3000}, {{}, {1}});
    ASSERT_EQ(c.run(), 1);
    const PopGenetics& p = c.f.sample;
    EXPECT_EQ(p._obsMismatch[0], 8997000);
    EXPECT_EQ(p._obsMismatch[1], 9000000);
    const double s0 = 17997000.0;
    EXPECT_DOUBLE_EQ(p._mismatchMean, 9000000.0 / s0);
    // (8997000 - 9000000)^2 + 9000000^2, over s0^2.
    EXPECT_DOUBLE_EQ(p._raggedness, (9.0e6 + 8.1e13) / (s0 * s0));
}

TEST(MismatchDistribution, EdgeCasesAndReports) {
    {
        // All gene copies identical: no arrays, zero moments.
        MismatchCase c({5}, {{}});
        c.f.sample._mismatchMean = 7.0;
        ASSERT_EQ(c.run(), 1);
        EXPECT_TRUE(c.f.sample._obsMismatch.empty());
        EXPECT_TRUE(c.f.sample._expMismatch.empty());
        EXPECT_EQ(c.f.sample._mismatchMean, 0.0);
        EXPECT_EQ(c.f.sample._mismatchTau, 0.0);
    }
    {
        // No haplotypes.
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.sample._maxMismatch = 2;
        settings s;
        std::fstream none;
        none.setstate(std::ios::failbit);
        EXPECT_EQ(f.sample.compute_mm_distr(none, s), 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", kPlace, 108}}), "");
    }
    {
        // No distance matrix: zero classes, statistics left alone.
        MismatchCase c({2, 1}, {{}, {2}});
        c.f.sample._distMat.reset();
        c.f.sample._mismatchMean = 7.0;
        ASSERT_EQ(c.run(), 1);
        EXPECT_EQ(c.f.sample._obsMismatch, Counts(5, 0));
        EXPECT_EQ(c.f.sample._mismatchMean, 7.0);
    }
    {
        // A first haplotype without a sequence.
        CapturedLog log;
        MismatchCase c({2, 1}, {{}, {2}});
        c.f.sample.haplo_entries[0]->definition()->set_allele_text(my_string(""));
        ASSERT_EQ(c.run(), 1);
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", "PopGenetics::compute_mm_distr(ofstream ofs)", 122}}),
            "");
    }
}

// The classes never go beyond the largest mismatch the sample's data can
// show: its sites times the largest step of one site (the largest weight
// of sequences, at least 1; the squared widest span of microsatellite
// sizes). A larger distance, or one cut at the top of the int range (an
// infinite weight), is refused before any class is made.
TEST(MismatchDistribution, ClassesNeverGoBeyondWhatTheDataCanShow) {
    struct Row {
        const char* name;
        double distance;     // between the two haplotypes of "ACGT" (4 sites)
        double transversion; // the run's transversion weight
        bool kept;
    };
    const Row rows[] = {
        {"every site different", 4.0, 1.0, true},
        {"more than 4 sites show", 5.0, 1.0, false},
        {"within 4 sites at weight 2", 8.0, 2.0, true},
        {"beyond 4 sites at weight 2", 9.0, 2.0, false},
        {"an infinite weight", std::numeric_limits<double>::infinity(), 1.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CapturedLog log;
        MismatchCase c({1, 1}, {{}, {std::min(row.distance, 100.0)}}, "ACGT");
        c.s.TranversionWeight = row.transversion;
        // The distance computation cuts a distance at the top of the int range.
        c.f.sample._maxMismatch =
            std::isinf(row.distance) ? INT_MAX : static_cast<int>(row.distance);
        EXPECT_EQ(c.run(), row.kept ? 1 : 0);
        const PopGenetics& p = c.f.sample;
        if (row.kept) {
            EXPECT_EQ(p._obsMismatch.size(), 2 * static_cast<size_t>(row.distance) + 1);
            EXPECT_EQ(p._obsMismatch[static_cast<size_t>(row.distance)], 1);
            EXPECT_EQ(compare_reports(log, {}), "");
            continue;
        }
        EXPECT_TRUE(p._obsMismatch.empty());
        EXPECT_TRUE(p._expMismatch.empty());
        EXPECT_EQ(p.max_mismatch(), 0);
        EXPECT_EQ(p._mismatchMean, 0.0);
        const std::string largest = std::isinf(row.distance)
                                        ? "beyond the range of a count"
                                        : std::to_string(static_cast<int>(row.distance));
        const std::string most = row.transversion == 2.0 ? "8" : "4";
        EXPECT_EQ(compare_reports(
                      log, {{"ERROR", kPlace, 166,
                             "the largest distance between two gene copies (" + largest +
                                 ") is more than the data of the sample can show (" + most +
                                 ", every site different by the largest step one site adds): no "
                                 "mismatch distribution is computed"}}),
                  "");
    }
}

TEST(MismatchDistribution, MicrosatelliteClassesFollowTheSpanOfTheSizes) {
    // Two loci of sizes 100 to 120: at most 2 x 20^2 = 800 by squared size
    // differences.
    for (const int distance : {800, 801}) {
        SCOPED_TRACE(distance);
        const CapturedLog log;
        PopGeneticsFixture f(MICROSAT, ' ');
        (void)f.add("a", "100 110", 1);
        (void)f.add("b", "120 100", 1);
        f.sample._distMat = std::make_unique<RectMat>(2, 2);
        (*f.sample._distMat)(1, 0) = distance;
        f.sample._maxMismatch = distance;
        settings s;
        std::fstream not_listed;
        not_listed.setstate(std::ios::failbit);
        EXPECT_EQ(f.sample.compute_mm_distr(not_listed, s), distance <= 800 ? 1 : 0);
        EXPECT_EQ(f.sample._obsMismatch.size(), distance <= 800 ? 1601u : 0u);
        EXPECT_EQ(log.count("#[ERROR #"), distance <= 800 ? 0 : 1);
    }
}
