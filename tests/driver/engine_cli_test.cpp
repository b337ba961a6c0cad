// Runs the engine programs as a user or the grouping driver starts them, in a
// fresh folder, and checks the files they leave and their exit statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status;
    std::string out;
};

std::string program(const std::string& name) {
    return std::string(VARNEX_BINARY_DIR) + "/" + name;
}

// Runs a program in `dir` with the given arguments; standard output is kept.
RunResult run_in(const TempDir& dir, const std::string& prog, const std::string& args) {
    const std::string out_file = dir.file(".stdout");
    const std::string command = "cd '" + dir.path().string() + "' && '" + program(prog) + "' " +
                                args + " > '" + out_file + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out_file)};
    fs::remove(out_file);
    return r;
}

const char* kProject =
    "[Profile]\n  Title=\"T\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n[Data]\n"
    "  [[Samples]]\n    SampleName=\"A\"\n    SampleSize=2\n    SampleData= {\n"
    "      h1 2 ACGT\n    }\n";
const char* kSettings = "[Setting for Calculations]\r\nTaskNumber=2\r\nXMLOutput=0\r\n";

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
    EXPECT_FALSE(fs::exists(dir.file("data/proj.res/proj.vxp"))); // the cleaned copy is gone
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

TEST(EngineCommandLine, ArgumentsAreMatchedByContainmentWithoutCase) {
    TempDir dir;
    write_file(dir.file("TEST.VXP"), kProject);
    write_file(dir.file("a.vxs.old"), kSettings);
    const RunResult r = run_in(dir, "varncore35_first", "TEST.VXP a.vxs.old x_run_silent.vxp");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Running varncore in silent mode ...\n", 0), 0u);
    EXPECT_EQ(split_lines(read_file(dir.file("vxl_run.txt")))[2], "TEST.VXP");
    EXPECT_EQ(read_file(dir.file("vxl_run.vxs")), kSettings);
}

TEST(EngineCommandLine, ExternNamesNeverTouchTheUsersFiles) {
    TempDir dir;
    make_project(dir);
    const std::string project =
        std::string(kProject) +
        "  HaplList= EXTERN \"../proj.vxp\"\n  SampleData= EXTERN \"proj.vxp\"\n";
    write_file(dir.file("data/proj.vxp"), project);
    write_file(dir.file("proj.vxp"), "the user's other project\n");
    EXPECT_EQ(run_in(dir, "varncore35_final", "data/proj.vxp conf/a.vxs").status, 0);
    EXPECT_EQ(read_file(dir.file("proj.vxp")), "the user's other project\n");
    EXPECT_EQ(read_file(dir.file("data/proj.vxp")), project);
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
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 2); // exploring is not built yet
    EXPECT_EQ(read_file(dir.file("vxl_pro.txt")), "error\n");
}

TEST(RunList, TranslateModeSaysTranslationIsNotBuilt) {
    TempDir dir;
    write_file(dir.file("in.gen"), "x\n");
    write_file(dir.file("vxl_run.txt"), "\ntranslate\nGenepop\nPhylip\n" + dir.file("in.gen") +
                                            "\n" + dir.file("out.phy") + "\n1\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "").status, 0);
    const std::string log = read_file(dir.file("Varnex_log.txt"));
    EXPECT_NE(log.find("not built yet"), std::string::npos) << log;
}
