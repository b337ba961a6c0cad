// The site comparison of a DNA sample: the reference haplotype, the
// comparison of two nucleotide states, and the comparison of every
// haplotype with the reference that finds the usable and polymorphic sites
// and counts transitions, transversions, indels and substitutions.
#include <cstdint>
#include <new>
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/nucleotide_codes.h"
#include "datatypes/popdna.h"

namespace {

constexpr const char* BUILD_REFERENCE_PLACE = "PopulDNA::build_arbitrary_haplotype()";
constexpr const char* COMPARE_MEMORY_PLACE = "PopulDNA::compare_DNA_sequences()";

// The rank of a state for the reference haplotype: a base (A, C, G, T or a
// binary state) first, then the gap, then an ambiguity code or a character
// that is no state of the nucleotide table. Against a base every other base
// is a transition or a transversion and a gap an indel, so the site counts
// the same whichever base of the site the reference takes; a gap as the
// reference would make every base an indel and hide the substitutions
// between them.
int reference_rank(char c) {
    if (c == '-') {
        return GAP_RANK;
    }
    return is_plain_nucleotide(c) || c == '0' || c == '1' ? BASE_RANK : OTHER_RANK;
}

} // namespace

int PopulDNA::compare_nucleotides(char const& a, char const& b) const {
    return nucleotide_difference(a, b);
}

int PopulDNA::build_arbitrary_haplotype() {
    const char separator = sample_profile.LocusSeparator;
    return build_reference_haplotype(
        *this, BUILD_REFERENCE_PLACE, [separator](char c) { return c == separator; },
        reference_rank);
}

int PopulDNA::compare_DNA_sequences() {
    // The transversion state first met at the current site ('\0': none yet).
    char first_transversion = '\0';
    std::size_t current_site = SIZE_MAX;
    const int compared = compare_with_reference(
        *this, _numSites, COMPARE_MEMORY_PLACE,
        [this](std::size_t sites) {
            return make_site_flags(
                sites, COMPARE_MEMORY_PLACE,
                {&_tsSiteFlags, &_tvSiteFlags, &_indelSiteFlags, &_otherSubstSiteFlags});
        },
        [&](std::size_t i, char r, char c) {
            if (i != current_site) {
                current_site = i;
                first_transversion = '\0';
            }
            const bool ambiguous = _ambiguityCodes.HasMember(c) != 0;
            switch (compare_nucleotides(r, c)) {
            case TRANSITION:
                _tsSiteFlags[i] = 1;
                break;
            case TRANSVERSION:
                if (_tvSiteFlags[i] == 0) {
                    _tvSiteFlags[i] = 1;
                    if (!ambiguous) {
                        first_transversion = c;
                    }
                } else if (first_transversion == '\0') {
                    if (!ambiguous) {
                        first_transversion = c;
                    }
                } else if (!ambiguous && c != first_transversion) {
                    _tvSiteFlags[i] = 2;
                }
                break;
            case INDEL:
                _indelSiteFlags[i] = 1;
                break;
            case UNKNOWN_SUBSTITUTION:
                _otherSubstSiteFlags[i] = 1;
                break;
            default:
                break;
            }
        });
    if (compared == 0) {
        return 0;
    }

    const bool transitions = _transitionWeight > 0.0;
    const bool transversions = _transversionWeight > 0.0;
    const bool indels = _deletionWeight > 0.0;
    const bool unknown_kind = transitions || transversions;
    const my_string& reference = _arbitraryHaplotype.allele_text();
    const auto sites = static_cast<std::size_t>(reference.length());
    _numTs = _numTv = _numSubst = _numDel = 0;
    _numTsSites = _numTvSites = _numSubstSites = _numDelSites = 0;
    _numPolymSites = 0;
    _nbUsableLoci = 0;
    grow_subst_polym_sites(reference.length());
    MY_TArrayAsVector<char>& substitution_sites = globalSubstPolymSites;

    for (std::size_t i = 0; i < sites; ++i) {
        if (_useSite[i] == 0) {
            continue;
        }
        const long site = static_cast<long>(i);
        bool polymorphic = false;
        if (_indelSiteFlags[i] != 0 && indels) {
            ++_numDelSites;
            ++_numDel;
            polymorphic = true;
        }
        // Two different transversion states of the reference differ from
        // each other by a transition: three bases at a site are one
        // transition and one transversion, four are two transitions and one
        // transversion, whichever of them is the reference's.
        const int site_transitions =
            (_tsSiteFlags[i] != 0 ? 1 : 0) + (_tvSiteFlags[i] == 2 ? 1 : 0);
        bool substitution_site = false;
        if (site_transitions > 0 && transitions) {
            ++_numTsSites;
            _numTs += site_transitions;
            _numSubst += site_transitions;
            substitution_site = true;
        }
        if (_tvSiteFlags[i] != 0 && transversions) {
            ++_numTvSites;
            ++_numTv;
            ++_numSubst;
            substitution_site = true;
        }
        if (_otherSubstSiteFlags[i] != 0 && unknown_kind && _tsSiteFlags[i] == 0 &&
            _tvSiteFlags[i] == 0) {
            ++_numSubst;
            substitution_site = true;
        }
        if (substitution_site) {
            ++_numSubstSites;
            polymorphic = true;
            substitution_sites[site] = 1;
        }
        if (polymorphic) {
            polym_flags[i] = 1;
            ++_numPolymSites;
        }
        ++_nbUsableLoci;
        // A column of gaps (and missing data) only is no site of the sample.
        if (reference[static_cast<int>(i)] == '-' && _indelSiteFlags[i] == 0) {
            --_nbUsableLoci;
            --_numSites;
            _useSite[i] = 0;
        }
    }
    return 1;
}
