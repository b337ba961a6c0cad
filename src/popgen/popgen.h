// PopGenetics: the statistics layer of one sample, between the generic sample
// (Population) and the sample classes of each data type. It holds every
// within-sample result with its not-computed value, the per-locus tables, the
// polymorphism of loci under missing data, the haplotype frequencies of
// haplotypic data and the simulation of samples on its own gene tree.
// It owns its per-locus arrays, its mismatch counts, its distance matrix, its
// Gibbs sampler and its gene tree; the statics (Ewens-number table, allele
// database and polymorphic-site flags over all samples) are shared by every
// sample of the process. Sample objects are never copied.
//
// Lifecycle: constructed (initialize() gives every field its starting value),
// filled by the data-type class from the generic sample, then its analyses
// overwrite the fields they compute; destroyed when the project is cleaned.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <vector>

#include "coalescent/genealgy.h"
#include "datamodel/alldb.h"
#include "datamodel/phendb.h"
#include "foundation/bnum.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "foundation/recmat.h"
#include "population/popbase.h"

class Haplo_DB;
class settings;
class TGenotSample;
class TriMat;

// The value of a statistic (or P value) that has not been computed.
inline constexpr double NOT_COMPUTED = -1.0;
// Size of each expansion-fit result block: three estimates and sixteen
// further values of the fit.
inline constexpr int EXPANSION_FIT_VALUES = 19;
// Gametic disequilibrium: chains longer than this run as independent
// batches of LD_BATCH_STEPS counted steps; a chain step is as extreme as the
// observed table when its log-probability ratio is at most LD_TIE_BOUND; a
// chain ended by the stop flag yields LD_CHAIN_STOPPED as its P value; the
// histogram of linked loci has at most LD_HISTOGRAM_LEVELS rows.
inline constexpr long LD_SHORT_CHAIN_LIMIT = 100000;
inline constexpr long LD_BATCH_STEPS = 20000;
inline constexpr double LD_TIE_BOUND = 1e-6;
inline constexpr double LD_CHAIN_STOPPED = -1000.0;
inline constexpr int LD_HISTOGRAM_LEVELS = 5;
// The Ewens-number table made on first demand: gene copies by alleles.
inline constexpr int BNUM_INITIAL_GENES = 200;
inline constexpr int BNUM_INITIAL_ALLELES = 80;
// The table left after each pass over the samples.
inline constexpr int BNUM_SHRUNK_SIZE = 5;

// One frequency class of the Ewens-Watterson and Chakraborty tests and of the
// merging of identical haplotypes: a frequency and its square (or sums of
// them over replicates), and the mean and s.d. of the copy number over
// replicates. Kept in MY_TISArrayAsVector<AHaplFreq>, most frequent first.
class AHaplFreq {
  public:
    AHaplFreq() = default;
    // A class of n copies: frequency n, square n squared.
    explicit AHaplFreq(int const& n);
    AHaplFreq(AHaplFreq const& other) = default;
    AHaplFreq& operator=(AHaplFreq const& other) = default;
    ~AHaplFreq() = default;

    // Adds the other class's frequency and square; mean and s.d. stay.
    AHaplFreq& operator+=(AHaplFreq const& other);
    void set_frequencies(double const& f);

    double frequency() const { return _frequency; }
    double sq_frequency() const { return _sq_frequency; }
    double mean() const { return _mean; }
    double sd() const { return _sd; }

    // The more frequent class sorts first; equal ones keep insertion order.
    bool operator<(AHaplFreq const& other) const { return _frequency > other._frequency; }

    // Turns the sum and sum of squares of a copy number over nRep replicates
    // into the mean copy number and its s.d. (in _mean and _sd) and the mean
    // relative frequency and relative s.d. (in _frequency and _sq_frequency).
    // A sample size of 0 gives an all-zero class.
    void calc_mean_freq(int const& nRep, int const& sampleSize);

    // One line: frequency and square (12 wide, 7 decimals), mean (16 wide)
    // and s.d. (12 wide), 4 decimals, fixed notation.
    friend std::ostream& operator<<(std::ostream& os, AHaplFreq const& f);

  private:
    double _frequency = 0.0;
    double _sq_frequency = 0.0;
    double _mean = 0.0;
    double _sd = 0.0;
};

// Expected homozygosity-based theta: theta (1 + 2 (theta + 1) / ((theta + 2)
// (theta + 3))).
double E_theta_Hom(double const& theta);
// 1 when the whole text is one of the IUPAC ambiguity codes N R Y M K S W H B
// V D (upper case), else 0.
int isAmbiguous(my_string const& text);

