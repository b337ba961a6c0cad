/*
 * Fits the sudden expansion model to a sample's mismatch counts by least squares and writes the
 * result section. The whole fit starts in solve_least_square_rh: it loads the counts as relative
 * frequencies, searches the three parameters, decides which estimates stand at a bound, then
 * records the expected frequencies and prints a table or starts the bootstrap. Each SSD goes
 * through sudden_classes, which fills the shared classes_ vector from theta0, theta1 and tau and
 * may clamp those members as it does so. Row r of the arrays stands for class r - 1, and sums over
 * rows stop before row n, the empty class on top.
 */
#include "expansion/expdem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <new>
#include <string>
#include <system_error>

#include "expansion/pattern_move.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "popgen/popgen.h"

namespace {

constexpr const char* SUMMARY_FILE = "glob_res.xl";
constexpr const char* SUMMARY_HEADER =
    "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value"
    "\tSignif. 5%\tTau (R-H)\tTheta1 (R-H)\tTheta0 (R-H)\n";

// Starting values of the sudden expansion search.
constexpr double START_THETA0 = 1.0;
// The start has theta1 above theta0 and tau above 0, so the first evaluation uses the full
// expansion formula and not the equilibrium branch of sudden_classes.
constexpr double START_THETA1 = 5.0;
constexpr double START_TAU = 3.0;
// Initial step sizes of the sudden expansion search.
constexpr double STEP_THETA1 = 10.0;
// This step and that of tau are judged as absolute sizes, while the theta1 step is judged relative
// to theta1 + 1.
constexpr double STEP_THETA0 = 0.9;
constexpr double STEP_TAU = 1.0;
// Smallest value a parameter is evaluated with.
constexpr double SMALLEST_PARAMETER = 1e-7;
// Two SSDs that differ by at most this share of the fitted SSD (and this
// much more, for a fit without deviation) are the same fit.
constexpr double SAME_FIT_SHARE = 1e-6;
constexpr double SAME_FIT_ABSOLUTE = 1e-12;
constexpr const char* PREPARE_ROWS_PLACE = "ann_missmatch::prepare_rows()";

constexpr const char* FIT_TABLE_RULE = "-----------------------------------------\n";
constexpr const char* FIT_TABLE_HEADER = "        #Diff     Observed    Model Freq.\n";

} // namespace

ann_missmatch::ann_missmatch(PopGenetics* pop_, settings* run_settings_, std::ostream* log)
    : pop(pop_), run_settings(run_settings_), log_stream(log) {}

ann_missmatch::ann_missmatch(std::ostream* log) : log_stream(log) {
    std::error_code ec;
    // Looked up before the open, which creates a missing file: asked afterwards, the answer would
    // be yes each time and no file would get its header. The link itself is examined, so a link to
    // nothing also counts as existing.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(SUMMARY_FILE, ec));
    summary_stream = std::make_unique<std::ofstream>();
    if (open_append_file_or_warn(*summary_stream, SUMMARY_FILE, "ann_missmatch::ann_missmatch()") &&
        !existed) {
        *summary_stream << SUMMARY_HEADER;
    }
}

void ann_missmatch::init_data(const double& theta0_start, const double& theta1_start,
                              const double& tau_start, const double& /*fourth*/) {
    // These three values do not reach the search of solve_least_square_rh, because
    // read_mismatch_pop puts its own starting values in their place. The step limit and the
    // tolerance set below do stay in force.
    theta0 = theta0_start;
    theta1 = theta1_start;
    tau = tau_start;
    pop_size = DEFAULT_POP_SIZE;
    max_steps = DEFAULT_MAX_STEPS;
    tolerance = DEFAULT_TOLERANCE;
}

std::ostream* ann_missmatch::usable_log() const {
    return log_stream != nullptr && log_stream->good() ? log_stream : nullptr;
}

