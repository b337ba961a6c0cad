// The histogram of linked loci after the exact test of gametic
// disequilibrium: for every polymorphic locus the number of loci it is
// significantly linked with, at stricter and stricter minimum counts of its
// minor allele, in counts and percentages, written to the result document,
// to a tab-separated side file and to the batch summary file.
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "foundation/trimat.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

// Finds for each listed locus the count of its second most common allele, then builds one
// HistogramLevel per threshold from 1 upward, and each writer renders that same list. Levels are
// filled once, before any output, so the document, the side file and the batch file agree. Minor
// counts, linked counts and P value indices all go by a locus's position in the caller's list, and
// the locus number itself serves only to look up alleles and to label columns. A locus below the
// threshold is marked rather than dropped, which keeps the columns aligned from level to level.
constexpr const char* MIN_ALLELE_PLACE = "PopGenetics::init_all_min_allele()";
constexpr const char* HISTOGRAM_PLACE = "PopGenetics::print_ld_histo()";

// What a locus that does not qualify at a level shows in the side file and
// the batch file.
constexpr int NOT_QUALIFIED = -1;
constexpr int COUNT_COLUMN = 5;
constexpr int PERCENT_COLUMN = 8;
constexpr int PERCENT_DECIMALS = 1;
constexpr int LEVEL_PRECISION = 4;
// Left on the result stream after each percentage row, so later output there starts from this
// precision and not from one decimal.
constexpr int PRECISION_AFTER_ROW = 13;

// The linked loci of one level: per locus the number of linked pairs it is
// part of (NOT_QUALIFIED when its minor allele is rarer than the level),
// and the number of qualifying loci.
struct HistogramLevel {
    int level = 0;
    // Parallel to the list of loci: entry k belongs to the k-th locus listed, not to locus number
    // k.
    std::vector<int> linked;
    int qualifying = 0;
};

// One of the two tables in the result document: counts or percentages.
void write_table(std::ostream& out, const char* title, int width, const std::vector<int>& loci,
                 const std::vector<HistogramLevel>& levels, double significance, bool percent) {
    const auto n = loci.size();
    std::string dashes;
    for (std::size_t k = 0; k < n; ++k) {
        dashes += std::string(static_cast<std::size_t>(width), '-');
    }
    const std::string rule = std::string(29, '-') + dashes;
    // The title arrives with its parenthesis still open; the significance level and the closing
    // one are added here.
    out << title << std::setprecision(LEVEL_PRECISION) << significance << "):\n"
        << std::string(27, '-') << dashes << std::endl;
    out.setf(std::ios::right, std::ios::adjustfield);
    // Nine characters, matching the 6 of the level plus the 3 blanks that begin each row below.
    out << "y\\Locus: ";
    for (const int locus : loci) {
        out << column(locus, width);
    }
    out << std::setw(13) << "   No. of Loci" << std::endl << rule << std::endl;
    for (const HistogramLevel& h : levels) {
        out << column(h.level, 6) << std::setw(3) << " ";
        if (percent) {
            set_fixed_point(out);
            out << std::setprecision(PERCENT_DECIMALS);
        }
        // A locus can be linked with every qualifying locus but itself, hence the minus 1. With 5
        // qualifying and 3 linked the percentage is 100 * 3 / 4 = 75.0. The floor of 2 keeps the
        // divisor at 1 when a single locus qualifies, which then shows 0.0.
        const int below = std::max(h.qualifying, 2) - 1;
        for (const int linked : h.linked) {
            if (linked == NOT_QUALIFIED) {
                out << std::setw(width) << "*";
            } else if (percent) {
                out << column(100.0 * linked / below, width);
            } else {
                out << column(linked, width);
            }
        }
        out << "  " << std::setw(11) << h.qualifying << std::endl << rule << std::endl;
        if (percent) {
            out << std::setprecision(PRECISION_AFTER_ROW);
        }
    }
}

// The side file's form of a table: tab-separated, without rules.
void write_side_table(std::ostream& side, const std::vector<int>& loci,
                      const std::vector<HistogramLevel>& levels, bool percent) {
    side << "y\\Locus: ";
    for (const int locus : loci) {
        side << "\t" << locus;
    }
    side << "\t"
         << "   No. of Loci" << std::endl;
    for (const HistogramLevel& h : levels) {
        side << h.level;
        const int below = std::max(h.qualifying, 2) - 1;
        for (const int linked : h.linked) {
            side << "\t";
            // The marker is written unchanged in the percentage form too; scaled like a count, it
            // would look like a negative percentage.
            if (linked == NOT_QUALIFIED || !percent) {
                side << linked;
            } else {
                side << 100.0 * linked / below;
            }
        }
        side << "\t" << h.qualifying << std::endl;
    }
}

} // namespace

