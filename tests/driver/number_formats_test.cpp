// Whole runs of a project with one section alone and with the sections that
// write before it: the lines of that section print their numbers with the
// same digits either way, whatever format the sections before it left on the
// document. The values of a Markov chain differ from run to run, so lines are
// compared by their form (each digit read as "d"), digit for digit.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace {

// A project whose section runs with `alone` as its TaskNumber, then with
// `with_others`, which asks for sections that write before it too.
struct FormatRow {
    const char* name;
    const char* project;
    const char* settings;
    const char* document;
    int alone;
    int with_others;
    // The lines of the section to compare (a line matches when the pattern
    // matches a part of it), and the part of each such line to compare:
    // the line up to and with `end` (the whole line when empty). With a
    // `table`, only the rows of the tables that follow a line holding it:
    // the matching lines after it, up to the first that does not match.
    const char* lines;
    const char* end;
    const char* table = "";
    // Further keys of the settings, for both runs.
    std::vector<std::pair<std::string, std::string>> keys = {};
};

void PrintTo(const FormatRow& row, std::ostream* os) {
    *os << row.name;
}

// The matching lines of the run's document, each cut after `end`.
std::vector<std::string> section_lines(const FormatRow& row, int task) {
    const TempDir dir;
    GoldenRun run{.name = row.name, .project = row.project, .settings = row.settings};
    run.document = row.document;
    run.settings_keys = row.keys;
    run.settings_keys.emplace_back("TaskNumber", std::to_string(task));
    const GoldenResult result = run_golden(dir, run);
    EXPECT_EQ(result.run.status, 0) << result.run.err;
    const std::regex pattern(row.lines);
    const std::string table = row.table;
    std::vector<std::string> found;
    // Within a table: before its first row (0), among its rows (1).
    int in_table = -1;
    for (const std::string& line : result.document) {
        if (!table.empty() && line.find(table) != std::string::npos) {
            in_table = 0;
            continue;
        }
        const bool matches = std::regex_search(line, pattern);
        if (!table.empty()) {
            if (in_table < 0 || (!matches && in_table == 0)) {
                continue;
            }
            if (!matches) {
                in_table = -1;
                continue;
            }
            in_table = 1;
        } else if (!matches) {
            continue;
        }
        const std::size_t end = row.end[0] != '\0' ? line.find(row.end) : std::string::npos;
        found.push_back(
            end == std::string::npos ? line : line.substr(0, end + std::string(row.end).size()));
    }
    return found;
}

// The line with every digit read as "d": the form in which it prints its
// numbers, for values below 10.
std::string form(std::string line) {
    for (char& c : line) {
        if (c >= '0' && c <= '9') {
            c = 'd';
        }
    }
    return line;
}

class SectionFormats : public ::testing::TestWithParam<FormatRow> {};

TEST_P(SectionFormats, PrintTheirNumbersAsWhenTheyRunAlone) {
    const FormatRow& row = GetParam();
    const std::vector<std::string> alone = section_lines(row, row.alone);
    const std::vector<std::string> together = section_lines(row, row.with_others);
    ASSERT_FALSE(alone.empty()) << "no line matches " << row.lines;
    ASSERT_EQ(together.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(form(together[i]), form(alone[i]))
            << "line " << i + 1 << "\nalone:  " << alone[i] << "\nwith:   " << together[i];
    }
}

// The haplotype table, whose rows give a number, a frequency and its s.d.
constexpr const char* kHaplotypeTable = "Haplotype database content:";
constexpr const char* kHaplotypeRows = R"(^ +\d+ +[0-9.]+ +([0-9.]+|N\.A\.) +\S)";

const FormatRow kRows[] = {
    // DNA: the haplotype frequencies after the standard and molecular
    // diversity and the mismatch distribution (1 + 2 + 4 + 8), a sample of
    // one gene copy among them.
    {"dna_haplotypes_after_the_mismatch", "tests/data/golden/one_copy_dna.vxp",
     "tests/data/golden/one_copy.vxs", "one_copy_dna.res/one_copy_dna.htm", 8, 15, kHaplotypeRows,
     "", kHaplotypeTable},
    // Genotypes of known phase: the haplotype frequencies and the exact
    // test of linkage disequilibrium after every section the example asks
    // for before them.
    {"microsat_haplotypes", "examples/microsat_groups/microsat.vxp",
     "examples/microsat_groups/microsat.vxs", "microsat.res/microsat.htm", 8, 18943, kHaplotypeRows,
     "", kHaplotypeTable},
    {"microsat_linkage_exact_test", "examples/microsat_groups/microsat.vxp",
     "examples/microsat_groups/microsat.vxs", "microsat.res/microsat.htm", 16, 18943,
     R"(^Pair \(\d+, \d+\) Exact P=)", " Steps done)"},
    // RFLP: the sample size of Tajima's test after the linkage
    // disequilibrium and the other sections of every sample.
    {"rflp_tajima_sample_size",
     "tests/data/golden/one_copy_rflp.vxp",
     "tests/data/markup/all_tasks.vxs",
     "one_copy_rflp.res/one_copy_rflp.htm",
     64,
     16 + 8 + 4 + 2 + 1 + 64,
     "^Sample size {27}: ",
     "",
     "",
     {{"XMLOutput", "0"}}},
    // Unphased genotypes: the level of missing data over the loci of the
    // genetic structure, after the standard indices.
    {"unphased_structure_missing_level",
     "examples/unphased/unphased.vxp",
     "tests/data/markup/all_tasks.vxs",
     "unphased.res/unphased.htm",
     1024,
     1024 + 1,
     "^Allowed level of missing data {18}: ",
     "",
     "",
     {{"XMLOutput", "0"}}},
};

std::string row_name(const ::testing::TestParamInfo<FormatRow>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, SectionFormats, ::testing::ValuesIn(kRows), row_name);

// The frequencies of the haplotype table with the mismatch section before
// it, by hand: A holds h1 twice, h2 and h3 once (n = 4), so 1/2 with s.d.
// sqrt(1/4) / sqrt(3) = 0.288675 and 1/4 with sqrt(3/16) / sqrt(3) = 1/4;
// One holds one copy (no s.d.); B holds h1 once and h4 twice (n = 3), 1/3
// and 2/3 with sqrt(2/9) / sqrt(2) = 1/3.
TEST(SectionFormats, HaplotypeFrequenciesAfterTheMismatchKeepTheirDecimals) {
    const TempDir dir;
    GoldenRun run{.name = "haplotypes",
                  .project = "tests/data/golden/one_copy_dna.vxp",
                  .settings = "tests/data/golden/one_copy.vxs"};
    run.document = "one_copy_dna.res/one_copy_dna.htm";
    run.settings_keys = {{"TaskNumber", "15"}};
    const GoldenResult result = run_golden(dir, run);
    ASSERT_EQ(result.run.status, 0) << result.run.err;
    EXPECT_EQ(missing_excerpt(result.document,
                              {"Haplotype database content:", "    1  0.500000  0.288675    ACGTAC",
                               "    2  0.250000  0.250000    ACGTAG",
                               "    3  0.250000  0.250000    ACCTAC",
                               "Haplotype database content:", "    1  1.000000      N.A.    ACGTAC",
                               "Haplotype database content:", "    1  0.333333  0.333333    ACGTAC",
                               "    2  0.666667  0.333333    TCGTAC"}),
              "");
}

} // namespace
