// Parametric bootstrap of the expansion fits: samples of the observed size are simulated under
// the fitted model on the sample's gene tree, their mismatch distributions are refitted, and the
// replicates give the goodness-of-fit tests, the mean simulated distribution and percentile
// intervals. The frame is shared by the sudden and the spatial expansion fits; each supplies its
// simulation, refit, parameters and texts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "coalescent/genealgy.h"
#include "expansion/expdem.h"
#include "foundation/memory_limit.h"
#include "foundation/numfmt.h"
#include "popgen/popgen.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

// Significance levels of the interval tables, in the order they are written.
constexpr double LEVELS[] = {0.01, 0.05, 0.10};
// The levels whose bounds are stored: 2.5 and 97.5 %, 5 and 95 %.
constexpr double STORED_WIDE = 0.05;
constexpr double STORED_NARROW = 0.10;
// A P-value that cannot be computed.
constexpr double UNDEFINED_P_VALUE = -1.0;
// Attempts made for B replicates: 10 B + 100.
constexpr long long ATTEMPTS_PER_REPLICATE = 10;
constexpr long long EXTRA_ATTEMPTS = 100;

// Values stored per accepted replicate besides the three parameters.
enum ReplicateValue { MEAN_DIFFERENCES = 3, POLYMORPHIC_SITES = 4, REPLICATE_VALUES = 5 };

double mean_of(const std::vector<double>& values) {
    if (values.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (double v : values) {
        sum += v;
    }
    return sum / static_cast<double>(values.size());
}

// Runs its action when the scope is left, by any way.
template <class Action> class OnExit {
  public:
    explicit OnExit(Action action) : action_(std::move(action)) {}
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    ~OnExit() { action_(); }

  private:
    Action action_;
};

// The opening of a table of mismatch classes: its XML section (tag with the sample name as its
// attribute pop) while XML is written, then the header between two rules; one decimal follows.
void open_class_table(std::ostream& out, const TXmlTag& tag, const std::string& rule,
                      const char* header) {
    if (xmlOutput) {
        out << tag.open() << "\n";
    }
    out << rule << "\n" << header << rule << "\n" << std::setprecision(1);
}

void close_class_table(std::ostream& out, const TXmlTag& tag, const std::string& rule) {
    out << rule << "\n";
    if (xmlOutput) {
        out << tag.close() << "\n";
    }
}

// Counts the pairs of leaves per number of differences into `add`: C(c_i, 2) within a class of
// c_i leaves at 0, c_i c_j between two classes at `distance` (i, j). The time grows with the
// square of the classes, so the stop is read before each class: false, with the count
// unfinished, once `stopped` holds.
template <class Distance, class Add, class Stopped>
bool count_class_pairs(const std::vector<std::int64_t>& copies, Distance&& distance, Add&& add,
                       Stopped&& stopped) {
    for (size_t i = 0; i < copies.size(); ++i) {
        if (stopped()) {
            return false;
        }
        const std::int64_t ci = copies[i];
        add(0, ci * (ci - 1) / 2);
        for (size_t j = 0; j < i; ++j) {
            add(distance(i, j), ci * copies[j]);
        }
    }
    return true;
}

} // namespace

double pair_counting_bytes(double leaves, int sites, int rows) {
    if (leaves <= 0.0) {
        return 0.0;
    }
    const auto n = static_cast<std::size_t>(leaves);
    const auto s = static_cast<std::size_t>(std::max(sites, 0));
    const auto r = static_cast<std::size_t>(std::max(rows, 1));
    return heap_bytes_of(n * sizeof(int)) + heap_bytes_of(n * sizeof(std::int64_t)) +
           heap_bytes_of(s * sizeof(int)) + heap_bytes_of(r * sizeof(std::int64_t)) +
           heap_bytes_of(n * s) + 2.0 * heap_bytes_of(n * sizeof(int));
}

