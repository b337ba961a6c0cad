// ann_missmatch: the fit of the sudden (demographic) expansion model to the
// observed mismatch distribution of one sample: theta0 before and theta1 after
// the expansion, tau the time since it, estimated by least squares with a
// coordinate pattern search; also Harpending's raggedness index and the
// sample's result section. One object, a local of the sample analysis, serves
// one fit of one sample; it is also the base of the spatial expansion fitter.
// It does not own the sample or the settings; it owns the "glob_res.xl" stream
// that its default construction opens.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/errors.h"

class PopGenetics;
class settings;

// The largest theta1 that the fit reports, in the fit and in each bootstrap
// replicate: a search that runs beyond it (a distribution that hardly bounds
// theta1 from above) stops there, so that a theta1 of this value is the bound
// and no estimate.
inline constexpr double kLargestTheta1 = 99999.0;

// The bytes that the counting of the pairs of one simulated sample of `leaves` gene copies on
// `sites` sites takes at its peak, once the classes of identical leaves are made, with `rows`
// rows of pair counts: the first leaf and the size of each class, room being kept for one class
// per leaf, the most there can be; the polymorphic sites; each class's states renumbered as one
// byte a site; and a column of states with its distinct values while they are renumbered.
double pair_counting_bytes(double leaves, int sites, int rows);

// How a fitted parameter is reported, in the section, the summary table and
// the batch lines. A value at the floor of its search (the value at which a
// move to 0 or below is evaluated), within the search's finest step of it, or
// one whose SSD the fit does not tell from the floor's, is the estimate 0: the
// edge of the parameter's range, as in any least-squares fit (no expansion, a
// founding size near nothing, no migration), which every mean, s.d. and
// percentile takes. A value at the cap (kLargestTheta1, the largest M and
// theta of the spatial fit), within the finest step of it, or one whose SSD
// the fit does not tell from the cap's while it tells it from the floor's,
// stands for a value without bound: shown as the cap, no estimate, and no
// mean takes it. A parameter whose SSD is the same at its floor and at its
// cap is not determined by the fit (theta1 and M when tau is 0): no estimate
// at either end, shown as "N.A." and kept as kNotDetermined, which no mean
// and no percentile takes.
inline constexpr double kFitFloorShown = 0.0;
inline constexpr double kNotDetermined = -1.0;
// True for a reported parameter value (an estimate or a bootstrap quantile)
// at the cap of its search.
inline bool at_search_cap(double reported) {
    return reported == kLargestTheta1;
}
// True for a reported parameter value that the fit does not determine.
inline bool not_determined(double reported) {
    return reported == kNotDetermined;
}
// True for a reported parameter value that a mean takes: an estimate, 0
// included.
inline bool is_estimate(double reported) {
    return !at_search_cap(reported) && !not_determined(reported);
}

class ann_missmatch {
  public:
    static constexpr int DEFAULT_POP_SIZE = 4000000;
    static constexpr int DEFAULT_SIM_SITES = 400;
    static constexpr int DEFAULT_MAX_STEPS = 2000;
    static constexpr double DEFAULT_TOLERANCE = 0.001;

    // The fitter of the sample analyses; writes no summary file. `log` is the
    // stream of the run's log (free-text lines; null writes nothing).
    ann_missmatch(PopGenetics* pop, settings* run_settings, std::ostream* log = _AOS_);
    // The base construction of the spatial expansion fitter: no sample and no
    // settings; opens "glob_res.xl" in the working directory for appending and
    // writes its header line when the file did not exist. A link or other
    // thing that is no regular file under the name is never followed: a
    // WARNING names it and the stream stays closed.
    explicit ann_missmatch(std::ostream* log = _AOS_);
    ann_missmatch(const ann_missmatch&) = delete;
    ann_missmatch& operator=(const ann_missmatch&) = delete;
    ~ann_missmatch() = default; // closes "glob_res.xl" when open

    // Stores the starting values and sets the population scale (4000000), the
    // iteration limit (2000) and the tolerance (0.001) of the search. The
    // fourth value is accepted from the sample analyses and not used.
    void init_data(const double& theta0_start, const double& theta1_start, const double& tau_start,
                   const double& fourth);

    // Runs the whole fit on the sample and writes its section to `out`.
    void solve_least_square_rh(std::ostream& out);

