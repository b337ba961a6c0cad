// PopulRFLP: a sample of RFLP haplotypes, one character per restriction
// site. It adds to the statistics layer the deletion weight, the site
// comparison with its per-site flags and counts, the number or proportion
// of site differences between haplotypes and the molecular diversity
// indices. It owns its per-site flags; the samples collection owns the
// object, which is never copied.
//
// Lifecycle: as the DNA sample: built from the generic sample, weights and
// method set by the driver, evaluate_polymorphism, compute_distance_matrix,
// compute_molecular_diversity.
#pragma once

#include <fstream>
#include <vector>

#include "popgen/popgen.h"
#include "population/popbase.h"

class settings;

// The RFLP distance methods by their settings number; any number other than
// 1 counts the differences.
enum rflp_distance_method : int {
    RFLP_NUMBER_OF_DIFFERENCES = 0,
    RFLP_PROPORTION_OF_DIFFERENCES = 1,
};

// True for the proportion of differences, the one distance per site.
inline bool is_per_site_distance(rflp_distance_method method) {
    return method == RFLP_PROPORTION_OF_DIFFERENCES;
}

// The outcome of comparing two RFLP site states (compare_sites).
enum RflpSiteComparison : int { SAME_OR_MISSING = 0, SITE_DIFFERENCE = 1, SITE_DELETION = 2 };

class PopulRFLP : public PopGenetics {
  public:
    // The distance bound for the current matrix.
    using DistanceFunction = int (PopulRFLP::*)(char const*, char const*);

    PopulRFLP();
    // The sample read from the project, as an RFLP sample.
    explicit PopulRFLP(Population const& sample);
    PopulRFLP(const PopulRFLP&) = delete;
    PopulRFLP& operator=(const PopulRFLP&) = delete;
    // Frees the per-site flags, the statistics blocks, the distance matrix
    // and the polymorphism flags.
    ~PopulRFLP() override;

    PopulRFLP& operator=(Population const& sample);

    // PopGenetics::initialize(), then every field below to its default.
    void initialize_RFLP();

    // ---- Virtual slots ----
    // The within-sample analyses, as for DNA samples with the RFLP texts
    // (poprflp_driver.cpp).
    void test_methods(settings& run) override;
    // As PopulDNA::check_data, with WARNING 139 for haplotypes of different
    // lengths.
    int check_data() override;
    // The number (or with method 1 the proportion) of site differences
    // between every pair of haplotypes, s.d. above the diagonal; the
    // proportion scaled by the usable sites when scaleByLoci is set. 1 when
    // complete; 0 after ERROR 108 or 136, or on a stop request.
    int compute_distance_matrix(std::fstream* out, settings* run, int scaleByLoci) override;
    // The genotype comparison for unphased genotypes, else the reference
    // haplotype and the site comparison. 1; 0 when there is no reference.
    int evaluate_polymorphism(settings const& run) override;
    // Builds the reference once: per site the first state, in list order,
    // that is neither missing nor a gap, else a gap where there is one. 1
    // when it exists; 0 for an empty list.
    virtual int build_arbitrary_haplotype();

    // ---- Site comparison (poprflp_sites.cpp) ----
    // Usable sites, missing-data fractions, polymorphism, the two per-site
    // flags and the counts; marks site differences in
    // globalSubstPolymSites. 0 when there is no reference string, else 1.
    int compare_RFLP_haplotypes();
    // 0 same or missing, 2 one state a gap, 1 a site difference.
    int compare_sites(char const& a, char const& b) const;

    // ---- Distances and diversity (poprflp_distances.cpp) ----
    // Over the usable sites (a site past the end of a haplotype reads as
    // missing): the number of differences with variance L p (1 - p), or the
    // proportion p with variance p (1 - p) / L. 1; 0 without usable sites.
    int diff_no_weight(char const* s1, char const* s2);
    int p_diff(char const* s1, char const* s2);
    // Mean number of pairwise differences and diversity per site with their
    // s.d. 1; 0 after ERROR 108 or 136.
    int compute_molecular_diversity(settings& run);

    // ---- Setters and accessors ----
    void set_deletion_weight(double const& w) { _deletionWeight = w; }
    void set_distance_method(rflp_distance_method m) { _distanceMethod = m; }
    int numSegrSites() const { return _numSubstSites; }
    int numSubsSites() const { return _numSubstSites; }

    // ---- Fields ----
    double _geneDiversityOverLoci = 0.0;
    double _sdGeneDiversityOverLoci = 0.0;
    double _deletionWeight = 1.0; // a positive weight makes deletions count
    // Sites of the reference less separator columns and usable gap-only columns.
    int _numSites = 0;
    int _numDelSites = 0;
    int _numSubstSites = 0; // polymorphic (segregating) sites
    // Per site, from the last comparison: a site difference seen, a
    // deletion seen. Empty before the first comparison.
    std::vector<int> _substSiteFlags;
    std::vector<int> _delSiteFlags;
    // Work counts of the last pair: differences and compared sites.
    int _pairDifferences = 0;
    int _pairSites = 0;
    double _pairDistance = 0.0;
    double _pairVariance = 0.0;
    rflp_distance_method _distanceMethod = RFLP_NUMBER_OF_DIFFERENCES;
    DistanceFunction _distanceFunction = nullptr;

  private:
    void release_site_flags();
};
