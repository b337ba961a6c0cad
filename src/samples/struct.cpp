#include "samples/struct.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/limits.h"
#include "foundation/markup_text.h"
#include "foundation/tokenizer.h"
#include "samples/sample.h"

namespace {

// The place of the reader's reports (the external-structure report has its
// own, with the parentheses).
constexpr const char* kPlace = "Structure::NewReadStructure";
constexpr const char* kExternPlace = "Structure::NewReadStructure()";

// The position of the first `brace` of a group line that stands outside the
// double quotes of a sample name, or -1: a sample name holds every character
// but the double quote, braces among them.
int brace_outside_names(const my_string& text, char brace, int from = 0) {
    bool quoted = false;
    for (int i = from; i < text.length(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == brace && !quoted) {
            return i;
        }
    }
    return -1;
}

// The braces of one line of a group: the names between them (the whole line
// when it holds neither), whether the line opens and closes the group, the
// text before the opening brace (without one: the whole line, up to a closing
// brace) and the text after the closing brace.
struct GroupLine {
    my_string names;
    bool opens = false;
    bool closes = false;
    std::string before;
    std::string after;
    int open_at = -1;  // the position of the opening brace, -1 for none
    int close_at = -1; // the position of the closing brace, -1 for none
};

GroupLine group_line(const my_string& text) {
    GroupLine line;
    const int open = brace_outside_names(text, '{');
    line.opens = open >= 0;
    line.open_at = open;
    const int from = line.opens ? open + 1 : 0;
    const int close = brace_outside_names(text, '}', from);
    line.closes = close >= 0;
    line.close_at = close;
    line.names = text;
    if (line.closes) {
        line.after = std::string(text.c_str() + close + 1);
        line.names.remove(close, line.names.length() - close);
    }
    line.before = line.opens ? std::string(text.c_str(), static_cast<size_t>(open))
                             : std::string(line.names.c_str());
    line.names.remove(0, from);
    return line;
}

// A word of a group written as the sample name it stands for: between double
// quotes, without the quotes it was given.
std::string in_double_quotes(std::string word) {
    if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') {
        word = word.substr(1, word.size() - 2);
    }
    word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
    return "\"" + word + "\"";
}

std::string group_number(int g) {
    return "Group #" + std::to_string(g + 1);
}

// The length of the separator at `at` of the names of a group line as a
// refusal's advice reads them: white space or a comma (0 for none).
size_t separator_length(const std::string& names, size_t at) {
    return names[at] == ',' ? 1 : white_space_length(names, at);
}

// True when a word of a group line holds a separator (separator_length).
bool holds_separator(const std::string& word) {
    for (size_t at = 0; at < word.size(); at += character_length(word, at)) {
        if (separator_length(word, at) > 0) {
            return true;
        }
    }
    return false;
}

// The text with each run of unseen characters (white space and characters of
// no width) written as one blank, and none around it.
std::string with_plain_blanks(const std::string& text) {
    std::string written;
    for (size_t at = 0; at < text.size();) {
        if (const size_t space = unseen_length(text, at); space > 0) {
            written += written.empty() || written.back() == ' ' ? "" : " ";
            at += space;
        } else {
            const size_t length = character_length(text, at);
            written += text.substr(at, length);
            at += length;
        }
    }
    return trimmed(written);
}

// The text without the characters of no width that stand outside the double
// quotes of its names.
std::string without_zero_width_between_names(const std::string& text) {
    std::string kept;
    bool quoted = false;
    for (size_t at = 0; at < text.size();) {
        const size_t length = character_length(text, at);
        quoted = text[at] == '"' ? !quoted : quoted;
        if (quoted || zero_width_length(text, at) == 0) {
            kept += text.substr(at, length);
        }
        at += length;
    }
    return kept;
}

// The sample that a name of a group line in double quotes names, cut at the
// byte that ends a word as the group reader cuts it; NOT_FOUND_INDEX for none.
int sample_named(const std::string& quoted, const SampleNames& samples) {
    my_string name(quoted.substr(1, quoted.size() - 2).c_str());
    (void)cut_at_first(name, static_cast<char>(kWordEndByte));
    return samples.find(name);
}

// The names of the text of a group line as a refusal's advice writes them:
// each name in double quotes as it stands, and each other word, up to a
// separator or a double quote, put between double quotes (in_double_quotes);
// the separators and the characters of no width between them are dropped,
// and so are those inside a name that names a sample only without them.
// Every name of `text` is closed on its line (unclosed_name is empty).
std::vector<std::string> quoted_names(const std::string& text, const SampleNames& samples) {
    const std::string names = without_zero_width_between_names(text);
    std::vector<std::string> quoted;
    for (size_t at = 0; at < names.size();) {
        if (const size_t separator = separator_length(names, at); separator > 0) {
            at += separator;
            continue;
        }
        size_t end = at;
        if (names[at] == '"') {
            end = std::min(names.find('"', at + 1), names.size() - 1) + 1;
        } else {
            while (end < names.size() && names[end] != '"' && separator_length(names, end) == 0) {
                end += character_length(names, end);
            }
        }
        std::string name = names[at] == '"' ? names.substr(at, end - at)
                                            : in_double_quotes(names.substr(at, end - at));
        if (sample_named(name, samples) == NOT_FOUND_INDEX &&
            sample_named(without_zero_width(name), samples) != NOT_FOUND_INDEX) {
            name = without_zero_width(name);
        }
        quoted.push_back(name);
        at = end;
    }
    return quoted;
}

