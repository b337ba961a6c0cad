/*
 * Fits a range-expansion model to an observed mismatch distribution by least squares, with either
 * one deme size throughout or a separate theta before the expansion. A solve call fits the
 * observed rows by a pattern search restarted from random points, settles the parameters for
 * reporting, then records and prints the fit; only the constant-size form goes on to bootstrap.
 * The objectives take no parameters: they read theta0, theta1, tau and M from the object and
 * refill classes_, so these must be set before an evaluation. Searches, refits and simulations all
 * work on those same members, while the reported_ members hold the settled estimates separately.
 */
#include "expansion/spatialexp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "expansion/pattern_move.h"
#include "foundation/random.h"
#include "popgen/popgen.h"

namespace {

// Values a parameter at or below 0 is evaluated with.
constexpr double SMALLEST_THETA = 0.01;
// Besides replacing non-positive values during evaluation, this and SMALLEST_THETA are the lower
// bounds given to the settle step, so both stages share the same floor.
constexpr double SMALLEST_M_TAU = 1e-5;
// Exponents from which the far terms of the expected frequency are dropped.
constexpr double FAR_EXPONENT = 300.0;
// Largest M and theta reported by the constant deme size fit: its search
// multiplies a step by 4 after each success and bounds neither, so on a
// distribution that hardly constrains them (a replicate of a few gene copies)
// they could run away to numbers of a hundred digits and more.
constexpr double LARGEST_M = 99999.0;
constexpr double LARGEST_THETA = 99999.0;
// Guess of M when no pair of gene copies is identical.
constexpr double GUESS_M_NO_IDENTICAL_PAIR = 100.0;

// The printed table and the bootstrap plan both take this rule and header, so a change here
// reaches both outputs.
constexpr const char* FIT_TABLE_RULE = "-------------------------------------------\n";
constexpr const char* FIT_TABLE_HEADER = "          #Diff     Observed    Model Freq.\n";

constexpr int RESTARTS_3_PAR = 3;
constexpr int RESTARTS_4_PAR = 10;

// Expected relative frequencies of classes 0 to last in a deme of an island
// model after a range expansion tau ago: theta = 2Nu after the expansion,
// theta_before the deme's theta before it, m = 2Nm. Class i has
// A_i + B S1_i - D S2_i with A_i = theta^i / a^(i+1), a = theta + m + 1,
// S1_i = sum_j tau^(i-j)/(i-j)! q^j (q = theta_before/(theta_before + 1)) and
// S2_i = sum_j tau^j/j! (theta/a)^(i-j); both sums are carried from class to
// class (S_i = ratio S_(i-1) + tau^i/i!). With `drop_far_d` the term D of
// lineages that stayed in the deme is dropped once its exponent exceeds 300.
void spatial_classes(int last, double theta, double theta_before, double m, double tau,
                     bool drop_far_d, std::vector<double>& out) {
    // Theta must be positive, since it divides both exponents. With theta, theta_before, m and tau
    // all 1, a is 3, b is about 0.104 and d about 0.0166, so class 0 is 0.333 + 0.104 - 0.0166,
    // about 0.421.
    const double a = theta + m + 1.0;
    const double migration_exponent = (m + 1.0) * tau / theta;
    // At the cutoff the dropped exponential is about 5e-131, negligible beside m, which the
    // callers keep above 0.
    const double inner = migration_exponent >= FAR_EXPONENT ? 0.0 : std::exp(-migration_exponent);
    const double b = std::exp(-tau) * (m + inner) / ((1.0 + theta_before) * (1.0 + m));
    const double stay_exponent = tau * a / theta;
    // Without drop_far_d the exponential is evaluated however large the exponent is, and it
    // reaches 0 by underflow only at much larger exponents.
    const double d =
        drop_far_d && stay_exponent > FAR_EXPONENT ? 0.0 : std::exp(-stay_exponent) / a;
    const double q = theta_before / (theta_before + 1.0);
    const double ratio = theta / a;
    // A negative last still leaves one element, so the size is never 0, but the loop then computes
    // nothing.
    out.resize(static_cast<size_t>(std::max(last, 0)) + 1);
    double term_a = 1.0 / a;
    double poisson = 1.0; // tau^i / i!
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i <= last; ++i) {
        if (i > 0) {
            term_a *= ratio;
            poisson *= tau / i;
        }
        // The Poisson term has to be advanced to class i before it is added. Starting both sums at
        // 0 makes them 1 for class 0. With tau = 2 and q = 0.5 the terms are 1, 2, 2 and s1 runs
        // 1, 2.5, 3.25, which equals 2 + 2 * 0.5 + 0.25 for class 2.
        s1 = q * s1 + poisson;
        s2 = ratio * s2 + poisson;
        out[i] = term_a + b * s1 - d * s2;
    }
}

} // namespace

