// Test support: opens a fresh log in a private temporary folder so that a
// test can read the reports and log lines written through E and _AOS_, and
// removes the folder afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runenv/errors.h"

class ReportCapture {
public:
    ReportCapture() {
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("varnex_reports_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "log.txt").string();
        E.init_log_file(path_.c_str(), false);
        E.error(ERROR, "", RESET_COUNTERS);
    }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;
    ~ReportCapture() {
        E.CloseLog_file();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Everything written to the log so far.
    std::string text() const {
        if (_AOS_ != nullptr) {
            _AOS_->flush();
        }
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Number of occurrences of needle in the log.
    int count(const std::string& needle) const {
        const std::string all = text();
        int n = 0;
        for (size_t at = all.find(needle); at != std::string::npos;
             at = all.find(needle, at + needle.size())) {
            ++n;
        }
        return n;
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};
