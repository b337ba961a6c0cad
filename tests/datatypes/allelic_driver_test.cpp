// The per-sample driver of microsatellite, standard and frequency samples.
// The expected numbers were worked out by hand from the data of each test:
// Nei's gene diversity n/(n-1) (1 - sum p^2), the mean number of pairwise
// differences as the pair-weighted mean of the distances with Tajima's
// variance 3n(n+1)pi + 2(n^2+n+3)pi^2 over 11n^2-7n+6, theta(Hom) solving
// theta (1 + 2(theta+1)/((theta+2)(theta+3))) = 1/Hom - 1, theta(k) solving
// sum_{i<n} theta/(theta+i) = k, and the mismatch moments (mean S1/S0,
// variance (S2 - S1^2/S0)/(S0-1), theta0 = sqrt(v - m), tau = m - theta0).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/driver_run.h"
#include "support/popgen_samples.h"
#include "support/reports.h"
#include "support/text_order.h"

namespace {

// A sample's heading as the driver writes it without its anchor.
std::string sample_heading(const std::string& sample) {
    return "\n" + rule_of(79) + "\n== Sample : \t" + sample + "\n" + rule_of(79) + "\n\n";
}

// The text of a citation, without the markup around it.
std::string reference_text(const char* key) {
    return References::get_reference(my_string(key)).c_str();
}

// The number written after `label` in the text (NaN when the label is absent).
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return std::nan("");
    }
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

using MicrosatFixture = SampleFixtureOf<PopulMicrosat>;
using StandardFixture = SampleFixtureOf<PopulStandard>;

// One driver call on a sample of the class: its log, its surroundings and
// the sample; run() calls the driver with a task mask and gives the document.
template <class Sample> struct DriverCall {
    explicit DriverCall(TDataType type, char separator = ';') : r(type), f(type, separator) {}
    std::string run(int mask) {
        r.run.TaskNumber = mask;
        f.sample.test_methods(r.run);
        return r.document();
    }
    CapturedLog log;
    DriverRun r;
    SampleFixtureOf<Sample> f;
};

// popA: 4 copies, 3 haplotypes of three loci.
// Loci with different sizes: d(h1,h2) = 1, d(h1,h3) = 2, d(h2,h3) = 3;
// pairs: (h1,h1) 1 x 0, (h1,h2) 2 x 1, (h1,h3) 2 x 2, (h2,h3) 1 x 3: pi = 9/6 = 1.5.
// Squared size differences: 1, 1 + 4 = 5, 1 + 1 + 4 = 6.
template <class Fixture> void fill_pop_a(Fixture& f, bool microsat) {
    f.sample.pop_name() = my_string("popA");
    f.sample.pop_index() = 0;
    f.add("h1", microsat ? "10;12;14" : "a;b;c", 2);
    f.add("h2", microsat ? "10;13;14" : "a;d;c", 1);
    f.add("h3", microsat ? "11;12;16" : "e;b;f", 1);
}

// Gene diversity 4/3 (1 - (1/4 + 1/16 + 1/16)) = 0.833333.
// Tajima's s.d. of pi = 1.5 with n = 4: sqrt(193.5 / 154) = 1.120934;
// per locus 0.5 with s.d. sqrt(2.5/27 + 11.5/108) = 0.446177.
// Theta(Hom) from Hom = 1/6: 4.042026. Theta(k) for k = 3, n = 4: 3.766435.
constexpr double THETA_HOM_A = 4.042026;
constexpr double THETA_K_A = 3.766435;

