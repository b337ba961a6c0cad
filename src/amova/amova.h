// Amova: the analysis of molecular variance of one set of samples under one
// group structure. The whole analysis runs inside the constructor: it sets up
// the work data (the haplotype index vector, one haplotype number per gene
// copy, and each population's haplotype counts), prints the head of the
// AMOVA section, chooses one of nine designs from the data and the settings,
// runs it, then runs the pairwise population distances when they are
// scheduled, and frees its work data again. A caller constructs an Amova and
// destroys it at once; what outlives it goes into the caller's amova_results.
// It owns its work arrays only: the settings, structure, samples, matrices,
// lists and the record are the caller's.
//
// Sources: amova.cpp (set-up, choice of the design, head of the section),
// amova_sums.cpp (sums of squared differences and the distance-sum files),
// amova_permute.cpp (permutation schemes), amova_nullfiles.cpp
// (null-distribution files), amova_frame.cpp (what the designs share: tests,
// histograms, printed pieces, batch line), amova_haplotypes.cpp (the designs
// of gene copies in one group and in groups), amova_individuals.cpp (the
// designs with an individual level), amova_cases.cpp (the pairwise
// distances).
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <ostream>
#include <vector>

#include "amova/amova_frame.h"
#include "amova/amova_results.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "foundation/trimat.h"

class DistMat;
class FloatsAndPops;
class Haplo_DB;
class Mantel;
struct MemoryBound;
struct PairFrame;
struct PairSums;
struct PairVectors;
struct PairWithinSums;
struct PairwiseMatrices;
class Population;
class Samples;
class Structure;
class TAlleleDB;
class settings;

// The results of one AMOVA. Sums of squared deviations are kept by level;
// degrees of freedom, mean squares and components by row of the printed
// table (row 1 the outermost source). Every member starts at 0.
class AmovaData {
  public:
    AmovaData() = default;
    ~AmovaData() = default;

    double ssd_among_groups = 0.0;
    double ssd_among_pops = 0.0;  // within groups when there are groups
    double ssd_within_pops = 0.0; // among individuals within populations with individuals
    double ssd_within_indiv = 0.0;
    double ssd_total = 0.0;
    int df[4] = {0, 0, 0, 0};
    double msd[4] = {0.0, 0.0, 0.0, 0.0};
    double n_coef[3] = {0.0, 0.0, 0.0};      // n, n' and n''
    double sigma2[4] = {0.0, 0.0, 0.0, 0.0}; // Va, Vb, Vc, Vd
    double sigma2_total = 0.0;
    double fis = 0.0;
    double fit = 0.0;
    double fct = 0.0;
    double fsc = 0.0;
    double fst = 0.0;
};

// What the choice of the AMOVA design looks at.
struct AmovaCaseInputs {
    int genotypic_data = 0;   // the samples' profile
    int gametic_phase = 0;    // the samples' profile: 1 when known
    int individual_level = 0; // IncludeIndividualLevel
    int recessive = 0;        // RecessiveAllelesEM
    int conventional_fst = 0; // ComputeConventionalFST
    int nb_groups = 0;        // G
    int first_group_size = 0; // P1: populations of the first group
};

// The design: 0 (none) or 2 to 10, by the first rule of the selector table
// that matches; the recessive rule comes before the other unphased rules.
int choose_amova_case(const AmovaCaseInputs& in);
// The result code the record receives after design `amova_case` has run
// (2 -> 6, 3 -> 1, 4 -> 2, 5 -> 3, 6 -> 4, 7 -> 7, 8 -> 5, 9 -> 9, 10 -> 8);
// 0 for a case that runs no design.
int amova_result_code(int amova_case);
// The date of the null-distribution file headers: "%d/%m/%y at %H:%M:%S)".
my_string amova_date_text(const std::tm& when);

