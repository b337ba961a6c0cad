// The result sections and batch lines of the Ewens-Watterson (with Slatkin's
// exact test) and Chakraborty tests. Expected texts are typed from the
// section layouts; the numbers in them are worked out here (configurations
// that leave the draws no choice, Ewens' distribution from exact Stirling
// numbers), and the random results are compared with the exact Ewens
// conditional distribution.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"
#include "runenv/xml.h"
#include "support/captured_log.h"
#include "support/ewens_exact.h"
#include "support/neutrality_samples.h"
#include "support/output_mode.h"
#include "support/random_stream.h"
#include "support/tempdir.h"

namespace {

// The dashed rules of the sections. 62 is the summed column width of the expected table, 10 + 12 +
// 12 + 16 + 12, while the observed table's columns take 38 and its rule is wider. The rule of 60
// closes the messages on impossible tests.
const std::string kRule45(45, '-');
const std::string kRule60(60, '-');
const std::string kRule62(62, '-');

// One run of the tests: the settings, the result section, both batch files
// (switched on while the run lives) and the project file name.
class NeutralityRun {
  public:
    // A run takes over process-wide globals, so it must be built before the test method is called
    // and stay alive until its batch files are read. `draws` may be 0. `merged` selects the layout
    // for merged haplotypes in the Ewens-Watterson section.
    explicit NeutralityRun(int draws, int merged = 0) {
        run.NumIterationsNeutralityTests = draws;
        run.InferHaplotypeDefinitionFromDistanceMatrix = merged;
        run.set_project_file("proj.vxp");
        // The old values are kept before they are overwritten below. When two runs are alive, the
        // later one receives the batch lines, and destruction in reverse order hands the streams
        // back to the earlier one.
        saved_switches_[0] = _EWENS_WATTERSON_;
        saved_switches_[1] = _CHAKRABORTY_;
        saved_streams_[0] = ofs_ewens_watt;
        saved_streams_[1] = ofs_chakra;
        ewens_.open(dir_.file("ewens.sum"));
        chakra_.open(dir_.file("chakra.sum"));
        _EWENS_WATTERSON_ = _CHAKRABORTY_ = 1;
        ofs_ewens_watt = &ewens_;
        ofs_chakra = &chakra_;
        silentVarnex = 1;
        // The flag is cleared and the table asked for again, so a run does not depend on the table
        // an earlier test left behind. EXPECT is used because a constructor cannot hold an ASSERT,
        // which would have to return.
        PopGenetics::_B_num_exist = 0;
        EXPECT_EQ(PopGenetics::get_B_num_mat(), 1);
    }
    // A copy would restore the globals a second time, possibly while another run still needs its
    // own values in them.
    NeutralityRun(const NeutralityRun&) = delete;
    NeutralityRun& operator=(const NeutralityRun&) = delete;
    // The global stream pointers are put back here, before the member streams they point to are
    // destroyed. silentVarnex is not saved: it is left at 0 whatever it was before.
    ~NeutralityRun() {
        _EWENS_WATTERSON_ = saved_switches_[0];
        _CHAKRABORTY_ = saved_switches_[1];
        ofs_ewens_watt = saved_streams_[0];
        ofs_chakra = saved_streams_[1];
        silentVarnex = 0;
    }

    // The file is read while the stream is still open, so text waiting in the buffer has to be
    // flushed first or it would be missing. The result holds everything written since the run
    // began, not just the latest line.
    std::string ewens_batch() {
        ewens_.flush();
        return read_file(dir_.file("ewens.sum"));
    }
    std::string chakra_batch() {
        chakra_.flush();
        return read_file(dir_.file("chakra.sum"));
    }

    settings run;
    std::ostringstream section;

