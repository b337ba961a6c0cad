// Whole engine runs compared with expected excerpts of their log, result
// document and further files (times and dates stripped): one table, one row
// per run, each row a test of its own (WholeRuns/GoldenRuns.Row/<name>). To
// add a run: put its project and settings files under tests/data/golden/ (or
// name an example project) and add one row to kGoldenRuns with the excerpts
// the run must produce, worked out from the data by hand, never pasted from
// the engine's own output. A check that excerpts cannot say is a function
// attached to the row (`check`): the small ones stand here, those of an
// analysis in the file of its checks (golden_checks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "golden_checks.h"
#include "support/amova_oracle.h"
#include "support/engine_run.h"
#include "support/exact_table.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

// The Gibbs phase sampler on the unphased example: for each sample the
// section with its parameters and properties (25 individuals, 22 of them with
// two heterozygous loci or more, six loci each with 3 to 6 alleles).
std::vector<std::string> gibbs_section(const std::string& first_individual) {
    return {"Estimation of gametic phase from multi-locus diploid data",
            "based on a Gibbs sampling strategy",
            "Estimation parameters :",
            "\tBurnin                   : 10000",
            "\tSampling interval        : 500",
            "\tNum. samples             : 100",
            "\tAve. prior alpha         : 0.0100",
            "\tAve. post alpha          : 0.0000",
            "\tEpsilon value            : 0.0100",
            "\tHet. site influence zone : 5",
            "\tWindow size              : 0",
            "\tGamma parameter          : 0.0000",
            "Num. individuals           : 25",
            "Num. ambiguous individuals : 22",
            "Num. loci                  : 6",
            "Num. polymorphic loci      : 6",
            "List of estimated haplotype frequencies",
            "   [ Hapl. ID]\t Hapl. freq.\tHaplotype definition",
            "   [     1]\t",
            "Estimated gametic phase of all individuals",
            "Indiv. name\tPhase freq.\t[ Hapl. ID]\tConstituant haplotypes",
            "       " + first_individual + "\t"};
}

std::vector<std::string> unphased_document() {
    std::vector<std::string> lines = {"RUN NUMBER 1 (",
                                      "== ANALYSES AT THE INTRA-POPULATION LEVEL"};
    for (const char* first : {"up01", "lo01"}) {
        const std::vector<std::string> section = gibbs_section(first);
        lines.insert(lines.end(), section.begin(), section.end());
    }
    lines.push_back("END OF RUN NUMBER 1 (");
    return lines;
}

// The number of lines of each sample's block of a phase file: the lines
// between "SampleData= {" and "}", the blank line before the closing brace
// aside.
std::vector<int> sample_block_lines(const std::vector<std::string>& lines) {
    std::vector<int> blocks;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.find("SampleData= {") != std::string::npos) {
            inside = true;
            blocks.push_back(0);
        } else if (inside && line == "\t\t}") {
            inside = false;
        } else if (inside && !line.empty()) {
            ++blocks.back();
        }
    }
    return blocks;
}

// The phase-distribution files of the unphased example: the best phases and
// one file per drawn phase, each with a block of two lines per individual for
// each sample.
void check_phase_distribution_files(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string folder = dir.file("unphased.res/PhaseDistribution/");
    std::vector<std::string> names = {"Zephon_Best_Phases.vxp"};
    for (int t = 0; t < 100; ++t) {
        names.push_back("Zephon_EstimatedPhase#" + std::to_string(t) + ".vxp");
    }
    std::string list;
    for (const std::string& n : names) {
        list += n + "\n";
    }
    EXPECT_EQ(read_file(folder + "Zephon_PhaseDistribution.vxb"), list);
    EXPECT_FALSE(std::filesystem::exists(folder + "Zephon_EstimatedPhase#100.vxp"));
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const std::vector<std::string> lines = split_lines(read_file(folder + n));
        EXPECT_EQ(sample_block_lines(lines), (std::vector<int>{50, 50}));
        // Individuals are written by name with frequency 1 in their first line.
        EXPECT_EQ(missing_excerpt(lines, {"up01\t", "up25\t", "lo01\t", "lo25\t"}), "");
    }
}

// With no sample drawn (GibbsNumSamples 0) only the best-phase file is
// written and listed, and the document has no section of sampled phases. The
// sampler writes the best phases with that section only: the file holds each
// sample's block, empty.
void check_best_phases_alone(const TempDir& dir, const GoldenResult& result) {
    const std::string folder = dir.file("unphased.res/PhaseDistribution/");
    EXPECT_EQ(read_file(folder + "Zephon_PhaseDistribution.vxb"), "Zephon_Best_Phases.vxp\n");
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"Zephon_Best_Phases.vxp", "Zephon_PhaseDistribution.vxb"}));
    const std::vector<std::string> best = split_lines(read_file(folder + "Zephon_Best_Phases.vxp"));
    EXPECT_EQ(missing_excerpt(best, {"SampleName=\"Upland\"", "SampleName=\"Lowland\""}), "");
    EXPECT_EQ(sample_block_lines(best), (std::vector<int>{0, 0}));
    for (const std::string& line : result.log) {
        EXPECT_EQ(line.find("GibbsNumSamples"), std::string::npos) << line;
    }
    for (const std::string& line : result.document) {
        EXPECT_EQ(line.find("Num. samples"), std::string::npos) << line;
    }
}

// The ERROR and WARNING lines of a run's log.
struct ReportCounts {
    int errors = 0;
    int warnings = 0;
};

ReportCounts count_reports(const GoldenResult& result) {
    ReportCounts counts;
    for (const std::string& line : result.log) {
        counts.errors += line.find("#[ERROR #") != std::string::npos ? 1 : 0;
        counts.warnings += line.find("#[WARNING #") != std::string::npos ? 1 : 0;
    }
    return counts;
}

// A run whose estimates cannot be computed says so once per sample: one
// ERROR for each of the two samples, no WARNING, no flood of reports.
void check_one_error_per_sample(const TempDir& /*dir*/, const GoldenResult& result) {
    const ReportCounts counts = count_reports(result);
    EXPECT_EQ(counts.errors, 2);
    EXPECT_EQ(counts.warnings, 0);
}

// The same after the one WARNING that lists the absent keys.
void check_one_error_per_sample_after_the_absent_keys(const TempDir& /*dir*/,
                                                      const GoldenResult& result) {
    const ReportCounts counts = count_reports(result);
    EXPECT_EQ(counts.errors, 2);
    EXPECT_EQ(counts.warnings, 1);
}

// A run with nothing to report: no ERROR, no WARNING, and nothing on
// standard error.
void check_no_report(const TempDir& /*dir*/, const GoldenResult& result) {
    const ReportCounts counts = count_reports(result);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(counts.warnings, 0);
    EXPECT_EQ(result.run.err, "");
}

// The EM section of one sample of the unphased example when the EM has no
// start: the blocks without a value.
std::vector<std::string> em_without_start(const std::string& sample) {
    return {"== Haplotypes frequency estimation : (" + sample + ")",
            "Conventional EM algorithm  (one pass)",
            "No. of random initial conditions for EM     : 0",
            "No. of different maximum likelihoods found  : 0",
            "LogLHood  : not computed",
            "No estimate of the haplotype frequencies was found",
            "Bi-locus ML haplotype frequencies : ",
            "(0 bootstrap replicates)",
            "Not computed: the EM has no start or no iteration"};
}

// The P values of the exact-test run lie near the exact P of their tables,
// enumerated here: haplotype counts h1 ... h5 of North 3 2 1 0 0, Bay 1 3 0 1
// 0, South 0 0 0 4 2 (columns empty in a pair left out). Each estimate is
// within four of its standard errors, with a margin for the error of the
// error. The standard error printed comes from the chain's batches and now
// and then falls far below the spread of the estimate (to 0 at times): it is
// taken as at least that of 1000 independent draws at the exact P (over 150
// runs, the estimates of the 10000 steps spread as those of 1300 to 4600
// draws). The chain draws from the clock and Bay-South's exact P (0.037) lies
// within a few standard errors of the level 0.05: its cells of the table of
// significant differences follow the P value printed, "+" below the level and
// "-" above it (either where it prints as the level).
void check_exact_p_values(const TempDir& /*dir*/, const GoldenResult& result) {
    std::string doc;
    for (const std::string& line : result.document) {
        doc += line + "\n";
    }
    auto near = [](double p, double se, double exact) {
        const double least = std::sqrt(exact * (1.0 - exact) / 1000.0);
        EXPECT_NEAR(p, exact, 4.0 * std::max(se, least) + 0.01) << "s.e. " << se;
    };
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        doc, m, std::regex(R"(Exact P value = ([0-9.]+) \+- ([0-9.]+)  \((\d+) Markov steps)")))
        << doc;
    near(std::stod(m[1].str()), std::stod(m[2].str()),
         exact_p({{3, 2, 1, 0, 0}, {1, 3, 0, 1, 0}, {0, 0, 0, 4, 2}}));
    // The 10000 steps asked run as ten batches of 2000; the global test
    // stops after its third batch, or a later one, where every batch gave the
    // same P (a standard error of 0).
    const int steps = std::stoi(m[3].str());
    if (std::stod(m[2].str()) == 0.0) {
        EXPECT_GE(steps, 6000);
        EXPECT_EQ(steps % 2000, 0) << steps;
    } else {
        EXPECT_EQ(steps, 20000);
    }

    const std::string number = R"(\s+([0-9.]+)\+-([0-9.]+))";
    ASSERT_TRUE(std::regex_search(doc, m, std::regex("\n           2" + number + "\n"))) << doc;
    near(std::stod(m[1].str()), std::stod(m[2].str()), exact_p({{3, 2, 1, 0}, {1, 3, 0, 1}}));
    ASSERT_TRUE(std::regex_search(doc, m, std::regex("\n           3" + number + number + "\n")))
        << doc;
    near(std::stod(m[1].str()), std::stod(m[2].str()), exact_p({{3, 2, 1, 0, 0}, {0, 0, 0, 4, 2}}));
    const double bay_south = std::stod(m[3].str());
    near(bay_south, std::stod(m[4].str()), exact_p({{1, 3, 1, 0}, {0, 0, 4, 2}}));

    const std::string table = "Table of significant differences (significance level=0.0500):";
    std::vector<std::string> signs;
    if (bay_south <= 0.05) {
        signs.push_back("+");
    }
    if (bay_south >= 0.05) {
        signs.push_back("-");
    }
    bool found = false;
    for (const std::string& sign : signs) {
        found = found || in_order(doc, {table, "\n           1                   -         +\n",
                                        "           2         -                   " + sign + "\n",
                                        "           3         +         " + sign});
    }
    EXPECT_TRUE(found) << "Bay-South P " << bay_south << "\n" << doc;
}

// The four batch files of the microsatellite example hold one line per
// sample, each begun with the project file.
void check_one_batch_line_per_sample(const TempDir& dir, const GoldenResult& /*result*/) {
    for (const char* file : {"gen_div.sum", "mold_div.sum", "theta.sum", "allele_freqs.sum"}) {
        const std::string text = read_file(dir.file(file));
        EXPECT_EQ(occurrences(text, "\"microsat.vxp\"\t"), 3) << file << "\n" << text;
    }
}

// The project without its individual of count 0, run with the same settings
// in the same folder, writes the same result document (times stripped) and
// the same allele-frequency files: the individual took part in nothing.
void check_same_as_without_uncounted(const TempDir& dir, const GoldenResult& result) {
    namespace fs = std::filesystem;
    const fs::path source(VARNEX_SOURCE_DIR);
    fs::copy_file(source / "tests/data/golden/count_zero_without.vxp",
                  dir.path() / "count_zero_without.vxp", fs::copy_options::overwrite_existing);
    const RunResult again =
        run_in(dir, "varncore35_final", "'count_zero_without.vxp' 'individuals.vxs' run_silent");
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> without = split_lines(
        strip_times(read_file(dir.file("count_zero_without.res/count_zero_without.htm"))));
    EXPECT_EQ(without.size(), result.document.size());
    for (size_t k = 0; k < std::min(without.size(), result.document.size()); ++k) {
        // The computing time of each run is its own.
        if (without[k].rfind("Total computing time", 0) != 0) {
            ASSERT_EQ(result.document[k], without[k]) << "line " << k + 1;
        }
    }
    int files = 0;
    for (const fs::directory_entry& e :
         fs::directory_iterator(dir.file("count_zero_individual.res"))) {
        const std::string name = e.path().filename().string();
        if (name.rfind("AllFreqLocus_", 0) == 0) {
            ++files;
            EXPECT_EQ(read_file(e.path().string()),
                      read_file(dir.file("count_zero_without.res/" + name)))
                << name;
        }
    }
    EXPECT_EQ(files, 8); // one per site
}

// The sections of linkage disequilibrium and Hardy-Weinberg equilibrium of a
// document, less what the random draws of the permutation test print (its
// P-value, before the chi-square test on the same line).
std::vector<std::string> ld_and_hw_sections(const std::vector<std::string>& document) {
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : document) {
        if (line.find("== Pairwise linkage disequilibrium") != std::string::npos) {
            inside = true;
        } else if (line.find("== Summary of computations") != std::string::npos) {
            inside = false;
        }
        if (inside) {
            const size_t chi = line.find("Chi-square test value");
            lines.push_back(line.find("Exact P=") != std::string::npos && chi != std::string::npos
                                ? line.substr(chi)
                                : line);
        }
    }
    return lines;
}

// No result folder of the run's folder holds a folder of cleaned copies.
void check_cleaned_copies_removed(const TempDir& dir, const GoldenResult& /*result*/) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& folder : fs::directory_iterator(dir.path())) {
        if (folder.path().extension() != ".res") {
            continue;
        }
        for (const fs::directory_entry& e : fs::directory_iterator(folder.path())) {
            EXPECT_NE(e.path().filename().string().rfind("cleaned", 0), 0u) << e.path();
        }
    }
}

// The example project with the name of its second sample written without
// quotes.
void unquote_bay(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project, text_with(read_file(project), {{"SampleName=\"Bay\"", "SampleName=Bay"}}));
}

// The example project with its first group's second name after the group's
// closing brace, all on the Group line (line 37).
void put_bay_after_the_brace(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project,
               text_with(read_file(project),
                         {{"Group={\n            \"North\"\n            \"Bay\"\n        }",
                           "Group={ \"North\" } { \"Bay\" }"}}));
}

// The detail line of the log's first ERROR ("" when there is none).
std::string first_error_detail(const GoldenResult& result) {
    for (size_t i = 0; i + 1 < result.log.size(); ++i) {
        if (result.log[i].find("#[ERROR # 1]") != std::string::npos) {
            return result.log[i + 1];
        }
    }
    return "";
}

// Standard error names the refused project and its log, then repeats the
// detail of the log's first ERROR, which names the line refused.
void expect_refusal_on_standard_error(const GoldenResult& result, const std::string& project) {
    const std::string detail = first_error_detail(result);
    ASSERT_EQ(detail.rfind("\tProject file, Line #", 0), 0u) << detail;
    EXPECT_EQ(result.run.err, "Project '" + project + ".vxp' could not be run: its log '" +
                                  project + ".res/Varnex_log.txt' says why\n" + detail + "\n");
}

void check_refusal_on_standard_error(const TempDir& /*dir*/, const GoldenResult& result) {
    expect_refusal_on_standard_error(result, "demo");
}

void check_matrix_refusal_on_standard_error(const TempDir& /*dir*/, const GoldenResult& result) {
    expect_refusal_on_standard_error(result, "frequency_groups_matrix");
}

// The example project with its first group's second name on a line between
// the bare Group line (line 37) and the opening brace, which holds the first.
void put_bay_before_the_brace(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project,
               text_with(read_file(project),
                         {{"Group={\n            \"North\"\n            \"Bay\"\n        }",
                           "Group=\n            \"Bay\"\n            { \"North\" }"}}));
}

// The example project with the names of its first group separated by a
// comma, all on the Group line (line 37).
void separate_names_by_a_comma(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project,
               text_with(read_file(project),
                         {{"Group={\n            \"North\"\n            \"Bay\"\n        }",
                           "Group={ \"North\", \"Bay\" }"}}));
}

// The example project with white space that shows as a blank before the
// opening braces of its groups: a no-break space between the first Group's
// '=' and its brace, and after its closing brace; a vertical tab after the
// second's bare Group line, then lines holding a form feed and a no-break
// space before its brace; between the second's braces, a line of a no-break
// space alone and one of a zero-width space alone.
void put_white_space_around_the_braces(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(
        project,
        text_with(read_file(project),
                  {{"Group={\n            \"North\"\n            \"Bay\"\n        }",
                    "Group=\xC2\xA0{ \"North\" \"Bay\" }\xC2\xA0"},
                   {"Group={\n            \"South\"\n        }",
                    "Group=\v\n\f\n\xC2\xA0{\n\xC2\xA0\n            \"South\"\n\xE2\x80\x8B\n"
                    "        }"}}));
}

// The example project with the first group's second name, on its line of its
// own (line 39), pasted with a zero-width space before it.
void put_a_zero_width_space_in_bay(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project, text_with(read_file(project),
                                  {{"            \"Bay\"\n        }", "            \"\xE2\x80\x8B"
                                                                      "Bay\"\n        }"}}));
}

// The example project with the new sequence of Bay (line 25) one site short,
// after Bay's first line (line 23), which names h1 of North without its data.
void shorten_the_sequence_of_h4(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project,
               text_with(read_file(project), {{"h4   1   ACGTTCGTAG", "h4   1   ACGTTCGTA"}}));
}

// The example project whose sample South (SampleData on line 29) holds
// missing data alone.
void make_south_missing_data(const TempDir& dir) {
    const std::string project = dir.file("demo.vxp");
    write_file(project, text_with(read_file(project),
                                  {{"            h4   4\n            h5   2   ACGTTCGAAG\n",
                                    "            m1   6   ??????????\n"}}));
}

// The lines of a result document from its group structure to the tests of
// the AMOVA, whose P-values are drawn.
std::vector<std::string> structure_and_amova(const std::vector<std::string>& document) {
    const auto first = std::find(document.begin(), document.end(), "Genetic structure to test :");
    const auto last = std::find_if(first, document.end(), [](const std::string& line) {
        return line.rfind("Significance tests", 0) == 0;
    });
    return {first, last};
}

// The unchanged example, run with the same settings in the same folder,
// prints the same group structure and the same AMOVA.
void check_same_amova_as_with_blanks(const TempDir& dir, const GoldenResult& result) {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(VARNEX_SOURCE_DIR) / "examples/dna_groups/demo.vxp",
                  dir.path() / "blanks.vxp", fs::copy_options::overwrite_existing);
    const RunResult again = run_in(dir, "varncore35_final", "blanks.vxp demo.vxs run_silent");
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> with_blanks =
        structure_and_amova(split_lines(strip_times(read_file(dir.file("blanks.res/blanks.htm")))));
    EXPECT_GT(with_blanks.size(), 30u);
    EXPECT_EQ(structure_and_amova(result.document), with_blanks);
}

// The frequency project whose sample C holds a haplotype h5 that the
// distance matrix has no label for.
void give_c_a_haplotype_without_label(const TempDir& dir) {
    const std::string project = dir.file("frequency_groups_matrix.vxp");
    write_file(project,
               text_with(read_file(project), {{"            h4   2\n", "            h5   2\n"}}));
}

// The frequency project whose MatrixSize announces five haplotypes for its
// four labels (on line 17).
void announce_five_haplotypes(const TempDir& dir) {
    const std::string project = dir.file("frequency_groups_matrix.vxp");
    write_file(project, text_with(read_file(project), {{"MatrixSize=4", "MatrixSize=5"}}));
}

// Standard error names the project that ran without an analysis and its log,
// then repeats the detail of the ERROR that left the analysis undone.
void check_analysis_left_undone_on_standard_error(const TempDir& /*dir*/,
                                                  const GoldenResult& result) {
    const std::string detail = first_error_detail(result);
    ASSERT_EQ(detail.rfind("\tthe haplotype \"h5\"", 0), 0u) << detail;
    EXPECT_EQ(result.run.err,
              "Project 'frequency_groups_matrix.vxp' was run, but an analysis was left undone: "
              "its log 'frequency_groups_matrix.res/Varnex_log.txt' says why\n" +
                  detail + "\n");
}

// The run with a missing locus leaves no cleaned copies behind, and its
// tests are those of the same genotypes written site by site, the missing
// locus written "??": the missing locus is missing data at each of its sites.
void check_missing_locus_as_missing_sites(const TempDir& dir, const GoldenResult& result) {
    check_cleaned_copies_removed(dir, result);
    write_file(dir.file("missing_sites.vxp"), "[Profile]\n"
                                              "Title=\"A missing locus\"\n"
                                              "NbSamples=1\n"
                                              "DataType=DNA\n"
                                              "GenotypicData=1\n"
                                              "GameticPhase=0\n"
                                              "LocusSeparator=NONE\n"
                                              "MissingData='?'\n"
                                              "[Data]\n"
                                              "[[Samples]]\n"
                                              "SampleName=\"U\"\n"
                                              "SampleSize=2\n"
                                              "SampleData= {\n"
                                              "u1 1 ACGT\n"
                                              "GA??\n"
                                              "u2 1 ACGA\n"
                                              "ACGA\n"
                                              "}\n");
    const RunResult sites =
        run_in(dir, "varncore35_final", "missing_sites.vxp onepass.vxs run_silent");
    ASSERT_EQ(sites.status, 0) << sites.err;
    const std::vector<std::string> expected = ld_and_hw_sections(
        split_lines(strip_times(read_file(dir.file("missing_sites.res/missing_sites.htm")))));
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(ld_and_hw_sections(result.document), expected);
}

