// The progress line that a run not started silent prints on standard
// output ("<percent>% : <message>"): it ends at 100 % in every run, also
// where an analysis found nothing to do for work that the estimate counted,
// and on its way it grows by small steps where the analyses count their work
// as they go.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace {

// The percentages of the progress lines of a run's standard output, in order.
std::vector<int> percentages(const std::string& out) {
    static const std::regex progress(R"(^(\d+)% : )");
    std::vector<int> found;
    for (const std::string& line : split_lines(out)) {
        std::smatch m;
        if (std::regex_search(line, m, progress)) {
            found.push_back(std::stoi(m[1].str()));
        }
    }
    return found;
}

// Empty when the percentages never go down nor grow by more than `step`
// points from one line to the next; else the first pair that does.
std::string uneven_step(const std::vector<int>& p, int step) {
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i] < p[i - 1] || p[i] - p[i - 1] > step) {
            return std::to_string(p[i - 1]) + "% then " + std::to_string(p[i]) + "%";
        }
    }
    return "";
}

// Two samples of six sequences and one of 10^9 copies, too many for the
// genealogy of the simulations of Tajima's test.
const char* kLargeLast = "[Profile]\n  Title=\"Two small samples and a large one\"\n"
                         "  NbSamples=3\n  DataType=DNA\n  GenotypicData=0\n"
                         "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n  [[Samples]]\n"
                         "    SampleName=\"North\"\n    SampleSize=6\n    SampleData= {\n"
                         "      h1 4 ACGTACGTAA\n      h2 2 ACGTACGTAG\n    }\n"
                         "    SampleName=\"South\"\n    SampleSize=6\n    SampleData= {\n"
                         "      h1 3\n      h3 3 ACCTACGTAA\n    }\n"
                         "    SampleName=\"Large\"\n    SampleSize=1000000000\n"
                         "    SampleData= {\n      h1 600000000\n      h2 400000000\n    }\n";

} // namespace

// EMUseZipper=2 asks for the one-pass EM: the work counted is that of its
// 20 starts, which carry the line to 100 % by small steps (not the zipper's
// work, which the line never reached).
TEST(ProgressLine, OnePassEmOfEMUseZipper2EndsAt100) {
    const TempDir dir;
    const std::filesystem::path examples = std::filesystem::path(VARNEX_SOURCE_DIR) / "examples";
    std::filesystem::copy_file(examples / "unphased/unphased.vxp", dir.file("unphased.vxp"));
    write_file(dir.file("one_pass.vxs"),
               settings_with(read_file((examples / "unphased/zipper.vxs").string()),
                             {{"EMUseZipper", "2"}}));
    const RunResult r = run_in(dir, "varncore35_final", "unphased.vxp one_pass.vxs");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int> p = percentages(r.out);
    ASSERT_FALSE(p.empty()) << r.out;
    EXPECT_EQ(p.back(), 100) << r.out;
    EXPECT_EQ(uneven_step(p, 10), "") << r.out;
    EXPECT_NE(r.out.find("100% : Computing ML haplotype frequencies ..."), std::string::npos)
        << r.out;
    const std::string doc = read_file(dir.file("unphased.res/unphased.htm"));
    EXPECT_NE(doc.find("Conventional EM algorithm  (one pass)"), std::string::npos);
    EXPECT_EQ(doc.find("Zipper version of the EM algorithm"), std::string::npos);
}

// Tajima's test of the large sample runs no simulation: its share of the
// work is done all the same, and the line, at two thirds after the two small
// samples, ends at 100 %.
TEST(ProgressLine, SkippedSimulationsOfALargeSampleEndAt100) {
    const TempDir dir;
    write_file(dir.file("large.vxp"), kLargeLast);
    write_file(dir.file("tajima.vxs"),
               "[Setting for Calculations]\nTaskNumber=64\nXMLOutput=0\nNumSimulFuTest=1000\n"
               "DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n");
    const RunResult r =
        run_limited_in(dir, "varncore35_final", "large.vxp tajima.vxs", RunLimits{300, 2048});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int> p = percentages(r.out);
    ASSERT_FALSE(p.empty()) << r.out;
    EXPECT_EQ(p.back(), 100) << r.out;
    EXPECT_NE(r.out.find("66% : Testing neutrality: Computing Tajima's D ..."), std::string::npos)
        << r.out;
    const std::string doc = read_file(dir.file("large.res/large.htm"));
    EXPECT_NE(doc.find("Tajima's test simulations not run: not enough memory for the genealogy of "
                       "1000000000 gene copies"),
              std::string::npos)
        << doc;
}
