// A signal sent to a run over an earlier result: a long AMOVA run of the
// example dna_groups, in a folder that holds the complete result of an
// earlier run, is stopped by SIGINT, SIGTERM or SIGHUP once its work page
// stands beside the earlier page (the run is then under way, with seconds of
// permutations left even in a Release build); or a long Gibbs run of the
// example unphased, once it has begun to write its phase files, over the
// phase files of an earlier run; or a long scan for loci under selection of
// the example selection_scan, which stops itself right after it has made its
// file of simulated loci (it has written the missing data per locus and the
// allele-frequency tables by then). The stop may come twice, as timeout(1) and
// the grouping driver deliver it: a second signal right after the first is
// the same request; and it may close the run's console first, as a Ctrl-C
// ends `| tee` along with the engine. The stopped run ends by the first
// signal and leaves the earlier page, its tree menu, every other file of the
// result folder but the log and the batch summary files as they were, no
// folder of cleaned copies, no work page or work folder and no completion
// marker; a run of the short settings afterwards
// writes what it writes after the earlier run alone. Five rows time the stop
// instead: the long run reads 60,000 gene copies under names of their own,
// runs the expansion bootstrap of 60,000 copies, simulates the loci of the
// scan for a genotype counted 200,000 times (stopped once the simulations
// have begun) or runs the locus-by-locus AMOVA of that genotype (stopped once
// the analyses of the samples are done, or once two loci of six are done),
// and must end within seconds of it.
// Beside it: a console whose reader has gone stops no run; a
// run or a translation that SIGKILL ended leaves work files that the next
// run removes, while a run of the project that still runs, in whatever pid
// namespace, holds its result folder: the next run waits, and its files
// stay; a run started with SIGINT ignored runs to its end
// whatever SIGINT it gets; a run whose result document (or completion
// marker) has taken its name when the stop comes is complete; a stop that
// ends the wait for the working folder's own lock before the marker is
// written says whether the marker of an earlier run stands; a stop while
// the run writes the files of its working folder, before its first project,
// leaves no work name there; and runs from several working folders that
// share one batch folder neither lose lines to the stop of another nor
// interleave their lines when they add them at once, and a run waits for a
// batch file that another process holds, names it, and adds no line when a
// stop ends that wait; a batch file made by another run while a run waits
// for one of its others never holds two runs for good.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/stop_signals.h"
#include "foundation/work_files.h"
#include "support/child_signals.h"
#include "support/engine_run.h"
#include "support/lock_calls.h"
#include "support/shell_words.h"
#include "support/tempdir.h"
#include "support/text_order.h"
#include "support/translate_run.h"

