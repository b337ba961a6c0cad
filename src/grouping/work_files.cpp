#include "grouping/work_files.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "grouping/driver_files.h"
#include "grouping/platform.h"

namespace grouping {

namespace {

namespace fs = std::filesystem;

// The register's first line, as the engine writes it; a file under the
// register's name that does not begin with it is a user's file, never read
// as a register nor written over.
constexpr const char* HEADER =
    "# Work files of the analysis engine and the grouping driver in this folder (size, "
    "checksum, name): their runs replace or remove these files, and no other.";
// The size field of a work folder, whose checksum field holds the folder's
// identity (folderIdentity).
constexpr const char* FOLDER_SIZE = "folder";

struct Entry {
    std::string size;
    std::string sum;
    std::string name;
};

// Where a wait for the register's lock is said (sayRegisterWaitsOn), or null.
DriverStreams* wait_said_on = nullptr;

// The lock of the register while one read-edit-rewrite of it runs, held on
// the working directory; released when the object goes. A wait for it is
// said after a moment, and a stop request ends it: stopped() then says so,
// and the caller changes nothing. A directory that cannot be locked leaves
// the register handled as before there was a lock.
class RegisterLock {
  public:
    RegisterLock()
        : handle_(lockFolder(".", [] {
              if (wait_said_on != nullptr) {
                  toLogAndConsole(*wait_said_on,
                                  "The working directory is locked by another process (a run of "
                                  "TARSEL2 or of the engine rewriting its register of work "
                                  "files, say): this run waits until it is let go to rewrite the "
                                  "register");
              }
          })) {}
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;
    ~RegisterLock() { unlockFolder(handle_); }

    bool stopped() const { return handle_ == kFolderLockStopped; }

  private:
    int handle_; // owned: the locked folder, -1, or kFolderLockStopped
};

bool exists(const std::string& name) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(name, ec));
}

// The size and the 64-bit FNV-1a checksum of a regular file (a link is none).
bool fingerprint(const std::string& name, std::string& size, std::string& sum) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(name, ec)) || ec) {
        return false;
    }
    std::string bytes;
    if (!readWholeFile(name.c_str(), bytes)) {
        return false;
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    std::ostringstream hex;
    hex << std::hex << hash;
    size = std::to_string(bytes.size());
    sum = hex.str();
    return true;
}

// The register's entries; false when a file that is no register stands
// under its name.
bool readRegister(std::vector<Entry>& entries) {
    entries.clear();
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(WORK_FILE_REGISTER, ec);
    if (!fs::exists(st)) {
        return true;
    }
    std::string bytes;
    if (!fs::is_regular_file(st) || !readWholeFile(WORK_FILE_REGISTER, bytes)) {
        return false;
    }
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != HEADER) {
        return false;
    }
    while (std::getline(in, line)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second != std::string::npos) {
            entries.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                               line.substr(second + 1)});
        }
    }
    return true;
}

// Writes the register whole under a new temporary name, then puts it in
// place (a link under its name is replaced, never followed).
void writeRegister(const std::vector<Entry>& entries) {
    std::string text = std::string(HEADER) + "\n";
    for (const Entry& e : entries) {
        text += e.size + "\t" + e.sum + "\t" + e.name + "\n";
    }
    (void)writeWholeFile(WORK_FILE_REGISTER, text);
}

// True when the register's name may be looked up in the working
// directory: a plain file name, which reaches no file outside it. The
// register comes with a folder that someone hands over, and no run of
// either program enters another name.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Drops the entry of the name, those of files and folders that are gone and
// those whose name is no plain name, unread; true when an entry was dropped.
bool forget(std::vector<Entry>& entries, const std::string& name) {
    std::vector<Entry> kept;
    for (const Entry& e : entries) {
        if (plainName(e.name) && e.name != name && exists(e.name)) {
            kept.push_back(e);
        }
    }
    const bool dropped = kept.size() != entries.size();
    entries.swap(kept);
    return dropped;
}

