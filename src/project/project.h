// Project: one project file with everything read from it and the settings of
// its analysis run. One object serves every project of a run list: its
// profile (its base), haplotype list, distance matrix, samples, group
// structure, Mantel section, allele database, run settings and AMOVA results
// are its own, and clean() empties what a project filled before the next one
// is read. It owns the samples collection and the structure through pointers
// it creates; it is not copyable. Its run writes the result document and
// calls the analyses that are built (see README).
//
// The project object sits above the analyses it owns and runs (the "project"
// floor of DEVELOPING.md). Calling contract of the analyses: the project run hands
// every analysis what it reads and writes as parameters: the run's settings
// (run_settings), the project parts it needs (samples, structure, distance
// matrix, haplotype list, allele database), the result stream and the log
// stream (engine_log()); paths travel as parameters too. An analysis never
// names the driver's globals (PPP, proj_file), the settings statics
// (settings::input_file and the like), this header nor a driver header;
// `make test` checks this (tools/check_layers.sh).
#pragma once

#include <ctime>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "amova/amova_results.h"
#include "coalescent/genealgy.h"
#include "datamodel/alldb.h"
#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "datamodel/profile.h"
#include "differentiation/mantel.h"
#include "runenv/settings.h"
#include "samples/sample.h"

class cleaner;
class ResultDocument;
class HaploDef;
struct SelscanNullDistribution;
class Population;
class Samples;
class Structure;

// A locus that the locus-by-locus AMOVA left out of its table and of its
// average over loci, with why (and the sample without data, when that is why).
struct LocusLeftOut {
    enum class Why {
        NotInAlleleDatabase, // the definitions hold more loci than the allele database
        NoDataInSample,      // a sample of the structure holds no data at the locus
        NoOneLocusData,      // a definition holds fewer loci
        NoDistanceMatrix,    // no distance matrix could be computed for the locus
    };
    int locus = 0; // from 0
    Why why = Why::NoDistanceMatrix;
    my_string sample; // the sample without data (NoDataInSample)
};

class Project : public ProfileSettings {
  public:
    // An empty project; a failed allocation of its samples collection or
    // structure is a MEMORY report (which throws while a log is open).
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    // Runs the project named by the settings' input file (project_run.cpp):
    // cleans it, writes the result document with its frames into the result
    // folder, reads the project, checks the tasks and runs the pass over
    // pooled groups (when asked), the pass over the samples and the scan for
    // loci under selection (when asked). 1 when the run went through to its
    // end, 0 when there was no runnable project, the project could not be
    // opened or read, its result document could not be written, the run was
    // stopped before its document took its name, or a scheduled task was
    // impossible.
    [[nodiscard]] int run();
    // Explores the project named by the settings' input file without
    // analysing it (the explore mode of a run list): reads its profile in the
    // keyword form, writes the summary "vxl_pro.txt" into `directory` (the
    // engine directory, ending with a separator), the sample names into
    // "samples.txt" and the groups into "groups.txt" in the working
    // directory, all three as work files (a file that no run wrote under
    // one of these names is left as it is, and the project is not explored).
    // 1 on success, 0 after a report.
    [[nodiscard]] int explore(const char* directory);
    // The result, back-up and project-folder names of the project named by
    // the settings' input file.
    void build_res_bac_names();
    // Writes "error" into the engine directory's "vxl_pro.txt" as a work
    // file (never over a file that no run wrote); a file that cannot be
    // written is said on standard error.
    void print_error_message();
    // Empties the sections after a run or a failed read; the profile, the
    // Mantel section, the settings, the AMOVA results and the counters stay.
    void clean();
    // Checks the group structure for an AMOVA (warnings 123, 124, 125; a
    // project of samples without any group gets warning 124 alone, saying
    // that no group structure was defined); 1 when none was reported, else 0.
    [[nodiscard]] int IsAmovaStructure();

