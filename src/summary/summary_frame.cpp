// The within-sample summary: its entry, gates and banner, the anchors of its
// tables, and the frame that every table shares.
#include <cassert>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <string>

#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "popgen/popgen.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "runenv/xml.h"
#include "samples/sample.h"
#include "summary/summary_table.h"

namespace {

// Runs the within-sample summary: it leaves early when there is nothing to write, prints the
// banner, then calls the table writers in a fixed order, handing each the same SummaryCall. Tables
// print through SummaryTable, where begin() gives the anchor and title, header() the column
// titles, and the row methods a label, one cell per sample and then the mean and s.d. Number
// formatting lives in the shared result stream, so a precision set for one cell lasts until a
// later call changes it. Samples without a value are marked in vectors of booleans, in sample
// order, which decide what shows "N.A." and what enters a mean.
constexpr const char* kSummaryPlace = "Samples::WriteSummaryStatistics()";
constexpr const char* kAnchorPlace = "Samples::print_computation_anchor()";
// Length of the '=' lines of the banner.
constexpr int BANNER_WIDTH = 80;
// Least sample column width, and what a name adds to its length.
constexpr int MIN_SAMPLE_WIDTH = 12;
constexpr int NAME_MARGIN = 2;

} // namespace

namespace summary {

PopGenetics& stats_of(Samples& samples, int k) {
    return sample_as<PopGenetics>(samples, k);
}

// The longest name plus the margin, but not below the minimum: a longest name of 7 characters
// gives 9, raised to 12, while one of 15 gives 17. Without samples the result is 12.
int sample_column_width(Samples& samples) {
    int longest = 0;
    for (int k = 0; k < samples.NbPopulations(); ++k) {
        const int len = samples[k]->pop_name().length();
        longest = len > longest ? len : longest;
    }
    const int w = longest + NAME_MARGIN;
    return w < MIN_SAMPLE_WIDTH ? MIN_SAMPLE_WIDTH : w;
}

// False marks a sample of one gene copy, which offers no pair of copies to compare.
std::vector<bool> with_pairs(SummaryCall& call) {
    std::vector<bool> pairs;
    for (int k = 0; k < call.n; ++k) {
        pairs.push_back(!stats_of(call.samples, k).one_gene_copy());
    }
    return pairs;
}

// Works on its own copy of the marks and can only turn them off, so a sample of one gene copy
// stays out whatever the caller marked. Both vectors must have one entry per sample, since one
// index runs over both.
std::vector<bool> and_with_pairs(SummaryCall& call, std::vector<bool> shown) {
    const std::vector<bool> pairs = with_pairs(call);
    assert(shown.size() == pairs.size() && "one mark per sample");
    for (std::size_t k = 0; k < shown.size(); ++k) {
        shown[k] = shown[k] && pairs[k];
    }
    return shown;
}

// One shown sample is enough to keep the row's statistics. When none is shown, the row came back
// as a default MeanSd, and NOT_COMPUTED takes its place before the values are stored.
MeanSd or_not_computed(const MeanSd& row, const std::vector<bool>& shown) {
    for (const bool s : shown) {
        if (s) {
            return row;
        }
    }
    return {NOT_COMPUTED, NOT_COMPUTED};
}

// Stricter than with_pairs(): the sample must also have a usable locus at which its copies can be
// compared.
std::vector<bool> with_comparisons(SummaryCall& call) {
    std::vector<bool> compared = with_pairs(call);
    for (int k = 0; k < call.n; ++k) {
        compared[static_cast<std::size_t>(k)] =
            compared[static_cast<std::size_t>(k)] && !stats_of(call.samples, k).no_usable_locus();
    }
    return compared;
}

std::vector<double> as_reals(const std::vector<int>& values) {
    return std::vector<double>(values.begin(), values.end());
}

SummaryTable::SummaryTable(SummaryCall& call, int first_width, bool total_column, int decimals)
    : call_(call), first_width_(first_width), total_column_(total_column), decimals_(decimals) {}

// Must add up the same widths that header() writes, or the rules will not match the columns. Three
// samples at width 12, for example, take 36 characters between the first column and the
// statistics.
int SummaryTable::line_width() const {
    return first_width_ + call_.n * call_.w + 2 * STAT_WIDTH + (total_column_ ? STAT_WIDTH : 0);
}

void SummaryTable::begin(const char* tag, const char* menu, const char* title,
                         bool title_line_end) {
    call_.samples.print_computation_anchor(2, call_.run, my_string(tag), my_string(menu));
    const std::string text(title);
    os() << "\n" << std::string(text.size(), '-') << "\n" << text;
    // A table that goes on with open_element() leaves the title line open here, because that call
    // ends it.
    if (title_line_end) {
        os() << "\n";
    }
}

void SummaryTable::open_element(const char* element, const char* value, bool line_end) {
    // Kept as a member so that close_element() writes the closing tag of the same element.
    element_ = TXmlTag(my_string(element), my_string("samp"), my_string(value));
    has_element_ = true;
    if (xmlOutput) {
        os() << element_.open();
        if (line_end) {
            os() << "\n";
        }
    } else {
        os() << "\n";
    }
}

void SummaryTable::close_element() {
    if (xmlOutput && has_element_) {
        os() << element_.close() << "\n";
    }
}

void SummaryTable::rule() {
    Samples::printLine(os(), line_width());
}

void SummaryTable::header(const char* first_title, const char* total_title) {
    std::ostream& out = os();
    out.setf(std::ios::right);
    // A width holds for the next output only, so it is set again before each title.
    out << std::setw(first_width_) << first_title;
    for (int k = 0; k < call_.n; ++k) {
        out << std::setw(call_.w) << as_text(call_.samples[k]->pop_name());
    }
    out << std::setw(STAT_WIDTH) << "Mean" << std::setw(STAT_WIDTH) << "s.d.";
    if (total_column_ && total_title != nullptr) {
        out << std::setw(STAT_WIDTH) << total_title;
    }
    out << "\n";
    rule();
}

void SummaryTable::label(const char* text) {
    os() << std::setw(first_width_) << text;
}

void SummaryTable::locus(int l) {
    // Loci are numbered from 0 in the code and from 1 in the table.
    os() << column(l + 1, LOCUS_WIDTH);
}

void SummaryTable::real(double value) {
    // Set for each cell, because a count's mean or s.d. may have left another precision on the
    // stream.
    os().precision(decimals_);
    os() << column(value, call_.w);
}

void SummaryTable::reals(const std::vector<double>& values) {
    for (double v : values) {
        real(v);
    }
}

void SummaryTable::integers(const std::vector<int>& values) {
    for (int v : values) {
        os() << column(v, call_.w);
    }
}

void SummaryTable::not_available() {
    os() << std::setw(call_.w) << NOT_AVAILABLE;
}

void SummaryTable::not_available_stats() {
    os() << std::setw(STAT_WIDTH) << NOT_AVAILABLE << std::setw(STAT_WIDTH) << NOT_AVAILABLE;
    // What follows the table finds the stream as after a mean and s.d.
    os().precision(decimals_);
}

void SummaryTable::total_not_available() {
    os() << std::setw(STAT_WIDTH) << NOT_AVAILABLE;
}

void SummaryTable::stat_with(double value, int decimals) {
    os().precision(decimals);
    os() << column(value, STAT_WIDTH);
}

void SummaryTable::stat(double value) {
    stat_with(value, decimals_);
}

MeanSd SummaryTable::stats(const std::vector<double>& values) {
    const MeanSd r = mean_sd(values);
    stat(r.mean);
    stat(r.sd);
    return r;
}

MeanSd SummaryTable::stats(const std::vector<int>& values) {
    return stats(as_reals(values));
}

// The cells come from one vector and the statistics from the other, so the two may differ.
MeanSd SummaryTable::counts(const std::vector<int>& shown, const std::vector<double>& values) {
    integers(shown);
    const MeanSd r = mean_sd(values);
    stat_with(r.mean, COUNT_DECIMALS);
    stat_with(r.sd, COUNT_DECIMALS);
    return r;
}

MeanSd SummaryTable::counts(const std::vector<int>& shown) {
    return counts(shown, as_reals(shown));
}

void SummaryTable::guarded_row(const char* text, const std::vector<double>& values,
                               bool (*shown)(double)) {
    guarded_row(text, values, shown, with_pairs(call_));
}

// Two kinds of "N.A." behave differently here. A sample that takes no part is just left out of the
// mean, but a participant whose value fails the test removes the mean and s.d. of the whole row.
// With a test for values of at least 0, the values 2, 4 and -1 give no mean if all take part, and
// a mean of 3 if the third does not.
void SummaryTable::guarded_row(const char* text, const std::vector<double>& values,
                               bool (*shown)(double), const std::vector<bool>& taking_part) {
    label(text);
    const std::vector<bool> pairs = and_with_pairs(call_, taking_part);
    bool marked = false;
    std::vector<double> counted;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double v = values[k];
        if (!pairs[k]) {
            not_available();
        } else if (shown(v)) {
            real(v);
            counted.push_back(v);
        } else {
            not_available();
            marked = true;
        }
    }
    // The empty case is tested before any mean is taken. A negative or NaN mean also fails the
    // comparison and shows "N.A.".
    if (!marked && !counted.empty() && mean_sd(counted).mean >= 0.0) {
        (void)real_stats(counted);
    } else {
        not_available_stats();
    }
    os() << "\n";
}

