// The keyword-form project reader's readings of the structure section, a
// translation's and an exploration's, which read it as a run does: groups
// read into the structure with every refusal and its report, and the groups
// file of an exploration.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/sample_fixtures.h"
#include "support/tempdir.h"

namespace {

const char* const kReadId = "Structure::read_id_content()";
const char* const kContent = "Structure::explore_content()";

int open_section(Structure& s, Samples& samples, const std::string& text) {
    std::istringstream in(text);
    ProfileSettings profile;
    return s.open(in, profile, samples);
}

// The end of the refusal of a keyword that the section does not read.
const std::string kNoKeyword = " is no keyword of the [[Structure]] section, which reads "
                               "StructureName, NbGroups and Group: write one of them before the "
                               "equal sign, or leave the line out";

const std::string kTwoGroups = "StructureName=\"two\" NbGroups = 2\n"
                               "Group={ \"a\" \"b\" }\n"
                               "# the second group over several lines\n"
                               "Group= {\n  \"c\"\n  \"d\"\n}\n";

} // namespace

// Several keywords on a line, as the keyword form writes them, are read; the
// obsolete DistMatLabel is passed over, as a run passes it over, and the
// next header is left to the reader of the subsections.
TEST(KeywordStructure, GroupsAreRead) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b", "c", "d"});
    Structure s;
    std::istringstream in(kTwoGroups + "DistMatLabel=\"m1\"\n[[Mantel]]\n");
    ProfileSettings profile;
    ASSERT_EQ(s.open(in, profile, samples), 1);
    EXPECT_EQ(s.structure_name, "two");
    EXPECT_EQ(s.nb_groups, 2);
    EXPECT_EQ(groups_of(s), "a b|c d");
    EXPECT_EQ(s.group_sizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(s.nb_grouped_samples, 4);
    EXPECT_EQ(s.DistMatLabel, "");
    EXPECT_EQ(NbGroupsRead, 2);
    EXPECT_EQ(compare_reports(log, {}), "");
    EXPECT_TRUE(has_line(log, "\tWarning: Keyword \"DistMatLabel\" is obsolete. Skipping keyword."))
        << log.text();
    my_string rest;
    rest.read_line(in);
    EXPECT_EQ(rest, "[[Mantel]]");
}

// A sample that two groups list is refused, as a run refuses it.
TEST(KeywordStructure, ASampleListedTwiceIsRefused) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b"});
    Structure s;
    EXPECT_EQ(open_section(s, samples, "NbGroups=2\nGroup={\"a\" \"b\"}\nGroup={\"a\"}\n"), 0);
    EXPECT_EQ(groups_of(s), "a b|");
    EXPECT_EQ(compare_reports(log, {{"ERROR", kReadId, 206}}), "");
    EXPECT_TRUE(has_line(log, "\tError: Sample \"a\" defined in Group #2 on line 3 has been "
                              "alredy included in group #1."))
        << log.text();
}

// A count beyond 1000 refuses the section at its line, as it refuses a run.
TEST(KeywordStructure, AnInvalidGroupCountIsRefused) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b"});
    Structure s;
    EXPECT_EQ(open_section(s, samples, "NbGroups=1\nNbGroups=1200\nGroup={\"a\" \"b\"}\n"), 0);
    EXPECT_EQ(groups_of(s), "");
    EXPECT_EQ(compare_reports(log, {{"WARNING", kReadId, 47}}), "");
    EXPECT_TRUE(has_line(log, "\tProject file, Line #2 : Invalid number of groups (1200) assigned "
                              "to keyword \"NbGroups\": it must be from 0 to 1000. Aborting "
                              "reading project."))
        << log.text();
}

