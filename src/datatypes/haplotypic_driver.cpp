// The per-sample driver shared by DNA and RFLP samples: the order and gates
// of the sections, the shared heading form, and the sections whose logic the
// two data types share (standard diversity, haplotype frequencies, the
// distance-matrix task, the allele vectors, and the pieces of the molecular
// diversity section).
#include "datatypes/haplotypic_driver.h"

#include <iomanip>
#include <string>

#include "foundation/public.h"
#include "runenv/errors.h"
#include "runenv/glbobj.h"
#include "runenv/references.h"

namespace {

// The rule around the sample heading.
constexpr int SAMPLE_RULE = 79;
// Heading titles and the lengths of their rules.
constexpr const char* STANDARD_TITLE = "== Standard diversity indices : (";
constexpr int STANDARD_RULE = 31;
constexpr const char* FREQUENCY_TITLE = "== Haplotypes frequency estimation : (";
constexpr int FREQUENCY_RULE = 36;

// Bits of ComputeTheta.
constexpr int THETA_HOM = 1;
constexpr int THETA_S = 2;
constexpr int THETA_K = 4;
constexpr int THETA_PI = 8;
// The confidence interval of theta(k) is computed below these sizes.
constexpr int THETA_K_MOST_ALLELES = 999;
constexpr double THETA_K_GENES_BELOW = 5000.0;
constexpr double THETA_K_ALPHA = 0.05;
// Theta lines: label width, value width and precision.
constexpr int THETA_LABEL_WIDTH = 20;
constexpr int VALUE_WIDTH = 12;
constexpr int VALUE_PRECISION = 6;
// Batch lines of the standard diversity section and of the theta estimators.
constexpr int BATCH_PRECISION = 6;

// The whole task mask that asks for the allele vectors.
constexpr int ALLELE_VECTORS_ONLY = TASK_AMOVA_PERMUTATIONS;

std::string rule(int length) {
    return std::string(static_cast<std::size_t>(length), '=');
}

} // namespace

std::ostream& operator<<(std::ostream& os, const Fixed& f) {
    set_fixed(os, f.precision);
    return os << std::setw(f.width) << f.value;
}

void set_fixed(std::ostream& os, int precision) {
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(precision);
}

HaplotypicDriver::HaplotypicDriver(PopGenetics& sample, settings& run,
                                   const HaplotypicDriverTexts& texts)
    : sample_(sample), run_(run), texts_(texts), clock_(get_sys_clock()) {}

void HaplotypicDriver::restart_clock() {
    clock_ = get_sys_clock();
}

int HaplotypicDriver::elapsed_ms() const {
    return toMilliseconds(static_cast<unsigned long>(get_sys_clock() - clock_));
}

bool HaplotypicDriver::haplotype_level() const {
    return run_.genotypic_data == 0 || run_.gametic_phase != 0;
}

bool HaplotypicDriver::original_count_shown() const {
    return run_.InferHaplotypeDefinitionFromDistanceMatrix != 0 &&
           sample_.sample_profile.GenotypicData == 0;
}

void HaplotypicDriver::name_pair(std::ostream& os) const {
    os << "\"" << run_.get_input_file() << "\"\t\"" << sample_.pop_name() << "\"\t";
}

void HaplotypicDriver::progress(const char* message) {
    run_.set_message(message);
    run_.print_message();
}

void HaplotypicDriver::heading(const char* title, int length) {
    doc() << "\n"
          << rule(length) << "\n"
          << title << sample_.pop_name() << ")\n"
          << rule(length) << "\n\n";
}

void HaplotypicDriver::cite(std::initializer_list<const char*> keys) {
    std::fstream& out = doc();
    if (keys.size() == 1) {
        References(out, my_string(*keys.begin()));
        return;
    }
    std::size_t i = 0;
    for (const char* key : keys) {
        const int position = i == 0 ? 0 : (i + 1 == keys.size() ? 2 : 1);
        References(out, my_string(key), position);
        ++i;
    }
}

void HaplotypicDriver::check_and_evaluate() {
    if (!checked_) {
        checked_ = true;
        (void)sample_.check_data();
    }
    if (!evaluated_) {
        evaluated_ = true;
        (void)sample_.evaluate_polymorphism(run_);
        restart_clock();
    }
}