// Stores in minorCounts[k] the second largest allele count at loci[k], so counts of 10, 6 and 2
// give 6, not 2. Both arrays must hold n elements, and the loci are zero-based indices into each
// haplotype definition.
void PopGenetics::init_all_min_allele(int const& n, int* loci, int* minorCounts) {
    const my_string missing(sample_profile.MissingData);
    for (int k = 0; k < n; ++k) {
        const int locus = loci[k];
        std::vector<const TAllele*> alleles;
        std::vector<long> counts;
        for (const PHaploDef* entry : haplo_entries) {
            const HaploDef* def = entry->definition();
            if (def == nullptr || def->nb_loci() <= locus) {
                E.report(ERROR, MIN_ALLELE_PLACE, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
                // Gives up on the whole list, not just this locus: minorCounts from k on keeps
                // what the caller put there.
                return;
            }
            const TAllele* allele = (*def)[locus];
            if (is_missing_copy(allele, missing)) {
                continue;
            }
            // Alleles are told apart by address, so two objects bearing the same name would count
            // as two alleles.
            const auto at = std::find(alleles.begin(), alleles.end(), allele);
            if (at == alleles.end()) {
                alleles.push_back(allele);
                counts.push_back(entry->count());
            } else {
                counts[static_cast<std::size_t>(at - alleles.begin())] += entry->count();
            }
        }
        long largest = 0;
        long second = 0;
        // One pass keeps the two largest: 3, 9, 5 goes from (3, 0) to (9, 3) to (9, 5). A tie of 7
        // and 7 gives 7, and a single allele leaves 0.
        for (const long c : counts) {
            if (c > largest) {
                second = largest;
                largest = c;
            } else if (c > second) {
                second = c;
            }
        }
        minorCounts[k] = static_cast<int>(second);
    }
}

void PopGenetics::print_ld_histo(int n, int* loci, TriMat& pvalues, settings& s,
                                 std::fstream& out) {
    const std::vector<int> locus_numbers(loci, loci + n);
    // The zeros matter if the count below stops early: loci not reached then qualify at no level.
    std::vector<int> minor(static_cast<std::size_t>(n), 0);
    init_all_min_allele(n, loci, minor.data());
    // Stopping at the largest minor count means at least one locus qualifies at each level built.
    // With no loci, or only monomorphic ones, there are no levels and the tables have headers
    // only.
    const int top = minor.empty() ? 0
                                  : std::min(LD_HISTOGRAM_LEVELS,
                                             *std::max_element(minor.begin(), minor.end()));
    const double significance = s.SignificanceLevelLD;

    std::vector<HistogramLevel> levels;
    for (int m = 1; m <= top; ++m) {
        HistogramLevel h;
        h.level = m;
        h.linked.assign(static_cast<std::size_t>(n), 0);
        for (int k = 0; k < n; ++k) {
            if (minor[static_cast<std::size_t>(k)] < m) {
                h.linked[static_cast<std::size_t>(k)] = NOT_QUALIFIED;
                continue;
            }
            ++h.qualifying;
            for (int o = 0; o < n; ++o) {
                // Both loci must reach the level. Each pair is visited from both sides, so a
                // significant one adds 1 to each locus. With minor counts 4, 1, 3 at level 2, the
                // middle locus is marked, 2 qualify, and a P value of 0.01 against 0.05 gives the
                // outer two 1 each. The larger position goes first because the matrix is addressed
                // by its lower triangle.
                if (o != k && minor[static_cast<std::size_t>(o)] >= m &&
                    pvalues(std::max(k, o), std::min(k, o)) < significance) {
                    ++h.linked[static_cast<std::size_t>(k)];
                }
            }
        }
        levels.push_back(h);
    }

    const my_string& side_name = s.get_ld_histogram_file();
    std::ofstream side;
    if (!s.open_side_file(side, side_name)) {
        // Only a warning: the tables still go to the result document and the batch file.
        E.report(WARNING, HISTOGRAM_PLACE, MessageCode::INVALID_DATA_OR_OUTPUT, side_name);
    }

    write_table(out,
                "\nNumber of linked loci per polymorphic locus (significance level=", COUNT_COLUMN,
                locus_numbers, levels, significance, false);
    out << "\n\n" << std::endl;
    write_table(out, "\nPercentage of linked loci per locus (significance level=", PERCENT_COLUMN,
                locus_numbers, levels, significance, true);
    out << "\n\nRemark: All these results can be found in the file: " << side_name << "\n"
        << std::endl;

    write_side_table(side, locus_numbers, levels, false);
    side << "\n\n" << std::endl;
    write_side_table(side, locus_numbers, levels, true);

    // The batch file receives the counts alone, without percentages.
    if (_LINKAGE_DISEQUILIBRIUM_ != 0 && ofs_link_dis != nullptr) {
        std::ofstream& batch = *ofs_link_dis;
        // Three tabs skip the significance, level and qualifying-loci columns that begin each line
        // below.
        batch << "\t\t\t";
        for (const int locus : locus_numbers) {
            batch << locus << "\t";
        }
        batch << "\n";
        for (const HistogramLevel& h : levels) {
            batch << significance << "\t" << h.level << "\t" << h.qualifying << "\t";
            for (const int linked : h.linked) {
                batch << linked << "\t";
            }
            batch << "\n";
        }
    }
}
