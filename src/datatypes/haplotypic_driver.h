// HaplotypicDriver: the per-sample analysis driver shared by DNA and RFLP
// samples, on the frame of SectionRunner. It adds what the two data types
// share beyond the frame: the mismatch distribution with the hand-over to the
// expansion fits (haplotypic_driver_mismatch.cpp), and Tajima's D and Fu's Fs
// with their P-values from coalescent simulations of samples of the same
// size (haplotypic_driver_neutrality.cpp). A data type gives its texts, its
// molecular diversity section, the distances and weights it hands the sample
// at each step, and how its simulated samples are made and measured.
// It owns nothing but its working state; the sample, the settings and the
// streams belong to the caller.
#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include "datamodel/hapldb.h"
#include "datatypes/section_runner.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

// The citations that the DNA and RFLP drivers share: those of the mismatch
// distribution with its expansion fits, and those of the Ewens-Watterson
// tests.
inline constexpr const char* HAPLOTYPIC_MISMATCH_CITATIONS[] = {
    "mismatch_growth_1991", "mismatch_sudden_expansion_1992", "mismatch_moments_1995",
    "spatial_expansion_2003", "mismatch_fit_bootstrap_1999"};
inline constexpr const char* HAPLOTYPIC_EWENS_CITATIONS[] = {
    "homozygosity_neutrality_1977", "homozygosity_test_1978", "exact_neutrality_test_1994",
    "exact_neutrality_correction_1996", "neutral_allele_sampling_1972"};

// How the data type takes part in the neutrality tests: the sites of its
// simulated samples, and its texts.
struct NeutralityTraits {
    Mut_Type model;                 // of the simulated samples
    bool binary_layout;             // the mismatch and Tajima lines of binary (RFLP) data
    bool stop_check_per_simulation; // at the start of every Tajima simulation
    bool simulated_fu_reports;      // the simulated samples' Fu_Fs reports
    const char* tajima_log;
    // Where a simulated variance that is not positive is reported (WARNING
    // 180); null: not reported.
    const char* tajima_variance_place;
    const char* fu_variance_place;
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
    // The standard deviation of n values: 0 below two values, and 0 for a
    // variance of 0, which n equal values give, within the rounding of the
    // two sums (a little below 0, say). A variance below 0 beyond that
    // rounding, or none at all (a value not finite), gives 0 too, reported at
    // `place` when one is given (WARNING 180).
    double standard_deviation(int n, const char* place) const;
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
    // The shares of the replicates at or below the observed statistic (the
    // P-value) and at or below 0 (done of at least 1).
    double p_value() const { return static_cast<double>(at_most_observed) / done; }
    double share_at_most_zero() const { return static_cast<double>(at_most_zero) / done; }
    // The simulation columns of a batch line: tab, P-value, tab, share at
    // or below 0, tab, replicates.
    void write_columns(std::ostream& line) const {
        line << "\t" << p_value() << "\t" << share_at_most_zero() << "\t" << done;
    }
};
// The statistic and the two reported values of a simulated sample.
struct SimulatedMeasure {
    double statistic;
    double first;
    double second;
};

class HaplotypicDriver : public SectionRunner {
  protected:
    HaplotypicDriver(PopGenetics& sample, settings& run, const SectionTexts& texts,
                     const SectionRules& rules, const NeutralityTraits& neutrality);
    ~HaplotypicDriver() override;
    HaplotypicDriver(const HaplotypicDriver&) = delete;
    HaplotypicDriver& operator=(const HaplotypicDriver&) = delete;

    // ---- What the data type gives ----
    // The distances of the mismatch distribution and of the distance-matrix
    // task given to the sample.
    virtual void mismatch_distance_settings() = 0;
    virtual void amova_distance_settings() = 0;
    // The method, gamma and weights of Tajima's and Fu's tests.
    virtual void tajima_settings() = 0;
    virtual void fu_settings() = 0;
    // S of Tajima's D, and the segregating sites printed and given to
    // theta(S) (for the sample or a simulated one).
    virtual int tajima_d_sites(PopGenetics& sample) const = 0;
    virtual int segregating_sites(PopGenetics& sample) const = 0;
    // A new, empty sample of the data type with the profile of this one,
    // and the weights given to it before its distance matrix.
    virtual std::unique_ptr<PopGenetics> new_sample() const = 0;
    virtual void simulated_weights(PopGenetics& /*simulated*/) const {}
    // The molecular diversity indices of a sample of the data type.
    virtual void molecular_diversity_of(PopGenetics& sample) = 0;
    // The method line of the mismatch section (with its gamma text and
    // blank line), and the method columns of the mismatch summary lines.
    virtual void mismatch_method_line(std::ostream& out) const = 0;
    virtual void mismatch_method_columns(std::ostream& line) const = 0;

