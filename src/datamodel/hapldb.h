// Haplo_DB: the project's haplotype list ([[HaplotypeDefinition]]): an owning
// list of definitions in file order with the list's name, and its own copy of
// the project's profile (its base), taken when the list is read. Samples point
// into it; it does not own the alleles its definitions point at. An index by
// name finds a definition in constant time, so that reading n names takes
// time in proportion to n: the list changes only through its own members,
// which keep the index in step, and a listed definition keeps its name. The
// names of the definitions it left out (leave_out) stay known to it.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datamodel/hapdef.h"
#include "datamodel/profile.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"

class DistMat;

// The seen flags of the project reader that the haplotype-list keywords test
// and set. `data` is the reader's [DATA] flag; the others belong to the
// subsection and are set when their keyword is met.
struct HaplListKeywordsSeen {
    bool data = false;
    bool haplotype_definition = false;
    bool hapl_list_name = false;
    bool hapl_list = false;
};

// What the handling of a project-file line did, for the project reader.
enum HaplKeywordResult : int {
    HAPL_KEYWORD_FAILED = 0,         // reading the project stops: the read fails
    HAPL_KEYWORD_NOT_FOUND = 1,      // the line holds none of the three keywords
    HAPL_KEYWORD_HANDLED = 2,        // the line was handled; reading goes on
    HAPL_KEYWORD_END_AFTER_LINE = 3, // handled, and the project stream was
                                     // closed: reading ends after this line
};

class Haplo_DB : public ProfileSettings {
  public:
    Haplo_DB();
    Haplo_DB(const Haplo_DB&) = delete;
    Haplo_DB& operator=(const Haplo_DB&) = delete;
    ~Haplo_DB();

    int size() const { return definitions.GetItemsInContainer(); }
    int is_null() const { return size() == 0 ? 1 : 0; }
    HaploDef* operator[](int const& i) const { return definitions[i]; }
    // The first definition whose allele text (not name) equals `text`, or null.
    HaploDef* find(const my_string& text) const;
    // The first definition named `name`, or null.
    HaploDef* find_by_name(const my_string& name) const;
    // The owning list itself, to be read; it changes through add, release
    // and flush.
    const MY_TIArrayAsVector<HaploDef>& get_definitions() const { return definitions; }
    // Appends a definition, which the list then owns.
    void add(HaploDef* def);
    // Empties the list without deleting its definitions and returns them in
    // order; the caller takes them over.
    std::vector<HaploDef*> release();
    // Deletes every definition after the first n (all kept when the list
    // holds n or fewer); the list name stays.
    void keep_first(int n);
    // Deletes the definitions for which `leave` holds (haplotypes that the
    // samples gave without any data, which no entry points at any more); the
    // others keep their order. Their names stay known as left out, so that a
    // matrix label naming one is passed over in silence (associate_with1).
    // The number deleted.
    int leave_out(const std::function<bool(const HaploDef&)>& leave);
    // True when a definition of this name was left out by leave_out.
    bool was_left_out(const my_string& name) const;
    // The total count of each definition, in list order.
    std::vector<std::int64_t> total_counts() const;
    // Sets the total count of the first counts.size() definitions (the list
    // holds as many at least) to `counts`, in list order.
    void set_total_counts(const std::vector<std::int64_t>& counts);
    // Deletes every definition and forgets the names left out; the list name
    // stays.
    void flush();
    // The list name back to "no_name"; every definition deleted.
    void reset();

    const my_string& get_list_name() const { return list_name; }
    void set_list_name(const my_string& name) { list_name = name; }

    // Reads the list body, one definition per line, up to the closing brace
    // (or, for an external file, to its end), raising `line_no` for every
    // line read. The locus separator, missing-data character and data type
    // come from `profile`. 1 on success, 0 after a report.
    [[nodiscard]] int NewReadHaplotypeList(std::istream& is, ProfileSettings& profile,
                                           bool external, int& line_no);

    // Handles one line of the project file as the project reader does for
    // the keywords HaplotypeDefinition, HaplListName and HaplList (tested in
    // this order on `upper`, the upper-case name part of `line` before its
    // '=' (keyword_name); `line` is without its '#' comment). A HaplList line reads the list, from
    // the project stream `is` (raising `line_no`) or from the EXTERN file it names;
    // `project_profile` is the project's profile, copied into the list at the
    // HaplotypeDefinition line and handed to the list reader.
    [[nodiscard]] HaplKeywordResult read_project_keyword_line(const my_string& line,
                                                              const my_string& upper, int& line_no,
                                                              HaplListKeywordsSeen& seen,
                                                              std::istream& is,
                                                              ProfileSettings& project_profile);

    // Links the definitions to the rows of a distance matrix: by the matrix
    // labels (associate_with1) or by list position (associate_with2). 1 on
    // success, 0 after a report. A label that names no definition gets a
    // WARNING, unless it names one that was left out. A definition that no
    // label names is an ERROR whose detail names it, the sample that
    // `sample_of` gives for its name (empty or absent: none named) and the
    // two mends (the label added to the matrix, or the distances computed
    // from the data); the detail is kept for standard error
    // (keep_analysis_left_undone).
    [[nodiscard]] int
    associate_with1(const DistMat& matrix,
                    const std::function<my_string(const my_string&)>& sample_of = {});
    [[nodiscard]] int associate_with2(const DistMat& matrix);

    // The keyword form of the subsection, for a stream standing after its
    // header: copies the profile, empties the list and reads the keywords
    // up to the next section. 1 on success, 0 after a report.
    [[nodiscard]] int open(std::istream& is, const ProfileSettings& profile);
    [[nodiscard]] int get_settings(std::istream& is);
    [[nodiscard]] int read_id_content(std::istream& is, my_string id);
    [[nodiscard]] int read_haplotype(std::istream& is);

    // The path from which an external haplotype list named `name` is read.
    // In a run (the profile refers to the run's settings) it is the cleaned
    // copy of the file in the settings' project folder, which is then the
    // result folder; otherwise an absolute name as given and a relative one
    // from the folder of the project file.
    my_string build_ext_name(const my_string& name) const;
    // Removes every occurrence of c from each definition's allele text.
    void rm_separators(char c);

    // Writes the [[HaplotypeDefinition]] subsection; nothing for an empty list.
    friend std::ostream& operator<<(std::ostream& os, Haplo_DB& list);

  private:
    my_string list_name;
    MY_TIArrayAsVector<HaploDef> definitions; // owns the definitions
    // The position of the first definition of each name (the name up to a
    // NUL byte, as names compare).
    std::unordered_map<std::string, int> first_of_name;
    // The names of the definitions left out (up to a NUL byte, as above).
    std::unordered_set<std::string> left_out_names;
};

// Writes one definition and a line end to the stream `os` points at.
void Print(HaploDef& def, void* os);
