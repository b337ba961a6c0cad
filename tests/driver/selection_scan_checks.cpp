// Checks of the whole runs of the bundled example of the scan for loci under
// selection (examples/selection_scan, rows "selection_scan_*"): the finite
// and the hierarchical island model from a run list with the batch stream
// switched on, the null distribution read back from a file, and the mode that
// writes simulated data sets as project files. The observed FST, FCT and
// heterozygosities are checked against an AMOVA and gene diversities worked
// out here from the genotypes of the project file; the counters of the batch
// line against the P-values of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "golden_checks.h"
#include "support/amova_oracle.h"
#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLoci = 20;
constexpr int kPlanted = 7; // counted from 1
constexpr int kSimulations = 2000;

fs::path example(const std::string& name) {
    return fs::path(VARNEX_SOURCE_DIR) / "examples/selection_scan" / name;
}

// ---- What the genotypes of the project file give, worked out here ----

// Allele sizes of the 40 gene copies of each sample at each locus, read from
// the project text: [sample][locus].
std::vector<std::vector<GeneCopies>> example_copies() {
    const std::string text = read_file(example("selection_scan.vxp").string());
    const std::regex block(R"(SampleData= \{([^}]*)\})");
    std::vector<std::vector<GeneCopies>> samples;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block);
         it != std::sregex_iterator(); ++it) {
        std::vector<GeneCopies> loci(kLoci);
        std::vector<std::string> lines;
        for (const std::string& line : split_lines((*it)[1].str())) {
            if (!words(line).empty()) {
                lines.push_back(line);
            }
        }
        // An individual: its name, its count and its first copy, then a line
        // with its second copy.
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
            std::vector<std::string> first = words(lines[i]);
            first.erase(first.begin(), first.begin() + 2);
            for (const std::vector<std::string>& copy : {first, words(lines[i + 1])}) {
                EXPECT_EQ(copy.size(), static_cast<size_t>(kLoci));
                for (size_t l = 0; l < copy.size() && l < loci.size(); ++l) {
                    loci[l].push_back(std::stoi(copy[l]));
                }
            }
        }
        samples.push_back(loci);
    }
    EXPECT_EQ(samples.size(), 4u);
    return samples;
}

// Locus values of the scan worked out independently: the FST (and FCT) of
// the AMOVA of gene copies with the number of different alleles as distance,
// the mean within-sample gene diversity (unbiased, weighted by gene copies)
// and the heterozygosity between populations HetWP / (1 - FST).
struct ExpectedLocus {
    double fst = 0.0;
    double fct = 0.0;
    double het_bp = 0.0;
};

double gene_diversity(const GeneCopies& copies) {
    std::map<int, double> counts;
    for (const int a : copies) {
        counts[a] += 1.0;
    }
    const double n = static_cast<double>(copies.size());
    double squares = 0.0;
    for (const auto& [allele, c] : counts) {
        squares += (c / n) * (c / n);
    }
    return n / (n - 1.0) * (1.0 - squares);
}

// Samples 1 and 2 form the first group, samples 3 and 4 the second; the
// finite island model pools them into one group.
std::vector<ExpectedLocus> expected_loci(bool two_groups) {
    const std::vector<std::vector<GeneCopies>> samples = example_copies();
    std::vector<ExpectedLocus> loci;
    for (size_t l = 0; l < kLoci && samples.size() == 4; ++l) {
        const OracleGroups groups =
            two_groups
                ? OracleGroups{{samples[0][l], samples[1][l]}, {samples[2][l], samples[3][l]}}
                : OracleGroups{{samples[0][l], samples[1][l], samples[2][l], samples[3][l]}};
        const OracleAmova amova = oracle_amova(groups, differ);
        double weighted = 0.0;
        double copies = 0.0;
        for (const std::vector<GeneCopies>& s : samples) {
            const double n = static_cast<double>(s[l].size());
            weighted += n * gene_diversity(s[l]);
            copies += n;
        }
        ExpectedLocus e;
        e.fst = amova.fst;
        e.fct = amova.fct;
        e.het_bp = weighted / copies / (1.0 - amova.fst);
        loci.push_back(e);
    }
    return loci;
}

// Sum of stat x Het. BP over the sum of Het. BP.
double target_mean(const std::vector<ExpectedLocus>& loci, bool fct) {
    double sum = 0.0;
    double het = 0.0;
    for (const ExpectedLocus& e : loci) {
        sum += (fct ? e.fct : e.fst) * e.het_bp;
        het += e.het_bp;
    }
    return sum / het;
}

// ---- Reading what the run wrote ----

// A row of the P-value table of the page: "2" in a P-value cell reads as 2.
struct PageRow {
    int locus = 0;
    double het_bp = 0.0;
    double fst = 0.0;
    double p_fst = 0.0;
    double fct = 0.0;
    double p_fct = 0.0;
};

