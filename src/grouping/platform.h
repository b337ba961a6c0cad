// The grouping driver's layer over the operating system: starting an engine
// program as a separate process without a shell and with its standard
// streams on the null device, asking whether it has ended, stopping it,
// sleeping, the stop requests that SIGINT, SIGTERM and SIGHUP make during a
// search, and the file operations of the driver (existence, the kind of a
// file, exclusive creation, renaming, removal, and the removal of the
// engine's work result folder). Nothing here knows the driver's types; it
// owns no state beyond the processes it starts, which its caller must see
// ended (waitForProcess) or stop (stopProcess), and the note of a stop
// request with the pipe that carries it to the waits.
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace grouping {

// A started process, or none.
using ProcessId = int;
inline constexpr ProcessId NO_PROCESS = -1;

// Starts the program at the absolute path `program` with the argument vector
// `arguments` (the first is the program's own name), standard input, output
// and error on the null device and no other descriptor open, whatever the
// driver itself inherited. The arguments reach the program unchanged:
// no shell reads them and no search path is consulted. NO_PROCESS when the
// path is not absolute, names no executable file, or the start failed.
[[nodiscard]] ProcessId startHidden(const std::string& program,
                                    const std::vector<std::string>& arguments);

// startHidden's way where the C library's posix_spawn cannot close the
// descriptors in the child (glibc before 2.34; the build's check of the C
// library decides): fork, and the child closes them itself before exec. The
// same contract, a failed exec included. Built on every system, so that its
// tests run everywhere.
[[nodiscard]] ProcessId startHiddenByFork(const std::string& program,
                                          const std::vector<std::string>& arguments);

// What a look at a started process found. Once `ended`, the process has been
// reaped and its id must not be used again.
struct ProcessState {
    bool ended = false;
    bool signalled = false;      // ended by a signal, whose number is `status`
    int status = 0;              // the exit status, or the signal number
    bool stop_requested = false; // the wait ended early on a stop request
};

// Looks without waiting.
ProcessState pollProcess(ProcessId process);

// Waits until the process ends, and at most `limit_ms` milliseconds: the
// system tells of the end when it happens where it can (a process
// descriptor), else the process is looked at every `look_interval_ms`. A
// stop request (catchStopSignals) ends the wait at once, with the process
// still running and `stop_requested` set. The state says whether it ended
// (and was reaped) within the limit.
ProcessState waitForProcess(ProcessId process, long long limit_ms, int look_interval_ms);

// Stops the process and reaps it: asks it to end (SIGTERM), gives it
// `grace_ms` milliseconds to do so, then ends it (SIGKILL). Returns only
// once the process is gone: true when it ended within the grace, false when
// SIGKILL ended it.
bool stopProcess(ProcessId process, int grace_ms);

// ---- Stop requests ----
// While caught, SIGINT, SIGTERM and SIGHUP do nothing but note the request
// (the signal's number, and a byte on a pipe that waitForProcess watches);
// the driver looks at the note where it waits for an engine and between the
// steps of its search, stops its engine, removes its work files and ends.
// Engine programs started meanwhile get the default actions back.

// Catches the three signals and forgets any earlier request. A signal that
// is ignored (as nohup ignores SIGHUP) stays ignored; one that is blocked (a
// program that blocked it started the driver) is let in, so that a request
// sent before is noted at once.
void catchStopSignals();
// Gives the three signals back the actions they had before catchStopSignals.
void releaseStopSignals();
// The last look at a stop request: true once it has given the three signals
// back their earlier actions, as releaseStopSignals does; false when a
// request came first (they then stay caught). The look and the release are
// one step, so that no request is noted once the driver has looked for the
// last time: one that comes from then on meets the earlier action (by
// default the driver ends by the signal).
[[nodiscard]] bool releaseStopSignalsUnlessStopped();
// Ignores SIGPIPE from now on, for the whole run: a console that goes away
// (the reader of a pipe, which the same Ctrl-C ends) makes the driver's
// writes to it fail, and its stream go bad, instead of ending the driver
// before it has stopped its engine and removed its work files.
void keepRunningWithoutConsole();
// Whether a caught signal asked the driver to stop.
bool stopRequested();
// The number of the signal that asked, 0 when none did.
int stopSignal();

void sleepMilliseconds(int milliseconds);

// Whether a status query of the name succeeds.
bool pathExists(const char* name);
// Whether the name leads to a regular file (a link is followed): a folder, a
// pipe or a device never is, and is never opened to find out.
bool isRegularFile(const char* name);
// Whether anything, a link included, stands under the name.
bool nameIsTaken(const char* name);
// The whole second of the file system's clock now, as the times of the
// files it changes read (in seconds since 1970).
long long fileClockSecond();
// Whether the regular file of the name (not a link) was last changed (its
// contents, name or entry) in the given second of fileClockSecond or
// later.
bool changedSince(const char* name, long long second);

// ---- Descriptors ----
// Every descriptor the driver opens closes on exec, so that no engine it
// starts inherits a file or a lock of the driver. A file the driver writes is
// written through the descriptor that created it: opening it again by name
// or through /proc would check its mode anew, and a umask without the
// owner's write bit (0222) would then refuse the write.

// Creates a new, empty file under the name for writing, only when nothing
// (not even a link) stands there; its open descriptor, or -1.
[[nodiscard]] int createNewFile(const char* name);
// Opens the regular file of the name for reading (a link is followed; a
// folder, a pipe or a device is refused without waiting); its descriptor, or
// -1.
[[nodiscard]] int openForReading(const char* name);
// Reads all that is left of the descriptor into `bytes`; false on a read
// error.
[[nodiscard]] bool readAll(int fd, std::string& bytes);
// Writes all the bytes through the descriptor; false when the system wrote
// fewer (a full disk, a file size limit).
[[nodiscard]] bool writeAll(int fd, const std::string& bytes);
// Closes the descriptor; false when the close reported an error (a write
// that the file system could not complete). -1 is no descriptor.
bool closeDescriptor(int fd);
// Makes the stream write through the open descriptor, which it then owns
// (closing the stream closes it); false, with the descriptor closed, when the
// stream cannot take it.
[[nodiscard]] bool attachStream(std::ofstream& out, int fd);
// The same for a stream that reads through the descriptor.
[[nodiscard]] bool attachStream(std::ifstream& in, int fd);
// Puts the file `from` in place under the name `to`, replacing a file or a
// link there (never writing through it); false when it could not.
[[nodiscard]] bool renameFile(const char* from, const char* to);
// Removes a file (or a link, never its target); false when it could not.
bool removeFile(const char* name);

// Makes the folder under the name, when nothing stands there, with its
// owner's read, write and search rights whatever the umask (as the engine
// makes the folders it writes into); false when it could not, or when the
// name is taken.
[[nodiscard]] bool makeFolder(const char* name);
// The identity of the folder under the name, never followed when it is a
// link: its device and inode number and, where the file system keeps one, its
// birth time, "dev:ino[:seconds.nanoseconds]" (the form in which the engine
// enters the files that its runs hold). Empty when no folder stands there.
[[nodiscard]] std::string folderIdentity(const char* name);

// Removes the engine's result folder of the work project, "proj_AMO.res" in
// the working directory, with everything in it. A link of that name loses
// the link only; nothing outside the folder is ever followed. Failures are
// silent: a folder left behind harms no later run.
void removeEngineResultFolder();
inline constexpr const char* ENGINE_RESULT_FOLDER = "proj_AMO.res";

// The folder of the running program's executable, absolute; empty when the
// system does not tell it.
std::string ownExecutableFolder();

// Opens the folder and takes an exclusive lock (flock) on it: the lock
// under which the engine and the driver rewrite a folder's register of work
// files. While another process holds it, the driver waits, trying it soon
// at first and then every kFolderLockLookMs: `waiting`, when given, is
// called once the wait has lasted kFolderLockSayMs, and a stop request
// (catchStopSignals) ends the wait, also one that begins after the request.
// The handle to give unlockFolder; -1 when the folder cannot be opened or
// locked; kFolderLockStopped when a stop request ended the wait, with
// nothing held.
[[nodiscard]] int lockFolder(const char* folder, const std::function<void()>& waiting = {});
inline constexpr int kFolderLockStopped = -2;
inline constexpr int kFolderLockLookMs = 100;
inline constexpr int kFolderLockSayMs = 1000;
// Releases the lock and closes the folder; -1 is no lock.
void unlockFolder(int handle);

// What trying the driver's run lock found.
enum class RunLockState {
    Held,    // this driver now holds the lock
    InUse,   // another process holds it
    NotOurs, // a link, a folder or anything but a regular file stands under the name
    Failed,  // the file cannot be created or opened, or the system refuses the lock
};
// Tries, without waiting, the exclusive lock (flock) on the lock file of the
// name in the working directory, created empty when absent and never
// written: the lock that one grouping driver holds on its working directory
// for its whole run. On Held, `handle` is the open lock file, whose lock goes
// when the process ends (or with unlockFolder); on Failed, `error` says the
// system's reason. A lock taken where the file system cannot lock (some
// network file systems) is Failed, never InUse.
[[nodiscard]] RunLockState tryRunLock(const char* name, int& handle, std::string& error);

} // namespace grouping