// A line of a group as it is to be written: the text up to its opening brace
// (with blanks for its white space), then its names (quoted_names), separated
// by one blank, then its closing brace; what follows the closing brace is
// left out. Every name of `line` is closed on it, so that the line written
// reads.
std::string names_with_blanks(const std::string& line, const SampleNames& samples) {
    const my_string text(line.c_str());
    const int open = brace_outside_names(text, '{');
    const size_t from = open >= 0 ? static_cast<size_t>(open) + 1 : 0;
    const int close = brace_outside_names(text, '}', static_cast<int>(from));
    std::string written = with_plain_blanks(line.substr(0, from));
    const std::string names =
        line.substr(from, close >= 0 ? static_cast<size_t>(close) - from : std::string::npos);
    for (const std::string& name : quoted_names(names, samples)) {
        written += (written.empty() ? "" : " ") + name;
    }
    if (close >= 0) {
        written += written.empty() ? "}" : " }";
    }
    return written;
}

// The line `line` of group g as a refusal's advice writes it
// (names_with_blanks), when the reader takes it in place of the refused one:
// each of its names is a sample's that no group lists before the line
// (`context`) and no name before it on the line, and the line holds a name
// unless it leaves the group open or the group holds one already. Empty when
// the line so written would be refused too: the refusal then says what to
// write in words.
std::string line_to_write(const std::string& line, const GroupLineContext& context) {
    const my_string text(line.c_str());
    const int open = brace_outside_names(text, '{');
    const size_t from = open >= 0 ? static_cast<size_t>(open) + 1 : 0;
    const int close = brace_outside_names(text, '}', static_cast<int>(from));
    const std::vector<std::string> names = quoted_names(
        line.substr(from, close >= 0 ? static_cast<size_t>(close) - from : std::string::npos),
        context.samples);
    if (names.empty() && close >= 0 && !context.group_begun) {
        return ""; // a group of no sample
    }
    std::vector<int> named;
    for (const std::string& name : names) {
        const int k = sample_named(name, context.samples);
        if (k == NOT_FOUND_INDEX || context.listed(k) >= 0 ||
            std::find(named.begin(), named.end(), k) != named.end()) {
            return "";
        }
        named.push_back(k);
    }
    return names_with_blanks(line, context.samples);
}

// The name of a group line whose closing double quote is missing, from its
// opening quote on; empty when every name of `text` is closed.
std::string unclosed_name(const std::string& text) {
    size_t open = std::string::npos;
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
        open = open == std::string::npos ? at : std::string::npos;
    }
    return open == std::string::npos ? "" : trimmed(text.substr(open));
}

// The refusal's words for a name of group g whose closing quote is missing.
std::string no_closing_quote(const std::string& name, int g) {
    return "the name " + name + " in " + group_number(g) +
           " has no closing double quote: end the name with a double quote on its line";
}

// True when `text`, a line below the first line of a group, is read as a
// line of the group's names while its braces are open: no header, no
// keyword line and no opening brace.
bool reads_as_names(const my_string& text) {
    return !is_header_text(text) && !is_keyword_line(text.c_str()) &&
           brace_outside_names(text, '{') < 0;
}

// The next line of `in` that holds text once its comment is removed, in
// `text`; `line_no` counts every line read. False at the end of the input.
bool next_text_line(std::istream& in, my_string& text, int& line_no) {
    my_string line;
    while (in.good() && read_project_line(in, line, line_no)) {
        text = line;
        clearLineAfterPoundSign(text);
        if (!trimmed_white_space(text.c_str()).empty()) {
            return true;
        }
    }
    return false;
}

// True when the first line below a group's line that holds text reads as
// names of the group (reads_as_names): the names of the group go on below
// its line. Reads the lines of `in` up to it.
bool names_go_on_below(std::istream& in, int line_no) {
    my_string text;
    return next_text_line(in, text, line_no) && reads_as_names(text);
}

// True when the names of `names`, a line's text without braces, are read
// into group g, in the words of a run (the names looked up in the samples,
// also where an exploration lists them), and there is one at least.
bool names_read(const std::string& names, int g, GroupLineContext context) {
    context.lists_names = false;
    if (!unclosed_name(names).empty()) {
        return false;
    }
    const GroupLineNames read = read_group_line_names(names + " }", g, context);
    return read.fault == GroupLineNames::Fault::NONE && !read.samples.empty();
}

