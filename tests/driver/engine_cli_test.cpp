// Runs the engine programs as a user or the grouping driver starts them, in a
// fresh folder, and checks the files they leave and their exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char* kProject =
    "[Profile]\n  Title=\"T\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
    "  LocusSeparator=NONE\n[Data]\n"
    "  [[Samples]]\n    SampleName=\"A\"\n    SampleSize=2\n    SampleData= {\n"
    "      h1 2 ACGT\n    }\n";
// With the keys that molecular diversity of sequences reads (the three
// weights and the level of missing data), whose absence the log says, so
// that the runs' logs hold no warning of their own.
const char* kSettings = "[Setting for Calculations]\r\nTaskNumber=2\r\nXMLOutput=0\r\n"
                        "NumPermutPopDiff=100000\r\nNumberOfDemesForFDist2=100\r\n"
                        "DeletionWeight=1\r\nTransitionWeight=1\r\nTranversionWeight=1\r\n"
                        "AllowedLevelOfMissingData=0.05\r\nComputeTheta=15\r\n";

// What a run of proj.vxp leaves in its result folder (HTML output): the lock
// file that the run held the folder by, the log, the result document, the
// tree-menu data and the two pages.
const std::vector<std::string> kRunFiles = {
    ".varnex_result_lock", "Varnex_log.txt", "proj.htm", "proj.js",
    "proj_main.htm",       "proj_tree.htm"};

// The project with `lines` at the end of its profile, where the reader
// passes over a line that names no keyword.
std::string project_with_profile_lines(const std::string& lines) {
    std::string text(kProject);
    return text.insert(text.find("[Data]\n"), lines);
}

void make_project(const TempDir& dir) {
    fs::create_directories(dir.path() / "data");
    fs::create_directories(dir.path() / "conf");
    write_file(dir.file("data/proj.vxp"), kProject);
    write_file(dir.file("conf/a.vxs"), kSettings);
}

} // namespace

TEST(EngineCommandLine, RunsAProjectNamedOnTheCommandLine) {
    TempDir dir;
    make_project(dir);
    const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp conf/a.vxs");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Varncore terminated gracefully\n"), std::string::npos);

    const std::vector<std::string> run_list = split_lines(read_file(dir.file("vxl_run.txt")));
    ASSERT_EQ(run_list.size(), 6u);
    EXPECT_EQ(run_list[0], dir.path().string());
    EXPECT_EQ(run_list[1], "use_interf_settings");
    EXPECT_EQ(run_list[2], "data/proj.vxp");
    EXPECT_EQ(run_list[3], "0");
    EXPECT_EQ(run_list[4], "0");
    EXPECT_EQ(run_list[5], "end");

    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings); // byte for byte, CRs kept
    const std::vector<std::string> ini = split_lines(read_file(dir.file("varnex.ini")));
    ASSERT_EQ(ini.size(), 23u);
    EXPECT_EQ(ini[0], "false");
    EXPECT_EQ(ini[4], "Web browser");
    EXPECT_EQ(ini[6], program("varncore35_first"));
    EXPECT_EQ(ini[7], "Rcmd");
    EXPECT_EQ(ini[8], dir.path().string());
    EXPECT_EQ(ini[21], "false");
    EXPECT_EQ(ini[22], "");

    const std::vector<std::string> log =
        split_lines(read_file(dir.file("data/proj.res/Varnex_log.txt")));
    ASSERT_GE(log.size(), 8u);
    EXPECT_EQ(log[0], "Log file path: data/proj.res/Varnex_log.txt");
    EXPECT_EQ(log[1], "Core Routine Directory: " + dir.path().string() + "/");
    EXPECT_EQ(log[2].rfind("Random number generator initialized with lidum=-", 0), 0u);
    EXPECT_EQ(log[3], "Reading project profile section...");
    EXPECT_EQ(log[4], "done !");
    EXPECT_EQ(log[5], "Opening next project...");
    EXPECT_EQ(log[6], "data/proj.vxp");
    EXPECT_EQ(log.back(), "Successful run of data/proj.vxp");
    EXPECT_EQ(read_file(dir.file("compfinished")), "true\n");
    EXPECT_EQ(names_in(dir.file("data/proj.res")), kRunFiles)
        << "the cleaned copies and their folder are gone";
}

TEST(EngineCommandLine, EachBuildWritesItsOwnMarker) {
    const std::pair<const char*, const char*> builds[] = {
        {"varncore35_first", "compfinished"},
        {"varncore35_final", "compfinished_final"},
        {"varncore35_final_nogeo", "compfinished_final_nogeo"}};
    for (const auto& [prog, marker] : builds) {
        TempDir dir;
        make_project(dir);
        EXPECT_EQ(run_in(dir, prog, "data/proj.vxp conf/a.vxs").status, 0) << prog;
        EXPECT_EQ(read_file(dir.file(marker)), "true\n") << prog;
        for (const auto& other : builds) {
            if (std::string(other.second) != marker) {
                EXPECT_FALSE(fs::exists(dir.file(other.second))) << prog;
            }
        }
    }
}

TEST(EngineCommandLine, HelpPrintsTheUsageAndWritesNothing) {
    TempDir dir;
    make_project(dir);
    const RunResult r = run_in(dir, "varncore35_final", "data/proj.vxp -HELP conf/a.vxs");
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> usage = split_lines(r.out);
    ASSERT_EQ(usage.size(), 37u);
    EXPECT_EQ(usage[1], "                             VARNCORE (24.02.10)");
    EXPECT_EQ(usage[21], "  a specific setting file for the computations ");
    EXPECT_EQ(usage[36], "");
    EXPECT_FALSE(fs::exists(dir.file("vxl_run.txt")));
    EXPECT_FALSE(fs::exists(dir.file("varnex.ini")));
    EXPECT_FALSE(fs::exists(dir.file("compfinished_final")));
}