// Both pointers are kept and used later, when samples are simulated, so the objects behind them
// must still exist then.
mismatchSpatialExpansion::mismatchSpatialExpansion(PopGenetics* pop_, settings* run_settings_,
                                                   std::ostream* log)
    : ann_missmatch(log) {
    summary_stream.reset();
    pop = pop_;
    run_settings = run_settings_;
}

// M is set here because the base initialiser does not receive it. The fits replace these starting
// values at each restart; they come back only if no restart gives an ssd below FLT_MAX.
void mismatchSpatialExpansion::init_data(const double& theta0_start, const double& theta1_start,
                                         const double& tau_start, const double& M_start,
                                         const double& fourth) {
    ann_missmatch::init_data(theta0_start, theta1_start, tau_start, fourth);
    M = M_start;
}

// Replacements are written to the members, not to local copies, so the search sees them. If M is
// 0.5 and the downward trial gives -0.5, the trial is evaluated at 1e-5 and, when accepted, M
// stays 1e-5. Small positive values are left as they are.
void mismatchSpatialExpansion::spatial_classes_3p(int last) {
    if (theta1 <= 0.0) {
        theta1 = SMALLEST_THETA;
        theta0 = SMALLEST_THETA;
    }
    if (M <= 0.0) {
        M = SMALLEST_M_TAU;
    }
    if (tau <= 0.0) {
        tau = SMALLEST_M_TAU;
    }
    spatial_classes(last, theta1, theta1, M, tau, true, classes_);
}

// Each theta is replaced on its own here, because theta0 is a free parameter. Note the argument
// order below: theta1 is the size after the expansion and theta0 the one before it.
void mismatchSpatialExpansion::spatial_classes_4p(int last) {
    if (theta0 <= 0.0) {
        theta0 = SMALLEST_THETA;
    }
    if (theta1 <= 0.0) {
        theta1 = SMALLEST_THETA;
    }
    if (M <= 0.0) {
        M = SMALLEST_M_TAU;
    }
    if (tau <= 0.0) {
        tau = SMALLEST_M_TAU;
    }
    spatial_classes(last, theta1, theta0, M, tau, false, classes_);
}

// Each call recomputes classes 0 to i, since the sums are carried upwards, and may replace
// non-positive parameters. i must not be negative.
double mismatchSpatialExpansion::f_i_spatial_exp_3p(const int& i) {
    spatial_classes_3p(i);
    return classes_[i];
}

double mismatchSpatialExpansion::f_i_spatial_exp_4p(const int& i) {
    spatial_classes_4p(i);
    return classes_[i];
}

// Row 0 carries no class, so n of 1 or less means there is nothing to compare. Otherwise one pass
// fills classes_ for all rows; it must come before ssd_over_rows, which is not handed the model
// values.
double mismatchSpatialExpansion::f_S_Spatial_Exp_3p(double* x, double* y, const int& n) {
    if (n <= 1) {
        return 0.0;
    }
    spatial_classes_3p(last_class_of_rows(x, n));
    return ssd_over_rows(x, y, n);
}

double mismatchSpatialExpansion::f_S_Spatial_Exp_4p(double* x, double* y, const int& n) {
    if (n <= 1) {
        return 0.0;
    }
    spatial_classes_4p(last_class_of_rows(x, n));
    return ssd_over_rows(x, y, n);
}

