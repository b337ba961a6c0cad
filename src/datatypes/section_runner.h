// SectionRunner: the frame of one sample's within-sample analyses, shared by
// the per-sample drivers of every data type. One object serves one call of
// the sample's test_methods: it runs the sections that the task mask asks for
// in their fixed order, writes each into the result document with its
// heading and citations (or its refusal), reports progress on the progress
// line and in the log, polls the stop flag and appends the sample's batch
// summary lines. The sections whose logic every data type shares live here,
// told by the type's texts (SectionTexts) and rules (SectionRules); the
// sections of a type's own are its overrides. It owns its working state
// (once-flags, section clock, the allele-class list, the stream that drops
// the text of a run without result document); the sample, the settings and
// the streams belong to the caller. Not a sample class: it exists only for
// the length of one call.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <span>

#include "datatypes/driver_text.h"
#include "foundation/containers.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

// Citation keys of a section, in the order the section lists them.
using Citations = std::span<const char* const>;

// The citation of the standard diversity section of most data types.
inline constexpr const char* GENE_DIVERSITY_CITATIONS[] = {"gene_diversity_1987"};

// The headings and citations of Tajima's and Fu's tests, which every data
// type writes (computed or refused); the lengths of their rules are the
// data type's.
inline constexpr const char* TAJIMA_TITLE = "== Tajima's test of selective neutrality : (";
inline constexpr const char* TAJIMA_CITATIONS[] = {"D_test_1989", "coalescent_simulation_1990"};
inline constexpr const char* FU_TITLE = "== Fu's Fs test of selective neutrality : (";
inline constexpr const char* FU_CITATIONS[] = {"Fs_test_1997"};

// The mismatch sections: the width and precision of their values, and the
// observed variance at or below which no expansion parameters are estimated.
inline constexpr int MISMATCH_WIDTH = 12;
inline constexpr int MISMATCH_PRECISION = 3;
inline constexpr double SMALLEST_MISMATCH_VARIANCE = 1e-7;

// Bits of ComputeTheta: the theta estimators asked for.
inline constexpr int THETA_HOM = 1;
inline constexpr int THETA_S = 2;
inline constexpr int THETA_K = 4;
inline constexpr int THETA_PI = 8;

// The texts in which the data types differ inside the shared sections.
struct SectionTexts {
    // Standard diversity: its citations, the labels of the haplotype count,
    // of the second line of the original count and of the polymorphic sites
    // or loci; for data whose standard indices are refused when recessive,
    // the refusal up to the gene-copy count (null: the section does not run
    // for recessive data).
    Citations standard_citations;
    const char* haplotype_count_label;
    const char* original_count_label;
    const char* polymorphic_label;
    const char* recessive_refusal;
    // Molecular diversity: the labels of the sample size and haplotype count.
    const char* sample_size_label;
    const char* haplotypes_label;
    // Mismatch distribution: its citations.
    Citations mismatch_citations;
    // Haplotype frequencies: the progress message, the log line and the
    // closing log line (a line end follows) of haplotype-level data.
    const char* frequency_message;
    const char* frequency_log;
    const char* frequency_done;
    // Linkage disequilibrium: the log lines of haplotypic and phenotypic
    // data and the closing line of the phenotypic test (a line end follows).
    const char* ld_haplotypic_log;
    const char* ld_phenotypic_log;
    const char* ld_phenotypic_done;
    // Hardy-Weinberg equilibrium: the log line, and the closing line (a line
    // end follows) when the log carries no time (null for timed logs).
    const char* hw_log;
    const char* hw_done;
    // Ewens-Watterson tests: citations, the first line of the unknown-phase
    // refusal, the log line when the table of Ewens numbers is missing.
    Citations ewens_citations;
    const char* ewens_refusal;
    const char* ewens_table_missing;
    // Chakraborty's test: the log line when the table is missing.
    const char* chakraborty_table_missing;
    // Where a failed allocation of the allele classes is reported.
    const char* memory_place;
    // What a sample that uses none of its loci does not get, in the detail of
    // the report that says so: the statistics of the data type that compare
    // its gene copies locus by locus.
    const char* compared_statistics;
};

// The ways the data types differ inside the shared sections.
struct SectionRules {
    // A line end flushes (endl) or is a plain "\n".
    bool flushing_line_ends;
    // The sections from the mismatch distribution on tell haplotype-level
    // data by the sample's profile (else by the run's copy of it).
    bool gates_by_sample_profile;
    // The log lines of the standard diversity, haplotypic linkage and
    // Hardy-Weinberg sections give their milliseconds.
    bool timed_log;
    // Standard diversity ends with the heterozygosity of genotypes of known
    // phase.
    bool phenotype_heterozygosity;
    // A stop check after the progress message of the Ewens-Watterson tests.
    bool ewens_stop_check;
    // Chakraborty's test on classes inferred from the distance matrix
    // refuses a sample of a single haplotype.
    bool chakraborty_checks_classes;
};

