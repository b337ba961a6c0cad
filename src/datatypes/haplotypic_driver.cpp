// The per-sample driver shared by DNA and RFLP samples: the order of its
// neutrality tests and the distances it hands the frame.
#include "datatypes/haplotypic_driver.h"

HaplotypicDriver::HaplotypicDriver(PopGenetics& sample, settings& run, const SectionTexts& texts,
                                   const SectionRules& rules, const NeutralityTraits& neutrality)
    : SectionRunner(sample, run, texts, rules), neutrality_(neutrality),
      storage_before_(sample._distMatStorage) {
    // Only the printed matrix shows the standard deviations above the
    // diagonal; without it the sample keeps the lower triangle.
    if (run.PrintHaplDistMat == 0) {
        sample._distMatStorage = MatrixStorage::lower_triangle;
    }
}

HaplotypicDriver::~HaplotypicDriver() {
    sample_._distMatStorage = storage_before_;
}

int HaplotypicDriver::mismatch_distances() {
    mismatch_distance_settings();
    // Distances per site are scaled by the usable sites.
    return 1;
}

int HaplotypicDriver::amova_distances() {
    amova_distance_settings();
    // Distances per site are scaled by the usable sites unless the method
    // is the number of differences.
    return run_.DistanceMethodAMOVA != 0 ? 1 : 0;
}

bool HaplotypicDriver::neutrality_tests(int mask) {
    const auto asked = [mask](TaskBit bit) { return (mask & bit) != 0; };
    if (!asked(TASK_FU_FS) || !tests_haplotype_level()) {
        // Fu's test does not run: the summary tables read "not computed".
        sample_._fusFS = 0.0;
        sample_._pFusFS = NOT_COMPUTED;
        sample_._fusFSComputed = false;
        sample_._fusFSNotPossible = false;
    }
    const double simulations = run_.simulated_test_work();
    if (asked(TASK_TAJIMA) && !counted(simulations, [this] {
            return phase_gated("Tajima's test cannot be computed \n", [this] { return tajima(); });
        })) {
        return false;
    }
    if (!class_tests(mask)) {
        return false;
    }
    return !asked(TASK_FU_FS) || counted(simulations, [this] {
        return phase_gated("Fu's Fs test cannot be computed \n", [this] { return fu(); });
    });
}
