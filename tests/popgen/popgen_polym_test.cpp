/*
 * Checks how a genetic sample decides which loci are polymorphic and how it groups haplotypes into
 * frequency classes. The table-driven tests build a fresh fixture for each case, fill it with
 * entries or individuals, run one comparison and read the outcome from the sample's members and
 * the captured log. The haplotype comparison writes flags, missing data and usability per locus;
 * the genotype comparison writes the flags and leaves the other two alone. Both use the same flag
 * array, so one test runs them in turn on a single sample with differing numbers of loci.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

struct Entry {
    const char* text; // one character per locus, '?' missing
    // Weights the missing data only: an allele shows in the polymorphism flags even at count 0.
    int count;
};

// One sample compared by its haplotype entries.
struct HaplotypeCase {
    const char* name;
    std::vector<Entry> entries;
    double sample_size; // the sample size in gene copies, set after the entries
    // Highest missing share at which a locus is still usable; the limit itself is allowed, so 0.5
    // missing passes at 0.5 and fails at 0.25.
    double max_missing;
    std::vector<int> polymorphic;
    std::vector<int> usable;
    // Missing copies divided by the sample size, per locus: {"A?", 2} and {"C?", 2} with size 4
    // give 0/4 and 4/4. With size 0 there is no division and the plain count remains.
    std::vector<double> missing;
    // Counts loci that are both polymorphic and usable, so it can be lower than the sum of the
    // flags.
    int nb_polymorphic;
    int nb_usable;
};

TEST(PolymorphicLoci, HaplotypeComparisonUnderMissingData) {
    const std::vector<HaplotypeCase> cases = {
        {"a locus where every copy is missing is never polymorphic and is unusable",
         {{"A?", 2}, {"C?", 2}},
         4,
         0.5,
         {1, 0},
         {1, 0},
         {0.0, 1.0},
         1,
         1},
        {"an allowed level of 1 keeps it usable",
         {{"A?", 2}, {"C?", 2}},
         4,
         1.0,
         {1, 0},
         {1, 1},
         {0.0, 1.0},
         1,
         2},
        {"a fraction equal to the allowed level leaves the locus usable",
         {{"AA", 2}, {"A?", 2}},
         4,
         0.5,
         {0, 0},
         {1, 1},
         {0.0, 0.5},
         0,
         2},
        {"a sample size of 0 leaves raw counts of missing copies",
         {{"A?", 3}, {"C?", 2}},
         0,
         0.5,
         {1, 0},
         {1, 0},
         {0.0, 5.0},
         1,
         1},
        {"a polymorphic unusable locus keeps its flag but is not counted",
         {{"AA", 1}, {"AC", 1}, {"A?", 2}},
         4,
         0.25,
         {0, 1},
         {1, 0},
         {0.0, 0.5},
         0,
         1},
        {"counts play no part: an entry of count 0 still shows its allele",
         {{"AA", 3}, {"AC", 0}},
         3,
         0.0,
         {0, 1},
         {1, 1},
         {0.0, 0.0},
         1,
         2},
        {"a missing allele is no reference",
         {{"?A", 1}, {"AA", 1}, {"CA", 1}},
         3,
         0.5,
         {1, 0},
         {1, 1},
         {1.0 / 3.0, 0.0},
         1,
         2},
    };
    for (const HaplotypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        int n = 0;
        for (const Entry& e : c.entries) {
            // The running number gives each entry its own name, h1, h2 and so on.
            f.add(("h" + std::to_string(++n)).c_str(), e.text, e.count);
        }
        f.sample.sample_size = c.sample_size;
        f.sample._maxMissingLevel = c.max_missing;
        ASSERT_EQ(f.sample.compare_haplotypes(), 1);
        EXPECT_EQ(f.sample.polym_flags, c.polymorphic);
        EXPECT_EQ(f.sample._useSite, c.usable);
        // The sizes must agree before the loop below indexes both arrays, hence an assertion that
        // ends the test.
        ASSERT_EQ(f.sample._missDataPerLocus.size(), c.missing.size());
        for (size_t l = 0; l < c.missing.size(); ++l) {
            EXPECT_DOUBLE_EQ(f.sample.missDataForLocus(static_cast<int>(l)), c.missing[l]);
            EXPECT_EQ(f.sample.polymSite(static_cast<int>(l)), c.polymorphic[l]);
        }
        EXPECT_EQ(f.sample.numPolymSites(), c.nb_polymorphic);
        EXPECT_EQ(f.sample.nb_usable_loci(), c.nb_usable);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

// With no entry there is no definition to take the number of loci from: the comparison returns 0,
// logs an error and leaves the usability array empty.
TEST(PolymorphicLoci, AnEmptyHaplotypeListIsReported) {
    CapturedLog log;
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    EXPECT_EQ(f.sample.compare_haplotypes(), 0);
    EXPECT_TRUE(f.sample._useSite.empty());
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::compare_haplotypes()", 108}}), "");
}

// Individuals (two gene copies, one allele name per locus) of one case.
struct Individual {
    // Both vectors run over the same loci: first[l] and second[l] are the two alleles of one
    // individual at locus l, with "?" for a missing one.
    std::vector<const char*> first;
    std::vector<const char*> second;
};

struct GenotypeCase {
    const char* name;
    std::vector<Individual> individuals;
    std::vector<int> polymorphic;
};

TEST(PolymorphicLoci, GenotypeComparisonSetsOnlyTheFlags) {
    const std::vector<GenotypeCase> cases = {
        {"homozygotes for different alleles make a polymorphic locus",
         {{{"A"}, {"A"}}, {{"A"}, {"A"}}, {{"B"}, {"B"}}},
         {1}},
        {"one copy missing and otherwise one allele: monomorphic",
         {{{"A"}, {"?"}}, {{"A"}, {"A"}}, {{"A"}, {"A"}}},
         {0}},
        {"one heterozygote makes a polymorphic locus", {{{"A", "C"}, {"A", "D"}}}, {0, 1}},
        {"every polymorphic locus counts, whatever its missing data",
         {{{"A", "?"}, {"A", "?"}}, {{"B", "?"}, {"?", "?"}}, {{"?", "E"}, {"?", "F"}}},
         {1, 1}},
    };
    for (const GenotypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PopGeneticsFixture f(STANDARD, ' ');
        for (const Individual& i : c.individuals) {
            f.add_individual(i.first, i.second);
        }
        // Fractions and flags of an earlier haplotype comparison stay.
        f.sample._missDataPerLocus = {0.75};
        // Together with the 7 below, these are values that one or two loci could not yield here,
        // so any write by the genotype comparison would show.
        f.sample._useSite = {0};
        f.sample._nbUsableLoci = 7;
        ASSERT_EQ(f.sample.compare_phenotypes(), 1);
        EXPECT_EQ(f.sample.polym_flags, c.polymorphic);
        // Here the expected number is the plain sum of the flags. In the last case locus 1 has 4
        // of 6 copies missing, yet E and F make it count.
        int count = 0;
        for (int flag : c.polymorphic) {
            count += flag;
        }
        EXPECT_EQ(f.sample.numPolymSites(), count);
        EXPECT_EQ(f.sample._missDataPerLocus, std::vector<double>{0.75});
        EXPECT_EQ(f.sample._useSite, std::vector<int>{0});
        EXPECT_EQ(f.sample.nb_usable_loci(), 7);
    }
}

// The two comparisons take the number of loci from different places (the
// first entry's definition, the allele database): arrays left by one of
// another length are made to the length of the other.
TEST(PolymorphicLoci, ArraysOfAnotherNumberOfLociAreMadeAnew) {
    PopGeneticsFixture f(STANDARD, ';');
    f.add_individual({"1", "2"}, {"1", "3"});
    ASSERT_EQ(f.sample.compare_phenotypes(), 1);
    ASSERT_EQ(f.sample.polym_flags, (std::vector<int>{0, 1}));

    // Four loci now replace the two of the individual. Between the two entries, loci 1 (2 and 3)
    // and 3 (7 and 8) differ, which gives the flags 0, 1, 0, 1.
    f.add("long", "1;2;5;7", 2);
    f.add("other", "1;3;5;8", 2);
    f.sample.sample_size = 4;
    ASSERT_EQ(f.sample.compare_haplotypes(), 1);
    EXPECT_EQ(f.sample.polym_flags, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(f.sample._useSite, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(f.sample._missDataPerLocus.size(), 4u);

    (void)f.db.InsertAllPos(4, my_string("9"), 0.0);
    (void)f.db.InsertAllPos(5, my_string("9"), 0.0);
    // Alleles at positions 4 and 5 stretch the database to six loci, so the next genotype
    // comparison must lengthen the four flags. Locus 3 falls back to 0 because the haplotype
    // entries do not count as genotypes.
    ASSERT_EQ(f.db.nb_loci(), 6);
    ASSERT_EQ(f.sample.compare_phenotypes(), 1);
    EXPECT_EQ(f.sample.polym_flags, (std::vector<int>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(f.sample.numPolymSites(), 1);
}

// Frequency classes of haplotypes at distance 0: the counts of the entries,
// the distances below the diagonal (row by row: (1,0), (2,0), (2,1) ...) and
// the dimension of the matrix.
struct ClassCase {
    const char* name;
    std::vector<int> counts;
    // Needs dimension * (dimension - 1) / 2 values, since the fill loop reads one for each pair: 1
    // for dimension 2, 3 for dimension 3.
    std::vector<double> lower;
    int dimension;
    double sample_size;
    // 1 on success; 0 when the class totals miss the sample size or the matrix is too small. Only
    // the first of these failures still delivers classes.
    int result;
    std::vector<double> classes; // frequencies, in the list's order
    std::vector<ExpectedReport> reports;
};

// In the three-haplotype merge, counts are 1, 3, 1 and haplotype 2 is at distance 0 from both
// others, which are 1.0 apart. It joins haplotype 0 (1 + 1 = 2) and haplotype 1 keeps 3, so the
// classes are 3 and 2, not one class of 5.
TEST(HaplotypeClasses, HaplotypesAtDistanceZeroAreMerged) {
    const std::vector<ClassCase> cases = {
        {"two names with identical sequences form one class", {2, 3}, {0.0}, 2, 5, 1, {5}, {}},
        {"a tiny positive distance opens a class", {2, 3}, {1e-12}, 2, 5, 1, {3, 2}, {}},
        {"only the first zero-distance partner decides (haplotypes 0, 1, 2)",
         {1, 3, 1},
         {1.0, 0.0, 0.0},
         3,
         5,
         1,
         {3, 2},
         {}},
        {"classes come out most frequent first",
         {1, 4, 2},
         {1.0, 1.0, 1.0},
         3,
         7,
         1,
         {4, 2, 1},
         {}},
        {"totals that miss the sample size: ERROR 169, classes kept",
         {2, 3},
         {1.0},
         2,
         6,
         0,
         {3, 2},
         {{"ERROR", "PopGenetics::check_hapl_freqs", 169}}},
        {"a matrix smaller than the list: 0 without a report", {2, 3, 1}, {1.0}, 2, 6, 0, {}, {}},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        for (size_t i = 0; i < c.counts.size(); ++i) {
            // Every entry has the same sequence "A", so the classes can come only from the
            // distance matrix, not from comparing the texts.
            f.add(("h" + std::to_string(i)).c_str(), "A", c.counts[i]);
        }
        f.sample.sample_size = c.sample_size;
        RectMat dist(c.dimension, c.dimension);
        ASSERT_EQ(dist.allocate_matrix(), 1);
        size_t k = 0;
        for (int i = 1; i < c.dimension; ++i) {
            for (int j = 0; j < i; ++j) {
                // k advances in the row order of the table: (1,0), (2,0), (2,1).
                dist(i, j) = c.lower[k++];
                dist(j, i) = 9.0; // the upper triangle holds s.d. values, never read
            }
        }
        MY_TISArrayAsVector<AHaplFreq> classes(static_cast<long>(c.counts.size()) + 1, 0);
        EXPECT_EQ(f.sample.check_hapl_freqs(dist, classes), c.result);
        std::vector<double> got;
        for (const AHaplFreq* entry : classes) {
            got.push_back(entry->frequency());
            // Exact equality is intended: the square is expected to be the very product of the
            // stored frequency with itself.
            EXPECT_EQ(entry->sq_frequency(), entry->frequency() * entry->frequency());
            EXPECT_EQ(entry->mean(), 0.0);
        }
        // Compares order as well as values, which pins the descending sort: counts 1, 4, 2 must
        // come out as 4, 2, 1.
        EXPECT_EQ(got, c.classes);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

} // namespace
