// The microsatellite sample: construction, starting values, the check of
// its haplotype list and the evaluation of its loci.
#include "datatypes/popmic.h"

#include "datatypes/datatype_support.h"

namespace {

constexpr const char* CHECK_DATA_PLACE = "PopulMicrosat::check_data()";

} // namespace

PopulMicrosat::PopulMicrosat() {
    initialize_micr();
}

PopulMicrosat::PopulMicrosat(Population const& sample) : PopulMicrosat() {
    *this = sample;
}

PopulMicrosat& PopulMicrosat::operator=(Population const& sample) {
    Population::operator=(sample);
    return *this;
}

void PopulMicrosat::initialize_micr() {
    _distanceMethod = 1;
    _pi = _sdPi = 0.0;
    _geneDiversityOverLoci = _sdGeneDiversityOverLoci = 0.0;
}

int PopulMicrosat::check_data() {
    return check_haplotype_list(*this, {CHECK_DATA_PLACE, CHECK_DATA_PLACE, ERROR, false});
}

int PopulMicrosat::evaluate_polymorphism(settings const& run) {
    return evaluate_loci(*this, run);
}
