// The sections of the microsatellite and standard driver that test the
// sample: the mismatch distribution with its sudden-expansion moment
// estimates, linkage disequilibrium, Hardy-Weinberg equilibrium, the
// refusals of Tajima's and Fu's tests, and the Ewens-Watterson and
// Chakraborty tests on the classes of identical haplotypes.
#include <iomanip>
#include <new>

#include "datatypes/allelic_driver.h"
#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "foundation/errors.h"

namespace {

constexpr const char* MISMATCH_TITLE = "== Mismatch distribution : (";
constexpr int MISMATCH_RULE = 26;
constexpr const char* LD_TITLE = "== Pairwise linkage disequilibrium : (";
constexpr int LD_RULE = 36;
constexpr const char* HW_TITLE = "== Hardy-Weinberg equilibrium : (";
constexpr int HW_RULE = 31;
constexpr int NEUTRALITY_RULE = 42;
constexpr const char* EWENS_TITLE = "== Ewens-Watterson tests of selective neutrality : (";
constexpr int EWENS_RULE = 50;
constexpr const char* CHAKRABORTY_TITLE = "== Chakraborty's test of selective neutrality : (";
constexpr int CHAKRABORTY_RULE = 47;

// The citation of the sudden expansion model in the parameter lines.
constexpr const char* SUDDEN_EXPANSION_CITATION = "Molecular Biology and Evolution 9 (1992)";
// The moment estimates are refused when the variance is at most this.
constexpr double SMALLEST_MISMATCH_VARIANCE = 1e-7;
// Mismatch table: column widths and precision.
constexpr int CLASS_WIDTH = 8;
constexpr int EXPECTED_WIDTH = 12;
constexpr int MISMATCH_PRECISION = 3;
constexpr int CHI2_WIDTH = 15;

} // namespace