// True when nothing but unseen characters (trimmed_white_space) follows the
// closing brace of group g on `line` (the line `text`, numbered `line_no`,
// whose names the group took); else false after the refusal from `place`
// that names it. Names alone after the brace, up to a closing brace of
// their own, were meant for the group: the line to write holds them inside
// its braces, when it reads (`context`); other text is told in words.
bool nothing_after_group(const GroupLine& line, const my_string& text, int g, int line_no,
                         const GroupLineContext& context, const char* place) {
    const std::string after = trimmed_white_space(line.after);
    if (after.empty()) {
        return true;
    }
    const my_string rest(after.c_str());
    const int close = brace_outside_names(rest, '}');
    std::string advised;
    if (reads_as_names(rest) &&
        (close < 0 || trimmed_white_space(after.substr(static_cast<size_t>(close) + 1)).empty())) {
        const std::string names = close < 0 ? after : after.substr(0, static_cast<size_t>(close));
        if (names_read(names, g, context)) {
            advised = names_with_blanks(
                std::string(text.c_str(), static_cast<size_t>(line.close_at)) + " " + names + " }",
                context.samples);
        }
    }
    refuse_project_line(place, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD, line_no,
                        after + " stands after the closing brace of " + group_number(g) +
                            ", where nothing is read: " +
                            (advised.empty() ? "write the names of the group inside its braces, "
                                               "and each further group on a Group={ ... } line "
                                               "of its own"
                                             : "write " + advised));
    return false;
}

} // namespace

void Structure::initialize(ProfileSettings* profile) {
    if (profile != nullptr) {
        ProfileSettings::operator=(*profile);
    }
    nb_grouped_samples = 0;
    const int announced = profile != nullptr ? profile->NbGroups : 0;
    int none = 0;
    set_group_count(announced >= 0 && announced <= MAX_GROUPS ? announced : 0, none);
    nb_grouped_samples = 0;
}

void Structure::reset() {
    std::vector<TGroup>().swap(groups);
    std::vector<int>().swap(group_sizes);
    initialize(nullptr);
}

void Structure::set_group_count(int n, int groups_read) {
    const auto kept = static_cast<size_t>(std::max(n, groups_read));
    groups.resize(kept);
    group_sizes.resize(kept, 0);
    nb_groups = n;
    nb_grouped_samples = std::accumulate(group_sizes.begin(), group_sizes.end(), 0);
}

void Structure::keep_announced_groups() {
    if (groups.size() > static_cast<size_t>(nb_groups)) {
        set_group_count(nb_groups, 0);
    }
}

int Structure::check_group_count(int groups_read, const char* place) const {
    if (groups_read == nb_groups) {
        return 1;
    }
    engine_log() << "\tInvalid number of groups defined. " << nb_groups << "were expected, while "
                 << groups_read << " have been found!\n"
                 << "\tCheck your [[Structure]] section, for missing group or unquoted sample "
                    "names\n"
                 << "\tAborting reading project." << std::endl;
    E.report(ERROR, place, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS);
    return 0;
}

int Structure::NewReadStructure(std::istream& in, ProfileSettings& profile, Samples& samples,
                                int& line_no, my_string& current, StructureKeywordsSeen& seen) {
    reset();
    ProfileSettings::operator=(profile);
    return read_section(in, {sample_group_names(samples, kPlace), false, kExternPlace, nullptr},
                        line_no, current, seen);
}

int Structure::read_section(std::istream& in, const SectionReading& how, int& line_no,
                            my_string& current, StructureKeywordsSeen& seen) {
    NbGroupsRead = 0;
    last_closed_ = {};
    const char* const place = how.names.place;
    GroupCount count;
    for (std::streampos start = in.tellg(); in.good() && read_project_line(in, current, line_no);
         start = in.tellg()) {
        my_string text(current);
        clearLineAfterPoundSign(text);
        if (is_header_line(text, "[MANTEL]") || (how.every_header_ends && is_header_text(text))) {
            if (how.every_header_ends) {
                in.clear();
                in.seekg(start);
            }
            return end_of_section(count, place);
        }
        // Names on a line outside every group's braces would be no group's.
        if (holds_text_outside_groups(text)) {
            refuse_text_outside_groups(in, text, line_no, how.names);
            keep_announced_groups();
            return 0;
        }
        // A line of names after a closing brace is advised against the
        // group closed on the line before it, blank lines and comments aside.
        if (!trimmed_white_space(text.c_str()).empty()) {
            last_closed_ = {};
        }
        switch (read_line_entries(in, how, line_no, current, text, count, seen)) {
        case LineRead::READ:
            break;
        case LineRead::FAILED:
            keep_announced_groups();
            return 0;
        case LineRead::MANTEL_HEADER:
            if (how.every_header_ends) {
                in.clear();
                in.seekg(header_start_);
            }
            return end_of_section(count, place);
        case LineRead::SECTION_LEFT:
            return check_group_count(count.read, place);
        }
    }
    return end_of_section(count, place);
}

namespace {

// The names of the keywords that the section reads, as a refusal lists them.
constexpr const char* kSectionKeywords = "StructureName, NbGroups and Group";

// The word of `entry` after its first '=' (blanks before it passed over):
// its start and its length; the start is npos for none.
std::pair<size_t, size_t> value_word(const std::string& entry) {
    const size_t equal = entry.find('=');
    const size_t start =
        equal == std::string::npos ? equal : entry.find_first_not_of(kBlanks, equal + 1);
    if (start == std::string::npos) {
        return {start, 0};
    }
    const size_t end = entry.find_first_of(kBlanks, start);
    return {start, (end == std::string::npos ? entry.size() : end) - start};
}

} // namespace

