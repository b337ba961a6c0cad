// The keyword form of the structure section: "identifier=value" items
// (StructureName, NbGroups, DistMatLabel, Group and the profile keywords)
// read into the structure by the keyword-form project reader, or listed into
// the groups file of an exploration.
#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "samples/sample.h"
#include "samples/struct.h"

int NbGroupsRead = 0;

namespace {

constexpr const char* kOpenPlace = "Structure::open()";
constexpr const char* kReadIdPlace = "Structure::read_id_content()";
constexpr const char* kExplorePlace = "Structure::explore(ifstream& ifs)";
constexpr const char* kExploreContentPlace = "Structure::explore_content()";
constexpr int kEof = std::char_traits<char>::eof();

// "(group#3)": the group being read, counted from 1.
my_string group_detail(int g) {
    return my_string(("(group#" + std::to_string(g + 1) + ")").c_str());
}

// "(\"name\")".
my_string quoted_detail(const my_string& text) {
    return my_string("(\"") + text + "\")";
}

// Passes over the characters up to the first letter, digit or '}' and
// returns it (consumed), or the end of the input.
int skip_to_group_end(std::istream& is) {
    int c = is.get();
    while (c != kEof && !char_is_alnum(c) && c != '}') {
        c = is.get();
    }
    return c;
}

// A text given between double quotes loses them.
void strip_quotes(my_string& text) {
    if (text.contains('"') && text.length() >= 2) {
        text.remove(text.length() - 1, 1);
        text.remove(0, 1);
    }
}

bool is_group_count(int n) {
    return n >= 0 && n <= MAX_GROUPS;
}

// The text between a group's '=' and its opening brace on the Group line
// (the keyword form reads the brace there alone), without a comment and
// white space: empty, or names that would be no group's.
std::string text_before_brace(const my_string& skipped) {
    const std::string text(skipped.c_str());
    return trimmed_white_space(text.substr(0, text.find('#')));
}

// True when only white space and comments stood between group g's '=' and its
// opening brace (`skipped`, read up to it); else false after the report from
// `place`.
bool nothing_before_brace(const my_string& skipped, int g, const char* place) {
    const std::string before = text_before_brace(skipped);
    if (before.empty()) {
        return true;
    }
    E.report(ERROR, place, MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION,
             group_detail(g) + " " + before.c_str() +
                 " stands before the opening brace, where no name is read: write the names of "
                 "the group after its opening brace");
    return false;
}

// The keyword form's words for a comma between the names of group g, which
// blanks alone separate.
my_string comma_detail(int g) {
    return group_detail(g) +
           " a comma stands between the names of the group: separate the names of a group with "
           "blanks, without commas";
}

// The keyword form's words for an unseen character `named` beside a name of
// group g.
my_string unseen_detail(const std::string& named, int g) {
    return group_detail(g) + " " + unseen_character_name(named, 0).c_str() +
           " stands between the names of the group: separate the names of a group with blanks "
           "and tabs alone";
}

// The character at the stream's position, read whole (a UTF-8 sequence, or
// one byte), when it is unseen (unseen_length) or a blank or a tab; else
// nothing is read and the text is empty. Where the stream cannot go back to
// a position, nothing beyond ASCII is read.
std::string unseen_character(std::istream& in) {
    const int lead = in.peek();
    if (lead == ' ' || lead == '\t' || lead == '\v' || lead == '\f') {
        return std::string(1, static_cast<char>(in.get()));
    }
    if (lead == kEof || static_cast<unsigned char>(lead) < 0x80) {
        return "";
    }
    const std::streampos start = in.tellg();
    if (start == std::streampos(-1)) {
        return "";
    }
    std::string text(1, static_cast<char>(in.get()));
    while (text.size() < 4 && (static_cast<unsigned char>(in.peek()) & 0xC0) == 0x80) {
        text += static_cast<char>(in.get());
    }
    if (unseen_length(text, 0) > 0) {
        // A character of two bytes or more is read whole, and no further.
        const std::size_t length = character_length(text, 0);
        in.clear();
        (void)in.seekg(start + static_cast<std::streamoff>(length));
        return text.substr(0, length);
    }
    in.clear();
    (void)in.seekg(start);
    return "";
}

// What pass_to_next_name met beside a name: the first unseen character
// other than a blank or a tab.
struct UnseenBesideName {
    std::string named;
};

// Passes over what stands before the next name of a group: blanks, tabs,
// line ends, comments and, on a line that holds no name, any other unseen
// character (a no-break space, a vertical tab, a zero-width space), as the
// reader of a run passes over such a line. `line_clear` says that no name
// stood before on the line (the opening brace counts as a line's start); it
// becomes true at each line end. True when a name, the closing brace or
// something else that the group's reading then takes follows; false, with
// `met` filled, when an unseen character other than a blank or a tab stands
// beside a name, where blanks and tabs alone separate the names.
bool pass_to_next_name(std::istream& in, bool& line_clear, UnseenBesideName& met) {
    for (;;) {
        const int c = in.peek();
        if (c == '#') {
            my_string rest;
            (void)in.get();
            rest.read_to_delim(in, '\n');
            line_clear = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            (void)in.get();
            line_clear = line_clear || c == '\n';
            continue;
        }
        if (c == kEof) {
            return true;
        }
        std::string unseen;
        std::string named; // the first unseen character that is not a blank or a tab
        for (std::string next = unseen_character(in); !next.empty(); next = unseen_character(in)) {
            if (named.empty() && next != " " && next != "\t") {
                named = next;
            }
            unseen += next;
        }
        if (named.empty()) {
            return true; // no unseen character beyond ASCII
        }
        const int after = in.peek();
        const bool line_ends =
            after == '\n' || after == '\r' || after == '#' || after == '}' || after == kEof;
        if (line_clear && line_ends) {
            continue;
        }
        met = {named};
        return false;
    }
}

// What ended the names of group g other than its closing brace, after
// pass_to_next_name gave `passed`: an unseen character beside a name
// (`unseen`), or a comma after the last name; the keyword form's words for
// it. None when nothing did.
std::optional<my_string> names_fault(std::istream& in, bool passed, const UnseenBesideName& unseen,
                                     int g) {
    if (!passed) {
        return unseen_detail(unseen.named, g);
    }
    if (in.peek() == ',') {
        return comma_detail(g);
    }
    return std::nullopt;
}

} // namespace

