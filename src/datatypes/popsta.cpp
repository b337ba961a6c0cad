// The standard sample: construction, the check of its haplotype list and
// the evaluation of its loci.
#include "datatypes/popsta.h"

#include "datatypes/datatype_support.h"

namespace {

constexpr const char* CHECK_DATA_PLACE = "PopulStandard::check_data()";

} // namespace

PopulStandard::PopulStandard(Population const& sample) {
    PopGenetics::initialize();
    *this = sample;
}

PopulStandard& PopulStandard::operator=(Population const& sample) {
    Population::operator=(sample);
    return *this;
}

int PopulStandard::check_data() {
    return check_haplotype_list(*this, {CHECK_DATA_PLACE, CHECK_DATA_PLACE, WARNING, false});
}

int PopulStandard::evaluate_polymorphism(settings const& run) {
    return evaluate_loci(*this, run);
}
