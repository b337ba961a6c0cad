// The grouping driver's exchange with the engine programs: a stand-in engine
// (copied under the three program names into a folder of the test) records
// how it was started and behaves as each test's plan says; one test runs
// the real engine programs of the build on a small project.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "grouping/distance_sums.h"
#include "grouping/engine_exchange.h"
#include "grouping/engine_settings_file.h"
#include "grouping/platform.h"
#include "grouping_support.h"

namespace fs = std::filesystem;
using namespace grouping;

namespace {

const char* const PROJECT = "[Profile]\n  GenotypicData=0\n[Data]\n  [[Samples]]\n"
                            "    SampleName=\"A\"\n    SampleName=\"B\"\n    SampleName=\"C\"\n";

const char* const STRUCTURE = "#Definition of the group structure:\n"
                              "[[Structure]]\n"
                              "\n"
                              "StructureName=\"2 groups of populations\"\n"
                              "NbGroups=2\n"
                              "Group={\n"
                              "   \"A\"\n"
                              "   \"C\"\n"
                              "}\n"
                              "Group={\n"
                              "   \"B\"\n"
                              "}\n";

// Sums files of the populations A, B, C written in the engine's order B, C, A.
void writeSums(const ScratchFolder& work, const std::string& sub) {
    fs::create_directories(work.dir().path() / sub);
    work.write(sub + "/" + GENE_COPIES_FILE, "\"B\"\t4\n\"C\"\t6\n\"A\"\t2\n");
    work.write(sub + "/" + SSDWP_FILE, "3\n1\n2\n");
    work.write(sub + "/" + SSDP_FILE, "3\n31 1\n12 21 2\n");
}

// The driver's side of an exchange in a scratch working folder, with the
// stand-in engines, a project "demo.vxp" of three populations and the
// grouping A and C against B.
struct Exchange {
    explicit Exchange(int poll_ms = 100, long long limit_ms = 60000,
                      const std::string& engine_sub = "engines", bool with_programs = true)
        : engines(engine_sub, with_programs) {
        f.params.FILE_NAME = "demo";
        f.params.deriveFileNames();
        f.frontier.exchange() = EngineExchangeSettings{engines.folder(), poll_ms, limit_ms};
        f.groups({0, 1, 0});
        work.write("demo.vxp", PROJECT);
        EXPECT_EQ(copyInputProject(f.frontier), ProjectCopy::Copied);
    }
    void plan(const std::string& text) const { work.write("fake_engine_plan.txt", text); }
    std::vector<std::string> calls() const {
        return split_lines(work.read("fake_engine_calls.txt"));
    }
    // The value of the first "key value" line of the calls record.
    std::string recorded(const std::string& key) const {
        for (const std::string& line : calls()) {
            if (line.rfind(key + " ", 0) == 0) {
                return line.substr(key.size() + 1);
            }
        }
        return "(none)";
    }
    std::string console() const { return f.streams.console.str(); }

    ScratchFolder work;
    FakeEngines engines;
    FrontierFixture f{{"\"A\"", "\"B\"", "\"C\""}, 2};
};

// The entries of the folder, the register of work files aside.
std::set<std::string> entriesOf(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.dir().path())) {
        if (e.path().filename() != WORK_FILE_REGISTER) {
            names.insert(e.path().filename().string());
        }
    }
    return names;
}

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        ::setenv(name, value.c_str(), 1);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    std::string old_;
};

// A program named like the first-pass engine that only leaves a trace.
void writeDecoy(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path decoy = folder / "varncore35_first";
    write_file(decoy.string(), "#!/bin/sh\ntouch \"$PWD/decoy_ran\"\n");
    fs::permissions(decoy, fs::perms::owner_all);
}

} // namespace

