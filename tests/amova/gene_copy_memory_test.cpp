// The steps that keep one entry per gene copy, held to the memory that the
// run may take: at a bound of 10^9 bytes, the counts that fit and the first
// that does not, for each step. The bytes per gene copy are worked out from
// the containers on a 64-bit system:
//  - the gene-copy entries of the conversion into gametes: a slot of 8 bytes
//    and an entry of 16 (a pointer and an int, padded) in a heap chunk of 32,
//    40 bytes a copy, so 25,000,000 copies take exactly 10^9 bytes;
//  - the one-locus samples of individuals of a locus: a haplotype entry and a
//    gene-copy entry per copy with their slots, 80 bytes (the chunks of the
//    haplotype entries that the merge frees stay with the process), a slot of
//    8 bytes per entry of the largest sample in its merge (which the process
//    may keep too) and the AMOVA of the locus, 4 bytes a copy: of one sample,
//    92 bytes a copy, and 10,869,565 copies take 999,999,980 bytes, 10,869,566
//    take 1,000,000,072; at the individual level the AMOVA takes 12, 100 bytes
//    a copy, and 10,000,000 copies take 10^9 bytes, 10,000,001 take
//    1,000,000,100; of two samples of half the copies each, whose merges take
//    4 bytes per copy of both, 88 bytes a copy together, 11,363,636 copies
//    take 999,999,968 bytes and 11,363,637 take 1,000,000,056, where each
//    sample weighed alone would have fitted;
//  - the AMOVA's haplotype index vector: an int per copy and per sample and
//    one more, (249,999,997 + 2 + 1) x 4 for two samples; at the individual
//    level two doubles per individual besides, 12 bytes a copy, and
//    83,333,332 copies take 999,999,996 bytes, 83,333,334 take 1,000,000,020;
//  - the pair vectors of the pairwise FST: room for twice the largest
//    sample, an int, an int and a double per place, 32 bytes per copy of the
//    largest, 31,250,000 copies;
//  - the gene-copy entries of two samples weighed at their conversion with
//    what the AMOVA holds beside them, its index vector: 44 bytes a copy and
//    12 for the samples, and 22,727,272 copies take 999,999,980 bytes,
//    22,727,273 take 1,000,000,024; with the pair vectors of the pairwise FST
//    besides, of a sample that holds nearly all the copies, 76 bytes a copy,
//    and 13,157,894 copies take 999,999,956 bytes, 13,157,895 take
//    1,000,000,032.
#include <gtest/gtest.h>

#include "amova/amova.h"
#include "foundation/memory_limit.h"
#include "population/popbase_convert.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

// The gene-copy entries of `copies` gene copies of two samples, nearly all in
// one, with what the AMOVA (and the pairwise FST, `pairwise`) hold beside
// them.
double converted_bytes(double copies, bool pairwise) {
    settings run;
    run.TaskNumber = TASK_AMOVA | (pairwise ? TASK_PAIRWISE_FST : 0);
    run.HaplAMOVA = 1;
    run.ComputePairwiseFST = pairwise ? 1 : 0;
    run.PrintMissIntermatchs = 0;
    run.ComputeDeltaMuSqr = 0;
    run.IncludeIndividualLevel = 0;
    return gene_copy_entries_bytes(copies) + amova_bytes_beside_entries(run, copies, copies, 2);
}

} // namespace

