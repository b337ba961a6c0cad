// The whole grouping search in the driver's process, with the stand-in
// engine (which hands over distance sums made by the test): planted data
// whose best split the search must find, the texts of both logs, the number
// of processes, the final files of the best grouping, and the ends of a
// search that fails.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grouping/distance_sums.h"
#include "grouping/engine_exchange.h"
#include "grouping/geographic_file.h"
#include "grouping/result_map.h"
#include "grouping/search.h"
#include "search_support.h"

namespace fs = std::filesystem;
using namespace grouping;

namespace {

using Sequence = std::vector<int>;

// Populations with their geographic position (longitude, latitude), a
// cluster and gene copies: the copies of a cluster share a base sequence
// (0000 0000 or 1111 0000) and differ from it at one or two of the last
// four sites, which vary from population to population.
struct Planted {
    std::vector<std::string> names; // with their double quotes
    std::vector<Point> at;
    std::vector<int> cluster;
    std::vector<std::vector<Sequence>> copies;

    Planted(const std::vector<std::string>& n, const std::vector<Point>& positions,
            const std::vector<int>& clusters)
        : names(n), at(positions), cluster(clusters) {
        for (size_t i = 0; i < names.size(); ++i) {
            const Sequence base = cluster[i] == 0 ? Sequence{0, 0, 0, 0, 0, 0, 0, 0}
                                                  : Sequence{1, 1, 1, 1, 0, 0, 0, 0};
            std::vector<Sequence> c(4, base);
            c[1][4 + i % 4] ^= 1;
            c[2][4 + (i + 1) % 4] ^= 1;
            c[3][4 + (i + 2) % 4] ^= 1;
            if (i % 2 == 1) {
                c[3][4 + (i + 3) % 4] ^= 1;
            }
            copies.push_back(c);
        }
    }
    int size() const { return static_cast<int>(names.size()); }

    std::string geo() const {
        std::ostringstream out;
        for (size_t i = 0; i < names.size(); ++i) {
            out << i + 1 << "\t" << names[i] << "\t" << at[i].x << "\t" << at[i].y << "\t1\n";
        }
        return out.str();
    }
    std::string project() const {
        std::string text = "[Profile]\n    NbSamples=" + std::to_string(names.size()) +
                           "\n    GenotypicData=0\n[Data]\n    [[Samples]]\n";
        for (const std::string& n : names) {
            text += "        SampleName=" + n + "\n";
        }
        return text;
    }
};

int differences(const Sequence& a, const Sequence& b) {
    int d = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        d += a[k] != b[k] ? 1 : 0;
    }
    return d;
}

// The sum of squared differences over the pairs of the copies.
double pairSum(const std::vector<const Sequence*>& copies) {
    double sum = 0.0;
    for (size_t x = 0; x < copies.size(); ++x) {
        for (size_t y = x + 1; y < copies.size(); ++y) {
            sum += differences(*copies[x], *copies[y]);
        }
    }
    return sum;
}

std::vector<const Sequence*> copiesOf(const Planted& d, const std::vector<int>& pops) {
    std::vector<const Sequence*> out;
    for (const int p : pops) {
        for (const Sequence& s : d.copies[static_cast<size_t>(p)]) {
            out.push_back(&s);
        }
    }
    return out;
}

