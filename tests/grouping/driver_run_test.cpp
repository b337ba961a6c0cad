// Whole runs of the grouping driver: the built program in a scratch folder
// (exit status, console, files left) and the driver's body on in-memory
// console streams for the paths between parameters and search; a signal to
// the driver at three moments of its run, links under the names it writes,
// a file that cannot be written (a file size limit, and a small disk where
// one can be mounted), pipes and devices as inputs, and a structured project.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grouping/driver_main.h"
#include "grouping_support.h"
#include "support/preloading.h"
#include "support/text_order.h"

namespace fs = std::filesystem;
using namespace grouping;

namespace {

const std::string RULE = "\n-----------------------------\n";

std::string banner(const char* line_9) {
    return std::string(
               "Define the genetic structure of populations by simulated annealing\n"
               "-------------------------------\n"
               "TARSEL 2.0 implements an approach to define groups of populations that are \n"
               "geographically homogeneous and maximally differentiated from each other. \n"
               "The method is based on a simulated annealing procedure that aims at "
               "maximizing \n"
               "the proportion of total genetic variance due to differences between groups "
               "of \n"
               "populations (TARSEL, Territorial Analysis of Regional SEgregation of "
               "Lineages).\n"
               "TARSEL 2.0 can also be used to identify groups of populations that are\n") +
           line_9 +
           "\nin the groups are not necessarily adjacent) \n-------------------------------\n";
}
const std::string CONSOLE_BANNER =
    banner("maximally differentiated WITHOUT geographical constraint (the populations ");
const std::string LOG_BANNER =
    banner("maximally differentiated without geographical constraint (the populations ");

const char* GEO = "1\t\"A\"\t5\t10\t1\n2\t\"B\"\t10\t5\t1\n3\t\"C\"\t7\t6\t1\n";
const char* VXP = "[Profile]\n  GenotypicData=0\n[Data]\n  [[Samples]]\n"
                  "    SampleName=\"A\"\n    SampleName=\"B\"\n    SampleName=\"C\"\n";

struct RunResult {
    int status;
    std::string out;
};

// Sums files of the populations A, B and C for the stand-in engine, in the
// folder "sums" of the working folder: A and C alike, B apart.
void writeSums(const ScratchFolder& folder) {
    fs::create_directories(folder.dir().path() / "sums");
    folder.write("sums/nbgenecopies_forTARSEL.txt", "\"A\"\t4\n\"B\"\t4\n\"C\"\t4\n");
    folder.write("sums/SSDWP_forTARSEL.txt", "2\n3\n2\n");
    folder.write("sums/SSDP_forTARSEL.txt", "2\n30 3\n9 28 2\n");
    folder.write("fake_engine_plan.txt", "files sums\n");
}

// The inputs of a search of A, B and C that the stand-in engine answers:
// the geographic file, the project and the sums files.
void writeDemoInputs(const ScratchFolder& folder) {
    folder.write("demo.geo", GEO);
    folder.write("demo.vxp", VXP);
    writeSums(folder);
}

// Runs a program (the built driver unless named) in the folder with the
// given argument (none when empty) and console input.
RunResult runProgram(const ScratchFolder& folder, const std::string& argument,
                     const std::string& input, const std::string& program = GROUPING_PROGRAM) {
    StartedProgram run(
        program, argument.empty() ? std::vector<std::string>{} : std::vector<std::string>{argument},
        folder.dir().path().string(), input);
    const int status = run.wait();
    return {status, run.output()};
}

std::set<std::string> filesOf(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.dir().path())) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// Runs the driver's body in the folder on in-memory console streams.
RunResult runBody(const std::vector<const char*>& args, const std::string& input) {
    std::vector<const char*> argv = {"tarsel2_console"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::istringstream in(input);
    std::ostringstream out;
    const int status = runGroupingDriver(static_cast<int>(argv.size()), argv.data(), in, out);
    return {status, out.str()};
}

} // namespace

TEST(DriverProgram, NoBatchFileIsRefusedAndOnlyTheLogsAreWritten) {
    ScratchFolder folder;
    const RunResult r = runProgram(folder, "batch.txt", "x\n");
    EXPECT_EQ(r.status, EXIT_PARAMETERS_REFUSED);
    EXPECT_EQ(r.out, CONSOLE_BANNER + RULE + "Invalid file name !\n" + RULE +
                         "Problem encountered when reading TBR file\n"
                         "TARSEL2 can not run properly\n"
                         "Enter any character to end\n");
    EXPECT_EQ(filesOf(folder),
              (std::set<std::string>{".tarsel2_run_lock", "TARSEL2.log", "TARSEL2_short.log"}));
    // The log says why the run did not start.
    EXPECT_EQ(folder.read("TARSEL2.log"), LOG_BANNER + RULE + "Invalid file name !\n");
    EXPECT_EQ(folder.read("TARSEL2_short.log"), "");
    EXPECT_EQ(folder.read(".tarsel2_run_lock"), "");
}

TEST(DriverProgram, SimulationModeEndsWithoutWaitingWithOneRecordPerSearch) {
    struct Case {
        int no_geo;
        std::vector<std::string> prefixes; // of the short-log records
    };
    const Case cases[] = {{0, {"Geo\t"}}, {1, {"Geo\t", "NOGeo\t"}}};
    for (const Case& c : cases) {
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", "FILE_NAME demo\nDATATYPE 0\nNUM_GROUPS 2\nNUM_INIT_CONDS 4\n"
                                  "SA_NUM_STEPS 50\nSIMULATIONS 1\nNO_GEO_STRUCTURE " +
                                      std::to_string(c.no_geo) + "\n");
        const RunResult r = runProgram(folder, "batch.txt", "", driver.program());
        EXPECT_EQ(r.status, EXIT_SEARCH_RAN) << r.out;
        EXPECT_TRUE(in_order(r.out, {CONSOLE_BANNER, "Comparing input files\n",
                                     "-------- WITH GEO --------\n\n\nSA process: 0\n",
                                     "SA process: 3\n", RULE + "TARSEL2 terminated gracefully\n"}))
            << r.out;
        EXPECT_EQ(r.out.find("Enter any character"), std::string::npos);
        const std::vector<std::string> records = split_lines(folder.read("TARSEL2_short.log"));
        ASSERT_EQ(records.size(), c.prefixes.size()) << c.no_geo;
        for (size_t k = 0; k < records.size(); ++k) {
            EXPECT_EQ(records[k].rfind(c.prefixes[k], 0), 0u) << records[k];
        }
        const std::string log = folder.read("TARSEL2.log");
        EXPECT_TRUE(in_order(log, {"\n\n---------------------------------\n\nRandom generator "
                                   "initialized with : ",
                                   "\n\n---------------------------------\nSearching the genetic "
                                   "structure automatically\n"}))
            << log;
        const size_t seed_at = log.find("initialized with : ") + 19;
        EXPECT_LT(std::stoi(log.substr(seed_at)), 1000); // seconds of the day modulo 1000
        // The best F_CT after each process never falls within a search.
        double last = -1e300;
        for (const std::string& line : split_lines(log)) {
            if (line.find("-------- NO GEO --------") != std::string::npos) {
                last = -1e300;
            }
            const size_t at = line.find("bestFCT: ");
            if (at != std::string::npos) {
                const double best = std::stod(line.substr(at + 9));
                EXPECT_GE(best, last) << line;
                last = best;
            }
        }
        EXPECT_GT(last, -1e300);
        EXPECT_FALSE(folder.has("proj_AMO.vxp"));
        EXPECT_FALSE(folder.has("TARSEL2_results_geo.htm")); // no final files in simulation mode
        EXPECT_FALSE(folder.has("TARSEL2_finaltruct_geo.vxp"));
    }
}