// The rows between the second and the third rule of `width` "=" characters
// after the start of the section.
std::vector<PageRow> page_rows(const std::string& section, int width, bool hierarchical) {
    const std::string rule(static_cast<size_t>(width), '=');
    std::vector<PageRow> rows;
    int rules = 0;
    for (const std::string& line : split_lines(section)) {
        if (line == rule) {
            ++rules;
            continue;
        }
        if (rules != 2) {
            continue;
        }
        const std::vector<std::string> w = words(line);
        EXPECT_EQ(w.size(), hierarchical ? 6u : 4u) << line;
        if (w.size() < (hierarchical ? 6u : 4u)) {
            continue;
        }
        PageRow r;
        r.locus = std::stoi(w[0]);
        r.het_bp = std::stod(w[1]);
        r.fst = std::stod(w[2]);
        r.p_fst = std::stod(w[3]);
        if (hierarchical) {
            r.fct = std::stod(w[4]);
            r.p_fct = std::stod(w[5]);
        }
        rows.push_back(r);
    }
    EXPECT_EQ(rules, 3) << section;
    return rows;
}

// The rows of the quantile table whose title is `title`: the heterozygosity
// and the seven quantiles (a blank quantile, above 1, reads as 2).
std::vector<std::vector<double>> quantile_rows(const std::string& section,
                                               const std::string& title) {
    const size_t at = section.find(title);
    EXPECT_NE(at, std::string::npos) << title;
    std::vector<std::vector<double>> rows;
    if (at == std::string::npos) {
        return rows;
    }
    const std::vector<std::string> lines = split_lines(section.substr(at));
    // Title, dashes, levels, dashes, then the 20 rows.
    for (size_t k = 4; k < lines.size() && k < 24; ++k) {
        const std::string& line = lines[k];
        EXPECT_EQ(line.size(), 10u + 7u * 12u) << line;
        std::vector<double> row;
        for (size_t c = 0; c < 8 && line.size() >= 94; ++c) {
            const std::string cell =
                c == 0 ? line.substr(0, 10) : line.substr(10 + (c - 1) * 12, 12);
            row.push_back(words(cell).empty() ? 2.0 : std::stod(cell));
        }
        rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), 20u);
    return rows;
}

// The page's section of the scan, from its structure heading to the closing
// lines.
std::string scan_section(const std::string& page) {
    const size_t start = page.find("Tested Genetic Structure:");
    const size_t end = page.find("graphical representations of observed  vs. simulated data");
    EXPECT_NE(start, std::string::npos) << page;
    EXPECT_NE(end, std::string::npos);
    if (start == std::string::npos || end == std::string::npos) {
        return "";
    }
    return page.substr(start, end - start);
}

// The counters of the batch line worked out from the P-values of the page:
// at each level, the loci below (or above) the target mean whose P-value is
// at most that level.
std::vector<int> counters(const std::vector<PageRow>& rows, double mean, bool fct) {
    const double levels[] = {0.001, 0.005, 0.01, 0.025, 0.05};
    std::vector<int> lower(5, 0);
    std::vector<int> upper(5, 0);
    for (const PageRow& r : rows) {
        const double value = fct ? r.fct : r.fst;
        const double p = fct ? r.p_fct : r.p_fst;
        for (size_t k = 0; k < 5; ++k) {
            if (p <= levels[k] && value < mean) {
                ++lower[k];
            }
            if (p <= levels[k] && value > mean) {
                ++upper[k];
            }
        }
    }
    lower.insert(lower.end(), upper.begin(), upper.end());
    return lower;
}

std::vector<int> integers(const std::vector<std::string>& fields, size_t from, size_t count) {
    std::vector<int> values;
    for (size_t k = from; k < from + count && k < fields.size(); ++k) {
        values.push_back(std::stoi(fields[k]));
    }
    return values;
}

// Runs the project of the folder from a run list "vxl_run.txt" with the
// settings "vxl_run.vxs", as the grouping driver does, so that the batch
// switches of "glbstreams.txt" apply.
RunResult run_from_list(const TempDir& dir, const std::string& settings_text) {
    write_file(dir.file("vxl_run.vxs"), settings_text);
    write_file(dir.file("vxl_run.txt"), run_list_of(dir, "selection_scan.vxp", false));
    return run_in(dir, "varncore35_final", "");
}

// The checks that the observed loci of a table agree with the genotypes.
void expect_observed_loci(const std::vector<PageRow>& rows,
                          const std::vector<ExpectedLocus>& expected, bool hierarchical) {
    ASSERT_EQ(rows.size(), static_cast<size_t>(kLoci));
    ASSERT_EQ(expected.size(), static_cast<size_t>(kLoci));
    for (size_t l = 0; l < rows.size(); ++l) {
        SCOPED_TRACE("locus " + std::to_string(l + 1));
        EXPECT_EQ(rows[l].locus, static_cast<int>(l) + 1);
        EXPECT_NEAR(rows[l].fst, expected[l].fst, 1e-8);
        EXPECT_NEAR(rows[l].het_bp, expected[l].het_bp, 1e-8);
        if (hierarchical) {
            EXPECT_NEAR(rows[l].fct, expected[l].fct, 1e-8);
        }
    }
}

