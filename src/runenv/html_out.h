// The tree-menu data file of a result document: the script lines that build
// the navigation tree, and the entry functions that write a section anchor and
// its tree line in one call. TJSOut writes to a stream it does not own; names
// are plain text and are escaped here for the script and the menu's HTML.
#pragma once

#include <ostream>

#include "foundation/cstring.h"

class settings;

class TJSOut {
  public:
    explicit TJSOut(std::ostream& out) : out_(out) {}

    // The tree settings and the root folder. The icon folder becomes a file
    // URL (blanks as %20, backslashes as '/'); `unused_path` is not written.
    void foldersTree(const my_string& icon_folder, const my_string& unused_path,
                     const my_string& title, const my_string& link);
    // A folder at `level` (variable aux<level>), hung under the folder of the
    // level above (foldersTree for level 1).
    void aux(int level, const my_string& name, const my_string& link);
    // A document under the folder of `level` (foldersTree for level 0).
    void doc(int level, const my_string& name, const my_string& link);

  private:
    std::ostream& out_; // not owned: the caller's tree-menu data stream
};

// A link made safe for the script: blanks as %20, quotes and angle brackets
// percent-encoded, then escaped for the script string.
my_string js_link(const my_string& link);

// The anchor name of a section: the run identifier without blanks and tabs,
// with every backslash, colon and slash as '_', followed by the suffix.
my_string build_anchor_name(const settings& s, const char* suffix);

// Appends a document line (print_js_doc_entry) or a folder line
// (print_js_aux_entry) for `text` at `level` to the tree-menu data file, after
// writing the section anchor into the result stream of the settings, which
// must be open.
void print_js_doc_entry(settings& s, int level, const char* suffix, const char* text);
// As print_js_doc_entry; false when the tree-menu data file could not be
// opened for appending (the anchor is written all the same).
[[nodiscard]] bool append_js_doc_entry(settings& s, int level, const char* suffix,
                                       const char* text);
void print_js_aux_entry(settings& s, int level, const char* suffix, const char* text);
// Appends the document line of the log file at level 0; writes no anchor.
void print_js_varnex_log_entry(settings& s);
