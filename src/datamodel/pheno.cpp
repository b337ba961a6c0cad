// Genotypes and phenotypes: phase enumeration, probabilities, restriction,
// equality and printing.
#include "datamodel/pheno.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <istream>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

#include "foundation/containers.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"

namespace {

// Enumeration step counts are powers of two held in a signed 32-bit integer:
// 2^30 is the largest that fits.
constexpr int kMaxStepExponent = 30;

// A new copy of h, or none when h is null; a failed allocation is reported.
std::unique_ptr<TPopHaplotype> copy_haplotype(const TPopHaplotype* h, const char* place) {
    // A phenotype without data holds null haplotypes, and passing null through keeps its copies
    // without data as well.
    if (h == nullptr) {
        return nullptr;
    }
    std::unique_ptr<TPopHaplotype> copy(new (std::nothrow) TPopHaplotype(*h));
    if (copy == nullptr) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    return copy;
}

std::unique_ptr<TPopHaplotype> new_haplotype(const char* place) {
    std::unique_ptr<TPopHaplotype> h(new (std::nothrow) TPopHaplotype());
    if (h == nullptr) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    return h;
}

// Reading a missing haplotype as a null allele lets count_hetero_loci() and operator== compare
// loci without testing both haplotypes first.
TAllele* allele_at(const TPopHaplotype* h, int locus) {
    return h != nullptr ? (*h)[locus] : nullptr;
}

void set_print_flags(std::ostream& os) {
    os << std::fixed << std::showpoint << std::right;
}

void exchange_alleles(TPopHaplotype& t0, TPopHaplotype& t1, int locus) {
    // The pointer from t0 is kept first because the next line replaces it. Only pointers change
    // places, so the alleles themselves are untouched.
    TAllele* a = t0[locus];
    t0.PutAt(t1[locus], locus);
    t1.PutAt(a, locus);
}

} // namespace

// The genotypes of a phenotype's list, found by their two haplotype entries
// in either order in constant time: an open-addressing table of positions in
// the list, kept at most half full, that grows by doubling. It holds
// positions only; the list keeps the genotypes.
class GenotypeIndex {
  public:
    // Genotypes already in the list are entered too, so a later build on the same phenotype does
    // not add them again. count_ is still 0 when grow() runs here, so that call only lays out
    // empty slots.
    explicit GenotypeIndex(const std::vector<TGenotype>& list) : list_(list) {
        grow(kFirstSlots);
        for (std::size_t k = 0; k < list.size(); ++k) {
            add(k);
        }
    }

    // True when the list holds the genotype of the two entries.
    bool holds(const TPopHaplotype* a, const TPopHaplotype* b) const {
        // Probing goes slot by slot and wraps round through the mask. It ends because at least
        // half of the slots are empty, and an empty slot proves that the pair was never added.
        for (std::size_t at = slot_of(a, b);; at = (at + 1) & mask_) {
            const std::uint32_t held = slots_[at];
            if (held == kEmpty) {
                return false;
            }
            const TGenotype& g = list_[held - 1];
            if ((g.first() == a && g.second() == b) || (g.first() == b && g.second() == a)) {
                return true;
            }
        }
    }

    // Takes the list's genotype at `position` (just appended).
    void add(std::size_t position) {
        // Room is checked before the new position is placed. With 16 slots the ninth genotype
        // gives 2 * 9 = 18 > 16, so the table first grows to 32. grow() re-places the count_ older
        // positions, and the new one follows exactly once because count_ rises last.
        if (2 * (count_ + 1) > slots_.size()) {
            grow(2 * slots_.size());
        }
        place(position);
        ++count_;
    }

  private:
    static constexpr std::uint32_t kEmpty = 0; // a slot holds position + 1
    static constexpr std::size_t kFirstSlots = 16;

