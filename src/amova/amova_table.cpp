// The locus-by-locus AMOVA tables and the global AMOVA as a weighted average
// over loci.
#include "amova/amova_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "samples/sample.h"

namespace amova_table_detail {

int source_df(const amova_results& r, int k) {
    const int values[5] = {r.df1, r.df2, r.df3, r.df4, r.df_total};
    return values[k];
}

double source_ssd(const amova_results& r, int k) {
    const double values[5] = {r.ssd1, r.ssd2, r.ssd3, r.ssd4, r.ssd_total};
    return values[k];
}

double source_sigma2(const amova_results& r, int k) {
    const double values[5] = {r.sigma_a, r.sigma_b, r.sigma_c, r.sigma_d, r.sigma_total};
    return values[k];
}

} // namespace amova_table_detail

using amova_table_detail::source_df;
using amova_table_detail::source_sigma2;
using amova_table_detail::source_ssd;

namespace {

constexpr const char* kMemoryPlace = " Project::AMOVA_table::print_table()";
constexpr const char* kAveragePlace = "AMOVA_table::print_average_loci()";
constexpr const char* kInvalidCase = "Invalid AMOVA case";
// A total variance at or below this prints no row for its locus.
constexpr double kNoVariance = 1e-17;
// A permuted mean within this of the observed one counts as equal.
constexpr double kEqualMeans = 1e-10;
// The population FIS of a population without one.
constexpr double kNoPopulationFis = -9.99999;

constexpr int kLocusWidth = 7;  // locus and d.f. columns
constexpr int kIndexWidth = 10; // index and P-value columns

// The fixation indices by their slot in the record's fix_index/p_value.
enum FixIndex { FST = 0, FSC = 1, FCT = 2, FIT = 3, FIS = 4 };
constexpr const char* kIndexNames[5] = {"FST", "FSC", "FCT", "FIT", "FIS"};
constexpr const char* kComponentNames[4] = {"Va", "Vb", "Vc", "Vd"};

double fix_index(const amova_results& r, int i) {
    const double values[5] = {r.fst, r.fsc, r.fct, r.fit, r.fis};
    return values[i];
}

// A source of the locus table: its heading, the kind of its sum of squares
// and its position in the design (d.f. and component).
struct LocusSource {
    const char* heading;
    int kind;
    int position;
};

struct LocusDesign {
    std::vector<LocusSource> sources;
    std::vector<int> indices; // column order
};

// The design of the locus table for result codes 1..9; null for others.
const LocusDesign* locus_design(int code) {
    static const LocusDesign one_group_haplotypes{
        {{"Among populations:", 1, 0}, {"Within populations:", 2, 1}}, {FST}};
    static const LocusDesign one_group_individuals{
        {{"Among populations:", 1, 0}, {"Among Individuals:", 2, 1}, {"Within Individuals:", 3, 2}},
        {FIS, FST, FIT}};
    static const LocusDesign groups_haplotypes{
        {{"Among Groups:", 0, 0}, {"Among Population:", 1, 1}, {"Within Populations:", 2, 2}},
        {FSC, FST, FCT}};
    static const LocusDesign groups_individuals{{{"Among Groups:", 0, 0},
                                                 {"Among Population:", 1, 1},
                                                 {"Within Populations:", 2, 2},
                                                 {"Within Individuals:", 3, 3}},
                                                {FIS, FSC, FCT, FIT}};
    static const LocusDesign one_population{
        {{"Among Individuals:", 2, 0}, {"Within Individuals:", 3, 1}}, {FIS}};
    static const LocusDesign one_group_unphased{
        {{"Among Populations:", 1, 0}, {"Within Populations:", 2, 1}}, {FST}};
    switch (code) {
    case 1:
        return &one_group_haplotypes;
    case 2:
        return &one_group_individuals;
    case 3:
    case 5:
    case 9:
        return &groups_haplotypes;
    case 4:
        return &groups_individuals;
    case 6:
        return &one_population;
    case 7:
    case 8:
        return &one_group_unphased;
    default:
        return nullptr;
    }
}

// ---- The average over loci ----

// A row of the average table: the text before it (the separator from the
// row before), its label literals, the kind of its sum of squares, its
// design position and the width of its sum-of-squares cell.
struct AverageRow {
    const char* before;
    const char* label;
    int kind;
    int position;
    int ssd_width;
};

// A permutation test of the averaged component: its label, the component
// and whether greater (else smaller) permuted means count against it.
struct AverageTest {
    const char* label;
    int component;
    bool greater;
};

struct AverageDesign {
    std::vector<AverageRow> rows;
    std::vector<int> indices; // printed order
    bool seven_space_labels;
    std::vector<AverageTest> tests;
    std::vector<int> bootstrap; // printed order
};

constexpr AverageTest kVaFst{"Va and FST : P(rand. value > obs. value)  = ", 0, true};
constexpr AverageTest kVbFis{"Vb and FIS : P(rand. value > obs. value)  = ", 1, true};
constexpr AverageTest kVcFit{"Vc and FIT : P(rand. value &lt; obs. value)  = ", 2, false};
constexpr AverageTest kVcFst{"Vc and FST : P(rand. value &lt; obs. value)  = ", 2, false};
constexpr AverageTest kVbFsc{"Vb and FSC : P(rand. value > obs. value)  = ", 1, true};
constexpr AverageTest kVaFct{"Va and FCT : P(rand. value > obs. value)  = ", 0, true};
constexpr AverageTest kVdFit{"Vd and FIT : P(rand. value &lt; obs. value)  = ", 3, false};
constexpr AverageTest kVcFis{"Vc and FIS:  P(rand. value > obs. value)  = ", 2, true};
constexpr AverageTest kVaFis{"Va and FIS : P(rand. value > obs. value)  = ", 0, true};

constexpr const char* kAmongPops = " Among\n populations";
constexpr const char* kWithinPops = " Within\n populations";
constexpr const char* kAmongIndivWithinPops = " Among\n individuals\n within\n populations";
constexpr const char* kAmongGroups = " Among\n groups";
constexpr const char* kAmongPopsWithinGroups = " Among\n populations\n within\n groups";

// The design of the average table for result codes 1..7; null for others.
const AverageDesign* average_design(int code) {
    static const AverageDesign one_group_haplotypes{
        {{"", kAmongPops, 1, 0, 20}, {"\n\n", kWithinPops, 2, 1, 20}},
        {FST},
        true,
        {kVaFst},
        {FST}};
    static const AverageDesign one_group_individuals{{{"", kAmongPops, 1, 0, 20},
                                                      {"\n\n", kAmongIndivWithinPops, 2, 1, 20},
                                                      {"\n\n", " Within\n individuals", 3, 2, 20}},
                                                     {FIS, FST, FIT},
                                                     false,
                                                     {kVbFis, kVaFst, kVcFit},
                                                     {FIT, FST, FIS}};
    static const AverageDesign groups_haplotypes{{{"", kAmongGroups, 0, 0, 25},
                                                  {"\n\n", kAmongPopsWithinGroups, 1, 1, 25},
                                                  {"\n\n", kWithinPops, 2, 2, 20}},
                                                 {FSC, FST, FCT},
                                                 false,
                                                 {kVcFst, kVbFsc, kVaFct},
                                                 {FCT, FST, FSC}};
    // The fourth row's label begins with the line end that ends the third.
    static const AverageDesign groups_individuals{{{"", kAmongGroups, 0, 0, 25},
                                                   {"\n\n", kAmongPopsWithinGroups, 1, 1, 25},
                                                   {"\n\n", kAmongIndivWithinPops, 2, 2, 20},
                                                   {"", "\n Within\n individuals", 3, 3, 20}},
                                                  {FIS, FSC, FCT, FIT},
                                                  false,
                                                  {kVdFit, kVcFis, kVbFsc, kVaFct},
                                                  {FCT, FIT, FIS, FSC}};
    static const AverageDesign groups_unphased{{{"", kAmongGroups, 0, 0, 25},
                                                {"\n\n", kAmongPopsWithinGroups, 1, 1, 25},
                                                {"\n\n", kWithinPops, 2, 2, 20}},
                                               {FST, FSC, FCT},
                                               false,
                                               {kVcFst, kVbFsc, kVaFct},
                                               {FCT, FST, FSC}};
    static const AverageDesign one_population{
        {{"", " Among\n individuals", 2, 0, 20}, {"\n", " Within\n individuals", 3, 1, 20}},
        {FIS},
        true,
        {kVaFis},
        {FIS}};
    switch (code) {
    case 1:
    case 7:
        return &one_group_haplotypes;
    case 2:
        return &one_group_individuals;
    case 3:
        return &groups_haplotypes;
    case 4:
        return &groups_individuals;
    case 5:
        return &groups_unphased;
    case 6:
        return &one_population;
    default:
        return nullptr;
    }
}

// a / b, or 0 when b is 0 (an index without a divisor is shown as 0).
double ratio(double a, double b) {
    return b != 0.0 ? a / b : 0.0;
}

// The fixation indices of design `code` from the summed components V and
// the summed total variance; `replicate` selects the bootstrap form of the
// one-population FIS. Indices the design does not define stay 0.
std::array<double, 5> fixation_indices(int code, const std::array<double, 4>& v, double vt,
                                       bool replicate) {
    std::array<double, 5> f{};
    switch (code) {
    case 1:
    case 7:
        f[FST] = ratio(v[0], vt);
        break;
    case 2:
        f[FST] = ratio(v[0], vt);
        f[FIT] = ratio(v[0] + v[1], vt);
        f[FIS] = ratio(v[1], v[1] + v[2]);
        break;
    case 3:
    case 5:
        f[FCT] = ratio(v[0], vt);
        f[FST] = ratio(v[0] + v[1], vt);
        f[FSC] = ratio(v[1], v[1] + v[2]);
        break;
    case 4:
        f[FCT] = ratio(v[0], vt);
        f[FSC] = ratio(v[1], v[1] + v[2] + v[3]);
        f[FIS] = ratio(v[2], v[2] + v[3]);
        f[FIT] = ratio(v[0] + v[1] + v[2], vt);
        break;
    case 6:
        f[FIS] = replicate ? ratio(v[0], vt) : ratio(v[0], v[0] + v[1]);
        break;
    default:
        break;
    }
    return f;
}

void store_in_collector(int index, double value) {
    switch (index) {
    case FST:
        SumStat.hasFST = true;
        SumStat.valFST = value;
        break;
    case FSC:
        SumStat.hasFSC = true;
        SumStat.valFSC = value;
        break;
    case FCT:
        SumStat.hasFCT = true;
        SumStat.valFCT = value;
        break;
    case FIT:
        SumStat.hasFIT = true;
        SumStat.valFIT = value;
        break;
    default:
        SumStat.hasFIS = true;
        SumStat.valFIS = value;
        break;
    }
}

std::ostream& fixed_right(std::ostream& out, int width, int digits) {
    out.setf(std::ios::right, std::ios::adjustfield);
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpoint);
    out.precision(digits);
    out.width(width);
    return out;
}