TEST(MicrosatDriver, DiversitySectionsAndTheirBatchLines) {
    DriverCall<PopulMicrosat> call(MICROSAT);
    auto& [log, r, f] = call;
    fill_pop_a(f, true);
    r.run.ComputeTheta = 1;
    const std::string doc = call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY);
    EXPECT_TRUE(in_order(
        doc, {"<A NAME=\"RUN_samp0\"></A>", sample_heading("popA"),
              section_heading("== Standard diversity indices : (", 31, "popA"),
              reference_text("gene_diversity_1987"), reference_text("M_ratio_2001"),
              "No. of gene copies       : 4\nNo. haplotypes           : 3"
              "\nNo. of loci              : 3"
              "\nNo. of usable loci       : 3 loci with less than  5.00 % missing data"
              "\nNo. of polymorphic loci  : 3\n",
              "\nHaplotype-level computations\n----------------------------\n"
              "\nSum of square freqs.     :  0.3750"
              "\nGene diversity           :  0.8333 +/- ",
              "\n\n(Standard deviation is for the sampling process)\n",
              section_heading("== Molecular diversity indices : (", 32, "popA"),
              reference_text("nucleotide_diversity_1987"),
              reference_text("neutral_allele_sampling_1972"),
              // The sample size is written in the format the stream holds.
              "Sample size                         : 4.0000\n"
              "No. of haplotypes                   : 3\n"
              "\nAllowed level of missing data       : 5.0000 %"
              "\nNumber of usable loci               : 3\n\n"
              "\nDistance method                     : No. of different alleles"
              "\nMean number of pairwise differences :     1.500000 +/-     1.120934\n"
              "\nAverage gene diversity over loci    :     0.500000 +/-     0.446177\n\n"
              "(Standard deviations are for both the sampling and the stochastic processes)\n"
              "\nUnable to compute some theta values for microsatellite data type\n"
              "\nInfinite allele model:\n\n"
              "       Theta(Hom) : "}))
        << doc;
    EXPECT_EQ(doc.find("Number of polymorphic loci"), std::string::npos);
    EXPECT_NEAR(number_after(doc, "Theta(Hom) : "), THETA_HOM_A, 2e-6);

    EXPECT_EQ(r.batch("gen_div.sum"), "\"proj.vxp\"\t\"popA\"\t4\t3\t3\t3\t3\t0.833333\n");
    // The names, the eleven site and locus columns, no distance method nor
    // gamma, then the two diversity values: the columns of the header.
    EXPECT_EQ(r.batch("mold_div.sum"),
              "\"proj.vxp\"\t\"popA\"\tnone\tnone\tnone\t0.050\tnone\tnone"
              "\tnone\tnone\t3\tnone\t3\tnone\tnone\t1.500000\t0.500000\n");
    EXPECT_EQ(r.batch("theta.sum"), "\"proj.vxp\"\t\"popA\"\t4.04203\t(Hom)\t\n");

    const std::string text = log.text();
    EXPECT_TRUE(in_order(text, {"\tComputing standard diversity indices ...\n", "\tdone !\n",
                                "\tComputing molecular diversity...\n", "\tdone ! ("}));
}

TEST(MicrosatDriver, ThetaBatchLineHoldsOnlyWhatThisCallComputed) {
    enum class Copies { POP_A, ALL_DIFFERENT, ONE };
    struct Case {
        const char* name;
        int compute_theta;
        Copies copies;
        const char* line_value;
        const char* document_part;
    };
    const std::vector<Case> cases = {
        {"theta(Hom) asked", 1, Copies::POP_A, "4.04203", "Theta(Hom) : "},
        {"no theta asked: a value left from before is not written", 0, Copies::POP_A, "-1", ""},
        {"all copies different", 1, Copies::ALL_DIFFERENT, "-1",
         "\nUnable to compute some theta values for microsatellite data type\n"
         "\nUnable to compute theta(Hom) when all gene copies are different\n"},
        // One gene copy is no pair of copies, which is its own reason.
        {"one gene copy", 1, Copies::ONE, "-1",
         "\nUnable to compute some theta values for microsatellite data type\n"
         "\nUnable to compute theta(Hom) for a sample of one gene copy, which holds no pair of "
         "gene copies\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverCall<PopulMicrosat> call(MICROSAT);
        auto& [log, r, f] = call;
        if (c.copies == Copies::POP_A) {
            fill_pop_a(f, true);
        } else {
            f.sample.pop_name() = my_string("popA");
            f.add("h1", "10;12", 1);
            if (c.copies == Copies::ALL_DIFFERENT) {
                f.add("h2", "11;12", 1);
            }
        }
        f.sample._thetaH = 2.5; // from an earlier call on the sample
        r.run.ComputeTheta = c.compute_theta;
        const std::string doc = call.run(TASK_MOLECULAR_DIVERSITY);
        EXPECT_EQ(r.batch("theta.sum"),
                  std::string("\"proj.vxp\"\t\"popA\"\t") + c.line_value + "\t(Hom)\t\n");
        EXPECT_NE(doc.find(c.document_part), std::string::npos);
    }
}

TEST(StandardDriver, DiversitySectionsWithTheThetaEstimators) {
    DriverCall<PopulStandard> call(STANDARD);
    auto& [log, r, f] = call;
    fill_pop_a(f, false);
    r.run.ComputeTheta = 15;
    const std::string doc = call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY);
    EXPECT_TRUE(in_order(
        doc,
        {sample_heading("popA"), section_heading("== Standard diversity indices : (", 31, "popA"),
         reference_text("gene_diversity_1987"), "No. of gene copies       : 4",
         "\nGene diversity           :  0.8333 +/- ",
         section_heading("== Molecular diversity indices : (", 32, "popA"),
         "Sample size                                  : 4.0000\n"
         "No. of haplotypes                            : 3\n"
         "\nAllowed level of missing data                : 5.0000 %"
         "\nNumber of polymorphic loci                   : 3"
         "\nNumber of usable loci                        : 3\n\n"
         "\nMean number of pairwise differences           :     1.500000 +/-     1.120934\n"
         "\nAverage gene diversity over loci              :     0.500000 +/-     0.446177\n\n"
         "(Standard deviations are for both sampling and stochastic processes)\n"
         "\n       Theta(Hom) : ",
         "\n  S.D. Theta(Hom) : ", "\n         Theta(k) : ",
         "\n95 % confidence interval limits for theta(k) : [ ", " ]\n",
         "\nUnable to compute theta(S) for standard data type \n"
         "\nUnable to compute theta(Pi) for standard data type \n"}))
        << doc;
    // One citation alone for standard data; no distance-method line.
    EXPECT_EQ(doc.find(reference_text("M_ratio_2001")), std::string::npos);
    EXPECT_EQ(doc.find("Distance method"), std::string::npos);
    EXPECT_NEAR(number_after(doc, "Theta(Hom) : "), THETA_HOM_A, 2e-6);
    EXPECT_NEAR(number_after(doc, "Theta(k) : "), THETA_K_A, 2e-6);
    // No theta batch line for standard data.
    EXPECT_EQ(r.batch("theta.sum"), "");
    EXPECT_EQ(r.batch("mold_div.sum"),
              "\"proj.vxp\"\t\"popA\"\tnone\tnone\tnone\t0.050\tnone\tnone"
              "\tnone\tnone\t3\tnone\t3\tnone\tnone\t1.500000\t0.500000\n");
    const std::string text = log.text();
    EXPECT_TRUE(in_order(text, {"\tComputing standard diversity indices ...\n", "\tdone ! (",
                                "\tComputing molecular diversity...\n", "\tdone ! (",
                                "\t\tComputing BMat ...\n", "\t\tdone ! ("}));
}