// Drops the entry of the name (and those of files that are gone) from the
// register, rewriting it only when an entry was dropped. The caller holds
// the register's lock, as for enter.
void forgetEntry(const std::string& name) {
    std::vector<Entry> entries;
    if (readRegister(entries) && forget(entries, name)) {
        writeRegister(entries);
    }
}

bool listed(const std::string& name, const std::string& size, const std::string& sum) {
    std::vector<Entry> entries;
    if (!readRegister(entries)) {
        return false;
    }
    for (const Entry& e : entries) {
        if (e.name == name && e.size == size && e.sum == sum) {
            return true;
        }
    }
    return false;
}

void enter(const std::string& name, const std::string& size, const std::string& sum) {
    std::vector<Entry> entries;
    if (!readRegister(entries)) {
        return;
    }
    (void)forget(entries, name);
    entries.push_back({size, sum, name});
    writeRegister(entries);
}

} // namespace

bool workRegisterIsOurs() {
    std::vector<Entry> entries;
    return readRegister(entries);
}

bool workFileIsFree(const std::string& name) {
    if (!exists(name)) {
        return true;
    }
    std::string size;
    std::string sum;
    return fingerprint(name, size, sum) && listed(name, size, sum);
}

namespace {

// noteWorkFile, for a caller that holds the register's lock.
void note(const std::string& name) {
    std::string size;
    std::string sum;
    if (fingerprint(name, size, sum)) {
        enter(name, size, sum);
    }
}

} // namespace

void sayRegisterWaitsOn(DriverStreams* io) {
    wait_said_on = io;
}

bool noteWorkFile(const std::string& name) {
    const RegisterLock lock;
    if (lock.stopped()) {
        return false;
    }
    note(name);
    return true;
}

bool replaceWorkFile(const std::string& name, const std::function<bool()>& write) {
    // The check, the write and the entry as one step, as the engine takes
    // them: no other process enters, writes or removes the name in between.
    const RegisterLock lock;
    if (lock.stopped() || !workFileIsFree(name) || !write()) {
        return false;
    }
    note(name);
    // A file the register does not hold would stop every later run: it goes.
    if (!workFileIsFree(name)) {
        removeFile(name.c_str());
        return false;
    }
    return true;
}

bool removeWorkFile(const std::string& name) {
    // The check, the removal and the entry as one step.
    const RegisterLock lock;
    if (lock.stopped()) {
        return !exists(name);
    }
    if (exists(name)) {
        std::error_code ec;
        if (!workFileIsFree(name) || !fs::remove(name, ec) || ec) {
            return false;
        }
    }
    forgetEntry(name);
    return true;
}

bool workFolderIsFree(const std::string& name) {
    if (!exists(name)) {
        return true;
    }
    // A link, a file or anything else there has no folder's identity, and
    // an empty one is entered by no run.
    const std::string identity = folderIdentity(name.c_str());
    return !identity.empty() && listed(name, FOLDER_SIZE, identity);
}

bool makeWorkFolder(const std::string& name) {
    const RegisterLock lock;
    if (lock.stopped()) {
        return false;
    }
    if (exists(name)) {
        return workFolderIsFree(name);
    }
    if (!makeFolder(name.c_str())) {
        return false;
    }
    const std::string identity = folderIdentity(name.c_str());
    enter(name, FOLDER_SIZE, identity);
    if (identity.empty() || !listed(name, FOLDER_SIZE, identity)) {
        // Not entered (the register cannot be written): a folder that no
        // entry proves a run made would stop every later run, so it goes.
        std::error_code ec;
        fs::remove(name, ec);
        return false;
    }
    return true;
}

void forgetWorkFolder(const std::string& name) {
    const RegisterLock lock;
    if (!lock.stopped()) {
        forgetEntry(name);
    }
}

} // namespace grouping