// A cell of the design table: the same notation, in a column (`column`).
void fixed_cell(std::ostream& out, double value, int width, int digits) {
    fixed_right(out, 0, digits) << column(value, width);
}

const std::string kTableRule(72, '-');

// The permutation counts of one component test over the records.
struct TestCounts {
    int beyond = 0;
    int equal = 0;
};

// The permuted values of component d (0 Va .. 3 Vd) of a record.
int permuted_count(const amova_results& r, int d) {
    return r.permuted[static_cast<std::size_t>(d)];
}

// The number of permutations shared by the tested components of every
// record that has any: 0 when no record has a permuted value, -1 when the
// records were permuted a different number of times.
int common_permutations(const MY_TIArrayAsVector<amova_results>& records,
                        const AverageDesign& design) {
    int common = 0;
    for (const amova_results* r : records) {
        for (const AverageTest& t : design.tests) {
            const int len = permuted_count(*r, t.component);
            if (len == 0) {
                continue;
            }
            if (common == 0) {
                common = len;
            } else if (len != common) {
                return -1;
            }
        }
    }
    return common;
}

// For each test: how many of the `perms` averaged permuted components lie
// beyond the observed average and how many equal it. The permuted sums hold,
// permutation by permutation, the sum over the records that have permuted
// values of the component; a record without any counts 0 in both averages;
// n counts every record.
std::vector<TestCounts> count_permutations(const MY_TIArrayAsVector<amova_results>& records,
                                           const PermutedSums& permuted,
                                           const AverageDesign& design, int perms) {
    const double n = records.GetItemsInContainer();
    std::vector<TestCounts> counts(design.tests.size());
    for (std::size_t t = 0; t < design.tests.size(); ++t) {
        const AverageTest& test = design.tests[t];
        double observed = 0.0;
        for (const amova_results* r : records) {
            if (permuted_count(*r, test.component) > 0) {
                observed += source_sigma2(*r, test.component);
            }
        }
        observed /= n;
        const std::vector<double>& sums = permuted.sums[static_cast<std::size_t>(test.component)];
        for (int p = 0; p < perms; ++p) {
            const auto at = static_cast<std::size_t>(p);
            const double sum = at < sums.size() ? sums[at] : 0.0;
            const double mean = sum / n;
            const bool beyond = test.greater ? mean > observed : mean < observed;
            if (beyond) {
                ++counts[t].beyond;
            } else if (std::fabs(mean - observed) < kEqualMeans) {
                ++counts[t].equal;
            }
        }
    }
    return counts;
}

