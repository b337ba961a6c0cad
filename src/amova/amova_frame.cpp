// The frame shared by the AMOVA designs: permutation plan, test tallies,
// histograms of the null distributions, the printed pieces of the AMOVA
// section, and the Amova members that run a test and end it (progress and
// stop, storage of the permuted values, null-distribution file, significance
// lines, P-value of the record, batch line).
#include "amova/amova_frame.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <iomanip>
#include <new>
#include <string>

#include "amova/amova.h"
#include "amova/amova_nullfiles.h"
#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "runenv/glbobj.h"
#include "runenv/html_out.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"

namespace {

constexpr const char* kPermutePlace = "AMOVA::..__PERMUTE";
// The observed cells of a line of "amovares.sum": four d.f., four
// components, four fixation indices.
constexpr std::size_t kObservedCells = 12;

const std::string kRule(70, '-');

} // namespace

// Width and precision are left to the caller. A setw lasts for the next item only, while a
// setprecision stays on the stream, so a cell that needs another precision has to set it itself.
std::ostream& numbers(std::ostream& out) {
    return out << std::setiosflags(std::ios::fixed | std::ios::showpoint | std::ios::right);
}

// Converting a NaN or an out-of-range double to int is undefined in C++, so those cases are
// settled before the cast. The cast drops the fraction: 59.9 gives 59, -2.7 gives -2, and 3e9
// gives INT_MAX.
int whole(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    if (x >= 2147483647.0) {
        return INT_MAX;
    }
    if (x <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(x);
}

// ---- Permutation plan and tallies ----

PermutationPlan plan_permutations(int requested) {
    PermutationPlan plan;
    // Leaving here keeps every field at 0, and the count of 0 tells store_and_plan that there is
    // no test. It also keeps k at 1 or more below, so the divisions by k are defined.
    if (requested <= 0) {
        return plan;
    }
    const int k = static_cast<int>(std::sqrt(static_cast<double>(requested)));
    // The product is formed in long long because it can pass INT_MAX before it is checked. A
    // request of 1000 gives k = 31 and 31 * (32 + 1) = 1023; a perfect square grows too, 100
    // giving 10 * 11 = 110. The count is thus a multiple of k and above the request.
    const long long count = static_cast<long long>(k) * (requested / k + 1);
    if (count > INT_MAX) {
        plan.too_many = true;
        return plan;
    }
    plan.count = static_cast<int>(count);
    plan.blocks = k;
    // Exact, since count was built as a multiple of k: 1023 / 31 = 33.
    plan.block_size = plan.count / k;
    // Taken from the rounded count, not the request: 1023 has a truncated root of 31, held to 20,
    // while 110 gives 10 classes. The lower limit of 3 is the least that NullHistogram accepts.
    plan.classes = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(plan.count))), 3, 20);
    return plan;
}

// At least one block is allocated even for an empty plan, but add() takes r modulo plan.blocks and
// the P-values divide by plan.count. A tally is therefore for use only with a plan whose count is
// above 0.
PermutationTally::PermutationTally(const PermutationPlan& plan, double observed, TestSide side)
    : plan_(plan), observed_(observed), side_(side),
      blocks_(static_cast<std::size_t>(plan.blocks > 0 ? plan.blocks : 1), 0.0f) {}

// Divides by the planned count, not by the number of values added, so the result is the P-value
// only after all planned permutations have been tallied.
double PermutationTally::p_value() const {
    return static_cast<double>(equal_ + beyond_) / plan_.count;
}

float PermutationTally::p() const {
    return static_cast<float>(equal_ + beyond_) / static_cast<float>(plan_.count);
}

float PermutationTally::sd() const {
    const int k = plan_.blocks;
    // One block has no spread to measure, and the divisor (k - 1) * k below would be 0.
    if (k <= 1) {
        return 0.0f;
    }
    const float p_all = p();
    const auto b = static_cast<float>(plan_.block_size);
    float sum = 0.0f;
    for (const float tally : blocks_) {
        const float d = tally / b - p_all;
        sum += d * d;
    }
    // This is the standard error of the mean of the k block hit rates. With two blocks of 3
    // permutations and tallies of 1 and 2, p is 0.5, the deviations are -1/6 and 1/6, the sum is
    // 1/18, and the root of (1/18) / 2 is 1/6.
    return std::sqrt(sum / static_cast<float>((k - 1) * k));
}

