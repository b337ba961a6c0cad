// The selection of a sample's loci that stand in linkage disequilibrium with
// many others, from pairwise permutation tests of its genotypes.
#include <cassert>
#include <ostream>

#include "foundation/errors.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

namespace {

// The pairwise tests of the selection.
constexpr int kSelectionStarts = 2;
constexpr long kSelectionPermutations = 1000;
constexpr int kSelectionIterations = 500;

} // namespace

void PopGenetics::select_loci_in_LD(double level, double share, int* selected) {
    settings* run = sample_profile.run_settings();
    assert(run != nullptr && "the sample's profile refers to the run's settings");
    if (run == nullptr) {
        return;
    }
    (void)evaluate_polymorphism(*run);
    engine_log() << "\t\tTesting linkage disequilibrium (phenotypic data)...\n";
    calc_all_pairwise_LDs(sample_genotypes, *run, selected, level, share, kSelectionStarts,
                          kSelectionPermutations, kSelectionIterations, run->EpsilonValue);
    engine_log() << "\t\tdone !\n";
}
