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

const HaplotypicDriverTexts RFLP_TEXTS = {
    "\nNo. haplotypes           : ",
    "\nhaplotypes in sample     : ",
    "Computing  haplotype frequencies ...\n",
    "\tComputing  haplotype frequencies ...\n",
    "\tdone!",
    "Ewens-Watterson test cannot be computed \n",
    "\tTesting linkage disequilibrium (Haplotypic data)...\n",
    "\tTesting linkage disequilibrium (Phenotypic data)...\n",
    "\tdone !",
    "\t\t\tFile not found... skipping task !\n",
};

const NeutralityTraits RFLP_NEUTRALITY = {
    MUT_TWO_STATE,
    true,
    false,
    true,
    false,
    "\tComputing Tajima's D ...\n",
    "PopulRFLP::test_methods#Tajima's test()",
    "PopulRFLP::test_methods#Fu's test()",
};

// The name of an RFLP distance method: proportions of differences, or
// pairwise differences for any other number.
const char* method_name(int method) {
    return method == RFLP_PROPORTION_OF_DIFFERENCES ? "Proportion of difference"
                                                    : "Pairwise difference";
}

constexpr const char* MOLECULAR_TITLE = "== Molecular diversity indices : (";
constexpr int MOLECULAR_RULE = 32;

void molecular_diversity(PopulRFLP& rflp, HaplotypicDriver& d, settings& s) {
    d.restart_clock();
    d.heading(MOLECULAR_TITLE, MOLECULAR_RULE);
    d.cite({"nucleotide_diversity_1987", "pairwise_diff_theta_pi_1983", "theta_hom_1979",
            "theta_S_1975", "neutral_allele_sampling_1972"});
    rflp.set_distance_method(static_cast<rflp_distance_method>(s.DistanceMethod));
    // Deletions weigh a whole number here: the weight is truncated.
    rflp.set_deletion_weight(std::trunc(s.DeletionWeight));
    d.check_and_evaluate();
    engine_log() << "\tComputing molecular diversity...\n";
    const bool computed = rflp.compute_distance_matrix(nullptr, &s, 0) != 0;
    (void)rflp.compute_molecular_diversity(s);

    std::fstream& out = d.doc();
    d.sample_size_lines();
    out << "\nAllowed level of missing data                : " << 100.0 * rflp._maxMissingLevel
        << " %"
        << "\nNumber of observed indels                    : " << rflp._numDelSites
        << "\nNumber of polymorphic sites                  : " << rflp._numPolymSites
        << "\nNumber of usable nucleotide sites            : " << rflp._nbUsableLoci << "\n"
        << std::endl;
    out << "\nDistance method : " << method_name(rflp._distanceMethod);
    // The matrix and the diversity are shown only when the matrix exists.
    if (computed) {
        if (s.PrintHaplDistMat != 0 || s.PrintMinSpannNetworkPop != 0) {
            rflp.print_out_dist_mat(s.ofs(), s);
        }
        d.diversity_lines("\nMean number of pairwise differences           : ",
                          "\nAverage gene diversity over loci              : ",
                          rflp._geneDiversityOverLoci, rflp._sdGeneDiversityOverLoci,
                          "(Standard deviations are for both sampling and stochastic processes)");
        out << std::endl;
    }

    d.theta_estimators({"\t\t\t", 10, " ]\n", false, true, rflp.numSegrSites(), nullptr});
    engine_log() << "\tdone ! (" << d.elapsed_ms() << " ms)" << std::endl;
}

} // namespace

void PopulRFLP::test_methods(settings& run) {
    HaplotypicDriver driver(*this, run, RFLP_TEXTS);
    HaplotypicDriverSteps steps;
    steps.molecular_diversity = [this, &driver, &run] { molecular_diversity(*this, driver, run); };
    steps.distance_matrix_settings = [this, &run] {
        set_deletion_weight(run.DeletionWeight);
        set_distance_method(static_cast<rflp_distance_method>(run.DistanceMethodAMOVA));
    };
    const auto test_settings = [this, &run] {
        set_distance_method(RFLP_NUMBER_OF_DIFFERENCES);
        set_deletion_weight(run.DeletionWeight);
    };
    steps.tajima_settings = test_settings;
    steps.fu_settings = test_settings;
    steps.class_matrix_settings = [this] {
        set_distance_method(RFLP_NUMBER_OF_DIFFERENCES);
        set_deletion_weight(1.0);
    };
    // D counts the polymorphic sites; S and theta(S) the segregating ones.
    steps.tajima_d_sites = [](PopGenetics& p) { return p._numPolymSites; };
    steps.segregating_sites = [](PopGenetics& p) {
        return static_cast<PopulRFLP&>(p).numSegrSites();
    };
    steps.new_sample = [this]() -> std::unique_ptr<PopGenetics> {
        auto x = std::make_unique<PopulRFLP>();
        x->sample_profile = sample_profile;
        return x;
    };
    steps.molecular_diversity_of = [](PopGenetics& p, settings& s) {
        (void)static_cast<PopulRFLP&>(p).compute_molecular_diversity(s);
    };
    steps.neutrality = RFLP_NEUTRALITY;
    steps.mismatch_settings = [this, &run] {
        set_deletion_weight(run.DeletionWeight);
        set_distance_method(static_cast<rflp_distance_method>(run.MismatchDistanceMethod));
    };
    steps.mismatch_method_line = [this](std::ostream& out) {
        out << method_name(_distanceMethod) << "\n\n";
    };
    // The method as the document names it, then no gamma correction.
    steps.mismatch_method_columns = [this](std::ostream& line) {
        line << method_name(_distanceMethod) << " inf\t";
    };
    driver.run(steps);
}