Structure::LineRead Structure::read_line_entries(std::istream& in, const SectionReading& how,
                                                 int& line_no, my_string& current,
                                                 const my_string& text, GroupCount& count,
                                                 StructureKeywordsSeen& seen) {
    std::ostream& log = engine_log();
    const char* const place = how.names.place;
    const std::string line(text.c_str());
    for (size_t at = 0;;) {
        size_t next = std::string::npos;
        const my_string whole(line.c_str() + at);
        const my_string keyword = keyword_name(whole);
        if (keyword.contains("STRUCTURENAME")) {
            seen.name = true;
            next = next_entry_at(line, at, true);
            const my_string given = entry_text(line, at, next);
            if (!checkForPresenceOfEqualSign(given, "StructureName", line_no)) {
                return LineRead::READ;
            }
            // The word EXTERN as every reader finds it: a structure named
            // "EXTERN groups" names no file.
            if (extern_word_at(given.c_str()) != std::string::npos) {
                E.report(ERROR, how.extern_place,
                         MessageCode::EXTERNAL_GENETIC_STRUCTURE_NOT_SUPPORTED);
                log << "\tWarning: External definition of the GENETIC STRUCTURE is not possible "
                       "anymore.\n"
                    << "\tPlease incorporate it into the project. Skipping reading of the Genetic "
                       "structure."
                    << std::endl;
                return LineRead::SECTION_LEFT;
            }
            my_string value;
            if (!getQuotedString(given, value, "StructureName", line_no)) {
                // A structure that cannot be read is no structure to run
                // without: the project is not read.
                refuse_project_line(place, MessageCode::INVALID_VALUE_ASSIGNED_TO_STRUCTURENAME,
                                    line_no, quoted_value_fix(given, "StructureName"));
                return LineRead::FAILED;
            }
            structure_name = value;
        } else if (keyword.contains("NBGROUPS")) {
            seen.nb_groups = true;
            next = next_entry_at(line, at, false);
            const my_string given = entry_text(line, at, next);
            if (!checkForPresenceOfEqualSign(given, "NbGroups", line_no)) {
                return LineRead::READ;
            }
            double value = 0.0;
            if (!getValue(given, value, "NbGroups", line_no)) {
                refuse_project_line(place, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS, line_no,
                                    number_value_fix(given,
                                                     "the number of groups, a whole number from "
                                                     "0 to 1000,",
                                                     "NbGroups=2"));
                return LineRead::FAILED;
            }
            // A count no group arrays can be made for is refused before any.
            if (!(value >= 0.0 && value < MAX_GROUPS + 1.0)) {
                in.setstate(std::ios::failbit);
                log << "\tProject file, Line #" << line_no << " : Invalid number of groups ("
                    << value << ") assigned to keyword \"NbGroups\": it must be from 0 to "
                    << MAX_GROUPS << ". Aborting reading project." << std::endl;
                E.report(WARNING, place, MessageCode::INVALID_VALUE_ASSIGNED_TO_NBGROUPS);
                return LineRead::FAILED;
            }
            try {
                set_group_count(static_cast<int>(value), count.read);
            } catch (const std::bad_alloc&) {
                reset();
                E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
                return LineRead::FAILED;
            }
            // The line as it stands around its count, for the refusal of a
            // surplus group to write it with another.
            const std::string written(given.c_str());
            const auto [word, length] = value_word(written);
            count.count_line_no = line_no;
            count.before_count = line.substr(0, at) +
                                 (word == std::string::npos ? written : written.substr(0, word));
            count.after_count = (word == std::string::npos ? "" : written.substr(word + length)) +
                                (next == std::string::npos ? "" : " " + line.substr(next));
        } else if (keyword.contains("DISTMATLABEL")) {
            next = next_entry_at(line, at, true);
            log << "\tWarning: Keyword \"DistMatLabel\" is obsolete. Skipping keyword."
                << std::endl;
        } else if (keyword.contains("INDIVIDUALLEVEL")) {
            seen.individual_level = true;
            next = next_entry_at(line, at, false);
            log << "\tWarning: Keyword \"IndividualLevel\" defined on line " << line_no
                << " is obsolete. Activation of this option is now made through the interface."
                << std::endl;
        } else if (keyword.contains("GROUP")) {
            seen.group = true;
            const int g = count.read;
            count.lines.push_back({line_no, trimmed(line)});
            // No structure holds more groups than the largest count: the
            // surplus is refused at once.
            if (g >= MAX_GROUPS) {
                ++count.read;
                refuse_surplus_group(count, place);
                return LineRead::FAILED;
            }
            if (how.listing != nullptr && nb_groups > 0) {
                *how.listing << "{" << std::endl;
            }
            const GroupRead read = read_group(in, how.names, line_no, current, text, at, g);
            if (read == GroupRead::FAILED) {
                return LineRead::FAILED;
            }
            // A group left open reads up to a Mantel header, as up to the end
            // of the file, when it holds a name.
            const bool header = read == GroupRead::MANTEL_HEADER;
            if (header && !how.names.context(g).group_begun) {
                return LineRead::MANTEL_HEADER;
            }
            ++count.read;
            if (how.listing != nullptr) {
                *how.listing << "}" << std::endl;
            }
            // A Group entry is the last of its line: the text after its
            // closing brace is refused by the reading of its lines.
            return header ? LineRead::MANTEL_HEADER : LineRead::READ;
        } else if (is_keyword_line(whole.c_str()) && !count.below_unknown_header) {
            const std::string given = trimmed_white_space(line.substr(at, line.find('=', at) - at));
            refuse_project_line(place, MessageCode::INVALID_KEYWORD_IN_SECTION_STRUCTURE, line_no,
                                given +
                                    " is no keyword of the [[Structure]] section, which reads " +
                                    kSectionKeywords +
                                    ": write one of them before the equal sign, or leave the "
                                    "line out");
            return LineRead::FAILED;
        } else if (at == 0 && is_unknown_subsection_header(text)) {
            report_unknown_subsection_header(place, text, line_no);
            count.below_unknown_header = true;
        }
        if (next == std::string::npos) {
            return LineRead::READ;
        }
        at = next;
    }
}

