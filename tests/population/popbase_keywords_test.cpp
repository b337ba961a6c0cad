// The keyword-form readers of a sample's data: haplotype entries and
// individuals read as a character stream, their counts, the end of the data
// and every refusal with its report.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "population/popbase.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"

namespace {

// Function names expected in the reports. The tests call read_genetic_data(), so these names also
// pin which reader it went through: the haplotype entries reader when GenotypicData is 0, the
// individuals reader when it is 1.
const char* const kGametic = "Population::read_gametic_data()";
const char* const kGenotypic = "Population::read_genotypic_data()";
// Values of the profile's Frequency: kAbs takes the counts as written, kRel multiplies them by the
// sample size, so 0.5 of 10 becomes 5.
constexpr int kAbs = 0;
constexpr int kRel = 1;

// A sample as the keyword-form samples reader hands it over.
Population sample_of(TDataType type, int genotypic, int frequency, double size) {
    ProfileSettings profile = profile_of(type, LOCUS_SEPARATOR_NONE);
    profile.GenotypicData = genotypic;
    profile.Frequency = frequency;
    Population p(my_string("North"), 0, profile);
    // The size must be set before the read: relative counts are scaled by it, and the sum of the
    // data is checked against it. A read that ends at a brace then leaves its own count of gene
    // copies here.
    p.sample_size = size;
    return p;
}

using Entries = std::vector<std::pair<std::string, int>>;

// Copies the entries in reading order and keeps repeats, so a haplotype given on two lines shows
// up twice rather than as one summed entry.
Entries entries_of(const Population& p) {
    Entries out;
    for (const PHaploDef* e : p.haplo_entries) {
        out.emplace_back(e->name().c_str(), e->count());
    }
    return out;
}

// The individuals of a genotypic sample: "name count copy0|copy1".
std::vector<std::string> individuals_of(Population& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.sample_genotypes.GetItemsInContainer(); ++i) {
        TPhenotype* ind = p.sample_genotypes[i];
        std::ostringstream s;
        // The texts are written raw against the bar, so a blank left at the end of copy 0 or the
        // start of copy 1 would show up in the comparison.
        s << ind->name() << " " << ind->obs_count() << " " << ind->allele_text(0) << "|"
          << ind->allele_text(1);
        out.push_back(s.str());
    }
    return out;
}

} // namespace

// ---------------------------------------------------------- haplotype entries

TEST(KeywordSampleData, HaplotypeEntriesEndAtTheBraceLeftForTheCaller) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, 0, kAbs, 6.0);
    // The third entry gives no data, which is accepted because h1 is already defined by the first.
    // The text after the brace belongs to the caller and must stay unread.
    std::istringstream in("  h1 3 ACGT # first\n\n# a comment line\n  h2\t1 ACGA\n"
                          "  h1 2\n}\nSampleName=\"next\"");
    ASSERT_EQ(p.read_genetic_data(in, list, 0), 1);
    EXPECT_EQ(entries_of(p), (Entries{{"h1", 3}, {"h2", 1}, {"h1", 2}}));
    EXPECT_EQ(p.sample_size, 6.0);
    EXPECT_DOUBLE_EQ(p.inv_sample_size, 1.0 / 6.0);
    EXPECT_EQ(p.nb_haplo_entries, 3);
    // The brace is seen but not consumed, so the caller can still find the end of the block
    // itself.
    EXPECT_EQ(in.peek(), '}');
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.find_by_name("h1")->allele_text(), "ACGT");
    // The list holds one definition per name and sums over the entries: 3 + 2 = 5 for h1, though
    // the sample keeps two entries for it.
    EXPECT_EQ(list.find_by_name("h1")->total_count(), 5);
    EXPECT_EQ(compare_reports(log, {}), "");
}

