/*
 * Feeds matrix text to DistMat::ReadDistanceMatrix from string streams and checks the result, the
 * line counter, the stored cells and the reports left in the log. A reading case first calls
 * prepare, because the size, label position and name have to be in place before the data arrive,
 * then read, which runs the reader and returns its outcome. A CapturedLog is created before the
 * reading so that it catches the reports, which compare_reports then checks by severity, place and
 * code. The last two tests do without the reader: they fill sized matrices through the setters to
 * check reset and assignment.
 */
#include "datamodel/dmat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/keyvalue.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/self_assignment.h"

namespace {

const char* const kRead = "DistMat::ReadDistanceMatrix()";
constexpr int kLabelError = 12;
// The code alone does not tell a refusal from a warning: this one comes as an ERROR for an
// unreadable distance and as a WARNING for a negative one that is kept. Expected reports therefore
// name the severity too.
constexpr int kMatrixError = 13;
constexpr int kSizeWarning = 15;
constexpr int kDataError = 21;

// A matrix of size n in the given label position, as the project reader
// prepares it before handing over the data.
void prepare(DistMat& m, int n, int position) {
    // Declares the size without giving the matrix its elements. The difference shows after a
    // refused reading: with 32767 declared, dimension() is still 0 while get_nb_labels() gives
    // 32767.
    m.declare_size(n);
    m.label_position = position;
    m.matrix_name = "dm";
}

// The same matrix with its zero elements and empty labels already there.
void prepare_sized(DistMat& m, int n, int position) {
    // Elements must exist before set_data can write to a cell, so the tests that bypass the reader
    // start from here and not from prepare.
    m.initializeMatrixAndArrays(n);
    m.label_position = position;
    m.matrix_name = "dm";
}

// What one reading leaves behind: result is 1 when the matrix is taken, with or without warnings,
// and 0 when it is refused; line_no is the line counter after the reading.
struct Outcome {
    int result = 0;
    int line_no = 0;
};

// first_line is the number of lines already consumed before the text, so the text begins on line
// first_line + 1. The reader advances the counter it is handed: starting at 10, a text of five
// lines ends at 15.
Outcome read(DistMat& m, const std::string& text, bool external = false, int first_line = 0) {
    std::istringstream in(text);
    Outcome o;
    o.line_no = first_line;
    o.result = m.ReadDistanceMatrix(in, external, o.line_no);
    return o;
}

// Shared expectation for the 3 x 3 matrix that several layouts must produce. The ASSERT guards the
// label indexing below, but a failure there leaves just this helper; the calling test carries on.
void expect_size3_matrix(const DistMat& m) {
    const my_string* labels = m.get_labels();
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels[0], "h1");
    EXPECT_EQ(labels[1], "h2");
    EXPECT_EQ(labels[2], "h3");
    EXPECT_EQ(m(0, 0), 0.0);
    EXPECT_EQ(m(1, 0), 1.5);
    EXPECT_EQ(m(2, 0), 2.0);
    EXPECT_EQ(m(2, 1), 3.25);
    EXPECT_EQ(m(0, 2), 2.0); // the same cell as (2, 0)
    EXPECT_EQ(m(2, 2), 0.0);
}

bool log_has(const CapturedLog& log, const std::string& text) {
    return log.text().find(text) != std::string::npos;
}

} // namespace

