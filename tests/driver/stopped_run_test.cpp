// A signal sent to a run over an earlier result: a long AMOVA run of the
// example dna_groups, in a folder that holds the complete result of an
// earlier run, is stopped by SIGINT or SIGTERM once its work page stands
// beside the earlier page (the run is then under way, with seconds of
// permutations left even in a Release build). The stopped run ends by the
// signal and leaves the earlier page, its tree menu and the batch summary
// files as they were, no folder of cleaned copies, no work page and no
// completion marker; a run of the short settings afterwards writes what it
// writes after the earlier run alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/work_files.h"
#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

namespace fs = std::filesystem;

struct StopCase {
    const char* name;
    int signal;
    int xml;    // XMLOutput
    int append; // the run list's append switch
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

const StopCase kCases[] = {
    {"sigint_html", SIGINT, 0, 0},
    {"sigterm_html", SIGTERM, 0, 0},
    {"sigint_xml_appended", SIGINT, 1, 1},
    {"sigterm_html_appended", SIGTERM, 0, 1},
};

// The batch summary files that the runs write.
constexpr const char* kSwitches = "\n_GENE_DIVERSITY_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n"
                                  "_PAIRWISE_DIST_\n_AMOVA_RES_\n";

const fs::path kExample = fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups";

// The example's AMOVA settings with the case's output and `permutations`
// for the AMOVA and the pairwise distances.
std::string settings_of(const StopCase& c, const char* permutations) {
    return settings_with(read_file((kExample / "amova.vxs").string()),
                         {{"XMLOutput", std::to_string(c.xml)},
                          {"NumPermutationsAMOVA", permutations},
                          {"NumPermutationsFST", permutations}});
}

// A folder with the example's project, the batch switches and the run list
// of the case: the runs read their settings from "vxl_run.vxs".
void prepare(const TempDir& dir, const StopCase& c) {
    fs::copy_file(kExample / "demo.vxp", dir.path() / "demo.vxp");
    write_file(dir.file("glbstreams.txt"), kSwitches);
    write_file(dir.file("vxl_run.txt"), dir.path().string() + "\nuse_interf_settings\ndemo.vxp\n" +
                                            std::to_string(c.append) + "\n0\nend\n");
}

// One run of the short settings to its end: without permutations, whose
// P-values follow the clock-drawn seed, so that two runs write the same.
void run_short(const TempDir& dir, const StopCase& c) {
    write_file(dir.file("vxl_run.vxs"), settings_of(c, "0"));
    const RunResult r = run_in(dir, "varncore35_final", "run_silent");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// The name of the work page of the result document that stands in the
// result folder, or an empty text.
std::string work_page(const TempDir& dir, const std::string& document) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.file("demo.res"), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(document + ".tmp", 0) == 0) {
            return name;
        }
    }
    return "";
}

// The files of the folder and of its result folder that a user reads (the
// run's log aside, which is each run's own), by name.
std::map<std::string, std::string> outputs(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const char* folder : {"", "demo.res/"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir.file(folder))) {
            const std::string name = folder + e.path().filename().string();
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".sum" || ext == ".htm" || ext == ".xml" ||
                                        ext == ".js" || name == "only_mismatch_sp.txt")) {
                files[name] = read_file(e.path().string());
            }
        }
    }
    return files;
}

// The outputs with times and the folder's own path made alike, for the
// comparison of two folders.
std::map<std::string, std::string> comparable(const TempDir& dir) {
    std::map<std::string, std::string> files = outputs(dir);
    for (auto& [name, text] : files) {
        std::string plain;
        const std::string path = dir.path().string();
        for (std::size_t at = 0, found; at < text.size(); at = found + path.size()) {
            found = text.find(path, at);
            plain += text.substr(at, found == std::string::npos ? std::string::npos : found - at);
            if (found == std::string::npos) {
                break;
            }
            plain += "FOLDER";
        }
        static const std::regex computing(R"(computing time for this run : [^\n<]*)");
        text = std::regex_replace(strip_times(plain), computing, "computing time for this run : T");
    }
    return files;
}

class StoppedRun : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedRun, LeavesTheEarlierResultAsItWas) {
    const StopCase& c = GetParam();
    const std::string document = c.xml != 0 ? "demo.xml" : "demo.htm";
    const TempDir dir;
    prepare(dir, c);
    run_short(dir, c);
    const std::map<std::string, std::string> before = outputs(dir);
    ASSERT_EQ(before.count("demo.res/" + document), 1u);
    ASSERT_EQ(before.count("amovares.sum"), 1u);

    // The long run, stopped as soon as its work page stands.
    write_file(dir.file("vxl_run.vxs"), settings_of(c, "1000000"));
    const TempDir streams;
    // Made before the child starts: it only calls the system between fork
    // and exec.
    const std::string command = "cd '" + dir.path().string() + "' && exec '" +
                                program("varncore35_final") + "' run_silent > '" +
                                streams.file("out") + "' 2> '" + streams.file("err") + "'";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(125);
    }
    // Bounded only so that a run that never writes its work page fails the
    // test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int raw = 0;
    bool ended = false;
    while (work_page(dir, document).empty() && std::chrono::steady_clock::now() < limit) {
        if (::waitpid(child, &raw, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended) << "the long run ended before its work page stood: "
                        << read_file(streams.file("err"));
    ASSERT_EQ(::kill(child, c.signal), 0);
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << read_file(streams.file("err"));
    EXPECT_EQ(WTERMSIG(raw), c.signal);
    EXPECT_TRUE(contains(read_file(streams.file("err")),
                         "Varncore was stopped by signal " + std::to_string(c.signal)))
        << read_file(streams.file("err"));

    // The earlier page, its menu and the batch files byte for byte; the file
    // that each run writes anew is left empty.
    std::map<std::string, std::string> after = outputs(dir);
    EXPECT_EQ(after["only_mismatch_sp.txt"], "");
    after.erase("only_mismatch_sp.txt");
    std::map<std::string, std::string> expected = before;
    expected.erase("only_mismatch_sp.txt");
    for (const auto& [name, text] : expected) {
        EXPECT_TRUE(after[name] == text) << name << " changed";
    }
    EXPECT_EQ(after.size(), expected.size());
    // No cleaned copies, no work page, no register of work names in the
    // result folder, no completion marker.
    for (const fs::directory_entry& e : fs::directory_iterator(dir.file("demo.res"))) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.rfind("cleaned", 0), 0u) << name;
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_NE(name, WORK_FILE_REGISTER);
    }
    EXPECT_FALSE(fs::exists(dir.file("compfinished_final")));
    const std::string log = read_file(dir.file("demo.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "The run was stopped by signal " + std::to_string(c.signal))) << log;

    // A run afterwards writes what it writes after the earlier run alone.
    run_short(dir, c);
    const TempDir undisturbed;
    prepare(undisturbed, c);
    run_short(undisturbed, c);
    run_short(undisturbed, c);
    const std::map<std::string, std::string> rerun = comparable(dir);
    const std::map<std::string, std::string> plain = comparable(undisturbed);
    for (const auto& [name, text] : plain) {
        ASSERT_EQ(rerun.count(name), 1u) << name;
        const std::vector<std::string> got = split_lines(rerun.at(name));
        const std::vector<std::string> want = split_lines(text);
        for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k) {
            ASSERT_EQ(got[k], want[k]) << name << ", line " << k + 1;
        }
        EXPECT_EQ(got.size(), want.size()) << name;
    }
    EXPECT_EQ(rerun.size(), plain.size());
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StopCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
