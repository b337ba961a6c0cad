#include "foundation/broyden.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The three mean pairwise differences that the divergence model gives for
// ancestral theta0, relative size k of the first daughter population and
// divergence time T:
//   pi_x  = theta0 (k + (1 - k) exp(-T / (k theta0)))
//   pi_y  = theta0 ((1 - k) + k exp(-T / ((1 - k) theta0)))
//   pi_xy = T + theta0
struct Model {
    double theta0, k, T;
    double pi_x() const { return theta0 * (k + (1 - k) * std::exp(-T / (k * theta0))); }
    double pi_y() const { return theta0 * ((1 - k) + k * std::exp(-T / ((1 - k) * theta0))); }
    double pi_xy() const { return T + theta0; }
};

int jacobian_calls = 0;

void circle_and_line(int, my_float* x, my_float* f) {
    f[1] = x[1] * x[1] + x[2] * x[2] - 4.0L;
    f[2] = x[1] - x[2];
}

void circle_and_line_jacobian(int, my_float* x, my_float** df) {
    ++jacobian_calls;
    df[1][1] = 2.0L * x[1];
    df[1][2] = 2.0L * x[2];
    df[2][1] = 1.0L;
    df[2][2] = -1.0L;
}

void no_root(int, my_float* x, my_float* f) {
    f[1] = x[1] * x[1] + 1.0L;
}

void no_root_jacobian(int, my_float* x, my_float** df) {
    ++jacobian_calls;
    df[1][1] = 2.0L * x[1];
}

} // namespace

TEST(Broyden, EqualDifferencesGiveNoDivergence) {
    for (double d : {0.5, 2.0, 37.0}) {
        TSolveDivTimes s(d, d, d);
        EXPECT_EQ(s.solve(50), 1) << d;
        EXPECT_EQ(static_cast<double>(s.T()), 0.0) << d;
        EXPECT_DOUBLE_EQ(static_cast<double>(s.theta0()), d);
        EXPECT_DOUBLE_EQ(static_cast<double>(s.k()), 0.5);
    }
}

TEST(Broyden, RecoversHandWorkedDivergenceTimes) {
    // First row: theta0 = 2, k = 1/4, T = 1 gives pi_x = 0.5 + 1.5 e^-2 =
    // 0.70300292, pi_y = 1.5 + 0.5 e^-(2/3) = 1.75670856 and pi_xy = 3.
    const Model cases[] = {
        {2.0, 0.25, 1.0},
        {1.0, 0.7, 2.0},
        {5.0, 0.4, 0.5},
    };
    EXPECT_NEAR(cases[0].pi_x(), 0.70300292, 1e-8);
    EXPECT_NEAR(cases[0].pi_y(), 1.75670856, 1e-8);
    for (const Model& m : cases) {
        TSolveDivTimes s(m.pi_x(), m.pi_y(), m.pi_xy());
        ASSERT_EQ(s.solve(50), 1) << m.theta0 << " " << m.k << " " << m.T;
        // The solver stops when the equations hold to 1e-4 of the largest pi.
        EXPECT_NEAR(static_cast<double>(s.theta0()), m.theta0, 2e-4 * m.pi_xy());
        EXPECT_NEAR(static_cast<double>(s.k()), m.k, 2e-4);
        EXPECT_NEAR(static_cast<double>(s.T()), m.T, 2e-4 * m.pi_xy());
    }
}

TEST(Broyden, NoAttemptMeansNoSolution) {
    TSolveDivTimes s(1.0, 1.0, 1.0);
    EXPECT_EQ(s.solve(0), 0);
    EXPECT_EQ(s.is_converged(), 0);
    EXPECT_EQ(static_cast<double>(s.theta0()), 0.0);
}