TEST(GeneCopyMemory, CountsThatFitAndCountsThatDoNotAtAGivenBound) {
    struct Row {
        const char* step;
        double (*bytes)(double copies);
        double copies;
        bool fits;
    };
    const auto amova = [](double copies) { return amova_gene_copy_bytes(copies, 2, false); };
    const auto individuals = [](double copies) { return amova_gene_copy_bytes(copies, 2, true); };
    const auto one_locus = [](double copies) {
        return one_locus_entries_bytes(copies, copies, amova_bytes_per_gene_copy(false));
    };
    const auto one_locus_individuals = [](double copies) {
        return one_locus_entries_bytes(copies, copies, amova_bytes_per_gene_copy(true));
    };
    const auto one_locus_halves = [](double copies) {
        return one_locus_entries_bytes(copies, copies / 2.0, amova_bytes_per_gene_copy(false));
    };
    const auto with_amova = [](double copies) { return converted_bytes(copies, false); };
    const auto with_pairs = [](double copies) { return converted_bytes(copies, true); };
    const Row rows[] = {
        {"gene-copy entries", gene_copy_entries_bytes, 0.0, true},
        {"gene-copy entries", gene_copy_entries_bytes, 25000000.0, true},
        {"gene-copy entries", gene_copy_entries_bytes, 25000002.0, false},
        {"gene-copy entries", gene_copy_entries_bytes, 2000000002.0, false},
        {"one-locus entries", one_locus, 10869565.0, true},
        {"one-locus entries", one_locus, 10869566.0, false},
        {"one-locus entries, individual level", one_locus_individuals, 10000000.0, true},
        {"one-locus entries, individual level", one_locus_individuals, 10000001.0, false},
        {"one-locus entries, two samples", one_locus_halves, 11363636.0, true},
        {"one-locus entries, two samples", one_locus_halves, 11363637.0, false},
        {"AMOVA", amova, 249999997.0, true},
        {"AMOVA", amova, 249999998.0, false},
        {"AMOVA, individual level", individuals, 83333332.0, true},
        {"AMOVA, individual level", individuals, 83333334.0, false},
        {"pairwise FST", pair_gene_copy_bytes, 31250000.0, true},
        {"pairwise FST", pair_gene_copy_bytes, 31250001.0, false},
        {"gene-copy entries with the AMOVA", with_amova, 22727272.0, true},
        {"gene-copy entries with the AMOVA", with_amova, 22727273.0, false},
        {"gene-copy entries with the AMOVA and the pairwise FST", with_pairs, 13157894.0, true},
        {"gene-copy entries with the AMOVA and the pairwise FST", with_pairs, 13157895.0, false},
    };
    const MemoryBound bound{1e9, true};
    for (const Row& row : rows) {
        EXPECT_EQ(fits_in_memory(row.bytes(row.copies), bound), row.fits)
            << row.step << ", " << row.copies << " gene copies: " << row.bytes(row.copies)
            << " bytes";
    }
    // A bound that cannot be learned refuses nothing.
    EXPECT_TRUE(fits_in_memory(gene_copy_entries_bytes(2147483647.0), MemoryBound{}));
}

// What the AMOVA and the pairwise distances hold beside the gene-copy entries
// of 1000 gene copies of two samples, 600 of them in the larger: the set-up's
// haplotype index vector of (1000 + 2 + 1) ints, 4,012 bytes, with two
// doubles per individual at the individual level, 12,012 bytes, where the
// set-up runs (the AMOVA asked for, or the statistics of the pairwise
// distances with task bit 512 or 1024); and beside it the pair vectors of
// the pairwise task (or of the delta mu squared) with its statistics, 32
// bytes per gene copy of the larger sample, 19,200 bytes.
TEST(GeneCopyMemory, WhatTheAmovaAndThePairwiseDistancesHoldBesideTheEntries) {
    struct Row {
        const char* what;
        int tasks;
        int hapl_amova;
        int pairwise_fst;
        int print_miss;
        int delta_mu;
        int individual_level;
        double bytes;
    };
    const Row rows[] = {
        {"the AMOVA", TASK_AMOVA, 1, 0, 0, 0, 0, 4012.0},
        {"the AMOVA at the individual level", TASK_AMOVA, 1, 0, 0, 0, 1, 12012.0},
        {"the AMOVA and the pairwise FST", TASK_AMOVA | TASK_PAIRWISE_FST, 1, 1, 0, 0, 0,
         4012.0 + 19200.0},
        {"the pairwise FST", TASK_PAIRWISE_FST, 0, 1, 0, 0, 0, 4012.0 + 19200.0},
        {"the pairwise FST at the individual level", TASK_PAIRWISE_FST, 0, 1, 0, 0, 1,
         12012.0 + 19200.0},
        {"the pairwise differences printed", TASK_PAIRWISE_FST, 0, 0, 1, 0, 0, 4012.0 + 19200.0},
        {"the pairwise task without its statistics", TASK_PAIRWISE_FST, 0, 0, 0, 0, 0, 0.0},
        {"the delta mu squared alone", 0, 0, 0, 0, 1, 0, 0.0},
        {"the delta mu squared with the statistics, without the set-up", 0, 0, 1, 0, 1, 0, 19200.0},
        {"the AMOVA's bit without an AMOVA asked for", TASK_AMOVA, 0, 0, 0, 0, 0, 0.0},
    };
    for (const Row& row : rows) {
        settings run;
        run.TaskNumber = row.tasks;
        run.HaplAMOVA = row.hapl_amova;
        run.LocByLocAMOVA = 0;
        run.ComputePairwiseFST = row.pairwise_fst;
        run.PrintMissIntermatchs = row.print_miss;
        run.ComputeDeltaMuSqr = row.delta_mu;
        run.IncludeIndividualLevel = row.individual_level;
        EXPECT_EQ(amova_bytes_beside_entries(run, 1000.0, 600.0, 2), row.bytes) << row.what;
    }
}