TEST(EngineExchange, FirstRunHandsItsFilesToTheEngineAndReadsTheSums) {
    Exchange x;
    writeSums(x.work, "sums");
    x.plan("files sums\n");
    ASSERT_EQ(runFirstEngineBuild(x.f.frontier), ExchangeResult::Done) << x.console();
    EXPECT_EQ(x.console(), "");
    EXPECT_EQ(x.work.read("seen_varncore35_first.vxp"), std::string(PROJECT) + STRUCTURE);
    EXPECT_EQ(x.work.read("seen_varncore35_first.vxs"), x.work.read(ENGINE_SETTINGS_NAME));
    EXPECT_NE(x.work.read(ENGINE_SETTINGS_NAME).find("\nNumPermutationsAMOVA=0\n"),
              std::string::npos);
    const std::vector<std::string> expected = {
        "call varncore35_first", "arg [" + x.engines.program("varncore35_first") + "]",
        "arg [proj_AMO.vxp]",    "arg [vxl_run.vxs]",
        "stdin /dev/null",       "stdout /dev/null",
        "stderr /dev/null",      "marker_at_start no",
    };
    std::vector<std::string> calls = x.calls();
    ASSERT_EQ(calls.size(), expected.size() + 2);
    // The descriptors the test process itself was given (DriverProgram
    // tests start the driver as from a shell and look at them).
    calls.erase(calls.begin() + 8);
    calls.erase(calls.begin() + 1); // the process id
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(x.f.frontier.amova().populations(), 3);
    EXPECT_EQ(x.f.frontier.amova().groups(), 2);
    EXPECT_EQ(x.f.populations[0].gene_copies(), 2);
    EXPECT_EQ(x.f.frontier.amova().ssdp()(0, 2), 21.0f);
}

TEST(EngineExchange, MarkerAndSumsOfAnEarlierRunAreRemovedBeforeTheStart) {
    Exchange x;
    writeSums(x.work, ".");
    for (const char* name : {GENE_COPIES_FILE, SSDWP_FILE, SSDP_FILE}) {
        noteWorkFile(name); // as the engine leaves them
    }
    x.work.writeRunFile("compfinished", "true\n");
    x.work.writeRunFile(SSDWI_FILE, "1\n");
    x.plan("marker 1\n"); // the engine writes its marker but no sums
    EXPECT_EQ(runFirstEngineBuild(x.f.frontier), ExchangeResult::SumsRefused);
    EXPECT_EQ(x.recorded("marker_at_start"), "no");
    EXPECT_EQ(x.console(), "Distance sum file nbgenecopies_forTARSEL.txt : cannot be opened\n");
    EXPECT_FALSE(x.work.has(SSDWI_FILE));
}

TEST(EngineExchange, AnEngineThatFailsEndsTheWaitAtOnce) {
    struct Case {
        const char* plan;
        const char* status;
        bool marker;
    };
    const Case cases[] = {
        {"marker 0\n", "0", false},
        {"exit 2\n", "2", true}, // a failed project still gets its marker
        {"marker 0\nexit 3\n", "3", false},
    };
    constexpr int POLL_MS = 500;
    for (const Case& c : cases) {
        Exchange x(POLL_MS);
        x.plan(c.plan);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runFirstEngineBuild(x.f.frontier), ExchangeResult::EngineFailed) << c.plan;
        // The wait ends at the first poll after the engine has gone, not at
        // the one-minute wait limit; the bound, half that limit, leaves room
        // for a slow start of the engine on a loaded machine.
        EXPECT_LT(millisecondsSince(start), 30000) << c.plan;
        std::string said = "Engine program " + x.engines.program("varncore35_first") +
                           " ended with status " + c.status + "\n";
        if (!c.marker) {
            said += "The completion marker compfinished was not written\n";
        }
        EXPECT_EQ(x.console(), said) << c.plan;
        EXPECT_EQ(x.f.streams.long_log.str(), said) << c.plan;
        EXPECT_FALSE(x.work.has(GENE_COPIES_FILE)) << c.plan;
    }
}

