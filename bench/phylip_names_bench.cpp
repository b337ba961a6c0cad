// Speed of the sequence names of a PHYLIP file (imp_write::UniqueNames): the
// copies of one haplotype, named by its name and their copy number within 9
// bytes. A name of 3 characters stands whole with the copy numbers below a
// million and is cut past them; one of 6 characters is cut from copy 1000 on.
// The time per name should not grow with the copies.
#include <benchmark/benchmark.h>

#include <string>

#include "translate/imp_write.h"

static void copy_names(benchmark::State& state, const std::string& haplotype) {
    const int copies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        imp_write::UniqueNames names(9);
        for (int copy = 0; copy < copies; ++copy) {
            benchmark::DoNotOptimize(names.name(haplotype + std::to_string(copy)));
        }
    }
    state.SetItemsProcessed(state.iterations() * copies);
}

static void BM_phylip_names_of_3_characters(benchmark::State& state) {
    copy_names(state, "h01");
}
BENCHMARK(BM_phylip_names_of_3_characters)
    ->Arg(1000000)
    ->Arg(1050000)
    ->Unit(benchmark::kMillisecond);

static void BM_phylip_names_of_6_characters(benchmark::State& state) {
    copy_names(state, "haplo1");
}
BENCHMARK(BM_phylip_names_of_6_characters)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
