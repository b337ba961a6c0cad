#include "expansion/spatialexp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "support/expansion_models.h"
#include "support/mismatch_sample.h"
#include "support/tempdir.h"

namespace {

// Exposes one restart of each search.
class SpatialProbe : public mismatchSpatialExpansion {
  public:
    using mismatchSpatialExpansion::mismatchSpatialExpansion;
    using mismatchSpatialExpansion::restart_3_par;
    using mismatchSpatialExpansion::restart_4_par;
    using mismatchSpatialExpansion::settle_3_par;
    using mismatchSpatialExpansion::settle_4_par;
    using mismatchSpatialExpansion::StartScale;
};

// ---------------------------------------------------------------------------
// Expected frequencies

struct ModelCase {
    bool four;                                         // the four-parameter model
    double theta0, theta1, m, tau;                     // values given
    double theta0_eval, theta1_eval, m_eval, tau_eval; // after the clamps
};

TEST(SpatialExpansionModel, MatchesTheFormulaWithItsClamps) {
    const ModelCase cases[] = {
        // Constant deme size: theta0 is not read.
        {false, 0.0, 10.0, 5.0, 4.0, 0.0, 10.0, 5.0, 4.0},
        {false, 7.0, 2.0, 0.5, 6.0, 7.0, 2.0, 0.5, 6.0},
        {false, 0.0, 50.0, 1.0, 2.0, 0.0, 50.0, 1.0, 2.0},
        // (M + 1) tau / theta = 550 and tau a / theta = 555: far terms dropped
        {false, 0.0, 0.1, 10.0, 5.0, 0.0, 0.1, 10.0, 5.0},
        // (M + 1) tau / theta exactly 300: the inner exponential is dropped
        {false, 0.0, 1.0, 2.0, 100.0, 0.0, 1.0, 2.0, 100.0},
        {false, 3.0, 0.0, 5.0, 4.0, 0.01, 0.01, 5.0, 4.0}, // theta1 <= 0: both thetas 0.01
        {false, 3.0, -1.0, 5.0, 4.0, 0.01, 0.01, 5.0, 4.0},
        {false, 0.0, 10.0, 0.0, 4.0, 0.0, 10.0, 1e-5, 4.0},
        {false, 0.0, 10.0, -2.0, -4.0, 0.0, 10.0, 1e-5, 1e-5},
        // Deme size changed at the expansion.
        {true, 3.0, 10.0, 5.0, 4.0, 3.0, 10.0, 5.0, 4.0},
        {true, 20.0, 2.0, 1.0, 3.0, 20.0, 2.0, 1.0, 3.0},
        // far migration term dropped; the term D is kept (it underflows)
        {true, 1.0, 0.1, 10.0, 5.0, 1.0, 0.1, 10.0, 5.0},
        {true, 0.0, 5.0, 2.0, 3.0, 0.01, 5.0, 2.0, 3.0},
        {true, 1.0, -2.0, 2.0, 3.0, 1.0, 0.01, 2.0, 3.0},
        {true, 1.0, 5.0, -1.0, 0.0, 1.0, 5.0, 1e-5, 1e-5},
    };
    for (const ModelCase& c : cases) {
        for (int i = 0; i <= 30; ++i) {
            mismatchSpatialExpansion fit(nullptr, nullptr, nullptr);
            fit.init_data(c.theta0, c.theta1, c.tau, c.m, 1.0);
            const double got = c.four ? fit.f_i_spatial_exp_4p(i) : fit.f_i_spatial_exp_3p(i);
            const double before = c.four ? c.theta0_eval : c.theta1_eval;
            const double want = spatial(c.theta1_eval, before, c.m_eval, c.tau_eval, i, !c.four);
            EXPECT_NEAR(got, want, 1e-12)
                << (c.four ? "four" : "three") << " theta0 " << c.theta0 << " theta1 " << c.theta1
                << " M " << c.m << " tau " << c.tau << " class " << i;
            EXPECT_EQ(fit.get_theta0(), c.theta0_eval);
            EXPECT_EQ(fit.get_theta(), c.theta1_eval);
            EXPECT_EQ(fit.get_M(), c.m_eval);
            EXPECT_EQ(fit.get_tau(), c.tau_eval);
        }
    }
}

TEST(SpatialExpansionModel, FrequenciesSumToOne) {
    const double sets[][4] = {
        {3.0, 10.0, 5.0, 4.0}, {1.0, 2.0, 0.5, 6.0}, {5.0, 0.5, 20.0, 10.0}, {0.2, 8.0, 1.0, 1.0}};
    for (const auto& s : sets) {
        mismatchSpatialExpansion fit(nullptr, nullptr, nullptr);
        fit.init_data(s[0], s[1], s[3], s[2], 1.0);
        double sum3 = 0.0;
        double sum4 = 0.0;
        for (int i = 0; i <= 600; ++i) {
            sum3 += fit.f_i_spatial_exp_3p(i);
        }
        fit.init_data(s[0], s[1], s[3], s[2], 1.0);
        for (int i = 0; i <= 600; ++i) {
            sum4 += fit.f_i_spatial_exp_4p(i);
        }
        EXPECT_NEAR(sum3, 1.0, 1e-9) << s[1] << " " << s[2] << " " << s[3];
        EXPECT_NEAR(sum4, 1.0, 1e-9) << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
    }
}

// ---------------------------------------------------------------------------
// Searches

// Rows of the constant deme size model at theta 10, M 5, tau 4.
std::vector<double> constant_size_rows() {
    return model_rows([](int i) { return spatial(10.0, 10.0, 5.0, 4.0, i, true); }, 400);
}

TEST(SpatialExpansionSearch, NoiseFreeRowsAreFittedBack) {
    std::vector<double> x, y;
    const int n = fill_rows(constant_size_rows(), x, y);
    initialize_ran3(-4242);
    mismatchSpatialExpansion fit(nullptr, nullptr, nullptr);
    fit.init_data(0, 0, 0, 0, 1.0);
    EXPECT_EQ(fit.hook_jeeves_spatial_exp_3_par(x.data(), y.data(), n, 2000, 0.001), 1);
    EXPECT_NEAR(fit.get_theta(), 10.0, 0.1);
    EXPECT_NEAR(fit.get_M(), 5.0, 0.05);
    EXPECT_NEAR(fit.get_tau(), 4.0, 0.04);
    EXPECT_EQ(fit.get_theta0(), fit.get_theta());
    EXPECT_EQ(fit.not_converged, 0);
}

TEST(SpatialExpansionSearch, StartsAreDrawnAroundTheObservedScale) {
    struct Case {
        std::vector<double> freq;
        double guess; // of M: 1 / y[1] - 1, or 100 without identical pairs
    };
    const Case cases[] = {
        {{0.0, 0.2, 0.5, 0.3}, 100.0},
        {{0.25, 0.25, 0.5}, 3.0},
    };
    for (const Case& c : cases) {
        std::vector<double> x, y;
        const int n = fill_rows(c.freq, x, y);
        double mean = 0.0;
        for (size_t k = 0; k < c.freq.size(); ++k) {
            mean += static_cast<double>(k) * c.freq[k];
        }
        for (int variant = 3; variant <= 4; ++variant) {
            mismatchSpatialExpansion fit(nullptr, nullptr, nullptr);
            fit.init_data(0, 0, 0, 0, 1.0);
            // No iteration: the best restart's starting point is kept.
            const int converged =
                variant == 3 ? fit.hook_jeeves_spatial_exp_3_par(x.data(), y.data(), n, 0, 0.001)
                             : fit.hook_jeeves_spatial_exp_4_par(x.data(), y.data(), n, 0, 0.001);
            EXPECT_EQ(converged, 0);
            EXPECT_GE(fit.get_M(), c.guess / 2.0) << variant;
            EXPECT_LT(fit.get_M(), 2.0 * c.guess) << variant;
            EXPECT_GE(fit.get_tau(), mean / 2.0) << variant;
            EXPECT_LT(fit.get_tau(), 2.0 * mean) << variant;
            EXPECT_GE(fit.get_theta(), 0.0) << variant;
            EXPECT_LT(fit.get_theta(), 5.0) << variant;
            if (variant == 3) {
                EXPECT_EQ(fit.get_theta0(), fit.get_theta());
                EXPECT_EQ(fit.not_converged, 1);
            } else {
                EXPECT_LT(fit.get_theta0(), 2.0);
            }
        }
    }
}

TEST(SpatialExpansionSearch, MIsCappedOnlyInTheConstantDemeSizeFit) {
    // One identical pair in a million: M is started near 1e6.
    std::vector<double> x, y;
    const int n = fill_rows({1e-6, 0.3, 0.4, 0.299999}, x, y);
    mismatchSpatialExpansion three(nullptr, nullptr, nullptr);
    (void)three.hook_jeeves_spatial_exp_3_par(x.data(), y.data(), n, 0, 0.001);
    EXPECT_EQ(three.get_M(), 99999.0);
    mismatchSpatialExpansion four(nullptr, nullptr, nullptr);
    (void)four.hook_jeeves_spatial_exp_4_par(x.data(), y.data(), n, 0, 0.001);
    EXPECT_GE(four.get_M(), 0.5 * (1e6 - 1.0));
}

// Rows with no pair in the observed classes (a bootstrap replicate whose
// pairs all differ more than the observed sample's): every larger theta
// lowers the expected frequencies and so the SSD, and the search, whose steps
// grow fourfold after each success, would take theta to about 4e159. The
// constant deme size fit reports it capped, as it does M.
TEST(SpatialExpansionSearch, ThetaIsCappedInTheConstantDemeSizeFit) {
    std::vector<double> x, y;
    const int n = fill_rows({0.0, 0.0, 0.0}, x, y);
    initialize_ran3(-7);
    mismatchSpatialExpansion fit(nullptr, nullptr, nullptr);
    fit.init_data(0, 0, 0, 0, 1.0);
    (void)fit.hook_jeeves_spatial_exp_3_par(x.data(), y.data(), n, 2000, 0.001);
    EXPECT_EQ(fit.get_theta(), 99999.0);
    EXPECT_EQ(fit.get_theta0(), 99999.0);
    EXPECT_LE(fit.get_M(), 99999.0);
}

// The constant deme size fit reports a parameter within the search's finest
// step of its floor (0.001 for tau and theta, 20 times that for M; the
// smallest values are 1e-5 and, for theta, 0.01), or one whose move to the
// floor leaves the SSD as it is, as the estimate 0; one within that step of
// the cap of M and theta (99999), or whose move to the cap leaves the SSD as
// it is while its move to the floor does not, as the cap; and one whose SSD is
// the same at the floor and at the cap as not determined (kNotDetermined,
// -1). Rows from the model at the fitted values, whose SSD is 0.
TEST(SpatialExpansionBounds, ParametersAtABoundOfTheSearchAreReportedAsTheBound) {
    struct Case {
        const char* what;
        double theta, m, tau; // fitted, and the model of the rows
        double tau_shown, m_shown, theta_shown;
    };
    const Case cases[] = {
        {"estimates", 3.0, 2.0, 4.0, 4.0, 2.0, 3.0},
        {"M at its floor", 3.0, 1e-5, 4.0, 4.0, 0.0, 3.0},
        {"M within a step of its floor", 3.0, 0.015, 4.0, 4.0, 0.0, 3.0},
        {"theta below its smallest value", 0.000722656, 2.0, 4.0, 4.0, 2.0, 0.0},
        {"M at the cap", 3.0, 99999.0, 4.0, 4.0, 99999.0, 3.0},
        // M of 99990 or 99999 changes no frequency by more than about
        // 9 / 99999^2 = 1e-9: the SSD stays within a millionth.
        {"M short of the cap", 3.0, 99990.0, 4.0, 4.0, 99999.0, 3.0},
        // With tau at 1e-5 the frequencies are theta^i / (1 + theta)^(i + 1)
        // to within about 1e-5 (b tends to 1 / (1 + theta), d to 1 / a, and
        // the terms of M cancel): over the 200 classes the SSD at M = 1e-5
        // and at M = 99999 is below 2e-13, under the 1e-12 that tells two
        // fits apart. Theta still shapes every class.
        {"M when tau is at its floor", 3.0, 2.0, 1e-5, 0.0, -1.0, 3.0},
        {"M at its floor when tau is at its floor", 3.0, 1e-5, 1e-5, 0.0, -1.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> freq =
            model_rows([&](int i) { return spatial(c.theta, c.theta, c.m, c.tau, i, true); }, 200);
        std::vector<double> x, y;
        const int n = fill_rows(freq, x, y);
        SpatialProbe fit(nullptr, nullptr, nullptr);
        fit.init_data(c.theta, c.theta, c.tau, c.m, 1.0);
        const std::vector<double> shown = fit.settle_3_par(x.data(), y.data(), n);
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], c.tau_shown);
        EXPECT_EQ(shown[1], c.m_shown);
        EXPECT_EQ(shown[2], c.theta_shown);
        EXPECT_EQ(fit.get_M(), c.m);
        EXPECT_EQ(fit.get_theta(), c.theta);
    }
    // The four-parameter fit has no cap; its floors are those of the
    // constant deme size fit, theta0's step 0.01.
    const std::vector<double> freq =
        model_rows([](int i) { return spatial(3.0, 0.015, 2.0, 4.0, i, false); }, 200);
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);
    SpatialProbe four(nullptr, nullptr, nullptr);
    four.init_data(0.015, 3.0, 4.0, 2.0, 1.0);
    EXPECT_EQ(four.settle_4_par(x.data(), y.data(), n), (std::vector<double>{4.0, 0.0, 3.0, 2.0}));
}