// The plain fields of the statistics layer with their starting values: the
// results of the within-sample statistics (NOT_COMPUTED where a statistic has
// not been computed), the per-locus arrays and tables and the mismatch
// counts. PopGenetics::initialize() gives them back these values in one
// assignment, so a field added here starts right without further code. The
// arrays are empty until their analysis has run.
struct PopGeneticsFields {
    // Polymorphic loci (sites) of the last comparison: the usable ones after
    // the haplotype and site comparisons, all of them after the genotype one.
    int _numPolymSites = 0;
    double _tajimaD = 0.0;
    double _pTajimaD = NOT_COMPUTED;
    double _fusFS = 0.0;
    double _pFusFS = NOT_COMPUTED;
    // Fu's Fs of the last test is a value to show: the finite Fs of the
    // sample. False when the test did not run, when no test was possible (see
    // _fusFSNotPossible) or when Fs could not be computed (theta(pi) of 0
    // with two alleles or more, beyond the table of Ewens numbers, or
    // P(K >= k) of 0 or 1).
    bool _fusFSComputed = false;
    // The last Fu's test found no test possible: a sample of one gene copy
    // or without a usable site (no theta(pi)), or of one allele. Its Fs (0) is no value: the
    // summary shows "N.A." and leaves the sample out of the row's mean and s.d.
    bool _fusFSNotPossible = false;
    double _sampleF = 0.0; // sum of the squared relative haplotype frequencies
    double _thetaK = NOT_COMPUTED;
    double _thetaKInf = NOT_COMPUTED;
    double _thetaKSup = NOT_COMPUTED;
    double _thetaS = NOT_COMPUTED;
    double _sdThetaS = NOT_COMPUTED;
    double _thetaH = NOT_COMPUTED;
    double _sdThetaH = NOT_COMPUTED;
    double _thetaPi = NOT_COMPUTED;
    double _sdThetaPi = NOT_COMPUTED;
    double _sampleHomozygosity = NOT_COMPUTED;
    double _heterozygosity = NOT_COMPUTED; // gene diversity
    double _sdHeterozygosity = 0.0;
    double _pExactNeutrTest = NOT_COMPUTED; // Slatkin's exact test
    double _obsF = NOT_COMPUTED;            // Ewens-Watterson observed homozygosity
    double _expF = NOT_COMPUTED;            // ... and expected under neutrality
    double _pHomozTest = NOT_COMPUTED;
    double _pChakrabTest = NOT_COMPUTED;
    double _exactTestStatistic = 0.0;
    // Per locus: the fraction of gene copies with missing data.
    std::vector<double> _missDataPerLocus;
    // Largest missing-data fraction of a usable locus (from the settings).
    double _maxMissingLevel = 0.0;
    std::vector<int> _useSite; // per locus: 1 usable, 0 not
    int _nbUsableLoci = 0;
    int _numLoci = 0; // cached by num_loci(); 0: not yet taken
    int _maxMismatch = 0;
    int _expMaxMismatch = 0;
    int _numMutations = 0; // mutations placed by the last simulation
    double _pi = 0.0;      // mean number of pairwise differences
    double _sdPi = 0.0;
    // Mismatch distribution: moments, moment estimates, raggedness and the
    // chi-square of observed against expected classes.
    double _mismatchMean = 0.0;
    double _mismatchVariance = 0.0;
    double _mismatchTheta0 = 0.0;
    double _mismatchTau = 0.0;
    double _raggedness = 0.0;
    double _mismatchChi2 = 0.0;
    double _mismatchChi2P = NOT_COMPUTED;
    int _mismatchChi2Df = 0;
    // Pairs of gene copies per class, 0 to 2 x _maxMismatch: a sample of up
    // to 2147483647 gene copies holds up to C(n, 2) pairs in one class.
    std::vector<std::int64_t> _obsMismatch;
    std::vector<double> _expMismatch; // classes 0 to 2 x _maxMismatch
    // Per-locus tables, one value per locus in locus order; the last five
    // for microsatellite data only.
    MY_TArrayAsVector<int> _locusGeneCopies{0, 10};
    MY_TArrayAsVector<int> _locusNumAlleles{0, 10};
    MY_TArrayAsVector<double> _locusObsHet{0, 10};
    MY_TArrayAsVector<double> _locusExpHet{0, 10};
    MY_TArrayAsVector<int> _locusAllelicRange{0, 10};
    MY_TArrayAsVector<double> _locusGarzaWilliamson{0, 10};
    MY_TArrayAsVector<int> _locusMinAlleleSize{0, 10};
    MY_TArrayAsVector<int> _locusMaxAlleleSize{0, 10};
    MY_TArrayAsVector<double> _locusMeanAlleleSize{0, 10};
    // Per locus: 1 when the sample uses the locus (usable under the allowed
    // level of missing data and holding a valid gene copy), 0 when it does
    // not; the means over loci and the summary tables leave out the loci of 0.
    MY_TArrayAsVector<int> _locusUsed{0, 10};
    // Means and s.d. over loci: heterozygosity, alleles and gene copies over
    // the loci the sample uses; range and Garza-Williamson statistic over the
    // polymorphic ones among them, NOT_COMPUTED where it has none.
    double _meanExpHet = 0.0;
    double _sdExpHet = 0.0;
    double _meanAllelicRange = 0.0;
    double _sdAllelicRange = 0.0;
    double _meanGarzaWilliamson = 0.0;
    double _sdGarzaWilliamson = 0.0;
    double _meanModGarzaWilliamson = 0.0; // filled by the summary tables
    double _sdModGarzaWilliamson = 0.0;
    double _meanNumAlleles = 0.0;
    double _sdNumAlleles = 0.0;
    double _meanGeneCopies = 0.0;
    double _sdGeneCopies = 0.0;
    double _expNumAlleles = 0.0;         // the latest k_est
    double _pChakraborty = NOT_COMPUTED; // the latest Chakraborty test
    // The expected number of alleles that each test printed: NOT_COMPUTED
    // where the sample's last test of that kind printed none.
    double _chakrabortyExpNumAlleles = NOT_COMPUTED;
    double _fuExpNumAlleles = NOT_COMPUTED;
    // The observed homozygosity that Chakraborty's test printed, and the
    // mean number of pairwise differences that Tajima's D was computed from
    // (substitutions alone: a later test that counts indels replaces _pi);
    // NOT_COMPUTED where the sample's last test of that kind printed none.
    double _chakrabortyHomozygosity = NOT_COMPUTED;
    double _tajimaPi = NOT_COMPUTED;
    // Expansion fits: tau, theta0, theta1 (or M), then the further values of
    // the fit.
    std::array<double, EXPANSION_FIT_VALUES> _suddenExpansionFit{};
    std::array<double, EXPANSION_FIT_VALUES> _spatialExpansionFit{};
    // The bootstrap replicates behind each fit's P-values and quantiles; 0
    // when the fit has none (its P-values and quantiles were not computed).
    int _suddenExpansionReplicates = 0;
    int _spatialExpansionReplicates = 0;
    // Each fit ran on the sample's last mismatch distribution: false when it
    // was not asked for, the variance allowed none, or (spatial) the number
    // of parameters asked for names no fit. A fit that did not run keeps
    // whatever its block held before.
    bool _suddenExpansionFitted = false;
    bool _spatialExpansionFitted = false;
    // The sudden expansion fit's search stopped at its iteration limit
    // without converging: its tau, theta0 and theta1 are no estimates. Set
    // with _suddenExpansionFitted.
    bool _suddenExpansionNotConverged = false;
    // The same of the last spatial fit run: its tau, theta0 and M are no
    // estimates. Set with _spatialExpansionFitted.
    bool _spatialExpansionNotConverged = false;
    int _numPrivateSubstSites = 0; // filled by the summary tables
};

