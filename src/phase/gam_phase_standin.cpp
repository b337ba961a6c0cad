// Stand-in for the EM estimation of haplotype frequencies and gametic phases
// from genotypes of unknown phase: the EM drivers (zipper and one pass) are
// not built yet, so the estimation says so in one line of the result
// section and of the log and computes nothing. The EM phase drivers replace
// this file.
#include <ostream>

#include "popgen/popgen.h"
#include "runenv/errors.h"
#include "runenv/settings.h"

void PopGenetics::comp_gam_phase_EM(settings& s) {
    const char* text = "Haplotype estimation from unphased genotypes (EM) is not built yet in "
                       "this version of the engine.";
    if (s.ofs() != nullptr) {
        *s.ofs() << "\n" << text << "\n";
    }
    engine_log() << "\t" << text << "\n";
}
