#include "foundation/work_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/public.h"
#include "foundation/stop_signals.h"

namespace {

namespace fs = std::filesystem;

// The register's first line; a file under the register's name that does not
// begin with it is a user's file, which is never read as a register nor
// written over.
constexpr const char* kHeader =
    "# Work files of the analysis engine and the grouping driver in this folder (size, "
    "checksum, name): their runs replace or remove these files, and no other.";
// The size field of a folder that the grouping driver enters; such entries
// are kept as they stand while their folder stands.
// The size field of a held work file (HeldWorkFile), whose checksum field
// holds the file's identity.
constexpr const char* kHeldEntry = "held";

struct Entry {
    std::string size; // bytes, kHeldEntry, or "folder" (the grouping driver's)
    std::string sum;  // checksum in hexadecimal ("-" for a folder)
    std::string name; // the file's name within the folder
};

fs::path folder_of(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string name_of(const std::string& path) {
    return fs::path(path).filename().string();
}

// True when the register's name may be joined to its folder: a plain file
// name, which reaches no file outside the folder.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// The identity of the open regular file that a held entry keeps: its
// device and inode number and, where the file system keeps one, its birth
// time, so that a file made later under the same name is another file even
// where it gets the inode number of the one removed. Empty for anything
// that is no regular file.
std::string identity_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return "";
    }
    std::string id = std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                     std::to_string(static_cast<unsigned long long>(st.st_ino));
    struct statx born {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &born) == 0 &&
        (born.stx_mask & STATX_BTIME) != 0) {
        id += ":" + std::to_string(born.stx_btime.tv_sec) + "." +
              std::to_string(born.stx_btime.tv_nsec);
    }
    return id;
}

// How the locks are taken and a batch file's lock let go: flock and close,
// or a test's stand-ins.
LockCall lock_call = ::flock;
CloseCall close_call = ::close;

// Says on standard output, once for each folder, that its register is
// rewritten without the folder's lock and why.
void say_register_unlocked(const fs::path& folder, int error) {
    static std::set<std::string> said;
    if (!said.insert(folder.string()).second) {
        return;
    }
    std::cout << "The folder '" << folder.string()
              << "' cannot be locked while its register of work files is rewritten ("
              << std::strerror(error)
              << "): the register is rewritten without the lock, so a run of this program or "
                 "of the grouping driver that rewrites it at the same moment may lose an "
                 "entry, and the file of a lost entry is then taken for a file that no run "
                 "wrote"
              << std::endl;
}

// How a wait for the lock of a folder's register goes: said on standard
// error after a moment, with the folder and who may hold it, and ended by a
// stop signal caught.
LockWait register_wait(const fs::path& folder) {
    // A run holds the lock for one rewrite: the first tries come soon.
    constexpr int kFirstLookMs = 1;
    return {[] { return caught_stop_signal() != 0; },
            [folder] {
                std::cerr << (folder == fs::path(".") ? std::string("The working folder")
                                                      : "The folder '" + folder.string() + "'")
                          << " is locked by another process (a run of this program or of the "
                             "grouping driver rewriting its register of work files, say): this "
                             "run waits until it is let go to rewrite the register"
                          << std::endl;
            },
            kFirstLookMs};
}

// A folder whose register's lock this thread holds (RegisterLock), and how
// many objects hold it.
struct HeldFolder {
    unsigned long long device;
    unsigned long long inode;
    int holders;
};
thread_local std::vector<HeldFolder> held_folders;

// The size and the 64-bit FNV-1a checksum of a regular file (a link is none);
// false for anything else.
bool fingerprint(const std::string& path, std::string& size, std::string& sum) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec) {
        return false;
    }
    std::ifstream in = input_stream(path, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    std::uint64_t hash = 14695981039346656037ULL;
    std::uint64_t bytes = 0;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
        }
        bytes += static_cast<std::uint64_t>(got);
    }
    if (in.bad()) {
        return false;
    }
    std::ostringstream hex;
    hex << std::hex << hash;
    size = std::to_string(bytes);
    sum = hex.str();
    return true;
}

