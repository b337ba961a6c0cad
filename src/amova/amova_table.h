// AMOVA_table: the results of a locus-by-locus AMOVA, one amova_results
// record per analysed locus, and the printers of the locus-by-locus part of
// the result document: the table of loci, the population-specific FST and
// FIS tables, and the global AMOVA as a weighted average over loci with its
// permutation tests and its bootstrap over loci. It owns its records; the
// printers write plain text to the stream they are given and change nothing
// but that stream's format (and, for the average, the random stream, the
// summary collector and the tree menu).
#pragma once

#include <ostream>
#include <vector>

#include "amova/amova_results.h"
#include "foundation/containers.h"

class settings;

// The rows of the average table are read through the record's fields by
// position: source k (0..3) is row k + 1's d.f., sum of squares (by kind) and
// component, source 4 the totals.
namespace amova_table_detail {
int source_df(const amova_results& r, int k);
double source_ssd(const amova_results& r, int k);
double source_sigma2(const amova_results& r, int k);
} // namespace amova_table_detail

// The values of one bootstrap percentile table: the element of the ascending
// vector at each of the 17 positions (percentage x 200), for a vector of
// 20000 values.
inline constexpr int kBootstrapReplicates = 20000;

class AMOVA_table {
  public:
    AMOVA_table();
    AMOVA_table(const AMOVA_table&) = delete;
    AMOVA_table& operator=(const AMOVA_table&) = delete;
    // Deletes every record.
    ~AMOVA_table();

    // The two header lines of the table of loci, for the design of the first
    // record; "Invalid AMOVA case" for a code outside 1..9; nothing for an
    // empty table. A P-value column follows each fixation index only when a
    // record's components were permuted.
    void print_table_header(std::ostream& out) const;
    // One row per record whose total variance exceeds 1e-17, the percentages
    // relative to the locus's own total, the P-values as in the header;
    // leaves the stream right-aligned, fixed, with the decimal point shown
    // and precision 5.
    void print_table(std::ostream& out) const;
    // Population-specific FST of every record with a positive total sum of
    // squares, absolute or relative (% of the locus FST) in columns of
    // `width`; a row holds at most the values of its own record. Requires a
    // record.
    void print_Fst_per_pop_table(std::ostream& out, int width, bool relative) const;
    // The same for the population-specific FIS; -9.99999 (no FIS) is "N.A.".
    void print_Fis_per_pop_table(std::ostream& out, int width, bool relative) const;
    // The global AMOVA as a weighted average over the loci: the design table
    // of the summed components, the average fixation indices (also handed to
    // the summary collector when it asks for them), with more than five loci
    // the anchor of `s`'s current samples and the percentiles of 20000
    // bootstrap resamplings of loci, then the significance of the averaged
    // permuted components (from the permuted sums, which the records of
    // every permuted locus added to). Nothing for an empty table.
    void print_average_loci(std::ostream& out, settings* s) const;

    double tolerance = 1e-10;                                // read by no printer
    MY_TIArrayAsVector<amova_results> locus_results{10, 10}; // owned; in locus order
    // The permuted components summed over the records, permutation by
    // permutation; the locus-by-locus driver links each record to them.
    PermutedSums permuted_sums;
    int column_width = 15;
    int precision = 4; // read by no printer
};

// The percentile lines of a bootstrap table from a vector of 20000 values
// sorted ascending: label, value and a line end for each of the 17 positions.
void print_bootstrap_percentiles(std::ostream& out, const MY_TArrayAsVector<double>& sorted);
