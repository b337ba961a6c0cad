// Speed of the grouping search on many populations and of the driver's wait
// for an engine run.
//  - The search as a run of the driver makes it: K = 2 groups, 3 annealing
//    processes of 10,000 steps with geography (frontier moves) and 3
//    without (free moves), on P = 200 and P = 400 populations at random
//    positions, 10 to 58 gene copies each. The distance sums are whole
//    numbers, as the engine writes those of pairwise differences, or (the
//    "FractionalSums" variants) floats of any value, whose group sums are
//    summed again after each move. Targets (bench name): the whole driver
//    run, engine runs included, under 2.5 s for 200 populations and under
//    5 s for 400 (bench/synthetic_runs.py time BUILD grouping_200
//    grouping_400 measures those), so the search itself well within them. Counter
//    "evaluations_per_s": F_CT evaluations per second.
//  - The wait for an engine run: a stand-in engine (a shell script named
//    like the final-pass engine, in a scratch folder that is also the
//    working folder) that writes its marker and ends at once, run with the
//    prescribed look interval of 1000 ms. Target: the run is read well
//    within one interval (the driver used to wait two).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "grouping/amova.h"
#include "grouping/annealing.h"
#include "grouping/engine_exchange.h"
#include "grouping/frontier.h"
#include "grouping/initial_configuration.h"
#include "grouping_bench_support.h"

namespace {

using namespace grouping;

constexpr int K = 2;
constexpr int PROCESSES = 3;
constexpr int STEPS = 10000;

struct SearchSetup : GroupingBench {
    SearchSetup(int P, bool whole) {
        std::mt19937 gen(static_cast<unsigned>(P));
        params.SA_NUM_STEPS = STEPS;
        placeAtRandom(P, gen);
        setRandomSums(gen, K);
        if (whole) {
            TAmova& amova = frontier.amova();
            for (int i = 0; i < P; ++i) {
                for (int j = 0; j <= i; ++j) {
                    amova.ssdp()(i, j) = static_cast<float>(static_cast<int>(amova.ssdp()(i, j)));
                }
                populations[i].set_ssdwp(amova.ssdp()(i, i));
            }
        }
        frontier.random().seed(3);
    }
};

void run_search(benchmark::State& state, int P, bool whole) {
    SearchSetup s(P, whole);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const bool constrained : {true, false}) {
            s.frontier.set_best_fct(NO_BEST_FCT);
            for (int p = 0; p < PROCESSES; ++p) {
                buildInitialConfiguration(s.frontier);
                s.sink.str("");
                if (constrained) {
                    annealWithGeography(s.frontier);
                } else {
                    annealWithoutGeography(s.frontier);
                }
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(s.frontier.best_fct());
    }
    state.counters["evaluations_per_s"] = 2.0 * PROCESSES * (STEPS + 1) / seconds;
}

void BM_GroupingSearch200Pops_target_driver_run_under_2_5s(benchmark::State& state) {
    run_search(state, 200, true);
}
void BM_GroupingSearch400Pops_target_driver_run_under_5s(benchmark::State& state) {
    run_search(state, 400, true);
}
void BM_GroupingSearch200PopsFractionalSums(benchmark::State& state) {
    run_search(state, 200, false);
}
void BM_GroupingSearch400PopsFractionalSums(benchmark::State& state) {
    run_search(state, 400, false);
}

void BM_EngineRunRead_target_within_one_look_interval(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path back = fs::current_path();
    const fs::path scratch =
        fs::temp_directory_path() / ("scaling_grouping_bench_" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path engine = scratch / "varncore35_final";
    std::ofstream(engine) << "#!/bin/sh\necho true > compfinished_final\n";
    fs::permissions(engine, fs::perms::owner_all);
    fs::current_path(scratch);
    {
        GroupingBench b;
        b.params.FILE_NAME = "demo";
        b.params.deriveFileNames();
        b.frontier.exchange().engine_folder = scratch.string();
        b.frontier.exchange().poll_interval_ms = ENGINE_POLL_INTERVAL_MS;
        for (auto _ : state) {
            if (runFinalEngineBuild(b.frontier, 1) != ExchangeResult::Done) {
                state.SkipWithError("the stand-in engine run failed");
                break;
            }
        }
        state.counters["look_interval_ms"] = ENGINE_POLL_INTERVAL_MS;
    }
    fs::current_path(back);
    fs::remove_all(scratch);
}

} // namespace

BENCHMARK(BM_GroupingSearch200Pops_target_driver_run_under_2_5s)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupingSearch400Pops_target_driver_run_under_5s)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupingSearch200PopsFractionalSums)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupingSearch400PopsFractionalSums)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRunRead_target_within_one_look_interval)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
