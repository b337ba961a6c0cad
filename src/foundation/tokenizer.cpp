#include "foundation/tokenizer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/public.h"

const my_string Identifiers[NBID] = {
    "recessiveallele",    "datatype",      "distmat",
    "distmatlabel",       "exthaplfile",   "frequency",
    "genotypicdata",      "group",         "gameticphase",
    "hapllabels",         "hapllistname",  "hapllist",
    "individuallevel",    "interleave",    "labelposition",
    "locilabels",         "locuslisting",  "locusseparator",
    "matrixname",         "matrixsize",    "matrixdata",
    "missingdata",        "nbgroups",      "nbloci",
    "nbsamples",          "sampledata",    "samplename",
    "samplesize",         "structurename", "title",
    "usedhapllist",       "recessivedata", "compdistmatrix",
    "frequencythreshold", "epsilonvalue",  "distmatmantel",
    "usedymatrixlabels",  "matrixnumber",  "ymatrix",
    "ymatrixlabels",
};

const my_string SubSections[NBSS] = {
    "distancematrix", "haplotypedefinition", "samples", "structure", "mantel",
};

namespace {

constexpr int kEof = std::char_traits<char>::eof();

// The character classes are those of foundation/charclass.h; "blank" here
// means any character that is not visible (the tokenizer's own class).
bool is_blank(int c) {
    return !char_is_graph(c);
}

// Passes over the rest of the current line, its line end included, however
// long it is. Like a line read, it leaves the stream failed when nothing at
// all was left to read.
void discard_line(std::istream& is) {
    is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (is.gcount() == 0) {
        is.setstate(std::ios::failbit);
    }
}

// Reads a name up to ']' or the end of the line, in lower case.
my_string read_header_name(std::istream& is) {
    my_string name;
    name.read_to_delim(is, ']');
    name.to_lower();
    return name;
}

// Scans for the next '[' the way the section search does; 1 when found.
// After an alphanumeric character the rest of its line is passed over; in
// the subsection search the first character of the next line is then the
// one tested. -1 when skip_comments failed (it has reported).
int scan_to_bracket(std::istream& is, bool test_next_line_start) {
    int c = 0;
    do {
        if (!skip_comments(is)) {
            return -1;
        }
        c = is.get();
        if (char_is_alnum(c)) {
            discard_line(is);
            if (test_next_line_start) {
                c = is.get();
            }
        }
    } while (c != '[' && is.good());
    return c == '[' ? 1 : 0;
}

void report_position_failure(std::istream& is, const char* place) {
    is.clear();
    E.report(ERROR, place, MessageCode::UNABLE_TO_FIND_SECTION_IN_PROFILE);
}

} // namespace

int skip_comments(std::istream& is) {
    if (is.eof() || is.fail()) {
        return 1;
    }
    int c = 0;
    while (is.good() && is_blank(c)) {
        c = is.get();
        if (is.fail()) {
            return 0;
        }
        if (c == '#') {
            c = is.get();
            if (c == '\n') {
                continue;
            }
            if (c != kEof) {
                is.putback(static_cast<char>(c));
            }
            my_string rest;
            rest.read_line(is);
            if (is.fail()) {
                return 0;
            }
            c = 0;
        }
    }
    if (c == 0) {
        // Only blanks and comments up to the end of the stream.
        return 1;
    }
    if (char_is_alnum(c) || c == '[' || c == '}' || c == '"' || c == '\'') {
        is.putback(static_cast<char>(c));
        return 1;
    }
    engine_log() << " ** a_public::skip_comments_l_253:the character is not the expected one c:"
                 << static_cast<char>(c) << std::endl;
    // The place of this report carries the offending character itself, and
    // the log line above keeps the text that logs have always shown.
    my_string place("skip_comments(ifstream& ifs) (\"");
    place += static_cast<char>(c);
    place += "\")";
    E.report(ERROR, place.c_str(), MessageCode::INVALID_CHARACTER_IN_INPUT_FILE);
    return 0;
}

namespace {

// Reads a quoted text after its opening `quote` up to the closing one, as
// read_to_delim reads it. A text that holds the byte kWordEndByte ends
// there, and the rest of it up to the closing quote is passed over: the
// name is cut at the byte, as every reader of names cuts it, and the next
// word is read after the closing quote. False when the input ends first.
bool read_quoted(std::istream& is, char quote, my_string& text) {
    int end = text.read_to_delim(is, quote);
    while (end == kWordEndByte) {
        my_string rest;
        end = rest.read_to_delim(is, quote);
    }
    return !is.fail();
}

} // namespace

