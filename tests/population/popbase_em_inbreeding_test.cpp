#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "population/inbreeding_secant.h"
#include "population/plain_em.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/random_stream.h"
#include "support/reports.h"

namespace {

constexpr const char* kPlace = "Population::calc_ML_hapl_freq_hill95_LD()";
constexpr int kZeroProbability = 117; // a phenotype has zero probability
constexpr int kNumericalError = 105;

// Allele names of one phenotype: two pseudo-haplotypes over the same loci.
struct Individual {
    std::vector<const char*> first;
    std::vector<const char*> second;
    double count = 1.0;
};

// A sample of unphased individuals and the settings of one estimate, with
// the estimator's arguments as members (defaults: no inbreeding, no
// reference, no compaction, 20 starts, 5000 iterations, epsilon 1e-12).
struct EmCase {
    TAlleleDB alleles;
    Population pop;
    settings run;
    TPopHaploDB haplotypes;
    int nb_maxima = -1;
    int inbreeding = 0;
    double coefficient = 0.0;
    int compaction = 0;
    int starts = 20;
    int iterations = 5000;
    double epsilon = 1e-12;
    char silent_before = silentVarnex;

    EmCase(const AlleleNames& loci, const std::vector<Individual>& sample)
        : alleles(allele_db(loci)) {
        silentVarnex = 1;
        pop.sample_alleles = &alleles;
        for (const Individual& i : sample) {
            add(i);
        }
        seed_stream(-4321);
    }
    EmCase(const EmCase&) = delete;
    EmCase& operator=(const EmCase&) = delete;
    ~EmCase() { silentVarnex = silent_before; }

    void add(const Individual& i) {
        pop.sample_genotypes.Add(
            new TPhenotype(phenotype_of(alleles, i.first, i.second, "ind", i.count)));
        pop.sample_size += 2.0 * i.count;
    }

    double estimate(TPopHaploDB* reference = nullptr, int* reference_loci = nullptr) {
        return pop.calc_ML_hapl_freq_hill95_LD(pop.sample_genotypes, haplotypes, run, nb_maxima,
                                               inbreeding, coefficient, reference, reference_loci,
                                               compaction, starts, iterations, epsilon);
    }