// With pairs in classes 0 to 7 and none higher, c is 7 and n is 9: rows 1 to 8 hold the counts and
// row 9 is the empty class 8. A sample without pairs gives n = 2 and total = 0.
void ann_missmatch::read_mismatch_pop(double* x, double* y, int& n, std::int64_t& total) {
    theta0 = START_THETA0;
    theta1 = START_THETA1;
    tau = START_TAU;
    num_sim_sites = DEFAULT_SIM_SITES;
    total = 0;

    static const std::vector<std::int64_t> no_counts;
    const std::vector<std::int64_t>& counts = pop != nullptr ? pop->obs_mismatch() : no_counts;
    const int last_class = max_classes - 1; // highest class that has a row
    // Classes outside the vector count as 0, since the expected maximum may lie above the last
    // observed class.
    const auto count = [&counts](int k) -> std::int64_t {
        return k >= 0 && k < static_cast<int>(counts.size()) ? counts[k] : 0;
    };

    // Every observed class is fitted: the start is the highest observed class
    // or the highest expected class, whichever is larger, within the rows.
    int start = pop != nullptr ? std::max(pop->exp_max_mismatch(), pop->max_mismatch()) : 0;
    start = std::min(start, last_class);
    int c = start;
    while (c > 0 && count(c) == 0) {
        --c;
    }
    n = c + 2;
    n_rows = n;
    observed_counts.assign(static_cast<size_t>(n) + 1, 0);
    for (int r = 1; r <= c + 1; ++r) {
        x[r] = r - 1;
        y[r] = static_cast<double>(count(r - 1));
        observed_counts[static_cast<size_t>(r)] = count(r - 1);
        total += count(r - 1);
    }
    // With pairs in class 499, n is 501 and exceeds last_class, so the loop has to run to the
    // larger of the two for row n to be filled.
    for (int r = c + 2; r <= std::max(last_class, n); ++r) {
        x[r] = r - 1;
        y[r] = 0.0;
    }

    // These pairs are not added to total, so the relative frequencies of the fitted rows still sum
    // to 1.
    std::int64_t beyond = 0;
    for (int k = last_class + 1; k < static_cast<int>(counts.size()); ++k) {
        beyond += counts[k];
    }
    if (beyond > 0) {
        if (std::ostream* log = usable_log()) {
            *log << "\t\tMismatch fit of sample " << name << ": " << beyond
                 << " pair(s) with more than " << last_class
                 << " differences are left out of the fit\n";
        }
    }
}

// A geometric distribution: theta = 1 gives 1/2, 1/4, 1/8 for classes 0, 1, 2.
double ann_missmatch::f_Watt(const double& theta, const int& i) const {
    if (i == 0) {
        return 1.0 / (theta + 1.0);
    }
    return std::pow(theta / (theta + 1.0), i) / (theta + 1.0);
}

// Fills classes_ in a single pass for all rows of an evaluation. The clamps act on the members, so
// a search trial that steps out of range continues from the clamped value.
void ann_missmatch::sudden_classes(int last) {
    if (theta0 <= 0.0) {
        theta0 = SMALLEST_PARAMETER;
    }
    classes_.resize(static_cast<size_t>(std::max(last, 0)) + 1);
    // Without elapsed time or without growth, the model is the equilibrium distribution at theta0.
    // A theta1 below theta0 is raised to it, so the order theta0 <= theta1 holds on return.
    if (tau <= 0.0 || theta0 > theta1) {
        if (tau <= 0.0) {
            tau = SMALLEST_PARAMETER;
        }
        if (theta0 > theta1) {
            theta1 = theta0;
        }
        for (int i = 0; i <= last; ++i) {
            classes_[i] = f_Watt(theta0, i);
        }
        return;
    }
    // F_i(theta1) + C sum_j tau^j/j! (F_{i-j}(theta0) - F_{i-j}(theta1)): with
    // F_k(theta) = p^k / (theta + 1), each sum over j is g_i = p g_{i-1} +
    // tau^i/i!, carried from class to class.
    const double p0 = theta0 / (theta0 + 1.0);
    const double p1 = theta1 / (theta1 + 1.0);
    // The division is defined: theta0 is above 0 here and theta1 is no smaller.
    const double c = std::exp(-tau * (theta1 + 1.0) / theta1);
    double poisson = 1.0; // tau^i / i!
    double g0 = 0.0;
    double g1 = 0.0;
    double after = 1.0 / (theta1 + 1.0); // F_i(theta1)
    // With theta0 = 1, theta1 = 5 and tau = 3, c is exp(-3.6), about 0.0273, and class 0 becomes
    // 1/6 + 0.0273 (1/2 - 1/6), about 0.176.
    for (int i = 0; i <= last; ++i) {
        if (i > 0) {
            poisson *= tau / i;
            after *= p1;
        }
        g0 = p0 * g0 + poisson;
        g1 = p1 * g1 + poisson;
        classes_[i] = after + c * (g0 / (theta0 + 1.0) - g1 / (theta1 + 1.0));
    }
}

