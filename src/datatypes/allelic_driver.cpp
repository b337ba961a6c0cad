// The per-sample driver of microsatellite, standard and frequency samples:
// the frame (order and gates of the sections, headings, preparation, stop
// checks) and the sections standard diversity, molecular diversity with the
// theta estimators, haplotype frequencies, distance matrix and allele
// vectors, with their batch summary lines.
#include "datatypes/allelic_driver.h"

#include <algorithm>
#include <iomanip>
#include <string>

#include "datatypes/datatype_support.h"
#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "runenv/glbobj.h"
#include "runenv/references.h"
#include "runenv/xml.h"

namespace {

const AllelicDriverTexts MICROSAT_TEXTS = {
    "PopulMicrosat::test_methods(settings& www)",
    "Sample size                         : ",
    "No. of haplotypes                   : ",
    "\nAllowed level of missing data       : ",
    "\nNumber of usable loci               : ",
    "\nMean number of pairwise differences : ",
    "\nAverage gene diversity over loci    : ",
    "(Standard deviations are for both the sampling and the stochastic processes)",
    "Computing haplotype frequencies ... ",
    "\n\n Tajima's test is not possible for Microsatellite data\n\n",
    "\n\n Fu's Fs test is not possible for Microsatellite data\n\n",
    "\t\tFile 500k100.bnb not found... skipping task !\n",
    "\t\t\tFile not found... skipping task !\n",
};

const AllelicDriverTexts STANDARD_TEXTS = {
    "PopulStandard::test_methods(settings& www)",
    "Sample size                                  : ",
    "No. of haplotypes                            : ",
    "\nAllowed level of missing data                : ",
    "\nNumber of usable loci                        : ",
    "\nMean number of pairwise differences           : ",
    "\nAverage gene diversity over loci              : ",
    "(Standard deviations are for both sampling and stochastic processes)",
    "Computing ML haplotype frequencies ... ",
    "\n\nTajima's test is not possible for standard data type\n\n",
    "\n Fu's Fs test is not possible for standard data type\n\n",
    "\t\t\tFile *.bnb not found... skipping task !\n",
    "\tFile not found... skipping task !\n",
};

// The rule around the sample heading.
constexpr int SAMPLE_RULE = 79;
constexpr const char* STANDARD_TITLE = "== Standard diversity indices : (";
constexpr int STANDARD_RULE = 31;
constexpr const char* MOLECULAR_TITLE = "== Molecular diversity indices : (";
constexpr int MOLECULAR_RULE = 32;
constexpr const char* FREQUENCY_TITLE = "== Haplotypes frequency estimation : (";
constexpr int FREQUENCY_RULE = 36;

// Bits of ComputeTheta.
constexpr int THETA_HOM = 1;
constexpr int THETA_S = 2;
constexpr int THETA_K = 4;
constexpr int THETA_PI = 8;
constexpr int THETA_ANY = THETA_HOM | THETA_S | THETA_K | THETA_PI;
// The confidence interval of theta(k) is written up to these sizes.
constexpr int THETA_K_MOST_ALLELES = 999;
constexpr double THETA_K_GENES_BELOW = 5000.0;
constexpr double THETA_K_ALPHA = 0.05;
constexpr int THETA_LABEL_WIDTH = 20;
// Values of the diversity and theta lines.
constexpr int VALUE_WIDTH = 12;
constexpr int VALUE_PRECISION = 6;
// Batch lines: the gene diversity, the theta and the diversity values;
// the site and locus columns of the molecular diversity line.
constexpr int BATCH_PRECISION = 6;
constexpr int MOLECULAR_BATCH_PRECISION = 3;

// The whole task mask that asks for the allele vectors.
constexpr int ALLELE_VECTORS_ONLY = TASK_AMOVA_PERMUTATIONS;

// A theta line: the label right-aligned in 20 columns, then the value.
void theta_line(std::ostream& os, const char* label, double value) {
    os.setf(std::ios::right, std::ios::adjustfield);
    os << std::setw(THETA_LABEL_WIDTH) << label << Fixed{value, VALUE_WIDTH, VALUE_PRECISION};
}

std::ofstream* batch_stream(int on, std::ofstream* stream) {
    return on != 0 ? stream : nullptr;
}

} // namespace

AllelicDriver::AllelicDriver(PopulMicrosat& sample, settings& run)
    : AllelicDriver(sample, &sample, nullptr, run) {}

