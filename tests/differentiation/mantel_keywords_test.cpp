// The mantel subsection of older project files: keyword after keyword, the
// matrix reader with its blocks of columns, external matrices, and every
// failure with its reports.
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

// Reports are matched by the name they carry, so the odd spacing inside this string belongs to it
// and must stay equal to what the reader reports.
constexpr const char* kSettings = "Mantel::get_settings( ifstream& ifs)";
constexpr const char* kReadId = "Mantel::read_id_content()";

// Returns the result of open(), 1 for success and 0 for failure. The stream lives only for this
// call, so whatever a test examines afterwards must already be stored in m.
int open_section(Mantel& m, const std::string& text, const ProfileSettings& profile) {
    std::istringstream in(text);
    return m.open(in, profile);
}

std::vector<std::string> labels_of(const MY_TArrayAsVector<my_string>& list) {
    std::vector<std::string> out;
    for (const my_string& s : list) {
        out.emplace_back(s.c_str());
    }
    return out;
}

// matrixsize stands before the labels because it tells how many of them to read. matrixnumber is 2
// although the tests add a single matrix: with type "fst" the Y matrix is computed and counts as
// one of the two.
const std::string kHead = "ymatrix= \"fst\"\nmatrixsize=4\nmatrixnumber=2\n"
                          "ymatrixlabels= \"a\" \"b\" \"c\" \"d\"\n";

} // namespace

