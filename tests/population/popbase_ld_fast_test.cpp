// The likelihood-ratio tests of linkage disequilibrium that allow inbreeding
// and the pairwise permutation test: statistics against hand-computed
// likelihoods, P in complete disequilibrium and in equilibrium, the batch
// plan and standard deviation, the refusals, the parameter file and the
// texts of the report over all pairs, and the selection over pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/limits.h"
#include "population/ld_permutations.h"
#include "population/monte_carlo_batches.h"
#include "population/plain_em.h"
#include "population/popbase.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// Ten double homozygotes A/A B/B and ten a/a b/b: haplotypes AB and ab of
// frequency 1/2 each, so lnL_LD = 20 ln(1/4); alleles of frequency 1/2, so
// lnL_LE = 20 ln(1/16); |S| = 2 (lnL_LD - lnL_LE) = 40 ln 4.
std::vector<GenotypeRow> complete_disequilibrium() {
    return {{10, "A/A B/B"}, {10, "a/a b/b"}};
}
// In figures this is 40 * 1.386294 = 55.45177, the chi-square value the reports below print for
// the same kind of sample.
const double kCompleteStatistic = 40.0 * std::log(4.0);

// Every genotype of one locus with every genotype of the other, twice.
std::vector<GenotypeRow> independent_loci() {
    // Nine genotype pairs of two individuals make 18 individuals, with both alleles at frequency
    // 1/2 at each locus. As each genotype of one locus meets those of the other equally often,
    // allowing disequilibrium gains nothing and the statistic is close to 0.
    std::vector<GenotypeRow> rows;
    for (const char* a : {"A/A", "A/a", "a/a"}) {
        for (const char* b : {"B/B", "B/b", "b/b"}) {
            rows.push_back({2, std::string(a) + " " + b});
        }
    }
    return rows;
}

// Holds what one call gives back: p is the return value, while done and statistic are filled
// through reference arguments. As the work is split into equal batches, done can exceed the number
// asked for.
struct FastResult {
    double p;
    long done;
    double statistic;
};

// Runs one test with 2 EM starts, at most 500 iterations and a threshold of 1e-10. A selector
// holds the number of loci first and their indexes after it, so the default {2, 0, 1} means two
// loci, 0 and 1.
FastResult fast_test(GenotypeSample& s, settings& run, int inbreeding, long permutations,
                     int* pair = nullptr) {
    int both[3] = {2, 0, 1};
    // Zeroed before the call, so that a test that returns early leaves defined values to check.
    FastResult r{};
    r.p = s.sample.calc_link_dis_prob_fast(pair != nullptr ? pair : both, s.sample.sample_genotypes,
                                           run, r.done, r.statistic, inbreeding, 1.0, 0, 2,
                                           permutations, 500, 1e-10);
    return r;
}

// The batch stream of the test with inbreeding in a temporary file, on while
// the object lives.
class InbreedingBatch {
  public:
    // Saves both globals before changing them. The stream is opened first, so the global pointer
    // refers to an open file from the moment the switch is on.
    InbreedingBatch()
        : saved_switch_(_LINKAGE_DISEQUILIBRIUM_), saved_(ofs_link_dis_pro_inbreeding) {
        out_.open(dir_.file("inbreeding.sum"));
        _LINKAGE_DISEQUILIBRIUM_ = 1;
        ofs_link_dis_pro_inbreeding = &out_;
    }
    // A copy would put the globals back a second time when it is destroyed, perhaps while another
    // batch is in use.
    InbreedingBatch(const InbreedingBatch&) = delete;
    InbreedingBatch& operator=(const InbreedingBatch&) = delete;
    // The globals are put back in the body, which runs before the members are destroyed, so the
    // global pointer does not outlive the stream it points to.
    ~InbreedingBatch() {
        _LINKAGE_DISEQUILIBRIUM_ = saved_switch_;
        ofs_link_dis_pro_inbreeding = saved_;
    }
    std::vector<std::string> lines() {
        // The stream is still open for writing; without the flush, lines held in its buffer would
        // be missing from the file read next.
        out_.flush();
        std::istringstream in(read_file(dir_.file("inbreeding.sum")));
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) {
            all.push_back(line);
        }
        return all;
    }

  private:
    // Declared before the stream, and so destroyed after it: the file is closed by the time its
    // folder goes.
    TempDir dir_;
    std::ofstream out_;
    int saved_switch_;
    std::ofstream* saved_;
};

} // namespace

