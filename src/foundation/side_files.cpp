/*
 * Redirects files meant for the result folder to work files and renames them to their final names
 * at the end. The open methods turn a path into a key: an empty key opens the file itself, any
 * other leads to a work file, made by make() or, when adding, reused from an earlier opening.
 * staged_ and order_ must hold the same keys, because place() looks up each entry of order_ in
 * staged_. place() ends with discard(), which resets this state, so a later discard() finds
 * nothing to do.
 */
#include "foundation/side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/errors.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlacePlace = "SideFiles::place()";
// The work folders tried beside a name before none is made.
constexpr int kMostWorkFolders = 1000;

// The path without its final separators (a folder named with or without one).
std::string without_final_separator(std::string path) {
    // The size test keeps a lone "/" whole, so the root folder does not become an empty path.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Copies the whole file at `from` to the end of `out`; false when it cannot
// be read or the copy cannot be written.
bool copy_into(const std::string& from, std::ofstream& out) {
    std::ifstream in = input_stream(from, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    std::vector<char> buffer(65536);
    // The last block usually comes up short: read() then fails but gcount() is still above 0. A
    // file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        out.write(buffer.data(), in.gcount());
    }
    // Reaching the end sets the fail bit of the input, so only bad() tells a real read error
    // there.
    return !in.bad() && static_cast<bool>(out);
}

} // namespace

SideFiles::SideFiles(const std::string& result_folder)
    : result_folder_(without_final_separator(result_folder)) {}

// The comparison is on text alone, with no link resolved. With the result folder "/r",
// "/r/./a.txt" gives the key "/r/a.txt", while "/r/sub/a.txt" gives an empty one because its
// parent is "/r/sub".
std::string SideFiles::key_of(const std::string& path) const {
    const fs::path normal = fs::path(path).lexically_normal();
    return !result_folder_.empty() &&
                   normal.parent_path() == fs::path(result_folder_).lexically_normal()
               ? normal.string()
               : std::string();
}

SideFiles::Staged* SideFiles::make(const std::string& key) {
    // An earlier work file of this key must go first, or O_EXCL below would refuse the name and
    // order_ would hold the key twice.
    forget(key);
    if (work_folder_.empty()) {
        work_folder_ = create_work_folder_beside(result_folder_ + "/" + kSideFilesStem);
        if (work_folder_.empty()) {
            return nullptr;
        }
    }
    // The bare file name cannot clash with another key's, since key_of() accepts only direct
    // children of one folder.
    const std::string work = work_folder_ + "/" + fs::path(key).filename().string();
    const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat made {};
    unsigned mode = 0644;
    if (::fstat(fd, &made) == 0) {
        // Under a umask of 0222 the new file gets 0444; that is remembered for place(), while the
        // work file becomes 0644 so that it can be reopened for writing.
        mode = made.st_mode & 07777;
        (void)::fchmod(fd, mode | S_IRUSR | S_IWUSR);
    }
    ::close(fd);
    order_.push_back(key);
    return &(staged_[key] = Staged{work, mode});
}

void SideFiles::forget(const std::string& key) {
    if (const auto known = staged_.find(key); known != staged_.end()) {
        (void)remove_file_or_link(known->second.work_path.c_str());
        staged_.erase(known);
        std::erase(order_, key);
    }
}

bool SideFiles::open_new(std::ofstream& out, const std::string& path) {
    const std::string key = key_of(path);
    if (key.empty()) {
        return open_new_file(out, path.c_str());
    }
    // What open_new_file leaves alone stays so at the end of the run too.
    std::error_code ec;
    // The status is that of the name itself, so a link passes here whatever it leads to;
    // move_into_place() later replaces it.
    const fs::file_status there = fs::symlink_status(path, ec);
    if (fs::exists(there) && !fs::is_regular_file(there) && !fs::is_symlink(there)) {
        return false;
    }
    const Staged* s = make(key);
    return s != nullptr && open_append_file(out, s->work_path.c_str()) == AppendOpen::OPENED;
}

AppendOpen SideFiles::open_append(std::ofstream& out, const std::string& path) {
    const std::string key = key_of(path);
    if (key.empty()) {
        return open_append_file(out, path.c_str());
    }
    // A file already staged is not copied again, which keeps what this run has added to it.
    if (const auto known = staged_.find(key); known != staged_.end()) {
        return open_append_file(out, known->second.work_path.c_str());
    }
    struct stat there {};
    const bool stands = ::lstat(path.c_str(), &there) == 0;
    if (stands && !S_ISREG(there.st_mode)) {
        return AppendOpen::NOT_A_FILE;
    }
    if (stands) {
        // A file whose rights keep it from being added to is not added to
        // under another name either.
        std::ofstream probe;
        const AppendOpen opened = open_append_file(probe, path.c_str());
        if (opened != AppendOpen::OPENED) {
            return opened;
        }
    }
    const Staged* s = make(key);
    if (s == nullptr || open_append_file(out, s->work_path.c_str()) != AppendOpen::OPENED ||
        (stands && !copy_into(path, out))) {
        out.close();
        // Without this, place() would put an empty or partial copy over the earlier file.
        forget(key);
        return AppendOpen::FAILED;
    }
    return AppendOpen::OPENED;
}

bool SideFiles::exists(const std::string& path) const {
    std::error_code ec;
    const std::string key = key_of(path);
    return (!key.empty() && staged_.count(key) != 0) || fs::exists(fs::symlink_status(path, ec));
}

void SideFiles::place() {
    for (const std::string& path : order_) {
        const Staged& s = staged_.at(path);
        // The rights that the umask gave the file, set through the file
        // itself (the work folder is the run's own).
        if (const int fd = ::open(s.work_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            fd >= 0) {
            (void)::fchmod(fd, s.mode);
            ::close(fd);
        }
        if (!move_into_place(s.work_path, path)) {
            E.report(WARNING, kPlacePlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string(("cannot put the file " + path +
                                " in place (a folder or a device stands under its name, or the "
                                "rename failed); its output is lost")
                                   .c_str()));
        }
    }
    discard();
}

void SideFiles::discard() {
    if (!work_folder_.empty()) {
        remove_work_folder(work_folder_);
    }
    work_folder_.clear();
    staged_.clear();
    order_.clear();
}

bool move_into_place(const std::string& from, const std::string& to) {
    std::error_code ec;
    const fs::file_status there = fs::symlink_status(to, ec);
    // A rename could replace a pipe or device, hence the test beforehand. A status that cannot be
    // read counts as free, and the rename decides.
    const bool free = !fs::exists(there) || fs::is_regular_file(there) || fs::is_symlink(there);
    return free && std::rename(from.c_str(), to.c_str()) == 0;
}

void remove_work_folder(const std::string& folder) {
    std::error_code ec;
    // The names are gathered before any removal, because deleting entries during the iteration
    // could affect what it visits.
    std::vector<std::string> inside;
    for (fs::directory_iterator entry(folder, ec); !ec && entry != fs::directory_iterator();
         entry.increment(ec)) {
        inside.push_back(entry->path().string());
    }
    for (const std::string& path : inside) {
        (void)remove_file_or_link(path.c_str());
    }
    (void)::rmdir(folder.c_str());
}

std::string create_work_folder_beside(const std::string& final_path) {
    for (int n = 0; n < kMostWorkFolders; ++n) {
        std::string candidate = work_name_beside(final_path, n);
        if (create_new_folder(candidate.c_str())) {
            return candidate;
        }
        // Only a taken name is worth another number; any other error, such as a missing right,
        // ends the search at once.
        if (errno != EEXIST) {
            break;
        }
    }
    return "";
}