// Row r stands for class r - 1, so y[1] is the share of identical pairs and n must be at least 2.
// Shares 0.25, 0.5, 0.25 in rows 1 to 3 give a mean of 1 and a guess of M of 1 / 0.25 - 1 = 3.
mismatchSpatialExpansion::StartScale mismatchSpatialExpansion::start_scale(const double* y, int n) {
    StartScale scale{0.0, y[1] > 0.0 ? 1.0 / y[1] - 1.0 : GUESS_M_NO_IDENTICAL_PAIR};
    for (int r = 1; r < n; ++r) {
        scale.mean += (r - 1) * y[r];
    }
    return scale;
}

mismatchSpatialExpansion::Parameters mismatchSpatialExpansion::settle_3_par(double* x, double* y,
                                                                            int n) {
    // Steps below the tolerance are frozen; M's search converges once its
    // step is below 20 times the tolerance.
    const std::vector<SearchRange> ranges = {
        {SMALLEST_M_TAU, 0.0, tolerance, false, true},
        {SMALLEST_M_TAU, LARGEST_M, 20.0 * tolerance, false, true},
        {SMALLEST_THETA, LARGEST_THETA, tolerance, false, true},
    };
    // The order tau, M, theta1 is shared by the start values, the ranges and the setter, and
    // callers index the result by it. The setter also copies theta1 to theta0, keeping the deme
    // size constant.
    return settle_at_bounds(
        {tau, M, theta1}, ranges,
        [this](const Parameters& p) {
            tau = p[0];
            M = p[1];
            theta1 = p[2];
            theta0 = p[2];
        },
        [&] { return f_S_Spatial_Exp_3p(x, y, n); });
}

mismatchSpatialExpansion::Parameters mismatchSpatialExpansion::settle_4_par(double* x, double* y,
                                                                            int n) {
    // The four-parameter search caps nothing; its step measure takes a tenth
    // of theta0's step and a twentieth of M's.
    const std::vector<SearchRange> ranges = {
        {SMALLEST_M_TAU, 0.0, tolerance, false, true},
        {SMALLEST_THETA, 0.0, 10.0 * tolerance, false, true},
        {SMALLEST_THETA, 0.0, tolerance, false, true},
        {SMALLEST_M_TAU, 0.0, 20.0 * tolerance, false, true},
    };
    // The order here is tau, theta0, theta1, M, unlike the three-parameter version, where M comes
    // second.
    return settle_at_bounds(
        {tau, theta0, theta1, M}, ranges,
        [this](const Parameters& p) {
            tau = p[0];
            theta0 = p[1];
            theta1 = p[2];
            M = p[3];
        },
        [&] { return f_S_Spatial_Exp_4p(x, y, n); });
}

// The first steps for tau and M grow with the data: a mean of 4 gives a tau step of 2.5. Success
// multiplies a step by 4 and failure halves it, so 0.95 becomes 3.8 after a success and 1.9 after
// a following failure. A step frozen at 0 stays there for the rest of the restart.
int mismatchSpatialExpansion::restart_3_par(double* x, double* y, int n, int max_steps_,
                                            double tolerance_, const StartScale& scale) {
    double step_theta = 0.95;
    double step_tau = 0.5 + scale.mean / 2.0;
    double step_m = 0.5 + scale.guess_M / 2.0;
    double measure = 0.95;
    int iterations = 0;
    const auto objective = [&] { return f_S_Spatial_Exp_3p(x, y, n); };
    // theta0 follows theta1 in the constant deme size model.
    const auto follow = [&] { theta0 = theta1; };
    while (iterations < max_steps_ && measure > tolerance_) {
        // f is passed through the three moves in turn, so each later move must beat the value
        // reached by the earlier ones, not the one at the start of the iteration.
        double f = objective();
        const double old_theta = theta1;
        const double old_tau = tau;
        const double old_m = M;
        pattern_move(M, old_m, step_m, tolerance_, 4.0, f, objective);
        pattern_move(theta1, old_theta, step_theta, tolerance_, 4.0, f, objective, follow, follow,
                     follow);
        theta0 = theta1;
        pattern_move(tau, old_tau, step_tau, tolerance_, 4.0, f, objective);
        // With a tolerance of 0.001, a step of 0.019 for M counts as 0.00095 and no longer holds
        // the search open.
        measure = std::max({step_theta, step_tau, step_m / 20.0});
        ++iterations;
    }
    // The last trial may have been rejected, leaving classes_ for other parameters. Evaluating
    // again matches classes_ and ssd to the final values, and ssd is what keep_best_restart
    // compares.
    ssd = objective();
    return measure < tolerance_ ? 1 : 0;
}