TEST(EngineCommandLine, EarlyExitsAreFailuresWithoutMarker) {
    {
        TempDir dir; // no arguments, no run list
        const RunResult r = run_in(dir, "varncore35_first", "");
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out.rfind(
                      "The necessary file 'vxl_run.txt' does not exist, aborting varncore\n\n", 0),
                  0u);
        EXPECT_FALSE(fs::exists(dir.file("compfinished")));
    }
    {
        TempDir dir; // a project that does not exist
        const RunResult r = run_in(dir, "varncore35_first", "missing.vxp");
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(
            r.out.rfind("Project file 'missing.vxp' does not exist, aborting varncore\n\n", 0), 0u);
        EXPECT_TRUE(fs::exists(dir.file("vxl_run.txt"))); // written before the check
        EXPECT_FALSE(fs::exists(dir.file("varnex.ini")));
        EXPECT_FALSE(fs::exists(dir.file("compfinished")));
    }
    {
        TempDir dir; // a settings file that does not exist
        make_project(dir);
        const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp conf/none.vxs");
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out.rfind(
                      "The setting file 'conf/none.vxs' does not exist, aborting varncore\n\n", 0),
                  0u);
        EXPECT_FALSE(fs::exists(dir.file("compfinished")));
    }
}

TEST(EngineCommandLine, SettingsFileReachedByAnotherPathIsNotCopiedOntoItself) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    EXPECT_EQ(run_in(dir, "varncore35_first", "data/proj.vxp ./vxl_run.vxs").status, 0);
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings);
    fs::create_directories(dir.path() / "sub");
    EXPECT_EQ(run_in(dir, "varncore35_first", "data/proj.vxp sub/../vxl_run.vxs").status, 0);
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings);
}

TEST(EngineCommandLine, FileArgumentsAreMatchedByContainmentAndSwitchesWhole) {
    TempDir dir;
    write_file(dir.file("TEST.VXP"), kProject);
    write_file(dir.file("a.vxs.old"), kSettings);
    const RunResult r = run_in(dir, "varncore35_first", "TEST.VXP a.vxs.old RUN_Silent");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Running varncore in silent mode ...\n", 0), 0u);
    EXPECT_EQ(split_lines(read_file(dir.file("vxl_run.txt")))[2], "TEST.VXP");
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings);

    // Names that merely hold a switch are file names: the project runs, not
    // silently, and no usage text is printed.
    for (const char* name : {"my-help.vxp", "no_run_silent.vxp"}) {
        SCOPED_TRACE(name);
        write_file(dir.file(name), kProject);
        const RunResult named = run_in(dir, "varncore35_first", std::string(name) + " a.vxs.old");
        EXPECT_EQ(named.status, 0);
        EXPECT_FALSE(contains(named.out, "silent mode")) << named.out;
        EXPECT_FALSE(contains(named.out, "Usage:")) << named.out;
        EXPECT_EQ(split_lines(read_file(dir.file("vxl_run.txt")))[2], name);
        EXPECT_TRUE(fs::exists(
            dir.file(std::string(name).substr(0, std::strlen(name) - 4) + ".res/Varnex_log.txt")));
    }
}

TEST(EngineCommandLine, AnArgumentHoldingALineBreakIsRefused) {
    // Written into the run list, the second line would be a project of its own.
    const char* const arguments[] = {
        "\"$(printf 'a.vxp\\nb.vxp')\"",
        "\"$(printf 'a.vxp\\rb.vxp')\"",
        "a.vxp \"$(printf 's.vxs\\nend')\"",
    };
    for (const char* argument : arguments) {
        SCOPED_TRACE(argument);
        TempDir dir;
        write_file(dir.file("a.vxp"), kProject);
        write_file(dir.file("b.vxp"), kProject);
        write_file(dir.file("s.vxs"), kSettings);
        const RunResult r = run_in(dir, "varncore35_first", argument);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.out, "holds a line break")) << r.out;
        EXPECT_FALSE(fs::exists(dir.file("vxl_run.txt")));
        EXPECT_FALSE(fs::exists(dir.file("a.res")));
        EXPECT_FALSE(fs::exists(dir.file("b.res")));
        EXPECT_FALSE(fs::exists(dir.file("compfinished")));
    }
}

TEST(EngineCommandLine, ARunListThatIsNoFileRunsNothing) {
    TempDir dir;
    fs::create_directory(dir.file("vxl_run.txt"));
    const RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out.rfind(
            "The necessary file 'vxl_run.txt' is not a readable file, aborting varncore\n\n", 0),
        0u)
        << r.out;
    EXPECT_FALSE(fs::exists(dir.file("compfinished")));
    EXPECT_FALSE(fs::exists(dir.file("varnex.ini")));
}

