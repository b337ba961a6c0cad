// Haplotypes with frequencies and the haplotype database.
#include "datamodel/hpopdb.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"
#include "foundation/specfunc.h"

namespace {

// The largest finite single-precision value, where the search for the
// smallest starting frequency begins.
constexpr double kLargestFloat = 3.4028234663852886e38;

// The rank of each allele met at one locus position among the names met
// there: equal names share a rank, and rank order is name order (the order
// of TAllele::operator<).
class PositionRanks {
  public:
    // Notes an allele met at the position (the two met last are known).
    void meet(const TAllele* a) {
        // Runs of the same allele end here after one pointer comparison. The caller must keep null
        // out: last_ starts as null, so a null would be taken for an allele already noted.
        if (a == last_[0]) {
            return;
        }
        // The allele met last but one is already in alleles_, so the search is skipped and the two
        // entries of last_ just change places.
        if (a != last_[1]) {
            const auto at = std::lower_bound(alleles_.begin(), alleles_.end(), a);
            if (at == alleles_.end() || *at != a) {
                alleles_.insert(at, a);
            }
        }
        last_[1] = last_[0];
        last_[0] = a;
    }
    // Ranks the alleles met; returns the number of bits a rank takes.
    int rank() {
        // The sort works on a copy because alleles_ must stay in address order for the binary
        // searches.
        std::vector<const TAllele*> by_name(alleles_);
        std::stable_sort(by_name.begin(), by_name.end(),
                         [](const TAllele* x, const TAllele* y) { return *x < *y; });
        std::vector<std::uint64_t> of_name(by_name.size(), 0);
        for (std::size_t k = 1; k < by_name.size(); ++k) {
            // The rank rises only where the name strictly increases. Alleles named A, A and C get
            // the ranks 0, 0 and 1.
            of_name[k] = of_name[k - 1] + (*by_name[k - 1] < *by_name[k] ? 1 : 0);
        }
        ranks_.assign(alleles_.size(), 0);
        for (std::size_t k = 0; k < by_name.size(); ++k) {
            const auto at = std::lower_bound(alleles_.begin(), alleles_.end(), by_name[k]);
            // Carries each rank from name order back to the slot its allele has in address order,
            // which is where of() reads it.
            ranks_[static_cast<std::size_t>(at - alleles_.begin())] = of_name[k];
        }
        const std::uint64_t highest = of_name.empty() ? 0 : of_name.back();
        int bits = 0;
        // Counts the bits of the highest rank: a highest rank of 4 needs 3 bits, and a position
        // with a single name has highest rank 0 and needs none.
        while (bits < 64 && (highest >> bits) != 0) {
            ++bits;
        }
        return bits;
    }
    // The rank of an allele met.
    std::uint64_t of(const TAllele* a) const {
        // The allele must have been passed to meet() before rank() ran. The search result is used
        // without checking that it is the same allele.
        const auto at = std::lower_bound(alleles_.begin(), alleles_.end(), a);
        return ranks_[static_cast<std::size_t>(at - alleles_.begin())];
    }

  private:
    std::vector<const TAllele*> alleles_; // in address order
    std::vector<std::uint64_t> ranks_;    // of alleles_[k]
    const TAllele* last_[2] = {nullptr, nullptr};
};

} // namespace

// ----------------------------------------------------------- TPopHaplotype

TPopHaplotype::TPopHaplotype() : alleles_(9, 50) {
    name_ = "UNKNOWN";
    // The alleles are shared between haplotypes, since copying one copies the pointers, so the
    // list must not delete them.
    alleles_.owns(0);
}

TPopHaplotype::TPopHaplotype(const char& separator) : alleles_(9, 50) {
    name_ = "UNKNOWN";
    separator_ = separator;
    alleles_.owns(0);
}

// Sizes the list for the other's alleles, with room for one at least, and leaves the copying to
// the assignment.
TPopHaplotype::TPopHaplotype(const TPopHaplotype& other)
    : alleles_(std::max(other.nb_loci(), 1) - 1, 50) {
    alleles_.owns(0);
    *this = other;
}

TPopHaplotype& TPopHaplotype::operator=(const TPopHaplotype& other) {
    // Without this test a self-assignment would flush the very alleles it is about to copy.
    if (this == &other) {
        return *this;
    }
    TPopHaplotypeValues::operator=(other);
    alleles_.Flush();
    if (alleles_.capacity() < other.nb_loci()) {
        // Room for the other's alleles and no more: a database keeps a copy
        // of every haplotype it is given.
        alleles_.Reallocate(other.nb_loci() - 1);
    }
    for (int k = 0; k < other.nb_loci(); ++k) {
        alleles_.Add(other.alleles_[k]);
    }
    return *this;
}

TPopHaplotype::~TPopHaplotype() = default;

// Compares allele addresses, not names: two distinct allele objects with the same name make the
// haplotypes unequal here, while operator< treats them as ties. AlleleHash hashes addresses too,
// so equal haplotypes hash alike.
int TPopHaplotype::operator==(const TPopHaplotype& other) const {
    if (nb_loci() != other.nb_loci()) {
        return 0;
    }
    for (int k = 0; k < nb_loci(); ++k) {
        if (alleles_[k] != other.alleles_[k]) {
            return 0;
        }
    }
    return 1;
}

