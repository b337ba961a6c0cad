// Adding a block of bytes to a file that several processes add to at once
// (the batch summary files, which runs from many working folders share):
// the block goes in whole, under a lock of the file. Defined in public.cpp,
// beside the other openings of files that a run adds to, whose rules it
// keeps.
#pragma once

#include <string>

#include "foundation/public.h"

// How append_whole ended: whether the file was opened (as open_append_file
// opens it) and its lock taken, whether every byte was added, and the
// system's error number of a failure (0 when none).
struct WholeAppend {
    AppendOpen opened = AppendOpen::FAILED;
    bool whole = false;
    int error = 0;
};
// Adds `bytes` to the end of the regular file at `path` in one piece, for
// files that several processes add to at once: the file is opened as
// open_append_file opens it (created when nothing stands there, never through
// a link) and locked exclusively (flock) until every byte is written, so
// that writers that take the same lock never interleave their bytes nor
// write among them. A write that fails part-way (a full disk) takes its
// part back before the lock goes: the file then holds none of the bytes.
[[nodiscard]] WholeAppend append_whole(const char* path, const std::string& bytes);
// Whether append_whole could add to `path`, found without creating or
// changing anything: OPENED for a regular file that opens to be added to, or
// for nothing under the name in a folder where a file can be made;
// NOT_A_FILE for a link, folder or other thing that is no regular file;
// FAILED otherwise.
[[nodiscard]] AppendOpen append_probe(const char* path);
