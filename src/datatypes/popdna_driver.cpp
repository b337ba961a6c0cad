// The per-sample driver of DNA samples: the shared frame with the DNA texts,
// the weights the DNA sample takes, and its molecular diversity section
// (weights and site counts, nucleotide composition, distance method, mean
// number of pairwise differences, nucleotide diversity, theta estimators).
#include <memory>
#include <ostream>

#include "datatypes/haplotypic_driver.h"
#include "datatypes/popdna.h"
#include "foundation/errors.h"
#include "runenv/glbobj.h"

namespace {

// Runs the analyses of one DNA sample by giving the frame in HaplotypicDriver its DNA texts, rules
// and settings. test_methods() builds a DnaDriver for a single run, and its overrides put weights,
// distance method and gamma value on the sample for the analysis at hand. Those values live in the
// shared PopulDNA object and last until they are set again, so an analysis must not count on what
// an earlier one left. The molecular diversity section writes to the result document and, when
// they are open, to the batch summary lines, whose columns are filled in several steps.
const SectionTexts DNA_TEXTS = {
    .standard_citations = GENE_DIVERSITY_CITATIONS,
    .haplotype_count_label = "\nNo. of sequences         : ",
    .original_count_label = "\nsequences in sample      : ",
    .polymorphic_label = "\nNo. of polymorphic sites : ",
    .recessive_refusal = nullptr,
    .sample_size_label = "Sample size                                  : ",
    .haplotypes_label = "No. of haplotypes                            : ",
    .mismatch_citations = HAPLOTYPIC_MISMATCH_CITATIONS,
    .frequency_message = "Computing haplotype frequencies ... \n",
    .frequency_log = "\tComputing haplotype frequencies ...\n",
    .frequency_done = "\tdone !",
    .ld_haplotypic_log = "\tTesting linkage disequilibrium (haplotypic data)...\n",
    .ld_phenotypic_log = "\tTesting linkage disequilibrium (phenotypic data)...\n",
    .ld_phenotypic_done = "\tdone !",
    .hw_log = "\tTesting Hardy-Weinberg equilibrium ...\n",
    .hw_done = "\tdone !\n",
    .ewens_citations = HAPLOTYPIC_EWENS_CITATIONS,
    .ewens_refusal = "Ewens-Watterson tests cannot be computed \n",
    .ewens_table_missing = "\t\tFile 500k100.bnb not found... skipping task !\n",
    .chakraborty_table_missing = "\t\tFile not found... skipping task !\n",
    .memory_place = "PopulDNA::test_methods()",
    .compared_statistics = "the distances between its sequences and their minimum spanning tree, "
                           "the mean number of pairwise differences, the nucleotide diversity, "
                           "theta(S), theta(pi), the mismatch distribution with its expansion "
                           "fits, Tajima's D and Fu's Fs, for which no simulation is run",
};

const SectionRules DNA_RULES = {
    .flushing_line_ends = true,
    .gates_by_sample_profile = false,
    .timed_log = false,
    .phenotype_heterozygosity = true,
    .ewens_stop_check = true,
    .chakraborty_checks_classes = true,
};

const NeutralityTraits DNA_NEUTRALITY = {
    .model = MUT_DNA,
    .binary_layout = false,
    .stop_check_per_simulation = true,
    .simulated_fu_reports = false,
    .tajima_log = "\n\t\tComputing Tajima's D ...\n",
    .tajima_variance_place = nullptr,
    .fu_variance_place = nullptr,
};

// The name of a distance method in the document and its code in the batch
// line; methods 0 to 6 by number, any other number as pairwise differences.
struct MethodName {
    const char* name;
    // Carries its own tab, so the code that writes it adds no separator.
    const char* code;
};
// Indexed directly by the method number, so the order of the entries must follow the enumerators
// from PAIRWISE_DIFFERENCE to TAMURA_NEI.
constexpr MethodName METHOD_NAMES[] = {
    {"Pairwise difference", "#Diff\t"},      {"Jukes and Cantor", "JC\t"},   {"Kimura 2P", "K2P\t"},
    {"Proportion of difference", "%Diff\t"}, {"Tajima and Nei", "TajNei\t"}, {"Tamura", "Tam\t"},
    {"Tamura and Nei", "TamNei\t"},
};
// Differs from the first table entry only in the document name; the batch code is the same, as the
// distances are too.
constexpr MethodName OTHER_METHOD = {"DIFF", "#Diff\t"};

// The range test comes before the indexing, so a method of -1 or 7 gives OTHER_METHOD and never
// reads outside the table.
MethodName method_name(int method) {
    return method >= PAIRWISE_DIFFERENCE && method <= TAMURA_NEI ? METHOD_NAMES[method]
                                                                 : OTHER_METHOD;
}

// " (Gamma correction : a=<a>)" or " (no Gamma correction)", and a line end.
void gamma_text(std::ostream& out, double a) {
    if (a != 0.0) {
        out << " (Gamma correction : a=" << a << ")\n";
    } else {
        out << " (no Gamma correction)\n";
    }
}

// The method code and the gamma column (" inf" without correction) of the
// summary lines.
void method_columns(std::ostream& line, int method, double a) {
    line << method_name(method).code;
    if (a != 0.0) {
        line << a << "\t";
    } else {
        // The gamma distances approach the uncorrected formulas as the parameter grows without
        // bound, hence "inf" for a stored value of 0. The column is filled either way, so the
        // later ones keep their place.
        line << " inf\t";
    }
}

// Batch precisions (fixed notation, set at the start of each part of a line,
// so that no line takes the format that the line before it left): the
// weights, level of missing data and gamma value of "mold_div.sum", its
// diversity columns and the "nucl_comp.sum" percentages; the document's
// composition lines.
constexpr int MOLECULAR_BATCH_PRECISION = 3;
constexpr int DIVERSITY_BATCH_PRECISION = 6;
constexpr int COMPOSITION_PRECISION = 2;
// Six characters are just enough for "100.00", so the percentages line up with their total.
constexpr int COMPOSITION_WIDTH = 6;

// Sets all three weights, which also undoes the deletion weight of 0 left by
// give_substitution_weights().
void give_weights(PopulDNA& dna, const settings& s) {
    dna.set_transition_weight(s.TransitionWeight);
    dna.set_transversion_weight(s.TranversionWeight);
    dna.set_deletion_weight(s.DeletionWeight);
}

// Substitutions weighed as the settings say, indels not at all.
void give_substitution_weights(PopulDNA& dna, const settings& s) {
    dna.set_transition_weight(s.TransitionWeight);
    dna.set_transversion_weight(s.TranversionWeight);
    // Must be set explicitly, as the sample keeps its last weight. At 0 an indel still counts as a
    // compared site of weight 1, but not as a difference.
    dna.set_deletion_weight(0.0);
}

// Pairwise differences without gamma correction.
void pairwise_differences(PopulDNA& dna) {
    dna.set_distance_method(PAIRWISE_DIFFERENCE);
    // diff_dist() does not read the gamma value, but the matrix recipe holds it. A leftover value
    // would force an otherwise equal matrix to be computed again.
    dna.set_gamma_correction(0.0);
}

void nucleotide_composition(PopulDNA& dna, SectionRunner& d) {
    (void)dna.comp_nucl_freq();
    std::fstream& out = d.doc();
    // The labels are paired with _nuclFreq by index, so their order must be that of the
    // frequencies, and there must be at least as many labels as frequencies.
    const char* const labels[] = {"\n   C :", "\n   T :", "\n   A :", "\n   G :"};
    double total = 0.0;
    out << "\nNucleotide composition (Relative values)";
    for (std::size_t i = 0; i < dna._nuclFreq.size(); ++i) {
        out << labels[i]
            << Fixed{100.0 * dna._nuclFreq[i], COMPOSITION_WIDTH, COMPOSITION_PRECISION} << "%";
        total += dna._nuclFreq[i];
    }
    // The total is summed from the frequencies and not assumed to be 100, so it shows when they do
    // not add up to one.
    out << "\n   Total :" << Fixed{100.0 * total, COMPOSITION_WIDTH, COMPOSITION_PRECISION} << "%"
        << "\n";
    if (std::ofstream* line = SectionRunner::batch(_NUCLEOTIDE_COMPOSITION_, ofs_nuc_comp)) {
        d.name_pair(*line);
        set_fixed(*line, COMPOSITION_PRECISION);
        for (const double f : dna._nuclFreq) {
            *line << 100.0 * f << "\t";
        }
        *line << 100.0 * total << "\n";
    }
    out << std::endl;
}

// The steps depend on their order: settings, evaluation of the sites, counts, composition, then
// the distances and what is derived from them.
void molecular_diversity_section(PopulDNA& dna, SectionRunner& d, settings& s) {
    engine_log() << "\tComputing molecular diversity indices ...\n";
    d.progress("Computing molecular diversity indices ...");
    d.restart_clock();
    dna.set_gamma_correction(s.GammaAValue);
    dna.set_distance_method(static_cast<distance_method>(s.DistanceMethod));
    // The weights come before the evaluation because compare_DNA_sequences() counts a kind of
    // difference only when its weight is above 0.
    give_weights(dna, s);
    d.check_and_evaluate();

    std::fstream& out = d.doc();
    d.sample_size_lines();
    // Counts of changes and counts of sites differ: with positive weights, a site showing all four
    // bases adds two transitions, one transversion and three substitutions, but only one to each
    // matching site count. The missing data level is a percentage here and a fraction in the batch
    // line, so 0.05 reads as 5 % here and 0.050 there.
    out << "\nDeletion weight                              : " << dna._deletionWeight
        << "\nTransition weight                            : " << dna._transitionWeight
        << "\nTransversion weight                          : " << dna._transversionWeight
        << "\nAllowed level of missing data                : " << 100.0 * dna._maxMissingLevel
        << " %"
        << "\nNumber of observed transitions               : " << dna.num_ts()
        << "\nNumber of observed transversions             : " << dna.num_tv()
        << "\nNumber of substitutions                      : " << dna.num_subst()
        << "\nNumber of observed indels                    : " << dna.num_del()
        << "\nNumber of polymorphic sites                  : " << dna._numPolymSites
        << "\nNumber of observed sites with transitions    : " << dna.num_ts_s()
        << "\nNumber of observed sites with transversions  : " << dna.num_tv_s()
        << "\nNumber of observed sites with substitutions  : " << dna.num_subst_s()
        << "\nNumber of observed sites with indels         : " << dna.num_del_s()
        << "\nNumber of observed nucleotide sites          : " << dna._numSites
        << "\nNumber of usable nucleotide sites            : " << dna._nbUsableLoci << "\n";
    // This line stays unfinished through the next steps: the method columns and the two diversity
    // columns are added further down, and only the last write ends it. A null pointer means that
    // no batch line is written.
    std::ofstream* line = SectionRunner::batch(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    if (line != nullptr) {
        d.name_pair(*line);
        set_fixed(*line, MOLECULAR_BATCH_PRECISION);
        *line << dna._deletionWeight << "\t" << dna._transitionWeight << "\t"
              << dna._transversionWeight << "\t" << dna._maxMissingLevel << "\t" << dna.num_ts_s()
              << "\t" << dna.num_tv_s() << "\t" << dna.num_subst_s() << "\t" << dna.num_del_s()
              << "\t" << dna._numPolymSites << "\t" << dna._numSites << "\t" << dna._nbUsableLoci
              << "\t";
    }

    // Writes its batch output to a stream of its own, so the unfinished molecular diversity line
    // is not disturbed.
    nucleotide_composition(dna, d);

    out << "\nDistance method                              : "
        << method_name(dna._distanceMethod).name;
    gamma_text(out, dna._gammaA);
    if (line != nullptr) {
        method_columns(*line, dna._distanceMethod, dna._gammaA);
    }

    constexpr const char* pi_label = "\nMean number of pairwise differences          : ";
    constexpr const char* diversity_label = "\nNucleotide diversity (average over loci)     : ";
    constexpr const char* footnote =
        "(Standard deviations are for both the sampling and the stochastic processes)";
    // A sample that uses none of its sites has no distances between its
    // sequences, nor anything computed from them.
    const bool compared = !d.compares_no_locus();
    // A sample without compared sites never reaches the matrix computation. If the computation
    // itself returns 0, neither branch below writes diversity lines to the document, but the batch
    // line is still completed.
    const bool computed = compared && dna.compute_distance_matrix(nullptr, &s, 0) != 0;
    // The weights and the scale argument used inside compute_molecular_diversity() are those of
    // the call above, so a matrix request made there can keep the matrix just computed.
    if (computed) {
        (void)dna.compute_molecular_diversity(s);
        // Either option prints the matrix, so asking for the minimum spanning network alone prints
        // it too.
        if (s.PrintHaplDistMat != 0 || s.PrintMinSpannNetworkPop != 0) {
            dna.print_out_dist_mat(s.ofs(), s);
        }
        d.diversity_lines(pi_label, dna._pi, dna._sdPi, diversity_label, dna._geneDiversityOverLoci,
                          dna._sdGeneDiversityOverLoci, footnote);
        out << "\n";
    } else if (!compared) {
        d.uncompared_diversity_lines(pi_label, diversity_label, footnote);
        out << "\n";
    }
    if (line != nullptr) {
        // Without a matrix, or for a sample of one gene copy (no pair of
        // copies), the two diversity columns say "not computed", so that the
        // line keeps its columns and its end.
        const bool diversity = computed && !dna.one_gene_copy();
        // The stream still has three decimals from the weights, so the precision is raised here; a
        // mean of 1.5 is written as 1.500000.
        set_fixed(*line, DIVERSITY_BATCH_PRECISION);
        *line << (diversity ? dna._pi : NOT_COMPUTED) << "\t"
              << (diversity ? dna._geneDiversityOverLoci : NOT_COMPUTED) << "\n";
    }

    // Called whether or not the distances were computed. The segregating sites are those with
    // substitutions, so a site that varies only by an indel is left out.
    d.theta_estimators({.table_log_indent = "\t\t",
                        .interval_width = 12,
                        .log_too_many = true,
                        .joint_unable_line = false,
                        .segregating_sites = dna.num_subst_s(),
                        .theta_s_refusal = nullptr,
                        .theta_pi_refusal = nullptr,
                        .batch = SectionRunner::batch(_THETA_, ofs_theta)});
    engine_log() << "\tdone ! (" << d.elapsed_ms() << " ms)" << std::endl;
}

// Holds no results of its own: the overrides change the sample, write text or pass the work to the
// functions above. The sample and the settings are held by reference and must outlive the driver.
class DnaDriver final : public HaplotypicDriver {
  public:
    DnaDriver(PopulDNA& dna, settings& run)
        : HaplotypicDriver(dna, run, DNA_TEXTS, DNA_RULES, DNA_NEUTRALITY), dna_(dna) {}

  private:
    // Sets only the weights; the distance method and gamma value stay as they were.
    void standard_diversity_settings() override { give_weights(dna_, run_); }
    void molecular_diversity() override { molecular_diversity_section(dna_, *this, run_); }
    // AMOVA has its own distance method and gamma value in the settings but shares the weights
    // with the other analyses.
    void amova_distance_settings() override {
        give_weights(dna_, run_);
        dna_.set_distance_method(static_cast<distance_method>(run_.DistanceMethodAMOVA));
        dna_.set_gamma_correction(run_.GammaAValueAMOVA);
    }
    // The method and gamma value are those chosen for the mismatch distribution, and may differ
    // from the ones used for molecular diversity.
    void mismatch_distance_settings() override {
        dna_.set_distance_method(static_cast<distance_method>(run_.MismatchDistanceMethod));
        dna_.set_gamma_correction(run_.MismatchGammaAValue);
        give_weights(dna_, run_);
    }
    // Unit weights make the distance a plain count of differing sites, whatever the settings say:
    // one transition, one transversion and one indel give 3.
    void class_distances() override {
        pairwise_differences(dna_);
        dna_.set_transition_weight(1.0);
        dna_.set_transversion_weight(1.0);
        dna_.set_deletion_weight(1.0);
    }
    // Leaving indels out of the differences keeps the distances in line with tajima_d_sites(),
    // which counts substitution sites only.
    void tajima_settings() override {
        pairwise_differences(dna_);
        give_substitution_weights(dna_, run_);
    }
    // Unlike for Tajima's D, indels keep their weight. In a sample where no indel can occur the
    // matrix recipe is the same for both, so one matrix can serve the two tests.
    void fu_settings() override {
        pairwise_differences(dna_);
        give_weights(dna_, run_);
    }
    int tajima_d_sites(PopGenetics& p) const override { return substitution_sites(p); }
    int segregating_sites(PopGenetics& p) const override { return substitution_sites(p); }
    // The cast is unchecked, so the argument must be a PopulDNA, as the driven sample and those
    // from new_sample() are.
    static int substitution_sites(PopGenetics& p) {
        return static_cast<PopulDNA&>(p).num_subst_s();
    }
    // Copies the profile, so the new sample reads the missing data and separator characters the
    // same way, but not the weights, which simulated_weights() sets. The caller owns the result.
    std::unique_ptr<PopGenetics> new_sample() const override {
        auto x = std::make_unique<PopulDNA>();
        x->sample_profile = dna_.sample_profile;
        return x;
    }
    // Simulated sequences hold no indels: the deletion weight plays no part.
    void simulated_weights(PopGenetics& x) const override {
        give_substitution_weights(static_cast<PopulDNA&>(x), run_);
    }
    void molecular_diversity_of(PopGenetics& p) override {
        (void)static_cast<PopulDNA&>(p).compute_molecular_diversity(run_);
    }
    void mismatch_method_line(std::ostream& out) const override {
        // Methods above 6 are named as pairwise differences here.
        const int method = dna_._distanceMethod;
        // A negative number still goes through method_name() and reads "DIFF".
        out << (method > TAMURA_NEI ? METHOD_NAMES[PAIRWISE_DIFFERENCE].name
                                    : method_name(method).name);
        gamma_text(out, dna_._gammaA);
        out << "\n";
    }
    void mismatch_method_columns(std::ostream& line) const override {
        method_columns(line, dna_._distanceMethod, dna_._gammaA);
    }

    // The same object that the base class receives, kept under its own type so that the DNA
    // members can be reached without a cast.
    PopulDNA& dna_;
};

} // namespace

// The driver is a temporary that ends with the run, while the settings and results it placed on
// the sample remain.
void PopulDNA::test_methods(settings& run) {
    DnaDriver(*this, run).run();
}
