/*
 * Reads the text of a distance matrix into a lower triangle with its row labels, and sizes, copies
 * and empties such matrices. The label count comes first: ReadDistanceMatrix takes it as the
 * number of rows, so it must be set before the call. The stream then passes through the label
 * line, the rows and the closing brace in that order, and a step that fails makes its report and
 * returns 0, which ends the read. Distances gather in a local vector and reach the matrix only
 * when the last row is in.
 */
#include "datamodel/dmat.h"

#include <unistd.h>

#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/limits.h"
#include "foundation/stream_bytes.h"
#include "foundation/tokenizer.h"

namespace {

constexpr const char* kReadPlace = "DistMat::ReadDistanceMatrix()";

// The section headers that may not come before the closing brace of
// matrix data in the project file.
const char* const kSectionWords[] = {"[SAMPLES]", "[STRUCTURE]", "[MANTEL]"};

// Writes the reader's context line to the log, then makes the report.
void log_and_report(ErrorType kind, MessageCode code, const std::ostringstream& text) {
    engine_log() << text.str() << std::endl;
    E.report(kind, kReadPlace, code);
}

// The refusal of a line of the matrix data that the reader cannot take, in
// the project file or in the matrix's external file (which counts its own
// lines): an ERROR whose detail names the line and says what to write.
void refuse_matrix_line(bool external, MessageCode code, int line_no, const std::string& why) {
    refuse_file_line(kReadPlace, code, external ? "External matrix file" : "Project file", line_no,
                     why);
}

// The largest distance matrix a project can give (see
// distance_matrix_can_be_held).
constexpr double kMaxMatrixSize = MY_STRING_MAX_LENGTH / 2;

// The bytes of memory of the machine; 0 when the system does not tell.
double physical_memory_bytes() {
    // sysconf answers -1 for a value it cannot tell, so both results must be above 0. The product
    // is taken in double, where it cannot overflow a long.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && page_size > 0 ? static_cast<double>(pages) * static_cast<double>(page_size)
                                      : 0.0;
}

} // namespace

// Two limits apply in turn: the longest row must fit on a line, then the triangle must fit in
// memory.
bool distance_matrix_can_be_held(double size) {
    // Written as a negated comparison so that a NaN size is refused too; size > kMaxMatrixSize
    // would let it through.
    if (!(size <= kMaxMatrixSize)) {
        return false;
    }
    const double memory = physical_memory_bytes();
    // The triangle with its diagonal, in double so that a large size cannot overflow: size 1000
    // gives 1000 * 1001 / 2 = 500500 elements, or 4004000 bytes at 8 bytes each.
    const double bytes = size * (size + 1.0) / 2.0 * static_cast<double>(sizeof(double));
    // An unknown memory size (0) sets no limit; only the line length then counts.
    return memory == 0.0 || bytes <= memory;
}

DistMat::DistMat(int const& dimension) : TriMat(dimension) {}

DistMat& DistMat::operator=(const DistMat& other) {
    // Without this test, assigning a matrix to itself would switch off its conventional-FST mode
    // below.
    if (this == &other) {
        return *this;
    }
    ProfileSettings::operator=(other);
    matrix_name = other.matrix_name;
    nb_labels = other.nb_labels;
    label_position = other.label_position;
    labels = other.labels;
    TriMat::operator=(other);
    set_conventional_fst(0);
    return *this;
}

void DistMat::initializeMatrixAndArrays(int const& n) {
    // Swapping with an empty temporary gives the memory back, which clear() would not do.
    std::vector<my_string>().swap(labels);
    const int count = n > 0 ? n : 0;
    nb_labels = count;
    create(count);
    try {
        labels.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // The label count is already set here while the labels stay empty, so loops over the
        // labels need nb_labels_held() and not nb_labels.
        E.report(MEMORY, "DistMat::initializeMatrixAndArrays()", MessageCode::NOT_ENOUGH_MEMORY);
    }
}

void DistMat::declare_size(int n) {
    std::vector<my_string>().swap(labels);
    create(0);
    // From here until the data are read, the label count is n while the dimension is 0; code that
    // walks the elements must go by the dimension.
    nb_labels = n > 0 ? n : 0;
}

void DistMat::reset() {
    nb_labels = 0;
    matrix_name = "";
    // A later project sets its own label position; it never inherits one.
    label_position = LABELS_ON_LINE;
    std::vector<my_string>().swap(labels);
    TriMat::initialize();
    set_conventional_fst(0);
}

