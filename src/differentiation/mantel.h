// Mantel: the set-up and results of a matrix correlation (Mantel) test between
// a genetic distance matrix Y of samples and one or two other distance
// matrices X1, X2 of the same samples. It owns the matrices, the row labels
// and the list of labels the test runs on, read from a project's Mantel
// section by NewOpenMantel (line form) or open (keyword form); it keeps the
// statistics and permutation counts of the last test it ran. One set-up
// serves the project object for its whole life: the project reader starts
// each project's reading with reset_for_new_project(), so that no project
// ever tests another project's matrices. Not copyable (its matrices are not).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <vector>

#include "datamodel/profile.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "foundation/recmat.h"
#include "foundation/trimat.h"

class settings;

// The keywords of a Mantel section that the line-form reader has met; the
// project reader refuses a section that lacks any but `y_matrix`. The reader
// only ever raises them.
struct MantelKeywordsSeen {
    bool size = false;        // MatrixSize
    bool y_matrix = false;    // YMatrix
    bool number = false;      // MatrixNumber
    bool labels = false;      // YMatrixLabels
    bool dist_mat = false;    // DistMatMantel
    bool used_labels = false; // UsedYMatrixLabels
};

// The positions of the Y-matrix types in Mantel::YTypes.
enum MantelYType : int {
    Y_FST = 0,
    Y_LOG_FST = 1,
    Y_SLATKIN_LINEAR_FST = 2,
    Y_LOG_SLATKIN_LINEAR_FST = 3,
    Y_NM = 4,
    Y_CUSTOM = 5,
};

// The bound given to a transformed FST that has no finite value (the log of
// an FST of 0, the number of migrants at FST 0, the linearised FST at 1).
inline constexpr double MANTEL_Y_BOUND = 10000000.0;

// The largest MatrixSize: a matrix row is one line of at most 149999
// characters, which holds at most 75000 distances.
inline constexpr int MANTEL_MAX_SIZE = 75000;

class Mantel {
  public:
    Mantel();
    Mantel(const Mantel&) = delete;
    Mantel& operator=(const Mantel&) = delete;
    ~Mantel() = default;

    // Writes the six Y-matrix type names into YTypes, in MantelYType order.
    void init_YTypes();
    // Back to the state of a new set-up except for the used-label list: type
    // "fst", no labels, matrices without elements and out of
    // conventional-FST mode, size, number and matrix counter 0.
    void reset();
    // reset() and an emptied used-label list: where each project's reading
    // starts, with or without a Mantel section.
    void reset_for_new_project();

    // ---- Line-form reader ----
    // Reads the Mantel section from the line after its header to the end of
    // the project stream. `line_no` counts the project's lines (raised for
    // every line read, inline matrix rows included), `line` receives each
    // line read, and `seen` records the keywords met. `profile` is the
    // project's: its run settings get ComputeDistanceMatrixAMOVA = 1 when Y
    // is computed from FST, its resolver names the file an EXTERN matrix is
    // read from, and it is copied into the set-up on success. The set-up is
    // reset first. 1 on success, 0 after a log line and a report.
    [[nodiscard]] int NewOpenMantel(std::istream& in, ProfileSettings& profile, int& line_no,
                                    my_string& line, MantelKeywordsSeen& seen);
    // Reads one matrix of matrix_size rows (row i on one line, its i + 1
    // distances d(i,0) ... d(i,i)) into m. Inline rows (`external` false)
    // must be closed by a '}'. The elements grow with the rows read (room
    // for them all is set aside at once when the text left can hold them)
    // and become m's once every row is read, so that a MatrixSize above the
    // rows given takes no memory. 1, or 0 after a log line and a report.
    [[nodiscard]] int newReadMatrixData(std::istream& in, TriMat& m, bool external, int& line_no);

    // ---- Keyword-form reader (older project files) ----
    // Copies the profile, starts from a new set-up and reads the keywords of
    // the mantel subsection up to the next section. 1, or 0 after a report.
    [[nodiscard]] int open(std::istream& in, const ProfileSettings& profile);
    [[nodiscard]] int get_settings(std::istream& in);
    // Reads the value of one lower-case keyword standing after its '='.
    [[nodiscard]] int read_id_content(std::istream& in, my_string keyword);
    // Read one matrix in blocks of columns into custom_y_matrix, x1_matrix
    // and x2_matrix respectively. The matrix is sized first, when the text
    // left can hold its distances: otherwise the reading stops where the
    // text does, with its report.
    [[nodiscard]] int read_MatrixDataY(std::istream& in);
    [[nodiscard]] int read_MatrixData1(std::istream& in);
    [[nodiscard]] int read_MatrixData2(std::istream& in);
    // The path an external matrix named `name` is read from: through the
    // profile's resolver (the cleaned copy in a run, the project's folder
    // outside one), the name as given when there is no resolver.
    my_string build_ext_name(const my_string& name) const;

