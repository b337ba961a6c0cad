// Checks of the within-sample summary written by whole runs of the final
// engine on the bundled examples (rows "summary_dna_diversity" and
// "summary_microsat"): the DNA diversity example with the diversity and
// neutrality tasks, and the microsatellite example with its pass over the
// groups and the allele-frequency side files; and on genotypes of which one
// sample lacks loci (row "summary_lacking_locus"). Every number asserted
// here is worked out by hand from the data in the comments beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "golden_checks.h"
#include "support/engine_run.h"
#include "support/summary_text.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

constexpr int kColumn = 12;
constexpr int kLabelWidth = 25;

// A number right-aligned in a column, with `decimals` decimals.
std::string cell(double value, int decimals, int width = kColumn) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

std::string label(const std::string& text, int width) {
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// Mean and standard deviation over the samples: the variance over the k
// values times k / (k - 1), its square root (0 for a single sample).
struct Stats {
    double mean;
    double sd;
};
Stats stats_of(const std::vector<double>& v) {
    const double k = static_cast<double>(v.size());
    double sum = 0.0;
    for (double x : v) {
        sum += x;
    }
    const double mean = sum / k;
    double squares = 0.0;
    for (double x : v) {
        squares += (x - mean) * (x - mean);
    }
    return {mean, v.size() > 1 ? std::sqrt(squares / (k - 1.0)) : 0.0};
}

// A table row: the label in its column, the samples' values with
// `decimals`, the mean and s.d. with `stat_decimals`.
std::string row(const std::string& text, int label_width, const std::vector<double>& values,
                int decimals, int stat_decimals) {
    std::string line = label(text, label_width);
    for (double v : values) {
        line += cell(v, decimals);
    }
    const Stats s = stats_of(values);
    return line + cell(s.mean, stat_decimals) + cell(s.sd, stat_decimals);
}

// The value of a sample without one ("N.A." in its column).
constexpr double kNotAvailable = -1.0;

// The same where some samples have no value: "N.A." in their columns, the
// mean and s.d. over the others.
std::string row_without(const std::string& text, int label_width, const std::vector<double>& values,
                        int decimals, int stat_decimals) {
    std::string line = label(text, label_width);
    std::vector<double> shown;
    for (double v : values) {
        line += v == kNotAvailable ? label("N.A.", kColumn) : cell(v, decimals);
        if (v != kNotAvailable) {
            shown.push_back(v);
        }
    }
    const Stats s = stats_of(shown);
    return line + cell(s.mean, stat_decimals) + cell(s.sd, stat_decimals);
}

// The expected number of alleles in n gene copies for theta (Ewens 1972):
// the sum over i = 0 .. n-1 of theta / (theta + i).
double expected_alleles(double theta, int n) {
    double e = 0.0;
    for (int i = 0; i < n; ++i) {
        e += theta / (theta + i);
    }
    return e;
}

// Theta from the expected homozygosity H of a sample: the root of
// theta (1 + 2 (theta + 1) / ((theta + 2) (theta + 3))) = 1 / H - 1, which
// grows with theta, by bisection.
double theta_from_homozygosity(double H) {
    const double target = 1.0 / H - 1.0;
    double lo = 0.0;
    double hi = 1000.0;
    for (int step = 0; step < 200; ++step) {
        const double t = (lo + hi) / 2.0;
        const double f = t * (1.0 + 2.0 * (t + 1.0) / ((t + 2.0) * (t + 3.0)));
        (f < target ? lo : hi) = t;
    }
    return (lo + hi) / 2.0;
}

// Expected heterozygosity of a locus from its allele counts: n/(n-1) times
// one less the sum of the squared frequencies.
double gene_diversity(const std::vector<int>& counts) {
    double n = 0.0;
    double squares = 0.0;
    for (int c : counts) {
        n += c;
        squares += static_cast<double>(c) * c;
    }
    return n / (n - 1.0) * (1.0 - squares / (n * n));
}

// The entries of the summary folder of a tree-menu file: the link texts
// after the folder line, up to the next folder.
std::vector<std::string> folder_entries(const std::string& js, const std::string& folder) {
    std::vector<std::string> entries;
    const size_t start = js.find("gFld(\"" + folder + "\"");
    if (start == std::string::npos) {
        return entries;
    }
    const std::string link = "gLnk(\"R\", \"";
    const size_t end = js.find("gFld(", start + 1);
    for (size_t at = js.find(link, start); at != std::string::npos && at < end;
         at = js.find(link, at + 1)) {
        const size_t from = at + link.size();
        entries.push_back(js.substr(from, js.find('"', from) - from));
    }
    return entries;
}

} // namespace

