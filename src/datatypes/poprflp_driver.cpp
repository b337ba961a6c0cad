// The per-sample driver of RFLP samples: the shared frame with the RFLP
// texts and the RFLP molecular diversity section (site counts, distance
// method, mean number of pairwise differences, average gene diversity over
// loci, theta estimators). RFLP samples write only the "gen_div.sum" batch
// line.
#include <cmath>
#include <memory>
#include <ostream>

#include "datatypes/haplotypic_driver.h"
#include "datatypes/poprflp.h"
#include "foundation/errors.h"

namespace {

const SectionTexts RFLP_TEXTS = {
    .standard_citations = GENE_DIVERSITY_CITATIONS,
    .haplotype_count_label = "\nNo. haplotypes           : ",
    .original_count_label = "\nhaplotypes in sample     : ",
    .polymorphic_label = "\nNo. of polymorphic sites : ",
    .recessive_refusal = nullptr,
    .sample_size_label = "Sample size                                  : ",
    .haplotypes_label = "No. of haplotypes                            : ",
    .mismatch_citations = HAPLOTYPIC_MISMATCH_CITATIONS,
    .frequency_message = "Computing  haplotype frequencies ...\n",
    .frequency_log = "\tComputing  haplotype frequencies ...\n",
    .frequency_done = "\tdone!",
    .ld_haplotypic_log = "\tTesting linkage disequilibrium (Haplotypic data)...\n",
    .ld_phenotypic_log = "\tTesting linkage disequilibrium (Phenotypic data)...\n",
    .ld_phenotypic_done = "\tdone !",
    .hw_log = "\tTesting Hardy-Weinberg equilibrium ...\n",
    .hw_done = "\tdone !",
    .ewens_citations = HAPLOTYPIC_EWENS_CITATIONS,
    .ewens_refusal = "Ewens-Watterson test cannot be computed \n",
    .ewens_table_missing = "\t\tFile 500k100.bnb not found... skipping task !\n",
    .chakraborty_table_missing = "\t\t\tFile not found... skipping task !\n",
    .memory_place = "PopulRFLP::test_methods()",
    .compared_statistics = "the distances between its haplotypes and their minimum spanning tree, "
                           "the mean number of pairwise differences, the average gene diversity "
                           "over loci, theta(S), theta(pi), the mismatch distribution with its "
                           "expansion fits, Tajima's D and Fu's Fs, for which no simulation is run",
};

const SectionRules RFLP_RULES = {
    .flushing_line_ends = true,
    .gates_by_sample_profile = false,
    .timed_log = false,
    .phenotype_heterozygosity = true,
    .ewens_stop_check = true,
    .chakraborty_checks_classes = false,
};

const NeutralityTraits RFLP_NEUTRALITY = {
    .model = MUT_TWO_STATE,
    .binary_layout = true,
    .stop_check_per_simulation = false,
    .simulated_fu_reports = true,
    .tajima_log = "\tComputing Tajima's D ...\n",
    .tajima_variance_place = "PopulRFLP::test_methods#Tajima's test()",
    .fu_variance_place = "PopulRFLP::test_methods#Fu's test()",
};

// The name of an RFLP distance method: proportions of differences, or
// pairwise differences for any other number.
const char* method_name(int method) {
    return method == RFLP_PROPORTION_OF_DIFFERENCES ? "Proportion of difference"
                                                    : "Pairwise difference";
}

void molecular_diversity_section(PopulRFLP& rflp, SectionRunner& d, settings& s) {
    d.restart_clock();
    rflp.set_distance_method(static_cast<rflp_distance_method>(s.DistanceMethod));
    // Deletions weigh a whole number here: the weight is truncated.
    rflp.set_deletion_weight(std::trunc(s.DeletionWeight));
    d.check_and_evaluate();
    engine_log() << "\tComputing molecular diversity...\n";
    // A sample that uses none of its sites has no distances between its
    // haplotypes, nor anything computed from them.
    const bool compared = !d.compares_no_locus();
    const bool computed = compared && rflp.compute_distance_matrix(nullptr, &s, 0) != 0;
    if (compared) {
        (void)rflp.compute_molecular_diversity(s);
    }

    std::fstream& out = d.doc();
    d.sample_size_lines();
    out << "\nAllowed level of missing data                : " << 100.0 * rflp._maxMissingLevel
        << " %"
        << "\nNumber of observed indels                    : " << rflp._numDelSites
        << "\nNumber of polymorphic sites                  : " << rflp._numPolymSites
        << "\nNumber of usable nucleotide sites            : " << rflp._nbUsableLoci << "\n"
        << std::endl;
    out << "\nDistance method : " << method_name(rflp._distanceMethod);
    constexpr const char* pi_label = "\nMean number of pairwise differences           : ";
    constexpr const char* diversity_label = "\nAverage gene diversity over loci              : ";
    constexpr const char* footnote =
        "(Standard deviations are for both sampling and stochastic processes)";
    // The matrix and the diversity are shown only when the matrix exists;
    // without a usable site they say that they are not computed.
    if (computed) {
        if (s.PrintHaplDistMat != 0 || s.PrintMinSpannNetworkPop != 0) {
            rflp.print_out_dist_mat(s.ofs(), s);
        }
        d.diversity_lines(pi_label, rflp._pi, rflp._sdPi, diversity_label,
                          rflp._geneDiversityOverLoci, rflp._sdGeneDiversityOverLoci, footnote);
        out << std::endl;
    } else if (!compared) {
        d.uncompared_diversity_lines(pi_label, diversity_label, footnote);
        out << std::endl;
    }

    d.theta_estimators({.table_log_indent = "\t\t\t",
                        .interval_width = 10,
                        .log_too_many = false,
                        .joint_unable_line = true,
                        .segregating_sites = rflp.numSegrSites(),
                        .theta_s_refusal = nullptr,
                        .theta_pi_refusal = nullptr,
                        .batch = nullptr});
    engine_log() << "\tdone ! (" << d.elapsed_ms() << " ms)" << std::endl;
}

class RflpDriver final : public HaplotypicDriver {
  public:
    RflpDriver(PopulRFLP& rflp, settings& run)
        : HaplotypicDriver(rflp, run, RFLP_TEXTS, RFLP_RULES, RFLP_NEUTRALITY), rflp_(rflp) {}

