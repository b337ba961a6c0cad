// Checks of whole runs of the Mantel test (row "mantel_alone_on_genotypes"):
// the test asked for alone on diploid genotypes of known phase runs as it
// does with the pairwise FST asked for beside it, which it relates.
#include <gtest/gtest.h>

#include <string>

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

} // namespace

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