AllelicDriver::AllelicDriver(PopulStandard& sample, settings& run)
    : AllelicDriver(sample, nullptr, &sample, run) {}

AllelicDriver::AllelicDriver(PopGenetics& sample, PopulMicrosat* microsat, PopulStandard* standard,
                             settings& run)
    : sample_(sample), microsat_(microsat), standard_(standard), run_(run),
      texts_(microsat != nullptr ? MICROSAT_TEXTS : STANDARD_TEXTS), clock_(get_clock()) {}

std::clock_t AllelicDriver::get_clock() {
    return get_sys_clock();
}

int AllelicDriver::elapsed_ms(std::clock_t since) const {
    return toMilliseconds(static_cast<unsigned long>(get_sys_clock() - since));
}

void AllelicDriver::progress(const char* message) {
    show_progress(run_, message);
}

void AllelicDriver::end_line(std::ostream& os) const {
    if (microsat_ != nullptr) {
        os << "\n";
    } else {
        os << std::endl;
    }
}

void AllelicDriver::heading(const char* title, int length) {
    write_section_heading(doc(), title, length, sample_.pop_name());
}

void AllelicDriver::cite(std::initializer_list<const char*> keys) {
    cite_references(doc(), keys);
}

void AllelicDriver::prepare() {
    if (!checked_) {
        // The checks report what they find; the sections run on regardless.
        (void)sample_.check_data();
        checked_ = true;
    }
    evaluate();
}

void AllelicDriver::evaluate() {
    if (!evaluated_) {
        restart_clock();
        (void)sample_.evaluate_polymorphism(run_);
        evaluated_ = true;
    }
}

bool AllelicDriver::run_haplotype_level() const {
    return run_.genotypic_data == 0 || run_.gametic_phase != 0;
}

bool AllelicDriver::sample_haplotype_level() const {
    return sample_.sample_profile.GenotypicData == 0 || sample_.sample_profile.GameticPhase != 0;
}

bool AllelicDriver::frequency_data() const {
    return standard_ != nullptr && sample_.sample_profile.DataType == FREQUENCY;
}

bool AllelicDriver::original_count_shown() const {
    return run_.InferHaplotypeDefinitionFromDistanceMatrix != 0 &&
           sample_.sample_profile.GenotypicData == 0 && !frequency_data();
}

void AllelicDriver::set_distance_method(int method) {
    if (microsat_ != nullptr) {
        microsat_->_distanceMethod = method;
    }
}

void AllelicDriver::unknown_phase(const char* first_line) {
    std::fstream& out = doc();
    out << first_line << "in case of genotypic data with unknown gametic phase\n\n"
        << "We hope to change it in a future release...\n";
    end_line(out);
}

void AllelicDriver::name_pair(std::ostream& os) const {
    os << "\"" << run_.get_project_file() << "\"\t\"" << sample_.pop_name() << "\"\t";
}

void AllelicDriver::run() {
    const int mask = run_.TaskNumber;
    const auto asked = [mask](TaskBit bit) { return (mask & bit) != 0; };
    checked_ = evaluated_ = classes_built_ = false;
    sample_.set_recessive_loci(run_.RecessiveAllelesEM);
    const bool recessive = run_.RecessiveAllelesEM != 0;

    if (run_.check_intrap_pop_task() != 0) {
        if (run_.ofs() != nullptr) {
            sample_.print_population_anchor(2, run_, sample_.is_group ? "group" : "samp");
        }
        write_sample_heading(doc(), SAMPLE_RULE, sample_.pop_name());
    }
    // Recessive microsatellite data get no standard diversity section at all.
    if (asked(TASK_STANDARD_INDICES) && !(recessive && microsat_ != nullptr) &&
        !standard_diversity()) {
        return;
    }
    if (asked(TASK_MOLECULAR_DIVERSITY)) {
        if (recessive) {
            doc() << "Molecular diversity indices cannot be computed \n"
                  << "for recessive data\n";
            end_line(doc());
        } else {
            molecular_diversity();
        }
    }
    if (asked(TASK_MISMATCH) && !mismatch()) {
        return;
    }
    if (asked(TASK_HAPLOTYPE_FREQUENCIES) && !haplotype_frequencies()) {
        return;
    }
    if (asked(TASK_LINKAGE_DISEQUILIBRIUM) && !linkage_disequilibrium()) {
        return;
    }
    if (asked(TASK_HARDY_WEINBERG) && !hardy_weinberg()) {
        return;
    }
    if (asked(TASK_DISTANCE_MATRIX) && !distance_matrix()) {
        return;
    }
    if (asked(TASK_TAJIMA)) {
        impossible_test("== Tajima's test of selective neutrality : (",
                        {"D_test_1989", "coalescent_simulation_1990"}, texts_.tajima_refusal);
    }
    if (asked(TASK_FU_FS)) {
        impossible_test("== Fu's Fs test of selective neutrality : (", {"Fs_test_1997"},
                        texts_.fu_refusal);
    }
    // The classes of identical haplotypes of the two neutrality tests: room
    // for one more than the haplotypes (never fewer than the entries of the
    // list, which the classes may all take); released on every way out.
    const int room =
        std::max(sample_.nb_haplo_entries, sample_.haplo_entries.GetItemsInContainer());
    MY_TISArrayAsVector<AHaplFreq> classes(room, 0);
    if (asked(TASK_EWENS_WATTERSON) && !ewens_watterson(classes)) {
        return;
    }
    if (asked(TASK_CHAKRABORTY) && !chakraborty(classes)) {
        return;
    }
    if (mask == ALLELE_VECTORS_ONLY) {
        allele_vectors();
    }
}