// Whether any record's components were permuted: without permutations the
// table of loci has no P-value column.
bool any_permuted(const MY_TIArrayAsVector<amova_results>& records) {
    for (const amova_results* r : records) {
        for (const int count : r->permuted) {
            if (count > 0) {
                return true;
            }
        }
    }
    return false;
}

const char* bootstrap_title(int index) {
    static constexpr const char* kTitles[5] = {
        "\nFST bootstrap percentile values (over ", "\nFSC bootstrap percentile values (over ",
        "\nFCT bootstrap percentile values (over ", "\nFIT bootstrap percentile values (over ",
        "\nFIS bootstrap percentile values (over "};
    return kTitles[index];
}

} // namespace

AMOVA_table::AMOVA_table() = default;

AMOVA_table::~AMOVA_table() {
    locus_results.Flush();
}

void AMOVA_table::print_table_header(std::ostream& out) const {
    if (locus_results.IsEmpty() != 0) {
        return;
    }
    const LocusDesign* design = locus_design(locus_results[0]->amova_type);
    if (design == nullptr) {
        out << kInvalidCase << "\n";
        return;
    }
    const int w = column_width;
    out.setf(std::ios::right, std::ios::adjustfield);
    for (std::size_t k = 0; k < design->sources.size(); ++k) {
        out << std::setw(k == 0 ? kIndexWidth + w : 3 * w + kIndexWidth)
            << design->sources[k].heading;
    }
    out << std::setw(2 * (w + kIndexWidth)) << "Fixation indices:"
        << "\n";
    out << std::setw(kLocusWidth) << "Locus";
    for (std::size_t k = 0; k < design->sources.size(); ++k) {
        out << std::setw(w) << "SSD" << std::setw(kLocusWidth) << "d.f." << std::setw(w)
            << kComponentNames[k] << std::setw(w) << "% variation";
    }
    const bool tested = any_permuted(locus_results);
    for (int index : design->indices) {
        out << std::setw(kIndexWidth) << kIndexNames[index];
        if (tested) {
            out << std::setw(kIndexWidth) << "P-value";
        }
    }
    out << "\n";
}

