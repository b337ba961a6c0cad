// Speed and memory of the likelihood-ratio test of linkage disequilibrium
// that allows inbreeding, on two loci of five alleles in linkage
// disequilibrium (each gamete drawn from 6 founder haplotypes with 20 % of
// its alleles redrawn), fixed seeds, 2 initial conditions, at most 500
// iterations, threshold 1e-7, without inbreeding.
//  - BM_FastLinkageTest: 200 individuals, 1000 permutations asked (31
//    batches of 33); reports the seconds of the test and the permutations
//    per second.
//  - BM_FastLinkageMemory: the peak of heap memory held by the test (100
//    permutations) for 50 to 800 individuals; the permutations rebuild one
//    restricted list in place, so it grows with the individuals only.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/random.h"
#include "genotype_bench_support.h"
#include "heap_accounting.h"
#include "runenv/settings.h"

namespace {

constexpr int kAlleles = 5;
constexpr int kFounders = 6;
constexpr double kRedrawShare = 0.2;

GenotypeBenchSample two_locus_sample(int individuals) {
    std::mt19937 gen(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto allele = [&]() { return static_cast<int>(unit(gen) * kAlleles); };
    std::vector<std::vector<int>> founders(kFounders, std::vector<int>(2));
    for (std::vector<int>& f : founders) {
        f = {allele(), allele()};
    }
    return GenotypeBenchSample(individuals, std::vector<int>(2, kAlleles), [&]() {
        std::vector<int> g = founders[static_cast<std::size_t>(unit(gen) * kFounders)];
        for (int& a : g) {
            if (unit(gen) < kRedrawShare) {
                a = allele();
            }
        }
        return g;
    });
}

double run_test(Population& sample, settings& run, long permutations, long& done) {
    long seed = -4711;
    (void)ran3(&seed);
    int pair[3] = {2, 0, 1};
    double statistic = 0.0;
    return sample.calc_link_dis_prob_fast(pair, sample.sample_genotypes, run, done, statistic, 0,
                                          0.0, 0, 2, permutations, 500, 1e-7);
}

} // namespace

static void BM_FastLinkageTest(benchmark::State& state) {
    silentVarnex = 1;
    GenotypeBenchSample data = two_locus_sample(200);
    settings run;
    long long permutations = 0;
    for (auto _ : state) {
        long done = 0;
        benchmark::DoNotOptimize(run_test(data.sample, run, 1000, done));
        permutations += done;
    }
    state.counters["permutations_per_second"] =
        benchmark::Counter(static_cast<double>(permutations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastLinkageTest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Argument: individuals.
static void BM_FastLinkageMemory(benchmark::State& state) {
    silentVarnex = 1;
    GenotypeBenchSample data = two_locus_sample(static_cast<int>(state.range(0)));
    settings run;
    long long peak = 0;
    for (auto _ : state) {
        const long long base = heap_accounting::reset_peak();
        long done = 0;
        benchmark::DoNotOptimize(run_test(data.sample, run, 100, done));
        peak = heap_accounting::peak.load() - base;
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["bytes_per_individual"] =
        static_cast<double>(peak) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_FastLinkageMemory)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
