// Speed and memory of the one-pass EM phase driver on unphased standard
// data, 20 random starts (100 on the HLA-like loci) of at most 1000
// iterations, epsilon 1e-7, no inbreeding, no bootstrap, the tables written
// to the null device. The data sets of independent alleles have locus l with
// 3 + l % 3 equally frequent alleles, each allele of a gamete drawn on its
// own. Counters: "peak_heap_MB", the most heap held during the estimate
// beyond what was held before it; "haplotypes", the compatible haplotypes the
// estimate works on; where R's haplo.stats is installed (Rscript on the
// search path), "haplo_em_s", the time of its haplo.em with as many tries on
// the same genotypes, and "times_haplo_em"; "before_s", the row's time with
// this bench built before the last round of the estimate (the tree as it
// stood before the candidate genotypes were looked up in constant time).
// Targets (bench name):
//  - 100 individuals, 14 loci: within 4x of haplo.em's time and under 100 MB;
//  - 100 individuals, 17 loci: at least 3x faster than before, with at most
//    half the memory; before (on the machine of the measurement, 8 cores
//    shared): 25.1 s and a heap peak of 796 MB, given as "before_s" and
//    "before_peak_heap_MB"; at 14 loci it took 3.1 s and 156 MB;
//  - 1,000 individuals at 11 loci and 10,000 at 8 (most haplotypes shared by
//    many genotypes), and 218 individuals at 3 HLA-like loci of 24, 31 and
//    38 alleles (half the gametes one of 40 common haplotypes, the k-th of
//    weight 0.92^k, the others of independent alleles, allele k of weight
//    0.9^k): at least as fast as before;
//  - 100 individuals at 14 loci of 4 alleles, each gamete the start of one
//    of 12 founder haplotypes and the end of another, joined at one
//    crossover: within 4x of haplo.em's time.
// Measured (CPU seconds, median of three, the bench built on the tree before
// the last round, on the tree after it and on this one, the three started at
// the same moment on the shared machine; heap peaks in MB):
//    row                 before          after last round   now
//    1,000 x 11          12.95 s, 296    20.70 s, 126       4.64 s, 128
//    10,000 x 8          31.9 s, 46      54.5 s, 31         34.5 s, 36
//    HLA-like, 3 loci    48 ms           72 ms              48 ms
//    founders, 14 loci   4.11 s, 179     1.73 s, 87         0.84 s, 89
//    100 x 14            2.66 s, 156     0.54 s, 76         0.44 s, 77
//    100 x 17            22.5 s, 796     3.14 s, 391        3.05 s, 396
// The spread on the shared machine is wide (the 10,000 x 8 row took 29-35 s
// in both builds): the bench before the last round and this one started
// together five times took 30.8 s and 29.8 s there (medians). haplo.em took
// 0.18-0.25 s on the founders' genotypes; the estimate alone took 0.74 s
// (median of five, 3.2x), 0.84 s beside the other two builds. Whole runs
// of the engine (synthetic_runs.py, the clock fixed, the three builds side
// by side, CPU medians) took 2.47 / 9.23 / 1.66 s on em_1000_8, 11.7 /
// 12.7 / 4.0 s on em_1000_11, 33.0 / 70.4 / 31.3 s on em_10k_8 and 4.72 /
// 2.07 / 1.42 s on em_founders_14; a whole run on the founders' genotypes
// stays 6x to 8x haplo.em's time, since the estimate enumerates every
// compatible haplotype (249,432) where haplo.em adds the loci a few at a
// time and drops the unlikely haplotypes on the way, and the numbers the
// estimate prints for a seed are kept: most of an iteration there is the
// two divisions that give each alone genotype's new frequency.
//
// An iteration had become slower with many individuals because it tested
// flags on each side of each genotype (which haplotype sums start or end
// there): where haplotypes are shared by many genotypes those branches went
// either way at random, some 90 million mispredicted branches on 1,000 x 8
// loci and two starts against 5 million before; and taking each phenotype's
// expected copies right after its probabilities made every phenotype wait
// for its division. Now shared haplotypes are summed from zero without a
// test, the probabilities of every phenotype are taken before any expected
// copies, the haplotypes are numbered in the order the genotypes name them
// and the genotypes whose haplotypes are their own take their frequencies
// side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "datamodel/alldb.h"
#include "datamodel/hpopdb.h"
#include "datamodel/phendb.h"
#include "foundation/random.h"
#include "heap_accounting.h"
#include "one_pass_em_bench_support.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

