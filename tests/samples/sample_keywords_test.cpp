// The keyword-form project reader's readings of the samples section: a
// translation's (Samples::Read), which leaves the next header to the reader
// of the subsections and reads external data from the project's folder, and
// an exploration's, which lists the sample names for a calling program
// without reading their data. Both read the section as a run does (the
// layouts and refusals of tests/samples/sample_test.cpp).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popsta.h"
#include "runenv/proj_prep.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

const char* const kRead = "Samples::Read()";
const char* const kExplore = "Samples::explore()";

ProfileSettings profile_with(int nb_samples) {
    ProfileSettings p;
    p.DataType = DNA;
    p.LocusSeparator = LOCUS_SEPARATOR_NONE;
    p.NbSamples = nb_samples;
    return p;
}

int read_section(Samples& samples, Haplo_DB& list, ProfileSettings& profile,
                 const std::string& text) {
    std::istringstream in(text);
    return samples.Read(in, profile, list);
}

// "name:size:class" for every sample.
std::string dump(Samples& samples) {
    std::string out;
    for (int i = 0; i < samples.NbPopulations(); ++i) {
        Population* p = samples[i];
        const bool dna = dynamic_cast<PopulDNA*>(p) != nullptr;
        const bool standard = dynamic_cast<PopulStandard*>(p) != nullptr;
        out += std::string(i == 0 ? "" : " ") + p->sample_name.c_str() + ":" +
               std::to_string(static_cast<int>(p->sample_size)) + ":" +
               (dna        ? "DNA"
                : standard ? "STANDARD"
                           : "other");
    }
    return out;
}

} // namespace

TEST(KeywordSamples, SeveralKeywordsOnALineUpToTheNextHeader) {
    CapturedLog log;
    Samples samples;
    Haplo_DB list;
    ProfileSettings profile = profile_with(2);
    std::istringstream in("SampleName=\"pop\" SampleSize=4\n"
                          "SampleLocation= (6.5, 46.25)\n"
                          "SampleData= {\n  h1 3 ACGT\n  h2 1 ACGA\n}\n"
                          "# the second sample is named alike\n"
                          "SampleName = \"pop\"\nSampleSize=2 SampleData={ h1 2 }\n"
                          "[[Structure]]\nNbGroups=1\n");
    ASSERT_EQ(samples.Read(in, profile, list), 1) << log.text();
    EXPECT_EQ(dump(samples), "pop:4:DNA pop0:2:DNA");
    EXPECT_EQ(samples[0]->sample_longitude, 6.5);
    EXPECT_EQ(samples[0]->sample_latitude, 46.25);
    EXPECT_EQ(samples[1]->sample_longitude, 0.0);
    EXPECT_EQ(samples[1]->sample_index, 1);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kRead, 65}}), "");
    // The header is left for the reader of the subsections.
    std::string rest;
    ASSERT_TRUE(std::getline(in, rest));
    EXPECT_EQ(rest, "[[Structure]]");
}

