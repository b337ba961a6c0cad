/*
 * Keeps normalised absolute paths as keys, so noting and deleting agree on a file however its path
 * is spelled. Relative paths are resolved against the working directory of the moment.
 */
#include "runenv/own_files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The absolute, normalised form of a path, so that "dum_vxl.vxp" and
// "./dum_vxl.vxp" name one file.
std::string normal_path(const my_string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path.c_str(), ec);
    // If no absolute form can be had, the path serves as given.
    return ec ? std::string(path.c_str()) : absolute.lexically_normal().string();
}

std::vector<std::string>& own_files() {
    static std::vector<std::string> files;
    return files;
}

} // namespace

void note_own_temporary_file(const my_string& path) {
    const std::string key = normal_path(path);
    std::vector<std::string>& files = own_files();
    // One entry per file, so a single erase forgets it.
    if (std::find(files.begin(), files.end(), key) == files.end()) {
        files.push_back(key);
    }
}

bool delete_own_temporary_file(const my_string& path) {
    const std::string key = normal_path(path);
    std::vector<std::string>& files = own_files();
    const auto at = std::find(files.begin(), files.end(), key);
    if (at == files.end()) {
        return false;
    }
    // Forgotten before the removal, hence also when that fails.
    files.erase(at);
    std::error_code ec;
    return std::filesystem::remove(key, ec) && !ec;
}

void delete_all_own_temporary_files() {
    std::vector<std::string>& files = own_files();
    for (const std::string& key : files) {
        // Errors are dropped so that one stubborn file does not stop the rest.
        std::error_code ec;
        std::filesystem::remove(key, ec);
    }
    files.clear();
}