    double get_theta0() const { return theta0; }
    double get_theta() const { return theta1; }
    double get_tau() const { return tau; }

    // The estimates of the last fit as it reports them: the fitted values,
    // 0 for a parameter at its floor, the cap for one at the cap, and
    // kNotDetermined for one that the fit does not determine (see
    // kFitFloorShown). A parameter stands at a bound when it is within the
    // search's finest step of it, or when the SSD with the parameter moved
    // on to the bound (the others as fitted) is the fitted SSD within a
    // millionth of it: the fit does not tell it from the bound.
    double reported_tau = 0.0;
    double reported_theta0 = 0.0;
    double reported_theta1 = 0.0;

    // The steps of the fit; the row arrays hold max_classes + 10 doubles, row r
    // (r >= 1) for mismatch class r - 1.
    //
    // Reads the sample's observed mismatch counts into rows 1 to n - 1 (row n
    // is the empty class above the highest observed class; later rows to 499
    // are empty) and sets the starting values of the search. Pairs of more than
    // 499 differences are counted in no row and said in the log.
    void read_mismatch_pop(double* x, double* y, int& n, std::int64_t& total);
    // Equilibrium frequency of class i for the given theta.
    double f_Watt(const double& theta, const int& i) const;
    // Expected frequency of class i under the sudden expansion model at the
    // current parameters. theta0 <= 0 becomes 1e-7, tau <= 0 becomes 1e-7 and
    // theta1 below theta0 becomes theta0, on the members themselves.
    double f_i_exp(const int& i);
    // Sum of squared deviations over rows 1 to n - 1.
    double f_SRod_Harp(double* x, double* y, const int& n);
    // The pattern search from the current values; 1 when it converged.
    [[nodiscard]] int hook_jeeves_rh(double* x, double* y, const int& n, const int& max_steps_,
                                     const double& tolerance_);
    // Harpending's raggedness index of rows 1 to count (counts or relative
    // frequencies give the same index).
    double compute_raggedness_index(double* x, double* y, int count) const;
    // Mean number of differences of rows 1 to n - 1.
    double calc_mean_mssm(double* x, double* y, const int& n) const;

    // The parametric bootstrap of the fit, run by solve_least_square_rh when
    // replicates are asked for: samples of the sample's size simulated under
    // the fitted model are refitted; it writes the goodness-of-fit tests, the
    // mean simulated distribution and the percentile intervals (alpha 0.01,
    // 0.05, 0.10) to `out` and fills boot_results. Attempts whose simulation
    // fails or whose refit does not converge are discarded, at most 10 B + 100
    // attempts are made, and num_boot becomes the number accepted, as does
    // `replicates` once the tests are written. The attempts are the
    // replicates as the log numbers them: a refit that does not converge says
    // its replicate's number (sudden model), and one line after the last
    // attempt gives how many did not converge. The genealogy of the sample's
    // size that every replicate draws anew, with a sequence of num_sim_sites
    // sites on each node, is weighed before the first with the counting of
    // the pairs of a replicate, at most one class per gene copy
    // (genealogy_bytes, pair_counting_bytes): one that cannot fit in what the
    // run may still take is refused at once,
    // ERROR 209 whose detail is kept as an analysis left undone, and the
    // section says that it has no P-values and no confidence intervals for
    // want of memory for the genealogy; the genealogy is given back when the
    // bootstrap ends. A replicate whose genealogy or pairs cannot get their
    // memory all the same stops the bootstrap: an ERROR names the replicate,
    // kept as an analysis left undone, and the
    // section says why it has no P-values and no confidence intervals (the
    // next replicates would need the same memory, and dropping the
    // replicates that need the most would bias the tests). The fitted values are restored
    // on every way out, a stop of the run included. `e` holds the fitted
    // model's frequencies of rows 1 to n; the row arrays hold size + 10
    // doubles. Nothing is reserved for the replicates asked for: each
    // accepted replicate keeps its three parameters, its mean number of
    // differences, its polymorphic sites and its frequencies of rows 1 to
    // n - 1 (the rows of the confidence regions), (n + 4) doubles in all.
    void make_bootstrap(double* x, double* y, double* e, int& n, const int& size, std::ostream& out,
                        std::int64_t total);
    // One sample simulated under the current parameters (the fitted theta0,
    // theta1 and tau scaled to a population of pop_size gene copies,
    // num_sim_sites sites under infinite alleles), its mismatch distribution
    // in rows 1 to max_classes - 1. 1 on success; 0 when theta1 <= 0, the
    // sample could not be simulated or its pairs could not be counted (as
    // calc_mismatch says); NO_MEMORY_FOR_PAIRS when there was no memory to
    // count them, NO_MEMORY_FOR_GENEALOGY when there was none to draw the
    // genealogy. n is not changed.
    int simulate_miss(double* x, double* y, int& n);
    // The mismatch distribution of the genealogy in the sample's gene tree:
    // relative frequencies in rows 1 to size - 1 (pairs of size - 1 or more
    // differences are counted among the pairs but in no row) and the number
    // of polymorphic sites in sim_polym_sites. The pairs are counted over
    // the classes of identical leaves weighted by their sizes (c_i c_j pairs
    // at their distance, c_i (c_i - 1) / 2 at 0), so the cost follows the
    // simulated haplotypes, not the pairs of gene copies; the classes are
    // left on the leaves (TTree::compute_hapl_freq). 1 when the rows hold
    // the distribution. 0, x and y left as they were, when the tree does not
    // have sample_size leaves (the log says so) or a leaf has no sequence
    // (no sample was simulated on the tree: no pair can be counted), or when
    // the run's stop came while the pairs were counted;
    // NO_MEMORY_FOR_PAIRS, x and y left as they were, when the classes or
    // the pairs could not get their memory (a failed table of the classes
    // has its MEMORY line in the log). Never a distribution of a sample
    // that was not counted.
    [[nodiscard]] int calc_mismatch(double* x, double* y, int sample_size, int size);
    // What calc_mismatch and the simulations return when the pairs of a
    // simulated sample could not be counted for want of memory.
    static constexpr int NO_MEMORY_FOR_PAIRS = -1;
    // What the simulations return when the genealogy of a replicate could
    // not be drawn for want of memory (a MEMORY line in the log).
    static constexpr int NO_MEMORY_FOR_GENEALOGY = -2;