TEST(EngineCommandLine, ExternNamesNeverTouchTheUsersFiles) {
    TempDir dir;
    make_project(dir);
    // Lines that name external files for the cleaner to copy; the reader
    // takes them for no keyword, so the project still reads.
    const std::string project =
        project_with_profile_lines("  x= EXTERN \"../proj.vxp\"\n  y= EXTERN \"proj.vxp\"\n");
    write_file(dir.file("data/proj.vxp"), project);
    write_file(dir.file("proj.vxp"), "the user's other project\n");
    EXPECT_EQ(run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs").status, 0);
    EXPECT_EQ(read_file(dir.file("proj.vxp")), "the user's other project\n");
    EXPECT_EQ(read_file(dir.file("data/proj.vxp")), project);
}

TEST(EngineCommandLine, ExternalSampleDataAreReadFromTheirCleanedCopies) {
    // One sample's data beside the project (a relative name), the other's
    // elsewhere (an absolute name); the run reads both and leaves them as
    // they were.
    TempDir dir;
    make_project(dir);
    fs::create_directories(dir.path() / "elsewhere");
    write_file(dir.file("data/a.dat"), "h1\t2\tACGT # two copies\n");
    write_file(dir.file("elsewhere/b.dat"), "h1 1\n");
    const std::string project =
        "[Profile]\n  Title=\"T\"\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n"
        "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n  [[Samples]]\n"
        "    SampleName=\"A\"\n    SampleSize=2\n    SampleData= EXTERN \"a.dat\"\n"
        "    SampleName=\"B\"\n    SampleSize=1\n    SampleData= EXTERN \"" +
        dir.file("elsewhere/b.dat") + "\"\n";
    write_file(dir.file("data/proj.vxp"), project);
    EXPECT_EQ(run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs").status, 0);
    const std::string log = read_file(dir.file("data/proj.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "\tReading sample data for population \"A\" in external "
                              "file\"a.dat\"\n"))
        << log;
    EXPECT_TRUE(contains(log, "\tReading sample data for population \"B\" in external file\""))
        << log;
    EXPECT_FALSE(contains(log, "#[ERROR")) << log;
    EXPECT_TRUE(contains(log, "Successful run of data/proj.vxp\n")) << log;
    EXPECT_EQ(read_file(dir.file("data/a.dat")), "h1\t2\tACGT # two copies\n");
    EXPECT_EQ(names_in(dir.file("data/proj.res")), kRunFiles);
}

TEST(RunList, UnreadableProjectEndsTheBatchAsAFailure) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    write_file(dir.file("glbstreams.txt"), dir.prefix() + "\n_HARDY_WEINBERG_\n");
    write_file(dir.file("vxl_run.txt"),
               dir.prefix() + "\ndefault\ndata/proj.vxp\n0\n0\nEnd\ndata/proj.vxp\n0\n0\nend\n");
    const RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");
    EXPECT_EQ(read_file(dir.file("compfinished")), "true\n");
    // The batch files were closed, so their header reached the disk.
    EXPECT_NE(read_file(dir.file("hw.sum")).find("Hardy-Weinberg equilibrium indices"),
              std::string::npos);
}

TEST(RunList, EachProjectThatCouldNotBeRunIsNamedOnStandardErrorOnce) {
    // Two projects refused by their reader around one run whole, then a
    // missing project that ends the batch: one line for each refused
    // project, naming it and the log that says why, none for the one run,
    // and the missing one named once, by the end of the batch.
    TempDir dir;
    make_project(dir);
    std::string refused(kProject);
    refused.replace(refused.find("[[Samples]]"), 11, "[[Sampels]]");
    write_file(dir.file("data/refused.vxp"), refused);
    std::string unread(kProject);
    unread.replace(unread.find("NbSamples=1"), 11, "NbSamples=x");
    write_file(dir.file("data/unread.vxp"), unread);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    write_file(dir.file("vxl_run.txt"), "\ndefault\ndata/refused.vxp\n0\n0\ndata/proj.vxp\n0\n0\n"
                                        "data/unread.vxp\n0\n0\ndata/missing.vxp\n0\n0\nend\n");
    RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Project 'data/refused.vxp' could not be run: its log "
                     "'data/refused.res/Varnex_log.txt' says why\n"
                     "Project 'data/unread.vxp' could not be run: its log "
                     "'data/unread.res/Varnex_log.txt' says why\n"
                     "Project file 'data/missing.vxp' could not be opened; the batch ends here: "
                     "the projects listed after it in the run list were not run\n");
    EXPECT_TRUE(contains(read_file(dir.file("data/proj.res/Varnex_log.txt")),
                         "Successful run of data/proj.vxp"));
    EXPECT_TRUE(contains(read_file(dir.file("data/refused.res/Varnex_log.txt")),
                         "Error during run of data/refused.vxp"));

    // Named on the command line, the refused project gets its line too;
    // the console says what it always says.
    TempDir fresh;
    make_project(fresh);
    write_file(fresh.file("data/refused.vxp"), refused);
    r = run_in(fresh, "varncore35_final", "data/refused.vxp conf/a.vxs");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Project 'data/refused.vxp' could not be run: its log "
                     "'data/refused.res/Varnex_log.txt' says why\n");
    EXPECT_TRUE(contains(r.out, "Opening Project...")) << r.out;
    EXPECT_TRUE(contains(r.out, "Varncore terminated gracefully")) << r.out;
}

TEST(RunList, TheLineThatAReaderRefusedFollowsTheNameOfItsProjectOnly) {
    // A project whose sample name stands in no quotes (line 9), then one
    // refused for a misspelt header: the first project's line is said under
    // its name, and the second, whose reader refused no line, gets none.
    TempDir dir;
    make_project(dir);
    std::string unquoted(kProject);
    unquoted.replace(unquoted.find("SampleName=\"A\""), 14, "SampleName=A");
    write_file(dir.file("data/unquoted.vxp"), unquoted);
    std::string refused(kProject);
    refused.replace(refused.find("[[Samples]]"), 11, "[[Sampels]]");
    write_file(dir.file("data/refused.vxp"), refused);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    write_file(dir.file("vxl_run.txt"),
               "\ndefault\ndata/unquoted.vxp\n0\n0\ndata/refused.vxp\n0\n0\nend\n");
    const RunResult r = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Project 'data/unquoted.vxp' could not be run: its log "
                     "'data/unquoted.res/Varnex_log.txt' says why\n"
                     "\tProject file, Line #9 : SampleName=A gives a text without quotes: write "
                     "SampleName=\"A\"\n"
                     "Project 'data/refused.vxp' could not be run: its log "
                     "'data/refused.res/Varnex_log.txt' says why\n");
}

