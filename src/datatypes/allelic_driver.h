// AllelicDriver: the per-sample analysis driver of microsatellite, standard
// and frequency samples, on the frame of SectionRunner. It adds the sections
// of these data types: molecular diversity with the theta estimators, the
// mismatch distribution with the sudden-expansion moment estimates, and the
// refusals of Tajima's and Fu's tests. The two sample classes differ in
// texts, in the microsatellite distance method set before each distance
// computation and in a few log lines; the driver holds that difference as
// data. It owns nothing but its working state; the sample, the settings and
// the streams belong to the caller.
#pragma once

#include "datatypes/section_runner.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

class PopulMicrosat;
class PopulStandard;

// The texts of the molecular diversity section and of the refused tests in
// which the two drivers differ.
struct AllelicDriverTexts {
    const char* missing_label;
    const char* usable_label;
    const char* pairwise_label;
    const char* diversity_label;
    const char* diversity_note;
    const char* tajima_refusal;
    const char* fu_refusal;
};

class AllelicDriver final : public SectionRunner {
  public:
    // The driver of a microsatellite sample, or of a standard (or frequency)
    // sample, for one call with the run's settings.
    AllelicDriver(PopulMicrosat& sample, settings& run);
    AllelicDriver(PopulStandard& sample, settings& run);

  private:
    AllelicDriver(PopGenetics& sample, PopulMicrosat* microsat, PopulStandard* standard,
                  settings& run);

    bool frequency_data() const;
    // The original haplotype count is shown (distance-matrix definitions,
    // haplotypic data, not frequency data).
    bool original_count_shown() const override;
    // The microsatellite distance for the next distance computation.
    void set_distance_method(int method);

    // ---- Sections (allelic_driver.cpp) ----
    void molecular_diversity() override;
    void microsat_theta();
    int mismatch_distances() override;
    int amova_distances() override;
    void class_distances() override;

    // ---- Mismatch and neutrality (allelic_driver_neutrality.cpp) ----
    bool mismatch() override;
    bool neutrality_tests(int mask) override;
    void impossible_test(const char* title, Citations keys, const char* refusal);

    PopulMicrosat* microsat_; // not owned: the sample, when a microsatellite one
    PopulStandard* standard_; // not owned: the sample, when a standard one
    const AllelicDriverTexts& allelic_texts_;
};