// A section prints the reported values and names those at the cap.
TEST(SpatialExpansionBounds, TheSectionPrintsTheBoundAndNamesIt) {
    // One identical pair in a million: M is started near 1e6 and capped.
    const std::vector<std::int64_t> counts = {1, 300000, 400000, 299999};
    MismatchSample sample(counts, 3);
    mismatchSpatialExpansion fit(&sample, nullptr, nullptr);
    fit.init_data(0, 0, 0, 0, 1.0);
    fit.max_steps = 0;
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    EXPECT_EQ(fit.get_M(), 99999.0);
    EXPECT_EQ(fit.reported_M, 99999.0);
    EXPECT_NE(out.str().find("\nM                                   :    99999.000\n"
                             "At the cap of the search (99999), no estimate: "),
              std::string::npos)
        << out.str();
}

TEST(SpatialExpansionSearch, AcceptedThetaTrialAtZeroKeeps001) {
    // Data of the model at theta 0.01; M's and tau's steps (0.5) are frozen by
    // a tolerance of 0.6, so only theta moves: 0.5 + 0.95 fails, 0.5 - 0.95 is
    // evaluated as 0.01 and fits exactly.
    SpatialProbe model(nullptr, nullptr, nullptr);
    model.init_data(0, 0.01, 0.2, 1.0, 1.0);
    std::vector<double> freq;
    for (int i = 0; i < 10; ++i) {
        freq.push_back(model.f_i_spatial_exp_3p(i));
    }
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);
    SpatialProbe oracle(nullptr, nullptr, nullptr);
    oracle.init_data(0, 1.45, 0.2, 1.0, 1.0);
    const double worse = oracle.f_S_Spatial_Exp_3p(x.data(), y.data(), n);
    oracle.init_data(0, 0.5, 0.2, 1.0, 1.0);
    ASSERT_GE(worse, oracle.f_S_Spatial_Exp_3p(x.data(), y.data(), n));

    SpatialProbe fit(nullptr, nullptr, nullptr);
    fit.init_data(0.5, 0.5, 0.2, 1.0, 1.0);
    (void)fit.restart_3_par(x.data(), y.data(), n, 1, 0.6, SpatialProbe::StartScale{0.0, 0.0});
    EXPECT_EQ(fit.get_theta(), 0.01);
    EXPECT_EQ(fit.get_theta0(), 0.01);
    EXPECT_EQ(fit.get_M(), 1.0);
    EXPECT_EQ(fit.get_tau(), 0.2);
    EXPECT_EQ(fit.ssd, 0.0);
}

