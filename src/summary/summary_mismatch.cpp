// The mismatch table of the within-sample summary: the parameters of the
// sudden and spatial expansion fits of every sample, with their bootstrap
// quantiles, SSD, raggedness and P-values.
#include <array>
#include <iomanip>
#include <string>
#include <vector>

#include "expansion/expdem.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "summary/summary_table.h"

namespace summary {

namespace {

// Where an expansion fit keeps its results: the three estimates, the SSD,
// its P-value, the raggedness index, its P-value, then the 2.5, 5, 95 and
// 97.5 % bootstrap quantiles of each estimate in turn.
enum FitValue : int {
    FIT_TAU = 0,
    FIT_THETA0 = 1,
    FIT_THETA1 = 2, // M for the spatial fit
    FIT_SSD = 3,
    FIT_P_SSD = 4,
    FIT_RAGGEDNESS = 5,
    FIT_P_RAGGEDNESS = 6,
    FIT_QUANTILES = 7,
};
constexpr int QUANTILES_PER_ESTIMATE = 4;
constexpr std::array<const char*, QUANTILES_PER_ESTIMATE> QUANTILE_NAMES = {"2.5%", "5%", "95%",
                                                                            "97.5%"};
// From this M on, the value and everything after it on the result stream
// carry the scientific flag.
constexpr double LARGE_M = 100000.0;

enum class Notation { Plain, LargeM, FixedSsd };

using Fit = std::array<double, EXPANSION_FIT_VALUES>;

// Which samples a row shows: every one, or (a row of the bootstrap) those
// whose fit has bootstrap replicates.
enum class Shown { Always, WithReplicates };

// What a row holds: an estimate of the fit or one of its bootstrap
// quantiles, or a statistic of its goodness of fit.
enum class Holds { Estimate, FitStatistic };

// The lines under the table when cells of the fits' parameters stand at the
// cap of their search, or show "N.A." for a parameter that the fit does not
// determine: how many the means leave out.
void write_left_out_note(std::ostream& os, int at_cap, int undetermined) {
    const auto cells = [&](int count) {
        return std::to_string(count) + (count == 1 ? " cell" : " cells");
    };
    if (at_cap > 0) {
        os << cells(at_cap) << " of the fits' parameters at the cap of the search ("
           << static_cast<int>(kLargestTheta1)
           << "), no estimates: the mean and s.d. of their rows leave them out\n";
    }
    if (undetermined > 0) {
        os << cells(undetermined)
           << " of the fits' parameters not determined by the fit (\"N.A.\"), no estimates: the "
              "mean and s.d. of their rows leave them out\n";
    }
}

class FitRows {
  public:
    // The rows of the bootstrap stand in the table only when replicates are
    // asked for; a sample whose bootstrap gave none shows "N.A." in them,
    // and a sample on which the fit did not run shows "N.A." in every row.
    // A fit whose search did not converge has no estimates: its sample
    // shows "N.A." in the rows of the estimates and their quantiles. The
    // mean and s.d. of a row are those of the samples that show a value in
    // it ("N.A." when none does); a parameter at the floor of its search is
    // the estimate 0, one at the cap stands in its cell as the cap and no
    // mean takes it, and one that the fit does not determine shows "N.A.".
    FitRows(SummaryCall& call, SummaryTable& table, bool spatial)
        : c_(call), t_(table), spatial_(spatial), boot_(call.run.NumBootExpDem > 0) {}

    void row(const char* label, int index, Notation notation = Notation::Plain,
             Shown shown = Shown::Always, Holds holds = Holds::FitStatistic) {
        const std::vector<double> values = per_sample(c_, [&](int k) {
            const PopGenetics& p = stats_of(c_.samples, k);
            const Fit& fit = spatial_ ? p._spatialExpansionFit : p._suddenExpansionFit;
            return fit[static_cast<size_t>(index)];
        });
        t_.label(label);
        std::ostream& os = c_.os;
        // A sample of one gene copy has no mismatch distribution to fit, nor
        // has one that uses none of its sites: it shows "N.A." and stays out
        // of the mean and s.d.
        const std::vector<bool> pairs = with_comparisons(c_);
        std::vector<double> counted;
        for (int k = 0; k < c_.n; ++k) {
            if (!pairs[static_cast<size_t>(k)]) {
                t_.not_available();
                continue;
            }
            if (!fitted(k) || (shown == Shown::WithReplicates && !has_replicates(k)) ||
                (holds == Holds::Estimate && !converged(k))) {
                t_.not_available();
                continue;
            }
            const double v = values[static_cast<size_t>(k)];
            if (holds == Holds::Estimate && not_determined(v)) {
                t_.not_available();
                ++cells_not_determined_;
                continue;
            }
            if (notation == Notation::LargeM && v >= LARGE_M) {
                os.setf(std::ios::scientific);
            } else if (notation == Notation::FixedSsd) {
                os.setf(std::ios::fixed);
            }
            t_.real(v);
            // A parameter at the cap stands in its column, but no mean
            // takes it: it tells only that the fit found no limit there.
            if (holds == Holds::Estimate && at_search_cap(v)) {
                ++cells_at_cap_;
            } else {
                counted.push_back(v);
            }
        }
        if (!counted.empty()) {
            (void)t_.real_stats(counted);
        } else {
            t_.not_available_stats();
        }
        os << "\n";
    }

