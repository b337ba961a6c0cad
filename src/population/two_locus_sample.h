// TwoLocusSample: the individuals of a sample at one pair of loci in compact
// form, for the permutation test of linkage disequilibrium. Each entry of a
// phenotype list restricted to the pair becomes a count and four allele
// numbers (alleles numbered per locus by first appearance), so that a
// permutation replicate costs no allocation and its EM works on classes of
// identical individuals. The EM is the plain estimator without inbreeding,
// reference or compaction, step for step (up to rounding): the haplotypes
// enter its list in the order in which the genotype builder inserts them,
// they start from the same random draws (1 + 1000 u in list order), and the
// same E and M steps, stopping rule, log-likelihood and choice of the best
// start follow. The data are taken as codominant. It owns only its arrays; it keeps pointers
// neither to the phenotypes nor to their alleles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "datamodel/phendb.h"

class settings;

class TwoLocusSample {
  public:
    // Takes the phenotypes of `pair_list` (two loci each) with their counts,
    // in list order, and the frequencies of their alleles (TAllele::freq) for
    // the likelihood under linkage equilibrium.
    void assign(const TPhenDB& pair_list);
    int nb_entries() const { return static_cast<int>(count_.size()); }

    // Shuffles the gene copies of the first locus among the entries as
    // TPhenDB::permute_alleles does on a list of single individuals (the
    // same draws of the engine's random stream), starting from the copies as
    // assigned; the second locus does not change.
    void permute_first_locus();

    // Σ count × ln P over the entries, P the probability of the entry's
    // genotype when each haplotype has the product of its alleles'
    // frequencies; IMPOSSIBLE_LN_LIKELIHOOD when some P is not above 0.
    double ln_likelihood_equilibrium();

    // The best log-likelihood of the multi-start EM (100 units of work and a
    // progress line after each start); STOPPED_ESTIMATION when the stop flag
    // is set on entry or after a start. The count of distinct maxima, which
    // the test does not use, is not kept.
    double ln_likelihood_em(settings& run, int starts, int max_iterations, double epsilon);

  private:
    // One class of identical individuals: its count, its genotypes as
    // positions in the haplotype list (x, y), plus (x2, y2) for a double
    // heterozygote (x == y for a homozygote), and the alleles of its first
    // individual.
    struct Class {
        double count;
        int x, y, x2, y2;
        int a0, a1, b0, b1;
        bool double_het;
    };

    void build_haplotypes_and_classes();
    int haplotype_position(int a, int b);
    double class_probability(const Class& c, const std::vector<double>& f) const;

    // The entries, in list order.
    std::vector<double> count_;
    std::vector<int> a0_, a1_, b0_, b1_;
    std::vector<int> assigned_a_; // the first-locus copies as assigned, two per entry
    std::vector<double> freq_a_, freq_b_;

    // Positions by key: a dense table for small key spaces, open addressing
    // otherwise, so that its size follows the number of entries.
    class KeyIndex {
      public:
        void reset(std::int64_t key_space, std::size_t expected);
        // The value stored for key, or -1 after storing `value` for it.
        int find_or_add(std::int64_t key, int value) {
            if (hashed_) {
                return find_or_add_hashed(key, value);
            }
            int& slot = dense_[static_cast<std::size_t>(key)];
            if (slot >= 0) {
                return slot;
            }
            slot = value;
            used_.push_back(static_cast<std::size_t>(key));
            return -1;
        }

      private:
        int find_or_add_hashed(std::int64_t key, int value);

        std::vector<int> dense_;
        std::vector<std::int64_t> keys_;
        std::vector<int> values_;
        std::vector<std::size_t> used_;
        std::size_t mask_ = 0;
        bool hashed_ = false;
    };

    // Working storage of one estimation, reused from call to call.
    KeyIndex haplotype_index_;   // by a * kb + b
    KeyIndex class_index_;       // by the unordered alleles at both loci
    bool classes_built_ = false; // for the entries as they stand
    int nb_haplotypes_ = 0;
    std::vector<Class> classes_;
    std::vector<Class> double_hets_;   // the classes of two genotypes
    std::vector<double> fixed_counts_; // M-step share of the classes of one genotype
    std::vector<double> freq_, next_freq_;
    std::vector<int> pool_;
};