// Each refusal is the run's, from the place of a translation's reading,
// with the line of the section: the entries that share a line with a group
// are kept in the line to write.
TEST(KeywordStructure, SectionsRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
        std::string groups; // what the structure holds afterwards
    };
    const std::vector<Case> cases = {
        {"a third group",
         kTwoGroups + "Group={\"e\"}\n",
         {{"ERROR", kReadId, 53,
           "Project file, Line #8 : Group={\"e\"} is Group #3, where NbGroups announces 2 groups: "
           "write line 1 as StructureName=\"two\" NbGroups = 3, the number of groups written"}},
         "a b|c d"},
        {"fewer groups than announced",
         "NbGroups=2 Group={\"a\"}\n",
         {{"ERROR", kReadId, 47}},
         "a|"},
        {"a group before its count", "Group={\"a\"}\n", {{"ERROR", kReadId, 49}}, ""},
        {"an unknown sample", "NbGroups=1 Group={\"a\" \"x\"}\n", {{"ERROR", kReadId, 51}}, "a"},
        {"names followed by another character",
         "NbGroups=2 Group={\"a\"}\nGroup={\"b\" ;\n",
         {{"ERROR", kReadId, 55,
           "Project file, Line #2 : the name ; in Group #2 stands without double quotes: put it "
           "between double quotes"}},
         "a|b"},
        {"names followed by another character, the group sharing its line",
         "NbGroups=1 Group={\"b\" ;\n",
         {{"ERROR", kReadId, 55,
           "Project file, Line #1 : the name ; in Group #1 stands without double quotes: put it "
           "between double quotes"}},
         "b"},
        // Names before the opening brace would be no group's, and blanks
        // alone separate the names.
        {"a name before the opening brace",
         "NbGroups=1 Group= \"b\" {\"a\"}\n",
         {{"ERROR", kReadId, 50,
           "Project file, Line #1 : \"b\" stands before the opening brace of Group #1, where no "
           "name is read: write NbGroups=1 Group={ \"b\" \"a\" }"}},
         ""},
        {"a comma between names",
         "NbGroups=1 Group={\"a\", \"b\"}\n",
         {{"ERROR", kReadId, 55,
           "Project file, Line #1 : a comma stands between the names of Group #1: separate the "
           "names of a group with blanks, without commas: write NbGroups=1 Group={ \"a\" \"b\" }"}},
         "a"},
        {"a count that is not a number",
         "NbGroups=two\n",
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReadId, 47,
           "Project file, Line #1 : NbGroups=two gives no number: write the number of groups, a "
           "whole number from 0 to 1000, alone after the equal sign, as in NbGroups=2"}},
         ""},
        {"a keyword outside the table",
         "NbGroups=1 Colour=\"red\"\n",
         {{"ERROR", kReadId, 54, "Project file, Line #1 : Colour" + kNoKeyword}},
         ""},
        {"a keyword of another section",
         "NbGroups=1 SampleSize=3\n",
         {{"ERROR", kReadId, 54, "Project file, Line #1 : SampleSize" + kNoKeyword}},
         ""},
        {"no structure name",
         "StructureName= {\n",
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReadId, 46,
           "Project file, Line #1 : StructureName= { gives a text without quotes: write "
           "StructureName=\"{\""}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Samples samples;
        fill(samples, {"a", "b", "c", "d", "e"});
        Structure s;
        EXPECT_EQ(open_section(s, samples, c.text), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        EXPECT_EQ(groups_of(s), c.groups);
    }
}