// The entries of the folder's register; false when a file that is no
// register stands under its name (nothing may then be entered).
bool read_register(const fs::path& folder, std::vector<Entry>& entries) {
    entries.clear();
    const fs::path path = folder / WORK_FILE_REGISTER;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!fs::exists(st)) {
        return true;
    }
    if (!fs::is_regular_file(st)) {
        return false;
    }
    // Byte for byte, as the grouping driver reads it: a register is ours
    // only when its very first bytes are the header.
    std::ifstream in = input_stream(path.c_str(), std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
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

void write_register(const fs::path& folder, const std::vector<Entry>& entries) {
    std::string text = std::string(kHeader) + "\n";
    for (const Entry& e : entries) {
        text += e.size + "\t" + e.sum + "\t" + e.name + "\n";
    }
    (void)MY_ReplaceFile((folder / WORK_FILE_REGISTER).string().c_str(), text);
}

// Drops the entry of the name, the entries of files and folders that are
// gone and those whose name is no plain name, unread; true when an entry was
// dropped.
bool forget(std::vector<Entry>& entries, const fs::path& folder, const std::string& name) {
    std::vector<Entry> kept;
    for (const Entry& e : entries) {
        std::error_code ec;
        if (plain_name(e.name) && e.name != name &&
            fs::exists(fs::symlink_status(folder / e.name, ec))) {
            kept.push_back(e);
        }
    }
    const bool dropped = kept.size() != entries.size();
    entries.swap(kept);
    return dropped;
}

} // namespace

bool work_file_is_free(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) {
        return true;
    }
    std::string size;
    std::string sum;
    std::vector<Entry> entries;
    if (!fingerprint(path, size, sum) || !read_register(folder_of(path), entries)) {
        return false;
    }
    const std::string name = name_of(path);
    for (const Entry& e : entries) {
        if (e.name == name && e.size == size && e.sum == sum) {
            return true;
        }
    }
    return false;
}

namespace {

// Enters the entry in the register of the folder, in place of any entry of
// its name, for a caller that holds the register's lock.
void enter(const fs::path& folder, const Entry& entry) {
    std::vector<Entry> entries;
    if (!read_register(folder, entries)) {
        return;
    }
    (void)forget(entries, folder, entry.name);
    entries.push_back(entry);
    write_register(folder, entries);
}

// note_work_file, for a caller that holds the register's lock.
void note(const std::string& path) {
    std::string size;
    std::string sum;
    if (fingerprint(path, size, sum)) {
        enter(folder_of(path), {size, sum, name_of(path)});
    }
}

} // namespace

bool work_register_is_ours(const std::string& folder) {
    std::vector<Entry> entries;
    return read_register(folder.empty() ? fs::path(".") : fs::path(folder), entries);
}

bool note_work_file(const std::string& path) {
    const RegisterLock lock(folder_of(path));
    if (lock.stopped()) {
        return false;
    }
    note(path);
    return true;
}

int replace_work_file(const std::string& path, const std::string& bytes) {
    // The check, the write and the entry as one step: no other process
    // enters or removes the name in between.
    const RegisterLock lock(folder_of(path));
    if (lock.stopped() || !work_file_is_free(path) || MY_ReplaceFile(path.c_str(), bytes) == 0) {
        return 0;
    }
    note(path);
    return 1;
}

bool remove_work_file(const std::string& path, bool* stopped) {
    const fs::path folder = folder_of(path);
    const RegisterLock lock(folder);
    std::error_code ec;
    if (stopped != nullptr) {
        *stopped = lock.stopped();
    }
    if (lock.stopped()) {
        return !fs::exists(fs::symlink_status(path, ec));
    }
    if (fs::exists(fs::symlink_status(path, ec))) {
        if (!work_file_is_free(path) || !fs::remove(path, ec) || ec) {
            return false;
        }
    }
    std::vector<Entry> entries;
    if (read_register(folder, entries) && forget(entries, folder, name_of(path))) {
        write_register(folder, entries);
    }
    return true;
}

