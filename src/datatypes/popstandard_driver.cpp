// The within-sample analyses of a standard or frequency sample.
#include "datatypes/allelic_driver.h"
#include "datatypes/popsta.h"

void PopulStandard::test_methods(settings& run) {
    AllelicDriver(*this, run).run();
}
