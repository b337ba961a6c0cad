// Genotypes and phenotypes of diploid individuals of unknown gametic phase.
// TGenotype is an unordered pair of haplotypes of a haplotype database (not
// owned) with its probability. TPhenotype is one individual's unphased data
// (or several identical individuals) as two owned pseudo-haplotypes whose
// alleles point into an allele database, with its list of compatible
// genotypes, stored in place. Neither owns alleles or database haplotypes.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hpopdb.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"

class TGenotype {
  public:
    TGenotype() = default;
    TGenotype(const TGenotype& other) = default;
    TGenotype& operator=(const TGenotype& other) = default;
    ~TGenotype() = default;

    void put_hapl(TPopHaplotype* first, TPopHaplotype* second) {
        first_ = first;
        second_ = second;
    }
    TPopHaplotype* first() const { return first_; }
    TPopHaplotype* second() const { return second_; }
    // Same two haplotype pointers in either order.
    bool operator==(const TGenotype& other) const;
    // The more frequent genotype sorts first.
    bool operator<(const TGenotype& other) const { return freq_ > other.freq_; }
    double freq() const { return freq_; }
    void set_freq(const double& f) { freq_ = f; }
    double weight() const { return weight_; }
    void set_weight(const double& w) { weight_ = w; }

    void print_genot(std::ostream& os, const double& total) const;
    void printGenotFreqs(std::ostream& os, const int& index, const double& total) const;
    friend std::ostream& operator<<(std::ostream& os, const TGenotype& g);

  private:
    TPopHaplotype* first_ = nullptr;  // not owned: an entry of a haplotype database
    TPopHaplotype* second_ = nullptr; // not owned: an entry of the same database
    double freq_ = 0.0;
    double weight_ = 0.0;
};

// The copy of an individual that is left out as missing at every locus: none.
constexpr int kNoCopyLeftOut = -1;

// The plain values of a phenotype, copied member-wise by its assignment (a
// field added here is copied without further code).
struct TPhenotypeValues {
    my_string name_;
    double obs_count_ = 0.0;
    double rel_freq_ = 0.0;
    double phen_proba_ = 0.0;
    int genot_count_ = 0;
    my_string strings_[2];
    int redundant_ = 0;
    int hetero_loci_ = 0;
    int homozygote_ = 0;
    // The gene copy (0 or 1) that the check of the samples found missing at
    // every locus while the other holds data; kNoCopyLeftOut for none.
    int copy_left_out_ = kNoCopyLeftOut;
};

class GenotypeIndex;

class TPhenotype : private TPhenotypeValues {
  public:
    TPhenotype();
    TPhenotype(const my_string& name, const double& count);
    TPhenotype(const TPopHaplotype* h0, const TPopHaplotype* h1, const int& n);
    TPhenotype(const TPhenotype& other);
    // Copies the values and deep copies of both pseudo-haplotypes, and
    // APPENDS copies of the other's genotypes to this phenotype's own list
    // (it does not replace them): prescribed so, and relied upon by the
    // callers that assign into a fresh phenotype. Keep it.
    TPhenotype& operator=(const TPhenotype& other);
    ~TPhenotype();

    void delete_pheno();
    void kill_gen_list();

    const my_string& name() const { return name_; }
    void set_name(const my_string& name) { name_ = name; }
    double obs_count() const { return obs_count_; }
    void set_obs_freq(const double& c) { obs_count_ = c; }
    double rel_freq() const { return rel_freq_; }
    void set_rel_freq(const double& f) { rel_freq_ = f; }
    double phen_proba() const { return phen_proba_; }
    void set_phen_proba(const double& p) { phen_proba_ = p; }
    TPopHaplotype* ps_hapl0() const { return ps0_.get(); }
    TPopHaplotype* ps_hapl1() const { return ps1_.get(); }
    const my_string& allele_string() const { return strings_[0]; }
    my_string& allele_text(int which) { return strings_[which == 0 ? 0 : 1]; }
    int& is_redundant() { return redundant_; }
    void set_redundant(int r) { redundant_ = r; }
    int& is_homozygote() { return homozygote_; }
    // The gene copy missing at every locus that the analyses of gene copies
    // leave out, its individual keeping the other one (kNoCopyLeftOut:
    // both copies count). Its alleles stay, read as missing data by the
    // analyses of individuals.
    int copy_left_out() const { return copy_left_out_; }
    void leave_out_copy(int which) { copy_left_out_ = which; }
    // Whether gene copy `which` (0 or 1) counts among the gene copies.
    bool counts_copy(int which) const { return which != copy_left_out_; }
    int no_polym_loci() const { return hetero_loci_; }
    int genot_real_count() const { return static_cast<int>(genotypes_.size()); }
    // Genotype i of the list; the list stays where it is until genotypes are
    // added, removed or sorted.
    TGenotype* genotype(int i) { return &genotypes_[static_cast<std::size_t>(i)]; }
    const TGenotype* genotype(int i) const { return &genotypes_[static_cast<std::size_t>(i)]; }
    // Walk over the genotype list: the first genotype, then the next ones;
    // null after the last.
    TGenotype* getIterator();
    TGenotype* nextGen();
    int pheno_length() const { return ps0_ != nullptr ? ps0_->nb_loci() : 0; }
    TAllele* pseudo_hapl0(int locus) const { return (*ps0_)[locus]; }
    TAllele* pseudo_hapl1(int locus) const { return (*ps1_)[locus]; }
    void set_pseudo_hapl0(TAllele* a, int locus) { ps0_->PutAt(a, locus); }
    void set_pseudo_hapl1(TAllele* a, int locus) { ps1_->PutAt(a, locus); }

