// Special functions, random deviates, Brent's root finder and GammaRates.
// The report places below carry the texts the logs have always shown, word
// for word (some with a reason or trailing blanks in them); keep them as
// they stand.
#include "foundation/specfunc.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <ostream>

#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/random.h"

namespace {

// Convergence limits of the incomplete gamma function.
constexpr int kGammaItMax = 100;
constexpr float kGammaEps = 3.0e-7f;
// Stands in for a vanishing denominator in gcf; small enough not to disturb the value, yet its
// reciprocal, 1e30, still fits a float.
constexpr float kGammaFpMin = 1.0e-30f;

// Brent's method.
constexpr int kBrentItMax = 100;
// Relative precision of a float position: zbrent scales it by |b|, so the tolerance cannot shrink
// below what a float can resolve at the root.
constexpr float kBrentEps = 3.0e-8f;

// Indices 0 to 100, so a cached n can serve directly as the index.
constexpr int kFactCacheSize = 101;

// Every deviate continues the stream through a cell holding 1.
double next_uniform() {
    long cell = 1;
    return ran3(&cell);
}

} // namespace

// Lanczos approximation. The sum and tmp together give Γ(x + 1), and the division by x in the last
// line brings it down to Γ(x). For x = 1, tmp is about 3.692 and ser about 16.01, so ln(2.5066 *
// 16.01) - 3.692 gives 0, which is ln Γ(1).
double gammln(double x) {
    static const double cof[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                  -1.231739572450155, 0.001208650973866179, -0.000005395239384953};
    double y = x;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    for (int j = 0; j <= 5; ++j) {
        y += 1.0;
        ser += cof[j] / y;
    }
    return std::log(2.5066282746310005 * ser / x) - tmp;
}

// The same formula and coefficients as gammln; a change to one series belongs in the other too.
long double gammlnl(long double x) {
    static const long double cof[6] = {76.18009172947146L,    -86.50532032941678L,
                                       24.01409824083091L,    -1.231739572450155L,
                                       0.001208650973866179L, -0.000005395239384953L};
    long double y = x;
    long double tmp = x + 5.5L;
    // The inner logarithm is taken in double precision.
    tmp -= (x + 0.5L) * static_cast<long double>(std::log(static_cast<double>(tmp)));
    long double ser = 1.000000000190015L;
    for (int j = 0; j <= 5; ++j) {
        y += 1.0L;
        ser += cof[j] / y;
    }
    return std::log(2.5066282746310005L * ser / x) - tmp;
}

double factln(int n) {
    static double cache[kFactCacheSize] = {};
    if (n < 0) {
        E.report(ERROR, "factln(int n) negative factorial: setting it to zero",
                 MessageCode::NUMERICAL_ERROR);
        return 0.0;
    }
    if (n <= 1) {
        return 0.0;
    }
    // Beyond the table the value is computed on each call; n + 1 because Γ(n + 1) = n!.
    if (n >= kFactCacheSize) {
        return gammln(n + 1.0);
    }
    // Zero marks an empty cell. That is unambiguous because only n from 2 to 100 gets here, and
    // the smallest value stored is ln 2, about 0.693.
    if (cache[n] == 0.0) {
        cache[n] = gammln(n + 1.0);
    }
    return cache[n];
}

long double factlnl(int n) {
    static long double cache[kFactCacheSize] = {};
    if (n < 0) {
        engine_log() << "factlnl(int n) negative factorial: setting it to zero" << std::endl;
        return 0.0L;
    }
    if (n <= 1) {
        return 0.0L;
    }
    if (n >= kFactCacheSize) {
        return gammlnl(n + 1.0L);
    }
    if (cache[n] == 0.0L) {
        cache[n] = gammlnl(n + 1.0L);
    }
    return cache[n];
}

double factorial(const float& x) {
    // The 0.1 absorbs float error just below a whole number: 2.95 counts as 3, while 2.85 is cut
    // to 2.
    const int n = static_cast<int>(x + 0.1);
    double sum = 0.0;
    for (int i = 2; i <= n; ++i) {
        sum += std::log(static_cast<double>(i));
    }
    return sum;
}

