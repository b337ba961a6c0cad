// How the grouping driver reads its inputs and writes its files in the
// working directory. Inputs (the batch file, the geographic file, the input
// project) are read only when they are regular files: a pipe, a folder or a
// device is refused without being opened. Every file the driver writes goes
// through writeWholeFile: written whole under a temporary name beside its
// own (created anew, so nothing that stood there is written through) and
// put in place only when complete, replacing a file or a link under the
// name and never writing through the link; a failed write leaves the name
// as it was and no temporary file. The two logs, which grow line by line
// while the run goes on, are created anew the same way (openNewFile). Every
// file is written through the descriptor that created it, whatever the
// umask leaves of the owner's rights on it, and every descriptor opened here
// closes on exec. Work files are also entered in the register of work
// files, and count as written only once they are.
#pragma once

#include <fstream>
#include <istream>
#include <string>

namespace grouping {

// What stands under the name of an input file.
enum class InputKind {
    Absent,     // nothing, or nothing that a status query reaches
    Regular,    // a regular file (a link to one counts as one)
    NotRegular, // a folder, a pipe, a device: never read
};
InputKind inputKind(const char* name);

// Reads the whole regular file byte for byte into `bytes`, for a copy or a
// checksum; false (bytes empty) when the name is no regular file or it
// cannot be read.
[[nodiscard]] bool readWholeFile(const char* name, std::string& bytes);
// Opens the regular text file of the name for reading as the stream goes,
// from after a UTF-8 byte order mark at its start (skipByteOrderMark); false
// (the stream closed) when the name is no regular file or cannot be opened.
[[nodiscard]] bool openInputFile(std::ifstream& in, const char* name);
// Passes over a UTF-8 byte order mark (the bytes EF BB BF, which several
// text editors write at the start of a text file) at the read position of
// `in`, where a text file starts (a reader that rewinds its stream calls it
// again): the file then reads as the same file without it. Anything else is
// left unread, and the stream's state is never changed.
void skipByteOrderMark(std::istream& in);

// Writes `bytes` as the whole file of the name, put in place once complete;
// false when it could not be written, the name then left as it was.
[[nodiscard]] bool writeWholeFile(const char* name, const std::string& bytes);

// writeWholeFile for a work file, which is then entered in the register of
// work files, the check, the write and the entry under one hold of the
// register's lock (replaceWorkFile); false, and no file of this write left
// under the name, when it could not be written or entered, or when a file
// that no run wrote stands under the name (it is left as it is).
[[nodiscard]] bool writeWorkFile(const char* name, const std::string& bytes);

// Opens a new, empty file of the name for writing as the run goes on: a
// file or a link under the name is removed first (a link's target is never
// touched); a folder there is left and the open fails. False when the file
// cannot be created.
[[nodiscard]] bool openNewFile(std::ofstream& out, const char* name);

} // namespace grouping
