// Entry of the tarsel2_console program, the spatial grouping driver.
#include <iostream>

#include "grouping/driver_main.h"

int main(int argc, char** argv) {
    return grouping::runGroupingDriver(argc, argv, std::cin, std::cout);
}
