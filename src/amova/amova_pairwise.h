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
#include "runenv/settings.h"

class DistMat;
struct SquareDistances;
class Population;
class settings;

// Where the pairwise comparisons report, as the logs have always named it.
inline constexpr const char* kPairPlace = "Amova::CalcPairDist()";

// Whether the pairwise comparisons run with `s` take the pair vectors of one
// element per gene copy (pair_gene_copy_bytes): the pairwise task (or the
// delta mu squared) with the statistics that are computed from the gene
// copies (ComputePairwiseFST or PrintMissIntermatchs).
bool pair_vectors_wanted(const settings& s);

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

// The sums of the distances within the two samples of a pair and between
// them, for one arrangement of the pair's gene copies.
struct PairSums {
    double within_a = 0.0;
    double within_b = 0.0;
    double between = 0.0;
};

// A pair of samples in its own numbering, for its permutation tests: the
// pair's k haplotypes are numbered 0 .. k - 1 in increasing haplotype number,
// a copy of the pair vector holds one such number per gene copy, and the
// distances between the k haplotypes stand in a k x k matrix. A recount
// after a permutation then works in proportion to the pair's gene copies and
// haplotypes, whatever the number of haplotypes of the project, on a matrix
// of the pair's own size. The sums are the values that the populations' own
// sums give (population/haplotype_sums.h), to the last bit: they add in the
// same order, or, when every distance of the pair is a whole number and no
// sum comes near 2^52, they are exact, and sample b's sum and the sum
// between the samples follow from sample a's counts and sums fixed for the
// pair (amova_pair_arrangement.cpp). The vectors are allocated for the
// first pair and grow to the largest; nothing is allocated per permutation.
class PairArrangement {
  public:
    // The most haplotypes a pair may have for a matrix of its own (8 MB):
    // a pair with more is tested through the populations' vectors.
    static constexpr int kLargestOwnMatrix = 1024;

    // Takes the pair whose `whole_n` gene copies the pair vector `copies`
    // holds: sample a counts the first `whole_a`, sample b the `whole_b` from
    // there on, every haplotype number a row of `dm` (the populations
    // recounted them without a report). The pair's haplotypes are listed in
    // any case; false, and no numbering, when they are more than
    // kLargestOwnMatrix. The loops over the gene copies, here and in
    // recount, read the stop of `run` (when given) within the copies: once
    // it is to stop, take gives false and recount sums what it has counted.
    bool take(const std::vector<int>& copies, int whole_a, int whole_b, int whole_n,
              const DistMat& dm, const settings* run = nullptr);
    // The pair's haplotype numbers, in increasing order, each once.
    const std::vector<int>& haplotypes() const { return haplotypes_; }
    // The copy of the pair vector in the pair's numbering, permuted in place.
    int* copies() { return local_.data(); }
    // Recounts the samples from the copy of the pair vector and returns
    // their sums.
    PairSums recount();
    // True when the sums are taken the exact way.
    bool exact() const { return exact_; }

  private:
    SquareDistances own_distances() const;
    PairSums ordered_sums();
    PairSums exact_sums();

    int k_ = 0;
    int whole_a_ = 0;
    int whole_b_ = 0;
    bool exact_ = false;
    double pair_within_ = 0.0;          // exact: the sum within the whole pair
    std::vector<int> haplotypes_;       // the haplotype number of each number of the pair
    std::vector<int> local_;            // the pair's number of each gene copy
    std::vector<double> distances_;     // k x k, row by row
    std::vector<double> pair_count_;    // by the pair's number: the pair's copies
    std::vector<double> pair_row_sums_; // exact: by number h, sum_c d(h, c) pair_count(c)
    std::vector<double> count_a_;       // by the pair's number
    std::vector<double> count_b_;       // ordered sums only
    std::vector<int> present_a_;        // the numbers present in sample a
    std::vector<int> present_b_;
    int nb_present_a_ = 0;
    const settings* run_ = nullptr; // not owned: whose stop the loops read
};

// The work vectors of the pair loop: the pair vector, with room for the
// largest pair, the pair in its own numbering, and the random numbers of one
// permutation, drawn at once before it.
struct PairVectors {
    std::vector<int> copies;
    PairArrangement arrangement;
    std::vector<double> draws;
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
    // Where the tests move individuals (genotypes of unknown phase): the
    // lone gene copies of each sample (Population::lone_gene_copies), which
    // stand at the two ends of the pair vector, a's first and b's last, and
    // stay there.
    int lone_a = 0;
    int lone_b = 0;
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
// written as -1. Once `run` (when given) is to stop, read within the copies,
// it ends there and returns how many it wrote.
int fill_bipop_vector(const Population* a, const Population* b, int* v, int room,
                      const settings* run = nullptr);

// The number of draws one permutation of shuffle_pair_vector takes.
inline int shuffle_draws(int n_a, int n_total, bool individuals) {
    const int unit = individuals ? 2 : 1;
    const int draws = n_total / unit - n_a / unit;
    return draws > 0 ? draws : 0;
}

// The exchanges of one permutation of the pair vector between the first
// n_a units (the gene copies of the first sample) and the rest: every unit
// of the second sample's part, from the last down to the first, changes
// place with a partner drawn uniformly among the units up to itself, itself
// included (one pass of a uniform shuffle over that part). With
// `individuals` the units are individuals, consecutive pairs of entries that
// move together. `uniform` gives numbers in [0, 1). Once `run` (when given)
// is to stop, read within the units, the pass ends there.
template <class Uniform>
void shuffle_pair_vector(int* v, int n_a, int n_total, bool individuals, Uniform uniform,
                         const settings* run = nullptr) {
    const int unit = individuals ? 2 : 1;
    const int units = n_total / unit;
    for (int last = units - 1; last >= n_a / unit; --last) {
        if (run_is_stopped_at(run, units - last)) {
            return;
        }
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
    // By AMOVA number: whether the sample holds a pair of gene copies
    // (Population::one_gene_copy). One that does not has no mean number of
    // pairwise differences within it: its PiX, the corrected PiXY of its
    // pairs, their divergence estimates and the P-values of these show
    // "N.A."; its FST and PiXY stand.
    std::vector<bool> with_pairs;
    // Whether the pair loop computed the FST of the pairs (and with them the
    // pairwise differences and divergence times), and delta mu squared.
    bool fst_computed = false;
    bool delta_mu_computed = false;
};

// The section "Comparisons of pairs of population samples" into `out` and
// the pairwise batch files that are open, by the settings' switches (the
// test switch as the pair routine left it), then its closing log line. A
// block that the settings ask for but whose values were not computed is one
// line saying so, with a WARNING in the log, and adds no values to the batch
// files or the summary collector. A value that a sample of one gene copy
// does not give is "N.A." in the section and -1 in the batch files, as in
// the batch lines of the sample's own sections.
void print_pairwise_section(std::fstream& out, settings& run, const PairwiseMatrices& m,
                            const PairwiseSectionInput& in);
