// The Mantel test: its statistics against textbook formulas worked out here,
// its permutation P values against the exact permutation distribution, the
// transforms of the pairwise FST, the statistics that cannot be computed, and
// the result section with its tree-menu entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "differentiation/mantel.h"
#include "foundation/random.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/result_run.h"
#include "support/tempdir.h"

namespace {

using Cells = std::vector<double>; // the cells below the diagonal, row by row

// A symmetric s x s matrix with zero diagonal whose cells below the
// diagonal are `cells`, row by row ((1,0), (2,0), (2,1), ...).
RectMat symmetric(int s, const Cells& cells) {
    // The loops write both triangles but not the diagonal, so its zeros have to come from the
    // constructor. The cell list must hold at least s(s-1)/2 values, as nothing checks k against
    // its size: for s = 4 the six cells go to (1,0), (2,0), (2,1), (3,0), (3,1) and (3,2).
    RectMat m(s, s);
    size_t k = 0;
    for (int i = 1; i < s; ++i) {
        for (int j = 0; j < i; ++j) {
            m(i, j) = cells[k];
            m(j, i) = cells[k];
            ++k;
        }
    }
    return m;
}

// The cells below the diagonal of m with rows and columns permuted by p.
Cells permuted_cells(const RectMat& m, const std::vector<int>& p) {
    // Rows and columns move together, so a value stays tied to its pair of samples. With s = 3 and
    // p = {1, 0, 2} the cells read are m(0,1), m(2,1) and m(2,0): the first stays and the last two
    // swap. Since p[i] may be smaller than p[j], m must be filled on both sides of the diagonal.
    Cells out;
    const int s = m.nb_rows();
    for (int i = 1; i < s; ++i) {
        for (int j = 0; j < i; ++j) {
            out.push_back(m(p[static_cast<size_t>(i)], p[static_cast<size_t>(j)]));
        }
    }
    return out;
}

// Reads the cells back through the identity permutation, so that observed values take the same
// path and order as the permuted ones they are compared with.
Cells cells_of(const RectMat& m) {
    std::vector<int> identity(static_cast<size_t>(m.nb_rows()));
    std::iota(identity.begin(), identity.end(), 0);
    return permuted_cells(m, identity);
}

// The start value 0.0 keeps the sum in double; an integer 0 would truncate at each addition. The
// list must not be empty, or the result is 0/0.
double mean(const Cells& a) {
    return std::accumulate(a.begin(), a.end(), 0.0) / static_cast<double>(a.size());
}

// Sum of cross products of the deviations from the means.
double cross(const Cells& a, const Cells& b) {
    // Both lists must have the same length: the loop runs over a, while the mean of b is taken
    // over the whole of b. Passing the same list twice gives its sum of squares, which is how the
    // variances are obtained below.
    const double ma = mean(a);
    const double mb = mean(b);
    double s = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        s += (a[k] - ma) * (b[k] - mb);
    }
    return s;
}

// The number of cells cancels out, so sums of products are enough and no division by n or n-1 is
// needed. Both lists must vary, otherwise the denominator vanishes.
double pearson(const Cells& a, const Cells& b) {
    return cross(a, b) / std::sqrt(cross(a, a) * cross(b, b));
}

// The uncentred sum of products, which is the Mantel Z. It equals cross(a, b) plus n times both
// means, so while only the order of one list changes, Z and the correlation rank the arrangements
// alike.
double dot(const Cells& a, const Cells& b) {
    double s = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        s += a[k] * b[k];
    }
    return s;
}

// The residuals of the least-squares line of a on b.
Cells residuals(const Cells& a, const Cells& b) {
    // Requires a b that varies. Working with centred values takes care of the intercept, so the
    // residuals sum to zero up to rounding and can go straight into pearson() to give a partial
    // correlation.
    const double slope = cross(a, b) / cross(b, b);
    const double ma = mean(a);
    const double mb = mean(b);
    Cells r;
    for (size_t k = 0; k < a.size(); ++k) {
        r.push_back(a[k] - ma - slope * (b[k] - mb));
    }
    return r;
}

// Seeded cells: a shared pattern plus noise, so that matrices correlate moderately.
Cells noisy_cells(const Cells& pattern, double noise, unsigned seed) {
    // The fixed seed makes a run repeatable. The standard fixes the output of mt19937 but not the
    // algorithm of the distributions, so the drawn values may differ between standard libraries;
    // tests that use them must derive their expectations from the cells and not from literals.
    std::mt19937 gen(seed);
    std::normal_distribution<double> jitter(0.0, noise);
    Cells out;
    for (double v : pattern) {
        out.push_back(v + jitter(gen));
    }
    return out;
}

// Gives as many cells as symmetric() needs for the same s: 10 for s = 5, 15 for s = 6. Different
// seeds are what keeps two matrices of one test unrelated.
Cells uniform_cells(int s, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    Cells out(static_cast<size_t>(s * (s - 1) / 2));
    for (double& v : out) {
        v = u(gen);
    }
    return out;
}