// DNA diversity example, tasks 1 + 2 + 64 + 128 + 256 + 16384. Lagoon: 8
// copies (h1 x4 ACGTACGTAA, h2 x3 ACGTACGTAG, h3 ACCTACGTAA); Reef: 6 copies,
// its last site missing in 2 of them (not usable), a deletion at site 7;
// Strait: 4 different copies.
void check_dna_diversity_summary(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("dna_diversity.res/dna_diversity.htm"));
    const std::string banner(80, '=');
    EXPECT_TRUE(in_order(
        doc, {"== Sample : \tStrait", "== Fu's Fs test of selective neutrality",
              banner + "\n== Summary of computations done within populations\n" + banner + "\n",
              "\nBasic properties\n", "\nExpected heterozygosity", "\nNumber of alleles",
              "\nMolecular diversity indexes", "\nNeutrality tests", "END OF RUN NUMBER 1"}))
        << doc;
    EXPECT_EQ(occurrences(doc, "== Summary of computations done within"), 1);

    const double lagoon3 = gene_diversity({7, 1});  // site 3: G x7, C
    const double lagoon10 = gene_diversity({5, 3}); // site 10: A x5, G x3
    // Reef: site 5 A x3, T x3; site 7 G x5 and the deletion. Site 10 (A x2,
    // G x2, 2 missing) is not used: its heterozygosity and alleles show
    // "N.A.", and its means run over the other 9 sites.
    const double reef5 = gene_diversity({3, 3});
    const double reef7 = gene_diversity({5, 1});
    const double strait = gene_diversity({3, 1}); // sites 1, 4 and 8
    const std::vector<double> lagoon_sites = {0, 0, lagoon3, 0, 0, 0, 0, 0, 0, lagoon10};
    const std::vector<double> reef_sites = {0, 0, 0, 0, reef5, 0, reef7, 0, 0};
    const std::vector<double> strait_sites = {strait, 0, 0, strait, 0, 0, 0, strait, 0, 0};
    // The 18 copies of all samples at sites 1-9: one copy differs at sites
    // 1 (T), 3 (C), 4 (C), 7 (the deletion) and 8 (A); three at site 5 (T).
    const double one_of_18 = gene_diversity({17, 1});
    const std::vector<double> total_sites = {
        one_of_18, 0, one_of_18, one_of_18, gene_diversity({15, 3}), 0, one_of_18, one_of_18, 0};
    // Tajima's D (Tajima 1989) from n, S and the pairwise differences
    // without indels: Lagoon n 8, S 2, pi 22/28; Reef n 6, S 1, pi 9/15 (its
    // deletion left out); Strait n 4, S 3, pi 9/6. a1 = 2.592857, 2.283333,
    // 1.833333; worked to 8 digits.
    const std::vector<double> tajima = {0.06935224, 1.44509691, -0.75445108};
    const std::vector<std::string> rows = {
        row("No. of gene copies", 20, {8, 6, 4}, 0, 3),
        row("No. of usable loci", 20, {10, 9, 10}, 0, 3),
        // Segregating substitution sites: 3 and 10; 5; 1, 4 and 8.
        row("No. of polym. loci", 20, {2, 1, 3}, 0, 3),
        // Site 10 misses 2 of the 18 copies of the three samples pooled,
        // more than the 5 % allowed: it has no total.
        row_without("10", 6, {lagoon10, kNotAvailable, 0.0}, 5, 5) + label("N.A.", kColumn),
        // Each sample's mean over the sites it uses: Reef's is its nucleotide
        // diversity, (0.6 + 1/3) / 9 = 0.103704. The total's over sites 1-9.
        row("Mean", 6,
            {stats_of(lagoon_sites).mean, stats_of(reef_sites).mean, stats_of(strait_sites).mean},
            5, 5) +
            cell(stats_of(total_sites).mean, 5),
        row("s.d.", 6,
            {stats_of(lagoon_sites).sd, stats_of(reef_sites).sd, stats_of(strait_sites).sd}, 5, 5) +
            cell(stats_of(total_sites).sd, 5),
        // Alleles at site 10: 2, not used, 1, no total; means 12/10, 11/9
        // and 13/10, and over sites 1-9 of all samples 15/9.
        row_without("10", 6, {2, kNotAvailable, 1}, 0, 3) + label("N.A.", kColumn),
        row("Mean", 6, {12.0 / 10, 11.0 / 9, 13.0 / 10}, 3, 3) + cell(15.0 / 9, 3),
        row("No. of subst. sites", 25, {2, 1, 3}, 0, 3) + "  Total:" + cell(0, 0),
        // Sites polymorphic in one sample only: 3 in Lagoon, 5 in Reef
        // (site 10 is shared with Lagoon), 1, 4 and 8 in Strait.
        row("No. private subst. sites", 25, {1, 1, 3}, 0, 3),
        // Pi with the deletion of Reef: (9 + 5) / 15 pairs; with 5 decimals
        // as its mean and s.d.
        row("Pi", 25, {22.0 / 28, 14.0 / 15, 1.5}, 5, 5),
        // Theta(S) = S / a1.
        row("Theta_S", 25, {2 / 2.592857143, 1 / 2.283333333, 3 / 1.833333333}, 5, 5),
        row("Tajima's D", 25, tajima, 5, 5),
    };
    EXPECT_TRUE(in_order(doc, rows)) << doc;

    // Chakraborty's test expects the alleles of theta from the homozygosity,
    // (n sum p^2 - 1) / (n - 1), one less the gene diversity: Lagoon 4, 3, 1
    // copies, Reef 2, 2, 1, 1; in Strait every copy differs and the test is
    // not done, so it shows no homozygosity either. Fu's test expects those
    // of theta(pi) (Pi above, the deletion counted), in every sample; the
    // Tajima block shows the pi that D was computed from, without it.
    const double homozygosity_lagoon = 1.0 - gene_diversity({4, 3, 1});
    const double homozygosity_reef = 1.0 - gene_diversity({2, 2, 1, 1});
    const double chakraborty_lagoon =
        expected_alleles(theta_from_homozygosity(homozygosity_lagoon), 8);
    const double chakraborty_reef = expected_alleles(theta_from_homozygosity(homozygosity_reef), 6);
    EXPECT_TRUE(
        in_order(doc, {"== Chakraborty's test of selective neutrality : (Lagoon)",
                       "Exp. No. of alleles          :" + cell(chakraborty_lagoon, 5),
                       "== Chakraborty's test of selective neutrality : (Reef)",
                       "Exp. No. of alleles          :" + cell(chakraborty_reef, 5),
                       "== Chakraborty's test of selective neutrality : (Strait)",
                       "The test is impossible because all gene copies are different",
                       "\nNeutrality tests", "Chakraborty's test\n",
                       row_without("Obs. homozygosity", 25,
                                   {homozygosity_lagoon, homozygosity_reef, kNotAvailable}, 5, 5),
                       row_without("Exp. no. of alleles", 25,
                                   {chakraborty_lagoon, chakraborty_reef, kNotAvailable}, 5, 5),
                       "Tajima's D test\n", row("S", 25, {2, 1, 3}, 0, 5),
                       row("Pi", 25, {22.0 / 28, 9.0 / 15, 1.5}, 5, 5),
                       row("Tajima's D", 25, tajima, 5, 5), "Fu's FS test\n",
                       row("Exp. no. of alleles", 25,
                           {expected_alleles(22.0 / 28, 8), expected_alleles(14.0 / 15, 6),
                            expected_alleles(1.5, 4)},
                           5, 5)}))
        << doc;

    // One tree-menu entry per table, in the folder of the sample pass.
    const std::string js = read_file(dir.file("dna_diversity.res/dna_diversity.js"));
    EXPECT_EQ(folder_entries(js, "Within-samples summary"),
              (std::vector<std::string>{"Basic indices", "Heterozygosity", "No. of alleles",
                                        "Molecular diversity", "Neutrality tests"}))
        << js;
    EXPECT_EQ(occurrences(js, "Within-groups summary"), 0);
    for (const char* tag : {"Basic", "het", "numAll", "moldiv", "neutests"}) {
        const std::string anchor = std::string("_comp_sum_") + tag;
        EXPECT_TRUE(contains(js, "dna_diversity.htm#") && contains(js, anchor + "\")")) << tag;
        EXPECT_TRUE(contains(doc, anchor + "\"></A>")) << tag;
    }
}