  private:
    // Declared before the streams because members are destroyed in reverse order: both files are
    // closed before the directory object goes.
    TempDir dir_;
    std::ofstream ewens_;
    std::ofstream chakra_;
    // In both arrays index 0 belongs to Ewens-Watterson and index 1 to Chakraborty.
    int saved_switches_[2] = {0, 0};
    std::ofstream* saved_streams_[2] = {nullptr, nullptr};
};

// A number as the tables print it: fixed, `decimals`, right in `width`.
std::string fixed(double v, int width, int decimals) {
    std::ostringstream o;
    // The width is a minimum: 0 adds no padding, which is what the batch lines need, and a longer
    // number is printed whole. fixed(0.375, 12, 5) gives five blanks and 0.37500.
    o << std::fixed << std::showpoint << std::setprecision(decimals) << std::setw(width) << v;
    return o.str();
}

// Streams pad on the left by default, so no alignment flag is needed. Text longer than the width
// is not cut.
std::string right(const std::string& text, int width) {
    std::ostringstream o;
    o << std::setw(width) << text;
    return o.str();
}

std::string right(int v, int width) {
    return right(std::to_string(v), width);
}

// The attribute value is typed as "pop1", so a test that compares sections in XML mode has to give
// its sample that name.
std::string open_tag(const char* name) {
    return std::string(TXmlTag(name, "pop", "pop1").open().c_str()) + "\n";
}
std::string close_tag(const char* name) {
    return std::string(TXmlTag(name).close().c_str()) + "\n";
}

// The observed class table of classes of these counts out of n.
std::string observed_table(const std::vector<int>& counts, int n, bool xml) {
    // Outside XML mode only the two tags drop out; the text between them is the same in both
    // modes.
    std::string t = xml ? open_tag("obsHapFreq") : "";
    t += "\n" + kRule45 + "\nObserved haplotype frequencies\n" + kRule45 + "\n";
    t += right("All.#", 10) + right("Rel. freq.", 12) + right("Abs. Freq.", 16) + "\n" + kRule45 +
         "\n";
    // Rows are numbered from 1 and keep the order given, so the counts must come in the order in
    // which the section prints them, here largest first. For {2, 1, 1} out of 4 the first row is
    // 1, 0.5000000, 2.0000.
    for (size_t i = 0; i < counts.size(); ++i) {
        t += right(static_cast<int>(i) + 1, 10) + fixed(counts[i] / double(n), 12, 7) +
             fixed(counts[i], 16, 4) + "\n";
    }
    t += kRule45 + "\n";
    // The closing tag comes before the Total row, so in XML mode the total stands outside the
    // element.
    t += xml ? close_tag("obsHapFreq") : "";
    // The total is not summed from the rows: it is printed as 1 and n, so the counts passed in
    // must add up to n.
    t += right("Total", 10) + fixed(1.0, 12, 7) + fixed(n, 16, 4) + "\n" + kRule45 + "\n\n";
    return t;
}

// The expected class table when every draw is the same configuration.
std::string fixed_expected_table(const std::vector<int>& counts, int n, bool xml) {
    std::string t = xml ? open_tag("expHapFreq") : "";
    t += "\n" + kRule62 + "\nExpected haplotype frequencies under the infinite-allele model\n" +
         "(Ewens' sampling distribution, Ewens 1972)\n" + kRule62 + "\n";
    t += right("All.#", 10) + right("Rel. freq.", 12) + right("s.d.", 12) +
         right("Abs. Freq.", 16) + right("s.d.", 12) + "\n" + kRule62 + "\n";
    for (size_t i = 0; i < counts.size(); ++i) {
        // With identical draws the mean of each class is its observed count and both standard
        // deviations are zero. Relative values and their s.d. have seven decimals, absolute ones
        // four.
        t += right(static_cast<int>(i) + 1, 10) + fixed(counts[i] / double(n), 12, 7) +
             fixed(0.0, 12, 7) + fixed(counts[i], 16, 4) + fixed(0.0, 12, 4) + "\n";
    }
    t += kRule62 + "\n";
    // Unlike the observed table, this one has no Total row and ends with the tag, or with the rule
    // when there are no tags.
    t += xml ? close_tag("expHapFreq") : "";
    return t;
}

// The rows of the expected class table of a section: mean counts.
std::vector<double> expected_means(const std::string& section) {
    std::vector<double> means;
    // The observed table comes first and also has an "Abs. Freq." heading, but no s.d. column
    // after it. Searching for both headings with the eight blanks between them skips that table.
    // If the expected table is absent, substr throws and the test fails.
    std::istringstream in(section.substr(section.find("Abs. Freq.        s.d.")));
    std::string line;
    std::getline(in, line);
    std::getline(in, line); // the rule
    // Data rows are right-aligned and start with blanks, so a dash in the first place can only be
    // the closing rule.
    while (std::getline(in, line) && line[0] != '-') {
        std::istringstream row(line);
        int index = 0;
        double rel = 0.0;
        double rel_sd = 0.0;
        double mean = 0.0;
        // Only the fourth column is kept. It is printed with four decimals, so the means carry a
        // rounding error of up to 0.00005, far below the tolerances they are compared with.
        row >> index >> rel >> rel_sd >> mean;
        means.push_back(mean);
    }
    return means;
}

// Theta from homozygosity by bisection of the typed expectation.
double theta_of_hom(double hom) {
    // Needs 0 < hom <= 1. The expectation below grows with theta, is 0 at 0 and never less than
    // theta itself, so its root lies between 0 and y and the bracket up to y + 10 holds it. For
    // hom = 0.31111, y is 2.2143 and theta comes out near 1.689.
    const double y = 1.0 / hom - 1.0;
    double lo = 0.0;
    double hi = y + 10.0;
    for (int i = 0; i < 200; ++i) {
        const double m = (lo + hi) / 2.0;
        const double e = m * (1.0 + 2.0 * (1.0 + m) / ((2.0 + m) * (3.0 + m)));
        (e > y ? hi : lo) = m;
    }
    return (lo + hi) / 2.0;
}

// Chakraborty's values for n copies, k alleles, homozygosity hom.
struct Chakraborty {
    // The order of the fields matters, because chakraborty() fills them by position.
    double hom;
    double expected_k;
    double p_exactly;
    double p_k_or_more;
};

Chakraborty chakraborty(int n, int k, double hom) {
    // All three values rest on this one theta, which comes from the homozygosity and not from the
    // number of alleles k.
    const double theta = theta_of_hom(hom);
    // The last value is one minus the probability of fewer than k alleles, so the probability of
    // exactly k is part of it.
    return {hom, expected_alleles(theta, n), static_cast<double>(ewens_p_exactly(k, n, theta)),
            1.0 - static_cast<double>(ewens_p_less(k, n, theta))};
}

// The batch line of sample "pop1" of "proj.vxp": n, k, then the values.
std::string chakraborty_line(int n, int k, Chakraborty const& v) {
    // The line has room for a single haplotype count. After merging it is the number of merged
    // classes, and the original count does not appear.
    return "\"proj.vxp\"\t\"pop1\"\t" + std::to_string(n) + "\t" + std::to_string(k) + "\t" +
           fixed(v.hom, 0, 5) + "\t" + fixed(v.expected_k, 0, 5) + "\t" + fixed(v.p_exactly, 0, 5) +
           "\t" + fixed(v.p_k_or_more, 0, 5) + "\n";
}

// The sample's count of haplotypes before they were merged.
void set_original(PopGenetics& p, int original) {
    p.nb_haplotypes_before_merge = original;
}

} // namespace

