/*
 * Gathers the sum and the sum of squares in one pass; for 1, 2, 3 the mean is 2 and the s.d.
 * sqrt(3/2 * (14/3 - 4)) = 1.
 */
#include "foundation/meansd.h"

#include <cmath>

MeanSd mean_sd(const std::vector<double>& values) {
    MeanSd r;
    if (values.empty()) {
        return r;
    }
    const double k = static_cast<double>(values.size());
    double sum = 0.0;
    double sum_sq = 0.0;
    for (const double v : values) {
        sum += v;
        sum_sq += v * v;
    }
    r.mean = sum / k;
    if (values.size() >= 2) {
        const double q = k / (k - 1.0) * (sum_sq / k - r.mean * r.mean);
        r.sd = q > 0.0 ? std::sqrt(q) : 0.0;
    }
    return r;
}
