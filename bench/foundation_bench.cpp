// Speed of the foundation pieces that sit in the engine's inner loops: draws
// from the random stream, element access of the triangular matrix, and the
// string type's line reader.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "foundation/cstring.h"
#include "foundation/random.h"
#include "foundation/trimat.h"

static void BM_ran3(benchmark::State& state) {
    // A negative seed makes ran3 initialise its stream; the timed calls then pass a positive
    // value, which continues that stream instead of restarting it.
    long seed = -12345;
    ran3(&seed);
    long cell = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ran3(&cell));
    }
}
BENCHMARK(BM_ran3);

static void BM_trimat_sum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TriMat m(n);
    // Only cells with j <= i are filled, 5050 for n = 100, while the timed loop reads all 10000
    // index pairs, so the access operator must accept j > i too.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            m.set_data(i + j, i, j);
        }
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                sum += m(i, j);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_trimat_sum)->Arg(100)->Arg(1000);

static void BM_read_line(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += "h" + std::to_string(i) + " 1 ACGTACGTACGTACGTACGTACGTACGTACGTACGT\n";
    }
    for (auto _ : state) {
        // Each pass uses up its stream, so a new one is built over the text, and that copy is
        // timed too.
        std::istringstream in(text);
        my_string line;
        // The state is tested before each read, so the call that finally fails is also timed.
        while (!in.fail()) {
            line.read_line(in);
        }
        benchmark::DoNotOptimize(line.length());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_read_line);
