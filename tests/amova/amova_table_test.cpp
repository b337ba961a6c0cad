// The locus-by-locus AMOVA tables and the global AMOVA averaged over loci,
// on records filled through set_amova_results. Expected texts are typed from
// the table layouts (field widths, literals), expected statistics from the
// ratio formulas of the averaged components and from hand counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_table.h"
#include "datatypes/popsta.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "support/captured_log.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/summary_run.h"

namespace {

// Right-aligns like a stream width: short text gets blanks on its left, and text as long as the
// width or longer comes back uncut.
std::string pad(const std::string& s, int width) {
    return s.size() >= static_cast<size_t>(width) ? s : std::string(width - s.size(), ' ') + s;
}

// A width of 0 adds no blanks, which the percentile lines rely on.
std::string fixed(double v, int width, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, digits, v);
    return buf;
}

// The defaults describe a usable locus of code 1. The ssd values are indexed by the kind of
// source, df and sigma by position in the design, so one source can use different subscripts: for
// code 1, among populations reads ssd[1] = 20 but df[0] = 1 and sigma[0] = 0.5.
struct RecordValues {
    int code = 1;
    int locus = 0;
    std::array<int, 4> df{1, 2, 3, 4};
    std::array<double, 4> ssd{10.0, 20.0, 30.0, 40.0};
    std::array<double, 4> sigma{0.5, 0.25, 0.125, 0.125};
    double ssd_total = 100.0;
    double sigma_total = 1.0;
    std::array<double, 5> fix{0.1, 0.2, 0.3, 0.4, 0.5}; // FST FSC FCT FIT FIS
    // These values use the same five slots as fix, so one index number selects a statistic and its
    // P-value.
    std::array<double, 5> p{0.01, 0.02, 0.03, 0.04, 0.05};
    std::vector<double> pop_fst;
    std::vector<double> pop_fis;
    // Permuted values of Va .. Vd (none: the locus was not tested).
    std::array<int, 4> permuted{};
};

// Allocates a new record that no test deletes; the callers pass it on to locus_results.Add of a
// table.
amova_results* make_record(const RecordValues& v) {
    auto* r = new amova_results();
    // set_amova_results takes one population count for both arrays, so the shorter vector is
    // filled up with zeros to the length of the longer one.
    const size_t count = std::max(v.pop_fst.size(), v.pop_fis.size());
    std::vector<double> fst = v.pop_fst, fis = v.pop_fis;
    fst.resize(count);
    fis.resize(count);
    // The values go in as df, ssd and sigma for each of the four sources in turn. An empty vector
    // is passed as a null pointer, which tells no values apart from values of zero.
    r->set_amova_results(v.df[0], v.ssd[0], v.sigma[0], v.df[1], v.ssd[1], v.sigma[1], v.df[2],
                         v.ssd[2], v.sigma[2], v.df[3], v.ssd[3], v.sigma[3], 10, v.ssd_total,
                         v.sigma_total, v.fix[0], v.fix[1], v.fix[2], v.fix[3], v.fix[4], v.p[0],
                         v.p[1], v.p[2], v.p[3], v.p[4], v.pop_fst.empty() ? nullptr : fst.data(),
                         v.pop_fis.empty() ? nullptr : fis.data(), nullptr,
                         static_cast<int>(count));
    // Type, locus and permutation counts are not arguments of the call above and are set directly.
    // The type selects the layout, and the counts decide whether P-values are printed.
    r->amova_type = v.code;
    r->locus = v.locus;
    r->permuted = v.permuted;
    return r;
}

// The design of the locus table typed from its layout: source headings with
// (SSD kind, design position), and the index slots (0 FST .. 4 FIS).
struct Layout {
    // headings[k] belongs to sources[k], so the two vectors must have the same length; indices has
    // a length of its own.
    std::vector<std::string> headings;
    std::vector<std::pair<int, int>> sources;
    std::vector<int> indices;
};

Layout layout(int code) {
    const Layout one{{"Among populations:", "Within populations:"}, {{1, 0}, {2, 1}}, {0}};
    const Layout two{{"Among populations:", "Among Individuals:", "Within Individuals:"},
                     {{1, 0}, {2, 1}, {3, 2}},
                     {4, 0, 3}};
    // Group designs start at SSD kind 0, whereas the designs without groups above start at kind 1
    // although their first position is also 0.
    const Layout three{{"Among Groups:", "Among Population:", "Within Populations:"},
                       {{0, 0}, {1, 1}, {2, 2}},
                       {1, 0, 2}};
    // The indices do not follow slot order: this design prints FIS, FSC, FCT and then FIT.
    const Layout four{
        {"Among Groups:", "Among Population:", "Within Populations:", "Within Individuals:"},
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
        {4, 1, 2, 3}};
    const Layout six{{"Among Individuals:", "Within Individuals:"}, {{2, 0}, {3, 1}}, {4}};
    const Layout seven{{"Among Populations:", "Within Populations:"}, {{1, 0}, {2, 1}}, {0}};
    switch (code) {
    case 1:
        return one;
    case 2:
        return two;
    case 3:
    case 5:
    case 9:
        return three;
    case 4:
        return four;
    case 6:
        return six;
    // Codes 7 and 8 end up here. Codes outside 1 to 9 are kept away by the callers, which expect
    // the invalid-case line for them.
    default:
        return seven;
    }
}

