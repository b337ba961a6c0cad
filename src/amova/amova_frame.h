// The frame that every AMOVA design shares around its own sums: how many
// permutations a test runs and how they are cut into blocks for the standard
// deviation of the P-value, the tally of one test, the histogram of a null
// distribution, and the printed pieces of the AMOVA section (the table of
// variance components, the fixation indices, the significance lines and the
// histogram). The designs themselves are Amova members (amova_haplotypes.cpp
// and the individual-level designs); what needs the run's state (progress,
// stop flag, record, batch line, null-distribution files) is an Amova member
// too, declared in amova.h.
#pragma once

#include <cstddef>
#include <fstream>
#include <ostream>
#include <utility>
#include <vector>

// Sets the fixed, showpoint and right flags that every number of the AMOVA
// section is written with; they stay set on the stream.
std::ostream& numbers(std::ostream& out);

// trunc(x) as an int, held to the int range (0 for NaN).
int whole(double x);

// The permutations of one test. A requested count n is rounded up to
// k (n / k + 1), k the truncated square root of n, so that k blocks of b
// permutations each give the standard deviation of the P-value.
struct PermutationPlan {
    int count = 0;      // permutations per test; 0: no test
    int blocks = 0;     // k
    int block_size = 0; // b = count / k
    int classes = 0;    // classes of the histogram: trunc(sqrt(count)) within 3 .. 20
    // The rounded count would exceed the largest int: no test can run.
    bool too_many = false;
};

// The plan for `requested` permutations; a count of 0 (no test) for a
// request of 0 or less.
[[nodiscard]] PermutationPlan plan_permutations(int requested);

// Which permuted values count against the observed one besides the equal
// ones: those above it or those below it.
enum class TestSide { Above, Below };

// The counts of one permutation test. A permuted value within 1e-10 of the
// observed one is equal, never beyond; either way it adds 1 to the tally of
// its block (permutation r falls into block r mod k).
class PermutationTally {
  public:
    PermutationTally(const PermutationPlan& plan, double observed, TestSide side);

    void add(int r, double v) {
        if (abs_value(v - observed_) < 1e-10) {
            ++equal_;
        } else if (side_ == TestSide::Above ? v > observed_ : v < observed_) {
            ++beyond_;
        } else {
            return;
        }
        blocks_[static_cast<std::size_t>(r % plan_.blocks)] += 1.0f;
    }

    int equal() const { return equal_; }
    int beyond() const { return beyond_; }
    // (equal + beyond) / count in double precision, as the record keeps it.
    double p_value() const;
    // The same in single precision, as it is printed.
    float p() const;
    // Standard deviation of the P-value over the k blocks, in single
    // precision; 0 with one block.
    float sd() const;
    // The standard deviation over the k blocks of a P-value p counted
    // otherwise (the block hit rates about p), in double precision; 0 with
    // one block.
    double sd_about(double p) const;

  private:
    static double abs_value(double x) { return x < 0.0 ? -x : x; }
    PermutationPlan plan_;
    double observed_;
    TestSide side_;
    int equal_ = 0;
    int beyond_ = 0;
    std::vector<float> blocks_; // k tallies
};

// The histogram of a null distribution: c classes between the smallest and
// the largest permuted value, of step (largest - smallest) / (c - 2); class
// bounds in single precision. Every value is counted in exactly one of the
// classes 0 to c - 2 (the values are compared in single precision too, the
// largest falls into class c - 2, and with a step of 0 every value falls into
// class 0); class c - 1 stays empty.
class NullHistogram {
  public:
    NullHistogram() = default;
    // `sorted` ascending; c >= 3.
    NullHistogram(const std::vector<double>& sorted, int classes);

    int classes() const { return static_cast<int>(counts_.size()); }
    float bound(int j) const { return bounds_[static_cast<std::size_t>(j)]; }
    int count(int j) const { return counts_[static_cast<std::size_t>(j)]; }
    // bound j + half a step, in single precision.
    float middle(int j) const;

  private:
    std::vector<float> bounds_;
    std::vector<int> counts_;
};

// One column of the printed histograms: its label ("Va"), its histogram and
// the observed component.
struct HistogramColumn {
    const char* label;
    const NullHistogram* histogram;
    double observed;
};

// How the observed values close the histogram: with 8 decimals and the
// precision set back to 5, or (the design of one population of individuals)
// right-aligned in 12 characters with the precision of 8 left on the stream.
enum class ObservedLine { Plain, WideKeepingPrecision };

// "Histogram of variance components null distributions": per class the
// middle of every column (in the stream's current number format) and its
// count, then the observed values.
void print_null_histograms(std::ostream& out, const std::vector<HistogramColumn>& columns,
                           ObservedLine observed = ObservedLine::Plain);

// One source of variation of the AMOVA table.
struct AmovaTableRow {
    const char* source; // the label lines, e.g. " Among\n populations"
    int df_width;       // width of the d.f. field after the label
    int df;
    double ssd;
    double sigma;
    const char* component; // " Va"
    const char* tail;      // "\n\n" between rows, "\n" after the last
};

// The head of the AMOVA results ("AMOVA design and results :"), the three
// AMOVA citations, the table of the rows with their percentages of
// `sigma_total`, and the total row; ends after the rule below the total.
void print_amova_table(std::fstream& out, const std::vector<AmovaTableRow>& rows, int total_df,
                       double ssd_total, double sigma_total);

// " Fixation Indices" and one line per index ("      FSC : " and the value),
// then the closing rule.
void print_fixation_indices(std::ostream& out,
                            const std::vector<std::pair<const char*, double>>& indices);

// "Significance tests (count permutations)" and its underline.
void print_significance_heading(std::ostream& out, int count);

// The three lines of one test: `label` with the share of the values beyond
// the observed one, the share of equal values, and the P-value with its
// standard deviation.
void print_significance(std::ostream& out, const char* label, const PermutationTally& tally,
                        int count);

// The width of the name column of the tables of population-specific
// indices: the longest name + 2, at least 10.
int population_name_width(int longest_name);

// One permutation test of a design: the tested component (0 Va, 1 Vb, 2 Vc,
// 3 Vd: the record's count and the null-distribution file it goes to), its
// tally and, while KeepNullDistrib asks for the null distribution, its
// permuted values (in permutation order, sorted once the test is over).
struct ComponentTest {
    ComponentTest(int component, const PermutationPlan& plan, double observed, TestSide side)
        : which(component), tally(plan, observed, side) {}
    int which;
    PermutationTally tally;
    std::vector<double> values;
};

// What a design prints and stores for one of its tests: the place (and
// kind) of its report of a missing null-distribution file name, the first
// significance line's label and the record's P-value slot (0 FST, 1 FSC,
// 2 FCT, 3 FIT, 4 FIS).
struct TestText {
    const char* place;
    const char* label;
    int p_slot;
    // The kind of the missing-file-name report (an ErrorType).
    int missing_kind = 0; // WARNING
};