// Orders by allele name, first locus first, over the loci both have. Haplotypes that agree on that
// common part are not less than one another, even when one is longer. The alleles compared must
// not be null.
bool TPopHaplotype::operator<(const TPopHaplotype& other) const {
    const int n = nb_loci() < other.nb_loci() ? nb_loci() : other.nb_loci();
    for (int k = 0; k < n; ++k) {
        const TAllele& a = *alleles_[k];
        const TAllele& b = *other.alleles_[k];
        if (a < b) {
            return true;
        }
        if (b < a) {
            return false;
        }
    }
    return false;
}

int TPopHaplotype::add_allele(TAllele* allele) {
    return alleles_.Add(allele);
}

void TPopHaplotype::PutAt(TAllele* allele, const int& locus) {
    alleles_[locus] = allele;
}

// The alleles behind the removed one move down a place, which shrink() allows for when it removes
// several.
void TPopHaplotype::DetachAt(const int& locus) {
    (void)alleles_.Detach(locus);
}

// Drops the alleles held as well as changing the room: the haplotype has no loci afterwards, and
// they must be added again.
void TPopHaplotype::resize(const int& n) {
    alleles_.Flush();
    alleles_.Reallocate(n);
}

void TPopHaplotype::empty() {
    if (nb_loci() > 0) {
        alleles_.Flush();
    }
}

// Takes over the name, separator and frequency figures but not the alleles. The two disequilibrium
// values are set to zero, not copied; update_lk_equil computes them.
void TPopHaplotype::copy_estimates(const TPopHaplotype& src) {
    name_ = src.name_;
    freq_ = src.freq_;
    old_freq_ = src.old_freq_;
    sd_ = src.sd_;
    sum_freq_ = src.sum_freq_;
    separator_ = src.separator_;
    lk_deseq_ = 0.0;
    st_deseq_ = 0.0;
}

// loci[0] is the number of positions to take and loci[1] onwards are the positions in src. With
// {2, 0, 3}, the alleles at 0 and 3 of src become those at 0 and 1 here.
TPopHaplotype& TPopHaplotype::copy_restricted_hapl(const int* loci, const TPopHaplotype& src) {
    // The alleles are gathered before the flush, so src may be this same haplotype.
    std::vector<TAllele*> picked;
    for (int k = 1; k <= loci[0]; ++k) {
        picked.push_back(src.alleles_[loci[k]]);
    }
    copy_estimates(src);
    alleles_.Flush();
    for (TAllele* a : picked) {
        alleles_.Add(a);
    }
    return *this;
}

// Keeps the alleles whose locus is flagged. The flags are indexed by the locus number the allele
// itself gives, not by its position in src, so src must hold no null allele.
TPopHaplotype& TPopHaplotype::build_sub_haplotype(const int* flags, const TPopHaplotype& src) {
    std::vector<TAllele*> source;
    for (int p = 0; p < src.nb_loci(); ++p) {
        source.push_back(src.alleles_[p]);
    }
    copy_estimates(src);
    alleles_.Flush();
    for (int p = 0; p < static_cast<int>(source.size()); ++p) {
        TAllele* a = source[p];
        if (flags[a->is_in_loci()] != 0) {
            alleles_.Add(a);
            // Records the position in src on the allele object. That object may be shared by other
            // haplotypes, so a later call that picks it overwrites the value.
            a->set_temp_locus_position(p);
        }
    }
    return *this;
}

// Reuses the object for a two-locus haplotype: the figures assigned here are cleared and the old
// alleles dropped before the new pair goes in. The result is that of adding the second allele.
int TPopHaplotype::build_sampled_haplo(int id, TAllele* a1, TAllele* a2) {
    name_ = id;
    freq_ = 0.0;
    old_freq_ = 0.0;
    sd_ = 0.0;
    sum_freq_ = 0.0;
    separator_ = ' ';
    lk_deseq_ = 0.0;
    st_deseq_ = 0.0;
    alleles_.Flush();
    alleles_.Add(a1);
    return alleles_.Add(a2);
}

std::ostream& operator<<(std::ostream& os, const TPopHaplotype& h) {
    for (int k = 0; k < h.nb_loci(); ++k) {
        if (h.alleles_[k] != nullptr) {
            os << as_text(h.alleles_[k]->name());
        }
        // The separator also follows the last allele, and a null allele still gets one, so the
        // columns keep their count. A zero separator writes nothing.
        if (h.separator_ != 0) {
            os << h.separator_;
        }
    }
    return os;
}

// ------------------------------------------------------------- TPopHaploDB

TPopHaploDB::TPopHaploDB() : MY_TIArrayAsVector<TPopHaplotype>(9, 100) {}

TPopHaploDB::TPopHaploDB(const TPopHaploDB& other) : MY_TIArrayAsVector<TPopHaplotype>(9, 100) {
    *this = other;
}