// Follows the same steps as sd(), but the centre is the caller's p instead of the mean hit rate of
// the blocks, and the arithmetic stays in double.
double PermutationTally::sd_about(double p) const {
    const int k = plan_.blocks;
    if (k <= 1) {
        return 0.0;
    }
    double sum = 0.0;
    for (const float tally : blocks_) {
        const double d = static_cast<double>(tally) / plan_.block_size - p;
        sum += d * d;
    }
    return std::sqrt(sum / (static_cast<double>(k - 1) * k));
}

// ---- Histograms ----

NullHistogram::NullHistogram(const std::vector<double>& sorted, int classes)
    : bounds_(static_cast<std::size_t>(classes), 0.0f),
      counts_(static_cast<std::size_t>(classes), 0) {
    // The front and back are read next, and the step divides by classes - 2, so empty input or
    // fewer than three classes leaves all bounds and counts at 0.
    if (sorted.empty() || classes < 3) {
        return;
    }
    const double smallest = sorted.front();
    const double largest = sorted.back();
    // Dividing by classes - 2 puts the lower bound of class c - 2 at the largest value. Values
    // from 0 to 8 in 6 classes have a step of 2 and bounds 0, 2, 4, 6, 8, 10, so 8 itself falls
    // into class 4.
    const double step = (largest - smallest) / (classes - 2);
    for (int j = 0; j < classes; ++j) {
        bounds_[static_cast<std::size_t>(j)] = static_cast<float>(j * step + smallest);
    }
    // With all values equal, every bound is the same and the walk below would carry them all to
    // the last counted class; they are put into class 0 instead.
    if (step == 0.0) {
        counts_[0] = static_cast<int>(sorted.size());
        return;
    }
    // The values ascend, and so do their single-precision roundings: each
    // goes to the last class whose lower bound it reaches, the largest to
    // the last counted class whatever its bound rounded to.
    const int last = classes - 2;
    // The class index is kept from one value to the next and only moves up, so the values are
    // binned in a single pass. This holds only for ascending input; an unsorted value below its
    // predecessor would be counted too high.
    int j = 0;
    for (const double v : sorted) {
        const auto x = static_cast<float>(v);
        while (j < last && x >= bounds_[static_cast<std::size_t>(j + 1)]) {
            ++j;
        }
        if (v == largest) {
            j = last;
        }
        ++counts_[static_cast<std::size_t>(j)];
    }
}

float NullHistogram::middle(int j) const {
    return bounds_[static_cast<std::size_t>(j)] + 0.5f * (bounds_[1] - bounds_[0]);
}

void print_null_histograms(std::ostream& out, const std::vector<HistogramColumn>& columns,
                           ObservedLine observed) {
    out << "\n\nHistogram of variance components null distributions\n"
        << std::string(51, '=') << "\n"
        << std::endl;
    out << std::setiosflags(std::ios::right);
    for (const HistogramColumn& column : columns) {
        out << std::setw(10) << " " << std::setw(10) << column.label;
    }
    out << std::endl;
    // The number of rows comes from the first column, so all histograms passed in must have the
    // same number of classes. Without columns no row is printed.
    const int classes = columns.empty() ? 0 : columns.front().histogram->classes();
    for (int j = 0; j < classes; ++j) {
        for (const HistogramColumn& c : columns) {
            out << column(c.histogram->middle(j), 10) << column(c.histogram->count(j), 10);
        }
        out << std::endl;
    }
    out << "\nObserved  values:"
        << "\n-----------------";
    // The precision of 8 outlasts this function in the wide form and is set back to 5 in the plain
    // one, which affects any later number that sets no precision of its own.
    const bool wide = observed == ObservedLine::WideKeepingPrecision;
    for (const HistogramColumn& column : columns) {
        out << "\n"
            << column.label << " : " << numbers << std::setw(wide ? 12 : 0) << std::setprecision(8)
            << column.observed;
    }
    if (!wide) {
        out << std::setprecision(5);
    }
    out << std::endl;
}

