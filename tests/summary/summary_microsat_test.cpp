// The standard block of the within-sample summary for microsatellite data:
// theta(H) under the stepwise model, the allelic size range with its total
// column, the Garza-Williamson index and its modified form, and what they
// hand to the batch collector. The expected numbers were worked out by hand
// from the values set below.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "support/summary_run.h"
#include "support/summary_text.h"

namespace {

template <class T> void fill(MY_TArrayAsVector<T>& v, std::initializer_list<T> values) {
    v.Flush();
    for (T x : values) {
        (void)v.Add(x);
    }
}

// Three microsatellite samples over two loci.
// Locus 1: sizes 10-20, 14-30 and 12-16 (ranges 10, 16, 4; all samples
// together 10-30, a total range of 20). Locus 2: 100-104, 100-100, 98-102
// (ranges 4, 0, 4; together 98-104, 6).
void three_microsat_samples(SummaryRun& r) {
    const char* names[] = {"M1", "M2", "M3"};
    const std::vector<std::vector<double>> het = {{0.5, 0.0}, {0.75, 0.0}, {1.0, 0.0}};
    const double mean_het[] = {0.25, 0.375, 1.0};
    const std::vector<std::vector<int>> range = {{10, 4}, {16, 0}, {4, 4}};
    const std::vector<std::vector<int>> low = {{10, 100}, {14, 100}, {12, 98}};
    const std::vector<std::vector<int>> high = {{20, 104}, {30, 100}, {16, 102}};
    const std::vector<std::vector<double>> gw = {{0.55, 0.6}, {0.25, 1.0}, {0.4, 0.8}};
    const double mean_range[] = {7.0, 8.0, 4.0};
    const double sd_range[] = {3.0, 8.0, 0.5};
    const double mean_gw[] = {0.575, 0.625, 0.6};
    const double sd_gw[] = {0.1, 0.2, 0.3};
    for (size_t k = 0; k < 3; ++k) {
        auto& p = r.add<PopulMicrosat>(names[k]);
        p.nb_genes() = 20;
        p._numLoci = 2;
        p._nbUsableLoci = 2;
        fill(p._locusUsed, {1, 1});
        fill(p._locusGeneCopies, {20, 20});
        fill(p._locusExpHet, {het[k][0], het[k][1]});
        p._meanExpHet = mean_het[k];
        fill(p._locusNumAlleles, {3, 2});
        p._meanNumAlleles = 2.5;
        fill(p._locusAllelicRange, {range[k][0], range[k][1]});
        fill(p._locusMinAlleleSize, {low[k][0], low[k][1]});
        fill(p._locusMaxAlleleSize, {high[k][0], high[k][1]});
        fill(p._locusGarzaWilliamson, {gw[k][0], gw[k][1]});
        p._meanAllelicRange = mean_range[k];
        p._sdAllelicRange = sd_range[k];
        p._meanGarzaWilliamson = mean_gw[k];
        p._sdGarzaWilliamson = sd_gw[k];
        p.nb_haplo_entries = 4 + static_cast<int>(k);
        p.sample_heterozygosity() = 0.1 * static_cast<double>(k + 1);
    }
    // Over all samples: five sizes and the missing-data allele at locus 1
    // (5 alleles counted), three sizes at locus 2.
    for (const char* a : {"10", "12", "14", "?", "20", "30"}) {
        (void)PopGenetics::globalAllelicDB.InsertAllPos(0, my_string(a), 1.0);
    }
    for (const char* a : {"98", "100", "104"}) {
        (void)PopGenetics::globalAllelicDB.InsertAllPos(1, my_string(a), 1.0);
    }
    r.samples.set_missing_data('?');
}

const std::string kHeads = column_heads({"M1", "M2", "M3"});
// The line under the tables of the allelic size range and of the
// Garza-Williamson index.
const std::string kPolymorphicMeansNote =
    "A sample's Mean and s.d. are over its polymorphic loci (N.A. where it has none)\n";

// A sample monomorphic at both loci (size 12 at locus 1, 100 at locus 2,
// within the sizes of the three samples above): range 0 and index 1 at
// each, and no mean of them over polymorphic loci (NOT_COMPUTED).
void add_monomorphic_sample(SummaryRun& r, const char* name) {
    auto& p = r.add<PopulMicrosat>(name);
    p.nb_genes() = 20;
    p._numLoci = 2;
    p._nbUsableLoci = 2;
    fill(p._locusUsed, {1, 1});
    fill(p._locusGeneCopies, {20, 20});
    fill(p._locusExpHet, {0.0, 0.0});
    fill(p._locusNumAlleles, {1, 1});
    p._meanNumAlleles = 1.0;
    fill(p._locusAllelicRange, {0, 0});
    fill(p._locusMinAlleleSize, {12, 100});
    fill(p._locusMaxAlleleSize, {12, 100});
    fill(p._locusGarzaWilliamson, {1.0, 1.0});
    p._meanAllelicRange = NOT_COMPUTED;
    p._sdAllelicRange = NOT_COMPUTED;
    p._meanGarzaWilliamson = NOT_COMPUTED;
    p._sdGarzaWilliamson = NOT_COMPUTED;
    p.nb_haplo_entries = 1;
    p.sample_heterozygosity() = 0.0;
}

TEST(SummaryMicrosat, TablesInXml) {
    SummaryRun r(MICROSAT, true);
    r.run.TaskNumber = 1;
    r.set_form(1);
    three_microsat_samples(r);
    const std::string doc = r.write();

    // Stepwise model: theta = (1 / (1 - H)^2 - 1) / 2; H = 0.5 gives 1.5,
    // 0.75 gives 7.5, H = 0 or 1 gives N.A. (left out of the mean). Mean H
    // 0.25 gives 7/18, 0.375 gives 0.78, 1 no finite theta: N.A., left out
    // of the mean (7/18 + 0.78) / 2 = 0.584444 and the s.d.
    // (0.78 - 7/18) / sqrt(2) = 0.276556.
    EXPECT_EQ(
        summary_section(doc, "thetaH", true),
        summary_anchor("thetaH", true) +
            "\n------------------------------------------\n"
            "Theta(H) under the stepwise mutation model"
            "</data> <sumThetaH samp=\"thetaH\" time=\"T\">\n" +
            dashes(66) + "Locus#" + kHeads + "\n" + dashes(66) +
            "     1     1.50000     7.50000        N.A.     4.50000     4.24264\n"
            "     2        N.A.        N.A.        N.A.        N.A.        N.A.\n" +
            dashes(66) +
            "Theta from\nMean H     0.38889     0.78000        N.A.     0.58444     0.27656\n" +
            dashes(66) + "</sumThetaH> <data>\n\n");

    // Totals: 30 - 10 = 20 and 104 - 98 = 6 (their mean 13, s.d. 7 sqrt 2).
    EXPECT_EQ(
        summary_section(doc, "allRange", true),
        summary_anchor("allRange", true) +
            "\n------------------\nAllelic size range"
            "</data> <sumAllelicSizeRange samp=\"range\" time=\"T\">\n" +
            dashes(78) + "Locus#" + kHeads + "  Tot. range\n" + dashes(78) +
            "     1          10          16           4      10.000       6.000          20\n"
            "     2           4           0           4       2.667       2.309           6\n" +
            dashes(78) +
            "  Mean       7.000       8.000       4.000       6.333       2.082      13.000\n"
            "  s.d.       3.000       8.000       0.500       3.833       3.819       9.899\n" +
            dashes(78) + kPolymorphicMeansNote + "</sumAllelicSizeRange> <data>\n\n");

    EXPECT_EQ(summary_section(doc, "GW", true),
              summary_anchor("GW", true) +
                  "\n----------------------\nGarza-Williamson index"
                  "</data> <sumGWIndex samp=\"GWIndex\" time=\"T\">\n" +
                  dashes(66) + "Locus#" + kHeads + "\n" + dashes(66) +
                  "     1     0.55000     0.25000     0.40000     0.40000     0.15000\n"
                  "     2     0.60000     1.00000     0.80000     0.80000     0.20000\n" +
                  dashes(66) +
                  "  Mean     0.57500     0.62500     0.60000     0.60000     0.02500\n"
                  "  s.d.     0.10000     0.20000     0.30000     0.20000     0.10000\n" +
                  dashes(66) + kPolymorphicMeansNote + "</sumGWIndex> <data>\n\n");

    // g = GW (range + 1) / (total range + 1): at locus 1 M1 has 0.55 x 11/21,
    // M2 0.25 x 17/21, M3 0.4 x 5/21; at locus 2 0.6 x 5/7, 1 x 1/7, 0.8 x
    // 5/7. Each sample's mean over the two loci, its s.d. |g1 - g2| / sqrt 2.
    EXPECT_EQ(summary_section(doc, "GWN", true),
              summary_anchor("GWN", true) +
                  "\n-------------------------------\nGarza-Williamson modified index"
                  "</data> <sumModGWIndex samp=\"modGWIndex\" time=\"T\">\n" +
                  dashes(66) + "Locus#" + kHeads + "\n" + dashes(66) +
                  "     1     0.28810     0.20238     0.09524     0.19524     0.09663\n"
                  "     2     0.42857     0.14286     0.57143     0.38095     0.21822\n" +
                  dashes(66) +
                  "  Mean     0.35833     0.17262     0.33333     0.28810     0.10078\n"
                  "  s.d.     0.09933     0.04209     0.33672     0.15938     0.15622\n" +
                  dashes(66) + "</sumModGWIndex> <data>\n\n");
    EXPECT_NEAR(r.at<PopulMicrosat>(0)._meanModGarzaWilliamson, (0.55 * 11 / 21 + 0.6 * 5 / 7) / 2,
                1e-12);

    const std::vector<std::string> menu = split_lines(r.menu());
    const std::vector<std::string>& titles = microsat_summary_titles();
    ASSERT_EQ(menu.size(), titles.size() + 1);
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_NE(menu[i + 1].find("\"" + titles[i] + "\""), std::string::npos) << menu[i + 1];
    }