// A standard sample of n copies in k haplotypes at one locus, for the
// theta(k) interval limits.
void fill_many(StandardFixture& f, int k, int n) {
    f.sample.pop_name() = my_string("big");
    for (int i = 0; i < k; ++i) {
        const std::string name = "a" + std::to_string(i);
        f.add(name.c_str(), name.c_str(), i == 0 ? n - k + 1 : 1);
    }
}

TEST(StandardDriver, ThetaKIntervalUpTo999HaplotypesAndBelow5000Copies) {
    struct Case {
        int k;
        int n;
        bool interval;
    };
    const std::vector<Case> cases = {{999, 4999, true}, {1000, 4999, false}, {999, 5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("k = " + std::to_string(c.k) + ", n = " + std::to_string(c.n));
        DriverCall<PopulStandard> call(STANDARD);
        auto& [log, r, f] = call;
        fill_many(f, c.k, c.n);
        r.run.ComputeTheta = 4 | 2;
        const std::string doc = call.run(TASK_MOLECULAR_DIVERSITY);
        const std::size_t at = doc.find("         Theta(k) : ");
        ASSERT_NE(at, std::string::npos);
        // The value, then the interval and a line end, or at once the next line.
        const std::string after = doc.substr(at + 20 + 12);
        const std::string next = "\nUnable to compute theta(S) for standard data type \n";
        if (c.interval) {
            EXPECT_EQ(after.rfind("\n95 % confidence interval limits for theta(k) : [ ", 0), 0u)
                << after.substr(0, 80);
            EXPECT_NE(after.find(" ]\n" + next), std::string::npos);
        } else {
            EXPECT_EQ(after.rfind(next, 0), 0u) << after.substr(0, 80);
        }
        f.sample.clean_bnum();
    }
}

TEST(AllelicDrivers, AllCopiesDifferentRefuseThetaHom) {
    {
        DriverCall<PopulStandard> call(STANDARD);
        auto& [log, r, f] = call;
        f.sample.pop_name() = my_string("s");
        f.add("h1", "a;b", 1);
        f.add("h2", "c;b", 1);
        r.run.ComputeTheta = 0; // refused whatever the bits
        const std::string doc = call.run(TASK_MOLECULAR_DIVERSITY);
        EXPECT_NE(doc.find("\nUnable to compute theta(Hom) and theta(k) when all gene "
                           "copies are different\n"),
                  std::string::npos);
    }
}

TEST(FrequencyDriver, NoTablesNoDiversityAndTheFrequencyRefusal) {
    DriverCall<PopulStandard> call(FREQUENCY);
    auto& [log, r, f] = call;
    fill_pop_a(f, false);
    r.run.ComputeTheta = 1 | 4;
    r.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    const std::string doc =
        call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_MISMATCH);
    EXPECT_TRUE(in_order(doc, {section_heading("== Standard diversity indices : (", 31, "popA"),
                               "No. of gene copies       : 4\nNo. haplotypes           : 3"
                               "\nNo. of loci              : 3",
                               section_heading("== Molecular diversity indices : (", 32, "popA"),
                               "\nNumber of usable loci                        : 3\n\n",
                               "\n       Theta(Hom) : ", "\n         Theta(k) : ",
                               section_heading("== Mismatch distribution : (", 26, "popA"),
                               reference_text("mismatch_fit_bootstrap_1999"),
                               "Mismatch distribution cannot be computed \n"
                               "in case of FREQUENCY data type.\n"}))
        << doc;
    EXPECT_EQ(doc.find("No. of original"), std::string::npos);
    EXPECT_EQ(doc.find("Mean number of pairwise differences  "), std::string::npos);
    EXPECT_EQ(doc.find("Average gene diversity"), std::string::npos);
    EXPECT_EQ(doc.find("Locus#"), std::string::npos);
    const std::string mold = r.batch("mold_div.sum");
    EXPECT_NE(mold.find("\tnone\tnone\tnone\tnone\n"), std::string::npos) << mold;
    const std::string text = log.text();
    EXPECT_EQ(text.find("Computing mismatch distribution"), std::string::npos);
    EXPECT_EQ(text.find("Computing molecular diversity"), std::string::npos);
}

