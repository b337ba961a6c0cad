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

int PopulRFLP::diff_no_weight(char const* s1, char const* s2) {
    if (_nbUsableLoci == 0) {
        _pairDistance = _pairVariance = 0.0;
        return 0;
    }
    const RflpCounts c = count_differences(*this, s1, s2);
    _pairSites = c.sites;
    _pairDifferences = c.differences;
    const double L = c.sites;
    const double p = c.sites > 0 ? c.differences / L : 0.0;
    _pairDistance = c.differences;
    _pairVariance = L * p * (1.0 - p);
    return 1;
}

int PopulRFLP::p_diff(char const* s1, char const* s2) {
    if (_nbUsableLoci == 0) {
        _pairDistance = _pairVariance = 0.0;
        return 0;
    }
    const RflpCounts c = count_differences(*this, s1, s2);
    _pairSites = c.sites;
    _pairDifferences = c.differences;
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
    const double scale = scaleByLoci != 0 && is_per_site_distance(_distanceMethod)
                             ? static_cast<double>(_nbUsableLoci)
                             : 1.0;
    if (haplo_entries.IsEmpty()) {
        E.report(ERROR, MATRIX_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return 0;
    }
    _distanceFunction = _distanceMethod == RFLP_PROPORTION_OF_DIFFERENCES
                            ? &PopulRFLP::p_diff
                            : &PopulRFLP::diff_no_weight;
    const int n = haplo_entries.GetItemsInContainer();
    // The matrix in place serves again when it has one row per haplotype.
    if (_distMat == nullptr || _distMat->nb_rows() != n || _distMat->nb_columns() != n) {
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
    double sum = weighted_pair_sum(*this);
    if (is_per_site_distance(_distanceMethod)) {
        sum *= _nbUsableLoci;
    }
    const DiversityIndices d = diversity_indices(sum, sample_size, _nbUsableLoci);
    _pi = d.pi;
    _sdPi = d.sd_pi;
    _geneDiversityOverLoci = d.per_locus;
    _sdGeneDiversityOverLoci = d.sd_per_locus;
    return 1;
}