// Runs with and without inbreeding on the same seed must agree, since no permutation reaches the
// observed association. Batches that all give a share of 0 have no spread, hence the precision of
// 0. Two alleles at both loci give (2 - 1) * (2 - 1) = 1 degree of freedom.
TEST(FastLinkageTest, CompleteDisequilibriumHasTheHandStatisticAndPZero) {
    for (int inbreeding : {0, 1}) {
        GenotypeSample s(complete_disequilibrium());
        settings run;
        seed_stream(-11);
        const FastResult r = fast_test(s, run, inbreeding, 100);
        EXPECT_NEAR(r.statistic, kCompleteStatistic, 1e-6) << inbreeding;
        EXPECT_EQ(r.p, 0.0) << inbreeding;
        EXPECT_EQ(r.done, 110) << "10 batches of 11";
        EXPECT_EQ(run.ld_pvalue_slot, 0.0);
        EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);
        EXPECT_EQ(s.sample.ld_dof, 1);
    }
}

TEST(FastLinkageTest, IndependentLociGiveALargeP) {
    GenotypeSample s(independent_loci());
    settings run;
    seed_stream(-12);
    const FastResult r = fast_test(s, run, 0, 100);
    EXPECT_GT(r.p, 0.5);
    // The tolerance leaves room for an EM that stops at its threshold a little short of the
    // maximum.
    EXPECT_NEAR(r.statistic, 0.0, 1e-4);
}

// The file holds one line for the observed data, one for each of the 6 permutations and a last one
// with P. Asking for 4 permutations gives 2 batches of 4 / 2 + 1 = 3.
TEST(FastLinkageTest, BatchLinesOfTheObservedDataEachPermutationAndP) {
    InbreedingBatch batch;
    GenotypeSample s(complete_disequilibrium());
    settings run;
    run.set_project_file(my_string("proj.vxp"));
    seed_stream(-13);
    const FastResult r = fast_test(s, run, 0, 4); // 2 batches of 3
    const std::vector<std::string> lines = batch.lines();
    ASSERT_EQ(lines.size(), 1u + 6u + 1u);
    // Searching backwards from position 0 can match at the start of the line alone, so comparing
    // rfind with 0 is a test of the prefix.
    EXPECT_EQ(lines[0].rfind("\"proj.vxp\"\t\"North\"\t0\t", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("1\t\"proj.vxp\"", 0), 0u) << lines[1];
    EXPECT_EQ(lines[3].rfind("3\t\"proj.vxp\"", 0), 0u) << lines[3];
    // The number that opens a permutation's line starts again at 1 with the second batch: the
    // lines read 1, 2, 3, 1, 2, 3.
    EXPECT_EQ(lines[4].rfind("1\t\"proj.vxp\"", 0), 0u) << lines[4];
    // The last line gives P and the number asked for, 4, whereas done counts the 6 that were run.
    EXPECT_EQ(lines[7], "0\t4");
    EXPECT_EQ(r.done, 6);
}

TEST(FastLinkageTest, RefusesASelectorOfThreeLociWithPMinusOne) {
    CapturedLog log;
    GenotypeSample s({{2, "A/a B/b C/c"}, {1, "A/A b/b c/c"}});
    settings run;
    // The leading 3 is the number of loci. The refusal shows in the return value and in the run's
    // P-value slot, so a caller reading either one sees it.
    int three[4] = {3, 0, 1, 2};
    const FastResult r = fast_test(s, run, 1, 10, three);
    EXPECT_EQ(r.p, CANNOT_BE_COMPUTED);
    EXPECT_EQ(run.ld_pvalue_slot, CANNOT_BE_COMPUTED);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::calc_link_dis_prob_fast()", 118}}), "");
}

TEST(FastLinkageTest, MonomorphicLocusGivesPOne) {
    GenotypeSample s({{3, "A/a B/B"}, {2, "a/a B/B"}});
    settings run;
    // Set to a value other than 0, so that the 0 checked below must have been written by the test.
    run.PrecisionOnPValueLD = 0.5;
    const FastResult r = fast_test(s, run, 0, 10);
    EXPECT_EQ(r.p, 1.0);
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);
    EXPECT_EQ(r.done, 0);
}

