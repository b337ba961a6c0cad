// The neutrality-test table of the within-sample summary: the Ewens-Watterson,
// Chakraborty, Tajima's D and Fu's FS results of every sample side by side.
#include <iomanip>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/poprflp.h"
#include "foundation/numfmt.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "samples/sample.h"
#include "summary/summary_table.h"

namespace summary {

namespace {

// The Fu's FS P-value of a sample where the test was not possible.
constexpr double FS_P_NOT_POSSIBLE = -1.0;

bool computed(double v) {
    return v >= 0.0;
}

bool fs_p_computed(double v) {
    return v > FS_P_NOT_POSSIBLE;
}

// The subtitle of a block, left-adjusted on its own line, and its underline.
void subtitle(std::ostream& os, const char* text) {
    os.setf(std::ios::left);
    const std::string title(text);
    os << title << "\n" << std::string(title.size(), '-') << "\n";
}

class NeutralityRows {
  public:
    NeutralityRows(SummaryCall& call, SummaryTable& table) : c_(call), t_(table) {
        const settings& s = call.run;
        infer_ = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
        original_row_ = infer_ && call.samples.genotypic_data() == 0;
    }

    void sample_size() {
        const std::vector<double> size =
            per_sample(c_, [&](int k) { return stats_of(c_.samples, k).nb_genes(); });
        count_row("Sample size",
                  per_sample_int(c_, [&](int k) { return stats_of(c_.samples, k).nb_genes(); }),
                  size);
    }

    // The number of alleles, and before the merging of identical haplotypes
    // when that merging was asked for on haplotypic data.
    void alleles() {
        const std::vector<int> now =
            per_sample_int(c_, [&](int k) { return c_.samples[k]->nb_haplo_entries; });
        count_row(infer_ ? "Real no. of alleles" : "No. of alleles(unchecked)", now, as_reals(now));
        if (!original_row_) {
            return;
        }
        // A sample whose haplotypes were not merged (frequency data are
        // never merged) shows its number as read.
        const std::vector<int> before = per_sample_int(c_, [&](int k) {
            const Population& p = *c_.samples[k];
            return p.nb_haplotypes_before_merge != 0 ? p.nb_haplotypes_before_merge
                                                     : p.nb_haplo_entries;
        });
        count_row("Orig. no. of alleles", before, as_reals(before));
    }

    void guarded(const char* label, double (*value)(PopGenetics&), bool (*shown)(double)) {
        t_.guarded_row(label, per_sample(c_, [&](int k) { return value(stats_of(c_.samples, k)); }),
                       shown);
    }
    // The same for a value that compares the gene copies at their sites,
    // which a sample that uses none of them does not have: it shows "N.A."
    // and stays out of the row's mean and s.d.
    void guarded_over_sites(const char* label, double (*value)(PopGenetics&),
                            bool (*shown)(double)) {
        t_.guarded_row(label, per_sample(c_, [&](int k) { return value(stats_of(c_.samples, k)); }),
                       shown, with_comparisons(c_));
    }

    // A row of one test's values, "N.A." for a sample where that test did
    // not give the value (stored as NOT_COMPUTED), which the mean and s.d.
    // leave out.
    void of_test(const char* label, double (*value)(PopGenetics&)) {
        std::vector<double> values;
        std::vector<bool> shown;
        for (int k = 0; k < c_.n; ++k) {
            values.push_back(value(stats_of(c_.samples, k)));
            shown.push_back(computed(values.back()));
        }
        (void)t_.shown_row(label, values, shown);
    }

    // A row of reals of which some are not shown (`shown` false for them):
    // each value or "N.A.", then "N.A." for the mean and s.d.
    void partial(const char* label, const std::vector<double>& values,
                 const std::vector<bool>& shown) {
        t_.label(label);
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (shown[k]) {
                c_.os.precision(REAL_DECIMALS);
                c_.os << column(values[k], c_.w);
            } else {
                t_.not_available();
            }
        }
        t_.not_available_stats();
        c_.os << "\n";
    }

    void count_row(const char* label, const std::vector<int>& shown,
                   const std::vector<double>& values) {
        t_.label(label);
        t_.integers(shown);
        (void)t_.real_stats(values);
        c_.os << "\n";
    }

  private:
    SummaryCall& c_;
    SummaryTable& t_;
    bool infer_ = false;
    bool original_row_ = false;
};

int segregating_sites(SummaryCall& c, int k) {
    if (c.run.get_data_type() == DNA) {
        return sample_as<PopulDNA>(c.samples, k).num_subst_s();
    }
    return sample_as<PopulRFLP>(c.samples, k).numSubsSites();
}

} // namespace

