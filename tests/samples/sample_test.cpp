// The samples collection and its section reader: the count against
// NbSamples at a header and at the end of the file, renamed duplicates, the
// class of each data type, each sample's own size, external data files, and
// the section written back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "runenv/proj_prep.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

const char* const kReader = "Samples::NewRead()";

struct Reading {
    int result = 0;
    int line_no = 0;
    std::string current; // the line the section ended at
    SampleKeywordsSeen seen;
};

// A samples section being read: its log, collection, haplotype list and the
// project profile (NONE separator; absolute counts unless told otherwise).
struct Section {
    CapturedLog log;
    Samples samples;
    Haplo_DB list;
    ProfileSettings profile;

    Section(TDataType type, int nb_samples, int frequency = 0) {
        profile.DataType = type;
        profile.NbSamples = nb_samples;
        profile.LocusSeparator = LOCUS_SEPARATOR_NONE;
        profile.Frequency = frequency;
    }
    Reading read(const std::string& text) { return read_into(samples, list, text); }
    // Reads into another collection and list, with this profile.
    Reading read_into(Samples& into, Haplo_DB& with, const std::string& text) {
        std::istringstream in(text);
        Reading r;
        my_string current;
        r.result = into.NewReadSamples(in, profile, with, r.line_no, current, r.seen);
        r.current = current.c_str();
        return r;
    }
};

std::string sample_block(const std::string& name, const std::string& size,
                         const std::string& data) {
    return "SampleName=\"" + name + "\"\n" + (size.empty() ? "" : "SampleSize=" + size + "\n") +
           "SampleData= {\n" + data + "\n}\n";
}

// Five samples s1 to s5, one gene copy each.
std::string five_samples() {
    std::string text = sample_block("s1", "1", "h1 1 ACGT");
    for (int i = 2; i <= 5; ++i) {
        text += sample_block("s" + std::to_string(i), "1", "h1 1");
    }
    return text;
}

} // namespace

TEST(SamplesSection, CountDiffersFromNbSamplesAtAHeader) {
    Section sec(DNA, 4);
    const Reading r = sec.read(five_samples() + "[[Structure]]\nNbGroups=1\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(sec.samples.NbPopulations(), 5);
    EXPECT_EQ(sec.samples.NbSamples, 4);
    EXPECT_EQ(r.current, "[[Structure]]");
    EXPECT_EQ(r.line_no, 26);
    EXPECT_EQ(compare_reports(sec.log, {{"WARNING", kReader, 95}}), "");
    EXPECT_TRUE(has_line(sec.log, "Warning: 5 samples are actually listed in project file, while 4 "
                                  "are defined in the [[Profile]] section"));
    EXPECT_TRUE(r.seen.name && r.seen.size && r.seen.data);
}

TEST(SamplesSection, CountDiffersFromNbSamplesAtTheEndOfTheFile) {
    Section sec(DNA, 4);
    const Reading r = sec.read(five_samples());
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(sec.samples.NbSamples, 5);
    EXPECT_EQ(sec.profile.NbSamples, 4);
    EXPECT_EQ(compare_reports(sec.log, {{"WARNING", kReader, 95}}), "");
    EXPECT_TRUE(has_line(sec.log, "4 are defined in the [[Profile]] section. Adjusting no. of "
                                  "samples..."));
    // Each sample's index is its position in the section.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sec.samples[i]->sample_index, i);
    }
}

