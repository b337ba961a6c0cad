// The data block readers of a sample: haplotype lines and genotype pairs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "population/popbase.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"

namespace {

// Text of the origin that compare_reports matches in a report. Both readers are reached through
// New_read_genetic_data(), so the origin also shows which of the two ran: the first for samples
// built with GenotypicData 0, the second for those with 1.
const char* const kGametic = "Population::New_read_gametic_data()";
const char* const kGenotypic = "Population::New_read_genotypic_data()";
// Values for the profile's Frequency setting. With kAbs the number on a data line is a count; with
// kRel it is a share that the reader multiplies by the sample size.
constexpr int kAbs = 0;
constexpr int kRel = 1;

// A sample as the samples reader hands it over: the project profile, the
// name and the SampleSize of the section.
Population sample_of(TDataType type, char separator, int genotypic, int frequency, double size) {
    ProfileSettings profile = profile_of(type, separator);
    profile.GenotypicData = genotypic;
    profile.Frequency = frequency;
    Population p(my_string("noName"), -1, profile);
    p.sample_name = "North";
    // The size given is an input and an output: the reader compares the counts with it or scales
    // shares by it, then overwrites it with what was counted. A test therefore needs a new sample
    // for each block.
    p.sample_size = size;
    return p;
}

// What a read leaves behind: result is 1 when the block was read and 0 when it was refused, and
// line_no is the number of the last line consumed.
struct Outcome {
    int result = 0;
    int line_no = 0;
};

// Runs one block through the reader. first_line is the number of lines taken as already read, so
// the first line of text is reported as first_line + 1. A nonzero external marks the text as
// external data, where the end of input may stand in for the closing brace.
Outcome read_block(Population& p, Haplo_DB& list, const std::string& text, int external = 0,
                   int first_line = 0) {
    std::istringstream in(text);
    Outcome o;
    o.line_no = first_line;
    my_string current;
    o.result = p.New_read_genetic_data(in, list, external, o.line_no, current);
    return o;
}

// Searches the whole captured text for a substring, so an expected line may be just the telling
// part of a message, such as the quoted word that was refused.
bool log_has(const CapturedLog& log, const std::string& text) {
    return log.text().find(text) != std::string::npos;
}

// The entries of a haplotypic sample as (name, count) pairs.
std::vector<std::pair<std::string, int>> entries_of(const Population& p) {
    // A vector of pairs rather than a map, because order matters and one haplotype may have
    // several entries in a sample.
    std::vector<std::pair<std::string, int>> out;
    for (const PHaploDef* e : p.haplo_entries) {
        out.emplace_back(e->name().c_str(), e->count());
    }
    return out;
}

using Entries = std::vector<std::pair<std::string, int>>;

} // namespace

// ---------------------------------------------------------- haplotype lines

TEST(SampleBlockReader, RelativeFrequenciesBecomeCountsOfTheGivenSize) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kRel, 10.0);
    const Outcome o = read_block(p, list,
                                 "\t\th1  0.25 ACGT\n\t\th2\t0.24\tACGA\n"
                                 "\t\th3 0.51 ACCA\n\t\t}\n",
                                 0, 20);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.line_no, 24);
    EXPECT_EQ(entries_of(p), (Entries{{"h1", 3}, {"h2", 2}, {"h3", 5}}));
    EXPECT_EQ(p.sample_size, 10.0);
    EXPECT_EQ(p.nb_haplo_entries, 3);
    EXPECT_EQ(compare_reports(log, {}), "");

    // Counts formed this way may sum to more than the size given: the sum
    // is taken, and relative frequencies that sum to 1 give no warning.
    Population q = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kRel, 10.0);
    // Each 0.25 of 10 is 2.5 and rounds up to 3, so four entries give 12. h1 to h3 need no
    // sequence here because the sample before defined them in the shared list; h4 is new and
    // brings its own.
    ASSERT_EQ(read_block(q, list, "h1 0.25\nh2 0.25\nh3 0.25\nh4 0.25 ACGG\n}\n").result, 1);
    EXPECT_EQ(q.sample_size, 12.0);
    EXPECT_EQ(compare_reports(log, {}), "");

    Population r = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kRel, 10.0);
    // The shares sum to 0.8, which is reported as a warning while the block still reads. The log
    // was empty up to here, so the comparison below sees just this one report.
    ASSERT_EQ(read_block(r, list, "h1 0.5\nh2 0.3\n}\n").result, 1);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kGametic, 174}}), "");
    EXPECT_TRUE(log_has(log, "\tsum of Relative frequencies=0.800000\n"));
}

