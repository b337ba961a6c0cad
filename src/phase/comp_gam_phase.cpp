/*
 * Gives a constant 1.0 for either comparison, whatever the stream.
 */
#include "phase/comp_gam_phase.h"

#include <ostream>

double TCompGamPhase::compare_phase(std::ostream& /*os*/) const {
    return 1.0;
}

double TCompGamPhase::compare_hapl_freq(std::ostream& /*os*/) const {
    return 1.0;
}