// Makes new haplotypes, reference and flags, but the alleles stay shared with the other database,
// except for the placeholder allele.
TPopHaploDB& TPopHaploDB::operator=(const TPopHaploDB& other) {
    if (this == &other) {
        return *this;
    }
    Flush();
    for (int k = 0; k < other.nb_haplotypes(); ++k) {
        Add(new TPopHaplotype(*other[k]));
    }
    reference_.reset();
    undefined_allele_.reset();
    if (other.reference_ != nullptr) {
        reference_ = std::make_unique<TPopHaplotype>(*other.reference_);
        if (other.undefined_allele_ != nullptr) {
            // The placeholder allele belongs to its database: take our own.
            undefined_allele_ = std::make_unique<TAllele>(*other.undefined_allele_);
            for (int k = 0; k < reference_->nb_loci(); ++k) {
                // The copied reference still points at the other database's placeholder. Those
                // pointers are moved to our own copy, or they would dangle once the other database
                // is destroyed.
                if ((*reference_)[k] == other.undefined_allele_.get()) {
                    reference_->PutAt(undefined_allele_.get(), k);
                }
            }
        }
    }
    flags_.reset();
    nb_flags_ = 0;
    if (other.flags_ != nullptr) {
        // One element at least is allocated, so that non-null flags_ means flags were built even
        // when their number is zero.
        flags_ =
            std::make_unique<int[]>(static_cast<size_t>(other.nb_flags_ > 0 ? other.nb_flags_ : 1));
        for (int k = 0; k < other.nb_flags_; ++k) {
            flags_[k] = other.flags_[k];
        }
        nb_flags_ = other.nb_flags_;
    }
    return *this;
}

TPopHaploDB::~TPopHaploDB() = default;

// Clears the reference, its flags and the placeholder allele along with the haplotypes, whereas
// flush_haplotypes leaves those three in place.
void TPopHaploDB::empty() {
    if (nb_haplotypes() > 0) {
        Flush();
    }
    flags_.reset();
    nb_flags_ = 0;
    reference_.reset();
    undefined_allele_.reset();
}

void TPopHaploDB::flush_haplotypes() {
    if (nb_haplotypes() > 0) {
        Flush();
    }
}

std::size_t TPopHaploDB::AlleleHash::operator()(const TPopHaplotype* h) const {
    // Mixes the allele addresses locus by locus (the low bits of an address
    // carry its alignment only, hence the multiplier).
    std::uint64_t x = static_cast<std::uint64_t>(h->nb_loci());
    for (int k = 0; k < h->nb_loci(); ++k) {
        // The rotation and multiplication after each locus make the result depend on the order of
        // the alleles, so the same alleles at swapped loci generally hash differently. The hash
        // rests on addresses, so its values may change from run to run.
        x ^= reinterpret_cast<std::uintptr_t>((*h)[k]) * 0x9E3779B97F4A7C15ULL;
        x = (x << 29) | (x >> 35);
        x *= 0xBF58476D1CE4E5B9ULL;
    }
    return static_cast<std::size_t>(x ^ (x >> 31));
}

// Finds an equal haplotype by open addressing with linear probing, and builds the index first when
// it is not valid. The result is the list's own entry, or null when none is equal.
TPopHaplotype* TPopHaploDB::lookup(const TPopHaplotype& h) const {
    if (!index_valid_) {
        build_index(static_cast<std::size_t>(nb_haplotypes()));
    }
    const auto tag = static_cast<std::uint32_t>(AlleleHash{}(&h) >> 32);
    // Masking in place of a remainder needs a table size that is a power of two; build_index
    // changes the size by doubling alone.
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
        const IndexSlot slot = index_[at];
        // Position 0 marks a free slot, which is why stored positions are one higher than list
        // positions. The probe ends because at least half of the slots stay free.
        if (slot.position == 0) {
            return nullptr;
        }
        // The tag rules out most other entries without reading their alleles. Different haplotypes
        // can share a tag, so the full comparison still decides.
        if (slot.tag == tag) {
            TPopHaplotype* entry = List::operator[](static_cast<long>(slot.position - 1));
            if (*entry == h) {
                return entry;
            }
        }
    }
}

// Needed whenever entries move in the list or their alleles change, because the slots hold list
// positions and tags computed from the alleles.
void TPopHaploDB::reindex() const {
    if (index_valid_) {
        // The next look-up builds the index afresh: its room is given back
        // now, which the work between two look-ups (an estimate) may need.
        index_valid_ = false;
        // Swapping with an empty vector releases the memory; clear() would keep the capacity.
        std::vector<IndexSlot>().swap(index_);
        index_count_ = 0;
    }
}

namespace {

// Puts an index slot at the first free place from its tag's home slot on.
template <class Slot> void place_slot(std::vector<Slot>& index, Slot slot) {
    const std::size_t mask = index.size() - 1;
    std::size_t at = slot.tag & mask;
    // There must be a free slot, or this loop would not end. The callers see to it by growing the
    // table before it is more than half full.
    while (index[at].position != 0) {
        at = (at + 1) & mask;
    }
    index[at] = slot;
}

} // namespace

