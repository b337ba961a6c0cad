// The neutrality-test table of the within-sample summary: its gate, its four
// blocks with their labels and "N.A." rules, and the Tajima's D and Fu's FS
// values handed to the batch collector. Expected numbers worked out by hand
// from the values set below.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "foundation/meansd.h"
#include "support/summary_run.h"
#include "support/summary_text.h"

namespace {

constexpr int kAllTests = 64 | 128 | 256 | 16384;

// Three DNA samples whose test results are set here. N3's expected F,
// Tajima's D P-value and Fu's FS P-value were not computed (-1). pi() and
// sample_homozygosity() hold what a later computation left there (Fu's
// test counts the indels in pi): the blocks show the values of their tests.
void three_dna_samples(SummaryRun& r) {
    const char* names[] = {"N1", "N2", "N3"};
    const double genes[] = {10, 12, 8.5};
    const int haplotypes[] = {4, 5, 3};
    const double obs_f[] = {0.3, 0.4, 0.5};
    const double exp_f[] = {0.2, 0.25, -1};
    const double p_f[] = {0.5, 0.6, 0.7};
    const double p_exact[] = {0.05, 0.1, 0.15};
    const double homozygosity[] = {0.3, 0.4, 0.5};
    const double exp_alleles[] = {3.5, 4.0, 4.5};    // Chakraborty's test
    const double fu_exp_alleles[] = {2.5, 3.0, 3.5}; // Fu's
    const double p_k[] = {0.2, 0.3, 0.4};
    const int S[] = {3, 3, 0};
    const double pi[] = {1.5, 2.25, 0.0};
    const double D[] = {-1.2, 0.3, 0.0};
    const double p_D[] = {0.1, 0.6, -1};
    const double FS[] = {-2.5, 1.0, 0.0};
    const double p_FS[] = {0.02, 0.6, -1};
    for (size_t k = 0; k < 3; ++k) {
        auto& p = r.add<PopulDNA>(names[k]);
        p.nb_genes() = genes[k];
        p.nb_haplo_entries = haplotypes[k];
        p.obs_F() = obs_f[k];
        p.exp_F() = exp_f[k];
        p.p_homoz_test() = p_f[k];
        p.p_exact_neutr_tst() = p_exact[k];
        p._chakrabortyHomozygosity = homozygosity[k];
        p.sample_homozygosity() = 0.0;
        p._chakrabortyExpNumAlleles = exp_alleles[k];
        p._fuExpNumAlleles = fu_exp_alleles[k];
        p._pChakraborty = p_k[k];
        p._numSubstSites = S[k];
        p._tajimaPi = pi[k];
        p._pi = pi[k] + 7.0;
        p._tajimaD = D[k];
        p._pTajimaD = p_D[k];
        p._thetaPi = pi[k];
        p._fusFS = FS[k];
        p._pFusFS = p_FS[k];
        p._fusFSComputed = true;
    }
}

std::vector<double> values(const MY_TArrayAsVector<double>& a) {
    std::vector<double> out;
    for (int i = 0; i < a.GetItemsInContainer(); ++i) {
        out.push_back(a[i]);
    }
    return out;
}

const std::string kSize =
    "              Sample size          10          12           8    10.16667     1.75594\n";
const std::string kAlleles =
    "No. of alleles(unchecked)           4           5           3     4.00000     1.00000\n";

TEST(SummaryNeutrality, FourBlocksInHtml) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | kAllTests; // the standard tables set the fixed notation first
    SumStat.MEAN_TAJIMAD = true;
    SumStat.SD_FUFS = true;
    three_dna_samples(r);
    const std::string doc = r.write();
    EXPECT_EQ(summary_section(doc, "neutests", false),
              summary_anchor("neutests", false) + "\n----------------\nNeutrality tests\n" +
                  dashes(85) + "               Statistics" + column_heads({"N1", "N2", "N3"}) +
                  "\n" + dashes(85) + "Ewens-Watterson test\n" + dashes(20) + kSize + kAlleles +
                  "         Observed F value     0.30000     0.40000     0.50000     0.40000     "
                  "0.10000\n"
                  "         Expected F value     0.20000     0.25000        N.A.        N.A.       "
                  " N.A.\n"
                  "      Watterson F p-value     0.50000     0.60000     0.70000     0.60000     "
                  "0.10000\n"
                  "  Slatkin's exact p-value     0.05000     0.10000     0.15000     0.10000     "
                  "0.05000\n"
                  "Chakraborty's test\n" +
                  dashes(18) + kSize + kAlleles +
                  "        Obs. homozygosity     0.30000     0.40000     0.50000     0.40000     "
                  "0.10000\n"
                  "      Exp. no. of alleles     3.50000     4.00000     4.50000     4.00000     "
                  "0.50000\n"
                  "     P(k or more alleles)     0.20000     0.30000     0.40000     0.30000     "
                  "0.10000\n"
                  "Tajima's D test\n" +
                  dashes(15) + kSize +
                  "                        S           3           3           0     2.00000     "
                  "1.73205\n"
                  "                       Pi     1.50000     2.25000     0.00000     1.25000     "
                  "1.14564\n"
                  "               Tajima's D    -1.20000     0.30000     0.00000    -0.30000     "
                  "0.79373\n"
                  "       Tajima's D p-value     0.10000     0.60000        N.A.        N.A.       "
                  " N.A.\n"
                  "Fu's FS test\n" +
                  dashes(12) + kAlleles +
                  "                 Theta_pi     1.50000     2.25000     0.00000     1.25000     "
                  "1.14564\n"
                  "      Exp. no. of alleles     2.50000     3.00000     3.50000     3.00000     "
                  "0.50000\n"
                  "                       FS    -2.50000     1.00000     0.00000    -0.50000     "
                  "1.80278\n"
                  "               FS p-value     0.02000     0.60000        N.A.        N.A.       "
                  " N.A.\n" +
                  dashes(85));
    ASSERT_EQ(SumStat.D_.GetItemsInContainer(), 3);
    EXPECT_EQ(SumStat.D_[0], -1.2);
    EXPECT_EQ(SumStat.Dsd_.GetItemsInContainer(), 0);
    ASSERT_EQ(SumStat.FS_.GetItemsInContainer(), 3);
    EXPECT_EQ(SumStat.FS_[2], 0.0);
    EXPECT_NEAR(SumStat.mean_D, -0.3, 1e-12);
    EXPECT_EQ(SumStat.sd_D, 0.0); // SD_TAJIMAD not set
    EXPECT_EQ(SumStat.mean_FS, 0.0);
    EXPECT_NEAR(SumStat.sd_FS, std::sqrt(3.25), 1e-12);
}