// The header of the table of loci; a P-value column after each index when
// the loci were `tested`.
std::string expected_header(int code, bool tested) {
    if (code < 1 || code > 9) {
        return "Invalid AMOVA case\n";
    }
    const Layout l = layout(code);
    const char* names[] = {"FST", "FSC", "FCT", "FIT", "FIS"};
    const char* comps[] = {"Va", "Vb", "Vc", "Vd"};
    std::string one, two = pad("Locus", 7);
    for (size_t k = 0; k < l.headings.size(); ++k) {
        // Headings and columns do not share a grid: a source fills 15 + 7 + 15 + 15 = 52
        // characters in the second line, while its heading takes 25 for the first source and 55
        // for later ones.
        one += pad(l.headings[k], k == 0 ? 25 : 55);
        // The component name follows the position in the design, not the SSD kind, so the first
        // source is headed Va in every layout.
        two += pad("SSD", 15) + pad("d.f.", 7) + pad(comps[k], 15) + pad("% variation", 15);
    }
    one += pad("Fixation indices:", 50) + "\n";
    for (int i : l.indices) {
        two += pad(names[i], 10) + (tested ? pad("P-value", 10) : "");
    }
    return one + two + "\n";
}

std::string expected_row(const RecordValues& v, bool tested) {
    const Layout l = layout(v.code);
    // Loci are stored from 0 and printed from 1.
    std::string row = pad(std::to_string(v.locus + 1), 7);
    for (const auto& [kind, pos] : l.sources) {
        // The percentage is the component's share of the record's total variance: with the
        // defaults, 0.5 / 1.0 x 100 prints as 50.00000.
        row += fixed(v.ssd[kind], 15, 5) + pad(std::to_string(v.df[pos]), 7) +
               fixed(v.sigma[pos], 15, 5) + fixed(v.sigma[pos] / v.sigma_total * 100.0, 15, 5);
    }
    for (int i : l.indices) {
        row += fixed(v.fix[i], 10, 5) + (tested ? fixed(v.p[i], 10, 5) : "");
    }
    return row + "\n";
}

std::string header_text(const AMOVA_table& t) {
    std::ostringstream os;
    t.print_table_header(os);
    return os.str();
}

std::string rows_text(const AMOVA_table& t) {
    std::ostringstream os;
    t.print_table(os);
    return os.str();
}

// The rows written after the locus table, which leaves the stream in fixed
// notation.
std::string fst_rows(const AMOVA_table& t, int width, bool relative) {
    // The stream is fresh, so the fixed notation that print_table would have left behind is set by
    // hand.
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    t.print_Fst_per_pop_table(os, width, relative);
    return os.str();
}

// The value printed after `label` in `text` (the first occurrence after
// `from`).
double value_after(const std::string& text, const std::string& label, size_t from = 0) {
    const size_t at = text.find(label, from);
    // A failed expectation does not leave the function, so the missing label is handled again
    // below. The NaN returned then fails the comparison in the calling test instead of substr
    // throwing.
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size()));
}

// Clears the collector's switches and fixation values around a test.
struct CollectorReset {
    // SumStat is global, so it is cleared on entry against values from earlier tests and on exit
    // for the sake of later ones.
    CollectorReset() { reset(); }
    ~CollectorReset() { reset(); }
    static void reset() {
        SumStat.resetComputationFlags();
        SumStat.valFIS = SumStat.valFST = SumStat.valFCT = SumStat.valFSC = SumStat.valFIT = 0.0;
    }
};

// Without settings the default is null. The tests that expect bootstrap tables pass the settings
// of a SummaryRun.
std::string average_text(const AMOVA_table& t, settings* s = nullptr) {
    std::ostringstream os;
    t.print_average_loci(os, s);
    return os.str();
}

} // namespace

TEST(AmovaTable, HeaderAndRowForEveryResultCode) {
    // With permutations a P-value follows each index; without any, the test
    // did not run and the table has no P-value column.
    for (const bool tested : {true, false}) {
        // 0 and 10 lie just outside the valid range on either side; 8 and 9 have a test of their
        // own because their variance is zero.
        for (int code : {1, 2, 3, 4, 5, 6, 7, 0, 10}) {
            AMOVA_table t;
            RecordValues v;
            v.code = code;
            v.locus = 4;
            if (tested) {
                // The P-values are the same in both rounds; the permutation counts alone switch
                // the column on.
                v.permuted = {100, 100, 100, 100};
            }
            (void)t.locus_results.Add(make_record(v));
            EXPECT_EQ(header_text(t), expected_header(code, tested)) << "code " << code;
            // For an invalid code the header and the rows each print the message, so it is
            // expected from both calls.
            const std::string row = (code >= 1 && code <= 9) ? expected_row(v, tested)
                                                             : std::string("Invalid AMOVA case\n");
            EXPECT_EQ(rows_text(t), row) << "code " << code << (tested ? " tested" : "");
        }
    }
}

TEST(AmovaTable, OneTestedLocusGivesEveryRowItsPValues) {
    AMOVA_table t;
    RecordValues a;
    a.permuted = {0, 0, 0, 0};
    RecordValues b = a;
    b.locus = 1;
    // One component of one locus is enough: the decision is taken for the whole table, and the
    // first locus shows its P-values although it was not permuted.
    b.permuted = {20, 0, 0, 0};
    (void)t.locus_results.Add(make_record(a));
    (void)t.locus_results.Add(make_record(b));
    EXPECT_EQ(header_text(t), expected_header(1, true));
    EXPECT_EQ(rows_text(t), expected_row(a, true) + expected_row(b, true));
}

TEST(AmovaTable, HeaderPlacesTheFirstHeadingsAsLaidOut) {
    AMOVA_table t;
    (void)t.locus_results.Add(make_record(RecordValues{}));
    // Cuts out the first three headings, 130 characters. The blanks expected below are the widths
    // less the text lengths: 25 - 18 = 7, 55 - 19 = 36 and 50 - 17 = 33.
    const std::string first = header_text(t).substr(0, 25 + 55 + 50);
    EXPECT_EQ(first, std::string(7, ' ') + "Among populations:" + std::string(36, ' ') +
                         "Within populations:" + std::string(33, ' ') + "Fixation indices:");
}