// The tolerance is relative for large values and absolute for small ones: an expected 500 allows
// 5e-9, an expected 0.01 allows 1e-11, so values near zero are not held to an impossible
// precision. A NaN fails the check.
void expect_relative(double got, double expected, const char* what) {
    EXPECT_NEAR(got, expected, 1e-11 * std::max(1.0, std::fabs(expected))) << what;
}

// A set-up of four samples A to D whose X1 is ten times their pairwise FST.
struct FourSamples {
    Mantel m;
    TriMat fst{4};
    std::vector<my_string> names = {"A", "B", "C", "D"};

    FourSamples() {
        // Only the entries below the diagonal are read; the zeros on and above it are padding.
        const double f[4][4] = {{0, 0, 0, 0}, {0.1, 0, 0, 0}, {0.2, 0.3, 0, 0}, {0.4, 0.5, 0.6, 0}};
        // The count includes Y: 2 stands for a simple test of Y against X1, 3 for a partial test
        // that adds X2.
        m.matrix_number = 2;
        m.matrix_size = 4;
        m.y_matrix_labels = {"A", "B", "C", "D"};
        m.x1_matrix.create(4);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < i; ++j) {
                fst.set_data(f[i][j], i, j);
                m.x1_matrix.set_data(10.0 * f[i][j], i, j);
            }
        }
    }
    void use(std::initializer_list<const char*> labels) {
        // Emptying the list first lets a call replace the earlier labels instead of extending
        // them. The order given here is the order of rows and columns in the analysis.
        m.used_y_matrix_labels.Flush();
        for (const char* l : labels) {
            m.used_y_matrix_labels.Add(l);
        }
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(MantelStatistics, SimpleStatisticsAreTheTextbookOnes) {
    // The log has to be captured before the first computation, so that the final comparison with
    // an empty list can show that nothing was reported.
    CapturedLog log;
    // Ten cells make a 5 x 5 matrix. By hand: the means are 4.35 and 4.3, Z is 225.5, so SP =
    // 225.5 - 10 * 4.35 * 4.3 = 38.45; with SS X1 = 59.6 the slope is about 0.645.
    const Cells y = {1.0, 4.0, 2.5, 7.0, 3.0, 6.5, 2.0, 8.0, 5.5, 4.0};
    const Cells x = {2.0, 3.0, 3.5, 9.0, 2.0, 5.0, 4.0, 6.0, 7.5, 1.0};
    RectMat Y = symmetric(5, y);
    RectMat X1 = symmetric(5, x);
    Mantel m;
    m.matrix_number = 2;
    m.compute_correlation(Y, X1);
    expect_relative(m.mean_y, mean(y), "mean Y");
    expect_relative(m.ss_y, cross(y, y), "SS Y");
    expect_relative(m.mean_x1, mean(x), "mean X1");
    expect_relative(m.ss_x1, cross(x, x), "SS X1");
    expect_relative(m.z_y1, dot(y, x), "Z");
    expect_relative(m.sp_y1, cross(y, x), "SP");
    expect_relative(m.reg_y1, cross(y, x) / cross(x, x), "slope");
    expect_relative(m.corr_y1, pearson(y, x), "r");
    expect_relative(m.r_square, pearson(y, x) * pearson(y, x), "r squared");
    expect_relative(m.unexplained, 1.0 - pearson(y, x) * pearson(y, x), "unexplained");
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(MantelStatistics, PartialStatisticsAreThoseOfATwoVariableLeastSquaresFit) {
    CapturedLog log;
    const Cells x1 = uniform_cells(6, 3);
    const Cells x2 = uniform_cells(6, 4);
    Cells y;
    const Cells noise = uniform_cells(6, 5);
    for (size_t k = 0; k < x1.size(); ++k) {
        // The noise keeps R squared below 1, so the unexplained share is a real quantity to check,
        // and the opposite signs of the two weights keep the partial coefficients from being
        // interchangeable.
        y.push_back(0.7 * x1[k] - 0.4 * x2[k] + 0.5 * noise[k]);
    }
    RectMat Y = symmetric(6, y);
    RectMat X1 = symmetric(6, x1);
    RectMat X2 = symmetric(6, x2);
    Mantel m;
    m.matrix_number = 3;
    m.compute_correlation(Y, X1, X2);

    // The normal equations of y on x1 and x2 (centred), solved by Cramer's rule.
    const double s11 = cross(x1, x1);
    const double s22 = cross(x2, x2);
    const double s12 = cross(x1, x2);
    const double s1y = cross(x1, y);
    const double s2y = cross(x2, y);
    const double syy = cross(y, y);
    // The determinant is zero exactly when x1 and x2 are perfectly correlated or one of them is
    // constant; two independently drawn lists avoid that here.
    const double det = s11 * s22 - s12 * s12;
    const double b1 = (s1y * s22 - s2y * s12) / det;
    const double b2 = (s2y * s11 - s1y * s12) / det;
    double ss_residual = 0.0;
    for (size_t k = 0; k < y.size(); ++k) {
        // The residual sum of squares is added up from the fitted values themselves, so R squared
        // is found without the standardised coefficients and is an independent check on them.
        const double e = (y[k] - mean(y)) - b1 * (x1[k] - mean(x1)) - b2 * (x2[k] - mean(x2));
        ss_residual += e * e;
    }
    const double r2 = 1.0 - ss_residual / syy;

    expect_relative(m.mean_x2, mean(x2), "mean X2");
    expect_relative(m.ss_x2, s22, "SS X2");
    expect_relative(m.z_y2, dot(y, x2), "ZY2");
    expect_relative(m.z_12, dot(x1, x2), "Z12");
    expect_relative(m.sp_12, s12, "SP12");
    expect_relative(m.reg_y1, s1y / s11, "bY1");
    expect_relative(m.reg_y2, s2y / s22, "bY2");
    expect_relative(m.reg_12, s12 / s22, "b12");
    expect_relative(m.reg_21, s12 / s11, "b21");
    expect_relative(m.preg_y1_2, b1, "bY1_2");
    expect_relative(m.preg_y2_1, b2, "bY2_1");
    expect_relative(m.corr_12, pearson(x1, x2), "r12");
    // The partial correlations: correlations of the residuals on the third matrix.
    expect_relative(m.pcorr_y1_2, pearson(residuals(y, x2), residuals(x1, x2)), "rY1_2");
    // Correlating residuals is the definition of a partial correlation and avoids the usual
    // shortcut from the three simple correlations, which the permutation test further down uses
    // instead.
    expect_relative(m.pcorr_y2_1, pearson(residuals(y, x1), residuals(x2, x1)), "rY2_1");
    // Standardised coefficients and the determination of Y.
    expect_relative(m.beta_1, b1 * std::sqrt(s11 / syy), "beta 1");
    // A standardised coefficient is the slope in units of standard deviations; the ratio of the
    // sums of squares serves because both share the same number of cells.
    expect_relative(m.beta_2, b2 * std::sqrt(s22 / syy), "beta 2");
    expect_relative(m.r_square, r2, "R squared");
    expect_relative(m.unexplained, 1.0 - r2, "unexplained");

    // The four "(%)" lines print percentages: each share of the variance of
    // Y times 100, the shares of X1 and X2 adding up to R squared.
    std::ostringstream out;
    m.print_correlations(out);
    // The joint term beta1 * beta2 * r12 is counted once for each matrix, which makes the shares
    // add up to R squared. With betas 0.6 and -0.4 and r12 = 0.2 the shares are 0.312 and 0.112,
    // together 0.424.
    const double beta1 = b1 * std::sqrt(s11 / syy);
    const double beta2 = b2 * std::sqrt(s22 / syy);
    const double r12 = pearson(x1, x2);
    std::ostringstream shares;
    shares << std::fixed << std::setprecision(6) << "\n\nDetermination of Y by X1(%)       : "
           << 100.0 * (beta1 * beta1 + beta1 * beta2 * r12)
           << "\nDetermination of Y by X2(%)       : "
           << 100.0 * (beta2 * beta2 + beta1 * beta2 * r12)
           << "\nTotal determination of Y (%)      : " << 100.0 * r2
           << "\nUnexplained variance of Y (%)     : " << 100.0 * (1.0 - r2);
    // Searching for the four lines as one block checks their order and spacing as well as their
    // values. The full output is printed on failure, since a missing substring alone tells little.
    EXPECT_TRUE(contains(out.str(), shares.str())) << out.str() << "\n" << shares.str();
    // The three sums of products, each named by the two matrices it crosses.
    std::ostringstream products;
    products << std::fixed << std::setprecision(6)
             << "\nSum of products (SP(Y,X1))        : " << s1y
             << "\nSum of products (SP(Y,X2))        : " << s2y
             << "\nSum of products (SP(X1,X2))       : " << s12 << "\n";
    EXPECT_TRUE(contains(out.str(), products.str())) << out.str() << "\n" << products.str();
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(MantelStatistics, TransformsOfThePairwiseFst) {
    TriMat fst(4);
    fst.set_data(0.2, 1, 0);
    fst.set_data(0.0, 2, 0);
    fst.set_data(1.0, 2, 1);
    fst.set_data(-0.05, 3, 0);
    // A non-zero diagonal entry shows which transforms treat the diagonal like any other cell and
    // which return 0 there; with a zero diagonal some of these cases would look the same.
    fst.set_data(0.2, 1, 1);
    fst.set_data(0.5, 3, 1);
    struct Case {
        const char* type;
        int i, j;
        double expected;
    };
    // Stands in for infinite results. The linearised value FST/(1-FST) runs off at FST = 1, the
    // logarithms at 0 and below, and the migration value at 0 and below.
    const double bound = 10000000.0;
    // The finite cases can be followed by hand: FST 0.2 gives 0.2/0.8 = 0.25 when linearised and
    // (1/0.2 - 1)/2 = 2 as nm, and FST 0.5 gives nm 0.5. The log of a linearised FST of 1 is the
    // log of the bound, not the bound. The pair (0,1) checks that the order of the indices does
    // not matter.
    const Case cases[] = {
        {"fst", 1, 0, 0.2},
        {"fst", 1, 1, 0.2},
        {"log_fst", 0, 1, std::log(0.2)},
        {"log_fst", 2, 0, -bound},
        {"log_fst", 3, 0, -bound},
        {"log_fst", 1, 1, 0.0},
        {"slatkinlinearfst", 1, 0, 0.25},
        {"slatkinlinearfst", 1, 1, 0.25}, // the diagonal transformed too
        {"slatkinlinearfst", 2, 1, bound},
        {"log_slatkinlinearfst", 1, 0, std::log(0.25)},
        {"log_slatkinlinearfst", 2, 0, -bound},
        {"log_slatkinlinearfst", 2, 1, std::log(bound)},
        {"log_slatkinlinearfst", 1, 1, 0.0},
        {"nm", 1, 0, 2.0},
        {"nm", 3, 1, 0.5},
        {"nm", 2, 0, bound}, // no migration limit at FST 0
        {"nm", 3, 0, bound},
        {"nm", 1, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.i) + "," + std::to_string(c.j));
        Mantel m;
        m.y_matrix_type = c.type;
        EXPECT_DOUBLE_EQ(m.FstMatr_funct(c.i, c.j, fst), c.expected);
    }
    Mantel custom;
    custom.y_matrix_type = "custom";
    custom.custom_y_matrix.create(4);
    // Stored at (3,2) and read at (2,3), so the custom matrix too must answer for either order.
    // The FST has no value set for this pair, and 42 can only come from the custom matrix.
    custom.custom_y_matrix.set_data(42.0, 3, 2);
    EXPECT_EQ(custom.FstMatr_funct(2, 3, fst), 42.0);
}

// For s = 5 and 6, the P of each test with 9999 permutations lies within
// three standard errors of the exact permutation P, found here from all s!
// arrangements of Y (the identity among them).
TEST(MantelStatistics, PermutationPValuesMatchTheExactPermutationDistribution) {
    CapturedLog log;
    // The number of random permutations drawn per test, which also sets the sampling error allowed
    // in check().
    constexpr int n = 9999;
    for (int s : {5, 6}) {
        SCOPED_TRACE(s);
        const Cells x1 = uniform_cells(s, 10u + static_cast<unsigned>(s));
        const Cells x2 = uniform_cells(s, 20u + static_cast<unsigned>(s));
        Cells pattern;
        for (size_t k = 0; k < x1.size(); ++k) {
            pattern.push_back(0.5 * x1[k] + 0.3 * x2[k]);
        }
        // Y follows both X matrices with added noise, so that the P values are informative without
        // the correlations being perfect.
        RectMat Y = symmetric(s, noisy_cells(pattern, 2.5, 30u + static_cast<unsigned>(s)));
        RectMat X1 = symmetric(s, x1);
        RectMat X2 = symmetric(s, x2);

        // The exact distribution: the four statistics of every arrangement.
        const double r12 = pearson(x1, x2);
        // Returns the statistics in the order of the p_values slots: Z with X1, Z with X2, partial
        // rY1_2, partial rY2_1. Only Y is rearranged, so r12 is the same for every arrangement and
        // is computed once outside.
        const auto stats = [&](const Cells& yp) {
            const double r1 = pearson(yp, x1);
            const double r2 = pearson(yp, x2);
            return std::vector<double>{dot(yp, x1), dot(yp, x2),
                                       (r1 - r2 * r12) / std::sqrt((1 - r2 * r2) * (1 - r12 * r12)),
                                       (r2 - r1 * r12) /
                                           std::sqrt((1 - r1 * r1) * (1 - r12 * r12))};
        };
        std::vector<int> p(static_cast<size_t>(s));
        // next_permutation() visits all arrangements only when it starts from the sorted order; it
        // returns false once it wraps round to it. The loop then runs 120 times for s = 5 and 720
        // times for s = 6.
        std::iota(p.begin(), p.end(), 0);
        const std::vector<double> observed = stats(cells_of(Y));
        std::vector<int> at_or_above(4, 0);
        int arrangements = 0;
        double closest = 1.0;
        do {
            const std::vector<double> v = stats(permuted_cells(Y, p));
            // The entries of p are distinct, so it is sorted for the identity alone. That
            // arrangement is counted without relying on the floating-point comparison, and it is
            // left out of the closest distance, which it would bring to zero.
            const bool identity = std::is_sorted(p.begin(), p.end());
            for (size_t t = 0; t < 4; ++t) {
                at_or_above[t] += v[t] >= observed[t] || identity ? 1 : 0;
                if (!identity) {
                    closest = std::min(closest, std::fabs(v[t] - observed[t]));
                }
            }
            ++arrangements;
        } while (std::next_permutation(p.begin(), p.end()));
        // No arrangement comes so close that rounding could order it otherwise.
        ASSERT_GT(closest, 1e-9);

        Mantel simple;
        simple.matrix_number = 2;
        simple.compute_correlation(Y, X1);
        // Seeding right before the test fixes the permutations it draws, so that a pass or a
        // failure repeats. The observed statistics must already have been computed on the same
        // matrices.
        seed_stream(-4711);
        simple.test_correlation(Y, X1, n);
        Mantel partial;
        partial.matrix_number = 3;
        partial.compute_correlation(Y, X1, X2);
        seed_stream(-815);
        partial.test_correlation(Y, X1, X2, n);

        const auto check = [&](const Mantel& m, size_t t) {
            SCOPED_TRACE(t);
            // The exact P is never 0, because the identity is always counted. If 12 of 120
            // arrangements reach the observed value, P is 0.1, the standard error sqrt(0.1 * 0.9 /
            // 9999) = 0.003, and the tolerance 0.009.
            const double exact = static_cast<double>(at_or_above[t]) / arrangements;
            const double tolerance = 3.0 * std::sqrt(exact * (1.0 - exact) / n);
            EXPECT_NEAR(m.p_values[t], exact, tolerance);
            const auto& c = m.rand_counts[t];
            EXPECT_EQ(c[Mantel::EQUAL] + c[Mantel::LARGER] + c[Mantel::SMALLER], n);
            // Ties count towards P: it is the share of permutations that are equal or larger. The
            // observed arrangement is not added as an extra draw, so the denominator is n and not
            // n + 1.
            EXPECT_DOUBLE_EQ(m.p_values[t], 1.0 - static_cast<double>(c[Mantel::SMALLER]) / n);
        };
        // A simple test fills just the first slot, while a partial test fills all four.
        check(simple, 0);
        for (size_t t = 0; t < 4; ++t) {
            check(partial, t);
        }
        EXPECT_EQ(partial.nb_permutations, n);
    }
}

// The observed arrangement, when a permutation draws it again, is counted as
// equal: observed and permuted values come from the same computation.
TEST(MantelStatistics, TheIdentityArrangementTiesExactly) {
    CapturedLog log;
    RectMat Y = symmetric(3, {1.25, 2.5, 0.75});
    RectMat X1 = symmetric(3, {0.3, 0.9, 0.1});
    RectMat X2 = symmetric(3, {5.0, 1.0, 2.0});
    Mantel m;
    m.matrix_number = 3;
    m.compute_correlation(Y, X1, X2);
    // The seed makes the counts below repeatable.
    seed_stream(-99);
    m.test_correlation(Y, X1, X2, 600); // 3! = 6 arrangements, each about 100 times
    // Each of the six arrangements gives a Z of its own here, so the equal
    // counts are the draws of the identity arrangement.
    EXPECT_GT(m.rand_counts[0][Mantel::EQUAL], 50);
    EXPECT_GT(m.rand_counts[1][Mantel::EQUAL], 50);
}

TEST(MantelStatistics, ConstantMatrixLeavesItsStatisticsNotComputed) {
    struct Case {
        const char* name;
        Cells y;
        Cells x1;
        std::string detail;
    };
    const Cells varied = {1.0, 4.0, 2.5, 7.0, 3.0, 6.5};
    // 0.1 has no exact binary form, so the mean of these cells may be off by rounding. Constancy
    // therefore has to be recognised without counting on deviations that happen to cancel.
    const Cells constant = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    const Case cases[] = {
        {"X1 constant", varied, constant,
         "Mantel test: matrix X1 is constant over the used labels: the statistics that divide "
         "by their variation are not computed"},
        {"Y constant", constant, varied,
         "Mantel test: matrix Y is constant over the used labels: the statistics that divide "
         "by their variation are not computed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A log per case, opened before the valid run as well: the single expected warning then
        // shows that the valid matrices raise none and that the permutation test does not repeat
        // it.
        CapturedLog log;
        Mantel m;
        m.matrix_number = 2;
        // An earlier test's values must not show through.
        RectMat good_y = symmetric(4, varied);
        RectMat good_x = symmetric(4, {2.0, 1.0, 3.0, 5.0, 4.0, 6.0});
        // Fills the object with finite statistics and 50 counted permutations. Without this run,
        // results left over from an earlier test could not be told from fresh ones.
        m.compute_correlation(good_y, good_x);
        m.test_correlation(good_y, good_x, 50);

        RectMat Y = symmetric(4, c.y);
        RectMat X1 = symmetric(4, c.x1);
        m.compute_correlation(Y, X1);
        m.test_correlation(Y, X1, 100);
        EXPECT_TRUE(std::isnan(m.corr_y1));
        EXPECT_TRUE(std::isnan(m.r_square));
        EXPECT_TRUE(std::isnan(m.p_values[0]));
        // The counts must be back at zero, not at the 50 of the first run, which shows that they
        // are cleared even though no permutation is counted for this matrix.
        EXPECT_EQ(m.rand_counts[0][Mantel::SMALLER] + m.rand_counts[0][Mantel::EQUAL] +
                      m.rand_counts[0][Mantel::LARGER],
                  0);
        std::ostringstream out;
        m.print_correlations(out);
        m.print_p_values(out);
        const std::string text = out.str();
        EXPECT_TRUE(contains(text, "\n\nCorrelation coefficient (rY1)    : not computed"));
        EXPECT_TRUE(contains(text, "\n\nDetermination of Y by X1(%)      : not computed"));
        EXPECT_TRUE(contains(text, "\n\nP(rY1 rand >= rY1 obs)            : not computed\n"));
        // The counts of the permutations are left out along with the P value, since there is
        // nothing to count.
        EXPECT_FALSE(contains(text, "No. of smaller"));
        EXPECT_EQ(
            compare_reports(log, {{"WARNING", "Mantel::compute_correlation()", 59, c.detail}}), "");
    }
    // With X1 constant the slope is not computed either; with Y constant it is 0.
    Mantel m;
    m.matrix_number = 2;
    CapturedLog log;
    RectMat Y = symmetric(4, varied);
    RectMat X1 = symmetric(4, constant);
    m.compute_correlation(Y, X1);
    EXPECT_TRUE(std::isnan(m.reg_y1));
    // An exact zero is required, not one up to rounding, although the cells are 0.1.
    EXPECT_EQ(m.ss_x1, 0.0);
}

TEST(MantelStatistics, PerfectlyCorrelatedX1AndX2LeaveThePartialStatisticsNotComputed) {
    CapturedLog log;
    const Cells x1 = uniform_cells(5, 7);
    Cells x2;
    for (double v : x1) {
        // A linear function of x1 has correlation 1 with it whatever the scale and offset. The
        // terms 1 - r12 * r12 and the determinant of the two-variable fit then vanish, and with
        // them the denominators of the partial statistics.
        x2.push_back(2.0 * v + 1.0);
    }
    RectMat Y = symmetric(5, uniform_cells(5, 8));
    RectMat X1 = symmetric(5, x1);
    RectMat X2 = symmetric(5, x2);
    Mantel m;
    m.matrix_number = 3;
    m.compute_correlation(Y, X1, X2);
    m.test_correlation(Y, X1, X2, 200);
    // These are the values that need X1 and X2 to be separable, including the P values in slots 2
    // and 3. Slots 0 and 1 test the plain Z of Y with each matrix and do not depend on r12.
    for (double v : {m.preg_y1_2, m.preg_y2_1, m.pcorr_y1_2, m.pcorr_y2_1, m.beta_1, m.beta_2,
                     m.r_square, m.unexplained, m.p_values[2], m.p_values[3]}) {
        EXPECT_TRUE(std::isnan(v));
    }
    // The simple correlations and their Z tests stand.
    EXPECT_NEAR(m.corr_12, 1.0, 1e-12);
    EXPECT_FALSE(std::isnan(m.p_values[0]));
    EXPECT_FALSE(std::isnan(m.p_values[1]));
    std::ostringstream out;
    m.print_correlations(out);
    m.print_p_values(out);
    const std::string text = out.str();
    for (const char* line : {"\nPartial regression  (bY1_2)       : not computed",
                             "\nPartial correlation  (rY2_1)      : not computed",
                             "\n\nDetermination of Y by X1(%)       : not computed",
                             "\nDetermination of Y by X2(%)       : not computed",
                             "\nTotal determination of Y (%)      : not computed",
                             "\nUnexplained variance of Y (%)     : not computed",
                             "\n\nP(rY1_2 rand >= rY1_2 obs)        : not computed",
                             "\n\nP(rY2_1 rand >= rY2_1 obs)        : not computed\n"}) {
        EXPECT_TRUE(contains(text, line)) << line;
    }
    EXPECT_TRUE(contains(text, "\nNo. of larger rand rY2            : "));
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Mantel::compute_correlation()", 59,
                                     "Mantel test: matrices X1 and X2 are perfectly correlated "
                                     "over the used labels: the statistics that divide by their "
                                     "variation are not computed"}}),
              "");
}

