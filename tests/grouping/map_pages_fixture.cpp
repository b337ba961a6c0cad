// Writes map pages of the grouping driver for the browser tests, each in a
// folder of its own with the offline map script beside it:
//   demo/  the example project's ten populations, the six western ones in
//          group 1 and the four eastern ones in group 2;
//   k16/   twenty populations in sixteen groups: five in group 1, one in
//          each other group;
//   grid/  seventeen populations at coordinates of a study area's own grid
//          (x up to 497, y up to 375: no degrees) in three groups.
// Usage: grouping_map_pages_fixture <out folder> <example .geo file> <map script folder>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <vector>

#include "grouping/frontier.h"
#include "grouping/geographic_file.h"
#include "grouping/result_map.h"

namespace fs = std::filesystem;
using namespace grouping;

namespace {

struct PageRun {
    Sample populations;
    RunParameters params;
    std::ostringstream log;
    std::istringstream none;
    DriverStreams io{log, log, std::cout, none};
    TFrontier frontier{populations, params, io};
};

// Writes the page of the grouping (group of each population) in the folder.
bool writePage(PageRun& run, const std::vector<int>& group_of, int K, const fs::path& folder,
               const std::string& script_folder) {
    std::vector<TGroup> best(static_cast<size_t>(K));
    for (size_t i = 0; i < group_of.size(); ++i) {
        best[static_cast<size_t>(group_of[i])].list(run.populations[static_cast<int>(i)]);
    }
    run.params.NUM_GROUPS = K;
    run.frontier.map_settings() = MapScriptSettings{"", "", script_folder};
    fs::create_directories(folder);
    fs::current_path(folder);
    return writeResultMap(run.frontier, 1, best);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: grouping_map_pages_fixture <out folder> <example .geo file> "
                     "<map script folder>\n";
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const std::string script_folder = fs::absolute(argv[3]).string();

    PageRun demo;
    if (!readGeographicFile(demo.populations, fs::absolute(argv[2]).string().c_str(), demo.io)) {
        return 1;
    }
    std::vector<int> clusters;
    for (int i = 0; i < demo.populations.size(); ++i) {
        clusters.push_back(i < 6 ? 0 : 1);
    }
    if (demo.populations.size() != 10 ||
        !writePage(demo, clusters, 2, out / "demo", script_folder)) {
        return 1;
    }

    PageRun k16;
    std::vector<int> groups;
    for (int i = 0; i < 20; ++i) {
        k16.populations.add(new TPopulation("\"p\"", -170.0 + 17.0 * i, -60.0 + 6.0 * i, i));
        k16.populations[i].set_position(0.0, 0.0); // the values above become the unscaled pair
        groups.push_back(i < 5 ? 0 : i - 4);
    }
    if (!writePage(k16, groups, 16, out / "k16", script_folder)) {
        return 1;
    }

    // Coordinates of a grid over the study area, as some data sets give them.
    const double grid[17][2] = {{263, 375}, {171, 310}, {373, 342}, {497, 290}, {236, 251},
                                {80, 232},  {312, 190}, {407, 165}, {198, 120}, {52, 98},
                                {455, 70},  {128, 45},  {345, 30},  {290, 140}, {221, 205},
                                {160, 280}, {480, 360}};
    PageRun area;
    std::vector<int> thirds;
    for (int i = 0; i < 17; ++i) {
        area.populations.add(new TPopulation("\"p\"", grid[i][0], grid[i][1], i));
        area.populations[i].set_position(0.0, 0.0);
        thirds.push_back(i % 3);
    }
    return writePage(area, thirds, 3, out / "grid", script_folder) ? 0 : 1;
}
