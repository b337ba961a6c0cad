// Speed of Tajima's and Fu's tests of a DNA sample with their coalescent
// simulations: 50 sequences of 500 sites (theta(S) near 10), the number of
// simulations given as the argument (target at 1000: under 1 s on one core
// for each test). Counter: the highest heap level above the level before the
// test, which must not grow with the number of simulations (each simulated
// sample and its haplotype list are released at the end of its simulation);
// theta(S) and the usable sites of the data set.
#include <benchmark/benchmark.h>

#include <memory>

#include "datamodel/hapldb.h"
#include "datatypes/popdna.h"
#include "foundation/random.h"
#include "heap_accounting.h"
#include "runenv/settings.h"

namespace {

constexpr int kSequences = 50;
constexpr int kSites = 500;
// theta(S) = S / a1 near 10: a1 of 50 copies is about 4.48.
constexpr double kTheta = 10.0;

// A DNA sample drawn from the coalescent, so that its statistics are typical
// of the null model the tests simulate.
struct DnaSample {
    DnaSample() {
        long seed = -1013; // a fixed data set: the stream seeded once
        (void)ran3(&seed);
        PopulDNA source;
        source.sample_size = kSequences;
        (void)source.getGeneTree().allocate_tree(kSequences);
        (void)source.simulate_sample(kTheta / 2.0, kSites, MUT_DNA, 0.0, 1.0, 1.0, 0.33);
        sample.sample_profile.DataType = DNA;
        sample.sample_profile.LocusSeparator = '\0';
        sample.pop_name() = my_string("bench");
        (void)sample.read_simulated_sample(source.getGeneTree(), definitions, MUT_DNA);
        TNode::hits.Flush();
    }
    Haplo_DB definitions; // declared first: the sample points into it
    PopulDNA sample;
};

void run_test(benchmark::State& state, TaskBit task) {
    DnaSample data;
    settings run;
    run.set_data_type(DNA);
    run.TaskNumber = task;
    run.NumSimulFuTest = static_cast<int>(state.range(0));
    run.TransitionWeight = run.TranversionWeight = run.DeletionWeight = 1.0;
    run.AllowedLevelOfMissingData = 0.05;
    silentVarnex = 1;
    long long growth = 0;
    for (auto _ : state) {
        const long long before = heap_accounting::reset_peak();
        data.sample.test_methods(run);
        growth = heap_accounting::peak.load() - before;
    }
    state.counters["peak_heap_growth_bytes"] = static_cast<double>(growth);
    // The data set's own values: its theta(S) and usable sites.
    state.counters["theta_S"] = data.sample._thetaS;
    state.counters["usable_sites"] = data.sample._nbUsableLoci;
}

void BM_TajimaSimulations(benchmark::State& state) {
    run_test(state, TASK_TAJIMA);
}
void BM_FuSimulations(benchmark::State& state) {
    run_test(state, TASK_FU_FS);
}

} // namespace

BENCHMARK(BM_TajimaSimulations)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuSimulations)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
