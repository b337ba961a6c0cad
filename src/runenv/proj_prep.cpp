#include "runenv/proj_prep.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "runenv/settings.h"

namespace {

// An EXTERN line is only looked at when it has at most this many characters.
constexpr size_t kMaxExternLine = 1000;
constexpr const char* kSeparatorLine = "LocusSeparator=WHITESPACE";
// A cleaned line holds fewer characters than a line of the project readers
// (MY_STRING_MAX_LENGTH); a source line is read up to MAX_SOURCE_LINE.
constexpr size_t kMaxCleanedLine = MY_STRING_MAX_LENGTH - 1;
constexpr size_t kMaxSourceLine = MAX_SOURCE_LINE;

std::string upper_copy(const std::string& s) {
    std::string u = s;
    for (char& c : u) {
        c = char_upper(c);
    }
    return u;
}

// The folder of copies inside the result folder; a number is added when
// the name is taken.
constexpr const char* kCopiesFolder = "cleaned";
constexpr int kMaxCopiesFolders = 1000;

void report_uncreated_copy(const char* place, const my_string& path) {
    E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
             my_string("cannot create the cleaned copy ") + path);
}

// A source that is there but is no regular file (a folder, a device, a pipe)
// is never opened or read: it may never end, and a pipe would wait for a
// writer when opened. True when the path names such a source (it is reported).
bool report_if_not_regular(const char* place, const my_string& path) {
    if (!is_irregular_file_path(path.c_str())) {
        return false;
    }
    E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
             my_string("\"") + path + "\" is not a regular file: it is not read");
    return true;
}

} // namespace

my_string clean_copy_path(const my_string& copies_dir, const my_string& extern_name) {
    std::string name;
    for (int i = 0; i < extern_name.length(); ++i) {
        const char c = extern_name[i];
        switch (c) {
        case '%':
            name += "%25";
            break;
        case '/':
            name += "%2F";
            break;
        case '\\':
            name += "%5C";
            break;
        case ':':
            name += "%3A";
            break;
        default:
            name += c;
        }
    }
    if (name.empty() || name == "." || name == "..") {
        std::string dots;
        for (size_t i = 0; i < name.size(); ++i) {
            dots += "%2E";
        }
        name = "%" + dots; // never the folder itself or its parent
    }
    my_string path(copies_dir);
    path += name.c_str();
    return path;
}

my_string external_source_path(const my_string& project_dir, const my_string& extern_name) {
    if (detectFullPathInFileName(extern_name)) {
        return extern_name;
    }
    return project_dir + extern_name;
}

cleaner::cleaner()
    : source_names_(5, 5), cleaned_names_(5, 5), kinds_(5, 5), created_(5, 5), project_dir_("//") {}

int cleaner::execute(char separator, const char* project_path) {
    separator_ = separator;
    project_path_ = project_path;
    source_names_.Add(project_path_);
    kinds_.Add(PROJECT_FILE);
    int project_ok = 0;
    for (int i = 0; i < source_names_.GetItemsInContainer(); ++i) {
        if (kinds_[i] == PROJECT_FILE) {
            const int ok = clean_proj_file(i);
            if (i == 0) {
                project_ok = ok;
            }
        } else if (kinds_[i] == EXTERNAL_FILE) {
            (void)clean_haplo_file(i);
        }
    }
    return project_ok;
}

cleaner::~cleaner() {
    rm_clean_files();
}

const char* cleaner::get_clean_proj() const {
    return cleaned_names_.GetItemsInContainer() > 0 ? cleaned_names_[0].c_str() : nullptr;
}

const char* cleaner::get_orig_proj() const {
    return source_names_.GetItemsInContainer() > 0 ? source_names_[0].c_str() : nullptr;
}

void cleaner::rm_clean_files() {
    for (int i = 0; i < cleaned_names_.GetItemsInContainer(); ++i) {
        if (created_[i] != 0) {
            (void)MY_DeleteFile(cleaned_names_[i].c_str());
            created_[i] = 0;
        }
    }
    if (copies_dir_created_) {
        std::error_code ec;
        std::filesystem::remove(copies_dir_.c_str(), ec); // only when empty
        copies_dir_created_ = false;
    }
}

bool cleaner::make_copies_dir(const char* place) {
    for (int n = 1; n <= kMaxCopiesFolders; ++n) {
        my_string folder = result_dir_ + kCopiesFolder;
        if (n > 1) {
            folder += "_";
            folder += std::to_string(n).c_str();
        }
        std::error_code ec;
        // True only when this call made the folder: a folder, file or link
        // already under the name is never used.
        if (create_new_folder(folder.c_str())) {
            copies_dir_ = folder + "/";
            copies_dir_created_ = true;
            return true;
        }
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder.c_str(), ec))) {
            break; // not taken, yet it cannot be created
        }
    }
    copies_dir_ = result_dir_ + kCopiesFolder + "/";
    report_uncreated_copy(place, copies_dir_);
    return false;
}

int cleaner::clean_proj_file(const int& index) {
    constexpr const char* kPlace = "cleaner::clean_proj_file()";
    const my_string source = source_names_[index];
    if (report_if_not_regular(kPlace, source)) {
        return 0;
    }
    std::ifstream in = input_stream(source.c_str()); // a text file: no byte order mark
    if (!in.is_open()) {
        return 0;
    }
    my_string base(source);
    base.remove_extension();
    result_dir_ = base;
    result_dir_ += ".res/";
    project_dir_ = base;
    project_dir_.extract_path();
    (void)MY_CreateDirectory(result_dir_.c_str());
    const bool have_folder = copies_dir_created_ || make_copies_dir(kPlace);

    my_string file_name(source);
    file_name.rm_path();
    const my_string copy = copies_dir_ + file_name;
    if (cleaned_names_.GetItemsInContainer() <= index) {
        cleaned_names_.Add(copy);
        created_.Add(0);
    } else {
        cleaned_names_[index] = copy;
    }
    std::ofstream out;
    if (!have_folder || !open_copy(index, copy, kPlace, out)) {
        return 1;
    }
    if (!copy_cleaned_lines(in, out, true, kPlace, source)) {
        drop_copy(index, out);
        return 0;
    }
    out << '\n';
    return 1;
}