TEST(AmovaTable, EmptiedDesignsPrintTheHeaderOfTheirTwinAndNoRow) {
    // Code 8 prints the header of code 7, and code 9 that of code 3. The records have no
    // permutations, hence the headers without P-value columns.
    for (const auto& [code, twin] : {std::pair{8, 7}, std::pair{9, 3}}) {
        AMOVA_table t;
        RecordValues v;
        v.code = code;
        v.sigma = {0, 0, 0, 0};
        v.ssd = {0, 0, 0, 0};
        v.ssd_total = 0.0;
        v.sigma_total = 0.0;
        (void)t.locus_results.Add(make_record(v));
        EXPECT_EQ(header_text(t), expected_header(twin, false));
        EXPECT_EQ(rows_text(t), "");
        const std::string avg = average_text(t);
        // Only the heading, down to the second rule of the table head.
        const std::string rule(72, '-');
        // The rule and its line break are the last 73 characters, which shows that nothing follows
        // the heading.
        EXPECT_EQ(avg.substr(avg.size() - rule.size() - 1), rule + "\n");
        EXPECT_EQ(avg.find("Average F-Statistics"), std::string::npos);
    }
}

TEST(AmovaTable, EmptyTablePrintsNothing) {
    // Having no records is a case apart from an invalid code: there is no message, and the average
    // prints no heading either.
    AMOVA_table t;
    EXPECT_EQ(header_text(t), "");
    EXPECT_EQ(rows_text(t), "");
    EXPECT_EQ(average_text(t), "");
}

TEST(AmovaTable, LocusWithoutVarianceLeavesTheRowsButNotThePopulationTables) {
    AMOVA_table t;
    RecordValues a;
    a.locus = 0;
    a.pop_fst = {0.2, 0.3};
    RecordValues b = a;
    b.locus = 1;
    // Not exactly zero, so this checks that a total variance this small already counts as none.
    b.sigma_total = 1e-17;
    b.fix[0] = 0.25;
    (void)t.locus_results.Add(make_record(a));
    (void)t.locus_results.Add(make_record(b));
    EXPECT_EQ(rows_text(t), expected_row(a, false));
    const std::string fst = fst_rows(t, 10, false);
    // The population rows do not depend on the total variance, so the second locus is still
    // listed, with its own FST of 0.25 before the population values.
    EXPECT_EQ(fst, pad("1", 7) + fixed(0.1, 14, 5) + fixed(0.2, 10, 5) + fixed(0.3, 10, 5) + "\n" +
                       pad("2", 7) + fixed(0.25, 14, 5) + fixed(0.2, 10, 5) + fixed(0.3, 10, 5) +
                       "\n");
}

TEST(AmovaTable, PopulationFstRowsAbsoluteAndRelative) {
    AMOVA_table t;
    RecordValues a;
    a.df[0] = 2; // three populations
    a.fix[0] = 0.2;
    a.pop_fst = {0.1, 0.2, 0.3};
    // Copied before the next changes, so this locus keeps the population values and differs in its
    // number and its FST of 0, the divisor of the relative form.
    RecordValues zero = a;
    zero.locus = 1;
    zero.fix[0] = 0.0;
    RecordValues flat = a;
    flat.locus = 2;
    // The total sum of squares decides on this row, whereas the previous test drops a row of the
    // locus table for its total variance.
    flat.ssd_total = 0.0; // no sum of squares: no row
    (void)t.locus_results.Add(make_record(a));
    (void)t.locus_results.Add(make_record(zero));
    (void)t.locus_results.Add(make_record(flat));
    std::ostringstream fmt; // the notation print_table leaves on the stream
    fmt.setf(std::ios::fixed, std::ios::floatfield);
    fmt.setf(std::ios::showpoint);
    t.print_Fst_per_pop_table(fmt, 12, true);
    // (x - 0.2) x 100 / 0.2 = -50, 0, 50; an FST of 0 prints no population.
    EXPECT_EQ(fmt.str(), pad("1", 7) + fixed(0.2, 14, 5) + fixed(-50.0, 12, 3) + fixed(0.0, 12, 3) +
                             fixed(50.0, 12, 3) + "\n" + pad("2", 7) + fixed(0.0, 14, 5) + "\n");
}

TEST(AmovaTable, PopulationFstOfOneGeneCopyIsNotAvailable) {
    // The second of three populations holds one gene copy: "N.A." in both
    // tables, but for the relative row of a locus FST of 0, which shows no
    // population at all.
    AMOVA_table t;
    RecordValues a;
    a.df[0] = 2;
    a.fix[0] = 0.2;
    // The constant marks a population without an FST. It has to be recognised before the relative
    // form is computed, or it would be scaled like a real value.
    a.pop_fst = {0.1, kNoPopulationFst, 0.3};
    RecordValues zero = a;
    zero.locus = 1;
    zero.fix[0] = 0.0;
    (void)t.locus_results.Add(make_record(a));
    (void)t.locus_results.Add(make_record(zero));
    const std::string values = fixed(0.1, 10, 5) + pad("N.A.", 10) + fixed(0.3, 10, 5) + "\n";
    EXPECT_EQ(fst_rows(t, 10, false),
              pad("1", 7) + fixed(0.2, 14, 5) + values + pad("2", 7) + fixed(0.0, 14, 5) + values);
    // (x - 0.2) x 100 / 0.2 = -50 and 50.
    EXPECT_EQ(fst_rows(t, 10, true), pad("1", 7) + fixed(0.2, 14, 5) + fixed(-50.0, 10, 3) +
                                         pad("N.A.", 10) + fixed(50.0, 10, 3) + "\n" + pad("2", 7) +
                                         fixed(0.0, 14, 5) + "\n");
}

