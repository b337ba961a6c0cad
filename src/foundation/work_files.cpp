#include "foundation/work_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include <utility>
#include <vector>

#include "foundation/public.h"

namespace {

namespace fs = std::filesystem;

// The register's first line; a file under the register's name that does not
// begin with it is a user's file, which is never read as a register nor
// written over.
constexpr const char* kHeader =
    "# Work files of the analysis engine and the grouping driver in this folder (size, "
    "checksum, name): their runs replace or remove these files, and no other.";
// The size field of a folder that the grouping driver enters; such entries
// are kept as they stand.
constexpr const char* kFolderEntry = "folder";

struct Entry {
    std::string size; // bytes, or kFolderEntry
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

// How the locks are taken: flock, or a test's stand-in.
LockCall lock_call = ::flock;

// Waits for an exclusive lock on the descriptor; false, with errno saying
// why, when the system refuses it.
bool lock_exclusively(int fd) {
    while (lock_call(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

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

// The lock of a folder's register while one read-edit-rewrite of it runs:
// an exclusive flock on the folder itself, released when the object goes.
// The grouping driver takes the same lock on the same folder. A folder that
// cannot be opened (no read right) or locked is not locked: its register is
// then rewritten without the lock, and standard output says so.
class RegisterLock {
  public:
    explicit RegisterLock(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0 || !lock_exclusively(fd_)) {
            say_register_unlocked(folder, errno);
        }
    }
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;
    ~RegisterLock() {
        if (fd_ >= 0) {
            ::close(fd_); // the lock goes with the descriptor
        }
    }

  private:
    int fd_; // owned: the open folder, or -1
};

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
    std::ifstream in = input_stream(path.c_str());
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

// Drops the entry of the name, and the entries of files that are gone
// (folder entries stay); true when an entry was dropped.
bool forget(std::vector<Entry>& entries, const fs::path& folder, const std::string& name) {
    std::vector<Entry> kept;
    for (const Entry& e : entries) {
        std::error_code ec;
        const bool gone =
            e.size != kFolderEntry && !fs::exists(fs::symlink_status(folder / e.name, ec));
        if (e.name != name && !gone) {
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

// note_work_file, for a caller that holds the register's lock.
void note(const std::string& path) {
    std::string size;
    std::string sum;
    std::vector<Entry> entries;
    const fs::path folder = folder_of(path);
    if (!fingerprint(path, size, sum) || !read_register(folder, entries)) {
        return;
    }
    const std::string name = name_of(path);
    (void)forget(entries, folder, name);
    entries.push_back({size, sum, name});
    write_register(folder, entries);
}

} // namespace

bool work_register_is_ours(const std::string& folder) {
    std::vector<Entry> entries;
    return read_register(folder.empty() ? fs::path(".") : fs::path(folder), entries);
}

void note_work_file(const std::string& path) {
    const RegisterLock lock(folder_of(path));
    note(path);
}

int replace_work_file(const std::string& path, const std::string& bytes) {
    // The check, the write and the entry as one step: no other process
    // enters or removes the name in between.
    const RegisterLock lock(folder_of(path));
    if (!work_file_is_free(path) || MY_ReplaceFile(path.c_str(), bytes) == 0) {
        return 0;
    }
    note(path);
    return 1;
}

bool remove_work_file(const std::string& path) {
    const fs::path folder = folder_of(path);
    const RegisterLock lock(folder);
    std::error_code ec;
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
    if (!read_register(folder, entries) || !forget(entries, folder, name_of(path))) {
        return;
    }
    if (entries.empty()) {
        std::error_code ec;
        fs::remove(folder / WORK_FILE_REGISTER, ec);
    } else {
        write_register(folder, entries);
    }
}

// The process number in a work name that RunWorkFile makes (a final name,
// ".tmp", the process number, "_" and an attempt number), or 0 when the
// name is none.
pid_t process_of_work_name(const std::string& name) {
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) {
        return 0;
    }
    const std::size_t digits = at + 4;
    const std::size_t bar = name.find('_', digits);
    if (bar == std::string::npos || bar == digits || bar + 1 == name.size() ||
        name.find_first_not_of("0123456789", digits) != bar ||
        name.find_first_not_of("0123456789", bar + 1) != std::string::npos || bar - digits > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(name.substr(digits, bar - digits)));
}

// True when a process of that number runs (one that this process may not
// signal runs too).
bool process_runs(pid_t process) {
    return ::kill(process, 0) == 0 || errno == EPERM;
}

// True when the register's entry is that of a work file of RunWorkFile
// whose process no longer runs.
bool left_by_ended_process(const Entry& e) {
    const pid_t process = process_of_work_name(e.name);
    return e.size != kFolderEntry && process > 0 && process != ::getpid() && !process_runs(process);
}

// Removes the work files that runs of earlier processes left in the folder
// (SIGKILL, or a second, deliberate stop, ended them before they could):
// the files that the register lists under a work name of RunWorkFile whose
// process no longer runs. They are told from a user's file by the register,
// which enters a work name only when a run has created the file under it,
// and by their process; a file of a process that still runs, of this one,
// or that is no regular file stays as it is.
void remove_left_run_work_files(const fs::path& folder) {
    std::vector<Entry> entries;
    // Read first without the lock: a folder that holds no such file is
    // neither locked nor said to be unlockable.
    if (!read_register(folder, entries) ||
        std::none_of(entries.begin(), entries.end(), left_by_ended_process)) {
        return;
    }
    const RegisterLock lock(folder);
    if (!read_register(folder, entries)) {
        return;
    }
    std::vector<Entry> kept;
    for (const Entry& e : entries) {
        if (left_by_ended_process(e)) {
            std::error_code ec;
            const fs::path path = folder / e.name;
            if (fs::is_regular_file(fs::symlink_status(path, ec))) {
                fs::remove(path, ec);
            }
            if (!fs::exists(fs::symlink_status(path, ec))) {
                continue;
            }
        }
        kept.push_back(e);
    }
    if (kept.size() == entries.size()) {
        return;
    }
    if (kept.empty()) {
        std::error_code ec;
        fs::remove(folder / WORK_FILE_REGISTER, ec);
    } else {
        write_register(folder, kept);
    }
}

} // namespace

RunWorkFile::RunWorkFile(const std::string& final_path) : final_path_(final_path) {
    remove_left_run_work_files(folder_of(final_path_));
    constexpr int kMostNames = 1000;
    for (int n = 0; n < kMostNames; ++n) {
        const std::string candidate =
            final_path_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(n);
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The run writes it through later openings, so its owner may
            // write it whatever the umask; it gets the rights that the umask
            // gives a new file when it takes its final name.
            struct stat made {};
            if (::fstat(fd, &made) == 0) {
                mode_ = made.st_mode & 07777;
                (void)::fchmod(fd, mode_ | S_IRUSR | S_IWUSR);
            }
            ::close(fd);
            work_path_ = candidate;
            note_work_file(work_path_);
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
}

bool RunWorkFile::commit() {
    if (work_path_.empty()) {
        return false;
    }
    if (mode_ != 0) {
        (void)::chmod(work_path_.c_str(), mode_);
    }
    if (std::rename(work_path_.c_str(), final_path_.c_str()) != 0) {
        discard();
        return false;
    }
    forget_run_work_file(work_path_);
    work_path_.clear();
    return true;
}

void RunWorkFile::discard() {
    if (work_path_.empty()) {
        return;
    }
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(work_path_, ec))) {
        fs::remove(work_path_, ec);
    }
    forget_run_work_file(work_path_);
    work_path_.clear();
}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

namespace {

// The names that a folder keeps for the programs: the register, the two
// lock files, and with `work_names` the work names, then what its register
// lists.
std::vector<std::string> kept_names(const fs::path& folder, bool work_names) {
    std::vector<std::string> names = {WORK_FILE_REGISTER, kRunLockFile, kDriverRunLockFile};
    if (work_names) {
        names.insert(names.end(), std::begin(kWorkFileNames), std::end(kWorkFileNames));
    }
    std::vector<Entry> entries;
    if (read_register(folder, entries)) {
        for (const Entry& e : entries) {
            names.push_back(e.name);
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

RunLock::~RunLock() {
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with the descriptor
    }
}

RunLock::Opened RunLock::open(const std::string& folder) {
    const std::string path = (folder.empty() ? fs::path(".") : fs::path(folder)) / kRunLockFile;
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

RunLock::Tried RunLock::try_hold() {
    if (fd_ < 0) {
        error_ = EBADF;
        return Tried::failed;
    }
    while (lock_call(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return Tried::busy;
        }
        if (errno != EINTR) {
            error_ = errno;
            return Tried::failed;
        }
    }
    error_ = 0;
    return Tried::held;
}

bool RunLock::hold() {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    if (!lock_exclusively(fd_)) {
        error_ = errno;
        return false;
    }
    error_ = 0;
    return true;
}

LockCallForTests::LockCallForTests(LockCall call) : before_(lock_call) {
    lock_call = call;
}

LockCallForTests::~LockCallForTests() {
    lock_call = before_;
}