namespace {

namespace fs = std::filesystem;

// What the stopped run computes: the AMOVA of dna_groups, the Gibbs sampler
// of the example unphased, which writes its phase files, or the scan for
// loci under selection of the example selection_scan, with its side files.
enum class Analysis { amova, gibbs, selection_scan };

struct StopCase;

// A row that times the stop: the long run reads `project` (written as demo.vxp, the example
// put back afterwards) with `settings`, the stop comes `into_the_work` after its work page
// stands, or after `deep` holds when the row has it (the run is then deep in the step that the
// row stops), and the run ends within kStopWithin of the stop.
struct LatencyRun {
    std::string (*project)();
    std::string (*settings)(const StopCase& c);
    std::chrono::milliseconds into_the_work;
    bool (*deep)(const TempDir& dir) = nullptr;
};

struct StopCase {
    const char* name;
    int signal;
    int xml;            // XMLOutput
    int append;         // the run list's append switch
    int repeat = 0;     // the signal that delivers the stop a second time, or 0
    bool piped = false; // standard output and error go into a pipe whose
                        // reader ends right before the stop
    Analysis analysis = Analysis::amova;
    const LatencyRun* latency = nullptr; // a row that times the stop, or null
    // The end of the name of a file right after whose creation the run sends
    // itself the signal (tests/support/signal_after_rename.cpp), or null:
    // the test sends it.
    const char* stop_after_creating = nullptr;
};

// The most time from the stop to the end of a timed row's run: the run then stops at the next
// entry it reads or the next haplotype whose pairs it counts, and tidies up, while the work it
// stopped takes minutes under the sanitizers. A generous bound for a loaded machine: under the
// sanitizers, the classes of one simulated sample of 60,000 copies, which the stop does not
// cut, take up to 2 s alone and several times that when every core is busy.
constexpr std::chrono::seconds kStopWithin{20};

std::string large_read_project();
std::string long_amova_settings(const StopCase& c);
std::string large_bootstrap_project();
std::string bootstrap_settings(const StopCase& c);
std::string large_count_project();
std::string large_scan_settings(const StopCase& c);
std::string long_locus_by_locus_settings(const StopCase& c);
std::string several_loci_count_project();
std::string locus_by_locus_settings(const StopCase& c);
bool scan_simulates(const TempDir& dir);
bool samples_done(const TempDir& dir);
bool third_locus_begun(const TempDir& dir);

const LatencyRun kLargeRead = {large_read_project, long_amova_settings,
                               std::chrono::milliseconds(0)};
const LatencyRun kLargeBootstrap = {large_bootstrap_project, bootstrap_settings,
                                    std::chrono::milliseconds(1500)};
const LatencyRun kLargeScan = {large_count_project, large_scan_settings,
                               std::chrono::milliseconds(2000), scan_simulates};
const LatencyRun kLargeLocusByLocus = {large_count_project, long_locus_by_locus_settings,
                                       std::chrono::milliseconds(2000), samples_done};
const LatencyRun kLociOfLocusByLocus = {several_loci_count_project, locus_by_locus_settings,
                                        std::chrono::milliseconds(0), third_locus_begun};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

const StopCase kCases[] = {
    {"sigint_html", SIGINT, 0, 0},
    {"sigterm_html", SIGTERM, 0, 0},
    {"sigint_xml_appended", SIGINT, 1, 1},
    {"sigterm_html_appended", SIGTERM, 0, 1},
    // A terminal's Ctrl-C, then the grouping driver's SIGTERM.
    {"sigint_then_sigterm", SIGINT, 0, 0, SIGTERM},
    // timeout(1): to the program, then to its process group.
    {"sigterm_twice", SIGTERM, 0, 0, SIGTERM},
    {"sigint_twice_xml_appended", SIGINT, 1, 1, SIGINT},
    // The terminal closed.
    {"sighup_html", SIGHUP, 0, 0},
    // `2>&1 | tee run.log` and a Ctrl-C, which ends tee too.
    {"sigint_piped", SIGINT, 0, 0, 0, true},
    {"sigterm_gibbs_phase_files", SIGTERM, 0, 0, 0, false, Analysis::gibbs},
    // The stop within seconds: while the run reads 60,000 gene copies, each under a name of its
    // own, and during the expansion bootstrap of a sample of 60,000 copies.
    {"sigterm_while_reading_60000_names", SIGTERM, 0, 0, 0, false, Analysis::amova, &kLargeRead},
    {"sigint_during_a_large_bootstrap", SIGINT, 0, 0, 0, false, Analysis::amova, &kLargeBootstrap},
    // Late in the scan for loci under selection, among the simulated loci of a genotype counted
    // 200,000 times, each of which takes seconds; and late in the locus-by-locus AMOVA of that
    // genotype, among its permutations.
    {"sigterm_late_in_the_scan_of_a_large_sample", SIGTERM, 0, 0, 0, false,
     Analysis::selection_scan, &kLargeScan},
    {"sigterm_late_in_the_locus_by_locus_amova", SIGTERM, 0, 0, 0, false, Analysis::amova,
     &kLargeLocusByLocus},
    // After two loci of the locus-by-locus AMOVA of that genotype typed at six loci, without
    // permutations: among the giving back of a locus's one-locus samples and the making of the
    // next locus's.
    {"sigterm_after_loci_of_the_locus_by_locus_amova", SIGTERM, 0, 0, 0, false, Analysis::amova,
     &kLociOfLocusByLocus},
    // The scan rewrote its side files over the earlier run's: stopped right after it made its
    // file of simulated loci, with the earlier one beside.
    {"sigterm_selection_scan_side_files", SIGTERM, 0, 0, 0, false, Analysis::selection_scan,
     nullptr, "fdist2_simOut.txt"},
};

// The batch summary files that the runs write.
constexpr const char* kSwitches = "\n_GENE_DIVERSITY_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n"
                                  "_PAIRWISE_DIST_\n_AMOVA_RES_\n_DETECT_SELECTION_\n";

const fs::path kExample = fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups";
const fs::path kUnphased = fs::path(VARNEX_SOURCE_DIR) / "examples" / "unphased";
const fs::path kSelectionScan = fs::path(VARNEX_SOURCE_DIR) / "examples" / "selection_scan";

// The example's AMOVA settings with the case's output and `permutations`
// for the AMOVA and the pairwise distances.
std::string settings_of(const StopCase& c, const char* permutations) {
    return settings_with(read_file((kExample / "amova.vxs").string()),
                         {{"XMLOutput", std::to_string(c.xml)},
                          {"NumPermutationsAMOVA", permutations},
                          {"NumPermutationsFST", permutations}});
}

std::string long_amova_settings(const StopCase& c) {
    return settings_of(c, "1000000");
}

// The example's project with 60,000 gene copies of h1's sequence in its first sample after h1,
// each on a line of its own under a name of its own.
std::string large_read_project() {
    std::string copies = "h1   3   ACGTACGTAA\n";
    for (int k = 1; k <= 60000; ++k) {
        copies += "            n" + std::to_string(k) + "   1   ACGTACGTAA\n";
    }
    return text_with(read_file((kExample / "demo.vxp").string()),
                     {{"SampleSize=6\n", "SampleSize=60006\n"}, {"h1   3   ACGTACGTAA\n", copies}});
}

// One sample of 60,000 gene copies in 7 haplotypes of 20 sites, whose simulated samples under
// the fitted expansion hold thousands of distinct haplotypes.
std::string large_bootstrap_project() {
    return "[Profile]\n    Title=\"One large sample\"\n    NbSamples=1\n    DataType=DNA\n"
           "    GenotypicData=0\n    LocusSeparator=NONE\n    MissingData='?'\n\n"
           "[Data]\n    [[Samples]]\n        SampleName=\"Large\"\n        SampleSize=60000\n"
           "        SampleData= {\n"
           "            h1   20000   ACGTACGTAAACGTACGTAA\n"
           "            h2   15000   ACGTACGTAGACGTACGTAA\n"
           "            h3   10000   ACCTACGTAAACGTACGTAA\n"
           "            h4    6000   ACGTTCGTAGACGTACGTAA\n"
           "            h5    4000   ACGTTCGAAGACGTACGTAA\n"
           "            h6    3000   ACGTACGTAAACGTTCGTAA\n"
           "            h7    2000   ACGTACGTAAACGTACGTCC\n"
           "        }\n";
}

// The example's settings of the expansion fits with 50 bootstrap replicates.
std::string bootstrap_settings(const StopCase& c) {
    return settings_with(read_file((kExample / "mismatch_fits.vxs").string()),
                         {{"XMLOutput", std::to_string(c.xml)}, {"NumBootExpDem", "50"}});
}

// Three samples in two groups, one genotype of known phase counted 200,000 times in the first:
// 400,004 gene copies in it.
std::string large_count_project() {
    return "[Profile]\n    Title=\"One genotype counted many times\"\n    NbSamples=3\n"
           "    DataType=STANDARD\n    GenotypicData=1\n    GameticPhase=1\n"
           "    LocusSeparator=WHITESPACE\n    MissingData='?'\n\n"
           "[Data]\n    [[Samples]]\n"
           "        SampleName=\"Big\"\n        SampleSize=200002\n        SampleData= {\n"
           "            B1   200000   A\n                          A\n"
           "            B2   1   A\n                B\n            B3   1   B\n                B\n"
           "        }\n"
           "        SampleName=\"Small\"\n        SampleSize=2\n        SampleData= {\n"
           "            S1   1   A\n                B\n            S2   1   A\n                A\n"
           "        }\n"
           "        SampleName=\"Third\"\n        SampleSize=2\n        SampleData= {\n"
           "            T1   1   B\n                B\n            T2   1   A\n                B\n"
           "        }\n\n"
           "    [[Structure]]\n        StructureName=\"Two groups\"\n        NbGroups=2\n"
           "        Group={\n            \"Big\"\n            \"Small\"\n        }\n"
           "        Group={\n            \"Third\"\n        }\n";
}

// The scan of the example's settings over 200 simulated loci of 10 demes.
std::string large_scan_settings(const StopCase& c) {
    return settings_with(read_file((kSelectionScan / "selection_scan.vxs").string()),
                         {{"XMLOutput", std::to_string(c.xml)},
                          {"NumberOfSimsForFDist2", "200"},
                          {"NumberOfDemesForFDist2", "10"}});
}

// The locus-by-locus AMOVA alone, with 100,000 permutations.
std::string long_locus_by_locus_settings(const StopCase& c) {
    return settings_with(read_file((kExample / "amova.vxs").string()),
                         {{"XMLOutput", std::to_string(c.xml)},
                          {"TaskNumber", "512"},
                          {"HaplAMOVA", "0"},
                          {"LocByLocAMOVA", "1"},
                          {"NumPermutationsAMOVA", "100000"}});
}

// The project of large_count_project with each genotype typed at six loci, each locus as its
// one: 400,004 gene copies in the first sample at each locus.
std::string several_loci_count_project() {
    std::string text;
    for (const std::string& line : split_lines(large_count_project())) {
        text += line;
        const bool allele = line.size() > 1 && line[line.size() - 2] == ' ' &&
                            (line.back() == 'A' || line.back() == 'B');
        for (int locus = 1; allele && locus < 6; ++locus) {
            text += std::string(" ") + line.back();
        }
        text += "\n";
    }
    return text;
}

// The locus-by-locus AMOVA alone, without permutations.
std::string locus_by_locus_settings(const StopCase& c) {
    return settings_with(read_file((kExample / "amova.vxs").string()),
                         {{"XMLOutput", std::to_string(c.xml)},
                          {"TaskNumber", "512"},
                          {"HaplAMOVA", "0"},
                          {"LocByLocAMOVA", "1"},
                          {"NumPermutationsAMOVA", "0"}});
}

// The scan has begun its simulations: it has made its file of simulated loci, in the work
// folder of the run's side files.
bool scan_simulates(const TempDir& dir) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.file("demo.res"), ec)) {
        if (e.path().filename().string().rfind("side_files.tmp", 0) == 0 &&
            fs::exists(e.path() / "fdist2_simOut.txt")) {
            return true;
        }
    }
    return false;
}

// The analyses of each sample are done (the log ends the last one's lines): what the run does
// next is the locus-by-locus AMOVA.
bool samples_done(const TempDir& dir) {
    const std::string log = read_file(dir.file("demo.res/Varnex_log.txt"));
    const std::size_t last = log.find("\nPopulation 'Third' :");
    return last != std::string::npos && log.find("\ndone in ", last) != std::string::npos;
}

// The locus-by-locus AMOVA has begun its third locus (the log says that the locus's distances
// are computed): the one-locus samples of two loci have been made and given back.
bool third_locus_begun(const TempDir& dir) {
    const std::string log = read_file(dir.file("demo.res/Varnex_log.txt"));
    int loci = 0;
    for (std::size_t at = log.find("Beginning distance computations"); at != std::string::npos;
         at = log.find("Beginning distance computations", at + 1)) {
        ++loci;
    }
    return loci >= 3;
}

// The case's settings: those of its short run, done in moments, or of its
// long run, which a stop meets under way. The Gibbs runs write their phase
// files: 5 in the short run, 1001 in the long one, before its long burn-in.
// The scan simulates 100 loci in the short run and a million in the long one.
std::string settings_for(const StopCase& c, bool long_run) {
    if (c.analysis == Analysis::selection_scan) {
        return settings_with(read_file((kSelectionScan / "selection_scan.vxs").string()),
                             {{"XMLOutput", std::to_string(c.xml)},
                              {"NumberOfSimsForFDist2", long_run ? "1000000" : "100"}});
    }
    if (c.analysis == Analysis::gibbs) {
        return settings_with(read_file((kUnphased / "unphased_gibbs.vxs").string()),
                             {{"XMLOutput", std::to_string(c.xml)},
                              {"GibbsOutputGamPhase", "1"},
                              {"GibbsBurnIn", long_run ? "10000000" : "100"},
                              {"GibbsNumSamples", long_run ? "1000" : "4"}});
    }
    return settings_of(c, long_run ? "1000000" : "0");
}

