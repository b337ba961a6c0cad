// The pairwise population distances. A stand-in until it is built: it
// computes nothing, names itself in the log ("<name>: not built yet") and
// returns 0, so that the pairwise part of an AMOVA can run on real projects.
#include <ostream>

#include "amova/amova.h"
#include "runenv/errors.h"

namespace {

int not_built_yet(const char* name) {
    engine_log() << name << ": not built yet" << std::endl;
    return 0;
}

} // namespace

int Amova::CalcPairDist() {
    return not_built_yet("Amova::CalcPairDist");
}