// White space that shows as a blank (a no-break space in UTF-8 or in
// Latin-1, a vertical tab, a form feed, the other spaces of Unicode) between a
// group's '=' and its opening brace is a blank, for the reader of a
// translation and for the exploration alike; a letter there is refused, also
// one whose last byte is that of the no-break space.
TEST(KeywordStructure, WhiteSpaceBeforeTheBraceIsABlank) {
    const char* const before[] = {"\xC2\xA0", "\v",           "\f",
                                  "\xA0",     "\xE2\x80\xAF", " \xC2\xA0\t\v\f\xA0 "};
    for (const char* space : before) {
        SCOPED_TRACE(testing::PrintToString(std::string(space)));
        const std::string text = std::string("NbGroups=2 Group=") + space +
                                 "{ \"a\" \"b\" }\nGroup=" + space + "{ \"c\" }\n";
        CapturedLog log;
        Samples samples;
        fill(samples, {"a", "b", "c"});
        Structure s;
        EXPECT_EQ(open_section(s, samples, text), 1);
        EXPECT_EQ(groups_of(s), "a b|c");
        TempDir dir;
        const std::string file = dir.file("groups.txt");
        Structure explored;
        std::istringstream in(text);
        EXPECT_EQ(explored.explore(in, file.c_str()), 1);
        EXPECT_EQ(read_file(file), "2\n{\na\nb\n}\n{\nc\n}\n");
        EXPECT_EQ(compare_reports(log, {}), "");
    }
    CapturedLog log;
    Samples samples;
    fill(samples, {"a"});
    Structure s;
    EXPECT_EQ(open_section(s, samples, "NbGroups=1 Group=\xC3\xA0{ \"a\" }\n"), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", kReadId, 50,
                                     "Project file, Line #1 : \xC3\xA0 stands before the opening "
                                     "brace of Group #1, where no name is read: write the opening "
                                     "brace right after the equal sign (Group={), then the names "
                                     "of the group"}}),
              "");
}

// Unseen characters between a group's braces, as the reader of a run takes
// them: on a line of their own (between a line's start or the opening brace
// and the line's end, a comment or the closing brace) they are blanks, for
// the reader of a translation and for the exploration alike; beside a name
// they are refused by their code point; a name that holds a character of no
// width is refused, when it names a sample without it, with the character
// and that sample. Both refuse a line of a group as the reader of a run
// refuses it, with the line's number, what stands there and the line to
// write when that line reads, which keeps the keyword that shares its line
// with the group.
TEST(KeywordStructure, UnseenCharactersBetweenTheBraces) {
    const std::string nbsp = "\xC2\xA0";
    const std::string zwsp = "\xE2\x80\x8B";
    const std::string bom = "\xEF\xBB\xBF";
    const std::string south = "Group={ \"South\" }\n";
    const std::string between = " stands between the braces of Group #1, where blanks and tabs "
                                "alone separate the names: ";
    struct Row {
        const char* name;
        std::string text;        // after "NbGroups=2\n"
        int code = 0;            // of the refusal (0: the group reads, and is listed)
        std::string detail = {}; // of the refusal, by the reading and the exploration alike
    };
    const Row rows[] = {
        {"a line of a no-break space alone",
         "Group={\n\"North\"\n" + nbsp + "\n\"Bay\"\n}\n" + south},
        {"unseen characters alone after the opening brace and before the closing one",
         "Group={" + nbsp + "\n\"North\" \"Bay\"\n" + zwsp + " }\n" + south},
        {"lines of unseen characters of every kind, a comment after one",
         "Group={\n\"North\"\n \v\f\xA0" + nbsp + "\n" + zwsp + "\n" + bom +
             " # pasted\n\"Bay\"\n}\n" + south},
        {"a zero-width space against a name", "Group={ \"North\" " + zwsp + "\"Bay\" }\n" + south,
         55,
         "Project file, Line #2 : a zero-width space (U+200B)" + between +
             "write Group={ \"North\" \"Bay\" }"},
        {"a no-break space between two names", "Group={ \"North\"" + nbsp + "\"Bay\" }\n" + south,
         55,
         "Project file, Line #2 : a no-break space (U+00A0)" + between +
             "write Group={ \"North\" \"Bay\" }"},
        {"a no-break space before the closing brace",
         "Group={ \"North\" \"Bay\" " + nbsp + "}\n" + south, 55,
         "Project file, Line #2 : a no-break space (U+00A0)" + between +
             "write Group={ \"North\" \"Bay\" }"},
        {"a vertical tab between two names", "Group={ \"North\"\v\"Bay\" }\n" + south, 55,
         "Project file, Line #2 : a vertical tab (U+000B)" + between +
             "write Group={ \"North\" \"Bay\" }"},
        {"a zero-width no-break space after the last name of a line",
         "Group={\n\"North\" " + bom + "\n\"Bay\"\n}\n" + south, 55,
         "Project file, Line #3 : a zero-width no-break space (U+FEFF)" + between +
             "write \"North\""},
        {"a zero-width space before the first name of the group",
         "Group={" + zwsp + "\"North\" \"Bay\" }\n" + south, 55,
         "Project file, Line #2 : a zero-width space (U+200B)" + between +
             "write Group={ \"North\" \"Bay\" }"},
        {"a zero-width space inside a name", "Group={ \"" + zwsp + "North\" \"Bay\" }\n" + south,
         51,
         "Project file, Line #2 : the name \"" + zwsp +
             "North\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"North\": write Group={ \"North\" \"Bay\" }"},
        {"a zero-width space between the names and a no-break space inside a name",
         "Group={ \"North\"" + zwsp + "\"Bay" + nbsp + "\" }\n" + south, 55,
         "Project file, Line #2 : a zero-width space (U+200B)" + between +
             "put a blank in its place"},
        {"a zero-width space before a name of the group before",
         "Group={ \"North\" \"Bay\" }\nGroup={ \"South\"" + zwsp + "\"Bay\" }\n", 55,
         "Project file, Line #3 : a zero-width space (U+200B) stands between the braces of Group "
         "#2, where blanks and tabs alone separate the names: put a blank in its place"},
        {"a comma between two names", "Group={ \"North\", \"Bay\" }\n" + south, 55,
         "Project file, Line #2 : a comma stands between the names of Group #1: separate the "
         "names of a group with blanks, without commas: write Group={ \"North\" \"Bay\" }"},
        {"a group on a line after another keyword",
         "DistMatLabel=\"m\" Group={ \"North\" " + zwsp + "\"Bay\" }\n" + south, 55,
         "Project file, Line #2 : a zero-width space (U+200B)" + between +
             "write DistMatLabel=\"m\" Group={ \"North\" \"Bay\" }"},
    };
    const std::vector<std::string> names = {"North", "Bay", "South"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = "NbGroups=2\n" + row.text;
        const auto refused = [&row](const char* place) {
            return row.code == 0
                       ? std::vector<ExpectedReport>{}
                       : std::vector<ExpectedReport>{{"ERROR", place, row.code, row.detail}};
        };
        {
            CapturedLog log;
            Samples samples;
            fill(samples, {"North", "Bay", "South"});
            Structure s;
            EXPECT_EQ(open_section(s, samples, text), row.code == 0 ? 1 : 0);
            EXPECT_EQ(compare_reports(log, refused(kReadId)), "");
            if (row.code == 0) {
                EXPECT_EQ(groups_of(s), "North Bay|South");
            }
        }
        CapturedLog log;
        TempDir dir;
        const std::string file = dir.file("groups.txt");
        Structure explored;
        std::istringstream in(text);
        EXPECT_EQ(explored.explore(in, file.c_str(), names), row.code == 0 ? 1 : 0);
        EXPECT_EQ(compare_reports(log, refused(kContent)), "");
        if (row.code == 0) {
            EXPECT_EQ(read_file(file), "2\n{\nNorth\nBay\n}\n{\nSouth\n}\n");
        }
    }
}

