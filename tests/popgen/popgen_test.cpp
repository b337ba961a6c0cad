/*
 * Exercises the starting state, accessors and shared tables of PopGenetics, the ordering and
 * replicate statistics of AHaplFreq, and two free functions. Many tests write a field directly and
 * read it back through an accessor, or the other way round, so that both are shown to use the same
 * storage. BMat, _B_num_exist and globalSubstPolymSites are static and outlive a single test, so
 * the tests that use them put them into a known state first. For AHaplFreq the order of calls
 * matters: copy numbers are summed with +=, and calc_mean_freq then converts those sums in place.
 */
#include "popgen/popgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runenv/settings.h"

namespace {

// One field of a fresh sample and the value it must hold.
struct FreshValue {
    const char* field;
    // Takes a non-const sample because the rows mix plain fields with accessors, some of which
    // return writable references. The double result lets counts, flags and estimates share one
    // table.
    std::function<double(PopGenetics&)> read;
    // Compared with EXPECT_EQ, without tolerance, which suits the 0 and -1 used here because both
    // are exact in a double.
    double expected;
};

TEST(PopGenetics, AFreshSampleHoldsTheNotComputedValues) {
    // The P values start at -1, which no probability can take, so a real P of 0 stays distinct
    // from one not yet computed. Fields expected to be 0 give no such signal.
    const std::vector<FreshValue> rows = {
        {"numPolymSites", [](PopGenetics& p) { return p.numPolymSites(); }, 0.0},
        {"tajimaD", [](PopGenetics& p) { return p.tajimaD(); }, 0.0},
        {"pTajimaD", [](PopGenetics& p) { return p.pTajimaD(); }, -1.0},
        {"fusFS", [](PopGenetics& p) { return p.fusFS(); }, 0.0},
        {"pFusFS", [](PopGenetics& p) { return p.pFusFS(); }, -1.0},
        {"sampleF", [](PopGenetics& p) { return p._sampleF; }, 0.0},
        {"thetaK", [](PopGenetics& p) { return p.thetaK(); }, -1.0},
        {"thetaKInf", [](PopGenetics& p) { return p.thetaKInf(); }, -1.0},
        {"thetaKSup", [](PopGenetics& p) { return p.thetaKSup(); }, -1.0},
        {"thetaS", [](PopGenetics& p) { return p.thetaS(); }, -1.0},
        {"sdThetaS", [](PopGenetics& p) { return p.sdThetaS(); }, -1.0},
        {"thetaH", [](PopGenetics& p) { return p.thetaH(); }, -1.0},
        {"sdThetaH", [](PopGenetics& p) { return p.sdThetaH(); }, -1.0},
        {"thetaPi", [](PopGenetics& p) { return p.thetaPi(); }, -1.0},
        {"sdthetaPi", [](PopGenetics& p) { return p.sdthetaPi(); }, -1.0},
        {"sample_homozygosity", [](PopGenetics& p) { return p.sample_homozygosity(); }, -1.0},
        {"heterozygosity", [](PopGenetics& p) { return p.heterozygosity(); }, -1.0},
        {"sd_sample_heterozygosity", [](PopGenetics& p) { return p.sd_sample_heterozygosity(); },
         0.0},
        {"p_exact_neutr_tst", [](PopGenetics& p) { return p.p_exact_neutr_tst(); }, -1.0},
        {"obs_F", [](PopGenetics& p) { return p.obs_F(); }, -1.0},
        {"exp_F", [](PopGenetics& p) { return p.exp_F(); }, -1.0},
        {"p_homoz_test", [](PopGenetics& p) { return p.p_homoz_test(); }, -1.0},
        {"p_chakrab_test", [](PopGenetics& p) { return p.p_chakrab_test(); }, -1.0},
        {"exactTestStatistic", [](PopGenetics& p) { return p._exactTestStatistic; }, 0.0},
        {"maxMissingLevel", [](PopGenetics& p) { return p._maxMissingLevel; }, 0.0},
        {"nb_usable_loci", [](PopGenetics& p) { return p.nb_usable_loci(); }, 0.0},
        {"usableSite(0)", [](PopGenetics& p) { return p.usableSite(0); }, 0.0},
        {"num_loci", [](PopGenetics& p) { return p.num_loci(); }, 0.0},
        {"max_mismatch", [](PopGenetics& p) { return p.max_mismatch(); }, 0.0},
        {"exp_max_mismatch", [](PopGenetics& p) { return p.exp_max_mismatch(); }, 0.0},
        {"numMutations", [](PopGenetics& p) { return p._numMutations; }, 0.0},
        {"pi", [](PopGenetics& p) { return p.pi(); }, 0.0},
        {"sdPi", [](PopGenetics& p) { return p._sdPi; }, 0.0},
        {"mismatchMean", [](PopGenetics& p) { return p._mismatchMean; }, 0.0},
        {"mismatchVariance", [](PopGenetics& p) { return p._mismatchVariance; }, 0.0},
        {"mismatchTheta0", [](PopGenetics& p) { return p._mismatchTheta0; }, 0.0},
        {"mismatchTau", [](PopGenetics& p) { return p._mismatchTau; }, 0.0},
        {"raggedness", [](PopGenetics& p) { return p._raggedness; }, 0.0},
        {"mismatchChi2", [](PopGenetics& p) { return p._mismatchChi2; }, 0.0},
        {"mismatchChi2P", [](PopGenetics& p) { return p._mismatchChi2P; }, -1.0},
        {"mismatchChi2Df", [](PopGenetics& p) { return p._mismatchChi2Df; }, 0.0},
        {"meanExpHet", [](PopGenetics& p) { return p._meanExpHet; }, 0.0},
        {"sdGeneCopies", [](PopGenetics& p) { return p._sdGeneCopies; }, 0.0},
        {"meanModGarzaWilliamson", [](PopGenetics& p) { return p._meanModGarzaWilliamson; }, 0.0},
        {"expNumAlleles", [](PopGenetics& p) { return p._expNumAlleles; }, 0.0},
        {"pChakraborty", [](PopGenetics& p) { return p._pChakraborty; }, -1.0},
        {"sudden fit 18", [](PopGenetics& p) { return p._suddenExpansionFit[18]; }, 0.0},
        {"spatial fit 0", [](PopGenetics& p) { return p._spatialExpansionFit[0]; }, 0.0},
        {"numPrivateSubstSites", [](PopGenetics& p) { return p._numPrivateSubstSites; }, 0.0},
        {"nb_genes", [](PopGenetics& p) { return p.nb_genes(); }, 0.0},
    };
    // One sample serves all the rows, so a reader added to the table must not change what a later
    // row reads.
    PopGenetics sample;
    for (const FreshValue& row : rows) {
        // All rows fail at this same statement, so the field name is what tells them apart in the
        // output.
        EXPECT_EQ(row.read(sample), row.expected) << row.field;
    }
    EXPECT_EQ(sample.get_dist_mat(), nullptr);
    EXPECT_EQ(sample.use_site(), nullptr);
    EXPECT_TRUE(sample._missDataPerLocus.empty());
    EXPECT_TRUE(sample._obsMismatch.empty());
    EXPECT_TRUE(sample._expMismatch.empty());
    EXPECT_EQ(sample._gibbsSampler, nullptr);
    EXPECT_EQ(sample.getGeneTree().sample_size(), 0);
    EXPECT_EQ(sample._arbitraryHaplotype.nb_loci(), 0);
    // Either a null text or one of length zero counts as empty. The null test comes first so that
    // length() is asked only of a text that exists.
    EXPECT_TRUE(sample._arbitraryHaplotype.allele_text().is_null() ||
                sample._arbitraryHaplotype.allele_text().length() == 0);
    // Pointers avoid copying the containers, and the braced list compiles only while all four have
    // the same type.
    for (const auto* v : {&sample._locusGeneCopies, &sample._locusNumAlleles,
                          &sample._locusAllelicRange, &sample._locusMinAlleleSize}) {
        EXPECT_EQ(v->GetItemsInContainer(), 0);
        EXPECT_EQ(v->growth_step(), 10);
    }
    // The generic sample part starts empty too.
    EXPECT_EQ(sample.pop_index(), -1);
    EXPECT_TRUE(sample.hw_table.empty());
    EXPECT_TRUE(sample.polym_flags.empty());
}

TEST(PopGenetics, InitializeGivesBackTheStartingValuesAndDropsTheWorkTable) {
    PopGenetics sample;
    // The values set here differ from the starting ones (0 for D, -1 for the P value), so a field
    // that initialize() skipped would show up below.
    sample._tajimaD = 2.5;
    sample._pFusFS = 0.01;
    sample._locusExpHet.Add(0.5);
    sample.hw_table.assign(3, std::vector<int>(3, 1));
    // Written as the field and read back below through nb_genes(), so the reset has to reach the
    // storage behind that accessor.
    sample.sample_size = 12;
    sample.initialize();
    EXPECT_EQ(sample.tajimaD(), 0.0);
    EXPECT_EQ(sample.pFusFS(), -1.0);
    EXPECT_EQ(sample._locusExpHet.GetItemsInContainer(), 0);
    EXPECT_TRUE(sample.hw_table.empty());
    EXPECT_EQ(sample.nb_genes(), 0.0);
}

TEST(PopGenetics, ReferenceAccessorsWriteTheFields) {
    PopGenetics sample;
    sample.theta_hom() = 1.5;
    sample.sample_heterozygosity() = 0.4;
    sample.sd_sample_heterozygosity() = 0.1;
    sample.p_chakrab_test() = 0.3;
    sample.nb_genes() = 20;
    // Written through theta_hom() and read through thetaH(): the two names must lead to one field,
    // not to a copy.
    EXPECT_EQ(sample.thetaH(), 1.5);
    EXPECT_EQ(sample.heterozygosity(), 0.4);
    EXPECT_EQ(sample._sdHeterozygosity, 0.1);
    EXPECT_EQ(sample._pChakrabTest, 0.3);
    EXPECT_EQ(sample.sample_size, 20.0);
}

TEST(PopGenetics, NumberOfLociIsTakenFromTheFirstEntryAndCached) {
    TAlleleDB db;
    Haplo_DB list;
    PopGenetics sample;
    EXPECT_EQ(sample.num_loci(), 0); // no entries: 0, asked again next time
    auto* def = new HaploDef(my_string("h1"));
    def->set_allele_text(my_string("ACGT"));
    // With no separator each character is a locus, so ACGT gives the 4 expected below. The vector
    // is built before the sample is asked for its number of loci.
    def->build_haplovect(&db, LOCUS_SEPARATOR_NONE, 0, 0.0);
    list.add(def);
    sample.haplo_entries.Add(new PHaploDef(3, def));
    EXPECT_EQ(sample.num_loci(), 4);
    // With the entries gone there is nothing left to count, so a 4 after this can come only from
    // the stored value. The earlier 0 was not stored, or the count after adding the entry would
    // still have been 0.
    sample.haplo_entries.Flush();
    EXPECT_EQ(sample.num_loci(), 4); // cached
}

TEST(PopGenetics, UsableSitesFollowTheFlags) {
    PopGenetics sample;
    sample._useSite = {1, 0, 1};
    // A fresh sample returns null here; once flags are present the accessor must give a pointer.
    ASSERT_NE(sample.use_site(), nullptr);
    EXPECT_EQ(sample.usableSite(0), 1);
    EXPECT_EQ(sample.usableSite(1), 0);
    EXPECT_EQ(sample.usableSite(2), 1);
    sample._missDataPerLocus = {0.25, 0.5};
    EXPECT_EQ(sample.missDataForLocus(1), 0.5);
}

TEST(PopGenetics, VirtualSlotsOfThisLayerDoNothing) {
    PopGenetics sample;
    settings run;
    // The call goes through the base type, as from code that knows only Population. It has no
    // result to compare, so the test merely requires that it returns.
    Population& generic = sample;
    generic.test_methods(run);
    EXPECT_EQ(sample.check_data(), 0);
    // A null matrix is accepted because this layer computes nothing and just reports 0.
    EXPECT_EQ(sample.compute_distance_matrix(nullptr, &run, 0), 0);
    EXPECT_EQ(sample.evaluate_polymorphism(run), 0);
}

TEST(PopGenetics, TheEwensTableIsMadeOnceAndShrunkAfterAPass) {
    // Clearing the flag forces the next demand to build the table, whatever size an earlier test
    // left behind.
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    EXPECT_EQ(PopGenetics::_B_num_exist, 1);
    EXPECT_EQ(PopGenetics::BMat.nb_genes(), 200);
    EXPECT_EQ(PopGenetics::BMat.nb_alleles(), 80);
    // The bracket has to come to 3, so B(2,2) and B(2,1) together make 1.5.
    EXPECT_DOUBLE_EQ(PopGenetics::BMat(3, 2), 1.0); // (2 B(2,2) + 2 B(2,1)) / 3

    // A second demand leaves a table that exists as it stands.
    ASSERT_EQ(PopGenetics::BMat.re_allocate_matrix(30, 7), 1);
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    EXPECT_EQ(PopGenetics::BMat.nb_genes(), 30);

    PopGenetics sample;
    // Called on one sample, yet it shrinks the static table that all samples share.
    sample.clean_bnum();
    EXPECT_EQ(PopGenetics::BMat.nb_genes(), 5);
    EXPECT_EQ(PopGenetics::BMat.nb_alleles(), 5);
    // The flag says only that a table exists, not that it is large enough. Code that needs more
    // than 5 x 5 must check the dimensions itself.
    EXPECT_EQ(PopGenetics::_B_num_exist, 1);
    EXPECT_EQ(PopGenetics::get_B_num_mat(), 1);
    EXPECT_EQ(PopGenetics::BMat.nb_genes(), 5); // its users grow it again
}

TEST(PopGenetics, SharedTablesStartEmpty) {
    EXPECT_EQ(PopGenetics::globalSubstPolymSites.growth_step(), 100);
    // The table is static, so it is emptied before use to make indexes 0 and 1 refer to the items
    // added here, and emptied again at the end for later tests.
    PopGenetics::globalSubstPolymSites.Flush();
    PopGenetics::globalSubstPolymSites.Add(true);
    PopGenetics::globalSubstPolymSites.Add(false);
    EXPECT_EQ(PopGenetics::globalSubstPolymSites[0], 1);
    EXPECT_EQ(PopGenetics::globalSubstPolymSites[1], 0);
    PopGenetics::globalSubstPolymSites.Flush();
}

TEST(AHaplFreq, ClassesAreKeptMostFrequentFirstEqualOnesInInsertionOrder) {
    MY_TISArrayAsVector<AHaplFreq> classes(3, 0);
    auto* first = new AHaplFreq();
    // Frequencies are set before the objects are added, because the order is read back below with
    // no sorting call in between.
    first->set_frequencies(0.2);
    auto* middle = new AHaplFreq();
    middle->set_frequencies(0.5);
    auto* last = new AHaplFreq();
    last->set_frequencies(0.2);
    classes.Add(first);
    classes.Add(middle);
    classes.Add(last);
    ASSERT_EQ(classes.GetItemsInContainer(), 3);
    // Pointers are compared, not frequencies, since first and last both hold 0.2 and only their
    // identity shows that insertion order was kept.
    EXPECT_EQ(classes[0], middle);
    EXPECT_EQ(classes[1], first);
    EXPECT_EQ(classes[2], last);
    EXPECT_DOUBLE_EQ(middle->sq_frequency(), 0.25);
}

// The sums of a class's copy numbers over replicates, as the tests
// accumulate them.
AHaplFreq replicate_sums(const std::vector<int>& copies) {
    AHaplFreq sum;
    for (int c : copies) {
        // An object made from c carries c and its square, and += adds both. For 2, 4, 6 this gives
        // 12 and 4 + 16 + 36 = 56.
        sum += AHaplFreq(c);
    }
    return sum;
}

// A class's copy numbers over replicates and what calc_mean_freq makes of
// them, worked by hand.
struct ReplicateCase {
    const char* name;
    std::vector<int> copies;
    // Equals the length of copies in every row; it is the divisor of the mean, and one less is the
    // divisor of the variance.
    int replicates;
    int sample_size;
    // After calc_mean_freq the first two are the mean and s.d. divided by the sample size, so
    // sq_frequency no longer holds a square: with mean 4, s.d. 2 and size 10 they are 0.4 and 0.2.
    double frequency, sq_frequency, mean, sd;
};

TEST(AHaplFreq, MeansOverReplicatesAgainstHandSums) {
    // The other rows cover the edges. One replicate would divide by 0 in the variance, and 0 is
    // expected instead. Copies 3, 3, 3 give 27 - 81 / 3 = 0. With sample size 0 even the mean,
    // which would be 8 / 2 = 4, is reported as 0.
    const std::vector<ReplicateCase> cases = {
        // Sum 12, squares 56: mean 4, s.d. sqrt((56 - 144 / 3) / 2) = 2.
        {"three replicates", {2, 4, 6}, 3, 10, 0.4, 0.2, 4.0, 2.0},
        {"one replicate: s.d. 0", {5}, 1, 20, 0.25, 0.0, 5.0, 0.0},
        {"equal copy numbers: s.d. exactly 0", {3, 3, 3}, 3, 9, 1.0 / 3.0, 0.0, 3.0, 0.0},
        {"sample size 0: four zeros", {7, 1}, 2, 0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const ReplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        AHaplFreq sum = replicate_sums(c.copies);
        sum.calc_mean_freq(c.replicates, c.sample_size);
        EXPECT_DOUBLE_EQ(sum.frequency(), c.frequency);
        EXPECT_DOUBLE_EQ(sum.sq_frequency(), c.sq_frequency);
        EXPECT_DOUBLE_EQ(sum.mean(), c.mean);
        EXPECT_DOUBLE_EQ(sum.sd(), c.sd);
    }
}

TEST(AHaplFreq, AddingSumsFrequenciesAndSquaresOnly) {
    AHaplFreq sum = replicate_sums({2, 4, 6});
    EXPECT_EQ(sum.frequency(), 12.0);
    EXPECT_EQ(sum.sq_frequency(), 56.0);
    sum.calc_mean_freq(3, 10);
    // Adding after the conversion lands on converted values: 0.4 + 1 = 1.4 and 0.2 + 1 = 1.2,
    // while mean and s.d. stay as they were. Replicates must therefore all be summed before
    // calc_mean_freq is called.
    sum += AHaplFreq(1);
    EXPECT_DOUBLE_EQ(sum.frequency(), 1.4);
    EXPECT_DOUBLE_EQ(sum.sq_frequency(), 1.2);
    EXPECT_DOUBLE_EQ(sum.mean(), 4.0);
    EXPECT_DOUBLE_EQ(sum.sd(), 2.0);
}

TEST(AHaplFreq, PrintsOneFixedLine) {
    AHaplFreq sum = replicate_sums({2, 4, 6});
    sum.calc_mean_freq(3, 10);
    std::ostringstream os;
    // The stream is set to scientific and left-aligned first, to show that the operator imposes
    // its own fixed, right-aligned layout. The second object was never converted, so its mean and
    // s.d. print as 0.
    os << std::scientific << std::left << sum << AHaplFreq(1);
    EXPECT_EQ(os.str(), "   0.4000000   0.2000000          4.0000      2.0000\n"
                        "   1.0000000   1.0000000          0.0000      0.0000\n");
}

TEST(PopGeneticsFunctions, ExpectedThetaOfHomozygosity) {
    EXPECT_EQ(E_theta_Hom(0.0), 0.0);
    // 1 (1 + 2 x 2 / (3 x 4)) = 4/3, the same form as the case below.
    EXPECT_DOUBLE_EQ(E_theta_Hom(1.0), 4.0 / 3.0);
    // 2 (1 + 2 x 3 / (4 x 5)) = 2.6
    EXPECT_DOUBLE_EQ(E_theta_Hom(2.0), 2.6);
}

TEST(PopGeneticsFunctions, AmbiguityCodes) {
    // The letters expected to give 1 are the IUPAC codes that stand for more than one base. The
    // text must be exactly one capital letter: n, AN, NN and the empty text all give 0, as do
    // plain bases, the gap and the question mark.
    const std::vector<std::pair<const char*, int>> cases = {
        {"N", 1}, {"R", 1}, {"Y", 1}, {"M", 1}, {"K", 1},  {"S", 1}, {"W", 1},
        {"H", 1}, {"B", 1}, {"V", 1}, {"D", 1}, {"A", 0},  {"C", 0}, {"G", 0},
        {"T", 0}, {"n", 0}, {"-", 0}, {"?", 0}, {"AN", 0}, {"", 0},  {"NN", 0},
    };
    for (const auto& [text, expected] : cases) {
        // The quotes keep the row with the empty text recognisable in a failure message.
        EXPECT_EQ(isAmbiguous(my_string(text)), expected) << "\"" << text << "\"";
    }
}

} // namespace