TEST(SpatialExpansionSearch, FailedLowTheta1TrialRestoresTheta0) {
    // Data of the four-parameter model at theta0 5.5, theta1 5.95, M 2, tau 3.
    // From theta1 = 5 the first iteration accepts theta1 + 0.95 (SSD 0) and
    // rejects everything else. In the second, theta1 - 0.95 = 5 lowers theta0
    // to 5 and fails; theta0 returns with theta1 while its own step (0.5) is
    // frozen by the tolerance of 0.6, so the fit stays exact.
    const double theta1 = 5.0 + 0.95;
    SpatialProbe model(nullptr, nullptr, nullptr);
    model.init_data(5.5, theta1, 3.0, 2.0, 1.0);
    std::vector<double> freq;
    for (int i = 0; i < 40; ++i) {
        freq.push_back(model.f_i_spatial_exp_4p(i));
    }
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);

    std::ostringstream log;
    SpatialProbe fit(nullptr, nullptr, &log);
    fit.init_data(5.5, 5.0, 3.0, 2.0, 1.0);
    EXPECT_EQ(fit.restart_4_par(x.data(), y.data(), n, 2, 0.6), 1);
    EXPECT_EQ(fit.get_theta0(), 5.5);
    EXPECT_EQ(fit.get_theta(), theta1);
    EXPECT_EQ(fit.get_tau(), 3.0);
    EXPECT_EQ(fit.get_M(), 2.0);
    EXPECT_EQ(fit.ssd, 0.0);
    EXPECT_EQ(log.str(), "");
}