ann_missmatch::Bounds ann_missmatch::percentile_bounds(const std::vector<double>& sorted,
                                                       double alpha) {
    if (sorted.empty()) {
        return {0.0, 0.0};
    }
    const double count = static_cast<double>(sorted.size());
    const size_t lower = static_cast<size_t>(count * alpha / 2.0);
    size_t upper = static_cast<size_t>(count * (1.0 - alpha / 2.0));
    if (upper >= sorted.size()) {
        upper = sorted.size() - 1;
    }
    return {sorted[lower], sorted[upper]};
}

// ---------------------------------------------------------------------------------------------
// Simulated samples

int ann_missmatch::simulate_with(double* x, double* y, const std::function<int()>& simulate) {
    const bool has_leaves = pop != nullptr && pop->getGeneTree().sample_size() > 0;
    int simulated = 0;
    if (theta1 > 0.0 && pop != nullptr) {
        try {
            simulated = simulate();
        } catch (const ExceptionType&) {
            // A list of the lineages of the build: its MEMORY line is in the log.
            simulated = NO_MEMORY_FOR_GENEALOGY;
        } catch (const std::bad_alloc&) {
            simulated = NO_MEMORY_FOR_GENEALOGY;
        }
        // A sample whose pairs could not be counted gives no distribution.
        if (simulated == 1) {
            simulated = calc_mismatch(x, y, static_cast<int>(pop->nb_genes()), max_classes);
        }
    }
    // The next simulation creates the hit counts afresh for its sites.
    if (has_leaves) {
        TNode::hits.Flush();
    }
    return simulated;
}

int ann_missmatch::simulate_miss(double* x, double* y, int& /*n*/) {
    return simulate_with(x, y, [this] {
        const double n = static_cast<double>(pop_size);
        const double mu = 0.5 * theta1 / n;
        // Size before the expansion relative to after it, at least one gene copy.
        const double ratio = std::max(theta0 / theta1, 1.0 / n);
        const double time = 0.5 * tau / (n * mu);
        return pop->simulate_sample_exp(mu, num_sim_sites, MUT_INFINITE_ALLELES, EQUAL_RATES_SHAPE,
                                        EQUAL_RATES_VALUE, EQUAL_RATES_SHARE, UNUSED_TRANSITION,
                                        time, ratio, pop_size, run_settings);
    });
}

