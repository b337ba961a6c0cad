// Test support: a sample that holds only an observed mismatch histogram, as
// the mismatch computation leaves it, and its number of gene copies, for the
// expansion fits and their bootstraps; and the counts of a model's expected
// frequencies.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "popgen/popgen.h"

class MismatchSample : public PopGenetics {
  public:
    // counts[k] pairs with k differences; the largest observed class is the
    // highest non-empty one and the histogram covers twice that class. The
    // simulations draw samples of `gene_copies`.
    MismatchSample(std::vector<std::int64_t> counts, int exp_max, double gene_copies = 0.0) {
        sample_size = gene_copies;
        int highest = 0;
        for (int k = 0; k < static_cast<int>(counts.size()); ++k) {
            if (counts[k] != 0) {
                highest = k;
            }
        }
        counts.resize(std::max(counts.size(), static_cast<size_t>(2 * highest + 1)), 0);
        _obsMismatch = counts;
        _maxMismatch = highest;
        _expMaxMismatch = exp_max;
    }
};

// Frequencies of classes 0 up to the last one above 1e-5 of `expected`.
template <class Expected> std::vector<double> model_rows(Expected&& expected, int max_class) {
    std::vector<double> freq;
    int last = 0;
    for (int i = 0; i <= max_class; ++i) {
        freq.push_back(expected(i));
        if (freq.back() > 1e-5) {
            last = i;
        }
    }
    freq.resize(last + 1);
    return freq;
}

// Row arrays of a fit (510 doubles, x[r] = r - 1 up to row 499) holding the
// given class frequencies in rows 1 to freq.size() and an empty row after
// them; returns n, the index of that empty row.
inline int fill_rows(const std::vector<double>& freq, std::vector<double>& x,
                     std::vector<double>& y) {
    x.assign(510, 0.0);
    y.assign(510, 0.0);
    for (int r = 1; r <= 499; ++r) {
        x[r] = r - 1;
    }
    for (size_t k = 0; k < freq.size(); ++k) {
        y[k + 1] = freq[k];
    }
    return static_cast<int>(freq.size()) + 1;
}

// The frequencies as whole numbers of pairs out of about `pairs`.
inline std::vector<std::int64_t> as_counts(const std::vector<double>& freq, double pairs) {
    std::vector<std::int64_t> counts;
    for (double f : freq) {
        counts.push_back(std::llround(f * pairs));
    }
    return counts;
}
