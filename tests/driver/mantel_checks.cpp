// Checks of whole runs of the Mantel test: the test asked for alone on
// diploid genotypes of known phase runs as it does with the pairwise FST
// asked for beside it, which it relates (row "mantel_alone_on_genotypes");
// the example's correlation and its determination in percent (row
// "mantel_fst_against_distances").
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "golden_checks.h"
#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

// The Mantel section of a result document: from its title to the end of
// the run.
std::string mantel_section(const std::string& doc) {
    const size_t from = doc.find("== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)");
    if (from == std::string::npos) {
        return "";
    }
    return doc.substr(from, doc.find("END OF RUN NUMBER", from) - from);
}

// The cells below the diagonal of a matrix the section lists after `title`
// (a line "  X1={" or "  Y (fst)={"), row by row.
std::vector<double> lower_cells(const std::string& section, const std::string& title) {
    std::vector<double> cells;
    const size_t from = section.find(title);
    EXPECT_NE(from, std::string::npos) << title;
    if (from == std::string::npos) {
        return cells;
    }
    std::istringstream rows(section.substr(from + title.size()));
    std::string row;
    for (int r = 0; std::getline(rows, row) && row.find('}') == std::string::npos; ++r) {
        std::istringstream values(row);
        double v = 0.0;
        for (int c = 0; c < r && values >> v; ++c) {
            cells.push_back(v);
        }
    }
    return cells;
}

// Pearson's r of two lists of equal length.
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double ma = 0.0;
    double mb = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        ma += a[k] / n;
        mb += b[k] / n;
    }
    double sab = 0.0;
    double saa = 0.0;
    double sbb = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        sab += (a[k] - ma) * (b[k] - mb);
        saa += (a[k] - ma) * (a[k] - ma);
        sbb += (b[k] - mb) * (b[k] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

} // namespace

void check_mantel_determination_in_percent(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string section = mantel_section(read_file(dir.file("mantel.res/mantel.htm")));
    ASSERT_FALSE(section.empty());
    // r from the listed matrices (Y written to 6 decimals), then the
    // determination as the percentage r^2 x 100 of the printed r (which is
    // rounded to 5e-7: 100 (r + 5e-7)^2 - 100 r^2 < 1e-4).
    const std::vector<double> x1 = lower_cells(section, "  X1={\n");
    const std::vector<double> y = lower_cells(section, "  Y (fst)={\n");
    ASSERT_EQ(x1.size(), 6u) << section;
    ASSERT_EQ(y.size(), 6u) << section;
    const double r = number_after(section, "Correlation coefficient (rY1)    : ");
    EXPECT_NEAR(r, pearson(y, x1), 1e-5) << section;
    EXPECT_GT(r, 0.5) << section;
    EXPECT_NEAR(number_after(section, "Determination of Y by X1(%)      : "), 100.0 * r * r, 1e-4)
        << section;
}

void check_mantel_alone_as_with_pairwise_fst(const TempDir& dir, const GoldenResult& /*result*/) {
    const std::string alone =
        mantel_section(read_file(dir.file("microsat_mantel.res/microsat_mantel.htm")));
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(contains(alone, "Correlation coefficient")) << alone;
    // The same project with the pairwise FST asked for as well (65536 +
    // 1024), into a result folder of its own.
    std::filesystem::copy_file(dir.file("microsat_mantel.vxp"), dir.file("with_fst.vxp"));
    write_file(dir.file("with_fst.vxs"),
               settings_with(read_file(dir.file("mantel.vxs")), {{"TaskNumber", "66560"}}));
    const RunResult r = run_in(dir, "varncore35_final", "with_fst.vxp with_fst.vxs run_silent");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string with_fst = mantel_section(read_file(dir.file("with_fst.res/with_fst.htm")));
    // The permutation test draws from the clock: the correlations, the
    // determination and the matrices compared before it.
    const size_t permutations = alone.find("permutations");
    ASSERT_NE(permutations, std::string::npos) << alone;
    EXPECT_EQ(alone.substr(0, permutations), with_fst.substr(0, permutations));
}
