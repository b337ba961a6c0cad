// Structure: the grouping of a project's samples into groups, as the
// [[Structure]] section gives it: a name, the number of groups and, for each
// group (a TGroup), the samples it lists, with its own copy of the project
// profile (its base). It owns its groups and their sizes, never the samples:
// a group points into a samples collection, which must outlive the use of
// those pointers. Copies share the sample pointers.
//
// The groups and their sizes always number nb_groups (zeroed when the count
// is given), so every user may walk nb_groups groups; only while a section is
// read do they also hold the groups written beyond the count, which its end
// refuses.
#pragma once

#include <fstream>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "datamodel/profile.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "foundation/errors.h"
#include "population/popbase.h"

class Samples;

// The number of groups that the last reading of a structure section read
// (Structure::NewReadStructure, open or explore): one count for the whole
// program, set to 0 when a reading starts.
extern int NbGroupsRead;

// The names of a project's samples as the readers of its groups look a name
// up: those of the samples read (a run, a translation), or the names that an
// exploration, which reads no sample's data, lists. It points at them and
// must not outlive them.
class SampleNames {
  public:
    // Implicit: every reader that holds the samples looks names up in them.
    SampleNames(const Samples& samples) : samples_(&samples) {}
    explicit SampleNames(const std::vector<std::string>& names) : names_(&names) {}
    // The position of the first sample named `name` (exact comparison), or
    // NOT_FOUND_INDEX.
    [[nodiscard]] int find(const my_string& name) const;

  private:
    const Samples* samples_ = nullptr;                // not owned
    const std::vector<std::string>* names_ = nullptr; // not owned
};

// What the reader of a run checks the names of one line of group g against:
// the samples' names, the group that lists a sample (by its position in
// `samples`) before that line, -1 for none, and whether group g lists a
// sample before that line.
// An exploration lists the names of a group without looking them up
// (`lists_names`): a name of no sample, or of a sample that a group lists
// already, is listed, not refused.
struct GroupLineContext {
    SampleNames samples;
    std::function<int(int)> listed;
    bool group_begun = false;
    bool lists_names = false;
};

// What the reader of a run finds in the names of `line`, a line of group g
// inside its braces (its comment removed; on the line of the opening brace,
// the names after it), read up to the first fault: the samples named before
// it (every name's, when there is none), and the fault. REFUSED is the
// refusal of the line, its code and its detail after the line's number
// (what stands where, and what to write: the whole line, when every name of
// the line so written is a sample's that the group does not list yet and the
// group does not stay empty; else words alone); UNKNOWN a name of no sample,
// TWICE a sample that a group lists already (`listed_in`), both said by the
// reader itself. `names` holds the text of each name taken, beside its
// sample in `samples` (NOT_FOUND_INDEX for a name that an exploration lists
// without a sample). The reader of a run, of a translation and of an
// exploration refuse a line alike through it.
struct GroupLineNames {
    enum class Fault { NONE, REFUSED, UNKNOWN, TWICE };
    Fault fault = Fault::NONE;
    std::vector<int> samples;
    std::vector<my_string> names;
    MessageCode code = MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD;
    std::string why;
    my_string name;
    int listed_in = -1;
};
GroupLineNames read_group_line_names(const std::string& line, int g,
                                     const GroupLineContext& context);

// What the refusal of a group's name that names no sample adds when the name
// without its characters of no width (pasted with it unseen) is a sample's:
// ": it holds <the character>, without which it is the name of sample
// "<name>""; empty otherwise. The reader of a run, of a translation and of an
// exploration say it alike.
std::string zero_width_in_name(const my_string& name, const SampleNames& samples);

// True when `text`, a line of the structure section without its comment that
// stands outside the braces of every group, holds text that the readers take
// for names outside a group (a double quote or an apostrophe, a letter or a
// digit, or a visible character beyond ASCII): it is no header, no keyword
// line ("Keyword=...") and names no keyword of the section (a line
// "Group {...}" is read as a group's line without its equal sign). Blank
// lines, comments and lines of braces alone hold none. Every reader refuses
// such a line, where no name is read.
bool holds_text_outside_groups(const my_string& text);

// One group: the samples it lists, in file order. Never owns them.
class TGroup : public MY_TIArrayAsVector<Population> {
  public:
    TGroup() : MY_TIArrayAsVector<Population>(10, 10) { owns(0); }
    // Copies share the sample pointers.
    TGroup(const TGroup& other) : TGroup() { *this = other; }
    TGroup& operator=(const TGroup& other) {
        owns(0);
        MY_TIArrayAsVector<Population>::operator=(other);
        return *this;
    }
    ~TGroup() = default;
};

// The keywords of the structure section that the reader has met; the project
// reader checks NbGroups and Group at the end of its input. The reader only
// ever raises them.
struct StructureKeywordsSeen {
    bool name = false;             // StructureName
    bool nb_groups = false;        // NbGroups
    bool individual_level = false; // IndividualLevel
    bool group = false;            // Group
};

