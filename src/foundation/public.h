// Small shared utilities of the engine: text-to-number and number-to-text
// conversions, string reversal, folder/file creation, deletion and copy, path
// tests. Nothing here owns state except the global INIFILE. (The header
// blocks of generated project files are written by projectfiles/generated_project.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/cstring.h"

// Number conversions. Each reads the number that starts the text after any
// leading white space: an optional sign and decimal digits (for reals also a
// fraction and an exponent introduced by e, E, d or D), stopping at the first
// character that cannot continue it. A text without digits gives 0; integers
// beyond the 32-bit range are clamped to it.
int my_atol(const char* text);
int my_atoi(const char* text);
double my_atof(const char* text);

// Base 10: writes the value ("%d") into buffer (12 characters at least) and
// returns it; any other base empties the buffer and returns null.
char* my_itoa(int value, char* buffer, int base);
// Reverses the text in place when its length is 1 to 3000 characters.
void my_strrev(char* text);

// Creates the folder with permissions rwxr-xr-x less the umask, and with
// the owner's read, write and search rights whatever the umask (see
// create_new_folder). 1 when it exists afterwards (an existing folder
// included, its rights left as they are), 0 on failure.
[[nodiscard]] int MY_CreateDirectory(const char* path);
// Creates the folder `path` for the run to write into: with every right
// less the umask, and with its owner's read, write and search rights
// whatever the umask, so that a run under a umask that takes them (0222,
// 0277) can write into the folder it made. True only when this call made
// the folder: a folder, file or link already under the name is left as it
// is (errno then says why).
[[nodiscard]] bool create_new_folder(const char* path);
// Removes the file. 1 when no file remains under the name (a missing file
// included), 0 when it could not be removed (the file is left untouched).
[[nodiscard]] int MY_DeleteFile(const char* path);
// Removes the regular file or the link standing under the name (the link
// itself: what it leads to stays); a folder, device, pipe or socket there is
// left as it is. True when a file or link was removed.
[[nodiscard]] bool remove_file_or_link(const char* path);
// Copies the source text file line by line to the destination (created anew
// as open_new_file creates it), each line whole and followed by a line end; the empty read at
// the end of the source adds one empty line. 0 when the source cannot be
// opened or is a folder (nothing is written), when a read of it fails or
// the copy cannot be written; 1 otherwise.
[[nodiscard]] int MY_CopyFile(const char* source, const char* destination);
// Whether the path names a regular file, links followed: a folder, a device
// such as /dev/zero or a pipe is none, and is never read as an input file.
bool is_regular_file_path(const char* path);
// Whether something other than a regular file stands under the path, links
// followed: a folder, a device or a pipe (false when nothing does). Such an
// input is refused before it is opened: a pipe would wait for a writer, a
// device may never end.
bool is_irregular_file_path(const char* path);
// Whether a file the user named is there: a regular file that opens, or
// anything else that exists (a folder, a device, a pipe), which its reader
// then refuses. A pipe is not opened here: that would wait for a writer.
bool named_file_is_there(const char* path);
// The path of an external input file as it may be read: the path itself when
// it names a regular file or nothing (opening it then fails as usual); an
// empty path, said in the log, when it names a folder or a device (which may
// never end).
my_string readable_input_path(const my_string& path);

// How read_bounded_line ended.
enum class BoundedLine {
    LINE,         // a line was read (its line end, if any, consumed)
    END_OF_INPUT, // nothing was left to read
    TOO_LONG,     // the line holds more than the limit: `line` holds its
                  // first `limit` characters and the stream stands inside it
    READ_ERROR,   // the system could not read the file (a disk or device
                  // error): the stream's badbit is set, and what `line`
                  // holds is not the file's
};
// Reads the next line, up to a line feed, into `line`, taking at most
// `limit` characters: a stream that never ends its line (a device, a
// corrupt file) is never read whole into memory. At the end of the input
// the stream's eofbit is set, as std::getline sets it. A read that fails
// sets the badbit, as the stream's own readers do, and throws nothing.
BoundedLine read_bounded_line(std::istream& in, std::string& line, std::size_t limit);

// True, after an ERROR report from `place` that names the file at `path`,
// when a read of `in` failed (its badbit: a disk or device error, which the
// stream's readers take for the end of the input). A reader calls it where
// it stops reading, so that a read error is never taken for a short file.
[[nodiscard]] bool report_read_error(const std::istream& in, const char* place,
                                     const my_string& path);