// The observed side file repeats the rows of the page in six significant
// digits.
void expect_side_file_matches(const std::string& path, const std::vector<PageRow>& rows,
                              bool hierarchical) {
    const std::vector<std::string> lines = split_lines(read_file(path));
    ASSERT_EQ(lines.size(), 1u + kLoci) << "header and one line per locus";
    EXPECT_EQ(lines[0],
              hierarchical ? "Locus\tObs. Het. BP\tObs FST\tFST P-value\tObs FCT\tFCT P-value\t(if "
                             "P-value=2 -> uncomputed value because Obs.Het.BP is out of "
                             "simulated bounds)"
                           : "Locus\tObs. Het. BP\tObs FST\tFST P-value (if P-value=2 -> "
                             "uncomputed value because Obs.Het.BP is out of simulated bounds)");
    for (size_t l = 0; l < rows.size() && l + 1 < lines.size(); ++l) {
        SCOPED_TRACE(lines[l + 1]);
        const std::vector<std::string> f = split_fields(lines[l + 1]);
        ASSERT_EQ(f.size(), hierarchical ? 6u : 4u);
        EXPECT_EQ(std::stoi(f[0]), rows[l].locus);
        const double page[] = {rows[l].het_bp, rows[l].fst, rows[l].p_fst, rows[l].fct,
                               rows[l].p_fct};
        for (size_t k = 1; k < f.size(); ++k) {
            EXPECT_NEAR(std::stod(f[k]), page[k - 1], 1e-5 * std::fabs(page[k - 1]) + 1e-8);
        }
    }
}

// Every line of the simulation side file: its number of fields, and the
// heterozygosity between populations HetWP / (1 - FST) of the same line (both
// 0 when the FST is 0).
void expect_simulation_lines(const std::vector<std::string>& lines, bool hierarchical) {
    const size_t fields = hierarchical ? 7u : 5u;
    const size_t het_bp = hierarchical ? 4u : 2u;
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> f = split_fields(lines[k]);
        ASSERT_EQ(f.size(), fields) << lines[k];
        const double fst = std::stod(f[0]);
        const double bp = std::stod(f[het_bp]);
        const double wp = std::stod(f[het_bp + 1]);
        const double expected_bp = fst == 0.0 ? 0.0 : wp / (1.0 - fst);
        EXPECT_NEAR(bp, expected_bp, 1e-4 * std::fabs(expected_bp) + 1e-5) << lines[k];
        const double target = std::stod(f[het_bp - 1]);
        EXPECT_GE(target, 0.0) << lines[k];
        EXPECT_LE(target, 1.0) << lines[k];
        EXPECT_GE(std::stoi(f[fields - 1]), -1) << lines[k];
    }
}

// The quantile table: 20 heterozygosities evenly spaced from the smallest to
// the largest simulated one, seven quantiles in rising order each.
void expect_quantile_table(const std::vector<std::vector<double>>& rows, double smallest,
                           double largest) {
    ASSERT_EQ(rows.size(), 20u);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        ASSERT_EQ(rows[k].size(), 8u);
        EXPECT_NEAR(rows[k][0], smallest + static_cast<double>(k) * (largest - smallest) / 19.0,
                    2e-6);
        for (size_t q = 2; q < 8; ++q) {
            EXPECT_GE(rows[k][q], rows[k][q - 1]);
        }
    }
}

