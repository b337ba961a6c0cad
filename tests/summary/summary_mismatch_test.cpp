// The mismatch table of the within-sample summary: its gate, the rows of the
// two expansion fits with and without a bootstrap, and the lasting notation
// changes of the rows "M" and spatial "SSD". Expected numbers worked out by
// hand (the general notation as printf's "%#.5g").
#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <regex>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popsta.h"
#include "support/summary_run.h"
#include "support/summary_text.h"
#include "support/tempdir.h"

namespace {

using Fit = std::array<double, EXPANSION_FIT_VALUES>;

// tau, theta0, theta1 (M), SSD, its P-value, raggedness, its P-value, then
// four quantiles of each estimate (all 0.5 here).
Fit fit(double tau, double theta0, double theta1, double ssd, double raggedness) {
    Fit f{};
    f.fill(0.5);
    f[0] = tau;
    f[1] = theta0;
    f[2] = theta1;
    f[3] = ssd;
    f[4] = 0.5;
    f[5] = raggedness;
    f[6] = 0.25;
    return f;
}

// Three samples whose fits had `replicates[k]` bootstrap replicates each.
void three_samples(SummaryRun& r, const double (&m)[3],
                   const int (&replicates)[3] = {100, 100, 100}) {
    const char* names[] = {"S1", "S2", "S3"};
    const double ssd[] = {0.000004, 0.5, 0.25};
    for (size_t k = 0; k < 3; ++k) {
        auto& p = r.add<PopulDNA>(names[k]);
        const double x = static_cast<double>(k + 1);
        p._suddenExpansionFit = fit(x, 0.1 * x, 10 * x, 0.01 * x, 0.1);
        p._spatialExpansionFit = fit(2, 0.5, m[k], ssd[k], 0.1 + 0.1 * x);
        p._suddenExpansionReplicates = replicates[k];
        p._spatialExpansionReplicates = replicates[k];
        p._suddenExpansionFitted = true;
        p._spatialExpansionFitted = true;
    }
}

// The three samples with both fits asked for and `boot` replicates.
void both_fits(SummaryRun& r, int boot) {
    r.run.TaskNumber = 1 | 4;
    r.run.MismatchDemogExp = 1;
    r.run.MismatchSpatialExp = 1;
    r.run.NumBootExpDem = boot;
    three_samples(r, {5, 6, 7});
}

const std::string kTop = "\n-----------------\nMismatch analysis\n";

TEST(SummaryMismatch, BothFitsWithoutBootstrap) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 4; // the standard tables set the fixed notation first
    r.run.MismatchDemogExp = 1;
    r.run.MismatchSpatialExp = 1;
    r.run.NumBootExpDem = 0;
    three_samples(r, {5, 6, 7});
    // An SSD of 0.000004 in fixed notation with 5 decimals is 0.00000.
    EXPECT_EQ(summary_section(r.write(), "mismatch", false),
              summary_anchor("mismatch", false) + kTop + dashes(85) + "               Statistics" +
                  column_heads({"S1", "S2", "S3"}) + "\n" + dashes(85) +
                  "\nDemographic expansion\n" + dashes(21) +
                  "                      Tau     1.00000     2.00000     3.00000     2.00000     "
                  "1.00000\n"
                  "                   Theta0     0.10000     0.20000     0.30000     0.20000     "
                  "0.10000\n"
                  "                   Theta1    10.00000    20.00000    30.00000    20.00000    "
                  "10.00000\n"
                  "                      SSD     0.01000     0.02000     0.03000     0.02000     "
                  "0.01000\n"
                  "         Raggedness index     0.10000     0.10000     0.10000     0.10000     "
                  "0.00000\n"
                  "\nSpatial expansion\n" +
                  dashes(17) +
                  "                      Tau     2.00000     2.00000     2.00000     2.00000     "
                  "0.00000\n"
                  "                    Theta     0.50000     0.50000     0.50000     0.50000     "
                  "0.00000\n"
                  "                        M     5.00000     6.00000     7.00000     6.00000     "
                  "1.00000\n"
                  "                      SSD     0.00000     0.50000     0.25000     0.25000     "
                  "0.25000\n"
                  "         Raggedness index     0.20000     0.30000     0.40000     0.30000     "
                  "0.10000\n" +
                  dashes(85));
}

