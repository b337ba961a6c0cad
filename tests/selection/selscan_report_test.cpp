/*
 * Checks the text a selection scan writes, character by character where the layout is fixed: locus
 * rows, batch lines, simulation lines and the quantile table. Everything goes to string streams,
 * so no files are touched. Two tests also rely on the core code: counters filled by count() feed
 * the batch line, and simulation lines are read back with the null distribution reader, so writer
 * and reader have to agree on their columns.
 */
#include "selection/selscan_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/limits.h"

namespace {

// Counts tabs and adds one, so a line without tabs, even an empty one, has one field.
int count_fields(const std::string& line) {
    int n = 1;
    for (char c : line) {
        n += c == '\t' ? 1 : 0;
    }
    return n;
}

// Each row is written twice: to doc with the locus 8 wide and the other columns 15 wide with 8
// decimals, and to side as tab-separated values in short form. An uncomputed P-value appears as a
// plain 2 in its own column only, whereas CANNOT_BE_COMPUTED is printed as the number -1. Finite
// rows leave out the two FCT fields.
TEST(SelScanReport, EachPValueColumnShowsTwoForItsOwnUncomputedValue) {
    struct Case {
        const char* what;
        bool hierarchical;
        SelscanLocusRow row;
        const char* doc;
        const char* side;
    };
    const Case cases[] = {
        {"finite, computed",
         false,
         {3, 0.5, 0.25, 0.0125, 0, 0},
         "       3     0.50000000     0.25000000     0.01250000\n",
         "3\t0.5\t0.25\t0.0125\n"},
        {"finite, uncomputed",
         false,
         {1, 0.9, 0.1, SELSCAN_UNCOMPUTED_P, 0, 0},
         "       1     0.90000000     0.10000000              2\n",
         "1\t0.9\t0.1\t2\n"},
        {"FCT uncomputed keeps the FST P-value",
         true,
         {2, 0.5, 0.3, 1e-7, 0.2, SELSCAN_UNCOMPUTED_P},
         "       2     0.50000000     0.30000000     0.00000010     0.20000000              2\n",
         "2\t0.5\t0.3\t1e-07\t0.2\t2\n"},
        {"FST uncomputed keeps the FCT P-value",
         true,
         {4, 0.5, 0.3, SELSCAN_UNCOMPUTED_P, 0.2, 0.5},
         "       4     0.50000000     0.30000000              2     0.20000000     0.50000000\n",
         "4\t0.5\t0.3\t2\t0.2\t0.5\n"},
        {"Het. BP 0 keeps -1",
         false,
         {5, 0.0, 0.0, CANNOT_BE_COMPUTED, 0, 0},
         "       5     0.00000000     0.00000000    -1.00000000\n",
         "5\t0\t0\t-1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream doc;
        std::ostringstream side;
        selscanWriteLocusRow(doc, side, c.hierarchical, c.row);
        EXPECT_EQ(doc.str(), c.doc);
        EXPECT_EQ(side.str(), c.side);
    }
}

// A null last pointer gives the short line: two numbers, then five lower and five upper counts, 12
// values in all. Passing FCT counters adds ten more. The one locus counted lies above the mean
// with P 0.004, hence 0, 1, 1, 1, 1 on the upper side.
TEST(SelScanReport, BatchLineHoldsTwelveOrTwentyTwoValues) {
    SelscanCounters fst;
    (void)fst.count(0.3, 0.1, 0.004, 0.5);
    std::ostringstream finite;
    selscanWriteBatchLine(finite, "data/proj.vxp", 2000, 20, fst, nullptr);
    EXPECT_EQ(finite.str(), "data/proj.vxp\t2000\t20\t0\t0\t0\t0\t0\t0\t1\t1\t1\t1\n");
    std::ostringstream hier;
    SelscanCounters fct;
    selscanWriteBatchLine(hier, "p.vxp", 10, 3, fst, &fct);
    std::string line = hier.str();
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    EXPECT_EQ(count_fields(line), 23); // the file name and 22 values
}

TEST(SelScanReport, SimulationLines) {
    std::ostringstream out;
    selscanWriteSimHeader(out, false, 0.125, 0.0);
    SelscanSimLine snp;
    snp.fst = 0.1;
    // Makes the second column NA; target_het itself is not printed.
    snp.target_het_known = false;
    snp.het_bp = 0.25;
    snp.het_wp = 0.225;
    snp.mutations = 1;
    selscanWriteSimLine(out, false, snp);
    // Only the target heterozygosity is set, so the output shows the defaults: zeros, and -1
    // mutations.
    SelscanSimLine failed;
    failed.target_het = 0.3;
    selscanWriteSimLine(out, false, failed);
    EXPECT_EQ(out.str(), "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean "
                         "FST = 0.125\n0.1\tNA\t0.25\t0.225\t1\n0\t0.3\t0\t0\t-1\n");
    // What the scan writes, its reader reads back point for point.
    std::istringstream in(out.str());
    SelscanNullDistribution null_dist;
    // Both lines count as points, the one with NA and the one with default values alike.
    EXPECT_EQ(selscanReadNullDistribution(in, false, null_dist), 2);
}

TEST(SelScanReport, QuantileTableLayout) {
    // A single simulated locus at H 0.5, FST 0.5: every quantile lies within
    // one FST bandwidth of 0.5; the range of heterozygosity is one point.
    SelscanNullDistribution null_dist;
    null_dist.add(0.5, 0.5, 0.0, false);
    std::ostringstream doc;
    selscanWriteQuantileTable(doc, null_dist, false);
    std::istringstream lines(doc.str());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) {
        all.push_back(line);
    }
    // Five heading lines, 20 rows and two closing lines. This has to be an ASSERT because the
    // checks below index into the lines.
    ASSERT_EQ(all.size(), 5u + 20u + 2u);
    EXPECT_EQ(all[1], "  Het. BP.                             FST null distribution quantiles");
    EXPECT_EQ(all[3].substr(0, 22), "                  0.01");
    EXPECT_EQ(all[4], "   " + std::string(91, '-'));
    const std::string& row = all[5];
    // A row is 10 characters of heterozygosity and seven quantiles of 12 each, 94 in all, the same
    // width as the rule of 3 spaces and 91 dashes.
    ASSERT_EQ(row.size(), 10u + 7u * 12u);
    EXPECT_EQ(row.substr(0, 10), "  0.500000");
    for (int q = 0; q < 7; ++q) {
        const double v = std::stod(row.substr(10 + 12 * static_cast<size_t>(q), 12));
        EXPECT_NEAR(v, 0.5, 0.025 + 1.0 / 200);
    }
    // Away from every simulated locus no level is reached: zeros, never blank.
    SelscanNullDistribution far;
    far.add(0.1, 0.5, 0.0, false);
    far.add(0.9, 0.5, 0.0, false);
    std::ostringstream far_doc;
    selscanWriteQuantileTable(far_doc, far, false);
    // The 20 rows run from 0.1 to 0.9 in steps of 0.8 / 19, so the tenth is 0.1 + 9 x 0.0421053 =
    // 0.478947, far from both simulated loci.
    EXPECT_NE(far_doc.str().find("  0.478947    0.000000"), std::string::npos);
}

} // namespace
