/*
 * Solves n nonlinear equations in n unknowns with a quasi-Newton iteration, and applies it to a
 * three-equation system in a scale, a share and a time. A run goes from solve_equations to broydn,
 * which factors a Jacobian into Q and R, solves for a step and lets lnsrch shorten it until half
 * the sum of squared residuals falls enough. Residuals travel through the shared vector fvec: each
 * call of fmin overwrites it, and broydn then reads it as the values at the newest point. All
 * vectors and matrices are 1-based.
 */
#include "foundation/broyden.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "foundation/errors.h"
#include "foundation/random.h"

namespace {

// When these iterations run out, broydn reports failure through check = 1.
constexpr int MAXITS = 200;
constexpr double EPS = 1.0e-7;     // Broyden update skipped below this relative change
constexpr double TOLF = 1.0e-4;    // convergence on function values
constexpr double TOLMIN = 1.0e-6;  // spurious convergence on the scaled gradient
constexpr double TOLX = 1.0e-7;    // convergence on x
constexpr double STPMX = 1000.0;   // scale of the largest step
constexpr double ALF = 1.0e-4;     // sufficient decrease of the line search
constexpr double FD_STEP = 1.0e-4; // relative finite-difference step

// Absolute value taken after rounding to double precision.
my_float dabs(my_float v) {
    return std::fabs(static_cast<double>(v));
}
my_float fmax_of(my_float a, my_float b) {
    return a > b ? a : b;
}
// The magnitude of a with the sign of b. A zero b counts as positive, so qrdcmp still gets a
// nonzero sigma when the pivot itself is 0.
my_float sign_of(my_float a, my_float b) {
    return b >= 0.0L ? dabs(a) : -dabs(a);
}

// Owns a 1-based work vector (or matrix) for the length of a scope, so that
// every way out of the solver frees it.
class WorkVector {
  public:
    // Copying is deleted because two owners would free the same block twice. The conversion
    // operator lets the object be passed wherever a plain 1-based pointer is expected.
    WorkVector(long n) : n_(n), v_(my_vector(1, n)) {}
    WorkVector(const WorkVector&) = delete;
    WorkVector& operator=(const WorkVector&) = delete;
    ~WorkVector() { my_free_vector(v_, 1, n_); }
    operator my_float*() const { return v_; }

  private:
    long n_;
    my_float* v_; // owned
};

class WorkMatrix {
  public:
    WorkMatrix(long n) : n_(n), m_(my_matrix(1, n, 1, n)) {}
    WorkMatrix(const WorkMatrix&) = delete;
    WorkMatrix& operator=(const WorkMatrix&) = delete;
    ~WorkMatrix() { my_free_matrix(m_, 1, n_, 1, n_); }
    operator my_float**() const { return m_; }

  private:
    long n_;
    my_float** m_; // owned
};

// Lends the object's function-value vector to one run of the solver and frees
// it on every way out.
class FvecLease {
  public:
    // Holds a reference to the caller's pointer, so the new vector is visible to fmin for the
    // whole run. The destructor also nulls the pointer, which leaves no dangling address in the
    // object between runs.
    FvecLease(my_float*& slot, long n) : slot_(slot), n_(n) { slot_ = my_vector(1, n); }
    FvecLease(const FvecLease&) = delete;
    FvecLease& operator=(const FvecLease&) = delete;
    ~FvecLease() {
        my_free_vector(slot_, 1, n_);
        slot_ = nullptr;
    }

  private:
    my_float*& slot_;
    long n_;
};

} // namespace

// Allocates nh + 1 elements and wastes index 0, so that v[1] to v[nh] are valid without shifting
// the pointer and delete[] can take it unchanged. For nh = 3 that is 4 elements. The contents are
// not initialised.
my_float* my_vector(long nl, long nh) {
    (void)nl;
    my_float* v = new (std::nothrow) my_float[nh + 1 > 1 ? nh + 1 : 1];
    if (v == nullptr) {
        E.report(MEMORY, "my_float *vector() : ", MessageCode::NOT_ENOUGH_MEMORY);
    }
    return v;
}

void my_free_vector(my_float* v, long nl, long nh) {
    (void)nl;
    (void)nh;
    delete[] v;
}

