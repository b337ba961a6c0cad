// TCompGamPhase: the comparison of estimated gametic phases and haplotype
// frequencies with known ones. It holds nothing, and both comparisons are
// placeholders that give 1.0 and write nothing.
#pragma once

#include <iosfwd>

class TCompGamPhase {
  public:
    double compare_phase(std::ostream& os) const;
    double compare_hapl_freq(std::ostream& os) const;
};