    // The hash only chooses where probing starts; holds() still compares the addresses, so a
    // collision costs time but cannot give a wrong answer. Ordering the addresses first is what
    // sends (a, b) and (b, a) to the same slot.
    std::size_t slot_of(const TPopHaplotype* a, const TPopHaplotype* b) const {
        // The two addresses in either order give one key.
        auto x = reinterpret_cast<std::uintptr_t>(a);
        auto y = reinterpret_cast<std::uintptr_t>(b);
        if (x > y) {
            std::swap(x, y);
        }
        std::uint64_t h = x * 0x9E3779B97F4A7C15ULL;
        h ^= (h >> 29) ^ (y * 0xBF58476D1CE4E5B9ULL);
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & mask_;
    }
    // Does not look for an equal genotype: the caller must have asked holds() before. The stored
    // value is position + 1, so that position 0 differs from an empty slot.
    void place(std::size_t position) {
        const TGenotype& g = list_[position];
        std::size_t at = slot_of(g.first(), g.second());
        while (slots_[at] != kEmpty) {
            at = (at + 1) & mask_;
        }
        slots_[at] = static_cast<std::uint32_t>(position + 1);
    }
    // The slot count must stay a power of two, since slots - 1 serves as a bit mask. The mask is
    // set before the loop because place() computes every slot with it.
    void grow(std::size_t slots) {
        slots_.assign(slots, kEmpty);
        mask_ = slots - 1;
        for (std::size_t k = 0; k < count_; ++k) {
            place(k);
        }
    }

    // Refers to the phenotype's own vector, which may reallocate while it grows. Positions survive
    // that, where pointers to genotypes would not. The vector must outlive the index and must not
    // be reordered meanwhile.
    const std::vector<TGenotype>& list_;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// --------------------------------------------------------------- TGenotype

bool TGenotype::operator==(const TGenotype& other) const {
    // Compares the addresses of the haplotype entries, not their alleles. Two entries with the
    // same alleles at different addresses therefore count as different.
    return (first_ == other.first_ && second_ == other.second_) ||
           (first_ == other.second_ && second_ == other.first_);
}

// total is the probability of the whole phenotype, so the printed number is this genotype's share
// of it. The blank field on the second line puts the second haplotype under the first.
void TGenotype::print_genot(std::ostream& os, const double& total) const {
    set_print_flags(os);
    os << std::setw(13) << std::setprecision(5) << freq_ / total << " " << *first_ << "\n";
    os << std::setw(13) << " "
       << " " << *second_ << std::endl;
}

void TGenotype::printGenotFreqs(std::ostream& os, const int& index, const double& total) const {
    set_print_flags(os);
    os << std::setprecision(6);
    os << std::setw(5) << index + 1 << "\t" << std::setw(12) << freq_ / total << "\t"
       << std::setw(12) << freq_ << "\t" << std::setw(12) << first_->ID() << "\t" << *first_
       << "\n";
    os << std::setw(5) << " "
       << "\t" << std::setw(12) << " "
       << "\t" << std::setw(12) << " "
       << "\t" << std::setw(12) << second_->ID() << "\t" << *second_ << "\n";
}

std::ostream& operator<<(std::ostream& os, const TGenotype& g) {
    set_print_flags(os);
    os << std::setw(13) << std::setprecision(5) << g.freq_ << " " << *g.first_ << "\n";
    os << std::setw(13) << " "
       << " " << *g.second_ << "\n";
    return os;
}

// -------------------------------------------------------------- TPhenotype

TPhenotype::TPhenotype() {
    name_ = "UNKNOWN";
}

TPhenotype::TPhenotype(const my_string& name, const double& count) {
    name_ = name;
    obs_count_ = count;
}

// Both haplotypes are copied, so the phenotype owns its pair and h0 and h1 stay with the caller.
// Either may be null. The number n becomes the name.
TPhenotype::TPhenotype(const TPopHaplotype* h0, const TPopHaplotype* h1, const int& n) {
    obs_count_ = 1.0;
    const char* place = "TPhenotype::TPhenotype(TPopHaplotype* , TPopHaplotype* , int)";
    ps0_ = copy_haplotype(h0, place);
    ps1_ = copy_haplotype(h1, place);
    name_ = n;
}

TPhenotype::TPhenotype(const TPhenotype& other) : TPhenotypeValues() {
    *this = other;
}

TPhenotype& TPhenotype::operator=(const TPhenotype& other) {
    // Without this test a self-assignment would free the haplotypes below before copying them.
    // Haplotypes are copied as new objects, while copied genotypes go on pointing to the same
    // haplotype entries as the source's.
    if (this == &other) {
        return *this;
    }
    TPhenotypeValues::operator=(other);
    ps0_.reset();
    ps1_.reset();
    ps0_ = copy_haplotype(other.ps0_.get(), "TPhenotype::operator=()");
    ps1_ = copy_haplotype(other.ps1_.get(), "TPhenotype::operator=()");
    try {
        genotypes_.insert(genotypes_.end(), other.genotypes_.begin(), other.genotypes_.end());
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, "TPhenotype::operator=()", MessageCode::NOT_ENOUGH_MEMORY);
    }
    return *this;
}

