// The engine's process-wide objects (besides E and _AOS_): the fifteen batch
// summary switches and their 28 output streams, the batch folder, the profile
// default strings, the engine directory, the distance-method names and the
// summary collector. The batch streams are this file's own; what the analyses
// write to them reaches the batch files only when a project is complete
// (ProjectBatchFiles); close_all_global_streams releases them.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/datatype.h"
#include "runenv/sumstat.h"

// The batch summary switches; 1 opens the switch's batch files.
extern int _GENE_DIVERSITY_;
extern int _NUCLEOTIDE_COMPOSITION_;
extern int _MOLECULAR_DIVERSITY_;
extern int _MISMATCH_;
extern int _THETA_;
extern int _LINKAGE_DISEQUILIBRIUM_;
extern int _HARDY_WEINBERG_;
extern int _TAJIMA_;
extern int _FU_FS_;
extern int _EWENS_WATTERSON_;
extern int _CHAKRABORTY_;
extern int _PAIRWISE_DIST_;
extern int _AMOVA_RES_;
extern int _ALLELE_FREQS_;
extern int _DETECT_SELECTION_;

// The batch folder: a text prefix put directly before every batch file name.
extern my_string _batch_dir;

// The batch summary streams: open while their switch is on and their file
// may be added to, else null. What is written to them waits in memory until
// the project is complete (ProjectBatchFiles).
extern std::ofstream* ofs_gen_div;
extern std::ofstream* ofs_nuc_comp;
extern std::ofstream* ofs_mol_div;
extern std::ofstream* ofs_mismatch;
extern std::ofstream* ofs_mismatch_sp3;
extern std::ofstream* ofs_mismatch_sp4;
extern std::ofstream* ofs_only_mismatch;
extern std::ofstream* ofs_theta;
extern std::ofstream* ofs_link_dis;
extern std::ofstream* ofs_link_dis_pro;
extern std::ofstream* ofs_link_dis_pro_inbreeding;
extern std::ofstream* ofs_distrib_LD;
extern std::ofstream* ofs_HW;
extern std::ofstream* ofs_tajima;
extern std::ofstream* ofs_fu_fs;
extern std::ofstream* ofs_ewens_watt;
extern std::ofstream* ofs_chakra;
extern std::ofstream* ofs_pairw_dist;
extern std::ofstream* ofs_FST_dist;
extern std::ofstream* ofs_varComp_dist;
extern std::ofstream* ofs_pairw_diffs;
extern std::ofstream* ofs_tau_uneq;
extern std::ofstream* ofs_concest;
extern std::ofstream* ofs_slatkins;
extern std::ofstream* ofs_NM_vals;
extern std::ofstream* ofs_amova_res;
extern std::ofstream* ofs_selection_res;
extern std::ofstream* ofs_allele_freqs;

// The profile default texts UsedHaplListDefault and RecessiveAlleleDefault
// are declared with the data type in foundation/datatype.h.
// The engine directory of the run (from the run list's first line).
extern my_string VarnexExeDirectory;
// The folder of the running engine program, with a final '/', where the
// build put the page files of the result browser; set by the program's
// entry, empty when the engine runs inside another program.
extern my_string EngineProgramDirectory;

// Display names of the distance methods, indexed by the method code; empty
// until initialize_varnex_global_objects() has run (row 9 stays empty).
inline constexpr int NB_DISTANCE_NAMES = 10;
extern my_string DistanceNames[NB_DISTANCE_NAMES];
// The row of DistanceNames that names the distance computed between the
// haplotypes of data of `type` under the distance method `method`, for every
// method number: DNA 1 to 6 their own rows, any other number pairwise
// differences (row 0); RFLP 1 proportion of differences (row 3), any other
// number differences (row 0); microsatellites 0 different allele sizes (row
// 7), any other number squared size differences (row 8); standard and
// frequency data different alleles, named as pairwise differences (row 0).
// -1 for any other data type.
[[nodiscard]] int distance_name_row(TDataType type, int method);

// Limits of "glbstreams.txt" and of the directory it is read from.
inline constexpr int MAX_BATCH_DIR_LENGTH = 799;
inline constexpr int MAX_SWITCH_LINE_LENGTH = 98;
inline constexpr int MAX_GLOBAL_FLAGS_DIR_LENGTH = 350;

// Clears the switches and reads "glbstreams.txt" from the directory prefix
// `dir` ("" for the working directory): line 1 the batch folder, then one
// switch name per line; LF or CR LF line ends. Only a regular file is read:
// a folder, a device or a pipe under the name switches nothing on, and is
// said on standard error and kept for the log as an unknown switch is.
void read_global_flags(const char* dir);
// Points _AOS_ at the reporter's log stream, fills DistanceNames and opens the
// batch files of the switches that are set. A batch stream keeps what the
// analyses write to it in memory until the project is complete
// (ProjectBatchFiles); its file is added to then, so nothing is
// created here: only "only_mismatch_sp.txt", which each process writes anew,
// is made empty now. A link, folder or other thing that is no regular file
// under a name is left as it is, never followed; a file that is not opened
// (that, or a file that cannot be added to, or a missing one in a folder
// where none can be made) gets no stream (its pointer stays null, so nothing
// is written for it), is named on standard error and kept for
// report_unopened_batch_files().
void initialize_varnex_global_objects();
// Reports through E (WARNING, code 59) each batch file that could not be
// opened and has not been reported yet in this process.
void report_unopened_batch_files();
// Reports through E (WARNING, code 59, place "read_global_flags()") each line
// of "glbstreams.txt" that names no switch (blank lines aside), naming the
// line and its text, once in this process; such a line is also said on
// standard error when the file is read.
void report_unknown_batch_switches();
// Empties the batch folder and closes every batch stream: lines that no
// complete project added are dropped.
void close_all_global_streams();
class SharedAppend;

