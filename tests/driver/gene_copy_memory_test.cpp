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
#include "support/address_sanitizer.h"
#include "support/engine_run.h"
#include "support/shell_words.h"
#include "support/tempdir.h"
#include "support/text_order.h"
#include "support/translate_run.h"

namespace {

const std::string kGolden = std::string(VARNEX_SOURCE_DIR) + "/tests/data/golden/";
const std::string kMicrosat = std::string(VARNEX_SOURCE_DIR) + "/examples/microsat_groups/";

// The refusal of the gene-copy entries of the samples of
// large_count_groups.vxp, named after sample "Big" (a genotype counted 10^9
// times): 2,000,000,006 copies of 40 bytes with the AMOVA's index vector
// beside them, an int per copy (and 3 more), and the pair vectors of the
// pairwise FST, 32 bytes per copy of "Big", 152 GB together, against what
// the run's memory limit or the machine's memory leaves once what the run
// holds and the margin are taken off.
const std::regex kBigRefused(
    "sample \"Big\" holds 2000000002 gene copies: one entry per gene copy of its samples "
    "\\(2000000006 gene copies together\\) for the AMOVA and the pairwise FST, with the vectors "
    "of an element per gene copy that they take beside them, would take 152\\.0 GB, more than "
    "the [0-9]+\\.[0-9] [kMGT]B that the run may "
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
// entries of one gene copy each that they read would take 80 GB, 152 GB with
// what they hold beside them. The run refuses them at once, before the first
// entry (within its time and memory bounds, which only keep a
// failure from hanging the suite), with one ERROR whose detail names the
// sample, its copies, both amounts and what to change; standard error repeats
// it under the project's name, as for any analysis left undone, and the run
// ends with status 0 after the standard diversity indices, which it computes
// as before, in the pass over the groups too.
TEST(GeneCopyMemory, ACountThatNoMemoryHoldsIsRefusedAtOnceAndTheRunGoesOn) {
#if defined(VARNEX_ADDRESS_SANITIZER)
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
    EXPECT_TRUE(contains(log, "#[ERROR # 1] from function \"Samples::phen_to_gam()\" : not "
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
                          "copy of its samples (2000000006 gene copies together) for the AMOVA "
                          "and the pairwise FST, with the vectors of an element per gene copy "
                          "that they take beside them, would take 152.0 GB",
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
    const pid_t child = start_shell(in_folder(
        dir.path().string(),
        "exec " + shell_quoted(program("varncore35_final")) + " many.vxp pairs.vxs run_silent > " +
            shell_quoted(streams.file("out")) + " 2> " + shell_quoted(streams.file("err"))));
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

namespace {

// Two samples of genotypes of known phase in one group, the first holding a
// homozygote counted `count` times (2 x count gene copies) and one more
// individual, the second two individuals.
std::string counted_genotype_project(long count) {
    return "[Profile]\n  Title=\"A genotype counted many times\"\n  NbSamples=2\n"
           "  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=1\n"
           "  LocusSeparator=WHITESPACE\n  MissingData='?'\n\n[Data]\n  [[Samples]]\n"
           "    SampleName=\"Big\"\n    SampleSize=" +
           std::to_string(count + 1) + "\n    SampleData= {\n      B1   " + std::to_string(count) +
           "   A\n                A\n      B2   1   A\n               B\n    }\n"
           "    SampleName=\"Small\"\n    SampleSize=2\n    SampleData= {\n"
           "      S1   1   A\n               B\n      S2   1   A\n               A\n    }\n"
           "  [[Structure]]\n    StructureName=\"One group\"\n    NbGroups=1\n"
           "    Group={\n      \"Big\"\n      \"Small\"\n    }\n";
}

// How one run of a step near the edge of its memory ended.
enum class Outcome { Ran, Refused, Other };

const char* outcome_name(Outcome o) {
    return o == Outcome::Ran ? "ran to its end" : o == Outcome::Refused ? "refused" : "neither";
}

// One step that keeps an entry per gene copy, as a whole run asks for it.
struct EdgeStep {
    const char* name;
    // The settings keys of a whole run of the step (empty for the translation).
    std::vector<std::pair<std::string, std::string>> keys;
    // A line of the result document (or of the log, `in_log`) that only a
    // run to its end writes.
    const char* ran;
    bool in_log = false;
    // The project: one DNA sample whose haplotype is counted `count` times,
    // else counted_genotype_project.
    bool dna = false;
};

// The analyses between samples that keep entries of one gene copy each, as
// whole runs of counted_genotype_project ask for them.
const EdgeStep kAmovaStep{"AMOVA",
                          {{"TaskNumber", "513"},
                           {"HaplAMOVA", "1"},
                           {"NumPermutationsAMOVA", "10"},
                           {"ComputeSumStatsWithinGroups", "0"}},
                          "Fixation Index      FST :"};
const EdgeStep kLocusByLocusStep{"locus-by-locus AMOVA",
                                 {{"TaskNumber", "513"},
                                  {"LocByLocAMOVA", "1"},
                                  {"NumPermutationsAMOVA", "10"},
                                  {"ComputeSumStatsWithinGroups", "0"}},
                                 "Global AMOVA results as a weighted average over loci"};
const EdgeStep kLocusByLocusIndividualsStep{"locus-by-locus AMOVA at the individual level",
                                            {{"TaskNumber", "513"},
                                             {"LocByLocAMOVA", "1"},
                                             {"IncludeIndividualLevel", "1"},
                                             {"NumPermutationsAMOVA", "10"},
                                             {"ComputeSumStatsWithinGroups", "0"}},
                                            "Global AMOVA results as a weighted average over loci"};
const EdgeStep kPairwiseFstStep{"pairwise FST",
                                {{"TaskNumber", "1025"},
                                 {"ComputePairwiseFST", "1"},
                                 {"NumPermutationsFST", "10"},
                                 {"ComputeSumStatsWithinGroups", "0"}},
                                "All FST distances have been computed",
                                true};

// A whole run of a step: its status, standard error, log and result
// document.
struct StepRun {
    RunResult run;
    std::string log;
    std::string document;
};

// Runs the analysis `step` (not the translation) on a project whose genotype
// (or haplotype, for `step.dna`) is counted `count` times, within `limits`.
StepRun run_step(const EdgeStep& step, long count, const RunLimits& limits) {
    const TempDir dir;
    write_file(dir.file("big.vxp"),
               step.dna ? one_sample_dna_project("Many copies", static_cast<int>(count + 1),
                                                 "{\n  h1   " + std::to_string(count) +
                                                     "   ACGTA\n  h2   1   ACGTT\n}\n")
                        : counted_genotype_project(count));
    write_file(dir.file("step.vxs"),
               settings_with(read_file(kMicrosat + "summary.vxs"), step.keys));
    StepRun r{run_under_address_limit(dir, program_for_address_limit("varncore35_final"),
                                      "big.vxp step.vxs", limits),
              "", ""};
    r.log = read_file(dir.file("big.res/Varnex_log.txt"));
    r.document = read_file(dir.file("big.res/big.htm"));
    return r;
}

// Runs `step` on a project whose genotype (or haplotype, for the translation)
// is counted `count` times, within `limits`: how the run ended, its status and
// standard error in `said`. A run that met a failed allocation and went on
// (a MEMORY report) is neither.
Outcome run_step_near_its_edge(const EdgeStep& step, long count, const RunLimits& limits,
                               std::string& said) {
    if (step.keys.empty()) {
        const TempDir dir;
        write_file(dir.file("in.vxp"),
                   one_sample_dna_project("Many copies", static_cast<int>(count + 1),
                                          "{\n  h1   " + std::to_string(count) +
                                              "   ACGTA\n  h2   1   ACGTT\n}\n"));
        write_file(dir.file("vxl_run.txt"), dir.path().string() + "/\ntranslate\nVarnex\nPhylip\n" +
                                                dir.file("in.vxp") + "\n" + dir.file("out.phy") +
                                                "\n");
        const RunResult r =
            run_under_address_limit(dir, program_for_address_limit("varncore35_first"), "", limits);
        said = "status " + std::to_string(r.status) + ": " + r.err;
        const std::string log = read_file(dir.file("Varnex_log.txt"));
        if (contains(log, "#[MEMORY")) {
            return Outcome::Other;
        }
        if (r.status == 0 && std::filesystem::exists(dir.file("out.phy"))) {
            return Outcome::Ran;
        }
        const bool refused = contains(log, "Nothing was written into") &&
                             contains(log, "the PHYLIP file's sequences, one per gene copy");
        return r.status == 2 && refused && !std::filesystem::exists(dir.file("out.phy"))
                   ? Outcome::Refused
                   : Outcome::Other;
    }
    const StepRun r = run_step(step, count, limits);
    said = "status " + std::to_string(r.run.status) + ": " + r.run.err;
    if (r.run.status != 0 || contains(r.log, "#[MEMORY")) {
        return Outcome::Other;
    }
    const bool ran = contains(step.in_log ? r.log : r.document, step.ran);
    const bool refused = contains(r.log, "not enough memory for one entry per gene copy") &&
                         contains(r.run.err, "an analysis was left undone");
    return ran != refused ? (ran ? Outcome::Ran : Outcome::Refused) : Outcome::Other;
}

} // namespace

// Each step that keeps one entry per gene copy, under a process limit of
// address space of 40 MiB, with counts swept upward across the edge of what
// fits: every run either runs to its end or is refused at once (message 209,
// the run going on to status 0; a failed translation, status 2), never
// ends for want of memory midway (status 3); once a count is refused every
// larger one is too; the smallest count runs and the largest is refused.
// The steps' peaks per genotype counted (two gene copies): the gene-copy
// entries 80 bytes and the AMOVA's index vector 8 more; the one-locus entries
// 176 (184 at the individual level) beside the gene-copy entries; the pair
// vectors 64 beside the gene-copy entries and the index vector; a PHYLIP
// sequence and its name 184 bytes per haplotype counted; a simulated locus of
// the scan about 1,464 bytes per genotype (two gene copies of a genealogy of
// 272 bytes each with their slots in the demes' lists, an individual of 816
// and the AMOVA's 88); the genealogy of
// the bootstrap of an expansion fit 3,440 bytes per haplotype counted (two
// nodes with a sequence of 400 sites each). Of the 41.9 MB, the program holds
// about 9 MB before the steps and keeps 4.2 MB free: the edges lie near
// 28.7 MB over 88, 256, 264, 152, 184, 1,464 and 3,440 bytes, about 326,000,
// 112,000, 109,000, 189,000, 156,000, 19,000 and 8,300, give or take what the
// build holds (the scan's edge lies lower: its observed loci and their AMOVA
// are held while it weighs its simulated locus).
TEST(GeneCopyMemory, StepsNearTheEdgeOfAProcessLimitRunToTheirEndOrAreRefusedAtOnce) {
    // A program built with the sanitizer cannot start under a limit of
    // address space: a build with it runs the Release tree's programs.
    for (const char* prog : {"varncore35_final", "varncore35_first"}) {
        if (program_for_address_limit(prog).empty()) {
            GTEST_SKIP() << "no " << prog
                         << " that starts under a limit of address space: build the Release "
                            "tree first (make)";
        }
    }
    const RunLimits limits{120, 40};
    struct Row {
        EdgeStep step;
        std::vector<long> counts;
    };
    const Row rows[] = {
        {kAmovaStep, {40000, 300000, 315000, 325000, 335000, 350000, 1000000}},
        {kLocusByLocusStep, {15000, 100000, 107000, 112000, 117000, 125000, 400000}},
        {kLocusByLocusIndividualsStep, {15000, 97000, 102000, 107000, 112000, 120000, 400000}},
        {kPairwiseFstStep, {25000, 170000, 180000, 185000, 190000, 200000, 700000}},
        {{"PHYLIP translation", {}, ""}, {20000, 145000, 152000, 158000, 164000, 172000, 600000}},
        {{"scan for loci under selection",
          {{"TaskNumber", "1"},
           {"DetectSelectedLoci", "1"},
           {"NumberOfSimsForFDist2", "5"},
           {"NumberOfDemesForFDist2", "10"},
           {"ComputeSumStatsWithinGroups", "0"}},
          "FST null distribution quantiles"},
         {2000, 10000, 12000, 14000, 16000, 18000, 60000}},
        {{"bootstrap of the sudden expansion fit",
          {{"TaskNumber", "4"},
           {"MismatchDemogExp", "1"},
           {"MismatchSpatialExp", "0"},
           {"NumBootExpDem", "10"},
           {"ComputeSumStatsWithinGroups", "0"}},
          "Based on 10 replicates",
          false,
          true},
         {1000, 7000, 7500, 8000, 8500, 9000, 30000}},
        {{"bootstrap of the spatial expansion fit",
          {{"TaskNumber", "4"},
           {"MismatchDemogExp", "0"},
           {"MismatchSpatialExp", "1"},
           {"MismatchSpatialExpNumParams", "3"},
           {"NumBootExpDem", "10"},
           {"ComputeSumStatsWithinGroups", "0"}},
          "Based on 10 replicates",
          false,
          true},
         {1000, 7000, 7500, 8000, 8500, 9000, 30000}},
    };
    for (const Row& row : rows) {
        bool refused_before = false;
        for (std::size_t k = 0; k < row.counts.size(); ++k) {
            const long count = row.counts[k];
            std::string said;
            const Outcome o = run_step_near_its_edge(row.step, count, limits, said);
            ASSERT_TRUE(o != Outcome::Other) << row.step.name << ", counted " << count << ", "
                                             << outcome_name(o) << ": " << said;
            if (k == 0) {
                EXPECT_TRUE(o == Outcome::Ran)
                    << row.step.name << ", counted " << count << ", " << outcome_name(o);
            }
            if (k + 1 == row.counts.size()) {
                EXPECT_TRUE(o == Outcome::Refused)
                    << row.step.name << ", counted " << count << ", " << outcome_name(o);
            }
            EXPECT_FALSE(refused_before && o == Outcome::Ran)
                << row.step.name << ", counted " << count << ", " << outcome_name(o)
                << " after a smaller count was refused";
            refused_before = refused_before || o == Outcome::Refused;
        }
    }
}

namespace {

// An amount as the refusals write it ("28.3 MB", "900 bytes"), in bytes; -1
// when `text` does not begin with one.
double amount_in(const std::string& text) {
    static const std::regex kAmount("^([0-9]+(\\.[0-9])?) (bytes|kB|MB|GB|TB)");
    std::smatch m;
    if (!std::regex_search(text, m, kAmount)) {
        return -1.0;
    }
    const std::string unit = m[3];
    const double scale = unit == "kB"   ? 1e3
                         : unit == "MB" ? 1e6
                         : unit == "GB" ? 1e9
                         : unit == "TB" ? 1e12
                                        : 1.0;
    return std::stod(m[1]) * scale;
}

// The detail of the ERROR 209 that `place` reported in `log` (the line after
// it), or "".
std::string refusal_from(const std::string& log, const std::string& place) {
    const std::string line = line_after(
        log, "from function \"" + place + "\" : not enough memory for one entry per gene copy");
    return line.empty() ? line : line.substr(1);
}

} // namespace

// Each analysis that keeps entries of one gene copy each weighs, before its
// first work, all that it holds at its peak, so that a count just beyond its
// edge is refused at once, by that weighing, and a count just short of it
// runs to its end: under a process limit of address space of 40 MiB, for a
// genotype counted N times beside three individuals (2N + 6 gene copies, 2N
// + 2 of them in sample "Big"). The edge is worked out from the containers
// and from what the run may still take before it converts the genotypes into
// gene-copy entries, which a count far beyond every edge makes the
// conversion say in its refusal; a count 2 % short of the edge runs and one
// 2 % beyond it is refused, whatever the build holds (the program holds
// about 9 MB of the 41.9 MB before the conversion). Per genotype counted:
//  - the AMOVA: the gene-copy entries, 40 bytes per copy (a slot of 8 and an
//    entry in a heap chunk of 32), and its haplotype index vector beside
//    them, an int per copy (and one per sample and one more), 88 bytes,
//    weighed at the conversion;
//  - the pairwise FST: the entries and the index vector of the AMOVA's
//    set-up, which stays while the pairs are compared, and the pair vectors,
//    room for twice the gene copies of the larger sample of an int, an int
//    and a double (32 bytes per copy of "Big"), 152 bytes, weighed at the
//    conversion;
//  - the locus-by-locus AMOVA, which reads the individuals: beside the
//    gene-copy entries that the conversion made (80 bytes, held when it
//    weighs), the one-locus entries of a locus, two per copy with their
//    slots, 80 bytes per copy, the slots of the merge of the entries of
//    "Big", 8, and the locus's AMOVA, 4 (12 at the individual level): 264
//    bytes (280), weighed before its first locus.
// Each weighs besides the pad that the allocator may keep beyond the entries
// (128 KiB and four pages of 4 KiB), which the AMOVA's own weighing, as it
// begins, finds among what the process holds.
// A weighing that left out part of the peak let a count just beyond the edge
// make its entries for seconds before a later guard refused it (from
// Amova::initialize() or Amova::CalcPairDist()); one that weighed more than
// the peak refused the count short of the edge.
TEST(GeneCopyMemory, EachStepIsRefusedAtOnceJustBeyondItsEdgeAndRunsJustShortOfIt) {
    if (program_for_address_limit("varncore35_final").empty()) {
        GTEST_SKIP() << "no varncore35_final that starts under a limit of address space: build "
                        "the Release tree first (make)";
    }
    const RunLimits limits{120, 40};
    static constexpr double kPad = 128.0 * 1024.0 + 4.0 * 4096.0;
    const std::string kConversion = "Samples::phen_to_gam()";
    const std::string kOneLocus = "Samples::one_locus_samples_fit()";
    const std::string kEntries =
        " gene copies together) for the AMOVA and the pairwise FST, with the vectors of an "
        "element per gene copy that they take beside them, would take ";
    const std::string kOneLocusEntries =
        " gene copies together), their merge and the AMOVA of a locus, would take ";
    struct Row {
        EdgeStep step;
        const std::string& place;   // of the weighing before the step's first work
        double per_count;           // bytes per genotype counted at the step's peak
        const std::string& entries; // the detail's words after the gene copies together
        // The bytes that the weighing finds for a genotype counted n times.
        double (*needed)(double n);
    };
    const Row rows[] = {
        {kAmovaStep, kConversion, 88.0, kEntries,
         [](double n) { return (40.0 + 4.0) * (2.0 * n + 6.0) + 3.0 * 4.0 + kPad; }},
        {kPairwiseFstStep, kConversion, 152.0, kEntries,
         [](double n) {
             return (40.0 + 4.0) * (2.0 * n + 6.0) + 3.0 * 4.0 + 32.0 * (2.0 * n + 2.0) + kPad;
         }},
        {kLocusByLocusStep, kOneLocus, 264.0, kOneLocusEntries,
         [](double n) { return (80.0 + 4.0) * (2.0 * n + 6.0) + 8.0 * (2.0 * n + 2.0) + kPad; }},
        {kLocusByLocusIndividualsStep, kOneLocus, 280.0, kOneLocusEntries,
         [](double n) { return (80.0 + 12.0) * (2.0 * n + 6.0) + 8.0 * (2.0 * n + 2.0) + kPad; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step.name);
        // What the run may still take before its conversion, which refuses the
        // entries of a genotype counted 10^7 times (800 MB) at once.
        const StepRun far = run_step(row.step, 10000000, limits);
        const std::string far_detail =
            line_after(far.log, "not enough memory for one entry per gene copy");
        const std::string more_than = "more than the ";
        const std::size_t at = far_detail.find(more_than);
        ASSERT_NE(at, std::string::npos) << far.run.err << far.log;
        const double left = amount_in(far_detail.substr(at + more_than.size()));
        ASSERT_GT(left, 10e6) << far_detail;
        const double edge = left / row.per_count;

        const auto below = static_cast<long>(edge * 0.98);
        const StepRun ran = run_step(row.step, below, limits);
        EXPECT_EQ(ran.run.status, 0) << "counted " << below << ": " << ran.run.err;
        EXPECT_TRUE(contains(row.step.in_log ? ran.log : ran.document, row.step.ran))
            << "counted " << below << ", of an edge near " << edge << ": " << ran.run.err;
        EXPECT_FALSE(contains(ran.log, "not enough memory")) << ran.log;

        const auto beyond = static_cast<long>(edge * 1.02) + 1;
        const StepRun refused = run_step(row.step, beyond, limits);
        const double n = static_cast<double>(beyond);
        const std::string detail = refusal_from(refused.log, row.place);
        const std::string begins =
            "sample \"Big\" holds " + std::to_string(2 * beyond + 2) + " gene copies: ";
        const std::string weighed = "(" + std::to_string(2 * beyond + 6) + row.entries +
                                    memory_text(row.needed(n)) + ", more than the ";
        EXPECT_EQ(detail.rfind(begins, 0), 0u) << "counted " << beyond << ", to be refused by "
                                               << row.place << ": " << detail << refused.log;
        EXPECT_TRUE(contains(detail, weighed)) << detail;
        EXPECT_TRUE(contains(detail, "(its memory limit of 41.9 MB, less the ")) << detail;
        EXPECT_EQ(refused.run.status, 0) << refused.run.err;
        EXPECT_TRUE(contains(refused.run.err, "an analysis was left undone: its log "
                                              "'big.res/Varnex_log.txt' says why\n\t" +
                                                  detail + "\n"))
            << refused.run.err;
        // One refusal, at once: no later guard of the step refused it again,
        // and the step made nothing before it.
        EXPECT_TRUE(contains(refused.log, "#[ERROR # 1] from function \"" + row.place + "\""))
            << refused.log;
        EXPECT_FALSE(contains(refused.log, "#[ERROR # 2]")) << refused.log;
        EXPECT_FALSE(contains(refused.log, "#[MEMORY")) << refused.log;
        EXPECT_FALSE(contains(row.step.in_log ? refused.log : refused.document, row.step.ran));
    }
}
