/*
 * Compares the special functions, random deviates, kernel, root finder and site rates with closed
 * forms, tabulated values or results worked out by hand. Tests of random deviates share the one
 * stream behind ran3, so they restart it with a fixed negative seed, and where exact results
 * matter they read the raw draws first and then replay them through the function under test. Where
 * bad input should be reported, a CapturedLog counts the messages. It keeps counting for its whole
 * scope, so a later count includes what earlier calls in that scope wrote.
 */
#include "foundation/specfunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/limits.h"
#include "foundation/random.h"
#include "support/captured_log.h"

namespace {

const double kPi = 3.14159265358979323846;

// A negative argument makes ran3 restart its stream, so callers pass negative seeds. The restart
// itself yields a value, which is dropped here: the first next_draw afterwards gives the second
// value of the stream. The seed is copied because ran3 takes a pointer to it.
void seed_stream(long seed) {
    long cell = seed;
    (void)ran3(&cell);
}

// The positive cell asks ran3 to go on with the current stream. A fresh local will do each time,
// since the state that matters is kept inside ran3.
double next_draw() {
    long cell = 1;
    return ran3(&cell);
}

struct GammaCase {
    double x;
    double ln_gamma; // from the gamma function's closed forms
};

TEST(SpecFunc, LogGammaMatchesClosedForms) {
    const GammaCase cases[] = {
        {0.5, std::log(std::sqrt(kPi))},       // Γ(1/2) = √π
        {1.0, 0.0},                            // Γ(1) = 1
        {1.5, std::log(std::sqrt(kPi) / 2.0)}, // Γ(3/2) = √π / 2
        {2.0, 0.0},                            // Γ(2) = 1
        {5.0, std::log(24.0)},                 // Γ(5) = 4!
        {10.0, std::log(362880.0)},            // Γ(10) = 9!
        {0.25, std::log(3.6256099082219083)},  // tabulated Γ(1/4)
    };
    for (const GammaCase& c : cases) {
        SCOPED_TRACE(c.x);
        // Both precisions are held to the same bound; the extended result is narrowed because
        // EXPECT_NEAR compares doubles.
        EXPECT_NEAR(gammln(c.x), c.ln_gamma, 1e-9);
        EXPECT_NEAR(static_cast<double>(gammlnl(c.x)), c.ln_gamma, 1e-9);
    }
}

// The expected value for 101 is built from the one for 100, as ln(101!) = ln(100!) + ln(101). The
// tolerance grows with the result: 1e-9 at ln(0!) = 0, but about 3.6e-7 at ln(100!) = 363.7, where
// an absolute 1e-9 would ask for more relative precision.
TEST(SpecFunc, LogFactorials) {
    const double ln100 = 363.73937555556347; // ln(100!)
    const struct {
        int n;
        double expected;
    } cases[] = {{0, 0.0},           {1, 0.0},
                 {2, std::log(2.0)}, {5, std::log(120.0)},
                 {100, ln100},       {101, ln100 + std::log(101.0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_NEAR(factln(c.n), c.expected, 1e-9 * (1.0 + c.expected));
        // A second call reads the cache and must give the same value.
        EXPECT_NEAR(factln(c.n), c.expected, 1e-9 * (1.0 + c.expected));
        EXPECT_NEAR(static_cast<double>(factlnl(c.n)), c.expected, 1e-9 * (1.0 + c.expected));
    }
    // The result is a logarithm here too: an argument of 5 gives ln(120), about 4.79, and not 120.
    EXPECT_NEAR(factorial(5.0f), std::log(120.0), 1e-12);
    EXPECT_NEAR(factorial(4.95f), std::log(120.0), 1e-12); // 4.95 + 0.1 truncates to 5
    EXPECT_EQ(factorial(1.0f), 0.0);
}

TEST(SpecFunc, NegativeFactorialIsReported) {
    CapturedLog log;
    EXPECT_EQ(factln(-3), 0.0);
    EXPECT_EQ(log.count("from function \"factln(int n) negative factorial: setting it to zero\" "
                        ": numerical error"),
              1);
    EXPECT_EQ(static_cast<double>(factlnl(-3)), 0.0);
    // The message of the extended version stands as a line of its own, without the "from function"
    // wrapping that the report of factln has.
    EXPECT_EQ(log.count("factlnl(int n) negative factorial: setting it to zero\n"), 1);
    EXPECT_EQ(log.count("#[ERROR"), 1); // the extended version only writes a line
}

// The upper tail is the incomplete gamma function Q(df / 2, chi2 / 2). For 10 df and chi2 = 4 that
// is Q(5, 2) = 7 exp(-2), about 0.947. The table's points are rounded to three decimals, hence
// their wider tolerance; a chi2 of 0 leaves the whole mass above it.
TEST(SpecFunc, ChiSquareUpperTail) {
    const struct {
        float df;
        float chi2;
        double expected;
        double tolerance;
    } cases[] = {
        {1.0f, 3.841f, 0.05, 2e-4}, // tabulated 5% points
        {2.0f, 5.991f, 0.05, 2e-4},
        {10.0f, 18.307f, 0.05, 2e-4},
        {2.0f, 2.0f, std::exp(-1.0), 1e-5}, // 2 df: exp(-x/2)
        // 10 df, x = 4: exp(-2)(1 + 2 + 2 + 4/3 + 2/3), the series side
        {10.0f, 4.0f, 7.0 * std::exp(-2.0), 1e-5},
        {2.0f, 0.0f, 1.0, 1e-7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.df) + " df, " + std::to_string(c.chi2));
        EXPECT_NEAR(Prob_of_chi_sq(c.df, c.chi2), c.expected, c.tolerance);
    }
}

// A refused argument gives -1, which no probability can be. The zero count must be checked before
// the second call, because the same log then receives the report for the negative chi2.
TEST(SpecFunc, ChiSquareInvalidArguments) {
    CapturedLog log;
    EXPECT_EQ(Prob_of_chi_sq(0.0f, 5.0f), -1.0f);
    EXPECT_EQ(log.count("#[ERROR"), 0); // no degrees of freedom: no report
    EXPECT_EQ(Prob_of_chi_sq(3.0f, -1.0f), -1.0f);
    EXPECT_EQ(log.count("\"Prob_of_chi_sq()  invalid arguments\" : numerical error"), 1);
}

TEST(SpecFunc, ChiSquareWithoutConvergedSeriesCannotBeComputed) {
    CapturedLog log;
    // a = 10000, x = 9995: the series terms shrink by about 0.9995 each, far
    // from converged after 100 terms.
    EXPECT_EQ(Prob_of_chi_sq(20000.0f, 19990.0f), static_cast<float>(CANNOT_BE_COMPUTED));
    EXPECT_EQ(log.count("\"gser() a too large, ITMAX too small \" : numerical error"), 1);

    // Started at a value that differs from the expected one, so the check below shows that gser
    // itself stores the marker when it gives up and returns 0.
    float result = 0.5f;
    float lngamma = 0.0f;
    EXPECT_EQ(gser(&result, 10000.0f, 9995.0f, &lngamma), 0);
    EXPECT_EQ(result, static_cast<float>(CANNOT_BE_COMPUTED));
}

// gser yields the lower part P(a, x) and gcf the upper part Q(a, x) = 1 - P(a, x), so a caller who
// needs the other tail must take the complement. Both take a pointer through which ln Γ(a) comes
// back.
TEST(SpecFunc, IncompleteGammaPieces) {
    float result = 0.0f;
    // Starts at 1 so that the 0 expected for ln Γ(1) has to come from gser.
    float lngamma = 1.0f;
    // P(1, x) = 1 - exp(-x); Q(1, x) = exp(-x); ln Γ(1) = 0.
    EXPECT_EQ(gser(&result, 1.0f, 1.0f, &lngamma), 1);
    EXPECT_NEAR(result, 1.0 - std::exp(-1.0), 1e-6);
    EXPECT_NEAR(lngamma, 0.0, 1e-7);
    gcf(&result, 1.0f, 3.0f, &lngamma);
    EXPECT_NEAR(result, std::exp(-3.0), 1e-6);
    // P(2, x) = 1 - (1 + x) exp(-x)
    EXPECT_EQ(gser(&result, 2.0f, 0.5f, &lngamma), 1);
    EXPECT_NEAR(result, 1.0 - 1.5 * std::exp(-0.5), 1e-6);

    CapturedLog log;
    // A negative x still returns 1, with a result of 0 and a report; the return value 0 was seen
    // above for a series that did not converge. A caller cannot detect the negative x from the
    // return value.
    EXPECT_EQ(gser(&result, 2.0f, -1.0f, &lngamma), 1);
    EXPECT_EQ(result, 0.0f);
    EXPECT_EQ(log.count("\"gser() x less than 0\" : numerical error"), 1);
}

// Each call starts from the same seed, and the draw after it must equal the reference taken
// without the call. One draw used up by mistake would shift every later random number of a run.
// The lambdas capture nothing and return double, so that functions of different result types fit
// one pointer type.
TEST(SpecFunc, DeviatesWithoutShapeDrawNothing) {
    seed_stream(-4242);
    const double reference = next_draw();
    const struct {
        const char* what;
        double (*call)();
    } calls[] = {
        {"gamma_dev(0)", [] { return gamma_dev(0.0); }},
        {"gamma_dev(-1)", [] { return gamma_dev(-1.0); }},
        {"igamma_dev(0)", [] { return igamma_dev(0); }},
        {"geometric(1)", [] { return static_cast<double>(geometric(1.0)); }},
        {"geometric(0)", [] { return static_cast<double>(geometric(0.0)); }},
        {"expdev(0)", [] { return static_cast<double>(expdev(0.0)); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        seed_stream(-4242);
        EXPECT_EQ(c.call(), 0.0);
        EXPECT_EQ(next_draw(), reference); // the stream did not move
    }
}

// A gamma deviate of shape 3 is the sum of three unit exponentials, -ln(u1) - ln(u2) - ln(u3),
// which equals minus the log of the product. The draws are read first and the stream is restarted,
// so gamma_dev meets the same three values.
TEST(SpecFunc, IntegerShapeGammaIsMinusLogOfUniformProduct) {
    seed_stream(-777);
    const double u1 = next_draw();
    const double u2 = next_draw();
    const double u3 = next_draw();
    const double after = next_draw();
    seed_stream(-777);
    EXPECT_DOUBLE_EQ(gamma_dev(3.0), -std::log(u1 * u2 * u3));
    EXPECT_EQ(next_draw(), after); // three draws, no fractional step
}

// poidev wants a pointer to a cell. It stands outside the test because a lambda that captures a
// local would not convert to a plain function pointer; its positive start value continues the
// stream instead of restarting it.
long poisson_cell = 1;

// The cases draw one after another from a single seeded stream, so adding, removing or moving a
// case changes the numbers that the later ones see. For Poisson 4 the allowed error of the mean is
// 5 * sqrt(4 / 40000) = 0.05, and that of the variance 0.4.
TEST(SpecFunc, DeviateMomentsMatchTheirDistributions) {
    const int n = 40000;
    seed_stream(-13579);
    const struct {
        const char* what;
        double (*draw)();
        double mean;
        double variance;
    } cases[] = {
        // fractional step only
        {"gamma 0.5", [] { return gamma_dev(0.5); }, 0.5, 0.5},
        // integer part plus fractional step
        {"gamma 2.5", [] { return gamma_dev(2.5); }, 2.5, 2.5},
        // rejection method of integer shape
        {"gamma 8", [] { return igamma_dev(8); }, 8.0, 8.0},
        // product method, then rejection method
        {"poisson 4", [] { return static_cast<double>(poidev(4.0f, &poisson_cell)); }, 4.0, 4.0},
        {"poisson 20", [] { return static_cast<double>(poidev(20.0f, &poisson_cell)); }, 20.0,
         20.0},
        // successes before the first failure: p/(1-p) and p/(1-p)^2
        {"geometric 0.5", [] { return static_cast<double>(geometric(0.5)); }, 1.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double sum = 0.0;
        double sum2 = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = c.draw();
            sum += x;
            sum2 += x * x;
        }
        const double mean = sum / n;
        const double variance = sum2 / n - mean * mean;
        // Five standard errors of the mean; the variance within 10 %.
        EXPECT_NEAR(mean, c.mean, 5.0 * std::sqrt(c.variance / n));
        EXPECT_NEAR(variance, c.variance, 0.1 * c.variance);
    }
}

// The deviate is log(1 - u) / log(p) cut to an integer: with p = 0.5, a draw of u = 0.9 would give
// 3.32 and so 3. Rounding to nearest would shift the distribution.
TEST(SpecFunc, ExpdevTruncatesTheLogRatio) {
    seed_stream(-31);
    const double u = next_draw();
    seed_stream(-31);
    EXPECT_EQ(expdev(0.5), static_cast<int>(std::log(1.0 - u) / std::log(0.5)));
}

// The bandwidth comes first and x is given in its own units, not in bandwidths: h = 0.5 and x =
// -0.25 lie half a bandwidth from the centre.
TEST(SpecFunc, EpanechnikovKernelByHand) {
    const struct {
        double h;
        double x;
        double expected;
    } cases[] = {
        {2.0, 0.0, 0.375},                       // 0.75 / 2
        {1.0, 1.0, 0.0},                         // edge of the support
        {1.0, -1.0, 0.0},    {1.0, 0.5, 0.5625}, // 0.75 (1 - 1/4)
        {0.5, -0.25, 1.125},                     // 0.75 (1 - 1/4) / 0.5
        {1.0, 2.0, 0.0},                         // outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.x));
        EXPECT_DOUBLE_EQ(EpanechnikovKernel(c.h, c.x), c.expected);
    }
}

TEST(SpecFunc, MaxAndMinTieRules) {
    EXPECT_EQ(max(3.0, 2.0), 3.0);
    EXPECT_EQ(max(2.0, 3.0), 3.0);
    EXPECT_EQ(min(3.0, 2.0), 2.0);
    EXPECT_EQ(min(2, 3), 2);
    EXPECT_EQ(max(2, 3), 3);
    // Ties: max keeps the first argument, min the second (told apart by the
    // sign of zero).
    EXPECT_FALSE(std::signbit(max(0.0, -0.0)));
    // Zero and negative zero compare equal, so EXPECT_EQ could not show which argument came back.
    EXPECT_TRUE(std::signbit(max(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(min(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(min(-0.0, 0.0)));
    // Unordered values: max gives the first argument.
    EXPECT_TRUE(std::isnan(max(std::nan(""), 1.0)));
    // This pins the form of the comparison: a >= b ? a : b would keep the tie rule, yet return the
    // second argument here.
    EXPECT_EQ(max(1.0, std::nan("")), 1.0);
    // They live beside the standard ones without ambiguity.
    EXPECT_EQ(std::max(1.0, 2.0), max(1.0, 2.0));
    EXPECT_EQ(std::min(3, 4), min(3, 4));
}

// Runs from -2 at 0 to 2 at 2, so that interval brackets the root.
float square_minus_two(float x) {
    return x * x - 2.0f;
}
// At least 1 everywhere, so no interval gives the change of sign that the search needs.
float always_positive(float x) {
    return x * x + 1.0f;
}

TEST(SpecFunc, BrentRootFinder) {
    EXPECT_NEAR(zbrent(square_minus_two, 0.0f, 2.0f, 1e-6f), std::sqrt(2.0), 1e-5);
    CapturedLog log;
    // Failure returns 0, which could also be a genuine root; the report tells the two apart.
    EXPECT_EQ(zbrent(always_positive, 1.0f, 2.0f, 1e-6f), 0.0f);
    EXPECT_EQ(log.count("\"zbrent() root must be bracketed in zbrent\" : numerical error"), 1);
}

// The zeros are removed from the end of the text in place, by characters and not by value: the
// decimal point stays, one character is kept when the text is all zeros, and 10 becomes 1. An
// empty text returns 0.
TEST(SpecFunc, TrailingZerosOfNumberTexts) {
    const struct {
        const char* in;
        const char* out;
        int result;
    } cases[] = {{"2.500", "2.5", 1}, {"1.000", "1.", 1}, {"000", "0", 1},
                 {"0", "0", 1},       {"10", "1", 1},     {"", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char text[16];
        // The function writes into its argument, so the literal is copied to a buffer first.
        std::strcpy(text, c.in);
        EXPECT_EQ(rm_in_zero(text), c.result);
        EXPECT_STREQ(text, c.out);
    }
}

TEST(SpecFunc, GammaRatesWithRateClasses) {
    // 10 sites, a first class of truncation(10 * 0.25 + 1) = 3 sites at rate
    // 0.5, seven at 1: total 8.5.
    GammaRates rates(10, 0.0, 0.5, 0.25);
    // With shape 0 the rates come from the two classes and are divided by their total, so that
    // they sum to 1: 0.5 / 8.5 for the first three sites and 1 / 8.5 for the others.
    ASSERT_EQ(rates.size(), 10);
    EXPECT_EQ(rates.first_class_size(), 3);
    double sum = 0.0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(rates[i], (i < 3 ? 0.5 : 1.0) / 8.5);
        sum += rates[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);

    double* before = &rates[0];
    EXPECT_EQ(rates.get_new_rates(10, 0.0, 0.25, 0.25), 10);
    EXPECT_EQ(&rates[0], before); // same array, redrawn in place
    // The same three sites now have rate 0.25, so the total is 3 * 0.25 + 7 = 7.75.
    EXPECT_DOUBLE_EQ(rates[0], 0.25 / 7.75);
    EXPECT_DOUBLE_EQ(rates.first_class_rate(), 0.5); // the stored rate is not changed

    // The first class has truncation(4 * 0.5 + 1) = 3 sites and the total is 2.5, which leaves the
    // last site 1 / 2.5 = 0.4.
    EXPECT_EQ(rates.get_new_rates(4, 0.0, 0.5, 0.5), 4); // 3 sites at 0.5, one at 1
    EXPECT_DOUBLE_EQ(rates[3], 1.0 / 2.5);
    EXPECT_EQ(rates.get_new_rates(0, 0.0, 0.5, 0.5), 0);
    EXPECT_EQ(rates.size(), 0);
}

// A positive shape draws the rates at random, hence the seed, and they are scaled to a sum of 1
// like the class rates. Zero sites must give an empty object.
TEST(SpecFunc, GammaRatesFromGammaShapeSumToOne) {
    seed_stream(-99);
    GammaRates rates(500, 2.0, 1.0, 0.0);
    ASSERT_EQ(rates.size(), 500);
    double sum = 0.0;
    for (int i = 0; i < rates.size(); ++i) {
        EXPECT_GT(rates[i], 0.0);
        sum += rates[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);

    GammaRates empty(0, 0.0, 1.0, 0.0);
    EXPECT_EQ(empty.size(), 0);
}

} // namespace