// The example project of the case's analysis.
fs::path example_project(const StopCase& c) {
    return c.analysis == Analysis::gibbs            ? kUnphased / "unphased.vxp"
           : c.analysis == Analysis::selection_scan ? kSelectionScan / "selection_scan.vxp"
                                                    : kExample / "demo.vxp";
}

// A folder with the example's project (as "demo.vxp"), the batch switches
// and the run list of the case: the runs read their settings from
// "vxl_run.vxs".
void prepare(const TempDir& dir, const StopCase& c) {
    fs::copy_file(example_project(c), dir.path() / "demo.vxp");
    write_file(dir.file("glbstreams.txt"), kSwitches);
    write_file(dir.file("vxl_run.txt"), dir.path().string() + "\nuse_interf_settings\ndemo.vxp\n" +
                                            std::to_string(c.append) + "\n0\nend\n");
}

// One run of the short settings to its end: without permutations, whose
// P-values follow the clock-drawn seed, so that two runs of the AMOVA write
// the same (the sampler's phases follow that seed too).
void run_short(const TempDir& dir, const StopCase& c) {
    write_file(dir.file("vxl_run.vxs"), settings_for(c, false));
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

// The words of "unshare" that start a command in a pid namespace of its own
// (and a mount namespace, whose /proc shows that namespace), as a container
// that shares a folder with others starts it.
constexpr const char* kOwnPidNamespace = "unshare --pid --fork --mount-proc";

// How the program that starts the engine leaves its stop signals: at their
// default actions, as a shell at a terminal does; with SIGINT ignored, as a
// shell starts a job in the background; or blocked, as a program that blocks
// them for its own threads may leave them.
enum class StartedSignals { as_a_shell, sigint_ignored, stops_blocked };

// Starts "varncore35_final run_silent" (or with `arguments`) in the folder,
// with its standard streams in `streams`, or both on the descriptor
// `console` when one is given; `preload` (a test library and its settings)
// is preloaded into it, and `started` says how it gets its stop signals.
// With `own_pid_namespace` the program runs in a pid
// namespace of its own, started by a shell that is the namespace's first
// process, so that the program's number there is 2, which runs no process in
// another such namespace; the process started (the number given back) then
// leads a process group of its own, through which the program is signalled.
// The process number; -1, after a failure that says why, when the library
// to preload never came into the program (it is then ended).
pid_t start_engine(const TempDir& dir, const TempDir& streams, const Preloaded& preload = {},
                   StartedSignals started = StartedSignals::as_a_shell,
                   bool own_pid_namespace = false, int console = -1,
                   const std::string& arguments = "run_silent") {
    // Made before the child starts: it only calls the system between fork
    // and exec.
    const std::string run = shell_quoted(program("varncore35_final")) + " " + arguments +
                            (console >= 0 ? ""
                                          : " > " + shell_quoted(streams.file("out")) + " 2> " +
                                                shell_quoted(streams.file("err")));
    const std::string command =
        "cd " + shell_quoted(dir.path().string()) + " && " + preload.words() + "exec " +
        (own_pid_namespace
             ? std::string(kOwnPidNamespace) + " /bin/sh -c " + shell_quoted(run + "; exit $?")
             : run);
    const pid_t child = ::fork();
    if (child == 0) {
        // As a shell starts it, whatever this process ignores or blocks (an
        // engine run in this process ignores SIGPIPE from then on).
        start_with_default_signals();
        if (started == StartedSignals::sigint_ignored) {
            (void)::signal(SIGINT, SIG_IGN);
        } else if (started == StartedSignals::stops_blocked) {
            sigset_t stops;
            sigemptyset(&stops);
            for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
                sigaddset(&stops, number);
            }
            (void)::sigprocmask(SIG_BLOCK, &stops, nullptr);
        }
        if (own_pid_namespace) {
            (void)::setpgid(0, 0);
        }
        if (console >= 0 &&
            (::dup2(console, STDOUT_FILENO) < 0 || ::dup2(console, STDERR_FILENO) < 0)) {
            ::_exit(125);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(125);
    }
    if (child > 0 && preload.preloads()) {
        const ::testing::AssertionResult loaded = preload.comes_into(child, "varncore35_final");
        if (!loaded) {
            ADD_FAILURE() << loaded.message() << "\n"
                          << (console >= 0 ? "" : read_file(streams.file("err")));
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, nullptr, 0);
            return -1;
        }
    }
    return child;
}

// Waits until `ready` holds; false when the run ended before (its status is
// then in `raw`). Bounded only so that a run that never gets there fails the
// test instead of hanging it.
bool wait_until(pid_t child, int& raw, const std::function<bool()>& ready) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!ready() && std::chrono::steady_clock::now() < limit) {
        if (::waitpid(child, &raw, WNOHANG) == child) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ready();
}

// Waits until the work page of the document stands (see wait_until).
bool wait_for_work_page(pid_t child, const TempDir& dir, const std::string& document, int& raw) {
    return wait_until(child, raw, [&] { return !work_page(dir, document).empty(); });
}

// Holds the process until it is let go on (SIGCONT); true once it is held.
bool hold(pid_t child) {
    int raw = 0;
    return ::kill(child, SIGSTOP) == 0 && ::waitpid(child, &raw, WUNTRACED) == child &&
           WIFSTOPPED(raw);
}

// True while the signal sent to the process waits to be delivered (it stands
// among the process's pending signals).
bool pending(pid_t child, int signal) {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("ShdPnd:", 0) == 0) {
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return ((mask >> (signal - 1)) & 1ULL) != 0;
        }
    }
    return false;
}

