#include "grouping/driver_files.h"

#include <cstddef>
#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "grouping/platform.h"
#include "grouping/work_files.h"

namespace grouping {

namespace {

namespace fs = std::filesystem;

// The most temporary names tried beside a file.
constexpr int kMostTemporaryNames = 1000;

// A UTF-8 byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
    if (!isRegularFile(name) || !attachStream(in, openForReading(name))) {
        return false;
    }
    skipByteOrderMark(in);
    return true;
}

void skipByteOrderMark(std::istream& in) {
    std::streambuf* source = in.rdbuf();
    if (source == nullptr) {
        return;
    }
    const int eof = std::char_traits<char>::eof();
    std::size_t taken = 0;
    // A read error here is left to the reader, whose own read meets it
    // again; the stream's state is not touched.
    try {
        while (taken < kByteOrderMark.size()) {
            const int c = source->sgetc();
            if (c == eof || std::char_traits<char>::to_char_type(c) != kByteOrderMark[taken]) {
                break;
            }
            (void)source->sbumpc();
            ++taken;
        }
        // Only a part of the mark: those bytes are the text's own.
        while (taken > 0 && taken < kByteOrderMark.size() && source->sungetc() != eof) {
            --taken;
        }
    } catch (...) {
    }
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
