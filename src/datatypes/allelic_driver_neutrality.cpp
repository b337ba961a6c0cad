// The sections of the microsatellite and standard driver that test the
// sample: the mismatch distribution with its sudden-expansion moment
// estimates, and the refusals of Tajima's and Fu's tests before the
// Ewens-Watterson and Chakraborty tests of the frame.
#include "datatypes/allelic_driver.h"

namespace {

constexpr int NEUTRALITY_RULE = 42;

// The citation of the sudden expansion model in the parameter lines.
constexpr const char* SUDDEN_EXPANSION_CITATION = "Molecular Biology and Evolution 9 (1992)";
// The width of the goodness-of-fit values.
constexpr int CHI2_WIDTH = 15;

} // namespace

bool AllelicDriver::mismatch() {
    std::fstream& out = doc();
    if (frequency_data()) {
        out << "Mismatch distribution cannot be computed \n"
            << "in case of FREQUENCY data type.";
        end_line(out);
        return true;
    }
    if (!compute_mismatch()) {
        return false;
    }
    if (sample_.no_usable_locus()) {
        uncompared_mismatch_line();
        end_line(out);
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    mismatch_table(sample_._expMaxMismatch > 0 ? sample_._expMaxMismatch : sample_._maxMismatch);
    const double mean = sample_._mismatchMean;
    const double variance = sample_._mismatchVariance;
    out << "\n";
    observed_mismatch_moments();
    if (variance < mean || variance <= SMALLEST_MISMATCH_VARIANCE) {
        out << "\n\nImposible to estimate the parameters of the sudden expansion model of "
            << SUDDEN_EXPANSION_CITATION << "\n"
            << "using the current observed mismatch distribution\n";
    } else {
        out << "\n\nParameters estimated under the sudden expansion model of "
            << SUDDEN_EXPANSION_CITATION << "\n"
            << "\nTheta_0                             : "
            << Fixed{sample_._mismatchTheta0, MISMATCH_WIDTH, MISMATCH_PRECISION}
            << "\nTau                                 : "
            << Fixed{sample_._mismatchTau, MISMATCH_WIDTH, MISMATCH_PRECISION}
            << "\nHarpending's Raggedness index       : "
            << Fixed{sample_._raggedness, MISMATCH_WIDTH, MISMATCH_PRECISION};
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

void AllelicDriver::impossible_test(const char* title, Citations keys, const char* refusal) {
    heading(title, NEUTRALITY_RULE);
    cite(keys);
    doc() << refusal;
    end_line(doc());
}

bool AllelicDriver::neutrality_tests(int mask) {
    // These data refuse both tests: the work of their simulations is done.
    const double refused = run_.simulated_test_work();
    if ((mask & TASK_TAJIMA) != 0) {
        impossible_test(TAJIMA_TITLE, TAJIMA_CITATIONS, allelic_texts_.tajima_refusal);
        run_.set_work_done(run_.work_done() + refused);
    }
    if ((mask & TASK_FU_FS) != 0) {
        impossible_test(FU_TITLE, FU_CITATIONS, allelic_texts_.fu_refusal);
        run_.set_work_done(run_.work_done() + refused);
    }
    return class_tests(mask);
}