// Sends the case's stop: its signal and, when the case has one, its repeat.
// Two different signals both wait while the process is held, so that the
// second meets the run right after the first; the same signal twice would
// then be one, so its repeat goes once the first has been delivered.
void send_stop(pid_t child, const StopCase& c) {
    if (c.repeat == 0) {
        ASSERT_EQ(::kill(child, c.signal), 0);
        return;
    }
    if (c.repeat != c.signal) {
        ASSERT_TRUE(hold(child));
        ASSERT_EQ(::kill(child, c.signal), 0);
        ASSERT_EQ(::kill(child, c.repeat), 0);
        ASSERT_EQ(::kill(child, SIGCONT), 0);
        return;
    }
    ASSERT_EQ(::kill(child, c.signal), 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (pending(child, c.signal) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(pending(child, c.signal));
    ASSERT_EQ(::kill(child, c.repeat), 0);
}

// The files that a user reads, by name: the batch summary files of the
// folder, and every file of its result folder and of the phase files' folder
// there (the run's log aside, which is each run's own).
std::map<std::string, std::string> outputs(const TempDir& dir) {
    constexpr const char* kPhaseFolder = "demo.res/PhaseDistribution/";
    std::map<std::string, std::string> files;
    for (const char* folder : {"", "demo.res/", kPhaseFolder}) {
        std::error_code ec; // a run without phase files has no such folder
        for (const fs::directory_entry& e : fs::directory_iterator(dir.file(folder), ec)) {
            const std::string name = folder + e.path().filename().string();
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && name != "demo.res/Varnex_log.txt" &&
                (folder != std::string("") || ext == ".sum" || name == "only_mismatch_sp.txt")) {
                files[name] = read_file(e.path().string());
            }
        }
    }
    return files;
}

// The outputs with times and the folder's own name made alike, for the
// comparison of two folders. Two test folders differ in their last name
// alone, which holds no character that a file address encodes: the path
// above it, which may hold blanks (a TMPDIR of "tmp with space", written
// "tmp%20with%20space" in a file address), is the same in both, whichever
// way an output writes it.
std::map<std::string, std::string> comparable(const TempDir& dir) {
    std::map<std::string, std::string> files = outputs(dir);
    for (auto& [name, text] : files) {
        std::string plain;
        const std::string path = dir.path().filename().string();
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

// The outputs of the two folders whose names begin with `part` are alike,
// line by line.
void expect_alike(const TempDir& dir, const TempDir& undisturbed, const std::string& part = "") {
    std::map<std::string, std::string> rerun = comparable(dir);
    std::map<std::string, std::string> plain = comparable(undisturbed);
    for (auto* files : {&rerun, &plain}) {
        std::erase_if(*files, [&](const auto& file) { return file.first.rfind(part, 0) != 0; });
    }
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

// The environment in which the engine program sends itself `signal` at a
// known point (tests/support/signal_after_rename.cpp): right after the call
// that the library's variable `when` names has succeeded on a name that ends
// with `name`.
Preloaded signal_at(const char* when, const std::string& name, int signal) {
    return Preloaded(VARNEX_SIGNAL_AFTER_RENAME,
                     {{when, name}, {"VARNEX_SIGNAL_AFTER_RENAME_SIGNAL", std::to_string(signal)}});
}

// Right after a rename has put a file in place under a name that ends with
// `renamed`.
Preloaded signal_after_rename(const std::string& renamed, int signal) {
    return signal_at("VARNEX_SIGNAL_AFTER_RENAME_TO", renamed, signal);
}

// Right after the run has created a file whose name ends with `created`.
Preloaded signal_after_creating(const std::string& created, int signal) {
    return signal_at("VARNEX_SIGNAL_AFTER_CREATING", created, signal);
}

// Sends the case's stop once the long run is under way: once its work page
// stands; the Gibbs run once it has written the headers of its phase files
// and begun on its samples (the log names the first); a timed row's once it
// is into its work, which must then end within kStopWithin. `reader` is the
// reading end of the console pipe of a piped row. The run's status in `raw`.
void stop_when_under_way(const StopCase& c, pid_t child, const TempDir& dir, const TempDir& streams,
                         const std::string& document, int reader, int& raw) {
    ASSERT_TRUE(wait_for_work_page(child, dir, document, raw))
        << "the long run ended before its work page stood: " << read_file(streams.file("err"));
    if (c.analysis == Analysis::gibbs) {
        ASSERT_TRUE(wait_until(child, raw,
                               [&] {
                                   return contains(read_file(dir.file("demo.res/Varnex_log.txt")),
                                                   "\nPopulation '");
                               }))
            << "the long run ended before its samples: " << read_file(streams.file("err"));
    }
    if (c.latency != nullptr && c.latency->deep != nullptr) {
        ASSERT_TRUE(wait_until(child, raw, [&] { return c.latency->deep(dir); }))
            << "the long run ended before it was deep in its step: "
            << read_file(streams.file("err"));
    }
    if (c.latency != nullptr) {
        std::this_thread::sleep_for(c.latency->into_the_work);
    }
    if (c.piped) {
        // The reader goes: the run's next write meets a pipe that no one reads.
        ::close(reader);
    }
    send_stop(child, c);
    const auto stopped_at = std::chrono::steady_clock::now();
    if (::testing::Test::HasFatalFailure()) {
        (void)::kill(child, SIGKILL);
        (void)::waitpid(child, &raw, 0);
        return;
    }
    if (c.latency != nullptr) {
        // False once the run has ended (its status then in raw).
        const bool went_on = wait_until(child, raw, [&] {
            return std::chrono::steady_clock::now() - stopped_at > kStopWithin;
        });
        if (went_on) {
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, &raw, 0);
        }
        ASSERT_FALSE(went_on) << "the run went on for more than " << kStopWithin.count()
                              << " s after the stop";
        fs::copy_file(example_project(c), dir.path() / "demo.vxp",
                      fs::copy_options::overwrite_existing);
    } else {
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
    }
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
    if (c.analysis == Analysis::gibbs) {
        ASSERT_EQ(before.count("demo.res/PhaseDistribution/Zephon_EstimatedPhase#3.vxp"), 1u);
    } else if (c.analysis == Analysis::selection_scan) {
        for (const char* name :
             {"demo.res/fdist2_simOut.txt", "demo.res/fdist2_ObsOut.txt",
              "demo.res/MissDataPerLocus.txt", "demo.res/AllFreqLocus_20.txt",
              "demo.res/PopNames.txt", "demo.res/demo_sim1.vxp", "selectionDetection.sum"}) {
            ASSERT_EQ(before.count(name), 1u) << name;
        }
    } else {
        ASSERT_EQ(before.count("amovares.sum"), 1u);
    }

    // The long run, stopped as soon as its work page stands; the Gibbs run
    // once it has written the headers of its phase files and begun on its
    // samples (the log names the first); a timed row's once it is into its
    // work; the scan by itself, once it has made its file of simulated loci.
    if (c.latency != nullptr) {
        write_file(dir.file("demo.vxp"), c.latency->project());
    }
    write_file(dir.file("vxl_run.vxs"),
               c.latency != nullptr ? c.latency->settings(c) : settings_for(c, true));
    const TempDir streams;
    int console[2] = {-1, -1};
    if (c.piped) {
        ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
    }
    const pid_t child = start_engine(dir, streams,
                                     c.stop_after_creating != nullptr
                                         ? signal_after_creating(c.stop_after_creating, c.signal)
                                         : Preloaded(),
                                     StartedSignals::as_a_shell, false, console[1]);
    if (c.piped) {
        ::close(console[1]);
    }
    ASSERT_GE(child, 0);
    int raw = 0;
    if (c.stop_after_creating != nullptr) {
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
    } else {
        stop_when_under_way(c, child, dir, streams, document, console[0], raw);
    }
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << read_file(streams.file("err"));
    EXPECT_EQ(WTERMSIG(raw), c.signal);
    if (!c.piped) {
        // Said once the run has tidied up, and never "could not be run".
        EXPECT_TRUE(in_order(read_file(streams.file("err")),
                             {"Project 'demo.vxp' was stopped before its run was complete: its log "
                              "'demo.res/Varnex_log.txt' says what the stop left\n",
                              "Varncore was stopped by signal " + std::to_string(c.signal) + " (" +
                                  stop_signal_name(c.signal) +
                                  "): the result document of the stopped project was "
                                  "not written"}))
            << read_file(streams.file("err"));
        EXPECT_FALSE(contains(read_file(streams.file("err")), "could not be run"));
    }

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
    // A reading that the stop ended refused nothing.
    EXPECT_FALSE(contains(log, "Error opening project")) << log;

    // A run afterwards writes what it writes after the earlier run alone
    // (the sampler's phases and the scan's simulated loci follow the
    // clock-drawn seed: no two runs of them write the same).
    if (c.analysis != Analysis::amova) {
        return;
    }
    run_short(dir, c);
    const TempDir undisturbed;
    prepare(undisturbed, c);
    run_short(undisturbed, c);
    run_short(undisturbed, c);
    expect_alike(dir, undisturbed);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StopCase>& row) {
                             return std::string(row.param.name);
                         });

// A console whose reader has gone before the run begins (`| head -1` once
// head has its line) costs the run its console output and nothing else: it
// runs to its end, writes what an undisturbed run writes and its marker, and
// ends with status 0.
TEST(StoppedRunConsole, AConsoleWhoseReaderHasGoneStopsNoRun) {
    const StopCase c = {"console_gone", SIGINT, 0, 0};
    const TempDir dir;
    prepare(dir, c);
    write_file(dir.file("vxl_run.vxs"), settings_for(c, false));
    int console[2] = {-1, -1};
    ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
    ::close(console[0]);
    const TempDir streams;
    const pid_t child =
        start_engine(dir, streams, {}, StartedSignals::as_a_shell, false, console[1]);
    ::close(console[1]);
    ASSERT_GE(child, 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(read_file(dir.file("compfinished_final")), "true\n");
    const TempDir undisturbed;
    prepare(undisturbed, c);
    run_short(undisturbed, c);
    expect_alike(dir, undisturbed);
}

// The names that the folder's register enters beginning with each of
// `starts`, in their order (none for a start that it does not enter).
std::vector<std::string> entered(const std::string& folder,
                                 const std::vector<std::string>& starts) {
    const std::vector<std::string> lines =
        split_lines(read_file(folder + "/" + WORK_FILE_REGISTER));
    std::vector<std::string> names;
    for (const std::string& start : starts) {
        for (const std::string& line : lines) {
            const std::string name = line.substr(line.rfind('\t') + 1);
            if (name.rfind(start, 0) == 0) {
                names.push_back(name);
                break;
            }
        }
    }
    return names;
}

// The run list of a translation in `dir` of the project `input` into
// "out.phy".
std::string translation_list(const TempDir& dir, const std::string& input) {
    return dir.path().string() + "/\ntranslate\nVarnex\nPhylip\n" + dir.file(input) + "\n" +
           dir.file("out.phy") + "\n";
}

// What a first run leaves for the next run in its folders: the long AMOVA
// run over an earlier result, or a translation of three million gene copies,
// killed by SIGKILL once its work files stand and are entered (a file made
// but not yet entered is none that a later run can tell for a run's), or
// still running while the next run starts. The first run may start in a
// pid namespace of its own, as a container that shares the folder starts
// it; a next run beside a live one starts in another such namespace, from
// another working folder (it waits for the first in either).
struct LeftoverCase {
    const char* name;
    bool translation;       // a translation in place of a project run
    bool own_pid_namespace; // the first run starts in a pid namespace of its own
    bool killed;            // SIGKILL ends it before the next run starts; else it runs on
};

void PrintTo(const LeftoverCase& c, std::ostream* os) {
    *os << c.name;
}

const LeftoverCase kLeftoverCases[] = {
    {"run_sigkill", false, false, true},
    {"run_sigkill_in_own_pid_namespace", false, true, true},
    {"run_live_in_own_pid_namespace", false, true, false},
    {"translation_sigkill", true, false, true},
};

class StoppedRunLeftovers : public ::testing::TestWithParam<LeftoverCase> {};

// The next run removes the work files of a run that SIGKILL ended (their
// run no longer holds them) and writes what it writes after the earlier run
// alone; beside a run that still holds its result folder, whatever pid
// namespace that run is in, it waits and leaves that run's files, and that
// run then ends as a stopped run does.
// (The batch files hold the lines of the projects that were complete.)
TEST_P(StoppedRunLeftovers, TheNextRunRemovesTheWorkFilesOfEndedRunsOnly) {
    const LeftoverCase& l = GetParam();
    if (l.own_pid_namespace &&
        std::system((std::string(kOwnPidNamespace) + " true > /dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << "'" << kOwnPidNamespace
                     << " true' fails here (making namespaces needs a right that this test "
                        "lacks): no run can start in a pid namespace of its own";
    }
    const StopCase c = {l.name, SIGKILL, 0, 0};
    const TempDir dir;
    std::string folder;              // whose register enters the first run's work files
    std::vector<std::string> starts; // how their names begin
    if (l.translation) {
        write_file(dir.file("big.vxp"), one_sample_dna_project("three million copies", 3000000,
                                                               "{\n h1 3000000 ACGTACGTAA\n}\n"));
        write_file(dir.file("vxl_run.txt"), translation_list(dir, "big.vxp"));
        folder = dir.path().string();
        starts = {"dum_vxl", "out.phy.tmp", "trans_out"};
    } else {
        prepare(dir, c);
        run_short(dir, c);
        write_file(dir.file("vxl_run.vxs"), settings_of(c, "1000000"));
        folder = dir.file("demo.res");
        starts = {"demo.htm.tmp", "demo.js.tmp"};
    }
    const TempDir streams;
    const pid_t child =
        start_engine(dir, streams, {}, StartedSignals::as_a_shell, l.own_pid_namespace);
    ASSERT_GE(child, 0);
    const pid_t signalled = l.own_pid_namespace ? -child : child;
    int raw = 0;
    std::vector<std::string> left;
    ASSERT_TRUE(wait_until(child, raw, [&] {
        left = entered(folder, starts);
        return left.size() == starts.size();
    })) << read_file(streams.file("err"));

    if (!l.killed) {
        // The next run, from another working folder in another namespace,
        // runs the same project: the first run holds its result folder, so
        // it waits, and the first run's work pages stay.
        const TempDir other;
        write_file(other.file("short.vxs"), settings_of(c, "0"));
        const std::string command =
            "cd " + shell_quoted(other.path().string()) + " && " + kOwnPidNamespace + " " +
            shell_quoted(program("varncore35_final")) + " " + shell_quoted(dir.file("demo.vxp")) +
            " short.vxs run_silent 2>&1";
        FILE* next = ::popen(command.c_str(), "r");
        ASSERT_NE(next, nullptr);
        std::string said;
        char line[512];
        while (!contains(said, "is in use by another run of varncore: this run waits") &&
               std::fgets(line, sizeof line, next) != nullptr) {
            said += line;
        }
        EXPECT_TRUE(contains(said, "The result folder '" + dir.file("demo.res/") +
                                       "' is in use by another run of varncore"))
            << said;
        for (const std::string& name : left) {
            EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
        }
        EXPECT_EQ(entered(folder, starts), left);
        // The first run, stopped now, removes them itself; the next then
        // runs.
        ASSERT_EQ(::kill(signalled, SIGTERM), 0);
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        const std::string err = read_file(streams.file("err"));
        EXPECT_TRUE(contains(err, "Varncore was stopped by signal 15 (SIGTERM): the result "
                                  "document of the stopped project was not written"))
            << err;
        for (const std::string& name : left) {
            EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
        }
        while (std::fgets(line, sizeof line, next) != nullptr) {
            said += line;
        }
        EXPECT_EQ(exit_status(::pclose(next)), 0) << said;
        EXPECT_TRUE(contains(read_file(dir.file("demo.res/Varnex_log.txt")), "Successful run of"));
        return;
    }

    ASSERT_EQ(::kill(signalled, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    for (const std::string& name : left) {
        ASSERT_TRUE(fs::exists(folder + "/" + name)) << name;
    }
    const TempDir undisturbed;
    if (l.translation) {
        for (const TempDir* d : {&dir, &undisturbed}) {
            write_file(d->file("small.vxp"),
                       one_sample_dna_project("two copies", 2, "{\n h1 2 ACGTACGTAA\n}\n"));
            EXPECT_TRUE(translated(*d, "Varnex", "Phylip", "small.vxp", "out.phy"));
        }
        EXPECT_EQ(read_file(dir.file("out.phy")), read_file(undisturbed.file("out.phy")));
    } else {
        run_short(dir, c);
        prepare(undisturbed, c);
        run_short(undisturbed, c);
        run_short(undisturbed, c);
        expect_alike(dir, undisturbed, "demo.res/");
    }
    // Neither the files nor their entries stay.
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        for (const std::string& start : starts) {
            EXPECT_NE(name.rfind(start, 0), 0u) << name;
        }
    }
    EXPECT_TRUE(entered(folder, starts).empty());
}

INSTANTIATE_TEST_SUITE_P(Leftovers, StoppedRunLeftovers, ::testing::ValuesIn(kLeftoverCases),
                         [](const ::testing::TestParamInfo<LeftoverCase>& row) {
                             return std::string(row.param.name);
                         });

// A run started with SIGINT ignored, as a script starts a job in the
// background, runs to its end whatever SIGINT reaches it.
TEST(StoppedRunIgnoredSigint, ARunStartedWithSigintIgnoredRunsToItsEnd) {
    const StopCase c = {"ignored_sigint", SIGINT, 0, 0};
    const TempDir dir;
    prepare(dir, c);
    write_file(dir.file("vxl_run.vxs"), settings_of(c, "100000"));
    const TempDir streams;
    const pid_t child = start_engine(dir, streams, {}, StartedSignals::sigint_ignored);
    ASSERT_GE(child, 0);
    int raw = 0;
    ASSERT_TRUE(wait_for_work_page(child, dir, "demo.htm", raw)) << read_file(streams.file("err"));
    // Held, so that SIGINT surely meets the run while its work page stands.
    ASSERT_TRUE(hold(child));
    EXPECT_FALSE(work_page(dir, "demo.htm").empty());
    ASSERT_EQ(::kill(child, SIGINT), 0);
    ASSERT_EQ(::kill(child, SIGCONT), 0);
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw) << ": "
                                << read_file(streams.file("err"));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << read_file(streams.file("err"));
    EXPECT_TRUE(fs::exists(dir.file("compfinished_final")));
    EXPECT_TRUE(fs::exists(dir.file("demo.res/demo.htm")));
    EXPECT_TRUE(work_page(dir, "demo.htm").empty());
    EXPECT_FALSE(contains(read_file(dir.file("demo.res/Varnex_log.txt")), "stopped"));
}

// A stop that comes right after the result document has taken its name:
// the run of that project is complete (its page, its menu and its batch
// lines stand as an undisturbed run writes them, its log says it ran), the
// next project of the run list is not run, no completion marker is written,
// the engine ends by the signal, and standard error says so.
struct CompleteCase {
    const char* name;
    int signal;
    int xml;
};

void PrintTo(const CompleteCase& c, std::ostream* os) {
    *os << c.name;
}

const CompleteCase kCompleteCases[] = {
    {"sigterm_html", SIGTERM, 0},
    {"sigint_xml", SIGINT, 1},
};

class StopAfterThePage : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(StopAfterThePage, TheRunWhosePageTookItsNameIsComplete) {
    const CompleteCase& p = GetParam();
    const StopCase c = {p.name, p.signal, p.xml, 0};
    const std::string document = std::string("demo.res/demo.") + (p.xml != 0 ? "xml" : "htm");
    const TempDir dir;
    prepare(dir, c);
    fs::copy_file(kExample / "demo.vxp", dir.path() / "demo2.vxp");
    write_file(dir.file("vxl_run.txt"), dir.path().string() +
                                            "\nuse_interf_settings\ndemo.vxp\n0\n0\n"
                                            "demo2.vxp\n0\n0\nend\n");
    write_file(dir.file("vxl_run.vxs"), settings_of(c, "0"));
    // The signal comes right after the rename that puts the document in
    // place.
    const TempDir streams;
    const pid_t child = start_engine(dir, streams, signal_after_rename(document, p.signal));
    ASSERT_GE(child, 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    const std::string err = read_file(streams.file("err"));
    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << err;
    EXPECT_EQ(WTERMSIG(raw), p.signal);

    const std::string name = p.signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_TRUE(contains(err, "Varncore was stopped by signal " + std::to_string(p.signal) + " (" +
                                  name +
                                  ") once the project it ran was complete: its result document "
                                  "and its lines in the batch summary files stand"))
        << err;
    EXPECT_FALSE(contains(err, "not written")) << err;
    EXPECT_FALSE(contains(err, "could not be run")) << err;
    const std::string log = read_file(dir.file("demo.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "Successful run of demo.vxp")) << log;
    EXPECT_TRUE(contains(log, "The run was stopped by signal " + std::to_string(p.signal) + " (" +
                                  name + ") once the run of demo.vxp was complete"))
        << log;
    EXPECT_FALSE(contains(log, "taken back")) << log;
    EXPECT_FALSE(contains(log, "Stopped run of")) << log;
    EXPECT_FALSE(contains(log, "was not put in place")) << log;
    EXPECT_FALSE(fs::exists(dir.file("demo2.res")));
    EXPECT_FALSE(fs::exists(dir.file("compfinished_final")));

    // The page, its menu and the batch files as a run of that project alone
    // writes them.
    const TempDir undisturbed;
    prepare(undisturbed, c);
    run_short(undisturbed, c);
    expect_alike(dir, undisturbed);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopAfterThePage, ::testing::ValuesIn(kCompleteCases),
                         [](const ::testing::TestParamInfo<CompleteCase>& row) {
                             return std::string(row.param.name);
                         });

// The engine `child`, stopped by SIGTERM once its run was complete, ended by
// the signal after saying so, and left the files of a complete run.
void expect_complete_run_stopped_as_it_ended(const StopCase& c, const TempDir& dir,
                                             const TempDir& streams, pid_t child) {
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    const std::string err = read_file(streams.file("err"));
    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << err;
    EXPECT_EQ(WTERMSIG(raw), SIGTERM);
    EXPECT_EQ(err, "Varncore was stopped by signal 15 (SIGTERM) as it ended: its run list was "
                   "done, and its files stand as the run left them\n");
    EXPECT_EQ(read_file(dir.file("compfinished_final")), "true\n");
    const std::string log = read_file(dir.file("demo.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "Successful run of demo.vxp")) << log;
    EXPECT_FALSE(contains(log, "stopped")) << log;
    const TempDir undisturbed;
    prepare(undisturbed, c);
    run_short(undisturbed, c);
    expect_alike(dir, undisturbed);
}

// A stop that comes right after the completion marker took its name, or as
// the process exits once its main has returned, also when the program that
// started the engine left the stop signals blocked: the run is complete and
// keeps everything it wrote, marker included; the engine still ends by the
// signal, and standard error says that the run was done.
TEST(StopAsTheRunEnds, TheRunIsCompleteAndStandardErrorSaysSo) {
    struct When {
        const char* name;
        bool at_exit;
        StartedSignals started;
    };
    const When whens[] = {
        {"right after the marker took its name", false, StartedSignals::as_a_shell},
        {"as the process exits", true, StartedSignals::as_a_shell},
        {"as the process exits, started with the stop signals blocked", true,
         StartedSignals::stops_blocked},
    };
    for (const When& when : whens) {
        SCOPED_TRACE(when.name);
        const StopCase c = {"marker", SIGTERM, 0, 0};
        const TempDir dir;
        prepare(dir, c);
        write_file(dir.file("vxl_run.vxs"), settings_of(c, "0"));
        const TempDir streams;
        const Preloaded environment = when.at_exit
                                          ? signal_at("VARNEX_SIGNAL_AT_EXIT", "1", SIGTERM)
                                          : signal_after_rename("compfinished_final", SIGTERM);
        const pid_t child = start_engine(dir, streams, environment, when.started);
        ASSERT_GE(child, 0);
        expect_complete_run_stopped_as_it_ended(c, dir, streams, child);
    }
}

// A stop that ends the run's wait for the lock of the working folder itself,
// which another process holds (the test takes it through an open folder of
// its own, as `flock . sleep 20` takes it) as the run is about to write its
// completion marker: the run list was done, the run writes no marker, and
// standard error says that the marker of an earlier run stands where one
// does. The run stops itself (SIGSTOP) right after its result document has
// taken its name, so that the test takes the lock after the run has
// prepared the folder and before it writes its marker.
TEST(StopAsTheRunWaitsToWriteItsMarker, StandardErrorSaysWhetherAnEarlierMarkerStands) {
    const std::string waits =
        "The working folder is locked by another process (a run of this program or of the "
        "grouping driver rewriting its register of work files, say): this run waits until it is "
        "let go to rewrite the register\n";
    const std::string stopped = "Varncore was stopped by signal 15 (SIGTERM) as it ended, while "
                                "it waited for the working folder, which another process held: "
                                "its run list was done, ";
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "after a complete run" : "in a new folder");
        const StopCase c = {"marker_wait", SIGTERM, 0, 0};
        const TempDir dir;
        prepare(dir, c);
        if (earlier) {
            run_short(dir, c);
            ASSERT_EQ(read_file(dir.file("compfinished_final")), "true\n");
        } else {
            write_file(dir.file("vxl_run.vxs"), settings_of(c, "0"));
        }
        const TempDir streams;
        const pid_t child = start_engine(dir, streams, signal_after_rename("/demo.htm", SIGSTOP));
        ASSERT_GE(child, 0);
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(raw)) << "status " << raw << ": " << read_file(streams.file("err"));
        const int holder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        ASSERT_EQ(::kill(child, SIGCONT), 0);
        const bool said =
            comes_to_hold([&] { return contains(read_file(streams.file("err")), waits); });
        if (said) {
            ASSERT_EQ(::kill(child, SIGTERM), 0);
        }
        // Let go at once when the run never said that it waits.
        raw = end_of_child_waiting_for(child, holder, said);
        ASSERT_NE(raw, -1);
        const std::string err = read_file(streams.file("err"));
        ASSERT_TRUE(said) << err;
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << raw << "\n" << err;
        EXPECT_EQ(err, waits + stopped +
                           (earlier ? "it wrote no completion marker, and the completion marker "
                                      "'compfinished_final' of an earlier run stands\n"
                                    : "and no completion marker was written\n"));
        EXPECT_EQ(fs::exists(dir.file("compfinished_final")), earlier);
        if (earlier) {
            EXPECT_EQ(read_file(dir.file("compfinished_final")), "true\n");
        }
        EXPECT_TRUE(
            contains(read_file(dir.file("demo.res/Varnex_log.txt")), "Successful run of demo.vxp"));
    }
}

// A stop that reaches the run while it writes the files of its working
// folder, before its first project: the run list of the project named on
// the command line, the copy of the settings file, the ini file. The run
// finishes the file it writes, runs no project and ends by the signal,
// leaving no work name in the folder and no completion marker (an earlier
// run's goes), every result as the earlier run left it, and standard error
// says so.
TEST(StoppedRunAtItsStart, LeavesNoWorkNameAndSaysThatItWasStopped) {
    struct Case {
        const char* created; // the work name right after whose creation the stop comes
        int signal;
    };
    const Case cases[] = {
        {"vxl_run.txt.tmp*_0", SIGINT},
        {"vxl_run.vxs.tmp*_0", SIGTERM},
        {"varnex.ini.tmp*_0", SIGHUP},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.created);
        const StopCase c = {"at_its_start", row.signal, 0, 0};
        const TempDir dir;
        prepare(dir, c);
        run_short(dir, c);
        ASSERT_TRUE(fs::exists(dir.file("compfinished_final")));
        const std::map<std::string, std::string> before = outputs(dir);
        // The run names its project and settings: it writes the run list
        // and the settings copy, under names that no user's file holds.
        write_file(dir.file("demo.vxs"), settings_for(c, false));
        fs::remove(dir.file("vxl_run.txt"));
        fs::remove(dir.file("vxl_run.vxs"));
        const TempDir streams;
        const pid_t child =
            start_engine(dir, streams, signal_after_creating(row.created, row.signal),
                         StartedSignals::as_a_shell, false, -1, "demo.vxp demo.vxs run_silent");
        ASSERT_GE(child, 0);
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        const std::string err = read_file(streams.file("err"));
        ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << err;
        EXPECT_EQ(WTERMSIG(raw), row.signal);
        EXPECT_EQ(err, "Varncore was stopped by signal " + std::to_string(row.signal) + " (" +
                           stop_signal_name(row.signal) +
                           ") before it ran a project: no project was run, and no completion "
                           "marker was written\n");
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
        }
        EXPECT_FALSE(fs::exists(dir.file("compfinished_final")));
        EXPECT_TRUE(outputs(dir) == before);
        EXPECT_FALSE(contains(read_file(dir.file("demo.res/Varnex_log.txt")), "stopped"));
        // The next run runs as if the stopped one had not been.
        const RunResult next = run_in(dir, "varncore35_final", "demo.vxp demo.vxs run_silent");
        EXPECT_EQ(next.status, 0) << next.out << next.err;
    }
}

// Runs from several working folders whose "glbstreams.txt" name one batch
// folder by its absolute path, as a batch over many folders names it.
void share_batch_folder(const TempDir& dir, const TempDir& batch) {
    write_file(dir.file("glbstreams.txt"), batch.path().string() + "/" + kSwitches);
}

// The files of a batch folder, by name.
std::map<std::string, std::string> batch_folder(const TempDir& batch) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(batch.path())) {
        files[e.path().filename().string()] = read_file(e.path().string());
    }
    return files;
}

// A run stopped while another run, from another working folder, adds its
// lines to the same batch files: the long run starts first, the other runs
// the example to its end (status 0) and adds its lines, and then the long
// run is stopped. The stopped run adds no line and takes none away: the
// batch files hold what the runs before it wrote and the complete run's
// lines, as the complete runs alone write them; where no earlier run had
// made the files, the stopped run removes none.
TEST(SharedBatchFolder, AStopLeavesTheLinesOfAnotherRunWhole) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "batch files with earlier lines" : "no batch file before");
        const StopCase c = {"shared_batch_folder", SIGTERM, 0, 0};
        const TempDir batch;
        const TempDir stopped;
        const TempDir complete;
        for (const TempDir* dir : {&stopped, &complete}) {
            prepare(*dir, c);
            share_batch_folder(*dir, batch);
        }
        if (earlier) {
            run_short(complete, c);
        }
        write_file(stopped.file("vxl_run.vxs"), settings_for(c, true));
        const TempDir streams;
        const pid_t child = start_engine(stopped, streams);
        ASSERT_GE(child, 0);
        int raw = 0;
        // Under way: its page stands, and the analyses of its three samples
        // have written their lines (the log says each one done) before the
        // AMOVA's permutations.
        const bool under_way =
            wait_for_work_page(child, stopped, "demo.htm", raw) && wait_until(child, raw, [&] {
                const std::string log = read_file(stopped.file("demo.res/Varnex_log.txt"));
                std::size_t done = 0;
                for (std::size_t at = log.find("\ndone in "); at != std::string::npos;
                     at = log.find("\ndone in ", at + 1)) {
                    ++done;
                }
                return done == 3;
            });
        if (!under_way) {
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, &raw, 0);
            FAIL() << "the long run ended before its AMOVA: " << read_file(streams.file("err"));
        }
        run_short(complete, c);
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << read_file(streams.file("err"));
        EXPECT_TRUE(
            contains(read_file(streams.file("err")), "it added no line to the batch summary files"))
            << read_file(streams.file("err"));

        // The complete runs alone, in a batch folder of their own.
        const TempDir alone;
        share_batch_folder(complete, alone);
        run_short(complete, c);
        if (earlier) {
            run_short(complete, c);
        }
        const std::map<std::string, std::string> got = batch_folder(batch);
        const std::map<std::string, std::string> want = batch_folder(alone);
        ASSERT_TRUE(want.count("gen_div.sum") == 1 && want.count("amovares.sum") == 1);
        for (const auto& [name, text] : want) {
            ASSERT_EQ(got.count(name), 1u) << name;
            EXPECT_TRUE(got.at(name) == text) << name << ":\n"
                                              << got.at(name) << "\nwanted:\n"
                                              << text;
        }
        EXPECT_EQ(got.size(), want.size());
    }
}