int get_qstring(std::istream& is, my_string& s) {
    int c = is.get();
    for (;;) {
        if (c == '#') {
            my_string rest;
            rest.read_to_delim(is, '\n');
            c = is.get();
        } else if (char_is_space(c)) {
            c = is.get();
        } else {
            break;
        }
    }
    // A text in single quotes reads as one in double quotes, as the line
    // readers of a run read it (`Title='River samples'`, `EXTERN 'bay.txt'`).
    if (c == '"' || c == '\'') {
        my_string text;
        if (!read_quoted(is, static_cast<char>(c), text)) {
            return 0;
        }
        s = text;
        return 1;
    }
    if (char_is_alnum(c)) {
        is.putback(static_cast<char>(c));
        int end = s.read_word(is);
        // A word that the byte kWordEndByte cuts is read on to its end and
        // its rest dropped, as a quoted name is read to its closing quote:
        // the name is the word cut at the byte, and the rest is no name of
        // its own. The word's end is taken as the uncut word's would be.
        my_string last(s);
        while (end == kWordEndByte) {
            if (char_is_blank(is.peek())) {
                (void)is.get(); // the word ended at the byte
                break;
            }
            end = last.read_word(is);
        }
        if (is.fail()) {
            return 0;
        }
        if (last.contains('}')) {
            is.putback('}');
        }
        if (s.contains('}')) {
            cut_at_first(s, '}');
        }
        if (s.contains('/')) {
            cut_at_first(s, '/');
        }
        return 1;
    }
    if (c != kEof) {
        is.putback(static_cast<char>(c));
    }
    return 0;
}

int get_qchar(std::istream& is, char& result) {
    int c = 0;
    while (is.good() && (!char_is_print(c) || c == ' ')) {
        c = is.get();
        if (c == '\n') {
            return 0;
        }
    }
    if (c == '"' || c == '\'') {
        const int inner = is.get();
        if (inner != kEof) {
            result = static_cast<char>(inner);
        }
        const int closing = is.get();
        if (is.good() && (closing == '"' || closing == '\'')) {
            return 1;
        }
        if (is.good()) {
            is.putback(static_cast<char>(closing));
            is.putback(result);
        }
        return 0;
    }
    if (is.good() && c != 0) {
        is.putback(static_cast<char>(c));
    }
    return 0;
}

int get_int(std::istream& is, int& value) {
    int c = 0;
    while (is.good() && !char_is_print(c)) {
        c = is.get();
        if (c == '\n') {
            return 0;
        }
    }
    if (is.fail() || !char_is_digit(c)) {
        return 0;
    }
    is.putback(static_cast<char>(c));
    is >> value;
    return is.good() ? 1 : 0;
}

int get_word(std::istream& is, my_string& s) {
    int c = 0;
    while (is.good() && !char_is_alnum(c) && c != '\n') {
        c = is.get();
        if (c == '#') {
            discard_line(is);
        }
    }
    if (char_is_alnum(c)) {
        is.putback(static_cast<char>(c));
        s.read_token(is);
        s.to_lower();
        return 1;
    }
    if (is.good() && c != 0) {
        is.putback(static_cast<char>(c));
    }
    return 0;
}