TEST(RunList, LongLinesAreReadWhole) {
    TempDir dir;
    const std::string folder =
        std::string(120, 'f') + "/" + std::string(120, 'g') + "/" + std::string(120, 'h');
    fs::create_directories(dir.path() / folder);
    const std::string project = folder + "/proj.vxp";
    write_file(dir.file(project), kProject);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    write_file(dir.file("vxl_run.txt"), "\nuse_interf_settings\n" + project + "\n0\n0\nend\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 0);
    const std::string log = read_file(dir.file(folder + "/proj.res/Varnex_log.txt"));
    EXPECT_NE(log.find("Successful run of " + project), std::string::npos);
}

TEST(RunList, AssociatedSettingsAreCheckedPerProject) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("data/proj.vxs"), kSettings);
    write_file(dir.file("data/other.vxp"), kProject); // no associated settings file
    write_file(dir.file("vxl_run.txt"),
               "\nuse_ass_settings\ndata/proj.vxp\n0\n0\ndata/other.vxp\n0\n0\nend\n");
    const RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 2); // the second project has no settings
    EXPECT_NE(
        read_file(dir.file("data/proj.res/Varnex_log.txt")).find("Successful run of data/proj.vxp"),
        std::string::npos);
    EXPECT_NE(
        read_file(dir.file("data/other.res/Varnex_log.txt"))
            .find("The Core Routine did not find the associated settings:\n    data/other.vxs"),
        std::string::npos);
}

TEST(RunList, ModesAndMissingIntegerLines) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("spe.vxs"), kSettings);
    write_file(dir.file("vxl_run.txt"), "\nuse_spe_settings\nspe.vxs\ndata/proj.vxp");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 0);
    EXPECT_NE(
        read_file(dir.file("data/proj.res/Varnex_log.txt")).find("Successful run of data/proj.vxp"),
        std::string::npos);

    write_file(dir.file("vxl_run.txt"), "\nexplore\ndata/proj.vxp\n0\n0\nEND\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 0);
    EXPECT_EQ(split_lines(read_file(dir.file("vxl_pro.txt"))).front(), "T=Title;");
    EXPECT_EQ(read_file(dir.file("samples.txt")), "1\nA\n");
}