void DistMat::set_label(int i, const my_string& text) {
    // The bound is the number of labels held, not nb_labels: after declare_size no label can be
    // set, whatever the count says.
    if (i >= 0 && i < static_cast<int>(labels.size())) {
        labels[static_cast<std::size_t>(i)] = text;
    }
}

// ------------------------------------------------------------------ reader

int DistMat::ReadDistanceMatrix(std::istream& is, bool external, int& line_no) {
    // Stops at a line end and leaves it unread: lines are counted by read_counted_line, so a line
    // end taken here would leave line_no one short.
    while (is.peek() == ' ' || is.peek() == '\t') {
        is.get();
    }
    const int n = nb_labels;
    // The labels and the lower triangle grow with the rows read: the
    // declared size alone sets nothing aside beyond what the text left can
    // hold, so a size far above the rows given is refused (below) without
    // taking memory for it.
    std::vector<my_string>().swap(labels);
    create(0);
    std::vector<double> lower;
    int rows = 0;
    bool brace = false;
    try {
        // Three rows need 1 + 2 + 3 = 6 numbers. The reserve only saves regrowth; when it is
        // skipped, the rows are read in the same way and the vector grows as they come.
        if (text_can_hold_numbers(is, TriMat::elements_of(n))) {
            lower.reserve(TriMat::elements_of(n));
        }
        if (label_position == LABELS_ON_LINE && !read_label_line(is, external, line_no)) {
            return 0;
        }
        for (int i = 0; i < n; ++i) {
            my_string line;
            // The end of the text only leaves the loop, so that the shortage is reported below
            // with the number of rows found.
            if (read_counted_line(is, line, line_no) == LineRead::END_OF_INPUT) {
                break;
            }
            // An empty line between rows counts as a row and is then refused by read_row for its
            // missing label or distance; only the label line passes over empty lines.
            ++rows;
            (void)cut_at_first(line, '#');
            // The comment is cut first, so a brace behind '#' closes nothing. Cutting at the brace
            // leaves the distances before it: "2 1 0 }" is read as the row 2 1 0.
            if (cut_at_first(line, '}')) {
                brace = true;
            }
            if (!read_row(line, i, external, line_no, lower)) {
                return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kReadPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (rows < n) {
        std::ostringstream text;
        text << "\tInvalid dimension for distance matrix: " << n << " rows were expected, but only "
             << rows << " were found. Aborting reading project.";
        log_and_report(ERROR, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX, text);
        return 0;
    }
    // Reached only with all n rows complete, so lower holds exactly i + 1 values for each row i.
    adopt_lower_triangle(n, std::move(lower));
    if (!external && !brace) {
        return find_closing_brace(is, line_no);
    }
    return 1;
}

int DistMat::read_label_line(std::istream& is, bool external, int& line_no) {
    const int n = nb_labels;
    // Empty and comment-only lines before the labels are passed over: the
    // section as this program writes it has an empty line there.
    my_string line;
    bool ended = false;
    // The test of the stream state keeps a failed stream from looping on blank lines. At the end
    // of the input the line may be blank, and the first missing label is then refused below.
    do {
        ended = read_counted_line(is, line, line_no) == LineRead::END_OF_INPUT;
        (void)cut_at_first(line, '#');
    } while (!ended && is_blank_line(line) && !is.fail());
    if (line.contains('}')) {
        std::ostringstream text;
        text << "\tUnexpected closing brace found on line " << line_no
             << ". Aborting reading distance matrix.";
        log_and_report(ERROR, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS, text);
        return 0;
    }
    std::istringstream words(line.c_str());
    my_string last;
    for (int k = 0; k < n; ++k) {
        const my_string label = next_token(words);
        // k is the number of labels already read: with MatrixSize=4 and the line "A B C", the
        // fourth turn finds nothing, k is 3 and the last label is C.
        if (label.is_null()) {
            engine_log() << "\tMissing labels on line " << line_no << ". Only " << k
                         << " labels were found while " << n
                         << " were expected. Last correctly read label was \"" << last
                         << "\". Aborting reading Distance Matrix" << std::endl;
            refuse_matrix_line(
                external, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS, line_no,
                "MatrixSize=" + std::to_string(n) + " announces " + std::to_string(n) +
                    " haplotypes, but this line of labels gives " + std::to_string(k) +
                    (k > 0 ? " (the last is " + std::string(last.c_str()) + ")" : "") +
                    ": write one label for each haplotype of the matrix on this line" +
                    (k > 0 ? ", or MatrixSize=" + std::to_string(k) + " when the matrix holds " +
                                 std::to_string(k) + " haplotypes"
                           : std::string()));
            return 0;
        }
        labels.push_back(label);
        last = label;
    }
    // One word beyond the n labels is enough for the warning; the surplus is not stored and the
    // read goes on.
    if (!next_token(words).is_null()) {
        std::ostringstream text;
        text << "\tWarning: More labels than anticipated (" << nb_labels
             << ") are declared on line " << line_no;
        log_and_report(WARNING, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE, text);
    }
    return 1;
}

// Appends one label at most and exactly i + 1 distances, so rows must be passed in order from 0.
// The distance of row i and column j then lands at i * (i + 1) / 2 + j: row 2, column 1 is entry
// 4.
int DistMat::read_row(const my_string& line, int i, bool external, int line_no,
                      std::vector<double>& lower) {
    std::istringstream words(line.c_str());
    if (label_position == LABELS_IN_COLUMN) {
        const my_string label = next_token(words);
        // i is also the number of labels read so far: a missing label in the third row (i = 2) is
        // reported as row 3, with MatrixSize=2 as the size that would fit.
        if (label.is_null()) {
            engine_log() << "\tUnable to read label #" << i + 1 << " on line " << line_no
                         << ". Aborting reading Distance Matrix" << std::endl;
            const int n = nb_labels;
            refuse_matrix_line(
                external, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS, line_no,
                "MatrixSize=" + std::to_string(n) + " announces " + std::to_string(n) +
                    " haplotypes, but this line, row " + std::to_string(i + 1) +
                    " of the matrix, has no label (the rows before it give " + std::to_string(i) +
                    (i == 1 ? " label" : " labels") + "): begin each of the " + std::to_string(n) +
                    " rows with its label" +
                    (i > 0 ? ", or write MatrixSize=" + std::to_string(i) +
                                 " when the matrix holds " + std::to_string(i) +
                                 (i == 1 ? " haplotype" : " haplotypes")
                           : std::string()));
            return 0;
        }
        labels.push_back(label);
    }
    for (int j = 0; j <= i; ++j) {
        // A row holds i + 1 distances: a short row is refused, never padded.
        const my_string token = next_token(words);
        if (token.is_null()) {
            std::ostringstream text;
            text << "\tUnable to read distance #" << j + 1 << " on line " << line_no
                 << ". Aborting reading distance matrix.";
            log_and_report(ERROR, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX, text);
            return 0;
        }
        double value = 0.0;
        if (!token_is_number(token, value)) {
            std::ostringstream text;
            text << "\tBad value (\"" << token << "\") for distance #" << j + 1 << " on line "
                 << line_no << ". Aborting reading distance matrix.";
            log_and_report(ERROR, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX, text);
            return 0;
        }
        if (value < 0.0) {
            // Taken as it stands, but a distance is not expected below 0.
            std::ostringstream text;
            text << "\tWarning: Negative distance (\"" << token << "\") for distance #" << j + 1
                 << " on line " << line_no;
            log_and_report(WARNING, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX, text);
        }
        lower.push_back(value);
    }
    int surplus = 0;
    // Surplus words are counted but neither checked nor stored, so lower keeps its layout. With i
    // = 2 and five distances, surplus is 2 and the warning says 5 instead of 3.
    while (!next_token(words).is_null()) {
        ++surplus;
    }
    if (surplus > 0) {
        std::ostringstream text;
        text << "\tWarning:  Too many distances are defined on line " << line_no << "("
             << i + 1 + surplus << " instead of " << i + 1 << ")";
        log_and_report(WARNING, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE, text);
    }
    return 1;
}

// Reads on from the line after the last row. The end of the input, a section header or a failed
// stream all lead to the one report at the end.
int DistMat::find_closing_brace(std::istream& is, int& line_no) {
    my_string line;
    while (read_counted_line(is, line, line_no) != LineRead::END_OF_INPUT) {
        (void)cut_at_first(line, '#');
        // Tested before the section words and the stream state, so a line with a brace is accepted
        // whatever else it holds.
        if (line.contains('}')) {
            return 1;
        }
        // The section words are in capitals; comparing a capital copy also finds "[Samples]".
        my_string upper(line);
        upper.to_upper();
        bool section = false;
        for (const char* word : kSectionWords) {
            section = section || upper.contains(word) != 0;
        }
        if (section || is.fail()) {
            // The header line has been taken from the stream by now, so a caller cannot go on to
            // read that section from here.
            break;
        }
    }
    std::ostringstream text;
    text << "\tNo closing brace in Matrix Data \"" << matrix_name << "\"definition."
         << " Aborting reading project.";
    log_and_report(ERROR, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_DATA, text);
    return 0;
}
