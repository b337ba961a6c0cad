/*
 * Holds one individual's two gametes and prepares, compares and changes their phase. allocateLoci
 * sizes the arrays first; once the gametes are filled, checkIfAmbiguousAndFillArrays points the
 * work views at the values to compare, flags the heterozygous sites and lists the local positions
 * around them. Phase then changes locus by locus through exchangeAlleles, which keeps an attached
 * sample informed. Locus counts, data type and tuning values are static, so a change reaches every
 * individual at once.
 */
#include "phase/gp_gibbs_individual.h"

#include <new>
#include <ostream>
#include <utility>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"
#include "foundation/random.h"
#include "phase/gp_gibbs_sample.h"

int TGamete::numLoci = 0;
int TGamete::DataType = STANDARD;

int TGenotIndividual::numLoci = 0;
int TGenotIndividual::winAroundHetSites = 5;
double TGenotIndividual::alpha = 0.1;
double TGenotIndividual::epsilon = 0.1;
double TGenotIndividual::gamma = 0.0;
std::vector<double> TGenotIndividual::siteWeight;
int TGenotIndividual::winSize = 4;

double gibbs_uniform() {
    // By the ran3 convention a negative argument would reseed the stream.
    long continue_stream = 1;
    return ran3(&continue_stream);
}

void permute(int* a, int n) {
    for (int k = n; k > 0; --k) {
        // The draw stays below 1, so j lies in 0 to k - 1: with k = 5 and a draw of 0.5, entry 2
        // trades with entry 4. The last pass, k = 1, moves nothing but still uses a draw, so
        // dropping it would shift all later random numbers.
        const int j = static_cast<int>(k * gibbs_uniform());
        std::swap(a[j], a[k - 1]);
    }
}

// ---- TGamete ----

void TGamete::createLoci(const int& n) {
    const size_t size = n > 0 ? static_cast<size_t>(n) : 0;
    alleles_.assign(size, 0);
    if (DataType == MICROSAT) {
        repeats_.assign(size, 0);
    } else {
        // has_repeats() tests for an empty array, so repeat numbers of an earlier microsatellite
        // run must not stay behind.
        repeats_.clear();
    }
}

void TGamete::setMsatRepeatNumber(const int& l, const TAllele* a) {
    // Needs createLoci to have run with DataType at MICROSAT, as repeats_ has no entries
    // otherwise.
    repeats_[static_cast<size_t>(l)] = my_atoi(a->name().c_str());
}

void TGamete::setMissing(const int& l) {
    alleles_[static_cast<size_t>(l)] = GIBBS_MISSING_ALLELE;
    // The work views may designate either array, so both must carry the missing code.
    if (has_repeats()) {
        repeats_[static_cast<size_t>(l)] = GIBBS_MISSING_ALLELE;
    }
}

// ---- TGenotIndividual: values ----

TGenotIndividual::TGenotIndividual(const TGenotIndividual& other) {
    *this = other;
}

TGenotIndividual& TGenotIndividual::operator=(const TGenotIndividual& other) {
    if (this == &other) {
        return *this;
    }
    count_ = other.count_;
    first_ = other.first_;
    second_ = other.second_;
    is_ambiguous_ = other.is_ambiguous_;
    has_missing_ = other.has_missing_;
    num_het_ = other.num_het_;
    num_local_ = other.num_local_;
    het_positions_ = other.het_positions_;
    local_loci_ = other.local_loci_;
    // The views are set only after the gametes are copied, because vector assignment may move the
    // arrays they designate.
    if (other.work_alleles1_ != nullptr) {
        useOwnViews();
    } else {
        work_alleles1_ = nullptr;
        work_alleles2_ = nullptr;
    }
    // A kept link would make the sample follow exchanges in a configuration that is not its own.
    // Assigning to a working individual cuts its link as well.
    sample_ = nullptr;
    index_ = -1;
    return *this;
}

bool TGenotIndividual::operator==(const TGenotIndividual& other) const {
    const int n = first_.nb_loci();
    if (other.first_.nb_loci() != n || other.second_.nb_loci() != n) {
        return false;
    }
    return samePhase(first_.allele_entries(), second_.allele_entries(),
                     other.first_.allele_entries(), other.second_.allele_entries(), n);
}

// Not symmetric: a locus missing in x is skipped, but one missing only in o counts as a
// difference. The exchange must hold for all loci together: gametes 1 5 and 2 6 equal 2 6 and 1 5,
// but not 1 6 and 2 5.
bool TGenotIndividual::samePhase(const int* x1, const int* x2, const int* o1, const int* o2,
                                 int n) {
    // This individual's present allele pairs against (a, b) of the other.
    const auto agrees = [&](const int* a, const int* b) {
        for (int l = 0; l < n; ++l) {
            if (x1[l] == GIBBS_MISSING_ALLELE || x2[l] == GIBBS_MISSING_ALLELE) {
                continue;
            }
            if (x1[l] != a[l] || x2[l] != b[l]) {
                return false;
            }
        }
        return true;
    };
    return agrees(o1, o2) || agrees(o2, o1);
}