TEST(SamplesSection, EmptySectionBeforeAHeader) {
    Section sec(DNA, 0);
    const Reading r = sec.read("\n[[Mantel]]\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(sec.samples.IsEmpty(), 1);
    EXPECT_EQ(r.current, "[[Mantel]]");
    EXPECT_EQ(compare_reports(sec.log, {}), "");
    EXPECT_FALSE(r.seen.name || r.seen.size || r.seen.data);
}

TEST(SamplesSection, EachDataTypeHasItsClass) {
    struct Case {
        int type;
        const char* data;
        const char* wanted;
    };
    const Case cases[] = {
        {DNA, "h1 1 ACGT", "DNA"},          {RFLP, "h1 1 0110", "RFLP"},
        {MICROSAT, "h1 1 102", "MICROSAT"}, {STANDARD, "h1 1 A", "STANDARD"},
        {FREQUENCY, "h1 1", "STANDARD"},    {7, "h1 1 A", "STANDARD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Section sec(static_cast<TDataType>(c.type), 1);
        ASSERT_EQ(sec.read(sample_block("p", "1", c.data)).result, 1);
        Population* p = sec.samples[0];
        const char* got = dynamic_cast<PopulDNA*>(p) != nullptr        ? "DNA"
                          : dynamic_cast<PopulRFLP*>(p) != nullptr     ? "RFLP"
                          : dynamic_cast<PopulMicrosat*>(p) != nullptr ? "MICROSAT"
                          : dynamic_cast<PopulStandard*>(p) != nullptr ? "STANDARD"
                                                                       : "none";
        EXPECT_STREQ(got, c.wanted);
        EXPECT_EQ(p->sample_name, "p");
        EXPECT_EQ(p->sample_size, 1.0);
        EXPECT_EQ(compare_reports(sec.log, {}), "");
    }
}

// Relative frequencies are counted from the sample's own SampleSize, never
// from the size given to an earlier sample.
TEST(SamplesSection, RelativeFrequenciesUseTheSamplesOwnSize) {
    Section sec(FREQUENCY, 2, 1);
    const std::string text =
        sample_block("a", "10", "x 0.6\ny 0.4") + sample_block("b", "4", "x 0.5\nz 0.5");
    ASSERT_EQ(sec.read(text).result, 1);
    EXPECT_EQ(sec.samples[0]->sample_size, 10.0);
    EXPECT_EQ(sec.samples[1]->sample_size, 4.0);
    ASSERT_EQ(sec.samples[1]->haplo_entries.GetItemsInContainer(), 2);
    EXPECT_EQ(sec.samples[1]->haplo_entries[0]->count(), 2);
    EXPECT_EQ(compare_reports(sec.log, {}), "");
}

TEST(SamplesSection, RelativeFrequenciesWithoutTheSamplesOwnSizeAreRefused) {
    Section sec(FREQUENCY, 2, 1);
    const std::string text =
        sample_block("a", "10", "x 0.6\ny 0.4") + sample_block("b", "", "x 0.5\nz 0.5");
    EXPECT_EQ(sec.read(text).result, 0);
    EXPECT_EQ(compare_reports(sec.log, {{"WARNING", kReader, 66}}), "");
    EXPECT_TRUE(has_line(sec.log,
                         "\tProject file, Line #8 : No \"SampleSize\" given for population "
                         "\"b\", whose frequencies are relative. Aborting reading project"));
    EXPECT_EQ(sec.samples.NbPopulations(), 1);
}

// A size given for an earlier sample is not taken by a sample of absolute
// counts without its own: its size is the sum of its counts, with the
// warning of a size that differs from the one given.
TEST(SamplesSection, AbsoluteCountsWithoutTheSamplesOwnSize) {
    Section sec(FREQUENCY, 2);
    const std::string text = sample_block("a", "10", "x 6\ny 4") + sample_block("b", "", "x 3");
    ASSERT_EQ(sec.read(text).result, 1);
    EXPECT_EQ(sec.samples[1]->sample_size, 3.0);
    EXPECT_EQ(compare_reports(sec.log, {{"WARNING", "Population::New_read_gametic_data()", 141,
                                         "(SampleSize=0; Sum. Freq.=3)"}}),
              "");
}

TEST(SamplesSection, SizeIsTruncatedUntilTheBlockCountsIt) {
    Section sec(FREQUENCY, 1, 1);
    // 12.7 gives 12 gene copies: 0.5 of them are 6.
    ASSERT_EQ(sec.read(sample_block("a", "12.7", "x 0.5\ny 0.5")).result, 1);
    EXPECT_EQ(sec.samples[0]->haplo_entries[0]->count(), 6);
    EXPECT_EQ(sec.samples[0]->sample_size, 12.0);
}

TEST(SamplesSection, KeywordsAreNamesBeforeTheEqualSign) {
    Section sec(DNA, 2);
    // A name holding other keywords and a header is a name; "extern" in
    // lower case is not the word of an external file.
    const std::string text = sample_block("SampleSize=3 [[Structure]]", "1", "h1 1 ACGT") +
                             "SampleName=\"b\"\nSampleSize=1\nSampleData= extern \"b.dat\" {\n"
                             "h1 1\n}\n";
    ASSERT_EQ(sec.read(text).result, 1);
    ASSERT_EQ(sec.samples.NbPopulations(), 2);
    EXPECT_EQ(sec.samples[0]->sample_name, "SampleSize=3 [[Structure]]");
    EXPECT_EQ(sec.samples[0]->sample_size, 1.0);
    EXPECT_EQ(sec.samples[1]->sample_name, "b");
    EXPECT_EQ(compare_reports(sec.log, {}), "");
}

TEST(SamplesSection, ExternalDataByRelativeAndAbsoluteName) {
    TempDir dir;
    write_file(dir.file("a.dat"), "h1 2 ACGT\nh2 1 ACGA\n");
    write_file(dir.file("b.dat"), "h1 1\n");
    Section sec(DNA, 2);
    sec.profile.set_path_resolver(external_source_resolver(my_string(dir.prefix().c_str())));
    const std::string text = "SampleName=\"a\"\nSampleSize=3\nSampleData= EXTERN \"a.dat\"\n"
                             "SampleName=\"b\"\nSampleSize=1\nSampleData= EXTERN \"" +
                             dir.file("b.dat") + "\"\n";
    const Reading r = sec.read(text);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.line_no, 6);
    EXPECT_EQ(sec.samples[0]->sample_size, 3.0);
    EXPECT_EQ(sec.samples[1]->sample_size, 1.0);
    EXPECT_EQ(compare_reports(sec.log, {{"INFO", kReader, 191}, {"INFO", kReader, 191}}), "");
    EXPECT_TRUE(has_line(sec.log, "\tReading sample data for population \"a\" in external "
                                  "file\"a.dat\""));
}

TEST(SamplesSection, ARefusedExternalFileIsNamedWithItsLine) {
    TempDir dir;
    write_file(dir.file("a.dat"), "h1 2 ACGT\n\nh2 -5 ACGA\n");
    Section sec(DNA, 1);
    sec.profile.set_path_resolver(external_source_resolver(my_string(dir.prefix().c_str())));
    EXPECT_EQ(sec.read("SampleName=\"a\"\nSampleSize=3\nSampleData= EXTERN \"a.dat\"\n").result, 0);
    EXPECT_EQ(compare_reports(sec.log, {{"INFO", kReader, 191},
                                        {"ERROR", "Population::New_read_gametic_data()", 144},
                                        {"ERROR", kReader, 63, "external file \"a.dat\", line 3"}}),
              "");
    EXPECT_TRUE(has_line(sec.log, "\tThe frequency -5 of haplotype \"h2\" on line 3 of sample "
                                  "\"a\" is negative: an entry is counted 0 or more times"))
        << sec.log.text();
}

TEST(SamplesSection, RefusedSections) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::vector<ExpectedReport> reports;
        std::string log_line;
        int samples_kept;
    };
    const Case cases[] = {
        {"data before any name",
         "SampleSize=1\nSampleData= {\nh1 1 ACGT\n}\n",
         0,
         {{"WARNING", kReader, 207}},
         "Warning: Keyword \"SampleName\" not found while data is defined for population #1",
         0},
        {"data of the second sample without its name",
         sample_block("a", "1", "h1 1 ACGT") + "SampleData= {\nh1 1\n}\n",
         0,
         {{"WARNING", kReader, 207}},
         "Warning: Keyword \"SampleName\" not found while data is defined for population #2",
         1},
        // A sample whose name or size cannot be read refuses the section:
        // the samples after it are never read, so none is run without them.
        // The refusal names the line and says what to write.
        {"unquoted name",
         sample_block("a", "1", "h1 1 ACGT") + "SampleName=b\nSampleData= {\nh1 1\n}\n",
         0,
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 62,
           "Project file, Line #6 : SampleName=b gives a text without quotes: write "
           "SampleName=\"b\""}},
         "\tProject file, Line #6 : No open quote after keyword 'SampleName'",
         1},
        {"name without its closing quote",
         "SampleName=\"North Bay\nSampleData= {\nh1 1 ACGT\n}\n",
         0,
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 62,
           "Project file, Line #1 : SampleName=\"North Bay gives a text without its closing "
           "quote: write SampleName=\"North Bay\""}},
         "\tProject file, Line #1 : Opened quote not closed after keyword 'SampleName'. Unable "
         "to assign value to key...",
         0},
        {"empty name",
         "SampleName=\nSampleData= {\nh1 1 ACGT\n}\n",
         0,
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 62,
           "Project file, Line #1 : SampleName= gives no text in quotes: write "
           "SampleName=\"...\" with the text between the double quotes"}},
         "\tProject file, Line #1 : No open quote after keyword 'SampleName'",
         0},
        {"size not a number",
         "SampleName=\"a\"\nSampleSize=1 0\nSampleData= {\nh1 1 ACGT\n}\n",
         0,
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 66,
           "Project file, Line #2 : SampleSize=1 0 gives no number: write the sample's size, a "
           "whole number of 0 or more, alone after the equal sign, as in SampleSize=6"}},
         "\tProject file, Line #2 : Bad value after keyword 'SampleSize'",
         0},
        {"external file that cannot be opened",
         "SampleName=\"a\"\nSampleSize=1\nSampleData= EXTERN \"/nonexistent/a.dat\"\n",
         0,
         {{"INFO", kReader, 191}, {"ERROR", kReader, 63}},
         "\tWarning: External file \"/nonexistent/a.dat\" listed on line 3 cannot be open. Check "
         "that it exists...",
         0},
        {"data block that cannot be read",
         "SampleName=\"a\"\nSampleSize=1\nSampleData= {\nh1 1 ACGT\n",
         0,
         {{"ERROR", "Population::New_read_gametic_data()", 194},
          {"ERROR", kReader, 63, "project file, line 4"}},
         "\tMissing closing brace for sample \"a\", aborting reading procedure",
         0},
        {"negative count",
         "SampleName=\"a\"\nSampleSize=1\nSampleData= {\nh1 1 ACGT\nh2 -999999 ACGA\n}\n",
         0,
         {{"ERROR", "Population::New_read_gametic_data()", 144},
          {"ERROR", kReader, 63, "project file, line 5"}},
         "\tThe frequency -999999 of haplotype \"h2\" on line 5 of sample \"a\" is negative: an "
         "entry is counted 0 or more times",
         0},
        {"negative size",
         "SampleName=\"a\"\nSampleSize=-999999\nSampleData= {\nh1 1 ACGT\n}\n",
         0,
         {{"ERROR", kReader, 66}},
         "\tProject file, Line #2 : SampleSize -999999 is negative: a sample holds 0 or more gene "
         "copies. Aborting reading project",
         0},
        // Each sample within the int range of gene copies, both together past it.
        {"samples past the int range together",
         sample_block("a", "", "h1 2147483647 ACGT") + sample_block("b", "", "h2 1 ACGA"),
         0,
         {{"WARNING", "Population::New_read_gametic_data()", 141},
          {"WARNING", "Population::New_read_gametic_data()", 141},
          {"ERROR", kReader, 179, "b"}},
         "\tWith sample \"b\" the samples count more than 2147483647 gene copies together, more "
         "than the engine holds. Aborting reading project",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section sec(DNA, 2);
        EXPECT_EQ(sec.read(c.text).result, c.result);
        EXPECT_EQ(compare_reports(sec.log, c.reports), "");
        EXPECT_TRUE(has_line(sec.log, c.log_line)) << sec.log.text();
        EXPECT_EQ(sec.samples.NbPopulations(), c.samples_kept);
    }
}

