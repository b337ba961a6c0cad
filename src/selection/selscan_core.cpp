// Statistics of the scan for loci under selection.
#include "selection/selscan_core.h"

#include <algorithm>
#include <istream>
#include <sstream>

#include "foundation/limits.h"
#include "foundation/selscan.h"
#include "samples/struct.h"

// Computes the numbers behind a scan for loci under selection, from simulation input to
// significance counts. Target heterozygosities drawn between bounds become a theta per deme,
// capped through the target mean FST. Simulated points, or lines of a pre-simulated file, collect
// in a null distribution; selscanPValue then takes a kernel tail from it near a locus's
// heterozygosity, and the counters sort the result by level and side of the target mean. Marker
// values such as SELSCAN_LEFT_OUT travel inside ordinary doubles, so they have to be tested before
// any arithmetic.
double selscanThetaFromHet(TDataType type, double H) {
    switch (type) {
    case DNA:
    case RFLP:
        // H = 0.4 gives 0.4 / 0.2 = 2. The denominator reaches 0 at H = 0.5, so one-SNP targets
        // must stay below it, as selscanTargetHet arranges.
        return H / (1.0 - 2.0 * H);
    case MICROSAT:
        return (1.0 / ((1.0 - H) * (1.0 - H)) - 1.0) * 0.5;
    case STANDARD:
    case FREQUENCY:
        break;
    }
    return 1.0 / (1.0 - H) - 1.0;
}

double selscanLargestThetaPerDeme(double mean_fst) {
    // Written as a negation so that a NaN mean also returns 0.
    if (!(mean_fst > 0.0)) {
        return 0.0;
    }
    // A mean FST of 0.8 gives 0.25; at 0.5 or less the cap of 1 applies.
    return std::min(1.0 / mean_fst - 1.0, 1.0);
}

double selscanThetaPerDeme(TDataType type, double H, int simulated_demes, double largest) {
    double theta = selscanThetaFromHet(type, H);
    if (simulated_demes > 0) {
        theta /= simulated_demes;
    }
    // The cap is compared with the per-deme value, after the division. DNA with H = 0.49 and 10
    // demes gives 24.5 / 10 = 2.45; with a largest theta of 1 it becomes 0.95.
    if (theta > largest) {
        theta = 0.95 * largest;
    }
    return theta;
}

double selscanTargetHet(TDataType type, double low, double high, double u1, double u2) {
    const bool one_snp = type == DNA || type == RFLP;
    if (one_snp && high > 0.5) {
        high = 0.5;
    }
    double H = low + (high - low) * u1;
    // Still reachable after the lowering of the high bound, when the low bound is itself 0.5 or
    // more. The second number spreads these draws over 0.45 to 0.5 instead of piling them on one
    // value.
    if (one_snp && H >= 0.5) {
        H = 0.45 + 0.05 * u2;
    }
    return H;
}

double selscanHetBetweenPops(double het_wp, double fst) {
    // An FST of 1 would divide by zero, and the left-out marker -2 would pass as a plausible
    // het_wp / 3.
    if (fst == 1.0 || fst == SELSCAN_LEFT_OUT) {
        return 1.0;
    }
    return het_wp / (1.0 - fst);
}

double selscanHetWP(const std::vector<int>& gene_copies, const std::vector<double>& het) {
    double weighted = 0.0;
    double copies = 0.0;
    const size_t n = std::min(gene_copies.size(), het.size());
    for (size_t k = 0; k < n; ++k) {
        weighted += gene_copies[k] * het[k];
        copies += gene_copies[k];
    }
    return copies > 0.0 ? weighted / copies : 0.0;
}

double selscanTargetMean(const std::vector<double>& stat, const std::vector<double>& fst,
                         const std::vector<double>& het_bp) {
    double sum = 0.0;
    double het_sum = 0.0;
    const size_t n = std::min({stat.size(), fst.size(), het_bp.size()});
    for (size_t k = 0; k < n; ++k) {
        // Only a left-out FST removes a locus from the denominator. A locus with a valid FST but a
        // left-out statistic still adds its weight, so it acts as a 0: statistics 0.2 and left
        // out, each with Het. BP 0.5, give 0.1 / 1.0 = 0.1.
        if (fst[k] == SELSCAN_LEFT_OUT) {
            continue;
        }
        het_sum += het_bp[k];
        if (stat[k] != SELSCAN_LEFT_OUT) {
            sum += stat[k] * het_bp[k];
        }
    }
    return het_sum != 0.0 ? sum / het_sum : 0.0;
}

SelscanNullDistribution::SelscanNullDistribution(int expected, int growth)
    : fst(std::max(expected, 1), growth), fct(std::max(expected, 1), growth),
      het(std::max(expected, 1), growth) {}

void SelscanNullDistribution::add(double point_het, double point_fst, double point_fct,
                                  bool hierarchical) {
    fst.Add(point_fst);
    // Without the hierarchical model fct gets no entry, while fst and het grow together and stay
    // paired by index. Use the same flag for all points of one distribution, or fct loses that
    // pairing.
    if (hierarchical) {
        fct.Add(point_fct);
    }
    het.Add(point_het);
    smallest_het = std::min(smallest_het, point_het);
    largest_het = std::max(largest_het, point_het);
}

