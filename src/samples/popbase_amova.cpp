// The sample's side of the AMOVA: its haplotype counts recounted from its
// slice of the haplotype index vector, and the sums of squared differences
// within the sample and between two samples.
#include <algorithm>
#include <cassert>
#include <new>

#include "datamodel/dmat.h"
#include "runenv/errors.h"
#include "samples/popbase.h"

namespace {

constexpr const char* kCreatePlace = "Population::CreatePermutationVectors()";
constexpr const char* kRecountPlace = "Population::SetUpVectorsAfterPermutation";

// Readers of the distance d(a, b) between two haplotype numbers: d(a, b)
// for any pair, and row(b)[a] for a <= b (a row of the lower triangle).
//
// The stored lower triangle, read without the checks of the matrix's element
// access: the sums read it for every pair of haplotypes after every
// permutation.
struct StoredDistances {
    const double* cells;
    static std::size_t start(int h) {
        return static_cast<std::size_t>(h) * static_cast<std::size_t>(h + 1) / 2;
    }
    const double* row(int b) const { return cells + start(b); }
    double operator()(int a, int b) const {
        return a >= b ? cells[start(a) + static_cast<std::size_t>(b)]
                      : cells[start(b) + static_cast<std::size_t>(a)];
    }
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

// Runs `sum` with the fastest distance reader that is exact for the
// haplotypes present in both samples (numbers below `highest` + 1).
template <class Sum> double with_distances(const DistMat& dm, int highest, Sum sum) {
    if (dm.conventional_fst() != 0) {
        return sum(ConventionalDistances{});
    }
    if (highest < dm.dimension()) {
        return sum(StoredDistances{dm.row(0)});
    }
    return sum(CheckedDistances{&dm});
}

// The highest haplotype number present in a sample; -1 when none is.
int highest_present(const Population& p) {
    return p.nb_present_haplotypes > 0
               ? p.perm_index[static_cast<std::size_t>(p.nb_present_haplotypes - 1)]
               : -1;
}

} // namespace

void Population::CreatePermutationVectors(int const& h) {
    assert(h >= 0);
    perm_size = h;
    DeletePermutationVectors();
    try {
        perm_freqs.assign(static_cast<std::size_t>(h), 0.0);
        perm_index.assign(static_cast<std::size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        DeletePermutationVectors();
        E.report(MEMORY, kCreatePlace, MessageCode::NOT_ENOUGH_MEMORY);
    }
}

void Population::SetUpVectorOfExistingHaplotypes() {
    // Without a branch per haplotype: every number is written at the next
    // free place, which moves on only when the haplotype is present.
    int present = 0;
    for (int i = 0; i < perm_size; ++i) {
        perm_index[static_cast<std::size_t>(present)] = i;
        present += perm_freqs[static_cast<std::size_t>(i)] != 0.0 ? 1 : 0;
    }
    nb_present_haplotypes = present;
}

int Population::SetUpVectorsAfterPermutation(const int* slice, int nb_definitions) {
    assert(static_cast<int>(perm_freqs.size()) == perm_size && "permutation vectors created");
    std::fill(perm_freqs.begin(), perm_freqs.end(), 0.0);
    int outside = 0;
    const int n = static_cast<int>(sample_size);
    for (int idx = 0; idx < n; ++idx) {
        const int h = slice[idx];
        if (h >= 0 && h < perm_size) {
            perm_freqs[static_cast<std::size_t>(h)] += 1.0;
            continue;
        }
        // A gene copy whose haplotype has no row of the distance matrix: the
        // sample cannot be analysed; the first such copy is named.
        if (outside++ == 0) {
            engine_log() << "\nAbnormal behaviour for pop:" << sample_name
                         << "\nnb_gene_copies=" << sample_size
                         << "\nHDB.Nb_haplo=" << nb_definitions << "\ni=" << idx << " H_vect:" << h
                         << std::endl;
            E.report(ERROR, kRecountPlace, MessageCode::ARRAY_OUT_OF_BOUNDS);
        }
    }
    SetUpVectorOfExistingHaplotypes();
    return outside;
}

double& Population::ComputeSSDWP(DistMat const& dm) {
    // Over the present haplotypes h_1 < ... < h_m with counts f: the pairs of
    // copies of one haplotype, f (f - 1) / 2 d(h, h), and of two haplotypes,
    // f_i f_j d(h_i, h_j). Row h_j of the triangle holds every d(h_i, h_j),
    // i <= j; four partial sums keep the additions from waiting on each other.
    ssd_within_pop = with_distances(dm, highest_present(*this), [this](const auto& d) {
        const int* present = perm_index.data();
        const double* f = perm_freqs.data();
        double sum = 0.0;
        for (int j = 0; j < nb_present_haplotypes; ++j) {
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
    });
    ssd_within_pop_per_copy = ssd_within_pop / sample_size;
    return ssd_within_pop;
}

double& Population::SSDWP_div_freq(DistMat const& dm) {
    (void)ComputeSSDWP(dm);
    return ssd_within_pop_per_copy;
}

double Population::ComputeSSDAP(Population const* other, DistMat const& dm) const {
    assert(other != nullptr);
    const int highest = std::max(highest_present(*this), highest_present(*other));
    return with_distances(dm, highest, [this, other](const auto& d) {
        double sum = 0.0;
        for (int i = 0; i < nb_present_haplotypes; ++i) {
            const int hi = perm_index[static_cast<std::size_t>(i)];
            const double fi = perm_freqs[static_cast<std::size_t>(hi)];
            for (int j = 0; j < other->nb_present_haplotypes; ++j) {
                const int hj = other->perm_index[static_cast<std::size_t>(j)];
                sum += fi * other->perm_freqs[static_cast<std::size_t>(hj)] * d(hi, hj);
            }
        }
        return sum;
    });
}
