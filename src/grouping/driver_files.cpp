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
// nothing stands under; its open descriptor with its name in `made`, or -1
// when none could be made.
int newTemporaryBeside(const char* name, std::string& made) {
    made.clear();
    for (int k = 0; k < kMostTemporaryNames; ++k) {
        const std::string candidate = std::string(name) + ".tmp" + std::to_string(k);
        const int fd = createNewFile(candidate.c_str());
        if (fd >= 0) {
            made = candidate;
            return fd;
        }
        if (!nameIsTaken(candidate.c_str())) {
            return -1; // the folder takes no new file
        }
    }
    return -1;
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
    const int fd = openForReading(name);
    if (fd < 0) {
        return false;
    }
    const bool read = readAll(fd, bytes);
    closeDescriptor(fd);
    if (!read) {
        bytes.clear();
    }
    return read;
}

bool openInputFile(std::ifstream& in, const char* name) {
    return isRegularFile(name) && attachStream(in, openForReading(name));
}

bool writeWholeFile(const char* name, const std::string& bytes) {
    if (isFolder(name)) {
        return false; // a folder is never replaced
    }
    std::string temporary;
    const int fd = newTemporaryBeside(name, temporary);
    if (fd < 0) {
        return false;
    }
    // Written through the descriptor that created the file, whatever the
    // umask leaves of the owner's rights on it.
    const bool written = writeAll(fd, bytes);
    const bool closed = closeDescriptor(fd);
    if (!written || !closed || !renameFile(temporary.c_str(), name)) {
        removeFile(temporary.c_str());
        return false;
    }
    return true;
}

bool writeWorkFile(const char* name, const std::string& bytes) {
    return replaceWorkFile(name, [name, &bytes]() { return writeWholeFile(name, bytes); });
}

bool openNewFile(std::ofstream& out, const char* name) {
    if (nameIsTaken(name) && !isFolder(name)) {
        removeFile(name);
    }
    return attachStream(out, createNewFile(name));
}

} // namespace grouping
