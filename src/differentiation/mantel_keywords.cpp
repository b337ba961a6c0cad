// The Mantel set-up's keyword-form reader: the mantel subsection of older
// project files, in which each keyword is followed by its value as tokens of
// the file (used by the translator on its temporary project file).
#include <cassert>
#include <cfloat>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "differentiation/mantel.h"
#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/stream_bytes.h"
#include "foundation/tokenizer.h"

namespace {

constexpr const char* kGetSettingsPlace = "Mantel::get_settings( ifstream& ifs)";
constexpr const char* kReadIdPlace = "Mantel::read_id_content()";
constexpr const char* kMatrixDataPlace = "Mantel::read_MatrixData()";
constexpr int kEof = std::char_traits<char>::eof();

// The places of the matrix reader's reports carry the position of the fault.
std::string too_many_place(int row, int count) {
    return "Mantel::read_MatrixData()->Line " + std::to_string(row) + " contains more than " +
           std::to_string(count) + " distances.";
}
std::string character_place(int line, int column) {
    return "Mantel::read_MatrixData()->line " + std::to_string(line) + ", column " +
           std::to_string(column);
}
std::string value_place(int line, int column) {
    return "Mantel::read_MatrixData() (line " + std::to_string(line) + ", column " +
           std::to_string(column) + ")";
}

void report_matrix_error(const std::string& place) {
    E.report(ERROR, place.c_str(), MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX);
}

// Passes over blanks and '#' comments; returns the first graphic character
// (taken from the stream) or the end of the input.
int next_graphic(std::istream& in) {
    int c = in.get();
    while (in.good()) {
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (char_is_graph(c)) {
            break;
        }
        c = in.get();
    }
    return in.good() ? c : kEof;
}

} // namespace

int Mantel::open(std::istream& in, const ProfileSettings& project_profile) {
    profile = project_profile;
    reset_for_new_project();
    return get_settings(in);
}

int Mantel::get_settings(std::istream& in) {
    if (!read_matrix_section_items(in, kGetSettingsPlace,
                                   [&](const my_string& id) { return read_id_content(in, id); })) {
        return 0;
    }
    if (matrix_number == 0) {
        matrix_number = nb_matrices_read;
    } else if (matrix_number != nb_matrices_read) {
        E.report(ERROR, kGetSettingsPlace,
                 MessageCode::UNABLE_TO_READ_SPECIFIED_NUMBER_OF_MANTEL_MATRICES);
        return 0;
    }
    return 1;
}

int Mantel::read_id_content(std::istream& in, my_string keyword) {
    if (keyword == "ymatrix") {
        my_string value;
        if (!get_qstring(in, value)) {
            return 0;
        }
        value.to_lower();
        const int type = type_index_of(value);
        if (type < 0) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_DATA_OR_OUTPUT);
            return 0;
        }
        y_matrix_type = value;
        nb_matrices_read = type == Y_CUSTOM ? 0 : 1;
        return 1;
    }
    if (keyword == "matrixsize") {
        int value = 0;
        if (!get_int(in, value)) {
            E.report(ERROR, kReadIdPlace, MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXSIZE);
            return 0;
        }
        if (value <= 2 || value > MANTEL_MAX_SIZE) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
            return 0;
        }
        if (sized_parts_read_) {
            engine_log() << "\tmatrixsize comes after labels or matrices of the mantel section, "
                            "which it would resize. Define matrixsize before them."
                         << std::endl;
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
            return 0;
        }
        // The matrices are sized when their data are read (read_MatrixData).
        for (TriMat* m : {&x1_matrix, &x2_matrix, &custom_y_matrix}) {
            m->create(0);
        }
        matrix_size = value;
        return 1;
    }
    if (keyword == "matrixnumber") {
        int value = 0;
        if (!get_int(in, value)) {
            E.report(ERROR, kReadIdPlace, MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXNUMBER);
            return 0;
        }
        if (value < 2 || value > 3) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXNUMBER);
            return 0;
        }
        matrix_number = value;
        return 1;
    }
    if (keyword == "ymatrixlabels") {
        // The labels grow with those read, up to the size.
        y_matrix_labels.clear();
        sized_parts_read_ = true;
        (void)skip_comments(in);
        for (int k = 0; k < matrix_size; ++k) {
            my_string label;
            if (!label.GetNextQuota(in)) {
                E.report(ERROR, kMatrixDataPlace, MessageCode::MISSING_HAPLOTYPE_LABEL_S);
                return 0;
            }
            y_matrix_labels.push_back(label);
        }
        // Only blanks or a comment may follow the labels on their line.
        for (int c = in.get(); c != '\n' && c != kEof; c = in.get()) {
            if (c == '#') {
                in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
                break;
            }
            if (char_is_alnum(c) || c == '}') {
                E.report(ERROR, kMatrixDataPlace,
                         MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
                return 0;
            }
        }
        return 1;
    }
    if (keyword == "distmatmantel") {
        return read_dist_mat_keyword(in);
    }
    if (keyword == "usedymatrixlabels") {
        used_y_matrix_labels.Flush();
        for (;;) {
            const int c = in.get();
            if (c == kEof) {
                E.report(ERROR, kReadIdPlace,
                         MessageCode::MISSING_OPENING_BRACE_FOR_GROUP_DEFINITION);
                return 0;
            }
            if (c == '{') {
                break;
            }
        }
        sized_parts_read_ = true;
        my_string label;
        while (get_qstring(in, label)) {
            used_y_matrix_labels.Add(label);
            label = "";
        }
        return 1;
    }
    E.report(ERROR, kReadIdPlace, MessageCode::MATRIXDATA_SECTION_NOT_FOUND);
    return 0;
}