// Recomputes classes 0 to i on each call, with the same clamps; a caller that needs many classes
// at once is better served by sudden_classes.
double ann_missmatch::f_i_exp(const int& i) {
    sudden_classes(i);
    return classes_[i];
}

double ann_missmatch::ssd_over_rows(const double* x, const double* y, int n) const {
    double sum = 0.0;
    for (int r = 1; r < n; ++r) {
        // The class comes from x[r], not from r, so classes_ must already reach the highest class
        // of these rows; f_SRod_Harp sees to that through last_class_of_rows.
        const double d = classes_[static_cast<size_t>(x[r])] - y[r];
        sum += d * d;
    }
    return sum;
}

int ann_missmatch::last_class_of_rows(const double* x, int n) {
    int last = 0;
    for (int r = 1; r < n; ++r) {
        last = std::max(last, static_cast<int>(x[r]));
    }
    return last;
}

double ann_missmatch::f_SRod_Harp(double* x, double* y, const int& n) {
    if (n <= 1) {
        return 0.0;
    }
    sudden_classes(last_class_of_rows(x, n));
    return ssd_over_rows(x, y, n);
}

// Each pass moves theta1, then theta0, then tau, with the others held except where the order
// theta0 <= theta1 forces one along. The step sizes live across passes, and the search ends once
// all of them are small enough or the passes run out.
int ann_missmatch::hook_jeeves_rh(double* x, double* y, const int& n, const int& max_steps_,
                                  const double& tolerance_) {
    double step1 = STEP_THETA1;
    double step0 = STEP_THETA0;
    double step_tau = STEP_TAU;
    double measure = 1.0;
    int iterations = 0;
    const auto objective = [&] { return f_SRod_Harp(x, y, n); };
    const auto none = [] {};
    while (iterations < max_steps_ && measure > tolerance_) {
        double f = objective();
        // All three are taken before the first move, so old0 is theta0 as the pass began, even if
        // the theta1 move has since pulled it down.
        const double old0 = theta0;
        const double old1 = theta1;
        const double old_tau = tau;
        // A lower theta1 drags theta0 down with it, a higher theta0 drags
        // theta1 up; a failed trial returns only the moved parameter.
        pattern_move(
            theta1, old1, step1, tolerance_, 4.0, f, objective, none,
            [&] {
                if (theta0 > theta1) {
                    theta0 = theta1;
                }
            },
            none);
        pattern_move(
            theta0, old0, step0, tolerance_, 4.0, f, objective,
            [&] {
                if (theta0 > theta1) {
                    theta1 = theta0;
                }
            },
            none, none);
        pattern_move(tau, old_tau, step_tau, tolerance_, 4.0, f, objective);
        // A theta1 step of 0.05 at theta1 = 99 counts as 0.0005, below the default tolerance of
        // 0.001, whereas the same step in theta0 or tau would keep the search going.
        measure = std::max({step1 / (theta1 + 1.0), step0, step_tau});
        ++iterations;
    }
    if (measure > tolerance_) {
        log_no_convergence(iterations, measure);
    }
    // Evaluated anew at the final parameters, and before theta1 is cut to its cap: ssd, and the
    // obs_ssd copied from it, belong to the theta1 that the search reached.
    ssd = objective();
    if (theta1 > kLargestTheta1) {
        theta1 = kLargestTheta1;
    }
    return measure <= tolerance_ ? 1 : 0;
}