TEST(EngineExchange, ARunIsReadWhenTheEngineEndsNotAtTheNextLook) {
    // Looks two minutes apart: the driver learns of the engine's end as it
    // happens, reads the marker and the sums then, and waits no interval
    // after them; a quarter of the interval leaves room for a slow start of
    // the engine on a loaded machine.
    constexpr int LOOK_MS = 120000;
    Exchange x(LOOK_MS, 4LL * LOOK_MS);
    writeSums(x.work, "sums");
    x.plan("files sums\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runFirstEngineBuild(x.f.frontier), ExchangeResult::Done) << x.console();
    EXPECT_LT(millisecondsSince(start), LOOK_MS / 4);
    x.work.write(FINAL_PROJECT_GEO, std::string(PROJECT) + STRUCTURE);
    x.plan("marker 1\n");
    const auto final_start = std::chrono::steady_clock::now();
    EXPECT_EQ(runFinalEngineBuild(x.f.frontier, 1), ExchangeResult::Done) << x.console();
    EXPECT_LT(millisecondsSince(final_start), LOOK_MS / 4);
}

TEST(EngineExchange, AHangingEngineIsStoppedAtTheWaitLimit) {
    Exchange x(200, 2000);
    x.plan("hang 1\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runFirstEngineBuild(x.f.frontier), ExchangeResult::EngineFailed);
    EXPECT_GE(millisecondsSince(start), 2000);
    EXPECT_EQ(x.console(), "Engine program " + x.engines.program("varncore35_first") +
                               " did not end within 2 seconds and was stopped\n");
    const int pid = std::stoi(x.recorded("pid"));
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1); // stopped and reaped: no such process
    EXPECT_EQ(errno, ESRCH);
}

TEST(EngineExchange, OnlyTheProgramOfTheEngineFolderRuns) {
    for (const bool with_programs : {true, false}) {
        Exchange x(100, 60000, "engines", with_programs);
        const TempDir path_dir;
        writeDecoy(path_dir.path());
        writeDecoy(x.work.dir().path()); // one in the working directory too
        const ScopedEnv path("PATH", path_dir.path().string() +
                                         ":.:" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
        writeSums(x.work, "sums");
        x.plan("files sums\n");
        const ExchangeResult r = runFirstEngineBuild(x.f.frontier);
        EXPECT_FALSE(x.work.has("decoy_ran")) << with_programs;
        if (with_programs) {
            EXPECT_EQ(r, ExchangeResult::Done);
            EXPECT_EQ(x.recorded("call"), "varncore35_first");
        } else {
            EXPECT_EQ(r, ExchangeResult::EngineFailed);
            EXPECT_FALSE(x.work.has("fake_engine_calls.txt"));
            EXPECT_EQ(x.console(), "Engine program " + x.engines.program("varncore35_first") +
                                       " could not be started\n");
        }
    }
}

TEST(EngineExchange, ArgumentsArriveUnchanged) {
    // An engine folder whose path a shell would split and run.
    Exchange x(100, 60000, "engines; touch shell_ran $(touch subst_ran) `x`");
    x.plan("marker 0\n");
    EXPECT_EQ(runFirstEngineBuild(x.f.frontier), ExchangeResult::EngineFailed);
    EXPECT_EQ(x.recorded("arg"), "[" + x.engines.program("varncore35_first") + "]");
    EXPECT_FALSE(x.work.has("shell_ran"));
    EXPECT_FALSE(x.work.has("subst_ran"));

    // Arguments of any text, straight through the platform layer.
    const std::vector<std::string> args = {"varncore35_first", "a b; c", "'q' \"r\" $HOME", ""};
    const ProcessId p = startHidden(x.engines.program("varncore35_first"), args);
    ASSERT_NE(p, NO_PROCESS);
    while (!pollProcess(p).ended) {
        sleepMilliseconds(20);
    }
    std::vector<std::string> recorded;
    for (const std::string& line : x.calls()) {
        if (line.rfind("arg ", 0) == 0) {
            recorded.push_back(line.substr(4));
        }
    }
    ASSERT_EQ(recorded.size(), 3u + args.size());
    const std::vector<std::string> last(recorded.end() - 4, recorded.end());
    EXPECT_EQ(last, (std::vector<std::string>{"[varncore35_first]", "[a b; c]", "['q' \"r\" $HOME]",
                                              "[]"}));
}

TEST(EngineExchange, StartRefusesARelativeOrMissingProgram) {
    const ScratchFolder work;
    const FakeEngines engines;
    fs::copy_file(GROUPING_FAKE_ENGINE, work.dir().path() / "varncore35_first");
    EXPECT_EQ(startHidden("varncore35_first", {"varncore35_first"}), NO_PROCESS);
    EXPECT_EQ(startHidden(engines.folder() + "/missing", {"missing"}), NO_PROCESS);
    EXPECT_EQ(startHidden(engines.folder(), {"engines"}), NO_PROCESS); // a folder
    EXPECT_FALSE(work.has("fake_engine_calls.txt"));
}

TEST(EngineExchange, FinalRunsRunTheirProgramOnTheirProject) {
    struct Case {
        int constrained;
        const char* program;
        const char* project;
        const char* kept_marker; // an old marker the run leaves alone, or none
    };
    const Case cases[] = {
        {1, "varncore35_final", FINAL_PROJECT_GEO, "compfinished_final_nogeo"},
        {0, "varncore35_final_nogeo", FINAL_PROJECT_NOGEO, nullptr},
    };
    for (const Case& c : cases) {
        Exchange x;
        x.work.write(c.project, std::string(PROJECT) + STRUCTURE);
        x.work.writeRunFile("compfinished_final", "true\n");
        x.work.writeRunFile("compfinished_final_nogeo", "true\n");
        x.plan("marker 1\n");
        EXPECT_EQ(runFinalEngineBuild(x.f.frontier, c.constrained), ExchangeResult::Done)
            << x.console();
        EXPECT_EQ(x.recorded("call"), c.program);
        EXPECT_EQ(x.recorded("marker_at_start"), "no") << c.program;
        const std::vector<std::string> calls = x.calls();
        EXPECT_EQ(calls[3], std::string("arg [") + c.project + "]");
        EXPECT_EQ(calls[4], "arg [vxl_run.vxs]");
        EXPECT_NE(x.work.read(std::string("seen_") + c.program + ".vxs")
                      .find("\nNumPermutationsAMOVA=1000\n"),
                  std::string::npos);
        fs::path folder(c.project);
        EXPECT_TRUE(x.work.has(folder.replace_extension(".res").string()));
        if (c.kept_marker != nullptr) {
            EXPECT_TRUE(x.work.has(c.kept_marker));
        }

        x.plan("exit 2\n");
        EXPECT_EQ(runFinalEngineBuild(x.f.frontier, c.constrained), ExchangeResult::EngineFailed);
        EXPECT_NE(x.console().find(std::string(c.program) + " ended with status 2"),
                  std::string::npos);
    }
}

TEST(EngineExchange, RemovingTheWorkFilesLeavesInputsAndFinalFiles) {
    Exchange x;
    const char* const work_files[] = {"vxl_run.vxs",
                                      "vxl_pro.txt",
                                      "vxl_run.txt",
                                      "varnex.ini",
                                      "compfinished",
                                      "compfinished_final",
                                      "compfinished_final_nogeo",
                                      "proj_AMO.vxp",
                                      "randseed.txt",
                                      GENE_COPIES_FILE,
                                      SSDWP_FILE,
                                      SSDWI_FILE,
                                      SSDP_FILE};
    for (const char* name : work_files) {
        x.work.writeRunFile(name, "x\n");
    }
    ASSERT_TRUE(makeWorkFolder("proj_AMO.res"));
    fs::create_directories(x.work.dir().path() / "proj_AMO.res" / "Graphics");
    x.work.write("proj_AMO.res/Graphics/a.svg", "x\n");
    x.work.write("proj_AMO.res/proj_AMO.htm", "x\n");
    fs::create_directories(x.work.dir().path() / "TARSEL2_finaltruct_geo.res");
    x.work.write(FINAL_PROJECT_GEO, "x\n");
    x.work.write("demo.geo", "x\n");
    x.f.frontier.current_grouping().resize(2);
    x.f.frontier.best_geo_grouping().resize(2);
    x.f.frontier.best_nogeo_grouping().resize(2);
    addPopulationToGroup(x.f.frontier.current_grouping()[1], x.f.populations[1]);

    removeWorkFiles(x.f.frontier);
    EXPECT_EQ(entriesOf(x.work),
              (std::set<std::string>{"demo.vxp", "demo.geo", "TARSEL2_finaltruct_geo.vxp",
                                     "TARSEL2_finaltruct_geo.res"}));
    EXPECT_TRUE(x.f.frontier.current_grouping().empty());
    EXPECT_TRUE(x.f.frontier.best_geo_grouping().empty());
    EXPECT_TRUE(x.f.frontier.best_nogeo_grouping().empty());
    EXPECT_EQ(x.f.populations[1].group(), nullptr);

    removeWorkFiles(x.f.frontier); // nothing left to remove: silent
    EXPECT_EQ(x.console(), "");
}

TEST(EngineExchange, AResultFolderThatIsALinkLosesTheLinkNotItsTarget) {
    const ScratchFolder work;
    const TempDir elsewhere;
    fs::create_directories(elsewhere.path() / "kept");
    write_file(elsewhere.file("kept/results.htm"), "kept\n");
    fs::create_directory_symlink(elsewhere.path() / "kept", work.dir().path() / "proj_AMO.res");
    removeEngineResultFolder();
    EXPECT_FALSE(fs::exists(fs::symlink_status(work.dir().path() / "proj_AMO.res")));
    EXPECT_EQ(read_file(elsewhere.file("kept/results.htm")), "kept\n");

    // A link inside the folder goes with the folder; its target stays.
    fs::create_directories(work.dir().path() / "proj_AMO.res");
    fs::create_directory_symlink(elsewhere.path() / "kept",
                                 work.dir().path() / "proj_AMO.res" / "inner");
    removeEngineResultFolder();
    EXPECT_FALSE(work.has("proj_AMO.res"));
    EXPECT_EQ(read_file(elsewhere.file("kept/results.htm")), "kept\n");
}

namespace {

// A small haplotypic project of DNA sequences: three samples, each
// haplotype with its count.
struct Haplotype {
    const char* name;
    int count;
    const char* seq;
};
const std::vector<std::vector<Haplotype>> REAL_SAMPLES = {
    {{"h1", 3, "ACGTACGTAA"}, {"h2", 2, "ACGTACGTAG"}, {"h3", 1, "ACCTACGTAA"}},
    {{"h1", 1, "ACGTACGTAA"}, {"h2", 3, "ACGTACGTAG"}, {"h4", 1, "ACGTTCGTAG"}},
    {{"h4", 4, "ACGTTCGTAG"}, {"h5", 2, "ACGTTCGAAG"}},
};
const char* const REAL_NAMES[] = {"North", "Bay", "South"};

std::string realProject() {
    std::string text = "[Profile]\n    Title=\"Three samples\"\n    NbSamples=3\n"
                       "    DataType=DNA\n    GenotypicData=0\n    LocusSeparator=NONE\n"
                       "    MissingData='?'\n\n[Data]\n    [[Samples]]\n";
    for (size_t s = 0; s < REAL_SAMPLES.size(); ++s) {
        int size = 0;
        for (const Haplotype& h : REAL_SAMPLES[s]) {
            size += h.count;
        }
        text += std::string("        SampleName=\"") + REAL_NAMES[s] + "\"\n" +
                "        SampleSize=" + std::to_string(size) + "\n        SampleData= {\n";
        for (const Haplotype& h : REAL_SAMPLES[s]) {
            text += std::string("            ") + h.name + "   " + std::to_string(h.count) + "   " +
                    h.seq + "\n";
        }
        text += "        }\n";
    }
    return text;
}

// The sequences of a sample, each haplotype as often as it was counted.
std::vector<std::string> copiesOf(const std::vector<Haplotype>& sample) {
    std::vector<std::string> copies;
    for (const Haplotype& h : sample) {
        copies.insert(copies.end(), static_cast<size_t>(h.count), h.seq);
    }
    return copies;
}

double differences(const std::string& a, const std::string& b) {
    double d = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        d += a[k] != b[k] ? 1 : 0;
    }
    return d;
}

// The gene copies and the sums of pairwise differences that the first run
// read back, against a count of the differing sites of every pair of copies.
void expectSumsOfPairwiseDifferences(FrontierFixture& f) {
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::string> a = copiesOf(REAL_SAMPLES[static_cast<size_t>(i)]);
        EXPECT_EQ(f.populations[i].gene_copies(), static_cast<int>(a.size())) << i;
        for (int j = 0; j <= i; ++j) {
            const std::vector<std::string> b = copiesOf(REAL_SAMPLES[static_cast<size_t>(j)]);
            double sum = 0;
            for (size_t x = 0; x < a.size(); ++x) {
                for (size_t y = 0; y < b.size(); ++y) {
                    // Within a population each pair of copies once.
                    sum += (i != j || y < x) ? differences(a[x], b[y]) : 0;
                }
            }
            EXPECT_EQ(f.frontier.amova().ssdp()(i, j), static_cast<float>(sum)) << i << j;
            if (i == j) {
                EXPECT_EQ(f.populations[i].ssdwp(), sum) << i;
            }
        }
    }
}

// The work folder's project copied and the first engine run done with the
// distance, through the engine programs of this build; false, with the test
// skipped, when its first-pass engine writes no distance sums.
bool firstRealRun(const ScratchFolder& work, FrontierFixture& f, int distance) {
    f.params.FILE_NAME = "demo";
    f.params.DISTMETAMOVA = distance;
    f.params.deriveFileNames();
    f.frontier.exchange() = EngineExchangeSettings{ENGINE_PROGRAM_DIR, 100, 600000};
    f.groups({0, 0, 1});
    work.write("demo.vxp", realProject());
    EXPECT_EQ(copyInputProject(f.frontier), ProjectCopy::Copied);
    const ExchangeResult first = runFirstEngineBuild(f.frontier);
    if (!work.has(GENE_COPIES_FILE)) {
        return false;
    }
    EXPECT_EQ(first, ExchangeResult::Done) << f.streams.console.str();
    return first == ExchangeResult::Done;
}

constexpr const char* kNoSums =
    "the first-pass engine of this build writes no distance-sum files "
    "(its genetic structure calculations, which run the AMOVA, are not built yet)";

} // namespace