    // Reads the project file `project_file` (during a run, the cleaned copy)
    // line by line into the profile and the sections, handing each section
    // to its reader; external files are read from the paths the profile's
    // resolver gives. 1 when the whole file was read and no required keyword
    // is missing, 0 otherwise (the sections may be partly filled: clean()).
    [[nodiscard]] int newOpen(const my_string& project_file);

    // ---- Data preparation and the check of the scheduled tasks (project_tasks.cpp) ----
    // Once per project after reading it: points the samples at the allele
    // database, builds the allele and haplotype vectors, verifies the
    // samples, turns genotypes of known phase into gametes, and checks the
    // tasks of TaskNumber and related settings against the data: impossible
    // tasks are dropped with a log line, missing prerequisites switched on,
    // settings out of range corrected. 1 when the run may go on; 0 with no
    // sample (ERROR 123), samples that fail their verification, or known
    // phase with recessive data for the between-sample tasks (ERROR 138),
    // and 0 without a report once the run is to stop (the data are then
    // left unprepared).
    [[nodiscard]] int make_run_possible();
    // The settings file's ComputeDistanceMatrixAMOVA and ComputeConventionalFST.
    struct DistanceChoice {
        int computed = 1;
        int conventional = 0;
    };
    // After make_run_possible, for a project that gives a distance matrix
    // (named `matrix_name`): a WARNING in the log and the result document when
    // the analyses that take distances between haplotypes (the AMOVA, the
    // pairwise distances, the Mantel test of pairwise FSTs) compute them
    // instead, which names the key that made them computed (`asked`, as the
    // settings file gave it) and the value that uses the matrix.
    void report_unused_matrix(const my_string& matrix_name, DistanceChoice asked);
    // DNA data: the sequences of every sample, and the missing-data
    // character of the samples, of the project's profile and of its parts,
    // turned to capitals, as a run compares them ('a' and 'A' one base;
    // a sample without data: ERROR 68). Nothing for other data. Done once
    // after reading, by a run and by the export half of a translation.
    void turn_dna_to_capitals();
    // Enters the alleles of every definition of haplo_list into `db` and
    // rebuilds each definition's allele list (unfinished once the run is to
    // stop); the number of definitions.
    int build_all_vectors(TAlleleDB& db);
    // Microsatellite data: says in the log that repeat lengths are not
    // detected; allele sizes stay as they are. Nothing for other data.
    void convertMicrosatToNumberOfRepeats();
    // ---- Haplotype definitions at distance zero (project_redundancy.cpp) ----
    // Groups the definitions of haplo_list that lie at distance zero from
    // each other (from the given matrix, or from one computed over the
    // alleles), writes the haplotypes each sample shares with every sample
    // and the classes with their frequencies to the result document, and,
    // with InferHaplotypeDefinitionFromDistanceMatrix (not for frequency
    // data), merges the entries of identical haplotypes in every sample.
    // When the matrix compares no locus (none within the allowed level of
    // missing data) nothing is merged: a WARNING says why and what to
    // change, and InferHaplotypeDefinitionFromDistanceMatrix is set to 0 for
    // the rest of the run, as the samples keep their haplotypes. A matrix
    // given in the project file and the matrix's conventional-FST mode are
    // as before on every way out. 1 when the check ran to its end; 0 after a
    // report (matrix not computed, list not linked to the matrix, matrix and
    // list of different sizes), nothing merged then.
    [[nodiscard]] int eliminate_redond_haplodef();

