#include "translate/imp_exp.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "translate/imp_text.h"

namespace {

struct FormatLabel {
    int code;
    const char* label;
};
constexpr FormatLabel kFormatLabels[] = {{imp_exp::kGenepop, "\"GenePop\" "},
                                         {imp_exp::kPhylip, "\"Phylip\" "},
                                         {imp_exp::kMega, "\"Mega\" "},
                                         {imp_exp::kBiosys, "\"Biosys\" "},
                                         {imp_exp::kDravik, "\"Dravik\" "}};

const char* format_label(int code) {
    for (const FormatLabel& f : kFormatLabels) {
        if (f.code == code) {
            return f.label;
        }
    }
    return "";
}
} // namespace

bool imp_exp::copy_lines(const char* path, std::ostream& os) {
    std::ifstream in(path);
    if (!in.is_open()) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        os << line << "\n";
    }
    return !in.bad();
}

int imp_exp::write_varnex() {
    // The temporary project line for line, plus a final empty line.
    if (out == nullptr || !copy_lines(input_file_name.c_str(), *out)) {
        return 0;
    }
    *out << std::endl;
    return 1;
}

void imp_exp::set_import_files(int code, const char* input, const char* temporary,
                               std::ostream* stream) {
    input_file_name = input;
    output_file_name = temporary;
    out = stream;
    format = code;
}

void imp_exp::write_header() {
    if (out == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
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
    while (imp_text::is_blank(text.back())) {
        text.pop_back();
    }
    return false;
}

bool imp_exp::read_input_lines(std::vector<std::string>& lines) const {
    return read_text_lines(input_file_name.c_str(), lines);
}

bool imp_exp::read_text_lines(const char* path, std::vector<std::string>& lines) {
    lines.clear();
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !is_regular_file_path(path)) {
        // Checked before opening: a pipe would wait for a writer.
        engine_log() << "\n\t\tThe file \"" << path << "\" is not a regular file: it is not read"
                     << std::endl;
        return false;
    }
    std::ifstream in(path);
    if (!in.is_open()) {
        return false;
    }
    std::string line;
    for (;;) {
        switch (read_bounded_line(in, line, MAX_SOURCE_LINE)) {
        case BoundedLine::END_OF_INPUT:
            return true;
        case BoundedLine::TOO_LONG:
            engine_log() << "\n\t\tLine " << lines.size() + 1 << " of \"" << path
                         << "\" holds more than " << MAX_SOURCE_LINE
                         << " characters: the file is not read" << std::endl;
            lines.clear();
            return false;
        case BoundedLine::LINE:
            imp_text::strip_line_end(line);
            lines.push_back(line);
            break;
        }
    }
}