void HaplotypicDriver::sample_heading() {
    if (run_.ofs() != nullptr) {
        sample_.print_population_anchor(2, run_, sample_.is_group ? "group" : "samp");
    }
    doc() << "\n"
          << rule(SAMPLE_RULE) << "\n"
          << "== Sample : \t" << sample_.pop_name() << "\n"
          << rule(SAMPLE_RULE) << "\n\n";
}

void HaplotypicDriver::unknown_phase(const char* first_line) {
    doc() << first_line << "in case of genotypic data with unknown gametic phase\n\n"
          << "We hope to change it in a future release...\n"
          << std::endl;
}

void HaplotypicDriver::later_section(const char* name) {
    engine_log() << "\t" << name << ": not built yet in this version of the engine, skipped\n";
}

void HaplotypicDriver::run(const HaplotypicDriverSteps& steps) {
    const int mask = run_.TaskNumber;
    sample_.set_recessive_loci(run_.RecessiveAllelesEM);
    const bool recessive = run_.RecessiveAllelesEM != 0;
    const bool phased = haplotype_level();
    const auto asked = [mask](TaskBit bit) { return (mask & bit) != 0; };

    if (run_.check_intrap_pop_task() != 0) {
        sample_heading();
    }
    if (asked(TASK_STANDARD_INDICES) && !recessive && !standard_diversity(steps)) {
        return;
    }
    if (asked(TASK_MOLECULAR_DIVERSITY)) {
        if (recessive) {
            doc() << "Molecular diversity indices cannot be computed \n"
                  << "for recessive data\n"
                  << std::endl;
        } else {
            steps.molecular_diversity();
        }
    }
    if (asked(TASK_MISMATCH)) {
        if (phased) {
            later_section("Mismatch distribution");
        } else {
            unknown_phase("Mismatch distribution cannot be computed \n");
        }
    }
    if (asked(TASK_HAPLOTYPE_FREQUENCIES) && !haplotype_frequencies()) {
        return;
    }
    if (asked(TASK_LINKAGE_DISEQUILIBRIUM)) {
        later_section("Linkage disequilibrium");
    }
    if (asked(TASK_HARDY_WEINBERG)) {
        later_section("Hardy-Weinberg equilibrium");
    }
    if (asked(TASK_DISTANCE_MATRIX) && !distance_matrix(steps)) {
        return;
    }
    struct NeutralityTest {
        TaskBit bit;
        const char* name;
        const char* refusal;
    };
    const NeutralityTest tests[] = {
        {TASK_TAJIMA, "Tajima's test", "Tajima's test cannot be computed \n"},
        {TASK_EWENS_WATTERSON, "Ewens-Watterson tests", texts_.ewens_watterson_refusal},
        {TASK_CHAKRABORTY, "Chakraborty's test", "Chakraborty's test cannot be computed \n"},
        {TASK_FU_FS, "Fu's Fs test", "Fu's Fs test cannot be computed \n"},
    };
    for (const NeutralityTest& t : tests) {
        if (!asked(t.bit)) {
            continue;
        }
        if (phased) {
            later_section(t.name);
        } else {
            unknown_phase(t.refusal);
        }
    }
    if (!asked(TASK_FU_FS) || !phased) {
        // Fu's test did not run: the summary tables read "not computed".
        sample_._fusFS = 0.0;
        sample_._pFusFS = NOT_COMPUTED;
    }
    if (mask == ALLELE_VECTORS_ONLY) {
        allele_vectors();
    }
}

