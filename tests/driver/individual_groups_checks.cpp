// Checks of the whole run of the bundled example of diploid individuals in
// populations in groups (row "individual_groups_example"): the AMOVA with the
// individual level writes its four variance components, four tests and the
// table of population-specific FIS with their P-values. The components are
// checked against the AMOVA worked out over the gene copies listed one by
// one.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "golden_checks.h"
#include "support/amova_oracle.h"
#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

// The haplotypes of the example, eight sites each.
const std::vector<std::string> kHaplotypes = {
    "AAAAAAAA", "AAAAAAAT", "AAAAAATT", "TAAAAAAA", "TTAAAAAA", "TTAAAAAT",
};

// Pairwise differences between two haplotypes.
double differences(int i, int j) {
    const std::string& a = kHaplotypes[static_cast<size_t>(i)];
    const std::string& b = kHaplotypes[static_cast<size_t>(j)];
    double n = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        n += a[k] != b[k] ? 1.0 : 0.0;
    }
    return n;
}

// The gene copies of the example as haplotype numbers, two per individual in
// the order of the project file: groups {Ridge, Valley} and {Shore, Dune}.
const std::vector<std::vector<GeneCopies>> kGroups = {
    {{0, 0, 0, 1, 1, 1}, {0, 2, 2, 2, 1, 2, 0, 0}},
    {{3, 3, 3, 4, 4, 4, 3, 0}, {4, 5, 5, 5, 3, 5}},
};

} // namespace

void check_individual_groups(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string doc = read_file(dir.file("individuals.res/individuals.htm"));
    const size_t start = doc.find("AMOVA design and results :");
    ASSERT_NE(start, std::string::npos) << doc;
    const std::string section = doc.substr(start);

    // Rows: d.f., sum of squares and variance component of each source.
    const GroupsOracle o = oracle_groups(kGroups, differences);
    EXPECT_EQ(o.df[0], 1);
    EXPECT_EQ(o.df[1], 2);
    EXPECT_EQ(o.df[2], 10);
    EXPECT_EQ(o.df[3], 14);
    const std::regex row(R"( (\d+) +(-?[0-9.]+) +(-?[0-9.]+) V([a-d]))");
    std::vector<std::smatch> rows;
    for (auto it = std::sregex_iterator(section.begin(), section.end(), row);
         it != std::sregex_iterator(); ++it) {
        rows.push_back(*it);
    }
    ASSERT_EQ(rows.size(), 4U) << section;
    double ssd_total = 0.0;
    double sigma_total = 0.0;
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k][4].str(), std::string(1, static_cast<char>('a' + k)));
        EXPECT_EQ(std::stoi(rows[k][1].str()), o.df[k]);
        EXPECT_NEAR(std::stod(rows[k][2].str()), o.ssd[k], 5e-4);
        EXPECT_NEAR(std::stod(rows[k][3].str()), o.sigma[k], 5e-6);
        ssd_total += o.ssd[k];
        sigma_total += o.sigma[k];
    }
    // Within individuals by hand: pairs at 1, 2, 1, 1, 1, 1 and 2
    // differences, 9 / 2 over 14 individuals.
    EXPECT_NEAR(o.ssd[3], 4.5, 1e-12);
    EXPECT_NEAR(o.sigma[3], 4.5 / 14, 1e-12);
    EXPECT_NEAR(number_after(section, " Total           27"), ssd_total, 5e-4);
    EXPECT_NEAR(number_after(section, " Fixation Indices\n      FIS :"), o.fis, 5e-6);
    EXPECT_NEAR(number_after(section, "      FSC :"), o.fsc, 5e-6);
    EXPECT_NEAR(number_after(section, "      FCT :"), o.fct, 5e-6);
    EXPECT_NEAR(number_after(section, "      FIT :"), o.fit, 5e-6);
    EXPECT_GT(sigma_total, 0.0);

    // Four tests, 1000 permutations asked run as 31 blocks of 33.
    EXPECT_TRUE(in_order(section, {"Significance tests (1023 permutations)",
                                   "Vd and FIT :", "P-value =", "Vc and FIS :", "P-value =",
                                   "Vb and FSC :", "P-value =", "Va and FCT :", "P-value ="}))
        << section;
    EXPECT_EQ(occurrences(section, "P-value ="), 4);

    // Population-specific FIS, each a one-population AMOVA of the population's
    // individuals, with its P-value.
    EXPECT_TRUE(in_order(section, {"_amova_POP_AMOVA_FIS\"></A>",
                                   "Population specific FIS indices (1023 permutations)",
                                   "  Pop#      Name       FIS    P(Rand FIS>=Obs FIS)"}))
        << section;
    const std::regex fis_row(R"( +(\d) +(\w+) +(-?[0-9.]+) +([0-9.]+)\n)");
    const std::vector<std::string> names = {"Ridge", "Valley", "Shore", "Dune"};
    const size_t table = section.find("P(Rand FIS>=Obs FIS)");
    ASSERT_NE(table, std::string::npos);
    const std::string fis_text = section.substr(table);
    size_t p = 0;
    for (auto it = std::sregex_iterator(fis_text.begin(), fis_text.end(), fis_row);
         it != std::sregex_iterator(); ++it, ++p) {
        ASSERT_LT(p, names.size()) << fis_text;
        const std::smatch& m = *it;
        SCOPED_TRACE(names[p]);
        EXPECT_EQ(std::stoi(m[1].str()), static_cast<int>(p) + 1);
        EXPECT_EQ(m[2].str(), names[p]);
        const GeneCopies& copies = kGroups[p / 2][p % 2];
        EXPECT_NEAR(std::stod(m[3].str()), oracle_individuals(copies, differences).fis, 5e-6);
        const double pvalue = std::stod(m[4].str());
        EXPECT_GE(pvalue, 0.0);
        EXPECT_LE(pvalue, 1.0);
    }
    EXPECT_EQ(p, names.size()) << fis_text;
    // Dune by hand: within individuals (1 + 0 + 2) / 2 over 3, among
    // individuals 2 Va + Vb = MS among; FIS = -0.2.
    EXPECT_NEAR(oracle_individuals(kGroups[1][1], differences).fis, -0.2, 1e-12);
}