// Runs that add to one batch folder at once, from working folders of their
// own, each add their lines as one block, after their header: a batch file
// holds the block of one run alone, once for each run, never a line of one
// run among the lines of another (the runs write alike, so any interleaving
// shows). The file that each process writes anew holds whole blocks.
TEST(SharedBatchFolder, RunsAddingAtOnceNeverInterleaveTheirLines) {
    constexpr int kRuns = 6;
    const StopCase c = {"concurrent_batch_lines", SIGTERM, 0, 0};
    const TempDir batch;
    std::vector<std::unique_ptr<TempDir>> folders;
    std::vector<std::unique_ptr<TempDir>> streams;
    std::vector<pid_t> children;
    for (int k = 0; k < kRuns; ++k) {
        folders.push_back(std::make_unique<TempDir>());
        streams.push_back(std::make_unique<TempDir>());
        prepare(*folders.back(), c);
        share_batch_folder(*folders.back(), batch);
        write_file(folders.back()->file("vxl_run.vxs"), settings_for(c, false));
    }
    for (int k = 0; k < kRuns; ++k) {
        children.push_back(start_engine(*folders[k], *streams[k]));
        ASSERT_GE(children.back(), 0);
    }
    for (int k = 0; k < kRuns; ++k) {
        int raw = 0;
        ASSERT_EQ(::waitpid(children[k], &raw, 0), children[k]);
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
            << "run " << k << ", status " << raw << ": " << read_file(streams[k]->file("err"));
    }

    const TempDir alone;
    share_batch_folder(*folders[0], alone);
    run_short(*folders[0], c);
    const std::map<std::string, std::string> block = batch_folder(alone);
    const std::map<std::string, std::string> got = batch_folder(batch);
    ASSERT_EQ(got.size(), block.size());
    for (const auto& [name, one] : block) {
        ASSERT_EQ(got.count(name), 1u) << name;
        ASSERT_FALSE(one.empty()) << name;
        const std::string& text = got.at(name);
        const std::size_t blocks = text.size() / one.size();
        std::string whole;
        for (std::size_t b = 0; b < blocks; ++b) {
            whole += one;
        }
        EXPECT_TRUE(text == whole) << name << ":\n" << text;
        if (name == "only_mismatch_sp.txt") {
            EXPECT_GE(blocks, 1u);
        } else {
            EXPECT_EQ(blocks, static_cast<std::size_t>(kRuns)) << name;
        }
    }
}

