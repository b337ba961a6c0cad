// A fresh temporary folder for one test, removed with everything in it when
// the test ends.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class TempDir {
  public:
    TempDir() {
        static std::atomic<int> serial{0};
        std::ostringstream name;
        name << "varnex_test_" << ::getpid() << "_" << serial++ << "_" << this;
        // The temporary folder as the system names it, its links followed
        // and without a closing slash, whatever TMPDIR says: the folder's
        // path is then the one a program started in it reads as its working
        // directory.
        path_ = std::filesystem::canonical(std::filesystem::temp_directory_path()) / name.str();
        std::filesystem::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // The folder's path followed by a separator, as a text prefix.
    std::string prefix() const { return path_.string() + "/"; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Runs in `dir` as the working directory while it lives, and back.
class InFolder {
  public:
    explicit InFolder(const TempDir& dir) : here_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { std::filesystem::current_path(here_); }

  private:
    std::filesystem::path here_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// A text with its line `number` (from 1) replaced by `line`, every line
// ended by a line feed.
inline std::string with_line(const std::string& text, int number, const std::string& line) {
    std::string written;
    int n = 0;
    for (const std::string& given : split_lines(text)) {
        written += (++n == number ? line : given) + "\n";
    }
    return written;
}

// The tab-separated fields of a line.
inline std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) {
        out.push_back(field);
    }
    return out;
}