// The bytes of the AMOVA's entries of one gene copy each, for `copies` gene
// copies of `nb_samples` samples: the haplotype index vector (one int per
// gene copy and per sample, and one more) and, at the individual level, two
// doubles per individual.
double amova_gene_copy_bytes(double copies, int nb_samples, bool individual_level);
// The same per gene copy, without the few of the samples: 4 bytes, 12 at the
// individual level.
double amova_bytes_per_gene_copy(bool individual_level);
// The bytes of the pairwise distances' entries of one gene copy each, whose
// pair vector has room for twice the gene copies of the `largest` sample: per
// place, its haplotype number (an int), the pair's own number of it (an int)
// and the random number of one permutation (a double).
double pair_gene_copy_bytes(double largest);
// The bytes that an Amova run with `run` holds beside the gene-copy entries
// of its samples at its peak, for `copies` gene copies of `nb_samples`
// samples, `largest` of them in one sample: the vectors of its set-up
// (amova_gene_copy_bytes) where the set-up runs, and beside them the pair
// vectors of the pairwise distances (pair_gene_copy_bytes) where these
// compute their statistics from the gene copies.
double amova_bytes_beside_entries(const settings& run, double copies, double largest,
                                  int nb_samples);

// Test hook for the set-up: after `remaining` further allocation steps of
// Amova::initialize succeed, the next one fails as if memory were exhausted;
// a negative value (the default) lets every step through.
void limit_amova_allocations(int remaining);

class Amova : public AmovaData {
  public:
    // Thrown out of the set-up when the AMOVA cannot go on (memory, or data
    // that the analysis cannot use); the project's AMOVA drivers catch it.
    class AmovaFatalError {};

    // Runs the whole analysis. `haplotypes` (for its size in log lines),
    // `alleles` and `one_locus` are kept for the designs; `record` must not
    // be null: it is reset first (its locus kept) and then filled.
    Amova(settings& run, Structure* groups, Samples* all_samples, DistMat* distances,
          Haplo_DB* haplotypes, TAlleleDB* alleles, Mantel* mantel_data, int print, int one_locus,
          amova_results* record);
    Amova(const Amova&) = delete;
    Amova& operator=(const Amova&) = delete;
    // clean().
    ~Amova();

    // ---- Set-up (amova.cpp) ----
    // Sizes and fills the work data from the structure, the populations'
    // gene lists and the distance matrix, then loads the observed haplotype
    // index vector. Reports and throws AmovaFatalError on entries of one gene
    // copy each that would take more memory than the process may take
    // (refuse_what_cannot_fit), on a failed allocation, on populations whose
    // AMOVA numbers are not 0 .. P - 1 each once, on a gene list that does
    // not give a population its gene copies, and on a haplotype without a row
    // of the distance matrix; the work data and the populations' permutation
    // vectors are freed first. A stop met while the vectors of one element
    // per gene copy are filled throws AmovaFatalError too, without a report.
    void initialize();
    // Frees every work array and empties SSDP; safe to call twice.
    void clean();
    // Writes the observed haplotype index vector (each population's gene
    // list in the order of `pops`) and recounts every population. Returns
    // the number of gene copies whose haplotype has no row of the matrix. A
    // stop read among the gene copies ends it there, without the recount: 0.
    int load_HaplotypeIndexVector();
    // Recounts every population from its slice of the vector; returns the
    // number of entries outside the matrix (0 after any permutation of a
    // sound vector).
    int distribute_HaplotypeIndexVector();
    // Refills group_pops from pops: the first entries of pops become group
    // 1's populations, the next ones group 2's, by the structure's sizes.
    void distribute_populations();
    // Ends the line of "amovares.sum" that the constructor began; nothing
    // when it is ended already. The designs end their line through it.
    void end_amova_batch_line();

    // ---- Sums of squared differences (amova_sums.cpp) ----
    // Per population ssd_within_ind (half the sum over its individuals of
    // the distance between the two gene copies); adds each individual's
    // distance to indiv_SSDWI; sets and returns ssd_within_indiv. With
    // `observed` (the sums of the observed data, never a permutation's) the
    // first-pass build writes "SSDWI_forTARSEL.txt".
    double& compute_SSDWI(bool observed);
    // Fills SSDP by AMOVA numbers: within-population sums on the diagonal,
    // between-population sums off it. The first-pass build writes
    // "nbgenecopies_forTARSEL.txt", "SSDWP_forTARSEL.txt" and
    // "SSDP_forTARSEL.txt" in the working folder, all three or none (a
    // population name holding a tab or a double quote, or a file that cannot
    // be written, is reported and leaves none of them), as work files: a
    // file that no run wrote under one of the names is reported and left as
    // it is, and none is written.
    void compute_SSDP();
    // total_SSD := the sum of SSDP over its lower triangle with the diagonal.
    void compute_total_SSD();