// The values of the first restart with the lowest SSD when each starting point
// drawn from the random stream seeded with `seed` is searched by a fresh
// fitter; `unconverged` counts the restarts that did not converge.
struct BestRestart {
    double theta0, theta1, m, tau, ssd;
    int unconverged;
};

BestRestart independent_restarts(std::vector<double>& x, std::vector<double>& y, int n, long seed,
                                 int restarts, bool four, int steps) {
    double mean = 0.0;
    for (int r = 1; r < n; ++r) {
        mean += (r - 1) * y[r];
    }
    const double guess = 1.0 / y[1] - 1.0;
    initialize_ran3(seed);
    long next = 1;
    BestRestart best{0, 0, 0, 0, 1e300, 0};
    for (int k = 0; k < restarts; ++k) {
        const double t1 = 5.0 * ran3(&next);
        const double t0 = four ? 2.0 * ran3(&next) : t1;
        const double tau = 1.5 * ran3(&next) * mean + mean / 2.0;
        const double m = 1.5 * ran3(&next) * guess + guess / 2.0;
        SpatialProbe one(nullptr, nullptr, nullptr);
        one.init_data(t0, t1, tau, m, 1.0);
        const int converged = four ? one.restart_4_par(x.data(), y.data(), n, steps, 0.001)
                                   : one.restart_3_par(x.data(), y.data(), n, steps, 0.001,
                                                       SpatialProbe::StartScale{mean, guess});
        best.unconverged += 1 - converged;
        if (one.ssd < best.ssd) {
            best = {one.get_theta0(), one.get_theta(), one.get_M(),
                    one.get_tau(),    one.ssd,         best.unconverged};
        }
    }
    return best;
}