float Prob_of_chi_sq(float df, float chi2) {
    const float a = df * 0.5f;
    const float x = chi2 * 0.5f;
    if (x < 0.0f) {
        E.report(ERROR, "Prob_of_chi_sq()  invalid arguments", MessageCode::NUMERICAL_ERROR);
        return static_cast<float>(CANNOT_BE_COMPUTED);
    }
    if (a <= 0.0f) {
        return static_cast<float>(CANNOT_BE_COMPUTED);
    }
    float result = 0.0f;
    float lngamma = 0.0f;
    // The series converges fast below a + 1 and the continued fraction above it. The series yields
    // the lower tail, hence the complement. With df = 2 and chi2 = 2, a = 1 and x = 1, gser gives
    // 0.632 and the result is 0.368; with chi2 = 10, x = 5 and gcf gives the upper tail directly.
    if (x < a + 1.0f) {
        if (gser(&result, a, x, &lngamma) == 0) {
            // The series did not converge (already reported): no probability.
            return static_cast<float>(CANNOT_BE_COMPUTED);
        }
        return 1.0f - result;
    }
    gcf(&result, a, x, &lngamma);
    return result;
}

int gser(float* result, float a, float x, float* lngamma) {
    *lngamma = static_cast<float>(gammln(a));
    // Settled before the series because the closing formula takes ln(x); at x = 0 the lower tail
    // is exactly 0.
    if (x <= 0.0f) {
        if (x < 0.0f) {
            E.report(ERROR, "gser() x less than 0", MessageCode::NUMERICAL_ERROR);
        }
        *result = 0.0f;
        return 1;
    }
    // Each term is the one before times x / (a + n), starting from 1 / a. For a = 1 and x = 1 the
    // terms 1, 1/2, 1/6 and so on add up to e - 1 = 1.718, and the factor exp(-x) * x^a / Γ(a) =
    // 0.368 turns that into 0.632.
    float ap = a;
    float del = 1.0f / a;
    float sum = del;
    for (int n = 1; n <= kGammaItMax; ++n) {
        ap += 1.0f;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * kGammaEps) {
            *result =
                static_cast<float>(sum * std::exp(-static_cast<double>(x) +
                                                  a * std::log(static_cast<double>(x)) - *lngamma));
            return 1;
        }
    }
    E.report(ERROR, "gser() a too large, ITMAX too small ", MessageCode::NUMERICAL_ERROR);
    *result = static_cast<float>(CANNOT_BE_COMPUTED);
    return 0;
}

void gcf(float* result, float a, float x, float* lngamma) {
    *lngamma = static_cast<float>(gammln(a));
    // Modified Lentz evaluation: c and d carry the ratios of successive numerators and
    // denominators, and h is the running product. Prob_of_chi_sq calls this only when x is not
    // below a + 1, which keeps the first b at about 2 or more and its reciprocal finite.
    float b = x + 1.0f - a;
    float c = 1.0f / kGammaFpMin;
    float d = 1.0f / b;
    float h = d;
    // Declared outside the loop because its final value tells the outcome: a break leaves it at
    // most kGammaItMax, an exhausted loop one above.
    int i = 1;
    for (; i <= kGammaItMax; ++i) {
        const float an = -static_cast<float>(i) * (static_cast<float>(i) - a);
        b += 2.0f;
        d = an * d + b;
        if (std::fabs(d) < kGammaFpMin) {
            d = kGammaFpMin;
        }
        c = b + an / c;
        if (std::fabs(c) < kGammaFpMin) {
            c = kGammaFpMin;
        }
        d = 1.0f / d;
        const float del = d * c;
        h *= del;
        // A factor of 1 means another step no longer changes h. For a = 1 the first an is 0, so
        // the loop ends at once with h = 1 / x and the result is exp(-x).
        if (std::fabs(del - 1.0f) < kGammaEps) {
            break;
        }
    }
    if (i > kGammaItMax) {
        E.report(ERROR, "gcf() a too large, ITMAX too small in gcf", MessageCode::NUMERICAL_ERROR);
    }
    *result = static_cast<float>(
        std::exp(-static_cast<double>(x) + a * std::log(static_cast<double>(x)) - *lngamma) * h);
}