class Structure : public ProfileSettings {
  public:
    // Default profile, empty name, no groups.
    Structure() { initialize(nullptr); }
    // The same, then initialize(&profile).
    explicit Structure(ProfileSettings& profile) { initialize(&profile); }
    // Copies share the sample pointers; destroying either deletes no sample.
    Structure(const Structure& other) = default;
    Structure& operator=(const Structure& other) = default;
    ~Structure() = default;

    // Copies the profile (when one is given) into the base part; no grouped
    // samples; as many empty groups as the profile's NbGroups (none without a
    // profile). The name stays.
    void initialize(ProfileSettings* profile);
    // Empties the groups (the samples stay), then initialize(nullptr); the
    // name and the profile part stay.
    void reset();

    // The three readings of the section (a run's, a translation's and an
    // exploration's) read it through one reader (read_section), line by
    // line from the line after its header: the same keywords, the same lines
    // between and around the groups and the same count of groups, each
    // refused alike with its line and what to write.
    //
    // A run's reading, up to a Mantel header or the end of the input.
    // `samples` is the project's collection, already read; `line_no` the
    // project file's line counter (raised for every line read); `current`
    // receives every line read and holds the last one on return; `seen`
    // records the keywords met. Every way out of the section checks that as
    // many groups were read as NbGroups announced. 1 on success, 0 after a
    // report.
    [[nodiscard]] int NewReadStructure(std::istream& in, ProfileSettings& profile, Samples& samples,
                                       int& line_no, my_string& current,
                                       StructureKeywordsSeen& seen);

    // The reading of the keyword-form project reader (a translation), from
    // the line after the header, which the input follows, up to the next
    // header (left unread) or the end of the input: open empties the
    // structure, copies the profile and reads the groups, looking their
    // samples up in `samples`. 1 when as many groups were read as NbGroups
    // announced, 0 after a report (the groups read before it kept, as a
    // run's reading keeps them).
    [[nodiscard]] int open(std::istream& in, ProfileSettings& profile, Samples& samples);
    // An exploration's reading, from the same place to the same end: lists
    // the groups into the file named `file_name` (emptied first): the number
    // of groups on one line, then for each group a line "{", one line per
    // sample name and a line "}". The groups are not kept. A name is looked
    // up in `sample_names` (the names that the samples section gives) only to
    // refuse, as a run does, a name pasted with a character of no width
    // without which it is a sample's, and to check the line that a refusal
    // tells to write; a name of no sample is listed. 1, or 0 after a report.
    [[nodiscard]] int explore(std::istream& in, const char* file_name,
                              const std::vector<std::string>& sample_names = {});

    // Writes the section text; nothing for a structure of 0 groups.
    friend std::ostream& operator<<(std::ostream& os, Structure& structure);
    // Writes the AMOVA heading and the structure.
    void print_structure(std::ostream& os);
    // Fills this (reset) structure from `model`, with the samples of
    // `samples` that bear the names of the model's samples. 1, or 0 after a
    // log line when a model sample has no namesake.
    [[nodiscard]] int build_one_loci_str(Samples* samples, Structure* model);
    // 1 when this very sample (not a namesake) is listed in a group, else 0.
    int has_population(Population const* sample) const;

    my_string structure_name;
    int nb_grouped_samples = 0;   // sample entries over all groups
    int nb_groups = 0;            // groups announced by NbGroups
    std::vector<int> group_sizes; // nb_groups entries: samples of each group
    std::vector<TGroup> groups;   // nb_groups entries, in file order