    // ---- Permutation schemes (amova_permute.cpp) ----
    // Shuffle of single entries of the vector over positions b .. a, drawing
    // for the positions a down to c.
    void permute_genes(int a, int b, int c);
    // The same for individuals (the pairs of positions individual_start(k)
    // and the next).
    void permute_indiv(int a, int b, int c);
    void PHAPAG(); // gene copies among all populations
    void PHAPWG(); // gene copies among the populations of each group
    void PHAIWP(); // gene copies within each population
    void PIAPWG(); // individuals among the populations of each group
    void PIAPAG(); // individuals among all populations
    void PPAG();   // whole populations among groups (then distribute_populations)

    // ---- Null-distribution files (amova_nullfiles.cpp) ----
    // One grouping line: the 1-based AMOVA numbers of e cut by the group
    // sizes ("[1,2],[3,4,5]"), two tabs and the value.
    void print_p(FloatsAndPops& e, std::ostream& out) const;
    // The numbered list of the populations by AMOVA number.
    void print_popvect(std::ostream& out) const;
    // Writes the null distribution of component `which` (0 Va, 1 Vb, 2 Vc,
    // 3 Vd) into its file: header, the population list in the Va file, then
    // the `count` values ascending, or, with `groupings` (the Va file of a
    // design that permutes whole populations), its entries ascending as
    // grouping lines. Logs the test's time and, for a written file, its
    // name. 1 when the file was written; 0 after a report (no file name
    // prepared, or a file that cannot be written).
    int write_null_distribution(int which, const double* values, int count,
                                MY_TIArrayAsVector<FloatsAndPops>* groupings, long elapsed_ms);

    // ---- The frame of the designs (amova_frame.cpp) ----
    // Writes the anchor "<run identifier>_amova_<tag>" of an AMOVA result
    // section into the result stream and its entry `title` at `level` into
    // the tree menu.
    static void print_amova_anchor(int level, settings& s, const my_string& tag,
                                   const my_string& title);
    // 1 when `plan` can run on this data; otherwise reports "too many
    // elements to permute" at `place` (the permutation count, the gene
    // copies or the haplotypes do not fit an int) and returns false.
    [[nodiscard]] bool permutable(const char* place, const PermutationPlan& plan) const;
    // Runs the num_permutations permutations of test t: `next()` permutes
    // and returns the permuted value of permutation r, which is counted in
    // the tally and in the record's count of its component. The values are
    // kept only where they are read: in the test's list while
    // KeepNullDistrib asks for the null distribution (its file and
    // histogram), and added to the record's permuted sums when it is linked
    // to them; the lists grow with the permutations. At permutations 0,
    // 100, 200 ... the work done grows by `units` and the stop flag is read:
    // false when a stop is requested, or after the storage report when a
    // list cannot grow.
    template <class Next>
    [[nodiscard]] bool run_permutations(ComponentTest& t, float units, Next next) {
        const bool keep = keeps_null_distribution();
        PermutedSums* sums = results->permuted_sums;
        int& counted = results->permuted[static_cast<std::size_t>(t.which)];
        for (int r = 0; r < num_permutations; ++r) {
            const double v = next();
            t.tally.add(r, v);
            if ((keep && !keep_value(t, v)) || (sums != nullptr && !sums->add(t.which, r, v))) {
                report_no_room();
                return false;
            }
            ++counted;
            if (r % 100 == 0 && !permutation_checkpoint(units)) {
                return false;
            }
            // A permutation of many gene copies takes seconds: its shuffle
            // ends at a stop, and the next permutation is not begun.
            if (stopped()) {
                return false;
            }
        }
        return true;
    }
    // Whether the run is to stop.
    [[nodiscard]] bool stopped() const;
    // Whether the settings ask for the null distributions (KeepNullDistrib).
    [[nodiscard]] bool keeps_null_distribution() const;
    // Appends v to the test's list; false when the list cannot grow.
    [[nodiscard]] static bool keep_value(ComponentTest& t, double v);
    // The storage report of a permutation test whose values found no room.
    static void report_no_room();
    // Ends test t begun at `start`: sorts its values; warns at text.place
    // when the null-distribution file has no name, else writes the file when
    // KeepNullDistrib is set (with `groupings` in place of the values for a
    // test among groups); prints the significance lines when printing (with
    // the heading for the `first` test); stores the P-value in the record.
    void conclude_test(ComponentTest& t, const TestText& text, std::clock_t start, bool first,
                       MY_TIArrayAsVector<FloatsAndPops>* groupings);
    // Stores the observed values in the record (with the per-population
    // arrays that are not null), then plans the tests: the design's return
    // value when no test follows (1 when none is asked, the batch line
    // ended; 0 after the report when they cannot run), else -1 with `plan`
    // set and num_permutations adjusted.
    int store_and_plan(const char* place, int total_df, const double* pop_fst,
                       const double* pop_fis, PermutationPlan& plan);
    // With KeepNullDistrib, the histograms of the tests' null distributions
    // (in the order given); false after a memory report at `place`.
    [[nodiscard]] bool print_test_histograms(const char* place,
                                             const std::vector<const ComponentTest*>& tests,
                                             ObservedLine observed = ObservedLine::Plain);
    // The observed part of the line of "amovares.sum": four d.f., four
    // components, four fixation indices (0 where the design has none).
    void write_batch_observed(const std::array<int, 4>& dfs, const std::array<double, 4>& v,
                              const std::array<double, 4>& f);
    // The test part (the permutation count and four P-values), then the end
    // of the line. A line without the observed part (a design that prints
    // no section, as each locus of a locus-by-locus AMOVA) gets its twelve
    // cells empty, so that the count and the P-values stand under their
    // titles.
    void end_batch_line_with_tests(const std::array<double, 4>& p);
    // Closes the cells of the line up to `cell` (empty where nothing was
    // written), leaving the stream in that cell.
    void move_to_batch_cell(std::size_t cell);
    // Hands FST (and with `groups` FSC and FCT) to the summary collector
    // when it asks for the global fixation indices.
    static void collect_fixation_indices(double fixation_st, double fixation_sc, double fixation_ct,
                                         bool groups);
    // Hands FIS to the summary collector when it asks for the global
    // fixation indices.
    static void collect_fixation_index_fis(double fixation_is);
    // The same for FIT.
    static void collect_fixation_index_fit(double fixation_it);