// The expected rows follow from count = the whole part of sqrt(asked) and size = asked / count +
// 1. For 1000 that is 31 batches of 1000 / 31 + 1 = 33, or 1023 in all. Requests below 1 still
// give one batch of one.
TEST(FastLinkageTest, BatchPlanAndStandardDeviation) {
    struct PlanRow {
        long asked, batches, size;
    };
    for (const PlanRow& row : {PlanRow{100, 10, 11}, PlanRow{0, 1, 1}, PlanRow{1, 1, 2},
                               PlanRow{1000, 31, 33}, PlanRow{-5, 1, 1}}) {
        const MonteCarloBatches plan = permutation_batches_at_least_one(row.asked);
        EXPECT_EQ(plan.count, row.batches) << row.asked;
        EXPECT_EQ(plan.size, row.size) << row.asked;
    }
    // Three batches of two with typed statistics against the observed 0:
    // shares 1, 1/2, 0, so P = 1/2 and s.d. = sqrt((1/4 + 0 + 1/4) / (2 * 3)).
    MonteCarloBatches plan;
    plan.count = 3;
    plan.size = 2;
    // Five cells serve three batches: the storage may be longer than the plan, and the unused
    // cells must not enter the mean.
    std::vector<double> estimates(5, 0.0);
    ExtremeCounter counter(plan, estimates, 0.0);
    // Smaller statistics are the more extreme, and a tie with the observed value counts. The
    // batches are (-1, 0), (-2, 1) and (3, 1 + 5e-11), filled in the order of the calls.
    for (double s : {-1.0, 0.0, -2.0, 1.0, 3.0, 5e-11 + 1.0}) {
        counter.add(s, false);
    }
    EXPECT_DOUBLE_EQ(counter.p_value(), 0.5);
    EXPECT_DOUBLE_EQ(counter.standard_deviation(), std::sqrt(0.5 / 6.0));
}

TEST(FastLinkageReport, ReadsTheParameterFileAndSaysSo) {
    CapturedLog log;
    TempDir dir;
    // The values differ from the arguments passed below, so the output shows which were used: 4
    // permutations make 2 batches of 3, hence the 6 done, where the argument of 100 would give
    // 110.
    write_file(dir.file("HapFreqPar.txt"), "0 inbreeding\n0.0 carry\n2 starts\n0 compaction\n"
                                           "300 iterations\n7 ignored\n1e-9 epsilon\n"
                                           "4 permutations\n");
    GenotypeSample s(complete_disequilibrium());
    settings run;
    run.MakeExactTestLD = 1;
    std::ostringstream out;
    {
        // The file is looked up in the current folder, so the call must run while this object
        // lives. The inner block ends it before the temporary folder is removed.
        InFolder here(dir);
        seed_stream(-14);
        s.sample.calc_all_link_dis_fast(out, s.sample.sample_genotypes, run, 1, 100, 50, 1e-3);
    }
    EXPECT_NE(out.str().find("Pair(0, 1) : Exact P=  0.00000  +-   0.00000 (6 permutations done)"
                             "     Chi-square test value=55.45177 (P =  0.00000,  1 d.f.)\n"),
              std::string::npos)
        << out.str();
    const std::string text = log.text();
    EXPECT_NE(text.find("HapFreqPar.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("initial conditions=2, compaction=0, iterations=300, epsilon=1e-09, "
                        "permutations=4"),
              std::string::npos)
        << text;
}

// The folder is empty, so the arguments hold. A request for 0 permutations becomes one batch of
// one, which the report shows as 1 done. The 53 dashes are as long as the title above them.
TEST(FastLinkageReport, UsesTheArgumentsWithoutTheFile) {
    TempDir dir;
    GenotypeSample s(complete_disequilibrium());
    settings run;
    run.MakeExactTestLD = 1;
    std::ostringstream out;
    {
        InFolder here(dir);
        s.sample.calc_all_link_dis_fast(out, s.sample.sample_genotypes, run, 2, 0, 500, 1e-10);
    }
    EXPECT_EQ(out.str(), "Test of linkage disequilibrium for all pairs of loci:\n" +
                             std::string(53, '-') +
                             "\nPermutation test using the EM algorithm\n"
                             "Pair(0, 1) : Exact P=  0.00000  +-   0.00000 (1 permutations done)"
                             "     Chi-square test value=55.45177 (P =  0.00000,  1 d.f.)\n");
}

