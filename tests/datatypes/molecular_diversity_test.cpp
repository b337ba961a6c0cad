/*
 * Checks the mean number of pairwise differences, its per-site proportion and their standard
 * deviations, as compute_molecular_diversity() derives them from a sample's distance matrix for
 * four kinds of data. DiversitySample adds the haplotypes and evaluates the polymorphism; a test
 * may then change the method, a weight or a stored index before it asks for the result. Expected
 * values are worked by hand from very small samples. The failure cases capture the log and compare
 * its reports, and several first plant a 7 or 9 in an index to see that it is left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

// A sample of the given haplotypes and counts, evaluated with the
// settings' weights 1 and allowed missing data 0.05.
template <class Sample> struct DiversitySample {
    DiversitySample(TDataType type, char separator,
                    const std::vector<std::pair<const char*, int>>& haplotypes)
        : f(type, separator) {
        int k = 0;
        for (const auto& [text, count] : haplotypes) {
            f.add(("h" + std::to_string(++k)).c_str(), text, count);
        }
        // The weights have to be set before the evaluation below, which is handed these settings.
        // With all three at 1, a transition, a transversion and a gap each count as one
        // difference.
        run.TransitionWeight = run.TranversionWeight = run.DeletionWeight = 1.0;
        run.AllowedLevelOfMissingData = 0.05;
        // The fatal ASSERT macros return from the enclosing function and cannot stand in a
        // constructor. A failed evaluation is therefore recorded while the test runs on.
        EXPECT_EQ(f.sample.evaluate_polymorphism(run), 1);
    }
    SampleFixtureOf<Sample> f;
    settings run;
};

// Two sequences of ten sites at two differences (n = 2, L = 10): S = 2,
// pi = 2, V = (36 + 72) / 36 = 3, p = 0.2, W = 0.02 + 0.04 = 0.06.
TEST(MolecularDiversity, TwoSequencesAtTwoDifferences) {
    // Whichever method is set, pi stays a number of differences: a proportion of 0.2 must come
    // back as 0.2 * 10 = 2. The braces accept 7 because the enumeration has a fixed underlying
    // type.
    for (const distance_method method :
         {PAIRWISE_DIFFERENCE, PROPORTION_OF_DIFFERENCE, distance_method{7}}) {
        SCOPED_TRACE(method);
        CapturedLog log;
        DiversitySample<PopulDNA> s(DNA, LOCUS_SEPARATOR_NONE,
                                    {{"AAAAAAAAAA", 1}, {"GGAAAAAAAA", 1}});
        // No matrix exists yet, so the next call builds one by this method.
        s.f.sample.set_distance_method(method);
        ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
        EXPECT_NEAR(s.f.sample.pi(), 2.0, 1e-12);
        EXPECT_NEAR(s.f.sample._sdPi, std::sqrt(3.0), 1e-12);
        EXPECT_NEAR(s.f.sample._geneDiversityOverLoci, 0.2, 1e-12);
        EXPECT_NEAR(s.f.sample._sdGeneDiversityOverLoci, std::sqrt(0.06), 1e-12);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

// Counts 3, 2 and 1 (n = 6) at distances 1, 2 and 3 over ten sites:
// S = 3*2*1 + 3*1*2 + 2*1*3 = 18, pi = 18 / 15 = 1.2;
// Tajima: V = (3*6*7*1.2 + 2*45*1.44) / (396 - 42 + 6) = 280.8 / 360 = 0.78;
// Nei, per site: p = 0.12, W = 7*0.12 / (3*5*10) + 2*45*0.0144 / (9*30)
// = 0.0056 + 0.0048 = 0.0104.
TEST(MolecularDiversity, ThreeHaplotypesWithUnequalCounts) {
    // The second and third sequences differ at sites 0, 1 and 2, the distance of 3; the first is
    // one site from the second and two from the third.
    DiversitySample<PopulDNA> s(DNA, LOCUS_SEPARATOR_NONE,
                                {{"AAAAAAAAAA", 3}, {"GAAAAAAAAA", 2}, {"AGGAAAAAAA", 1}});
    ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
    EXPECT_NEAR(s.f.sample.pi(), 1.2, 1e-12);
    EXPECT_NEAR(s.f.sample._sdPi, std::sqrt(0.78), 1e-12);
    EXPECT_NEAR(s.f.sample._geneDiversityOverLoci, 0.12, 1e-12);
    EXPECT_NEAR(s.f.sample._sdGeneDiversityOverLoci, std::sqrt(0.0104), 1e-12);
}

// With n = 1 there are n(n - 1) / 2 = 0 pairs, so no mean can be formed by division; the call
// still succeeds and sets the four indices to 0.
TEST(MolecularDiversity, OneGeneCopyGivesZeros) {
    DiversitySample<PopulDNA> s(DNA, LOCUS_SEPARATOR_NONE, {{"ACGT", 1}});
    // A leftover value shows that the 0 is written by the call and is not just the initial state.
    s.f.sample._pi = 5.0;
    ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
    EXPECT_EQ(s.f.sample.pi(), 0.0);
    EXPECT_EQ(s.f.sample._sdPi, 0.0);
    EXPECT_EQ(s.f.sample._geneDiversityOverLoci, 0.0);
    EXPECT_EQ(s.f.sample._sdGeneDiversityOverLoci, 0.0);
}

TEST(MolecularDiversity, TheMatrixInPlaceIsUsed) {
    DiversitySample<PopulDNA> s(DNA, LOCUS_SEPARATOR_NONE, {{"AAAAAAAAAA", 1}, {"GGAAAAAAAA", 1}});
    // Two transitions of weight 2 put 4 in the matrix, while a weight of 1 would give 2, so pi
    // tells which matrix was read.
    s.f.sample.set_transition_weight(2.0);
    ASSERT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 0), 1);
    ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
    EXPECT_NEAR(s.f.sample.pi(), 4.0, 1e-12); // the weight-2 matrix, not the settings'
    EXPECT_EQ(s.f.sample.transition_weight(), 2.0);
}

// A return of 1 does not prove that the indices were computed: a sample without haplotypes returns
// 0, but haplotypes without data return 1 with an ERROR 122, and pi keeps its earlier 7.
TEST(MolecularDiversity, ReportsWithoutHaplotypesOrData) {
    {
        CapturedLog log;
        SampleFixtureOf<PopulDNA> f(DNA, LOCUS_SEPARATOR_NONE);
        settings run;
        EXPECT_EQ(f.sample.compute_molecular_diversity(run), 0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulDNA::compute_distance_matrix()", 108},
                                        {"ERROR", "PopulDNA::compute_molecular_diversity()", 136}}),
                  "");
    }
    {
        CapturedLog log;
        SampleFixtureOf<PopulDNA> f(DNA, LOCUS_SEPARATOR_NONE);
        f.add("h1", "", 1);
        f.add("h2", "", 1);
        f.sample._pi = 7.0;
        settings run;
        EXPECT_EQ(f.sample.compute_molecular_diversity(run), 1);
        EXPECT_EQ(f.sample.pi(), 7.0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulDNA::compute_molecular_diversity()", 122}}),
                  "");
    }
}

// The pair has the same two differences in ten sites as the DNA pair above, hence the same
// variances 3 and 0.06 under each method.
TEST(MolecularDiversity, RflpScalesOnlyTheProportion) {
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        DiversitySample<PopulRFLP> s(RFLP, LOCUS_SEPARATOR_NONE,
                                     {{"0000000000", 1}, {"1100000000", 1}});
        s.f.sample.set_distance_method(static_cast<rflp_distance_method>(method));
        ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
        EXPECT_NEAR(s.f.sample.pi(), 2.0, 1e-12);
        EXPECT_NEAR(s.f.sample._sdPi, std::sqrt(3.0), 1e-12);
        EXPECT_NEAR(s.f.sample._geneDiversityOverLoci, 0.2, 1e-12);
        EXPECT_NEAR(s.f.sample._sdGeneDiversityOverLoci, std::sqrt(0.06), 1e-12);
    }
}

TEST(MolecularDiversity, MicrosatellitesCountOnlyLociWithDifferentSizes) {
    // Two loci, counts 2 and 1 (n = 3) one locus apart: S = 2, pi = 2/3.
    const double n = 3.0;
    const double pi = 2.0 / 3.0;
    // For n = 3 this is (24 + 40/3) / 84 = 4/9, a standard deviation of 2/3.
    const double v =
        (3 * n * (n + 1) * pi + 2 * (n * n + n + 3) * pi * pi) / (11 * n * n - 7 * n + 6);
    DiversitySample<PopulMicrosat> s(MICROSAT, ';', {{"10;12", 2}, {"10;16", 1}});
    // Method 0 takes a locus as equal or different, so 12 against 16 is one difference whatever
    // the gap in size. It has to be set by hand because a new sample starts with method 1.
    s.f.sample._distanceMethod = 0;
    ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
    EXPECT_NEAR(s.f.sample.pi(), pi, 1e-12);
    EXPECT_NEAR(s.f.sample._sdPi, std::sqrt(v), 1e-12);
    EXPECT_NEAR(s.f.sample._geneDiversityOverLoci, pi / 2.0, 1e-12);

    DiversitySample<PopulMicrosat> sizes(MICROSAT, ';', {{"10;12", 2}, {"10;16", 1}});
    ASSERT_EQ(sizes.f.sample._distanceMethod, 1);
    // Method 1 fills the matrix with squared size differences, (16 - 12)^2 = 16. The call returns
    // 1 but leaves no mean number of differences in pi.
    ASSERT_EQ(sizes.f.sample.compute_molecular_diversity(sizes.run), 1);
    EXPECT_EQ(sizes.f.sample.pi(), 0.0);
    EXPECT_EQ((*sizes.f.sample.get_dist_mat())(1, 0), 16.0);
}

// For this type the mean is read from _meanPairwiseDiff; pi() and _sdPi stay at 0 even after a
// successful call.
TEST(MolecularDiversity, StandardDataKeepTheirOwnFields) {
    DiversitySample<PopulStandard> s(STANDARD, ';', {{"A;B", 2}, {"A;C", 1}});
    ASSERT_EQ(s.f.sample.compute_molecular_diversity(s.run), 1);
    EXPECT_NEAR(s.f.sample._meanPairwiseDiff, 2.0 / 3.0, 1e-12);
    EXPECT_GT(s.f.sample._sdMeanPairwiseDiff, 0.0);
    EXPECT_NEAR(s.f.sample._geneDiversityOverLoci, 1.0 / 3.0, 1e-12);
    EXPECT_EQ(s.f.sample.pi(), 0.0);
    EXPECT_EQ(s.f.sample._sdPi, 0.0);
}

// Mended: the RFLP, microsatellite and standard members computed the
// indices from a matrix whose computation had failed; like the DNA member
// they now report ERROR 136, return 0 and keep their values.
TEST(MolecularDiversity, AFailedMatrixLeavesTheIndices) {
    {
        CapturedLog log;
        // Haplotypes of question marks alone pass the evaluation in the constructor, but the
        // matrix computation then fails.
        DiversitySample<PopulRFLP> s(RFLP, LOCUS_SEPARATOR_NONE, {{"??", 1}, {"??", 1}});
        s.f.sample._pi = 9.0;
        s.f.sample._geneDiversityOverLoci = 9.0;
        EXPECT_EQ(s.f.sample.compute_molecular_diversity(s.run), 0);
        EXPECT_EQ(s.f.sample.pi(), 9.0);
        EXPECT_EQ(s.f.sample._geneDiversityOverLoci, 9.0);
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", "PopulRFLP::compute_distance_matrix(ofstream)", 136},
                                  {"ERROR", "PopulRFLP::compute_molecular_diversity()", 136}}),
            "");
    }
    {
        CapturedLog log;
        // 1e999 is beyond the range of a double, about 1.8e308, so this size has no finite value
        // to compare with 10.
        DiversitySample<PopulMicrosat> s(MICROSAT, ';', {{"10", 1}, {"1e999", 1}});
        s.f.sample._distanceMethod = 0;
        s.f.sample._pi = 9.0;
        EXPECT_EQ(s.f.sample.compute_molecular_diversity(s.run), 0);
        EXPECT_EQ(s.f.sample.pi(), 9.0);
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", "PopulMicrosat::compute_distance_matrix()", 121},
                                  {"ERROR", "PopulMicrosat::compute_molecular_diversity()", 136}}),
            "");
    }
    {
        CapturedLog log;
        DiversitySample<PopulStandard> s(STANDARD, ';', {{"A", 1}, {"B", 1}});
        s.f.sample._meanPairwiseDiff = 9.0;
        // A stop request ends the matrix computation without a report of its own, so 136 is the
        // only one expected.
        s.run.set_stop(1);
        EXPECT_EQ(s.f.sample.compute_molecular_diversity(s.run), 0);
        s.run.set_stop(0);
        EXPECT_EQ(s.f.sample._meanPairwiseDiff, 9.0);
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", "PopulStandard::compute_molecular_diversity()", 136}}),
            "");
    }
    {
        CapturedLog log;
        SampleFixtureOf<PopulStandard> empty(STANDARD, ';');
        settings run;
        EXPECT_EQ(empty.sample.compute_molecular_diversity(run), 0);
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", "PopulStandard::compute_distance_matrix()", 108},
                                  {"ERROR", "PopulStandard::compute_molecular_diversity()", 136}}),
            "");
    }
    {
        // A matrix left from a list that has since been emptied.
        CapturedLog log;
        DiversitySample<PopulRFLP> s(RFLP, LOCUS_SEPARATOR_NONE, {{"01", 1}, {"11", 1}});
        ASSERT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 0), 1);
        // The matrix is already there, so no matrix step runs that could notice the empty list.
        // The diversity call checks the list itself and reports 108 instead of 136.
        s.f.sample.haplo_entries.Flush();
        EXPECT_EQ(s.f.sample.compute_molecular_diversity(s.run), 0);
        EXPECT_EQ(
            compare_reports(
                log, {{"ERROR", "PopulRFLP::compute_molecular_diversity(settings& www)", 108}}),
            "");
    }
}

} // namespace
