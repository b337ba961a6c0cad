// The AMOVA designs and the pairwise population distances. Stand-ins until
// each is built: a design here computes nothing, names itself in the log
// ("<name>: not built yet") and returns 0, so that the set-up, the head of
// the AMOVA section and the choice of the design can run on real projects.
#include <ostream>

#include "amova/amova.h"
#include "runenv/errors.h"

namespace {

int not_built_yet(const char* name) {
    engine_log() << name << ": not built yet" << std::endl;
    return 0;
}

} // namespace

int Amova::AMOVA_1G_P_H() {
    return not_built_yet("Amova::AMOVA_1G_P_H");
}

int Amova::AMOVA_1G_P_I() {
    return not_built_yet("Amova::AMOVA_1G_P_I");
}

int Amova::AMOVA_G_P_H() {
    return not_built_yet("Amova::AMOVA_G_P_H");
}

int Amova::AMOVA_G_P_I() {
    return not_built_yet("Amova::AMOVA_G_P_I");
}

int Amova::AMOVA_G_P_IH() {
    return not_built_yet("Amova::AMOVA_G_P_IH");
}

int Amova::AMOVA_1G_1P_I() {
    return not_built_yet("Amova::AMOVA_1G_1P_I");
}

int Amova::AMOVA_1G_P_IH() {
    return not_built_yet("Amova::AMOVA_1G_P_IH");
}

int Amova::AMOVA_1G_P_RIH() {
    return not_built_yet("Amova::AMOVA_1G_P_RIH");
}

int Amova::AMOVA_G_P_RIH() {
    return not_built_yet("Amova::AMOVA_G_P_RIH");
}

int Amova::CalcPairDist() {
    return not_built_yet("Amova::CalcPairDist");
}
