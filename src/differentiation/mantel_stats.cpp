// The Mantel test: Y (computed from the pairwise FST of the samples, or given
// by the user) against X1, and X2 for the partial test, over the rows of the
// used labels; the statistics, the permutation tests (rows and columns of Y
// permuted together, one-sided, P = share of permutations at or above the
// observed value) and the result section.
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "differentiation/mantel.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"
#include "runenv/html_out.h"
#include "runenv/settings.h"

namespace {

// A statistic that could not be computed (its divisor is 0).
constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();
// Two matrices whose correlation r has 1 - r² at or below this are taken as
// perfectly correlated: the statistics that divide by 1 - r² are not
// computed (rounding keeps 1 - r² of an exact linear relation near 1e-16).
constexpr double kPerfectCorrelation = 1e-10;

bool computed(double v) {
    return !std::isnan(v);
}

double ratio(double numerator, double divisor) {
    return divisor != 0.0 && computed(divisor) ? numerator / divisor : kNotComputed;
}

// sp / √(ss_a · ss_b); not computed unless ss_a · ss_b > 0.
double correlation(double sp, double ss_a, double ss_b) {
    const double product = ss_a * ss_b;
    return product > 0.0 ? sp / std::pow(product, 0.5) : kNotComputed;
}

bool perfectly_correlated(double r) {
    return !(1.0 - r * r > kPerfectCorrelation);
}

// The correlation of a with b given c: (r_ab − r_ac · r_bc) / √((1 − r_ac²)(1 − r_bc²)),
// called as (r_ab, r_ac, r_bc) with the matrices named in the result block.
double partial_correlation(double r_a, double r_b, double r_ab) {
    if (perfectly_correlated(r_b) || perfectly_correlated(r_ab)) {
        return kNotComputed;
    }
    return (r_a - r_b * r_ab) / std::pow((1.0 - r_b * r_b) * (1.0 - r_ab * r_ab), 0.5);
}

// SP(A, B) from Z(A, B) and the two means over the `pairs` cells below the diagonal.
double sum_of_products(double z, int pairs, double mean_a, double mean_b) {
    return z - pairs * mean_a * mean_b;
}

int pairs_of(const RectMat& m) {
    const int s = m.nb_rows();
    return static_cast<int>(s * (s - 1) / 2.0);
}

// A matrix whose cells below the diagonal are all equal.
bool is_constant(const RectMat& m) {
    const int s = m.nb_rows();
    if (s < 2) {
        return true;
    }
    const double first = m.row(1)[0];
    for (int i = 1; i < s; ++i) {
        const double* r = m.row(i);
        for (int j = 0; j < i; ++j) {
            if (r[j] != first) {
                return false;
            }
        }
    }
    return true;
}

// Mean and sum of squares of a matrix (kept in it too); a constant matrix
// has a sum of squares of exactly 0, whatever the rounding of its mean.
struct Moments {
    double mean;
    double ss;
    bool constant;
};

Moments moments(RectMat& m) {
    const double ss = m.compute_SSX();
    const bool constant = is_constant(m);
    return {m.mean(), constant ? 0.0 : ss, constant};
}

// One permutation's statistic against the observed one: exact comparisons.
void tally(double permuted, double observed, std::array<std::int32_t, 3>& counts) {
    if (permuted < observed) {
        ++counts[Mantel::SMALLER];
    } else if (permuted > observed) {
        ++counts[Mantel::LARGER];
    } else {
        ++counts[Mantel::EQUAL];
    }
}

double upper_tail(const std::array<std::int32_t, 3>& counts, int n) {
    return 1.0 - static_cast<double>(counts[Mantel::SMALLER]) / n;
}

// The frame of a permutation test: none for n <= 0 (and no significance
// block then), else the log lines around the permutations that `run` makes.
template <class Permutations>
void permutation_test(int n, std::int32_t& nb_permutations, Permutations run) {
    if (n <= 0) {
        nb_permutations = 0;
        return;
    }
    nb_permutations = n;
    engine_log() << "\nStarting " << n << " permutations ...\n" << std::flush;
    const std::clock_t start = get_sys_clock();
    run();
    engine_log() << "\ndone in "
                 << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start)) << "ms"
                 << std::flush;
}