// The layout of the theta estimators in the molecular diversity section.
struct ThetaLayout {
    const char* table_log_indent; // the log lines of the Ewens-number table
    int interval_width;           // the bounds of the theta(k) interval
    bool log_too_many;            // a log line when the interval is not written
    bool joint_unable_line;       // one line for theta(Hom) and theta(k) when k = n
    int segregating_sites;        // S of theta(S)
    // Data that refuse theta(S) and theta(Pi): their refusals (null: both
    // are computed).
    const char* theta_s_refusal;
    const char* theta_pi_refusal;
    std::ofstream* batch; // "theta.sum" while its switch is on, else null
};

class SectionRunner {
  public:
    SectionRunner(const SectionRunner&) = delete;
    SectionRunner& operator=(const SectionRunner&) = delete;

    // The whole call: sample heading, then the sections the task mask and
    // their gates allow; a raised stop flag at a check ends it.
    void run();

    // ---- Pieces of the sections of a data type ----
    // The result document (a stream that drops its input while none is open).
    std::fstream& doc() { return run_.ofs() != nullptr ? *run_.ofs() : discard_; }
    // "\n", a rule of `rule` '=', the title, the sample name (as markup
    // text) and ")", the rule, then an empty line.
    void heading(const char* title, int rule);
    // One citation alone, or a list whose first and last entries open and
    // close the block.
    void cite(Citations keys);
    void cite(std::initializer_list<const char*> keys) {
        cite(Citations(keys.begin(), keys.size()));
    }
    // Sets the progress message and shows the progress line.
    void progress(const char* message);
    // The opening of a section: its heading, its citations and its progress
    // message, then a stop check; false when a stop ends the call.
    [[nodiscard]] bool begin_section(const char* title, int rule, Citations keys,
                                     const char* message);
    // check_data() and evaluate_polymorphism() at most once per call.
    void check_and_evaluate();
    // The sample's loci, compared (evaluate_polymorphism() at most once per
    // call), are none of them usable at the allowed level of missing data:
    // no two of its gene copies are compared at any locus, so nothing that
    // rests on such comparisons is computed (PopGenetics::no_usable_locus).
    // The first call of a sample that finds it so reports it in one WARNING
    // naming the sample and what it does not get, kept as an analysis left
    // undone.
    [[nodiscard]] bool compares_no_locus();
    // "N.A." for the mean number of pairwise differences and the diversity
    // over loci, after the lines of the print-outs asked for (the distance
    // matrix, the minimum spanning tree) that say they are not computed: the
    // molecular diversity section of a sample that uses no locus.
    void uncompared_diversity_lines(const char* pi_label, const char* diversity_label,
                                    const char* footnote);
    // The word of the data type for a locus and for its loci: "site" and
    // "sites" for DNA and RFLP data, "locus" and "loci" for the others.
    const char* locus_word() const;
    const char* loci_word() const;
    // evaluate_polymorphism() alone, at most once per call; it restarts the
    // section clock.
    void evaluate_polymorphism();
    void restart_clock();
    int elapsed_ms() const { return elapsed_ms(clock_); }
    int elapsed_ms(std::clock_t since) const;
    // A line end of the data type's form.
    void end_line(std::ostream& os) const;
    // Not genotypic, or genotypic with known gametic phase (by the settings).
    bool haplotype_level() const;
    // The project file and sample names in double quotes, each with a tab.
    void name_pair(std::ostream& os) const;
    // "Sample size", "No. of haplotypes" and the original count.
    void sample_size_lines();
    // Mean number of pairwise differences (haplotype-level data) and the
    // diversity with their s.d., then the footnote (no line end).
    void diversity_lines(const char* pi_label, double pi, double sd_pi, const char* diversity_label,
                         double diversity, double sd_diversity, const char* footnote);
    // The theta estimators that ComputeTheta asks for.
    void theta_estimators(const ThetaLayout& layout);
    // A theta line: the label right-aligned in 20 columns, then the value.
    static void theta_line(std::ostream& os, const char* label, double value);
    // Why theta(Hom) and theta(k), which need fewer haplotypes than gene
    // copies, are not computed, after "Unable to compute theta(Hom) ": for a
    // sample of one gene copy, which holds no pair of gene copies, or when
    // all gene copies are different.
    const char* no_homozygosity_theta_reason() const;
    // The batch stream of a switch, or null while the switch is off or its
    // file could not be opened (the log says why): nothing is written then.
    static std::ofstream* batch(int on, std::ofstream* stream) {
        return on != 0 ? stream : nullptr;
    }

  protected:
    SectionRunner(PopGenetics& sample, settings& run, const SectionTexts& texts,
                  const SectionRules& rules);
    virtual ~SectionRunner() = default;

