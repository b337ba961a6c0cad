// Test support for simulated loci of many alleles: allele draws with a few
// common alleles and many rare ones, from a generator of the test's own with
// a fixed seed (so that a test's locus is the same on every machine and
// leaves the engine's stream alone), and the spread of P-values over chains.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Draws allele a (from 0) of `alleles` with a frequency proportional to
// 1 / (a + 1), as at a locus of the immune system.
class SkewedAlleles {
  public:
    SkewedAlleles(int alleles, unsigned long seed) : seed_(seed) {
        double sum = 0.0;
        for (int a = 1; a <= alleles; ++a) {
            sum += 1.0 / a;
            cumulative_.push_back(sum);
        }
    }

    std::size_t next() {
        seed_ = seed_ * 6364136223846793005UL + 1442695040888963407UL;
        const double u = static_cast<double>(seed_ >> 11) / 9007199254740992.0 * cumulative_.back();
        std::size_t a = 0;
        while (a + 1 < cumulative_.size() && cumulative_[a] <= u) {
            ++a;
        }
        return a;
    }

  private:
    unsigned long seed_;
    std::vector<double> cumulative_;
};

// The mean of P-values of independent chains and their spread (the sample
// s.d.), which the s.d. that each chain prints must measure.
struct ChainSpread {
    double mean_p = 0.0;
    double spread = 0.0;
};

inline ChainSpread spread_of(const std::vector<double>& p) {
    ChainSpread r;
    const auto n = static_cast<double>(p.size());
    for (double x : p) {
        r.mean_p += x / n;
    }
    for (double x : p) {
        r.spread += (x - r.mean_p) * (x - r.mean_p) / (n - 1.0);
    }
    r.spread = std::sqrt(r.spread);
    return r;
}
