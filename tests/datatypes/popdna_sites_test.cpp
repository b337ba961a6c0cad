#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

using DnaFixture = SampleFixtureOf<PopulDNA>;

// The comparison codes of every pair of states, typed from the table of
// nucleotide differences: 1 transition, 2 transversion, 3 indel, 4 certain
// substitution of unknown kind, 0 otherwise. Rows and columns in the order
// of `states`.
const std::string states = "ACGTRYKMSWBDHVN-01";
const std::vector<std::string> codes = {
    // ACGTRYKMSWBDHVN-01
    "021202404040000300", // A
    "202120400404000300", // C
    "120202040400400300", // G
    "212020044000040300", // T
    "020202000000000300", // R
    "202020000000000300", // Y
    "440000040000000300", // K
    "004400400000000300", // M
    "400400000400000300", // S
    "044000004000000300", // W
    "400000000000000300", // B
    "040000000000000300", // D
    "004000000000000300", // H
    "000400000000000300", // V
    "000000000000000300", // N
    "333333333333333033", // -
    "000000000000000304", // 0
    "000000000000000340", // 1
};

TEST(NucleotideComparison, EveryPairOfTheEighteenStates) {
    PopulDNA dna;
    ASSERT_EQ(codes.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        for (size_t j = 0; j < states.size(); ++j) {
            SCOPED_TRACE(std::string(1, states[i]) + " against " + states[j]);
            const int expected = codes[i][j] - '0';
            EXPECT_EQ(codes[j][i] - '0', expected) << "the typed table is symmetric";
            EXPECT_EQ(dna.compare_nucleotides(states[i], states[j]), expected);
        }
    }
}

TEST(NucleotideComparison, OtherCharactersShowNoDifference) {
    PopulDNA dna;
    EXPECT_EQ(dna.compare_nucleotides('a', 'g'), 0);
    EXPECT_EQ(dna.compare_nucleotides('c', 't'), 0);
    EXPECT_EQ(dna.compare_nucleotides('a', 'A'), 0);
    EXPECT_EQ(dna.compare_nucleotides('A', '?'), 0);
    EXPECT_EQ(dna.compare_nucleotides('-', 'x'), 0);
}

// One DNA sample compared with its reference.
struct SiteCase {
    const char* name;
    std::vector<std::pair<const char*, int>> haplotypes;
    double transition_weight;
    double transversion_weight;
    double deletion_weight;
    const char* reference;
    int ts, ts_sites, tv, tv_sites, subst, subst_sites, del, del_sites;
    int polymorphic;
    int usable;
    int num_sites;
};

