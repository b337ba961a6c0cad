// The per-sample driver of RFLP samples. Expected numbers from the published
// formulas, worked out as for the DNA driver (see popdna_driver_test.cpp).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "datatypes/haplotypic_driver.h"
#include "datatypes/poprflp.h"
#include "foundation/errors.h"
#include "support/captured_log.h"
#include "support/driver_run.h"
#include "support/popgen_samples.h"
#include "support/reports.h"
#include "support/text_order.h"

namespace {

using RflpFixture = SampleFixtureOf<PopulRFLP>;

// r1: 5 copies, 4 haplotypes; site differences at sites 1 and 5, a deletion
// at site 2, one copy missing at site 5 (20 %, usable under 25 %). With the
// deletion weight 0.5 truncated to 0 the deletion does not count in the
// distances: pairs at 0, 2, 0, 2, 0, 1 differences, pi = 7/10.
void fill_r1(RflpFixture& f) {
    f.sample.pop_name() = my_string("r1");
    f.sample.pop_index() = 0;
    f.add("h1", "01101", 2);
    f.add("h2", "0-101", 1);
    f.add("h3", "11100", 1);
    f.add("h4", "0110?", 1);
}

// r2: three copies, all different (k = n); pairs at 2, 1 and 3, pi = 2.
void fill_r2(RflpFixture& f) {
    f.sample.pop_name() = my_string("r2");
    f.sample.pop_index() = 1;
    f.add("h1", "01101", 1);
    f.add("h3", "11100", 1);
    f.add("h5", "01111", 1);
}

std::string locus_table(const char* rows, const char* means) {
    return locus_table_head() + rows + rule_of(49, '-') + "\n" + means + rule_of(49, '-') + "\n\n";
}

const char* const kR1Standard =
    "No. of gene copies       : 5"
    "\nNo. haplotypes           : 4"
    "\nNo. of loci              : 5"
    "\nNo. of usable loci       : 5 loci with less than 25.00 % missing data"
    "\nNo. of polymorphic sites : 3\n";
const char* const kR1Loci = "     1         5         2   0.40000\n"
                            "     2         5         2   0.40000\n"
                            "     5         4         2   0.50000\n";
const char* const kR1Means = "  Mean     4.667     2.000   0.43333\n"
                             "  s.d.     0.577     0.000   0.05774\n";
const char* const kR1Diversity = "\nHaplotype-level computations\n"
                                 "----------------------------\n"
                                 "\nSum of square freqs.     :  0.2800"
                                 "\nGene diversity           :  0.9000 +/-  0.1610\n\n"
                                 "(Standard deviation is for the sampling process)\n";
const char* const kR1Molecular =
    "Sample size                                  : 5.0000\n"
    "No. of haplotypes                            : 4\n"
    "\nAllowed level of missing data                : 25.0000 %"
    "\nNumber of observed indels                    : 1"
    "\nNumber of polymorphic sites                  : 3"
    "\nNumber of usable nucleotide sites            : 5\n\n"
    "\nDistance method : Pairwise difference"
    "\nMean number of pairwise differences           :     0.700000 +/-     0.622544\n"
    "\nAverage gene diversity over loci              :     0.140000 +/-     0.145556\n\n"
    "(Standard deviations are for both sampling and stochastic processes)\n"
    "\n       Theta(Hom) :     7.708589"
    "\n  S.D. Theta(Hom) :    15.156825\n"
    "\n         Theta(k) :     7.106196"
    "\n95 % confidence interval limits for theta(k) : [   1.543427,  33.076371 ]\n"
    "\n         Theta(S) :     0.960000"
    "\n    S.D. Theta(S) :     0.758032\n"
    "\n        Theta(Pi) :     0.700000"
    "\n   S.D. Theta(Pi) :     0.727782\n";
const char* const kR1Frequencies = "\nHaplotype database content:\n\n"
                                   "  No.     Freq.      s.d.    Haplotype:\n"
                                   "    1  0.400000  0.244949    01101\n"
                                   "    2  0.200000  0.200000    0-101\n"
                                   "    3  0.200000  0.200000    11100\n"
                                   "    4  0.200000  0.200000    0110?\n";

const char* const kR2Standard =
    "No. of gene copies       : 3"
    "\nNo. haplotypes           : 3"
    "\nNo. of loci              : 5"
    "\nNo. of usable loci       : 5 loci with less than 25.00 % missing data"
    "\nNo. of polymorphic sites : 3\n";
const char* const kR2Loci = "     1         3         2   0.66667\n"
                            "     4         3         2   0.66667\n"
                            "     5         3         2   0.66667\n";
const char* const kR2Means = "  Mean     3.000     2.000   0.66667\n"
                             "  s.d.     0.000     0.000   0.00000\n";
const char* const kR2Diversity = "\nHaplotype-level computations\n"
                                 "----------------------------\n"
                                 "\nSum of square freqs.     :  0.3333"
                                 "\nGene diversity           :  1.0000 +/-  0.2722\n\n"
                                 "(Standard deviation is for the sampling process)\n";
const char* const kR2Molecular =
    "Sample size                                  : 3.0000\n"
    "No. of haplotypes                            : 3\n"
    "\nAllowed level of missing data                : 25.0000 %"
    "\nNumber of observed indels                    : 0"
    "\nNumber of polymorphic sites                  : 3"
    "\nNumber of usable nucleotide sites            : 5\n\n"
    "\nDistance method : Pairwise difference"
    "\nMean number of pairwise differences           :     2.000000 +/-     1.511858\n"
    "\nAverage gene diversity over loci              :     0.400000 +/-     0.377124\n\n"
    "(Standard deviations are for both sampling and stochastic processes)\n"
    "\nUnable to compute theta(Hom) and theta(k) when all gene copies are different\n"
    "\n         Theta(S) :     2.000000"
    "\n    S.D. Theta(S) :     1.511858\n"
    "\n        Theta(Pi) :     2.000000"
    "\n   S.D. Theta(Pi) :     1.885618\n";
const char* const kR2Frequencies = "\nHaplotype database content:\n\n"
                                   "  No.     Freq.      s.d.    Haplotype:\n"
                                   "    1  0.333333  0.333333    01101\n"
                                   "    2  0.333333  0.333333    11100\n"
                                   "    3  0.333333  0.333333    01111\n";

TEST(RflpDriver, TwoSamplesWriteTheirSectionsAndBatchLines) {
    DriverRun r(RFLP);
    r.run.TaskNumber =
        TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_HAPLOTYPE_FREQUENCIES;
    r.run.ComputeTheta = 15;
    r.run.DeletionWeight = 0.5;
    r.run.AllowedLevelOfMissingData = 0.25;
    RflpFixture one(RFLP, LOCUS_SEPARATOR_NONE);
    fill_r1(one);
    RflpFixture two(RFLP, LOCUS_SEPARATOR_NONE);
    fill_r2(two);
    CapturedLog log;
    one.sample.test_methods(r.run);
    two.sample.test_methods(r.run);

    const std::string expected =
        sample_heading("r1", 0) + standard_heading("r1") + kR1Standard +
        locus_table(kR1Loci, kR1Means) + kR1Diversity + molecular_heading("r1") + kR1Molecular +
        frequency_heading("r1") + kR1Frequencies + sample_heading("r2", 1) +
        standard_heading("r2") + kR2Standard + locus_table(kR2Loci, kR2Means) + kR2Diversity +
        molecular_heading("r2") + kR2Molecular + frequency_heading("r2") + kR2Frequencies;
    EXPECT_EQ(r.document(), expected);

    // RFLP samples write the gene-diversity line and the head of the
    // allele-frequency line, nothing else.
    EXPECT_EQ(r.batch("gen_div.sum"), "\"proj.vxp\"\t\"r1\"\t5\t4\t5\t5\t3\t0.900000\n"
                                      "\"proj.vxp\"\t\"r2\"\t3\t3\t5\t5\t3\t1.000000\n");
    EXPECT_EQ(r.batch("nucl_comp.sum"), "");
    EXPECT_EQ(r.batch("mold_div.sum"), "");
    EXPECT_EQ(r.batch("theta.sum"), "");
    // The allele frequencies of each site, counted by hand (the deletion and
    // the missing copy as alleles of their own).
    EXPECT_EQ(r.batch("allele_freqs.sum"),
              "\"proj.vxp\"\t\tSample \"r1\"\tLocus_1\t0.8\t0.2\tLocus_2\t0.8\t0.2\tLocus_3\t1"
              "\tLocus_4\t1\tLocus_5\t0.6\t0.2\t0.2\n"
              "\"proj.vxp\"\t\tSample \"r2\"\tLocus_1\t0.666667\t0.333333\tLocus_2\t1\tLocus_3\t1"
              "\tLocus_4\t0.666667\t0.333333\tLocus_5\t0.666667\t0.333333\n");

    EXPECT_TRUE(has_line(log, "\tComputing molecular diversity..."));
    EXPECT_TRUE(has_line(log, "\tComputing  haplotype frequencies ..."));
    EXPECT_TRUE(has_line(log, "\tdone!"));
    EXPECT_TRUE(has_line(log, "\t\t\tComputing BMat ..."));
    EXPECT_EQ(log.count("#["), 0) << log.text();
}

// r2: three different haplotypes over 3 segregating sites, n = 3: pi = 2,
// S = 3, a1 = 1.5, theta(S) = 2, D = (2 - 3/1.5) / ... = 0 (Tajima 1989). The simulated
// samples are binary sites read back as RFLP haplotypes.
TEST(RflpDriver, TajimaAndFuRunTheirSimulationsOnBinarySites) {
    DriverRun r(RFLP);
    r.run.TaskNumber = TASK_TAJIMA | TASK_FU_FS;
    r.run.NumSimulFuTest = 5;
    r.run.AllowedLevelOfMissingData = 0.25;
    RflpFixture f(RFLP, LOCUS_SEPARATOR_NONE);
    fill_r2(f);
    CapturedLog log;
    // The warnings go to the document too, as in a run.
    E.set_result_file(r.run.ofs());
    f.sample.test_methods(r.run);
    E.set_result_file(nullptr);
    const std::string doc = r.document();
    for (const char* part :
         {"No. of segregating sites (S)          :        3\n",
          "Mean No. of pairwise differences (Pi) :   2.0000",
          "\nDistance method                       : Pairwise difference (no "
          "Gamma correction)\nTajima's D                            :   0.0000\n",
          "\nNo. of simulations                    :        5",
          "\nObs. Theta(S)                         :  2.00000",
          "Original No. of alleles(k)   :           3\n",
          "\nNo. of simulations           :           5"}) {
        EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
    }
    // With n = 3 every simulated D is 0 (each segregating site a singleton:
    // pi = theta(S)), so their variance is 0 and their s.d. 0, with no
    // warning.
    EXPECT_EQ(log.text().find("negative sqrt"), std::string::npos) << log.text();
    EXPECT_EQ(doc.find("negative sqrt"), std::string::npos) << doc;
    EXPECT_EQ(log.count("#[ERROR"), 0) << log.text();
    EXPECT_NE(doc.find("\nS.D. D                                :  0.00000\n"), std::string::npos)
        << doc;
    EXPECT_TRUE(in_order(doc, {"Tajima's D                            :   0.0000\n",
                               "\nNo. of simulations                    :        5",
                               "\nMean D                                :  0.00000\n"}))
        << doc;
    for (const std::string& text : split_lines(doc)) {
        const std::size_t mark = text.find("#[");
        EXPECT_TRUE(mark == std::string::npos || mark == 1) << text;
    }
    EXPECT_TRUE(has_line(log, "\tComputing Tajima's D ..."));
    const std::string line = r.batch("tajima.sum");
    const std::string head = "\"proj.vxp\"\t\"r2\"\t3\t3\t2.000000\t2.000000\t0.000000\t";
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - 3), "\t5\n");
}