// Fu's test alone leaves "D_" as it was.
TEST(SummaryNeutrality, FuAloneKeepsTajimaArray) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 16384;
    three_dna_samples(r);
    (void)SumStat.D_.Add(9.0);
    (void)r.write();
    ASSERT_EQ(SumStat.D_.GetItemsInContainer(), 1);
    EXPECT_EQ(SumStat.D_[0], 9.0);
    EXPECT_EQ(SumStat.FS_.GetItemsInContainer(), 3);
}

// A sample whose Fs was not computed (N2: the driver leaves Fs 0 and its
// P-value -1) shows "N.A." in the FS row, and so do the row's mean and s.d.;
// the others keep their values.
TEST(SummaryNeutrality, FsNotComputedIsNotAvailable) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 16384;
    three_dna_samples(r);
    auto& n2 = r.at<PopulDNA>(1);
    n2._fusFS = 0.0;
    n2._pFusFS = -1.0;
    n2._fusFSComputed = false;
    const std::string table = summary_section(r.write(), "neutests", false);
    EXPECT_NE(table.find("                       FS    -2.50000        N.A.     0.00000        N.A."
                         "        N.A.\n"
                         "               FS p-value     0.02000        N.A.        N.A.        N.A."
                         "        N.A.\n"),
              std::string::npos)
        << table;
    EXPECT_EQ(SumStat.FS_.GetItemsInContainer(), 3);
}