double ann_missmatch::compute_raggedness_index(double* /*x*/, double* y, int count) const {
    double r = 0.0;
    for (int k = 2; k <= count; ++k) {
        const double d = y[k] - y[k - 1];
        r += d * d;
    }
    // The drop from the last class to nothing counts as one more step; the rise into the first
    // class does not.
    r += y[count] * y[count];
    double sum = 0.0;
    for (int k = 1; k <= count; ++k) {
        sum += y[k];
    }
    // Dividing by the squared sum makes counts and frequencies agree: counts 1, 2, 1 give 3 / 16 =
    // 0.1875, as do 0.25, 0.5, 0.25. All-empty rows skip the division and give 0.
    if (sum > 0.0) {
        r /= sum * sum;
    }
    return r;
}

// There is no division by the sum of y, so y must hold relative frequencies; with raw counts the
// result would be the total of differences.
double ann_missmatch::calc_mean_mssm(double* x, double* y, const int& n) const {
    double mean = 0.0;
    for (int r = 1; r < n; ++r) {
        mean += x[r] * y[r];
    }
    return mean;
}

void ann_missmatch::report_no_memory(const char* place, const std::string& why,
                                     const char* not_computed) {
    const std::string detail =
        "sample " + std::string(name.c_str()) + ": " + why + "; " + not_computed;
    E.report(ERROR, place, MessageCode::NOT_ENOUGH_MEMORY, my_string(detail.c_str()));
    // Standard error repeats it once the project has run: the run goes on without what it
    // could not compute.
    keep_analysis_left_undone(detail);
    failed = 1;
}

int ann_missmatch::prepare_rows(Rows& rows, int& n, std::int64_t& total, std::ostream& out) {
    try {
        // The extra room is needed: row n can be max_classes + 1 when the highest class that has a
        // row is occupied.
        const size_t size = static_cast<size_t>(max_classes) + 10;
        rows.x.assign(size, 0.0);
        rows.y.assign(size, 0.0);
        rows.e.assign(size, 0.0);
    } catch (const std::bad_alloc&) {
        const std::string why = "not enough memory for the classes of the mismatch distribution";
        report_no_memory(PREPARE_ROWS_PLACE, why, "the fit is not computed");
        out << "\nNo fit computed: " << why << "\n";
        return 0;
    }
    read_mismatch_pop(rows.x.data(), rows.y.data(), n, total);
    // With no pairs counted the rows stay 0, which avoids dividing 0 by 0.
    if (total > 0) {
        for (int r = 0; r <= n; ++r) {
            rows.y[r] /= static_cast<double>(total);
        }
    }
    return 1;
}

void ann_missmatch::write_estimate(std::ostream& out, const char* label, double value) {
    // The width comes after the label because it applies only to the next item written.
    out << std::fixed << std::showpoint << std::right << std::setprecision(3) << label
        << std::setw(12);
    if (not_determined(value)) {
        out << "N.A.";
    } else {
        out << value;
    }
}

void ann_missmatch::write_fit_table(std::ostream& out, const double* x, const double* y,
                                    const double* e, int n, std::int64_t total, const char* rule,
                                    const char* header) const {
    const double t = static_cast<double>(total);
    out << std::fixed << std::showpoint << std::right << rule << header << rule
        << std::setprecision(1);
    // Row n is printed too, although the SSD leaves it out, so the table ends with the empty class
    // above the observed ones.
    for (int r = 1; r <= n; ++r) {
        out << column(x[r], 13);
        write_observed_cell(out, r, t * y[r]);
        out << column(t * e[r], 13) << "\n";
    }
    out << rule;
}