    // ---- The designs of gene copies (amova_haplotypes.cpp) ----
    int AMOVA_1G_P_H();
    int AMOVA_1G_P_IH();
    int AMOVA_G_P_H();
    int AMOVA_G_P_IH();
    // Recessive data: nothing is computed (the result code is still stored).
    int AMOVA_1G_P_RIH();
    int AMOVA_G_P_RIH();

    // ---- The designs with an individual level (amova_individuals.cpp) ----
    int AMOVA_1G_1P_I();
    int AMOVA_1G_P_I();
    int AMOVA_G_P_I();

    // ---- The pairwise distances (amova_cases.cpp) ----
    // Compares every pair of samples, writes the section of the
    // comparisons and runs the Mantel test when it is scheduled: 1 when done
    // (or refused for recessive data), 0 after a stop or a report.
    int CalcPairDist();
    // CalcPairDist into the caller's matrices (n = the number of samples),
    // which keep the pairs' values afterwards.
    int pair_distances(PairwiseMatrices& m);

    // ---- Fields ----
    settings* run_settings;                // not owned
    Structure* structure;                  // not owned
    Samples* samples;                      // not owned
    DistMat* dist_mat;                     // not owned: H x H, by haplotype number
    Haplo_DB* haplo_db;                    // not owned
    TAlleleDB* allele_db;                  // not owned
    Mantel* mantel;                        // not owned
    int amova_case = 0;                    // 0 or 2 .. 10
    int individual_level = 0;              // IncludeIndividualLevel
    int num_permutations = 0;              // NumPermutationsAMOVA, adjusted by the designs
    my_string date_text;                   // time of the set-up, for the null-distribution files
    double num_gene_copies = 0.0;          // N
    double num_units = 0.0;                // N, or N x 0.5 (individuals) at the individual level
    std::vector<double> group_gene_copies; // per group
    std::vector<double> group_SSD;         // per group, written by the several-group designs
    double total_SSD = 0.0;
    TriMat SSDP; // P x P by AMOVA number
    // Per group, its populations in structure order (not owned).
    std::vector<std::vector<Population*>> group_pops;
    // The populations, index = AMOVA number until a population permutation
    // reorders them (not owned).
    std::vector<Population*> pops;
    std::vector<int> HaplotypeIndexVector; // trunc(P + N + 1) entries; the first N used
    // By AMOVA number: the lone gene copies that end the population's slice
    // (the copies of individuals whose other copy is missing at every locus,
    // kept by a design without the level of individuals), which the
    // permutations of individuals leave in place; empty when no slice has one.
    std::vector<double> lone_in_slice;
    // When lone_in_slice is not empty, by position in `pops`: the number of
    // the first individual of two copies of each slice (individuals counted
    // slice after slice) and the slice's first position in the vector; empty
    // otherwise (individual k at 2k).
    std::vector<int> slice_first_individuals;
    std::vector<int> slice_starts;
    std::vector<double> indiv_FIS;   // individual level only; empty otherwise
    std::vector<double> indiv_SSDWI; // individual level only; empty otherwise
    std::vector<double> pop_FST;
    std::vector<double> pop_FIS;
    std::vector<double> pop_FIS_count;
    int print_output;             // write the AMOVA section to the result document
    int locus_by_locus;           // this object is one locus of a locus-by-locus AMOVA
    amova_results* results;       // not owned
    bool batch_line_open = false; // a line of "amovares.sum" is begun and not ended
    // The cell of that line that the stream stands in: 0 the project's name,
    // 1 to 12 the observed part, 13 the count of permutations, 14 to 17 the
    // P-values, 18 the locus.
    std::size_t batch_cell = 0;
    static constexpr std::size_t kBatchCountCell = 13;
    static constexpr std::size_t kBatchLocusCell = 18;