// A group whose line begins with "Group=" is read as a run reads it: left
// open, it holds its names up to a Mantel header (left to the reader of the
// subsections), for the reading and the exploration alike; a word without
// quotes between its braces is refused with the run's words.
TEST(KeywordStructure, AGroupLineIsReadAsARunReadsIt) {
    const std::string open_group = "NbGroups=2\nGroup={ \"a\" \"b\" }\nGroup={\n\"c\"\n";
    for (const std::string& after : {std::string("[[Mantel]]\nMatrixSize=2\n"), std::string()}) {
        SCOPED_TRACE(after);
        CapturedLog log;
        Samples samples;
        fill(samples, {"a", "b", "c"});
        Structure s;
        std::istringstream in(open_group + after);
        ProfileSettings profile;
        EXPECT_EQ(s.open(in, profile, samples), 1);
        EXPECT_EQ(groups_of(s), "a b|c");
        my_string rest;
        rest.read_line(in);
        EXPECT_EQ(rest, after.empty() ? "" : "[[Mantel]]");
        TempDir dir;
        const std::string file = dir.file("groups.txt");
        Structure explored;
        std::istringstream again(open_group + after);
        EXPECT_EQ(explored.explore(again, file.c_str()), 1);
        EXPECT_EQ(read_file(file), "2\n{\na\nb\n}\n{\nc\n}\n");
        EXPECT_EQ(compare_reports(log, {}), "");
    }
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b"});
    Structure s;
    EXPECT_EQ(open_section(s, samples, "NbGroups=1\nGroup={ \"a\"\n  b }\n"), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", kReadId, 55,
                                     "Project file, Line #3 : the name b in Group #1 stands "
                                     "without double quotes: write \"b\" }"}}),
              "");
}

