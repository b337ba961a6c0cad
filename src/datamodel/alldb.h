// Alleles, loci and the allele database. TAllele is one allele of one locus
// with its frequency, the working values of the EM with inbreeding and optional
// per-sample and per-group frequency vectors (std::vector); TLocus owns its alleles;
// TAlleleDB owns its loci. Haplotypes and phenotypes point at the alleles of a
// database: allele identity is pointer identity, names matter only for lookup.
#pragma once

#include <iosfwd>
#include <vector>

#include "foundation/containers.h"
#include "foundation/cstring.h"

// The fields of an allele that its copies take over, member-wise: a field
// added here is copied without further code.
struct TAlleleCopiedFields {
    my_string name_;
    double freq_ = 0.0;
    int locus_ = 0;
    std::vector<double> pop_freqs_;   // empty: the allele has no per-sample vector
    std::vector<double> group_freqs_; // empty: the allele has no per-group vector
    double exp_freq_ = 0.0;
    double ibd_sum_ = 0.0;
};

class TAllele : private TAlleleCopiedFields {
  public:
    // Length of the per-sample (per-group) vectors made by the last
    // TAlleleDB::create_pop_freq_vector (create_group_freq_vector).
    static int numPop;
    static int numGroup;

    TAllele();
    explicit TAllele(const my_string& name);
    explicit TAllele(const char& name);
    TAllele(const my_string& name, const double& freq);
    TAllele(const my_string& name, const double& freq, const int& locus);
    // A copy takes every field but the temporary locus position, which is a
    // working mark of the one allele and is never copied (the copy keeps its
    // own); the frequency vectors are copied whole.
    TAllele(const TAllele& other);
    TAllele& operator=(const TAllele& other);
    ~TAllele();

    // Comparisons by name.
    int operator==(const TAllele& other) const { return name_ == other.name_; }
    int operator!=(const TAllele& other) const { return name_ == other.name_ ? 0 : 1; }
    int operator<(const TAllele& other) const { return name_ < other.name_; }

    const my_string& name() const { return name_; }
    void set_name(const my_string& name) { name_ = name; }
    double freq() const { return freq_; }
    void set_freq(const double& f) { freq_ = f; }
    // The locus index under which the allele was inserted.
    int is_in_loci() const { return locus_; }
    int temp_locus_position() const { return temp_position_; }
    void set_temp_locus_position(const int& p) { temp_position_ = p; }

    // Expected frequency and identity-by-descent sum of the EM with inbreeding.
    double exp_freq() const { return exp_freq_; }
    void set_exp_freq(const double& f) { exp_freq_ = f; }
    double ibd_sum() const { return ibd_sum_; }
    void set_ibd_sum(const double& s) { ibd_sum_ = s; }
    void add_ibd_sum(const double& s) { ibd_sum_ += s; }

    // Per-sample vector: entry s is the allele's frequency in sample s (the EM
    // with inbreeding keeps observed copies in entry 0 and the previous
    // frequency in entry 1). Null / length 0 while the allele has none.
    double* pop_freqs() { return pop_freqs_.empty() ? nullptr : pop_freqs_.data(); }
    const double* pop_freqs() const { return pop_freqs_.empty() ? nullptr : pop_freqs_.data(); }
    int pop_freqs_length() const { return static_cast<int>(pop_freqs_.size()); }
    double& pop_freq(const int& s);
    double pop_freq(const int& s) const;
    // Per-group vector: entry g is the allele's frequency in group g.
    double* group_freqs() { return group_freqs_.empty() ? nullptr : group_freqs_.data(); }
    const double* group_freqs() const {
        return group_freqs_.empty() ? nullptr : group_freqs_.data();
    }
    int group_freqs_length() const { return static_cast<int>(group_freqs_.size()); }
    double& group_freq(const int& g);
    double group_freq(const int& g) const;

    // Replace the vector by n zeros (n = 0: none); 0 when it cannot be
    // allocated (the allele then has none).
    [[nodiscard]] int make_pop_freqs(int n);
    [[nodiscard]] int make_group_freqs(int n);
    void release_pop_freqs();
    void release_group_freqs();

