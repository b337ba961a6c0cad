// PopulStandard: the sample class of standard multi-allelic data and haplotype frequencies.
// Stand-in until the data-type analyses are built: it holds a sample read from a project as the
// class of its data type (the conversion the samples reader makes), and its
// within-sample analyses do nothing yet. The analyses of this data type
// replace it; nothing is to be added to it meanwhile.
#pragma once

#include "popgen/popgen.h"
#include "samples/popbase.h"

class settings;

class PopulStandard : public PopGenetics {
  public:
    PopulStandard() = default;
    // A standard or frequency sample as a copy of a generic sample read from the project: its
    // data and flags.
    explicit PopulStandard(Population const& sample) { Population::operator=(sample); }

    // The within-sample analyses of this data type; none in this build.
    void test_methods(settings& /*run*/) override {}
};
