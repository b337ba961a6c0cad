// Alleles, loci and the allele database.
#include "datamodel/alldb.h"

#include <cassert>
#include <cmath>
#include <iomanip>
#include <new>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/random.h"

// Vector lengths shared by all alleles, set here once the create functions have gone through every
// allele.
int TAllele::numPop = 0;
int TAllele::numGroup = 0;

// ---------------------------------------------------------------- TAllele

TAllele::TAllele() {
    name_ = "UNDEF";
}

TAllele::TAllele(const my_string& name) {
    name_ = name;
}

TAllele::TAllele(const char& name) {
    name_ = my_string(name);
}

TAllele::TAllele(const my_string& name, const double& freq) {
    name_ = name;
    freq_ = freq;
}

TAllele::TAllele(const my_string& name, const double& freq, const int& locus) {
    name_ = name;
    freq_ = freq;
    locus_ = locus;
}

// Only what TAlleleCopiedFields holds is copied. A member declared in TAllele itself starts from
// its default here and keeps its old value in the assignment below, so a new member that must be
// copied belongs in that base.
TAllele::TAllele(const TAllele& other) : TAlleleCopiedFields(other) {}

TAllele& TAllele::operator=(const TAllele& other) {
    TAlleleCopiedFields::operator=(other);
    return *this;
}

TAllele::~TAllele() = default;

// The vector must have been made with make_pop_freqs() first. The reference dies when the vector
// is remade or released.
double& TAllele::pop_freq(const int& s) {
    assert(s >= 0 && s < pop_freqs_length());
    return pop_freqs_[static_cast<std::size_t>(s)];
}

double TAllele::pop_freq(const int& s) const {
    assert(s >= 0 && s < pop_freqs_length());
    return pop_freqs_[static_cast<std::size_t>(s)];
}

double TAllele::group_freq(const int& g) const {
    assert(g >= 0 && g < group_freqs_length());
    return group_freqs_[static_cast<std::size_t>(g)];
}

double& TAllele::group_freq(const int& g) {
    assert(g >= 0 && g < group_freqs_length());
    return group_freqs_[static_cast<std::size_t>(g)];
}

namespace {

// Replaces the vector by n zeros; 0 (and no vector) when it cannot be allocated.
int make_zeros(std::vector<double>& v, int n) {
    try {
        // The new vector is complete before the swap, and the old storage goes with the temporary.
        // A negative n counts as 0 and gives an empty vector that still reports success.
        std::vector<double>(static_cast<std::size_t>(n > 0 ? n : 0), 0.0).swap(v);
    } catch (const std::bad_alloc&) {
        std::vector<double>().swap(v);
        return 0;
    }
    return 1;
}

} // namespace

int TAllele::make_pop_freqs(int n) {
    return make_zeros(pop_freqs_, n);
}

int TAllele::make_group_freqs(int n) {
    return make_zeros(group_freqs_, n);
}

void TAllele::release_pop_freqs() {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<double>().swap(pop_freqs_);
}

void TAllele::release_group_freqs() {
    std::vector<double>().swap(group_freqs_);
}

std::ostream& operator<<(std::ostream& os, const TAllele& allele) {
    return os << as_text(allele.name_);
}

// ----------------------------------------------------------------- TLocus

TLocus::TLocus() : MY_TIArrayAsVector<TAllele>(0, 5) {}

TLocus::TLocus(const my_string& name) : MY_TIArrayAsVector<TAllele>(0, 5), name_(name) {}

TLocus::TLocus(const TLocus& other) : MY_TIArrayAsVector<TAllele>(0, 5) {
    *this = other;
}

TLocus& TLocus::operator=(const TLocus& other) {
    name_ = other.name_;
    print_width_ = other.print_width_;
    // On self-assignment Flush() would empty the very list the loop is about to read.
    if (this != &other) {
        Flush();
        for (int k = 0; k < other.nb_alleles(); ++k) {
            // Each allele is copied into a new object, so later frequency changes in one locus do
            // not show in the other.
            Add(new TAllele(*other[k]));
        }
        for (int k = 0; k < NB_RESULTS; ++k) {
            results_[k] = other.results_[k];
        }
    }
    return *this;
}