namespace {

constexpr int kIndividuals = 100;
constexpr int kStarts = 20;
constexpr int kHlaStarts = 100;
constexpr double kBefore17LociSeconds = 25.1;
constexpr double kBefore17LociPeakMb = 796.0;
// The rows' times with this bench built before the last round (see above).
constexpr double kBefore1000x11Seconds = 12.95;
constexpr double kBefore10000x8Seconds = 31.9;
constexpr double kBeforeHlaSeconds = 0.048;
constexpr double kBeforeFoundersSeconds = 4.11;

// The alleles of locus l in the data sets of independent alleles.
int alleles_of(int locus) {
    return 3 + locus % 3;
}

// Draws one gamete: an allele number (from 0) per locus.
using GameteDraw = std::function<std::vector<int>(std::mt19937&)>;

// A gamete of independent alleles, each uniform among the locus's alleles.
GameteDraw independent_alleles(int nb_loci) {
    return [nb_loci](std::mt19937& gen) {
        std::vector<int> g;
        for (int l = 0; l < nb_loci; ++l) {
            std::uniform_int_distribution<int> allele(0, alleles_of(l) - 1);
            g.push_back(allele(gen));
        }
        return g;
    };
}

// HLA-like loci: half the gametes are one of 40 common haplotypes (the k-th
// of weight 0.92^k), the others take each allele on its own; allele k of a
// locus weighs 0.9^k.
GameteDraw hla_like(const std::vector<int>& alleles, unsigned seed) {
    auto locus_weights = std::make_shared<std::vector<std::discrete_distribution<int>>>();
    for (const int a : alleles) {
        std::vector<double> w;
        for (int k = 0; k < a; ++k) {
            w.push_back(std::pow(0.9, k));
        }
        locus_weights->emplace_back(w.begin(), w.end());
    }
    auto common = std::make_shared<std::vector<std::vector<int>>>();
    std::mt19937 gen(seed);
    for (int c = 0; c < 40; ++c) {
        std::vector<int> h;
        for (auto& d : *locus_weights) {
            h.push_back(d(gen));
        }
        common->push_back(h);
    }
    std::vector<double> cw;
    for (int k = 0; k < 40; ++k) {
        cw.push_back(std::pow(0.92, k));
    }
    auto pick_common = std::make_shared<std::discrete_distribution<int>>(cw.begin(), cw.end());
    return [locus_weights, common, pick_common](std::mt19937& g) {
        if (std::uniform_real_distribution<double>(0.0, 1.0)(g) < 0.5) {
            return (*common)[static_cast<std::size_t>((*pick_common)(g))];
        }
        std::vector<int> h;
        for (auto& d : *locus_weights) {
            h.push_back(d(g));
        }
        return h;
    };
}

// Loci of 4 alleles; a gamete is the start of one of `founders` founder
// haplotypes and the end of another, joined at one crossover.
GameteDraw founder_crossovers(int nb_loci, int founders, unsigned seed) {
    auto bases = std::make_shared<std::vector<std::vector<int>>>();
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> allele(0, 3);
    for (int f = 0; f < founders; ++f) {
        std::vector<int> h;
        for (int l = 0; l < nb_loci; ++l) {
            h.push_back(allele(gen));
        }
        bases->push_back(h);
    }
    return [bases, nb_loci, founders](std::mt19937& g) {
        std::uniform_int_distribution<int> founder(0, founders - 1);
        std::uniform_int_distribution<int> cut(1, nb_loci - 1);
        const std::vector<int>& a = (*bases)[static_cast<std::size_t>(founder(g))];
        const std::vector<int>& b = (*bases)[static_cast<std::size_t>(founder(g))];
        const int c = cut(g);
        std::vector<int> h(a.begin(), a.begin() + c);
        h.insert(h.end(), b.begin() + c, b.end());
        return h;
    };
}

struct UnphasedSample {
    // `individuals` of standard data at loci of the given numbers of
    // alleles, their two gametes drawn by `draw` from a stream seeded `seed`.
    UnphasedSample(const std::vector<int>& alleles_per_locus, int individuals, unsigned seed,
                   const GameteDraw& draw) {
        std::mt19937 gen(seed);
        const int nb_loci = static_cast<int>(alleles_per_locus.size());
        for (int l = 0; l < nb_loci; ++l) {
            for (int a = 0; a < alleles_per_locus[static_cast<std::size_t>(l)]; ++a) {
                (void)alleles.InsertAllPos(
                    l,
                    my_string(("L" + std::to_string(l + 1) + "_" + std::to_string(a + 1)).c_str()),
                    0.0);
            }
        }
        pop.sample_alleles = &alleles;
        for (int i = 0; i < individuals; ++i) {
            std::vector<int> rows[2];
            TPopHaplotype gametes[2];
            for (int g = 0; g < 2; ++g) {
                rows[g] = draw(gen);
                for (int l = 0; l < nb_loci; ++l) {
                    gametes[g].add_allele(alleles(l, rows[g][static_cast<std::size_t>(l)]));
                }
            }
            genotypes.push_back({rows[0], rows[1]});
            auto* p = new TPhenotype(my_string(("ind" + std::to_string(i)).c_str()), 1.0);
            p->set_pseudo_hapl(gametes[0], 0);
            p->set_pseudo_hapl(gametes[1], 1);
            pop.sample_genotypes.Add(p);
        }
        pop.sample_size = 2.0 * individuals;
    }

