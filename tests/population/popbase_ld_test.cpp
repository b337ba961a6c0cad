// Linkage disequilibrium tests of a sample: the compact two-locus estimator
// against the plain estimator on the same draws, the permutation test's P
// against exact enumeration of the arrangements of one locus's gene copies,
// the resampling test, the report over all pairs with its histogram, side
// file and table, and the refusals of a test that cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/limits.h"
#include "population/popbase.h"
#include "population/two_locus_sample.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/failing_batch_allocation.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/text_order.h"
#include "support/two_locus_likelihood.h"

namespace {

// The sample rows of two-allele individuals: A/a at the first locus, B/b at
// the second.
std::vector<GenotypeRow> rows_of(const std::vector<TwoLocusIndividual>& sample) {
    // Alleles are coded 0 and 1, so {0, 1, 0, 1} becomes "A/a B/b". Each individual gets a row of
    // its own, in the order of the sample.
    std::vector<GenotypeRow> rows;
    for (const TwoLocusIndividual& i : sample) {
        const std::string a[2] = {"A", "a"};
        const std::string b[2] = {"B", "b"};
        rows.push_back({1.0, a[i.a0] + "/" + a[i.a1] + " " + b[i.b0] + "/" + b[i.b1]});
    }
    return rows;
}

// The exact P of the permutation test: over every arrangement of the gene
// copies of the first locus among the individuals (all equally likely), the
// share whose statistic is at most the observed one.
double exact_permutation_p(const std::vector<TwoLocusIndividual>& sample) {
    // The statistic is signed so that stronger disequilibrium gives a smaller value. That is why
    // extreme arrangements lie at or below it, and why a later check takes its absolute value.
    const double observed = TwoLocusLikelihood(sample).statistic();
    const size_t copies = 2 * sample.size();
    // The number of copies of allele 1 at the first locus. It stays fixed, so an arrangement is a
    // choice of that many places among the copies.
    size_t ones = 0;
    for (const TwoLocusIndividual& i : sample) {
        ones += static_cast<size_t>(i.a0 + i.a1);
    }
    std::vector<int> pool(copies, 0);
    // The likelihoods depend on which genotypes occur, not on who carries them, so many
    // arrangements share one statistic and it is computed once per list.
    std::map<std::vector<int>, double> known; // statistic by sorted list of genotypes
    long total = 0;
    long extreme = 0;
    // Puts the remaining copies of allele 1 at places from "from" onwards, in increasing order, so
    // each choice of places is visited once. Six copies among 12 places give C(12, 6) = 924
    // arrangements.
    std::function<void(size_t, size_t)> place = [&](size_t from, size_t left) {
        if (left == 0) {
            std::vector<TwoLocusIndividual> arranged = sample;
            std::vector<int> key;
            for (size_t k = 0; k < sample.size(); ++k) {
                arranged[k].a0 = pool[2 * k];
                arranged[k].a1 = pool[2 * k + 1];
                // Codes the genotype of both loci as a number from 0 to 8: A/a with B/b gives 3 *
                // 1 + 1 = 4. The order of the two copies within a locus drops out, as it does not
                // change the genotype.
                key.push_back(3 * (arranged[k].a0 + arranged[k].a1) + arranged[k].b0 +
                              arranged[k].b1);
            }
            std::sort(key.begin(), key.end());
            auto it = known.find(key);
            if (it == known.end()) {
                it = known.emplace(key, TwoLocusLikelihood(arranged).statistic()).first;
            }
            // Counted for each arrangement and not for each distinct list, so a list that arises
            // in several ways keeps its full weight in P.
            ++total;
            // The margin keeps arrangements equal to the observed one on the extreme side when the
            // numerical maximum differs in its last digits.
            if (it->second <= observed + 1e-7) {
                ++extreme;
            }
            return;
        }
        // Stops where fewer places than copies would be left. Clearing the place after the
        // recursive call lets the next choice start from the same pool.
        for (size_t k = from; k + left <= copies; ++k) {
            pool[k] = 1;
            place(k + 1, left - 1);
            pool[k] = 0;
        }
    };
    place(0, ones);
    return static_cast<double>(extreme) / static_cast<double>(total);
}

// Holds P and the values the tests return through references. ln_l_ld allows disequilibrium,
// ln_l_le assumes equilibrium, and statistic is twice their difference.
struct PairResult {
    double p;
    long done;
    double statistic, ln_l_ld, ln_l_le;
};

// Tests loci a and b with the iteration limit and threshold of the run. The number of EM starts is
// not passed: it comes from run.InitialCondEMLD, which a later test sets to 0 to leave the EM
// without a start.
PairResult permutation_test(Population& sample, settings& run, int a, int b, long replicates) {
    int pair[3] = {2, a, b};
    PairResult r{};
    r.p = sample.calc_link_dis_prob(pair, sample.sample_genotypes, run, r.done, r.statistic,
                                    r.ln_l_ld, r.ln_l_le, 50, replicates,
                                    run.MaximumNumOfIterationsEM, run.EpsilonValue);
    return r;
}

// The resampling test of loci 0 and 1 with the default EM settings.
PairResult resampling_test(Population& sample, settings& run, long replicates) {
    // Zeroed like the result of the permutation test, so a refusal leaves defined values to
    // compare.
    int pair[3] = {2, 0, 1};
    PairResult r{};
    r.p = sample.calc_link_dis_recess(pair, sample.sample_genotypes, run, r.done, r.statistic,
                                      r.ln_l_ld, r.ln_l_le, 50, replicates,
                                      run.MaximumNumOfIterationsEM, run.EpsilonValue);
    return r;
}

} // namespace