    // ---- Distance matrix between haplotypes (project_distmat.cpp) ----
    // Computes dist_mat between the definitions of haplo_list (or of `list`)
    // with the distance `method` and gamma shape `gamma`, on one temporary
    // sample of the project's data type that holds every definition with its
    // total count; the settings changed meanwhile (TaskNumber,
    // DistanceMethodAMOVA, GammaAValueAMOVA,
    // InferHaplotypeDefinitionFromDistanceMatrix) are restored. Row i is the
    // i-th definition; the labels are not touched. The first form also
    // writes the usable-loci report to the result stream and
    // "MissDataPerLocus.txt" beside the result document when AMOVA (with
    // HaplAMOVA or LocByLocAMOVA) or pairwise FST is scheduled, the matrix
    // is not a conventional-FST one and no scan for loci under selection
    // runs (its AMOVA runs of simulated loci write none). 1 on success; 0 after ERROR 136 (an
    // empty list, or no matrix from the sample), dist_mat then as before.
    [[nodiscard]] int calc_dist_matrix(int const& method, double const& gamma);
    [[nodiscard]] int calc_dist_matrix(Haplo_DB& list, int const& method, double const& gamma);
    // The loci of the last matrix that calc_dist_matrix computed: those the
    // haplotypes hold, those it compared (their share of missing gene copies
    // at most AllowedLevelOfMissingData), the gene copies of the list and
    // the locus (from 1) with the fewest missing copies, with their number.
    // All 0 after a failed computation or a conventional-FST matrix, which
    // compares no locus.
    struct MatrixLoci {
        int loci = 0;
        int usable = 0;
        long long copies = 0;
        int fewest_locus = 0;
        long long fewest_missing = 0;
    };
    MatrixLoci matrix_loci;
    // Writes "MissDataPerLocus.txt" beside the result document for the
    // haplotypes of haplo_list, as the usable-loci report writes it, without
    // a distance matrix: for the scan for loci under selection, whose own
    // AMOVA runs write none. 1 when written; 0 when the list is empty, its
    // polymorphism could not be checked or no locus was measured (frequency
    // data): nothing written.
    int report_missing_data_per_locus();
    // Writes the matrix section (PrintDistanceMatrix) and the minimum
    // spanning network between the haplotypes (PrintMinSpannNetworkGlob) to
    // the result stream (project_distmat_print.cpp).
    void print_distance_matrix();

    // ---- Analyses between samples (project_genstruct.cpp) ----
    // The between-sample analyses of one pass, in order: genotypes turned
    // into gametes, the distance matrix and its print-out, the AMOVA with
    // the pairwise distances and their Mantel test, the locus-by-locus
    // AMOVA, the exact test of differentiation. `res` is the result
    // document (also the result stream of run_settings). A distance matrix
    // that cannot be computed ends the analyses that need it, with a line in
    // the log and the document.
    void GenStructCalculations(std::fstream* res);
    // Links `mat` to `list`, numbers the samples for the AMOVA (group order,
    // then the samples in no group) and runs one AMOVA with its print-out.
    // 1 when the AMOVA ran; 0 when it was not run (warning 134 without
    // pairwise FST, code 135) or could not be completed (said in the log and
    // the result document).
    int AMOVA(DistMat& mat, Haplo_DB& list, Samples& samples, Structure& structure,
              TAlleleDB& alleles, amova_results* results);
    // What the AMOVA of the whole data of a pass, as the run's settings ask
    // for it (GenStructCalculations), holds beside the gene-copy entries of
    // its samples at its peak: its set-up's vectors and the pair vectors of
    // the pairwise distances (amova_bytes_beside_entries); nothing where the
    // pass runs no such AMOVA. For the weighing of the entries before the
    // conversion of genotypes into gametes (Samples::phen_to_gam).
    GeneCopyAnalysesBytes gene_copy_analyses_bytes();
    // One AMOVA per polymorphic locus (project_locus_amova.cpp): for each
    // locus that TLocus::is_polymorph accepts, the
    // one-locus samples and structure, their distance matrix (into dist_mat)
    // and an AMOVA that records without printing; then the list of loci with
    // only one allele, the table of loci, the population-specific FST and
    // FIS tables as asked and the AMOVA averaged over loci. Each locus of
    // allele_db keeps its ten AMOVA values (-2 when it could not be
    // analysed); the polymorphic loci it could not analyse are listed, each
    // with why, in the document and in loci_left_out. The settings it
    // changes are restored on every way out.
    void LocusByLocusAMOVA(std::fstream* res);
    // Writes `heading` with its rule, then one line per locus left out: its
    // number (from 1) and why, a sample's name written through as_text.
    static void write_loci_left_out(std::ostream& out, const char* heading,
                                    const std::vector<LocusLeftOut>& loci);
    // Labels `mat` by the names of the definitions of `list`, in list order.
    static void label_by_definitions(DistMat& mat, const Haplo_DB& list);
    // Numbers the samples for the AMOVA: the samples of the groups in group
    // and member order from 0, then the samples in no group.
    static void number_for_amova(Samples& all_samples, Structure& groups);
    // The name of the first sample whose haplotype entries hold the
    // haplotype `name`, among the project's own samples (`current` outside a
    // group pass, whose pooled groups are no samples of the project); empty
    // when none does.
    my_string sample_of_haplotype(const Samples& current, const my_string& name) const;