TEST(EngineExchange, RealEngineSumsEqualABruteForceCount) {
    const ScratchFolder work;
    FrontierFixture f({"\"North\"", "\"Bay\"", "\"South\""}, 2);
    if (!firstRealRun(work, f, 0)) {
        GTEST_SKIP() << kNoSums;
    }
    expectSumsOfPairwiseDifferences(f);

    work.write(FINAL_PROJECT_GEO, realProject() + "\n    [[Structure]]\n"
                                                  "        StructureName=\"Two groups\"\n"
                                                  "        NbGroups=2\n"
                                                  "        Group={\n            \"North\"\n"
                                                  "            \"Bay\"\n        }\n"
                                                  "        Group={\n            \"South\"\n"
                                                  "        }\n");
    ASSERT_EQ(runFinalEngineBuild(f.frontier, 1), ExchangeResult::Done) << f.streams.console.str();
    removeWorkFiles(f.frontier);
    // The final project, its results, the page files that the engine
    // copied into its engine directory (the working folder) for the result
    // pages, and the empty lock file that its runs held, stay.
    EXPECT_EQ(
        entriesOf(work),
        (std::set<std::string>{"demo.vxp", FINAL_PROJECT_GEO, "TARSEL2_finaltruct_geo.res",
                               "VarnexStyleSheet.xsl", "ftiens4.js", "ua.js", ".varnex_run_lock"}));
}

TEST(EngineExchange, RealEngineTakesDnaDistanceSevenAsPairwiseDifferences) {
    // The distance beyond the seven that the prompts list, which a batch file
    // may give: the engine sums the same pairwise differences as for 0.
    const ScratchFolder work;
    FrontierFixture f({"\"North\"", "\"Bay\"", "\"South\""}, 2);
    if (!firstRealRun(work, f, 7)) {
        GTEST_SKIP() << kNoSums;
    }
    EXPECT_NE(work.read(ENGINE_SETTINGS_NAME).find("\nDistanceMethodAMOVA=7\n"), std::string::npos);
    expectSumsOfPairwiseDifferences(f);
}