int& TGenotIndividual::operator()(const int& g, const int& l) {
    return g == 0 ? first_[l] : second_[l];
}

int TGenotIndividual::operator()(const int& g, const int& l) const {
    return g == 0 ? first_[l] : second_[l];
}

int TGenotIndividual::operator-(const TGenotIndividual& other) const {
    const int n = first_.nb_loci();
    int different_pairs = 0;
    for (int l = 0; l < n; ++l) {
        const int x = first_[l];
        const int y = second_[l];
        if (x == GIBBS_MISSING_ALLELE || y == GIBBS_MISSING_ALLELE) {
            continue;
        }
        const int a = other.first_[l];
        const int b = other.second_[l];
        if (!((x == a && y == b) || (x == b && y == a))) {
            ++different_pairs;
        }
    }
    // Past this point every compared locus has the same two alleles in both individuals, so a
    // mismatch with the aligned gamete means a phase switch, and a homozygous locus cannot cause
    // one.
    if (different_pairs > 0) {
        return -different_pairs;
    }
    // The other's gamete that runs along this first gamete, once aligned.
    const TGamete* aligned = nullptr;
    int switches = 0;
    for (int l = 0; l < n; ++l) {
        const int x = first_[l];
        const int y = second_[l];
        if (x == GIBBS_MISSING_ALLELE || y == GIBBS_MISSING_ALLELE) {
            continue;
        }
        if (aligned == nullptr) {
            if (x != y) {
                aligned = x == other.first_[l] ? &other.first_ : &other.second_;
            }
            continue;
        }
        // Gametes 1 1 1 1 and 2 2 2 2 against 1 1 2 2 and 2 2 1 1 align at the first locus and
        // switch once at the third, giving 1.
        if (x != (*aligned)[l]) {
            ++switches;
            aligned = aligned == &other.first_ ? &other.second_ : &other.first_;
        }
    }
    return switches;
}

// DataType must be set before the call, since createLoci reads it. The static counts change for
// all individuals, but only this one's arrays are resized.
void TGenotIndividual::allocateLoci(const int& n) {
    numLoci = n;
    TGamete::numLoci = n;
    first_.createLoci(n);
    second_.createLoci(n);
    const size_t size = n > 0 ? static_cast<size_t>(n) : 0;
    het_positions_.assign(size, 0);
    local_loci_.assign(size, -1);
    left_start_.assign(size, -1);
    right_start_.assign(size, -1);
    left_length_.assign(size, -1);
    right_length_.assign(size, -1);
    left_het_.assign(size, 0);
    right_het_.assign(size, 0);
    is_het_.assign(size, false);
    left_weight_.assign(size, 0.0);
    right_weight_.assign(size, 0.0);
    visit_order_.resize(size);
    for (size_t k = 0; k < size; ++k) {
        visit_order_[k] = static_cast<int>(k);
    }
    // The gametes' arrays are new: no view designates them yet.
    work_alleles1_ = nullptr;
    work_alleles2_ = nullptr;
}

// Needed again whenever a gamete's array may have moved or DataType has changed, as the raw
// pointers do not follow by themselves.
void TGenotIndividual::useOwnViews() {
    work_alleles1_ = first_.working_values();
    work_alleles2_ = second_.working_values();
}

void TGenotIndividual::exchangeAlleles(const int& l) {
    std::swap(first_[l], second_[l]);
    if (first_.has_repeats()) {
        std::swap(first_.repeats_[static_cast<size_t>(l)],
                  second_.repeats_[static_cast<size_t>(l)]);
    }
    // The sample holds its own copy of the working values, which would go stale without this call;
    // both swaps are done by then.
    if (sample_ != nullptr) {
        sample_->onExchange(index_, l);
    }
}

// ---- Ambiguity check and local genotype ----

