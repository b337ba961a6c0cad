// PopulDNA: a sample of aligned DNA sequences. It adds to the statistics
// layer the weights of transitions, transversions and indels, the site
// comparison with its counters and per-site flags, the seven nucleotide
// distances between haplotypes (pairwise differences, Jukes-Cantor, Kimura
// 2P, proportion of differences, Tajima-Nei, Tamura, Tamura-Nei; gamma forms
// for three of them) and the molecular diversity indices.
// It owns its per-site flags, its nucleotide frequencies and its work table;
// the samples collection owns the object, which is never copied.
//
// Lifecycle: built from the generic sample read from the project; the
// driver sets the weights, gamma value and method, then evaluate_polymorphism
// compares the sites, compute_distance_matrix fills the matrix and
// compute_molecular_diversity reads it.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "popgen/popgen.h"
#include "population/popbase.h"

class settings;

// The DNA distance methods by their settings number. Any number outside 0 to
// 6 stands for pairwise differences.
enum distance_method : int {
    PAIRWISE_DIFFERENCE = 0,
    JUKES_CANTOR = 1,
    KIMURA_2P = 2,
    PROPORTION_OF_DIFFERENCE = 3,
    TAJIMA_NEI = 4,
    TAMURA = 5,
    TAMURA_NEI = 6,
};

// True for the distances per site (methods 1 to 6), which the matrix and the
// molecular diversity scale by the number of usable sites; the others count
// differences per sequence.
inline bool is_per_site_distance(distance_method method) {
    return method >= JUKES_CANTOR && method <= TAMURA_NEI;
}

// The outcome of comparing two nucleotide states (compare_nucleotides).
enum NucleotideComparison : int {
    NO_CERTAIN_DIFFERENCE = 0,
    TRANSITION = 1,
    TRANSVERSION = 2,
    INDEL = 3,
    UNKNOWN_SUBSTITUTION = 4,
};

class PopulDNA : public PopGenetics {
  public:
    // The distance bound for the current matrix: two sequences in, 1 when
    // the pair's distance is defined (in _pairDistance, _pairVariance).
    using DistanceFunction = int (PopulDNA::*)(char const*, char const*);

    PopulDNA();
    // The sample read from the project, as a DNA sample.
    explicit PopulDNA(Population const& sample);
    PopulDNA(const PopulDNA&) = delete;
    PopulDNA& operator=(const PopulDNA&) = delete;
    // Frees the per-site flags, the frequency tables, the statistics blocks,
    // the distance matrix and the polymorphism flags.
    ~PopulDNA() override;

    // Takes the generic sample's content (Population::operator=).
    PopulDNA& operator=(Population const& sample);

    // PopGenetics::initialize(), then every field below to its default.
    void initialize_DNA();

    // ---- Virtual slots ----
    // The within-sample analyses of the run's task mask, in their fixed
    // order, as sections of the result document and batch summary lines
    // (popdna_driver.cpp; the frame is SectionRunner).
    void test_methods(settings& run) override;
    // 1 when the haplotype list agrees with the sample size, the haplotype
    // count and one sequence length; else 0 after WARNING 110, 111 or 161
    // (sample size and, for phased genotypes, haplotype count corrected).
    int check_data() override;
    // The nucleotide distance of _distanceMethod between every pair of
    // haplotypes: distance below the diagonal, its s.d. above (in a matrix
    // stored in full); per-site distances scaled by the usable sites when
    // scaleByLoci is set. A matrix that this sample computed last for the
    // same distances (method, gamma, weights, scale, storage, and the same
    // sites and haplotypes) is kept as it is. 1 when complete; 0 after
    // ERROR 108 or 136, or on a stop request. `out` is not written.
    int compute_distance_matrix(std::fstream* out, settings* run, int scaleByLoci) override;
    // Usable and polymorphic sites: the genotype comparison for unphased
    // genotypes, else the reference haplotype and the site comparison. 1;
    // 0 when the reference cannot be built.
    int evaluate_polymorphism(settings const& run) override;
    // Builds the reference haplotype once: per site the first base (A, C, G,
    // T, 0 or 1) in list order, else a gap, else the first other state that
    // is not missing (separators kept). 1 when it exists; 0 for an empty
    // list.
    virtual int build_arbitrary_haplotype();

    // ---- Site comparison (popdna_sites.cpp) ----
    // Compares every haplotype with the reference site by site: usable
    // sites, missing-data fractions, polymorphism, the per-site flags and
    // the eight counters; marks substitution sites in globalSubstPolymSites.
    // 0 when there is no reference string, else 1.
    int compare_DNA_sequences();
    // The kind of difference of state b against state a (upper-case IUPAC
    // codes, gap and binary states; anything else gives 0). Symmetric.
    int compare_nucleotides(char const& a, char const& b) const;

    // ---- Distances (popdna_distances.cpp, popdna_corrected.cpp) ----
    // Each walks the usable sites of two sequences (a site past the end of
    // a sequence reads as missing data), writes _pairDistance and
    // _pairVariance and returns 1, or 0 after its report when the
    // correction is not defined for the pair.
    int diff_dist(char const* s1, char const* s2);
    int p_dist(char const* s1, char const* s2);
    int jk_dist(char const* s1, char const* s2);
    int kim2p_dist(char const* s1, char const* s2);
    int tajnei_dist(char const* s1, char const* s2);
    int tamura_dist(char const* s1, char const* s2);
    int tamnei_dist(char const* s1, char const* s2);
    // The sample's nucleotide frequencies (C, T, A, G) and GC content,
    // computed once. 1; 0 after ERROR 108 for an empty list.
    int comp_nucl_freq();

