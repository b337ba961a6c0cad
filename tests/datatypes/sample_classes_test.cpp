/*
 * Checks what the DNA, RFLP, microsatellite and standard sample classes have in common and where
 * they part. A sample read as a plain Population is converted to its class, check_data()
 * reconciles its declared size and haplotype count with its entries, and evaluate_polymorphism()
 * compares either haplotypes or, for genotypes of unknown phase, the individuals. The entries of a
 * sample point at haplotype definitions held outside it, so those must outlive the sample.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "support/popgen_samples.h"
#include "support/reports.h"

namespace {

TEST(SampleClasses, FreshSamplesHoldTheirDefaults) {
    PopulDNA dna;
    EXPECT_EQ(dna._transitionWeight, 1.0);
    EXPECT_EQ(dna._transversionWeight, 1.0);
    EXPECT_EQ(dna._deletionWeight, 1.0);
    EXPECT_EQ(dna.transition_weight(), 1.0);
    EXPECT_EQ(dna._gammaA, 0.0);
    EXPECT_EQ(dna._distanceMethod, PAIRWISE_DIFFERENCE);
    EXPECT_EQ(dna._distanceFunction, nullptr);
    EXPECT_EQ(dna.num_ts() + dna.num_tv() + dna.num_subst() + dna.num_del(), 0);
    const std::string codes = "RYMKSWHBVDN";
    // Fatal, because the loop below reads the codes by index and their order counts as well as
    // their number.
    ASSERT_EQ(dna._ambiguityCodes.GetItemsInContainer(), static_cast<int>(codes.size()));
    for (int i = 0; i < static_cast<int>(codes.size()); ++i) {
        EXPECT_EQ(dna._ambiguityCodes[i], codes[static_cast<size_t>(i)]);
    }
    for (const double f : dna._nuclFreq) {
        EXPECT_EQ(f, 0.0);
    }
    EXPECT_TRUE(dna._tsSiteFlags.empty());

    PopulRFLP rflp;
    EXPECT_EQ(rflp._deletionWeight, 1.0);
    EXPECT_EQ(rflp._distanceMethod, RFLP_NUMBER_OF_DIFFERENCES);
    EXPECT_EQ(rflp._numSites, 0);

    PopulMicrosat microsat;
    EXPECT_EQ(microsat._distanceMethod, 1);
    EXPECT_EQ(microsat.pi(), 0.0);
    EXPECT_EQ(microsat._geneDiversityOverLoci, 0.0);
}

// Mended: the four fields of the standard class had no starting value.
TEST(SampleClasses, StandardFieldsStartAtZero) {
    // The two constructors are checked side by side, since each has to give the fields a value:
    // one makes an empty sample, the other converts a Population.
    const auto fresh = std::make_unique<PopulStandard>();
    Population read;
    const auto converted = std::make_unique<PopulStandard>(read);
    for (const PopulStandard* s : {fresh.get(), converted.get()}) {
        EXPECT_EQ(s->_geneDiversityOverLoci, 0.0);
        EXPECT_EQ(s->_sdGeneDiversityOverLoci, 0.0);
        EXPECT_EQ(s->_meanPairwiseDiff, 0.0);
        EXPECT_EQ(s->_sdMeanPairwiseDiff, 0.0);
        EXPECT_EQ(s->pi(), 0.0);
    }
}

// The conversion takes over name, entries and gene count (3 + 2 = 5) whatever the data type, so
// one DNA sample can serve the four classes. No distance matrix comes with it.
TEST(SampleClasses, ASampleReadFromTheProjectBecomesItsClass) {
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    f.add("h1", "ACGT", 3);
    f.add("h2", "ACGA", 2);
    f.sample.pop_name() = my_string("north");
    // Seen through the base class, so that the converting constructors are the ones called below.
    const Population& read = f.sample;

    const PopulDNA dna(read);
    const PopulRFLP rflp(read);
    const PopulMicrosat microsat(read);
    const PopulStandard standard(read);
    for (const PopGenetics* s :
         std::vector<const PopGenetics*>{&dna, &rflp, &microsat, &standard}) {
        EXPECT_STREQ(s->pop_name().c_str(), "north");
        ASSERT_EQ(s->haplo_entries.GetItemsInContainer(), 2);
        EXPECT_EQ(s->haplo_entries[1]->count(), 2);
        // The converted sample refers to the same definition, not to a copy of it. The fixture is
        // declared before the conversions and is therefore destroyed after them.
        EXPECT_EQ(s->haplo_entries[1]->definition(), f.sample.haplo_entries[1]->definition());
        EXPECT_EQ(s->nb_genes(), 5.0);
        EXPECT_EQ(s->get_dist_mat(), nullptr);
    }
    // The DNA defaults hold after the conversion.
    EXPECT_EQ(dna._ambiguityCodes.GetItemsInContainer(), 11);
    EXPECT_EQ(microsat._distanceMethod, 1);
}

// One check of a haplotype list.
struct CheckCase {
    const char* name;
    TDataType type;
    std::vector<std::pair<const char*, int>> entries;
    // Size and count as they stand before the check; size_after and count_after are what it
    // leaves. They differ from these where the check corrects a number.
    double declared_size;
    int declared_count;
    // Sets GenotypicData alone; the gametic phase stays as profile_of() gives it.
    bool phased_genotypes;
    // 1 when the list passes, 0 when something was reported. A number corrected without a report
    // still gives 1, one corrected with a WARNING gives 0.
    int result;
    double size_after;
    int count_after;
    std::vector<ExpectedReport> reports;
};

// Handed out as the base class, so one loop can run the check of each type; the places in the
// expected reports show which class answered.
std::unique_ptr<PopGenetics> sample_of(TDataType type) {
    return empty_typed_sample(type);
}

TEST(SampleClasses, CheckOfTheHaplotypeList) {
    // Declared before the cases, which keep only pointers into these two strings.
    const std::string seq300(300, 'A');
    const std::string seq299(299, 'A');
    // A wrong size is replaced by the sum of the copies: declared 10 against 3 + 5 becomes 8, with
    // a WARNING unless it was 0. A wrong haplotype count is reported but kept, 3 staying 3 for two
    // entries; a count of 0 or phased genotypes take the number of entries silently. An empty list
    // passes with its numbers untouched. Two sequences of the wrong length give one WARNING, not
    // two.
    const std::vector<CheckCase> cases = {
        {"a declared size that differs is corrected",
         DNA,
         {{"ACGT", 3}, {"ACGA", 5}},
         10,
         2,
         false,
         0,
         8,
         2,
         {{"WARNING", "PopulDNA::check_data()", 110}}},
        {"a declared size of 0 takes the sum silently",
         STANDARD,
         {{"1;2", 3}, {"1;3", 5}},
         0,
         2,
         false,
         1,
         8,
         2,
         {}},
        {"a haplotype count of 0 takes the number of entries",
         RFLP,
         {{"0101", 1}, {"0111", 1}},
         2,
         0,
         false,
         1,
         2,
         2,
         {}},
        {"microsatellites: another haplotype count is an error",
         MICROSAT,
         {{"10;12", 1}, {"10;14", 1}},
         2,
         3,
         false,
         0,
         2,
         3,
         {{"ERROR", "PopulMicrosat::check_data()", 111}}},
        {"standard data: another haplotype count is a warning",
         STANDARD,
         {{"1;2", 1}, {"1;3", 1}},
         2,
         3,
         false,
         0,
         2,
         3,
         {{"WARNING", "PopulStandard::check_data()", 111}}},
        {"RFLP: the haplotype count is reported from its own place",
         RFLP,
         {{"0101", 1}},
         1,
         4,
         false,
         0,
         1,
         4,
         {{"WARNING", "PopulRFLP::check_data", 111}}},
        {"phased genotypes take the new haplotype count silently",
         MICROSAT,
         {{"10;12", 1}, {"10;14", 1}},
         2,
         3,
         true,
         1,
         2,
         2,
         {}},
        {"DNA sequences of 300 and 299 sites",
         DNA,
         {{seq300.c_str(), 1}, {seq299.c_str(), 1}, {seq299.c_str(), 1}},
         3,
         3,
         false,
         0,
         3,
         3,
         {{"WARNING", "PopulDNA::check_data()", 161}}},
        {"RFLP haplotypes of different lengths",
         RFLP,
         {{"0101", 1}, {"010", 1}},
         2,
         2,
         false,
         0,
         2,
         2,
         {{"WARNING", "PopulRFLP::check_data()", 139}}},
        {"microsatellite alleles of different lengths are no fault",
         MICROSAT,
         {{"10;12", 1}, {"100;12", 1}},
         2,
         2,
         false,
         1,
         2,
         2,
         {}},
        {"an empty list passes", DNA, {}, 7, 3, false, 1, 7, 3, {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        TAlleleDB db;
        Haplo_DB list;
        std::unique_ptr<PopGenetics> s = sample_of(c.type);
        // Without a separator each character is a locus, so "0101" has four and "010" three. With
        // ';' both "10;12" and "100;12" have two loci, which is why their text lengths may differ.
        s->sample_profile =
            profile_of(c.type, c.type == DNA || c.type == RFLP ? LOCUS_SEPARATOR_NONE : ';');
        s->sample_profile.GenotypicData = c.phased_genotypes ? 1 : 0;
        int k = 0;
        for (const auto& [text, count] : c.entries) {
            auto* def = new HaploDef(my_string(("h" + std::to_string(++k)).c_str()));
            def->set_allele_text(my_string(text));
            // Splits the text into alleles, so it needs both the text and the separator of the
            // profile set before it.
            def->build_haplovect(&db, s->sample_profile.LocusSeparator, 0, 0.0);
            list.add(def);
            // The entry is put straight into the list of the sample, so the size and count fields
            // can be given values that disagree with it.
            s->haplo_entries.Add(new PHaploDef(count, def));
        }
        s->sample_size = c.declared_size;
        s->nb_haplo_entries = c.declared_count;
        EXPECT_EQ(s->check_data(), c.result);
        EXPECT_EQ(s->sample_size, c.size_after);
        EXPECT_EQ(s->nb_haplo_entries, c.count_after);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        s.reset(); // before the definitions and alleles it points at
    }
}

// With genotypic data and unknown phase, the four classes must give the same result from the same
// alleles.
TEST(SampleClasses, UnphasedGenotypesGoToTheGenotypeComparison) {
    settings run;
    auto check = [&](PopGenetics& s) {
        EXPECT_EQ(s.evaluate_polymorphism(run), 1);
        // The two individuals agree at the first locus and differ at the second, hence 0 and 1.
        EXPECT_EQ(s.polym_flags, (std::vector<int>{0, 1}));
        EXPECT_EQ(s.numPolymSites(), 1);
        // Usable-site flags and a reference haplotype are left behind by the comparison of
        // haplotypes; finding neither shows that it did not run.
        EXPECT_TRUE(s._useSite.empty());
        EXPECT_EQ(s._arbitraryHaplotype.allele_text().is_null(), 1);
    };
    // Generic because each fixture is a type of its own, while the check above needs just the base
    // class.
    auto fill = [](auto& f) {
        f.sample.sample_profile.GenotypicData = 1;
        f.sample.sample_profile.GameticPhase = 0;
        f.add_individual({"A", "C"}, {"A", "G"});
        f.add_individual({"A", "C"}, {"A", "C"});
    };
    SampleFixtureOf<PopulDNA> dna(DNA, LOCUS_SEPARATOR_NONE);
    fill(dna);
    check(dna.sample);
    SampleFixtureOf<PopulRFLP> rflp(RFLP, LOCUS_SEPARATOR_NONE);
    fill(rflp);
    check(rflp.sample);
    SampleFixtureOf<PopulMicrosat> microsat(MICROSAT, ';');
    fill(microsat);
    check(microsat.sample);
    SampleFixtureOf<PopulStandard> standard(STANDARD, ';');
    fill(standard);
    check(standard.sample);
}

// The last locus is missing in one copy of three, 0.333 against the allowed 0.3, so it is neither
// used nor polymorphic. The second differs, 12 against 13, and the first is used though it does
// not vary, which leaves 2 usable loci.
TEST(SampleClasses, HaplotypesOfLociAreComparedLocusByLocus) {
    settings run;
    run.AllowedLevelOfMissingData = 0.3;
    SampleFixtureOf<PopulMicrosat> f(MICROSAT, ';');
    f.add("h1", "10;12;14", 2);
    f.add("h2", "10;13;?", 1);
    ASSERT_EQ(f.sample.evaluate_polymorphism(run), 1);
    EXPECT_EQ(f.sample._maxMissingLevel, 0.3);
    EXPECT_EQ(f.sample.polym_flags, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(f.sample._useSite, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(f.sample.nb_usable_loci(), 2);
}

} // namespace