bool TGenotIndividual::checkIfAmbiguousAndFillArrays() {
    num_het_ = 0;
    has_missing_ = false;
    useOwnViews();
    // The assignment operator does not copy is_het_, so allocateLoci must have run on this very
    // object for its loci to be seen.
    const int n = static_cast<int>(is_het_.size());
    const int* w1 = work_alleles1_;
    const int* w2 = work_alleles2_;
    const auto present = [&](int l) {
        return w1[l] != GIBBS_MISSING_ALLELE && w2[l] != GIBBS_MISSING_ALLELE;
    };
    for (int l = 0; l < n; ++l) {
        // A locus with just one allele missing is not heterozygous; it counts as missing.
        is_het_[static_cast<size_t>(l)] = present(l) && w1[l] != w2[l];
        local_loci_[static_cast<size_t>(l)] = -1;
        if (is_het_[static_cast<size_t>(l)]) {
            ++num_het_;
        }
        if (!present(l)) {
            has_missing_ = true;
        }
    }

    const int z = winAroundHetSites;
    if (z < 0) {
        // Every locus is a local position.
        num_local_ = n;
        // Position and locus coincide here, so the per-locus flags already serve as per-position
        // flags and need no rebuilding below.
        int k = 0;
        for (int l = 0; l < n; ++l) {
            if (present(l)) {
                local_loci_[static_cast<size_t>(l)] = l;
            }
            if (is_het_[static_cast<size_t>(l)]) {
                het_positions_[static_cast<size_t>(k++)] = l;
            }
        }
    } else if (z == 0) {
        // The heterozygous sites alone.
        int k = 0;
        // Sites at loci 2 and 5 become positions 0 and 1: local_loci_ starts 2, 5 and
        // het_positions_ starts 0, 1.
        for (int l = 0; l < n; ++l) {
            if (is_het_[static_cast<size_t>(l)]) {
                local_loci_[static_cast<size_t>(k)] = l;
                het_positions_[static_cast<size_t>(k)] = k;
                ++k;
            }
        }
        num_local_ = num_het_;
    } else {
        // z informative loci on each side of every heterozygous site, the
        // site itself included.
        std::vector<bool> marked(static_cast<size_t>(n), false);
        // One present allele is enough here, unlike in present(), so a half-missing locus can join
        // a zone and uses up one of its z places.
        const auto informative = [&](int l) {
            return w1[l] != GIBBS_MISSING_ALLELE || w2[l] != GIBBS_MISSING_ALLELE;
        };
        for (int h = 0; h < n; ++h) {
            if (!is_het_[static_cast<size_t>(h)]) {
                continue;
            }
            // The site itself is the first locus seen in both directions: with z = 5 and no
            // missing data, a site at locus 10 marks loci 6 to 14.
            for (int l = h, seen = 0; l >= 0 && seen < z; --l) {
                if (informative(l)) {
                    marked[static_cast<size_t>(l)] = true;
                    ++seen;
                }
            }
            for (int l = h, seen = 0; l < n && seen < z; ++l) {
                if (informative(l)) {
                    marked[static_cast<size_t>(l)] = true;
                    ++seen;
                }
            }
        }
        int position = 0;
        int k = 0;
        // Overlapping zones merge, and positions keep locus order. Marked loci 3, 4, 5 and 9 with
        // sites at 4 and 9 become positions 0 to 3, with het_positions_ starting 1, 3.
        for (int l = 0; l < n; ++l) {
            if (!marked[static_cast<size_t>(l)]) {
                continue;
            }
            local_loci_[static_cast<size_t>(position)] = l;
            if (is_het_[static_cast<size_t>(l)]) {
                het_positions_[static_cast<size_t>(k++)] = position;
            }
            ++position;
        }
        num_local_ = position;
    }
    if (z >= 0) {
        // From here on the flags are per local position.
        is_het_.assign(static_cast<size_t>(n), false);
        // Only the first num_het_ entries belong to this call; later ones may be left from an
        // earlier one.
        for (int k = 0; k < num_het_; ++k) {
            is_het_[static_cast<size_t>(het_positions_[static_cast<size_t>(k)])] = true;
        }
    }
    // With a single heterozygous site, exchanging its alleles gives the same unordered pair of
    // gametes, so there is only one phase.
    is_ambiguous_ = num_het_ >= 2;
    return is_ambiguous_;
}

// The weights are copied from w, which must hold n values; n of zero or less leaves the list
// empty.
void TGenotIndividual::createAndFillSiteWeight(const double* w, const int& n) {
    siteWeight.clear();
    try {
        siteWeight.assign(w, w + (n > 0 ? n : 0));
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, "TGenotIndividual::createAndFillSiteWeight",
                 MessageCode::NOT_ENOUGH_MEMORY);
    }
}

void TGenotIndividual::writePhase(std::ostream& os, TAlleleDB& db, int nLoci,
                                  const std::vector<bool>& polymorphic, char missing) const {
    os << count_ << "\t";
    const auto write_gamete = [&](const TGamete& g) {
        int k = 0;
        for (int l = 0; l < nLoci && l < static_cast<int>(polymorphic.size()); ++l) {
            if (!polymorphic[static_cast<size_t>(l)]) {
                continue;
            }
            // The database is indexed by l over all loci, the gamete by k over flagged loci only:
            // with flags 1 0 1, gamete entry 1 is looked up at locus 2.
            const TAllele* a = db(l, g[k++]);
            if (a != nullptr) {
                os << as_text(a->name());
            } else {
                os << missing;
            }
            os << " ";
        }
    };
    write_gamete(first_);
    os << "\n\t";
    write_gamete(second_);
    os << "\n";
}