void AMOVA_table::print_table(std::ostream& out) const {
    if (locus_results.IsEmpty() != 0) {
        return;
    }
    const LocusDesign* design = locus_design(locus_results[0]->amova_type);
    const int w = column_width;
    const bool tested = any_permuted(locus_results);
    for (const amova_results* r : locus_results) {
        const double total = r->sigma_total;
        if (!(total > kNoVariance)) {
            continue;
        }
        out.setf(std::ios::right, std::ios::adjustfield);
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.setf(std::ios::showpoint);
        out.precision(5);
        if (design == nullptr) {
            out << kInvalidCase << "\n";
            continue;
        }
        out << column(r->locus + 1, kLocusWidth);
        for (const LocusSource& s : design->sources) {
            const double sigma = source_sigma2(*r, s.position);
            out << column(source_ssd(*r, s.kind), w)
                << column(source_df(*r, s.position), kLocusWidth) << column(sigma, w)
                << column(sigma / total * 100.0, w);
        }
        for (int index : design->indices) {
            out << column(fix_index(*r, index), kIndexWidth);
            if (tested) {
                out << column(r->p_value[index], kIndexWidth);
            }
        }
        out << "\n";
    }
}

namespace {

// The rows of a population-specific table (FST, or with `fis` FIS) of every
// record with a positive total sum of squares: the locus, its index, then a
// cell per population value that the record holds, up to the count of the
// first record.
void print_population_rows(const MY_TIArrayAsVector<amova_results>& records, std::ostream& out,
                           int width, bool relative, bool fis) {
    const int nb_pops = fis ? records[0]->pop_fis_vals.GetItemsInContainer() : records[0]->df1 + 1;
    for (const amova_results* r : records) {
        if (!(r->ssd_total > 0.0)) {
            continue;
        }
        const double index = fis ? r->fis : r->fst;
        const MY_TArrayAsVector<double>& values = fis ? r->pop_fis_vals : r->pop_fst_vals;
        out.setf(std::ios::right, std::ios::adjustfield);
        out << column(r->locus + 1, kLocusWidth);
        out.precision(5);
        out << column(index, 14);
        // A locus holds the values of its own populations only.
        const int held = std::min(nb_pops, values.GetItemsInContainer());
        for (int j = 0; j < held; ++j) {
            const double value = values[j];
            // A population without an FIS, or of one gene copy at the locus
            // (no FST of its own), has none to show.
            const bool defined = fis ? value > kNoPopulationFis : value != kNoPopulationFst;
            if (!relative && defined) {
                out.precision(5);
                out << column(value, width);
            } else if (relative && defined && index != 0.0) {
                out.precision(3);
                out << column((value - index) * 100.0 / index, width);
            } else if (fis || !relative || index != 0.0) {
                out << std::setw(width) << NOT_AVAILABLE;
            }
            // A locus FST of 0 has no relative values: nothing is shown.
        }
        out << "\n";
    }
}

} // namespace