// The s.d. of simulated values, which Tajima's and Fu's tests of DNA and
// RFLP samples share: equal values give 0 without a warning, also where the
// two sums leave a variance a little below 0 by their rounding; a variance
// below 0 beyond that rounding (sums that no values give) or not a number
// gives 0 with WARNING 180 at the place given, and none without one.
TEST(SimulatedMoments, StandardDeviationOfSimulatedValues) {
    struct Case {
        const char* what;
        std::vector<double> values; // added one by one
        double sum;                 // else, the sums themselves, over `n` values
        double squares;
        int n;
        double sd;
        bool warned;
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"three D of 0", {0.0, 0.0, 0.0}, 0, 0, 3, 0.0, false},
        // 0.03 - 0.09 / 3 comes out at -3.5e-18.
        {"three equal values whose sums round below 0", {0.1, 0.1, 0.1}, 0, 0, 3, 0.0, false},
        {"a hundred equal values", std::vector<double>(100, 0.7), 0, 0, 100, 0.0, false},
        // Mean 2, squared deviations 1 + 0 + 1 over 2.
        {"1, 2 and 3", {1.0, 2.0, 3.0}, 0, 0, 3, 1.0, false},
        {"one value", {5.0}, 0, 0, 1, 0.0, false},
        // 1 - 9 / 3 = -2: no values have these sums.
        {"sums of no values", {}, 3.0, 1.0, 3, 0.0, true},
        {"a value not a number", {1.0, kNaN, 2.0}, 0, 0, 3, 0.0, true},
    };
    const char* const place = "PopulRFLP::test_methods#Tajima's test()";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedMoments m;
        for (double v : c.values) {
            m.add(v);
        }
        if (c.values.empty()) {
            m.sum = c.sum;
            m.squares = c.squares;
        }
        for (const char* at : {place, static_cast<const char*>(nullptr)}) {
            CapturedLog log;
            EXPECT_NEAR(m.standard_deviation(c.n, at), c.sd, 1e-12);
            std::vector<ExpectedReport> expected;
            if (c.warned && at != nullptr) {
                expected.push_back(
                    {"WARNING", place,
                     static_cast<int>(MessageCode::ATTEMPT_TO_COMPUTE_NEGATIVE_SQRT)});
            }
            EXPECT_EQ(compare_reports(log, expected), "") << (at != nullptr ? at : "no place");
        }
    }
}

