// A fresh log file for one test: reports made through E while it lives are
// written there, and the numbered report lines can be read back.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "runenv/errors.h"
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
        _AOS_->flush();
        return read_file(path_);
    }
    std::vector<std::string> lines() const { return split_lines(text()); }
    // The number of report lines that carry `marker` (e.g. "#[ERROR #").
    int count(const std::string& marker) const {
        int n = 0;
        for (const std::string& l : lines()) {
            if (l.find(marker) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

  private:
    TempDir dir_;
    std::string path_;
};
