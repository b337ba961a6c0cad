// Speed of the neutrality tests' simulations on large samples.
//  - The grouping of a simulated sample's gene copies into classes of
//    identical sequences (each simulation of Tajima's and Fu's tests counts
//    its haplotypes so): leaves of 200 sites, half as many distinct sequences
//    as leaves (a diverse sample), from 1,000 to 16,000 leaves. Target (bench
//    name): time in proportion to the leaves; Google Benchmark fits the
//    order ("BigO", "RMS") over the sizes.
//  - Fu's test of a sample beyond the table of Ewens sampling numbers: 1,200
//    different sequences (more than 999 haplotypes), 1000 simulations asked. Fs of
//    the observed sample cannot be computed, so no simulation is run.
//    Target: under 1 s (the 1000 simulations used to take minutes).
//    Counters: the sample's haplotypes, and "p_value_computed" (0 here).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coalescent/genealgy.h"
#include "datamodel/alldb.h"
#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "datatypes/popdna.h"
#include "foundation/random.h"
#include "runenv/settings.h"

namespace {

constexpr int kSites = 200;

void BM_HaplotypeClassesOfSimulatedLeaves_target_linear(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 gen(9);
    std::uniform_int_distribution<int> state_of(0, 3);
    const int nb_forms = n / 2;
    std::vector<std::vector<int>> forms(static_cast<std::size_t>(nb_forms),
                                        std::vector<int>(kSites));
    for (auto& f : forms) {
        for (int& x : f) {
            x = state_of(gen);
        }
    }
    TTree tree;
    if (tree.allocate_tree(n) == 0) {
        state.SkipWithError("no tree");
        return;
    }
    std::uniform_int_distribution<int> pick(0, nb_forms - 1);
    for (int i = 0; i < n; ++i) {
        TNode* leaf = tree[i];
        const std::vector<int>& f = forms[static_cast<std::size_t>(pick(gen))];
        leaf->sequence = std::make_unique<myVectInt>(kSites);
        leaf->seq_length = kSites;
        for (int s = 0; s < kSites; ++s) {
            (*leaf->sequence)[s] = f[static_cast<std::size_t>(s)];
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.compute_hapl_freq());
    }
    state.SetComplexityN(n);
}

// A DNA sample of 1,200 different sequences of 8 sites (every site of
// sequence i the base of one base-4 digit of i).
struct WideSample {
    WideSample() {
        sample.sample_profile.DataType = DNA;
        sample.sample_profile.LocusSeparator = '\0';
        sample.sample_profile.MissingData = '?';
        sample.sample_alleles = &alleles;
        sample.pop_name() = my_string("wide");
        const char bases[] = "ACGT";
        for (int h = 0; h < kCopies; ++h) {
            std::string text;
            for (int site = 0, rest = h; site < kWideSites; ++site, rest /= 4) {
                text += bases[rest % 4];
            }
            auto* def = new HaploDef(my_string(("h" + std::to_string(h)).c_str()));
            def->set_allele_text(my_string(text.c_str()));
            def->build_haplovect(&alleles, sample.sample_profile.LocusSeparator, 0, 0.0);
            definitions.add(def);
            sample.haplo_entries.Add(new PHaploDef(1, def));
        }
        sample.sample_size = kCopies;
        sample.nb_haplo_entries = kCopies;
    }
    static constexpr int kCopies = 1200;
    static constexpr int kWideSites = 8;
    TAlleleDB alleles;    // declared first: the definitions point into it
    Haplo_DB definitions; // and the sample into them
    PopulDNA sample;
};

void BM_FuTestBeyondEwensTable_target_under_1s_no_simulations(benchmark::State& state) {
    WideSample data;
    settings run;
    run.set_data_type(DNA);
    run.TaskNumber = TASK_FU_FS;
    run.NumSimulFuTest = 1000;
    run.TransitionWeight = run.TranversionWeight = run.DeletionWeight = 1.0;
    run.AllowedLevelOfMissingData = 0.05;
    silentVarnex = 1;
    for (auto _ : state) {
        data.sample.test_methods(run);
    }
    state.counters["haplotypes"] = data.sample.nb_haplo_entries;
    state.counters["p_value_computed"] = data.sample._pFusFS == NOT_COMPUTED ? 0.0 : 1.0;
}

} // namespace

BENCHMARK(BM_HaplotypeClassesOfSimulatedLeaves_target_linear)
    ->RangeMultiplier(4)
    ->Range(1000, 16000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FuTestBeyondEwensTable_target_under_1s_no_simulations)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