TEST(TwoLocusSample, EstimatesAsThePlainEstimatorOnTheSameDraws) {
    // Three alleles at the first locus, double heterozygotes of both phases,
    // grouped individuals.
    GenotypeSample s({{2, "A/B X/Y"},
                      {1, "A/A X/X"},
                      {3, "B/C Y/X"},
                      {1, "C/C Y/Y"},
                      {2, "A/C X/Y"},
                      {1, "B/B X/Y"}});
    s.sample.update_allele_freq();
    int pair[3] = {2, 0, 1};
    TPhenDB list;
    list.create_temp_PhenDB(pair, s.sample.sample_genotypes);
    settings run;
    for (bool permuted : {false, true}) {
        // Each pass starts from the unpermuted list, so the second does not depend on what the
        // first did.
        TPhenDB objects(list);
        TwoLocusSample compact;
        if (permuted) {
            // Groups are split into single individuals before either side is shuffled, so that
            // both permute lists of the same length. The compact sample must be filled before the
            // plain one is permuted, or it would start from copies already shuffled.
            objects.explode_base();
            compact.assign(objects);
            seed_stream(-32);
            long cell = 1;
            objects.permute_alleles(pair, cell);
            // The same seed again, so both shuffles take the same draws and must end in the same
            // arrangement. Cell 1 of the selector is locus 0, the locus that permute_first_locus
            // shuffles.
            seed_stream(-32);
            compact.permute_first_locus();
        } else {
            compact.assign(objects);
        }
        // The starting points of the EM are random. With one seed for both estimators, they climb
        // from the same points and can be compared closely even if there is more than one maximum.
        seed_stream(-31);
        const double fast = compact.ln_likelihood_em(run, 3, 1000, 1e-7);
        // Taken straight after the estimate, this draw shows where the stream stands. If the two
        // estimators used different numbers of draws, the plain one's next draw would differ.
        const double fast_next = next_draw();
        seed_stream(-31);
        TPopHaploDB haplotypes;
        int nb_maxima = 0;
        double no_inbreeding = 0.0;
        const double plain =
            s.sample.calc_ML_hapl_freq_hill95_LD(objects, haplotypes, run, nb_maxima, 0,
                                                 no_inbreeding, nullptr, nullptr, 0, 3, 1000, 1e-7);
        EXPECT_EQ(next_draw(), fast_next) << "the same draws of the random stream";
        EXPECT_NEAR(fast, plain, 1e-9) << permuted;
        EXPECT_NEAR(compact.ln_likelihood_equilibrium(), objects.link_equil_ln_likelihood(), 1e-9)
            << permuted;
    }
}

// The check against the plain estimator could pass with an error common to both, so this one uses
// a likelihood computed separately. The sample has two double heterozygotes, written {0, 1, 0, 1}
// and {0, 1, 1, 0}: the order of the copies carries no phase and must not matter.
TEST(TwoLocusSample, MaximumLikelihoodOfTwoAlleleLoci) {
    const std::vector<TwoLocusIndividual> sample = {{0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1},
                                                    {0, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 0, 1},
                                                    {0, 1, 1, 0}, {0, 0, 0, 0}};
    GenotypeSample s(rows_of(sample));
    s.sample.update_allele_freq();
    int pair[3] = {2, 0, 1};
    TPhenDB list;
    list.create_temp_PhenDB(pair, s.sample.sample_genotypes);
    TwoLocusSample compact;
    compact.assign(list);
    settings run;
    seed_stream(-8);
    const TwoLocusLikelihood independent(sample);
    // Five starts and a threshold of 1e-12 bring the iterative maximum to within 1e-8. The
    // equilibrium likelihood comes straight from allele frequencies and is held to 1e-12.
    EXPECT_NEAR(compact.ln_likelihood_em(run, 5, 10000, 1e-12), independent.max_ln_likelihood(),
                1e-8);
    EXPECT_NEAR(compact.ln_likelihood_equilibrium(), independent.ln_likelihood_equilibrium(),
                1e-12);
}