class PopGenetics : public Population, public PopGeneticsFields {
  public:
    PopGenetics();
    PopGenetics(const PopGenetics&) = delete;
    PopGenetics& operator=(const PopGenetics&) = delete;
    // Frees the owned blocks; empties the shared per-site hit counts when the
    // gene tree has leaves.
    ~PopGenetics() override;

    // Population::initialize(), then every field of this layer to its
    // starting value and no Hardy-Weinberg work table. Meant for a freshly
    // constructed object (the constructors call it); blocks it finds are freed.
    void initialize();

    // ---- Virtual slots ----
    // The analyses of the sample's data type; nothing at this layer.
    void test_methods(settings& run) override;
    // Shrinks the shared Ewens-number table to 5 x 5 after a pass.
    void clean_bnum() override;
    // The data-type checks, distance matrix and polymorphism of loci; 0 at
    // this layer (every data-type class gives its own).
    virtual int check_data();
    virtual int compute_distance_matrix(std::fstream* out, settings* run, int method);
    virtual int evaluate_polymorphism(settings const& run);

    // ---- Shared Ewens-number table ----
    // Makes sure the table exists (200 gene copies by 80 alleles when first
    // made). 1 when it does, 0 when it could not be made.
    [[nodiscard]] static int get_B_num_mat();