// The sample sections before the table leave fixed notation with 1 decimal
// on the result stream (their tables of mismatch classes): every value of
// the table, those of its first row too, has the table's 5 decimals. Tau
// 1.11199, 1.03536 and 0.82730: mean 2.97465 / 3 = 0.99155, s.d. the root
// of (0.12044^2 + 0.04381^2 + 0.16425^2) / 2 = 0.0217016, 0.14731.
TEST(SummaryMismatch, EveryValueHasTheTablesDecimals) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 4;
    r.run.MismatchDemogExp = 1;
    r.run.MismatchSpatialExp = 1;
    r.run.NumBootExpDem = 100;
    three_samples(r, {5, 6, 7});
    const double tau[] = {1.11199, 1.03536, 0.82730};
    for (int k = 0; k < 3; ++k) {
        r.at<PopulDNA>(k)._suddenExpansionFit[0] = tau[k];
    }
    *r.run.ofs() << std::fixed << std::setprecision(1) << 0.5;
    const std::string table = summary_section(r.write(), "mismatch", false);
    EXPECT_NE(table.find("\nDemographic expansion\n" + dashes(21) +
                         "                      Tau     1.11199     1.03536     0.82730     0.99155"
                         "     0.14731\n"),
              std::string::npos)
        << table;
    std::size_t cells = 0;
    for (const std::string& row : split_lines(table)) {
        if (row.size() <= 25 || row[0] != ' ' || row.find("Statistics") != std::string::npos) {
            continue; // not a row of values
        }
        for (std::size_t at = 25; at < row.size(); at += 12) {
            const std::string cell = row.substr(at, 12);
            EXPECT_TRUE(std::regex_match(cell, std::regex(" *[0-9]+\\.[0-9]{5}"))) << row;
            ++cells;
        }
    }
    // 2 x 19 rows of the two fits, 5 columns each.
    EXPECT_EQ(cells, 190u) << table;
}

// An M of 250000 adds the scientific flag to the fixed one: that value and
// everything after it is in general notation with 5 significant digits,
// the sample before it keeps fixed notation.
TEST(SummaryMismatch, LargeMTurnsLaterNumbersToGeneralNotation) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 4;
    r.run.MismatchSpatialExp = 1;
    r.run.NumBootExpDem = 100;
    three_samples(r, {5, 250000, 1});
    const std::string table = summary_section(r.write(), "mismatch", false);
    EXPECT_EQ(table.find("Demographic"), std::string::npos);
    EXPECT_NE(table.find("           Theta qt 97.5%     0.50000     0.50000     0.50000"
                         "     0.50000     0.00000\n"
                         "                        M     5.00000  2.5000e+05      1.0000      83335."
                         "  1.4434e+05\n"
                         "                M qt 2.5%     0.50000     0.50000     0.50000     0.50000"
                         "      0.0000\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("                      SSD  4.0000e-06     0.50000     0.25000     0.25000"
                         "     0.25000\n"
                         "      Model (SSD) p-value     0.50000     0.50000     0.50000     0.50000"
                         "      0.0000\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("       Raggedness p-value"), std::string::npos);
    EXPECT_EQ(table.find("0x"), std::string::npos);
}

// A count of replicates below 1 runs no bootstrap: no P-value and no
// quantile row, as with 0.
TEST(SummaryMismatch, NoReplicateAskedForGivesNoBootstrapRows) {
    SummaryRun zero(DNA, false);
    zero.run.TaskNumber = 1 | 4;
    zero.run.MismatchDemogExp = 1;
    zero.run.MismatchSpatialExp = 1;
    zero.run.NumBootExpDem = 0;
    three_samples(zero, {5, 6, 7}, {0, 0, 0});
    const std::string without = summary_section(zero.write(), "mismatch", false);
    for (const int asked : {-1, -2147483647 - 1}) {
        SummaryRun r(DNA, false);
        r.run.TaskNumber = 1 | 4;
        r.run.MismatchDemogExp = 1;
        r.run.MismatchSpatialExp = 1;
        r.run.NumBootExpDem = asked;
        three_samples(r, {5, 6, 7}, {0, 0, 0});
        const std::string table = summary_section(r.write(), "mismatch", false);
        EXPECT_EQ(table, without) << asked;
        EXPECT_EQ(table.find("p-value"), std::string::npos) << table;
        EXPECT_EQ(table.find(" qt "), std::string::npos) << table;
    }
}

// A sample whose bootstrap gave no replicate (none accepted, or a fit without
// bootstrap) shows "N.A." in the P-value and quantile rows; the rows' means
// and s.d. are those of the other samples.
TEST(SummaryMismatch, SampleWithoutReplicatesShowsNotAvailable) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 4;
    r.run.MismatchDemogExp = 1;
    r.run.NumBootExpDem = 100;
    three_samples(r, {5, 6, 7}, {100, 0, 100});
    r.at<PopulDNA>(1)._suddenExpansionFit[4] = -1.0; // as a bootstrap of no replicate leaves it
    const std::string table = summary_section(r.write(), "mismatch", false);
    EXPECT_NE(table.find("      Model (SSD) p-value     0.50000        N.A.     0.50000     0.50000"
                         "     0.00000\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("       Raggedness p-value     0.25000        N.A.     0.25000     0.25000"
                         "     0.00000\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("              Tau qt 2.5%     0.50000        N.A.     0.50000     0.50000"
                         "     0.00000\n"),
              std::string::npos)
        << table;
    // The estimates themselves stand for every sample.
    EXPECT_NE(
        table.find("                      Tau     1.00000     2.00000     3.00000     2.00000"),
        std::string::npos)
        << table;
    EXPECT_EQ(table.find("-1.0"), std::string::npos) << table;
}

