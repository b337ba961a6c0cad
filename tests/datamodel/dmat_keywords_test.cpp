// The keyword form of the distance-matrix section: labels on a line or in a
// column, matrices given in blocks of columns, external matrices, every
// refusal with its report, and the exploration that takes the matrix name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datamodel/dmat.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

const char* const kSettings = "DistMat::get_settings( ifstream& ifs)";
const char* const kReadId = "DistMat::read_id_content()";
const char* const kData = "DistMat::read_MatrixData()";
const char* const kRead = "DistMat::ReadDistanceMatrix()";

int open_section(DistMat& m, const std::string& text, const ProfileSettings& profile = {}) {
    std::istringstream in(text);
    return m.open(in, profile);
}

std::vector<std::string> labels_of(const DistMat& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.nb_labels_held(); ++i) {
        out.emplace_back(m.get_labels()[i].c_str());
    }
    return out;
}

std::string get_name(const std::string& text) {
    DistMat m;
    std::istringstream in(text);
    m.get_mat_name(in);
    return m.matrix_name.c_str();
}

} // namespace

TEST(KeywordDistanceMatrix, LabelsOnALine) {
    CapturedLog log;
    DistMat m;
    const std::string text = "MatrixName=\"hapdist\"\nMatrixSize=3 LabelPosition=line\n"
                             "MatrixData= {  # the labels first\n"
                             "  h1 h2 3h  # labels\n"
                             "  0\n  0.1 0\n# a comment line between rows\n  2.5 1e-3 0\n}\n"
                             "[[Samples]]\n";
    ASSERT_EQ(open_section(m, text), 1);
    EXPECT_EQ(m.matrix_name, "hapdist");
    EXPECT_EQ(m.get_nb_labels(), 3);
    EXPECT_EQ(labels_of(m), (std::vector<std::string>{"h1", "h2", "3h"}));
    // Values keep double precision: 0.1 is the double nearest to 0.1.
    EXPECT_EQ(lower_triangle(m), (std::vector<double>{0, 0.1, 0, 2.5, 1e-3, 0}));
    EXPECT_EQ(compare_reports(log, {}), "");
}