int Structure::end_of_section(const GroupCount& count, const char* place) {
    if (count.read > nb_groups) {
        refuse_surplus_group(count, place);
        keep_announced_groups();
        return 0;
    }
    NbGroupsRead = count.read;
    return check_group_count(count.read, place);
}

void Structure::refuse_surplus_group(const GroupCount& count, const char* place) const {
    const GroupCount::Line& first = count.lines[static_cast<size_t>(nb_groups)];
    const std::string what =
        count.read > MAX_GROUPS
            ? "a structure holds at most " + std::to_string(MAX_GROUPS) +
                  " groups: write the samples in " + std::to_string(MAX_GROUPS) + " groups or fewer"
            : "write line " + std::to_string(count.count_line_no) + " as " +
                  trimmed(count.before_count + std::to_string(count.read) + count.after_count) +
                  ", the number of groups written";
    refuse_project_line(place, MessageCode::TOO_MANY_GROUPS_DEFINED_IN_STRUCTURE, first.number,
                        first.text + " is " + group_number(nb_groups) +
                            ", where NbGroups announces " + std::to_string(nb_groups) +
                            (nb_groups == 1 ? " group: " : " groups: ") + what);
}

int SampleNames::find(const my_string& name) const {
    if (samples_ != nullptr) {
        return samples_->find_by_name(name);
    }
    for (size_t k = 0; k < names_->size(); ++k) {
        if ((*names_)[k] == name.c_str()) {
            return static_cast<int>(k);
        }
    }
    return NOT_FOUND_INDEX;
}

std::string zero_width_in_name(const my_string& name, const SampleNames& samples) {
    const std::string seen = without_zero_width(name.c_str());
    if (seen == name.c_str() || samples.find(my_string(seen.c_str())) == NOT_FOUND_INDEX) {
        return "";
    }
    return ": it holds " + first_zero_width_name(name.c_str()) +
           ", without which it is the name of sample \"" + seen + "\"";
}

Structure::GroupRead Structure::read_group(std::istream& in, const GroupNames& names, int& line_no,
                                           my_string& current, const my_string& first,
                                           size_t entry_at, int g) {
    if (nb_groups == 0) {
        engine_log() << "\tError: Unexpected \"Group\" section found on line " << line_no
                     << ". Expected number of group is zero. Check that \"NbGroups\" has "
                     << "been previously defined. Aborting reading project." << std::endl;
        E.report(ERROR, names.place, MessageCode::UNKNOWN_NUMBER_OF_GROUPS);
        return GroupRead::FAILED;
    }
    // A group beyond the announced count is read as the others are, and
    // refused at the end of the section with the count of groups written.
    const auto slot = static_cast<size_t>(g);
    if (slot >= groups.size()) {
        groups.resize(slot + 1);
        group_sizes.resize(slot + 1, 0);
    }
    group_sizes[slot] = 0;
    return read_group_lines(in, line_no, current, first, entry_at, g, names);
}