// The smallest and the largest value of a column of the simulation side file.
std::pair<double, double> column_range(const std::vector<std::string>& lines, size_t column) {
    double lo = 1e300;
    double hi = -1e300;
    for (size_t k = 1; k < lines.size(); ++k) {
        const double v = std::stod(split_fields(lines[k]).at(column));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

// What the checks of a run share: the values worked out from the genotypes,
// the rows of the page and the lines of the simulation side file.
struct ScanRun {
    std::vector<ExpectedLocus> expected;
    std::vector<PageRow> rows;
    std::vector<std::string> sims;
};

// The observed loci of the page against the genotypes and against the
// observed side file; the simulation side file with a line per simulation.
ScanRun check_observed_and_simulated(const TempDir& dir, const std::string& section,
                                     bool hierarchical) {
    ScanRun run;
    run.expected = expected_loci(hierarchical);
    run.rows = page_rows(section, hierarchical ? 84 : 53, hierarchical);
    expect_observed_loci(run.rows, run.expected, hierarchical);
    expect_side_file_matches(dir.file("selection_scan.res/fdist2_ObsOut.txt"), run.rows,
                             hierarchical);
    run.sims = split_lines(read_file(dir.file("selection_scan.res/fdist2_simOut.txt")));
    EXPECT_EQ(run.sims.size(), 1u + kSimulations);
    expect_simulation_lines(run.sims, hierarchical);
    return run;
}

// The fields of the last line of the batch file of the scan.
std::vector<std::string> last_batch_line(const TempDir& dir) {
    const std::vector<std::string> batch =
        split_lines(read_file(dir.file("selectionDetection.sum")));
    EXPECT_FALSE(batch.empty());
    return batch.empty() ? std::vector<std::string>() : split_fields(batch.back());
}

// A null distribution in the layout of the simulation side file of DNA data
// ("NA" as target heterozygosity), with a trailing empty line: at every
// heterozygosity 0.<k> from 0.<from> to 0.<to>, one point at FST -0.2 and
// three at FST 0.8.
std::string two_clusters(int from, int to) {
    std::string points = "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = "
                         "0.1\n";
    for (int k = from; k <= to; ++k) {
        const std::string het = "0." + std::to_string(k);
        points += "-0.2\tNA\t" + het + "\t0.4\t1\n";
        for (int i = 0; i < 3; ++i) {
            points += "0.8\tNA\t" + het + "\t0.1\t1\n";
        }
    }
    return points + "\n";
}

} // namespace

// The finite island model from a run list with the batch stream switched on,
// then the same project again with the null distribution read back from the
// run's own simulation side file.
void check_finite_island_scan(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string log = read_file(dir.file("selection_scan.res/Varnex_log.txt"));
    EXPECT_TRUE(in_order(log, {"Detecting loci under selection based on F-statistics\n",
                               "done with detection of loci under selection! ("}))
        << log;
    const std::string page = read_file(dir.file("selection_scan.res/selection_scan.htm"));
    const std::string section = scan_section(page);
    EXPECT_TRUE(in_order(
        section,
        {"No. of groups : 1\n",
         "--------------------\nFinite island model:\n--------------------\n",
         "No. of simulated demes:             20\n",
         "No. of coalescent simulations performed:     2000\n\n",
         "   Locus   Obs. Het. BP       Obs. FST    FST P-value\t(if P-value=2 -> uncomputed value "
         "due to Obs.Het.BP out. of simulated bounds) (if P-value=-1 -> no test possible: "
         "Obs.Het.BP is 0)\n",
         "FST null distribution quantiles",
         "Additional results can be found in files \"fdist2_ObsOut.txt\" and  "
         "\"fdist2_simOut.txt\"\n"}))
        << section;
    EXPECT_FALSE(contains(section, "Hierarchical island model"));
    EXPECT_FALSE(contains(section, "FCT null distribution quantiles"));

    // The observed values against the genotypes; the null distribution:
    // header with the target mean FST, 2000 points.
    const ScanRun run = check_observed_and_simulated(dir, section, false);
    const std::vector<PageRow>& rows = run.rows;
    const std::vector<std::string>& sims = run.sims;
    ASSERT_EQ(rows.size(), static_cast<size_t>(kLoci));
    ASSERT_EQ(sims.size(), 1u + kSimulations);
    const double mean_fst = target_mean(run.expected, false);
    EXPECT_EQ(sims[0].rfind("FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean "
                            "FST = ",
                            0),
              0u);
    EXPECT_NEAR(number_after(sims[0], "Target Mean FST = "), mean_fst, 1e-5 * mean_fst);
    const auto [smallest, largest] = column_range(sims, 2);
    expect_quantile_table(quantile_rows(section, "FST null distribution quantiles"), smallest,
                          largest);

    // The planted locus: far above the target mean, significant; no P-value
    // left uncomputed, as every heterozygosity lies inside the simulated range.
    // The simulations draw from the clock; these hold for any likely draw: of
    // the about 300 simulated loci within the bandwidth of the planted
    // heterozygosity, about three must lie above its FST (0.327) for a P of
    // 0.01, where one in 40 runs has one (its P, at least 1e-7, was at most
    // 8e-4 over 80 runs); and some 130 of the 2000 simulated heterozygosities
    // lie above the largest observed one (0.871) in every run seen.
    const PageRow& planted = rows[kPlanted - 1];
    EXPECT_GT(planted.fst, mean_fst + 0.2);
    EXPECT_LT(planted.p_fst, 0.01);
    EXPECT_GT(planted.p_fst, 0.0);
    for (const PageRow& row : rows) {
        EXPECT_LT(row.p_fst, 1.0) << row.locus;
        EXPECT_LE(row.het_bp, largest) << row.locus;
    }

    // The batch line: the project file, the simulations, the tested loci and
    // the ten counters of the page's P-values.
    const std::vector<std::string> line = last_batch_line(dir);
    ASSERT_EQ(line.size(), 13u);
    EXPECT_EQ(line[0], "selection_scan.vxp");
    EXPECT_EQ(line[1], "2000");
    EXPECT_EQ(line[2], "20");
    const std::vector<int> counted = counters(rows, mean_fst, false);
    EXPECT_EQ(integers(line, 3, 10), counted);
    EXPECT_GE(counted[5 + 2], 1) << "the planted locus, above the mean at 0.01";

    // The same project with the null distribution read from the side file
    // the first run wrote: the 2000 points are read, the file is left as it
    // was, and the P-values and quantiles are those of the first run (up to
    // the six digits of the file).
    const std::string written = read_file(dir.file("selection_scan.res/fdist2_simOut.txt"));
    const RunResult again = run_from_list(
        dir, settings_with(read_file(example("selection_scan.vxs").string()),
                           {{"UseSimFileForFDist2", "1"},
                            {"SimFileNameForFDist2", "selection_scan.res/fdist2_simOut.txt"}}));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(read_file(dir.file("selection_scan.res/Varnex_log.txt")),
                         "\t2000 points of the null distribution read from "
                         "\"selection_scan.res/fdist2_simOut.txt\"\n"));
    EXPECT_TRUE(read_file(dir.file("selection_scan.res/fdist2_simOut.txt")) == written)
        << "the side file read was rewritten";
    const std::string section2 =
        scan_section(read_file(dir.file("selection_scan.res/selection_scan.htm")));
    const std::vector<PageRow> rows2 = page_rows(section2, 53, false);
    ASSERT_EQ(rows2.size(), rows.size());
    for (size_t l = 0; l < rows.size(); ++l) {
        EXPECT_NEAR(rows2[l].p_fst, rows[l].p_fst, 1e-5) << "locus " << l + 1;
    }
    const std::vector<std::vector<double>> q1 =
        quantile_rows(section, "FST null distribution quantiles");
    const std::vector<std::vector<double>> q2 =
        quantile_rows(section2, "FST null distribution quantiles");
    ASSERT_EQ(q1.size(), q2.size());
    for (size_t k = 0; k < q1.size(); ++k) {
        for (size_t c = 0; c < q1[k].size() && c < q2[k].size(); ++c) {
            // A heterozygosity read in six digits; a quantile may move by one
            // grid cell (1/200) at most.
            EXPECT_NEAR(q2[k][c], q1[k][c], c == 0 ? 2e-6 : 0.005 + 1e-9) << k << " " << c;
        }
    }
}

