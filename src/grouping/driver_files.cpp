#include "grouping/driver_files.h"

#include <filesystem>
#include <system_error>

#include "grouping/platform.h"
#include "grouping/work_files.h"

namespace grouping {

namespace {

namespace fs = std::filesystem;

// The most temporary names tried beside a file.
constexpr int kMostTemporaryNames = 1000;

// Creates, empty, a temporary file beside the name under a name that
// nothing stands under; its name, or an empty text when none could be made.
std::string newTemporaryBeside(const char* name) {
    for (int k = 0; k < kMostTemporaryNames; ++k) {
        const std::string candidate = std::string(name) + ".tmp" + std::to_string(k);
        if (createNewFile(candidate.c_str())) {
            return candidate;
        }
        if (!nameIsTaken(candidate.c_str())) {
            return std::string(); // the folder takes no new file
        }
    }
    return std::string();
}

bool isFolder(const char* name) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(name, ec));
}

} // namespace

InputKind inputKind(const char* name) {
    if (!pathExists(name)) {
        return InputKind::Absent;
    }
    return isRegularFile(name) ? InputKind::Regular : InputKind::NotRegular;
}

bool readWholeFile(const char* name, std::string& bytes) {
    bytes.clear();
    if (!isRegularFile(name)) {
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool writeWholeFile(const char* name, const std::string& bytes) {
    if (isFolder(name)) {
        return false; // a folder is never replaced
    }
    const std::string temporary = newTemporaryBeside(name);
    if (temporary.empty()) {
        return false;
    }
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        written = out.good();
        out.close();
        written = written && !out.fail();
    }
    if (!written || !renameFile(temporary.c_str(), name)) {
        removeFile(temporary.c_str());
        return false;
    }
    return true;
}

bool writeWorkFile(const char* name, const std::string& bytes) {
    // A file that no run wrote is never replaced.
    if (!workFileIsFree(name) || !writeWholeFile(name, bytes)) {
        return false;
    }
    noteWorkFile(name);
    // A file the register does not hold would stop every later run: it goes.
    if (!workFileIsFree(name)) {
        removeFile(name);
        return false;
    }
    return true;
}

bool openNewFile(std::ofstream& out, const char* name) {
    if (nameIsTaken(name) && !isFolder(name)) {
        removeFile(name);
    }
    if (!createNewFile(name)) {
        return false;
    }
    out.open(name, std::ios::out | std::ios::trunc);
    return out.is_open();
}

} // namespace grouping