// How read_whole_file ended.
enum class WholeFile {
    READ,       // the whole file is in `bytes`
    UNOPENED,   // the file cannot be opened (nothing is reported)
    READ_ERROR, // its reading failed (reported, naming the file); `bytes` is empty
};
// Reads the whole text file at `path` into `bytes`, for a reader that parses
// it from memory, without a byte order mark at its start (kByteOrderMark): a
// read error then cannot cut the text short unseen (a reader that rewinds
// its stream clears the stream's record of such an error).
// A read error is reported as report_read_error does, from `place`.
[[nodiscard]] WholeFile read_whole_file(const my_string& path, std::string& bytes,
                                        const char* place);

// Reads the whole file byte for byte into `bytes`, a byte order mark
// included, for a copy: 1, or 0 when it cannot be opened or read (a folder
// is never read as an empty file).
[[nodiscard]] int MY_ReadFile(const char* path, std::string& bytes);
// Writes `bytes` as the whole content of `path` through a temporary file
// beside it, which replaces the old file only once it is complete (a link
// under the name is replaced, never followed): 1, or 0 when the file cannot
// be written, in which case an old file is left as it was and no temporary
// file remains.
[[nodiscard]] int MY_ReplaceFile(const char* path, const std::string& bytes);
// A UTF-8 byte order mark, the three bytes that several text editors write
// at the start of a text file. The readers take it there as nothing: a text
// file reads as the same file without it, with the same lines and line
// numbers. The same bytes further on are left to the readers.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Passes over a byte order mark at the read position of `in`, where a text
// file starts (a reader that rewinds its stream calls it again); anything
// else is left unread, and the stream's state is never changed.
void skip_byte_order_mark(std::istream& in);
// The same for a text read whole into memory: removes the mark from its start.
void drop_byte_order_mark(std::string& text);
// Opens `path` for reading, as std::ifstream::open does (`mode` gains
// std::ios::in), through a descriptor that is closed on exec: the one way
// the engine opens a file it reads through a stream. A regular file opened
// without std::ios::binary is a text file, read from after its byte order
// mark (skip_byte_order_mark); std::ios::binary reads every byte, for a
// binary file or a copy byte for byte. False, with the stream's failbit set,
// when the file cannot be opened (or the stream is open already).
bool open_input_file(std::ifstream& in, const char* path, std::ios::openmode mode = std::ios::in);
// The same, as a stream of its own: `std::ifstream in = input_stream(path);`.
std::ifstream input_stream(const char* path, std::ios::openmode mode = std::ios::in);
inline std::ifstream input_stream(const std::string& path, std::ios::openmode mode = std::ios::in) {
    return input_stream(path.c_str(), mode);
}

// The one way the engine opens a file it writes. A file written anew goes
// through open_new_file, a file that the run adds to through
// open_append_file; neither ever writes through a link. The stream writes
// through the descriptor that created the file (or opened it to add to),
// which is closed on exec and closes with the stream: the file is never
// opened a second time, so it is written even when its own rights, set by
// the umask, forbid a second opening for writing.
//
// Opens `path` as a new file of this run: a file or link already under the
// name is removed first (a link is replaced, never followed) and the file is
// created exclusively, so nothing outside the name is ever written, not even
// through a link put under the name meanwhile; a folder, device, pipe or
// socket under the name is left alone and the open fails. False when the
// file cannot be created.
[[nodiscard]] bool open_new_file(std::ofstream& out, const char* path,
                                 std::ios::openmode mode = std::ios::out);
// The same for a stream that the run may also read back (the result
// document): the file is opened for reading and writing.
[[nodiscard]] bool open_new_file(std::fstream& out, const char* path,
                                 std::ios::openmode mode = std::ios::out);

// How open_append_file ended.
enum class AppendOpen {
    OPENED,     // the stream adds to the regular file under the name (created
                // when nothing stood there)
    NOT_A_FILE, // a link (whatever it leads to), a folder, a device or a pipe
                // stands under the name: it is left as it is, nothing is opened
    FAILED,     // the file could not be opened or created
};
// Opens `path` to add to its end. Only a regular file standing under the
// name itself is opened: a link is never followed, nor removed, not even
// one put under the name while the file is being opened.
[[nodiscard]] AppendOpen open_append_file(std::ofstream& out, const char* path,
                                          std::ios::openmode mode = std::ios::out);
