// AllelicDriver: the per-sample analysis driver of microsatellite, standard
// and frequency samples. One object serves one call of the sample's
// test_methods: it runs the within-sample sections that the task mask asks
// for in their fixed order, writes each into the result document with its
// heading, citations or refusal, reports progress on the progress line and in
// the log, polls the stop flag and appends the sample's batch summary lines.
// The two sample classes differ in texts, in the microsatellite distance
// method set before each distance computation and in a few log lines; the
// driver holds that difference as data (AllelicDriverKind).
// It owns its working state (preparation flags, section clock, the stream
// that drops the text of a run without result document); the sample, the
// settings and the streams belong to the caller.
#pragma once

#include <ctime>
#include <fstream>
#include <initializer_list>
#include <ostream>

#include "datatypes/driver_text.h"
#include "foundation/containers.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

class PopulMicrosat;
class PopulStandard;

// The texts and log lines in which the two drivers differ.
struct AllelicDriverTexts {
    const char* memory_place; // place of the report of a failed allocation
    // Molecular diversity: the labels of the sample lines.
    const char* sample_size_label;
    const char* haplotypes_label;
    const char* missing_label;
    const char* usable_label;
    const char* pairwise_label;
    const char* diversity_label;
    const char* diversity_note;
    const char* frequency_message; // haplotype frequencies, haplotype-level data
    const char* tajima_refusal;
    const char* fu_refusal;
    const char* ewens_table_missing; // log line: no table of Ewens numbers
    const char* chakraborty_table_missing;
};

class AllelicDriver {
  public:
    // The driver of a microsatellite sample, or of a standard (or frequency)
    // sample, for one call with the run's settings.
    AllelicDriver(PopulMicrosat& sample, settings& run);
    AllelicDriver(PopulStandard& sample, settings& run);
    AllelicDriver(const AllelicDriver&) = delete;
    AllelicDriver& operator=(const AllelicDriver&) = delete;

    // The whole call: the sample heading, then every section the task mask
    // and the data allow; a stop request at a check ends it at once.
    void run();

  private:
    AllelicDriver(PopGenetics& sample, PopulMicrosat* microsat, PopulStandard* standard,
                  settings& run);

    // ---- Frame ----
    // The result document, or a stream that drops the text while no
    // document is open.
    std::fstream& doc() { return run_.ofs() != nullptr ? *run_.ofs() : discard_; }
    bool stopped() const { return run_.is_stop() != 0; }
    void progress(const char* message);
    // A line end: flushing for standard samples, "\n" for microsatellites.
    void end_line(std::ostream& os) const;
    void heading(const char* title, int rule);
    // One citation alone, or a group of them.
    void cite(std::initializer_list<const char*> keys);
    // prepare(): check the data once, then evaluate(); evaluate(): the
    // polymorphism of the loci once, restarting the section clock.
    void prepare();
    void evaluate();
    void restart_clock() { clock_ = get_clock(); }
    int elapsed_ms(std::clock_t since) const;
    int elapsed_ms() const { return elapsed_ms(clock_); }
    static std::clock_t get_clock();
    // Not genotypic or of known phase, by the run's copy of the profile or
    // by the sample's own.
    bool run_haplotype_level() const;
    bool sample_haplotype_level() const;
    bool frequency_data() const;
    // The original haplotype count is shown (distance-matrix definitions,
    // haplotypic data, not frequency data).
    bool original_count_shown() const;
    // The microsatellite distance for the next distance computation.
    void set_distance_method(int method);
    // "in case of genotypic data with unknown gametic phase" after the
    // section's first refusal line.
    void unknown_phase(const char* first_line);
    // The project file and sample names, each in quotes and with a tab.
    void name_pair(std::ostream& os) const;

    // ---- Sections (allelic_driver.cpp) ----
    [[nodiscard]] bool standard_diversity();
    void molecular_diversity();
    void microsat_theta();
    void standard_theta();
    [[nodiscard]] bool haplotype_frequencies();
    [[nodiscard]] bool distance_matrix();
    void allele_vectors();

    // ---- Mismatch, linkage and neutrality (allelic_driver_tests.cpp) ----
    [[nodiscard]] bool mismatch();
    [[nodiscard]] bool linkage_disequilibrium();
    [[nodiscard]] bool hardy_weinberg();
    void impossible_test(const char* title, std::initializer_list<const char*> keys,
                         const char* refusal);
    [[nodiscard]] bool ewens_watterson(MY_TISArrayAsVector<AHaplFreq>& classes);
    [[nodiscard]] bool chakraborty(MY_TISArrayAsVector<AHaplFreq>& classes);
    // The classes of haplotypes at distance 0 in the sample's distance matrix.
    void classes_from_distances(MY_TISArrayAsVector<AHaplFreq>& classes);

    PopGenetics& sample_;
    PopulMicrosat* microsat_; // not owned: the sample, when a microsatellite one
    PopulStandard* standard_; // not owned: the sample, when a standard one
    settings& run_;
    const AllelicDriverTexts& texts_;
    std::fstream discard_; // never opened
    bool checked_ = false;
    bool evaluated_ = false;
    bool classes_built_ = false;
    std::clock_t clock_;
};
