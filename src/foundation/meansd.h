// Mean and standard deviation of a list of values, as the tables of the
// engine give them over samples or over loci.
#pragma once

#include <vector>

struct MeanSd {
    double mean = 0.0;
    double sd = 0.0;
};

// mean = sum / k; s.d. = sqrt(k / (k - 1) (sum x^2 / k - mean^2)), 0 for
// fewer than two values or a quantity that is not positive (rounding can
// make it slightly negative). Both are 0 without values. The sums run in
// the order of the values.
MeanSd mean_sd(const std::vector<double>& values);