bool Structure::group_line_at(std::istream& in, std::streampos entry, my_string& text,
                              int& line_no) {
    if (keyword_lines_.number == 0) {
        const StreamLine line = line_at(in, entry);
        keyword_lines_ = {line.start, line.number};
    }
    if (keyword_lines_.number == 0 || entry < keyword_lines_.start) {
        return false; // the input cannot tell its lines
    }
    // The lines from the last one counted up to the entry.
    in.seekg(keyword_lines_.start);
    for (std::streamoff at = keyword_lines_.start; at < static_cast<std::streamoff>(entry); ++at) {
        if (const int c = in.get(); c == '\n') {
            keyword_lines_ = {at + 1, keyword_lines_.number + 1};
        } else if (c == kEof) {
            break;
        }
    }
    in.clear();
    in.seekg(keyword_lines_.start);
    std::string line;
    std::getline(in, line);
    // The entry's '=' ends the keyword.
    const std::streamoff length = entry - keyword_lines_.start;
    my_string keyword;
    if (length >= 1 && static_cast<size_t>(length) <= line.size()) {
        keyword = trimmed_white_space(line.substr(0, static_cast<size_t>(length) - 1)).c_str();
        keyword.to_upper();
    }
    if (!(keyword == "GROUP")) {
        in.clear();
        in.seekg(entry);
        return false;
    }
    text = line.c_str();
    clearLineAfterPoundSign(text);
    line_no = keyword_lines_.number;
    return true;
}

bool Structure::nothing_outside_groups(std::istream& in, const GroupNames& names) {
    const std::streampos here = in.tellg();
    if (here < 0) {
        return true;
    }
    my_string line;
    int counted = 0;
    for (std::streampos start = here; in.good() && read_project_line(in, line, counted);
         start = in.tellg()) {
        my_string text(line);
        clearLineAfterPoundSign(text);
        if (holds_text_outside_groups(text)) {
            refuse_text_outside_groups(in, text, line_at(in, start).number, names);
            return false;
        }
        if (!trimmed_white_space(text.c_str()).empty()) {
            break;
        }
    }
    in.clear();
    in.seekg(here);
    return true;
}

