// settings: the options of an analysis run (one public member per key of the
// settings file, named after the key), the project facts the analyses test,
// the file names of the current project's results, the result stream, and the
// shared progress and stop state of long computations. One object serves the
// whole run list. It owns its names and the phase-output streams; it does not
// own the result stream nor the project parts it links to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/datatype.h"
#include "foundation/stop_signals.h"

class Samples;
class SideFiles;
class Structure;
class DistMat;
class Haplo_DB;
class TAlleleDB;
class TriMat;
enum class AppendOpen;

// Set by the entry point for the run_silent argument: no progress lines.
extern char silentVarnex;

// The bits of the TaskNumber key: one bit per analysis.
enum TaskBit : int {
    TASK_STANDARD_INDICES = 1,
    TASK_MOLECULAR_DIVERSITY = 2,
    TASK_MISMATCH = 4,
    TASK_HAPLOTYPE_FREQUENCIES = 8,
    TASK_LINKAGE_DISEQUILIBRIUM = 16,
    TASK_HARDY_WEINBERG = 32,
    TASK_TAJIMA = 64,
    TASK_EWENS_WATTERSON = 128,
    TASK_CHAKRABORTY = 256,
    TASK_AMOVA = 512,
    TASK_PAIRWISE_FST = 1024,
    TASK_DISTANCE_MATRIX = 2048,
    TASK_AMOVA_PERMUTATIONS = 4096,
    TASK_EXACT_DIFFERENTIATION = 8192,
    TASK_FU_FS = 16384,
    TASK_ASSIGNMENT = 32768,
    TASK_MANTEL = 65536,
};

// The within-sample analyses: standard indices to Chakraborty's test, and Fu's Fs.
inline constexpr int INTRA_POPULATION_TASKS = 16895;

// Longest value of a numeric key (its text ends before this line position),
// and of the file-name key SimFileNameForFDist2.
inline constexpr int SETTINGS_VALUE_LIMIT = 100;

class settings {
  public:
    settings();
    settings(const settings&) = delete;
    // Copies every option, project fact, link, switch, working slot and file
    // name; not the stop flag, the result stream, the graphics folder nor the
    // phase outputs (which stay with their owner).
    settings& operator=(const settings& other);
    ~settings();

    void reset_initial_values();
    // Reads the settings file: keys 1-102 are always assigned (0 when absent),
    // keys 103-122 only when present. The object is not reset first. Every
    // key is held to its range (the table kKeys of settings.cpp): an integer
    // key takes a whole number (an optional sign and decimal digits), a real
    // key a finite number, each within its key's range; any other value, and
    // an absent key of keys 1-102 whose 0 is out of range, is refused with a
    // WARNING that names the key, the value, the file and what the key takes
    // instead, its default. A line whose text before its first '=' names no
    // key (comment lines and lines without '=' aside) is read by no key: a
    // WARNING names its number and key, and the key it most resembles when
    // one is close (close_settings_key). The warnings name `named`, the file
    // as the user named it, when `file` is its copy. 1, or 0 after the ERROR
    // report of a file whose reading failed (every key then reads as absent).
    int read_settings(my_string& file);
    int read_settings(my_string& file, const my_string& named);
    // The default of MarkovChainStepsLD for the project's data: 1000 for
    // genotypes of unknown phase (each replicate of their likelihood-ratio
    // test runs the EM), 100000 otherwise.
    int project_default_ld_steps() const;
    // The default of a key of the settings file, as a value of its kind
    // ("0.05", "1000"; MarkovChainStepsLD the default of the project's
    // data); empty for a text that names no key.
    std::string key_default_text(const std::string& key) const;
    // What the reading leaves to the project's data, said once the project
    // run has copied in the project facts: a MarkovChainStepsLD value that
    // the reading refused takes the default of the project's data, with the
    // refusal's WARNING.
    void settle_project_defaults();
    // Once the task check has left the analyses that the run makes: one
    // WARNING that lists the keys 1-102 that the last reading found absent
    // (they read as 0) and that those analyses read, each with its default
    // and what its 0 does (the table of settings_absent.cpp: the task bits,
    // the data types and the switches under which an analysis reads a key);
    // nothing when no such key is absent. Said once per reading.
    void report_absent_keys();
    static constexpr int kLdSteps = 100000;
    static constexpr int kUnphasedLdSteps = 1000;