    // The genotypes as haplo.em reads them: a row per individual, the two
    // alleles of each locus side by side, numbered from 1.
    void write_table(const std::string& path) const {
        std::ofstream out(path);
        for (const auto& g : genotypes) {
            for (std::size_t l = 0; l < g[0].size(); ++l) {
                out << g[0][l] + 1 << " " << g[1][l] + 1 << " ";
            }
            out << "\n";
        }
    }

    TAlleleDB alleles;
    PopGenetics pop;
    std::vector<std::vector<std::vector<int>>> genotypes;
};

// The loci of the data sets of independent alleles: locus l with
// 3 + l % 3 alleles.
std::vector<int> independent_loci(int nb_loci) {
    std::vector<int> alleles_per_locus;
    for (int l = 0; l < nb_loci; ++l) {
        alleles_per_locus.push_back(alleles_of(l));
    }
    return alleles_per_locus;
}

// haplo.em's time in seconds on the table, 0 when R or haplo.stats is missing.
double haplo_em_seconds(const UnphasedSample& sample, int starts) {
    if (std::system("command -v Rscript > /dev/null 2>&1") != 0) {
        return 0.0;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("scaling_em_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string table = (dir / "genotypes.txt").string();
    const std::string script = (dir / "haplo_em.R").string();
    sample.write_table(table);
    std::ofstream(script) << "suppressMessages(library(haplo.stats))\n"
                          << "g <- as.matrix(read.table(\"" << table << "\"))\n"
                          << "t <- system.time(haplo.em(geno = g, control = "
                          << "haplo.em.control(n.try = " << starts << ")))\n"
                          << "cat(t[[\"elapsed\"]], \"\\n\")\n";
    double seconds = 0.0;
    if (FILE* r = popen(("Rscript " + script + " 2> /dev/null").c_str(), "r")) {
        if (std::fscanf(r, "%lf", &seconds) != 1) {
            seconds = 0.0;
        }
        (void)pclose(r);
    }
    std::filesystem::remove_all(dir);
    return seconds;
}

// The estimate from `starts` random starts, timed; with `haplo_em`, the
// time of haplo.em with as many tries on the same genotypes. Counters: the
// heap peak, the haplotypes, haplo.em's time and the ratio to it, and the
// time of this bench built before the last round of the estimate
// ("before_s", 0 where none was measured).
void run_one_pass(benchmark::State& state, UnphasedSample& sample, int starts, bool haplo_em,
                  double before_seconds = 0.0) {
    silentVarnex = 1;
    std::fstream discard("/dev/null", std::ios::out);
    settings run;
    one_pass_em_settings(run, discard, starts, 0);
    long long peak = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        sample.pop.em_haplotypes.empty();
        for (TPhenotype* p : sample.pop.sample_genotypes) {
            p->kill_gen_list();
        }
        long seed = -12345;
        (void)ran3(&seed);
        const long long before = heap_accounting::reset_peak();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sample.pop.comp_gam_phase_EM(run));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = heap_accounting::peak.load() - before;
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["haplotypes"] = sample.pop.em_haplotypes.nb_haplotypes();
    if (haplo_em) {
        const double reference = haplo_em_seconds(sample, starts);
        state.counters["haplo_em_s"] = reference;
        state.counters["times_haplo_em"] = reference > 0.0 ? seconds / reference : 0.0;
    }
    if (before_seconds > 0.0) {
        state.counters["before_s"] = before_seconds;
    }
}

void run_independent(benchmark::State& state, int nb_loci, int individuals, int starts,
                     bool haplo_em, double before_seconds = 0.0) {
    const unsigned seed = individuals == kIndividuals
                              ? 5620U + static_cast<unsigned>(nb_loci)
                              : 5620U + static_cast<unsigned>(nb_loci + individuals);
    UnphasedSample sample(independent_loci(nb_loci), individuals, seed,
                          independent_alleles(nb_loci));
    run_one_pass(state, sample, starts, haplo_em, before_seconds);
}

void BM_OnePassEm14Loci_target_within_4x_haplo_em_under_100MB(benchmark::State& state) {
    run_independent(state, 14, kIndividuals, kStarts, true);
}

void BM_OnePassEm17Loci_target_3x_faster_half_memory_of_before(benchmark::State& state) {
    run_independent(state, 17, kIndividuals, kStarts, false);
    state.counters["before_s"] = kBefore17LociSeconds;
    state.counters["before_peak_heap_MB"] = kBefore17LociPeakMb;
}

void BM_OnePassEm1000Individuals11Loci_target_as_fast_as_before(benchmark::State& state) {
    run_independent(state, 11, 1000, kStarts, false, kBefore1000x11Seconds);
}

void BM_OnePassEm10000Individuals8Loci_target_as_fast_as_before(benchmark::State& state) {
    run_independent(state, 8, 10000, kStarts, false, kBefore10000x8Seconds);
}

void BM_OnePassEmHlaLike3Loci_target_as_fast_as_before(benchmark::State& state) {
    const std::vector<int> alleles = {24, 31, 38};
    UnphasedSample sample(alleles, 218, 5625U, hla_like(alleles, 5626U));
    run_one_pass(state, sample, kHlaStarts, false, kBeforeHlaSeconds);
}

void BM_OnePassEmFounders14Loci_target_within_4x_haplo_em(benchmark::State& state) {
    UnphasedSample sample(std::vector<int>(14, 4), kIndividuals, 5627U,
                          founder_crossovers(14, 12, 5628U));
    run_one_pass(state, sample, kStarts, true, kBeforeFoundersSeconds);
}

} // namespace

BENCHMARK(BM_OnePassEm14Loci_target_within_4x_haplo_em_under_100MB)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OnePassEm17Loci_target_3x_faster_half_memory_of_before)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OnePassEm1000Individuals11Loci_target_as_fast_as_before)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OnePassEm10000Individuals8Loci_target_as_fast_as_before)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OnePassEmHlaLike3Loci_target_as_fast_as_before)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassEmFounders14Loci_target_within_4x_haplo_em)
    ->Iterations(3)
    ->Unit(benchmark::kSecond);