    // The number-of-alleles table's total at locus 1 leaves out "?".
    EXPECT_NE(summary_section(doc, "numAll", true)
                  .find("     1           3           3           3       3.000       0.000"
                        "           5\n"),
              std::string::npos);
}

std::vector<double> values(const MY_TArrayAsVector<double>& a) {
    std::vector<double> out;
    for (int i = 0; i < a.GetItemsInContainer(); ++i) {
        out.push_back(a[i]);
    }
    return out;
}

// The collector: arrays filled whatever the switches, the range's mean, s.d.
// and total and the Garza-Williamson index of all samples stored always, the
// other single numbers only under their switch. "H_" and "K_" hold per-locus
// averages for unphased genotypes, the gene diversity and the number of
// distinct haplotypes for genotypes of known phase.
TEST(SummaryMicrosat, Collector) {
    for (bool switches : {false, true}) {
        SummaryRun r(MICROSAT, false);
        r.run.TaskNumber = 1;
        r.set_form(switches ? 1 : 2);
        three_microsat_samples(r);
        SumStat.MEAN_GW = switches;
        SumStat.SD_NGW = switches;
        (void)r.write();
        EXPECT_EQ(values(SumStat.R_), (std::vector<double>{7.0, 8.0, 4.0}));
        EXPECT_EQ(values(SumStat.Rsd_), (std::vector<double>{3.0, 8.0, 0.5}));
        EXPECT_NEAR(SumStat.mean_R, 19.0 / 3, 1e-12);
        EXPECT_NEAR(SumStat.tot_R, 13.0, 1e-12);
        // (5 / 21 + 3 / 7) / 2
        EXPECT_NEAR(SumStat.tot_GW, 1.0 / 3, 1e-12);
        EXPECT_EQ(values(SumStat.GW_), (std::vector<double>{0.575, 0.625, 0.6}));
        ASSERT_EQ(SumStat.NGW_.GetItemsInContainer(), 3);
        EXPECT_NEAR(SumStat.NGW_[2], (0.4 * 5 / 21 + 0.8 * 5 / 7) / 2, 1e-12);
        EXPECT_NEAR(SumStat.mean_GW, switches ? 0.6 : 0.0, 1e-12);
        EXPECT_EQ(SumStat.sd_GW, 0.0);
        EXPECT_EQ(SumStat.mean_NGW, 0.0);
        EXPECT_EQ(SumStat.sd_NGW > 0.0, switches);
        if (switches) {
            EXPECT_EQ(values(SumStat.K_), (std::vector<double>{4.0, 5.0, 6.0}));
            EXPECT_EQ(values(SumStat.H_), (std::vector<double>{0.1, 0.2, 0.1 * 3}));
        } else {
            EXPECT_EQ(values(SumStat.K_), (std::vector<double>{2.5, 2.5, 2.5}));
            EXPECT_EQ(values(SumStat.H_), (std::vector<double>{0.25, 0.375, 1.0}));
        }
    }
}