    // ---- The keyword form of the project file (project_keywords.cpp) ----
    // Used by the export path of the translator: reads the project named by the
    // settings' input file section by section into the profile and the
    // sections (external files are read from the project's folder; a name
    // beginning with '/' as given). The profile is not reset first, so a caller
    // may set GivenDistMat to 0 to skip the distance matrix. 1 on success, 0
    // after a report (the sections may be partly filled: clean()).
    [[nodiscard]] int open();
    // The same, with the external files read from `external_folder` (ending
    // in a separator; empty: the working directory): the translator's
    // temporary project names them from the folder of the file it stands for.
    [[nodiscard]] int open(const my_string& external_folder);
    // Writes the whole project into the back-up file of the run settings
    // when write_allowed is set; 1 also when there is nothing to do, 0 when
    // the file cannot be written. DNA and RFLP data are written without
    // locus separator (the project's profile keeps that change).
    [[nodiscard]] int write();
    // Creates the named file, or empties it.
    static void create_vxp_example(const char* name);
    // Writes the run settings as the project's associated settings file (the
    // project file's name with ".vxs"), which becomes the settings file.
    void save_associated_set();

    // ---- The samples of the pass over groups (project_pool.cpp) ----
    // Fills `pooled` (created empty by the caller with the profile of
    // `samples`) with one sample per group of `grouping`, named "Group1",
    // "Group2" ..., of the project's data type, pooling the data of the
    // group's samples; genotypic data are turned into pseudo-haplotypes.
    // `flat` (created empty with the profile of `grouping`) becomes one group
    // listing the pooled samples. The project's own samples stay as they are.
    void poolSamplesInGroups(Samples const& samples, Structure const& grouping, Samples& pooled,
                             Structure& flat);

    // ---- The frame of the results (project_frames.cpp) ----
    // Writes the frameset page and the tree-menu page, named by the run
    // settings; a page that cannot be written is reported. The flag plays no
    // part.
    void New_print_html_frames_output(bool unused);
    // Writes the opening of the result document (XML with its style-sheet
    // reference and root and data elements, or HTML) to the run's result
    // stream.
    void New_print_html_results_header(bool xml);
    // Writes the closing of the result document; the first flag plays no part.
    void New_print_html_results_footer(bool existed, bool xml);