// As ran3 draws between 0 and 1, theta1 starts below 5, and tau and M between half and twice their
// scale: a mean of 4 gives tau from 2 to 8. An own theta0 takes an extra draw before tau and M, so
// changing the order changes the starting points.
void mismatchSpatialExpansion::draw_start(const StartScale& scale, bool own_theta0) {
    long seed = 1;
    theta1 = 5.0 * ran3(&seed);
    theta0 = own_theta0 ? 2.0 * ran3(&seed) : theta1;
    tau = 1.5 * ran3(&seed) * scale.mean + scale.mean / 2.0;
    M = 1.5 * ran3(&seed) * scale.guess_M + scale.guess_M / 2.0;
}

// The restart callback must leave its result in ssd and the four parameter members and return 1 or
// 0 for convergence. The lowest ssd wins whether or not that restart converged, and a tie keeps
// the earlier one.
template <class Restart>
int mismatchSpatialExpansion::keep_best_restart(int restarts, const StartScale& scale,
                                                bool own_theta0, Restart&& restart) {
    // If no restart gets below this, as when each ssd is NaN, the parameters held before the first
    // draw are restored and ssd becomes FLT_MAX.
    double best_ssd = FLT_MAX;
    double best[4] = {theta0, theta1, tau, M};
    int converged = 0;
    for (int k = 0; k < restarts; ++k) {
        draw_start(scale, own_theta0);
        converged += restart();
        if (ssd < best_ssd) {
            best_ssd = ssd;
            best[0] = theta0;
            best[1] = theta1;
            best[2] = tau;
            best[3] = M;
        }
    }
    ssd = best_ssd;
    theta0 = best[0];
    theta1 = best[1];
    tau = best[2];
    M = best[3];
    return converged;
}

int mismatchSpatialExpansion::hook_jeeves_spatial_exp_3_par(double* x, double* y, const int& n,
                                                            const int& max_steps_,
                                                            const double& tolerance_) {
    const StartScale scale = start_scale(y, n);
    const int converged = keep_best_restart(RESTARTS_3_PAR, scale, false, [&] {
        return restart_3_par(x, y, n, max_steps_, tolerance_, scale);
    });
    M = std::min(M, LARGEST_M);
    // theta0 follows theta1 in this model.
    theta1 = std::min(theta1, LARGEST_THETA);
    theta0 = theta1;
    // One converged restart is enough here, whereas the four-parameter fit asks for all of them.
    not_converged = converged > 0 ? 0 : 1;
    return converged > 0 ? 1 : 0;
}

// The growth factor is 1, so a step keeps its length on success and is halved on failure; it never
// exceeds its starting value. The starting steps are fixed and do not depend on the data.
int mismatchSpatialExpansion::restart_4_par(double* x, double* y, int n, int max_steps_,
                                            double tolerance_) {
    double step_theta1 = 0.95;
    double step_theta0 = 1.0;
    double step_tau = 0.89;
    double step_m = 1.1;
    double measure = 0.95;
    int iterations = 0;
    const auto objective = [&] { return f_S_Spatial_Exp_4p(x, y, n); };
    const auto none = [] {};
    while (iterations < max_steps_ && measure > tolerance_) {
        double f = objective();
        const double old_theta1 = theta1;
        const double old_theta0 = theta0;
        const double old_tau = tau;
        const double old_m = M;
        // A lower trial theta1 lowers theta0 with it; both return together
        // when the trial fails.
        pattern_move(
            theta1, old_theta1, step_theta1, tolerance_, 1.0, f, objective, none,
            [&] {
                // With theta0 at 1.8 and theta1 at 2.0, a step of 0.95 makes the downward trial
                // 1.05 and pulls theta0 to 1.05. Without the restore, a rejected trial would leave
                // theta0 lowered.
                if (theta1 < theta0) {
                    theta0 = theta1;
                }
            },
            [&] { theta0 = old_theta0; });
        pattern_move(tau, old_tau, step_tau, tolerance_, 1.0, f, objective);
        pattern_move(M, old_m, step_m, tolerance_, 1.0, f, objective);
        pattern_move(theta0, old_theta0, step_theta0, tolerance_, 1.0, f, objective);
        // The divisors match the tolerances in settle_4_par: the search can end while theta0's
        // step is still up to 10 times the tolerance and M's up to 20 times.
        measure = std::max({step_theta1, step_theta0 / 10.0, step_tau, step_m / 20.0});
        ++iterations;
    }
    ssd = objective();
    // Reaching the step limit is not a failure in itself; the restart counts as converged if the
    // measure has come down to the tolerance by then.
    if (measure > tolerance_) {
        log_no_convergence(iterations, measure);
        return 0;
    }
    return 1;
}

