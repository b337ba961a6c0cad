// A file whose reading fails, for the tests of read errors: the system takes
// it for a regular file that opens, but no read of it from its start
// succeeds, as with a disk that fails. /proc/self/mem is such a file for
// every process that reads it, the engine programs included.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// The path of such a file, or an empty text when this system has none (a
// test then skips itself).
inline std::string unreadable_file() {
    static const std::string path = [] {
        const std::string candidate = "/proc/self/mem";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) {
            return std::string();
        }
        std::ifstream in(candidate, std::ios::binary);
        char c = 0;
        // The stream's own reader turns the failed read into its badbit.
        return in.is_open() && !in.get(c) && in.bad() ? candidate : std::string();
    }();
    return path;
}

#define SKIP_WITHOUT_UNREADABLE_FILE()                                                             \
    if (unreadable_file().empty()) {                                                               \
        GTEST_SKIP() << "this system has no file whose reading fails";                             \
    }
