#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/specfunc.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/ld_run.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

// A DNA sample of two sites from its haplotype counts ("AG", count), sites
// compared.
void two_sites(PopGeneticsFixture& f, const std::vector<std::pair<const char*, int>>& haps) {
    f.sample.pop_name() = "S";
    for (const auto& [seq, count] : haps) {
        const std::string name = std::string("h") + seq;
        (void)f.add(name.c_str(), seq, count);
    }
    ASSERT_EQ(f.sample.compare_haplotypes(), 1);
}

struct PairOutput {
    std::string tables;
    std::string batch;
    int result = 0;
    double dprime = 0.0;
    double r2 = 0.0;
};

// The pair (0, 1) of the sample, after the driver's head of its batch line.
PairOutput pair_tables(PopGeneticsFixture& f, int compute_d = 1) {
    LdRun run;
    run.run.ComputeDvalues = compute_d;
    *ofs_distrib_LD << "head\t";
    PairOutput o;
    int pair[3] = {2, 0, 1};
    o.result = f.sample.calc_d_sd_values(pair, run.run, o.dprime, o.r2, 0, 1);
    EXPECT_TRUE(f.sample.hw_table.empty());
    o.tables = run.result();
    if (!o.tables.empty()) {
        EXPECT_EQ(run.out().precision(), 8); // left so after the tables
    }
    o.batch = run.values();
    return o;
}

const char* const kHeader2 = "  Locus0\\Locus1|       G|       T|\n";

// Tables 1 and 2 of sites 0 (A, C) and 1 (G, T) from their row lines.
std::string count_tables(const std::string& observed, const std::string& expected) {
    return "\n  1: Observed contingency table\n\n"
           "  Locus0\\Locus1|   G|   T|\n" +
           observed + "\n  2: Expected table\n\n" + kHeader2 + expected;
}

// Tables 3 to 6 of those sites from the row lines of each.
std::string value_tables(const std::vector<std::string>& rows) {
    static const char* const titles[] = {
        "\n 3: Table of disequilibrium values (D=pab-pa*pb) for all two-locus haplotypes\n\n",
        "\n 4: Table of standardized disequilibrium values (D'=D/Dmax)\n\n",
        "\n 4: Table of standardized disequilibrium values (r2)\n\n",
        "\n 5: Table of Chi-square values ( Chi2=sqr(D)*n/(pa*(1-pa)*pb*(1-pb)) )\n\n",
        "\n 6: Table of Chi-square P values (1 d.f.)\n\n"};
    std::string out;
    for (size_t k = 0; k < rows.size(); ++k) {
        out += std::string(titles[k]) + kHeader2 + rows[k];
    }
    return out;
}

} // namespace

// Counts 10, 0 / 0, 10: N = 20, every p 0.5, D = +-0.25, |D'| = 1, r2 = 1,
// chi-square 20 and its P (about 7.7e-6) in every cell.
TEST(LinkageMeasures, CompleteDisequilibrium) {
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    two_sites(f, {{"AG", 10}, {"CT", 10}});
    const PairOutput o = pair_tables(f);
    EXPECT_EQ(o.result, 1);
    const std::string expected = count_tables("              A|  10|   0|   10\n"
                                              "              C|   0|  10|   10\n"
                                              "               |  10|  10|\n"
                                              "  Total number of gametes : 20\n",
                                              "              A|    5.00|    5.00|\n"
                                              "              C|    5.00|    5.00|\n") +
                                 value_tables({"              A|  0.2500| -0.2500|\n"
                                               "              C| -0.2500|  0.2500|\n",
                                               "              A|  1.0000| -1.0000|\n"
                                               "              C| -1.0000|  1.0000|\n",
                                               "              A|  1.0000|  1.0000|\n"
                                               "              C|  1.0000|  1.0000|\n",
                                               "              A| 20.0000| 20.0000|\n"
                                               "              C| 20.0000| 20.0000|\n",
                                               "              A|  0.0000|  0.0000|\n"
                                               "              C|  0.0000|  0.0000|\n"});
    EXPECT_EQ(o.tables, expected);
    // P of a chi-square of 20 with 1 d.f.: erfc(sqrt(10)).
    EXPECT_NEAR(Prob_of_chi_sq(1.0F, 20.0F), std::erfc(std::sqrt(10.0)), 1e-7);
    EXPECT_NEAR(std::erfc(std::sqrt(10.0)), 7.7e-6, 0.05e-6);
    EXPECT_EQ(o.batch, "head\t  0.250\t  1.000\t  1.000\t  1.000\t  1.000\t  1.000\n");
}