double igamma_dev(int n) {
    if (n <= 0) {
        return 0.0;
    }
    // For small shapes the sum of n unit exponentials is drawn directly; one logarithm of the
    // product replaces n logarithms.
    if (n <= 5) {
        double product = 1.0;
        for (int j = 0; j < n; ++j) {
            product *= next_uniform();
        }
        return -std::log(product);
    }
    // Larger shapes use rejection under a Lorentzian curve centred on the mode n - 1, with width
    // s. For n = 6, am = 5 and s is about 3.32.
    const double am = n - 1;
    const double s = std::sqrt(2.0 * am + 1.0);
    for (;;) {
        double w1 = 0.0;
        double w2 = 0.0;
        // A point uniform in the unit disc has a uniform direction, so w2 / w1 is the tangent of a
        // random angle without a call to tan.
        do {
            w1 = 2.0 * next_uniform() - 1.0;
            w2 = 2.0 * next_uniform() - 1.0;
        } while (w1 * w1 + w2 * w2 > 1.0);
        const double y = w2 / w1;
        const double x = s * y + am;
        // The curve reaches below zero, where the gamma density is 0 and the logarithm below has
        // no value.
        if (x <= 0.0) {
            continue;
        }
        // Ratio of the gamma density to the curve; accepting with this probability leaves exactly
        // the gamma distribution.
        const double e = (1.0 + y * y) * std::exp(am * std::log(x / am) - s * y);
        if (next_uniform() > e) {
            continue;
        }
        return x;
    }
}

double gamma_dev(double a) {
    if (a <= 0.0) {
        return 0.0;
    }
    // Gamma deviates of equal scale add their shapes, so a = 2.3 becomes an integer deviate of
    // shape 2 plus a fractional one of shape 0.3.
    const double k = std::floor(a);
    const double f = a - k;
    double g = 0.0;
    if (k > 0.0) {
        g = igamma_dev(static_cast<int>(k));
        if (f == 0.0) {
            return g;
        }
    }
    const double e = 2.718281828459;
    // The fractional part is drawn by rejection from an envelope in two pieces that meet at y = 1:
    // a power law for p up to 1, an exponential tail above. f is greater than 0 here, so the
    // divisions by f hold. For f = 0.5, b is about 1.184.
    const double b = (f + e) / e;
    double y = 0.0;
    for (;;) {
        const double p = b * next_uniform();
        if (p > 1.0) {
            y = -std::log((b - p) / f);
            if (next_uniform() <= std::pow(y, f - 1.0)) {
                break;
            }
        } else {
            y = std::pow(p, 1.0 / f);
            if (next_uniform() <= std::exp(-y)) {
                break;
            }
        }
    }
    return y + g;
}

