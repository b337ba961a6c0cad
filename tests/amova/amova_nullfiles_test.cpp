// The null-distribution files of the AMOVA tests: the number format, the
// grouping lines, the population list and the file layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_nullfiles.h"
#include "support/amova_fixture.h"
#include "support/captured_log.h"
#include "support/reports.h"

namespace fs = std::filesystem;

namespace {

// Checks the null-distribution output by comparing whole strings: the number printer and the
// grouping printer write to string streams, and the file writer writes to files in the fixture's
// folder that are read back. Each test that needs an Amova takes an idle one from the fixture,
// calls initialize(), sets by hand the fields the output shows, and then calls the printer or
// write_null_distribution(). The component index passed to the writer selects the file, 0 for
// "result.va" up to 2 for "result.vc", and component 0 takes groupings where the others take plain
// values.
const char* const kWritePlace = "Amova::write_null_distribution()";
const std::string kRule(47, '=');
// The closing parenthesis belongs to the text: the writer copies date_text unchanged into the
// header.
const char* const kDate = "05/03/26 at 14:07:09)";

// Samples in project order A, B, C, D, E; the structure lists {B, C} and
// {A, D, E}, so the AMOVA numbers are B 0, C 1, A 2, D 3, E 4.
struct FivePopulations : AmovaFixture {
    FivePopulations() {
        haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
        groups(2);
        population("A", {0}, 1);
        population("B", {1}, 0);
        population("C", {0}, 0);
        population("D", {1}, 1);
        population("E", {0, 1}, 1);
        // Must run before a file is written: without it the Amova has no file names and the writer
        // returns 0 with a warning.
        run.build_sigm_histo_f_name();
    }
    // Indexed by project order, not by AMOVA number: sample(0) is A, whose AMOVA number is 2.
    Population* sample(int i) { return samples.sample_list[i]; }
};

} // namespace

TEST(AmovaNullFiles, ValuesAreSignedWithTenDecimals) {
    struct Case {
        double x;
        const char* line;
    };
    const Case cases[] = {
        {0.5, "+0.5000000000\n"},
        {-1.25, "-1.2500000000\n"},
        {12.5, "+12.5000000000\n"},
        {0.0, "+0.0000000000\n"},
    };
    for (const Case& c : cases) {
        // A new stream for each case, because the printer leaves its format flags set.
        std::ostringstream out;
        print_VXL_DOUBLE(c.x, out);
        EXPECT_EQ(out.str(), c.line) << c.x;
    }
}

TEST(AmovaNullFiles, FlagsAndFillStayButTheWidthFallsBack) {
    std::ostringstream out;
    print_VXL_DOUBLE(0.5, out);
    // The sign flag persists, so 7 prints as "+7"; it gets no zero padding because each formatted
    // insertion resets the width to 0.
    out << 7 << "|" << 2.0;
    EXPECT_EQ(out.str(), "+0.5000000000\n+7|+2.0000000000");
    EXPECT_EQ(out.fill(), '0');
    EXPECT_EQ(out.width(), 0);
}

TEST(AmovaNullFiles, GroupingLineCutsTheNumbersByGroupSizes) {
    FivePopulations f;
    Amova a = f.idle_amova();
    a.initialize();
    // pops in AMOVA order: B C | A D E.
    FloatsAndPops e(0.5, 5, a.pops.data());
    EXPECT_EQ(e.pop_numbers, (std::vector<int>{0, 1, 2, 3, 4}));
    std::ostringstream out;
    a.print_p(e, out);
    // The 3 comes out without a plus, so print_p, unlike print_VXL_DOUBLE, leaves no sign flag
    // behind.
    out << 3;
    EXPECT_EQ(out.str(), "[1,2],[3,4,5]\t\t+0.5000000000\n3");

    // B and E change places, giving the numbers 4, 1, 2, 3, 0; printed from 1 and cut after two,
    // they read [5,2],[3,4,1].
    std::swap(a.pops[0], a.pops[4]);
    FloatsAndPops moved(-1.25, 5, a.pops.data());
    std::ostringstream again;
    a.print_p(moved, again);
    EXPECT_EQ(again.str(), "[5,2],[3,4,1]\t\t-1.2500000000\n");
    // The order follows the value alone here, -1.25 before 0.5, which is what an ascending listing
    // relies on.
    EXPECT_TRUE(moved < e);
    EXPECT_FALSE(e < moved);
}

