// Speed of the exact test of sample differentiation: 10 samples over 56
// haplotypes (700 gene copies drawn from a seeded generator, from one
// distribution), chain length 100000, dememorisation 10000,
// precision 0. Targets on one core: the global test under 0.1 s, all 45
// pair tests under 1.5 s. The table is rebuilt for every batch, as a run
// does.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datamodel/hapdef.h"
#include "differentiation/diffpop.h"
#include "foundation/random.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

constexpr int kSamples = 10;
constexpr int kHaplotypes = 56;
constexpr int kGeneCopies = 700;

struct Collection {
    Collection() {
        std::mt19937 gen(20261213u);
        for (int h = 0; h < kHaplotypes; ++h) {
            defs.push_back(
                std::make_unique<HaploDef>(my_string(("h" + std::to_string(h)).c_str())));
        }
        samples.GenotypicData = 0;
        samples.GameticPhase = 1;
        std::vector<std::vector<int>> counts(kSamples, std::vector<int>(kHaplotypes, 0));
        for (int copy = 0; copy < kGeneCopies; ++copy) {
            const int s = copy % kSamples;
            // Every sample draws from one spread of haplotypes (no
            // differentiation), so the chains run their whole length.
            std::geometric_distribution<int> offset(0.08);
            const int h = offset(gen) % kHaplotypes;
            ++counts[static_cast<std::size_t>(s)][static_cast<std::size_t>(h)];
        }
        for (int s = 0; s < kSamples; ++s) {
            auto* p = new Population(my_string(("s" + std::to_string(s)).c_str()));
            for (int h = 0; h < kHaplotypes; ++h) {
                const int n = counts[static_cast<std::size_t>(s)][static_cast<std::size_t>(h)];
                if (n > 0) {
                    p->haplo_entries.Add(new PHaploDef(n, defs[static_cast<std::size_t>(h)].get()));
                }
            }
            samples.sample_list.Add(p);
        }
        run.NumPermutPopDiff = 100000;
        run.NumDememoPopDiff = 10000;
        run.PrecProbPopDiff = 0.0;
        silentVarnex = 1; // no progress lines
        long seed = -4242;
        (void)ran3(&seed);
    }
    std::vector<std::unique_ptr<HaploDef>> defs;
    Samples samples;
    settings run;
};

void BM_ExactTestGlobal(benchmark::State& state) {
    Collection c;
    for (auto _ : state) {
        DiffInterPop d(&c.run, &c.samples);
        d.make_sample_test();
        // Read through a const copy: the read-write form of DoNotOptimize
        // may hand a double back through a general register.
        const double p = d.p_value;
        benchmark::DoNotOptimize(p);
        state.counters["P"] = p;
        state.counters["steps"] = d.steps_done;
    }
}
BENCHMARK(BM_ExactTestGlobal)->Unit(benchmark::kMillisecond);

void BM_ExactTestAllPairs(benchmark::State& state) {
    Collection c;
    for (auto _ : state) {
        DiffInterPop d(&c.run, &c.samples);
        for (int i = 1; i < kSamples; ++i) {
            for (int j = 0; j < i; ++j) {
                d.first_pop = i;
                d.second_pop = j;
                d.make_diff_test();
                const double p = d.p_value;
                benchmark::DoNotOptimize(p);
            }
        }
    }
}
BENCHMARK(BM_ExactTestAllPairs)->Unit(benchmark::kMillisecond);

} // namespace