// ---- Printed pieces of the section ----

void print_amova_table(std::fstream& out, const std::vector<AmovaTableRow>& rows, int total_df,
                       double ssd_total, double sigma_total) {
    out << "\n--------------------------\n"
        << "AMOVA design and results :\n"
        << "--------------------------\n\n";
    References(out, "AMOVA_1992", 0);
    References(out, "FST_variance_components_1984", 1);
    References(out, "genetic_data_analysis_1996", 2);
    out << kRule << "\n"
        << " Source of                  Sum of      Variance         Percentage\n"
        << " variation      d.f.        squares     components       of variation\n"
        << kRule << "\n";
    // The percentage divides by sigma_total, so the caller must pass a nonzero total; the
    // gene-copy designs replace a zero one by 1e-18 beforehand. A negative component gives a
    // negative percentage.
    for (const AmovaTableRow& row : rows) {
        out << row.source << numbers << column(row.df, row.df_width) << numbers
            << std::setprecision(3) << column(row.ssd, 15) << numbers << std::setprecision(5)
            << column(row.sigma, 15) << row.component << numbers << std::setprecision(2)
            << column(100.0 * (row.sigma / sigma_total), 17) << row.tail;
    }
    out << kRule << "\n"
        << " Total" << numbers << column(total_df, 13) << numbers << std::setprecision(3)
        << column(ssd_total, 15) << numbers << std::setprecision(5) << column(sigma_total, 15)
        << "\n"
        << kRule << "\n";
}

void print_fixation_indices(std::ostream& out,
                            const std::vector<std::pair<const char*, double>>& indices) {
    out << " Fixation Indices\n";
    for (const auto& [name, value] : indices) {
        out << "      " << name << " : " << numbers << std::setw(12) << std::setprecision(5)
            << value << "\n";
    }
    out << kRule << std::endl;
}

void print_significance_heading(std::ostream& out, int count) {
    out << "\nSignificance tests (" << count << " permutations)\n"
        << "------------------\n\n";
}

// The share beyond and the share equal are printed apart, and the P-value is their sum. The count
// has to be the plan's own, or the two shares would not add up to tally.p().
void print_significance(std::ostream& out, const char* label, const PermutationTally& tally,
                        int count) {
    out << label << numbers << std::setw(8) << std::setprecision(5)
        << static_cast<double>(tally.beyond()) / count << std::endl;
    out << "             P(rand. value = obs. value)  = " << numbers << std::setw(8)
        << std::setprecision(5) << static_cast<double>(tally.equal()) / count << std::endl;
    out << "                                  P-value = " << numbers << std::setw(8)
        << std::setprecision(5) << tally.p() << "+-" << tally.sd() << "\n\n";
}

int population_name_width(int longest_name) {
    return std::max(longest_name + 2, 10);
}

// ---- Amova members of the frame ----

void Amova::print_amova_anchor(int level, settings& s, const my_string& tag,
                               const my_string& title) {
    const my_string suffix = my_string("_amova_") + tag;
    print_js_doc_entry(s, level, suffix.c_str(), title.c_str());
}

// Adds the units to the work already recorded, refreshes the progress message, and then reads the
// stop flag. False means that a stop was requested.
bool Amova::permutation_checkpoint(float units) const {
    settings& s = *run_settings;
    s.set_work_done(static_cast<float>(s.work_done()) + units);
    s.print_message();
    return s.is_stop() == 0;
}

bool Amova::stopped() const {
    return run_is_stopped(run_settings);
}

bool Amova::keeps_null_distribution() const {
    return run_settings->KeepNullDistrib != 0;
}