    friend std::ostream& operator<<(std::ostream& os, const TAllele& allele);

  private:
    int temp_position_ = 0; // not copied: see the copy constructor
};

class TLocus : public MY_TIArrayAsVector<TAllele> {
  public:
    // Indices of the twelve per-locus results.
    enum Result {
        MEAN_HET_WITHIN_SAMPLES = 0,
        MEAN_HET_WITHIN_GROUPS,
        VA,
        VB,
        VC,
        VD,
        TOTAL_VARIANCE,
        FIS,
        FST,
        FSC,
        FCT,
        FIT,
        NB_RESULTS
    };

    TLocus();
    explicit TLocus(const my_string& name);
    TLocus(const TLocus& other);
    TLocus& operator=(const TLocus& other);
    ~TLocus();

    int operator==(const TLocus& other) const { return name_ == other.name_; }

    const my_string& name() const { return name_; }
    void set_name(const my_string& name) { name_ = name; }
    int nb_alleles() const { return GetItemsInContainer(); }
    // The first allele named so, or null.
    TAllele* find_allele_by_name(const my_string& name) const;
    // Index of this very allele (by pointer), or -1.
    int get_allele_index(const TAllele* allele) const;
    // Whether the locus counts as polymorphic given the missing-data character.
    bool is_polymorph(char missing) const;

    double result(int which) const { return results_[which]; }
    double& result(int which) { return results_[which]; }
    void set_result(int which, const double& value) { results_[which] = value; }
    int print_width() const { return print_width_; }
    void set_print_width(int w) { print_width_ = w; }

  private:
    my_string name_;
    int print_width_ = 0;
    double results_[NB_RESULTS] = {};
};

class TAlleleDB : public MY_TIArrayAsVector<TLocus> {
  public:
    TAlleleDB();
    explicit TAlleleDB(const int& upper);
    TAlleleDB(const TAlleleDB& other);
    TAlleleDB& operator=(const TAlleleDB& other);
    ~TAlleleDB();

    int nb_loci() const { return GetItemsInContainer(); }

    // Lookups; null when the locus or the allele is absent.
    TAllele* operator()(const int& locus, const int& allele) const;
    TAllele* operator()(const my_string& locus, const my_string& allele) const;
    TAllele* operator()(const int& locus, const my_string& allele) const;
    TAllele* operator()(const my_string& locus, const int& allele) const;

    // Finds or adds the allele at locus i (a missing locus is appended, named
    // "Locus i"); adds f to its frequency; returns its index within the locus.
    int InsertAllPos(const int& locus, const my_string& name, double f);
    int InsertAllPos(const int& locus, const my_string& name, double& f, const int& unused);
    int InsertAllPos(const my_string& locus, const my_string& name, double f);

    void destroy();
    void resize(const int& n);

    void create_pop_freq_vector(const int& n);
    void create_group_freq_vector(const int& n);
    void flush_pop_freq_vector();
    void reset_all_pop_freqs() { flush_pop_freq_vector(); }
    void flush_group_freq_vector();

    int assign_rand_exp_freq();
    int reset_exp_freq();
    // One EM update with d remaining gene copies; the summed change, or -1
    // when d is not positive.
    double update_all_freq_with_inbreeding(const double& d);

    friend std::ostream& operator<<(std::ostream& os, TAlleleDB& db);

    // 1 once the blank allele stands as allele 0 of every locus.
    int blanks_made = 0;

  private:
    static void release_pop(TAllele& a) { a.release_pop_freqs(); }
    static void release_group(TAllele& a) { a.release_group_freqs(); }
    void for_each_allele(void (*step)(TAllele&));
    // Gives every allele a vector of n zeros through `make`; when one cannot
    // be allocated, every vector of that kind is released and MEMORY is
    // reported from `place`.
    void make_freq_vectors(int (TAllele::*make)(int), void (*release)(TAllele&), int n,
                           const char* place);
    TLocus* add_locus(const my_string& name);
    int insert_into(TLocus* locus, int locus_number, const my_string& name, double f);
};