// A sample where no Fu's test is possible (one allele: its Fs is left 0 and
// not flagged as computed) has no Fs: "N.A.", left out of the row's mean and
// s.d., which are those of the others; one whose Fs was not computed makes
// them "N.A.". The collector gets NOT_COMPUTED (-1) for each "N.A.", and for
// a mean and s.d. shown as "N.A.". Fs -2.5 and 1: mean -0.75, s.d.
// sqrt(3.5^2 / 2) = 2.47487.
TEST(SummaryNeutrality, SampleWithoutFsTestIsLeftOutOfTheMean) {
    enum Fs { VALUE, NO_TEST, NOT_KNOWN };
    struct Case {
        const char* name;
        std::vector<Fs> fs;
        const char* row;
        std::vector<double> collected;
        MeanSd mean;
    };
    const double n = NOT_COMPUTED;
    const Case cases[] = {
        {"N3 of one allele",
         {VALUE, VALUE, NO_TEST},
         "    -2.50000     1.00000        N.A.    -0.75000     2.47487\n",
         {-2.5, 1.0, n},
         {-0.75, 3.5 / std::sqrt(2.0)}},
        {"N3 of one allele, N2 not computed",
         {VALUE, NOT_KNOWN, NO_TEST},
         "    -2.50000        N.A.        N.A.        N.A.        N.A.\n",
         {-2.5, n, n},
         {n, n}},
        {"every sample of one allele",
         {NO_TEST, NO_TEST, NO_TEST},
         "        N.A.        N.A.        N.A.        N.A.        N.A.\n",
         {n, n, n},
         {n, n}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryRun r(DNA, false);
        r.run.TaskNumber = 1 | 16384;
        SumStat.MEAN_FUFS = true;
        SumStat.SD_FUFS = true;
        three_dna_samples(r);
        for (int k = 0; k < 3; ++k) {
            auto& p = r.at<PopulDNA>(k);
            if (c.fs[k] != VALUE) {
                // What Fu's test leaves: Fs 0, no P-value.
                p._fusFS = 0.0;
                p._pFusFS = NOT_COMPUTED;
                p._fusFSComputed = false;
                p._fusFSNotPossible = c.fs[k] == NO_TEST;
            }
        }
        const std::string table = summary_section(r.write(), "neutests", false);
        EXPECT_NE(table.find("\n                       FS" + std::string(c.row)), std::string::npos)
            << table;
        EXPECT_EQ(values(SumStat.FS_), c.collected);
        EXPECT_NEAR(SumStat.mean_FS, c.mean.mean, 1e-12);
        EXPECT_NEAR(SumStat.sd_FS, c.mean.sd, 1e-12);
    }
}

// A sample of one gene copy (N3 made one here, with what its tests leave:
// no pi, no theta(pi), no Fs, no P-values, no expected F) shows "N.A." in
// every row of an index that divides by n - 1 and stays out of the mean and
// s.d., which are those of N1 and N2: D -1.2 and 0.3 (-0.45, 1.06066), its
// P-values 0.1 and 0.6 (0.35, 0.35355), pi 1.5 and 2.25 (1.875, 0.53033),
// Fs -2.5 and 1 (-0.75, 2.47487), its P-values 0.02 and 0.6 (0.31,
// 0.41012), expected F 0.2 and 0.25 (0.225, 0.03536).
TEST(SummaryNeutrality, SampleOfOneGeneCopyIsLeftOutOfTheMeans) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 64 | 128 | 16384;
    three_dna_samples(r);
    auto& n3 = r.at<PopulDNA>(2);
    n3.nb_genes() = 1.0;
    n3.nb_haplo_entries = 1;
    n3._tajimaPi = NOT_COMPUTED;
    n3._thetaPi = NOT_COMPUTED;
    n3._fusFSComputed = false;
    const std::string table = summary_section(r.write(), "neutests", false);
    for (const char* row :
         {"         Expected F value     0.20000     0.25000        N.A.     0.22500     0.03536\n",
          "                       Pi     1.50000     2.25000        N.A.     1.87500     0.53033\n",
          "               Tajima's D    -1.20000     0.30000        N.A.    -0.45000     1.06066\n",
          "       Tajima's D p-value     0.10000     0.60000        N.A.     0.35000     0.35355\n",
          "                 Theta_pi     1.50000     2.25000        N.A.     1.87500     0.53033\n",
          "                       FS    -2.50000     1.00000        N.A.    -0.75000     2.47487\n",
          "               FS p-value     0.02000     0.60000        N.A.     0.31000     "
          "0.41012\n"}) {
        EXPECT_NE(table.find(row), std::string::npos) << row << table;
    }
}

// A sample that uses none of its sites (N3 made one here, with what its
// tests leave: no pi, no theta(pi), no D, no Fs, no P-values) shows "N.A."
// in every row of a value that compares its gene copies at their sites and
// stays out of those rows' mean and s.d., which are those of N1 and N2, as
// for a sample of one gene copy; its S of 0, a count, stands: 3, 3 and 0,
// mean 2 and s.d. sqrt(3) = 1.73205.
TEST(SummaryNeutrality, SampleThatUsesNoSiteIsLeftOutOfTheMeans) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 64 | 16384;
    three_dna_samples(r);
    auto& n3 = r.at<PopulDNA>(2);
    n3._useSite = {0, 0, 0, 0};
    n3._tajimaPi = NOT_COMPUTED;
    n3._thetaPi = NOT_COMPUTED;
    n3._fuExpNumAlleles = NOT_COMPUTED;
    n3._fusFSComputed = false;
    n3._fusFSNotPossible = true;
    const std::string table = summary_section(r.write(), "neutests", false);
    for (const char* row :
         {"                        S           3           3           0     2.00000     1.73205\n",
          "                       Pi     1.50000     2.25000        N.A.     1.87500     0.53033\n",
          "               Tajima's D    -1.20000     0.30000        N.A.    -0.45000     1.06066\n",
          "       Tajima's D p-value     0.10000     0.60000        N.A.     0.35000     0.35355\n",
          "                 Theta_pi     1.50000     2.25000        N.A.     1.87500     0.53033\n",
          "      Exp. no. of alleles     2.50000     3.00000        N.A.     2.75000     0.35355\n",
          "                       FS    -2.50000     1.00000        N.A.    -0.75000     2.47487\n",
          "               FS p-value     0.02000     0.60000        N.A.     0.31000     "
          "0.41012\n"}) {
        EXPECT_NE(table.find(row), std::string::npos) << row << table;
    }
}

