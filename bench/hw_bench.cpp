// Speed and memory of the Hardy-Weinberg exact test: one locus of 10 alleles
// (frequencies 0.3, 0.2, 0.1, 0.1, 0.08, 0.07, 0.06, 0.04, 0.03, 0.02) in
// Hardy-Weinberg proportions, fixed seeds throughout.
//  - BM_HardyWeinbergChain: the single-chain test of 500 individuals with a
//    chain of 10^6 steps (1000 batches of 1001) after the default 100000
//    dememorisation steps; reports chain steps (both kinds) per second.
//  - BM_HardyWeinbergMemory: the peak of heap memory held by the test for
//    200 to 3200 individuals and chains of 10^4 to 10^6 steps: it grows
//    linearly with the individuals (read once while the table of 12 x 12
//    cells is built) and with the square root of the chain (its batch
//    counters), never with the steps.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/random.h"
#include "genotype_bench_support.h"
#include "heap_accounting.h"
#include "runenv/settings.h"

namespace {

const std::vector<double> kFrequencies = {0.3, 0.2, 0.1, 0.1, 0.08, 0.07, 0.06, 0.04, 0.03, 0.02};

GenotypeBenchSample one_locus_sample(int individuals) {
    std::mt19937 gen(20240612);
    std::discrete_distribution<int> allele(kFrequencies.begin(), kFrequencies.end());
    return GenotypeBenchSample(individuals, {10}, [&]() { return std::vector<int>{allele(gen)}; });
}

// One test from a fixed seed; the chain steps run, dememorisation included.
long long run_test(Population& sample, settings& run, long chain) {
    long seed = -4711;
    (void)ran3(&seed);
    int selector[2] = {1, 0};
    long steps = 0;
    double unused = 0.0;
    benchmark::DoNotOptimize(sample.make_hw_test2(chain, unused, run, steps, selector));
    return steps + run.MarkovChainDememorisationStepsHW;
}

} // namespace

static void BM_HardyWeinbergChain(benchmark::State& state) {
    silentVarnex = 1;
    GenotypeBenchSample data = one_locus_sample(500);
    settings run; // 100000 dememorisation steps
    long long steps = 0;
    for (auto _ : state) {
        steps += run_test(data.sample, run, 1000000);
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["P"] = run.hw_pvalue_slot;
}
BENCHMARK(BM_HardyWeinbergChain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: individuals, chain length.
static void BM_HardyWeinbergMemory(benchmark::State& state) {
    silentVarnex = 1;
    GenotypeBenchSample data = one_locus_sample(static_cast<int>(state.range(0)));
    settings run;
    run.MarkovChainDememorisationStepsHW = 1000;
    long long peak = 0;
    for (auto _ : state) {
        const long long base = heap_accounting::reset_peak();
        (void)run_test(data.sample, run, static_cast<long>(state.range(1)));
        peak = heap_accounting::peak.load() - base;
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_HardyWeinbergMemory)
    ->ArgsProduct({{200, 800, 3200}, {10000, 1000000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
