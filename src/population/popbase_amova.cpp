// The sample's side of the AMOVA: its haplotype counts recounted from its
// slice of the haplotype index vector, and the sums of squared differences
// within the sample and between two samples.
#include <algorithm>
#include <cassert>
#include <new>

#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "population/haplotype_sums.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kCreatePlace = "Population::CreatePermutationVectors()";
constexpr const char* kRecountPlace = "Population::SetUpVectorsAfterPermutation";

// Sorting the m haplotypes present costs about m log m steps against the
// perm_size steps of a scan over every count: below perm_size / 16 present
// haplotypes sorting is the cheaper way to list them in order.
constexpr long kSortCostPerHaplotype = 16;

// The highest haplotype number present in a sample; -1 when none is.
int highest_present(const Population& p) {
    return p.nb_present_haplotypes > 0
               ? p.perm_index[static_cast<std::size_t>(p.nb_present_haplotypes - 1)]
               : -1;
}

// The sample's recounted haplotypes.
HaplotypeCounts counts(const Population& p) {
    return {p.perm_index.data(), p.nb_present_haplotypes, p.perm_freqs.data()};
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
    nb_present_haplotypes = list_present(perm_freqs.data(), perm_size, perm_index.data());
}

int Population::recount_slice(const int* slice, int nb_definitions) {
    assert(static_cast<int>(perm_freqs.size()) == perm_size && "permutation vectors created");
    // Only the haplotypes of the previous arrangement hold counts: clearing
    // them and counting the slice costs in proportion to the sample, not to
    // the haplotypes of the whole project. The haplotypes met are listed in
    // perm_index in the order met.
    for (int k = 0; k < nb_present_haplotypes; ++k) {
        perm_freqs[static_cast<std::size_t>(perm_index[static_cast<std::size_t>(k)])] = 0.0;
    }
    int outside = 0;
    int present = 0;
    const int n = static_cast<int>(amova_copies());
    const settings* run = sample_profile.run_settings();
    for (int idx = 0; idx < n; ++idx) {
        if (run_is_stopped_at(run, idx + 1L)) {
            break; // the counts of what is counted: the run ends
        }
        const int h = slice[idx];
        if (h >= 0 && h < perm_size) {
            double& count = perm_freqs[static_cast<std::size_t>(h)];
            if (count == 0.0) {
                perm_index[static_cast<std::size_t>(present++)] = h;
            }
            count += 1.0;
            continue;
        }
        // A gene copy whose haplotype has no row of the distance matrix: the
        // sample cannot be analysed; the first such copy is named.
        if (outside++ == 0) {
            engine_log() << "\nAbnormal behaviour for pop:" << sample_name
                         << "\nnb_gene_copies=" << amova_copies()
                         << "\nHDB.Nb_haplo=" << nb_definitions << "\ni=" << idx << " H_vect:" << h
                         << std::endl;
            E.report(ERROR, kRecountPlace, MessageCode::ARRAY_OUT_OF_BOUNDS);
        }
    }
    nb_present_haplotypes = present;
    return outside;
}

int Population::SetUpVectorsAfterPermutation(const int* slice, int nb_definitions) {
    const int outside = recount_slice(slice, nb_definitions);
    // The sums take the haplotypes present in increasing number: sort the
    // few found, or scan the counts when the sample holds a large share of
    // the project's haplotypes.
    if (static_cast<long>(nb_present_haplotypes) * kSortCostPerHaplotype < perm_size) {
        std::sort(perm_index.begin(), perm_index.begin() + nb_present_haplotypes);
    } else {
        SetUpVectorOfExistingHaplotypes();
    }
    return outside;
}

int Population::SetUpVectorsAfterPermutation(const int* slice, int nb_definitions,
                                             const std::vector<int>& candidates) {
    const int outside = recount_slice(slice, nb_definitions);
    // The same branch-free listing as SetUpVectorOfExistingHaplotypes, over
    // the candidates only.
    int present = 0;
    for (const int h : candidates) {
        assert(h >= 0 && h < perm_size && "candidates are haplotypes of the matrix");
        perm_index[static_cast<std::size_t>(present)] = h;
        present += perm_freqs[static_cast<std::size_t>(h)] != 0.0 ? 1 : 0;
    }
    assert(present == nb_present_haplotypes && "every haplotype of the slice is a candidate");
    return outside;
}

double& Population::ComputeSSDWP(DistMat const& dm) {
    ssd_within_pop = with_distances(dm, highest_present(*this),
                                    [this](const auto& d) { return within_sum(counts(*this), d); });
    ssd_within_pop_per_copy = ssd_within_pop / amova_copies();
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
        return between_sum(counts(*this), counts(*other), d);
    });
}