// F_CT of a grouping by the analysis of molecular variance over the gene
// copies themselves (the sums of squares from the pairs of copies of the
// whole set, of each group and of each population, and the textbook
// n-coefficients of a design with unequal sizes).
double independentFct(const Planted& d, const std::vector<int>& group_of, int K) {
    const int P = d.size();
    std::vector<std::vector<int>> groups(static_cast<size_t>(K));
    std::vector<int> all;
    for (int i = 0; i < P; ++i) {
        groups[static_cast<size_t>(group_of[static_cast<size_t>(i)])].push_back(i);
        all.push_back(i);
    }
    const double N = static_cast<double>(copiesOf(d, all).size());
    const double ssd_total = pairSum(copiesOf(d, all)) / N;
    double ssd_within_pops = 0.0;
    double sum_n2_over_N = 0.0;
    for (int i = 0; i < P; ++i) {
        const double n = static_cast<double>(d.copies[static_cast<size_t>(i)].size());
        ssd_within_pops += pairSum(copiesOf(d, {i})) / n;
        sum_n2_over_N += n * n / N;
    }
    double ssd_within_groups = 0.0;
    double sum_group_n2 = 0.0; // sum over groups of (sum of n_i^2 in g) / N_g
    double sum_Ng2_over_N = 0.0;
    for (const std::vector<int>& g : groups) {
        const double Ng = static_cast<double>(copiesOf(d, g).size());
        ssd_within_groups += pairSum(copiesOf(d, g)) / Ng;
        double n2 = 0.0;
        for (const int i : g) {
            const double n = static_cast<double>(d.copies[static_cast<size_t>(i)].size());
            n2 += n * n;
        }
        sum_group_n2 += n2 / Ng;
        sum_Ng2_over_N += Ng * Ng / N;
    }
    const double ms_ag = (ssd_total - ssd_within_groups) / (K - 1);
    const double ms_ap = (ssd_within_groups - ssd_within_pops) / (P - K);
    const double ms_wp = ssd_within_pops / (N - P);
    const double n = (N - sum_group_n2) / (P - K);
    const double n1 = (sum_group_n2 - sum_n2_over_N) / (K - 1);
    const double n2 = (N - sum_Ng2_over_N) / (K - 1);
    const double sigma_c = ms_wp;
    const double sigma_b = (ms_ap - sigma_c) / n;
    const double sigma_a = (ms_ag - sigma_c - n1 * sigma_b) / n2;
    return sigma_a / (sigma_a + sigma_b + sigma_c);
}

// The best F_CT over all splits into two groups, and its groups.
std::pair<double, std::set<std::set<int>>> bestSplit(const Planted& d) {
    const int P = d.size();
    double best = -1e300;
    std::set<std::set<int>> groups;
    for (unsigned mask = 1; mask < (1u << (P - 1)); ++mask) {
        std::vector<int> group_of(static_cast<size_t>(P), 0);
        std::set<int> one;
        std::set<int> two;
        for (int i = 0; i < P; ++i) {
            const bool second = i < P - 1 && ((mask >> i) & 1u) != 0;
            group_of[static_cast<size_t>(i)] = second ? 1 : 0;
            (second ? two : one).insert(i);
        }
        const double fct = independentFct(d, group_of, 2);
        if (fct > best) {
            best = fct;
            groups = {one, two};
        }
    }
    return {best, groups};
}

std::set<std::set<int>> clustersOf(const Planted& d) {
    std::set<int> a;
    std::set<int> b;
    for (int i = 0; i < d.size(); ++i) {
        (d.cluster[static_cast<size_t>(i)] == 0 ? a : b).insert(i);
    }
    return {a, b};
}

// A record of the short log: its prefix, its groups and its F_CT.
struct Record {
    std::string prefix;
    std::set<std::set<int>> groups;
    std::vector<std::string> fields;
    double fct = 0.0;
};

std::vector<Record> recordsOf(const std::string& short_log) {
    std::vector<Record> out;
    for (const std::string& line : split_lines(short_log)) {
        Record r;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, '\t')) {
            r.fields.push_back(field);
        }
        r.prefix = r.fields.front();
        for (size_t k = 1; k + 2 < r.fields.size(); k += 3) {
            std::istringstream members(r.fields[k + 2]);
            std::set<int> g;
            for (int m = 0; members >> m;) {
                g.insert(m);
            }
            r.groups.insert(g);
        }
        r.fct = std::stod(r.fields.back());
        out.push_back(r);
    }
    return out;
}

