// The check of the input project against the geographic populations: the
// work copy, every mismatching name listed, the count, a structure refused,
// and the individual level read from the profile line as the engine reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grouping/engine_exchange.h"
#include "grouping/input_check.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

// A project with one "SampleName" line per name, after the given profile lines.
std::string project(const std::string& profile, const std::vector<std::string>& names,
                    const std::string& tail = "") {
    // Every line ends in CRLF, so that a copy that changes line ends shows. The profile text goes
    // between the title and [Data] and must bring its own line ends; with an empty one the project
    // has no GenotypicData line at all.
    std::string p = "[Profile]\r\n  Title=\"t\"\r\n" + profile + "[Data]\r\n  [[Samples]]\r\n";
    for (const std::string& n : names) {
        p += "    SampleName=" + n + "\r\n    SampleSize=2\r\n";
    }
    return p + tail;
}

// What one run of the check leaves behind. The streams and the frontier are locals of check(), so
// their values are copied in here before they go.
struct Check {
    InputCheck result;
    int level;
    std::string long_log;
    std::string console;
};

// Checks the project against populations named `pops`, with the individual
// level set to 7 beforehand so that the check's own setting shows.
Check check(const ScratchFolder& folder, const std::string& content,
            const std::vector<std::string>& pops) {
    // Empty content stands for a project that does not exist: no demo.vxp is written.
    if (!content.empty()) {
        folder.write("demo.vxp", content);
    }
    Sample sample;
    for (const std::string& name : pops) {
        // The index is the size before the addition, so the populations are numbered 0, 1, 2 in
        // the order of the names. The coordinates are all 0, as these tests look only at names and
        // counts.
        sample.add(new TPopulation(name.c_str(), 0.0, 0.0, sample.size()));
    }
    RunParameters params;
    params.FILE_NAME = "demo";
    // Only the stem "demo" is set; demo.vxp is derived from it, so this call has to follow the
    // assignment.
    params.deriveFileNames();
    MemoryStreams s;
    TFrontier frontier(sample, params, s.io);
    // No project line in these tests can give 7: a level of 0 or 1 afterwards was set by the
    // check, and 7 means it never got that far.
    frontier.set_individual_level(7);
    Check c;
    c.result = compareInputFiles(frontier);
    c.level = frontier.individual_level();
    c.long_log = s.long_log.str();
    c.console = s.console.str();
    return c;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The quotes belong to the names: they stand in the project line after the equals sign and are
// held by the populations too.
const std::vector<std::string> ABC = {"\"A\"", "\"B\"", "\"C\""};

} // namespace

TEST(InputCheck, MatchingProjectIsCopiedAndPasses) {
    ScratchFolder folder;
    // The 1 in the comment must not be read as the value: the line gives 0, and the copy still
    // keeps the comment.
    const std::string content = project("  GenotypicData=0  # 1 = genotypic\r\n", ABC);
    const Check c = check(folder, content, ABC);
    EXPECT_EQ(c.result, InputCheck::Agree) << c.console;
    EXPECT_EQ(c.level, 0);
    EXPECT_EQ(folder.read("proj_AMO.vxp"), content); // byte for byte, CRs kept
    // The whole text is compared, so a passing check puts nothing but its heading on the console;
    // the matching count goes to the long log only.
    EXPECT_EQ(c.console, "\n\n---------------------------------\nComparing input files\n");
    EXPECT_TRUE(
        has(c.long_log, "Comparing input files\nNumber of samples matches : (3) and (3)\n"));
}

TEST(InputCheck, SwappedNamesListBothLines) {
    ScratchFolder folder;
    // The same three names in another order: the comparison goes by position, so A and B are both
    // listed, while C, in its place, is not.
    const Check c = check(folder, project("", {"\"B\"", "\"A\"", "\"C\""}), ABC);
    EXPECT_EQ(c.result, InputCheck::Mismatch);
    const std::string listed = "Sample names do no match : (SampleName=\"B\") and (\"A\")\n"
                               "Sample names do no match : (SampleName=\"A\") and (\"B\")\n";
    // Searching for both lines as one text also proves their order and that nothing stands between
    // them.
    EXPECT_TRUE(has(c.console, listed)) << c.console;
    EXPECT_TRUE(has(c.long_log, listed + "Number of samples matches : (3) and (3)\n"));
    EXPECT_EQ(c.level, 7); // not looked at after a mismatch
}