TLocus::~TLocus() = default;

// Linear search that returns the first match, or null if the name is absent; insert_into() relies
// on the null to decide whether to add.
TAllele* TLocus::find_allele_by_name(const my_string& name) const {
    for (int k = 0; k < nb_alleles(); ++k) {
        TAllele* allele = (*this)[k];
        if (allele->name() == name) {
            return allele;
        }
    }
    return nullptr;
}

// Compares addresses, not names: a copy of an allele with the same name is not found and gives -1.
int TLocus::get_allele_index(const TAllele* allele) const {
    for (int k = 0; k < nb_alleles(); ++k) {
        if ((*this)[k] == allele) {
            return k;
        }
    }
    return -1;
}

bool TLocus::is_polymorph(char missing) const {
    const int n = nb_alleles();
    if (n <= 2) {
        return false;
    }
    if (n >= 4) {
        return true;
    }
    const my_string missing_name(missing);
    for (int k = 0; k < n; ++k) {
        if ((*this)[k]->name() == missing_name) {
            return false;
        }
    }
    return true;
}

// -------------------------------------------------------------- TAlleleDB

TAlleleDB::TAlleleDB() : MY_TIArrayAsVector<TLocus>(10, 100) {}

TAlleleDB::TAlleleDB(const int& upper) : MY_TIArrayAsVector<TLocus>(upper, 100) {}

TAlleleDB::TAlleleDB(const TAlleleDB& other) : MY_TIArrayAsVector<TLocus>(10, 100) {
    *this = other;
}

TAlleleDB& TAlleleDB::operator=(const TAlleleDB& other) {
    if (this != &other) {
        Flush();
        for (int k = 0; k < other.nb_loci(); ++k) {
            // The TLocus copy constructor copies the alleles too, so the two databases share no
            // locus or allele objects.
            Add(new TLocus(*other[k]));
        }
    }
    blanks_made = other.blanks_made;
    return *this;
}

TAlleleDB::~TAlleleDB() = default;

// An index out of range on either side gives null rather than a failed access, so callers must
// test the result.
TAllele* TAlleleDB::operator()(const int& locus, const int& allele) const {
    if (locus < 0 || locus >= nb_loci()) {
        return nullptr;
    }
    const TLocus* l = (*this)[locus];
    if (allele < 0 || allele >= l->nb_alleles()) {
        return nullptr;
    }
    return (*l)[allele];
}

TAllele* TAlleleDB::operator()(const my_string& locus, const my_string& allele) const {
    for (int k = 0; k < nb_loci(); ++k) {
        if ((*this)[k]->name() == locus) {
            // The first locus with this name settles the answer: if it lacks the allele the result
            // is null, and later loci are not searched.
            return (*this)[k]->find_allele_by_name(allele);
        }
    }
    return nullptr;
}

TAllele* TAlleleDB::operator()(const int& locus, const my_string& allele) const {
    if (locus < 0 || locus >= nb_loci()) {
        return nullptr;
    }
    return (*this)[locus]->find_allele_by_name(allele);
}

TAllele* TAlleleDB::operator()(const my_string& locus, const int& allele) const {
    for (int k = 0; k < nb_loci(); ++k) {
        if ((*this)[k]->name() == locus) {
            // Goes through the overload with two indices, which checks the allele index.
            return (*this)(k, allele);
        }
    }
    return nullptr;
}

TLocus* TAlleleDB::add_locus(const my_string& name) {
    TLocus* locus = new TLocus(name);
    Add(locus);
    return locus;
}