void TPopHaploDB::build_index(std::size_t entries) const {
    std::size_t slots = kFirstIndexSlots;
    // Doubles the table until it has at least two slots per entry, which keeps probe runs short
    // and leaves free slots to end a search.
    while (slots < 2 * entries) {
        slots *= 2;
    }
    if (index_valid_) {
        // A valid index grows: its slots keep their tags, which give their
        // places in the larger table, and the haplotypes are not read again.
        std::vector<IndexSlot> held(slots, IndexSlot{0, 0});
        held.swap(index_);
        for (const IndexSlot& slot : held) {
            if (slot.position != 0) {
                place_slot(index_, slot);
            }
        }
        return;
    }
    index_.assign(slots, IndexSlot{0, 0});
    index_count_ = 0;
    // Must be set before the loop: lookup() would otherwise find the index invalid and call
    // build_index again without end.
    index_valid_ = true;
    // In list order, so that the first of equal entries is the one found.
    for (int k = 0; k < nb_haplotypes(); ++k) {
        if (lookup(*List::operator[](k)) == nullptr) {
            // An entry equal to an earlier one gets no slot, so index_count_ counts distinct
            // haplotypes and may be smaller than the list.
            place_in_index(k);
        }
    }
}

void TPopHaploDB::place_in_index(int position) const {
    // The tag must be the same upper half of the hash that lookup() uses. The caller makes sure
    // that there is room and that no equal entry is indexed yet.
    const std::size_t hash = AlleleHash{}(List::operator[](position));
    place_slot(index_, IndexSlot{static_cast<std::uint32_t>(hash >> 32),
                                 static_cast<std::uint32_t>(position + 1)});
    ++index_count_;
}

// Adds f to the equal entry when there is one; otherwise stores a copy of h whose frequency is f,
// whatever frequency h had. The caller keeps h and gets the list's entry back.
TPopHaplotype* TPopHaploDB::insert(const TPopHaplotype& h, const double& f) {
    if (TPopHaplotype* entry = lookup(h); entry != nullptr) {
        *entry += f;
        return entry;
    }
    TPopHaplotype* entry = new TPopHaplotype(h);
    entry->set_freq(f);
    List::Add(entry);
    // The index was made valid by the lookup; it stays at most half full.
    if (2 * (index_count_ + 1) > index_.size()) {
        // Grows before placing. With 512 entries in 1024 slots, 2 * 513 = 1026 exceeds 1024 and
        // the table goes to 2048 slots.
        build_index(index_count_ + 1);
    }
    place_in_index(nb_haplotypes() - 1);
    return entry;
}

TPopHaplotype* TPopHaploDB::find(const TPopHaplotype& h) const {
    return lookup(h);
}

void TPopHaploDB::cleanDB(double& threshold) {
    int k = 0;
    while (k < nb_haplotypes()) {
        // After a removal k stays put, since the next haplotype has moved into that place. A
        // frequency equal to the threshold is kept, and the remaining frequencies are not rescaled
        // to sum to 1.
        if ((*this)[k]->freq() < threshold) {
            (void)Detach(k);
        } else {
            ++k;
        }
    }
}

void TPopHaploDB::reset_freq() {
    for (int k = 0; k < nb_haplotypes(); ++k) {
        (*this)[k]->set_freq(0.0);
    }
}

void TPopHaploDB::reset_homo_count() {
    for (int k = 0; k < nb_haplotypes(); ++k) {
        (*this)[k]->set_homo_freq(0);
    }
}

double TPopHaploDB::assign_rand_init_freq(const int& k) {
    const int n = nb_haplotypes();
    std::vector<char> blank(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        blank[static_cast<std::size_t>(i)] = List::operator[](i)->has_blank() != 0 ? 1 : 0;
    }
    std::vector<double> freq;
    const double smallest = random_start_frequencies(blank, k, freq);
    for (int i = 0; i < n; ++i) {
        TPopHaplotype* h = List::operator[](i);
        h->set_freq(freq[static_cast<std::size_t>(i)]);
        // The old frequency starts equal to the new one, so that the first call of convergence()
        // measures the change from this starting point.
        h->set_old_freq(h->freq());
    }
    return smallest;
}

// Gives haplotypes with a blank the weight 1 and the others 1 plus k times a random draw, then
// divides by the total so that the frequencies sum to 1. With k = 3, one blank and one draw of
// 0.5, the weights 1 and 2.5 become about 0.286 and 0.714, and 0.286 is returned.
double TPopHaploDB::random_start_frequencies(const std::vector<char>& blank, const int& k,
                                             std::vector<double>& freq) {
    long cell = 1;
    double total = 0.0;
    freq.resize(blank.size());
    for (std::size_t i = 0; i < blank.size(); ++i) {
        // A blank haplotype uses up no random number, so the blank flags affect which draw the
        // later haplotypes get.
        freq[i] = blank[i] != 0 ? 1.0 : 1.0 + k * ran3(&cell);
        total += freq[i];
    }
    // With no haplotypes both loops are skipped, nothing is divided by the zero total, and this
    // starting value is returned.
    double smallest = kLargestFloat;
    for (double& f : freq) {
        f = f / total;
        if (f < smallest) {
            smallest = f;
        }
    }
    return smallest;
}

// Sums the absolute frequency changes since the last call and reports 1 when the sum is strictly
// below eps. Changes of 0.01 and 0.02 give 0.03, which passes for eps = 0.05.
int TPopHaploDB::convergence(const double& eps) {
    double change = 0.0;
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        change += std::fabs(h->freq() - h->old_freq());
        // The current frequency becomes the base of the next comparison, so call this once per
        // iteration: a second call straight after would see no change.
        h->set_old_freq(h->freq());
    }
    return eps > change ? 1 : 0;
}