namespace {

// Drops the entry of the work file at `path` from the register of its
// folder; a register left with no entry is removed.
void forget_run_work_file(const std::string& path) {
    const fs::path folder = folder_of(path);
    const RegisterLock lock(folder);
    std::vector<Entry> entries;
    if (lock.stopped() || !read_register(folder, entries) ||
        !forget(entries, folder, name_of(path))) {
        return;
    }
    if (entries.empty()) {
        std::error_code ec;
        fs::remove(folder / WORK_FILE_REGISTER, ec);
    } else {
        write_register(folder, entries);
    }
}

// Takes the lock on the open file without waiting, as `operation` asks
// (LOCK_EX or LOCK_SH); false when another open file holds it or when the
// system refuses it.
bool lock_at_once(int fd, int operation) {
    while (lock_call(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// True when the two are one file.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the text is a number of decimal digits.
bool digits_only(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// True when the name is a work name beside a final name (work_name_beside:
// a name, ".tmp", a process number, "_" and an attempt number).
bool work_name_beside_a_final_name(const std::string& name) {
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) {
        return false;
    }
    const std::size_t bar = name.find('_', at + 4);
    return bar != std::string::npos && digits_only(name.substr(at + 4, bar - at - 4)) &&
           digits_only(name.substr(bar + 1));
}

// True when the name is one of the series: its first name, or a later one
// ("_2", "_3" ... before the extension).
bool name_of_series(const std::string& name, const HeldWorkName& series) {
    const std::string stem = series.stem;
    const std::string extension = series.extension;
    if (name.size() < stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return false;
    }
    const std::string between =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (between.empty()) {
        return true;
    }
    const std::string number = between.substr(1);
    return between[0] == '_' && digits_only(number) && number[0] != '0' && number != "1";
}

// True when a held work file is made under the name: only a file of such a
// name is ever removed as left by an ended run, whatever a register says of
// another (a register comes with its folder, and anyone can copy a file's
// identity into it).
bool held_work_name(const std::string& name) {
    return work_name_beside_a_final_name(name) || name_of_series(name, kTranslationProjectSeries) ||
           name_of_series(name, kTranslationResultsSeries);
}

// True when the entry may be that of a held work file: a held entry under a
// plain name that a held work file is made under. Only then need the folder
// be locked to look at its file.
bool held_entry(const Entry& e) {
    return e.size == kHeldEntry && plain_name(e.name) && held_work_name(e.name);
}

// Removes the file of the register's entry when it is a held work file that
// its run left: the entry is a held entry (held_entry), the file under its
// name is the very file entered (a regular file, never a link nor anything
// else, of the entered identity, which an empty or malformed identity never
// is), and no run holds its lock. What is no regular file is not even
// opened. The lock is tried as shared, which any run that holds the file's
// lock (exclusively) keeps from being taken, and which needs no right to
// write the file; a lock that the system refuses keeps the file. True when
// it was removed.
bool remove_if_left(const fs::path& folder, const Entry& e) {
    const fs::path path = folder / e.name;
    struct stat there {};
    if (!held_entry(e) || ::lstat(path.c_str(), &there) != 0 || !S_ISREG(there.st_mode)) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat opened {};
    // Removed while this process holds its lock, once the name is seen to
    // lead to that file still.
    const std::string identity = identity_of(fd);
    const bool left = !identity.empty() && identity == e.sum && lock_at_once(fd, LOCK_SH) &&
                      ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &there) == 0 &&
                      same_file(opened, there) && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return left;
}

} // namespace

void remove_left_run_work_files(const std::string& path) {
    const fs::path folder = path.empty() ? fs::path(".") : fs::path(path);
    std::vector<Entry> entries;
    // Read first without the lock: a folder that holds no held work file is
    // neither locked nor said to be unlockable.
    if (!read_register(folder, entries) ||
        std::none_of(entries.begin(), entries.end(), held_entry)) {
        return;
    }
    const RegisterLock lock(folder);
    if (lock.stopped() || !read_register(folder, entries)) {
        return;
    }
    std::vector<Entry> kept;
    for (const Entry& e : entries) {
        if (!remove_if_left(folder, e)) {
            kept.push_back(e);
        }
    }
    // The removed files' entries go, with those of gone files and those
    // whose name is no plain name.
    if (!forget(kept, folder, "") && kept.size() == entries.size()) {
        return;
    }
    if (kept.empty()) {
        std::error_code ec;
        fs::remove(folder / WORK_FILE_REGISTER, ec);
    } else {
        write_register(folder, kept);
    }
}

HeldWorkFile::HeldWorkFile(const Names& names) {
    // Made, locked and entered under the register's lock: a stop that ends
    // the wait for it leaves the folder as it is.
    const fs::path folder = folder_of(names(0));
    const RegisterLock lock(folder);
    if (lock.stopped()) {
        return;
    }
    remove_left_run_work_files(folder.string());
    std::string created;
    const int fd = create_first_free_file(names, created);
    if (fd < 0) {
        return;
    }
    // The run writes it through later openings, so its owner may write it
    // whatever the umask; it gets the rights that the umask gives a new file
    // when it takes its final name.
    struct stat made {};
    if (::fstat(fd, &made) == 0) {
        mode_ = made.st_mode & 07777;
        (void)::fchmod(fd, mode_ | S_IRUSR | S_IWUSR);
    }
    fd_ = fd;
    path_ = created;
    // Locked before it is entered: no later run finds it entered and free of
    // its lock while this run lives.
    const std::string identity = identity_of(fd_);
    if (!identity.empty() && lock_at_once(fd_, LOCK_EX)) {
        enter(folder_of(path_), {kHeldEntry, identity, name_of(path_)});
    } else {
        note(path_);
    }
}

HeldWorkFile::HeldWorkFile(const std::string& folder, const HeldWorkName& series)
    : HeldWorkFile([&](int n) {
          std::string name = folder + series.stem;
          if (n > 0) {
              name += '_';
              name += std::to_string(n + 1);
          }
          name += series.extension;
          return name;
      }) {}

bool HeldWorkFile::put_in_place(const std::string& final_path) {
    if (path_.empty()) {
        return false;
    }
    if (mode_ != 0) {
        (void)::fchmod(fd_, mode_);
    }
    if (std::rename(path_.c_str(), final_path.c_str()) != 0) {
        remove();
        return false;
    }
    let_go();
    return true;
}

void HeldWorkFile::remove() {
    if (path_.empty()) {
        return;
    }
    // Only the file made: whatever else stands under its name stays.
    struct stat held {};
    struct stat there {};
    if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &there) == 0 && same_file(held, there)) {
        (void)::unlink(path_.c_str());
    }
    let_go();
}

