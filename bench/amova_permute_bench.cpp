// Speed of one AMOVA permutation with its recount and within-population
// sums, per permutation scheme, on 700 gene copies (350 diploid
// individuals) of 56 haplotypes in 3 groups of 4 populations (target: under
// 10 us on one core). The population scheme regroups the populations and
// sums the populations-by-populations matrix within each group instead.
// Counters: the work memory of the set-up in bytes (O(N + P x H)) and the
// allocations made per permutation (target: none).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "allocation_count.h"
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

constexpr int kHaplotypes = 56;
constexpr int kGroups = 3;
constexpr int kPopulationsPerGroup = 4;
// Gene copies per population: 10 of 58 and 2 of 60, 700 in all.
constexpr int kCopies[kGroups * kPopulationsPerGroup] = {58, 58, 58, 60, 58, 58,
                                                         58, 58, 60, 58, 58, 58};

// A project of seeded data and the AMOVA set up on it (nothing scheduled,
// so that the constructor leaves the set-up to us).
struct AmovaProject {
    AmovaProject() {
        CurrentEngineBuild.writes_distance_sums = false;
        std::mt19937 gen(20240611);
        random_haplotype_distances(list, dm, kHaplotypes, gen);
        samples.GenotypicData = 1;
        run.IncludeIndividualLevel = 1;
        ProfileSettings profile;
        profile.NbGroups = kGroups;
        structure.initialize(&profile);
        structure.group_sizes.assign(kGroups, kPopulationsPerGroup);
        structure.nb_grouped_samples = kGroups * kPopulationsPerGroup;
        std::uniform_int_distribution<int> haplotype(0, kHaplotypes - 1);
        for (int k = 0; k < kGroups * kPopulationsPerGroup; ++k) {
            auto* p = new Population(my_string(("pop" + std::to_string(k)).c_str()), k, samples);
            for (int c = 0; c < kCopies[k]; ++c) {
                p->gene_copy_entries.Add(new PHaploDef(1, list.get_definitions()[haplotype(gen)]));
            }
            p->amova_entries = &p->gene_copy_entries;
            p->sample_size = kCopies[k];
            samples.sample_list.Add(p);
            structure.groups[static_cast<size_t>(k / kPopulationsPerGroup)].Add(p);
        }
        amova = std::make_unique<Amova>(run, &structure, &samples, &dm, &list, nullptr, nullptr, 0,
                                        0, &record);
        amova->initialize();
        amova->compute_SSDP();
    }

    long work_bytes() const {
        long bytes = static_cast<long>(amova->HaplotypeIndexVector.size() * sizeof(int));
        for (const Population* p : amova->pops) {
            bytes += static_cast<long>(p->perm_freqs.size() * sizeof(double) +
                                       p->perm_index.size() * sizeof(int));
        }
        return bytes;
    }

    settings run;
    Haplo_DB list;
    DistMat dm;
    Samples samples;
    Structure structure;
    amova_results record;
    std::unique_ptr<Amova> amova;
};

void seed_stream() {
    long seed = -271828;
    (void)ran3(&seed);
}

// Times `permutation(amova, sum)` on a fresh project, from a seeded stream.
template <class Permutation>
void run_permutations(benchmark::State& state, Permutation permutation) {
    AmovaProject project;
    seed_stream();
    double sum = 0.0;
    const long before = allocation_count.load();
    for (auto _ : state) {
        permutation(*project.amova, sum);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs_per_perm"] = benchmark::Counter(
        static_cast<double>(allocation_count.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["work_bytes"] = static_cast<double>(project.work_bytes());
}

// A scheme of gene copies or individuals, the recount of every population
// and its within-population sum.
void run_gene_scheme(benchmark::State& state, void (Amova::*scheme)()) {
    run_permutations(state, [scheme](Amova& a, double& sum) {
        (a.*scheme)();
        (void)a.distribute_HaplotypeIndexVector();
        for (Population* p : a.pops) {
            sum += p->SSDWP_div_freq(*a.dist_mat);
        }
    });
}

void BM_PHAPAG(benchmark::State& state) {
    run_gene_scheme(state, &Amova::PHAPAG);
}
void BM_PHAPWG(benchmark::State& state) {
    run_gene_scheme(state, &Amova::PHAPWG);
}
void BM_PHAIWP(benchmark::State& state) {
    run_gene_scheme(state, &Amova::PHAIWP);
}
void BM_PIAPWG(benchmark::State& state) {
    run_gene_scheme(state, &Amova::PIAPWG);
}
void BM_PIAPAG(benchmark::State& state) {
    run_gene_scheme(state, &Amova::PIAPAG);
}

// Populations among groups: the regrouping and the sums of the populations
// matrix within each group.
void BM_PPAG(benchmark::State& state) {
    run_permutations(state, [](Amova& a, double& sum) {
        a.PPAG();
        a.distribute_populations();
        for (const std::vector<Population*>& group : a.group_pops) {
            for (size_t i = 0; i < group.size(); ++i) {
                for (size_t j = i; j < group.size(); ++j) {
                    sum += a.SSDP(group[i]->sample_index, group[j]->sample_index);
                }
            }
        }
    });
}

} // namespace

BENCHMARK(BM_PHAPAG);
BENCHMARK(BM_PHAPWG);
BENCHMARK(BM_PHAIWP);
BENCHMARK(BM_PIAPWG);
BENCHMARK(BM_PIAPAG);
BENCHMARK(BM_PPAG);