TEST(AllelicDrivers, RecessiveDataRefusals) {
    {
        DriverCall<PopulMicrosat> call(MICROSAT);
        auto& [log, r, f] = call;
        fill_pop_a(f, true);
        r.run.RecessiveAllelesEM = 1;
        const std::string doc = call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY);
        // No standard diversity section at all for recessive microsatellites.
        EXPECT_EQ(doc.find("Standard diversity"), std::string::npos);
        EXPECT_TRUE(in_order(doc, {sample_heading("popA"),
                                   "Molecular diversity indices cannot be computed \n"
                                   "for recessive data\n\n"}))
            << doc;
        EXPECT_EQ(f.sample.recessive_loci(), 1);
        EXPECT_EQ(r.batch("gen_div.sum"), "");
        EXPECT_EQ(r.batch("mold_div.sum"), "");
    }
    {
        DriverCall<PopulStandard> call(STANDARD);
        auto& [log, r, f] = call;
        fill_pop_a(f, false);
        r.run.RecessiveAllelesEM = 1;
        const std::string doc = call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY);
        EXPECT_TRUE(in_order(doc, {section_heading("== Standard diversity indices : (", 31, "popA"),
                                   reference_text("gene_diversity_1987"),
                                   "Most standard diversity indices cannot be computed \n"
                                   "for recessive data\n\n"
                                   "No. of gene copies in sample       : 4\n",
                                   "Molecular diversity indices cannot be computed \n"
                                   "for recessive data\n\n"}))
            << doc;
        EXPECT_EQ(r.batch("gen_div.sum"), "");
    }
}

// popG: unphased diploid microsatellite genotypes of two loci.
void fill_unphased(MicrosatFixture& f) {
    f.sample.pop_name() = my_string("popG");
    f.sample.sample_profile.GenotypicData = 1;
    f.sample.sample_profile.GameticPhase = 0;
    f.add_individual({"10", "20"}, {"12", "20"});
    f.add_individual({"10", "22"}, {"10", "20"});
}

TEST(MicrosatDriver, UnphasedGenotypesGetTheRefusalsOfEverySection) {
    DriverCall<PopulMicrosat> call(MICROSAT);
    auto& [log, r, f] = call;
    fill_unphased(f);
    r.run.genotypic_data = 1;
    r.run.gametic_phase = 0;
    r.run.ComputeAllHaplotypesEM = 1;
    const std::string doc = call.run(TASK_MISMATCH | TASK_HAPLOTYPE_FREQUENCIES | TASK_TAJIMA |
                                     TASK_EWENS_WATTERSON | TASK_CHAKRABORTY | TASK_FU_FS);
    const std::string phase = "in case of genotypic data with unknown gametic phase\n\n"
                              "We hope to change it in a future release...\n\n";
    EXPECT_TRUE(in_order(
        doc, {sample_heading("popG"), "Mismatch distribution cannot be computed \n" + phase,
              section_heading("== Haplotypes frequency estimation : (", 36, "popG"),
              reference_text("Zephon_phase_2003"), "Conventional EM algorithm  (one pass)",
              section_heading("== Tajima's test of selective neutrality : (", 42, "popG"),
              reference_text("coalescent_simulation_1990"),
              "\n\n Tajima's test is not possible for Microsatellite data\n\n\n",
              section_heading("== Fu's Fs test of selective neutrality : (", 42, "popG"),
              reference_text("Fs_test_1997"),
              "\n\n Fu's Fs test is not possible for Microsatellite data\n\n\n",
              "Ewens-Watterson test cannot be computed \n" + phase,
              "Chakraborty's test cannot be computed \n" + phase}))
        << doc;
    // The frequency section itself logs nothing for unphased data.
    EXPECT_EQ(log.text().find("Computing haplotype frequencies"), std::string::npos);
}

