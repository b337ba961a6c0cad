/*
 * Runs the Dravik importer on small sets of files and checks the project text, the result, the
 * refusals and the logged reports. A set has three parts: the project text, whose lines after the
 * first each name the populations of one group; one ".pop" file per population; and a
 * distance-matrix file. DravikFiles writes a sound set when it is made, and a test then adds or
 * replaces files before it calls read, so that a single fault is under test. Many faults leave a
 * message in the project text as well as a result of 0, and the tests look for both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/captured_log.h"
#include "support/import_run.h"
#include "support/reports.h"
#include "support/unreadable_file.h"

namespace {

// A Dravik set of files in a temporary folder: population files named with
// the prefix "d_", and a distance-matrix file "m.dis" whose label line ends
// with a blank, as the format's writers leave it.
class DravikFiles {
  public:
    DravikFiles() {
        write_file(dir.file("d_popA.pop"), "3 first pop\nh1 2\nh2 1\n");
        // Written with "\r\n" line ends, while the other files have "\n". The full comparison
        // below expects "# 2" and "h1 2" without a carriage return.
        write_file(dir.file("d_popB.pop"), "2\r\nh1 2\r\n");
        write_file(dir.file("d_popC.pop"), "1\nh3 1\n");
        // The three labels are parted by a blank and a tab and followed by a blank. Counting them
        // must give a MatrixSize of 3, so neither the mixed separators nor the blank at the end
        // may add a label.
        write_file(dir.file("m.dis"), "h1 h2\th3 \n0\n1 0\n2 1 0\n");
    }
    // The matrix file is passed on exactly as given, so a test chooses between a full path and a
    // bare name. An empty engine directory stands for a run without one.
    ImportRun read(const std::string& project, const std::string& matrix_file,
                   const std::string& engine_dir = std::string()) const {
        // Kept in a local because the importer is handed a bare pointer to its characters; the
        // string has to live until run_reader returns.
        const std::string prefix = this->prefix();
        return run_reader(dir, imp_exp::kDravik, project, &imp_exp::read_dravik, [&](imp_exp& t) {
            t.set_auxiliary_files(matrix_file.c_str(), prefix.c_str());
            t.set_export_dir(engine_dir.c_str());
        });
    }
    // A population file's path is this prefix, the identifier and ".pop" joined as text, so "popA"
    // leads to "d_popA.pop" in the folder.
    std::string prefix() const { return dir.prefix() + "d_"; }

    // Open to the tests so that they can change the set before reading it. The folder goes away
    // with this object, which must therefore outlive the run.
    TempDir dir;
};

// Compares whole lines, blanks on the left included, so an expected line has to carry its exact
// indent.
bool holds_line(const ImportRun& run, const std::string& line) {
    const std::vector<std::string> lines = run.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(DravikReader, ProjectFilePopulationsAndMatrixGiveAFrequencyProject) {
    DravikFiles files;
    const std::string p = files.prefix();
    // Each sample's size is the number that opens its file, and that first line is kept whole as a
    // comment: "3 first pop" gives SampleSize=3. Sample names and group members both carry the
    // full prefix, so that they match each other. The double quotes of the title become "_", since
    // the title itself stands between double quotes.
    const std::string expected = "[Profile]\n"
                                 "\t Title=\"2 My _Dravik_ title\"\n"
                                 "\t NbSamples=3\n"
                                 "\t GenotypicData=0\n"
                                 "\t DataType=FREQUENCY\n"
                                 "\t LocusSeparator=NONE\n"
                                 "\n"
                                 "\n"
                                 "[Data]\n"
                                 "\n"
                                 "\t\t[[DistanceMatrix]] \n"
                                 "\t\t     MatrixName=\"Generic Distmat\"\n"
                                 "\t\t     MatrixSize=3\n"
                                 "\t\t     LabelPosition=LINE \n"
                                 "\t\t     MatrixData=EXTERN \"" +
                                 files.dir.file("m.dis") +
                                 "\"\n"
                                 "\n"
                                 "\t [[Samples]]\n"
                                 "# 3 first pop\n"
                                 "\t\t SampleName=\"" +
                                 p +
                                 "popA\"\n"
                                 "\t\t SampleSize=3\n"
                                 "\t\t SampleData={\n"
                                 "h1 2\n"
                                 "h2 1\n"
                                 "\n"
                                 "}\n"
                                 "\n"
                                 "# 2\n"
                                 "\t\t SampleName=\"" +
                                 p +
                                 "popB\"\n"
                                 "\t\t SampleSize=2\n"
                                 "\t\t SampleData={\n"
                                 "h1 2\n"
                                 "\n"
                                 "}\n"
                                 "\n"
                                 "# 1\n"
                                 "\t\t SampleName=\"" +
                                 p +
                                 "popC\"\n"
                                 "\t\t SampleSize=1\n"
                                 "\t\t SampleData={\n"
                                 "h3 1\n"
                                 "\n"
                                 "}\n"
                                 "\n"
                                 "     [[Structure]]\n"
                                 "     \tStructureName=\"Generic structure\"\n"
                                 "     \tNbGroups=2\n"
                                 "     \tIndividualLevel=0\n"
                                 "\t\tGroup={\n"
                                 "\"" +
                                 p + "popA\"\n\"" + p +
                                 "popB\"\n"
                                 "}\n"
                                 " \t\tGroup={\n"
                                 "\"" +
                                 p +
                                 "popC\"\n"
                                 "}\n"
                                 "\n";
    // The group list ends at the first empty line, even with lines after it.
    const ImportRun run =
        files.read("2 My \"Dravik\" title\npopA  popB\n\tpopC\n\npopD\n", files.dir.file("m.dis"));
    // "popA  popB" is one group and the indented "popC" a second, hence NbGroups=2. popD comes
    // after the empty line and has no file, so reading on would report it as missing and change
    // the result.
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, expected);
}

TEST(DravikReader, MissingPopulationFileGivesTheErrorLineAndTheNextSampleFollows) {
    DravikFiles files;
    TempDir engine;
    const ImportRun run =
        files.read("1 t\npopA popX popB\n", files.dir.file("m.dis"), engine.prefix());
    EXPECT_EQ(run.result, 0);
    const std::vector<std::string> after =
        lines_after(run.text, "SampleName=\"" + files.prefix() + "popA\"");
    // popX gets the error line in place of its header, but the closing bracket and empty line
    // still follow, and popB comes next as usual. The path in the message is the one under the
    // engine directory, so it holds both prefixes, one after the other.
    const std::vector<std::string> expected_start = {"SampleSize=3",
                                                     "SampleData={",
                                                     "h1 2",
                                                     "h2 1",
                                                     "",
                                                     "}",
                                                     "",
                                                     "****ERROR**** Population " + engine.prefix() +
                                                         files.prefix() + "popX.pop not found",
                                                     "}",
                                                     "",
                                                     "# 2",
                                                     "SampleName=\"" + files.prefix() + "popB\""};
    // Guards the range below, which takes 12 lines. That number is the length of expected_start
    // and has to change with it.
    ASSERT_GE(after.size(), expected_start.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 12), expected_start);
}

// The file does exist: the prefix ending in "d_" joined with "sub/x" and ".pop" is the very path
// written here. The "not found" line therefore comes from the separator in the identifier and not
// from a missing file.
TEST(DravikReader, IdentifierHoldingAPathSeparatorIsNotOpened) {
    DravikFiles files;
    std::filesystem::create_directories(files.dir.path() / "d_sub");
    write_file(files.dir.file("d_sub/x.pop"), "1\nh1 1\n");
    const ImportRun run = files.read("1 t\nsub/x\n", files.dir.file("m.dis"));
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(
        holds_line(run, "****ERROR**** Population " + files.prefix() + "sub/x.pop not found"));
    EXPECT_FALSE(holds_line(run, "h1 1"));
}

// A bare name is not found in the test's empty working folder, so the engine directory has to
// supply it. The project then names the matrix by the path at which it was found, not by the name
// that was given.
TEST(DravikReader, MatrixFileUnderTheEngineDirectory) {
    DravikFiles files;
    const ImportRun run = files.read("1 t\npopC\n", "m.dis", files.dir.prefix());
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(holds_line(run, "\t\t     MatrixSize=3"));
    EXPECT_TRUE(holds_line(run, "\t\t     MatrixData=EXTERN \"" + files.dir.file("m.dis") + "\""));
}

// popC is sound, so the result of 0 comes from the matrix alone. The project still gets its matrix
// section, with a size of 0, and the message names the last place tried.
TEST(DravikReader, MissingMatrixFileIsSaidAndRefused) {
    DravikFiles files;
    TempDir engine;
    const ImportRun run = files.read("1 t\npopC\n", "none.dis", engine.prefix());
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(holds_line(run, "\t\t     MatrixSize=0"));
    EXPECT_TRUE(holds_line(run, "#The distance-matrix file \"" + engine.prefix() +
                                    "none.dis\" cannot be opened (it is looked up as named, then "
                                    "in the engine directory)"));
}

// Each pass builds a new set and spoils one file of it, so the single report expected can be tied
// to that file.
TEST(DravikReader, AFileOfTheSetWhoseReadingFailsIsReportedAndRefused) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    for (const char* unreadable : {"d_popA.pop", "m.dis"}) {
        SCOPED_TRACE(unreadable);
        DravikFiles files;
        // The sound file has to go first, because create_symlink fails when the name is already
        // taken.
        std::filesystem::remove(files.dir.file(unreadable));
        std::filesystem::create_symlink(unreadable_file(), files.dir.file(unreadable));
        // Made before the run so that the report written during it is caught.
        const CapturedLog log;
        const ImportRun run = files.read("1 t\npopA popB\n", files.dir.file("m.dis"));
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "imp_exp::read_dravik()", 101,
                                         "\"" + files.dir.file(unreadable) +
                                             "\" could not be read (the system reported a read "
                                             "error): nothing of it is used"}}),
                  "");
    }
}

TEST(DravikReader, GroupCountOfLineOneThatDiffersIsNoted) {
    DravikFiles files;
    const ImportRun run = files.read("5 groups said\npopA\npopB\n", files.dir.file("m.dis"));
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(holds_line(run, "     \tNbGroups=2"));
    EXPECT_TRUE(holds_line(
        run, "#Line 1 of the Dravik project file gives 5 groups, its group lines give 2"));
}

TEST(DravikReader, PopulationLineThatNoDataLineHoldsBecomesAComment) {
    // Quotes, "=" and brackets are characters of a name; "}" would end the
    // sample's data.
    DravikFiles files;
    write_file(files.dir.file("d_popS.pop"), "3\nh{1} 1\nh2 1\nh\"3'=[x]{ 1\n");
    const ImportRun run = files.read("1 t\npopS\n", files.dir.file("m.dis"));
    EXPECT_EQ(run.result, 1);
    // The "# " in front keeps the line readable in the project while its "}" no longer closes the
    // sample's data, so h2 and the lines after it stay inside.
    EXPECT_TRUE(holds_line(run, "# h{1} 1"));
    EXPECT_TRUE(holds_line(run, "h2 1"));
    EXPECT_TRUE(holds_line(run, "h\"3'=[x]{ 1"));
}

TEST(DravikReader, NoPopulationIsRefused) {
    DravikFiles files;
    const ImportRun run = files.read("0 empty\n", files.dir.file("m.dis"));
    EXPECT_EQ(run.result, 0);
}

TEST(DravikReader, CountsThatNoSampleCanHoldAreRefusedWithTheirFileAndLine) {
    struct Case {
        const char* population; // the file d_popN.pop
        int line;
        const char* count;
    };
    const Case cases[] = {
        {"-999999 first pop\nh1 2\n", 1, "-999999"},
        {"3\nh1 2\nh2 -1\n", 3, "-1"},
        {"3\nh1 2147483648\n", 2, "2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.population);
        DravikFiles files;
        write_file(files.dir.file("d_popN.pop"), c.population);
        CapturedLog log;
        const ImportRun run = files.read("1 t\npopN popC\n", files.dir.file("m.dis"));
        EXPECT_EQ(run.result, 0);
        // The same sentence is expected twice: after "#" in the project text, and bare in the
        // run's refusals, where it must be the sole entry although popC is read as well.
        const std::string said = "Population file \"" + files.dir.file("d_popN.pop") + "\", line " +
                                 std::to_string(c.line) + ": the count \"" + c.count +
                                 "\" is negative or more than a count can hold";
        EXPECT_TRUE(holds_line(run, "#" + said)) << run.text;
        EXPECT_EQ(run.refusals, std::vector<std::string>{said});
    }
    // Counts of 0 and the largest int are counts.
    DravikFiles files;
    // The limits themselves are accepted. The size of 0 does not match the sum of the counts below
    // it either, and that difference does not refuse the input.
    write_file(files.dir.file("d_popN.pop"), "0\nh1 0\nh2 2147483647\n");
    EXPECT_EQ(files.read("1 t\npopN popC\n", files.dir.file("m.dis")).result, 1);
}
