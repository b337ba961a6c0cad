// A signal sent to a translation over a user's output file: a translation of
// three million gene copies (the example dna_groups with its haplotype h1
// counted 3,000,000 times) or of a MEGA file of 200,000 sequences, into a
// file that already holds the user's text, is stopped by SIGINT or SIGTERM
// once the half that the row names is under way: the export once the output's
// work file stands beside it, the import once the temporary project stands.
// Either half has seconds of work left then, even in a Release build. One row
// times the stop: the export of a GENEPOP file of 60,000 individuals, stopped
// while it reads them back, ends within seconds. The
// stopped translation ends by the signal, leaves the output file byte for
// byte as it was, removes its temporary project, its result stream and the
// output's work file, and says in its log and on standard error that the
// translation was stopped, not that a project's result document was not
// written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "support/engine_run.h"
#include "support/shell_words.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

namespace fs = std::filesystem;

// The half of the translation under way when the signal is sent.
enum class Half { import, exported };

struct StopCase {
    const char* name;
    int signal;
    const char* from;
    const char* to;
    const char* input;
    const char* output;
    Half half;
    // The input, when not the half's usual one; such a row also times the stop, which must
    // end the translation within kStopWithin.
    std::string (*input_text)() = nullptr;
};

// The most time from the stop to the end of a timed row's translation: it then stops at the
// next entry that it reads, while the reading it stopped takes many seconds under the
// sanitizers (a generous bound for a loaded machine).
constexpr std::chrono::seconds kStopWithin{5};

std::string many_genepop_individuals();

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

const StopCase kCases[] = {
    {"sigint_export_to_phylip", SIGINT, "Varnex", "Phylip", "demo.vxp", "out.phy", Half::exported},
    {"sigterm_export_to_genepop", SIGTERM, "Varnex", "Genepop", "demo.vxp", "out.gen",
     Half::exported},
    {"sigint_import_of_mega", SIGINT, "Mega", "Varnex", "big.meg", "out.vxp", Half::import},
    // Stopped while the export reads back the 60,000 named gene copies of a GENEPOP file.
    {"sigint_export_of_genepop_individuals", SIGINT, "Genepop", "Varnex", "big.gen", "out.vxp",
     Half::exported, many_genepop_individuals},
};

const fs::path kExample = fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups";

// The example's project with its haplotype h1 of the first sample counted
// 3,000,000 times (and the sample's size to match).
std::string three_million_copies() {
    return text_with(read_file((kExample / "demo.vxp").string()),
                     {{"SampleSize=6\n", "SampleSize=3000003\n"},
                      {"h1   3   ACGTACGTAA", "h1   3000000   ACGTACGTAA"}});
}

// A MEGA file of 200,000 sequences, each under a name of its own.
std::string many_mega_sequences() {
    std::string text = "#mega\n!Title many sequences;\n\n";
    for (int k = 0; k < 200000; ++k) {
        text += "#s" + std::to_string(k) + " ACGTACGTAC\n";
    }
    return text;
}

// A haploid GENEPOP file of 60,000 individuals at 10 loci, which the reader names apart
// ("ind_1", "ind_2" ...).
std::string many_genepop_individuals() {
    std::string text = "Many individuals\n";
    for (int l = 1; l <= 10; ++l) {
        text += "Locus_" + std::to_string(l) + "\n";
    }
    text += "POP\n";
    for (int k = 0; k < 60000; ++k) {
        text += "ind , 02 01 02 02 01 02 02 01 02 02\n";
    }
    return text;
}

