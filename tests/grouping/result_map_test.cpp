// The final files of a search: the final project (a copy of the input with
// the structure of the best grouping appended) with its final run, and the
// map page, line by line: centre, coordinates, images and marker blocks, the
// script address from the configuration, and the offline script beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "grouping/engine_exchange.h"
#include "grouping/result_map.h"
#include "grouping_support.h"

namespace fs = std::filesystem;
using namespace grouping;

namespace {

// The names are those that namesOf gives to the first three populations. The text ends with a line
// feed, so a structure appended to it starts on a line of its own.
const char* const PROJECT = "[Profile]\n  GenotypicData=0\n[Data]\n  [[Samples]]\n"
                            "    SampleName=\"P\"\n    SampleName=\"Q\"\n    SampleName=\"R\"\n";

// The text expected for the grouping {{0, 1}, {2}}: one Group block for each group, with the
// quoted names of its populations. It does not begin with a line feed, so it continues the last
// line of a project that was not ended.
const char* const STRUCTURE_PQ_R = "#Definition of the group structure:\n"
                                   "[[Structure]]\n"
                                   "\n"
                                   "StructureName=\"2 groups of populations\"\n"
                                   "NbGroups=2\n"
                                   "Group={\n"
                                   "\t\"P\"\n"
                                   "\t\"Q\"\n"
                                   "}\n"
                                   "Group={\n"
                                   "\t\"R\"\n"
                                   "}\n";

// The quotes are part of each name. For n = 5 the names are "P", "Q", "R", "p3" and "p4".
std::vector<std::string> namesOf(size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(i < 3 ? "\"" + std::string(1, static_cast<char>('P' + i)) + "\""
                            : "\"p" + std::to_string(i) + "\"");
    }
    return out;
}