TEST(DistMat, LineAndColumnLayoutsReadTheSameMatrix) {
    CapturedLog log;
    DistMat line;
    prepare(line, 3, LABELS_ON_LINE);
    const Outcome a = read(line, "h1 h2 h3\n0\n1.5 0\n2 3.25 0\n}\n", false, 10);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.line_no, 15);
    expect_size3_matrix(line);

    DistMat column;
    prepare(column, 3, LABELS_IN_COLUMN);
    const Outcome b = read(column, "\th1 0\n\th2 1.5 0\n\th3 2e0 3.25 0}\n");
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.line_no, 3);
    expect_size3_matrix(column);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(DistMat, LabelLineFaults) {
    {
        CapturedLog log;
        DistMat m;
        prepare(m, 3, LABELS_ON_LINE);
        EXPECT_EQ(read(m, "h1 h2 h3 h4\n0\n1 0\n1 1 0\n}\n", false, 4).result, 1);
        EXPECT_EQ(compare_reports(log, {{"WARNING", kRead, kSizeWarning}}), "");
        EXPECT_TRUE(
            log_has(log, "\tWarning: More labels than anticipated (3) are declared on line 5\n"));
        EXPECT_EQ(m.get_labels()[2], "h3");
    }
    {
        CapturedLog log;
        DistMat m;
        prepare(m, 3, LABELS_ON_LINE);
        EXPECT_EQ(read(m, "h1 h2\n0\n", false, 4).result, 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", kRead, kLabelError}}), "");
        EXPECT_TRUE(log_has(log, "\tMissing labels on line 5. Only 2 labels were found while 3 "
                                 "were expected. Last correctly read label was \"h2\". Aborting "
                                 "reading Distance Matrix\n"));
    }
    {
        CapturedLog log;
        DistMat m;
        prepare(m, 3, LABELS_ON_LINE);
        // The brace comes after two of the three labels, yet the log must name the brace and not
        // the missing label, and there must be one report, not two.
        EXPECT_EQ(read(m, "h1 h2 }\n").result, 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", kRead, kLabelError}}), "");
        EXPECT_TRUE(log_has(log, "\tUnexpected closing brace found on line 1. Aborting reading "
                                 "distance matrix.\n"));
    }
}

// Fewer labels than MatrixSize announces refuse the matrix with its size, the
// labels found and the line, in the project file or in the matrix's own
// file; the refusal is kept for standard error.
TEST(DistMat, FewerLabelsThanTheSizeAreRefusedWithTheirCount) {
    struct Case {
        const char* name;
        int size;
        int position;
        bool external;
        const char* text;
        // The full text of the refusal, expected in the report and again from
        // project_line_refusal().
        std::string detail;
    };
    const Case cases[] = {
        {"labels on a line", 5, LABELS_ON_LINE, false, "\nh1 h2 h3 h4\n0\n1 0\n2 1 0\n3 2 1 0\n}\n",
         "Project file, Line #17 : MatrixSize=5 announces 5 haplotypes, but this line of labels "
         "gives 4 (the last is h4): write one label for each haplotype of the matrix on this "
         "line, or MatrixSize=4 when the matrix holds 4 haplotypes"},
        {"no label on the line", 2, LABELS_ON_LINE, false, "# none\n\t\n",
         "Project file, Line #17 : MatrixSize=2 announces 2 haplotypes, but this line of labels "
         "gives 0: write one label for each haplotype of the matrix on this line"},
        {"labels on a line of an external file", 3, LABELS_ON_LINE, true, "h1 h2\n0\n1 0\n",
         "External matrix file, Line #1 : MatrixSize=3 announces 3 haplotypes, but this line "
         "of labels gives 2 (the last is h2): write one label for each haplotype of the matrix "
         "on this line, or MatrixSize=2 when the matrix holds 2 haplotypes"},
        {"labels in a column", 3, LABELS_IN_COLUMN, false, "h1 0\nh2 1 0\n}\n",
         "Project file, Line #18 : MatrixSize=3 announces 3 haplotypes, but this line, row 3 "
         "of the matrix, has no label (the rows before it give 2 labels): begin each of the 3 "
         "rows with its label, or write MatrixSize=2 when the matrix holds 2 haplotypes"},
        {"a row without label in a column", 2, LABELS_IN_COLUMN, false, "h1 0\n\n}\n",
         "Project file, Line #17 : MatrixSize=2 announces 2 haplotypes, but this line, row 2 "
         "of the matrix, has no label (the rows before it give 1 label): begin each of the 2 "
         "rows with its label, or write MatrixSize=1 when the matrix holds 1 haplotype"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal is kept outside the matrix and outlives it. Clearing it before each case
        // ensures that the text compared below comes from this reading and not from the case
        // before.
        forget_project_line_refusal();
        CapturedLog log;
        DistMat m;
        prepare(m, c.size, c.position);
        // The data of a project file start on line 16, after "MatrixData={".
        EXPECT_EQ(read(m, c.text, c.external, c.external ? 0 : 15).result, 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", kRead, kLabelError, c.detail}}), "");
        EXPECT_EQ(project_line_refusal(), c.detail);
    }
    // Clears the refusal of the last case too, so that it does not reach tests that run later in
    // the same process.
    forget_project_line_refusal();
}

TEST(DistMat, EmptyLinesBeforeTheLabelsArePassedOver) {
    // The section as the program writes it has an empty line there.
    CapturedLog log;
    DistMat m;
    prepare(m, 3, LABELS_ON_LINE);
    const Outcome o = read(m, "\n  # labels\nh1 h2 h3 \n0\n1.5 0\n2 3.25 0\n\t\t}\n");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.line_no, 7);
    expect_size3_matrix(m);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(DistMat, RowFaults) {
    struct Case {
        const char* rows; // after the label line "a b c" (line 1)
        int result;
        std::vector<ExpectedReport> reports;
        const char* log_line;
    };
    const Case cases[] = {
        {"0\n1 0\n1 2 0 7\n}\n",
         1,
         {{"WARNING", kRead, kSizeWarning}},
         "\tWarning:  Too many distances are defined on line 4(4 instead of 3)\n"},
        {"0 5 6 7\n1 0\n1 2 0\n}\n",
         1,
         {{"WARNING", kRead, kSizeWarning}},
         "\tWarning:  Too many distances are defined on line 2(4 instead of 1)\n"},
        {"0\n1x 0\n",
         0,
         {{"ERROR", kRead, kMatrixError}},
         "\tBad value (\"1x\") for distance #1 on line 3. Aborting reading distance matrix.\n"},
        {"0\n1 0\n1 1e400 0\n}\n",
         0,
         {{"ERROR", kRead, kMatrixError}},
         "\tBad value (\"1e400\") for distance #2 on line 4. Aborting reading distance "
         "matrix.\n"},
        // A short row is refused, with or without a blank after its last value.
        {"0\n1 0\n1 2\n}\n",
         0,
         {{"ERROR", kRead, kMatrixError}},
         "\tUnable to read distance #3 on line 4. Aborting reading distance matrix.\n"},
        {"0\n1 0\n1 2 \n}\n",
         0,
         {{"ERROR", kRead, kMatrixError}},
         "\tUnable to read distance #3 on line 4. Aborting reading distance matrix.\n"},
        {"0\n\n1 2 0\n}\n",
         0,
         {{"ERROR", kRead, kMatrixError}},
         "\tUnable to read distance #1 on line 3. Aborting reading distance matrix.\n"},
        {"0\n1 0\n",
         0,
         {{"ERROR", kRead, kMatrixError}},
         "\tInvalid dimension for distance matrix: 3 rows were expected, but only 2 were "
         "found. Aborting reading project.\n"},
        // A negative distance is taken, with a warning.
        {"0\n-0.5 0\n1 2 0\n}\n",
         1,
         {{"WARNING", kRead, kMatrixError}},
         "\tWarning: Negative distance (\"-0.5\") for distance #1 on line 3\n"},
        // Lines between the last row and the brace are ignored; a section
        // header before the brace is a missing brace.
        {"0\n1 0\n1 2 0\nnot read\n\n  }\n", 1, {}, ""},
        {"0\n1 0\n1 2 0\n[[Mantel]]\n}\n",
         0,
         {{"ERROR", kRead, kDataError}},
         "\tNo closing brace in Matrix Data \"dm\"definition. Aborting reading project.\n"},
        {"0\n1 0\n1 2 0\n", 0, {{"ERROR", kRead, kDataError}}, ""},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        DistMat m;
        prepare(m, 3, LABELS_ON_LINE);
        // The rows are streamed into the message because this loop has no SCOPED_TRACE; without
        // them a failure would not tell which case it belongs to.
        EXPECT_EQ(read(m, std::string("a b c\n") + c.rows).result, c.result) << c.rows;
        EXPECT_EQ(compare_reports(log, c.reports), "") << c.rows;
        EXPECT_TRUE(log_has(log, c.log_line)) << c.rows;
    }
}

TEST(DistMat, ASizeAboveTheRowsGivenIsRefusedAsAnyShortMatrix) {
    // MatrixSize=32767 over a 4 x 4 matrix: the reading stops where the
    // rows do, with the report of a matrix of too few rows or labels, and
    // the matrix holds no elements.
    struct Case {
        const char* name;
        int position;
        bool external;
        const char* text;
        int code;
        const char* log_line;
    };
    // What stands where row 5 should begin decides the report. With labels on a line, the shortage
    // shows on that line before any row is read. In a column, the closing brace is met where label
    // #5 is due, a label error. An external file simply ends there, so the rows are counted
    // instead: 4 found of 32767, a matrix error.
    const Case cases[] = {
        {"labels on a line", LABELS_ON_LINE, false, "h1 h2 h3 h4\n0\n1 0\n1 2 0\n2 1 1 0\n}\n",
         kLabelError,
         "\tMissing labels on line 1. Only 4 labels were found while 32767 were expected. Last "
         "correctly read label was \"h4\". Aborting reading Distance Matrix\n"},
        {"labels in a column, closing brace", LABELS_IN_COLUMN, false,
         "h1 0\nh2 1 0\nh3 1 2 0\nh4 2 1 1 0\n}\n", kLabelError,
         "\tUnable to read label #5 on line 5. Aborting reading Distance Matrix\n"},
        {"labels in a column, external file", LABELS_IN_COLUMN, true,
         "h1 0\nh2 1 0\nh3 1 2 0\nh4 2 1 1 0\n", kMatrixError,
         "\tInvalid dimension for distance matrix: 32767 rows were expected, but only 4 were "
         "found. Aborting reading project.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        DistMat m;
        prepare(m, 32767, c.position);
        EXPECT_EQ(read(m, c.text, c.external).result, 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", kRead, c.code}}), "");
        EXPECT_TRUE(log_has(log, c.log_line)) << log.text();
        EXPECT_EQ(m.dimension(), 0);
        // The declared size survives the refusal, so get_nb_labels() must not be taken for the
        // number of labels or rows actually stored.
        EXPECT_EQ(m.get_nb_labels(), 32767);
    }
}

TEST(DistMat, ColumnRowWithoutLabelAndNegativeValueTaken) {
    CapturedLog log;
    DistMat m;
    prepare(m, 2, LABELS_IN_COLUMN);
    EXPECT_EQ(read(m, "a 0\n\n}\n").result, 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", kRead, kLabelError}}), "");
    EXPECT_TRUE(log_has(log, "\tUnable to read label #2 on line 2. Aborting reading Distance "
                             "Matrix\n"));

    DistMat n;
    prepare(n, 2, LABELS_IN_COLUMN);
    // External data, so no brace follows the rows. The negative distance is stored with its sign,
    // not replaced by zero or by its absolute value.
    EXPECT_EQ(read(n, "a 0\nb -2 0\n", true).result, 1);
    EXPECT_EQ(n(1, 0), -2.0);
}

TEST(DistMat, ExternalDataNeedNoBraceAndCountTheirOwnLines) {
    CapturedLog log;
    DistMat m;
    prepare(m, 3, LABELS_ON_LINE);
    // The last row has no line end, yet it is read in full and counted, which gives 4 lines.
    const Outcome o = read(m, "h1 h2 h3\n0\n1.5 0\n2 3.25 0", true);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.line_no, 4);
    expect_size3_matrix(m);

    DistMat bad;
    prepare(bad, 2, LABELS_ON_LINE);
    // The surplus word x is not a number, but it lies beyond the two distances expected in row 2.
    // It is counted as surplus, 3 instead of 2, and does not refuse the matrix as a bad value
    // would.
    EXPECT_EQ(read(bad, "a b\n0\n1 0 x\n", true).result, 1);
    EXPECT_TRUE(log_has(log, "on line 3(3 instead of 2)"));
}

TEST(DistMat, ResetRestoresTheDefaultsAndKeepsTheDimension) {
    DistMat m;
    prepare_sized(m, 3, LABELS_IN_COLUMN);
    // The value comes first, then row and column. This cell and the flag below are given values
    // other than their defaults so that the reset has something to undo.
    m.set_data(4.0, 2, 1);
    m.set_conventional_fst(1);
    m.reset();
    EXPECT_EQ(m.label_position, LABELS_ON_LINE);
    EXPECT_EQ(m.matrix_name, "");
    EXPECT_EQ(m.get_nb_labels(), 0);
    EXPECT_EQ(m.get_labels(), nullptr);
    EXPECT_EQ(m.conventional_fst(), 0);
    // The dimension is held apart from the number of labels: reset brings the latter to 0 and
    // drops the label array, but the 3 x 3 cells remain and read as zero.
    EXPECT_EQ(m.dimension(), 3);
    EXPECT_EQ(m(2, 1), 0.0);
}

TEST(DistMat, AssignmentCopiesIntoStorageOfItsOwn) {
    DistMat src;
    prepare_sized(src, 3, LABELS_IN_COLUMN);
    src.set_label(0, "x");
    src.set_data(7.0, 2, 0);
    src.Title = "profile copy";
    DistMat dst;
    dst = src;
    // Resetting the source before the checks is what proves the copy is independent: with shared
    // storage, the label "x" and the value 7 would be gone from dst as well.
    src.reset();
    EXPECT_EQ(dst.get_nb_labels(), 3);
    EXPECT_EQ(dst.label_position, LABELS_IN_COLUMN);
    EXPECT_EQ(dst.matrix_name, "dm");
    EXPECT_EQ(dst.get_labels()[0], "x");
    EXPECT_EQ(dst(0, 2), 7.0);
    EXPECT_EQ(dst.Title, "profile copy");
    // Assignment to itself must not release or clear the storage it is about to copy from; the 7
    // has to survive.
    assign_to_itself(dst);
    EXPECT_EQ(dst(2, 0), 7.0);

    // A conventional-FST matrix is copied as explicit 0 and 1 values.
    DistMat fst(2);
    // The number of labels, 5, differs from the dimension, 2, so the checks below can tell that
    // the assignment carries over both numbers without deriving one from the other.
    fst.set_nb_labels(5);
    fst.set_conventional_fst(1);
    DistMat copy;
    copy = fst;
    EXPECT_EQ(copy.conventional_fst(), 0);
    EXPECT_EQ(copy.get_nb_labels(), 5);
    EXPECT_EQ(copy.dimension(), 2);
    EXPECT_EQ(copy(0, 0), 0.0);
    EXPECT_EQ(copy(1, 0), 1.0);
    EXPECT_EQ(copy(1, 1), 0.0);
}
