// The samples collection and its section reader: the count against
// NbSamples at a header and at the end of the file, renamed duplicates, the
// class of each data type, each sample's own size, external data files, the
// layouts of the keywords and braces that read as one keyword per line does,
// those refused with their line, and the section written back.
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
    // b's SampleData is line 8, after the six lines of a and its own name.
    EXPECT_EQ(compare_reports(sec.log, {{"WARNING", "Population::New_read_gametic_data()", 141,
                                         "(SampleSize=0; Sum. Freq.=3) in sample \"b\", whose "
                                         "SampleData is on line 8 of the project file"}}),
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
    // A name holding other keywords and a header is a name; a name holding
    // the word extern names no external file.
    const std::string text = sample_block("SampleSize=3 [[Structure]]", "1", "h1 1 ACGT") +
                             "SampleName=\"b\"\nSampleSize=1\nSampleData= \"extern b.dat\" {\n"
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

namespace {

// Each sample as "name:size[ entries ]": a haplotype entry "name x count", an
// individual "name count copy|copy".
std::string samples_read(Samples& samples) {
    std::string out;
    for (int i = 0; i < samples.NbPopulations(); ++i) {
        const Population& p = *samples[i];
        out += std::string(i == 0 ? "" : " ") + p.sample_name.c_str() + ":" +
               std::to_string(static_cast<int>(p.sample_size)) + "[";
        for (const PHaploDef* e : p.haplo_entries) {
            out += std::string(" ") + e->name().c_str() + "x" + std::to_string(e->count());
        }
        for (TPhenotype* ind : p.sample_genotypes) {
            out += std::string(" ") + ind->name().c_str() + " " +
                   std::to_string(static_cast<int>(ind->obs_count())) + " " +
                   ind->allele_text(0).c_str() + "|" + ind->allele_text(1).c_str();
        }
        out += " ]";
    }
    return out;
}

// The haplotypes of two DNA samples, one keyword per line with the braces
// on the SampleData line and on a line of their own; and two samples of
// individuals likewise.
const std::string kHaplotypes =
    sample_block("a", "3", "h1 2 ACGT\nh2 1 ACGA") + sample_block("b", "2", "h1 1\nh3 1 TCGA");
const std::string kIndividuals = sample_block("a", "2", "i1 1 ACGT\n ACGA\ni2 1 TCGT\n TCGT") +
                                 sample_block("b", "1", "i3 1 ACGA\n ACGA");

} // namespace

// Every layout of a table row reads the samples and data lines that the one
// keyword per line reads, with no report.
TEST(SamplesSection, LayoutsReadAsOneKeywordPerLine) {
    struct Case {
        const char* name;
        bool genotypic;
        std::string text;
        std::vector<ExpectedReport> reports = {};
    };
    const Case cases[] = {
        {"several keywords on a line, as the keyword form writes them", false,
         "SampleName=\"a\" SampleSize=3 SampleData= {\nh1 2 ACGT\nh2 1 ACGA\n}\n"
         "SampleName = \"b\"\tSampleSize = 2\tSampleData = {\nh1 1\nh3 1 TCGA\n}\n"},
        {"the size before the name", false,
         "SampleSize=3\nSampleName=\"a\"\nSampleData= {\nh1 2 ACGT\nh2 1 ACGA\n}\n"
         "SampleSize=2 SampleName=\"b\"\nSampleData= {\nh1 1\nh3 1 TCGA\n}\n"},
        {"data on the line of the opening brace", false,
         "SampleName=\"a\"\nSampleSize=3\nSampleData= { h1 2 ACGT\nh2 1 ACGA\n}\n"
         "SampleName=\"b\"\nSampleSize=2\nSampleData={h1 1 # the first\nh3 1 TCGA\n}\n"},
        {"the closing brace ending the last data line", false,
         "SampleName=\"a\"\nSampleSize=3\nSampleData= {\nh1 2 ACGT\nh2 1 ACGA }\n"
         "SampleName=\"b\"\nSampleSize=2\nSampleData= {\nh1 1\nh3 1 TCGA}   # the last\n"},
        {"the data within both braces on one line", false,
         "SampleName=\"a\" SampleSize=3 SampleData= { h1 2 ACGT\nh2 1 ACGA }\n"
         "SampleName=\"b\" SampleSize=2 SampleData= { h1 1\n h3 1 TCGA }\n"},
        {"the opening brace below the SampleData line", false,
         "SampleName=\"a\"\nSampleSize=3\nSampleData=\n\n  # the data\n  {\nh1 2 ACGT\nh2 1 "
         "ACGA\n}\n"
         "SampleName=\"b\"\nSampleSize=2\nSampleData=\n{ h1 1\nh3 1 TCGA }\n"},
        {"lone braces and a location between the samples", false,
         "SampleName=\"a\"\nSampleLocation= (6.5, 46.25) SampleSize=3\nSampleData= {\n"
         "h1 2 ACGT\nh2 1 ACGA\n}\n}\n{\n" +
             sample_block("b", "2", "h1 1\nh3 1 TCGA")},
        {"a sample below a misspelt header, whose other lines are passed over",
         false,
         sample_block("a", "3", "h1 2 ACGT\nh2 1 ACGA") +
             "[[Structur]]\nNbGroups=1\nGroup={ \"a\"\n\"b\" }\n" +
             sample_block("b", "2", "h1 1\nh3 1 TCGA"),
         {{"WARNING", kReader, 104}}},
        {"individuals on the lines of both braces", true,
         "SampleName=\"a\" SampleSize=2 SampleData= { i1 1 ACGT\n ACGA\ni2 1 TCGT\n TCGT }\n"
         "SampleSize=1\nSampleName=\"b\"\nSampleData=\n{ i3 1 ACGA\n ACGA }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section twin(DNA, 2);
        twin.profile.GenotypicData = c.genotypic ? 1 : 0;
        ASSERT_EQ(twin.read(c.genotypic ? kIndividuals : kHaplotypes).result, 1);
        Section sec(DNA, 2);
        sec.profile.GenotypicData = c.genotypic ? 1 : 0;
        ASSERT_EQ(sec.read(c.text).result, 1) << sec.log.text();
        EXPECT_EQ(samples_read(sec.samples), samples_read(twin.samples));
        EXPECT_EQ(compare_reports(sec.log, c.reports), "");
    }
    // The samples read, against the data written (counted by hand).
    Section sec(DNA, 2);
    ASSERT_EQ(sec.read(kHaplotypes).result, 1);
    EXPECT_EQ(samples_read(sec.samples), "a:3[ h1x2 h2x1 ] b:2[ h1x1 h3x1 ]");
    Section pairs(DNA, 2);
    pairs.profile.GenotypicData = 1;
    ASSERT_EQ(pairs.read(kIndividuals).result, 1);
    EXPECT_EQ(samples_read(pairs.samples),
              "a:4[ i1 1 ACGT|ACGA i2 1 TCGT|TCGT ] b:2[ i3 1 ACGA|ACGA ]");
}

// A layout that no reader reads, which a run passed over (leaving a sample or
// a data line out), is refused with its line and what to write; the samples
// before it are kept, for the caller to discard.
TEST(SamplesSection, LayoutsThatNoneReadsAreRefusedWithTheirLine) {
    const std::string a = sample_block("a", "3", "h1 2 ACGT\nh2 1 ACGA"); // lines 1 to 6
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
        int samples_kept;
    };
    const auto line = [](int number, const std::string& why) {
        return "Project file, Line #" + std::to_string(number) + " : " + why;
    };
    const char* const kGametic = "Population::New_read_gametic_data()";
    const Case cases[] = {
        {"data without their opening brace",
         a + "SampleName=\"b\" SampleSize=1\nSampleData=\n  h1 1\n}\n",
         {{"ERROR", kReader, 63,
           line(9,
                "h1 1 stands where the opening brace of the data of sample \"b\" belongs "
                "(SampleData on line 8), where nothing is read: write line 8 as SampleData= {")}},
         1},
        {"a SampleData line at the end of the file",
         a + "SampleName=\"b\" SampleData=\n\n",
         {{"ERROR", kReader, 63,
           line(7, "SampleData= of sample \"b\" is followed by no opening brace, and the data of "
                   "the sample by no line: write line 7 as SampleName=\"b\" SampleData= {, then "
                   "the data lines and their closing brace")}},
         1},
        {"the next sample before the closing brace",
         "SampleName=\"a\"\nSampleData= {\nh1 2 ACGT\nh2\t1 ACGA\nSampleName=\"b\"\n",
         {{"ERROR", kGametic, 194,
           line(5, "SampleName=\"b\" stands inside the braces of the data of sample \"a\", whose "
                   "closing brace is missing: write line 4 as h2 1 ACGA }")},
          {"ERROR", kReader, 63, "project file, line 5"}},
         0},
        {"the next section before any data",
         "SampleName=\"a\"\nSampleData= {\n[[Structure]]\n",
         {{"ERROR", kGametic, 194,
           line(3, "[[Structure]] stands inside the braces of the data of sample \"a\", whose "
                   "closing brace is missing: write the data of sample \"a\" and their closing "
                   "brace before this line")},
          {"ERROR", kReader, 63, "project file, line 3"}},
         0},
        {"the end of the file before the closing brace",
         "SampleName=\"a\"\nSampleData= { h1 2 ACGT\n",
         {{"ERROR", kGametic, 194,
           line(2, "the file ends inside the braces of the data of sample \"a\", whose closing "
                   "brace is missing: write SampleData= { h1 2 ACGT }")},
          {"ERROR", kReader, 63, "project file, line 2"}},
         0},
        {"a data line below the closing brace",
         a + "  h3 1 TCGA\n",
         {{"ERROR", kReader, 63,
           line(7, "h3 1 TCGA stands after the closing brace of the data of sample \"a\" (line "
                   "6), where nothing is read: write the data lines of a sample before its "
                   "closing brace")}},
         1},
        {"a keyword after the closing brace on its line",
         "SampleName=\"a\" SampleSize=2\nSampleData= {\nh1 2 ACGT } SampleName=\"b\"\n",
         {{"ERROR", kReader, 63,
           line(3, "SampleName=\"b\" stands after the closing brace of the data of sample \"a\", "
                   "where nothing is read: write it on a line of its own, below the closing "
                   "brace")}},
         0},
        {"data after the closing brace on its line",
         "SampleName=\"a\" SampleSize=2\nSampleData= {\nh1 2 ACGT } h2 1 ACGA\n",
         {{"ERROR", kReader, 63,
           line(3, "h2 1 ACGA stands after the closing brace of the data of sample \"a\", where "
                   "nothing is read: write each data line of the sample before its closing "
                   "brace")}},
         0},
        {"data lines before the SampleData of their sample",
         a + "SampleName=\"b\"\n h1 1\n",
         {{"ERROR", kReader, 63,
           line(8, "h1 1 stands before the SampleData of sample \"b\" (SampleName on line 7), "
                   "where nothing is read: write SampleData= { on a line above the data of the "
                   "sample")}},
         1},
        {"data lines outside every sample",
         "h1 1\n" + a,
         {{"ERROR", kReader, 63,
           line(1, "h1 1 stands outside the data of every sample, where nothing is read: write "
                   "the data lines of a sample between the braces of its SampleData")}},
         0},
        {"a second name before the data of the first",
         "SampleName=\"a\" SampleSize=3\nSampleName=\"b\"\n",
         {{"ERROR", kReader, 68,
           line(2, "SampleName=\"b\" follows the SampleName of sample \"a\" (line 1), which has "
                   "no SampleData: write the data of sample \"a\" (SampleData= { and the data "
                   "lines, then their closing brace) before this line, or leave that sample "
                   "out")}},
         0},
        {"a name without data at the end of the section",
         a + "SampleName=\"b\"\n[[Structure]]\n",
         {{"ERROR", kReader, 68,
           line(7, "sample \"b\" has no SampleData before the end of the [[Samples]] section: "
                   "write its data (SampleData= { and the data lines, then their closing brace) "
                   "below its SampleName, or leave the sample out")}},
         1},
        {"a keyword of the profile",
         a + "SampleName=\"b\" GenotypicData=1\n",
         {{"ERROR", kReader, 67,
           line(7, "GenotypicData is no keyword of the [[Samples]] section, which reads "
                   "SampleName, SampleSize, SampleData and SampleLocation: write it in the "
                   "[Profile] section, where it holds for every sample")}},
         1},
        {"a misspelt keyword",
         a + "SampleName=\"b\"\nSampleSze=1\n",
         {{"ERROR", kReader, 67,
           line(8, "SampleSze is no keyword of the [[Samples]] section, which reads SampleName, "
                   "SampleSize, SampleData and SampleLocation: write one of them before the "
                   "equal sign, or leave the line out")}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section sec(DNA, 2);
        EXPECT_EQ(sec.read(c.text).result, 0);
        EXPECT_EQ(compare_reports(sec.log, c.reports), "");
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