Structure::GroupNames Structure::listed_group_names(const SampleNames& samples,
                                                    std::ofstream& out) {
    const auto context = [this, samples](int g) {
        return GroupLineContext{
            samples,
            [this](int k) {
                for (const ListedName& listed : listed_names_) {
                    if (listed.sample == k && k != NOT_FOUND_INDEX) {
                        return listed.group;
                    }
                }
                return -1;
            },
            std::any_of(listed_names_.begin(), listed_names_.end(),
                        [g](const ListedName& listed) { return listed.group == g; }),
            true};
    };
    return {context,
            [this, context, &out](const my_string& line, int g, int line_no) {
                const GroupLineNames read = read_group_line_names(line.c_str(), g, context(g));
                for (size_t i = 0; i < read.names.size(); ++i) {
                    out << read.names[i] << std::endl;
                    listed_names_.push_back({read.samples[i], g});
                }
                if (read.fault == GroupLineNames::Fault::REFUSED) {
                    refuse_project_line(kExploreContentPlace, read.code, line_no, read.why);
                    return false;
                }
                return true;
            },
            kExploreContentPlace};
}

// ------------------------------------------------------------------ reading

int Structure::open(std::istream& in, ProfileSettings& profile, Samples& samples) {
    reset();
    ProfileSettings::operator=(profile);
    NbGroupsRead = 0;
    keyword_lines_ = {};
    last_closed_ = {};
    for (;;) {
        // A line of names outside every group's braces is refused as a run
        // refuses it.
        if (!nothing_outside_groups(in, sample_group_names(samples, kReadIdPlace))) {
            reset();
            return 0;
        }
        my_string id;
        if (!get_next_ident(in, id)) {
            break;
        }
        if (!is_identifier(id)) {
            E.report(ERROR, kOpenPlace, MessageCode::INVALID_KEYWORD_IN_SECTION_STRUCTURE, id);
            return 0;
        }
        if (!(id == "group")) {
            last_closed_ = {};
        }
        if (!read_id_content(in, samples, id)) {
            reset();
            E.report(ERROR, kOpenPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                     quoted_detail(id));
            return 0;
        }
    }
    if (nb_groups == NbGroupsRead) {
        return 1;
    }
    E.report(ERROR, kOpenPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS);
    return 0;
}

int Structure::read_id_content(std::istream& in, Samples& samples, my_string id) {
    if (id == "structurename") {
        my_string value;
        if (!get_qstring(in, value)) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_STRUCTURENAME);
            return 0;
        }
        if (value == "EXTERN") {
            // An external structure file is only checked for existence.
            value = "";
            (void)get_qstring(in, value);
            strip_quotes(value);
            std::ifstream external = input_stream(keyword_form_file_path(value).c_str());
            if (!external.is_open()) {
                E.report(ERROR, kReadIdPlace, MessageCode::UNABLE_TO_OPEN_EXTERNAL_STRUCTURE_FILE,
                         value);
                return 0;
            }
            engine_log() << "\t\tMust read External AMOVA Group file...\n" << std::endl;
        }
        structure_name = value;
        return 1;
    }
    if (id == "nbgroups") {
        int n = 0;
        if (!(in >> n)) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS);
            return 0;
        }
        if (!is_group_count(n)) {
            // Refused, but the reading goes on with the count as it was.
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS,
                     my_string(std::to_string(n).c_str()));
            return 1;
        }
        set_group_count(n, NbGroupsRead);
        return 1;
    }
    if (id == "distmatlabel") {
        if (!get_qstring(in, DistMatLabel)) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_DISTMATLABEL);
            return 0;
        }
        return 1;
    }
    if (id == "group") {
        return read_group_entry(in, samples);
    }
    if (!read_profile_id_content(in, id)) {
        E.report(ERROR, kReadIdPlace, MessageCode::INVALID_KEYWORD_IN_SECTION_STRUCTURE, id);
        return 0;
    }
    return 1;
}

