// The matrix of allele distances between the haplotypes of a standard
// sample, and its molecular diversity indices.
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/popsta.h"

namespace {

constexpr const char* MATRIX_PLACE = "PopulStandard::compute_distance_matrix()";
constexpr const char* DIVERSITY_PLACE = "PopulStandard::compute_molecular_diversity()";
constexpr const char* DIVERSITY_EMPTY_PLACE =
    "PopulStandard::compute_molecular_diversity(settings& www)";

} // namespace

// Works as two callbacks: the first loads one haplotype's alleles, the second scores one locus of
// a pair. The scaling argument is ignored, so distances stay plain locus counts.
int PopulStandard::compute_distance_matrix(std::fstream* /*out*/, settings* run,
                                           int /*scaleByLoci*/) {
    const my_string missing(sample_profile.MissingData);
    return locus_distance_matrix<const TAllele*>(
        *this, run, MATRIX_PLACE,
        [&](int i, const std::vector<std::size_t>& usable, std::vector<const TAllele*>& alleles) {
            const PHaploDef& entry = *haplo_entries[i];
            for (const std::size_t l : usable) {
                // A missing allele is stored as null, which the comparison below relies on.
                alleles[l] = present_allele(entry, l, missing);
            }
            return true;
        },
        [](const TAllele* a, const TAllele* b) {
            // Alleles are compared by address, not by name, so equal alleles must share one
            // TAllele object. For A, B, missing against A, C, D the loci give 0, 1 and 0: distance
            // 1.
            return a != nullptr && b != nullptr && a != b ? 1.0 : 0.0;
        });
}

int PopulStandard::compute_molecular_diversity(settings& run) {
    const int ready =
        diversity_preconditions(*this, {DIVERSITY_PLACE, DIVERSITY_EMPTY_PLACE, DIVERSITY_PLACE},
                                [&] { return compute_distance_matrix(nullptr, &run, 0); });
    // A negative value means the indices are still to be computed; any other is already the final
    // result.
    if (ready >= 0) {
        return ready;
    }
    // Each distance is a count of differing loci, so the pair sum needs no check of the distance
    // method.
    const DiversityIndices d =
        diversity_indices(weighted_pair_sum(*this), sample_size, _nbUsableLoci);
    _meanPairwiseDiff = d.pi;
    _sdMeanPairwiseDiff = d.sd_pi;
    _geneDiversityOverLoci = d.per_locus;
    _sdGeneDiversityOverLoci = d.sd_per_locus;
    return 1;
}