TEST(SampleBlockReader, AbsoluteCountsThatMissTheSampleSize) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 10.0);
    p.data_line = 12; // the project line of its SampleData entry
    // 3 + 4 gives 7 where 10 was declared. The mismatch is a warning, not a refusal: the counted
    // sum replaces the declared size, and the inverse is formed from 7 as well.
    ASSERT_EQ(read_block(p, list, "h1 3 ACGT\nh2 4 ACGA\n}\n").result, 1);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kGametic, 141,
                                     "(SampleSize=10; Sum. Freq.=7) in sample \"North\", whose "
                                     "SampleData is on line 12 of the project file"}}),
              "");
    EXPECT_EQ(p.sample_size, 7.0);
    EXPECT_DOUBLE_EQ(p.inv_sample_size, 1.0 / 7.0);
    // The project list keeps a running total for each haplotype, apart from the count held by the
    // sample's own entry.
    EXPECT_EQ(list[0]->total_count(), 3);
}

TEST(SampleBlockReader, ANonWholeCountIsCountedWholeAndReported) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 3.0);
    // An absolute count is cut down, so 2.5 becomes 2, whereas a share that works out at 2.5
    // rounds up to 3. With 2 + 1 = 3 the declared size is met, so the log holds the count warning
    // and no size warning.
    ASSERT_EQ(read_block(p, list, "h1 2.5 ACGT\nh2 1 ACGA\n}\n").result, 1);
    EXPECT_EQ(entries_of(p), (Entries{{"h1", 2}, {"h2", 1}}));
    EXPECT_EQ(p.sample_size, 3.0); // entry and sum use the same count
    EXPECT_EQ(compare_reports(log, {{"WARNING", kGametic, 144}}), "");
    EXPECT_TRUE(log_has(log, "\tThe count 2.5 of haplotype \"h1\" on line 1 is not a whole "
                             "number: 2 is counted\n"));
}

TEST(SampleBlockReader, DefinitionsInTheProjectList) {
    CapturedLog log;
    Haplo_DB list;
    Population first = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 5.0);
    // A count of 0 adds no entry but defines the haplotype; the same
    // haplotype twice gives two entries.
    ASSERT_EQ(read_block(first, list, "h1 2 ACGT\nh2 0 ACGA\nh1 3\n}\n").result, 1);
    EXPECT_EQ(entries_of(first), (Entries{{"h1", 2}, {"h1", 3}}));
    // Stops the test before list[1] is indexed if the haplotype with count 0 was not added.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->allele_text(), "ACGA");
    EXPECT_EQ(list[0]->total_count(), 5);

    // A defined haplotype without data, and the same data again (a warning).
    Population second = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 3.0);
    // h2 can be named without data although its earlier count was 0, since the definition is what
    // matters. Repeating the same data for h1 adds no second definition but still counts: its
    // total goes from 5 to 5 + 2 = 7.
    ASSERT_EQ(read_block(second, list, "h2 1\nh1 2 ACGT\n}\n").result, 1);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kGametic, 146, "h1"}}), "");
    EXPECT_TRUE(log_has(log, "\tHaplotype h1 defined on line 2 has already been defined "
                             "previously...\n"));
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->total_count(), 7);
}