    // The result stream: the open result document of the run. A stream set
    // here is marked as markup (foundation/markup_text.h), so the names
    // written to it through as_text are escaped.
    std::fstream* ofs() const { return result_stream; }
    void set_ofs(std::fstream* stream);

    // 1 when the run is to stop: its stop flag is raised, or a stop signal
    // (SIGINT, SIGTERM, SIGHUP) was caught (foundation/stop_signals.h); else 0.
    int is_stop() const {
        ++stop_reads;
        if (stop_at_read > 0 && stop_reads >= stop_at_read) {
            return 1;
        }
        return stop_flag != 0 || caught_stop_signal() != 0 ? 1 : 0;
    }
    // Raises (1) or lowers (0) the run's stop flag.
    void set_stop(int raised) { stop_flag = raised; }
    // For the tests of stops that come in the middle of a long step: from the n-th read of
    // is_stop counted from this call on, the run is to stop (0: only by its flag or a signal);
    // stops_read gives the reads counted since.
    void stop_from_read(long n) {
        stop_reads = 0;
        stop_at_read = n;
    }
    long stops_read() const { return stop_reads; }

    // Project facts copied from the profile by the project run.
    TDataType get_data_type() const { return data_type; }
    void set_data_type(TDataType t) { data_type = t; }
    int get_genotypic_data() const { return genotypic_data; }
    void set_genotypic_data(int v) { genotypic_data = v; }
    int get_gametic_phase() const { return gametic_phase; }
    void set_gametic_phase(int v) { gametic_phase = v; }

    // Shared progress state.
    static void set_to_do_work(const double& amount) { global_work_to_do = amount; }
    static double work_to_do() { return global_work_to_do; }
    static void set_work_done(const double& amount) { global_work_done = amount; }
    static void inc_work_done() { global_work_done += 1.0; }
    static double work_done() { return global_work_done; }
    static void set_message(const char* text) { message = text; }
    static void set_message(const my_string& text) { message = text; }
    // Prints "<percent>% : <message>" (or the message alone when no work is
    // set) on standard output when it differs from the last line printed.
    static void print_message();
    // Marks the whole work done at the end of a run, whatever part of it the
    // run found nothing to do for; when the last line printed showed less
    // than 100 %, prints the progress line again, at 100 %.
    static void finish_work();
    // Writes the text and a line end to the log, when one is open.
    static void print_info(const char* text);
    // The shares of the work of a sample's analyses that count their progress
    // as they go: Tajima's or Fu's test (a unit per 50 simulated samples),
    // the Ewens-Watterson test (a unit per 100 draws) and the bootstraps of
    // the mismatch fits (a unit per replicate of each fit asked for).
    [[nodiscard]] double simulated_test_work() const { return NumSimulFuTest / 50.0; }
    [[nodiscard]] double ewens_watterson_work() const {
        return NumIterationsNeutralityTests / 100.0;
    }
    // Whether MismatchSpatialExpNumParams asks for the spatial expansion fit
    // of `parameters` parameters: 3 (constant deme size) or 4 (different
    // deme sizes before and after the expansion); 2 asks for both.
    [[nodiscard]] bool spatial_fit_asked(int parameters) const {
        return MismatchSpatialExpNumParams == parameters || MismatchSpatialExpNumParams == 2;
    }
    [[nodiscard]] double mismatch_fits_work() const {
        return (MismatchDemogExp != 0 ? NumBootExpDem : 0.0) +
               (MismatchSpatialExp != 0 ? NumBootExpDem : 0.0);
    }

    static const my_string& get_input_file() { return input_file; }
    static void set_input_file(const my_string& path) { input_file = path; }

    void set_run_id(const char* id) { run_id = id; }
    void set_varnex_directory(const char* dir) { engine_dir = dir; }