// ---------------------------------------------------------------- Ewens-Watterson

TEST(EwensWattersonSection, ForcedConfigurationGivesTheWholeSection) {
    // 4 copies in 3 classes can only be {2, 1, 1}: every draw repeats the
    // observed configuration, so F(exp) = F(obs) = 6/16 and both P = 1.
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "html");
        OutputMode mode(xml);
        NeutralityRun r(10);
        CountedSample s({2, 1, 1});
        // The name is part of the batch line and, in XML mode, of the opening tags, so the
        // comparisons below depend on it.
        s.sample().pop_name() = "pop1";
        MY_TISArrayAsVector<AHaplFreq> classes;
        fill_classes(classes, {2, 1, 1});
        s.sample().EW_neutrality_tests(r.run, r.section, classes);

        const std::string expected =
            "Original haplotype definition was used for the tests\n\n"
            "No. of genes in sample       :" +
            right("4", 12) + "\n" + "No. of haplotypes in sample  :" + right(3, 12) + "\n" +
            "Observed F value             :" + fixed(0.375, 12, 5) + "\n" +
            "Expected F value             :" + fixed(0.375, 12, 5) + "\n" +
            "No. of simulated samples     :" + right(10, 12) + "\n" +
            "Watterson F P.Value          :" + fixed(1.0, 12, 5) + "\n" +
            "Slatkin's Exact P.Value      :" + fixed(1.0, 12, 5) + "\n" +
            observed_table({2, 1, 1}, 4, xml) + fixed_expected_table({2, 1, 1}, 4, xml);
        // The draws need no seed here: whichever random numbers come up, the text is the same.
        EXPECT_EQ(r.section.str(), expected);
        EXPECT_EQ(r.ewens_batch(),
                  "\"proj.vxp\"\t\"pop1\"\t4\t3\t0.37500\t0.37500\t1.00000\t1.00000\n");
        // Exact comparison is possible because 0.375 and 1 have exact binary forms and averaging
        // ten equal values of 0.375 returns the same number.
        EXPECT_EQ(s.sample().obs_F(), 0.375);
        EXPECT_EQ(s.sample().exp_F(), 0.375);
        EXPECT_EQ(s.sample().p_homoz_test(), 1.0);
        EXPECT_EQ(s.sample().p_exact_neutr_tst(), 1.0);
        // The statistic is minus the sum of the logs of the class sizes: -(ln 2 + ln 1 + ln 1).
        // The tolerance only allows for rounding in the logarithm.
        EXPECT_NEAR(s.sample()._exactTestStatistic, -std::log(2.0), 1e-15);
    }
}

