// DistMat: a symmetric matrix of distances between haplotypes (its TriMat
// base) with the labels of its rows, the matrix name and the position of the
// labels in the project file, and its own copy of the project's profile. It
// owns its elements, labels and name. It reads the matrix data of a
// [[DistanceMatrix]] section; the section text for the result document is
// written by the project floor (projectfiles/dmat_section.h), which knows the
// result markup.
#pragma once

#include <istream>
#include <utility>
#include <vector>

#include "datamodel/profile.h"
#include "foundation/cstring.h"
#include "foundation/trimat.h"

// Where the labels of the matrix data stand (LabelPosition).
enum DistMatLabelPosition : int {
    LABELS_ON_LINE = 0,   // LINE: one line of labels before the rows
    LABELS_IN_COLUMN = 1, // COLUMN: each row begins with its label
};

// True when a distance matrix of dimension `size` (above 0) can be read and
// held: row i holds i + 1 distances, each at least one character and a
// blank, on one line of the project file (fewer than MY_STRING_MAX_LENGTH
// characters), and its elements fit in the machine's memory. Both readers
// refuse any other MatrixSize before they size a matrix.
bool distance_matrix_can_be_held(double size);

class DistMat : public TriMat, public ProfileSettings {
  public:
    DistMat() = default;
    // A zero-filled matrix of the given dimension, still without labels.
    explicit DistMat(int const& dimension);
    DistMat(const DistMat&) = delete;
    // The other's profile, name, label count and position, copies of its
    // labels, and its elements as its access operator answers them: a
    // conventional-FST matrix is copied as explicit 0 and 1 values, and the
    // copy's conventional-FST mode is off.
    DistMat& operator=(const DistMat& other);
    ~DistMat() = default;

    // n haplotypes: a zero-filled matrix of dimension n and n empty labels.
    void initializeMatrixAndArrays(int const& n);
    // The MatrixSize of a section: n haplotypes (the label count) whose
    // rows are still to be read. The matrix keeps no elements and no labels
    // until its data are read, so that a size the data do not bear out
    // takes no memory.
    void declare_size(int n);
    // No labels and no name, label position LINE, elements 0 (dimension
    // kept), conventional-FST mode off.
    void reset();

    // Reads the matrix data that follow the MatrixData line, for as many
    // haplotypes as the label count: in LINE position a line of labels,
    // then row i with (COLUMN: its label and) the distances to the
    // haplotypes 0 to i; in the project file (not `external`) a closing
    // brace on the last row or a later line. The labels and the elements
    // grow with the rows read (room for them all is set aside at once when
    // the text left can hold them), and become the matrix's once every row
    // is read. Raises `line_no` for every line read. 1 on success, 0 after
    // a report.
    [[nodiscard]] int ReadDistanceMatrix(std::istream& is, bool external, int& line_no);

    // The keyword form of the section (older project files, read by the
    // keyword-form project reader): "identifier=value" items up to the next
    // section. open copies the profile into the matrix's own and reads the
    // section with get_settings; read_id_content reads the value of one
    // identifier. 1 on success, 0 after a report.
    [[nodiscard]] int open(std::istream& is, ProfileSettings const& profile);
    [[nodiscard]] int get_settings(std::istream& is);
    [[nodiscard]] int read_id_content(std::istream& is, my_string id);
    // The matrix data of the keyword form, in the project file after
    // "MatrixData={" or in an external file: in LINE position the labels on
    // one line, then row i with (COLUMN: its label and) the distances to the
    // haplotypes 0 to i. A wide matrix may come as successive blocks of
    // columns, each listing the rows from its first column on; the first
    // row of a block that ends before its diagonal fixes the block's width.
    // Values are kept in double precision. The matrix is sized first, when
    // the text left can hold its distances: otherwise the reading stops
    // where the text does, with its report. The rest of the last row's
    // line stays unread. 1, or 0 after a report.
    [[nodiscard]] int read_MatrixData(std::istream& is);
    // The path from which an external matrix named `name` is read.
    my_string build_ext_name(const my_string& name) const;
    // Explores the keyword-form section without reading the matrix: the
    // name becomes the file of an external matrix, "Defined In project file"
    // for data in the project, or "none" without a MatrixData entry.
    void get_mat_name(std::istream& is);

    // The number of haplotypes that the matrix relates. It equals the
    // dimension except in conventional-FST mode, where the matrix keeps
    // dimension 2 for any number of haplotypes.
    int get_nb_labels() const { return nb_labels; }
    void set_nb_labels(int n) { nb_labels = n; }
    // The labels, one per row; null when the matrix has none.
    const my_string* get_labels() const { return labels.empty() ? nullptr : labels.data(); }
    // The number of labels held (0 when there are none).
    int nb_labels_held() const { return static_cast<int>(labels.size()); }
    // Sets label i (0 <= i < the number of labels held); ignored otherwise.
    void set_label(int i, const my_string& text);
    // Replaces the labels by `names` (the elements and the label count stay).
    void set_labels(std::vector<my_string> names) { labels = std::move(names); }

    int label_position = LABELS_ON_LINE;
    my_string matrix_name; // MatrixName; the file of an external keyword-form matrix
    int nb_labels = 0;

  private:
    // The steps of ReadDistanceMatrix: the label line, row i with its
    // distances appended to `lower` (the lower triangle read so far), and
    // the closing brace on the lines after the last row (also the keyword
    // form's rule, read_matrix_data_entry). A label line or a row without
    // the labels that MatrixSize announces is refused, its line named in the
    // project file or, when `external`, in the matrix's own file.
    [[nodiscard]] int read_label_line(std::istream& is, bool external, int& line_no);
    [[nodiscard]] int read_row(const my_string& line, int i, bool external, int line_no,
                               std::vector<double>& lower);
    [[nodiscard]] int find_closing_brace(std::istream& is, int& line_no);
    // The steps of the keyword form: the MatrixData value, the label line
    // and one block of columns (rows from `first` on, `width` columns).
    [[nodiscard]] int read_matrix_data_entry(std::istream& is);
    [[nodiscard]] int read_label_words(std::istream& is);
    [[nodiscard]] int read_column_block(std::istream& is, int first, int& width);

    std::vector<my_string> labels; // one per row; empty when the matrix has none
};