TPhenotype::~TPhenotype() {
    delete_pheno();
}

// The two pseudo-haplotype objects stay allocated here, so ps0_ and ps1_ do not become null; their
// owning pointers free them when the phenotype is destroyed or given new ones.
void TPhenotype::delete_pheno() {
    if (ps0_ != nullptr) {
        ps0_->empty();
    }
    if (ps1_ != nullptr) {
        ps1_->empty();
    }
    name_ = "";
    strings_[0] = "";
    strings_[1] = "";
    kill_gen_list();
}

void TPhenotype::kill_gen_list() {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<TGenotype>().swap(genotypes_);
}

// The position of the walk is stored in the phenotype itself, so two walks over the same phenotype
// at once would disturb each other. An empty list gives null at once.
TGenotype* TPhenotype::getIterator() {
    walk_ = 0;
    return genot_real_count() > 0 ? genotype(0) : nullptr;
}

// walk_ stops at the list's size, so calls after the end keep returning null. With three
// genotypes, getIterator() gives number 0, then nextGen() gives 1, 2, null, null.
TGenotype* TPhenotype::nextGen() {
    if (walk_ < genot_real_count()) {
        ++walk_;
    }
    return walk_ < genot_real_count() ? genotype(walk_) : nullptr;
}

// The old haplotype is freed before h is copied, so h must not be the one currently held in that
// place. A value of which other than 0 or 1 changes nothing.
void TPhenotype::set_pseudo_hapl(const TPopHaplotype& h, const int& which) {
    if (which == 0) {
        ps0_.reset();
        ps0_ = copy_haplotype(&h, "TPhenotype::set_pseudo_hapl()");
    } else if (which == 1) {
        ps1_.reset();
        ps1_ = copy_haplotype(&h, "TPhenotype::set_pseudo_hapl()");
    }
}

// Loci are compared by allele address, and a null allele against a real one counts as
// heterozygous. The result is stored as well, because genot_exp_count() works from the stored
// value.
int TPhenotype::count_hetero_loci() {
    int count = 0;
    for (int i = 0; i < pheno_length(); ++i) {
        if (allele_at(ps0_.get(), i) != allele_at(ps1_.get(), i)) {
            ++count;
        }
    }
    hetero_loci_ = count;
    return count;
}

// A nonzero stored count is returned as it stands; only 0 causes a computation. With h
// heterozygous loci there are 2^(h-1) phases, since exchanging all loci at once gives the same
// pair again: four loci give 8. None or one gives 1.
int TPhenotype::genot_exp_count() {
    if (genot_count_ != 0) {
        return genot_count_;
    }
    if (hetero_loci_ <= 1) {
        genot_count_ = 1;
    } else if (hetero_loci_ - 1 > kMaxStepExponent) {
        return 0; // 2^(h-1) does not fit: nothing is stored
    } else {
        genot_count_ = static_cast<int>(std::pow(2.0, hetero_loci_ - 1));
    }
    return genot_count_;
}

// Adds one to a binary number whose lowest digit is flags[0]: 1,1,0 becomes 0,0,1. When all n
// digits are set, the carry goes into flags[n], so the array needs n + 1 cells.
void TPhenotype::binary_inc(int* flags, const int& n) {
    int i = 0;
    while (flags[i] != 0 && i < n) {
        flags[i] = 0;
        ++i;
    }
    flags[i] = 1;
}