    void set_pseudo_hapl(const TPopHaplotype& h, const int& which);
    int count_hetero_loci();
    // The stored genotype count, else 2^(h-1) (1 for h <= 1); 0 when that
    // number does not fit an int (32 heterozygous loci or more).
    int genot_exp_count();
    static void binary_inc(int* flags, const int& n);
    // Enumerates the compatible genotypes into the list, inserting their
    // haplotypes into db; refuses (ERROR 114) an enumeration too large to count.
    void build_genotypes(TPopHaploDB& db, TAlleleDB* alleles, const int& recessive,
                         bool temp_positions);
    // The same enumeration, keeping only the candidates whose two haplotypes,
    // restricted to the loci flagged in reference_loci (by locus number), are
    // in the reference database with a frequency above threshold; their
    // haplotypes go into db. Refuses (ERROR 114) an enumeration too large to count.
    void build_compatible_genotypes(TPopHaploDB& reference, int* reference_loci, TPopHaploDB& db,
                                    TAlleleDB* alleles, const int& recessive,
                                    const double& threshold);
    void update_gen_prob();
    void update_hapl_freq_in_genotypes();
    double link_equil_pheno_prob() const;
    TPhenotype& copy_restricted_pheno(const int* loci, const TPhenotype& src);
    TPhenotype& build_sub_phenotype(const int* flags, const TPhenotype& src);
    bool operator==(const TPhenotype& other) const;

    void print_detailed_genotypes(std::ostream& os) const;
    // The numbered genotype table of this phenotype, after recomputing the
    // genotype frequencies with the inbreeding coefficient F.
    void printGenotypeFreqs(std::ostream& os, const int& index, const double& threshold,
                            const double& F);
    friend std::ostream& operator<<(std::ostream& os, const TPhenotype& p);
    // Reads and checks one token of phenotype data of the given data type
    // (0 DNA, 1 RFLP, 3 STANDARD, 4 FREQUENCY); the text is not kept.
    int read_data(std::istream& is, int data_type, char separator);

    // One phenotype of a resampled two-locus sample (see TPhenDB::resample).
    void build_resam_pheno(const int& n, const int& index, double* cum1, const int& k1,
                           double* cum2, const int& k2, TPopHaploDB& db1, TPopHaploDB& db2,
                           long& seed, TAlleleDB* alleles, TAllele* blank1, TAllele* blank2);

  private:
    // Enumerates the candidate genotypes (the phases, and with recessive data
    // the blank alleles that homozygous loci may hide) and hands each pair
    // (t0, t1) to take; the genotype count is set to 0 first. False when there
    // is nothing to enumerate or, after ERROR 114 from place, when the number
    // of candidates does not fit an int.
    template <class Take>
    bool for_each_candidate(TAlleleDB* alleles, const int& recessive, bool temp_positions,
                            const char* place, Take take);
    // Inserts t1, then t0, into db with frequency 1.0 and appends their
    // genotype unless the list holds the same pair, which `index` (of the
    // list's genotypes) finds in constant time; place names an allocation failure.
    void add_candidate(TPopHaploDB& db, const TPopHaplotype& t0, const TPopHaplotype& t1,
                       GenotypeIndex& index, const char* place);
    // Gives back the room the genotype list took beyond its genotypes while
    // they were added.
    void release_spare_room();
    void copy_fields_from(const TPhenotype& src, const char* place, int hetero_loci);

    std::unique_ptr<TPopHaplotype> ps0_; // owned
    std::unique_ptr<TPopHaplotype> ps1_; // owned
    std::vector<TGenotype> genotypes_;   // the compatible genotypes, in the order found
    int walk_ = 0;                       // the genotype walk's position; not copied
};