// Writes the cells and returns the values shown, in order, so that the caller's statistics rest on
// exactly what the reader sees.
std::vector<double> SummaryTable::shown_cells(const std::vector<double>& values,
                                              const std::vector<bool>& shown, bool integers) {
    assert(values.size() == shown.size() && "one mark per value");
    std::vector<double> kept;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!shown[k]) {
            not_available();
            continue;
        }
        kept.push_back(values[k]);
        if (integers) {
            // The counts were widened from int by shown_counts(), so the cast gives back the same
            // number.
            os() << column(static_cast<int>(values[k]), call_.w);
        } else {
            real(values[k]);
        }
    }
    return kept;
}

// Unlike guarded_row(), a hidden value never suppresses the statistics of the others: 2, 4 and a
// hidden cell still give a mean of 3.
MeanSd SummaryTable::shown_reals(const std::vector<double>& values,
                                 const std::vector<bool>& shown) {
    const std::vector<double> kept = shown_cells(values, shown, false);
    if (kept.empty()) {
        not_available_stats();
        return {};
    }
    return stats(kept);
}

MeanSd SummaryTable::shown_counts(const std::vector<int>& values, const std::vector<bool>& shown) {
    const std::vector<double> kept = shown_cells(as_reals(values), shown, true);
    if (kept.empty()) {
        not_available_stats();
        return {};
    }
    const MeanSd r = mean_sd(kept);
    stat_with(r.mean, COUNT_DECIMALS);
    stat_with(r.sd, COUNT_DECIMALS);
    return r;
}

