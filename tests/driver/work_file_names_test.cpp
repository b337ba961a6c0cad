// A user's files under every work-file name of the engine (the files it
// writes in the working folder and the engine folder, the distance sums of
// the first-pass build and the result folder's folder of cleaned copies):
// after runs that succeed and runs that fail, each is found as it was. A run
// that needs the name stops before it starts, or leaves that file out, and
// says which file stood in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/work_files.h"
#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const char* kProject =
    "[Profile]\n  Title=\"T\"\n  NbSamples=3\n  DataType=DNA\n  GenotypicData=0\n"
    "  LocusSeparator=NONE\n[Data]\n  [[Samples]]\n"
    "    SampleName=\"A\"\n    SampleSize=3\n    SampleData= {\n"
    "      h1 2 ACGT\n      h2 1 ACGA\n    }\n"
    "    SampleName=\"B\"\n    SampleSize=2\n    SampleData= {\n"
    "      h1 1\n      h3 1 TCGA\n    }\n"
    "    SampleName=\"C\"\n    SampleSize=2\n    SampleData= {\n"
    "      h3 2\n    }\n"
    "  [[Structure]]\n    StructureName=\"s\"\n    NbGroups=2\n"
    "    Group={ \"A\" \"B\" }\n    Group={ \"C\" }\n";
// The AMOVA, which the first-pass build follows with its distance sums.
const char* kSettings = "[Setting for Calculations]\nTaskNumber=512\nXMLOutput=0\nHaplAMOVA=1\n"
                        "ComputeDistanceMatrixAMOVA=1\nNumPermutationsAMOVA=0\n";

// The names the engine writes in a folder of its own (relative to the
// working folder); the result folder's folder of copies is a folder.
const char* const kWorkNames[] = {
    "vxl_run.txt",
    "vxl_run.vxs",
    "varnex.ini",
    "randseed.txt",
    "compfinished",
    "compfinished_final",
    "compfinished_final_nogeo",
    "samples.txt",
    "groups.txt",
    "vxl_pro.txt",
    "nbgenecopies_forTARSEL.txt",
    "SSDWP_forTARSEL.txt",
    "SSDWI_forTARSEL.txt",
    "SSDP_forTARSEL.txt",
};

// One run of the engine in a folder that holds the project "proj.vxp" and
// the settings "a.vxs".
struct EngineRun {
    const char* what;
    const char* program;
    const char* args;
    const char* run_list; // written first as "vxl_run.txt" when not null
    bool succeeds;        // with no user's file in the way
};

const EngineRun kRuns[] = {
    {"a final run", "varncore35_final", "proj.vxp a.vxs run_silent", nullptr, true},
    {"a first-pass run with distance sums", "varncore35_first", "proj.vxp a.vxs run_silent",
     nullptr, true},
    {"a run of a project that cannot be read", "varncore35_final", "bad.vxp a.vxs run_silent",
     nullptr, false},
    {"an exploration", "varncore35_final", "run_silent", "explore\nproj.vxp\n0\n0\nend\n", true},
    {"a run list of a project that does not exist", "varncore35_final", "run_silent",
     "use_spe_settings\na.vxs\nmissing.vxp\n0\n0\nend\n", false},
};

std::string everything_said(const TempDir& dir, const RunResult& r) {
    std::string said = r.out + r.err;
    for (const char* log : {"proj.res/Varnex_log.txt", "bad.res/Varnex_log.txt"}) {
        if (fs::exists(dir.file(log))) {
            said += read_file(dir.file(log));
        }
    }
    return said;
}

} // namespace

TEST(WorkFileNames, AUsersFileUnderEveryWorkNameIsLeftAsItWas) {
    for (const char* name : kWorkNames) {
        for (const EngineRun& run : kRuns) {
            SCOPED_TRACE(std::string(name) + " with " + run.what);
            TempDir dir;
            write_file(dir.file("proj.vxp"), kProject);
            write_file(
                dir.file("bad.vxp"),
                std::string(kProject).replace(std::string(kProject).find("h2 1"), 4, "h2 -999999"));
            write_file(dir.file("a.vxs"), kSettings);
            const bool run_list_is_theirs = std::string(name) == "vxl_run.txt" && run.run_list;
            if (run.run_list != nullptr) {
                write_file(dir.file("vxl_run.txt"), dir.prefix() + "\n" + run.run_list);
            }
            const std::string users = std::string("the user's own ") + name + "\n";
            if (!run_list_is_theirs) {
                write_file(dir.file(name), users);
            }
            const RunResult r = run_in(dir, run.program, run.args);
            if (run_list_is_theirs) {
                continue; // the user's run list is the run's input
            }
            EXPECT_EQ(read_file(dir.file(name)), users);
            const std::string said = everything_said(dir, r);
            if (run.succeeds && r.status != 0) {
                // Refused: the file in the way is named.
                EXPECT_NE(said.find(name), std::string::npos) << r.status << said;
            }
            if (!run.succeeds) {
                EXPECT_NE(r.status, 0);
            }
        }
    }
}