// Counts 5, 5 / 5, 5: no disequilibrium anywhere; P 1.
TEST(LinkageMeasures, NoDisequilibrium) {
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    two_sites(f, {{"AG", 5}, {"AT", 5}, {"CG", 5}, {"CT", 5}});
    const PairOutput o = pair_tables(f);
    const std::string zeros = "              A|  0.0000|  0.0000|\n"
                              "              C|  0.0000|  0.0000|\n";
    const std::string expected = count_tables("              A|   5|   5|   10\n"
                                              "              C|   5|   5|   10\n"
                                              "               |  10|  10|\n"
                                              "  Total number of gametes : 20\n",
                                              "              A|    5.00|    5.00|\n"
                                              "              C|    5.00|    5.00|\n") +
                                 value_tables({zeros, zeros, zeros, zeros,
                                               "              A|  1.0000|  1.0000|\n"
                                               "              C|  1.0000|  1.0000|\n"});
    EXPECT_EQ(o.tables, expected);
    EXPECT_EQ(o.batch, "head\t  0.000\t  0.000\t  0.000\t  0.000\t  0.000\t  0.000\n");
}

// Counts 6, 2 / 1, 3 (N 12): D = 6/12 - (8/12)(7/12) = 1/9 in cell (A,G);
// Dmax = min(8/12 x 5/12, 4/12 x 7/12) = 7/36, D' = 4/7; r2 = (1/81) /
// ((8/12)(4/12)(7/12)(5/12)) = 8/35; chi-square 12 r2 = 96/35, P =
// erfc(sqrt(48/35)). In a 2 x 2 table every cell has the same |D'| and r2,
// so the weighted sums equal them; the last cell (C,T) has D = +1/9.
TEST(LinkageMeasures, HandWorkedTwoByTwo) {
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    two_sites(f, {{"AG", 6}, {"AT", 2}, {"CG", 1}, {"CT", 3}});
    {
        LinkageCollector collector(true);
        const PairOutput o = pair_tables(f);
        EXPECT_NEAR(o.dprime, 4.0 / 7.0, 1e-12);
        EXPECT_NEAR(o.r2, 8.0 / 35.0, 1e-12);
        std::ostringstream cells;
        cells.setf(std::ios::fixed);
        cells.precision(4);
        cells << "              A|" << std::setw(8) << 1.0 / 9.0 << "|" << std::setw(8)
              << -1.0 / 9.0 << "|\n";
        EXPECT_NE(o.tables.find(cells.str()), std::string::npos);
        std::ostringstream dprime;
        dprime.setf(std::ios::fixed);
        dprime.precision(4);
        dprime << "              C|" << std::setw(8) << -4.0 / 7.0 << "|" << std::setw(8)
               << 4.0 / 7.0 << "|\n";
        EXPECT_NE(o.tables.find(dprime.str()), std::string::npos);
        std::ostringstream chi2;
        chi2.setf(std::ios::fixed);
        chi2.precision(4);
        chi2 << "              A|" << std::setw(8) << 96.0 / 35.0 << "|" << std::setw(8)
             << 96.0 / 35.0 << "|\n";
        EXPECT_NE(o.tables.find(chi2.str()), std::string::npos);
        std::ostringstream p;
        p.setf(std::ios::fixed);
        p.precision(4);
        p << "              C|" << std::setw(8) << std::erfc(std::sqrt(48.0 / 35.0)) << "|";
        EXPECT_NE(o.tables.find(p.str()), std::string::npos) << o.tables;
        // D, D', D'_H, r = sqrt(8/35), r2, r2_H.
        EXPECT_EQ(o.batch, "head\t  0.111\t  0.571\t  0.571\t  0.478\t  0.229\t  0.229\n");
        // Sites 0 and 1 are adjacent and the flanking pair.
        EXPECT_EQ(SumStat.adj_Dprime_.GetItemsInContainer(), 1);
        EXPECT_NEAR(SumStat.adj_Dprime_[0], 4.0 / 7.0, 1e-12);
        EXPECT_NEAR(SumStat.flank_R2_[0], 8.0 / 35.0, 1e-12);
    }
    // Without the collector's switches the out-values stay as they were.
    const PairOutput o = pair_tables(f);
    EXPECT_EQ(o.dprime, 0.0);
    EXPECT_EQ(o.r2, 0.0);
}