    // 1 when TaskNumber schedules any within-sample analysis, else 0.
    int check_intrap_pop_task() const { return (TaskNumber & INTRA_POPULATION_TASKS) != 0 ? 1 : 0; }

    // ---- Settings file writer and reports ----
    // Writes the settings file (created anew: a link under its name is
    // replaced, never followed): header, task legend and
    // 111 keys with their comment lines, in an order and format that the
    // reader takes back to the same values. 1 when written; 0 after an ERROR
    // report (code 59) naming the file when it cannot be created or written.
    [[nodiscard]] int print_settings(my_string& file) const;
    // The "Settings used for Calculations" block of the result document.
    void print_pretty_settings(std::ostream& out) const;
    // The name of the distance that `method` computes on the project's data
    // type (any method number; "Pairwise differences" for standard and
    // frequency data), and a line end.
    void print_distance_method(std::ostream& out, int method) const;
    // The table of significant linkage disequilibrium between the n loci
    // whose numbers are in `loci`, written to the result stream; `table`
    // holds the test results by position in `loci`. Returns 1.
    int print_diseq_table(TriMat& table, int n, const int* loci) const;
    // The four null-distribution file names: the result document path
    // without its extension, followed by ".va", ".vb", ".vc" and ".vd".
    void build_sigm_histo_f_name();
    // The input file, folders and result file names of a project, all inside
    // the result folder "<folder>/<name>.res/" beside the project file.
    void buildFilenamesFromCurrentProjectName(const char* project_path);

    // Phase-distribution output of the Gibbs sampler: replaces the streams and
    // names by `count` fresh (unopened) streams and empty names.
    void make_phase_outputs(int count);
    int nb_phase_outputs() const { return static_cast<int>(phase_streams.size()); }
    std::ofstream& phase_stream(int i) { return *phase_streams[static_cast<size_t>(i)]; }
    my_string& phase_file_name(int i) { return phase_file_names[static_cast<size_t>(i)]; }
    // The work folder into which the run writes its phase files, beside the
    // folder where they take their place when the run ends as it should
    // (samples/sample.h: place_phase_files); empty while there is none. It
    // stays with this object: an assignment of settings leaves it alone.
    my_string& phase_work_folder() { return phase_work_path; }

    // The side files of a project run (foundation/side_files.h): the files
    // that the analyses write into the result folder besides the document
    // are opened through these, and go into the run's work folder, to take
    // their names only once the document has taken its own. Without a run
    // (no SideFiles set: a translation, a test of one analysis) they are
    // written under their names at once, as open_new_file and
    // open_append_file write them. The SideFiles is not owned, and stays
    // with this object: an assignment of settings leaves it alone.
    void set_side_files(SideFiles* files) { side_files = files; }
    // As open_new_file.
    [[nodiscard]] bool open_side_file(std::ofstream& out, const my_string& path) const;
    // As open_append_file.
    [[nodiscard]] AppendOpen add_to_side_file(std::ofstream& out, const my_string& path) const;
    // As open_append_file_or_warn: a file that is not opened is said by a
    // WARNING (code 59) at `place`.
    [[nodiscard]] bool add_to_side_file_or_warn(std::ofstream& out, const my_string& path,
                                                const char* place) const;
    // True when the run has written the side file or anything stands under
    // its name.
    [[nodiscard]] bool side_file_exists(const my_string& path) const;

