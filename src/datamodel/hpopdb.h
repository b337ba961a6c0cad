// Multi-locus haplotypes with estimated frequencies, and their database.
// TPopHaplotype holds one allele pointer per locus (not owned: the alleles
// belong to an allele database that must outlive it) with the working values
// of the frequency estimators. TPopHaploDB owns its haplotypes, its
// polymorphism flags and its reference haplotype; it is not an allele store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "datamodel/alldb.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"

// The values of a haplotype that its copies take over member-wise (a field
// added here is copied without further code); the allele list is copied by
// TPopHaplotype itself, pointer for pointer.
struct TPopHaplotypeValues {
    my_string name_;
    double freq_ = 0.0;
    double old_freq_ = 0.0;
    double sd_ = 0.0;
    double sum_freq_ = 0.0;
    char separator_ = ' ';
    double lk_deseq_ = 0.0;
    double st_deseq_ = 0.0;
    int blank_ = 0;
    double ibd_freq_ = 0.0;
    int homo_count_ = 0;
    bool compared_ = false;
    int id_ = -1;
};

class TPopHaplotype : private TPopHaplotypeValues {
  public:
    TPopHaplotype();
    explicit TPopHaplotype(const char& separator);
    TPopHaplotype(const TPopHaplotype& other);
    TPopHaplotype& operator=(const TPopHaplotype& other);
    ~TPopHaplotype();

    // 1 when both point to the same allele at every locus.
    int operator==(const TPopHaplotype& other) const;
    // Order by allele names, locus by locus.
    bool operator<(const TPopHaplotype& other) const;

    const my_string& name() const { return name_; }
    void set_name(const my_string& name) { name_ = name; }
    double freq() const { return freq_; }
    void set_freq(const double& f) { freq_ = f; }
    void inc_freq(const double& f) { freq_ += f; }
    TPopHaplotype& operator+=(const double& f) {
        freq_ += f;
        return *this;
    }
    TPopHaplotype& operator-=(const double& f) {
        freq_ -= f;
        return *this;
    }
    TPopHaplotype& operator/=(const double& f) {
        freq_ /= f;
        return *this;
    }
    double old_freq() const { return old_freq_; }
    void set_old_freq(const double& f) { old_freq_ = f; }
    double sd() const { return sd_; }
    void set_sd(const double& s) { sd_ = s; }
    // Running sum of squared bootstrap frequencies, kept in the s.d. field.
    void inc_sd_freq(const double& f2) { sd_ += f2; }
    double sum_freq() const { return sum_freq_; }
    void inc_sum_freq(const double& f) { sum_freq_ += f; }
    char separator() const { return separator_; }
    double lk_deseq() const { return lk_deseq_; }
    void set_lk_deseq(const double& d) { lk_deseq_ = d; }
    double st_deseq() const { return st_deseq_; }
    void set_st_deseq(const double& d) { st_deseq_ = d; }
    int has_blank() const { return blank_; }
    void set_blank(int b) { blank_ = b; }
    double ibd_freq() const { return ibd_freq_; }
    void set_ibd_freq(const double& f) { ibd_freq_ = f; }
    int homo_freq() const { return homo_count_; }
    void set_homo_freq(const int& c) { homo_count_ = c; }
    bool was_compared() const { return compared_; }
    void set_compared(bool c) { compared_ = c; }
    int ID() const { return id_; }
    void setId(const int& id) { id_ = id; }

    int nb_loci() const { return alleles_.GetItemsInContainer(); }
    TAllele* operator[](const int& locus) const { return alleles_[locus]; }
    TAllele* GetAt(const int& locus) const { return alleles_[locus]; }
    int add_allele(TAllele* allele);
    int insertVoidReturn(TAllele* allele) { return add_allele(allele); }
    void PutAt(TAllele* allele, const int& locus);
    void DetachAt(const int& locus);
    void resize(const int& n);
    void empty();

    // This haplotype becomes src at the loci listed in loci (loci[0] = count).
    TPopHaplotype& copy_restricted_hapl(const int* loci, const TPopHaplotype& src);
    // This haplotype becomes src at the loci whose flag (by locus number) is set;
    // each kept allele gets its position in src as temporary locus position.
    TPopHaplotype& build_sub_haplotype(const int* flags, const TPopHaplotype& src);
    // A two-locus haplotype named id.
    int build_sampled_haplo(int id, TAllele* a1, TAllele* a2);

    friend std::ostream& operator<<(std::ostream& os, const TPopHaplotype& h);

  private:
    void copy_estimates(const TPopHaplotype& src);

    MY_TIArrayAsVector<TAllele> alleles_; // not owned: point into an allele database
};

// The list keeps the haplotypes in the order they were added, which every
// estimate and table follows. Beside it stands a hash index on the allele
// pointers that makes insert() and find() fast; it never changes what they
// return (the first equal haplotype in list order). Every operation of the
// database that can add, remove or change a haplotype, and every non-const
// access to an entry, marks the index stale; the next lookup rebuilds it.
// A haplotype's alleles changed through a pointer kept across a lookup are
// not seen: call reindex() after such a change.
class TPopHaploDB : public MY_TIArrayAsVector<TPopHaplotype> {
    using List = MY_TIArrayAsVector<TPopHaplotype>;

  public:
    TPopHaploDB();
    TPopHaploDB(const TPopHaploDB& other);
    TPopHaploDB& operator=(const TPopHaploDB& other);
    ~TPopHaploDB();