    // ---- Accessors ----
    int numPolymSites() const { return _numPolymSites; }
    double tajimaD() const { return _tajimaD; }
    double pTajimaD() const { return _pTajimaD; }
    double fusFS() const { return _fusFS; }
    double pFusFS() const { return _pFusFS; }
    double thetaK() const { return _thetaK; }
    double thetaKInf() const { return _thetaKInf; }
    double thetaKSup() const { return _thetaKSup; }
    double thetaS() const { return _thetaS; }
    double sdThetaS() const { return _sdThetaS; }
    double thetaH() const { return _thetaH; }
    double sdThetaH() const { return _sdThetaH; }
    double& theta_hom() { return _thetaH; }
    double thetaPi() const { return _thetaPi; }
    double sdthetaPi() const { return _sdThetaPi; }
    double heterozygosity() const { return _heterozygosity; }
    double& sample_heterozygosity() { return _heterozygosity; }
    double& sd_sample_heterozygosity() { return _sdHeterozygosity; }
    double& sample_homozygosity() { return _sampleHomozygosity; }
    double& p_exact_neutr_tst() { return _pExactNeutrTest; }
    double& obs_F() { return _obsF; }
    double& exp_F() { return _expF; }
    double& p_homoz_test() { return _pHomozTest; }
    double& p_chakrab_test() { return _pChakrabTest; }
    double pi() const { return _pi; }
    // The missing-data fraction of a locus; the fractions must have been
    // computed and the locus must be one of them.
    double missDataForLocus(int const& locus) const;
    // The usability flags, one per locus; null before the first comparison.
    int* use_site() { return _useSite.empty() ? nullptr : _useSite.data(); }
    const int* use_site() const { return _useSite.empty() ? nullptr : _useSite.data(); }
    // 1 when the flags exist and the site's flag is set, else 0.
    int usableSite(int site) const;
    // Whether the per-locus tables found the locus used by the sample
    // (_locusUsed); false for a locus they hold no entry for.
    bool locus_used(int locus) const {
        return locus >= 0 && locus < _locusUsed.GetItemsInContainer() && _locusUsed[locus] != 0;
    }
    int nb_usable_loci() const { return _nbUsableLoci; }
    // The comparison of the sample's loci (sites) found none usable: each
    // misses data in more than the allowed share of its gene copies (or, a
    // DNA site, holds only gaps). No two gene copies are then compared at any
    // locus, and nothing that rests on such comparisons has a value: the
    // distances, the mean number of pairwise differences and the diversity
    // over loci, theta(S) and theta(pi), the mismatch distribution, Tajima's
    // D and Fu's Fs. False before the comparison, and for data compared as
    // genotypes of unknown phase or without loci (frequency data).
    bool no_usable_locus() const {
        return !_useSite.empty() &&
               std::none_of(_useSite.begin(), _useSite.end(), [](int f) { return f != 0; });
    }
    // The number of loci: the cached value, else that of the first haplotype
    // entry's definition (0 without entries, taken again on the next call).
    int& num_loci();
    // The sample size in gene copies.
    double& nb_genes() { return sample_size; }
    const double& nb_genes() const { return sample_size; }
    int max_mismatch() const { return _maxMismatch; }
    // Largest mismatch class (up to twice max_mismatch()) whose expected
    // frequency under the sudden expansion model exceeds 1e-5; 0 when none.
    int exp_max_mismatch() const { return _expMaxMismatch; }
    // The observed mismatch histogram: the number of pairs of gene copies with
    // 0, 1, 2 ... differences, classes 0 to twice max_mismatch(); empty until
    // the mismatch distribution is computed.
    const std::vector<std::int64_t>& obs_mismatch() const { return _obsMismatch; }
    RectMat* get_dist_mat() const { return _distMat.get(); }
    // The genealogy of the simulations; its caller allocates it for the
    // sample size (TTree::allocate_tree) before the first simulation.
    TTree& getGeneTree() { return _geneTree; }

    // ---- Polymorphic loci and haplotype identity (popgen_polym.cpp) ----
    // From the haplotype entries: per locus the missing-data fraction, the
    // usability and polymorphism flags, and the counts of usable and of
    // usable polymorphic loci. 1; 0 after ERROR 108 for an empty list.
    [[nodiscard]] int compare_haplotypes();
    // From the individuals (unknown phase): only the polymorphism flags and
    // the number of polymorphic loci. 1.
    [[nodiscard]] int compare_phenotypes();
    // Merges the haplotype entries at distance 0 (in the lower triangle of
    // `dist`, list order) into frequency classes added to `classes`. 1 when
    // the classes hold the whole sample; 0 when the matrix is smaller than
    // the list (nothing added) or after ERROR 169 (the classes stay added).
    [[nodiscard]] int check_hapl_freqs(RectMat const& dist,
                                       MY_TISArrayAsVector<AHaplFreq>& classes);

    // ---- Haplotype frequencies of haplotypic data (popgen_hapfreq.cpp) ----
    // Counts the distinct haplotypes and writes their frequencies and s.d.
    // to the result stream, and with ComputeAllAllelesEM the allele
    // frequencies of every locus. While the allele-frequency batch file is
    // switched on, the sample's line there holds the project, an empty cell,
    // the sample and each locus with its allele frequencies; a sample
    // without loci (frequency data) or whose frequencies could not be
    // computed writes none.
    void calc_hapl_dat_hapl_freq(settings& s);

    // ---- Haplotype frequencies of unphased genotypes by EM ----

    // ---- Gametic phases of unphased genotypes by the Gibbs sampler (popgen/gp_gibbs_results.cpp)
    // ---- Runs the Gibbs phase sampler on one entry per individual of the sample's genotypes (a
    // copy; the sampler is kept in _gibbsSampler until the next estimation) and, with
    // GibbsNumSamples above 0, writes its result section to the result stream of `s` and the best
    // phases to the best-phase file. 1 when the estimation ran to its end, 0 when the stop flag
    // ended it (nothing written).
    int comp_gam_phase_Gibbs(settings& s);

    // ---- Per-locus allele and heterozygosity tables (popgen_locus_tables.cpp) ----
    // Per locus: valid gene copies, alleles, heterozygosities and, for
    // microsatellites, sizes, range and Garza-Williamson statistic; their
    // means and s.d.; the sample's allele frequencies in each allele; every
    // allele registered in globalAllelicDB; the table of polymorphic loci.
    // The diploid form counts `phen`; it computes ranges only when a range
    // switch is on and writes only when `write` is set. The haploid form
    // counts the haplotype entries, always with ranges and table. Frequency
    // data: nothing. A stop of the run `s` read among the individuals or
    // entries ends the counts there: every later locus is counted empty and
    // the run ends without showing them.
    void OutputAllelelNumberAndHetPerLocusDipl(TPhenDB& phen, std::ostream& os, settings const& s,
                                               bool range_a, bool range_b, bool write);
    void OutputAllelelNumberAndHetPerLocusHapl(std::ostream& os, settings const& s, bool range_a,
                                               bool range_b, bool write);
    // Only the mean allele size of every locus, into _locusMeanAlleleSize.
    void computeMeanAlleleSizes();

