// Speed and memory of the grouping driver's F_CT objective: one evaluation
// for P = 200 populations in K = 10 groups, with three and with four levels,
// as the annealing search makes it at every step. A move of one population
// between two evaluations changes the grouping as the search does. The
// counter "allocations" counts the requests for memory made during the
// timed evaluations (0 when the working lists are reused), and "rss_growth_kb"
// the growth of the peak resident memory over the run of 10^5 evaluations.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>
#include <sstream>

#include "allocation_count.h"
#include "grouping/amova.h"
#include "grouping/frontier.h"
#include "grouping_bench_support.h"

namespace {

long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

namespace {

using namespace grouping;

constexpr int P = 200;
constexpr int K = 10;

// Populations with random sums, groups dealt out in turn.
struct Setup : GroupingBench {
    explicit Setup(int individual_level) {
        std::mt19937 gen(7);
        for (int i = 0; i < P; ++i) {
            populations.add(new TPopulation("\"pop\"", 0.0, 0.0, i));
            populations[i].set_group(nullptr, i % K);
        }
        setRandomSums(gen, K);
        frontier.amova().set_ssdwi(1000.0);
        frontier.set_individual_level(individual_level);
    }
};

void BM_ComputeFct(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> pick(0, P - 1);
    double fct = computeFCT(s.frontier); // working lists sized before timing
    const long rss_before = peakResidentKb();
    allocation_count = 0;
    for (auto _ : state) {
        // Move a population to the next group, unless it is the last of its
        // group (the search never empties a group either).
        TPopulation& p = s.populations[pick(gen)];
        if (p.group_index() != p.number() % K) {
            p.set_group(nullptr, p.number() % K);
        } else {
            p.set_group(nullptr, (p.group_index() + 1) % K);
        }
        fct = computeFCT(s.frontier);
        benchmark::DoNotOptimize(fct);
    }
    state.counters["allocations"] = static_cast<double>(allocation_count.load());
    state.counters["rss_growth_kb"] = static_cast<double>(peakResidentKb() - rss_before);
}

} // namespace

BENCHMARK(BM_ComputeFct)->Arg(0)->ArgName("individuals")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeFct)->Arg(1)->ArgName("individuals")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeFct)
    ->Arg(0)
    ->ArgName("individuals")
    ->Iterations(100000)
    ->Unit(benchmark::kMicrosecond);
