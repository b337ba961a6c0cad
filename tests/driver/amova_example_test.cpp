// The bundled AMOVA example (examples/dna_groups/amova.vxs on the grouped DNA
// project) run by the final-pass engine as the demo runs it: the AMOVA table of
// groups with its tests, the null-distribution files and histogram, and the
// pairwise FST with their P-values and significance matrix.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/golden_run.h"
#include "support/tempdir.h"

namespace {

std::string pad(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

TEST(AmovaExample, RunsTheAmovaAndThePairwiseComparisons) {
    // As examples/run_demo.sh runs it: from a run list whose fifth line
    // keeps the null distributions.
    namespace fs = std::filesystem;
    const fs::path source(VARNEX_SOURCE_DIR);
    TempDir dir;
    fs::copy_file(source / "examples/dna_groups/demo.vxp", dir.path() / "amova.vxp");
    fs::copy_file(source / "examples/dna_groups/amova.vxs", dir.path() / "vxl_run.vxs");
    {
        std::ofstream list(dir.file("vxl_run.txt"));
        list << dir.path().string() << "\nuse_interf_settings\namova.vxp\n0\n1\nend\n";
    }
    const std::string command = "cd '" + dir.path().string() + "' && '" +
                                std::string(VARNEX_BINARY_DIR) +
                                "/varncore35_final' run_silent > /dev/null 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 0);
    const std::vector<std::string> log =
        split_lines(strip_times(read_file(dir.file("amova.res/Varnex_log.txt"))));
    EXPECT_EQ(missing_excerpt(log, {"\tComputing pairwise Fst's ...",
                                    "ms to compute pairwise differences and test significance",
                                    "All FST distances have been computed and written to file",
                                    "Successful run of amova.vxp"}),
              "");
    const std::vector<std::string> document =
        split_lines(strip_times(read_file(dir.file("amova.res/amova.htm"))));
    // Pairwise FST by hand from the pairwise differences of the five
    // haplotypes: North-Bay 0.13631, North-South 0.67692, Bay-South 0.50746;
    // PiX 0.86667, 0.80000 and 0.53333; PiXY 0.96667, 2.16667 and 1.33333.
    const std::vector<std::string> excerpts = {
        "AMOVA design and results :",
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
        "END OF RUN NUMBER 1 ("};
    EXPECT_EQ(missing_excerpt(document, excerpts), "");
    // The example asks for the AMOVA locus by locus too: the table of loci and
    // the average over the four polymorphic sites with its own tests.
    EXPECT_EQ(missing_excerpt(
                  document,
                  {"Locus by locus AMOVA:", "List of loci with only one allele:", "1 2 4 6 7 9 ",
                   "AMOVA Results for polymorphic loci only:",
                   "AMOVA design and results (average over 4 loci):",
                   "Average F-Statistics over all loci", "Significance tests (1023 permutations)"}),
              "");
    // The null distributions: 1023 permuted values each.
    for (const char* ext : {".va", ".vb", ".vc"}) {
        const std::string text = read_file(dir.file(std::string("amova.res/amova") + ext));
        EXPECT_NE(text.find("Number of permutations : 1023"), std::string::npos) << ext;
    }
}

} // namespace