namespace {

// A number, or "NA" where the field is ignored.
bool read_field(std::istringstream& fields, double& value, bool may_be_na) {
    std::string word;
    if (!(fields >> word)) {
        return false;
    }
    if (may_be_na && word == "NA") {
        value = 0.0;
        return true;
    }
    std::istringstream number(word);
    // The word must be used up entirely, so "0.12x" is refused rather than read as 0.12.
    return static_cast<bool>(number >> value) && number.peek() == std::char_traits<char>::eof();
}

bool only_blanks(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace

int selscanReadNullDistribution(std::istream& in, bool hierarchical,
                                SelscanNullDistribution& null_dist) {
    std::string line;
    if (!std::getline(in, line)) {
        return 0; // no header: nothing to read
    }
    // Field positions of the layout: the target heterozygosity may be "NA".
    const int n_fields = hierarchical ? 7 : 3;
    const int target_field = hierarchical ? 3 : 1;
    const int het_field = hierarchical ? 4 : 2;
    int added = 0;
    while (std::getline(in, line)) {
        if (only_blanks(line)) {
            continue;
        }
        std::istringstream fields(line);
        std::vector<double> v(static_cast<size_t>(n_fields));
        bool complete = true;
        for (int f = 0; f < n_fields && complete; ++f) {
            complete = read_field(fields, v[static_cast<size_t>(f)], f == target_field);
        }
        if (!complete) {
            // Points from earlier lines stay in the distribution and are included in the returned
            // count.
            break;
        }
        // Field 2 is the FCT only in the hierarchical layout; in the finite one it is the
        // heterozygosity, so a 0 is passed, which add() ignores.
        null_dist.add(v[static_cast<size_t>(het_field)], v[0], hierarchical ? v[2] : 0.0,
                      hierarchical);
        ++added;
    }
    return added;
}

double selscanPValue(double observed, double het_bp, const MY_TArrayAsVector<double>& null_het,
                     const MY_TArrayAsVector<double>& null_stat, double largest_het) {
    if (het_bp == 0.0) {
        return CANNOT_BE_COMPUTED;
    }
    double F0 = observed;
    const double p = calcFSTpvalue(F0, null_het, null_stat, SELSCAN_STAT_BANDWIDTH, het_bp,
                                   SELSCAN_HET_BANDWIDTH, SELSCAN_GRID_CELLS);
    if (p == CANNOT_BE_COMPUTED) {
        return SELSCAN_UNCOMPUTED_P; // no simulated locus near this heterozygosity
    }
    if (p == 0.0) {
        // With a largest simulated heterozygosity of 0.6, a zero tail at 0.62 becomes 2, but at
        // 0.55 it becomes 1e-7.
        return het_bp > largest_het ? SELSCAN_UNCOMPUTED_P : SELSCAN_SMALLEST_P;
    }
    return p;
}

bool SelscanCounters::count(double observed, double mean, double p_value, double het_bp) {
    if (observed == SELSCAN_LEFT_OUT || het_bp == 0.0 || !selscanPComputed(p_value) ||
        p_value < 0.0) {
        return false;
    }
    // A locus exactly on the mean skips both tails but still returns true as tested.
    if (observed != mean) {
        std::array<int, 5>& tail = observed < mean ? lower : upper;
        for (size_t k = 0; k < levels.size(); ++k) {
            // Counts are cumulative over the levels: P = 0.02 raises the entries for 0.025 and
            // 0.05 only.
            if (levels[k] >= p_value) {
                ++tail[k];
            }
        }
    }
    return true;
}

bool selscanReadSimParams(std::istream& in, SelscanSimParams& params) {
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 13 && std::getline(in, line)) {
        lines.push_back(line);
    }
    if (lines.size() < 13) {
        return false;
    }
    const auto value = [&lines](size_t line_no, auto& out) {
        // Line numbers count from 1. Only the first item of the line is read, so text after the
        // value is ignored.
        std::istringstream field(lines[line_no - 1]);
        return static_cast<bool>(field >> out);
    };
    // Filled apart from the caller's object, which therefore keeps its old values when a field
    // fails.
    SelscanSimParams read;
    if (!value(3, read.cycles) || !value(5, read.loci_per_file) || !value(7, read.groups) ||
        !value(9, read.demes_per_group) || !value(11, read.fsc) || !value(13, read.fct)) {
        return false;
    }
    params = read;
    return true;
}

std::string selscanSimProjectName(const std::string& stem, int cycle) {
    return stem + "_sim" + std::to_string(cycle) + ".vxp";
}

void selscanRegroupIntoOne(Structure& structure) {
    if (structure.groups.empty()) {
        return;
    }
    TGroup& first = structure.groups[0];
    for (size_t g = 1; g < structure.groups.size(); ++g) {
        TGroup& group = structure.groups[g];
        for (int k = group.GetItemsInContainer() - 1; k >= 0; --k) {
            first.Add(group[k]);
        }
    }
    // The other groups can go only now, after their samples have been added to the first. The
    // totals below are then read from the merged group, so they agree with its contents.
    structure.groups.resize(1);
    structure.nb_groups = 1;
    structure.group_sizes.assign(1, first.GetItemsInContainer());
    structure.nb_grouped_samples = first.GetItemsInContainer();
}
