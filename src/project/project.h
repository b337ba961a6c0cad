// Project: one project file with everything read from it and the settings of
// its analysis run. One object serves every project of a run list: its
// profile (its base), haplotype list, distance matrix, samples, group
// structure, Mantel section, allele database, run settings and AMOVA results
// are its own, and clean() empties what a project filled before the next one
// is read. It owns the samples collection and the structure through pointers
// it creates; it is not copyable. This build reads the project file but runs
// no analysis yet (see README).
//
// The project object sits above the analyses it owns and runs (the "project"
// floor of README). Calling contract of the analyses: the project run hands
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

#include "amova/amova_results.h"
#include "datamodel/alldb.h"
#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "datamodel/profile.h"
#include "differentiation/mantel.h"
#include "runenv/settings.h"

class cleaner;
class Population;
class Samples;
class Structure;

class Project : public ProfileSettings {
  public:
    // An empty project; a failed allocation of its samples collection or
    // structure is a MEMORY report (which throws while a log is open).
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    // Runs every scheduled analysis on the project named by the settings'
    // input file; 1 after a complete run, 0 when it stops early.
    [[nodiscard]] int run();
    // Explores the project without analysing it; 1 on success, 0 otherwise.
    [[nodiscard]] int explore(const char* directory);
    // The result, back-up and project-folder names of the project named by
    // the settings' input file.
    void build_res_bac_names();
    // Writes "error" into the engine directory's "vxl_pro.txt"; a file that
    // cannot be written is said on standard error.
    void print_error_message();
    // Empties the sections after a run or a failed read; the profile, the
    // Mantel section, the settings, the AMOVA results and the counters stay.
    void clean();
    // Checks the group structure for an AMOVA (warnings 123, 124, 125); 1
    // when none was reported, else 0.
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
    // phase with recessive data for the between-sample tasks (ERROR 138).
    [[nodiscard]] int make_run_possible();
    // Enters the alleles of every definition of haplo_list into `db` and
    // rebuilds each definition's allele list; the number of definitions.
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
    // data), merges the entries of identical haplotypes in every sample. A
    // matrix given in the project file and the matrix's conventional-FST
    // mode are as before on every way out. 1 when the check ran to its end;
    // 0 after a report (matrix not computed, list not linked to the matrix,
    // matrix and list of different sizes), nothing merged then.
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
    // HaplAMOVA or LocByLocAMOVA) or pairwise FST is scheduled and the matrix
    // is not a conventional-FST one. 1 on success; 0 after ERROR 136 (an
    // empty list, or no matrix from the sample), dist_mat then as before.
    [[nodiscard]] int calc_dist_matrix(int const& method, double const& gamma);
    [[nodiscard]] int calc_dist_matrix(Haplo_DB& list, int const& method, double const& gamma);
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
    // One AMOVA per polymorphic locus (project_locus_amova.cpp).
    void LocusByLocusAMOVA(std::fstream* res);

    const my_string& title() const { return Title; }
    ProfileSettings* p_pro() { return this; }
    Samples* p_sam() { return samples; }
    Structure* p_str() { return structure; }
    Structure* get_struct() { return structure; }
    DistMat* p_dmt() { return &dist_mat; }
    TAlleleDB* p_alldb() { return &allele_db; }

    Haplo_DB haplo_list;
    DistMat dist_mat;
    Samples* samples = nullptr;     // owned; a pooled collection for a while during a group pass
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
    settings run_settings;
    amova_results amova_res;

  private:
    // Links the profile to the run settings and reads external files from
    // their cleaned copies (the resolver reads the settings' project folder
    // at each call); done again after every reset of the profile.
    void link_profile();
    // The steps of run(): clean the project and read the cleaned copy; the
    // project path and the log are handed on, never read from globals.
    [[nodiscard]] int run_cleaned(cleaner& copies, const my_string& project_path,
                                  std::ostream& log);
    [[nodiscard]] int fail_to_open(const my_string& project_path, std::ostream& log);
};
