/*
 * Shared groundwork of the translator: it maps format codes to names and labels, reads text input
 * into lines, lists the extra files a source depends on, and records why an input is refused.
 * set_import_files comes first, since the header, the readers and the refusals work from the file
 * names, stream and format it stores. A reader such as read_gen_pop then takes its lines through
 * read_input_lines, writes project text to the stream, and reports problems through refuse, which
 * feeds both the temporary project and the refusal list.
 */
#include "translate/imp_exp.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "translate/imp_text.h"

namespace {

struct FormatLabel {
    int code;
    const char* label;
};
// The quotes and the trailing blank belong to each label, as write_header prints it unchanged.
// kVarnex has no entry, so format_label gives an empty text for it.
constexpr FormatLabel kFormatLabels[] = {{imp_exp::kGenepop, "\"GenePop\" "},
                                         {imp_exp::kPhylip, "\"Phylip\" "},
                                         {imp_exp::kMega, "\"Mega\" "},
                                         {imp_exp::kBiosys, "\"Biosys\" "},
                                         {imp_exp::kDravik, "\"Dravik\" "}};

// The formats as a run list names them.
struct FormatName {
    int code;
    const char* name;
};
// Both directions of the lookup, format_code and format_name, search this one table, so a format
// added here is known to both.
constexpr FormatName kFormatNames[] = {
    {imp_exp::kGenepop, "Genepop"}, {imp_exp::kPhylip, "Phylip"}, {imp_exp::kMega, "Mega"},
    {imp_exp::kBiosys, "Biosys"},   {imp_exp::kDravik, "Dravik"}, {imp_exp::kVarnex, "Varnex"}};

constexpr const char* kReadLinesPlace = "imp_exp::read_text_lines()";

const char* format_label(int code) {
    for (const FormatLabel& f : kFormatLabels) {
        if (f.code == code) {
            return f.label;
        }
    }
    return "";
}

// The lines of a regular file, line ends cut, read without a report: none
// when it is no regular file (a pipe would wait for a writer) or cannot be
// read, which the reader of the translation then reports.
std::vector<std::string> quiet_lines(const char* path) {
    std::vector<std::string> lines;
    std::string bytes;
    if (!is_regular_file_path(path) || MY_ReadFile(path, bytes) == 0) {
        return lines;
    }
    // A mark left in place would become part of the first line's text.
    drop_byte_order_mark(bytes);
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        imp_text::strip_line_end(line);
        lines.push_back(line);
    }
    return lines;
}
} // namespace

// Long loops poll this: read_gen_pop asks before each sample or individual and returns 0 without
// noting a refusal.
bool imp_exp::stopped() const {
    return run_is_stopped(run_);
}

// Only two formats bring in further files here; for the other codes the list stays empty.
// Unreadable input gives no lines, hence no names from them.
std::vector<imp_exp::SourceFile> imp_exp::source_files(int code, const char* input) const {
    std::vector<SourceFile> files;
    if (code == kVarnex) {
        my_string folder(input);
        folder.extract_path();
        for (const std::string& path : external_files(quiet_lines(input), folder)) {
            files.push_back({path, "a file that the input project names after EXTERN"});
        }
    } else if (code == kDravik) {
        files = dravik_files(quiet_lines(input));
    }
    return files;
}

std::vector<std::string> imp_exp::external_files(const std::vector<std::string>& lines,
                                                 const my_string& folder) {
    std::vector<std::string> files;
    for (const std::string& whole : lines) {
        // The reader never sees a comment, nor a name after EXTERN in one.
        // The name is taken by the readers' rule (external_file_name).
        const std::string line = whole.substr(0, find_comment_start(whole.data(), whole.size()));
        my_string name;
        // Only a quoted name counts. The results keep the order of the lines, and a file named
        // twice is listed twice.
        if (external_file_name(my_string(line.c_str()), name) == QuotedValue::QUOTED) {
            files.emplace_back(external_source_path(folder, name).c_str());
        }
    }
    return files;
}

bool imp_exp::copy_lines(const char* path, std::ostream& os) {
    std::ifstream in = input_stream(path);
    if (!in.is_open()) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        os << line << "\n";
    }
    // Reaching the end also makes getline fail, but without setting the bad bit, so only a real
    // read error gives false. A last line without a line end gains one.
    return !in.bad();
}

// The comparison is exact, case included: "Genepop" gives 1, while "genepop" gives kUnknownFormat.
int imp_exp::format_code(const char* name) {
    for (const FormatName& f : kFormatNames) {
        if (std::strcmp(name, f.name) == 0) {
            return f.code;
        }
    }
    return kUnknownFormat;
}

