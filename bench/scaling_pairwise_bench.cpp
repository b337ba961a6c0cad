// Speed of the AMOVA's pairwise FST on large projects: synthetic DNA of 200
// sites (two ancestral sequences, one per group; every population derives
// from its group's with 2% of its sites changed, every gene copy from its
// population's with 1%), the distance between two haplotypes their number
// of differences. Each iteration runs the AMOVA of the two groups with its
// permutation tests (1000 asked, 1023 run) and then the pairwise FST with
// their tests (1023 permutations per pair), the section written to the null
// device. Before the timed runs, the quickest of three runs of the AMOVA
// alone gives the counter "amova_alone_s". Targets (bench name):
//  - 1,000 gene copies in 100 populations: the AMOVA with the pairwise FST
//    within 6x of the AMOVA alone (counter "times_amova_alone");
//  - 3,000 gene copies in 300 populations: under 10 s.
// Counter "haplotypes": the distinct haplotypes of the project.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amova_results.h"
#include "amova_bench_support.h"
#include "datamodel/dmat.h"
#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "datamodel/profile.h"
#include "foundation/random.h"
#include "population/popbase.h"
#include "runenv/engine_build.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr int kSites = 200;
constexpr int kGroups = 2;

using Sequence = std::string;

Sequence mutated(const Sequence& s, double rate, std::mt19937& gen) {
    static const char bases[] = "ACGT";
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> base(0, 3);
    Sequence out = s;
    for (char& c : out) {
        if (u(gen) < rate) {
            c = bases[base(gen)];
        }
    }
    return out;
}

int differences(const Sequence& a, const Sequence& b) {
    int d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        d += a[i] != b[i] ? 1 : 0;
    }
    return d;
}

struct LargeProject {
    LargeProject(int copies, int nb_pops) {
        CurrentEngineBuild.writes_distance_sums = false;
        std::mt19937 gen(5600U + static_cast<unsigned>(copies + nb_pops));
        const Sequence blank(kSites, 'A');
        const Sequence ancestors[kGroups] = {mutated(blank, 0.75, gen), mutated(blank, 0.75, gen)};
        std::map<Sequence, int> numbers;
        std::vector<Sequence> distinct;
        std::vector<std::map<int, int>> counts(static_cast<std::size_t>(nb_pops));
        for (int p = 0; p < nb_pops; ++p) {
            const Sequence local = mutated(ancestors[group_of(p, nb_pops)], 0.02, gen);
            const int n = copies / nb_pops + (p < copies % nb_pops ? 1 : 0);
            for (int c = 0; c < n; ++c) {
                const Sequence s = mutated(local, 0.01, gen);
                const auto [at, added] = numbers.emplace(s, static_cast<int>(distinct.size()));
                if (added) {
                    distinct.push_back(s);
                }
                ++counts[static_cast<std::size_t>(p)][at->second];
            }
        }
        const int h = static_cast<int>(distinct.size());
        haplotype_distances(list, dm, h, [&distinct](int i, int j) {
            return differences(distinct[static_cast<std::size_t>(i)],
                               distinct[static_cast<std::size_t>(j)]);
        });
        ProfileSettings profile;
        profile.NbGroups = kGroups;
        structure.initialize(&profile);
        structure.group_sizes.assign(kGroups, 0);
        structure.nb_grouped_samples = nb_pops;
        for (int p = 0; p < nb_pops; ++p) {
            auto* pop = new Population(my_string(("P" + std::to_string(p)).c_str()), p, samples);
            int n = 0;
            for (const auto& [haplotype, count] : counts[static_cast<std::size_t>(p)]) {
                pop->haplo_entries.Add(new PHaploDef(count, list.get_definitions()[haplotype]));
                n += count;
            }
            pop->sample_size = n;
            samples.sample_list.Add(pop);
            const int g = group_of(p, nb_pops);
            structure.groups[static_cast<std::size_t>(g)].Add(pop);
            ++structure.group_sizes[static_cast<std::size_t>(g)];
        }
        doc.open("/dev/null", std::ios::out);
        run.set_ofs(&doc);
        run.HaplAMOVA = 1;
        run.NumPermutationsAMOVA = 1000;
        run.ComputePairwiseFST = 1;
        run.PrintMissIntermatchs = 1;
        run.NumPermutationsFST = 1000;
        haplotypes = h;
    }
    LargeProject(const LargeProject&) = delete;
    LargeProject& operator=(const LargeProject&) = delete;

    static int group_of(int p, int nb_pops) { return p < nb_pops / 2 ? 0 : 1; }

    // One AMOVA (with the pairwise FST when asked); its wall time in seconds.
    double run_amova(bool pairwise) {
        run.TaskNumber = TASK_AMOVA | (pairwise ? TASK_PAIRWISE_FST : 0);
        long seed = -271828;
        (void)ran3(&seed);
        amova_results record;
        const auto start = std::chrono::steady_clock::now();
        { Amova a(run, &structure, &samples, &dm, &list, nullptr, nullptr, 0, 0, &record); }
        benchmark::DoNotOptimize(record.p_value);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    settings run;
    Haplo_DB list;
    DistMat dm;
    Samples samples;
    Structure structure;
    std::fstream doc;
    int haplotypes = 0;
};

void run_pairwise(benchmark::State& state, int copies, int nb_pops) {
    silentVarnex = 1;
    LargeProject project(copies, nb_pops);
    // The quickest of three runs: the one least disturbed by other work.
    double alone = project.run_amova(false);
    for (int k = 0; k < 2; ++k) {
        alone = std::min(alone, project.run_amova(false));
    }
    double with_pairwise = 0.0;
    for (auto _ : state) {
        with_pairwise = project.run_amova(true);
    }
    state.counters["amova_alone_s"] = alone;
    state.counters["times_amova_alone"] = with_pairwise / alone;
    state.counters["haplotypes"] = project.haplotypes;
}

void BM_PairwiseFst1000CopiesIn100Pops_target_within_6x_amova_alone(benchmark::State& state) {
    run_pairwise(state, 1000, 100);
}

void BM_PairwiseFst3000CopiesIn300Pops_target_under_10s(benchmark::State& state) {
    run_pairwise(state, 3000, 300);
}

} // namespace

BENCHMARK(BM_PairwiseFst1000CopiesIn100Pops_target_within_6x_amova_alone)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PairwiseFst3000CopiesIn300Pops_target_under_10s)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