int Structure::read_group_entry(std::istream& in, Samples& samples) {
    if (nb_groups == 0) {
        E.report(ERROR, kReadIdPlace, MessageCode::UNKNOWN_NUMBER_OF_GROUPS);
        return 0;
    }
    if (NbGroupsRead >= nb_groups) {
        reset();
        E.report(ERROR, kReadIdPlace, MessageCode::TOO_MANY_GROUPS_DEFINED_IN_STRUCTURE);
        return 0;
    }
    const int g = NbGroupsRead;
    const auto slot = static_cast<std::size_t>(g);
    group_sizes[slot] = 0;
    // A group whose line begins with "Group=" is read as a run reads it.
    my_string first;
    int line_no = 0;
    if (group_line_at(in, in.tellg(), first, line_no)) {
        my_string current;
        switch (read_group_lines(in, line_no, current, first, g,
                                 sample_group_names(samples, kReadIdPlace))) {
        case GroupRead::READ:
            break;
        case GroupRead::MANTEL_HEADER:
            // The header is left to the reader of the subsections; a group
            // left open reads up to it, as up to the end of the input.
            in.clear();
            in.seekg(header_start_);
            if (group_sizes[slot] == 0) {
                return 1;
            }
            break;
        case GroupRead::FAILED:
        case GroupRead::SURPLUS:
            reset();
            NbGroupsRead = 0;
            return 0;
        }
        ++NbGroupsRead;
        return 1;
    }
    last_closed_ = {};
    my_string skipped;
    skipped.read_to_delim(in, '{');
    if (in.fail()) {
        E.report(ERROR, kReadIdPlace, MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION,
                 group_detail(g));
        return 0;
    }
    if (!nothing_before_brace(skipped, g, kReadIdPlace)) {
        return 0;
    }
    my_string name;
    bool line_clear = true;
    UnseenBesideName unseen;
    bool passed = true;
    while ((passed = pass_to_next_name(in, line_clear, unseen)) && get_qstring(in, name)) {
        line_clear = false;
        const int k = samples.find_by_name(name);
        if (k == NOT_FOUND_INDEX) {
            // A name pasted with a character of no width is refused as a run
            // refuses its line.
            const std::string zero_width = zero_width_in_name(name, samples);
            reset();
            NbGroupsRead = 0;
            E.report(ERROR, kReadIdPlace, MessageCode::UNKNOWN_SAMPLE_NAME,
                     quoted_detail(name) + zero_width.c_str());
            return 0;
        }
        (void)groups[slot].Add(samples[k]);
        ++group_sizes[slot];
        ++nb_grouped_samples;
    }
    if (const auto fault = names_fault(in, passed, unseen, g)) {
        E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD, *fault);
        return 0;
    }
    if (skip_to_group_end(in) != '}') {
        E.report(ERROR, kReadIdPlace, MessageCode::MISSING_CLOSING_BRACE_FOR_GROUP_DEFINITION,
                 group_detail(g));
        return 0;
    }
    ++NbGroupsRead;
    return 1;
}

// ---------------------------------------------------------------- exploring

int Structure::explore(std::istream& in, const char* file_name,
                       const std::vector<std::string>& sample_names) {
    std::ofstream out;
    (void)open_new_file(out, file_name); // the summary of the groups is lost when it fails
    NbGroupsRead = 0;
    explored_nb_groups_ = 0;
    listed_names_.clear();
    keyword_lines_ = {};
    last_closed_ = {};
    const SampleNames samples(sample_names);
    for (;;) {
        // A line of names outside every group's braces is refused as a run
        // refuses it.
        if (!nothing_outside_groups(in, listed_group_names(samples, out))) {
            return 0;
        }
        my_string id;
        if (!get_next_ident(in, id)) {
            break;
        }
        if (!is_identifier(id)) {
            E.report(ERROR, kExplorePlace, MessageCode::INVALID_KEYWORD_IN_SECTION_STRUCTURE, id);
            return 0;
        }
        if (!(id == "group")) {
            last_closed_ = {};
        }
        if (!explore_content(in, id, out, samples)) {
            E.report(ERROR, kExplorePlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                     quoted_detail(id));
            return 0;
        }
    }
    if (explored_nb_groups_ == NbGroupsRead) {
        return 1;
    }
    E.report(ERROR, kExploreContentPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS);
    return 0;
}

