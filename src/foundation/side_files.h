// The side files of a project run: the files that the run writes into its
// result folder besides its result document, tree menu, frames, log and
// phase files (the missing data per locus, the allele-frequency tables, the
// histogram of linked loci, the null distributions, the files of the scan for
// loci under selection and its simulated projects). While the run lasts they
// are written into a work folder of the run inside the result folder,
// "side_files.tmp<process>_<n>", and take their final names only once the
// result document has taken its own (place()); a run that is stopped, or
// whose document is not put in place, removes the work folder (discard(), or
// the end of the object), so that every file of the result folder stays as
// the earlier run left it. A file that the run adds to starts in the work
// folder as a copy of the file under its final name, which is itself never
// added to. The object owns the work folder and the files in it; a file
// outside the result folder is none of its side files and is written where
// it stands, at once. Lifecycle: construct with the result folder, open the
// files through it while the run lasts, then place() or discard().
#pragma once

#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/public.h"

// The stem of the work folder of a run's side files in its result folder.
inline constexpr const char* kSideFilesStem = "side_files";

class SideFiles {
  public:
    // The result folder (with or without its final separator); nothing is
    // made until the first side file is opened.
    explicit SideFiles(const std::string& result_folder);
    SideFiles(const SideFiles&) = delete;
    SideFiles& operator=(const SideFiles&) = delete;
    ~SideFiles() { discard(); }

    // Opens the side file `path` anew for this run, as open_new_file opens a
    // file: false, with nothing written, when a folder, device, pipe or
    // socket stands under the name, or when its work file cannot be made.
    [[nodiscard]] bool open_new(std::ofstream& out, const std::string& path);
    // Opens the side file `path` to add to it, as open_append_file does: the
    // run's copy, made the first time from the regular file under the name
    // (or empty when nothing stands there). NOT_A_FILE, with nothing opened,
    // when a link, folder, device or pipe stands under the name; FAILED when
    // that file cannot be opened to add to it (its rights), read or copied.
    [[nodiscard]] AppendOpen open_append(std::ofstream& out, const std::string& path);
    // True when the run has written the side file, or anything (a link
    // included) stands under its name.
    [[nodiscard]] bool exists(const std::string& path) const;

    // Puts every side file of the run under its name, in the order their
    // work files were made (a file or link there is replaced, never followed; a
    // folder, device or pipe there stays, and a WARNING names the file
    // lost), then removes the work folder.
    void place();
    // Removes the work folder with every side file of the run in it.
    void discard();

    // The work folder, empty while none is made.
    const std::string& work_folder() const { return work_folder_; }

  private:
    // A side file written by the run: its work file and the rights that the
    // umask gives a new file (the work file has its owner's read and write
    // rights while it stands, so that the run adds to it under any umask).
    struct Staged {
        std::string work_path;
        unsigned mode = 0;
    };

    // The side file's key: its path made plain (lexically_normal), or an
    // empty text when it is no file of the result folder.
    std::string key_of(const std::string& path) const;
    // Makes the empty work file of the side file `key` (an earlier one of
    // the run goes first); null when it cannot be made.
    Staged* make(const std::string& key);
    // Removes the run's work file of the side file `key` and forgets it.
    void forget(const std::string& key);

    std::string result_folder_;                      // without its final separator
    std::string work_folder_;                        // empty while none is made
    std::unordered_map<std::string, Staged> staged_; // by key
    std::vector<std::string> order_;                 // the keys, first opened first
};

// Puts the file at `from` under the name `to`, over a regular file or a link
// there (the link itself is replaced, never followed): false, with both left
// as they are, when a folder, device or pipe stands under `to` or the rename
// fails.
[[nodiscard]] bool move_into_place(const std::string& from, const std::string& to);

// Removes a work folder of a run: the regular files and links in it (a link
// itself, never what it leads to), then the folder once it is empty.
void remove_work_folder(const std::string& folder);

// Makes a work folder beside `final_path`, under the first of the work names
// work_name_beside(final_path, 0), then 1, 2 ... under which nothing stands
// (never one that stood there before): its path, or an empty text when none
// can be made.
[[nodiscard]] std::string create_work_folder_beside(const std::string& final_path);
