// The sections of the microsatellite and standard driver that test the
// sample: the mismatch distribution with its sudden-expansion moment
// estimates, and the refusals of Tajima's and Fu's tests before the
// Ewens-Watterson and Chakraborty tests of the frame.
#include "datatypes/allelic_driver.h"

namespace {

constexpr int NEUTRALITY_RULE = 42;

// The citation of the sudden expansion model in the parameter lines.
constexpr const char* SUDDEN_EXPANSION_CITATION = "Molecular Biology and Evolution 9 (1992)";
// The moment estimates are refused when the variance is at most this.
constexpr double SMALLEST_MISMATCH_VARIANCE = 1e-7;
// Widths and precision of the mismatch values.
constexpr int VALUE_WIDTH = 12;
constexpr int CHI2_WIDTH = 15;
constexpr int MISMATCH_PRECISION = 3;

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
    mismatch_table(sample_._expMaxMismatch > 0 ? sample_._expMaxMismatch : sample_._maxMismatch);
    const double mean = sample_._mismatchMean;
    const double variance = sample_._mismatchVariance;
    out << "\n\nMismatch observed mean              : "
        << Fixed{mean, VALUE_WIDTH, MISMATCH_PRECISION}
        << "\nMismatch observed variance          : "
        << Fixed{variance, VALUE_WIDTH, MISMATCH_PRECISION};
    if (variance < mean || variance <= SMALLEST_MISMATCH_VARIANCE) {
        out << "\n\nImposible to estimate the parameters of the sudden expansion model of "
            << SUDDEN_EXPANSION_CITATION << "\n"
            << "using the current observed mismatch distribution\n";
    } else {
        out << "\n\nParameters estimated under the sudden expansion model of "
            << SUDDEN_EXPANSION_CITATION << "\n"
            << "\nTheta_0                             : "
            << Fixed{sample_._mismatchTheta0, VALUE_WIDTH, MISMATCH_PRECISION}
            << "\nTau                                 : "
            << Fixed{sample_._mismatchTau, VALUE_WIDTH, MISMATCH_PRECISION}
            << "\nHarpending's Raggedness index       : "
            << Fixed{sample_._raggedness, VALUE_WIDTH, MISMATCH_PRECISION};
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

void AllelicDriver::impossible_test(const char* title, std::initializer_list<const char*> keys,
                                    const char* refusal) {
    heading(title, NEUTRALITY_RULE);
    cite(keys);
    doc() << refusal;
    end_line(doc());
}

bool AllelicDriver::neutrality_tests(int mask) {
    if ((mask & TASK_TAJIMA) != 0) {
        impossible_test("== Tajima's test of selective neutrality : (",
                        {"D_test_1989", "coalescent_simulation_1990"},
                        allelic_texts_.tajima_refusal);
    }
    if ((mask & TASK_FU_FS) != 0) {
        impossible_test("== Fu's Fs test of selective neutrality : (", {"Fs_test_1997"},
                        allelic_texts_.fu_refusal);
    }
    return class_tests(mask);
}
