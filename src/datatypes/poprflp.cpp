// The RFLP sample: construction, starting values, release of its blocks,
// the check of its haplotype list and the evaluation of its sites.
#include "datatypes/poprflp.h"

#include <vector>

#include "datatypes/datatype_support.h"

namespace {

constexpr const char* CHECK_DATA_PLACE = "PopulRFLP::check_data()";
// The haplotype-count report keeps its own spelling of the place.
constexpr const char* CHECK_COUNT_PLACE = "PopulRFLP::check_data";

} // namespace

PopulRFLP::PopulRFLP() {
    initialize_RFLP();
}

PopulRFLP::PopulRFLP(Population const& sample) : PopulRFLP() {
    *this = sample;
}

PopulRFLP::~PopulRFLP() {
    release_site_flags();
    release_statistics_blocks(*this);
}

PopulRFLP& PopulRFLP::operator=(Population const& sample) {
    Population::operator=(sample);
    return *this;
}

void PopulRFLP::initialize_RFLP() {
    PopGenetics::initialize();
    _geneDiversityOverLoci = _sdGeneDiversityOverLoci = 0.0;
    _pi = 0.0;
    _deletionWeight = 1.0;
    release_site_flags();
    _pairDifferences = _pairSites = 0;
    _pairDistance = _pairVariance = 0.0;
    _distanceMethod = RFLP_NUMBER_OF_DIFFERENCES;
    _numSites = _numDelSites = _numSubstSites = 0;
}

void PopulRFLP::release_site_flags() {
    std::vector<int>().swap(_substSiteFlags);
    std::vector<int>().swap(_delSiteFlags);
}

int PopulRFLP::check_data() {
    return check_haplotype_list(*this, {CHECK_DATA_PLACE, CHECK_COUNT_PLACE, WARNING, true,
                                        MessageCode::RFLP_HAPLOTYPES_HAVE_DIFFERENT_LENGTH});
}

int PopulRFLP::evaluate_polymorphism(settings const& run) {
    if (evaluated_as_genotypes(*this, run)) {
        return 1;
    }
    if (build_arbitrary_haplotype() == 0) {
        return 0;
    }
    (void)compare_RFLP_haplotypes();
    return 1;
}
