// Entry of the tarsel2_console program, the spatial grouping driver.
#include <iostream>

#include "grouping/driver_main.h"
#include "grouping/platform.h"

int main(int argc, char** argv) {
    // The console may go away mid-run; the run and its tidy-up go on.
    grouping::keepRunningWithoutConsole();
    return grouping::runGroupingDriver(argc, argv, std::cin, std::cout);
}
