#include "grouping/geographic_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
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
    forEachLine(in, [&populations](const my_string& line) {
        if (line.contains('\t')) {
            populations.add(populationOfLine(line, populations.size()));
        }
        return true;
    });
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