// The sampled P must lie within three of its own standard deviations of the exact share. With the
// seed fixed, the outcome is the same on each run.
TEST(LinkagePermutationTest, AgreesWithExactEnumerationOfTheArrangements) {
    struct Case {
        const char* name;
        std::vector<TwoLocusIndividual> sample;
    };
    const std::vector<Case> cases = {
        // The second locus homozygous throughout: no phase is ever unknown.
        {"known phases",
         {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}}},
        // Double heterozygotes, observed and after permutation.
        {"unknown phases",
         {{0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        const double exact = exact_permutation_p(c.sample);
        GenotypeSample s(rows_of(c.sample));
        settings run; // 2 starts, at most 1000 iterations, threshold 1e-7
        seed_stream(-2024);
        const PairResult r = permutation_test(s.sample, run, 0, 1, 10000);
        // 10000 replicates make 100 batches of 10000 / 100 + 1 = 101.
        EXPECT_EQ(r.done, 10100) << c.name;
        EXPECT_EQ(run.ld_pvalue_slot, r.p) << c.name;
        const double sd = run.PrecisionOnPValueLD;
        // Without this check, a deviation of 0 would make the next comparison demand exact
        // equality.
        EXPECT_GT(sd, 0.0) << c.name;
        EXPECT_NEAR(r.p, exact, 3.0 * sd) << c.name << ": exact " << exact;
        const TwoLocusLikelihood independent(c.sample);
        EXPECT_NEAR(r.ln_l_ld, independent.max_ln_likelihood(), 1e-6) << c.name;
        EXPECT_NEAR(r.ln_l_le, independent.ln_likelihood_equilibrium(), 1e-9) << c.name;
        // The test returns the size of the statistic, while the independent likelihood gives it
        // with its sign.
        EXPECT_NEAR(r.statistic, std::fabs(independent.statistic()), 1e-5) << c.name;
        EXPECT_EQ(s.sample.ld_dof, 1) << c.name;
    }
}

// The results and the slots start at values the test would not produce by chance, which separates
// what it writes from what it leaves. P and its precision are set to 1 and 0; the degrees of
// freedom keep their 7.
TEST(LinkagePermutationTest, PairWithAMonomorphicLocusIsNotTested) {
    GenotypeSample s({{2, "A/a B/B"}, {1, "a/a B/B"}, {1, "A/A B/B"}});
    settings run;
    run.ld_pvalue_slot = 0.3;
    run.PrecisionOnPValueLD = 0.2;
    s.sample.ld_dof = 7;
    const PairResult r = permutation_test(s.sample, run, 0, 1, 1000);
    EXPECT_EQ(r.p, 1.0);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.statistic, 0.0);
    EXPECT_EQ(r.ln_l_ld, 0.0);
    EXPECT_EQ(r.ln_l_le, 0.0);
    EXPECT_EQ(run.ld_pvalue_slot, 1.0);
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);
    EXPECT_EQ(s.sample.ld_dof, 7);
}

TEST(LinkagePermutationTest, BatchesOfTheRequestedReplicates) {
    GenotypeSample s({{2, "A/a B/b"}, {1, "a/a B/B"}, {1, "A/A b/b"}});
    settings run;
    struct Case {
        long requested;
        long done;
    };
    // For 1000 the plan is 31 batches of 33, and for 1 it is one batch of 2. A single batch has no
    // spread to estimate, so its precision is 0.
    for (const Case& c : std::vector<Case>{{1000, 1023}, {1, 2}}) {
        const PairResult r = permutation_test(s.sample, run, 0, 1, c.requested);
        EXPECT_EQ(r.done, c.done) << c.requested;
        if (c.requested == 1) {
            EXPECT_EQ(run.PrecisionOnPValueLD, 0.0) << "one batch";
        }
    }
}

TEST(LinkagePermutationTest, RefusalsOfASingleTest) {
    CapturedLog log;
    GenotypeSample s({{2, "A/a B/b"}, {1, "a/a B/B"}});
    GenotypeSample empty({});
    settings run;
    // The leading 3 is refused as a number of loci before any index is used; the array holds just
    // two indexes.
    int three[3] = {3, 0, 1};
    long done = 0;
    double statistic = 0.0;
    // Both start at 1, so the zeros checked after the refusals show that the log-likelihoods were
    // reset.
    double ld = 1.0;
    double le = 1.0;
    // A wrong number of loci returns 0 here, unlike the test that allows inbreeding, which returns
    // CANNOT_BE_COMPUTED. Callers must not read this 0 as a significant P.
    EXPECT_EQ(s.sample.calc_link_dis_prob(three, s.sample.sample_genotypes, run, done, statistic,
                                          ld, le, 50, 100, 100, 1e-7),
              0.0);
    EXPECT_EQ(s.sample.calc_link_dis_recess(three, s.sample.sample_genotypes, run, done, statistic,
                                            ld, le, 50, 100, 100, 1e-7),
              0.0);
    EXPECT_EQ(ld, 0.0);
    EXPECT_EQ(le, 0.0);
    int pair[3] = {2, 0, 1};
    EXPECT_EQ(empty.sample.calc_link_dis_prob(pair, empty.sample.sample_genotypes, run, done,
                                              statistic, ld, le, 50, 100, 100, 1e-7),
              CANNOT_BE_COMPUTED);
    {
        // While this object lives, the storage for the batch estimates cannot be obtained. The
        // block ends it before the reports are compared.
        FailingBatchAllocation failing;
        EXPECT_EQ(s.sample.calc_link_dis_prob(pair, s.sample.sample_genotypes, run, done, statistic,
                                              ld, le, 50, 100, 100, 1e-7),
                  CANNOT_BE_COMPUTED);
        EXPECT_EQ(run.ld_pvalue_slot, CANNOT_BE_COMPUTED);
        EXPECT_EQ(done, 0);
    }
    // One report per refused call, in the order of the calls: two wrong selectors, the empty list,
    // and the failed allocation with number 0.
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::calc_link_dis_prob()", 118},
                                    {"ERROR", "Population::calc_link_dis_recess()", 118},
                                    {"ERROR", "Population::calc_link_dis_prob()", 152},
                                    {"ERROR", "Population::calc_link_dis_prob()", 0}}),
              "");
}