    // The estimated frequency of the haplotype of these allele names (0 when absent).
    double freq(const std::vector<const char*>& names) const {
        const TPopHaplotype* h = haplotypes.find(haplotype_of(alleles, names));
        return h != nullptr ? h->freq() : 0.0;
    }
    double freq_sum() const {
        double sum = 0.0;
        for (int k = 0; k < haplotypes.nb_haplotypes(); ++k) {
            sum += haplotypes[k]->freq();
        }
        return sum;
    }
};

// ---- An independent likelihood: haplotypes as allele-index vectors ----

using Haplo = std::vector<int>;

// A phenotype as two allele-index vectors and its count.
struct IndexedIndividual {
    Haplo first;
    Haplo second;
    double count;
};

// The unordered haplotype pairs of an individual's phase resolutions (the
// phase at its first heterozygous locus fixed).
std::vector<std::pair<Haplo, Haplo>> resolutions(const IndexedIndividual& ind) {
    std::vector<size_t> het;
    for (size_t l = 0; l < ind.first.size(); ++l) {
        if (ind.first[l] != ind.second[l]) {
            het.push_back(l);
        }
    }
    const size_t count = het.size() <= 1 ? 1 : size_t{1} << (het.size() - 1);
    std::vector<std::pair<Haplo, Haplo>> out;
    for (size_t r = 0; r < count; ++r) {
        Haplo a = ind.first;
        Haplo b = ind.second;
        for (size_t k = 1; k < het.size(); ++k) {
            if ((r >> (k - 1)) & 1U) {
                std::swap(a[het[k]], b[het[k]]);
            }
        }
        out.emplace_back(a, b);
    }
    return out;
}

// ln L of unphased individuals for haplotype frequencies f (no inbreeding):
// each individual's probability sums over its phase resolutions p² for a
// haplotype paired with itself and 2·p·q otherwise.
double ln_likelihood(const std::vector<IndexedIndividual>& sample,
                     const std::map<Haplo, double>& f) {
    auto freq_of = [&f](const Haplo& h) {
        const auto it = f.find(h);
        return it == f.end() ? 0.0 : it->second;
    };
    double sum = 0.0;
    for (const IndexedIndividual& ind : sample) {
        double p = 0.0;
        for (const auto& [a, b] : resolutions(ind)) {
            p += a == b ? freq_of(a) * freq_of(b) : 2.0 * freq_of(a) * freq_of(b);
        }
        sum += ind.count * std::log(p);
    }
    return sum;
}

// The haplotype frequencies of an estimate, as allele-index vectors.
std::map<Haplo, double> estimated(const EmCase& c) {
    std::map<Haplo, double> f;
    for (int k = 0; k < c.haplotypes.nb_haplotypes(); ++k) {
        const TPopHaplotype* h = c.haplotypes[k];
        Haplo key;
        for (int l = 0; l < h->nb_loci(); ++l) {
            key.push_back((*c.alleles[l]).get_allele_index((*h)[l]));
        }
        f[key] += h->freq();
    }
    return f;
}

// Golden-section search of the maximum of a unimodal function on [a, b].
double golden_max(const std::function<double(double)>& g, double a, double b) {
    const double r = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = b - r * (b - a);
    double x2 = a + r * (b - a);
    double g1 = g(x1);
    double g2 = g(x2);
    while (b - a > 1e-12) {
        if (g1 < g2) {
            a = x1;
            x1 = x2;
            g1 = g2;
            x2 = a + r * (b - a);
            g2 = g(x2);
        } else {
            b = x2;
            x2 = x1;
            g2 = g1;
            x1 = b - r * (b - a);
            g1 = g(x1);
        }
    }
    return (a + b) / 2.0;
}

// The largest ln L over the whole haplotype space (every combination of the
// alleles, present in the sample or not), by moving frequency between pairs
// of haplotypes in shrinking steps while the likelihood grows, from several
// random points.
double brute_force_max(const std::vector<IndexedIndividual>& sample,
                       const std::vector<int>& nb_alleles, std::mt19937& rng) {
    std::vector<Haplo> space(1);
    for (const int k : nb_alleles) {
        std::vector<Haplo> longer;
        for (const Haplo& h : space) {
            for (int a = 0; a < k; ++a) {
                Haplo e = h;
                e.push_back(a);
                longer.push_back(e);
            }
        }
        space = longer;
    }
    const size_t n = space.size();
    auto index_of = [&space](const Haplo& h) {
        return static_cast<size_t>(std::find(space.begin(), space.end(), h) - space.begin());
    };
    // Per individual: its count and the terms (i, j, factor) of its probability.
    struct Term {
        size_t i;
        size_t j;
        double factor;
    };
    std::vector<std::pair<double, std::vector<Term>>> terms;
    for (const IndexedIndividual& ind : sample) {
        std::vector<Term> t;
        for (const auto& [a, b] : resolutions(ind)) {
            t.push_back({index_of(a), index_of(b), a == b ? 1.0 : 2.0});
        }
        terms.emplace_back(ind.count, t);
    }
    auto ln_l = [&terms](const std::vector<double>& f) {
        double sum = 0.0;
        for (const auto& [count, t] : terms) {
            double p = 0.0;
            for (const Term& term : t) {
                p += term.factor * f[term.i] * f[term.j];
            }
            sum += count * std::log(p);
        }
        return sum;
    };

    double best = -1e300;
    std::uniform_real_distribution<double> u(0.1, 1.0);
    for (int restart = 0; restart < 6; ++restart) {
        std::vector<double> f(n);
        double total = 0.0;
        for (double& v : f) {
            total += v = u(rng);
        }
        for (double& v : f) {
            v /= total;
        }
        double current = ln_l(f);
        for (double step = 0.25; step > 1e-11; step /= 2.0) {
            for (bool moved = true; moved;) {
                moved = false;
                for (size_t from = 0; from < n; ++from) {
                    for (size_t to = 0; to < n; ++to) {
                        const double d = std::min(step, f[from]);
                        if (from == to || d <= 0.0) {
                            continue;
                        }
                        f[from] -= d;
                        f[to] += d;
                        const double next = ln_l(f);
                        if (next > current) {
                            current = next;
                            moved = true;
                        } else {
                            f[from] += d;
                            f[to] -= d;
                        }
                    }
                }
            }
        }
        best = std::max(best, current);
    }
    return best;
}

} // namespace

TEST(EmInbreeding, BiallelicLocusWithHeterozygoteDeficitEstimatesF) {
    // 30 AA, 20 Aa, 50 aa: p(A) = 80 / 200 = 0.4 from the allele counts;
    // F = 1 - H_obs / 2pq = 1 - 0.2 / 0.48 = 7/12; the fitted genotype shares
    // are the observed ones, so ln L = 30 ln 0.3 + 20 ln 0.2 + 50 ln 0.5.
    EmCase c({{"A", "a"}}, {{{"A"}, {"A"}, 30.0}, {{"A"}, {"a"}, 20.0}, {{"a"}, {"a"}, 50.0}});
    c.inbreeding = 1;
    const double expected_ln_l = 30.0 * std::log(0.3) + 20.0 * std::log(0.2) + 50.0 * std::log(0.5);
    const double ln_l = c.estimate();
    EXPECT_NEAR(ln_l, expected_ln_l, 1e-8);
    EXPECT_NEAR(c.freq({"A"}), 0.4, 1e-7);
    EXPECT_NEAR(c.freq({"a"}), 0.6, 1e-7);
    EXPECT_NEAR(c.coefficient, 7.0 / 12.0, 1e-7);
    EXPECT_EQ(c.nb_maxima, 1);

    // The phenotypes hold the returned estimate: its F, its log-likelihood,
    // and genotype probabilities (1 - F)p² + Fp and 2(1 - F)pq of the
    // returned frequencies.
    TPhenDB& phen = c.pop.sample_genotypes;
    EXPECT_EQ(phen.inbreeding_coeff(), c.coefficient);
    EXPECT_EQ(phen.ln_likelihood(), ln_l);
    const double F = c.coefficient;
    const double p = c.freq({"A"});
    const double q = c.freq({"a"});
    EXPECT_EQ(phen[0]->genotype(0)->freq(), (1.0 - F) * p * p + F * p);
    EXPECT_EQ(phen[0]->phen_proba(), (1.0 - F) * p * p + F * p);
    EXPECT_EQ(phen[1]->phen_proba(), 2.0 * (1.0 - F) * p * q);
    EXPECT_NEAR(phen[1]->phen_proba(), 0.2, 1e-7);
}