// Running out of memory is turned into a return value here, so the exception does not leave
// through the permutation loop. The caller decides how to report it.
bool Amova::keep_value(ComponentTest& t, double v) {
    try {
        t.values.push_back(v);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Amova::report_no_room() {
    E.report(ERROR, kPermutePlace, MessageCode::NOT_ENOUGH_MEMORY);
}

bool Amova::permutable(const char* place, const PermutationPlan& plan) const {
    // Besides an oversized plan, this refuses sizes at the int limit. whole() caps at INT_MAX, so
    // a count of gene copies there could no longer be told from a larger one.
    if (plan.too_many || num_gene_copies >= 2147483647.0 || dist_mat->dimension() == INT_MAX) {
        E.report(ERROR, place, MessageCode::TOO_MANY_ELEMENTS_TO_PERMUTE_DISTANCE_MATRIX);
        return false;
    }
    return true;
}

void Amova::conclude_test(ComponentTest& t, const TestText& text, std::clock_t start, bool first,
                          MY_TIArrayAsVector<FloatsAndPops>* groupings) {
    settings& s = *run_settings;
    // The sort puts the values in the order NullHistogram needs, and loses their permutation
    // order. Anything paired with a value by permutation number, such as the groupings, must be
    // built before this call.
    std::sort(t.values.begin(), t.values.end());
    const long elapsed = toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start));
    // Without a file name only the file is left out: the test stands.
    if (s.get_null_distrib_file(t.which).length() == 0) {
        static constexpr MessageCode kMissing[4] = {
            MessageCode::MISSING_FILE_VAR_A_NULL_DISTRIBUTION,
            MessageCode::MISSING_FILE_VAR_B_NULL_DISTRIBUTION,
            MessageCode::MISSING_FILE_VAR_C_NULL_DISTRIBUTION,
            MessageCode::MISSING_FILE_VAR_D_NULL_DISTRIBUTION};
        // The component number selects the message, so which must lie within 0 to 3.
        E.report(static_cast<ErrorType>(text.missing_kind), text.place, kMissing[t.which]);
    } else if (keeps_null_distribution()) {
        (void)write_null_distribution(t.which, t.values.data(), static_cast<int>(t.values.size()),
                                      groupings, elapsed);
    }
    // The heading is printed once, by the test passed with first set. num_permutations equals the
    // plan's count by now, because store_and_plan has overwritten the requested number.
    if (print_output != 0) {
        std::fstream& out = *s.ofs();
        if (first) {
            print_significance_heading(out, num_permutations);
        }
        print_significance(out, text.label, t.tally, num_permutations);
    }
    // The slot follows the fixation index and not the component: in the design with groups, Va
    // goes to slot 2 (FCT) and Vc to slot 0 (FST).
    results->p_value[text.p_slot] = t.tally.p_value();
}

void Amova::write_batch_observed(const std::array<int, 4>& dfs, const std::array<double, 4>& v,
                                 const std::array<double, 4>& f) {
    // Does nothing without an open line and its stream, so the designs can call it without
    // checking whether a batch file is being written.
    if (!batch_line_open || ofs_amova_res == nullptr) {
        return;
    }
    std::ofstream& out = *ofs_amova_res;
    out << dfs[0];
    for (std::size_t i = 1; i < 4; ++i) {
        out << "\t" << dfs[i];
    }
    for (const double x : v) {
        out << "\t" << x;
    }
    for (const double x : f) {
        out << "\t" << x;
    }
    // Records how far the line has come, so that move_to_batch_cell can work out the tabs still
    // needed before the next cell.
    batch_cell = kObservedCells;
}

// Writes one tab for each cell skipped. The difference is unsigned, so a target before the current
// cell would wrap to a huge string length; the stream must also be there, which the caller checks.
void Amova::move_to_batch_cell(std::size_t cell) {
    assert(cell >= batch_cell && "the cells of a line are written in order");
    *ofs_amova_res << std::string(cell - batch_cell, '\t');
    batch_cell = cell;
}

