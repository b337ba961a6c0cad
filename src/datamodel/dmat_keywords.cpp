// The keyword form of the [[DistanceMatrix]] section: "identifier=value"
// items spread freely over lines (MatrixName, MatrixSize, LabelPosition,
// HaplLabels, MatrixData), as older project files give them, and the
// exploration that only takes the matrix's name.
#include <algorithm>
#include <cassert>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "datamodel/dmat.h"
#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/stream_bytes.h"
#include "foundation/tokenizer.h"

namespace {

constexpr const char* kGetSettingsPlace = "DistMat::get_settings( ifstream& ifs)";
constexpr const char* kReadIdPlace = "DistMat::read_id_content()";
constexpr const char* kMatrixDataPlace = "DistMat::read_MatrixData()";
constexpr int kEof = std::char_traits<char>::eof();

// The name given to a matrix whose data stand in the project file.
constexpr const char* kDefinedInProject = "Defined In project file";

// Passes over blanks, tabs and carriage returns of the current line and
// returns the next character, left unread.
int peek_after_blanks(std::istream& is) {
    int c = is.peek();
    while (c == ' ' || c == '\t' || c == '\r') {
        is.get();
        c = is.peek();
    }
    return c;
}

// "(line 3, column 2)": the position of a value, counted from 1.
my_string position(int row, int column) {
    return my_string(
        ("(line " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ")")
            .c_str());
}

// A label of the label line or a distance of a row, as a run reads it:
// every character up to a blank, a tab, a carriage return, a line end or a
// '#' (a comment begins), which stays unread, so that a label may begin with
// a quote, '=', a bracket, '.' or '?'. A '}' ends the word unread: no label
// holds it, and the brace that closes the data may follow the last distance
// without a blank ("2 1 0}").
my_string read_row_word(std::istream& is) {
    my_string label;
    for (int c = is.peek();
         c != kEof && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '#' && c != '}';
         c = is.peek()) {
        label += static_cast<char>(is.get());
    }
    return label;
}

void report_value(int row, int column) {
    E.report(ERROR, kMatrixDataPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX,
             position(row, column));
}

// A file name given between double quotes loses them.
void strip_quotes(my_string& name) {
    if (name.contains('"') && name.length() >= 2) {
        name.remove(name.length() - 1, 1);
        name.remove(0, 1);
    }
}

} // namespace

int DistMat::open(std::istream& is, ProfileSettings const& profile) {
    ProfileSettings::operator=(profile);
    return get_settings(is);
}

int DistMat::get_settings(std::istream& is) {
    return read_matrix_section_items(is, kGetSettingsPlace,
                                     [&](const my_string& id) { return read_id_content(is, id); });
}

int DistMat::read_id_content(std::istream& is, my_string id) {
    if (id == "matrixname") {
        return get_qstring(is, matrix_name);
    }
    if (id == "matrixsize") {
        int n = 0;
        if (!(is >> n)) {
            E.report(ERROR, kReadIdPlace, MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXSIZE);
            return 0;
        }
        // A size whose matrix cannot be held is refused; the matrix is sized
        // when its data are read (read_MatrixData).
        if (n < 0 || (n > 0 && !distance_matrix_can_be_held(n))) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE,
                     my_string(std::to_string(n).c_str()));
            return 0;
        }
        create(0);
        nb_labels = n;
        return 1;
    }
    if (id == "labelposition") {
        my_string word;
        if (!get_qstring(is, word)) {
            return 1; // nothing given: the position stays
        }
        word.to_upper();
        if (word == "LINE") {
            label_position = LABELS_ON_LINE;
        } else if (word == "COLUMN") {
            label_position = LABELS_IN_COLUMN;
        } else {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_LABELPOSITION);
            return 0;
        }
        return 1;
    }
    if (id == "hapllabels") {
        my_string skipped;
        skipped.read_to_delim(is, '{');
        labels.assign(static_cast<std::size_t>(nb_labels), my_string());
        for (my_string& label : labels) {
            label.read_token(is);
            if (label.contains('}')) {
                // Fewer labels than announced, or a label joined to the brace.
                (void)cut_at_first(label, '}');
                E.report(ERROR, kReadIdPlace, MessageCode::MISSING_HAPLOTYPE_LABEL_S);
                return 0;
            }
        }
        skipped.read_to_delim(is, '}');
        return 1;
    }
    if (id == "matrixdata") {
        return read_matrix_data_entry(is);
    }
    E.report(ERROR, kReadIdPlace, MessageCode::MATRIXDATA_SECTION_NOT_FOUND);
    return 0;
}

