// Speed of the whole AMOVA in groups of populations: 700 gene copies of 56
// haplotypes in 3 groups of 4 populations, 10000 permutations asked (10100
// run per test), printing and null files off. Haplotypes: three tests
// (target: under 0.5 s on one core); 350 individuals of known phase at the
// individual level: four tests (target: under 0.7 s). Counters: the allocations per
// permutation (target: none; the record keeps no permuted value) and the
// permuted values the tests counted.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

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

// Builds one synthetic project per benchmark, then times the construction of an Amova object on
// it, which runs the whole analysis because the task is scheduled in the settings beforehand. The
// two benchmarks differ in one flag, which selects the entry list to fill, the individual-level
// settings and the number of tests used to scale the allocation counter.
constexpr int kHaplotypes = 56;
constexpr int kGroups = 3;
constexpr int kPops = 12;
constexpr int kPermutations = 10000;

struct GroupsProject {
    explicit GroupsProject(bool individuals) {
        CurrentEngineBuild.writes_distance_sums = false;
        // The fixed seed gives both benchmarks the same distances and haplotype draws, as the
        // matrix consumes the generator first in either case.
        std::mt19937 gen(20261213);
        random_haplotype_distances(list, dm, kHaplotypes, gen);
        ProfileSettings profile;
        profile.NbGroups = kGroups;
        structure.initialize(&profile);
        structure.group_sizes.assign(kGroups, kPops / kGroups);
        structure.nb_grouped_samples = kPops;
        std::uniform_int_distribution<int> haplotype(0, kHaplotypes - 1);
        for (int k = 0; k < kPops; ++k) {
            auto* p = new Population(my_string(("pop" + std::to_string(k)).c_str()), k, samples);
            // 10 x 58 + 2 x 60 = 700; both sizes are even, so the copies of a population make up
            // whole individuals (29 or 30).
            const int copies = k == 3 || k == 8 ? 60 : 58; // 700 in all
            MY_TIArrayAsVector<PHaploDef>& entries =
                individuals ? p->gene_copy_entries : p->haplo_entries;
            for (int c = 0; c < copies; ++c) {
                // One entry of count 1 per gene copy, even when a haplotype is drawn again; equal
                // draws are not merged.
                entries.Add(new PHaploDef(1, list.get_definitions()[haplotype(gen)]));
            }
            if (individuals) {
                p->amova_entries = &p->gene_copy_entries;
            }
            p->sample_size = copies;
            samples.sample_list.Add(p);
            // Integer division by 4 puts populations 0-3 in group 0, 4-7 in group 1 and 8-11 in
            // group 2, matching group_sizes.
            structure.groups[static_cast<size_t>(k / (kPops / kGroups))].Add(p);
        }
        if (individuals) {
            samples.GenotypicData = 1;
            samples.GameticPhase = 1;
            run.IncludeIndividualLevel = 1;
        }
        run.TaskNumber |= TASK_AMOVA;
        run.HaplAMOVA = 1;
        run.NumPermutationsAMOVA = kPermutations;
    }

    settings run;
    Haplo_DB list;
    DistMat dm;
    Samples samples;
    Structure structure;
};

void run_whole_amova(benchmark::State& state, bool individuals) {
    const int tests = individuals ? 4 : 3;
    GroupsProject project(individuals);
    // Seeded once, before the loop, so successive iterations continue one random stream instead of
    // repeating the same permutations.
    long seed = -314159;
    (void)ran3(&seed);
    long allocations = 0;
    double permuted = 0.0;
    for (auto _ : state) {
        amova_results record;
        const long before = allocation_count.load();
        {
            // The inner scope destroys the object before the counter is read again, so allocations
            // made in its destructor count too.
            Amova a(project.run, &project.structure, &project.samples, &project.dm, &project.list,
                    nullptr, nullptr, 0, 0, &record);
        }
        // Set-up allocations are included, so the ratio is an average: 303 requests in one
        // iteration of three tests would show as 303 / 30300 = 0.01.
        allocations += allocation_count.load() - before;
        benchmark::DoNotOptimize(record.p_value);
        // Overwritten each time, so the counter reports the last iteration only.
        permuted = static_cast<double>(record.permuted[0] + record.permuted[1] +
                                       record.permuted[2] + record.permuted[3]);
    }
    const double permutations = tests * 10100.0 * static_cast<double>(state.iterations());
    state.counters["allocs_per_perm"] = static_cast<double>(allocations) / permutations;
    state.counters["permuted_values"] = permuted;
}

void BM_AmovaGroupsOfHaplotypes(benchmark::State& state) {
    run_whole_amova(state, false);
}

void BM_AmovaGroupsOfIndividuals(benchmark::State& state) {
    run_whole_amova(state, true);
}

} // namespace

BENCHMARK(BM_AmovaGroupsOfHaplotypes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmovaGroupsOfIndividuals)->Unit(benchmark::kMillisecond);
