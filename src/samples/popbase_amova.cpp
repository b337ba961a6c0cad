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
    nb_present_haplotypes = 0;
    for (int i = 0; i < perm_size; ++i) {
        if (perm_freqs[static_cast<std::size_t>(i)] != 0.0) {
            perm_index[static_cast<std::size_t>(nb_present_haplotypes++)] = i;
        }
    }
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
    double sum = 0.0;
    for (int i = 0; i < nb_present_haplotypes; ++i) {
        const int hi = perm_index[static_cast<std::size_t>(i)];
        const double fi = perm_freqs[static_cast<std::size_t>(hi)];
        sum += fi * 0.5 * (fi - 1.0) * dm(hi, hi);
        for (int j = i + 1; j < nb_present_haplotypes; ++j) {
            const int hj = perm_index[static_cast<std::size_t>(j)];
            sum += fi * perm_freqs[static_cast<std::size_t>(hj)] * dm(hi, hj);
        }
    }
    ssd_within_pop = sum;
    ssd_within_pop_per_copy = sum / sample_size;
    return ssd_within_pop;
}

double& Population::SSDWP_div_freq(DistMat const& dm) {
    (void)ComputeSSDWP(dm);
    return ssd_within_pop_per_copy;
}

double Population::ComputeSSDAP(Population const* other, DistMat const& dm) const {
    assert(other != nullptr);
    double sum = 0.0;
    for (int i = 0; i < nb_present_haplotypes; ++i) {
        const int hi = perm_index[static_cast<std::size_t>(i)];
        const double fi = perm_freqs[static_cast<std::size_t>(hi)];
        for (int j = 0; j < other->nb_present_haplotypes; ++j) {
            const int hj = other->perm_index[static_cast<std::size_t>(j)];
            sum += fi * other->perm_freqs[static_cast<std::size_t>(hj)] * dm(hi, hj);
        }
    }
    return sum;
}