// Forgets the file, then lets its lock go.
void HeldWorkFile::let_go() {
    forget_run_work_file(path_);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

RunWorkFile::RunWorkFile(const std::string& final_path)
    : final_path_(final_path), file_([this](int n) { return work_name_beside(final_path_, n); }) {}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

namespace {

// The names that a folder keeps for the programs: the register, the three
// lock files, and with `work_names` the work names, then what its register
// lists.
std::vector<std::string> kept_names(const fs::path& folder, bool work_names) {
    std::vector<std::string> names = {WORK_FILE_REGISTER, kRunLockFile, kResultLockFile,
                                      kDriverRunLockFile};
    if (work_names) {
        names.insert(names.end(), std::begin(kWorkFileNames), std::end(kWorkFileNames));
    }
    std::vector<Entry> entries;
    if (read_register(folder, entries)) {
        for (const Entry& e : entries) {
            if (plain_name(e.name)) {
                names.push_back(e.name);
            }
        }
    }
    return names;
}

} // namespace

bool kept_by_the_programs(const std::string& path, const std::vector<std::string>& run_folders) {
    const fs::path folder = folder_of(path);
    const std::string name = name_of(path);
    bool in_run_folder = false;
    for (const std::string& run_folder : run_folders) {
        in_run_folder = in_run_folder || same_entry(folder, run_folder.empty() ? "." : run_folder);
    }
    // Under the name itself, in its own folder.
    for (const std::string& kept : kept_names(folder, in_run_folder)) {
        if (name == kept) {
            return true;
        }
    }
    // Another name of such a file: a link or a hard link to it, here or in
    // a folder where the programs run.
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return false;
    }
    std::vector<std::pair<fs::path, bool>> folders = {{folder, in_run_folder}};
    for (const std::string& run_folder : run_folders) {
        folders.emplace_back(run_folder.empty() ? "." : run_folder, true);
    }
    for (const auto& [where, work_names] : folders) {
        for (const std::string& kept : kept_names(where, work_names)) {
            if (same_entry(path, where / kept)) {
                return true;
            }
        }
    }
    return false;
}

