// Test support: the expected mismatch frequencies of the expansion models,
// typed term by term from their published formulas (independently of the
// fitters' class-to-class recurrences), and the mean number of pairwise
// differences of the coalescent models that the bootstraps simulate.
#pragma once

#include <cmath>

// Equilibrium mismatch frequency of class i (geometric with ratio theta/(theta + 1)).
inline double watt(double theta, int i) {
    return std::pow(theta / (theta + 1.0), i) / (theta + 1.0);
}

// Rogers and Harpending's sudden expansion: F_i(theta1) + exp(-tau (theta1 + 1)/theta1)
// * sum_j tau^j / j! (F_{i-j}(theta0) - F_{i-j}(theta1)).
inline double sudden(double theta0, double theta1, double tau, int i) {
    double s = 0.0;
    for (int j = 0; j <= i; ++j) {
        s += std::pow(tau, j) / std::tgamma(j + 1.0) * (watt(theta0, i - j) - watt(theta1, i - j));
    }
    return watt(theta1, i) + std::exp(-tau * (theta1 + 1.0) / theta1) * s;
}

// Expected mismatch frequency of class i in a deme after a range expansion
// (theta after, theta_b before the expansion, M = 2Nm, tau), term by term:
// A + B S1 - D S2.
inline double spatial(double theta, double theta_b, double m, double tau, int i, bool three) {
    const double a = theta + m + 1.0;
    const double A = std::pow(theta, i) / std::pow(a, i + 1);
    const double k = (m + 1.0) * tau / theta;
    const double B =
        std::exp(-tau) * (m + (k >= 300.0 ? 0.0 : std::exp(-k))) / ((1.0 + theta_b) * (1.0 + m));
    double s1 = 0.0;
    double s2 = 0.0;
    for (int j = 0; j <= i; ++j) {
        s1 += std::pow(tau, i - j) / std::tgamma(i - j + 1.0) *
              std::pow(theta_b / (theta_b + 1.0), j);
        s2 += std::pow(tau, j) / std::tgamma(j + 1.0) * std::pow(theta / a, i - j);
    }
    const double e = tau * a / theta;
    const double D = three && e > 300.0 ? 0.0 : std::exp(-e) / a;
    return A + B * s1 - D * s2;
}