  private:
    void molecular_diversity() override { molecular_diversity_section(rflp_, *this, run_); }
    void amova_distance_settings() override {
        rflp_.set_deletion_weight(run_.DeletionWeight);
        rflp_.set_distance_method(static_cast<rflp_distance_method>(run_.DistanceMethodAMOVA));
    }
    void mismatch_distance_settings() override {
        rflp_.set_deletion_weight(run_.DeletionWeight);
        rflp_.set_distance_method(static_cast<rflp_distance_method>(run_.MismatchDistanceMethod));
    }
    void class_distances() override {
        rflp_.set_distance_method(RFLP_NUMBER_OF_DIFFERENCES);
        rflp_.set_deletion_weight(1.0);
    }
    void tajima_settings() override { test_settings(); }
    void fu_settings() override { test_settings(); }
    void test_settings() {
        rflp_.set_distance_method(RFLP_NUMBER_OF_DIFFERENCES);
        rflp_.set_deletion_weight(run_.DeletionWeight);
    }
    // D counts the polymorphic sites; S and theta(S) the segregating ones.
    int tajima_d_sites(PopGenetics& p) const override { return p._numPolymSites; }
    int segregating_sites(PopGenetics& p) const override {
        return static_cast<PopulRFLP&>(p).numSegrSites();
    }
    std::unique_ptr<PopGenetics> new_sample() const override {
        auto x = std::make_unique<PopulRFLP>();
        x->sample_profile = rflp_.sample_profile;
        return x;
    }
    void molecular_diversity_of(PopGenetics& p) override {
        (void)static_cast<PopulRFLP&>(p).compute_molecular_diversity(run_);
    }
    void mismatch_method_line(std::ostream& out) const override {
        out << method_name(rflp_._distanceMethod) << "\n\n";
    }
    // The method as the document names it, then no gamma correction: two
    // columns, as the headers of the mismatch batch files name them.
    void mismatch_method_columns(std::ostream& line) const override {
        line << method_name(rflp_._distanceMethod) << "\t inf\t";
    }

    PopulRFLP& rflp_;
};

} // namespace

void PopulRFLP::test_methods(settings& run) {
    RflpDriver(*this, run).run();
}
