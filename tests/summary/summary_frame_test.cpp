#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popsta.h"
#include "foundation/errors.h"
#include "summary/summary_table.h"
#include "support/reports.h"
#include "support/summary_run.h"
#include "support/summary_text.h"

namespace {

std::string banner(bool groups) {
    const std::string line(80, '=');
    return "\n\n" + line + "\n" +
           (groups ? "== Summary of computations done within groups\n"
                   : "== Summary of computations done within populations\n") +
           line + "\n";
}

// Three standard samples over two loci. Per row the values form short
// arithmetic series, so that means and s.d. are easy to check by hand.
void three_standard_samples(SummaryRun& r) {
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    for (int k = 0; k < 3; ++k) {
        auto& p = r.add<PopulStandard>(names[k]);
        p.nb_genes() = 10 + 2 * k;
        p._numLoci = 2;
        p._nbUsableLoci = 2;
        p._numPolymSites = 1 + k;
        for (double h : {0.2 + 0.2 * k, 0.0}) {
            (void)p._locusUsed.Add(1);
            (void)p._locusExpHet.Add(h);
        }
        p._meanExpHet = 0.1 + 0.1 * k;
        p._sdExpHet = 0.1;
        for (int a : {k == 2 ? 3 : 2, 1}) {
            (void)p._locusNumAlleles.Add(a);
        }
        p._meanNumAlleles = k == 2 ? 2.0 : 1.5;
        p._sdNumAlleles = k == 2 ? 1.0 : 0.5;
        p.nb_haplo_entries = 4 + k;
    }
    // Over all samples: locus 1 has A and B twice each (gene diversity
    // 4/3 x (1 - 1/2) = 2/3), locus 2 only A (0).
    (void)PopGenetics::globalAllelicDB.InsertAllPos(0, my_string("A"), 2.0);
    (void)PopGenetics::globalAllelicDB.InsertAllPos(0, my_string("B"), 2.0);
    (void)PopGenetics::globalAllelicDB.InsertAllPos(1, my_string("A"), 4.0);
}

TEST(SummaryRule, MeanAndStandardDeviationOverSamples) {
    // The rule typed here: k / (k - 1) (sum x^2 / k - mean^2), root of a
    // positive variance.
    struct Case {
        std::vector<double> x;
        double mean;
        double sd;
    };
    const Case cases[] = {
        {{1.0, 2.0, 3.0}, 2.0, 1.0},
        {{4.0}, 4.0, 0.0},                 // one value: s.d. 0
        {{0.1, 0.1, 0.1}, 0.1, 0.0},       // rounding cannot make a negative variance
        {{2.0, 4.0}, 3.0, std::sqrt(2.0)}, // 2 (10 - 9)
        {{}, 0.0, 0.0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const summary::MeanSd r = summary::mean_sd(cases[i].x);
        EXPECT_NEAR(r.mean, cases[i].mean, 1e-12) << "case " << i;
        EXPECT_NEAR(r.sd, cases[i].sd, 1e-12) << "case " << i;
        EXPECT_FALSE(std::isnan(r.sd)) << "case " << i;
    }
}

TEST(SummaryRule, PrintLine) {
    std::ostringstream os;
    Samples::printLine(os, 3);
    Samples::printLine(os, 0);
    Samples::printLine(os, -2);
    EXPECT_EQ(os.str(), "---\n\n\n");
}

TEST(SummaryFrame, NothingWithoutWithinSampleTaskOrSamples) {
    {
        SummaryRun r(STANDARD, true);
        r.run.TaskNumber = 512 | 1024; // AMOVA and pairwise distances only
        three_standard_samples(r);
        EXPECT_EQ(r.write(), "");
        EXPECT_EQ(r.menu(), "");
    }
    SummaryRun r(STANDARD, true);
    r.run.TaskNumber = 1;
    EXPECT_EQ(r.write(), "");
    EXPECT_EQ(r.menu(), "");
}

// The standard block of three samples in HTML output: basic indices,
// heterozygosity, theta(H) under the infinite-allele model and the numbers
// of alleles; dash lines of 80 and 78 characters.
TEST(SummaryFrame, StandardTablesInHtml) {
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 1;
    three_standard_samples(r);
    const std::string names = "       Alpha        Beta       Gamma        Mean        s.d.";
    const std::string expected =
        banner(false) +
        // Basic properties
        "<A NAME=\"run1_comp_sum_Basic\"></A>\n"
        "\n----------------\nBasic properties\n" +
        dashes(80) + "          Statistics" + names + "\n" + dashes(80) +
        "  No. of gene copies          10          12          14      12.000       2.000\n"
        "         No. of loci           2           2           2       2.000       0.000\n"
        "  No. of usable loci           2           2           2       2.000       0.000\n"
        "  No. of polym. loci           1           2           3       2.000       1.000\n" +
        dashes(80) +
        // Expected heterozygosity: totals 2/3 and 0, their mean 1/3 and
        // s.d. sqrt(2/9)
        "<A NAME=\"run1_comp_sum_het\"></A>\n"
        "\n-----------------------\nExpected heterozygosity\n" +
        dashes(78) + "Locus#" + names + "   Tot. Het.\n" + dashes(78) +
        "     1     0.20000     0.40000     0.60000     0.40000     0.20000     0.66667\n"
        "     2     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000\n" +
        dashes(78) +
        "  Mean     0.10000     0.20000     0.30000     0.20000     0.10000     0.33333\n"
        "  s.d.     0.10000     0.10000     0.10000     0.10000     0.00000     0.47140\n" +
        dashes(78) +
        // Theta(H) = 1 / (1 - H) - 1: 0.25, 2/3, 1.5 (mean 0.80556, s.d.
        // 0.63647); from the mean H: 1/9, 1/4, 3/7 (0.26323, 0.15914)
        "<A NAME=\"run1_comp_sum_thetaH\"></A>\n"
        "\n----------------------------------------\nTheta(H) under the infinite-allele model\n" +
        dashes(66) + "Locus#" + names + "\n" + dashes(66) +
        "     1     0.25000     0.66667     1.50000     0.80556     0.63647\n"
        "     2     0.00000     0.00000     0.00000     0.00000     0.00000\n" +
        dashes(66) +
        "Theta from\nMean H     0.11111     0.25000     0.42857     0.26323     0.15914\n" +
        dashes(66) +
        // Number of alleles: totals 2 and 1
        "<A NAME=\"run1_comp_sum_numAll\"></A>\n"
        "\n-----------------\nNumber of alleles\n" +
        dashes(78) + "Locus#" + names + " Tot. number\n" + dashes(78) +
        "     1           2           2           3       2.333       0.577           2\n"
        "     2           1           1           1       1.000       0.000           1\n" +
        dashes(78) +
        "  Mean       1.500       1.500       2.000       1.667       0.289       1.500\n"
        "  s.d.       0.500       0.500       1.000       0.667       0.289       0.707\n" +
        dashes(78);
    SumStat.MEAN_S = true;
    EXPECT_EQ(r.write(), expected);
    // Polymorphic loci of every sample, in order, and their mean under its
    // switch only.
    ASSERT_EQ(SumStat.S_.GetItemsInContainer(), 3);
    EXPECT_EQ(SumStat.S_[0], 1.0);
    EXPECT_EQ(SumStat.S_[2], 3.0);
    EXPECT_EQ(SumStat.mean_S, 2.0);
    EXPECT_EQ(SumStat.sd_S, 0.0);
    EXPECT_EQ(
        r.menu(),
        "\t\taux2 = insFld(aux1, gFld(\"Within-samples summary\", \"\"))\n"
        "\t\tinsDoc(aux2, gLnk(\"R\", \"Basic indices\", \"proj.htm#run1_comp_sum_Basic\"))\n"
        "\t\tinsDoc(aux2, gLnk(\"R\", \"Heterozygosity\", \"proj.htm#run1_comp_sum_het\"))\n"
        "\t\tinsDoc(aux2, gLnk(\"R\", \"Theta(H)\", \"proj.htm#run1_comp_sum_thetaH\"))\n"
        "\t\tinsDoc(aux2, gLnk(\"R\", \"No. of alleles\", \"proj.htm#run1_comp_sum_numAll\"))\n");
}

// A locus that a sample does not use (Beta: locus 2; Gamma: neither) shows
// "N.A." in its column of every per-locus table and stays out of the row's
// mean and s.d.; a sample that uses no locus has no means over loci. By
// hand: locus 1 heterozygosities 0.2 and 0.4 (mean 0.3, s.d. 0.14142),
// theta 0.25 and 2/3 (0.45833, 0.29463), alleles 2 and 2; means 0.1 and 0.2
// (0.15, 0.07071), theta 1/9 and 1/4 (0.18056, 0.09821).
TEST(SummaryFrame, LociThatASampleDoesNotUseAreNotAvailable) {
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 1;
    three_standard_samples(r);
    r.at<PopulStandard>(1)._locusUsed[1] = 0;
    r.at<PopulStandard>(2)._locusUsed[0] = 0;
    r.at<PopulStandard>(2)._locusUsed[1] = 0;
    const std::string doc = r.write();
    EXPECT_NE(summary_section(doc, "het", false)
                  .find("     1     0.20000     0.40000        N.A.     0.30000     0.14142     "
                        "0.66667\n"
                        "     2     0.00000        N.A.        N.A.     0.00000     0.00000     "
                        "0.00000\n" +
                        dashes(78) +
                        "  Mean     0.10000     0.20000        N.A.     0.15000     0.07071     "
                        "0.33333\n"
                        "  s.d.     0.10000     0.10000        N.A.     0.10000     0.00000     "
                        "0.47140\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(summary_section(doc, "thetaH", false)
                  .find("     1     0.25000     0.66667        N.A.     0.45833     0.29463\n"
                        "     2     0.00000        N.A.        N.A.     0.00000     0.00000\n" +
                        dashes(66) +
                        "Theta from\nMean H     0.11111     0.25000        N.A.     0.18056     "
                        "0.09821\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(summary_section(doc, "numAll", false)
                  .find("     1           2           2        N.A.       2.000       0.000"
                        "           2\n"
                        "     2           1        N.A.        N.A.       1.000       0.000"
                        "           1\n" +
                        dashes(78) +
                        "  Mean       1.500       1.500        N.A.       1.500       0.000"
                        "       1.500\n"),
              std::string::npos)
        << doc;
}

// Frequency data have no loci: the mean number of alleles of a sample is
// its number of haplotypes, as its mean heterozygosity is its gene
// diversity. By hand: 9 and 13 (mean 11, s.d. 2.82843), at the 3 decimals
// of the table of allele counts.
TEST(SummaryFrame, FrequencyDataHaveTheirHaplotypesAsAlleles) {
    SummaryRun r(FREQUENCY, false);
    r.run.TaskNumber = 1;
    for (int k = 0; k < 2; ++k) {
        auto& p = r.add<PopulStandard>(k == 0 ? "F1" : "F2");
        p.nb_genes() = 20;
        p.nb_haplo_entries = 9 + 4 * k;
        p.sample_heterozygosity() = 0.8 + 0.1 * k;
    }
    const std::string doc = r.write();
    EXPECT_NE(summary_section(doc, "het", false)
                  .find("  Mean     0.80000     0.90000     0.85000     0.07071"),
              std::string::npos)
        << doc;
    EXPECT_NE(summary_section(doc, "numAll", false)
                  .find("  Mean       9.000      13.000      11.000       2.828"),
              std::string::npos)
        << doc;
}

// The totals of frequency data pool the haplotypes of all samples, told
// apart by name as in each sample. A: h1 3, h2 2, h4 1 (gene diversity
// 6/5 (1 - 14/36) = 11/15); B: h1 2, h3 4 and C: h2 4, h4 2 (8/15 each).
// All 18 copies: h1 5, h2 6, h3 4, h4 3, gene diversity
// 18/17 (1 - 86/324) = 7/9 over 4 haplotypes.
TEST(SummaryFrame, FrequencyTotalsPoolTheHaplotypesOfAllSamplesByName) {
    std::vector<std::unique_ptr<HaploDef>> haplotypes;
    for (const char* name : {"h1", "h2", "h3", "h4"}) {
        haplotypes.push_back(std::make_unique<HaploDef>(my_string(name)));
    }
    SummaryRun r(FREQUENCY, false);
    r.run.TaskNumber = 1;
    r.samples.set_data_type(FREQUENCY);
    const std::vector<std::vector<std::pair<int, int>>> counts = {
        {{0, 3}, {1, 2}, {3, 1}}, {{0, 2}, {2, 4}}, {{1, 4}, {3, 2}}};
    const char* names[] = {"A", "B", "C"};
    const double diversity[] = {11.0 / 15, 8.0 / 15, 8.0 / 15};
    for (size_t k = 0; k < counts.size(); ++k) {
        auto& p = r.add<PopulStandard>(names[k]);
        for (const auto& [h, n] : counts[k]) {
            p.haplo_entries.Add(new PHaploDef(n, haplotypes[static_cast<size_t>(h)].get()));
        }
        p.nb_genes() = 6;
        p.nb_haplo_entries = static_cast<int>(counts[k].size());
        p.sample_heterozygosity() = diversity[k];
    }
    SumStat.TOT_H = true;
    const std::string doc = r.write();
    // Per sample 11/15, 8/15, 8/15: mean 0.6, s.d. sqrt(0.04 / 3); 3, 2, 2
    // haplotypes.
    EXPECT_NE(summary_section(doc, "het", false)
                  .find("  Mean     0.73333     0.53333     0.53333     0.60000     0.11547     "
                        "0.77778\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(summary_section(doc, "numAll", false)
                  .find("  Mean       3.000       2.000       2.000       2.333       0.577       "
                        "4.000\n"),
              std::string::npos)
        << doc;
    EXPECT_NEAR(SumStat.tot_H, 7.0 / 9, 1e-12);
}

// The total columns apply the rule of usable loci to the gene copies of all
// samples pooled (share of missing copies at most the allowed level, here
// 5 %), whatever each sample's own share. Alpha 10 copies, Beta 12, Gamma
// 18: 40 in all. Locus 1: 1 of Alpha's and 1 of Gamma's copies missing (both
// samples leave it out), 2 of 40 pooled, 5 %: its totals stand. Locus 2: 1 of
// Beta's and 2 of Gamma's, 3 of 40: "N.A." in the totals, though Alpha uses
// it. Locus 3: none missing. Totals over the valid copies: locus 1 A 20, B 18
// (38/37 (1 - 724/1444) = 0.51209); locus 3 A 30, B 10 (40/39 x 0.375 =
// 0.38462); their mean 0.44835 and s.d. 0.09014; 2 alleles at both.
TEST(SummaryFrame, TotalsLeaveOutLociWithTooMuchMissingDataInAllSamplesPooled) {
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 1;
    r.run.AllowedLevelOfMissingData = 0.05;
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    const double copies[] = {10, 12, 18};
    const std::vector<std::vector<double>> missing = {{1, 0, 0}, {0, 1, 0}, {1, 2, 0}};
    for (int k = 0; k < 3; ++k) {
        auto& p = r.add<PopulStandard>(names[k]);
        p.nb_genes() = copies[k];
        p._numLoci = 3;
        for (int l = 0; l < 3; ++l) {
            const double share =
                missing[static_cast<size_t>(k)][static_cast<size_t>(l)] / copies[k];
            p._missDataPerLocus.push_back(share);
            (void)p._locusUsed.Add(share <= 0.05 ? 1 : 0);
            (void)p._locusExpHet.Add(0.5);
            (void)p._locusNumAlleles.Add(2);
        }
        p._meanExpHet = 0.5;
        p._meanNumAlleles = 2.0;
    }
    TAlleleDB& all = PopGenetics::globalAllelicDB;
    (void)all.InsertAllPos(0, my_string("A"), 20.0);
    (void)all.InsertAllPos(0, my_string("B"), 18.0);
    (void)all.InsertAllPos(1, my_string("A"), 37.0);
    (void)all.InsertAllPos(2, my_string("A"), 30.0);
    (void)all.InsertAllPos(2, my_string("B"), 10.0);
    SumStat.TOT_H = true;
    const std::string doc = r.write();
    EXPECT_NE(summary_section(doc, "het", false)
                  .find("     1        N.A.     0.50000        N.A.     0.50000     0.00000     "
                        "0.51209\n"
                        "     2     0.50000        N.A.        N.A.     0.50000     0.00000     "
                        "   N.A.\n"
                        "     3     0.50000     0.50000     0.50000     0.50000     0.00000     "
                        "0.38462\n" +
                        dashes(78) +
                        "  Mean     0.50000     0.50000     0.50000     0.50000     0.00000     "
                        "0.44835\n"
                        "  s.d.     0.00000     0.00000     0.00000     0.00000     0.00000     "
                        "0.09014\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(summary_section(doc, "numAll", false)
                  .find("     1        N.A.           2        N.A.       2.000       0.000"
                        "           2\n"
                        "     2           2        N.A.        N.A.       2.000       0.000"
                        "        N.A.\n"
                        "     3           2           2           2       2.000       0.000"
                        "           2\n" +
                        dashes(78) +
                        "  Mean       2.000       2.000       2.000       2.000       0.000"
                        "       2.000\n"
                        "  s.d.       0.000       0.000       0.000       0.000       0.000"
                        "       0.000\n"),
              std::string::npos)
        << doc;
    EXPECT_NEAR(SumStat.tot_H, (0.5120910384 + 0.3846153846) / 2, 1e-9);
}

// The group-level pass: its folder, banner and anchors; a run identifier
// with blanks, slashes and a colon gives an anchor without them; the link
// names the result document without its folder.
TEST(SummaryFrame, GroupPassAnchorsAndMenu) {
    SummaryRun r(STANDARD, true);
    r.run.TaskNumber = 1;
    r.run.set_run_id("C:\\runs/a b\t1");
    r.samples.pooled_groups = true;
    three_standard_samples(r);
    const std::string doc = r.write();
    EXPECT_EQ(doc.rfind(banner(true), 0), 0U);
    EXPECT_NE(doc.find("</data>\n\n <A NAME=\"C__runs_ab1_gr_comp_sum_Basic\"></A> \n<data>\n\n"
                       "\n----------------\nBasic properties\n"),
              std::string::npos);
    const std::vector<std::string> menu = split_lines(r.menu());
    ASSERT_EQ(menu.size(), 5U);
    EXPECT_EQ(menu[0], "\t\taux2 = insFld(aux1, gFld(\"Within-groups summary\", \"\"))");
    EXPECT_EQ(menu[1], "\t\tinsDoc(aux2, gLnk(\"R\", \"Basic indices\", "
                       "\"proj.xml#C__runs_ab1_gr_comp_sum_Basic\"))");
}

// A longest name of 15 characters widens every sample column to 17; one
// sample gives s.d. 0 and its own value as the mean.
TEST(SummaryFrame, WideNamesAndOneSample) {
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 1;
    three_standard_samples(r);
    r.samples.sample_list.Destroy(2);
    r.samples.sample_list.Destroy(1);
    r.samples[0]->pop_name() = "Fifteen letters";
    const std::string doc = r.write();
    EXPECT_NE(doc.find(dashes(20 + 17 + 24) + "          Statistics  Fifteen letters        Mean"
                                              "        s.d.\n"),
              std::string::npos);
    EXPECT_NE(doc.find("  No. of gene copies               10      10.000       0.000\n"),
              std::string::npos);
    EXPECT_NE(doc.find("     1          0.20000     0.20000     0.00000     0.66667\n"),
              std::string::npos);
    EXPECT_NE(doc.find(dashes(6 + 17 + 24 + 12)), std::string::npos);
}

// A value as wide as its column (12 characters) or wider keeps one blank
// before it, so that the row of the gene copies still reads as its label,
// one count per sample, the mean and the s.d. Worked out by hand: 10^9 + 3,
// 5 and 6 copies have the mean 333333338 and the deviations 666666665,
// -333333333 and -333333332, whose squares summed and halved give the s.d.
// 577350267.746; 24691355, 1 and 12345678 the mean 12345678 and the
// deviations 12345677, -12345677 and 0, the s.d. 12345677: both as wide as
// their columns.
TEST(SummaryFrame, ValuesAsWideAsTheirColumnStaySeparated) {
    struct Case {
        std::vector<double> copies;
        std::vector<std::string> fields; // after the label
    };
    const Case cases[] = {
        {{1000000003, 5, 6}, {"1000000003", "5", "6", "333333338.000", "577350267.746"}},
        {{24691355, 1, 12345678}, {"24691355", "1", "12345678", "12345678.000", "12345677.000"}},
    };
    for (const Case& c : cases) {
        SummaryRun r(STANDARD, false);
        r.run.TaskNumber = 1;
        three_standard_samples(r);
        for (int k = 0; k < 3; ++k) {
            r.at<PopulStandard>(k).nb_genes() = c.copies[static_cast<size_t>(k)];
        }
        const std::string doc = r.write();
        const std::string label = "  No. of gene copies";
        const size_t at = doc.find("\n" + label);
        ASSERT_NE(at, std::string::npos) << doc;
        const size_t from = at + 1 + label.size();
        std::istringstream row(doc.substr(from, doc.find('\n', from) - from));
        std::vector<std::string> fields;
        for (std::string f; row >> f;) {
            fields.push_back(f);
        }
        EXPECT_EQ(fields, c.fields) << doc;
    }
}

// Sample names are the user's text: in the column heads their markup
// characters become references, padded by the characters a reader sees.
TEST(SummaryFrame, SampleNamesAreMarkup) {
    for (bool xml : {true, false}) {
        SummaryRun r(STANDARD, xml);
        r.run.TaskNumber = 1;
        three_standard_samples(r);
        r.samples[0]->pop_name() = "A & <a>";
        const std::string doc = r.write();
        EXPECT_NE(doc.find("          Statistics     A &amp; &lt;a&gt;        Beta"),
                  std::string::npos)
            << doc;
        EXPECT_EQ(doc.find("<a>"), std::string::npos);
    }
}

// Without a result document nothing is written.
TEST(SummaryFrame, NothingWithoutResultDocument) {
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 1;
    three_standard_samples(r);
    r.run.set_ofs(nullptr);
    r.samples.WriteSummaryStatistics(r.run);
    EXPECT_EQ(r.menu(), "");
}

// A tree-menu file that cannot be opened loses its lines with a warning
// naming it; the tables are written all the same.
TEST(SummaryFrame, UnopenedMenuFileIsReported) {
    CapturedLog log;
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 2;
    r.run.set_js_file(my_string(r.dir.file("no/such/folder/proj.js").c_str()));
    auto& p = r.add<PopulDNA>("Alpha");
    p.nb_genes() = 4;
    const std::string doc = r.write();
    EXPECT_NE(doc.find("Molecular diversity indexes"), std::string::npos);
    const std::string said = "cannot open \"" + r.dir.file("no/such/folder/proj.js") +
                             "\" to add to it: its output is lost";
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Samples::WriteSummaryStatistics()",
                                     static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT), said},
                                    {"WARNING", "Samples::print_computation_anchor()",
                                     static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT), said}}),
              "");
}

} // namespace