// One WARNING naming the constant matrices and perfectly correlated pairs
// that left statistics not computed.
void warn_not_computed(const std::vector<std::string>& constant,
                       const std::vector<std::string>& correlated_pairs) {
    if (constant.empty() && correlated_pairs.empty()) {
        return;
    }
    std::string detail = "Mantel test: ";
    if (!constant.empty()) {
        detail += constant.size() == 1 ? "matrix " : "matrices ";
        for (size_t k = 0; k < constant.size(); ++k) {
            detail += (k == 0 ? "" : k + 1 == constant.size() ? " and " : ", ") + constant[k];
        }
        detail += constant.size() == 1 ? " is constant" : " are constant";
    }
    for (size_t k = 0; k < correlated_pairs.size(); ++k) {
        detail += (k == 0 && constant.empty() ? "matrices " : "; matrices ") + correlated_pairs[k] +
                  " are perfectly correlated";
    }
    detail += " over the used labels: the statistics that divide by their variation are not "
              "computed";
    E.report(WARNING, "Mantel::compute_correlation()", MessageCode::INVALID_DATA_OR_OUTPUT,
             detail.c_str());
}

// "<label><value>", or "<label>not computed".
void put(std::ostream& os, const char* label, double value) {
    os << label;
    if (computed(value)) {
        os << value;
    } else {
        os << "not computed";
    }
}

// A share of the variance of Y as the percentage that the "(%)" lines name
// (not computed stays not computed).
double percent(double share) {
    return 100.0 * share;
}

std::string value_text(double v) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(6) << v;
    return text.str();
}

// The sums Z(Yπ, X_m) of the permutation loop, the hot spot of the test. Rows
// are taken four at a time so that each read of the index serves four rows;
// with one X matrix each row keeps two partial sums, so that no addition
// waits for the one before. The order of the additions depends on the matrix
// size only, never on the index.
template <int NX> void z_kernel(const RectMat& y, const RectMat* const* xs, double* z) {
    constexpr int R = 4;               // rows per block
    constexpr int U = NX == 1 ? 2 : 1; // partial sums per row and X
    const int s = y.nb_rows();
    const int* perm = y.permutation().data();
    double total[NX] = {};
    int i = 1;
    for (; i + R - 1 < s; i += R) {
        const double* yr[R];
        const double* xr[NX][R];
        for (int r = 0; r < R; ++r) {
            yr[r] = y.row(perm[i + r]);
            for (int m = 0; m < NX; ++m) {
                xr[m][r] = xs[m]->row(i + r);
            }
        }
        double acc[NX][R][U] = {};
        int j = 0;
        for (; j + U <= i; j += U) {
            for (int u = 0; u < U; ++u) {
                const int p = perm[j + u];
                for (int r = 0; r < R; ++r) {
                    const double v = yr[r][p];
                    for (int m = 0; m < NX; ++m) {
                        acc[m][r][u] += v * xr[m][r][j + u];
                    }
                }
            }
        }
        for (; j < i; ++j) {
            const int p = perm[j];
            for (int r = 0; r < R; ++r) {
                const double v = yr[r][p];
                for (int m = 0; m < NX; ++m) {
                    acc[m][r][0] += v * xr[m][r][j];
                }
            }
        }
        // Row i + r also has the columns i to i + r - 1.
        for (int r = 1; r < R; ++r) {
            for (int c = i; c < i + r; ++c) {
                const double v = yr[r][perm[c]];
                for (int m = 0; m < NX; ++m) {
                    acc[m][r][0] += v * xr[m][r][c];
                }
            }
        }
        for (int m = 0; m < NX; ++m) {
            for (int r = 0; r < R; ++r) {
                for (int u = 0; u < U; ++u) {
                    total[m] += acc[m][r][u];
                }
            }
        }
    }
    for (; i < s; ++i) {
        const double* yr = y.row(perm[i]);
        for (int m = 0; m < NX; ++m) {
            const double* xr = xs[m]->row(i);
            double acc = 0.0;
            for (int j = 0; j < i; ++j) {
                acc += yr[perm[j]] * xr[j];
            }
            total[m] += acc;
        }
    }
    for (int m = 0; m < NX; ++m) {
        z[m] = total[m];
    }
}

} // namespace

