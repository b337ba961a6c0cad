// Test support: the numbered report lines of a captured log, and a matcher
// for "kind, place, message code" that reads the message text from the
// reporter's table, so that a test names the code it expects.
#pragma once

#include <string>
#include <vector>

#include "foundation/errors.h"
#include "support/captured_log.h"

struct ExpectedReport {
    const char* kind; // "WARNING", "ERROR", "INFO" or "MEMORY"
    std::string place;
    int code;
    // When not empty: the detail line that follows the report ("\t" + detail).
    std::string detail = {};
};

// The report lines of the log, in order.
inline std::vector<std::string> report_lines(const CapturedLog& log) {
    std::vector<std::string> out;
    for (const std::string& l : log.lines()) {
        if (l.find(" #[") != std::string::npos) {
            out.push_back(l);
        }
    }
    return out;
}

// True when the report line is of this kind, place and code.
inline bool is_report(const std::string& line, const ExpectedReport& r) {
    const std::string kind = std::string(" #[") + r.kind + " # ";
    const std::string tail = "] from function \"" + r.place + "\" : " + E.message(r.code).c_str();
    const size_t k = line.find(kind);
    if (k == std::string::npos || line.size() < tail.size()) {
        return false;
    }
    return line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// The line after each report line of the log ("" after the last line).
inline std::vector<std::string> lines_after_reports(const CapturedLog& log) {
    std::vector<std::string> out;
    const std::vector<std::string> all = log.lines();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].find(" #[") != std::string::npos) {
            out.push_back(i + 1 < all.size() ? all[i + 1] : std::string());
        }
    }
    return out;
}

// Empty when the log's reports are exactly `expected`, in order; otherwise a
// description of the difference.
inline std::string compare_reports(const CapturedLog& log,
                                   const std::vector<ExpectedReport>& expected) {
    const std::vector<std::string> got = report_lines(log);
    const std::vector<std::string> after = lines_after_reports(log);
    std::string diff;
    if (got.size() != expected.size()) {
        diff = "expected " + std::to_string(expected.size()) + " reports, got " +
               std::to_string(got.size()) + ":";
        for (const std::string& g : got) {
            diff += "\n  " + g;
        }
        return diff;
    }
    for (size_t i = 0; i < got.size(); ++i) {
        if (!is_report(got[i], expected[i])) {
            diff += "report " + std::to_string(i) + " is \"" + got[i] + "\", expected " +
                    expected[i].kind + " " + std::to_string(expected[i].code) + " from " +
                    expected[i].place + "\n";
        } else if (!expected[i].detail.empty() && after[i] != "\t" + expected[i].detail) {
            diff += "report " + std::to_string(i) + " is followed by \"" + after[i] +
                    "\", expected the detail \"" + expected[i].detail + "\"\n";
        }
    }
    return diff;
}
