#include "grouping/geographic_file.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <utility>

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

} // namespace

int readGeographicFile(Sample& populations, const my_string& file_name, DriverStreams& io) {
    std::ifstream in(file_name.c_str());
    endLine(io.long_log, SECTION_RULE);
    endLine(io.long_log, "Reading the geographic input file !");
    if (!in.is_open()) {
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
