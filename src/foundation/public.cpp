#include "foundation/public.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/shared_append.h"

IniFile INIFILE;

namespace {

// Where the longest text my_strrev reverses ends.
constexpr size_t kMaxReversedLength = 3000;

} // namespace

int my_atol(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (char_is_space(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate in 64 bits and stop growing once beyond the 32-bit range.
    long long value = 0;
    for (; char_is_digit(*p); ++p) {
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (*p - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int my_atoi(const char* text) {
    return my_atol(text);
}

double my_atof(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (char_is_space(*p)) {
        ++p;
    }
    // Collect the number in the form the C library reads: [-]digits[.digits][e[-]digits].
    std::string number;
    if (*p == '+' || *p == '-') {
        if (*p == '-') {
            number += '-';
        }
        ++p;
    }
    bool any_digit = false;
    for (; char_is_digit(*p); ++p) {
        number += *p;
        any_digit = true;
    }
    if (*p == '.') {
        number += '.';
        ++p;
        for (; char_is_digit(*p); ++p) {
            number += *p;
            any_digit = true;
        }
    }
    if (!any_digit) {
        return 0.0;
    }
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-') {
            if (*q == '-') {
                exponent += '-';
            }
            ++q;
        }
        if (char_is_digit(*q)) {
            for (; char_is_digit(*q); ++q) {
                exponent += *q;
            }
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

char* my_itoa(int value, char* buffer, int base) {
    if (base != 10) {
        buffer[0] = '\0';
        return nullptr;
    }
    std::snprintf(buffer, 12, "%d", value);
    return buffer;
}

void my_strrev(char* text) {
    if (text == nullptr) {
        return;
    }
    const size_t n = std::strlen(text);
    if (n == 0 || n > kMaxReversedLength) {
        return;
    }
    std::reverse(text, text + n);
}

namespace {

// Makes the folder `path` with `mode` less the umask, then gives its owner
// read, write and search rights, whatever the umask took away, so that the
// run can write into the folder it made. True only when this call made the
// folder (errno says why not). The rights are changed through the folder
// opened, never through a link; a folder whose owner may not even read it
// is changed through its name, which is never followed when it is a link.
bool make_folder(const char* path, mode_t mode) {
    if (::mkdir(path, mode) != 0) {
        return false;
    }
    struct stat made {};
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (::fstat(fd, &made) == 0) {
            (void)::fchmod(fd, (made.st_mode & 07777) | S_IRWXU);
        }
        ::close(fd);
    } else if (::fstatat(AT_FDCWD, path, &made, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(made.st_mode)) {
        (void)::fchmodat(AT_FDCWD, path, (made.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

} // namespace

int MY_CreateDirectory(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    if (make_folder(path, 0755)) {
        return 1;
    }
    std::error_code ec;
    return errno == EEXIST && std::filesystem::is_directory(path, ec) ? 1 : 0;
}

bool create_new_folder(const char* path) {
    return path != nullptr && path[0] != '\0' && make_folder(path, 0777);
}

int MY_DeleteFile(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return 1;
    }
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (!std::filesystem::exists(status)) {
        return 1;
    }
    if (std::filesystem::is_directory(status)) {
        return 0;
    }
    return std::filesystem::remove(path, ec) && !ec ? 1 : 0;
}

bool remove_file_or_link(const char* path) {
    struct stat st {};
    if (path == nullptr || ::lstat(path, &st) != 0) {
        return false;
    }
    // unlink never removes a folder, even one put under the name meanwhile.
    return (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && ::unlink(path) == 0;
}

int MY_CopyFile(const char* source, const char* destination) {
    std::error_code ec;
    if (source == nullptr || std::filesystem::is_directory(source, ec)) {
        return 0; // a folder opens like a file but holds no lines
    }
    // A copy keeps every byte of its source's lines, a byte order mark too.
    std::ifstream in = input_stream(source, std::ios::binary);
    if (!in) {
        return 0;
    }
    std::ofstream out;
    if (!open_new_file(out, destination)) {
        return 0;
    }
    std::string line;
    for (;;) {
        std::getline(in, line);
        if (in.bad()) {
            return 0; // a read error is not the end of the source
        }
        out << line << '\n';
        if (in.eof() || in.fail()) {
            break;
        }
    }
    out.flush();
    return out ? 1 : 0;
}

bool is_regular_file_path(const char* path) {
    std::error_code ec;
    return path != nullptr && std::filesystem::is_regular_file(path, ec) && !ec;
}

bool is_irregular_file_path(const char* path) {
    std::error_code ec;
    return path != nullptr && std::filesystem::exists(path, ec) && !is_regular_file_path(path);
}

bool named_file_is_there(const char* path) {
    std::error_code ec;
    return is_regular_file_path(path) ? input_stream(path).is_open()
                                      : std::filesystem::exists(path, ec);
}

my_string readable_input_path(const my_string& path) {
    if (is_irregular_file_path(path.c_str())) {
        engine_log() << "\t\"" << path << "\" is not a regular file: it is not read" << std::endl;
        return my_string();
    }
    return path;
}

BoundedLine read_bounded_line(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    std::istream::sentry ready(in, true);
    if (!ready) {
        return BoundedLine::END_OF_INPUT;
    }
    std::streambuf* source = in.rdbuf();
    const int eof = std::char_traits<char>::eof();
    for (;;) {
        int c = eof;
        // The buffer of a file stream throws when the system cannot read
        // the file; the stream's own readers turn that into the badbit, and
        // so does this one.
        try {
            c = source->sbumpc();
        } catch (...) {
            in.setstate(std::ios::badbit);
            return BoundedLine::READ_ERROR;
        }
        if (c == eof) {
            if (line.empty()) {
                in.setstate(std::ios::eofbit | std::ios::failbit);
                return BoundedLine::END_OF_INPUT;
            }
            in.setstate(std::ios::eofbit);
            return BoundedLine::LINE;
        }
        if (c == '\n') {
            return BoundedLine::LINE;
        }
        if (line.size() >= limit) {
            return BoundedLine::TOO_LONG;
        }
        line.push_back(static_cast<char>(c));
    }
}

namespace {

// The ERROR report of a file whose reading failed.
void report_unreadable(const char* place, const my_string& path) {
    E.report(ERROR, place, MessageCode::UNABLE_TO_READ_A_CHARACTER_IN_INPUT_FILE,
             my_string("\"") + path +
                 "\" could not be read (the system reported a read error): nothing of it is used");
}

// Reads the whole file byte for byte into `bytes` (empty unless READ),
// reporting nothing.
WholeFile read_file_bytes(const char* path, std::string& bytes) {
    bytes.clear();
    if (path == nullptr) {
        return WholeFile::UNOPENED;
    }
    std::FILE* in = std::fopen(path, "rbe"); // closed on exec
    if (in == nullptr) {
        return WholeFile::UNOPENED;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        bytes.append(buffer, got);
    }
    // A read error (a folder, a device that fails) is not the end of a file.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        bytes.clear();
        return WholeFile::READ_ERROR;
    }
    return WholeFile::READ;
}

} // namespace

bool report_read_error(const std::istream& in, const char* place, const my_string& path) {
    if (!in.bad()) {
        return false;
    }
    report_unreadable(place, path);
    return true;
}

WholeFile read_whole_file(const my_string& path, std::string& bytes, const char* place) {
    const WholeFile read = read_file_bytes(path.c_str(), bytes);
    if (read == WholeFile::READ_ERROR) {
        report_unreadable(place, path);
    }
    drop_byte_order_mark(bytes);
    return read;
}

int MY_ReadFile(const char* path, std::string& bytes) {
    return read_file_bytes(path, bytes) == WholeFile::READ ? 1 : 0;
}

int MY_ReplaceFile(const char* path, const std::string& bytes) {
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    ReplacingFile file(path);
    if (!file.is_open()) {
        return 0;
    }
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.commit() ? 1 : 0;
}

namespace {

// Removes a regular file or link standing under `path` (a link goes, its
// target is never touched); false when the name is empty, when one stands
// there and cannot be removed, or when a folder, device, pipe or socket
// stands there (never removed).
bool clear_name_for_new_file(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (!std::filesystem::exists(status)) {
        return true;
    }
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) {
        return false;
    }
    std::filesystem::remove(path, ec);
    return !ec;
}

// Puts the stream on the descriptor `fd`, which it then owns and closes
// with the stream: everything is written (and read) through the very file
// that `fd` holds, never through a name, which could lead elsewhere by
// now, nor through a second opening, which would check the file's rights
// again (a file created under a umask that takes the owner's write right
// may be written through the descriptor that created it, and through no
// other). False, with `fd` closed and the stream's failbit set, when the
// stream cannot take the descriptor.
template <class Stream> bool open_on_descriptor(Stream& out, int fd, std::ios::openmode mode) {
    if (out.is_open()) {
        ::close(fd);
        out.setstate(std::ios::failbit);
        return false;
    }
    __gnu_cxx::stdio_filebuf<char> buffer(fd, mode);
    if (!buffer.is_open()) {
        ::close(fd);
        out.setstate(std::ios::failbit);
        return false;
    }
    *out.rdbuf() = std::move(buffer);
    out.clear();
    return out.is_open();
}

// What a stream of the kind reads and writes: an ofstream writes, an
// fstream (the result document) may also read back what it wrote.
template <class Stream> constexpr bool kReadsBack = std::is_same_v<Stream, std::fstream>;

template <class Stream> bool open_new(Stream& out, const char* path, std::ios::openmode mode) {
    if (!clear_name_for_new_file(path)) {
        return false;
    }
    // Created exclusively: a link put under the name since it was cleared
    // makes the creation fail instead of being followed.
    const int access = kReadsBack<Stream> ? O_RDWR : O_WRONLY;
    const int fd = ::open(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const std::ios::openmode reads = kReadsBack<Stream> ? std::ios::in : std::ios::openmode();
    return open_on_descriptor(out, fd, mode | reads | std::ios::out | std::ios::trunc);
}

// Opens `path` with `flags`, making the file (exclusively) when nothing
// stands under the name: `made` says whether it was made here. A file that
// goes between the two tries is made again, a few times at most.
int open_or_make(const char* path, int flags, bool& made) {
    constexpr int kTries = 100;
    made = false;
    int fd = -1;
    for (int n = 0; n < kTries && fd < 0; ++n) {
        fd = ::open(path, flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            made = true;
        } else if (errno == EEXIST) {
            fd = ::open(path, flags, 0666);
            if (fd < 0 && errno != ENOENT) {
                break;
            }
        } else {
            break;
        }
    }
    return fd;
}

// The descriptor of `path` opened to add to (see open_append_file), or -1
// with why in `opened`; with `keep`, the file must stand there already and
// is first cut to its first *keep bytes, and so it must without `create`.
// `made`, when given, says whether the file was made here.
int append_descriptor(const char* path, int access, const std::uintmax_t* keep, AppendOpen& opened,
                      bool create = true, bool* made = nullptr) {
    opened = AppendOpen::FAILED;
    if (path == nullptr || path[0] == '\0') {
        return -1;
    }
    // Anything but a regular file is refused before it is opened: opening a
    // device or a pipe may wait or have effects of its own.
    struct stat named {};
    if (::lstat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
        opened = AppendOpen::NOT_A_FILE;
        return -1;
    }
    const int flags = access | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool made_here = false;
    const int fd = keep == nullptr && create ? open_or_make(path, flags, made_here)
                                             : ::open(path, flags, 0666);
    if (made != nullptr) {
        *made = made_here;
    }
    if (fd < 0) {
        // ELOOP: a link put under the name since it was looked at.
        opened = errno == ELOOP || errno == EISDIR || errno == ENXIO ? AppendOpen::NOT_A_FILE
                                                                     : AppendOpen::FAILED;
        return -1;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        opened = AppendOpen::NOT_A_FILE;
        return -1;
    }
    if (keep != nullptr && ::ftruncate(fd, static_cast<off_t>(*keep)) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    opened = AppendOpen::OPENED;
    return fd;
}

// Opens `path` to add to it (see open_append_file); with `keep`, the file
// must stand there already and is first cut to its first *keep bytes.
template <class Stream>
AppendOpen open_append(Stream& out, const char* path, std::ios::openmode mode,
                       const std::uintmax_t* keep) {
    AppendOpen opened = AppendOpen::FAILED;
    const int fd = append_descriptor(path, kReadsBack<Stream> ? O_RDWR : O_WRONLY, keep, opened);
    if (fd < 0) {
        return opened;
    }
    const std::ios::openmode reads = kReadsBack<Stream> ? std::ios::in : std::ios::openmode();
    return open_on_descriptor(out, fd, mode | reads | std::ios::out | std::ios::app)
               ? AppendOpen::OPENED
               : AppendOpen::FAILED;
}

} // namespace

void skip_byte_order_mark(std::istream& in) {
    std::streambuf* source = in.rdbuf();
    if (source == nullptr) {
        return;
    }
    const int eof = std::char_traits<char>::eof();
    std::size_t taken = 0;
    // A read error here is left to the reader, whose own read meets it
    // again and reports it; the stream's state is not touched.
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

void drop_byte_order_mark(std::string& text) {
    if (std::string_view(text).starts_with(kByteOrderMark)) {
        text.erase(0, kByteOrderMark.size());
    }
}

bool open_input_file(std::ifstream& in, const char* path, std::ios::openmode mode) {
    const int fd = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // Only a regular file is looked into here: a device may make its reader
    // wait, and is refused by the readers anyway.
    struct stat st {};
    const bool text =
        (mode & std::ios::binary) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!open_on_descriptor(in, fd, mode | std::ios::in)) {
        return false;
    }
    if (text) {
        skip_byte_order_mark(in);
    }
    return true;
}

std::ifstream input_stream(const char* path, std::ios::openmode mode) {
    std::ifstream in;
    (void)open_input_file(in, path, mode);
    return in;
}

bool open_new_file(std::ofstream& out, const char* path, std::ios::openmode mode) {
    return open_new(out, path, mode);
}

bool open_new_file(std::fstream& out, const char* path, std::ios::openmode mode) {
    return open_new(out, path, mode);
}

AppendOpen open_append_file(std::ofstream& out, const char* path, std::ios::openmode mode) {
    return open_append(out, path, mode, nullptr);
}

AppendOpen open_append_file(std::fstream& out, const char* path, std::uintmax_t keep) {
    return open_append(out, path, std::ios::out, &keep);
}

std::string unappended_file_text(const char* path, AppendOpen why) {
    const std::string name = std::string("\"") + (path != nullptr ? path : "") + "\"";
    if (why == AppendOpen::NOT_A_FILE) {
        return name + " is a link, a folder or something else that is no regular file: "
                      "nothing is added to it, and it is left as it is";
    }
    return "cannot open " + name + " to add to it: its output is lost";
}

bool opened_or_warned(AppendOpen opened, const char* path, const char* place) {
    if (opened != AppendOpen::OPENED) {
        E.report(WARNING, place, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string(unappended_file_text(path, opened).c_str()));
        return false;
    }
    return true;
}

bool open_append_file_or_warn(std::ofstream& out, const char* path, const char* place) {
    return opened_or_warned(open_append_file(out, path), path, place);
}

AppendOpen append_probe(const char* path) {
    struct stat named {};
    if (path != nullptr && path[0] != '\0' && ::lstat(path, &named) != 0) {
        // A part of the path that is no folder, or a folder that may not be
        // searched: errno says which.
        if (errno != ENOENT) {
            return AppendOpen::FAILED;
        }
        // Nothing stands under the name: the first bytes added make the
        // file, in a folder that takes a new one.
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        const std::string folder = parent.empty() ? std::string(".") : parent.string();
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0
                   ? AppendOpen::OPENED
                   : AppendOpen::FAILED;
    }
    AppendOpen opened = AppendOpen::FAILED;
    const int fd = append_descriptor(path, O_WRONLY, nullptr, opened, false);
    if (fd >= 0) {
        ::close(fd);
    }
    return opened;
}

bool file_system_takes_no_lock(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

SharedAppend::SharedAppend(std::string path) : path_(std::move(path)) {}

SharedAppend::~SharedAppend() {
    let_go();
}

bool SharedAppend::hold(const LockWait& wait) {
    if (!tried_) {
        open_and_lock(&wait, false);
    }
    return !done_.stopped;
}

bool SharedAppend::try_hold(bool make) {
    if (!tried_) {
        open_and_lock(nullptr, make);
    }
    return !busy_;
}

void SharedAppend::open_and_lock(const LockWait* wait, bool create) {
    for (;;) {
        bool made = false;
        fd_ = append_descriptor(path_.c_str(), O_WRONLY, nullptr, done_.opened, create, &made);
        if (fd_ < 0) {
            done_.error = errno;
            // Nothing stands under the name yet: add() makes the file.
            tried_ = create || done_.opened != AppendOpen::FAILED || done_.error != ENOENT;
            done_.failed = tried_ ? AppendStep::open : AppendStep::none;
            return;
        }
        tried_ = true;
        // Noted before the lock is tried: a try that finds the lock held by
        // another process still leaves the file that this object made.
        struct stat opened {};
        if (made && ::fstat(fd_, &opened) == 0) {
            made_ = true;
            device_ = static_cast<unsigned long long>(opened.st_dev);
            inode_ = static_cast<unsigned long long>(opened.st_ino);
        }
        // Held until the descriptor closes: every writer that takes this lock
        // adds its bytes after the last ones added, never among them.
        int error = 0;
        const LockTried tried =
            wait != nullptr ? hold_lock_unless(fd_, *wait, error) : try_lock(fd_, error);
        switch (tried) {
        case LockTried::held: {
            // The file may have gone while this object waited for its lock
            // (a stopped run removes an empty file that it made): the name
            // is opened again, and the bytes go to the file under it.
            struct stat held {};
            struct stat there {};
            if (::fstat(fd_, &held) != 0 || ::lstat(path_.c_str(), &there) != 0 ||
                held.st_dev != there.st_dev || held.st_ino != there.st_ino) {
                let_go();
                made_ = false; // what it made stands no longer under the name
                continue;
            }
            return;
        }
        case LockTried::busy:
            (wait != nullptr ? done_.stopped : busy_) = true;
            break;
        case LockTried::failed:
            if (file_system_takes_no_lock(error)) {
                done_.unlocked = error;
                return;
            }
            done_.failed = AppendStep::lock;
            done_.error = error;
            break;
        }
        let_go();
        return;
    }
}

void SharedAppend::let_go() {
    if (fd_ >= 0) {
        (void)close_locked(fd_);
        fd_ = -1;
    }
}

WholeAppend SharedAppend::add(const std::string& bytes, const LockWait& wait) {
    if (!tried_) {
        open_and_lock(&wait, true);
    }
    if (fd_ < 0) {
        return done_;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            done_.failed = AppendStep::write;
            done_.error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done < bytes.size() && done > 0) {
        // The part written goes again while nothing follows it (under the
        // lock nothing can; without it, another process may have added
        // since): no piece of a line stays.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        struct stat now {};
        const off_t start = end - static_cast<off_t>(done);
        done_.part_left = end < 0 || ::fstat(fd_, &now) != 0 || now.st_size != end ||
                          ::ftruncate(fd_, start) != 0;
    }
    const int closed = close_locked(fd_);
    fd_ = -1;
    if (closed != 0 && done_.failed == AppendStep::none) {
        done_.failed = AppendStep::close;
        done_.error = errno;
    }
    done_.whole = done == bytes.size();
    return done_;
}

bool remove_made_file_left_empty(const std::string& path, unsigned long long device,
                                 unsigned long long inode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Removed while this process holds its lock, once it is seen to be the
    // file made, empty, and still under the name: a writer that waits for
    // the lock meanwhile then finds the name gone from its file.
    int error = 0;
    struct stat held {};
    struct stat there {};
    const bool removed = try_lock(fd, error) == LockTried::held && ::fstat(fd, &held) == 0 &&
                         S_ISREG(held.st_mode) && held.st_size == 0 &&
                         static_cast<unsigned long long>(held.st_dev) == device &&
                         static_cast<unsigned long long>(held.st_ino) == inode &&
                         ::lstat(path.c_str(), &there) == 0 && there.st_dev == held.st_dev &&
                         there.st_ino == held.st_ino && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

int create_own_folder(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        std::filesystem::remove(path, ec); // the link only: what it leads to stays
    }
    (void)create_new_folder(path);
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)) ? 1 : 0;
}

std::string work_name_beside(const std::string& final_path, int attempt) {
    return final_path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
}

int create_first_free_file(const std::function<std::string(int)>& name_of, std::string& made) {
    constexpr int kMostNames = 1000;
    made.clear();
    for (int n = 0; n < kMostNames; ++n) {
        std::string candidate = name_of(n);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            made = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

ReplacingFile::ReplacingFile(const char* final_path) : final_path_(final_path) {
    // A name beside the final one that no file has yet, written through the
    // descriptor that created it.
    const int fd = create_first_free_file(
        [this](int attempt) { return work_name_beside(final_path_, attempt); }, temporary_path_);
    if (fd >= 0) {
        (void)open_on_descriptor(out_, fd, std::ios::out | std::ios::trunc | std::ios::binary);
    }
}

ReplacingFile::~ReplacingFile() {
    if (!temporary_path_.empty()) {
        out_.close();
        std::error_code ec;
        std::filesystem::remove(temporary_path_, ec);
    }
}

bool ReplacingFile::commit() {
    if (temporary_path_.empty() || !out_.is_open()) {
        return false;
    }
    out_.flush();
    const bool written = static_cast<bool>(out_);
    out_.close();
    if (!written || out_.fail() || std::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
        std::error_code ec;
        std::filesystem::remove(temporary_path_, ec);
        temporary_path_.clear();
        return false;
    }
    temporary_path_.clear();
    return true;
}

int convert_to_slash(char* text) {
    if (text == nullptr) {
        return 0;
    }
    int n = 0;
    for (; text[n] != '\0'; ++n) {
        if (text[n] == '\\') {
            text[n] = '/';
        }
    }
    return n;
}

bool detectFullPathInFileName(const my_string& name) {
    return name.length() > 0 && name[0] == '/';
}

namespace {

// Splits "D/F.vxp" into the folder "D/" and the name "F" (the file name up to
// its ".vxp", or the whole file name when it has none).
void split_project_path(const my_string& path, std::string& folder, std::string& base) {
    const std::string p(path.c_str());
    const size_t sep = p.find_last_of("/\\");
    folder = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    const std::string file = sep == std::string::npos ? p : p.substr(sep + 1);
    const size_t ext = file.find(".vxp");
    base = ext == std::string::npos ? file : file.substr(0, ext);
}

} // namespace

my_string buildVarnexResultFileName(const my_string& project_path) {
    std::string folder;
    std::string base;
    split_project_path(project_path, folder, base);
    return my_string((folder + base + ".res/" + base + "_main.htm").c_str());
}

my_string buildVarnexLogFileName(const my_string& project_path) {
    std::string folder;
    std::string base;
    split_project_path(project_path, folder, base);
    return my_string((folder + base + ".res/" + base + "Varnex_log.txt").c_str());
}

const char* my_ftoa(float value, char* buffer, float base) {
    if (base != 10.0f) {
        buffer[0] = '\0';
        return nullptr;
    }
    std::sprintf(buffer, "%f", static_cast<double>(value));
    return buffer;
}

std::ostream& real_8w_4p(std::ostream& os) {
    os.precision(4);
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.fill(' ');
    os.width(10);
    return os;
}

std::ostream& time_date(std::ostream& os) {
    return os;
}

std::clock_t get_sys_clock() {
    return std::clock();
}

int toMilliseconds(unsigned long ticks) {
    const double ms = static_cast<double>(ticks) / static_cast<double>(CLOCKS_PER_SEC) * 1000.0;
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

int clock_ms_since(std::clock_t start) {
    return toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start));
}

int IniFile::read_ini() {
    return 0;
}

int IniFile::write_ini() {
    std::ofstream out;
    if (!open_new_file(out, "Varnex.ini")) {
        E.report(ERROR, "IniFile::write_ini()", MessageCode::UNABLE_TO_OPEN_VARNEX_INI_FILE);
        return 0;
    }
    out << "[Varnex]\nVersion=\nProgramDir=\nWorkDir=\n\n";
    out << "[Directories]\nHelpDir=\n\n";
    out << "[Startup]\n\n";
    out << "[Project]\nLastProject=\n\n";
    out << "[options]\nSaveProject=1\nPrintHaploDataInSamples=1\n";
    out << "PrettyPrintDistMat=1\nGenerateLogFile=1\n";
    return 1;
}
