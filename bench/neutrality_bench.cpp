// Speed of the neutrality tests under the infinite-allele model: the
// Ewens-Watterson test (with Slatkin's exact test) drawing 10000 random
// configurations of 1000 gene copies in 40 classes (target: under 0.2 s on
// one core, with no allocation per draw: the run reports the allocations of
// one whole test, which do not grow with the number of draws), and theta
// from 300 alleles in 4000 gene copies with its confidence bounds, starting
// from the small table left after a pass over the samples (target: under
// 50 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <vector>

#include "foundation/random.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

namespace {

std::atomic<long> allocations{0};

// Kept out of line: g++ 12 misreads the containers' growth when malloc is
// inlined into them.
[[gnu::noinline]] void* counted(std::size_t size) {
    ++allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

constexpr int kGenes = 1000;
constexpr int kClasses = 40;

// 1000 copies in 40 classes: sizes 64, 62, ... falling by 2 for the first
// 20 classes, then ones and twos making up the rest.
std::vector<int> class_sizes() {
    std::vector<int> sizes;
    int left = kGenes;
    for (int i = 0; i < kClasses; ++i) {
        const int rest = kClasses - i - 1;
        int size = i < 20 ? 64 - 2 * i : (left - rest > 2 ? 2 : 1);
        if (i == kClasses - 1) {
            size = left;
        }
        sizes.push_back(size);
        left -= size;
    }
    return sizes;
}

void seed_engine_stream() {
    long seed = -2718;
    (void)ran3(&seed);
}

void BM_EwensWattersonTest(benchmark::State& state) {
    const int draws = static_cast<int>(state.range(0));
    silentVarnex = 1;
    PopGenetics sample;
    sample.sample_size = kGenes;
    sample.nb_haplo_entries = kClasses;
    MY_TISArrayAsVector<AHaplFreq> classes(kClasses, 10);
    for (const int size : class_sizes()) {
        classes.Add(new AHaplFreq(size));
    }
    settings run;
    run.NumIterationsNeutralityTests = draws;
    PopGenetics::_B_num_exist = 0;
    (void)PopGenetics::get_B_num_mat();
    seed_engine_stream();
    long per_test = 0;
    for (auto _ : state) {
        std::ostringstream section;
        const long before = allocations;
        sample.EW_neutrality_tests(run, section, classes);
        per_test = allocations - before;
        benchmark::DoNotOptimize(sample._expF);
    }
    state.counters["allocations_per_test"] = static_cast<double>(per_test);
    state.counters["P_F"] = sample._pHomozTest;
    state.counters["P_exact"] = sample._pExactNeutrTest;
}
// With 100 draws the allocations are those of the test's own tables and
// text; with 10000 they must be the same.
BENCHMARK(BM_EwensWattersonTest)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ThetaKFromSmallTable(benchmark::State& state) {
    PopGenetics sample;
    for (auto _ : state) {
        state.PauseTiming();
        sample.clean_bnum(); // the 5 x 5 table of a finished pass
        state.ResumeTiming();
        benchmark::DoNotOptimize(sample.theta_k(4000, 300, 0.05));
    }
    state.counters["theta"] = sample._thetaK;
    state.counters["lower"] = sample._thetaKInf;
    state.counters["upper"] = sample._thetaKSup;
}
BENCHMARK(BM_ThetaKFromSmallTable)->Unit(benchmark::kMillisecond);

} // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
