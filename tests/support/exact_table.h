// Test support: the exact P of non-differentiation of a contingency table of
// samples (rows) by haplotypes or genotypes (columns), enumerated over every
// table with the observed margins.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

using Counts = std::vector<std::vector<int>>;

// The exact P of non-differentiation of a table: the summed probability,
// under fixed margins, of every table at most as probable as the observed
// one. Tables are enumerated cell by cell; probabilities are proportional
// to 1 / prod n_ij!.
inline double exact_p(const Counts& observed) {
    const std::size_t rows = observed.size();
    const std::size_t cols = observed[0].size();
    std::vector<int> row_left(rows, 0);
    std::vector<int> col_left(cols, 0);
    double ln_obs = 0.0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            row_left[r] += observed[r][c];
            col_left[c] += observed[r][c];
            ln_obs -= std::lgamma(observed[r][c] + 1.0);
        }
    }
    double all = 0.0;
    double as_rare = 0.0;
    std::function<void(std::size_t, std::size_t, double)> walk = [&](std::size_t r, std::size_t c,
                                                                     double ln_p) {
        if (r == rows) {
            const double p = std::exp(ln_p - ln_obs);
            all += p;
            if (ln_p - ln_obs <= 1e-6) {
                as_rare += p;
            }
            return;
        }
        const std::size_t next_r = c + 1 == cols ? r + 1 : r;
        const std::size_t next_c = c + 1 == cols ? 0 : c + 1;
        int low = 0;
        int high = std::min(row_left[r], col_left[c]);
        if (c + 1 == cols) {
            low = row_left[r]; // the row's last cell takes what is left
        }
        if (r + 1 == rows) {
            low = std::max(low, col_left[c]); // the last row takes the column's rest
        }
        for (int n = low; n <= high; ++n) {
            if ((c + 1 == cols && n != row_left[r]) || (r + 1 == rows && n != col_left[c])) {
                continue;
            }
            row_left[r] -= n;
            col_left[c] -= n;
            walk(next_r, next_c, ln_p - std::lgamma(n + 1.0));
            row_left[r] += n;
            col_left[c] += n;
        }
    };
    walk(0, 0, 0.0);
    return as_rare / all;
}