// A keyword of the profile is no keyword of the section: refused, as a run
// refuses it, and the profile of the section keeps its value.
TEST(KeywordStructure, ProfileKeywordsAreRefused) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a"});
    Structure s;
    EXPECT_EQ(open_section(s, samples, "NbGroups=1 MissingData='-' Group={\"a\"}\n"), 0);
    EXPECT_EQ(s.MissingData, '?');
    EXPECT_EQ(compare_reports(log, {{"ERROR", kReadId, 54,
                                     "Project file, Line #1 : MissingData" + kNoKeyword}}),
              "");
}

// The groups file lists the groups up to the next header, which is left to
// the reader of the subsections; a lone closing brace between them is passed
// over, as a run passes it over.
TEST(KeywordStructure, ExplorationListsTheGroups) {
    CapturedLog log;
    TempDir dir;
    Structure s;
    const std::string file = dir.file("groups.txt");
    std::istringstream in(kTwoGroups + "}\n[[Mantel]]\n");
    ASSERT_EQ(s.explore(in, file.c_str()), 1);
    EXPECT_EQ(read_file(file), "2\n{\na\nb\n}\n{\nc\nd\n}\n");
    EXPECT_EQ(compare_reports(log, {}), "");
    my_string rest;
    rest.read_line(in);
    EXPECT_EQ(rest, "[[Mantel]]");
}

TEST(KeywordStructure, ExplorationRefusals) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
    };
    const std::string fault = "Project file, Line #1 : ";
    const std::string no_brace = " stands before the opening brace of Group #1, where no name is "
                                 "read: write the opening brace right after the equal sign "
                                 "(Group={), then the names of the group";
    const std::vector<Case> cases = {
        {"fewer groups than announced", "NbGroups=2 Group={\"a\"}\n", {{"ERROR", kContent, 47}}},
        {"more groups than announced",
         kTwoGroups + "Group={ \"e\" }\n[[Mantel]]\n",
         {{"ERROR", kContent, 53,
           "Project file, Line #8 : Group={ \"e\" } is Group #3, where NbGroups announces 2 "
           "groups: write line 1 as StructureName=\"two\" NbGroups = 3, the number of groups "
           "written"}}},
        {"a count beyond 1000", "NbGroups=1001 Group={\"a\"}\n", {{"WARNING", kContent, 47}}},
        {"a group before its count", "Group={\"a\"}\n", {{"ERROR", kContent, 49}}},
        {"names followed by another character",
         "NbGroups=1 Group={\"a\" ;\n",
         {{"ERROR", kContent, 55,
           fault + "the name ; in Group #1 stands without double quotes: put it between double "
                   "quotes"}}},
        {"a keyword outside the table",
         "Colour=1\n",
         {{"ERROR", kContent, 54, fault + "Colour" + kNoKeyword}}},
        {"a name before the opening brace",
         "NbGroups=1 Group= 'b' {\"a\"} # the coast\n",
         {{"ERROR", kContent, 50, fault + "'b'" + no_brace}}},
        {"a comma between names",
         "NbGroups=1 Group={\"a\",\"b\"}\n",
         {{"ERROR", kContent, 55,
           fault + "a comma stands between the names of Group #1: separate the names of a group "
                   "with blanks, without commas"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        TempDir dir;
        Structure s;
        std::istringstream in(c.text);
        EXPECT_EQ(s.explore(in, dir.file("groups.txt").c_str()), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
    }
}