TEST(MicrosatDriver, MissingDataOfUnphasedGenotypesIsSaidInTheEmLdAndHwSections) {
    // The EM and the likelihood-ratio test of linkage disequilibrium take the
    // missing-data character as an allele; the Hardy-Weinberg test of a locus
    // leaves out the individuals with missing data there. Each section says
    // so where the sample holds missing data, and only there.
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing data" : "none");
        DriverCall<PopulMicrosat> call(MICROSAT);
        auto& [log, r, f] = call;
        f.sample.pop_name() = my_string("popM");
        f.sample.sample_profile.GenotypicData = 1;
        f.sample.sample_profile.GameticPhase = 0;
        f.add_individual({"10", "20", "30"}, {"12", missing ? "?" : "22", "30"});
        f.add_individual({"10", "22", "32"}, {"12", "20", "30"});
        f.add_individual({"12", "20", "30"}, {"10", "22", missing ? "?" : "32"});
        r.run.genotypic_data = 1;
        r.run.gametic_phase = 0;
        r.run.ComputeAllHaplotypesEM = 1;
        r.run.InitialConditionsEM = 2;
        r.run.MaximumNumOfIterationsEM = 100;
        r.run.InitialCondEMLD = 2;
        r.run.MarkovChainStepsLD = 10;
        r.run.MakeHWExactTest = 1;
        r.run.MarkovChainStepsHW = 100;
        r.run.MarkovChainDememorisationStepsHW = 10;
        const std::string doc = call.run(TASK_HAPLOTYPE_FREQUENCIES | TASK_LINKAGE_DISEQUILIBRIUM |
                                         TASK_HARDY_WEINBERG);
        // Two individuals miss one allele each: at the second and the third
        // locus (the first and the second from 0).
        const std::string opening =
            "\nNote: 2 individuals of this sample have missing data (\"?\") at loci ";
        EXPECT_EQ(occurrences(doc, "\nNote: "), missing ? 3 : 0) << doc;
        if (missing) {
            EXPECT_TRUE(in_order(
                doc, {section_heading("== Haplotypes frequency estimation : (", 36, "popM"),
                      opening + "2 and 3.\nThe EM takes the missing-data character as an "
                                "allele of its own: it stands in\nthe haplotypes, genotypes "
                                "and allele frequencies below as any other allele does.\n",
                      "Conventional EM algorithm  (one pass)",
                      section_heading("== Pairwise linkage disequilibrium : (", 36, "popM"),
                      opening + "1 and 2.\nThe loci are numbered from 0, as in the pairs "
                                "below. The likelihood-ratio test\ntakes the missing-data "
                                "character as an allele of its own: the likelihoods of a\n"
                                "pair with such a locus, and its degrees of freedom, count it "
                                "as one allele more.\n",
                      "Test of linkage disequilibrium for all pairs of loci:",
                      section_heading("== Hardy-Weinberg equilibrium : (", 31, "popM"),
                      opening + "2 and 3.\nThe test of a locus leaves out the individuals "
                                "with missing data there: #Genot\ncounts the individuals "
                                "tested.\n",
                      "Exact test using a Markov chain (for all Loci):"}))
                << doc;
        }
        // The first pair, loci 0 and 1: 2 alleles by 3 with "?" (10, 12 by
        // 20, 22, ?), (2 - 1)(3 - 1) = 2 d.f.; without it 2 by 2, 1 d.f.
        const std::size_t df = doc.find(" d.f.)");
        ASSERT_NE(df, std::string::npos) << doc;
        EXPECT_EQ(doc.substr(df - 2, 2), missing ? " 2" : " 1") << doc;
    }
}

TEST(StandardDriver, TajimaAndFuRefusalsNameTheStandardDataType) {
    DriverCall<PopulStandard> call(STANDARD);
    auto& [log, r, f] = call;
    fill_pop_a(f, false);
    const std::string doc = call.run(TASK_TAJIMA | TASK_FU_FS);
    EXPECT_TRUE(in_order(doc, {"\n\nTajima's test is not possible for standard data type\n\n\n",
                               "\n Fu's Fs test is not possible for standard data type\n\n\n"}));
}

TEST(MicrosatDriver, MismatchOfSquaredSizeDifferences) {
    DriverCall<PopulMicrosat> call(MICROSAT);
    auto& [log, r, f] = call;
    fill_pop_a(f, true);
    r.run.MismatchDistanceMethod = 1;
    const std::string doc = call.run(TASK_MISMATCH);
    // Classes: 0: 1 pair (h1,h1); 1: 2 (h1,h2); 5: 2 (h1,h3); 6: 1 (h2,h3).
    // S0 = 6, S1 = 18, S2 = 88: mean 3, variance (88 - 54) / 5 = 6.8;
    // theta0 = sqrt(3.8) = 1.949, tau = 3 - 1.949 = 1.051.
    EXPECT_TRUE(in_order(
        doc,
        {section_heading("== Mismatch distribution : (", 26, "popA"),
         reference_text("raggedness_index_1994"),
         "  #Diff.   Count  Exp. Count\n  ------   -----  ----------", "\n       0       1",
         "\n       1       2", "\n       2       0", "\n       5       2", "\n       6       1",
         "\n\nMismatch observed mean              :        3.000"
         "\nMismatch observed variance          :        6.800"
         "\n\nParameters estimated under the sudden expansion model of ",
         "\nTheta_0                             :        1.949"
         "\nTau                                 :        1.051"
         "\nHarpending's Raggedness index       : ",
         // Six pairs leave no degree of freedom for the test.
         "\n\nImpossible to perform a test of goodness of fit between observed "
         "\nand expected mismatch counts : Expected distribution could not be computed\n"}))
        << doc;
    EXPECT_EQ(f.sample._distanceMethod, 1);
    EXPECT_EQ(doc.find(" d.f.)"), std::string::npos);
    EXPECT_TRUE(in_order(log.text(), {"\tComputing mismatch distribution...\n", "\tdone ! ("}));
}