// The hierarchical island model: the groups stay, both statistics are tested
// and both quantile tables are written; the batch line has 22 values.
void check_hierarchical_island_scan(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string section =
        scan_section(read_file(dir.file("selection_scan.res/selection_scan.htm")));
    EXPECT_TRUE(in_order(
        section,
        {"No. of groups : 2\n",
         "--------------------------\nHierarchical island model:\n--------------------------\n",
         "No. of simulated groups:                       10\n",
         "No. of simulated demes per groups:             20\n",
         "No. of coalescent simulations performed:     2000\n\n",
         "   Locus   Obs. Het. BP       Obs. FST    FST P-value        Obs FCT    FCT P-value\t(if "
         "P-value=2 -> uncomputed value due to Obs.Het.BP out of simulated bounds) (if "
         "P-value=-1 -> no test possible: Obs.Het.BP is 0)\n",
         "FST null distribution quantiles", "FCT null distribution quantiles",
         "Additional results can be found in files"}))
        << section;

    const ScanRun run = check_observed_and_simulated(dir, section, true);
    const std::vector<PageRow>& rows = run.rows;
    const std::vector<std::string>& sims = run.sims;
    ASSERT_EQ(rows.size(), static_cast<size_t>(kLoci));
    ASSERT_EQ(sims.size(), 1u + kSimulations);
    const double mean_fst = target_mean(run.expected, false);
    const double mean_fct = target_mean(run.expected, true);
    EXPECT_EQ(sims[0].rfind("FST\tFSC\tFCT\tTarget Het.\tExpHetBP\tMeanHetWP\tNumMutsOnTree\t", 0),
              0u);
    EXPECT_NEAR(number_after(sims[0], "Target Mean FST = "), mean_fst, 1e-5 * mean_fst);
    EXPECT_NEAR(number_after(sims[0], "\tTarget Mean FCT = "), mean_fct, 1e-5 * mean_fct);
    const auto [smallest, largest] = column_range(sims, 4);
    expect_quantile_table(quantile_rows(section, "FST null distribution quantiles"), smallest,
                          largest);
    expect_quantile_table(quantile_rows(section, "FCT null distribution quantiles"), smallest,
                          largest);

    // The planted locus differs between the groups: FST and FCT far above
    // their means, both significant for any likely draw (0.42 both; over 30
    // runs no simulated locus near its heterozygosity came above 0.32).
    const PageRow& planted = rows[kPlanted - 1];
    EXPECT_GT(planted.fct, mean_fct + 0.3);
    EXPECT_LT(planted.p_fst, 0.01);
    EXPECT_LT(planted.p_fct, 0.01);

    const std::vector<std::string> line = last_batch_line(dir);
    ASSERT_EQ(line.size(), 23u);
    EXPECT_EQ(line[0], "selection_scan.vxp");
    EXPECT_EQ(line[1], "2000");
    EXPECT_EQ(line[2], "20");
    EXPECT_EQ(integers(line, 3, 10), counters(rows, mean_fst, false));
    EXPECT_EQ(integers(line, 13, 10), counters(rows, mean_fct, true));
}