TEST(EwensWattersonSection, RelativeFrequenciesPrintAsCounts) {
    // The same classes given as relative frequencies give the same section.
    OutputMode mode(false);
    // Both runs are alive during both calls, so the batch lines all go to the files of
    // relative_run. Only the sections, which each run keeps for itself, are compared.
    NeutralityRun counts_run(10);
    NeutralityRun relative_run(10);
    CountedSample s({2, 1, 1});
    s.sample().pop_name() = "pop1";
    MY_TISArrayAsVector<AHaplFreq> counts;
    fill_classes(counts, {2, 1, 1});
    MY_TISArrayAsVector<AHaplFreq> relative;
    fill_classes(relative, {0.5, 0.25, 0.25});
    s.sample().EW_neutrality_tests(counts_run.run, counts_run.section, counts);
    s.sample().EW_neutrality_tests(relative_run.run, relative_run.section, relative);
    EXPECT_EQ(relative_run.section.str(), counts_run.section.str());
    // Equality alone would also hold if both sections printed relative values in the count column,
    // so the table with the counts 2, 1, 1 is looked for as well.
    EXPECT_NE(relative_run.section.str().find(observed_table({2, 1, 1}, 4, false)),
              std::string::npos);
}

TEST(EwensWattersonSection, MergedHaplotypesShowTheOriginalCount) {
    // 5 copies in 4 classes can only be {2, 1, 1, 1}: F = 7/25.
    struct Case {
        // With genotypic data the original count is left out of both the section and the batch
        // line: the batch starts with 5 copies and 4 classes instead of 5 copies, 5 originals and
        // 4 classes.
        int genotypic;
        std::string counts_text;
        std::string batch_counts;
    };
    for (const Case& c :
         {Case{0, "No. of original haplotypes in sample  :" + right(5, 12) + "\n", "5\t5\t4\t"},
          Case{1, "", "5\t4\t"}}) {
        SCOPED_TRACE(c.genotypic);
        OutputMode mode(false);
        NeutralityRun r(3, 1);
        // The sample holds five single haplotypes while the classes passed below have two of them
        // merged, so the results must come from the classes: F = (4 + 1 + 1 + 1) / 25 = 0.28,
        // where the unmerged sample would give 0.2.
        CountedSample s({1, 1, 1, 1, 1});
        s.sample().pop_name() = "pop1";
        s.sample().sample_profile.GenotypicData = c.genotypic;
        set_original(s.sample(), 5);
        MY_TISArrayAsVector<AHaplFreq> classes;
        fill_classes(classes, {2, 1, 1, 1});
        s.sample().EW_neutrality_tests(r.run, r.section, classes);
        const std::string head = "Haplotype real differences were checked before tests\n\n"
                                 "No. of genes in sample                :" +
                                 right("5", 12) + "\n" + c.counts_text +
                                 "No. of different haplotypes in sample :" + right(4, 12) + "\n" +
                                 "Observed F value             :" + fixed(0.28, 12, 5) + "\n";
        // Only the start of the section is compared, up to the observed F, since this is where the
        // merged layout has its own heading and labels.
        EXPECT_EQ(r.section.str().substr(0, head.size()), head);
        EXPECT_EQ(r.ewens_batch(), "\"proj.vxp\"\t\"pop1\"\t" + c.batch_counts +
                                       "0.28000\t0.28000\t1.00000\t1.00000\n");
    }
}

