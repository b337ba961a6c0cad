// The per-sample driver of DNA samples. The expected numbers were worked out
// by hand (and checked with a short script) from the published formulas:
// Nei's gene diversity and its sampling variance (Nei 1987, 8.12-8.13),
// Tajima's variance of the mean number of pairwise differences and of the
// nucleotide diversity (Tajima 1983, 1993), Watterson's theta with Tajima's
// variance, theta(pi), theta(H) from the expected homozygosity (Zouros 1979;
// s.d. by the delta method, the derivative taken numerically), theta(k) from
// E(K) = sum theta/(theta+i) and its 95 % interval from Ewens' distribution
// P(K = k) = |s(n,k)| theta^k / theta(theta+1)...(theta+n-1) with exact
// Stirling numbers (Ewens 1972).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datatypes/popdna.h"
#include "runenv/glbobj.h"
#include "support/captured_log.h"
#include "support/driver_run.h"
#include "support/genealogy_trees.h"
#include "support/popgen_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/text_order.h"

namespace {

using DnaFixture = SampleFixtureOf<PopulDNA>;

// pop1: 6 copies, 3 haplotypes; sites 1 and 6 transitions, site 4 a
// transversion. pi = 18/15 = 1.2.
void fill_pop1(DnaFixture& f) {
    f.sample.pop_name() = my_string("pop1");
    f.sample.pop_index() = 0;
    f.add("h1", "ACGTAC", 3);
    f.add("h2", "ACGTAT", 2);
    f.add("h3", "GCGAAC", 1);
}

// pop2: 5 copies, 4 haplotypes; a transversion at site 1, a deletion at
// site 3, one copy missing at site 6 (20 % > 5 %: the site is not usable).
// pi = 8/10 = 0.8 over 5 usable sites.
void fill_pop2(DnaFixture& f) {
    f.sample.pop_name() = my_string("pop2");
    f.sample.pop_index() = 1;
    f.add("h1", "ACGTAC", 2);
    f.add("h4", "AC-TAC", 1);
    f.add("h5", "ACGTA?", 1);
    f.add("h6", "TCGTAC", 1);
}

const char* const kPop1Text =
    "No. of gene copies       : 6"
    "\nNo. of sequences         : 3"
    "\nNo. of loci              : 6"
    "\nNo. of usable loci       : 6 loci with less than  5.00 % missing data"
    "\nNo. of polymorphic sites : 3\n";
const char* const kPop1Loci = "     1         6         2   0.33333\n"
                              "     4         6         2   0.33333\n"
                              "     6         6         2   0.53333\n";
const char* const kPop1Means = "  Mean     6.000     2.000   0.40000\n"
                               "  s.d.     0.000     0.000   0.11547\n";
const char* const kPop1Diversity = "\nHaplotype-level computations\n"
                                   "----------------------------\n"
                                   "\nSum of square freqs.     :  0.3889"
                                   "\nGene diversity           :  0.7333 +/-  0.1552\n\n"
                                   "(Standard deviation is for the sampling process)\n";
// Section 2 of pop1: the document holds fixed notation with 4 decimals
// from section 1, which the sample size and the weights take.
const char* const kPop1Molecular =
    "Sample size                                  : 6.0000\n"
    "No. of haplotypes                            : 3\n"
    "\nDeletion weight                              : 1.0000"
    "\nTransition weight                            : 1.0000"
    "\nTransversion weight                          : 1.0000"
    "\nAllowed level of missing data                : 5.0000 %"
    "\nNumber of observed transitions               : 2"
    "\nNumber of observed transversions             : 1"
    "\nNumber of substitutions                      : 3"
    "\nNumber of observed indels                    : 0"
    "\nNumber of polymorphic sites                  : 3"
    "\nNumber of observed sites with transitions    : 2"
    "\nNumber of observed sites with transversions  : 1"
    "\nNumber of observed sites with substitutions  : 3"
    "\nNumber of observed sites with indels         : 0"
    "\nNumber of observed nucleotide sites          : 6"
    "\nNumber of usable nucleotide sites            : 6\n"
    // C 10, T 7, A 12, G 7 of 36 nucleotides.
    "\nNucleotide composition (Relative values)"
    "\n   C : 27.78%"
    "\n   T : 19.44%"
    "\n   A : 33.33%"
    "\n   G : 19.44%"
    "\n   Total :100.00%\n\n"
    "\nDistance method                              : Pairwise difference (no Gamma correction)\n"
    "\nMean number of pairwise differences          :     1.200000 +/-     0.883176\n"
    "\nNucleotide diversity (average over loci)     :     0.200000 +/-     0.169967\n\n"
    "(Standard deviations are for both the sampling and the stochastic processes)\n"
    "\n       Theta(Hom) :     2.122354"
    "\n  S.D. Theta(Hom) :     1.785580\n"
    "\n         Theta(k) :     1.695769"
    "\n95 % confidence interval limits for theta(k) : [     0.426956,     6.599469 ]\n"
    "\n         Theta(S) :     1.313869"
    "\n    S.D. Theta(S) :     0.909766\n"
    "\n        Theta(Pi) :     1.200000"
    "\n   S.D. Theta(Pi) :     1.019804\n";
// Section 4: the frequencies take the 6 decimals the theta lines left.
const char* const kPop1Frequencies = "\nHaplotype database content:\n\n"
                                     "  No.     Freq.      s.d.    Haplotype:\n"
                                     "    1  0.500000  0.223607    ACGTAC\n"
                                     "    2  0.333333  0.210819    ACGTAT\n"
                                     "    3  0.166667  0.166667    GCGAAC\n";

const char* const kPop2Text =
    "No. of gene copies       : 5"
    "\nNo. of sequences         : 4"
    "\nNo. of loci              : 6"
    "\nNo. of usable loci       : 5 loci with less than  5.00 % missing data"
    "\nNo. of polymorphic sites : 2\n";
const char* const kPop2Loci = "     1         5         2   0.40000\n"
                              "     3         5         2   0.40000\n";
const char* const kPop2Means = "  Mean     5.000     2.000   0.40000\n"
                               "  s.d.     0.000     0.000   0.00000\n";
const char* const kPop2Diversity = "\nHaplotype-level computations\n"
                                   "----------------------------\n"
                                   "\nSum of square freqs.     :  0.2800"
                                   "\nGene diversity           :  0.9000 +/-  0.1610\n\n"
                                   "(Standard deviation is for the sampling process)\n";
const char* const kPop2Molecular =
    "Sample size                                  : 5.0000\n"
    "No. of haplotypes                            : 4\n"
    "\nDeletion weight                              : 1.0000"
    "\nTransition weight                            : 1.0000"
    "\nTransversion weight                          : 1.0000"
    "\nAllowed level of missing data                : 5.0000 %"
    "\nNumber of observed transitions               : 0"
    "\nNumber of observed transversions             : 1"
    "\nNumber of substitutions                      : 1"
    "\nNumber of observed indels                    : 1"
    "\nNumber of polymorphic sites                  : 2"
    "\nNumber of observed sites with transitions    : 0"
    "\nNumber of observed sites with transversions  : 1"
    "\nNumber of observed sites with substitutions  : 1"
    "\nNumber of observed sites with indels         : 1"
    "\nNumber of observed nucleotide sites          : 6"
    "\nNumber of usable nucleotide sites            : 5\n"
    // C 9, T 6, A 9, G 4 of 28 nucleotides (the gap and the missing site
    // are not nucleotides).
    "\nNucleotide composition (Relative values)"
    "\n   C : 32.14%"
    "\n   T : 21.43%"
    "\n   A : 32.14%"
    "\n   G : 14.29%"
    "\n   Total :100.00%\n\n"
    "\nDistance method                              : Pairwise difference (no Gamma correction)\n"
    "\nMean number of pairwise differences          :     0.800000 +/-     0.681462\n"
    "\nNucleotide diversity (average over loci)     :     0.160000 +/-     0.159332\n\n"
    "(Standard deviations are for both the sampling and the stochastic processes)\n"
    "\n       Theta(Hom) :     7.708589"
    "\n  S.D. Theta(Hom) :    15.156825\n"
    "\n         Theta(k) :     7.106196"
    "\n95 % confidence interval limits for theta(k) : [     1.543427,    33.076371 ]\n"
    "\n         Theta(S) :     0.480000"
    "\n    S.D. Theta(S) :     0.480000\n"
    "\n        Theta(Pi) :     0.800000"
    "\n   S.D. Theta(Pi) :     0.796660\n";
const char* const kPop2Frequencies = "\nHaplotype database content:\n\n"
                                     "  No.     Freq.      s.d.    Haplotype:\n"
                                     "    1  0.400000  0.244949    ACGTAC\n"
                                     "    2  0.200000  0.200000    AC-TAC\n"
                                     "    3  0.200000  0.200000    ACGTA?\n"
                                     "    4  0.200000  0.200000    TCGTAC\n";

std::string locus_table(const char* rows, const char* means) {
    return locus_table_head() + rows + rule_of(49, '-') + "\n" + means + rule_of(49, '-') + "\n\n";
}

TEST(DnaDriver, TwoSamplesWriteTheirSectionsAndBatchLines) {
    DriverRun r;
    r.run.TaskNumber =
        TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_HAPLOTYPE_FREQUENCIES;
    r.run.ComputeTheta = 15;
    DnaFixture one(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(one);
    DnaFixture two(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop2(two);
    CapturedLog log;
    one.sample.test_methods(r.run);
    two.sample.test_methods(r.run);

    const std::string expected =
        sample_heading("pop1", 0) + standard_heading("pop1") + kPop1Text +
        locus_table(kPop1Loci, kPop1Means) + kPop1Diversity + molecular_heading("pop1") +
        kPop1Molecular + frequency_heading("pop1") + kPop1Frequencies + sample_heading("pop2", 1) +
        standard_heading("pop2") + kPop2Text + locus_table(kPop2Loci, kPop2Means) + kPop2Diversity +
        molecular_heading("pop2") + kPop2Molecular + frequency_heading("pop2") + kPop2Frequencies;
    EXPECT_EQ(r.document(), expected);

    // Each column in one format on every line: the weights and the level
    // of missing data of "mold_div.sum" with 3 decimals also on the first
    // line (no format carried over from the line before), its diversity
    // columns with 6; "theta.sum" is never fixed.
    EXPECT_EQ(r.batch("gen_div.sum"), "\"proj.vxp\"\t\"pop1\"\t6\t3\t6\t6\t3\t0.733333\n"
                                      "\"proj.vxp\"\t\"pop2\"\t5\t4\t6\t5\t2\t0.900000\n");
    EXPECT_EQ(r.batch("nucl_comp.sum"),
              "\"proj.vxp\"\t\"pop1\"\t27.78\t19.44\t33.33\t19.44\t100.00\n"
              "\"proj.vxp\"\t\"pop2\"\t32.14\t21.43\t32.14\t14.29\t100.00\n");
    EXPECT_EQ(
        r.batch("mold_div.sum"),
        "\"proj.vxp\"\t\"pop1\"\t1.000\t1.000\t1.000\t0.050\t2\t1\t3\t0\t3\t6\t6\t#Diff\t inf\t"
        "1.200000\t0.200000\n"
        "\"proj.vxp\"\t\"pop2\"\t1.000\t1.000\t1.000\t0.050\t0\t1\t1\t1\t2\t6\t5\t#Diff\t inf\t"
        "0.800000\t0.160000\n");
    EXPECT_EQ(r.batch("theta.sum"),
              "\"proj.vxp\"\t\"pop1\"\t2.12235\t(Hom)\t1.69577\t(k)\t1.31387\t(S)\t1.2\t(Pi)\t\n"
              "\"proj.vxp\"\t\"pop2\"\t7.70859\t(Hom)\t7.1062\t(k)\t0.48\t(S)\t0.8\t(Pi)\t\n");
    // The allele frequencies of each site, counted by hand from the
    // haplotypes (a deletion and a missing copy count as alleles of their
    // own), though the sections list none (ComputeAllAllelesEM 0).
    EXPECT_EQ(r.batch("allele_freqs.sum"),
              "\"proj.vxp\"\t\tSample \"pop1\"\tLocus_1\t0.833333\t0.166667\tLocus_2\t1\tLocus_3\t1"
              "\tLocus_4\t0.833333\t0.166667\tLocus_5\t1\tLocus_6\t0.666667\t0.333333\n"
              "\"proj.vxp\"\t\tSample \"pop2\"\tLocus_1\t0.8\t0.2\tLocus_2\t1\tLocus_3\t0.8\t0.2"
              "\tLocus_4\t1\tLocus_5\t1\tLocus_6\t0.8\t0.2\n");

    EXPECT_TRUE(has_line(log, "\tComputing standard diversity indices ..."));
    EXPECT_TRUE(has_line(log, "\tComputing haplotype frequencies ..."));
    EXPECT_TRUE(has_line(log, "\t\tComputing BMat ..."));
    EXPECT_EQ(log.count("#["), 0) << log.text();
    // The tree menu has one link per sample.
    const std::string menu = r.tree_menu();
    EXPECT_NE(menu.find("insDoc(aux2, gLnk(\"R\", \"pop1\", \"result.htm#RUN_samp0\"))"),
              std::string::npos)
        << menu;
    EXPECT_NE(menu.find("\"pop2\", \"result.htm#RUN_samp1\""), std::string::npos) << menu;
}

// The sections of a sample of one gene copy show "N.A." for its mean number
// of pairwise differences, nucleotide diversity, theta(S) and theta(pi), and
// leave the document in the format that the values would have left: the
// sample after it prints its molecular diversity section as it does without
// it. There the sample size, the weights and the level of missing data take
// the fixed notation with 6 decimals of the theta lines before them.
TEST(DnaDriver, TheSampleAfterASampleOfOneGeneCopyPrintsAsItWouldWithoutIt) {
    const auto section_of_pop2 = [](bool after_one_copy) {
        DriverRun r;
        r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
        r.run.ComputeTheta = 15;
        DnaFixture one(DNA, LOCUS_SEPARATOR_NONE);
        fill_pop1(one);
        DnaFixture single(DNA, LOCUS_SEPARATOR_NONE);
        single.sample.pop_name() = my_string("single");
        single.sample.pop_index() = 2;
        single.add("h1", "ACGTAC", 1);
        DnaFixture two(DNA, LOCUS_SEPARATOR_NONE);
        fill_pop2(two);
        one.sample.test_methods(r.run);
        if (after_one_copy) {
            single.sample.test_methods(r.run);
        }
        two.sample.test_methods(r.run);
        const std::string doc = r.document();
        if (after_one_copy) {
            EXPECT_NE(doc.find("Mean number of pairwise differences          :         N.A."),
                      std::string::npos)
                << doc;
        }
        return sample_part(doc, "pop2", 1);
    };
    const std::string without = section_of_pop2(false);
    EXPECT_EQ(section_of_pop2(true), without);
    EXPECT_TRUE(in_order(without, {"Sample size                                  : 5.000000\n",
                                   "\nDeletion weight                              : 1.000000",
                                   "\nAllowed level of missing data                : 5.000000 %"}))
        << without;
}

// ---- The distance-matrix task and the allele vectors ----

struct MatrixCase {
    const char* name;
    int method_amova;
    int conventional_fst;
    double d10; // h2 against h1
    double d21; // h3 against h2
};

TEST(DnaDriver, TheDistanceMatrixTaskAloneFillsTheMatrixAndWritesNothing) {
    // Pairs of pop1: h1-h2 1 difference, h2-h3 3, over 6 sites.
    const std::vector<MatrixCase> cases = {
        {"pairwise differences, not scaled", 0, 0, 1.0, 3.0},
        {"proportion of differences, scaled by the 6 usable sites", 3, 0, 1.0, 3.0},
        {"conventional FST: 1 between different haplotypes", 0, 1, 1.0, 1.0},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r;
        r.run.TaskNumber = TASK_DISTANCE_MATRIX;
        r.run.DistanceMethodAMOVA = c.method_amova;
        r.run.GammaAValueAMOVA = 0.0;
        r.run.ComputeConventionalFST = c.conventional_fst;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        fill_pop1(f);
        f.sample.test_methods(r.run);
        EXPECT_EQ(r.document(), "");
        EXPECT_EQ(r.tree_menu(), "");
        const RectMat* d = f.sample.get_dist_mat();
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR((*d)(1, 0), c.d10, 1e-12);
        EXPECT_NEAR((*d)(2, 1), c.d21, 1e-12);
        EXPECT_EQ(r.batch("gen_div.sum"), "");
    }
}

TEST(DnaDriver, TheDistanceMatrixTaskTakesTheAmovaMethodAndWeights) {
    DriverRun r;
    r.run.TaskNumber = TASK_DISTANCE_MATRIX;
    r.run.DistanceMethodAMOVA = 2;
    r.run.GammaAValueAMOVA = 0.5;
    r.run.TransitionWeight = 2.0;
    r.run.DistanceMethod = 0;
    r.run.GammaAValue = 0.0;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    f.sample.test_methods(r.run);
    EXPECT_EQ(f.sample._distanceMethod, KIMURA_2P);
    EXPECT_EQ(f.sample._gammaA, 0.5);
    EXPECT_EQ(f.sample.transition_weight(), 2.0);
}

// Individuals of genotypic DNA data given by their two allele texts.
struct GenotypeFixture {
    explicit GenotypeFixture(char separator = LOCUS_SEPARATOR_NONE) {
        sample.sample_profile = profile_of(DNA, separator);
        sample.sample_profile.GenotypicData = 1;
        sample.sample_profile.GameticPhase = 0;
        sample.sample_profile.RecessiveAllele = "null";
        sample.sample_alleles = &alleles;
        sample.pop_name() = my_string("genotypes");
        sample.pop_index() = 0;
    }
    void add(const char* first, const char* second, double count) {
        TPhenotype individual(my_string("ind"), count);
        individual.allele_text(0) = first;
        individual.allele_text(1) = second;
        sample.sample_genotypes.Add(new TPhenotype(individual));
        sample.sample_size += 2 * count;
    }
    TAlleleDB alleles;
    PopulDNA sample;
};

struct VectorCase {
    const char* name;
    int mask;
    char separator;
    int recessive;
    bool built;
};

TEST(DnaDriver, AlleleVectorsOnlyWhenTheMaskIsExactly4096) {
    const std::vector<VectorCase> cases = {
        {"4096 alone", TASK_AMOVA_PERMUTATIONS, LOCUS_SEPARATOR_NONE, 0, true},
        {"4096 alone, loci cut at the separator", TASK_AMOVA_PERMUTATIONS, ' ', 0, true},
        {"4096 alone, recessive data", TASK_AMOVA_PERMUTATIONS, LOCUS_SEPARATOR_NONE, 1, true},
        {"4096 with the AMOVA", TASK_AMOVA_PERMUTATIONS | TASK_AMOVA, LOCUS_SEPARATOR_NONE, 0,
         false},
        {"4096 with the assignment test, recessive data", TASK_AMOVA_PERMUTATIONS | TASK_ASSIGNMENT,
         LOCUS_SEPARATOR_NONE, 1, false},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r;
        r.run.TaskNumber = c.mask;
        r.run.RecessiveAllelesEM = c.recessive;
        GenotypeFixture f(c.separator);
        if (c.separator == LOCUS_SEPARATOR_NONE) {
            f.add("AC", "AG", 1.0);
            f.add("AC", "AC", 3.0);
        } else {
            f.add(" A C", " A G", 1.0);
            f.add(" A C", " A C", 3.0);
        }
        f.sample.test_methods(r.run);
        EXPECT_EQ(r.document(), "");
        const TPhenotype& first = *f.sample.sample_genotypes[0];
        if (c.built) {
            // Two loci whichever way the texts are cut; the second locus
            // holds C in 7 and G in 1 of the 8 gene copies.
            ASSERT_EQ(first.pheno_length(), 2);
            EXPECT_EQ(first.pseudo_hapl1(1)->name(), "G");
            EXPECT_DOUBLE_EQ(first.rel_freq(), 0.25);
            EXPECT_DOUBLE_EQ(f.alleles(1, my_string("C"))->freq(), 7.0 / 8.0);
        } else {
            EXPECT_EQ(first.pheno_length(), 0);
        }
        // The recessive allele is put first at every locus only with the
        // allele vectors.
        EXPECT_EQ(f.alleles.blanks_made, c.recessive != 0 && c.built ? 1 : 0);
        if (f.alleles.blanks_made != 0) {
            EXPECT_EQ(f.alleles(0, 0)->name(), "null");
        }
    }
}

// ---- Gates and refusals ----

struct RefusalCase {
    TaskBit bit;
    const char* first_line;
};

TEST(DnaDriver, UnphasedGenotypesGetTheUnknownPhaseTexts) {
    const std::vector<RefusalCase> cases = {
        {TASK_MISMATCH, "Mismatch distribution cannot be computed \n"},
        {TASK_TAJIMA, "Tajima's test cannot be computed \n"},
        {TASK_EWENS_WATTERSON, "Ewens-Watterson tests cannot be computed \n"},
        {TASK_CHAKRABORTY, "Chakraborty's test cannot be computed \n"},
        {TASK_FU_FS, "Fu's Fs test cannot be computed \n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.first_line);
        DriverRun r;
        r.run.TaskNumber = c.bit;
        r.run.genotypic_data = 1;
        r.run.gametic_phase = 0;
        GenotypeFixture f;
        f.add("AC", "AG", 1.0);
        f.sample._fusFS = 2.5;
        f.sample._pFusFS = 0.5;
        f.sample.test_methods(r.run);
        EXPECT_EQ(r.document(), sample_heading("genotypes", 0) + c.first_line +
                                    "in case of genotypic data with unknown gametic phase\n\n"
                                    "We hope to change it in a future release...\n\n");
        // Fu's test did not run: its fields say so.
        EXPECT_EQ(f.sample._fusFS, 0.0);
        EXPECT_EQ(f.sample._pFusFS, NOT_COMPUTED);
    }
}

// The Gibbs estimation itself is tested with the phase sampler, the EM blocks
// with the EM phase driver; here the DNA driver hands unphased genotypes to
// the EM one pass (the estimate itself needs the allele lists that data
// preparation builds, which this fixture leaves out).
TEST(DnaDriver, UnphasedGenotypesTakeThePhaseEstimatorsForHaplotypeFrequencies) {
    DriverRun r;
    r.run.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
    r.run.genotypic_data = 1;
    r.run.gametic_phase = 0;
    r.run.GibbsInferGamPhase = 0;
    r.run.ComputeAllHaplotypesEM = 1;
    GenotypeFixture f;
    f.add("AC", "AG", 1.0);
    CapturedLog log;
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_EQ(doc.rfind(sample_heading("genotypes", 0) + frequency_heading("genotypes"), 0), 0u)
        << doc;
    EXPECT_NE(doc.find("Conventional EM algorithm  (one pass)"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("not built yet"), std::string::npos) << doc;
    EXPECT_EQ(f.sample._gibbsSampler, nullptr);
    EXPECT_EQ(r.batch("allele_freqs.sum"), "");
}

TEST(DnaDriver, RecessiveDataRefuseTheDiversitySections) {
    DriverRun r;
    r.run.TaskNumber = TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY;
    r.run.RecessiveAllelesEM = 1;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    f.sample.is_group = true;
    f.sample.test_methods(r.run);
    EXPECT_EQ(f.sample.recessive_loci(), 1);
    EXPECT_EQ(r.document(), "<A NAME=\"RUN_group0\"></A>\n\n" + rule_of(79) +
                                "\n== Sample : \tpop1\n" + rule_of(79) + "\n\n" +
                                "Molecular diversity indices cannot be computed \n"
                                "for recessive data\n\n");
    EXPECT_EQ(r.batch("gen_div.sum"), "");
    EXPECT_EQ(r.batch("mold_div.sum"), "");
}

// pop1's 15 pairs of copies: 4 identical, 6 at 1 difference (h1-h2), 3 at
// 2 (h1-h3), 2 at 3 (h2-h3).
TEST(DnaDriver, MismatchLinesWithoutExpansionFits) {
    DriverRun r;
    r.run.TaskNumber = TASK_MISMATCH;
    r.run.MismatchDistanceMethod = 8;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_NE(doc.find("== Mismatch distribution : (pop1)\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Distance method : Pairwise difference (no Gamma correction)\n\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Parameters estimated under"), std::string::npos) << doc;
    EXPECT_EQ(r.batch("mismatch.sum"), "\"proj.vxp\"\t\"pop1\"\t#Diff\t inf\t4\t6\t3\t2\t\n");
    EXPECT_EQ(r.batch("mismatch_sp3.sum"), "\"proj.vxp\"\t\"pop1\"\t#Diff\t inf\t4\t6\t3\t2\t\n");
    EXPECT_EQ(r.batch("only_mismatch_sp.txt"), "\"proj.vxp\"\t\"pop1\"\t4\t6\t3\t2\t\n");
    // Mended: every sample's line of "mismatch_sp4.sum" ends.
    EXPECT_EQ(r.batch("mismatch_sp4.sum"), "\"proj.vxp\"\t\"pop1\"\t#Diff\t inf\t\n");
}

// Mended: a number of spatial parameters outside 2, 3 and 4 runs no fit,
// stores nothing and writes -1 as the four estimates.
TEST(DnaDriver, NoSpatialFitForAnUnknownNumberOfParameters) {
    DriverRun r;
    r.run.TaskNumber = TASK_MISMATCH;
    r.run.MismatchSpatialExp = 1;
    r.run.MismatchSpatialExpNumParams = 5;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    f.sample._spatialExpansionFit.fill(7.0);
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_NE(doc.find(rule_of(54, '*') +
                       "\nParameters estimated under the spatial expansion "
                       "model:\n" +
                       rule_of(54, '*') + "\n\nMismatch observed mean              :        1.200"),
              std::string::npos)
        << doc;
    const std::string line = r.batch("mismatch_sp3.sum");
    EXPECT_NE(line.find("\t-1\t-1\t-1\t-1\t4\t6\t3\t2\t\n"), std::string::npos) << line;
    for (const double v : f.sample._spatialExpansionFit) {
        EXPECT_EQ(v, 7.0);
    }
}

// MismatchSpatialExpNumParams of 0 or 1 (within its range; a file without
// the key reads 0) names no spatial fit: the section says so and why, the
// summary line holds -1 for the four estimates, and the sample has no
// spatial fit for the summary tables, whatever an earlier run left. The
// sudden fit beside it runs. pop1's 15 pairs at 0, 1, 2 and 3 differences
// (4, 6, 3, 2): mean 18/15 = 1.2, variance (36/15 - 1.44) x 15/14 = 1.029.
TEST(DnaDriver, NoSpatialFitAskedFor) {
    for (const int params : {0, 1}) {
        SCOPED_TRACE(params);
        DriverRun r;
        r.run.TaskNumber = TASK_MISMATCH;
        r.run.MismatchDemogExp = 1;
        r.run.MismatchSpatialExp = 1;
        r.run.MismatchSpatialExpNumParams = params;
        r.run.NumBootExpDem = 0;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        fill_pop1(f);
        f.sample._spatialExpansionFitted = true;
        f.sample.test_methods(r.run);
        const std::string doc = r.document();
        const std::string spatial = doc.substr(doc.find("under the spatial expansion model"));
        EXPECT_NE(spatial.find("\nMismatch observed variance          :        1.029\n\n"
                               "    No spatial expansion fit is computed: "
                               "MismatchSpatialExpNumParams = " +
                               std::to_string(params) +
                               " asks for none\n"
                               "    (2 asks for both fits, 3 for the three-parameter fit, 4 for "
                               "the four-parameter fit).\n"),
                  std::string::npos)
            << spatial;
        EXPECT_EQ(spatial.find("Tau"), std::string::npos) << spatial;
        const std::string line = r.batch("mismatch_sp3.sum");
        EXPECT_NE(line.find("\t-1\t-1\t-1\t-1\t4\t6\t3\t2\t\n"), std::string::npos) << line;
        EXPECT_FALSE(f.sample._spatialExpansionFitted);
        EXPECT_TRUE(f.sample._suddenExpansionFitted);
    }
}

// Two haplotypes one site apart, 81 and 19 copies: 3,411 pairs at 0
// differences and 1,539 at 1. The four-parameter spatial fit does not
// converge on them (its section says so): where its search stopped is no
// estimate, and the summary line holds -1 for the four estimates, as for a
// fit that did not run, and the sample's spatial fit has none for the
// summary tables. Asked for with the constant deme size fit after it, whose
// search converges, the line holds the latter's estimates as its section
// prints them (theta0 is its theta), and the sample has them.
TEST(DnaDriver, SpatialFitThatDidNotConvergeWritesNoEstimates) {
    const std::string four_not_converged =
        "\nLeast square procedure to fit model mismatch distribution\n"
        "and observed distribution did not converge after 2000\nsteps\n";
    const std::string three = "Parameters of the spatial expansion assuming constant deme size";
    const std::string head = "\"proj.vxp\"\t\"Mixed\"\t#Diff\t inf\t0.310909\t0.214288\t";
    for (const int params : {4, 2}) {
        SCOPED_TRACE(params);
        seed_stream(-8119);
        DriverRun r;
        r.run.TaskNumber = TASK_MISMATCH;
        r.run.MismatchSpatialExp = 1;
        r.run.MismatchSpatialExpNumParams = params;
        r.run.NumBootExpDem = 0;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.sample.pop_name() = my_string("Mixed");
        f.add("h1", "ACGTACGTAA", 81);
        f.add("h2", "ACGTACGTAG", 19);
        CapturedLog log;
        f.sample.test_methods(r.run);
        const std::string doc = r.document();
        EXPECT_NE(doc.find(four_not_converged), std::string::npos) << doc;
        const std::string line = r.batch("mismatch_sp3.sum");
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        EXPECT_TRUE(f.sample._spatialExpansionFitted);
        EXPECT_EQ(f.sample._spatialExpansionNotConverged, params == 4);
        if (params == 4) {
            EXPECT_EQ(line, head + "-1\t-1\t-1\t-1\t3411\t1539\t\n");
            continue;
        }
        const std::size_t at = doc.find(three);
        ASSERT_NE(at, std::string::npos) << doc;
        EXPECT_EQ(doc.find("did not converge", at), std::string::npos) << doc;
        const auto printed = [&](const std::string& label) {
            const std::size_t from = doc.find(label, at);
            EXPECT_NE(from, std::string::npos) << label;
            return std::stod(doc.substr(from + label.size(), 16));
        };
        const double tau = printed("\nTau                                 : ");
        const double theta = printed("\nTheta                               : ");
        const double m = printed("\nM                                   : ");
        std::vector<double> fields;
        std::size_t from = head.size();
        for (int k = 0; k < 6; ++k) {
            const std::size_t tab = line.find('\t', from);
            ASSERT_NE(tab, std::string::npos) << line;
            fields.push_back(std::stod(line.substr(from, tab - from)));
            from = tab + 1;
        }
        EXPECT_NEAR(fields[0], theta, 0.0005) << line;
        EXPECT_NEAR(fields[1], tau, 0.0005) << line;
        EXPECT_NEAR(fields[2], theta, 0.0005) << line;
        EXPECT_NEAR(fields[3], m, 0.0005) << line;
        EXPECT_EQ(fields[4], 3411.0) << line;
        EXPECT_EQ(fields[5], 1539.0) << line;
    }
}

// A mismatch variance that allows no fit leaves the fits' estimate columns
// in their summary lines, each -1, so that the counts stay under their
// titles; the sample has neither fit.
TEST(DnaDriver, NoFitOfTooSmallAVarianceKeepsTheColumns) {
    DriverRun r;
    r.run.TaskNumber = TASK_MISMATCH;
    r.run.MismatchDemogExp = 1;
    r.run.MismatchSpatialExp = 1;
    r.run.MismatchSpatialExpNumParams = 2;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("mono");
    f.add("h1", "ACGT", 4);
    f.sample._suddenExpansionFitted = true;
    f.sample._spatialExpansionFitted = true;
    f.sample.test_methods(r.run);
    const std::string head = "\"proj.vxp\"\t\"mono\"\t#Diff\t inf\t0\t0\t";
    EXPECT_EQ(r.batch("mismatch.sum"), head + "-1\t-1\t-1\t6\n");
    EXPECT_EQ(r.batch("mismatch_sp3.sum"), head + "-1\t-1\t-1\t-1\t6\n");
    EXPECT_FALSE(f.sample._suddenExpansionFitted);
    EXPECT_FALSE(f.sample._spatialExpansionFitted);
}

// A sample without differences has a mismatch variance of 0: no fit, the
// message instead, and the number of pairs in place of the histogram.
TEST(DnaDriver, NoExpansionFitWithoutMismatchVariance) {
    DriverRun r;
    r.run.TaskNumber = TASK_MISMATCH;
    r.run.MismatchDemogExp = 1;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("mono");
    f.add("h1", "ACGT", 4);
    CapturedLog log;
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_NE(doc.find("\n\n    The variance of the mismatch distribution is to small,\n"
                       "    no demographic parameters can be estimated.\n"),
              std::string::npos)
        << doc;
    const std::string line = r.batch("mismatch.sum");
    const std::string head = "\"proj.vxp\"\t\"mono\"\t#Diff\t inf\t";
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - 3), "\t6\n") << line;
}

TEST(DnaDriver, ARaisedStopFlagEndsTheCall) {
    DriverRun r;
    r.run.TaskNumber =
        TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_HAPLOTYPE_FREQUENCIES;
    r.run.set_stop(1);
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    f.sample.test_methods(r.run);
    EXPECT_EQ(r.document(), sample_heading("pop1", 0));
    EXPECT_EQ(r.batch("gen_div.sum"), "");
}

TEST(DnaDriver, TheDataAreCheckedAndEvaluatedOncePerCall) {
    DriverRun r;
    r.run.TaskNumber = TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_DISTANCE_MATRIX;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("uneven");
    f.add("h1", "ACGT", 1);
    f.add("h2", "ACG", 1);
    CapturedLog log;
    f.sample.test_methods(r.run);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "PopulDNA::check_data()", 161}}), "");
}

