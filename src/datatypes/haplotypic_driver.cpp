// The per-sample driver shared by DNA and RFLP samples: the order and gates
// of the sections, the shared heading form, and the sections whose logic the
// two data types share (standard diversity, haplotype frequencies, the
// distance-matrix task, the allele vectors, and the pieces of the molecular
// diversity section).
#include "datatypes/haplotypic_driver.h"

#include <cmath>
#include <iomanip>
#include <string>

#include "datamodel/hapldb.h"
#include "datatypes/datatype_support.h"
#include "datatypes/expansion_fits.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "runenv/glbobj.h"
#include "runenv/references.h"
#include "runenv/xml.h"

namespace {

// The rule around the sample heading.
constexpr int SAMPLE_RULE = 79;
// Heading titles and the lengths of their rules.
constexpr const char* STANDARD_TITLE = "== Standard diversity indices : (";
constexpr int STANDARD_RULE = 31;
constexpr const char* FREQUENCY_TITLE = "== Haplotypes frequency estimation : (";
constexpr int FREQUENCY_RULE = 36;
constexpr const char* MISMATCH_TITLE = "== Mismatch distribution : (";
constexpr int MISMATCH_RULE = 26;
// The expansion blocks: their rules, the precision of the mean and
// variance, and the smallest variance that allows a fit.
constexpr int EXPANSION_STARS = 54;
constexpr int EXPANSION_DASHES = 53;
constexpr int MISMATCH_PRECISION = 3;
constexpr double SMALLEST_MISMATCH_VARIANCE = 1e-7;
constexpr int MISMATCH_COLUMN = 8;
constexpr int EXPECTED_COLUMN = 12;
constexpr const char* LD_TITLE = "== Pairwise linkage disequilibrium : (";
constexpr int LD_RULE = 36;
constexpr const char* HW_TITLE = "== Hardy-Weinberg equilibrium : (";
constexpr int HW_RULE = 31;
constexpr const char* TAJIMA_TITLE = "== Tajima's test of selective neutrality : (";
constexpr int TAJIMA_RULE = 42;
constexpr const char* EW_TITLE = "== Ewens-Watterson tests of selective neutrality : (";
constexpr int EW_RULE = 50;
constexpr const char* CHAKRABORTY_TITLE = "== Chakraborty's test of selective neutrality : (";
constexpr int CHAKRABORTY_RULE = 47;
constexpr const char* FU_TITLE = "== Fu's Fs test of selective neutrality : (";
constexpr int FU_RULE = 47;

// Simulated samples of the neutrality tests: the rate-draw parameters and
// the probability that a four-state mutation is a transition.
constexpr double EQUAL_SITE_RATES = 0.0; // gamma shape 0: no site rates
constexpr double RATE_DRAW_B = 1.0;
constexpr double RATE_DRAW_C = 1.0;
constexpr double TRANSITION_PROBABILITY = 0.33;
// The progress counter grows by one every this many simulations.
constexpr int SIMULATIONS_PER_STEP = 50;
// Precisions of the neutrality tests' lines.
constexpr int TEST_PRECISION = 5;
constexpr int RFLP_TAJIMA_PRECISION = 4;
constexpr int TEST_WIDTH = 8;
constexpr int FU_WIDTH = 12;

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

// Growth step of the allele-class list (it is made with room for one
// class per haplotype and never needs more).
constexpr long CLASS_LIST_GROWTH = 10;

// The whole task mask that asks for the allele vectors.
constexpr int ALLELE_VECTORS_ONLY = TASK_AMOVA_PERMUTATIONS;

} // namespace

HaplotypicDriver::HaplotypicDriver(PopGenetics& sample, settings& run,
                                   const HaplotypicDriverTexts& texts)
    : sample_(sample), run_(run), texts_(texts), clock_(get_sys_clock()),
      // Room for one class per haplotype of the list.
      classes_(sample.haplo_entries.GetItemsInContainer(), CLASS_LIST_GROWTH) {}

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
    os << "\"" << run_.get_project_file() << "\"\t\"" << sample_.pop_name() << "\"\t";
}

