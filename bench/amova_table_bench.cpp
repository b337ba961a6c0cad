// Speed and memory of the global AMOVA averaged over loci: 1000 loci of the
// design with groups of individuals (four components), each permuted 1000
// times, so that the permutation tests visit 4 x 1000 x 1000 values and the
// bootstrap 20000 x 1000 loci (target: under 0.5 s on one core). Counter:
// the heap taken by the call beyond the records (target: the 20000 values
// of each of the four bootstrapped indices and the work array of the loci).
#include <benchmark/benchmark.h>

#include <ostream>
#include <random>
#include <sstream>

#include "amova/amova_table.h"
#include "foundation/random.h"
#include "heap_accounting.h"

namespace {

constexpr int kLoci = 1000;
constexpr int kPermutations = 1000;

void fill(AMOVA_table& table) {
    std::mt19937 gen(20261213);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int l = 0; l < kLoci; ++l) {
        auto* r = new amova_results();
        const double v[4] = {u(gen) * 0.2, u(gen) * 0.3, u(gen) * 0.5, 0.5 + u(gen)};
        r->set_amova_results(2, 10.0, v[0], 5, 20.0, v[1], 100, 30.0, v[2], 108, 40.0, v[3], 215,
                             100.0, v[0] + v[1] + v[2] + v[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             nullptr, nullptr, nullptr, 0);
        r->amova_type = 4;
        r->locus = l;
        // Each locus's permuted components are summed into the table's
        // permutation sums, as the locus-by-locus driver links them.
        r->permuted_sums = &table.permuted_sums;
        r->permuted = {kPermutations, kPermutations, kPermutations, kPermutations};
        for (int p = 0; p < kPermutations; ++p) {
            (void)table.permuted_sums.add(0, p, u(gen) * 0.2);
            (void)table.permuted_sums.add(1, p, u(gen) * 0.3);
            (void)table.permuted_sums.add(2, p, u(gen) * 0.5);
            (void)table.permuted_sums.add(3, p, 0.5 + u(gen));
        }
        (void)table.locus_results.Add(r);
    }
}

void BM_AverageOverLoci(benchmark::State& state) {
    AMOVA_table table;
    fill(table);
    long cell = -31415;
    (void)ran3(&cell);
    long long extra = 0;
    for (auto _ : state) {
        std::ostringstream out;
        const long long before = heap_accounting::reset_peak();
        table.print_average_loci(out, nullptr);
        extra = heap_accounting::peak.load() - before;
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["extra_heap_bytes"] = static_cast<double>(extra);
    state.counters["bootstrap_bytes"] = 4.0 * 20000 * sizeof(double);
}

} // namespace

BENCHMARK(BM_AverageOverLoci)->Unit(benchmark::kMillisecond);