// ---- Molecular diversity: method names, gamma, theta limits ----

struct MethodCase {
    int method;
    double gamma;
    const char* line;   // the document's method line
    const char* column; // the method and gamma columns of "mold_div.sum"
};

TEST(DnaDriver, MethodNamesCodesAndGammaColumns) {
    // A fresh document: the composition lines leave fixed notation with 2
    // decimals, which the gamma value takes; the batch line writes it with
    // 3 decimals, as the weights before it.
    const std::vector<MethodCase> cases = {
        {0, 0.0,
         "\nDistance method                              : Pairwise difference (no Gamma "
         "correction)\n",
         "#Diff\t inf\t"},
        {9, 0.0, "\nDistance method                              : DIFF (no Gamma correction)\n",
         "#Diff\t inf\t"},
        {2, 0.5,
         "\nDistance method                              : Kimura 2P (Gamma correction : "
         "a=0.50)\n",
         "K2P\t0.500\t"},
        {4, 0.0,
         "\nDistance method                              : Tajima and Nei (no Gamma "
         "correction)\n",
         "TajNei\t inf\t"},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.method);
        DriverRun r;
        r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
        r.run.DistanceMethod = c.method;
        r.run.GammaAValue = c.gamma;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        fill_pop1(f);
        f.sample.test_methods(r.run);
        const std::string doc = r.document();
        EXPECT_NE(doc.find(c.line), std::string::npos) << doc;
        EXPECT_NE(r.batch("mold_div.sum").find(std::string("\t6\t6\t") + c.column),
                  std::string::npos)
            << r.batch("mold_div.sum");
        if (c.method == 9) {
            // Method 9 computes pairwise differences.
            EXPECT_NE(doc.find(":     1.200000 +/-     0.883176"), std::string::npos) << doc;
        }
    }
}