int Mantel::read_dist_mat_keyword(std::istream& in) {
    ++nb_matrices_read;
    TriMat* target = slot(nb_matrices_read);
    if (target == nullptr) {
        return 1; // no slot left: the keyword is passed over
    }
    if (matrix_size == 0) {
        E.report(ERROR, kReadIdPlace, MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXSIZE);
        return 0;
    }
    sized_parts_read_ = true;
    const int c = next_graphic(in);
    if (c == kEof) {
        return 0;
    }
    if (char_is_alnum(c)) {
        in.putback(static_cast<char>(c));
        my_string word;
        if (!get_qstring(in, word)) {
            E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_DATA);
            return 0;
        }
        word.to_upper();
        if (!(word == "EXTERN")) {
            E.report(ERROR, kReadIdPlace,
                     MessageCode::MISSING_FILE_NAME_FOR_EXTERNAL_DISTANCE_MATRIX);
            return 0;
        }
        my_string name;
        if (!get_qstring(in, name)) {
            E.report(ERROR, kReadIdPlace, MessageCode::UNEXPECTED_KEYWORD_AFTER_MATRIXDATA);
            return 0;
        }
        if (name.contains('"') && name.length() >= 2) {
            name.remove(name.length() - 1, 1);
            name.remove(0, 1);
        }
        E.report(INFO, kReadIdPlace, MessageCode::READING_DISTANCE_MATRIX_IN_EXTERNAL_FILE);
        const my_string path = build_ext_name(name);
        // The text of the whole file: a read error never cuts it short unseen.
        std::string text;
        const WholeFile whole =
            read_whole_file(profile.external_text_path(name, path), text, kReadIdPlace);
        if (whole == WholeFile::READ_ERROR) {
            return 0;
        }
        std::istringstream external(std::move(text));
        if (whole == WholeFile::UNOPENED || !read_MatrixData(external, *target)) {
            E.report(ERROR, kReadIdPlace,
                     MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_IN_EXTERNAL_FILE);
            return 0;
        }
        return 1;
    }
    if (c == '{') {
        if (!read_MatrixData(in, *target)) {
            return 0; // the matrix reader has reported
        }
        if (in.get() != '}') {
            E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
            return 0;
        }
        return 1;
    }
    E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_DATA);
    return 0;
}

my_string Mantel::build_ext_name(const my_string& name) const {
    if (profile.run_settings() == nullptr) {
        engine_log() << "Pointer to project dir is not initialized. ERROR" << std::endl;
    }
    return external_path(profile, name);
}

int Mantel::read_MatrixDataY(std::istream& in) {
    return read_MatrixData(in, custom_y_matrix);
}

int Mantel::read_MatrixData1(std::istream& in) {
    return read_MatrixData(in, x1_matrix);
}

int Mantel::read_MatrixData2(std::istream& in) {
    return read_MatrixData(in, x2_matrix);
}

// The lower triangle with its diagonal, row after row, possibly in blocks of
// columns: a block starts at column `start` and holds rows start to the last;
// its width is found on the first row that ends early (at its diagonal).
int Mantel::read_MatrixData(std::istream& in, TriMat& m) {
    // A text too short for the distances of the declared size leaves the
    // matrix unsized: the reading then stops where the text does, with the
    // report of any matrix cut short, and no memory is taken for the size.
    m.create(text_can_hold_numbers(in, TriMat::elements_of(matrix_size)) ? matrix_size : 0);
    int start = 0;
    int width = matrix_size;
    while (start < matrix_size) {
        for (int i = start; i < matrix_size; ++i) {
            (void)skip_comments(in);
            for (int j = start; j <= i; ++j) {
                if (j - start == width) {
                    // The block's width is reached: the row ends here.
                    if (!test_end_of_line(in)) {
                        report_matrix_error(too_many_place(i, width));
                        return 0;
                    }
                    break;
                }
                int c = in.peek();
                while (c == ' ' || c == '\t' || c == '\r') {
                    in.get();
                    c = in.peek();
                }
                if (c == '\n') {
                    if (j != i || j == start) {
                        report_matrix_error(too_many_place(i, i));
                        return 0;
                    }
                    width = j - start;
                    break;
                }
                if (!char_is_digit(c)) {
                    report_matrix_error(character_place(i + 1, j + 1));
                    return 0;
                }
                std::string token;
                while (char_is_graph(in.peek())) {
                    token += static_cast<char>(in.get());
                }
                const double value = my_atof(token.c_str());
                if (token.empty() || !(value <= DBL_MAX)) {
                    report_matrix_error(value_place(i + 1, j + 1));
                    return 0;
                }
                m.set_data(value, i, j);
            }
        }
        start += width;
        width = matrix_size - width;
    }
    in.get();
    assert(m.dimension() == matrix_size && "a text that held every distance had room for them");
    return 1;
}