namespace {

// The cells of a row of a summary table after its label (25 characters):
// one per sample, then the mean and the s.d., 12 characters each.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    for (size_t at = kLabelWidth; at + kColumn <= line.size(); at += kColumn) {
        std::string cell = line.substr(at, kColumn);
        cell.erase(0, cell.find_first_not_of(' '));
        cells.push_back(cell);
    }
    return cells;
}

// The line of the table whose label is `text`.
std::string row_labelled(const std::string& table, const std::string& text) {
    for (const std::string& line : split_lines(table)) {
        if (line.size() > static_cast<size_t>(kLabelWidth) &&
            line.compare(0, kLabelWidth, label(text, kLabelWidth)) == 0) {
            return line;
        }
    }
    ADD_FAILURE() << "no row " << text << " in\n" << table;
    return "";
}

} // namespace

// The DNA diversity example with a sample of one haplotype, "Cove" (5
// copies of h1), and the neutrality tests: Fu's test is not possible on
// Cove, which has no Fs: "N.A.", left out of the mean and s.d. of the row.
void check_monomorphic_sample_neutrality(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("monomorphic_sample.res/monomorphic_sample.htm"));
    EXPECT_TRUE(in_order(doc, {"Fu's Fs test cannot be computed if only one allele in sample",
                               "\nNeutrality tests"}))
        << doc;
    const std::string table = summary_section(doc, "neutests", false);
    const std::vector<std::string> fs = cells_of(row_labelled(table, "FS"));
    ASSERT_EQ(fs.size(), 6u) << table;
    EXPECT_EQ(fs[3], "N.A.") << table;
    std::vector<double> values;
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_NE(fs[k], "N.A.") << table;
        values.push_back(std::stod(fs[k]));
    }
    const Stats s = stats_of(values);
    EXPECT_NEAR(std::stod(fs[4]), s.mean, 1e-5) << table;
    EXPECT_NEAR(std::stod(fs[5]), s.sd, 1e-5) << table;
    // Its P-value is not computed.
    const std::vector<std::string> p = cells_of(row_labelled(table, "FS p-value"));
    ASSERT_EQ(p.size(), 6u) << table;
    EXPECT_EQ(p[3], "N.A.") << table;
}

