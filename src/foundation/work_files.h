// The work files of the engine: the files it writes under fixed names in the
// working folder or the engine folder (run list, settings copy, ini file,
// seed record, completion markers, exploration lists, distance sums). A
// register in each such folder (WORK_FILE_REGISTER) keeps the size and a
// checksum of every work file that a run wrote there. A work file is written
// or removed only while nothing stands under its name, or while the file
// there is still the very file that a run wrote: a user's file that happens
// to bear a work name is never replaced, truncated or removed. The grouping
// driver keeps the same register, in the same form, with code of its own.
// Every read-edit-rewrite of a register happens while the process holds an
// exclusive lock (flock) on the register's folder (RegisterLock), released
// right after the rewrite: the engine and the driver take the same lock, so
// two processes that note files in one folder at once lose no entry. While
// another process holds it, the run waits, says so after a moment, and a
// stop signal ends the wait: the step that waited then changes nothing in
// the folder. Where the system refuses that lock, the register is rewritten
// without it, and standard output says so once for the folder. Nothing else
// here owns state between calls (but the folders whose lock a thread holds,
// so that it may take it again at once): the register is the file. RunLock,
// below, holds a working folder for one run of the engine.
//
// The register is input as much as output: it comes with a folder that a
// colleague hands over. Only an entry whose name is a plain file name (no
// separator, not "." or "..", not empty, no NUL byte) is ever joined to its
// folder, so no entry reaches a file outside it; every rewrite of a register
// drops the other entries (no run of either program writes one) unread.
//
// Each line after the header is one entry: its size field, its checksum
// field and the name, separated by tabs. Three kinds, which both programs
// (and builds that knew only the first two) read and keep as they stand:
// a work file (its size in bytes, its 64-bit FNV-1a checksum in hexadecimal);
// a work folder of the grouping driver ("folder", then the identity of the
// folder that the driver made, in the form of a held file's, or "-" as
// older builds wrote it, which proves nothing); a held work file
// (HeldWorkFile: "held", then the file's device and inode number and, where
// the file system keeps one, its birth time, "dev:ino[:seconds.nanoseconds]"),
// a file that a run holds while it stands, which no size or checksum can
// name since the run goes on writing it. The entry of a file or folder that
// no longer stands is dropped whenever the register is rewritten.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The register's name in each folder that holds work files.
inline constexpr const char* WORK_FILE_REGISTER = ".varnex_work_files";
// The lock file of the working folder that a run of the engine holds
// (RunLock); it is never written, removed or registered.
inline constexpr const char* kRunLockFile = ".varnex_run_lock";
// The lock file of a project's result folder ("<project>.res/") that a run
// of the engine holds while it runs or explores the project (RunLock, taken
// after that of the working folder); never written, removed or registered.
inline constexpr const char* kResultLockFile = ".varnex_result_lock";
// The lock file that a run of the grouping driver holds in its working
// directory; the engine never takes it, and never writes a file under it.
inline constexpr const char* kDriverRunLockFile = ".tarsel2_run_lock";

// The stem and extension of a series of names under which a held work file
// is made (HeldWorkFile): `stem` + `extension`, else `stem` + "_2" +
// `extension`, "_3" and so on.
struct HeldWorkName {
    const char* stem;
    const char* extension;
};
// The series of the held work files that the engine makes: a translation's
// temporary project (in the engine directory) and the result stream of its
// export (in the working directory). A file that a run left under a name of
// these series, or under a work name beside a final name (RunWorkFile), is
// the only kind ever removed as left by an ended run.
inline constexpr HeldWorkName kTranslationProjectSeries = {"dum_vxl", ".vxp"};
inline constexpr HeldWorkName kTranslationResultsSeries = {"trans_out", ".txt"};

// The names under which the engine and the grouping driver write their work
// files (and the driver its one work folder) in the folders where they run:
// the run list and the settings copy, the ini file, the completion markers
// of the three builds, the seed record, the project summary and the lists of
// an exploration, the translator's temporary project and result stream, the
// distance sums of the first-pass build, the driver's work project and the
// result folder of its engine runs.
inline constexpr const char* kWorkFileNames[] = {
    "vxl_run.txt",
    "vxl_run.vxs",
    "varnex.ini",
    "compfinished",
    "compfinished_final",
    "compfinished_final_nogeo",
    "randseed.txt",
    "vxl_pro.txt",
    "samples.txt",
    "groups.txt",
    "dum_vxl.vxp",
    "trans_out.txt",
    "nbgenecopies_forTARSEL.txt",
    "SSDWP_forTARSEL.txt",
    "SSDWI_forTARSEL.txt",
    "SSDP_forTARSEL.txt",
    "proj_AMO.vxp",
    "proj_AMO.res",
};