    // ---- The selection scan ----
    // The scan for loci under selection on the project's samples and
    // structure, under the island or the hierarchical island model
    // (project_selection_scan.cpp).
    void detectSelectedLociFromFSTHetComparison(bool hierarchical_islands);
    // Stores in every locus of the allele database the mean within-sample
    // heterozygosity (HetWP) over the structure's samples: each sample's gene
    // diversity at the locus weighted by its gene copies; 0 without copies
    // (project_selection.cpp).
    void computeMeanHeterozygosityOverSamplesInStructure(Samples const& observed,
                                                         Structure const& grouping);
    // What simulateSample returns when the run's stop was read in it.
    static constexpr int kSimulationStopped = -2;
    // One simulated locus for the scan: the genealogy of the observed
    // samples under a finite island model of `demes` demes at the target
    // FST (or a hierarchical one of `groups` groups of `per_group` demes at
    // the targets FST and FCT), mutations placed at theta / 2, its leaves
    // read as the samples of the current (empty) collection into haplo_list
    // and allele_db, and the current structure pointed at them by the names
    // of `grouping`. The number of mutations placed, or -1 (said in the log)
    // when the genealogy cannot be built, or kSimulationStopped when the
    // run's stop was read in the genealogy, the mutations or the reading of
    // the leaves: the current samples must not be read then.
    int simulateSample(double const& theta, int const& sites, Mut_Type const& model,
                       double const& gamma, double const& rate2, double const& rate3,
                       double const& transition, int const& range, double const& fst,
                       Samples* observed, Structure* grouping, int demes, bool genotypic);
    int simulateSample(double const& theta, int const& sites, Mut_Type const& model,
                       double const& gamma, double const& rate2, double const& rate3,
                       double const& transition, int const& range, double const& fst,
                       double const& fct, Samples* observed, Structure* grouping, int per_group,
                       int groups, bool genotypic);

    // Switches the scan to its simulations: `simulated` (empty) takes the
    // profile and haplotype count of the observed samples collection, whose
    // GenotypicData flag is cleared first, and becomes the current
    // collection, `simulated_grouping` the current structure; each
    // simulation's AMOVA is a standard one without permutations. None is
    // owned; the caller gives the observed ones back.
    void useSelscanSimulatedData(Samples& observed, Samples& simulated,
                                 Structure& simulated_grouping);
    // One pass of the scan's coalescent simulations: what it simulates.
    struct SelscanSimulationPlan {
        Samples* observed = nullptr;   // not owned: the observed samples, the shape of each locus
        Structure* grouping = nullptr; // not owned: the observed structure (its sample order)
        Structure* simulated_grouping = nullptr; // not owned: the structure the AMOVA runs on
        TDataType type = STANDARD;               // the observed data type
        Mut_Type model = MUT_INFINITE_ALLELES;
        bool hierarchical = false; // two or more observed groups: the hierarchical model
        bool generate = false;     // accumulate the loci for project files, no statistics
        bool genotypic = false;    // the project's diploid data
        int simulations = 0;
        int demes = 0;  // demes (finite model) or demes per group (hierarchical model)
        int groups = 0; // simulated groups (hierarchical model)
        double mean_fst = 0.0;
        double mean_fct = 0.0;
        double largest_theta = 0.0; // theta per deme, at most
    };
    // Where the simulated loci go (none of it owned).
    struct SelscanSimulationSinks {
        SelscanNullDistribution* null_dist = nullptr; // the points, outside the generation mode
        std::ostream* sim_out = nullptr;              // one line per simulation
        std::fstream* discard = nullptr;              // the AMOVA runs' text
        Samples* accumulated = nullptr;               // the generation mode's loci
        // The generation mode's haplotype definitions of earlier loci, which
        // the accumulated loci still point at.
        std::vector<std::unique_ptr<HaploDef>>* earlier_definitions = nullptr;
    };
    // What simulateSelscanLoci returns when a stop was asked.
    static constexpr int SELSCAN_STOPPED = -1;
    // The scan's simulation loop over plan.simulations loci on the current
    // (simulated) samples collection and structure: target heterozygosity
    // and theta drawn with `seed`, one locus simulated, its AMOVA and HetWP
    // computed, its point added and its line written. The number of
    // simulations whose genealogy could not be built, or SELSCAN_STOPPED
    // once the run's stop is read: before each simulation and after each of
    // its steps, which read it among their gene copies, lineages and
    // individuals too.
    [[nodiscard]] int simulateSelscanLoci(const SelscanSimulationPlan& plan,
                                          SelscanSimulationSinks& sinks, long& seed);

    const my_string& title() const { return Title; }
    ProfileSettings* p_pro() { return this; }
    Samples* p_sam() { return samples; }
    Structure* p_str() { return structure; }
    Structure* get_struct() { return structure; }
    DistMat* p_dmt() { return &dist_mat; }
    TAlleleDB* p_alldb() { return &allele_db; }