int DistMat::read_matrix_data_entry(std::istream& is) {
    if (nb_labels == 0) {
        E.report(ERROR, kReadIdPlace, MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXSIZE);
        return 0;
    }
    labels.assign(static_cast<std::size_t>(nb_labels), my_string());
    const int c = peek_visible(is);
    if (c == kEof) {
        return 0;
    }
    if (char_is_alnum(c)) {
        my_string word;
        if (!get_qstring(is, word)) {
            E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_DATA);
            return 0;
        }
        word.to_upper();
        if (!(word == "EXTERN")) {
            E.report(ERROR, kReadIdPlace, MessageCode::UNEXPECTED_KEYWORD_AFTER_MATRIXDATA);
            return 0;
        }
        my_string name;
        if (!get_qstring(is, name)) {
            E.report(ERROR, kReadIdPlace,
                     MessageCode::MISSING_FILE_NAME_FOR_EXTERNAL_DISTANCE_MATRIX);
            return 0;
        }
        const my_string path = build_ext_name(name);
        // The text of the whole file: a read error never cuts it short unseen.
        std::string text;
        const WholeFile whole = read_whole_file(external_text_path(name, path), text, kReadIdPlace);
        if (whole == WholeFile::READ_ERROR) {
            return 0;
        }
        std::istringstream external(std::move(text));
        if (whole == WholeFile::UNOPENED || !read_MatrixData(external)) {
            E.report(ERROR, kReadIdPlace,
                     MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_IN_EXTERNAL_FILE, path);
            return 0;
        }
        matrix_name = path;
        return 1;
    }
    if (c == '{') {
        is.get();
        if (!read_MatrixData(is)) {
            return 0; // reported by the matrix reader
        }
        // The brace closes the data as a run finds it: on the line of the
        // last row, after its distances ("2 1 0 }", whatever follows it
        // there), or else on the first later line that holds one, indented or
        // followed by other text ("} x"), before the next section.
        int line_no = std::max(line_number_at(is) - 1, 0);
        my_string rest;
        if (read_counted_line(is, rest, line_no) != LineRead::END_OF_INPUT) {
            (void)cut_at_first(rest, '#');
            if (rest.contains('}')) {
                return 1;
            }
        }
        const int last_row = line_no;
        if (find_closing_brace(is, line_no) == 0) {
            // Where the brace was looked for, in the lines of the project.
            engine_log() << "\tThe last row of the matrix data is on line " << last_row
                         << ", and no line after it up to line " << line_no
                         << " holds the closing brace." << std::endl;
            return 0;
        }
        return 1;
    }
    E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_DATA);
    return 0;
}

my_string DistMat::build_ext_name(const my_string& name) const {
    return keyword_form_file_path(name);
}

int DistMat::read_MatrixData(std::istream& is) {
    // Up to the first label, which may begin with a letter beyond ASCII.
    (void)peek_entry_name(is);
    // A text too short for the distances of the declared size leaves the
    // matrix unsized: the reading then stops where the text does, with the
    // report of any matrix cut short, and no memory is taken for the size.
    create(text_can_hold_numbers(is, TriMat::elements_of(nb_labels)) ? nb_labels : 0);
    if (label_position == LABELS_ON_LINE && !read_label_words(is)) {
        return 0;
    }
    const int n = nb_labels;
    int first = 0;
    int width = n;
    while (first < n) {
        if (!read_column_block(is, first, width)) {
            return 0;
        }
        first += width;
        width = n - width;
    }
    // The rest of the last row's line stays unread, for the closing brace.
    assert(dimension() == n && "a text that held every distance had room for them");
    return 1;
}