// ------------------------------------------------------------ the test

long double Mantel::do_mantel_test(TriMat& fst, const std::vector<my_string>& sample_names,
                                   bool pooled_groups, std::ostream& out, settings& run,
                                   int permutations) {
    const int s = used_y_matrix_labels.GetItemsInContainer();
    if (s == 0) {
        return 1.0L;
    }
    const bool custom = y_type_index() == Y_CUSTOM;
    const auto position = [](const auto& list, const my_string& label) {
        int k = 0;
        for (const my_string& entry : list) {
            if (entry == label) {
                return k;
            }
            ++k;
        }
        return -1;
    };
    std::vector<int> y_index(static_cast<size_t>(s));
    std::vector<int> x_index(static_cast<size_t>(s));
    for (int k = 0; k < s; ++k) {
        const my_string& label = used_y_matrix_labels[k];
        const int x = position(y_matrix_labels, label);
        const int y = custom ? x : position(sample_names, label);
        if (x < 0 || y < 0) {
            engine_log() << "   Mantel::do_mantel_test(...): error while checking matrices, "
                            "Label(s) not found"
                         << std::endl
                         << "                                check the labels defined in the "
                         << std::endl
                         << "                                DistMatMantel and UsedYMatrixLabels "
                            "sections"
                         << std::endl;
            out << "  Error while checking matrices, Label(s) not found\n"
                << "  check the labels defined in the\n"
                << "  DistMatMantel and UsedYMatrixLabels sections" << std::endl;
            return 1.0L;
        }
        x_index[static_cast<size_t>(k)] = x;
        y_index[static_cast<size_t>(k)] = y;
    }

    const bool partial = matrix_number == 3;
    RectMat Y(s, s);
    RectMat X1(s, s);
    RectMat X2(partial ? s : 0, partial ? s : 0);
    const int type = y_type_index();
    std::ostringstream bounded_cells;
    for (int i = 0; i < s; ++i) {
        const int xi = x_index[static_cast<size_t>(i)];
        const int yi = y_index[static_cast<size_t>(i)];
        for (int j = 0; j < s; ++j) {
            const int xj = x_index[static_cast<size_t>(j)];
            const int yj = y_index[static_cast<size_t>(j)];
            X1(i, j) = x1_matrix(xi, xj);
            if (partial) {
                X2(i, j) = x2_matrix(xi, xj);
            }
            if (custom) {
                Y(i, j) = custom_y_matrix(yi, yj);
                continue;
            }
            bool bounded = false;
            const double f = fst(yi, yj);
            Y(i, j) = transformed_fst(type, yi == yj, f, bounded);
            if (bounded && i > j) {
                bounded_cells << "\t\t\"" << used_y_matrix_labels[i] << "\" and \""
                              << used_y_matrix_labels[j] << "\": FST = " << value_text(f)
                              << ", Y = " << value_text(Y(i, j)) << "\n";
            }
        }
    }
    if (!bounded_cells.str().empty()) {
        engine_log() << "\tMantel test: the Y matrix (\"" << y_matrix_type
                     << "\") has no finite value for these pairs of samples; the bounds given "
                        "to them enter the statistics as data:\n"
                     << bounded_cells.str() << std::flush;
    }

    if (pooled_groups) {
        print_js_aux_entry(run, 2, "_gr_mantel", "Mantel test");
        print_js_doc_entry(run, 2, "_gr_dm_correl", "Matrix correlation");
    } else {
        print_js_aux_entry(run, 2, "_pop_mantel", "Mantel test");
        print_js_doc_entry(run, 2, "_pop_dm_correl", "Matrix correlation");
    }
    out << "==============================================================================="
           "\n"
        << "== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)\n"
        << "==============================================================================="
           "\n\n";
    out << (custom ? "Labels of Y matrix rows={\n" : "Labels of population samples={\n");
    for (int k = 0; k < s; ++k) {
        out << "   \"" << as_text(used_y_matrix_labels[k]) << "\"" << std::endl;
    }
    const int minimum = matrix_number == 2 ? 3 : matrix_number == 3 ? 4 : 0;
    if (s < minimum) {
        out << "The minimum size of matrices is " << minimum
            << " in order to perform a Mantel test\n"
            << "Computations were not performed..." << std::endl;
        return 1.0L;
    }
    out << "}" << std::endl << "\nList of matrices:\n";
    if (matrix_number != 2 && !partial) {
        return 1.0L;
    }
    // The matrices are listed in the number format of the statistics.
    out << std::fixed << std::setprecision(6);
    out << "  X1={" << std::endl;
    X1.display_matrix(out);
    out << "  }\n" << std::endl;
    if (partial) {
        out << "  X2={" << std::endl;
        X2.display_matrix(out);
        out << "  }\n" << std::endl;
    }
    out << "  Y (" << y_matrix_type << ")={" << std::endl;
    Y.display_matrix(out);
    out << "  }\n" << std::endl;
    if (partial) {
        compute_correlation(Y, X1, X2);
        print_correlations(out);
        test_correlation(Y, X1, X2, permutations);
    } else {
        compute_correlation(Y, X1);
        print_correlations(out);
        test_correlation(Y, X1, permutations);
    }
    print_p_values(out);
    return 1.0L;
}