// The same project with the expansion fits: none runs on Cove, whose
// columns show "N.A.", and the mean and s.d. of every row are those of the
// samples that show a value ("N.A." where none does); every number
// after the first row is written with 5 decimals (or in exponent form), as
// in a table where every fit ran. The bootstrap draws from the clock and a
// replicate's estimate may be wider than its column, so the cells of a row
// are told apart by the form of the numbers, not by the column widths: a
// number of 5 decimals ends five digits after its point even where the next
// one follows it without a blank. A sample whose bootstrap kept no replicate
// shows "N.A." in the rows of the bootstrap.
void check_monomorphic_sample_mismatch(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("monomorphic_sample.res/monomorphic_sample.htm"));
    const std::string table = summary_section(doc, "mismatch", false);
    const std::vector<std::string> samples = {"Lagoon", "Reef", "Strait"};
    const auto without_replicates = [&](size_t k) {
        const size_t from = doc.find("== Mismatch distribution : (" + samples[k] + ")");
        const size_t to = doc.find("== Mismatch distribution : (", from + 1);
        return from != std::string::npos &&
               doc.substr(from, to == std::string::npos ? std::string::npos : to - from)
                       .find("no bootstrap replicate") != std::string::npos;
    };
    // Tau, Theta0, Theta1 (Theta and M) with four quantiles each, SSD,
    // raggedness and their two P-values, for both fits; whether the row is
    // one of the bootstrap.
    std::vector<std::pair<std::string, bool>> labels;
    for (const std::vector<std::string>& fit : {std::vector<std::string>{"Tau", "Theta0", "Theta1"},
                                                std::vector<std::string>{"Tau", "Theta", "M"}}) {
        for (const std::string& estimate : fit) {
            labels.emplace_back(estimate, false);
            for (const char* q : {"2.5%", "5%", "95%", "97.5%"}) {
                labels.emplace_back(estimate + " qt " + q, true);
            }
        }
        labels.insert(labels.end(), {{"SSD", false},
                                     {"Model (SSD) p-value", true},
                                     {"Raggedness index", false},
                                     {"Raggedness p-value", true}});
    }
    // The rows of values: those that end with Cove's "N.A.", narrower than
    // its column, the mean and the s.d.
    const std::regex ends_not_available(
        R"( +N\.A\. *(-?\d+\.\d{5}|-?\d\.\d+e[+-]\d+|N\.A\.) *(-?\d+\.\d{5}|-?\d\.\d+e[+-]\d+|N\.A\.)$)");
    std::vector<std::string> rows;
    for (const std::string& line : split_lines(table)) {
        if (std::regex_search(line, ends_not_available)) {
            rows.push_back(line);
        }
    }
    ASSERT_EQ(rows.size(), labels.size()) << table;
    const std::string any_number = R"(-?\d+\.\d+)";
    const std::string five_decimals = R"(-?\d+\.\d{5}|-?\d\.\d+e[+-]\d+)";
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& [text, bootstrap] = labels[r];
        const std::string cell = "(" + (r == 0 ? any_number : five_decimals) + "|N\\.A\\.)";
        const std::regex row("^ *" + std::regex_replace(text, std::regex(R"([().%])"), R"(\$&)") +
                             " *" + cell + " *" + cell + " *" + cell + R"( +N\.A\. *)" + "(" +
                             five_decimals + "|N\\.A\\.) *(" + five_decimals + "|N\\.A\\.)$");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rows[r], m, row)) << text << "\n" << table;
        for (size_t k = 0; k < samples.size(); ++k) {
            if (m[k + 1].str() == "N.A.") {
                EXPECT_TRUE(bootstrap && without_replicates(k)) << rows[r];
            }
        }
    }
}

