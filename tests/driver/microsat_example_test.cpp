// The bundled microsatellite example run from end to end: every section of
// the per-sample driver that the run keeps for each sample, and the four
// batch lines of each sample when "glbstreams.txt" switches them on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

std::vector<std::string> sections_of(const std::string& sample) {
    return {"== Sample : \t" + sample,
            "== Standard diversity indices : (" + sample + ")",
            "No. of gene copies       : ",
            "== Molecular diversity indices : (" + sample + ")",
            "Distance method                     : No. of different alleles",
            "Unable to compute some theta values for microsatellite data type",
            "== Mismatch distribution : (" + sample + ")",
            "Mismatch observed mean",
            "== Haplotypes frequency estimation : (" + sample + ")",
            "== Pairwise linkage disequilibrium : (" + sample + ")",
            "== Hardy-Weinberg equilibrium : (" + sample + ")",
            "== Tajima's test of selective neutrality : (" + sample + ")",
            " Tajima's test is not possible for Microsatellite data",
            "== Fu's Fs test of selective neutrality : (" + sample + ")",
            " Fu's Fs test is not possible for Microsatellite data"};
}

TEST(MicrosatExample, EverySectionOfEachSampleAndItsBatchLines) {
    const TempDir dir;
    const RunResult r = run_example(dir, "examples/microsat_groups",
                                    {"microsat.vxp", "microsat.vxs", "glbstreams.txt"},
                                    "microsat.vxp", "microsat.vxs");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string doc = read_file(dir.file("microsat.res/microsat.htm"));
    std::vector<std::string> parts;
    for (const char* sample : {"Lake", "River", "Delta"}) {
        const std::vector<std::string> s = sections_of(sample);
        parts.insert(parts.end(), s.begin(), s.end());
    }
    EXPECT_TRUE(in_order(doc, parts)) << doc;
    // The check of the tasks against the data takes the two tests of the
    // infinite-allele model away from microsatellite projects.
    EXPECT_EQ(doc.find("== Ewens-Watterson tests"), std::string::npos);
    EXPECT_EQ(doc.find("== Chakraborty's test"), std::string::npos);

    for (const char* file : {"gen_div.sum", "mold_div.sum", "theta.sum", "allele_freqs.sum"}) {
        SCOPED_TRACE(file);
        const std::string text = read_file(dir.file(file));
        const bool named = std::string(file) != "allele_freqs.sum";
        for (const char* sample : {"Lake", "River", "Delta"}) {
            if (named) {
                EXPECT_NE(text.find(std::string("\"microsat.vxp\"\t\"") + sample + "\"\t"),
                          std::string::npos)
                    << text;
            }
        }
        // One line per sample, each begun with the project file.
        int lines = 0;
        for (std::size_t at = text.find("\"microsat.vxp\"\t"); at != std::string::npos;
             at = text.find("\"microsat.vxp\"\t", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 3) << text;
    }
}

} // namespace
