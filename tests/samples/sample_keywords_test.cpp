// The keyword form of the samples section (Samples::Read): samples with their
// own keywords, external data files, every refusal with its report, and the
// exploration that lists the sample names for a calling program.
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

TEST(KeywordSamples, SamplesWithTheirOwnKeywords) {
    CapturedLog log;
    Samples samples;
    Haplo_DB list;
    ProfileSettings profile = profile_with(3);
    const std::string text = "SampleName=\"pop\" SampleSize=4\n"
                             "SampleLocation= (6.5, 46.25)\n"
                             "SampleData= {\n  h1 3 ACGT\n  h2 1 ACGA\n}\n"
                             "# the second sample is named alike\n"
                             "SampleName = \"pop\"\nSampleSize=2 SampleData={\n h1 2\n}\n"
                             // A profile keyword applies to the sample and those after it.
                             "SampleName=\"std\" DataType=STANDARD GenotypicData=1\n"
                             "SampleSize=1 SampleData= {\n i1 1 a b\n b a\n}\n"
                             "[[Structure]]\n";
    ASSERT_EQ(read_section(samples, list, profile, text), 1);
    EXPECT_EQ(dump(samples), "pop:4:DNA pop0:2:DNA std:2:STANDARD");
    EXPECT_EQ(samples[0]->sample_longitude, 6.5);
    EXPECT_EQ(samples[0]->sample_latitude, 46.25);
    EXPECT_EQ(samples[2]->sample_index, 2);
    EXPECT_EQ(samples[2]->sample_genotypes.GetItemsInContainer(), 1);
    EXPECT_EQ(samples.DataType, STANDARD);
    EXPECT_EQ(profile.DataType, DNA); // the project's profile is not changed
    EXPECT_EQ(compare_reports(log, {{"WARNING", kRead, 65}}), "");
}

TEST(KeywordSamples, SectionsRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    const std::vector<Case> cases = {
        {"no sample at all", "[[Structure]]\n", {{"ERROR", kRead, 62}}},
        {"size first", "SampleSize=3\n", {{"ERROR", kRead, 61, "samplesize"}}},
        {"name unreadable", "SampleName= {\n", {{"ERROR", kRead, 62}}},
        {"size not a whole number",
         "SampleName=\"a\" SampleSize=2.5\n",
         {{"ERROR", kRead, 66, "2.5"}}},
        {"unknown keyword", "SampleName=\"a\" Title=\"t\"\n", {{"ERROR", kRead, 67, "title"}}},
        {"no data before the next section",
         "SampleName=\"a\" SampleSize=2\n[[Structure]]\n",
         {{"ERROR", kRead, 68, "a"}}},
        {"a word other than EXTERN",
         "SampleName=\"a\" SampleData= INTERN \"x.txt\"\n",
         {{"ERROR", kRead, 63, "a"}}},
        {"no brace", "SampleName=\"a\" SampleData= (\n", {{"ERROR", kRead, 63, "a"}}},
        {"data refused",
         "SampleName=\"a\" SampleData= {\n h1 -3 ACGT\n}\n",
         {{"ERROR", "Population::read_gametic_data()", 144, "h1"}, {"ERROR", kRead, 63, "a"}}},
        {"a profile keyword refused",
         "SampleName=\"a\" GenotypicData=\n",
         {{"WARNING", "ProfileSettings::read_GenotypicData()", 73}}},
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

TEST(KeywordSamples, NegativeSizeIsRefusedWithItsLine) {
    CapturedLog log;
    Samples samples;
    Haplo_DB list;
    ProfileSettings profile = profile_with(1);
    EXPECT_EQ(read_section(samples, list, profile,
                           "SampleName=\"a\"\nSampleSize=3\n SampleSize=-999999\n"
                           "SampleData={\nh1 3 AC\n}\n"),
              0);
    EXPECT_EQ(dump(samples), "");
    EXPECT_EQ(compare_reports(log, {{"ERROR", kRead, 66, "-999999"}}), "");
    EXPECT_TRUE(has_line(log, "\tSampleSize -999999 of sample \"a\" on line 3 is negative: a "
                              "sample holds 0 or more gene copies"))
        << log.text();
}

TEST(KeywordSamples, ExternalDataFiles) {
    CapturedLog log;
    TempDir dir;
    write_file(dir.file("a.txt"), "h1 2 ACGT\nh2 1 ACGA\n");
    write_file(dir.file("b.txt"), "h1 1\n");
    settings run;
    ProfileSettings profile = profile_with(3);
    profile.set_run_settings(&run);
    profile.set_path_resolver(external_source_resolver(my_string(dir.prefix().c_str())));
    Samples samples;
    Haplo_DB list;
    // A relative name is read from the project's folder; a name with a
    // separator as given; EXTERN without a name keeps the sample without data.
    const std::string text = "SampleName=\"a\" SampleSize=3 SampleData= EXTERN \"a.txt\"\n"
                             "SampleName=\"b\" SampleSize=1 SampleData= extern \"" +
                             dir.file("b.txt") +
                             "\"\n"
                             "SampleName=\"c\" SampleData= EXTERN\n"
                             "[[Structure]]\n";
    ASSERT_EQ(read_section(samples, list, profile, text), 1);
    EXPECT_EQ(dump(samples), "a:3:DNA b:1:DNA c:0:DNA");
    EXPECT_EQ(compare_reports(log, {{"INFO", kRead, 191}, {"INFO", kRead, 191}}), "");

    CapturedLog second;
    Samples again;
    Haplo_DB other;
    EXPECT_EQ(read_section(again, other, profile,
                           "SampleName=\"a\" SampleData= EXTERN \"missing.txt\"\n"),
              0);
    EXPECT_EQ(compare_reports(
                  second, {{"INFO", kRead, 191}, {"ERROR", kRead, 63, dir.file("missing.txt")}}),
              "");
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

TEST(KeywordSamples, ExploringListsTheNamesAsTheProjectSpellsThem) {
    CapturedLog log;
    TempDir dir;
    InFolder here(dir);
    Samples samples;
    ProfileSettings profile = profile_with(2);
    std::istringstream in("SampleName=\"Pop A\"\nSampleData={\nh1 1 AC\n}\n"
                          "  samplename = \"Pop B\" # the second\n");
    ASSERT_EQ(samples.explore(in, profile), 1);
    EXPECT_EQ(read_file(dir.file("samples.txt")), "2\nPop A\nPop B\n");

    std::istringstream short_section("SampleName=\"Pop A\"\n");
    EXPECT_EQ(samples.explore(short_section, profile), 0);
    EXPECT_EQ(
        compare_reports(
            log, {{"WARNING", "Samples::explore(): Unable to extract all population names", 207}}),
        "");
}