// Microsatellite example, tasks 1 + 2, with the pass over the groups and the
// allele frequencies of every sample. Locus 1: Lake 102 x5, 104 x2, 100;
// River 104 x3, 102 x3, 106, 100; Delta 106 x3, 108 x2, 104. Group 1 pools
// Lake and River, group 2 is Delta.
void check_microsat_summary(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("microsat.res/microsat.htm"));
    const std::vector<std::string> tables = {"\nBasic properties\n",
                                             "\nExpected heterozygosity",
                                             "\nTheta(H) under the stepwise mutation model",
                                             "\nNumber of alleles",
                                             "\nAllelic size range",
                                             "\nGarza-Williamson index",
                                             "\nGarza-Williamson modified index"};
    std::vector<std::string> order = {"== Sample : \tGroup2",
                                      "== Summary of computations done within groups"};
    order.insert(order.end(), tables.begin(), tables.end());
    order.insert(order.end(),
                 {"== Sample : \tDelta", "== Summary of computations done within populations"});
    order.insert(order.end(), tables.begin(), tables.end());
    order.push_back("END OF RUN NUMBER 1");
    EXPECT_TRUE(in_order(doc, order)) << doc;
    // No molecular table for microsatellites.
    EXPECT_FALSE(contains(doc, "Molecular diversity indexes")) << doc;

    const double lake = gene_diversity({5, 2, 1});
    const double river = gene_diversity({3, 3, 1, 1});
    const double delta = gene_diversity({3, 2, 1});
    // Theta(H) under the stepwise model: ((1 - H)^-2 - 1) / 2.
    auto theta_h = [](double h) { return 0.5 * (1.0 / ((1.0 - h) * (1.0 - h)) - 1.0); };
    const std::vector<std::string> rows = {
        // Sample pass.
        "Statistics        Lake       River       Delta        Mean        s.d.",
        row("No. of gene copies", 20, {8, 8, 6}, 0, 3),
        // The total over all samples counts each gene copy once, although
        // the pass over the groups counted the same copies before.
        row("1", 6, {lake, river, delta}, 5, 5) + cell(gene_diversity({2, 8, 6, 4, 2}), 5),
        row("1", 6, {theta_h(lake), theta_h(river), theta_h(delta)}, 5, 5),
        // Alleles 3, 4, 3 of 5 in all; ranges 104-100, 106-100, 108-104 of
        // 108-100.
        row("1", 6, {3, 4, 3}, 0, 3) + cell(5, 0),
        row("1", 6, {4, 6, 4}, 0, 3) + cell(8, 0),
        // Garza-Williamson: alleles / (range + 1).
        row("1", 6, {3.0 / 5, 4.0 / 7, 3.0 / 5}, 5, 5),
    };
    const size_t sample_pass = doc.find("== Summary of computations done within populations");
    ASSERT_NE(sample_pass, std::string::npos);
    EXPECT_TRUE(in_order(doc.substr(sample_pass), rows)) << doc.substr(sample_pass);
    // Group pass: 16 and 6 copies; group 1 at locus 1: 100 x2, 102 x8,
    // 104 x5, 106; over all copies: 100 x2, 102 x8, 104 x6, 106 x4, 108 x2.
    EXPECT_TRUE(in_order(doc, {"== Summary of computations done within groups",
                               "Statistics      Group1      Group2        Mean        s.d.",
                               row("No. of gene copies", 20, {16, 6}, 0, 3),
                               row("1", 6, {gene_diversity({2, 8, 5, 1}), delta}, 5, 5) +
                                   cell(gene_diversity({2, 8, 6, 4, 2}), 5)}))
        << doc;

    const std::string js = read_file(dir.file("microsat.res/microsat.js"));
    const std::vector<std::string>& entries = microsat_summary_titles();
    EXPECT_EQ(folder_entries(js, "Within-groups summary"), entries) << js;
    EXPECT_EQ(folder_entries(js, "Within-samples summary"), entries) << js;
    EXPECT_TRUE(in_order(js, {"_gr_comp_sum_Basic\")", "_gr_comp_sum_GWN\")", "_comp_sum_Basic\")",
                              "_comp_sum_GWN\")"}))
        << js;

    // The side files of the sample pass (it comes last and truncates the
    // files of the group pass): names, one table per locus, and the
    // frequencies of all loci beside the project.
    EXPECT_EQ(read_file(dir.file("microsat.res/PopNames.txt")),
              "Pop_1\tLake\nPop_2\tRiver\nPop_3\tDelta\n");
    for (const char* locus : {"AllFreqLocus_1.txt", "AllFreqLocus_2.txt", "AllFreqLocus_3.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("microsat.res/") + locus)))
            << locus;
    }
    EXPECT_TRUE(in_order(read_file(dir.file("microsat.res/AllFreqLocus_1.txt")),
                         {"      Allele       Pop_1       Pop_2       Pop_3\n",
                          "         100     0.12500     0.12500     0.00000\n",
                          "         102     0.62500     0.37500     0.00000\n",
                          "         104     0.25000     0.37500     0.16667\n",
                          "         108     0.00000     0.00000     0.33333\n"}));
    EXPECT_TRUE(in_order(read_file(dir.file("AllAlleleFreqs.txt")),
                         {"Locus_1\t100\t0.125\t0.125\t0\t\n", "Locus_1\t108\t0\t0\t0.33333\t\n",
                          "Locus_3\t155\t0\t0\t0.66667\t\n"}));
}

