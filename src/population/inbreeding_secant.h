// The inbreeding coefficient of the Hardy-Weinberg-disequilibrium EM, solved
// by secant steps so that the expected homozygous individuals match the
// observed ones: g(F) = Σ h / (p + (1 − p)·F) = n, over the haplotypes with h
// homozygous individuals, p their current frequency and n the individuals.
// A negative F stands for an excess of heterozygotes. Keeps no state.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The steps, the distance of g from n that ends them, the first step away
// from the current F, and how far above its lower bound a point is put back.
inline constexpr int kSecantSteps = 100;
inline constexpr double kSecantTolerance = 1e-5;
inline constexpr double kSecantFirstStep = 0.5;
inline constexpr double kSecantBoundMargin = 0.001;

// Σ h / (p + (1 − p)·F) over the haplotypes whose homozygote count h is not 0.
inline double homozygote_sum(const std::vector<double>& homozygotes,
                             const std::vector<double>& freq, double F) {
    double sum = 0.0;
    for (std::size_t k = 0; k < homozygotes.size(); ++k) {
        if (homozygotes[k] != 0.0) {
            const double p = freq[k];
            sum += homozygotes[k] / (p + (1.0 - p) * F);
        }
    }
    return sum;
}

// The F where g(F) = n, searched from `F` by secant steps: the second point is
// F − 0.5 when g(F) < n (g falls with F), else F + 0.5; a point (the first
// one included, the second then taken from it) below
// −p_min / (1 − p_min), where the rarest haplotype's probability of a
// homozygote would vanish, is put at that bound + 0.001. The search ends on
// the point where g is within 1e-5 of n; when g is equal at the two current
// points, on the first of them; after 100 steps without either, F is
// returned unchanged.
template <class G> double solve_inbreeding_by_secant(G g, double n, double F, double p_min) {
    const bool bounded = p_min < 1.0;
    const double bound = bounded ? -p_min / (1.0 - p_min) : 0.0;
    auto within_bound = [&](double x) {
        return bounded && x < bound ? bound + kSecantBoundMargin : x;
    };
    double x0 = within_bound(F);
    double g0 = g(x0);
    if (std::fabs(g0 - n) < kSecantTolerance) {
        return x0;
    }
    double x1 = within_bound(g0 < n ? x0 - kSecantFirstStep : x0 + kSecantFirstStep);
    for (int step = 0; step < kSecantSteps; ++step) {
        const double g1 = g(x1);
        if (std::fabs(g1 - n) < kSecantTolerance) {
            return x1;
        }
        if (g1 == g0) {
            return x0;
        }
        const double x2 = within_bound(x1 - (g1 - n) * (x1 - x0) / (g1 - g0));
        x0 = x1;
        g0 = g1;
        x1 = x2;
    }
    return F;
}
