// Haplotypes with frequencies and the haplotype database.
#include "datamodel/hpopdb.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <vector>

#include "foundation/markup_text.h"
#include "foundation/random.h"
#include "foundation/specfunc.h"
#include "runenv/errors.h"

namespace {

// The largest finite single-precision value, where the search for the
// smallest starting frequency begins.
constexpr double kLargestFloat = 3.4028234663852886e38;

} // namespace

// ----------------------------------------------------------- TPopHaplotype

TPopHaplotype::TPopHaplotype() : alleles_(9, 50) {
    name_ = "UNKNOWN";
    alleles_.owns(0);
}

TPopHaplotype::TPopHaplotype(const char& separator) : alleles_(9, 50) {
    name_ = "UNKNOWN";
    separator_ = separator;
    alleles_.owns(0);
}

TPopHaplotype::TPopHaplotype(const TPopHaplotype& other) : alleles_(9, 50) {
    alleles_.owns(0);
    *this = other;
}

TPopHaplotype& TPopHaplotype::operator=(const TPopHaplotype& other) {
    if (this == &other) {
        return *this;
    }
    TPopHaplotypeValues::operator=(other);
    alleles_.Flush();
    for (int k = 0; k < other.nb_loci(); ++k) {
        alleles_.Add(other.alleles_[k]);
    }
    return *this;
}

TPopHaplotype::~TPopHaplotype() = default;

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

void TPopHaplotype::DetachAt(const int& locus) {
    (void)alleles_.Detach(locus);
}

void TPopHaplotype::resize(const int& n) {
    alleles_.Flush();
    alleles_.Reallocate(n);
}

void TPopHaplotype::empty() {
    if (nb_loci() > 0) {
        alleles_.Flush();
    }
}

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

TPopHaplotype& TPopHaplotype::copy_restricted_hapl(const int* loci, const TPopHaplotype& src) {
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
            a->set_temp_locus_position(p);
        }
    }
    return *this;
}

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
                if ((*reference_)[k] == other.undefined_allele_.get()) {
                    reference_->PutAt(undefined_allele_.get(), k);
                }
            }
        }
    }
    flags_.reset();
    nb_flags_ = 0;
    if (other.flags_ != nullptr) {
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
        x ^= reinterpret_cast<std::uintptr_t>((*h)[k]) * 0x9E3779B97F4A7C15ULL;
        x = (x << 29) | (x >> 35);
        x *= 0xBF58476D1CE4E5B9ULL;
    }
    return static_cast<std::size_t>(x ^ (x >> 31));
}

TPopHaplotype* TPopHaploDB::lookup(const TPopHaplotype& h) const {
    if (!index_valid_) {
        index_.clear();
        index_.reserve(static_cast<std::size_t>(nb_haplotypes()));
        // In list order, so that the first of equal entries is the one kept.
        for (int k = 0; k < nb_haplotypes(); ++k) {
            index_.insert((*this)[k]);
        }
        index_valid_ = true;
    }
    const auto found = index_.find(&h);
    return found == index_.end() ? nullptr : const_cast<TPopHaplotype*>(*found);
}

TPopHaplotype* TPopHaploDB::insert(const TPopHaplotype& h, const double& f) {
    if (TPopHaplotype* entry = lookup(h); entry != nullptr) {
        *entry += f;
        return entry;
    }
    TPopHaplotype* entry = new TPopHaplotype(h);
    entry->set_freq(f);
    List::Add(entry);
    index_.insert(entry); // the index was made valid by the lookup
    return entry;
}

TPopHaplotype* TPopHaploDB::find(const TPopHaplotype& h) const {
    return lookup(h);
}

void TPopHaploDB::cleanDB(double& threshold) {
    int k = 0;
    while (k < nb_haplotypes()) {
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
    long cell = 1;
    double total = 0.0;
    for (int i = 0; i < nb_haplotypes(); ++i) {
        TPopHaplotype* h = (*this)[i];
        if (h->has_blank() != 0) {
            h->set_freq(1.0);
        } else {
            h->set_freq(1.0 + k * ran3(&cell));
        }
        total += h->freq();
    }
    double smallest = kLargestFloat;
    for (int i = 0; i < nb_haplotypes(); ++i) {
        TPopHaplotype* h = (*this)[i];
        h->set_freq(h->freq() / total);
        h->set_old_freq(h->freq());
        if (h->freq() < smallest) {
            smallest = h->freq();
        }
    }
    return smallest;
}

int TPopHaploDB::convergence(const double& eps) {
    double change = 0.0;
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        change += std::fabs(h->freq() - h->old_freq());
        h->set_old_freq(h->freq());
    }
    return eps > change ? 1 : 0;
}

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
    const int nb_loci = (*this)[0]->nb_loci();
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        double product = 1.0;
        for (int i = 0; i < nb_loci; ++i) {
            product *= (*h)[i]->exp_freq();
        }
        h->set_freq(product);
    }
}

void TPopHaploDB::sums_hapl_frequencies(TPopHaploDB& replicate, double x) {
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        const TPopHaplotype* match = replicate.find(*h);
        if (match != nullptr && h->freq() > x) {
            const double f = match->freq();
            h->inc_sum_freq(f);
            h->inc_sd_freq(f * f);
        }
    }
}

void TPopHaploDB::calc_sd(const int& n) {
    if (n < 2) {
        return;
    }
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        if (h->freq() > 0.0) {
            const double v = (h->sd() - h->sum_freq() * h->sum_freq() / n) / (n - 1);
            h->set_sd(v > 0.0 ? std::sqrt(v) : 0.0);
        } else {
            h->set_sd(0.0);
        }
    }
}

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
            reference_->add_allele(first->name() == blank_name ? (*alleles)(i, 1) : first);
        }
    }
    return true;
}

