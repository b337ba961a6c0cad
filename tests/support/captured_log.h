// A fresh log file for one test: reports made through E while it lives are
// written there, and the numbered report lines can be read back.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "support/tempdir.h"

class CapturedLog {
  public:
    CapturedLog() : path_(dir_.file("Varnex_log.txt")) {
        E.init_log_file(path_.c_str(), false);
        E.error(ERROR, "", RESET_COUNTERS);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    ~CapturedLog() { E.CloseLog_file(); }

    std::string text() const {
        if (_AOS_ != nullptr) {
            _AOS_->flush();
        }
        return read_file(path_);
    }
    std::vector<std::string> lines() const { return split_lines(text()); }
    // The number of occurrences of `needle` in the log (e.g. "#[ERROR #").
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
    TempDir dir_;
    std::string path_;
};

// True when the log holds this whole line.
inline bool has_line(const CapturedLog& log, const std::string& wanted) {
    for (const std::string& l : log.lines()) {
        if (l == wanted) {
            return true;
        }
    }
    return false;
}
