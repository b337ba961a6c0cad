// The Mantel test in engine runs: a run list of projects, each read into the
// one project object of the run, gets the Mantel section of its own project
// only, and one without a section is told so; a pass over groups gets a
// section of its own; recessive data get a line that says why their FST are
// not tested. Where statistics are checked, the projects give Y themselves (type
// "custom"), so that they do not depend on the pairwise FST.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

const char* const kHeader = "== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)";

// Rows of a 4 x 4 lower triangle with the diagonal, each cell below the
// diagonal taken in turn from `cells`: (1,0), (2,0), (2,1), (3,0), (3,1), (3,2).
std::string rows4(const std::vector<std::string>& cells) {
    return "0\n" + cells[0] + " 0\n" + cells[1] + " " + cells[2] + " 0\n" + cells[3] + " " +
           cells[4] + " " + cells[5] + " 0\n";
}

// A DNA project of four samples, with `mantel` as its last section.
std::string project(const std::string& title, const std::string& mantel) {
    std::string text = "[Profile]\n  Title=\"" + title +
                       "\"\n  NbSamples=4\n  DataType=DNA\n  GenotypicData=0\n"
                       "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n  [[Samples]]\n";
    const char* const names[] = {"A", "B", "C", "D"};
    const char* const data[] = {"h1 2 ACGTAC\n      h2 1 ACGTAA", "h1 1\n      h3 2 ACCTAA",
                                "h3 2\n      h4 1 TCCTAA", "h4 3"};
    for (int i = 0; i < 4; ++i) {
        text += "    SampleName=\"" + std::string(names[i]) +
                "\"\n    SampleSize=3\n    SampleData= {\n      " + data[i] + "\n    }\n";
    }
    return text + mantel;
}

// A Mantel section with Y given by the user and the labels `labels`.
std::string custom_section(const std::string& labels, const std::string& y_rows,
                           const std::string& x1_rows) {
    return "  [[Mantel]]\n    YMatrix=\"custom\"\n    MatrixSize=4\n    MatrixNumber=2\n"
           "    YMatrixLabels={" +
           labels + "}\n    DistMatMantel={\n" + y_rows + "}\n    DistMatMantel={\n" + x1_rows +
           "}\n    UsedYMatrixLabels={" + labels + "}\n";
}

// Runs the projects (named p1.vxp, p2.vxp, ...) as one run list with the
// tasks `tasks` (by default the Mantel test with the pairwise FST) and 1000
// permutations, and the further settings `more`; returns the exit status.
int run_projects(const TempDir& dir, const std::vector<std::string>& projects,
                 const std::string& more = "",
                 const std::string& tasks = "TaskNumber=66560\nComputePairwiseFST=1\n") {
    write_file(dir.file("s.vxs"),
               "[Setting for Calculations]\n" + tasks + "XMLOutput=0\nNumPermMantel=1000\n" + more);
    std::string list = dir.prefix() + "\nuse_spe_settings\n" + dir.file("s.vxs") + "\n";
    for (size_t i = 0; i < projects.size(); ++i) {
        const std::string name = "p" + std::to_string(i + 1);
        write_file(dir.file(name + ".vxp"), projects[i]);
        list += dir.file(name + ".vxp") + "\n0\n0\n";
    }
    write_file(dir.file("vxl_run.txt"), list + "end\n");
    return run_in(dir, "varncore35_final", "run_silent").status;
}