// Hands take one candidate haplotype pair per step, the first being the stored phase. The pair is
// normally overwritten by the next step, so take must copy what it wants to keep. Returns false,
// without calling take, when a haplotype is missing or there are too many steps.
template <class Take>
bool TPhenotype::for_each_candidate(TAlleleDB* alleles, const int& recessive, bool temp_positions,
                                    const char* place, Take take) {
    if (ps0_ == nullptr || ps1_ == nullptr) {
        return false; // no data to enumerate
    }
    const int nb_loci = pheno_length();
    const int h = count_hetero_loci();
    // With recessive alleles a locus that looks homozygous may hide a blank one, so the phenotype
    // is marked homozygous only without them. update_gen_prob() relies on this mark to use a
    // single genotype.
    homozygote_ = (h == 0 && recessive == 0) ? 1 : 0;
    // When all loci are heterozygous no blank allele can be hidden, so phases suffice even in
    // recessive mode: three such loci take 2^2 = 4 steps instead of 2^3 = 8.
    const bool all_het = h == nb_loci;
    const bool phase_mode = recessive == 0 || all_het;
    // The step count (2^(h-1) phases, or 2^L recessive patterns) must fit an int.
    const int exponent = phase_mode ? h - 1 : nb_loci;
    if (exponent > kMaxStepExponent) {
        E.report(ERROR, place, MessageCode::TOO_MANY_HETEROZYGOUS_LOCI);
        return false;
    }

    std::unique_ptr<int[]> het_positions(new (std::nothrow) int[h > 0 ? h : 1]);
    // The empty parentheses set all flags to zero, which makes the first step the unchanged pair.
    // The extra cell receives the carry of binary_inc() after the last pattern.
    std::unique_ptr<int[]> flags(new (std::nothrow) int[nb_loci + 1]());
    if (het_positions == nullptr || flags == nullptr) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    for (int i = 0, k = 0; i < nb_loci; ++i) {
        if ((*ps0_)[i] != (*ps1_)[i]) {
            het_positions[k++] = i;
        }
    }

    // The expected count must be read before genot_count_ is cleared. From there on, genot_count_
    // counts the genotypes that add_candidate() accepts.
    const int nb_steps = phase_mode ? genot_exp_count() : (1 << nb_loci);
    genot_count_ = 0;
    // The candidates are copies of the pseudo-haplotypes, changed at some
    // loci. Each step copies them into the same two objects, unless the two
    // differ in length (an exchange beyond the shorter one's loci reaches past
    // its room): then each step makes them afresh.
    const bool reuse = ps1_->nb_loci() == nb_loci;
    std::unique_ptr<TPopHaplotype> copy0;
    std::unique_ptr<TPopHaplotype> copy1;
    for (int step = 0; step < nb_steps; ++step) {
        if (reuse && copy0 != nullptr) {
            *copy0 = *ps0_;
            *copy1 = *ps1_;
        } else {
            copy0 = std::make_unique<TPopHaplotype>(*ps0_);
            copy1 = std::make_unique<TPopHaplotype>(*ps1_);
        }
        TPopHaplotype& t0 = *copy0;
        TPopHaplotype& t1 = *copy1;
        // Each step starts with the blank marks cleared; a step that puts a blank allele into t1
        // sets the mark again below.
        t0.set_blank(0);
        t1.set_blank(0);
        if (phase_mode) {
            // The first heterozygous locus keeps its stored phase.
            for (int k = 1; k < h; ++k) {
                // Flag k - 1 belongs to heterozygous locus k. With heterozygous positions 1, 4 and
                // 6, the four steps exchange nothing, then position 4, then 6, then both.
                if (flags[k - 1] != 0) {
                    exchange_alleles(t0, t1, het_positions[k]);
                }
            }
        } else {
            for (int p = 0; p < nb_loci; ++p) {
                // This mode needs an allele at every locus of the first haplotype, because the
                // locus number for the blank lookup is read from it.
                const TAllele* a0 = t0[p];
                const int locus = temp_positions ? a0->temp_locus_position() : a0->is_in_loci();
                TAllele* blank = (*alleles)(locus, 0);
                // A locus showing one non-blank allele twice may really be that allele beside a
                // blank. Its flag chooses between the two readings, so A/A becomes A/blank when
                // the flag is set.
                const bool can_hide_blank = t0[p] == t1[p] && t0[p] != blank;
                if (flags[p] != 0) {
                    if (can_hide_blank) {
                        t1.PutAt(blank, p);
                        t1.set_blank(1);
                    } else {
                        // Unlike in phase mode, the first heterozygous locus is exchanged too, so
                        // mirrored pairs turn up. With one heterozygous and one homozygous locus,
                        // flags 1,0 give the pair of flags 0,0 with its sides swapped;
                        // add_candidate() drops it.
                        exchange_alleles(t0, t1, p);
                    }
                }
            }
        }
        take(t0, t1);
        binary_inc(flags.get(), nb_loci);
    }
    return true;
}