int mismatchSpatialExpansion::hook_jeeves_spatial_exp_4_par(double* x, double* y, const int& n,
                                                            const int& max_steps_,
                                                            const double& tolerance_) {
    const int converged = keep_best_restart(RESTARTS_4_PAR, start_scale(y, n), true, [&] {
        return restart_4_par(x, y, n, max_steps_, tolerance_);
    });
    return converged == RESTARTS_4_PAR ? 1 : 0;
}

void mismatchSpatialExpansion::solve_least_square_spatial_expansion_3_par(std::ostream& out) {
    Rows rows;
    int n = 0;
    std::int64_t total = 0;
    // When this fails the method ends before anything is settled or printed, and the reported_
    // members keep their earlier values.
    if (!fit_observed_rows(rows, n, total, out, [this](double* x, double* y, int rows_n) {
            return hook_jeeves_spatial_exp_3_par(x, y, rows_n, max_steps, tolerance);
        })) {
        return;
    }

    const std::string rule(63, '=');
    if (out) {
        out << "\n\n"
            << rule << "\n"
            << "Parameters of the spatial expansion assuming constant deme size\n"
            << rule << "\n\n";
    }
    if (not_converged) {
        out << "\nLeast-square procedure to fit expected to observed mismatch distribution\n"
            << "did not converge after " << max_steps << " steps\n"
            << "\n";
    }
    const Parameters reported = settle_3_par(rows.x.data(), rows.y.data(), n);
    reported_tau = reported[0];
    reported_M = reported[1];
    reported_theta1 = reported[2];
    reported_theta0 = reported[2];
    write_estimate(out, "\nTau                                 : ", reported_tau);
    write_estimate(out, "\nTheta                               : ", reported_theta1);
    write_estimate(out, "\nM                                   : ", reported_M);
    out << "\n";
    // The names must follow the order returned by settle_3_par, or a note would be attached to the
    // wrong parameter.
    write_bound_note(out, {"Tau", "M", "Theta"}, reported);

    // This comes before both branches because each of them takes rows.e along with the observed
    // rows.
    record_observed_fit(rows, n, [this](int i) { return f_i_spatial_exp_3p(i); });
    if (num_boot <= 0 || failed) {
        write_fit_table(out, rows.x.data(), rows.y.data(), rows.e.data(), n, total, FIT_TABLE_RULE,
                        FIT_TABLE_HEADER);
    } else {
        make_bootstrap_spatial_exp(rows.x.data(), rows.y.data(), rows.e.data(), n, max_classes, out,
                                   total);
    }
    // Cleared so that a failure in this call does not make the next one skip its bootstrap.
    failed = 0;
}