TEST(EmInbreeding, TwoLociWithDoubleHeterozygotes) {
    // Every individual but the double heterozygotes has a known phase; with
    // the allele frequencies at their counts, ln L depends on the AB share x
    // only (Ab = pA - x, aB = pB - x, ab = 1 - pA - pB + x).
    const std::vector<Individual> sample = {
        {{"A", "B"}, {"A", "B"}, 8.0},  {{"a", "b"}, {"a", "b"}, 5.0},
        {{"A", "B"}, {"a", "b"}, 10.0}, {{"A", "b"}, {"A", "b"}, 2.0},
        {{"a", "B"}, {"a", "b"}, 4.0},  {{"A", "B"}, {"A", "b"}, 3.0},
        {{"A", "b"}, {"a", "b"}, 3.0}};
    EmCase c({{"A", "a"}, {"B", "b"}}, sample);
    const double ln_l = c.estimate();

    double copies_a = 0.0;
    double copies_b = 0.0;
    double n = 0.0;
    std::vector<IndexedIndividual> indexed;
    for (const Individual& i : sample) {
        auto index = [](const std::vector<const char*>& h) {
            return Haplo{h[0][0] == 'A' ? 0 : 1, h[1][0] == 'B' ? 0 : 1};
        };
        indexed.push_back({index(i.first), index(i.second), i.count});
        copies_a += i.count * ((i.first[0][0] == 'A') + (i.second[0][0] == 'A'));
        copies_b += i.count * ((i.first[1][0] == 'B') + (i.second[1][0] == 'B'));
        n += i.count;
    }
    const double pa = copies_a / (2.0 * n);
    const double pb = copies_b / (2.0 * n);
    auto ln_l_of = [&](double x) {
        return ln_likelihood(
            indexed,
            {{{0, 0}, x}, {{0, 1}, pa - x}, {{1, 0}, pb - x}, {{1, 1}, 1.0 - pa - pb + x}});
    };
    const double low = std::max(0.0, pa + pb - 1.0) + 1e-12;
    const double high = std::min(pa, pb) - 1e-12;
    // The likelihood is unimodal in x: find its region on a grid, then refine.
    double grid_best = low;
    for (int k = 0; k <= 1000; ++k) {
        const double x = low + (high - low) * k / 1000.0;
        if (ln_l_of(x) > ln_l_of(grid_best)) {
            grid_best = x;
        }
    }
    const double step = (high - low) / 1000.0;
    const double x =
        golden_max(ln_l_of, std::max(low, grid_best - step), std::min(high, grid_best + step));

    EXPECT_NEAR(ln_l, ln_l_of(x), 1e-8);
    EXPECT_NEAR(c.freq({"A", "B"}), x, 1e-6);
    EXPECT_NEAR(c.freq({"A", "b"}), pa - x, 1e-6);
    EXPECT_NEAR(c.freq({"a", "B"}), pb - x, 1e-6);
    EXPECT_NEAR(c.freq({"a", "b"}), 1.0 - pa - pb + x, 1e-6);
    EXPECT_NEAR(c.freq_sum(), 1.0, 1e-12);
}

TEST(EmInbreeding, TinyRandomSamplesAgainstBruteForce) {
    const struct {
        unsigned seed;
        std::vector<int> nb_alleles;
        int individuals;
    } rows[] = {
        {11, {2, 2}, 8}, {12, {3, 2}, 7}, {13, {2, 2, 2}, 6}, {14, {3, 3}, 6}, {15, {2, 3, 2}, 5}};
    const char* names[] = {"a", "b", "c"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seed);
        std::mt19937 rng(row.seed);
        AlleleNames loci;
        for (const int k : row.nb_alleles) {
            loci.emplace_back(names, names + k);
        }
        std::vector<Individual> sample;
        std::vector<IndexedIndividual> indexed;
        for (int i = 0; i < row.individuals; ++i) {
            Individual ind;
            IndexedIndividual idx;
            for (const int k : row.nb_alleles) {
                std::uniform_int_distribution<int> pick(0, k - 1);
                const int a = pick(rng);
                const int b = pick(rng);
                ind.first.push_back(names[a]);
                ind.second.push_back(names[b]);
                idx.first.push_back(a);
                idx.second.push_back(b);
            }
            idx.count = 1.0;
            sample.push_back(ind);
            indexed.push_back(idx);
        }
        EmCase c(loci, sample);
        c.starts = 50;
        const double ln_l = c.estimate();
        const double best = brute_force_max(indexed, row.nb_alleles, rng);
        EXPECT_NEAR(ln_l, best, 1e-6);
        // The returned log-likelihood is that of the returned frequencies.
        EXPECT_NEAR(ln_likelihood(indexed, estimated(c)), ln_l, 1e-9);
        EXPECT_NEAR(c.freq_sum(), 1.0, 1e-12);
    }
}