void TPhenotype::add_candidate(TPopHaploDB& db, const TPopHaplotype& t0, const TPopHaplotype& t1,
                               GenotypeIndex& index, const char* place) {
    // The second haplotype is inserted before the first, so exchanging these lines would change
    // the order in which db receives them. Both insertions also take place for a pair that then
    // proves to be in the list already.
    TPopHaplotype* entry1 = db.insert(t1, 1.0);
    TPopHaplotype* entry0 = db.insert(t0, 1.0);
    if (index.holds(entry0, entry1)) {
        return;
    }
    TGenotype genotype;
    genotype.put_hapl(entry0, entry1);
    try {
        // The genotype must be in the list before its position is given to the index, which reads
        // the haplotype addresses from there.
        genotypes_.push_back(genotype);
        index.add(genotypes_.size() - 1);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    ++genot_count_;
}

void TPhenotype::build_genotypes(TPopHaploDB& db, TAlleleDB* alleles, const int& recessive,
                                 bool temp_positions) {
    // The allocation of a genotype reports its place without parentheses.
    static constexpr const char* genotype_place = "TPhenotype::build_genotypes";
    GenotypeIndex index(genotypes_);
    (void)for_each_candidate(alleles, recessive, temp_positions, "TPhenotype::build_genotypes()",
                             [&](const TPopHaplotype& t0, const TPopHaplotype& t1) {
                                 add_candidate(db, t0, t1, index, genotype_place);
                             });
    release_spare_room();
}

void TPhenotype::release_spare_room() {
    try {
        genotypes_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // The list stays as it is, with its spare room.
    }
}

void TPhenotype::build_compatible_genotypes(TPopHaploDB& reference, int* reference_loci,
                                            TPopHaploDB& db, TAlleleDB* alleles,
                                            const int& recessive, const double& threshold) {
    static constexpr const char* place = "TPhenotype::build_compatible_genotypes()";
    TPopHaplotype sub0;
    TPopHaplotype sub1;
    GenotypeIndex index(genotypes_);
    // The blank allele of a locus is found by the allele's own locus number:
    // the restrictions below re-mark the temporary positions of the alleles
    // they keep, so those no longer name the locus.
    (void)for_each_candidate(alleles, recessive, false, place,
                             [&](const TPopHaplotype& t0, const TPopHaplotype& t1) {
                                 sub0.build_sub_haplotype(reference_loci, t0);
                                 sub1.build_sub_haplotype(reference_loci, t1);
                                 const TPopHaplotype* found0 = reference.find(sub0);
                                 const TPopHaplotype* found1 = reference.find(sub1);
                                 if (found0 != nullptr && found1 != nullptr &&
                                     found0->freq() > threshold && found1->freq() > threshold) {
                                     add_candidate(db, t0, t1, index, place);
                                 }
                             });
    release_spare_room();
}

void TPhenotype::update_gen_prob() {
    double total = 0.0;
    if (homozygote_ != 0) {
        if (genot_real_count() > 0) {
            TGenotype* g = genotype(0);
            const double p = g->first()->freq();
            g->set_freq(p * p);
            total = g->freq();
        }
    } else {
        for (int k = 0; k < genot_real_count(); ++k) {
            TGenotype* g = &genotypes_[static_cast<std::size_t>(k)];
            const double p1 = g->first()->freq();
            const double p2 = g->second()->freq();
            // A haplotype paired with itself is a homozygote: p², not 2p².
            g->set_freq(g->first() == g->second() ? p1 * p1 : (p1 + p1) * p2);
            total += g->freq();
        }
    }
    phen_proba_ = total;
    if (total != 0.0) {
        for (int k = 0; k < genot_real_count(); ++k) {
            genotype(k)->set_weight(genotype(k)->freq() / total);
        }
    }
}

// Shares the observed count out over the haplotypes by the weights, so update_gen_prob() must have
// run first. A count of 4 and a weight of 0.75 add 3 to each haplotype, and 6 in total to one
// paired with itself. The amounts are added to what the entries already hold.
void TPhenotype::update_hapl_freq_in_genotypes() {
    for (int k = 0; k < genot_real_count(); ++k) {
        TGenotype* g = &genotypes_[static_cast<std::size_t>(k)];
        const double x = obs_count_ * g->weight();
        *g->second() += x;
        *g->first() += x;
    }
}

double TPhenotype::link_equil_pheno_prob() const {
    double p = 1.0;
    for (int i = 0; i < pheno_length(); ++i) {
        const TAllele* a = (*ps0_)[i];
        const TAllele* b = (*ps1_)[i];
        p = p * a->freq() * b->freq();
        if (a != b) {
            p = 2.0 * p;
        }
    }
    return p;
}

// The fields that a restricted or sub-phenotype takes over from its source,
// with two fresh pseudo-haplotypes for the caller to fill and no genotypes.
void TPhenotype::copy_fields_from(const TPhenotype& src, const char* place, int hetero_loci) {
    ps0_ = new_haplotype(place);
    ps1_ = new_haplotype(place);
    name_ = src.name_;
    obs_count_ = src.obs_count_;
    rel_freq_ = src.rel_freq_;
    phen_proba_ = src.phen_proba_;
    // Zero makes genot_exp_count() compute afresh for the new set of loci instead of returning the
    // source's count.
    genot_count_ = 0;
    hetero_loci_ = hetero_loci;
    strings_[0] = src.strings_[0];
    strings_[1] = src.strings_[1];
    redundant_ = 0;
    kill_gen_list();
}

TPhenotype& TPhenotype::copy_restricted_pheno(const int* loci, const TPhenotype& src) {
    // copy_fields_from() replaces the haplotypes before the source's are read, so a phenotype
    // restricted onto itself has to work from a copy.
    if (&src == this) {
        const TPhenotype snapshot(src);
        return copy_restricted_pheno(loci, snapshot);
    }
    // The heterozygous count is still that of the source's loci; for_each_candidate() counts again
    // before using it.
    copy_fields_from(src, "TPhenotype::copy_restricted_pheno()", src.hetero_loci_);
    if (src.ps0_ != nullptr) {
        ps0_->copy_restricted_hapl(loci, *src.ps0_);
    }
    if (src.ps1_ != nullptr) {
        ps1_->copy_restricted_hapl(loci, *src.ps1_);
    }
    return *this;
}

TPhenotype& TPhenotype::build_sub_phenotype(const int* flags, const TPhenotype& src) {
    // The snapshot is needed for the same reason as in copy_restricted_pheno(): the source
    // haplotypes would be gone before they were read.
    if (&src == this) {
        const TPhenotype snapshot(src);
        return build_sub_phenotype(flags, snapshot);
    }
    copy_fields_from(src, "TPhenotype::build_sub_phenotype()", 0);
    if (src.ps0_ != nullptr) {
        ps0_->build_sub_haplotype(flags, *src.ps0_);
    }
    if (src.ps1_ != nullptr) {
        ps1_->build_sub_haplotype(flags, *src.ps1_);
    }
    return *this;
}

bool TPhenotype::operator==(const TPhenotype& other) const {
    if (ps0_ == nullptr || other.ps0_ == nullptr) {
        // Without data a phenotype matches only another one without data.
        return ps0_ == nullptr && other.ps0_ == nullptr && obs_count_ == other.obs_count_;
    }
    // Each locus is compared as an unordered pair of allele addresses, so phase is ignored:
    // haplotypes 1-3 and 2-4 equal 1-4 and 2-3. Both phenotypes must take their alleles from the
    // same objects for this to match.
    for (int i = 0; i < pheno_length(); ++i) {
        const TAllele* a0 = allele_at(ps0_.get(), i);
        const TAllele* a1 = allele_at(ps1_.get(), i);
        const TAllele* b0 = allele_at(other.ps0_.get(), i);
        const TAllele* b1 = allele_at(other.ps1_.get(), i);
        if (!((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0))) {
            return false;
        }
    }
    return true;
}

void TPhenotype::print_detailed_genotypes(std::ostream& os) const {
    if (genot_real_count() == 0) {
        os << *this;
        return;
    }
    set_print_flags(os);
    os << as_text(name_) << std::setprecision(3) << column(obs_count_, 15) << "\n";
    for (int k = 0; k < genot_real_count(); ++k) {
        const TGenotype* g = &genotypes_[static_cast<std::size_t>(k)];
        // Shares are taken of phen_proba_, which must come from the same calculation as the
        // frequencies. Genotypes of zero frequency are left out.
        if (g->freq() > 0.0) {
            g->print_genot(os, phen_proba_);
        }
    }
}

// Besides printing, this overwrites the genotype frequencies and the phenotype's probability and
// reorders the list. The weights are not recalculated.
void TPhenotype::printGenotypeFreqs(std::ostream& os, const int& index, const double& threshold,
                                    const double& F) {
    // Genotype frequencies with inbreeding coefficient F: (1 - F)·p² + F·p
    // for a haplotype paired with itself, (1 - F)·2pq otherwise (p the
    // second haplotype's frequency, q the first's), as the EM computes them.
    double total = 0.0;
    for (int k = 0; k < genot_real_count(); ++k) {
        TGenotype* g = &genotypes_[static_cast<std::size_t>(k)];
        const double p = g->second()->freq();
        const double q = g->first()->freq();
        if (g->first() == g->second()) {
            // With F = 0.1 and p = 0.2 this gives 0.9 * 0.04 + 0.1 * 0.2 = 0.056.
            g->set_freq((1.0 - F) * p * p + F * p);
        } else {
            g->set_freq((1.0 - F) * (2.0 * p * q));
        }
        total += g->freq();
    }
    phen_proba_ = total;

    set_print_flags(os);
    if (genot_real_count() == 0) {
        os << "\nGenotypes are undefined for this phenotype...\n";
        return;
    }
    const int name_width = name_.length() + 2;
    os << "\n================\n"
       << "Phenotype #" << std::setw(5) << index + 1 << "\n"
       << "================\n";
    os << std::setw(name_width) << "Name"
       << "\t" << std::setw(12) << "Abs. Freq."
       << "\t" << std::setw(12) << "Rel. Freq.\n";
    // The cast cuts off the fraction of the count, so 2.7 shows as 2.
    os << std::setw(name_width) << as_text(name_) << "\t" << std::setw(7)
       << static_cast<int>(obs_count_) << "\t" << std::setw(18) << std::setprecision(6)
       << phen_proba_ << "\n\n";

    // Sorts the phenotype's own list, so a pointer obtained earlier from getIterator() or
    // nextGen() may afterwards show a different genotype.
    container_quicksort(genot_real_count(), genotypes_.data(),
                        [](const TGenotype& a, const TGenotype& b) { return a < b; });

    os << "List of genotypes (" << std::setw(5) << genot_real_count() << ")\n"
       << "-------------------------\n";
    os << std::setw(5) << "Gen. #"
       << "\t" << std::setw(12) << "Rel. Freq."
       << "\t" << std::setw(12) << "Exp. Freq."
       << "\t" << std::setw(12) << "Hapl. IDs"
       << "\t"
       << "Haplotypes\n";
    for (int k = 0; k < genot_real_count(); ++k) {
        const TGenotype* g = &genotypes_[static_cast<std::size_t>(k)];
        // The threshold applies to the share within this phenotype, not to the absolute frequency.
        // If phen_proba_ is zero, 0/0 is not a number, the comparison fails and no line is
        // printed. The number shown is the rank after sorting.
        if (g->freq() / phen_proba_ > threshold) {
            g->printGenotFreqs(os, k, phen_proba_);
        }
    }
}

std::ostream& operator<<(std::ostream& os, const TPhenotype& p) {
    set_print_flags(os);
    os << std::setw(15) << as_text(p.name_) << std::setprecision(3) << column(p.obs_count_, 13)
       << " ";
    if (p.ps0_ != nullptr) {
        os << *p.ps0_;
    }
    os << "\n";
    // Blanks as wide as the name and count fields put the second haplotype under the first. A
    // missing haplotype just leaves its place empty.
    os << std::setw(15) << " " << std::setw(13) << " "
       << " ";
    if (p.ps1_ != nullptr) {
        os << *p.ps1_;
    }
    os << std::endl;
    return os;
}

namespace {

bool is_one_of(int c, const my_string& set) {
    for (int k = 0; k < set.length(); ++k) {
        // peek() returns characters as 0 to 255, while a plain char may be negative. Without the
        // cast, characters above 127 might never match.
        if (c == static_cast<unsigned char>(set[k])) {
            return true;
        }
    }
    return false;
}

// Skips to the first character of allowed or '}'; then reads the run of
// allowed characters. 0 when the stream ends or '}' comes first.
int read_coded_token(std::istream& is, const my_string& allowed, const char* place) {
    for (;;) {
        // Looking without taking leaves a closing '}' in the stream for the caller.
        const int c = is.peek();
        if (!is.good() || c == std::char_traits<char>::eof() || c == '}') {
            E.report(ERROR, place, MessageCode::INVALID_CHARACTER_WHILE_READING_PHENOTYPE);
            return 0;
        }
        if (is_one_of(c, allowed)) {
            break;
        }
        is.get();
    }
    // The characters are consumed but not kept; the caller learns only that a token was there. The
    // first character outside the set stays unread.
    while (is.good() && is_one_of(is.peek(), allowed)) {
        is.get();
    }
    return 1;
}

} // namespace

// Checks and skips one data item without storing it in the phenotype. For the two coded types the
// separator counts as an allowed character, so it is read as part of the token.
int TPhenotype::read_data(std::istream& is, int data_type, char separator) {
    switch (data_type) {
    case 1: { // RFLP
        my_string allowed("01-");
        allowed += separator;
        return read_coded_token(is, allowed, "TPhenotype::read_data(");
    }
    case 3: { // STANDARD
        my_string allowed("01");
        allowed += separator;
        return read_coded_token(is, allowed, "TPhenotype::read_data()");
    }
    case 0: { // DNA
        my_string word;
        is >> word;
        if (word.length() == 0) {
            E.report(ERROR, "TPhenotype::read_data()", MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
        }
        return 1;
    }
    case 4: // FREQUENCY: nothing to read
        return 1;
    default:
        // Documented without parentheses.
        E.report(ERROR, "TPhenotype::read_data", MessageCode::INVALID_DATA_TYPE);
        return 0;
    }
}

// Makes a random two-locus phenotype, drawing the alleles of each locus independently from its own
// database, so the loci are not associated. cum1 and cum2 need k1 + 1 and k2 + 1 ascending
// entries, because the search reads up to cum[k].
void TPhenotype::build_resam_pheno(const int& n, const int& index, double* cum1, const int& k1,
                                   double* cum2, const int& k2, TPopHaploDB& db1, TPopHaploDB& db2,
                                   long& seed, TAlleleDB* /*alleles*/, TAllele* blank1,
                                   TAllele* blank2) {
    const char* place = "TPhenotype::build_resam_pheno()";
    ps0_ = new_haplotype(place);
    ps1_ = new_haplotype(place);
    name_ = index;
    obs_count_ = 1.0;
    rel_freq_ = 1.0 / n;
    phen_proba_ = 0.0;
    genot_count_ = 0;
    hetero_loci_ = 2;

    // The allele of the first haplotype i with cum[i] < u <= cum[i + 1]; a draw
    // at or below cum[0] takes the first, one above cum[k] the last.
    auto draw = [&seed](const double* cum, int k, const TPopHaploDB& db) -> TAllele* {
        const double u = ran3(&seed);
        // The starting value covers draws outside the table, which the loop cannot match. With cum
        // = 0, 0.5, 0.8, 1 and k = 3, a draw of 0.6 lies between 0.5 and 0.8 and takes haplotype
        // 1.
        int chosen = u <= cum[0] ? 0 : k - 1;
        for (int i = 0; i < k; ++i) {
            if (cum[i] < u && u <= cum[i + 1]) {
                chosen = i;
                break;
            }
        }
        return (*db[chosen])[0];
    };
    // The four draws share one random sequence, so their order is part of the result: changing it
    // gives other samples for the same seed.
    TAllele* a1 = draw(cum1, k1, db1);
    TAllele* b1 = draw(cum2, k2, db2);
    TAllele* a2 = draw(cum1, k1, db1);
    TAllele* b2 = draw(cum2, k2, db2);
    // A blank allele beside an observed one shows as that allele twice.
    if (a1 == blank1) {
        a1 = a2;
    }
    if (a2 == blank1) {
        a2 = a1;
    }
    if (b1 == blank2) {
        b1 = b2;
    }
    if (b2 == blank2) {
        b2 = b1;
    }
    ps0_->build_sampled_haplo(index, a1, b1);
    ps1_->build_sampled_haplo(index + 1, a2, b2);
    strings_[0] = "";
    strings_[1] = "";
}