    // File names of the current project's results.
    const my_string& get_result_folder() const { return result_folder; }
    void set_result_folder(const my_string& s) { result_folder = s; }
    const my_string& get_result_file() const { return result_file; }
    void set_result_file(const my_string& s) { result_file = s; }
    const my_string& get_backup_file() const { return backup_file; }
    void set_backup_file(const my_string& s) { backup_file = s; }
    // The project file of the run as the run list names it; the analyses
    // write it into their batch lines.
    const my_string& get_project_file() const { return project_file; }
    void set_project_file(const my_string& s) { project_file = s; }
    const my_string& get_project_dir() const { return project_dir; }
    void set_project_dir(const my_string& s) { project_dir = s; }
    const my_string& get_settings_file() const { return settings_file; }
    void set_settings_file(const my_string& s) { settings_file = s; }
    const my_string& get_engine_dir() const { return engine_dir; }
    const my_string& get_html_result_file() const { return html_result_file; }
    void set_html_result_file(const my_string& s) { html_result_file = s; }
    const my_string& get_tree_file() const { return tree_file; }
    void set_tree_file(const my_string& s) { tree_file = s; }
    const my_string& get_js_file() const { return js_file; }
    void set_js_file(const my_string& s) { js_file = s; }
    const my_string& get_main_file() const { return main_file; }
    void set_main_file(const my_string& s) { main_file = s; }
    const my_string& get_style_sheet_file() const { return style_sheet_file; }
    void set_style_sheet_file(const my_string& s) { style_sheet_file = s; }
    const my_string& get_tree_script_file() const { return tree_script_file; }
    void set_tree_script_file(const my_string& s) { tree_script_file = s; }
    const my_string& get_run_id() const { return run_id; }
    const my_string& get_graphics_folder() const { return graphics_folder; }
    void set_graphics_folder(const my_string& s) { graphics_folder = s; }
    // The four null-distribution file names, i = 0 to 3.
    const my_string& get_null_distrib_file(int i) const { return null_distrib_files[i]; }
    void set_null_distrib_file(int i, const my_string& s) { null_distrib_files[i] = s; }
    const my_string& get_spare_name() const { return spare_name; }
    void set_spare_name(const my_string& s) { spare_name = s; }
    const my_string& get_ld_histogram_file() const { return ld_histogram_file; }
    void set_ld_histogram_file(const my_string& s) { ld_histogram_file = s; }
    const my_string& get_spare_name2() const { return spare_name2; }
    void set_spare_name2(const my_string& s) { spare_name2 = s; }
    const my_string& get_sim_file_name_for_fdist2() const { return SimFileNameForFDist2; }
    void set_sim_file_name_for_fdist2(const my_string& s) { SimFileNameForFDist2 = s; }

    // Whether the analysis of `bit` is scheduled in TaskNumber; dropping it
    // clears the bit.
    bool has_task(TaskBit bit) const { return (TaskNumber & bit) != 0; }
    void drop_task(TaskBit bit) { TaskNumber &= ~static_cast<int>(bit); }