// The number written after `label` in `text` (NaN when the label is missing).
double number_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) {
        return std::nan("");
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

std::string document(const TempDir& dir, const std::string& name) {
    return read_file(dir.file(name + ".res/" + name + ".htm"));
}

// A project's Mantel section with Y given (type "custom") and the lines its
// simple test must write.
struct SimpleTest {
    std::string section;
    std::vector<std::string> lines;
};

// The section of the four labels <prefix>1 ... <prefix>4 with the cells of Y
// and X1, and the label list and statistics block of its test: `values` as
// written (6 decimals), in the order of the block: mean and sum of squares
// of Y, of X1, Z, SP, slope, r and 100 r^2 (the determination in percent).
SimpleTest simple_test(const std::string& prefix, const std::vector<std::string>& y,
                       const std::vector<std::string>& x1, const std::vector<std::string>& values) {
    static const char* const kLabels[] = {
        "\nMean value Y                       : ", "\nSums of squares Y                  : ",
        "\nMean value  X1                     : ", "\nSums of squares X1                 : ",
        "\nZY1                                : ", "\nSum of products (SP(Y,X1))         : ",
        "\n\nRegression coefficient (bY1)     : ", "\n\nCorrelation coefficient (rY1)    : ",
        "\n\nDetermination of Y by X1(%)      : "};
    std::string labels;
    std::string list;
    for (int i = 1; i <= 4; ++i) {
        const std::string quoted = "\"" + prefix + std::to_string(i) + "\"";
        labels += (i == 1 ? "" : " ") + quoted;
        list += "   " + quoted + "\n";
    }
    SimpleTest t{custom_section(labels, rows4(y), rows4(x1)),
                 {"Labels of Y matrix rows={\n" + list + "}\n"}};
    for (size_t k = 0; k < values.size(); ++k) {
        t.lines.push_back(kLabels[k] + values[k]);
    }
    t.lines.emplace_back("\n\nSignificance testing (1000 permutations for Mantel test)");
    return t;
}

// Project 1: Y = 2 X1 over the cells 1 ... 6 of X1. Mean Y 7, SS Y 70, mean
// X1 3.5, SS X1 17.5, Z = 2 (1 + 4 + ... + 36) = 182, SP 35, b = 35 / 17.5 =
// 2, r = 1, r^2 = 1: 100 %.
const SimpleTest kFirst =
    simple_test("L", {"2", "4", "6", "8", "10", "12"}, {"1", "2", "3", "4", "5", "6"},
                {"7.000000", "70.000000", "3.500000", "17.500000", "182.000000", "35.000000",
                 "2.000000", "1.000000", "100.000000"});

// Project 2: Y cells 1 4 2 7 3 6 (sum 23), X1 cells 2 3 3.5 9 2 5 (sum
// 24.5). Mean Y 23/6, SS Y 115 - 23^2/6 = 26.833333, mean X1 24.5/6, SS X1
// 135.25 - 24.5^2/6 = 35.208333, Z = 120, SP = 120 - 23 x 24.5/6 = 26.083333,
// b = SP / SS X1 = 0.740828, r = SP / sqrt(SS Y SS X1) = 0.848600, r^2 =
// (313/12)^2 / ((161/6)(845/24)) = 97969/136045 = 72.012202 %.
const SimpleTest kSecond =
    simple_test("M", {"1", "4", "2", "7", "3", "6"}, {"2", "3", "3.5", "9", "2", "5"},
                {"3.833333", "26.833333", "4.083333", "35.208333", "120.000000", "26.083333",
                 "0.740828", "0.848600", "72.012202"});

} // namespace

TEST(MantelRun, AProjectWithoutMantelSectionAfterOneWithItHasNoMantelResults) {
    TempDir dir;
    ASSERT_EQ(run_projects(dir, {project("with", kFirst.section), project("without", "")}), 0);
    const std::string first = document(dir, "p1");
    EXPECT_TRUE(contains(first, kHeader)) << first;
    EXPECT_TRUE(in_order(first, kFirst.lines)) << first;
    EXPECT_TRUE(contains(read_file(dir.file("p1.res/p1.js")), "Matrix correlation"));
    // The Mantel test asked for the second project too finds no section
    // there: the page and the log say so.
    const std::string second = document(dir, "p2");
    ASSERT_TRUE(contains(second, "END OF RUN NUMBER")) << second;
    EXPECT_FALSE(contains(second, kHeader)) << second;
    EXPECT_FALSE(contains(second, "dm_correl")) << second;
    EXPECT_FALSE(contains(read_file(dir.file("p2.res/p2.js")), "Matrix correlation"));
    const std::string line = "Mantel test not run: the project has no [[Mantel]] section";
    EXPECT_EQ(occurrences(second, "\n" + line + "\n"), 1) << second;
    EXPECT_FALSE(contains(first, line)) << first;
    const std::string log = read_file(dir.file("p2.res/Varnex_log.txt"));
    EXPECT_TRUE(in_order(
        log, {"] from function \"Amova::CalcPairDist()\" : unable to compute", "\t" + line + "\n"}))
        << log;
}