TEST(EwensWattersonSection, RandomResultsFollowEwensConditionalDistribution) {
    // 6 copies in 3 classes: {4,1,1} with probability 0.4, {3,2,1} 8/15,
    // {2,2,2} 1/15 (Ewens: n!/(|s(6,3)| prod c^m_c m_c!), |s(6,3)| = 225).
    // Observed {3,2,1}: F = 14/36 and E = -ln 6; F and E are at most these
    // for {3,2,1} and {2,2,2}: both P = 0.6. E(F) = 0.4 x 18/36 +
    // 8/15 x 14/36 + 1/15 x 12/36; the mean class sizes are 10/3, 1.6 and
    // 16/15.
    OutputMode mode(false);
    // With 10000 draws the standard error is about 0.005 for P, 0.0006 for the mean F and 0.006
    // for the largest class. The tolerances are about five times that or more, so a change of seed
    // should seldom break the test, while fewer draws would call for wider limits.
    NeutralityRun r(10000);
    // Seeded after the run is built and directly before the call, so that nothing in between can
    // use up random numbers.
    seed_stream(-31415);
    CountedSample s({3, 2, 1});
    s.sample().pop_name() = "pop1";
    MY_TISArrayAsVector<AHaplFreq> classes;
    fill_classes(classes, {3, 2, 1});
    s.sample().EW_neutrality_tests(r.run, r.section, classes);
    const double expected_f = 0.4 * 0.5 + 8.0 / 15.0 * 14.0 / 36.0 + 1.0 / 15.0 * 12.0 / 36.0;
    EXPECT_NEAR(s.sample().exp_F(), expected_f, 0.003);
    EXPECT_NEAR(s.sample().p_homoz_test(), 0.6, 0.025);
    EXPECT_NEAR(s.sample().p_exact_neutr_tst(), 0.6, 0.025);
    // No tolerance is needed, because both P count the same draws. The class sizes multiply to 4,
    // 6 and 8, so E ranks the configurations in the same order as F. A draw equal to the observed
    // one must count as "at most" in both tests.
    EXPECT_EQ(s.sample().p_homoz_test(), s.sample().p_exact_neutr_tst()); // same configurations
    const std::vector<double> means = expected_means(r.section.str());
    // ASSERT stops the test here, since the lines below would index past the end of a shorter
    // vector.
    ASSERT_EQ(means.size(), 3u);
    EXPECT_NEAR(means[0], 10.0 / 3.0, 0.03);
    EXPECT_NEAR(means[1], 1.6, 0.03);
    EXPECT_NEAR(means[2], 16.0 / 15.0, 0.03);

    // The seed reproduces the section and its batch line.
    NeutralityRun again(10000);
    // The stream has moved on during the first call and must be set back to the same seed. The new
    // run has its own batch file, so each file holds one line and the two can be compared
    // directly.
    seed_stream(-31415);
    s.sample().EW_neutrality_tests(again.run, again.section, classes);
    EXPECT_EQ(again.section.str(), r.section.str());
    EXPECT_EQ(again.ewens_batch(), r.ewens_batch());
}

TEST(EwensWattersonSection, ExactStatisticHasNoClassCountFactorial) {
    // Observed {4,1,1}: E = -ln 4 is the largest of the three
    // configurations, so every draw counts and P = 1 (with a factor m_c!
    // in the statistic {2,2,2} would rank above it and P would be 0.4 + 1/15).
    OutputMode mode(false);
    NeutralityRun r(500);
    // P does not depend on the seed: no configuration of 6 copies in 3 classes exceeds the
    // observed F of 18/36 or the observed E.
    seed_stream(-99);
    CountedSample s({4, 1, 1});
    MY_TISArrayAsVector<AHaplFreq> classes;
    fill_classes(classes, {4, 1, 1});
    s.sample().EW_neutrality_tests(r.run, r.section, classes);
    EXPECT_EQ(s.sample().p_exact_neutr_tst(), 1.0);
    EXPECT_EQ(s.sample().p_homoz_test(), 1.0);
    EXPECT_NEAR(s.sample()._exactTestStatistic, -std::log(4.0), 1e-15);
}