TEST(AmovaTable, PopulationRowsHoldOnlyTheirOwnRecordsValues) {
    // The first locus has three populations, the second only two values.
    AMOVA_table t;
    RecordValues a;
    a.df[0] = 2;
    a.pop_fst = {0.1, 0.2, 0.3};
    a.pop_fis = {0.1, 0.2, 0.3};
    RecordValues b = a;
    b.locus = 1;
    b.pop_fst = {0.4, 0.5};
    b.pop_fis = {0.4, 0.5};
    (void)t.locus_results.Add(make_record(a));
    (void)t.locus_results.Add(make_record(b));
    std::ostringstream fmt;
    fmt.setf(std::ios::fixed, std::ios::floatfield);
    // Both tables go to one stream. The rows can still be told apart, since the locus value in
    // front is 0.1 for FST and 0.5 for FIS.
    t.print_Fst_per_pop_table(fmt, 10, false);
    t.print_Fis_per_pop_table(fmt, 10, false);
    // The line break straight after the second value is what matters: a third value, such as the
    // 0.3 of the first locus, would make the search fail.
    const std::string second_fst =
        pad("2", 7) + fixed(0.1, 14, 5) + fixed(0.4, 10, 5) + fixed(0.5, 10, 5) + "\n";
    const std::string second_fis =
        pad("2", 7) + fixed(0.5, 14, 5) + fixed(0.4, 10, 5) + fixed(0.5, 10, 5) + "\n";
    EXPECT_NE(fmt.str().find(second_fst), std::string::npos) << fmt.str();
    EXPECT_NE(fmt.str().find(second_fis), std::string::npos) << fmt.str();
}

TEST(AmovaTable, PopulationFisShowsNotAvailableCells) {
    AMOVA_table t;
    RecordValues a;
    a.code = 2;
    a.fix[4] = 0.25;
    // Here -9.99999 marks a population without a FIS, while the plain 0.0 beside it is a real
    // value and must be printed as a number.
    a.pop_fis = {0.5, -9.99999, 0.0};
    RecordValues zero = a;
    zero.locus = 1;
    zero.fix[4] = 0.0;
    (void)t.locus_results.Add(make_record(a));
    (void)t.locus_results.Add(make_record(zero));
    std::ostringstream abs_fmt;
    abs_fmt.setf(std::ios::fixed, std::ios::floatfield);
    t.print_Fis_per_pop_table(abs_fmt, 8, false);
    EXPECT_EQ(abs_fmt.str(), pad("1", 7) + fixed(0.25, 14, 5) + fixed(0.5, 8, 5) + pad("N.A.", 8) +
                                 fixed(0.0, 8, 5) + "\n" + pad("2", 7) + fixed(0.0, 14, 5) +
                                 fixed(0.5, 8, 5) + pad("N.A.", 8) + fixed(0.0, 8, 5) + "\n");
    // In the relative table a locus value of 0 fills the cells with N.A., unlike the FST table,
    // which ends its row after the locus value.
    std::ostringstream rel;
    rel.setf(std::ios::fixed, std::ios::floatfield);
    t.print_Fis_per_pop_table(rel, 8, true);
    // (0.5 - 0.25) x 100 / 0.25 = 100, (0 - 0.25) x 100 / 0.25 = -100, as
    // wide as its column and so after one blank; a locus FIS of 0 gives N.A.
    // everywhere.
    EXPECT_EQ(rel.str(), pad("1", 7) + fixed(0.25, 14, 5) + fixed(100.0, 8, 3) + pad("N.A.", 8) +
                             " -100.000\n" + pad("2", 7) + fixed(0.0, 14, 5) + pad("N.A.", 8) +
                             pad("N.A.", 8) + pad("N.A.", 8) + "\n");
}

TEST(AmovaTableAverage, DesignTableIndicesAndCollectorForGroupsOfIndividuals) {
    CollectorReset collector;
    // This switch makes print_average_loci pass the indices on to the collector, which the end of
    // the test reads.
    SumStat.globalFstat = true;
    AMOVA_table t;
    // Three loci of code 4 with components and sums of squares chosen by hand.
    const double va[] = {0.2, 0.1, 0.3}, vb[] = {0.1, 0.05, 0.05}, vc[] = {0.3, 0.2, 0.1},
                 vd[] = {0.4, 0.65, 0.55};
    for (int k = 0; k < 3; ++k) {
        RecordValues v;
        v.code = 4;
        v.locus = k;
        v.sigma = {va[k], vb[k], vc[k], vd[k]};
        v.sigma_total = va[k] + vb[k] + vc[k] + vd[k];
        // Added over the three loci, the sums of squares are 6, 9, 12 and 15, and the totals 10 +
        // 14 + 18 = 42, as the expected table shows them.
        v.ssd = {1.0 + k, 2.0 + k, 3.0 + k, 4.0 + k};
        v.ssd_total = 10.0 + 4 * k;
        (void)t.locus_results.Add(make_record(v));
    }
    const std::string text = average_text(t);
    // These are sums over the loci, not means. The number of loci cancels in each ratio: FSC = 0.2
    // / 2.4 = 0.08333 and FIS = 0.6 / 2.2 = 0.27273.
    const double V0 = 0.6, V1 = 0.2, V2 = 0.6, V3 = 1.6, VT = 3.0;
    // The formulas of the averaged design, typed here.
    const double FCT = V0 / VT, FSC = V1 / (V1 + V2 + V3), FIS = V2 / (V2 + V3),
                 FIT = (V0 + V1 + V2) / VT;
    EXPECT_NE(text.find("\nAMOVA design and results (average over 3 loci):"), std::string::npos);
    const std::string table =
        " Among\n groups" + fixed(6.0, 25, 3) + fixed(V0, 20, 5) + fixed(V0 / VT * 100, 20, 5) +
        "\n\n" + " Among\n populations\n within\n groups" + fixed(9.0, 25, 3) + fixed(V1, 20, 5) +
        fixed(V1 / VT * 100, 20, 5) + "\n\n" + " Among\n individuals\n within\n populations" +
        fixed(12.0, 20, 3) + fixed(V2, 20, 5) + fixed(V2 / VT * 100, 20, 5) +
        "\n Within\n individuals" + fixed(15.0, 20, 3) + fixed(V3, 20, 5) +
        fixed(V3 / VT * 100, 20, 5) + "\n" + std::string(72, '-') + "\n Total" +
        fixed(42.0, 26, 3) + fixed(VT, 20, 5) + "\n" + std::string(72, '-') + "\n";
    EXPECT_NE(text.find(table), std::string::npos) << text;
    const std::string indices = "Average F-Statistics over all loci\n Fixation Indices\n"
                                "      FIS : " +
                                fixed(FIS, 12, 5) + "\n      FSC : " + fixed(FSC, 12, 5) +
                                "\n      FCT : " + fixed(FCT, 12, 5) +
                                "\n      FIT : " + fixed(FIT, 12, 5) + "\n";
    EXPECT_NE(text.find(indices), std::string::npos) << text;
    // Exactly the printed indices reach the collector.
    EXPECT_TRUE(SumStat.hasFIS && SumStat.hasFSC && SumStat.hasFCT && SumStat.hasFIT);
    // This design prints no FST, so its flag must stay off. That can be checked only because the
    // collector was cleared at the start.
    EXPECT_FALSE(SumStat.hasFST);
    EXPECT_NEAR(SumStat.valFIS, FIS, 1e-12);
    EXPECT_NEAR(SumStat.valFSC, FSC, 1e-12);
    EXPECT_NEAR(SumStat.valFCT, FCT, 1e-12);
    EXPECT_NEAR(SumStat.valFIT, FIT, 1e-12);
    // Three loci: no bootstrap; no permutation: the message.
    EXPECT_EQ(text.find("bootstrap"), std::string::npos);
    EXPECT_NE(text.find("\nNo permutations were done and significance levels cannot be "
                        "reported\n\n"),
              std::string::npos);
}

