// Speed of the gametic-disequilibrium test and of the mismatch distribution:
// the exact test of all 45 pairs of 10 polymorphic loci (2 to 4 alleles)
// among 300 haplotypes, with chains of 100000 steps after 10000
// dememorisation steps, together with every pair's D tables; and the
// mismatch distribution of 2000 distinct haplotypes. The work tables of both
// are one per pair (the contingency table) or one per class (the mismatch
// counts), so memory grows with the data only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hapldb.h"
#include "foundation/random.h"
#include "foundation/recmat.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

namespace {

// A DNA sample of the given sequences, one gene copy each, with the
// database and list that own its alleles and definitions.
struct SequenceSample {
    explicit SequenceSample(const std::vector<std::string>& sequences) {
        sample.sample_profile.DataType = DNA;
        sample.sample_profile.LocusSeparator = LOCUS_SEPARATOR_NONE;
        sample.sample_profile.MissingData = '?';
        sample.sample_alleles = &db;
        for (size_t i = 0; i < sequences.size(); ++i) {
            auto* def = new HaploDef(my_string(("h" + std::to_string(i)).c_str()));
            def->set_allele_text(my_string(sequences[i].c_str()));
            def->build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 0.0);
            list.add(def);
            sample.haplo_entries.Add(new PHaploDef(1, def));
        }
        sample.sample_size = static_cast<double>(sequences.size());
        sample.nb_haplo_entries = static_cast<int>(sequences.size());
    }
    TAlleleDB db;
    Haplo_DB list;
    PopGenetics sample;
};

// 300 sequences of 10 sites with 2 to 4 states each; each sequence copies
// one of a few founders and changes some sites, so pairs of sites are
// linked to different degrees.
std::vector<std::string> linked_sequences(int n, int sites, unsigned seed) {
    static const char states[] = "ACGT";
    std::mt19937 gen(seed);
    std::vector<int> nb_states(static_cast<size_t>(sites));
    for (int s = 0; s < sites; ++s) {
        nb_states[static_cast<size_t>(s)] = 2 + s % 3;
    }
    std::vector<std::string> founders;
    for (int k = 0; k < 6; ++k) {
        std::string f;
        for (int s = 0; s < sites; ++s) {
            f += states[gen() % static_cast<unsigned>(nb_states[static_cast<size_t>(s)])];
        }
        founders.push_back(f);
    }
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string seq = founders[gen() % founders.size()];
        for (int s = 0; s < sites; ++s) {
            if (gen() % 5 == 0) {
                seq[static_cast<size_t>(s)] =
                    states[gen() % static_cast<unsigned>(nb_states[static_cast<size_t>(s)])];
            }
        }
        out.push_back(seq);
    }
    // Every state of every site appears at least once.
    for (int s = 0; s < sites; ++s) {
        for (int k = 0; k < nb_states[static_cast<size_t>(s)]; ++k) {
            out[static_cast<size_t>(k)][static_cast<size_t>(s)] = states[k];
        }
    }
    return out;
}

void BM_exact_test_all_pairs(benchmark::State& state) {
    SequenceSample data(linked_sequences(300, 10, 20240612u));
    (void)data.sample.compare_haplotypes();
    std::fstream out("/dev/null", std::ios::out);
    settings s;
    s.set_ofs(&out);
    s.MakeExactTestLD = 1;
    s.MarkovChainDememorisationStepsLD = 10000;
    s.PrecisionOnPValueLD = 0.01;
    s.SignificanceLevelLD = 0.05;
    s.PrintFlagHistogramLD = 1;
    s.ComputeDvalues = 1;
    s.set_ld_histogram_file(my_string("/dev/null"));
    long seed = -5;
    (void)ran3(&seed);
    for (auto _ : state) {
        data.sample.calc_all_gam_des(out, 100000, s);
    }
    state.counters["polymorphic_loci"] = data.sample.numPolymSites();
}
BENCHMARK(BM_exact_test_all_pairs)->Unit(benchmark::kMillisecond);

void BM_mismatch_distribution(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> sequences;
    for (int i = 0; i < n; ++i) {
        sequences.push_back("ACGT");
    }
    SequenceSample data(sequences);
    std::mt19937 gen(7u);
    data.sample._distMat = std::make_unique<RectMat>(n, n);
    int largest = 0;
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            const int d = 1 + static_cast<int>(gen() % 30);
            (*data.sample._distMat)(i, j) = d;
            largest = std::max(largest, d);
        }
    }
    data.sample._maxMismatch = largest;
    std::fstream no_listing;
    no_listing.setstate(std::ios::failbit);
    settings s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.sample.compute_mm_distr(no_listing, s));
    }
}
BENCHMARK(BM_mismatch_distribution)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
