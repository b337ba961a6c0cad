// The environment under which a program that a test starts loads one of the
// test libraries before everything else (LD_PRELOAD): the signal library
// (signal_after_rename.cpp) or the fixed clock (fixed_clock.cpp), into an
// engine program or the grouping driver. The library comes before the
// sanitizer's, which therefore may not ask to come first.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// The settings, one "NAME=value" each, to add to the program's environment.
inline std::vector<std::string> preload_environment(const char* library) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + library,
            std::string("ASAN_OPTIONS=") +
                (sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : "") +
                "verify_asan_link_order=0"};
}