// Blocks that must be refused, with the reports and the message each one leaves. Several faults
// share number 144, which also serves for a warning elsewhere, so the message is needed to tell
// them apart.
TEST(SampleBlockReader, HaplotypeLineFaults) {
    struct Case {
        const char* block;
        std::vector<ExpectedReport> reports;
        const char* log_line;
    };
    // A frequency must be a whole word that reads as a finite number within the int range: "1,5"
    // stops at the comma, 1e400 passes the range of a double and 3e9 passes 2147483647. A negative
    // value is refused before it is made whole, so -0.4 is not taken as a count of 0. A haplotype
    // that is redefined first gives the warning 146 and is then refused if its data differ or
    // cannot be read.
    const Case cases[] = {
        {"h1 1 ACGT\nh9 1\n}\n",
         {{"ERROR", kGametic, 63}},
         "\tHaplotype \"h9\" listed on line 2 is undefined. Aborting reading project.\n"},
        {"h1 1 ACGT\nh1 1 ACGA\n}\n",
         {{"WARNING", kGametic, 146}, {"ERROR", kGametic, 31}},
         "\tDefinition of haplotype h1 defined on line 2 does not match its previous definition, "
         "aborting reading project.\n"},
        {"h1 1 ACGT\nh1 1 AC*T\n}\n",
         {{"WARNING", kGametic, 146},
          {"ERROR", "HaploDef::read_data()", 26},
          {"ERROR", kGametic, 33}},
         "\tUnable to read haplotype definition on line 2. Aborting reading project.\n"},
        {"h1 1 AC*T\n}\n",
         {{"ERROR", "HaploDef::read_data()", 26}, {"ERROR", kGametic, 63}},
         "\tUnable to read haplotype definition on line 1, aborting reading procedure\n"},
        {"h1 1 ACGT\nh2 1 ACG\n}\n",
         {{"ERROR", kGametic, 69}},
         "\tNumber of loci for haplotype \"h2\" is different (3) from that previously defined "
         "(4) on line 2\n"},
        {"h1\n}\n",
         {{"ERROR", kGametic, 144}},
         "\tUnable to read haplotype \"h1\" frequency on line 1, aborting reading procedure\n"},
        {"h1 1,5 ACGT\n}\n",
         {{"ERROR", kGametic, 144}},
         "\tProblem reading haplotype frequency (\"1,5\") on line 1 . Aborting reading file\n"},
        {"h1 1e400 ACGT\n}\n", {{"ERROR", kGametic, 144}}, "(\"1e400\")"},
        {"h1 nan ACGT\n}\n", {{"ERROR", kGametic, 144}}, "(\"nan\")"},
        {"h1 3e9 ACGT\n}\n", {{"ERROR", kGametic, 144}}, "(\"3e9\")"},
        {"h1 1 ACGT\nh2 -999999 ACGA\n}\n",
         {{"ERROR", kGametic, 144}},
         "\tThe frequency -999999 of haplotype \"h2\" on line 2 of sample \"North\" is negative: "
         "an entry is counted 0 or more times\n"},
        {"h1 -0.4 ACGT\n}\n", {{"ERROR", kGametic, 144}}, "The frequency -0.4 of haplotype"},
        // Counts up to the largest int each, whose sum passes it.
        {"h1 2147483647 ACGT\nh2 1 ACGA\n}\n",
         {{"ERROR", kGametic, 179}},
         "\tWith haplotype \"h2\" on line 2 the sample \"North\" counts more than 2147483647 "
         "gene copies, more than the engine holds. Aborting reading project\n"},
        {"h1 1 ACGT\n",
         {{"ERROR", kGametic, 194}},
         "\tMissing closing brace for sample \"North\", aborting reading procedure\n"},
        {"h1 1 ACGT\n  SampleName=\"South\"\n}\n",
         {{"ERROR", kGametic, 194}},
         "\tMissing closing brace for sample \"North\". New section found on line 2 before "
         "finding closing brace.  Aborting reading procedure\n"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        // A list shared by the rows would carry h1 from one row to the next: a first definition
        // such as "h1 1 AC*T" would then be met as a redefinition and give other reports.
        Haplo_DB list;
        Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 2.0);
        EXPECT_EQ(read_block(p, list, c.block).result, 0) << c.block;
        EXPECT_EQ(compare_reports(log, c.reports), "") << c.block;
        EXPECT_TRUE(log_has(log, c.log_line)) << c.block << log.text();
    }
}