const char* imp_exp::format_name(int code) {
    for (const FormatName& f : kFormatNames) {
        if (f.code == code) {
            return f.name;
        }
    }
    return "";
}

int imp_exp::write_varnex() {
    // The temporary project line for line, plus a final empty line.
    if (out == nullptr || !copy_lines(input_file_name.c_str(), *out)) {
        return 0;
    }
    *out << std::endl;
    return 1;
}

// Clearing the refusals keeps reasons from an earlier input out of this one's list. The stream is
// only borrowed and must outlive the reading.
void imp_exp::set_import_files(int code, const char* input, const char* temporary,
                               std::ostream* stream) {
    input_file_name = input;
    output_file_name = temporary;
    out = stream;
    format = code;
    refusals_.clear();
}

void imp_exp::refuse(const std::string& why) {
    if (out != nullptr) {
        // The names in the reason (files, texts of the input) never open or
        // close a block of the project, even inside its data.
        std::string comment = why;
        // A reason naming "a{1}.gen" is written as "a_1_.gen" in the project, while the list for
        // the log keeps the original spelling.
        for (char& c : comment) {
            if (c == '{' || c == '}' || c == '[' || c == ']') {
                c = '_';
            }
        }
        *out << "#" << comment << std::endl;
    }
    note_refusal(why);
}

// Unlike refuse, this puts nothing into the stream being written: the note goes to the log and to
// the list only.
void imp_exp::leave_out(const std::string& what) {
    engine_log() << "\t\tLeft out of \"" << output_file_name << "\": " << what << "." << std::endl;
    left_out_.push_back(what);
}

void imp_exp::write_header() {
    if (out == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure instead of the static one that localtime shares
    // between calls.
    localtime_r(&now, &local);
    char stamp[81] = {};
    std::strftime(stamp, sizeof stamp, "%d/%m/%y at %H:%M:%S)", &local);
    *out << "#File created by Varnex translator on " << stamp << std::endl;
    *out << "#The input file was \"" << input_file_name << "\"  with format "
         << format_label(format) << "\n"
         << std::endl;
}

bool imp_exp::is_line_blank(const std::string& text) {
    for (char c : text) {
        if (!imp_text::is_blank(c)) {
            return false;
        }
    }
    return true;
}

bool imp_exp::is_line_blank_rm(std::string& text) {
    if (is_line_blank(text)) {
        return true;
    }
    // The blank check above guarantees at least one other character, so the loop stops before the
    // text is empty, where back() would be undefined. Leading blanks stay.
    while (imp_text::is_blank(text.back())) {
        text.pop_back();
    }
    return false;
}

bool imp_exp::read_input_lines(std::vector<std::string>& lines) {
    std::string why;
    if (read_text_lines(input_file_name.c_str(), lines, why)) {
        return true;
    }
    // An empty reason means that the file did not open or that its read error was already
    // reported, so there is nothing to add to the list.
    if (!why.empty()) {
        note_refusal(why);
    }
    return false;
}

// A false result with an empty reason is a valid outcome, so callers must test both. Both outputs
// are cleared first, and nothing from an earlier call survives.
bool imp_exp::read_text_lines(const char* path, std::vector<std::string>& lines, std::string& why) {
    lines.clear();
    why.clear();
    if (is_irregular_file_path(path)) {
        // Checked before opening: a pipe would wait for a writer.
        why = std::string("The file \"") + path + "\" is not a regular file: it is not read";
        return false;
    }
    std::ifstream in = input_stream(path);
    if (!in.is_open()) {
        return false;
    }
    std::string line;
    for (;;) {
        switch (read_bounded_line(in, line, MAX_SOURCE_LINE)) {
        case BoundedLine::END_OF_INPUT:
            return true;
        case BoundedLine::READ_ERROR:
            // The report names the file and says why.
            (void)report_read_error(in, kReadLinesPlace, my_string(path));
            lines.clear();
            return false;
        case BoundedLine::TOO_LONG:
            why = "Line " + std::to_string(lines.size() + 1) + " of \"" + path +
                  "\" holds more than " + std::to_string(MAX_SOURCE_LINE) +
                  " characters: the file is not read";
            lines.clear();
            return false;
        case BoundedLine::LINE:
            imp_text::strip_line_end(line);
            lines.push_back(line);
            // Leaves the switch only; the endless loop goes on to the next line and ends through
            // one of the returns above.
            break;
        }
    }
}
