// The DNA sample: construction, starting values, release of its blocks, the
// check of its haplotype list and the evaluation of its sites.
#include "datatypes/popdna.h"

#include <vector>

#include "datatypes/datatype_support.h"

namespace {

constexpr const char* CHECK_DATA_PLACE = "PopulDNA::check_data()";

// The IUPAC ambiguity codes, in the order the sample keeps them.
constexpr char AMBIGUITY_CODES[] = {'R', 'Y', 'M', 'K', 'S', 'W', 'H', 'B', 'V', 'D', 'N'};

} // namespace

PopulDNA::PopulDNA() {
    initialize_DNA();
}

// Delegating first gives each field its default before the assignment, which replaces only the
// inherited Population part.
PopulDNA::PopulDNA(Population const& sample) : PopulDNA() {
    *this = sample;
}

PopulDNA::~PopulDNA() {
    release_site_flags();
    _nuclFreq = {};
    _pairNuclFreq = {};
    release_statistics_blocks(*this);
}

// Weights, counters, site flags and nucleotide frequencies keep their values here; the recipe is
// dropped because a matrix made from the former haplotypes must not be reused.
PopulDNA& PopulDNA::operator=(Population const& sample) {
    Population::operator=(sample);
    forget_matrix_recipe();
    return *this;
}

void PopulDNA::initialize_DNA() {
    PopGenetics::initialize();
    _geneDiversityOverLoci = _sdGeneDiversityOverLoci = 0.0;
    _pi = _sdPi = 0.0;
    _deletionWeight = _transitionWeight = _transversionWeight = 1.0;
    _numTs = _numTv = _numSubst = _numDel = 0;
    _numTsSites = _numTvSites = _numSubstSites = _numDelSites = 0;
    _numSites = 0;
    _ambiguityCodes.Flush();
    for (const char code : AMBIGUITY_CODES) {
        (void)_ambiguityCodes.Add(code);
    }
    release_site_flags();
    _pairNuclFreq = {};
    // comp_nucl_freq() returns at once while one of these is above 0, so zeroing them makes its
    // next call count again.
    _nuclFreq = {};
    _pairTransitions = _pairTransversions = _pairSites = _pairDifferences = 0;
    _pairDistance = _pairVariance = 0.0;
    _pairPurineShare = _pairPyrimidineShare = _pairP = _pairQ = 0.0;
    _pairRatio = _pairRatioVariance = 0.0;
    _gcContent = 0.0;
    // Zero selects the logarithmic formulas in jk_dist(), kim2p_dist() and tamnei_dist(), which
    // otherwise divide by this value.
    _gammaA = 0.0;
    _distanceMethod = PAIRWISE_DIFFERENCE;
    _distanceFunction = nullptr;
    forget_matrix_recipe();
}

// Swapping with a temporary gives the memory back, whereas clear() would keep the capacity.
void PopulDNA::release_site_flags() {
    std::vector<int>().swap(_tsSiteFlags);
    std::vector<int>().swap(_tvSiteFlags);
    std::vector<int>().swap(_indelSiteFlags);
    std::vector<int>().swap(_otherSubstSiteFlags);
}

int PopulDNA::check_data() {
    forget_matrix_recipe();
    return check_haplotype_list(*this, {CHECK_DATA_PLACE, CHECK_DATA_PLACE, WARNING, true,
                                        MessageCode::DNA_SEQUENCES_HAVE_DIFFERENT_LENGTHS});
}

// Genotypes end at the first return, so compare_DNA_sequences() does not run for them.
int PopulDNA::evaluate_polymorphism(settings const& run) {
    forget_matrix_recipe();
    if (evaluated_as_genotypes(*this, run)) {
        return 1;
    }
    // The reference has to exist before compare_DNA_sequences(), which compares each haplotype
    // with it.
    if (build_arbitrary_haplotype() == 0) {
        return 0;
    }
    (void)compare_DNA_sequences();
    return 1;
}