// Draws by cumulative frequency. With frequencies 0.2, 0.5 and 0.3 and u = 0.6, the running sum
// passes u at 0.7 and the second haplotype is chosen. Null comes back when u is not below the
// total, which rounding can leave slightly under 1, so the caller must test for it.
TPopHaplotype* TPopHaploDB::select_haplotype(const double& u) const {
    double cumulative = 0.0;
    for (int k = 0; k < nb_haplotypes(); ++k) {
        cumulative += (*this)[k]->freq();
        if (cumulative > u) {
            return (*this)[k];
        }
    }
    return nullptr;
}

double TPopHaploDB::sum_homoz_inbreeding(const double& F) {
    double sum = 0.0;
    for (int k = 0; k < nb_haplotypes(); ++k) {
        const TPopHaplotype* h = (*this)[k];
        // Skipping zero counts also avoids 0 / 0 for a haplotype of frequency zero when F is zero.
        if (h->homo_freq() != 0) {
            const double p = h->freq();
            sum += h->homo_freq() / (p + (1.0 - p) * F);
        }
    }
    return sum;
}

void TPopHaploDB::comp_link_equil_hapl_freq() {
    if (nb_haplotypes() == 0) {
        return;
    }
    // The locus count of the first haplotype serves for the whole list, so the others must have at
    // least as many loci, with no null allele among them.
    const int nb_loci = (*this)[0]->nb_loci();
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        double product = 1.0;
        for (int i = 0; i < nb_loci; ++i) {
            product *= (*h)[i]->exp_freq();
        }
        // Overwrites the current frequency with the product of the allele frequencies, the value
        // expected when the loci are independent.
        h->set_freq(product);
    }
}

// Adds one replicate to the running sums. A haplotype the replicate lacks adds nothing, which
// amounts to a frequency of zero, as calc_sd divides by the full number of replicates.
void TPopHaploDB::sums_hapl_frequencies(TPopHaploDB& replicate, double x) {
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        const TPopHaplotype* match = replicate.find(*h);
        if (match != nullptr && h->freq() > x) {
            const double f = match->freq();
            h->inc_sum_freq(f);
            // Until calc_sd runs, the s.d. field holds the sum of squares, not a standard
            // deviation.
            h->inc_sd_freq(f * f);
        }
    }
}

void TPopHaploDB::calc_sd(const int& n) {
    // The variance divides by n - 1, so fewer than two replicates leave the fields as they are.
    if (n < 2) {
        return;
    }
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        if (h->freq() > 0.0) {
            // Turns the sum of squares into a sample variance. Replicates of 0.2 and 0.4 give
            // (0.20 - 0.36 / 2) / 1 = 0.02, so the s.d. is about 0.141. The result replaces the
            // sum of squares, so this must run once per set of replicates.
            const double v = (h->sd() - h->sum_freq() * h->sum_freq() / n) / (n - 1);
            // Rounding can push a variance of zero slightly negative, which would make the square
            // root NaN.
            h->set_sd(v > 0.0 ? std::sqrt(v) : 0.0);
        } else {
            h->set_sd(0.0);
        }
    }
}

// Builds a haplotype with one allele per locus and flags the loci that have more than one allele.
// When no locus has, it returns false before touching the reference and flags already held.
bool TPopHaploDB::make_reference(TAlleleDB* alleles, const char& blank) {
    int polymorphic = 0;
    for (int i = 0; i < alleles->nb_loci(); ++i) {
        if ((*alleles)[i]->nb_alleles() > 1) {
            ++polymorphic;
        }
    }
    if (polymorphic == 0) {
        return false;
    }
    const char separator = nb_haplotypes() > 0 ? (*this)[0]->separator() : ' ';
    reference_ = std::make_unique<TPopHaplotype>(separator);
    undefined_allele_.reset();
    nb_flags_ = alleles->nb_loci();
    flags_ = std::make_unique<int[]>(static_cast<size_t>(nb_flags_ > 0 ? nb_flags_ : 1));
    const my_string blank_name(blank);
    for (int i = 0; i < alleles->nb_loci(); ++i) {
        const TLocus* locus = (*alleles)[i];
        flags_[i] = 0;
        if (locus->nb_alleles() < 2) {
            reference_->add_allele((*alleles)(i, 0));
        } else {
            flags_[i] = 1;
            TAllele* first = (*alleles)(i, 0);
            // A blank first allele is passed over for the second, which exists because this branch
            // has two alleles or more.
            reference_->add_allele(first->name() == blank_name ? (*alleles)(i, 1) : first);
        }
    }
    return true;
}

void TPopHaploDB::build_reference_haplotype(TAlleleDB* alleles, const char& blank) {
    (void)make_reference(alleles, blank);
}

// Removes the loci with fewer than two alleles from the haplotypes; print() fills them in again
// from the reference. The flags count positions in whole haplotypes, so the haplotypes must still
// have their full set of loci here.
void TPopHaploDB::compact(TAlleleDB* alleles, const char& blank) {
    if (!make_reference(alleles, blank)) {
        return; // no polymorphic locus: the haplotypes stay whole
    }
    for (int k = 0; k < nb_haplotypes(); ++k) {
        shrink(*(*this)[k], this);
    }
}

