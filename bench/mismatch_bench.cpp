// Speed and memory of the mismatch distribution of large samples: four DNA
// haplotypes of 10 sites shared by 10^5 or 10^7 gene copies (40, 30, 20 and
// 10 %), with the distance matrix between the haplotypes set beforehand, as
// the drivers hand it over (a listing stream never opened). The classes are
// counted over the pairs of haplotypes weighted by their counts, so time and
// memory stay flat in the number of gene copies. Each run reports the gene
// copies, the pairs counted (C(n, 2)) and the peak heap of one computation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hapldb.h"
#include "foundation/recmat.h"
#include "heap_accounting.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

namespace {

const std::vector<std::string> kSequences = {"ACGTACGTAC", "ACGTACGTAA", "ACGAACGTTA",
                                             "TCGAACCTTA"};
const std::vector<int> kPercent = {40, 30, 20, 10};

// A DNA sample of the four haplotypes sharing `copies` gene copies, with the
// database and list that own its alleles and definitions, and the matrix of
// their numbers of differences.
struct CountedSample {
    explicit CountedSample(std::int64_t copies) {
        sample.sample_profile.DataType = DNA;
        sample.sample_profile.LocusSeparator = LOCUS_SEPARATOR_NONE;
        sample.sample_profile.MissingData = '?';
        sample.sample_alleles = &db;
        const int n = static_cast<int>(kSequences.size());
        for (int i = 0; i < n; ++i) {
            auto* def = new HaploDef(my_string(("h" + std::to_string(i)).c_str()));
            def->set_allele_text(my_string(kSequences[static_cast<size_t>(i)].c_str()));
            def->build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 0.0);
            list.add(def);
            const auto count = static_cast<int>(copies * kPercent[static_cast<size_t>(i)] / 100);
            sample.haplo_entries.Add(new PHaploDef(count, def));
            sample.sample_size += count;
        }
        sample.nb_haplo_entries = n;
        sample._distMat = std::make_unique<RectMat>(n, n);
        int largest = 0;
        for (int i = 1; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                const std::string& a = kSequences[static_cast<size_t>(i)];
                const std::string& b = kSequences[static_cast<size_t>(j)];
                int d = 0;
                for (size_t s = 0; s < a.size(); ++s) {
                    d += a[s] != b[s] ? 1 : 0;
                }
                (*sample._distMat)(i, j) = d;
                largest = std::max(largest, d);
            }
        }
        sample._maxMismatch = largest;
    }
    TAlleleDB db;
    Haplo_DB list;
    PopGenetics sample;
};

void BM_mismatch_large_sample(benchmark::State& state) {
    CountedSample data(state.range(0));
    settings s;
    std::fstream never_opened;
    long long peak = 0;
    for (auto _ : state) {
        const long long before = heap_accounting::reset_peak();
        benchmark::DoNotOptimize(data.sample.compute_mm_distr(never_opened, s));
        peak = std::max(peak, heap_accounting::peak.load() - before);
    }
    const std::vector<std::int64_t>& classes = data.sample.obs_mismatch();
    state.counters["gene_copies"] = data.sample.sample_size;
    state.counters["pairs"] =
        static_cast<double>(std::accumulate(classes.begin(), classes.end(), std::int64_t{0}));
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_mismatch_large_sample)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

} // namespace