// Microsatellite genotypes of unknown phase, tasks 1 + 32: "South" holds no
// data at locus 2 and 2 of its 6 gene copies at locus 3, so it uses locus 1
// alone. North: locus 1 100 x3, 102 x2, 104; locus 2 200 x3, 202 x2, 204;
// locus 3 300 x4, 302 x2. South at locus 1: 100 x2, 102 x3, 104. Every
// table shows "N.A." for South at loci 2 and 3, and its means are those of
// locus 1; the rows' means run over the samples that show a value.
void check_lacking_locus_summary(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("lacking_locus.res/lacking_locus.htm"));
    const size_t summary = doc.find("== Summary of computations done within populations");
    ASSERT_NE(summary, std::string::npos) << doc;
    const std::string tables = doc.substr(summary);
    const double na = kNotAvailable;
    const double h1 = gene_diversity({3, 2, 1}); // 0.73333, also North's locus 2 and South's 1
    const double h3 = gene_diversity({4, 2});    // 0.53333
    const double north_h = stats_of({h1, h1, h3}).mean;
    // Theta(H) under the stepwise model: ((1 - H)^-2 - 1) / 2.
    auto theta_h = [](double h) { return 0.5 * (1.0 / ((1.0 - h) * (1.0 - h)) - 1.0); };
    // Garza-Williamson: alleles / (range + 1); 3 alleles over 100-104 and
    // 200-204, 2 over 300-302.
    const double gw1 = 3.0 / 5;
    const double gw3 = 2.0 / 3;
    const std::vector<std::string> rows = {
        "\nExpected heterozygosity",
        // Totals over the 12 copies of both samples: locus 1 100 x5, 102 x5,
        // 104 x2; loci 2 and 3 miss 6 and 4 of them, more than the 5 %
        // allowed: no total, and the total mean and s.d. are locus 1's.
        row("1", 6, {h1, h1}, 5, 5) + cell(gene_diversity({5, 5, 2}), 5),
        row_without("2", 6, {h1, na}, 5, 5) + label("N.A.", kColumn),
        row_without("3", 6, {h3, na}, 5, 5) + label("N.A.", kColumn),
        row("Mean", 6, {north_h, h1}, 5, 5) + cell(gene_diversity({5, 5, 2}), 5),
        row("s.d.", 6, {stats_of({h1, h1, h3}).sd, 0.0}, 5, 5) + cell(0.0, 5),
        "\nTheta(H) under the stepwise mutation model",
        row_without("2", 6, {theta_h(h1), na}, 5, 5),
        row_without("3", 6, {theta_h(h3), na}, 5, 5),
        // Their mean, 5.265625, stands on a rounding edge: not asserted.
        label("Mean H", 6) + cell(theta_h(north_h), 5) + cell(theta_h(h1), 5),
        "\nNumber of alleles",
        row_without("2", 6, {3, na}, 0, 3) + label("N.A.", kColumn),
        row_without("3", 6, {2, na}, 0, 3) + label("N.A.", kColumn),
        // Locus 1 of all samples: 100, 102 and 104.
        row("Mean", 6, {8.0 / 3, 3}, 3, 3) + cell(3, 3),
        "\nAllelic size range",
        row_without("2", 6, {4, na}, 0, 3) + label("N.A.", kColumn),
        row_without("3", 6, {2, na}, 0, 3) + label("N.A.", kColumn),
        // Over the polymorphic loci each sample uses: 4, 4, 2 and 4; the
        // total range of locus 1, 104 - 100. South's one polymorphic locus
        // gives its Mean and an s.d. of 0, as one locus does in every table.
        row("Mean", 6, {10.0 / 3, 4}, 3, 3) + cell(4, 3),
        row("s.d.", 6, {stats_of({4, 4, 2}).sd, 0.0}, 3, 3) + cell(0, 3),
        "\nGarza-Williamson index",
        row_without("2", 6, {gw1, na}, 5, 5),
        row("Mean", 6, {stats_of({gw1, gw1, gw3}).mean, gw1}, 5, 5),
        row("s.d.", 6, {stats_of({gw1, gw1, gw3}).sd, 0.0}, 5, 5),
        // The sample's own range equals the total range at every locus it
        // uses: the modified index is the index.
        "\nGarza-Williamson modified index",
        row_without("2", 6, {gw1, na}, 5, 5),
        row_without("3", 6, {gw3, na}, 5, 5),
        row("Mean", 6, {stats_of({gw1, gw1, gw3}).mean, gw1}, 5, 5),
    };
    EXPECT_TRUE(in_order(tables, rows)) << tables;
}

