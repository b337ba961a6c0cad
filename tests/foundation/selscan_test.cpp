#include "foundation/selscan.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/limits.h"

namespace {

// Expected values below use the Epanechnikov kernel's distribution function
// G(z) = 0.5 + 0.75 (z - z^3 / 3) on [-1, 1] (z in bandwidth units) and the
// heterozygosity weights 0.75 (1 - d^2 / h^2) / h.

MY_TArrayAsVector<double> values(std::initializer_list<double> list) {
    MY_TArrayAsVector<double> v(10, 10);
    for (double x : list) {
        v.Add(x);
    }
    return v;
}

const double kHF = 0.025; // FST bandwidth of the scan
const double kHH = 0.04;  // heterozygosity bandwidth of the scan

TEST(SelScan, PValueIsTheSmallerTail) {
    // One simulated locus at F = 0.5: the lower tail of F0 = 0.49 is G(-0.4).
    const auto H = values({0.5});
    const auto F = values({0.5});
    double F0 = 0.49;
    const double g = 0.5 + 0.75 * (-0.4 + 0.064 / 3.0); // 0.216
    EXPECT_NEAR(calcFSTpvalue(F0, H, F, kHF, 0.5, kHH, 2000), g, 1e-4);
    EXPECT_EQ(F0, 0.49);
    double above = 0.51;
    EXPECT_NEAR(calcFSTpvalue(above, H, F, kHF, 0.5, kHH, 2000), g, 1e-4);
}

TEST(SelScan, LociAreWeightedByHeterozygosityDistance) {
    // Locus at distance 0 has weight 18.75, locus at distance 0.02 (half the
    // bandwidth) 14.0625: the mass above F0 = 0.5 is 14.0625 / 32.8125 = 3/7.
    const auto H = values({0.5, 0.52, 0.9}); // the third is outside the bandwidth
    const auto F = values({0.2, 0.8, 0.5});
    double F0 = 0.5;
    EXPECT_NEAR(calcFSTpvalue(F0, H, F, kHF, 0.5, kHH, 1000), 3.0 / 7.0, 1e-4);
}

TEST(SelScan, LocusThatCannotBeTestedGetsNoPValue) {
    // Nothing within the bandwidth, or a locus exactly at the bandwidth
    // (weight 0): no conditional distribution, so no P-value.
    const auto far_H = values({0.9});
    const auto edge_H = values({0.75}); // |0.75 - 0.5| = 0.25 exactly
    const auto F = values({0.3});
    double F0 = 0.3;
    EXPECT_EQ(calcFSTpvalue(F0, far_H, F, kHF, 0.5, kHH, 200), CANNOT_BE_COMPUTED);
    EXPECT_EQ(calcFSTpvalue(F0, edge_H, F, kHF, 0.5, 0.25, 200), CANNOT_BE_COMPUTED);
}

TEST(SelScan, PValueAtTheEdgesOfTheRange) {
    // Two loci at H0, one at F = 0 and one at F = 0.5. At F0 = 0 the lower
    // tail is the half kernel of the first locus below 0: 0.5 * 0.5 = 0.25;
    // the upper tail 0.75. The true P-value is 0.25, not 0.
    const auto H = values({0.5, 0.5});
    const auto F_low = values({0.0, 0.5});
    double zero = 0.0;
    EXPECT_NEAR(calcFSTpvalue(zero, H, F_low, kHF, 0.5, kHH, 2000), 0.25, 1e-4);
    // Mirror case at F0 = 1.
    const auto F_high = values({1.0, 0.5});
    double one = 1.0;
    EXPECT_NEAR(calcFSTpvalue(one, H, F_high, kHF, 0.5, kHH, 2000), 0.25, 1e-4);
    // A negative F0 integrates from F0 - 0.1: with the locus at F = 0, the
    // lower tail of F0 = -0.01 is G(-0.4) / 2.
    double negative = -0.01;
    EXPECT_NEAR(calcFSTpvalue(negative, H, F_low, kHF, 0.5, kHH, 2000),
                0.5 * (0.5 + 0.75 * (-0.4 + 0.064 / 3.0)), 1e-4);
}

TEST(SelScan, PValueFallsSteadilyTowardsAndBeyondTheEdges) {
    // Three loci at H0, at F = 0, 0.5 and 1, each with a third of the mass.
    // Every tail holds all the mass on its side of F0, the kernel halves
    // beyond 0 and 1 included: at F0 = 0 the lower tail is the half kernel
    // below 0, 1/6; just above 0 it grows by G(z) - 1/2 of that locus, and
    // past 0.025 it is the whole third. With the scan's own grid of 200
    // cells the P-value never rises as F0 moves from the bulk (0.5) to an
    // edge and beyond it.
    const auto H = values({0.5, 0.5, 0.5});
    const auto F = values({0.0, 0.5, 1.0});
    auto G = [](double z) { return 0.5 + 0.75 * (z - z * z * z / 3.0); };
    struct Row {
        double F0;
        double p; // by hand
    };
    // From the bulk towards 0, then from the bulk towards 1.
    const Row towards_zero[] = {{0.03, 1.0 / 3.0},
                                {0.005, G(0.2) / 3.0},
                                {0.001, G(0.04) / 3.0},
                                {0.0, 1.0 / 6.0},
                                {-0.01, G(-0.4) / 3.0}};
    const Row towards_one[] = {{0.97, 1.0 / 3.0},
                               {0.995, G(0.2) / 3.0},
                               {0.999, G(0.04) / 3.0},
                               {1.0, 1.0 / 6.0},
                               {1.01, G(-0.4) / 3.0}};
    for (const auto* rows : {towards_zero, towards_one}) {
        double previous = 1.0;
        for (int i = 0; i < 5; ++i) {
            double F0 = rows[i].F0;
            const double p = calcFSTpvalue(F0, H, F, kHF, 0.5, kHH, 200);
            EXPECT_NEAR(p, rows[i].p, 2e-3) << "F0 = " << rows[i].F0;
            EXPECT_LE(p, previous) << "F0 = " << rows[i].F0;
            previous = p;
        }
    }
}

TEST(SelScan, QuantileCurves) {
    // One locus at F = 0.5: the 25 % point is 0.5 + 0.025 * 2 sin(asin(-0.5) / 3)
    // = 0.4913; with 1000 cells the first cell past it lies within 0.0015.
    const auto H = values({0.5});
    const auto F = values({0.5});
    auto levels = values({0.25, 0.2500001, 1.5});
    MY_TArrayAsVector<double> limits(10, 10);
    limits.Add(-7.0); // the limits are appended after what is there
    EXPECT_EQ(calcCILimits(H, F, kHF, 0.5, kHH, 1000, levels, limits), 1);
    ASSERT_EQ(limits.GetItemsInContainer(), 4);
    EXPECT_EQ(limits[0], -7.0);
    EXPECT_NEAR(limits[1], 0.4913, 0.0015);
    // The second level is passed in the same cell: it is placed one cell on.
    EXPECT_NEAR(limits[2], limits[1] + 0.001, 1e-12);
    EXPECT_EQ(limits[3], 2.0); // above 1: never reached
}

TEST(SelScan, QuantilesWithoutNeighboursAreZero) {
    const auto H = values({0.9});
    const auto F = values({0.5});
    auto levels = values({0.025, 0.975});
    MY_TArrayAsVector<double> limits(10, 10);
    EXPECT_EQ(calcCILimits(H, F, kHF, 0.5, kHH, 200, levels, limits), 1);
    ASSERT_EQ(limits.GetItemsInContainer(), 2);
    EXPECT_EQ(limits[0], 0.0);
    EXPECT_EQ(limits[1], 0.0);
}

TEST(SelScan, DensityOnAGridWithBothEnds) {
    // One locus at F = 0.5 and H0: the density is the FST kernel itself,
    // 0.75 / 0.025 = 30 at its centre and 0 at both ends of the grid.
    const auto H = values({0.5});
    const auto F = values({0.5});
    MY_TArrayAsVector<double> density(3, 10);
    MY_TArrayAsVector<double> grid(3, 10);
    calcFSTDensityWeightedByHeterozDistEpanechnikov(density, grid, H, F, kHF, 0.5, kHH, 3);
    const double expected_grid[] = {0.0, 0.5, 1.0};
    const double expected_density[] = {0.0, 30.0, 0.0};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_DOUBLE_EQ(grid[t], expected_grid[t]);
        EXPECT_NEAR(density[t], expected_density[t], 1e-12);
    }
    // Without neighbours every value is 0.
    const auto far_H = values({0.9});
    calcFSTDensityWeightedByHeterozDistEpanechnikov(density, grid, far_H, F, kHF, 0.5, kHH, 3);
    EXPECT_EQ(density[1], 0.0);
}

} // namespace