// Final files of populations at the given longitudes and latitudes (named P,
// Q, R, then p3, p4, ...) in a scratch folder, with the stand-in engines.
struct FinalFiles {
    // Each pair is longitude, then latitude. The default gives three populations, which fits the
    // three names in PROJECT.
    explicit FinalFiles(const std::vector<std::pair<double, double>>& at = {{10, 40},
                                                                            {10, 50},
                                                                            {20, 40}})
        : f(namesOf(at.size()), 2) {
        for (size_t i = 0; i < at.size(); ++i) {
            TPopulation& p = f.populations[static_cast<int>(i)];
            p.set_position(at[i].first, at[i].second);
            // The map has to show the unscaled pair. For the first default population that is (10,
            // 40), while the scaled pair is (0.5, 0.5) for all of them, so a page made from the
            // scaled values would put every marker on one spot.
            p.set_position(0.5, 0.5); // the position before becomes the unscaled one
        }
        f.params.FILE_NAME = "demo";
        f.params.deriveFileNames();
        f.frontier.exchange() = EngineExchangeSettings{engines.folder(), 20, 60000};
        // Host and key are empty, so the page refers to the offline script, which is copied from
        // the folder named last.
        f.frontier.map_settings() = MapScriptSettings{"", "", ENGINE_PROGRAM_DIR};
        work.write("fake_engine_plan.txt", "marker 1\n");
    }
    // The best grouping: group g lists the populations of groups[g].
    std::vector<TGroup> best(const std::vector<std::vector<int>>& groups) {
        // The numbers are indices into the fixture's populations: {{0, 1}, {2}} puts P and Q in
        // the first group and R in the second.
        std::vector<TGroup> out(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            for (const int i : groups[g]) {
                out[g].list(f.populations[i]);
            }
        }
        return out;
    }
    // The default is the page of a run called with 1. A call with 0 writes RESULT_MAP_NOGEO
    // instead, so linesWith, which takes the default, sees only the former.
    std::vector<std::string> page(const char* name = RESULT_MAP_GEO) const {
        return split_lines(work.read(name));
    }
    // The lines of the page that hold the text.
    std::vector<std::string> linesWith(const std::string& text) const {
        // Whole lines are kept, tabs included and in page order, so a comparison with the result
        // also checks indentation and sequence.
        std::vector<std::string> out;
        for (const std::string& line : page()) {
            if (line.find(text) != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }

    // Members are constructed in this order whatever the initialiser list says: the folder exists
    // before the engines and the populations, and is destroyed after them.
    ScratchFolder work;
    FakeEngines engines;
    FrontierFixture f;
};

} // namespace

TEST(FinalStructureProject, TheStructureFollowsTheLastByteOfTheCopy) {
    struct Case {
        const char* name;
        std::string project;
    };
    const Case cases[] = {
        {"last line ended", PROJECT},
        {"last line not ended", std::string(PROJECT) + "# end"}, // the comment line is glued on
    };
    for (const Case& c : cases) {
        FinalFiles x;
        x.work.write("demo.vxp", c.project);
        // Text of an older file at the target must not survive: the comparison for equality below
        // fails if the copy is appended to it or leaves a part of it behind.
        x.work.write(FINAL_PROJECT_GEO, "an older final project that is much longer than this\n");
        const std::vector<TGroup> best = x.best({{0, 1}, {2}});
        EXPECT_EQ(writeFinalStructureProject(x.f.frontier, 1, best), FinalFilesResult::Written)
            << c.name << x.f.streams.console.str();
        // In the second case the joint reads "# end#Definition of the group structure:", still a
        // single comment line, and [[Structure]] begins its own line as in the first case.
        const std::string expected = c.project + STRUCTURE_PQ_R;
        EXPECT_EQ(x.work.read(FINAL_PROJECT_GEO), expected) << c.name;
        // Every line reached the file before the final run started on it.
        EXPECT_EQ(x.work.read("seen_varncore35_final.vxp"), expected) << c.name;
        EXPECT_TRUE(x.work.has(RESULT_MAP_GEO)) << c.name;
        // The argument 1 selects the geo names for both the project and the page, so the other
        // project name must not appear.
        EXPECT_FALSE(x.work.has(FINAL_PROJECT_NOGEO)) << c.name;
        EXPECT_EQ(x.f.streams.console.str(), "") << c.name;
    }
}

TEST(FinalStructureProject, AFailedCopyIsSaidAndSkipsTheFinalRunButNotTheMap) {
    FinalFiles x; // no demo.vxp to copy
    // This run is called with 0 and so uses the nogeo names; the old file lies exactly where the
    // copy would go.
    x.work.write(FINAL_PROJECT_NOGEO, "final project of an earlier run\n");
    const std::vector<TGroup> best = x.best({{0, 1}, {2}});
    EXPECT_EQ(writeFinalStructureProject(x.f.frontier, 0, best), FinalFilesResult::Incomplete);
    const std::string said = "Unable to copy the project file demo.vxp to "
                             "TARSEL2_finaltruct_nogeo.vxp !\n"
                             "The final run on TARSEL2_finaltruct_nogeo.vxp is skipped\n";
    EXPECT_EQ(x.f.streams.console.str(), said);
    EXPECT_EQ(x.f.streams.long_log.str(), said);
    EXPECT_FALSE(x.work.has(FINAL_PROJECT_NOGEO)); // neither a structure alone nor the old one
    EXPECT_FALSE(x.work.has("fake_engine_calls.txt"));
    // The page is made from the populations and the grouping, not from the project copy, so it is
    // written all the same.
    EXPECT_TRUE(x.work.has(RESULT_MAP_NOGEO));
}

TEST(FinalStructureProject, AFailedFinalRunIsPassedUpAfterTheMap) {
    FinalFiles x;
    x.work.write("demo.vxp", PROJECT);
    // This replaces the plan written by the constructor, so that the final run fails although the
    // copy succeeds.
    x.work.write("fake_engine_plan.txt", "exit 2\n");
    const std::vector<TGroup> best = x.best({{0, 1}, {2}});
    EXPECT_EQ(writeFinalStructureProject(x.f.frontier, 1, best), FinalFilesResult::EngineFailed);
    EXPECT_TRUE(x.work.has(RESULT_MAP_GEO));
    // The failed run takes nothing back: the final project stays complete, with its structure.
    EXPECT_EQ(x.work.read(FINAL_PROJECT_GEO), std::string(PROJECT) + STRUCTURE_PQ_R);
}

TEST(ResultMap, CoordinatesInTheDefaultNotation) {
    // Longitude, latitude: six significant digits, no trailing zeros,
    // exponent form below 1e-4 and from 1e6.
    FinalFiles x({{6.6323, 46.5197234}, {0.00001, -0.00002}, {1234567.0, 12.0}});
    const std::vector<TGroup> best = x.best({{0}, {1, 2}});
    ASSERT_TRUE(writeResultMap(x.f.frontier, 1, best));
    // The page takes latitude first, the reverse of the pairs above. The centre is the mean of the
    // full values, not of the printed ones: with 1.23457e+06 in place of 1234567 the mean
    // longitude would come out as 411526 instead of 411525.
    EXPECT_EQ(
        x.linesWith("position:"),
        (std::vector<std::string>{"\t\t\t\t\tposition: new google.maps.LatLng(46.5197, 6.6323),",
                                  "\t\t\t\t\tposition: new google.maps.LatLng(-2e-05, 1e-05),",
                                  "\t\t\t\t\tposition: new google.maps.LatLng(12, 1.23457e+06),"}));
    // Centre: (46.5197234 - 0.00002 + 12) / 3 and (6.6323 + 0.00001 + 1234567) / 3.
    EXPECT_EQ(
        x.linesWith("center:"),
        std::vector<std::string>{"\t\t\t\t\tcenter: new google.maps.LatLng(19.5066, 411525),"});
    // Markers follow the groups: one for the first group, then two that share the image of the
    // second.
    EXPECT_EQ(x.linesWith("icon:"),
              (std::vector<std::string>{"\t\t\t\t\ticon: image1,", "\t\t\t\t\ticon: image2,",
                                        "\t\t\t\t\ticon: image2,"}));
}

TEST(ResultMap, GroupsPastFifteenTakeTheImagesAgain) {
    struct Case {
        int K;
        std::vector<int> images; // of groups 1 to K
    };
    std::vector<int> fifteen;
    for (int g = 1; g <= 15; ++g) {
        fifteen.push_back(g);
    }
    // The images start again after the fifteenth: group 16 takes image 1 and group 17 takes image
    // 2, that is (g - 1) % 15 + 1.
    std::vector<int> seventeen = fifteen;
    seventeen.push_back(1);
    seventeen.push_back(2);
    const Case cases[] = {{15, fifteen}, {17, seventeen}};
    for (const Case& c : cases) {
        // As many populations as groups, all at the same point; each still gets a marker of its
        // own.
        FinalFiles x(std::vector<std::pair<double, double>>(static_cast<size_t>(c.K), {1, 2}));
        std::vector<std::vector<int>> groups;
        for (int g = 0; g < c.K; ++g) {
            groups.push_back({g});
        }
        const std::vector<TGroup> best = x.best(groups);
        ASSERT_TRUE(writeResultMap(x.f.frontier, 1, best));
        std::vector<std::string> expected;
        for (const int image : c.images) {
            expected.push_back("\t\t\t\t\ticon: image" + std::to_string(image) + ",");
        }
        EXPECT_EQ(x.linesWith("icon:"), expected) << c.K;
        // The page declares fifteen images however many groups there are, so a reference to
        // image16 would name a variable that does not exist.
        EXPECT_EQ(x.linesWith("var image").size(), 15u) << c.K;
        EXPECT_EQ(x.linesWith("var marker").size(), static_cast<size_t>(c.K)) << c.K;
    }
}

TEST(ResultMap, TheScriptAddressComesFromTheConfiguration) {
    struct Case {
        const char* name;
        MapScriptSettings settings;
        std::string line;
        bool refused;
    };
    const std::string local = "\t\t\tsrc=\"tarsel2_map.js\">";
    const std::string key = "Ab3-_x9";
    // An address is built only from a host and a key that are both present and well formed; a port
    // is accepted, a path is not. Both values end up inside a quoted src attribute, which a quote
    // in either of them would close early. Every refused pair falls back to the offline script.
    const Case cases[] = {
        {"none", {"", "", ENGINE_PROGRAM_DIR}, local, false},
        {"host and key",
         {"maps.example.test", key, ENGINE_PROGRAM_DIR},
         "\t\t\tsrc=\"https://maps.example.test/maps/api/js?key=" + key + "&sensor=true\">",
         false},
        {"host with a port",
         {"maps.example.test:8443", key, ENGINE_PROGRAM_DIR},
         "\t\t\tsrc=\"https://maps.example.test:8443/maps/api/js?key=" + key + "&sensor=true\">",
         false},
        {"key only", {"", key, ENGINE_PROGRAM_DIR}, local, true},
        {"host only", {"maps.example.test", "", ENGINE_PROGRAM_DIR}, local, true},
        {"host with a path", {"maps.example.test/x", key, ENGINE_PROGRAM_DIR}, local, true},
        {"host closing the attribute", {"a\"><script>", key, ENGINE_PROGRAM_DIR}, local, true},
        {"key with a quote", {"maps.example.test", key + "\"", ENGINE_PROGRAM_DIR}, local, true},
    };
    for (const Case& c : cases) {
        // Each case gets a new folder, so that a script copied in one case cannot be taken for
        // that of the next.
        FinalFiles x;
        x.f.frontier.map_settings() = c.settings;
        const std::vector<TGroup> best = x.best({{0, 1}, {2}});
        // Refused settings do not make the call fail: the page is still written, with the offline
        // script.
        ASSERT_TRUE(writeResultMap(x.f.frontier, 1, best)) << c.name;
        const std::vector<std::string> page = x.page();
        ASSERT_GT(page.size(), 10u);
        EXPECT_EQ(page[8], "\t\t<script type=\"text/javascript\"") << c.name;
        EXPECT_EQ(page[9], c.line) << c.name;
        const std::string console = x.f.streams.console.str();
        // Leaving both values empty is a choice and brings no message; only a half-filled or
        // malformed pair does.
        EXPECT_EQ(console.find("are incomplete or not valid") != std::string::npos, c.refused)
            << c.name;
        EXPECT_EQ(console.find(key), std::string::npos) << c.name; // the key is never shown
        // The script is copied exactly when the page refers to it, so a page with a remote address
        // leaves no copy in the folder.
        EXPECT_EQ(x.work.has(LOCAL_MAP_SCRIPT), c.line == local) << c.name;
    }
}

TEST(ResultMap, TheOfflineScriptGoesBesideThePage) {
    FinalFiles x;
    const TempDir script_folder;
    write_file(script_folder.file(LOCAL_MAP_SCRIPT), "// the offline map\n");
    // A script with known text in a folder of its own shows that the copy comes from the
    // configured folder.
    x.f.frontier.map_settings().local_folder = script_folder.path().string();
    const std::vector<TGroup> best = x.best({{0, 1}, {2}});
    ASSERT_TRUE(writeResultMap(x.f.frontier, 0, best));
    EXPECT_EQ(x.work.read(LOCAL_MAP_SCRIPT), "// the offline map\n");
    EXPECT_TRUE(x.work.has(RESULT_MAP_NOGEO));
    EXPECT_EQ(x.f.streams.console.str(), "");

    // Without the script beside the driver the page is written and the
    // missing script said.
    fs::remove(script_folder.file(LOCAL_MAP_SCRIPT));
    // The first call left a copy here, which would otherwise satisfy the last check although
    // nothing was copied this time.
    fs::remove(x.work.dir().file(LOCAL_MAP_SCRIPT));
    ASSERT_TRUE(writeResultMap(x.f.frontier, 0, best));
    // The console was still empty after the first call, so this text comes from the second.
    EXPECT_NE(x.f.streams.console.str().find("Unable to copy the map script"), std::string::npos);
    EXPECT_FALSE(x.work.has(LOCAL_MAP_SCRIPT));
}

TEST(ResultMap, APageThatCannotBeWrittenIsSaid) {
    FinalFiles x;
    // A file cannot be opened for writing under the name of an existing folder, which makes the
    // write fail without any change of permissions.
    fs::create_directory(x.work.dir().path() / RESULT_MAP_GEO); // a folder in its place
    const std::vector<TGroup> best = x.best({{0, 1}, {2}});
    EXPECT_FALSE(writeResultMap(x.f.frontier, 1, best));
    // The whole console text is compared, so the failure is said once and nothing is added about
    // the script.
    EXPECT_EQ(x.f.streams.console.str(),
              "Unable to write the map page TARSEL2_results_geo.htm !\n");
}