// With the exact test switched on, the title and the name of the method come before the reason for
// refusing. With it off, nothing is written, not even the title.
TEST(FastLinkageReport, TextsOfOneLocusRecessiveDataAndNoExactTest) {
    TempDir dir;
    InFolder here(dir);
    const std::string header =
        "Test of linkage disequilibrium for all pairs of loci:\n" + std::string(53, '-') + "\n";
    {
        GenotypeSample s({{2, "A/a"}, {1, "A/A"}});
        settings run;
        run.MakeExactTestLD = 1;
        std::ostringstream out;
        s.sample.calc_all_link_dis_fast(out, s.sample.sample_genotypes, run, 2, 10, 500, 1e-10);
        EXPECT_EQ(out.str(), header + "Permutation test using the EM algorithm\n"
                                      "\nThe permutation test is not possible with only 1 locus\n");
    }
    {
        GenotypeSample s({{2, "A/a B/b"}, {1, "A/A b/b"}});
        settings run;
        run.MakeExactTestLD = 1;
        // This setting changes the heading to the resampling test, yet the pair is still refused.
        run.RecessiveAllelesEM = 1;
        std::ostringstream out;
        s.sample.calc_all_link_dis_fast(out, s.sample.sample_genotypes, run, 2, 10, 500, 1e-10);
        EXPECT_EQ(out.str(), header + "Resampling test using the EM algorithm (recessive data)\n"
                                      "\nThe linkage disequilibrium test with inbreeding is not "
                                      "possible with recessive data\n");
    }
    {
        GenotypeSample s({{2, "A/a B/b"}, {1, "A/A b/b"}});
        settings run;
        std::ostringstream out;
        s.sample.calc_all_link_dis_fast(out, s.sample.sample_genotypes, run, 2, 10, 500, 1e-10);
        EXPECT_EQ(out.str(), "");
    }
}

TEST(PairwiseLinkageTest, CountsThePermutationsDoneAndStopsBeforeThem) {
    // One entry per individual: the permutation shuffles individuals' copies.
    std::vector<GenotypeRow> rows;
    for (int k = 0; k < 8; ++k) {
        rows.push_back({1, k % 2 == 0 ? "A/A B/B" : "a/a b/b"});
    }
    GenotypeSample s(rows);
    settings run;
    int pair[3] = {2, 0, 1};
    // A count that no run can give, so the 50 checked below must come from the call. There are no
    // batches here: done equals the number asked for.
    long done = -7;
    double unused = 0.0;
    double ln_l_ld = 0.0;
    double ln_l_le = 0.0;
    seed_stream(-15);
    const double p = s.sample.calc_pairwise_LD(pair, s.sample.sample_genotypes, run, done, unused,
                                               ln_l_ld, ln_l_le, 2, 50, 500, 1e-10);
    EXPECT_EQ(done, 50);
    EXPECT_NEAR(ln_l_ld, 8 * std::log(0.25), 1e-6);
    EXPECT_NEAR(ln_l_le, 8 * std::log(1.0 / 16.0), 1e-9);
    // Complete disequilibrium comes back only as itself or its mirror: 2 of
    // the C(16, 8) = 12870 arrangements of the first locus.
    EXPECT_LT(p, 0.1);
    EXPECT_EQ(run.ld_pvalue_slot, p);
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);

    // Set again, because the first call left 50 here; a stopped test must itself report 0.
    done = -7;
    run.set_stop(1);
    EXPECT_EQ(s.sample.calc_pairwise_LD(pair, s.sample.sample_genotypes, run, done, unused, ln_l_ld,
                                        ln_l_le, 2, 50, 500, 1e-10),
              STOPPED_ESTIMATION);
    EXPECT_EQ(done, 0);
}

TEST(PairwiseLinkageTest, SelectsTheLociOfSignificantPairs) {
    // Loci 0 and 1 in complete disequilibrium, locus 2 monomorphic.
    std::vector<GenotypeRow> rows;
    for (int k = 0; k < 20; ++k) {
        rows.push_back({1, k % 2 == 0 ? "A/A B/B C/C" : "a/a b/b C/C"});
    }
    GenotypeSample s(rows);
    settings run;
    seed_stream(-16);
    // One cell per locus, filled with 7 so that both the 1s and the 0s are seen to be written.
    int selected[3] = {7, 7, 7};
    // Loci 0 and 1 are each linked to one locus, a share of 1/3 of the three loci, which is above
    // 0.3. Locus 2 is linked to none and stays out.
    s.sample.calc_all_pairwise_LDs(s.sample.sample_genotypes, run, selected, 0.05, 0.3, 2, 200, 500,
                                   1e-10);
    EXPECT_EQ(std::vector<int>(selected, selected + 3), (std::vector<int>{1, 1, 0}));
    // A share of 1/3 or more selects nothing: one linked pair out of three loci.
    s.sample.calc_all_pairwise_LDs(s.sample.sample_genotypes, run, selected, 0.05, 1.0 / 3.0, 2, 50,
                                   500, 1e-10);
    EXPECT_EQ(std::vector<int>(selected, selected + 3), (std::vector<int>{0, 0, 0}));
}
