#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "phase/gp_gibbs_sample.h"
#include "popgen/popgen.h"
#include "support/gibbs_data.h"
#include "support/tempdir.h"

namespace {

// A sample of the statistics layer holding the individuals of `data`, the
// run's result stream and best-phase file in a temporary folder.
struct GibbsRun {
    TempDir dir;
    GibbsData data;
    PopGenetics sample;
    std::fstream result;
    // The run's shared progress counts, put back when the test ends.
    double work_done = settings::work_done();
    double work_to_do = settings::work_to_do();

    explicit GibbsRun(const GibbsLoci& loci) : data(loci) {
        data.sett.GibbsAlphaInitValue = 0.0;
        data.sett.GibbsEpsilonValue = 0.0;
        data.sett.GibbsGamma = 0.0;
        data.sett.GibbsHetSiteInfluenceZone = 5;
        data.short_run(10, 2, 20);
        sample.sample_profile.set_missing_data('?');
        sample.sample_alleles = &data.alleles;
    }
    ~GibbsRun() {
        settings::set_work_done(work_done);
        settings::set_to_do_work(work_to_do);
    }
    GibbsRun(const GibbsRun&) = delete;
    GibbsRun& operator=(const GibbsRun&) = delete;

    // The sample's genotypes are the individuals added so far; runs the
    // estimation with a fresh stream from `seed`.
    int run(long seed, bool phase_output) {
        sample.sample_genotypes = data.phenotypes;
        if (phase_output) {
            data.sett.GibbsOutputGamPhase = 1;
            data.sett.make_phase_outputs(1);
            data.sett.phase_file_name(0) = best_phase_path().c_str();
        }
        result.open(dir.file("result.htm"), std::ios::out | std::ios::trunc);
        data.sett.set_ofs(&result);
        seed_stream(-seed);
        const int status = sample.comp_gam_phase_Gibbs(data.sett);
        result.close();
        data.sett.set_ofs(nullptr);
        return status;
    }
    std::string best_phase_path() const { return dir.file("best.vxp"); }
    std::string section() const { return read_file(dir.file("result.htm")); }
    // The section from its parameters on (the citation before them is the
    // reference table's).
    std::string parameters_on() const {
        const std::string text = section();
        const size_t at = text.find("\nEstimation parameters :");
        return at == std::string::npos ? std::string() : text.substr(at);
    }
    const TGenotSample& sampler() const { return *sample._gibbsSampler; }
};

const GibbsLoci kTwoLociAndOne = {{"A", "a"}, {"B", "b"}, {"C"}};

// Two AB homozygotes, two ab homozygotes, an individual lacking locus 1 and
// a double heterozygote read as Ab / aB with a long name.
void add_golden_individuals(GibbsData& d) {
    d.add("hom_AB_1", {"A", "B", "C"}, {"A", "B", "C"});
    d.add("hom_AB_2", {"A", "B", "C"}, {"A", "B", "C"});
    d.add("hom_ab_1", {"a", "b", "C"}, {"a", "b", "C"});
    d.add("hom_ab_2", {"a", "b", "C"}, {"a", "b", "C"});
    d.add("missing_1", {"A", "?", "C"}, {"A", "?", "C"});
    d.add("double_het_long_name", {"A", "b", "C"}, {"a", "B", "C"});
}

} // namespace