TEST(AllelicDrivers, MismatchGoodnessOfFitWithDegreesOfFreedom) {
    DriverCall<PopulStandard> call(STANDARD, LOCUS_SEPARATOR_NONE);
    auto& [log, r, f] = call;
    f.sample.pop_name() = my_string("m");
    // One locus per character: 30 copies at 0 to 6 differences from the
    // first haplotype, 435 pairs over many classes.
    const char* texts[] = {"aaaaaa", "baaaaa", "bbaaaa", "bbbaaa", "bbbbaa", "bbbbba", "bbbbbb"};
    const int counts[] = {4, 6, 6, 5, 4, 3, 2};
    for (int i = 0; i < 7; ++i) {
        f.add(("h" + std::to_string(i)).c_str(), texts[i], counts[i]);
    }
    const std::string doc = call.run(TASK_MISMATCH);
    // The sample with six pairs above shows the lines of a test without a
    // degree of freedom.
    ASSERT_GE(f.sample._mismatchChi2Df, 1) << doc;
    EXPECT_TRUE(in_order(doc, {"\n\nTest of goodness of fit between observed and expected "
                               "mismatch counts \n\nChi2 value                          : ",
                               "\nP value                             : ",
                               " (" + std::to_string(f.sample._mismatchChi2Df) + " d.f.)\n"}))
        << doc;
    EXPECT_EQ(doc.find("Impossible to perform"), std::string::npos);
}

TEST(AllelicDrivers, MismatchOfIdenticalCopies) {
    DriverCall<PopulStandard> call(STANDARD);
    auto& [log, r, f] = call;
    f.sample.pop_name() = my_string("same");
    f.add("h1", "a;b", 4);
    const std::string doc = call.run(TASK_MISMATCH);
    EXPECT_TRUE(in_order(doc, {"----------\n       0       6       0\n"
                               "\n\nMismatch observed mean              :        0.000"
                               "\nMismatch observed variance          :        0.000"
                               "\n\nImposible to estimate the parameters of the sudden expansion "
                               "model of ",
                               "\nusing the current observed mismatch distribution\n\n"}))
        << doc;
}

TEST(MicrosatDriver, OneHaplotypeSkipsEwensWattersonButNotChakraborty) {
    DriverCall<PopulMicrosat> call(MICROSAT);
    auto& [log, r, f] = call;
    f.sample.pop_name() = my_string("one");
    f.add("h1", "10;12", 5);
    const std::string doc = call.run(TASK_EWENS_WATTERSON | TASK_CHAKRABORTY);
    EXPECT_TRUE(in_order(
        doc, {section_heading("== Ewens-Watterson tests of selective neutrality : (", 50, "one"),
              reference_text("exact_neutrality_correction_1996"),
              "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
              "when there is a single haplotype in the sample. Skipping task...\n\n",
              section_heading("== Chakraborty's test of selective neutrality : (", 47, "one"),
              reference_text("amalgamation_test_1990")}))
        << doc;
    const std::string text = log.text();
    EXPECT_TRUE(in_order(
        text, {"\t\tWarning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
               "\t\twhen there is a single haplotype in the sample. Skipping task...\n\n",
               "\t\tComputing BMat ...\n", "\t\tFile 500k100.bnb not found... skipping task !\n",
               "\t\tComputing BMat ...\n", "\t\tdone ! (",
               "\tPerforming Chakraborty's neutrality and amalgamation test ...\n", "\tdone ! ("}))
        << text;
    EXPECT_EQ(text.find("Testing neutrality (Ewens-Watterson )"), std::string::npos);
}

// A sample of four copies each missing one of its two loci, 2 of 4 copies
// at each (50 %, above the allowed 5 %), uses no locus: nothing that
// compares its copies is computed. One WARNING names the sample (or the
// group of the pass over the groups) and says what to change (a level of
// 2/4 uses locus 1); the matrix, the spanning tree and the mismatch
// distribution say that they are not computed, the diversity lines show
// "N.A.", and the line of "mold_div.sum" holds -1 for both of its values.
// Where the classes would be inferred from the distances, which are 0 over
// no locus, the four haplotypes stay as named.
struct NoLocusCase {
    TDataType type;
    bool group;
    const char* pairwise;
    const char* diversity;
};

