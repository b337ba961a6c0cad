// The sums of squared differences of the AMOVA, each checked against the
// distances summed pair by pair over the gene copies listed one by one, and
// the distance-sum files of the first-pass build.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/work_files.h"
#include "support/amova_fixture.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Expected reports are given to compare_reports as severity, place and code, with the message text
// as an optional fourth part; an empty string back means that the log matched.
const char* const kSSDPPlace = "Amova::compute_SSDP()";
const int kOutput = static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT);

// The files compute_SSDP writes in a first-pass build. The within-individual file is not listed
// because compute_SSDWI writes it, under its own rules.
const char* const kPopulationFiles[] = {"nbgenecopies_forTARSEL.txt", "SSDWP_forTARSEL.txt",
                                        "SSDP_forTARSEL.txt"};

// With this distance a sum over pairs is the number of pairs with different haplotypes, so
// expected values can be counted by hand: 3 copies of h0 and 2 of h1 give 3 x 2 = 6.
double zero_diagonal_one_apart(int i, int j) {
    return i == j ? 0.0 : 1.0;
}

// The three-population example: groups {X, Y} and {Z}; X holds 2 copies of
// h0 and 1 of h1, Y 2 of h1, Z 1 of h0; d(h0, h1) = 1, zero diagonal.
struct ThreePopulations : AmovaFixture {
    // The last argument of population is the index of its group. The order of the three calls
    // fixes the AMOVA numbers, and with them the rows and columns that the tests below read.
    ThreePopulations() {
        haplotypes(2, zero_diagonal_one_apart);
        groups(2);
        population("X", {0, 0, 1}, 0);
        population("Y", {1, 1}, 0);
        population("Z", {0}, 1);
    }
};

} // namespace

TEST(AmovaSums, WithinPopulationSumMatchesThePairsOfGeneCopies) {
    // ssdwp is the plain sum over pairs, and per_copy is that sum divided by the number of gene
    // copies: 6 / 5 = 1.2 and 13.75 / 5 = 2.75.
    struct Case {
        const char* what;
        int h;
        double (*d)(int, int);
        GeneCopies copies;
        double ssdwp;
        double per_copy;
    };
    const Case cases[] = {
        {"one haplotype, zero diagonal", 1, [](int, int) { return 0.0; }, {0, 0, 0, 0}, 0.0, 0.0},
        {"counts 3 and 2 at distance 1", 2, zero_diagonal_one_apart, {0, 0, 0, 1, 1}, 6.0, 1.2},
        // Pairs: 3 of h0 x 0.5, 1 of h1 x 0.25, 6 mixed x 2 = 13.75.
        {"diagonal not zero",
         2,
         [](int i, int j) { return i != j ? 2.0 : (i == 0 ? 0.5 : 0.25); },
         {1, 0, 0, 1, 0},
         13.75,
         2.75},
    };
    for (const Case& c : cases) {
        AmovaFixture f;
        f.haplotypes(c.h, c.d);
        f.groups(1);
        Population* p = f.population("P", c.copies, 0);
        Amova a = f.idle_amova();
        a.initialize();
        // The sum is computed first, and the two fields are read after it. The returned value is
        // held against the hand count, the stored one against the pair-by-pair sum.
        EXPECT_DOUBLE_EQ(p->ComputeSSDWP(f.dm), c.ssdwp) << c.what;
        EXPECT_DOUBLE_EQ(p->ssd_within_pop, brute_within(c.copies, c.d)) << c.what;
        EXPECT_DOUBLE_EQ(p->ssd_within_pop_per_copy, c.per_copy) << c.what;
        EXPECT_DOUBLE_EQ(p->SSDWP_div_freq(f.dm), c.per_copy) << c.what;
    }
}

TEST(AmovaSums, BetweenPopulationSumIsTheSameBothWays) {
    AmovaFixture f;
    // Two copies in A and one in B make 2 pairs at distance 4, so the sum is 8, with no division
    // by the number of copies.
    f.haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 4.0; });
    f.groups(1);
    Population* a = f.population("A", {0, 0}, 0);
    Population* b = f.population("B", {1}, 0);
    Amova amova = f.idle_amova();
    amova.initialize();
    EXPECT_DOUBLE_EQ(a->ComputeSSDAP(b, f.dm), 8.0);
    EXPECT_DOUBLE_EQ(b->ComputeSSDAP(a, f.dm), 8.0);
    EXPECT_DOUBLE_EQ(brute_between({0, 0}, {1}, f.distance), 8.0);
}

