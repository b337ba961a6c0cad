// TBroyden: Broyden's quasi-Newton solver for n nonlinear equations in extended
// precision, with 1-based work vectors it allocates and frees within one solve;
// TSolveDivTimes: the divergence time T, relative size k and ancestral theta0
// of two populations from their pairwise differences. Neither owns the unknowns.
#pragma once

using my_float = long double;

// f[1..n] = f(x[1..n]); x may hold further constants after x[n].
using TVecFunc = void (*)(int n, my_float* x, my_float* f);
// df[i][j] = d f_i / d x_j for i, j = 1..n.
using TJacobian = void (*)(int n, my_float* x, my_float** df);

class TBroyden {
  public:
    TBroyden();
    // Jacobian by finite differences.
    TBroyden(int n, my_float* x, TVecFunc vecfunc);
    // Analytic Jacobian.
    TBroyden(int n, my_float* x, TVecFunc vecfunc, TJacobian jacobian);
    TBroyden(const TBroyden&) = delete;
    TBroyden& operator=(const TBroyden&) = delete;
    ~TBroyden() = default;

    // Solves from the current x; 1 when converged. x holds the last iterate
    // whether or not the solver converged.
    [[nodiscard]] int solve_equations();
    // The solver; *check is 0 on convergence, 1 when it stopped without.
    void broydn(my_float* x, int n, int* check);
    int is_converged() const { return converged; }

  protected:
    my_float fmin(my_float* x);
    void approx_fdjac(int n, my_float* x, my_float* fvec, my_float** df);
    void lnsrch(int n, my_float* xold, my_float fold, my_float* g, my_float* p, my_float* x,
                my_float* f, my_float stpmax, int* check);
    void qrdcmp(my_float** a, int n, my_float* c, my_float* d, int* sing);
    void qrupdt(my_float** r, my_float** qt, int n, my_float* u, my_float* v);
    void rotate(my_float** r, my_float** qt, int n, int i, my_float a, my_float b);
    void rsolv(my_float** a, int n, my_float* d, my_float* b);

    int nn = 0;
    int n = 0;
    my_float* fvec = nullptr; // owned by broydn while it runs, null otherwise
    my_float* x = nullptr;    // not owned: the caller's unknowns
    TJacobian jacobian = nullptr;
    TVecFunc vecfunc = nullptr;
    int has_jacobian = 0;
    int converged = 0;
};

class TSolveDivTimes : public TBroyden {
  public:
    TSolveDivTimes(const my_float& pi_x, const my_float& pi_y, const my_float& pi_xy);

    // Up to `tries` attempts from perturbed starting points; 1 when one of
    // them converged to a non-negative theta0.
    [[nodiscard]] int solve(const int& tries);
    my_float T() const { return est_T; }
    my_float k() const { return est_k; }
    my_float theta0() const { return est_theta0; }

  private:
    my_float pi_x;
    my_float pi_y;
    my_float pi_xy;
    // [1..3]: theta0, k, T (scaled while solving); [4..6]: scaled pi_x, pi_y, pi_xy.
    my_float values[7] = {};
    my_float est_theta0 = 0.0L;
    my_float est_T = 0.0L;
    my_float est_k = 0.0L;
    int tries = 20;
};

// The divergence-time equations over x[1..6] = theta0, k, T, pi_x, pi_y, pi_xy.
void vecfunc2(int n, my_float* x, my_float* f);
// Their Jacobian with respect to theta0, k and T.
void my_jacobian2(int n, my_float* x, my_float** df);

// 1-based work vectors and matrices (lower bounds 1): a vector for nl..nh has
// nh + 1 elements; a matrix is a row array into one contiguous block.
my_float* my_vector(long nl, long nh);
void my_free_vector(my_float* v, long nl, long nh);
my_float** my_matrix(long nrl, long nrh, long ncl, long nch);
void my_free_matrix(my_float** m, long nrl, long nrh, long ncl, long nch);

// Exponential and square root computed in double precision.
my_float my_expl(my_float v);
my_float my_sqrtl(my_float v);