// A sample of one gene copy runs no simulation of Tajima's test, and leaves
// the document as the simulation lines of a sample of pairs leave it: the
// sample after it prints its molecular diversity section as it does after
// such a sample, its sample size and level of missing data with the 5
// decimals of those lines.
TEST(RflpDriver, TheSampleAfterASampleOfOneGeneCopyPrintsAsItWouldWithoutIt) {
    const auto sections_of_r2 = [](bool after_one_copy) {
        DriverRun r(RFLP);
        r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY | TASK_TAJIMA;
        r.run.NumSimulFuTest = 5;
        r.run.AllowedLevelOfMissingData = 0.25;
        RflpFixture one(RFLP, LOCUS_SEPARATOR_NONE);
        fill_r1(one);
        RflpFixture single(RFLP, LOCUS_SEPARATOR_NONE);
        single.sample.pop_name() = my_string("single");
        single.sample.pop_index() = 2;
        single.add("h1", "01101", 1);
        RflpFixture two(RFLP, LOCUS_SEPARATOR_NONE);
        fill_r2(two);
        CapturedLog log;
        one.sample.test_methods(r.run);
        if (after_one_copy) {
            single.sample.test_methods(r.run);
        }
        two.sample.test_methods(r.run);
        const std::string doc = r.document();
        if (after_one_copy) {
            EXPECT_NE(doc.find("Tajima's D not computed: a sample of one gene copy"),
                      std::string::npos)
                << doc;
        }
        // Its molecular diversity section, up to its Tajima's test, whose
        // simulations draw after those of the samples before it.
        return sample_part(doc, "r2", 1, "== Tajima's test");
    };
    const std::string without = sections_of_r2(false);
    EXPECT_EQ(sections_of_r2(true), without);
    EXPECT_TRUE(in_order(without, {"Sample size                                  : 3.00000\n",
                                   "\nAllowed level of missing data                : 25.00000 %"}))
        << without;
}