TEST(AmovaSums, ThreePopulationsFillTheMatrixAndItsTotal) {
    ThreePopulations f;
    Amova a = f.idle_amova();
    a.initialize();
    a.compute_SSDP();
    a.compute_total_SSD();
    // X, Y, Z are AMOVA numbers 0, 1, 2.
    EXPECT_DOUBLE_EQ(a.SSDP(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(a.SSDP(1, 1), 0.0);
    EXPECT_DOUBLE_EQ(a.SSDP(2, 2), 0.0);
    // X has 2 copies of h0 and 1 of h1, Y has 2 of h1: the 2 x 2 mixed pairs count 1 each. X with
    // Z has one mixed pair, Y with Z two.
    EXPECT_DOUBLE_EQ(a.SSDP(0, 1), 4.0);
    EXPECT_DOUBLE_EQ(a.SSDP(0, 2), 1.0);
    EXPECT_DOUBLE_EQ(a.SSDP(1, 2), 2.0);
    // The six entries above add up to 2 + 0 + 0 + 4 + 1 + 2 = 9. Pooled, the populations hold 3
    // copies of h0 and 3 of h1, again 3 x 3 = 9 mixed pairs.
    EXPECT_DOUBLE_EQ(a.total_SSD, 9.0);
    EXPECT_DOUBLE_EQ(a.total_SSD, brute_within({0, 0, 1, 1, 1, 0}, f.distance));
}

TEST(AmovaSums, FirstPassBuildWritesThePopulationFilesExactly) {
    ThreePopulations f;
    // The switch belongs to a global object. The final-pass test does not set it and so counts on
    // finding it off when it starts.
    CurrentEngineBuild.writes_distance_sums = true;
    // The files are opened by bare name, so the fixture's folder has to be the working folder.
    // Being declared after the fixture, this object is destroyed before it.
    InFolder here(f.dir);
    Amova a = f.idle_amova();
    a.initialize();
    a.compute_SSDP();
    EXPECT_EQ(read_file("nbgenecopies_forTARSEL.txt"), "\"X\"\t3\n\"Y\"\t2\n\"Z\"\t1\n");
    EXPECT_EQ(read_file("SSDWP_forTARSEL.txt"), "2\n0\n0\n");
    // Lower triangle with its diagonal, one row per population in AMOVA order: the last row holds
    // Z with X, Z with Y, and Z with itself.
    EXPECT_EQ(read_file("SSDP_forTARSEL.txt"), "2\n4 0\n1 2 0\n");
}

TEST(AmovaSums, FinalPassBuildWritesNoFile) {
    ThreePopulations f;
    // A population of one individual with two gene copies, together with the two switches below,
    // gives compute_SSDWI something to sum, so the missing file is not due to missing data.
    f.individuals("I", {0, 1}, 1);
    f.samples.GenotypicData = 1;
    f.run.IncludeIndividualLevel = 1;
    InFolder here(f.dir);
    Amova a = f.idle_amova();
    a.initialize();
    a.compute_SSDP();
    (void)a.compute_SSDWI(true);
    for (const char* name : kPopulationFiles) {
        EXPECT_FALSE(fs::exists(name)) << name;
    }
    EXPECT_FALSE(fs::exists("SSDWI_forTARSEL.txt"));
}

TEST(AmovaSums, MatrixAndTotalMatchThePairsOverSeveralGroups) {
    AmovaFixture f;
    // Distances with a diagonal that is not zero, so that pairs of copies of
    // one haplotype count too.
    f.haplotypes(5, [](int i, int j) { return i == j ? 0.3 : 0.7 * std::abs(i - j) + 0.1; });
    f.groups(3);
    // The sizes differ on purpose: the population {4} has no pair and a within sum of 0, while {3,
    // 3} has one pair that counts the diagonal value 0.3.
    const std::vector<GeneCopies> copies = {
        {0, 1, 1, 4, 2}, {3, 3}, {2, 2, 2, 0}, {4}, {1, 0, 3, 4, 4, 2}, {0, 0},
    };
    const int group_of[] = {0, 0, 1, 1, 2, 2};
    for (size_t i = 0; i < copies.size(); ++i) {
        f.population(("p" + std::to_string(i)).c_str(), copies[i], group_of[i]);
    }
    Amova a = f.idle_amova();
    a.initialize();
    a.compute_SSDP();
    a.compute_total_SSD();
    GeneCopies all;
    for (size_t i = 0; i < copies.size(); ++i) {
        // A tolerance replaces exact equality because 0.7, 0.1 and 0.3 have no exact binary form,
        // and a sum taken in another order can differ in its last digits.
        EXPECT_NEAR(a.SSDP(static_cast<int>(i), static_cast<int>(i)),
                    brute_within(copies[i], f.distance), 1e-12)
            << i;
        for (size_t j = i + 1; j < copies.size(); ++j) {
            EXPECT_NEAR(a.SSDP(static_cast<int>(i), static_cast<int>(j)),
                        brute_between(copies[i], copies[j], f.distance), 1e-12)
                << i << "," << j;
        }
        // After the loop the pool holds all 20 copies, so the total is compared with a sum over
        // 190 pairs within and between populations.
        all.insert(all.end(), copies[i].begin(), copies[i].end());
    }
    EXPECT_NEAR(a.total_SSD, brute_within(all, f.distance), 1e-12);
}

TEST(AmovaSums, WithinIndividualSumsHalveTheDistanceOfEachPair) {
    AmovaFixture f;
    // The distances are d(0,1) = 2, d(0,2) = 3 and d(1,2) = 4, different for each pair, so an
    // individual built from the wrong copies would change the sum.
    f.haplotypes(3, [](int i, int j) { return i == j ? 0.0 : 1.0 + i + j; });
    f.samples.GenotypicData = 1;
    f.run.IncludeIndividualLevel = 1;
    f.groups(1);
    // Individuals (0,1) (2,2) in A; (1,2) (0,0) (2,0) in B.
    Population* a = f.individuals("A", {0, 1, 2, 2}, 0);
    Population* b = f.individuals("B", {1, 2, 0, 0, 2, 0}, 0);
    Amova amova = f.idle_amova();
    amova.initialize();
    const double in_a[] = {f.distance(0, 1), f.distance(2, 2)};
    const double in_b[] = {f.distance(1, 2), f.distance(0, 0), f.distance(2, 0)};
    const double expected_a = 0.5 * (in_a[0] + in_a[1]);           // 1.0
    const double expected_b = 0.5 * (in_b[0] + in_b[1] + in_b[2]); // 3.5

    EXPECT_DOUBLE_EQ(amova.compute_SSDWI(false), expected_a + expected_b);
    EXPECT_DOUBLE_EQ(amova.ssd_within_indiv, 4.5);
    EXPECT_DOUBLE_EQ(a->ssd_within_ind, expected_a);
    EXPECT_DOUBLE_EQ(b->ssd_within_ind, expected_b);
    // The per-individual values keep the whole distance, here 2, 0, 4, 0, 3 with A before B; the
    // halving applies to the population and overall sums.
    const std::vector<double> individuals = {in_a[0], in_a[1], in_b[0], in_b[1], in_b[2]};
    EXPECT_EQ(amova.indiv_SSDWI, individuals);
    // Each call adds to the per-individual values; the sums are set anew.
    EXPECT_DOUBLE_EQ(amova.compute_SSDWI(false), 4.5);
    // The last individual has distance 3 and holds 6 after two calls, while the overall sum is
    // still 4.5.
    EXPECT_DOUBLE_EQ(amova.indiv_SSDWI[4], 2.0 * in_b[2]);
}

TEST(AmovaSums, WithinIndividualFileOnlyForTheObservedData) {
    AmovaFixture f;
    f.haplotypes(2, zero_diagonal_one_apart);
    f.samples.GenotypicData = 1;
    f.run.IncludeIndividualLevel = 1;
    f.groups(1);
    // The individuals are (0,1) and (1,1): one has distance 1, the other 0, and half of their sum
    // is the 0.5 expected in the file.
    f.individuals("A", {0, 1, 1, 1}, 0);
    CurrentEngineBuild.writes_distance_sums = true;
    InFolder here(f.dir);
    Amova a = f.idle_amova();
    a.initialize();
    (void)a.compute_SSDWI(false); // as after a permutation
    EXPECT_FALSE(fs::exists("SSDWI_forTARSEL.txt"));
    (void)a.compute_SSDWI(true);
    EXPECT_EQ(read_file("SSDWI_forTARSEL.txt"), "0.5\n");
    // A permutation's sums never replace the observed value.
    write_file("SSDWI_forTARSEL.txt", "0.5\n");
    // With the second copy turned into h0 the first individual becomes (0,0) and the sum drops to
    // 0, so a write by the next call would show in the file.
    a.HaplotypeIndexVector[1] = 0;
    (void)a.compute_SSDWI(false);
    EXPECT_EQ(read_file("SSDWI_forTARSEL.txt"), "0.5\n");
}

TEST(AmovaSums, ConventionalFstCountsPairsOfDifferentHaplotypes) {
    AmovaFixture f;
    // The distance 9 must not enter the results: A has 6 pairs, one of them of equal haplotypes,
    // which gives 5, and B has 3 - 1 = 2.
    f.haplotypes(3, [](int i, int j) { return i == j ? 0.0 : 9.0; });
    // The conventional-FST matrix keeps dimension 2 for its 3 haplotypes.
    f.dm.create(2);
    f.dm.set_nb_labels(3);
    f.dm.set_conventional_fst(1);
    f.groups(1);
    Population* a = f.population("A", {0, 1, 2, 2}, 0);
    Population* b = f.population("B", {2, 2, 1}, 0);
    Amova amova = f.idle_amova();
    amova.initialize();
    EXPECT_DOUBLE_EQ(a->ComputeSSDWP(f.dm), 5.0);
    EXPECT_DOUBLE_EQ(b->ComputeSSDWP(f.dm), 2.0);
    // Pairs of one copy of each: h0 with all 3, h1 with the two h2, each
    // h2 with the h1.
    EXPECT_DOUBLE_EQ(a->ComputeSSDAP(b, f.dm), 3.0 + 2.0 + 2.0);
    // The pair-by-pair sum takes the 0/1 distance here, since the fixture's own would give 7 x 9 =
    // 63.
    EXPECT_DOUBLE_EQ(brute_between({0, 1, 2, 2}, {2, 2, 1}, zero_diagonal_one_apart), 7.0);
}

TEST(AmovaSums, NameWithTabOrQuoteLeavesNoPopulationFile) {
    // The population file puts names in quotes and ends them with a tab, so either character
    // inside a name would break up its line.
    for (const char* name : {"X\tY", "X\"Y"}) {
        CapturedLog log;
        ThreePopulations f;
        f.samples.sample_list[2]->sample_name = name;
        CurrentEngineBuild.writes_distance_sums = true;
        InFolder here(f.dir);
        for (const char* file : kPopulationFiles) {
            write_file(file, "older\n");
            // Noting the file marks it as written by a run, which allows it to be removed. The
            // next test shows that files without this mark stay.
            note_work_file(file); // as an earlier run leaves them
        }
        Amova a = f.idle_amova();
        a.initialize();
        a.compute_SSDP();
        for (const char* file : kPopulationFiles) {
            EXPECT_FALSE(fs::exists(file)) << file;
        }
        EXPECT_EQ(compare_reports(log, {{"ERROR", kSSDPPlace, kOutput}}), "");
        EXPECT_DOUBLE_EQ(a.SSDP(0, 1), 4.0); // the sums themselves are kept
    }
}

TEST(AmovaSums, FilesThatNoRunWroteAreLeftAndNoSumsAreWritten) {
    // A folder and a user's file under the names of the distance-sum files:
    // both stay as they are, and no file of the sums is written.
    CapturedLog log;
    ThreePopulations f;
    CurrentEngineBuild.writes_distance_sums = true;
    InFolder here(f.dir);
    fs::create_directories("SSDP_forTARSEL.txt/inside");
    write_file("SSDWI_forTARSEL.txt", "the user's file\n");
    Amova a = f.idle_amova();
    a.initialize();
    a.compute_SSDP();
    // The folder stands under the last of the three file names, yet the first two files are absent
    // as well: one name that cannot be used stops the whole set.
    EXPECT_FALSE(fs::exists("nbgenecopies_forTARSEL.txt"));
    EXPECT_FALSE(fs::exists("SSDWP_forTARSEL.txt"));
    EXPECT_TRUE(fs::is_directory("SSDP_forTARSEL.txt/inside"));
    const std::string said = " in the working folder was not written by a run of this program: it "
                             "is left as it is, and no distance sums are written";
    EXPECT_EQ(compare_reports(log, {{"ERROR", kSSDPPlace, kOutput,
                                     "the distance-sum file SSDP_forTARSEL.txt" + said}}),
              "");

    // The fixture has no individuals, so the level is switched on by hand after initialize and the
    // per-individual vector gets one slot, enough to reach the file check of compute_SSDWI.
    a.individual_level = 1;
    a.indiv_SSDWI.assign(1, 0.0);
    (void)a.compute_SSDWI(true);
    // The log keeps the earlier report, so the expected list repeats it before the new one.
    EXPECT_EQ(compare_reports(log, {{"ERROR", kSSDPPlace, kOutput},
                                    {"ERROR", "Amova::compute_SSDWI()", kOutput,
                                     "the distance-sum file SSDWI_forTARSEL.txt" + said}}),
              "");
    EXPECT_EQ(read_file("SSDWI_forTARSEL.txt"), "the user's file\n");

    // The files of an earlier run are replaced.
    fs::remove_all("SSDP_forTARSEL.txt");
    write_file("SSDWP_forTARSEL.txt", "older\n");
    note_work_file("SSDWP_forTARSEL.txt");
    a.compute_SSDP();
    // The same Amova object writes once the folder is gone, so the refusal is decided anew at each
    // call. The user's within-individual file is still there and does not hold up compute_SSDP.
    EXPECT_NE(read_file("SSDWP_forTARSEL.txt"), "older\n");
    EXPECT_TRUE(fs::exists("SSDP_forTARSEL.txt"));
}