void ann_missmatch::write_observed_cell(std::ostream& out, int r, double scaled) const {
    if (r >= 0 && static_cast<size_t>(r) < observed_counts.size()) {
        // A whole number of pairs, with the table's one decimal.
        out << column(std::to_string(observed_counts[static_cast<size_t>(r)]) + ".0", 13);
    } else {
        out << column(scaled, 13);
    }
}

void ann_missmatch::log_no_convergence(int iterations, double measure) {
    if (std::ostream* log = usable_log()) {
        *log << "\t\t";
        // A bootstrap replicate's refit is no fit of the observed sample: the line says whose it
        // was, and that the replicate is left out.
        if (bootstrap_replicate > 0) {
            *log << "sample " << name << ", bootstrap replicate " << bootstrap_replicate << ": ";
        }
        *log << "no convergence after " << iterations << " steps (#=" << measure << ")";
        if (bootstrap_replicate > 0) {
            *log << "; the replicate is not used";
        }
        *log << "\n";
    }
    // Set whether or not there is a usable log, since the result section depends on it.
    not_converged = 1;
}

// Each parameter is tested alone against its floor and cap, with the others at their fitted
// values. The order of values, ranges and the vector handed to set must be the same.
ann_missmatch::Parameters
ann_missmatch::settle_at_bounds(const Parameters& values, const std::vector<SearchRange>& ranges,
                                const std::function<void(const Parameters&)>& set,
                                const std::function<double()>& objective) {
    set(values);
    const double fitted_ssd = objective();
    const double same = SAME_FIT_SHARE * std::fabs(fitted_ssd) + SAME_FIT_ABSOLUTE;
    // The fit does not tell parameter k at `to` from its fitted value: the SSD with it moved
    // there, the others as fitted, is the fitted SSD.
    const auto same_fit_at = [&](size_t k, double to) {
        Parameters moved = values;
        moved[k] = to;
        set(moved);
        return std::fabs(objective() - fitted_ssd) <= same;
    };
    Parameters reported = values;
    for (size_t k = 0; k < values.size() && k < ranges.size(); ++k) {
        const SearchRange& range = ranges[k];
        const double v = values[k];
        // With a tolerance of 0.001, a fitted theta1 of 99900 has a step of about 99.9 and so
        // already counts as at the cap of 99999, while tau uses the plain 0.001.
        const double step = range.relative_step ? range.step * (std::fabs(v) + 1.0) : range.step;
        const bool near_floor = v <= range.floor + step;
        const bool has_cap = range.cap > 0.0;
        const bool like_cap = has_cap && (v >= range.cap - step || same_fit_at(k, range.cap));
        // Where a clamp ties the parameter to another one at its floor, the SSD there is that
        // of the tie: it still tells whether the parameter changes the fit at all. It is asked
        // only where it can change what is reported.
        const bool like_floor =
            near_floor || ((like_cap || range.compare_at_floor) && same_fit_at(k, range.floor));
        // Tested first, because a parameter that fits equally well at both ends would otherwise be
        // reported as 0 or as the cap. With tau near 0, for example, theta1 hardly changes the SSD
        // anywhere.
        if (like_cap && like_floor) {
            reported[k] = kNotDetermined;
        } else if (near_floor || (like_floor && range.compare_at_floor)) {
            // A tau of 0.0005 lies within 0.001 of its floor and is reported as 0.
            reported[k] = kFitFloorShown;
        } else if (like_cap) {
            reported[k] = range.cap;
        }
    }
    set(values);
    // The trials have moved the fitter's parameters, so the fitted values are put back before
    // returning; the expected frequencies and the bootstrap start from them.
    return reported;
}

