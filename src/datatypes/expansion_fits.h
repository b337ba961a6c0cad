// The expansion-model fits of a DNA or RFLP sample's mismatch distribution:
// each prepares a fitter of the demographic inference subsystem for the
// sample, lets it fit its model, write its section and run its bootstrap,
// then copies the estimates into the sample's result block and into the
// mismatch summary lines. The fitter lives for one call; nothing else is
// owned.
#pragma once

#include <fstream>
#include <ostream>

class PopGenetics;
class settings;

// The sudden (stepwise) expansion model: the fit's section on `doc`; theta0,
// tau and theta1 appended to "mismatch.sum" while its switch is on, as the
// fit reports them (0 at a floor of the search, 99999 at the cap, -1 for a
// parameter that the fit does not determine, and for each when the fit's
// search did not converge); tau,
// theta0, theta1 and the sixteen values of the fit's result block into
// _suddenExpansionFit, the replicates behind its P-values and quantiles
// into _suddenExpansionReplicates (0: none), _suddenExpansionFitted set, and
// _suddenExpansionNotConverged set when the fit's search did not converge.
// 1 when the fitter had its working storage.
int est_demog_mis(PopGenetics& sample, settings* s, std::fstream& doc);

// The spatial expansion model, with the fits that MismatchSpatialExpNumParams
// names (3 parameters, 4, or 2: the 4-parameter fit then the 3-parameter
// one). theta0, tau, theta and M of the last fit run appended to
// "mismatch_sp3.sum", as the fit reports them (-1 for each when that fit's
// search did not converge);
// tau, theta0, M and the sixteen further values into _spatialExpansionFit
// (its replicates into _spatialExpansionReplicates, 0 without bootstrap),
// _spatialExpansionFitted set, and _spatialExpansionNotConverged set when
// that fit's search did not converge. With any other number no fit runs: the
// section says so and names the number, the four columns hold -1 and the
// sample's block is left as it was. 1 when the fitter had its working
// storage.
int est_spatial_mis(PopGenetics& sample, settings* s, std::fstream& doc);

// The estimate columns of each fit in its summary line ("mismatch.sum",
// "mismatch_sp3.sum"), and what they hold when the fit did not run or did
// not converge: -1 and a tab for each.
inline constexpr int kSuddenEstimateColumns = 3;
inline constexpr int kSpatialEstimateColumns = 4;
void write_missing_estimates(std::ostream& line, int columns);