    // Settable by the sample analysis.
    my_string name;          // sample name, the value of the XML attribute pop
    int fit_mode = 0;        // set by the sample analyses; no fit reads it
    double alpha = 0.0;      // significance level of the confidence table
    int obs_polym_sites = 0; // polymorphic sites of the observed sample
    int num_boot = 0;        // bootstrap replicates asked for (NumBootExpDem)
    // Bootstrap replicates behind the P-values and quantiles of boot_results;
    // 0 when no bootstrap gave them (none asked for, none accepted, or a
    // fit without bootstrap).
    int replicates = 0;

    // Results and working values of the fit.
    int n_rows = 0; // last row of the row arrays after read_mismatch_pop
    // The observed pairs of rows 1 to n_rows (entry 0 unused) as read_mismatch_pop
    // read them: the fit tables print these exact counts, which a frequency times
    // the total cannot give above 2^53 pairs.
    std::vector<std::int64_t> observed_counts;
    double sim_polym_sites = 0;            // polymorphic sites of the last simulated sample
    int max_classes = 500;                 // bound of the row arrays
    double raggedness = 0.0;               // raggedness index of the observed distribution
    int failed = 0;                        // working storage could not be allocated
    int not_converged = 0;                 // a search ended at its iteration limit
    int pop_size = DEFAULT_POP_SIZE;       // gene copies of simulated genealogies
    int num_sim_sites = DEFAULT_SIM_SITES; // sites of simulated sequences
    double ssd = 0.0;                      // SSD at the end of the last search
    int max_steps = DEFAULT_MAX_STEPS;     // iteration limit of the search
    double tolerance = DEFAULT_TOLERANCE;  // convergence tolerance of the search
    double p_ssd = 0.0;                    // share of simulated SSDs at least the observed one
    double obs_ssd = 0.0;                  // SSD of the fit to the observed sample
    // Observed SSD; P(sim. SSD >= obs.); observed raggedness; P(sim. rag. >=
    // obs.); tau, theta0, theta1 each at the 2.5, 5, 95 and 97.5 % points
    // (for the spatial fit: tau, theta and M).
    std::array<double, 16> boot_results{};