TEST(DriverProgram, PopulationsOnOneLineAreRefusedBeforeAnyEngineRun) {
    const DriverBesideFakeEngines driver;
    ScratchFolder folder;
    folder.write("demo.geo", "1\t\"A\"\t1\t1\t1\n2\t\"B\"\t2\t2\t1\n3\t\"C\"\t3\t3\t1\n");
    folder.write("demo.vxp", VXP);
    folder.write("batch.txt", "FILE_NAME demo\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\nSIMULATIONS 1\n");
    const RunResult r = runProgram(folder, "batch.txt", "", driver.program());
    EXPECT_EQ(r.status, EXIT_INPUTS_REFUSED);
    EXPECT_TRUE(in_order(r.out, {"No vertex found for a bisector... hit any key\n",
                                 "The Voronoi adjacency does not join all the populations\n",
                                 "Population 1 (\"B\") has no geographic path to population 0 "
                                 "(\"A\")\n",
                                 RULE + "Problem encountered when checking input files\n"}))
        << r.out;
    EXPECT_EQ(r.out.find("Enter any character"), std::string::npos);
    EXPECT_FALSE(folder.has("fake_engine_calls.txt"));
    EXPECT_FALSE(folder.has("proj_AMO.vxp"));
    EXPECT_EQ(folder.read("TARSEL2_short.log"), "");
}

TEST(DriverProgram, PipedAnswersRunTheDnaAndRflpPrompts) {
    struct Case {
        const char* answers;
        std::vector<std::string> prompts; // in this order
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"demo\n0\n1\n1\n0.5\n0\n2\n1\n0\n0\nx\n",
         {"Enter name of input file: ",
          "Enter data type (0: DNA, 1: FREQ, 2: MICROSAT, 3: RFLP, "
          "4: STANDARD):  ",
          "\n6: Tamura and Nei \n", "Do you want to change this value (0/1) ? ",
          "\nEnter Gamma a value: ", "Deletion weight = 1\n\nDo you want to change these values",
          "Enter number of groups to identify by TARSEL:  ",
          "Enter number of initial configuration of groups to try:  ",
          "without geographical constraint (0/1) ? ", "\nA constant = 0.915811421",
          "The values of the variance components exceed the type limits\n",
          "Enter any character to end\n"},
         {"Proportion of difference"}},
        {"demo\n3\n0\n2\n1\n0\n0\nx\n",
         {"Enter name of input file: ", "4: STANDARD):  ",
          "\n0: Number of pairwise difference \n1: Proportion of difference \n",
          "Enter number of groups to identify by TARSEL:  ",
          "Enter number of initial configuration of groups to try:  ",
          "without geographical constraint (0/1) ? ",
          "simulated annealing processes \nNumber of steps in each process = 10000",
          "The values of the variance components exceed the type limits\n",
          "Enter any character to end\n"},
         {"Gamma a value", "DNA sequences", "Tamura"}},
    };
    for (const Case& c : cases) {
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        folder.write("demo.geo", GEO);
        folder.write("demo.vxp", VXP);
        // The stand-in engine writes no distance sums: the search stops there.
        const RunResult r = runProgram(folder, "", c.answers, driver.program());
        EXPECT_EQ(r.status, EXIT_INPUTS_REFUSED) << r.out;
        EXPECT_EQ(r.out.rfind(CONSOLE_BANNER, 0), 0u);
        EXPECT_TRUE(in_order(r.out, c.prompts)) << r.out;
        for (const std::string& a : c.absent) {
            EXPECT_EQ(r.out.find(a), std::string::npos) << a;
        }
    }
}

TEST(DriverBody, RefusalsAfterTheParameters) {
    struct Case {
        const char* name;
        std::string batch;
        const char* geo;   // null: no geographic file
        std::string shown; // the refusal, after the rule line
        int status;
        std::string before = ""; // what the console shows before the rule
    };
    const std::string usable = "FILE_NAME demo\nDATATYPE 0\nNUM_INIT_CONDS 1\n";
    const Case cases[] = {
        {"no geographic file", usable + "NUM_GROUPS 2\n", nullptr,
         "Unable to open the geographic file demo.geo !\n", EXIT_PARAMETERS_REFUSED},
        {"K of P", usable + "NUM_GROUPS 3\n", GEO,
         "Invalid number of groups : 3 for 3 populations !\n", EXIT_PARAMETERS_REFUSED},
        {"no steps", usable + "NUM_GROUPS 2\nSA_NUM_STEPS 0\n", GEO,
         "Invalid number of steps in each process : 0 !\n", EXIT_PARAMETERS_REFUSED},
        // Fields separated by blanks make no population: the file and the
        // line that could not be read are named before the refusal.
        {"fields separated by blanks", usable + "NUM_GROUPS 2\n",
         "\n1 \"A\" 5 10 1\n2 \"B\" 10 5 1\n3 \"C\" 7 6 1\n",
         "Invalid number of groups : 2 for 0 populations !\n", EXIT_PARAMETERS_REFUSED,
         "Warning: 3 lines of the geographic file demo.geo hold no tab and made no population, "
         "the first of them line 2: 1 \"A\" 5 10 1\n"
         "The five fields of a line (number, name, x, y, number) are separated by tabs, not by "
         "blanks; 0 populations were read\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.write("batch.txt", c.batch);
        if (c.geo != nullptr) {
            folder.write("demo.geo", c.geo);
        }
        folder.write("demo.vxp", VXP);
        const RunResult r = runBody({"batch.txt"}, "x");
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, CONSOLE_BANNER + c.before + RULE + c.shown + RULE +
                             "TARSEL2 can not run properly\n"
                             "Enter any character to end\n")
            << c.name;
        EXPECT_FALSE(folder.has("proj_AMO.vxp")) << c.name; // nothing else touched
        EXPECT_TRUE(in_order(folder.read("TARSEL2.log"), {LOG_BANNER, c.before, c.shown}))
            << c.name;
    }
}