TEST(SampleBlockReader, LinesAroundTheClosingBrace) {
    CapturedLog log;
    Haplo_DB list;
    // Comment and blank lines are skipped; a line with data and the brace
    // is read, then the block ends.
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 14.0);
    // The frequency 1e1 counts as 10, so 10 + 4 meets the size of 14. The comment and blank lines
    // still advance the line number, which ends at 4 because the text after the brace stays
    // unread.
    const Outcome o =
        read_block(p, list, "# comment\n\nh1 1e1 ACGT # note\nh2 4 ACGA}\nnot read\n");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.line_no, 4);
    EXPECT_EQ(entries_of(p), (Entries{{"h1", 10}, {"h2", 4}}));

    Population q = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 0.0);
    // An empty block is valid. With no gene copies the inverse size is expected to be 1, not the
    // result of a division by zero.
    ASSERT_EQ(read_block(q, list, "  }\nh1 1 ACGT\n").result, 1);
    EXPECT_TRUE(q.haplo_entries.IsEmpty());
    EXPECT_EQ(q.sample_size, 0.0);
    EXPECT_EQ(q.inv_sample_size, 1.0);
}

TEST(SampleBlockReader, ExternalDataMayEndWithoutBrace) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 3.0);
    const Outcome o = read_block(p, list, "h1 1 ACGT\nh2 2 ACGA", 1);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.line_no, 2);
    EXPECT_EQ(p.sample_size, 3.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(SampleBlockReader, SeparatorsFrequencyDataAndStandardData) {
    CapturedLog log;
    Haplo_DB list;
    // With a separator the loci are the words; the text begins with the
    // separator, as the haplotype list builds it.
    Population micro = sample_of(MICROSAT, LOCUS_SEPARATOR_WHITESPACE, 0, kAbs, 2.0);
    // The tabs between the frequency and the data become one leading separator, while the two
    // blanks inside the data are kept as written. They do not make an extra locus: m1 and m2 both
    // hold two loci, so the sample accepts them together.
    ASSERT_EQ(read_block(micro, list, "m1 1\t\t120  134\nm2 1 120 136\n}\n").result, 1);
    EXPECT_EQ(list[0]->allele_text(), " 120  134");
    EXPECT_EQ(list[1]->allele_text(), " 120 136");
    Population short_line = sample_of(MICROSAT, LOCUS_SEPARATOR_WHITESPACE, 0, kAbs, 2.0);
    // m3 sets two loci for the sample and m4 has one, so the block is refused. This is the single
    // error 69 that the comparison at the end of the test expects.
    EXPECT_EQ(read_block(short_line, list, "m3 1 120 136\nm4 1 120\n}\n").result, 0);

    // FREQUENCY data: identifier and frequency, the rest of the line ignored.
    Haplo_DB names;
    Population freq = sample_of(FREQUENCY, LOCUS_SEPARATOR_NONE, 0, kAbs, 5.0);
    // Neither line is refused as undefined although no data are given. The word "whatever" is not
    // stored either, so the allele text stays empty.
    ASSERT_EQ(read_block(freq, names, "f1 2\nf2 3 whatever\n}\n").result, 1);
    EXPECT_EQ(entries_of(freq), (Entries{{"f1", 2}, {"f2", 3}}));
    EXPECT_EQ(names[1]->allele_text(), "");
    EXPECT_EQ(compare_reports(log, {{"ERROR", kGametic, 69}}), "");
}

// A line that names a haplotype given before (in an earlier sample or the
// haplotype list) without its data holds the loci of that haplotype's data,
// which are held to the sample's first line as written data are: the
// refusal names the two haplotypes, the sample, the line and both counts,
// and says what to write, in every data type with loci.
TEST(SampleBlockReader, AHaplotypeGivenBeforeHoldsTheLociOfTheSample) {
    // One sample read after others have filled the project list. Number 70 is expected where at
    // least one of the two haplotypes compared was given before; two haplotypes both written out
    // in the sample give 69, as in the fault table above.
    struct Row {
        const char* name;
        TDataType type;
        char separator;
        // Read in order into the list that the tested block then uses, one sample for each block.
        std::vector<std::string> earlier; // blocks of earlier samples, read without fault
        std::string block;                // the block of sample "Bay", from line 19 on
        std::string detail;               // of the refusal ("": the block reads)
        int external = 0;
    };
    const Row rows[] = {
        {"a new sequence one site short after a haplotype given before",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {"h1 2 ACGTACGTAA\nh2 1 ACGTTCGTAA\n}\n"},
         "h1 2\nh3 1 ACCTACGTA\n}\n",
         "Project file, Line #20 : haplotype \"h3\" holds 9 sites where sample \"Bay\" began "
         "with haplotype \"h1\" (line 19, given before) of 10, and every haplotype of a sample "
         "holds as many sites as its first: write the data of \"h3\" with 10 sites"},
        {"a haplotype given before after a new sequence one site short",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {"h1 2 ACGTACGTAA\n}\n"},
         "h3 1 ACCTACGTA\nh1 2\n}\n",
         "Project file, Line #20 : haplotype \"h1\" (given before) holds 10 sites where sample "
         "\"Bay\" began with haplotype \"h3\" (line 19) of 9, and every haplotype of a sample "
         "holds as many sites as its first: write the data of \"h3\" on line 19 with 10 sites, "
         "or name here a haplotype of 9 sites"},
        {"two haplotypes given before, of different lengths",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {"h1 1 ACGTACGTAA\n}\n", "h9 1 ACGTACGTA\n}\n"},
         "\n# the pooled copies\nh1 1\nh9 1\n}\n",
         "Project file, Line #22 : haplotype \"h9\" (given before) holds 9 sites where sample "
         "\"Bay\" began with haplotype \"h1\" (line 21, given before) of 10, and every haplotype "
         "of a sample holds as many sites as its first: give \"h1\" and \"h9\" as many sites "
         "where they are defined"},
        {"RFLP sites",
         RFLP,
         LOCUS_SEPARATOR_NONE,
         {"r1 1 0110100110\n}\n"},
         "r1 1\nr2 1 011010011\n}\n",
         "Project file, Line #20 : haplotype \"r2\" holds 9 sites where sample \"Bay\" began "
         "with haplotype \"r1\" (line 19, given before) of 10, and every haplotype of a sample "
         "holds as many sites as its first: write the data of \"r2\" with 10 sites"},
        {"microsatellite loci",
         MICROSAT,
         LOCUS_SEPARATOR_WHITESPACE,
         {"m1 1 102 98 151\n}\n"},
         "m1 1\nm2 1 102\t98\n}\n",
         "Project file, Line #20 : haplotype \"m2\" holds 2 loci where sample \"Bay\" began "
         "with haplotype \"m1\" (line 19, given before) of 3, and every haplotype of a sample "
         "holds as many loci as its first: write the data of \"m2\" with 3 loci"},
        {"standard loci",
         STANDARD,
         LOCUS_SEPARATOR_WHITESPACE,
         {"s1 1 A B C\n}\n"},
         "s2 1 A B C D\ns1 1\n}\n",
         "Project file, Line #20 : haplotype \"s1\" (given before) holds 3 loci where sample "
         "\"Bay\" began with haplotype \"s2\" (line 19) of 4, and every haplotype of a sample "
         "holds as many loci as its first: write the data of \"s2\" on line 19 with 3 loci, or "
         "name here a haplotype of 4 loci"},
        {"external data count their own lines",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {"h1 2 ACGTACGTAA\n}\n"},
         "h1 2\nh3 1 ACCTACGTA\n",
         "External sample file, Line #2 : haplotype \"h3\" holds 9 sites where sample \"Bay\" "
         "began with haplotype \"h1\" (line 1, given before) of 10, and every haplotype of a "
         "sample holds as many sites as its first: write the data of \"h3\" with 10 sites",
         1},
        {"haplotypes given before of the sample's length read",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {"h1 2 ACGTACGTAA\nh2 0 ACGTTCGTAA\n}\n"},
         "h1 2\nh3 1 ACCTACGTAA\nh2 1\n}\n",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Haplo_DB list;
        {
            // Takes the reports of the earlier samples, whose declared size of 0 is not meant to
            // match their counts. Its scope closes before the next log is made, so the comparison
            // below covers the tested block alone.
            CapturedLog earlier_log;
            for (const std::string& block : row.earlier) {
                Population earlier = sample_of(row.type, row.separator, 0, kAbs, 0.0);
                ASSERT_EQ(read_block(earlier, list, block).result, 1);
            }
        }
        CapturedLog log;
        // The size of the block that reads whole (a refused block is never
        // held to its size).
        Population bay = sample_of(row.type, row.separator, 0, kAbs, 4.0);
        // The one row that reads whole counts 2 + 1 + 1 = 4, the size given above, so it must
        // leave no report at all.
        bay.sample_name = "Bay";
        const Outcome o = read_block(bay, list, row.block, row.external, row.external ? 0 : 18);
        EXPECT_EQ(o.result, row.detail.empty() ? 1 : 0);
        EXPECT_EQ(compare_reports(
                      log, row.detail.empty()
                               ? std::vector<ExpectedReport>{}
                               : std::vector<ExpectedReport>{{"ERROR", kGametic, 70, row.detail}}),
                  "");
    }
}

TEST(SampleBlockReader, AnOverlongLineFailsTheBlock) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 1.0);
    // With "h1 1 " in front the line has 150005 characters. The report comes from the line reader
    // itself, and the block fails before any entry is made from the line.
    const std::string block = "h1 1 " + std::string(150000, 'A') + "\n}\n";
    EXPECT_EQ(read_block(p, list, block).result, 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "my_string::read_line()", 59}}), "");
    EXPECT_TRUE(log_has(log, "\tLine 1 of sample \"North\" holds 150000 characters or more"));
    EXPECT_TRUE(p.haplo_entries.IsEmpty());
}

