// The molecular diversity indices of a DNA sample: the mean number of
// pairwise differences and the nucleotide diversity, with their s.d.
#include "datatypes/datatype_support.h"
#include "datatypes/popdna.h"

namespace {

constexpr const char* DIVERSITY_PLACE = "PopulDNA::compute_molecular_diversity()";

} // namespace

int PopulDNA::compute_molecular_diversity(settings& run) {
    const int ready =
        diversity_preconditions(*this, {DIVERSITY_PLACE, DIVERSITY_PLACE, DIVERSITY_PLACE}, [&] {
            _transitionWeight = run.TransitionWeight;
            _transversionWeight = run.TranversionWeight;
            _deletionWeight = run.DeletionWeight;
            return compute_distance_matrix(nullptr, &run, 0);
        });
    if (ready >= 0) {
        return ready;
    }
    store_sequence_diversity(*this);
    return 1;
}