    // ---- Options read from the settings file (keys 1-102, always assigned) ----
    int TaskNumber = 0;
    int XMLOutput = 0;
    double DeletionWeight = 0.0;
    double TransitionWeight = 0.0;
    double TranversionWeight = 0.0;
    int ComputeSumStatsWithinGroups = 0;
    int InferHaplotypeDefinitionFromDistanceMatrix = 0;
    int EliminateRedondHaplodefs = 0;
    double AllowedLevelOfMissingData = 0.0;
    int GameticPhaseIsKnown = 0;
    int HardyWeinbergTestType = 0;
    int MakeHWExactTest = 0;
    int MarkovChainStepsHW = 0;
    int MarkovChainDememorisationStepsHW = 0;
    double PrecisionOnPValueHW = 0.0; // also the Hardy-Weinberg standard-deviation slot
    int SignificanceLevelHW = 0;
    int TypeOfTestHW = 0;
    int LinkageDisequilibriumTestType = 0;
    int MakeExactTestLD = 0;
    int MarkovChainStepsLD = 0;
    int MarkovChainDememorisationStepsLD = 0;
    double PrecisionOnPValueLD = 0.0; // also the linkage-disequilibrium standard-deviation slot
    double SignificanceLevelLD = 0.0;
    int PrintFlagHistogramLD = 0;
    int InitialCondEMLD = 0;
    int ComputeDvalues = 0;
    int ComputeStandardDiversityIndices = 0;
    char ComputeAllAlleleFreqs = 0;
    int DistanceMethod = 0;
    double GammaAValue = 0.0;
    int PrintHaplDistMat = 0;
    int ComputeTheta = 0;
    int PrintPopDistMat = 0;
    int MismatchDistanceMethod = 0;
    char MismatchDemogExp = 0;
    char MismatchSpatialExp = 0;
    int MismatchSpatialExpNumParams = 0;
    double MismatchGammaAValue = 0.0;
    int NumBootExpDem = 0;
    int InitialConditionsEM = 0;
    int MaximumNumOfIterationsEM = 0;
    int RecessiveAllelesEM = 0;
    int CompactHaplotypeDataBaseEM = 0;
    int NumBootstrapReplicatesEM = 0;
    int NumInitCondBootstrapEM = 0;
    int ComputeAllSubHaplotypesEM = 0;
    int ComputeAllHaplotypesEM = 0; // also set by the key EMEstimHaplFreqs
    int ComputeAllAllelesEM = 0;
    double EpsilonValue = 0.0;
    double FrequencyThreshold = 0.0;
    int ComputeConventionalFST = 0;
    int IncludeIndividualLevel = 0;
    int HaplAMOVA = 0;
    int LocByLocAMOVA = 0;
    int PopSpecificFST = 0;
    int PopSpecificFIS = 0;
    int ComputeDistanceMatrixAMOVA = 0;
    int DistanceMethodAMOVA = 0;
    double GammaAValueAMOVA = 0.0;
    int PrintDistanceMatrix = 0;
    int TestSignificancePairewiseFST = 0;
    int NumPermutationsFST = 0;
    int Divergencetime = 0;
    int ComputePairwiseFST = 0;
    int ComputeDeltaMuSqr = 0;
    double FSTSignifLevel = 0.0;
    int TestSignificanceAMOVA = 0;
    int NumPermutationsAMOVA = 0;
    int NumPermutPopDiff = 0;
    int NumDememoPopDiff = 0;
    double PrecProbPopDiff = 0.0;
    int PrintHistoPopDiff = 0;
    double SignLevelPopDiff = 0.0;
    int DetectSelectedLoci = 0;
    int UseHierarchicalIslandModel = 0;
    int NumberOfGroupsForFDist2 = 0;
    int NumberOfDemesForFDist2 = 0;
    int NumberOfSimsForFDist2 = 0;
    int UseSimFileForFDist2 = 0;
    my_string SimFileNameForFDist2;
    double TargetHetLowBound = 0.0;
    double TargetHetHighBound = 0.0;
    double MinDafFreq = 0.0;
    int IterativeProcForFDist2 = 0;
    int EwensWattersonHomozygosityTest = 0;
    int NumIterationsNeutralityTests = 0;
    int NumSimulFuTest = 0;
    int NumPermMantel = 0;
    int IsFontKnown = 0;
    int NbFrontSegments = 0;
    double SegmentLength = 0.0;
    int NumOfGroups = 0;
    int DiffusionMode = 0;
    int NbFrontPerm = 0;
    int PrintFstVals = 0;
    int PrintConcestryCoeff = 0;
    int PrintSlatkinsDist = 0;
    int PrintMissIntermatchs = 0;
    int UnequalPopSizeDiv = 0;
    int PrintMinSpannNetworkPop = 0;
    int PrintMinSpannNetworkGlob = 0;
    int KeepNullDistrib = 0;
    // ---- Keys 103-122: assigned only when the file supplies them ----
    int EMEstimateInbreedingCoeff = 0;
    double EMInbreedingFixedVal = 0.0;
    int EMUseZipper = 0;
    int EMWinSize = 0;
    int EMLociRandOrder = 0;
    int EMInbreedingEachLocus = 0;
    int EMCheckPhenRedundancy = 0;
    int EMCompGamPhaseForAllInitConds = 0;
    int EMNumZipRandOrders = 0;
    int GibbsInferGamPhase = 0;
    int GibbsBurnIn = 0;
    int GibbsSamplingInterval = 0;
    int GibbsNumSamples = 0;
    double GibbsAlphaInitValue = 0.0;
    double GibbsEpsilonValue = 0.0;
    double GibbsGamma = 0.0;
    int GibbsHetSiteInfluenceZone = 0;
    double GibbsPercentageOfRecSteps = 0.0;
    int GibbsOutputGamPhase = 0;

