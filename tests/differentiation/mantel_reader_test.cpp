// The Mantel section read line by line: the keywords, the inline and external
// matrices, the label lists, every failure with its report and log line, and
// a new set-up for every project.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "differentiation/mantel.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// These names must equal those in the reports character for character. Faults in a keyword's value
// may carry the name of the shared value reader, and a bad MatrixNumber that of the older reader,
// which the cases spell out.
constexpr const char* kReader = "Mantel::NewReadMantel()";
constexpr const char* kMatrixReader = "Mantel::newReadmatrixData()";
constexpr const char* kValue = "readStringContent(...)";

// A project profile tied to its own run settings.
struct Project {
    // The profile keeps the address of run, so a Project must not be copied or moved: the copy's
    // profile would still point to the settings of the first.
    settings run;
    ProfileSettings profile;
    Project() { profile.set_run_settings(&run); }
};

// Gathers what NewOpenMantel() hands back through its result and its reference arguments, so that
// a test can check them after the stream is gone.
struct Reading {
    int result = 0;
    int line_no = 0;
    MantelKeywordsSeen seen;
    bool stream_usable = true;
};

// Feeds the text to NewOpenMantel() as if it were the rest of a project file. The Mantel object
// comes from the caller, so a test can read several sections into the same one.
Reading read_section(Mantel& m, const std::string& text, ProfileSettings& profile) {
    std::istringstream in(text);
    Reading r;
    my_string line;
    r.result = m.NewOpenMantel(in, profile, r.line_no, line, r.seen);
    // Reaching the end of the text may set the fail state too, so this flag tells something only
    // where the reader stops with lines still to come.
    r.stream_usable = !in.fail();
    return r;
}

std::vector<std::string> labels_of(const MY_TArrayAsVector<my_string>& list) {
    std::vector<std::string> out;
    for (const my_string& s : list) {
        out.emplace_back(s.c_str());
    }
    return out;
}

// The rows of a 4 x 4 lower triangle whose element (i, j) is 10 i + j.
const std::string kRows4 = "0\n10 11\n20 21 22\n30 31 32 33\n";

// Built from kRows4, which must stay above it: within one file such constants are initialised in
// the order they are written, and the other way round an empty string would be joined in.
const std::string kSimpleSection = "YMatrix=\"fst\"\n"
                                   "MatrixSize=4\n"
                                   "MatrixNumber=2\n"
                                   "YMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}\n"
                                   "DistMatMantel={\n" +
                                   kRows4 + "}\n" + "UsedYMatrixLabels={\"p1\" \"p2\" \"p4\"}\n";

void expect_rows4(const TriMat& m) {
    // Stops here on a wrong dimension, so the loops do not index a smaller matrix. The stop ends
    // only this helper, and the calling test goes on.
    ASSERT_EQ(m.dimension(), 4);
    for (int i = 0; i < 4; ++i) {
        // The diagonal is compared as well. Its values 0, 11, 22 and 33 are kept as given and not
        // set to zero.
        for (int j = 0; j <= i; ++j) {
            EXPECT_EQ(m(i, j), 10 * i + j) << i << "," << j;
        }
    }
}

} // namespace