Structure::GroupRead Structure::read_group_lines(std::istream& in, int& line_no, my_string& current,
                                                 const my_string& first, size_t entry_at, int g,
                                                 const GroupNames& names) {
    std::ostream& log = engine_log();
    const char* const place = names.place;
    last_closed_ = {};
    // The keyword form's entries before the Group entry on its line, which
    // a line to write keeps.
    const std::string entries_before(first.c_str(), entry_at);
    // Without its '=' the group takes no name, and is refused as empty below.
    // Braces count only outside the quoted sample names.
    if (checkForPresenceOfEqualSign(my_string(first.c_str() + entry_at), "Group", line_no)) {
        const GroupLine head = group_line(first);
        bool opened = head.opens;
        // Names before the opening brace would be no group's: only the brace
        // may follow the '=', on the Group line or on a later line, after
        // white space alone. The group to write is advised when each of its
        // names is closed by its quote, else the missing quote is named; it
        // is left open when the names of the group go on below its line, so
        // that it holds them all.
        const my_string entry_before_brace(head.before.c_str() +
                                           std::min(entry_at, head.before.size()));
        const std::string given =
            trimmed_white_space(entry_before_brace.extract_after('=').c_str());
        if (!given.empty()) {
            const std::string unclosed = unclosed_name(opened ? head.names.c_str() : given);
            const std::string stands = given + " stands before the opening brace of " +
                                       group_number(g) + (opened ? ", where no name is read" : "");
            const bool closed = head.closes || (!opened && !names_go_on_below(in, line_no));
            // Text that names no sample is no group's name, and a line that
            // would be refused too is not advised (line_to_write).
            const std::string advised =
                line_to_write(entries_before + "Group={ " + given + " " +
                                  (opened ? head.names.c_str() : "") + (closed ? " }" : ""),
                              names.context(g));
            refuse_project_line(
                place, MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION, line_no,
                !unclosed.empty() ? no_closing_quote(unclosed, g)
                : advised.empty()
                    ? stands + ": write the opening brace right after the equal sign (Group={), "
                               "then the names of the group"
                    : stands + ": write " + advised);
            return GroupRead::FAILED;
        }
        if (opened && !names.take(first, g, line_no)) {
            return GroupRead::FAILED;
        }
        if (head.closes && !nothing_after_group(head, first, g, line_no, names.context(g), place)) {
            return GroupRead::FAILED;
        }
        bool complete = head.closes;
        // The last line of the group that holds text: a missing closing
        // brace is advised at its end.
        int last_line_no = line_no;
        std::string last_line(first.c_str());
        int closing_line_no = line_no;
        std::string closing_line(first.c_str());
        for (std::streampos start = in.tellg();
             !complete && in.good() && read_project_line(in, current, line_no);
             start = in.tellg()) {
            my_string text(current);
            clearLineAfterPoundSign(text);
            if (is_header_line(text, "[MANTEL]")) {
                header_start_ = start;
                return GroupRead::MANTEL_HEADER;
            }
            const GroupLine line = group_line(text);
            // The lines between a bare "Group=" line and the opening brace
            // hold nothing but white space: a name there would be no group's.
            if (const std::string stray = trimmed_white_space(line.before);
                !opened && !stray.empty()) {
                refuse_project_line(
                    place, MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION, line_no,
                    stray + " stands before the opening brace of " + group_number(g) +
                        ", where no name is read: write the opening brace on "
                        "the Group line (Group={), then the names of the group");
                return GroupRead::FAILED;
            }
            const std::string seen = trimmed_white_space(text.c_str());
            // A keyword inside the braces (the next Group line, say) follows
            // a group whose closing brace is missing: its names would run on
            // into the next group.
            if (opened && is_keyword_line(text.c_str())) {
                refuse_project_line(
                    place, MessageCode::MISSING_CLOSING_BRACE_FOR_GROUP_DEFINITION, line_no,
                    seen + " stands inside the braces of " + group_number(g) +
                        ", whose closing brace is missing: " +
                        (names.context(g).group_begun
                             ? "write line " + std::to_string(last_line_no) + " as " +
                                   trimmed_white_space(last_line) + " }"
                             : "write the names of the group and its closing brace before "
                               "this line"));
                return GroupRead::FAILED;
            }
            // An opening brace inside the braces after text would leave that
            // text unread.
            if (opened && line.opens && !trimmed_white_space(line.before).empty()) {
                std::string without(text.c_str());
                without.erase(static_cast<size_t>(line.open_at), 1);
                const std::string advised = line_to_write(without, names.context(g));
                refuse_project_line(
                    place, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD, line_no,
                    seen + " opens a brace inside the braces of " + group_number(g) +
                        ", where no brace opens: " +
                        (advised.empty() ? "leave out the opening brace" : "write " + advised));
                return GroupRead::FAILED;
            }
            opened = opened || line.opens;
            if (line.closes) {
                complete = true;
                closing_line_no = line_no;
                closing_line = text.c_str();
                if (!opened) {
                    log << "\tError: Missing opening brace in Group #" << g + 1
                        << ". Aborting reading project" << std::endl;
                    E.report(ERROR, place, MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION);
                    return GroupRead::FAILED;
                }
            }
            if (opened && !names.take(text, g, line_no)) {
                return GroupRead::FAILED;
            }
            if (line.closes &&
                !nothing_after_group(line, text, g, line_no, names.context(g), place)) {
                return GroupRead::FAILED;
            }
            if (!seen.empty()) {
                last_line_no = line_no;
                last_line = text.c_str();
            }
        }
        if (complete) {
            last_closed_ = {g, closing_line_no, closing_line};
        }
    }
    if (!names.context(g).group_begun) {
        log << "\t\tError while exploring structure of Group # " << g + 1
            << ". It does not contain any population sample\n"
            << "\t\t\tCheck your [[Structure]] section, for unquoted sample names\n"
            << "\t\tAborting reading project." << std::endl;
        E.report(ERROR, place, MessageCode::GROUP_DOES_NOT_CONTAIN_ANY_POPULATION_SAMPLE);
        return GroupRead::FAILED;
    }
    return GroupRead::READ;
}

void Structure::refuse_text_outside_groups(std::istream& in, const my_string& text, int line_no,
                                           const GroupNames& names) const {
    const std::string given = trimmed_white_space(text.c_str());
    const int g = last_closed_.g;
    if (g < 0) {
        refuse_project_line(names.place, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD, line_no,
                            given + " stands outside the braces of a group, where no name is "
                                    "read: write the names of a group between its braces");
        return;
    }
    // The names of this line and of the lines below it up to a closing
    // brace, when they hold names alone and nothing follows the brace: the
    // group closed just before was meant to hold them.
    std::string block;
    bool ended = false;
    my_string line(text);
    for (int number = line_no; reads_as_names(line);) {
        const int close = brace_outside_names(line, '}');
        if (close >= 0) {
            ended = trimmed_white_space(line.c_str() + close + 1).empty();
            block += std::string(line.c_str(), static_cast<size_t>(close));
            break;
        }
        block += std::string(line.c_str()) + " ";
        if (!next_text_line(in, line, number)) {
            break;
        }
    }
    const GroupLine closing = group_line(my_string(last_closed_.text.c_str()));
    const std::string kept = trimmed_white_space(
        last_closed_.text.substr(0, static_cast<size_t>(std::max(closing.close_at, 0))));
    const std::string closing_line = std::to_string(last_closed_.line_no);
    const std::string what = !ended || !names_read(block, g, names.context(g))
                                 ? "write the names of a group between its braces"
                             : kept.empty() ? "leave out the closing brace of line " + closing_line
                                            : "write line " + closing_line + " as " + kept;
    refuse_project_line(names.place, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD, line_no,
                        given + " stands after the closing brace of " + group_number(g) +
                            ", where no name is read: " + what);
}

