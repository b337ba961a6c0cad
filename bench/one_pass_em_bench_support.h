// Shared by the benchmarks of the one-pass EM phase driver: its settings,
// with the tables written to the null device.
#pragma once

#include <fstream>

#include "runenv/settings.h"

// Haplotype frequencies by EM (not the zipper) from `starts` random starts of
// at most 1000 iterations, epsilon 1e-7, the inbreeding coefficient
// estimated or not, no bootstrap, no sub-haplotypes; the result stream is
// `discard`, which the caller opens on the null device.
inline void one_pass_em_settings(settings& run, std::fstream& discard, int starts,
                                 int estimate_inbreeding) {
    run.set_ofs(&discard);
    run.ComputeAllHaplotypesEM = 1;
    run.ComputeAllAllelesEM = 0;
    run.EMUseZipper = 0;
    run.InitialConditionsEM = starts;
    run.MaximumNumOfIterationsEM = 1000;
    run.EpsilonValue = 1e-7;
    run.EMEstimateInbreedingCoeff = estimate_inbreeding;
    run.EMInbreedingFixedVal = 0.0;
    run.NumBootstrapReplicatesEM = 0;
    run.ComputeAllSubHaplotypesEM = 0;
    run.FrequencyThreshold = 1e-5;
}