int poidev(float mean, long* seed) {
    // These values are kept between calls and recomputed when the mean changes. g means exp(-mean)
    // below 12 and a logarithmic term from 12 on; since the mean also picks the branch, a change
    // of branch always refreshes it.
    static float oldm = -1.0f;
    static float sq = 0.0f;
    static float alxm = 0.0f;
    static float g = 0.0f;
    float em = 0.0f;
    if (mean < 12.0f) {
        if (mean != oldm) {
            oldm = mean;
            g = static_cast<float>(std::exp(-static_cast<double>(mean)));
        }
        // Counts how many uniforms can be multiplied before the product drops to exp(-mean). It
        // starts at -1 so that a first draw already low enough yields 0. For mean 1, g = 0.368:
        // draws 0.8, 0.6, 0.5 give products 0.8, 0.48, 0.24, and the result is 2.
        em = -1.0f;
        float t = 1.0f;
        do {
            em += 1.0f;
            t *= static_cast<float>(ran3(seed));
        } while (t > g);
    } else {
        if (mean != oldm) {
            oldm = mean;
            sq = static_cast<float>(std::sqrt(2.0 * mean));
            alxm = static_cast<float>(std::log(static_cast<double>(mean)));
            g = static_cast<float>(mean * alxm - gammln(mean + 1.0));
        }
        float t = 0.0f;
        do {
            float y = 0.0f;
            do {
                // For large means, rejection from a Lorentzian around the mean; negative
                // candidates are redrawn before rounding down.
                y = static_cast<float>(std::tan(3.141592654 * ran3(seed)));
                em = sq * y + mean;
            } while (em < 0.0f);
            em = std::floor(em);
            t = static_cast<float>(0.9 * (1.0 + y * y) *
                                   std::exp(em * alxm - gammln(em + 1.0) - g));
        } while (ran3(seed) > t);
    }
    return static_cast<int>(em);
}

int geometric(const double& p) {
    // A p of 1 would divide by ln 1 = 0.
    if (p < 1e-10 || p == 1.0) {
        return 0;
    }
    double u = next_uniform();
    // ln(0) has no finite quotient: a draw of exactly 0 is drawn again.
    while (u == 0.0) {
        u = next_uniform();
    }
    // The result reaches k with probability p^k. With p = 0.5 and u = 0.3 the quotient is 1.74, so
    // 1.
    return static_cast<int>(std::floor(std::log(u) / std::log(p)));
}

int expdev(const double& p) {
    // Without a success probability there is no finite waiting time: 0.
    if (p <= 0.0) {
        return 0;
    }
    const double u = next_uniform();
    // With p = 0.5 and u = 0.8 the quotient is 2.32, so 2.
    return static_cast<int>(std::log(1.0 - u) / std::log(1.0 - p));
}

double EpanechnikovKernel(const double& h, const double& x) {
    // The squared ratio makes the sign of x irrelevant; h must not be 0. For h = 2 and x = 1, v =
    // 0.25 and the kernel is 0.28125.
    const double v = (x / h) * (x / h);
    if (v <= 1.0) {
        return 0.75 * (1.0 - v) / h;
    }
    return 0.0;
}

double max(const double& a, const double& b) {
    return b > a ? b : a;
}
int max(const int& a, const int& b) {
    return b > a ? b : a;
}
double min(const double& a, const double& b) {
    return b > a ? a : b;
}
int min(const int& a, const int& b) {
    return a < b ? a : b;
}

float zbrent(float (*func)(float), float x1, float x2, float tol) {
    float a = x1;
    float b = x2;
    float c = x2;
    float d = 0.0f;
    float e = 0.0f;
    float fa = func(a);
    float fb = func(b);
    // An end where func is exactly 0 passes this test and is returned in the first round.
    if ((fa > 0.0f && fb > 0.0f) || (fa < 0.0f && fb < 0.0f)) {
        E.report(ERROR, "zbrent() root must be bracketed in zbrent", MessageCode::NUMERICAL_ERROR);
        return 0.0f;
    }
    float fc = fb;
    for (int iter = 1; iter <= kBrentItMax; ++iter) {
        // Keeps the root between b and c. Since fc starts equal to fb, the first round enters here
        // unless fb is 0, which gives c, d and e their real starting values.
        if ((fb > 0.0f && fc > 0.0f) || (fb < 0.0f && fc < 0.0f)) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        // Makes b the best estimate so far, the one with the smaller |func|; the convergence test
        // and the returned value rely on it.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const float tol1 = 2.0f * kBrentEps * std::fabs(b) + 0.5f * tol;
        const float xm = 0.5f * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0f) {
            return b;
        }
        // Interpolation is tried only while the earlier step was large enough and the last one
        // improved the value; otherwise the interval is halved.
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const float s = fb / fa;
            float p = 0.0f;
            float q = 0.0f;
            // With two distinct points only a secant step is possible; with three, inverse
            // quadratic interpolation. For x² - 2 on 1 to 2, the first round has a = c = 2 and b =
            // 1, so s = -0.5, p = -0.5, q = 1.5 and the step is 1/3, to 1.333.
            if (a == c) {
                p = 2.0f * xm * s;
                q = 1.0f - s;
            } else {
                q = fa / fc;
                const float r = fb / fc;
                p = s * (2.0f * xm * q * (q - r) - (b - a) * (r - 1.0f));
                q = (q - 1.0f) * (r - 1.0f) * (s - 1.0f);
            }
            if (p > 0.0f) {
                q = -q;
            }
            p = std::fabs(p);
            const float min1 = 3.0f * xm * q - std::fabs(tol1 * q);
            const float min2 = std::fabs(e * q);
            // Takes the interpolated step p / q only if it stays well inside the bracket and is
            // shorter than half the step before last; this keeps the search from creeping, with
            // bisection as the fallback.
            if (2.0f * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Moves by at least tol1, towards c, so that a tiny step cannot stall the search.
        if (std::fabs(d) > tol1) {
            b += d;
        } else {
            b += xm >= 0.0f ? std::fabs(tol1) : -std::fabs(tol1);
        }
        fb = func(b);
    }
    E.report(ERROR, "zbrent() maximum number of iterations exceeded in zbrent",
             MessageCode::NUMERICAL_ERROR);
    return 0.0f;
}