TEST(MantelTest, WholeSectionOfASimpleTest) {
    CapturedLog log;
    ResultRun result;
    FourSamples set_up;
    // An order other than that of the samples shows that rows and columns of both matrices follow
    // the used labels: the first row of Y must read B-B 0, B-A 0.1, B-D 0.5, B-C 0.3.
    set_up.use({"B", "A", "D", "C"});
    seed_stream(-2024);
    (void)set_up.m.do_mantel_test(set_up.fst, set_up.names, false, result.doc(), result.run, 1000);
    const std::string doc = result.document();
    const std::string expected_start =
        "===============================================================================\n"
        "== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)\n"
        "===============================================================================\n\n"
        "Labels of population samples={\n"
        "   \"B\"\n   \"A\"\n   \"D\"\n   \"C\"\n"
        "}\n"
        "\nList of matrices:\n"
        "  X1={\n"
        "   0.000000 1.000000 5.000000 3.000000 \n"
        "   1.000000 0.000000 4.000000 2.000000 \n"
        "   5.000000 4.000000 0.000000 6.000000 \n"
        "   3.000000 2.000000 6.000000 0.000000 \n"
        "  }\n\n"
        "  Y (fst)={\n"
        "   0.000000 0.100000 0.500000 0.300000 \n"
        "   0.100000 0.000000 0.400000 0.200000 \n"
        "   0.500000 0.400000 0.000000 0.600000 \n"
        "   0.300000 0.200000 0.600000 0.000000 \n"
        "  }\n\n"
        "\nMean value Y                       : 0.350000"
        "\nSums of squares Y                  : 0.175000"
        "\nMean value  X1                     : 3.500000"
        "\nSums of squares X1                 : 17.500000"
        "\nZY1                                : 9.100000"
        "\nSum of products (SP(Y,X1))         : 1.750000"
        "\n\nRegression coefficient (bY1)     : 0.100000"
        "\n\nCorrelation coefficient (rY1)    : 1.000000"
        "\n\nDetermination of Y by X1(%)      : 100.000000"
        "\n\n"
        "\n\nSignificance testing (1000 permutations for Mantel test)"
        "\n===================="
        "\n\nP(rY1 rand >= rY1 obs)            : ";
    // The document may hold text before the section, so the comparison starts at its first rule.
    // The assertion below must stop the test when it is missing, because substr() throws on npos.
    const size_t start = doc.find("=====");
    ASSERT_NE(start, std::string::npos) << doc;
    // Only the part up to the P value is compared literally; what follows depends on the
    // permutations drawn.
    EXPECT_EQ(doc.substr(start, expected_start.size()), expected_start);
    // The three counts add up to the permutations.
    std::istringstream counts(doc.substr(doc.find("No. of smaller")));
    int total = 0;
    std::string line;
    while (std::getline(counts, line)) {
        // rfind() with position 0 tests whether the line begins with the text. The number is read
        // from behind the colon and the blank.
        if (line.rfind("No. of ", 0) == 0) {
            total += std::stoi(line.substr(line.find(": ") + 2));
        }
    }
    EXPECT_EQ(total, 1000);
    EXPECT_TRUE(contains(doc, "proj_pop_mantel"));
    const std::string menu = result.tree_menu();
    EXPECT_TRUE(contains(menu, "Mantel test"));
    EXPECT_TRUE(contains(menu, "proj.htm#proj_pop_dm_correl"));
    EXPECT_TRUE(contains(log.text(), "\nStarting 1000 permutations ...\n"));
    EXPECT_TRUE(contains(log.text(), "\ndone in "));
}

