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

const HaplotypicDriverTexts DNA_TEXTS = {
    "\nNo. of sequences         : ",
    "\nsequences in sample      : ",
    "Computing haplotype frequencies ... \n",
    "\tComputing haplotype frequencies ...\n",
    "\tdone !",
    "Ewens-Watterson tests cannot be computed \n",
    "\tTesting linkage disequilibrium (haplotypic data)...\n",
    "\tTesting linkage disequilibrium (phenotypic data)...\n",
    "\tdone !\n",
    "\t\tFile not found... skipping task !\n",
};

const NeutralityTraits DNA_NEUTRALITY = {
    MUT_DNA, false, true, false, true, "\n\t\tComputing Tajima's D ...\n", nullptr, nullptr,
};

constexpr const char* MOLECULAR_TITLE = "== Molecular diversity indices : (";
constexpr int MOLECULAR_RULE = 32;

// The name of a distance method in the document and its code in the batch
// line; methods 0 to 6 by number, any other number as pairwise differences.
struct MethodName {
    const char* name;
    const char* code;
};
constexpr MethodName METHOD_NAMES[] = {
    {"Pairwise difference", "#Diff\t"},      {"Jukes and Cantor", "JC\t"},   {"Kimura 2P", "K2P\t"},
    {"Proportion of difference", "%Diff\t"}, {"Tajima and Nei", "TajNei\t"}, {"Tamura", "Tam\t"},
    {"Tamura and Nei", "TamNei\t"},
};
constexpr MethodName OTHER_METHOD = {"DIFF", "#Diff\t"};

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
        line << " inf\t";
    }
}

// Batch precisions: the "mold_div.sum" counts, its diversity columns and the
// "nucl_comp.sum" percentages; the document's composition lines.
constexpr int MOLECULAR_BATCH_PRECISION = 3;
constexpr int DIVERSITY_BATCH_PRECISION = 6;
constexpr int COMPOSITION_PRECISION = 2;
constexpr int COMPOSITION_WIDTH = 6;

void give_weights(PopulDNA& dna, const settings& s) {
    dna.set_transition_weight(s.TransitionWeight);
    dna.set_transversion_weight(s.TranversionWeight);
    dna.set_deletion_weight(s.DeletionWeight);
}

// Substitutions weighed as the settings say, indels not at all.
void give_substitution_weights(PopulDNA& dna, const settings& s) {
    dna.set_transition_weight(s.TransitionWeight);
    dna.set_transversion_weight(s.TranversionWeight);
    dna.set_deletion_weight(0.0);
}

// Pairwise differences without gamma correction.
void pairwise_differences(PopulDNA& dna) {
    dna.set_distance_method(PAIRWISE_DIFFERENCE);
    dna.set_gamma_correction(0.0);
}

void nucleotide_composition(PopulDNA& dna, HaplotypicDriver& d) {
    (void)dna.comp_nucl_freq();
    std::fstream& out = d.doc();
    const char* const labels[] = {"\n   C :", "\n   T :", "\n   A :", "\n   G :"};
    double total = 0.0;
    out << "\nNucleotide composition (Relative values)";
    for (std::size_t i = 0; i < dna._nuclFreq.size(); ++i) {
        out << labels[i]
            << Fixed{100.0 * dna._nuclFreq[i], COMPOSITION_WIDTH, COMPOSITION_PRECISION} << "%";
        total += dna._nuclFreq[i];
    }
    out << "\n   Total :" << Fixed{100.0 * total, COMPOSITION_WIDTH, COMPOSITION_PRECISION} << "%"
        << "\n";
    if (std::ofstream* line = HaplotypicDriver::batch(_NUCLEOTIDE_COMPOSITION_, ofs_nuc_comp)) {
        d.name_pair(*line);
        set_fixed(*line, COMPOSITION_PRECISION);
        for (const double f : dna._nuclFreq) {
            *line << 100.0 * f << "\t";
        }
        *line << 100.0 * total << "\n";
    }
    out << std::endl;
}