// A fit that did not run on a sample (no spatial fit asked for, or a
// mismatch variance that allows none) shows "N.A." in every row of the fit
// for that sample, estimates, quantiles, SSD, raggedness and P-values alike;
// never the 0 or earlier values of its block. The rows' means and s.d. are
// those of the samples that show a value ("N.A." where none does): tau (1 +
// 3) / 2 = 2, s.d. sqrt(2); SSD 0.02, s.d. 0.01 sqrt(2).
TEST(SummaryMismatch, FitThatDidNotRunIsNotAvailable) {
    for (const int boot : {0, 100}) {
        SCOPED_TRACE(boot);
        SummaryRun r(DNA, false);
        both_fits(r, boot);
        for (int k = 0; k < 3; ++k) {
            r.at<PopulDNA>(k)._spatialExpansionFitted = false;
        }
        r.at<PopulDNA>(1)._suddenExpansionFitted = false;
        const std::string table = summary_section(r.write(), "mismatch", false);
        const std::size_t spatial = table.find("\nSpatial expansion\n");
        ASSERT_NE(spatial, std::string::npos) << table;
        const std::vector<std::string> rows =
            split_lines(table.substr(spatial + std::string("\nSpatial expansion\n").size()));
        const std::string na = "        N.A.";
        std::size_t checked = 0;
        for (std::size_t i = 1; i < rows.size() && rows[i][0] != '-'; ++i) {
            EXPECT_EQ(rows[i].substr(25), na + na + na + na + na) << rows[i];
            ++checked;
        }
        EXPECT_EQ(checked, boot > 0 ? 19u : 5u);
        EXPECT_NE(table.find("                      Tau     1.00000        N.A.     3.00000     "
                             "2.00000     1.41421\n"),
                  std::string::npos)
            << table;
        EXPECT_NE(table.find("                      SSD     0.01000        N.A.     0.03000     "
                             "0.02000     0.01414\n"),
                  std::string::npos)
            << table;
    }
}

// A sample of one gene copy has no mismatch distribution, so no fit: it
// shows "N.A." and stays out of the mean and s.d., which are those of the
// other two: tau (1 + 3) / 2 = 2 with s.d. sqrt(2), SSD 0.02 and
// 0.01 sqrt(2).
TEST(SummaryMismatch, SampleOfOneGeneCopyIsLeftOutOfTheMeans) {
    SummaryRun r(DNA, false);
    both_fits(r, 0);
    r.at<PopulDNA>(1).nb_genes() = 1.0;
    r.at<PopulDNA>(1)._suddenExpansionFitted = false;
    r.at<PopulDNA>(1)._spatialExpansionFitted = false;
    const std::string table = summary_section(r.write(), "mismatch", false);
    EXPECT_NE(
        table.find("                      Tau     1.00000        N.A.     3.00000     2.00000     "
                   "1.41421\n"),
        std::string::npos)
        << table;
    EXPECT_NE(
        table.find("                      SSD     0.01000        N.A.     0.03000     0.02000     "
                   "0.01414\n"),
        std::string::npos)
        << table;
    // The spatial M of the two: 5 and 7.
    EXPECT_NE(
        table.find("                        M     5.00000        N.A.     7.00000     6.00000     "
                   "1.41421\n"),
        std::string::npos)
        << table;
}