// A stopped test gives -1000 and keeps the P and precision of the test before it. The slots
// therefore hold no result of the stopped pair, and a caller must look at the return value first.
TEST(LinkagePermutationTest, StopRequestLeavesTheSlots) {
    GenotypeSample s({{2, "A/a B/b"}, {1, "a/a B/B"}, {1, "A/A b/b"}});
    settings run;
    run.set_stop(1);
    run.ld_pvalue_slot = 0.75;
    run.PrecisionOnPValueLD = 0.125;
    const PairResult r = permutation_test(s.sample, run, 0, 1, 100);
    EXPECT_EQ(r.p, -1000.0);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(run.ld_pvalue_slot, 0.75);
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.125);
}

namespace {

// Twenty individuals: the first two loci in complete association, the third
// with one allele.
std::vector<GenotypeRow> linked_rows() {
    // Pair (0, 1) is the one pair that can be tested; both pairs with locus 2 show how the report
    // treats a locus with nothing to associate.
    return {{10, "A/A B/B X/X"}, {10, "a/a b/b X/X"}};
}

struct DriverRun {
    std::string text;
    std::string side_file;
};

// Writes "runs" reports one after the other to the same stream and side file, as for several
// samples in one run, and returns both texts. Each call has its own folder, so nothing is carried
// over from an earlier call.
DriverRun run_driver(GenotypeSample& s, settings& run, long replicates, int runs = 1) {
    TempDir dir;
    const std::string result = dir.file("result.htm");
    const std::string side = dir.file("ld_dis.xl");
    run.set_ld_histogram_file(my_string(side.c_str()));
    {
        // The trunc flag makes the open create the file; in and out together without it would fail
        // on a file that does not exist.
        std::fstream out(result, std::ios::out | std::ios::in | std::ios::trunc);
        run.set_ofs(&out);
        for (int k = 0; k < runs; ++k) {
            s.sample.calc_all_link_dis(out, s.sample.sample_genotypes, run, 50, replicates,
                                       run.MaximumNumOfIterationsEM, run.EpsilonValue);
        }
        // Cleared before the stream is destroyed at the end of the block, so run keeps no pointer
        // to it. The end of the block also closes the file, so the read below finds the full text.
        run.set_ofs(nullptr);
    }
    return {read_file(result), std::filesystem::exists(side) ? read_file(side) : "<none>"};
}

const std::string kHeader = "\n\nTest of linkage disequilibrium for all pairs of loci:\n" +
                            std::string(53, '-') + "\n\n\nPermutation test using the EM algorithm";

// Builds the block from a line of loci and a line of counts, both already padded to the width of
// the columns.
std::string histogram(const std::string& loci, const std::string& counts) {
    const std::string dashes(69, '-');
    return "\n\nHistogram of the number of linked loci per locus\n\n" + dashes +
           "\nLocus: " + loci + "\n" + dashes + "\n       " + counts + "\n" + dashes + "\n\n";
}

// For the linked sample: + marks a significant pair, - one that is not, and * the diagonal. The
// table is symmetric, so each pair appears twice.
const std::string kTable = "\nTable of significant linkage disequilibrium (significance "
                           "level=0.0500):\n\n"
                           "          ------------\n"
                           "Locus  # |  0|  1|  2|\n"
                           "          ------------\n"
                           "       0 |  *   +   - \n"
                           "       1 |  +   *   - \n"
                           "       2 |  -   -   * \n";

} // namespace