TEST(DnaDriver, AllCopiesDifferentGiveTheUnableLinesThenThetaSAndPi) {
    DriverRun r;
    r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
    r.run.ComputeTheta = 15;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("all");
    f.add("h1", "ACGTAC", 1);
    f.add("h2", "ACGTAT", 1);
    f.add("h3", "GCGAAC", 1);
    f.sample.test_methods(r.run);
    // n = 3, S = 3, pi = (1 + 2 + 3) / 3 = 2.
    const std::string tail = "\nUnable to compute Theta(Hom) when all gene copies are different\n"
                             "\nUnable to compute Theta(k) when all gene copies are different\n"
                             "\n         Theta(S) :     2.000000"
                             "\n    S.D. Theta(S) :     1.511858\n"
                             "\n        Theta(Pi) :     2.000000"
                             "\n   S.D. Theta(Pi) :     1.885618\n";
    const std::string doc = r.document();
    ASSERT_GE(doc.size(), tail.size());
    EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
    // Mended: the line of a sample without theta(Hom) still names it.
    EXPECT_EQ(r.batch("theta.sum"), "\"proj.vxp\"\t\"all\"\t2\t(S)\t2\t(Pi)\t\n");
}

TEST(DnaDriver, EverySampleLineOfThetaBeginsWithItsNames) {
    DriverRun r;
    r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
    r.run.ComputeTheta = 2;
    DnaFixture one(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(one);
    DnaFixture two(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop2(two);
    one.sample.test_methods(r.run);
    r.run.ComputeTheta = 0;
    two.sample.test_methods(r.run);
    EXPECT_EQ(r.batch("theta.sum"), "\"proj.vxp\"\t\"pop1\"\t1.31387\t(S)\t\n"
                                    "\"proj.vxp\"\t\"pop2\"\t\n");
}

TEST(DnaDriver, FiveThousandCopiesGiveThetaKWithoutItsInterval) {
    DriverRun r;
    r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
    r.run.ComputeTheta = 4;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("large");
    f.add("h1", "ACGT", 4000);
    f.add("h2", "ACGA", 1000);
    CapturedLog log;
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    // E(K) = sum theta / (theta + i), i < 5000, equals 2 at theta = 0.112061.
    EXPECT_NE(doc.find("\n         Theta(k) :     0.112061"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("confidence interval"), std::string::npos) << doc;
    EXPECT_TRUE(
        has_line(log, "\t\t\tToo many aleles or gene copies in sample to compute Theta(k)"));
    EXPECT_EQ(r.batch("theta.sum"), "\"proj.vxp\"\t\"large\"\t\n");
}

// Mended: without a matrix the "mold_div.sum" line still has its two last
// columns and its end, so the next sample's line stands on its own.
TEST(DnaDriver, AMatrixThatCannotBeComputedLeavesAWholeBatchLine) {
    DriverRun r;
    r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY;
    r.run.ComputeTheta = 8;
    r.run.DistanceMethod = 1; // Jukes-Cantor refuses a pair with p >= 0.75
    DnaFixture far(DNA, LOCUS_SEPARATOR_NONE);
    far.sample.pop_name() = my_string("far");
    far.add("h1", "ACGT", 1);
    far.add("h2", "CATG", 1);
    DnaFixture near(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(near);
    CapturedLog log;
    far.sample.test_methods(r.run);
    near.sample.test_methods(r.run);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "PopulDNA::jk_dist()", 162},
                                    {"ERROR", "PopulDNA::compute_distance_matrix(ofstream)", 136}}),
              "");
    const std::string batch = r.batch("mold_div.sum");
    EXPECT_NE(batch.find("\"far\"\t1.000\t1.000\t1.000\t0.050\t0\t4\t4\t0\t4\t4\t4\tJC\t inf\t"
                         "-1.000000\t-1.000000\n\"proj.vxp\"\t\"pop1\"\t"),
              std::string::npos)
        << batch;
    const std::string doc = r.document();
    const std::string far_part = doc.substr(0, doc.find("== Sample : \tpop1"));
    EXPECT_EQ(far_part.find("\nMean number of pairwise differences          :"), std::string::npos);
    EXPECT_EQ(far_part.find("\nNucleotide diversity (average over loci)"), std::string::npos);
    // The theta estimators still run.
    EXPECT_NE(far_part.find("Theta(Pi) :"), std::string::npos);
}