// True when a name in the folder begins with `start`.
bool holds_name_beginning(const TempDir& dir, const std::string& start) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path(), ec)) {
        if (e.path().filename().string().rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

class StoppedTranslation : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedTranslation, LeavesTheOutputFileAsItWasAndRemovesItsWorkFiles) {
    const StopCase& c = GetParam();
    const TempDir dir;
    write_file(dir.file(c.input), c.input_text != nullptr  ? c.input_text()
                                  : c.half == Half::import ? many_mega_sequences()
                                                           : three_million_copies());
    const std::string users_text = "The user's own file, which a stopped translation keeps.\n";
    write_file(dir.file(c.output), users_text);
    // A GENEPOP source is haploid data (0).
    write_file(dir.file("vxl_run.txt"), dir.path().string() + "/\ntranslate\n" + c.from + "\n" +
                                            c.to + "\n" + c.input + "\n" + c.output + "\n" +
                                            (std::string(c.from) == "Genepop" ? "0\n" : ""));

    const TempDir streams;
    // Made before the child starts: it only calls the system between fork
    // and exec.
    const std::string command =
        in_folder(dir.path().string(), "exec " + shell_quoted(program("varncore35_first")) + " > " +
                                           shell_quoted(streams.file("out")) + " 2> " +
                                           shell_quoted(streams.file("err")));
    const pid_t child = start_shell(command);
    ASSERT_GE(child, 0);
    // The import is under way once the temporary project stands, the export
    // once the work file of the output stands beside it. Bounded only so that
    // a run that never gets there fails the test instead of hanging it.
    const std::string mark =
        c.half == Half::import ? std::string("dum_vxl") : std::string(c.output) + ".tmp";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int raw = 0;
    bool ended = false;
    while (!holds_name_beginning(dir, mark) && std::chrono::steady_clock::now() < limit) {
        if (::waitpid(child, &raw, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(ended) << "the translation ended before " << mark
                        << " stood: " << read_file(streams.file("err"));
    ASSERT_EQ(::kill(child, c.signal), 0);
    if (c.input_text != nullptr) {
        const auto stopped_at = std::chrono::steady_clock::now();
        bool ended_in_time = false;
        while (!ended_in_time && std::chrono::steady_clock::now() - stopped_at <= kStopWithin) {
            ended_in_time = ::waitpid(child, &raw, WNOHANG) == child;
            if (!ended_in_time) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (!ended_in_time) {
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, &raw, 0);
        }
        ASSERT_TRUE(ended_in_time) << "the translation went on for more than "
                                   << kStopWithin.count() << " s after the stop";
    } else {
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
    }
    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << read_file(streams.file("err"));
    EXPECT_EQ(WTERMSIG(raw), c.signal);

    const std::string output = read_file(dir.file(c.output));
    EXPECT_TRUE(output == users_text) << c.output << " holds " << output.size() << " bytes";
    for (const std::string& work :
         {std::string("dum_vxl"), std::string("trans_out"), std::string(c.output) + ".tmp"}) {
        EXPECT_FALSE(holds_name_beginning(dir, work)) << work;
    }
    EXPECT_FALSE(fs::exists(dir.file("compfinished")));

    const std::string number = std::to_string(c.signal);
    const std::string err = read_file(streams.file("err"));
    EXPECT_TRUE(contains(err, std::string("Translation of '") + c.input + "' into '" + c.output +
                                  "' was stopped by signal " + number))
        << err;
    EXPECT_TRUE(contains(err, "Varncore was stopped by signal " + number +
                                  (c.signal == SIGINT ? " (SIGINT)" : " (SIGTERM)") +
                                  ": the translation was not completed"))
        << err;
    EXPECT_FALSE(contains(err, "result document")) << err;
    EXPECT_FALSE(contains(err, "failed")) << err;
    const std::string log = read_file(dir.file("Varnex_log.txt"));
    EXPECT_TRUE(contains(log, std::string("Translation of \"") + c.input + "\" into \"" + c.output +
                                  "\" was stopped by signal " + number +
                                  (c.signal == SIGINT ? " (SIGINT)" : " (SIGTERM)") +
                                  ": nothing was translated, \"" + c.output +
                                  "\" was left as it was, and the temporary project was removed."))
        << log;
    EXPECT_FALSE(contains(log, "could not be translated")) << log;
    EXPECT_FALSE(contains(log, "was refused")) << log;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedTranslation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StopCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