// The microsatellite example with a fourth sample, "Pond", monomorphic at
// every locus (tests/data/golden/monomorphic_microsat.vxp), tasks 1 + 2.
// Alleles and size range at loci 1, 2 and 3: Lake 100-104 (3 alleles),
// 96-100 (3), 151-153 (2); River 100-106 (4), 96-100 (3), 149-153 (3);
// Delta 104-108 (3), 94-96 (2), 151-155 (3); all samples together 100-108,
// 94-100 and 149-155. Pond holds one allele at each locus: range 0 and
// index 1 in its cells, but no polymorphic locus to average them over, so
// its Mean and s.d. show "N.A." and the rows' mean and s.d. are those of
// the three others. Its modified index runs over the loci it uses.
void check_monomorphic_microsat_summary(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc =
        read_file(dir.file("monomorphic_microsat.res/monomorphic_microsat.htm"));
    // Pond's own section has no polymorphic locus in its table, and so no
    // Mean or s.d. row under it.
    const size_t pond = doc.find("== Standard diversity indices : (Pond)");
    ASSERT_NE(pond, std::string::npos) << doc;
    const std::string section =
        doc.substr(pond, doc.find("Haplotype-level computations", pond) - pond);
    EXPECT_TRUE(contains(section, "No. of polymorphic loci  : 0")) << section;
    EXPECT_FALSE(contains(section, "Mean")) << section;
    EXPECT_FALSE(contains(section, "s.d.")) << section;

    const size_t summary = doc.find("== Summary of computations done within populations");
    ASSERT_NE(summary, std::string::npos) << doc;
    const std::string tables = doc.substr(summary);
    const double na = kNotAvailable;
    // Size ranges, largest less smallest size.
    const Stats lake_range = stats_of({4, 4, 2});
    const Stats river_range = stats_of({6, 4, 4});
    const Stats delta_range = stats_of({4, 2, 4});
    // Garza-Williamson index: alleles / (range + 1).
    const Stats lake_gw = stats_of({3.0 / 5, 3.0 / 5, 2.0 / 3});
    const Stats river_gw = stats_of({4.0 / 7, 3.0 / 5, 3.0 / 5});
    const Stats delta_gw = stats_of({3.0 / 5, 2.0 / 3, 3.0 / 5});
    // Modified index: alleles / (range of all samples + 1), 9, 7 and 7.
    const double lake_mod = stats_of({3.0 / 9, 3.0 / 7, 2.0 / 7}).mean;
    const double river_mod = stats_of({4.0 / 9, 3.0 / 7, 3.0 / 7}).mean;
    const double delta_mod = stats_of({3.0 / 9, 2.0 / 7, 3.0 / 7}).mean;
    const double pond_mod = stats_of({1.0 / 9, 1.0 / 7, 1.0 / 7}).mean;
    const std::string note =
        "A sample's Mean and s.d. are over its polymorphic loci (N.A. where it has none)\n";
    const std::vector<std::string> rows = {
        "Locus#        Lake       River       Delta        Pond        Mean        s.d.  Tot. "
        "range",
        row("1", 6, {4, 6, 4, 0}, 0, 3) + cell(8, 0),
        row_without("Mean", 6, {lake_range.mean, river_range.mean, delta_range.mean, na}, 3, 3) +
            cell(20.0 / 3, 3),
        row_without("s.d.", 6, {lake_range.sd, river_range.sd, delta_range.sd, na}, 3, 3) +
            cell(stats_of({8, 6, 6}).sd, 3),
        "\n" + dashes(90) + note,
        "\nGarza-Williamson index",
        row("1", 6, {3.0 / 5, 4.0 / 7, 3.0 / 5, 1}, 5, 5),
        row_without("Mean", 6, {lake_gw.mean, river_gw.mean, delta_gw.mean, na}, 5, 5),
        row_without("s.d.", 6, {lake_gw.sd, river_gw.sd, delta_gw.sd, na}, 5, 5),
        "\n" + dashes(78) + note,
        "\nGarza-Williamson modified index",
        row("Mean", 6, {lake_mod, river_mod, delta_mod, pond_mod}, 5, 5),
    };
    EXPECT_TRUE(in_order(tables, rows)) << tables;
    // The note stands under those two tables alone.
    EXPECT_EQ(occurrences(tables, note), 2) << tables;
}

// The batch lines of a sample of one gene copy: "theta.sum" names the
// sample and no estimator (theta(S) and theta(pi) are not computed, as
// theta(Hom) and theta(k) are not), and "tajima.sum" and "fu_fs.sum", whose
// D and Fs columns have no value that could stand for a missing one, have
// no line for it; "ewens.sum" and "chakra.sum" none either (one haplotype).
// The two other samples have their lines in each file.
void check_one_copy_batch_lines(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string project = "\"one_copy_dna.vxp\"\t";
    for (const char* file : {"theta.sum", "tajima.sum", "fu_fs.sum", "ewens.sum", "chakra.sum"}) {
        SCOPED_TRACE(file);
        std::vector<std::string> samples;
        std::string one;
        for (const std::string& line : split_lines(read_file(dir.file(file)))) {
            if (line.rfind(project, 0) != 0) {
                continue;
            }
            const std::vector<std::string> cells = split_fields(line);
            ASSERT_GE(cells.size(), 2u) << line;
            samples.push_back(cells[1]);
            if (cells[1] == "\"One\"") {
                one = line;
            }
        }
        if (std::string(file) == "theta.sum") {
            EXPECT_EQ(samples, (std::vector<std::string>{"\"A\"", "\"One\"", "\"B\""}));
            EXPECT_EQ(one, project + "\"One\"\t");
        } else {
            EXPECT_EQ(samples, (std::vector<std::string>{"\"A\"", "\"B\""}));
        }
    }
}

