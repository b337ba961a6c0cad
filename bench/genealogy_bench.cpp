// Speed of the coalescent simulations behind the simulation tests and the expansion-fit
// bootstraps: a genealogy of 100 gene copies, infinite-alleles mutations on 400 sites at
// theta = 10, and the grouping of the leaves into classes of identical sequences. The batch
// benchmark also reports how much the peak resident memory grew over its replicates, which stays
// flat because a tree and its sequences are reused in place. The island-model benchmarks draw the
// genealogies of the selection scan: 4 samples of 40 gene copies in 100 demes at FST 0.1.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "coalescent/genealgy.h"
#include "foundation/random.h"
#include "samples/sample.h"

namespace {

constexpr int kGeneCopies = 100;
constexpr int kSites = 400;
constexpr double kTheta = 10.0;

// One simulated data set, drawn as the statistics layer draws it.
int simulate_once(TTree& tree) {
    TNode::reset_node_count();
    tree.set_sample_size(kGeneCopies);
    tree.build_tree();
    TNode::reset_node_count();
    for (int s = 0; s < kSites; ++s) {
        TNode::hits[s] = 0;
    }
    long seed = 1;
    const int mutations = tree[2 * kGeneCopies - 2]->add_mutations(kTheta / 2.0, &seed, 0, kSites,
                                                                   MUT_INFINITE_ALLELES, 0.0, 0.0);
    benchmark::DoNotOptimize(tree.compute_hapl_freq());
    return mutations;
}

void prepare(TTree& tree) {
    long seed = -1234;
    ran3(&seed);
    if (tree.allocate_tree(kGeneCopies) == 0) {
        return;
    }
    TNode::hits.Flush();
    for (int s = 0; s < kSites; ++s) {
        TNode::hits.Add(0);
    }
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

static void BM_genealogy_replicate(benchmark::State& state) {
    TTree tree;
    prepare(tree);
    for (auto _ : state) {
        benchmark::DoNotOptimize(simulate_once(tree));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_genealogy_replicate);

static void BM_genealogy_batch(benchmark::State& state) {
    const int replicates = static_cast<int>(state.range(0));
    TTree tree;
    prepare(tree);
    simulate_once(tree); // every node holds its sequence from here on
    const long before = peak_rss_kb();
    for (auto _ : state) {
        for (int r = 0; r < replicates; ++r) {
            benchmark::DoNotOptimize(simulate_once(tree));
        }
    }
    state.counters["peak_rss_growth_kB"] = static_cast<double>(peak_rss_kb() - before);
}
BENCHMARK(BM_genealogy_batch)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

namespace {

constexpr int kIslandSamples = 4;
constexpr double kIslandCopies = 40.0;
constexpr int kIslandDemes = 100;
constexpr double kIslandFst = 0.1;

void prepare_island(Samples& samples) {
    long seed = -4321;
    ran3(&seed);
    for (int s = 0; s < kIslandSamples; ++s) {
        auto* p = new Population(my_string("pop"));
        p->sample_size = kIslandCopies;
        samples.sample_list.Add(p);
    }
}

// One locus of the scan's island model: the genealogy drawn, then its demes emptied.
int island_once(Samples& samples, TTree& tree) {
    const int built = tree.build_tree_struct_pop(samples, 1.0, kIslandFst, kIslandDemes);
    tree.cleanDemes();
    return built;
}

} // namespace

static void BM_island_genealogy(benchmark::State& state) {
    Samples samples;
    prepare_island(samples);
    TTree tree;
    for (auto _ : state) {
        benchmark::DoNotOptimize(island_once(samples, tree));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_island_genealogy)->Unit(benchmark::kMicrosecond);

static void BM_island_batch(benchmark::State& state) {
    const int replicates = static_cast<int>(state.range(0));
    Samples samples;
    prepare_island(samples);
    TTree tree;
    island_once(samples, tree); // the deme arrays exist from here on
    const long before = peak_rss_kb();
    for (auto _ : state) {
        for (int r = 0; r < replicates; ++r) {
            benchmark::DoNotOptimize(island_once(samples, tree));
        }
    }
    state.counters["peak_rss_growth_kB"] = static_cast<double>(peak_rss_kb() - before);
}
BENCHMARK(BM_island_batch)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
