// The matrix of distances between the haplotypes of a DNA sample, and its
// two uncorrected distances: the weighted number of pairwise differences
// and the proportion of differences.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/nucleotide_codes.h"
#include "datatypes/popdna.h"

namespace {

// Fills the distance matrix of a sample: the distance method selects a pair function, and
// fill_sequence_matrix() then does the filling. The two pair functions here take their sums from
// weigh_sites() and leave their results in _pairDistance and _pairVariance, so a later pair
// overwrites an earlier one. A MatrixRecipe records the settings behind a finished matrix, which
// lets a later call with equal settings keep that matrix. The method, gamma value and weights must
// therefore be on the sample before compute_distance_matrix() is called.
constexpr const char* MATRIX_PLACE = "PopulDNA::compute_distance_matrix()";
constexpr const char* MATRIX_PAIR_PLACE = "PopulDNA::compute_distance_matrix(ofstream)";

} // namespace

// Returns 0 without haplotypes, 1 when the matrix is kept or the first sequence is null, else the
// result of the fill. The pair function and the base frequencies are set before the reuse test, so
// they suit the current method even when no distance is computed.
int PopulDNA::compute_distance_matrix(std::fstream* /*out*/, settings* run, int scaleByLoci) {
    const double scale = matrix_scale(*this, scaleByLoci, is_per_site_distance(_distanceMethod));
    if (!has_haplotypes(*this, MATRIX_PLACE)) {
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
    // These three corrections use the base composition of the sample, so the frequencies are
    // refreshed before any pair is compared.
    if (_distanceMethod == TAJIMA_NEI || _distanceMethod == TAMURA ||
        _distanceMethod == TAMURA_NEI) {
        (void)comp_nucl_freq();
    }

    const int n = haplo_entries.GetItemsInContainer();
    const MatrixRecipe recipe = recipe_of(scale);
    // Equal settings are not enough: _distMatMade must still hold the value noted with the recipe,
    // and the kind, storage and row count of the matrix must also fit.
    if (_distMat != nullptr && _matrixRecipe == recipe && _matrixMade == _distMatMade &&
        _distMat->conventional_fst() == 0 && _distMat->storage() == _distMatStorage &&
        _distMat->nb_rows() == n) {
        // The matrix in place holds these distances: it is kept, with what
        // its computation left.
        nb_haplo_entries = n;
        // Restored so that a kept matrix leaves the same _maxMismatch as a freshly computed one.
        _maxMismatch = _matrixMaxMismatch;
        return 1;
    }
    // Dropped before the new matrix is made, so that an early return or a failed fill cannot leave
    // a recipe describing distances that were never completed.
    forget_matrix_recipe();
    new_distance_matrix(*this, n, MATRIX_PLACE);
    // No recipe is stored on this path, so the next call builds the matrix again.
    if (sequence_of(*haplo_entries[0]).is_null() != 0) {
        return 1;
    }
    const int done = fill_sequence_matrix(*this, run, scale, MATRIX_PAIR_PLACE, true);
    if (done != 0) {
        _matrixRecipe = recipe;
        _matrixMade = _distMatMade;
        _matrixMaxMismatch = _maxMismatch;
    }
    return done;
}

PopulDNA::MatrixRecipe PopulDNA::recipe_of(double scale) const {
    MatrixRecipe r;
    // Numbers outside the known range use diff_dist() in compute_distance_matrix(), so they share
    // the recipe of pairwise differences.
    r.method = _distanceMethod >= PAIRWISE_DIFFERENCE && _distanceMethod <= TAMURA_NEI
                   ? _distanceMethod
                   : PAIRWISE_DIFFERENCE;
    r.gamma = _gammaA;
    r.transition = _transitionWeight;
    r.transversion = _transversionWeight;
    // When no indel can occur, the deletion weight has no effect on the distances. Recording 0
    // lets a change from weight 1 to 0 keep the matrix.
    r.deletion = indels_compared() ? _deletionWeight : 0.0;
    r.scale = scale;
    return r;
}

// Tests the set of characters and not the actual pairs: a gap and a base at different sites
// already give true. The error is one-sided, costing at most an unneeded recomputation.
bool PopulDNA::indels_compared() const {
    std::array<bool, 256> seen{};
    // Marked even when no sequence holds it, so the answer also covers pairs with the missing data
    // character.
    seen[static_cast<unsigned char>(sample_profile.MissingData)] = true;
    for (const PHaploDef* entry : haplo_entries) {
        const char* s = sequence_of(*entry).c_str();
        const std::size_t length = s != nullptr ? std::strlen(s) : 0;
        if (_useSite.empty()) {
            for (std::size_t i = 0; i < length; ++i) {
                seen[static_cast<unsigned char>(s[i])] = true;
            }
            continue;
        }
        for (std::size_t i = 0; i < std::min(length, _useSite.size()); ++i) {
            if (_useSite[i] != 0) {
                seen[static_cast<unsigned char>(s[i])] = true;
            }
        }
    }
    for (std::size_t a = 0; a < seen.size(); ++a) {
        for (std::size_t b = 0; seen[a] && b < seen.size(); ++b) {
            if (seen[b] && a != b &&
                nucleotide_difference(static_cast<char>(a), static_cast<char>(b)) == INDEL) {
                return true;
            }
        }
    }
    return false;
}

namespace {

// The weighted sums of the pairwise differences and of the proportion of
// differences: each kind of difference counts by its weight when that is
// above 0 (and is then a compared site of that weight), else it is a
// compared site of weight 1 that does not differ.
struct WeightedCounts {
    double transitions = 0.0;
    double transversions = 0.0;
    double deletions = 0.0;
    double compared = 0.0;
    double differences() const { return transitions + transversions + deletions; }
};

// With weights 1 for transitions, 2 for transversions and 0 for indels, one identical site and one
// site of each kind give differences 1 + 2 + 0 = 3 and compared 1 + 1 + 2 + 1 = 5.
WeightedCounts weigh_sites(const PopulDNA& dna, char const* s1, char const* s2) {
    const char missing = dna.sample_profile.MissingData;
    const double ts = dna._transitionWeight;
    const double tv = dna._transversionWeight;
    const double del = dna._deletionWeight;
    WeightedCounts c;
    auto weigh = [&c](double w, double& sum) {
        if (w > 0.0) {
            sum += w;
            c.compared += w;
        } else {
            c.compared += 1.0;
        }
    };
    walk_usable_sites(s1, s2, dna._useSite, missing, [&](char a, char b) {
        if (a == b) {
            // A pair of gaps is an identical compared site.
            if (a != missing) {
                c.compared += 1.0;
            }
            return;
        }
        switch (nucleotide_difference(a, b)) {
        case TRANSITION:
            weigh(ts, c.transitions);
            break;
        case TRANSVERSION:
            weigh(tv, c.transversions);
            break;
        case INDEL:
            weigh(del, c.deletions);
            break;
        case UNKNOWN_SUBSTITUTION:
            // The smaller weight, the transition weight on a tie.
            if (ts > 0.0 && tv > 0.0) {
                if (tv < ts) {
                    weigh(tv, c.transversions);
                } else {
                    weigh(ts, c.transitions);
                }
            } else if (ts > 0.0) {
                // With only one positive weight, the site adds that weight to the compared sum and
                // nothing to the differences.
                c.compared += ts;
            } else if (tv > 0.0) {
                c.compared += tv;
            } else {
                c.compared += 1.0;
            }
            break;
        default:
            c.compared += 1.0;
            break;
        }
    });
    return c;
}

} // namespace

int PopulDNA::diff_dist(char const* s1, char const* s2) {
    const WeightedCounts c = weigh_sites(*this, s1, s2);
    _pairDistance = c.differences();
    // The guard gives proportion and variance 0 when no site was compared. With differences 3 and
    // compared 5, p is 0.6 and the variance 0.6 * 0.4 * 5 = 1.2.
    const double p = c.compared > 0.0 ? c.differences() / c.compared : 0.0;
    _pairVariance = p * (1.0 - p) * c.compared;
    return 1;
}

int PopulDNA::p_dist(char const* s1, char const* s2) {
    const WeightedCounts c = weigh_sites(*this, s1, s2);
    if (c.compared > 0.0) {
        const double d = c.differences() / c.compared;
        _pairDistance = d;
        // This is the variance of a proportion, so it divides by the compared sum where
        // diff_dist() multiplies: 0.6 * 0.4 / 5 = 0.048.
        _pairVariance = d * (1.0 - d) / c.compared;
    } else {
        _pairDistance = _pairVariance = 0.0;
    }
    return 1;
}