TEST(MantelTest, PooledGroupsGetTheGroupAnchors) {
    CapturedLog log;
    ResultRun result;
    FourSamples set_up;
    // The flag passed as true below selects the "gr" anchors; the simple test above passes false
    // and gets "pop" ones.
    set_up.use({"A", "B", "C"});
    (void)set_up.m.do_mantel_test(set_up.fst, set_up.names, true, result.doc(), result.run, 0);
    const std::string menu = result.tree_menu();
    EXPECT_TRUE(contains(menu, "#proj_gr_mantel"));
    EXPECT_TRUE(contains(menu, "#proj_gr_dm_correl"));
    // No permutations: the statistics are written, the significance block is not.
    const std::string doc = result.document();
    EXPECT_TRUE(contains(doc, "Correlation coefficient (rY1)"));
    EXPECT_FALSE(contains(doc, "Significance testing"));
    // With zero permutations the log must not announce a permutation run either.
    EXPECT_FALSE(contains(log.text(), "Starting"));
}

TEST(MantelTest, SectionsThatStopEarly) {
    struct Case {
        const char* name;
        int matrix_number;
        std::vector<const char*> used;
        std::string doc_part; // "" : nothing at all is written
        bool tree_entries;
    };
    // The first two cases stop before any tree-menu entry is made; the two that are too small stop
    // after the entries and the label list are written. The expected text begins with the last
    // label to pin the message right behind that list. A simple test needs three samples, a
    // partial one four.
    const Case cases[] = {
        {"no used labels", 2, {}, "", false},
        {"a label that is no sample",
         2,
         {"A", "Q", "C"},
         "  Error while checking matrices, Label(s) not found\n"
         "  check the labels defined in the\n"
         "  DistMatMantel and UsedYMatrixLabels sections\n",
         false},
        {"simple test of two",
         2,
         {"A", "B"},
         "   \"B\"\nThe minimum size of matrices is 3 in order to perform a Mantel test\n"
         "Computations were not performed...\n",
         true},
        {"partial test of three",
         3,
         {"A", "B", "C"},
         "   \"C\"\nThe minimum size of matrices is 4 in order to perform a Mantel test\n"
         "Computations were not performed...\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        ResultRun result;
        FourSamples set_up;
        // The partial case sets no X2 matrix at all, so the size check has to end the analysis
        // before X2 is read.
        set_up.m.matrix_number = c.matrix_number;
        set_up.m.used_y_matrix_labels.Flush();
        for (const char* l : c.used) {
            set_up.m.used_y_matrix_labels.Add(l);
        }
        (void)set_up.m.do_mantel_test(set_up.fst, set_up.names, false, result.doc(), result.run,
                                      100);
        const std::string doc = result.document();
        // An empty string is found in any text, so contains() would pass whatever was written;
        // this case needs its own comparison.
        if (c.doc_part.empty()) {
            EXPECT_EQ(doc, "");
        } else {
            EXPECT_TRUE(contains(doc, c.doc_part)) << doc;
        }
        EXPECT_FALSE(contains(doc, "List of matrices"));
        EXPECT_EQ(!result.tree_menu().empty(), c.tree_entries);
    }
}

TEST(MantelTest, UnmatchedLabelIsLogged) {
    CapturedLog log;
    ResultRun result;
    FourSamples set_up;
    // "Z" is not among the samples A to D, so the two labels that do match are not enough for the
    // analysis to go on.
    set_up.use({"A", "B", "Z"});
    (void)set_up.m.do_mantel_test(set_up.fst, set_up.names, false, result.doc(), result.run, 10);
    EXPECT_TRUE(contains(log.text(),
                         "   Mantel::do_mantel_test(...): error while checking matrices, Label(s) "
                         "not found\n"
                         "                                check the labels defined in the \n"
                         "                                DistMatMantel and UsedYMatrixLabels "
                         "sections\n"));
}

TEST(MantelTest, BoundedYValuesAreListedInTheLog) {
    CapturedLog log;
    ResultRun result;
    FourSamples set_up;
    set_up.fst.set_data(0.0, 1, 0);   // A-B: no differentiation
    set_up.fst.set_data(-0.02, 3, 2); // C-D: a negative estimate
    // The transform gives no finite value for FST at or below zero, so the two pairs changed above
    // are the ones to be listed; the other four stay finite and must not appear.
    set_up.m.y_matrix_type = "nm";
    set_up.use({"A", "B", "C", "D"});
    (void)set_up.m.do_mantel_test(set_up.fst, set_up.names, false, result.doc(), result.run, 0);
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "\tMantel test: the Y matrix (\"nm\") has no finite value for these "
                               "pairs of samples; the bounds given to them enter the statistics "
                               "as data:\n"
                               "\t\t\"B\" and \"A\": FST = 0.000000, Y = 10000000.000000\n"
                               "\t\t\"D\" and \"C\": FST = -0.020000, Y = 10000000.000000\n"))
        << text;
    // The first row of Y belongs to A: zero with itself, the bound with B, and (1/0.2 - 1)/2 = 2
    // with C. The matrix used thus holds the same bound that the log reports.
    EXPECT_TRUE(contains(result.document(), "   0.000000 10000000.000000 2.000000"));
}

TEST(MantelTest, CustomYIsTheUsersMatrix) {
    CapturedLog log;
    ResultRun result;
    FourSamples set_up;
    set_up.m.y_matrix_type = "custom";
    // These names differ from the sample names, and the call passes an empty list of samples, so
    // the used labels can only be matched against the rows of the custom matrix.
    set_up.m.y_matrix_labels = {"r1", "r2", "r3", "r4"};
    set_up.m.custom_y_matrix.create(4);
    // Cell (2,0) joins r3 and r1. With the used order r3, r1, r2 it moves to the second place of
    // the first row, which is where the expected output has 7.5.
    set_up.m.custom_y_matrix.set_data(7.5, 2, 0);
    set_up.use({"r3", "r1", "r2"});
    (void)set_up.m.do_mantel_test(set_up.fst, {}, false, result.doc(), result.run, 0);
    const std::string doc = result.document();
    EXPECT_TRUE(contains(doc, "Labels of Y matrix rows={\n   \"r3\"\n"));
    EXPECT_TRUE(contains(doc, "  Y (custom)={\n   0.000000 7.500000 0.000000 \n")) << doc;
}