  private:
    int mismatch_distances() override;
    int amova_distances() override;
    bool mismatch() override;
    bool neutrality_tests(int mask) override;

    // ---- Mismatch distribution (haplotypic_driver_mismatch.cpp) ----
    // The mismatch section with the expansion fits and their bootstraps;
    // false on a stop.
    [[nodiscard]] bool mismatch_and_fits();
    // The block that opens an expansion fit: its title, the observed mean
    // and variance; true when the variance allows a fit (else the message,
    // and -1 for the fit's `estimate_columns` in its summary line).
    bool expansion_block(const char* title, const char* binary_title, std::ofstream* line,
                         int estimate_columns);
    // The rest of the mismatch section of a sample that uses none of its
    // sites: the line that says so, and the ends of its batch lines
    // ("mismatch.sum", "mismatch_sp3.sum", "mismatch_sp4.sum",
    // "only_mismatch_sp.txt"; null: off), whose names and method columns
    // are written.
    void uncompared_mismatch(std::ofstream* sudden, std::ofstream* spatial, std::ofstream* spatial4,
                             std::ofstream* only);

    // ---- Simulated neutrality tests (haplotypic_driver_neutrality.cpp) ----
    [[nodiscard]] bool tajima();
    [[nodiscard]] bool fu();
    // The end of Fu's section when the observed Fs is not finite: the Fs
    // line says "not computed" and the next says why (with a WARNING when
    // Fu_Fs reported none); Fs 0, its P-value not computed.
    void fs_not_computed(double theta_pi, int classes);
    // The values of a sample of one gene or one allele, or that uses none of
    // its sites, where the test is not possible: Fs 0, which is no value to show (the summary shows
    // "N.A." and leaves the sample out of the row's mean and s.d.); its
    // P-value not computed.
    void fs_not_possible();
    // Allocates the sample's genealogy of n gene copies for the simulations
    // of `test` ("Tajima's test", "Fu's Fs test"), when simulations are asked
    // for, with a sequence of the sample's usable sites on each node (the
    // simulations give it back when they end). False when there is not
    // enough memory for it, and then the section says that no simulation ran
    // and the P-value is not computed: a genealogy weighed before it is
    // allocated (genealogy_bytes) that cannot fit in what the run may still
    // take is refused, ERROR 209 at `place` whose detail is kept as an
    // analysis left undone; one whose allocation fails all the same has an
    // ERROR at `place` that names the sample and why. The stop of the run is
    // read among the nodes made: once it is, false without a report, and the
    // caller ends the section as stopped.
    [[nodiscard]] bool genealogy_for_simulations(int n, const char* test, const char* place);
    // One simulated sample read from the gene tree, with its distance matrix
    // and diversity; null when the tree could not be read.
    std::unique_ptr<PopGenetics> simulated_sample(Haplo_DB& definitions);
    // One step of the progress counter every 50 simulations.
    void simulation_progress(int i);
    // Runs NumSimulFuTest simulations at mutation rate `rate` (a stop check
    // before each when `stop_each`), each read into a new sample that
    // `measure` evaluates; a refused or unreadable replicate ends the loop
    // uncounted. Within each simulation every loop over the nodes, leaves
    // and steps reads the stop. The hit counters are emptied at the end.
    // False when a raised stop flag ended the loop.
    [[nodiscard]] bool simulate(double rate, bool stop_each, double observed,
                                const std::function<SimulatedMeasure(PopGenetics&)>& measure,
                                SimulationTally& tally);

    const NeutralityTraits& neutrality_;
    // The storage the sample's matrix had before the driver, given back at
    // its end.
    MatrixStorage storage_before_;
};
