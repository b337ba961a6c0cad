// Stand-in for the estimation of haplotype frequencies and gametic phases
// from genotypes of unknown phase by EM: the EM drivers are not built yet, so
// the estimation says so in one line of the result section and of the log and
// computes nothing. The EM drivers of the phase subsystem replace this file.
#include <ostream>

#include "popgen/popgen.h"
#include "runenv/errors.h"
#include "runenv/settings.h"

namespace {

void say_not_built(settings& s, const char* text) {
    if (s.ofs() != nullptr) {
        *s.ofs() << "\n" << text << "\n";
    }
    engine_log() << "\t" << text << "\n";
}

} // namespace

void PopGenetics::comp_gam_phase_EM(settings& s) {
    say_not_built(s, "Haplotype estimation from unphased genotypes (EM) is not built yet in this "
                     "version of the engine.");
}
