// Errors: the engine's one channel for warnings and errors. A report names a
// kind, the reporting place and a message code; it becomes one numbered line
// of the log file and, while a result document is attached, one line there.
// The reports that a log receives before its run's document is attached (the
// settings file's among them) are held for the document, which shows them
// once its run has begun (show_held_reports).
// The reporter owns the log stream (and points the global _AOS_ at it); it
// does not own the attached result document. A MEMORY report always throws.
//
// This header is the ground floor of the engine: every source file may
// include it. How to report (the rules every subsystem follows):
//  - A problem the user caused (bad input, a file that cannot be opened or
//    written) is reported through E.report(kind, place, MessageCode::..., detail).
//    `place` is one named constant per function, spelled as the logs have
//    always named the reporting function (as a rule "Class::method()",
//    oddities kept, since users compare logs between runs); specifics
//    such as a file name go into `detail`, never into the place.
//  - A broken invariant of our own code is a bug, not a report: assert it.
//  - Free text for the log (progress, reader context lines) goes through
//    engine_log(), never through a null-checked _AOS_ of one's own.
#pragma once

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/containers.h"
#include "foundation/cstring.h"

enum ErrorType : int { WARNING = 0, ERROR = 1, MEMORY = 2, INFO = 3, DEBUG = 4 };

// Thrown after a MEMORY report; only the value 0 is ever thrown.
enum ExceptionType : int { MEMORY_EXHAUSTED = 0 };

// The message codes, named after their texts; the value is the code. Built
// from the rows of foundation/messages.inc, like the text table itself.
enum class MessageCode : int {
#define MESSAGE(name, text) name,
#include "foundation/messages.inc"
#undef MESSAGE
};

inline constexpr int NUMBER_OF_MESSAGES = 212;
static_assert(static_cast<int>(MessageCode::NO_LOCUS_USED_BY_SAMPLE) == NUMBER_OF_MESSAGES - 1,
              "the message table has one row per code 0 to 211");
// The message code that resets every counter instead of reporting.
inline constexpr int RESET_COUNTERS = -1;

class Errors {
  public:
    Errors();
    Errors(const Errors&) = delete;
    Errors& operator=(const Errors&) = delete;
    ~Errors();

    // The reporter's basic entry, by number: kept for the run-list protocol
    // and for the counter reset (code RESET_COUNTERS). Engine code reports
    // through report().
    void error(ErrorType kind, my_string place, int code);
    // The one report helper: the numbered line of error(), and, when a
    // detail is given and the line was written, the detail under it, each of
    // its lines after a tab. The result document, while one is attached,
    // gets the numbered line (without the place) and the detail alike, the
    // detail written as text (escaped on a markup stream).
    void report(ErrorType kind, const char* place, MessageCode code, const my_string& detail);
    void report(ErrorType kind, const char* place, MessageCode code);
    // Opens the log `name` anew (a link under the name is replaced), or,
    // with `append`, continues the regular file there (a link is never
    // followed: the log then stays closed). The reports held for the earlier
    // log's document are dropped, and this log's are held until shown.
    // Closing the log drops them too.
    void init_log_file(const my_string& name, bool append);
    // Writes into the attached result document the lines of the reports that
    // this log received while no document was attached, in their order, as
    // the document shows every report; later reports are no longer held.
    // Without an attached document the held reports are dropped.
    void show_held_reports();
    void CloseLog_file();

    // The text of a message code; codes outside the table get a plain text.
    my_string message(int code) const;
    my_string message(MessageCode code) const { return message(static_cast<int>(code)); }
    const my_string& get_log_file_name() const { return log_file_name; }
    int is_log_open() const { return log_open; }
    std::ofstream* get_log_stream() { return log_stream; }

    // The number of ERROR reports made since the process started, whether or
    // not a log held them; never reset (the counters of the log lines are).
    // A caller compares it before and after a step to learn whether the step
    // reported an error.
    int errors_reported() const { return errors_reported_; }

    std::fstream* get_result_file() const { return result_file; }
    void set_result_file(std::fstream* f) { result_file = f; }

  private:
    // A report's lines as the result document shows them: the kind, its
    // number, the message code and the detail (empty: none).
    struct PageReport {
        ErrorType kind;
        int number;
        int code;
        bool has_detail;
        std::string detail;
    };

    // Writes the numbered line (and the detail line, when there is one) and
    // throws after a MEMORY report.
    void write_report(ErrorType kind, const char* place, int code, const char* detail);
    void write_to_document(const PageReport& report);

    int log_open = 0;
    std::ofstream* log_stream = nullptr; // owned
    my_string log_file_name;
    MY_TArrayAsVector<my_string> messages;
    std::fstream* result_file = nullptr; // not owned: the project's result document
    int errors_reported_ = 0;
    // The reports of the open log that no document has received yet, and
    // whether the log's reports are still held.
    std::vector<PageReport> held_reports_;
    bool holding_reports_ = false;
};

extern Errors E;
// The stream of the current log file (not owned by its users); null until the
// first log is opened. Read it through engine_log().
extern std::ostream* _AOS_;

// The one accessor of the log: the stream _AOS_ points at, or a stream that
// drops what it is given while no log has been opened. Never null-check _AOS_
// at a call site; write to engine_log().
std::ostream& engine_log();

// An analysis that a fault of the project or of its settings left undone
// while the run went on (the run still ends with status 0): the detail of the
// first such ERROR since the project's run began is kept, for standard error
// to repeat under the project's name once the project has run.
void keep_analysis_left_undone(const std::string& detail);
// The detail kept (empty: none); forget_analysis_left_undone clears it when a
// project's run begins.
const std::string& analysis_left_undone();
void forget_analysis_left_undone();
