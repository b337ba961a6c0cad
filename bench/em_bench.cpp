// Speed and memory of the EM estimate of haplotype frequencies with
// inbreeding on a simulated sample of 220 unphased individuals, each gamete
// drawn allele by allele (allele k of a locus with weight 0.75^k), fixed
// seeds throughout.
//  - BM_EmElevenLoci: 11 loci of 5, 8, 10, 12, 15, 20, 18, 6, 9, 14 and 11
//    alleles (about 2·10^11 allele combinations, some 90,000 compatible
//    genotypes): building the genotypes and 50 random starts of at most
//    1000 iterations, epsilon 1e-7; without inbreeding and with F estimated.
//    Counters: genotypes, haplotypes, the best log-likelihood and the peak
//    resident memory of the process (MB).
//  - BM_EmThreeLoci: the first three of these loci, 10 random starts.
//  - BM_OnePassDriverElevenLoci: the one-pass EM phase driver of the sample
//    on the eleven loci (50 starts, F estimated, no bootstrap), its tables
//    written to a discarding stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hpopdb.h"
#include "datamodel/phendb.h"
#include "foundation/random.h"
#include "one_pass_em_bench_support.h"
#include "popgen/popgen.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

const std::vector<int> kAllelesPerLocus = {5, 8, 10, 12, 15, 20, 18, 6, 9, 14, 11};
constexpr int kIndividuals = 220;
constexpr double kAlleleWeightRatio = 0.75;

// The peak resident memory of the process in MB (VmHWM), 0 when unknown.
double peak_resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

// A sample of kIndividuals unphased individuals over the first nb_loci loci.
struct SimulatedSample {
    TAlleleDB alleles;
    PopGenetics pop;

    explicit SimulatedSample(int nb_loci) {
        std::mt19937 rng(20240611U);
        std::vector<std::discrete_distribution<int>> draw;
        for (int l = 0; l < nb_loci; ++l) {
            std::vector<double> weights;
            for (int k = 0; k < kAllelesPerLocus[static_cast<size_t>(l)]; ++k) {
                (void)alleles.InsertAllPos(l, my_string(std::to_string(k + 1).c_str()), 0.0);
                weights.push_back(std::pow(kAlleleWeightRatio, k));
            }
            draw.emplace_back(weights.begin(), weights.end());
        }
        pop.sample_alleles = &alleles;
        for (int i = 0; i < kIndividuals; ++i) {
            TPopHaplotype gametes[2];
            for (TPopHaplotype& g : gametes) {
                for (int l = 0; l < nb_loci; ++l) {
                    g.add_allele(alleles(l, draw[static_cast<size_t>(l)](rng)));
                }
            }
            auto* p = new TPhenotype(my_string("ind"), 1.0);
            p->set_pseudo_hapl(gametes[0], 0);
            p->set_pseudo_hapl(gametes[1], 1);
            pop.sample_genotypes.Add(p);
        }
        pop.sample_size = 2.0 * kIndividuals;
    }
};

// One whole estimate per benchmark iteration, on a fresh copy of the
// phenotypes and an empty haplotype database.
void run_estimate(benchmark::State& state, int nb_loci, int starts, int inbreeding) {
    silentVarnex = 1;
    SimulatedSample sample(nb_loci);
    settings run;
    double ln_l = 0.0;
    double genotypes = 0.0;
    double haplotypes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        TPhenDB phenotypes(sample.pop.sample_genotypes);
        TPopHaploDB db;
        long seed = -12345;
        (void)ran3(&seed);
        int nb_maxima = 0;
        double coefficient = 0.0;
        state.ResumeTiming();
        ln_l = sample.pop.calc_ML_hapl_freq_hill95_LD(phenotypes, db, run, nb_maxima, inbreeding,
                                                      coefficient, nullptr, nullptr, 0, starts,
                                                      1000, 1e-7);
        state.PauseTiming();
        genotypes = 0.0;
        for (const TPhenotype* p : phenotypes) {
            genotypes += p->genot_real_count();
        }
        haplotypes = db.nb_haplotypes();
        state.ResumeTiming();
    }
    state.counters["genotypes"] = genotypes;
    state.counters["haplotypes"] = haplotypes;
    state.counters["lnL"] = ln_l;
    state.counters["peak_rss_MB"] = peak_resident_mb();
}

void BM_EmElevenLoci(benchmark::State& state) {
    run_estimate(state, 11, 50, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_EmElevenLoci)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EmThreeLoci(benchmark::State& state) {
    run_estimate(state, 3, 10, 0);
}
BENCHMARK(BM_EmThreeLoci)->Unit(benchmark::kMillisecond);

void BM_OnePassDriverElevenLoci(benchmark::State& state) {
    silentVarnex = 1;
    SimulatedSample sample(11);
    std::fstream discard("/dev/null", std::ios::out);
    settings run;
    one_pass_em_settings(run, discard, 50, 1);
    for (auto _ : state) {
        long seed = -12345;
        (void)ran3(&seed);
        benchmark::DoNotOptimize(sample.pop.comp_gam_phase_EM(run));
    }
    state.counters["haplotypes"] = sample.pop.em_haplotypes.nb_haplotypes();
    state.counters["lnL"] = sample.pop.sample_genotypes.ln_likelihood();
    state.counters["peak_rss_MB"] = peak_resident_mb();
}
BENCHMARK(BM_OnePassDriverElevenLoci)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
