// mismatchSpatialExpansion: the fit of a spatial (range) expansion model to the
// observed mismatch distribution of one sample, in two variants: constant deme
// size (theta, M, tau) and a deme size that changed at the expansion (theta0,
// theta1, M, tau). Least squares with pattern searches restarted from random
// points; it reuses the sudden expansion fitter's rows, reading of the observed
// distribution and raggedness index. One object, a local of the sample
// analysis, serves the fits of one sample; it owns nothing beyond its base.
#pragma once

#include "expansion/expdem.h"

class mismatchSpatialExpansion : public ann_missmatch {
  public:
    // Runs the base's default construction (which creates "glob_res.xl" with
    // its header line when missing) and closes that stream at once: this
    // fitter writes nothing to it.
    mismatchSpatialExpansion(PopGenetics* pop, settings* run_settings, std::ostream* log = _AOS_);

    // Stores the starting values, as the base's init_data does, and M.
    void init_data(const double& theta0_start, const double& theta1_start, const double& tau_start,
                   const double& M_start, const double& fourth);
    double get_M() const { return M; }
    // M of the last fit as reported (as reported_tau).
    double reported_M = 0.0;

    // The constant deme size fit (theta, M, tau) and its section.
    void solve_least_square_spatial_expansion_3_par(std::ostream& out);
    // The fit with deme sizes theta0 before and theta1 after the expansion
    // (theta0, theta1, M, tau) and its section; it has no bootstrap.
    void solve_least_square_spatial_expansion_4_par(std::ostream& out);

    // Expected frequency of class i at the current parameters. Parameters at or
    // below 0 are set, on the members, to 0.01 (theta1 and, for three
    // parameters, theta0 with it; theta0 for four) and 1e-5 (M and tau).
    double f_i_spatial_exp_3p(const int& i);
    double f_i_spatial_exp_4p(const int& i);
    // Sums of squared deviations over rows 1 to n - 1.
    double f_S_Spatial_Exp_3p(double* x, double* y, const int& n);
    double f_S_Spatial_Exp_4p(double* x, double* y, const int& n);
    // Pattern searches from random starting points (3 and 10 restarts); the
    // best restart's values are kept, the three-parameter search's M and
    // theta at most 99999. 1 when at least one restart (three parameters) or
    // every restart (four parameters) converged.
    [[nodiscard]] int hook_jeeves_spatial_exp_3_par(double* x, double* y, const int& n,
                                                    const int& max_steps_,
                                                    const double& tolerance_);
    [[nodiscard]] int hook_jeeves_spatial_exp_4_par(double* x, double* y, const int& n,
                                                    const int& max_steps_,
                                                    const double& tolerance_);

    // The parametric bootstrap of the constant deme size fit, run by its fit
    // when replicates are asked for; as the sudden expansion fit's bootstrap
    // (make_bootstrap), with replicates simulated from one deme of a range
    // expansion and refitted by the three-parameter search, and intervals for
    // tau, M and theta. theta0 takes the fitted theta; the bounds of M are
    // stored where the sudden expansion fit keeps those of theta1.
    void make_bootstrap_spatial_exp(double* x, double* y, double* e, int& n, const int& size,
                                    std::ostream& out, std::int64_t total);
    // One sample simulated from a deme of a range expansion at the current
    // theta1, M and tau (lineages leave the deme at M / 2 each until
    // tau / theta1), its mismatch distribution in rows 1 to max_classes - 1.
    // 1 on success; 0 when theta1 <= 0, the sample could not be simulated or
    // its pairs could not be counted; NO_MEMORY_FOR_PAIRS as simulate_miss.
    int simulate_spatial_exp(double* x, double* y, int& n);

  protected:
    // Expected frequencies of classes 0 to last at the current parameters,
    // with the clamps of the per-class functions, into classes_.
    void spatial_classes_3p(int last);
    void spatial_classes_4p(int last);
    // Starting scales of the searches, from the observed rows: the mean number
    // of differences and a guess of M from the share of identical pairs.
    struct StartScale {
        double mean;
        double guess_M;
    };
    static StartScale start_scale(const double* y, int n);
    // The parameters of each fit as reported, on the rows 1 to n - 1 that
    // they were fitted to: tau, M, theta (three parameters); tau, theta0,
    // theta1, M (four).
    Parameters settle_3_par(double* x, double* y, int n);
    Parameters settle_4_par(double* x, double* y, int n);
    // One restart of each search from the current values, with its initial
    // steps; `ssd` holds the SSD at its end. 1 when it converged. The
    // four-parameter restart says in the log when it did not converge.
    int restart_3_par(double* x, double* y, int n, int max_steps_, double tolerance_,
                      const StartScale& scale);
    int restart_4_par(double* x, double* y, int n, int max_steps_, double tolerance_);
    // Draws a random starting point: theta1, theta0 (its own draw, or theta1),
    // tau and M, from the engine's random stream.
    void draw_start(const StartScale& scale, bool own_theta0);
    // Runs `restart` from `restarts` drawn starting points and keeps the values
    // and SSD of the first restart with the lowest SSD; the number converged.
    template <class Restart>
    int keep_best_restart(int restarts, const StartScale& scale, bool own_theta0,
                          Restart&& restart);

    double M = 0.0; // migration parameter, 2Nm
};