// A null distribution read from a hand-made file in the layout of the DNA
// side file ("NA" as target heterozygosity, a trailing empty line): at every
// heterozygosity from 0.50 to 0.99 one point at FST -0.2 and three at 0.8.
// Every observed FST lies between the two clusters, so its lower tail holds
// a quarter of the mass and its P-value is 0.25; the quantiles are those of
// the cluster at 0.8, the only one on the grid of [0, 1]. The row's settings
// name the file "presimulated.txt".
void write_presimulated_null_distribution(const TempDir& dir) {
    write_file(dir.file("presimulated.txt"), two_clusters(50, 99));
}

void check_null_distribution_from_file(const TempDir& dir, const GoldenResult& /*result*/) {
    EXPECT_TRUE(contains(read_file(dir.file("selection_scan.res/Varnex_log.txt")),
                         "\t200 points of the null distribution read from \"presimulated.txt\"\n"));
    // No simulation ran: the side file holds its header only.
    EXPECT_EQ(split_lines(read_file(dir.file("selection_scan.res/fdist2_simOut.txt"))).size(), 1u);

    const std::string section =
        scan_section(read_file(dir.file("selection_scan.res/selection_scan.htm")));
    const std::vector<PageRow> rows = page_rows(section, 53, false);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kLoci));
    for (const PageRow& row : rows) {
        EXPECT_NEAR(row.p_fst, 0.25, 2e-3) << "locus " << row.locus;
    }
    // The quantiles at every heterozygosity: the cluster at 0.8 fills the ten
    // cells of width 1/200 from 0.775 to 0.825 in proportion to 1 - (d /
    // 0.025)^2 at their midpoints, d = 0.0225, 0.0175, ..., so 0.19, 0.51,
    // 0.75, 0.91, 0.99, 0.99, ..., 0.19 of 6.7: running sums 0.028, 0.104,
    // 0.216, 0.352, 0.5, 0.648, 0.784, 0.896, 0.972 and 1. A level takes the
    // first cell whose running sum exceeds it, one level per cell: 0.95 and
    // 0.99 are both passed in the last cell, so 0.99 takes the next one. The
    // median lies on the border of two cells (a running sum of exactly 0.5).
    const std::vector<std::vector<double>> quantiles =
        quantile_rows(section, "FST null distribution quantiles");
    expect_quantile_table(quantiles, 0.5, 0.99);
    const double expected[] = {0.7775, 0.7825, 0.7875, 0.8025, 0.8175, 0.8225, 0.8275};
    for (const std::vector<double>& row : quantiles) {
        ASSERT_EQ(row.size(), 8u);
        for (size_t q = 1; q < row.size(); ++q) {
            if (q == 4) {
                EXPECT_TRUE(std::fabs(row[q] - 0.7975) < 1e-9 || std::fabs(row[q] - 0.8025) < 1e-9)
                    << row[q];
            } else {
                EXPECT_NEAR(row[q], expected[q - 1], 1e-9) << "level " << q;
            }
        }
    }
}

// The file-generation mode: a "simParamFile.txt" beside the project asks for
// 3 files of 50 simulated loci. The three project files are written in the
// result folder and listed in "sims.vxb"; the page has no section of the
// scan; the engine then runs each written project.
void write_simulation_parameters(const TempDir& dir) {
    write_file(dir.file("simParamFile.txt"),
               "Parameters of the simulated data sets\nNumber of files\n3\nLoci per file\n50\n"
               "Groups\n2\nDemes per group\n10\nFSC\n0.05\nFCT\n0.03\n");
}