// One step of the estimator's map, worked out here on allele-index vectors:
// from frequencies f and coefficient F, the expected identical-by-descent
// individuals S of the homozygous individuals (n F / ((1 - F) p + F) each),
// F' = S / N when F is estimated, the genotype probabilities under F' (a
// homozygote (1 - F') p^2 + F' p, a heterozygote 2 (1 - F') p q), and the new
// frequencies (expected copies less the identical-by-descent ones) / (2 N -
// S).
std::map<Haplo, double> em_step(const std::vector<IndexedIndividual>& sample,
                                const std::map<Haplo, double>& f, double& F, bool estimate_f) {
    auto freq_of = [&f](const Haplo& h) {
        const auto it = f.find(h);
        return it == f.end() ? 0.0 : it->second;
    };
    double N = 0.0;
    double S = 0.0;
    std::map<Haplo, double> ibd;
    for (const IndexedIndividual& ind : sample) {
        N += ind.count;
        if (ind.first == ind.second) {
            const double d = ind.count * F / ((1.0 - F) * freq_of(ind.first) + F);
            ibd[ind.first] += d;
            S += d;
        }
    }
    const double F_next = estimate_f ? S / N : F;
    std::map<Haplo, double> copies;
    for (const IndexedIndividual& ind : sample) {
        const auto pairs = resolutions(ind);
        std::vector<double> p;
        double total = 0.0;
        for (const auto& [a, b] : pairs) {
            p.push_back(a == b ? (1.0 - F_next) * freq_of(a) * freq_of(a) + F_next * freq_of(a)
                               : 2.0 * (1.0 - F_next) * freq_of(a) * freq_of(b));
            total += p.back();
        }
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            copies[pairs[k].first] += ind.count * p[k] / total;
            copies[pairs[k].second] += ind.count * p[k] / total;
        }
    }
    std::map<Haplo, double> next;
    for (const auto& [h, c] : copies) {
        next[h] = (c - ibd[h]) / (2.0 * N - S);
    }
    F = F_next;
    return next;
}

// A sample given as pairs of allele-index haplotypes: the individuals as the
// estimator reads them (allele k named names[k]) and as the map above
// reads them.
struct PairedSample {
    explicit PairedSample(const char* const* allele_names) : names(allele_names) {}

    void add(const Haplo& x, const Haplo& y, double count) {
        Individual ind;
        for (std::size_t l = 0; l < x.size(); ++l) {
            ind.first.push_back(names[x[l]]);
            ind.second.push_back(names[y[l]]);
        }
        ind.count = count;
        sample.push_back(ind);
        indexed.push_back({x, y, count});
    }

    const char* const* names;
    std::vector<Individual> sample;
    std::vector<IndexedIndividual> indexed;
};

// Individuals heterozygous at all of seven loci, each with alleles of its
// own (64 genotypes whose haplotypes belong to them alone, in blocks), and
// homozygous and once-heterozygous individuals whose haplotypes are some of
// theirs (so that some of their blocks share haplotypes): the estimate is a
// fixed point of the map worked out above, without and with the inbreeding
// coefficient estimated, and its log-likelihood is that of its frequencies.
TEST(EmInbreeding, OwnAndSharedHaplotypesGiveAFixedPointOfTheMap) {
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    constexpr int kLoci = 7;
    AlleleNames loci(kLoci, std::vector<const char*>(names, names + 6));
    PairedSample paired(names);
    std::vector<Individual>& sample = paired.sample;
    std::vector<IndexedIndividual>& indexed = paired.indexed;
    for (int i = 0; i < 3; ++i) {
        paired.add(Haplo(kLoci, 2 * i), Haplo(kLoci, 2 * i + 1), 1.0);
    }
    paired.add(Haplo(kLoci, 0), Haplo(kLoci, 0), 3.0);
    paired.add({2, 3, 2, 3, 2, 3, 2}, {2, 3, 2, 3, 2, 3, 3}, 2.0);
    paired.add({4, 4, 5, 5, 4, 4, 5}, {4, 4, 5, 5, 4, 4, 5}, 1.0);
    for (const int inbreeding : {0, 1}) {
        SCOPED_TRACE(inbreeding);
        EmCase c(loci, sample);
        c.inbreeding = inbreeding;
        c.starts = 3;
        c.iterations = 100000;
        c.epsilon = 1e-13;
        const double ln_l = c.estimate();
        const std::map<Haplo, double> f = estimated(c);
        double F = c.pop.sample_genotypes.inbreeding_coeff();
        const double F_before = F;
        const std::map<Haplo, double> next = em_step(indexed, f, F, inbreeding != 0);
        EXPECT_NEAR(F, F_before, 1e-9);
        ASSERT_EQ(next.size(), f.size());
        for (const auto& [h, x] : f) {
            EXPECT_NEAR(next.at(h), x, 1e-9);
        }
        EXPECT_NEAR(c.freq_sum(), 1.0, 1e-12);
        if (inbreeding == 0) {
            EXPECT_NEAR(ln_likelihood(indexed, f), ln_l, 1e-9);
        } else {
            EXPECT_GT(F, 0.0); // the homozygotes outnumber what F = 0 expects
        }
    }
}