// ---------------------------------------------------------- genotype pairs

TEST(SampleBlockReader, GenotypePairs) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 1, kAbs, 5.0);
    // Each individual takes two lines, so five of them and the brace make 11 lines. The declared
    // size of 5 is in individuals, while the size after reading is in gene copies, 5 x 2 = 10.
    const Outcome o = read_block(p, list,
                                 "\t\tind1 1 ACGT\n\t\t       ACGA\n"
                                 "\t\tind2 1 ACGT\n\t\t       ACGT\n"
                                 "\t\tind3 1 AAGT\n\t\t       ACGA\n"
                                 "\t\tind4 1 ACGT\n\t\t       TCGA\n"
                                 "\t\tind5 1 ACGT # last\n\t\t       ACGA\n\t\t}\n");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.line_no, 11);
    EXPECT_EQ(compare_reports(log, {}), "");
    EXPECT_EQ(p.sample_size, 10.0);
    EXPECT_EQ(p.nb_haplo_entries, 10);
    // Genotype data stay with the sample: their sequences are not added to the project list.
    EXPECT_EQ(list.size(), 0);
    // Stops the test before the third genotype is fetched if fewer were kept.
    ASSERT_EQ(p.sample_genotypes.GetItemsInContainer(), 5);
    TPhenotype* third = p.sample_genotypes[2];
    EXPECT_EQ(third->name(), "ind3");
    // Counts individuals, not gene copies, so it is 1 although the genotype has two allele lines.
    EXPECT_EQ(third->obs_count(), 1.0);
    EXPECT_EQ(third->allele_text(0), "AAGT");
    EXPECT_EQ(third->allele_text(1), "ACGA");
}

