// SummaryTable: the frame shared by the tables of the within-sample summary:
// the layout of one call (sample column width, first column, line width),
// the anchor, title, XML wrapper, header and dash lines of a table, the
// writing of one row (one column per sample, then mean and s.d.) and the
// rule for a row's mean and standard deviation. It writes to the result
// stream of the run it is given and owns nothing; one object serves one
// table. It is not for the sections of single samples.
#pragma once

#include <cassert>
#include <optional>
#include <ostream>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/meansd.h"
#include "foundation/numfmt.h"
#include "runenv/xml.h"
#include "samples/sample.h"

class settings;
class PopGenetics;
class TSumStat;

namespace summary {

// Width of the "Mean", "s.d." and total columns.
inline constexpr int STAT_WIDTH = 12;
// Width of the locus-number column of the per-locus tables.
inline constexpr int LOCUS_WIDTH = 6;
// Width of the first column of the basic table and of the molecular,
// neutrality and mismatch tables.
inline constexpr int BASIC_WIDTH = 20;
inline constexpr int STATISTICS_WIDTH = 25;
// Decimals of every real of a table (its per-sample values, means, s.d. and
// totals), set before each one, so that no row takes the precision that
// earlier output left on the stream; the tables of counts per locus (numbers
// of alleles, allelic size ranges) and the mean and s.d. of every row of
// counts have COUNT_DECIMALS.
inline constexpr int REAL_DECIMALS = 5;
inline constexpr int COUNT_DECIMALS = 3;

// Mean and standard deviation of a row over the samples (or of a total
// column over the loci).
using ::mean_sd;
using ::MeanSd;

// Sample k of the collection as the class its data type gives it (every
// sample of a project is one), or as its statistics layer.
template <class Sample> Sample& sample_as(Samples& samples, int k) {
    auto* p = dynamic_cast<Sample*>(samples[k]);
    assert(p != nullptr && "the sample is of the class its data type gives it");
    return *p;
}
PopGenetics& stats_of(Samples& samples, int k);

// The column width of the samples: the longest name plus 2, at least 12.
int sample_column_width(Samples& samples);

// The per-sample tables of one call: the run, its result stream, the
// collector, the number of samples and the sample column width.
struct SummaryCall {
    Samples& samples;
    settings& run;
    std::ostream& os;
    TSumStat& collector;
    int n;
    int w;
};

class SummaryTable {
  public:
    // A table of the call with a first column `first_width` wide and, when
    // `total_column` is set, a total column after the s.d.; its reals are
    // written with `decimals` decimals.
    SummaryTable(SummaryCall& call, int first_width, bool total_column,
                 int decimals = REAL_DECIMALS);

    // Anchor and tree-menu entry, then the title: a line end, as many
    // dashes as the title has characters, a line end and the title,
    // followed by a line end when `title_line_end` is set.
    void begin(const char* tag, const char* menu, const char* title, bool title_line_end);
    // The XML element of the table (attribute "samp"): its opening text in
    // XML output (followed by a line end when `line_end` is set), a line
    // end in HTML output.
    void open_element(const char* element, const char* value, bool line_end);
    // The closing text of the element and a line end, in XML output only.
    void close_element();
    // The dash line of the table's width.
    void rule();
    // The header row (right-aligned) and the dash line under it.
    void header(const char* first_title, const char* total_title = nullptr);

    // Row starts: a label in the first column, or a locus number from 1.
    void label(const char* text);
    void locus(int l);
    // One real in a sample column, at the table's decimals (in the notation
    // that the stream carries).
    void real(double value);
    // The per-sample values of a row.
    void reals(const std::vector<double>& values);
    void integers(const std::vector<int>& values);
    // "N.A." in one sample column, or twice in the statistic columns; the
    // latter leaves the table's decimals in force on the stream, as the
    // mean and s.d. that stand there otherwise do.
    void not_available();
    void not_available_stats();
    // One real in a statistic column, at the table's decimals.
    void stat(double value);
    // Mean and s.d. of the values in the statistic columns.
    MeanSd stats(const std::vector<double>& values);
    MeanSd stats(const std::vector<int>& values);
    // A row of counts: one integer per sample, then the mean and s.d. of
    // `values`, or of the counts, with COUNT_DECIMALS (which stay in force).
    MeanSd counts(const std::vector<int>& shown, const std::vector<double>& values);
    MeanSd counts(const std::vector<int>& shown);
    // A row of values that may be missing: each value for which `shown`
    // holds is written, "N.A." otherwise; the mean and s.d. over all the
    // values are written when every value was shown and the mean is 0 or
    // more, "N.A." twice otherwise. A sample of one gene copy shows "N.A."
    // and is left out of that rule, and so is every sample not marked in
    // `taking_part` (one mark per sample). Ends the line.
    void guarded_row(const char* label, const std::vector<double>& values, bool (*shown)(double));
    void guarded_row(const char* label, const std::vector<double>& values, bool (*shown)(double),
                     const std::vector<bool>& taking_part);
    // Rows whose values stand only where `shown` holds (a locus that the
    // sample does not use, a test that did not run): each value, "N.A." in
    // the other sample columns, then the mean and s.d. over the values shown
    // (what they return), or "N.A." twice when none is.
    // Reals at the table's decimals, their mean and s.d. too.
    MeanSd shown_reals(const std::vector<double>& values, const std::vector<bool>& shown);
    // Counts as integers, then the mean and s.d. with COUNT_DECIMALS.
    MeanSd shown_counts(const std::vector<int>& values, const std::vector<bool>& shown);
    // A labelled row of shown_reals and, in a table with a total column,
    // `total`, or "N.A." without one. Ends the line.
    MeanSd shown_row(const char* label, const std::vector<double>& values,
                     const std::vector<bool>& shown, std::optional<double> total = 0.0);
    // "N.A." in the total column.
    void total_not_available();
    // The mean and s.d. of the values, as stats.
    MeanSd real_stats(const std::vector<double>& values);
    // A row of reals with their mean and s.d. Ends the line.
    MeanSd real_row(const char* label, const std::vector<double>& values);
    // A row of reals with their mean and s.d. and, in a table with a total
    // column, `total`. Ends the line.
    MeanSd plain_row(const char* label, const std::vector<double>& values, double total = 0.0);

