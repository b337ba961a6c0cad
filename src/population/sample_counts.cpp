/*
 * Turns the frequency of a data entry into a count and words the messages for counts that do not
 * fit. A reader converts an entry with entry_count, keeps the running sums itself, calls one of
 * the two refusals when a sum passes the limit, and hands the sums to check_entry_sums at the end
 * of the data. No state is kept between calls.
 */
#include "population/sample_counts.h"

#include <cmath>
#include <limits>
#include <string>

#include "foundation/numfmt.h"

namespace {

// How far relative frequencies may sum from 1 without a warning.
constexpr double kRelativeSumTolerance = 0.001;

} // namespace

bool entry_count(double value, bool relative, double size, double& count) {
    // Adding 0.5 before the truncation rounds a frequency that is not negative: 0.25 of 50 gives
    // 12.5, then 13. An absolute value keeps its fraction.
    const double raw = relative ? std::trunc(value * size + 0.5) : value;
    // The comparison is negated so that NaN, which compares false with everything, is refused
    // along with infinities and values past the range.
    if (!(std::fabs(raw) <= static_cast<double>(std::numeric_limits<int>::max()))) {
        return false;
    }
    count = raw;
    return true;
}

my_string whole_text(double x) {
    return my_string(fixed_text(std::trunc(x), 0).c_str());
}

namespace {

void report_past_limit(const char* place, const my_string& detail) {
    if (detail.is_null()) {
        E.report(ERROR, place, MessageCode::TOO_MANY_ALLELES_OR_TOO_LARGE_SAMPLE);
    } else {
        E.report(ERROR, place, MessageCode::TOO_MANY_ALLELES_OR_TOO_LARGE_SAMPLE, detail);
    }
}

} // namespace

void report_sample_past_limit(const char* place, const char* entry, const my_string& id, int line,
                              const my_string& sample, const my_string& detail) {
    engine_log() << "\tWith " << entry << " \"" << id << "\" on line " << line << " the sample \""
                 << sample << "\" counts more than " << whole_text(MAX_GENE_COPIES)
                 << " gene copies, more than the engine holds. Aborting reading project"
                 << std::endl;
    report_past_limit(place, detail);
}

void report_haplotype_past_limit(const char* place, const my_string& id, int line,
                                 const my_string& detail) {
    engine_log() << "\tHaplotype \"" << id << "\" on line " << line << " is counted more than "
                 << whole_text(MAX_GENE_COPIES)
                 << " times over the samples, more than the engine holds. Aborting reading project"
                 << std::endl;
    report_past_limit(place, detail);
}

void check_entry_sums(const char* place, MessageCode size_code, bool relative, double given_size,
                      double sum, double sum_relative, const SampleOfEntries& sample) {
    // The two doubles are compared exactly, with no tolerance: a given size of 20 against a sum of
    // 19 warns.
    if (!relative && given_size != sum) {
        my_string detail("(SampleSize=");
        detail += whole_text(given_size);
        detail += "; Sum. Freq.=";
        detail += whole_text(sum);
        detail += ") in sample \"";
        detail += sample.name;
        detail += "\"";
        if (sample.data_line > 0) {
            detail += ", whose SampleData is on line ";
            detail += std::to_string(sample.data_line).c_str();
            detail += " of the project file";
        }
        E.report(WARNING, place, size_code, detail);
    }
    // With the tolerance of 0.001 a sum of 0.9995 passes, while 0.998 warns.
    if (relative && std::fabs(1.0 - sum_relative) > kRelativeSumTolerance) {
        const my_string detail =
            my_string("sum of Relative frequencies=") + fixed_text(sum_relative, 6).c_str();
        E.report(WARNING, place, MessageCode::SUM_OF_ELEMENTS_SHOULD_BE_EQUAL_TO_1, detail);
    }
}