void write_neutrality_table(SummaryCall& c) {
    const settings& s = c.run;
    const TDataType type = s.get_data_type();
    const int tests = TASK_TAJIMA | TASK_EWENS_WATTERSON | TASK_CHAKRABORTY | TASK_FU_FS;
    const bool genotypic = c.samples.genotypic_data() != 0;
    if (type == MICROSAT || (s.TaskNumber & tests) == 0 ||
        (genotypic && c.samples.gametic_phase() == 0) || (genotypic && s.RecessiveAllelesEM != 0)) {
        return;
    }
    SummaryTable t(c, STATISTICS_WIDTH, false);
    t.begin("neutests", "Neutrality tests", "Neutrality tests", true);
    t.rule();
    t.header("Statistics");
    NeutralityRows rows(c, t);

    if ((s.TaskNumber & TASK_EWENS_WATTERSON) != 0) {
        subtitle(c.os, "Ewens-Watterson test");
        rows.sample_size();
        rows.alleles();
        rows.guarded(
            "Observed F value", [](PopGenetics& p) { return p.obs_F(); }, computed);
        rows.guarded(
            "Expected F value", [](PopGenetics& p) { return p.exp_F(); }, computed);
        rows.guarded(
            "Watterson F p-value", [](PopGenetics& p) { return p.p_homoz_test(); }, computed);
        rows.guarded(
            "Slatkin's exact p-value", [](PopGenetics& p) { return p.p_exact_neutr_tst(); },
            computed);
    }
    if ((s.TaskNumber & TASK_CHAKRABORTY) != 0) {
        subtitle(c.os, "Chakraborty's test");
        rows.sample_size();
        rows.alleles();
        rows.of_test("Obs. homozygosity",
                     [](PopGenetics& p) { return p._chakrabortyHomozygosity; });
        rows.of_test("Exp. no. of alleles",
                     [](PopGenetics& p) { return p._chakrabortyExpNumAlleles; });
        rows.guarded(
            "P(k or more alleles)", [](PopGenetics& p) { return p._pChakraborty; }, computed);
    }
    if (type != DNA && type != RFLP) {
        t.rule();
        return;
    }
    TSumStat& sum = c.collector;
    if ((s.TaskNumber & TASK_TAJIMA) != 0) {
        subtitle(c.os, "Tajima's D test");
        rows.sample_size();
        const std::vector<int> S =
            per_sample_int(c, [&](int k) { return segregating_sites(c, k); });
        rows.count_row("S", S, as_reals(S));
        // The pi that D was computed from: Fu's test, run later, may leave
        // in pi() one that counts the indels.
        rows.of_test("Pi", [](PopGenetics& p) { return p._tajimaPi; });
        const std::vector<double> D =
            per_sample(c, [&](int k) { return stats_of(c.samples, k).tajimaD(); });
        sum.Dsd_.Flush();
        refill(sum.D_, D);
        // A sample of one gene copy has no D (a1 is 0), nor has one that
        // uses none of its sites: "N.A.", left out.
        store(sum.MEAN_TAJIMAD, sum.mean_D, sum.SD_TAJIMAD, sum.sd_D,
              t.shown_row("Tajima's D", D, with_comparisons(c)));
        rows.guarded_over_sites(
            "Tajima's D p-value", [](PopGenetics& p) { return p.pTajimaD(); }, computed);
    }
    if ((s.TaskNumber & TASK_FU_FS) != 0) {
        subtitle(c.os, "Fu's FS test");
        rows.alleles();
        rows.guarded_over_sites(
            "Theta_pi", [](PopGenetics& p) { return p.thetaPi(); }, computed);
        rows.of_test("Exp. no. of alleles", [](PopGenetics& p) { return p._fuExpNumAlleles; });
        const std::vector<double> FS =
            per_sample(c, [&](int k) { return stats_of(c.samples, k).fusFS(); });
        const std::vector<bool> pairs = with_comparisons(c);
        // A sample where no test was possible (one gene copy, one allele, no
        // usable site) has no Fs: it shows "N.A." and stays out of the row's
        // mean and s.d., as a locus that a sample does not use. A sample whose Fs
        // could not be computed (not finite, beyond the table of Ewens
        // numbers) has one that is not known: it shows "N.A.", and so do the
        // row's mean and s.d. The collector gets NOT_COMPUTED for each
        // "N.A.".
        std::vector<bool> shown;
        std::vector<double> collected;
        bool known = true;
        for (int k = 0; k < c.n; ++k) {
            const PopGenetics& p = stats_of(c.samples, k);
            const bool no_test = !pairs[k] || p._fusFSNotPossible;
            shown.push_back(!no_test && p._fusFSComputed);
            known = known && (no_test || p._fusFSComputed);
            collected.push_back(shown.back() ? FS[k] : NOT_COMPUTED);
        }
        sum.FSsd_.Flush();
        refill(sum.FS_, collected);
        if (known) {
            store(sum.MEAN_FUFS, sum.mean_FS, sum.SD_FUFS, sum.sd_FS,
                  or_not_computed(t.shown_row("FS", FS, shown), shown));
        } else {
            rows.partial("FS", FS, shown);
            store(sum.MEAN_FUFS, sum.mean_FS, sum.SD_FUFS, sum.sd_FS,
                  MeanSd{NOT_COMPUTED, NOT_COMPUTED});
        }
        rows.guarded_over_sites(
            "FS p-value", [](PopGenetics& p) { return p.pFusFS(); }, fs_p_computed);
    }
    t.rule();
}

} // namespace summary