// ---- Tajima's and Fu's tests ----

const char* const kTajimaTitle = "== Tajima's test of selective neutrality : (";
const char* const kFuTitle = "== Fu's Fs test of selective neutrality : (";

std::string tajima_heading(const std::string& sample) {
    return section_heading(kTajimaTitle, 42, sample) +
           citations({"D_test_1989", "coalescent_simulation_1990"});
}
std::string fu_heading(const std::string& sample) {
    return section_heading(kFuTitle, 47, sample) + citation("Fs_test_1997");
}

// pop1: n = 6, S = 3, pi = 1.2. Tajima (1989): a1 = 137/60, D =
// (1.2 - 3/a1) / sqrt(e1 S + e2 S (S - 1)) = -0.447361. Fu (1997) with
// theta(pi) = 1.2 and k = 3: S' = P(K >= 3) = 0.529201 from Ewens'
// distribution, Fs = ln(S'/(1 - S')) = 0.116936; E(K) = sum 1.2/(1.2 + i) =
// 2.630486.
const char* const kPop1Tajima =
    "Sample size                           :        6\n"
    "No. of sites with substitutions (S)   :        3\n"
    "Mean No. of pairwise differences (Pi) :  1.20000"
    "\nDistance method                       : Pairwise difference (no Gamma correction, indels "
    "not taken into account)\n"
    "\nTajima's D                            : -0.44736\n";