TEST(EwensWattersonSection, ImpossibleTests) {
    struct Case {
        const char* name;
        // The sample as it was drawn and the classes handed to the test are given separately,
        // since merging can make them differ: {3, 4} becomes the single class of 7.
        std::vector<int> counts;
        std::vector<double> classes;
        int merged;
        std::string section;
        std::string batch;
    };
    const std::string all_different_text =
        "\nThe test is impossible because all gene copies are different\n" + kRule60 + "\n\n";
    const std::string one_allele_text =
        "\nThe test is impossible because there is only one allele in \nthe sample\n" + kRule60 +
        "\n\n";
    // The spacing of the original-count line differs between the two merged messages and is typed
    // out in each case. The last case has 4999 + 1 + 1 = 5001 copies, one over the limit, and is
    // the only one that writes a section text but no batch line.
    const Case cases[] = {
        {"all different", std::vector<int>(10, 1), std::vector<double>(10, 1.0), 0,
         "No. of genes in sample   : 10\nNo. of alleles in sample : 10\n" + all_different_text,
         "\"proj.vxp\"\t\"pop1\"\t10\t10\tEwens-Watterson test is impossible because all gene "
         "copies are different\n"},
        {"all different, merged", std::vector<int>(4, 1), std::vector<double>(4, 1.0), 1,
         "No. of genes in sample   : 4\nNo. of original alleles in sample      :6\n"
         "No. of alleles in sample : 4\n" +
             all_different_text,
         "\"proj.vxp\"\t\"pop1\"\t4\t6\t4\tEwens-Watterson test is impossible because all gene "
         "copies are different\n"},
        {"one allele",
         {7},
         {7.0},
         0,
         "No. of genes in sample   : 7\nNo. of alleles in sample : 1\n" + one_allele_text,
         "\"proj.vxp\"\t\"pop1\"\t7\t1\tEwens-Watterson test is impossible because there is only "
         "one allele in the sample\n"},
        {"one allele, merged",
         {3, 4},
         {7.0},
         1,
         "No. of genes in sample   : 7\nNo. of original alleles in sample   :6\n"
         "No. of alleles in sample : 1\n" +
             one_allele_text,
         "\"proj.vxp\"\t\"pop1\"\t7\t6\t1\tEwens-Watterson test is impossible because there is "
         "only one allele in the sample\n"},
        {"too many genes",
         {5001 - 2, 1, 1},
         {4999.0, 1.0, 1.0},
         0,
         "No. of genes in sample   : 5001\nNo. of alleles in sample : 3\n"
         "\nThe test is impossible because the number of genes is bigger than 5000\n or the "
         "number of Alleles is bigger than 1000 .\n" +
             kRule60 + "\n\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputMode mode(false);
        NeutralityRun r(100, c.merged);
        CountedSample s(c.counts);
        s.sample().pop_name() = "pop1";
        // The count is set in all cases, including those without merging, which shows that it is
        // printed only when the merged setting is on. Six differs from every true count here, so
        // it cannot be mistaken for one of them.
        set_original(s.sample(), 6);
        MY_TISArrayAsVector<AHaplFreq> classes;
        fill_classes(classes, c.classes);
        s.sample().EW_neutrality_tests(r.run, r.section, classes);
        EXPECT_EQ(r.section.str(), c.section);
        EXPECT_EQ(r.ewens_batch(), c.batch);
        // -1 marks a result that was not computed. It lies outside the range of F and of P, so it
        // cannot be confused with a real value.
        EXPECT_EQ(s.sample().exp_F(), -1.0);
        EXPECT_EQ(s.sample().p_homoz_test(), -1.0);
        EXPECT_EQ(s.sample().p_exact_neutr_tst(), -1.0);
    }
}

TEST(EwensWattersonSection, NoDrawsShowTheObservedValuesAlone) {
    // Observed {3, 2, 1} of 6 copies: F = (9 + 4 + 1) / 36. Without draws the
    // counts, F and the observed classes stand, the section and the log say
    // why nothing else is shown, and the batch line ends after F.
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "html");
        OutputMode mode(xml);
        // The log has to be captured before the test method runs, because the reason is looked for
        // there as well as in the section.
        CapturedLog log;
        NeutralityRun r(0);
        CountedSample s({3, 2, 1});
        s.sample().pop_name() = "pop1";
        MY_TISArrayAsVector<AHaplFreq> classes;
        fill_classes(classes, {3, 2, 1});
        s.sample().EW_neutrality_tests(r.run, r.section, classes);
        const std::string why = "Expected F value and P-values not computed: no random sample "
                                "was drawn (NumIterationsNeutralityTests is 0)";
        EXPECT_EQ(r.section.str(),
                  "Original haplotype definition was used for the tests\n\n"
                  "No. of genes in sample       :" +
                      right("6", 12) + "\n" + "No. of haplotypes in sample  :" + right(3, 12) +
                      "\n" + "Observed F value             :" + fixed(14.0 / 36.0, 12, 5) + "\n" +
                      "No. of simulated samples     :" + right(0, 12) + "\n\n" + why + "\n" +
                      observed_table({3, 2, 1}, 6, xml));
        EXPECT_EQ(r.ewens_batch(), "\"proj.vxp\"\t\"pop1\"\t6\t3\t0.38889\n");
        // The log carries the same sentence as the section, set in by two tabs.
        EXPECT_TRUE(has_line(log, "\t\t" + why)) << log.text();
        // 14/36 has no exact binary form, so a difference of a few units in the last place is
        // allowed, unlike the exact 0.375 of the forced configuration.
        EXPECT_DOUBLE_EQ(s.sample().obs_F(), 14.0 / 36.0);
        EXPECT_EQ(s.sample().exp_F(), -1.0);
        EXPECT_EQ(s.sample().p_homoz_test(), -1.0);
        EXPECT_EQ(s.sample().p_exact_neutr_tst(), -1.0);
    }
}

TEST(EwensWattersonSection, StoppedDrawsNoResults) {
    NeutralityRun r(100);
    // The stop is set before the call. A stopped run writes nothing at all, not even the observed
    // values that a run with zero draws still shows.
    r.run.set_stop(1);
    CountedSample s({3, 2, 1});
    MY_TISArrayAsVector<AHaplFreq> classes;
    fill_classes(classes, {3, 2, 1});
    s.sample().EW_neutrality_tests(r.run, r.section, classes);
    EXPECT_EQ(r.section.str(), "");
    EXPECT_EQ(r.ewens_batch(), "");
    EXPECT_EQ(s.sample().exp_F(), -1.0);
    EXPECT_EQ(s.sample().p_homoz_test(), -1.0);
    EXPECT_EQ(s.sample().p_exact_neutr_tst(), -1.0);
}