// True when both names reach one existing file or folder: the same name,
// another name of it, a link to it or another hard link. A name under which
// nothing stands reaches none.
[[nodiscard]] bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b);

// True when a file written at `path` would take the place of a file that the
// engine or the grouping driver keeps for itself: the register or a lock
// file of either program (in any folder), a file that the register of its
// folder lists, or a work name of kWorkFileNames in one of `run_folders`
// (the folders where the programs run: the working folder, the engine
// directory), whether or not a run has written it yet. Folders and files are
// compared by identity, so another name of the folder, or a link or another
// hard link to such a file, is caught as well.
[[nodiscard]] bool kept_by_the_programs(const std::string& path,
                                        const std::vector<std::string>& run_folders);

// True when the register of the folder is one of ours or absent: nothing
// stands under its name, or a regular file (not a link) that begins with the
// register's header line. A user's file, a folder, a link or a device there
// is no register: nothing may be entered, so a run stops before it starts.
[[nodiscard]] bool work_register_is_ours(const std::string& folder);

// True when a work file may be written under `path`: nothing stands there,
// or a regular file that the register lists with its present size and
// checksum (a folder, a link or a device under the name never is).
[[nodiscard]] bool work_file_is_free(const std::string& path);

// Enters the file now at `path` in the register of its folder, once a run
// has written it. Nothing is entered when the register cannot be written
// (a later run then finds the file not free, and says so), nor when a stop
// ends the wait for the register's lock (RegisterLock): false then.
bool note_work_file(const std::string& path);

// Writes `bytes` as the whole work file at `path` (through a temporary file
// that replaces it once complete) and enters it in the register: 1. 0, with
// nothing written, when the name is not free, the file cannot be written or
// a stop ends the wait for the register's lock.
[[nodiscard]] int replace_work_file(const std::string& path, const std::string& bytes);

// Removes the work file at `path` when a run wrote it, and forgets it. A
// file that no run wrote stays as it is, and so does every file when a stop
// ends the wait for the register's lock (`stopped`, when given, then says
// so). True when no file of a run stands there any more.
bool remove_work_file(const std::string& path, bool* stopped = nullptr);

// Removes the work files that runs which have ended left in the folder
// (SIGKILL, or a second, deliberate stop, ended them before they could):
// each file that the register lists as held (HeldWorkFile) under a name that
// a held work file is made under (a work name beside a final name, or a
// name of kTranslationProjectSeries or kTranslationResultsSeries) and that
// is still the very file entered (a regular file, not a link, of the entered
// device and inode) while no run holds its lock, and forgets them. A file
// under any other name, whatever its entry says, a file whose lock a run
// holds, from whatever pid namespace, a file that is not the one entered (an
// entry with an empty or malformed identity names none), and a file whose
// lock the system refuses stay as they are; so does every file when a stop
// ends the wait for the register's lock.
void remove_left_run_work_files(const std::string& folder);

// A work file that a run holds for as long as it stands: made new and empty
// under the first of its names under which nothing stands (created
// exclusively, so nothing is ever written through a link), with its owner's
// read and write rights whatever the umask (the run writes it through later
// openings by its name), locked (flock) through a descriptor that the object
// keeps open, and entered as held in the register of its folder. Before it is
// made, the work files that ended runs left in the folder go
// (remove_left_run_work_files). remove(), or the end of the object, removes
// the file while it is still the file made, and its entry; put_in_place()
// renames it; a register left with no entry goes too (an absent register and
// an empty one say the same). A run that SIGKILL ends leaves the file
// entered, and its lock goes with the process: that lock, which every
// process that shares the file system sees, tells a live run from an ended
// one where a process number would not (another pid namespace runs other
// processes under the same numbers, and numbers are used again). A file
// whose lock the system refuses is entered by its size and checksum instead,
// as other work files are, and so is never taken for one that a run left.
// The file is made under the register's lock: a stop that ends the wait for
// it makes none.
class HeldWorkFile {
  public:
    // The path to try at attempt n (0, 1, ...): a file that an ended run
    // left is removed only under the names of remove_left_run_work_files
    // (those of work_name_beside, or of a series below).
    using Names = std::function<std::string(int)>;
    explicit HeldWorkFile(const Names& names);
    // In `folder` (ending in a separator, or empty for the working
    // directory), under the first name of the series that no file, folder
    // or link has.
    HeldWorkFile(const std::string& folder, const HeldWorkName& series);
    HeldWorkFile(const HeldWorkFile&) = delete;
    HeldWorkFile& operator=(const HeldWorkFile&) = delete;
    ~HeldWorkFile() { remove(); }

