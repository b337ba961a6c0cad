// The statistics layer of a sample: construction, starting values, owned
// blocks, accessors, the shared tables, frequency classes and the two small
// free functions.
#include "popgen/popgen.h"

#include <array>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <ostream>

#include "foundation/numfmt.h"
#include "phase/gp_gibbs_sample.h"
#include "popgen/popgen_support.h"

// Sets up and resets the results held for one sample, keeps the process-wide tables that samples
// share, and turns replicate sums into means and deviations. Construction goes through
// initialize(), which returns the fields to their starting values. The Ewens-number table is made
// on first demand and shrunk by clean_bnum(). For frequency classes, squares are summed with
// operator+= over the replicates, and calc_mean_freq() then converts those sums in place.
BnumMat PopGenetics::BMat;
int PopGenetics::_B_num_exist = 0;
TAlleleDB PopGenetics::globalAllelicDB(0);
MY_TArrayAsVector<char> PopGenetics::globalSubstPolymSites(0, 100);

// ---------------------------------------------------------------- PopGenetics

PopGenetics::PopGenetics() {
    initialize();
}

PopGenetics::~PopGenetics() {
    _distMat.reset();
    _gibbsSampler.reset();
    if (_geneTree.sample_size() != 0) {
        TNode::hits.Flush();
    }
}

void PopGenetics::initialize() {
    Population::initialize();
    // This replaces only the PopGeneticsFields part of the object. Members declared in PopGenetics
    // itself are not covered, so those that must start afresh are reset one by one below.
    static_cast<PopGeneticsFields&>(*this) = PopGeneticsFields{};
    _arbitraryHaplotype = HaploDef();
    _distMat.reset();
    _gibbsSampler.reset();
    // Swapping with an empty temporary releases the storage, which clear() would keep.
    std::vector<std::vector<int>>().swap(hw_table);
}

void PopGenetics::test_methods(settings& /*run*/) {}

void PopGenetics::clean_bnum() {
    // The flag stays set: the users' own size checks grow the table again.
    (void)BMat.re_allocate_matrix(BNUM_SHRUNK_SIZE, BNUM_SHRUNK_SIZE);
}

int PopGenetics::check_data() {
    return 0;
}

int PopGenetics::compute_distance_matrix(std::fstream* /*out*/, settings* /*run*/, int /*method*/) {
    return 0;
}

int PopGenetics::evaluate_polymorphism(settings const& /*run*/) {
    return 0;
}

// A result of 1 says nothing about size: after clean_bnum() the table is 5 x 5 and is not enlarged
// here. A failed allocation leaves the flag at 0, so the next call tries again.
int PopGenetics::get_B_num_mat() {
    if (_B_num_exist != 0) {
        return 1;
    }
    _B_num_exist = BMat.re_allocate_matrix(BNUM_INITIAL_GENES, BNUM_INITIAL_ALLELES) != 0 ? 1 : 0;
    return _B_num_exist;
}

double PopGenetics::missDataForLocus(int const& locus) const {
    assert(locus >= 0 && locus < static_cast<int>(_missDataPerLocus.size()));
    return _missDataPerLocus[static_cast<std::size_t>(locus)];
}

int PopGenetics::usableSite(int site) const {
    if (_useSite.empty()) {
        return 0;
    }
    assert(site >= 0 && site < static_cast<int>(_useSite.size()));
    return _useSite[static_cast<std::size_t>(site)] != 0 ? 1 : 0;
}

int& PopGenetics::num_loci() {
    // A cached count other than 0 is returned even if the entries have changed since.
    if (_numLoci == 0) {
        const HaploDef* first = haplo_entries.IsEmpty() ? nullptr : haplo_entries[0]->definition();
        _numLoci = first != nullptr ? first->nb_loci() : 0;
    }
    return _numLoci;
}

// ---------------------------------------------------------------- AHaplFreq

AHaplFreq::AHaplFreq(int const& n) {
    // Converting before squaring avoids int overflow: 50000 copies give a square of 2.5e9.
    set_frequencies(static_cast<double>(n));
}

AHaplFreq& AHaplFreq::operator+=(AHaplFreq const& other) {
    _frequency += other._frequency;
    // Squares are added one by one: classes of 2 and 4 copies give 6 and 20, not 36.
    _sq_frequency += other._sq_frequency;
    return *this;
}

void AHaplFreq::set_frequencies(double const& f) {
    _frequency = f;
    _sq_frequency = f * f;
}

// Call this once per set of sums, because it overwrites them. Copy numbers 2 and 4 over two
// replicates, with sample size 10, give mean 3, s.d. sqrt(20 - 36/2) = 1.414, and relative values
// 0.3 and 0.1414.
void AHaplFreq::calc_mean_freq(int const& nRep, int const& sampleSize) {
    if (sampleSize == 0) {
        *this = AHaplFreq();
        return;
    }
    assert(nRep >= 1);
    const double reps = nRep;
    _mean = _frequency / reps;
    if (nRep >= 2) {
        // Rounding can leave a sum of squared deviations just below 0.
        const double ss = _sq_frequency - _frequency * _frequency / reps;
        _sd = ss > 0.0 ? std::sqrt(ss / (reps - 1.0)) : 0.0;
    } else {
        _sd = 0.0;
    }
    _frequency = _mean / sampleSize;
    _sq_frequency = _sd / sampleSize;
}

std::ostream& operator<<(std::ostream& os, AHaplFreq const& f) {
    set_fixed_point(os);
    os << std::setprecision(7) << column(f._frequency, 12) << column(f._sq_frequency, 12)
       << std::setprecision(4) << column(f._mean, 16) << column(f._sd, 12) << "\n";
    return os;
}

// ---------------------------------------------------------------- free functions

double E_theta_Hom(double const& theta) {
    // Theta 1 gives 1 + 4/12 = 1.333; theta 0 gives 0.
    return theta * (1.0 + 2.0 * (theta + 1.0) / ((theta + 2.0) * (theta + 3.0)));
}

int isAmbiguous(my_string const& text) {
    static constexpr std::array<const char*, 11> codes = {"N", "R", "Y", "M", "K", "S",
                                                          "W", "H", "B", "V", "D"};
    for (const char* code : codes) {
        if (text == code) {
            return 1;
        }
    }
    return 0;
}