// A sample that uses none of its sites (Gappy of
// tests/data/golden/no_usable_site.vxp): one WARNING says so, no ERROR
// stands in the log (none of the simulations that failed on no site), and
// standard error repeats the WARNING's detail; its Tajima's test runs no
// simulation; it shows "N.A." in every row of the mismatch table, whose
// rows of the sudden fit keep the mean and s.d. of the other two. In the
// batch files "theta.sum" names it and no estimator, "tajima.sum" and
// "fu_fs.sum" have no line for it, and the mismatch files say "not computed"
// (-1) for its mean, variance and estimates and hold no count.
void check_no_usable_site(const TempDir& dir, const GoldenResult& result) {
    int sample_warnings = 0;
    int errors = 0;
    std::string detail;
    for (size_t i = 0; i < result.log.size(); ++i) {
        errors += result.log[i].find("#[ERROR #") != std::string::npos ? 1 : 0;
        if (result.log[i].find("SectionRunner::compares_no_locus()") != std::string::npos) {
            ++sample_warnings;
            detail = i + 1 < result.log.size() ? result.log[i + 1] : "";
        }
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(sample_warnings, 1);
    ASSERT_EQ(detail.rfind("\tsample \"Gappy\" uses none of its 4 sites", 0), 0u) << detail;
    EXPECT_EQ(result.run.err, "Project 'no_usable_site.vxp' was run, but an analysis was left "
                              "undone: its log 'no_usable_site.res/Varnex_log.txt' says why\n" +
                                  detail + "\n");

    const std::string doc = read_file(dir.file("no_usable_site.res/no_usable_site.htm"));
    const size_t tajima = doc.find("== Tajima's test of selective neutrality : (Gappy)");
    const size_t after = doc.find("== Ewens-Watterson tests of selective neutrality : (Gappy)");
    ASSERT_NE(tajima, std::string::npos);
    ASSERT_NE(after, std::string::npos);
    EXPECT_EQ(doc.substr(tajima, after - tajima).find("No. of simulations"), std::string::npos);

    // The rows of values of the mismatch table: after the label, North,
    // Gappy, South, the mean and the s.d. (a value wider than its column
    // still stands after a blank). The first is the sudden fit's tau.
    const std::string table = summary_section(doc, "mismatch", false);
    int rows = 0;
    for (const std::string& row : split_lines(table)) {
        if (row.size() <= static_cast<size_t>(kLabelWidth) || row[0] != ' ' ||
            row.find("Statistics") != std::string::npos) {
            continue;
        }
        std::istringstream cells(row.substr(kLabelWidth));
        const std::vector<std::string> values{std::istream_iterator<std::string>(cells),
                                              std::istream_iterator<std::string>()};
        ASSERT_EQ(values.size(), 5u) << row;
        EXPECT_EQ(values[1], "N.A.") << row;
        if (rows++ == 0) {
            EXPECT_NE(values[3], "N.A.") << row;
            EXPECT_NE(values[4], "N.A.") << row;
        }
    }
    // Both fits (the spatial one runs on no sample), each with its bootstrap.
    EXPECT_EQ(rows, 38) << table;

    const std::string project = "\"no_usable_site.vxp\"\t";
    const auto line_of = [&](const char* file, const char* sample) {
        for (const std::string& line : split_lines(read_file(dir.file(file)))) {
            if (line.rfind(project + "\"" + sample + "\"\t", 0) == 0) {
                return line;
            }
        }
        return std::string();
    };
    EXPECT_EQ(line_of("theta.sum", "Gappy"), project + "\"Gappy\"\t");
    for (const char* file : {"tajima.sum", "fu_fs.sum"}) {
        EXPECT_EQ(line_of(file, "Gappy"), "") << file;
        EXPECT_NE(line_of(file, "North"), "") << file;
        EXPECT_NE(line_of(file, "South"), "") << file;
    }
    EXPECT_EQ(line_of("mismatch.sum", "Gappy"),
              project + "\"Gappy\"\t#Diff\t inf\t-1\t-1\t-1\t-1\t-1\t");
    EXPECT_EQ(line_of("mismatch_sp3.sum", "Gappy"),
              project + "\"Gappy\"\t#Diff\t inf\t-1\t-1\t-1\t-1\t-1\t-1\t");
    EXPECT_EQ(line_of("only_mismatch_sp.txt", "Gappy"), project + "\"Gappy\"\t");
}