// Starts of a few iterations, against the map worked out above from the
// same starts: a start's weights 1 + 1000 u are drawn for the haplotypes in
// list order, then F = u / 3 when it is estimated; with the
// Hardy-Weinberg-disequilibrium form, each iteration first solves F by
// secant steps over the homozygotes' haplotypes in list order. Of two
// starts, the one whose last E-step gave the larger likelihood is kept. The
// sample mixes a small heterozygote listed first, individuals heterozygous
// at six and at five loci with alleles of their own (32 and 16 genotypes
// whose haplotypes are their own, but for two of the 32 whose haplotypes a
// once-heterozygous individual shares), one at four loci (8 such
// genotypes), smaller heterozygotes and homozygotes.
TEST(EmInbreeding, StartsFollowTheMapFromTheirDrawnFrequencies) {
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    constexpr int kLoci = 6;
    AlleleNames loci(kLoci, std::vector<const char*>(names, names + 8));
    PairedSample paired(names);
    std::vector<Individual>& sample = paired.sample;
    std::vector<IndexedIndividual>& indexed = paired.indexed;
    paired.add({0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1}, 2.0);
    paired.add({2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3}, 1.0);
    paired.add({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 3.0);
    paired.add({4, 4, 4, 4, 4, 0}, {5, 5, 5, 5, 5, 0}, 1.0);
    paired.add({6, 6, 6, 6, 0, 0}, {7, 7, 7, 7, 0, 0}, 1.0);
    paired.add({2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 3}, 1.0);
    paired.add({0, 1, 0, 1, 0, 0}, {1, 0, 1, 0, 0, 0}, 1.0);
    paired.add({1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, 2.0);
    paired.add({0, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 1}, 1.0);
    double individuals = 0.0;
    std::map<Haplo, double> homozygotes;
    for (const IndexedIndividual& ind : indexed) {
        individuals += ind.count;
        if (ind.first == ind.second) {
            homozygotes[ind.first] += ind.count;
        }
    }
    constexpr long kSeed = -2468;
    constexpr int kIterations = 4;
    const struct {
        int inbreeding;
        bool hardy_weinberg_disequilibrium;
        int starts;
    } rows[] = {{0, false, 2}, {1, false, 1}, {1, true, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.inbreeding + 2 * row.hardy_weinberg_disequilibrium);
        EmCase c(loci, sample);
        c.inbreeding = row.inbreeding;
        c.starts = row.starts;
        c.iterations = kIterations;
        c.epsilon = 0.0; // no iteration converges
        seed_stream(kSeed);
        if (row.hardy_weinberg_disequilibrium) {
            (void)c.pop.calc_ML_hapl_freq_HWD_LD(c.pop.sample_genotypes, c.haplotypes, c.run,
                                                 c.nb_maxima, c.inbreeding, c.coefficient, 0,
                                                 row.starts, kIterations, 0.0);
        } else {
            (void)c.estimate();
        }
        const std::map<Haplo, double> estimate = estimated(c);
        // The haplotypes in the database's list order.
        std::vector<Haplo> list;
        for (int k = 0; k < c.haplotypes.nb_haplotypes(); ++k) {
            const TPopHaplotype* h = c.haplotypes[k];
            Haplo key;
            for (int l = 0; l < h->nb_loci(); ++l) {
                key.push_back((*c.alleles[l]).get_allele_index((*h)[l]));
            }
            list.push_back(key);
        }
        const std::size_t draws = list.size() + (row.inbreeding != 0 ? 1 : 0);
        const std::vector<double> u = record_draws(kSeed, static_cast<int>(draws) * row.starts);
        std::map<Haplo, double> best;
        double best_ln_l = -1e300;
        double best_f = 0.0;
        for (int start = 0; start < row.starts; ++start) {
            const double* v = u.data() + static_cast<std::size_t>(start) * draws;
            double total = 0.0;
            for (std::size_t k = 0; k < list.size(); ++k) {
                total += 1.0 + 1000.0 * v[k];
            }
            std::map<Haplo, double> f;
            for (std::size_t k = 0; k < list.size(); ++k) {
                f[list[k]] = (1.0 + 1000.0 * v[k]) / total;
            }
            double F = row.inbreeding != 0 ? v[list.size()] / 3.0 : 0.0;
            double ln_l = 0.0;
            for (int iteration = 0; iteration < kIterations; ++iteration) {
                if (row.hardy_weinberg_disequilibrium) {
                    std::vector<double> count;
                    std::vector<double> freq;
                    double smallest = 1.0;
                    for (const Haplo& h : list) {
                        count.push_back(homozygotes.count(h) != 0 ? homozygotes.at(h) : 0.0);
                        freq.push_back(f.at(h));
                        smallest = std::min(smallest, f.at(h));
                    }
                    F = solve_inbreeding_by_secant(
                        [&](double x) { return homozygote_sum(count, freq, x); }, individuals, F,
                        smallest);
                }
                ln_l = ln_likelihood(indexed, f); // of the last E-step without inbreeding
                f = em_step(indexed, f, F, row.inbreeding != 0);
            }
            ASSERT_EQ(f.size(), list.size());
            if (start == 0 || ln_l > best_ln_l) {
                best = f;
                best_ln_l = ln_l;
                best_f = F;
            }
        }
        for (const auto& [h, x] : best) {
            EXPECT_NEAR(estimate.at(h), x, 1e-12);
        }
        EXPECT_NEAR(c.pop.sample_genotypes.inbreeding_coeff(), best_f, 1e-12);
    }
}

// The edge cases of the estimator, each on its own small sample.
TEST(EmInbreeding, EdgeCases) {
    const std::vector<Individual> one_homozygote = {{{"A", "B"}, {"A", "B"}, 1.0}};
    const std::vector<Individual> heterozygotes = {{{"A", "B"}, {"a", "B"}, 2.0},
                                                   {{"A", "B"}, {"a", "b"}, 1.0}};
    const std::vector<Individual> deficit = {{{"A", "B"}, {"A", "B"}, 3.0},
                                             {{"A", "B"}, {"a", "B"}, 1.0},
                                             {{"a", "B"}, {"a", "B"}, 2.0}};
    struct Row {
        const char* what;
        std::vector<Individual> sample;
        int inbreeding;
        double coefficient;
        int starts;
        int iterations;
        // Expectations.
        double coefficient_after; // the coefficient argument after the call
        double phen_f;            // inbreeding_coeff of the phenotypes
        int nb_maxima;
        bool no_estimate;
    };
    const Row rows[] = {
        // Homozygous at every locus, no inbreeding: frequency 1, ln L 0 in
        // every start, one maximum.
        {"one homozygote", one_homozygote, 0, 0.0, 5, 5000, 0.0, 0.0, 1, false},
        // A fixed coefficient stays and is not written back.
        {"fixed F", deficit, 1, 0.25, 5, 5000, 0.25, 0.25, 1, false},
        // F estimated without any homozygous phenotype: 0 from the first
        // iteration on, and 0.0 is written back.
        {"no homozygote", heterozygotes, 1, 0.0, 5, 5000, 0.0, 0.0, 1, false},
        // No random start: no estimate.
        {"no start", heterozygotes, 0, 0.0, 0, 100, 0.0, 0.0, 0, true},
        // No iteration: every start keeps a phenotype of probability 0, and
        // a start that found nothing counts no maximum.
        {"no iteration", heterozygotes, 0, 0.0, 3, 0, 0.0, 0.0, 0, true},
        // No iteration with a fixed F: the fixed F is kept.
        {"no iteration, fixed F", deficit, 1, 0.25, 3, 0, 0.25, 0.25, 0, true},
        // F fixed at 1: a heterozygote has probability 0 in every start.
        {"fixed F of 1", heterozygotes, 1, 1.0, 3, 100, 1.0, 1.0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EmCase c({{"A", "a"}, {"B", "b"}}, row.sample);
        c.inbreeding = row.inbreeding;
        c.coefficient = row.coefficient;
        c.starts = row.starts;
        c.iterations = row.iterations;
        CapturedLog log;
        const double ln_l = c.estimate();
        EXPECT_EQ(c.coefficient, row.coefficient_after);
        EXPECT_EQ(c.pop.sample_genotypes.inbreeding_coeff(), row.phen_f);
        EXPECT_EQ(c.nb_maxima, row.nb_maxima);
        EXPECT_EQ(c.pop.sample_genotypes.ln_likelihood(), ln_l);
        if (row.no_estimate) {
            EXPECT_EQ(ln_l, IMPOSSIBLE_LN_LIKELIHOOD);
            EXPECT_EQ(c.freq_sum(), 0.0);
            EXPECT_EQ(compare_reports(log, {{"WARNING", kPlace, kNumericalError}}), "");
        } else {
            EXPECT_GT(ln_l, IMPOSSIBLE_LN_LIKELIHOOD);
            EXPECT_NEAR(c.freq_sum(), 1.0, 1e-12);
            EXPECT_EQ(compare_reports(log, {}), "");
        }
    }

    EmCase homozygote({{"A", "a"}, {"B", "b"}}, one_homozygote);
    EXPECT_EQ(homozygote.estimate(), 0.0);
    EXPECT_EQ(homozygote.freq({"A", "B"}), 1.0);
}

TEST(EmInbreeding, InbreedingCoefficientOfTheBestStart) {
    // Two iterations leave every start at its own F. One call of six starts
    // against six calls of one start on the same draws: the six-start call
    // returns the best single start's log-likelihood, and both its
    // coefficient argument and its phenotypes hold that start's F, which is
    // not the last start's here.
    const std::vector<Individual> sample = {{{"A", "B"}, {"A", "B"}, 3.0},
                                            {{"A", "B"}, {"a", "b"}, 2.0},
                                            {{"a", "b"}, {"a", "B"}, 2.0},
                                            {{"a", "b"}, {"a", "b"}, 4.0}};
    const AlleleNames loci = {{"A", "a"}, {"B", "b"}};
    EmCase single(loci, sample);
    single.inbreeding = 1;
    single.starts = 1;
    single.iterations = 2;
    double best = IMPOSSIBLE_LN_LIKELIHOOD;
    double best_f = -1.0;
    double last_f = -1.0;
    for (int start = 0; start < 6; ++start) {
        single.coefficient = 0.0;
        const double ln_l = single.estimate();
        last_f = single.coefficient;
        if (ln_l > best) {
            best = ln_l;
            best_f = single.coefficient;
        }
    }
    ASSERT_NE(best_f, last_f);

    EmCase c(loci, sample);
    c.inbreeding = 1;
    c.starts = 6;
    c.iterations = 2;
    EXPECT_EQ(c.estimate(), best);
    EXPECT_EQ(c.nb_maxima, 6);
    EXPECT_EQ(c.coefficient, best_f);
    EXPECT_EQ(c.pop.sample_genotypes.inbreeding_coeff(), best_f);
}

TEST(EmInbreeding, DrawsStartWeightsThenF) {
    // One start, one iteration on AA and Aa: the start's weights 1 + 1000u
    // come from the first two draws (A, then a), F = u / 3 from the third;
    // the identical-by-descent step gives F' = d / 2 individuals with
    // d = F / ((1 - F) p_A + F).
    const std::vector<double> u = record_draws(-77, 3);
    EmCase c({{"A", "a"}}, {{{"A"}, {"A"}, 1.0}, {{"A"}, {"a"}, 1.0}});
    seed_stream(-77);
    c.inbreeding = 1;
    c.starts = 1;
    c.iterations = 1;
    (void)c.estimate();
    const double wa = 1.0 + 1000.0 * u[0];
    const double wb = 1.0 + 1000.0 * u[1];
    const double p = wa / (wa + wb);
    const double F = u[2] / 3.0;
    const double d = F / ((1.0 - F) * p + F);
    EXPECT_DOUBLE_EQ(c.coefficient, d / 2.0);
    // The M-step: A gains 2 from AA and 1 from Aa, a gains 1; less d and
    // over 4 - d gene copies.
    EXPECT_DOUBLE_EQ(c.freq({"A"}), (3.0 - d) / (4.0 - d));
}

TEST(EmInbreeding, PhenotypeWithoutGenotypesIsLeftOut) {
    // With a reference of the first locus that holds only A, the individual
    // a/a has no compatible genotype: it is left out of the estimate, its
    // two gene copies out of the divisor.
    const AlleleNames loci = {{"A", "a"}, {"B", "b"}};
    EmCase c(loci, {{{"A", "B"}, {"A", "b"}, 3.0}, {{"a", "B"}, {"a", "B"}, 1.0}});
    TPopHaploDB reference;
    (void)reference.insert(haplotype_of(c.alleles, {"A"}), 1.0);
    int reference_loci[] = {1, 0};
    CapturedLog log;
    const double ln_l = c.estimate(&reference, reference_loci);
    EXPECT_EQ(c.pop.sample_genotypes[1]->genot_real_count(), 0);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kPlace, kZeroProbability,
                                     "1 phenotype(s) without a compatible genotype left out "
                                     "of the estimate"}}),
              "");
    // What is left: 3 AB/Ab, so AB = Ab = 1/2 and ln L = 3 ln(2 · 1/4).
    EXPECT_NEAR(c.freq({"A", "B"}), 0.5, 1e-9);
    EXPECT_NEAR(c.freq({"A", "b"}), 0.5, 1e-9);
    EXPECT_NEAR(ln_l, 3.0 * std::log(0.5), 1e-9);
}