RegisterLock::RegisterLock(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        say_register_unlocked(folder, errno);
        return;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    device_ = static_cast<unsigned long long>(st.st_dev);
    inode_ = static_cast<unsigned long long>(st.st_ino);
    for (HeldFolder& held : held_folders) {
        if (known && held.device == device_ && held.inode == inode_) {
            ++held.holders;
            again_ = true;
            ::close(fd);
            return;
        }
    }
    int error = 0;
    switch (hold_lock_unless(fd, register_wait(folder), error)) {
    case LockTried::held:
        fd_ = fd;
        if (known) {
            held_folders.push_back({device_, inode_, 1});
        }
        return;
    case LockTried::busy:
        stopped_ = true;
        break;
    case LockTried::failed:
        say_register_unlocked(folder, error);
        break;
    }
    ::close(fd);
}

RegisterLock::~RegisterLock() {
    if (!again_ && fd_ < 0) {
        return;
    }
    for (auto held = held_folders.begin(); held != held_folders.end(); ++held) {
        if (held->device == device_ && held->inode == inode_) {
            if (--held->holders == 0) {
                held_folders.erase(held);
            }
            break;
        }
    }
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with the descriptor
    }
}

RunLock::~RunLock() {
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with the descriptor
    }
}

RunLock::Opened RunLock::open(const std::string& folder, const char* lock_file) {
    const std::string path = (folder.empty() ? fs::path(".") : fs::path(folder)) / lock_file;
    // Never through a link; a pipe opens without waiting for a writer, and
    // is then refused as no regular file. Opened for writing where the
    // file's rights allow it (a lock kept as a record lock needs it), else
    // for reading.
    constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A lock file this run makes gets its owner's read and write rights,
    // whatever the umask took away, as the run's folders do: a later run
    // then opens it for writing too.
    int fd = ::open(path.c_str(), O_RDWR | O_EXCL | kFlags, 0644);
    if (fd >= 0) {
        struct stat made {};
        if (::fstat(fd, &made) == 0) {
            (void)::fchmod(fd, (made.st_mode & 07777) | S_IRUSR | S_IWUSR);
        }
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_RDWR | kFlags, 0644);
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = ::open(path.c_str(), O_RDONLY | kFlags, 0644);
    }
    if (fd < 0) {
        // Something that is no regular file under the name (a link, a
        // folder, a socket) is in the way; otherwise the folder refuses.
        struct stat there {};
        return ::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode) ? Opened::not_ours
                                                                             : Opened::unopenable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Opened::not_ours;
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    return Opened::ready;
}

LockTried try_lock(int fd, int& error) {
    while (lock_call(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            error = 0;
            return LockTried::busy;
        }
        if (errno != EINTR) {
            error = errno;
            return LockTried::failed;
        }
    }
    error = 0;
    return LockTried::held;
}

LockTried hold_lock_unless(int fd, const LockWait& wait, int& error) {
    const auto began = std::chrono::steady_clock::now();
    bool said = false;
    int pause_ms = wait.first_look_ms > 0 ? wait.first_look_ms : RunLock::kStopLookMs;
    for (;;) {
        const LockTried tried = try_lock(fd, error);
        if (tried != LockTried::busy) {
            return tried;
        }
        // Said before the stop is looked at: a wait that a stop ends after
        // a moment has said what it waited for.
        if (!said && wait.waiting &&
            std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(kSayLockWaitMs)) {
            said = true;
            wait.waiting();
        }
        if (wait.stop && wait.stop()) {
            return LockTried::busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        pause_ms = std::min(2 * pause_ms, RunLock::kStopLookMs);
        // A stop that came while the run slept ends the wait before the next
        // try, even when the lock has just been let go: a run stopped while
        // it waits never takes what it waited for.
        if (wait.stop && wait.stop()) {
            return LockTried::busy;
        }
    }
}

int close_locked(int fd) {
    return close_call(fd);
}

RunLock::Tried RunLock::try_hold() {
    if (fd_ < 0) {
        error_ = EBADF;
        return Tried::failed;
    }
    return try_lock(fd_, error_);
}

RunLock::Tried RunLock::hold_unless(const std::function<bool()>& stop) {
    if (fd_ < 0) {
        error_ = EBADF;
        return Tried::failed;
    }
    return hold_lock_unless(fd_, {stop, {}}, error_);
}

LockCallForTests::LockCallForTests(LockCall call, CloseCall close)
    : before_(lock_call), close_before_(close_call) {
    lock_call = call;
    if (close != nullptr) {
        close_call = close;
    }
}

LockCallForTests::~LockCallForTests() {
    lock_call = before_;
    close_call = close_before_;
}
