// The environment under which a program that a test starts loads one of the
// test libraries before everything else (LD_PRELOAD): the signal library
// (signal_after_rename.cpp) or the fixed clock (fixed_clock.cpp), into an
// engine program or the grouping driver. The library comes before the
// sanitizer's, which therefore may not ask to come first.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The sanitizer's options of this process, with leave for a library to come
// before the sanitizer's own.
inline std::string sanitizer_options_with_preload() {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return (sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : "") +
           "verify_asan_link_order=0";
}

// The settings, one "NAME=value" each, to add to the environment of a program
// started without a shell. LD_PRELOAD splits its list at blanks and colons,
// which the library's folder may hold (a build tree under "~/My Projects"):
// it names the library by its file name alone, which the loader looks for in
// the folders of LD_LIBRARY_PATH, a list split only at colons and semicolons.
inline std::vector<std::string> preload_environment(const char* library) {
    const std::filesystem::path path(library);
    const char* inherited = std::getenv("LD_LIBRARY_PATH");
    return {"LD_PRELOAD=" + path.filename().string(),
            "LD_LIBRARY_PATH=" + path.parent_path().string() +
                (inherited != nullptr && *inherited != '\0' ? ":" + std::string(inherited) : ""),
            "ASAN_OPTIONS=" + sanitizer_options_with_preload()};
}