int DistMat::read_label_words(std::istream& is) {
    for (int k = 0; k < nb_labels; ++k) {
        const int c = peek_after_blanks(is);
        if (c == kEof || c == '\n' || c == '#' || c == '}') {
            // A line end before all labels were read, or the closing brace.
            E.report(ERROR, kMatrixDataPlace, MessageCode::MISSING_HAPLOTYPE_LABEL_S);
            return 0;
        }
        set_label(k, read_row_word(is));
    }
    // Only blanks or a comment may follow the labels on their line.
    const int c = peek_after_blanks(is);
    if (c == '#') {
        is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return 1;
    }
    if (c != '\n') {
        // More labels than announced, a brace on the label line, or no row.
        E.report(ERROR, kMatrixDataPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
        return 0;
    }
    is.get();
    return 1;
}

int DistMat::read_column_block(std::istream& is, int first, int& width) {
    const int n = nb_labels;
    for (int i = first; i < n; ++i) {
        // Blank lines and comments before the row (its first character stays
        // unread, so that a sign is refused below, never skipped, and a label
        // may begin with a letter beyond ASCII).
        (void)peek_entry_name(is);
        if (label_position == LABELS_IN_COLUMN) {
            my_string label;
            is >> label;
            if (is.fail() || label.is_null()) {
                E.report(ERROR, kMatrixDataPlace, MessageCode::MISSING_HAPLOTYPE_LABEL_S,
                         position(i, 0));
                return 0;
            }
            set_label(i, label);
        }
        for (int j = first; j <= i; ++j) {
            if (j - first == width) {
                // The block is complete on this row: only a comment may follow.
                if (!test_end_of_line(is)) {
                    E.report(ERROR, kMatrixDataPlace,
                             MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX,
                             my_string(("line " + std::to_string(i + 1) + " contains more than " +
                                        std::to_string(width) + " distances")
                                           .c_str()));
                    return 0;
                }
                break;
            }
            const int c = peek_after_blanks(is);
            if (c == '\n' || c == '#') {
                // A row that stops just before its diagonal marks the width of
                // a block of columns; a row without any value is an error.
                if (j != i || j == first) {
                    E.report(ERROR, kMatrixDataPlace,
                             MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX,
                             my_string(("line " + std::to_string(i + 1) + " holds " +
                                        std::to_string(j - first) + " distances where " +
                                        std::to_string(i + 1 - first) + " were expected")
                                           .c_str()));
                    return 0;
                }
                width = i - first;
                break;
            }
            if (!char_is_digit(c)) {
                report_value(i, j);
                return 0;
            }
            const my_string token = read_row_word(is);
            double value = 0.0;
            if (!token_is_number(token, value)) {
                report_value(i, j);
                return 0;
            }
            set_data(value, i, j);
        }
    }
    return 1;
}

void DistMat::get_mat_name(std::istream& is) {
    matrix_name = "none";
    for (;;) {
        my_string id;
        if (!get_next_ident(is, id)) {
            return;
        }
        if (!is_identifier(id)) {
            E.report(WARNING, kGetSettingsPlace,
                     MessageCode::UNEXPECTED_KEYWORD_IN_DISTANCEMATRIX_SECTION);
            return;
        }
        if (id == "matrixdata") {
            matrix_name = kDefinedInProject;
            if (!char_is_alnum(peek_visible(is))) {
                is.get(); // the opening brace of the data in the project
            } else {
                my_string word;
                my_string name;
                if (get_qstring(is, word)) {
                    word.to_upper();
                    if (word == "EXTERN" && get_qstring(is, name)) {
                        strip_quotes(name);
                        matrix_name = name;
                    }
                }
            }
            return;
        }
        my_string dropped;
        (void)get_qstring(is, dropped);
    }
}