TEST(EmInbreeding, EqualHomozygotesListedApartAndHaplotypesAlreadyPresent) {
    // Two phenotypes homozygous for the same haplotype share its identical-
    // by-descent count: the estimate is that of the merged phenotype, and the
    // frequencies sum to 1. A haplotype already in the database that no
    // genotype carries (with an identical-by-descent count of an earlier
    // estimate) ends with frequency 0.
    const AlleleNames loci = {{"A", "a"}};
    EmCase apart(
        loci, {{{"A"}, {"A"}, 2.0}, {{"A"}, {"a"}, 2.0}, {{"a"}, {"a"}, 5.0}, {{"A"}, {"A"}, 1.0}});
    EmCase merged(loci, {{{"A"}, {"A"}, 3.0}, {{"A"}, {"a"}, 2.0}, {{"a"}, {"a"}, 5.0}});
    TAlleleDB other = allele_db(AlleleNames{{"X"}});
    TPopHaplotype* earlier = apart.haplotypes.insert(haplotype_of(other, {"X"}), 0.5);
    earlier->set_ibd_freq(0.7);
    for (EmCase* c : {&apart, &merged}) {
        c->inbreeding = 1;
    }
    const double ln_l = apart.estimate();
    EXPECT_NEAR(ln_l, merged.estimate(), 1e-9);
    EXPECT_NEAR(apart.coefficient, merged.coefficient, 1e-7);
    EXPECT_NEAR(apart.freq({"A"}), merged.freq({"A"}), 1e-7);
    EXPECT_EQ(earlier->freq(), 0.0);
    EXPECT_NEAR(apart.freq_sum(), 1.0, 1e-12);
    // 10 individuals, p(A) = 8/20; F = 1 - (2/10) / (2 · 0.4 · 0.6) = 7/12.
    EXPECT_NEAR(apart.freq({"A"}), 0.4, 1e-7);
    EXPECT_NEAR(apart.coefficient, 7.0 / 12.0, 1e-7);
}