TEST(InputCheck, FourSamplesAgainstThreeGiveTheCountOnBothOutputs) {
    ScratchFolder folder;
    // A, B and C agree by position and D has no population to be compared with, so the count alone
    // makes this a mismatch.
    const Check c = check(folder, project("", {"\"A\"", "\"B\"", "\"C\"", "\"D\""}), ABC);
    EXPECT_EQ(c.result, InputCheck::Mismatch);
    const std::string count = "Number of samples does no match : (4) and (3)\n";
    EXPECT_TRUE(has(c.console, count));
    EXPECT_TRUE(has(c.long_log, count));
    EXPECT_FALSE(has(c.console, "Sample names do no match")); // the surplus line is only counted

    // The same folder is used again, with demo.vxp written anew. Here the two names present agree
    // and the third population has no line.
    const Check fewer = check(folder, project("", {"\"A\"", "\"B\""}), ABC);
    EXPECT_EQ(fewer.result, InputCheck::Mismatch);
    EXPECT_TRUE(has(fewer.console, "Number of samples does no match : (2) and (3)\n"));
}

TEST(InputCheck, AStructureIsRefusedOnlyWhenNamesAndCountMatch) {
    ScratchFolder folder;
    const std::string structure = "[[Structure]]\r\n  NbGroups=1\r\n";
    const std::string refused = "A genetic structure is defined in the .vxp file. TARSEL 2 can not "
                                "handle it. Please remove it !\n";
    const Check c = check(folder, project("  GenotypicData=1\r\n", ABC, structure), ABC);
    EXPECT_EQ(c.result, InputCheck::StructureDefined);
    EXPECT_TRUE(has(c.console, refused));
    EXPECT_TRUE(has(c.long_log, refused));

    // The structure is still there, but B and C are swapped: the names decide first and the
    // structure is not mentioned.
    const Check mismatch = check(folder, project("", {"\"A\"", "\"C\"", "\"B\""}, structure), ABC);
    EXPECT_EQ(mismatch.result, InputCheck::Mismatch);
    EXPECT_FALSE(has(mismatch.console, refused));
}

TEST(InputCheck, IndividualLevelFromTheGenotypicDataLine) {
    ScratchFolder folder;
    EXPECT_EQ(check(folder, project("  GenotypicData=1\r\n", ABC), ABC).level, 1);
    // Neither the 1 behind the comment sign nor the 1 of another profile key may raise the level.
    EXPECT_EQ(
        check(folder, project("  GenotypicData=0 # 1\r\n  GameticPhase=1\r\n", ABC), ABC).level, 0);
    // Without the line the level is 0 and not the 7 set before, so the check sets it in this case
    // too.
    EXPECT_EQ(check(folder, project("", ABC), ABC).level, 0);
}

TEST(InputCheck, GenotypicDataLines) {
    struct Case {
        const char* line;
        int expected;
    };
    // Only a value of 1 gives 1, and 1.9 counts as 1, while 2, 1x and an empty value give 0. A
    // line without an equals sign, behind a comment sign or with another key before its first
    // equals sign is told apart from a 0.
    const Case cases[] = {
        {"GenotypicData=1", 1},
        {"GenotypicData = 1", 1},
        {"\tGenotypic Data\t=\t1 \t", 1},
        {"genotypicdata=1", 1},
        {"GenotypicData=1.9", 1},
        {"GenotypicData=1 # haploid? no", 1},
        {"GenotypicData=0 # 1 means genotypic", 0},
        {"GenotypicData=0", 0},
        {"GenotypicData=2", 0},
        {"GenotypicData=1x", 0},
        {"GenotypicData=", 0},
        {"# GenotypicData=1", NOT_GENOTYPIC_DATA_LINE},
        {"GenotypicData 1", NOT_GENOTYPIC_DATA_LINE},
        {"Title=\"GenotypicData=1\"", NOT_GENOTYPIC_DATA_LINE},
        {"NbSamples=1", NOT_GENOTYPIC_DATA_LINE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(genotypicDataOfLine(c.line), c.expected) << c.line;
    }
}

TEST(InputCheck, AMissingProjectLeavesNoStaleCopy) {
    ScratchFolder folder;
    folder.writeRunFile("proj_AMO.vxp", project("", ABC)); // left by an earlier run
    const Check c = check(folder, "", ABC);
    EXPECT_EQ(c.result, InputCheck::ProjectUnreadable);
    // A copy left in place would pass for the current project in whatever reads proj_AMO.vxp next.
    EXPECT_FALSE(folder.has("proj_AMO.vxp"));
    const std::string refused = "Unable to copy the project file demo.vxp to proj_AMO.vxp !\n";
    EXPECT_TRUE(has(c.console, refused));
    EXPECT_TRUE(has(c.long_log, refused));
}