template <class Sample> void expect_nothing_compared(const NoLocusCase& c) {
    const bool microsat = c.type == MICROSAT;
    DriverCall<Sample> call(c.type);
    auto& [log, r, f] = call;
    f.sample.pop_name() = my_string("gaps");
    f.sample.is_group = c.group;
    f.add("h1", microsat ? "?;12" : "?;b", 1);
    f.add("h2", microsat ? "10;?" : "a;?", 1);
    f.add("h3", microsat ? "?;14" : "?;d", 1);
    f.add("h4", microsat ? "11;?" : "e;?", 1);
    r.run.PrintHaplDistMat = 1;
    r.run.PrintMinSpannNetworkPop = 1;
    r.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    const std::string doc = call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY |
                                     TASK_MISMATCH | TASK_EWENS_WATTERSON);
    EXPECT_EQ(
        compare_reports(
            log, {{"WARNING", "SectionRunner::compares_no_locus()",
                   static_cast<int>(MessageCode::NO_LOCUS_USED_BY_SAMPLE),
                   std::string(c.group ? "group" : "sample") +
                       " \"gaps\" uses none of its 2 loci at the allowed level of missing data "
                       "(AllowedLevelOfMissingData=0.05): each misses data in more than that "
                       "share of its 4 gene copies, so no two of its gene copies are compared at "
                       "any locus, and what rests on such comparisons is not computed (N.A.): the "
                       "distances between its haplotypes and their minimum spanning tree, the "
                       "mean number of pairwise differences, the average gene diversity over "
                       "loci and the mismatch distribution; nor are its identical haplotypes "
                       "merged; none of it enters the means of the summary tables or the batch "
                       "files; raise AllowedLevelOfMissingData to 0.5 or more (locus 1, with the "
                       "fewest, misses 2 of its 4 gene copies), or fill in the missing data"}}),
        "");
    EXPECT_TRUE(in_order(doc, {"\nNo. of usable loci       : 0 loci with less than  5.00 %",
                               "\nNumber of usable loci",
                               "\nInter-haplotypic distance matrix not computed: the sample uses "
                               "no locus at the allowed level of missing data\n"
                               "\nMinimum spanning tree not computed: the sample uses no locus at "
                               "the allowed level of missing data\n",
                               c.pairwise, c.diversity,
                               "\nMismatch distribution not computed: the sample uses no locus at "
                               "the allowed level of missing data, so no pair of its gene copies "
                               "is compared; no demographic parameters can be estimated\n",
                               "No. of alleles in sample : 4"}))
        << doc;
    for (const char* absent : {"(s.d. above diagonal)", "MINIMUM SPANNING TREE", "#Diff."}) {
        EXPECT_EQ(doc.find(absent), std::string::npos) << absent << "\n" << doc;
    }
    const std::string line = r.batch("mold_div.sum");
    EXPECT_TRUE(line.ends_with("\t0\tnone\tnone\t-1.000000\t-1.000000\n")) << line;
}

// A sample of four copies each missing one of its two loci, 2 of 4 copies
// at each (50 %, above the allowed 5 %), uses no locus: nothing that
// compares its copies is computed. One WARNING names the sample (or the
// group of the pass over the groups) and says what to change (a level of
// 2/4 uses locus 1); the matrix, the spanning tree and the mismatch
// distribution say that they are not computed, the diversity lines show
// "N.A.", and the line of "mold_div.sum" holds -1 for both of its values.
// Where the classes would be inferred from the distances, which are 0 over
// no locus, the four haplotypes stay as named.
TEST(AllelicDrivers, SampleThatUsesNoLocusComparesNothing) {
    {
        SCOPED_TRACE("microsatellites");
        expect_nothing_compared<PopulMicrosat>(
            {MICROSAT, false,
             "\nMean number of pairwise differences :         N.A. +/-         N.A.\n",
             "\nAverage gene diversity over loci    :         N.A. +/-         N.A.\n"});
    }
    SCOPED_TRACE("standard data of a group");
    expect_nothing_compared<PopulStandard>(
        {STANDARD, true,
         "\nMean number of pairwise differences           :         N.A. +/-         N.A.\n",
         "\nAverage gene diversity over loci              :         N.A. +/-         N.A.\n"});
}