TEST(EmInbreeding, StopFlagAndProgress) {
    EmCase c({{"A", "a"}}, {{{"A"}, {"a"}, 1.0}});
    // Start from zero: the work counter is shared by every test of the
    // binary and may hold a large sum with a fractional part.
    const double before = settings::work_done();
    settings::set_work_done(0.0);
    c.starts = 4;
    (void)c.estimate();
    EXPECT_EQ(settings::work_done(), 400.0);
    settings::set_work_done(before);

    EmCase stopped({{"A", "a"}}, {{{"A"}, {"a"}, 1.0}});
    stopped.run.set_stop(1);
    EXPECT_EQ(stopped.estimate(), STOPPED_ESTIMATION);
    EXPECT_EQ(stopped.haplotypes.nb_haplotypes(), 0); // nothing was built
}

TEST(EmInbreeding, RedundancyMergeAndCompaction) {
    // Two equal phenotypes are merged when the settings ask for it; the
    // locus monomorphic in the allele database is compacted away, and the
    // number of haplotypes stays.
    EmCase c({{"A", "a"}, {"C"}}, {{{"A", "C"}, {"a", "C"}, 1.0}, {{"a", "C"}, {"A", "C"}, 2.0}});
    c.run.EMCheckPhenRedundancy = 1;
    c.compaction = 1;
    const double ln_l = c.estimate();
    ASSERT_EQ(c.pop.sample_genotypes.GetItemsInContainer(), 1);
    EXPECT_EQ(c.pop.sample_genotypes[0]->obs_count(), 3.0);
    ASSERT_EQ(c.haplotypes.nb_haplotypes(), 2);
    EXPECT_EQ(c.haplotypes[0]->nb_loci(), 1);
    EXPECT_NEAR(c.haplotypes[0]->freq(), 0.5, 1e-9);
    EXPECT_NEAR(ln_l, 3.0 * std::log(0.5), 1e-9);
}

