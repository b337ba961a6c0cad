// The work files of the engine: the files it writes under fixed names in the
// working folder or the engine folder (run list, settings copy, ini file,
// seed record, completion markers, exploration lists, distance sums). A
// register in each such folder (WORK_FILE_REGISTER) keeps the size and a
// checksum of every work file that a run wrote there. A work file is written
// or removed only while nothing stands under its name, or while the file
// there is still the very file that a run wrote: a user's file that happens
// to bear a work name is never replaced, truncated or removed. The grouping
// driver keeps the same register, in the same form, with code of its own.
// Nothing here owns state between calls: the register is the file.
#pragma once

#include <string>

// The register's name in each folder that holds work files.
inline constexpr const char* WORK_FILE_REGISTER = ".varnex_work_files";

// True when a work file may be written under `path`: nothing stands there,
// or a regular file that the register lists with its present size and
// checksum (a folder, a link or a device under the name never is).
[[nodiscard]] bool work_file_is_free(const std::string& path);

// Enters the file now at `path` in the register of its folder, once a run
// has written it. Nothing is entered when the register cannot be written
// (a later run then finds the file not free, and says so).
void note_work_file(const std::string& path);

// Writes `bytes` as the whole work file at `path` (through a temporary file
// that replaces it once complete) and enters it in the register: 1. 0, with
// nothing written, when the name is not free or the file cannot be written.
[[nodiscard]] int replace_work_file(const std::string& path, const std::string& bytes);

// Removes the work file at `path` when a run wrote it, and forgets it. A
// file that no run wrote stays as it is. True when no file of a run stands
// there any more.
bool remove_work_file(const std::string& path);