    // ---- Mismatch distribution (popgen_mismatch.cpp) ----
    // From the distance matrix and the haplotype counts: the pairs of gene
    // copies per class of differences (the distance truncated), classes 0 to
    // twice max_mismatch(); their mean, variance and raggedness; the moment
    // estimates theta0 and tau of a sudden expansion; the classes expected
    // under it and the chi-square of the observed classes against them
    // (classes pooled to at least 5 expected pairs; chi-square 0, d.f. 0 and
    // P NOT_COMPUTED when fewer than one d.f. remain). The classes are
    // counted over pairs of haplotypes weighted by their counts (c_i c_j
    // pairs at their distance, c_i (c_i - 1) / 2 in class 0), so the cost
    // follows the number of haplotypes, never of gene copies. With `listing`
    // open and in a good state each gene copy's distances to the earlier
    // copies and itself are also listed there (a stream never opened costs
    // nothing). With max_mismatch() 0 only the moments (all 0). The classes never go beyond
    // the largest mismatch the sample's data can show (its sites times the
    // largest step one site adds: the largest of the run's weights for
    // sequences, the squared widest span of allele sizes for
    // microsatellites, else 1): a larger distance is refused with an ERROR
    // (code 166) and the moments left at 0, with max_mismatch() 0. 1; 0
    // after ERROR 108 for an empty list or that refusal. Writes nothing to
    // the result document.
    [[nodiscard]] int compute_mm_distr(std::fstream& listing, settings& s);

    // ---- Distance matrix output (popgen_distout.cpp) ----
    // The matrix between the haplotypes (with PrintHaplDistMat; both
    // triangles except for microsatellite and standard data), the list of
    // haplotypes (always) and, with PrintMinSpannNetworkPop, the minimum
    // spanning tree, its NEXUS form and the alternative links of the
    // network, into `out`; nothing when `out` is null. Sets nb_haplo_entries
    // to the list's size; the matrix must hold one row per haplotype.
    void print_out_dist_mat(std::fstream* out, settings& s);
    // Replaces the matrix by the distance of conventional FST: 0 between
    // identical haplotypes, else 1 (a 2 x 2 matrix in conventional-FST mode
    // for frequency data; every DNA or RFLP pair 1; microsatellite and
    // standard haplotypes identical unless a usable locus holds two known,
    // different alleles). Writes it to `out` when that is in a good state.
    // 1; 0 after ERROR 108 without haplotypes or when the run was stopped.
    int compute_dist_mat_for_conventional_FST(std::ofstream& out, settings* s);

    // ---- Gametic disequilibrium of haplotypic data (popgen_gamdes.cpp,
    //      popgen_ldvalues.cpp, popgen_ldhisto.cpp) ----
    // Every pair of polymorphic loci: with MakeExactTestLD and a chain
    // length above 0 the exact test (P value per pair, table of significant
    // pairs and, when PrintFlagHistogramLD is set, the histogram of linked
    // loci), then for every pair its contingency and disequilibrium tables.
    void calc_all_gam_des(std::fstream& out, long chainLength, settings& s);
    // Builds the two-locus table (hw_table) of the loci pair[1] (rows) and
    // pair[2] (columns), alleles in order of first appearance among the
    // entries whose alleles at both loci are known; pair[0] and pair[1]
    // become its row and column counts. 0 when a locus has fewer than two
    // alleles (pair[0], pair[1] 0, `monomorphic` 1) or after ERROR 60 for a
    // definition with too few loci.
    [[nodiscard]] int make_all_table(int* pair);
    // One step of the chain over tables with the margins of hw_table (dims:
    // rows, columns): a random rectangle's counts shifted by one, accepted
    // by the probability ratio. Returns the ratio of the new table's
    // probability to the old one's; 1.0 when the table did not change.
    double swap_in_table(int* dims, long& seed);
    // The exact P value of the pair's table, into the settings' LD P-value
    // slot, its s.d. over PrecisionOnPValueLD, the counted steps into
    // stepsDone; also returned. The short chain (up to LD_SHORT_CHAIN_LIMIT
    // steps) is one chain whose s.d. comes from batches of consecutive steps,
    // with the steps to ask for into ld_steps_needed_slot when the chain was
    // too short for that s.d. (0 otherwise, and always for the long one); the long one runs
    // independent batches of LD_BATCH_STEPS until the s.d. falls below the
    // user's precision (chainLength is rounded up to whole batches). A table
    // that cannot be built gives 1.0, s.d. 0 and no step.
    double calc_gam_des_prob2(int* pair, long& chainLength, settings& s, long& stepsDone);
    double calc_gam_des_prob3(int* pair, long& chainLength, settings& s, long& stepsDone);
    // The pair's observed and expected tables and, with ComputeDvalues, its
    // tables of D, D', r2, chi-square and P, into the result stream; the
    // pair's summary values complete its line of "l_d_val.sum". dPrime and
    // r2 receive |D'| and r2 for the collector's means; `first` and `last`
    // are the locus numbers of the flanking pair. 1 (0 when a definition
    // holds too few loci).
    int calc_d_sd_values(int* pair, settings& s, double& dPrime, double& r2, int first, int last);
    // minorCounts[k]: the second-largest allele count of locus loci[k].
    void init_all_min_allele(int const& n, int* loci, int* minorCounts);
    // The numbers of loci linked with each of the n loci at up to five
    // minimum minor-allele counts, in counts and percentages, into `out`,
    // the side file named by the settings and "link_dis.sum".
    void print_ld_histo(int n, int* loci, TriMat& pvalues, settings& s, std::fstream& out);