TEST(SampleBlockReader, AnIndividualWithoutSecondLineIsLeftOut) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 1, kAbs, 2.0);
    // The brace comes where the second line of ind2 should be, which drops ind2 but does not
    // refuse the block. The size warning speaks of individuals, 2 declared and 1 counted, while
    // sample_size is then 2 because the one individual kept has two gene copies.
    ASSERT_EQ(read_block(p, list, "ind1 1 ACGT\n ACGA\nind2 1 ACGT\n  }\n").result, 1);
    EXPECT_EQ(p.sample_genotypes.GetItemsInContainer(), 1);
    EXPECT_EQ(p.sample_size, 2.0);
    EXPECT_EQ(p.nb_haplo_entries, 2);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kGenotypic, 148,
                                     "individual \"ind2\" of sample \"North\", defined on line 3, "
                                     "left out"},
                                    {"WARNING", kGenotypic, 148,
                                     "(SampleSize=2; Sum. Freq.=1) in sample \"North\""}}),
              "");
    EXPECT_TRUE(log_has(log, "\tGenotype \"ind2\" defined on line 3 has no second line before "
                             "the end of the sample data; it is left out\n"));

    // The same when the first line closes the block.
    Population q = sample_of(DNA, LOCUS_SEPARATOR_NONE, 1, kAbs, 1.0);
    // The brace ends the block on the first line, so the line with ACGA is never read and the
    // sample is left with no genotype.
    ASSERT_EQ(read_block(q, list, "ind1 1 ACGT }\n ACGA\n").result, 1);
    EXPECT_TRUE(q.sample_genotypes.IsEmpty());
    EXPECT_EQ(q.sample_size, 0.0);
}

