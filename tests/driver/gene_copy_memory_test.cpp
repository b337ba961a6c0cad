// Whole runs whose samples count more gene copies than a step that keeps one
// entry per gene copy can hold in memory: the run refuses that step at once,
// says why on standard error, in its log and in its result document, and goes
// on with the other analyses; a translation into a format of one sequence
// per gene copy is refused so too; and a run stopped while it converts a
// genotype of many copies into gene-copy entries ends by the stop without
// making the rest of them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "foundation/memory_limit.h"
#include "population/popbase_convert.h"
#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"
#include "support/translate_run.h"

namespace {

const std::string kGolden = std::string(VARNEX_SOURCE_DIR) + "/tests/data/golden/";
const std::string kMicrosat = std::string(VARNEX_SOURCE_DIR) + "/examples/microsat_groups/";

// The refusal of the gene-copy entries of sample "Big" of
// large_count_groups.vxp (a genotype counted 10^9 times): 2,000,000,002
// copies of 40 bytes, against what the run's memory limit or the machine's
// memory leaves once what the run holds and the margin are taken off.
const std::regex kBigRefused(
    "sample \"Big\" holds 2000000002 gene copies: one entry per gene copy for the AMOVA and the "
    "pairwise FST would take 80\\.0 GB, more than the [0-9]+\\.[0-9] [kMGT]B that the run may "
    "still take \\((its memory limit|the machine's memory) of [0-9]+\\.[0-9] [kMGT]B, less the "
    "[0-9]+\\.[0-9] [kMGT]B that it holds and 4\\.2 MB kept free\\); lower the counts of its "
    "individuals, or leave the AMOVA and the pairwise FST out \\(TaskNumber without 512 and "
    "1024, and without 65536 for a Mantel test of the pairwise FSTs\\)");

// The line after the first line of `text` that holds `part`, or "".
std::string line_after(const std::string& text, const std::string& part) {
    const std::vector<std::string> lines = split_lines(text);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        if (contains(lines[k], part)) {
            return lines[k + 1];
        }
    }
    return "";
}

// The resident memory of a running process, in bytes; 0 once it has ended.
double resident_bytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    double pages = 0.0;
    double resident = 0.0;
    if (!(statm >> pages >> resident)) {
        return 0.0;
    }
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

} // namespace

// large_count_groups.vxp with the AMOVA and the pairwise FST asked for: the
// entries of one gene copy each that they read would take 80 GB. The run
// refuses them at once (within its time and memory bounds, which only keep a
// failure from hanging the suite), with one ERROR whose detail names the
// sample, its copies, both amounts and what to change; standard error repeats
// it under the project's name, as for any analysis left undone, and the run
// ends with status 0 after the standard diversity indices, which it computes
// as before, in the pass over the groups too.
TEST(GeneCopyMemory, ACountThatNoMemoryHoldsIsRefusedAtOnceAndTheRunGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer takes no limit of address space: the run is held to the
    // machine's memory, which must not hold the 80 GB.
    if (fits_in_memory(gene_copy_entries_bytes(2000000002.0), memory_the_process_may_take())) {
        GTEST_SKIP() << "this machine's memory holds 80 GB of gene-copy entries";
    }
#endif
    const TempDir dir;
    write_file(dir.file("large_count_groups.vxp"), read_file(kGolden + "large_count_groups.vxp"));
    write_file(dir.file("amova.vxs"), settings_with(read_file(kMicrosat + "summary.vxs"),
                                                    {{"TaskNumber", "1537"},
                                                     {"HaplAMOVA", "1"},
                                                     {"ComputePairwiseFST", "1"},
                                                     {"ComputeSumStatsWithinGroups", "1"}}));
    const RunResult r = run_limited_in(dir, "varncore35_final", "large_count_groups.vxp amova.vxs",
                                       RunLimits{600, 2048});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string said =
        "Project 'large_count_groups.vxp' was run, but an analysis was left undone: its log "
        "'large_count_groups.res/Varnex_log.txt' says why\n\t";
    ASSERT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    const std::string detail = r.err.substr(said.size(), r.err.size() - said.size() - 1);
    EXPECT_TRUE(std::regex_match(detail, kBigRefused)) << detail;
    EXPECT_EQ(r.err.back(), '\n');

    const std::string log = read_file(dir.file("large_count_groups.res/Varnex_log.txt"));
    EXPECT_TRUE(contains(log, "#[ERROR # 1] from function \"Population::phen_to_gam()\" : not "
                              "enough memory for one entry per gene copy"))
        << log;
    EXPECT_EQ(line_after(log, "not enough memory for one entry per gene copy"), "\t" + detail);
    EXPECT_FALSE(contains(log, "#[ERROR # 2]")) << log;
    EXPECT_TRUE(contains(log, "Successful run of large_count_groups.vxp")) << log;

    const std::string document =
        read_file(dir.file("large_count_groups.res/large_count_groups.htm"));
    EXPECT_TRUE(in_order(document,
                         {"not enough memory for one entry per gene copy",
                          "sample &quot;Big&quot; holds 2000000002 gene copies: one entry per gene "
                          "copy for the AMOVA and the pairwise FST would take 80.0 GB",
                          "ANALYSES AT THE INTRA-GROUP LEVEL",
                          "  No. of gene copies  2000000002           4 1000000003.000",
                          "  No. of gene copies  2000000002           4 1000000003.000"}))
        << document;
    EXPECT_FALSE(contains(document, "GENETIC STRUCTURE ANALYSIS"));
}