// Puts all rows in one block and returns an array of pointers into it. For rows and columns 1 to
// 3, ncol is 4 and the block has 12 elements, so m[2][1] is block[5]; column 0 exists but is
// unused.
my_float** my_matrix(long nrl, long nrh, long ncl, long nch) {
    // The place as the log names it, trailing " : " included.
    static constexpr const char* place = "my_float **my_matrix() : ";
    (void)ncl;
    const long nrow = nrh - nrl + 1 > 0 ? nrh - nrl + 1 : 0;
    const long ncol = nch + 1 > 1 ? nch + 1 : 1;
    my_float** m = new (std::nothrow) my_float*[nrh + 1 > 1 ? nrh + 1 : 1];
    if (m == nullptr) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    my_float* block = new (std::nothrow) my_float[nrow * ncol > 0 ? nrow * ncol : 1];
    if (block == nullptr) {
        delete[] m;
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Must come before the loop: with nrl = 0 the loop overwrites this entry with the first row.
    m[0] = nullptr;
    for (long i = 0; i < nrow; ++i) {
        m[nrl + i] = block + i * ncol;
    }
    if (nrow == 0) {
        m[nrl] = block;
    }
    return m;
}

// nrl must be the value given to my_matrix, because m[nrl] is the start of the block that holds
// every row. A null matrix is accepted.
void my_free_matrix(my_float** m, long nrl, long nrh, long ncl, long nch) {
    (void)nrh;
    (void)ncl;
    (void)nch;
    if (m == nullptr) {
        return;
    }
    // The block goes first, since its address is read from the pointer array freed next.
    delete[] m[nrl];
    delete[] m;
}

// Works in double precision, so the result overflows for arguments a little above 709; clamped_exp
// keeps its arguments within 300 of zero.
my_float my_expl(my_float v) {
    return std::exp(static_cast<double>(v));
}

my_float my_sqrtl(my_float v) {
    return std::sqrt(static_cast<double>(v));
}

TBroyden::TBroyden() = default;

// The array x_ is not copied: the solver iterates in it, so it holds the starting point before a
// run and the last point after it, and must outlive the object's use.
TBroyden::TBroyden(int n_, my_float* x_, TVecFunc f) : n(n_), x(x_), vecfunc(f) {}

TBroyden::TBroyden(int n_, my_float* x_, TVecFunc f, TJacobian j)
    : n(n_), x(x_), jacobian(j), vecfunc(f), has_jacobian(1) {}

// Convergence is the negation of check, which starts at 1 so that only a run that clears it counts
// as solved.
int TBroyden::solve_equations() {
    int check = 1;
    broydn(x, n, &check);
    converged = check == 0 ? 1 : 0;
    return converged;
}

// Half the sum of squared residuals at xx; residuals 3, 4 and 0 give 12.5. It needs nn and fvec as
// broydn sets them up, and leaves the residuals in fvec as a side effect that broydn depends on
// after the line search.
my_float TBroyden::fmin(my_float* xx) {
    vecfunc(nn, xx, fvec);
    my_float sum = 0.0L;
    for (int i = 1; i <= nn; ++i) {
        sum += fvec[i] * fvec[i];
    }
    return 0.5L * sum;
}

// Fills df column by column with forward differences: unknown j is moved, the equations are
// evaluated again, and the change is divided by the move. fv must hold the values at the unmoved
// xx. The evaluations go to a separate vector, so fvec keeps its content.
void TBroyden::approx_fdjac(int nx, my_float* xx, my_float* fv, my_float** df) {
    my_float* f = new (std::nothrow) my_float[nx + 1];
    if (f == nullptr) {
        E.report(MEMORY, "TBroyden::approx_fdjac()", MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }
    for (int j = 1; j <= nx; ++j) {
        const my_float temp = xx[j];
        my_float h = FD_STEP * dabs(temp);
        // An unknown at 0 has no relative step, and h = 0 would divide by zero below.
        if (h == 0.0L) {
            h = FD_STEP;
        }
        xx[j] = temp + h;
        // Takes back the step that was really made after rounding, so the quotient divides by the
        // true distance.
        h = xx[j] - temp;
        vecfunc(nx, xx, f);
        xx[j] = temp;
        for (int i = 1; i <= nx; ++i) {
            df[i][j] = (f[i] - fv[i]) / h;
        }
    }
    delete[] f;
}

// Searches from xold along p for a point that lowers the objective enough, trying the full step
// first. On success xx, *f and fvec all describe the accepted point. check becomes 1 when the step
// has shrunk to nothing or the cubic model has no real minimum. p is scaled in place when longer
// than stpmax, and g must be the gradient at xold.
void TBroyden::lnsrch(int nx, my_float* xold, my_float fold, my_float* g, my_float* p, my_float* xx,
                      my_float* f, my_float stpmax, int* check) {
    *check = 0;
    my_float sum = 0.0L;
    for (int i = 1; i <= nx; ++i) {
        sum += p[i] * p[i];
    }
    sum = my_sqrtl(sum);
    if (sum > stpmax) {
        for (int i = 1; i <= nx; ++i) {
            p[i] *= stpmax / sum;
        }
    }
    my_float slope = 0.0L;
    for (int i = 1; i <= nx; ++i) {
        slope += g[i] * p[i];
    }
    my_float test = 0.0L;
    for (int i = 1; i <= nx; ++i) {
        const my_float temp = dabs(p[i]) / fmax_of(dabs(xold[i]), 1.0L);
        if (temp > test) {
            test = temp;
        }
    }
    // Below this fraction no unknown would move by more than TOLX relative to its size (or to 1 if
    // smaller). With p = (0.5, 2) and xold = (1, 10) the largest relative move is 0.5, so alamin
    // is 2e-7.
    const my_float alamin = TOLX / test;
    my_float alam = 1.0L;
    my_float alam2 = 0.0L;
    my_float f2 = 0.0L;
    for (;;) {
        for (int i = 1; i <= nx; ++i) {
            xx[i] = xold[i] + alam * p[i];
        }
        *f = fmin(xx);
        if (alam < alamin) {
            for (int i = 1; i <= nx; ++i) {
                xx[i] = xold[i];
            }
            *check = 1;
            return;
        }
        // Asks for a small part of the decrease the slope predicts, not just any decrease. With
        // fold = 10 and slope = -20 the full step must reach 9.998 or less.
        if (*f <= fold + ALF * alam * slope) {
            return;
        }
        my_float tmplam;
        if (alam == 1.0L) {
            // First backtrack: the minimum of the parabola through fold, its slope and the new
            // value. With fold = 10, slope = -20 and *f = 20 it is 20 / 60, a third of the step.
            tmplam = -slope / (2.0L * (*f - fold - slope));
        } else {
            // Later backtracks fit a cubic through fold, the slope and the last two trial values;
            // a and b are its cubic and quadratic coefficients. When a is 0 the cubic is a
            // parabola and the root formula would divide by zero.
            const my_float rhs1 = *f - fold - alam * slope;
            const my_float rhs2 = f2 - fold - alam2 * slope;
            const my_float a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
            const my_float b =
                (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
            if (a == 0.0L) {
                tmplam = -slope / (2.0L * b);
            } else {
                const my_float disc = b * b - 3.0L * a * slope;
                if (disc < 0.0L) {
                    *check = 1;
                    return;
                }
                tmplam = (-b + my_sqrtl(disc)) / (3.0L * a);
            }
            if (tmplam > 0.5L * alam) {
                tmplam = 0.5L * alam;
            }
        }
        // The present trial is remembered before alam changes, as the next cubic needs both
        // points.
        alam2 = alam;
        f2 = *f;
        // Together with the cap at half, this keeps a cubic step between 0.1 and 0.5 of the
        // previous one, so the search neither stalls nor collapses at once.
        alam = fmax_of(tmplam, 0.1L * alam);
    }
}

// Householder factorisation in place. Afterwards R stands above the diagonal of a, its diagonal is
// in d, and the reflection vectors fill the diagonal and below, with their divisors in c. sing is
// set when a diagonal element of R is 0, and the loop still runs to the end.
void TBroyden::qrdcmp(my_float** a, int nx, my_float* c, my_float* d, int* sing) {
    *sing = 0;
    for (int k = 1; k < nx; ++k) {
        my_float scale = 0.0L;
        for (int i = k; i <= nx; ++i) {
            scale = fmax_of(scale, dabs(a[i][k]));
        }
        if (scale == 0.0L) {
            *sing = 1;
            c[k] = d[k] = 0.0L;
        } else {
            for (int i = k; i <= nx; ++i) {
                a[i][k] /= scale;
            }
            my_float sum = 0.0L;
            for (int i = k; i <= nx; ++i) {
                sum += a[i][k] * a[i][k];
            }
            // Giving sigma the sign of the pivot makes the next addition free of cancellation. For
            // a column (3, 4): scale 4 gives (0.75, 1), sigma 1.25, pivot 2, c = 2.5 and d = -5,
            // the column's length with its sign reversed.
            const my_float sigma = sign_of(my_sqrtl(sum), a[k][k]);
            a[k][k] += sigma;
            c[k] = sigma * a[k][k];
            d[k] = -scale * sigma;
            for (int j = k + 1; j <= nx; ++j) {
                my_float s = 0.0L;
                for (int i = k; i <= nx; ++i) {
                    s += a[i][k] * a[i][j];
                }
                const my_float tau = s / c[k];
                for (int i = k; i <= nx; ++i) {
                    a[i][j] -= tau * a[i][k];
                }
            }
        }
    }
    d[nx] = a[nx][nx];
    if (d[nx] == 0.0L) {
        *sing = 1;
    }
}

// Applies one plane rotation to rows i and i + 1 of both r and qt, which keeps their product Q R
// unchanged. The angle comes from a and b, with c and s proportional to them: a = 3, b = 4 gives c
// = 0.6, s = 0.8. Dividing the smaller by the larger avoids overflow in the squares.
void TBroyden::rotate(my_float** r, my_float** qt, int nx, int i, my_float a, my_float b) {
    my_float c;
    my_float s;
    if (a == 0.0L) {
        c = 0.0L;
        s = b >= 0.0L ? 1.0L : -1.0L;
    } else if (dabs(a) > dabs(b)) {
        const my_float fact = b / a;
        c = sign_of(1.0L / my_sqrtl(1.0L + fact * fact), a);
        s = fact * c;
    } else {
        const my_float fact = a / b;
        s = sign_of(1.0L / my_sqrtl(1.0L + fact * fact), b);
        c = fact * s;
    }
    // Starts at column i because both rows are zero to the left of it.
    for (int j = i; j <= nx; ++j) {
        const my_float y = r[i][j];
        const my_float w = r[i + 1][j];
        r[i][j] = c * y - s * w;
        r[i + 1][j] = s * y + c * w;
    }
    for (int j = 1; j <= nx; ++j) {
        const my_float y = qt[i][j];
        const my_float w = qt[i + 1][j];
        qt[i][j] = c * y - s * w;
        qt[i + 1][j] = s * y + c * w;
    }
}

// Turns the factors of Q R into those of Q (R + u v'), without a new factorisation. u must already
// be multiplied by the transpose of Q, and it is overwritten.
void TBroyden::qrupdt(my_float** r, my_float** qt, int nx, my_float* u, my_float* v) {
    int k;
    for (k = nx; k >= 1; --k) {
        if (u[k] != 0.0L) {
            break;
        }
    }
    // An all-zero u leaves both rotation loops empty, and row 1 gains only zeros.
    if (k < 1) {
        k = 1;
    }
    // Rotates u from the bottom up until only u[1] is nonzero; (3, 4) becomes 5 in u[1]. This puts
    // entries just below the diagonal of r. The whole update then falls on row 1, and the last
    // loop rotates those entries away again.
    for (int i = k - 1; i >= 1; --i) {
        rotate(r, qt, nx, i, u[i], -u[i + 1]);
        if (u[i] == 0.0L) {
            u[i] = dabs(u[i + 1]);
        } else if (dabs(u[i]) > dabs(u[i + 1])) {
            const my_float q = u[i + 1] / u[i];
            u[i] = dabs(u[i]) * my_sqrtl(1.0L + q * q);
        } else {
            const my_float q = u[i] / u[i + 1];
            u[i] = dabs(u[i + 1]) * my_sqrtl(1.0L + q * q);
        }
    }
    for (int j = 1; j <= nx; ++j) {
        r[1][j] += u[1] * v[j];
    }
    for (int i = 1; i < k; ++i) {
        rotate(r, qt, nx, i, r[i][i], -r[i + 1][i]);
    }
}

// Back substitution from the last row up; b enters as the right-hand side and leaves as the
// solution. The diagonal is taken from d, not from a, and must have no zero: broydn returns before
// this call if it finds one.
void TBroyden::rsolv(my_float** a, int nx, my_float* d, my_float* b) {
    b[nx] /= d[nx];
    for (int i = nx - 1; i >= 1; --i) {
        my_float sum = 0.0L;
        for (int j = i + 1; j <= nx; ++j) {
            sum += a[i][j] * b[j];
        }
        b[i] = (b[i] - sum) / d[i];
    }
}

// Iterates on xx in place. The Jacobian is held as qt, the transpose of Q, and upper triangular r,
// with d repeating the diagonal of r. restrt says whether the next pass computes a Jacobian afresh
// or corrects the present factors from the last step.
void TBroyden::broydn(my_float* xx, int nx, int* check) {
    WorkVector c(nx), d(nx), fvcold(nx), g(nx), p(nx), s(nx), t(nx), w(nx), xold(nx);
    WorkMatrix qt(nx), r(nx);
    FvecLease lease(fvec, nx);
    nn = nx;

    my_float f = fmin(xx);
    my_float test = 0.0L;
    for (int i = 1; i <= nx; ++i) {
        if (dabs(fvec[i]) > test) {
            test = dabs(fvec[i]);
        }
    }
    // The starting point is accepted only under a bound a hundred times stricter than the one used
    // after a step: 1e-6 against 1e-4.
    if (test < 0.01 * TOLF) {
        *check = 0;
        return;
    }
    my_float sum = 0.0L;
    for (int i = 1; i <= nx; ++i) {
        sum += xx[i] * xx[i];
    }
    // The limit grows with the starting point but has a floor: three unknowns with a norm under 3
    // give 3000.
    const my_float stpmax = STPMX * fmax_of(my_sqrtl(sum), static_cast<my_float>(nx));
    int restrt = 1;
    for (int its = 1; its <= MAXITS; ++its) {
        if (restrt) {
            if (has_jacobian) {
                jacobian(nx, xx, r);
            } else {
                approx_fdjac(nx, xx, fvec, r);
            }
            int sing = 0;
            qrdcmp(r, nx, c, d, &sing);
            if (sing) {
                *check = 1;
                return;
            }
            for (int i = 1; i <= nx; ++i) {
                for (int j = 1; j <= nx; ++j) {
                    qt[i][j] = 0.0L;
                }
                qt[i][i] = 1.0L;
            }
            // Builds the transpose of Q by applying the stored reflections to the identity. It
            // must finish before the next loop erases the reflection vectors from r.
            for (int k = 1; k < nx; ++k) {
                if (c[k] != 0.0L) {
                    for (int j = 1; j <= nx; ++j) {
                        my_float acc = 0.0L;
                        for (int i = k; i <= nx; ++i) {
                            acc += r[i][k] * qt[i][j];
                        }
                        acc /= c[k];
                        for (int i = k; i <= nx; ++i) {
                            qt[i][j] -= acc * r[i][k];
                        }
                    }
                }
            }
            for (int i = 1; i <= nx; ++i) {
                r[i][i] = d[i];
                for (int j = 1; j < i; ++j) {
                    r[i][j] = 0.0L;
                }
            }
        } else {
            for (int i = 1; i <= nx; ++i) {
                s[i] = xx[i] - xold[i];
            }
            // t = R s here, and Q t below is the change the present factors predict. w is the part
            // of the actual change of the residuals that they missed.
            for (int i = 1; i <= nx; ++i) {
                my_float acc = 0.0L;
                for (int j = i; j <= nx; ++j) {
                    acc += r[i][j] * s[j];
                }
                t[i] = acc;
            }
            int skip = 1;
            for (int i = 1; i <= nx; ++i) {
                my_float acc = 0.0L;
                for (int j = 1; j <= nx; ++j) {
                    acc += qt[j][i] * t[j];
                }
                w[i] = fvec[i] - fvcold[i] - acc;
                // A mismatch within rounding noise is zeroed rather than fed into the factors; if
                // every component is, the update is skipped.
                if (dabs(w[i]) >= EPS * (dabs(fvec[i]) + dabs(fvcold[i]))) {
                    skip = 0;
                } else {
                    w[i] = 0.0L;
                }
            }
            if (!skip) {
                for (int i = 1; i <= nx; ++i) {
                    my_float acc = 0.0L;
                    for (int j = 1; j <= nx; ++j) {
                        acc += qt[i][j] * w[j];
                    }
                    t[i] = acc;
                }
                // Cannot be 0: this branch is reached only after a step that moved some unknown by
                // at least TOLX in relative terms.
                my_float den = 0.0L;
                for (int i = 1; i <= nx; ++i) {
                    den += s[i] * s[i];
                }
                for (int i = 1; i <= nx; ++i) {
                    s[i] /= den;
                }
                qrupdt(r, qt, nx, t, s);
                for (int i = 1; i <= nx; ++i) {
                    if (r[i][i] == 0.0L) {
                        *check = 1;
                        return;
                    }
                    d[i] = r[i][i];
                }
            }
        }
        for (int i = 1; i <= nx; ++i) {
            my_float acc = 0.0L;
            for (int j = 1; j <= nx; ++j) {
                acc += qt[i][j] * fvec[j];
            }
            p[i] = -acc;
        }
        // The gradient, the transposed Jacobian times the residuals, obtained from R and p. It has
        // to be computed before rsolv replaces p with the step.
        for (int i = nx; i >= 1; --i) {
            my_float acc = 0.0L;
            for (int j = 1; j <= i; ++j) {
                acc -= r[j][i] * p[j];
            }
            g[i] = acc;
        }
        // Saved before lnsrch overwrites both; the next correction of the factors is built from
        // these differences.
        for (int i = 1; i <= nx; ++i) {
            xold[i] = xx[i];
            fvcold[i] = fvec[i];
        }
        const my_float fold = f;
        rsolv(r, nx, d, p);
        lnsrch(nx, xold, fold, g, p, xx, &f, stpmax, check);
        test = 0.0L;
        for (int i = 1; i <= nx; ++i) {
            if (dabs(fvec[i]) > test) {
                test = dabs(fvec[i]);
            }
        }
        if (test < TOLF) {
            *check = 0;
            return;
        }
        if (*check) {
            // The search failed even with a fresh Jacobian, so another one at the same point would
            // not help; check stays 1.
            if (restrt) {
                return;
            }
            test = 0.0L;
            const my_float den = fmax_of(f, 0.5L * nx);
            for (int i = 1; i <= nx; ++i) {
                const my_float temp = dabs(g[i]) * fmax_of(dabs(xx[i]), 1.0L) / den;
                if (temp > test) {
                    test = temp;
                }
            }
            // A vanishing scaled gradient means a local minimum of the objective that is not a
            // root, so the run ends as not converged. Otherwise the corrected factors are blamed
            // and the next pass recomputes the Jacobian.
            if (test < TOLMIN) {
                return;
            }
            restrt = 1;
        } else {
            // With an analytic Jacobian it is recomputed at every iteration;
            // only the finite-difference variant uses Broyden updates.
            restrt = has_jacobian;
            test = 0.0L;
            for (int i = 1; i <= nx; ++i) {
                const my_float temp = dabs(xx[i] - xold[i]) / fmax_of(dabs(xx[i]), 1.0L);
                if (temp > test) {
                    test = temp;
                }
            }
            // check is still 0 from the line search, so a step this small counts as convergence
            // even with residuals above TOLF.
            if (test < TOLX) {
                return;
            }
        }
    }
    *check = 1;
}

TSolveDivTimes::TSolveDivTimes(const my_float& px, const my_float& py, const my_float& pxy)
    : TBroyden(3, nullptr, vecfunc2, my_jacobian2), pi_x(px), pi_y(py), pi_xy(pxy) {
    // Set here and not through the base constructor, which runs before the members of this class
    // are initialised.
    x = values;
    converged = 0;
}

// values[1] to values[3] are the unknowns and values[4] to values[6] the data, which the equations
// read through the same pointer; the solver moves only the first three. Tries stop at the first
// accepted solution. The estimates are those of the last try even when it failed, and with no
// tries they stay as they were.
int TSolveDivTimes::solve(const int& nb_tries) {
    tries = nb_tries;
    values[4] = pi_x;
    values[5] = pi_y;
    values[6] = pi_xy;
    long seed = 1;
    converged = 0;
    for (int i = 0; i < tries && !converged; ++i) {
        my_float d = values[4];
        if (values[5] > d) {
            d = values[5];
        }
        if (values[6] > d) {
            d = values[6];
        }
        // Data that are all zero would otherwise be divided by zero.
        if (d == 0.0L) {
            d = 1.0L;
        }
        values[4] /= d;
        values[5] /= d;
        values[6] /= d;
        // Scaled so that the largest datum is 1. Data 2, 6 and 10 become 0.2, 0.6 and 1, and the
        // first start is theta0 = 0.4, t = 0.6, kk = 0.25, which already satisfies the third
        // equation.
        my_float theta0 = (values[4] + values[5]) / 2.0L;
        my_float t = values[6] - theta0;
        const my_float within = values[4] + values[5];
        my_float kk = within != 0.0L ? values[4] / within : 0.5L;
        // Later tries multiply each starting value by its own random factor; a draw of 0.5 gives
        // 1.01, and draws from 0 to 1 span 0.01 to 2.01.
        if (i > 0) {
            theta0 *= (200.0L * ran3(&seed) + 1.0L) / 100.0L;
            t *= (200.0L * ran3(&seed) + 1.0L) / 100.0L;
            kk *= (200.0L * ran3(&seed) + 1.0L) / 100.0L;
        }
        values[1] = theta0;
        values[2] = kk;
        values[3] = t;
        (void)solve_equations();
        values[4] *= d;
        values[5] *= d;
        values[6] *= d;
        // The first and third unknowns scale with the data and are multiplied back; the share has
        // no scale.
        est_theta0 = d * values[1];
        est_k = values[2];
        est_T = d * values[3];
        // A root with a negative scale is rejected, and the loop goes on to the next try.
        if (est_theta0 < 0.0L) {
            converged = 0;
        }
    }
    return converged;
}

namespace {

// The exponential with the clamps of the equations (or of their Jacobian).
my_float clamped_exp(my_float w, my_float low, my_float high) {
    if (w < -300.0L) {
        return low;
    }
    if (w > 300.0L) {
        return high;
    }
    return my_expl(w);
}

// A zero denominator gives -400, which lies under the -300 limit of clamped_exp and so selects its
// low value. For x = (0.4, 0.25, 0.6) the exponents are -6 and -2.
void exponents(const my_float* x, my_float& u, my_float& v) {
    u = (x[1] == 0.0L || x[2] == 0.0L) ? -400.0L : -x[3] / (x[2] * x[1]);
    v = (x[1] == 0.0L || 1.0L - x[2] == 0.0L) ? -400.0L : -x[3] / ((1.0L - x[2]) * x[1]);
}

} // namespace

// Residuals of the three equations. x must have six entries, the last three being the scaled data.
// At (0.4, 0.25, 0.6) with data 0.2, 0.6 and 1, f[3] is 0 and f[1] about -0.099.
void vecfunc2(int n, my_float* x, my_float* f) {
    (void)n;
    static const my_float MY_MIN = 1e-50;
    static const my_float MY_MAX = 1e50;
    my_float u;
    my_float v;
    exponents(x, u, v);
    const my_float eu = clamped_exp(u, MY_MIN, MY_MAX);
    const my_float ev = clamped_exp(v, MY_MIN, MY_MAX);
    f[1] = x[1] * (x[2] + (1.0L - x[2]) * eu) - x[4];
    f[2] = x[1] * ((1.0L - x[2]) + x[2] * ev) - x[5];
    f[3] = x[3] + x[1] - x[6];
}

// df[i][j] is the derivative of residual i by unknown j. The terms with x3 in the first two
// columns come from differentiating the exponents, so a change to vecfunc2 or exponents must be
// repeated here.
void my_jacobian2(int n, my_float* x, my_float** df) {
    (void)n;
    static const my_float MY_MIN = static_cast<double>(FLT_MIN) / 10.0;
    static const my_float MY_MAX = static_cast<double>(FLT_MAX) * 10.0;
    my_float u;
    my_float v;
    exponents(x, u, v);
    const my_float eu = clamped_exp(u, MY_MIN, MY_MAX);
    const my_float ev = clamped_exp(v, MY_MIN, MY_MAX);
    const my_float x1 = x[1];
    const my_float x2 = x[2];
    const my_float x3 = x[3];
    const my_float V = 1.0L - x2;
    df[1][1] = x2 + V * eu + (x3 * V / x1 / x2) * eu;
    df[1][2] = x1 * (1.0L + (V * x3 / x2 / x2 / x1) * eu - eu);
    df[1][3] = (-V / x2) * eu;
    df[2][1] = 1.0L + x2 * ev - x2 + (x3 * x2 / x1 / V) * ev;
    df[2][2] = x1 * (ev - (x3 * x2 / V / V / x1) * ev - 1.0L);
    df[2][3] = (-x2 / V) * ev;
    df[3][1] = 1.0L;
    df[3][2] = 0.0L;
    df[3][3] = 1.0L;
}