// The P-values are expected in component order, Va first, with 0 for components the design lacks.
// The line is ended even when nothing was written here.
void Amova::end_batch_line_with_tests(const std::array<double, 4>& p) {
    if (batch_line_open && ofs_amova_res != nullptr) {
        std::ofstream& out = *ofs_amova_res;
        // A line without its observed part leaves those twelve cells empty.
        move_to_batch_cell(kBatchCountCell);
        out << num_permutations;
        for (const double x : p) {
            out << "\t" << x;
        }
        batch_cell += p.size();
    }
    end_amova_batch_line();
}

// Without groups only FST is marked as present; the FSC and FCT entries are left as they were, so
// the zeros passed for them are not stored.
void Amova::collect_fixation_indices(double fixation_st, double fixation_sc, double fixation_ct,
                                     bool groups) {
    if (!SumStat.globalFstat) {
        return;
    }
    SumStat.hasFST = true;
    SumStat.valFST = fixation_st;
    if (groups) {
        SumStat.hasFSC = true;
        SumStat.valFSC = fixation_sc;
        SumStat.hasFCT = true;
        SumStat.valFCT = fixation_ct;
    }
}

void Amova::collect_fixation_index_fis(double fixation_is) {
    if (SumStat.globalFstat) {
        SumStat.hasFIS = true;
        SumStat.valFIS = fixation_is;
    }
}

void Amova::collect_fixation_index_fit(double fixation_it) {
    if (SumStat.globalFstat) {
        SumStat.hasFIT = true;
        SumStat.valFIT = fixation_it;
    }
}

// Stores the observed results, then decides whether tests follow. The return value is -1 to go on
// with the tests, 1 when the design is complete without them, and 0 when the permutations are
// refused. Callers return any value of 0 or more as their own result.
int Amova::store_and_plan(const char* place, int total_df, const double* pop_fst,
                          const double* pop_fis, PermutationPlan& plan) {
    results->set_amova_results(df[0], ssd_among_groups, sigma2[0], df[1], ssd_among_pops, sigma2[1],
                               df[2], ssd_within_pops, sigma2[2], df[3], ssd_within_indiv,
                               sigma2[3], total_df, ssd_total, sigma2_total, fst, fsc, fct, fit,
                               fis, 0.0, 0.0, 0.0, 0.0, 0.0, pop_fst, pop_fis, nullptr,
                               static_cast<int>(pops.size()));
    plan = plan_permutations(num_permutations);
    // A too large plan also has a count of 0, so the flag is checked as well; otherwise an
    // overflow would pass for a run without tests.
    if (plan.count == 0 && !plan.too_many) {
        end_amova_batch_line();
        return 1;
    }
    if (!permutable(place, plan)) {
        return 0;
    }
    // From here on the rounded count replaces the request, so the printed heading, the shares and
    // the batch line agree with the tallies.
    num_permutations = plan.count;
    return -1;
}

// Has to come after conclude_test for every test passed in, because NullHistogram expects the
// values sorted. Returns true when there is nothing to print and false only when memory runs out.
bool Amova::print_test_histograms(const char* place, const std::vector<const ComponentTest*>& tests,
                                  ObservedLine observed) {
    if (run_settings->KeepNullDistrib == 0 || tests.empty()) {
        return true;
    }
    static constexpr const char* kLabels[4] = {"Va", "Vb", "Vc", "Vd"};
    // c = trunc(sqrt(count)) within 3 .. 20, as the plan of the tests.
    const int classes = std::clamp(
        static_cast<int>(std::sqrt(static_cast<double>(tests.front()->values.size()))), 3, 20);
    std::vector<NullHistogram> histograms;
    try {
        histograms.reserve(tests.size());
        for (const ComponentTest* t : tests) {
            histograms.emplace_back(t->values, classes);
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
        return false;
    }
    std::vector<HistogramColumn> columns;
    // The columns point into the histograms vector, so they are filled only after it is complete;
    // adding a histogram later could move the elements and leave the pointers dangling.
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const int which = tests[i]->which;
        columns.push_back({kLabels[which], &histograms[i], sigma2[which]});
    }
    print_null_histograms(*run_settings->ofs(), columns, observed);
    return true;
}