TEST(LinkageReport, AllPairsWithDetailsHistogramSideFileAndTable) {
    GenotypeSample s(linked_rows());
    settings run;
    run.MakeExactTestLD = 1;
    run.PrintFlagHistogramLD = 1;
    // The tests of the pairs write their own precision to this field, so the report must save the
    // user's value and put it back at the end.
    run.PrecisionOnPValueLD = 0.01;
    run.SignificanceLevelLD = 0.05;
    seed_stream(-77);
    // The statistic is 2 * (-27.72589 + 55.45177) = 55.45177, which here happens to equal the size
    // of the equilibrium log-likelihood. The heading shows the 1000 permutations asked for, the
    // pair the 31 * 33 = 1023 done.
    const DriverRun r = run_driver(s, run, 1000);
    // lnL with disequilibrium: 20 ln(0.5²); under equilibrium 20 ln(0.25²).
    const std::string expected =
        kHeader +
        "\nNumber of permutations               : 1000"
        "\nNumber of initial conditions for EM  : 2\n\n"
        "Pair(0, 1)\n"
        "          LnLHood LD :  -27.72589          LnLHood LE :  -55.45177\n"
        "          Exact P=  0.00000  +-   0.00000 (1023 permutations done)   "
        "  Chi-square test value=55.45177 (P =  0.00000,  1 d.f.)\n"
        // Locus 2 is monomorphic: its pairs are not tested, and take neither
        // a P nor the degrees of freedom of the pair before them.
        "Pair(0, 2)\n"
        "          LnLHood LD : not computed          LnLHood LE : not computed\n"
        "          Exact P= not tested (0 permutations done)   "
        "  Chi-square test value= not computed: locus 2 is monomorphic in this sample, the "
        "pair is not tested\n"
        "Pair(1, 2)\n"
        "          LnLHood LD : not computed          LnLHood LE : not computed\n"
        "          Exact P= not tested (0 permutations done)   "
        "  Chi-square test value= not computed: locus 2 is monomorphic in this sample, the "
        "pair is not tested\n" +
        histogram("    0    1    2", "    1    1    0") + kTable;
    EXPECT_EQ(r.text, expected);
    // The columns are the locus, the number of loci linked to it and whether it is polymorphic.
    // The 0 of locus 2 is thus explained by its having one allele.
    EXPECT_EQ(r.side_file, "Histogram for population : North\n\n"
                           "Loci \t  Number of linked loci\t Polymorphic Locus\n"
                           "0\t1\t1\n1\t1\t1\n2\t0\t0\n\n\n");
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.01) << "the user's precision is put back";
    EXPECT_EQ(run.PrintFlagHistogramLD, 1);
}

// Two reports on the same settings show that the first does not change the flag for the second,
// whether the side file is off or on.
TEST(LinkageReport, SideFileFollowsTheSettingForEverySample) {
    GenotypeSample s(linked_rows());
    settings run;
    run.PrintFlagHistogramLD = 0;
    seed_stream(-78);
    const DriverRun none = run_driver(s, run, 100, 2);
    EXPECT_EQ(none.side_file, "<none>") << "no sample writes the side file";
    EXPECT_EQ(run.PrintFlagHistogramLD, 0);
    // Each sample's table shows the significant pairs.
    size_t tables = 0;
    // Moves on by one character after each match, so the loop ends when no further table is found.
    for (size_t at = none.text.find(kTable); at != std::string::npos;
         at = none.text.find(kTable, at + 1)) {
        ++tables;
    }
    EXPECT_EQ(tables, 2u);

    run.PrintFlagHistogramLD = 1;
    const DriverRun both = run_driver(s, run, 100, 2);
    const std::string block = "Histogram for population : North\n\n"
                              "Loci \t  Number of linked loci\t Polymorphic Locus\n"
                              "0\t1\t1\n1\t1\t1\n2\t0\t0\n\n\n";
    // The second report adds its block after the first instead of replacing it.
    EXPECT_EQ(both.side_file, block + block);

    // Mode 3 leaves the cells of the table empty.
    run.PrintFlagHistogramLD = 3;
    const DriverRun empty_cells = run_driver(s, run, 100);
    EXPECT_NE(empty_cells.text.find("       0 | * \n"), std::string::npos);
    EXPECT_EQ(run.PrintFlagHistogramLD, 3);
}

// With the exact test off, the lines carry no "Pair(" label, so a pair is known by its place in
// the order (0, 1), (0, 2), (1, 2). Searching for the three lines joined together checks that
// nothing stands between them.
TEST(LinkageReport, ChiSquareLinesOnlyWithoutDetails) {
    GenotypeSample s(linked_rows());
    settings run;
    seed_stream(-79);
    const DriverRun r = run_driver(s, run, 100);
    EXPECT_EQ(r.text.find("Pair("), std::string::npos);
    const std::string untested = "  Chi-square test value= not computed: locus 2 is monomorphic "
                                 "in this sample, the pair is not tested\n";
    EXPECT_NE(r.text.find("  Chi-square test value=55.45177 (P =  0.00000,  1 d.f.)\n" + untested +
                          untested),
              std::string::npos)
        << r.text;
}