double Mantel::transformed_fst(int type, bool diagonal, double f, bool& bounded) {
    bounded = false;
    switch (type) {
    case Y_FST:
        return f;
    case Y_LOG_FST:
        if (diagonal) {
            return 0.0;
        }
        bounded = f <= 0.0;
        return bounded ? -MANTEL_Y_BOUND : std::log(f);
    case Y_SLATKIN_LINEAR_FST:
        bounded = f >= 1.0;
        return bounded ? MANTEL_Y_BOUND : f / (1.0 - f);
    case Y_LOG_SLATKIN_LINEAR_FST:
        if (diagonal) {
            return 0.0;
        }
        if (f <= 0.0) {
            bounded = true;
            return -MANTEL_Y_BOUND;
        }
        if (f >= 1.0) {
            bounded = true;
            return std::log(MANTEL_Y_BOUND);
        }
        return std::log(f / (1.0 - f));
    case Y_NM:
        if (diagonal) {
            return 0.0;
        }
        // The number of migrants grows without bound as FST falls to 0.
        bounded = f <= 0.0;
        return bounded ? MANTEL_Y_BOUND : (1.0 - f) / (2.0 * f);
    default:
        return 0.0;
    }
}

double Mantel::FstMatr_funct(int i, int j, TriMat& fst) {
    const int type = y_type_index();
    if (type == Y_CUSTOM) {
        return custom_y_matrix(i, j);
    }
    bool bounded = false;
    return transformed_fst(type, i == j, fst(i, j), bounded);
}

// ------------------------------------------------------------ statistics

// The one routine of Z, for the observed (identity index) and every permuted
// arrangement alike, so that the identity reproduces the observed value to
// the last bit. Z(A, B) = sum over i > j of A(π(i), π(j)) · B(i, j), π being
// A's index; with x2 it also gives Z(A, X2) from the same reads of A.
void Mantel::z_values(const RectMat& y, const RectMat& x1, const RectMat* x2, double& z1,
                      double& z2) {
    if (x2 == nullptr) {
        const RectMat* xs[1] = {&x1};
        double z[1] = {0.0};
        z_kernel<1>(y, xs, z);
        z1 = z[0];
        z2 = 0.0;
        return;
    }
    const RectMat* xs[2] = {&x1, x2};
    double z[2] = {0.0, 0.0};
    z_kernel<2>(y, xs, z);
    z1 = z[0];
    z2 = z[1];
}