TEST(RunList, ExploreModeListsTheProjectForACallingProgram) {
    TempDir dir;
    fs::create_directories(dir.path() / "engine");
    fs::create_directories(dir.path() / "data");
    write_file(dir.file("data/groups.vxp"),
               std::string(kProject).replace(std::string(kProject).find("NbSamples=1"), 11,
                                             "NbSamples=2") +
                   "    SampleName=\"B\"\n    SampleSize=1\n    SampleData= {\n"
                   "      h1 1\n    }\n"
                   "  [[Structure]]\n    StructureName=\"g\"\n    NbGroups=1\n"
                   "    Group={ \"A\" \"B\" }\n");
    write_file(dir.file("data/bad.vxp"), "no profile here\n");
    write_file(dir.file("vxl_run.txt"),
               dir.prefix() + "engine/\nexplore\ndata/groups.vxp\n0\n0\nEND\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 0);
    const std::vector<std::string> summary = split_lines(read_file(dir.file("engine/vxl_pro.txt")));
    ASSERT_EQ(summary.size(), 19u);
    EXPECT_EQ(summary[5], "DNA=DataType;");
    EXPECT_EQ(summary[6], "NONE=LocusSeparator;");
    EXPECT_EQ(summary[17], "1e-07=EpsilonValue;");
    EXPECT_EQ(summary[18], "1e-05=FrequencyThreshold;");
    EXPECT_EQ(read_file(dir.file("samples.txt")), "2\nA\nB\n");
    EXPECT_EQ(read_file(dir.file("groups.txt")), "1\n{\nA\nB\n}\n");

    // A project that cannot be explored leaves "error" in the summary.
    write_file(dir.file("vxl_run.txt"),
               dir.prefix() + "engine/\nexplore\ndata/bad.vxp\n0\n0\nEND\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 2);
    EXPECT_EQ(read_file(dir.file("engine/vxl_pro.txt")), "error\n");
}

TEST(EngineCommandLine, InputTheReadersCannotHoldFailsTheRun) {
    // A data line longer than a line of the readers, and sample data taken
    // from a device that never ends its first line: the run fails, says
    // why, and never runs on what it could not read.
    struct Case {
        const char* name;
        std::string data;
        const char* said;
    };
    const Case cases[] = {
        {"a long line", "{\n      h2 1 " + std::string(150000, 'A') + "\n    }",
         "holds 150000 characters or more: the file is not read"},
        {"a device", "EXTERN \"/dev/zero\"", "\"/dev/zero\" is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        make_project(dir);
        std::string project(kProject);
        project += "    SampleName=\"B\"\n    SampleSize=1\n    SampleData= " + c.data + "\n";
        project.replace(project.find("NbSamples=1"), 11, "NbSamples=2");
        write_file(dir.file("data/proj.vxp"), project);
        const RunResult r = run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs");
        EXPECT_EQ(r.status, 2);
        const std::string log = read_file(dir.file("data/proj.res/Varnex_log.txt"));
        EXPECT_TRUE(contains(log, c.said)) << log;
        EXPECT_TRUE(contains(log, "Error during run of data/proj.vxp")) << log;
        EXPECT_FALSE(contains(log, "Successful run")) << log;
    }
}

TEST(RunList, AProjectThatIsNoFileIsNotOpened) {
    // A device that never ends, a folder and a pipe that nothing writes (whose
    // opening would wait for ever), in a run and in an exploration.
    for (const char* mode : {"use_interf_settings", "explore"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        fs::create_symlink("/dev/zero", dir.file("zero.vxp"));
        fs::create_directory(dir.file("folder.vxp"));
        ASSERT_EQ(::mkfifo(dir.file("pipe.vxp").c_str(), 0600), 0);
        write_file(dir.file("vxl_run.vxs"), kSettings);
        for (const char* project : {"zero.vxp", "folder.vxp", "pipe.vxp"}) {
            write_file(dir.file("vxl_run.txt"),
                       dir.prefix() + "\n" + mode + "\n" + project + "\n0\n0\nend\n");
            const RunResult r = run_in(dir, "varncore35_first", "");
            EXPECT_EQ(r.status, 2) << project;
            EXPECT_TRUE(
                contains(r.err, std::string("Project file '") + project + "' could not be opened"))
                << r.err;
        }
    }
}

TEST(RunList, AnUnknownSubsectionFailsExplorationAndTranslation) {
    // A misspelt "[[Structure]]": nothing after it can be placed, so the
    // project is not read on as if it ended there.
    TempDir dir;
    const std::string project = std::string(kProject) +
                                "  [[strtcture]]\n    StructureName=\"g\"\n    NbGroups=1\n"
                                "    Group={ \"A\" }\n";
    write_file(dir.file("p.vxp"), project);
    write_file(dir.file("out.gen"), "the user's earlier output\n");
    write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\np.vxp\n0\n0\nend\n");
    const RunResult explored = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(explored.status, 2);
    EXPECT_EQ(explored.err,
              "Project 'p.vxp' could not be explored: its log 'p.res/Varnex_log.txt' says why\n");
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");
    const std::string said = "\tThe subsection \"[[strtcture]]\" on line 14 is none that a "
                             "project holds: the project is not read further\n";
    EXPECT_TRUE(contains(read_file(dir.file("p.res/Varnex_log.txt")), said));

    write_file(dir.file("vxl_run.txt"),
               dir.prefix() + "\ntranslate\nVarnex\nGenepop\np.vxp\nout.gen\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 2);
    EXPECT_EQ(read_file(dir.file("out.gen")), "the user's earlier output\n");
    EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")), said));
}

TEST(RunList, TranslationReadsNoPipeOrDevice) {
    // A source file that is a pipe nothing writes, and a project whose
    // sample data name a device by its full path: neither is read, and the
    // translation fails.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("in.gen").c_str(), 0600), 0);
    write_file(dir.file("in.vxp"), "[Profile]\n Title=\"z\"\n NbSamples=1\n DataType=DNA\n"
                                   " GenotypicData=0\n[Data]\n [[Samples]]\n SampleName=\"a\"\n"
                                   " SampleSize=2\n SampleData= EXTERN \"/dev/zero\"\n");
    const std::pair<const char*, const char*> translations[] = {{"Genepop", "in.gen"},
                                                                {"Varnex", "in.vxp"}};
    for (const auto& [format, input] : translations) {
        SCOPED_TRACE(input);
        write_file(dir.file("vxl_run.txt"), "\ntranslate\n" + std::string(format) + "\nPhylip\n" +
                                                dir.file(input) + "\n" + dir.file("out.phy") +
                                                "\n1\n");
        const RunResult r = run_in(dir, "varncore35_first", "");
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(fs::exists(dir.file("out.phy")));
        EXPECT_TRUE(contains(read_file(dir.file("Varnex_log.txt")), "is not a regular file"));
    }
}

TEST(RunList, FailedTranslationLeavesTheOutputAsItWas) {
    // An input that is no Genepop file fails its translation: the output
    // file that was there stays as it was, no temporary file stays behind,
    // the log says so and the engine ends with a failure.
    TempDir dir;
    write_file(dir.file("in.gen"), "x\n");
    write_file(dir.file("out.phy"), "the user's earlier output\n");
    write_file(dir.file("vxl_run.txt"), "\ntranslate\nGenepop\nPhylip\n" + dir.file("in.gen") +
                                            "\n" + dir.file("out.phy") + "\n1\n");
    const RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir.file("out.phy")), "the user's earlier output\n");
    EXPECT_EQ(names_in(dir.file("")),
              (std::vector<std::string>{".varnex_run_lock", ".varnex_work_files", "Varnex_log.txt",
                                        "compfinished", "in.gen", "out.phy", "randseed.txt",
                                        "varnex.ini", "vxl_run.txt"}));
    const std::string log = read_file(dir.file("Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "could not be translated")) << log;
    EXPECT_TRUE(contains(log, "Translation of \"" + dir.file("in.gen") + "\" into \"" +
                                  dir.file("out.phy") + "\" failed: nothing was translated"))
        << log;
    EXPECT_TRUE(contains(r.err, "Translation of '" + dir.file("in.gen") + "'")) << r.err;

    // An unknown format name is a failed translation too, and so is a
    // translation into the source's own format.
    write_file(dir.file("vxl_run.txt"), "\ntranslate\nGenepop\nArlequin\n" + dir.file("in.gen") +
                                            "\n" + dir.file("out.phy") + "\n1\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 2);
    EXPECT_EQ(read_file(dir.file("out.phy")), "the user's earlier output\n");
    write_file(dir.file("vxl_run.txt"), "\ntranslate\nPhylip\nPhylip\n" + dir.file("in.gen") +
                                            "\n" + dir.file("out.phy") + "\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 2);
    EXPECT_EQ(read_file(dir.file("out.phy")), "the user's earlier output\n");
}

TEST(RunList, CrLfLineEndsAreRead) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    write_file(dir.file("vxl_run.txt"),
               dir.path().string() +
                   "\r\nuse_interf_settings\r\ndata/proj.vxp\r\n0\r\n0\r\nend\r\n");
    const RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(read_file(dir.file("data/proj.res/Varnex_log.txt")),
                         "Successful run of data/proj.vxp\n"));
}

// "glbstreams.txt" is read with LF or CR LF line ends, as the run list and
// the settings file are; a line that names no switch is said in the log.
TEST(RunList, BatchSwitchFileWithLfOrCrLfLineEnds) {
    for (const std::string end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
        TempDir dir;
        make_project(dir);
        write_file(dir.file("glbstreams.txt"), dir.prefix() + end + "_MOLECULAR_DIVERSITY_" + end +
                                                   "_MOLECULAR_DIVERSTY_" + end);
        const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp conf/a.vxs run_silent");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = split_lines(read_file(dir.file("mold_div.sum")));
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(contains(lines.back(), "\t\"A\"\t")) << lines.back();
        const std::string log = read_file(dir.file("data/proj.res/Varnex_log.txt"));
        EXPECT_TRUE(contains(log, "from function \"read_global_flags()\" : invalid data or output\n"
                                  "\tglbstreams.txt, line 3: unknown batch summary switch "
                                  "\"_MOLECULAR_DIVERSTY_\" (ignored)\n"))
            << log;
        EXPECT_TRUE(contains(r.err, "unknown batch summary switch \"_MOLECULAR_DIVERSTY_\""))
            << r.err;
    }
}

// A pipe under the name of an optional input that nothing writes: the
// batch switch file, the pre-simulated null distribution of the scan for
// loci under selection and its parameter file of simulated data sets. None
// is opened (that would wait for a writer): the log names the file, and the
// run goes on without it as without a file whose reading fails.
TEST(RunList, APipeUnderAnOptionalInputIsNotWaitedFor) {
    struct Case {
        std::string pipe;   // its name in the working folder
        std::string said;   // in the log (and on standard error for the batch switch file)
        std::string result; // a file of the result folder and its number of lines
        std::size_t lines;
        std::string unwritten; // a file that the input would have asked for, or empty
    };
    const Case cases[] = {
        {"glbstreams.txt",
         "glbstreams.txt is not a regular file (a folder, a device or a pipe): it is not read, "
         "and no batch summary file is switched on",
         "fdist2_simOut.txt", 21, ""},
        // The 20 simulated points instead of the file's: a header and 20 lines.
        {"presimulated.txt",
         "\"presimulated.txt\" is not a regular file: it is not read, and the null distribution "
         "is simulated instead",
         "fdist2_simOut.txt", 21, ""},
        // The scan itself instead of the simulated data sets: a header and 20 loci.
        {"simParamFile.txt",
         "\"simParamFile.txt\" is not a regular file: it is not read, and no simulated data "
         "sets are written",
         "fdist2_ObsOut.txt", 21, "selection_scan.res/sims.vxb"},
    };
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / "examples/selection_scan";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe);
        TempDir dir;
        fs::copy_file(example / "selection_scan.vxp", dir.path() / "selection_scan.vxp");
        write_file(dir.file("s.vxs"),
                   settings_with(read_file((example / "selection_scan.vxs").string()),
                                 {{"NumberOfSimsForFDist2", "20"},
                                  {"UseSimFileForFDist2", "1"},
                                  {"SimFileNameForFDist2", "presimulated.txt"}}));
        ASSERT_EQ(::mkfifo(dir.file(c.pipe).c_str(), 0600), 0);
        const RunResult r = run_limited_in(dir, "varncore35_final",
                                           "selection_scan.vxp s.vxs run_silent", RunLimits{60});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string log = read_file(dir.file("selection_scan.res/Varnex_log.txt"));
        EXPECT_TRUE(contains(log, "invalid data or output\n\t" + c.said + "\n")) << log;
        if (c.pipe == "glbstreams.txt") {
            EXPECT_TRUE(contains(r.err, c.said)) << r.err;
        }
        EXPECT_TRUE(contains(log, "Successful run of selection_scan.vxp")) << log;
        EXPECT_EQ(split_lines(read_file(dir.file("selection_scan.res/" + c.result))).size(),
                  c.lines);
        if (!c.unwritten.empty()) {
            EXPECT_FALSE(fs::exists(dir.file(c.unwritten))) << c.unwritten;
        }
    }
}

TEST(RunList, MissingProjectIsNamedAndTheLaterOnesAreSaidNotRun) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("data/third.vxp"), kProject);
    write_file(dir.file("vxl_run.vxs"), kSettings);
    write_file(dir.file("vxl_run.txt"), "\ndefault\ndata/proj.vxp\n0\n0\ndata/missing.vxp\n0\n0\n"
                                        "data/third.vxp\n0\n0\nend\n");
    const RunResult r = run_in(dir, "varncore35_first", "");
    EXPECT_EQ(r.status, 2);
    const std::string said = "Project file 'data/missing.vxp' could not be opened; the batch ends "
                             "here: the projects listed after it in the run list were not run";
    EXPECT_TRUE(contains(r.err, said)) << r.err;
    const std::vector<std::string> last_log =
        split_lines(read_file(dir.file("data/proj.res/Varnex_log.txt")));
    ASSERT_FALSE(last_log.empty());
    EXPECT_EQ(last_log.back(), said);
    EXPECT_FALSE(fs::exists(dir.file("data/third.res")));
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");
}

TEST(RunList, ResultFolderThatCannotBeCreatedIsSaid) {
    // A file of the user's stands where the result folder goes; no user,
    // the superuser included, can make a folder there.
    TempDir dir;
    make_project(dir);
    write_file(dir.file("data/proj.res"), "the user's file\n");
    const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp conf/a.vxs");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "The result folder 'data/proj.res/' of project 'data/proj.vxp' "
                                "could not be created"))
        << r.err;
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");
    EXPECT_EQ(read_file(dir.file("data/proj.res")), "the user's file\n");
}

