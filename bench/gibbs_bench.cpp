// Speed and memory of the Gibbs phase sampler on a simulated sample: diploid
// individuals over 20 loci of two or three alleles, each gamete drawn from 30
// founder haplotypes with 2 % of its alleles redrawn (about ten heterozygous
// loci per individual), fixed seeds throughout.
//  - BM_GibbsDefaultSettings: one whole estimation of 200 individuals with the
//    default settings (100000 burn-in steps, 2000 samples 500 steps apart:
//    1.1 million update steps); reports update steps per second.
//  - BM_GibbsMemory: the peak of heap memory held by the sampler object and
//    its estimation (20000 burn-in steps, samples 10 steps apart), for
//    several numbers of individuals and of samples; it grows with
//    individuals x loci, and with the number of samples only through the
//    distinct phase configurations met, never through a copy per sample.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/phendb.h"
#include "foundation/random.h"
#include "heap_accounting.h"
#include "phase/gp_gibbs_sample.h"
#include "runenv/settings.h"

// ---- The simulated sample ----

namespace {

constexpr int kLoci = 20;
constexpr int kFounders = 30;
constexpr double kRedrawShare = 0.02;

// Alleles of locus l: two at even loci, three at odd ones.
int alleles_at(int l) {
    return l % 2 == 0 ? 2 : 3;
}

struct SimulatedSample {
    TAlleleDB alleles;
    TPhenDB phenotypes;
    settings sett;

    explicit SimulatedSample(int individuals) {
        for (int l = 0; l < kLoci; ++l) {
            (void)alleles.InsertAllPos(l, my_string("0"), 0.0);
            for (int a = 1; a <= alleles_at(l); ++a) {
                (void)alleles.InsertAllPos(l, my_string(std::to_string(a).c_str()), 0.0);
            }
        }
        std::mt19937 gen(20240611);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<std::vector<int>> founders(kFounders, std::vector<int>(kLoci));
        for (std::vector<int>& f : founders) {
            for (int l = 0; l < kLoci; ++l) {
                f[static_cast<size_t>(l)] = 1 + static_cast<int>(unit(gen) * alleles_at(l));
            }
        }
        const auto gamete = [&]() {
            std::vector<int> g = founders[static_cast<size_t>(unit(gen) * kFounders)];
            for (int l = 0; l < kLoci; ++l) {
                if (unit(gen) < kRedrawShare) {
                    g[static_cast<size_t>(l)] = 1 + static_cast<int>(unit(gen) * alleles_at(l));
                }
            }
            return g;
        };
        for (int i = 0; i < individuals; ++i) {
            TPhenotype* p = new TPhenotype(my_string(("ind" + std::to_string(i)).c_str()), 1.0);
            p->set_pseudo_hapl(haplotype(gamete()), 0);
            p->set_pseudo_hapl(haplotype(gamete()), 1);
            phenotypes.Add(p);
        }
        sett.set_data_type(STANDARD);
    }

    TPopHaplotype haplotype(const std::vector<int>& g) const {
        TPopHaplotype h;
        for (int l = 0; l < kLoci; ++l) {
            h.add_allele(alleles(l, g[static_cast<size_t>(l)]));
        }
        return h;
    }
};

// One whole estimation from a fixed seed; returns the peak of the heap
// memory it held, the sampler object included.
long long estimate(SimulatedSample& data) {
    const long long base = heap_accounting::reset_peak();
    {
        TGenotSample sample(data.phenotypes, &data.alleles, data.sett, '?');
        long seed = -987654;
        (void)ran3(&seed);
        sample.performGibbs();
    }
    return heap_accounting::peak.load() - base;
}

long long update_steps(const settings& s) {
    return static_cast<long long>(s.GibbsBurnIn) +
           static_cast<long long>(s.GibbsNumSamples) * s.GibbsSamplingInterval;
}

} // namespace

static void BM_GibbsDefaultSettings(benchmark::State& state) {
    silentVarnex = 1;
    SimulatedSample data(200);
    long long steps = 0;
    long long peak = 0;
    for (auto _ : state) {
        peak = estimate(data);
        steps += update_steps(data.sett);
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_GibbsDefaultSettings)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Arguments: individuals, samples.
static void BM_GibbsMemory(benchmark::State& state) {
    silentVarnex = 1;
    const int individuals = static_cast<int>(state.range(0));
    SimulatedSample data(individuals);
    data.sett.GibbsBurnIn = 20000;
    data.sett.GibbsSamplingInterval = 10;
    data.sett.GibbsNumSamples = static_cast<int>(state.range(1));
    long long peak = 0;
    for (auto _ : state) {
        peak = estimate(data);
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["bytes_per_individual_locus"] =
        static_cast<double>(peak) / (static_cast<double>(individuals) * kLoci);
}
BENCHMARK(BM_GibbsMemory)
    ->ArgsProduct({{100, 200, 400}, {100, 1000, 10000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