TEST(AmovaTableAverage, IndicesOfEveryDesign) {
    struct Case {
        int code;
        // The order of the pairs counts too, as they are joined into one text that must be found
        // unbroken.
        std::vector<std::pair<std::string, double>> printed; // label, value
    };
    // Two loci with components (Va, Vb, Vc, Vd) summing to V = (0.3, 0.6,
    // 0.9, 1.2); VT is their sum over the design's sources.
    const std::array<double, 4> V{0.3, 0.6, 0.9, 1.2};
    const auto vt = [&](int sources) {
        double s = 0.0;
        for (int k = 0; k < sources; ++k) {
            s += V[k];
        }
        return s;
    };
    // Codes 3 and 5 use the same formulas but print FSC and FST in opposite order. The designs
    // with a single index have one more blank before the label.
    const std::vector<Case> cases = {
        {1, {{"       FST : ", V[0] / vt(2)}}},
        {7, {{"       FST : ", V[0] / vt(2)}}},
        {2,
         {{"      FIS : ", V[1] / (V[1] + V[2])},
          {"      FST : ", V[0] / vt(3)},
          {"      FIT : ", (V[0] + V[1]) / vt(3)}}},
        {3,
         {{"      FSC : ", V[1] / (V[1] + V[2])},
          {"      FST : ", (V[0] + V[1]) / vt(3)},
          {"      FCT : ", V[0] / vt(3)}}},
        {5,
         {{"      FST : ", (V[0] + V[1]) / vt(3)},
          {"      FSC : ", V[1] / (V[1] + V[2])},
          {"      FCT : ", V[0] / vt(3)}}},
        {6, {{"       FIS : ", V[0] / (V[0] + V[1])}}},
    };
    for (const Case& c : cases) {
        const int sources = c.code == 6 || c.code == 1 || c.code == 7 ? 2 : 3;
        AMOVA_table t;
        for (int k = 0; k < 2; ++k) {
            RecordValues v;
            v.code = c.code;
            v.locus = k;
            // The loci get one third and two thirds of each component, so the sums over both come
            // back to V; for code 1, FST = 0.3 / 0.9 = 0.33333.
            v.sigma = {V[0] / 3 * (k + 1), V[1] / 3 * (k + 1), V[2] / 3 * (k + 1),
                       V[3] / 3 * (k + 1)};
            // Components beyond the design's sources are cleared, so that they agree with the
            // total variance set below.
            for (int s = sources; s < 4; ++s) {
                v.sigma[s] = 0.0;
            }
            v.sigma_total = vt(sources) / 3 * (k + 1);
            (void)t.locus_results.Add(make_record(v));
        }
        const std::string text = average_text(t);
        std::string expected = "Average F-Statistics over all loci\n Fixation Indices\n";
        for (const auto& [label, value] : c.printed) {
            expected += label + fixed(value, 12, 5) + "\n";
        }
        EXPECT_NE(text.find(expected), std::string::npos) << "code " << c.code << "\n" << text;
    }
}

TEST(AmovaTableAverage, IndexWithoutDivisorIsZero) {
    CollectorReset collector;
    SumStat.globalFstat = true;
    // Code 2 with Vb + Vc = 0 over the loci (components of opposite signs)
    // and a total variance of Va alone.
    AMOVA_table t;
    for (int k = 0; k < 2; ++k) {
        RecordValues v;
        v.code = 2;
        v.locus = k;
        // Vb adds up to 0.1 and Vc to -0.1, so the divisor of FIS vanishes although neither locus
        // has zero components there.
        v.sigma = {0.5, k == 0 ? 0.2 : -0.1, k == 0 ? -0.2 : 0.1, 0.0};
        v.sigma_total = 0.5;
        (void)t.locus_results.Add(make_record(v));
    }
    const std::string text = average_text(t);
    EXPECT_NE(text.find("      FIS : " + fixed(0.0, 12, 5) + "\n"), std::string::npos) << text;
    // An index without a divisor is still reported: the flag is on and the value is exactly 0, not
    // NaN.
    EXPECT_TRUE(SumStat.hasFIS);
    EXPECT_EQ(SumStat.valFIS, 0.0);
}