// Each test's rows show what that test gave: "N.A." where it gave none
// (N2's Chakraborty test, N3's Fu test), and the mean and s.d. over the
// others (homozygosity 0.3 and 0.5: 0.4, 0.14142; alleles 3.5 and 4.5: 4,
// 0.70711; 2.5 and 3: 2.75, 0.35355).
TEST(SummaryNeutrality, ExpectedAllelesOfEachTest) {
    SummaryRun r(DNA, false);
    r.run.TaskNumber = 1 | 256 | 16384;
    three_dna_samples(r);
    r.at<PopulDNA>(1)._chakrabortyExpNumAlleles = NOT_COMPUTED;
    r.at<PopulDNA>(1)._chakrabortyHomozygosity = NOT_COMPUTED;
    r.at<PopulDNA>(2)._fuExpNumAlleles = NOT_COMPUTED;
    const std::string table = summary_section(r.write(), "neutests", false);
    EXPECT_NE(table.find("Chakraborty's test\n" + dashes(18) + kSize + kAlleles +
                         "        Obs. homozygosity     0.30000        N.A.     0.50000     "
                         "0.40000     0.14142\n"
                         "      Exp. no. of alleles     3.50000        N.A.     4.50000     "
                         "4.00000     0.70711\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("      Exp. no. of alleles     2.50000     3.00000        N.A.     2.75000"
                         "     0.35355\n"
                         "                       FS"),
              std::string::npos)
        << table;
}

// The labels of the number of alleles: with the merging of identical
// haplotypes asked for, "Real no. of alleles", and for haplotypic data
// "Orig. no. of alleles". Frequency data are never merged: a sample shows
// its number as read there.
TEST(SummaryNeutrality, OriginalNumberOfAlleles) {
    SummaryRun r(FREQUENCY, false);
    r.run.TaskNumber = 1 | 128 | 64;
    r.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    for (const char* name : {"F1", "F2"}) {
        auto& p = r.add<PopulStandard>(name);
        p.nb_haplo_entries = 3;
    }
    r.at<PopulStandard>(1).nb_haplotypes_before_merge = 5;
    const std::string table = summary_section(r.write(), "neutests", false);
    EXPECT_NE(
        table.find("      Real no. of alleles           3           3     3.00000     0.00000\n"
                   "     Orig. no. of alleles           3           5     4.00000     1.41421\n"),
        std::string::npos)
        << table;
    // Only the Ewens-Watterson block: no Tajima block for frequency data.
    EXPECT_EQ(table.find("Tajima"), std::string::npos);

    // Genotypes of known phase: no "Orig." row.
    SummaryRun g(STANDARD, false);
    g.run.TaskNumber = 1 | 128;
    g.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    g.set_form(1);
    (void)g.add<PopulStandard>("G");
    const std::string genotypes = g.write();
    EXPECT_NE(genotypes.find("Real no. of alleles"), std::string::npos);
    EXPECT_EQ(genotypes.find("Orig. no."), std::string::npos);
}

// The gate: no table for microsatellites, for unphased genotypes, or for
// genotypes with RecessiveAllelesEM; only the header and two dash lines
// when no block applies.
TEST(SummaryNeutrality, Gate) {
    {
        SummaryRun r(MICROSAT, false);
        r.run.TaskNumber = kAllTests;
        (void)r.add<PopulMicrosat>("A");
        EXPECT_EQ(r.write().find("Neutrality"), std::string::npos);
    }
    for (int form : {1, 2}) {
        SummaryRun r(STANDARD, false);
        r.run.TaskNumber = kAllTests;
        r.run.RecessiveAllelesEM = form == 1 ? 1 : 0;
        r.set_form(form);
        (void)r.add<PopulStandard>("A");
        EXPECT_EQ(r.write().find("Neutrality"), std::string::npos) << form;
    }
    SummaryRun r(STANDARD, false);
    r.run.TaskNumber = 64;
    (void)r.add<PopulStandard>("A");
    EXPECT_EQ(summary_section(r.write(), "neutests", false),
              summary_anchor("neutests", false) + "\n----------------\nNeutrality tests\n" +
                  dashes(61) + "               Statistics" + column_heads({"A"}) + "\n" +
                  dashes(61) + dashes(61));
}

} // namespace