TEST(MantelRun, EachProjectTestsItsOwnSection) {
    TempDir dir;
    ASSERT_EQ(
        run_projects(dir, {project("first", kFirst.section), project("second", kSecond.section)}),
        0);
    const std::string first = document(dir, "p1");
    const std::string second = document(dir, "p2");
    EXPECT_TRUE(in_order(first, kFirst.lines)) << first;
    EXPECT_TRUE(in_order(second, kSecond.lines)) << second;
    EXPECT_EQ(occurrences(first, kHeader), 1);
    EXPECT_EQ(occurrences(second, kHeader), 1);
    EXPECT_FALSE(contains(second, "\"L1\""));

    // Project 1: the six cells of X1 differ, so of the 4! = 24 arrangements
    // of Y only the observed one reaches the observed Z: P = 1/24, the share
    // of the 1000 permutations that equal it. The run draws from the clock:
    // the share lies within six standard errors of 1/24 (a draw outside them
    // has a chance of 4e-8; within three, it would fail one run in 350).
    const double exact = 1.0 / 24.0;
    const double p = number_after(first, "\n\nP(rY1 rand >= rY1 obs)            : ");
    const double equal = number_after(first, "\nNo. of equal rand rY1             : ");
    EXPECT_NEAR(p, exact, 6.0 * std::sqrt(exact * (1.0 - exact) / 1000.0));
    EXPECT_NEAR(p, equal / 1000.0, 5e-7);
    EXPECT_EQ(number_after(first, "\nNo. of smaller rand rY1           : ") + equal +
                  number_after(first, "\nNo. of larger rand rY1            : "),
              1000.0);
    EXPECT_EQ(number_after(first, "\nNo. of larger rand rY1            : "), 0.0);
}

// A Y matrix of the user's own needs no pairwise FST: the Mantel test asked
// for alone, with the pairwise FST left out, is run, and no pairwise section
// or warning comes with it (the settings give the weights of the sequences,
// whose absence a run warns of).
TEST(MantelRun, TheUsersOwnYIsTestedWithoutPairwiseFst) {
    TempDir dir;
    ASSERT_EQ(run_projects(dir, {project("alone", kFirst.section)},
                           "DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n",
                           "TaskNumber=65536\nComputePairwiseFST=0\n"),
              0);
    const std::string doc = document(dir, "p1");
    EXPECT_EQ(occurrences(doc, kHeader), 1) << doc;
    EXPECT_TRUE(in_order(doc, kFirst.lines)) << doc;
    EXPECT_FALSE(contains(doc, "Comparisons of pairs of population samples")) << doc;
    const std::string log = read_file(dir.file("p1.res/Varnex_log.txt"));
    EXPECT_FALSE(contains(log, "#[WARNING #")) << log;
}

