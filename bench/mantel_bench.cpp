// Speed of the Mantel permutation tests: seeded random distance matrices (Y
// from points in the plane plus noise, X1 and X2 from other point sets), the
// simple test of 100 x 100 matrices with 9999 permutations (target: under
// 30 ms on one core), the simple test of 500 x 500 matrices with 999
// permutations (target: under 0.5 s), and the partial test of 100 x 100
// matrices with 9999 permutations (target: within twice the simple test).
// The statistics are computed once before the timed permutations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "differentiation/mantel.h"
#include "foundation/random.h"
#include "foundation/recmat.h"

namespace {

// Euclidean distances between n seeded points, with some noise.
RectMat point_distances(int n, unsigned seed, double noise) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    std::normal_distribution<double> jitter(0.0, noise);
    std::vector<double> x(static_cast<size_t>(n));
    std::vector<double> y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<size_t>(i)] = coordinate(gen);
        y[static_cast<size_t>(i)] = coordinate(gen);
    }
    RectMat m(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            const double dx = x[static_cast<size_t>(i)] - x[static_cast<size_t>(j)];
            const double dy = y[static_cast<size_t>(i)] - y[static_cast<size_t>(j)];
            const double d = std::sqrt(dx * dx + dy * dy) + jitter(gen);
            m(i, j) = d;
            m(j, i) = d;
        }
    }
    return m;
}

void seed_engine_stream() {
    long seed = -12345;
    (void)ran3(&seed);
}

void BM_SimpleMantel(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int permutations = static_cast<int>(state.range(1));
    RectMat y = point_distances(n, 11, 5.0);
    RectMat x1 = point_distances(n, 11, 20.0);
    Mantel test;
    test.matrix_number = 2;
    test.compute_correlation(y, x1);
    seed_engine_stream();
    for (auto _ : state) {
        test.test_correlation(y, x1, permutations);
        benchmark::DoNotOptimize(test.p_values[0]);
    }
}
BENCHMARK(BM_SimpleMantel)->Args({100, 9999})->Args({500, 999})->Unit(benchmark::kMillisecond);

void BM_PartialMantel(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int permutations = static_cast<int>(state.range(1));
    RectMat y = point_distances(n, 11, 5.0);
    RectMat x1 = point_distances(n, 11, 20.0);
    RectMat x2 = point_distances(n, 29, 5.0);
    Mantel test;
    test.matrix_number = 3;
    test.compute_correlation(y, x1, x2);
    seed_engine_stream();
    for (auto _ : state) {
        test.test_correlation(y, x1, x2, permutations);
        benchmark::DoNotOptimize(test.p_values[3]);
    }
}
BENCHMARK(BM_PartialMantel)->Args({100, 9999})->Unit(benchmark::kMillisecond);

} // namespace
