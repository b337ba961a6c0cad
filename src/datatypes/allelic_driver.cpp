// The per-sample driver of microsatellite, standard and frequency samples:
// the texts and rules of the two data types on the shared frame, and the
// molecular diversity section with the theta estimators and its batch
// summary lines.
#include "datatypes/allelic_driver.h"

#include <iomanip>

#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "foundation/public.h"
#include "runenv/glbobj.h"

namespace {

constexpr const char* MICROSAT_STANDARD_CITATIONS[] = {"gene_diversity_1987", "M_ratio_2001"};
constexpr const char* ALLELIC_MISMATCH_CITATIONS[] = {
    "mismatch_growth_1991", "mismatch_sudden_expansion_1992", "mismatch_moments_1995",
    "raggedness_index_1994", "mismatch_fit_bootstrap_1999"};
constexpr const char* ALLELIC_EWENS_CITATIONS[] = {
    "neutral_allele_sampling_1972", "homozygosity_neutrality_1977", "homozygosity_test_1978",
    "exact_neutrality_test_1994", "exact_neutrality_correction_1996"};

// What a microsatellite or standard sample that uses none of its loci does
// not get.
constexpr const char* ALLELIC_COMPARED_STATISTICS =
    "the distances between its haplotypes and their minimum spanning tree, the mean number of "
    "pairwise differences, the average gene diversity over loci and the mismatch distribution";

const SectionTexts MICROSAT_TEXTS = {
    .standard_citations = MICROSAT_STANDARD_CITATIONS,
    .haplotype_count_label = "\nNo. haplotypes           : ",
    .original_count_label = "\nhaplotypes in sample     : ",
    .polymorphic_label = "\nNo. of polymorphic loci  : ",
    .recessive_refusal = nullptr,
    .sample_size_label = "Sample size                         : ",
    .haplotypes_label = "No. of haplotypes                   : ",
    .mismatch_citations = ALLELIC_MISMATCH_CITATIONS,
    .frequency_message = "Computing haplotype frequencies ... ",
    .frequency_log = "\tComputing haplotype frequencies ...\n",
    .frequency_done = "\tdone!",
    .ld_haplotypic_log = "\tTesting linkage disequilibrium (haplotypic data)...\n",
    .ld_phenotypic_log = "\tTesting linkage disequilibrium (phenotypic data)...\n",
    .ld_phenotypic_done = "\tdone !",
    .hw_log = "\tTesting Hardy-Weinberg equilibrium ...\n",
    .hw_done = "\tdone !",
    .ewens_citations = ALLELIC_EWENS_CITATIONS,
    .ewens_refusal = "Ewens-Watterson test cannot be computed \n",
    .ewens_table_missing = "\t\tFile 500k100.bnb not found... skipping task !\n",
    .chakraborty_table_missing = "\t\t\tFile not found... skipping task !\n",
    .memory_place = "PopulMicrosat::test_methods(settings& www)",
    .compared_statistics = ALLELIC_COMPARED_STATISTICS,
};

const SectionTexts STANDARD_TEXTS = {
    .standard_citations = GENE_DIVERSITY_CITATIONS,
    .haplotype_count_label = "\nNo. haplotypes           : ",
    .original_count_label = "\nhaplotypes in sample     : ",
    .polymorphic_label = "\nNo. of polymorphic loci  : ",
    .recessive_refusal = "Most standard diversity indices cannot be computed \n"
                         "for recessive data\n\n"
                         "No. of gene copies in sample       : ",
    .sample_size_label = "Sample size                                  : ",
    .haplotypes_label = "No. of haplotypes                            : ",
    .mismatch_citations = ALLELIC_MISMATCH_CITATIONS,
    .frequency_message = "Computing ML haplotype frequencies ... ",
    .frequency_log = "\tComputing haplotype frequencies ...\n",
    .frequency_done = "\tdone!",
    .ld_haplotypic_log = "\tTesting linkage disequilibrium (haplotypic data)...\n",
    .ld_phenotypic_log = "\tTesting linkage disequilibrium (phenotypic data)...\n",
    .ld_phenotypic_done = "\tdone !\n",
    .hw_log = "\tTesting Hardy-Weinberg equilibrium ...",
    .hw_done = nullptr, // never read: the standard log times the section (timed_log)
    .ewens_citations = ALLELIC_EWENS_CITATIONS,
    .ewens_refusal = "Ewens-Watterson test cannot be computed \n",
    .ewens_table_missing = "\t\t\tFile *.bnb not found... skipping task !\n",
    .chakraborty_table_missing = "\tFile not found... skipping task !\n",
    .memory_place = "PopulStandard::test_methods(settings& www)",
    .compared_statistics = ALLELIC_COMPARED_STATISTICS,
};

// Microsatellite lines end with "\n", standard ones flush; microsatellite
// logs carry no times in the sections that standard logs time; only
// microsatellites add the heterozygosity of phased genotypes and a stop
// check to the Ewens-Watterson tests.
const SectionRules MICROSAT_RULES = {
    .flushing_line_ends = false,
    .gates_by_sample_profile = true,
    .timed_log = false,
    .phenotype_heterozygosity = true,
    .ewens_stop_check = true,
    .chakraborty_checks_classes = false,
};
const SectionRules STANDARD_RULES = {
    .flushing_line_ends = true,
    .gates_by_sample_profile = true,
    .timed_log = true,
    .phenotype_heterozygosity = false,
    .ewens_stop_check = false,
    .chakraborty_checks_classes = false,
};

const AllelicDriverTexts MICROSAT_ALLELIC_TEXTS = {
    .missing_label = "\nAllowed level of missing data       : ",
    .usable_label = "\nNumber of usable loci               : ",
    .pairwise_label = "\nMean number of pairwise differences : ",
    .diversity_label = "\nAverage gene diversity over loci    : ",
    .diversity_note =
        "(Standard deviations are for both the sampling and the stochastic processes)",
    .tajima_refusal = "\n\n Tajima's test is not possible for Microsatellite data\n\n",
    .fu_refusal = "\n\n Fu's Fs test is not possible for Microsatellite data\n\n",
};

const AllelicDriverTexts STANDARD_ALLELIC_TEXTS = {
    .missing_label = "\nAllowed level of missing data                : ",
    .usable_label = "\nNumber of usable loci                        : ",
    .pairwise_label = "\nMean number of pairwise differences           : ",
    .diversity_label = "\nAverage gene diversity over loci              : ",
    .diversity_note = "(Standard deviations are for both sampling and stochastic processes)",
    .tajima_refusal = "\n\nTajima's test is not possible for standard data type\n\n",
    .fu_refusal = "\n Fu's Fs test is not possible for standard data type\n\n",
};

// Any of the theta estimators.
constexpr int THETA_ANY = THETA_HOM | THETA_S | THETA_K | THETA_PI;
// Values of the diversity lines.
constexpr int VALUE_WIDTH = 12;
// Batch lines: the theta and the diversity values; the level of missing
// data of the molecular diversity line (fixed, set at the start of the
// line, so that no line takes the format that the line before it left).
constexpr int BATCH_PRECISION = 6;
constexpr int MOLECULAR_BATCH_PRECISION = 3;

} // namespace