// A test of resampled data leaves only a pair of two monomorphic loci
// untested; a pair of one monomorphic locus is tested and its chi-square has
// 0 degrees of freedom, and so no P. The first pair, untested, prints no P
// of -1 at the 0 d.f. that no pair has yet set.
TEST(LinkageReport, ResampledPairsOfMonomorphicLociWithoutAChiSquareP) {
    // Loci 0 and 1 have one allele, and locus 2 has two. The last argument prepares the sample for
    // resampling, as the flag of the same place does in the tests below.
    GenotypeSample s({{3, "X/X Y/Y A/a"}, {2, "X/X Y/Y A/A"}}, false, true);
    s.sample.set_recessive_loci(1);
    settings run;
    run.RecessiveAllelesEM = 1;
    run.MakeExactTestLD = 1;
    seed_stream(-81);
    const DriverRun r = run_driver(s, run, 16);
    // Pieces are looked for in sequence, so the repeated ones belong to the pair named before
    // them. The 20 done come from 4 batches of 16 / 4 + 1 = 5, and 0 d.f. from (1 - 1) * (2 - 1).
    EXPECT_TRUE(in_order(
        r.text, {"Pair(0, 1)\n"
                 "          LnLHood LD : not computed          LnLHood LE : not computed\n"
                 "          Exact P= not tested (0 permutations done)     Chi-square test value= "
                 "not computed: loci 0 and 1 are monomorphic in this sample, the pair is not "
                 "tested\n",
                 "Pair(0, 2)\n", "(20 permutations done)", " (P not computed,  0 d.f.)\n",
                 "Pair(1, 2)\n", "(20 permutations done)", " (P not computed,  0 d.f.)\n"}))
        << r.text;
    EXPECT_EQ(r.text.find("-1.0"), std::string::npos) << r.text;
}

