// Speed of the pairwise comparisons of samples: 10 samples of 70 gene copies
// of 56 haplotypes, 1000 permutations asked (1023 run for each of the 45
// pairs), the FST and pairwise-difference tests on, the section written to a
// scratch file (target: under 0.5 s on one core). Counters: the allocations
// per permutation (target: none; the pair vector is allocated once for the
// largest pair and reused) and the bytes of the pair vector (linear in the
// largest pair).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "allocation_count.h"
#include "amova/amova.h"
#include "amova/amova_pairwise.h"
#include "amova/amova_results.h"
#include "amova_bench_support.h"
#include "datamodel/dmat.h"
#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "foundation/random.h"
#include "population/popbase.h"
#include "runenv/engine_build.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr int kHaplotypes = 56;
constexpr int kPops = 10;
constexpr int kCopies = 70;

struct PairsProject {
    PairsProject() {
        CurrentEngineBuild.writes_distance_sums = false;
        std::mt19937 gen(20261213);
        random_haplotype_distances(list, dm, kHaplotypes, gen);
        std::uniform_int_distribution<int> haplotype(0, kHaplotypes - 1);
        for (int k = 0; k < kPops; ++k) {
            auto* p = new Population(my_string(("pop" + std::to_string(k)).c_str()), k, samples);
            for (int c = 0; c < kCopies; ++c) {
                p->haplo_entries.Add(new PHaploDef(1, list.get_definitions()[haplotype(gen)]));
            }
            p->sample_size = kCopies;
            samples.sample_list.Add(p);
        }
        path = (std::filesystem::temp_directory_path() / "pairwise_bench_result.txt").string();
        doc.open(path, std::ios::in | std::ios::out | std::ios::trunc);
        run.set_ofs(&doc);
    }
    PairsProject(const PairsProject&) = delete;
    PairsProject& operator=(const PairsProject&) = delete;
    ~PairsProject() {
        doc.close();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    settings run;
    Haplo_DB list;
    DistMat dm;
    Samples samples;
    Structure structure;
    std::string path;
    std::fstream doc;
};

void BM_PairwiseFstWithTests(benchmark::State& state) {
    PairsProject project;
    long seed = -271828;
    (void)ran3(&seed);
    amova_results record;
    // Nothing scheduled while the object is made: it only stores its
    // arguments; the comparisons are asked for afterwards.
    Amova a(project.run, &project.structure, &project.samples, &project.dm, &project.list, nullptr,
            nullptr, 0, 0, &record);
    project.run.TaskNumber = TASK_PAIRWISE_FST;
    project.run.ComputePairwiseFST = 1;
    project.run.PrintMissIntermatchs = 1;
    project.run.PrintFstVals = 1;
    project.run.NumPermutationsFST = 1000;
    long allocations = 0;
    for (auto _ : state) {
        project.doc.seekp(0);
        PairwiseMatrices m(kPops);
        const long before = allocation_count.load();
        benchmark::DoNotOptimize(a.pair_distances(m));
        allocations += allocation_count.load() - before;
        benchmark::DoNotOptimize(m.fst_p(1, 0));
    }
    const double permutations = 45.0 * 1023.0 * static_cast<double>(state.iterations());
    state.counters["allocs_per_perm"] = static_cast<double>(allocations) / permutations;
    state.counters["pair_vector_bytes"] = 2.0 * kCopies * sizeof(int);
}

} // namespace

BENCHMARK(BM_PairwiseFstWithTests)->Unit(benchmark::kMillisecond);