TEST(RunList, MissingDefaultSettingsFileRunsNothing) {
    TempDir dir;
    make_project(dir); // and no vxl_run.vxs in the working folder
    const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "The setting file '" + dir.prefix() +
                                    "vxl_run.vxs' of project 'data/proj.vxp' does not exist: no "
                                    "project was run"))
        << r.err;
    EXPECT_TRUE(contains(read_file(dir.file("data/proj.res/Varnex_log.txt")),
                         "Core Routine did not find its settings in:\n    " + dir.prefix() +
                             "vxl_run.vxs\n"));
}

TEST(EngineCommandLine, ProjectIsNamedAsTheUserGaveIt) {
    TempDir dir;
    make_project(dir);
    const RunResult missing = run_in(dir, "varncore35_first", "demo.vxp.bak conf/a.vxs");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(
        missing.out.rfind("Project file 'demo.vxp.bak' does not exist, aborting varncore\n\n", 0),
        0u)
        << missing.out;
    // The same name, present, is the project that runs.
    write_file(dir.file("demo.vxp.bak"), kProject);
    const RunResult present = run_in(dir, "varncore35_first", "demo.vxp.bak conf/a.vxs");
    EXPECT_EQ(present.status, 0) << present.out;
    EXPECT_TRUE(contains(read_file(dir.file("demo.vxp.res/Varnex_log.txt")),
                         "Successful run of demo.vxp.bak\n"));
}