// With alpha and epsilon 0 the double heterozygote has no support for Ab / aB
// (no such gamete elsewhere) and full support for AB / ab: its first update
// puts it there and it never leaves, so every one of the 20 samples holds the
// same configuration for every individual. The haplotypes in order of first
// appearance: AB (4 homozygote copies + 1), ab (4 + 1), A?C (2).
TEST(GibbsResults, GoldenSectionAndBestPhaseFile) {
    GibbsRun r(kTwoLociAndOne);
    add_golden_individuals(r.data);
    ASSERT_EQ(r.run(77, true), 1);

    const std::string head = "\n======================================================="
                             "\nEstimation of gametic phase from multi-locus diploid data"
                             "\nbased on a Gibbs sampling strategy"
                             "\n=======================================================\n\n";
    EXPECT_EQ(r.section().substr(0, head.size()), head);

    // The double heterozygote's gametes come in the order its updates left.
    const TGenotIndividual& d = r.sampler().best_phases()[5];
    const bool ab_first = d.first() == r.sampler().best_phases()[0].first();
    const std::string d1 = ab_first ? "1" : "2";
    const std::string d2 = ab_first ? "2" : "1";
    const std::string t1 = ab_first ? "A B C " : "a b C ";
    const std::string t2 = ab_first ? "a b C " : "A B C ";

    const std::string w20(20, ' ');
    const std::string w11(11, ' ');
    auto row = [&](const std::string& name, const std::string& id1, const std::string& text1,
                   const std::string& id2, const std::string& text2) {
        return std::string(20 - name.size(), ' ') + name + "\t      1.000\t[     " + id1 + "]\t" +
               text1 + "\n" + w20 + "\t" + w11 + "\t[     " + id2 + "]\t" + text2 + "\n";
    };
    const std::string expected =
        "\nEstimation parameters :"
        "\n=======================\n"
        "\n\tBurnin                   : 10"
        "\n\tSampling interval        : 2"
        "\n\tNum. samples             : 20"
        "\n\tAve. prior alpha         : 0.0000"
        "\n\tAve. post alpha          : 0.0000"
        "\n\tEpsilon value            : 0.0000"
        "\n\tHet. site influence zone : 5"
        "\n\tWindow size              : 0"
        "\n\tGamma parameter          : 0.0000\n"
        "\nSample properties :"
        "\n===================\n"
        "\nNum. individuals           : 6"
        "\nNum. ambiguous individuals : 1"
        "\nNum. loci                  : 3"
        "\nNum. polymorphic loci      : 2\n"
        "\nList of estimated haplotype frequencies"
        "\n---------------------------------------\n\n"
        "   [ Hapl. ID]\t Hapl. freq.\tHaplotype definition\n"
        "   ===========\t===========\t====================\n"
        "   [     1]\t           5\tA B C \n"
        "   [     2]\t           5\ta b C \n"
        "   [     3]\t           2\tA ? C \n"
        "\nEstimated gametic phase of all individuals"
        "\n------------------------------------------\n"
        "        Indiv. name\tPhase freq.\t[ Hapl. ID]\tConstituant haplotypes\n"
        "        ===========\t===========\t==========\t======================\n" +
        row("hom_AB_1", "1", "A B C ", "1", "A B C ") +
        row("hom_AB_2", "1", "A B C ", "1", "A B C ") +
        row("hom_ab_1", "2", "a b C ", "2", "a b C ") +
        row("hom_ab_2", "2", "a b C ", "2", "a b C ") +
        row("missing_1", "3", "A ? C ", "3", "A ? C ") +
        row("double_het_long_name", d1, t1, d2, t2) + "\n\n";
    EXPECT_EQ(r.parameters_on(), expected);

    auto file_rows = [&](const std::string& name, const std::string& text1,
                         const std::string& text2) {
        return std::string(20 - name.size(), ' ') + name + "\t          1\t" + text1 + "\n" + w20 +
               "\t" + w11 + "\t" + text2 + "\n";
    };
    EXPECT_EQ(
        read_file(r.best_phase_path()),
        file_rows("hom_AB_1", "A B C ", "A B C ") + file_rows("hom_AB_2", "A B C ", "A B C ") +
            file_rows("hom_ab_1", "a b C ", "a b C ") + file_rows("hom_ab_2", "a b C ", "a b C ") +
            file_rows("missing_1", "A ? C ", "A ? C ") + file_rows("double_het_long_name", t1, t2));

    // The copy counts add up to twice the individuals; the list of
    // phenotypes ended with the call.
    int copies = 0;
    for (const TGamete& h : r.sample._gibbsSampler->estimated_haplotypes()) {
        copies += h.copies();
    }
    EXPECT_EQ(copies, 12);
    EXPECT_EQ(r.sampler().phenotypes(), nullptr);
}

TEST(GibbsResults, ShortNamesKeepTheHeadingWidth) {
    GibbsRun r(kTwoLociAndOne);
    r.data.add("p", {"A", "B", "C"}, {"A", "B", "C"});
    r.data.add("q", {"a", "b", "C"}, {"a", "b", "C"});
    r.data.add("d", {"A", "B", "C"}, {"a", "b", "C"});
    ASSERT_EQ(r.run(5, false), 1);
    const std::string text = r.section();
    EXPECT_NE(text.find("\nIndiv. name\tPhase freq.\t[ Hapl. ID]\t"), std::string::npos);
    EXPECT_NE(text.find("\n          p\t      1.000\t[     1]\tA B C \n"), std::string::npos);
    EXPECT_NE(text.find("\n" + std::string(11, ' ') + "\t" + std::string(11, ' ') + "\t[     1]"),
              std::string::npos);
}