// A run whose project is complete while another process holds the lock of
// one of its batch files (as `flock gen_div.sum sleep 20` does): it waits,
// says on standard error which file it waits for, and adds its lines once
// the file is let go; a stop while it waits ends the wait and the run, by
// the signal: no batch file gets a line of the project, the earlier result
// document stands as it was, and no completion marker stands.
TEST(SharedBatchFolder, ARunWaitsForABatchFileThatAnotherProcessHoldsUntilLetGoOrStopped) {
    struct Case {
        const char* what;
        int signal; // that stops the run while it waits; 0: the holder lets go
    };
    const Case cases[] = {{"let go", 0}, {"sigint", SIGINT}, {"sigterm", SIGTERM}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const StopCase c = {"batch_file_held", SIGTERM, 0, 0};
        const TempDir dir;
        prepare(dir, c);
        run_short(dir, c);
        std::map<std::string, std::string> before = outputs(dir);
        const int holder = hold_file_lock(dir.file("gen_div.sum"));
        ASSERT_GE(holder, 0);
        const TempDir streams;
        const pid_t child = start_engine(dir, streams);
        ASSERT_GE(child, 0);
        int raw = 0;
        const std::string waits = "The batch summary file 'gen_div.sum' is locked by another "
                                  "process (another run adding its lines, say): this run waits "
                                  "until it is let go to add the lines of its project\n";
        const bool waiting =
            wait_until(child, raw, [&] { return contains(read_file(streams.file("err")), waits); });
        if (!waiting) {
            ::close(holder);
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, &raw, 0);
            FAIL() << "the run said no wait: " << read_file(streams.file("err"));
        }
        // Nothing of the project was added meanwhile.
        EXPECT_TRUE(outputs(dir)["gen_div.sum"] == before["gen_div.sum"]);
        if (row.signal != 0) {
            ASSERT_EQ(::kill(child, row.signal), 0);
        } else {
            ASSERT_EQ(::close(holder), 0);
        }
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        const std::string err = read_file(streams.file("err"));
        if (row.signal == 0) {
            EXPECT_EQ(exit_status(raw), 0) << err;
            EXPECT_EQ(err, waits);
            const TempDir undisturbed;
            prepare(undisturbed, c);
            run_short(undisturbed, c);
            run_short(undisturbed, c);
            expect_alike(dir, undisturbed);
            continue;
        }
        ::close(holder);
        ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << err;
        EXPECT_EQ(WTERMSIG(raw), row.signal);
        EXPECT_TRUE(
            in_order(err, {waits, "Varncore was stopped by signal " + std::to_string(row.signal) +
                                      " (" + stop_signal_name(row.signal) +
                                      "): the result document of the stopped project "
                                      "was not written (an earlier one was left as it "
                                      "was), it added no line to the batch summary "
                                      "files, and no completion marker was written"}))
            << err;
        std::map<std::string, std::string> after = outputs(dir);
        after.erase("only_mismatch_sp.txt");
        before.erase("only_mismatch_sp.txt");
        for (const auto& [name, text] : before) {
            EXPECT_TRUE(after[name] == text) << name << " changed";
        }
        EXPECT_EQ(after.size(), before.size());
        EXPECT_FALSE(fs::exists(dir.file("compfinished_final")));
    }
}

} // namespace