void TPopHaploDB::build_reference_haplotype(TAlleleDB* alleles, const char& blank) {
    (void)make_reference(alleles, blank);
}

void TPopHaploDB::compact(TAlleleDB* alleles, const char& blank) {
    if (!make_reference(alleles, blank)) {
        return; // no polymorphic locus: the haplotypes stay whole
    }
    for (int k = 0; k < nb_haplotypes(); ++k) {
        shrink(*(*this)[k], this);
    }
}

void shrink(TPopHaplotype& h, void* db) {
    const TPopHaploDB* base = static_cast<const TPopHaploDB*>(db);
    int removed = 0;
    for (int i = 0; i < base->nb_flags_; ++i) {
        if (base->flags_[i] == 0) {
            h.DetachAt(i - removed);
            ++removed;
        }
    }
}

void TPopHaploDB::print(std::ostream& os, int flag, double x) {
    const int n = nb_haplotypes();
    // The haplotypes in allele-name order, equal ones in list order.
    std::vector<TPopHaplotype*> view(List::begin(), List::end());
    std::stable_sort(view.begin(), view.end(),
                     [](const TPopHaplotype* a, const TPopHaplotype* b) { return *a < *b; });

    os << std::right;
    os << "\n------------------------------------------\n"
       << "Maximum-likelihood haplotype frequencies :\n"
       << "------------------------------------------\n\n"
       << "Total number of possible haplotypes      :" << std::setw(15) << n << "\n";
    os.unsetf(std::ios::floatfield);
    os << std::showpoint << std::setprecision(3);
    os << "Minimum frequency to reach for output    :" << std::setw(15) << x << "\n" << std::endl;

    os << "---------------------------------------\n"
       << std::setw(5) << "#" << std::setw(12) << "Haplotype" << std::setw(10) << "Freq."
       << std::setw(10) << "s.d."
       << "\n---------------------------------------\n"
       << std::endl;
    os << std::fixed << std::setprecision(6) << std::showpoint << std::right;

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
            h->setId(-(++unlisted));
            continue;
        }
        if (with_reference) {
            os << std::setw(5) << h->ID() << std::setw(12) << as_text(h->name()) << "\t"
               << std::setw(10) << h->freq() << std::setw(10) << h->sd() << "\t";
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
            os << std::setw(5) << h->ID() << std::setw(12) << as_text(h->name()) << std::setw(10)
               << h->freq() << std::setw(12) << h->sd() << "\t" << *h << "\n";
        }
    }

    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        total += (*this)[k]->freq();
    }
    os << "---------------------------------------\n" << std::endl;
    os << "Sum of all " << n << " haplotype frequencies : " << total << "\n" << std::endl;
    os << "Sum of " << listed << " listed frequencies : " << listed_sum << "\n" << std::endl;
}

void TPopHaploDB::init_ref_hapl(const int* n) {
    undefined_allele_ = std::make_unique<TAllele>();
    reference_ = std::make_unique<TPopHaplotype>();
    for (int k = 0; k < *n; ++k) {
        reference_->add_allele(undefined_allele_.get());
    }
}

int TPopHaploDB::update_lk_equil() {
    for (int k = 0; k < nb_haplotypes(); ++k) {
        TPopHaplotype* h = (*this)[k];
        double expected = 1.0;
        double p1 = 0.0;
        double p2 = 0.0;
        for (int i = 0; i < h->nb_loci(); ++i) {
            double carried = 0.0;
            for (int g = 0; g < nb_haplotypes(); ++g) {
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
        const double dmax = d <= 0.0 ? min(p1 * p2, (1.0 - p1) * (1.0 - p2))
                                     : min((1.0 - p1) * p2, p1 * (1.0 - p2));
        h->set_st_deseq(std::fabs(dmax) > 1e-06 ? d / dmax : 0.0);
    }
    return 1;
}

void TPopHaploDB::check_redundancy() {
    for (int i = nb_haplotypes() - 1; i > 0; --i) {
        for (int j = i - 1; j >= 0; --j) {
            if (*(*this)[j] == *(*this)[i]) {
                *(*this)[j] += (*this)[i]->freq();
                (*this)[i]->empty();
                (void)Destroy(i);
                break;
            }
        }
    }
}

void TPopHaploDB::explode_base() {
    const int n = nb_haplotypes();
    for (int i = 0; i < n; ++i) {
        TPopHaplotype* h = (*this)[i];
        const int k = static_cast<int>(h->freq() + 0.1);
        if (std::fabs(k - h->freq()) > 0.0001) {
            E.report(WARNING, "TPopHaploDB::explode_base()",
                     MessageCode::HAPLOTYPE_FREQUENCIES_ARE_NOT_ABSOLUTE_FREQUENCIES);
        }
        if (k > 1) {
            h->set_freq(1.0);
            for (int c = 1; c < k; ++c) {
                Add(new TPopHaplotype(*h));
            }
        }
    }
}

void TPopHaploDB::permute(int* n) {
    long cell = 1;
    const int count = nb_haplotypes();
    for (int q = 0; q < *n; ++q) {
        for (int r = 0; r < count; ++r) {
            const int a = r + static_cast<int>(ran3(&cell) * (count - r));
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

double TPopHaploDB::calc_hapl_lk_dis() {
    double sum = 0.0;
    for (int k = 0; k < nb_haplotypes(); ++k) {
        sum += factln(static_cast<int>((*this)[k]->freq()));
    }
    return sum;
}

std::ostream& operator<<(std::ostream& os, const TPopHaploDB& db) {
    for (int k = 0; k < db.nb_haplotypes(); ++k) {
        os << *db[k] << "  " << db[k]->freq() << "\n";
    }
    os << "\n";
    return os;
}