// A pair left untested for a locus without two different alleles, the
// missing-data allele left aside, gives what the locus holds as the reason:
// no data, or one allele besides missing data (which the likelihoods count
// as an allele of its own, yet the test leaves the locus out), and only a
// locus of one allele alone is called monomorphic. The polymorphism flags
// are the run's, which leave missing data aside.
TEST(LinkageReport, AnUntestedPairSaysWhatItsLocusHolds) {
    struct Case {
        const char* what;
        std::vector<GenotypeRow> rows;
        bool resampling;
        std::vector<int> polymorphic;
        std::vector<std::string> reasons; // of the untested pairs, in order
    };
    // Permutation leaves out a pair if either locus lacks two alleles, so a bad locus 2 gives two
    // reasons, for (0, 2) and (1, 2). Resampling leaves out a pair if both lack them, so a good
    // locus 2 leaves one reason, for (0, 1).
    const Case cases[] = {
        {"one individual, 104 and missing data at locus 2",
         {{1, "102/104 98/96 104/?"}},
         false,
         {1, 1, 0},
         {"locus 2 holds only one allele besides missing data",
          "locus 2 holds only one allele besides missing data"}},
        {"a locus of missing data alone",
         {{2, "A/a B/b ?/?"}, {1, "A/A B/B ?/?"}},
         false,
         {1, 1, 0},
         {"locus 2 holds no data", "locus 2 holds no data"}},
        {"a resampled pair of a monomorphic locus and one beside missing data",
         {{3, "X/X B/? A/a"}, {2, "X/X B/B A/A"}},
         true,
         {0, 0, 1},
         {"locus 0 is monomorphic and locus 1 holds only one allele besides missing data"}},
        {"a resampled pair of two loci beside missing data",
         {{3, "X/? Y/? A/a"}, {2, "X/X Y/Y A/A"}},
         true,
         {0, 0, 1},
         {"loci 0 and 1 hold only one allele besides missing data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenotypeSample s(c.rows, false, c.resampling);
        settings run;
        if (c.resampling) {
            s.sample.set_recessive_loci(1);
            run.RecessiveAllelesEM = 1;
        }
        // Set by hand to the flags the run would give: 1 for a locus with two different alleles
        // besides "?", and 0 for the others.
        s.sample.polym_flags = c.polymorphic;
        seed_stream(-82);
        const DriverRun r = run_driver(s, run, 16);
        std::vector<std::string> lines;
        for (const std::string& reason : c.reasons) {
            lines.push_back("  Chi-square test value= not computed: " + reason +
                            " in this sample, the pair is not tested\n");
        }
        EXPECT_TRUE(in_order(r.text, lines)) << r.text;
        std::size_t untested = 0;
        // Counting the untested pairs catches one left out without being expected, which the
        // search in order would pass over.
        for (std::size_t at = r.text.find("the pair is not tested"); at != std::string::npos;
             at = r.text.find("the pair is not tested", at + 1)) {
            ++untested;
        }
        EXPECT_EQ(untested, c.reasons.size()) << r.text;
        // The word may appear in the report just when an expected reason contains it, so a locus
        // with missing data beside its one allele must not be called monomorphic.
        const bool monomorphic = std::any_of(c.reasons.begin(), c.reasons.end(), [](auto& why) {
            return why.find("monomorphic") != std::string::npos;
        });
        EXPECT_EQ(r.text.find("monomorphic") != std::string::npos, monomorphic) << r.text;
    }
}

// Having no pair to test is not an error: the reason is given, and the histogram and table still
// follow, with the single locus linked to none.
TEST(LinkageReport, OneLocusSample) {
    GenotypeSample s({{2, "A/a"}, {1, "A/A"}});
    settings run;
    const DriverRun r = run_driver(s, run, 100);
    const std::string expected = kHeader +
                                 "\nNumber of permutations               : 100"
                                 "\nNumber of initial conditions for EM  : 2\n\n"
                                 "\nThe permutation test is not possible with only 1 locus\n" +
                                 histogram("    0", "    0") +
                                 "\nTable of significant linkage disequilibrium (significance "
                                 "level=0.0500):\n\n"
                                 "          ----\n"
                                 "Locus  # |  0|\n"
                                 "          ----\n"
                                 "       0 |  * \n";
    EXPECT_EQ(r.text, expected);
}

// The driver raises 0 replicates to 1 before planning, and one replicate gives one batch of 2,
// hence the 2 done. The report that allows inbreeding passes its 0 on and does one.
TEST(LinkageReport, FewerThanOneReplicateRunsOneAndSaysSo) {
    CapturedLog log;
    GenotypeSample s({{2, "A/a B/b"}, {1, "a/a B/B"}, {1, "A/A b/b"}});
    settings run;
    run.MakeExactTestLD = 1;
    const DriverRun r = run_driver(s, run, 0);
    EXPECT_NE(r.text.find("Number of permutations               : 1\n"), std::string::npos);
    EXPECT_NE(r.text.find("(2 permutations done)"), std::string::npos);
    EXPECT_NE(log.text().find("Linkage disequilibrium test: 0 replicates asked for, 1 is done"),
              std::string::npos);
}

// The list is checked before any output, so neither the heading nor the side file appears.
TEST(LinkageReport, EmptyListIsRefused) {
    CapturedLog log;
    GenotypeSample s({});
    settings run;
    const DriverRun r = run_driver(s, run, 100);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.side_file, "<none>");
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::calc_all_link_dis()", 152}}), "");
}

// Without an EM start or an EM iteration no pair has a statistic: one ERROR
// before any pair, then neither a value nor a P-value, no histogram, table
// or side file.
TEST(LinkageReport, NoEmStartOrIterationTestsNoPair) {
    struct Row {
        int starts;
        int iterations;
        const char* keys;
    };
    // The rows cover no start, a negative number of starts and no iteration. The key in the
    // message names the setting at fault together with its value.
    const Row rows[] = {{0, 1000, "InitialCondEMLD=0"},
                        {-2, 1000, "InitialCondEMLD=-2"},
                        {2, 0, "MaximumNumOfIterationsEM=0"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        GenotypeSample s(linked_rows());
        settings run;
        run.MakeExactTestLD = 1;
        run.PrintFlagHistogramLD = 1;
        run.InitialCondEMLD = row.starts;
        run.MaximumNumOfIterationsEM = row.iterations;
        // Created inside the loop, so each row is compared with the reports of its own run.
        CapturedLog log;
        const DriverRun r = run_driver(s, run, 100);
        // The heading and the settings are printed as given, even -2, and the reason takes the
        // place of the pairs. All that would follow them is left out.
        EXPECT_EQ(r.text, kHeader +
                              "\nNumber of permutations               : 100"
                              "\nNumber of initial conditions for EM  : " +
                              std::to_string(row.starts) +
                              "\n\n\nThe test is not computed: the EM has no start "
                              "(InitialCondEMLD) or no iteration (MaximumNumOfIterationsEM)\n");
        EXPECT_EQ(r.side_file, "<none>");
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::calc_all_link_dis()", 55,
                                         std::string(row.keys) +
                                             ": the EM of the likelihood-ratio test has no start "
                                             "or no iteration; the test of linkage "
                                             "disequilibrium is not computed"}}),
                  "");
    }
}

