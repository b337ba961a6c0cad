// The between-sample tests on haplotype and genotype counts.
//
// DiffInterPop: the exact test of sample differentiation: a Markov chain over
// the contingency tables (samples by distinct haplotypes, or by distinct
// genotypes for unphased genotypic data) with the observed margins, one
// global test over all samples and one per pair of samples, and their section
// of the result document, which says where a genotype table has (nearly) one
// individual per column and the test therefore cannot show differentiation.
// It owns its working table only; the settings and the samples are the
// caller's.
//
// IndLikelihood: the genotype assignment test: the log-likelihood of every
// individual's genotype in each sample of a pass. It owns nothing; for the
// length of run() it lends every sample a gamete list and the alleles of the
// allele database their per-sample frequencies, and takes both back.
#pragma once

#include <memory>
#include <vector>

#include "datamodel/hpopdb.h"
#include "foundation/containers.h"

class Population;
class Samples;
class settings;

class DiffInterPop {
  public:
    DiffInterPop(settings* run, Samples* collection)
        : test_failed(0), sett(run), samples(collection) {}
    DiffInterPop(const DiffInterPop&) = delete;
    DiffInterPop& operator=(const DiffInterPop&) = delete;
    // Nothing to release: every test frees its table.
    ~DiffInterPop() = default;

    // The global test, every pair test, and the section of the result
    // document. Without a Markov chain step to run (NumPermutPopDiff below
    // 1) the section says that no test was computed and shows no P value.
    void make_all_tests();
    // The global test over all samples; stores p_value, p_value_sd, steps_done.
    void make_sample_test();
    // The test of the pair (first_pop, second_pop); stores the same.
    void make_diff_test();

    // The table builders: 1 when a table of at least two columns was built,
    // 0 otherwise (fewer than two columns, or a key missed while filling,
    // reported as code 60). Two-row tables of a pair, or one row per sample.
    [[nodiscard]] int build_all_table(Population* first, Population* second);
    [[nodiscard]] int build_pheno_table(Population* first, Population* second);
    [[nodiscard]] int build_all_table();
    [[nodiscard]] int build_pheno_table();

    // One Markov step on the two-row table (swap_in_table) or on the table of
    // all samples (swap_in_table2), with `columns` columns; the draws continue
    // the engine's random stream through `seed`. Returns P(new)/P(old) of the
    // tables with fixed margins, 1.0 when the table is unchanged.
    double swap_in_table(long& seed, long const& columns);
    double swap_in_table2(long& seed, long const& columns);

    // Frees the table held (two rows, or one per sample).
    void clean_table();
    void clean_big_table();

    // The fields, in this order.
    std::vector<std::vector<int>> table; // rows of counts; empty when no table is held
    int first_pop = 0;
    int second_pop = 0;
    int num_columns = 0;
    double p_value = -1.0;
    double p_value_sd = 1.0;
    int steps_done = 0;
    int test_failed;
    settings* sett;   // not owned
    Samples* samples; // not owned

  private:
    // The chain schedule shared by the pair and the global tests.
    void run_chain(bool global);
    // One Markov step between rows r1 and r2 once the cells are drawn.
    double swap_cells(int r1, int r2, int c1, int c2, long& seed);
};

class IndLikelihood {
  public:
    IndLikelihood(settings* run, Samples* collection) : sett(run), samples(collection) {}
    IndLikelihood(const IndLikelihood&) = delete;
    IndLikelihood& operator=(const IndLikelihood&) = delete;
    ~IndLikelihood() = default;

    // The whole test and its section; returns 1.
    int run();
    // The allele frequencies (unknown phase) or gamete frequencies (known
    // phase) of every sample. False, after one ERROR, when the EM of unknown
    // phase has no start or no iteration, or found no estimate at a locus of
    // a sample: the likelihoods are then not computed.
    [[nodiscard]] bool calc_alleles_freqs();
    // One row per individual of `sample`: its log-likelihood in every sample.
    void likelihood_in_a_pop(Population* sample);

    // The floor frequency of a sample of `individuals` entries:
    // 1 - exp(ln 0.95 / (2 n)), so that (1 - f)^(2n) = 0.95.
    static double floor_frequency(int individuals);

    double min_freq = 1e-10;
    int col_width = 10;
    settings* sett;   // not owned
    Samples* samples; // not owned

  private:
    // The samples' gamete lists while run() lasts (the samples hold plain
    // pointers to them), and the counted copies of the known-phase gametes
    // that the lists point at: the samples' own phenotypes are not written.
    std::vector<std::unique_ptr<MY_TArrayAsVector<TPopHaplotype*>>> gamete_lists;
    std::vector<std::unique_ptr<TPopHaplotype>> gamete_copies;
    // The alleles given a per-sample frequency vector by the estimation.
    std::vector<TAllele*> alleles_with_freqs;
};
