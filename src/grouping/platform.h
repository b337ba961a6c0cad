// The grouping driver's layer over the operating system: starting an engine
// program as a separate process without a shell and with its standard
// streams on the null device, asking whether it has ended, stopping it,
// sleeping, and the file operations of the exchange (existence, removal,
// copy, and the removal of the engine's work result folder). Nothing here
// knows the driver's types; it owns no state beyond the processes it starts,
// which its caller must see ended (waitForProcess) or stop (stopProcess).
#pragma once

#include <string>
#include <vector>

namespace grouping {

// A started process, or none.
using ProcessId = int;
inline constexpr ProcessId NO_PROCESS = -1;

// Starts the program at the absolute path `program` with the argument vector
// `arguments` (the first is the program's own name), standard input, output
// and error on the null device. The arguments reach the program unchanged:
// no shell reads them and no search path is consulted. NO_PROCESS when the
// path is not absolute, names no executable file, or the start failed.
[[nodiscard]] ProcessId startHidden(const std::string& program,
                                    const std::vector<std::string>& arguments);

// What a look at a started process found. Once `ended`, the process has been
// reaped and its id must not be used again.
struct ProcessState {
    bool ended = false;
    bool signalled = false; // ended by a signal, whose number is `status`
    int status = 0;         // the exit status, or the signal number
};

// Looks without waiting.
ProcessState pollProcess(ProcessId process);

// Waits until the process ends, and at most `limit_ms` milliseconds: the
// system tells of the end when it happens where it can (a process
// descriptor), else the process is looked at every `look_interval_ms`.
// The state says whether it ended (and was reaped) within the limit.
ProcessState waitForProcess(ProcessId process, long long limit_ms, int look_interval_ms);

// Stops the process at once and reaps it.
void stopProcess(ProcessId process);

void sleepMilliseconds(int milliseconds);

// Whether a status query of the name succeeds.
bool pathExists(const char* name);
// Removes a file (or a link, never its target); false when it could not.
bool removeFile(const char* name);
// Copies a file byte for byte, replacing the target; false when it could not.
bool copyFile(const char* from, const char* to);

// Removes the engine's result folder of the work project, "proj_AMO.res" in
// the working directory, with everything in it. A link of that name loses
// the link only; nothing outside the folder is ever followed. Failures are
// silent: a folder left behind harms no later run.
void removeEngineResultFolder();
inline constexpr const char* ENGINE_RESULT_FOLDER = "proj_AMO.res";

// The folder of the running program's executable, absolute; empty when the
// system does not tell it.
std::string ownExecutableFolder();

// Opens the folder and takes an exclusive lock (flock) on it, waiting while
// another process holds it: the lock under which the engine and the driver
// rewrite a folder's register of work files. The handle to give
// unlockFolder, or -1 when the folder cannot be opened or locked.
[[nodiscard]] int lockFolder(const char* folder);
// Releases the lock and closes the folder; -1 is no lock.
void unlockFolder(int handle);

} // namespace grouping