AllelicDriver::AllelicDriver(PopulMicrosat& sample, settings& run)
    : AllelicDriver(sample, &sample, nullptr, run) {}

AllelicDriver::AllelicDriver(PopulStandard& sample, settings& run)
    : AllelicDriver(sample, nullptr, &sample, run) {}

AllelicDriver::AllelicDriver(PopGenetics& sample, PopulMicrosat* microsat, PopulStandard* standard,
                             settings& run)
    : SectionRunner(sample, run, microsat != nullptr ? MICROSAT_TEXTS : STANDARD_TEXTS,
                    microsat != nullptr ? MICROSAT_RULES : STANDARD_RULES),
      microsat_(microsat), standard_(standard),
      allelic_texts_(microsat != nullptr ? MICROSAT_ALLELIC_TEXTS : STANDARD_ALLELIC_TEXTS) {}

bool AllelicDriver::frequency_data() const {
    return standard_ != nullptr && sample_.sample_profile.DataType == FREQUENCY;
}

bool AllelicDriver::original_count_shown() const {
    return SectionRunner::original_count_shown() && !frequency_data();
}

void AllelicDriver::set_distance_method(int method) {
    if (microsat_ != nullptr) {
        microsat_->_distanceMethod = method;
    }
}

int AllelicDriver::mismatch_distances() {
    set_distance_method(run_.MismatchDistanceMethod);
    return 0;
}

int AllelicDriver::amova_distances() {
    set_distance_method(run_.DistanceMethodAMOVA);
    return 0;
}

void AllelicDriver::class_distances() {
    set_distance_method(0);
}