TEST(SampleBlockReader, GenotypeLineFaults) {
    struct Case {
        const char* block;
        std::vector<ExpectedReport> reports;
        const char* log_line;
    };
    const Case cases[] = {
        {"ind1\n ACGT\n}\n",
         {},
         "\tUnable to read genotype ID on line 1, aborting reading "
         "procedure\n"},
        {"ind1 \n ACGT\n}\n",
         {{"ERROR", "New_read_genotypic_data()", 149}},
         "\tUnable to read read genotype frequency on line 1. Aborting reading project\n"},
        {"ind1 x ACGT\n ACGT\n}\n",
         {{"ERROR", kGenotypic, 149}},
         "\tProblem reading genotype frequency (\"x\") on line 1 . Aborting reading project\n"},
        {"ind1 1\n ACGT\n}\n",
         {{"ERROR", kGenotypic, 149}},
         "\tUnable to read genotype \"ind1\" definition on line 1. Aborting reading project\n"},
        {"ind1 1 \n ACGT\n}\n",
         {{"ERROR", kGenotypic, 150}},
         "\tUnable to read phenotype \"ind1\" definition on line 1. Aborting reading project\n"},
        // A comment line between the two lines is the second line.
        {"ind1 1 ACGT\n# note\n ACGT\n}\n",
         {{"ERROR", kGenotypic, 69}},
         "\tNumber of loci for genotype \"ind1\" is different (0) from that previously defined "
         "(4) on line 2\n"},
        {"ind1 1 ACGT\n ACGT\nind2 1 ACG\n ACG\n}\n",
         {{"ERROR", kGenotypic, 69}},
         "is different (3) from that previously defined (4) on line 3\n"},
        {"ind1 1 ACGT\n ACGT\n",
         {{"ERROR", kGenotypic, 194}},
         "\tMissing closing brace for sample \"North\", aborting reading procedure\n"},
        {"ind1 -1 ACGT\n ACGT\n}\n",
         {{"ERROR", kGenotypic, 149}},
         "\tThe frequency -1 of genotype \"ind1\" on line 1 of sample \"North\" is negative"},
        // Two gene copies per individual: 1073741824 individuals pass the int range.
        {"ind1 1073741823 ACGT\n ACGT\nind2 1 ACGT\n ACGT\n}\n",
         {{"ERROR", kGenotypic, 179}},
         "\tWith genotype \"ind2\" on line 4 the sample \"North\" counts more than 2147483647 "
         "gene copies"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        Haplo_DB list;
        // GenotypicData of 1 sends these blocks to the genotype reader; the rest of the loop works
        // as for the haplotype faults.
        Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 1, kAbs, 1.0);
        EXPECT_EQ(read_block(p, list, c.block).result, 0) << c.block;
        EXPECT_EQ(compare_reports(log, c.reports), "") << c.block;
        EXPECT_TRUE(log_has(log, c.log_line)) << c.block << log.text();
    }
}