TEST(EngineCommandLine, HelpNamesTheProgramsAsInstalled) {
    for (const char* prog : {"varncore35_first", "varncore35_final", "varncore35_final_nogeo"}) {
        TempDir dir;
        const std::vector<std::string> usage = split_lines(run_in(dir, prog, "-help").out);
        ASSERT_EQ(usage.size(), 37u) << prog;
        const std::string name(prog);
        EXPECT_EQ(usage[8], "  " + name + " <project file name (*.vxp)> | <settings file (*.vxs)>");
        // The second line of the command stands under the first's arguments.
        EXPECT_EQ(usage[9], std::string(name.size() + 4, ' ') + "| run_silent");
        EXPECT_EQ(usage[29], "    " + name + " test.vxp test.vxs");
        EXPECT_EQ(usage[33], "    " + name);
    }
}

TEST(EngineCommandLine, FilesOfTheWorkingFolderThatNoRunWroteStopTheRunBeforeItStarts) {
    // A folder, then a user's file, stands under the name of each file that
    // the engine writes in the working folder in turn: the engine runs
    // nothing, says which file is in the way, and leaves it as it is.
    const char* const names[] = {"vxl_run.txt", "vxl_run.vxs", "varnex.ini", "compfinished"};
    for (const char* name : names) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(std::string(name) + (folder ? " (a folder)" : " (a file)"));
            TempDir dir;
            make_project(dir);
            if (folder) {
                fs::create_directory(dir.file(name));
            } else {
                write_file(dir.file(name), "the user's file\n");
            }
            const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp conf/a.vxs");
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(contains(r.out, std::string("The file '") + name +
                                            "' in the working folder was not written by a run "
                                            "of this program: it is left as it is."))
                << r.out;
            EXPECT_FALSE(fs::exists(dir.file("data/proj.res")));
            if (folder) {
                EXPECT_TRUE(fs::is_directory(dir.file(name)));
            } else {
                EXPECT_EQ(read_file(dir.file(name)), "the user's file\n");
            }
            if (std::string(name) != "compfinished") {
                EXPECT_FALSE(fs::exists(dir.file("compfinished")));
            }
        }
    }
}

TEST(EngineCommandLine, RunListThatCannotBeWrittenNeverRunsTheOldOne) {
    // The engine may write no byte into any file (a file-size limit of 0,
    // which binds the superuser too): the run list of the project named on
    // the command line cannot be written. The old run list, which names
    // another project, stays as it was and is not run.
    TempDir dir;
    make_project(dir);
    write_file(dir.file("old.vxp"), kProject);
    // The old run list as an earlier run of the engine wrote it.
    ASSERT_EQ(run_in(dir, "varncore35_first", "old.vxp conf/a.vxs").status, 0);
    const std::string old_list = read_file(dir.file("vxl_run.txt"));
    ASSERT_TRUE(contains(old_list, "\nold.vxp\n")) << old_list;
    fs::remove_all(dir.file("old.res"));
    fs::remove(dir.file("compfinished"));
    const RunResult r = run_writing_no_file(dir, "varncore35_first", "data/proj.vxp");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "Unable to write the run list 'vxl_run.txt'")) << r.err;
    EXPECT_EQ(read_file(dir.file("vxl_run.txt")), old_list);
    EXPECT_FALSE(fs::exists(dir.file("old.res")));
    EXPECT_FALSE(fs::exists(dir.file("data/proj.res")));
    EXPECT_FALSE(fs::exists(dir.file("compfinished")));
}

TEST(EngineCommandLine, SettingsArgumentThatCannotBeReadLeavesTheOldCopy) {
    TempDir dir;
    make_project(dir);
    // The old copy, as an earlier run made it.
    ASSERT_EQ(run_in(dir, "varncore35_first", "data/proj.vxp conf/a.vxs").status, 0);
    fs::remove_all(dir.file("data/proj.res"));
    fs::remove(dir.file("compfinished"));
    fs::create_directory(dir.file("dir.vxs")); // opens like a file, reads like none
    const RunResult r = run_in(dir, "varncore35_first", "data/proj.vxp dir.vxs");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "The setting file 'dir.vxs' cannot be read, aborting varncore"))
        << r.err;
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings);
    EXPECT_FALSE(fs::exists(dir.file("data/proj.res")));
    EXPECT_FALSE(fs::exists(dir.file("compfinished")));

    // A device is never read (it would never end).
    fs::create_symlink("/dev/zero", dir.file("zero.vxs"));
    const RunResult device = run_in(dir, "varncore35_first", "data/proj.vxp zero.vxs");
    EXPECT_EQ(device.status, 1);
    EXPECT_TRUE(contains(device.err, "The setting file 'zero.vxs' cannot be read")) << device.err;
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings);

    // An empty settings file is a settings file: copied, without a word.
    write_file(dir.file("empty.vxs"), "");
    const RunResult empty = run_in(dir, "varncore35_first", "data/proj.vxp empty.vxs");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.err, "");
    EXPECT_FALSE(contains(empty.out, "Unable")) << empty.out;
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), "");
}