void molecular_diversity(PopulDNA& dna, HaplotypicDriver& d, settings& s) {
    engine_log() << "\tComputing molecular diversity indices ...\n";
    d.progress("Computing molecular diversity indices ...");
    d.restart_clock();
    d.heading(MOLECULAR_TITLE, MOLECULAR_RULE);
    d.cite({"nucleotide_diversity_1987", "pairwise_diff_theta_pi_1983", "theta_hom_1979",
            "theta_S_1975", "neutral_allele_sampling_1972"});
    dna.set_gamma_correction(s.GammaAValue);
    dna.set_distance_method(static_cast<distance_method>(s.DistanceMethod));
    give_weights(dna, s);
    d.check_and_evaluate();

    std::fstream& out = d.doc();
    d.sample_size_lines();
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
    std::ofstream* line = HaplotypicDriver::batch(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    if (line != nullptr) {
        d.name_pair(*line);
        line->precision(MOLECULAR_BATCH_PRECISION);
        *line << dna._deletionWeight << "\t" << dna._transitionWeight << "\t"
              << dna._transversionWeight << "\t" << dna._maxMissingLevel << "\t" << dna.num_ts_s()
              << "\t" << dna.num_tv_s() << "\t" << dna.num_subst_s() << "\t" << dna.num_del_s()
              << "\t" << dna._numPolymSites << "\t" << dna._numSites << "\t" << dna._nbUsableLoci
              << "\t";
    }

    nucleotide_composition(dna, d);

    out << "\nDistance method                              : "
        << method_name(dna._distanceMethod).name;
    gamma_text(out, dna._gammaA);
    if (line != nullptr) {
        method_columns(*line, dna._distanceMethod, dna._gammaA);
    }

    const bool computed = dna.compute_distance_matrix(nullptr, &s, 0) != 0;
    if (computed) {
        (void)dna.compute_molecular_diversity(s);
        if (s.PrintHaplDistMat != 0 || s.PrintMinSpannNetworkPop != 0) {
            dna.print_out_dist_mat(s.ofs(), s);
        }
        d.diversity_lines("\nMean number of pairwise differences          : ",
                          "\nNucleotide diversity (average over loci)     : ",
                          dna._geneDiversityOverLoci, dna._sdGeneDiversityOverLoci,
                          "(Standard deviations are for both the sampling and the stochastic "
                          "processes)");
        out << "\n";
    }
    if (line != nullptr) {
        // Without a matrix the two diversity columns say "not computed", so
        // that the line keeps its columns and its end.
        set_fixed(*line, DIVERSITY_BATCH_PRECISION);
        *line << (computed ? dna._pi : NOT_COMPUTED) << "\t"
              << (computed ? dna._geneDiversityOverLoci : NOT_COMPUTED) << "\n";
    }

    d.theta_estimators({"\t\t", 12, " ]\n", true, false, dna.num_subst_s(),
                        HaplotypicDriver::batch(_THETA_, ofs_theta)});
    engine_log() << "\tdone ! (" << d.elapsed_ms() << " ms)" << std::endl;
}

} // namespace

void PopulDNA::test_methods(settings& run) {
    HaplotypicDriver driver(*this, run, DNA_TEXTS);
    HaplotypicDriverSteps steps;
    steps.standard_weights = [this, &run] { give_weights(*this, run); };
    steps.molecular_diversity = [this, &driver, &run] { molecular_diversity(*this, driver, run); };
    steps.distance_matrix_settings = [this, &run] {
        give_weights(*this, run);
        set_distance_method(static_cast<distance_method>(run.DistanceMethodAMOVA));
        set_gamma_correction(run.GammaAValueAMOVA);
    };
    steps.tajima_settings = [this, &run] {
        pairwise_differences(*this);
        give_substitution_weights(*this, run);
    };
    steps.fu_settings = [this, &run] {
        pairwise_differences(*this);
        give_weights(*this, run);
    };
    steps.class_matrix_settings = [this] {
        pairwise_differences(*this);
        set_transition_weight(1.0);
        set_transversion_weight(1.0);
        set_deletion_weight(1.0);
    };
    const auto substitution_sites = [](PopGenetics& p) {
        return static_cast<PopulDNA&>(p).num_subst_s();
    };
    steps.tajima_d_sites = substitution_sites;
    steps.segregating_sites = substitution_sites;
    steps.new_sample = [this]() -> std::unique_ptr<PopGenetics> {
        auto x = std::make_unique<PopulDNA>();
        x->sample_profile = sample_profile;
        return x;
    };
    // Simulated sequences hold no indels: the deletion weight plays no part.
    steps.simulated_weights = [&run](PopGenetics& x) {
        give_substitution_weights(static_cast<PopulDNA&>(x), run);
    };
    steps.molecular_diversity_of = [](PopGenetics& p, settings& s) {
        (void)static_cast<PopulDNA&>(p).compute_molecular_diversity(s);
    };
    steps.neutrality = DNA_NEUTRALITY;
    steps.mismatch_settings = [this, &run] {
        set_distance_method(static_cast<distance_method>(run.MismatchDistanceMethod));
        set_gamma_correction(run.MismatchGammaAValue);
        give_weights(*this, run);
    };
    steps.mismatch_method_line = [this](std::ostream& out) {
        // Methods above 6 are named as pairwise differences here.
        out << (_distanceMethod > TAMURA_NEI ? METHOD_NAMES[PAIRWISE_DIFFERENCE].name
                                             : method_name(_distanceMethod).name);
        gamma_text(out, _gammaA);
        out << "\n";
    };
    steps.mismatch_method_columns = [this](std::ostream& line) {
        method_columns(line, _distanceMethod, _gammaA);
    };
    driver.run(steps);
}
