// Speed and memory of the Voronoi adjacency: populations at seeded random
// positions on the unit square (the scaled coordinates), the whole build
// (sites, sweep, segments, ray correction) in each iteration. The counter
// "bytes_per_population" is what the sweep's allocator obtained divided by
// the number of populations: it stays flat when the memory is linear.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "grouping/population.h"
#include "grouping/segment.h"
#include "grouping/voronoi.h"

namespace {

void fillRandom(grouping::Sample& pops, int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < n; ++k) {
        const double x = unit(gen);
        auto* p = new grouping::TPopulation("\"p\"", x, unit(gen), k);
        pops.add(p);
    }
}

void BM_BuildVoronoiAdjacency(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    grouping::Sample pops;
    fillRandom(pops, n, 20240611u);
    grouping::voronoi v;
    v.setPopulations(pops);
    std::ostringstream out;
    std::istringstream in;
    int segments = 0;
    for (auto _ : state) {
        grouping::TSegmentVect list;
        v.buildVoronoiAdjacency(list, out, in, 1);
        segments = list.GetItemsInContainer();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["segments"] = segments;
    state.counters["bytes_per_population"] =
        static_cast<double>(v.totalBytesAllocated()) / static_cast<double>(n);
    if (!out.str().empty()) {
        state.SkipWithError(out.str().c_str());
    }
}

} // namespace

BENCHMARK(BM_BuildVoronoiAdjacency)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
