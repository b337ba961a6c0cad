// Small shared utilities of the engine: text-to-number and number-to-text
// conversions, string reversal, folder/file creation, deletion and copy, path
// tests. Nothing here owns state except the global INIFILE. (The header
// blocks of generated project files are written by project/generated_project.h.)
#pragma once

#include <ctime>
#include <ostream>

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

// Creates the folder with permissions rwxr-xr-x. 1 when it exists afterwards
// (an existing folder included), 0 on failure.
[[nodiscard]] int MY_CreateDirectory(const char* path);
// Removes the file. 1 when no file remains under the name (a missing file
// included), 0 when it could not be removed (the file is left untouched).
[[nodiscard]] int MY_DeleteFile(const char* path);
// Copies the source text file line by line to the destination (created or
// truncated), each line whole and followed by a line end; the empty read at
// the end of the source adds one empty line. 0 when the source cannot be
// opened (nothing is written) or the copy cannot be written; 1 otherwise.
[[nodiscard]] int MY_CopyFile(const char* source, const char* destination);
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