TEST(SampleBlockReader, AHaplotypeCountedPastTheIntRangeOverTheSamplesIsRefused) {
    CapturedLog log;
    Haplo_DB list;
    Population north = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 2147483647.0);
    // The largest count an int holds is accepted, both for the sample and for the haplotype's
    // total.
    ASSERT_EQ(read_block(north, list, "h1 2147483647 ACGT\n}\n").result, 1);
    Population south = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, kAbs, 3.0);
    south.sample_name = "South";
    // The sample itself counts only 1 + 2 = 3, so its own sum is in range. The refusal comes from
    // the total of h1 over the samples, 2147483647 + 2. The check comes before the addition, which
    // is why the total is unchanged below.
    EXPECT_EQ(read_block(south, list, "h2 1 ACGA\nh1 2\n}\n").result, 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", kGametic, 179}}), "");
    EXPECT_TRUE(log_has(log, "\tHaplotype \"h1\" on line 2 is counted more than 2147483647 "
                             "times over the samples, more than the engine holds."))
        << log.text();
    EXPECT_EQ(list.find_by_name("h1")->total_count(), 2147483647); // left as it was
}

TEST(SampleBlockReader, GenotypeCountsOfZeroAndRelativeFrequencies) {
    CapturedLog log;
    Haplo_DB list;
    Population p = sample_of(STANDARD, LOCUS_SEPARATOR_WHITESPACE, 1, kAbs, 2.0);
    // Unlike a haplotype with count 0, which adds no entry, the genotype b is kept. It adds
    // nothing to the size: 2 + 0 individuals give 4 gene copies.
    ASSERT_EQ(read_block(p, list, "a 2 x y\n  x z\nb 0 y y\n y y\n}\n").result, 1);
    EXPECT_EQ(p.sample_genotypes.GetItemsInContainer(), 2); // a count of 0 is kept
    EXPECT_EQ(p.sample_size, 4.0);
    EXPECT_EQ(p.sample_genotypes[0]->allele_text(0), " x y");
    EXPECT_EQ(p.sample_genotypes[0]->allele_text(1), " x z");

    Population r = sample_of(STANDARD, LOCUS_SEPARATOR_WHITESPACE, 1, kRel, 4.0);
    // Shares are scaled by the number of individuals: 0.5 of 4 is 2 for each genotype, and the 4
    // individuals give 8 gene copies. One locus is accepted here although the sample before had
    // two, since the number of loci is held within a sample.
    ASSERT_EQ(read_block(r, list, "a 0.5 x\n x\nb 0.5 y\n y\n}\n").result, 1);
    EXPECT_EQ(r.sample_genotypes[0]->obs_count(), 2.0);
    EXPECT_EQ(r.sample_size, 8.0);
    EXPECT_EQ(compare_reports(log, {}), "");
}
