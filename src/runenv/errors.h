// Errors: the engine's one channel for warnings and errors. A report names a
// kind, the reporting place and a message code; it becomes one numbered line
// of the log file and, while a result document is attached, one line there.
// The reporter owns the log stream (and points the global _AOS_ at it); it
// does not own the attached result document. A MEMORY report always throws.
#pragma once

#include <fstream>
#include <ostream>

#include "foundation/containers.h"
#include "foundation/cstring.h"

enum ErrorType : int { WARNING = 0, ERROR = 1, MEMORY = 2, INFO = 3, DEBUG = 4 };

// Thrown after a MEMORY report; only the value 0 is ever thrown.
enum ExceptionType : int { MEMORY_EXHAUSTED = 0 };

inline constexpr int NUMBER_OF_MESSAGES = 209;
// The message code that resets every counter instead of reporting.
inline constexpr int RESET_COUNTERS = -1;

class Errors {
public:
    Errors();
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;
    ~Errors();

    void error(ErrorType kind, my_string place, int code);
    void init_log_file(const my_string& name, bool append);
    void CloseLog_file();

    // The text of a message code; codes outside the table get a plain text.
    my_string message(int code) const;
    const my_string& get_log_file_name() const { return log_file_name; }
    int is_log_open() const { return log_open; }
    std::ofstream* get_log_stream() { return log_stream; }

    std::fstream* get_result_file() const { return result_file; }
    void set_result_file(std::fstream* f) { result_file = f; }

private:
    int log_open = 0;
    std::ofstream* log_stream = nullptr;  // owned
    my_string log_file_name;
    MY_TArrayAsVector<my_string> messages;
    std::fstream* result_file = nullptr;  // not owned: the project's result document
};

extern Errors E;
// The stream of the current log file (not owned by its users); null until the
// first log is opened.
extern std::ostream* _AOS_;