// The total matters only in a table with a total column, where a missing one shows "N.A." to keep
// the columns filled.
MeanSd SummaryTable::shown_row(const char* text, const std::vector<double>& values,
                               const std::vector<bool>& shown, std::optional<double> total) {
    label(text);
    const MeanSd r = shown_reals(values, shown);
    if (total_column_) {
        if (total.has_value()) {
            stat(*total);
        } else {
            total_not_available();
        }
    }
    os() << "\n";
    return r;
}

MeanSd SummaryTable::real_stats(const std::vector<double>& values) {
    return stats(values);
}

// Shows and averages all values without any marks, so the caller must pass only rows in which
// every sample has a value.
MeanSd SummaryTable::plain_row(const char* text, const std::vector<double>& values, double total) {
    label(text);
    reals(values);
    const MeanSd r = stats(values);
    if (total_column_) {
        stat(total);
    }
    os() << "\n";
    return r;
}

MeanSd SummaryTable::real_row(const char* text, const std::vector<double>& values) {
    label(text);
    reals(values);
    const MeanSd r = real_stats(values);
    os() << "\n";
    return r;
}

} // namespace summary

void Samples::printLine(std::ostream& os, int count) {
    // A negative count must not reach the cast, which would turn it into a huge length. Zero or
    // less writes just the line end.
    if (count > 0) {
        os << std::string(static_cast<std::size_t>(count), '-');
    }
    os << "\n";
}

void Samples::print_computation_anchor(int level, settings& s, my_string const& tag,
                                       my_string const& title) {
    assert(s.ofs() != nullptr && "the result document must be open");
    {
        // The menu file is opened again for each line: one that cannot be
        // opened loses its line, which is said once per line.
        std::ofstream js;
        (void)open_append_file_or_warn(js, s.get_js_file().c_str(), kAnchorPlace);
    }
    // The tag "mismatch" becomes "_comp_sum_mismatch", or "_gr_comp_sum_mismatch" for pooled
    // groups, which keeps the entries of the two summaries apart.
    my_string suffix("_");
    suffix += pooled_groups ? "gr_comp_sum_" : "comp_sum_";
    suffix += tag;
    print_js_doc_entry(s, level, suffix.c_str(), title.c_str());
}

void Samples::WriteSummaryStatistics(settings& s) {
    // Without a result document (a pass run for its side effects only)
    // there is nothing to write the tables to.
    if (s.check_intrap_pop_task() == 0 || NbPopulations() == 0 || s.ofs() == nullptr) {
        return;
    }
    {
        // The inner block closes the menu file before the tables start, as each table's anchor
        // opens it again. If it cannot be opened, the menu entry is lost but the tables are still
        // written.
        std::ofstream js;
        if (open_append_file_or_warn(js, s.get_js_file().c_str(), kSummaryPlace)) {
            TJSOut(js).aux(2, pooled_groups ? "Within-groups summary" : "Within-samples summary",
                           "");
        }
    }
    std::ostream& os = *s.ofs();
    // The sample count and column width are worked out once here, so the tables of one summary
    // line up with each other.
    summary::SummaryCall call{
        *this, s, os, SumStat, NbPopulations(), summary::sample_column_width(*this)};
    const std::string banner(BANNER_WIDTH, '=');
    os << "\n\n"
       << banner << "\n"
       << (pooled_groups ? "== Summary of computations done within groups\n"
                         : "== Summary of computations done within populations\n")
       << banner << "\n";

    // Recessive alleles estimated by EM switch off both this block and the molecular table, even
    // when their task bits are set.
    if ((s.TaskNumber & TASK_STANDARD_INDICES) != 0 && s.RecessiveAllelesEM == 0) {
        if (s.ComputeAllAlleleFreqs != 0) {
            computeAndOutputAlleFreqPerPop(s);
        }
        summary::write_diversity_tables(call);
    }
    if ((s.TaskNumber & TASK_MOLECULAR_DIVERSITY) != 0 && s.RecessiveAllelesEM == 0 &&
        s.get_data_type() != MICROSAT && s.get_data_type() != STANDARD) {
        summary::write_molecular_table(call);
    }
    // These two are called without a test because they check their own task bits and data types,
    // and return before printing a title when they do not apply.
    summary::write_neutrality_table(call);
    summary::write_mismatch_table(call);
}