const char* const kPop1Fu = "Original No. of alleles(k)   :           3\n"
                            "Theta(Pi)                    :     1.20000\n"
                            "Exp. No. of alleles          :     2.63049\n"
                            "Fs                           :     0.11694\n";

struct SimulationCase {
    int simulations;
    bool block; // the simulation blocks are written
};

TEST(DnaDriver, TajimaAndFuWithNoneOrOneSimulation) {
    for (const SimulationCase c : {SimulationCase{0, false}, SimulationCase{1, true}}) {
        SCOPED_TRACE(c.simulations);
        DriverRun r;
        r.run.TaskNumber = TASK_TAJIMA | TASK_FU_FS;
        r.run.NumSimulFuTest = c.simulations;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        fill_pop1(f);
        f.sample._pTajimaD = -1.0;
        CapturedLog log;
        f.sample.test_methods(r.run);
        const std::string doc = r.document();
        const std::string tajima_start = sample_heading("pop1", 0) + tajima_heading("pop1");
        ASSERT_EQ(doc.substr(0, tajima_start.size()), tajima_start);
        EXPECT_EQ(doc.substr(tajima_start.size(), std::string(kPop1Tajima).size()), kPop1Tajima);
        const std::size_t fu_at = doc.find(fu_heading("pop1"));
        ASSERT_NE(fu_at, std::string::npos) << doc;
        const std::string fu_part = doc.substr(fu_at + fu_heading("pop1").size());
        EXPECT_EQ(fu_part.substr(0, std::string(kPop1Fu).size()), kPop1Fu);
        EXPECT_TRUE(f.sample._fusFSComputed);

        const std::string tajima_line = r.batch("tajima.sum");
        const std::string fu_line = r.batch("fu_fs.sum");
        const std::string tajima_head =
            "\"proj.vxp\"\t\"pop1\"\t6\t3\t1.313869\t1.200000\t-0.447361\t-1.000000";
        const std::string fu_head = "\"proj.vxp\"\t\"pop1\"\t6\t3\t1.200000\t0.116936";
        ASSERT_EQ(tajima_line.substr(0, tajima_head.size()), tajima_head);
        ASSERT_EQ(fu_line.substr(0, fu_head.size()), fu_head);
        if (!c.block) {
            EXPECT_EQ(tajima_line, tajima_head + "\n");
            EXPECT_EQ(fu_line, fu_head + "\n");
            EXPECT_EQ(doc.find("No. of simulations"), std::string::npos);
            EXPECT_EQ(f.sample._pFusFS, NOT_COMPUTED);
            continue;
        }
        // One simulation: s.d. 0, and the lines end with P, q and 1.
        for (const char* sd : {"\nS.D. Theta(S)                         :  0.00000",
                               "\nS.D. D                                :  0.00000",
                               "\nS.D. Theta(Pi)               :     0.00000",
                               "\nS.D. k                       :     0.00000",
                               "\nNo. of simulations                    :        1",
                               "\nNo. of simulations           :           1",
                               "\nObs. Theta(S)                         :  1.31387"}) {
            EXPECT_NE(doc.find(sd), std::string::npos) << sd << "\n" << doc;
        }
        for (const auto& [line, head] :
             {std::pair{tajima_line, tajima_head}, std::pair{fu_line, fu_head}}) {
            const std::string tail = line.substr(head.size());
            EXPECT_TRUE(tail == "\t0.000000\t0.000000\t1\n" ||
                        tail == "\t1.000000\t0.000000\t1\n" ||
                        tail == "\t0.000000\t1.000000\t1\n" || tail == "\t1.000000\t1.000000\t1\n")
                << tail;
        }
        EXPECT_TRUE(f.sample._pFusFS == 0.0 || f.sample._pFusFS == 1.0);
        // The hit counters are emptied after each loop.
        EXPECT_EQ(TNode::hits.GetItemsInContainer(), 0);
        EXPECT_EQ(log.count("#["), 0) << log.text();
    }
}

