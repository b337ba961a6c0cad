// Stand-in for the scan for loci under selection (FST against heterozygosity
// compared with coalescent simulations under an island or a hierarchical
// island model): until it is built, the run writes the scan's heading, its
// citations and its menu folder, and the scan itself computes and writes
// nothing.
#include "project/project.h"

void Project::detectSelectedLociFromFSTHetComparison(bool /*hierarchical_islands*/) {}
