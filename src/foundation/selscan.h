// The distribution of FST conditional on heterozygosity over a cloud of
// simulated loci, smoothed with the Epanechnikov kernel in both directions:
// the P-value of an observed locus, quantile curves, and the density itself.
// The functions own nothing beyond their temporary grids.
#pragma once

#include "foundation/containers.h"

// The smaller tail probability of F0 under the density of FST near H0.
// CANNOT_BE_COMPUTED when no simulated locus lies within h_H of H0 (the locus
// cannot be tested). Each tail holds all the density's mass on its side of
// F0, the kernel mass beyond 0 and 1 included, so the P-value falls
// steadily as F0 moves away from the bulk of the simulated values, also at
// and beyond the edges of the range.
double calcFSTpvalue(double& F0, const MY_TArrayAsVector<double>& H,
                     const MY_TArrayAsVector<double>& F, const double& h_F, const double& H0,
                     const double& h_H, const int& m);

// Appends to limits one FST quantile per level of levels (increasing); a level
// not reached on the grid gets 2.0, and every level gets 0.0 when no simulated
// locus lies near H0. Returns 1.
int calcCILimits(const MY_TArrayAsVector<double>& H, const MY_TArrayAsVector<double>& F,
                 const double& h_F, const double& H0, const double& h_H, const int& m,
                 MY_TArrayAsVector<double>& levels, MY_TArrayAsVector<double>& limits);

// Writes m density values at the m grid points t / (m - 1) into entries 0 to
// m - 1 of density and grid (both must have room; m >= 2).
void calcFSTDensityWeightedByHeterozDistEpanechnikov(MY_TArrayAsVector<double>& density,
                                                     MY_TArrayAsVector<double>& grid,
                                                     const MY_TArrayAsVector<double>& H,
                                                     const MY_TArrayAsVector<double>& F,
                                                     const double& h_F, const double& H0,
                                                     const double& h_H, const int& m);
