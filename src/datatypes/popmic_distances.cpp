// The matrix of allele-size distances between the haplotypes of a
// microsatellite sample, and its molecular diversity indices.
#include <cmath>
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/popmic.h"
#include "foundation/public.h"

namespace {

constexpr const char* MATRIX_PLACE = "PopulMicrosat::compute_distance_matrix()";
constexpr const char* DIVERSITY_PLACE = "PopulMicrosat::compute_molecular_diversity()";

} // namespace

int PopulMicrosat::compute_distance_matrix(std::fstream* /*out*/, settings* run,
                                           int /*scaleByLoci*/) {
    const my_string missing(sample_profile.MissingData);
    const bool count_loci = _distanceMethod == 0;
    return locus_distance_matrix<double>(
        *this, run, MATRIX_PLACE,
        [&](int i, const std::vector<std::size_t>& usable, std::vector<double>& sizes) {
            const PHaploDef& entry = *haplo_entries[i];
            for (const std::size_t l : usable) {
                const TAllele* allele = present_allele(entry, l, missing);
                if (allele == nullptr) {
                    sizes[l] = MISSING_ALLELE_SIZE;
                    continue;
                }
                // The leading number of the allele's name; one too large
                // for a double is no allele size.
                sizes[l] = my_atof(allele->name().c_str());
                if (std::isinf(sizes[l])) {
                    E.report(ERROR, MATRIX_PLACE,
                             MessageCode::MICROSATELLITE_ALLELE_NOT_CODED_AS_AN_INTEGER_VALUE);
                    return false;
                }
            }
            return true;
        },
        [count_loci](double x, double y) {
            if (x == MISSING_ALLELE_SIZE || y == MISSING_ALLELE_SIZE) {
                return 0.0;
            }
            if (count_loci) {
                return x != y ? 1.0 : 0.0;
            }
            return (x - y) * (x - y);
        });
}

int PopulMicrosat::compute_molecular_diversity(settings& run) {
    const int ready =
        diversity_preconditions(*this, {DIVERSITY_PLACE, DIVERSITY_PLACE, DIVERSITY_PLACE},
                                [&] { return compute_distance_matrix(nullptr, &run, 0); });
    if (ready >= 0) {
        return ready;
    }
    // Only the count of loci with different sizes is a number of differences.
    const double sum = _distanceMethod == 0 ? weighted_pair_sum(*this) : 0.0;
    store_diversity(*this, sum);
    return 1;
}