// A batch file that another run makes while a run waits for one of its
// other batch files: the run ("A", gene and molecular diversity) waits for
// "mold_div.sum", which a stand-in holds, while "gen_div.sum", before it in
// the table, does not exist yet; a second run (gene diversity alone) makes
// it; the stand-in, as a third run would, holds "gen_div.sum" and lets
// "mold_div.sum" go, then waits for it. Run A takes "mold_div.sum", finds
// "gen_div.sum" held and lets "mold_div.sum" go again, so the stand-in goes
// on; A then adds its lines once the stand-in lets both go, or, stopped
// while it waits for "gen_div.sum", ends by the signal without a line.
TEST(SharedBatchFolder, ABatchFileMadeWhileARunWaitsHoldsNoTwoRunsForGood) {
    struct Case {
        const char* what;
        int signal; // that stops run A while it waits for "gen_div.sum"; 0: let go
    };
    const Case cases[] = {{"let go", 0}, {"sigterm", SIGTERM}};
    const StopCase c = {"batch_file_made_meanwhile", SIGTERM, 0, 0};
    const std::string both = "\n_GENE_DIVERSITY_\n_MOLECULAR_DIVERSITY_\n";
    const std::string gene = "\n_GENE_DIVERSITY_\n";
    // What each run adds alone, in a batch folder of its own.
    const auto run_alone = [&](const std::string& switches) {
        const TempDir dir;
        const TempDir batch;
        prepare(dir, c);
        write_file(dir.file("glbstreams.txt"), batch.path().string() + "/" + switches);
        run_short(dir, c);
        return batch_folder(batch);
    };
    const std::map<std::string, std::string> alone_a = run_alone(both);
    const std::map<std::string, std::string> alone_maker = run_alone(gene);
    ASSERT_EQ(alone_a.size(), 2u);
    ASSERT_EQ(alone_maker.size(), 1u);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const TempDir batch;
        const TempDir run_a;
        const TempDir maker;
        prepare(run_a, c);
        prepare(maker, c);
        write_file(run_a.file("glbstreams.txt"), batch.path().string() + "/" + both);
        write_file(maker.file("glbstreams.txt"), batch.path().string() + "/" + gene);
        write_file(run_a.file("vxl_run.vxs"), settings_for(c, false));
        const std::string gen_div = batch.file("gen_div.sum");
        const std::string mold_div = batch.file("mold_div.sum");
        write_file(mold_div, "earlier\n");
        const int first_mold = hold_file_lock(mold_div);
        ASSERT_GE(first_mold, 0);
        const TempDir streams;
        const pid_t child = start_engine(run_a, streams);
        ASSERT_GE(child, 0);
        int raw = 0;
        const auto waits_for = [&](const std::string& path) {
            return "The batch summary file '" + path +
                   "' is locked by another process (another run adding its lines, say): this "
                   "run waits until it is let go to add the lines of its project\n";
        };
        const bool waiting = wait_until(child, raw, [&] {
            return contains(read_file(streams.file("err")), waits_for(mold_div));
        });
        if (!waiting) {
            ::close(first_mold);
            (void)::kill(child, SIGKILL);
            (void)::waitpid(child, &raw, 0);
            FAIL() << "run A said no wait: " << read_file(streams.file("err"));
        }
        run_short(maker, c);
        ASSERT_TRUE(fs::exists(gen_div));
        const int other_gen = hold_file_lock(gen_div);
        ASSERT_GE(other_gen, 0);
        ASSERT_EQ(::close(first_mold), 0);
        // Run A takes "mold_div.sum" first: it waits for "gen_div.sum" only
        // once it has taken "mold_div.sum" and found "gen_div.sum" held.
        const bool waits_again = wait_until(child, raw, [&] {
            return contains(read_file(streams.file("err")), waits_for(gen_div));
        });
        EXPECT_TRUE(waits_again) << read_file(streams.file("err"));
        const int other_mold = take_file_lock_when_let_go(mold_div, std::chrono::minutes(1));
        if (other_mold < 0) {
            ::close(other_gen);
            (void)::waitpid(child, &raw, 0);
            FAIL() << "run A kept \"mold_div.sum\" while it waited for \"gen_div.sum\"";
        }
        if (row.signal != 0) {
            ASSERT_EQ(::kill(child, row.signal), 0);
            ASSERT_EQ(::waitpid(child, &raw, 0), child);
            ::close(other_gen);
            ::close(other_mold);
            const std::string err = read_file(streams.file("err"));
            ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << err;
            EXPECT_EQ(WTERMSIG(raw), row.signal);
            EXPECT_TRUE(contains(err, "it added no line to the batch summary files")) << err;
            const std::map<std::string, std::string> got = batch_folder(batch);
            EXPECT_EQ(got.size(), 2u);
            EXPECT_TRUE(got.at("gen_div.sum") == alone_maker.at("gen_div.sum"));
            EXPECT_EQ(got.at("mold_div.sum"), "earlier\n");
            EXPECT_FALSE(fs::exists(run_a.file("compfinished_final")));
            continue;
        }
        ::close(other_gen);
        ::close(other_mold);
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        EXPECT_EQ(exit_status(raw), 0) << read_file(streams.file("err"));
        const std::map<std::string, std::string> got = batch_folder(batch);
        EXPECT_EQ(got.size(), 2u);
        EXPECT_TRUE(got.at("gen_div.sum") ==
                    alone_maker.at("gen_div.sum") + alone_a.at("gen_div.sum"))
            << got.at("gen_div.sum");
        EXPECT_TRUE(got.at("mold_div.sum") == "earlier\n" + alone_a.at("mold_div.sum"))
            << got.at("mold_div.sum");
    }
}