void Mantel::compute_correlation(RectMat& y, RectMat& x1) {
    (void)y.create_index();
    (void)x1.create_index();
    const Moments my = moments(y);
    const Moments m1 = moments(x1);
    mean_y = my.mean;
    ss_y = my.ss;
    mean_x1 = m1.mean;
    ss_x1 = m1.ss;
    double unused = 0.0;
    z_values(y, x1, nullptr, z_y1, unused);
    sp_y1 = sum_of_products(z_y1, pairs_of(y), mean_y, mean_x1);
    reg_y1 = ratio(sp_y1, ss_x1);
    corr_y1 = correlation(sp_y1, ss_x1, ss_y);
    beta_1 = corr_y1;
    r_square = corr_y1 * corr_y1;
    unexplained = 1.0 - r_square;

    std::vector<std::string> constant;
    if (my.constant) {
        constant.push_back("Y");
    }
    if (m1.constant) {
        constant.push_back("X1");
    }
    warn_not_computed(constant, {});
}

void Mantel::compute_correlation(RectMat& y, RectMat& x1, RectMat& x2) {
    (void)y.create_index();
    (void)x1.create_index();
    (void)x2.create_index();
    const Moments my = moments(y);
    const Moments m1 = moments(x1);
    const Moments m2 = moments(x2);
    mean_y = my.mean;
    ss_y = my.ss;
    mean_x1 = m1.mean;
    ss_x1 = m1.ss;
    mean_x2 = m2.mean;
    ss_x2 = m2.ss;
    const int pairs = pairs_of(y);
    z_values(y, x1, &x2, z_y1, z_y2);
    double unused = 0.0;
    z_values(x1, x2, nullptr, z_12, unused);
    sp_y1 = sum_of_products(z_y1, pairs, mean_y, mean_x1);
    sp_y2 = sum_of_products(z_y2, pairs, mean_y, mean_x2);
    sp_12 = sum_of_products(z_12, pairs, mean_x1, mean_x2);
    reg_y1 = ratio(sp_y1, ss_x1);
    reg_12 = ratio(sp_12, ss_x2);
    reg_21 = ratio(sp_12, ss_x1);
    reg_y2 = ratio(sp_y2, ss_x2);
    corr_y1 = correlation(sp_y1, ss_y, ss_x1);
    corr_y2 = correlation(sp_y2, ss_y, ss_x2);
    corr_12 = correlation(sp_12, ss_x1, ss_x2);
    // X1 and X2 perfectly correlated: ss_x1 − reg_12 · sp_12 = ss_x1 (1 − r12²) is 0.
    const bool collinear = perfectly_correlated(corr_12);
    preg_y1_2 = collinear ? kNotComputed : ratio(sp_y1 - reg_y2 * sp_12, ss_x1 - reg_12 * sp_12);
    preg_y2_1 = collinear ? kNotComputed : ratio(sp_y2 - reg_y1 * sp_12, ss_x2 - reg_21 * sp_12);
    pcorr_y1_2 = partial_correlation(corr_y1, corr_y2, corr_12);
    pcorr_y2_1 = partial_correlation(corr_y2, corr_y1, corr_12);
    if (collinear) {
        beta_1 = beta_2 = r_square = unexplained = kNotComputed;
    } else {
        const double d = 1.0 - corr_12 * corr_12;
        beta_1 = (corr_y1 - corr_12 * corr_y2) / d;
        beta_2 = (corr_y2 - corr_12 * corr_y1) / d;
        r_square = beta_1 * beta_1 + beta_2 * beta_2 + 2.0 * corr_12 * beta_1 * beta_2;
        unexplained = 1.0 - r_square;
    }

    std::vector<std::string> constant;
    for (const auto& [name, m] :
         {std::pair<const char*, const Moments*>{"Y", &my}, {"X1", &m1}, {"X2", &m2}}) {
        if (m->constant) {
            constant.push_back(name);
        }
    }
    std::vector<std::string> pairs_correlated;
    for (const auto& [name, r] : {std::pair<const char*, double>{"Y and X1", corr_y1},
                                  {"Y and X2", corr_y2},
                                  {"X1 and X2", corr_12}}) {
        if (computed(r) && perfectly_correlated(r)) {
            pairs_correlated.push_back(name);
        }
    }
    warn_not_computed(constant, pairs_correlated);
}