// M4, monomorphic at both loci, beside the three samples: its cells show
// range 0 and index 1 and count in the locus rows, while its Mean and s.d.
// show "N.A." and stay out of the row's mean and s.d., which are those of
// M1-M3 as in TablesInXml. Locus rows, range: 10, 16, 4, 0 (mean 7.5,
// squared deviations 147 / 3 = 49, s.d. 7) and 4, 0, 4, 0 (mean 2, s.d.
// sqrt(16/3) = 2.309); index: 0.55, 0.25, 0.4, 1 (mean 0.55, s.d.
// sqrt(0.315 / 3) = 0.32404) and 0.6, 1, 0.8, 1 (mean 0.85, s.d.
// sqrt(0.11 / 3) = 0.19149). Range means 7, 8, 4: 19/3 and s.d. sqrt(13/3);
// their s.d. 3, 8, 0.5: 23/6 and sqrt(14.58333) = 3.819.
TEST(SummaryMicrosat, SampleWithoutPolymorphicLocus) {
    SummaryRun r(MICROSAT, false);
    r.run.TaskNumber = 1;
    r.set_form(1);
    three_microsat_samples(r);
    add_monomorphic_sample(r, "M4");
    SumStat.MEAN_GW = true;
    SumStat.SD_GW = true;
    const std::string doc = r.write();
    const std::string heads = column_heads({"M1", "M2", "M3", "M4"});

    EXPECT_EQ(summary_section(doc, "allRange", false),
              summary_anchor("allRange", false) + "\n------------------\nAllelic size range\n" +
                  dashes(90) + "Locus#" + heads + "  Tot. range\n" + dashes(90) +
                  "     1          10          16           4           0       7.500       7.000"
                  "          20\n"
                  "     2           4           0           4           0       2.000       2.309"
                  "           6\n" +
                  dashes(90) +
                  "  Mean       7.000       8.000       4.000        N.A.       6.333       2.082"
                  "      13.000\n"
                  "  s.d.       3.000       8.000       0.500        N.A.       3.833       3.819"
                  "       9.899\n" +
                  dashes(90) + kPolymorphicMeansNote);
    EXPECT_EQ(
        summary_section(doc, "GW", false),
        summary_anchor("GW", false) + "\n----------------------\nGarza-Williamson index\n" +
            dashes(78) + "Locus#" + heads + "\n" + dashes(78) +
            "     1     0.55000     0.25000     0.40000     1.00000     0.55000     0.32404\n"
            "     2     0.60000     1.00000     0.80000     1.00000     0.85000     0.19149\n" +
            dashes(78) +
            "  Mean     0.57500     0.62500     0.60000        N.A.     0.60000     0.02500\n"
            "  s.d.     0.10000     0.20000     0.30000        N.A.     0.20000     0.10000\n" +
            dashes(78) + kPolymorphicMeansNote);
    // The modified index runs over the loci a sample uses, monomorphic ones
    // too: M4's is (1/21 + 1/7) / 2 = 2/21.
    EXPECT_NE(summary_section(doc, "GWN", false)
                  .find("  Mean     0.35833     0.17262     0.33333     0.09524 "),
              std::string::npos)
        << summary_section(doc, "GWN", false);

    // The collector gets NOT_COMPUTED (-1) as M4's mean and s.d., as it
    // gets it for a value a sample does not have elsewhere (the gene
    // diversity of one gene copy); the rows' means are those of M1-M3.
    EXPECT_EQ(values(SumStat.R_), (std::vector<double>{7.0, 8.0, 4.0, NOT_COMPUTED}));
    EXPECT_EQ(values(SumStat.Rsd_), (std::vector<double>{3.0, 8.0, 0.5, NOT_COMPUTED}));
    EXPECT_EQ(values(SumStat.GW_), (std::vector<double>{0.575, 0.625, 0.6, NOT_COMPUTED}));
    EXPECT_EQ(values(SumStat.GWsd_), (std::vector<double>{0.1, 0.2, 0.3, NOT_COMPUTED}));
    EXPECT_NEAR(SumStat.mean_R, 19.0 / 3, 1e-12);
    EXPECT_NEAR(SumStat.sd_R, std::sqrt(13.0 / 3), 1e-12);
    EXPECT_NEAR(SumStat.mean_GW, 0.6, 1e-12);
    EXPECT_NEAR(SumStat.sd_GW, 0.025, 1e-12);
}

