// Kernel-smoothed FST distribution of simulated loci near a heterozygosity.
#include "foundation/selscan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/limits.h"
#include "foundation/specfunc.h"

namespace {

// The simulated loci within h_H of H0, each weighted by the kernel of its
// distance to H0.
struct Neighbourhood {
    std::vector<int> index;
    std::vector<double> weight;
    double total_weight = 0.0;

    // The smallest and the largest FST of the loci in the neighbourhood.
    double lowest_F(const MY_TArrayAsVector<double>& F) const {
        double v = F[index.front()];
        for (int j : index) {
            v = std::min(v, F[j]);
        }
        return v;
    }
    double highest_F(const MY_TArrayAsVector<double>& F) const {
        double v = F[index.front()];
        for (int j : index) {
            v = std::max(v, F[j]);
        }
        return v;
    }
};

Neighbourhood build_neighbourhood(const MY_TArrayAsVector<double>& H, const double& H0,
                                  const double& h_H) {
    Neighbourhood nb;
    const int n = H.GetItemsInContainer();
    nb.index.reserve(static_cast<size_t>(n));
    nb.weight.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double distance = std::fabs(H[j] - H0);
        if (distance <= h_H) {
            const double w = EpanechnikovKernel(h_H, distance);
            nb.index.push_back(j);
            nb.weight.push_back(w);
            nb.total_weight += w;
        }
    }
    return nb;
}

// Sum of the FST kernels at x, weighted, before division by the total weight.
double weighted_kernel_sum(const Neighbourhood& nb, const MY_TArrayAsVector<double>& F,
                           const double& h_F, double x) {
    double sum = 0.0;
    for (size_t k = 0; k < nb.index.size(); ++k) {
        sum += EpanechnikovKernel(h_F, F[nb.index[k]] - x) * nb.weight[k];
    }
    return sum;
}

double conditional_density(const Neighbourhood& nb, const MY_TArrayAsVector<double>& F,
                           const double& h_F, double x) {
    if (nb.total_weight > 0.0) {
        return weighted_kernel_sum(nb, F, h_F, x) / nb.total_weight;
    }
    return 0.0;
}

// Midpoint rule over [from, to] with m cells.
double integrate_density(const Neighbourhood& nb, const MY_TArrayAsVector<double>& F,
                         const double& h_F, double from, double to, int m) {
    const double step = (to - from) / m;
    double sum = 0.0;
    for (int t = 0; t < m; ++t) {
        sum += conditional_density(nb, F, h_F, from + (t + 0.5) * step) * step;
    }
    return sum;
}

} // namespace

double calcFSTpvalue(double& F0, const MY_TArrayAsVector<double>& H,
                     const MY_TArrayAsVector<double>& F, const double& h_F, const double& H0,
                     const double& h_H, const int& m) {
    const Neighbourhood nb = build_neighbourhood(H, H0, h_H);
    if (!(nb.total_weight > 0.0)) {
        // No simulated locus near this heterozygosity: no null distribution.
        return CANNOT_BE_COMPUTED;
    }
    // The tails hold all the density's mass on their side of F0, also the
    // kernel mass that spills beyond 0 and 1, and for every F0 alike: the
    // integrals run to the ends of the kernels' support, so the two tails
    // add up to 1 and the P-value never rises as F0 leaves the bulk.
    const double lower = std::min(F0, nb.lowest_F(F) - h_F);
    const double upper = std::max(F0, nb.highest_F(F) + h_F);
    const double p_low = integrate_density(nb, F, h_F, lower, F0, m);
    const double p_high = integrate_density(nb, F, h_F, F0, upper, m);
    return p_low < p_high ? p_low : p_high;
}

int calcCILimits(const MY_TArrayAsVector<double>& H, const MY_TArrayAsVector<double>& F,
                 const double& h_F, const double& H0, const double& h_H, const int& m,
                 MY_TArrayAsVector<double>& levels, MY_TArrayAsVector<double>& limits) {
    const Neighbourhood nb = build_neighbourhood(H, H0, h_H);
    const double step = 1.0 / m;
    std::vector<double> x(static_cast<size_t>(m > 0 ? m : 0));
    std::vector<double> dens(x.size());
    double total = 0.0;
    for (int t = 0; t < m; ++t) {
        x[t] = (t + 0.5) * step;
        dens[t] = conditional_density(nb, F, h_F, x[t]);
        total += dens[t];
    }
    const int nb_levels = levels.GetItemsInContainer();
    if (total > 0.0) {
        int placed = 0;
        double cumulative = 0.0;
        for (int t = 0; t < m && placed < nb_levels; ++t) {
            cumulative += dens[t];
            if (cumulative / total > levels[placed]) {
                limits.Add(x[t]);
                ++placed;
            }
        }
        for (; placed < nb_levels; ++placed) {
            limits.Add(2.0); // outside the range of FST: level not reached
        }
    } else {
        for (int k = 0; k < nb_levels; ++k) {
            limits.Add(0.0);
        }
    }
    return 1;
}

void calcFSTDensityWeightedByHeterozDistEpanechnikov(MY_TArrayAsVector<double>& density,
                                                     MY_TArrayAsVector<double>& grid,
                                                     const MY_TArrayAsVector<double>& H,
                                                     const MY_TArrayAsVector<double>& F,
                                                     const double& h_F, const double& H0,
                                                     const double& h_H, const int& m) {
    const Neighbourhood nb = build_neighbourhood(H, H0, h_H);
    for (int t = 0; t < m; ++t) {
        const double x = static_cast<double>(t) / (m - 1);
        grid[t] = x;
        density[t] = weighted_kernel_sum(nb, F, h_F, x);
    }
    if (nb.total_weight > 0.0) {
        for (int t = 0; t < m; ++t) {
            density[t] /= nb.total_weight;
        }
    }
}
