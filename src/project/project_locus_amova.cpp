// One AMOVA per polymorphic locus.
#include "project/project.h"

// Stand-in until the locus-by-locus AMOVA is built: no locus is analysed and
// nothing is written; the analyses between samples go on after it as after
// a locus-by-locus AMOVA.
void Project::LocusByLocusAMOVA(std::fstream* /*res*/) {}