int ann_missmatch::calc_mismatch(double* x, double* y, int sample_size, int size) {
    TTree* tree = pop != nullptr ? &pop->getGeneTree() : nullptr;
    if (tree == nullptr || tree->sample_size() != sample_size) {
        if (std::ostream* log = usable_log()) {
            *log << "Problem with population sample size in simulation\n";
        }
        return 0;
    }
    const int n = sample_size;
    // The pairs of leaves per number of differences, and the polymorphic sites; the rows are
    // written only once every pair is counted.
    std::vector<std::int64_t> counted;
    size_t poly = 0;
    try {
        // The leaves in classes of identical sequences, each class by its first leaf and its
        // number of leaves. A leaf without a sequence holds no simulated sample: its pairs
        // cannot be counted (and are never taken for identical copies).
        // A stop read among the leaves leaves the replicate unsimulated.
        if (n > 0 && tree->compute_hapl_freq(0, n, run_settings) == 0) {
            return 0;
        }
        // Room for one class per leaf, the most there can be, as the bootstrap weighed it
        // (pair_counting_bytes).
        std::vector<int> firsts;
        std::vector<std::int64_t> copies;
        firsts.reserve(static_cast<size_t>(n));
        copies.reserve(static_cast<size_t>(n));
        // Sites held by every leaf: the shortest sequence's.
        int sites = n > 0 ? (*tree)[0]->sequence->size() : 0;
        for (int i = 0; i < n; ++i) {
            if (run_is_stopped_at(run_settings, i + 1L)) {
                return 0;
            }
            const TNode& leaf = *(*tree)[i];
            sites = std::min(sites, leaf.sequence->size());
            if (leaf.is_distinct) {
                firsts.push_back(i);
                copies.push_back(leaf.hapl_count);
            }
        }
        const size_t classes = firsts.size();
        const auto sequence_of = [&](size_t c) -> const myVectInt& {
            return *(*tree)[firsts[c]]->sequence;
        };
        // A stop leaves the replicate unsimulated.
        const auto stopped = [this] { return run_is_stopped(run_settings); };
        // Only sites at which some class differs from the first leaf's are polymorphic; the
        // classes are compared on those alone.
        std::vector<int> polymorphic;
        for (int s = 0; s < sites; ++s) {
            if (stopped()) {
                return 0;
            }
            const int first = sequence_of(0)[s];
            for (size_t c = 1; c < classes; ++c) {
                if (sequence_of(c)[s] != first) {
                    polymorphic.push_back(s);
                    break;
                }
            }
        }
        poly = polymorphic.size();
        // The pairs of leaves per number of differences: C(c_i, 2) within a class of c_i leaves
        // at 0, c_i c_j between two classes at their distance, as the observed sample counts its
        // pairs of haplotypes. Whole numbers of pairs, exact in 64 bits for any sample size.
        counted.assign(static_cast<size_t>(std::max(size, 1)), 0);
        const auto add = [&](int d, std::int64_t pairs_at_d) {
            if (d < size - 1) {
                counted[static_cast<size_t>(d) + 1] += pairs_at_d;
            }
        };
        // A sample of many distinct haplotypes spends its time comparing their pairs: with at
        // most 256 states at each site each class's states are kept as a row of bytes, renumbered
        // site by site as 0, 1, ... in the order of their values (two classes differ at a site
        // where their numbers differ, as where their states did), and the rows are compared;
        // otherwise the classes' sequences are compared at the polymorphic sites themselves.
        std::vector<std::uint8_t> codes(classes * poly);
        bool narrow = true;
        {
            std::vector<int> column(classes);
            std::vector<int> values;
            values.reserve(classes);
            for (size_t k = 0; k < poly && narrow; ++k) {
                if (stopped()) {
                    return 0;
                }
                for (size_t c = 0; c < classes; ++c) {
                    column[c] = sequence_of(c)[polymorphic[k]];
                }
                values.assign(column.begin(), column.end());
                std::sort(values.begin(), values.end());
                values.erase(std::unique(values.begin(), values.end()), values.end());
                narrow = values.size() <= 256;
                for (size_t c = 0; narrow && c < classes; ++c) {
                    codes[c * poly + k] = static_cast<std::uint8_t>(
                        std::lower_bound(values.begin(), values.end(), column[c]) - values.begin());
                }
            }
        }
        bool counted_all = false;
        if (narrow) {
            counted_all = count_class_pairs(
                copies,
                [&](size_t i, size_t j) {
                    const std::uint8_t* a = codes.data() + i * poly;
                    const std::uint8_t* b = codes.data() + j * poly;
                    int d = 0;
                    for (size_t k = 0; k < poly; ++k) {
                        d += a[k] != b[k] ? 1 : 0;
                    }
                    return d;
                },
                add, stopped);
        } else {
            std::vector<std::uint8_t>().swap(codes);
            counted_all = count_class_pairs(
                copies,
                [&](size_t i, size_t j) {
                    const int* a = sequence_of(i).beginning();
                    const int* b = sequence_of(j).beginning();
                    int d = 0;
                    for (const int site : polymorphic) {
                        d += a[site] != b[site] ? 1 : 0;
                    }
                    return d;
                },
                add, stopped);
        }
        if (!counted_all) {
            return 0;
        }
    } catch (const ExceptionType&) {
        // The table of the classes: its MEMORY line is in the log.
        return NO_MEMORY_FOR_PAIRS;
    } catch (const std::bad_alloc&) {
        return NO_MEMORY_FOR_PAIRS;
    }
    for (int r = 1; r < size; ++r) {
        x[r] = r - 1;
        y[r] = 0.0;
    }
    const std::int64_t pairs = static_cast<std::int64_t>(n) * (n - 1) / 2;
    if (pairs > 0) {
        for (int r = 1; r < size; ++r) {
            y[r] =
                static_cast<double>(counted[static_cast<size_t>(r)]) / static_cast<double>(pairs);
        }
    }
    sim_polym_sites = static_cast<double>(poly);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The bootstrap

ann_missmatch::BootstrapPlan ann_missmatch::sudden_bootstrap_plan() {
    BootstrapPlan plan;
    plan.place = "ann_missmatch::make_bootstrap";
    plan.fit = "the sudden expansion fit";
    plan.fit_rule = "-----------------------------------------\n";
    plan.fit_header = "        #Diff     Observed    Model Freq.\n";
    plan.mean_heading = "\n---------------------\n";
    plan.mean_tag = "mismatchDemogExp";
    plan.region_heading = "\nConfidence region for the observed mismatch:\n\n";
    plan.region_tag = "mismatchDemogExpCI";
    plan.labels = {"Tau:", "Theta0:", "Theta1:"};
    plan.stored_at = {4, 8, 12};
    plan.parameters = [this] { return std::array<double, 3>{tau, theta0, theta1}; };
    plan.set_parameters = [this](const std::array<double, 3>& p) {
        tau = p[0];
        theta0 = p[1];
        theta1 = p[2];
    };
    plan.reported = [this] {
        return std::array<double, 3>{reported_tau, reported_theta0, reported_theta1};
    };
    plan.settle = [this](double* sx, double* sy, int sn) {
        const Parameters p = settle_sudden(sx, sy, sn);
        return std::array<double, 3>{p[0], p[1], p[2]};
    };
    plan.simulate = [this](double* sx, double* sy, int& sn) { return simulate_miss(sx, sy, sn); };
    // The refit starts from the fitted values.
    plan.refit = [this](double* sx, double* sy, int sn) {
        return hook_jeeves_rh(sx, sy, sn, max_steps, tolerance);
    };
    return plan;
}

void ann_missmatch::make_bootstrap(double* x, double* y, double* e, int& n, const int& size,
                                   std::ostream& out, std::int64_t total) {
    run_bootstrap(x, y, e, n, size, out, total, sudden_bootstrap_plan());
}

void ann_missmatch::run_bootstrap(double* x, double* y, double* e, int& n, int size,
                                  std::ostream& out, std::int64_t total,
                                  const BootstrapPlan& plan) {
    replicates = 0;
    const int wanted = num_boot;
    if (wanted <= 0) {
        write_fit_table(out, x, y, e, n, total, plan.fit_rule, plan.fit_header);
        return;
    }
    const std::array<double, 3> fitted = plan.parameters();
    const double fitted_ssd = ssd;
    const int fitted_not_converged = not_converged;
    const size_t rows = static_cast<size_t>(size) + 10;
    // Only the rows that are written keep what the replicates give them: the
    // mean simulated distribution reads rows 1 to n, the confidence regions
    // rows 1 to n - 1; no simulated pair falls in the rows from `size` on.
    const size_t mean_rows = static_cast<size_t>(std::clamp(n + 1, 1, size));
    const size_t region_rows = static_cast<size_t>(std::clamp(n, 1, size));

    // A bootstrap that cannot get its memory runs no further: the log and
    // the section say why, and the section ends as without replicates, on
    // the fit table of the observed rows.
    const auto without_bootstrap = [&](const std::string& why, const double* observed_rows) {
        out << "\nNo P-values and no confidence intervals: " << why << "\n";
        p_ssd = UNDEFINED_P_VALUE;
        boot_results[1] = UNDEFINED_P_VALUE;
        boot_results[3] = UNDEFINED_P_VALUE;
        write_fit_table(out, x, observed_rows, e, n, total, plan.fit_rule, plan.fit_header);
        out << "\n";
    };
    const auto without_memory = [&](const std::string& why, const double* observed_rows,
                                    const char* not_computed =
                                        "the bootstrap is not run, its P-values and confidence "
                                        "intervals are not computed") {
        report_no_memory(plan.place, why, not_computed);
        without_bootstrap(why, observed_rows);
    };
    std::vector<double> observed;                             // observed frequency of each row
    std::vector<double> sums;                                 // sum of simulated frequencies
    std::vector<int> counts;                                  // simulated frequencies summed
    std::array<std::vector<double>, REPLICATE_VALUES> values; // per accepted replicate
    std::vector<std::vector<double>> row_values;              // simulated frequencies of each row
    try {
        observed.assign(y, y + rows);
        sums.assign(mean_rows, 0.0);
        counts.assign(mean_rows, 0);
        // The lists grow with the accepted replicates, none is reserved for
        // the replicates asked for.
        row_values.resize(region_rows);
    } catch (const std::bad_alloc&) {
        without_memory("not enough memory for the sums of the bootstrap", y);
        return;
    }
    // Whatever way the bootstrap ends, the fitter holds the fit to the observed sample again.
    const auto restore_fit = [&] {
        bootstrap_replicate = 0;
        plan.set_parameters(fitted);
        ssd = fitted_ssd;
        not_converged = fitted_not_converged;
        std::copy(observed.begin(), observed.end(), y);
    };
    const OnExit restore_on_exit(restore_fit);

    const double observed_mean = calc_mean_mssm(x, y, size);
    // The genealogy that every replicate draws anew, with the sequences of its nodes, is weighed
    // before the first, once an earlier one of the sample is given back, and given back when the
    // bootstrap ends.
    TTree* const tree = pop != nullptr ? &pop->getGeneTree() : nullptr;
    // A stopped bootstrap reads the stop among the nodes it gives back and leaves the rest to
    // the end of the process, which the stop brings within moments.
    const auto give_back = [this, tree] {
        if (tree != nullptr) {
            (void)tree->release_nodes(run_settings);
        }
    };
    give_back();
    const OnExit give_back_on_exit(give_back);
    const int genes = pop != nullptr ? static_cast<int>(pop->nb_genes()) : 0;
    if (genes > 0) {
        const std::string no_genealogy =
            "not enough memory for the genealogy of " + std::to_string(genes) + " gene copies";
        // The sequences take the heap that an earlier genealogy left free first.
        const double needed =
            genealogy_bytes(genes, num_sim_sites, plan.work_lists,
                            pair_counting_bytes(genes, num_sim_sites, max_classes)) -
            std::min(heap_bytes_held_free(), genealogy_sequence_bytes(genes, num_sim_sites));
        const MemoryBound bound = memory_the_process_may_take();
        if (!fits_in_memory(needed, bound)) {
            const std::string detail = gene_copy_refusal(
                name.c_str(), genes,
                "the genealogy that each bootstrap replicate of " + std::string(plan.fit) +
                    " draws, " + std::to_string(2LL * genes - 1) + " nodes with a sequence of " +
                    std::to_string(num_sim_sites) + " sites each, and the counting of its pairs,",
                needed, bound,
                "lower the counts of its haplotypes, or ask for no bootstrap replicate "
                "(NumBootExpDem=0)");
            E.report(ERROR, plan.place, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
                     my_string(detail.c_str()));
            keep_analysis_left_undone(detail);
            failed = 1;
            without_bootstrap(no_genealogy, observed.data());
            return;
        }
        // Each node gets its sequence here, which every replicate then fills.
        if (tree->allocate_tree(genes, run_settings) == 0 ||
            tree->make_sequences(num_sim_sites, run_settings) != 1) {
            give_back();
            if (run_is_stopped(run_settings)) {
                // A stop while the nodes were made: nothing more is written.
                return;
            }
            without_memory(no_genealogy, observed.data());
            return;
        }
    }

    const long long max_attempts = ATTEMPTS_PER_REPLICATE * wanted + EXTRA_ATTEMPTS;
    long long attempts = 0;
    long long refits_not_converged = 0;
    int accepted = 0;
    int ssd_count = 0;
    int raggedness_count = 0;
    while (accepted < wanted && attempts < max_attempts) {
        ++attempts;
        if (run_settings != nullptr) {
            run_settings->inc_work_done();
            run_settings->print_message();
            if (run_settings->is_stop() != 0) {
                return;
            }
        }
        plan.set_parameters(fitted);
        const int simulated = plan.simulate(x, y, n);
        if (simulated == NO_MEMORY_FOR_GENEALOGY) {
            without_memory("not enough memory to draw the genealogy of bootstrap replicate " +
                               std::to_string(attempts),
                           observed.data(),
                           "the bootstrap stops there, its P-values and confidence intervals are "
                           "not computed");
            return;
        }
        if (simulated == NO_MEMORY_FOR_PAIRS) {
            // Counted without its pairs the replicate would be a sample of identical copies; the
            // next ones would need the same memory.
            without_memory("not enough memory to count the pairs of bootstrap replicate " +
                               std::to_string(attempts),
                           observed.data(),
                           "the bootstrap stops there, its P-values and confidence intervals are "
                           "not computed");
            return;
        }
        if (simulated == 0) {
            continue;
        }
        // No simulated pair falls in the rows from `size` on.
        for (int r = size; r <= n; ++r) {
            y[r] = 0.0;
        }
        const double replicate_raggedness = compute_raggedness_index(x, y, n);
        plan.set_parameters(fitted);
        bootstrap_replicate = attempts;
        const int converged = plan.refit(x, y, n);
        bootstrap_replicate = 0;
        if (converged == 0) {
            ++refits_not_converged;
            continue;
        }
        // A parameter at a bound of the replicate's search is kept as it is
        // reported: 0 at a floor, the cap (it sorts at the top and no mean
        // takes it), or kNotDetermined (no bound and no mean takes it).
        const std::array<double, 3> refitted = plan.settle(x, y, n);
        try {
            for (size_t k = 0; k < 3; ++k) {
                values[k].push_back(refitted[k]);
            }
            values[MEAN_DIFFERENCES].push_back(calc_mean_mssm(x, y, size));
            values[POLYMORPHIC_SITES].push_back(sim_polym_sites);
            for (size_t r = 1; r < region_rows; ++r) {
                // Only shares of pairs are kept: anything above 1 is no frequency.
                if (y[r] <= 1.0) {
                    row_values[r].push_back(y[r]);
                }
            }
        } catch (const std::bad_alloc&) {
            without_memory("not enough memory to keep the bootstrap replicates", observed.data());
            return;
        }
        for (size_t r = 1; r < mean_rows; ++r) {
            if (y[r] <= 1.0) {
                sums[r] += y[r];
                ++counts[r];
            }
        }
        ++accepted;
        if (ssd >= obs_ssd) {
            ++ssd_count;
        }
        if (replicate_raggedness >= raggedness) {
            ++raggedness_count;
        }
    }
    restore_fit();
    const int b = accepted;
    num_boot = b;
    const double t = static_cast<double>(total);

    if (refits_not_converged > 0) {
        if (std::ostream* log = usable_log()) {
            *log << "\t\t" << plan.place << ": sample " << name << ": " << refits_not_converged
                 << " of " << attempts
                 << " bootstrap replicates did not converge and are not used\n";
        }
    }
    if (b < wanted) {
        out << "\nOnly " << b << " of " << attempts
            << " attempts gave a bootstrap replicate (the others could not be simulated or their"
               " fit did not converge)\n";
        if (std::ostream* log = usable_log()) {
            *log << "\t\t" << plan.place << ": sample " << name << ": " << b << " of " << attempts
                 << " attempts accepted for " << wanted << " replicates\n";
        }
    }
    if (b == 0) {
        out << "No P-values and no confidence intervals: no bootstrap replicate\n";
        p_ssd = UNDEFINED_P_VALUE;
        boot_results[1] = UNDEFINED_P_VALUE;
        boot_results[3] = UNDEFINED_P_VALUE;
        write_fit_table(out, x, observed.data(), e, n, total, plan.fit_rule, plan.fit_header);
        out << "\n";
        return;
    }

    for (std::vector<double>& v : values) {
        std::sort(v.begin(), v.end());
    }
    p_ssd = static_cast<double>(ssd_count) / b;
    const double p_raggedness = static_cast<double>(raggedness_count) / b;

    out << std::fixed << std::showpoint << std::right << std::setprecision(8)
        << "\nTest of goodness-of-fit:"
        << "\n------------------------\n"
        << "\n         Sum of Squared deviation: " << std::setw(10) << obs_ssd
        << "\n          P(Sim. Ssd >= Obs. Ssd): " << std::setw(10) << p_ssd
        << "\n    Harpending's Raggedness index: " << std::setw(10) << raggedness
        << "\n        P(Sim. Rag. >= Obs. Rag.): " << std::setw(10) << p_raggedness << "\n";

    // Mean simulated distribution.
    const std::string rule53(53, '-');
    out << "\nMismatch distributions:" << plan.mean_heading;
    const TXmlTag mean_tag(plan.mean_tag, "pop", name);
    open_class_table(out, mean_tag, rule53,
                     "        #Diff     Observed    Simulated   Model Freq.\n");
    for (int r = 1; r <= n; ++r) {
        const size_t k = static_cast<size_t>(r);
        const double simulated =
            k >= mean_rows || counts[k] == 0 ? 0.0 : sums[k] / static_cast<double>(counts[k]);
        out << column(x[r], 13);
        write_observed_cell(out, r, t * observed[static_cast<size_t>(r)]);
        out << column(t * simulated, 13) << column(t * e[r], 13) << "\n";
    }
    close_class_table(out, mean_tag, rule53);

    // The bounds of a parameter are taken over the replicates whose fit
    // determines it, its mean over those that are also short of the cap;
    // none left: no bounds, no mean.
    std::array<std::vector<double>, 3> determined;
    std::array<double, REPLICATE_VALUES> means{};
    std::array<bool, REPLICATE_VALUES> has_mean{};
    std::array<int, 3> at_cap{};
    std::array<int, 3> undetermined{};
    for (size_t k = 0; k < values.size(); ++k) {
        if (k < 3) {
            std::vector<double> estimates;
            for (const double v : values[k]) {
                if (not_determined(v)) {
                    ++undetermined[k];
                    continue;
                }
                determined[k].push_back(v);
                if (at_search_cap(v)) {
                    ++at_cap[k];
                } else {
                    estimates.push_back(v);
                }
            }
            has_mean[k] = !estimates.empty();
            means[k] = mean_of(estimates);
        } else {
            has_mean[k] = true;
            means[k] = mean_of(values[k]);
        }
    }
    // The line under each table of intervals that counts, for each
    // parameter, the replicates that `left_out` counts, when any is.
    const auto write_left_out = [&](const std::array<int, 3>& left_out, const std::string& what) {
        if (left_out[0] + left_out[1] + left_out[2] == 0) {
            return;
        }
        out << what;
        for (size_t k = 0; k < 3; ++k) {
            out << (k == 0 ? " " : ", ") << plan.labels[k] << " " << left_out[k];
        }
        out << " of " << b << "\n";
    };
    const std::array<double, 3> estimates = plan.reported();
    replicates = b;
    boot_results[0] = obs_ssd;
    boot_results[1] = p_ssd;
    boot_results[2] = raggedness;
    boot_results[3] = p_raggedness;
    for (std::vector<double>& row : row_values) {
        std::sort(row.begin(), row.end());
    }

    const std::string rule91(91, '-');
    const std::string rule65(65, '-');
    for (const double level : LEVELS) {
        alpha = level;
        out << std::setprecision(3) << "\n\nConfidence intervals (Percentile method):\t alpha=\t"
            << alpha << "\nBased on " << b << " replicates\n"
            << "\n"
            << rule91 << "\n"
            << "                  Variable:       Est. val:     Low. bound:      Up. bound:     "
               "Mean Value:\n"
            << rule91 << "\n";
        const auto interval_row = [&](const char* label, double estimate,
                                      const std::vector<double>& sorted, double mean,
                                      bool with_mean) {
            out << std::setw(26) << label;
            if (not_determined(estimate)) {
                out << std::setw(16) << "N.A.";
            } else {
                out << column(estimate, 16);
            }
            if (sorted.empty()) {
                out << std::setw(16) << "N.A." << std::setw(16) << "N.A.";
            } else {
                const Bounds bounds = percentile_bounds(sorted, alpha);
                out << column(bounds.lower, 16) << column(bounds.upper, 16);
            }
            if (with_mean) {
                out << column(mean, 16);
            } else {
                out << std::setw(16) << "N.A.";
            }
            out << "\n";
        };
        for (size_t k = 0; k < 3; ++k) {
            interval_row(plan.labels[k], estimates[k], determined[k], means[k], has_mean[k]);
        }
        interval_row("Mean No. of pairwise diff.", observed_mean, values[MEAN_DIFFERENCES],
                     means[MEAN_DIFFERENCES], true);
        const Bounds sites = percentile_bounds(values[POLYMORPHIC_SITES], alpha);
        out << std::setw(26) << "No. pol. sites:" << column(obs_polym_sites, 16)
            << column(static_cast<int>(sites.lower), 16)
            << column(static_cast<int>(sites.upper), 16) << column(means[POLYMORPHIC_SITES], 16)
            << "\n"
            << rule91 << "\n";
        write_left_out(at_cap, "Replicates at the cap of the search (" +
                                   std::to_string(static_cast<int>(kLargestTheta1)) +
                                   "), no estimates, left out of the mean values:");
        write_left_out(undetermined, "Replicates whose fit does not determine the parameter, no "
                                     "estimates, left out of the bounds and the mean values:");

        // Confidence region of each mismatch class.
        out << plan.region_heading;
        char level_text[32];
        std::snprintf(level_text, sizeof level_text, "_%f", alpha);
        const TXmlTag region_tag(my_string(plan.region_tag) + level_text, "pop", name);
        open_class_table(out, region_tag, rule65,
                         "        #Diff     Observed    Low. bound  Up. bound   Model Freq.\n");
        for (int r = 1; r < n; ++r) {
            const size_t k = static_cast<size_t>(r);
            const Bounds region =
                k < region_rows ? percentile_bounds(row_values[k], alpha) : Bounds{0.0, 0.0};
            out << column(x[r], 13);
            write_observed_cell(out, r, t * observed[static_cast<size_t>(r)]);
            out << column(t * region.lower, 13) << column(t * region.upper, 13)
                << column(t * e[r], 13) << "\n";
        }
        close_class_table(out, region_tag, rule65);
    }

    // The stored bounds are the printed ones of alpha 0.05 and 0.10;
    // kNotDetermined where no replicate determines the parameter.
    for (size_t k = 0; k < 3; ++k) {
        const size_t s = static_cast<size_t>(plan.stored_at[k]);
        if (determined[k].empty()) {
            std::fill_n(boot_results.begin() + static_cast<std::ptrdiff_t>(s), 4, kNotDetermined);
            continue;
        }
        const Bounds wide = percentile_bounds(determined[k], STORED_WIDE);
        const Bounds narrow = percentile_bounds(determined[k], STORED_NARROW);
        boot_results[s] = wide.lower;
        boot_results[s + 1] = narrow.lower;
        boot_results[s + 2] = narrow.upper;
        boot_results[s + 3] = wide.upper;
    }
    out << "\n";
}