  protected:
    // Site-rate arguments of the bootstrap simulations (equal rates at every
    // site) and the transition probability that infinite alleles do not read.
    static constexpr double EQUAL_RATES_SHAPE = -1.0;
    static constexpr double EQUAL_RATES_VALUE = 1.0;
    static constexpr double EQUAL_RATES_SHARE = 1.0;
    static constexpr double UNUSED_TRANSITION = 0.33;

    // How the search bounds one parameter: `floor`, the value a move to or
    // below 0 is evaluated with; `cap`, the largest value it reports (0: no
    // cap); `step`, the search's finest step near the parameter (times the
    // value + 1 when `relative_step`); `compare_at_floor`, false where a
    // clamp ties the parameter to another one at its floor, so that the fit
    // is not compared there.
    struct SearchRange {
        double floor;
        double cap;
        double step;
        bool relative_step;
        bool compare_at_floor;
    };
    // Parameters, in the order of their ranges.
    using Parameters = std::vector<double>;
    // The values to report for the fitted `values`, each with its range:
    // the value itself, kFitFloorShown, the cap or kNotDetermined, as
    // reported_tau says; without a cap a parameter is always determined.
    // `set` puts a set of parameters on the fitter, `objective` gives the
    // SSD there (its clamps may move them); the fitter is left at `values`.
    Parameters settle_at_bounds(const Parameters& values, const std::vector<SearchRange>& ranges,
                                const std::function<void(const Parameters&)>& set,
                                const std::function<double()>& objective);
    // The sudden fit's parameters tau, theta0, theta1 as reported, on the
    // rows 1 to n - 1 that they were fitted to.
    Parameters settle_sudden(double* x, double* y, int n);
    // The lines after a fit's estimates that name those at the cap of the
    // search and those that the fit does not determine, when any is
    // (nothing otherwise).
    static void write_bound_note(std::ostream& out, const std::vector<const char*>& names,
                                 const Parameters& reported);