void shrink(TPopHaplotype& h, void* db) {
    // db must point to the TPopHaploDB whose flags describe h, as it does in compact().
    const TPopHaploDB* base = static_cast<const TPopHaploDB*>(db);
    int removed = 0;
    for (int i = 0; i < base->nb_flags_; ++i) {
        if (base->flags_[i] == 0) {
            // Subtracting the loci already removed corrects for the shift. With flags 1 0 0 1,
            // position 1 is detached twice and the original loci 0 and 3 remain.
            h.DetachAt(i - removed);
            ++removed;
        }
    }
}

// Returns the haplotypes sorted by allele names, ties in list order, and leaves the database's own
// order alone. Integer keys replace the repeated name comparisons when the haplotypes have the
// same form.
std::vector<TPopHaplotype*> TPopHaploDB::in_allele_order() const {
    std::vector<TPopHaplotype*> view(List::begin(), List::end());
    const std::size_t n = view.size();
    const int nb_loci = n > 0 ? view[0]->nb_loci() : 0;
    // One pass over the haplotypes checks their form and notes the alleles
    // met at each position.
    std::vector<PositionRanks> ranks(static_cast<std::size_t>(nb_loci));
    bool same_form = true;
    for (std::size_t i = 0; same_form && i < n; ++i) {
        const TPopHaplotype* h = view[i];
        same_form = h->nb_loci() == nb_loci;
        for (int k = 0; same_form && k < nb_loci; ++k) {
            const TAllele* a = (*h)[k];
            // Tested before meet(), which cannot tell a null from its empty starting state.
            same_form = a != nullptr;
            if (same_form) {
                ranks[static_cast<std::size_t>(k)].meet(a);
            }
        }
    }
    if (!same_form) {
        std::stable_sort(view.begin(), view.end(),
                         [](const TPopHaplotype* a, const TPopHaplotype* b) { return *a < *b; });
        return view;
    }
    // Each haplotype's ranks, first locus first, packed into 64-bit words
    // from the highest bits down (a rank never straddles two words): the
    // words compare as the names do, locus by locus.
    std::vector<int> bits(static_cast<std::size_t>(nb_loci));
    std::vector<int> word_of(static_cast<std::size_t>(nb_loci));
    // A shift of 64 bits is undefined in C++, and free_bits is still 64 while no rank has taken
    // any bits; a locus of zero bits therefore gets the shift 0.
    std::vector<int> shift_of(static_cast<std::size_t>(nb_loci));
    int words = 1;
    int free_bits = 64;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        bits[k] = ranks[k].rank();
        // A rank that does not fit starts a new word. Ranks of 40, 20 and 10 bits leave 24, then 4
        // free bits, so the third goes to the second word and leaves 54 free there.
        if (bits[k] > free_bits) {
            ++words;
            free_bits = 64;
        }
        free_bits -= bits[k];
        word_of[k] = words - 1;
        // A locus of one allele name takes no bits: its rank is always 0.
        shift_of[k] = bits[k] == 0 ? 0 : free_bits;
    }
    // The list position takes the low bits of a one-word key when they are
    // free: keys then sort alone, equal ranks in list order.
    int position_bits = 0;
    // Counts the bits of n itself, enough for the positions 0 to n - 1: five haplotypes take 3
    // bits.
    while (position_bits < 64 && (static_cast<std::uint64_t>(n) >> position_bits) != 0) {
        ++position_bits;
    }
    // A single word is required, because the position has to lie below every rank to act as a
    // tie-breaker.
    const bool with_position = words == 1 && position_bits <= free_bits;
    const auto w = static_cast<std::size_t>(words);
    // The words of haplotype i start at i * w. They start as zero because the ranks are put in
    // with OR.
    std::vector<std::uint64_t> keys(n * w, 0);
    // Consecutive haplotypes often share alleles, or take turns between two:
    // the last two alleles met at each position are kept with their ranks.
    struct Met {
        const TAllele* allele[2] = {nullptr, nullptr};
        std::uint64_t rank[2] = {0, 0};
    };
    std::vector<Met> met(bits.size());
    for (std::size_t i = 0; i < n; ++i) {
        const TPopHaplotype* h = view[i];
        std::uint64_t* key = keys.data() + i * w;
        for (std::size_t k = 0; k < bits.size(); ++k) {
            const TAllele* a = (*h)[static_cast<int>(k)];
            Met& m = met[k];
            if (a != m.allele[0]) {
                // The rank is read before the entries shift down, since the next lines overwrite
                // m.rank[1].
                const std::uint64_t r = a == m.allele[1] ? m.rank[1] : ranks[k].of(a);
                m.allele[1] = m.allele[0];
                m.rank[1] = m.rank[0];
                m.allele[0] = a;
                m.rank[0] = r;
            }
            key[word_of[k]] |= m.rank[0] << shift_of[k];
        }
        if (with_position) {
            key[0] |= static_cast<std::uint64_t>(i);
        }
    }
    std::vector<TPopHaplotype*> sorted(n);
    if (with_position) {
        // The positions make the keys distinct, so an unstable sort still gives one definite
        // order.
        std::sort(keys.begin(), keys.end());
        // Extracts the position again: with 3 position bits the mask is 7. Zero bits occur for an
        // empty list, where the shift would be by 64.
        const std::uint64_t position_mask =
            position_bits == 0 ? 0 : ~std::uint64_t{0} >> (64 - position_bits);
        for (std::size_t i = 0; i < n; ++i) {
            sorted[i] = view[static_cast<std::size_t>(keys[i] & position_mask)];
        }
        return sorted;
    }
    // Equal keys keep list order.
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = static_cast<std::uint32_t>(i);
    }
    // Sorts indices instead of the keys themselves, comparing word by word from the first locus
    // on. The final comparison of the indices makes the order stable.
    std::sort(order.begin(), order.end(), [&keys, w](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t* x = keys.data() + a * w;
        const std::uint64_t* y = keys.data() + b * w;
        for (std::size_t k = 0; k < w; ++k) {
            if (x[k] != y[k]) {
                return x[k] < y[k];
            }
        }
        return a < b;
    });
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = view[order[i]];
    }
    return sorted;
}

