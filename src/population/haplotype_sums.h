// The sums of distances over pairs of gene copies that make the AMOVA's sums
// of squared differences, computed from haplotype counts: within one sample
// (every unordered pair of its copies) and between two samples (every copy
// of one with every copy of the other). The population's recounted vectors
// and the pairwise tests' own numbering of a pair both use them; every
// caller adds in the order fixed here, so a sum is the same to the last bit
// whichever distance reader serves it. Nothing here owns or allocates.
#pragma once

#include <algorithm>
#include <cstddef>

#include "datamodel/dmat.h"

// Lists in `present` the numbers 0 .. k - 1 whose count is not 0, in
// increasing order, without a branch per number (every number is written at
// the next free place, which moves on only when its count is not 0); returns
// how many there are. `present` holds k places at least.
inline int list_present(const double* count, int k, int* present) {
    int listed = 0;
    for (int h = 0; h < k; ++h) {
        present[listed] = h;
        listed += count[h] != 0.0 ? 1 : 0;
    }
    return listed;
}

// A sample's haplotypes: those present, in increasing number, and the count
// of each, indexed by haplotype number (not owned).
struct HaplotypeCounts {
    const int* present;
    int nb_present;
    const double* count;
};

// Readers of the distance d(a, b) between two haplotype numbers: (a, b) for
// any two, and row(b)[a] for a <= b.
//
// A stored lower triangle, read without the checks of the matrix's element
// access: the sums read it for every pair of haplotypes after every
// permutation.
struct TriangleDistances {
    const double* cells;
    static std::size_t start(int h) {
        return static_cast<std::size_t>(h) * static_cast<std::size_t>(h + 1) / 2;
    }
    const double* row(int b) const { return cells + start(b); }
    double operator()(int a, int b) const {
        // Without a branch: which of the two is the row is not predictable.
        const int high = std::max(a, b);
        const int low = std::min(a, b);
        return cells[start(high) + static_cast<std::size_t>(low)];
    }
};

// A whole square matrix of `size` rows, row by row.
struct SquareDistances {
    const double* cells;
    int size;
    const double* row(int b) const {
        return cells + static_cast<std::size_t>(b) * static_cast<std::size_t>(size);
    }
    double operator()(int a, int b) const { return row(a)[b]; }
};

// Conventional F-statistics: every pair of different haplotypes at distance 1.
struct ConventionalRow {
    int b;
    double operator[](int a) const { return a == b ? 0.0 : 1.0; }
};
struct ConventionalDistances {
    ConventionalRow row(int b) const { return {b}; }
    double operator()(int a, int b) const { return a == b ? 0.0 : 1.0; }
};

// The matrix's own element access, which reports a number outside it.
struct CheckedRow {
    const DistMat* dm;
    int b;
    double operator[](int a) const { return (*dm)(a, b); }
};
struct CheckedDistances {
    const DistMat* dm;
    CheckedRow row(int b) const { return {dm, b}; }
    double operator()(int a, int b) const { return (*dm)(a, b); }
};

// Runs `use` with the fastest reader of the project's distance matrix that
// is exact for the haplotype numbers up to `highest`.
template <class Use> auto with_distances(const DistMat& dm, int highest, Use use) {
    if (dm.conventional_fst() != 0) {
        return use(ConventionalDistances{});
    }
    if (highest < dm.dimension()) {
        return use(TriangleDistances{dm.row(0)});
    }
    return use(CheckedDistances{&dm});
}

// Over the haplotypes present h_1 < ... < h_m with counts f: the pairs of
// copies of one haplotype, f (f - 1) / 2 d(h, h), and of two haplotypes,
// f_i f_j d(h_i, h_j). Row h_j holds every d(h_i, h_j), i <= j; four partial
// sums keep the additions from waiting on each other.
template <class Distances> double within_sum(const HaplotypeCounts& s, const Distances& d) {
    const int* present = s.present;
    const double* f = s.count;
    double sum = 0.0;
    for (int j = 0; j < s.nb_present; ++j) {
        const int hj = present[j];
        const auto row = d.row(hj);
        double part[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 3 < j; i += 4) {
            for (int k = 0; k < 4; ++k) {
                part[k] += f[present[i + k]] * row[present[i + k]];
            }
        }
        for (; i < j; ++i) {
            part[0] += f[present[i]] * row[present[i]];
        }
        const double pairs = (part[0] + part[1]) + (part[2] + part[3]);
        const double fj = f[hj];
        sum += fj * (0.5 * (fj - 1.0) * row[hj] + pairs);
    }
    return sum;
}

// Over every haplotype h_i of a and h_j of b, in increasing numbers, i
// first: f_i g_j d(h_i, h_j).
template <class Distances>
double between_sum(const HaplotypeCounts& a, const HaplotypeCounts& b, const Distances& d) {
    double sum = 0.0;
    for (int i = 0; i < a.nb_present; ++i) {
        const int hi = a.present[i];
        const double fi = a.count[hi];
        for (int j = 0; j < b.nb_present; ++j) {
            const int hj = b.present[j];
            sum += fi * b.count[hj] * d(hi, hj);
        }
    }
    return sum;
}