// The labels are the words of their line, as a run reads them, whatever
// their first character; the closing brace stands where a run finds it:
// indented, at the end of the last row, or on a later line after lines of
// other text, and whatever follows it on its line.
TEST(KeywordDistanceMatrix, LabelsAsARunReadsThemAndTheBraceIndented) {
    struct Case {
        const char* name;
        std::string position; // the LabelPosition value
        std::string data;     // the label line, when the labels stand on a line
        std::string closing;  // the text after the last distance, the brace among it
    };
    const Case cases[] = {
        {"labels on a line", "LINE", "  'a \"b =c [d {e .f ?g \xc3\xa9h\n",
         "\n\n# rows done\n        }\n"},
        {"labels in a column", "COLUMN", "", "\n        }\n"},
        {"the brace ending the last row", "LINE", "'a \"b =c [d {e .f ?g \xc3\xa9h\n", " }\n"},
        {"the brace joined to the last distance", "COLUMN", "", "} # done\n"},
        {"text after the brace", "LINE", "'a \"b =c [d {e .f ?g \xc3\xa9h\n", "\n} x\n"},
        {"text after the brace ending the last row", "COLUMN", "", " } x\n"},
        {"other text before the brace", "LINE", "'a \"b =c [d {e .f ?g \xc3\xa9h\n",
         "\nend of rows\n  }\n"},
    };
    const std::vector<std::string> labels = {"'a", "\"b", "=c", "[d",
                                             "{e", ".f",  "?g", "\xc3\xa9h"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rows;
        std::vector<double> lower;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            rows += c.position == "COLUMN" ? "  " + labels[i] : std::string();
            for (std::size_t j = 0; j <= i; ++j) {
                rows += " " + std::to_string(i - j);
                lower.push_back(static_cast<double>(i - j));
            }
            rows += i + 1 < labels.size() ? "\n" : "";
        }
        CapturedLog log;
        DistMat m;
        std::istringstream in("MatrixSize=8\nLabelPosition=" + c.position + "\nMatrixData={\n" +
                              c.data + rows + c.closing + "[[Samples]]\n");
        ASSERT_EQ(m.open(in, ProfileSettings()), 1);
        // The reading goes on at the section after the matrix.
        std::string next;
        std::getline(in >> std::ws, next);
        EXPECT_EQ(next, "[[Samples]]");
        EXPECT_EQ(labels_of(m), labels);
        EXPECT_EQ(lower_triangle(m), lower);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

TEST(KeywordDistanceMatrix, LabelsInAColumnAndBlocksOfColumns) {
    CapturedLog log;
    DistMat m;
    // Four haplotypes in two blocks of two columns: the row of h3 stops
    // before its diagonal, which fixes the width of the first block.
    const std::string text = "MatrixSize=4\nLabelPosition=\"COLUMN\"\nMatrixData={\n"
                             "h1 0\nh2 1 0\nh3 2 3\nh4 4 5\n"
                             "h3 0\nh4 6 0\n}\n";
    ASSERT_EQ(open_section(m, text), 1);
    EXPECT_EQ(labels_of(m), (std::vector<std::string>{"h1", "h2", "h3", "h4"}));
    EXPECT_EQ(lower_triangle(m), (std::vector<double>{0, 1, 0, 2, 3, 0, 4, 5, 6, 0}));
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(KeywordDistanceMatrix, HaplotypeLabelsEntry) {
    CapturedLog log;
    DistMat m;
    ASSERT_EQ(open_section(m, "MatrixSize=2\nHaplLabels={ a b }\n"), 1);
    EXPECT_EQ(labels_of(m), (std::vector<std::string>{"a", "b"}));
}

TEST(KeywordDistanceMatrix, SectionsRefused) {
    const ExpectedReport failed{"ERROR", kSettings, 24};
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    const std::vector<Case> cases = {
        {"size unreadable", "MatrixSize=x\n", {{"ERROR", kReadId, 14}, failed}},
        {"size negative", "MatrixSize=-2\n", {{"ERROR", kReadId, 15}, failed}},
        // Rows of more distances than a project line holds, and the largest int.
        {"size beyond a line", "MatrixSize=75001\n", {{"ERROR", kReadId, 15, "75001"}, failed}},
        {"size of the largest int",
         "MatrixSize=2147483647\n",
         {{"ERROR", kReadId, 15, "2147483647"}, failed}},
        {"position unknown", "LabelPosition=diagonal\n", {{"ERROR", kReadId, 16}, failed}},
        {"label joined to the brace",
         "MatrixSize=2\nHaplLabels={ a b}\n",
         {{"ERROR", kReadId, 11}, failed}},
        {"data before the size", "MatrixData={\n0\n}\n", {{"ERROR", kReadId, 14}, failed}},
        {"a word other than EXTERN",
         "MatrixSize=2\nMatrixData= INTERN \"m.txt\"\n",
         {{"ERROR", kReadId, 19}, failed}},
        {"EXTERN without a name",
         "MatrixSize=2\nMatrixData= EXTERN\n{\n",
         {{"ERROR", kReadId, 20}, failed}},
        {"neither brace nor word",
         "MatrixSize=2\nMatrixData= (0)\n",
         {{"ERROR", kReadId, 21}, failed}},
        {"too few labels on their line",
         "MatrixSize=3\nMatrixData={\nh1 h2\n0\n}\n",
         {{"ERROR", kData, 11}, failed}},
        {"a brace on the label line",
         "MatrixSize=2\nMatrixData={\nh1 h2 }\n",
         {{"ERROR", kData, 12}, failed}},
        {"a row with too few values",
         "MatrixSize=3\nMatrixData={\nh1 h2 h3\n0\n1 0\n2\n}\n",
         {{"ERROR", kData, 13, "line 3 holds 1 distances where 3 were expected"}, failed}},
        {"a value that is not a number",
         "MatrixSize=2\nMatrixData={\nh1 h2\n0\n1x 0\n}\n",
         {{"ERROR", kData, 13, "(line 2, column 1)"}, failed}},
        {"a negative value",
         "MatrixSize=2\nMatrixData={\nh1 h2\n0\n-1 0\n}\n",
         {{"ERROR", kData, 13, "(line 2, column 1)"}, failed}},
        {"a block row beyond its width",
         "MatrixSize=4\nMatrixData={\nh1 h2 h3 h4\n0\n1 0\n2 3\n4 5 9\n",
         {{"ERROR", kData, 13, "line 4 contains more than 2 distances"}, failed}},
        // A size far above the labels or rows given: the reading stops
        // where they do.
        {"size far above the labels given",
         "MatrixSize=32767\nMatrixData={\nh1 h2 h3 h4\n0\n1 0\n1 2 0\n2 1 1 0\n}\n",
         {{"ERROR", kData, 11}, failed}},
        {"size far above the rows given",
         "MatrixSize=32767\nLabelPosition=COLUMN\nMatrixData={\nh1 0\nh2 1 0\nh3 1 2 0\n"
         "h4 2 1 1 0\n}\n",
         {{"ERROR", kData, 13, "line 5 holds 0 distances where 5 were expected"}, failed}},
        // Looked for as a run looks for it, up to the next section: the log
        // names the matrix and the lines.
        {"no closing brace",
         "MatrixName=\"dm\"\nMatrixSize=1\nMatrixData={\nh1\n0\n\nother text\n[[Samples]]\n",
         {{"ERROR", kRead, 21,
           "The last row of the matrix data is on line 5, and no line after it up to line 8 "
           "holds the closing brace."},
          failed}},
        {"a keyword of another section", "NbSamples=3\n", {{"ERROR", kReadId, 22}, failed}},
        {"a keyword outside the table", "Colour=3\n", {{"WARNING", kSettings, 23}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        DistMat m;
        EXPECT_EQ(open_section(m, c.text), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(KeywordDistanceMatrix, ExternalMatrices) {
    CapturedLog log;
    TempDir dir;
    write_file(dir.file("m.txt"), "a b\n0\n3 0\n");
    settings run;
    ProfileSettings profile;
    profile.set_run_settings(&run);
    profile.set_path_resolver(external_source_resolver(my_string(dir.prefix().c_str())));

    // A relative name is read from the project's folder.
    DistMat m;
    ASSERT_EQ(open_section(m, "MatrixSize=2\nMatrixData= EXTERN \"m.txt\"\n", profile), 1);
    EXPECT_EQ(m.matrix_name, dir.file("m.txt").c_str());
    EXPECT_EQ(lower_triangle(m), (std::vector<double>{0, 3, 0}));

    // A name with a separator is opened as given.
    DistMat given;
    ASSERT_EQ(open_section(given, "MatrixSize=2 MatrixData= extern \"" + dir.file("m.txt") + "\"\n",
                           profile),
              1);
    EXPECT_EQ(given.matrix_name, dir.file("m.txt").c_str());

    DistMat missing;
    EXPECT_EQ(open_section(missing, "MatrixSize=2\nMatrixData= EXTERN \"none.txt\"\n", profile), 0);
    EXPECT_EQ(compare_reports(
                  log, {{"ERROR", kReadId, 18, dir.file("none.txt")}, {"ERROR", kSettings, 24}}),
              "");
}

TEST(KeywordDistanceMatrix, ExploringTakesTheName) {
    CapturedLog log;
    EXPECT_EQ(get_name("MatrixName=\"m\" MatrixSize=2\nMatrixData={\na b\n0\n1 0\n}\n"),
              "Defined In project file");
    EXPECT_EQ(get_name("MatrixSize=2\nMatrixData= EXTERN \"dist/m.txt\"\n"), "dist/m.txt");
    EXPECT_EQ(get_name("MatrixName=\"m\" MatrixSize=2\n[[Samples]]\n"), "none");
    EXPECT_EQ(compare_reports(log, {}), "");
}
