// The phenotypes of one diploid sample (an owning list of TPhenotype) with the
// operations run over a whole sample: log-likelihoods, merging equal
// phenotypes, restriction to some loci, one entry per individual, allele
// permutation, the Hardy-Weinberg statistic, random and resampled samples, and
// the genotype tables. It owns no alleles and no database haplotypes.
#pragma once

#include <iosfwd>

#include "datamodel/alldb.h"
#include "datamodel/hpopdb.h"
#include "datamodel/pheno.h"
#include "foundation/containers.h"

class TPhenDB : public MY_TIArrayAsVector<TPhenotype> {
  public:
    TPhenDB();
    TPhenDB(const TPhenDB& other);
    // n random phenotypes drawn from db's haplotype frequencies.
    TPhenDB(const int& n, const TPopHaploDB& db);
    TPhenDB& operator=(const TPhenDB& other);
    ~TPhenDB();

    void destroy();
    int nb_individuals() const;
    int num_loci() const;
    void convert_freq_to_real();
    int build_all_genotypes(TPopHaploDB& db, TAlleleDB* alleles, const int& recessive);
    void update_genotypes();
    void update_hapl_freq(TPopHaploDB& db);
    double calc_ln_likelihood();
    double link_equil_ln_likelihood() const;
    double calc_ln_multinom() const;
    void check_pheno_redundancy();
    TPhenDB& create_temp_PhenDB(const int* loci, const TPhenDB& src);
    TPhenDB& build_sub_PhenDB(const int* flags, const TPhenDB& src);
    // One phenotype per individual: a count is rounded to whole individuals.
    void explode_base();
    void permute_alleles(const int* loci, long& seed);
    double hw_chi_stat(TAlleleDB* alleles, int locus, char missing, int& df);
    // What the gene copies of the individuals hold at `locus`: an allele
    // other than the missing-data allele `missing` (`typed`), and a copy of
    // `missing` or without an allele there (`missed`).
    struct LocusCopies {
        bool typed = false;
        bool missed = false;
    };
    LocusCopies copies_at(int locus, const my_string& missing) const;
    int get_num_of_deg_freed() const;
    void resample(const int& n, TPopHaploDB& db1, TPopHaploDB& db2, long& seed, TAlleleDB* alleles);
    void resample(const int& n, TPopHaploDB& db, long& seed, TAlleleDB* alleles);
    double compute_IF_coeff(TPopHaploDB* estimated);
    double percent_correct_gametic_phase(std::ostream& os);
    // The genotype table of every phenotype, with the inbreeding coefficient
    // of the last estimate.
    void printGenotypeFrequencies(std::ostream& os, const double& threshold);
    void print_all_genotypes(std::ostream& os) const;
    friend std::ostream& operator<<(std::ostream& os, const TPhenDB& db);

    double ln_likelihood() const { return ln_likelihood_; }
    void set_ln_likelihood(const double& l) { ln_likelihood_ = l; }
    // The inbreeding coefficient of the last EM estimate on these phenotypes
    // (0 without inbreeding); the genotype table uses it.
    double inbreeding_coeff() const { return inbreeding_coeff_; }
    void set_inbreeding_coeff(const double& f) { inbreeding_coeff_ = f; }
    double IF_coeff() const { return if_coeff_; }
    int multi_heterozygous() const { return multi_het_; }
    int correctly_phased() const { return correctly_phased_; }

  private:
    void replace_by_restrictions(const TPhenDB& src, bool by_flags, const int* selection,
                                 const char* place);

    double ln_likelihood_ = 0.0;
    double inbreeding_coeff_ = 0.0;
    double if_coeff_ = 0.0;
    int multi_het_ = 0;
    int correctly_phased_ = 0;
};