// A search in a scratch working folder over the planted populations, with
// the stand-in engine handing over their distance sums (unless told not to)
// and the offline map script of the build.
struct SearchRun {
    SearchRun(const Planted& d, int K, bool with_sums = true) : data(d) {
        work.write("demo.geo", d.geo());
        work.write("demo.vxp", d.project());
        params.FILE_NAME = "demo";
        params.deriveFileNames();
        params.NUM_GROUPS = K;
        params.NUM_INIT_CONDS = 1;
        params.SA_NUM_STEPS = 100;
        params.SIMULATIONS = 1;
        EXPECT_EQ(readGeographicFile(populations, params.geo_file_name, streams.io), 1);
        frontier.exchange() = EngineExchangeSettings{engines.folder(), 20, 60000};
        frontier.map_settings() = MapScriptSettings{"", "", ENGINE_PROGRAM_DIR};
        if (with_sums) {
            writeSums();
            work.write("fake_engine_plan.txt", "files sums\n");
        }
    }

    // The sums files of the planted copies (no individual level: no SSDWI).
    void writeSums() const {
        fs::create_directories(work.dir().path() / "sums");
        std::ostringstream copies;
        std::ostringstream ssdwp;
        std::ostringstream ssdp;
        for (int i = 0; i < data.size(); ++i) {
            copies << data.names[static_cast<size_t>(i)] << "\t"
                   << data.copies[static_cast<size_t>(i)].size() << "\n";
            ssdwp << pairSum(copiesOf(data, {i})) << "\n";
            for (int j = 0; j <= i; ++j) {
                const double within = pairSum(copiesOf(data, {i}));
                const double both = pairSum(copiesOf(data, {i, j}));
                // Between i and j: the pairs of both less those within each.
                ssdp << (i == j ? within : both - within - pairSum(copiesOf(data, {j})))
                     << (j == i ? "\n" : " ");
            }
        }
        work.write(std::string("sums/") + GENE_COPIES_FILE, copies.str());
        work.write(std::string("sums/") + SSDWP_FILE, ssdwp.str());
        work.write(std::string("sums/") + SSDP_FILE, ssdp.str());
    }

    std::string longLog() const { return streams.long_log.str(); }
    std::string console() const { return streams.console.str(); }

    const Planted& data;
    ScratchFolder work;
    FakeEngines engines;
    Sample populations;
    RunParameters params;
    MemoryStreams streams;
    TFrontier frontier{populations, params, streams.io};
};

const char* const WORK_FILES[] = {"proj_AMO.vxp",   "vxl_run.vxs", "compfinished",
                                  GENE_COPIES_FILE, SSDWP_FILE,    SSDP_FILE};

// Twelve populations in two clusters, six to the west and six to the east.
Planted twelve() {
    return Planted({"\"W0\"", "\"W1\"", "\"W2\"", "\"W3\"", "\"W4\"", "\"W5\"", "\"E0\"", "\"E1\"",
                    "\"E2\"", "\"E3\"", "\"E4\"", "\"E5\""},
                   {{1.0, 1.2},
                    {2.1, 1.0},
                    {2.9, 1.7},
                    {1.4, 2.3},
                    {2.4, 2.6},
                    {1.9, 3.1},
                    {11.2, 1.1},
                    {12.3, 1.4},
                    {13.1, 2.0},
                    {11.6, 2.4},
                    {12.7, 2.9},
                    {11.9, 3.3}},
                   {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
}

// Five populations: A and B at longitude 10, C and D at 20, E between them;
// A, B and E in one cluster. The map centre is (45, 15).
Planted five() {
    return Planted({"\"A\"", "\"B\"", "\"C\"", "\"D\"", "\"E\""},
                   {{10, 40}, {10, 50}, {20, 40}, {20, 50}, {15, 45}}, {0, 0, 1, 1, 0});
}

} // namespace

TEST(GroupSearch, PlantedClustersAreFoundWithAndWithoutGeography) {
    const Planted d = twelve();
    const auto [best_fct, best_groups] = bestSplit(d);
    ASSERT_EQ(best_groups, clustersOf(d)); // the planted split scores highest

    SearchRun run(d, 2);
    run.params.NO_GEO_STRUCTURE = 1;
    run.params.NUM_INIT_CONDS = 4;
    run.params.SA_NUM_STEPS = 3000;
    run.frontier.random().seed(11);
    EXPECT_EQ(runGroupSearch(run.frontier), SearchOutcome::Ran) << run.console();

    const std::vector<Record> records = recordsOf(run.streams.short_log.str());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].prefix, "Geo");
    EXPECT_EQ(records[1].prefix, "NOGeo");
    for (const Record& r : records) {
        EXPECT_EQ(r.groups, best_groups) << r.prefix;
        EXPECT_NEAR(r.fct, best_fct, 1e-5) << r.prefix;
        ASSERT_EQ(r.fields.size(), 8u);
        EXPECT_EQ(r.fields[1], "Group 0");
        EXPECT_EQ(r.fields[2], "6");
        EXPECT_EQ(r.fields[4], "Group 1");
    }
    // The final groupings are in the long log too, as in the short log.
    const std::vector<std::string> lines = split_lines(run.streams.short_log.str());
    EXPECT_NE(run.longLog().find("Final configuration of groups\n" + lines[0].substr(4) + "\n"),
              std::string::npos);
    EXPECT_NE(
        run.longLog().find("Final configuration of groups (no geo)\n" + lines[1].substr(6) + "\n"),
        std::string::npos);
    for (const char* name : WORK_FILES) {
        EXPECT_FALSE(run.work.has(name)) << name;
    }
}

