/*
 * Turns message codes into numbered report lines on a log stream, with a shorter copy on an
 * attached result document. Until init_log_file has succeeded, error() does nothing: no count, no
 * range check, no exception. The counters outlive the log, so reopening it continues the numbering
 * until RESET_COUNTERS is passed.
 */
#include "grouping/driver_errors.h"

#include <iomanip>

#include "grouping/driver_assert.h"

namespace grouping {

Errors E;

namespace {

// The marker of a kind and the counter it uses.
struct KindCounter {
    const char* marker;
    int* counter;
};

} // namespace

void reportVectorAllocationFailure(const char* place) {
    E.error(MEMORY, place, MSG_NOT_ENOUGH_MEMORY);
}

Errors::Errors() : messages_(NUMBER_OF_MESSAGES, 10) {
    messages_.Add("not enough memory");   // MSG_NOT_ENOUGH_MEMORY
    messages_.Add("array out of bounds"); // MSG_ARRAY_OUT_OF_BOUNDS
    // Blank entries fill positions 2 to 176, so a code that passes the range check in error() has
    // an item to read.
    while (messages_.GetItemsInContainer() < NUMBER_OF_MESSAGES) {
        messages_.Add(my_string()); // positions the driver never reports
    }
}

bool Errors::init_log_file(const my_string& name) {
    close_log_file();
    log_file_name_ = name;
    log_.open(name.c_str(), std::ios::out | std::ios::trunc);
    log_open_ = log_.is_open() ? 1 : 0;
    return log_open_ == 1;
}

void Errors::close_log_file() {
    if (log_.is_open()) {
        log_.close();
    }
    log_open_ = 0;
}

void Errors::error(ErrorType kind, my_string place, int code) {
    if (!log_open_) {
        return;
    }
    if (code == RESET_COUNTERS) {
        running_ = warnings_ = errors_ = memories_ = infos_ = 1;
        return;
    }
    GROUPING_ASSERT(code >= 0 && code < NUMBER_OF_MESSAGES, "message code outside the table");
    KindCounter k{" <ERROR # ", &errors_};
    if (kind == WARNING) {
        k = {" <WARNING # ", &warnings_};
    } else if (kind == MEMORY) {
        k = {" <MEMORY # ", &memories_};
    } else if (kind == INFO) {
        k = {" <INFO # ", &infos_};
    }
    const my_string& text = messages_[code];
    log_ << std::right << std::setw(4) << running_ << k.marker << *k.counter << "> from function \""
         << place << "\" : " << text << '\n';
    log_.flush();
    if (result_file_ != nullptr) {
        *result_file_ << k.marker << *k.counter << "> : " << text << '\n';
    }
    ++running_;
    ++*k.counter;
    // Thrown last, when the line is already flushed and both counters have moved on;
    // runGroupingDriver catches it and ends the run as out of memory. With the log closed the call
    // simply returns, so callers can't rely on the throw.
    if (kind == MEMORY) {
        throw MEMORY_EXHAUSTED;
    }
}

} // namespace grouping
