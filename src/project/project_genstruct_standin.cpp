// Stand-in for the genetic structure calculations of a pass (distance matrix
// between haplotypes and its print-out, AMOVA, pairwise FST with its Mantel
// test, the locus-by-locus AMOVA and the exact test of differentiation):
// until they are built, a pass computes and writes none of them.
#include "project/project.h"

void Project::GenStructCalculations(std::fstream* /*res*/) {}
