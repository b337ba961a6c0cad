// Speed and memory of the simulations of the scan for loci under selection,
// on a project of 4 samples of 40 gene copies at one microsatellite locus,
// finite island model of 100 demes at target FST 0.1, stepwise mutations at
// theta 0.05 per deme. Arguments: the number of simulated loci, and 1 for 20
// diploid individuals per sample (the targets' case), 0 for 40 haploid copies.
// - BM_SimulateSample: Project::simulateSample alone (genealogy, mutations,
//   the simulated samples read back) for each locus. Target at 20000: under
//   15 s on one core.
// - BM_ScanSimulationLoop: the scan's whole simulation loop
//   (Project::simulateSelscanLoci): the draws, the simulated locus, its
//   AMOVA, its HetWP, its point and its line of "fdist2_simOut.txt". Target
//   at 20000: under 25 s on one core.
// Counters: the highest heap level above the level before the run, which must
// not grow with the number of simulations apart from the null distribution's
// three vectors (their bytes are counted apart, and the growth beyond them is
// given); the mean number of mutations per locus and the failed simulations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "heap_accounting.h"
#include "project/project.h"
#include "samples/sample.h"
#include "selection/selscan_core.h"
#include "selscan_bench_support.h"

namespace {

using namespace selscan_bench;

// The target heterozygosity whose stepwise theta, (1 / (1 - H)^2 - 1) / 2 = 5,
// gives 0.05 per deme in 100 demes: 1 / (1 - H)^2 = 11.
const double kTargetHet = 1.0 - 1.0 / std::sqrt(11.0);

void BM_SimulateSample(benchmark::State& state) {
    const int loci = static_cast<int>(state.range(0));
    const bool diploid = state.range(1) != 0;
    ScanProject data(diploid);
    Project& project = data.project;
    SimulationSwitch sim(project);
    long long growth = 0;
    double mutations = 0.0;
    int failed = 0;
    for (auto _ : state) {
        const long long before = heap_accounting::reset_peak();
        mutations = 0.0;
        failed = 0;
        for (int s = 0; s < loci; ++s) {
            // As in the scan: the haplotype list holds only the locus drawn.
            project.haplo_list.flush();
            const int placed =
                project.simulateSample(kThetaPerDeme, 1, MUT_STEPWISE, 0.0, 1.0, 1.0, 1.0 / 3.0, 0,
                                       kTargetFst, sim.observed(), sim.grouping(), kDemes, diploid);
            if (placed < 0) {
                ++failed;
            } else {
                mutations += placed;
            }
            sim.simulated().clean();
        }
        growth = heap_accounting::peak.load() - before;
    }
    state.counters["peak_heap_growth_bytes"] = static_cast<double>(growth);
    state.counters["mutations_per_locus"] = mutations / loci;
    state.counters["failed"] = failed;
}

void BM_ScanSimulationLoop(benchmark::State& state) {
    const int loci = static_cast<int>(state.range(0));
    const bool diploid = state.range(1) != 0;
    ScanProject data(diploid);
    Project& project = data.project;
    settings& run = project.run_settings;
    run.TargetHetLowBound = kTargetHet;
    run.TargetHetHighBound = kTargetHet;
    SimulationSwitch sim(project);
    Project::SelscanSimulationPlan plan;
    plan.observed = sim.observed();
    plan.grouping = sim.grouping();
    plan.simulated_grouping = &sim.simulated_grouping();
    plan.type = MICROSAT;
    plan.model = MUT_STEPWISE;
    plan.genotypic = diploid;
    plan.simulations = loci;
    plan.demes = kDemes;
    plan.groups = 1;
    plan.mean_fst = kTargetFst;
    plan.largest_theta = selscanLargestThetaPerDeme(kTargetFst);
    long seed = 1;
    long long growth = 0;
    long long null_bytes = 0;
    double mutations = 0.0;
    int failed = 0;
    for (auto _ : state) {
        const long long before = heap_accounting::reset_peak();
        {
            SelscanNullDistribution null_dist(loci);
            null_bytes = heap_accounting::live.load() - before;
            std::ofstream sim_out(data.file("fdist2_simOut.txt"), std::ios::trunc);
            Samples accumulated;
            std::vector<std::unique_ptr<HaploDef>> earlier_definitions;
            Project::SelscanSimulationSinks sinks;
            sinks.null_dist = &null_dist;
            sinks.sim_out = &sim_out;
            sinks.discard = &sim.discard();
            sinks.accumulated = &accumulated;
            sinks.earlier_definitions = &earlier_definitions;
            failed = project.simulateSelscanLoci(plan, sinks, seed);
            growth = heap_accounting::peak.load() - before;
            sim_out.close();
            state.PauseTiming();
            // The mean number of mutations per locus, read back from the side file.
            std::ifstream lines(data.file("fdist2_simOut.txt"));
            std::string line;
            mutations = 0.0;
            while (std::getline(lines, line)) {
                mutations += std::stod(line.substr(line.rfind('\t') + 1));
            }
            mutations /= loci;
            state.ResumeTiming();
        }
    }
    state.counters["peak_heap_growth_bytes"] = static_cast<double>(growth);
    state.counters["null_distribution_bytes"] = static_cast<double>(null_bytes);
    state.counters["growth_beyond_null_distribution_bytes"] =
        static_cast<double>(growth - null_bytes);
    state.counters["mutations_per_locus"] = mutations;
    state.counters["failed"] = failed;
}

} // namespace

BENCHMARK(BM_SimulateSample)
    ->ArgsProduct({{2000, 20000}, {1, 0}})
    ->ArgNames({"loci", "diploid"})
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ScanSimulationLoop)
    ->ArgsProduct({{2000, 20000}, {1, 0}})
    ->ArgNames({"loci", "diploid"})
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