ann_missmatch::Parameters ann_missmatch::settle_sudden(double* x, double* y, int n) {
    // Steps below the tolerance are frozen: tau and theta0 move by no less,
    // theta1 by no less than the tolerance times theta1 + 1. theta1 has the
    // floor of theta0, which drags it along below theta0.
    const std::vector<SearchRange> ranges = {
        {SMALLEST_PARAMETER, 0.0, tolerance, false, true},
        {SMALLEST_PARAMETER, 0.0, tolerance, false, true},
        {SMALLEST_PARAMETER, kLargestTheta1, tolerance, true, false},
    };
    return settle_at_bounds(
        {tau, theta0, theta1}, ranges,
        [this](const Parameters& p) {
            // The positions are tau, theta0, theta1, as in the ranges above and in the caller that
            // unpacks the result.
            tau = p[0];
            theta0 = p[1];
            theta1 = p[2];
        },
        [&] { return f_SRod_Harp(x, y, n); });
}

void ann_missmatch::write_bound_note(std::ostream& out, const std::vector<const char*>& names,
                                     const Parameters& reported) {
    std::string capped;
    std::string undetermined;
    const auto add_name = [](std::string& listed, const char* parameter) {
        listed += (listed.empty() ? "" : ", ") + std::string(parameter);
    };
    for (size_t k = 0; k < names.size() && k < reported.size(); ++k) {
        // A parameter reported as 0 enters neither list, since it counts as an estimate.
        if (not_determined(reported[k])) {
            add_name(undetermined, names[k]);
        } else if (at_search_cap(reported[k])) {
            add_name(capped, names[k]);
        }
    }
    if (!out) {
        return;
    }
    if (!capped.empty()) {
        out << "At the cap of the search (" << static_cast<int>(kLargestTheta1)
            << "), no estimate: " << capped << "\n";
    }
    if (!undetermined.empty()) {
        out << "Not determined by the fit (the same SSD at the floor and at the cap of the "
               "search), no estimate: "
            << undetermined << "\n";
    }
}

void ann_missmatch::solve_least_square_rh(std::ostream& out) {
    Rows rows;
    int n = 0;
    std::int64_t total = 0;
    if (!fit_observed_rows(rows, n, total, out, [this](double* x, double* y, int rows_n) {
            return hook_jeeves_rh(x, y, rows_n, max_steps, tolerance);
        })) {
        // prepare_rows has already reported the failure and written it to the section.
        return;
    }
    // Only the reported_ fields take the bounds; theta0, theta1 and tau keep the fitted values, so
    // the getters can differ from what the section shows.
    const Parameters reported = settle_sudden(rows.x.data(), rows.y.data(), n);
    reported_tau = reported[0];
    reported_theta0 = reported[1];
    reported_theta1 = reported[2];
    if (out) {
        write_estimate(out, "\nTau                                 : ", reported_tau);
        write_estimate(out, "\nTheta0                              : ", reported_theta0);
        write_estimate(out, "\nTheta1                              : ", reported_theta1);
        out << "\n";
        write_bound_note(out, {"Tau", "Theta0", "Theta1"}, reported);
    }
    // A warning only: the estimates stand above it, and the table or bootstrap still follows.
    if (not_converged && out) {
        out << "\nLeast-square procedure to fit expected and observed"
            << "\nmismatch distribution did not converge after " << max_steps << "steps \n"
            << "\n";
    }
    // Has to come before both branches below, as it fills rows.e, which the table prints and the
    // bootstrap receives, and stores the observed SSD and raggedness in boot_results.
    record_observed_fit(rows, n, [this](int i) { return f_i_exp(i); });
    if (num_boot <= 0) {
        write_fit_table(out, rows.x.data(), rows.y.data(), rows.e.data(), n, total, FIT_TABLE_RULE,
                        FIT_TABLE_HEADER);
    } else {
        make_bootstrap(rows.x.data(), rows.y.data(), rows.e.data(), n, max_classes, out, total);
    }
}
