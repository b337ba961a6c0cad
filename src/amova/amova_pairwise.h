// The pairwise comparisons of population samples: for every pair its FST
// from a two-sample AMOVA, the mean numbers of pairwise differences within
// and between the two samples, delta mu squared of the allele sizes and the
// divergence time under unequal population sizes, with their permutation
// tests; then the section "Comparisons of pairs of population samples" and
// the pairwise batch summary files. The statistics are Amova members
// (amova_cases.cpp); the section is written from the matrices below
// (amova_pairwise_output.cpp).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/recmat.h"
#include "foundation/trimat.h"

class Population;
class settings;

// Every matrix of one comparison of n samples, indexed by the samples' AMOVA
// numbers; a TriMat cell (i, j) is the pair's whatever the order.
struct PairwiseMatrices {
    explicit PairwiseMatrices(int nb_samples);
    PairwiseMatrices(const PairwiseMatrices&) = delete;
    PairwiseMatrices& operator=(const PairwiseMatrices&) = delete;

    int n;
    TriMat fst;
    TriMat va;
    TriMat fst_p;
    TriMat fst_p_sd;
    // Row r, column c: r < c PiXY of the pair; r = c PiX of sample r; r > c
    // the corrected difference PiXY - (PiX + PiY) / 2.
    RectMat differences;
    TriMat pxy_p;
    TriMat corrected_p;
    TriMat delta_mu;
    TriMat tau;
    TriMat size_ratio; // k
    TriMat theta0;
    TriMat not_converged; // 1.0 where the divergence estimation did not converge
    TriMat tau_p;
    TriMat size_ratio_p;
    TriMat theta0_p;
};

// The within-sample sums of one sample, computed at its first pair: S (per
// gene copy), W = S n and PiX; S < 0 until then.
struct PairWithinSums {
    double s = -1.0;
    double w = 0.0;
    double pi = 0.0;
};

// One pair of samples while it is compared: the samples (AMOVA numbers i <
// j), their sizes, and the observed values the permutations are held
// against.
struct PairFrame {
    int i = 0;
    int j = 0;
    Population* a = nullptr;
    Population* b = nullptr;
    double n_a = 0.0;
    double n_b = 0.0;
    double total = 0.0; // N = n_a + n_b
    double nc = 0.0;    // N - (n_a^2 + n_b^2) / N
    double c = 0.0;     // 1 / (N - 2), or 100000 for N <= 2
    int whole_a = 0;    // trunc(n_a): where the second sample's part begins
    int whole_n = 0;    // trunc(N)
    int nb_definitions = 0;
    double va = 0.0;
    double pi_xy = 0.0;
    double corrected = 0.0;
};

// Writes the gene copies of sample a then those of sample b into `v`, one
// haplotype number (row of the distance matrix) per copy, each entry of the
// samples' lists repeated by its count: the list of gene copies of
// genotypic samples (the two copies of an individual adjacent), else the
// haplotype entries. Writes at most `room` numbers; returns how many the two
// lists hold, so a result other than n_a + n_b tells that the lists do not
// give the samples their gene copies. A haplotype without a definition is
// written as -1.
int fill_bipop_vector(const Population* a, const Population* b, int* v, int room);

// The exchanges of one permutation of the pair vector between the first
// n_a units (the gene copies of the first sample) and the rest: every unit
// of the second sample's part, from the last down to the first, changes
// place with a partner drawn uniformly among the units up to itself, itself
// included (one pass of a uniform shuffle over that part). With
// `individuals` the units are individuals, consecutive pairs of entries that
// move together. `uniform` gives numbers in [0, 1).
template <class Uniform>
void shuffle_pair_vector(int* v, int n_a, int n_total, bool individuals, Uniform uniform) {
    const int unit = individuals ? 2 : 1;
    const int units = n_total / unit;
    for (int last = units - 1; last >= n_a / unit; --last) {
        int r = static_cast<int>(uniform() * (last + 1));
        r = r > last ? last : r;
        for (int k = 0; k < unit; ++k) {
            const int x = last * unit + k;
            const int y = r * unit + k;
            const int t = v[x];
            v[x] = v[y];
            v[y] = t;
        }
    }
}

// What the section needs besides the matrices.
struct PairwiseSectionInput {
    std::vector<std::string> names; // by AMOVA number
    int num_permutations = 0;       // the rounded count
    std::string project_name;       // the project file, named in the batch lines
};

// The section "Comparisons of pairs of population samples" into `out` and
// the pairwise batch files that are open, by the settings' switches (the
// test switch as the pair routine left it), then its closing log line.
void print_pairwise_section(std::fstream& out, settings& run, const PairwiseMatrices& m,
                            const PairwiseSectionInput& in);