    // ---- Project facts (copied in by the project run) ----
    TDataType data_type = FREQUENCY;
    int genotypic_data = 0;
    int gametic_phase = 0;

    // ---- Links to the current project's parts ----
    Samples* current_samples = nullptr;     // not owned: the samples of the current pass
    Structure* current_structure = nullptr; // not owned: the group structure
    DistMat* current_dist_mat = nullptr;    // not owned: the distance matrix
    Haplo_DB* current_haplo_list = nullptr; // not owned: the haplotype list
    TAlleleDB* allele_db_ptr = nullptr;     // not owned: the project's allele database
    bool selection_scan_running = false;

    // ---- Switches and working slots ----
    // 1 when any EM or Gibbs estimation of haplotypes is asked for.
    int haplotype_estimation = 1;
    // The run list's append switch: result files are appended to while set.
    int append_results = 1;
    // Per-sample sections of the result document are written while set.
    int print_sample_sections = 1;
    // The header blocks of the EM phase estimation are written while set;
    // the re-estimation of haplotype frequencies for the AMOVA clears it.
    int print_em_results = 1;
    double hw_pvalue_slot = 1.0; // P-value of the last Hardy-Weinberg test
    double ld_pvalue_slot = 1.0; // P-value of the last linkage-disequilibrium test
    // The steps to ask for when the chain of the last Hardy-Weinberg or
    // linkage-disequilibrium test was too short for its s.d.; 0 when it was
    // long enough, or the test ran independent batches.
    long hw_steps_needed_slot = 0;
    long ld_steps_needed_slot = 0;
    // Window size of the Gibbs phase estimation; no settings-file key sets it.
    int gibbs_window_size = 0;

    // ---- File names of the current project's results ----
    my_string result_folder;
    my_string result_file;
    my_string backup_file;
    my_string project_file;
    my_string project_dir;
    my_string settings_file;
    my_string engine_dir;
    my_string html_result_file;
    my_string tree_file;
    my_string js_file;
    my_string main_file;
    my_string style_sheet_file;
    my_string tree_script_file;
    my_string run_id;
    my_string graphics_folder;
    my_string null_distrib_files[4];
    my_string spare_name;
    my_string ld_histogram_file;
    my_string spare_name2;

    // ---- Shared by the whole process ----
    // These statics belong to the run-list loop and the project run; an
    // analysis never names them (it is handed the settings object, paths
    // and counts as parameters; tools/check_layers.sh enforces it).
    static double global_work_to_do;
    static double global_work_done;
    static my_string message;
    static my_string old_message;
    static bool old_message_complete; // the last line printed showed 100 %
    static int num_proj_done;
    static my_string input_file; // path of the project file being run
    static my_string gibbs_BatchFilename;

  private:
    std::fstream* result_stream = nullptr; // not owned: the result document
    int stop_flag = 0;
    // The reads of is_stop since stop_from_read, and the read from which the run is to stop (0:
    // none).
    mutable long stop_reads = 0;
    long stop_at_read = 0;
    // The WARNING detail of a MarkovChainStepsLD value that the last reading
    // refused, until settle_project_defaults says the default it takes.
    my_string ld_steps_refusal;
    // The keys 1-102 that the last reading found absent, in reading order,
    // and the file as the user named it, until report_absent_keys says
    // those that the run's analyses read.
    std::vector<std::string> absent_keys;
    my_string absent_keys_file;
    std::vector<std::unique_ptr<std::ofstream>> phase_streams; // owned
    std::vector<my_string> phase_file_names;
    my_string phase_work_path;
    SideFiles* side_files = nullptr; // not owned: the side files of the run under way
};

// True when `run` is given and its run is to stop (settings::is_stop): what
// the long loops of the readers and of the data's preparation read, whose
// data carry a pointer to the run's settings that may be null.
inline bool run_is_stopped(const settings* run) {
    return run != nullptr && run->is_stop() != 0;
}

