/*
 * Tests the distances between DNA sequences and the matrix that collects them. DnaSample adds the
 * sequences and evaluates their sites; matrix() then sets the method and gamma shape and fills the
 * matrix, which cell() reads with distances below the diagonal and standard deviations above it.
 * One fixed pair of sequences supplies the constants of the formula functions, whose results are
 * compared with the matrix method by method. Some tests call a distance member directly, find its
 * result in _pairDistance and have to set the fields it depends on by hand. The others cover
 * refusals, stop requests, scaling, unequal lengths and the reuse of a matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

using DnaFixture = SampleFixtureOf<PopulDNA>;

// The place named by the ERROR 136 that the matrix adds after a pair was refused; the refusing
// distance member reports under its own name first.
constexpr const char* PAIR_PLACE = "PopulDNA::compute_distance_matrix(ofstream)";

// A DNA sample of the given sequences (one copy each), its sites evaluated
// with the settings' defaults and all weights 1.
struct DnaSample {
    explicit DnaSample(const std::vector<const char*>& seqs) {
        int k = 0;
        for (const char* s : seqs) {
            f.add(("h" + std::to_string(++k)).c_str(), s, 1);
        }
        // The limit has to be in place before the evaluation. A test that changes it later must
        // evaluate the sites again.
        run.AllowedLevelOfMissingData = 0.05;
        EXPECT_EQ(f.sample.evaluate_polymorphism(run), 1);
    }
    // The matrix of the method, with the gamma shape a.
    int matrix(distance_method method, double a = 0.0, int scale = 0) {
        // Both setters run on each call, so a method or shape set on the sample beforehand is
        // overwritten, while weights and storage set there stay. The result is 1 for a complete
        // matrix and 0 when a pair is refused or a stop is requested.
        f.sample.set_distance_method(method);
        f.sample.set_gamma_correction(a);
        return f.sample.compute_distance_matrix(nullptr, &run, scale);
    }
    // Needs a matrix: get_dist_mat() is null when none was made, as for a sample without
    // haplotypes.
    double cell(int i, int j) const { return (*f.sample.get_dist_mat())(i, j); }

    DnaFixture f{DNA, LOCUS_SEPARATOR_NONE};
    settings run;
};

// Twenty sites, five differences: A-G at sites 0 and 6 (purine
// transitions), C-T at site 1, T-G at site 3 and A-C at site 4
// (transversions).
const char* const S1 = "ACGTACGTACGTACGTACGT";
// S2 has 4 A, 5 C, 6 G and 5 T against five of each in S1, which gives the totals behind the
// frequencies below.
const char* const S2 = "GTGGCCATACGTACGTACGT";
constexpr double L = 20.0;
// The two kinds of transition are kept apart for Tamura-Nei; Kimura and Tamura use only their sum
// P = 3/20 = 0.15.
constexpr double P1 = 2.0 / L; // A-G
constexpr double P2 = 1.0 / L; // C-T
constexpr double P = P1 + P2;  // transitions
constexpr double Q = 2.0 / L;  // transversions
// The share of all differing sites, 5/20 = 0.25; not to be confused with the upper-case P of the
// transitions.
constexpr double p = P + Q;
// The two sequences hold 9 A, 10 C, 11 G and 10 T of 40 nucleotides.
constexpr double gA = 9.0 / 40.0;
constexpr double gC = 10.0 / 40.0;
constexpr double gG = 11.0 / 40.0;
constexpr double gT = 10.0 / 40.0;

struct Expected {
    double distance;
    // Compared through its square root, because the matrix stores standard deviations.
    double variance;
};

// The published distances and variances, written out for these counts.
Expected jukes_cantor(double a) {
    // Here w = 1 - 1/3 = 2/3, so the plain distance is about 0.304. At p = 0.75 w reaches 0 and
    // the logarithm has no value, which is where a pair is refused.
    const double w = 1.0 - 4.0 * p / 3.0;
    // A shape of 0 means no gamma correction and needs its own branch, since the other formula
    // divides by a.
    if (a == 0.0) {
        return {-0.75 * std::log(w), p * (1.0 - p) / (w * w * L)};
    }
    // For a = 0.5 the power is (2/3)^-2 = 2.25 and the distance 0.375 * 1.25 = 0.46875.
    return {0.75 * a * (std::pow(w, -1.0 / a) - 1.0),
            p * (1.0 - p) / L * std::pow(w, -2.0 * (1.0 + 1.0 / a))};
}

Expected kimura(double a) {
    const double w1 = 1.0 - 2.0 * P - Q;
    const double w2 = 1.0 - 2.0 * Q;
    // With w1 = 0.6 and w2 = 0.8 the plain distance is about 0.311; for a = 0.5 the branch below
    // replaces it by 0.25 * (2.778 + 0.781 - 1.5), about 0.515.
    double d = -0.5 * std::log(w1) - 0.25 * std::log(w2);
    double c1 = 1.0 / w1;
    double c2 = 1.0 / w2;
    if (a != 0.0) {
        d = a / 2.0 * (std::pow(w1, -1.0 / a) + 0.5 * std::pow(w2, -1.0 / a) - 1.5);
        // c1 is the slope of the distance in P, and c3 below its slope in Q. They belong to the
        // formula in use, so they have to change together with d.
        c1 = std::pow(w1, -1.0 / a - 1.0);
        c2 = std::pow(w2, -1.0 / a - 1.0);
    }
    const double c3 = (c1 + c2) / 2.0;
    // The mean of the squared slopes less the square of their mean, over L sites. Identical sites
    // have a slope of 0 and add no term.
    return {d, (c1 * c1 * P + c3 * c3 * Q - std::pow(c1 * P + c3 * Q, 2.0)) / L};
}

// A never faces T and C never faces G in this pair, so h has four terms instead of six.
Expected tajima_nei() {
    // Pair frequencies: A-G 2, C-T 1, G-T 1, A-C 1 of 20 sites.
    const double h = std::pow(2.0 / L, 2) / (2 * gA * gG) + std::pow(1.0 / L, 2) / (2 * gC * gT) +
                     std::pow(1.0 / L, 2) / (2 * gG * gT) + std::pow(1.0 / L, 2) / (2 * gA * gC);
    // b stands where Jukes-Cantor has 3/4. Here h is about 0.1412 and p * p / h about 0.4426, so b
    // is about 0.596 and the distance about 0.324.
    const double b = (1.0 - (gA * gA + gC * gC + gG * gG + gT * gT) + p * p / h) / 2.0;
    return {-b * std::log(1.0 - p / b), b * b * p * (1.0 - p) / ((b - p) * (b - p) * L)};
}

Expected tamura() {
    const double gc = gC + gG;
    // The same as 2 gc (1 - gc) = 2 * 0.525 * 0.475 = 0.49875. It divides P below, so a GC content
    // of 0 or 1 has no distance.
    const double C = gc + gc - 2.0 * gc * gc;
    const double c1 = 1.0 / (1.0 - P / C - Q);
    const double c2 = 1.0 / (1.0 - 2.0 * Q);
    const double c3 = C * c1 + (1.0 - C) * c2;
    // At a GC content of one half C is 0.5 and this becomes the Kimura distance.
    return {-C * std::log(1.0 - P / C - Q) - 0.5 * (1.0 - C) * std::log(1.0 - 2.0 * Q),
            (c1 * c1 * P + c3 * c3 * Q - std::pow(c1 * P + c3 * Q, 2.0)) / L};
}

Expected tamura_nei(double a) {
    const double gR = gA + gG;
    const double gY = gT + gC;
    // The arguments w1, w2 and w3 are about 0.496, 0.7 and 0.8 for this pair. Each must be
    // positive for its logarithm, and no nucleotide frequency may be 0, since all four occur in
    // the divisors.
    const double w1 = 1.0 - gR * P1 / (2.0 * gA * gG) - Q / (2.0 * gR);
    const double w2 = 1.0 - gY * P2 / (2.0 * gT * gC) - Q / (2.0 * gY);
    const double w3 = 1.0 - Q / (2.0 * gR * gY);
    const double k3 = gR * gY - gA * gG * gY / gR - gT * gC * gR / gY;
    double d = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
    if (a == 0.0) {
        d = -2.0 * gA * gG / gR * std::log(w1) - 2.0 * gT * gC / gY * std::log(w2) -
            2.0 * k3 * std::log(w3);
        const double e1 = 2.0 * gA * gG * gR - gR * gR * P1 - gA * gG * Q;
        const double e2 = 2.0 * gT * gC * gY - gY * gY * P2 - gT * gC * Q;
        // Dividing e1 by 2 gA gG gR gives w1, so c1 is simply 1 / w1, and c2 is 1 / w2 in the same
        // way. The gamma powers approach these values as a grows.
        c1 = 2.0 * gA * gG * gR / e1;
        c2 = 2.0 * gT * gC * gY / e2;
        c3 = 2.0 * gA * gA * gG * gG / (gR * e1) + 2.0 * gT * gT * gC * gC / (gY * e2) +
             (gR * gR * (gT * gT + gC * gC) + gY * gY * (gA * gA + gG * gG)) /
                 (2.0 * gR * gR * gY * gY - gR * gY * Q);
    } else {
        // The three terms subtracted at the end equal the sum of the factors before the powers, so
        // a pair without differences, where w1 = w2 = w3 = 1, comes out at exactly 0 in theory.
        d = 2.0 * a *
            (gA * gG / gR * std::pow(w1, -1.0 / a) + gT * gC / gY * std::pow(w2, -1.0 / a) +
             k3 * std::pow(w3, -1.0 / a) - gA * gG - gT * gC - gR * gY);
        c1 = std::pow(w1, -1.0 / a - 1.0);
        c2 = std::pow(w2, -1.0 / a - 1.0);
        c3 = gA * gG / (gR * gR) * c1 + gT * gC / (gY * gY) * c2 +
             std::pow(w3, -1.0 / a - 1.0) *
                 ((gA * gA + gG * gG) / (2.0 * gR * gR) + (gT * gT + gC * gC) / (2.0 * gY * gY));
    }
    // The same variance as in kimura(), with a separate slope for each kind of transition.
    const double mean = c1 * P1 + c2 * P2 + c3 * Q;
    return {d, (c1 * c1 * P1 + c2 * c2 * P2 + c3 * c3 * Q - mean * mean) / L};
}

struct DistanceCase {
    const char* name;
    distance_method method;
    double gamma;
    Expected expected;
};

TEST(DnaDistances, PublishedFormulasForOnePairOfSequences) {
    // The two counting methods have binomial variances: 0.1875 * 20 = 3.75 for the number of
    // differences and 0.1875 / 20 = 0.009375 for the proportion, which is smaller by the factor L
    // * L.
    const std::vector<DistanceCase> cases = {
        {"pairwise differences", PAIRWISE_DIFFERENCE, 0.0, {5.0, p * (1.0 - p) * L}},
        {"proportion of differences", PROPORTION_OF_DIFFERENCE, 0.0, {p, p * (1.0 - p) / L}},
        {"Jukes-Cantor", JUKES_CANTOR, 0.0, jukes_cantor(0.0)},
        {"Jukes-Cantor, gamma 0.5", JUKES_CANTOR, 0.5, jukes_cantor(0.5)},
        {"Kimura 2P", KIMURA_2P, 0.0, kimura(0.0)},
        {"Kimura 2P, gamma 0.5", KIMURA_2P, 0.5, kimura(0.5)},
        {"Tajima-Nei", TAJIMA_NEI, 0.0, tajima_nei()},
        {"Tamura", TAMURA, 0.0, tamura()},
        {"Tamura-Nei", TAMURA_NEI, 0.0, tamura_nei(0.0)},
        {"Tamura-Nei, gamma 2", TAMURA_NEI, 2.0, tamura_nei(2.0)},
        {"a method number above 6 counts the differences",
         distance_method{9},
         0.0,
         {5.0, p * (1.0 - p) * L}},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        // A new sample for each case, so that no matrix of the previous method can be kept.
        DnaSample s({S1, S2});
        ASSERT_EQ(s.matrix(c.method, c.gamma), 1);
        EXPECT_NEAR(s.cell(1, 0), c.expected.distance, 1e-12);
        EXPECT_NEAR(s.cell(0, 1), std::sqrt(c.expected.variance), 1e-12);
        EXPECT_EQ(s.cell(0, 0), 0.0);
        EXPECT_EQ(s.cell(1, 1), 0.0);
        EXPECT_EQ(s.f.sample.nb_haplo_entries, 2);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

TEST(DnaDistances, SampleNucleotideFrequencies) {
    DnaSample s({S1, S2});
    ASSERT_EQ(s.f.sample.comp_nucl_freq(), 1);
    // The array runs C, T, A, G, which is not alphabetical; code that indexes it has to follow
    // this order.
    EXPECT_DOUBLE_EQ(s.f.sample._nuclFreq[0], gC);
    EXPECT_DOUBLE_EQ(s.f.sample._nuclFreq[1], gT);
    EXPECT_DOUBLE_EQ(s.f.sample._nuclFreq[2], gA);
    EXPECT_DOUBLE_EQ(s.f.sample._nuclFreq[3], gG);
    EXPECT_DOUBLE_EQ(s.f.sample._gcContent, gC + gG);

    // Counts weigh, other characters count in the length and the four are
    // then made to sum to 1; the frequencies are computed once.
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    // The total length is 3 * 4 + 2 = 14, so the raw shares are 3/14 for A and C and 1/14 for G
    // and T. Divided by their sum 8/14 they become 3/8 and 1/8.
    f.add("h1", "AC-N", 3);
    f.add("h2", "GT", 1);
    ASSERT_EQ(f.sample.comp_nucl_freq(), 1);
    EXPECT_DOUBLE_EQ(f.sample._nuclFreq[0], 3.0 / 8.0); // C
    EXPECT_DOUBLE_EQ(f.sample._nuclFreq[1], 1.0 / 8.0); // T
    EXPECT_DOUBLE_EQ(f.sample._nuclFreq[2], 3.0 / 8.0); // A
    EXPECT_DOUBLE_EQ(f.sample._nuclFreq[3], 1.0 / 8.0); // G
    // The new count would shift the shares if they were computed again. The unchanged 3/8 shows
    // that changing a count alone does not renew the stored frequencies.
    f.sample.haplo_entries[1]->set_count(10);
    ASSERT_EQ(f.sample.comp_nucl_freq(), 1);
    EXPECT_DOUBLE_EQ(f.sample._nuclFreq[0], 3.0 / 8.0);

    CapturedLog log;
    DnaFixture empty(DNA, LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(empty.sample.comp_nucl_freq(), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulDNA::comp_nucl_freq()", 108}}), "");
}

TEST(DnaDistances, TheProportionOfTwoDifferencesInTenSites) {
    // Site 0 is a transition and site 8 a base against a gap, which both counting methods take as
    // a difference. The variance of the proportion is 0.2 * 0.8 / 10 = 0.016.
    DnaSample s({"ACGTACGTAC", "GCGTACGT-C"});
    ASSERT_EQ(s.matrix(PROPORTION_OF_DIFFERENCE), 1);
    EXPECT_NEAR(s.cell(1, 0), 0.2, 1e-15);
    EXPECT_NEAR(s.cell(0, 1), std::sqrt(0.016), 1e-15);
    ASSERT_EQ(s.matrix(PAIRWISE_DIFFERENCE), 1);
    EXPECT_NEAR(s.cell(1, 0), 2.0, 1e-15);
    EXPECT_NEAR(s.cell(0, 1), std::sqrt(0.2 * 0.8 * 10.0), 1e-15);
}

// The sites each distance compares, on pairs walked without usability
// flags (every site usable).
struct CountingCase {
    const char* name;
    distance_method method;
    const char* s1;
    const char* s2;
    double transition_weight;
    double transversion_weight;
    double distance;
};

TEST(DnaDistances, CountingRulesOfEachMethod) {
    // One difference in two compared sites leaves 1/3 under the logarithm, one in three leaves
    // 5/9, so the distance reveals how many sites were compared.
    const double jc_one_in_two = -0.75 * std::log(1.0 - 4.0 / 3.0 * 0.5);
    const double jc_one_in_three = -0.75 * std::log(1.0 - 4.0 / 3.0 / 3.0);
    // K stands for G or T, so against A it may be a transition or a transversion; this is the open
    // substitution of the cases. In the Tamura case the gap drops out, leaving P = 1/3 over three
    // sites, and C = 2 * 0.5 * 0.5 = 0.5 gives the argument 1 - 2/3.
    const std::vector<CountingCase> cases = {
        {"differences: a pair of gaps is an identical compared site", PAIRWISE_DIFFERENCE, "A-G",
         "A-A", 1, 1, 1.0},
        {"proportion: a pair of gaps is a compared site", PROPORTION_OF_DIFFERENCE, "A-G", "A-A", 1,
         1, 1.0 / 3.0},
        {"proportion: missing data against a base is a compared site", PROPORTION_OF_DIFFERENCE,
         "A?G", "ACA", 1, 1, 1.0 / 3.0},
        {"differences: a transition of weight 0 is a compared site that does not differ",
         PAIRWISE_DIFFERENCE, "AGC", "GGA", 0, 1, 1.0},
        {"differences: weights count as sites", PAIRWISE_DIFFERENCE, "AGC", "GGA", 2, 3, 5.0},
        {"differences: an open substitution takes the smaller weight", PAIRWISE_DIFFERENCE, "A",
         "K", 2, 3, 2.0},
        {"differences: with a transversion weight of 0 an open substitution does not differ",
         PAIRWISE_DIFFERENCE, "AA", "KA", 2, 0, 0.0},
        {"proportion: an open substitution of the transition weight", PROPORTION_OF_DIFFERENCE,
         "AA", "KA", 2, 3, 2.0 / 3.0},
        {"Jukes-Cantor: a pair of gaps is not compared", JUKES_CANTOR, "A-C", "G-C", 1, 1,
         jc_one_in_two},
        {"Jukes-Cantor: a gap against a base is compared without difference", JUKES_CANTOR, "A-C",
         "GAC", 1, 1, jc_one_in_three},
        {"Jukes-Cantor: an open substitution differs", JUKES_CANTOR, "AKC", "AAC", 1, 1,
         jc_one_in_three},
        {"Jukes-Cantor: an open substitution needs both weights", JUKES_CANTOR, "AKC", "GAC", 1, 0,
         jc_one_in_three},
        {"Kimura 2P: an open substitution is compared without difference", KIMURA_2P, "AKC", "GAC",
         1, 1, -0.5 * std::log(1.0 - 2.0 / 3.0)},
        {"Tamura: a gap against a base is not compared", TAMURA, "A-CC", "GACC", 1, 1,
         -0.5 * std::log(1.0 - (1.0 / 3.0) / 0.5)},
    };
    for (const CountingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        PopulDNA dna;
        // No matrix is computed here, so the bare object needs its missing-data symbol and, for
        // Tamura, its GC content from the test.
        dna.sample_profile.MissingData = '?';
        dna.set_transition_weight(c.transition_weight);
        dna.set_transversion_weight(c.transversion_weight);
        dna._gcContent = 0.5;
        // Starts at the member for PAIRWISE_DIFFERENCE, which the default branch below leaves in
        // place.
        int (PopulDNA::*distance)(char const*, char const*) = &PopulDNA::diff_dist;
        switch (c.method) {
        case PROPORTION_OF_DIFFERENCE:
            distance = &PopulDNA::p_dist;
            break;
        case JUKES_CANTOR:
            distance = &PopulDNA::jk_dist;
            break;
        case KIMURA_2P:
            distance = &PopulDNA::kim2p_dist;
            break;
        case TAMURA:
            distance = &PopulDNA::tamura_dist;
            break;
        default:
            break;
        }
        ASSERT_EQ((dna.*distance)(c.s1, c.s2), 1);
        EXPECT_NEAR(dna._pairDistance, c.distance, 1e-12);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

TEST(DnaDistances, IdenticalSequencesAreAtDistanceZeroUnderEveryMethod) {
    // No G in the sample: Tajima-Nei and Tamura-Nei need no frequencies for
    // a pair without differences.
    for (int method = 0; method <= 7; ++method) {
        // The loop goes on to 7 so that a number above the last method, which falls back to
        // counting differences, is covered too.
        SCOPED_TRACE(method);
        if (method == TAMURA) {
            continue; // Tamura tests the GC content first
        }
        CapturedLog log;
        DnaSample s({"ACTAC", "ACTAC"});
        ASSERT_EQ(s.matrix(static_cast<distance_method>(method)), 1);
        EXPECT_EQ(s.cell(1, 0), 0.0);
        EXPECT_EQ(s.cell(0, 1), 0.0);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

// A refused pair: its own report, then ERROR 136 from the matrix, the rows
// before it filled, the cells after it left at 0.
struct RefusalCase {
    const char* name;
    distance_method method;
    double gamma;
    std::vector<const char*> seqs;
    std::vector<ExpectedReport> reports;
    // The sign selects the check: a positive value is compared exactly, a negative one only asks
    // for a positive distance and deviation, and 0 leaves the cell unchecked when the refusal
    // comes in row two.
    double row_one; // the distance (1, 0), computed before the refusal
    // False when the first pair (1, 0) is itself refused, so that no distance is stored at all.
    bool refused_in_row_two;
};

TEST(DnaDistances, RefusedPairsEndTheMatrix) {
    // In the Jukes-Cantor case ACGT against GTAT has p = 3/4, and 1 - 4/3 * 3/4 = 0; in the Kimura
    // case ACGT against GTGT has P = 1/2, and 1 - 2P = 0. Where a nucleotide is absent, the second
    // sequence differs from the first only by a gap and passes, and the third brings the first
    // real substitution, which needs the frequencies.
    const std::vector<RefusalCase> cases = {
        {"Jukes-Cantor: three of four sites differ",
         JUKES_CANTOR,
         0.0,
         {"ACGT", "GCGT", "GTAT"},
         {{"WARNING", "PopulDNA::jk_dist()", 162}, {"ERROR", PAIR_PLACE, 136}},
         -0.75 * std::log(1.0 - 1.0 / 3.0),
         true},
        {"Kimura 2P: half the sites are transitions",
         KIMURA_2P,
         0.0,
         {"ACGT", "GCGT", "GTGT"},
         {{"WARNING", "PopulDNA::kim2p_dist()", 163}, {"ERROR", PAIR_PLACE, 136}},
         -0.5 * std::log(0.5),
         true},
        {"Tajima-Nei: no G in the sample",
         TAJIMA_NEI,
         0.0,
         {"ACTA", "AC-A", "ACTC"},
         {{"ERROR", "PopulDNA::tajnei_dist(s1, s2)", 164}, {"ERROR", PAIR_PLACE, 136}},
         0.0,
         true},
        {"Tajima-Nei: every site a transversion",
         TAJIMA_NEI,
         0.0,
         {"ACGTACGT", "GCGTACGT", "CATGCATG"},
         {{"WARNING", "PopulDNA::tajnei_dist(s1, s2)", 165}, {"ERROR", PAIR_PLACE, 136}},
         -1.0,
         true},
        {"Tamura: a GC content of 0",
         TAMURA,
         0.0,
         {"AATT", "ATTT", "TATT"},
         {{"ERROR", "PopulDNA::tamura_dist(s1, s2)", 171}, {"ERROR", PAIR_PLACE, 136}},
         0.0,
         false},
        {"Tamura: every site a transition",
         TAMURA,
         0.0,
         {"ACGT", "GCGT", "GTAC"},
         {{"ERROR", "PopulDNA::tamura_dist(s1, s2)", 171}, {"ERROR", PAIR_PLACE, 136}},
         -1.0,
         true},
        {"Tamura-Nei: no C in the sample",
         TAMURA_NEI,
         0.0,
         {"AGTA", "AG-A", "AGTG"},
         {{"WARNING", "PopulDNA::tamnei_dist(s1,s2)", 176}, {"ERROR", PAIR_PLACE, 136}},
         0.0,
         true},
        {"Tamura-Nei with gamma: a distance that underflows",
         TAMURA_NEI,
         1e30,
         // Equal nucleotide frequencies: the shares cancel exactly, and a
         // huge shape leaves a distance of 0.
         {"ACGTACGTACGTACGT", "GCATACGTACGTACGT"},
         {{"WARNING", "PopulDNA::tamnei_dist(s1,s2)", 176},
          {"WARNING", "PopulDNA::tamnei_dist(s1,s2)", 136},
          {"ERROR", PAIR_PLACE, 136}},
         0.0,
         false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        DnaSample s(c.seqs);
        EXPECT_EQ(s.matrix(c.method, c.gamma), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        const int n = static_cast<int>(c.seqs.size());
        // A refused matrix stays in place at full size, so only the return value tells a caller
        // that it is incomplete.
        ASSERT_EQ(s.f.sample.get_dist_mat()->dimension(), n);
        if (c.refused_in_row_two) {
            if (c.row_one > 0.0) {
                EXPECT_NEAR(s.cell(1, 0), c.row_one, 1e-12);
            } else if (c.row_one < 0.0) {
                EXPECT_GT(s.cell(1, 0), 0.0);
                EXPECT_GT(s.cell(0, 1), 0.0);
            }
            // Both the distances and the standard deviations of the refused row must still be 0.
            for (int j = 0; j < 2; ++j) {
                EXPECT_EQ(s.cell(2, j), 0.0);
                EXPECT_EQ(s.cell(j, 2), 0.0);
            }
        } else {
            EXPECT_EQ(s.cell(1, 0), 0.0);
        }
    }
}

// Mended: with a gamma shape, a Tamura-Nei pair whose power arguments are
// not positive gave a distance of no meaning; it is refused as without gamma.
TEST(DnaDistances, TamuraNeiWithGammaRefusesNegativeArguments) {
    CapturedLog log;
    PopulDNA dna;
    dna.sample_profile.MissingData = '?';
    // Purines 0.4, pyrimidines 0.6: eight transversions in eight sites give
    // 1 - Q / (2 gR) < 0.
    dna._nuclFreq = {0.3, 0.3, 0.2, 0.2}; // C, T, A, G
    // With this shape the exponent is -1 / 0.5 = -2, and the argument 1 - 1 / (2 * 0.4) = -0.25
    // raised to it is a finite 16. The arithmetic gives no sign of the bad argument, so it has to
    // be tested before the power is taken.
    dna.set_gamma_correction(0.5);
    EXPECT_EQ(dna.tamnei_dist("ACGTACGT", "CATGCATG"), 0);
    EXPECT_EQ(dna._pairDistance, 0.0);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "PopulDNA::tamnei_dist(s1,s2)", 176}}), "");
}

TEST(DnaDistances, MatrixShapesAndLargestDistance) {
    CapturedLog log;
    DnaSample one({"ACGT"});
    ASSERT_EQ(one.matrix(PAIRWISE_DIFFERENCE), 1);
    EXPECT_EQ(one.f.sample.get_dist_mat()->nb_rows(), 1);
    EXPECT_EQ(one.cell(0, 0), 0.0);

    DnaSample three({"AAAAAA", "GAAAAA", "GGGAAA"});
    // Three transitions of weight 1.5 make the 4.5 of cell (2, 0); max_mismatch() is a whole
    // number and gives 4 for it.
    three.f.sample.set_transition_weight(1.5);
    ASSERT_EQ(three.matrix(PAIRWISE_DIFFERENCE), 1);
    EXPECT_DOUBLE_EQ(three.cell(2, 0), 4.5);
    EXPECT_EQ(three.f.sample.max_mismatch(), 4);

    // Haplotypes without data give a matrix of zeros and no report, unlike the sample without
    // haplotypes below, which gets no matrix.
    DnaFixture no_data(DNA, LOCUS_SEPARATOR_NONE);
    no_data.add("h1", "", 1);
    no_data.add("h2", "", 1);
    settings run;
    EXPECT_EQ(no_data.sample.compute_distance_matrix(nullptr, &run, 0), 1);
    EXPECT_EQ((*no_data.sample.get_dist_mat())(1, 0), 0.0);

    DnaFixture empty(DNA, LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(empty.sample.compute_distance_matrix(nullptr, &run, 0), 0);
    EXPECT_EQ(empty.sample.get_dist_mat(), nullptr);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulDNA::compute_distance_matrix()", 108}}), "");
}

TEST(DnaDistances, AStopRequestEndsTheMatrixAfterARow) {
    DnaSample s({"AAAA", "GAAA", "GGAA"});
    // The request is up before the computation starts, so row 1 is never filled, yet the matrix
    // exists and can be read.
    s.run.set_stop(1);
    EXPECT_EQ(s.matrix(PAIRWISE_DIFFERENCE), 0);
    EXPECT_EQ(s.cell(1, 0), 0.0);
    s.run.set_stop(0);
}

// Mended: methods that count differences were multiplied by the usable
// sites like the per-site methods.
TEST(DnaDistances, OnlyPerSiteDistancesAreScaledByTheUsableSites) {
    // Two transitions in ten sites, P = 0.2 and Q = 0: about 0.255 per site and 2.55 after
    // scaling.
    const double k2p = -0.5 * std::log(1.0 - 2.0 * 0.2);
    struct Row {
        distance_method method;
        double distance;
    };
    for (const Row& r : {Row{PAIRWISE_DIFFERENCE, 2.0}, Row{distance_method{7}, 2.0},
                         Row{PROPORTION_OF_DIFFERENCE, 2.0}, Row{KIMURA_2P, 10.0 * k2p}}) {
        SCOPED_TRACE(r.method);
        DnaSample s({"AAAAAAAAAA", "GGAAAAAAAA"});
        // The scale factor is the number of usable sites, so the expected distances hold only if
        // all ten are usable.
        ASSERT_EQ(s.f.sample.nb_usable_loci(), 10);
        ASSERT_EQ(s.matrix(r.method, 0.0, 1), 1);
        EXPECT_NEAR(s.cell(1, 0), r.distance, 1e-12);
        // Without scaling the per-site distances stay per site.
        ASSERT_EQ(s.matrix(r.method, 0.0, 0), 1);
        const bool per_site = r.method == PROPORTION_OF_DIFFERENCE || r.method == KIMURA_2P;
        EXPECT_NEAR(s.cell(1, 0), per_site ? r.distance / 10.0 : r.distance, 1e-12);
    }
    DnaSample s({"AAAAAAAAAA", "GGAAAAAAAA"});
    ASSERT_EQ(s.matrix(KIMURA_2P, 0.0, 0), 1);
    const double sd = s.cell(0, 1);
    ASSERT_EQ(s.matrix(KIMURA_2P, 0.0, 1), 1);
    // The standard deviation takes the same factor as the distance, or the two would be in
    // different units.
    EXPECT_NEAR(s.cell(0, 1), 10.0 * sd, 1e-12);
}

// Mended: a sequence shorter than the others used to be read past its end;
// its missing sites now read as missing data in every distance.
TEST(DnaDistances, ASiteOfAShorterSequenceReadsAsMissing) {
    for (int method = 0; method <= 6; ++method) {
        SCOPED_TRACE(method);
        DnaSample shorter({"ACGTACGTAC", "GCGTAC", "ACGTTCGTAC"});
        DnaSample padded({"ACGTACGTAC", "GCGTAC????", "ACGTTCGTAC"});
        // The last four sites are missing in one of three sequences, a share of 0.33. The limit is
        // raised above that and the sites are evaluated again, because the constructor evaluated
        // them at 0.05.
        shorter.run.AllowedLevelOfMissingData = 0.5;
        padded.run.AllowedLevelOfMissingData = 0.5;
        ASSERT_EQ(shorter.f.sample.evaluate_polymorphism(shorter.run), 1);
        ASSERT_EQ(padded.f.sample.evaluate_polymorphism(padded.run), 1);
        ASSERT_EQ(shorter.matrix(static_cast<distance_method>(method)), 1);
        ASSERT_EQ(padded.matrix(static_cast<distance_method>(method)), 1);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The frequencies of Tamura-Nei are normalised from other
                // totals: equal up to rounding.
                EXPECT_NEAR(shorter.cell(i, j), padded.cell(i, j), 1e-12) << i << "," << j;
            }
        }
        // Either order of a pair gives the same distance.
        PopulDNA& dna = shorter.f.sample;
        // The shorter sequence comes first in one call and second in the other, since either
        // argument may end early.
        ASSERT_EQ(dna.diff_dist("GCGTAC", "ACGTACGTAC"), 1);
        const double d = dna._pairDistance;
        ASSERT_EQ(dna.diff_dist("ACGTACGTAC", "GCGTAC"), 1);
        EXPECT_EQ(dna._pairDistance, d);
    }
}

// What changes between two requests, and whether the second one keeps the
// matrix of the first.
struct KeptCase {
    const char* name;
    std::vector<const char*> seqs;
    std::function<void(DnaSample&)> between;
    bool kept;
    double d10; // cell (1, 0) after the second request, by hand
};

// A second request for the same distances keeps the matrix in place (no new
// matrix is made); anything that changes them makes a new one.
TEST(DnaDistances, TheMatrixOfTheSameDistancesIsKept) {
    // One transition at site 0 and one indel at site 2 in the second pair.
    const std::vector<const char*> plain = {"AAAA", "GAAA"};
    const std::vector<const char*> gapped = {"AAAA", "GA-A"};
    // A new matrix need not hold new values: the gamma shape, a repeated evaluation and another
    // storage leave the distance at 1 and still make one. The deletion weight matters only when
    // the sample holds an indel.
    const std::vector<KeptCase> cases = {
        {"nothing", plain, [](DnaSample&) {}, true, 1.0},
        {"the deletion weight, without indels", plain,
         [](DnaSample& s) { s.f.sample.set_deletion_weight(0.0); }, true, 1.0},
        {"gamma, with pairwise differences", plain,
         [](DnaSample& s) { s.f.sample.set_gamma_correction(0.5); }, false, 1.0},
        {"the deletion weight, with an indel", gapped,
         [](DnaSample& s) { s.f.sample.set_deletion_weight(0.0); }, false, 1.0},
        {"the transition weight", plain,
         [](DnaSample& s) { s.f.sample.set_transition_weight(2.0); }, false, 2.0},
        {"the method", plain,
         [](DnaSample& s) { s.f.sample.set_distance_method(PROPORTION_OF_DIFFERENCE); }, false,
         0.25},
        {"the sites evaluated again", plain,
         [](DnaSample& s) { ASSERT_EQ(s.f.sample.evaluate_polymorphism(s.run), 1); }, false, 1.0},
        {"the storage", plain,
         [](DnaSample& s) { s.f.sample._distMatStorage = MatrixStorage::lower_triangle; }, false,
         1.0},
        {"a matrix of conventional FST in between", plain,
         [](DnaSample& s) {
             // A stream that was never opened writes no file.
             std::ofstream unopened;
             ASSERT_EQ(s.f.sample.compute_dist_mat_for_conventional_FST(unopened, &s.run), 1);
         },
         false, 1.0},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        DnaSample s(c.seqs);
        PopulDNA& dna = s.f.sample;
        ASSERT_EQ(s.matrix(PAIRWISE_DIFFERENCE), 1);
        const double first = s.cell(1, 0);
        // Equal values before and after the second request mean that no matrix was made in
        // between; equal distances alone could not show that.
        const std::uint64_t made = dna._distMatMade;
        c.between(s);
        // Called directly, because matrix() would set the method and gamma shape again and undo
        // the change under test.
        ASSERT_EQ(dna.compute_distance_matrix(nullptr, &s.run, 0), 1);
        EXPECT_EQ(dna._distMatMade == made, c.kept);
        EXPECT_EQ(s.cell(1, 0), c.d10);
        // The cast drops the fraction, so the proportion 0.25 is expected as 0.
        EXPECT_EQ(dna.max_mismatch(), static_cast<int>(c.d10));
        if (c.kept) {
            EXPECT_EQ(s.cell(1, 0), first);
        }
    }
    // With the indel weighed, the gapped pair differs at two sites.
    DnaSample gapped_pair(gapped);
    // One transition and one gap of weight 1 make 2. The same pair gave 1 above with a deletion
    // weight of 0, so the indel accounts for the change.
    ASSERT_EQ(gapped_pair.matrix(PAIRWISE_DIFFERENCE), 1);
    EXPECT_EQ(gapped_pair.cell(1, 0), 2.0);
}

// A matrix that keeps its lower triangle holds the same distances, and no
// standard deviations.
TEST(DnaDistances, TheLowerTriangleHoldsTheDistances) {
    DnaSample full({"AAAAAAAAAA", "GGAAAAAAAA", "GGGAAAAAAA"});
    DnaSample lower({"AAAAAAAAAA", "GGAAAAAAAA", "GGGAAAAAAA"});
    // The storage is chosen before the matrix is made.
    lower.f.sample._distMatStorage = MatrixStorage::lower_triangle;
    ASSERT_EQ(full.matrix(KIMURA_2P), 1);
    ASSERT_EQ(lower.matrix(KIMURA_2P), 1);
    ASSERT_EQ(lower.f.sample.get_dist_mat()->storage(), MatrixStorage::lower_triangle);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            EXPECT_EQ(lower.cell(i, j), full.cell(i, j)) << i << "," << j;
        }
    }
    EXPECT_GT(full.cell(0, 1), 0.0);
    // A cell above the diagonal can still be read and gives 0, which looks like a deviation of 0;
    // storage() tells the two apart.
    EXPECT_EQ(lower.cell(0, 1), 0.0);
}

} // namespace