    // ---- Simulated samples of the sample's size (popgen_simulation.cpp) ----
    // Tree builders: reset the node and mutation counters and draw a genealogy
    // of the sample size: a constant-size coalescent; one whose node ages
    // beyond `time` are stretched by `factor`; or a range expansion (sampled
    // deme left at rate y per lineage until x), the last two scaled to
    // `generations` per time unit. 0, and nothing drawn, when the gene tree is
    // not allocated for the sample size. With `run` given, the stop of the run
    // is read among the steps of the draw: once it is, 0 and the tree left in
    // part.
    int fast_build_tree(const settings* run = nullptr);
    int build_tree_fast_one_pop(double time, double factor, const int& generations,
                                const settings* run = nullptr);
    int build_tree_fast_range_exp(double x, double y, const int& generations,
                                  const settings* run = nullptr);

    // A genealogy (constant size, sudden expansion, range expansion; the last
    // three values go to the tree builder) with mutations placed by
    // sprinkle_mutations. 1 when the leaves hold a new data set; 0 when the
    // tree could not be drawn or the mutations were refused, and then the
    // leaves must not be read. With `run` given, every loop of the draw of the
    // tree and of the placement of the mutations reads the stop of the run
    // (every kCopiesBetweenStopReads nodes or steps): once it is, 0, and the
    // leaves must not be read either.
    int simulate_sample(const double& rate, const int& sites, const Mut_Type& model,
                        const double& gammaA, const double& gammaB, const double& gammaC,
                        const double& transition, const settings* run = nullptr);
    int simulate_sample_exp(const double& rate, const int& sites, const Mut_Type& model,
                            const double& gammaA, const double& gammaB, const double& gammaC,
                            const double& transition, const double& time, const double& factor,
                            const int& generations, const settings* run = nullptr);
    int simulate_range_exp(const double& rate, const int& sites, const Mut_Type& model,
                           const double& gammaA, const double& gammaB, const double& gammaC,
                           const double& transition, const double& x, const double& y,
                           const int& generations, const settings* run = nullptr);

    // Places mutations on the gene tree from its root: a Poisson number per
    // branch (mean: branch length x rate) on `sites` sites under `model`. The
    // shared hit counts are created (one per site) or zeroed; a different
    // number of sites is refused with warning 177 and no mutation. A gamma
    // shape other than 0 draws the site rates afresh (gammaB and gammaC are
    // the rate and share of the first sites when the shape is 0 or below).
    // Returns the number of mutations placed (0 when refused).
    int sprinkle_mutations(const double& rate, const int& sites, const Mut_Type& model,
                           const double& gammaA, const double& gammaB, const double& gammaC,
                           const double& transition);

    // Fills this new, empty sample from the leaves of `tree` (another
    // sample's gene tree): one haplotype per class of identical leaf
    // sequences, named after its first leaf (leaf index + 1), with the class
    // size as count, its allele text "0"/"1" (binary model) or A, G, C, T
    // (four-state model, "A" for any other state). Copies of the definitions
    // are appended to `definitions`, which owns them; the sample's entries
    // point at them. 1, also for a tree that never received mutations (the
    // sample stays empty); 0 after ERROR 147 when the class sizes miss the
    // sample size. With `run` given, the stop of the run is read among the
    // leaves: once it is, 0 without a report, and the sample must not be read.
    [[nodiscard]] int read_simulated_sample(TTree& tree, Haplo_DB& definitions,
                                            const Mut_Type& model, const settings* run = nullptr);