TEST(DriverBody, PromptAnswersOutsideTheirRangesAreRefused) {
    struct Case {
        const char* answers;
        const char* refusal;
    };
    const Case cases[] = {
        {"demo\n0\n8\n0\n0\n2\n1\n0\n0\n", "Invalid choice of molecular distance !"},
        {"demo\n0\n-1\n0\n0\n2\n1\n0\n0\n", "Invalid choice of molecular distance !"},
        {"demo\n3\n2\n2\n1\n0\n0\n", "Invalid choice of molecular distance !"},
        {"demo\n2\n2\n2\n1\n0\n0\n", "Invalid choice of molecular distance !"},
        {"demo\n7\n2\n1\n0\n0\n", "Invalid choice of data type !"},
        {"demo\n0\n0\n1\n-1\n0\n2\n1\n0\n0\n",
         "Invalid value for GAMMAVALUE : -1 (from 0 to 100) !"},
        {"demo\n0\n0\n0\n1\n2\n1\n1\n1\n2\n1\n0\n0\n",
         "Invalid value for MISSING_LEVEL : 2 (from 0 to 1) !"},
        {"demo\n2\n0\n2\n0\n0\n0\n", "Invalid number of initial conditions to test !"},
        {"demo\n2\n0\n2\n1\n5\n0\n", "Invalid value for NO_GEO_STRUCTURE : 5 (0 or 1) !"},
        {"demo\n2\n0\n2\n1\n0\n1\n100\n-1\n",
         "Invalid value for SA_EXP_FACTOR : -1 (above 0 up to 10) !"},
        {"proj_AMO\n2\n0\n2\n1\n0\n0\n",
         "Invalid file name ! TARSEL2 writes its own file proj_AMO.vxp: the input project "
         "proj_AMO.vxp must have another name"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.write("demo.geo", GEO);
        folder.write("demo.vxp", VXP);
        folder.write("proj_AMO.vxp", VXP);
        const RunResult r = runBody({}, std::string(c.answers) + "x\n");
        EXPECT_EQ(r.status, EXIT_PARAMETERS_REFUSED) << c.answers;
        EXPECT_TRUE(
            in_order(r.out, {RULE + c.refusal + "\n", RULE, "TARSEL2 can not run properly\n",
                             "Enter any character to end\n"}))
            << c.answers << r.out;
        EXPECT_NE(folder.read("TARSEL2.log").find(c.refusal), std::string::npos) << c.answers;
        EXPECT_EQ(folder.read("proj_AMO.vxp"), VXP) << c.answers; // nothing else touched
        EXPECT_FALSE(folder.has("vxl_run.vxs")) << c.answers;
    }
}

TEST(DriverBody, MismatchingInputsEndAsACheckFailure) {
    ScratchFolder folder;
    folder.write("demo.geo", GEO);
    folder.write("demo.vxp", "SampleName=\"A\"\nSampleName=\"C\"\nSampleName=\"B\"\n");
    folder.write("batch.txt", "FILE_NAME demo\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n");
    const RunResult r = runBody({"batch.txt"}, "x");
    EXPECT_EQ(r.status, EXIT_INPUTS_REFUSED);
    const std::vector<std::string> lines = {
        "\n\n---------------------------------\n",
        "The name of the populations in the 2 input files are not the same\n",
        "Or the order of populations in the 2 input files are not the same\n",
        "Tarsel 2.0 can not work with these input files: please modify them\n"};
    EXPECT_TRUE(in_order(r.out, {"Sample names do no match : (SampleName=\"C\") and (\"B\")\n",
                                 "Sample names do no match : (SampleName=\"B\") and (\"C\")\n",
                                 lines[0], lines[1], lines[2], lines[3], RULE,
                                 "Problem encountered when checking input files\n",
                                 "TARSEL2 can not run properly\n", "Enter any character to end\n"}))
        << r.out;
    EXPECT_TRUE(in_order(folder.read("TARSEL2.log"), lines));
    EXPECT_FALSE(folder.has("proj_AMO.vxp")); // nothing of a refused input stays
}

TEST(DriverBody, ASecondRunTruncatesBothLogs) {
    ScratchFolder folder;
    folder.write("TARSEL2_short.log", "old record\n");
    runBody({"batch.txt"}, "x");
    runBody({"batch.txt"}, "x");
    EXPECT_EQ(folder.read("TARSEL2.log"), LOG_BANNER + RULE + "Invalid file name !\n");
    EXPECT_EQ(folder.read("TARSEL2_short.log"), "");
}

TEST(DriverProgram, TheExampleRunsThroughTheRealEngine) {
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / "examples" / "grouping";
    ScratchFolder folder;
    for (const char* name : {"demo.vxp", "demo.geo"}) {
        fs::copy_file(example / name, folder.dir().path() / name);
    }
    folder.write("batch.txt", "FILE_NAME demo\nDATATYPE 0\nNUM_GROUPS 2\nNUM_INIT_CONDS 2\n"
                              "NO_GEO_STRUCTURE 1\nSA_NUM_STEPS 300\n");
    const RunResult r = runProgram(folder, "batch.txt", "x\n");
    if (folder.read("TARSEL2.log").find("nbgenecopies_forTARSEL.txt : cannot be opened") !=
        std::string::npos) {
        GTEST_SKIP()
            << "the first-pass engine of this build writes no distance-sum files "
               "(its genetic structure calculations, which run the AMOVA, are not built yet)";
    }
    EXPECT_EQ(r.status, EXIT_SEARCH_RAN) << r.out;
    const std::vector<std::string> records = split_lines(folder.read("TARSEL2_short.log"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].rfind("Geo\t", 0), 0u);
    EXPECT_EQ(records[1].rfind("NOGeo\t", 0), 0u);
    for (const char* name :
         {"TARSEL2_finaltruct_geo.vxp", "TARSEL2_finaltruct_nogeo.vxp",
          "TARSEL2_finaltruct_geo.res", "TARSEL2_finaltruct_nogeo.res", "TARSEL2_results_geo.htm",
          "TARSEL2_results_nogeo.htm", "tarsel2_map.js"}) {
        EXPECT_TRUE(folder.has(name)) << name;
    }
    for (const char* name : {"proj_AMO.vxp", "proj_AMO.res", "vxl_run.vxs"}) {
        EXPECT_FALSE(folder.has(name)) << name;
    }
}

TEST(DriverProgram, AUsersFileUnderEveryWorkNameIsLeftAsItWas) {
    // The work names of the driver and of the engine runs it starts, and the
    // engine's result folder of the work project: a run that would succeed,
    // and one whose inputs do not match, stop before they touch a file,
    // naming the file in the way; the user's file stays in both. The user's
    // folder stays too where the register enters it as a work folder without
    // the identity of a folder that a driver made ("-", as a register handed
    // over with the folder, or an older driver's, may enter it).
    const char* const names[] = {"proj_AMO.vxp",
                                 "vxl_run.vxs",
                                 "vxl_run.txt",
                                 "vxl_pro.txt",
                                 "varnex.ini",
                                 "randseed.txt",
                                 "compfinished",
                                 "compfinished_final",
                                 "compfinished_final_nogeo",
                                 "nbgenecopies_forTARSEL.txt",
                                 "SSDWP_forTARSEL.txt",
                                 "SSDWI_forTARSEL.txt",
                                 "SSDP_forTARSEL.txt",
                                 "proj_AMO.res",
                                 ".varnex_work_files"};
    for (const char* name : names) {
        const bool folder_name = std::string(name) == "proj_AMO.res";
        for (const auto& [matching, entered] :
             {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}}) {
            if (entered && !folder_name) {
                continue;
            }
            SCOPED_TRACE(std::string(name) + (matching ? "" : ", inputs that do not match") +
                         (entered ? ", entered as a work folder" : ""));
            const DriverBesideFakeEngines driver;
            ScratchFolder folder;
            folder.write("demo.geo", GEO);
            folder.write("demo.vxp", matching ? VXP : "SampleName=\"C\"\n");
            writeSums(folder);
            folder.write("batch.txt", "FILE_NAME demo\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n"
                                      "SA_NUM_STEPS 20\nSIMULATIONS 1\n");
            const std::string users = std::string("the user's own ") + name + "\n";
            if (folder_name) {
                fs::create_directory(name);
                folder.write(std::string(name) + "/notes.txt", users);
                if (entered) {
                    folder.write(".varnex_work_files",
                                 "# Work files of the analysis engine and the grouping driver in "
                                 "this folder (size, checksum, name): their runs replace or "
                                 "remove these files, and no other.\nfolder\t-\tproj_AMO.res\n");
                }
            } else {
                folder.write(name, users);
            }
            const RunResult r = runProgram(folder, "batch.txt", "", driver.program());
            EXPECT_EQ(r.status, EXIT_INPUTS_REFUSED) << r.out;
            // The search stops before any file is touched, and says only that.
            EXPECT_NE(r.out.find(std::string("The file ") + name +
                                 " in the working directory was not written by a run of "
                                 "TARSEL2 or of the engine: it is left as it is."),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("The name of the populations"), std::string::npos) << r.out;
            EXPECT_FALSE(folder.has("fake_engine_calls.txt")); // no engine run
            EXPECT_EQ(folder.read(folder_name ? std::string(name) + "/notes.txt" : name), users);
        }
    }
}

