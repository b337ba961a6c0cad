/*
 * Creates the two log files and sends the driver's text to them and to the console. Output here
 * passes through endLine, one flushed line at a time, and the paired helpers write the long log
 * before the console. DriverStreams holds references, so the DriverLogs returned by openDriverLogs
 * must outlive the DriverStreams built on it.
 */
#include "grouping/driver_logs.h"

#include "grouping/driver_files.h"

namespace grouping {

namespace {

// The banner; line 9 differs between the long log and the console.
constexpr const char* BANNER_HEAD[] = {
    "Define the genetic structure of populations by simulated annealing",
    "-------------------------------",
    "TARSEL 2.0 implements an approach to define groups of populations that are ",
    "geographically homogeneous and maximally differentiated from each other. ",
    "The method is based on a simulated annealing procedure that aims at maximizing ",
    "the proportion of total genetic variance due to differences between groups of ",
    "populations (TARSEL, Territorial Analysis of Regional SEgregation of Lineages).",
    "TARSEL 2.0 can also be used to identify groups of populations that are",
};
constexpr const char* BANNER_LOG_LINE_9 =
    "maximally differentiated without geographical constraint (the populations ";
constexpr const char* BANNER_CONSOLE_LINE_9 =
    "maximally differentiated WITHOUT geographical constraint (the populations ";
constexpr const char* BANNER_TAIL[] = {
    "in the groups are not necessarily adjacent) ",
    "-------------------------------",
};

// Eight head lines, the ninth passed in and two tail lines make up the banner. The ninth is a
// parameter because one word differs: "without" in the log, "WITHOUT" on the console.
void writeBannerTo(std::ostream& os, const char* line_9) {
    for (const char* line : BANNER_HEAD) {
        endLine(os, line);
    }
    endLine(os, line_9);
    for (const char* line : BANNER_TAIL) {
        endLine(os, line);
    }
}

} // namespace

DriverLogs openDriverLogs() {
    DriverLogs logs;
    // A log that cannot be created stays closed: the run goes on without it.
    (void)openNewFile(logs.long_log, LONG_LOG_NAME);
    (void)openNewFile(logs.short_log, SHORT_LOG_NAME);
    return logs;
}

void endLine(std::ostream& os, const my_string& text) {
    // On a log that failed to open, this only sets the stream's error state, since streams don't
    // throw by default; callers need no check.
    os << text << std::endl;
}

void toLogAndConsole(DriverStreams& io, const my_string& text) {
    endLine(io.long_log, text);
    endLine(io.console, text);
}

void refusalToLogAndConsole(DriverStreams& io, const my_string& text) {
    // END_RULE begins with a newline, so a blank line sets the refusal apart from the last ended
    // line.
    toLogAndConsole(io, END_RULE);
    toLogAndConsole(io, text);
}

void writeBanner(DriverStreams& io) {
    writeBannerTo(io.long_log, BANNER_LOG_LINE_9);
    writeBannerTo(io.console, BANNER_CONSOLE_LINE_9);
}

} // namespace grouping