void check_simulated_projects(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::vector<std::string> names = {"selection_scan_sim1.vxp", "selection_scan_sim2.vxp",
                                            "selection_scan_sim3.vxp"};
    EXPECT_EQ(split_lines(read_file(dir.file("selection_scan.res/sims.vxb"))), names);
    const std::string page = read_file(dir.file("selection_scan.res/selection_scan.htm"));
    EXPECT_TRUE(contains(page, "DETECTION OF LOCI UNDER SELECTION")); // the run loop's banner
    EXPECT_FALSE(contains(page, "Tested Genetic Structure"));
    EXPECT_FALSE(contains(page, "null distribution quantiles"));
    EXPECT_FALSE(fs::exists(dir.file("selection_scan.res/fdist2_ObsOut.txt")));

    std::string run_list = dir.prefix() + "\nuse_interf_settings\n";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string text = read_file(dir.file("selection_scan.res/" + name));
        EXPECT_TRUE(in_order(text, {"[Profile]", "NbSamples=4", "GenotypicData=1",
                                    "DataType = MICROSAT", "[Data]", "[[Samples]]",
                                    "SampleName=\"North A\"", "SampleName=\"North B\"",
                                    "SampleName=\"South A\"", "SampleName=\"South B\"",
                                    "[[Structure]]", "StructureName = \"Two regions\""}))
            << text;
        EXPECT_EQ(occurrences(text, "SampleSize=20\n"), 4);
        // Each individual: its name, its count and its first gene copy with
        // one allele per simulated locus, then its second copy.
        int individuals = 0;
        const std::vector<std::string> lines = split_lines(text);
        for (size_t k = 0; k + 1 < lines.size(); ++k) {
            const std::vector<std::string> w = words(lines[k]);
            if (w.size() > 2 && w[0] == "simGen") {
                EXPECT_EQ(w.size(), 2u + 50u) << lines[k];
                EXPECT_EQ(words(lines[k + 1]).size(), 50u) << lines[k + 1];
                ++individuals;
            }
        }
        EXPECT_EQ(individuals, 80);
        run_list += "selection_scan.res/" + name + "\n0\n0\n";
    }

    // The written projects, run one after the other by one engine process
    // with the standard indices only.
    write_file(dir.file("vxl_run.vxs"), "[Setting for Calculations]\nTaskNumber=1\nXMLOutput=0\n");
    write_file(dir.file("vxl_run.txt"), run_list + "end\n");
    const RunResult sims = run_in(dir, "varncore35_final", "");
    EXPECT_EQ(sims.status, 0) << sims.err;
    for (int k = 1; k <= 3; ++k) {
        const std::string stem = "selection_scan.res/selection_scan_sim" + std::to_string(k);
        const std::string log = read_file(dir.file(stem + ".res/Varnex_log.txt"));
        EXPECT_TRUE(contains(log, "Successful run of " + stem + ".vxp")) << log;
        EXPECT_FALSE(contains(log, "#[ERROR")) << log;
    }
}

// Loci whose heterozygosity has no point of the null distribution within the
// bandwidth 0.04 cannot be tested: with points at heterozygosities 0.50 to
// 0.80 only, the loci above 0.84 show "2" on the page and in the side file
// and are neither tested nor counted; the others have the P-value 0.25 of
// the two clusters, even those above the largest heterozygosity of the file.
// The row's settings name the file "narrow.txt".
void write_narrow_null_distribution(const TempDir& dir) {
    write_file(dir.file("narrow.txt"), two_clusters(50, 80));
}

void make_groups_uneven(const TempDir& dir) {
    const std::string path = dir.file("selection_scan.vxp");
    std::string project = read_file(path);
    const std::string even = "            \"North B\"\n        }\n        Group={\n"
                             "            \"South A\"\n";
    const std::string uneven = "            \"North B\"\n            \"South A\"\n        }\n"
                               "        Group={\n";
    const std::size_t at = project.find(even);
    ASSERT_NE(at, std::string::npos);
    project.replace(at, even.size(), uneven);
    write_file(path, project);
}

void check_loci_outside_null_distribution(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::vector<ExpectedLocus> expected = expected_loci(false);
    const std::vector<PageRow> rows = page_rows(
        scan_section(read_file(dir.file("selection_scan.res/selection_scan.htm"))), 53, false);
    ASSERT_EQ(rows.size(), expected.size());
    const std::vector<std::string> side =
        split_lines(read_file(dir.file("selection_scan.res/fdist2_ObsOut.txt")));
    ASSERT_EQ(side.size(), 1u + rows.size());
    int tested = 0;
    int beyond_largest = 0;
    for (size_t l = 0; l < rows.size(); ++l) {
        SCOPED_TRACE("locus " + std::to_string(l + 1));
        double nearest = 1.0;
        for (int k = 50; k <= 80; ++k) {
            nearest = std::min(nearest, std::fabs(k / 100.0 - expected[l].het_bp));
        }
        const std::string p_field = split_fields(side[l + 1]).at(3);
        if (nearest > 0.04) {
            EXPECT_EQ(rows[l].p_fst, 2.0);
            EXPECT_EQ(p_field, "2");
        } else {
            EXPECT_NEAR(rows[l].p_fst, 0.25, 2e-3);
            EXPECT_NEAR(std::stod(p_field), 0.25, 2e-3);
            ++tested;
            beyond_largest += expected[l].het_bp > 0.8 ? 1 : 0;
        }
    }
    EXPECT_GT(tested, 0);
    EXPECT_LT(tested, kLoci);
    EXPECT_GT(beyond_largest, 0);
    const std::vector<std::string> line = last_batch_line(dir);
    ASSERT_EQ(line.size(), 13u);
    EXPECT_EQ(std::stoi(line[2]), tested);
    EXPECT_EQ(integers(line, 3, 10), std::vector<int>(10, 0));
}