// A haplotype counted 1,999,999,999 times, translated into PHYLIP: its
// sequences, one per gene copy of 184 bytes (three strings and the matrix
// row, 104 bytes, each text within its string's own room, and the name's node
// of 64 bytes in a heap chunk of 80 in the set of the file's names), would
// take 368 GB. The translation refuses them before the first, naming the
// sample, and fails as a translation that writes nothing does (status 2).
TEST(GeneCopyMemory, ATranslationIntoOneSequencePerGeneCopyThatNoMemoryHoldsIsRefused) {
    const TempDir dir;
    write_file(dir.file("in.vxp"),
               one_sample_dna_project("Many copies", 2000000000,
                                      "{\n  h1   1999999999   ACGTA\n  h2   1   ACGTT\n}\n"));
    write_file(dir.file("vxl_run.txt"), dir.path().string() + "/\ntranslate\nVarnex\nPhylip\n" +
                                            dir.file("in.vxp") + "\n" + dir.file("out.phy") + "\n");
    const RunResult r = run_limited_in(dir, "varncore35_first", "", RunLimits{600, 2048});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.phy")));
    const std::string log = read_file(dir.file("Varnex_log.txt"));
    const std::regex refused(
        "\tNothing was written into \"[^\"]*out\\.phy\": sample \"s\" holds 2000000000 gene "
        "copies: the PHYLIP file's sequences, one per gene copy of the samples, would take "
        "368\\.0 GB, more than the [0-9]+\\.[0-9] [kMGT]B that the run may still take \\((its "
        "memory limit|the machine's memory) of [0-9]+\\.[0-9] [kMGT]B, less the [0-9]+\\.[0-9] "
        "[kMGT]B that it holds and 4\\.2 MB kept free\\); lower the counts of its haplotypes or "
        "individuals\\.");
    bool found = false;
    for (const std::string& line : split_lines(log)) {
        found = found || std::regex_match(line, refused);
    }
    EXPECT_TRUE(found) << log;
}

// A genotype counted tens of millions of times, with the pairwise FST asked
// for: the run converts it into one gene-copy entry per copy, which fits in
// the memory but takes a while. Stopped by SIGTERM once the entries take a
// few hundred megabytes, the run ends by that signal, says it was stopped, and
// never holds the memory of all the entries: the conversion ends at the stop,
// within the copies of that one genotype.
TEST(GeneCopyMemory, AStopEndsTheConversionOfOneGenotypeIntoItsGeneCopies) {
    constexpr double kCount = 50000000.0; // 10^8 gene copies, 4 GB of entries
    const double whole = gene_copy_entries_bytes(2.0 * kCount);
    if (!fits_in_memory(2.0 * whole, memory_the_process_may_take())) {
        GTEST_SKIP() << "this machine's memory holds no " << memory_text(2.0 * whole);
    }
    const TempDir dir;
    const TempDir streams;
    write_file(dir.file("many.vxp"),
               "[Profile]\n  Title=\"One genotype of many copies\"\n  NbSamples=2\n"
               "  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=1\n"
               "  LocusSeparator=WHITESPACE\n  MissingData='?'\n\n[Data]\n  [[Samples]]\n"
               "    SampleName=\"Many\"\n    SampleSize=50000001\n    SampleData= {\n"
               "      M1   50000000   A\n                     A\n"
               "      M2   1   A\n              B\n    }\n"
               "    SampleName=\"Few\"\n    SampleSize=2\n    SampleData= {\n"
               "      F1   1   A\n             B\n      F2   1   B\n             B\n    }\n");
    write_file(dir.file("pairs.vxs"), settings_with(read_file(kMicrosat + "summary.vxs"),
                                                    {{"TaskNumber", "1024"},
                                                     {"ComputePairwiseFST", "1"},
                                                     {"NumPermutationsFST", "0"},
                                                     {"ComputeSumStatsWithinGroups", "0"}}));
    const pid_t child =
        start_shell("cd '" + dir.path().string() + "' && exec '" + program("varncore35_final") +
                    "' many.vxp pairs.vxs run_silent > '" + streams.file("out") + "' 2> '" +
                    streams.file("err") + "'");
    ASSERT_GT(child, 0);

    // Under way once the entries take 300 MB: nothing else of this run does.
    // The wait is bounded only so that a run that never gets there fails.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    int raw = 0;
    bool ended = false;
    while (resident_bytes(child) < 300e6 && std::chrono::steady_clock::now() < limit) {
        if (::waitpid(child, &raw, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended) << "the run ended before its conversion was under way: "
                        << read_file(streams.file("err"));
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    struct rusage usage {};
    ASSERT_EQ(::wait4(child, &raw, 0, &usage), child);

    ASSERT_TRUE(WIFSIGNALED(raw)) << "status " << raw << ": " << read_file(streams.file("err"));
    EXPECT_EQ(WTERMSIG(raw), SIGTERM);
    EXPECT_TRUE(contains(read_file(streams.file("err")),
                         "Project 'many.vxp' was stopped before its run was complete"))
        << read_file(streams.file("err"));
    // ru_maxrss is in kilobytes: the run held less than half of the entries.
    EXPECT_LT(static_cast<double>(usage.ru_maxrss) * 1024.0, whole / 2.0)
        << "the run took " << memory_text(static_cast<double>(usage.ru_maxrss) * 1024.0)
        << " of the " << memory_text(whole) << " of all the entries";
}
