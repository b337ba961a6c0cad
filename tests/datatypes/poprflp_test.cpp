/*
 * Builds small RFLP samples of 0, 1, gap and missing states and checks the site counts and the
 * distances between haplotypes. Haplotypes go into a fixture, evaluate_polymorphism() settles
 * which sites are used and counts the differences, and compute_distance_matrix() then works on
 * those sites. The site flags in PopGenetics::globalSubstPolymSites are shared by the samples of
 * the whole program, so tests that read them flush them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "datatypes/poprflp.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

using RflpFixture = SampleFixtureOf<PopulRFLP>;

// An RFLP sample of the given haplotypes (one copy each), its sites
// evaluated with the allowed level of missing data.
struct RflpSample {
    // The sites are evaluated once, here: a haplotype added to f afterwards has no part in the
    // choice of usable sites. The result is checked with EXPECT because a fatal ASSERT cannot
    // return from a constructor.
    explicit RflpSample(const std::vector<const char*>& haplotypes, double allowed = 0.3) {
        int k = 0;
        for (const char* h : haplotypes) {
            f.add(("h" + std::to_string(++k)).c_str(), h, 1);
        }
        run.AllowedLevelOfMissingData = allowed;
        EXPECT_EQ(f.sample.evaluate_polymorphism(run), 1);
    }
    // Takes the method as a number, so a test can also pass a bare code. Returns 1 when the matrix
    // was made and 0 when it was refused.
    int matrix(int method, int scale = 0) {
        f.sample.set_distance_method(static_cast<rflp_distance_method>(method));
        return f.sample.compute_distance_matrix(nullptr, &run, scale);
    }
    // Below the diagonal (i > j) stands the distance, above it the standard deviation of the same
    // pair. The pointer is not checked, so matrix() must have succeeded before.
    double cell(int i, int j) const { return (*f.sample.get_dist_mat())(i, j); }

    RflpFixture f{RFLP, LOCUS_SEPARATOR_NONE};
    settings run;
};

// Code 1 is a site difference, 2 a deletion and 0 no difference. A missing state outranks a gap:
// '?' against '-' gives 0, not 2.
TEST(RflpSites, ComparisonOfTwoStates) {
    PopulRFLP rflp;
    rflp.sample_profile.MissingData = '?';
    struct Row {
        char a, b;
        int code;
    };
    for (const Row& r : {Row{'0', '1', 1}, Row{'1', '0', 1}, Row{'-', '1', 2}, Row{'0', '-', 2},
                         Row{'1', '?', 0}, Row{'?', '-', 0}, Row{'1', '1', 0}, Row{'-', '-', 0}}) {
        EXPECT_EQ(rflp.compare_sites(r.a, r.b), r.code) << r.a << " against " << r.b;
    }
}

TEST(RflpSites, CountsOfTheSites) {
    struct Case {
        const char* name;
        double deletion_weight;
        int subst_sites, del_sites, polymorphic, usable, num_sites;
    };
    for (const Case& c : {Case{"deletions count", 1.0, 1, 1, 2, 4, 4},
                          Case{"deletions of weight 0 do not count", 0.0, 1, 0, 1, 4, 4}}) {
        SCOPED_TRACE(c.name);
        PopGenetics::globalSubstPolymSites.Flush();
        RflpFixture f(RFLP, LOCUS_SEPARATOR_NONE);
        // Site 0 missing in one copy of four, site 1 a deletion, site 2 a
        // site difference.
        f.add("h1", "0101", 1);
        f.add("h2", "0-11", 1);
        f.add("h3", "0101", 1);
        f.add("h4", "?101", 1);
        // Has to precede the evaluation, which makes the counts: weight 0 takes site 1 out of the
        // deletions and the polymorphic sites, 2 becoming 1, but leaves it among the 4 usable
        // ones.
        f.sample.set_deletion_weight(c.deletion_weight);
        settings run;
        run.AllowedLevelOfMissingData = 0.3;
        ASSERT_EQ(f.sample.evaluate_polymorphism(run), 1);
        EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "0101");
        EXPECT_EQ(f.sample.numSegrSites(), c.subst_sites);
        EXPECT_EQ(f.sample.numSubsSites(), c.subst_sites);
        EXPECT_EQ(f.sample._numDelSites, c.del_sites);
        EXPECT_EQ(f.sample.numPolymSites(), c.polymorphic);
        EXPECT_EQ(f.sample.nb_usable_loci(), c.usable);
        EXPECT_EQ(f.sample._numSites, c.num_sites);
        EXPECT_DOUBLE_EQ(f.sample.missDataForLocus(0), 0.25);
        EXPECT_EQ(PopGenetics::globalSubstPolymSites[2], 1);
        // Site 1 varies by a deletion alone, which does not set the project's flag for
        // substitutions.
        EXPECT_EQ(PopGenetics::globalSubstPolymSites[1], 0);
    }
}

// Site by site: '?' then '0' gives 0, '-' then '?' gives the gap for want of a state, '1' then '0'
// gives the first, and '-' then '1' passes over the gap to 1.
TEST(RflpSites, TheReferenceTakesTheFirstStatePresentAndAGapLast) {
    RflpFixture f(RFLP, LOCUS_SEPARATOR_NONE);
    f.add("h1", "?-1-", 1);
    f.add("h2", "0?01", 1);
    ASSERT_EQ(f.sample.build_arbitrary_haplotype(), 1);
    EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "0-11");
}

// A site of 0, 1 and a gap: against 0 or 1 the other state is a site
// difference and the gap a deletion, in every order of the lines. (Against
// a gap both would be deletions and the site difference would go uncounted.)
TEST(RflpSites, TheCountsDoNotHangOnTheOrderOfTheLines) {
    struct Case {
        double deletion_weight;
        int subst_sites, del_sites, polymorphic;
    };
    for (const Case& c : {Case{1.0, 1, 1, 1}, Case{0.0, 1, 0, 1}}) {
        // Must start in ascending order, '-' before '0' before '1', or next_permutation would stop
        // before all six orders were seen. The comparison reads the characters, since the plain
        // one would order the pointers.
        std::vector<const char*> lines = {"-", "0", "1"};
        do {
            SCOPED_TRACE(std::string(lines[0]) + lines[1] + lines[2] + " deletion weight " +
                         std::to_string(c.deletion_weight));
            // Flushed for each order, or a flag set by the order before would satisfy the last
            // check.
            PopGenetics::globalSubstPolymSites.Flush();
            RflpFixture f(RFLP, LOCUS_SEPARATOR_NONE);
            int k = 0;
            for (const char* line : lines) {
                f.add(("h" + std::to_string(++k)).c_str(), line, 1);
            }
            f.sample.set_deletion_weight(c.deletion_weight);
            settings run;
            ASSERT_EQ(f.sample.evaluate_polymorphism(run), 1);
            EXPECT_EQ(f.sample.numSegrSites(), c.subst_sites);
            EXPECT_EQ(f.sample._numDelSites, c.del_sites);
            EXPECT_EQ(f.sample.numPolymSites(), c.polymorphic);
            EXPECT_EQ(f.sample.nb_usable_loci(), 1);
            EXPECT_EQ(PopGenetics::globalSubstPolymSites[0], 1);
        } while (std::next_permutation(lines.begin(), lines.end(),
                                       [](const char* x, const char* y) { return *x < *y; }));
    }
}

// Site 1 has no missing copy, yet with gaps alone it offers nothing to compare and is not used.
// Its place in _useSite stays, as 0, so the indices still match the sites.
TEST(RflpSites, AGapColumnIsTakenBack) {
    RflpSample s({"0-", "1-"});
    EXPECT_EQ(s.f.sample.nb_usable_loci(), 1);
    EXPECT_EQ(s.f.sample._numSites, 1);
    EXPECT_EQ(s.f.sample._useSite, (std::vector<int>{1, 0}));
}

// Mended: the RFLP comparison filled the project's flags only when they
// were empty and wrote past their end for a longer sample.
TEST(RflpSites, TheProjectFlagsGrowToTheSample) {
    PopGenetics::globalSubstPolymSites.Flush();
    // The first pair differs at site 0 and the second at site 3. Flag 0 must stay 1 although the
    // longer sample does not vary there: samples add to the flags and do not reset them.
    RflpSample first({"01", "11"});
    RflpSample longer({"0101", "0100"});
    MY_TArrayAsVector<char>& flags = PopGenetics::globalSubstPolymSites;
    ASSERT_EQ(flags.GetItemsInContainer(), 4);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(flags[3], 1);
}

TEST(RflpDistances, NumberAndProportionOfDifferences) {
    CapturedLog log;
    RflpSample s({"0101", "0111", "1111", "01-1"});
    ASSERT_EQ(s.matrix(RFLP_NUMBER_OF_DIFFERENCES), 1);
    EXPECT_EQ(s.cell(1, 0), 1.0);
    // The binomial standard deviation of a count: 1 difference in 4 sites gives p = 0.25 and
    // sqrt(4 * 0.25 * 0.75) = 0.866. For the proportion the variance is divided by 4 instead of
    // multiplied.
    EXPECT_NEAR(s.cell(0, 1), std::sqrt(4 * 0.25 * 0.75), 1e-15);
    EXPECT_EQ(s.cell(2, 0), 2.0);
    EXPECT_NEAR(s.cell(0, 2), std::sqrt(4 * 0.5 * 0.5), 1e-15);
    EXPECT_EQ(s.cell(3, 0), 1.0); // a deletion counts with its positive weight
    EXPECT_EQ(s.f.sample.max_mismatch(), 2);
    ASSERT_EQ(s.matrix(RFLP_PROPORTION_OF_DIFFERENCES), 1);
    EXPECT_EQ(s.cell(1, 0), 0.25);
    EXPECT_NEAR(s.cell(0, 1), std::sqrt(0.25 * 0.75 / 4), 1e-15);
    // The weight is read when the matrix is computed, so no new evaluation is needed for the gap
    // in the fourth haplotype to stop counting.
    s.f.sample.set_deletion_weight(0.0);
    ASSERT_EQ(s.matrix(RFLP_NUMBER_OF_DIFFERENCES), 1);
    EXPECT_EQ(s.cell(3, 0), 0.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(RflpDistances, WithoutUsableSitesNoDistanceIsDefined) {
    CapturedLog log;
    RflpSample s({"??", "??"});
    ASSERT_EQ(s.f.sample.nb_usable_loci(), 0);
    EXPECT_EQ(s.matrix(RFLP_NUMBER_OF_DIFFERENCES), 0);
    EXPECT_EQ(
        compare_reports(log, {{"ERROR", "PopulRFLP::compute_distance_matrix(ofstream)", 136}}), "");
    // A sample without haplotypes is refused with another code than one whose sites are all
    // unusable, so each is compared against a log of its own.
    CapturedLog empty_log;
    RflpFixture empty(RFLP, LOCUS_SEPARATOR_NONE);
    settings run;
    EXPECT_EQ(empty.sample.compute_distance_matrix(nullptr, &run, 0), 0);
    EXPECT_EQ(compare_reports(empty_log, {{"ERROR", "PopulRFLP::compute_distance_matrix()", 108}}),
              "");
}

// Mended: a method that counts differences was scaled by the usable sites.
TEST(RflpDistances, OnlyTheProportionIsScaled) {
    RflpSample s({"0101", "0111"});
    ASSERT_EQ(s.matrix(2, 1), 1);
    EXPECT_EQ(s.cell(1, 0), 1.0);
    ASSERT_EQ(s.matrix(RFLP_PROPORTION_OF_DIFFERENCES, 1), 1);
    EXPECT_EQ(s.cell(1, 0), 1.0);
    // Scaling multiplies the distance and its standard deviation by the 4 usable sites: 0.25
    // becomes 1 and 0.2165 becomes 0.866, the values the count of differences gives.
    EXPECT_NEAR(s.cell(0, 1), 4.0 * std::sqrt(0.25 * 0.75 / 4), 1e-15);
}

// Mended: the matrix in place was reused whatever its size; a matrix of
// another size is now made anew, one of the same size serves again.
TEST(RflpDistances, TheMatrixFollowsTheHaplotypeCount) {
    CapturedLog log;
    RflpSample s({"0101", "0111"});
    ASSERT_EQ(s.matrix(RFLP_NUMBER_OF_DIFFERENCES), 1);
    // Good for comparison only while the sample keeps two haplotypes; the third one below brings a
    // matrix of another size.
    const RectMat* before = s.f.sample.get_dist_mat();
    ASSERT_EQ(s.matrix(RFLP_NUMBER_OF_DIFFERENCES), 1);
    EXPECT_EQ(s.f.sample.get_dist_mat(), before);
    s.f.add("h3", "1111", 1);
    ASSERT_EQ(s.matrix(RFLP_NUMBER_OF_DIFFERENCES), 1);
    ASSERT_EQ(s.f.sample.get_dist_mat()->nb_rows(), 3);
    ASSERT_EQ(s.f.sample.get_dist_mat()->nb_columns(), 3);
    EXPECT_EQ(s.f.sample.nb_haplo_entries, 3);
    EXPECT_EQ(s.cell(2, 0), 2.0);
    EXPECT_EQ(s.cell(2, 1), 1.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}

} // namespace