    // ---- Molecular diversity (popdna_diversity.cpp) ----
    // Mean number of pairwise differences and nucleotide diversity with
    // their s.d., from the sample's matrix (computed here with the weights
    // of the settings when there is none). 1; 0 after ERROR 108 or 136.
    int compute_molecular_diversity(settings& run);

    // ---- Setters and accessors ----
    void set_transition_weight(double const& w) { _transitionWeight = w; }
    void set_transversion_weight(double const& w) { _transversionWeight = w; }
    void set_deletion_weight(double const& w) { _deletionWeight = w; }
    double transition_weight() const { return _transitionWeight; }
    void set_gamma_correction(double a) { _gammaA = a; }
    void set_distance_method(distance_method m) { _distanceMethod = m; }
    int num_ts() const { return _numTs; }
    int num_tv() const { return _numTv; }
    int num_subst() const { return _numSubst; }
    int num_del() const { return _numDel; }
    int num_ts_s() const { return _numTsSites; }
    int num_tv_s() const { return _numTvSites; }
    int num_del_s() const { return _numDelSites; }
    int num_subst_s() const { return _numSubstSites; }
    int numSegrSites() const { return _numSubstSites; }
    int isAmbiguous(my_string const& text) const { return ::isAmbiguous(text); }

    // ---- Fields ----
    double _geneDiversityOverLoci = 0.0; // nucleotide diversity
    double _sdGeneDiversityOverLoci = 0.0;
    double _deletionWeight = 1.0; // a positive weight makes indels count
    double _transitionWeight = 1.0;
    double _transversionWeight = 1.0;
    int _numTs = 0;
    int _numTv = 0;
    int _numSubst = 0;
    int _numDel = 0;
    int _numTsSites = 0;
    int _numTvSites = 0;
    int _numSubstSites = 0; // segregating sites
    int _numDelSites = 0;
    // Sites of the reference less separator columns and usable gap-only columns.
    int _numSites = 0;
    // The IUPAC ambiguity codes: a transversion to one of them makes no
    // second transversion state of its site.
    MY_TArrayAsVector<char> _ambiguityCodes;
    // Counts of the pairs of different nucleotides of the last Tajima-Nei
    // pair, lower triangle, rows and columns in the order C, T, A, G.
    std::array<std::array<double, 4>, 4> _pairNuclFreq{};
    std::array<double, 4> _nuclFreq{}; // C, T, A, G
    // Work counts of the last pair: transitions, transversions, compared
    // sites, differences.
    int _pairTransitions = 0;
    int _pairTransversions = 0;
    int _pairSites = 0;
    int _pairDifferences = 0;
    double _pairDistance = 0.0;
    double _pairVariance = 0.0;
    // Work values of the last pair: the two transition shares of
    // Tamura-Nei, the proportions of transitions and transversions, their
    // ratio and its variance.
    double _pairPurineShare = 0.0;
    double _pairPyrimidineShare = 0.0;
    double _pairP = 0.0;
    double _pairQ = 0.0;
    double _pairRatio = 0.0;
    double _pairRatioVariance = 0.0;
    double _gcContent = 0.0;
    double _gammaA = 0.0; // gamma shape; 0: no correction
    DistanceFunction _distanceFunction = nullptr;
    distance_method _distanceMethod = PAIRWISE_DIFFERENCE;
    // Per site, from the last comparison: transition seen; transversion
    // seen (2: two different transversion states); indel seen; substitution
    // of unknown kind seen. Empty before the first comparison.
    std::vector<int> _tsSiteFlags;
    std::vector<int> _tvSiteFlags;
    std::vector<int> _indelSiteFlags;
    std::vector<int> _otherSubstSiteFlags;

  private:
    // What a distance matrix is computed from, besides the sites and
    // haplotypes: the method (pairwise differences for every number outside
    // 1 to 6), gamma, the three weights and the scale. The deletion weight
    // is 0 when no two states at the usable sites differ by an indel, since
    // it then weighs no pair.
    struct MatrixRecipe {
        int method = PAIRWISE_DIFFERENCE;
        double gamma = 0.0;
        double transition = 0.0;
        double transversion = 0.0;
        double deletion = 0.0;
        double scale = 1.0;
        bool operator==(const MatrixRecipe&) const = default;
    };
    MatrixRecipe recipe_of(double scale) const;
    // True when two of the states found at the usable sites (the missing
    // data state counted among them) compare as an indel.
    bool indels_compared() const;
    // Forgets the recipe of the matrix in place, whose sites or haplotypes
    // may change.
    void forget_matrix_recipe() { _matrixRecipe.reset(); }
    void release_site_flags();

    // The recipe of the last matrix this sample computed to its end, the
    // count of matrices made (_distMatMade) that it was, and its largest
    // distance; the matrix in place is that one while the count is unchanged.
    std::optional<MatrixRecipe> _matrixRecipe;
    std::uint64_t _matrixMade = 0;
    int _matrixMaxMismatch = 0;
};