    // False when no file could be made.
    bool made() const { return !path_.empty(); }
    // The file's path (empty when none was made, or once it is removed or
    // put in place).
    const std::string& path() const { return path_; }
    // Renames the file over `final_path` (a file or link there is replaced,
    // never followed), with the rights that the umask gives a new file:
    // true when it now stands there; false, with the file removed and the
    // final name left as it was, when it could not be renamed.
    [[nodiscard]] bool put_in_place(const std::string& final_path);
    void remove();

  private:
    void let_go();

    std::string path_;
    int fd_ = -1;       // owned: the open file, whose lock the run holds
    unsigned mode_ = 0; // the rights that the umask gives a new file
};

// A file of a run written under a work name beside its final name (the
// result document, its tree-menu data and a translation's output), put in
// place only when the run ends as it should: a run that is stopped or fails
// leaves the file under the final name as it was. The work name, final name
// + ".tmp" + process number + "_" + attempt, is a held work file
// (HeldWorkFile): commit() renames it over the final name; discard(), or the
// end of an object not committed, removes it. Either way its entry goes, so
// a run that ends leaves no trace of its work names; one that SIGKILL ended
// leaves them for the next held work file made in that folder to remove.
class RunWorkFile {
  public:
    explicit RunWorkFile(const std::string& final_path);
    RunWorkFile(const RunWorkFile&) = delete;
    RunWorkFile& operator=(const RunWorkFile&) = delete;

    // False when no work file could be created beside the final name.
    bool made() const { return file_.made(); }
    // The work name (empty when none was made, or after commit or discard).
    const std::string& path() const { return file_.path(); }
    const std::string& final_path() const { return final_path_; }
    // True when the work file now stands under the final name; false, with
    // the work file removed and the final name left as it was, when it
    // could not be renamed.
    [[nodiscard]] bool commit() { return file_.put_in_place(final_path_); }
    void discard() { file_.remove(); }

  private:
    std::string final_path_;
    HeldWorkFile file_;
};

// The call through which the locks of this file are taken (RunLock, the
// register's folder lock, the locks of held work files, both the run's own
// and the one that a later run tries, and the lock of a batch summary file
// that runs share, SharedAppend of shared_append.h): flock(2), unless a test
// has put a stand-in in its place (LockCallForTests). The batch file's lock
// goes as its descriptor is closed, through a CloseCall.
using LockCall = int (*)(int fd, int operation);
using CloseCall = int (*)(int fd);

// What trying an exclusive lock found.
enum class LockTried {
    held,   // the lock is now this process's
    busy,   // another open file holds it (or a stop ended the wait for it)
    failed, // the system refused the lock (its error number says why): no process may hold it
};

// How a wait for a lock goes: `stop`, when given, is looked at every
// RunLock::kStopLookMs and ends the wait as soon as it says that the run is
// to stop (a run that has caught a stop signal, whose system calls go on
// after it, so that a wait in flock would outlast the stop); `waiting`, when
// given, is called once, when the wait has lasted kSayLockWaitMs, to say
// what the run waits for. With `first_look_ms` above 0 the tries come that
// many milliseconds apart at first, twice as far apart after each, up to
// RunLock::kStopLookMs: for a lock that its holders keep for a moment only.
struct LockWait {
    std::function<bool()> stop;
    std::function<void()> waiting;
    int first_look_ms = 0;
};
inline constexpr int kSayLockWaitMs = 1000;

// The lock of a folder's register, held until the object goes: an exclusive
// lock (flock) on the folder itself, which the grouping driver takes too,
// under which every read-edit-rewrite of the register happens. A thread that
// holds it already (through an outer RegisterLock of the same folder, under
// whatever name) holds it again at once, so that a run may keep it over a
// series of steps that each take it. While another process holds it (a run
// of this program or of the driver rewriting the register, for a moment; a
// command such as `flock . sleep 20`, for longer) the run waits as its other
// waits go (hold_lock_unless): standard error names the folder once the wait
// has lasted kSayLockWaitMs, and a stop signal caught (caught_stop_signal of
// stop_signals.h) ends the wait, also one that begins after the stop. Then
// stopped() says so, nothing is held, and the caller changes nothing in the
// folder: no file is written, removed or entered. A folder that cannot be
// opened (no read right), or whose lock the system refuses, is not locked:
// its register is rewritten without the lock, and standard output says so
// once for the folder.
class RegisterLock {
  public:
    explicit RegisterLock(const std::filesystem::path& folder);
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;
    ~RegisterLock();