void Mantel::test_correlation(RectMat& y, RectMat& x1, int const& n) {
    permutation_test(n, nb_permutations, [&] {
        rand_counts[0] = {0, 0, 0};
        if (!computed(corr_y1)) {
            p_values[0] = kNotComputed;
            return;
        }
        (void)y.create_index();
        double z0 = 0.0;
        double unused = 0.0;
        z_values(y, x1, nullptr, z0, unused);
        for (int k = 0; k < n; ++k) {
            (void)y.permute_index();
            double z = 0.0;
            z_values(y, x1, nullptr, z, unused);
            tally(z, z0, rand_counts[0]);
        }
        p_values[0] = upper_tail(rand_counts[0], n);
    });
}

void Mantel::test_correlation(RectMat& y, RectMat& x1, RectMat& x2, int const& n) {
    permutation_test(n, nb_permutations, [&] {
        for (auto& counts : rand_counts) {
            counts = {0, 0, 0};
        }
        const std::array<double, 4> observed = {z_y1, z_y2, pcorr_y1_2, pcorr_y2_1};
        // A test runs only when its statistic (as a correlation) was computed.
        const std::array<bool, 4> runs = {computed(corr_y1), computed(corr_y2),
                                          computed(pcorr_y1_2), computed(pcorr_y2_1)};
        if (runs[0] || runs[1] || runs[2] || runs[3]) {
            (void)y.create_index();
            const int pairs = pairs_of(y);
            for (int k = 0; k < n; ++k) {
                (void)y.permute_index();
                double z1 = 0.0;
                double z2 = 0.0;
                z_values(y, x1, &x2, z1, z2);
                if (runs[0]) {
                    tally(z1, observed[0], rand_counts[0]);
                }
                if (runs[1]) {
                    tally(z2, observed[1], rand_counts[1]);
                }
                if (runs[2] || runs[3]) {
                    // The sums of squares do not change under a permutation.
                    const double r1 =
                        correlation(sum_of_products(z1, pairs, mean_y, mean_x1), ss_y, ss_x1);
                    const double r2 =
                        correlation(sum_of_products(z2, pairs, mean_y, mean_x2), ss_y, ss_x2);
                    if (runs[2]) {
                        tally(partial_correlation(r1, r2, corr_12), observed[2], rand_counts[2]);
                    }
                    if (runs[3]) {
                        tally(partial_correlation(r2, r1, corr_12), observed[3], rand_counts[3]);
                    }
                }
            }
        }
        for (size_t t = 0; t < 4; ++t) {
            p_values[t] = runs[t] ? upper_tail(rand_counts[t], n) : kNotComputed;
        }
    });
}

// ------------------------------------------------------------ output

