/*
 * Checks the histogram that tells, for each level of minor-allele count, how many other loci every
 * locus is linked with. One test calls the minor-allele counter directly; the others go through
 * print_ld_histo and compare what reaches the result document, the side file and the batch file.
 * four_loci and set_pvalues supply a sample and its P values, which four_loci_histogram joins in
 * one call. The outputs belong to the LdRun passed in, so two calls on one run show which file is
 * replaced and which one grows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/trimat.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/ld_run.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

// Four biallelic sites whose minor alleles are seen 1, 3, 2 and 7 times.
void four_loci(PopGeneticsFixture& f) {
    f.add("h1", "AAAA", 10);
    f.add("h2", "ACAC", 3);
    f.add("h3", "AAGC", 2);
    f.add("h4", "TAAC", 1);
    // Carries the common allele at sites 0 to 2, so it only raises C at site 3: 3 + 2 + 1 + 1 = 7
    // copies, beyond the cap of five levels.
    f.add("h5", "AAAC", 1);
}

// P values of the six pairs: (0,1), (1,2), (0,3) and (2,3) below 0.05.
void set_pvalues(TriMat& p) {
    // The larger locus index comes first throughout. Pairs (0,2) and (1,3) stay above 0.05; the
    // latter is what gives the zeros at level 3.
    p(1, 0) = 0.01;
    p(2, 0) = 0.5;
    p(2, 1) = 0.001;
    p(3, 0) = 0.02;
    p(3, 1) = 0.8;
    p(3, 2) = 0.04;
}

// The histogram of the four loci with those P values.
void four_loci_histogram(LdRun& run) {
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    four_loci(f);
    TriMat p(4);
    set_pvalues(p);
    std::vector<int> loci = {0, 1, 2, 3};
    f.sample.print_ld_histo(4, loci.data(), p, run.run, run.out());
}

std::string dashes(int n) {
    return std::string(static_cast<size_t>(n), '-') + "\n";
}

} // namespace

TEST(LinkedLociHistogram, MinorAlleleCounts) {
    PopGeneticsFixture f(STANDARD, ';');
    f.add("a", "x;p;k;1", 5);
    f.add("b", "y;p;k;?", 5); // missing at locus 3
    f.add("c", "z;p;k;2", 3);
    f.add("d", "y;p;?;2", 4);
    std::vector<int> loci = {0, 1, 2, 3};
    // The -7 is a count that cannot occur, so an entry that was not written shows up in the
    // comparison.
    std::vector<int> minor(4, -7);
    f.sample.init_all_min_allele(4, loci.data(), minor.data());
    // x 5, y 9, z 3; p only; k only; 1 5 and 2 7.
    EXPECT_EQ(minor, (std::vector<int>{5, 0, 0, 5}));

    PopGeneticsFixture g(STANDARD, ';');
    g.add("a", "x;p", 5);
    g.add("b", "y;q", 5);
    g.add("c", "z", 1); // too few loci for locus 1
    std::vector<int> two = {0, 1};
    std::vector<int> counts(2, -7);
    CapturedLog log;
    g.sample.init_all_min_allele(2, two.data(), counts.data());
    // Locus 0 has x and y tied at 5, so the second count equals the first. Locus 1 fails on the
    // short definition and keeps its -7.
    EXPECT_EQ(counts, (std::vector<int>{5, -7}));
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::init_all_min_allele()", 60}}), "");
}

// Four loci, minor alleles 1, 3, 2 and 7: five levels (7 is capped), a locus
// shows "*" (file: -1) above its own count, and at a level with one
// qualifying locus the percentage divides by 1.
TEST(LinkedLociHistogram, TablesSideFileAndBatchLines) {
    LdRun run;
    four_loci_histogram(run);

    const std::string side = run.folder_file("ld_dis.xl");
    // Percentage cells are 8 wide against 5 for counts, so with four loci the second table's rules
    // are 4 x 3 = 12 dashes longer: 61 against 49.
    const std::string rule5 = dashes(49);
    const std::string rule8 = dashes(61);
    // A pair counts at a level only if both loci reach it. At level 2 loci 1, 2 and 3 remain, with
    // (1,2) and (2,3) linked: counts 1, 2, 1, and over the two other loci 50, 100 and 50 percent.
    const std::string expected =
        "\nNumber of linked loci per polymorphic locus (significance level=0.05):\n" + dashes(47) +
        "y\\Locus:     0    1    2    3   No. of Loci\n" + rule5 +
        "     1       2    2    2    2            4\n" + rule5 +
        "     2       *    1    2    1            3\n" + rule5 +
        "     3       *    0    *    0            2\n" + rule5 +
        "     4       *    *    *    0            1\n" + rule5 +
        "     5       *    *    *    0            1\n" + rule5 + "\n\n\n" +
        "\nPercentage of linked loci per locus (significance level=0.05):\n" + dashes(59) +
        "y\\Locus:        0       1       2       3   No. of Loci\n" + rule8 +
        "     1       66.7    66.7    66.7    66.7            4\n" + rule8 +
        "     2          *    50.0   100.0    50.0            3\n" + rule8 +
        "     3          *     0.0       *     0.0            2\n" + rule8 +
        "     4          *       *       *     0.0            1\n" + rule8 +
        "     5          *       *       *     0.0            1\n" + rule8 +
        "\n\nRemark: All these results can be found in the file: " + side + "\n\n";
    EXPECT_EQ(run.result(), expected);

    const std::string head = "y\\Locus: \t0\t1\t2\t3\t   No. of Loci\n";
    EXPECT_EQ(run.side_file(), head +
                                   "1\t2\t2\t2\t2\t4\n"
                                   "2\t-1\t1\t2\t1\t3\n"
                                   "3\t-1\t0\t-1\t0\t2\n"
                                   "4\t-1\t-1\t-1\t0\t1\n"
                                   "5\t-1\t-1\t-1\t0\t1\n"
                                   "\n\n\n" +
                                   head +
                                   "1\t66.6667\t66.6667\t66.6667\t66.6667\t4\n"
                                   "2\t-1\t50\t100\t50\t3\n"
                                   "3\t-1\t0\t-1\t0\t2\n"
                                   "4\t-1\t-1\t-1\t0\t1\n"
                                   "5\t-1\t-1\t-1\t0\t1\n");
    // Each row holds the significance level, the minor-count level, the number of qualifying loci
    // and then the counts per locus; percentages are not written here.
    EXPECT_EQ(run.histo(), "\t\t\t0\t1\t2\t3\t\n"
                           "0.05\t1\t4\t2\t2\t2\t2\t\n"
                           "0.05\t2\t3\t-1\t1\t2\t1\t\n"
                           "0.05\t3\t2\t-1\t0\t-1\t0\t\n"
                           "0.05\t4\t1\t-1\t-1\t-1\t0\t\n"
                           "0.05\t5\t1\t-1\t-1\t-1\t0\t\n");
}

// Two samples in one run: the side file holds the second one's tables, the
// batch file both.
TEST(LinkedLociHistogram, SideFileHoldsTheLastSample) {
    LdRun run;
    four_loci_histogram(run);
    std::vector<int> loci = {0, 1, 2, 3};
    PopGeneticsFixture g(DNA, LOCUS_SEPARATOR_NONE);
    // One copy of each allele gives a minor count of 1 at all four loci, so the tables stop after
    // level 1.
    g.add("a", "AAAA", 1);
    g.add("b", "CCCC", 1);
    TriMat none(4); // every P value 0: every pair linked
    g.sample.print_ld_histo(4, loci.data(), none, run.run, run.out());
    EXPECT_EQ(run.side_file(), "y\\Locus: \t0\t1\t2\t3\t   No. of Loci\n"
                               "1\t3\t3\t3\t3\t4\n"
                               "\n\n\n"
                               "y\\Locus: \t0\t1\t2\t3\t   No. of Loci\n"
                               "1\t100\t100\t100\t100\t4\n");
    const std::string histo = run.histo();
    const std::string second = "\t\t\t0\t1\t2\t3\t\n0.05\t1\t4\t3\t3\t3\t3\t\n";
    // Guards the subtraction below, which is unsigned and would wrap if the text were shorter than
    // the expected tail.
    ASSERT_GT(histo.size(), second.size());
    EXPECT_EQ(histo.substr(histo.size() - second.size()), second);
    // A level 5 row can only come from the first sample, so finding it proves that the second call
    // did not overwrite the batch file.
    EXPECT_NE(histo.find("0.05\t5\t1\t-1\t-1\t-1\t0\t\n"), std::string::npos);
}

// A side file that cannot be opened is named in the log; the result
// document still gets both tables.
TEST(LinkedLociHistogram, UnopenableSideFileIsReported) {
    CapturedLog log;
    LdRun run(false);
    const std::string side = run.folder_file("no_such_folder/ld_dis.xl");
    // Must precede the histogram call, which opens the side file under this name.
    run.run.set_ld_histogram_file(my_string(side.c_str()));
    four_loci_histogram(run);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "PopGenetics::print_ld_histo()", 59, side}}), "");
    const std::string text = run.result();
    EXPECT_NE(text.find("Number of linked loci"), std::string::npos);
    EXPECT_NE(text.find("Percentage of linked loci"), std::string::npos);
}
