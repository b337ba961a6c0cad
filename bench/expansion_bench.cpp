// Speed and memory of the parametric bootstraps of the expansion fits: the sudden expansion fit
// of a sample of 50 gene copies whose mismatch distribution is the model's at tau 5, theta0 1,
// theta1 20, and the constant deme size spatial fit at theta 10, M 5, tau 4, each with B
// replicates (simulation, mismatch distribution and refit of each). Each run reports the peak
// heap in use during one bootstrap and, beside it, the size of the vectors that hold one value
// per replicate (five summaries and 499 rows): the rest stays flat in B.
// The sudden expansion fit also runs B = 1 and B = 10 replicates on samples of 10^4 and 10^5
// gene copies with the same model distribution. A replicate's mismatch distribution is counted
// over the pairs of distinct simulated haplotypes, so a replicate costs about what drawing and
// reading its genealogy costs (2n - 1 nodes, each with a sequence of the 400 simulated sites):
// the work grows with the copies, and ten times the copies took 25 to 30 times as long where
// measured, as the genealogy's sequences outgrow the processor's caches (counting every pair
// of copies took 180 times as long). The peak heap is that genealogy's. A model whose
// simulated samples hold many distinct haplotypes spends its time comparing their pairs, which
// grows with the square of their number.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <sstream>
#include <vector>

#include "expansion/expdem.h"
#include "expansion/spatialexp.h"
#include "foundation/random.h"
#include "popgen/popgen.h"

namespace {

std::atomic<size_t> heap_in_use{0};
std::atomic<size_t> heap_peak{0};

void* track(void* p) {
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    const size_t now = heap_in_use += malloc_usable_size(p);
    size_t peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void untrack(void* p) {
    if (p != nullptr) {
        heap_in_use -= malloc_usable_size(p);
        std::free(p);
    }
}

constexpr int kGeneCopies = 50;

// A sample of `copies` gene copies (50 unless said) holding a mismatch histogram.
class ObservedSample : public PopGenetics {
  public:
    explicit ObservedSample(const std::vector<std::int64_t>& counts, int copies = kGeneCopies) {
        _obsMismatch.assign(counts.begin(), counts.end());
        _obsMismatch.resize(2 * counts.size() + 1, 0);
        _maxMismatch = static_cast<int>(counts.size()) - 1;
        _expMaxMismatch = _maxMismatch + 2;
        sample_size = copies;
    }
};

// The model's frequencies as whole numbers of the pairs of `copies` gene copies (1225 pairs for
// 50), up to the last class above one pair.
template <class Expected>
std::vector<std::int64_t> model_counts(Expected&& expected, int copies = kGeneCopies) {
    const double pairs = copies * (copies - 1.0) / 2.0;
    std::vector<std::int64_t> counts;
    for (int i = 0; i < 200; ++i) {
        const double f = expected(i);
        if (i > 0 && f * pairs < 0.5) {
            break;
        }
        counts.push_back(std::llround(f * pairs));
    }
    return counts;
}

std::vector<std::int64_t> sudden_counts(int copies = kGeneCopies) {
    ann_missmatch model(nullptr, nullptr, nullptr);
    model.init_data(1.0, 20.0, 5.0, 1.0);
    return model_counts([&](int i) { return model.f_i_exp(i); }, copies);
}

std::vector<std::int64_t> spatial_counts() {
    mismatchSpatialExpansion model(nullptr, nullptr, nullptr);
    model.init_data(10.0, 10.0, 4.0, 5.0, 1.0);
    return model_counts([&](int i) { return model.f_i_spatial_exp_3p(i); });
}

// The fitted values, the replicates accepted, and the peak heap of one bootstrap split into the
// B-long vectors and the rest.
void report(benchmark::State& state, const ann_missmatch& fit, size_t peak) {
    const double b = static_cast<double>(state.range(0));
    const double vectors = (5.0 + 499.0) * b * sizeof(double) / 1024.0;
    state.counters["tau"] = fit.get_tau();
    state.counters["theta"] = fit.get_theta();
    state.counters["accepted"] = fit.num_boot;
    state.counters["B_vectors_kB"] = vectors;
    state.counters["rest_kB"] = static_cast<double>(peak) / 1024.0 - vectors;
}

} // namespace

void* operator new(size_t n) {
    return track(std::malloc(n == 0 ? 1 : n));
}
void operator delete(void* p) noexcept {
    untrack(p);
}
void operator delete(void* p, size_t) noexcept {
    untrack(p);
}

// Per iteration, a fresh seeded sample; `fit_once` makes the fitter on it and runs its fit
// with B replicates through `measured`.
template <class FitOnce>
void bootstrap_runs(benchmark::State& state, const std::vector<std::int64_t>& counts,
                    FitOnce&& fit_once, int copies = kGeneCopies) {
    for (auto _ : state) {
        TNode::hits.Flush();
        initialize_ran3(-4711);
        ObservedSample sample(counts, copies);
        std::ostringstream out;
        fit_once(sample, out, static_cast<int>(state.range(0)));
    }
}

// Runs the fit, measures the peak heap above what was in use before it, and reports.
template <class Solve> void measured(benchmark::State& state, ann_missmatch& fit, Solve&& solve) {
    heap_peak = heap_in_use.load();
    const size_t before = heap_in_use;
    solve();
    const size_t peak = heap_peak - before;
    benchmark::DoNotOptimize(fit.boot_results);
    report(state, fit, peak);
}

static void BM_sudden_bootstrap(benchmark::State& state) {
    bootstrap_runs(state, sudden_counts(), [&](ObservedSample& sample, std::ostream& out, int b) {
        ann_missmatch fit(&sample, nullptr, nullptr);
        fit.init_data(0, 0, 0, 1.0);
        fit.num_boot = b;
        measured(state, fit, [&] { fit.solve_least_square_rh(out); });
    });
}
BENCHMARK(BM_sudden_bootstrap)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// The bootstrap of the sudden expansion fit with state.range(0) replicates on a sample of
// state.range(1) gene copies.
static void BM_sudden_bootstrap_copies(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(1));
    bootstrap_runs(
        state, sudden_counts(copies),
        [&](ObservedSample& sample, std::ostream& out, int b) {
            ann_missmatch fit(&sample, nullptr, nullptr);
            fit.init_data(0, 0, 0, 1.0);
            fit.num_boot = b;
            measured(state, fit, [&] { fit.solve_least_square_rh(out); });
        },
        copies);
    state.counters["copies"] = copies;
}
BENCHMARK(BM_sudden_bootstrap_copies)
    ->Args({1, 10000})
    ->Args({10, 10000})
    ->Args({1, 100000})
    ->Args({10, 100000})
    ->Unit(benchmark::kMillisecond);

static void BM_spatial_bootstrap(benchmark::State& state) {
    // The fitter's construction creates "glob_res.xl" in the working directory.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    bootstrap_runs(state, spatial_counts(), [&](ObservedSample& sample, std::ostream& out, int b) {
        mismatchSpatialExpansion fit(&sample, nullptr, nullptr);
        fit.init_data(0, 0, 0, 0, 1.0);
        fit.alpha = 0.05;
        fit.num_boot = b;
        measured(state, fit, [&] { fit.solve_least_square_spatial_expansion_3_par(out); });
    });
    std::filesystem::current_path(here);
}
BENCHMARK(BM_spatial_bootstrap)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