// r2's three pairs differ at 1, 2 and 3 sites. The RFLP member prints its
// own table and names the method in the summary lines, in the distance
// column before the gamma column, as the headers of the files name them.
TEST(RflpDriver, MismatchTableAndLines) {
    DriverRun r(RFLP);
    r.run.TaskNumber = TASK_MISMATCH;
    r.run.AllowedLevelOfMissingData = 0.25;
    RflpFixture f(RFLP, LOCUS_SEPARATOR_NONE);
    fill_r2(f);
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_NE(doc.find("Distance method : Pairwise difference\n\n"
                       "  #Diff.   Count  Exp. Count\n"
                       "  ------   -----  ----------\n"
                       "       0       0"),
              std::string::npos)
        << doc;
    EXPECT_EQ(r.batch("mismatch.sum"),
              "\"proj.vxp\"\t\"r2\"\tPairwise difference\t inf\t0\t1\t1\t1\t\n");
    EXPECT_EQ(r.batch("only_mismatch_sp.txt"), "\"proj.vxp\"\t\"r2\"\t0\t1\t1\t1\t\n");
    EXPECT_EQ(r.batch("mismatch_sp4.sum"), "\"proj.vxp\"\t\"r2\"\tPairwise difference\t inf\t\n");
}

// No site has few enough missing copies (each misses 1 of 3, above the
// allowed 5 %): the sample uses none, so no matrix is computed (and none
// refused), the mean number of pairwise differences, the gene diversity over
// loci and the theta estimators that compare the copies show "N.A.", and one
// WARNING names the sample, where an ERROR said only that no matrix could be
// computed.
TEST(RflpDriver, NoDiversityWithoutAUsableSite) {
    DriverRun r(RFLP);
    r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
    r.run.ComputeTheta = 2 | 8;
    RflpFixture f(RFLP, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("gaps");
    f.add("h1", "0?", 1);
    f.add("h2", "?1", 1);
    f.add("h3", "10", 1);
    CapturedLog log;
    f.sample.test_methods(r.run);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "SectionRunner::compares_no_locus()",
                                     static_cast<int>(MessageCode::NO_LOCUS_USED_BY_SAMPLE)}}),
              "");
    EXPECT_TRUE(log.text().find("\tsample \"gaps\" uses none of its 2 sites") != std::string::npos)
        << log.text();
    const std::string doc = r.document();
    EXPECT_TRUE(in_order(
        doc, {"\nNumber of usable nucleotide sites            : 0\n",
              "\nMean number of pairwise differences           :         N.A. +/-         N.A.\n",
              "\nAverage gene diversity over loci              :         N.A. +/-         N.A.\n",
              "\n         Theta(S) :         N.A.\n    S.D. Theta(S) :         N.A.\n",
              "\n        Theta(Pi) :         N.A.\n   S.D. Theta(Pi) :         N.A.\n"}))
        << doc;
}

} // namespace