TEST(KeywordSamples, RefusalsNameTheLineOfTheProjectFile) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    const std::vector<Case> cases = {
        {"a keyword of the profile",
         "SampleName=\"a\" DataType=STANDARD\n",
         {{"ERROR", kRead, 67,
           "Project file, Line #1 : DataType is no keyword of the [[Samples]] section, which "
           "reads SampleName, SampleSize, SampleData and SampleLocation: write it in the "
           "[Profile] section, where it holds for every sample"}}},
        {"a name without data before the next section",
         "\nSampleName=\"a\" SampleSize=2\n[[Structure]]\n",
         {{"ERROR", kRead, 68,
           "Project file, Line #2 : sample \"a\" has no SampleData before the end of the "
           "[[Samples]] section: write its data (SampleData= { and the data lines, then their "
           "closing brace) below its SampleName, or leave the sample out"}}},
        {"a word other than EXTERN",
         "SampleName=\"a\" SampleData= INTERN \"x.txt\"\n",
         {{"ERROR", kRead, 63,
           "Project file, Line #1 : SampleData= INTERN \"x.txt\" of sample \"a\" is followed by "
           "no opening brace, and the data of the sample by no line: write line 1 as "
           "SampleName=\"a\" SampleData= {, then the data lines and their closing brace"}}},
        {"data refused",
         "SampleName=\"a\" SampleData= {\n h1 -3 ACGT\n}\n",
         {{"ERROR", "Population::New_read_gametic_data()", 144},
          {"ERROR", kRead, 63, "project file, line 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Samples samples;
        Haplo_DB list;
        ProfileSettings profile = profile_with(1);
        EXPECT_EQ(read_section(samples, list, profile, c.text), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}

TEST(KeywordSamples, ExternalDataFiles) {
    CapturedLog log;
    TempDir dir;
    write_file(dir.file("a.txt"), "h1 2 ACGT\nh2 1 ACGA\n");
    // The working folder of the test, named through /proc: an absolute name
    // that holds no quote of the folder's (TMPDIR) own.
    write_file("b.txt", "h1 1\n");
    settings run;
    ProfileSettings profile = profile_with(2);
    profile.set_run_settings(&run);
    profile.set_path_resolver(external_source_resolver(my_string(dir.prefix().c_str())));
    Samples samples;
    Haplo_DB list;
    // A relative name is read from the project's folder; an absolute name as
    // given. The word is read in any case, and the name in single quotes as
    // in double quotes.
    const std::string text = "SampleName=\"a\" SampleSize=3 SampleData= EXTERN \"a.txt\"\n"
                             "SampleName=\"b\" SampleSize=1 SampleData= extern "
                             "'/proc/self/cwd/b.txt'\n"
                             "[[Structure]]\n";
    ASSERT_EQ(read_section(samples, list, profile, text), 1);
    EXPECT_EQ(dump(samples), "a:3:DNA b:1:DNA");
    EXPECT_EQ(compare_reports(log, {{"INFO", kRead, 191}, {"INFO", kRead, 191}}), "");

    // A file name in quotes follows the word EXTERN.
    const struct {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    } refused[] = {
        {"a file that is not there",
         "SampleName=\"a\" SampleData= EXTERN \"missing.txt\"\n",
         {{"INFO", kRead, 191}, {"ERROR", kRead, 63, dir.file("missing.txt")}}},
        {"no file name",
         "SampleName=\"c\" SampleData= EXTERN\n",
         {{"INFO", kRead, 191}, {"WARNING", "readStringContent(...)", 190}, {"ERROR", kRead, 63}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        CapturedLog second;
        Samples again;
        Haplo_DB other;
        EXPECT_EQ(read_section(again, other, profile, c.text), 0);
        EXPECT_EQ(compare_reports(second, c.reports), "");
    }
}

TEST(KeywordSamples, ExternalNamesWithoutALinkToTheRunAreTakenAsGiven) {
    CapturedLog log;
    Samples samples;
    EXPECT_EQ(samples.build_ext_name("data.txt"), "data.txt");
    EXPECT_TRUE(has_line(log, "Pointer to project dir is not initialized. ERROR"));
    // A relative name with folders is the project folder's as any relative name.
    EXPECT_EQ(samples.build_ext_name("sub/data.txt"), "sub/data.txt");
    EXPECT_EQ(log.count("Pointer to project dir"), 2);
    // An absolute name needs no folder.
    EXPECT_EQ(samples.build_ext_name("/data/x.txt"), "/data/x.txt");
    EXPECT_EQ(log.count("Pointer to project dir"), 2);
}

TEST(KeywordSamples, ExploringListsTheNamesOfTheSamplesRead) {
    CapturedLog log;
    TempDir dir;
    InFolder here(dir);
    Samples samples;
    ProfileSettings profile = profile_with(3);
    // The data are passed over, an external file is not opened, and the
    // names are written as the section spells them.
    std::istringstream in("SampleName=\"Pop A\"\nSampleData={ h1 1 AC\n   h2 x }\n"
                          "  samplename = \"Pop B\" # the second\n"
                          "SampleData= EXTERN \"nowhere.txt\"\n"
                          "SampleName=\"Pop  C\" SampleData=\n{\n}\n[[Structure]]\n");
    std::vector<std::string> names;
    ASSERT_EQ(samples.explore(in, profile, &names), 1) << log.text();
    EXPECT_EQ(read_file(dir.file("samples.txt")), "3\nPop A\nPop B\nPop  C\n");
    EXPECT_EQ(names, (std::vector<std::string>{"Pop A", "Pop B", "Pop  C"}));
    EXPECT_EQ(samples.NbPopulations(), 0);
    EXPECT_EQ(compare_reports(log, {}), "");

    // Fewer samples than NbSamples are listed with the warning of a run.
    CapturedLog second;
    std::istringstream short_section("SampleName=\"Pop A\"\nSampleData={\n}\n");
    ASSERT_EQ(samples.explore(short_section, profile), 1);
    EXPECT_EQ(read_file(dir.file("samples.txt")), "3\nPop A\n");
    EXPECT_EQ(compare_reports(second, {{"WARNING", kExplore, 95}}), "");

    // A layout refused by a run is refused alike, its line named.
    CapturedLog third;
    std::istringstream unclosed("SampleName=\"Pop A\"\nSampleData={\nh1 1\n"
                                "SampleName=\"Pop B\"\n");
    EXPECT_EQ(samples.explore(unclosed, profile), 0);
    EXPECT_EQ(compare_reports(third, {{"ERROR", kExplore, 194,
                                       "Project file, Line #4 : SampleName=\"Pop B\" stands "
                                       "inside the braces of the data of sample \"Pop A\", whose "
                                       "closing brace is missing: write line 3 as h1 1 }"}}),
              "");
}