TEST(Broyden, EquationsAndTheirClamps) {
    // x[1..6] = theta0, k, T, pi_x, pi_y, pi_xy.
    const Model m{2.0, 0.25, 1.0};
    my_float x[7] = {0, 2.0L, 0.25L, 1.0L, m.pi_x(), m.pi_y(), m.pi_xy()};
    my_float f[4] = {};
    vecfunc2(3, x, f);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(static_cast<double>(f[i]), 0.0, 1e-15) << i;
    }

    // k = 0: the exponent of f1 is replaced by -400, below the bound: e^u
    // becomes 1e-50, so f1 = theta0 * 1e-50.
    my_float low[7] = {0, 1.0L, 0.0L, 1.0L, 0.0L, 0.0L, 0.0L};
    vecfunc2(3, low, f);
    EXPECT_DOUBLE_EQ(static_cast<double>(f[1]), 1e-50);
    // T = -400, k = 1/2: both exponents are +800, above the bound: 1e50.
    my_float high[7] = {0, 1.0L, 0.5L, -400.0L, 0.0L, 0.0L, 0.0L};
    vecfunc2(3, high, f);
    EXPECT_DOUBLE_EQ(static_cast<double>(f[1]), 0.5 + 0.5e50);
    EXPECT_DOUBLE_EQ(static_cast<double>(f[2]), 0.5 + 0.5e50);
    EXPECT_DOUBLE_EQ(static_cast<double>(f[3]), -399.0);

    // The Jacobian has clamps of its own: a tenth of the smallest normal
    // float below, ten times the largest float above. At the start of
    // pi_x = pi_y = 0.001, pi_xy = 1: theta0 = 0.001, k = 1/2, T = 0.999,
    // u = v = -1998, and d f1 / d T = -(1 - k) / k * e^u = -clamp.
    my_float* rows[4];
    my_float block[4][4] = {};
    for (int i = 0; i < 4; ++i) {
        rows[i] = block[i];
    }
    my_float start[7] = {0, 0.001L, 0.5L, 0.999L, 0.001L, 0.001L, 1.0L};
    my_jacobian2(3, start, rows);
    EXPECT_DOUBLE_EQ(static_cast<double>(rows[1][3]), -(static_cast<double>(FLT_MIN) / 10));
    EXPECT_DOUBLE_EQ(static_cast<double>(rows[2][3]), -(static_cast<double>(FLT_MIN) / 10));
    my_jacobian2(3, high, rows);
    EXPECT_DOUBLE_EQ(static_cast<double>(rows[1][3]), -(static_cast<double>(FLT_MAX) * 10));
}

TEST(Broyden, JacobianMatchesCentralDifferences) {
    const my_float points[][4] = {
        {0, 2.0L, 0.25L, 1.0L},
        {0, 0.8L, 0.6L, 0.3L},
        {0, 3.0L, 0.45L, 2.5L},
    };
    for (const auto& p : points) {
        my_float* rows[4];
        my_float block[4][4] = {};
        for (int i = 0; i < 4; ++i) {
            rows[i] = block[i];
        }
        my_float x[7] = {0, p[1], p[2], p[3], 0.4L, 0.9L, 1.7L};
        my_jacobian2(3, x, rows);
        for (int j = 1; j <= 3; ++j) {
            const my_float h = 1e-6L;
            my_float up[7];
            my_float down[7];
            for (int i = 0; i < 7; ++i) {
                up[i] = down[i] = x[i];
            }
            up[j] += h;
            down[j] -= h;
            my_float fu[4];
            my_float fd[4];
            vecfunc2(3, up, fu);
            vecfunc2(3, down, fd);
            for (int i = 1; i <= 3; ++i) {
                const double numeric = static_cast<double>((fu[i] - fd[i]) / (2 * h));
                EXPECT_NEAR(static_cast<double>(rows[i][j]), numeric, 1e-6)
                    << "d f" << i << " / d x" << j << " at theta0=" << static_cast<double>(p[1]);
            }
        }
    }
}

TEST(Broyden, GeneralSolverWithAndWithoutAJacobian) {
    // x1^2 + x2^2 = 4 and x1 = x2: the root from (1, 2) is (sqrt 2, sqrt 2).
    {
        my_float x[3] = {0, 1.0L, 2.0L};
        TBroyden fd(2, x, circle_and_line);
        EXPECT_EQ(fd.solve_equations(), 1);
        EXPECT_NEAR(static_cast<double>(x[1]), std::sqrt(2.0), 1e-4);
        EXPECT_NEAR(static_cast<double>(x[2]), std::sqrt(2.0), 1e-4);
    }
    {
        my_float x[3] = {0, 1.0L, 2.0L};
        jacobian_calls = 0;
        TBroyden an(2, x, circle_and_line, circle_and_line_jacobian);
        EXPECT_EQ(an.solve_equations(), 1);
        EXPECT_NEAR(static_cast<double>(x[1]), std::sqrt(2.0), 1e-4);
        EXPECT_GT(jacobian_calls, 0);
    }
    {
        // A start that already solves the system: no Jacobian at all.
        const my_float r = std::sqrt(2.0L);
        my_float x[3] = {0, r, r};
        jacobian_calls = 0;
        TBroyden an(2, x, circle_and_line, circle_and_line_jacobian);
        EXPECT_EQ(an.solve_equations(), 1);
        EXPECT_EQ(jacobian_calls, 0);
    }
}

TEST(Broyden, SingularJacobianStopsWithoutConvergence) {
    // x^2 + 1 = 0 has no root; at x = 0 the Jacobian is 0.
    my_float x[2] = {0, 0.0L};
    jacobian_calls = 0;
    TBroyden s(1, x, no_root, no_root_jacobian);
    EXPECT_EQ(s.solve_equations(), 0);
    EXPECT_EQ(s.is_converged(), 0);
    EXPECT_EQ(jacobian_calls, 1);
    EXPECT_EQ(static_cast<double>(x[1]), 0.0);

    // From x = 1 the iterates wander towards 0 without ever converging.
    my_float y[2] = {0, 1.0L};
    TBroyden t(1, y, no_root);
    EXPECT_EQ(t.solve_equations(), 0);
}