bool AllelicDriver::standard_diversity() {
    engine_log() << "\tComputing standard diversity indices ...\n";
    progress("Computing standard diversity indices ...");
    if (stopped()) {
        return false;
    }
    const std::clock_t section_start = get_clock();
    heading(STANDARD_TITLE, STANDARD_RULE);
    if (microsat_ != nullptr) {
        cite({"gene_diversity_1987", "M_ratio_2001"});
    } else {
        cite({"gene_diversity_1987"});
    }
    std::fstream& out = doc();
    const int n = static_cast<int>(sample_.sample_size);
    const int k = sample_.nb_haplo_entries;
    if (standard_ != nullptr && sample_.recessive_loci() != 0) {
        out << "Most standard diversity indices cannot be computed \n"
            << "for recessive data\n\n"
            << "No. of gene copies in sample       : " << n;
        end_line(out);
    } else {
        prepare();
        out << "No. of gene copies       : " << n;
        if (run_haplotype_level()) {
            out << "\nNo. haplotypes           : " << k;
        }
        std::ofstream* line = batch_stream(_GENE_DIVERSITY_, ofs_gen_div);
        if (line != nullptr) {
            name_pair(*line);
            *line << n << "\t" << k << "\t";
        }
        if (original_count_shown()) {
            out << "\nNo. of original "
                << "\nhaplotypes in sample     : " << sample_.nb_haplotypes_before_merge;
            if (line != nullptr) {
                *line << sample_.nb_haplotypes_before_merge << "\t";
            }
        }
        out << "\nNo. of loci              : " << sample_.num_loci()
            << "\nNo. of usable loci       : " << sample_._nbUsableLoci << " loci with less than "
            << Fixed{100.0 * sample_._maxMissingLevel, 5, 2} << " % missing data"
            << "\nNo. of polymorphic loci  : " << sample_._numPolymSites << "\n";
        if (run_.genotypic_data != 0) {
            sample_.OutputAllelelNumberAndHetPerLocusDipl(sample_.sample_genotypes, out, run_, true,
                                                          true, true);
        } else {
            sample_.OutputAllelelNumberAndHetPerLocusHapl(out, run_, true, true, true);
        }
        if (run_haplotype_level()) {
            (void)sample_.calc_sample_homozygosity();
            (void)sample_.calc_sample_sd_heterozygosity();
            out << "\nHaplotype-level computations\n"
                << "----------------------------\n"
                << "\nSum of square freqs.     : " << std::setprecision(4) << std::setw(7)
                << sample_.calc_F()
                << "\nGene diversity           : " << Fixed{sample_.sample_heterozygosity(), 7, 4}
                << " +/- " << Fixed{sample_.sd_sample_heterozygosity(), 7, 4} << "\n\n"
                << "(Standard deviation is for the sampling process)";
        }
        end_line(out);
        if (line != nullptr) {
            set_fixed(*line, BATCH_PRECISION);
            *line << sample_.num_loci() << "\t" << sample_._nbUsableLoci << "\t"
                  << sample_._numPolymSites << "\t" << 1.0 - sample_.calc_sample_homozygosity()
                  << "\n";
        }
        if (microsat_ != nullptr && sample_.sample_profile.GenotypicData != 0 &&
            sample_.sample_profile.GameticPhase != 0) {
            sample_.compute_phenotype_heterozygosity(run_, sample_.sample_genotypes);
        }
    }
    if (microsat_ != nullptr) {
        engine_log() << "\tdone !\n";
    } else {
        engine_log() << "\tdone ! (" << elapsed_ms(section_start) << " ms)\n";
    }
    return true;
}