// The same for a file that the run continues after its first `keep` bytes
// (a result document, opened for reading and writing): the file is cut
// there first, through the file opened, and a missing file is not created.
[[nodiscard]] AppendOpen open_append_file(std::fstream& out, const char* path, std::uintmax_t keep);
// The log's words for a file that open_append_file did not open: its name
// and why.
std::string unappended_file_text(const char* path, AppendOpen why);
// True when `opened` says the file was opened; otherwise a WARNING (code 59)
// at `place`, whose detail names the file `path` and says why, and false.
bool opened_or_warned(AppendOpen opened, const char* path, const char* place);
// Opens `path` as open_append_file does; a file that is not opened is said
// by a WARNING (code 59) at `place` whose detail names it and says why, and
// nothing is added to it. True when the stream is open.
[[nodiscard]] bool open_append_file_or_warn(std::ofstream& out, const char* path,
                                            const char* place);

// Creates the folder `path` for the run's files (as create_new_folder), or
// uses the folder already there; a link under the name is replaced by the
// folder, never followed. 1 when a folder (not a link) stands under the
// name afterwards, 0 otherwise.
[[nodiscard]] int create_own_folder(const char* path);

// The work name of attempt `attempt` (0, 1, ...) beside `final_path`:
// `final_path` + ".tmp" + this process's number + "_" + `attempt`.
[[nodiscard]] std::string work_name_beside(const std::string& final_path, int attempt);

// Creates, empty, the first of the names name_of(0) ... name_of(999) that
// nothing stands under yet (created exclusively, so nothing that stood under
// a name before, a link included, is opened, replaced or written through)
// and returns its open descriptor, with its name in `made`; -1, with `made`
// empty, when every name is taken or the folder cannot take a new file.
[[nodiscard]] int create_first_free_file(const std::function<std::string(int)>& name_of,
                                         std::string& made);

// A file written under a temporary name beside its final name and put in
// place only when complete. The temporary file is created anew under a
// name no other file has; commit() closes it and renames it over the final
// name (a file or link there is replaced, never followed). A file that was
// never committed is removed when the object ends, so a failed write leaves
// the final name as it was.
class ReplacingFile {
  public:
    explicit ReplacingFile(const char* final_path);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // False when no temporary file could be created beside the final name.
    bool is_open() const { return out_.is_open(); }
    std::ofstream& stream() { return out_; }
    // True when everything was written and the file now stands under its
    // final name; false after any failure (the temporary file is removed).
    [[nodiscard]] bool commit();

  private:
    std::string final_path_;
    std::string temporary_path_; // empty when none was created or after commit
    std::ofstream out_;
};

// Turns every backslash into '/' in place; returns the length of the text.
int convert_to_slash(char* text);
// True when the name starts with '/' (an absolute path).
bool detectFullPathInFileName(const my_string& name);

// For a project path "D/F.vxp": "D/F.res/F_main.htm" and "D/F.res/FVarnex_log.txt".
my_string buildVarnexResultFileName(const my_string& project_path);
my_string buildVarnexLogFileName(const my_string& project_path);

// Base 10.0: writes the value ("%f") into buffer and returns it; any other
// base empties the buffer and returns null. The buffer must hold the text.
const char* my_ftoa(float value, char* buffer, float base);
// Precision 4, fixed, right-aligned, blank fill, width 10.
std::ostream& real_8w_4p(std::ostream& os);
std::ostream& time_date(std::ostream& os);
std::clock_t get_sys_clock();
// Elapsed ticks of the run-time clock (get_sys_clock, CLOCKS_PER_SEC ticks a
// second) as whole milliseconds, truncated; capped at the largest int.
int toMilliseconds(unsigned long ticks);
// The whole milliseconds of the run-time clock since `start` (a value of
// get_sys_clock), for the timing lines of the log.
int clock_ms_since(std::clock_t start);

// A small ini-file holder; the engine writes its own ini file at start-up and
// never uses this one.
class IniFile {
  public:
    IniFile() = default;
    [[nodiscard]] int read_ini();
    // Writes "Varnex.ini" in the working directory: 1, or 0 after an ERROR
    // report (code 99) when the file cannot be created.
    [[nodiscard]] int write_ini();

    my_string ini_name;
    int save_project = 1;
    int print_haplo_data_in_samples = 1;
    int pretty_print_dist_mat = 1;
    int generate_log_file = 1;
};

extern IniFile INIFILE;