TEST(AllelicDrivers, ClassesFromTheDistanceMatrixAreInferredOnce) {
    struct Case {
        const char* name;
        int mask;
    };
    const std::vector<Case> cases = {
        {"both tests share the classes", TASK_EWENS_WATTERSON | TASK_CHAKRABORTY},
        {"Chakraborty alone builds them", TASK_CHAKRABORTY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverCall<PopulMicrosat> call(MICROSAT);
        auto& [log, r, f] = call;
        fill_pop_a(f, true);
        // h4 has the sizes of h1: one class of three copies after merging.
        f.add("h4", "10;12;14", 1);
        f.sample._distanceMethod = 1;
        r.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
        r.run.NumIterationsNeutralityTests = 100;
        const std::string doc = call.run(c.mask);
        const std::string text = log.text();
        EXPECT_EQ(occurrences(text, "Beginning distance computations"), 1) << text;
        EXPECT_EQ(f.sample._distanceMethod, 0);
        EXPECT_NE(text.find("\tPerforming Chakraborty's neutrality and amalgamation test ...\n"),
                  std::string::npos);
    }
}

TEST(AllelicDrivers, DistanceMatrixTaskAloneWritesNothing) {
    struct Case {
        const char* name;
        int amova_method;
        int conventional;
        double d20;
    };
    // h1 and h3 differ at two loci, by 1 + 4 in squared sizes.
    const std::vector<Case> cases = {
        {"loci with different sizes", 0, 0, 2.0},
        {"squared size differences", 1, 0, 5.0},
        {"conventional FST", 1, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverCall<PopulMicrosat> call(MICROSAT);
        auto& [log, r, f] = call;
        fill_pop_a(f, true);
        r.run.DistanceMethodAMOVA = c.amova_method;
        r.run.ComputeConventionalFST = c.conventional;
        const std::string doc = call.run(TASK_DISTANCE_MATRIX);
        EXPECT_EQ(doc, "");
        ASSERT_NE(f.sample.get_dist_mat(), nullptr);
        EXPECT_EQ((*f.sample.get_dist_mat())(2, 0), c.d20);
    }
}

TEST(AllelicDrivers, AlleleVectorsOnlyForTheMask4096Alone) {
    struct Case {
        const char* name;
        int mask;
        int recessive;
        bool built;
    };
    const std::vector<Case> cases = {
        {"4096 alone", TASK_AMOVA_PERMUTATIONS, 0, true},
        {"4096 alone, recessive data blanked first", TASK_AMOVA_PERMUTATIONS, 1, true},
        {"4096 + 1", TASK_AMOVA_PERMUTATIONS | TASK_STANDARD_INDICES, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverCall<PopulMicrosat> call(MICROSAT);
        auto& [log, r, f] = call;
        fill_unphased(f);
        r.run.genotypic_data = 1;
        r.run.RecessiveAllelesEM = c.recessive;
        const std::string doc = call.run(c.mask);
        // Building the vectors turns the counts into relative frequencies.
        EXPECT_EQ(f.sample.sample_genotypes[0]->rel_freq() > 0.0, c.built);
        EXPECT_EQ(f.db.blanks_made, c.built && c.recessive != 0 ? 1 : 0);
        if (c.built) {
            EXPECT_EQ(doc, "");
        }
    }
}

TEST(AllelicDrivers, SampleNamesAreWrittenAsMarkupText) {
    DriverCall<PopulStandard> call(STANDARD);
    auto& [log, r, f] = call;
    fill_pop_a(f, false);
    f.sample.pop_name() = my_string("North<South");
    const std::string doc = call.run(TASK_TAJIMA);
    EXPECT_TRUE(in_order(doc, {sample_heading("North&lt;South"),
                               section_heading("== Tajima's test of selective neutrality : (", 42,
                                               "North&lt;South")}))
        << doc;
}

TEST(MicrosatDriver, SizeThatIsNoNumberLeavesTheMatrixUnprinted) {
    DriverCall<PopulMicrosat> call(MICROSAT);
    auto& [log, r, f] = call;
    f.sample.pop_name() = my_string("bad");
    f.add("h1", "10;1e999", 1);
    f.add("h2", "12;14", 1);
    r.run.PrintHaplDistMat = 1;
    r.run.PrintMinSpannNetworkPop = 1;
    const std::string doc = call.run(TASK_MOLECULAR_DIVERSITY);
    EXPECT_NE(doc.find("\nDistance method                     : No. of different alleles"),
              std::string::npos);
    EXPECT_EQ(doc.find("Inter-haplotypic distance matrix"), std::string::npos);
    EXPECT_GE(log.count("microsatellite allele not coded as an integer value"), 1);
}

TEST(StandardDriver, EmptySampleLeavesTheMatrixUnprinted) {
    DriverCall<PopulStandard> call(STANDARD);
    auto& [log, r, f] = call;
    f.sample.pop_name() = my_string("empty");
    r.run.PrintHaplDistMat = 1;
    const std::string doc = call.run(TASK_MOLECULAR_DIVERSITY);
    EXPECT_NE(doc.find("(Standard deviations are for both sampling and stochastic processes)"),
              std::string::npos);
    EXPECT_EQ(doc.find("Inter-haplotypic distance matrix"), std::string::npos);
    EXPECT_GE(log.count("haplotype list is empty"), 1);
}

TEST(AllelicDrivers, StopRequestEndsTheCallAtOnce) {
    DriverCall<PopulMicrosat> call(MICROSAT);
    auto& [log, r, f] = call;
    fill_pop_a(f, true);
    r.run.set_stop(1);
    const std::string doc =
        call.run(TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_EWENS_WATTERSON);
    EXPECT_NE(doc.find(sample_heading("popA")), std::string::npos);
    EXPECT_EQ(doc.find("Standard diversity"), std::string::npos);
    EXPECT_EQ(doc.find("Molecular diversity"), std::string::npos);
    EXPECT_EQ(r.batch("gen_div.sum"), "");
}

TEST(AllelicDrivers, AlleleFrequencyBatchLineStartsWithTheProject) {
    DriverCall<PopulStandard> call(STANDARD);
    auto& [log, r, f] = call;
    fill_pop_a(f, false);
    const std::string doc = call.run(TASK_HAPLOTYPE_FREQUENCIES);
    EXPECT_EQ(r.batch("allele_freqs.sum").rfind("\"proj.vxp\"\t", 0), 0u);
    EXPECT_TRUE(in_order(log.text(), {"\tComputing haplotype frequencies ...\n", "\tdone!\n"}));
    EXPECT_TRUE(
        in_order(doc, {section_heading("== Haplotypes frequency estimation : (", 36, "popA"),
                       reference_text("EM_algorithm_1977")}));
}

} // namespace
