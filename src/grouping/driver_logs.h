// The grouping driver's output channels: the long log "TARSEL2.log" (banner,
// parameters, inputs, every search process, failures), the short log
// "TARSEL2_short.log" (one record per finished search) and the console. Both
// logs are created anew at start and stay open until the program ends; every
// ended line is flushed, so they are complete up to the last ended line.
// DriverStreams only refers to the streams; DriverLogs owns the two files.
#pragma once

#include <fstream>
#include <istream>
#include <ostream>

#include "grouping/driver_string.h"

namespace grouping {

inline constexpr const char* LONG_LOG_NAME = "TARSEL2.log";
inline constexpr const char* SHORT_LOG_NAME = "TARSEL2_short.log";

// The rule that opens each section of the long log.
inline constexpr const char* SECTION_RULE = "\n\n---------------------------------";
// The rule that opens a refusal and the end messages on the console.
inline constexpr const char* END_RULE = "\n-----------------------------";

struct DriverStreams {
    std::ostream& long_log;
    std::ostream& short_log;
    std::ostream& console;
    std::istream& console_in; // the answers to the prompts and the final wait
};

struct DriverLogs {
    std::ofstream long_log;
    std::ofstream short_log;
};

// Creates the two logs anew in the working directory (a file or a link
// under a log's name is replaced, never written through).
DriverLogs openDriverLogs();

// Writes the text and ends the line (with a flush).
void endLine(std::ostream& os, const my_string& text);
// Ends the line with the text on the long log and then on the console.
void toLogAndConsole(DriverStreams& io, const my_string& text);
// A refusal that ends the run: the end rule, then the text, each on the long
// log and then on the console.
void refusalToLogAndConsole(DriverStreams& io, const my_string& text);

// The eleven banner lines, to the long log and then to the console.
void writeBanner(DriverStreams& io);

} // namespace grouping