// Lists the haplotypes with a frequency above x in allele order and renumbers the whole database
// on the way. The stream's format flags and precision are not restored afterwards.
void TPopHaploDB::print(std::ostream& os, int flag, double x, bool with_sd) {
    const int n = nb_haplotypes();
    const std::vector<TPopHaplotype*> view = in_allele_order();

    os << std::right;
    os << "\n------------------------------------------\n"
       << "Maximum-likelihood haplotype frequencies :\n"
       << "------------------------------------------\n\n"
       << "Total number of possible haplotypes      :" << std::setw(15) << n << "\n";
    // With neither fixed nor scientific set, the precision of 3 counts significant digits; the
    // table below switches to six fixed decimals.
    os.unsetf(std::ios::floatfield);
    os << std::showpoint << std::setprecision(3);
    os << "Minimum frequency to reach for output    :" << std::setw(15) << x << "\n" << std::endl;

    os << "---------------------------------------\n"
       << std::setw(5) << "#" << std::setw(12) << "Haplotype" << std::setw(10) << "Freq.";
    if (with_sd) {
        os << std::setw(10) << "s.d.";
    }
    os << "\n---------------------------------------\n" << std::endl;
    os << std::fixed << std::setprecision(6) << std::showpoint << std::right;
    // A blank cell of the column's width where no s.d. was computed: the
    // haplotypes stay in their column.
    const auto sd_cell = [&os, with_sd](const TPopHaplotype& h, int width) {
        if (with_sd) {
            os << column(h.sd(), width);
        } else {
            os << std::string(static_cast<std::size_t>(width), ' ');
        }
    };

    const bool with_reference = flag != 0 && flags_ != nullptr && reference_ != nullptr;
    int listed = 0;
    int unlisted = 0;
    double listed_sum = 0.0;
    for (int k = 0; k < n; ++k) {
        TPopHaplotype* h = view[static_cast<std::size_t>(k)];
        if (h->freq() > x) {
            h->setId(++listed);
            listed_sum += h->freq();
        } else {
            // Haplotypes not listed get the IDs -1, -2 and so on, so the sign tells whether one
            // was printed.
            h->setId(-(++unlisted));
            continue;
        }
        if (with_reference) {
            os << column(h->ID(), 5) << std::setw(12) << as_text(h->name()) << "\t"
               << column(h->freq(), 10);
            sd_cell(*h, 10);
            os << "\t";
            // Counts through the haplotype's own alleles, which after compact() are the flagged
            // loci alone. With flags 1 0 1, the line shows own allele 0, reference allele 1 and
            // own allele 1.
            int own = 0;
            for (int i = 0; i < reference_->nb_loci(); ++i) {
                const TAllele* a =
                    (i < nb_flags_ && flags_[i] != 0) ? (*h)[own++] : (*reference_)[i];
                if (a != nullptr) {
                    os << as_text(a->name());
                }
                if (h->separator() != 0) {
                    os << h->separator();
                }
            }
            os << std::endl;
        } else {
            os << column(h->ID(), 5) << std::setw(12) << as_text(h->name())
               << column(h->freq(), 10);
            sd_cell(*h, 12);
            os << "\t" << *h << "\n";
        }
    }

    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        // Runs over the whole database, including the haplotypes left out of the table, so that it
        // can be compared with the listed sum.
        total += (*this)[k]->freq();
    }
    os << "---------------------------------------\n" << std::endl;
    os << "Sum of all " << n << " haplotype frequencies : " << total << "\n" << std::endl;
    os << "Sum of " << listed << " listed frequencies : " << listed_sum << "\n" << std::endl;
}

void TPopHaploDB::init_ref_hapl(const int* n) {
    undefined_allele_ = std::make_unique<TAllele>();
    reference_ = std::make_unique<TPopHaplotype>();
    // The positions share one placeholder allele, owned by this database. That is why the
    // assignment operator has to redirect these pointers in a copy.
    for (int k = 0; k < *n; ++k) {
        reference_->add_allele(undefined_allele_.get());
    }
}