    int line_width() const;
    std::ostream& os() { return call_.os; }
    SummaryCall& call() { return call_; }

  private:
    // One real in a statistic column with `decimals` decimals.
    void stat_with(double value, int decimals);
    // The sample columns of a row: each value where `shown` holds (as an
    // integer when `integers` is set, else at the table's decimals), "N.A."
    // elsewhere. Gives back the values shown.
    std::vector<double> shown_cells(const std::vector<double>& values,
                                    const std::vector<bool>& shown, bool integers);

    SummaryCall& call_;
    int first_width_;
    bool total_column_;
    int decimals_;
    TXmlTag element_;
    bool has_element_ = false;
};

// Whether each sample of the call holds two gene copies or more. A sample of
// one gene copy has no pair of copies: it shows "N.A." for every index that
// divides by n - 1 and stays out of the mean and s.d. of every row where it
// shows "N.A.", as a locus that a sample does not use.
std::vector<bool> with_pairs(SummaryCall& call);
// The marks with the samples of one gene copy unmarked.
std::vector<bool> and_with_pairs(SummaryCall& call, std::vector<bool> shown);
// Whether each sample of the call has gene copies compared at a locus: two
// copies or more, and a locus that it uses (PopGenetics::no_usable_locus).
// A sample without shows "N.A." for every value that rests on such
// comparisons (the mean number of pairwise differences, theta(S) and
// theta(pi), Tajima's D, Fu's Fs, the expansion fits) and stays out of the
// mean and s.d. of those rows, as a sample of one gene copy.
std::vector<bool> with_comparisons(SummaryCall& call);
// The row's mean and s.d. for the collector, which hands NOT_COMPUTED, as
// for each sample, where no sample shows a value.
MeanSd or_not_computed(const MeanSd& row, const std::vector<bool>& shown);

// The sections of the summary, in the order of writing.
void write_diversity_tables(SummaryCall& call);
void write_molecular_table(SummaryCall& call);
void write_neutrality_table(SummaryCall& call);
void write_mismatch_table(SummaryCall& call);

// Integer counts as reals, for means and the collector.
std::vector<double> as_reals(const std::vector<int>& values);
// One value per sample of the call, in collection order.
template <class Value> std::vector<double> per_sample(SummaryCall& call, Value value) {
    std::vector<double> out;
    for (int k = 0; k < call.n; ++k) {
        out.push_back(static_cast<double>(value(k)));
    }
    return out;
}
template <class Value> std::vector<int> per_sample_int(SummaryCall& call, Value value) {
    std::vector<int> out;
    for (int k = 0; k < call.n; ++k) {
        out.push_back(static_cast<int>(value(k)));
    }
    return out;
}
// Appends the values to a per-sample array of the collector.
template <class Array> void append(Array& array, const std::vector<double>& values) {
    for (double v : values) {
        (void)array.Add(v);
    }
}
// Empties a per-sample array of the collector and fills it with the values.
template <class Array> void refill(Array& array, const std::vector<double>& values) {
    array.Flush();
    append(array, values);
}
// A single number of the collector, stored only when its switch is set.
inline void store(bool on, double& into, double value) {
    if (on) {
        into = value;
    }
}
// A row's mean and s.d. into the collector, each under its switch.
inline void store(bool mean_on, double& mean, bool sd_on, double& sd, const MeanSd& row) {
    store(mean_on, mean, row.mean);
    store(sd_on, sd, row.sd);
}

} // namespace summary
