// HaplotypicDriver: the per-sample analysis driver shared by DNA and RFLP
// samples. One object serves one call of the sample's test_methods: it runs
// the scheduled within-sample sections in their fixed order, writes each as
// a section of the result document with its heading and citations, reports
// progress in the log and on the progress line, polls the stop flag and
// appends the sample's batch summary lines. The data type gives its own
// texts, the weights it hands the sample and its molecular diversity section.
// It owns nothing but its working state (once-flags, section clock); the
// sample, the settings and the streams belong to the caller.
#pragma once

#include <ctime>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "datatypes/driver_text.h"
#include "foundation/cstring.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

// The texts in which the DNA and RFLP drivers differ outside their
// molecular diversity sections.
struct HaplotypicDriverTexts {
    const char* haplotype_count_label; // standard diversity: count of haplotypes
    const char* original_count_label;  // ... the second line of the original count
    const char* frequency_message;     // haplotype frequencies: progress line
    const char* frequency_log;         // ... its log line
    const char* frequency_done;        // ... its closing log line
    const char* ewens_watterson_refusal;
    // Linkage disequilibrium: the log lines of haplotypic and phenotypic data.
    const char* ld_haplotypic_log;
    const char* ld_phenotypic_log;
    // Hardy-Weinberg equilibrium: the closing log line (a line end follows).
    const char* hw_done;
    // Chakraborty's and Fu's tests: the log line when the Ewens-number table
    // cannot be built (Chakraborty's test).
    const char* chakraborty_table_failure;
};

// How the data type takes part in the neutrality tests: the sites of its
// simulated samples, the counts of segregating sites, and its texts.
struct NeutralityTraits {
    Mut_Type model;                  // of the simulated samples
    bool binary_layout;              // the Tajima lines of binary (RFLP) data
    bool stop_check_per_simulation;  // at the start of every Tajima simulation
    bool simulated_fu_reports;       // the simulated samples' Fu_Fs reports
    bool chakraborty_checks_classes; // the single-haplotype warning on inferred classes
    const char* tajima_log;
    // Where a simulated variance that is not positive is reported (WARNING
    // 180); null: not reported.
    const char* tajima_variance_place;
    const char* fu_variance_place;
};

// What the data type does at three points of the run.
struct HaplotypicDriverSteps {
    // Standard diversity: the weights handed to the sample (may be empty).
    std::function<void()> standard_weights;
    // The molecular diversity section of a sample that is not recessive.
    std::function<void()> molecular_diversity;
    // The distance-matrix task: the weights and method handed to the sample.
    std::function<void()> distance_matrix_settings;
    // The method, gamma and weights of Tajima's test, of Fu's test and of the
    // haplotype classes inferred from the distance matrix.
    std::function<void()> tajima_settings;
    std::function<void()> fu_settings;
    std::function<void()> class_matrix_settings;
    // S of Tajima's D, and the segregating sites printed and given to
    // theta(S) (for the sample or a simulated one).
    std::function<int(PopGenetics&)> tajima_d_sites;
    std::function<int(PopGenetics&)> segregating_sites;
    // A new, empty sample of the data type with the profile of this one,
    // and the weights given to it before its distance matrix.
    std::function<std::unique_ptr<PopGenetics>()> new_sample;
    std::function<void(PopGenetics&)> simulated_weights;
    // The molecular diversity indices of a sample of the data type.
    std::function<void(PopGenetics&, settings&)> molecular_diversity_of;
    NeutralityTraits neutrality;
    // The mismatch section: the method, gamma and weights given to the
    // sample; the method line of the document (with its gamma text and
    // blank line); the method columns of the mismatch summary lines.
    std::function<void()> mismatch_settings;
    std::function<void(std::ostream&)> mismatch_method_line;
    std::function<void(std::ostream&)> mismatch_method_columns;
};

// The layout of the theta estimators in the molecular diversity section.
struct ThetaLayout {
    const char* table_log_indent; // the log lines of the Ewens-number table
    int interval_width;           // the bounds of the theta(k) interval
    const char* interval_end;
    bool log_too_many;      // a log line when the interval is not written
    bool joint_unable_line; // one line for theta(Hom) and theta(k) when k = n
    int segregating_sites;  // S of theta(S)
    std::ofstream* batch;   // "theta.sum" while its switch is on, else null
};

// Sums of simulated values: their mean and standard deviation.
struct SimulatedMoments {
    double sum = 0.0;
    double squares = 0.0;
    void add(double x) {
        sum += x;
        squares += x * x;
    }
    double mean(int n) const { return sum / n; }
    // The variance of n values (n of at least 2).
    double variance(int n) const { return (squares - sum * sum / n) / (n - 1); }
};
// What the simulations of a neutrality test gave: the replicates done,
// those whose statistic lies at or below the observed one and at or
// below 0, and the moments of the two values the test reports.
struct SimulationTally {
    int done = 0;
    int at_most_observed = 0;
    int at_most_zero = 0;
    SimulatedMoments first;
    SimulatedMoments second;
};
// The statistic and the two reported values of a simulated sample.
struct SimulatedMeasure {
    double statistic;
    double first;
    double second;
};