int rm_in_zero(char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (n == 0) {
        return 0;
    }
    int last = n - 1;
    // Stopping at index 0 leaves one character: "0.2500" becomes "0.25" and "000" becomes "0".
    while (last > 0 && text[last] == '0') {
        --last;
    }
    text[last + 1] = '\0';
    return 1;
}

// For n of 0 or less nothing is built and rates stays null, so no element may be accessed.
GammaRates::GammaRates(const int& n, const double& a, const double& b, const double& c)
    : shape(a), class_rate(b), class_size(static_cast<int>(n * c + 1.0)), nb_sites(n) {
    if (n > 0 && build(n, a, b, c) == 0) {
        engine_log()
            << "\nGammaRates(const int n, const double& a): Unable to build gamma deviate vector\n";
    }
}

GammaRates::~GammaRates() {
    delete[] rates;
    rates = nullptr;
}

// Needs rates to hold n values and class_size to be set for this n beforehand. With a = 0, n =
// 100, b = 2 and class_size 26, the sum is 126, so the first 26 sites get 2/126 and the others
// 1/126.
void GammaRates::draw_rates(int n, const double& a, const double& b) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        if (a > 0.0) {
            rates[j] = gamma_dev(a);
        } else {
            rates[j] = j < class_size ? b : 1.0;
        }
        sum += rates[j];
    }
    for (int j = 0; j < n; ++j) {
        rates[j] /= sum;
    }
}

int GammaRates::build(int n, const double& a, const double& b, const double& c) {
    assert(n >= 0);
    nb_sites = n;
    shape = a;
    class_rate = b;
    // Truncated after adding 1: n = 100 and c = 0.25 give 26.
    class_size = static_cast<int>(n * c + 1.0);
    if (n == 0) {
        return 0;
    }
    // The old array goes before the new one is requested, so a failed allocation leaves a null
    // pointer and size 0, which the destructor handles.
    delete[] rates;
    rates = new (std::nothrow) double[n];
    if (rates == nullptr) {
        nb_sites = 0;
        engine_log() << "\nGammaRates::build(const int n, const double& a): unable to allocate "
                        "memory\n";
        return 0;
    }
    draw_rates(n, a, b);
    return nb_sites;
}

int GammaRates::get_new_rates(int n, const double& a, const double& b, const double& c) {
    // Set before the draw because draw_rates reads it to split the sites into classes.
    class_size = static_cast<int>(n * c + 1.0);
    if (n != nb_sites) {
        return build(n, a, b, c);
    }
    if (n > 0) {
        draw_rates(n, a, b);
    }
    return nb_sites;
}