bool HaplotypicDriver::standard_diversity(const HaplotypicDriverSteps& steps) {
    engine_log() << "\tComputing standard diversity indices ...\n";
    progress("Computing standard diversity indices ...");
    if (stopped()) {
        return false;
    }
    heading(STANDARD_TITLE, STANDARD_RULE);
    cite({"gene_diversity_1987"});
    if (steps.standard_weights) {
        steps.standard_weights();
    }
    check_and_evaluate();

    std::fstream& out = doc();
    std::ofstream* line = batch(_GENE_DIVERSITY_, ofs_gen_div);
    const int n = static_cast<int>(sample_.sample_size);
    const int k = sample_.nb_haplo_entries;
    const bool phased = haplotype_level();
    out << "No. of gene copies       : " << n;
    if (phased) {
        out << texts_.haplotype_count_label << k;
    }
    if (line != nullptr) {
        name_pair(*line);
        *line << n << "\t" << k << "\t";
    }
    if (original_count_shown()) {
        out << "\nNo. of original " << texts_.original_count_label
            << sample_.nb_haplotypes_before_merge;
        if (line != nullptr) {
            *line << sample_.nb_haplotypes_before_merge << "\t";
        }
    }
    out << "\nNo. of loci              : " << sample_.num_loci()
        << "\nNo. of usable loci       : " << sample_._nbUsableLoci << " loci with less than "
        << Fixed{100.0 * sample_._maxMissingLevel, 5, 2} << " % missing data"
        << "\nNo. of polymorphic sites : " << sample_._numPolymSites << "\n";

    if (run_.genotypic_data != 0) {
        sample_.OutputAllelelNumberAndHetPerLocusDipl(sample_.sample_genotypes, out, run_, true,
                                                      true, true);
    } else {
        sample_.OutputAllelelNumberAndHetPerLocusHapl(out, run_, true, true, true);
    }
    if (phased) {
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
    out << std::endl;
    if (line != nullptr) {
        set_fixed(*line, BATCH_PRECISION);
        *line << sample_.num_loci() << "\t" << sample_._nbUsableLoci << "\t"
              << sample_._numPolymSites << "\t" << 1.0 - sample_.calc_sample_homozygosity() << "\n";
    }
    if (sample_.sample_profile.GenotypicData != 0 && sample_.sample_profile.GameticPhase != 0) {
        sample_.compute_phenotype_heterozygosity(run_, sample_.sample_genotypes);
    }
    engine_log() << "\tdone !" << std::endl;
    return true;
}

bool HaplotypicDriver::haplotype_frequencies() {
    heading(FREQUENCY_TITLE, FREQUENCY_RULE);
    cite({"EM_algorithm_1977", "EM_haplotype_freq_1995", "EM_multilocus_1995",
          "phase_reconstruction_2001", "Zephon_phase_2003"});
    if (haplotype_level()) {
        progress(texts_.frequency_message);
        if (stopped()) {
            return false;
        }
        engine_log() << texts_.frequency_log;
        if (std::ofstream* line = batch(_ALLELE_FREQS_, ofs_allele_freqs)) {
            // The head of the line that the frequency operation continues and ends.
            *line << "\"" << run_.get_input_file() << "\"\t";
        }
        sample_.calc_hapl_dat_hapl_freq(run_);
        engine_log() << texts_.frequency_done << std::endl;
        return true;
    }
    progress("Computing ML haplotype frequencies ...");
    if (stopped()) {
        return false;
    }
    if (run_.GibbsInferGamPhase != 0) {
        sample_.comp_gam_phase_Gibbs(run_);
        if (stopped()) {
            return false;
        }
    }
    if (run_.ComputeAllHaplotypesEM != 0 || run_.ComputeAllAllelesEM != 0) {
        sample_.comp_gam_phase_EM(run_);
        if (stopped()) {
            return false;
        }
    }
    return true;
}

bool HaplotypicDriver::distance_matrix(const HaplotypicDriverSteps& steps) {
    if (stopped()) {
        return false;
    }
    restart_clock();
    check_and_evaluate();
    if (run_.ComputeConventionalFST != 0) {
        std::ofstream unopened;
        (void)sample_.compute_dist_mat_for_conventional_FST(unopened, &run_);
    } else {
        steps.distance_matrix_settings();
        const int scale = run_.DistanceMethodAMOVA != 0 ? 1 : 0;
        (void)sample_.compute_distance_matrix(nullptr, &run_, scale);
    }
    return true;
}

void HaplotypicDriver::allele_vectors() {
    // The locus separator of the sample (none: NUL) cuts the allele strings.
    const char separator = sample_.sample_profile.LocusSeparator;
    if (run_.RecessiveAllelesEM != 0) {
        sample_.make_all_blanks(separator);
    }
    (void)sample_.build_allele_vectors(separator);
}

void HaplotypicDriver::sample_size_lines() {
    std::fstream& out = doc();
    out << "Sample size                                  : " << sample_.sample_size << "\n"
        << "No. of haplotypes                            : " << sample_.nb_haplo_entries << "\n";
    if (original_count_shown()) {
        out << "No. of original haplotypes in sample         : "
            << sample_.nb_haplotypes_before_merge;
    }
}

void HaplotypicDriver::diversity_lines(const char* pi_label, const char* diversity_label,
                                       double diversity, double sd_diversity,
                                       const char* footnote) {
    std::fstream& out = doc();
    if (haplotype_level()) {
        out << pi_label << Fixed{sample_._pi, VALUE_WIDTH, VALUE_PRECISION} << " +/- "
            << Fixed{sample_._sdPi, VALUE_WIDTH, VALUE_PRECISION} << "\n";
    }
    out << diversity_label << Fixed{diversity, VALUE_WIDTH, VALUE_PRECISION} << " +/- "
        << Fixed{sd_diversity, VALUE_WIDTH, VALUE_PRECISION} << "\n\n"
        << footnote;
}

namespace {

// A theta line: the label right-aligned in 20, then the value.
void theta_line(std::ostream& os, const char* label, double value) {
    os.setf(std::ios::right, std::ios::adjustfield);
    os << std::setw(THETA_LABEL_WIDTH) << label << Fixed{value, VALUE_WIDTH, VALUE_PRECISION};
}

} // namespace

void HaplotypicDriver::theta_estimators(const ThetaLayout& layout) {
    std::fstream& out = doc();
    std::ofstream* line = layout.batch;
    const int bits = run_.ComputeTheta;
    const double n = sample_.sample_size;
    const int k = sample_.nb_haplo_entries;
    if (line != nullptr) {
        // Every sample's line begins with its names, whichever estimators it holds.
        name_pair(*line);
    }
    if (static_cast<double>(k) != n) {
        if ((bits & THETA_HOM) != 0) {
            (void)sample_.calc_theta_Hom();
            out << "\n";
            theta_line(out, "Theta(Hom) : ", sample_._thetaH);
            out << "\n";
            theta_line(out, "S.D. Theta(Hom) : ", sample_._sdThetaH);
            out << std::endl;
            if (line != nullptr) {
                *line << std::setprecision(BATCH_PRECISION) << sample_._thetaH << "\t(Hom)\t";
            }
        }
        if ((bits & THETA_K) != 0 && haplotype_level()) {
            restart_clock();
            engine_log() << layout.table_log_indent << "Computing BMat ..."
                         << "\n";
            if (PopGenetics::get_B_num_mat() != 0) {
                engine_log() << layout.table_log_indent << "done ! (" << elapsed_ms() << " ms)\n";
                (void)sample_.theta_k(static_cast<int>(n), k, THETA_K_ALPHA);
                out << "\n";
                theta_line(out, "Theta(k) : ", sample_._thetaK);
                if (k <= THETA_K_MOST_ALLELES && n < THETA_K_GENES_BELOW) {
                    out << "\n95 % confidence interval limits for theta(k) : [ "
                        << Fixed{sample_._thetaKInf, layout.interval_width, VALUE_PRECISION} << ", "
                        << Fixed{sample_._thetaKSup, layout.interval_width, VALUE_PRECISION}
                        << layout.interval_end;
                    if (line != nullptr) {
                        *line << std::setprecision(BATCH_PRECISION) << sample_._thetaK << "\t(k)\t";
                    }
                } else if (layout.log_too_many) {
                    engine_log()
                        << "\t\t\tToo many aleles or gene copies in sample to compute Theta(k)\n";
                }
            } else {
                engine_log() << "\t\t\tFile 500k100.bnb not found... skipping task !\n";
            }
        }
    } else if (layout.joint_unable_line) {
        out << "\nUnable to compute theta(Hom) and theta(k) when all gene copies are different"
            << std::endl;
    } else {
        if ((bits & THETA_HOM) != 0) {
            out << "\nUnable to compute Theta(Hom) when all gene copies are different" << std::endl;
        }
        if ((bits & THETA_K) != 0) {
            out << "\nUnable to compute Theta(k) when all gene copies are different" << std::endl;
        }
    }
    if ((bits & THETA_S) != 0) {
        (void)sample_.theta_S(static_cast<int>(n), layout.segregating_sites);
        out << "\n";
        theta_line(out, "Theta(S) : ", sample_._thetaS);
        out << "\n";
        theta_line(out, "S.D. Theta(S) : ", sample_._sdThetaS);
        out << std::endl;
        if (line != nullptr) {
            *line << sample_._thetaS << "\t(S)\t";
        }
    }
    if ((bits & THETA_PI) != 0) {
        (void)sample_.theta_pi(sample_._pi);
        out << "\n";
        theta_line(out, "Theta(Pi) : ", sample_._thetaPi);
        out << "\n";
        theta_line(out, "S.D. Theta(Pi) : ", sample_._sdThetaPi);
        out << "\n";
        if (line != nullptr) {
            *line << sample_._thetaPi << "\t(Pi)\t";
        }
    }
    if (line != nullptr) {
        *line << "\n";
    }
}
