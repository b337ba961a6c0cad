// Test support: Ewens' sampling distribution worked out from first
// principles, for checking the statistics layer. The unsigned Stirling
// numbers of the first kind |s(n, k)| are exact integers from the recurrence
// |s(n+1, k)| = n |s(n, k)| + |s(n, k-1)| (typed checks of known rows are in
// the tests); P(K = k | theta, n) = |s(n, k)| theta^k / (theta (theta + 1)
// ... (theta + n - 1)). Valid for n up to 20.
#pragma once

#include <cstdint>
#include <vector>

// |s(n, k)| for 0 <= k <= n <= 20 (exact in 64 bits).
inline std::uint64_t stirling1(int n, int k) {
    std::vector<std::vector<std::uint64_t>> s(
        static_cast<size_t>(n) + 1, std::vector<std::uint64_t>(static_cast<size_t>(n) + 1, 0));
    s[0][0] = 1;
    for (int m = 1; m <= n; ++m) {
        for (int j = 1; j <= m; ++j) {
            s[static_cast<size_t>(m)][static_cast<size_t>(j)] =
                static_cast<std::uint64_t>(m - 1) *
                    s[static_cast<size_t>(m - 1)][static_cast<size_t>(j)] +
                s[static_cast<size_t>(m - 1)][static_cast<size_t>(j - 1)];
        }
    }
    return k < 0 || k > n ? 0 : s[static_cast<size_t>(n)][static_cast<size_t>(k)];
}

// theta (theta + 1) ... (theta + n - 1).
inline long double rising_factorial(long double theta, int n) {
    long double r = 1.0L;
    for (int i = 0; i < n; ++i) {
        r *= theta + i;
    }
    return r;
}

// P(K = k) in n genes under theta, exactly as Ewens gives it.
inline long double ewens_p_exactly(int k, int n, long double theta) {
    long double power = 1.0L;
    for (int i = 0; i < k; ++i) {
        power *= theta;
    }
    return static_cast<long double>(stirling1(n, k)) * power / rising_factorial(theta, n);
}

// P(K < k) in n genes under theta.
inline long double ewens_p_less(int k, int n, long double theta) {
    long double p = 0.0L;
    for (int j = 1; j < k && j <= n; ++j) {
        p += ewens_p_exactly(j, n, theta);
    }
    return p;
}

// E(K) in n genes: sum over i = 0 .. n-1 of theta / (theta + i).
inline double expected_alleles(double theta, int n) {
    double e = 0.0;
    for (int i = 0; i < n; ++i) {
        e += theta / (theta + i);
    }
    return e;
}