TEST(EngineCommandLine, CleanedCopiesNeverMeetTheRunsFiles) {
    // External files named like the run's log and its result document, and
    // a result document of an earlier run in the result folder: the run
    // keeps its log and writes its document anew, and the files of the
    // user's stay as they were.
    TempDir dir;
    make_project(dir);
    const std::string project = project_with_profile_lines("  x= EXTERN \"Varnex_log.txt\"\n"
                                                           "  y= EXTERN \"proj.htm\"\n");
    write_file(dir.file("data/proj.vxp"), project);
    write_file(dir.file("data/Varnex_log.txt"), "data named like the log\n");
    write_file(dir.file("data/proj.htm"), "data named like the result document\n");
    fs::create_directories(dir.path() / "data/proj.res");
    write_file(dir.file("data/proj.res/proj.htm"), "the result document\n");
    const RunResult r = run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs");
    EXPECT_EQ(r.status, 0);
    const std::string log = read_file(dir.file("data/proj.res/Varnex_log.txt"));
    EXPECT_EQ(log.rfind("Log file path: data/proj.res/Varnex_log.txt\n", 0), 0u) << log;
    EXPECT_TRUE(contains(log, "Successful run of data/proj.vxp\n")) << log;
    const std::string document = read_file(dir.file("data/proj.res/proj.htm"));
    EXPECT_TRUE(contains(document, "RUN NUMBER 1 (")) << document;
    EXPECT_FALSE(contains(document, "the result document")) << document;
    EXPECT_EQ(read_file(dir.file("data/Varnex_log.txt")), "data named like the log\n");
    EXPECT_EQ(read_file(dir.file("data/proj.htm")), "data named like the result document\n");
    EXPECT_EQ(names_in(dir.file("data/proj.res")), kRunFiles);
}

TEST(EngineCommandLine, LinksInTheResultFolderAreNeverFollowed) {
    // Links stand under the names of the log and of the cleaned copies, and
    // a file of the user's under the name of the project's copy: no file
    // outside the result folder is written, and nothing of the user's is
    // deleted.
    TempDir dir;
    make_project(dir);
    write_file(dir.file("data/proj.vxp"), project_with_profile_lines("  x= EXTERN \"s1.txt\"\n"));
    write_file(dir.file("data/s1.txt"), "h1 1 ACGT\n");
    write_file(dir.file("victim_log.txt"), "not a log\n");
    write_file(dir.file("victim_s1.txt"), "not a copy\n");
    fs::create_directories(dir.path() / "data/proj.res");
    fs::create_symlink(dir.file("victim_log.txt"), dir.file("data/proj.res/Varnex_log.txt"));
    fs::create_symlink(dir.file("victim_s1.txt"), dir.file("data/proj.res/s1.txt"));
    write_file(dir.file("data/proj.res/proj.vxp"), "the user's copy\n");
    // Links under the names of the result document and of its pages.
    const std::vector<std::string> pages = {"proj.htm", "proj.js", "proj_main.htm",
                                            "proj_tree.htm"};
    for (const std::string& page : pages) {
        write_file(dir.file("victim_" + page), "not a page\n");
        fs::create_symlink(dir.file("victim_" + page), dir.file("data/proj.res/" + page));
    }
    const RunResult r = run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.file("victim_log.txt")), "not a log\n");
    EXPECT_EQ(read_file(dir.file("victim_s1.txt")), "not a copy\n");
    EXPECT_FALSE(fs::is_symlink(dir.file("data/proj.res/Varnex_log.txt")));
    EXPECT_TRUE(contains(read_file(dir.file("data/proj.res/Varnex_log.txt")),
                         "Successful run of data/proj.vxp\n"));
    EXPECT_TRUE(fs::is_symlink(dir.file("data/proj.res/s1.txt")));
    EXPECT_EQ(read_file(dir.file("data/proj.res/proj.vxp")), "the user's copy\n");
    for (const std::string& page : pages) {
        EXPECT_EQ(read_file(dir.file("victim_" + page)), "not a page\n") << page;
        EXPECT_FALSE(fs::is_symlink(dir.file("data/proj.res/" + page))) << page;
    }
}

// The page files that the result pages load from the engine directory (the
// working directory of a project named on the command line) come from
// beside the engine program when the folder lacks them; a page file of the
// user's already there is left as it is.
TEST(EnginePageFiles, CopiedFromBesideTheProgramIntoTheEngineDirectory) {
    TempDir dir;
    make_project(dir);
    write_file(dir.file("ua.js"), "// the user's own browser detection\n");

    const RunResult r = run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs");

    EXPECT_EQ(r.status, 0);
    for (const char* page : {"ftiens4.js", "VarnexStyleSheet.xsl"}) {
        const std::string copy = read_file(dir.file(page));
        EXPECT_FALSE(copy.empty()) << page;
        EXPECT_EQ(copy, read_file(program(page))) << page;
    }
    EXPECT_EQ(read_file(dir.file("ua.js")), "// the user's own browser detection\n");
    const std::string log = read_file(dir.file("data/proj.res/Varnex_log.txt"));
    EXPECT_FALSE(contains(log, "#[WARNING")) << log;
}

// An engine program without page files beside it: the run goes on, and the
// log names the files the pages need, the engine directory and the
// program's folder.
TEST(EnginePageFiles, MissingOnesAreNamedInTheLogWithBothFolders) {
    TempDir installed;
    fs::copy_file(program("varncore35_final"), installed.path() / "varncore35_final");
    fs::permissions(installed.path() / "varncore35_final", fs::perms::owner_exec,
                    fs::perm_options::add);
    TempDir dir;
    make_project(dir);
    write_file(dir.file("ftiens4.js"), "// already there\n");

    const RunResult r = run_at(dir.path(), installed.file("varncore35_final"),
                               "data/proj.vxp conf/a.vxs run_silent");

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("ua.js")));
    const std::string log = read_file(dir.file("data/proj.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "#[WARNING # 1] from function \"varnstart()\"")) << log;
    EXPECT_TRUE(contains(log, "\tthe result pages load ua.js, VarnexStyleSheet.xsl from the "
                              "engine directory " +
                                  dir.prefix() +
                                  ", which lacks them, and they could not be "
                                  "copied there from " +
                                  installed.prefix() + ": "))
        << log;
    EXPECT_TRUE(contains(log, "Successful run of data/proj.vxp")) << log;
}
