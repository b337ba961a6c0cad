// The gametes and individuals of the Gibbs-sampling phase estimation. A
// TGamete is one haplotype of a diploid individual, coded as allele indices
// (and, for microsatellite data, repeat numbers) over the loci the estimation
// retains. A TGenotIndividual is one individual in one phase configuration,
// with its local genotype and the adaptive windows of its heterozygous sites.
// Both are values that own their arrays; a copy of an individual is a phase
// configuration to count and compare, not a working state of the sampler.
#pragma once

#include <iosfwd>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/profile.h"

class TGenotSample;

// The code of a missing allele in the gametes and in the working values.
inline constexpr int GIBBS_MISSING_ALLELE = -1;

// The next uniform number in [0, 1) of the run's random stream; continues the
// stream, never reseeds it.
double gibbs_uniform();

// Shuffles the first n entries of a: with k from n down to 1, exchanges entry
// trunc(k u) with entry k - 1, one uniform draw u per exchange.
void permute(int* a, int n);

class TGamete {
  public:
    // Loci in every gamete of the running estimation.
    static int numLoci;
    // Data type of the running estimation; microsatellite data (2) also keep
    // repeat numbers, which are then the values the sampler compares.
    static int DataType;

    TGamete() = default;
    TGamete(const TGamete& other) = default;
    TGamete& operator=(const TGamete& other) = default;
    ~TGamete() = default;

    // Same allele index at every locus (a missing allele equals a missing one).
    bool operator==(const TGamete& other) const { return alleles_ == other.alleles_; }
    int& operator[](const int& l) { return alleles_[static_cast<size_t>(l)]; }
    int operator[](const int& l) const { return alleles_[static_cast<size_t>(l)]; }

    // n allele entries (and repeat numbers for microsatellite data), all 0.
    void createLoci(const int& n);
    // The repeat number at locus l: the allele's name read as a decimal integer.
    void setMsatRepeatNumber(const int& l, const TAllele* a);
    // Allele and repeat number at locus l are both missing.
    void setMissing(const int& l);

    int nb_loci() const { return static_cast<int>(alleles_.size()); }
    const int* allele_entries() const { return alleles_.data(); }
    bool has_repeats() const { return !repeats_.empty(); }
    const int* repeat_numbers() const { return repeats_.data(); }
    int repeat(const int& l) const { return repeats_[static_cast<size_t>(l)]; }
    // The values the sampler compares: repeat numbers for microsatellite data,
    // allele indices otherwise.
    int* working_values() { return DataType == MICROSAT ? repeats_.data() : alleles_.data(); }
    const int* working_values() const {
        return DataType == MICROSAT ? repeats_.data() : alleles_.data();
    }

    int hapl_id() const { return hapl_id_; }
    void set_hapl_id(const int& id) { hapl_id_ = id; }
    int copies() const { return copies_; }
    void set_copies(const int& c) { copies_ = c; }

  private:
    friend class TGenotIndividual;
    friend class TPhaseConfigurations;

    std::vector<int> alleles_; // allele index in its locus of the allele database
    int hapl_id_ = -1;         // position in the list of estimated haplotypes
    std::vector<int> repeats_; // microsatellite data only
    int copies_ = 0;           // gametes of the best phases carrying this haplotype
};

// The eight sub-haplotype counts of one window evaluation. In each name, w1 or
// w2 says whose window values the other gametes are compared with (the first
// or the second gamete of the focal individual), a1 or a2 which of the focal
// site's two alleles the other gamete carries there; exact counts gametes that
// agree over the whole window, near those that differ at one position.
struct TSubHaplCounts {
    double exact_w1_a1 = 0.0;
    double exact_w1_a2 = 0.0;
    double exact_w2_a1 = 0.0;
    double exact_w2_a2 = 0.0;
    double near_w1_a1 = 0.0;
    double near_w1_a2 = 0.0;
    double near_w2_a1 = 0.0;
    double near_w2_a2 = 0.0;
};