int cleaner::clean_haplo_file(const int& index) {
    constexpr const char* kPlace = "cleaner::clean_haplo_file()";
    const my_string source = external_source_path(project_dir_, source_names_[index]);
    if (report_if_not_regular(kPlace, source)) {
        return 0; // without a copy, the reader of the section cannot read it
    }
    std::ifstream in = input_stream(source.c_str()); // a text file: no byte order mark
    if (!in.is_open()) {
        return 0; // the reader of the section reports the missing file
    }
    std::ofstream out;
    if (!open_copy(index, cleaned_names_[index], kPlace, out)) {
        return 0;
    }
    if (!copy_cleaned_lines(in, out, false, kPlace, source)) {
        drop_copy(index, out);
        return 0;
    }
    return 1;
}

void cleaner::drop_copy(int index, std::ofstream& out) {
    out.close();
    (void)MY_DeleteFile(cleaned_names_[index].c_str());
    created_[index] = 0;
}

bool cleaner::open_copy(int index, const my_string& copy, const char* place, std::ofstream& out) {
    if (!open_new_file(out, copy.c_str(), std::ios::binary)) {
        report_uncreated_copy(place, copy);
        return false;
    }
    created_[index] = 1;
    return true;
}

bool cleaner::copy_cleaned_lines(std::istream& in, std::ostream& out, bool project_lines,
                                 const char* place, const my_string& source) {
    int line_no = 0;
    while (in.good()) {
        ++line_no;
        const BoundedLine read = read_bounded_line(in, line_, kMaxSourceLine);
        if (report_read_error(in, place, source)) {
            return false;
        }
        const bool whole = read != BoundedLine::TOO_LONG;
        if (whole) {
            clean_curr_line();
        }
        if (!whole || line_.size() > kMaxCleanedLine) {
            E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string("line ") + std::to_string(line_no).c_str() + " of \"" + source +
                         "\" holds " + std::to_string(MY_STRING_MAX_LENGTH).c_str() +
                         " characters or more: the file is not read (split such a sequence "
                         "into loci of shorter lines)");
            return false;
        }
        if (project_lines) {
            line_has_external();
            line_locus_sep();
        }
        out << line_ << '\n';
    }
    return true;
}

// Carriage returns, tabs and the locus separator become blanks, a comment
// ends the line (a '#' inside a quoted value belongs to the value), runs of
// blanks collapse to one and trailing blanks go.
int cleaner::clean_curr_line() {
    line_.resize(find_comment_start(line_.data(), line_.size()));
    std::string cleaned;
    cleaned.reserve(line_.size());
    for (char c : line_) {
        if (c == '\r' || c == '\t' || (separator_ != 0 && c == separator_)) {
            c = ' ';
        }
        if (c == ' ' && !cleaned.empty() && cleaned.back() == ' ') {
            continue;
        }
        cleaned += c;
    }
    while (!cleaned.empty() && cleaned.back() == ' ') {
        cleaned.pop_back();
    }
    line_ = cleaned;
    return 1;
}

// The file that a line names after EXTERN, by the rule of the readers, which
// read its copy: a line of several keyword entries names it after its word
// EXTERN, whatever texts in quotes stand before.
int cleaner::line_has_external() {
    if (line_.size() > kMaxExternLine || extern_word_at(line_) == std::string::npos) {
        return 0;
    }
    my_string extern_name;
    if (external_file_name(my_string(line_.c_str()), extern_name) ==
        QuotedValue::NO_OPENING_QUOTE) {
        return 0; // no file is named: the reader refuses the line
    }
    const my_string copy = clean_copy_path(copies_dir_, extern_name);
    if (cleaned_names_.Find(copy) != NOT_FOUND_INDEX) {
        return 1; // the same file is already copied once
    }
    source_names_.Add(extern_name);
    cleaned_names_.Add(copy);
    kinds_.Add(EXTERNAL_FILE);
    created_.Add(0);
    return 1;
}

// The LocusSeparator entry of the line names whitespace, as the cleaned
// lines are separated; the other keyword entries of its line stay
// (`LocusSeparator=TAB MissingData='-'`), and so does a value that only
// holds the word (`Title="LocusSeparator test"`).
int cleaner::line_locus_sep() {
    if (separator_ == 0 || upper_copy(line_).find("LOCUSSEPARATOR") == std::string::npos) {
        return 1;
    }
    bool rewritten = false;
    std::string written;
    for (const my_string& entry : keyword_entries(my_string(line_.c_str()))) {
        std::string text(entry.c_str());
        if (keyword_name(entry).contains("LOCUSSEPARATOR") &&
            upper_copy(text).find("NONE") == std::string::npos) {
            text = kSeparatorLine;
            rewritten = true;
        }
        written += (written.empty() ? "" : " ") + text;
    }
    if (rewritten) {
        line_ = written;
    }
    return 1;
}

PathResolver cleaned_copy_resolver(const settings& run) {
    return [&run](const my_string& name) { return clean_copy_path(run.get_project_dir(), name); };
}

PathResolver external_source_resolver(const my_string& project_dir) {
    return [project_dir](const my_string& name) {
        return readable_input_path(external_source_path(project_dir, name));
    };
}