// Without memory for the genealogy of the sample's gene copies, neither test
// simulates: D and Fs stand, the section says why there is no P-value, the
// log holds one ERROR per test naming the sample, the batch lines end before
// the simulation columns and the summary reads "not computed". The next
// sample, with memory, simulates as usual.
TEST(DnaDriver, NoMemoryForTheGenealogyRunsNoSimulations) {
    DriverRun r;
    r.run.TaskNumber = TASK_TAJIMA | TASK_FU_FS;
    r.run.NumSimulFuTest = 5;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    // Values left by an earlier run of the sample.
    f.sample._pTajimaD = 0.25;
    f.sample._pFusFS = 0.5;
    CapturedLog log;
    {
        ExhaustedMemory none(0);
        f.sample.test_methods(r.run);
    }
    const char* const why = "not enough memory for the genealogy of 6 gene copies";
    EXPECT_EQ(compare_reports(
                  log, {{"ERROR", "HaplotypicDriver::tajima()", 0,
                         std::string("sample pop1: ") + why +
                             "; Tajima's test runs no simulation and its P-value is not computed"},
                        {"ERROR", "HaplotypicDriver::fu()", 0,
                         std::string("sample pop1: ") + why +
                             "; Fu's Fs test runs no simulation and its P-value is not computed"}}),
              "");
    const std::string doc = r.document();
    const std::string tajima_start = sample_heading("pop1", 0) + tajima_heading("pop1");
    ASSERT_EQ(doc.substr(0, tajima_start.size()), tajima_start);
    EXPECT_TRUE(
        in_order(doc, {tajima_start + kPop1Tajima + "\nTajima's test simulations not run: " + why +
                           "; P-value not computed\n\n",
                       fu_heading("pop1") + kPop1Fu + "\nFu's Fs test simulations not run: " + why +
                           "; P-value not computed\n\n"}))
        << doc;
    for (const char* absent : {"No. of simulations", "P(D simul", "Prob(sim_Fs"}) {
        EXPECT_EQ(doc.find(absent), std::string::npos) << absent;
    }
    EXPECT_EQ(r.batch("tajima.sum"),
              "\"proj.vxp\"\t\"pop1\"\t6\t3\t1.313869\t1.200000\t-0.447361\t-1.000000\n");
    EXPECT_EQ(r.batch("fu_fs.sum"), "\"proj.vxp\"\t\"pop1\"\t6\t3\t1.200000\t0.116936\n");
    EXPECT_EQ(f.sample._pTajimaD, NOT_COMPUTED);
    EXPECT_EQ(f.sample._pFusFS, NOT_COMPUTED);
    EXPECT_TRUE(f.sample._fusFSComputed);

    DnaFixture next(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop2(next);
    next.sample.test_methods(r.run);
    const std::string after = r.document().substr(doc.size());
    EXPECT_EQ(occurrences(after, "No. of simulations"), 2) << after;
    EXPECT_EQ(report_lines(log).size(), 2u) << log.text();
}

struct KeptMatrixCase {
    const char* name;
    void (*fill)(DnaFixture&);
    int print_matrix;
    std::uint64_t matrices; // made for the sample in the call
    MatrixStorage storage;
    const char* tajima_pi; // Tajima's Pi line, indels not counted
    const char* fu_pi;     // Fu's theta(pi) line, indels counted
};

// Tajima's and Fu's tests take the matrix of the molecular diversity section
// when their distances are the same: pairwise differences, and the deletion
// weight (0 for Tajima's test) plays no part without indels. pop2 has an
// indel: pi = 8/10 = 0.8 with it (molecular diversity and Fu), 4/10 = 0.4
// without (Tajima), three matrices in all. Unless the matrix is printed
// with its standard deviations, only the lower triangle is kept.
TEST(DnaDriver, TheNeutralityTestsTakeTheMatrixOfTheSameDistances) {
    const std::vector<KeptMatrixCase> cases = {
        {"pop1", fill_pop1, 0, 1, MatrixStorage::lower_triangle,
         "Mean No. of pairwise differences (Pi) :  1.20000",
         "Theta(Pi)                    :     1.20000"},
        {"pop1, matrix printed", fill_pop1, 1, 1, MatrixStorage::full,
         "Mean No. of pairwise differences (Pi) :  1.20000",
         "Theta(Pi)                    :     1.20000"},
        {"pop2", fill_pop2, 0, 3, MatrixStorage::lower_triangle,
         "Mean No. of pairwise differences (Pi) :  0.40000",
         "Theta(Pi)                    :     0.80000"},
    };
    for (const KeptMatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r;
        r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY | TASK_TAJIMA | TASK_FU_FS;
        r.run.NumSimulFuTest = 0;
        r.run.PrintHaplDistMat = c.print_matrix;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        c.fill(f);
        f.sample.test_methods(r.run);
        EXPECT_EQ(f.sample._distMatMade, c.matrices);
        ASSERT_NE(f.sample.get_dist_mat(), nullptr);
        EXPECT_EQ(f.sample.get_dist_mat()->storage(), c.storage);
        const std::string doc = r.document();
        EXPECT_NE(doc.find(c.tajima_pi), std::string::npos) << doc;
        EXPECT_NE(doc.find(c.fu_pi), std::string::npos) << doc;
    }
}

// Six copies, two each of AC-GT, ACAGT and ACCGT: site 3 holds a gap, A and
// C, the other sites one base each. Site 3 is one indel site and one
// transversion site, S = 1, over 5 usable sites, whatever the order of the
// lines. Of the 15 pairs, 4 differ by A/C, 4 by gap/A and 4 by gap/C: pi =
// 12/15 = 0.8 with the indels (molecular diversity, Fu), 4/15 = 0.266667
// without (Tajima). Tajima (1989), n = 6: a1 = 137/60, a2 = 5269/3600, e1 =
// 0.0125737, e2 = 0.00451100, D = (4/15 - 1/a1) / sqrt(e1) = -1.527550.
// Theta(S) = 1/a1 = 0.437956 with s.d. sqrt((S a1^2 + S^2 a2) / (a1^2 (a1^2
// + a2))) = 1/a1 for S = 1. Pi's s.d. (Tajima 1983) sqrt((3 n (n + 1) pi + 2
// (n^2 + n + 3) pi^2) / (11 n^2 - 7 n + 6)) = 0.663325, per site 0.16 +/-
// 0.153188; theta(pi) 0.8 +/- sqrt(7/15 0.8 + 1/3 0.64) = 0.765942. Fu
// (1997) with theta(pi) = 0.8 and k = 3: P(K = 1) = 120 0.8 / D6, P(K = 2)
// = 274 0.64 / D6 with D6 = 0.8 1.8 2.8 3.8 4.8 5.8, S' = 0.363831, Fs =
// ln(S'/(1 - S')) = -0.558775; E(K) = sum 0.8/(0.8 + i) = 2.245283.
const char* const kGapSiteCounts = "\nNumber of observed transitions               : 0"
                                   "\nNumber of observed transversions             : 1"
                                   "\nNumber of substitutions                      : 1"
                                   "\nNumber of observed indels                    : 1"
                                   "\nNumber of polymorphic sites                  : 1"
                                   "\nNumber of observed sites with transitions    : 0"
                                   "\nNumber of observed sites with transversions  : 1"
                                   "\nNumber of observed sites with substitutions  : 1"
                                   "\nNumber of observed sites with indels         : 1"
                                   "\nNumber of observed nucleotide sites          : 5"
                                   "\nNumber of usable nucleotide sites            : 5\n";
const char* const kGapSiteDiversity =
    "\nMean number of pairwise differences          :     0.800000 +/-     0.663325\n"
    "\nNucleotide diversity (average over loci)     :     0.160000 +/-     0.153188\n";
const char* const kGapSiteThetas = "\n         Theta(S) :     0.437956"
                                   "\n    S.D. Theta(S) :     0.437956\n"
                                   "\n        Theta(Pi) :     0.800000"
                                   "\n   S.D. Theta(Pi) :     0.765942\n";
const char* const kGapSiteTajima =
    "Sample size                           :        6\n"
    "No. of sites with substitutions (S)   :        1\n"
    "Mean No. of pairwise differences (Pi) :  0.26667"
    "\nDistance method                       : Pairwise difference (no Gamma correction, indels "
    "not taken into account)\n"
    "\nTajima's D                            : -1.52755\n";
const char* const kGapSiteFu = "Original No. of alleles(k)   :           3\n"
                               "Theta(Pi)                    :     0.80000\n"
                               "Exp. No. of alleles          :     2.24528\n"
                               "Fs                           :    -0.55877\n";

TEST(DnaDriver, TheSitesOfTheSampleDoNotHangOnTheOrderOfItsLines) {
    struct Line {
        const char* name;
        const char* text;
    };
    const Line gap{"gap", "AC-GT"};
    const Line a{"a", "ACAGT"};
    const Line c{"c", "ACCGT"};
    const std::vector<std::vector<Line>> orders = {{gap, a, c}, {a, c, gap}, {c, gap, a}};
    std::string first_page;
    for (const std::vector<Line>& order : orders) {
        SCOPED_TRACE(std::string(order[0].name) + " " + order[1].name + " " + order[2].name);
        DriverRun r;
        r.run.TaskNumber = TASK_MOLECULAR_DIVERSITY | TASK_TAJIMA | TASK_FU_FS;
        r.run.ComputeTheta = 10; // theta(S) and theta(pi)
        r.run.NumSimulFuTest = 0;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.sample.pop_name() = my_string("six");
        f.sample.pop_index() = 0;
        for (const Line& line : order) {
            f.add(line.name, line.text, 2);
        }
        CapturedLog log;
        f.sample.test_methods(r.run);
        const std::string doc = r.document();
        for (const char* part :
             {kGapSiteCounts, kGapSiteDiversity, kGapSiteThetas, kGapSiteTajima, kGapSiteFu}) {
            EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
        }
        EXPECT_EQ(f.sample.num_subst_s(), 1);
        EXPECT_EQ(log.count("#["), 0) << log.text();
        // The whole page is that of the first order.
        if (first_page.empty()) {
            first_page = doc;
        } else {
            EXPECT_EQ(doc, first_page);
        }
    }
}

// A sample without polymorphism: D = 0, and every simulation at theta(S) =
// 0 gives D = 0 too, which counts as "at or below" the observed D.
TEST(DnaDriver, ASimulatedDEqualToTheObservedOneCounts) {
    DriverRun r;
    r.run.TaskNumber = TASK_TAJIMA;
    r.run.NumSimulFuTest = 3;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("mono");
    f.add("h1", "ACGT", 4);
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_NE(doc.find("\nNo. of simulations                    :        3"
                       "\nObs. Theta(S)                         :  0.00000"
                       "\nMean Theta(S)                         :  0.00000"
                       "\nS.D. Theta(S)                         :  0.00000"
                       "\nMean D                                :  0.00000"
                       "\nS.D. D                                :  0.00000"
                       "\n\nP(D simul &lt; D obs)                    :  1.00000\n\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(r.batch("tajima.sum"), "\"proj.vxp\"\t\"mono\"\t4\t0\t0.000000\t0.000000\t0.000000\t"
                                     "-1.000000\t1.000000\t1.000000\t3\n");
    EXPECT_EQ(f.sample._pTajimaD, 1.0);
}

TEST(DnaDriver, FuWhereNoTestIsPossibleHasNoFs) {
    // One gene, or one allele in four genes: the section says why no test
    // is possible; its P-value is not computed and no batch line is
    // written. Neither has an Fs to show in the summary (one gene has no
    // theta(pi), one allele no test), whatever an earlier test of the
    // sample left.
    struct Case {
        const char* name;
        int count;
        const char* said;
    };
    const Case cases[] = {
        {"single", 1, "Fu's Fs test cannot be computed if only one gene in sample\n\n"},
        {"mono", 4,
         "\nSample size                  :     4.00000"
         "\nObs. k                       :           1\n"
         "Fu's Fs test cannot be computed if only one allele in sample\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r;
        r.run.TaskNumber = TASK_FU_FS;
        r.run.NumSimulFuTest = 3;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.sample.pop_name() = my_string(c.name);
        f.sample.pop_index() = 0;
        f.add("h1", "ACGT", c.count);
        f.sample._fusFS = 2.0;
        f.sample._fusFSComputed = true;
        f.sample.test_methods(r.run);
        EXPECT_EQ(r.document(), sample_heading(c.name, 0) + fu_heading(c.name) + c.said);
        EXPECT_EQ(f.sample._fusFS, 0.0);
        EXPECT_FALSE(f.sample._fusFSComputed);
        EXPECT_TRUE(f.sample._fusFSNotPossible);
        EXPECT_EQ(f.sample._pFusFS, NOT_COMPUTED);
        EXPECT_EQ(r.batch("fu_fs.sum"), "");
    }
}

// Texts that stand for a value that could not be computed: the largest
// float (Fs of theta 0, or of P(K >= k) of 1) in exponent and fixed
// notation, and NaN.
const char* const kSentinelTexts[] = {"e+38", "340282", "nan"};

struct FsNotFiniteCase {
    const char* name;
    void (*fill)(DnaFixture&);
    double weight;        // the transition, transversion and deletion weights
    const char* observed; // the lines before Fs
    const char* why;      // after "Fu's Fs test cannot be computed: "
    std::vector<ExpectedReport> reports;
};

// Two copies, one of each of two haplotypes 12 transitions apart.
void fill_far_pair(DnaFixture& f) {
    f.sample.pop_name() = my_string("far");
    f.sample.pop_index() = 0;
    f.add("h1", "AAAAAAAAAAAA", 1);
    f.add("h2", "GGGGGGGGGGGG", 1);
}

// Fs = ln(S'/(1 - S')) with S' = P(K >= k | theta(pi)) is finite only for
// 0 < S' < 1. Weights of 0 (what a settings file without them reads) count
// no difference: theta(pi) = 0 with k = 3, S' = 0 and Fs = -infinity (Fu_Fs
// reports it). Weights of 1000 make the pair 12000 apart: theta(pi) = 12000,
// above which every P(K < k) counts as 0, so S' = 1 and Fs = +infinity;
// E(K) = 1 + 12000/12001 = 1.99992. Neither prints a value, runs a
// simulation or writes a P-value or a batch line, and the log says why once.
TEST(DnaDriver, FsThatIsNotFiniteIsNotComputed) {
    const std::vector<FsNotFiniteCase> cases = {
        {"weights of 0",
         fill_pop1,
         0.0,
         "Original No. of alleles(k)   :           3\n"
         "Theta(Pi)                    :     0.00000\n"
         "Exp. No. of alleles          :     1.00000\n",
         "theta(pi) is 0 with 3 alleles (no difference between them counts at the distance "
         "weights and sites used)",
         {{"WARNING", "PopulDNA::Fu_Fs()", 187}}},
        {"theta(pi) above 10000",
         fill_far_pair,
         1000.0,
         "Original No. of alleles(k)   :           2\n"
         "Theta(Pi)                    : 12000.00000\n"
         "Exp. No. of alleles          :     1.99992\n",
         "the probability of 2 alleles or more at theta(pi) = 12000.00000 is 1.00000, Fs is not "
         "finite",
         {{"WARNING", "PopulDNA::Fu_Fs()", 105,
           "Fu's Fs not computed: the probability of 2 alleles or more at theta(pi) = "
           "12000.00000 is 1.00000, Fs is not finite"}}},
    };
    for (const FsNotFiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun r;
        r.run.TaskNumber = TASK_FU_FS;
        r.run.NumSimulFuTest = 5;
        r.run.TransitionWeight = r.run.TranversionWeight = r.run.DeletionWeight = c.weight;
        DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
        c.fill(f);
        f.sample._fusFS = 2.0;
        f.sample._pFusFS = 0.5;
        f.sample._fusFSNotPossible = true; // left by an earlier test of one allele
        CapturedLog log;
        f.sample.test_methods(r.run);
        const std::string doc = r.document();
        const std::string name = f.sample.pop_name().c_str();
        const std::size_t fu_at = doc.find(fu_heading(name));
        ASSERT_NE(fu_at, std::string::npos) << doc;
        const std::string fu_part = doc.substr(fu_at + fu_heading(name).size());
        const std::string expected = std::string(c.observed) +
                                     "Fs                           : not computed\n"
                                     "\nFu's Fs test cannot be computed: " +
                                     c.why + "\n\n";
        EXPECT_NE(fu_part.find(expected), std::string::npos) << fu_part;
        EXPECT_EQ(fu_part.find("No. of simulations"), std::string::npos) << fu_part;
        EXPECT_EQ(fu_part.find("Prob(sim_Fs"), std::string::npos) << fu_part;
        for (const char* sentinel : kSentinelTexts) {
            EXPECT_EQ(doc.find(sentinel), std::string::npos) << sentinel << "\n" << doc;
        }
        EXPECT_EQ(compare_reports(log, c.reports), "");
        EXPECT_EQ(r.batch("fu_fs.sum"), "");
        EXPECT_FALSE(f.sample._fusFSComputed);
        // An Fs not known, not one that no test could give.
        EXPECT_FALSE(f.sample._fusFSNotPossible);
        EXPECT_EQ(f.sample._fusFS, 0.0);
        EXPECT_EQ(f.sample._pFusFS, NOT_COMPUTED);
    }
}

// A sample of 1000 different sequences: k is beyond the table of Ewens
// sampling numbers (at most 999 alleles), so Fs of the observed sample
// cannot be computed, and no simulation is run to be held against it.
TEST(DnaDriver, FuBeyondTheEwensTableRunsNoSimulations) {
    DriverRun r;
    r.run.TaskNumber = TASK_FU_FS;
    r.run.NumSimulFuTest = 5;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.sample.pop_name() = my_string("wide");
    f.sample.pop_index() = 0;
    const char bases[] = "ACGT";
    for (int h = 0; h < 1000; ++h) {
        std::string seq;
        for (int site = 0, rest = h; site < 6; ++site, rest /= 4) {
            seq += bases[rest % 4];
        }
        f.add(("h" + std::to_string(h)).c_str(), seq.c_str(), 1);
    }
    CapturedLog log;
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    const std::size_t fu_at = doc.find(fu_heading("wide"));
    ASSERT_NE(fu_at, std::string::npos) << doc;
    const std::string fu_part = doc.substr(fu_at);
    EXPECT_NE(fu_part.find("Original No. of alleles(k)   :        1000\n"), std::string::npos)
        << fu_part;
    // Mended: Fs is not computed, so no value (it held the sample's earlier
    // one) stands in the section or in a batch line.
    EXPECT_NE(fu_part.find("Fs                           : not computed\n"
                           "\nFu's Fs test cannot be computed: too many alleles, or too large "
                           "sample\n"),
              std::string::npos)
        << fu_part;
    EXPECT_EQ(fu_part.find("No. of simulations"), std::string::npos) << fu_part;
    EXPECT_EQ(f.sample._pFusFS, NOT_COMPUTED);
    EXPECT_FALSE(f.sample._fusFSComputed);
    EXPECT_EQ(log.count("too many alleles, or too large sample"), 1) << log.text();
    EXPECT_EQ(r.batch("fu_fs.sum"), "");
}

// With haplotypes regrouped from a distance matrix, the classes at distance
// 0 are built once (in the Ewens-Watterson section) and reused by
// Chakraborty's and Fu's tests: pop1 has three classes.
TEST(DnaDriver, ClassesInferredFromTheMatrixAreBuiltOnce) {
    DriverRun r;
    r.run.TaskNumber = TASK_EWENS_WATTERSON | TASK_CHAKRABORTY | TASK_FU_FS;
    r.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    r.run.NumIterationsNeutralityTests = 10;
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    fill_pop1(f);
    f.sample.nb_haplotypes_before_merge = 4;
    CapturedLog log;
    f.sample.test_methods(r.run);
    const std::string doc = r.document();
    EXPECT_NE(doc.find("== Ewens-Watterson tests of selective neutrality : (pop1)"),
              std::string::npos);
    EXPECT_NE(doc.find("== Chakraborty's test of selective neutrality : (pop1)"),
              std::string::npos);
    EXPECT_NE(doc.find("Original No. of alleles      :           4\n"
                       "Actual No. of # alleles  (k) :           3\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(f.sample.transition_weight(), 1.0);
    EXPECT_EQ(log.count("#["), 0) << log.text();
}

} // namespace