// What one window tells about the phase of its focal site: the support of the
// two gametes as they stand (K1, K2) and with the focal alleles exchanged
// (S1, S2), their products, how decisive the difference is, and the weight.
struct TWindowEvaluation {
    double K1 = 0.0;
    double K2 = 0.0;
    double S1 = 0.0;
    double S2 = 0.0;
    double keep = 0.0;
    double swap = 0.0;
    double ratio = 0.0;
    double information = 0.0;
    double weight = 0.0;
};

class TGenotIndividual {
  public:
    // Retained loci of the running estimation.
    static int numLoci;
    // Informative loci marked on each side of a heterozygous site; 0 keeps
    // only the heterozygous sites, a negative zone every locus.
    static int winAroundHetSites;
    // Prior count added to every sub-haplotype count.
    static double alpha;
    // Weight of the sub-haplotypes that differ at one position.
    static double epsilon;
    // Constant added to both products of the informativeness ratio.
    static double gamma;
    // One weight per retained locus for one-site mismatches.
    static std::vector<double> siteWeight;
    // Window size asked for by the settings; no step of the sampler reads it.
    static int winSize;

    TGenotIndividual() = default;
    TGenotIndividual(const TGenotIndividual& other);
    // Copies the phase configuration and the local genotype; the windows,
    // weights, visit order and heterozygote flags stay this object's own. The
    // copy's work views designate its own gametes, and no sample follows it.
    TGenotIndividual& operator=(const TGenotIndividual& other);
    ~TGenotIndividual() = default;

    // The same phase configuration, directly or with the gametes exchanged,
    // over the loci where this individual has both alleles.
    bool operator==(const TGenotIndividual& other) const;
    // The same rule on allele arrays of n loci: (x1, x2) are this
    // individual's gametes, (o1, o2) the other's.
    static bool samePhase(const int* x1, const int* x2, const int* o1, const int* o2, int n);
    // The more frequent configuration sorts first.
    bool operator<(const TGenotIndividual& other) const { return count_ > other.count_; }
    // Allele entry at locus l of the first (g = 0) or the second gamete.
    int& operator()(const int& g, const int& l);
    int operator()(const int& g, const int& l) const;
    // Minus the number of loci whose unordered allele pairs differ, when some
    // do; otherwise the number of phase switches between the two
    // configurations (0 without a heterozygous locus).
    int operator-(const TGenotIndividual& other) const;

    // Sets the loci of every gamete and individual to n and makes every
    // per-locus array anew in its initial state.
    void allocateLoci(const int& n);
    // Flags the heterozygous loci, builds the local genotype around them and
    // tells whether the individual is ambiguous (two heterozygous loci or more).
    [[nodiscard]] bool checkIfAmbiguousAndFillArrays();
    static void createAndFillSiteWeight(const double* w, const int& n);
    // Exchanges the two gametes' alleles (and repeat numbers) at locus l.
    void exchangeAlleles(const int& l);
    // count, then the allele names of both gametes at the loci flagged
    // polymorphic, one gamete per line; a missing allele is written as
    // `missing`.
    void writePhase(std::ostream& os, TAlleleDB& db, int nLoci,
                    const std::vector<bool>& polymorphic, char missing) const;

    // One step of the sampler on this individual, the individual with index i
    // in the sample: every heterozygous site in random order, with adaptive
    // windows and a Gibbs update of its phase.
    void buildLocalGenotype_Orvel_simple_around_het_loci(TGenotSample* sample, const int& i);
    // The same with recombination steps: later visits propose to exchange
    // every locus from the site on between the two gametes.
    void buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(TGenotSample* sample,
                                                                       const int& i);
    // K1 to S2, products, ratio, information and weight from the eight counts
    // and the static prior, epsilon and gamma.
    static TWindowEvaluation evaluateCounts(const TSubHaplCounts& c);