// Compares each haplotype's frequency with the product of its allele frequencies, which are summed
// from the haplotypes themselves. Each locus of each haplotype scans the whole list, so the time
// grows with the square of the number of haplotypes.
int TPopHaploDB::update_lk_equil() {
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        double expected = 1.0;
        double p1 = 0.0;
        double p2 = 0.0;
        for (int i = 0; i < h->nb_loci(); ++i) {
            double carried = 0.0;
            for (int g = 0; g < nb_haplotypes(); ++g) {
                // Alleles are matched by address, so an allele must be the same object in the
                // haplotypes that carry it.
                if ((*(*this)[g])[i] == (*h)[i]) {
                    carried += (*this)[g]->freq();
                }
            }
            expected *= carried;
            if (i == 0) {
                p1 = carried;
            } else if (i == 1) {
                p2 = carried;
            }
        }
        const double d = h->freq() - expected;
        h->set_lk_deseq(d);
        // The largest size the deviation can reach for two loci, which depends on its sign. With
        // AB and ab at 0.5 each, p1 = p2 = 0.5 and the expected value is 0.25; d = 0.25 and dmax =
        // 0.25, which gives a standardized value of 1.
        const double dmax = d <= 0.0 ? min(p1 * p2, (1.0 - p1) * (1.0 - p2))
                                     : min((1.0 - p1) * p2, p1 * (1.0 - p2));
        // A bound near zero, as when one allele is fixed, would make the quotient meaningless or
        // infinite, so the value is set to 0.
        h->set_st_deseq(std::fabs(dmax) > 1e-06 ? d / dmax : 0.0);
    }
    return 1;
}

void TPopHaploDB::check_redundancy() {
    // Going from the end, a removal moves only entries already dealt with. Equal haplotypes at 0,
    // 2 and 5 with frequencies 1, 2 and 3 merge from 5 into 2, giving 5, then from 2 into 0,
    // giving 6.
    for (int i = nb_haplotypes() - 1; i > 0; --i) {
        for (int j = i - 1; j >= 0; --j) {
            if (*(*this)[j] == *(*this)[i]) {
                *(*this)[j] += (*this)[i]->freq();
                (*this)[i]->empty();
                (void)Destroy(i);
                // Entry i has been destroyed, so the inner search must not go on comparing with
                // it.
                break;
            }
        }
    }
}

void TPopHaploDB::explode_base() {
    // The count is taken before copies are appended, so the copies are not expanded in turn.
    const int n = nb_haplotypes();
    for (int i = 0; i < n; ++i) {
        TPopHaplotype* h = (*this)[i];
        // Adding 0.1 keeps truncation from losing one when a count is stored as slightly less than
        // a whole number, such as 2.9999999.
        const int k = static_cast<int>(h->freq() + 0.1);
        // A frequency that is not a whole number draws a warning, but the expansion goes on with
        // the truncated count.
        if (std::fabs(k - h->freq()) > 0.0001) {
            E.report(WARNING, "TPopHaploDB::explode_base()",
                     MessageCode::HAPLOTYPE_FREQUENCIES_ARE_NOT_ABSOLUTE_FREQUENCIES);
        }
        if (k > 1) {
            // Set before copying, so that the copies have frequency 1 as well. A count of 3
            // becomes the original and two copies; counts of 0 and 1 are left as they are.
            h->set_freq(1.0);
            for (int c = 1; c < k; ++c) {
                Add(new TPopHaplotype(*h));
            }
        }
    }
}

// Shuffles the alleles among haplotypes separately at each of the first *n loci. The alleles
// present at a locus stay the same, while their association with other loci is broken up.
void TPopHaploDB::permute(int* n) {
    long cell = 1;
    const int count = nb_haplotypes();
    for (int q = 0; q < *n; ++q) {
        for (int r = 0; r < count; ++r) {
            // Picks a partner from r to the last haplotype, as in a Fisher-Yates shuffle. With
            // count = 10, r = 4 and a draw of 0.5, a is 4 + 3 = 7.
            const int a = r + static_cast<int>(ran3(&cell) * (count - r));
            // A draw of exactly 1 would give an index past the end. The swaps made before that
            // point are not undone.
            if (a >= count) {
                E.report(ERROR, "TPopHaploDB::permute_alleles()",
                         MessageCode::ALLELE_INDEX_EXCEEDS_VECTOR_SIZE);
                return;
            }
            TAllele* kept = (*(*this)[r])[q];
            (*this)[r]->PutAt((*(*this)[a])[q], q);
            (*this)[a]->PutAt(kept, q);
        }
    }
}

// Treats the frequencies as absolute counts, dropping fractions, and sums the logarithms of their
// factorials: counts of 3 and 2 give ln 6 + ln 2, about 2.48.
double TPopHaploDB::calc_hapl_lk_dis() {
    double sum = 0.0;
    for (int k = 0; k < nb_haplotypes(); ++k) {
        sum += factln(static_cast<int>((*this)[k]->freq()));
    }
    return sum;
}

std::ostream& operator<<(std::ostream& os, const TPopHaploDB& db) {
    for (int k = 0; k < db.nb_haplotypes(); ++k) {
        // Writes the alleles the haplotype holds itself, in list order; loci removed by compact()
        // are not filled in from the reference as print() can do.
        os << *db[k] << "  " << db[k]->freq() << "\n";
    }
    os << "\n";
    return os;
}