TEST(GroupSearch, TheLogsSayEveryStepOfTheSearch) {
    const Planted d = five();
    SearchRun run(d, 2);
    run.params.NO_GEO_STRUCTURE = 1;
    run.params.NUM_INIT_CONDS = 2;
    run.params.SA_NUM_STEPS = 30;
    run.params.GAMMAVALUE = 0.5f;
    run.frontier.random().seed(3);
    ASSERT_EQ(runGroupSearch(run.frontier), SearchOutcome::Ran) << run.console();
    const std::string log = run.longLog();
    const std::string header = "\n\n---------------------------------\n"
                               "Searching the genetic structure automatically\n"
                               "Number of groups                    =  2\n"
                               "Number of independent SA processes  =  2\n"
                               "Number of steps in SA process       =  30\n"
                               "Exp. factor in SA process           =  0.915811\n"
                               "DataType                            =  0\n"
                               "Molecular distance                  =  0\n"
                               "Gamma a value                       =  0.5\n";
    const std::vector<std::string> order = {
        header,
        "Comparing input files\n",
        "Groups found below are geographically homogeneous\n",
        "\n\n-------- WITH GEO --------\n\n\nSA process: 0\n",
        "initFCT: ",
        "bestFCT: ",
        "\n\nSA process: 1\n",
        "initFCT: ",
        "bestFCT: ",
        "\n\n---------------------------------\nFinal configuration of groups\nGroup 0\t",
        "Groups found below are NOT geographically homogeneous\n",
        "\n\n-------- NO GEO --------\n\n\nSA process: 0\n",
        "\n\nSA process: 1\n",
        "\n\n---------------------------------\nFinal configuration of groups (no geo)\nGroup 0\t"};
    size_t at = 0;
    for (const std::string& part : order) {
        const size_t found = log.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\n" << log;
        at = found + part.size();
    }
    const std::string console = run.console();
    EXPECT_NE(console.find("\n\n-------- WITH GEO --------\n\n\nSA process: 0\nSA process: 1\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("\n\n-------- NO GEO --------\n\n\nSA process: 0\nSA process: 1\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(log.find("initFCT", log.find("Final configuration of groups (no geo)")),
              std::string::npos);
}

TEST(GroupSearch, OneProcessUnlessMoreAreAsked) {
    struct Case {
        int asked;
        size_t processes;
    };
    const Case cases[] = {{0, 1}, {-1, 1}, {1, 1}, {3, 3}};
    const Planted d = five();
    for (const Case& c : cases) {
        SearchRun run(d, 2);
        run.params.NUM_INIT_CONDS = c.asked;
        run.params.SA_NUM_STEPS = 10;
        run.frontier.random().seed(1);
        ASSERT_EQ(runGroupSearch(run.frontier), SearchOutcome::Ran) << c.asked;
        const std::string log = run.longLog();
        size_t count = 0;
        for (size_t at = log.find("initFCT: "); at != std::string::npos;
             at = log.find("initFCT: ", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, c.processes) << c.asked;
        EXPECT_EQ(recordsOf(run.streams.short_log.str()).size(), 1u) << c.asked;
    }
}

TEST(GroupSearch, FinalFilesHoldTheBestGrouping) {
    const Planted d = five();
    ASSERT_EQ(bestSplit(d).second, clustersOf(d));
    SearchRun run(d, 2);
    run.params.SIMULATIONS = 0;
    run.params.NUM_INIT_CONDS = 3;
    run.params.SA_NUM_STEPS = 300;
    run.frontier.random().seed(7);
    ASSERT_EQ(runGroupSearch(run.frontier), SearchOutcome::Ran) << run.console();

    // Groups in either order: {A, B, E} and {C, D}.
    const std::vector<std::string> west = {"\"A\"", "\"B\"", "\"E\""};
    const std::vector<std::string> east = {"\"C\"", "\"D\""};
    auto structure = [](const std::vector<std::vector<std::string>>& groups) {
        std::string text = "#Definition of the group structure:\n[[Structure]]\n\n"
                           "StructureName=\"2 groups of populations\"\nNbGroups=2\n";
        for (const auto& g : groups) {
            text += "Group={\n";
            for (const std::string& n : g) {
                text += "\t" + n + "\n";
            }
            text += "}\n";
        }
        return text;
    };
    const std::string project = run.work.read(FINAL_PROJECT_GEO);
    EXPECT_TRUE(project == d.project() + structure({west, east}) ||
                project == d.project() + structure({east, west}))
        << project;

    // The golden page: the centre is the mean of the latitudes and of the
    // longitudes, group 1 takes image 1 and group 2 image 2.
    auto page = [](const std::vector<std::vector<Point>>& groups) {
        std::vector<std::string> lines = {
            "<!DOCTYPE html>",
            "<html>",
            "\t<head>",
            "\t\t<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\" />",
            "\t\t<style type=\"text/css\">",
            "\t\t\thtml { height: 100% }",
            "\t\t\tbody { height: 100%; margin: 0; padding: 0 }",
            "\t\t</style>",
            "\t\t<script type=\"text/javascript\"",
            "\t\t\tsrc=\"tarsel2_map.js\">",
            "\t\t</script>",
            "\t\t<script type=\"text/javascript\">",
            "\t\t\tfunction initialize() {",
            "\t\t\t\tvar mapOptions = {",
            "\t\t\t\t\tcenter: new google.maps.LatLng(45, 15),",
            "\t\t\t\t\tzoom: 3,",
            "\t\t\t\t\tmapTypeId: google.maps.MapTypeId.SATELLITE",
            "\t\t\t\t};",
            "\t\t\t\tvar map = new "
            "google.maps.Map(document.getElementById(\"map_canvas\"),mapOptions);",
            "",
            "\t\t\t\tvar image1 = \"images/blue.png\";",
            "\t\t\t\tvar image2 = \"images/green.png\";",
            "\t\t\t\tvar image3 = \"images/grey.png\";",
            "\t\t\t\tvar image4 = \"images/orange.png\";",
            "\t\t\t\tvar image5 = \"images/pink.png\";",
            "\t\t\t\tvar image6 = \"images/purple.png\";",
            "\t\t\t\tvar image7 = \"images/red.png\";",
            "\t\t\t\tvar image8 = \"images/yellow.png\";",
            "\t\t\t\tvar image9 = \"images/azure.png\";",
            "\t\t\t\tvar image10 = \"images/chartreuse.png\";",
            "\t\t\t\tvar image11 = \"images/bullet-black.png\";",
            "\t\t\t\tvar image12 = \"images/bullet-blue.png\";",
            "\t\t\t\tvar image13 = \"images/bullet-grey.png\";",
            "\t\t\t\tvar image14 = \"images/bullet-red.png\";",
            "\t\t\t\tvar image15 = \"images/bullet-yellow.png\";",
            "",
        };
        for (size_t g = 0; g < groups.size(); ++g) {
            for (const Point& p : groups[g]) {
                std::ostringstream position;
                position << "\t\t\t\t\tposition: new google.maps.LatLng(" << p.y << ", " << p.x
                         << "),";
                lines.push_back("\t\t\t\tvar marker = new google.maps.Marker({");
                lines.push_back(position.str());
                lines.push_back("\t\t\t\t\ticon: image" + std::to_string(g + 1) + ",");
                lines.push_back("\t\t\t\t\tmap: map");
                lines.push_back("\t\t\t\t});");
            }
        }
        for (const char* tail :
             {"\t\t\t}", "\t\t</script>", "\t</head>", "\t<body onload=\"initialize()\">",
              "\t\t<div id=\"map_canvas\" style=\"width:100%; height:100%\"></div>", "\t</body>",
              "</html>"}) {
            lines.push_back(tail);
        }
        std::string text;
        for (const std::string& l : lines) {
            text += l + "\n";
        }
        return text;
    };
    const std::vector<Point> west_at = {{10, 40}, {10, 50}, {15, 45}};
    const std::vector<Point> east_at = {{20, 40}, {20, 50}};
    const std::string shown = run.work.read(RESULT_MAP_GEO);
    EXPECT_TRUE(shown == page({west_at, east_at}) || shown == page({east_at, west_at})) << shown;
    EXPECT_EQ(run.work.read(LOCAL_MAP_SCRIPT),
              read_file(std::string(ENGINE_PROGRAM_DIR) + "/" + LOCAL_MAP_SCRIPT));

    // The final run ran on the final project; its result folder stays, the
    // work files go.
    EXPECT_NE(run.work.read("fake_engine_calls.txt").find("call varncore35_final\n"),
              std::string::npos);
    EXPECT_EQ(run.work.read("seen_varncore35_final.vxp"), project);
    EXPECT_TRUE(run.work.has("TARSEL2_finaltruct_geo.res"));
    EXPECT_FALSE(run.work.has("proj_AMO.res"));
    for (const char* name : WORK_FILES) {
        EXPECT_FALSE(run.work.has(name)) << name;
    }
    EXPECT_FALSE(run.work.has(FINAL_PROJECT_NOGEO)); // no unconstrained search was asked
}

TEST(GroupSearch, RefusedSumsEndTheSearchWithTheWorkFilesRemoved) {
    const Planted d = five();
    SearchRun run(d, 2, false);
    run.work.write("fake_engine_plan.txt", "marker 1\n"); // no sums
    EXPECT_EQ(runGroupSearch(run.frontier), SearchOutcome::Failed);
    const std::string said = "\n\n---------------------------------\n"
                             "The values of the variance components exceed the type limits\n"
                             "Please check input files or choose another molecular distance\n"
                             "Tarsel 2.0 can not work with these input files: please modify them\n";
    EXPECT_NE(run.console().find(said), std::string::npos) << run.console();
    EXPECT_NE(run.longLog().find(said), std::string::npos);
    EXPECT_EQ(run.streams.short_log.str(), "");
    EXPECT_FALSE(run.work.has("proj_AMO.vxp"));
    EXPECT_TRUE(run.frontier.current_grouping().empty());
}

TEST(GroupSearch, AFailedEngineRunEndsTheSearch) {
    const Planted d = five();
    struct Case {
        const char* plan;
        int simulations;
    };
    // The first run fails; or the first run hands over the sums and the
    // final run fails (the page is still written).
    const Case cases[] = {{"exit 3\n", 1}, {"files sums\nexit 0\n", 0}};
    for (const Case& c : cases) {
        SearchRun run(d, 2);
        run.params.SIMULATIONS = c.simulations;
        run.work.write("fake_engine_plan.txt", c.plan);
        if (c.simulations == 0) {
            // The stand-in fails only in its final run: it is a program of
            // its own there.
            fs::remove(run.engines.program("varncore35_final"));
            write_file(run.engines.program("varncore35_final"), "#!/bin/sh\nexit 4\n");
            fs::permissions(run.engines.program("varncore35_final"), fs::perms::owner_all);
        }
        EXPECT_EQ(runGroupSearch(run.frontier), SearchOutcome::EngineRunFailed) << c.plan;
        EXPECT_EQ(run.streams.short_log.str().empty(), c.simulations != 0) << c.plan;
        EXPECT_EQ(run.work.has(RESULT_MAP_GEO), c.simulations == 0) << c.plan;
    }
}

TEST(GroupSearch, AnAdjacencyThatDoesNotJoinAllPopulationsIsRefusedFirst) {
    // Three populations on one line: the Voronoi sweep finds no vertex and
    // gives no segment.
    const Planted d({"\"A\"", "\"B\"", "\"C\""}, {{1, 1}, {2, 2}, {3, 3}}, {0, 0, 1});
    SearchRun run(d, 2);
    EXPECT_EQ(runGroupSearch(run.frontier), SearchOutcome::Failed);
    EXPECT_NE(run.console().find("No vertex found for a bisector... hit any key\n"
                                 "\n\n---------------------------------\n"
                                 "The Voronoi adjacency does not join all the populations\n"
                                 "Population 1 (\"B\") has no geographic path to population 0 "
                                 "(\"A\")\n"
                                 "Tarsel 2.0 can not work with these input files: please modify "
                                 "them\n"),
              std::string::npos)
        << run.console();
    EXPECT_FALSE(run.work.has("proj_AMO.vxp"));
    EXPECT_FALSE(run.work.has("fake_engine_calls.txt"));
    EXPECT_EQ(run.longLog().find("Searching the genetic structure"), std::string::npos);
}

TEST(GroupSearch, ASearchWithoutAcceptedMoveHasNoBestAndNoFinalFiles) {
    // Three populations: the initial grouping puts population 0 and its
    // first neighbour x in group 0, the third, r, alone in group 1. The sums
    // make that grouping the best, and the one step's move (x over to r) is
    // refused by the draw 32767.
    const std::vector<Point> at = {{1.0, 1.0}, {3.0, 1.5}, {2.0, 3.0}};
    SearchFixture probe(at, 2); // the same adjacency, to know its segments
    probe.populations[0].set_position(1.0 / 3.0, 1.0 / 3.0);
    probe.populations[1].set_position(1.0, 0.5);
    probe.populations[2].set_position(2.0 / 3.0, 1.0);
    probe.buildAdjacency();
    TSegmentVect& segs = probe.frontier.segments();
    ASSERT_EQ(segs.GetItemsInContainer(), 3);
    int x = -1;
    for (int s = 0; s < 3 && x < 0; ++s) {
        if (segs[s]->first_index == 0) {
            x = segs[s]->second_index;
        } else if (segs[s]->second_index == 0) {
            x = segs[s]->first_index;
        }
    }
    const int r = 3 - x;
    // The frontier's first segment is the first one that holds r; the side
    // draw takes its end that is not r.
    int side = -1;
    for (int s = 0; s < 3 && side < 0; ++s) {
        if (segs[s]->first_index == r) {
            side = 32767;
        } else if (segs[s]->second_index == r) {
            side = 0;
        }
    }
    const std::vector<int> cluster = {0, x == 1 ? 0 : 1, x == 2 ? 0 : 1};
    const Planted d({"\"A\"", "\"B\"", "\"C\""}, at, cluster);
    SearchRun run(d, 2);
    run.params.SIMULATIONS = 0;
    run.params.SA_NUM_STEPS = 1;
    // Shuffles that keep the lists in segment order (two entries each), the
    // seed 0, the move (frontier 0, segment 0, side) and the refusal.
    run.frontier.random().script({1, 0, 1, 0, 1, 0, 0, 0, 0, side, 32767});
    EXPECT_EQ(runGroupSearch(run.frontier), SearchOutcome::Incomplete) << run.console();
    EXPECT_EQ(run.frontier.random().scripted_left(), 0);
    const std::string said = "No move was accepted in any SA process: there is no best "
                             "configuration of groups\n";
    EXPECT_NE(run.console().find(said), std::string::npos) << run.console();
    EXPECT_NE(run.longLog().find("Final configuration of groups\n" + said), std::string::npos);
    EXPECT_EQ(run.streams.short_log.str(), "");
    EXPECT_FALSE(run.work.has(FINAL_PROJECT_GEO));
    EXPECT_FALSE(run.work.has(RESULT_MAP_GEO));
    EXPECT_FALSE(run.work.has("proj_AMO.vxp"));
}