// Adds f to an allele that is already there, or creates it with f: inserting a name with 0.2 and
// again with 0.3 leaves one allele at 0.5. Returns its position in the locus.
int TAlleleDB::insert_into(TLocus* locus, int locus_number, const my_string& name, double f) {
    TAllele* found = locus->find_allele_by_name(name);
    if (found != nullptr) {
        found->set_freq(found->freq() + f);
    } else {
        locus->Add(new TAllele(name, f, locus_number));
    }
    // The position is looked up by name in both cases, since neither the search above nor Add()
    // supplies it here.
    for (int k = 0; k < locus->nb_alleles(); ++k) {
        if ((*locus)[k]->name() == name) {
            return k;
        }
    }
    return NOT_FOUND_INDEX; // not reached: the allele was just found or added
}

// An index past the end appends a single locus named after that index. With 3 loci present, index
// 3 creates "Locus 3" at position 3. New indices should therefore arrive without gaps, so that the
// position matches the number stored in the alleles.
int TAlleleDB::InsertAllPos(const int& locus, const my_string& name, double f) {
    assert(locus >= 0);
    TLocus* target = nullptr;
    if (locus < nb_loci()) {
        target = (*this)[locus];
    } else {
        my_string number;
        number = locus;
        target = add_locus(my_string("Locus ") + number);
    }
    return insert_into(target, locus, name, f);
}

int TAlleleDB::InsertAllPos(const int& locus, const my_string& name, double& f,
                            const int& /*unused*/) {
    return InsertAllPos(locus, name, static_cast<double>(f));
}

int TAlleleDB::InsertAllPos(const my_string& locus, const my_string& name, double f) {
    for (int k = 0; k < nb_loci(); ++k) {
        if ((*this)[k]->name() == locus) {
            return insert_into((*this)[k], k, name, f);
        }
    }
    // Read before add_locus() raises the count: with 4 loci present the new one gets index 4.
    const int index = nb_loci();
    return insert_into(add_locus(locus), index, name, f);
}

void TAlleleDB::destroy() {
    Flush();
    blanks_made = 0;
}

// The loci are dropped, not carried over into the new size.
void TAlleleDB::resize(const int& n) {
    Flush();
    Reallocate(n);
}

void TAlleleDB::for_each_allele(void (*step)(TAllele&)) {
    for (int i = 0; i < nb_loci(); ++i) {
        for (TAllele* allele : *(*this)[i]) {
            step(*allele);
        }
    }
}

void TAlleleDB::make_freq_vectors(int (TAllele::*make)(int), void (*release)(TAllele&), int n,
                                  const char* place) {
    for (int i = 0; i < nb_loci(); ++i) {
        for (TAllele* allele : *(*this)[i]) {
            if ((allele->*make)(n) == 0) {
                // Vectors already made for other alleles are released as well, so that a failure
                // does not leave some alleles with vectors and others without. This happens before
                // the report, so the memory is free whether or not report() returns.
                for_each_allele(release);
                E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
            }
        }
    }
}

void TAlleleDB::create_pop_freq_vector(const int& n) {
    // The log names these places without parentheses.
    make_freq_vectors(&TAllele::make_pop_freqs, release_pop, n,
                      "TAlleleDB::create_pop_freq_vector");
    // Set last, after the vectors have been made, so that the count follows the vectors and not
    // the reverse.
    TAllele::numPop = n;
}

void TAlleleDB::create_group_freq_vector(const int& n) {
    make_freq_vectors(&TAllele::make_group_freqs, release_group, n,
                      "TAlleleDB::create_group_freq_vector");
    TAllele::numGroup = n;
}

void TAlleleDB::flush_pop_freq_vector() {
    for_each_allele(release_pop);
}

void TAlleleDB::flush_group_freq_vector() {
    for_each_allele(release_group);
}

int TAlleleDB::assign_rand_exp_freq() {
    long cell = 1;
    for (int i = 0; i < nb_loci(); ++i) {
        TLocus* locus = (*this)[i];
        double sum = 0.0;
        for (int j = 0; j < locus->nb_alleles(); ++j) {
            const double u = ran3(&cell);
            (*locus)[j]->set_exp_freq(u);
            sum += u;
        }
        // A locus without alleles skips this loop, so its zero sum is never used as a divisor.
        for (int j = 0; j < locus->nb_alleles(); ++j) {
            (*locus)[j]->set_exp_freq((*locus)[j]->exp_freq() / sum);
        }
    }
    return nb_loci();
}