// A fit whose search stopped at its iteration limit has no estimates: its
// sample shows "N.A." in the rows of the estimates (sudden: tau, theta0 and
// theta1; spatial: tau, theta and M) and of their quantiles, whose means
// and s.d. are over the other samples; its SSD, raggedness and P-values stand, as do the
// other samples and the other fit of the same sample.
TEST(SummaryMismatch, FitThatDidNotConvergeHasNoEstimates) {
    for (const bool spatial_not_converged : {false, true}) {
        for (const int boot : {0, 100}) {
            SCOPED_TRACE(std::string(spatial_not_converged ? "spatial" : "sudden") + " fit, " +
                         std::to_string(boot) + " replicates");
            SummaryRun r(DNA, false);
            both_fits(r, boot);
            auto& sample = r.at<PopulDNA>(1);
            (spatial_not_converged ? sample._spatialExpansionNotConverged
                                   : sample._suddenExpansionNotConverged) = true;
            const std::string table = summary_section(r.write(), "mismatch", false);
            const std::size_t sudden = table.find("\nDemographic expansion\n");
            const std::size_t spatial = table.find("\nSpatial expansion\n");
            ASSERT_NE(sudden, std::string::npos) << table;
            ASSERT_NE(spatial, std::string::npos) << table;
            const std::string failed = spatial_not_converged
                                           ? table.substr(spatial)
                                           : table.substr(sudden, spatial - sudden);
            const std::string other = spatial_not_converged ? table.substr(sudden, spatial - sudden)
                                                            : table.substr(spatial);
            const std::string na = "        N.A.";
            std::size_t estimates = 0;
            std::size_t statistics = 0;
            for (const std::string& row : split_lines(failed)) {
                if (row.size() < 25 || row[0] == '-') {
                    continue;
                }
                const std::string label = row.substr(0, 25);
                const std::string first = label.substr(label.find_first_not_of(' '));
                const std::string word = first.substr(0, first.find(' '));
                if (word == "Tau" || word == "Theta" || word == "Theta0" || word == "Theta1" ||
                    word == "M") {
                    // S1, S2 not available, S3, then the mean and s.d. of S1 and S3.
                    EXPECT_EQ(row.substr(25, 12).find("N.A."), std::string::npos) << row;
                    EXPECT_EQ(row.substr(37, 12), na) << row;
                    EXPECT_EQ(row.substr(49).find("N.A."), std::string::npos) << row;
                    ++estimates;
                } else {
                    EXPECT_EQ(row.find("N.A."), std::string::npos) << row;
                    ++statistics;
                }
            }
            EXPECT_EQ(estimates, boot > 0 ? 15u : 3u);
            EXPECT_EQ(statistics, boot > 0 ? 4u : 2u);
            EXPECT_EQ(other.find("N.A."), std::string::npos) << table;
            // The SSD of each fit: sudden 0.01 x (1, 2, 3), spatial 0.000004,
            // 0.5 and 0.25 (fixed notation, 5 decimals).
            EXPECT_NE(
                table.find("                      SSD     0.01000     0.02000     0.03000     "
                           "0.02000     0.01000\n"),
                std::string::npos)
                << table;
            EXPECT_NE(
                table.find("                      SSD     0.00000     0.50000     0.25000     "
                           "0.25000     0.25000\n"),
                std::string::npos)
                << table;
        }
    }
}