void AMOVA_table::print_Fst_per_pop_table(std::ostream& out, int width, bool relative) const {
    print_population_rows(locus_results, out, width, relative, false);
}

void AMOVA_table::print_Fis_per_pop_table(std::ostream& out, int width, bool relative) const {
    print_population_rows(locus_results, out, width, relative, true);
}

void print_bootstrap_percentiles(std::ostream& out, const MY_TArrayAsVector<double>& sorted) {
    struct Line {
        const char* label;
        int position;
    };
    static constexpr Line kLines[] = {
        {" 0.05 %    : ", 10},    {" 0.1 %     : ", 20},    {" 0.25 %    : ", 50},
        {" 0.5 %     : ", 100},   {" 1 %       : ", 200},   {" 2.5 %     : ", 500},
        {" 5 %       : ", 1000},  {" 10 %      : ", 2000},  {" 50 %      : ", 10000},
        {" 90 %      : ", 18000}, {" 95 %      : ", 19000}, {" 97.5 %    : ", 19500},
        {" 99 %      : ", 19800}, {" 99.5 %    : ", 19900}, {" 99.75 %   : ", 19950},
        {" 99.9 %    : ", 19980}, {" 99.95 %   : ", 19990}};
    out.setf(std::ios::right, std::ios::adjustfield);
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpoint);
    out.precision(5);
    for (const Line& l : kLines) {
        out << l.label << sorted[l.position] << "\n";
    }
}