// Where no sample has a polymorphic locus, the Mean and s.d. rows are
// "N.A." throughout, and the collector's row means and s.d. are
// NOT_COMPUTED, not 0.
TEST(SummaryMicrosat, NoSampleWithAPolymorphicLocus) {
    SummaryRun r(MICROSAT, false);
    r.run.TaskNumber = 1;
    r.set_form(1);
    add_monomorphic_sample(r, "A");
    add_monomorphic_sample(r, "B");
    SumStat.MEAN_GW = true;
    SumStat.SD_GW = true;
    const std::string doc = r.write();
    const std::string none = "        N.A.        N.A.        N.A.        N.A.";
    for (const char* tag : {"allRange", "GW"}) {
        const std::string table = summary_section(doc, tag, false);
        EXPECT_NE(table.find("  Mean" + none), std::string::npos) << table;
        EXPECT_NE(table.find("  s.d." + none), std::string::npos) << table;
    }
    EXPECT_EQ(SumStat.mean_R, NOT_COMPUTED);
    EXPECT_EQ(SumStat.sd_R, NOT_COMPUTED);
    EXPECT_EQ(SumStat.mean_GW, NOT_COMPUTED);
    EXPECT_EQ(SumStat.sd_GW, NOT_COMPUTED);
}

// Without loci the modified index of every sample is 0 (no division by 0)
// and no locus row is written.
TEST(SummaryMicrosat, NoLocus) {
    SummaryRun r(MICROSAT, false);
    r.run.TaskNumber = 1;
    for (const char* name : {"A", "B"}) {
        auto& p = r.add<PopulMicrosat>(name);
        p._meanModGarzaWilliamson = 0.7; // left by an earlier call
    }
    const std::string doc = r.write();
    const std::string gwn = summary_section(doc, "GWN", false);
    EXPECT_NE(gwn.find(dashes(54) + dashes(54) +
                       "  Mean     0.00000     0.00000     0.00000"
                       "     0.00000\n"),
              std::string::npos)
        << gwn;
    EXPECT_EQ(doc.find("nan"), std::string::npos);
    EXPECT_EQ(r.at<PopulMicrosat>(0)._meanModGarzaWilliamson, 0.0);
}

// Infinite-allele model: H = 1 at a locus gives N.A. there, left out of
// the mean; so does a mean H of 1, which bounds no theta; H = 0 gives 0.
TEST(SummaryMicrosat, InfiniteAlleleThetaOfHeterozygosityOne) {
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 1;
    for (double h : {1.0, 0.5}) {
        auto& p = r.add<PopulStandard>(h == 1.0 ? "A" : "B");
        fill(p._locusUsed, {1, 1});
        fill(p._locusExpHet, {h, 0.0});
        p._meanExpHet = h;
    }
    const std::string theta = summary_section(r.write(), "thetaH", false);
    EXPECT_NE(theta.find("     1        N.A.     1.00000     1.00000     0.00000\n"
                         "     2     0.00000     0.00000     0.00000     0.00000\n"),
              std::string::npos)
        << theta;
    // Only B's 1 counts: mean 1, s.d. 0.
    EXPECT_NE(theta.find("Mean H        N.A.     1.00000     1.00000     0.00000\n"),
              std::string::npos)
        << theta;
}

} // namespace