int Structure::explore_content(std::istream& in, my_string id, std::ofstream& out,
                               const SampleNames& samples) {
    if (id == "structurename") {
        my_string dropped;
        if (!get_qstring(in, dropped)) {
            E.report(ERROR, kExploreContentPlace,
                     MessageCode::INVALID_VALUE_ASSIGNED_TO_STRUCTURENAME_IN_STRUCTURE_SECTION);
            return 0;
        }
        return 1;
    }
    if (id == "nbgroups") {
        int n = 0;
        if (!(in >> n)) {
            E.report(ERROR, kExploreContentPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS);
            return 0;
        }
        explored_nb_groups_ = n;
        if (!is_group_count(n)) {
            E.report(ERROR, kExploreContentPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS,
                     my_string(std::to_string(n).c_str()));
            return 1;
        }
        out << n << std::endl;
        return 1;
    }
    if (id == "distmatlabel") {
        my_string dropped;
        if (!get_qstring(in, dropped)) {
            E.report(ERROR, kExploreContentPlace,
                     MessageCode::INVALID_VALUE_ASSIGNED_TO_DISTMATLABEL_IN_STRUCTURE_SECTION);
            return 0;
        }
        return 1;
    }
    if (id == "group") {
        return explore_group_entry(in, out, samples);
    }
    if (!read_profile_id_content(in, id)) {
        E.report(ERROR, kExploreContentPlace, MessageCode::INVALID_KEYWORD_IN_SECTION_STRUCTURE,
                 id);
        return 0;
    }
    return 1;
}

int Structure::explore_group_entry(std::istream& in, std::ofstream& out,
                                   const SampleNames& samples) {
    if (explored_nb_groups_ == 0) {
        E.report(ERROR, kExploreContentPlace, MessageCode::UNKNOWN_NUMBER_OF_GROUPS);
        return 0;
    }
    my_string skipped;
    if (NbGroupsRead >= explored_nb_groups_) {
        // A group beyond the announced number is passed over, not listed.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '}');
        return 1;
    }
    const int g = NbGroupsRead;
    out << "{" << std::endl;
    // A group whose line begins with "Group=" is read as a run reads it.
    my_string first;
    int line_no = 0;
    if (group_line_at(in, in.tellg(), first, line_no)) {
        my_string current;
        const GroupNames names = listed_group_names(samples, out);
        switch (read_group_lines(in, line_no, current, first, g, names)) {
        case GroupRead::READ:
            break;
        case GroupRead::MANTEL_HEADER:
            // The header is left to the reader of the subsections; a group
            // left open reads up to it, as up to the end of the input.
            in.clear();
            in.seekg(header_start_);
            if (!names.context(g).group_begun) {
                return 1;
            }
            break;
        case GroupRead::FAILED:
        case GroupRead::SURPLUS:
            return 0;
        }
        out << "}" << std::endl;
        ++NbGroupsRead;
        return 1;
    }
    last_closed_ = {};
    skipped.read_to_delim(in, '{');
    if (in.fail()) {
        E.report(ERROR, kExploreContentPlace,
                 MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION, group_detail(g));
        return 0;
    }
    if (!nothing_before_brace(skipped, g, kExploreContentPlace)) {
        return 0;
    }
    my_string name;
    bool line_clear = true;
    UnseenBesideName unseen;
    bool passed = true;
    while ((passed = pass_to_next_name(in, line_clear, unseen)) && get_qstring(in, name)) {
        line_clear = false;
        // A name of no sample is listed; one pasted with a character of no
        // width, without which it is a sample's, is refused.
        const int k = samples.find(name);
        if (const std::string zero_width =
                k == NOT_FOUND_INDEX ? zero_width_in_name(name, samples) : "";
            !zero_width.empty()) {
            E.report(ERROR, kExploreContentPlace, MessageCode::UNKNOWN_SAMPLE_NAME,
                     quoted_detail(name) + zero_width.c_str());
            return 0;
        }
        listed_names_.push_back({k, g});
        out << name << std::endl;
    }
    if (const auto fault = names_fault(in, passed, unseen, g)) {
        E.report(ERROR, kExploreContentPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                 *fault);
        return 0;
    }
    if (skip_to_group_end(in) != '}') {
        E.report(ERROR, kExploreContentPlace,
                 MessageCode::MISSING_CLOSING_BRACE_FOR_GROUP_DEFINITION, group_detail(g));
        return 0;
    }
    out << "}" << std::endl;
    ++NbGroupsRead;
    return 1;
}