// A scan whose null distribution has no point computes nothing: one ERROR in
// the log, no P-value table, no quantile table, no observed side file and no
// batch line.
void check_scan_not_computed(const TempDir& dir, const GoldenResult& result) {
    int errors = 0;
    for (const std::string& line : result.log) {
        errors += line.find("#[ERROR") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
    for (const std::string& line : result.document) {
        EXPECT_EQ(line.find("Obs. Het. BP"), std::string::npos) << line;
        EXPECT_EQ(line.find("null distribution quantiles"), std::string::npos) << line;
        EXPECT_EQ(line.find("e+38"), std::string::npos) << line;
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    }
    EXPECT_FALSE(fs::exists(dir.file("selection_scan.res/fdist2_ObsOut.txt")));
    // The batch file holds its header alone.
    EXPECT_EQ(read_file(dir.file("selectionDetection.sum")).find("selection_scan.vxp"),
              std::string::npos);
}

// glbstreams.txt with every batch summary switch on, as a user who keeps one
// such file for all projects has it.
void switch_on_every_batch_file(const TempDir& dir) {
    write_file(dir.file("glbstreams.txt"),
               "\n_GENE_DIVERSITY_\n_NUCLEOTIDE_COMPOSITION_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n"
               "_THETA_\n_LINKAGE_DISEQUILIBRIUM_\n_HARDY_WEINBERG_\n_TAJIMA_\n_FU_FS_\n"
               "_EWENS_WATTERSON_\n_CHAKRABORTY_\n_PAIRWISE_DIST_\n_AMOVA_RES_\n_ALLELE_FREQS_\n"
               "_DETECT_SELECTION_\n");
}

// Only the analyses asked for write lines to the batch files, each line
// whole: the standard indices one per sample, the AMOVA of the two groups
// one, the scan its own; the scan's AMOVA runs of the observed loci and of
// the simulated data sets none.
void check_scan_batch_files(const TempDir& dir, const GoldenResult& /*result*/) {
    std::map<std::string, int> naming;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() != ".sum") {
            continue;
        }
        ++files;
        const std::string text = read_file(entry.path().string());
        const int lines = occurrences(text, "selection_scan.vxp");
        if (lines > 0) {
            naming[entry.path().filename().string()] = lines;
        }
    }
    EXPECT_EQ(files, 27) << "every batch summary file of the switches";
    EXPECT_EQ(naming, (std::map<std::string, int>{
                          {"amovares.sum", 1}, {"gen_div.sum", 4}, {"selectionDetection.sum", 1}}));

    // The AMOVA line: the project, the degrees of freedom of 2 groups of 4
    // samples of 160 gene copies (1, 2, 156, and 0 for the fourth level,
    // which this design has not), the four variance components, the four
    // indices, the permutations, the four P-values and an empty locus cell.
    std::vector<std::string> amova;
    std::string amova_line;
    for (const std::string& line : split_lines(read_file(dir.file("amovares.sum")))) {
        if (line.rfind("selection_scan.vxp\t", 0) == 0) {
            amova = split_fields(line);
            amova_line = line;
        }
    }
    // Eighteen cells that hold something, then the empty locus after the
    // last tab.
    ASSERT_EQ(amova.size(), 18u);
    EXPECT_EQ(amova_line.back(), '\t');
    EXPECT_EQ(std::vector<std::string>(amova.begin() + 1, amova.begin() + 4),
              (std::vector<std::string>{"1", "2", "156"}));

    const std::vector<std::string> scan = last_batch_line(dir);
    ASSERT_EQ(scan.size(), 13u);
    EXPECT_EQ(scan[1], "100");
    EXPECT_EQ(scan[2], "20");
}

// Three gene copies of the 160 made missing: the first copy of NA01 and of
// NA02 at locus 3, the second copy of NA01 at locus 20.
void plant_missing_copies(const TempDir& dir) {
    const std::string path = dir.file("selection_scan.vxp");
    write_file(path, text_with(read_file(path),
                               {{"NA01  1 164 222 132 176", "NA01  1 164 222 ? 176"},
                                {"NA02  1 168 228 134 168", "NA02  1 168 228 ? 168"},
                                {"220 208 138 170 128 196\n", "220 208 138 170 128 ?\n"}}));
}

// The missing data per locus of the project's 20 loci, one line each (the
// scan's AMOVA runs of one simulated locus write none): 2 of 160 copies at
// locus 3, 1 of 160 at locus 20, none elsewhere.
void check_missing_data_per_locus(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::vector<std::string> lines =
        split_lines(read_file(dir.file("selection_scan.res/MissDataPerLocus.txt")));
    ASSERT_EQ(lines.size(), 1u + kLoci);
    EXPECT_EQ(lines[0], "Locus#\tFreq. missing data");
    for (int l = 1; l <= kLoci; ++l) {
        const std::vector<std::string> fields = split_fields(lines[static_cast<size_t>(l)]);
        ASSERT_EQ(fields.size(), 2u) << lines[static_cast<size_t>(l)];
        EXPECT_EQ(fields[0], std::to_string(l));
        const double missing = l == 3 ? 2.0 : l == 20 ? 1.0 : 0.0;
        EXPECT_NEAR(std::stod(fields[1]), missing / 160.0, 1e-12) << "locus " << l;
    }
}