// The batch files of one complete project, held to take its lines. The
// constructor opens each batch file that has lines of the project (or its
// header block) to take and locks it exclusively (SharedAppend::hold), in
// the order of the table of batch files, waiting while another process (a
// run that adds its lines) holds one; standard error names the file once
// the wait has lasted a moment. A file that nothing stands under yet is
// left for add(). A run waits for a file only while it holds the files
// before it in that order: a file that comes into being since (another run
// made it) is tried once, and when another process holds it, every lock
// goes and all are taken again in the order, the new file among them, so
// that runs that share a batch folder never wait for each other. `stop`,
// looked at while it waits, ends every wait: nothing is then held,
// stopped() says so, and add() adds nothing to any file, so a stop leaves
// every batch file as it was and makes none (a file that add() made before
// a wait that a stop ended is removed again while it is still empty and no
// other process holds it, remove_made_file_left_empty). Held before the project's
// result document takes its name, so that a stop during the wait is the
// stop of a project that is not complete. add() then holds the files that
// came into being since, makes the missing ones, and adds the lines that
// the project run wrote to each batch stream to its file: each file gets
// them in one piece, after the file's header block when they are the first
// lines that this process adds to it, under the file's lock, so that runs
// that add to one batch file at once, from any working folder, never cut,
// interleave or lose each other's lines. Where the file system takes no
// lock (file_system_takes_no_lock), the lines go in one write without it,
// and standard error and the log say so once for the run, with the reason.
// A file that cannot take them is said on standard error and in the log
// (WARNING, code 59) with the reason, and holds none of them; a file whose
// closing fails once every line was written is said so, and its lines
// stand. The files and their locks go with add() or the end of the object.
class ProjectBatchFiles {
  public:
    explicit ProjectBatchFiles(const std::function<bool()>& stop);
    ProjectBatchFiles(const ProjectBatchFiles&) = delete;
    ProjectBatchFiles& operator=(const ProjectBatchFiles&) = delete;
    ~ProjectBatchFiles();

    // True when a stop ended the wait for a file: no line is added.
    bool stopped() const { return stopped_; }
    // False when no line was added because a stop ended a wait (in the
    // constructor, or here for a file made since by another run, which the
    // log and standard error then say).
    [[nodiscard]] bool add();

  private:
    // Holds every file with lines to take, waiting in the order of the
    // table, from none held; false when a stop ended a wait.
    [[nodiscard]] bool hold_in_order();
    // Tries once each file with lines that is not held yet because nothing
    // stood under its name (made here with `make`); false when another
    // process holds one.
    [[nodiscard]] bool hold_the_rest(bool make);
    // Holds, besides those held by hold_in_order, every file with lines
    // (those that nothing stands under yet are made with `make`, else left):
    // false when a stop ended a wait.
    [[nodiscard]] bool hold_all(bool make);

    // Removes the files that add() made, once a stop has ended its wait,
    // each while it is still empty and no other process holds it.
    void remove_made_files();

    // A batch file that add() made: its path, device and inode number.
    struct MadeFile {
        std::string path;
        unsigned long long device;
        unsigned long long inode;
    };

    std::function<bool()> stop_;
    // One for each row of the table of batch files: the file held, or null.
    std::vector<std::unique_ptr<SharedAppend>> held_; // owned
    std::vector<MadeFile> made_;
    bool stopped_ = false;
};
// Adds the lines of the complete project to the batch files, as
// ProjectBatchFiles does when no stop ends its waits.
void add_project_batch_lines();
// Drops the lines that the batch streams hold, unadded: those of a project
// that did not complete (a stop, a failure before its result document took
// its name). Nothing is written to any file.
void drop_project_batch_lines();

// Takes the batch summary streams aside for as long as it lives: each one but
// `own` is null meanwhile, so that the computations run in that time (the
// simulated data sets of a scan, which no reader could tell from observed
// data) write no line, nor a part of one, to any batch file. The streams come
// back, open, when it ends.
class BatchStreamsAside {
  public:
    explicit BatchStreamsAside(std::ofstream* const* own = nullptr);
    ~BatchStreamsAside();
    BatchStreamsAside(const BatchStreamsAside&) = delete;
    BatchStreamsAside& operator=(const BatchStreamsAside&) = delete;

  private:
    std::vector<std::pair<std::ofstream**, std::ofstream*>> aside_;
};
