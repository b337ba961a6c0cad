// The statistics of the scan for loci under selection that need no project:
// theta from a target heterozygosity, the target means, the heterozygosity
// between populations, the P-value rules, the counters of significant loci,
// the within-sample heterozygosity over samples and the null distribution
// with its reader. The project's scan feeds them; they own only their values.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/containers.h"
#include "foundation/datatype.h"

// A locus left out by the locus-by-locus AMOVA.
inline constexpr double SELSCAN_LEFT_OUT = -2.0;
// P-value of a locus that cannot be tested: its heterozygosity lies outside
// the null distribution (printed as "2", never counted).
inline constexpr double SELSCAN_UNCOMPUTED_P = 2.0;
// P-value given to a kernel tail of exactly 0 inside the null distribution.
inline constexpr double SELSCAN_SMALLEST_P = 1e-7;
// Kernel bandwidths and grid of the P-values and quantile tables.
inline constexpr double SELSCAN_STAT_BANDWIDTH = 0.025;
inline constexpr double SELSCAN_HET_BANDWIDTH = 0.04;
inline constexpr int SELSCAN_GRID_CELLS = 200;

// Theta of a locus of target heterozygosity H under the data type's mutation
// model: H / (1 - 2H) for DNA and RFLP (one SNP), (1 / (1 - H)^2 - 1) / 2 for
// microsatellites (stepwise), 1 / (1 - H) - 1 otherwise (infinite alleles).
double selscanThetaFromHet(TDataType type, double H);

// The largest theta per deme at a target mean FST: 1 / FST - 1, at most 1;
// 0 when the mean FST is not positive.
double selscanLargestThetaPerDeme(double mean_fst);

// Theta per deme of one simulation: theta from H divided by the simulated
// demes (all demes of all groups), replaced by 0.95 x the largest theta per
// deme when it exceeds it.
double selscanThetaPerDeme(TDataType type, double H, int simulated_demes, double largest);

// Target heterozygosity drawn from two uniform numbers on [0, 1): between the
// bounds; for one-SNP loci (DNA, RFLP) the high bound is lowered to 0.5 and a
// draw of 0.5 or more is replaced by 0.45 + 0.05 u2.
double selscanTargetHet(TDataType type, double low, double high, double u1, double u2);

// Heterozygosity between populations: HetWP / (1 - FST); 1 when the FST is 1
// or marks a left-out locus.
double selscanHetBetweenPops(double het_wp, double fst);

// Mean within-sample heterozygosity of a locus: the samples' heterozygosities
// weighted by their gene copies; 0 without gene copies.
double selscanHetWP(const std::vector<int>& gene_copies, const std::vector<double>& het);

// Target mean of a statistic over loci: sum of stat x Het. BP over the loci
// whose statistic is not left out, divided by the sum of Het. BP over the loci
// whose FST is not left out; 0 when that sum is 0.
double selscanTargetMean(const std::vector<double>& stat, const std::vector<double>& fst,
                         const std::vector<double>& het_bp);

// The null distribution: one (heterozygosity, FST[, FCT]) point per usable
// simulation or line of a pre-simulated file, with the heterozygosity range.
struct SelscanNullDistribution {
    explicit SelscanNullDistribution(int expected = 0, int growth = 5000);
    MY_TArrayAsVector<double> fst;
    MY_TArrayAsVector<double> fct; // only under the hierarchical model
    MY_TArrayAsVector<double> het;
    double smallest_het = 10000.0;
    double largest_het = -10.0;

    void add(double point_het, double point_fst, double point_fct, bool hierarchical);
    [[nodiscard]] int points() const { return het.GetItemsInContainer(); }
};

// Reads a null distribution in the layout of the scan's simulation side file
// (finite model: FST, target heterozygosity, heterozygosity between
// populations, ...; hierarchical: FST, FSC, FCT, target heterozygosity,
// heterozygosity between populations, HetWP, mutations). The first line is a
// header; the target heterozygosity may be "NA"; empty lines are skipped;
// reading ends at the first line whose numbers cannot all be read. Returns the
// number of points added.
int selscanReadNullDistribution(std::istream& in, bool hierarchical,
                                SelscanNullDistribution& null_dist);

// P-value of one observed statistic against the null distribution in use:
// the kernel tail of the statistic near the locus's heterozygosity. A locus
// with no simulated heterozygosity within the bandwidth cannot be tested
// (SELSCAN_UNCOMPUTED_P); a tail of exactly 0 becomes SELSCAN_UNCOMPUTED_P when
// the heterozygosity exceeds the largest of the null distribution, else
// SELSCAN_SMALLEST_P. Het. BP 0 keeps -1 (not computed).
double selscanPValue(double observed, double het_bp, const MY_TArrayAsVector<double>& null_het,
                     const MY_TArrayAsVector<double>& null_stat, double largest_het);

// Significant loci of one statistic at the levels 0.001, 0.005, 0.01, 0.025
// and 0.05, below and above the target mean.
struct SelscanCounters {
    static constexpr std::array<double, 5> levels{0.001, 0.005, 0.01, 0.025, 0.05};
    std::array<int, 5> lower{};
    std::array<int, 5> upper{};

    // Counts a locus (not left out, Het. BP not 0, P-value computed) at every
    // level at least its P-value, in the tail on its side of the mean; a
    // locus equal to the mean counts in neither. Returns whether the locus
    // was tested (its P-value was computed).
    bool count(double observed, double mean, double p_value, double het_bp);
};

// The "2" or the number of a P-value cell: whether the value was computed.
[[nodiscard]] inline bool selscanPComputed(double p) {
    return p < SELSCAN_UNCOMPUTED_P;
}

// Parameters of the file-generation mode, read from the parameter file beside
// the project: label lines alternate with value lines (line 3 cycles, 5 loci
// per file, 7 groups, 9 demes per group, 11 FSC, 13 FCT).
struct SelscanSimParams {
    int cycles = 1;
    int loci_per_file = 0;
    int groups = 0;
    int demes_per_group = 0;
    double fsc = 0.0;
    double fct = 0.0;
    // Target mean FST of the simulated hierarchy: 1 - (1 - FCT)(1 - FSC).
    [[nodiscard]] double target_fst() const { return 1.0 - (1.0 - fct) * (1.0 - fsc); }
};
// Reads the thirteen lines; false when a value line is missing or not a number.
[[nodiscard]] bool selscanReadSimParams(std::istream& in, SelscanSimParams& params);

// Name of the project file written after file cycle k (from 1): the project
// file's stem + "_sim" + k + ".vxp".
std::string selscanSimProjectName(const std::string& stem, int cycle);

class Structure;
// Regroups the structure in place into its first group for the finite island
// model: the samples of groups 2 and later are appended to group 1 (within
// each group from the last to the first) and removed from their group; one
// group remains, holding every sample.
void selscanRegroupIntoOne(Structure& structure);