  private:
    // Gives the structure n groups, keeping the `groups_read` groups read
    // (also those beyond n, which the end check of the section refuses) and
    // zeroing new ones.
    void set_group_count(int n, int groups_read);
    // Leaves out the groups read beyond the announced count, on the way out
    // of a section that is refused.
    void keep_announced_groups();
    // The end check of the section: as many groups read as announced.
    [[nodiscard]] int check_group_count(int groups_read, const char* place) const;
    // What the reading of one group definition gave.
    enum class GroupRead { READ, FAILED, MANTEL_HEADER };
    // What a reader of a group's lines does with the names of each line
    // inside its braces: `take` takes the names of a line of group g (its
    // comment removed) and gives false after the report from `place`;
    // `context` is what the names of a line of group g are checked against
    // (read_group_line_names). A run and a translation take them into the
    // groups, an exploration lists them.
    struct GroupNames {
        std::function<GroupLineContext(int)> context;
        std::function<bool(const my_string&, int, int)> take;
        const char* place = "";
    };
    // The line of the closing brace of the group read last, when only blank
    // lines and comments have followed it: its group (-1: none), its number
    // and its text. A line of names after it is refused with the line that
    // makes the group end at their brace instead.
    struct ClosedGroup {
        int g = -1;
        int line_no = 0;
        std::string text;
    };
    // How one of the three modes reads the section: what it does with the
    // names of each line of a group; whether every header ends the section
    // (the keyword-form readers, which leave it to the reader of the
    // subsections) or a Mantel header alone (a run, which passes over an
    // unknown subsection header with a WARNING); the place of the report of
    // an external structure; and the text that an exploration lists the
    // groups into, each between lines "{" and "}".
    struct SectionReading {
        GroupNames names;
        bool every_header_ends = false;
        const char* extern_place = "";
        std::ostream* listing = nullptr; // not owned
    };
    // The groups met so far: their number and, for each, its Group line
    // (its number and text); the NbGroups line that gave the count (its
    // number, and its text before and after the count), from which the
    // refusal of a surplus group writes the line with the count of groups
    // written; and whether a subsection header of no known name has been
    // passed over (a run's), below which a keyword that the section does
    // not read is the misnamed section's, and passed over with it.
    struct GroupCount {
        struct Line {
            int number = 0;
            std::string text;
        };
        int read = 0;
        std::vector<Line> lines;
        int count_line_no = 0;
        std::string before_count;
        std::string after_count;
        bool below_unknown_header = false;
    };
    // What the reading of one line of the section gave: read; refused
    // (after the report); a Mantel header met inside a group (`current`
    // holds it); or the section left unread after the line (an external
    // structure, which is not read).
    enum class LineRead { READ, FAILED, MANTEL_HEADER, SECTION_LEFT };
    // The one reader of the section, for the three modes (`how`), from the
    // line after its header; the structure is emptied and given its profile
    // by the caller. Ends at a Mantel header (`current` holds it; in the
    // keyword form, at any header, and the input is then put back at its
    // start) or at the end of the input, and checks the count of groups:
    // fewer groups than NbGroups announced, or more, refuse the section.
    // 1, or 0 after a report from `how.names.place`.
    [[nodiscard]] int read_section(std::istream& in, const SectionReading& how, int& line_no,
                                   my_string& current, StructureKeywordsSeen& seen);
    // The keyword entries of `text`, line `line_no` of the section outside
    // every group (without its comment), in order: one per line as a run
    // writes them, or several as the keyword form writes them
    // (StructureName="Two coasts" NbGroups=2), a Group entry last. A keyword
    // that the section does not read is refused with its line and the
    // keywords that it reads (but below an unknown subsection header).
    LineRead read_line_entries(std::istream& in, const SectionReading& how, int& line_no,
                               my_string& current, const my_string& text, GroupCount& count,
                               StructureKeywordsSeen& seen);
    // The end of the section: the refusal of a group beyond the announced
    // count (refuse_surplus_group), then the check of the count.
    [[nodiscard]] int end_of_section(const GroupCount& count, const char* place);
    // Refuses the first group beyond the announced count: its line and the
    // NbGroups line to write, with the count of groups written.
    void refuse_surplus_group(const GroupCount& count, const char* place) const;
    // Reads group `g` from its "Group" line `first` (without its comment),
    // whose Group entry begins at `entry_at`.
    GroupRead read_group(std::istream& in, const GroupNames& names, int& line_no,
                         my_string& current, const my_string& first, size_t entry_at, int g);
    // The lines of group g from its "Group" line `first` (without its
    // comment, numbered `line_no`, its Group entry beginning at `entry_at`
    // after the keyword form's entries before it) up to the closing brace,
    // the end of the input or a Mantel header, the names handed to `names`:
    // the one reading of a group's lines of the run, the translation and the
    // exploration. FAILED after a report from `names.place`, also for a group
    // that lists no name; MANTEL_HEADER when a Mantel header ends the group
    // (`current` holds it). `line_no` counts every line read.
    GroupRead read_group_lines(std::istream& in, int& line_no, my_string& current,
                               const my_string& first, size_t entry_at, int g,
                               const GroupNames& names);
    // Refuses `text`, line `line_no` of the structure section outside the
    // braces of every group, which holds text (holds_text_outside_groups):
    // the line, what stands there and, when the names of the lines from it
    // up to a closing brace (read from `in`) belong to the group closed just
    // before (last_closed_), the line that makes that group end at their
    // brace; else what to write in words.
    void refuse_text_outside_groups(std::istream& in, const my_string& text, int line_no,
                                    const GroupNames& names) const;
    // The reader of a run's and of a translation's names: into the groups,
    // looked up in `samples`; refusals from `place`.
    GroupNames sample_group_names(Samples& samples, const char* place);
    // What the names of a line of group g are checked against while the
    // groups are read: the samples, and the groups read so far with the
    // names that group g took from the lines before.
    GroupLineContext line_context(Samples& samples, int g) const;
    // Takes the names of `line` inside the group's braces into group g
    // (read_group_line_names); false after a report from `place`.
    bool take_names(const my_string& line, Samples& samples, int g, int line_no, const char* place);
    // The names that an exploration listed since explore began: a name's
    // sample by its position in the samples' names (NOT_FOUND_INDEX for
    // none) and its group.
    struct ListedName {
        int sample = NOT_FOUND_INDEX;
        int group = 0;
    };
    std::vector<ListedName> listed_names_;
    // The reader of an exploration's names: each listed into `out` (and
    // listed_names_) without being looked up in `samples`, which the
    // refusals, a run's, check their lines to write against.
    GroupNames listed_group_names(const SampleNames& samples, std::ostream& out);

    ClosedGroup last_closed_;
    // Where the Mantel header that ended the group read last begins.
    std::streampos header_start_ = 0;
};
