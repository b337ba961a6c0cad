#include "foundation/errors.h"

#include <iomanip>
#include <iostream>
#include <streambuf>
#include <string>

#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"

Errors E;
std::ostream* _AOS_ = nullptr;

namespace {

const char* const kMessageTexts[] = {
#define MESSAGE(name, text) text,
#include "foundation/messages.inc"
#undef MESSAGE
};
static_assert(sizeof(kMessageTexts) / sizeof(kMessageTexts[0]) == NUMBER_OF_MESSAGES,
              "one text per message code");

// The counters run on over every log of the process: they are never reset by
// opening a new log, only by the reset code.
int mess_count = 1;
int error_count = 1;
int warning_count = 1;
int info_count = 1;
int memory_count = 1;

const char* marker_of(ErrorType kind) {
    switch (kind) {
    case WARNING:
        return " #[WARNING # ";
    case MEMORY:
        return " #[MEMORY # ";
    case INFO:
        return " #[INFO # ";
    case DEBUG:
        return " #[DEBUG # ";
    case ERROR:
    default:
        return " #[ERROR # ";
    }
}

int& counter_of(ErrorType kind) {
    switch (kind) {
    case WARNING:
        return warning_count;
    case MEMORY:
        return memory_count;
    case INFO:
        return info_count;
    case ERROR:
    case DEBUG:
    default:
        return error_count;
    }
}

// The detail of a report as its lines stand under the report's line: each
// line of the detail after a tab.
std::string indented(const char* detail) {
    std::string text = "\t";
    for (const char* c = detail; *c != '\0'; ++c) {
        text += *c;
        if (*c == '\n') {
            text += '\t';
        }
    }
    return text;
}

} // namespace

namespace {

// A stream buffer that takes every character and keeps none.
class DiscardBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

} // namespace

std::ostream& engine_log() {
    if (_AOS_ != nullptr) {
        return *_AOS_;
    }
    static DiscardBuffer discard;
    static std::ostream nowhere(&discard);
    nowhere.clear();
    return nowhere;
}

namespace {

std::string& kept_analysis_left_undone() {
    static std::string detail;
    return detail;
}

} // namespace

void keep_analysis_left_undone(const std::string& detail) {
    if (kept_analysis_left_undone().empty()) {
        kept_analysis_left_undone() = detail;
    }
}

const std::string& analysis_left_undone() {
    return kept_analysis_left_undone();
}

void forget_analysis_left_undone() {
    kept_analysis_left_undone().clear();
}

void report_container_allocation_failure(const char* place) {
    E.error(MEMORY, place, 0);
    throw MEMORY_EXHAUSTED; // not reached: a MEMORY report always throws
}

Errors::Errors() : messages(210, 10) {
    install_engine_number_format();
    for (int code = 0; code < NUMBER_OF_MESSAGES; ++code) {
        messages.Add(my_string(kMessageTexts[code]));
    }
}

Errors::~Errors() {
    if (_AOS_ == log_stream) {
        _AOS_ = nullptr;
    }
    delete log_stream;
}

my_string Errors::message(int code) const {
    if (code >= 0 && code < messages.GetItemsInContainer()) {
        return messages[code];
    }
    my_string text("unknown message code ");
    my_string number;
    number = code;
    text += number;
    return text;
}

void Errors::error(ErrorType kind, my_string place, int code) {
    write_report(kind, place.c_str(), code, nullptr);
}

void Errors::report(ErrorType kind, const char* place, MessageCode code) {
    write_report(kind, place, static_cast<int>(code), nullptr);
}

void Errors::report(ErrorType kind, const char* place, MessageCode code, const my_string& detail) {
    write_report(kind, place, static_cast<int>(code), detail.is_null() ? nullptr : detail.c_str());
}

void Errors::write_report(ErrorType kind, const char* place, int code, const char* detail) {
    if (kind == ERROR && code != RESET_COUNTERS) {
        ++errors_reported_;
    }
    if (log_open == 0) {
        if (kind == MEMORY) {
            // No log to hold the report: say it on the console, then end the
            // computation as with an open log.
            std::cerr << "MEMORY: " << message(code) << " in " << place << std::endl;
            throw MEMORY_EXHAUSTED;
        }
        return;
    }
    if (code == RESET_COUNTERS) {
        mess_count = error_count = warning_count = info_count = memory_count = 1;
        return;
    }
    int& counter = counter_of(kind);
    const int kind_number = counter;
    if (_AOS_ != nullptr) {
        std::ostream& log = *_AOS_;
        log << std::setfill(' ') << std::setw(4) << mess_count << marker_of(kind) << kind_number
            << "] ";
        if (kind == DEBUG) {
            log << place;
        } else {
            log << "from function \"" << place << "\" : " << message(code);
        }
        log << std::endl;
        if (detail != nullptr) {
            log << indented(detail) << std::endl;
        }
    }
    ++mess_count;
    ++counter;
    if (kind != DEBUG) {
        PageReport page{kind, kind_number, code, detail != nullptr,
                        detail != nullptr ? std::string(detail) : std::string()};
        if (result_file != nullptr) {
            write_to_document(page);
        } else if (holding_reports_) {
            held_reports_.push_back(std::move(page));
        }
    }
    if (kind == MEMORY) {
        throw MEMORY_EXHAUSTED;
    }
}

void Errors::write_to_document(const PageReport& report) {
    *result_file << marker_of(report.kind) << report.number << "] : " << message(report.code)
                 << std::endl;
    if (report.has_detail) {
        // The document may hold markup: the detail goes in as text.
        *result_file << as_text(indented(report.detail.c_str())) << std::endl;
    }
}

void Errors::show_held_reports() {
    if (result_file != nullptr) {
        for (const PageReport& report : held_reports_) {
            write_to_document(report);
        }
    }
    held_reports_.clear();
    holding_reports_ = false;
}

void Errors::init_log_file(const my_string& name, bool append) {
    if (log_stream != nullptr) {
        log_stream->close();
        if (_AOS_ == log_stream) {
            _AOS_ = nullptr;
        }
        delete log_stream;
        log_stream = nullptr;
    }
    log_stream = new std::ofstream();
    if (append) {
        // Only the regular file under the log's name is continued: a link
        // there is left as it is and the log stays closed.
        (void)open_append_file(*log_stream, name.c_str());
    } else {
        // A fresh log is a new file: a link under its name is replaced, never
        // followed, so no file outside the result folder is written.
        (void)open_new_file(*log_stream, name.c_str());
    }
    imbue_engine_number_format(*log_stream);
    log_open = log_stream->is_open() ? 1 : 0;
    log_file_name = name;
    _AOS_ = log_stream;
    held_reports_.clear();
    holding_reports_ = true;
}

void Errors::CloseLog_file() {
    if (log_stream != nullptr) {
        log_stream->close();
    }
    held_reports_.clear();
    holding_reports_ = false;
}