// An allele of frequency 0 in the pair's table (an entry of count 0): its
// D', r2, chi-square and P cells show "*" and stay out of the weighted sums.
TEST(LinkageMeasures, AlleleOfFrequencyZeroShowsStars) {
    CapturedLog log;
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    two_sites(f, {{"AG", 6}, {"AT", 2}, {"CG", 1}, {"CT", 3}, {"GG", 0}});
    const PairOutput o = pair_tables(f);
    const std::string star_row = "              G|       *|\n";
    EXPECT_NE(o.tables.find("              G|   0|   0|   0\n"), std::string::npos);
    EXPECT_NE(o.tables.find("              G|  0.0000|  0.0000|\n"), std::string::npos); // D
    size_t stars = 0;
    for (size_t at = o.tables.find("              G|       *|       *|\n"); at != std::string::npos;
         at = o.tables.find("              G|       *|       *|\n", at + 1)) {
        ++stars;
    }
    EXPECT_EQ(stars, 4u); // D', r2, chi-square and P
    EXPECT_EQ(o.tables.find("nan"), std::string::npos);
    EXPECT_EQ(o.tables.find("inf"), std::string::npos);
    // The last cell (G,T) has no D' (D stands for it) nor r; the weighted
    // sums keep the four defined cells of the 2 x 2 part: 4/7 and 8/35.
    EXPECT_EQ(o.batch, "head\t  0.000\t  0.000\t  0.571\t  0.000\t  0.000\t  0.229\n");
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::calc_d_sd_values()", 105}}), "");
}

// Without D values: the observed and expected tables only, and the batch
// line is ended all the same; a pair without a table prints nothing and
// ends its line too.
TEST(LinkageMeasures, BatchLineEndedOnEveryPath) {
    {
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        two_sites(f, {{"AG", 6}, {"CT", 3}});
        const PairOutput o = pair_tables(f, 0);
        EXPECT_NE(o.tables.find("  2: Expected table"), std::string::npos);
        EXPECT_EQ(o.tables.find(" 3: Table"), std::string::npos);
        EXPECT_EQ(o.batch, "head\t\n");
    }
    {
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        two_sites(f, {{"AG", 6}, {"AT", 3}}); // one allele at site 0
        const PairOutput o = pair_tables(f);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.tables, "");
        EXPECT_EQ(o.batch, "head\t\n");
        EXPECT_EQ(compare_reports(log, {}), "");
    }
    {
        // Site 1 is missing from the second definition: ERROR 60 from the
        // table builder and WARNING 155, nothing printed.
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.add("a", "AG", 2);
        f.add("b", "C", 2);
        const PairOutput o = pair_tables(f);
        EXPECT_EQ(o.tables, "");
        EXPECT_EQ(o.batch, "head\t\n");
        EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::make_all_table()", 60},
                                        {"WARNING", "PopGenetics::calc_d_sd_values", 155}}),
                  "");
    }
}

// Allele names longer than 3 characters widen tables 1 and 2 by the whole
// name length, tables 3 to 6 by the excess over 3 (with one more decimal
// per character of width).
TEST(LinkageMeasures, LongAlleleNamesWidenTheCells) {
    PopGeneticsFixture f(STANDARD, ';');
    f.sample.pop_name() = "S";
    f.add("a", "12345;x", 3);
    f.add("b", "7;y", 1);
    ASSERT_EQ(f.sample.compare_haplotypes(), 1);
    const std::string text = pair_tables(f).tables;
    // w = 5: cells of 6, 10 and (5 - 3) + 5 = 7 with 3 decimals.
    EXPECT_NE(text.find("  Locus0\\Locus1|     x|     y|\n"
                        "          12345|     3|     0|   3\n"),
              std::string::npos);
    EXPECT_NE(text.find("  Locus0\\Locus1|         x|         y|\n"
                        "          12345|      2.25|      0.75|\n"),
              std::string::npos);
    EXPECT_NE(text.find("  Locus0\\Locus1|      x|      y|\n"
                        "          12345|  0.188| -0.188|\n"),
              std::string::npos);
}