// A loop over the gene copies of a sample reads the stop once every this many
// copies: a read per fraction of a millisecond of the slowest such loop, so
// that a stop ends it within a second whatever the counts, at no cost worth
// counting.
inline constexpr long kCopiesBetweenStopReads = 1L << 16;

// True when `copy` (counted from 0) is one at which a loop over gene copies
// reads the stop, and `run`'s run is to stop.
inline bool run_is_stopped_at(const settings* run, long copy) {
    return copy % kCopiesBetweenStopReads == 0 && run_is_stopped(run);
}

// The stop reads of a walk whose steps have no index of their own (the nodes
// of a genealogy met in a recursion, the events of a coalescent): each call
// of stopped() counts one step and reads the stop of `run` at every
// kCopiesBetweenStopReads-th, and once it has read it every later call says
// so without reading it again. A null run never stops.
class StopReads {
  public:
    explicit StopReads(const settings* run) : run_(run) {}
    [[nodiscard]] bool stopped() {
        if (!stopped_ && run_is_stopped_at(run_, ++steps_)) {
            stopped_ = true;
        }
        return stopped_;
    }
    // Whether a read has found the stop, without counting a step.
    [[nodiscard]] bool has_stopped() const { return stopped_; }

  private:
    const settings* run_; // not owned
    long steps_ = 0;
    bool stopped_ = false;
};

// Gives `v` n elements of value T{}, one per gene copy: the memory is taken
// at once (a failure throws std::bad_alloc), then filled in parts between
// which the stop of `run` is read, since filling gigabytes takes seconds.
// False, `v` then shorter, once the run is to stop; the first part is
// always filled, so that a vector of one part is filled as by assign.
template <class T>
[[nodiscard]] bool assign_in_parts(std::vector<T>& v, std::size_t n, const settings* run) {
    v.clear();
    v.reserve(n);
    while (v.size() < n) {
        if (!v.empty() && run_is_stopped(run)) {
            return false;
        }
        const std::size_t part = static_cast<std::size_t>(kCopiesBetweenStopReads) * 16;
        v.resize(v.size() + std::min(part, n - v.size()));
    }
    return true;
}

// The line rule of the settings reader: the value of the first line whose text
// before its first '=' (without surrounding blanks) is exactly `key`; comment
// lines (first non-blank character '#') never count. The value is the text
// after the '=', ending before line position `size`; a line ending in CR LF
// is read without its CR. 1 when a line supplied a non-empty value; 0 (and an
// empty value) otherwise, or when the file cannot be opened.
[[nodiscard]] int GetPrivateProfileString(const char* key, my_string& value, const int& size,
                                          const char* file);
// The two halves of that rule: the lines of a settings file, read once (a
// file that cannot be opened or is no regular file has none, and the lines
// end before one longer than MAX_SOURCE_LINE; a file whose reading fails has
// none either, after an ERROR report that names it, and sets `read_failed`
// when given), and the lookup of one key in them.
std::vector<std::string> read_settings_lines(const char* file, bool* read_failed = nullptr);
// The key of the settings file that a text which names no key most resembles:
// the one it matches but for the case of its letters, else the nearest within
// two edits (a letter put in, left out or changed, or two neighbours
// swapped), letter case aside, the first in reading order on a tie; empty when
// none is that close.
std::string close_settings_key(const std::string& text);
[[nodiscard]] int find_settings_value(const std::vector<std::string>& lines, const char* key,
                                      my_string& value, const int& size);
// The same into a caller's buffer of at least `size` characters; the section
// and default arguments take no part.
int GetPrivateProfileString(const char* section, const char* key, const char* default_text,
                            char* value, const int& size, const char* file);
// Writes "key=value" and a line end to `out` and flushes it; returns 0.
int aWritePrivateProfileString(const char* key, const char* value, std::ostream& out);
int GetPrivateProfileSection(const char* section, char* value, const int& size, const char* file);
void Listen2World();