// A pair whose EM finds no estimate has no statistic to test: both tests give
// CANNOT_BE_COMPUTED, draw no replicate and say so in the P-value slot.
TEST(LinkagePairTests, NoEstimateGivesNoStatisticAndNoP) {
    GenotypeSample s(linked_rows());
    settings run;
    // The permutation test is left without a start, and the resampling test below without an
    // iteration, so both ways of having no estimate are covered.
    run.InitialCondEMLD = 0;
    PairResult r = permutation_test(s.sample, run, 0, 1, 100);
    EXPECT_EQ(r.p, CANNOT_BE_COMPUTED);
    EXPECT_EQ(r.statistic, 0.0);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(run.ld_pvalue_slot, CANNOT_BE_COMPUTED);

    settings recessive;
    recessive.RecessiveAllelesEM = 1;
    recessive.MaximumNumOfIterationsEM = 0;
    GenotypeSample codominant(linked_rows(), false, true);
    // Capturing starts after the permutation test, so the counts below concern the resampling test
    // alone.
    CapturedLog log;
    r = resampling_test(codominant.sample, recessive, 100);
    EXPECT_EQ(r.p, CANNOT_BE_COMPUTED);
    EXPECT_EQ(r.statistic, 0.0);
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(recessive.ld_pvalue_slot, CANNOT_BE_COMPUTED);
    // The one EM of the observed pair says why; nothing is resampled.
    EXPECT_EQ(log.count("#[WARNING #"), 1) << log.text();
    EXPECT_EQ(log.count("#[ERROR #"), 0) << log.text();
}

TEST(LinkageReport, PairWithoutBatchEstimatesIsShownAsNotDone) {
    GenotypeSample s(linked_rows());
    settings run;
    run.MakeExactTestLD = 1;
    // Alive for the whole report, so the one testable pair meets the failure.
    FailingBatchAllocation failing;
    const DriverRun r = run_driver(s, run, 100);
    // Nothing of the pair was computed: no log-likelihood, no statistic.
    EXPECT_NE(r.text.find("Pair(0, 1)\n"
                          "          LnLHood LD : not computed          LnLHood LE : not computed\n"
                          "          Exact P= test not done (not enough memory)     Chi-square "
                          "test value= not computed\n"),
              std::string::npos)
        << r.text;
    // Not counted as linked.
    EXPECT_NE(r.text.find(histogram("    0    1    2", "    0    0    0")), std::string::npos);
}

TEST(LinkageResamplingTest, SamplesInEquilibriumMakeStrongDisequilibriumSignificant) {
    // A and B always travel together, a with b: the samples resampled from
    // the single-locus frequencies rarely come close. The recessive allele
    // "0" stands first at both loci, as the resampling expects; read as
    // codominant data it gets no frequency and is never drawn.
    const std::vector<GenotypeRow> rows = {
        {8, "A/A B/B"}, {8, "a/a b/b"}, {4, "A/a B/b"}, {1, "a/a B/b"}};
    settings run;
    run.RecessiveAllelesEM = 1;
    GenotypeSample codominant(rows, false, true);
    // Sets the stream before the first test; the recessive reading below uses the same seed, so
    // the two differ in how the genotypes are read and not in where the stream begins.
    seed_stream(-5);
    const PairResult r = resampling_test(codominant.sample, run, 100);
    EXPECT_EQ(r.done, 10 * 11);
    EXPECT_LT(r.p, 0.01);
    EXPECT_EQ(run.ld_pvalue_slot, r.p);
    EXPECT_GT(r.statistic, 0.0);
    // Allowing disequilibrium must raise the likelihood clearly above that of equilibrium, as 20
    // of the 21 individuals fit the haplotypes AB and ab alone.
    EXPECT_GT(r.ln_l_ld, r.ln_l_le);

    // Read as recessive data, the genotypes may hide the recessive allele.
    GenotypeSample recessive(rows, false, true);
    recessive.sample.set_recessive_loci(1);
    seed_stream(-5);
    const PairResult q = resampling_test(recessive.sample, run, 100);
    EXPECT_EQ(q.done, 10 * 11);
    // How strong the association looks under hidden alleles is not predicted here; P is checked
    // just for being a probability, beside the number of samples and the degrees of freedom.
    EXPECT_GE(q.p, 0.0);
    EXPECT_LE(q.p, 1.0);
    EXPECT_EQ(recessive.sample.ld_dof, 1);
}

// One polymorphic locus is enough for resampling, where the permutation test would refuse the
// pair: 16 samples asked for give 4 batches of 5.
TEST(LinkageResamplingTest, RunsUnlessBothLociAreMonomorphic) {
    settings run;
    run.RecessiveAllelesEM = 1;
    GenotypeSample one({{3, "A/a B/B"}, {2, "A/A B/B"}}, false, true);
    one.sample.set_recessive_loci(1);
    seed_stream(-6);
    EXPECT_EQ(resampling_test(one.sample, run, 16).done, 4 * 5);

    GenotypeSample none({{3, "A/A B/B"}}, false, true);
    none.sample.set_recessive_loci(1);
    run.ld_pvalue_slot = 0.5;
    const PairResult r = resampling_test(none.sample, run, 16);
    EXPECT_EQ(r.p, 1.0);
    EXPECT_EQ(r.done, 0);
    // With both loci monomorphic P is 1, but the slot keeps its old value. The permutation test
    // differs here: it writes the 1 to the slot as well.
    EXPECT_EQ(run.ld_pvalue_slot, 0.5);
}