TEST(AmovaTableAverage, InvalidCodeAfterTheHeading) {
    AMOVA_table t;
    RecordValues v;
    v.code = 0;
    (void)t.locus_results.Add(make_record(v));
    const std::string text = average_text(t);
    // The heading is printed before the code is looked at, so the message comes last, after the
    // closing rule of the table head.
    const std::string tail = std::string(72, '-') + "\nInvalid AMOVA case\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

namespace {

// Two loci of code 1 whose permuted Va are given; the observed Va are 1 and
// 3 (mean 2).
AMOVA_table& two_permuted_loci(AMOVA_table& t, const std::vector<double>& first,
                               const std::vector<double>& second, int code = 1) {
    const double observed[] = {1.0, 3.0};
    const std::vector<double>* nulls[] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
        RecordValues v;
        v.code = code;
        v.locus = k;
        v.sigma = {observed[k], 1.0, observed[k], 0.0};
        // Code 2 has a third component, equal to the first, and its total includes it; for code 1
        // the total is the observed Va plus 1.
        v.sigma_total = observed[k] + 1.0 + (code == 2 ? observed[k] : 0.0);
        amova_results* r = make_record(v);
        // As the permutation tests of a locus leave them: counted in the
        // record, added to the table's sums permutation by permutation.
        r->permuted_sums = &t.permuted_sums;
        const int count = static_cast<int>(nulls[k]->size());
        // Code 1 tests Va alone. Code 2 tests three components, and each gets the same number of
        // permutations.
        r->permuted = {count, code == 2 ? count : 0, code == 2 ? count : 0, 0};
        for (int p = 0; p < count; ++p) {
            const double x = (*nulls[k])[static_cast<size_t>(p)];
            // The arguments are component, permutation and value. Both loci add to the same slot
            // for permutation p, so the sum pairs first[p] with second[p] and its mean is half of
            // that.
            EXPECT_TRUE(r->permuted_sums->add(0, p, x));
            if (code == 2) {
                // The permuted Vb equals the observed 1.0 each time, so this test produces ties
                // and leaves the checks to Va and Vc.
                EXPECT_TRUE(r->permuted_sums->add(1, p, 1.0));
                EXPECT_TRUE(r->permuted_sums->add(2, p, x));
            }
        }
        (void)t.locus_results.Add(r);
    }
    return t;
}

// The three numbers printed for one test: the share of permutations beyond the observed mean, the
// share equal to it, and the P-value, which is their sum.
struct Significance {
    double beyond, equal, p;
};

Significance significance(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label << "\n" << text;
    if (at == std::string::npos) {
        return {NAN, NAN, NAN};
    }
    // The second and third search start at the label of the test, because the same wording is
    // repeated for each component.
    return {value_after(text, label, at), value_after(text, "P(rand. value = obs. value)  = ", at),
            value_after(text, "P-value = ", at)};
}

} // namespace

TEST(AmovaTableAverage, PermutationCountsWithTies) {
    // Permuted means, against the observed mean 2: 2 (equal), 2 (equal),
    // 2.5 (beyond), 2 (equal), 0.5 (neither), 2 + 1e-11 (beyond however
    // small the difference).
    AMOVA_table t;
    // Values at the same place in the two lists belong together: the third pair gives (0 + 5) / 2
    // = 2.5 and the last (2 + 2 + 2e-11) / 2.
    two_permuted_loci(t, {1.0, 3.0, 0.0, 2.0, 0.5, 2.0}, {3.0, 1.0, 5.0, 2.0, 0.5, 2.0 + 2e-11});
    const std::string text = average_text(t);
    EXPECT_NE(text.find("\nSignificance tests (6 permutations)\n------------------\n\n"),
              std::string::npos)
        << text;
    const Significance s = significance(text, "Va and FST : P(rand. value > obs. value)  = ");
    EXPECT_NEAR(s.beyond, 2.0 / 6, 1e-5);
    EXPECT_NEAR(s.equal, 3.0 / 6, 1e-5);
    // The P-value is (2 + 3) / 6; the observed value itself is not added to the count. The
    // tolerance allows for the five printed decimals.
    EXPECT_NEAR(s.p, 5.0 / 6, 1e-5);
    EXPECT_NE(text.find("P-value = " + fixed(5.0 / 6, 8, 5) + "\n\n"), std::string::npos);
}

TEST(AmovaTableAverage, SmallerMeansCountForTheWithinIndividualTest) {
    // Code 2: the Vc test counts smaller permuted means: 1.5 and 2 - 1e-11
    // are beyond, 2 is equal, 3 is neither.
    AMOVA_table t;
    // The paired means are 1.5, 2, 3 and 2 - 1e-11, which gives two smaller, one equal and one
    // larger than the observed 2.
    two_permuted_loci(t, {1.0, 2.0, 3.0, 2.0}, {2.0, 2.0, 3.0, 2.0 - 2e-11}, 2);
    const std::string text = average_text(t);
    // The smaller sign is written as an HTML entity in the output, so the label has to contain it
    // in that form; the larger sign appears as it is.
    const Significance s = significance(text, "Vc and FIT : P(rand. value &lt; obs. value)  = ");
    EXPECT_NEAR(s.beyond, 2.0 / 4, 1e-5);
    EXPECT_NEAR(s.equal, 1.0 / 4, 1e-5);
    EXPECT_NEAR(s.p, 3.0 / 4, 1e-5);
    // The tests in the design's order.
    const size_t vb = text.find("Vb and FIS : "), va = text.find("Va and FST : "),
                 vc = text.find("Vc and FIT : ");
    EXPECT_LT(vb, va);
    EXPECT_LT(va, vc);
}

