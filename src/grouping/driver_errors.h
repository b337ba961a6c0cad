// Errors: the grouping driver's error reporter with its numbered message
// table. A report names a kind, the reporting place and a message code and
// becomes one numbered line of the reporter's log (and, while a result
// document is attached, one line there). While no log is open a report does
// nothing at all; the driver never opens the log of its global reporter `E`,
// so its reports are dropped and its operations say their outcome through
// their results. The reporter owns its log stream, never the result document.
#pragma once

#include <fstream>
#include <ostream>

#include "grouping/driver_string.h"
#include "grouping/driver_vectors.h"

namespace grouping {

enum ErrorType : int { WARNING = 0, ERROR = 1, MEMORY = 2, INFO = 3, DEBUG = 4 };

// Thrown after a memory report made while the log is open.
enum ExceptionType : int { MEMORY_EXHAUSTED = 0 };

using TMessageArray = MY_TArrayAsVector<my_string>;

// Size of the message table; a code is a position in it.
inline constexpr int NUMBER_OF_MESSAGES = 177;
// The two codes the driver reports; the other positions hold no text.
inline constexpr int MSG_NOT_ENOUGH_MEMORY = 0;
inline constexpr int MSG_ARRAY_OUT_OF_BOUNDS = 1;
// The code that resets every counter instead of reporting.
inline constexpr int RESET_COUNTERS = -1;

class Errors {
  public:
    Errors();
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;
    ~Errors() = default;

    void error(ErrorType kind, my_string place, int code);

    // Opens (truncates) the log file; true when it could be opened.
    bool init_log_file(const my_string& name);
    void close_log_file();
    int is_log_open() const { return log_open_; }
    // Attaches a result document (not owned), or detaches it with null.
    void set_result_file(std::ostream* document) { result_file_ = document; }

    const my_string& message(int code) const { return messages_[code]; }

  private:
    int log_open_ = 0;
    std::ofstream log_;
    my_string log_file_name_;
    TMessageArray messages_;
    std::ostream* result_file_ = nullptr; // not owned

    // The running number and one counter per kind; each starts at 1.
    int running_ = 1;
    int warnings_ = 1;
    int errors_ = 1; // also counts the debug kind and unknown kinds
    int memories_ = 1;
    int infos_ = 1;
};

// The driver's reporter, alive for the whole program.
extern Errors E;

} // namespace grouping