// The number of lines that hold the part.
int lines_holding(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// Two WARNINGs in the whole run, in the log and on the result page: the
// line of no key and the absent key.
void check_two_warnings(const TempDir& /*dir*/, const GoldenResult& result) {
    EXPECT_EQ(lines_holding(result.log, "#[WARNING #"), 2);
    EXPECT_EQ(lines_holding(result.document, "#[WARNING #"), 2);
}

// One WARNING in the whole run, in the log and on the result page: the
// refused value.
void check_one_warning(const TempDir& /*dir*/, const GoldenResult& result) {
    EXPECT_EQ(lines_holding(result.log, "#[WARNING #"), 1);
    EXPECT_EQ(lines_holding(result.document, "#[WARNING #"), 1);
}

// Two WARNINGs in the whole run, in the log and on the result page: that
// no haplotypes were merged, and that the sample that uses no site gets no
// statistic over its sites.
void check_merge_and_sample_warnings(const TempDir& /*dir*/, const GoldenResult& result) {
    EXPECT_EQ(lines_holding(result.log, "#[WARNING #"), 2);
    EXPECT_EQ(lines_holding(result.document, "#[WARNING #"), 2);
    EXPECT_EQ(lines_holding(result.log, "identical haplotypes not merged"), 1);
    EXPECT_EQ(lines_holding(result.log, "its statistics over loci not computed"), 1);
}

// The log lists the absent keys once: one WARNING in the whole run, each
// weight on one line of it.
void check_each_weight_said_once(const TempDir& /*dir*/, const GoldenResult& result) {
    EXPECT_EQ(lines_holding(result.log, "#[WARNING #"), 1);
    for (const char* key : {"DeletionWeight", "TransitionWeight", "TranversionWeight"}) {
        EXPECT_EQ(lines_holding(result.log, std::string("\t  ") + key + " reads 0"), 1) << key;
    }
}

// The unphased example with its allele A2 written A3.
void write_upland_without_allele_a2(const TempDir& dir) {
    const std::string project = dir.file("unphased.vxp");
    write_file(project, std::regex_replace(read_file(project), std::regex("\\bA2\\b"), "A3"));
}

// Of the 15 pairs of each sample, Upland's five with locus 0 alone are not
// tested.
void check_five_untested_pairs(const TempDir& /*dir*/, const GoldenResult& result) {
    EXPECT_EQ(lines_holding(result.document, "the pair is not tested"), 5);
}

// The batch files of Tajima's and Fu's tests switched on (the first line of
// "glbstreams.txt" is the folder of the batch files: here the run's own).
void write_neutrality_streams(const TempDir& dir) {
    write_file(dir.file("glbstreams.txt"), "\n_TAJIMA_\n_FU_FS_\n");
}

void write_ewens_watterson_stream(const TempDir& dir) {
    write_file(dir.file("glbstreams.txt"), "\n_EWENS_WATTERSON_\n");
}

// The Ewens-Watterson lines of "ewens.sum" without random samples: each
// sample's counts and observed F, and no further column.
void check_ewens_lines_end_after_observed_f(const TempDir& dir, const GoldenResult& /*result*/) {
    std::vector<std::string> samples;
    for (const std::string& line : split_lines(read_file(dir.file("ewens.sum")))) {
        if (line.rfind("\"demo.vxp\"", 0) == 0) {
            samples.push_back(line);
        }
    }
    EXPECT_EQ(samples, (std::vector<std::string>{"\"demo.vxp\"\t\"North\"\t6\t3\t0.38889",
                                                 "\"demo.vxp\"\t\"Bay\"\t5\t3\t0.44000",
                                                 "\"demo.vxp\"\t\"South\"\t6\t2\t0.55556"}));
}

// Fu's test of a sample whose Fs is not computed writes no line of
// "fu_fs.sum": the file holds its header and no sample.
void check_no_fu_batch_line(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string text = read_file(dir.file("fu_fs.sum"));
    EXPECT_NE(text.find("No. of Haplotypes"), std::string::npos) << text;
    EXPECT_EQ(occurrences(text, "\"demo.vxp\""), 0) << text;
}

// The run's copy of the microsatellite example, typed as standard data.
void type_microsatellites_as_standard(const TempDir& dir) {
    std::string text = read_file(dir.file("microsat.vxp"));
    const std::string from = "DataType=MICROSAT";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    write_file(dir.file("microsat.vxp"), text.replace(at, from.size(), "DataType=STANDARD"));
}

// The eight pairwise batch files switched on, in the run's folder.
void write_pairwise_streams(const TempDir& dir) {
    write_file(dir.file("glbstreams.txt"), "\n_PAIRWISE_DIST_\n");
}

// Pairwise FST that were not computed put no value in any pairwise batch
// file: the analysis's line is the project's name alone. The log does not
// say that FST were computed.
void check_no_pairwise_values(const TempDir& dir, const GoldenResult& result) {
    for (const char* file : {"pairdist.sum", "FSTdist.sum", "VCompdist.sum", "pairdiff.sum",
                             "tau_uneq.sum", "coanst_c.sum", "slatkin.sum", "NM_value.sum"}) {
        const std::vector<std::string> lines = split_lines(read_file(dir.file(file)));
        ASSERT_FALSE(lines.empty()) << file;
        EXPECT_EQ(lines.back(), "\"demo.vxp\"\t") << file;
        EXPECT_EQ(occurrences(read_file(dir.file(file)), "demo.vxp"), 1) << file;
    }
    for (const std::string& line : result.log) {
        EXPECT_EQ(line.find("All FST distances have been computed"), std::string::npos) << line;
    }
}

// The part of Fu's section of one sample of the example project whose
// haplotypes differ at no site that weights of 0 count.
std::vector<std::string> fu_without_difference(const std::string& sample, int warning,
                                               int alleles) {
    return {"== Fu's Fs test of selective neutrality : (" + sample + ")",
            " #[WARNING # " + std::to_string(warning) +
                "] : No molecular diversity within a sample while performing Fu's test",
            "Original No. of alleles(k)   :           " + std::to_string(alleles),
            "Theta(Pi)                    :     0.00000",
            "Exp. No. of alleles          :     1.00000",
            "Fs                           : not computed",
            "Fu's Fs test cannot be computed: theta(pi) is 0 with " + std::to_string(alleles) +
                " alleles (no difference between them counts at the distance weights and sites "
                "used)"};
}

// The sections of the microsatellite per-sample driver that the run keeps
// for each sample.
std::vector<std::string> microsat_sections(const std::vector<std::string>& samples) {
    std::vector<std::string> lines;
    for (const std::string& sample : samples) {
        lines.insert(
            lines.end(),
            {"== Sample : \t" + sample, "== Standard diversity indices : (" + sample + ")",
             "No. of gene copies       : ", "== Molecular diversity indices : (" + sample + ")",
             "Distance method                     : No. of different alleles",
             "Unable to compute some theta values for microsatellite data type",
             "== Mismatch distribution : (" + sample + ")", "Mismatch observed mean",
             "== Haplotypes frequency estimation : (" + sample + ")",
             "== Pairwise linkage disequilibrium : (" + sample + ")",
             "== Hardy-Weinberg equilibrium : (" + sample + ")",
             "== Tajima's test of selective neutrality : (" + sample + ")",
             " Tajima's test is not possible for Microsatellite data",
             "== Fu's Fs test of selective neutrality : (" + sample + ")",
             " Fu's Fs test is not possible for Microsatellite data"});
    }
    return lines;
}

// The section of the distance matrix between haplotypes that the AMOVA
// uses, from its title to the list of haplotypes it refers to: the matrix
// lines (lower triangle with the diagonal) and the list's lines.
std::vector<std::string> distance_matrix_section(const std::string& title,
                                                 const std::string& method,
                                                 const std::vector<std::string>& matrix,
                                                 const std::vector<std::string>& haplotypes) {
    std::vector<std::string> lines = {
        "== GENETIC STRUCTURE ANALYSIS",
        "Euclidean square distance matrix used for AMOVA computations: " + title,
        "     Distance method: " + method};
    lines.insert(lines.end(), matrix.begin(), matrix.end());
    lines.push_back("Corresponding list of Haplotypes: " + title);
    lines.push_back("Ext_Id  \tFreq.");
    lines.insert(lines.end(), haplotypes.begin(), haplotypes.end());
    lines.push_back("  AMOVA ANALYSIS");
    lines.push_back("END OF RUN NUMBER 1 (");
    return lines;
}

std::string pad(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The document of the one sample "Mixed" of 81 + 19 copies one site apart
// (tests/data/golden/variance_below_mean.vxp) whose expansion fit has no
// estimates: its mismatch section under the fit's `model` ("sudden",
// "spatial") with the observed mean and variance and then the lines
// `section`; the summary table's block `block` with the rows of each
// estimate and of its four quantiles, "N.A." for the sample, the mean and
// the s.d., then its SSD row and its raggedness index row (0.239686 for the
// sample and the mean, an s.d. of 0); the end of the run.
std::vector<std::string> fit_without_estimates(const std::string& model,
                                               const std::vector<std::string>& section,
                                               const std::string& block,
                                               std::initializer_list<const char*> estimates) {
    std::vector<std::string> lines = {"== Mismatch distribution : (Mixed)",
                                      "Parameters estimated under the " + model +
                                          " expansion model:",
                                      "Mismatch observed mean              :        0.311",
                                      "Mismatch observed variance          :        0.214"};
    lines.insert(lines.end(), section.begin(), section.end());
    lines.insert(lines.end(),
                 {"               Statistics       Mixed        Mean        s.d.", block});
    const std::string na = "        N.A.";
    for (const char* estimate : estimates) {
        lines.push_back(pad(estimate, 25) + na + na + na);
        for (const char* q : {" qt 2.5%", " qt 5%", " qt 95%", " qt 97.5%"}) {
            lines.push_back(pad(std::string(estimate) + q, 25) + na + na + na);
        }
    }
    lines.insert(lines.end(), {"                      SSD     0.",
                               "         Raggedness index     0.23969     0.23969     0.00000",
                               "END OF RUN NUMBER 1 ("});
    return lines;
}

// Every heading of the analyses between the samples of
// tests/data/golden/distance_microsat.vxp (settings distance_names.vxs)
// names the sum of squared size differences, which microsatellites compare
// for every distance method from 1 on, and the analyses use it: with the
// matrix of the row "distance_matrix_microsat" (4, 32, 20), the pairs within
// the samples sum 3 x 4 and 3 x 20, so 12 / 4 + 60 / 4 = 18 within on 6
// d.f., of 432 / 8 = 54 in all: 36 among, Va (36 - 18 / 6) / 4 = 8.25, Vb
// 3, FST 8.25 / 11.25 = 0.73333, which is also the pair's FST.
std::vector<std::string> squared_size_headings() {
    const std::string name = "Sum of squared size difference (RST)";
    return {"            Molecular distance : " + name,
            "            Gamma a value      = 0",
            "     Distance method: " + name,
            "   0.00000",
            "   4.00000   0.00000",
            "  32.00000  20.00000   0.00000",
            "Distance method: " + name,
            " Fixation Index      FST :      0.73333",
            "Population pairwise FSTs",
            "Distance method: " + name,
            pad("1", 22) + pad("2", 10),
            pad("2", 12) + "   0.73333   0.00000",
            "Distance method for locus-by-locus analysis: " + name,
            "END OF RUN NUMBER 1 ("};
}

const GoldenRun kGoldenRuns[] = {
    // ---- The bundled example project: log, document forms, passes ----
    {.name = "demo",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .log = {"Log file path: demo.res/Varnex_log.txt",
             "Random number generator initialized with lidum=SEED",
             "Reading project profile section...",
             "done !",
             "Opening next project...",
             "demo.vxp",
             "RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
             "Reading Project: Three coastal samples of a mitochondrial fragment",
             "Reading input file ...",
             "\tReading Samples section ...",
             "\tReading North ... ",
             "\tReading Bay ... ",
             "\tReading South ... ",
             "\tdone reading Samples section! (N ms)",
             "\tReading genetic structure ...",
             "\tdone reading genetic structure! (N ms)",
             "done ! (N ms)",
             std::string(72, '-'),
             "  Checking all selected options...",
             "Population 'North' : ",
             "done in ",
             "Population 'Bay' : ",
             "done in ",
             "Population 'South' : ",
             "done in ",
             "END OF RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
             "Total computing time for this run : 0h 0m ",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"<html>", "<PRE>", "RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
                        "Project information:", "\tNbSamples      =  3", "\tDataType       =  DNA",
                        "\tGenotypicData  =  0", "Settings used for Calculations",
                        "== ANALYSES AT THE INTRA-POPULATION LEVEL",
                        "END OF RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)", "</PRE>", "</html>"}},
    // The standard indices of the example project as an XML document and as
    // an HTML document.
    {.name = "standard_indices_xml",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/standard_indices_xml.vxs",
     .log = {"Reading Project: Three coastal samples of a mitochondrial fragment",
             "Population 'North' : ", "done in ", "Population 'Bay' : ", "done in ",
             "Population 'South' : ", "done in ", "Successful run of demo.vxp"},
     .document = "demo.res/demo.xml",
     .document_lines = {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                        "<?xml-stylesheet type=\"text/xsl\" href=\"file:///", "<Varnex>", "<data>",
                        "<header>", "Varnex results", "RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
                        "Project information:", "END OF RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
                        "</data>", "</Varnex>"}},
    {.name = "standard_indices_html",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/minimal.vxs",
     .log = {"Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"<html>", "<PRE>", "RUN NUMBER 1 (",
                        "Project information:", "END OF RUN NUMBER 1 (", "</PRE>"}},
    // The pass over the groups of the example project.
    {.name = "group_pass",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/group_pass.vxs",
     .log = {"Population 'Group1' : ", "done in ", "Population 'Group2' : ", "done in ",
             "Population 'North' : ", "Population 'Bay' : ", "Population 'South' : ",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"RUN NUMBER 1 (", "== ANALYSES AT THE INTRA-GROUP LEVEL", "[[Structure]]",
                        "StructureName = \"Two coasts\"", "\"North\"", "\"Bay\"", "\"South\"",
                        "== ANALYSES AT THE INTRA-POPULATION LEVEL", "END OF RUN NUMBER 1 ("}},
    // The pass over the groups of a project without groups, with the AMOVA
    // and the pairwise FST asked: that pass has no sample, and the run goes
    // on to the samples.
    {.name = "group_pass_without_groups",
     .project = "examples/dna_diversity/dna_diversity.vxp",
     .settings = "examples/dna_groups/amova.vxs",
     .log = {"Population 'Lagoon' : ", "Successful run of dna_diversity.vxp"},
     .settings_keys = {{"ComputeSumStatsWithinGroups", "1"}}},
    // The pass over the groups of haplotype counts: each group pools the
    // haplotypes of its samples by name. Group1 (A and B): h1 x5, h2 x2,
    // h3 x4, h4 of 12 copies, gene diversity 12/11 (1 - 46/144) = 0.74242;
    // Group2 (C alone): h2 x4, h4 x2, 6/5 (1 - 20/36) = 0.53333 (their mean
    // 0.63788, s.d. 0.14785). The totals pool all 18 copies the same way,
    // in both passes: h1 x5, h2 x6, h3 x4, h4 x3, 18/17 (1 - 86/324) = 7/9
    // over 4 haplotypes. The samples: A 6/5 (1 - 14/36) = 0.73333, B and C
    // 0.53333 (mean 0.6, s.d. 0.11547).
    {.name = "frequency_group_pass",
     .project = "tests/data/golden/frequency_groups.vxp",
     .settings = "tests/data/golden/group_pass.vxs",
     .log = {"Population 'Group1' : ", "Population 'Group2' : ", "Population 'A' : ",
             "Successful run of frequency_groups.vxp"},
     .document = "frequency_groups.res/frequency_groups.htm",
     .document_lines =
         {"== ANALYSES AT THE INTRA-GROUP LEVEL",
          "== Standard diversity indices : (Group1)",
          "No. of gene copies       : 12",
          "No. haplotypes           : 4",
          "Gene diversity           :  0.7424 +/-",
          "== Standard diversity indices : (Group2)",
          "No. of gene copies       : 6",
          "No. haplotypes           : 2",
          "Gene diversity           :  0.5333 +/-",
          "== Summary of computations done within groups",
          "  Mean     0.74242     0.53333     0.63788     0.14785     0.77778",
          "  Mean       4.000       2.000       3.000       1.414       4.000",
          "== ANALYSES AT THE INTRA-POPULATION LEVEL",
          "== Standard diversity indices : (A)",
          "No. haplotypes           : 3",
          "Gene diversity           :  0.7333 +/-",
          "== Summary of computations done within populations",
          "  Mean     0.73333     0.53333     0.53333     0.60000     0.11547     0.77778",
          "  Mean       3.000       2.000       2.000       2.333       0.577       4.000",
          "END OF RUN NUMBER 1 ("}},
    // The same groups with a distance matrix between the haplotypes (|i - j|
    // for hi and hj): the AMOVA and the pairwise differences of the pooled
    // groups. Pairs of copies within Group1: h1-h2 10 at 1, h1-h3 20 at 2,
    // h1-h4 5 at 3, h2-h3 8 at 1, h2-h4 2 at 2, h3-h4 4 at 1: 81 over 66
    // pairs, 1.22727; within Group2: 8 pairs at 2 of 15, 1.06667; between
    // them 90 over 72, 1.25 (corrected 1.25 - 1.14697 = 0.10303). AMOVA: the
    // 18 copies differ by 187 over all pairs, sum of squares 187/18 =
    // 10.389; within 81/12 + 16/6 = 9.417 (16 d.f.); among 0.972 (1 d.f.);
    // n0 = 18 - 180/18 = 8, Va = (0.97222 - 9.41667/16) / 8 = 0.04796,
    // Vb = 0.58854, FST = 0.07535.
    {.name = "frequency_group_pass_with_distances",
     .project = "tests/data/golden/frequency_groups_matrix.vxp",
     .settings = "tests/data/golden/frequency_group_amova.vxs",
     .log = {"Successful run of frequency_groups_matrix.vxp"},
     .document = "frequency_groups_matrix.res/frequency_groups_matrix.htm",
     .document_lines = {"== ANALYSES AT THE INTRA-GROUP LEVEL",
                        "== Molecular diversity indices : (Group1)",
                        "No. of haplotypes                            : 4",
                        "== Molecular diversity indices : (Group2)",
                        "No. of haplotypes                            : 2",
                        " populations      1          0.972        0.04796 Va",
                        " populations     16          9.417        0.58854 Vb",
                        " Total           17         10.389        0.63650",
                        " Fixation Index      FST :      0.07535",
                        "            1    1.22727    1.25000",
                        "            2    0.10303    1.06667",
                        "== ANALYSES AT THE INTRA-POPULATION LEVEL", "END OF RUN NUMBER 1 ("},
     .document_absent = {"distance matrix in project file is ignored"}},
    // The same project under the settings of the grouped DNA example, which
    // compute the distances (ComputeDistanceMatrixAMOVA=1): the matrix is not
    // used, which a WARNING says in the log and the document, and no page
    // names it as used. The AMOVA takes every two haplotypes as one step apart
    // (population pass): pairs of differing copies, of 15 in each sample, A
    // 11, B 8, C 8: 27/6 = 4.5 within samples (15 d.f.); Group1 (A and B) 49
    // of 66 pairs, 49/12, and Group2 8/6: 5.41667 within groups; all 18 copies
    // 119 of 153 pairs, 119/18 = 6.61111. n = 6, n' = 6, n'' = 8: Vc = 0.3,
    // Vb = (0.91667 - 0.3) / 6 = 0.10278, Va = (1.19444 - 0.3 - 6 Vb) / 8 =
    // 0.03472: FSC = 0.25517, FST = 0.1375 / 0.4375 = 0.31429, FCT = 0.07937.
    {.name = "frequency_matrix_not_used",
     .project = "tests/data/golden/frequency_groups_matrix.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .log = {"#[WARNING # 1] from function \"Project::report_unused_matrix()\" : distance matrix "
             "in project file is ignored",
             "\tthe project's distance matrix \"Steps\" is not used: the analyses between samples "
             "take every two haplotypes as one step apart (the F-statistics of the haplotype "
             "frequencies alone), as ComputeDistanceMatrixAMOVA=1 asks; set "
             "ComputeDistanceMatrixAMOVA=0 in the settings file to use the matrix",
             "Successful run of frequency_groups_matrix.vxp"},
     .document = "frequency_groups_matrix.res/frequency_groups_matrix.htm",
     .document_lines = {" #[WARNING # 1] : distance matrix in project file is ignored",
                        "\tthe project&#39;s distance matrix &quot;Steps&quot; is not used: the "
                        "analyses between samples take every two haplotypes as one step apart "
                        "(the F-statistics of the haplotype frequencies alone), as "
                        "ComputeDistanceMatrixAMOVA=1 asks; set ComputeDistanceMatrixAMOVA=0 in "
                        "the settings file to use the matrix",
                        "Computing conventional F-Statistics from haplotype frequencies",
                        "      FSC :      0.25517", "      FST :      0.31429",
                        "      FCT :      0.07937"},
     .document_absent = {"MatrixName= \"Steps\""}},
    // A haplotype of the samples (h5 of C) that the matrix has no label for:
    // the AMOVA is not computed, the log names the haplotype, its sample and
    // the two mends, standard error repeats it under the project's name, and
    // the run ends with status 0, as for any analysis left undone.
    {.name = "haplotype_without_matrix_label",
     .project = "tests/data/golden/frequency_groups_matrix.vxp",
     .settings = "tests/data/golden/frequency_group_amova.vxs",
     .log = {"#[ERROR # 1] from function \"Haplo_DB::associate_with1()\" : unable to associate "
             "Haplotype with a valid matrix LABEL",
             "\tthe haplotype \"h5\" of sample \"C\" is not among the labels of the distance "
             "matrix \"Steps\": add it to the matrix (its label, its row of distances and one "
             "more to MatrixSize), or compute the distances from the data "
             "(ComputeDistanceMatrixAMOVA=1 in the settings file)",
             "Successful run of frequency_groups_matrix.vxp"},
     .document = "frequency_groups_matrix.res/frequency_groups_matrix.htm",
     .document_absent = {"FST :"},
     .prepare = give_c_a_haplotype_without_label,
     .check = check_analysis_left_undone_on_standard_error},
    // A MatrixSize above the labels given refuses the project, with the size,
    // the labels found and the line of the labels.
    {.name = "matrix_size_above_its_labels_refused",
     .project = "tests/data/golden/frequency_groups_matrix.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tReading distance matrix ...",
             "#[ERROR # 1] from function \"DistMat::ReadDistanceMatrix()\" : error while reading "
             "haplotype labels",
             "\tProject file, Line #17 : MatrixSize=5 announces 5 haplotypes, but this line of "
             "labels gives 4 (the last is h4): write one label for each haplotype of the matrix "
             "on this line, or MatrixSize=4 when the matrix holds 4 haplotypes",
             "Error opening project... frequency_groups_matrix.vxp"},
     .prepare = announce_five_haplotypes,
     .check = check_matrix_refusal_on_standard_error},
    // A project with its own haplotype list.
    {.name = "external_haplotype_list",
     .project = "tests/data/golden/external_list.vxp",
     .settings = "tests/data/golden/minimal.vxs",
     .log = {"Reading project profile section...", "Opening next project...", "external_list.vxp",
             "Reading Haplotype List ...", "\tReading A ... ", "\tReading B ... ",
             "\tKeyword \"MissingData\" not found. Using default value (\"?\"). Check your "
             "project file.",
             "Successful run of external_list.vxp"}},
    // A sample or a group that the reader cannot read refuses the project:
    // neither the samples nor the groups read before it are run alone. The
    // log and standard error name the line and say what to write; no sample
    // is analysed and the run ends with status 2.
    {.name = "unquoted_sample_name_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tReading North ... ",
             "\tProject file, Line #20 : No open quote after keyword 'SampleName'",
             "#[ERROR # 1] from function \"Samples::NewRead()\" : invalid value assigned to "
             "\"SampleName\"",
             "\tProject file, Line #20 : SampleName=Bay gives a text without quotes: write "
             "SampleName=\"Bay\"",
             "Error opening project... demo.vxp", "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"Population 'North'", "INTRA-POPULATION", "AMOVA"},
     .prepare = unquote_bay,
     .check = check_refusal_on_standard_error},
    // A sample whose first line names a haplotype given before, without its
    // data, holds that haplotype's sites: a new sequence one site short is
    // refused with both haplotypes, the sample, the line and both lengths.
    {.name = "haplotype_given_before_of_other_length_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tReading Bay ... ",
             "#[ERROR # 1] from function \"Population::New_read_gametic_data()\" : haplotypes "
             "have different number of loci",
             "\tProject file, Line #25 : haplotype \"h4\" holds 9 sites where sample \"Bay\" began "
             "with haplotype \"h1\" (line 23, given before) of 10, and every haplotype of a "
             "sample holds as many sites as its first: write the data of \"h4\" with 10 sites",
             "#[ERROR # 2] from function \"Samples::NewRead()\" : unable to read sample data",
             "\tproject file, line 25", "Error opening project... demo.vxp",
             "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"Population 'North'", "INTRA-POPULATION", "AMOVA"},
     .prepare = shorten_the_sequence_of_h4,
     .check = check_refusal_on_standard_error},
    // A sample whose every gene copy is missing data has none left once
    // they are removed: the project is refused with the sample, the line of
    // its data and what to change, which standard error repeats.
    {.name = "sample_of_missing_data_only_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"#[ERROR # 1] from function \"Samples::verify_data()\" : a population has no "
             "defined data",
             "\tProject file, Line #29 : sample \"South\" holds only missing data (every gene "
             "copy it lists is missing at every site); give it at least one gene copy with data, "
             "or take the sample out of the project",
             "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"INTRA-POPULATION", "AMOVA"},
     .prepare = make_south_missing_data,
     .check = check_refusal_on_standard_error},
    // A name between the bare Group line and the opening brace would be no
    // group's (the AMOVA would run without it): the project is refused.
    {.name = "group_name_before_brace_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tReading genetic structure ...",
             "#[ERROR # 1] from function \"Structure::NewReadStructure\" : missing opening brace "
             "for group definition",
             "\tProject file, Line #38 : \"Bay\" stands before the opening brace of Group #1, "
             "where no name is read: write the opening brace on the Group line (Group={), then "
             "the names of the group",
             "Error opening project... demo.vxp", "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"Population 'North'", "INTRA-POPULATION", "AMOVA"},
     .prepare = put_bay_before_the_brace,
     .check = check_refusal_on_standard_error},
    // Blanks alone separate the names of a group: the refusal of a comma
    // shows the group written without it.
    {.name = "group_names_separated_by_a_comma_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tReading genetic structure ...",
             "#[ERROR # 1] from function \"Structure::NewReadStructure\" : invalid value "
             "assigned to keyword",
             "\tProject file, Line #37 : a comma stands between the names of Group #1: separate "
             "the names of a group with blanks, without commas: write Group={ \"North\" \"Bay\" }",
             "Error opening project... demo.vxp", "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"Population 'North'", "INTRA-POPULATION", "AMOVA"},
     .prepare = separate_names_by_a_comma,
     .check = check_refusal_on_standard_error},
    // White space that shows as a blank (pasted from a web page or a word
    // processor) before a group's opening brace, on its line or on lines of
    // its own, and after its closing brace reads as blanks do.
    {.name = "group_braces_after_white_space_read",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .log = {"\tReading genetic structure ...", "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"No. of Groups = 2", "\t\t\"North\"", "\t\t\"Bay\"", "\t\t\"South\"",
                        "AMOVA design and results :"},
     .prepare = put_white_space_around_the_braces,
     .check = check_same_amova_as_with_blanks},
    // A name pasted with a character of no width names no sample: the
    // refusal names the character and its line, and the line to write.
    {.name = "group_name_with_a_zero_width_space_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tReading genetic structure ...",
             "#[ERROR # 1] from function \"Structure::NewReadStructure\" : unknown sample name",
             "\tProject file, Line #39 : the name \"\xE2\x80\x8B"
             "Bay\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"Bay\": write \"Bay\"",
             "Error opening project... demo.vxp", "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"Population 'North'", "INTRA-POPULATION", "AMOVA"},
     .prepare = put_a_zero_width_space_in_bay,
     .check = check_refusal_on_standard_error},
    {.name = "text_after_group_brace_refused",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .exit_status = 2,
     .log = {"\tdone reading Samples section! (N ms)", "\tReading genetic structure ...",
             "#[ERROR # 1] from function \"Structure::NewReadStructure\" : invalid value "
             "assigned to keyword",
             "\tProject file, Line #37 : { \"Bay\" } stands after the closing brace of Group #1, "
             "where nothing is read: write the names of the group inside its braces, and each "
             "further group on a Group={ ... } line of its own",
             "Error opening project... demo.vxp", "Error during run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_absent = {"Population 'North'", "INTRA-POPULATION", "AMOVA"},
     .prepare = put_bay_after_the_brace,
     .check = check_refusal_on_standard_error},

    // ---- Within-sample analyses ----
    // The example project of the within-sample diversity indices, with the
    // batch summary lines it appends. Lagoon: pi = 22/28 (pairs at 1, 1 and 2
    // differences), gene diversity (1 - 26/64) 8/7; Reef: its last site is
    // not used (2 of 6 copies missing), pi = 14/15 over 9 sites, gene
    // diversity (1 - 10/36) 6/5; Strait: four different copies, pi = 9/6 over
    // 10 sites. theta(S) = S / a1: 2 / (363/140), 1 / (137/60), 3 / (11/6).
    {.name = "within_sample_diversity",
     .project = "examples/dna_diversity/dna_diversity.vxp",
     .settings = "examples/dna_diversity/dna_diversity.vxs",
     .log = {"\tComputing standard diversity indices ...",
             "\tComputing molecular diversity indices ...", "\tComputing haplotype frequencies ...",
             "\tComputing standard diversity indices ...",
             "\tComputing standard diversity indices ..."},
     .document = "dna_diversity.res/dna_diversity.htm",
     .document_lines = {"== Sample : \tLagoon",
                        "== Standard diversity indices : (Lagoon)",
                        "No. of gene copies       : 8",
                        "Gene diversity           :  0.6786 +/-",
                        "== Molecular diversity indices : (Lagoon)",
                        "Inter-haplotypic distance matrix",
                        "Mean number of pairwise differences          :     0.785714 +/-",
                        "Theta(S) :     0.771350",
                        "== Haplotypes frequency estimation : (Lagoon)",
                        "== Sample : \tReef",
                        "No. of usable loci       : 9 loci with less than  5.00 % missing data",
                        "Gene diversity           :  0.8667 +/-",
                        "Mean number of pairwise differences          :     0.933333 +/-",
                        "Theta(S) :     0.437956",
                        "== Sample : \tStrait",
                        "Gene diversity           :  1.0000 +/-",
                        "Mean number of pairwise differences          :     1.500000 +/-",
                        "Unable to compute Theta(Hom) when all gene copies are different",
                        "Unable to compute Theta(k) when all gene copies are different",
                        "Theta(S) :     1.636364"},
     .files = {{"gen_div.sum",
                {"\"Lagoon\"\t8\t3\t10\t10\t2\t0.678571", "\"Reef\"\t6\t4\t10\t9\t2\t0.866667",
                 "\"Strait\"\t4\t4\t10\t10\t3\t1.000000"}},
               {"nucl_comp.sum", {"\"Lagoon\"\t", "\"Reef\"\t", "\"Strait\"\t"}},
               {"mold_div.sum",
                {"\"Lagoon\"\t1.000\t1.000\t1.000\t0.050\t1\t1\t2\t0\t2\t10\t10\t#Diff\t "
                 "inf\t0.785714\t0.078571",
                 "\"Reef\"\t1.000\t1.000\t1.000\t0.050\t0\t1\t1\t1\t2\t10\t9\t#Diff\t "
                 "inf\t0.933333\t0.103704",
                 "\"Strait\"\t1.000\t1.000\t1.000\t0.050\t1\t2\t3\t0\t3\t10\t10\t#Diff\t "
                 "inf\t1.500000\t0.150000"}},
               {"theta.sum",
                {"\t0.77135\t(S)\t0.785714\t(Pi)\t", "\t0.437956\t(S)\t0.933333\t(Pi)\t",
                 "\"Strait\"\t1.63636\t(S)\t1.5\t(Pi)\t"}}},
     .inputs = {"examples/dna_diversity/glbstreams.txt"}},
    // Lower-case sequences whose missing-data character is "n", with an "N"
    // among them: both are missing data, as the run compares the sites in
    // capitals. Sites 4 and 5 each miss 1 copy of 4 (25 %, above the 5 %
    // allowed): 8 usable sites, sites 1 and 10 polymorphic, and the mean
    // number of pairwise differences over them (0 + 1 + 2 + 1 + 2 + 1) / 6.
    {.name = "lower_case_missing_data",
     .project = "tests/data/golden/lower_case_missing.vxp",
     .settings = "examples/dna_diversity/dna_diversity.vxs",
     .document = "lower_case_missing.res/lower_case_missing.htm",
     .document_lines = {"No. of usable loci       : 8 loci with less than  5.00 % missing data",
                        "No. of polymorphic sites : 2",
                        "Number of usable nucleotide sites            : 8",
                        "Mean number of pairwise differences          :     1.166667 +/-"}},
    // Haplotype definitions inferred from the distances when every site
    // misses 1 of the 9 gene copies of the project, more than the allowed
    // 0.05: the distances compare no site, so nothing is merged, with one
    // WARNING, and the samples are analysed as without the inference. Full
    // keeps its 5 haplotypes (a1 x2, a2, a3, a4, a5 of 6 copies): gene
    // diversity 6/5 (1 - 8/36) = 0.9333, s.d. sqrt(2/30 (8 (1/18 - 4/81) +
    // 2/9 - 4/81)) = sqrt(2/135) = 0.1217; its three sites usable and
    // polymorphic; pairwise differences 21 over 15 pairs, 1.4. Gappy keeps
    // its 3 of 3 copies: 3/2 (1 - 3/9) = 1, s.d. sqrt(2/6 (2/9)) = 0.2722;
    // it uses none of its sites, which a WARNING of its own says. The least
    // level that uses a site: 1/9 rounded up to six decimals, and in Gappy
    // 1/3.
    {.name = "no_usable_locus_merges_nothing",
     .project = "tests/data/golden/no_usable_locus.vxp",
     .settings = "examples/dna_diversity/dna_diversity.vxs",
     .log =
         {"#[WARNING # 1] from function \"Project::eliminate_redond_haplodef()\" : no locus "
          "usable at the allowed level of missing data: identical haplotypes not merged",
          "\tno locus of project \"No usable locus\" is usable at the allowed level of missing "
          "data (AllowedLevelOfMissingData=0.05): each of its 3 loci misses data in more than "
          "that share of the 9 gene copies of the samples, so the distances between the "
          "haplotypes compare no locus and no haplotypes were merged (each sample keeps its "
          "haplotypes as named); raise AllowedLevelOfMissingData to 0.111112 or more (locus "
          "1, with the fewest, misses 1 of the 9 gene copies), or fill in the missing data",
          "#[WARNING # 2] from function \"SectionRunner::compares_no_locus()\" : no locus used "
          "by a sample at the allowed level of missing data: its statistics over loci not "
          "computed",
          "\tsample \"Gappy\" uses none of its 3 sites at the allowed level of missing data "
          "(AllowedLevelOfMissingData=0.05): each misses data in more than that share of its 3 "
          "gene copies, so no two of its gene copies are compared at any site, and what rests "
          "on such comparisons is not computed (N.A.): the distances between its sequences and "
          "their minimum spanning tree, the mean number of pairwise differences, the nucleotide "
          "diversity, theta(S), theta(pi), the mismatch distribution with its expansion fits, "
          "Tajima's D and Fu's Fs, for which no simulation is run; none of it enters the means "
          "of the summary tables or the batch files; raise AllowedLevelOfMissingData to "
          "0.333334 or more (site 1, with the fewest, misses 1 of its 3 gene copies), or fill in "
          "the missing data",
          "Successful run of no_usable_locus.vxp"},
     .document = "no_usable_locus.res/no_usable_locus.htm",
     .document_lines = {" #[WARNING # 1] : no locus usable at the allowed level of missing data: "
                        "identical haplotypes not merged",
                        "\tno locus of project &quot;No usable locus&quot; is usable",
                        "== Checking for haplotypes shared among populations:",
                        "No locus is usable at the allowed level of missing data: no haplotypes "
                        "are compared, and none is shown as shared.",
                        "== Standard diversity indices : (Full)", "No. of gene copies       : 6",
                        "No. of sequences         : 5",
                        "No. of usable loci       : 3 loci with less than  5.00 % missing data",
                        "No. of polymorphic sites : 3",
                        "Gene diversity           :  0.9333 +/-  0.1217",
                        "No. of haplotypes                            : 5",
                        "Number of polymorphic sites                  : 3",
                        "Mean number of pairwise differences          :     1.400000 +/-",
                        "== Standard diversity indices : (Gappy)", "No. of gene copies       : 3",
                        "No. of sequences         : 3",
                        "Gene diversity           :  1.0000 +/-  0.2722",
                        "No. of haplotypes                            : 3"},
     .document_absent = {"No. of original", "Haplotypes shared between", "a1 = a2"},
     .settings_keys = {{"TaskNumber", "3"}, {"InferHaplotypeDefinitionFromDistanceMatrix", "1"}},
     .check = check_merge_and_sample_warnings},
    // The example project with the mismatch, linkage and neutrality sections.
    // Tajima's D and Fu's Fs worked by hand (Tajima 1989; Fu 1997, with S' =
    // P(K >= k) from Ewens' distribution at theta = pi): North (n 6, S 2, pi
    // 13/15, k 3) D -0.05002, Fs -0.42679; Bay (n 5, S 2, pi 0.8, k 3) D
    // -0.97256, Fs -0.82920; South (n 6, S 1, pi 8/15, k 2) D 0.85057, Fs
    // 0.62543.
    {.name = "mismatch_linkage_neutrality",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/neutrality.vxs",
     .log = {"Population 'North' : ", "\tComputing mismatch distribution...",
             "\tTesting linkage disequilibrium (haplotypic data)...",
             "\t\tComputing Tajima's D ...", "\tPerforming Fu's Fs neutrality test ...",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"== Mismatch distribution : (North)",
                        "Parameters estimated under the sudden expansion model:",
                        "Mismatch observed mean              :        0.867",
                        "== Pairwise linkage disequilibrium : (North)",
                        "== Tajima's test of selective neutrality : (North)",
                        "Tajima's D                            : -0.05002",
                        "No. of simulations                    :      100",
                        "== Ewens-Watterson tests of selective neutrality : (North)",
                        "== Chakraborty's test of selective neutrality : (North)",
                        "== Fu's Fs test of selective neutrality : (North)",
                        "Fs                           :    -0.42679",
                        "== Mismatch distribution : (Bay)",
                        "== Pairwise linkage disequilibrium : (Bay)",
                        "== Tajima's test of selective neutrality : (Bay)",
                        "Tajima's D                            : -0.97256",
                        "No. of simulations                    :      100",
                        "== Ewens-Watterson tests of selective neutrality : (Bay)",
                        "== Chakraborty's test of selective neutrality : (Bay)",
                        "== Fu's Fs test of selective neutrality : (Bay)",
                        "Fs                           :    -0.82920",
                        "== Mismatch distribution : (South)",
                        "== Pairwise linkage disequilibrium : (South)",
                        "== Tajima's test of selective neutrality : (South)",
                        "Tajima's D                            :  0.85057",
                        "No. of simulations                    :      100",
                        "== Ewens-Watterson tests of selective neutrality : (South)",
                        "== Chakraborty's test of selective neutrality : (South)",
                        "== Fu's Fs test of selective neutrality : (South)",
                        "Fs                           :     0.62543"}},
    // Tajima's and Fu's tests of the example project with a settings file
    // that lacks the three weights, which read as 0: no difference between
    // the haplotypes counts, so S = 0, pi = 0 and Tajima's D is 0 as for a
    // sample without polymorphism; theta(pi) = 0 with k = 3, 3 and 2
    // haplotypes (North, Bay, South of n = 6, 5 and 6) makes S' = P(K >= k)
    // = 0 and Fs infinite: Fs is not computed, no simulation is run for it,
    // no P-value and no batch line are written, the summary shows "N.A.",
    // and each sample's log holds one WARNING, after the one that lists the
    // absent weights (and the missing-data level, absent too). E(K) at
    // theta 0 is 1.
    {.name = "fu_without_weights",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/fu_without_weights.vxs",
     .log = {"#[WARNING # 1] from function \"settings::read_settings()\"",
             "\t\"fu_without_weights.vxs\" lacks 4 keys that the analyses asked for read",
             "\t  DeletionWeight reads 0 (default 1)", "\t  TransitionWeight reads 0",
             "\t  TranversionWeight reads 0", "\t  AllowedLevelOfMissingData reads 0",
             "Population 'North' : ",
             "#[WARNING # 2] from function \"PopulDNA::Fu_Fs()\" : No molecular diversity within "
             "a sample while performing Fu's test",
             "Population 'Bay' : ", "#[WARNING # 3] from function \"PopulDNA::Fu_Fs()\"",
             "Population 'South' : ", "#[WARNING # 4] from function \"PopulDNA::Fu_Fs()\"",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines =
         [] {
             std::vector<std::string> lines;
             const std::pair<const char*, int> samples[] = {{"North", 3}, {"Bay", 3}, {"South", 2}};
             int warning = 2;
             for (const auto& [sample, alleles] : samples) {
                 const std::string name(sample);
                 lines.push_back("== Tajima's test of selective neutrality : (" + name + ")");
                 lines.push_back("No. of sites with substitutions (S)   :        0");
                 lines.push_back("Tajima's D                            :  0.00000");
                 const std::vector<std::string> fu =
                     fu_without_difference(name, warning++, alleles);
                 lines.insert(lines.end(), fu.begin(), fu.end());
             }
             lines.insert(lines.end(),
                          {"Fu's FS test",
                           "                 Theta_pi     0.00000     0.00000     "
                           "0.00000     0.00000     0.00000",
                           "                       FS        N.A.        N.A.        N.A.        "
                           "N.A.        N.A.",
                           "               FS p-value        N.A.        N.A.        N.A.        "
                           "N.A.        N.A.",
                           "END OF RUN NUMBER 1 ("});
             return lines;
         }(),
     .document_absent = {"e+38", "340282", "nan", "Prob(sim_Fs", "No. of simulations           :"},
     .files = {{"tajima.sum",
                {"\"demo.vxp\"\t\"North\"\t6\t0\t0.000000\t0.000000\t0.000000\t-1.000000",
                 "\"demo.vxp\"\t\"Bay\"\t5\t0\t0.000000\t0.000000\t0.000000\t-1.000000",
                 "\"demo.vxp\"\t\"South\"\t6\t0\t0.000000\t0.000000\t0.000000\t-1.000000"}}},
     .prepare = write_neutrality_streams,
     .check = check_no_fu_batch_line},
    // The example project's mismatch distributions with the sudden and both
    // spatial expansion fits and 100 bootstrap replicates each, and the
    // estimates in the batch lines that "glbstreams.txt" switches on
    // (mismatch_fits_checks.cpp).
    {.name = "mismatch_fits_example",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .check = check_mismatch_fits},
    // The project with a sample of 4 gene copies ("Strait"), whose bootstrap
    // replicates hardly constrain the spatial fit: its theta stays at most
    // 99999 whatever the draw (mismatch_fits_checks.cpp).
    {.name = "mismatch_fits_spatial_theta_capped",
     .project = "tests/data/golden/monomorphic_sample.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .check = check_spatial_theta_capped},
    // The same with MismatchSpatialExpNumParams = 0 (a file without the key
    // reads so), which names no spatial fit: each sample's spatial block has
    // the observed mean and variance and says that no fit was computed and
    // why; every row of the spatial fit in the summary is "N.A."; the batch
    // lines of "mismatch_sp3.sum" hold -1 for the four estimates and then the
    // counts. By hand: North's 15 pairs at 0, 1 and 2 differences (4, 9, 2):
    // mean 13/15, variance (17/15 - (13/15)^2) x 15/14 = 0.409524; Bay's 10
    // (3, 6, 1): 0.8 and 0.4; South's 15 (7, 8): 8/15 and 0.266667.
    {.name = "mismatch_without_spatial_fit",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .document = "demo.res/demo.htm",
     .document_lines =
         [] {
             std::vector<std::string> lines;
             for (const char* mean : {"0.867", "0.800", "0.533"}) {
                 lines.insert(lines.end(),
                              {"Parameters estimated under the sudden expansion model:",
                               "Parameters estimated under the spatial expansion model:",
                               std::string("Mismatch observed mean              :        ") + mean,
                               "    No spatial expansion fit is computed: "
                               "MismatchSpatialExpNumParams = 0 asks for none",
                               "    (2 asks for both fits, 3 for the three-parameter fit, 4 for "
                               "the four-parameter fit)."});
             }
             lines.push_back("Spatial expansion");
             const std::string na = "        N.A.";
             for (const char* estimate : {"Tau", "Theta", "M"}) {
                 lines.push_back(pad(estimate, 25) + na + na + na + na + na);
                 for (const char* q : {" qt 2.5%", " qt 5%", " qt 95%", " qt 97.5%"}) {
                     lines.push_back(pad(std::string(estimate) + q, 25) + na + na + na + na + na);
                 }
             }
             for (const char* row :
                  {"SSD", "Model (SSD) p-value", "Raggedness index", "Raggedness p-value"}) {
                 lines.push_back(pad(row, 25) + na + na + na + na + na);
             }
             lines.push_back("END OF RUN NUMBER 1 (");
             return lines;
         }(),
     .document_absent = {"Parameters of the spatial expansion"},
     .files =
         {{"mismatch_sp3.sum",
           {"\"demo.vxp\"\t\"North\"\t#Diff\t inf\t0.866667\t0.409524\t-1\t-1\t-1\t-1\t4\t9\t2\t",
            "\"demo.vxp\"\t\"Bay\"\t#Diff\t inf\t0.8\t0.4\t-1\t-1\t-1\t-1\t3\t6\t1\t",
            "\"demo.vxp\"\t\"South\"\t#Diff\t inf\t0.533333\t0.266667\t-1\t-1\t-1\t-1\t7\t8\t"}}},
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .settings_keys = {{"MismatchSpatialExpNumParams", "0"}}},
    // A sample of 100,000 gene copies, 80,000 of h1 and 20,000 of h2 one site
    // apart, with the sudden expansion fit. By hand: C(80000, 2) + C(20000, 2)
    // = 3,399,950,000 pairs at 0 differences and 80000 x 20000 =
    // 1,600,000,000 at 1, each beyond a 32-bit count; mean 1.6e9 /
    // 4,999,950,000 = 32000 / 99999 = 0.320003, the mean number of pairwise
    // differences of the diversity section; variance 1.6e9 (67999 / 99999) /
    // 4,999,949,999 = 0.217601.
    {.name = "mismatch_large_sample",
     .project = "tests/data/golden/large_sample.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .document = "large_sample.res/large_sample.htm",
     .document_lines = {"Mean number of pairwise differences          :     0.320003 +/-",
                        "== Mismatch distribution : (Large)",
                        "Mismatch observed mean              :        0.320",
                        "Mismatch observed variance          :        0.218",
                        "          0.0 3399950000.0 ", "          1.0 1600000000.0 ",
                        "          2.0          0.0 "},
     .files = {{"mismatch.sum",
                {"\"large_sample.vxp\"\t\"Large\"\t#Diff\t inf\t0.320003\t0.217601\t"}},
               {"only_mismatch_sp.txt",
                {"\"large_sample.vxp\"\t\"Large\"\t3399950000\t1600000000\t"}}},
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .settings_keys = {{"TaskNumber", "6"}, {"MismatchSpatialExp", "0"}, {"NumBootExpDem", "0"}}},
    // The bundled microsatellite example: every section of the per-sample
    // driver that the run keeps for each sample, and the four batch lines of
    // each sample when "glbstreams.txt" switches them on. The check of the
    // tasks against the data takes the two tests of the infinite-allele model
    // away from microsatellite projects.
    {.name = "microsat_example",
     .project = "examples/microsat_groups/microsat.vxp",
     .settings = "examples/microsat_groups/microsat.vxs",
     .document = "microsat.res/microsat.htm",
     .document_lines = microsat_sections({"Lake", "River", "Delta"}),
     .document_absent = {"== Ewens-Watterson tests", "== Chakraborty's test"},
     .files = {{"gen_div.sum",
                {"\"microsat.vxp\"\t\"Lake\"\t", "\"microsat.vxp\"\t\"River\"\t",
                 "\"microsat.vxp\"\t\"Delta\"\t"}},
               {"mold_div.sum",
                {"\"microsat.vxp\"\t\"Lake\"\t", "\"microsat.vxp\"\t\"River\"\t",
                 "\"microsat.vxp\"\t\"Delta\"\t"}},
               {"theta.sum",
                {"\"microsat.vxp\"\t\"Lake\"\t", "\"microsat.vxp\"\t\"River\"\t",
                 "\"microsat.vxp\"\t\"Delta\"\t"}}},
     .inputs = {"examples/microsat_groups/glbstreams.txt"},
     .check = check_one_batch_line_per_sample},
    // The within-sample summary tables after the last sample: the DNA
    // diversity example with the diversity and neutrality tasks, and the
    // microsatellite example with its pass over the groups and the
    // allele-frequency side files (summary_checks.cpp).
    {.name = "summary_dna_diversity",
     .project = "examples/dna_diversity/dna_diversity.vxp",
     .settings = "examples/dna_diversity/summary.vxs",
     .inputs = {"examples/dna_diversity/glbstreams.txt"},
     .check = check_dna_diversity_summary},
    {.name = "summary_microsat",
     .project = "examples/microsat_groups/microsat.vxp",
     .settings = "examples/microsat_groups/summary.vxs",
     .check = check_microsat_summary},
    // A sample of one gene copy beside two others, in each data type
    // (tests/data/golden/one_copy_*.vxp: "A" of 4 copies, "One" of 1, "B"
    // of 3): its gene diversity and every index that divides by n - 1 show
    // "N.A." in its sections and in the summary tables, whose means and
    // s.d. are those of A and B alone, worked out by hand. A: 2, 1 and 1
    // copies of three haplotypes, gene diversity 4/3 (1 - 0.375) = 0.83333
    // (s.d. 0.2224 by Nei's formula), pi 6 / 6 pairs = 1; B: 1 and 2 copies
    // of two, 3/2 (1 - 5/9) = 0.66667, pi 2 / 3 pairs = 0.66667.
    {.name = "one_copy_dna",
     .project = "tests/data/golden/one_copy_dna.vxp",
     .settings = "tests/data/golden/one_copy.vxs",
     .document = "one_copy_dna.res/one_copy_dna.htm",
     .document_lines =
         {"Gene diversity           :  0.8333 +/-  0.2224",
          "Gene diversity           :    N.A. +/-    N.A.",
          "Mean number of pairwise differences          :         N.A. +/-         N.A.",
          "Nucleotide diversity (average over loci)     :         N.A. +/-         N.A.",
          // No pair of gene copies, not all copies different, is why theta(Hom)
          // and theta(k) are not computed.
          "Unable to compute Theta(Hom) for a sample of one gene copy, which holds no pair of "
          "gene copies",
          "Unable to compute Theta(k) for a sample of one gene copy, which holds no pair of gene "
          "copies",
          "         Theta(S) :         N.A.", "    S.D. Theta(S) :         N.A.",
          "        Theta(Pi) :         N.A.", "   S.D. Theta(Pi) :         N.A.",
          "Mismatch observed mean              :         N.A.",
          "Mismatch observed variance          :         N.A.",
          "    A sample of one gene copy holds no pair of gene copies:",
          "Mean No. of pairwise differences (Pi) :     N.A.",
          "Tajima's D                            :     N.A.",
          "Tajima's D not computed: a sample of one gene copy holds no pair of gene copies; no "
          "simulation run, P-value not computed",
          "Fu's Fs test cannot be computed if only one gene in sample",
          "Gene diversity           :  0.6667 +/-  0.3143",
          // Site 1: B 3/2 (1 - 5/9); site 3: A 4/3 (1 - 10/16); means over
          // the six sites 1/6 and 1/9.
          "     1     0.00000        N.A.     0.66667     0.33333     0.47140     0.42857",
          "     3     0.50000        N.A.     0.00000     0.25000     0.35355     0.25000",
          "  Mean     0.16667        N.A.     0.11111     0.13889     0.03928     0.15476",
          "                       Pi     1.00000        N.A.     0.66667     0.83333     0.23570",
          // S / a1: 2 / (11/6) and 1 / (3/2).
          "                  Theta_S     1.09091        N.A.     0.66667     0.87879     0.29998",
          "                 Theta_pi     1.00000        N.A.     0.66667     0.83333     0.23570",
          // Observed F: 0.375 and 5/9.
          "         Observed F value     0.37500        N.A.     0.55556     0.46528     0.12767",
          "                       Pi     1.00000        N.A.     0.66667     0.83333     0.23570",
          // Tajima's formula: A (1 - 12/11) / sqrt(2 e1 + 2 e2) = -0.70990; B
          // pi = S / a1.
          "               Tajima's D    -0.70990        N.A.     0.00000    -0.35495     0.50197",
          // ln(S' / (1 - S')) with S' = P(K >= k): A 7/24 at theta 1, B 0.55
          // at theta 2/3.
          "                       FS    -0.88730        N.A.     0.20067    -0.34332     0.76931"},
     .document_absent = {"when all gene copies are different"},
     .files = {{"gen_div.sum", {"\"one_copy_dna.vxp\"\t\"One\"\t1\t1\t6\t6\t0\t-1.000000"}},
               {"mold_div.sum",
                {"\"One\"\t1.000\t1.000\t1.000\t0.050\t0\t0\t0\t0\t0\t6\t6\t"
                 "#Diff\t inf\t-1.000000\t-1.000000"}},
               {"mismatch.sum", {"\"One\"\t#Diff\t inf\t-1\t-1\t-1\t-1\t-1\t0"}}},
     .prepare = switch_on_every_batch_file,
     .check = check_one_copy_batch_lines},
    {.name = "one_copy_rflp",
     .project = "tests/data/golden/one_copy_rflp.vxp",
     .settings = "tests/data/golden/one_copy.vxs",
     .document = "one_copy_rflp.res/one_copy_rflp.htm",
     .document_lines =
         {"Gene diversity           :    N.A. +/-    N.A.",
          "Mean number of pairwise differences           :         N.A. +/-         N.A.",
          "Average gene diversity over loci              :         N.A. +/-         N.A.",
          "Unable to compute theta(Hom) and theta(k) for a sample of one gene copy, which holds "
          "no pair of gene copies",
          "         Theta(S) :         N.A.", "        Theta(Pi) :         N.A.",
          "Mismatch observed mean              :         N.A.",
          "Tajima's D                            :     N.A.",
          "  Mean     0.16667        N.A.     0.11111     0.13889     0.03928     0.15476",
          "                  Theta_S     1.09091        N.A.     0.66667     0.87879     0.29998",
          "               Tajima's D    -0.70990        N.A.     0.00000    -0.35495     0.50197"},
     .document_absent = {"when all gene copies are different"}},
    // Microsatellites: the expected heterozygosity of locus 1 is A 4/3 (1 -
    // 10/16) and B 3/2 (1 - 5/9); theta(H) under the stepwise mutation
    // model (1 / (1 - H)^2 - 1) / 2: 1.5 and 4 at locus 1, and from the mean
    // H of A (0.5) and B (1/3) 1.5 and 0.625.
    {.name = "one_copy_microsat",
     .project = "tests/data/golden/one_copy_microsat.vxp",
     .settings = "tests/data/golden/one_copy.vxs",
     .document = "one_copy_microsat.res/one_copy_microsat.htm",
     .document_lines =
         {"Gene diversity           :    N.A. +/-    N.A.",
          "Mean number of pairwise differences :         N.A. +/-         N.A.",
          "Average gene diversity over loci    :         N.A. +/-         N.A.",
          "Unable to compute theta(Hom) for a sample of one gene copy, which holds no pair of "
          "gene copies",
          "Mismatch observed mean              :         N.A.",
          "     1     0.50000        N.A.     0.66667     0.58333     0.11785     0.60714",
          "  Mean     0.50000        N.A.     0.33333     0.41667     0.11785     0.42857",
          "     1     1.50000        N.A.     4.00000     2.75000     1.76777",
          "Mean H     1.50000        N.A.     0.62500     1.06250     0.61872"},
     .document_absent = {"when all gene copies are different"}},
    // Standard data: theta(H) under the infinite-allele model H / (1 - H):
    // 1 and 2 at locus 1, and 1 and 0.5 from the means.
    {.name = "one_copy_standard",
     .project = "tests/data/golden/one_copy_standard.vxp",
     .settings = "tests/data/golden/one_copy.vxs",
     .document = "one_copy_standard.res/one_copy_standard.htm",
     .document_lines =
         {"Gene diversity           :    N.A. +/-    N.A.",
          "Mean number of pairwise differences           :         N.A. +/-         N.A.",
          "Average gene diversity over loci              :         N.A. +/-         N.A.",
          "Unable to compute theta(Hom) and theta(k) for a sample of one gene copy, which holds "
          "no pair of gene copies",
          "  Mean     0.50000        N.A.     0.33333     0.41667     0.11785     0.42857",
          "     1     1.00000        N.A.     2.00000     1.50000     0.70711",
          "Mean H     1.00000        N.A.     0.50000     0.75000     0.35355",
          "         Observed F value     0.37500        N.A.     0.55556     0.46528     0.12767"},
     .document_absent = {"when all gene copies are different"}},
    // Frequency data, which have no loci: the "Mean" of the expected
    // heterozygosity is each sample's gene diversity, and the total that of
    // the eight copies pooled, 8/7 (1 - 22/64) = 0.75.
    {.name = "one_copy_frequency",
     .project = "tests/data/golden/one_copy_frequency.vxp",
     .settings = "tests/data/golden/one_copy.vxs",
     .document = "one_copy_frequency.res/one_copy_frequency.htm",
     .document_lines =
         {"Gene diversity           :  0.8333 +/-  0.2224",
          "Gene diversity           :    N.A. +/-    N.A.",
          "Gene diversity           :  0.6667 +/-  0.3143",
          "  Mean     0.83333        N.A.     0.66667     0.75000     0.11785     0.75000"}},
    // A sample that uses none of its sites (tests/data/golden/no_usable_site.vxp:
    // each of Gappy's four sequences misses one of its four sites, 1 of its 4
    // gene copies at each, more than the allowed 0.05), with every analysis
    // within the samples: its sections show "N.A." for what compares its
    // gene copies at their sites, run no simulation and fit nothing; one
    // WARNING says why and what to change, and standard error repeats it;
    // its haplotypes stay as named where the distances would merge them
    // (four alleles, all different); the summary tables leave it out of the
    // means and s.d., which are those of North and South, by hand: North, 12
    // copies (6 AAAA, 3 CAAA, 3 CCAA), 63 differences over 66 pairs, pi
    // 0.954545, S 2, a1 = 1 + 1/2 + ... + 1/11 = 3.019877, theta(S)
    // 0.662279; South, 6 copies (2 each of AAAA, AAAC, AACC), 16 over 15
    // pairs, pi 1.066667, a1 = 2.283333, theta(S) 0.875912. Pi: mean
    // 1.010606 and s.d. |0.954545 - 1.066667| / sqrt(2) = 0.079282, where
    // Gappy's 0 gave a mean of 0.673737; theta(S) 0.769095 and 0.151061;
    // Tajima's D by Tajima's formula 1.28955 and 1.03194, mean 1.16074, s.d.
    // 0.18216.
    {.name = "no_usable_site",
     .project = "tests/data/golden/no_usable_site.vxp",
     .settings = "tests/data/markup/all_tasks.vxs",
     .log = {"Population 'Gappy' : ",
             "#[WARNING # 1] from function \"SectionRunner::compares_no_locus()\" : no locus used "
             "by a sample at the allowed level of missing data: its statistics over loci not "
             "computed",
             "\tsample \"Gappy\" uses none of its 4 sites at the allowed level of missing data "
             "(AllowedLevelOfMissingData=0.05): each misses data in more than that share of its 4 "
             "gene copies, so no two of its gene copies are compared at any site, and what rests "
             "on such comparisons is not computed (N.A.): the distances between its sequences and "
             "their minimum spanning tree, the mean number of pairwise differences, the nucleotide "
             "diversity, theta(S), theta(pi), the mismatch distribution with its expansion fits, "
             "Tajima's D and Fu's Fs, for which no simulation is run; nor are its identical "
             "haplotypes merged; none of it enters the means of the summary tables or the batch "
             "files; raise AllowedLevelOfMissingData to 0.25 or more (site 1, with the fewest, "
             "misses 1 of its 4 gene copies), or fill in the missing data",
             "Population 'South' : ", "Successful run of no_usable_site.vxp"},
     .document = "no_usable_site.res/no_usable_site.htm",
     .document_lines =
         {"== Molecular diversity indices : (Gappy)",
          "Number of usable nucleotide sites            : 0",
          " #[WARNING # 1] : no locus used by a sample at the allowed level of missing data: its "
          "statistics over loci not computed",
          "\tsample &quot;Gappy&quot; uses none of its 4 sites",
          "Inter-haplotypic distance matrix not computed: the sample uses no site at the allowed "
          "level of missing data",
          "Minimum spanning tree not computed: the sample uses no site at the allowed level of "
          "missing data",
          "Mean number of pairwise differences          :         N.A. +/-         N.A.",
          "Nucleotide diversity (average over loci)     :         N.A. +/-         N.A.",
          "         Theta(S) :         N.A.",
          "    S.D. Theta(S) :         N.A.",
          "        Theta(Pi) :         N.A.",
          "   S.D. Theta(Pi) :         N.A.",
          "== Mismatch distribution : (Gappy)",
          "Mismatch distribution not computed: the sample uses no site at the allowed level of "
          "missing data, so no pair of its gene copies is compared; no demographic parameters can "
          "be estimated",
          "== Tajima's test of selective neutrality : (Gappy)",
          "Mean No. of pairwise differences (Pi) :     N.A.",
          "Tajima's D                            :     N.A.",
          "Tajima's D not computed: the sample uses no site at the allowed level of missing data; "
          "no simulation run, P-value not computed",
          "== Ewens-Watterson tests of selective neutrality : (Gappy)",
          "No. of alleles in sample : 4",
          "The test is impossible because all gene copies are different",
          "== Fu's Fs test of selective neutrality : (Gappy)",
          "Theta(Pi)                    :        N.A.",
          "Exp. No. of alleles          :        N.A.",
          "Fs                           : not computed",
          "Fu's Fs test cannot be computed: the sample uses no site at the allowed level of "
          "missing data, so theta(pi) is not known",
          "== Sample : \tSouth",
          "Molecular diversity indexes",
          "                       Pi     0.95455        N.A.     1.06667     1.01061     0.07928",
          "                  Theta_S     0.66228        N.A.     0.87591     0.76910     0.15106",
          "                 Theta_pi     0.95455        N.A.     1.06667     1.01061     0.07928",
          "Tajima's D test",
          "                       Pi     0.95455        N.A.     1.06667     1.01061     0.07928",
          "               Tajima's D     1.28955        N.A.     1.03194     1.16074     0.18216",
          "Fu's FS test",
          "                 Theta_pi     0.95455        N.A.     1.06667     1.01061     0.07928",
          "Mismatch analysis"},
     .files =
         {{"mold_div.sum",
           {"\"North\"\t1.000\t1.000\t1.000\t0.050\t0\t2\t2\t0\t2\t4\t4\t#Diff\t inf\t0.954545",
            "\"Gappy\"\t1.000\t1.000\t1.000\t0.050\t0\t0\t0\t0\t0\t4\t0\t#Diff\t inf\t"
            "-1.000000\t-1.000000"}}},
     .settings_keys = {{"TaskNumber", "16895"},
                       {"XMLOutput", "0"},
                       {"ComputeSumStatsWithinGroups", "0"},
                       {"DetectSelectedLoci", "0"}},
     .prepare = switch_on_every_batch_file,
     .check = check_no_usable_site},
    // The sudden expansion fits of tests/data/golden/no_expansion.vxp,
    // without a bootstrap: the fit of "Two" ends at the floor of tau, the
    // estimate 0, where theta1 weighs no class: the fit does not determine
    // it, the section shows "N.A." and says why, the summary shows "N.A."
    // and its batch line -1, never the 99999 of an expansion without bound;
    // "Star" stops theta1 at the cap. The lines under the table count one
    // cell of each. The batch line of Two: 561 pairs, 240 of them two sites
    // apart, mean 480 / 561 = 0.855615, variance (960 / 561 - 0.855615^2) x
    // 561 / 560 = 0.980901, then theta0 0, tau 0, theta1 -1 and the counts.
    {.name = "theta1_not_determined_by_the_fit",
     .project = "tests/data/golden/no_expansion.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .document = "no_expansion.res/no_expansion.htm",
     .document_lines = {"Tau                                 :        0.000",
                        "Theta1                              :         N.A.",
                        "Not determined by the fit (the same SSD at the floor and at the cap of "
                        "the search), no estimate: Theta1",
                        "Theta1                              :    99999.000",
                        "At the cap of the search (99999), no estimate: Theta1",
                        "Demographic expansion",
                        "                   Theta1        N.A. 99999.00000        N.A.        N.A.",
                        "1 cell of the fits' parameters at the cap of the search (99999), no "
                        "estimates: the mean and s.d. of their rows leave them out",
                        "1 cell of the fits' parameters not determined by the fit (\"N.A.\"), no "
                        "estimates: the mean and s.d. of their rows leave them out"},
     .files =
         {{"mismatch.sum",
           {"\"no_expansion.vxp\"\t\"Two\"\t#Diff\t inf\t0.855615\t0.980901\t0\t0\t-1\t321\t0\t"
            "240\t"}}},
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .settings_keys = {{"MismatchSpatialExp", "0"}, {"NumBootExpDem", "0"}}},
    // The sudden expansion fits of tests/data/golden/theta1_bound.vxp,
    // without a bootstrap: Pair and Chain stop at the cap of 99999, and the
    // theta0 of every sample but Mid at its floor (below 0.000005, within
    // the search's last step of 0.001 of it), shown as 0. A theta0 of 0 is
    // an estimate, which the mean takes: over 0, 0, 0.85762, 0, 0, mean
    // 0.85762 / 5 = 0.17152, s.d. the root of (4 x 0.17152^2 + 0.68610^2) / 4
    // = 0.85762 x sqrt(1 / 5) = 0.38354. The theta1 at the cap stand in their
    // cells, but its mean and s.d. leave them out, as the line under the
    // table says (2 cells). By hand, over 43.59375, 31.75781 and 3.03984:
    // mean 78.39140 / 3 = 26.13047, s.d. the root of (17.46328^2 + 5.62734^2
    // + 23.09063^2) / 2 = 434.90516, 20.85438 (with the cap: 40015.27828 and
    // 54757.39777).
    {.name = "theta1_at_the_bound_of_the_fit",
     .project = "tests/data/golden/theta1_bound.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .document = "theta1_bound.res/theta1_bound.htm",
     .document_lines = {"Demographic expansion",
                        "                   Theta0     0.00000     0.00000     0.85762     0.00000"
                        "     0.00000     0.17152     0.38354",
                        "                   Theta1    43.59375 99999.00000    31.75781 99999.00000"
                        "     3.03984    26.13047    20.85438",
                        "2 cells of the fits' parameters at the cap of the search (99999), no "
                        "estimates: the mean and s.d. of their rows leave them out"},
     // The batch lines write the bounds as the page shows them: Wide's
     // theta0 (after its mean 4.47619 and variance 4.8619) 0, never 1e-07;
     // Chain's theta1 99999 (before its counts 0, 5, 4, 3, 2, 1).
     .files = {{"mismatch.sum",
                {"\"theta1_bound.vxp\"\t\"Wide\"\t#Diff\t inf\t4.47619\t4.8619\t0\t",
                 "\t99999\t0\t5\t4\t3\t2\t1\t"}}},
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .settings_keys = {{"MismatchSpatialExp", "0"}, {"NumBootExpDem", "0"}}},
    // The analyses between samples with a sample of one gene copy
    // (tests/data/golden/one_copy_pairs.vxp: "A" of 4 copies and "B" of 3 in
    // one group, "Solo" of 1 alone in the other), over the groups pooled and
    // over the samples: the PiX of Solo and of the group that holds it alone,
    // the corrected PiXY of their pairs, the divergence estimates and the
    // P-values of these are "N.A." ("NA" in the batch files); their FST and
    // PiXY stand, and so does the population-specific FST of the other
    // group. By hand, from the differences between the sequences (h1-h2,
    // h1-h3, h1-h4 1, the others 2): PiX of A 6 / 6 pairs = 1, of B 2 / 3, of
    // the group of A and B 22 / 21 = 1.04762; PiXY A-B 14 / 12 = 1.16667,
    // A-Solo 4 / 4 = 1, B-Solo 5 / 3 = 1.66667, groups 9 / 7 = 1.28571;
    // corrected A-B 7/6 - 5/6 = 0.33333; FST A-Solo 0 and B-Solo Va 1/2 over
    // Va + Vb 5/6 = 0.6. The group of A and B pooled: its own FST ((41/56 -
    // (22/7 x 8 / 6) / 7) / (7/4)) / (27/42) = 157/1323 = 0.11867 over the
    // sites, and at site 6 (G in Solo and one copy of A) ((9/14 - (6/7 x 8 /
    // 6) / 7) / (7/4)) / (3/7) = 0.63946, -4.082 % from the site's 2/3.
    {.name = "one_copy_between_samples",
     .project = "tests/data/golden/one_copy_pairs.vxp",
     .settings = "tests/data/golden/one_copy_pairs.vxs",
     .document = "one_copy_pairs.res/one_copy_pairs.htm",
     .document_lines = {"     1    Group1   0.11867",
                        "     2    Group2      N.A.",
                        "            1    1.04762    1.28571",
                        "            2       N.A.       N.A.",
                        "Corrected PXY P value",
                        "              2         N.A.",
                        "tau values",
                        "              2         N.A.               0.00000",
                        "theta0 P values",
                        "              2         N.A.",
                        "      6       0.66667   0.63946      N.A.",
                        "      6       0.66667    -4.082      N.A.",
                        "           3   0.00000   0.60000   0.00000",
                        "            1    1.00000    1.16667    1.00000",
                        "            2    0.33333    0.66667    1.66667",
                        "            3       N.A.       N.A.       N.A.",
                        "Corrected PXY P value",
                        "              3         N.A.         N.A.",
                        "tau values",
                        "              3         N.A.                  N.A.               0.00000",
                        "theta0 P values",
                        "              3         N.A.         N.A."},
     .files = {{"pairdiff.sum",
                {"\"one_copy_pairs.vxp\"\t1.04762\t1.28571\t", "NA\tNA\t",
                 "\"one_copy_pairs.vxp\"\t1\t1.16667\t1\t", "0.333333\t0.666667\t1.66667\t",
                 "NA\tNA\tNA\t"}},
               {"tau_uneq.sum",
                {"\"one_copy_pairs.vxp\"\t0\tNA\t0\t", "\tNA\tNA\t0\t", "NA\tNA\t0\t",
                 "NA\tNA\t0\t"}}},
     .prepare = switch_on_every_batch_file},
    // The microsatellite example's genotypes of known phase with the
    // allele-frequency batch file switched on: each sample's line holds its
    // loci with the frequencies of their alleles, in the order they first
    // appear among its gametes (counted by hand from the project), though
    // its section shows the haplotype frequencies alone
    // (ComputeAllAllelesEM=0).
    {.name = "allele_frequencies_of_known_phase",
     .project = "examples/microsat_groups/microsat.vxp",
     .settings = "examples/microsat_groups/microsat.vxs",
     .document = "microsat.res/microsat.htm",
     .document_absent = {"Allele Data base content"},
     .files = {{"allele_freqs.sum",
                {"file_name\t\tsample\tlocus\tAllele frequencies of the locus, then the next "
                 "locus",
                 "\"microsat.vxp\"\t\tSample \"Lake\"\tLocus_1\t0.625\t0.25\t0.125\tLocus_2\t0.75\t"
                 "0.125\t0.125\tLocus_3\t0.75\t0.25",
                 "\"microsat.vxp\"\t\tSample \"River\"\tLocus_1\t0.375\t0.375\t0.125\t0.125\t"
                 "Locus_2\t0.5\t0.375\t0.125\tLocus_3\t0.375\t0.5\t0.125",
                 "\"microsat.vxp\"\t\tSample \"Delta\"\tLocus_1\t0.333333\t0.5\t0.166667\t"
                 "Locus_2\t0.666667\t0.333333\tLocus_3\t0.666667\t0.166667\t0.166667"}}},
     .inputs = {"examples/microsat_groups/glbstreams.txt"},
     .settings_keys = {{"TaskNumber", "8"}}},
    // Genotypes of which one sample holds no data at a locus and too much
    // missing data at another: its section lists and averages only the locus
    // it uses, its Hardy-Weinberg table says that the locus without data
    // holds none, and the summary tables show "N.A." for it at both loci.
    {.name = "summary_lacking_locus",
     .project = "tests/data/golden/lacking_locus.vxp",
     .settings = "examples/microsat_groups/summary.vxs",
     .document = "lacking_locus.res/lacking_locus.htm",
     .document_lines = {"== Standard diversity indices : (North)",
                        "No. of usable loci       : 3 loci with less than  5.00 % missing data",
                        "== Standard diversity indices : (South)",
                        "No. of usable loci       : 1 loci with less than  5.00 % missing data",
                        "No. of polymorphic loci  : 1",
                        // One heterozygote (102/104) of three typed individuals.
                        "     1         6         3   0.33333   0.73333         4     0.60000",
                        "== Hardy-Weinberg equilibrium : (South)",
                        "    2   This locus holds no data: no test done."},
     // The locus of two gene copies in South's table of loci.
     .document_absent = {"     3         2         2", "This locus is monomorphic", "nan"},
     .settings_keys = {{"TaskNumber", "33"},
                       {"MakeHWExactTest", "1"},
                       {"MarkovChainStepsHW", "1000"},
                       {"MarkovChainDememorisationStepsHW", "100"}},
     .check = check_lacking_locus_summary},
    // A microsatellite sample monomorphic at every locus beside the
    // example's three: "N.A." for its mean and s.d. of the allelic size
    // range and of the Garza-Williamson index, left out of the rows' mean
    // and s.d., with the line under those tables that says which loci the
    // means are over.
    {.name = "summary_monomorphic_microsat",
     .project = "tests/data/golden/monomorphic_microsat.vxp",
     .settings = "examples/microsat_groups/summary.vxs",
     .check = check_monomorphic_microsat_summary},
    // A sample of one haplotype beside the diversity example's three: its
    // Fu's Fs, which no test gives, "N.A." in the neutrality table and left
    // out of the row's mean and s.d., and its expansion fits that do not run
    // in the mismatch table.
    {.name = "summary_monomorphic_sample_neutrality",
     .project = "tests/data/golden/monomorphic_sample.vxp",
     .settings = "examples/dna_diversity/summary.vxs",
     .check = check_monomorphic_sample_neutrality},
    // Fu's Fs by hand, Fs = ln(S' / (1 - S')) with S' = P(K >= k) under
    // Ewens' sampling formula at theta = pi, P(K = j) = |s(n, j)| theta^j /
    // (theta (theta + 1) ... (theta + n - 1)). Creek (n 4, k 3, pi 6/6 = 1):
    // S' = (6 + 1) / 24 = 7/24, Fs = ln(7/17) = -0.88730. Marsh (n 5, k 4,
    // pairs 1 x 0, 6 x 1, 3 x 2: pi 12/10 = 1.2): S' = (10 x 1.2^4 + 1.2^5) /
    // (1.2 x 2.2 x 3.2 x 4.2 x 5.2) = 18/143, Fs = ln(18/125) = -1.93794.
    // Pool, of one haplotype, has no Fs: "N.A.", and the row's mean and s.d.
    // are those of the other two: -1.41262 and 1.05064 / sqrt(2) = 0.74291.
    // E(K) = sum theta / (theta + i): 25/12 = 2.08333 and 2.43694; none for
    // Pool. No simulation: no P-value.
    {.name = "summary_fs_of_one_allele",
     .project = "tests/data/golden/one_allele_fs.vxp",
     .settings = "examples/dna_diversity/summary.vxs",
     .document = "one_allele_fs.res/one_allele_fs.htm",
     .document_lines = {"== Fu's Fs test of selective neutrality : (Pool)",
                        "Fu's Fs test cannot be computed if only one allele in sample",
                        "Neutrality tests",
                        "      Exp. no. of alleles     2.08333     2.43694        N.A.     2.26014",
                        "                       FS    -0.88730    -1.93794        N.A.    -1.41262"
                        "     0.74291",
                        "               FS p-value        N.A.        N.A.        N.A.        N.A."
                        "        N.A."},
     .settings_keys = {{"TaskNumber", "16384"}, {"NumSimulFuTest", "0"}}},
    {.name = "summary_monomorphic_sample_mismatch",
     .project = "tests/data/golden/monomorphic_sample.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .settings_keys = {{"NumBootExpDem", "10"}},
     .check = check_monomorphic_sample_mismatch},
    // The Ewens-Watterson tests of the example project with a settings file
    // that lacks NumIterationsNeutralityTests, which reads as 0: no random
    // sample is drawn. Each sample's section shows the counts, the observed
    // F and the observed classes and says why the rest is not shown; the log
    // says it too. By hand, F = sum of squared relative frequencies: North
    // (3, 2, 1 of 6) 14/36 = 0.38889, Bay (3, 1, 1 of 5) 11/25 = 0.44000,
    // South (4, 2 of 6) 20/36 = 0.55556; in the summary their mean 0.46148
    // and s.d. 0.08538.
    {.name = "ewens_watterson_without_simulations",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .log =
         [] {
             std::vector<std::string> lines;
             for (const char* sample : {"North", "Bay", "South"}) {
                 lines.insert(
                     lines.end(),
                     {"Population '" + std::string(sample) + "' : ",
                      "\tTesting neutrality (Ewens-Watterson )...",
                      "\t\tExpected F value and P-values not computed: no random sample was "
                      "drawn (NumIterationsNeutralityTests is 0)"});
             }
             return lines;
         }(),
     .document = "demo.res/demo.htm",
     .document_lines =
         [] {
             struct Sample {
                 const char* name;
                 const char* haplotypes;
                 const char* f;
                 std::vector<const char*> classes;
             };
             const Sample samples[] = {
                 {"North",
                  "3",
                  "0.38889",
                  {"         1   0.5000000          3.0000",
                   "         2   0.3333333          2.0000",
                   "         3   0.1666667          1.0000"}},
                 {"Bay",
                  "3",
                  "0.44000",
                  {"         1   0.6000000          3.0000",
                   "         2   0.2000000          1.0000",
                   "         3   0.2000000          1.0000"}},
                 {"South",
                  "2",
                  "0.55556",
                  {"         1   0.6666667          4.0000",
                   "         2   0.3333333          2.0000"}},
             };
             std::vector<std::string> lines;
             for (const Sample& s : samples) {
                 lines.insert(
                     lines.end(),
                     {"== Ewens-Watterson tests of selective neutrality : (" + std::string(s.name) +
                          ")",
                      "No. of haplotypes in sample  :           " + std::string(s.haplotypes),
                      "Observed F value             :     " + std::string(s.f),
                      "No. of simulated samples     :           0",
                      "Expected F value and P-values not computed: no random sample was drawn "
                      "(NumIterationsNeutralityTests is 0)",
                      "Observed haplotype frequencies"});
                 lines.insert(lines.end(), s.classes.begin(), s.classes.end());
             }
             lines.insert(lines.end(),
                          {"Ewens-Watterson test",
                           "         Observed F value     0.38889     0.44000     0.55556     "
                           "0.46148     0.08538",
                           "END OF RUN NUMBER 1 ("});
             return lines;
         }(),
     .document_absent = {"Expected haplotype frequencies", "Watterson F P.Value",
                         "Slatkin's Exact P.Value", "Expected F value             :"},
     .settings_keys = {{"TaskNumber", "132"}},
     .prepare = write_ewens_watterson_stream,
     .check = check_ewens_lines_end_after_observed_f},
    // The example project with a settings file of the one line
    // "TaskNumber=2": the three weight keys are absent and read as 0, so that
    // no difference between the sequences counts. At weight 1 North's 15
    // pairs of its 3 haplotypes differ at 0, 1 and 2 sites (4, 9 and 2
    // pairs); at 0 no site of the 10 is polymorphic and the mean number of
    // pairwise differences is 0. Once the tasks are checked, one WARNING in
    // the log and on the result page lists the absent keys that molecular
    // diversity of sequences reads, with what each 0 does: the result page
    // shows its detail lines under it, as the log does.
    {.name = "absent_weight_keys",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/absent_weights.vxs",
     .log = {"Reading Project: Three coastal samples of a mitochondrial fragment",
             "  Checking all selected options...",
             "#[WARNING # 1] from function \"settings::read_settings()\" : invalid value "
             "assigned to keyword",
             "\t\"absent_weights.vxs\" lacks 6 keys that the analyses asked for read; an absent "
             "key reads as 0:",
             "\t  XMLOutput reads 0 (default 1): the result document is written in HTML "
             "(XMLOutput=1 writes XML)",
             "\t  DeletionWeight reads 0 (default 1): insertions and deletions count as no "
             "difference between sequences and make no site polymorphic (DeletionWeight=1 counts "
             "each as one)",
             "\t  TransitionWeight reads 0 (default 1): transitions count as no difference between "
             "sequences and make no site polymorphic (TransitionWeight=1 counts each as one)",
             "\t  TranversionWeight reads 0 (default 1): transversions count as no difference "
             "between sequences and make no site polymorphic (TranversionWeight=1 counts each as "
             "one)",
             "\t  AllowedLevelOfMissingData reads 0 (default 0.05): a locus (a site of the "
             "sequences) with any missing data is left out: 0 % allowed",
             "\t  ComputeTheta reads 0 (default 0): no theta estimator: the molecular diversity "
             "indices have no theta line (ComputeTheta=15 asks for all four)",
             "Population 'North' : ", "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"Deletion Weight                = 0", "Transition Weight Weight       = 0",
                        "Tranversion Weight Weight      = 0",
                        " #[WARNING # 1] : invalid value assigned to keyword",
                        "\t&quot;absent_weights.vxs&quot; lacks 6 keys that the analyses asked for "
                        "read; an absent key reads as 0:",
                        "\t  XMLOutput reads 0 (default 1)", "\t  DeletionWeight reads 0",
                        "\t  TransitionWeight reads 0", "\t  TranversionWeight reads 0",
                        "\t  AllowedLevelOfMissingData reads 0", "\t  ComputeTheta reads 0",
                        "== Molecular diversity indices : (North)",
                        "No. of haplotypes                            : 3",
                        "Transition weight                            : 0",
                        "Number of polymorphic sites                  : 0",
                        "Number of observed nucleotide sites          : 10",
                        "Mean number of pairwise differences          :     0.000000 +/-     "
                        "0.000000"},
     .check = check_each_weight_said_once},
    // The AMOVA of the example project with its number of permutations under
    // a misspelt key: the reading says that line 13 names no key, and which
    // key is closest; once the tasks are checked, NumPermutationsAMOVA,
    // absent, is listed as reading 0, and the AMOVA makes no permutation.
    // The result page shows the warning of the reading, made before the page
    // was opened, at the head of the run, and the other after the settings.
    {.name = "misspelt_key",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/misspelt_key.vxs",
     .log = {"#[WARNING # 1] from function \"settings::read_settings()\" : invalid value "
             "assigned to keyword",
             "\tline 13 of \"misspelt_key.vxs\": \"NumPermutationAMOVA\" is no key of the "
             "settings file, and the line is not read (the closest key is NumPermutationsAMOVA)",
             "Reading Project: Three coastal samples of a mitochondrial fragment",
             "#[WARNING # 2] from function \"settings::read_settings()\"",
             "\t\"misspelt_key.vxs\" lacks a key that the analyses asked for read; an absent key "
             "reads as 0:",
             "\t  NumPermutationsAMOVA reads 0 (default 1000): the AMOVA makes no permutation: no "
             "significance test",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines =
         {"RUN NUMBER 1 (", " #[WARNING # 1] : invalid value assigned to keyword",
          "\tline 13 of &quot;misspelt_key.vxs&quot;: &quot;NumPermutationAMOVA&quot; "
          "is no key of the settings file, and the line is not read (the closest "
          "key is NumPermutationsAMOVA)",
          "Project information:", "        No. of Permutations = 0",
          " #[WARNING # 2] : invalid value assigned to keyword",
          "\t&quot;misspelt_key.vxs&quot; lacks a key that the analyses asked for "
          "read; an absent key reads as 0:",
          "\t  NumPermutationsAMOVA reads 0 (default 1000)"},
     .check = check_two_warnings},
    // The AMOVA switch given with a comment after its value: the value is
    // refused and the switch takes its default 0, so that the AMOVA does not
    // run; the result page, which no longer shows the AMOVA, shows the
    // warning of the refusal at the head of the run, as the log does.
    {.name = "refused_switch_with_comment",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/refused_switch.vxs",
     .log = {"#[WARNING # 1] from function \"settings::read_settings()\" : invalid value "
             "assigned to keyword",
             "\tHaplAMOVA=1   # run the AMOVA in \"refused_switch.vxs\" is not a whole number "
             "from 0 to 1: the default 0 is used",
             "Reading Project: Three coastal samples of a mitochondrial fragment",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"RUN NUMBER 1 (", " #[WARNING # 1] : invalid value assigned to keyword",
                        "\tHaplAMOVA=1   # run the AMOVA in &quot;refused_switch.vxs&quot; is not "
                        "a whole number from 0 to 1: the default 0 is used",
                        "Project information:", "END OF RUN NUMBER 1 ("},
     .document_absent = {"AMOVA ANALYSIS", "AMOVA design and results"},
     .check = check_one_warning},
    // A sample of 100 gene copies, 81 of h1 and 19 of h2 one site apart:
    // C(81, 2) + C(19, 2) = 3,411 pairs at 0 differences and 81 x 19 = 1,539
    // at 1, of 4,950; mean 1539 / 4950 = 0.310909, variance (1539 - 1539^2 /
    // 4950) / 4949 = 0.214288. A sudden expansion's mismatch variance is its
    // mean plus theta0 squared, never below the mean: the fit's search does
    // not converge, and the summary shows "N.A." for its tau, theta0 and
    // theta1 and their quantiles, and in their mean and s.d.; the SSD and
    // the raggedness index stand. Raggedness: ((1539 - 3411)^2 + 1539^2) /
    // 4950^2 = 5872905 / 24502500 = 0.239686. Its batch line in
    // "mismatch.sum" holds -1 for theta0, tau and theta1, then the counts.
    {.name = "summary_sudden_fit_not_converged",
     .project = "tests/data/golden/variance_below_mean.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .document = "variance_below_mean.res/variance_below_mean.htm",
     .document_lines =
         fit_without_estimates("sudden",
                               {"mismatch distribution did not converge after 2000steps",
                                "    Harpending's Raggedness index: 0.23968595",
                                "          0.0       3411.0 ", "          1.0       1539.0 "},
                               "Demographic expansion", {"Tau", "Theta0", "Theta1"}),
     .document_absent = {"                      SSD        N.A."},
     .files =
         {{"mismatch.sum",
           {"\"variance_below_mean.vxp\"\t\"Mixed\"\t#Diff\t inf\t0.310909\t0.214288\t-1\t-1\t-1\t"
            "3411\t1539\t"}}},
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .settings_keys = {{"MismatchSpatialExp", "0"}}},
    // The same sample with the four-parameter spatial fit alone, whose search
    // does not converge on it either (its section says so): the summary
    // shows "N.A." for its tau, theta and M and their quantiles, and in their
    // mean and s.d., as for the sudden fit; the SSD and the raggedness index
    // (0.239686, as above) stand. Its batch line in "mismatch_sp3.sum" holds
    // -1 for theta0, tau, theta and M, then the counts. The search starts
    // from random values, and from a few starts in a hundred it converges
    // (to tau 0.43, theta0 0.004, theta1 6.5): the run draws from a fixed
    // clock, whose seed is one of those from which it does not.
    {.name = "summary_spatial_fit_not_converged",
     .project = "tests/data/golden/variance_below_mean.vxp",
     .settings = "examples/dna_groups/mismatch_fits.vxs",
     .document = "variance_below_mean.res/variance_below_mean.htm",
     .document_lines =
         fit_without_estimates("spatial", {"and observed distribution did not converge after 2000"},
                               "Spatial expansion", {"Tau", "Theta", "M"}),
     .document_absent = {"Demographic expansion", "                      SSD        N.A."},
     .files = {{"mismatch_sp3.sum",
                {"\"variance_below_mean.vxp\"\t\"Mixed\"\t#Diff\t inf\t0.310909\t0.214288\t-1\t-1\t"
                 "-1\t-1\t3411\t1539\t"}}},
     .inputs = {"examples/dna_groups/glbstreams.txt"},
     .settings_keys = {{"MismatchDemogExp", "0"}, {"MismatchSpatialExpNumParams", "4"}},
     .fixed_clock = "1000 1000 1000"},
    // A genotype counted 10^9 times in a project with groups: the copies of
    // allele A over the samples (2,000,000,004) are counted once in each
    // pass, within the largest int; each pass shows the 2 x (10^9 + 1) gene
    // copies of "Big".
    {.name = "genotype_counted_a_thousand_million_times_over_groups",
     .project = "tests/data/golden/large_count_groups.vxp",
     .settings = "examples/microsat_groups/summary.vxs",
     .document = "large_count_groups.res/large_count_groups.htm",
     .document_lines = {"ANALYSES AT THE INTRA-GROUP LEVEL",
                        "  No. of gene copies  2000000002           4 1000000003.000",
                        "  No. of gene copies  2000000002           4 1000000003.000"},
     .settings_keys = {{"TaskNumber", "1"}, {"ComputeSumStatsWithinGroups", "1"}}},

    // ---- Gametic phase and assignment of unphased genotypes ----
    // The Gibbs phase sampler on the unphased example, with its
    // phase-distribution files.
    {.name = "gibbs_phase_sampler",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/unphased_gibbs.vxs",
     .log = {"Population 'Upland' : ", "done in ", "Population 'Lowland' : ", "done in ",
             "Successful run of unphased.vxp"},
     .document = "unphased.res/unphased.htm",
     .document_lines = unphased_document(),
     .check = check_phase_distribution_files},
    {.name = "gibbs_best_phases_alone",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/unphased_gibbs.vxs",
     .log = {"Population 'Upland' : ", "Population 'Lowland' : ", "Successful run of unphased.vxp"},
     .document = "unphased.res/unphased.htm",
     .settings_keys = {{"GibbsNumSamples", "0"}},
     .check = check_best_phases_alone},
    // The genotype assignment test of the unphased genotypes.
    {.name = "genotype_assignment",
     .project = "examples/unphased/unphased.vxp",
     .settings = "tests/data/golden/assignment.vxs",
     .log = {"Successful run of unphased.vxp"},
     .document = "unphased.res/unphased.htm",
     .document_lines = {"RUN NUMBER 1 (",
                        "== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==",
                        "List of labels for population samples used below:", "       1:\tUpland",
                        "       2:\tLowland", "Sample1", "      up01\t", "      up25\t", "Sample2",
                        "      lo01\t", "      lo25\t", "END OF RUN NUMBER 1 ("}},

    // The pass that computes each sample's distance matrix between its
    // haplotypes (bit 2048, which shows nothing of its own) has nothing to
    // do on genotypes of unknown phase that no analysis turns into gene
    // copies: the samples hold no haplotype list. The run reports nothing,
    // whether the distances are those of the data or those of conventional
    // FST (all haplotypes one step apart).
    {.name = "distance_matrix_pass_on_unknown_phase",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .log = {"Population 'Upland' : ", "done in ", "Population 'Lowland' : ", "done in ",
             "Successful run of unphased.vxp"},
     .settings_keys = {{"TaskNumber", "2048"}},
     .check = check_no_report},
    {.name = "conventional_fst_distance_pass_on_unknown_phase",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .log = {"Population 'Upland' : ", "done in ", "Population 'Lowland' : ", "done in ",
             "Successful run of unphased.vxp"},
     .settings_keys = {{"TaskNumber", "2048"}, {"ComputeConventionalFST", "1"}},
     .check = check_no_report},
    // The one-pass EM of the unphased example without a random start, with
    // the most bootstrap replicates the settings take asked for: nothing is
    // estimated, so nothing is resampled; one ERROR per sample, and the
    // blocks say that nothing was computed.
    {.name = "em_without_start",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .log = {"Population 'Upland' : ",
             "#[ERROR # 1] from function \"PopGenetics::comp_gam_phase_EM()\" : invalid value "
             "assigned to keyword",
             "\tInitialConditionsEM=0: the EM has no start or no iteration; the haplotype "
             "frequencies are not computed",
             "Population 'Lowland' : ", "#[ERROR # 2] from function",
             "Successful run of unphased.vxp"},
     .document = "unphased.res/unphased.htm",
     .document_lines =
         [] {
             std::vector<std::string> lines = em_without_start("Upland");
             const std::vector<std::string> lowland = em_without_start("Lowland");
             lines.insert(lines.end(), lowland.begin(), lowland.end());
             return lines;
         }(),
     .document_absent = {"e+38", "nan", "Allele frequencies for", "Standard deviations"},
     .settings_keys = {{"InitialConditionsEM", "0"}, {"NumBootstrapReplicatesEM", "10000"}},
     .check = check_one_error_per_sample},
    // The likelihood-ratio test of linkage disequilibrium of unphased
    // microsatellite genotypes with a settings file that lacks the keys
    // "InitialCondEMLD" and "MaximumNumOfIterationsEM" (read as 0): the EM of
    // the test has no start and no iteration, so no pair is tested and no
    // statistic or P-value is printed; one ERROR per sample, after the one
    // WARNING that lists the absent keys the test reads (with ComputeTheta,
    // which the molecular diversity reads).
    {.name = "linkage_test_without_em_start",
     .project = "tests/data/reader/ex_msat_geno.vxp",
     .settings = "tests/data/golden/neutrality.vxs",
     .log = {"#[WARNING # 1] from function \"settings::read_settings()\"",
             "\t\"neutrality.vxs\" lacks 6 keys that the analyses asked for read",
             "\t  ComputeTheta reads 0 (default 0)", "\t  MakeExactTestLD reads 0 (default 0)",
             "\t  MarkovChainStepsLD reads 0 (default 1000): the likelihood-ratio test makes one "
             "permutation",
             "\t  SignificanceLevelLD reads 0 (default 0.05)",
             "\t  InitialCondEMLD reads 0 (default 2): the EM of the likelihood-ratio test has no "
             "start: the test is not computed",
             "\t  MaximumNumOfIterationsEM reads 0 (default 1000): the EM of the likelihood-ratio "
             "test makes no iteration: the test is not computed",
             "Population 'popA' : ",
             "#[ERROR # 1] from function \"Population::calc_all_link_dis()\" : invalid value "
             "assigned to keyword",
             "\tInitialCondEMLD=0, MaximumNumOfIterationsEM=0: the EM of the likelihood-ratio "
             "test has no start or no iteration; the test of linkage disequilibrium is not "
             "computed",
             "Population 'popB' : ", "#[ERROR # 2] from function",
             "Successful run of ex_msat_geno.vxp"},
     .document = "ex_msat_geno.res/ex_msat_geno.htm",
     .document_lines = {"== Pairwise linkage disequilibrium : (popA)",
                        "Permutation test using the EM algorithm",
                        "Number of initial conditions for EM  : 0",
                        "The test is not computed: the EM has no start (InitialCondEMLD) or no "
                        "iteration (MaximumNumOfIterationsEM)",
                        "== Pairwise linkage disequilibrium : (popB)",
                        "Number of initial conditions for EM  : 0",
                        "The test is not computed: the EM has no start (InitialCondEMLD) or no "
                        "iteration (MaximumNumOfIterationsEM)"},
     .document_absent = {"Chi-square", "nan", "e+38", "680564693", "Table of significant linkage"},
     .check = check_one_error_per_sample_after_the_absent_keys},

    // Unphased DNA genotypes whose loci stand between blanks, the second
    // locus (two sites) missing in one gene copy of u1: u1 ACGT and GA??, u2
    // ACGA twice, once the separators are removed. Linkage disequilibrium:
    // sites 1 and 2 (A/G and C/A in u1, u2 AC twice): at best AC 3/4 and GA
    // 1/4, L = (3/4)^2 2 (3/4)(1/4) = 27/128; at equilibrium (A 3/4, C 3/4)
    // L = (9/16)^2 (2 (9/16)(1/16) + 2 (3/16)(3/16)) = 729/16384; -2 ln of
    // their ratio 3.11239, P 0.07770 at 1 d.f. Site 3 (G in u2, G and
    // missing in u1) holds no allele but G besides missing data: its pairs
    // are not tested and say so (not that it is monomorphic, which the
    // missing allele counted as an allele of its own would deny), with no P
    // and no degrees of freedom of another pair. Sites 1 and 4
    // (T and the missing allele in u1, A in u2; the missing allele counts
    // among the three alleles of the likelihood-ratio test): at best AA 1/2,
    // AT 1/4 and G? 1/4, L = (1/2)^2 2 (1/4)(1/4) = 1/32; at equilibrium (A
    // 3/4; A 1/2, T 1/4, ? 1/4) L = (3/8)^2 4 (3/16)(1/16) = 27/4096; 3.11239
    // again, P = exp(-3.11239 / 2) = 0.21094 at 2 d.f. Hardy-Weinberg:
    // sites 1 and 2 hold one heterozygote and one homozygote, expected
    // heterozygosity (4/3)(1 - 10/16) = 0.5, and the only table of their
    // allele counts gives P 1; at sites 3 and 4 u1 is left out for its
    // missing allele and u2 alone is monomorphic.
    {.name = "missing_locus_linkage_and_hardy_weinberg",
     .project = "tests/data/golden/missing_locus.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .log = {"Warning: The locus separator has been removed",
             "Population 'U' : ", "\tTesting linkage disequilibrium (phenotypic data)...",
             "\tTesting Hardy-Weinberg equilibrium ...", "Successful run of missing_locus.vxp"},
     .document = "missing_locus.res/missing_locus.htm",
     .document_lines = {"== Pairwise linkage disequilibrium : (U)",
                        "Pair(0, 1)",
                        "LnLHood LD :   -1.55619          LnLHood LE :   -3.11239",
                        "Chi-square test value= 3.11239 (P =  0.07770,  1 d.f.)",
                        "Pair(0, 2)",
                        "Exact P= not tested (0 permutations done)     Chi-square test value= "
                        "not computed: locus 2 holds only one allele besides missing data in this "
                        "sample, the pair is not tested",
                        "Pair(1, 2)",
                        "Exact P= not tested (0 permutations done)     Chi-square test value= "
                        "not computed: locus 2 holds only one allele besides missing data in this "
                        "sample, the pair is not tested",
                        "Pair(0, 3)",
                        "LnLHood LD :   -3.46574          LnLHood LE :   -5.02193",
                        "Chi-square test value= 3.11239 (P =  0.21094,  2 d.f.)",
                        "Pair(1, 3)",
                        "LnLHood LD :   -3.46574          LnLHood LE :   -5.02193",
                        "Chi-square test value= 3.11239 (P =  0.21094,  2 d.f.)",
                        "Pair(2, 3)",
                        "Exact P= not tested (0 permutations done)     Chi-square test value= "
                        "not computed: locus 2 holds only one allele besides missing data in this "
                        "sample, the pair is not tested",
                        "== Hardy-Weinberg equilibrium : (U)",
                        "    1       2       0.50000      0.50000    1.00000  0.00000",
                        "    2       2       0.50000      0.50000    1.00000  0.00000",
                        "    3   This locus is monomorphic: no test done.",
                        "    4   This locus is monomorphic: no test done."},
     .document_absent = {"nan", "e+38"},
     .settings_keys = {{"TaskNumber", "48"},
                       {"MakeHWExactTest", "1"},
                       {"MarkovChainStepsHW", "10000"},
                       {"MarkovChainDememorisationStepsHW", "1000"},
                       {"MakeExactTestLD", "1"},
                       {"MarkovChainStepsLD", "1000"}},
     .check = check_missing_locus_as_missing_sites},
    // One individual, a heterozygote at loci 1 and 2 with 104 and a missing
    // allele at locus 3 (locus 2 of the pairs): the Hardy-Weinberg table
    // leaves the individual out at locus 3, where no individual is then left,
    // though the locus holds 104; the pairs with that locus are not tested,
    // for it holds no allele but 104 besides missing data, which the note
    // above them counts as an allele of its own. At loci 1 and 2 the one
    // heterozygote is tested: observed heterozygosity 1, expected
    // 2 (1 - 2/4) / 1 = 1, and its table is the only one of its allele
    // counts, P 1.
    {.name = "lone_individual_missing_an_allele",
     .project = "tests/data/golden/lone_individual.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .document = "lone_individual.res/lone_individual.htm",
     .document_lines = {"== Pairwise linkage disequilibrium : (Alone)",
                        "Note: 1 individual of this sample has missing data",
                        "takes the missing-data character as an allele of its own", "Pair(0, 2)",
                        "Exact P= not tested (0 permutations done)     Chi-square test value= "
                        "not computed: locus 2 holds only one allele besides missing data in this "
                        "sample, the pair is not tested",
                        "Pair(1, 2)",
                        "Exact P= not tested (0 permutations done)     Chi-square test value= "
                        "not computed: locus 2 holds only one allele besides missing data in this "
                        "sample, the pair is not tested",
                        "== Hardy-Weinberg equilibrium : (Alone)",
                        "    1       1       1.00000      1.00000    1.00000  0.00000",
                        "    2       1       1.00000      1.00000    1.00000  0.00000",
                        "    3   No individual without missing data is left at this locus: no "
                        "test done."},
     .document_absent = {"monomorphic", "holds no data"},
     .settings_keys = {{"TaskNumber", "48"},
                       {"MakeHWExactTest", "1"},
                       {"MarkovChainStepsHW", "1000"},
                       {"MarkovChainDememorisationStepsHW", "100"},
                       {"MakeExactTestLD", "1"},
                       {"MarkovChainStepsLD", "100"}}},
    // A locus of two sites in one gene copy of u2 and of one in the other:
    // once the separators are removed its copies hold 4 and 3 sites, and the
    // run fails before any analysis reads a site that one copy lacks.
    {.name = "locus_of_two_lengths_in_one_individual",
     .project = "tests/data/golden/uneven_locus.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .exit_status = 2,
     .log = {"\tNumber of sites of the second gene copy of \"u2\" in sample \"U\" is different (3) "
             "from that of its first (4) once the locus separators are removed",
             "#[ERROR # 1] from function \"Samples::verify_joined_loci()\" : phenotypes have "
             "different number of loci",
             "Error opening project... uneven_locus.vxp", "Error during run of uneven_locus.vxp"},
     .document = "uneven_locus.res/uneven_locus.htm",
     .document_absent = {"Population 'U'", "== Pairwise linkage disequilibrium"},
     .settings_keys = {{"TaskNumber", "48"}, {"MakeHWExactTest", "1"}},
     .check = check_cleaned_copies_removed},
    // The unphased example with allele A2 written A3: locus 0 is monomorphic
    // in Upland (A3 alone), whose five pairs with it are not tested and say
    // so, with no P (once -1 at the 0 d.f. of the first pair) and no degrees
    // of freedom of the pair before (once 12). Upland's other loci hold, the
    // missing allele counted, B 5 (B1 to B4, ?), C 4 (C1, C2, C3, C5), D 5
    // (D1, D3, D4, D5, ?), E 4 (E1 to E3, ?) and F 4 (F1 to F4) alleles: each
    // tested pair prints its own (k - 1)(l - 1) d.f. Lowland (A1, A3, ?; B1
    // to B3) tests all its pairs, the first at 4 d.f. The side file shows
    // locus 0 of Upland not polymorphic and linked to none.
    {.name = "linkage_pairs_of_a_monomorphic_locus",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .document = "unphased.res/unphased.htm",
     .document_lines =
         [] {
             const std::string untested =
                 "Exact P= not tested (0 permutations done)     Chi-square test value= not "
                 "computed: locus 0 is monomorphic in this sample, the pair is not tested";
             const std::string not_computed =
                 "LnLHood LD : not computed          LnLHood LE : not computed";
             std::vector<std::string> lines = {"== Pairwise linkage disequilibrium : (Upland)"};
             // Upland's alleles per locus, the missing one counted.
             const int alleles[6] = {1, 5, 4, 5, 4, 4};
             for (int b = 1; b < 6; ++b) {
                 for (int a = 0; a < b; ++a) {
                     lines.push_back("Pair(" + std::to_string(a) + ", " + std::to_string(b) + ")");
                     if (a == 0) {
                         lines.insert(lines.end(), {not_computed, untested});
                     } else {
                         lines.push_back(",  " +
                                         std::to_string((alleles[a] - 1) * (alleles[b] - 1)) +
                                         " d.f.)");
                     }
                 }
             }
             lines.insert(lines.end(), {"== Pairwise linkage disequilibrium : (Lowland)",
                                        "Pair(0, 1)", ",  4 d.f.)"});
             return lines;
         }(),
     .document_absent = {"-1.0"},
     .files = {{"unphased.res/ld_dis.xl",
                {"Histogram for population : Upland", "0\t0\t0",
                 "Histogram for population : Lowland"}}},
     .settings_keys = {{"TaskNumber", "16"},
                       {"MakeExactTestLD", "1"},
                       {"MarkovChainStepsLD", "1000"},
                       {"PrintFlagHistogramLD", "1"}},
     .prepare = write_upland_without_allele_a2,
     .check = check_five_untested_pairs},

    // ---- Genetic structure: distance matrices, AMOVA, differentiation ----
    // The genetic structure of the example project: distance matrix and
    // AMOVA. Ten sites, none missing; pairwise differences between h1
    // ACGTACGTAA, h2 ACGTACGTAG, h3 ACCTACGTAA, h4 ACGTTCGTAG and h5
    // ACGTTCGAAG; the counts are those over the three samples.
    {.name = "genetic_structure",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/genetic_structure.vxs",
     .log = {"\t\tComputing F statistics ...", "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"== GENETIC STRUCTURE ANALYSIS",
                        "Number of usable loci for distance computation : 10",
                        "Allowed level of missing data                  : 0.05",
                        "List of usable loci :",
                        "   1     2     3     4     5     6     7     8     9    10",
                        "List of loci with too much missing data :",
                        "NONE",
                        "Matrix of Euclidian square distances used in the genetic structure "
                        "section:",
                        "Euclidean square distance matrix used for AMOVA computations: Three "
                        "coastal samples",
                        "     Distance method: Pairwise difference",
                        "   0.00000",
                        "   1.00000   0.00000",
                        "   1.00000   2.00000   0.00000",
                        "   2.00000   1.00000   3.00000   0.00000",
                        "   3.00000   2.00000   4.00000   1.00000   0.00000",
                        "Corresponding list of Haplotypes: Three coastal samples",
                        "Ext_Id  \tFreq.",
                        "h1\t4\tACGTACGTAA",
                        "h2\t5\tACGTACGTAG",
                        "h3\t1\tACCTACGTAA",
                        "h4\t5\tACGTTCGTAG",
                        "h5\t2\tACGTTCGAAG",
                        "  AMOVA ANALYSIS",
                        "No. of Groups = 2",
                        "END OF RUN NUMBER 1 ("}},
    // The AMOVA's distance matrix, one run per data type, worked by hand from
    // the haplotypes of each project: it comes out of the per-sample driver's
    // distance-matrix section for every data type, per-site distances scaled
    // by the usable sites.
    // - DNA, Jukes and Cantor: -3/4 ln(1 - 4p/3) per site for p = k / 10,
    //   times the 10 usable sites: k = 1, 2, 3, 4 give 1.07326, 2.32616,
    //   3.83119 and 5.71605 (the pairs' differences k as in the
    //   pairwise-difference row "genetic_structure");
    {.name = "distance_matrix_dna_jukes_cantor",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/distance_method1.vxs",
     .log = {"\t\tComputing F statistics ...", "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = distance_matrix_section(
         "Three coastal samples of a mitochondrial fragment", "Jukes and Cantor",
         {"   0.00000", "   1.07326   0.00000", "   1.07326   2.32616   0.00000",
          "   2.32616   1.07326   3.83119   0.00000",
          "   3.83119   2.32616   5.71605   1.07326   0.00000"},
         {"h1\t4\tACGTACGTAA", "h2\t5\tACGTACGTAG", "h3\t1\tACCTACGTAA", "h4\t5\tACGTTCGTAG",
          "h5\t2\tACGTTCGAAG"})},
    // - RFLP, proportion of difference: r1 101100, r2 100100, r3 011011
    //   differ at 1 (r1 r2), 5 (r1 r3) and 6 (r2 r3) of 6 sites, times the 6
    //   usable sites;
    {.name = "distance_matrix_rflp",
     .project = "tests/data/golden/distance_rflp.vxp",
     .settings = "tests/data/golden/distance_method1.vxs",
     .log = {"\t\tComputing F statistics ...", "Successful run of distance_rflp.vxp"},
     .document = "distance_rflp.res/distance_rflp.htm",
     .document_lines = distance_matrix_section(
         "RFLP haplotypes of two samples", "Proportion of difference",
         {"   0.00000", "   1.00000   0.00000", "   5.00000   6.00000   0.00000"},
         {"r1\t3\t101100", "r2\t2\t100100", "r3\t3\t011011"})},
    // - microsatellites, sum of squared size differences: m1 (100, 150), m2
    //   (102, 150), m3 (104, 146): 2^2, 4^2 + 4^2, 2^2 + 4^2;
    {.name = "distance_matrix_microsat",
     .project = "tests/data/golden/distance_microsat.vxp",
     .settings = "tests/data/golden/distance_method1.vxs",
     .log = {"\t\tComputing F statistics ...", "Successful run of distance_microsat.vxp"},
     .document = "distance_microsat.res/distance_microsat.htm",
     .document_lines = distance_matrix_section(
         "Microsatellite haplotypes of two samples", "Sum of squared size difference (RST)",
         {"   0.00000", "   4.00000   0.00000", "  32.00000  20.00000   0.00000"},
         {"m1\t3\t", "m2\t2\t", "m3\t3\t"})},
    // - microsatellites under a method number beyond the named ones: 9 and
    //   the largest number (whose name once took an overflowing sum);
    {.name = "distance_names_microsat_9",
     .project = "tests/data/golden/distance_microsat.vxp",
     .settings = "tests/data/golden/distance_names.vxs",
     .log = {"Successful run of distance_microsat.vxp"},
     .document = "distance_microsat.res/distance_microsat.htm",
     .document_lines = squared_size_headings()},
    {.name = "distance_names_microsat_largest",
     .project = "tests/data/golden/distance_microsat.vxp",
     .settings = "tests/data/golden/distance_names.vxs",
     .log = {"Successful run of distance_microsat.vxp"},
     .document = "distance_microsat.res/distance_microsat.htm",
     .document_lines = squared_size_headings(),
     .settings_keys = {{"DistanceMethodAMOVA", "2147483647"}}},
    // - standard data, number of different alleles: s1 A B C, s2 A D C, s3 E
    //   D F differ at 1, 3 and 2 loci.
    {.name = "distance_matrix_standard",
     .project = "tests/data/golden/distance_standard.vxp",
     .settings = "tests/data/golden/distance_method0.vxs",
     .log = {"\t\tComputing F statistics ...", "Successful run of distance_standard.vxp"},
     .document = "distance_standard.res/distance_standard.htm",
     .document_lines =
         distance_matrix_section(
             "Standard haplotypes of two samples", "Pairwise difference",
             {"   0.00000", "   1.00000   0.00000", "   3.00000   2.00000   0.00000"},
             {"s1\t3\t", "s2\t2\t", "s3\t3\t"})},
    // The locus-by-locus AMOVA of the example project. Sites 3 (G/C), 5
    // (A/T), 8 (T/A) and 10 (A/G) carry two alleles, the six others one; the
    // two groups make the design with groups. Site 5 (T in 7 of 17 copies:
    // Bay 1, South 6): SSD total 2 x 7 x 10 / 34, within samples 0.8 (Bay),
    // within groups 2 x 10 / 22, so 3.20856 among groups; site 8 (A in 2
    // South copies): total 60 / 34, within South 16 / 12, so 0.43137 among
    // groups.
    {.name = "locus_by_locus_amova",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/locus_by_locus.vxs",
     .log = {"\tEnd of locus-by-locus computations", "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"Locus by locus AMOVA:",
                        "Distance method for locus-by-locus analysis: Pairwise difference",
                        "List of loci with only one allele:",
                        "1 2 4 6 7 9 ",
                        "AMOVA Results for polymorphic loci only:",
                        "Among Groups:",
                        "      5        3.20856      1 ",
                        "      8        0.43137      1 ",
                        "Global AMOVA results as a weighted average over loci",
                        "AMOVA design and results (average over 4 loci):",
                        " Among",
                        " groups",
                        " Within",
                        " populations",
                        " Total",
                        "Average F-Statistics over all loci",
                        "      FSC : ",
                        "      FST : ",
                        "      FCT : ",
                        "Significance tests (1023 permutations)",
                        "Vc and FST : P(rand. value &lt; obs. value)  = ",
                        "Vb and FSC : P(rand. value > obs. value)  = ",
                        "Va and FCT : P(rand. value > obs. value)  = ",
                        "END OF RUN NUMBER 1 ("}},
    // The locus-by-locus AMOVA with one monomorphic locus. Site 2 separates
    // the samples: Va 0.5 of 0.5 (FST 1); site 3 varies within both: SSD 2
    // on 6 d.f., Va -1/12, Vb 1/3 (FST -1/3); averaged: FST = (5/12) / (3/4)
    // = 5/9.
    {.name = "locus_by_locus_one_monomorphic",
     .project = "tests/data/golden/one_monomorphic.vxp",
     .settings = "tests/data/golden/locus_by_locus.vxs",
     .log = {"\tEnd of locus-by-locus computations", "Successful run of one_monomorphic.vxp"},
     .document = "one_monomorphic.res/one_monomorphic.htm",
     .document_lines = {"List of loci with only one allele:", "1 ",
                        "AMOVA Results for polymorphic loci only:",
                        "      2        2.00000      1        0.50000      100.00000        "
                        "0.00000      6        0.00000        0.00000   1.00000",
                        "      3        0.00000      1       -0.08333      -33.33333        "
                        "2.00000      6        0.33333      133.33333  -0.33333",
                        "AMOVA design and results (average over 2 loci):",
                        "       FST :      0.55556", "Significance tests (1023 permutations)",
                        "END OF RUN NUMBER 1 ("}},
    // The bundled AMOVA example (examples/dna_groups/amova.vxs on the grouped
    // DNA project) as the demo runs it: under a name of its own, from a run
    // list whose fifth line keeps the null distributions. The AMOVA table of
    // groups with its tests, the null-distribution files (1023 permuted
    // values each) and histogram, the pairwise FST with their P-values and
    // significance matrix, then the AMOVA locus by locus: the table of loci
    // and the average over the four polymorphic sites with its own tests.
    // Pairwise FST by hand from the pairwise differences of the five
    // haplotypes: North-Bay 0.13631, North-South 0.67692, Bay-South 0.50746;
    // PiX 0.86667, 0.80000 and 0.53333; PiXY 0.96667, 2.16667 and 1.33333.
    {.name = "amova_example",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/amova.vxs",
     .log = {"\tComputing pairwise Fst's ...",
             "ms to compute pairwise differences and test significance",
             "All FST distances have been computed and written to file",
             "Successful run of amova.vxp"},
     .document = "amova.res/amova.htm",
     .document_lines = {"AMOVA design and results :",
                        " Source of",
                        " groups           1",
                        " groups           1",
                        " populations     14",
                        " Total           16",
                        " Fixation Indices",
                        "      FSC : ",
                        "      FST : ",
                        "      FCT : ",
                        "Significance tests (1023 permutations)",
                        "P-value = ",
                        "P-value = ",
                        "P-value = ",
                        "Histogram of variance components null distributions",
                        "                  Va                  Vb                  Vc",
                        "== Comparisons of pairs of population samples",
                        "  1:\tNorth",
                        "  2:\tBay",
                        "  3:\tSouth",
                        "Population pairwise FSTs",
                        "Distance method: Pairwise difference",
                        pad("1", 22) + pad("2", 10) + pad("3", 10),
                        pad("1", 12) + "   0.00000",
                        pad("2", 12) + "   0.13631   0.00000",
                        pad("3", 12) + "   0.67692   0.50746   0.00000",
                        "FST P values",
                        "Number of permutations : 1023",
                        "Matrix of significant Fst P values",
                        "Significance Level=0.0500",
                        "Population average pairwise differences",
                        pad("1", 13) + "    0.86667    0.96667    2.16667",
                        pad("2", 13) + "    0.13333    0.80000    1.33333",
                        pad("3", 13) + "    1.46667    0.66667    0.53333",
                        "PXY P value",
                        "Corrected PXY P value",
                        "Locus by locus AMOVA:",
                        "List of loci with only one allele:",
                        "1 2 4 6 7 9 ",
                        "AMOVA Results for polymorphic loci only:",
                        "AMOVA design and results (average over 4 loci):",
                        "Average F-Statistics over all loci",
                        "Significance tests (1023 permutations)",
                        "END OF RUN NUMBER 1 ("},
     .files = {{"amova.res/amova.va", {"Number of permutations : 1023"}},
               {"amova.res/amova.vb", {"Number of permutations : 1023"}},
               {"amova.res/amova.vc", {"Number of permutations : 1023"}}},
     .start = Start::run_list_keeping_null_distributions,
     .project_as = "amova.vxp"},
    // The bundled example of diploid individuals in populations in groups:
    // the AMOVA with the individual level, its four variance components
    // against the AMOVA worked out over the gene copies listed one by one,
    // four tests and the population-specific FIS (individual_groups_checks.cpp).
    {.name = "individual_groups_example",
     .project = "examples/individual_groups/individuals.vxp",
     .settings = "examples/individual_groups/individuals.vxs",
     .check = check_individual_groups},
    // An individual of count 0 carries no gene copy: in sample Pond the
    // gene copies of p1 and p2 alone, AAAAAAAA twice, AAAAAAAT and AAAAAATA
    // (n = 4, k = 3, S = 2, pairwise differences 0, 1, 1, 1, 1, 2: pi = 1).
    // By hand: sum of squared frequencies 0.375, gene diversity 4/3 x 0.625;
    // theta(k) solves 1 + t/(t + 1) + t/(t + 2) + t/(t + 3) = 3, t =
    // 3.7664355; theta(S) = 2 / (1 + 1/2 + 1/3) = 1.090909 with s.d.
    // sqrt((S a1^2 + S^2 a2) / (a1^2 (a1^2 + a2))) = 0.875530 (a2 = 49/36);
    // theta(pi) = 1 with s.d. sqrt(5/9 + 46/108) = 0.990697. Every task that
    // runs without random draws, and the pass over groups; the whole document
    // and the allele-frequency files are those of the project without the
    // individual (check_same_as_without_uncounted).
    {.name = "count_zero_individual",
     .project = "tests/data/golden/count_zero_individual.vxp",
     .settings = "examples/individual_groups/individuals.vxs",
     .log = {"1 individual(s) of count 0 left out of sample \"Pond\""},
     .document = "count_zero_individual.res/count_zero_individual.htm",
     .document_lines = {"== Sample : \tPond", "No. of gene copies       : 4",
                        "No. of sequences         : 3", "No. of polymorphic sites : 2",
                        "Sum of square freqs.     :  0.3750", "Gene diversity           :  0.8333",
                        "No. of haplotypes                            : 3",
                        "Number of polymorphic sites                  : 2",
                        "Mean number of pairwise differences          :     1.000000",
                        "         Theta(k) :     3.76643", "         Theta(S) :     1.090909",
                        "    S.D. Theta(S) :     0.875530", "        Theta(Pi) :     1.000000",
                        "   S.D. Theta(Pi) :     0.990697", "== Sample : \tLake"},
     .document_absent = {"p3", "TTAAAAAA", "TTTAAAAC"},
     .settings_keys = {{"TaskNumber", "53199"},
                       {"ComputeSumStatsWithinGroups", "1"},
                       {"ComputeAllAlleleFreqs", "1"},
                       {"ComputeStandardDiversityIndices", "1"},
                       {"EwensWattersonHomozygosityTest", "1"},
                       {"PopSpecificFST", "1"},
                       {"NumPermutationsAMOVA", "0"},
                       {"NumPermutationsFST", "0"},
                       {"NumSimulFuTest", "0"},
                       {"NumIterationsNeutralityTests", "0"}},
     .check = check_same_as_without_uncounted},
    // The exact test of sample differentiation and the minimum spanning tree
    // of the example project's five haplotypes (pairwise differences: h1-h2,
    // h1-h3, h2-h4 and h4-h5 at 1, every other pair at 2 or more, so the tree
    // is these four links and no link of equal length is left for the
    // network), and the P values against those enumerated, with the table of
    // significant differences (check_exact_p_values): North-Bay 0.61,
    // North-South 0.0043, Bay-South 0.037.
    {.name = "exact_test_and_spanning_tree",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/golden/exact_test_network.vxs",
     .log = {"\t\tComputing F statistics ...", "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"== GENETIC STRUCTURE ANALYSIS",
                        "MINIMUM SPANNING TREE between        5 OTUs",
                        "   OTU 1     OTU 2    Connection length",
                        "      h1        h2             1.00000",
                        "      h1        h3             1.00000",
                        "      h2        h4             1.00000",
                        "      h4        h5             1.00000",
                        "NEXUS notation for MST",
                        "#NEXUS",
                        "tree MST_AMOVA_MST = [&amp;U] ((h1:0, h3:1.00000):0, (h2:0, (h4:0, "
                        "h5:1.00000):1.00000):1.00000);",
                        "end;",
                        "Alternative connections between OTUs",
                        "  AMOVA ANALYSIS",
                        "== Exact Test of Sample Differentiation Based on Haplotype Frequencies",
                        "  1\tNorth",
                        "  2\tBay",
                        "  3\tSouth",
                        "Global test of differentiation among sample:",
                        " Non-differentiation: Exact P value = ",
                        "Differentiation test between all pairs of samples:",
                        "Markov chain length : 10000 steps)",
                        "Non-differentiation exact P values :",
                        "Table of significant differences (significance level=0.0500):",
                        "Histogram of the number of significant different populations",
                        "END OF RUN NUMBER 1 ("},
     .check = check_exact_p_values},
    // A haplotype of missing data alone (a3 of sample A) leaves its sample
    // and the haplotypes between samples: the matrix, its list and the tree
    // relate a1 = AAAA (3 copies), a2 = CCAA (1) and b1 = CCAT (2) alone,
    // d(a1, a2) = 2, d(a1, b1) = 3, d(a2, b1) = 1, so the tree is a1 - a2 (2)
    // and a2 - b1 (1). AMOVA of A = {a1, a1, a2} and B = {b1, b1, a1}: SSD
    // within (2 + 2) / 3 + (3 + 3) / 3 = 10/3, total 26 / 6 = 13/3, among 1;
    // n = (6 - 18/6) / 1 = 3, Vb = (10/3) / 4 = 0.83333, Va = (1 - 5/6) / 3 =
    // 0.05556 (6.25 %), FST = 1/16.
    {.name = "missing_data_entry_left_out",
     .project = "tests/data/golden/missing_data_entry.vxp",
     .settings = "examples/dna_diversity/dna_diversity.vxs",
     .log = {"\t\t1 haplotype(s) of missing data alone left out of the samples and of the "
             "haplotype list, the first \"a3\"",
             "Successful run of missing_data_entry.vxp"},
     .document = "missing_data_entry.res/missing_data_entry.htm",
     .document_lines = {"\t\tMatrixSize= 3", "   0.00000", "   2.00000   0.00000",
                        "   3.00000   1.00000   0.00000", "Ext_Id  \tFreq.", "a1\t3\tAAAA",
                        "a2\t1\tCCAA", "b1\t2\tCCAT", "MINIMUM SPANNING TREE between        3 OTUs",
                        "      a1        a2             2.00000",
                        "      a2        b1             1.00000", "  AMOVA ANALYSIS",
                        " populations      1          1.000        0.05556 Va             6.25",
                        " populations      4          3.333        0.83333 Vb            93.75",
                        " Total            5          4.333        0.88889",
                        " Fixation Index      FST :      0.06250"},
     .document_absent = {"a3"},
     .settings_keys = {{"TaskNumber", "512"},
                       {"HaplAMOVA", "1"},
                       {"ComputeDistanceMatrixAMOVA", "1"},
                       {"PrintDistanceMatrix", "1"},
                       {"PrintMinSpannNetworkGlob", "1"},
                       {"NumPermutationsAMOVA", "0"}}},
    // The Mantel test of the pairwise FST against the geographic distances
    // of the example: Y from the pairwise FST of the four samples, X1 the
    // river distances 12, 40, 28, 95, 83 and 55 km: mean 313 / 6 = 52.166667,
    // sum of squares 21467 - 313^2 / 6 = 5138.833333. The lines of Y and of
    // what depends on it are checked for their place only.
    // The Mantel test asked for alone on diploid genotypes of known phase: it
    // brings in the pairwise FST it relates, whose gene copies the genotypes
    // are turned into, and runs as with the pairwise FST asked for beside it.
    {.name = "mantel_alone_on_genotypes",
     .project = "tests/data/golden/microsat_mantel.vxp",
     .settings = "examples/mantel/mantel.vxs",
     .log = {"\tReading mantel section ...", "\tComputing pairwise Fst's ... ",
             "Successful run of microsat_mantel.vxp"},
     .document = "microsat_mantel.res/microsat_mantel.htm",
     .document_absent = {"ill-defined genetic structure"},
     .settings_keys = {{"TaskNumber", "65536"}},
     .check = check_mantel_alone_as_with_pairwise_fst},
    {.name = "mantel_fst_against_distances",
     .project = "examples/mantel/mantel.vxp",
     .settings = "examples/mantel/mantel.vxs",
     .log = {"\tReading mantel section ...", "\t\tReading Mantel distance matrix ...",
             "\tComputing pairwise Fst's ... ", "Starting 1000 permutations ...", "done in ",
             "Successful run of mantel.vxp"},
     .document = "mantel.res/mantel.htm",
     .document_lines = {"RUN NUMBER 1 (",
                        std::string(79, '='),
                        "== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)",
                        std::string(79, '='),
                        "Labels of population samples={",
                        "   \"Source\"",
                        "   \"Gorge\"",
                        "   \"Plain\"",
                        "   \"Delta\"",
                        "}",
                        "List of matrices:",
                        "  X1={",
                        "   0.000000 12.000000 40.000000 95.000000 ",
                        "   12.000000 0.000000 28.000000 83.000000 ",
                        "   40.000000 28.000000 0.000000 55.000000 ",
                        "   95.000000 83.000000 55.000000 0.000000 ",
                        "  }",
                        "  Y (fst)={",
                        "  }",
                        "Mean value Y                       : ",
                        "Sums of squares Y                  : ",
                        "Mean value  X1                     : 52.166667",
                        "Sums of squares X1                 : 5138.833333",
                        "ZY1                                : ",
                        "Sum of products (SP(Y,X1))         : ",
                        "Regression coefficient (bY1)     : ",
                        "Correlation coefficient (rY1)    : ",
                        "Determination of Y by X1(%)      : ",
                        "Significance testing (1000 permutations for Mantel test)",
                        "====================",
                        "P(rY1 rand >= rY1 obs)            : ",
                        "END OF RUN NUMBER 1 ("},
     .check = check_mantel_determination_in_percent},
    // The AMOVA example with the pairwise FST left out (ComputePairwiseFST
    // and PrintMissIntermatchs 0) while PrintFstVals, PrintConcestryCoeff,
    // PrintSlatkinsDist and the tests ask for their blocks, with the pairwise
    // batch files switched on: each block is one line that says it was not
    // computed and which key computes it, with one WARNING; no triangle of
    // zeros, no "inf" and no batch line of values (check_no_pairwise_values).
    {.name = "pairwise_fst_not_computed",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/amova.vxs",
     .log =
         {"\tComputing pairwise Fst's ... ",
          "#[WARNING # 1] from function \"Amova::CalcPairDist()\" : unable to compute Genetic "
          "Structure with current settings",
          "\tthe pairwise FSTs that PrintFstVals prints were not computed "
          "(ComputePairwiseFST=0 and PrintMissIntermatchs=0): ComputePairwiseFST=1 computes them",
          "No pairwise FST were computed; the pairwise distances asked for have been written to "
          "file",
          "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines =
         {"== Comparisons of pairs of population samples", "  1:\tNorth", "  2:\tBay",
          "  3:\tSouth",
          "Population pairwise FSTs: not computed (ComputePairwiseFST=1 computes them)",
          " #[WARNING # 1] : unable to compute Genetic Structure with current settings",
          "Matrix of coancestry coefficients: not computed, it needs the pairwise FSTs "
          "(ComputePairwiseFST=1 computes them)",
          "Matrices of Slatkin linearized FSTs and of M values: not computed, they "
          "need the pairwise FSTs (ComputePairwiseFST=1 computes them)",
          "Locus by locus AMOVA:", "END OF RUN NUMBER 1 ("},
     .document_absent = {pad("1", 22) + pad("2", 10) + pad("3", 10),
                         pad("2", 12) + "   0.00000   0.00000", "FST P values",
                         "Matrix of significant Fst P values",
                         "Matrix of coancestry coefficients as",
                         "Matrix of Slatkin linearized FSTs as", "Matrix of M values",
                         pad("inf", 10)},
     .settings_keys = {{"ComputePairwiseFST", "0"},
                       {"PrintMissIntermatchs", "0"},
                       {"PrintConcestryCoeff", "1"},
                       {"PrintSlatkinsDist", "1"}},
     .prepare = write_pairwise_streams,
     .check = check_no_pairwise_values},
    // Delta mu squared asked for on DNA sequences, whose alleles have no
    // sizes: its block is one line that says so, with one WARNING, in place
    // of a triangle of zeros.
    {.name = "delta_mu_without_allele_sizes",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/dna_groups/demo.vxs",
     .log = {"\tComputing pairwise Fst's ... ",
             "#[WARNING # 1] from function \"Amova::CalcPairDist()\" : unable to compute Genetic "
             "Structure with current settings",
             "\tthe delta mu-square distances that ComputeDeltaMuSqr asks for were not computed: "
             "they compare mean allele sizes, read from allele names as numbers, and no locus "
             "holds an allele whose name reads as a number (the sites of DNA sequences and RFLP "
             "haplotypes have no sizes)",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines =
         {"== Comparisons of pairs of population samples", "  3:\tSouth",
          "Delta mu-square distances: not computed, no locus holds an allele whose name reads "
          "as a number",
          " #[WARNING # 1] : unable to compute Genetic Structure with current settings",
          "END OF RUN NUMBER 1 ("},
     .document_absent = {"Delta mu-square distance between"},
     .settings_keys = {{"ComputeDeltaMuSqr", "1"}}},
    // The same on standard data whose alleles are named by words (A1, B3):
    // no name reads as a number.
    {.name = "delta_mu_on_alleles_named_by_words",
     .project = "examples/unphased/unphased.vxp",
     .settings = "examples/unphased/onepass.vxs",
     .log = {"\tComputing pairwise Fst's ... ",
             "#[WARNING # 1] from function \"Amova::CalcPairDist()\" : unable to compute Genetic "
             "Structure with current settings",
             "\tthe delta mu-square distances that ComputeDeltaMuSqr asks for were not computed",
             "Successful run of unphased.vxp"},
     .document = "unphased.res/unphased.htm",
     .document_lines = {"== Comparisons of pairs of population samples", "  2:\tLowland",
                        "Delta mu-square distances: not computed, no locus holds an allele "
                        "whose name reads as a number",
                        "END OF RUN NUMBER 1 ("},
     .document_absent = {"Delta mu-square distance between"},
     .settings_keys = {{"TaskNumber", "1024"}, {"ComputeDeltaMuSqr", "1"}}},
    // The microsatellite example typed as standard data: its allele names
    // read as numbers, so delta mu squared is computed as for
    // microsatellites, with no warning. By hand, the mean sizes of the three
    // loci: Lake 102.25, 98, 151.5; River 103, 97.25, 150.5; Delta 106.3333,
    // 94.6667, 154. Lake-River (0.75^2 + 0.75^2 + 1^2) / 3 = 0.70833,
    // Lake-Delta (4.08333^2 + 3.33333^2 + 2.5^2) / 3 = 11.34491, River-Delta
    // (3.33333^2 + 2.58333^2 + 3.5^2) / 3 = 10.01157.
    {.name = "delta_mu_on_standard_data_of_numbered_alleles",
     .project = "examples/microsat_groups/microsat.vxp",
     .settings = "examples/dna_groups/amova.vxs",
     .log = {"\tComputing pairwise Fst's ... ", "Successful run of microsat.vxp"},
     .document = "microsat.res/microsat.htm",
     .document_lines = {"\tDataType       =  STANDARD",
                        "Delta mu-square distance between all pairs of populations",
                        pad("2", 20) + pad("0.70833", 18) + pad("0.00000", 18),
                        pad("3", 20) + pad("11.34491", 18) + pad("10.01157", 18) +
                            pad("0.00000", 18),
                        "END OF RUN NUMBER 1 ("},
     .document_absent = {"Delta mu-square distances: not computed", "WARNING"},
     .settings_keys = {{"TaskNumber", "1024"}, {"ComputeDeltaMuSqr", "1"}},
     .prepare = type_microsatellites_as_standard},
    // The Mantel example with the pairwise FST left out: its Y matrix comes
    // from them, so the test is not run, and the page (where its section
    // would stand) and the log say why, with one WARNING.
    {.name = "mantel_without_pairwise_fst",
     .project = "examples/mantel/mantel.vxp",
     .settings = "examples/mantel/mantel.vxs",
     .log = {"\tReading mantel section ...", "\tComputing pairwise Fst's ... ",
             "#[WARNING # 1] from function \"Amova::CalcPairDist()\" : unable to compute Genetic "
             "Structure with current settings",
             "\tMantel test not run: its Y matrix (fst) comes from the pairwise FSTs, which were "
             "not computed (ComputePairwiseFST=1 computes them)",
             "Successful run of mantel.vxp"},
     .document = "mantel.res/mantel.htm",
     .document_lines =
         {"== Comparisons of pairs of population samples", "  4:\tDelta",
          "Mantel test not run: its Y matrix (fst) comes from the pairwise FSTs, which "
          "were not computed (ComputePairwiseFST=1 computes them)",
          " #[WARNING # 1] : unable to compute Genetic Structure with current settings",
          "END OF RUN NUMBER 1 ("},
     .document_absent = {"MATRIX CORRELATION ANALYSIS"},
     .settings_keys = {{"ComputePairwiseFST", "0"}}},
    // The Mantel settings on a project without a Mantel section: the
    // settings echo announces the test, the pairwise FST are computed, and
    // the page and the log say why the test was not run.
    {.name = "mantel_without_mantel_section",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "examples/mantel/mantel.vxs",
     .log = {"\tComputing pairwise Fst's ... ",
             "#[WARNING # 1] from function \"Amova::CalcPairDist()\" : unable to compute Genetic "
             "Structure with current settings",
             "\tMantel test not run: the project has no [[Mantel]] section",
             "Successful run of demo.vxp"},
     .document = "demo.res/demo.htm",
     .document_lines = {"No. of permutations for Mantel test  = 1000",
                        "== Comparisons of pairs of population samples", "  3:\tSouth",
                        "Mantel test not run: the project has no [[Mantel]] section",
                        " #[WARNING # 1] : unable to compute Genetic Structure with current "
                        "settings",
                        "END OF RUN NUMBER 1 ("},
     .document_absent = {"MATRIX CORRELATION ANALYSIS"}},

    // ---- The scan for loci under selection (selection_scan_checks.cpp) ----
    // The finite island model from a run list with the batch stream switched
    // on, then the same project again with the null distribution read back
    // from the run's own simulation side file.
    {.name = "selection_scan_finite_island",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .inputs = {"examples/selection_scan/glbstreams.txt"},
     .start = Start::run_list,
     .check = check_finite_island_scan},
    // The hierarchical island model: the groups stay, both statistics are
    // tested and both quantile tables are written; the batch line has 22
    // values.
    {.name = "selection_scan_hierarchical_island",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan_hier.vxs",
     .inputs = {"examples/selection_scan/glbstreams.txt"},
     .start = Start::run_list,
     .check = check_hierarchical_island_scan},
    // A null distribution read from a hand-made file of two clusters.
    {.name = "selection_scan_null_distribution_from_file",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .settings_keys = {{"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", "presimulated.txt"}},
     .prepare = write_presimulated_null_distribution,
     .check = check_null_distribution_from_file},
    // Loci whose heterozygosity lies beyond the null distribution of a file.
    {.name = "selection_scan_loci_outside_null_distribution",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .inputs = {"examples/selection_scan/glbstreams.txt"},
     .start = Start::run_list,
     .settings_keys = {{"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", "narrow.txt"}},
     .prepare = write_narrow_null_distribution,
     .check = check_loci_outside_null_distribution},
    // No simulation asked for (NumberOfSimsForFDist2 0): the null
    // distribution has no point and nothing is tested; the section says why.
    {.name = "selection_scan_no_simulation",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .log = {"#[ERROR # 1] from function "
             "\"Project::detectSelectedLociFromFSTHetComparison()\" : unable to compute Genetic "
             "Structure with current settings",
             "\tscan for loci under selection not computed: no coalescent simulation was asked "
             "for"},
     .document = "selection_scan.res/selection_scan.htm",
     .document_lines = {"Finite island model:", "No. of simulated demes:             20",
                        "No. of coalescent simulations performed:        0",
                        "FST P-values and quantile tables not computed: no coalescent simulation "
                        "was asked for (target mean FST ",
                        "END OF RUN NUMBER 1 ("},
     .inputs = {"examples/selection_scan/glbstreams.txt"},
     .start = Start::run_list,
     .settings_keys = {{"NumberOfSimsForFDist2", "0"}},
     .check = check_scan_not_computed},
    // Two demes per group cannot hold the three samples of the first group
    // (the project's groups made uneven): no genealogy of the hierarchical
    // model can be built, none of the simulations gives a point, and nothing
    // is tested.
    {.name = "selection_scan_no_genealogy",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan_hier.vxs",
     .log = {"\t20 of 20 coalescent simulations could not build their genealogy",
             "#[ERROR # 1] from function "
             "\"Project::detectSelectedLociFromFSTHetComparison()\" : unable to compute Genetic "
             "Structure with current settings",
             "\tscan for loci under selection not computed: none of the 20 coalescent "
             "simulations could build its genealogy"},
     .document = "selection_scan.res/selection_scan.htm",
     .document_lines = {"Hierarchical island model:",
                        "No. of simulated demes per groups:              2",
                        "FST and FCT P-values and quantile tables not computed: none of the 20 "
                        "coalescent simulations could build its genealogy (target mean FST ",
                        "END OF RUN NUMBER 1 ("},
     .inputs = {"examples/selection_scan/glbstreams.txt"},
     .start = Start::run_list,
     .settings_keys = {{"NumberOfDemesForFDist2", "2"}, {"NumberOfSimsForFDist2", "20"}},
     .prepare = make_groups_uneven,
     .check = check_scan_not_computed},
    // The mode that writes simulated data sets as project files, which the
    // engine then runs.
    {.name = "selection_scan_simulated_projects",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .prepare = write_simulation_parameters,
     .check = check_simulated_projects},
    // Missing gene copies: the file of the missing data per locus holds every
    // locus of the project, as the scan's observed loci have them.
    {.name = "selection_scan_missing_data_per_locus",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .settings_keys = {{"NumberOfSimsForFDist2", "50"}},
     .prepare = plant_missing_copies,
     .check = check_missing_data_per_locus},
    // Every batch summary file switched on, the AMOVA asked for besides the
    // scan: the scan's AMOVA runs of the observed loci and of its simulated
    // data sets write no line to any of them.
    {.name = "selection_scan_batch_files",
     .project = "examples/selection_scan/selection_scan.vxp",
     .settings = "examples/selection_scan/selection_scan.vxs",
     .start = Start::run_list,
     .settings_keys = {{"TaskNumber", "513"}, {"HaplAMOVA", "1"}, {"NumberOfSimsForFDist2", "100"}},
     .prepare = switch_on_every_batch_file,
     .check = check_scan_batch_files},
    // Every batch summary file switched on, with every task (the scan under
    // the hierarchical island model, the haplotypes as the project defines
    // them, the AMOVA of the whole data and locus by locus): each file's
    // column titles name the cells of its lines in order
    // (batch_files_checks.cpp).
    {.name = "batch_titles_name_the_cells",
     .project = "examples/dna_groups/demo.vxp",
     .settings = "tests/data/markup/all_tasks.vxs",
     .settings_keys = {{"InferHaplotypeDefinitionFromDistanceMatrix", "0"},
                       {"LocByLocAMOVA", "1"},
                       {"UseHierarchicalIslandModel", "1"}},
     .prepare = switch_on_every_batch_file,
     .check = check_batch_titles},
};

class GoldenRuns : public ::testing::TestWithParam<GoldenRun> {};

// Runs one row in a fresh folder: its exit status, the excerpts of its log,
// result document and further files, then its bespoke check.
TEST_P(GoldenRuns, Row) {
    const GoldenRun& row = GetParam();
    TempDir dir;
    const GoldenResult r = run_golden(dir, row);
    EXPECT_EQ(r.run.status, row.exit_status) << r.run.err;
    EXPECT_EQ(missing_excerpt(r.log, row.log), "") << "log excerpt missing";
    EXPECT_EQ(missing_excerpt(r.document, row.document_lines), "") << "document excerpt missing";
    EXPECT_EQ(present_text(r.document, row.document_absent), "") << "text in the document";
    for (const FileExcerpts& f : row.files) {
        EXPECT_EQ(missing_excerpt(split_lines(read_file(dir.file(f.file))), f.lines), "")
            << "excerpt of " << f.file << " missing";
    }
    if (row.check != nullptr && r.run.status == row.exit_status) {
        row.check(dir, r);
    }
}

std::string row_name(const ::testing::TestParamInfo<GoldenRun>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, GoldenRuns, ::testing::ValuesIn(kGoldenRuns), row_name);

TEST(GoldenRunHarness, TimesAndDatesAreStripped) {
    EXPECT_EQ(strip_times("Run of 13/12/24 at 10:17:03, took (25 ms)"),
              "Run of dd/mm/yy at hh:mm:ss, took (N ms)");
    EXPECT_EQ(strip_times("anchor 13_12_24at10_17_03_main"), "anchor RUN_ID_main");
    EXPECT_EQ(strip_times("initialized with lidum=-12345"), "initialized with lidum=SEED");
    EXPECT_EQ(missing_excerpt({"a", "b c", "d"}, {"a", "c"}), "");
    EXPECT_EQ(missing_excerpt({"a", "b c", "d"}, {"c", "a"}), "a");
    EXPECT_EQ(present_text({"a", "b c"}, {"d", "c"}), "c");
    EXPECT_EQ(present_text({"a", "b c"}, {"d"}), "");
}

// The result document of a run of `project` with the AMOVA settings of the
// pass over groups and the pass switched on or off: the pass over groups
// (up to the samples' genetic structure) and the pass over the samples (from
// there to the end of the run), with the numbers of the INFO messages, which
// count those of the whole document, made alike. No permutation draws a
// number, so that every run sees one stream.
struct TwoPasses {
    std::vector<std::string> groups;
    std::vector<std::string> samples;
};

TwoPasses two_passes(const char* project, const char* switch_value,
                     const char* settings = "tests/data/golden/group_pass_amova.vxs",
                     const std::vector<std::pair<std::string, std::string>>& keys = {}) {
    const std::string name = std::filesystem::path(project).stem().string();
    const std::string document = name + ".res/" + name + ".htm";
    GoldenRun row{.name = "group_pass",
                  .project = project,
                  .settings = settings,
                  .document = document.c_str(),
                  .settings_keys = {{"ComputeSumStatsWithinGroups", switch_value}},
                  .fixed_clock = "1000 1000 1000"};
    row.settings_keys.insert(row.settings_keys.end(), keys.begin(), keys.end());
    TempDir dir;
    const GoldenResult r = run_golden(dir, row);
    EXPECT_EQ(r.run.status, 0) << project << "\n" << r.run.err;
    static const std::regex info_number(R"(#\[INFO # \d+\])");
    TwoPasses passes;
    bool in_samples = false;
    for (const std::string& line : r.document) {
        in_samples = in_samples || line.find("_pop_gen_struct") != std::string::npos;
        if (line.rfind("Total computing time", 0) != 0) {
            (in_samples ? passes.samples : passes.groups)
                .push_back(std::regex_replace(line, info_number, "#[INFO # n]"));
        }
    }
    return passes;
}

// The pass over the groups leaves the analyses of the samples as they are
// without it. Of the 20 gene copies of tests/data/golden/ungrouped_sample.vxp,
// one lacks its allele at locus 2: 1/20 = 0.05, the allowed level, so all 3
// loci are usable; the list of haplotypes counts each copy once (counted by
// hand below). Counting the
// copies of the pooled groups again made it 2 of 36 (0.0556, 2 usable loci)
// and doubled the counts of the grouped samples' haplotypes; the matrix of
// the samples also took the labels that the groups' AMOVA gave it.
TEST(GroupPass, LeavesTheAnalysesOfTheSamplesAsTheyAre) {
    const auto sample_pass = [](const char* switch_value) {
        return two_passes("tests/data/golden/ungrouped_sample.vxp", switch_value).samples;
    };
    const std::vector<std::string> alone = sample_pass("0");
    const std::vector<std::string> after_groups = sample_pass("1");
    EXPECT_EQ(after_groups, alone);
    // Hand counts: the haplotypes as the samples hold them, each copy once.
    // Lake: 102 98 151 (L1), 104 98 153 (L1), 102 ? 151, 102 100 151,
    // 100 98 153, 104 98 151 (L3); River adds 104 96 149, 102 98 151 (2 in
    // all), 102 96 151, 106 96 149, 104 100 151, 104 98 151 (2 in all);
    // Delta 108 94 155 (3 with Creek's C1), 106 96 155, 106 94 151 (2 with
    // C2); Creek 104 96 155, 102 94 153.
    const std::vector<std::string> expected = {"Number of usable loci for distance computation : 3",
                                               "   1     2     3  ",
                                               "h1\t2\t 102 98 151",
                                               "h2\t1\t 104 98 153",
                                               "h3\t1\t 102 ? 151",
                                               "h4\t1\t 102 100 151",
                                               "h5\t1\t 100 98 153",
                                               "h6\t2\t 104 98 151",
                                               "h7\t1\t 104 96 149",
                                               "h8\t1\t 102 96 151",
                                               "h9\t1\t 106 96 149",
                                               "h10\t1\t 104 100 151",
                                               "h11\t3\t 108 94 155",
                                               "h12\t1\t 106 96 155",
                                               "h13\t2\t 106 94 151",
                                               "h14\t1\t 104 96 155",
                                               "h15\t1\t 102 94 153",
                                               " Total           15"};
    EXPECT_EQ(missing_excerpt(after_groups, expected), "");
}

// The pass over groups counts the same gene copies whatever the form of the
// data: the genotypes of ungrouped_sample.vxp with their phase known or
// unknown, and the same gene copies written as haplotypes. Each counts every
// copy of the project once, Creek's (in no group) among them, as the pass
// over the samples does: 1 of 20 copies lacks its allele at locus 2, the
// allowed level, so the 3 loci are usable. Over the groups' 16 copies alone
// locus 2 would go (1/16 > 0.05). The groups' AMOVA, worked out over every
// pair of the groups' gene copies with the number of loci at which both
// copies have an allele and differ: FST = 0.34002 (over loci 1 and 3 alone it
// would be 0.32125). The pass over the samples is the run's without the pass.
TEST(GroupPass, CountsTheGeneCopiesOfTheProjectWhateverTheFormOfTheData) {
    // The haplotypes of the groups' gene copies, numbered as the list of the
    // known-phase project numbers them from 0.
    const std::vector<std::vector<std::string>> haplotypes = {
        {"102", "98", "151"}, {"104", "98", "153"},  {"102", "?", "151"},  {"102", "100", "151"},
        {"100", "98", "153"}, {"104", "98", "151"},  {"104", "96", "149"}, {"102", "96", "151"},
        {"106", "96", "149"}, {"104", "100", "151"}, {"108", "94", "155"}, {"106", "96", "155"},
        {"106", "94", "151"}};
    const auto differ = [&](int a, int b) {
        double d = 0.0;
        for (std::size_t l = 0; l < 3; ++l) {
            const std::string& x = haplotypes[static_cast<std::size_t>(a)][l];
            const std::string& y = haplotypes[static_cast<std::size_t>(b)][l];
            d += x != "?" && y != "?" && x != y ? 1.0 : 0.0;
        }
        return d;
    };
    // Group1 pools Lake and River, Group2 is Delta.
    const OracleAmova amova =
        oracle_amova({{{0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 5}, {10, 11, 12, 10}}}, differ);
    ASSERT_NEAR(amova.fst, 0.34002, 5e-6);
    char fst[64];
    std::snprintf(fst, sizeof fst, " Fixation Index      FST :      %.5f", amova.fst);
    for (const char* project : {"tests/data/golden/ungrouped_sample.vxp",
                                "tests/data/golden/ungrouped_sample_unphased.vxp",
                                "tests/data/golden/ungrouped_sample_haplotypes.vxp"}) {
        SCOPED_TRACE(project);
        const TwoPasses on = two_passes(project, "1");
        EXPECT_EQ(
            missing_excerpt(on.groups, {"Number of usable loci for distance computation : 3",
                                        "   1     2     3  ",
                                        "\t\tStructureName = \"Pooled flat structure\"", fst}),
            "");
        EXPECT_EQ(on.samples, two_passes(project, "0").samples);
    }
}

// The number after the last colon of the first line that holds `label`, or
// NaN without such a line: a fixation index of an AMOVA table.
double index_after(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& line : lines) {
        if (line.find(label) != std::string::npos) {
            return std::stod(line.substr(line.rfind(':') + 1));
        }
    }
    return std::nan("");
}

// The d.f. of the Total row of the first AMOVA table of `lines`, -1 without
// one.
int total_df(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.rfind(" Total ", 0) == 0) {
            return std::stoi(line.substr(7));
        }
    }
    return -1;
}

// The gene copies of tests/data/golden/missing_copy.vxp that the groups hold
// once the second copy of Lake's L2, missing at every locus, is left out:
// Lake 0 to 4 (L1, L2's first copy, L3), River 5 to 10 and Delta 11 to 14,
// individual after individual. Creek, in no group, adds 4 copies: of the
// project's 19, one lacks its allele at locus 2 (1/19 > 0.05), so the
// distance is the number of loci among 1 and 3 at which two copies differ.
const std::vector<std::vector<std::string>> kGroupedCopies = {
    {"102", "98", "151"}, {"104", "98", "153"},  {"102", "?", "151"},  {"100", "98", "153"},
    {"104", "98", "151"}, {"104", "96", "149"},  {"102", "98", "151"}, {"102", "96", "151"},
    {"106", "96", "149"}, {"104", "100", "151"}, {"104", "98", "151"}, {"108", "94", "155"},
    {"106", "96", "155"}, {"106", "94", "151"},  {"108", "94", "155"}};

double loci_1_and_3_apart(int a, int b) {
    double d = 0.0;
    for (const std::size_t l : {std::size_t{0}, std::size_t{2}}) {
        d += kGroupedCopies[static_cast<std::size_t>(a)][l] !=
                     kGroupedCopies[static_cast<std::size_t>(b)][l]
                 ? 1.0
                 : 0.0;
    }
    return d;
}

// A gene copy missing at every locus leaves its sample whatever the form of
// the data, in both passes: the haplotypes of missing_copy_haplotypes.vxp
// and the genotypes of missing_copy.vxp and missing_copy_unphased.vxp, whose
// individual L2 keeps its other copy, give one list of haplotypes without
// "? ? ?", 2 usable loci and one AMOVA of the 15 grouped gene copies (Total
// 14 d.f.), worked out by hand over the copies above: over the two pooled
// groups FST = 0.30580, over the samples FSC = -0.04629, FST = 0.29488 and
// FCT = 0.32607. Keeping the copy, at distance 0 from every other, gave the
// genotypes 15 d.f. and FST 0.32724 over the groups.
TEST(GroupPass, LeavesAGeneCopyMissingAtEveryLocusOutWhateverTheFormOfTheData) {
    const GeneCopies lake = {0, 1, 2, 3, 4};
    const GeneCopies river = {5, 6, 7, 8, 9, 10};
    const GeneCopies delta = {11, 12, 13, 14};
    GeneCopies upland = lake;
    upland.insert(upland.end(), river.begin(), river.end());
    const OracleAmova groups = oracle_amova({{upland, delta}}, loci_1_and_3_apart);
    const OracleAmova samples = oracle_amova({{lake, river}, {delta}}, loci_1_and_3_apart);
    ASSERT_NEAR(groups.fst, 0.30580, 5e-6);
    ASSERT_NEAR(samples.fst, 0.29488, 5e-6);
    // The distance matrix is printed but for genotypes of unknown phase.
    struct Form {
        const char* project;
        std::vector<std::string> matrix;
    };
    const Form forms[] = {
        {"tests/data/golden/missing_copy.vxp", {"\t\tMatrixSize= 14"}},
        {"tests/data/golden/missing_copy_unphased.vxp", {}},
        {"tests/data/golden/missing_copy_haplotypes.vxp", {"\t\tMatrixSize= 14"}}};
    for (const Form& form : forms) {
        const char* project = form.project;
        SCOPED_TRACE(project);
        std::vector<std::string> usable = {"Number of usable loci for distance computation : 2",
                                           "   1     3  ",
                                           "List of loci with too much missing data", "   2  "};
        usable.insert(usable.end(), form.matrix.begin(), form.matrix.end());
        const TwoPasses on = two_passes(project, "1");
        EXPECT_EQ(missing_excerpt(on.groups, usable), "");
        EXPECT_EQ(missing_excerpt(on.samples, usable), "");
        EXPECT_EQ(present_text(on.groups, {"\t ? ? ?"}), "");
        EXPECT_EQ(present_text(on.samples, {"\t ? ? ?"}), "");
        EXPECT_EQ(total_df(on.groups), 14);
        EXPECT_NEAR(index_after(on.groups, "Fixation Index      FST :"), groups.fst, 5e-6);
        EXPECT_EQ(total_df(on.samples), 14);
        EXPECT_NEAR(index_after(on.samples, "      FSC :"), samples.fsc, 5e-6);
        EXPECT_NEAR(index_after(on.samples, "      FST :"), samples.fst, 5e-6);
        EXPECT_NEAR(index_after(on.samples, "      FCT :"), samples.fct, 5e-6);
        EXPECT_EQ(on.samples, two_passes(project, "0").samples);
    }
}

// The AMOVA with the level of individuals takes both gene copies of every
// individual: L2, whose second copy is missing at every locus, is left out
// whole, of known phase and of unknown phase alike, and the section says so.
// Worked out by hand over the 14 grouped copies of the other 7 individuals
// (L2's first copy, 2, out): over the samples (d.f. 1, 1, 4 and 7, Total
// 13) FIS = -0.30693, FSC = 0.05460, FCT = 0.30718 and FIT = 0.14397; over
// the two pooled groups (d.f. 1, 5 and 7) FIS = -0.27168, FST = 0.32868 and
// FIT = 0.14629.
TEST(GroupPass, LevelOfIndividualsLeavesOutTheIndividualOfAMissingGeneCopy) {
    const GeneCopies lake = {0, 1, 3, 4};
    const GeneCopies river = {5, 6, 7, 8, 9, 10};
    const GeneCopies delta = {11, 12, 13, 14};
    const GroupsOracle samples = oracle_groups({{lake, river}, {delta}}, loci_1_and_3_apart);
    ASSERT_NEAR(samples.fis, -0.30693, 5e-6);
    // Over the pooled groups: populations of individuals in one group, whose
    // expected mean squares are n Va + 2 Vb + Vc, 2 Vb + Vc and Vc.
    GeneCopies upland = lake;
    upland.insert(upland.end(), river.begin(), river.end());
    const OracleAmova pops = oracle_amova({{upland, delta}}, loci_1_and_3_apart);
    double within_individuals = 0.0;
    for (const GeneCopies* copies : {static_cast<const GeneCopies*>(&upland), &delta}) {
        for (std::size_t c = 0; c + 1 < copies->size(); c += 2) {
            within_individuals += loci_1_and_3_apart((*copies)[c], (*copies)[c + 1]) / 2.0;
        }
    }
    const std::vector<double> s = solve_linear(
        {{pops.n[0], 2.0, 1.0}, {0.0, 2.0, 1.0}, {0.0, 0.0, 1.0}},
        {pops.ssd[0] / 1.0, (pops.ssd[1] - within_individuals) / 5.0, within_individuals / 7.0});
    const double total = s[0] + s[1] + s[2];
    ASSERT_NEAR(s[0] / total, 0.32868, 5e-6);
    for (const char* project :
         {"tests/data/golden/missing_copy.vxp", "tests/data/golden/missing_copy_unphased.vxp"}) {
        SCOPED_TRACE(project);
        const TwoPasses on = two_passes(project, "1", "tests/data/golden/missing_copy.vxs",
                                        {{"IncludeIndividualLevel", "1"}});
        const std::string note = "Note: 1 individual whose other gene copy is missing at every "
                                 "locus left out: the level of individuals takes both gene copies "
                                 "of every individual.";
        EXPECT_EQ(missing_excerpt(on.groups, {note}), "");
        EXPECT_EQ(missing_excerpt(on.samples, {note}), "");
        EXPECT_EQ(total_df(on.groups), 13);
        EXPECT_NEAR(index_after(on.groups, "      FIS :"), s[1] / (s[1] + s[2]), 5e-6);
        EXPECT_NEAR(index_after(on.groups, "      FST :"), s[0] / total, 5e-6);
        EXPECT_NEAR(index_after(on.groups, "      FIT :"), (s[0] + s[1]) / total, 5e-6);
        EXPECT_EQ(total_df(on.samples), 13);
        EXPECT_NEAR(index_after(on.samples, "      FIS :"), samples.fis, 5e-6);
        EXPECT_NEAR(index_after(on.samples, "      FSC :"), samples.fsc, 5e-6);
        EXPECT_NEAR(index_after(on.samples, "      FCT :"), samples.fct, 5e-6);
        EXPECT_NEAR(index_after(on.samples, "      FIT :"), samples.fit, 5e-6);
    }
}

// The first value of row `row` (from 1) of the first matrix below the line
// `title`, NaN without one: a pairwise FST ("Population pairwise FSTs") or
// its P-value ("FST P values").
double matrix_cell(const std::vector<std::string>& lines, const std::string& title, int row) {
    const std::string label =
        std::string(12 - std::to_string(row).size(), ' ') + std::to_string(row) + " ";
    bool below = false;
    for (const std::string& line : lines) {
        below = below || line == title;
        if (below && line.rfind(label, 0) == 0) {
            return std::stod(line.substr(label.size()));
        }
    }
    return std::nan("");
}

// The pairwise comparisons leave a gene copy missing at every locus out, and
// their tests run with it: those of genotypes of unknown phase move whole
// individuals and leave L2's lone copy in Lake, those of known phase move
// gene copies. Worked out by hand over the copies above: the pooled groups
// differ by FST 0.30580, Lake and River by -0.05088, Lake and Delta by
// 0.30108; a P-value is a share of the permutations.
TEST(GroupPass, PairwiseComparisonsLeaveAGeneCopyMissingAtEveryLocusOut) {
    const GeneCopies lake = {0, 1, 2, 3, 4};
    const GeneCopies river = {5, 6, 7, 8, 9, 10};
    const GeneCopies delta = {11, 12, 13, 14};
    GeneCopies upland = lake;
    upland.insert(upland.end(), river.begin(), river.end());
    const double groups = oracle_amova({{upland, delta}}, loci_1_and_3_apart).fst;
    const double lake_river = oracle_amova({{lake, river}}, loci_1_and_3_apart).fst;
    const double lake_delta = oracle_amova({{lake, delta}}, loci_1_and_3_apart).fst;
    ASSERT_NEAR(lake_river, -0.05088, 5e-6);
    ASSERT_NEAR(lake_delta, 0.30108, 5e-6);
    const std::string fst = "Population pairwise FSTs";
    const std::string p_values = "FST P values";
    for (const char* project :
         {"tests/data/golden/missing_copy.vxp", "tests/data/golden/missing_copy_unphased.vxp"}) {
        SCOPED_TRACE(project);
        const TwoPasses on = two_passes(project, "1", "tests/data/golden/missing_copy.vxs");
        EXPECT_NEAR(matrix_cell(on.groups, fst, 2), groups, 5e-6);
        EXPECT_NEAR(matrix_cell(on.samples, fst, 2), lake_river, 5e-6);
        EXPECT_NEAR(matrix_cell(on.samples, fst, 3), lake_delta, 5e-6);
        for (const std::vector<std::string>* pass : {&on.groups, &on.samples}) {
            const double p = matrix_cell(*pass, p_values, 2);
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << p;
        }
    }
}

// A row with a fixed clock draws the same seed at every run, and another
// clock draws another: its outcome rests on the clock it names alone.
TEST(GoldenRunHarness, AFixedClockFixesTheSeed) {
    const auto seed_of = [](const char* clock) {
        GoldenRun row{.name = "seed",
                      .project = "tests/data/golden/variance_below_mean.vxp",
                      .settings = "examples/dna_groups/demo.vxs",
                      .fixed_clock = clock};
        TempDir dir;
        (void)run_golden(dir, row);
        const std::string text = read_file(dir.file("variance_below_mean.res/Varnex_log.txt"));
        const std::string label = "initialized with lidum=";
        const size_t at = text.find(label);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    const std::string first = seed_of("1000 1000 1000");
    EXPECT_NE(first, "");
    EXPECT_EQ(seed_of("1000 1000 1000"), first);
    EXPECT_NE(seed_of("2000 2000 2000"), first);
}

// A clock that stands still at readings that give no seed in range, or a
// processor clock that always fails, still gives the run a seed: it ends as
// any run does, with the seed in its log. (The limit of the command only
// keeps a fault from holding the tests up.)
TEST(GoldenRunHarness, AClockThatStandsStillStillGivesASeed) {
    namespace fs = std::filesystem;
    for (const char* clock : {"1 7919 1 0", "1 7919 -1 0", "0 0 -1 0"}) {
        TempDir dir;
        fs::copy_file(fs::path(VARNEX_SOURCE_DIR) / "tests/data/golden/variance_below_mean.vxp",
                      dir.path() / "variance_below_mean.vxp");
        fs::copy_file(fs::path(VARNEX_SOURCE_DIR) / "examples/dna_groups/demo.vxs",
                      dir.path() / "demo.vxs");
        const Preloaded fixed = with_fixed_clock(clock);
        const RunResult r = run_at(dir.path(), program("varncore35_final"),
                                   "variance_below_mean.vxp demo.vxs run_silent",
                                   fixed.words() + "timeout -s KILL 300 ");
        EXPECT_EQ(r.status, 0) << clock << "\n" << r.err;
        EXPECT_TRUE(fixed.loaded_into("varncore35_final")) << clock << "\n" << r.err;
        const std::string text = read_file(dir.file("variance_below_mean.res/Varnex_log.txt"));
        const std::string label = "Random number generator initialized with lidum=-";
        const size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << clock << "\n" << text;
        const long seed = std::stol(text.substr(at + label.size() - 1));
        EXPECT_TRUE(seed >= -161803398 && seed <= -1) << clock << ": " << seed;
    }
}

} // namespace