TEST(SamplesSection, WrittenSectionReadsBackTheSameSamples) {
    Section sec(DNA, 2);
    ASSERT_EQ(sec.read(sample_block("North", "3", "h1 2 ACGT\nh2 1 ACGA") +
                       sample_block("South", "2", "h2 2"))
                  .result,
              1);
    std::ostringstream written;
    written << sec.samples;
    const std::string text = written.str();
    EXPECT_EQ(text.rfind("\n\t[[Samples]]\n\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    Samples again;
    Haplo_DB fresh_list;
    ASSERT_EQ(sec.read_into(again, fresh_list, text).result, 1);
    ASSERT_EQ(again.NbPopulations(), 2);
    EXPECT_EQ(again[1]->sample_name, "South");
    EXPECT_EQ(again[0]->sample_size, 3.0);
    EXPECT_EQ(again[1]->sample_size, 2.0);
    // Each block carries the data of its haplotypes, so h2 comes twice.
    EXPECT_EQ(compare_reports(sec.log, {{"WARNING", "Population::New_read_gametic_data()", 146}}),
              "");
}

TEST(SamplesCollection, CleanEmptiesTheSamplesAndTheHitCountsOfItsGenealogy) {
    Samples samples;
    samples.sample_list.Add(new Population(my_string("a")));
    TNode::hits.Flush();
    TNode::hits.Add(3);
    // Without a genealogy the shared counts belong to someone else.
    samples.clean();
    EXPECT_EQ(samples.IsEmpty(), 1);
    EXPECT_EQ(TNode::hits.GetItemsInContainer(), 1);
    ASSERT_EQ(samples.genealogy.allocate_tree(3), 1);
    samples.clean();
    EXPECT_EQ(TNode::hits.GetItemsInContainer(), 0);
    samples.clean(); // twice is harmless
    EXPECT_EQ(samples.NbPopulations(), 0);
}