TEST(MantelKeywords, SectionIsReadWhole) {
    CapturedLog log;
    settings run;
    ProfileSettings profile;
    profile.set_run_settings(&run);
    Mantel m;
    // The matrix is a lower triangle with its diagonal, one row per line. Used labels may be
    // quoted or bare, and the header of the next subsection ends the reading without a report.
    const std::string text = kHead + "distmatmantel= {\n0\n1 0\n2 3 0\n4 5 6 0\n}\n"
                                     "usedymatrixlabels= { \"a\" b \"d\" }\n"
                                     "[[Structure]]\n";
    ASSERT_EQ(open_section(m, text, profile), 1);
    EXPECT_EQ(m.matrix_size, 4);
    EXPECT_EQ(m.matrix_number, 2);
    // One matrix stands in the text and the computed Y counts as the other.
    EXPECT_EQ(m.nb_matrices_read, 2);
    EXPECT_EQ(m.y_matrix_labels, (std::vector<my_string>{"a", "b", "c", "d"}));
    // Row 3 reads "4 5 6 0", so its column 2 holds 6; rows and columns count from 0.
    EXPECT_EQ(m.x1_matrix(3, 2), 6.0);
    EXPECT_EQ(m.x1_matrix(1, 0), 1.0);
    EXPECT_EQ(labels_of(m.used_y_matrix_labels), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(m.profile.run_settings(), &run);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(MantelKeywords, MatrixInTwoBlocksOfColumns) {
    CapturedLog log;
    Mantel m;
    // Rows 0 to 3 with at most the columns 0 and 1, then rows 2 and 3 from column 2 on.
    const std::string text = kHead + "distmatmantel= {\n0\n1 0\n2 3\n4 5\n0\n6 0\n}\n";
    ASSERT_EQ(open_section(m, text, ProfileSettings()), 1);
    // The first four lines give columns 0 and 1 of rows 0 to 3, and the last two give columns 2
    // and 3 of rows 2 and 3. The value 6 thus lands at (3, 2), and by symmetry at (2, 3).
    const double expected[4][4] = {{0, 1, 2, 4}, {1, 0, 3, 5}, {2, 3, 0, 6}, {4, 5, 6, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(m.x1_matrix(i, j), expected[i][j]) << i << "," << j;
        }
    }
}

TEST(MantelKeywords, WithoutMatrixNumberTheMatricesMetCount) {
    CapturedLog log;
    Mantel m;
    // With type custom nothing is computed: the first matrix given becomes Y and the second X1.
    // matrixnumber is left out, so it takes the number of matrices met, 2.
    const std::string text = "ymatrix= custom\nmatrixsize=3\n"
                             "distmatmantel= {\n0\n1 0\n2 3 0\n}\n"
                             "distmatmantel= {\n0\n4 0\n5 6 0\n}\n";
    ASSERT_EQ(open_section(m, text, ProfileSettings()), 1);
    EXPECT_EQ(m.matrix_number, 2);
    EXPECT_EQ(m.custom_y_matrix(2, 1), 3.0);
    EXPECT_EQ(m.x1_matrix(2, 1), 6.0);
}

TEST(MantelKeywords, ExternalMatrixFromTheProjectFolder) {
    TempDir dir;
    write_file(dir.file("x1.txt"), "0\n1 0\n2 3 0\n4 5 6 0\n");
    CapturedLog log;
    settings run;
    ProfileSettings profile;
    profile.set_run_settings(&run);
    // The resolver puts the project folder before the name, so "x1.txt" is found in the temporary
    // folder and not in the working directory.
    profile.set_path_resolver(external_source_resolver(dir.prefix().c_str()));
    Mantel m;
    const std::string text = kHead + "distmatmantel= EXTERN \"x1.txt\"\n";
    ASSERT_EQ(open_section(m, text, profile), 1);
    EXPECT_EQ(m.x1_matrix(3, 1), 5.0);
    // Reading an external matrix is announced with an INFO report even when all goes well.
    EXPECT_EQ(compare_reports(log, {{"INFO", kReadId, 17}}), "");
}

TEST(MantelKeywords, BuildExtNameResolvesThroughTheProfile) {
    CapturedLog log;
    settings run;
    run.set_project_dir("/data/p.res/");
    ProfileSettings profile;
    profile.set_run_settings(&run);
    profile.set_path_resolver(cleaned_copy_resolver(run));
    Mantel m;
    // An empty section opens well. It is opened only to hand the profile to m, through which
    // build_ext_name() then finds its folder.
    ASSERT_EQ(open_section(m, "", profile), 1);
    // In a run: the cleaned copy in the result folder, however long the name.
    const std::string long_name(600, 'x');
    // The 600 characters must come back whole after the folder, so the name may not pass through a
    // buffer of fixed length.
    EXPECT_EQ(m.build_ext_name(long_name.c_str()), ("/data/p.res/" + long_name).c_str());

    Mantel outside;
    ProfileSettings no_run;
    no_run.set_path_resolver(external_source_resolver("/data/"));
    ASSERT_EQ(open_section(outside, "", no_run), 1);
    // A relative name gets the project's prefix; the absolute one below is returned unchanged.
    EXPECT_EQ(outside.build_ext_name("sub/m.txt"), "/data/sub/m.txt");
    EXPECT_EQ(outside.build_ext_name("/m/m.txt"), "/m/m.txt");
    // Twice, matching the two names resolved through a profile that has no run settings.
    EXPECT_EQ(log.count("Pointer to project dir is not initialized. ERROR"), 2);
}

// Each failure of the older form and its reports in order; every failure of
// a keyword's value ends with code 24 from get_settings.
TEST(MantelKeywords, Failures) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    // The closing report of get_settings(), which follows the specific one when a keyword's value
    // fails. The two cases without it are faults that get_settings() reports itself.
    const ExpectedReport failed{"ERROR", kSettings, 24};
    // Some cases depend on counting. In "too many values in a block row" the row "2 3" stops
    // before its diagonal, which fixes the block at two columns, so "4 5 9" has one too many. In
    // "number and matrices differ" the computed fst matrix and the one given make 2, not 3.
    const Case cases[] = {
        {"size 2", "matrixsize=2\n", {{"ERROR", kReadId, 15}, failed}},
        {"size unreadable", "matrixsize=x\n", {{"ERROR", kReadId, 14}, failed}},
        {"number 4", "matrixnumber=4\n", {{"ERROR", kReadId, 199}, failed}},
        {"number unreadable", "matrixnumber=two\n", {{"ERROR", kReadId, 198}, failed}},
        {"unknown type", "ymatrix= \"distance\"\n", {{"ERROR", kReadId, 59}, failed}},
        {"matrix before the size", "distmatmantel= {\n0\n}\n", {{"ERROR", kReadId, 14}, failed}},
        {"a word other than EXTERN",
         "matrixsize=3\ndistmatmantel= INTERN \"m.txt\"\n",
         {{"ERROR", kReadId, 20}, failed}},
        {"EXTERN without a name",
         "matrixsize=3\ndistmatmantel= EXTERN\n{",
         {{"ERROR", kReadId, 19}, failed}},
        {"external file missing",
         "matrixsize=3\ndistmatmantel= EXTERN \"/no/such/m.txt\"\n",
         {{"INFO", kReadId, 17}, {"ERROR", kReadId, 18}, failed}},
        {"matrix start unreadable",
         "matrixsize=3\ndistmatmantel= (0)\n",
         {{"ERROR", kReadId, 21}, failed}},
        {"negative value",
         "matrixsize=3\ndistmatmantel= {\n0\n1 -2\n",
         {{"ERROR", "Mantel::read_MatrixData()->line 2, column 2", 13}, failed}},
        {"line ends before a value",
         "matrixsize=3\ndistmatmantel= {\n0\n1 0\n\n2\n",
         {{"ERROR", "Mantel::read_MatrixData()->Line 2 contains more than 2 distances.", 13},
          failed}},
        {"too many values in a block row",
         "matrixsize=4\ndistmatmantel= {\n0\n1 0\n2 3\n4 5 9\n",
         {{"ERROR", "Mantel::read_MatrixData()->Line 3 contains more than 2 distances.", 13},
          failed}},
        // A size far above the rows given: the reading stops where they do.
        {"size far above the rows given",
         "matrixsize=30000\ndistmatmantel= {\n0\n1 0\n2 3 0\n4 5 6 0\n}\n",
         {{"ERROR", "Mantel::read_MatrixData()->line 5, column 1", 13}, failed}},
        {"inline matrix not followed by '}'",
         "matrixsize=3\ndistmatmantel= {\n0\n1 0\n2 3 0\nx",
         {{"ERROR", kReadId, 12}, failed}},
        {"labels missing",
         "matrixsize=3\nymatrixlabels= \"a\" \"b\"\n",
         {{"ERROR", "Mantel::read_MatrixData()", 11}, failed}},
        {"text after the labels",
         "matrixsize=3\nymatrixlabels= \"a\" \"b\" \"c\" d\n",
         {{"ERROR", "Mantel::read_MatrixData()", 12}, failed}},
        {"used labels without '{'",
         "usedymatrixlabels= \"a\" \"b\"",
         {{"ERROR", kReadId, 50}, failed}},
        {"a keyword of another subsection", "samplesize= 3\n", {{"ERROR", kReadId, 22}, failed}},
        {"not a keyword", "colour= red\n", {{"WARNING", kSettings, 23}}},
        {"number and matrices differ",
         "ymatrix= fst\nmatrixsize=3\nmatrixnumber=3\ndistmatmantel= {\n0\n1 0\n2 3 0\n}\n",
         {{"ERROR", kSettings, 186}}},
        {"size after the labels",
         "matrixsize=3\nymatrixlabels= \"a\" \"b\" \"c\"\nmatrixsize=4\n",
         {{"ERROR", kReadId, 15}, failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log and a new Mantel for each case, so no report or half-read section carries over
        // into the next.
        CapturedLog log;
        Mantel m;
        EXPECT_EQ(open_section(m, c.text, ProfileSettings()), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(MantelKeywords, SizeAfterTheLabelsIsNamedInTheLog) {
    CapturedLog log;
    Mantel m;
    // The second matrixsize repeats the value 3 and would change nothing, yet it is refused: the
    // order alone decides, whatever the value.
    EXPECT_EQ(open_section(m, "matrixsize=3\ndistmatmantel= {\n0\n1 0\n2 3 0\n}\nmatrixsize=3\n",
                           ProfileSettings()),
              0);
    EXPECT_NE(log.text().find("\tmatrixsize comes after labels or matrices of the mantel "
                              "section, which it would resize. Define matrixsize before them.\n"),
              std::string::npos);
}

TEST(MantelKeywords, EachReadingStartsWithAnEmptyUsedLabelList) {
    CapturedLog log;
    Mantel m;
    ASSERT_EQ(open_section(m, "usedymatrixlabels= { a b c }\n", ProfileSettings()), 1);
    // Two things are checked at once: a new reading drops a, b, c of the one before, and a
    // repeated keyword inside a section replaces d, e, f instead of adding to them.
    ASSERT_EQ(open_section(m, "usedymatrixlabels= { d e f }\nusedymatrixlabels= { g h i }\n",
                           ProfileSettings()),
              1);
    EXPECT_EQ(labels_of(m.used_y_matrix_labels), (std::vector<std::string>{"g", "h", "i"}));
}

TEST(MantelKeywords, ACommentAfterTheLabelsEndsTheirLine) {
    CapturedLog log;
    Mantel m;
    const std::string text = "matrixsize=3\nymatrixlabels= \"a\" \"b\" \"c\" # three\n"
                             "matrixnumber=2\n";
    // The section fails only at its end, when the matrices are counted, so the values read before
    // that can still be checked.
    EXPECT_EQ(open_section(m, text, ProfileSettings()), 0); // 2 of 0 matrices: 186
    EXPECT_EQ(m.y_matrix_labels, (std::vector<my_string>{"a", "b", "c"}));
    // Shows that the line after the comment was read as a keyword and not taken for more labels.
    EXPECT_EQ(m.matrix_number, 2);
}