    bool stopped() const { return run_.is_stop() != 0; }
    // Haplotype-level data as the sections from the mismatch distribution
    // on tell them.
    bool tests_haplotype_level() const;
    // The section's first refusal line, then "in case of genotypic data with
    // unknown gametic phase".
    void unknown_phase(const char* first_line);
    // Runs `section` when the data are haplotype-level, else writes the
    // unknown-phase refusal; false when a stop ended the section.
    template <class Section> bool phase_gated(const char* refusal, Section&& section) {
        if (!tests_haplotype_level()) {
            unknown_phase(refusal);
            return true;
        }
        return section();
    }
    // Runs `section`, whose share of the run's work is `share`; when it ends
    // without a stop its whole share is done, also what it skipped (a
    // refused test, simulations that could not run). Returns what the
    // section returns.
    template <class Section> bool counted(double share, Section&& section) {
        const double before = run_.work_done();
        const bool go_on = section();
        if (go_on && !stopped() && run_.work_done() < before + share) {
            run_.set_work_done(before + share);
        }
        return go_on;
    }
    // The lines of the original haplotype count are written (haplotypes
    // regrouped from a distance matrix, data not genotypic).
    virtual bool original_count_shown() const;

    // ---- The data type's own sections and settings ----
    // Standard diversity: what the sample takes before its evaluation.
    virtual void standard_diversity_settings() {}
    // The molecular diversity section of data that are not recessive, after
    // its heading and citations.
    virtual void molecular_diversity() = 0;
    // The mismatch section after its heading and citations; false when a
    // stop ended it.
    virtual bool mismatch() = 0;
    // The distances of the mismatch distribution and of the distance-matrix
    // task given to the sample; each returns the matrix's scale argument.
    virtual int mismatch_distances() = 0;
    virtual int amova_distances() = 0;
    // The distances under which the classes of identical haplotypes are
    // inferred.
    virtual void class_distances() = 0;
    // Tajima's, Fu's, the Ewens-Watterson and Chakraborty's tests, in the
    // data type's order; false when a stop ended the call.
    virtual bool neutrality_tests(int mask) = 0;

    // The shared table of Ewens numbers, with its log lines: the table is
    // built (or found) and its time logged, each line after `indent`; or,
    // when it cannot be built or is not `wanted`, `missing_log` is logged
    // and the result is false.
    [[nodiscard]] bool ewens_numbers(const char* indent, const char* missing_log,
                                     bool wanted = true);

    // ---- Shared sections ----
    // Progress, evaluation and log line of the mismatch section, then the
    // distance matrix and the mismatch distribution, which a sample that
    // uses none of its loci does not get (compares_no_locus); false on a
    // stop.
    [[nodiscard]] bool compute_mismatch();
    // The line of the mismatch section of a sample that uses none of its
    // loci, in place of its distribution and fits.
    void uncompared_mismatch_line();
    // The table of observed and expected mismatch classes up to `last`.
    void mismatch_table(int last);
    // The pairs of the sample's gene copies, C(n, 2), exact for any sample.
    [[nodiscard]] std::int64_t pairs_of_gene_copies() const;
    // The observed mean and variance of the mismatch distribution, each on
    // a new line (no line end after the variance).
    void observed_mismatch_moments();
    // The allele classes grouped at distance 0 of the sample's current
    // distance matrix (none without a matrix); they count as built after.
    void classes_from_matrix();
    // The Ewens-Watterson tests and Chakraborty's test that the mask asks
    // for, each with its unknown-phase refusal; false on a stop.
    [[nodiscard]] bool class_tests(int mask);

    PopGenetics& sample_;
    settings& run_;
    const SectionTexts& texts_;
    const SectionRules& rules_;
    // The allele classes of the Ewens-Watterson, Chakraborty and Fu tests;
    // set when they were inferred from the distance matrix.
    MY_TISArrayAsVector<AHaplFreq> classes_;
    bool classes_built_ = false;

  private:
    void sample_heading();
    // The closing log line of a section: "done !" with the milliseconds
    // since `since` when the log is timed, else `untimed` and a line end.
    void log_done(std::clock_t since, const char* untimed) const;
    [[nodiscard]] bool standard_diversity();
    [[nodiscard]] bool mismatch_section();
    // The sections of the EM, of linkage disequilibrium of unknown phase and
    // of the Hardy-Weinberg test of each locus open, in a sample that holds
    // missing data, with a note of how their test or estimate takes it.
    [[nodiscard]] bool haplotype_frequencies();
    [[nodiscard]] bool linkage_disequilibrium();
    [[nodiscard]] bool hardy_weinberg();
    [[nodiscard]] bool distance_matrix();
    void allele_vectors();
    [[nodiscard]] bool ewens_watterson();
    [[nodiscard]] bool chakraborty();
    // The haplotype classes grouped at distance 0 of a fresh matrix, built
    // once per call; those of the haplotypes as named in a sample that uses
    // none of its loci.
    void infer_classes();
    // One class per haplotype of the sample's list, with its count; false
    // when they could not be allocated (reported).
    [[nodiscard]] bool classes_of_haplotypes();

    std::fstream discard_; // never opened
    bool checked_ = false;
    bool evaluated_ = false;
    bool no_locus_reported_ = false;
    std::clock_t clock_;
};