void expect_best(const mismatchSpatialExpansion& fit, const BestRestart& best) {
    EXPECT_EQ(fit.ssd, best.ssd);
    EXPECT_EQ(fit.get_theta0(), best.theta0);
    EXPECT_EQ(fit.get_theta(), best.theta1);
    EXPECT_EQ(fit.get_M(), best.m);
    EXPECT_EQ(fit.get_tau(), best.tau);
}

TEST(SpatialExpansionSearch, EveryFourParameterRestartSearchesFromTheInitialSteps) {
    const std::vector<double> freq =
        model_rows([](int i) { return spatial(10.0, 3.0, 5.0, 4.0, i, false); }, 400);
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);
    initialize_ran3(-77);
    std::ostringstream log;
    mismatchSpatialExpansion fit(nullptr, nullptr, &log);
    fit.init_data(0, 0, 0, 0, 1.0);
    (void)fit.hook_jeeves_spatial_exp_4_par(x.data(), y.data(), n, 40, 0.001);

    // The same starting points, each searched on its own.
    const BestRestart best = independent_restarts(x, y, n, -77, 10, true, 40);
    expect_best(fit, best);
    // Each restart that ran out of iterations says so in the log.
    int lines = 0;
    for (size_t at = log.str().find("no convergence after 40 steps"); at != std::string::npos;
         at = log.str().find("no convergence after 40 steps", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, best.unconverged);
    EXPECT_GT(best.unconverged, 0);
    EXPECT_EQ(fit.not_converged, 1);
}