TEST(EwensWattersonSection, BeyondTheTableOnlyTheMessage) {
    // 4995 copies in 20 haplotypes, from the 200 x 80 table: the table cannot
    // grow to 5005 copies. The message alone: no result block, no batch
    // values, the fields as they were.
    OutputMode mode(false);
    NeutralityRun r(100);
    // 19 x 250 + 245 = 4995 copies, just under the limit of 5000. The sample therefore passes the
    // size check behind the "too many genes" message and fails later, at the table, with a
    // different text.
    std::vector<int> counts(19, 250);
    counts.push_back(245);
    CountedSample s(counts);
    MY_TISArrayAsVector<AHaplFreq> classes;
    fill_classes(classes, std::vector<double>(counts.begin(), counts.end()));
    s.sample().EW_neutrality_tests(r.run, r.section, classes);
    EXPECT_EQ(r.section.str(),
              "Watterson F-test of selective neutrality is not possible with more than 1000 "
              "alleles or \nwith more than 5000 gene copies\n");
    EXPECT_EQ(r.ewens_batch(), "");
    // The flag is left at 0 after the failed attempt; the next NeutralityRun asks for the table
    // anew.
    EXPECT_EQ(PopGenetics::_B_num_exist, 0);
    EXPECT_EQ(s.sample().exp_F(), -1.0);
    EXPECT_EQ(s.sample().p_homoz_test(), -1.0);
    EXPECT_EQ(s.sample().p_exact_neutr_tst(), -1.0);

    // Chakraborty's test refuses the sample in both forms.
    s.sample()._thetaH = 0.25;
    std::ostringstream list_form;
    s.sample().Chakraborty_neutr_test(r.run, list_form);
    EXPECT_EQ(list_form.str(), "Chakraborty neutrality test not possible with more than 1000 "
                               "alleles or\nmore than 5000 gene copy.\n\n");
    std::ostringstream class_form;
    s.sample().Chakraborty_neutr_test(r.run, class_form, classes);
    // The two forms word the refusal differently: the list form ends with a full stop and a blank
    // line, the class form with a single line break, so each has its own expected text.
    EXPECT_EQ(class_form.str(), "Chakraborty neutrality test not possible with more than 1000 "
                                "alleles or \nwith more than 5000 gene copies\n");
    EXPECT_EQ(r.chakra_batch(), "");
    EXPECT_EQ(s.sample().thetaH(), 0.25);
}

// ---------------------------------------------------------------- Chakraborty

TEST(ChakrabortySection, HaplotypeListAgainstExactEwensProbabilities) {
    // Zero draws are enough, because this test computes its probabilities from the Ewens
    // distribution instead of simulating samples.
    NeutralityRun r(0);
    CountedSample s({5, 3, 2});
    s.sample().pop_name() = "pop1";
    s.sample().Chakraborty_neutr_test(r.run, r.section);
    // Homozygosity 1 - (10/9)(1 - 0.38).
    const Chakraborty v = chakraborty(10, 3, 1.0 - 6.2 / 9.0);
    // The number of genes is printed here with five decimals, as 10.00000, while the
    // Ewens-Watterson section prints a whole number.
    const std::string expected =
        "No. of genes in sample       :" + fixed(10.0, 12, 5) + "\n" +
        "No. of alleles in sample (k) :" + right(3, 12) + "\n" +
        "Observed Homozygosity        :" + fixed(v.hom, 12, 5) + "\n" +
        "Exp. No. of alleles          :" + fixed(v.expected_k, 12, 5) + "\n" +
        "P(exactly k alleles)         :" + fixed(v.p_exactly, 12, 5) + "\n" +
        "P(k or more alleles)         :" + fixed(v.p_k_or_more, 12, 5) + "\n\n";
    EXPECT_EQ(r.section.str(), expected);
    EXPECT_EQ(r.chakra_batch(), chakraborty_line(10, 3, v));
    // The list form stores P in two places, and both are checked. The section shows only five
    // decimals, so the stored values are held to a closer limit.
    EXPECT_NEAR(s.sample().p_chakrab_test(), v.p_k_or_more, 1e-6);
    EXPECT_NEAR(s.sample()._pChakraborty, v.p_k_or_more, 1e-6);
}