// Clears ibd_sum along with the expected frequency, because update_all_freq_with_inbreeding()
// subtracts it from the observed copies.
int TAlleleDB::reset_exp_freq() {
    for (int i = 0; i < nb_loci(); ++i) {
        TLocus* locus = (*this)[i];
        for (int j = 0; j < locus->nb_alleles(); ++j) {
            (*locus)[j]->set_exp_freq(0.0);
            (*locus)[j]->set_ibd_sum(0.0);
        }
    }
    return nb_loci();
}

// Computes new expected frequencies for all alleles and returns the summed absolute change from
// the previous ones, which shows how far the values still move between rounds.
double TAlleleDB::update_all_freq_with_inbreeding(const double& d) {
    // Written as a negation so that a NaN is refused too. The result -1 cannot be confused with a
    // real change, which is a sum of absolute values.
    if (!(d > 0.0)) {
        return -1.0;
    }
    double change = 0.0;
    for (int i = 0; i < nb_loci(); ++i) {
        TLocus* locus = (*this)[i];
        for (int j = 0; j < locus->nb_alleles(); ++j) {
            TAllele* allele = (*locus)[j];
            // The caller made vectors of two entries: observed copies, previous frequency.
            assert(allele->pop_freqs_length() >= 2);
            double* v = allele->pop_freqs();
            // With 12 observed copies, an ibd_sum of 2 and d = 20 the new frequency is 0.5; if the
            // previous one was 0.45, this allele adds 0.05 to the change.
            const double updated = (v[0] - allele->ibd_sum()) / d;
            allele->set_exp_freq(updated);
            change += std::fabs(updated - v[1]);
            // Must follow the comparison above, which needs the old value. It becomes the previous
            // frequency for the next call.
            v[1] = updated;
            // Emptied once used, so the next round's sum starts from zero and this round's share
            // is not subtracted twice.
            allele->set_ibd_sum(0.0);
        }
    }
    return change;
}

// Prints loci as columns and alleles as rows. A first pass finds each column's width and the
// largest allele count, since both are needed before the first row. The widths are stored in the
// loci, which is why db is not const.
std::ostream& operator<<(std::ostream& os, TAlleleDB& db) {
    int rows = 0;
    for (int i = 0; i < db.nb_loci(); ++i) {
        TLocus* locus = db[i];
        int longest = 0;
        for (int j = 0; j < locus->nb_alleles(); ++j) {
            if ((*locus)[j]->name().length() > longest) {
                longest = (*locus)[j]->name().length();
            }
        }
        // One more than the longest name leaves at least one blank before it: a longest name of 5
        // characters gives a width of 6.
        locus->set_print_width(longest + 1);
        if (locus->nb_alleles() > rows) {
            rows = locus->nb_alleles();
        }
    }
    // Stays set on the stream after the call, unlike setw(), which applies to the next item only
    // and is repeated for each.
    os << std::right;
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < db.nb_loci(); ++i) {
            TLocus* locus = db[i];
            const int w = locus->print_width();
            if (r < locus->nb_alleles()) {
                const TAllele* allele = (*locus)[r];
                // The percentage is cut to a whole number, not rounded: 0.256 prints as 25.
                os << std::setw(w) << as_text(allele->name()) << std::setw(4)
                   << static_cast<int>(allele->freq() * 100.0) << "%";
            } else {
                // A locus with fewer alleles than rows gets blanks of the same total width, name
                // plus four plus one for the percent sign, so the bars stay aligned.
                os << std::setw(w) << " " << std::setw(4) << " "
                   << " ";
            }
            os << "|";
        }
        os << std::endl;
    }
    return os;
}
