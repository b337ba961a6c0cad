// Speed of the distance matrix between the haplotypes of a DNA sample: 400
// distinct synthetic sequences of 1000 sites (about 5 % divergence between
// two sequences, two thirds of the differences transitions, a few gap runs
// and N), under pairwise differences and under Tamura-Nei with a gamma
// shape of 0.5. Target: each matrix in under 0.5 s on one core. The memory
// is the matrix and one pointer per haplotype; nothing is allocated per
// pair. The sites are evaluated once before the timed matrices.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "datamodel/hapldb.h"
#include "datatypes/popdna.h"
#include "runenv/settings.h"

namespace {

constexpr int NB_SEQUENCES = 400;
constexpr int NB_SITES = 1000;

// Sequences from one random ancestor, each with its own mutations at rate
// 2.5 % per site (so about 5 % between two of them), some with a run of
// gaps, a few N.
std::vector<std::string> synthetic_sequences(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const char bases[] = "ACGT";
    std::string ancestor(NB_SITES, 'A');
    for (char& c : ancestor) {
        c = bases[base(gen)];
    }
    std::set<std::string> seen;
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < NB_SEQUENCES) {
        std::string s = ancestor;
        for (char& c : s) {
            const double r = u(gen);
            if (r < 0.025) {
                // Transitions A<->G, C<->T two times in three.
                if (u(gen) < 2.0 / 3.0) {
                    c = c == 'A' ? 'G' : c == 'G' ? 'A' : c == 'C' ? 'T' : 'C';
                } else {
                    c = (c == 'A' || c == 'G') ? (u(gen) < 0.5 ? 'C' : 'T')
                                               : (u(gen) < 0.5 ? 'A' : 'G');
                }
            } else if (r < 0.027) {
                c = 'N';
            }
        }
        if (u(gen) < 0.05) {
            const int start = static_cast<int>(u(gen) * (NB_SITES - 10));
            s.replace(static_cast<size_t>(start), 5, "-----");
        }
        if (seen.insert(s).second) {
            out.push_back(s);
        }
    }
    return out;
}

// The sample and the definitions its entries point at.
struct BenchSample {
    BenchSample() {
        sample.sample_profile.MissingData = '?';
        sample.sample_profile.LocusSeparator = '\0';
        int k = 0;
        for (const std::string& s : synthetic_sequences(2024)) {
            auto* def = new HaploDef(my_string(("h" + std::to_string(++k)).c_str()));
            def->set_allele_text(my_string(s.c_str()));
            list.add(def);
            sample.haplo_entries.Add(new PHaploDef(1, def));
        }
        sample.sample_size = NB_SEQUENCES;
        run.AllowedLevelOfMissingData = 0.05;
        (void)sample.evaluate_polymorphism(run);
    }
    Haplo_DB list;
    PopulDNA sample;
    settings run;
};

void BM_DnaDistanceMatrix(benchmark::State& state) {
    silentVarnex = 1;
    BenchSample b;
    b.sample.set_distance_method(static_cast<distance_method>(state.range(0)));
    b.sample.set_gamma_correction(state.range(0) == TAMURA_NEI ? 0.5 : 0.0);
    int result = 0;
    for (auto _ : state) {
        result = b.sample.compute_distance_matrix(nullptr, &b.run, 0);
        benchmark::DoNotOptimize(result);
    }
    state.counters["complete"] = result;
    state.counters["usable_sites"] = b.sample.nb_usable_loci();
    state.counters["distance_399_0"] = (*b.sample.get_dist_mat())(NB_SEQUENCES - 1, 0);
}
BENCHMARK(BM_DnaDistanceMatrix)
    ->Arg(PAIRWISE_DIFFERENCE)
    ->Arg(TAMURA_NEI)
    ->Unit(benchmark::kMillisecond);

} // namespace