bool AllelicDriver::mismatch() {
    if (!sample_haplotype_level()) {
        unknown_phase("Mismatch distribution cannot be computed \n");
        return true;
    }
    heading(MISMATCH_TITLE, MISMATCH_RULE);
    cite({"mismatch_growth_1991", "mismatch_sudden_expansion_1992", "mismatch_moments_1995",
          "raggedness_index_1994", "mismatch_fit_bootstrap_1999"});
    std::fstream& out = doc();
    if (frequency_data()) {
        out << "Mismatch distribution cannot be computed \n"
            << "in case of FREQUENCY data type.";
        end_line(out);
        return true;
    }
    progress("Computing mismatch distribution ...");
    if (stopped()) {
        return false;
    }
    evaluate();
    engine_log() << "\tComputing mismatch distribution...\n";
    restart_clock();
    set_distance_method(run_.MismatchDistanceMethod);
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    {
        // Whatever the computation lists goes to a stream never opened.
        std::fstream scratch;
        (void)sample_.compute_mm_distr(scratch, run_);
    }

    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(CLASS_WIDTH) << "#Diff." << std::setw(CLASS_WIDTH) << "Count"
        << std::setw(EXPECTED_WIDTH) << "Exp. Count"
        << "\n"
        << std::setw(CLASS_WIDTH) << "------" << std::setw(CLASS_WIDTH) << "-----"
        << std::setw(EXPECTED_WIDTH) << "----------"
        << "\n";
    const int last = sample_._expMaxMismatch > 0 ? sample_._expMaxMismatch : sample_._maxMismatch;
    const auto classes = static_cast<std::size_t>(last) + 1;
    if (last != 0 && sample_._obsMismatch.size() >= classes &&
        sample_._expMismatch.size() >= classes) {
        for (int i = 0; i <= last; ++i) {
            const auto c = static_cast<std::size_t>(i);
            out << std::setw(CLASS_WIDTH) << i << std::setw(CLASS_WIDTH) << sample_._obsMismatch[c]
                << Fixed{sample_._expMismatch[c], EXPECTED_WIDTH, MISMATCH_PRECISION} << "\n";
        }
    } else {
        const double n = sample_.sample_size;
        out << std::setw(CLASS_WIDTH) << "0" << std::setw(CLASS_WIDTH)
            << static_cast<long>((n - 1.0) * n / 2.0) << std::setw(CLASS_WIDTH) << "0"
            << "\n";
    }
    const double mean = sample_._mismatchMean;
    const double variance = sample_._mismatchVariance;
    out << "\n\nMismatch observed mean              : "
        << Fixed{mean, EXPECTED_WIDTH, MISMATCH_PRECISION}
        << "\nMismatch observed variance          : "
        << Fixed{variance, EXPECTED_WIDTH, MISMATCH_PRECISION};
    if (variance < mean || variance <= SMALLEST_MISMATCH_VARIANCE) {
        out << "\n\nImposible to estimate the parameters of the sudden expansion model of "
            << SUDDEN_EXPANSION_CITATION << "\n"
            << "using the current observed mismatch distribution\n";
    } else {
        out << "\n\nParameters estimated under the sudden expansion model of "
            << SUDDEN_EXPANSION_CITATION << "\n"
            << "\nTheta_0                             : "
            << Fixed{sample_._mismatchTheta0, EXPECTED_WIDTH, MISMATCH_PRECISION}
            << "\nTau                                 : "
            << Fixed{sample_._mismatchTau, EXPECTED_WIDTH, MISMATCH_PRECISION}
            << "\nHarpending's Raggedness index       : "
            << Fixed{sample_._raggedness, EXPECTED_WIDTH, MISMATCH_PRECISION};
        // A test needs at least one degree of freedom.
        if (sample_._mismatchChi2Df >= 1) {
            out << "\n\nTest of goodness of fit between observed and expected mismatch counts \n"
                << "\nChi2 value                          : "
                << Fixed{sample_._mismatchChi2, CHI2_WIDTH, MISMATCH_PRECISION}
                << "\nP value                             : "
                << Fixed{sample_._mismatchChi2P, CHI2_WIDTH, MISMATCH_PRECISION} << " ("
                << sample_._mismatchChi2Df << " d.f.)";
        } else {
            out << "\n\nImpossible to perform a test of goodness of fit between observed "
                << "\nand expected mismatch counts : Expected distribution could not be computed";
        }
    }
    end_line(out);
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

bool AllelicDriver::linkage_disequilibrium() {
    heading(LD_TITLE, LD_RULE);
    cite({"LD_exact_test_1994", "LD_LRT_unknown_phase_1996", "LD_D_prime_1964"});
    progress("Testing linkage disequilibrium ...");
    if (stopped()) {
        return false;
    }
    evaluate();
    if (sample_haplotype_level()) {
        engine_log() << "\tTesting linkage disequilibrium (haplotypic data)...\n";
        restart_clock();
        sample_.calc_all_gam_des(doc(), run_.MarkovChainStepsLD, run_);
        if (microsat_ != nullptr) {
            engine_log() << "\tdone !\n";
        } else {
            engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        }
        return true;
    }
    engine_log() << "\tTesting linkage disequilibrium (phenotypic data)...\n";
    sample_.calc_all_link_dis(doc(), sample_.sample_genotypes, run_, run_.InitialConditionsEM,
                              run_.MarkovChainStepsLD, run_.MaximumNumOfIterationsEM,
                              run_.EpsilonValue);
    engine_log() << "\tdone !\n";
    if (standard_ != nullptr) {
        engine_log() << std::endl;
    }
    return true;
}

bool AllelicDriver::hardy_weinberg() {
    heading(HW_TITLE, HW_RULE);
    cite({"HW_exact_test_1992", "HW_expected_counts_1949"});
    progress("Testing Hardy-Weinberg equilibrium ...");
    if (stopped()) {
        return false;
    }
    if (microsat_ != nullptr) {
        engine_log() << "\tTesting Hardy-Weinberg equilibrium ...\n";
    } else {
        restart_clock();
        engine_log() << "\tTesting Hardy-Weinberg equilibrium ...";
    }
    sample_.make_all_hw(doc(), sample_.sample_genotypes, run_.MarkovChainStepsHW, run_);
    if (microsat_ != nullptr) {
        engine_log() << "\tdone !\n";
    } else {
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    }
    return true;
}

void AllelicDriver::impossible_test(const char* title, std::initializer_list<const char*> keys,
                                    const char* refusal) {
    heading(title, NEUTRALITY_RULE);
    cite(keys);
    doc() << refusal;
    end_line(doc());
}

void AllelicDriver::classes_from_distances(MY_TISArrayAsVector<AHaplFreq>& classes) {
    prepare();
    set_distance_method(0);
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    if (const RectMat* distances = sample_.get_dist_mat()) {
        (void)sample_.check_hapl_freqs(*distances, classes);
    }
    classes_built_ = true;
}

bool AllelicDriver::ewens_watterson(MY_TISArrayAsVector<AHaplFreq>& classes) {
    if (!sample_haplotype_level()) {
        unknown_phase("Ewens-Watterson test cannot be computed \n");
        return true;
    }
    heading(EWENS_TITLE, EWENS_RULE);
    cite({"neutral_allele_sampling_1972", "homozygosity_neutrality_1977", "homozygosity_test_1978",
          "exact_neutrality_test_1994", "exact_neutrality_correction_1996"});
    progress("Testing neutrality: Ewens-Watterson tests ...");
    if (microsat_ != nullptr && stopped()) {
        return false;
    }
    const bool single_haplotype = sample_.nb_haplo_entries < 2;
    if (single_haplotype) {
        std::ostream& log = engine_log();
        log << "\t\tWarning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
            << "\t\twhen there is a single haplotype in the sample. Skipping task...\n";
        end_line(log);
        doc() << "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
              << "when there is a single haplotype in the sample. Skipping task...\n";
        end_line(doc());
    }
    restart_clock();
    engine_log() << "\t\tComputing BMat ..."
                 << "\n";
    if (PopGenetics::get_B_num_mat() == 0 || single_haplotype) {
        engine_log() << texts_.ewens_table_missing;
        return true;
    }
    engine_log() << "\t\tdone ! (" << elapsed_ms() << " ms)\n";
    restart_clock();
    engine_log() << "\tTesting neutrality (Ewens-Watterson )..."
                 << "\n";
    if (run_.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        classes_from_distances(classes);
    } else {
        try {
            for (int i = 0; i < sample_.haplo_entries.GetItemsInContainer(); ++i) {
                classes.Add(new AHaplFreq(sample_.haplo_entries[i]->count()));
            }
        } catch (const std::bad_alloc&) {
            // The report ends the run of the project; the classes go with
            // the caller's frame.
            E.report(MEMORY, texts_.memory_place, MessageCode::NOT_ENOUGH_MEMORY);
            return false;
        }
    }
    sample_.EW_neutrality_tests(run_, doc(), classes);
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

bool AllelicDriver::chakraborty(MY_TISArrayAsVector<AHaplFreq>& classes) {
    if (!sample_haplotype_level()) {
        unknown_phase("Chakraborty's test cannot be computed \n");
        return true;
    }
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
        engine_log() << texts_.chakraborty_table_missing;
        return true;
    }
    engine_log() << "\t\tdone ! (" << elapsed_ms() << " ms)\n"
                 << "\tPerforming Chakraborty's neutrality and amalgamation test ..."
                 << "\n";
    // Unlike the Ewens-Watterson section, no single-haplotype check.
    if (run_.InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        if (!classes_built_) {
            classes_from_distances(classes);
        }
        sample_.Chakraborty_neutr_test(run_, doc(), classes);
    } else {
        sample_.Chakraborty_neutr_test(run_, doc());
    }
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}
