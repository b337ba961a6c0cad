/*
 * Checks the pairwise haplotype distance matrices of microsatellite and standard samples against
 * small cases worked out by hand. LociSample fills a fixture, sets the allowed missing level and
 * evaluates the loci, and this must come before the matrix is computed because the evaluation
 * decides which loci the distances use. Each test then picks a distance method where one applies,
 * calls compute_distance_matrix and reads the cells below the diagonal, the largest distance and
 * the captured log. The remaining cases cover failure and early exit: an unreadable size, empty
 * samples and a stop request.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "datatypes/popmic.h"
#include "datatypes/popsta.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

// A sample of loci separated by ';' (one copy per haplotype), its loci
// evaluated with the allowed level of missing data.
template <class Sample> struct LociSample {
    // The level has to be set before evaluate_polymorphism reads it. A failed evaluation is
    // recorded with EXPECT because ASSERT returns from the function, which a constructor does not
    // allow.
    LociSample(TDataType type, const std::vector<const char*>& haplotypes, double allowed)
        : f(type, ';') {
        int k = 0;
        for (const char* h : haplotypes) {
            f.add(("h" + std::to_string(++k)).c_str(), h, 1);
        }
        run.AllowedLevelOfMissingData = allowed;
        EXPECT_EQ(f.sample.evaluate_polymorphism(run), 1);
    }
    // Dereferences the matrix pointer, which is null for a sample without haplotypes, so call it
    // after a computation that has created the matrix.
    double cell(int i, int j) const { return (*f.sample.get_dist_mat())(i, j); }

    SampleFixtureOf<Sample> f;
    settings run;
};

// With method 0, haplotypes 2 and 0 differ at 11/10 and 20/14 but not at 12/12, giving 2; squared,
// the same pair gives 1 + 36 = 37. A "?" on either side adds nothing to a pair.
const std::vector<const char*> SIZES = {"10;12;14", "10;13;?", "11;12;20"};

TEST(MicrosatDistances, CountedByHand) {
    struct Case {
        const char* name;
        int method;
        // One missing copy of three is about 0.33: within 0.5, so locus 2 counts, but above 0.2,
        // so it is dropped and the pair 2,0 falls from 37 to 1.
        double allowed;
        double d10, d20, d21;
        int largest;
    };
    // Locus 2 is missing in one copy of three.
    const std::vector<Case> cases = {
        {"loci with different sizes", 0, 0.5, 1, 2, 2, 2},
        {"squared size differences", 1, 0.5, 1, 1 + 36, 1 + 1, 37},
        {"any method but 0 squares the differences", 5, 0.5, 1, 1 + 36, 1 + 1, 37},
        {"an unusable locus is left out", 0, 0.2, 1, 1, 2, 2},
        {"an unusable locus is left out of the squares", 1, 0.2, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        LociSample<PopulMicrosat> s(MICROSAT, SIZES, c.allowed);
        s.f.sample._distanceMethod = c.method;
        ASSERT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 1), 1);
        EXPECT_EQ(s.cell(1, 0), c.d10);
        EXPECT_EQ(s.cell(2, 0), c.d20);
        EXPECT_EQ(s.cell(2, 1), c.d21);
        // Distances are stored below the diagonal, so i must be the larger index when reading a
        // cell; the diagonal and everything above stay 0.
        for (int i = 0; i < 3; ++i) {
            for (int j = i; j < 3; ++j) {
                EXPECT_EQ(s.cell(i, j), 0.0) << "upper triangle " << i << "," << j;
            }
        }
        EXPECT_EQ(s.f.sample.max_mismatch(), c.largest);
        EXPECT_EQ(s.f.sample.nb_haplo_entries, 3);
        const std::string text = log.text();
        EXPECT_NE(text.find("\t\tBeginning distance computations ...\n"), std::string::npos);
        EXPECT_NE(text.find("\t\tdone ! ("), std::string::npos);
        EXPECT_NE(text.find(" ms)\n"), std::string::npos);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

TEST(MicrosatDistances, SizesAreTheLeadingNumbersOfTheNames) {
    LociSample<PopulMicrosat> s(MICROSAT, {"12bp;x", "14;0"}, 0.0);
    s.f.sample._distanceMethod = 1;
    ASSERT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 0), 1);
    EXPECT_EQ(s.cell(1, 0), 4.0); // 12 against 14; "x" reads as 0
}

TEST(MicrosatDistances, ASizeTooLargeForADoubleEndsTheMatrix) {
    CapturedLog log;
    LociSample<PopulMicrosat> s(MICROSAT, {"10", "12", "1e999"}, 0.0);
    s.f.sample._distanceMethod = 0;
    EXPECT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 0), 0);
    // Row 1 was finished before the bad size was met in row 2, so its distance stays although the
    // call returns 0.
    EXPECT_EQ(s.cell(1, 0), 1.0);
    EXPECT_EQ(s.cell(2, 0), 0.0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulMicrosat::compute_distance_matrix()", 121}}),
              "");
    EXPECT_EQ(log.text().find("done !"), std::string::npos);
}

// Mended: a squared difference beyond the int range made the largest
// distance an undefined conversion; it stops at the largest int.
TEST(MicrosatDistances, AHugeDistanceKeepsTheLargestInt) {
    // 1e200 fits a double, but its square does not, so the call still succeeds and the largest
    // distance is capped.
    LociSample<PopulMicrosat> s(MICROSAT, {"0", "1e200"}, 0.0);
    s.f.sample._distanceMethod = 1;
    ASSERT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 0), 1);
    EXPECT_EQ(s.f.sample.max_mismatch(), INT_MAX);
}

TEST(MicrosatDistances, EmptyListsAndHaplotypesWithoutLoci) {
    CapturedLog log;
    SampleFixtureOf<PopulMicrosat> empty(MICROSAT, ';');
    settings run;
    // Without haplotypes the call fails and leaves no matrix; haplotypes without loci succeed and
    // get a 2 by 2 one.
    EXPECT_EQ(empty.sample.compute_distance_matrix(nullptr, &run, 0), 0);
    EXPECT_EQ(empty.sample.get_dist_mat(), nullptr);
    SampleFixtureOf<PopulMicrosat> no_loci(MICROSAT, ';');
    no_loci.add("h1", "", 1);
    no_loci.add("h2", "", 1);
    EXPECT_EQ(no_loci.sample.compute_distance_matrix(nullptr, &run, 0), 1);
    EXPECT_EQ(no_loci.sample.get_dist_mat()->nb_rows(), 2);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulMicrosat::compute_distance_matrix()", 108}}),
              "");
    EXPECT_EQ(log.text().find("Beginning distance"), std::string::npos);
}

TEST(StandardDistances, LociWithDifferentAllelesCountedByHand) {
    CapturedLog log;
    LociSample<PopulStandard> s(STANDARD, {"A;B;C", "A;C;?", "B;B;D"}, 0.5);
    ASSERT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 1), 1);
    EXPECT_EQ(s.cell(1, 0), 1.0);
    EXPECT_EQ(s.cell(2, 0), 2.0);
    EXPECT_EQ(s.cell(2, 1), 2.0);
    EXPECT_EQ(s.cell(0, 1), 0.0);
    EXPECT_EQ(s.f.sample.max_mismatch(), 2);
    EXPECT_NE(log.text().find("\t\tBeginning distance computations ...\n"), std::string::npos);
    EXPECT_NE(log.text().find("\t\tdone ! ("), std::string::npos);

    // An unusable locus is left out.
    LociSample<PopulStandard> strict(STANDARD, {"A;B;C", "A;C;?", "B;B;D"}, 0.2);
    ASSERT_EQ(strict.f.sample.compute_distance_matrix(nullptr, &strict.run, 0), 1);
    // Without locus 2 the C/D difference is gone and A/B at locus 0 remains.
    EXPECT_EQ(strict.cell(2, 0), 1.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(StandardDistances, AStopRequestEndsTheMatrixAfterARow) {
    LociSample<PopulStandard> s(STANDARD, {"A;B", "A;C", "B;C"}, 0.5);
    s.run.set_stop(1);
    EXPECT_EQ(s.f.sample.compute_distance_matrix(nullptr, &s.run, 0), 0);
    // Row 0 has no cell below the diagonal, so stopping after it leaves this one at 0; a full run
    // would give 1 for B against C.
    EXPECT_EQ(s.cell(1, 0), 0.0);
    s.run.set_stop(0);
}

} // namespace