    // ---- The test ----
    // The whole test and its result section, written to `out` (the run's
    // result stream, which run.ofs() must also be: the section's tree-menu
    // anchors go there). `fst` holds the pairwise FST of the pass's samples,
    // named in `sample_names` in the same order; `pooled_groups` tells that
    // the samples are pooled groups (group-level pass). Returns 1.0.
    long double do_mantel_test(TriMat& fst, const std::vector<my_string>& sample_names,
                               bool pooled_groups, std::ostream& out, settings& run,
                               int permutations);
    // The Y value of samples i and j by the Y-matrix type.
    double FstMatr_funct(int i, int j, TriMat& fst);
    // True when Y is the user's own matrix (type "custom"), which needs no
    // pairwise FST.
    bool y_is_custom() const { return y_type_index() == Y_CUSTOM; }
    // Statistics of the simple (Y, X1) and partial (Y, X1, X2) tests. A
    // statistic whose divisor is 0 (a constant matrix, a perfectly correlated
    // pair) is stored as not computed (NaN), with one WARNING naming the cause.
    void compute_correlation(RectMat& y, RectMat& x1);
    void compute_correlation(RectMat& y, RectMat& x1, RectMat& x2);
    // Permutation tests: n shuffles of Y's index, each from the last. Run
    // after the matching compute_correlation.
    void test_correlation(RectMat& y, RectMat& x1, int const& n);
    void test_correlation(RectMat& y, RectMat& x1, RectMat& x2, int const& n);
    void print_correlations(std::ostream& os);
    void print_p_values(std::ostream& os);

    // ---- Result block of the last test (31 doubles) ----
    // NaN marks a statistic that could not be computed.
    double z_y1 = 0.0, z_y2 = 0.0, z_12 = 0.0;
    double sp_y1 = 0.0, sp_y2 = 0.0, sp_12 = 0.0;
    double reg_y1 = 0.0, reg_y2 = 0.0, reg_12 = 0.0, reg_21 = 0.0;
    double preg_y1_2 = 0.0, preg_y2_1 = 0.0;
    double corr_y1 = 0.0, corr_y2 = 0.0, corr_12 = 0.0, pcorr_y1_2 = 0.0, pcorr_y2_1 = 0.0;
    // Tests of Z(Y,X1), Z(Y,X2), pcorr_y1_2 and pcorr_y2_1.
    std::array<double, 4> p_values = {};
    double beta_1 = 0.0, beta_2 = 0.0;
    double r_square = 0.0, unexplained = 0.0;
    double mean_y = 0.0, ss_y = 0.0, mean_x1 = 0.0, ss_x1 = 0.0, mean_x2 = 0.0, ss_x2 = 0.0;

    // Per test: permutations whose statistic was equal to, larger than and
    // smaller than the observed one.
    enum { EQUAL = 0, LARGER = 1, SMALLER = 2 };
    std::array<std::array<std::int32_t, 3>, 4> rand_counts = {};

    // ---- Set-up ----
    std::int32_t matrix_number = 0;    // matrices of the test, Y included (2 or 3)
    std::int32_t nb_matrices_read = 0; // matrices met, Y included: picks the next slot
    std::int32_t nb_permutations = 0;  // permutations of the last test
    TriMat x1_matrix;                  // X1, in y_matrix_labels order
    TriMat x2_matrix;                  // X2 (partial test only)
    TriMat custom_y_matrix;            // Y given by the user (type "custom")
    MY_TArrayAsVector<my_string> used_y_matrix_labels{10, 10}; // rows the test runs on
    ProfileSettings profile; // the project's, copied when a section was read
    my_string y_matrix_type; // one of YTypes
    std::vector<my_string> YTypes;
    std::int32_t nb_YTypes = 6;
    // Rows of every matrix of the section, as MatrixSize declares them; a
    // matrix has them once its data are read, and none before.
    std::int32_t matrix_size = 0;
    std::vector<my_string> y_matrix_labels; // matrix_size labels, or none

  private:
    // The position of a type name in YTypes, or -1.
    int type_index_of(const my_string& name) const;
    int y_type_index() const { return type_index_of(y_matrix_type); }
    // The matrix that the matrix counter's value fills: 1 the custom Y, 2
    // X1, 3 X2; null for any other value.
    TriMat* slot(int counter);
    // The path an external matrix named in a project of this profile is
    // read from.
    static my_string external_path(const ProfileSettings& p, const my_string& name);
    // Raised by both readers once labels or a matrix of the current size
    // were read: a later MatrixSize, which would resize them, is refused.
    bool sized_parts_read_ = false;
    // The matrix reader of the keyword form, shared by the three slots.
    [[nodiscard]] int read_MatrixData(std::istream& in, TriMat& m);
    // The value of "distmatmantel" in the keyword form.
    [[nodiscard]] int read_dist_mat_keyword(std::istream& in);
    // Line-form handlers (steps of NewOpenMantel); each returns 1 to go on.
    struct LineState;
    [[nodiscard]] int read_y_matrix_line(LineState& st);
    [[nodiscard]] int read_matrix_size_line(LineState& st);
    [[nodiscard]] int read_matrix_number_line(LineState& st);
    [[nodiscard]] int read_dist_mat_line(LineState& st);
    [[nodiscard]] int read_used_labels_line(LineState& st);
    [[nodiscard]] int read_labels_line(LineState& st);
    [[nodiscard]] int finish_section(LineState& st);
    // A label list between braces, from the keyword line on, or the labels
    // after the '=' of a keyword line without braces; each label is handed
    // to add (0: refused after a report).
    [[nodiscard]] int read_label_list(LineState& st, const char* keyword, bool stops_at_keywords,
                                      const std::function<int(const my_string&)>& add);
    // The transformed FST f of a pair (diagonal: i = j); `bounded` tells that
    // the value is a bound standing for an infinite one.
    static double transformed_fst(int type, bool diagonal, double f, bool& bounded);
    // Z of Y (permuted by its index) with X1 and, when x2 is given, with X2.
    static void z_values(const RectMat& y, const RectMat& x1, const RectMat* x2, double& z1,
                         double& z2);
};
