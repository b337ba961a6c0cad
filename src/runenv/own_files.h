// The temporary files of this process: a process-wide list of the paths of
// the work files that the engine itself created under fixed names (such as
// the translator's temporary project), so that a clean-up deletes a file
// under such a name only when this process made it, never a user's file that
// happens to bear the name. It owns only its list of paths.
#pragma once

#include "foundation/cstring.h"

// Notes that this process created the file at `path`.
void note_own_temporary_file(const my_string& path);
// Deletes the file at `path` when this process noted it as its own and it
// still exists, and forgets it; true when a file was deleted. A file of the
// same name that this process did not create is left as it is.
bool delete_own_temporary_file(const my_string& path);
// Deletes every file noted and still there, and forgets them all: the
// clean-up of a run that is stopped before its own clean-up.
void delete_all_own_temporary_files();