// A phenotype counted three times stands for three individuals of its name.
TEST(GibbsResults, PhenotypesAreExpandedToIndividuals) {
    GibbsRun r(kTwoLociAndOne);
    r.data.add("p", {"A", "B", "C"}, {"A", "B", "C"});
    r.data.phenotypes[0]->set_obs_freq(3.0);
    r.data.add("d", {"A", "B", "C"}, {"a", "b", "C"});
    ASSERT_EQ(r.run(5, false), 1);
    EXPECT_EQ(r.sampler().num_individuals(), 4);
    const std::string text = r.section();
    EXPECT_NE(text.find("\nNum. individuals           : 4"), std::string::npos);
    size_t rows = 0;
    for (size_t at = text.find("          p\t"); at != std::string::npos;
         at = text.find("          p\t", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 3u);
    // The sample's own list is left as it was.
    EXPECT_EQ(r.sample.sample_genotypes.GetItemsInContainer(), 2);
}

TEST(GibbsResults, WithoutAmbiguousIndividualsTheSectionSaysSo) {
    GibbsRun r(kTwoLociAndOne);
    r.data.add("p", {"A", "B", "C"}, {"a", "B", "C"});
    r.data.add("q", {"a", "b", "C"}, {"a", "b", "C"});
    ASSERT_EQ(r.run(5, true), 1);
    const std::string text = r.parameters_on();
    const std::string tail = "\nNum. individuals           : 2"
                             "\nNum. ambiguous individuals : 0"
                             "\nNum. loci                  : 3"
                             "\nNum. polymorphic loci      : 2\n"
                             "\n NO AMBIGUOUS INDIVIDUALS IN THIS SAMPLE, PHASE ESTIMATION "
                             "SKIPPED\n\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Only the sampler's note stands in the best-phase file.
    EXPECT_EQ(read_file(r.best_phase_path()), "#No ambiguous individuals");
}

// Without individuals the sample has no loci either.
TEST(GibbsResults, SampleWithoutIndividuals) {
    GibbsRun r(kTwoLociAndOne);
    ASSERT_EQ(r.run(5, false), 1);
    const std::string text = r.parameters_on();
    EXPECT_NE(text.find("\nNum. individuals           : 0"
                        "\nNum. ambiguous individuals : 0"
                        "\nNum. loci                  : 0"),
              std::string::npos);
    EXPECT_NE(text.find("NO AMBIGUOUS INDIVIDUALS"), std::string::npos);
}

// No sample drawn, whatever number below 1 is asked for: no best phase, no
// section, no haplotype listed.
TEST(GibbsResults, NoSamplesWriteNoSection) {
    for (const int samples : {0, -1, -2147483647}) {
        SCOPED_TRACE(samples);
        GibbsRun r(kTwoLociAndOne);
        add_golden_individuals(r.data);
        r.data.short_run(10, 2, samples);
        ASSERT_EQ(r.run(5, true), 1);
        EXPECT_EQ(r.section(), "");
        EXPECT_FALSE(r.sampler().phases_estimated());
        EXPECT_TRUE(r.sampler().estimated_haplotypes().empty());
        EXPECT_FALSE(std::filesystem::exists(r.best_phase_path()));
    }
}

// The section asked of a sampler that drew no sample lists no haplotype and
// no phase (it has none) and divides by no number of samples.
TEST(GibbsResults, SectionOfASamplerWithoutSamplesSaysNothingWasComputed) {
    GibbsData d(kTwoLociAndOne);
    add_golden_individuals(d);
    d.short_run(10, 2, -1);
    TGenotSample sampler(d.phenotypes, &d.alleles, d.sett, '?');
    seed_stream(-5);
    sampler.performGibbs();
    TempDir dir;
    std::fstream out(dir.file("result.htm"), std::ios::out | std::ios::trunc);
    sampler.writeResults(&out);
    out.close();
    const std::string text = read_file(dir.file("result.htm"));
    EXPECT_NE(text.find("\n\tNum. samples             : -1"
                        "\n\tAve. prior alpha         : 0.0100"
                        "\n\tAve. post alpha          : not computed\n"),
              std::string::npos)
        << text;
    const std::string end = "\nNum. ambiguous individuals : 1"
                            "\nNum. loci                  : 3"
                            "\nNum. polymorphic loci      : 2\n"
                            "\n NO SAMPLE DRAWN, BEST PHASES AND HAPLOTYPES NOT COMPUTED\n\n";
    ASSERT_GE(text.size(), end.size()) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    EXPECT_TRUE(sampler.estimated_haplotypes().empty());
}

TEST(GibbsResults, StopFlagWritesNothingAndKeepsTheSampler) {
    GibbsRun r(kTwoLociAndOne);
    add_golden_individuals(r.data);
    r.data.short_run(1000, 2, 20);
    r.data.sett.set_stop(1);
    EXPECT_EQ(r.run(5, true), 0);
    r.data.sett.set_stop(0);
    EXPECT_EQ(r.section(), "");
    EXPECT_FALSE(std::filesystem::exists(r.best_phase_path()));
    ASSERT_NE(r.sample._gibbsSampler, nullptr);
    EXPECT_EQ(r.sampler().phenotypes(), nullptr);
}

// A second estimation replaces the sampler of the first.
TEST(GibbsResults, NextEstimationReplacesTheSampler) {
    GibbsRun r(kTwoLociAndOne);
    add_golden_individuals(r.data);
    ASSERT_EQ(r.run(5, false), 1);
    r.data.add("extra", {"A", "B", "C"}, {"A", "B", "C"});
    ASSERT_EQ(r.run(6, false), 1);
    EXPECT_EQ(r.sampler().num_individuals(), 7);
    EXPECT_EQ(r.sampler().estimated_haplotypes().size(), 3u);
}
