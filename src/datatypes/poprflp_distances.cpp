// The matrix of distances between the haplotypes of an RFLP sample (number
// or proportion of site differences) and its molecular diversity indices.
#include <cmath>
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/poprflp.h"

namespace {

constexpr const char* MATRIX_PLACE = "PopulRFLP::compute_distance_matrix()";
constexpr const char* MATRIX_PAIR_PLACE = "PopulRFLP::compute_distance_matrix(ofstream)";
constexpr const char* DIVERSITY_PLACE = "PopulRFLP::compute_molecular_diversity()";
constexpr const char* DIVERSITY_EMPTY_PLACE =
    "PopulRFLP::compute_molecular_diversity(settings& www)";

// Compared sites and differences of a pair: every usable site is compared;
// a site difference counts, a deletion counts with a positive weight.
struct RflpCounts {
    int sites = 0;
    int differences = 0;
};

RflpCounts count_differences(const PopulRFLP& rflp, char const* s1, char const* s2) {
    RflpCounts c;
    const bool deletions = rflp._deletionWeight > 0.0;
    walk_usable_sites(s1, s2, rflp._useSite, rflp.sample_profile.MissingData, [&](char a, char b) {
        ++c.sites;
        if (a == b) {
            return;
        }
        const int kind = rflp.compare_sites(a, b);
        if (kind == SITE_DIFFERENCE || (kind == SITE_DELETION && deletions)) {
            ++c.differences;
        }
    });
    return c;
}

} // namespace

namespace {

// The counts of a pair into the sample's work counts; false (distance and
// variance 0) when the sample has no usable site.
bool count_pair(PopulRFLP& rflp, char const* s1, char const* s2, RflpCounts& c) {
    if (rflp._nbUsableLoci == 0) {
        rflp._pairDistance = rflp._pairVariance = 0.0;
        return false;
    }
    c = count_differences(rflp, s1, s2);
    rflp._pairSites = c.sites;
    rflp._pairDifferences = c.differences;
    return true;
}

} // namespace

int PopulRFLP::diff_no_weight(char const* s1, char const* s2) {
    RflpCounts c;
    if (!count_pair(*this, s1, s2, c)) {
        return 0;
    }
    const double L = c.sites;
    const double p = c.sites > 0 ? c.differences / L : 0.0;
    _pairDistance = c.differences;
    _pairVariance = L * p * (1.0 - p);
    return 1;
}

int PopulRFLP::p_diff(char const* s1, char const* s2) {
    RflpCounts c;
    if (!count_pair(*this, s1, s2, c)) {
        return 0;
    }
    if (c.sites == 0) {
        _pairDistance = _pairVariance = 0.0;
        return 1;
    }
    const double L = c.sites;
    const double p = c.differences / L;
    _pairDistance = p;
    _pairVariance = p * (1.0 - p) / L;
    return 1;
}

int PopulRFLP::compute_distance_matrix(std::fstream* /*out*/, settings* run, int scaleByLoci) {
    const double scale = matrix_scale(*this, scaleByLoci, is_per_site_distance(_distanceMethod));
    if (!has_haplotypes(*this, MATRIX_PLACE)) {
        return 0;
    }
    _distanceFunction = _distanceMethod == RFLP_PROPORTION_OF_DIFFERENCES
                            ? &PopulRFLP::p_diff
                            : &PopulRFLP::diff_no_weight;
    const int n = haplo_entries.GetItemsInContainer();
    // The matrix in place serves again when it has one row per haplotype
    // and the storage asked for.
    if (_distMat == nullptr || _distMat->nb_rows() != n || _distMat->nb_columns() != n ||
        _distMat->storage() != _distMatStorage) {
        new_distance_matrix(*this, n, MATRIX_PLACE);
    } else {
        nb_haplo_entries = n;
        _maxMismatch = 0;
    }
    if (sequence_of(*haplo_entries[0]).is_null() != 0) {
        return 1;
    }
    return fill_sequence_matrix(*this, run, scale, MATRIX_PAIR_PLACE, false);
}

int PopulRFLP::compute_molecular_diversity(settings& run) {
    const int ready = diversity_preconditions(
        *this, {DIVERSITY_PLACE, DIVERSITY_EMPTY_PLACE, DIVERSITY_PLACE}, [&] {
            _deletionWeight = run.DeletionWeight;
            return compute_distance_matrix(nullptr, &run, 0);
        });
    if (ready >= 0) {
        return ready;
    }
    store_sequence_diversity(*this);
    return 1;
}