class HaplotypicDriver {
  public:
    HaplotypicDriver(PopGenetics& sample, settings& run, const HaplotypicDriverTexts& texts);
    HaplotypicDriver(const HaplotypicDriver&) = delete;
    HaplotypicDriver& operator=(const HaplotypicDriver&) = delete;

    // The whole call: sample heading, then the sections the task mask and
    // their gates allow; a raised stop flag at a check ends it.
    void run(const HaplotypicDriverSteps& steps);

    // ---- Pieces the molecular diversity sections use ----
    // The result document (a stream that drops its input while none is open).
    std::fstream& doc() { return run_.ofs() != nullptr ? *run_.ofs() : discard_; }
    // "\n", a rule of `rule` '=', the title, the sample name (as markup
    // text) and ")", the rule.
    void heading(const char* title, int rule);
    // One citation alone, or a list of them.
    void cite(std::initializer_list<const char*> keys);
    // check_data() and evaluate_polymorphism() at most once per call; the
    // evaluation restarts the section clock.
    void check_and_evaluate();
    // evaluate_polymorphism() alone, at most once per call.
    void evaluate_polymorphism();
    void restart_clock();
    int elapsed_ms() const;
    // Not genotypic, or genotypic with known gametic phase (by the settings).
    bool haplotype_level() const;
    // The lines of the original haplotype count are written (haplotypes
    // regrouped from a distance matrix, data not genotypic).
    bool original_count_shown() const;
    // The project file and sample names in double quotes, each with a tab.
    void name_pair(std::ostream& os) const;
    // "Sample size", "No. of haplotypes" and the original count.
    void sample_size_lines();
    // Mean number of pairwise differences (haplotype-level data) and the
    // diversity per site with their s.d.
    void diversity_lines(const char* pi_label, const char* diversity_label, double diversity,
                         double sd_diversity, const char* footnote);
    // The theta estimators that ComputeTheta asks for.
    void theta_estimators(const ThetaLayout& layout);

    // The batch stream of a switch, or null while the switch is off.
    static std::ofstream* batch(int on, std::ofstream* stream) {
        return on != 0 ? stream : nullptr;
    }

    // Sets the progress message and shows the progress line.
    void progress(const char* message);

  private:
    bool stopped() const { return run_.is_stop() != 0; }
    void sample_heading();
    void unknown_phase(const char* first_line);
    [[nodiscard]] bool standard_diversity(const HaplotypicDriverSteps& steps);
    [[nodiscard]] bool haplotype_frequencies();
    [[nodiscard]] bool distance_matrix(const HaplotypicDriverSteps& steps);
    void allele_vectors();
    [[nodiscard]] bool mismatch(const HaplotypicDriverSteps& steps);
    // The block that opens an expansion fit: its title, the observed mean
    // and variance; true when the variance allows a fit (else the message).
    bool expansion_block(const char* title, const char* binary_title, std::ofstream* line,
                         bool binary);
    // The driver's own mismatch table (binary data).
    void mismatch_table(int last);
    [[nodiscard]] bool linkage_disequilibrium();
    [[nodiscard]] bool hardy_weinberg();
    [[nodiscard]] bool tajima(const HaplotypicDriverSteps& steps);
    [[nodiscard]] bool ewens_watterson(const HaplotypicDriverSteps& steps);
    [[nodiscard]] bool chakraborty(const HaplotypicDriverSteps& steps);
    [[nodiscard]] bool fu(const HaplotypicDriverSteps& steps);
    // The haplotype classes grouped at distance 0 of a fresh matrix, built
    // once per call.
    void infer_classes(const HaplotypicDriverSteps& steps);
    // One simulated sample read from the gene tree, with its distance matrix
    // and diversity; null when the tree could not be read.
    std::unique_ptr<PopGenetics> simulated_sample(const HaplotypicDriverSteps& steps,
                                                  Haplo_DB& definitions);
    // One step of the progress counter every 50 simulations.
    void simulation_progress(int i);
    // Runs NumSimulFuTest simulations at mutation rate `rate` (a stop check
    // before each when `stop_each`), each read into a new sample that
    // `measure` evaluates; a refused or unreadable replicate ends the loop
    // uncounted. The hit counters are emptied at the end. False when a
    // raised stop flag ended the loop.
    [[nodiscard]] bool simulate(const HaplotypicDriverSteps& steps, double rate, bool stop_each,
                                double observed,
                                const std::function<SimulatedMeasure(PopGenetics&)>& measure,
                                SimulationTally& tally);

    PopGenetics& sample_;
    settings& run_;
    const HaplotypicDriverTexts& texts_;
    std::fstream discard_; // never opened
    bool checked_ = false;
    bool evaluated_ = false;
    std::clock_t clock_;
    // The allele classes of the Ewens-Watterson, Chakraborty and Fu tests.
    MY_TISArrayAsVector<AHaplFreq> classes_;
    bool classes_built_ = false;
};