void mismatchSpatialExpansion::solve_least_square_spatial_expansion_4_par(std::ostream& out) {
    Rows rows;
    int n = 0;
    std::int64_t total = 0;
    if (!fit_observed_rows(rows, n, total, out, [this](double* x, double* y, int rows_n) {
            return hook_jeeves_spatial_exp_4_par(x, y, rows_n, max_steps, tolerance);
        })) {
        return;
    }

    const Parameters reported = settle_4_par(rows.x.data(), rows.y.data(), n);
    reported_tau = reported[0];
    reported_theta0 = reported[1];
    reported_theta1 = reported[2];
    reported_M = reported[3];
    if (out) {
        out << "\n\nParameters of the spatial expansion assuming different deme size before "
               "(theta0) and after (theta1) expansion\n"
            << std::string(109, '-') << "\n\n";
        if (not_converged) {
            out << "\nLeast square procedure to fit model mismatch distribution\n"
                << "and observed distribution did not converge after " << max_steps << "\n"
                << "steps\n"
                << "\n";
        }
        write_estimate(out, "\nTau                                 : ", reported_tau);
        write_estimate(out, "\nTheta0                              : ", reported_theta0);
        write_estimate(out, "\nTheta1                              : ", reported_theta1);
        write_estimate(out, "\nM                                   : ", reported_M);
        out << "\n";
        write_bound_note(out, {"Tau", "Theta0", "Theta1", "M"}, reported);
    }

    // The four-parameter class function has to be used here, as the other would ignore theta0. The
    // table follows directly, whatever num_boot is.
    record_observed_fit(rows, n, [this](int i) { return f_i_spatial_exp_4p(i); });
    write_fit_table(out, rows.x.data(), rows.y.data(), rows.e.data(), n, total, FIT_TABLE_RULE,
                    FIT_TABLE_HEADER);
    failed = 0;
}

// Turns the fitted values into simulation units. As theta = 2Nu, mu is theta1 / (2N): theta1 = 4
// with pop_size 1000 gives 0.002. With tau = 2ut, tau / theta1 is the time since the expansion in
// units of N generations, so tau = 6 gives 1.5. M = 2Nm is halved to Nm. theta1 must not be 0.
int mismatchSpatialExpansion::simulate_spatial_exp(double* x, double* y, int& /*n*/) {
    return simulate_with(x, y, [this] {
        const double mu = 0.5 * theta1 / static_cast<double>(pop_size);
        return pop->simulate_range_exp(mu, num_sim_sites, MUT_INFINITE_ALLELES, EQUAL_RATES_SHAPE,
                                       EQUAL_RATES_VALUE, EQUAL_RATES_SHARE, UNUSED_TRANSITION,
                                       tau / theta1, M / 2.0, pop_size, run_settings);
    });
}

void mismatchSpatialExpansion::make_bootstrap_spatial_exp(double* x, double* y, double* e, int& n,
                                                          const int& size, std::ostream& out,
                                                          std::int64_t total) {
    BootstrapPlan plan;
    plan.place = "mismatchSpatialExpansion::make_bootstrap";
    plan.fit = "the spatial expansion fit";
    // A build of the range expansion keeps the lineages of the sampled deme and its emigrants.
    plan.work_lists = 2;
    plan.fit_rule = FIT_TABLE_RULE;
    plan.fit_header = FIT_TABLE_HEADER;
    plan.mean_heading = "\n---------------------\n\n";
    plan.mean_tag = "mismatchSpatialExp";
    plan.region_heading = "\nConfidence region for the observed mismatch:\n";
    plan.region_tag = "mismatchSpatialExpCI";
    // Labels, storage positions and the arrays exchanged by the callbacks below all run tau, M,
    // theta. Reordering one means reordering all of them, including stored_at, whose positions are
    // not ascending for that reason.
    plan.labels = {"Tau:", "M:", "Theta:"};
    plan.stored_at = {4, 12, 8};
    plan.parameters = [this] { return std::array<double, 3>{tau, M, theta1}; };
    // theta0 follows theta in the constant deme size model.
    plan.set_parameters = [this](const std::array<double, 3>& p) {
        tau = p[0];
        M = p[1];
        theta1 = p[2];
        theta0 = p[2];
    };
    // Kept apart from the parameters callback because a refit overwrites tau, M and both thetas
    // but does not touch the reported_ members.
    plan.reported = [this] {
        return std::array<double, 3>{reported_tau, reported_M, reported_theta1};
    };
    plan.settle = [this](double* sx, double* sy, int sn) {
        const Parameters p = settle_3_par(sx, sy, sn);
        return std::array<double, 3>{p[0], p[1], p[2]};
    };
    plan.simulate = [this](double* sx, double* sy, int& sn) {
        return simulate_spatial_exp(sx, sy, sn);
    };
    // The refit draws its own starting points.
    plan.refit = [this](double* sx, double* sy, int sn) {
        return hook_jeeves_spatial_exp_3_par(sx, sy, sn, max_steps, tolerance);
    };
    run_bootstrap(x, y, e, n, size, out, total, plan);
}