int peek_visible(std::istream& is) {
    for (;;) {
        const int c = is.peek();
        if (c == kEof) {
            return kEof;
        }
        if (c == '#') {
            is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (char_is_graph(c)) {
            return c;
        } else {
            is.get();
        }
    }
}

int peek_entry_name(std::istream& is) {
    for (;;) {
        const int c = is.peek();
        if (c == kEof || c > 127 || char_is_graph(c)) {
            if (c != '#') {
                return c;
            }
            is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else {
            is.get();
        }
    }
}

my_string read_entry_name(std::istream& is) {
    my_string name;
    for (int c = is.peek(); c != kEof && c != ' ' && c != '\t' && c != '\r' && c != '\n';
         c = is.peek()) {
        name += static_cast<char>(is.get());
    }
    return name;
}

int test_end_of_line(std::istream& is) {
    int c = 0;
    while (is.good() && !char_is_graph(c) && c != '\n') {
        c = is.get();
        if (c == '#') {
            my_string rest;
            rest.read_to_delim(is, '\n');
            return 1;
        }
    }
    if (is.fail() || c == '\n' || c == 0) {
        return 1;
    }
    is.putback(static_cast<char>(c));
    return 0;
}

int get_next_ident(std::istream& is, my_string& s) {
    int c = 0;
    do {
        if (!is.good()) {
            return 0;
        }
        if (!skip_comments(is)) {
            s = "*";
            return 0;
        }
        c = is.get();
        if (c == '[') {
            is.putback('[');
            return 0;
        }
    } while (!char_is_alnum(c));
    is.putback(static_cast<char>(c));
    s.read_to_delim(is, '=');
    if (is.fail()) {
        s = "*";
        return 0;
    }
    // Blanks and tabs before the '=' do not count (`NbSamples<TAB>= 2`).
    for (int i = 0; i < s.length(); ++i) {
        if (char_is_space(s[i])) {
            s.remove(i, s.length() - i);
            break;
        }
    }
    s.to_lower();
    return 1;
}

int is_identifier(my_string& s) {
    for (const my_string& id : Identifiers) {
        if (s == id) {
            return 1;
        }
    }
    return 0;
}

int position_after(std::istream& is, my_string section, my_string subsection, my_string key) {
    section.to_lower();
    subsection.to_lower();
    key.to_lower();

    // Section level.
    for (;;) {
        if (!is.good()) {
            report_position_failure(is, "position_after() (5)");
            return 0;
        }
        if (!section.is_null()) {
            const int found = scan_to_bracket(is, false);
            if (found < 0) {
                return 0;
            }
            if (found == 0) {
                report_position_failure(is, "position_after() (1)");
                return 0;
            }
            const my_string name = read_header_name(is);
            if (!(name == section)) {
                discard_line(is);
                continue;
            }
        }
        break;
    }

    // Subsection level.
    for (;;) {
        if (!is.good()) {
            report_position_failure(is, "position_after() (5)");
            return 0;
        }
        if (!subsection.is_null()) {
            if (scan_to_bracket(is, true) < 0) {
                return 0;
            }
            const int second = is.get();
            if (is.fail()) {
                report_position_failure(is, "position_after() (2)");
                return 0;
            }
            if (second != '[') {
                // A new section began before the subsection was found.
                report_position_failure(is, "position_after() (3)");
                return 0;
            }
            const my_string name = read_header_name(is);
            if (!(name == subsection)) {
                discard_line(is);
                continue;
            }
        }
        break;
    }

    // Key level: runs on to the end of the file, across section headers.
    if (key.is_null()) {
        return 1;
    }
    while (is.good()) {
        if (!skip_comments(is)) {
            return 0;
        }
        if (is.fail()) {
            report_position_failure(is, "position_after() (4)");
            return 0;
        }
        my_string name;
        name.read_to_delim(is, '=');
        cut_at_first(name, ' ');
        name.to_lower();
        if (name == key) {
            return 1;
        }
        discard_line(is);
    }
    report_position_failure(is, "position_after() (5)");
    return 0;
}

int go_to_section(std::istream& is, my_string section) {
    return position_after(is, section, "", "");
}

int go_to_sub_section(std::istream& is, my_string subsection) {
    return position_after(is, "", subsection, "");
}

int get_next_subsection(std::istream& is, my_string& name) {
    static constexpr const char* place_read = "get_next_subsection()";
    int c = is.get();
    while (c == ' ' || c == '\t' || c == '\r') {
        c = is.get();
    }
    if (c == '[') {
        is.putback('[');
    }
    c = 0;
    while (is.good() && c != '[') {
        c = is.get();
        if (c == '#') {
            discard_line(is);
            c = is.get();
        }
    }
    if (c != '[') {
        is.clear();
        return 0;
    }
    const int second = is.peek();
    if (second == kEof) {
        is.setstate(std::ios::failbit);
        E.report(ERROR, place_read, MessageCode::UNABLE_TO_READ_SUBSECTION_ID);
        return 0;
    }
    if (second != '[') {
        // A section header, not a subsection: the subsections end here. The
        // header stays to be read by the caller.
        is.unget();
        name = "";
        return 0;
    }
    is.get();
    name.read_to_delim(is, ']');
    discard_line(is);
    name.to_lower();
    if (is.fail()) {
        E.report(ERROR, place_read, MessageCode::UNABLE_TO_READ_SUBSECTION_ID);
        return 0;
    }
    for (int i = 0; i < NBSS; ++i) {
        if (name == SubSections[i]) {
            return i + 1;
        }
    }
    // The place carries the unknown name (without a closing quote).
    my_string place("get_next_subsection() (\"");
    place += name;
    place += "\"";
    E.report(ERROR, place.c_str(), MessageCode::NUMERICAL_ERROR);
    return 0;
}

int get_vxl_profile_int(my_string file, my_string section, my_string subsection, my_string key,
                        int default_value) {
    std::ifstream ifs = input_stream(file.c_str());
    if (!ifs) {
        E.report(ERROR, "get_vxl_profile_int()", MessageCode::UNABLE_TO_OPEN_VARNEX_INPUT_FILE);
        return -1;
    }
    if (!position_after(ifs, section, subsection, key)) {
        return default_value;
    }
    int value = default_value;
    ifs >> value;
    return value;
}

int get_vxl_profile_my_string(my_string& result, my_string file, my_string section,
                              my_string subsection, my_string key, my_string default_value) {
    std::ifstream ifs = input_stream(file.c_str());
    if (!ifs) {
        E.report(ERROR, "get_vxl_profile_my_string()",
                 MessageCode::UNABLE_TO_OPEN_VARNEX_INPUT_FILE);
        return 0;
    }
    if (!position_after(ifs, section, subsection, key)) {
        result = default_value;
        return 1;
    }
    int c = 0;
    while (ifs.good() && !char_is_letter(c) && c != '"') {
        c = ifs.get();
    }
    if (c == '"') {
        result.read_to_delim(ifs, '"');
    } else if (char_is_letter(c)) {
        ifs.putback(static_cast<char>(c));
        ifs >> result;
    }
    return 1;
}

int get_vxl_profile_char(char& result, my_string file, my_string section, my_string subsection,
                         my_string key, char default_value) {
    std::ifstream ifs = input_stream(file.c_str());
    if (!ifs) {
        E.report(ERROR, "get_vxl_profile_char()", MessageCode::UNABLE_TO_OPEN_VARNEX_INPUT_FILE);
        return -1;
    }
    if (!position_after(ifs, section, subsection, key)) {
        result = default_value;
        return 0;
    }
    int c = 0;
    while (ifs.good() && c != '\'' && c != '\n') {
        c = ifs.get();
    }
    const int value = c == '\'' ? ifs.get() : kEof;
    result = value == kEof || value == '\n' ? default_value : static_cast<char>(value);
    return 0;
}

// ------------------------------------------------------------ line helpers

int line_number_at(std::istream& is) {
    return line_number_at(is, is.tellg());
}

namespace {

// Reads `is` from its start up to `position` (or its end): the number of
// the line that holds the position and where that line begins. The stream
// is then at the position reached, perhaps in a failed state.
void walk_to(std::istream& is, std::streampos position, int& number, std::streamoff& start) {
    is.seekg(0);
    number = 1;
    start = 0;
    for (std::streamoff at = 0; at < static_cast<std::streamoff>(position); ++at) {
        const int c = is.get();
        if (c == std::char_traits<char>::eof()) {
            break;
        }
        if (c == '\n') {
            ++number;
            start = at + 1;
        }
    }
}

} // namespace

int line_number_at(std::istream& is, std::streampos position) {
    const std::streampos here = is.tellg();
    if (here < 0 || position < 0) {
        return 0;
    }
    int line = 0;
    std::streamoff start = 0;
    walk_to(is, position, line, start);
    is.clear();
    is.seekg(here);
    return line;
}

StreamLine line_at(std::istream& is, std::streampos position) {
    StreamLine line;
    const std::ios::iostate state = is.rdstate();
    is.clear();
    const std::streampos here = is.tellg();
    if (here < 0 || position < 0) {
        is.setstate(state);
        return line;
    }
    std::streamoff start = 0;
    walk_to(is, position, line.number, start);
    line.start = start;
    is.clear();
    is.seekg(line.start);
    const int eof = std::char_traits<char>::eof();
    for (int c = is.get(); c != eof && c != '\n'; c = is.get()) {
        line.text += static_cast<char>(c);
    }
    is.clear();
    is.seekg(here);
    is.setstate(state);
    return line;
}

LineRead read_counted_line(std::istream& is, my_string& line, int& line_no) {
    if (is.fail()) {
        line = "";
        return LineRead::END_OF_INPUT;
    }
    (void)line.read_line(is);
    if (is.fail() && is.eof()) {
        // getline extracted nothing: the input had ended.
        return LineRead::END_OF_INPUT;
    }
    ++line_no;
    return is.fail() ? LineRead::CUT : LineRead::LINE;
}

bool read_project_line(std::istream& is, my_string& line, int& line_no) {
    const LineRead read = read_counted_line(is, line, line_no);
    if (read == LineRead::CUT) {
        engine_log() << "\tProject file, Line #" << line_no
                     << " : the line holds 150000 characters or more and cannot be read whole; "
                        "reading stops there."
                     << std::endl;
    }
    return read == LineRead::LINE;
}

bool cut_at_first(my_string& line, char c) {
    const int pos = line.find_first_of(c);
    if (pos < 0) {
        return false;
    }
    line.remove(pos, line.length() - pos);
    return true;
}

bool is_blank_line(const my_string& line) {
    for (int i = 0; i < line.length(); ++i) {
        if (!char_is_blank(line[i])) {
            return false;
        }
    }
    return true;
}

my_string next_token(std::istream& words) {
    my_string token;
    token.read_token(words);
    return token;
}

bool token_is_number(const my_string& token, double& value) {
    if (token.is_null()) {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}
