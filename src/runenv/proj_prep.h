// cleaner: writes a cleaned copy of a project file, and of every external
// data file it names after EXTERN, into a folder of copies inside the
// project's result folder, one line of copy for each line of source (so
// reader messages keep the user's line numbers), and removes the copies again
// after the run. A cleaner serves one project: construct it on the stack,
// call execute, read the copies, then rm_clean_files. It owns only its lists
// of names; the files it writes belong to the run and are deleted by
// rm_clean_files.
//
// The folder of copies ("cleaned" in the result folder, or "cleaned_2",
// "cleaned_3" ... when that name is taken) is created new by each cleaner,
// so a copy never shares a name with a file the run writes in the result
// folder (log, result document, tree-menu script, frame pages) nor with a
// file or link that stood there before; the cleaner deletes only the copies
// it wrote, and then the folder when it is empty.
#pragma once

#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "foundation/datatype.h"

class settings;

// The path of the cleaned copy of an external file named `extern_name` in the
// folder of copies `copies_dir` (ending with a separator). The copy always
// lies inside that folder: separators and the characters that could lead out
// of it are encoded, so names without them keep their text ("s1.txt" gives
// copies_dir + "s1.txt"). Every reader of copies uses it.
my_string clean_copy_path(const my_string& copies_dir, const my_string& extern_name);

// The path from which an external file named in a project is read: an
// absolute name as given, a relative one from the project's folder.
my_string external_source_path(const my_string& project_dir, const my_string& extern_name);

// The resolver of a run: names are read from their cleaned copies in the
// folder the run's settings hold as project folder, which during a run is
// the folder of copies (read at each call, so one resolver serves every
// project of a run list).
PathResolver cleaned_copy_resolver(const settings& run);
// The resolver outside a run: names are read from the project's folder. A
// name that leads to no regular file (a folder, a device) gives an empty
// path, which opens nothing, after a line in the log.
PathResolver external_source_resolver(const my_string& project_dir);

class cleaner {
  public:
    enum FileKind { PROJECT_FILE = 0, EXTERNAL_FILE = 1, MATRIX_FILE = 2, POPULATION_FILE = 3 };

    cleaner();
    cleaner(const cleaner&) = delete;
    cleaner& operator=(const cleaner&) = delete;
    // Removes the copies that are still there (rm_clean_files), also when
    // the run that made them is stopped by an exception.
    ~cleaner();

    // Cleans the project and its external files; 0 when the project file
    // itself cannot be opened or cleaned (it is no regular file, holds a
    // line too long for the readers, or cannot be read: reported), else 1.
    // An external file that cannot be cleaned for the same reasons is
    // reported and gets no copy, so its reader finds none.
    [[nodiscard]] int execute(char separator, const char* project_path);

    const char* get_clean_proj() const;
    const char* get_orig_proj() const;
    const char* get_proj_dir() const { return result_dir_.c_str(); }
    // The folder of copies, ending with a separator (empty before execute).
    const char* get_copies_dir() const { return copies_dir_.c_str(); }
    // Deletes the copies that this cleaner wrote and then its folder of
    // copies when it is empty; the result folder stays.
    void rm_clean_files();

    [[nodiscard]] int clean_proj_file(const int& index);
    [[nodiscard]] int clean_haplo_file(const int& index);
    int clean_matrix_file(const int&) { return 0; }
    int clean_pop_file(const int&) { return 0; }

    // The per-line steps, on the current line.
    int clean_curr_line();
    int line_has_external();
    int line_locus_sep();

    void set_current_line(const std::string& line) { line_ = line; }
    const std::string& current_line() const { return line_; }
    void set_separator(char sep) { separator_ = sep; }
    int nb_files() const { return source_names_.GetItemsInContainer(); }
    const my_string& cleaned_name(int index) const { return cleaned_names_[index]; }

  private:
    // Creates a new folder of copies in the result folder; false after the
    // report of a folder that cannot be created.
    bool make_copies_dir(const char* place);
    // Opens the copy of file `index` for writing and marks it as written by
    // this cleaner; false after the report of a copy that cannot be created.
    bool open_copy(int index, const my_string& copy, const char* place, std::ofstream& out);
    // Copies every line of `in` to `out`, cleaned, one line for one; the
    // project's own lines are also searched for external files and for its
    // locus separator. False, after a report from `place` that names the
    // source and the line, at a line that the readers could not hold whole,
    // and after a report that names the source when a read of it fails.
    [[nodiscard]] bool copy_cleaned_lines(std::istream& in, std::ostream& out, bool project_lines,
                                          const char* place, const my_string& source);
    // Closes and deletes the copy of file `index`, written in part.
    void drop_copy(int index, std::ofstream& out);

    my_string project_path_;
    std::string line_;
    MY_TArrayAsVector<my_string> source_names_;
    MY_TArrayAsVector<my_string> cleaned_names_;
    MY_TArrayAsVector<long> kinds_;
    MY_TArrayAsVector<long> created_; // 1 when this cleaner wrote the copy
    char separator_ = 0;
    my_string project_dir_;
    my_string result_dir_;
    my_string copies_dir_;
    bool copies_dir_created_ = false; // this cleaner made copies_dir_
};