    // True when a stop ended the wait: nothing is held, and the folder's
    // files and register are to be left as they are.
    bool stopped() const { return stopped_; }

  private:
    int fd_ = -1;        // owned: the open folder whose lock this object took, or -1
    bool again_ = false; // held again, through an outer lock of this thread
    bool stopped_ = false;
    unsigned long long device_ = 0; // the folder's identity, while held
    unsigned long long inode_ = 0;
};

// Tries an exclusive lock on the open file `fd` without waiting; `error`
// gets the system's error number of a refusal, else 0.
[[nodiscard]] LockTried try_lock(int fd, int& error);
// Takes an exclusive lock on the open file `fd`, waiting as `wait` says
// while another open file holds it, trying it every RunLock::kStopLookMs:
// held; busy when `stop` ended the wait; failed when the system refuses the
// lock (`error` says why). `stop` is looked at after each try that finds the
// lock held, and again before the next one: a stop that comes while the run
// waits ends the wait, also when the lock is let go at the same moment.
[[nodiscard]] LockTried hold_lock_unless(int fd, const LockWait& wait, int& error);
// Closes `fd`, letting go of the lock it holds (close(2), or a test's
// stand-in): 0, or -1 with errno saying why the system reported a failure.
int close_locked(int fd);

// Holds a working folder for one run of the engine, from before the run
// checks its work names there until it ends: an exclusive lock (flock) on
// kRunLockFile in the folder, released when the object goes. A second run
// in the same folder waits until the first has ended, so runs never share
// the run list, the settings copy or the register's entries. A project's
// result folder is held alike, on kResultLockFile, while the project runs:
// a run of the project from another working folder waits, so runs never
// share a result folder. A run takes the lock of its working folder first,
// then that of each result folder in turn, never one while it waits for
// another of its own, so two runs never wait for each other. Construct,
// open, then hold (try_hold first, to say that the run waits).
class RunLock {
  public:
    // What opening the lock file found.
    enum class Opened {
        ready,      // the lock file is open
        not_ours,   // a link, or something that is no regular file, stands there
        unopenable, // it cannot be created or opened (the folder's rights, say)
    };
    // What trying the lock found: held (now this run's), busy (another
    // run holds it) or failed (the system refused it, error() says why: no
    // run may hold it).
    using Tried = LockTried;

    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock();

    // Opens (creating it, empty, when absent) the lock file of the folder:
    // for writing where its rights allow it, else for reading (it is never
    // written either way; a lock that the system keeps as a record lock, on
    // a network file system, may be taken only on a file open for writing).
    [[nodiscard]] Opened open(const std::string& folder, const char* lock_file = kRunLockFile);
    // Takes the lock when no other run holds it.
    [[nodiscard]] Tried try_hold();
    // Takes the lock, waiting until the run that holds it ends or `stop`,
    // looked at every kStopLookMs meanwhile, says that this run is to stop
    // (a run that has caught a stop signal, whose system calls go on after
    // it): held, busy when the wait was stopped, or failed when the system
    // refuses the lock (error() says why).
    [[nodiscard]] Tried hold_unless(const std::function<bool()>& stop);
    static constexpr int kStopLookMs = 100;
    // The system's error number (errno) of the last lock refused, or 0.
    int error() const { return error_; }

  private:
    int fd_ = -1;   // owned: the open lock file
    int error_ = 0; // of the last refused lock
};

// For tests only: while it lives, the locks of this file are taken through
// `call` in place of flock(2), so that a test can have the system refuse
// them, and a batch file's lock is let go through `close`, when given, in
// place of close(2), so that a test can have the closing fail; flock and
// close again when it goes. The engine never makes one.
class LockCallForTests {
  public:
    explicit LockCallForTests(LockCall call, CloseCall close = nullptr);
    LockCallForTests(const LockCallForTests&) = delete;
    LockCallForTests& operator=(const LockCallForTests&) = delete;
    ~LockCallForTests();

  private:
    LockCall before_;
    CloseCall close_before_;
};
