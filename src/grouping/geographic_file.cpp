#include "grouping/geographic_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "grouping/driver_files.h"

namespace grouping {

namespace {

constexpr int NB_FIELDS = 5;
constexpr int NAME_FIELD = 1;
constexpr int X_FIELD = 2;
constexpr int Y_FIELD = 3;

// The population of one line: the five fields, each after any run of tabs,
// a field the line does not reach being empty.
TPopulation* populationOfLine(my_string line, int number) {
    my_string fields[NB_FIELDS];
    for (my_string& f : fields) {
        f = line.extract_sub_str('\t');
    }
    return new TPopulation(fields[NAME_FIELD], std::atof(fields[X_FIELD].c_str()),
                           std::atof(fields[Y_FIELD].c_str()), number);
}

// The bounds of one axis, starting from 0 so that the box always holds 0.
struct Range {
    double min = 0.0;
    double max = 0.0;
    void take(double v) {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    double width() const { return max - min; }
    double scale(double v) const { return (v - min) / width(); }
};

// The longitude and the latitude in degrees that the web map reads x and y as.
constexpr double kMaxLongitude = 180.0;
constexpr double kMaxLatitude = 90.0;

bool withinDegrees(const TPopulation& p) {
    return std::fabs(p.x()) <= kMaxLongitude && std::fabs(p.y()) <= kMaxLatitude;
}

// The map page shows x as the longitude and y as the latitude in degrees:
// coordinates of another kind (metres, a grid of the study area) are said,
// once, with the first population that has them.
void warnOfCoordinatesBeyondDegrees(Sample& populations, DriverStreams& io) {
    int beyond = 0;
    int first = -1;
    for (int i = 0; i < populations.size(); ++i) {
        if (!withinDegrees(populations[i])) {
            first = beyond == 0 ? i : first;
            ++beyond;
        }
    }
    if (beyond == 0) {
        return;
    }
    const TPopulation& p = populations[first];
    std::ostringstream said;
    said << "Warning: the coordinates of " << beyond << " of the " << populations.size()
         << " populations lie outside -180 to 180 (x, the longitude) or -90 to 90 (y, the "
            "latitude), the first of them "
         << p.name() << " (" << p.x() << ", " << p.y() << ")";
    toLogAndConsole(io, said.str().c_str());
    toLogAndConsole(io, "The web map reads the coordinates as degrees and cannot place these "
                        "populations; the offline map draws all of them on a plain x/y grid");
}

// The lines that hold text but no tab: their fields cannot be told apart
// (blanks are no separator: a population name may hold them), so they make
// no population. Said once, naming the file, how many there are and the
// first of them with its number, so that a file written with blanks does not
// end in a refusal that names only the count of populations read.
struct LinesWithoutTab {
    int count = 0;
    int first = 0; // the line number, from 1
    std::string text;

    void take(const my_string& line, int number) {
        if (line.length() == 0 || line.contains('\t')) {
            return;
        }
        if (count++ == 0) {
            first = number;
            text = line.c_str();
        }
    }
};

// The first line without a tab is shown up to this many characters.
constexpr std::size_t kShownLineLength = 80;

void warnOfLinesWithoutTab(const LinesWithoutTab& lines, const my_string& file_name,
                           int populations, DriverStreams& io) {
    if (lines.count == 0) {
        return;
    }
    std::string shown = lines.text.substr(0, kShownLineLength);
    if (shown.size() < lines.text.size()) {
        shown += " ...";
    }
    std::ostringstream said;
    said << "Warning: " << lines.count << (lines.count == 1 ? " line" : " lines")
         << " of the geographic file " << file_name.c_str()
         << (lines.count == 1 ? " holds" : " hold")
         << " no tab and made no population, the first of them line " << lines.first << ": "
         << shown;
    toLogAndConsole(io, said.str().c_str());
    std::ostringstream rule;
    rule << "The five fields of a line (number, name, x, y, number) are separated by tabs, not "
            "by blanks; "
         << populations << (populations == 1 ? " population was" : " populations were") << " read";
    toLogAndConsole(io, rule.str().c_str());
}

} // namespace

int readGeographicFile(Sample& populations, const my_string& file_name, DriverStreams& io) {
    endLine(io.long_log, SECTION_RULE);
    endLine(io.long_log, "Reading the geographic input file !");
    if (inputKind(file_name.c_str()) == InputKind::NotRegular) {
        refusalToLogAndConsole(io, my_string("The geographic file ") + file_name.c_str() +
                                       " is not a regular file: it is not read !");
        return 0;
    }
    std::ifstream in;
    if (!openInputFile(in, file_name.c_str())) {
        refusalToLogAndConsole(io, my_string("Unable to open the geographic file ") +
                                       file_name.c_str() + " !");
        return 0;
    }
    LinesWithoutTab without_tab;
    int number = 0;
    forEachLine(in, [&](const my_string& line) {
        ++number;
        if (line.contains('\t')) {
            populations.add(populationOfLine(line, populations.size()));
        } else {
            without_tab.take(line, number);
        }
        return true;
    });
    warnOfLinesWithoutTab(without_tab, file_name, populations.size(), io);
    warnOfCoordinatesBeyondDegrees(populations, io);
    return normalizeCoordinates(populations, file_name, io);
}

int normalizeCoordinates(Sample& populations, const my_string& file_name, DriverStreams& io) {
    Range x;
    Range y;
    for (int i = 0; i < populations.size(); ++i) {
        x.take(populations[i].x());
        y.take(populations[i].y());
    }
    if (populations.size() > 0) {
        for (const auto& [axis, range] : {std::pair{"x", x}, std::pair{"y", y}}) {
            if (range.width() == 0.0) {
                refusalToLogAndConsole(io, my_string("All ") + axis +
                                               " coordinates of the geographic file " +
                                               file_name.c_str() + " are 0 !");
                return 0;
            }
        }
    }
    for (int i = 0; i < populations.size(); ++i) {
        TPopulation& p = populations[i];
        p.set_position(x.scale(p.x()), y.scale(p.y()));
        p.leave_group();
        io.long_log << p.name() << '\t' << p.x() << '\t' << p.y() << std::endl;
    }
    return 1;
}

} // namespace grouping
