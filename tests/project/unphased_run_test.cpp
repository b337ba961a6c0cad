// Runs of the final engine on the bundled example of unphased genotypes: the
// one-pass EM settings and the zipper settings (task 8) write their blocks for
// each sample, the Gibbs sampler writes its section before the EM block when
// both run, and task 16 runs the exact test of linkage disequilibrium on the
// EM estimator with inbreeding.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

std::string example(const std::string& name) {
    return read_file(std::string(VARNEX_SOURCE_DIR) + "/examples/unphased/" + name);
}

// The settings text with one key's value replaced (the key must stand in it).
std::string with_key(const std::string& text, const std::string& key, const std::string& value) {
    const std::regex line("(^|\n)" + key + "=[^\n]*");
    EXPECT_TRUE(std::regex_search(text, line)) << key;
    return std::regex_replace(text, line, "$1" + key + "=" + value);
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Runs the example project with these settings in `dir` and returns its
// document.
std::string run_example(const TempDir& dir, const std::string& settings_text) {
    write_file(dir.file("unphased.vxp"), example("unphased.vxp"));
    write_file(dir.file("s.vxs"), settings_text);
    const RunResult r = run_in(dir, "varncore35_final", "unphased.vxp s.vxs");
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(dir.file("unphased.res/unphased.htm"));
}

std::string run_example(const std::string& settings_text) {
    const TempDir dir;
    return run_example(dir, settings_text);
}

} // namespace

TEST(UnphasedRun, OnePassWritesItsBlockStandardDeviationsAndTablesPerSample) {
    // Fewer bootstraps than the example asks, for the sanitizer build.
    const std::string doc =
        run_example(with_key(example("onepass.vxs"), "NumBootstrapReplicatesEM", "3"));
    EXPECT_EQ(count(doc, "Conventional EM algorithm  (one pass)"), 2) << doc;
    EXPECT_EQ(count(doc, "No. of bootstraps for generating s.d.'s      : 3\n"), 2) << doc;
    EXPECT_EQ(count(doc, "Maximum-likelihood frequencies of genotypes"), 2) << doc;
    EXPECT_EQ(count(doc, "Inbreeding coefficient                      : "), 2) << doc;
    EXPECT_EQ(count(doc, "Bi-locus ML haplotype frequencies"), 2) << doc;
    EXPECT_EQ(count(doc, "Zipper version"), 0) << doc;
}

TEST(UnphasedRun, ZipperSettingsWriteTheZipperBlockPerSample) {
    const std::string doc = run_example(example("zipper.vxs"));
    EXPECT_EQ(count(doc, "Zipper version of the EM algorithm"), 2) << doc;
    EXPECT_EQ(count(doc, "Window size for zipper EM                   : 2\n"), 2) << doc;
    EXPECT_EQ(count(doc, "Number or loci order                        : 5\n"), 2) << doc;
    EXPECT_EQ(count(doc, "Conventional EM"), 0) << doc;
}

TEST(UnphasedRun, LinkageDisequilibriumTaskRunsTheExactTest) {
    std::string s = with_key(example("onepass.vxs"), "TaskNumber", "16");
    s = with_key(s, "MakeExactTestLD", "1");
    s = with_key(s, "MarkovChainStepsLD", "20");
    s = with_key(s, "InitialCondEMLD", "2");
    const std::string doc = run_example(s);
    EXPECT_EQ(count(doc, "Test of linkage disequilibrium for all pairs of loci:"), 2) << doc;
    // Six loci: fifteen pairs per sample.
    EXPECT_EQ(count(doc, "LnLHood LD : "), 30) << doc;
    EXPECT_EQ(count(doc, "Conventional EM"), 0) << doc;
}

TEST(UnphasedRun, GibbsSectionOfEachSampleStandsBeforeItsEmBlock) {
    const TempDir dir;
    const std::string doc = run_example(dir, example("gibbs_em.vxs"));
    std::vector<std::string> order;
    for (const char* sample : {"Upland", "Lowland"}) {
        const std::string name(sample);
        order.insert(order.end(), {"== Sample : \t" + name,
                                   "== Haplotypes frequency estimation : (" + name + ")",
                                   "Estimation of gametic phase from multi-locus diploid data",
                                   "Estimated gametic phase of all individuals",
                                   "Conventional EM algorithm  (one pass)"});
    }
    order.push_back("END OF RUN NUMBER 1 (");
    EXPECT_TRUE(in_order(doc, order)) << doc;
    EXPECT_EQ(count(doc, "Estimation of gametic phase from multi-locus diploid data"), 2) << doc;
    EXPECT_EQ(count(doc, "Conventional EM algorithm  (one pass)"), 2) << doc;
    // The best phases, the list and the 100 drawn phases.
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(dir.file("unphased.res/PhaseDistribution"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 102);
    EXPECT_TRUE(
        std::filesystem::exists(dir.file("unphased.res/PhaseDistribution/Zephon_Best_Phases.vxp")));
}
