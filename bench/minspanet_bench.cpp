// Speed of the minimum spanning network: the tree and its few alternatives
// between 2000 haplotypes whose distances are the pairwise differences of
// seeded sequences, and the worst case of many alternatives: 400 haplotypes
// all at distance 1 (the conventional-FST matrix), whose 79,401 alternative
// links are each checked by a search through the tree.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/recmat.h"
#include "network/minspanet.h"

namespace {

// Each sequence copies an earlier one and changes a few sites, so the
// differences look like those of related haplotypes (many small, tied values).
RectMat sequence_differences(int n, int sites, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::vector<char>> seqs;
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_int_distribution<int> site(0, sites - 1);
    std::uniform_int_distribution<int> changes(1, 4);
    seqs.emplace_back(sites);
    for (char& b : seqs[0]) {
        b = static_cast<char>(base(gen));
    }
    for (int i = 1; i < n; ++i) {
        std::uniform_int_distribution<int> earlier(0, i - 1);
        std::vector<char> s = seqs[earlier(gen)];
        for (int c = changes(gen); c > 0; --c) {
            char& b = s[site(gen)];
            b = static_cast<char>((b + 1 + base(gen) % 3) % 4);
        }
        seqs.push_back(s);
    }
    RectMat m(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            int d = 0;
            for (int k = 0; k < sites; ++k) {
                d += seqs[i][k] != seqs[j][k] ? 1 : 0;
            }
            m(i, j) = d;
            m(j, i) = d;
        }
    }
    return m;
}

void BM_network_of_sequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RectMat m = sequence_differences(n, 400, 20240611u);
    for (auto _ : state) {
        TMinSpaNet net(&m);
        benchmark::DoNotOptimize(net.MakeNetwork());
    }
}
BENCHMARK(BM_network_of_sequences)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_network_all_at_distance_one(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RectMat m(n, n);
    m.set_conventional_fst(1);
    for (auto _ : state) {
        TMinSpaNet net(&m);
        net.MakeNetwork();
        int alternatives = 0;
        for (int i = 0; i < n; ++i) {
            alternatives += net.numAlternativeLinks(i);
        }
        state.counters["alternatives"] = alternatives;
    }
}
BENCHMARK(BM_network_all_at_distance_one)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