TEST(AmovaTableAverage, LocusWithoutPermutationsCountsInNeitherMean) {
    // The first locus was not permuted: the observed mean counts only the
    // second locus (3 / 2 = 1.5), as do the permuted means (x / 2).
    AMOVA_table t;
    // The divisor remains 2 loci: the permuted means are 1.5, 2, 0.5 and 1.5 against 1.5 observed,
    // so one is larger and two are equal.
    two_permuted_loci(t, {}, {3.0, 4.0, 1.0, 3.0});
    const std::string text = average_text(t);
    EXPECT_NE(text.find("Significance tests (4 permutations)"), std::string::npos) << text;
    const Significance s = significance(text, "Va and FST : P(rand. value > obs. value)  = ");
    EXPECT_NEAR(s.beyond, 1.0 / 4, 1e-5);
    EXPECT_NEAR(s.equal, 2.0 / 4, 1e-5);
}

TEST(AmovaTableAverage, LociPermutedUnequallyGiveAWarningAndNoPValues) {
    CapturedLog log;
    AMOVA_table t;
    // Three and two permutations: the third sum would hold one locus only and could not be
    // compared with the mean of both. A locus with no permutations, as in the test before, is left
    // out instead.
    two_permuted_loci(t, {1.0, 2.0, 3.0}, {3.0, 4.0});
    const std::string text = average_text(t);
    EXPECT_EQ(text.find("Significance tests"), std::string::npos) << text;
    EXPECT_EQ(text.find("P(rand. value"), std::string::npos);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "AMOVA_table::print_average_loci()",
                                     static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT),
                                     "the loci were permuted a different number of times"}}),
              "");
}

TEST(AmovaTableAverage, PercentileLinesReadTheSortedPositions) {
    MY_TArrayAsVector<double> sorted(kBootstrapReplicates, 0);
    // Each element holds its own position divided by 20000, so a printed value reveals which
    // position was read.
    for (int k = 0; k < kBootstrapReplicates; ++k) {
        (void)sorted.Add(k / 20000.0);
    }
    std::ostringstream os;
    print_bootstrap_percentiles(os, sorted);
    // The position is the percentage of 20000, counted from 0: 2.5 % reads element 500 and prints
    // 0.02500.
    const std::pair<const char*, int> lines[] = {
        {" 0.05 %    : ", 10},    {" 0.1 %     : ", 20},    {" 0.25 %    : ", 50},
        {" 0.5 %     : ", 100},   {" 1 %       : ", 200},   {" 2.5 %     : ", 500},
        {" 5 %       : ", 1000},  {" 10 %      : ", 2000},  {" 50 %      : ", 10000},
        {" 90 %      : ", 18000}, {" 95 %      : ", 19000}, {" 97.5 %    : ", 19500},
        {" 99 %      : ", 19800}, {" 99.5 %    : ", 19900}, {" 99.75 %   : ", 19950},
        {" 99.9 %    : ", 19980}, {" 99.95 %   : ", 19990}};
    std::string expected;
    for (const auto& [label, position] : lines) {
        expected += label + fixed(position / 20000.0, 0, 5) + "\n";
    }
    EXPECT_EQ(os.str(), expected);
}

namespace {

// Six loci of code 1 with the FST of a bootstrap replicate being the ratio
// of the summed Va and total variances of the drawn loci.
const double kVa[6] = {0.1, 0.4, 0.05, 0.3, 0.2, 0.0};
// Over the six loci the variances add up to 1.05 / 6.0 = 0.175. The loci have different ratios, so
// the bootstrap values spread.
const double kVt[6] = {1.0, 1.2, 0.9, 0.6, 1.5, 0.8};

void six_loci(AMOVA_table& t, int count = 6) {
    for (int k = 0; k < count; ++k) {
        RecordValues v;
        v.code = 1;
        v.locus = k;
        // The second component is what remains of the total, so the two sources of code 1 add up
        // to sigma_total.
        v.sigma = {kVa[k], kVt[k] - kVa[k], 0.0, 0.0};
        v.sigma_total = kVt[k];
        (void)t.locus_results.Add(make_record(v));
    }
}

// The exact bootstrap distribution: every ordered draw of six loci out of
// six is equally likely (6^6 resamplings); the values sorted.
std::vector<double> exact_bootstrap_fst() {
    std::vector<double> all;
    all.reserve(46656);
    // The six base-6 digits of code name the loci drawn. Code 7 has the digits 1, 1, 0, 0, 0, 0:
    // locus 1 twice and locus 0 four times, giving 1.2 / 6.4 = 0.1875.
    for (int code = 0; code < 46656; ++code) {
        double va = 0.0, vt = 0.0;
        int c = code;
        for (int d = 0; d < 6; ++d) {
            va += kVa[c % 6];
            vt += kVt[c % 6];
            c /= 6;
        }
        all.push_back(va / vt);
    }
    std::sort(all.begin(), all.end());
    return all;
}

double exact_quantile(const std::vector<double>& sorted, double q) {
    // Callers widen q by a margin, so it is brought back into 0 to 1; for q = 1 the position would
    // be one past the end, hence the minimum below.
    q = std::clamp(q, 0.0, 1.0);
    const size_t at =
        std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())));
    return sorted[at];
}

} // namespace

