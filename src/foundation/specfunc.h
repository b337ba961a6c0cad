// The numerical toolkit of the engine: log-gamma and log-factorials, the
// chi-square tail probability through the incomplete gamma function, random
// deviates (gamma, Poisson, geometric) drawn from the engine's one random
// stream, the Epanechnikov kernel, two-value minimum and maximum, Brent's root
// finder, and GammaRates, the relative mutation rates of simulated sites.
// Invalid arguments and non-convergence are reported as ERROR 105 through E;
// the run goes on with a neutral value.
#pragma once

// ln Γ(x) for x > 0 (Lanczos series, six terms).
double gammln(double x);
// ln Γ(x) in extended precision.
long double gammlnl(long double x);
// ln(n!); 0 for n <= 1; cached for n <= 100. A negative n is reported and gives 0.
double factln(int n);
// ln(n!) in extended precision, with its own cache.
long double factlnl(int n);
// ln of the factorial of the truncation of x + 0.1, by summation of logarithms.
double factorial(const float& x);

// P(χ² > chi2) for df degrees of freedom; CANNOT_BE_COMPUTED (-1) for invalid
// arguments or when the series of the incomplete gamma function fails.
float Prob_of_chi_sq(float df, float chi2);
// Q(a, x), the regularised upper incomplete gamma function, by continued fraction.
void gcf(float* result, float a, float x, float* lngamma);
// P(a, x), the regularised lower incomplete gamma function, by series. Returns 1
// when the value was computed; 0 when the series did not converge within 100
// terms, in which case the result is CANNOT_BE_COMPUTED.
int gser(float* result, float a, float x, float* lngamma);

// A gamma deviate of shape a and scale 1; 0 for a <= 0.
double gamma_dev(double a);
// A gamma deviate of integer shape n; 0 for n <= 0.
double igamma_dev(int n);
// A Poisson deviate of the given mean, drawn through the caller's seed cell.
int poidev(float mean, long* seed);
// The number of successes before the first failure, success probability p.
int geometric(const double& p);
// The truncation of ln(1 - u) / ln(1 - p) for a uniform u (0 < p < 1).
int expdev(const double& p);

// The Epanechnikov kernel of bandwidth h at distance x.
double EpanechnikovKernel(const double& h, const double& x);

// The larger value; ties and unordered values give the first argument.
double max(const double& a, const double& b);
int max(const int& a, const int& b);
// The smaller value; ties give the second argument.
double min(const double& a, const double& b);
int min(const int& a, const int& b);

// A root of func between x1 and x2 by Brent's method; 0 with a report when the
// root is not bracketed or the method does not converge.
float zbrent(float (*func)(float), float x1, float x2, float tol);

// Removes trailing '0' characters of a number text in place (never the first
// character); 1 when the text is not empty, else 0.
int rm_in_zero(char* text);

// The relative mutation rates of the sites of a simulated sequence: gamma
// distributed with shape a when a > 0, otherwise a first class of sites at
// rate b and the others at rate 1; normalised to sum 1. Owns its array.
class GammaRates {
  public:
    GammaRates(const int& n, const double& a, const double& b, const double& c);
    GammaRates(const GammaRates&) = delete;
    GammaRates& operator=(const GammaRates&) = delete;
    ~GammaRates();

    // Builds n rates; returns nb_sites, 0 when the array could not be allocated
    // (or n is 0, which keeps the old array).
    int build(int n, const double& a, const double& b, const double& c);
    // Draws the rates anew in place, building anew when n differs.
    int get_new_rates(int n, const double& a, const double& b, const double& c);
    int size() const { return nb_sites; }
    double& operator[](const int& i) { return rates[i]; }
    double shape_parameter() const { return shape; }
    double first_class_rate() const { return class_rate; }
    int first_class_size() const { return class_size; }

  private:
    void draw_rates(int n, const double& a, const double& b);

    double* rates = nullptr; // owned: nb_sites values
    double shape;
    double class_rate;
    int class_size;
    int nb_sites;
};
