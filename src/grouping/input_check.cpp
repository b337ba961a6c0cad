/*
 * Copies the input project to a work copy and reads that copy twice. The first pass sets its
 * sample names against the populations by position and count; only if they agree does the second
 * pass look for the genotypic flag, which goes into the frontier, and for a group structure. The
 * first failing stage decides the result, and any result but Agree removes the work copy.
 */
#include "grouping/input_check.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "grouping/driver_files.h"
#include "grouping/engine_exchange.h"
#include "grouping/work_files.h"

namespace grouping {

namespace {

constexpr const char* GENOTYPIC_DATA_KEY = "genotypicdata";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Blanks go from inside the key too, so "Genotypic Data" gives the same key as "GenotypicData".
std::string lowerKey(const std::string& text) {
    std::string key;
    for (const char c : text) {
        if (!isBlank(c)) {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

// The names of the "SampleName" lines against the populations, in order.
// Every mismatching line is listed; surplus lines are only counted.
bool sampleNamesMatch(std::istream& project, Sample& populations, DriverStreams& io) {
    bool ok = true;
    int c = 0;
    forEachLine(project, [&](const my_string& line) {
        if (line.contains("SampleName")) {
            // The bound comes first: a surplus line has no population to index. It still raises
            // the count, so 4 lines against 3 populations fail below.
            if (c < populations.size() && !line.contains(populations[c].name())) {
                toLogAndConsole(io, my_string("Sample names do no match : (") + line.c_str() +
                                        ") and (" + populations[c].name().c_str() + ")");
                ok = false;
            }
            ++c;
        }
        return true;
    });
    std::ostringstream counts;
    counts << " : (" << c << ") and (" << populations.size() << ")";
    if (c == populations.size()) {
        endLine(io.long_log, my_string("Number of samples matches") + counts.str().c_str());
    } else {
        toLogAndConsole(io, my_string("Number of samples does no match") + counts.str().c_str());
        ok = false;
    }
    return ok;
}

} // namespace

int genotypicDataOfLine(const my_string& line) {
    std::string text(line.c_str());
    // Without a "#", find gives npos and substr keeps the whole line.
    text = text.substr(0, text.find('#'));
    const size_t equal = text.find('=');
    if (equal == std::string::npos || lowerKey(text.substr(0, equal)) != GENOTYPIC_DATA_KEY) {
        return NOT_GENOTYPIC_DATA_LINE;
    }
    std::string value = text.substr(equal + 1);
    // strtod skips leading blanks but not trailing ones; a carriage return left after "1" would
    // make the value count as no number.
    while (!value.empty() && isBlank(value.back())) {
        value.pop_back();
    }
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // True when the entire text is one finite number, not only for integers: "1.9" passes and
    // truncates to 1, "0.5" gives 0, and "1x" fails and gives 0.
    const bool whole_number = end != value.c_str() && *end == '\0' && std::isfinite(v);
    return whole_number && std::trunc(v) == 1.0 ? 1 : 0;
}

namespace {

InputCheck checkWorkProject(TFrontier& frontier) {
    DriverStreams& io = frontier.streams();
    switch (copyInputProject(frontier)) {
    case ProjectCopy::Copied:
        break;
    case ProjectCopy::InputUnreadable:
        return InputCheck::ProjectUnreadable;
    case ProjectCopy::NotWritten:
        return InputCheck::NotWritten;
    }
    std::ifstream project;
    (void)openInputFile(project, WORK_PROJECT_NAME); // a stream left closed reads no line
    if (!sampleNamesMatch(project, frontier.populations(), io)) {
        return InputCheck::Mismatch;
    }
    // The first pass ran to the end and left the stream failed, and seekg does nothing on a failed
    // stream.
    project.clear();
    project.seekg(0);
    skipByteOrderMark(project);
    // Stays 0 when no line has the key; with several such lines the last one decides.
    frontier.set_individual_level(0);
    bool structure = false;
    forEachLine(project, [&](const my_string& line) {
        const int genotypic = genotypicDataOfLine(line);
        if (genotypic != NOT_GENOTYPIC_DATA_LINE) {
            frontier.set_individual_level(genotypic);
        }
        if (line.contains("[[Structure]]") && !structure) {
            toLogAndConsole(io, "A genetic structure is defined in the .vxp file. TARSEL 2 can "
                                "not handle it. Please remove it !");
            structure = true;
        }
        return true;
    });
    return structure ? InputCheck::StructureDefined : InputCheck::Agree;
}

} // namespace

InputCheck compareInputFiles(TFrontier& frontier) {
    DriverStreams& io = frontier.streams();
    toLogAndConsole(io, SECTION_RULE);
    toLogAndConsole(io, "Comparing input files");
    const InputCheck found = checkWorkProject(frontier);
    if (found != InputCheck::Agree) {
        // Nothing of a refused input stays behind.
        (void)removeWorkFile(WORK_PROJECT_NAME);
    }
    return found;
}

} // namespace grouping