void HaplotypicDriver::progress(const char* message) {
    show_progress(run_, message);
}

void HaplotypicDriver::heading(const char* title, int length) {
    write_section_heading(doc(), title, length, sample_.pop_name());
}

void HaplotypicDriver::cite(std::initializer_list<const char*> keys) {
    cite_references(doc(), keys);
}

void HaplotypicDriver::check_and_evaluate() {
    if (!checked_) {
        checked_ = true;
        (void)sample_.check_data();
    }
    evaluate_polymorphism();
}

void HaplotypicDriver::evaluate_polymorphism() {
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
    write_sample_heading(doc(), SAMPLE_RULE, sample_.pop_name());
}

void HaplotypicDriver::unknown_phase(const char* first_line) {
    doc() << first_line << "in case of genotypic data with unknown gametic phase\n\n"
          << "We hope to change it in a future release...\n"
          << std::endl;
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
        if (!phased) {
            unknown_phase("Mismatch distribution cannot be computed \n");
        } else if (!mismatch(steps)) {
            return;
        }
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
    if (asked(TASK_DISTANCE_MATRIX) && !distance_matrix(steps)) {
        return;
    }
    using Section = bool (HaplotypicDriver::*)(const HaplotypicDriverSteps&);
    struct NeutralityTest {
        TaskBit bit;
        Section section;
        const char* refusal;
    };
    const NeutralityTest tests[] = {
        {TASK_TAJIMA, &HaplotypicDriver::tajima, "Tajima's test cannot be computed \n"},
        {TASK_EWENS_WATTERSON, &HaplotypicDriver::ewens_watterson, texts_.ewens_watterson_refusal},
        {TASK_CHAKRABORTY, &HaplotypicDriver::chakraborty,
         "Chakraborty's test cannot be computed \n"},
        {TASK_FU_FS, &HaplotypicDriver::fu, "Fu's Fs test cannot be computed \n"},
    };
    if (!asked(TASK_FU_FS) || !phased) {
        // Fu's test does not run: the summary tables read "not computed".
        sample_._fusFS = 0.0;
        sample_._pFusFS = NOT_COMPUTED;
    }
    for (const NeutralityTest& t : tests) {
        if (!asked(t.bit)) {
            continue;
        }
        if (!phased) {
            unknown_phase(t.refusal);
        } else if (!(this->*t.section)(steps)) {
            return;
        }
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
            *line << "\"" << run_.get_project_file() << "\"\t";
        }
        sample_.calc_hapl_dat_hapl_freq(run_);
        engine_log() << texts_.frequency_done << std::endl;
        return true;
    }
    progress("Computing ML haplotype frequencies ...");
    if (stopped()) {
        return false;
    }
    return estimate_gametic_phases(sample_, run_);
}

