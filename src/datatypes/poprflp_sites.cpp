// The site comparison of an RFLP sample: the reference haplotype, the
// comparison of two site states and the comparison of every haplotype with
// the reference that finds the usable, polymorphic and deletion sites.
#include <new>
#include <vector>

#include "datatypes/datatype_support.h"
#include "datatypes/poprflp.h"

namespace {

constexpr const char* BUILD_REFERENCE_PLACE = "PopulRFLP::build_arbitrary_haplotype()";
constexpr const char* COMPARE_MEMORY_PLACE = "PopulRFLP::compare_RFLP_haplotypes()";

} // namespace

int PopulRFLP::compare_sites(char const& a, char const& b) const {
    const char missing = sample_profile.MissingData;
    if (a == b || a == missing || b == missing) {
        return SAME_OR_MISSING;
    }
    if (a == '-' || b == '-') {
        return SITE_DELETION;
    }
    return SITE_DIFFERENCE;
}

int PopulRFLP::build_arbitrary_haplotype() {
    // A site state first, the gap only where no sequence has a state: against
    // a gap both states would be deletions, and the site difference between
    // them would go uncounted.
    return build_reference_haplotype(
        *this, BUILD_REFERENCE_PLACE, [](char) { return false; },
        [](char c) { return c == '-' ? GAP_RANK : BASE_RANK; });
}

int PopulRFLP::compare_RFLP_haplotypes() {
    const bool deletions = _deletionWeight > 0.0;
    const int compared = compare_with_reference(
        *this, _numSites, COMPARE_MEMORY_PLACE,
        [this](std::size_t sites) {
            return make_site_flags(sites, COMPARE_MEMORY_PLACE, {&_substSiteFlags, &_delSiteFlags});
        },
        [&](std::size_t i, char r, char c) {
            switch (compare_sites(r, c)) {
            case SITE_DIFFERENCE:
                _substSiteFlags[i] = 1;
                break;
            case SITE_DELETION:
                if (deletions) {
                    _delSiteFlags[i] = 1;
                }
                break;
            default:
                break;
            }
        });
    if (compared == 0) {
        return 0;
    }

    const my_string& reference = _arbitraryHaplotype.allele_text();
    const auto sites = static_cast<std::size_t>(reference.length());
    _numDelSites = _numSubstSites = _numPolymSites = _nbUsableLoci = 0;
    grow_subst_polym_sites(reference.length());
    MY_TArrayAsVector<char>& substitution_sites = globalSubstPolymSites;
    for (std::size_t i = 0; i < sites; ++i) {
        if (_useSite[i] == 0) {
            continue;
        }
        ++_nbUsableLoci;
        if (_delSiteFlags[i] != 0) {
            ++_numDelSites;
        }
        if (_substSiteFlags[i] != 0) {
            ++_numSubstSites;
            substitution_sites[static_cast<long>(i)] = 1;
        }
        if (_delSiteFlags[i] != 0 || _substSiteFlags[i] != 0) {
            polym_flags[i] = 1;
            ++_numPolymSites;
        }
        // A column of gaps (and missing data) only is no site of the sample.
        if (reference[static_cast<int>(i)] == '-' && _delSiteFlags[i] == 0) {
            --_nbUsableLoci;
            --_numSites;
            _useSite[i] = 0;
        }
    }
    return 1;
}