  private:
    // Adds `units` of work done (in single precision), prints the progress
    // line; false when a stop is requested.
    [[nodiscard]] bool permutation_checkpoint(float units) const;
    // The design of one group of populations of gene copies, its tests
    // permuting with `scheme`.
    int one_group_of_gene_copies(const char* place, const char* histogram_place,
                                 void (Amova::*scheme)());
    // The design of groups of populations of gene copies: the first test
    // permutes with `among_all`, the second with `within_groups`; the
    // indices are printed FSC, FST, FCT or, with `fst_first`, FST, FSC, FCT.
    int groups_of_gene_copies(const char* place, void (Amova::*among_all)(),
                              void (Amova::*within_groups)(), bool fst_first);
    // The table of population-specific indices ("FST" or "FIS") without
    // P-values, one row per population in the structure's order; "N.A."
    // for kNoPopulationFst.
    void print_population_indices(std::ostream& out, const char* index,
                                  const std::vector<double>& values) const;
    // The population-specific FIS table with the permutation P-values.
    void print_population_fis_tests(std::ostream& out) const;
    // The anchor and tree-menu entry of the population-specific FIS table.
    void print_fis_anchor() const;
    // Every population's FIS from its within-population and within-individual
    // sums; with `counts`, adds 1 to pop_FIS_count of each population whose
    // FIS is defined and at least its observed pop_FIS, else stores it in
    // pop_FIS.
    void population_fis_values(bool counts);
    // After the tests: each population's FIS count becomes its P-value;
    // when printing, the FIS table with the P-values behind its anchor.
    void conclude_population_fis();
    // The component among individuals of the permuted data, 0.5 (msd among
    // - msd within individuals) with the given d.f.; recomputes the
    // within-individual sums (and, with `per_pop`, counts the population
    // FIS reaching the observed one).
    double permuted_among_individuals(int df_among, int df_within, bool per_pop);
    // Half the sum of the distances between the two gene copies of every
    // individual, read straight from the matrix by pairs of the vector.
    double within_individual_pairs() const;
    // The sum over all pairs of gene copies (S) and the sum of the
    // within-population sums per gene copy (U) of the populations' counts.
    std::pair<double, double> pair_sums() const;
    // The sums of the current grouping of the populations (group_pops) read
    // from SSDP: W = sum of S_g / N_g, R = sum of Q_g / N_g and the sum of
    // N_g squared; with `per_group`, group g's S_g / N_g into group_SSD[g].
    struct GroupingSums {
        double within_groups = 0.0;
        double r = 0.0;
        double sum_group_copies2 = 0.0;
    };
    GroupingSums grouping_sums(bool per_group);
    // The test of Va by moving whole populations among groups: `value` gives
    // the permuted component from the sums of each permuted grouping. The
    // populations get their observed order back; with KeepNullDistrib the
    // null file lists the groupings. False when stopped or out of memory.
    [[nodiscard]] bool among_groups_test(ComponentTest& va, const TestText& text,
                                         const std::function<double(const GroupingSums&)>& value);
    // The number of haplotypes the matrix relates (H).
    int nb_haplotypes() const;
    // Points every sample's gene list at its gene copies (genotypic data) or
    // its haplotype entries.
    void point_gene_lists();
    // The allocation steps of initialize; throws std::bad_alloc.
    void allocate_work_data(int nb_pops, int nb_groups);
    // Places the structure's populations in group_pops and pops and creates
    // their permutation vectors; throws AmovaFatalError after a report for
    // AMOVA numbers that are not 0 .. P - 1 each once. With
    // `whole_individuals` each population's lone gene copies are left out
    // of its slice (Population::amova_left_out), and a population that has
    // no other gene copy is refused.
    void place_populations(int nb_pops, int h, bool whole_individuals);
    // Refuses a design that takes individuals whole for population `p`,
    // whose every individual has one gene copy missing at every locus: the
    // ERROR names it and the two mends, kept as an analysis left undone;
    // then abandon_setup.
    [[noreturn]] void refuse_population_without_individuals(const Population& p);
    // The inputs of the choice of the design.
    AmovaCaseInputs case_inputs() const;
    // Whether the AMOVA is scheduled with a design that has the level of
    // individuals, which takes the two gene copies of every individual.
    bool takes_individuals_whole() const;
    // lone_in_slice, slice_first_individuals and slice_starts from the
    // placed populations: all empty when no slice holds a lone gene copy.
    void place_individuals();
    // The individuals of two gene copies in the population's slice.
    double individuals_in_slice(const Population* p) const;
    // The position in the vector of the first gene copy of individual k
    // (the pairs of the slices, in their order).
    int individual_start(int k) const;
    // Every placed population's lone gene copies back into its slice
    // (amova_left_out 0); safe to call twice.
    void give_back_lone_copies();
    // Says in the log, and in the section for a design that leaves them out,
    // what becomes of the lone gene copies of the populations.
    void note_lone_copies() const;
    // Refuses the work data when their entries of one gene copy each would
    // take more than `bound` (ERROR 209, naming the largest sample, kept as an
    // analysis left undone): frees them and throws AmovaFatalError.
    void refuse_what_cannot_fit(const MemoryBound& bound);
    // Reports a population whose gene list does not hold its gene copies;
    // 0 then, else 1. 0 without a report once the run's stop is read among
    // the entries.
    [[nodiscard]] int check_gene_lists() const;
    // Frees the work data and the populations' permutation vectors and
    // throws AmovaFatalError.
    [[noreturn]] void abandon_setup();
    // The run of the design: file names, head of the section, design, result code.
    void run_design();
    // The distance-method line (or the conventional-FST line) of the head.
    void print_distance_method(std::ostream& out) const;
    // The loop over the pairs of samples (by AMOVA number in `table`) with
    // their tests, and delta mu squared where `delta_mu`; 0 after a stop or
    // a report.
    int pair_loop(PairwiseMatrices& m, const std::vector<Population*>& table, PairVectors& v,
                  std::vector<PairWithinSums>& within, const PermutationPlan& plan, bool delta_mu);
    // The observed statistics of one pair into m (the samples' own sums the
    // first time they are met, kept in `within`); false after a report.
    [[nodiscard]] bool observed_pair(PairwiseMatrices& m, PairFrame& pair, PairVectors& v,
                                     std::vector<PairWithinSums>& within);
    // The sums of the distances within the two samples of a pair and
    // between them after a permutation of its pair vector: of the pair's own
    // numbering when it has one, else of the populations' recount.
    PairSums permuted_sums(const PairFrame& pair, PairVectors& v, bool own_numbering) const;
    // The permutation tests of one pair, from the arrangement its observed
    // statistics left in the pair vector; false when stopped.
    [[nodiscard]] bool pair_test(PairwiseMatrices& m, const PairFrame& pair, PairVectors& v,
                                 const PermutationPlan& plan);
    // The pairwise part: tree-menu entry, log lines, CalcPairDist.
    void run_pairwise();
    // Whether the tests between a pair of samples move whole individuals
    // (genotypes of unknown phase) rather than gene copies.
    bool moves_individuals() const;
    // Writes files 2 to 4 of the distance sums.
    void write_population_sums();
};