TEST(DnaSiteComparison, CountsOfTheSites) {
    const std::vector<SiteCase> cases = {
        {"two transition sites",
         {{"ACGT", 1}, {"GCGT", 1}, {"ACAT", 1}},
         1,
         1,
         1,
         "ACGT",
         2,
         2,
         0,
         0,
         2,
         2,
         0,
         0,
         2,
         4,
         4},
        // Against A, C and T are two transversions; between them lies the
        // transition C/T, so the site has a transition as under a reference
        // C or T.
        {"three states at one site: one transversion and one transition",
         {{"A", 1}, {"C", 1}, {"T", 1}},
         1,
         1,
         1,
         "A",
         1,
         1,
         1,
         1,
         2,
         1,
         0,
         0,
         1,
         1,
         1},
        {"a transition weight of 0: a transition-only site is not polymorphic",
         {{"AC", 1}, {"GC", 1}},
         0,
         1,
         1,
         "AC",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         2,
         2},
        {"an ambiguity difference is a substitution site",
         {{"AC", 1}, {"KC", 1}},
         1,
         1,
         1,
         "AC",
         0,
         0,
         0,
         0,
         1,
         1,
         0,
         0,
         1,
         2,
         2},
        {"both substitution weights 0 ignore ambiguity differences too",
         {{"AC", 1}, {"KC", 1}},
         0,
         0,
         1,
         "AC",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         2,
         2},
        {"the reference skips N and takes A; the site is a transition site",
         {{"N", 1}, {"A", 1}, {"G", 1}},
         1,
         1,
         1,
         "A",
         1,
         1,
         0,
         0,
         1,
         1,
         0,
         0,
         1,
         1,
         1},
        {"a transition and a transversion at one site",
         {{"A", 1}, {"G", 1}, {"C", 1}},
         1,
         1,
         1,
         "A",
         1,
         1,
         1,
         1,
         2,
         1,
         0,
         0,
         1,
         1,
         1},
        {"an indel site", {{"A-", 1}, {"AA", 1}}, 1, 1, 1, "AA", 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2},
        {"an indel site does not count with a deletion weight of 0",
         {{"A-", 1}, {"AA", 1}},
         1,
         1,
         0,
         "AA",
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         2,
         2},
        {"a column of gaps is taken back",
         {{"A-", 1}, {"C-", 1}},
         1,
         1,
         1,
         "A-",
         0,
         0,
         1,
         1,
         1,
         1,
         0,
         0,
         1,
         1,
         1},
        {"a site missing everywhere is not usable",
         {{"A?", 1}, {"C?", 1}},
         1,
         1,
         1,
         "A?",
         0,
         0,
         1,
         1,
         1,
         1,
         0,
         0,
         1,
         1,
         2},
        // Site 3 holds a gap, A and C: against A or C the gap is an indel
        // and the other base a transversion, so the site is one indel site
        // and one substitution site (S = 1); sites 1, 2, 4 and 5 hold one
        // base each.
        {"a gap beside two bases: an indel site and a substitution site",
         {{"AC-GT", 2}, {"ACAGT", 2}, {"ACCGT", 2}},
         1,
         1,
         1,
         "ACAGT",
         0,
         0,
         1,
         1,
         1,
         1,
         1,
         1,
         1,
         5,
         5},
        {"a gap beside two bases with a deletion weight of 0: the transition counts",
         {{"-", 1}, {"A", 1}, {"G", 1}},
         1,
         1,
         0,
         "A",
         1,
         1,
         0,
         0,
         1,
         1,
         0,
         0,
         1,
         1,
         1},
        // A/G and C/T: two transitions, joined by one transversion.
        {"four bases at one site: two transitions and one transversion",
         {{"A", 1}, {"C", 1}, {"G", 1}, {"T", 1}},
         1,
         1,
         1,
         "A",
         2,
         1,
         1,
         1,
         3,
         1,
         0,
         0,
         1,
         1,
         1},
        {"four bases with a transversion weight of 0: the two transitions count",
         {{"A", 1}, {"C", 1}, {"G", 1}, {"T", 1}},
         1,
         0,
         1,
         "A",
         2,
         1,
         0,
         0,
         2,
         1,
         0,
         0,
         1,
         1,
         1},
        {"three bases with a transversion weight of 0: the transition counts",
         {{"A", 1}, {"C", 1}, {"G", 1}},
         1,
         0,
         1,
         "A",
         1,
         1,
         0,
         0,
         1,
         1,
         0,
         0,
         1,
         1,
         1},
        {"a gap, a base and a code: against the base, an indel and a transversion",
         {{"-", 1}, {"Y", 1}, {"A", 1}},
         1,
         1,
         1,
         "A",
         0,
         0,
         1,
         1,
         1,
         1,
         1,
         1,
         1,
         1,
         1},
        {"no base at the site: the gap is the reference, R and Y are indels",
         {{"R", 1}, {"-", 1}, {"Y", 1}},
         1,
         1,
         1,
         "-",
         0,
         0,
         0,
         0,
         0,
         0,
         1,
         1,
         1,
         1,
         1},
    };
    for (const SiteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are those of the site states, whatever the order of
        // the lines: every order of the haplotypes is evaluated, and the
        // reference is checked in the order given.
        std::vector<std::size_t> order(c.haplotypes.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        do {
            std::string listed;
            for (const std::size_t i : order) {
                listed += std::string(" ") + c.haplotypes[i].first;
            }
            SCOPED_TRACE("lines:" + listed);
            CapturedLog log;
            PopGenetics::globalSubstPolymSites.Flush();
            DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
            for (const std::size_t i : order) {
                const auto& [text, count] = c.haplotypes[i];
                f.add(("h" + std::to_string(i + 1)).c_str(), text, count);
            }
            f.sample.set_transition_weight(c.transition_weight);
            f.sample.set_transversion_weight(c.transversion_weight);
            f.sample.set_deletion_weight(c.deletion_weight);
            settings run;
            run.AllowedLevelOfMissingData = 0.05;
            ASSERT_EQ(f.sample.evaluate_polymorphism(run), 1);
            if (std::is_sorted(order.begin(), order.end())) {
                EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), c.reference);
            }
            EXPECT_STREQ(f.sample._arbitraryHaplotype.name().c_str(),
                         "Arbitrary reference haplotype");
            EXPECT_EQ(f.sample.num_ts(), c.ts);
            EXPECT_EQ(f.sample.num_ts_s(), c.ts_sites);
            EXPECT_EQ(f.sample.num_tv(), c.tv);
            EXPECT_EQ(f.sample.num_tv_s(), c.tv_sites);
            EXPECT_EQ(f.sample.num_subst(), c.subst);
            EXPECT_EQ(f.sample.num_subst_s(), c.subst_sites);
            EXPECT_EQ(f.sample.numSegrSites(), c.subst_sites);
            EXPECT_EQ(f.sample.num_del(), c.del);
            EXPECT_EQ(f.sample.num_del_s(), c.del_sites);
            EXPECT_EQ(f.sample.numPolymSites(), c.polymorphic);
            EXPECT_EQ(f.sample.nb_usable_loci(), c.usable);
            EXPECT_EQ(f.sample._numSites, c.num_sites);
            EXPECT_EQ(compare_reports(log, {}), "");
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(DnaSiteComparison, FlagsAndFractionsPerSite) {
    PopGenetics::globalSubstPolymSites.Flush();
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    // Site 0 transition, 1 transversions A/C/T, 2 indel, 3 unknown kind,
    // 4 missing in one copy of four, 5 a gap column.
    f.add("h1", "AAAAA-", 2);
    f.add("h2", "GCAKA-", 1);
    f.add("h3", "AT-A?-", 1);
    f.sample._maxMissingLevel = 0.2;
    ASSERT_EQ(f.sample.build_arbitrary_haplotype(), 1);
    ASSERT_EQ(f.sample.compare_DNA_sequences(), 1);
    EXPECT_EQ(f.sample._tsSiteFlags, (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.sample._tvSiteFlags, (std::vector<int>{0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(f.sample._indelSiteFlags, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(f.sample._otherSubstSiteFlags, (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(f.sample._useSite, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    EXPECT_DOUBLE_EQ(f.sample.missDataForLocus(4), 0.25);
    EXPECT_EQ(f.sample.polym_flags, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    // The gap column was usable during the comparison and then taken back.
    EXPECT_EQ(f.sample.nb_usable_loci(), 4);
    EXPECT_EQ(f.sample._numSites, 5);
    ASSERT_EQ(PopGenetics::globalSubstPolymSites.GetItemsInContainer(), 6);
    const std::vector<int> flagged = {1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(PopGenetics::globalSubstPolymSites[i], flagged[static_cast<size_t>(i)]) << i;
    }
}

TEST(DnaSiteComparison, SeparatorColumnsAreNoSites) {
    PopGenetics::globalSubstPolymSites.Flush();
    DnaFixture f(DNA, '/');
    f.add("h1", "A/C", 1);
    f.add("h2", "G/C", 1);
    settings run;
    ASSERT_EQ(f.sample.evaluate_polymorphism(run), 1);
    EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "A/C");
    EXPECT_EQ(f.sample._useSite, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(f.sample._numSites, 2);
    EXPECT_EQ(f.sample.nb_usable_loci(), 2);
    EXPECT_EQ(f.sample.num_ts(), 1);
}

TEST(DnaSiteComparison, TheReferenceIsBuiltOnce) {
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.add("h1", "?RA", 1);
    f.add("h2", "?AG", 1);
    ASSERT_EQ(f.sample.build_arbitrary_haplotype(), 1);
    // Site 0 missing everywhere; site 1 R skipped for A; site 2 first A.
    EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "?AA");
    f.sample.haplo_entries[0]->definition()->set_allele_text(my_string("CCC"));
    ASSERT_EQ(f.sample.build_arbitrary_haplotype(), 1);
    EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "?AA");
}

TEST(DnaSiteComparison, TheReferenceTakesABaseThenAGapThenAnotherState) {
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    // Per site: a base listed last still wins over a gap and a code; a gap
    // over codes; a base over a letter of no nucleotide state; the first
    // other state where there is neither base nor gap; missing data; a
    // binary state over a gap.
    f.add("h1", "-RXX?0", 1);
    f.add("h2", "R-YR?-", 1);
    f.add("h3", "CNG??1", 1);
    ASSERT_EQ(f.sample.build_arbitrary_haplotype(), 1);
    EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "C-GX?0");
}

TEST(DnaSiteComparison, AnAmbiguityCodeServesWhenNoPlainStateIsThere) {
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.add("h1", "?", 1);
    f.add("h2", "Y", 1);
    f.add("h3", "N", 1);
    ASSERT_EQ(f.sample.build_arbitrary_haplotype(), 1);
    EXPECT_STREQ(f.sample._arbitraryHaplotype.allele_text().c_str(), "Y");
}

TEST(DnaSiteComparison, WithoutHaplotypesThereIsNoReference) {
    DnaFixture f(DNA, LOCUS_SEPARATOR_NONE);
    settings run;
    EXPECT_EQ(f.sample.build_arbitrary_haplotype(), 0);
    EXPECT_EQ(f.sample.compare_DNA_sequences(), 0);
    EXPECT_EQ(f.sample.evaluate_polymorphism(run), 0);
}

// Mended: a shorter sequence used to be read past its end by the reference
// and the comparison; its missing sites now read as missing data.
TEST(DnaSiteComparison, SitesPastTheEndOfAShorterSequenceAreMissing) {
    PopGenetics::globalSubstPolymSites.Flush();
    CapturedLog log;
    DnaFixture shorter(DNA, LOCUS_SEPARATOR_NONE);
    shorter.add("h1", "ACGTA", 1);
    shorter.add("h2", "GC", 1);
    shorter.add("h3", "ACAT", 2);
    DnaFixture padded(DNA, LOCUS_SEPARATOR_NONE);
    padded.add("h1", "ACGTA", 1);
    padded.add("h2", "GC???", 1);
    padded.add("h3", "ACAT?", 2);
    settings run;
    run.AllowedLevelOfMissingData = 0.5;
    EXPECT_EQ(shorter.sample.check_data(), 0);
    ASSERT_EQ(shorter.sample.evaluate_polymorphism(run), 1);
    ASSERT_EQ(padded.sample.evaluate_polymorphism(run), 1);
    EXPECT_EQ(shorter.sample._useSite, padded.sample._useSite);
    EXPECT_EQ(shorter.sample._missDataPerLocus, padded.sample._missDataPerLocus);
    EXPECT_EQ(shorter.sample.polym_flags, padded.sample.polym_flags);
    EXPECT_EQ(shorter.sample.num_ts(), padded.sample.num_ts());
    EXPECT_EQ(shorter.sample.num_ts(), 2);
    EXPECT_EQ(shorter.sample.nb_usable_loci(), 4);
    EXPECT_EQ(compare_reports(log, {{"WARNING", "PopulDNA::check_data()", 161}}), "");

    // A reference from a first sequence shorter than the others: the sample
    // has the first sequence's sites.
    DnaFixture first_short(DNA, LOCUS_SEPARATOR_NONE);
    first_short.add("h1", "AC", 1);
    first_short.add("h2", "GCTT", 1);
    ASSERT_EQ(first_short.sample.evaluate_polymorphism(run), 1);
    EXPECT_STREQ(first_short.sample._arbitraryHaplotype.allele_text().c_str(), "AC");
    EXPECT_EQ(first_short.sample._useSite.size(), 2U);
}

// Mended: a longer sample emptied the project's flags of substitution sites
// and lost those set by earlier samples; they now grow and keep them.
TEST(DnaSiteComparison, TheProjectFlagsGrowAndKeepEarlierSites) {
    PopGenetics::globalSubstPolymSites.Flush();
    settings run;
    DnaFixture first(DNA, LOCUS_SEPARATOR_NONE);
    first.add("h1", "AA", 1);
    first.add("h2", "AG", 1);
    ASSERT_EQ(first.sample.evaluate_polymorphism(run), 1);
    DnaFixture second(DNA, LOCUS_SEPARATOR_NONE);
    second.add("h1", "AAAA", 1);
    second.add("h2", "AAAC", 1);
    ASSERT_EQ(second.sample.evaluate_polymorphism(run), 1);
    MY_TArrayAsVector<char>& flags = PopGenetics::globalSubstPolymSites;
    ASSERT_EQ(flags.GetItemsInContainer(), 4);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[3], 1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[2], 0);
}

} // namespace