void Mantel::print_correlations(std::ostream& os) {
    os << std::fixed << std::setprecision(6);
    if (matrix_number == 2) {
        put(os, "\nMean value Y                       : ", mean_y);
        put(os, "\nSums of squares Y                  : ", ss_y);
        put(os, "\nMean value  X1                     : ", mean_x1);
        put(os, "\nSums of squares X1                 : ", ss_x1);
        put(os, "\nZY1                                : ", z_y1);
        put(os, "\nSum of products (SP(Y,X1))         : ", sp_y1);
        put(os, "\n\nRegression coefficient (bY1)     : ", reg_y1);
        put(os, "\n\nCorrelation coefficient (rY1)    : ", corr_y1);
        put(os, "\n\nDetermination of Y by X1(%)      : ", percent(r_square));
        os << "\n" << std::endl;
        return;
    }
    if (matrix_number != 3) {
        return;
    }
    put(os, "\nMean value Y                      : ", mean_y);
    put(os, "\nSums of squares Y                 : ", ss_y);
    put(os, "\nMean value  X1                    : ", mean_x1);
    put(os, "\nSums of squares X1                : ", ss_x1);
    put(os, "\nMean value  X2                    : ", mean_x2);
    put(os, "\nSums of squares X2                : ", ss_x2);
    put(os, "\nZY1                               : ", z_y1);
    put(os, "\nZY2                               : ", z_y2);
    put(os, "\nZ12                               : ", z_12);
    put(os, "\nSum of products (SP(Y,X1))        : ", sp_y1);
    put(os, "\nSum of products (SP(Y,X2))        : ", sp_y2);
    put(os, "\nSum of products (SP(X1,X2))       : ", sp_12);
    put(os, "\n\nRegression coefficient (bY1)      : ", reg_y1);
    put(os, "\nRegression coefficient (bY2)      : ", reg_y2);
    put(os, "\nPartial regression  (bY1_2)       : ", preg_y1_2);
    put(os, "\nPartial regression  (bY2_1)       : ", preg_y2_1);
    put(os, "\n\nCorrelation coefficient (rY1)     : ", corr_y1);
    put(os, "\nCorrelation coefficient (rY2)     : ", corr_y2);
    put(os, "\nCorrelation coefficient (r12)     : ", corr_12);
    put(os, "\nPartial correlation  (rY1_2)      : ", pcorr_y1_2);
    put(os, "\nPartial correlation  (rY2_1)      : ", pcorr_y2_1);
    put(os, "\n\nDetermination of Y by X1(%)       : ",
        percent(beta_1 * beta_1 + beta_1 * beta_2 * corr_12));
    put(os, "\nDetermination of Y by X2(%)       : ",
        percent(beta_2 * beta_2 + beta_1 * beta_2 * corr_12));
    put(os, "\nTotal determination of Y (%)      : ", percent(r_square));
    put(os, "\nUnexplained variance of Y (%)     : ", percent(unexplained));
    os << "\n" << std::endl;
}

void Mantel::print_p_values(std::ostream& os) {
    if (nb_permutations == 0) {
        return;
    }
    // Per test: the P line and the lines of the smaller, equal and larger counts.
    static const char* const labels[4][4] = {
        {"\n\nP(rY1 rand >= rY1 obs)            : ", "\nNo. of smaller rand rY1           : ",
         "\nNo. of equal rand rY1             : ", "\nNo. of larger rand rY1            : "},
        {"\n\nP(rY2 rand >= rY2 obs)            : ", "\nNo. of smaller rand rY2           : ",
         "\nNo. of equal rand rY2             : ", "\nNo. of larger rand rY2            : "},
        {"\n\nP(rY1_2 rand >= rY1_2 obs)        : ", "\nNo. of smaller rand rY1_2         : ",
         "\nNo. of equal rand rY1_2           : ", "\nNo. of larger rand rY1_2          : "},
        {"\n\nP(rY2_1 rand >= rY2_1 obs)        : ", "\nNo. of smaller rand rY2_1         : ",
         "\nNo. of equal rand rY2_1           : ", "\nNo. of larger rand rY2_1          : "},
    };
    os << std::fixed << std::setprecision(6);
    os << "\n\nSignificance testing (" << nb_permutations << " permutations for Mantel test)"
       << "\n====================";
    const int tests = matrix_number == 3 ? 4 : 1;
    for (int t = 0; t < tests; ++t) {
        const double p = p_values[static_cast<size_t>(t)];
        put(os, labels[t][0], p);
        if (!computed(p)) {
            continue;
        }
        const auto& counts = rand_counts[static_cast<size_t>(t)];
        os << labels[t][1] << counts[SMALLER] << labels[t][2] << counts[EQUAL] << labels[t][3]
           << counts[LARGER];
    }
    os << "\n" << std::endl;
}