    // ---- Theta estimators and Tajima's D (popgen_theta.cpp) ----
    // With n gene copies, a1 and a2 are the sums of 1/i and 1/i^2 over
    // i = 1 .. n-1. Each operation stores its results in the fields named and
    // returns the first of them; none prints anything.
    // Tajima's D of a sample of n copies with mean pairwise difference pi and
    // S segregating sites, into _tajimaD. D is 0 and _pTajimaD becomes -1
    // without segregating sites, with a variance of 0 or below, or with
    // n = 2; a difference pi - S/a1 below 1e-15 gives D = 0 and leaves
    // _pTajimaD alone (unless n = 2).
    double& tajimaD(int const& n, double const& pi, double const& S);
    // The same for simulated samples: only S <= 0 and a variance <= 0 give
    // D = 0 with _pTajimaD = -1.
    double& fast_tajimaD(int const& n, double const& pi, double const& S);
    // The expected number of alleles in n copies for theta, sum over
    // i = 0 .. n-1 of theta / (theta + i) (1 for theta <= 0); into
    // _expNumAlleles.
    double k_est(double const& theta, int const& n);
    // Theta from k alleles in n copies (E(K) = k, by bisection to 1e-7) into
    // _thetaK, with the bounds of the 1 - alpha interval from the Ewens
    // distribution into _thetaKInf and _thetaKSup (0 and 1e8 when n >= 5000,
    // k >= 1000 or the Ewens-number table cannot cover the sample, or the
    // bounds cannot be bracketed). All three are 0 for fewer than two
    // alleles and for more alleles than copies (k > n: no theta gives
    // E(K) = k). May grow the shared table.
    double& theta_k(int const& n, int const& k, double const& alpha);
    // Watterson's theta S/a1 and its s.d. into _thetaS and _sdThetaS (both
    // NOT_COMPUTED for n < 2, where a1 is 0, and for a sample without a usable
    // locus, whose S counts no site).
    double& theta_S(int const& n, int const& S);
    // Theta from the mean pairwise difference and its s.d. for the sample's
    // size, into _thetaPi and _sdThetaPi (both NOT_COMPUTED for fewer than
    // two copies, and for a sample without a usable locus, whose copies were
    // compared nowhere).
    double& theta_pi(double const& pi);

    // ---- Neutrality tests under the infinite-allele model (popgen_neutrality.cpp) ----
    // A count below 1 (in the haplotype list or in a frequency class) is
    // taken as a relative frequency; 1 or more as a number of copies.
    // Sum of the squared relative haplotype frequencies, into _sampleF.
    double& calc_F();
    // The same over frequency classes, into _obsF.
    double calc_F(MY_TISArrayAsVector<AHaplFreq> const& classes);
    // Nei's unbiased gene diversity into _heterozygosity and 1 minus it into
    // _sampleHomozygosity (0 and 1 when all copies differ; both NOT_COMPUTED
    // for a sample of one copy, where n/(n-1) is 0/0).
    double& calc_sample_homozygosity();
    // The homozygosity of frequency classes, by the same rule; stores nothing.
    double calc_sample_homozygosity(MY_TISArrayAsVector<AHaplFreq> const& classes) const;
    // Nei's sampling s.d. of the gene diversity, into _sdHeterozygosity
    // (NOT_COMPUTED for a sample of one copy).
    double& calc_sample_sd_heterozygosity();
    // Theta from the homozygosity (E_theta_Hom(theta) = 1/Hom - 1, false
    // position) and its s.d., into _thetaH and _sdThetaH. When all copies
    // differ theta is the largest float and its s.d. is left alone.
    double& calc_theta_Hom();
    // The same from the homozygosity of frequency classes (the s.d. from the
    // haplotype list); returns the largest float, storing nothing, when all
    // copies differ.
    double calc_theta_Hom(MY_TISArrayAsVector<AHaplFreq> const& classes);
    // P(K < k) and P(K = k) for the number of alleles K in n copies under
    // theta (Ewens' distribution); P(K <= k) is their sum. P(K = n) counts as
    // 0, and every probability is 0 above theta = 10000. The shared table
    // must cover n copies and k alleles.
    double proba_less_than_k(int const& k, int const& n, double const& theta) const;
    double proba_exactly_k(int const& k, int const& n, double const& theta) const;
    double proba_less_or_k(int const& k, int const& n, double const& theta) const;
    // Chakraborty's P(k or more alleles): for the recorded haplotype count
    // under _thetaH, into _pChakrabTest; or for k alleles under theta,
    // storing nothing.
    double& calc_p_chakraborty_test();
    double calc_p_chakraborty_test(int const& k, double const& theta) const;
    // Draws the number of copies of the first class of a random Ewens
    // configuration of n copies in exactly k classes; sets it into `first`
    // and returns it.
    int get_first_rand_freq(AHaplFreq& first, int const& k, int const& n);
    // Draws one random configuration of the sample's copies in as many
    // classes as `sums` holds and adds its classes, largest first, into
    // `sums`. countF grows when its F is at most Fobs, countE when its
    // exact-test statistic is at most _exactTestStatistic. `copies` is a work
    // array of sample size + 1 zeroes, left zeroed. Returns its F.
    double compute_rand_frequencies_and_F(MY_TISArrayAsVector<AHaplFreq>& sums, double const& Fobs,
                                          double& countF, int*& copies, double& countE);
    // The Ewens-Watterson homozygosity test and Slatkin's exact test of the
    // classes, with NumIterationsNeutralityTests random configurations:
    // results in the fields, the section on `os`, and its batch line.
    void EW_neutrality_tests(settings& s, std::ostream& os,
                             MY_TISArrayAsVector<AHaplFreq> const& classes);
    // The expected class table of the Ewens-Watterson test.
    void print_exp_freq(std::ostream& os, MY_TISArrayAsVector<AHaplFreq> const& classes) const;
    // Chakraborty's test on the haplotype list, or on the classes left after
    // merging haplotypes at distance 0: the section on `os` and its batch
    // line (named after the run's project file). The observed homozygosity
    // and the expected number of alleles that the section shows go to
    // _chakrabortyHomozygosity and _chakrabortyExpNumAlleles (NOT_COMPUTED
    // where the test is not possible).
    void Chakraborty_neutr_test(settings const& s, std::ostream& os);
    void Chakraborty_neutr_test(settings const& s, std::ostream& os,
                                MY_TISArrayAsVector<AHaplFreq> const& classes);
    // Fu's Fs for theta and k haplotypes, ln(S'/(1 - S')) with S' = P(K >= k).
    // 1 when Fs is finite; 0 when theta <= 0 (Fs the largest float, WARNING
    // 187), when the table cannot cover the sample (Fs unchanged, WARNING
    // 179), or when S' is 0 or 1 (Fs minus or plus the largest float).
    // Reports only when `report` is set.
    int Fu_Fs(double const& theta, int const& k, double& Fs, bool report);
    // Whether the table of Ewens sampling numbers covers this sample with k
    // haplotypes (growing it as needed), as Fu's Fs needs: false for 5000
    // gene copies or more, more than 999 haplotypes, or a table that cannot
    // grow.
    bool fu_fs_covered(int const& k);