Structure::GroupNames Structure::sample_group_names(Samples& samples, const char* place) {
    return {[this, &samples](int g) { return line_context(samples, g); },
            [this, &samples, place](const my_string& line, int g, int line_no) {
                return take_names(line, samples, g, line_no, place);
            },
            place};
}

bool holds_text_outside_groups(const my_string& text) {
    if (is_header_text(text) || is_keyword_line(text.c_str())) {
        return false;
    }
    // A line that names a keyword of the section is read as its keyword's,
    // its equal sign missing.
    const my_string keyword = keyword_name(text);
    for (const char* known :
         {"STRUCTURENAME", "NBGROUPS", "DISTMATLABEL", "INDIVIDUALLEVEL", "GROUP"}) {
        if (keyword.contains(known) != 0) {
            return false;
        }
    }
    const std::string line(text.c_str());
    for (size_t at = 0; at < line.size(); at += character_length(line, at)) {
        const auto c = static_cast<unsigned char>(line[at]);
        if (c == '"' || c == '\'' || char_is_alnum(c) ||
            (c >= 0x80 && unseen_length(line, at) == 0)) {
            return true;
        }
    }
    return false;
}

GroupLineNames read_group_line_names(const std::string& line, int g,
                                     const GroupLineContext& context) {
    GroupLineNames read;
    const auto refused = [&read](MessageCode code, std::string why) {
        read.fault = GroupLineNames::Fault::REFUSED;
        read.code = code;
        read.why = std::move(why);
        return read;
    };
    const std::string items(group_line(my_string(line.c_str())).names.c_str());
    // A line of unseen characters alone holds no name: it reads as a blank
    // line, as it does before the opening brace and after the closing one.
    if (trimmed_white_space(items).empty()) {
        return read;
    }
    for (size_t at = items.find_first_not_of(kBlanks); at != std::string::npos;
         at = items.find_first_not_of(kBlanks, at)) {
        // Every item between a group's braces is a sample name in double
        // quotes: a word without them is refused, never passed over. Blanks
        // and tabs alone separate the names: a comma, other white space or a
        // character of no width is no separator, and the advice is the whole
        // line written with blanks (without the characters of no width),
        // unless a name of the line misses its closing quote, which is named,
        // or the line so written would be refused too (line_to_write).
        if (items[at] != '"') {
            const std::string word = items.substr(at, items.find_first_of(kBlanks, at) - at);
            if (const std::string unclosed = unclosed_name(items.substr(at)); !unclosed.empty()) {
                return refused(MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                               no_closing_quote(unclosed, g));
            }
            const std::string with_blanks = line_to_write(line, context);
            const std::string write = with_blanks.empty() ? "" : ": write " + with_blanks;
            return refused(
                MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                word.front() == ','
                    ? "a comma stands between the names of " + group_number(g) +
                          ": separate the names of a group with blanks, without commas" + write
                : unseen_length(items, at) > 0
                    ? unseen_character_name(items, at) + " stands between the braces of " +
                          group_number(g) + ", where blanks and tabs alone separate the names" +
                          (write.empty() ? ": put a blank in its place" : write)
                : holds_separator(word)
                    ? "the name " + word + " in " + group_number(g) +
                          " stands without double quotes: write each name between double "
                          "quotes, and separate the names with blanks, without commas" +
                          write
                    : "the name " + word + " in " + group_number(g) +
                          " stands without double quotes" +
                          (write.empty() ? ": put it between double quotes" : write));
        }
        const size_t close = items.find('"', at + 1);
        if (close == std::string::npos) {
            return refused(MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                           no_closing_quote(trimmed(items.substr(at)), g));
        }
        // A name is cut at the byte that ends a word, as every reader of
        // sample names cuts it.
        my_string name(items.substr(at + 1, close - at - 1).c_str());
        (void)cut_at_first(name, static_cast<char>(kWordEndByte));
        at = close + 1;
        const int k = context.samples.find(name);
        if (k == NOT_FOUND_INDEX) {
            // A name that names a sample once its characters of no width are
            // left out was pasted with them: the refusal names the character
            // and the line to write, when that line reads.
            if (const std::string zero_width = zero_width_in_name(name, context.samples);
                !zero_width.empty()) {
                const std::string advised = line_to_write(line, context);
                return refused(
                    MessageCode::UNKNOWN_SAMPLE_NAME,
                    std::string("the name \"") + name.c_str() + "\" in " + group_number(g) +
                        " names no sample" + zero_width + ": " +
                        (advised.empty() ? "leave it out of the name" : "write " + advised));
            }
            if (!context.lists_names) {
                read.fault = GroupLineNames::Fault::UNKNOWN;
                read.name = name;
                return read;
            }
        } else {
            read.listed_in = context.listed(k);
            if (read.listed_in < 0 &&
                std::find(read.samples.begin(), read.samples.end(), k) != read.samples.end()) {
                read.listed_in = g;
            }
            if (read.listed_in >= 0 && !context.lists_names) {
                read.fault = GroupLineNames::Fault::TWICE;
                read.name = name;
                return read;
            }
            read.listed_in = -1;
        }
        read.samples.push_back(k);
        read.names.push_back(name);
    }
    return read;
}

