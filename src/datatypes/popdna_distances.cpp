// The matrix of distances between the haplotypes of a DNA sample, and its
// two uncorrected distances: the weighted number of pairwise differences
// and the proportion of differences.
#include <cmath>
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/nucleotide_codes.h"
#include "datatypes/popdna.h"

namespace {

constexpr const char* MATRIX_PLACE = "PopulDNA::compute_distance_matrix()";
constexpr const char* MATRIX_PAIR_PLACE = "PopulDNA::compute_distance_matrix(ofstream)";

} // namespace

int PopulDNA::compute_distance_matrix(std::fstream* /*out*/, settings* run, int scaleByLoci) {
    const double scale = scaleByLoci != 0 && is_per_site_distance(_distanceMethod)
                             ? static_cast<double>(_nbUsableLoci)
                             : 1.0;
    if (haplo_entries.IsEmpty()) {
        E.report(ERROR, MATRIX_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return 0;
    }
    switch (_distanceMethod) {
    case JUKES_CANTOR:
        _distanceFunction = &PopulDNA::jk_dist;
        break;
    case KIMURA_2P:
        _distanceFunction = &PopulDNA::kim2p_dist;
        break;
    case PROPORTION_OF_DIFFERENCE:
        _distanceFunction = &PopulDNA::p_dist;
        break;
    case TAJIMA_NEI:
        _distanceFunction = &PopulDNA::tajnei_dist;
        break;
    case TAMURA:
        _distanceFunction = &PopulDNA::tamura_dist;
        break;
    case TAMURA_NEI:
        _distanceFunction = &PopulDNA::tamnei_dist;
        break;
    default:
        _distanceFunction = &PopulDNA::diff_dist;
        break;
    }
    if (_distanceMethod == TAJIMA_NEI || _distanceMethod == TAMURA ||
        _distanceMethod == TAMURA_NEI) {
        (void)comp_nucl_freq();
    }

    const int n = haplo_entries.GetItemsInContainer();
    new_distance_matrix(*this, n, MATRIX_PLACE);
    if (sequence_of(*haplo_entries[0]).is_null() != 0) {
        return 1;
    }
    return fill_sequence_matrix(*this, run, scale, MATRIX_PAIR_PLACE, true);
}

int PopulDNA::diff_dist(char const* s1, char const* s2) {
    const char missing = sample_profile.MissingData;
    const double ts = _transitionWeight;
    const double tv = _transversionWeight;
    const double del = _deletionWeight;
    double compared = 0.0;
    double differences = 0.0;
    // A kind of difference with a positive weight counts by its weight.
    auto weigh = [&](double w) {
        if (w > 0.0) {
            compared += w;
            differences += w;
        } else {
            compared += 1.0;
        }
    };
    walk_usable_sites(s1, s2, _useSite, missing, [&](char a, char b) {
        if (a == b) {
            if (a != missing) {
                compared += 1.0;
            }
            return;
        }
        switch (nucleotide_difference(a, b)) {
        case TRANSITION:
            weigh(ts);
            break;
        case TRANSVERSION:
            weigh(tv);
            break;
        case INDEL:
            weigh(del);
            break;
        case UNKNOWN_SUBSTITUTION:
            if (ts > 0.0 && tv > 0.0) {
                weigh(tv < ts ? tv : ts);
            } else if (ts > 0.0) {
                compared += ts;
            } else if (tv > 0.0) {
                compared += tv;
            } else {
                compared += 1.0;
            }
            break;
        default:
            compared += 1.0;
            break;
        }
    });
    _pairDistance = differences;
    const double p = compared > 0.0 ? differences / compared : 0.0;
    _pairVariance = p * (1.0 - p) * compared;
    return 1;
}

int PopulDNA::p_dist(char const* s1, char const* s2) {
    const char missing = sample_profile.MissingData;
    const double ts = _transitionWeight;
    const double tv = _transversionWeight;
    const double del = _deletionWeight;
    double transitions = 0.0;
    double transversions = 0.0;
    double deletions = 0.0;
    double compared = 0.0;
    auto weigh = [&](double w, double& sum) {
        if (w > 0.0) {
            sum += w;
            compared += w;
        } else {
            compared += 1.0;
        }
    };
    walk_usable_sites(s1, s2, _useSite, missing, [&](char a, char b) {
        if (a == b) {
            if (a != missing) {
                compared += 1.0;
            }
            return;
        }
        switch (nucleotide_difference(a, b)) {
        case TRANSITION:
            weigh(ts, transitions);
            break;
        case TRANSVERSION:
            weigh(tv, transversions);
            break;
        case INDEL:
            weigh(del, deletions);
            break;
        case UNKNOWN_SUBSTITUTION:
            if (ts > 0.0 && tv > 0.0) {
                if (tv < ts) {
                    weigh(tv, transversions);
                } else {
                    weigh(ts, transitions);
                }
            } else if (ts > 0.0) {
                compared += ts;
            } else if (tv > 0.0) {
                compared += tv;
            } else {
                compared += 1.0;
            }
            break;
        default:
            compared += 1.0;
            break;
        }
    });
    if (compared > 0.0) {
        const double d = (transitions + transversions + deletions) / compared;
        _pairDistance = d;
        _pairVariance = d * (1.0 - d) / compared;
    } else {
        _pairDistance = _pairVariance = 0.0;
    }
    return 1;
}
