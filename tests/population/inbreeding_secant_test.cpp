// The secant solve of the inbreeding coefficient of the
// Hardy-Weinberg-disequilibrium EM against a root of g(F) = n found by
// bisection, from starts above and below the lower bound of F.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "population/inbreeding_secant.h"

namespace {

struct SecantCase {
    const char* name;
    std::vector<double> homozygotes;
    std::vector<double> freq;
    double individuals;
    double start;
};

// The root of the decreasing g on (bound, 1] by bisection.
double root_by_bisection(const SecantCase& c, double bound) {
    double low = bound + 1e-9;
    double high = 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (low + high);
        if (homozygote_sum(c.homozygotes, c.freq, mid) > c.individuals) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return 0.5 * (low + high);
}

} // namespace

TEST(InbreedingSecant, FindsTheRootOfTheHomozygoteEquation) {
    // Rarest haplotype 0.2 (bound -0.25), then 0.45 (bound -9/11): the second
    // and third rows have an excess of heterozygotes, F = -0.41414 (one AA,
    // seven Aa, two aa with p = 0.45).
    const std::vector<SecantCase> cases = {
        {"deficit, start inside", {3, 4, 1}, {0.2, 0.5, 0.3}, 10, 0.1},
        {"deficit, start below the bound", {3, 4, 1}, {0.2, 0.5, 0.3}, 10, -0.9},
        {"excess, start inside", {1, 2}, {0.45, 0.55}, 10, 0.2},
        {"excess, start below the bound", {1, 2}, {0.45, 0.55}, 10, -2.0},
    };
    for (const SecantCase& c : cases) {
        double p_min = 1.0;
        for (double p : c.freq) {
            p_min = std::min(p_min, p);
        }
        const double bound = -p_min / (1.0 - p_min);
        const double expected = root_by_bisection(c, bound);
        const double F = solve_inbreeding_by_secant(
            [&](double f) { return homozygote_sum(c.homozygotes, c.freq, f); }, c.individuals,
            c.start, p_min);
        EXPECT_NEAR(F, expected, 1e-5) << c.name;
        EXPECT_NEAR(homozygote_sum(c.homozygotes, c.freq, F), c.individuals, 1e-5) << c.name;
    }
    EXPECT_NEAR(root_by_bisection(cases[2], -0.45 / 0.55), 1.0 - 0.7 / (2 * 0.45 * 0.55), 1e-9);
}

TEST(InbreedingSecant, KeepsTheFirstPointWhenBothPointsGiveOneValue) {
    EXPECT_DOUBLE_EQ(solve_inbreeding_by_secant([](double) { return 4.0; }, 10.0, 0.3, 0.5), 0.3);
}