TEST(AmovaTableAverage, FiveLociHaveNoBootstrap) {
    SummaryRun r(STANDARD, false);
    r.run.current_samples = &r.samples;
    AMOVA_table t;
    // Five loci fall just short of the bootstrap. The settings are passed as in the tests with
    // six, so the number of loci is what makes the tables and the menu entry disappear.
    six_loci(t, 5);
    const std::string text = average_text(t, &r.run);
    EXPECT_EQ(text.find("bootstrap"), std::string::npos);
    EXPECT_EQ(r.menu().find("F-stat bootstraps"), std::string::npos);
}

TEST(AmovaTableAverage, BootstrapPercentilesAgreeWithTheExactDistribution) {
    CollectorReset collector;
    SummaryRun r(STANDARD, false);
    r.run.current_samples = &r.samples;
    AMOVA_table t;
    six_loci(t);
    // A fixed seed makes the printed percentiles the same in each run, so the statistical margins
    // below do not lead to occasional failures.
    seed_stream(-4242);
    const std::string text = average_text(t, &r.run);
    // Anchor and tree-menu entry of the bootstrap block.
    EXPECT_NE(r.menu().find("F-stat bootstraps"), std::string::npos);
    EXPECT_NE(r.document().find("comp_sum_bootstrap"), std::string::npos);
    const std::string title = "\nFST bootstrap percentile values (over 20000 bootstraps)\n" +
                              std::string(55, '-') + "\n\n";
    const size_t at = text.find(title);
    // Stops the test here, since the searches for the percentile lines start from this position.
    ASSERT_NE(at, std::string::npos) << text;

    const std::vector<double> exact = exact_bootstrap_fst();
    const std::pair<const char*, double> lines[] = {
        {" 0.5 %     : ", 0.005}, {" 2.5 %     : ", 0.025}, {" 10 %      : ", 0.10},
        {" 50 %      : ", 0.50},  {" 90 %      : ", 0.90},  {" 97.5 %    : ", 0.975},
        {" 99.5 %    : ", 0.995}};
    for (const auto& [label, q] : lines) {
        const double printed = value_after(text, label, at);
        // Four standard errors of an empirical quantile of 20000 draws.
        const double margin = 4.0 * std::sqrt(q * (1.0 - q) / 20000.0);
        EXPECT_GE(printed, exact_quantile(exact, q - margin) - 1e-5) << label;
        EXPECT_LE(printed, exact_quantile(exact, q + margin) + 1e-5) << label;
    }
}

TEST(AmovaTableAverage, BootstrapTakesItsDrawsFromTheOneStream) {
    SummaryRun r(STANDARD, false);
    r.run.current_samples = &r.samples;
    AMOVA_table t;
    six_loci(t);
    seed_stream(-777);
    const std::string first = average_text(t, &r.run);
    // Taken right after the bootstrap, this draw shows how far the stream has moved; the same seed
    // is then set again to repeat the text.
    const double after_first = next_draw();
    seed_stream(-777);
    const std::string second = average_text(t, &r.run);
    EXPECT_EQ(first, second);
    // 20000 replicates of six draws each.
    const std::vector<double> draws = record_draws(-777, 20000 * 6 + 1);
    // The last of the 120001 recorded draws follows the 120000 that the replicates use, so a
    // single draw more or less would break the match.
    EXPECT_EQ(after_first, draws.back());
}

TEST(AmovaTableAverage, BootstrapTablesOfTheDesignInOrder) {
    CollectorReset collector;
    SummaryRun r(STANDARD, false);
    r.run.current_samples = &r.samples;
    // With this flag on, the anchor in the document is gr_bootstrap instead of the
    // comp_sum_bootstrap expected in the test above.
    SumStat.groupLevelPass = true;
    AMOVA_table t;
    for (int k = 0; k < 6; ++k) {
        RecordValues v;
        v.code = 4;
        v.locus = k;
        // Only the first locus has variance within groups: a replicate
        // that does not draw it (a third of them, (5/6)^6) has FSC and FIS
        // without divisors, which count as 0; the others have FSC =
        // 0.2 / 0.9 and FIS = 0.2 / 0.7 whatever the draw.
        v.sigma = k == 0 ? std::array<double, 4>{0.1, 0.2, 0.2, 0.5}
                         : std::array<double, 4>{0.3, 0.0, 0.0, 0.0};
        // The totals are 1.0 for the first locus and 0.3 for the others, so FCT and FIT keep a
        // divisor in each replicate.
        v.sigma_total = v.sigma[0] + v.sigma[1] + v.sigma[2] + v.sigma[3];
        (void)t.locus_results.Add(make_record(v));
    }
    seed_stream(-99);
    const std::string text = average_text(t, &r.run);
    EXPECT_NE(r.document().find("gr_bootstrap"), std::string::npos);
    size_t last = 0;
    // The bootstrap tables come in an order of their own, FCT first, while the average indices of
    // the same design begin with FIS.
    for (const char* index : {"FCT", "FIT", "FIS", "FSC"}) {
        const size_t at =
            text.find(std::string("\n") + index + " bootstrap percentile values (over 20000");
        ASSERT_NE(at, std::string::npos) << index;
        EXPECT_GT(at, last) << index;
        last = at;
    }
    // The percentile labels are the same in each table, so the searches below must start at the
    // heading of the table they mean.
    const size_t fis = text.find("\nFIS bootstrap"), fsc = text.find("\nFSC bootstrap");
    // About 33.5 % of the replicates are 0, so the 10 % line falls among the zeros and the 90 %
    // line among the constant positive values.
    EXPECT_EQ(value_after(text, " 10 %      : ", fis), 0.0);
    EXPECT_NEAR(value_after(text, " 90 %      : ", fis), 0.2 / 0.7, 1e-5);
    EXPECT_EQ(value_after(text, " 10 %      : ", fsc), 0.0);
    EXPECT_NEAR(value_after(text, " 90 %      : ", fsc), 0.2 / 0.9, 1e-5);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}