    // The estimate's row and, with a bootstrap, the rows of its quantiles.
    void estimate(const char* name, int which, Notation notation = Notation::Plain) {
        row(name, which, notation, Shown::Always, Holds::Estimate);
        if (!boot_) {
            return;
        }
        for (int q = 0; q < QUANTILES_PER_ESTIMATE; ++q) {
            const std::string label =
                std::string(name) + " qt " + QUANTILE_NAMES[static_cast<size_t>(q)];
            row(label.c_str(), FIT_QUANTILES + which * QUANTILES_PER_ESTIMATE + q, Notation::Plain,
                Shown::WithReplicates, Holds::Estimate);
        }
    }

    // Cells of the rows so far that stand at the cap of the search, and
    // that show "N.A." for a parameter that the fit does not determine.
    int cells_at_cap() const { return cells_at_cap_; }
    int cells_not_determined() const { return cells_not_determined_; }

    void goodness_of_fit(Notation ssd_notation) {
        row("SSD", FIT_SSD, ssd_notation);
        if (boot_) {
            row("Model (SSD) p-value", FIT_P_SSD, Notation::Plain, Shown::WithReplicates);
        }
        row("Raggedness index", FIT_RAGGEDNESS);
        if (boot_) {
            row("Raggedness p-value", FIT_P_RAGGEDNESS, Notation::Plain, Shown::WithReplicates);
        }
    }

  private:
    // The fit ran on the sample: without it every row of the fit is "N.A.".
    bool fitted(int k) const {
        const PopGenetics& p = stats_of(c_.samples, k);
        return spatial_ ? p._spatialExpansionFitted : p._suddenExpansionFitted;
    }

    // The fit's search converged (for the spatial fits, the last one run).
    bool converged(int k) const {
        const PopGenetics& p = stats_of(c_.samples, k);
        return !(spatial_ ? p._spatialExpansionNotConverged : p._suddenExpansionNotConverged);
    }

    bool has_replicates(int k) const {
        const PopGenetics& p = stats_of(c_.samples, k);
        return (spatial_ ? p._spatialExpansionReplicates : p._suddenExpansionReplicates) > 0;
    }

    SummaryCall& c_;
    SummaryTable& t_;
    bool spatial_;
    bool boot_;
    int cells_at_cap_ = 0;
    int cells_not_determined_ = 0;
};

// A block's subtitle after an empty line, and its underline.
void subtitle(std::ostream& os, const char* text) {
    const std::string title(text);
    os << "\n" << title << "\n" << std::string(title.size(), '-') << "\n";
}

} // namespace

void write_mismatch_table(SummaryCall& c) {
    const settings& s = c.run;
    const TDataType type = s.get_data_type();
    const bool unknown_phase = c.samples.genotypic_data() != 0 && c.samples.gametic_phase() == 0;
    if ((s.TaskNumber & TASK_MISMATCH) == 0 || (type != DNA && type != RFLP) || unknown_phase) {
        return;
    }
    SummaryTable t(c, STATISTICS_WIDTH, false);
    t.begin("mismatch", "Mismatch analysis", "Mismatch analysis", true);
    t.rule();
    t.header("Statistics");
    int cells_at_cap = 0;
    int cells_not_determined = 0;
    if (s.MismatchDemogExp != 0) {
        subtitle(c.os, "Demographic expansion");
        FitRows rows(c, t, false);
        rows.estimate("Tau", FIT_TAU);
        rows.estimate("Theta0", FIT_THETA0);
        rows.estimate("Theta1", FIT_THETA1);
        rows.goodness_of_fit(Notation::Plain);
        cells_at_cap += rows.cells_at_cap();
        cells_not_determined += rows.cells_not_determined();
    }
    if (s.MismatchSpatialExp != 0) {
        subtitle(c.os, "Spatial expansion");
        FitRows rows(c, t, true);
        rows.estimate("Tau", FIT_TAU);
        rows.estimate("Theta", FIT_THETA0);
        rows.estimate("M", FIT_THETA1, Notation::LargeM);
        rows.goodness_of_fit(Notation::FixedSsd);
        cells_at_cap += rows.cells_at_cap();
        cells_not_determined += rows.cells_not_determined();
    }
    t.rule();
    write_left_out_note(c.os, cells_at_cap, cells_not_determined);
}

} // namespace summary