void AllelicDriver::molecular_diversity() {
    heading(MOLECULAR_TITLE, MOLECULAR_RULE);
    cite({"nucleotide_diversity_1987", "pairwise_diff_theta_pi_1983", "theta_hom_1979",
          "theta_S_1975", "neutral_allele_sampling_1972"});
    prepare();
    // A matrix that could not be computed (reported by its computation) is
    // not printed.
    bool matrix_ready = false;
    if (!frequency_data()) {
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
    out << texts_.sample_size_label << sample_.sample_size << "\n"
        << texts_.haplotypes_label << sample_.nb_haplo_entries << "\n";
    if (original_count_shown()) {
        out << "No. of original haplotypes in sample         : "
            << sample_.nb_haplotypes_before_merge;
    }
    out << texts_.missing_label << 100.0 * sample_._maxMissingLevel << " %";
    if (standard_ != nullptr) {
        out << "\nNumber of polymorphic loci                   : " << sample_._numPolymSites;
    }
    out << texts_.usable_label << sample_._nbUsableLoci << "\n";
    end_line(out);

    // The line has the columns of the file's header: the names, the site
    // and locus columns, the distance method and gamma (none here), then
    // the two diversity values.
    std::ofstream* line = batch_stream(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    if (line != nullptr) {
        name_pair(*line);
        line->precision(MOLECULAR_BATCH_PRECISION);
        *line << "none\tnone\tnone\t" << sample_._maxMissingLevel << "\tnone\tnone\tnone\tnone\t"
              << sample_._numPolymSites << "\tnone\t" << sample_._nbUsableLoci << "\t"
              << "none\tnone\t";
    }
    const auto batch_values = [&](double pi, double diversity) {
        if (line != nullptr) {
            set_fixed(*line, BATCH_PRECISION);
            *line << pi << "\t" << diversity << "\n";
        }
    };
    const auto diversity_lines = [&](double pi, double sd_pi, double diversity, double sd) {
        if (run_haplotype_level()) {
            out << texts_.pairwise_label << Fixed{pi, VALUE_WIDTH, VALUE_PRECISION} << " +/- "
                << Fixed{sd_pi, VALUE_WIDTH, VALUE_PRECISION} << "\n";
        }
        out << texts_.diversity_label << Fixed{diversity, VALUE_WIDTH, VALUE_PRECISION} << " +/- "
            << Fixed{sd, VALUE_WIDTH, VALUE_PRECISION} << "\n\n"
            << texts_.diversity_note;
        end_line(out);
    };
    const bool print_matrix = run_.PrintHaplDistMat != 0 || run_.PrintMinSpannNetworkPop != 0;
    if (microsat_ != nullptr) {
        out << "\nDistance method                     : "
            << "No. of different alleles";
        if (print_matrix && matrix_ready) {
            sample_.print_out_dist_mat(&out, run_);
        }
        diversity_lines(sample_._pi, sample_._sdPi, microsat_->_geneDiversityOverLoci,
                        microsat_->_sdGeneDiversityOverLoci);
        batch_values(sample_._pi, microsat_->_geneDiversityOverLoci);
        microsat_theta();
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return;
    }
    if (frequency_data()) {
        if (line != nullptr) {
            *line << "none\tnone\n";
        }
    } else {
        diversity_lines(standard_->_meanPairwiseDiff, standard_->_sdMeanPairwiseDiff,
                        standard_->_geneDiversityOverLoci, standard_->_sdGeneDiversityOverLoci);
        batch_values(standard_->_meanPairwiseDiff, standard_->_geneDiversityOverLoci);
        if (print_matrix && sample_.compute_distance_matrix(nullptr, &run_, 0) == 1) {
            sample_.print_out_dist_mat(&out, run_);
        }
    }
    standard_theta();
}

void AllelicDriver::microsat_theta() {
    std::fstream& out = doc();
    const int bits = run_.ComputeTheta;
    const bool all_different = static_cast<double>(sample_.nb_haplo_entries) == sample_.sample_size;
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
            out << "\nUnable to compute theta(Hom) when all gene copies are different\n";
        }
    }
    if (std::ofstream* line = batch_stream(_THETA_, ofs_theta)) {
        name_pair(*line);
        *line << std::setprecision(BATCH_PRECISION) << theta_hom << "\t(Hom)\t"
              << "\n";
    }
}