TEST(SpatialExpansionSearch, ConstantDemeSizeRestartsKeepTheBest) {
    std::vector<double> x, y;
    const int n = fill_rows(constant_size_rows(), x, y);
    initialize_ran3(-31);
    mismatchSpatialExpansion fit(nullptr, nullptr, nullptr);
    (void)fit.hook_jeeves_spatial_exp_3_par(x.data(), y.data(), n, 30, 0.001);
    expect_best(fit, independent_restarts(x, y, n, -31, 3, false, 30));
}

// ---------------------------------------------------------------------------
// The fits and their sections

// The fit table of a spatial section from line `first` on: rule, header, rule,
// n rows of observed counts and of the model at the given parameters.
void expect_fit_table(const std::vector<std::string>& lines, size_t first,
                      const std::vector<std::int64_t>& counts, double theta, double theta_b,
                      double m, double tau, bool three) {
    const std::string rule(43, '-');
    ASSERT_GE(lines.size(), first + 3 + counts.size() + 2);
    EXPECT_EQ(lines[first], rule);
    EXPECT_EQ(lines[first + 1], "          #Diff     Observed    Model Freq.");
    EXPECT_EQ(lines[first + 2], rule);
    double pairs = 0.0;
    for (const std::int64_t c : counts) {
        pairs += static_cast<double>(c);
    }
    for (size_t r = 1; r <= counts.size() + 1; ++r) {
        const std::string& line = lines[first + 2 + r];
        ASSERT_EQ(line.size(), 39u) << line;
        EXPECT_EQ(std::stod(line.substr(0, 13)), static_cast<double>(r) - 1.0);
        const double observed = r <= counts.size() ? static_cast<double>(counts[r - 1]) : 0.0;
        EXPECT_NEAR(std::stod(line.substr(13, 13)), observed, 0.05) << line;
        const double model =
            pairs * spatial(theta, theta_b, m, tau, static_cast<int>(r) - 1, three);
        EXPECT_NEAR(std::stod(line.substr(26, 13)), model, 0.05 + 1e-9 * pairs) << line;
    }
    EXPECT_EQ(lines[first + 3 + counts.size() + 1], rule);
}

