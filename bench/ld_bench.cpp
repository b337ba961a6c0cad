// Speed and memory of the permutation test of linkage disequilibrium over
// all pairs of loci: individuals typed at 20 loci of two alleles, each gamete
// drawn from 12 founder haplotypes with 5 % of its alleles redrawn (pairs in
// all degrees of disequilibrium), fixed seeds throughout, default EM settings
// (2 starts, at most 1000 iterations, threshold 1e-7).
//  - BM_LinkageAllPairs: the 190 pairs of 50 individuals with 10000
//    permutations each (100 batches of 101); reports the seconds of the
//    whole test and the permutations per second.
//  - BM_LinkageMemory: the peak of heap memory held by the test of all pairs
//    (100 permutations) for 50 to 800 individuals; it grows with the
//    individuals, not with the permutations.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <vector>

#include "foundation/random.h"
#include "genotype_bench_support.h"
#include "heap_accounting.h"
#include "runenv/settings.h"

namespace {

constexpr int kLoci = 20;
constexpr int kFounders = 12;
constexpr double kRedrawShare = 0.05;

GenotypeBenchSample twenty_locus_sample(int individuals) {
    std::mt19937 gen(20240613);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<int>> founders(kFounders, std::vector<int>(kLoci));
    for (std::vector<int>& f : founders) {
        for (int& a : f) {
            a = unit(gen) < 0.5 ? 0 : 1;
        }
    }
    return GenotypeBenchSample(individuals, std::vector<int>(kLoci, 2), [&]() {
        std::vector<int> g = founders[static_cast<std::size_t>(unit(gen) * kFounders)];
        for (int& a : g) {
            if (unit(gen) < kRedrawShare) {
                a = unit(gen) < 0.5 ? 0 : 1;
            }
        }
        return g;
    });
}

void run_all_pairs(Population& sample, settings& run, long permutations) {
    long seed = -4711;
    (void)ran3(&seed);
    std::ostringstream out;
    sample.calc_all_link_dis(out, sample.sample_genotypes, run, run.InitialConditionsEM,
                             permutations, run.MaximumNumOfIterationsEM, run.EpsilonValue);
    benchmark::DoNotOptimize(out.str().size());
}

} // namespace

static void BM_LinkageAllPairs(benchmark::State& state) {
    silentVarnex = 1;
    GenotypeBenchSample data = twenty_locus_sample(50);
    settings run;
    long long permutations = 0;
    for (auto _ : state) {
        run_all_pairs(data.sample, run, 10000);
        permutations += 190LL * 10100LL;
    }
    state.counters["permutations_per_second"] =
        benchmark::Counter(static_cast<double>(permutations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinkageAllPairs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Argument: individuals.
static void BM_LinkageMemory(benchmark::State& state) {
    silentVarnex = 1;
    GenotypeBenchSample data = twenty_locus_sample(static_cast<int>(state.range(0)));
    settings run;
    long long peak = 0;
    for (auto _ : state) {
        const long long base = heap_accounting::reset_peak();
        run_all_pairs(data.sample, run, 100);
        peak = heap_accounting::peak.load() - base;
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["bytes_per_individual"] =
        static_cast<double>(peak) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_LinkageMemory)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