    // ---- EM phase estimation of unphased genotypes (popgen_phase_em.cpp) ----
    // Haplotype frequencies and gametic phases by EM, as the settings ask:
    // with EMUseZipper 1 the zipper over windows of EMWinSize loci along
    // EMNumZipRandOrders random locus orders (the natural one for 0), whose
    // best order is written and not kept; otherwise, or with
    // ComputeAllAllelesEM, the one-pass estimate over all loci, kept in
    // em_haplotypes and the phenotypes, with bootstrap s.d., the haplotype
    // and genotype tables and the bi-locus frequencies; then the
    // single-locus allele frequencies. Writes to the result stream of `run`.
    // 1; STOPPED_ESTIMATION when the stop flag is found set before the s.d.
    // or the bi-locus frequencies. The zipper splits the phenotypes into
    // individuals of count 1.
    int comp_gam_phase_EM(settings& run);

    // ---- Loci in linkage disequilibrium (popgen_select_ld.cpp) ----
    // Evaluates the polymorphism of the sample's loci, then selects, among
    // the loci polymorphic in the sample, those whose pairs with P below
    // `level` (pairwise permutation test of the genotypes: 2 initial
    // conditions, 1000 permutations, 500 iterations, EpsilonValue) number
    // more than `share` times the number of loci. `selected` (one flag per
    // locus, owned by the caller) receives 1 for a selected locus, else 0.
    // Uses the run's settings that the sample's profile refers to; nothing
    // is done without them.
    void select_loci_in_LD(double level, double share, int* selected);

    // ---- Statics shared by every sample of the process ----
    static BnumMat BMat;     // Ewens numbers B(n, k)
    static int _B_num_exist; // 1 once BMat holds a usable table
    // The alleles of all samples of a project; emptied for each project.
    static TAlleleDB globalAllelicDB;
    // One flag (0 or 1) per site: a polymorphic substitution site in at
    // least one sample of the project; emptied for each project. Chars, as
    // the container hands out element references.
    static MY_TArrayAsVector<char> globalSubstPolymSites;

    // The owned blocks and objects (the plain fields are in PopGeneticsFields).
    HaploDef _arbitraryHaplotype;      // reference haplotype of DNA and RFLP samples
    std::unique_ptr<RectMat> _distMat; // owned; null until computed
    // How the distance matrix between the haplotypes is stored: in full
    // (distances below the diagonal, their standard deviations above it
    // where the distance has them), or only its lower triangle, as the
    // pooled sample of the project's distance matrix builds it.
    MatrixStorage _distMatStorage = MatrixStorage::full;
    // The matrices made for this sample so far, never reset: a data type
    // that keeps its matrix for a later request tells it from a newer one.
    std::uint64_t _distMatMade = 0;
    TTree _geneTree;                             // owned: genealogy of the simulations
    std::unique_ptr<TGenotSample> _gibbsSampler; // owned; null until a Gibbs estimation

  private:
    // The alleles of locus a (rows) and of locus b (columns) in the order
    // of their first appearance among the entries whose alleles at both
    // loci are known. 0 when a definition holds no more loci than a or b.
    int pair_alleles(int a, int b, std::vector<const TAllele*>& rows,
                     std::vector<const TAllele*>& columns) const;
    // The tree builders' common frame around `draw`.
    template <class Draw> int build_on_gene_tree(Draw&& draw);
    // sprinkle_mutations; 1 when the leaves hold the new mutations, 0 when
    // they were refused or a sequence could not be allocated.
    // With `run` given, the stop of the run is read among the nodes: once it
    // is, 0.
    int place_mutations(const double& rate, const int& sites, const Mut_Type& model,
                        const double& gammaA, const double& gammaB, const double& gammaC,
                        const double& transition, const settings* run = nullptr);
};

// The observed class table of the Ewens-Watterson test for a sample of n
// copies named `name`.
void print_obs_hapl_freq(std::ostream& os, MY_TISArrayAsVector<AHaplFreq> const& classes,
                         int const& n, my_string name);