bool HaplotypicDriver::distance_matrix(const HaplotypicDriverSteps& steps) {
    if (stopped()) {
        return false;
    }
    restart_clock();
    check_and_evaluate();
    int computed = 0;
    if (run_.ComputeConventionalFST != 0) {
        std::ofstream unopened;
        computed = sample_.compute_dist_mat_for_conventional_FST(unopened, &run_);
    } else {
        steps.distance_matrix_settings();
        const int scale = run_.DistanceMethodAMOVA != 0 ? 1 : 0;
        computed = sample_.compute_distance_matrix(nullptr, &run_, scale);
    }
    drop_unfinished_matrix(sample_, computed);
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

// ---- Linkage disequilibrium and Hardy-Weinberg equilibrium ----

bool HaplotypicDriver::linkage_disequilibrium() {
    heading(LD_TITLE, LD_RULE);
    cite({"LD_exact_test_1994", "LD_LRT_unknown_phase_1996", "LD_D_prime_1964"});
    const long steps = run_.MarkovChainStepsLD;
    progress("Testing linkage disequilibrium ...");
    if (stopped()) {
        return false;
    }
    evaluate_polymorphism();
    if (haplotype_level()) {
        engine_log() << texts_.ld_haplotypic_log;
        sample_.calc_all_gam_des(doc(), steps, run_);
    } else {
        engine_log() << texts_.ld_phenotypic_log;
        sample_.calc_all_link_dis(doc(), sample_.sample_genotypes, run_, run_.InitialConditionsEM,
                                  steps, run_.MaximumNumOfIterationsEM, run_.EpsilonValue);
    }
    engine_log() << "\tdone !" << std::endl;
    return true;
}

bool HaplotypicDriver::hardy_weinberg() {
    heading(HW_TITLE, HW_RULE);
    cite({"HW_exact_test_1992", "HW_expected_counts_1949"});
    progress("Testing Hardy-Weinberg equilibrium ...");
    if (stopped()) {
        return false;
    }
    engine_log() << "\tTesting Hardy-Weinberg equilibrium ...\n";
    sample_.make_all_hw(doc(), sample_.sample_genotypes, run_.MarkovChainStepsHW, run_);
    engine_log() << texts_.hw_done << std::endl;
    return true;
}

// ---- Simulated samples of the neutrality tests ----

std::unique_ptr<PopGenetics> HaplotypicDriver::simulated_sample(const HaplotypicDriverSteps& steps,
                                                                Haplo_DB& definitions) {
    std::unique_ptr<PopGenetics> x = steps.new_sample();
    if (x->read_simulated_sample(sample_.getGeneTree(), definitions, steps.neutrality.model) == 0) {
        return nullptr;
    }
    (void)x->check_data();
    (void)x->evaluate_polymorphism(run_);
    if (steps.simulated_weights) {
        steps.simulated_weights(*x);
    }
    (void)x->compute_distance_matrix(nullptr, &run_, 0);
    steps.molecular_diversity_of(*x, run_);
    return x;
}

void HaplotypicDriver::simulation_progress(int i) {
    if (i % SIMULATIONS_PER_STEP == 0) {
        run_.set_work_done(run_.work_done() + 1.0);
        run_.print_message();
    }
}

namespace {

// The standard deviation of simulated values: 0 below two values, and 0 for
// a variance that is not positive (reported at `place` when one is given).
double simulated_sd(const SimulatedMoments& m, int n, const char* place) {
    if (n < 2) {
        return 0.0;
    }
    const double v = m.variance(n);
    if (v > 0.0) {
        return std::sqrt(v);
    }
    if (place != nullptr) {
        E.report(WARNING, place, MessageCode::ATTEMPT_TO_COMPUTE_NEGATIVE_SQRT);
    }
    return 0.0;
}

// Releases the shared hit counters of the genealogy once a loop is over, so
// that the next simulations (perhaps on another number of sites) create
// them anew.
void release_hits(PopGenetics& sample) {
    if (sample.getGeneTree().sample_size() > 0) {
        TNode::hits.Flush();
    }
}

} // namespace

bool HaplotypicDriver::simulate(const HaplotypicDriverSteps& steps, double rate, bool stop_each,
                                double observed,
                                const std::function<SimulatedMeasure(PopGenetics&)>& measure,
                                SimulationTally& tally) {
    bool go_on = true;
    for (int i = 1; i <= run_.NumSimulFuTest && go_on; ++i) {
        if (stop_each && stopped()) {
            go_on = false;
            break;
        }
        if (sample_.simulate_sample(rate, sample_._nbUsableLoci, steps.neutrality.model,
                                    EQUAL_SITE_RATES, RATE_DRAW_B, RATE_DRAW_C,
                                    TRANSITION_PROBABILITY) == 0) {
            // The mutations were refused (reported): the leaves hold no new
            // replicate, so the loop ends here.
            break;
        }
        Haplo_DB definitions;
        const std::unique_ptr<PopGenetics> x = simulated_sample(steps, definitions);
        if (x == nullptr) {
            break;
        }
        const SimulatedMeasure m = measure(*x);
        ++tally.done;
        tally.at_most_observed += m.statistic <= observed ? 1 : 0;
        tally.at_most_zero += m.statistic <= 0.0 ? 1 : 0;
        tally.first.add(m.first);
        tally.second.add(m.second);
        simulation_progress(i);
        go_on = i % SIMULATIONS_PER_STEP != 0 || !stopped();
    }
    release_hits(sample_);
    return go_on;
}

// ---- Tajima's test ----

bool HaplotypicDriver::tajima(const HaplotypicDriverSteps& steps) {
    const NeutralityTraits& traits = steps.neutrality;
    heading(TAJIMA_TITLE, TAJIMA_RULE);
    cite({"D_test_1989", "coalescent_simulation_1990"});
    progress("Testing neutrality: Computing Tajima's D ...");
    if (stopped()) {
        return false;
    }
    restart_clock();
    engine_log() << traits.tajima_log;
    steps.tajima_settings();
    evaluate_polymorphism();
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    steps.molecular_diversity_of(sample_, run_);

    const int n = static_cast<int>(sample_.sample_size);
    const int d_sites = steps.tajima_d_sites(sample_);
    const int S = steps.segregating_sites(sample_);
    (void)sample_.tajimaD(n, sample_._pi, d_sites);

    std::fstream& out = doc();
    out.setf(std::ios::right, std::ios::adjustfield);
    if (traits.binary_layout) {
        out << "Sample size                           : " << std::setw(TEST_WIDTH)
            << sample_.sample_size << "\n"
            << "No. of segregating sites (S)          : " << std::setw(TEST_WIDTH) << S << "\n"
            << "Mean No. of pairwise differences (Pi) : "
            << Fixed{sample_._pi, TEST_WIDTH, RFLP_TAJIMA_PRECISION}
            << "\nDistance method                       : "
            << "Pairwise difference (no Gamma correction)\n"
            << "Tajima's D                            : "
            << Fixed{sample_._tajimaD, TEST_WIDTH, RFLP_TAJIMA_PRECISION} << std::endl;
    } else {
        out << "Sample size                           : " << std::setw(TEST_WIDTH) << n << "\n"
            << "No. of sites with substitutions (S)   : " << std::setw(TEST_WIDTH) << S << "\n"
            << "Mean No. of pairwise differences (Pi) : "
            << Fixed{sample_._pi, TEST_WIDTH, TEST_PRECISION}
            << "\nDistance method                       : "
            << "Pairwise difference (no Gamma correction, indels not taken into account)\n"
            << "\nTajima's D                            : "
            << Fixed{sample_._tajimaD, TEST_WIDTH, TEST_PRECISION} << "\n";
    }

    (void)sample_.getGeneTree().allocate_tree(n);
    const double theta_s = sample_.theta_S(n, S);
    const double observed_d = sample_._tajimaD;
    std::ofstream* line = batch(_TAJIMA_, ofs_tajima);
    if (line != nullptr && !line->is_open()) {
        line = nullptr;
    }
    if (line != nullptr) {
        set_fixed(*line, BATCH_PRECISION);
        name_pair(*line);
        *line << n << "\t" << S << "\t" << theta_s << "\t" << sample_._pi << "\t"
              << sample_._tajimaD << "\t" << sample_._pTajimaD;
    }

    SimulationTally tally;
    const bool ended = simulate(
        steps, theta_s / 2.0, traits.stop_check_per_simulation, observed_d,
        [&steps, n](PopGenetics& x) {
            const double theta_i = x.theta_S(n, steps.segregating_sites(x));
            const double d_i = x.fast_tajimaD(n, x._pi, steps.tajima_d_sites(x));
            return SimulatedMeasure{d_i, theta_i, d_i};
        },
        tally);
    if (!ended) {
        return false;
    }
    const int done = tally.done;
    const SimulatedMoments& thetas = tally.first;
    const SimulatedMoments& ds = tally.second;
    if (done > 0) {
        sample_._pTajimaD = static_cast<double>(tally.at_most_observed) / done;
        const double q = static_cast<double>(tally.at_most_zero) / done;
        if (line != nullptr) {
            *line << "\t" << sample_._pTajimaD << "\t" << q << "\t" << done;
        }
        const auto value = [](double v) { return Fixed{v, TEST_WIDTH, TEST_PRECISION}; };
        out << "\nNo. of simulations                    : " << std::setw(TEST_WIDTH) << done
            << "\nObs. Theta(S)                         : " << value(theta_s)
            << "\nMean Theta(S)                         : " << value(thetas.mean(done))
            << "\nS.D. Theta(S)                         : "
            << value(simulated_sd(thetas, done, traits.tajima_variance_place))
            << "\nMean D                                : " << value(ds.mean(done))
            << "\nS.D. D                                : "
            << value(simulated_sd(ds, done, traits.tajima_variance_place))
            << "\n\nP(D simul &lt; D obs)                    : " << value(sample_._pTajimaD)
            << "\n\n";
    }
    if (line != nullptr) {
        *line << "\n";
    }
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

// ---- Ewens-Watterson and Chakraborty's tests ----

void HaplotypicDriver::infer_classes(const HaplotypicDriverSteps& steps) {
    if (classes_built_) {
        return;
    }
    check_and_evaluate();
    steps.class_matrix_settings();
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    if (const RectMat* d = sample_.get_dist_mat()) {
        (void)sample_.check_hapl_freqs(*d, classes_);
    }
    classes_built_ = true;
}

bool HaplotypicDriver::ewens_watterson(const HaplotypicDriverSteps& steps) {
    heading(EW_TITLE, EW_RULE);
    cite({"homozygosity_neutrality_1977", "homozygosity_test_1978", "exact_neutrality_test_1994",
          "exact_neutrality_correction_1996", "neutral_allele_sampling_1972"});
    progress("Testing neutrality: Ewens-Watterson tests ...");
    if (stopped()) {
        return false;
    }
    const int k = sample_.nb_haplo_entries;
    if (k < 2) {
        engine_log()
            << "\t\tWarning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
            << "\t\twhen there is a single haplotype in the sample. Skipping task...\n"
            << std::endl;
        doc() << "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
              << "when there is a single haplotype in the sample. Skipping task...\n"
              << std::endl;
    }
    restart_clock();
    engine_log() << "\t\tComputing BMat ..."
                 << "\n";
    if (PopGenetics::get_B_num_mat() == 0 || k < 2) {
        engine_log() << "\t\tFile 500k100.bnb not found... skipping task !\n";
        return true;
    }
    engine_log() << "\t\tdone ! (" << elapsed_ms() << " ms)\n";
    restart_clock();
    engine_log() << "\tTesting neutrality (Ewens-Watterson )..."
                 << "\n";
    if (run_.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        infer_classes(steps);
    } else {
        for (const PHaploDef* entry : sample_.haplo_entries) {
            classes_.Add(new AHaplFreq(entry->count()));
        }
    }
    sample_.EW_neutrality_tests(run_, doc(), classes_);
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

bool HaplotypicDriver::chakraborty(const HaplotypicDriverSteps& steps) {
    heading(CHAKRABORTY_TITLE, CHAKRABORTY_RULE);
    cite({"amalgamation_test_1990"});
    progress("Testing neutrality: Chakraborty's test ...");
    if (stopped()) {
        return false;
    }
    restart_clock();
    engine_log() << "\t\tComputing BMat ..."
                 << "\n";
    if (PopGenetics::get_B_num_mat() == 0) {
        engine_log() << texts_.chakraborty_table_failure;
        return true;
    }
    engine_log() << "\t\tdone ! (" << elapsed_ms() << " ms)\n"
                 << "\tPerforming Chakraborty's neutrality and amalgamation test ..."
                 << "\n";
    if (run_.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        infer_classes(steps);
        if (steps.neutrality.chakraborty_checks_classes && sample_.nb_haplo_entries < 2) {
            engine_log() << "\t\tWarning: Chakraborty's test of selective neutrality cannot be "
                            "performed \n"
                         << "\t\twhen there is a single haplotype in the sample. Skipping "
                            "task...\n"
                         << std::endl;
            doc() << "Warning: Chakraborty's test of selective neutrality cannot be performed \n"
                  << "when there is a single haplotype in the sample. Skipping task...\n"
                  << std::endl;
        } else {
            sample_.Chakraborty_neutr_test(run_, doc(), classes_);
        }
    } else {
        sample_.Chakraborty_neutr_test(run_, doc());
    }
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

// ---- Fu's Fs test ----

bool HaplotypicDriver::fu(const HaplotypicDriverSteps& steps) {
    heading(FU_TITLE, FU_RULE);
    cite({"Fs_test_1997"});
    progress("Testing neutrality: Fu's Fs test ...");
    if (stopped()) {
        return false;
    }
    std::fstream& out = doc();
    if (sample_.sample_size <= 1.0) {
        out << "Fu's Fs test cannot be computed if only one gene in sample\n" << std::endl;
        sample_._pFusFS = NOT_COMPUTED;
        sample_._fusFS = 0.0;
        return true;
    }
    restart_clock();
    engine_log() << "\t\tComputing BMat ..."
                 << "\n";
    if (PopGenetics::get_B_num_mat() == 0) {
        engine_log() << "\t\tFile not found... skipping task !\n";
        return true;
    }
    engine_log() << "\t\tdone ! (" << elapsed_ms() << " ms)\n";
    restart_clock();
    engine_log() << "\tPerforming Fu's Fs neutrality test ..."
                 << "\n";
    check_and_evaluate();
    steps.fu_settings();
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    steps.molecular_diversity_of(sample_, run_);
    const double theta_pi = sample_.theta_pi(sample_._pi);
    const bool inferred = run_.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    if (inferred && !classes_built_) {
        if (const RectMat* d = sample_.get_dist_mat()) {
            (void)sample_.check_hapl_freqs(*d, classes_);
        }
        classes_built_ = true;
    }
    const int k = sample_.nb_haplo_entries;
    const int classes = inferred ? classes_.GetItemsInContainer() : k;
    const double n = sample_.sample_size;
    const auto value = [](double v) { return Fixed{v, FU_WIDTH, TEST_PRECISION}; };
    if (classes < 2) {
        set_fixed(out, TEST_PRECISION);
        out << "\nSample size                  :" << std::setw(FU_WIDTH) << n
            << "\nObs. k                       :" << std::setw(FU_WIDTH) << classes << "\n"
            << "Fu's Fs test cannot be computed if only one allele in sample\n"
            << std::endl;
        sample_._pFusFS = NOT_COMPUTED;
        sample_._fusFS = 0.0;
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    (void)sample_.Fu_Fs(theta_pi, classes, sample_._fusFS, true);
    if (inferred) {
        out << "Original No. of alleles      :" << std::setw(FU_WIDTH)
            << sample_.nb_haplotypes_before_merge << "\n"
            << "Actual No. of # alleles  (k) :" << std::setw(FU_WIDTH) << classes << "\n";
    } else {
        out << "Original No. of alleles(k)   :" << std::setw(FU_WIDTH) << k << "\n";
    }
    const double expected = sample_.k_est(theta_pi, static_cast<int>(n));
    out << "Theta(Pi)                    :" << value(theta_pi) << "\n"
        << "Exp. No. of alleles          :" << value(expected) << "\n"
        << "Fs                           :" << value(sample_._fusFS) << "\n";

    std::ofstream* line = batch(_FU_FS_, ofs_fu_fs);
    std::ofstream* open_line = line != nullptr && line->is_open() ? line : nullptr;
    if (open_line != nullptr) {
        set_fixed(*open_line, BATCH_PRECISION);
        name_pair(*open_line);
        *open_line << static_cast<int>(n) << "\t" << k << "\t" << theta_pi << "\t"
                   << sample_._fusFS;
    }

    if (theta_pi > 0.0 && !sample_.fu_fs_covered(classes)) {
        // Fs of the observed sample could not be computed (WARNING 179 in
        // the log): there is nothing to hold the simulated values against.
        out << "\nFu's Fs test cannot be computed: too many alleles, or too large sample\n"
            << std::endl;
        sample_._pFusFS = NOT_COMPUTED;
        if (line != nullptr) {
            *line << "\n";
        }
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    const int size = static_cast<int>(n);
    (void)sample_.getGeneTree().allocate_tree(size);
    const double observed_fs = sample_._fusFS;
    SimulationTally tally;
    const bool simulated = simulate(
        steps, theta_pi / 2.0, false, observed_fs,
        [&steps](PopGenetics& x) {
            const double theta_i = x.theta_pi(x._pi);
            double fs_i = 0.0;
            (void)x.Fu_Fs(theta_i, x.nb_haplo_entries, fs_i, steps.neutrality.simulated_fu_reports);
            return SimulatedMeasure{fs_i, theta_i, static_cast<double>(x.nb_haplo_entries)};
        },
        tally);
    if (!simulated) {
        return false;
    }
    const int done = tally.done;
    const SimulatedMoments& thetas = tally.first;
    const SimulatedMoments& alleles = tally.second;
    if (done > 0) {
        sample_._pFusFS = static_cast<double>(tally.at_most_observed) / done;
        const double q = static_cast<double>(tally.at_most_zero) / done;
        const char* place = steps.neutrality.fu_variance_place;
        out << "\nNo. of simulations           :" << std::setw(FU_WIDTH) << done
            << "\nMean Theta(Pi)               :" << value(thetas.mean(done))
            << "\nS.D. Theta(Pi)               :" << value(simulated_sd(thetas, done, place))
            << "\nMean k                       :" << value(alleles.mean(done))
            << "\nS.D. k                       :" << value(simulated_sd(alleles, done, place))
            << "\n\nProb(sim_Fs &lt;=obs_Fs)        :" << value(sample_._pFusFS) << "\n\n";
        if (open_line != nullptr) {
            *open_line << "\t" << sample_._pFusFS << "\t" << q << "\t" << done;
        }
    } else {
        sample_._pFusFS = NOT_COMPUTED;
    }
    if (line != nullptr) {
        *line << "\n";
    }
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

// ---- Mismatch distribution ----

bool HaplotypicDriver::expansion_block(const char* title, const char* binary_title,
                                       std::ofstream* line, bool binary) {
    std::fstream& out = doc();
    const std::string stars(EXPANSION_STARS, '*');
    if (binary) {
        out << binary_title << "\n" << std::string(EXPANSION_DASHES, '-') << "\n";
    } else {
        out << "\n\n" << stars << title << "\n" << stars << "\n";
    }
    out << "\nMismatch observed mean              : "
        << Fixed{sample_._mismatchMean, VALUE_WIDTH, MISMATCH_PRECISION}
        << "\nMismatch observed variance          : "
        << Fixed{sample_._mismatchVariance, VALUE_WIDTH, MISMATCH_PRECISION};
    if (line != nullptr) {
        *line << sample_._mismatchMean << "\t" << sample_._mismatchVariance << "\t";
    }
    if (sample_._mismatchVariance > SMALLEST_MISMATCH_VARIANCE) {
        return true;
    }
    out << "\n\n    The variance of the mismatch distribution is to small,\n"
        << "    no demographic parameters can be estimated." << std::endl;
    return false;
}

void HaplotypicDriver::mismatch_table(int last) {
    std::fstream& out = doc();
    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(MISMATCH_COLUMN) << "#Diff." << std::setw(MISMATCH_COLUMN) << "Count"
        << std::setw(EXPECTED_COLUMN) << "Exp. Count"
        << "\n"
        << std::setw(MISMATCH_COLUMN) << "------" << std::setw(MISMATCH_COLUMN) << "-----"
        << std::setw(EXPECTED_COLUMN) << "----------"
        << "\n";
    const auto& observed = sample_._obsMismatch;
    const auto& expected = sample_._expMismatch;
    if (last != 0 && !observed.empty() && !expected.empty()) {
        for (int i = 0; i <= last; ++i) {
            const auto at = static_cast<std::size_t>(i);
            out << std::setw(MISMATCH_COLUMN) << i << std::setw(MISMATCH_COLUMN)
                << (at < observed.size() ? observed[at] : 0)
                << Fixed{at < expected.size() ? expected[at] : 0.0, EXPECTED_COLUMN,
                         MISMATCH_PRECISION}
                << "\n";
        }
    } else {
        const double n = sample_.sample_size;
        out << std::setw(MISMATCH_COLUMN) << 0 << std::setw(MISMATCH_COLUMN)
            << static_cast<long long>((n - 1.0) * n / 2.0) << std::setw(MISMATCH_COLUMN) << 0
            << "\n";
    }
}

bool HaplotypicDriver::mismatch(const HaplotypicDriverSteps& steps) {
    const bool binary = steps.neutrality.binary_layout;
    heading(MISMATCH_TITLE, MISMATCH_RULE);
    cite({"mismatch_growth_1991", "mismatch_sudden_expansion_1992", "mismatch_moments_1995",
          "spatial_expansion_2003", "mismatch_fit_bootstrap_1999"});
    progress("Computing mismatch distribution ...");
    if (stopped()) {
        return false;
    }
    evaluate_polymorphism();
    engine_log() << "\tComputing mismatch distribution...\n";
    restart_clock();
    steps.mismatch_settings();
    (void)sample_.compute_distance_matrix(nullptr, &run_, 1);
    {
        std::fstream unattached;
        (void)sample_.compute_mm_distr(unattached, run_);
    }
    std::fstream& out = doc();
    out << "Distance method : ";
    steps.mismatch_method_line(out);

    const bool on = _MISMATCH_ != 0;
    std::ofstream* sudden = on ? ofs_mismatch : nullptr;
    std::ofstream* spatial = on ? ofs_mismatch_sp3 : nullptr;
    std::ofstream* spatial4 = on ? ofs_mismatch_sp4 : nullptr;
    std::ofstream* only = on ? ofs_only_mismatch : nullptr;
    const int last = sample_._expMaxMismatch > 0 ? sample_._expMaxMismatch : sample_._maxMismatch;
    if (binary) {
        mismatch_table(last);
    }
    for (std::ofstream* line : {sudden, spatial, spatial4}) {
        if (line != nullptr) {
            name_pair(*line);
            steps.mismatch_method_columns(*line);
        }
    }
    if (run_.MismatchDemogExp != 0 &&
        expansion_block("\nParameters estimated under the sudden expansion model:",
                        "\n\nEstimated parameters from the sudden expansion model:", sudden,
                        binary)) {
        (void)est_demog_mis(sample_, &run_, out);
        out << std::endl;
    }
    if (run_.MismatchSpatialExp != 0 &&
        expansion_block("\nParameters estimated under the spatial expansion model:",
                        "\n\nEstimated parameters from the spatial expansion model:", spatial,
                        binary)) {
        (void)est_spatial_mis(sample_, &run_, out);
    }
    if (only != nullptr) {
        name_pair(*only);
    }
    const auto& observed = sample_._obsMismatch;
    if (last != 0 && !observed.empty() && !sample_._expMismatch.empty()) {
        for (int i = 0; i <= sample_._maxMismatch; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const int count = at < observed.size() ? observed[at] : 0;
            for (std::ofstream* line : {sudden, spatial, only}) {
                if (line != nullptr) {
                    *line << count << "\t";
                }
            }
        }
    } else {
        const double n = sample_.sample_size;
        const auto pairs = static_cast<long long>((n - 1.0) * n / 2.0);
        for (std::ofstream* line : {sudden, spatial}) {
            if (line != nullptr) {
                *line << pairs;
            }
        }
    }
    // Every sample's lines end here, "mismatch_sp4.sum" included, so that
    // each file holds one line per sample.
    for (std::ofstream* line : {sudden, spatial, only, spatial4}) {
        if (line != nullptr) {
            *line << "\n";
        }
    }
    out << std::endl;
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}