// With a pass over the pooled groups, each pass tests the section once: the
// group pass first, under its own tree-menu anchors.
TEST(MantelRun, EachPassOfTheProjectHasItsSection) {
    TempDir dir;
    const std::string structure = "  [[Structure]]\n    StructureName=\"two\"\n    NbGroups=2\n"
                                  "    Group={\n      \"A\"\n      \"B\"\n    }\n"
                                  "    Group={\n      \"C\"\n      \"D\"\n    }\n";
    ASSERT_EQ(run_projects(dir, {project("grouped", structure + kFirst.section)},
                           "ComputeSumStatsWithinGroups=1\n"),
              0);
    const std::string doc = document(dir, "p1");
    EXPECT_EQ(occurrences(doc, kHeader), 2) << doc;
    EXPECT_TRUE(in_order(doc, {"== GENETIC STRUCTURE ANALYSIS", "_gr_mantel", kHeader,
                               "== GENETIC STRUCTURE ANALYSIS", "_pop_mantel", kHeader}))
        << doc;
    const std::string menu = read_file(dir.file("p1.res/p1.js"));
    EXPECT_TRUE(in_order(menu, {"_gr_mantel", "_gr_dm_correl", "_pop_mantel", "_pop_dm_correl"}))
        << menu;
}

// Recessive genotypes of unknown phase give no pairwise FST and no Mantel
// test of their FST: the page says why the test was not run and the log
// holds a WARNING. The same project of three samples read as codominant is
// tested.
TEST(MantelRun, RecessiveDataOfUnknownPhaseGetNoMantelTest) {
    std::string unphased =
        read_file(std::string(VARNEX_SOURCE_DIR) + "/examples/unphased/unphased.vxp");
    // A third sample, "Coast", in the group of the other two.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = unphased.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        unphased.replace(at, from.size(), to);
    };
    replace("NbSamples=2", "NbSamples=3");
    replace("    [[Structure]]",
            "        SampleName=\"Coast\"\n        SampleSize=3\n        SampleData= {\n"
            "            co01   1   A3  B1  C2  D1  E3  F4\n"
            "                       A3  B2  C4  D2  E3  F1\n"
            "            co02   1   A1  B3  C1  D2  E1  F1\n"
            "                       A3  B1  C1  D4  E2  F3\n"
            "            co03   1   A3  B2  C3  D5  E1  F3\n"
            "                       A2  B3  C3  D5  E2  F4\n        }\n\n    [[Structure]]");
    replace("            \"Lowland\"\n", "            \"Lowland\"\n            \"Coast\"\n");
    unphased += "  [[Mantel]]\n    YMatrix=\"fst\"\n    MatrixSize=3\n    MatrixNumber=2\n"
                "    YMatrixLabels={\"Upland\" \"Lowland\" \"Coast\"}\n"
                "    DistMatMantel={\n0\n1 0\n2 3 0\n}\n"
                "    UsedYMatrixLabels={\"Upland\" \"Lowland\" \"Coast\"}\n";
    const std::string line = "Mantel test not run: its Y matrix (fst) comes from the pairwise "
                             "FSTs, which are not computed for recessive data of unknown gametic "
                             "phase (RecessiveAllelesEM=1)";
    for (const int recessive : {1, 0}) {
        SCOPED_TRACE(recessive);
        TempDir dir;
        ASSERT_EQ(
            run_projects(dir, {unphased}, "RecessiveAllelesEM=" + std::to_string(recessive) + "\n"),
            0);
        const std::string doc = document(dir, "p1");
        const std::string log = read_file(dir.file("p1.res/Varnex_log.txt"));
        ASSERT_TRUE(contains(doc, "END OF RUN NUMBER")) << doc;
        EXPECT_EQ(occurrences(doc, kHeader), recessive == 0 ? 1 : 0) << doc;
        if (recessive != 0) {
            EXPECT_TRUE(in_order(doc, {"Population pairwise FSTs not possible with recessive Data",
                                       "\n" + line + "\n"}))
                << doc;
            EXPECT_TRUE(
                in_order(log, {"from function \"Amova::CalcPairDist()\"", "\t" + line + "\n"}))
                << log;
        } else {
            EXPECT_FALSE(contains(doc, "Mantel test not run")) << doc;
        }
    }
}