GroupLineContext Structure::line_context(Samples& samples, int g) const {
    return {samples,
            [this, &samples, g](int k) {
                const Population* sample = samples[k];
                for (int h = 0; h <= g; ++h) {
                    for (const Population* listed : groups[static_cast<size_t>(h)]) {
                        if (listed == sample) {
                            return h;
                        }
                    }
                }
                return -1;
            },
            group_sizes[static_cast<size_t>(g)] > 0};
}

bool Structure::take_names(const my_string& line, Samples& samples, int g, int line_no,
                           const char* place) {
    std::ostream& log = engine_log();
    const auto slot = static_cast<size_t>(g);
    const GroupLineNames read = read_group_line_names(line.c_str(), g, line_context(samples, g));
    // The names before a fault are taken. A group that cannot grow ends the
    // run with a MEMORY report (the container's), never with the words of an
    // unknown name.
    for (const int k : read.samples) {
        (void)groups[slot].Add(samples[k]);
        ++group_sizes[slot];
        ++nb_grouped_samples;
    }
    switch (read.fault) {
    case GroupLineNames::Fault::NONE:
        return true;
    case GroupLineNames::Fault::REFUSED:
        refuse_project_line(place, read.code, line_no, read.why);
        return false;
    case GroupLineNames::Fault::UNKNOWN:
        log << "\tError: Sample \"" << read.name << "\" defined in Group #" << g + 1 << " on line "
            << line_no << " has not been defined in the [Samples] section.\n"
            << "\tAborting reading project." << std::endl;
        E.report(ERROR, place, MessageCode::UNKNOWN_SAMPLE_NAME);
        return false;
    case GroupLineNames::Fault::TWICE:
        log << "\tError: Sample \"" << read.name << "\" defined in Group #" << g + 1 << " on line "
            << line_no << " has been alredy included in group #" << read.listed_in + 1 << ".\n"
            << "\tAborting reading project." << std::endl;
        E.report(ERROR, place, MessageCode::SAMPLE_INCLUDED_TWICE_IN_A_GROUP);
        return false;
    }
    return false;
}

std::ostream& operator<<(std::ostream& os, Structure& structure) {
    if (structure.nb_groups == 0) {
        return os;
    }
    os << "\n\t[[Structure]]\n\n";
    os << "\t\tStructureName = \"" << as_text(structure.structure_name) << "\"\n";
    os << "\t\tNbGroups = " << structure.nb_groups << "\n";
    for (int g = 0; g < structure.nb_groups; ++g) {
        os << "\t#Group" << g + 1 << "\n";
        os << "\t\tGroup={\n\t\t";
        for (const Population* sample : structure.groups[static_cast<size_t>(g)]) {
            os << "\"" << as_text(sample->sample_name) << "\"\n\t\t";
        }
        os << "}\n" << std::endl;
    }
    return os;
}

void Structure::print_structure(std::ostream& os) {
    os << "\n=================================================================";
    os << "\n  AMOVA ANALYSIS";
    os << "\n=================================================================\n\n";
    os << "\n---------------------------\n";
    os << "Genetic structure to test :\n";
    os << "---------------------------\n\n";
    os << "No. of Groups = " << nb_groups << "\n\n";
    os << *this;
    os << "---------------------------\n" << std::endl;
}

int Structure::build_one_loci_str(Samples* samples, Structure* model) {
    ProfileSettings::operator=(*model);
    structure_name = model->structure_name;
    int none = 0;
    set_group_count(model->nb_groups, none);
    group_sizes = model->group_sizes;
    nb_grouped_samples = model->nb_grouped_samples;
    for (int g = 0; g < nb_groups; ++g) {
        for (const Population* wanted : model->groups[static_cast<size_t>(g)]) {
            const int k = samples->find_by_name(wanted->sample_name);
            if (k == NOT_FOUND_INDEX) {
                engine_log() << "\tStructure::build_one_loci_str(): impossible to reproduce "
                                "structure"
                             << std::endl;
                return 0;
            }
            (void)groups[static_cast<size_t>(g)].Add((*samples)[k]);
        }
    }
    return 1;
}

int Structure::has_population(Population const* sample) const {
    for (int g = 0; g < nb_groups; ++g) {
        const TGroup& group = groups[static_cast<size_t>(g)];
        const int listed =
            std::min(group_sizes[static_cast<size_t>(g)], group.GetItemsInContainer());
        for (int e = 0; e < listed; ++e) {
            if (group[e] == sample) {
                return 1;
            }
        }
    }
    return 0;
}