// After a successful read the sample size is the sum of the counts obtained, even where it differs
// from the size given. A sum that does not match gives a warning and the read still returns 1.
TEST(KeywordSampleData, CountsAreNumbersAndTheirSumsAreChecked) {
    struct Case {
        const char* name;
        int frequency;
        double size;
        const char* text;
        Entries entries;
        double sample_size;
        std::vector<ExpectedReport> reports;
    };
    // The relative check adds up the frequencies, not the rounded counts: "rounded" sums to 1 and
    // gives no warning although its size grows from 10 to 11, while "relative sum" reaches 0.7,
    // warns, and leaves 5 + 2 = 7.
    const std::vector<Case> cases = {
        // A count written .5 is a half, not 5: relative .5 of 10 gives 5.
        {"point", kRel, 10.0, "h1 .5 ACGT\nh2 0.5 ACGA\n}", {{"h1", 5}, {"h2", 5}}, 10.0, {}},
        // 0.25 of 10 rounds to 3 and 0.75 to 8: eleven gene copies.
        {"rounded", kRel, 10.0, "h1 0.25 ACGT\nh2 0.75 ACGA\n}", {{"h1", 3}, {"h2", 8}}, 11.0, {}},
        {"relative sum",
         kRel,
         10.0,
         "h1 0.5 ACGT\nh2 0.2 ACGA\n}",
         {{"h1", 5}, {"h2", 2}},
         7.0,
         {{"WARNING", kGametic, 174, "sum of Relative frequencies=0.700000"}}},
        {"absolute sum",
         kAbs,
         10.0,
         "h1 3 ACGT\nh2 4 ACGA\n}",
         {{"h1", 3}, {"h2", 4}},
         7.0,
         {{"WARNING", kGametic, 141, "(SampleSize=10; Sum. Freq.=7)"}}},
        // A count of 0 creates the definition but adds no entry.
        {"zero", kAbs, 2.0, "h1 0 ACGT\nh2 2 ACGA\n}", {{"h2", 2}}, 2.0, {}},
        {"exponent", kAbs, 10.0, "h1 1e1 ACGT\n}", {{"h1", 10}}, 10.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        // Definitions live in the list and outlast a sample, so each case needs a fresh one;
        // otherwise h1 would already be defined when the next case starts.
        Haplo_DB list;
        Population p = sample_of(DNA, 0, c.frequency, c.size);
        std::istringstream in(c.text);
        ASSERT_EQ(p.read_genetic_data(in, list, 0), 1);
        EXPECT_EQ(entries_of(p), c.entries);
        EXPECT_EQ(p.sample_size, c.sample_size);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(KeywordSampleData, HaplotypeEntriesRefused) {
    struct Case {
        const char* name;
        const char* text;
        ExpectedReport report;
        const char* log_line = nullptr; // a line of the log, when given
    };
    // A count must end at a blank, stand on the line of its name and fit an int: 1e300 is a number
    // but is refused. A brace behind a count does not close the data, so that case ends in the
    // same report as a missing brace. In the sum case h1 alone reaches the largest int, and the 1
    // of h2 passes it.
    const std::vector<Case> cases = {
        // Numbers are read as numbers: a sign is not skipped, nor a word.
        {"negative", "h1 -1 ACGT\n}", {"ERROR", kGametic, 144}},
        {"word", "h1 many ACGT\n}", {"ERROR", kGametic, 144}},
        {"count on the next line", "h1\n3 ACGT\n}", {"ERROR", kGametic, 144}},
        {"count joined to its data", "h1 3ACGT\n}", {"ERROR", kGametic, 144}},
        {"beyond a count", "h1 1e300 ACGT\n}", {"ERROR", kGametic, 144}},
        {"new haplotype without data", "h1 3 # no data\n}", {"ERROR", kGametic, 145, "(Hapl h1)"}},
        {"brace after the count", "h1 3 }", {"ERROR", kGametic, 100}},
        {"no closing brace", "h1 3 ACGT\n", {"ERROR", kGametic, 100}},
        {"data given again differ", "h1 3 ACGT\nh1 1 ACGA\n}", {"ERROR", kGametic, 31, "h1"}},
        {"counts summed past the int range",
         "h1 2147483647 ACGT\nh2 1 ACGA\n}",
         {"ERROR", kGametic, 179, "h2"},
         "\tWith haplotype \"h2\" on line 2 the sample \"North\" counts more than 2147483647 "
         "gene copies, more than the engine holds. Aborting reading project"},
        {"a negative count on its line",
         "h1 3 ACGT\n\nh2 -999999 ACGA\n}",
         {"ERROR", kGametic, 144, "h2"},
         "\tHaplotype \"h2\" on line 3: the count \"-999999\" is not a number of 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Haplo_DB list;
        Population p = sample_of(DNA, 0, kAbs, 3.0);
        std::istringstream in(c.text);
        EXPECT_EQ(p.read_genetic_data(in, list, 0), 0);
        const std::vector<std::string> reports = report_lines(log);
        // Stops the test here when nothing was reported, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(is_report(reports.back(), c.report)) << reports.back();
        if (!c.report.detail.empty()) {
            // The detail is looked up as a log line of its own, which starts with a tab; cases
            // without a detail skip this.
            EXPECT_TRUE(has_line(log, "\t" + c.report.detail));
        }
        if (c.log_line != nullptr) {
            EXPECT_TRUE(has_line(log, c.log_line)) << log.text();
        }
    }
}

// The limit holds for a haplotype's total as well as for one sample: the second sample counts a
// single gene copy, yet 2147483647 + 1 no longer fits an int.
TEST(KeywordSampleData, AHaplotypeCountedPastTheIntRangeOverTheSamplesIsRefused) {
    // A haplotype counted in two samples past the int range.
    CapturedLog log;
    // Both samples must share this list, because it carries the total of h1 from one to the other.
    // It also lets the second sample name h1 without data.
    Haplo_DB list;
    Population north = sample_of(DNA, 0, kAbs, 1.0);
    std::istringstream first("h1 2147483647 ACGT\n}");
    // The size of 1 does not match the count, but that is a warning and not a refusal, so the
    // first read still succeeds.
    ASSERT_EQ(north.read_genetic_data(first, list, 0), 1);
    Population south = sample_of(DNA, 0, kAbs, 1.0);
    std::istringstream second("h1 1\n}");
    EXPECT_EQ(south.read_genetic_data(second, list, 0), 0);
    EXPECT_TRUE(has_line(log, "\tHaplotype \"h1\" on line 1 is counted more than 2147483647 times "
                              "over the samples, more than the engine holds. Aborting reading "
                              "project"))
        << log.text();
}

// Repeating the same data is accepted with a warning and both entries are kept; differing data are
// refused, as in HaplotypeEntriesRefused.
TEST(KeywordSampleData, DataGivenAgainAreCheckedAgainstTheDefinition) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, 0, kAbs, 4.0);
    std::istringstream in("h1 3 ACGT\nh1 1 ACGT\n}");
    ASSERT_EQ(p.read_genetic_data(in, list, 0), 1);
    EXPECT_EQ(entries_of(p), (Entries{{"h1", 3}, {"h1", 1}}));
    EXPECT_EQ(compare_reports(log, {{"WARNING", kGametic, 146, "h1"}}), "");
}

// The text behind a count is passed over and not stored. A new name without data, such as b, is
// accepted here, whereas a DNA sample refuses it.
TEST(KeywordSampleData, FrequencyDataNameTheirHaplotypesOnly) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(FREQUENCY, 0, kAbs, 5.0);
    std::istringstream in("a 3 anything here\nb 2\n}");
    ASSERT_EQ(p.read_genetic_data(in, list, 0), 1);
    EXPECT_EQ(entries_of(p), (Entries{{"a", 3}, {"b", 2}}));
    EXPECT_TRUE(list.find_by_name("a")->allele_text().is_null());
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(KeywordSampleData, ExternalDataEndAtTheEndOfTheFile) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, 0, kAbs, 9.0);
    // No brace and no final newline: with the third argument at 1, the end of the stream closes
    // the last entry and the data.
    std::istringstream in("h1 3 ACGT\nh2 1 ACGA\nh1 2");
    ASSERT_EQ(p.read_genetic_data(in, list, 1), 1);
    EXPECT_EQ(entries_of(p), (Entries{{"h1", 3}, {"h2", 1}, {"h1", 2}}));
    // The size given stays, and no sum is checked.
    EXPECT_EQ(p.sample_size, 9.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}

// ---------------------------------------------------------------- individuals

// Each gene copy's text as written, without the blanks around it (the
// second line stands indented under the first). An individual of count 0
// is kept, as a run's reader keeps it, and adds no gene copy.
TEST(KeywordSampleData, IndividualsKeepTheirAlleleLinesAsWritten) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(STANDARD, 1, kAbs, 3.0);
    // The data of ind2 may start further down because a comment follows its count; a count with
    // nothing behind it on its line is refused, as IndividualsRefused shows.
    std::istringstream in("ind1 2 A B  C \t\n B  A C # second\n"
                          "# between individuals\n"
                          "ind2\t1 # the data follow below\n\nA A\nB B\n"
                          "ind3 0 C C\nA A\n}");
    ASSERT_EQ(p.read_genetic_data(in, list, 0), 1);
    EXPECT_EQ(individuals_of(p), (std::vector<std::string>{"ind1 2 A B  C|B  A C", "ind2 1 A A|B B",
                                                           "ind3 0 C C|A A"}));
    // The size goes in as 3 individuals and comes out in gene copies, two for each individual: 2 *
    // (2 + 1 + 0) = 6.
    EXPECT_EQ(p.sample_size, 6.0);
    EXPECT_EQ(p.nb_haplo_entries, 3);
    EXPECT_EQ(in.peek(), '}');
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(KeywordSampleData, IndividualsRefused) {
    struct Case {
        const char* name;
        const char* text;
        int external;
        ExpectedReport report;
    };
    // In "no second line" the data are external, so the missing brace is no fault and the report
    // is about the individual. In the last case 1073741823 individuals make 2147483646 gene
    // copies, which still fits an int; one more individual makes 2147483648, which does not.
    const std::vector<Case> cases = {
        {"negative count", "ind -1 AA\nBB\n}", 0, {"ERROR", kGenotypic, 149, "ind"}},
        {"count not a number", "ind one AA\nBB\n}", 0, {"ERROR", kGenotypic, 149, "ind"}},
        {"no data on the first line", "ind 1\nAA\nBB\n}", 0, {"ERROR", kGenotypic, 150, "ind"}},
        {"no second line", "ind 1 AA", 1, {"ERROR", kGenotypic, 150, "ind"}},
        {"no closing brace", "ind 1 AA\nBB\n", 0, {"ERROR", kGenotypic, 64}},
        {"individuals past the int range of gene copies",
         "a 1073741823 AA\nBB\nb 1 AA\nBB\n}",
         0,
         {"ERROR", kGenotypic, 179, "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Haplo_DB list;
        Population p = sample_of(STANDARD, 1, kAbs, 1.0);
        std::istringstream in(c.text);
        EXPECT_EQ(p.read_genetic_data(in, list, c.external), 0);
        EXPECT_EQ(compare_reports(log, {c.report}), "");
    }
}

// The sum is compared in individuals, before the doubling to gene copies: in "absolute" 1 + 2 = 3
// is held against 5, and the sample size then becomes 6. "matching" gives 3 for 3 and also ends at
// 6.
TEST(KeywordSampleData, IndividualSumsAreChecked) {
    struct Case {
        const char* name;
        int frequency;
        double size;
        const char* text;
        double sample_size;
        std::vector<ExpectedReport> reports;
    };
    const std::vector<Case> cases = {
        {"absolute",
         kAbs,
         5.0,
         "a 1 X\nY\nb 2 X\nY\n}",
         6.0,
         {{"WARNING", kGenotypic, 148, "(SampleSize=5; Sum. Freq.=3)"}}},
        // Relative frequencies of 4 individuals: 0.5 and 0.25 give 2 and 1.
        {"relative",
         kRel,
         4.0,
         "a 0.5 X\nY\nb 0.25 X\nY\n}",
         6.0,
         {{"WARNING", kGenotypic, 174, "sum of Relative frequencies=0.750000"}}},
        {"matching", kAbs, 3.0, "a 1 X\nY\nb 2 X\nY\n}", 6.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Haplo_DB list;
        Population p = sample_of(STANDARD, 1, c.frequency, c.size);
        std::istringstream in(c.text);
        ASSERT_EQ(p.read_genetic_data(in, list, 0), 1);
        EXPECT_EQ(p.sample_size, c.sample_size);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(KeywordSampleData, ExternalIndividualsEndAtTheEndOfTheFile) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(STANDARD, 1, kAbs, 7.0);
    // The last line has no newline and still counts as the second copy of b.
    std::istringstream in("a 1 X\nY\nb 2 X\nY");
    ASSERT_EQ(p.read_genetic_data(in, list, 1), 1);
    EXPECT_EQ(individuals_of(p), (std::vector<std::string>{"a 1 X|Y", "b 2 X|Y"}));
    // The size given is neither checked against the 3 individuals read nor replaced by their 6
    // gene copies, unlike data that end at a brace.
    EXPECT_EQ(p.sample_size, 7.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}