    // The row arrays of one fit.
    struct Rows {
        std::vector<double> x, y, e;
    };
    // Allocates the row arrays (x and y cleared), reads the observed
    // distribution and turns its counts into relative frequencies. 0 when the
    // arrays cannot be allocated: an ERROR says so, `out` says that the fit is
    // not computed, and `failed` is set.
    [[nodiscard]] int prepare_rows(Rows& rows, int& n, std::int64_t& total, std::ostream& out);
    // An ERROR at `place` (not enough memory) whose detail names the sample,
    // says `why` and what is `not_computed`, kept as an analysis left undone
    // for standard error to repeat; `failed` is set.
    void report_no_memory(const char* place, const std::string& why, const char* not_computed);
    // Writes a label and its estimate in fixed notation with 3 decimals,
    // right-aligned in 12 ("N.A." for a parameter that the fit does not
    // determine); the format flags stay set on the stream.
    static void write_estimate(std::ostream& out, const char* label, double value);
    // The table of observed and expected counts, rows 1 to n, between rules.
    void write_fit_table(std::ostream& out, const double* x, const double* y, const double* e,
                         int n, std::int64_t total, const char* rule, const char* header) const;
    // The observed cell of row r of a fit table, right-aligned in 13 with one
    // decimal: the exact count of observed_counts, or `scaled` (the row's
    // frequency times the total) for a row beyond them (rows not read from
    // the sample).
    void write_observed_cell(std::ostream& out, int r, double scaled) const;
    // Expected frequencies of classes 0 to last under the sudden expansion
    // model at the current parameters (with the clamps of f_i_exp), into
    // classes_.
    void sudden_classes(int last);
    // Sum of squared deviations over rows 1 to n - 1 from classes_.
    double ssd_over_rows(const double* x, const double* y, int n) const;
    // The highest class of rows 1 to n - 1.
    static int last_class_of_rows(const double* x, int n);
    // Says in the log that a search ended at its iteration limit (after that
    // many iterations, with that step measure), naming the bootstrap
    // replicate whose refit it was (bootstrap_replicate), and sets
    // not_converged.
    void log_no_convergence(int iterations, double measure);
    // Reads the observed rows and runs `search` (on x, y and n) on them;
    // obs_ssd takes the SSD it leaves. 0 when the rows cannot be allocated
    // (said in the log and on `out`).
    template <class Search>
    [[nodiscard]] int fit_observed_rows(Rows& rows, int& n, std::int64_t& total, std::ostream& out,
                                        Search&& search) {
        if (!prepare_rows(rows, n, total, out)) {
            return 0;
        }
        (void)search(rows.x.data(), rows.y.data(), n);
        obs_ssd = ssd;
        return 1;
    }
    // After a fit: the raggedness index of the observed rows 1 to n, the
    // observed SSD and raggedness in the result block, and the expected
    // frequencies of rows 1 to n from the model's per-class function.
    template <class Expected> void record_observed_fit(Rows& rows, int n, Expected&& expected) {
        raggedness = compute_raggedness_index(rows.x.data(), rows.y.data(), n);
        boot_results[0] = obs_ssd;
        boot_results[2] = raggedness;
        for (int r = 1; r <= n; ++r) {
            rows.e[r] = expected(static_cast<int>(rows.x[r]));
        }
    }
    // What tells the parametric bootstraps of the expansion fits apart: the
    // model's three tabulated parameters, its simulation and refit, and the
    // texts of its section.
    struct BootstrapPlan {
        const char* place;                 // names the bootstrap in the log
        const char* fit;                   // the fit, as a refusal names it
        int work_lists = 1;                // lists of lineages that a build of its genealogy draws
        const char* fit_rule;              // rule and header of the fit table, written
        const char* fit_header;            // when no replicate is asked for or accepted
        const char* mean_heading;          // underline of "Mismatch distributions:"
        const char* mean_tag;              // XML tag of the mean distributions
        const char* region_heading;        // heading of each confidence region
        const char* region_tag;            // XML tag of the regions, before "_<alpha>"
        std::array<const char*, 3> labels; // rows of the interval tables
        // Index in boot_results of each parameter's 2.5 % bound (then 5, 95
        // and 97.5 %).
        std::array<int, 3> stored_at;
        std::function<std::array<double, 3>()> parameters; // current, in label order
        // The observed fit's estimates as reported, in label order.
        std::function<std::array<double, 3>()> reported;
        // The current parameters as reported, on the rows they were fitted
        // to (x, y, n), in label order.
        std::function<std::array<double, 3>(double*, double*, int)> settle;
        std::function<void(const std::array<double, 3>&)> set_parameters;
        // 1 when simulated, 0 when not, NO_MEMORY_FOR_PAIRS as calc_mismatch.
        std::function<int(double*, double*, int&)> simulate;
        std::function<int(double*, double*, int)> refit; // 1 when converged
    };
    // The plan of the sudden expansion fit's bootstrap: its texts, its three
    // parameters, its simulation and its refit from the fitted values.
    BootstrapPlan sudden_bootstrap_plan();
    // The bootstrap of either fit, as make_bootstrap describes it.
    void run_bootstrap(double* x, double* y, double* e, int& n, int size, std::ostream& out,
                       std::int64_t total, const BootstrapPlan& plan);
    // Percentile bounds of an ascending vector at level alpha (positions from
    // 0): the lower at trunc(count alpha / 2), the upper at trunc(count (1 -
    // alpha / 2)), one lower when that is past the last value; count is the
    // vector's own size. Both 0 for an empty vector.
    struct Bounds {
        double lower;
        double upper;
    };
    static Bounds percentile_bounds(const std::vector<double>& sorted, double alpha);
    // The frame of both simulations: 0 at theta1 <= 0 or without a sample;
    // else `simulate` draws the sample on the gene tree and, when it did, its
    // mismatch distribution goes to rows 1 to max_classes - 1 and what
    // calc_mismatch returns is returned; NO_MEMORY_FOR_GENEALOGY when the
    // drawing failed for want of memory. The shared hit counts are emptied
    // after each simulation.
    int simulate_with(double* x, double* y, const std::function<int()>& simulate);
    // The log stream when it is usable, else null.
    std::ostream* usable_log() const;

    double theta0 = 0.0;
    double theta1 = 0.0;
    double tau = 0.0;
    std::unique_ptr<std::ofstream> summary_stream; // owned: "glob_res.xl", or null
    PopGenetics* pop = nullptr;                    // not owned: the sample
    settings* run_settings = nullptr;              // not owned: the run's settings
    std::ostream* log_stream = nullptr;            // not owned: the run's log
    std::vector<double> classes_;                  // expected frequency per class
    // The bootstrap replicate (its attempt, from 1) being refitted; 0 while
    // the observed sample is fitted.
    long long bootstrap_replicate = 0;
};