// A parameter at the floor of its search is the estimate 0, which every mean
// takes; one at the cap (99999), an estimate or a quantile, stands in its
// column, but the mean and s.d. of its row are over the other cells ("N.A."
// where none is left); one that the fit does not determine (-1) shows "N.A."
// and stays out too. Lines under the table say how many cells were left out,
// and why. Every quantile 2 but: Theta1 10, 99999, 30: mean 20, s.d.
// sqrt((10^2 + 10^2) / 1) = 14.14214; its 95 % quantiles 40, 99999, 60: mean
// 50, s.d. 14.14214; its 97.5 % quantiles all at the cap: no mean (five cells
// at the cap); spatial M 5, 0, 7: mean 4, s.d. sqrt((1 + 16 + 9) / 2) =
// sqrt(13) = 3.60555; spatial Theta qt 2.5% 2, 0, 2: mean 4 / 3 = 1.33333,
// s.d. sqrt((4/9 + 16/9 + 4/9) / 2) = sqrt(4 / 3) = 1.15470; M qt 97.5% 2, 2
// and one not determined: mean 2, s.d. 0.
TEST(SummaryMismatch, ParametersAtTheCapOrNotDeterminedAreLeftOutOfTheMeans) {
    SummaryRun r(DNA, false);
    both_fits(r, 100);
    constexpr int kTheta1 = 2;
    constexpr int kQuantiles = 7;
    constexpr int kTheta1Quantile95 = kQuantiles + 2 * 4 + 2;
    constexpr int kTheta1Quantile975 = kQuantiles + 2 * 4 + 3;
    constexpr int kThetaQuantile25 = kQuantiles + 1 * 4;
    constexpr int kMQuantile975 = kQuantiles + 2 * 4 + 3;
    const double quantile95[] = {40.0, 99999.0, 60.0};
    for (int k = 0; k < 3; ++k) {
        auto& sudden = r.at<PopulDNA>(k)._suddenExpansionFit;
        auto& spatial = r.at<PopulDNA>(k)._spatialExpansionFit;
        for (int q = kQuantiles; q < kQuantiles + 12; ++q) {
            sudden[q] = 2.0;
            spatial[q] = 2.0;
        }
        sudden[kTheta1Quantile95] = quantile95[k];
        sudden[kTheta1Quantile975] = 99999.0;
    }
    r.at<PopulDNA>(1)._suddenExpansionFit[kTheta1] = 99999.0;
    r.at<PopulDNA>(1)._spatialExpansionFit[kTheta1] = 0.0;
    r.at<PopulDNA>(1)._spatialExpansionFit[kThetaQuantile25] = 0.0;
    r.at<PopulDNA>(2)._spatialExpansionFit[kMQuantile975] = -1.0;
    const std::string table = summary_section(r.write(), "mismatch", false);
    EXPECT_NE(table.find("                   Theta1    10.00000 99999.00000    30.00000    20.00000"
                         "    14.14214\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("             Theta1 qt 5%     2.00000     2.00000     2.00000     2.00000"
                         "     0.00000\n"
                         "            Theta1 qt 95%    40.00000 99999.00000    60.00000    50.00000"
                         "    14.14214\n"
                         "          Theta1 qt 97.5% 99999.00000 99999.00000 99999.00000        N.A."
                         "        N.A.\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("                        M     5.00000     0.00000     7.00000     4.00000"
                         "     3.60555\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("            Theta qt 2.5%     2.00000     0.00000     2.00000     1.33333"
                         "     1.15470\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("               M qt 97.5%     2.00000     2.00000        N.A.     2.00000"
                         "     0.00000\n"),
              std::string::npos)
        << table;
    EXPECT_TRUE(table.ends_with(dashes(85) +
                                "5 cells of the fits' parameters at the cap of the search (99999), "
                                "no estimates: the mean and s.d. of their rows leave them out\n"
                                "1 cell of the fits' parameters not determined by the fit "
                                "(\"N.A.\"), no estimates: the mean and s.d. of their rows leave "
                                "them out\n"))
        << table;
    // The SSD, raggedness and P-values are no parameters: a 0 there is a value.
    SummaryRun zero(DNA, false);
    both_fits(zero, 0);
    zero.at<PopulDNA>(0)._suddenExpansionFit[3] = 0.0;
    const std::string with_zero = summary_section(zero.write(), "mismatch", false);
    EXPECT_NE(with_zero.find("                      SSD     0.00000     0.02000     0.03000     "
                             "0.01667"),
              std::string::npos)
        << with_zero;
    // Without a cell at the cap or not determined the table ends at its rule.
    EXPECT_TRUE(with_zero.ends_with(dashes(85))) << with_zero;
}

// The gate: DNA or RFLP data of haplotypes or known phase only; with neither
// fit asked for, the header and two dash lines.
TEST(SummaryMismatch, Gate) {
    {
        SummaryRun r(STANDARD, false);
        r.run.TaskNumber = 4;
        r.run.MismatchDemogExp = 1;
        (void)r.add<PopulStandard>("A");
        EXPECT_EQ(r.write().find("Mismatch"), std::string::npos);
    }
    {
        SummaryRun r(DNA, false);
        r.run.TaskNumber = 4;
        r.set_form(2);
        (void)r.add<PopulDNA>("A");
        EXPECT_EQ(r.write().find("Mismatch"), std::string::npos);
    }
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 4;
    r.run.RecessiveAllelesEM = 1; // plays no part here
    (void)r.add<PopulDNA>("A");
    EXPECT_EQ(summary_section(r.write(), "mismatch", false),
              summary_anchor("mismatch", false) + kTop + dashes(61) + "               Statistics" +
                  column_heads({"A"}) + "\n" + dashes(61) + dashes(61));
}

} // namespace