TEST(WorkFileNames, RunsThatNeedNoneOfTheNamesSucceedBesideThem) {
    // Every name but those a final run of a project named on the command
    // line writes: the run succeeds and each file stays as it was.
    TempDir dir;
    write_file(dir.file("proj.vxp"), kProject);
    write_file(dir.file("a.vxs"), kSettings);
    std::vector<std::string> planted;
    for (const char* name : kWorkNames) {
        const std::string n(name);
        if (n != "vxl_run.txt" && n != "vxl_run.vxs" && n != "varnex.ini" &&
            n != "compfinished_final" && n != "randseed.txt") {
            write_file(dir.file(n), "the user's own " + n + "\n");
            planted.push_back(n);
        }
    }
    fs::create_directories(dir.file("proj.res/cleaned"));
    write_file(dir.file("proj.res/cleaned/proj.vxp"), "the user's copy\n");
    const RunResult r = run_in(dir, "varncore35_final", "proj.vxp a.vxs run_silent");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& n : planted) {
        EXPECT_EQ(read_file(dir.file(n)), "the user's own " + n + "\n") << n;
    }
    EXPECT_EQ(read_file(dir.file("proj.res/cleaned/proj.vxp")), "the user's copy\n");
    EXPECT_NE(read_file(dir.file("proj.res/Varnex_log.txt")).find("Successful run of proj.vxp"),
              std::string::npos);
}

TEST(WorkFileNames, ASeedRecordInTheWayIsLeftOutAndSaid) {
    TempDir dir;
    write_file(dir.file("proj.vxp"), kProject);
    write_file(dir.file("a.vxs"), kSettings);
    write_file(dir.file("randseed.txt"), "the user's seeds\n");
    const RunResult r = run_in(dir, "varncore35_final", "proj.vxp a.vxs run_silent");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir.file("randseed.txt")), "the user's seeds\n");
    EXPECT_NE(read_file(dir.file("proj.res/Varnex_log.txt"))
                  .find("The seed is not written into \"randseed.txt\": a file that no run wrote "
                        "stands there"),
              std::string::npos);
}

TEST(WorkFileNames, TheFilesOfEarlierRunsAreReplacedAsBefore) {
    // Two runs in one folder, and an exploration after them: the second
    // replaces what the first wrote.
    TempDir dir;
    write_file(dir.file("proj.vxp"), kProject);
    write_file(dir.file("a.vxs"), kSettings);
    EXPECT_EQ(run_in(dir, "varncore35_first", "proj.vxp a.vxs run_silent").status, 0);
    const std::string sums = read_file(dir.file("SSDP_forTARSEL.txt"));
    EXPECT_FALSE(sums.empty());
    EXPECT_EQ(run_in(dir, "varncore35_first", "proj.vxp a.vxs run_silent").status, 0);
    EXPECT_EQ(read_file(dir.file("SSDP_forTARSEL.txt")), sums);
    write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\nproj.vxp\n0\n0\nend\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "run_silent").status, 0);
    EXPECT_EQ(read_file(dir.file("samples.txt")), "3\nA\nB\nC\n");
    EXPECT_EQ(run_in(dir, "varncore35_first", "run_silent").status, 0);

    // Every file these runs entered bears a work name of the table that
    // keeps a translation's output off the programs' files.
    const std::vector<std::string> entries = split_lines(read_file(dir.file(WORK_FILE_REGISTER)));
    ASSERT_GT(entries.size(), 1u);
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const std::string name = entries[k].substr(entries[k].rfind('\t') + 1);
        EXPECT_NE(std::find(std::begin(kWorkFileNames), std::end(kWorkFileNames), name),
                  std::end(kWorkFileNames))
            << name;
    }
}