void AllelicDriver::standard_theta() {
    std::fstream& out = doc();
    const int bits = run_.ComputeTheta;
    const double n = sample_.sample_size;
    const int k = sample_.nb_haplo_entries;
    if (static_cast<double>(k) != n) {
        if ((bits & THETA_HOM) != 0) {
            (void)sample_.calc_theta_Hom();
            out << "\n";
            theta_line(out, "Theta(Hom) : ", sample_._thetaH);
            out << "\n";
            theta_line(out, "S.D. Theta(Hom) : ", sample_._sdThetaH);
            end_line(out);
        }
        if ((bits & THETA_K) != 0 && run_haplotype_level()) {
            restart_clock();
            engine_log() << "\t\tComputing BMat ..."
                         << "\n";
            if (PopGenetics::get_B_num_mat() == 0) {
                engine_log() << "\t\t\tFile 500k100.bnb not found... skipping task !\n";
            } else {
                engine_log() << "\t\tdone ! (" << elapsed_ms() << " ms)\n";
                const double theta_k = sample_.theta_k(static_cast<int>(n), k, THETA_K_ALPHA);
                out << "\n";
                theta_line(out, "Theta(k) : ", theta_k);
                // Without the interval no line end follows the value.
                if (k <= THETA_K_MOST_ALLELES && n < THETA_K_GENES_BELOW) {
                    out << "\n95 % confidence interval limits for theta(k) : [ "
                        << Fixed{sample_._thetaKInf, VALUE_WIDTH, VALUE_PRECISION} << ", "
                        << Fixed{sample_._thetaKSup, VALUE_WIDTH, VALUE_PRECISION} << " ]";
                    end_line(out);
                }
            }
        }
    } else {
        out << "\nUnable to compute theta(Hom) and theta(k) when all gene copies are different";
        end_line(out);
    }
    if ((bits & THETA_S) != 0) {
        out << "\nUnable to compute theta(S) for standard data type ";
        end_line(out);
    }
    if ((bits & THETA_PI) != 0) {
        out << "\nUnable to compute theta(Pi) for standard data type ";
        end_line(out);
    }
}

bool AllelicDriver::haplotype_frequencies() {
    heading(FREQUENCY_TITLE, FREQUENCY_RULE);
    cite({"EM_algorithm_1977", "EM_haplotype_freq_1995", "EM_multilocus_1995",
          "phase_reconstruction_2001", "Zephon_phase_2003"});
    if (sample_haplotype_level()) {
        progress(texts_.frequency_message);
        if (stopped()) {
            return false;
        }
        engine_log() << "\tComputing haplotype frequencies ...\n";
        if (std::ofstream* line = batch_stream(_ALLELE_FREQS_, ofs_allele_freqs)) {
            // The head of the line that the frequency operation continues and ends.
            *line << "\"" << run_.get_project_file() << "\"\t";
        }
        sample_.calc_hapl_dat_hapl_freq(run_);
        engine_log() << "\tdone!";
        end_line(engine_log());
        return true;
    }
    progress("Computing ML haplotype frequencies ...");
    if (stopped()) {
        return false;
    }
    return estimate_gametic_phases(sample_, run_);
}

bool AllelicDriver::distance_matrix() {
    if (stopped()) {
        return false;
    }
    prepare();
    int computed = 0;
    if (run_.ComputeConventionalFST != 0) {
        std::ofstream unopened;
        computed = sample_.compute_dist_mat_for_conventional_FST(unopened, &run_);
    } else {
        set_distance_method(run_.DistanceMethodAMOVA);
        computed = sample_.compute_distance_matrix(nullptr, &run_, 0);
    }
    drop_unfinished_matrix(sample_, computed);
    return true;
}

void AllelicDriver::allele_vectors() {
    // The allele strings are cut at the sample's locus separator.
    const char separator = sample_.sample_profile.LocusSeparator;
    if (run_.RecessiveAllelesEM != 0) {
        sample_.make_all_blanks(separator);
    }
    (void)sample_.build_allele_vectors(separator);
}