void AMOVA_table::print_average_loci(std::ostream& out, settings* s) const {
    if (locus_results.IsEmpty() != 0) {
        return;
    }
    const int code = locus_results[0]->amova_type;
    const int n = locus_results.GetItemsInContainer();
    std::vector<int> drawn;
    try {
        drawn.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        // Without the work array the section cannot be written at all.
        E.report(MEMORY, kMemoryPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }

    out << "\n===================================================="
        << "\nGlobal AMOVA results as a weighted average over loci"
        << "\n====================================================\n"
        << "\n----------------------------------------------------"
        << "\nAMOVA design and results (average over " << n << " loci):"
        << "\n----------------------------------------------------\n\n"
        << kTableRule << "\n"
        << " Source of               Sum of           Variance            Percentage\n"
        << " variation               squares          components          variation\n"
        << kTableRule << "\n";
    if (code == 8 || code == 9) {
        return;
    }
    const AverageDesign* design = average_design(code);
    if (design == nullptr) {
        out << kInvalidCase << std::endl;
        return;
    }

    // Sums over the loci.
    std::array<double, 4> sum_ssd{};
    std::array<double, 4> sum_sigma{};
    double sum_ssd_total = 0.0;
    double sum_sigma_total = 0.0;
    for (const amova_results* r : locus_results) {
        for (int k = 0; k < 4; ++k) {
            sum_ssd[static_cast<std::size_t>(k)] += source_ssd(*r, k);
            sum_sigma[static_cast<std::size_t>(k)] += source_sigma2(*r, k);
        }
        sum_ssd_total += r->ssd_total;
        sum_sigma_total += r->sigma_total;
    }
    const std::array<double, 5> average = fixation_indices(code, sum_sigma, sum_sigma_total, false);

    // The permutation tests of the averaged components.
    const int perms = common_permutations(locus_results, *design);
    std::vector<TestCounts> counts;
    if (perms > 0) {
        counts = count_permutations(locus_results, permuted_sums, *design, perms);
    }

    // The design table: the summed components (the mean times n) and their
    // shares of the summed total variance.
    for (const AverageRow& row : design->rows) {
        const double component = sum_sigma[static_cast<std::size_t>(row.position)];
        const double pct = sum_sigma_total != 0.0 ? component / sum_sigma_total * 100.0 : 0.0;
        out << row.before << row.label;
        fixed_cell(out, sum_ssd[static_cast<std::size_t>(row.kind)], row.ssd_width, 3);
        fixed_cell(out, component, 20, 5);
        fixed_cell(out, pct, 20, 5);
    }
    out << "\n"
        << kTableRule << "\n"
        << " Total";
    fixed_cell(out, sum_ssd_total, 26, 3);
    fixed_cell(out, sum_sigma_total, 20, 5);
    out << "\n" << kTableRule << "\n";

    out << "\n\n"
        << "Average F-Statistics over all loci\n"
        << " Fixation Indices\n";
    for (int index : design->indices) {
        out << (design->seven_space_labels ? "       " : "      ") << kIndexNames[index] << " : ";
        fixed_right(out, 12, 5) << average[static_cast<std::size_t>(index)];
        out << "\n";
        if (SumStat.globalFstat) {
            store_in_collector(index, average[static_cast<std::size_t>(index)]);
        }
    }

    // The bootstrap over loci.
    if (n > 5) {
        if (s != nullptr && s->current_samples != nullptr) {
            s->current_samples->print_computation_anchor(
                2, *s, my_string(SumStat.groupLevelPass ? "gr_bootstrap" : "bootstrap"),
                my_string("F-stat bootstraps"));
        }
        std::vector<MY_TArrayAsVector<double>> replicates;
        replicates.reserve(design->bootstrap.size());
        for (std::size_t b = 0; b < design->bootstrap.size(); ++b) {
            replicates.emplace_back(kBootstrapReplicates, 0);
        }
        for (int rep = 0; rep < kBootstrapReplicates; ++rep) {
            bootstrap_index(drawn.data(), n);
            std::array<double, 4> v{};
            double vt = 0.0;
            for (int k : drawn) {
                const amova_results& r = *locus_results[k];
                for (int c = 0; c < 4; ++c) {
                    v[static_cast<std::size_t>(c)] += source_sigma2(r, c);
                }
                vt += r.sigma_total;
            }
            const std::array<double, 5> f =
                vt != 0.0 ? fixation_indices(code, v, vt, true) : std::array<double, 5>{};
            for (std::size_t b = 0; b < design->bootstrap.size(); ++b) {
                (void)replicates[b].Add(f[static_cast<std::size_t>(design->bootstrap[b])]);
            }
        }
        for (std::size_t b = 0; b < design->bootstrap.size(); ++b) {
            replicates[b].quickSortArray();
            out << bootstrap_title(design->bootstrap[b]) << kBootstrapReplicates << " bootstraps)"
                << "\n-------------------------------------------------------\n\n";
            print_bootstrap_percentiles(out, replicates[b]);
            out << "\n" << std::endl;
        }
    }

    // The significance of the averaged components.
    if (perms > 0) {
        out << "\n------------------"
            << "\nSignificance tests (" << perms << " permutations)"
            << "\n------------------\n\n";
        for (std::size_t t = 0; t < design->tests.size(); ++t) {
            const double beyond = static_cast<double>(counts[t].beyond) / perms;
            const double equal = static_cast<double>(counts[t].equal) / perms;
            out << design->tests[t].label;
            fixed_right(out, 8, 5) << beyond;
            out << "\n             P(rand. value = obs. value)  = ";
            fixed_right(out, 8, 5) << equal;
            out << "\n                                  P-value = ";
            fixed_right(out, 8, 5)
                << static_cast<double>(counts[t].beyond + counts[t].equal) / perms;
            out << "\n\n"; // between the tests and after the last
        }
    } else if (perms == 0) {
        out << "\nNo permutations were done and significance levels cannot be reported\n"
            << std::endl;
    } else {
        // Averages over loci permuted a different number of times would
        // give biased P-values.
        E.report(WARNING, kAveragePlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                 "the loci were permuted a different number of times");
        out << "\nThe loci were not permuted the same number of times and significance levels "
               "cannot be reported\n"
            << std::endl;
    }
}
