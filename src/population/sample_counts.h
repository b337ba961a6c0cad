// The counts of a sample's data entries, shared by the block readers of the
// line form and the stream readers of the keyword form: how the frequency of
// an entry becomes its count, and the checks of the sums at the end of the
// data against the sample size given. Free functions; they own nothing.
#pragma once

#include "foundation/cstring.h"
#include "foundation/errors.h"

// The Frequency kind of relative frequencies (absolute counts are 0).
inline constexpr int RELATIVE_FREQUENCIES = 1;

// The most gene copies that an entry's count, a sample's sum of counts, a
// haplotype's count over the samples or a project's samples together may
// reach: the range of a count (an int). Readers refuse what passes it.
inline constexpr double MAX_GENE_COPIES = 2147483647.0;

// The count of an entry whose frequency is `value`: an absolute count as it
// stands, or a relative frequency times `size` (the sample size given),
// rounded to the nearest whole number. False when the count lies beyond the
// range of a count (an int); `count` is then unchanged.
[[nodiscard]] bool entry_count(double value, bool relative, double size, double& count);

// The integer part of a number (toward zero) as text, for any double.
my_string whole_text(double x);

// The refusals of counts past MAX_GENE_COPIES, said in the log (with the
// line of the entry) and reported from `place` with code 179, with `detail`
// when it is not empty: the sample that counts too many gene copies with the
// entry `id` (of the kind `entry`, "haplotype", "genotype" or "individual"),
// and the haplotype counted too often over the samples.
void report_sample_past_limit(const char* place, const char* entry, const my_string& id, int line,
                              const my_string& sample, const my_string& detail);
void report_haplotype_past_limit(const char* place, const my_string& id, int line,
                                 const my_string& detail);

// The sample whose data a check names: its name and the project line of its
// SampleData entry (0: none known).
struct SampleOfEntries {
    const my_string& name;
    int data_line;
};

// The end of a sample's data: with absolute counts, a WARNING of `size_code`
// when the sample size given differs from the sum of counts (the detail
// shows both, as integers, and names the sample and the line of its
// SampleData); with relative frequencies, a WARNING 174 when their sum lies
// farther than 0.001 from 1. Reported from `place`.
void check_entry_sums(const char* place, MessageCode size_code, bool relative, double given_size,
                      double sum, double sum_relative, const SampleOfEntries& sample);