TEST(DriverProgram, ARegisterThatIsNotOursStopsTheSearchAtOnce) {
    // A folder, a link (to a register of another folder) or a pipe under the
    // register's name: the search stops before any engine run, naming it,
    // and what stands there stays.
    struct Case {
        const char* what;
        void (*make)();
        bool (*still_there)();
    };
    const Case cases[] = {
        {"a folder", [] { fs::create_directory(".varnex_work_files"); },
         [] { return fs::is_directory(fs::symlink_status(".varnex_work_files")); }},
        {"a link",
         [] {
             fs::create_directory("other");
             write_file("other/.varnex_work_files",
                        "# Work files of the analysis engine and the grouping driver in this "
                        "folder (size, checksum, name): their runs replace or remove these "
                        "files, and no other.\n");
             fs::create_symlink("other/.varnex_work_files", ".varnex_work_files");
         },
         [] {
             return fs::is_symlink(".varnex_work_files") &&
                    split_lines(read_file("other/.varnex_work_files")).size() == 1;
         }},
        {"a pipe", [] { ASSERT_EQ(::mkfifo(".varnex_work_files", 0644), 0); },
         [] { return fs::is_fifo(fs::symlink_status(".varnex_work_files")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", "FILE_NAME demo\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n"
                                  "SA_NUM_STEPS 20\nSIMULATIONS 1\n");
        c.make();
        const RunResult r = runProgram(folder, "batch.txt", "", driver.program());
        EXPECT_EQ(r.status, EXIT_INPUTS_REFUSED) << r.out;
        EXPECT_NE(r.out.find("The file .varnex_work_files in the working directory was not "
                             "written by a run of TARSEL2 or of the engine: it is left as it is."),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(folder.has("fake_engine_calls.txt"));
        EXPECT_FALSE(folder.has("proj_AMO.vxp"));
        EXPECT_TRUE(c.still_there());
    }
}

TEST(DriverProgram, FilesOfOtherNamesStayThroughARunOfTheRealEngine) {
    // The engine's exploration lists and a user's folder "cleaned" are no
    // work files of a search: a search through the real engine succeeds
    // beside them, leaves them as they were and removes its own work files.
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / "examples" / "grouping";
    ScratchFolder folder;
    for (const char* name : {"demo.vxp", "demo.geo"}) {
        fs::copy_file(example / name, folder.dir().path() / name);
    }
    const char* const kept[] = {"samples.txt", "groups.txt", "cleaned/notes.txt"};
    fs::create_directory("cleaned");
    for (const char* name : kept) {
        folder.write(name, std::string("the user's own ") + name + "\n");
    }
    folder.write("batch.txt", "FILE_NAME demo\nDATATYPE 0\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n"
                              "SA_NUM_STEPS 50\nSIMULATIONS 1\n");
    const RunResult r = runProgram(folder, "batch.txt", "");
    EXPECT_EQ(r.status, EXIT_SEARCH_RAN) << r.out;
    for (const char* name : kept) {
        EXPECT_EQ(folder.read(name), std::string("the user's own ") + name + "\n") << name;
    }
    for (const char* name :
         {"proj_AMO.vxp", "proj_AMO.res", "vxl_run.vxs", "vxl_run.txt", "varnex.ini",
          "randseed.txt", "compfinished", "nbgenecopies_forTARSEL.txt", "SSDWP_forTARSEL.txt",
          "SSDP_forTARSEL.txt"}) {
        EXPECT_FALSE(folder.has(name)) << name;
    }
}

namespace {

// The work files a run may leave behind; none stays after a run that ended.
const char* const WORK_NAMES[] = {"proj_AMO.vxp",
                                  "proj_AMO.res",
                                  "vxl_run.vxs",
                                  "vxl_run.txt",
                                  "varnex.ini",
                                  "compfinished",
                                  "compfinished_final",
                                  "compfinished_final_nogeo",
                                  "nbgenecopies_forTARSEL.txt",
                                  "SSDWP_forTARSEL.txt",
                                  "SSDP_forTARSEL.txt"};

// The names of the folder that hold ".tmp": temporary files left behind.
std::vector<std::string> temporaryFilesOf(const ScratchFolder& folder) {
    std::vector<std::string> found;
    for (const std::string& name : filesOf(folder)) {
        if (name.find(".tmp") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

std::string batchOf(int steps, int no_geo = 1) {
    return "FILE_NAME demo\nNUM_GROUPS 2\nNUM_INIT_CONDS 2\nSA_NUM_STEPS " + std::to_string(steps) +
           "\nNO_GEO_STRUCTURE " + std::to_string(no_geo) + "\n";
}

// The process id of the first engine call of the record, 0 when none.
int enginePid(const ScratchFolder& folder) {
    for (const std::string& line : split_lines(folder.read("fake_engine_calls.txt"))) {
        if (line.rfind("pid ", 0) == 0) {
            return std::stoi(line.substr(4));
        }
    }
    return 0;
}

bool processIsGone(int pid) {
    errno = 0;
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

} // namespace

TEST(DriverProgram, ASignalStopsTheEngineRemovesTheWorkFilesAndARerunSucceeds) {
    // A signal to the driver alone, at three moments: while the first engine
    // run hangs, during the annealing (of two thousand million steps), and
    // while the final run hangs, once with an engine that ends on SIGTERM
    // and once with one that only SIGKILL ends (the log then says what such
    // an engine may leave in the final project's result folder). The
    // stand-in engine says when it hangs; the annealing, when its first
    // process has logged its start. A Ctrl-C at a terminal also ends the
    // `| tee` that takes the driver's console: the stop then goes on without
    // the console, and the log says what the console would have.
    struct Case {
        const char* moment;
        int signal;
        std::string plan;   // of the stand-in engine
        int steps;          // of each annealing process
        std::string ready;  // the text that shows the moment has come
        bool in_the_log;    // the text is looked for in TARSEL2.log, else in the calls record
        bool piped = false; // the console is a pipe whose reader ends right before the signal
    };
    const Case cases[] = {
        {"first engine run", SIGTERM,
         "files sums\nhang_program varncore35_first\nleave varnex.ini\n", 20,
         "hangs varncore35_first", false},
        {"annealing", SIGINT, "files sums\n", 2000000000, "initFCT: ", true},
        {"final run", SIGHUP, "files sums\nhang_program varncore35_final\n", 20,
         "hangs varncore35_final", false},
        {"final run, killed", SIGTERM, "files sums\nhang_program varncore35_final\nignore_term 1\n",
         20, "hangs varncore35_final", false},
        {"annealing, console gone", SIGINT, "files sums\n", 2000000000, "initFCT: ", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("fake_engine_plan.txt", c.plan);
        folder.write("batch.txt", batchOf(c.steps));
        StartOptions options;
        options.output_into_pipe = c.piped;
        StartedProgram run(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n",
                           options);
        const std::string where = c.in_the_log ? "TARSEL2.log" : "fake_engine_calls.txt";
        ASSERT_TRUE(eventually([&] {
            return folder.read(where).find(c.ready) != std::string::npos;
        })) << run.output();
        run.closeOutput();
        run.signal(c.signal);
        EXPECT_EQ(run.wait(), EXIT_STOPPED) << run.output();
        const std::string asked = "TARSEL2 was asked to stop by signal " + std::to_string(c.signal);
        const std::string out = run.output();
        if (c.piped) {
            EXPECT_TRUE(contains(folder.read("TARSEL2.log"), asked)) << folder.read("TARSEL2.log");
        } else {
            EXPECT_TRUE(in_order(out, {asked, RULE + "TARSEL2 was stopped by a signal\n"
                                                     "The work files of the run were removed\n"}))
                << out;
        }
        EXPECT_EQ(out.find("Enter any character"), std::string::npos) << out; // it ends at once
        const bool killed = c.plan.find("ignore_term") != std::string::npos;
        EXPECT_EQ(contains(out, "varncore35_final did not end within 5 seconds of SIGTERM and "
                                "was killed (SIGKILL): the work pages (names with .tmp"),
                  killed)
            << out;
        EXPECT_EQ(contains(out, "may have left in TARSEL2_finaltruct_geo.res stay there; the "
                                "next engine run on that project removes the work pages"),
                  killed)
            << out;
        const int engine = enginePid(folder);
        if (engine != 0) {
            EXPECT_TRUE(processIsGone(engine)) << "the engine still runs";
        }
        for (const char* name : WORK_NAMES) {
            EXPECT_FALSE(folder.has(name)) << name;
        }
        EXPECT_EQ(temporaryFilesOf(folder), std::vector<std::string>{});
        EXPECT_EQ(folder.read("TARSEL2_short.log").find("NOGeo"), std::string::npos);

        // The rerun right after finds nothing in its way.
        folder.write("fake_engine_plan.txt", "files sums\n");
        folder.write("batch.txt", batchOf(20));
        StartedProgram rerun(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n");
        EXPECT_EQ(rerun.wait(), EXIT_SEARCH_RAN) << rerun.output();
        EXPECT_TRUE(folder.has("TARSEL2_results_nogeo.htm"));
        EXPECT_FALSE(folder.has("proj_AMO.vxp"));
    }
}

// A stop that comes once the search has looked for a stop for the last time
// and found none, as it gives the stop signals back their default actions
// (the driver signals itself right before it gives SIGINT its own:
// tests/support/signal_after_rename.cpp): the driver ends by the signal, its
// search done, never with status 0 as if no stop had come. So too when the
// program that started it left the stop signals blocked, which the driver
// lets in.
TEST(DriverProgram, AStopAsTheSearchLetsItsSignalsGoEndsTheDriverByTheSignal) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "started with the stop signals blocked" : "started as by a shell");
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", batchOf(20));
        StartOptions options;
        options.stops_blocked = blocked;
        options.environment = preload_environment(VARNEX_SIGNAL_AFTER_RENAME);
        options.environment.push_back("VARNEX_SIGNAL_AT_RELEASE=1");
        options.environment.push_back("VARNEX_SIGNAL_AFTER_RENAME_SIGNAL=" +
                                      std::to_string(SIGTERM));
        StartedProgram run(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n",
                           options);
        EXPECT_EQ(run.wait(), 128 + SIGTERM) << run.output();
        const std::string out = run.output();
        EXPECT_FALSE(contains(out, "asked to stop")) << out;
        EXPECT_FALSE(contains(out, "TARSEL2 terminated gracefully")) << out;
        EXPECT_TRUE(folder.has("TARSEL2_results_geo.htm"));
        EXPECT_TRUE(folder.has("TARSEL2_results_nogeo.htm"));
        for (const char* name : WORK_NAMES) {
            EXPECT_FALSE(folder.has(name)) << name;
        }
    }
}

// Another process holds the lock of the working directory itself, under
// which the driver and the engine rewrite its register of work files (the
// test takes it through an open folder of its own, as `flock . sleep 20`
// takes it): the driver, about to write its work project, waits and says so
// on the console and in its log. A stop while it waits ends the run at
// once, having written no work file; let go, the search runs.
TEST(DriverProgram, AWaitForTheLockOfTheWorkingDirectoryIsSaidAndEndsOnAStop) {
    const std::string waits =
        "The working directory is locked by another process (a run of TARSEL2 or of the engine "
        "rewriting its register of work files, say): this run waits until it is let go to "
        "rewrite the register\n";
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "a stop while it waits" : "let go");
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", batchOf(20));
        const int holder = ::open(folder.dir().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        StartedProgram run(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n");
        const bool said = eventually([&] { return contains(run.output(), waits); });
        EXPECT_TRUE(said) << run.output();
        EXPECT_FALSE(folder.has("proj_AMO.vxp"));
        if (stopped && said) {
            run.signal(SIGTERM);
            EXPECT_EQ(run.wait(), EXIT_STOPPED) << run.output();
        }
        ::close(holder);
        const std::string out = run.output();
        EXPECT_TRUE(contains(folder.read("TARSEL2.log"), waits));
        if (stopped) {
            EXPECT_TRUE(in_order(out, {waits,
                                       "TARSEL2 was asked to stop by signal 15: the search "
                                       "is stopped and its work files are removed",
                                       RULE + "TARSEL2 was stopped by a signal\n"
                                              "The work files of the run were removed\n"}))
                << out;
            EXPECT_FALSE(contains(out, "Unable")) << out;
            for (const char* name : WORK_NAMES) {
                EXPECT_FALSE(folder.has(name)) << name;
            }
            EXPECT_FALSE(folder.has(WORK_FILE_REGISTER));
            EXPECT_EQ(temporaryFilesOf(folder), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(run.wait(), EXIT_SEARCH_RAN) << out;
        EXPECT_TRUE(folder.has("TARSEL2_results_nogeo.htm"));
        EXPECT_FALSE(folder.has("proj_AMO.vxp"));
    }
}

TEST(DriverProgram, ALinkUnderANameTheDriverWritesIsReplacedNeverFollowed) {
    // A link under each file the driver writes, pointing outside the working
    // folder: the run writes its own file in the link's place and the file
    // outside stays as it was.
    const char* const outputs[] = {"TARSEL2.log",
                                   "TARSEL2_short.log",
                                   "TARSEL2_finaltruct_geo.vxp",
                                   "TARSEL2_finaltruct_nogeo.vxp",
                                   "TARSEL2_results_geo.htm",
                                   "TARSEL2_results_nogeo.htm",
                                   "tarsel2_map.js"};
    const DriverBesideFakeEngines driver;
    ScratchFolder folder;
    const TempDir outside;
    writeDemoInputs(folder);
    folder.write("batch.txt", batchOf(20));
    for (const char* name : outputs) {
        write_file(outside.file(name), "outside\n");
        fs::create_symlink(outside.file(name), folder.dir().path() / name);
    }
    StartedProgram run(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n");
    EXPECT_EQ(run.wait(), EXIT_SEARCH_RAN) << run.output();
    for (const char* name : outputs) {
        EXPECT_EQ(read_file(outside.file(name)), "outside\n") << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.dir().path() / name))) << name;
    }
    EXPECT_EQ(folder.read("TARSEL2.log").rfind(LOG_BANNER, 0), 0u);
    EXPECT_EQ(folder.read("TARSEL2_finaltruct_geo.vxp").rfind(VXP, 0), 0u);
    EXPECT_EQ(temporaryFilesOf(folder), std::vector<std::string>{});

    // Under a work name a link stops the run before any file is touched.
    for (const char* name : {"proj_AMO.vxp", "vxl_run.vxs"}) {
        ScratchFolder work;
        work.write("demo.geo", GEO);
        work.write("demo.vxp", VXP);
        writeSums(work);
        work.write("batch.txt", batchOf(20));
        write_file(outside.file(name), "outside\n");
        fs::create_symlink(outside.file(name), work.dir().path() / name);
        StartedProgram refused(driver.program(), {"batch.txt"}, work.dir().path().string(), "x\n");
        EXPECT_EQ(refused.wait(), EXIT_INPUTS_REFUSED) << refused.output();
        EXPECT_EQ(read_file(outside.file(name)), "outside\n") << name;
        EXPECT_TRUE(fs::is_symlink(work.dir().path() / name)) << name;
    }
}

TEST(DriverProgram, AFileThatCannotBeWrittenEndsTheRunAndLeavesNothingInTheWay) {
    // Files of the run may not pass 16 KB: the logs and the work project fit,
    // the engine settings file (about 25 KB) does not. It is never left cut,
    // the run ends saying so, and a rerun with room succeeds.
    const DriverBesideFakeEngines driver;
    ScratchFolder folder;
    writeDemoInputs(folder);
    folder.write("batch.txt", batchOf(20));
    StartedProgram full(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n",
                        StartOptions{16 * 1024});
    EXPECT_EQ(full.wait(), EXIT_FILE_NOT_WRITTEN) << full.output();
    EXPECT_TRUE(in_order(full.output(), {"Unable to write the engine settings file vxl_run.vxs !\n",
                                         RULE + "Problem encountered when writing a file: see "
                                                "TARSEL2.log for which\n"}))
        << full.output();
    EXPECT_FALSE(folder.has("fake_engine_calls.txt")); // no engine ran
    for (const char* name : WORK_NAMES) {
        EXPECT_FALSE(folder.has(name)) << name;
    }
    EXPECT_EQ(temporaryFilesOf(folder), std::vector<std::string>{});

    StartedProgram rerun(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n");
    EXPECT_EQ(rerun.wait(), EXIT_SEARCH_RAN) << rerun.output();
}

namespace {

// A small memory file system mounted on a folder of the test while it
// lives; `mounted()` is false where the test may not mount one.
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0,
                           (std::string("size=") + size + ",mode=0700").c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    bool grow(const char* size) const {
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT,
                       (std::string("size=") + size + ",mode=0700").c_str()) == 0;
    }

  private:
    fs::path at_;
    bool mounted_ = false;
};

} // namespace

TEST(DriverProgram, AFullDiskLeavesNoCutFileAndARerunSucceedsOnceThereIsRoom) {
    const DriverBesideFakeEngines driver;
    const TempDir sums;
    write_file(sums.file("nbgenecopies_forTARSEL.txt"), "\"A\"\t4\n\"B\"\t4\n\"C\"\t4\n");
    write_file(sums.file("SSDWP_forTARSEL.txt"), "2\n3\n2\n");
    write_file(sums.file("SSDP_forTARSEL.txt"), "2\n30 3\n9 28 2\n");
    const TempDir place;
    const SmallDisk disk(place.path() / "disk", "48k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs CAP_SYS_ADMIN); the limit "
                        "on the file size in "
                        "AFileThatCannotBeWrittenEndsTheRunAndLeavesNothingInTheWay stands in "
                        "for a full disk";
    }
    const fs::path work = place.path() / "disk";
    write_file((work / "demo.geo").string(), GEO);
    write_file((work / "demo.vxp").string(), VXP);
    write_file((work / "fake_engine_plan.txt").string(), "files " + sums.path().string() + "\n");
    write_file((work / "batch.txt").string(), batchOf(20));
    StartedProgram full(driver.program(), {"batch.txt"}, work.string(), "x\n");
    EXPECT_EQ(full.wait(), EXIT_FILE_NOT_WRITTEN) << full.output();
    EXPECT_NE(full.output().find("Problem encountered when writing a file"), std::string::npos);
    for (const char* name : WORK_NAMES) {
        EXPECT_FALSE(fs::exists(work / name)) << name;
    }
    for (const auto& e : fs::directory_iterator(work)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }

    ASSERT_TRUE(disk.grow("4m"));
    StartedProgram rerun(driver.program(), {"batch.txt"}, work.string(), "x\n");
    EXPECT_EQ(rerun.wait(), EXIT_SEARCH_RAN) << rerun.output();
}

TEST(DriverProgram, APipeOrADeviceAsAnInputIsRefusedAtOnceByName) {
    // Batch file, geographic file and input project: a pipe that no one
    // writes, or /dev/zero, is refused without being opened (opening the
    // pipe would wait for ever, reading the device would never end).
    struct Case {
        const char* input;  // the input it stands as
        const char* device; // null: a pipe
        std::string said;
        int status;
    };
    const Case cases[] = {
        {"b.txt", nullptr, "The batch settings file b.txt is not a regular file: it is not read !",
         EXIT_PARAMETERS_REFUSED},
        {"b.txt", "/dev/zero",
         "The batch settings file b.txt is not a regular file: it is not read !",
         EXIT_PARAMETERS_REFUSED},
        {"demo.geo", nullptr,
         "The geographic file demo.geo is not a regular file: it is not read !",
         EXIT_PARAMETERS_REFUSED},
        {"demo.geo", "/dev/zero",
         "The geographic file demo.geo is not a regular file: it is not read !",
         EXIT_PARAMETERS_REFUSED},
        {"demo.vxp", nullptr, "The project file demo.vxp is not a regular file: it is not read !",
         EXIT_INPUTS_REFUSED},
        {"demo.vxp", "/dev/zero",
         "The project file demo.vxp is not a regular file: it is not read !", EXIT_INPUTS_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " as " + (c.device ? c.device : "a pipe"));
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("b.txt", batchOf(20));
        fs::remove(folder.dir().path() / c.input);
        if (c.device != nullptr) {
            fs::create_symlink(c.device, folder.dir().path() / c.input);
        } else {
            ASSERT_EQ(::mkfifo(folder.dir().file(c.input).c_str(), 0600), 0);
        }
        StartedProgram run(driver.program(), {"b.txt"}, folder.dir().path().string(), "x\n");
        // A driver that blocked is killed when the test gives up on it.
        ASSERT_TRUE(eventually([&] { return run.ended(); })) << run.output();
        EXPECT_EQ(run.wait(), c.status) << run.output();
        EXPECT_NE(run.output().find(c.said), std::string::npos) << run.output();
        EXPECT_FALSE(folder.has("proj_AMO.vxp"));
        EXPECT_FALSE(folder.has("fake_engine_calls.txt"));
    }
}

TEST(DriverProgram, AProjectWithAGroupStructureIsRefusedByItsOneTrueMessage) {
    ScratchFolder folder;
    folder.write("demo.geo", GEO);
    folder.write("demo.vxp", std::string(VXP) + "  [[Structure]]\n    NbGroups=1\n"
                                                "    Group={\n      \"A\"\n      \"B\"\n"
                                                "      \"C\"\n    }\n");
    folder.write("batch.txt", batchOf(20));
    const RunResult r = runBody({"batch.txt"}, "x");
    EXPECT_EQ(r.status, EXIT_INPUTS_REFUSED);
    const std::string refused = "A genetic structure is defined in the .vxp file. TARSEL 2 can "
                                "not handle it. Please remove it !\n";
    EXPECT_TRUE(
        in_order(r.out, {refused, RULE + "Problem encountered when checking input files\n"}))
        << r.out;
    EXPECT_EQ(r.out.find(refused), r.out.rfind(refused)) << r.out; // said once
    EXPECT_EQ(r.out.find("The name of the populations"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Or the order"), std::string::npos) << r.out;
    EXPECT_FALSE(folder.has("proj_AMO.vxp"));
}

namespace {

// Every file under the folder (its path within it) with its bytes.
std::map<std::string, std::string> contentsOf(const ScratchFolder& folder) {
    std::map<std::string, std::string> found;
    const fs::path root = folder.dir().path();
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        found[name] = e.is_regular_file() && !e.is_symlink() ? read_file(e.path().string()) : "?";
    }
    return found;
}

const std::string FOLDER_IN_USE =
    RULE +
    "Another run of TARSEL2 holds this folder (through its lock file .tarsel2_run_lock): this "
    "run does not start, and changes nothing in it !\n" +
    RULE +
    "TARSEL2 can not run in this folder while another run of TARSEL2 uses it\n"
    "Wait until that run has ended, or run in another folder\n"
    "Enter any character to end\n";

// Starts a search of the demo inputs in the folder whose engine program of
// the name hangs; whether the program came to hang (the search then waits).
bool startHangingSearch(std::unique_ptr<StartedProgram>& run, const DriverBesideFakeEngines& driver,
                        const ScratchFolder& folder, const std::string& program) {
    writeDemoInputs(folder);
    folder.write("fake_engine_plan.txt", "files sums\nhang_program " + program + "\n");
    folder.write("batch.txt", batchOf(20));
    run = std::make_unique<StartedProgram>(driver.program(), std::vector<std::string>{"batch.txt"},
                                           folder.dir().path().string(), "x\n");
    return eventually([&] {
        return folder.read("fake_engine_calls.txt").find("hangs " + program) != std::string::npos;
    });
}

} // namespace

TEST(DriverProgram, ASecondDriverInTheFolderOfARunningOneIsRefusedAndTouchesNothing) {
    // The first driver waits for its hanging first engine run; a second one
    // started in the same folder ends at once, and every file of the folder,
    // the logs of the first among them, stays as it was.
    const DriverBesideFakeEngines driver;
    ScratchFolder folder;
    std::unique_ptr<StartedProgram> started;
    ASSERT_TRUE(startHangingSearch(started, driver, folder, "varncore35_first"))
        << started->output();
    StartedProgram& first = *started;
    const std::map<std::string, std::string> before = contentsOf(folder);
    const RunResult second = runProgram(folder, "batch.txt", "x\n", driver.program());
    EXPECT_EQ(second.status, EXIT_FOLDER_IN_USE);
    EXPECT_EQ(second.out, FOLDER_IN_USE);
    EXPECT_EQ(contentsOf(folder), before);
    EXPECT_FALSE(first.ended());

    // Once the first has ended, the folder takes a run again.
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), EXIT_STOPPED) << first.output();
    folder.write("fake_engine_plan.txt", "files sums\n");
    EXPECT_EQ(runProgram(folder, "batch.txt", "x\n", driver.program()).status, EXIT_SEARCH_RAN);
}

TEST(DriverProgram, ARefusedDriverInSimulationModeEndsWithoutWaitingForAKey) {
    // Another run holds the folder (the test takes its lock); the batch file
    // asks for simulation mode and no key ever comes: the refused run ends
    // at once with status 7, as every end in simulation mode does, and
    // touches nothing.
    ScratchFolder folder;
    writeDemoInputs(folder);
    folder.write("batch.txt", batchOf(20) + "SIMULATIONS 1\n");
    const int lock =
        ::open(folder.dir().file(".tarsel2_run_lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const std::map<std::string, std::string> before = contentsOf(folder);
    StartOptions options;
    options.input_never_given = true;
    StartedProgram run(GROUPING_PROGRAM, {"batch.txt"}, folder.dir().path().string(), "", options);
    if (!eventually([&] { return run.ended(); })) {
        run.signal(SIGKILL);
        ::close(lock);
        FAIL() << "the refused run waits for a key:\n" << run.output();
    }
    EXPECT_EQ(run.wait(), EXIT_FOLDER_IN_USE);
    std::string expected = FOLDER_IN_USE;
    expected.erase(expected.find("Enter any character to end\n"));
    EXPECT_EQ(run.output(), expected);
    EXPECT_EQ(contentsOf(folder), before);
    ::close(lock);
}

TEST(DriverProgram, SomethingElseUnderTheLockNameStopsTheRunBeforeItWritesAnything) {
    const TempDir outside;
    write_file(outside.file("target"), "outside\n");
    struct Case {
        const char* what;
        void (*make)(const ScratchFolder&, const TempDir&);
    };
    const Case cases[] = {
        {"a link",
         [](const ScratchFolder& f, const TempDir& o) {
             fs::create_symlink(o.file("target"), f.dir().path() / ".tarsel2_run_lock");
         }},
        {"a folder",
         [](const ScratchFolder& f, const TempDir&) {
             fs::create_directory(f.dir().path() / ".tarsel2_run_lock");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", batchOf(20));
        c.make(folder, outside);
        const std::map<std::string, std::string> before = contentsOf(folder);
        const RunResult r = runProgram(folder, "batch.txt", "x\n");
        EXPECT_EQ(r.status, EXIT_FOLDER_IN_USE) << r.out;
        EXPECT_EQ(r.out, RULE +
                             "The file .tarsel2_run_lock in the working directory is no lock "
                             "file of TARSEL2 (a link, a folder or a device stands under its "
                             "name): this run does not start. Rename or remove it, or run in "
                             "another directory !\n" +
                             RULE + "TARSEL2 can not run properly\nEnter any character to end\n");
        EXPECT_EQ(contentsOf(folder), before);
    }
    EXPECT_EQ(read_file(outside.file("target")), "outside\n");
}

TEST(DriverProgram, TwoDriversAtOnceInOneFolderNeverEndWithTheOtherRunsResults) {
    // Two drivers started at once, for several rounds, on one project and on
    // two: each ends with its search run and its own results in place (the
    // one that ends last, when both run), or refused without touching
    // anything while the other runs. The runs tell themselves apart by their
    // number of annealing steps (in the long log) and by their project (at
    // the head of the final project).
    const DriverBesideFakeEngines driver;
    const std::string other_vxp = std::string("# the other project\n") + VXP;
    for (const bool two_projects : {false, true}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(two_projects ? "two projects" : "one project") + ", round " +
                         std::to_string(round));
            ScratchFolder folder;
            writeDemoInputs(folder);
            folder.write("other.geo", GEO);
            folder.write("other.vxp", other_vxp);
            folder.write("batch1.txt", batchOf(20));
            std::string batch2 = batchOf(30);
            if (two_projects) {
                batch2.replace(batch2.find("demo"), 4, "other");
            }
            folder.write("batch2.txt", batch2);
            StartedProgram one(driver.program(), {"batch1.txt"}, folder.dir().path().string(),
                               "x\n");
            StartedProgram two(driver.program(), {"batch2.txt"}, folder.dir().path().string(),
                               "x\n");
            // The order in which they end.
            std::vector<int> ends;
            ASSERT_TRUE(eventually([&] {
                for (const int d : {1, 2}) {
                    StartedProgram& p = d == 1 ? one : two;
                    if (std::find(ends.begin(), ends.end(), d) == ends.end() && p.ended()) {
                        ends.push_back(d);
                    }
                }
                return ends.size() == 2;
            }));
            const int status[3] = {0, one.wait(), two.wait()};
            const std::string out[3] = {"", one.output(), two.output()};
            int last_ran = 0;
            for (const int d : ends) {
                EXPECT_TRUE(status[d] == EXIT_SEARCH_RAN || status[d] == EXIT_FOLDER_IN_USE)
                    << d << ": " << out[d];
                if (status[d] == EXIT_FOLDER_IN_USE) {
                    EXPECT_EQ(out[d], FOLDER_IN_USE);
                } else {
                    last_ran = d;
                }
            }
            ASSERT_NE(last_ran, 0) << "neither run: " << out[1] << out[2];
            std::string steps_line = "Number of steps in SA process";
            steps_line.resize(36, ' '); // the width of the labels of the search header
            steps_line += std::string("=  ") + (last_ran == 1 ? "20" : "30") + "\n";
            EXPECT_NE(folder.read("TARSEL2.log").find(steps_line), std::string::npos);
            const std::string project = two_projects && last_ran == 2 ? other_vxp : VXP;
            EXPECT_EQ(folder.read("TARSEL2_finaltruct_geo.vxp").rfind(project, 0), 0u);
            EXPECT_EQ(folder.read("TARSEL2_finaltruct_nogeo.vxp").rfind(project, 0), 0u);
            EXPECT_NE(folder.read("TARSEL2_short.log").find("NOGeo"), std::string::npos);
            for (const char* name : WORK_NAMES) {
                EXPECT_FALSE(folder.has(name)) << name;
            }
            EXPECT_EQ(temporaryFilesOf(folder), std::vector<std::string>{});
        }
    }
}

TEST(DriverProgram, UnderAUmaskWithoutTheOwnersWriteBitARunWritesItsFiles) {
    // As a user who is not root (the files' modes then bind), with a umask
    // that leaves the owner no write right on a new file: every file is
    // written through the descriptor that created it.
    for (const int mask : {0222, 0277}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const DriverBesideFakeEngines driver;
        openToNobody(driver.engines.folder(), false);
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", batchOf(20));
        openToNobody(folder.dir().path(), true);
        openToNobody(folder.dir().path() / "sums", false);
        StartOptions options;
        options.umask = mask;
        options.unprivileged = true;
        StartedProgram run(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n",
                           options);
        EXPECT_EQ(run.wait(), EXIT_SEARCH_RAN) << run.output();
        const std::string log = folder.read("TARSEL2.log");
        EXPECT_EQ(log.rfind(LOG_BANNER, 0), 0u);
        EXPECT_NE(log.find("Final configuration of groups (no geo)"), std::string::npos) << log;
        EXPECT_NE(folder.read("TARSEL2_short.log").find("NOGeo"), std::string::npos);
        EXPECT_EQ(folder.read("TARSEL2_finaltruct_geo.vxp").rfind(VXP, 0), 0u);
        EXPECT_TRUE(folder.has("TARSEL2_results_nogeo.htm"));
        for (const char* name : WORK_NAMES) {
            EXPECT_FALSE(folder.has(name)) << name;
        }
        EXPECT_EQ(temporaryFilesOf(folder), std::vector<std::string>{});
        // The files keep the modes the umask gives them.
        struct stat st {};
        ASSERT_EQ(::stat(folder.dir().file("TARSEL2.log").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~static_cast<unsigned>(mask));
        // But not the lock file, which a later run opens for writing (a lock
        // kept as a record lock needs it).
        ASSERT_EQ(::stat(folder.dir().file(".tarsel2_run_lock").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & (S_IRUSR | S_IWUSR), static_cast<unsigned>(S_IRUSR | S_IWUSR));
    }
}

TEST(DriverProgram, TheEngineInheritsNoDescriptorOfTheDriver) {
    // The driver's logs, its lock and the files it reads are all open while
    // it runs the engine; none of them reaches an engine program, nor a
    // descriptor that the driver was started with (7, and 3 just above the
    // standard streams), as a caller waiting on a pipe leaves one open.
    for (const int started_with : {-1, 3, 7}) {
        SCOPED_TRACE("driver started with descriptor " + std::to_string(started_with));
        const DriverBesideFakeEngines driver;
        ScratchFolder folder;
        writeDemoInputs(folder);
        folder.write("batch.txt", batchOf(20));
        StartOptions options;
        options.open_descriptor = started_with;
        StartedProgram run(driver.program(), {"batch.txt"}, folder.dir().path().string(), "x\n",
                           options);
        EXPECT_EQ(run.wait(), EXIT_SEARCH_RAN) << run.output();
        int calls = 0;
        for (const std::string& line : split_lines(folder.read("fake_engine_calls.txt"))) {
            if (line.rfind("inherited ", 0) == 0) {
                EXPECT_EQ(line, "inherited none");
                ++calls;
            }
        }
        EXPECT_EQ(calls, 3); // the first run and the two final runs
    }
}

TEST(DriverProgram, AUsersFileUnderAWorkNameThatTheStoppedEngineDoesNotWriteStays) {
    // While the final engine run hangs, a user writes files under work names
    // that this engine program does not write (the first run's marker and a
    // sums file): when a signal stops the run, they are not taken for the
    // stopped engine's and stay as the user wrote them.
    const DriverBesideFakeEngines driver;
    ScratchFolder folder;
    std::unique_ptr<StartedProgram> started;
    ASSERT_TRUE(startHangingSearch(started, driver, folder, "varncore35_final"))
        << started->output();
    StartedProgram& run = *started;
    const char* const users[] = {"compfinished", "SSDWI_forTARSEL.txt"};
    for (const char* name : users) {
        folder.write(name, std::string("the user's own ") + name + "\n");
    }
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait(), EXIT_STOPPED) << run.output();
    for (const char* name : users) {
        EXPECT_EQ(folder.read(name), std::string("the user's own ") + name + "\n") << name;
    }
    EXPECT_FALSE(workFileIsFree("compfinished")); // not entered as a file of a run
    EXPECT_FALSE(folder.has("proj_AMO.vxp"));
}