    void empty();
    void flush_haplotypes();
    int nb_haplotypes() const { return GetItemsInContainer(); }
    MY_TIArrayAsVector<TPopHaplotype>& get_haplo_vect() {
        reindex();
        return *this;
    }

    // The list operations, each marking the index stale when it may change
    // the haplotypes (the reads through a const database leave it alone).
    int Add(TPopHaplotype* p) {
        reindex();
        return List::Add(p);
    }
    int Detach(const int& i) {
        reindex();
        return List::Detach(i);
    }
    int Destroy(const int& i) {
        reindex();
        return List::Destroy(i);
    }
    void Flush() {
        reindex();
        List::Flush();
    }
    void Reallocate(const int& n) {
        reindex();
        List::Reallocate(n);
    }
    TPopHaplotype*& operator[](const long& i) {
        reindex();
        return List::operator[](i);
    }
    TPopHaplotype* operator[](const long& i) const { return List::operator[](i); }
    TPopHaplotype** begin() {
        reindex();
        return List::begin();
    }
    TPopHaplotype** end() { return List::end(); }
    TPopHaplotype* const* begin() const { return List::begin(); }
    TPopHaplotype* const* end() const { return List::end(); }
    TPopHaplotype* getIterator() {
        reindex();
        return List::getIterator();
    }
    TPopHaplotype* operator++() {
        reindex();
        return List::operator++();
    }
    void quickSortArray() {
        reindex();
        List::quickSortArray();
    }
    // Marks the lookup index stale and frees it; the next insert() or find()
    // rebuilds it.
    void reindex() const;
    int pol_flag(const int& locus) const { return flags_[locus]; }
    bool has_pol_flags() const { return flags_ != nullptr; }
    int nb_pol_flags() const { return nb_flags_; }
    const TPopHaplotype* reference_haplotype() const { return reference_.get(); }

    // Adds f to an equal haplotype, or appends a copy with frequency f;
    // returns the database's entry.
    TPopHaplotype* insert(const TPopHaplotype& h, const double& f);
    TPopHaplotype* find(const TPopHaplotype& h) const;
    void cleanDB(double& threshold);
    void reset_freq();
    void reset_homo_count();
    double assign_rand_init_freq(const int& k);
    // The random starting frequencies of haplotypes in list order, of which
    // those flagged in `blank` hold a blank allele: 1 for these, else
    // 1 + k u with a fresh draw u from the random stream, all then divided by
    // their sum; into `freq`. Returns the smallest (assign_rand_init_freq
    // puts them into the database's haplotypes).
    static double random_start_frequencies(const std::vector<char>& blank, const int& k,
                                           std::vector<double>& freq);
    int convergence(const double& eps);
    TPopHaplotype* select_haplotype(const double& u) const;
    double sum_homoz_inbreeding(const double& F);
    void comp_link_equil_hapl_freq();
    void sums_hapl_frequencies(TPopHaploDB& replicate, double x);
    void calc_sd(const int& n);
    void build_reference_haplotype(TAlleleDB* alleles, const char& blank);
    void compact(TAlleleDB* alleles, const char& blank);
    // The table of estimated haplotype frequencies; numbers the haplotypes.
    // Without `with_sd` (no bootstrap computed the standard deviations) the
    // s.d. column has no title and its cells are blank.
    void print(std::ostream& os, int flag, double x, bool with_sd);
    // The haplotypes in the order of their allele names, locus by locus
    // (TPopHaplotype::operator<), equal ones in list order.
    std::vector<TPopHaplotype*> in_allele_order() const;

    void init_ref_hapl(const int* n);
    int update_lk_equil();
    void check_redundancy();
    void explode_base();
    void permute(int* n);
    double calc_hapl_lk_dis();

    friend std::ostream& operator<<(std::ostream& os, const TPopHaploDB& db);

  private:
    friend void shrink(TPopHaplotype& h, void* db);

    // Hash of a haplotype by its allele pointers, locus by locus.
    struct AlleleHash {
        std::size_t operator()(const TPopHaplotype* h) const;
    };
    // The first entry equal to h in list order, or null; rebuilds a stale index.
    TPopHaplotype* lookup(const TPopHaplotype& h) const;
    // An index of the list with room for `entries` entries at least: a valid
    // index grows in place, a stale one is built afresh.
    void build_index(std::size_t entries) const;
    // Enters the list's entry at `position` into the index.
    void place_in_index(int position) const;

    // Builds flags and reference; false (nothing changed) without a polymorphic locus.
    bool make_reference(TAlleleDB* alleles, const char& blank);

    std::unique_ptr<int[]> flags_; // owned: nb_flags_ values, one per locus
    int nb_flags_ = 0;
    std::unique_ptr<TPopHaplotype> reference_;  // owned
    std::unique_ptr<TAllele> undefined_allele_; // owned: the allele of init_ref_hapl
    // The index: an open-addressing table of the list positions of the
    // first entry of each allele content, a power of two in number of slots
    // and at most half full. A slot holds the position plus one (0: a free
    // slot) and the high half of the entry's hash, whose low bits give its
    // home slot: a look-up reads few entries besides the one it finds, and
    // the table grows without reading the entries.
    struct IndexSlot {
        std::uint32_t tag;
        std::uint32_t position;
    };
    static constexpr std::size_t kFirstIndexSlots = 16;
    mutable std::vector<IndexSlot> index_;
    mutable std::size_t index_count_ = 0;
    mutable bool index_valid_ = false;
};

// Drops from h the alleles at the loci that the database (a TPopHaploDB)
// flags as monomorphic.
void shrink(TPopHaplotype& h, void* db);