TEST(MantelSection, SimpleSectionIsReadWhole) {
    CapturedLog log;
    Project project;
    // Cleared first, so that the 1 found afterwards can only come from the reader: a Y matrix of
    // type fst has to be computed by the run.
    project.run.ComputeDistanceMatrixAMOVA = 0;
    Mantel m;
    const Reading r = read_section(m, kSimpleSection, project.profile);
    ASSERT_EQ(r.result, 1);
    expect_rows4(m.x1_matrix);
    // The computed Y and the one matrix given make two, which agrees with MatrixNumber=2.
    EXPECT_EQ(m.nb_matrices_read, 2);
    EXPECT_EQ(m.matrix_number, 2);
    EXPECT_EQ(m.matrix_size, 4);
    EXPECT_EQ(m.y_matrix_type, "fst");
    EXPECT_EQ(project.run.ComputeDistanceMatrixAMOVA, 1);
    EXPECT_EQ(labels_of(m.used_y_matrix_labels), (std::vector<std::string>{"p1", "p2", "p4"}));
    ASSERT_EQ(m.y_matrix_labels.size(), 4u);
    EXPECT_EQ(m.y_matrix_labels[3], "p4");
    // Each keyword leaves its own mark, by which the caller can tell what the section gave, apart
    // from the values themselves.
    EXPECT_TRUE(r.seen.size && r.seen.y_matrix && r.seen.number && r.seen.labels &&
                r.seen.dist_mat && r.seen.used_labels);
    EXPECT_EQ(m.profile.run_settings(), &project.run);
    // Four keyword lines, the opening of the matrix, four rows, the closing brace and the used
    // labels make 11 lines.
    EXPECT_EQ(r.line_no, 11);
    EXPECT_TRUE(has_line(log, "\t\tReading Mantel distance matrix ..."));
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(MantelSection, CustomTypeFillsYThenX1ThenX2) {
    CapturedLog log;
    Project project;
    project.run.ComputeDistanceMatrixAMOVA = 0;
    Mantel m;
    // Three matrices with values that do not overlap, so each check below tells which of the three
    // a matrix was stored in.
    const std::string section = "YMatrix=\"custom\"\nMatrixSize=3\nMatrixNumber=3\n"
                                "YMatrixLabels={a b c}\n"
                                "DistMatMantel={\n0\n1 0\n2 3 0\n}\n"
                                "DistMatMantel={\n0\n4 0\n5 6 0\n}\n"
                                "DistMatMantel={\n0\n7 0\n8 9 0\n}\n"
                                "UsedYMatrixLabels={a b c}\n";
    ASSERT_EQ(read_section(m, section, project.profile).result, 1);
    EXPECT_EQ(m.custom_y_matrix(1, 0), 1.0);
    EXPECT_EQ(m.x1_matrix(2, 1), 6.0);
    // Asked with the indices the other way round: (0, 2) gives the element of row 2, column 0,
    // which is 8 in the last matrix.
    EXPECT_EQ(m.x2_matrix(0, 2), 8.0);
    // All three were read from the text. With type custom no computed matrix is added to the
    // count.
    EXPECT_EQ(m.nb_matrices_read, 3);
    EXPECT_EQ(project.run.ComputeDistanceMatrixAMOVA, 0); // Y is given, not computed
}

TEST(MantelSection, AcceptedValues) {
    struct Case {
        const char* line;
        std::string what;
        int expected;
    };
    // Keywords are found whatever their case, with blanks before them and around the equal sign.
    // Decimals are cut off, not rounded: 3.9 becomes 3, which still meets the minimum size, and
    // 2.9 becomes 2.
    const Case cases[] = {
        {"MatrixSize=3.9", "size", 3},
        {"  matrixsize = 5", "size", 5},
        {"MatrixNumber=2.9", "number", 2},
        {"MatrixNumber = 3", "number", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        Project project;
        Mantel m;
        (void)read_section(m, std::string(c.line) + "\n", project.profile);
        // Only the value kept is compared. The result of the reading is left aside, since one line
        // does not make a whole section.
        EXPECT_EQ(c.what == "size" ? m.matrix_size : m.matrix_number, c.expected);
    }
}

TEST(MantelSection, YMatrixTypes) {
    // A section of one YMatrix line: no MatrixNumber (0), so a computed Y
    // (counter 1) ends with "1 instead of 0" matrices and a given one reads well.
    const ExpectedReport count_mismatch{"ERROR", kReader, 186};
    struct Case {
        const char* line;
        const char* type; // the type kept ("fst" in a new set-up)
        int result;
        std::vector<ExpectedReport> reports;
        const char* log_line;
    };
    // A quoted type is kept in lower case, and either kind of quote will do. Without quotes the
    // value is taken with a warning and with its blanks, so "custom" directly after the equal sign
    // is known while " nm" is not. A line starting with # is skipped.
    const Case cases[] = {
        {"YMatrix=\"NM\"", "nm", 0, {count_mismatch}, nullptr},
        {"ymatrix='Log_Fst'", "log_fst", 0, {count_mismatch}, nullptr},
        {"YMatrix=custom", "custom", 1, {{"WARNING", kValue, 190}}, nullptr},
        {"YMatrix= nm",
         "fst",
         0,
         {{"WARNING", kValue, 190}, {"ERROR", kReader, 59}},
         "\tInvalid YMatrix type (\" nm\")defined on line 1. Aborting reading project."},
        {"YMatrix=\"fsts\"",
         "fst",
         0,
         {{"ERROR", kReader, 59}},
         "\tInvalid YMatrix type (\"fsts\")defined on line 1. Aborting reading project."},
        {"YMatrix=\"\"",
         "fst",
         0,
         {{"ERROR", kReader, 197}},
         "\tProject file, Line #1 : Invalid value ('\") assigned to keyword \"YMatrix\""},
        {"YMatrix \"nm\"",
         "fst",
         0,
         {{"WARNING", "checkForPresenceOfEqualSign(...)", 188}, {"ERROR", kReader, 197}},
         "\tMissing '=' sign after keyword \"YMatrix\" on line 1. Aborting reading project."},
        {"# YMatrix=\"nm\"", "fst", 1, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        Project project;
        Mantel m;
        const Reading r = read_section(m, std::string(c.line) + "\n", project.profile);
        EXPECT_EQ(r.result, c.result);
        // A refused type does not overwrite the field, which keeps the "fst" of a new set-up.
        EXPECT_EQ(m.y_matrix_type, c.type);
        if (c.log_line != nullptr) {
            EXPECT_TRUE(has_line(log, c.log_line));
        }
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

// Every failure of the line form: the section, the reports in order, and
// the log line that names the fault.
TEST(MantelSection, Failures) {
    // An empty list of reports has a meaning of its own here: the one report of a wrong number of
    // matrices, filled in by the loop below.
    struct Case {
        const char* name;
        std::string section;
        std::vector<ExpectedReport> reports;
        std::string log_line;
    };
    const std::string head = "YMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n";
    const std::string labels = "YMatrixLabels={p1 p2 p3 p4}\n";
    const std::string matrix = "DistMatMantel={\n" + kRows4 + "}\n";
    // The matrix counts include a computed Y: with fst and three matrices given, 4 are found
    // instead of 2, while custom with two given finds 2 instead of 3. MatrixNumber=1.5 is cut to 1
    // before its range is checked, so the message names 1.
    const Case cases[] = {
        {"size below 3",
         "MatrixSize=2\n",
         {{"ERROR", kReader, 15}},
         "\tInvalid value assigned to MatrixSize on line 1. Value of MatrixSize needs to be at "
         "least 3. Aborting reading project."},
        {"size not a number",
         "MatrixSize=4a\n",
         {{"WARNING", kValue, 190}, {"ERROR", kReader, 14}},
         "Bad value (\"4\") assigned to MatrixSize on line 1. Aborting reading project."},
        {"size without '='",
         "MatrixSize 4\n",
         {{"WARNING", "checkForPresenceOfEqualSign(...)", 188}, {"ERROR", kReader, 197}},
         "\tMissing '=' sign after keyword \"MatrixSize\" on line 1. Aborting reading project."},
        {"size too large to read",
         "MatrixSize=75001\n",
         {{"ERROR", kReader, 15}},
         "\tInvalid value assigned to MatrixSize on line 1. Value of MatrixSize cannot exceed "
         "75000 (a matrix row is one line of the project). Aborting reading project."},
        {"number 4",
         "MatrixNumber=4\n",
         {{"ERROR", "Mantel::read_id_content()", 199}},
         "Invalid value (4) assigned to MatrixNumber on line 1. Value needs to be either 2 or 3. "
         "Aborting reading project."},
        {"number 1.5",
         "MatrixNumber=1.5\n",
         {{"ERROR", "Mantel::read_id_content()", 199}},
         "Invalid value (1) assigned to MatrixNumber on line 1. Value needs to be either 2 or 3. "
         "Aborting reading project."},
        {"number not a number",
         "MatrixNumber=two\n",
         {{"WARNING", kValue, 190}, {"ERROR", kReader, 198}},
         "Bad value (\"0\") assigned to MatrixNumber on line 1. Aborting reading project."},
        {"number without '='",
         "MatrixNumber 2\n",
         {{"WARNING", "checkForPresenceOfEqualSign(...)", 188}, {"ERROR", kReader, 199}},
         "\tProject file, Line #1 : Missing equal sign after keyword 'MatrixNumber'"},
        {"labels before the size",
         "YMatrixLabels={a b c}\n",
         {{"ERROR", kReader, 197}},
         "\tKeyword YMatrixLabels found on line 1 before MatrixSize has been defined. Abort "
         "reading matrix."},
        {"used labels before the size",
         "UsedYMatrixLabels={a b c}\n",
         {{"ERROR", kReader, 197}},
         "\tKeyword UsedYMatrixLabels found on line 1 before MatrixSize has been defined. Abort "
         "reading matrix."},
        {"label list not closed before the next keyword",
         head + "YMatrixLabels={p1 p2\np3 p4\n" + matrix,
         {{"ERROR", kReader, 12}},
         "\tMissing closing brace in YMatrixLabels definition. Aborting reading project."},
        {"label list never closed",
         head + "YMatrixLabels={p1 p2\np3 p4\n",
         {{"ERROR", kReader, 12}},
         "\tMissing closing brace in YMatrixLabels definition. Aborting reading project."},
        {"label list closed before it opens",
         head + "YMatrixLabels=\np1 p2 p3 p4 }\n",
         {{"ERROR", kReader, 12}},
         "\tMissing opening brace in YMatrixLabels definition. Aborting reading project"},
        {"one label too many",
         head + "YMatrixLabels={p1 p2\np3 p4 p5}\n",
         {{"ERROR", kReader, 12}},
         "\tToo many labels found on line 5. Check YMatrixLabels definition. Abort reading "
         "project."},
        {"too few labels",
         head + "YMatrixLabels={p1 p2 p3}\n",
         {{"ERROR", kReader, 12}},
         "\tInsufficient number of labels defined in YMatrixLabels section (3 instead of 4). "
         "Aborting reading project"},
        {"one used label too many",
         head + labels + "UsedYMatrixLabels={p1 p2 p3 p4 p1}\n",
         {{"ERROR", kReader, 12}},
         "\tToo many labels found on line 5. Check UsedYMatrixLabels definition. Abort reading "
         "project."},
        {"two used labels",
         head + labels + "UsedYMatrixLabels={p1 p2}\n",
         {{"ERROR", kReader, 30}},
         "\tOnly 2 labels defined in UsedYMatrixLabels section ending on line 5: at least 3 are "
         "needed. Aborting reading project."},
        {"used label not among the labels",
         head + labels + "UsedYMatrixLabels={p1\n  p2 \"q9\" # a comment\n}\n",
         {{"ERROR", kReader, 201}},
         "\tProject file, Line #6 : the label \"q9\" of UsedYMatrixLabels is none of the labels "
         "of YMatrixLabels (\"p1\" \"p2\" \"p3\" \"p4\"): write in UsedYMatrixLabels only labels "
         "of YMatrixLabels, as they are written there"},
        {"used labels before the labels",
         head + "UsedYMatrixLabels={p1 p2 p3}\n" + labels,
         {{"ERROR", kReader, 201}},
         "\tProject file, Line #4 : the label \"p1\" of UsedYMatrixLabels comes before the "
         "labels of YMatrixLabels, among which the used labels are chosen: write YMatrixLabels "
         "above UsedYMatrixLabels"},
        // The test uses the rows of the used labels alone: the line to
        // write gives every label. The refusal names the section's header,
        // which stands before its first line (line 0 here).
        {"no used labels",
         head + labels + matrix,
         {{"ERROR", "Project::newOpen()", 203}},
         "\tProject file, Line #0 : the [[Mantel]] section gives no UsedYMatrixLabels, the labels "
         "of the samples whose rows the Mantel test uses: write UsedYMatrixLabels={\"p1\" \"p2\" "
         "\"p3\" \"p4\"} below its matrices, or name there the labels of YMatrixLabels that the "
         "test uses (at least 3, and 4 for a partial test)"},
        {"used labels never closed",
         head + labels + "UsedYMatrixLabels={p1 p2\np3\n",
         {{"ERROR", kReader, 12}},
         "\tMissing closing brace in UsedYMatrixLabels definition. Aborting reading project."},
        {"row with a bad value",
         head + "DistMatMantel={\n0\n1 x\n",
         {{"ERROR", kMatrixReader, 13}},
         "\tBad value (\"x\") for distance #2 on line 6. Aborting reading distance matrix."},
        {"row ending before its values",
         head + "DistMatMantel={\n0\n1 0\n2 3\n4 5 6 0\n}\n",
         {{"ERROR", kMatrixReader, 13}},
         "\tUnable to read distance #3 on line 7. Aborting reading distance matrix."},
        {"too few rows",
         head + "DistMatMantel={\n0\n1 0",
         {{"ERROR", kMatrixReader, 13}},
         "\tInvalid dimension for distance matrix: 4 rows were expected, but only 2 were found. "
         "Aborting reading project."},
        // A size far above the labels or rows given: the reading stops
        // where they do, with the report of too few labels or rows.
        {"size far above the labels given",
         "YMatrix=\"fst\"\nMatrixSize=30000\nMatrixNumber=2\n" + labels + matrix,
         {{"ERROR", kReader, 12}},
         "\tInsufficient number of labels defined in YMatrixLabels section (4 instead of 30000). "
         "Aborting reading project"},
        {"size far above the rows given",
         "YMatrix=\"fst\"\nMatrixSize=30000\nMatrixNumber=2\nDistMatMantel={\n" + kRows4,
         {{"ERROR", kMatrixReader, 13}},
         "\tInvalid dimension for distance matrix: 30000 rows were expected, but only 4 were "
         "found. Aborting reading project."},
        {"no closing brace",
         head + "DistMatMantel={\n" + kRows4 + "\n\n",
         {{"ERROR", kMatrixReader, 21}},
         "\tNo closing brace in distance matrix definition up to line 10. Aborting reading "
         "project."},
        {"three matrices of two (custom)",
         "YMatrix=\"custom\"\nMatrixSize=4\nMatrixNumber=3\n" + labels + matrix + matrix,
         {},
         "\tUnexpected number of matrices defined (2 instead of 3). Aborting reading project."},
        {"a fourth matrix",
         head + labels + matrix + matrix + matrix,
         {},
         "\tUnexpected number of matrices defined (4 instead of 2). Aborting reading project."},
        {"size after the labels",
         head + labels + "MatrixSize=5\n",
         {{"ERROR", kReader, 15}},
         "\tMatrixSize on line 5 comes after labels or matrices of the Mantel section, which it "
         "would resize. Define MatrixSize before them. Aborting reading project."},
        {"size after a matrix",
         head + matrix + "MatrixSize=4\n",
         {{"ERROR", kReader, 15}},
         "\tMatrixSize on line 10 comes after labels or matrices of the Mantel section, which it "
         "would resize. Define MatrixSize before them. Aborting reading project."},
        {"size after the used labels",
         head + labels + "UsedYMatrixLabels={p1 p2 p3}\nMatrixSize=3\n",
         {{"ERROR", kReader, 15}},
         "\tMatrixSize on line 6 comes after labels or matrices of the Mantel section, which it "
         "would resize. Define MatrixSize before them. Aborting reading project."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log, settings and Mantel are new for each case, so a half-read section cannot affect the
        // next one.
        CapturedLog log;
        Project project;
        Mantel m;
        const Reading r = read_section(m, c.section, project.profile);
        EXPECT_EQ(r.result, 0);
        // The log line is checked besides the report because it is what names the keyword, the
        // line and the remedy; several different faults share one report code.
        EXPECT_TRUE(has_line(log, c.log_line)) << log.text();
        std::vector<ExpectedReport> expected = c.reports;
        // The cases with a wrong number of matrices leave their list empty and get the common
        // report 186 here.
        if (expected.empty()) {
            expected.push_back({"ERROR", kReader, 186});
        }
        EXPECT_EQ(compare_reports(log, expected), "");
    }
}

TEST(MantelSection, ANonNumericSizeOrNumberClosesTheProject) {
    // Both orders are tried. The second line is valid each time, so the failure can only come from
    // the first.
    for (const char* line :
         {"MatrixSize=four\nMatrixNumber=2\n", "MatrixNumber=x\nMatrixSize=4\n"}) {
        SCOPED_TRACE(line);
        CapturedLog log;
        Project project;
        Mantel m;
        const Reading r = read_section(m, line, project.profile);
        EXPECT_EQ(r.result, 0);
        // The reader leaves the stream in a failed state, so whoever goes on reading the project
        // gets no further line from it.
        EXPECT_FALSE(r.stream_usable);
        // Still 1: the reader stopped at the bad value and did not take the valid second line.
        EXPECT_EQ(r.line_no, 1);
    }
}

TEST(MantelSection, LabelListsOverSeveralLines) {
    CapturedLog log;
    Project project;
    Mantel m;
    // A list may run over several lines, with a comment after a label, the closing brace on the
    // line of the last label, or the opening brace on a line of its own after the keyword. The
    // quotes keep "pop 1" one label despite its blank.
    const std::string section = "YMatrix=\"nm\"\nMatrixSize=4\nMatrixNumber=2\n"
                                "YMatrixLabels={\"pop 1\"  # first\n"
                                "  p2\n"
                                "\"p3\" p4}\n"
                                "DistMatMantel={\n" +
                                kRows4 +
                                "}\n"
                                "UsedYMatrixLabels=\n"
                                "{\n"
                                "p2 \"pop 1\"\n"
                                "p4 }\n";
    ASSERT_EQ(read_section(m, section, project.profile).result, 1);
    EXPECT_EQ(m.y_matrix_labels, (std::vector<my_string>{"pop 1", "p2", "p3", "p4"}));
    // The used labels stay in the order in which they were written, which need not be that of
    // YMatrixLabels: "p2" comes before "pop 1" here.
    EXPECT_EQ(labels_of(m.used_y_matrix_labels), (std::vector<std::string>{"p2", "pop 1", "p4"}));
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(MantelSection, RowWithTooManyDistancesIsWarnedAndRead) {
    CapturedLog log;
    Project project;
    Mantel m;
    // The second row needs two values, for its columns 0 and 1, and gives four. The last row also
    // carries the closing brace, which must not be read as part of the 33.
    const std::string section = "YMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                                "YMatrixLabels={p1 p2 p3 p4}\nDistMatMantel={\n"
                                "0\n10 11 7 7\n20 21 22\n30 31 32 33}\n"
                                "UsedYMatrixLabels={p1 p2 p3 p4}\n";
    ASSERT_EQ(read_section(m, section, project.profile).result, 1);
    // The two surplus values 7 are dropped and the rows below stay in place, so the matrix equals
    // that of a section without them.
    expect_rows4(m.x1_matrix);
    // The long row is the seventh line: four keyword lines, the opening of the matrix, the row "0"
    // and then this one.
    EXPECT_TRUE(has_line(log, "\tWarning:  Too many distances are defined on line 7(4 instead "
                              "of 2)"));
    EXPECT_EQ(compare_reports(log, {{"WARNING", kMatrixReader, 15}}), "");
}

TEST(MantelSection, ExternalMatrices) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "sub");
    write_file(dir.file("sub/x1.txt"), kRows4); // an external file needs no '}'
    write_file(dir.file("abs.txt"), kRows4);
    // One name relative to the project folder, with a subfolder in it, and one absolute, which has
    // to reach its file without the folder put before it.
    const std::vector<std::string> names = {"sub/x1.txt", dir.file("abs.txt")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CapturedLog log;
        Project project;
        // Set before the reading, since the matrix file is opened as soon as its keyword is met.
        project.profile.set_path_resolver(external_source_resolver(dir.prefix().c_str()));
        Mantel m;
        const std::string section = "YMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                                    "YMatrixLabels={p1 p2 p3 p4}\n"
                                    "DistMatMantel=EXTERN \"" +
                                    name + "\"\nUsedYMatrixLabels={p1 p2 p3}\n";
        const Reading r = read_section(m, section, project.profile);
        ASSERT_EQ(r.result, 1);
        expect_rows4(m.x1_matrix);
        // Four keyword lines, the EXTERN line and the used labels. Were the four rows of the file
        // counted as well, the messages about later lines would name the wrong ones.
        EXPECT_EQ(r.line_no, 6); // the file's rows are not the project's lines
        EXPECT_TRUE(has_line(log, "\tReading Distance Matrix in external file \"" + name + "\""));
        // Reading an external matrix is reported as a WARNING with code 17 even when it succeeds,
        // so a result of 1 can go with a report.
        EXPECT_EQ(compare_reports(log, {{"WARNING", kReader, 17}}), "");
    }
}

TEST(MantelSection, ExternalMatrixOfARunIsReadFromItsCleanedCopy) {
    TempDir dir;
    write_file(dir.file("x1.txt"), kRows4);
    const std::string project_path = dir.file("proj.vxp");
    // A small project that names the matrix file, since the cleaner works through a project and
    // copies the external files listed in it. The section read further down is a separate text
    // with the same name in it.
    write_file(project_path, "[Data]\n[[Mantel]]\nDistMatMantel=EXTERN \"x1.txt\"\n");
    cleaner copies;
    ASSERT_EQ(copies.execute(' ', project_path.c_str()), 1);
    // With the source gone, the reading can succeed only through the copy.
    std::filesystem::remove(dir.file("x1.txt")); // in a run only the copy is read

    CapturedLog log;
    Project project;
    // Must be set before the matrix is read: the resolver of a run looks for the external file in
    // this folder.
    project.run.set_project_dir(copies.get_copies_dir()); // as a run sets it
    project.profile.set_path_resolver(cleaned_copy_resolver(project.run));
    Mantel m;
    const std::string section = "YMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                                "YMatrixLabels={p1 p2 p3 p4}\nDistMatMantel=EXTERN \"x1.txt\"\n"
                                "UsedYMatrixLabels={p1 p2 p3}\n";
    const Reading r = read_section(m, section, project.profile);
    // Done before the result is checked, because a failing ASSERT leaves the test at once and the
    // copies would stay on the disk.
    copies.rm_clean_files();
    ASSERT_EQ(r.result, 1);
    expect_rows4(m.x1_matrix);
}

TEST(MantelSection, ExternalMatrixFailures) {
    TempDir dir;
    struct Case {
        const char* line;
        std::vector<ExpectedReport> reports;
        const char* log_line;
    };
    // The first name is well written but has no file in the empty folder. The second lacks its
    // quotes, for which the only report is a WARNING, yet the reading ends with 0 like the other.
    const Case cases[] = {
        {"DistMatMantel=EXTERN \"nofile.txt\"",
         {{"ERROR", "Project::newOpen()", 200}},
         "\tWarning: External file \"nofile.txt\" listed on line 5 cannot be open. Check that it "
         "exists. Aborting reading project"},
        {"DistMatMantel=EXTERN nofile.txt",
         {{"WARNING", kValue, 190}},
         "\tProject file, Line #5 : No open quote after keyword 'Extern Distance Matrix '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        Project project;
        project.profile.set_path_resolver(external_source_resolver(dir.prefix().c_str()));
        Mantel m;
        const std::string section = "YMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                                    "YMatrixLabels={p1 p2 p3 p4}\n" +
                                    std::string(c.line) + "\n";
        EXPECT_EQ(read_section(m, section, project.profile).result, 0);
        EXPECT_TRUE(has_line(log, c.log_line));
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

// Each reading starts from a new set-up: a project never keeps what an
// earlier project of the run list gave, with or without a Mantel section.
TEST(MantelSection, EveryProjectStartsFromANewSetUp) {
    CapturedLog log;
    Project project;
    // One object for all the readings of this test. With a new one each time, nothing could be
    // left over and the test would show nothing.
    Mantel m;
    // Every value differs from the defaults and from those of the next section: type custom, size
    // 3 instead of 4 and three used labels. Anything left over would show.
    const std::string custom = "YMatrix=\"custom\"\nMatrixSize=3\nMatrixNumber=2\n"
                               "YMatrixLabels={a b c}\n"
                               "DistMatMantel={\n0\n1 0\n2 3 0\n}\n"
                               "DistMatMantel={\n0\n4 0\n5 6 0\n}\n"
                               "UsedYMatrixLabels={c b a}\n";
    ASSERT_EQ(read_section(m, custom, project.profile).result, 1);

    // The next project's section has no YMatrix and no UsedYMatrixLabels,
    // for which it is refused: it keeps neither of the first.
    const std::string second = "MatrixSize=4\nMatrixNumber=2\nYMatrixLabels={p1 p2 p3 p4}\n"
                               "DistMatMantel={\n" +
                               kRows4 + "}\nDistMatMantel={\n" + kRows4 + "}\n";
    EXPECT_EQ(read_section(m, second, project.profile).result, 0);
    // Back to the type of a new set-up, and not the "custom" of the first project.
    EXPECT_EQ(m.y_matrix_type, "fst");
    // Checked although the reading was refused: the old labels must be gone as soon as a new
    // reading begins, not only once it succeeds.
    EXPECT_EQ(m.used_y_matrix_labels.GetItemsInContainer(), 0);
    // The matrix has the new size 4, so the 3 x 3 matrix of the first project was replaced and not
    // filled in part.
    expect_rows4(m.x1_matrix);

    // A project without a Mantel section: the project reader starts it anew.
    m.reset_for_new_project();
    // Starting anew without a section clears the labels, the counts and the matrices, so a project
    // that has no Mantel section cannot be mistaken for one that does.
    EXPECT_EQ(m.used_y_matrix_labels.GetItemsInContainer(), 0);
    EXPECT_EQ(m.matrix_size, 0);
    EXPECT_EQ(m.matrix_number, 0);
    EXPECT_EQ(m.nb_matrices_read, 0);
    EXPECT_TRUE(m.y_matrix_labels.empty());
    // A dimension of 0 means that the matrix holds no elements at all, not that its elements were
    // set to zero.
    EXPECT_EQ(m.x1_matrix.dimension(), 0);
    EXPECT_EQ(m.custom_y_matrix.dimension(), 0);
}

TEST(MantelSection, ResetKeepsTheUsedLabels) {
    CapturedLog log;
    Project project;
    Mantel m;
    ASSERT_EQ(read_section(m, kSimpleSection, project.profile).result, 1);
    // Set by hand, so that the 0 found after reset() shows that the flag was cleared and not
    // merely never set.
    m.x1_matrix.set_conventional_fst(1);
    m.reset();
    // This is where reset() differs from reset_for_new_project(), which empties this list too.
    // Code that needs the used labels after a reset relies on the difference.
    EXPECT_EQ(m.used_y_matrix_labels.GetItemsInContainer(), 3);
    EXPECT_EQ(m.y_matrix_type, "fst");
    EXPECT_EQ(m.x1_matrix.conventional_fst(), 0);
    // The size goes back to 0 although the used labels stay, so after reset() the two no longer
    // describe the same section.
    EXPECT_EQ(m.matrix_size, 0);
    // The list of type names must still be there after the reset, with its six entries in order,
    // as they are reached by position. The size is asserted first, so the index below stays inside
    // the list.
    ASSERT_EQ(m.YTypes.size(), 6u);
    EXPECT_EQ(m.YTypes[3], "log_slatkinlinearfst");
}
