// The sudden and spatial expansion fits of the mismatch distribution, shared
// by the DNA and RFLP drivers.
#include "datatypes/expansion_fits.h"

#include <initializer_list>
#include <ostream>

#include "expansion/expdem.h"
#include "expansion/spatialexp.h"
#include "popgen/popgen.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

// The fit mode the sample analyses give the fitters and the level of their
// confidence intervals.
constexpr int SAMPLE_FIT_MODE = 2;
constexpr double FIT_ALPHA = 0.05;
// The fourth (sudden) and fifth (spatial) starting value, which the fitters
// accept and do not use.
constexpr double UNUSED_START = 1.0;
// The summary columns of a fit that did not run: no estimate of either
// model is negative.
constexpr double NO_ESTIMATE = -1.0;

// The settings every fitter of a sample takes.
void prepare(ann_missmatch& fit, const PopGenetics& sample, const settings& s) {
    fit.name = sample.sample_name;
    fit.fit_mode = SAMPLE_FIT_MODE;
    fit.alpha = FIT_ALPHA;
    fit.obs_polym_sites = sample._numPolymSites;
    fit.num_boot = s.NumBootExpDem;
}

// Three estimates, then the sixteen values of the result block.
template <class Block>
void store(Block& block, double first, double second, double third, const ann_missmatch& fit) {
    block[0] = first;
    block[1] = second;
    block[2] = third;
    for (std::size_t i = 0; i < fit.boot_results.size(); ++i) {
        block[3 + i] = fit.boot_results[i];
    }
}

// A fit's estimate columns in its summary line: the estimates, or -1 for each
// when the fit's search did not converge (its section says so), since where
// the search stopped is no estimate.
void write_fit_estimates(std::ostream& line, const ann_missmatch& fit,
                         std::initializer_list<double> estimates) {
    if (fit.not_converged != 0) {
        write_missing_estimates(line, static_cast<int>(estimates.size()));
        return;
    }
    for (const double estimate : estimates) {
        line << estimate << "\t";
    }
}

} // namespace

void write_missing_estimates(std::ostream& line, int columns) {
    for (int i = 0; i < columns; ++i) {
        line << NO_ESTIMATE << "\t";
    }
}

int est_demog_mis(PopGenetics& sample, settings* s, std::fstream& doc) {
    ann_missmatch fit(&sample, s);
    prepare(fit, sample, *s);
    fit.init_data(0.0, 0.0, 0.0, UNUSED_START);
    fit.solve_least_square_rh(doc);
    if (_MISMATCH_ != 0 && ofs_mismatch != nullptr) {
        write_fit_estimates(*ofs_mismatch, fit,
                            {fit.reported_theta0, fit.reported_tau, fit.reported_theta1});
    }
    store(sample._suddenExpansionFit, fit.reported_tau, fit.reported_theta0, fit.reported_theta1,
          fit);
    sample._suddenExpansionReplicates = fit.replicates;
    sample._suddenExpansionFitted = true;
    sample._suddenExpansionNotConverged = fit.not_converged != 0;
    return fit.failed == 0 ? 1 : 0;
}

int est_spatial_mis(PopGenetics& sample, settings* s, std::fstream& doc) {
    mismatchSpatialExpansion fit(&sample, s);
    prepare(fit, sample, *s);
    fit.init_data(0.0, 0.0, 0.0, 0.0, UNUSED_START);
    const int fits = s->MismatchSpatialExpNumParams;
    const bool four = s->spatial_fit_asked(4);
    const bool three = s->spatial_fit_asked(3);
    if (four) {
        fit.solve_least_square_spatial_expansion_4_par(doc);
    }
    if (three) {
        fit.solve_least_square_spatial_expansion_3_par(doc);
    }
    const bool ran = four || three;
    if (!ran) {
        doc << "\n\n    No spatial expansion fit is computed: MismatchSpatialExpNumParams = "
            << fits << " asks for none\n"
            << "    (2 asks for both fits, 3 for the three-parameter fit, 4 for the four-parameter "
               "fit)."
            << std::endl;
    }
    if (_MISMATCH_ != 0 && ofs_mismatch_sp3 != nullptr) {
        // Without a fit the columns say so, in place of a fresh fitter's
        // starting values. The estimates are those of the last fit run (the
        // constant deme size fit when both run), -1 when its search did not
        // converge.
        std::ostream& line = *ofs_mismatch_sp3;
        if (ran) {
            write_fit_estimates(
                line, fit,
                {fit.reported_theta0, fit.reported_tau, fit.reported_theta1, fit.reported_M});
        } else {
            write_missing_estimates(line, kSpatialEstimateColumns);
        }
    }
    if (ran) {
        store(sample._spatialExpansionFit, fit.reported_tau, fit.reported_theta0, fit.reported_M,
              fit);
        sample._spatialExpansionReplicates = fit.replicates;
        sample._spatialExpansionFitted = true;
        sample._spatialExpansionNotConverged = fit.not_converged != 0;
    }
    return fit.failed == 0 ? 1 : 0;
}
