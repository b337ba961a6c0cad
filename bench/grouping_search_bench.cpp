// Speed and memory of the grouping search: one annealing process of a given
// number of steps on P = 100 populations at random positions in K = 5
// groups, with random distance sums, constrained (frontier moves, frontiers
// rebuilt after each accepted move) and unconstrained (free moves). Each
// iteration builds a fresh initial grouping and runs one process. The
// counter "peak_live_growth" is the most allocations alive at once during
// the process beyond those alive before it, and "live_growth" those still
// alive after it: both stay the same from 1000 to 10000 steps when the
// memory of a process does not grow with its steps.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <sstream>

#include "grouping/amova.h"
#include "grouping/annealing.h"
#include "grouping/frontier.h"
#include "grouping/initial_configuration.h"
#include "grouping_bench_support.h"

namespace {

std::atomic<long> live_allocations{0};
std::atomic<long> peak_live{0};

void noteAllocation() {
    const long now = ++live_allocations;
    long peak = peak_live.load();
    while (now > peak && !peak_live.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

void* operator new(std::size_t size) {
    noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr) {
        --live_allocations;
    }
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    if (p != nullptr) {
        --live_allocations;
    }
    std::free(p);
}

namespace {

using namespace grouping;

constexpr int P = 100;
constexpr int K = 5;

struct Setup : GroupingBench {
    explicit Setup(int steps) {
        std::mt19937 gen(5);
        params.SA_NUM_STEPS = steps;
        placeAtRandom(P, gen);
        setRandomSums(gen, K);
        frontier.random().seed(3);
    }
};

void runProcesses(benchmark::State& state, bool constrained) {
    Setup s(static_cast<int>(state.range(0)));
    long peak_growth = 0;
    long live_growth = 0;
    for (auto _ : state) {
        buildInitialConfiguration(s.frontier);
        s.frontier.set_best_fct(NO_BEST_FCT);
        s.sink.str("");
        const long before = live_allocations.load();
        peak_live = before;
        if (constrained) {
            annealWithGeography(s.frontier);
        } else {
            annealWithoutGeography(s.frontier);
        }
        peak_growth = peak_live.load() - before;
        live_growth = live_allocations.load() - before;
        benchmark::DoNotOptimize(s.frontier.best_fct());
    }
    state.counters["peak_live_growth"] = static_cast<double>(peak_growth);
    state.counters["live_growth"] = static_cast<double>(live_growth);
}

void BM_ConstrainedProcess(benchmark::State& state) {
    runProcesses(state, true);
}
void BM_UnconstrainedProcess(benchmark::State& state) {
    runProcesses(state, false);
}

} // namespace

BENCHMARK(BM_ConstrainedProcess)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("steps")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnconstrainedProcess)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("steps")
    ->Unit(benchmark::kMillisecond);
