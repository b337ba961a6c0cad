// Theta estimators and Tajima's D: theta from the number of alleles (with
// its confidence bounds under Ewens' sampling distribution), from the
// segregating sites and from the mean number of pairwise differences, the
// expected number of alleles for a theta, and Tajima's D with its fast
// variant for simulated samples. Pure computations into the sample's fields.
#include <cmath>
#include <limits>

#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/settings.h"

namespace {

// Bisections of theta(k): width reached, step limit, and the brackets.
constexpr double THETA_K_TOLERANCE = 1e-7;
constexpr int THETA_K_MAX_STEPS = 10000;
constexpr double THETA_K_LOW_START = 0.1;
constexpr double THETA_K_HIGH_START = 10.0;
constexpr double THETA_K_BRACKET_FACTOR = 10.0;
constexpr double THETA_K_BOUND_FACTOR = 3.0;
// The confidence bounds are computed for samples below these sizes.
constexpr int THETA_K_BOUND_GENES = 5000;
constexpr int THETA_K_BOUND_ALLELES = 1000;
// The upper bound given when the bounds are not computed.
constexpr double THETA_K_NO_UPPER_BOUND = 100000000.0;

// a1 and a2: the sums of 1/i and 1/i^2 over i = 1 .. n-1.
struct HarmonicSums {
    double a1 = 0.0;
    double a2 = 0.0;
};

// A stop of `run` read among the terms ends the sums there: the run ends and
// nothing reads them.
HarmonicSums harmonic_sums(int n, const settings* run) {
    HarmonicSums h;
    for (int i = 1; i < n; ++i) {
        if (run_is_stopped_at(run, i)) {
            break;
        }
        const double x = i;
        h.a1 += 1.0 / x;
        h.a2 += 1.0 / (x * x);
    }
    return h;
}

// The variance terms of Tajima's D for n copies: e1 and e2.
struct TajimaConstants {
    double a1 = 0.0;
    double e1 = 0.0;
    double e2 = 0.0;
};

TajimaConstants tajima_constants(int n, const settings* run) {
    const HarmonicSums h = harmonic_sums(n, run);
    const double nn = n;
    const double b1 = (nn + 1.0) / (3.0 * (nn - 1.0));
    const double b2 = 2.0 * (nn * nn + nn + 3.0) / (9.0 * nn * (nn - 1.0));
    const double c1 = b1 - 1.0 / h.a1;
    const double c2 = b2 - (nn + 2.0) / (h.a1 * nn) + h.a2 / (h.a1 * h.a1);
    return {h.a1, c1 / h.a1, c2 / (h.a1 * h.a1 + h.a2)};
}

// The theta at which the decreasing probability `p(theta)` crosses `level`,
// searched from `start`: brackets grown by a factor 3 (every probability is
// 0 above theta = 10000, so a few steps suffice; the steps are bounded all
// the same), then bisection to 1e-7. A start that is no finite positive
// theta has no crossing: NaN.
template <class Probability> double crossing_of(Probability&& p, double level, double start) {
    if (!(std::isfinite(start) && start > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double lo = start;
    for (int step = 0; step < THETA_K_MAX_STEPS && p(lo) < level; ++step) {
        lo /= THETA_K_BOUND_FACTOR;
    }
    double hi = start;
    for (int step = 0; step < THETA_K_MAX_STEPS && p(hi) > level; ++step) {
        hi *= THETA_K_BOUND_FACTOR;
    }
    double m = start;
    for (int step = 0; step < THETA_K_MAX_STEPS && std::fabs(hi - lo) > THETA_K_TOLERANCE; ++step) {
        m = (lo + hi) / 2.0;
        if (p(m) > level) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return m;
}

} // namespace

double& PopGenetics::tajimaD(int const& n, double const& pi, double const& S) {
    // A sample of fewer than two copies has no pairs: D is not defined.
    if (S <= 0.0 || n < 2) {
        _tajimaD = 0.0;
        _pTajimaD = NOT_COMPUTED;
        return _tajimaD;
    }
    const TajimaConstants t = tajima_constants(n, sample_profile.run_settings());
    const double d = pi - S / t.a1;
    const double v = t.e1 * S + t.e2 * S * (S - 1.0);
    if (std::fabs(d) < 1e-15) {
        _tajimaD = 0.0;
    } else if (v <= 0.0) {
        _tajimaD = 0.0;
        _pTajimaD = NOT_COMPUTED;
        return _tajimaD;
    } else {
        _tajimaD = d / std::sqrt(v);
    }
    if (t.e2 <= 0.0) {
        _tajimaD = 0.0;
        _pTajimaD = NOT_COMPUTED;
    }
    return _tajimaD;
}

double& PopGenetics::fast_tajimaD(int const& n, double const& pi, double const& S) {
    const TajimaConstants t =
        n >= 2 ? tajima_constants(n, sample_profile.run_settings()) : TajimaConstants{};
    const double v = t.e1 * S + t.e2 * S * (S - 1.0);
    if (S <= 0.0 || n < 2 || v <= 0.0) {
        _tajimaD = 0.0;
        _pTajimaD = NOT_COMPUTED;
        return _tajimaD;
    }
    _tajimaD = (pi - S / t.a1) / std::sqrt(v);
    return _tajimaD;
}

double PopGenetics::k_est(double const& theta, int const& n) {
    double e = 1.0;
    if (theta > 0.0) {
        e = 0.0;
        // One term per gene copy, for every step of the search of theta(k):
        // a stop read among them ends the sum, and the run ends.
        const settings* run = sample_profile.run_settings();
        for (int i = 0; i < n && !run_is_stopped_at(run, i); ++i) {
            e += theta / (i + theta);
        }
    }
    _expNumAlleles = e;
    return e;
}

double& PopGenetics::theta_k(int const& n, int const& k, double const& alpha) {
    // Fewer than two alleles, or more alleles than gene copies (E(K) <= n for
    // every theta, so no theta gives k): no estimate.
    if (k < 2 || k > n) {
        _thetaK = _thetaKInf = _thetaKSup = 0.0;
        return _thetaK;
    }
    const double target = k;
    double lo = THETA_K_LOW_START;
    for (int step = 0; step < THETA_K_MAX_STEPS && k_est(lo, n) > target; ++step) {
        lo /= THETA_K_BRACKET_FACTOR;
    }
    double hi = THETA_K_HIGH_START;
    for (int step = 0; step < THETA_K_MAX_STEPS && k_est(hi, n) < target; ++step) {
        hi *= THETA_K_BRACKET_FACTOR;
    }
    double m = lo;
    for (int step = 0; step < THETA_K_MAX_STEPS && hi - lo > THETA_K_TOLERANCE; ++step) {
        m = (lo + hi) / 2.0;
        if (k_est(m, n) > target) {
            hi = m;
        } else {
            lo = m;
        }
    }
    _thetaK = m;

    const int table = cover_ewens_table(n, k);
    if (n >= THETA_K_BOUND_GENES || k >= THETA_K_BOUND_ALLELES || table == 0) {
        _thetaKInf = 0.0;
        _thetaKSup = THETA_K_NO_UPPER_BOUND;
        return _thetaK;
    }
    const double half = alpha / 2.0;
    _thetaKSup = crossing_of([&](double t) { return proba_less_than_k(k, n, t); }, half, _thetaK);
    _thetaKInf =
        crossing_of([&](double t) { return proba_less_or_k(k, n, t); }, 1.0 - half, _thetaK);
    if (!std::isfinite(_thetaKSup) || !std::isfinite(_thetaKInf)) {
        // No interval: the bounds given when they are not computed.
        _thetaKInf = 0.0;
        _thetaKSup = THETA_K_NO_UPPER_BOUND;
    }
    return _thetaK;
}

double& PopGenetics::theta_S(int const& n, int const& S) {
    const HarmonicSums h = harmonic_sums(n, sample_profile.run_settings());
    if (no_usable_locus()) {
        // No site compared: its S of 0 says nothing of the sample's diversity.
        _thetaS = _sdThetaS = NOT_COMPUTED;
    } else if (h.a1 > 0.0) {
        const double s = S;
        const double a1sq = h.a1 * h.a1;
        _thetaS = s / h.a1;
        _sdThetaS = std::sqrt((s * a1sq + s * s * h.a2) / (a1sq * (a1sq + h.a2)));
    } else {
        // Fewer than two copies: a1 is 0 and S/a1 is 0/0.
        _thetaS = _sdThetaS = NOT_COMPUTED;
    }
    return _thetaS;
}

double& PopGenetics::theta_pi(double const& pi) {
    const double n = sample_size;
    if (one_gene_copy() || no_usable_locus()) {
        // No pair of copies, or no locus at which to compare them: there is
        // no mean pairwise difference.
        _thetaPi = _sdThetaPi = NOT_COMPUTED;
        return _thetaPi;
    }
    _thetaPi = pi;
    _sdThetaPi = std::sqrt(pi * (n + 1.0) / (3.0 * (n - 1.0)) +
                           pi * pi * 2.0 * (n * n + n + 3.0) / (9.0 * n * (n - 1.0)));
    return _thetaPi;
}
