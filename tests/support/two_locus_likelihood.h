// Test support: maximum log-likelihoods of two-locus data of two alleles per
// locus, computed without the EM: the double heterozygotes (the only
// individuals of unknown phase) are given the phase AB/ab in a share x and
// Ab/aB in 1 - x, the haplotype frequencies are then counts over 2N, and the
// likelihood is maximised over x (a fine grid, then golden-section search).
// Every EM fixed point is of that form, so the maximum over x is the maximum
// likelihood. Also the likelihood under linkage equilibrium with the sample's
// allele frequencies.
#pragma once

#include <cmath>
#include <vector>

// One individual: alleles 0 or 1 at each locus, first and second copy.
struct TwoLocusIndividual {
    int a0, a1, b0, b1;
};

class TwoLocusLikelihood {
  public:
    explicit TwoLocusLikelihood(const std::vector<TwoLocusIndividual>& sample) : sample_(sample) {
        for (const TwoLocusIndividual& i : sample_) {
            if (i.a0 != i.a1 && i.b0 != i.b1) {
                ++double_het_;
            } else {
                fixed_[i.a0][i.b0] += 1.0;
                fixed_[i.a1][i.b1] += 1.0;
            }
        }
    }

    // The haplotype frequencies for the share x of the phase AB/ab.
    void frequencies(double x, double p[2][2]) const {
        const double copies = 2.0 * static_cast<double>(sample_.size());
        p[0][0] = (fixed_[0][0] + double_het_ * x) / copies;
        p[1][1] = (fixed_[1][1] + double_het_ * x) / copies;
        p[0][1] = (fixed_[0][1] + double_het_ * (1.0 - x)) / copies;
        p[1][0] = (fixed_[1][0] + double_het_ * (1.0 - x)) / copies;
    }

    double ln_likelihood(double x) const {
        double p[2][2];
        frequencies(x, p);
        double sum = 0.0;
        for (const TwoLocusIndividual& i : sample_) {
            double prob = 0.0;
            if (i.a0 != i.a1 && i.b0 != i.b1) {
                prob = 2.0 * p[0][0] * p[1][1] + 2.0 * p[0][1] * p[1][0];
            } else if (i.a0 == i.a1 && i.b0 == i.b1) {
                prob = p[i.a0][i.b0] * p[i.a0][i.b0];
            } else {
                prob = 2.0 * p[i.a0][i.b0] * p[i.a1][i.b1];
            }
            sum += std::log(prob);
        }
        return sum;
    }

    // The share x of the maximum, and the maximum itself.
    double best_share() const {
        if (double_het_ == 0) {
            return 0.0;
        }
        constexpr int kGrid = 2000;
        int best = 0;
        for (int g = 1; g <= kGrid; ++g) {
            if (ln_likelihood(g / double(kGrid)) > ln_likelihood(best / double(kGrid))) {
                best = g;
            }
        }
        double lo = std::fmax(0.0, (best - 1) / double(kGrid));
        double hi = std::fmin(1.0, (best + 1) / double(kGrid));
        const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
        for (int step = 0; step < 200; ++step) {
            const double x1 = hi - golden * (hi - lo);
            const double x2 = lo + golden * (hi - lo);
            if (ln_likelihood(x1) < ln_likelihood(x2)) {
                lo = x1;
            } else {
                hi = x2;
            }
        }
        return (lo + hi) / 2.0;
    }
    double max_ln_likelihood() const { return ln_likelihood(best_share()); }

    // Σ ln P under linkage equilibrium, the allele frequencies counted over
    // the whole sample.
    double ln_likelihood_equilibrium() const {
        double fa[2] = {0.0, 0.0};
        double fb[2] = {0.0, 0.0};
        const double copies = 2.0 * static_cast<double>(sample_.size());
        for (const TwoLocusIndividual& i : sample_) {
            fa[i.a0] += 1.0 / copies;
            fa[i.a1] += 1.0 / copies;
            fb[i.b0] += 1.0 / copies;
            fb[i.b1] += 1.0 / copies;
        }
        double sum = 0.0;
        for (const TwoLocusIndividual& i : sample_) {
            const double pa = fa[i.a0] * fa[i.a1] * (i.a0 != i.a1 ? 2.0 : 1.0);
            const double pb = fb[i.b0] * fb[i.b1] * (i.b0 != i.b1 ? 2.0 : 1.0);
            sum += std::log(pa * pb);
        }
        return sum;
    }

    // −2 (lnL with disequilibrium − lnL under equilibrium).
    double statistic() const { return -2.0 * (max_ln_likelihood() - ln_likelihood_equilibrium()); }

  private:
    std::vector<TwoLocusIndividual> sample_;
    double fixed_[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    int double_het_ = 0;
};