    Haplo_DB haplo_list;
    DistMat dist_mat;
    Samples* samples = nullptr; // owned; a pooled collection for a while during a group pass
    // Not owned: the project's own samples while `samples` is the pooled
    // collection of a group pass (null otherwise), where a report names a
    // sample.
    Samples* unpooled_samples = nullptr;
    Structure* structure = nullptr; // owned
    Mantel mantel;
    TAlleleDB allele_db;
    Population* pooled_sample = nullptr; // not owned: the distance computation's own sample
    std::clock_t start_clock = 0;        // processor clock at the start of the current run
    unsigned elapsed_ms = 0;             // milliseconds the last run took
    int vectors_built = 0;
    int phenotypes_converted = 0;
    int run_number = 0;
    int write_allowed = 0;
    int runnable = 0;
    // True once the result document of the current run has taken its final
    // name: the run is then complete, whatever stop comes after (run() sets
    // it; the run-list loop reads it to keep or take back the run's lines).
    bool document_placed = false;
    // False when a stop ended the wait for a batch summary file once the
    // result document had taken its name: the complete run's lines were not
    // added to the batch summary files (run() sets it).
    bool batch_lines_added = true;
    settings run_settings;
    amova_results amova_res;
    // The loci that the last locus-by-locus AMOVA left out (the scan for
    // loci under selection names them in its own section).
    std::vector<LocusLeftOut> loci_left_out;

  private:
    // The steps of simulateSample after its genealogy was built.
    int simulate_built_genealogy(double const& theta, int const& sites, Mut_Type const& model,
                                 double const& gamma, double const& rate2, double const& rate3,
                                 double const& transition, int const& range, Samples* observed,
                                 Structure* grouping, bool hierarchical, bool genotypic);
    // Links the profile to the run settings and reads external files from
    // their cleaned copies (the resolver reads the settings' project folder
    // at each call); done again after every reset of the profile.
    void link_profile();
    // The steps of run() once the result document is open: `cleaned_path`
    // is the copy to read, `declared_title` the title the project file
    // gives, `continued` tells that the document holds earlier runs;
    // `document` also opens the tree-menu data under its work name. Every
    // exit closes the document.
    [[nodiscard]] int run_opened(const my_string& cleaned_path, const my_string& declared_title,
                                 bool continued, cleaner& copies, ResultDocument& document);
    // The pass over pooled groups and the pass over the samples.
    void run_group_pass();
    void run_population_pass();
    // The genotype assignment test, with genotypes always taken as of
    // unknown phase.
    void run_assignment_test();
    // Writes the closing of the result document and closes its stream;
    // false after the report of a document that could not be written
    // completely.
    [[nodiscard]] bool close_result_document();
    // The steps of open() and explore(): the subsections of the [Data]
    // section in the keyword form, one subsection (its number in the table
    // of subsection names), and the exploration summary.
    [[nodiscard]] int read_keyword_form(std::istream& in);
    [[nodiscard]] int read_keyword_subsection(std::istream& in, int number);
    [[nodiscard]] int explore_subsections(std::istream& in);
    [[nodiscard]] int write_exploration_summary(const char* directory);
};

// Reads one blank-separated token, in lower case, into `token`; 1 when the
// stream is still good afterwards, else 0.
int read_directive_my_string(std::istream& is, my_string& token);
// Reads one integer; -1 when none can be read.
int read_directive_value(std::istream& is);

// Removes the text up to and including the last '/' of the name.
void removePath(my_string& name);

// The locus separator that a LocusSeparator value names (upper case): TAB,
// WHITESPACE, NONE or "\0"; false when it names none of them.
bool locus_separator_word(const my_string& upper_value, char& separator);

// The locus separator that a project file declares in its profile, read
// before the file is cleaned (the last LocusSeparator line holds; the
// default when none is given or the file does not open).
char declared_locus_separator(const my_string& path);