TEST(AmovaNullFiles, ValueFileListsThePermutedValuesAscending) {
    CapturedLog log;
    FivePopulations f;
    Amova a = f.idle_amova();
    a.initialize();
    a.date_text = kDate;
    a.num_permutations = 3;
    const double values[] = {0.5, -1.25, 12.5};
    ASSERT_EQ(a.write_null_distribution(1, values, 3, nullptr, 12), 1);
    const std::string name = f.dir.file("result.vb");
    EXPECT_EQ(read_file(name), std::string("File creation time    ") + kDate + "\n" + kRule +
                                   "\n\n"
                                   "Number of permutations : 3\n"
                                   "Time for computation   : 12 ms\n\n"
                                   "Results : Vb\n============\n\n"
                                   "-1.2500000000\n+0.5000000000\n+12.5000000000\n");
    EXPECT_TRUE(has_line(log, "\t\tdone ! (12 ms)\tResults in file : \"" + name + "\""));
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(AmovaNullFiles, AmongGroupsFileListsPopulationsByAmovaNumberAndGroupings) {
    FivePopulations f;
    Amova a = f.idle_amova();
    a.initialize();
    a.date_text = kDate;
    a.num_permutations = 2;
    MY_TIArrayAsVector<FloatsAndPops> groupings(10, 10);
    // C B | A D E, then A B | C D E, as two population permutations leave them.
    std::swap(a.pops[0], a.pops[1]);
    // The numbers are stored at construction, so reassigning pops below leaves this grouping as it
    // was.
    groupings.Add(new FloatsAndPops(2.0, 5, a.pops.data()));
    a.pops = {f.sample(0), f.sample(1), f.sample(2), f.sample(3), f.sample(4)};
    groupings.Add(new FloatsAndPops(-0.5, 5, a.pops.data()));
    // The grouping of -0.5 was added last but is listed first, and the population list keeps AMOVA
    // order although pops is still permuted.
    ASSERT_EQ(a.write_null_distribution(0, nullptr, 0, &groupings, 7), 1);
    EXPECT_EQ(read_file(f.dir.file("result.va")),
              std::string("File creation time    ") + kDate + "\n" + kRule +
                  "\n\n"
                  "Number of permutations : 2\n"
                  "Time for computation   : 7 ms\n\n"
                  "Results : Va\n============\n\n"
                  "\nList of populations:\n\n"
                  "   1 : B\n   2 : C\n   3 : A\n   4 : D\n   5 : E\n\n\n"
                  "[3,1],[2,4,5]\t\t-0.5000000000\n"
                  "[2,1],[3,4,5]\t\t+2.0000000000\n");
}

TEST(AmovaNullFiles, MissingFileNameIsWarnedAboutByComponent) {
    for (int which = 0; which < 4; ++which) {
        CapturedLog log;
        // The plain fixture never builds the file names.
        AmovaFixture f;
        f.haplotypes(1, [](int, int) { return 0.0; });
        f.groups(1);
        f.population("A", {0}, 0);
        Amova a = f.idle_amova();
        a.initialize();
        const double value = 1.0;
        // For component 0 the groupings are null as well, so the missing name has to be noticed
        // before they are used.
        EXPECT_EQ(a.write_null_distribution(which, &value, 1, nullptr, 0), 0);
        // The four message codes are consecutive, so the component index is the offset from the
        // first.
        EXPECT_EQ(compare_reports(
                      log, {{"WARNING", kWritePlace,
                             static_cast<int>(MessageCode::MISSING_FILE_VAR_A_NULL_DISTRIBUTION) +
                                 which}}),
                  "")
            << which;
    }
}

TEST(AmovaNullFiles, UnwritableFileIsReportedAndNotAnnounced) {
    CapturedLog log;
    FivePopulations f;
    // A directory takes the file's path, so opening it for writing fails; its subfolder keeps it
    // from being removed as an empty one.
    fs::create_directories(f.dir.file("result.vc") + "/inside");
    Amova a = f.idle_amova();
    a.initialize();
    const double value = 1.0;
    EXPECT_EQ(a.write_null_distribution(2, &value, 1, nullptr, 4), 0);
    EXPECT_EQ(
        compare_reports(
            log, {{"ERROR", kWritePlace, static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT),
                   "unable to write the null-distribution file " + f.dir.file("result.vc")}}),
        "");
    // The timing is still logged after the failure, but without the file name.
    EXPECT_TRUE(has_line(log, "\t\tdone ! (4 ms)"));
    EXPECT_EQ(log.text().find("Results in file"), std::string::npos);
}
