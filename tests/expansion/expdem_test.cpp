#include "expansion/expdem.h"
#include "expansion/spatialexp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/expansion_models.h"
#include "support/mismatch_sample.h"
#include "support/tempdir.h"

namespace {

// Rows of the equilibrium frequencies at theta, classes 0 to classes - 1.
int equilibrium_rows(double theta, int classes, std::vector<double>& x, std::vector<double>& y) {
    std::vector<double> freq;
    for (int i = 0; i < classes; ++i) {
        freq.push_back(watt(theta, i));
    }
    return fill_rows(freq, x, y);
}

// The frequencies of the sudden model at the fitter's own parameters, rows 1 to
// `classes`: data that the model fits with an SSD of exactly 0.
std::vector<double> own_model(ann_missmatch& fit, int classes) {
    std::vector<double> freq;
    for (int i = 0; i < classes; ++i) {
        freq.push_back(fit.f_i_exp(i));
    }
    return freq;
}

// ---------------------------------------------------------------------------
// Expected frequencies

struct ExpCase {
    double theta0, theta1, tau;                // values given
    double theta0_eval, theta1_eval, tau_eval; // values after the model's clamps
    bool equilibrium;                          // the model returns F_i(theta0)
};

TEST(SuddenExpansionModel, MatchesTheRogersHarpendingFormulaWithItsClamps) {
    const ExpCase cases[] = {
        {2.0, 15.0, 8.0, 2.0, 15.0, 8.0, false},
        {1.0, 5.0, 3.0, 1.0, 5.0, 3.0, false},
        {0.5, 50.0, 2.0, 0.5, 50.0, 2.0, false},
        {0.0, 10.0, 4.0, 1e-7, 10.0, 4.0, false}, // theta0 <= 0 becomes 1e-7
        {-3.0, 10.0, 4.0, 1e-7, 10.0, 4.0, false},
        {3.0, 2.0, 5.0, 3.0, 3.0, 5.0, true},  // theta1 below theta0 is raised
        {1.0, 5.0, 0.0, 1.0, 5.0, 1e-7, true}, // tau <= 0 becomes 1e-7
        {1.0, 5.0, -2.0, 1.0, 5.0, 1e-7, true},
        {4.0, 4.0, 6.0, 4.0, 4.0, 6.0, false}, // equal thetas: no expansion
    };
    for (const ExpCase& c : cases) {
        for (int i = 0; i <= 30; ++i) {
            ann_missmatch fit(nullptr, nullptr, nullptr);
            fit.init_data(c.theta0, c.theta1, c.tau, 1.0);
            const double got = fit.f_i_exp(i);
            const double want = c.equilibrium ? watt(c.theta0_eval, i)
                                              : sudden(c.theta0_eval, c.theta1_eval, c.tau_eval, i);
            EXPECT_NEAR(got, want, 1e-12) << "theta0 " << c.theta0 << " theta1 " << c.theta1
                                          << " tau " << c.tau << " class " << i;
            // The clamps change the parameters themselves.
            EXPECT_EQ(fit.get_theta0(), c.theta0_eval);
            EXPECT_EQ(fit.get_theta(), c.theta1_eval);
            EXPECT_EQ(fit.get_tau(), c.tau_eval);
        }
    }
}

TEST(SuddenExpansionModel, FrequenciesSumToOne) {
    const double sets[][3] = {{2.0, 15.0, 8.0}, {1.0, 5.0, 3.0}, {0.1, 8.0, 12.0}, {3.0, 2.0, 1.0}};
    for (const auto& s : sets) {
        ann_missmatch fit(nullptr, nullptr, nullptr);
        fit.init_data(s[0], s[1], s[2], 1.0);
        double sum = 0.0;
        for (int i = 0; i <= 450; ++i) {
            sum += fit.f_i_exp(i);
        }
        EXPECT_NEAR(sum, 1.0, 1e-9) << s[0] << " " << s[1] << " " << s[2];
    }
}

TEST(SuddenExpansionModel, EquilibriumFrequency) {
    ann_missmatch fit(nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(fit.f_Watt(3.0, 0), 0.25);
    EXPECT_DOUBLE_EQ(fit.f_Watt(3.0, 2), 0.75 * 0.75 * 0.25);
}

// ---------------------------------------------------------------------------
// Raggedness and mean

TEST(MismatchSummaries, RaggednessAndMeanOnHandWorkedRows) {
    struct Case {
        std::vector<double> y; // rows 1..count
        double raggedness;
        double mean; // over rows 1..count - 1, x = r - 1
    };
    const Case cases[] = {
        // (5-2)^2 + (3-5)^2 + (0-3)^2 + 0^2 = 22 over 10^2; mean 0 + 5 + 6
        {{2, 5, 3, 0}, 0.22, 11.0},
        {{0.2, 0.5, 0.3, 0.0}, 0.22, 1.1},
        // (0-0)^2 + (4-0)^2 + (0-4)^2 = 32 over 4^2; mean 2 * 4
        {{0, 0, 4, 0}, 2.0, 8.0},
        // last row not empty: 0^2 + 1^2 over 2^2; mean 0 * 1
        {{1, 1}, 0.25, 0.0},
        // nothing observed: not divided
        {{0, 0, 0}, 0.0, 0.0},
    };
    ann_missmatch fit(nullptr, nullptr, nullptr);
    int row = 0;
    for (const Case& c : cases) {
        std::vector<double> x, y;
        const int count = fill_rows(c.y, x, y) - 1;
        EXPECT_NEAR(fit.compute_raggedness_index(x.data(), y.data(), count), c.raggedness, 1e-15)
            << "row " << row;
        EXPECT_NEAR(fit.calc_mean_mssm(x.data(), y.data(), count), c.mean, 1e-15) << "row " << row;
        ++row;
    }
}

// ---------------------------------------------------------------------------
// Reading the observed distribution

struct ReadCase {
    const char* what;
    std::vector<std::int64_t> counts;
    int exp_max;
    int n;
    std::int64_t total;
    std::vector<double> rows; // y of rows 1..n (counts)
};

TEST(SuddenExpansionFit, ReadsTheObservedClassesUpToOneEmptyRow) {
    const ReadCase cases[] = {
        {"expected classes beyond the observed ones", {3, 0, 4, 2}, 5, 5, 9, {3, 0, 4, 2, 0}},
        {"no expected class", {3, 0, 4, 2}, 0, 5, 9, {3, 0, 4, 2, 0}},
        // Every observed class is fitted even when the expected classes end
        // below the highest observed one.
        {"expected classes end early", {3, 0, 4, 2}, 2, 5, 9, {3, 0, 4, 2, 0}},
        {"empty classes inside", {5, 0, 0, 1}, 6, 5, 6, {5, 0, 0, 1, 0}},
        {"one class", {7}, 0, 2, 7, {7, 0}},
    };
    for (const ReadCase& c : cases) {
        MismatchSample sample(c.counts, c.exp_max);
        ann_missmatch fit(&sample, nullptr, nullptr);
        fit.init_data(0, 0, 0, 1.0);
        std::vector<double> x(510, -1.0), y(510, -1.0);
        int n = 0;
        std::int64_t total = -1;
        fit.read_mismatch_pop(x.data(), y.data(), n, total);
        EXPECT_EQ(n, c.n) << c.what;
        EXPECT_EQ(fit.n_rows, c.n) << c.what;
        EXPECT_EQ(total, c.total) << c.what;
        for (int r = 1; r <= 499; ++r) {
            EXPECT_EQ(x[r], r - 1) << c.what << " row " << r;
            const double want = r <= n ? c.rows[r - 1] : 0.0;
            EXPECT_EQ(y[r], want) << c.what << " row " << r;
        }
        EXPECT_EQ(fit.get_theta0(), 1.0);
        EXPECT_EQ(fit.get_theta(), 5.0);
        EXPECT_EQ(fit.get_tau(), 3.0);
        EXPECT_EQ(fit.num_sim_sites, 400);
    }
}

TEST(SuddenExpansionFit, PairsBeyondTheRowsAreLeftOutAndLogged) {
    std::vector<std::int64_t> counts(601, 0);
    counts[0] = 10;
    counts[10] = 5;
    counts[550] = 2;
    counts[600] = 1;
    MismatchSample sample(counts, 0);
    std::ostringstream log;
    ann_missmatch fit(&sample, nullptr, &log);
    fit.name = "pop1";
    std::vector<double> x(510), y(510);
    int n = 0;
    std::int64_t total = 0;
    fit.read_mismatch_pop(x.data(), y.data(), n, total);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(total, 15);
    EXPECT_EQ(log.str(), "\t\tMismatch fit of sample pop1: 3 pair(s) with more than 499 "
                         "differences are left out of the fit\n");
}

TEST(SuddenExpansionFit, HighestFittedClassIs499) {
    std::vector<std::int64_t> counts(520, 0);
    counts[0] = 4;
    counts[499] = 3;
    counts[510] = 1;
    MismatchSample sample(counts, 0);
    std::ostringstream log;
    ann_missmatch fit(&sample, nullptr, &log);
    std::vector<double> x(510), y(510);
    int n = 0;
    std::int64_t total = 0;
    fit.read_mismatch_pop(x.data(), y.data(), n, total);
    EXPECT_EQ(n, 501);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(y[500], 3.0);
    EXPECT_EQ(x[501], 500.0);
    EXPECT_EQ(y[501], 0.0);
    EXPECT_NE(log.str().find(" 1 pair(s)"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The search

TEST(SuddenExpansionSearch, FailedLowTheta1TrialDragsTheta0AndFrozenStepsKeepIt) {
    // Data fitted exactly at (2, 5, 3): no trial can lower the SSD of 0. In
    // the first iteration theta1 - 10 = -5 drags theta0 to -5, evaluated (and
    // kept) as 1e-7; the trial fails and theta1 returns alone; tau's trials
    // fail. theta0's own move then returns it to 2, unless its step (0.9) is
    // frozen by a tolerance above it: then it keeps 1e-7. The steps become 5,
    // 0.45 (or 0) and 0.5, the step measure max(5 / (5 + 1), 0.45, 0.5).
    struct Case {
        int max_steps;
        double tolerance;
        int converged;
        double theta0;
        const char* log;
    };
    const Case cases[] = {
        {1, 0.001, 0, 2.0, "\t\tno convergence after 1 steps (#=0.833333)\n"},
        {2000, 0.95, 1, 1e-7, ""},
    };
    for (const Case& c : cases) {
        ann_missmatch model(nullptr, nullptr, nullptr);
        model.init_data(2.0, 5.0, 3.0, 1.0);
        std::vector<double> x, y;
        const int n = fill_rows(own_model(model, 20), x, y);
        std::ostringstream log;
        ann_missmatch fit(nullptr, nullptr, &log);
        fit.init_data(2.0, 5.0, 3.0, 1.0);
        EXPECT_EQ(fit.hook_jeeves_rh(x.data(), y.data(), n, c.max_steps, c.tolerance), c.converged)
            << c.tolerance;
        EXPECT_EQ(fit.get_theta0(), c.theta0) << c.tolerance;
        EXPECT_EQ(fit.get_theta(), 5.0) << c.tolerance;
        EXPECT_EQ(fit.get_tau(), 3.0) << c.tolerance;
        EXPECT_EQ(fit.ssd == 0.0, c.theta0 == 2.0) << c.tolerance;
        EXPECT_EQ(fit.not_converged, 1 - c.converged) << c.tolerance;
        EXPECT_EQ(log.str(), c.log) << c.tolerance;
    }
}

TEST(SuddenExpansionSearch, AcceptedTauTrialAtZeroKeeps1e7) {
    // Equilibrium data at theta 2: the model gives exactly that once tau <= 0
    // (evaluated as 1e-7). theta0's step is frozen and theta1 stays 10 above
    // theta0, so tau's trial 0.5 - 1 is accepted with an SSD of 0.
    std::vector<double> x, y;
    const int n = equilibrium_rows(2.0, 25, x, y);
    ann_missmatch fit(nullptr, nullptr, nullptr);
    fit.init_data(2.0, 12.5, 0.5, 1.0);
    (void)fit.hook_jeeves_rh(x.data(), y.data(), n, 1, 0.95);
    EXPECT_EQ(fit.get_tau(), 1e-7);
    EXPECT_EQ(fit.get_theta0(), 2.0);
    EXPECT_NEAR(fit.ssd, 0.0, 1e-15);
}

TEST(SuddenExpansionSearch, HigherTheta0TrialDragsTheta1Up) {
    // Equilibrium data at theta 5.4. From (4.5, 15, 3) theta1's trial 25
    // fails and 5 is accepted (5 is not below theta0: nothing is dragged);
    // theta0's trial 4.5 + 0.9 then exceeds theta1, which is raised to 5.4:
    // the model is the equilibrium at 5.4 and fits exactly.
    std::vector<double> x, y;
    const int n = equilibrium_rows(5.4, 40, x, y);
    const auto ssd_at = [&](double t0, double t1, double tau) {
        ann_missmatch oracle(nullptr, nullptr, nullptr);
        oracle.init_data(t0, t1, tau, 1.0);
        return oracle.f_SRod_Harp(x.data(), y.data(), n);
    };
    const double start = ssd_at(4.5, 15.0, 3.0);
    ASSERT_GE(ssd_at(4.5, 25.0, 3.0), start);
    ASSERT_LT(ssd_at(4.5, 5.0, 3.0), start);

    ann_missmatch fit(nullptr, nullptr, nullptr);
    fit.init_data(4.5, 15.0, 3.0, 1.0);
    (void)fit.hook_jeeves_rh(x.data(), y.data(), n, 1, 0.001);
    EXPECT_EQ(fit.get_theta0(), 4.5 + 0.9);
    EXPECT_EQ(fit.get_theta(), 4.5 + 0.9);
    EXPECT_EQ(fit.get_tau(), 3.0);
    EXPECT_NEAR(fit.ssd, 0.0, 1e-15);
}

TEST(SuddenExpansionSearch, ObjectiveLeavesOutTheEmptyRowAboveTheObservedClasses) {
    std::vector<double> x, y;
    const int n = fill_rows({0.1, 0.3, 0.4, 0.2, 0.0}, x, y) - 1; // rows 1..5, n = 5
    y[n] = 0.7;                                                   // the last row plays no part
    ann_missmatch fit(nullptr, nullptr, nullptr);
    fit.init_data(1.0, 6.0, 2.0, 1.0);
    double want = 0.0;
    for (int r = 1; r < n; ++r) {
        const double d = sudden(1.0, 6.0, 2.0, r - 1) - y[r];
        want += d * d;
    }
    EXPECT_NEAR(fit.f_SRod_Harp(x.data(), y.data(), n), want, 1e-14);
}

TEST(SuddenExpansionSearch, Theta1IsCappedAfterItsSsd) {
    // The limit of the model for an infinite theta1 (theta0 1, tau 5): the
    // search drives theta1 far above 99999.
    std::vector<double> freq;
    for (int i = 0; i < 40; ++i) {
        double s = 0.0;
        for (int j = 0; j <= i; ++j) {
            s += std::pow(5.0, j) / std::tgamma(j + 1.0) * watt(1.0, i - j);
        }
        freq.push_back(std::exp(-5.0) * s);
    }
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);
    ann_missmatch fit(nullptr, nullptr, nullptr);
    fit.init_data(1.0, 5.0, 3.0, 1.0);
    (void)fit.hook_jeeves_rh(x.data(), y.data(), n, 2000, 0.001);
    EXPECT_EQ(fit.get_theta(), 99999.0);
    // The SSD was taken before the cap, at a larger theta1.
    const double at_cap = fit.f_SRod_Harp(x.data(), y.data(), n);
    EXPECT_LT(fit.ssd, at_cap);
}

TEST(SuddenExpansionSearch, NoiseFreeRowsAreFittedBack) {
    const std::vector<double> freq =
        model_rows([](int i) { return sudden(2.0, 15.0, 8.0, i); }, 400);
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);
    ann_missmatch fit(nullptr, nullptr, nullptr);
    fit.init_data(1.0, 5.0, 3.0, 1.0);
    EXPECT_EQ(fit.hook_jeeves_rh(x.data(), y.data(), n, 2000, 0.001), 1);
    EXPECT_NEAR(fit.get_tau(), 8.0, 0.08);
    EXPECT_NEAR(fit.get_theta0(), 2.0, 0.02);
    EXPECT_NEAR(fit.get_theta(), 15.0, 0.15);
}

// ---------------------------------------------------------------------------
// Parameters at a bound of the search

// Exposes the reading of the fitted parameters at the bounds of the search.
class SuddenBoundsProbe : public ann_missmatch {
  public:
    SuddenBoundsProbe() : ann_missmatch(nullptr, nullptr, nullptr) {}
    using ann_missmatch::settle_sudden;
};

// A parameter within the search's finest step of its floor (0.001 for tau and
// theta0, the smallest values being 1e-7), or one whose move to the floor
// leaves the SSD as it is, is the estimate 0. One within the finest step of
// the cap of theta1 (0.001 times theta1 + 1, so 100 at 99999), or whose move
// to the cap leaves the SSD as it is while its move to the floor does not, is
// reported as the cap, no estimate. One whose SSD is the same at the floor
// (for theta1, theta0, to which a lower theta1 is tied) and at the cap is not
// determined by the fit: kNotDetermined, -1. Rows from the model at (theta0,
// theta1, tau) of each row, so that the fit there has an SSD of 0.
TEST(SuddenExpansionBounds, ParametersAtABoundOfTheSearchAreReportedAsTheBound) {
    struct Case {
        const char* what;
        double theta0, theta1, tau; // fitted, and the model of the rows
        double tau_shown, theta0_shown, theta1_shown;
    };
    const Case cases[] = {
        {"estimates", 1.0, 50.0, 3.0, 3.0, 1.0, 50.0},
        {"theta1 at the cap", 1.0, 99999.0, 3.0, 3.0, 1.0, 99999.0},
        {"theta1 10 short of the cap", 1.0, 99989.0, 3.0, 3.0, 1.0, 99999.0},
        {"theta1 99949", 1.0, 99949.0, 3.0, 3.0, 1.0, 99999.0},
        {"theta0 at its floor", 1e-7, 20.0, 4.0, 4.0, 0.0, 20.0},
        {"theta0 within a step of its floor", 0.0005, 20.0, 4.0, 4.0, 0.0, 20.0},
        // tau 0.0008 still weighs theta1 by about 1 - exp(-0.0008): the SSD
        // at theta1 = theta0 is about 0.0008^2 times that of the classes.
        {"tau within a step of its floor", 1.0, 20.0, 0.0008, 0.0, 1.0, 20.0},
        // Every pair coalesces after the expansion (the chance that one does not
        // is about exp(-tau / theta1) = exp(-40)): theta0 changes no frequency.
        {"theta0 without effect", 1.0, 2.0, 80.0, 80.0, 0.0, 2.0},
        // At tau 1e-7 no pair coalesces after the expansion: the frequencies
        // are theta0's to within 1e-7, whatever theta1, which moves the SSD by
        // about 1e-14 from theta0 to 99999.
        {"theta1 when tau is at its floor", 2.0, 50.0, 1e-7, 0.0, 2.0, -1.0},
        {"theta1 at the cap when tau is at its floor", 1.0, 99999.0, 1e-7, 0.0, 1.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> freq =
            model_rows([&](int i) { return sudden(c.theta0, c.theta1, c.tau, i); }, 60);
        std::vector<double> x, y;
        const int n = fill_rows(freq, x, y);
        SuddenBoundsProbe fit;
        fit.init_data(c.theta0, c.theta1, c.tau, 1.0);
        const std::vector<double> shown = fit.settle_sudden(x.data(), y.data(), n);
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], c.tau_shown);
        EXPECT_EQ(shown[1], c.theta0_shown);
        EXPECT_EQ(shown[2], c.theta1_shown);
        // The fitter keeps its fitted values.
        EXPECT_EQ(fit.get_tau(), c.tau);
        EXPECT_EQ(fit.get_theta0(), c.theta0);
        EXPECT_EQ(fit.get_theta(), c.theta1);
    }
}

// 24 copies of one sequence and 10 of another two sites apart: 321 pairs
// alike and 240 two apart, a sample that shows no expansion. The search ends
// at tau's floor, where theta1 weighs no class, so the section shows "N.A."
// for it and says why, never an expansion without bound (99999).
TEST(SuddenExpansionBounds, TheSectionShowsATheta1ThatTheFitDoesNotDetermineAsNotAvailable) {
    MismatchSample sample({321, 0, 240}, 4, 34);
    ann_missmatch fit(&sample, nullptr, nullptr);
    fit.init_data(0, 0, 0, 1.0);
    fit.num_boot = 0;
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    ASSERT_LE(fit.get_tau(), 0.001);
    EXPECT_EQ(fit.reported_tau, 0.0);
    EXPECT_EQ(fit.reported_theta1, kNotDetermined);
    EXPECT_NE(out.str().find("\nTheta1                              :         N.A.\n"
                             "Not determined by the fit (the same SSD at the floor and at the cap "
                             "of the search), no estimate: Theta1\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("99999"), std::string::npos) << out.str();
}

// ---------------------------------------------------------------------------
// The fit and its section

TEST(SuddenExpansionFit, SectionWithoutBootstrap) {
    const std::vector<double> freq =
        model_rows([](int i) { return sudden(2.0, 15.0, 8.0, i); }, 400);
    const std::vector<std::int64_t> counts = as_counts(freq, 1e7);
    std::int64_t pairs = 0;
    for (const std::int64_t c : counts) {
        pairs += c;
    }
    MismatchSample sample(counts, static_cast<int>(counts.size()) - 1);
    std::ostringstream log;
    ann_missmatch fit(&sample, nullptr, &log);
    fit.name = "pop";
    fit.init_data(0, 0, 0, 1.0);
    fit.num_boot = 0;
    std::ostringstream out;
    fit.solve_least_square_rh(out);

    EXPECT_NEAR(fit.get_tau(), 8.0, 0.08);
    EXPECT_NEAR(fit.get_theta0(), 2.0, 0.02);
    EXPECT_NEAR(fit.get_theta(), 15.0, 0.15);
    EXPECT_EQ(fit.not_converged, 0);
    EXPECT_EQ(log.str(), "");

    const std::vector<std::string> lines = split_lines(out.str());
    const int c = static_cast<int>(counts.size());
    ASSERT_EQ(static_cast<int>(lines.size()), 1 + 3 + 3 + (c + 1) + 1);
    EXPECT_EQ(lines[0], "");
    const std::regex estimate(R"((Tau|Theta0|Theta1) +: +\d+\.\d{3})");
    const double fitted[] = {fit.get_tau(), fit.get_theta0(), fit.get_theta()};
    const char* labels[] = {"Tau", "Theta0", "Theta1"};
    for (int k = 0; k < 3; ++k) {
        const std::string& line = lines[1 + k];
        EXPECT_TRUE(std::regex_match(line, estimate)) << line;
        EXPECT_EQ(line.size(), 38u + 12u) << line;
        EXPECT_EQ(line.substr(0, std::string(labels[k]).size()), labels[k]);
        EXPECT_NEAR(std::stod(line.substr(38)), fitted[k], 0.0005);
    }
    EXPECT_EQ(lines[4], "-----------------------------------------");
    EXPECT_EQ(lines[5], "        #Diff     Observed    Model Freq.");
    EXPECT_EQ(lines[6], lines[4]);
    for (int r = 1; r <= c + 1; ++r) {
        const std::string& line = lines[6 + r];
        ASSERT_EQ(line.size(), 39u) << line;
        EXPECT_EQ(std::stod(line.substr(0, 13)), r - 1);
        const double observed = r <= c ? static_cast<double>(counts[r - 1]) : 0.0;
        EXPECT_NEAR(std::stod(line.substr(13, 13)), observed, 0.05) << line;
        const double model = static_cast<double>(pairs) *
                             sudden(fit.get_theta0(), fit.get_theta(), fit.get_tau(), r - 1);
        EXPECT_NEAR(std::stod(line.substr(26, 13)), model, 0.05 + 1e-9 * static_cast<double>(pairs))
            << line;
    }
    EXPECT_EQ(lines.back(), lines[4]);

    // Without replicates only the observed SSD and raggedness are stored.
    EXPECT_EQ(fit.boot_results[0], fit.obs_ssd);
    EXPECT_EQ(fit.obs_ssd, fit.ssd);
    std::vector<double> rows_y;
    for (const std::int64_t count : counts) {
        rows_y.push_back(static_cast<double>(count));
    }
    rows_y.push_back(0.0);
    std::vector<double> x, y;
    const int n = fill_rows(rows_y, x, y) - 1;
    EXPECT_NEAR(fit.boot_results[2], fit.compute_raggedness_index(x.data(), y.data(), n), 1e-12);
    EXPECT_EQ(fit.boot_results[2], fit.raggedness);
    for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        EXPECT_EQ(fit.boot_results[k], 0.0) << k;
    }
}

TEST(SuddenExpansionFit, SectionSaysWhenTheSearchDidNotConverge) {
    MismatchSample sample({40, 120, 200, 150, 60, 10}, 7);
    std::ostringstream log;
    ann_missmatch fit(&sample, nullptr, &log);
    fit.init_data(0, 0, 0, 1.0);
    fit.max_steps = 1;
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    EXPECT_NE(out.str().find("\n\nLeast-square procedure to fit expected and observed"
                             "\nmismatch distribution did not converge after 1steps \n\n"
                             "-----"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(log.str().rfind("\t\tno convergence after 1 steps (#=", 0), 0u) << log.str();
}

// The fit tables print the observed classes whole, exact beyond the 2^53 pairs
// that a frequency times the total keeps: a sample of 2147483647 gene copies,
// 2^30 and 2^30 - 1 of two haplotypes one site apart, holds C(2^30, 2) +
// C(2^30 - 1, 2) = 1152921502459363329 pairs at 0 differences and 2^30 (2^30
// - 1) = 1152921503533105152 at 1, with the sudden and both spatial fits.
TEST(SuddenExpansionFit, FitTablesPrintTheObservedPairsWhole) {
    MismatchSample sample({1152921502459363329LL, 1152921503533105152LL}, 0, 2147483647.0);
    std::ostringstream sudden_out;
    ann_missmatch sudden(&sample, nullptr, nullptr);
    sudden.init_data(0, 0, 0, 1.0);
    sudden.solve_least_square_rh(sudden_out);
    std::ostringstream spatial_out;
    mismatchSpatialExpansion spatial(&sample, nullptr, nullptr);
    spatial.init_data(0, 0, 0, 0, 1.0);
    spatial.solve_least_square_spatial_expansion_3_par(spatial_out);
    spatial.solve_least_square_spatial_expansion_4_par(spatial_out);
    for (const std::string& text : {sudden_out.str(), spatial_out.str()}) {
        const std::vector<std::string> lines = split_lines(text);
        for (const char* row : {"1152921502459363329.0", "1152921503533105152.0"}) {
            size_t found = 0;
            for (const std::string& line : lines) {
                found += line.find(row) != std::string::npos ? 1 : 0;
            }
            EXPECT_EQ(found, text == sudden_out.str() ? 1u : 2u) << row << "\n" << text;
        }
    }
}

TEST(SuddenExpansionFit, UnusableResultStreamGetsNothing) {
    MismatchSample sample({40, 120, 200, 150, 60, 10}, 7);
    ann_missmatch fit(&sample, nullptr, nullptr);
    fit.init_data(0, 0, 0, 1.0);
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    fit.solve_least_square_rh(out);
    EXPECT_EQ(out.str(), "");
    EXPECT_GT(fit.get_tau(), 0.0);
}

// ---------------------------------------------------------------------------
// "glob_res.xl"

// Runs the body with the working directory in a fresh temporary folder.
class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_); }
    TempDir dir_;
    std::filesystem::path old_;
};

const char* const SUMMARY_HEADER =
    "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. "
    "5%\tTau (R-H)\tTheta1 (R-H)\tTheta0 (R-H)\n";

using SummaryFile = InTempDir;

TEST_F(SummaryFile, OnlyTheDefaultConstructionCreatesIt) {
    {
        MismatchSample sample({1, 2}, 0);
        ann_missmatch fit(&sample, nullptr, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists("glob_res.xl"));
    { ann_missmatch base(nullptr); }
    EXPECT_EQ(read_file("glob_res.xl"), SUMMARY_HEADER);
    { ann_missmatch again(nullptr); }
    EXPECT_EQ(read_file("glob_res.xl"), SUMMARY_HEADER);
}

TEST_F(SummaryFile, TheSpatialFitterCreatesItAndWritesNothingMore) {
    {
        MismatchSample sample({40, 120, 200, 150, 60, 10}, 7);
        mismatchSpatialExpansion fit(&sample, nullptr, nullptr);
        fit.init_data(0, 0, 0, 0, 1.0);
        fit.max_steps = 20;
        std::ostringstream out;
        fit.solve_least_square_spatial_expansion_3_par(out);
        EXPECT_EQ(read_file("glob_res.xl"), SUMMARY_HEADER);
    }
    EXPECT_EQ(read_file("glob_res.xl"), SUMMARY_HEADER);
    write_file("glob_res.xl", "kept\n");
    { mismatchSpatialExpansion again(nullptr, nullptr, nullptr); }
    EXPECT_EQ(read_file("glob_res.xl"), "kept\n");
}

TEST_F(SummaryFile, AnExistingFileIsLeftUnchanged) {
    write_file("glob_res.xl", "earlier line\n");
    { ann_missmatch base(nullptr); }
    EXPECT_EQ(read_file("glob_res.xl"), "earlier line\n");
}

} // namespace