void AllelicDriver::molecular_diversity() {
    check_and_evaluate();
    // A matrix that could not be computed (reported by its computation) is
    // not printed. A sample that uses none of its loci has no distances
    // between its haplotypes, nor anything computed from them.
    bool matrix_ready = false;
    const bool compared = frequency_data() || !compares_no_locus();
    if (!frequency_data() && compared) {
        engine_log() << "\tComputing molecular diversity...\n";
        restart_clock();
        set_distance_method(0);
        matrix_ready = sample_.compute_distance_matrix(nullptr, &run_, 0) == 1;
        if (microsat_ != nullptr) {
            (void)microsat_->compute_molecular_diversity(run_);
        } else {
            (void)standard_->compute_molecular_diversity(run_);
            engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        }
    }
    std::fstream& out = doc();
    sample_size_lines();
    out << allelic_texts_.missing_label << 100.0 * sample_._maxMissingLevel << " %";
    if (standard_ != nullptr) {
        out << "\nNumber of polymorphic loci                   : " << sample_._numPolymSites;
    }
    out << allelic_texts_.usable_label << sample_._nbUsableLoci << "\n";
    end_line(out);

    // The line has the columns of the file's header: the names, the site
    // and locus columns, the distance method and gamma (none here), then
    // the two diversity values.
    std::ofstream* line = batch(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    if (line != nullptr) {
        name_pair(*line);
        set_fixed(*line, MOLECULAR_BATCH_PRECISION);
        *line << "none\tnone\tnone\t" << sample_._maxMissingLevel << "\tnone\tnone\tnone\tnone\t"
              << sample_._numPolymSites << "\tnone\t" << sample_._nbUsableLoci << "\t"
              << "none\tnone\t";
    }
    // The diversity lines, then the end of the batch line.
    const auto diversity = [&](double pi, double sd_pi, double gene_diversity, double sd) {
        if (compared) {
            diversity_lines(allelic_texts_.pairwise_label, pi, sd_pi,
                            allelic_texts_.diversity_label, gene_diversity, sd,
                            allelic_texts_.diversity_note);
        } else {
            uncompared_diversity_lines(allelic_texts_.pairwise_label,
                                       allelic_texts_.diversity_label,
                                       allelic_texts_.diversity_note);
        }
        end_line(out);
        if (line != nullptr) {
            // A sample of one gene copy, or one that uses none of its loci:
            // "not computed", as for a DNA sample.
            const bool computed = compared && !sample_.one_gene_copy();
            set_fixed(*line, BATCH_PRECISION);
            *line << (computed ? pi : NOT_COMPUTED) << "\t"
                  << (computed ? gene_diversity : NOT_COMPUTED) << "\n";
        }
    };
    const bool print_matrix = run_.PrintHaplDistMat != 0 || run_.PrintMinSpannNetworkPop != 0;
    if (microsat_ != nullptr) {
        out << "\nDistance method                     : "
            << "No. of different alleles";
        if (print_matrix && matrix_ready) {
            sample_.print_out_dist_mat(&out, run_);
        }
        diversity(sample_._pi, sample_._sdPi, microsat_->_geneDiversityOverLoci,
                  microsat_->_sdGeneDiversityOverLoci);
        microsat_theta();
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return;
    }
    if (frequency_data()) {
        if (line != nullptr) {
            *line << "none\tnone\n";
        }
    } else {
        diversity(standard_->_meanPairwiseDiff, standard_->_sdMeanPairwiseDiff,
                  standard_->_geneDiversityOverLoci, standard_->_sdGeneDiversityOverLoci);
        if (print_matrix && compared && sample_.compute_distance_matrix(nullptr, &run_, 0) == 1) {
            sample_.print_out_dist_mat(&out, run_);
        }
    }
    theta_estimators({.table_log_indent = "\t\t",
                      .interval_width = VALUE_WIDTH,
                      .log_too_many = false,
                      .joint_unable_line = true,
                      .segregating_sites = 0,
                      .theta_s_refusal = "\nUnable to compute theta(S) for standard data type ",
                      .theta_pi_refusal = "\nUnable to compute theta(Pi) for standard data type ",
                      .batch = nullptr});
}

void AllelicDriver::microsat_theta() {
    std::fstream& out = doc();
    const int bits = run_.ComputeTheta;
    const bool all_different = static_cast<double>(sample_.nb_haplo_entries) >= sample_.sample_size;
    if ((bits & THETA_ANY) != 0) {
        out << "\nUnable to compute some theta values for microsatellite data type\n";
    }
    // The batch line carries theta(Hom) only when this call computed it.
    double theta_hom = NOT_COMPUTED;
    if ((bits & THETA_HOM) != 0) {
        if (!all_different) {
            theta_hom = sample_.calc_theta_Hom();
            out << "\nInfinite allele model:\n\n";
            theta_line(out, "Theta(Hom) : ", sample_._thetaH);
            out << "\n";
            theta_line(out, "S.D. Theta(Hom) : ", sample_._sdThetaH);
            out << "\n";
        } else {
            out << "\nUnable to compute theta(Hom) " << no_homozygosity_theta_reason() << "\n";
        }
    }
    if (std::ofstream* line = batch(_THETA_, ofs_theta)) {
        name_pair(*line);
        *line << std::setprecision(BATCH_PRECISION) << theta_hom << "\t(Hom)\t"
              << "\n";
    }
}