TEST(EmLinkageEquilibrium, OneLocusWithHeterozygoteDeficit) {
    // Under linkage equilibrium one locus is the same model: p = 0.4 and
    // F = 7/12 on 30 AA, 20 Aa, 50 aa; the coefficient argument stays 0.0,
    // the phenotypes keep the estimate, the allele count vectors are freed.
    EmCase c({{"A", "a"}}, {{{"A"}, {"A"}, 30.0}, {{"A"}, {"a"}, 20.0}, {{"a"}, {"a"}, 50.0}});
    c.inbreeding = 1;
    const double ln_l = c.pop.calc_ML_hapl_freq_hill95_LE(
        c.pop.sample_genotypes, c.haplotypes, c.run, c.nb_maxima, c.inbreeding, c.coefficient,
        nullptr, nullptr, 0, c.starts, c.iterations, c.epsilon);
    EXPECT_NEAR(ln_l, 30.0 * std::log(0.3) + 20.0 * std::log(0.2) + 50.0 * std::log(0.5), 1e-8);
    EXPECT_NEAR(c.freq({"A"}), 0.4, 1e-7);
    EXPECT_EQ(c.coefficient, 0.0);
    EXPECT_NEAR(c.pop.sample_genotypes.inbreeding_coeff(), 7.0 / 12.0, 1e-7);
    EXPECT_EQ(c.nb_maxima, 1);
    EXPECT_EQ(c.alleles(0, 0)->pop_freqs_length(), 0);
}

TEST(EmLinkageEquilibrium, TwoLociGiveProductsOfAlleleFrequencies) {
    // AB/ab and Ab/aB: every allele at 1/2, each haplotype 1/4, and each
    // double heterozygote has probability 4 · (1/2)^4 = 1/4.
    EmCase c({{"A", "a"}, {"B", "b"}},
             {{{"A", "B"}, {"a", "b"}, 1.0}, {{"A", "b"}, {"a", "B"}, 1.0}});
    const double ln_l = c.pop.calc_ML_hapl_freq_hill95_LE(
        c.pop.sample_genotypes, c.haplotypes, c.run, c.nb_maxima, c.inbreeding, c.coefficient,
        nullptr, nullptr, 0, c.starts, c.iterations, c.epsilon);
    EXPECT_NEAR(ln_l, 2.0 * std::log(0.25), 1e-9);
    for (int k = 0; k < c.haplotypes.nb_haplotypes(); ++k) {
        EXPECT_NEAR(c.haplotypes[k]->freq(), 0.25, 1e-9);
    }
}