TEST(SpatialExpansionFit, ConstantDemeSizeSection) {
    const std::vector<std::int64_t> counts = as_counts(constant_size_rows(), 1e7);
    MismatchSample sample(counts, static_cast<int>(counts.size()) - 1);
    initialize_ran3(-4242);
    std::ostringstream log;
    mismatchSpatialExpansion fit(&sample, nullptr, &log);
    fit.name = "deme";
    fit.init_data(0, 0, 0, 0, 1.0);
    fit.alpha = 0.05;
    fit.num_boot = 0;
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    EXPECT_NEAR(fit.get_theta(), 10.0, 0.1);
    EXPECT_NEAR(fit.get_M(), 5.0, 0.05);
    EXPECT_NEAR(fit.get_tau(), 4.0, 0.04);
    EXPECT_EQ(log.str(), "");

    const std::vector<std::string> lines = split_lines(out.str());
    const std::string equals(63, '=');
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], equals);
    EXPECT_EQ(lines[3], "Parameters of the spatial expansion assuming constant deme size");
    EXPECT_EQ(lines[4], equals);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "");
    const char* labels[] = {"Tau", "Theta", "M"};
    const double values[] = {fit.get_tau(), fit.get_theta(), fit.get_M()};
    for (int k = 0; k < 3; ++k) {
        const std::string& line = lines[7 + k];
        ASSERT_EQ(line.size(), 50u) << line;
        EXPECT_EQ(line.substr(0, 38),
                  (std::string(labels[k]) + std::string(36, ' ')).substr(0, 36) + ": ");
        EXPECT_NEAR(std::stod(line.substr(38)), values[k], 0.0005) << line;
        EXPECT_EQ(line[46], '.') << line;
    }
    expect_fit_table(lines, 10, counts, fit.get_theta(), fit.get_theta(), fit.get_M(),
                     fit.get_tau(), true);
    EXPECT_EQ(fit.boot_results[0], fit.obs_ssd);
    EXPECT_EQ(fit.boot_results[2], fit.raggedness);
    EXPECT_GT(fit.raggedness, 0.0);
    for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        EXPECT_EQ(fit.boot_results[k], 0.0) << k;
    }
}

TEST(SpatialExpansionFit, BothFitsOnOneObjectWriteTwoSectionsFourParametersFirst) {
    MismatchSample sample({40, 120, 200, 150, 60, 10}, 7);
    initialize_ran3(-5);
    std::ostringstream log;
    mismatchSpatialExpansion fit(&sample, nullptr, &log);
    fit.init_data(0, 0, 0, 0, 1.0);
    fit.max_steps = 1;
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_4_par(out);
    EXPECT_EQ(fit.not_converged, 1);
    fit.max_steps = 2000;
    fit.solve_least_square_spatial_expansion_3_par(out);
    EXPECT_EQ(fit.not_converged, 0); // rewritten by the second fit

    const std::string text = out.str();
    const size_t four = text.find(
        "\n\nParameters of the spatial expansion assuming different deme size before (theta0) "
        "and after (theta1) expansion\n" +
        std::string(109, '-') + "\n\n" +
        "\nLeast square procedure to fit model mismatch distribution\n"
        "and observed distribution did not converge after 1\nsteps\n\n"
        "\nTau                                 : ");
    const size_t three =
        text.find("Parameters of the spatial expansion assuming constant deme size");
    ASSERT_NE(four, std::string::npos) << text;
    ASSERT_NE(three, std::string::npos) << text;
    EXPECT_LT(four, three);
    EXPECT_NE(text.find("\nTheta0                              : "), std::string::npos);
    EXPECT_NE(text.find("\nTheta1                              : "), std::string::npos);
    EXPECT_EQ(text.find("did not converge after 2000"), std::string::npos);
    // Ten restarts of one iteration each: ten log lines.
    EXPECT_EQ(split_lines(log.str()).size(), 10u);
}

TEST(SpatialExpansionFit, ConstantDemeSizeSectionSaysWhenNoRestartConverged) {
    MismatchSample sample({40, 120, 200, 150, 60, 10}, 7);
    std::ostringstream log;
    mismatchSpatialExpansion fit(&sample, nullptr, &log);
    fit.init_data(0, 0, 0, 0, 1.0);
    fit.max_steps = 1;
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    EXPECT_NE(out.str().find("\n\nLeast-square procedure to fit expected to observed mismatch "
                             "distribution\ndid not converge after 1 steps\n\n\nTau"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(log.str(), ""); // the three-parameter search writes nothing to the log
}

TEST(SpatialExpansionFit, FourParameterFitOnAnUnusableStreamWritesNothing) {
    MismatchSample sample({40, 120, 200, 150, 60, 10}, 7);
    mismatchSpatialExpansion fit(&sample, nullptr, nullptr);
    fit.init_data(0, 0, 0, 0, 1.0);
    fit.max_steps = 50;
    fit.failed = 1;
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    fit.solve_least_square_spatial_expansion_4_par(out);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(fit.failed, 0);
    EXPECT_GT(fit.get_tau(), 0.0);
}

} // namespace