    const TGamete& first() const { return first_; }
    const TGamete& second() const { return second_; }
    int count() const { return count_; }
    void set_count(const int& c) { count_ = c; }
    bool is_ambiguous() const { return is_ambiguous_; }
    bool has_missing() const { return has_missing_; }
    int num_het() const { return num_het_; }
    int num_local() const { return num_local_; }
    const std::vector<int>& het_positions() const { return het_positions_; }
    const std::vector<int>& local_loci() const { return local_loci_; }
    bool is_het(const int& q) const { return is_het_[static_cast<size_t>(q)]; }
    const std::vector<int>& visit_order() const { return visit_order_; }
    const int* work_alleles1() const { return work_alleles1_; }
    const int* work_alleles2() const { return work_alleles2_; }
    int left_start(const int& h) const { return left_start_[static_cast<size_t>(h)]; }
    int left_length(const int& h) const { return left_length_[static_cast<size_t>(h)]; }
    int left_het(const int& h) const { return left_het_[static_cast<size_t>(h)]; }
    double left_weight(const int& h) const { return left_weight_[static_cast<size_t>(h)]; }
    int right_start(const int& h) const { return right_start_[static_cast<size_t>(h)]; }
    int right_length(const int& h) const { return right_length_[static_cast<size_t>(h)]; }
    int right_het(const int& h) const { return right_het_[static_cast<size_t>(h)]; }
    double right_weight(const int& h) const { return right_weight_[static_cast<size_t>(h)]; }

  private:
    friend class TGenotSample;
    friend class TPhaseConfigurations;

    // A window of local positions: first position, length, heterozygous positions.
    struct Window {
        int start;
        int length;
        int het;
    };

    // The work views designate this individual's own gametes.
    void useOwnViews();
    TWindowEvaluation evaluateWindow(TGenotSample* sample, int i, const Window& w, int p) const;
    // The first visit of site h at position p: makes its windows; returns the
    // evaluation that decides the site's phase.
    TWindowEvaluation firstVisit(TGenotSample* sample, int i, int h, int p);
    // Draws the side of a later visit of site h: true for the left window.
    bool chooseLeftWindow(int h);
    Window storedWindow(int h, bool left) const;
    void storeWindow(int h, bool left, const Window& w, double weight);
    // A later visit of site h: the chosen window may grow by one position and
    // then shrink by one; returns the evaluation of the window kept.
    TWindowEvaluation adaptWindow(TGenotSample* sample, int i, int h, int p);
    // Exchanges the site's alleles with the probability swap / (keep + swap).
    void gibbsUpdate(int f, const TWindowEvaluation& e);
    // Exchanges every locus from b to the last.
    void exchangeFrom(int b);
    void recombinationVisit(TGenotSample* sample, int i, int h, int p);

    TGamete first_;
    TGamete second_;
    int count_ = 0; // samples in which this configuration occurred
    bool is_ambiguous_ = true;
    std::vector<int> het_positions_; // local position of each heterozygous site
    std::vector<int> local_loci_;    // locus of each local position, -1 for none
    int num_local_ = 0;
    // Not owned: the working values of the first and second gamete (this
    // individual's own allele entries or repeat numbers).
    int* work_alleles1_ = nullptr;
    int* work_alleles2_ = nullptr;
    // Not owned: the sample that keeps a copy of this individual's working
    // values and hears of every exchange, with this individual's index there;
    // none for a copy.
    TGenotSample* sample_ = nullptr;
    int index_ = -1;
    std::vector<int> left_start_;
    std::vector<int> right_start_;
    std::vector<int> left_length_;
    std::vector<int> right_length_;
    std::vector<int> left_het_;
    std::vector<int> right_het_;
    std::vector<int> visit_order_;
    int num_het_ = 0;
    std::vector<bool> is_het_; // per locus, then per local position
    std::vector<double> left_weight_;
    std::vector<double> right_weight_;
    bool has_missing_ = false;
};