TEST(ChakrabortySection, MergedClassesAgainstExactEwensProbabilities) {
    // The merged setting is 0 in this run, yet the merged heading is expected: in this test the
    // layout follows from calling the form that takes classes.
    NeutralityRun r(0);
    CountedSample s({3, 2, 2, 1, 1, 1});
    s.sample().pop_name() = "pop1";
    set_original(s.sample(), 6);
    MY_TISArrayAsVector<AHaplFreq> classes;
    fill_classes(classes, {5, 3, 2});
    s.sample().Chakraborty_neutr_test(r.run, r.section, classes);
    // Six haplotypes of 3 + 2 + 2 + 1 + 1 + 1 = 10 copies are merged into {5, 3, 2}, so the
    // expected values equal those of the list test. Values based on the unmerged sample would have
    // k = 6 and a lower homozygosity.
    const Chakraborty v = chakraborty(10, 3, 1.0 - 6.2 / 9.0);
    const std::string expected =
        "Haplotype real differences were checked before tests\n\n"
        "No. of genes in sample                    :" +
        fixed(10.0, 12, 5) + "\n" + "No. of original haplotypes in sample      :" + right(6, 12) +
        "\n" + "No. of different haplotypes in sample (k) :" + right(3, 12) + "\n" +
        "Obs. Homozygosity                         :" + fixed(v.hom, 12, 5) + "\n" +
        "Exp. No. of alleles                       :" + fixed(v.expected_k, 12, 5) + "\n" +
        "P(exactly k alleles)                      :" + fixed(v.p_exactly, 12, 5) + "\n" +
        "P(k or more alleles)                      :" + fixed(v.p_k_or_more, 12, 5) + "\n\n";
    EXPECT_EQ(r.section.str(), expected);
    EXPECT_EQ(r.chakra_batch(), chakraborty_line(10, 3, v));
    EXPECT_NEAR(s.sample()._pChakraborty, v.p_k_or_more, 1e-6);
    EXPECT_EQ(s.sample().p_chakrab_test(), -1.0); // the class form stores only the latest P
}

TEST(ChakrabortySection, RefusedSamples) {
    const std::string warning = "Warning: Chakraborty's test of selective neutrality cannot be "
                                "performed \nwhen there is a single haplotype in the sample. "
                                "Skipping task...\n\n";
    const std::string all_different = "No. of genes in sample   : 10\nNo. of alleles in sample : "
                                      "10\n\nThe test is impossible because all gene copies are "
                                      "different\n\n";
    {
        SCOPED_TRACE("one haplotype");
        CapturedLog log;
        NeutralityRun r(0);
        CountedSample s({8});
        s.sample().Chakraborty_neutr_test(r.run, r.section);
        MY_TISArrayAsVector<AHaplFreq> one;
        fill_classes(one, {8});
        s.sample().Chakraborty_neutr_test(r.run, r.section, one);
        // Both forms wrote to the same section, one after the other, so the text must appear twice
        // and be the same from each.
        EXPECT_EQ(r.section.str(), warning + warning);
        // In the log each line of the warning is set in by two tabs, so the section text cannot be
        // reused here. The count of 2 is one entry per call.
        EXPECT_EQ(log.count("\t\tWarning: Chakraborty's test of selective neutrality cannot be "
                            "performed \n\t\twhen there is a single haplotype in the sample. "
                            "Skipping task...\n\n"),
                  2);
        EXPECT_EQ(r.chakra_batch(), "");
    }
    {
        SCOPED_TRACE("all different");
        NeutralityRun r(0);
        CountedSample s(std::vector<int>(10, 1));
        s.sample().Chakraborty_neutr_test(r.run, r.section);
        MY_TISArrayAsVector<AHaplFreq> ten;
        fill_classes(ten, std::vector<double>(10, 1.0));
        s.sample().Chakraborty_neutr_test(r.run, r.section, ten);
        EXPECT_EQ(r.section.str(), all_different + all_different);
        EXPECT_EQ(r.chakra_batch(), "");
    }
    {
        SCOPED_TRACE("class form: size before all different");
        NeutralityRun r(0);
        // This sample meets two grounds for refusal: all copies differ, and 1001 alleles exceed
        // the limit of 1000. The message shows which check comes first; the number of copies is
        // well within 5000.
        CountedSample s(std::vector<int>(1001, 1)); // 1001 copies in 1001 classes
        MY_TISArrayAsVector<AHaplFreq> classes;
        fill_classes(classes, std::vector<double>(1001, 1.0));
        s.sample().Chakraborty_neutr_test(r.run, r.section, classes);
        EXPECT_EQ(r.section.str(), "Chakraborty neutrality test not possible with more than 1000 "
                                   "alleles or \nwith more than 5000 gene copies\n");
    }
}
