// The within-sample analyses of a microsatellite sample.
#include "datatypes/allelic_driver.h"
#include "datatypes/popmic.h"

void PopulMicrosat::test_methods(settings& run) {
    AllelicDriver(*this, run).run();
}
