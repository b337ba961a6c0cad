// The group structure: its section read line by line with every refusal,
// the group count checked on every way out, the section text, membership,
// copies, and the structure rebuilt for one-locus samples.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/sample_fixtures.h"

namespace {

// Routine name that most of the expected reports below carry, held once so that it is compared
// with the same spelling throughout. The report about an external structure names its routine with
// parentheses after the name, and the reports of the text and equal-sign helpers name those
// helpers, so these are written out in the table instead of using this constant.
const char* const kReader = "Structure::NewReadStructure";

// What one call of the reader gives back besides the structure itself. The tests fill the
// structure through a reference of their own, so that it can still be examined after a refusal,
// and take the rest from this value.
struct Reading {
    // 1 when the section was accepted, 0 when it was refused. Acceptance does not mean that groups
    // were read: an external structure gives 1 with no groups and an error report.
    int result = 0;
    int line_no = 0;
    // The line that the reader was holding when it returned. A section ended by the header of
    // another one leaves that header here, as with [[Mantel]], so the caller need not read it
    // again from the stream.
    std::string current;
    StructureKeywordsSeen seen;
};

// Runs the reader on a text held in memory. The structure points to the samples of the collection,
// so the collection must outlive the structure's use. The helper captures no log: a test that
// checks reports must have its CapturedLog in place before the call. The text may begin with the
// first keyword, as in most tests, or with the [[Structure]] header, as when printed text is read
// back.
Reading read_section(Structure& s, Samples& samples, const std::string& text) {
    std::istringstream in(text);
    ProfileSettings profile;
    Reading r;
    // The reader takes its own string type for the current line, so a local of that type receives
    // it and its characters are copied into the std::string of the result before the local goes
    // away.
    my_string current;
    r.result = s.NewReadStructure(in, profile, samples, r.line_no, current, r.seen);
    r.current = current.c_str();
    return r;
}

} // namespace

// Covers both layouts of a group, the keywords written in lower case or indented, and the keywords
// the reader reports as seen, in a section that must raise no report.
TEST(StructureSection, GroupsOnOneLineAndOverSeveralLines) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b", "c", "d"});
    Structure s;
    const Reading r = read_section(s, samples,
                                   "StructureName=\"two\"\n  nbgroups=2\n"
                                   "Group={ \"a\" \"b\" }\n"
                                   "Group=\n{\n\"c\"\n\"d\"\n}\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.line_no, 8);
    EXPECT_EQ(s.structure_name, "two");
    // groups_of writes the names of a group separated by a blank and the groups separated by a
    // bar, in the order they were read. One comparison therefore checks names, grouping and order
    // together.
    EXPECT_EQ(groups_of(s), "a b|c d");
    EXPECT_EQ(s.group_sizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(s.nb_grouped_samples, 4);
    // The last flag must stay false because the text has no IndividualLevel line; the other three
    // keywords are each present.
    EXPECT_TRUE(r.seen.name && r.seen.nb_groups && r.seen.group && !r.seen.individual_level);
    // compare_reports gives an empty text when the log matches the list, and otherwise a text that
    // gtest prints. An empty list therefore demands that the reading made no report.
    EXPECT_EQ(compare_reports(log, {}), "");
    // The very samples of the collection are listed, not namesakes.
    EXPECT_EQ(s.has_population(samples[2]), 1);
    // A second object with the name of a listed sample. Membership goes by the address of the
    // object, not by its name, so this one must be found absent although a sample "c" is in the
    // second group.
    Population namesake(my_string("c"));
    EXPECT_EQ(s.has_population(&namesake), 0);
}

// Table of whole sections with their outcome. Refused sections are checked as closely as accepted
// ones: what was read before the refusal, the reports, and sometimes the log line and the line
// where reading stopped.
TEST(StructureSection, ReadingCases) {
    // Fields are filled by position. The last two have defaults and may be left off, but a row
    // that gives the stopping line without a log line must hold the place of the log line with an
    // empty pair of braces, as the Mantel rows do.
    struct Case {
        const char* name;
        std::string text;
        int result;
        // Written as groups_of gives it, with a place for each announced group even when it is
        // empty. "a|" is a filled group and an empty one, "||" is three empty groups. An empty
        // text is ambiguous: it stands for no groups or for one empty group.
        std::string groups; // the groups read
        // Level, routine and code of each report in order, with its detail where the wording
        // matters. Rows that leave the detail out often check the wording through the log line
        // below instead.
        std::vector<ExpectedReport> reports;
        // An empty value means that the line is not checked, not that the log must lack one.
        std::string log_line = {};
        // Empty means not checked as well, so a row cannot use this field to demand that the
        // reader ended on an empty line.
        std::string current = {}; // the line the reader stopped at
    };
    // A refusal keeps what came before it. With NbGroups=1 and a group of "a" followed by a bare
    // b, the sample "a" is already stored when b is refused, so the row expects result 0 and
    // groups "a". With NbGroups=3 and two groups written, the third place stays empty and the row
    // expects "a|b|". Where a hexadecimal escape is followed by the letter d, the literal is split
    // in two, since the escape would otherwise take the d as one more digit.
    const Case cases[] = {
        {"a count of 2.9 is 2", "NbGroups=2.9\nGroup={\"a\"}\nGroup={\"b\"}\n", 1, "a|b", {}},
        // A count that is no number refuses the structure at its line: no
        // project runs without the groups it announces.
        {"characters after the count",
         "NbGroups=2 groups\nGroup={\"a\"}\nGroup={\"b\"}\n",
         0,
         "",
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 47,
           "Project file, Line #1 : NbGroups=2 groups gives no number: write the number of "
           "groups, a whole number from 0 to 1000, alone after the equal sign, as in "
           "NbGroups=2"}},
         "\tProject file, Line #1 : Bad value after keyword 'NbGroups'"},
        {"count that is a word",
         "StructureName=\"s\"\nNbGroups=two\n",
         0,
         "",
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 47,
           "Project file, Line #2 : NbGroups=two gives no number: write the number of groups, a "
           "whole number from 0 to 1000, alone after the equal sign, as in NbGroups=2"}}},
        {"group before NbGroups",
         "Group={\"a\"}\n",
         0,
         "",
         {{"ERROR", kReader, 49}},
         "\tError: Unexpected \"Group\" section found on line 1. Expected number of group is zero. "
         "Check that \"NbGroups\" has been previously defined. Aborting reading project."},
        // Names before the opening brace would be no group's.
        {"quoted name on a first line without brace",
         "NbGroups=1\nGroup= \"a\"\n",
         0,
         "",
         {{"ERROR", kReader, 50,
           "Project file, Line #2 : \"a\" stands before the opening brace of Group #1: write "
           "Group={ \"a\" }"}}},
        // Every item between the braces is a name in double quotes: any other
        // is refused with its line, never passed over (the names before it
        // on the line are taken).
        {"unquoted names",
         "NbGroups=1\nGroup={\na\n}\n",
         0,
         "",
         {{"ERROR", kReader, 55,
           "Project file, Line #3 : the name a in Group #1 stands without double quotes: write "
           "\"a\""}}},
        {"unquoted name after a quoted one",
         "NbGroups=1\nGroup={ \"a\" b }\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : the name b in Group #1 stands without double quotes: write "
           "Group={ \"a\" \"b\" }"}}},
        {"name in single quotes",
         "NbGroups=1\nGroup={ 'a' }\n",
         0,
         "",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : the name 'a' in Group #1 stands without double quotes: write "
           "Group={ \"a\" }"}}},
        {"name without its closing quote",
         "NbGroups=1\nGroup={\n\"a\n}\n",
         0,
         "",
         {{"ERROR", kReader, 55,
           "Project file, Line #3 : the name \"a in Group #1 has no closing double quote: end the "
           "name with a double quote on its line"}}},
        // Nothing but blanks follows a group's closing brace.
        {"text after the closing brace",
         "NbGroups=2\nGroup={ \"a\" } { \"b\" }\nGroup={ \"c\" }\n",
         0,
         "a|",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : { \"b\" } stands after the closing brace of Group #1, where "
           "nothing is read: write the names of the group inside its braces, and each further "
           "group on a Group={ ... } line of its own"}}},
        // Names alone after the brace were meant for the group.
        {"text after a closing brace on a line of its own",
         "NbGroups=1\nGroup={\n\"a\"\n} \"b\"\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #4 : \"b\" stands after the closing brace of Group #1, where "
           "nothing is read: write \"b\" }"}}},
        {"a name of the group before after the closing brace",
         "NbGroups=1\nGroup={ \"a\" } \"a\"\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : \"a\" stands after the closing brace of Group #1, where "
           "nothing is read: write the names of the group inside its braces, and each further "
           "group on a Group={ ... } line of its own"}}},
        {"closing brace before the opening one",
         "NbGroups=2\nGroup={\"a\"}\nGroup=\n}\n",
         0,
         "a|",
         {{"ERROR", kReader, 50}},
         "\tError: Missing opening brace in Group #2. Aborting reading project"},
        // Nothing but blanks and comments stands between the '=' of a Group
        // line and the opening brace: a name there would be no group's.
        {"a name on a line between the Group line and the opening brace",
         "NbGroups=1\nGroup=\n\"b\"\n{ \"a\" }\n",
         0,
         "",
         {{"ERROR", kReader, 50,
           "Project file, Line #3 : \"b\" stands before the opening brace of Group #1, where no "
           "name is read: write the opening brace on the Group line (Group={), then the names "
           "of the group"}}},
        {"a name before the opening brace on its line",
         "NbGroups=2\nGroup={\"a\"}\nGroup=\n\"b\" { \"c\" }\n",
         0,
         "a|",
         {{"ERROR", kReader, 50,
           "Project file, Line #4 : \"b\" stands before the opening brace of Group #2, where no "
           "name is read: write the opening brace on the Group line (Group={), then the names "
           "of the group"}}},
        {"a name before the closing brace of a group never opened",
         "NbGroups=1\nGroup=\n\"b\" }\n",
         0,
         "",
         {{"ERROR", kReader, 50,
           "Project file, Line #3 : \"b\" stands before the opening brace of Group #1, where no "
           "name is read: write the opening brace on the Group line (Group={), then the names "
           "of the group"}}},
        {"a name between the equal sign and the opening brace",
         "NbGroups=1\nGroup= \"b\" { \"a\" }\n",
         0,
         "",
         {{"ERROR", kReader, 50,
           "Project file, Line #2 : \"b\" stands before the opening brace of Group #1, where no "
           "name is read: write Group={ \"b\" \"a\" }"}}},
        {"blank and comment lines before the opening brace",
         "NbGroups=1\nGroup=\n# the coast\n\n  {\n\"a\" \"b\"\n}\n",
         1,
         "a b",
         {}},
        // Blanks alone separate the names of a group: a comma is refused with
        // the line written without commas.
        {"a comma between two names",
         "NbGroups=1\nGroup={ \"a\", \"b\" }\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : a comma stands between the names of Group #1: separate the "
           "names of a group with blanks, without commas: write Group={ \"a\" \"b\" }"}}},
        {"a comma against the next name",
         "NbGroups=1\n  Group={\"a\",\"b\"}  # two\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : a comma stands between the names of Group #1: separate the "
           "names of a group with blanks, without commas: write Group={ \"a\" \"b\" }"}}},
        {"commas on a line inside a group",
         "NbGroups=1\nGroup={\n\"a\" , \"b\",\n\"c\"\n}\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #3 : a comma stands between the names of Group #1: separate the "
           "names of a group with blanks, without commas: write \"a\" \"b\""}}},
        {"names without quotes and with commas",
         "NbGroups=1\nGroup={ a,b, 'c' }\n",
         0,
         "",
         {{"ERROR", kReader, 55,
           "Project file, Line #2 : the name a,b, in Group #1 stands without double quotes: "
           "write each name between double quotes, and separate the names with blanks, without "
           "commas: write Group={ \"a\" \"b\" \"c\" }"}}},
        // A character of no width in a name that names no sample without it
        // either is no cause of the refusal: the name is said unknown.
        {"a name of no sample with a zero-width space",
         "NbGroups=1\nGroup={ \"\xE2\x80\x8B"
         "d\" }\n",
         0,
         "",
         {{"ERROR", kReader, 51}},
         "\tError: Sample \"\xE2\x80\x8B"
         "d\" defined in Group #1 on line 2 has not been defined in "
         "the [Samples] section."},
        {"a sample twice in one group",
         "NbGroups=1\nGroup={\"a\" \"a\"}\n",
         0,
         "a",
         {{"ERROR", kReader, 206}},
         "\tError: Sample \"a\" defined in Group #1 on line 2 has been alredy included in group "
         "#1."},
        {"a sample in two groups",
         "NbGroups=2\nGroup={\"a\" \"b\"}\nGroup={\"c\" \"b\"}\n",
         0,
         "a b|c",
         {{"ERROR", kReader, 206}},
         "\tError: Sample \"b\" defined in Group #2 on line 3 has been alredy included in group "
         "#1."},
        {"fewer groups than announced",
         "NbGroups=3\nGroup={\"a\"}\nGroup={\"b\"}\n",
         0,
         "a|b|",
         {{"ERROR", kReader, 47}},
         "\tInvalid number of groups defined. 3were expected, while 2 have been found!"},
        // Groups beyond the announced count are read to the end of the
        // section and refused at the first of them, with the NbGroups line
        // that counts the groups written; so are the groups that a count
        // given again no longer holds.
        {"more groups than announced",
         "NbGroups=1\nGroup={\"a\"}\nGroup={\"b\"}\nGroup={\"c\"}\n",
         0,
         "a",
         {{"ERROR", kReader, 53,
           "Project file, Line #3 : Group={\"b\"} is Group #2, where NbGroups announces 1 group: "
           "write line 1 as NbGroups=3, the number of groups written"}}},
        {"a count given again below the groups read",
         "NbGroups=2 # two\nGroup={\"a\"}\nGroup={\"b\"}\n  NbGroups = 1\n",
         0,
         "a",
         {{"ERROR", kReader, 53,
           "Project file, Line #3 : Group={\"b\"} is Group #2, where NbGroups announces 1 group: "
           "write line 4 as NbGroups = 2, the number of groups written"}}},
        // A keyword that the section does not read is refused, never passed
        // over: a misspelt Group, a keyword of the profile.
        {"a misspelt keyword after the last group",
         "NbGroups=1\nGroup={\"a\"}\nGrop={ \"b\" }\n",
         0,
         "a",
         {{"ERROR", kReader, 54,
           "Project file, Line #3 : Grop is no keyword of the [[Structure]] section, which reads "
           "StructureName, NbGroups and Group: write one of them before the equal sign, or leave "
           "the line out"}}},
        {"a keyword of the profile",
         "NbGroups=1\nMissingData = '-'\nGroup={\"a\"}\n",
         0,
         "",
         {{"ERROR", kReader, 54,
           "Project file, Line #2 : MissingData is no keyword of the [[Structure]] section, which "
           "reads StructureName, NbGroups and Group: write one of them before the equal sign, or "
           "leave the line out"}}},
        {"lone braces between and after the groups",
         "NbGroups=2\nGroup={\"a\"}\n{\n}\nGroup={\"b\"}\n}\n{\n",
         1,
         "a|b",
         {}},
        // The keyword form writes several keywords on a line, a Group entry
        // last.
        {"keywords sharing a line",
         "StructureName=\"s t\"   NbGroups = 2 Group={\"a\"}\nGroup={\"b\"}\n",
         1,
         "a|b",
         {}},
        {"a group sharing its line with the count, refused with the whole line",
         "NbGroups=1 Group={\"a\", \"b\"}\n",
         0,
         "a",
         {{"ERROR", kReader, 55,
           "Project file, Line #1 : a comma stands between the names of Group #1: separate the "
           "names of a group with blanks, without commas: write NbGroups=1 Group={ \"a\" \"b\" "
           "}"}}},
        {"Mantel header after the groups",
         "NbGroups=1\nGroup={\"a\"}\n[[Mantel]]\nMatrixSize=2\n",
         1,
         "a",
         {},
         {},
         "[[Mantel]]"},
        // A group left open reads up to the Mantel header, as up to the end
        // of the file.
        {"Mantel header inside an unfinished group",
         "NbGroups=2\nGroup={\"a\"}\nGroup={\n\"b\"\n[[Mantel]]\n",
         1,
         "a|b",
         {},
         {},
         "[[Mantel]]"},
        // The group count is checked on every way out of the section.
        {"Mantel header inside an unfinished group of no name",
         "NbGroups=2\nGroup={\"a\"}\nGroup={\n[[Mantel]]\n",
         0,
         "a|",
         {{"ERROR", kReader, 47}},
         "\tInvalid number of groups defined. 2were expected, while 1 have been found!",
         "[[Mantel]]"},
        {"Mantel header before the announced groups",
         "NbGroups=3\n[[Mantel]]\n",
         0,
         "||",
         {{"ERROR", kReader, 47}},
         "\tInvalid number of groups defined. 3were expected, while 0 have been found!"},
        // A count no group arrays can be made for is refused first.
        {"negative count",
         "NbGroups=-2\nGroup={\"a\"}\n",
         0,
         "",
         {{"WARNING", kReader, 47}},
         "\tProject file, Line #1 : Invalid number of groups (-2) assigned to keyword "
         "\"NbGroups\": it must be from 0 to 1000. Aborting reading project."},
        {"absurd count", "NbGroups=1e12\n", 0, "", {{"WARNING", kReader, 47}}},
        {"external structure",
         "StructureName= EXTERN \"s.txt\"\nNbGroups=1\n",
         1,
         "",
         {{"ERROR", "Structure::NewReadStructure()", 195}},
         "\tPlease incorporate it into the project. Skipping reading of the Genetic structure."},
        // The word EXTERN in any case, never inside the structure's name.
        {"external structure in lower case",
         "StructureName= extern \"s.txt\"\nNbGroups=1\n",
         1,
         "",
         {{"ERROR", "Structure::NewReadStructure()", 195}},
         "\tPlease incorporate it into the project. Skipping reading of the Genetic structure."},
        {"structure named extern",
         "StructureName=\"EXTERN groups\"\nNbGroups=1\nGroup={\"a\"}\n",
         1,
         "a",
         {}},
        {"obsolete keywords",
         "NbGroups=1\nDistMatLabel=\"x\"\nIndividualLevel=1\nGroup={\"a\"}\n",
         1,
         "a",
         {},
         "\tWarning: Keyword \"IndividualLevel\" defined on line 3 is obsolete. Activation of "
         "this option is now made through the interface."},
        {"bad structure name",
         "StructureName=two\nNbGroups=1\n",
         0,
         "",
         {{"WARNING", "readStringContent(...)", 190},
          {"ERROR", kReader, 46,
           "Project file, Line #1 : StructureName=two gives a text without quotes: write "
           "StructureName=\"two\""}},
         "\tProject file, Line #1 : No open quote after keyword 'StructureName'"},
        {"group without equal sign",
         "NbGroups=1\nGroup {\"a\"}\n",
         0,
         "",
         {{"WARNING", "checkForPresenceOfEqualSign(...)", 188}, {"ERROR", kReader, 205}}},
        // A count given again keeps the groups read that it still holds.
        {"count given again",
         "NbGroups=1\nGroup={\"a\"}\nNbGroups=2\nGroup={\"b\"}\n",
         1,
         "a|b",
         {}},
        // Keywords are names before '=': a sample name is not a keyword.
        {"sample named like a keyword",
         "NbGroups=1\nGroup={\n\"StructureName=x\"\n}\n",
         1,
         "StructureName=x",
         {}},
        // A sample name holds braces, which neither open nor close its group.
        {"braces inside sample names",
         "NbGroups=2\nGroup={\n\"North{a}\"\n\"Bay}\"\n}\nGroup={ \"{c\" }\n",
         1,
         "North{a} Bay}|{c",
         {}},
    };
    for (const Case& c : cases) {
        // Adds the name of the row to a failure message; without it a failure inside the loop
        // would not tell which section was being read.
        SCOPED_TRACE(c.name);
        // Log, samples and structure are made anew for each row, so neither reports nor groups of
        // one section can reach the next. The structure is declared last and is thus destroyed
        // before the samples it points to.
        CapturedLog log;
        Samples samples;
        // Some names are chosen to mislead a reader that searches for keywords or braces without
        // regard to quotes. There is no sample "d": the row with a zero-width space before d
        // relies on this, because its name must remain unknown even once the space is taken out.
        fill(samples, {"a", "b", "c", "StructureName=x", "North{a}", "Bay}", "{c"});
        Structure s;
        const Reading r = read_section(s, samples, c.text);
        EXPECT_EQ(r.result, c.result);
        // Checked after refusals too, so a change that empties the structure on refusal, or keeps
        // groups beyond the announced count, shows up here. With NbGroups=1 and three groups
        // written, the expected text is "a" alone.
        EXPECT_EQ(groups_of(s), c.groups);
        // The sizes run parallel to the groups, one entry for each. This must hold on refused
        // sections as well, for instance three entries when three groups were announced and two
        // were read.
        EXPECT_EQ(s.group_sizes.size(), s.groups.size());
        // The count follows the places made, not the groups found filled. The cast turns the
        // unsigned size into the signed type of the count, so that the comparison does not mix the
        // two.
        EXPECT_EQ(static_cast<int>(s.groups.size()), s.nb_groups);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        if (!c.log_line.empty()) {
            // Prints the whole log when the line is missing, since a changed wording is easiest to
            // see in what was logged in its place.
            EXPECT_TRUE(has_line(log, c.log_line)) << log.text();
        }
        if (!c.current.empty()) {
            EXPECT_EQ(r.current, c.current);
        }
    }
}

// No structure holds more than 1000 groups: the reading ends at the 1001st
// group written, refused at the first group beyond the announced count.
TEST(StructureSection, MoreGroupsThanAnyCountHoldsAreRefusedAtOnce) {
    // Each group needs a sample of its own here, because a sample listed twice would be refused
    // for that reason and the limit would not be reached.
    CapturedLog log;
    std::vector<std::string> names;
    std::string text = "NbGroups=2\n";
    for (int g = 0; g < 1002; ++g) {
        names.push_back("s" + std::to_string(g));
        text += "Group={ \"" + names.back() + "\" }\n";
    }
    Samples samples;
    // The pointers are collected in a loop of their own, after the names are complete. Adding a
    // name may move the strings already in the vector, and pointers taken during the first loop
    // could then point to storage that is gone.
    std::vector<const char*> listed;
    for (const std::string& name : names) {
        listed.push_back(name.c_str());
    }
    fill(samples, listed);
    Structure s;
    const Reading r = read_section(s, samples, text);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.line_no, 1002);
    // The groups beyond the count are read for the sake of the message but not stored: the two
    // announced places hold s0 and s1 and no others were added.
    EXPECT_EQ(groups_of(s), "s0|s1");
    EXPECT_EQ(compare_reports(log, {{"ERROR", kReader, 53,
                                     "Project file, Line #4 : Group={ \"s2\" } is Group #3, where "
                                     "NbGroups announces 2 groups: a structure holds at most 1000 "
                                     "groups: write the samples in 1000 groups or fewer"}}),
              "");
}

// The line that a refusal of a group tells to write reads as the group that
// was meant.
TEST(StructureSection, TheAdviceOfARefusedGroupReads) {
    // Six faulty spellings of the same group, with commas in several places, names bare or in
    // single quotes, and a name before the brace. They share one expected advice, so the spacing
    // and quoting of the advised line may not depend on how the refused one was written.
    const char* const groups[] = {
        "Group={ \"a\", \"b\" }", "Group={\"a\",\"b\"}",    "Group={ \"a\" ,\"b\", }",
        "Group={ a, b }",         "Group= \"a\" { \"b\" }", "Group= 'a' { b, }",
    };
    for (const char* group : groups) {
        SCOPED_TRACE(group);
        Samples samples;
        fill(samples, {"a", "b"});
        // Declared outside the block so that it survives the first reading, whose log and
        // structure end with the block. The second reading then starts with a log that holds no
        // earlier report.
        std::string advice;
        {
            CapturedLog log;
            Structure s;
            // Fatal on failure, since a group that was accepted would give no advice for the rest
            // of the test to use.
            ASSERT_EQ(read_section(s, samples, std::string("NbGroups=1\n") + group + "\n").result,
                      0);
            // Exactly one detail line is expected; the size is checked before the first element is
            // used.
            const std::vector<std::string> details = lines_after_reports(log);
            ASSERT_EQ(details.size(), 1u);
            // Searched from the end because a detail may hold the words twice. A group with bare
            // names and commas is told ": write each name between double quotes" and, further on,
            // ": write " with the line itself; a search from the start would take the explanation
            // for the line.
            const size_t write = details[0].rfind(": write ");
            // Must stop the test when nothing is found: adding 8 to the not-found value would wrap
            // round to 7, and the text from there on would pass for advice.
            ASSERT_NE(write, std::string::npos) << details[0];
            // 8 is the length of ": write " with its two blanks, so the advice begins at the first
            // character of the line to write.
            advice = details[0].substr(write + 8);
        }
        EXPECT_EQ(advice, "Group={ \"a\" \"b\" }");
        CapturedLog log;
        Structure s;
        // Closes the circle: the advised line takes the place of the refused one after the same
        // count, and must be accepted with both names in order and without a report.
        EXPECT_EQ(read_section(s, samples, "NbGroups=1\n" + advice + "\n").result, 1);
        EXPECT_EQ(groups_of(s), "a b");
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

// Group lines as users write them, copied from other programs among them.
// Unseen characters, white space that shows as a blank (a no-break space, a
// vertical tab, a form feed, the byte A0 of a file in Latin-1, the other
// spaces of Unicode) and characters of no width (a zero-width space, a
// zero-width no-break space), are blanks before a group's opening brace, on
// its Group line or on a line of its own, after its closing brace and on a
// line of their own between the braces. Beside a name they are refused by
// their code point. A refusal names its line and, where it says what to
// write, gives the whole line, which reads as the group meant when it is
// written in place of the refused one; a line whose name misses its closing
// quote, or that so written would be refused too (for a name of no sample, a
// sample that the groups list already, a group left without a name), gets no
// line to write, but words.
TEST(StructureSection, GroupLayoutsReadOrAdviseALineThatReads) {
    // The three characters are given as their UTF-8 bytes and joined to the rows with the plus
    // sign. Kept in separate strings, their last escape cannot run into a following letter such as
    // the B of Bay, which is also a hexadecimal digit.
    const std::string nbsp = "\xC2\xA0";
    const std::string zwsp = "\xE2\x80\x8B";
    const std::string bom = "\xEF\xBB\xBF";
    // The second group that most rows end with. Each row is read after a count of 2, so without it
    // a sound first group would still be refused for the number of groups.
    const std::string south = "Group={ \"South\" }\n";
    // A row either reads as it stands or is refused. A refused row may further promise that the
    // line in its message, put in place of the faulty one, makes the section read.
    struct Row {
        const char* name;
        std::string text;         // the lines after "NbGroups=2" (line 1)
        // Left empty in the rows that are refused without a line to write. The loop leaves such
        // rows before it compares groups, so the empty text makes no claim about what was stored.
        std::string groups;       // the groups read, or those that the advised line reads
        int code = 0;             // of the refusal (0: the layout reads)
        // Leaves out the file and line prefix, which the loop builds from the line number. A
        // mistake in that number therefore fails the comparison of the report.
        std::string refusal = {}; // its detail after "Project file, Line #<line> : "
        int line = 0;
        // Tells the loop to try the advice. When false, the detail is still compared in full, so a
        // line to write that appears where none can help makes the row fail.
        bool advised = false; // the detail ends with ": write " and the line
    };
    const Row rows[] = {
        {"plain", "Group={ \"North\" \"Bay\" }\n" + south, "North Bay|South"},
        {"tab and CR LF", "Group=\t{\t\"North\"\t\"Bay\"\t}\r\n" + south, "North Bay|South"},
        {"no-break space before the brace", "Group=" + nbsp + "{ \"North\" \"Bay\" }\n" + south,
         "North Bay|South"},
        {"vertical tab before the brace", "Group=\v{ \"North\" \"Bay\" }\n" + south,
         "North Bay|South"},
        {"form feed before the brace", "Group=\f{ \"North\" \"Bay\" }\n" + south,
         "North Bay|South"},
        {"Latin-1 no-break space before the brace", "Group=\xA0{ \"North\" \"Bay\" }\n" + south,
         "North Bay|South"},
        {"narrow no-break space before the brace",
         "Group=\xE2\x80\xAF{ \"North\" \"Bay\" }\n" + south, "North Bay|South"},
        {"white space of every kind before the brace",
         "Group= " + nbsp + "\t\v\f\xA0 { \"North\" \"Bay\" }\n" + south, "North Bay|South"},
        {"no-break space before the brace of the second group",
         "Group={ \"North\" \"Bay\" }\nGroup=" + nbsp + "{ \"South\" }\n", "North Bay|South"},
        {"no-break space after a bare Group=",
         "Group=" + nbsp + "\n{ \"North\" \"Bay\" }\n" + south, "North Bay|South"},
        {"lines of white space between a bare Group= and the brace",
         "Group=\n" + nbsp + "\n\v\n\f\n\xA0\n" + nbsp + "{\n\"North\"\n\"Bay\"\n}\n" + south,
         "North Bay|South"},
        {"no-break space after the closing brace",
         "Group={ \"North\" \"Bay\" }" + nbsp + "\n" + south, "North Bay|South"},
        {"a line of a no-break space alone between the braces",
         "Group={\n\"North\"\n" + nbsp + "\n\"Bay\"\n}\n" + south, "North Bay|South"},
        {"a no-break space alone after the opening brace",
         "Group={" + nbsp + "\n\"North\" \"Bay\"\n" + nbsp + "}\n" + south, "North Bay|South"},
        {"lines of unseen characters alone between the braces",
         "Group={\n\"North\"\n \v\f\xA0" + nbsp + "\n" + zwsp + "\n" + bom +
             " # pasted\n\"Bay\"\n}\n" + south,
         "North Bay|South"},
        {"characters of no width around the braces",
         "Group=" + zwsp + "{ \"North\" \"Bay\" }" + bom + "\nGroup=\n" + zwsp +
             "\n{ \"South\" }\n",
         "North Bay|South"},
        // A letter beyond ASCII whose last byte is A0 is no space.
        {"a letter before the brace", "Group=\xC3\xA0{ \"North\" \"Bay\" }\n" + south, "", 50,
         "\xC3\xA0 stands before the opening brace of Group #1, where no name is read: write the "
         "opening brace right after the equal sign (Group={), then the names of the group",
         2},
        {"a word that names no sample before the brace",
         "Group= coast" + nbsp + "{ \"North\" \"Bay\" }\n" + south, "", 50,
         "coast stands before the opening brace of Group #1, where no name is read: write the "
         "opening brace right after the equal sign (Group={), then the names of the group",
         2},
        {"names before the brace, among no-break spaces",
         "Group=" + nbsp + "\"North\"" + nbsp + "{ \"Bay\" }\n" + south, "North Bay|South", 50,
         "\"North\" stands before the opening brace of Group #1, where no name is read: write "
         "Group={ \"North\" \"Bay\" }",
         2, true},
        {"a name before the brace of a group that goes on",
         "Group= \"North\" {\n\"Bay\"\n}\n" + south, "North Bay|South", 50,
         "\"North\" stands before the opening brace of Group #1, where no name is read: write "
         "Group={ \"North\"",
         2, true},
        {"names with a comma and no brace", "Group= North, \"Bay\"\n" + south, "North Bay|South",
         50,
         "North, \"Bay\" stands before the opening brace of Group #1: write Group={ \"North\" "
         "\"Bay\" }",
         2, true},
        {"a name without its closing quote and no brace", "Group= \"North\n" + south, "", 50,
         "the name \"North in Group #1 has no closing double quote: end the name with a double "
         "quote on its line",
         2},
        {"a comma", "Group={ \"North\", \"Bay\" }\n" + south, "North Bay|South", 55,
         "a comma stands between the names of Group #1: separate the names of a group with "
         "blanks, without commas: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a comma and a name without its closing quote", "Group={ \"North\", \"Bay }\n" + south, "",
         55,
         "the name \"Bay } in Group #1 has no closing double quote: end the name with a double "
         "quote on its line",
         2},
        {"a word and a stray quote before the brace", "Group={ \"North\" Bay\"}\n" + south, "", 55,
         "the name \"} in Group #1 has no closing double quote: end the name with a double quote "
         "on its line",
         2},
        {"names in single quotes", "Group={ 'North' 'Bay' }\n" + south, "North Bay|South", 55,
         "the name 'North' in Group #1 stands without double quotes: write Group={ \"North\" "
         "\"Bay\" }",
         2, true},
        {"a no-break space between the names", "Group={ \"North\"" + nbsp + "\"Bay\" }\n" + south,
         "North Bay|South", 55,
         "a no-break space (U+00A0) stands between the braces of Group #1, where blanks and tabs "
         "alone separate the names: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a comma and a no-break space on a line inside the group",
         "Group={\n\"North\"," + nbsp + "\"Bay\"\n}\n" + south, "North Bay|South", 55,
         "a comma stands between the names of Group #1: separate the names of a group with "
         "blanks, without commas: write \"North\" \"Bay\"",
         3, true},
        {"a vertical tab between names inside the group", "Group={\n\"North\"\v\"Bay\" }\n" + south,
         "North Bay|South", 55,
         "a vertical tab (U+000B) stands between the braces of Group #1, where blanks and tabs "
         "alone separate the names: write \"North\" \"Bay\" }",
         3, true},
        {"a zero-width space against a name", "Group={ \"North\" " + zwsp + "\"Bay\" }\n" + south,
         "North Bay|South", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a zero-width space alone between the names",
         "Group={ \"North\" " + zwsp + " \"Bay\" }\n" + south, "North Bay|South", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a zero-width space before the first name",
         "Group={ " + zwsp + "\"North\" \"Bay\" }\n" + south, "North Bay|South", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a zero-width no-break space between names inside the group",
         "Group={\n\"North\"" + bom + "\"Bay\"\n}\n" + south, "North Bay|South", 55,
         "a zero-width no-break space (U+FEFF) stands between the braces of Group #1, where "
         "blanks and tabs alone separate the names: write \"North\" \"Bay\"",
         3, true},
        {"a zero-width space inside a name", "Group={ \"" + zwsp + "North\" \"Bay\" }\n" + south,
         "North Bay|South", 51,
         "the name \"" + zwsp +
             "North\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"North\": write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a zero-width no-break space inside a name on a line of its own",
         "Group={\n\"North\"\n\"Bay" + bom + "\"\n}\n" + south, "North Bay|South", 51,
         "the name \"Bay" + bom +
             "\" in Group #1 names no sample: it holds a zero-width no-break space (U+FEFF), "
             "without which it is the name of sample \"Bay\": write \"Bay\"",
         4, true},
        {"a zero-width space inside a name, then a comma",
         "Group={ \"" + zwsp + "North\", \"Bay\" }\n" + south, "North Bay|South", 51,
         "the name \"" + zwsp +
             "North\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"North\": write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a zero-width space inside a name, beside a name of no sample",
         "Group={ \"" + zwsp + "North\" \"Bya\" }\n" + south, "", 51,
         "the name \"" + zwsp +
             "North\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"North\": leave it out of the name",
         2},
        {"a name without quotes after a name with a zero-width space",
         "Group={ \"" + zwsp + "North\" Bay }\n" + south, "North Bay|South", 51,
         "the name \"" + zwsp +
             "North\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"North\": write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a name without quotes that ends in a zero-width space",
         "Group={ \"North\" Bay" + zwsp + " }\n" + south, "North Bay|South", 55,
         "the name Bay" + zwsp +
             " in Group #1 stands without double quotes: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a name before the brace after a zero-width space",
         "Group= " + zwsp + "\"North\" { \"Bay\" }\n" + south, "North Bay|South", 50,
         "\"North\" stands before the opening brace of Group #1, where no name is read: write "
         "Group={ \"North\" \"Bay\" }",
         2, true},
        {"a name without quotes and text after the brace", "Group={ \"North\" Bay } x\n" + south,
         "North Bay|South", 55,
         "the name Bay in Group #1 stands without double quotes: write Group={ \"North\" \"Bay\" "
         "}",
         2, true},
        // The line to write mends every fault of the line, or none is given.
        {"a zero-width space between the names and one inside a name",
         "Group={ \"North\"" + zwsp + "\"Bay" + zwsp + "\" }\n" + south, "North Bay|South", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: write Group={ \"North\" \"Bay\" }",
         2, true},
        {"a zero-width space between the names and a no-break space inside a name",
         "Group={ \"North\"" + zwsp + "\"Bay" + nbsp + "\" }\n" + south, "", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: put a blank in its place",
         2},
        {"a zero-width space between a name and the same name",
         "Group={ \"North\"" + zwsp + "\"North\" }\n" + south, "", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: put a blank in its place",
         2},
        {"a zero-width space before a name that a line before gives",
         "Group={\n\"North\"\n\"Bay\"" + zwsp + "\"North\"\n}\n" + south, "", 55,
         "a zero-width space (U+200B) stands between the braces of Group #1, where blanks and "
         "tabs alone separate the names: put a blank in its place",
         4},
        {"a zero-width space inside a name that the group before lists",
         "Group={ \"North\" \"Bay\" }\nGroup={ \"South\" \"" + zwsp + "Bay\" }\n", "", 51,
         "the name \"" + zwsp +
             "Bay\" in Group #2 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"Bay\": leave it out of the name",
         3},
        {"a name of no sample without quotes", "Group={ \"North\" Bya }\n" + south, "", 55,
         "the name Bya in Group #1 stands without double quotes: put it between double quotes", 2},
        {"a comma beside a name of no sample", "Group={ \"North\", \"Bya\" }\n" + south, "", 55,
         "a comma stands between the names of Group #1: separate the names of a group with "
         "blanks, without commas",
         2},
        {"a comma alone between the braces", "Group={ , }\n" + south, "", 55,
         "a comma stands between the names of Group #1: separate the names of a group with "
         "blanks, without commas",
         2},
        {"a comma alone after names on lines before", "Group={\n\"North\"\n\"Bay\"\n, }\n" + south,
         "North Bay|South", 55,
         "a comma stands between the names of Group #1: separate the names of a group with "
         "blanks, without commas: write }",
         5, true},
        {"a name before the brace and a name of no sample after it",
         "Group= \"North\" { \"Bya\" }\n" + south, "", 50,
         "\"North\" stands before the opening brace of Group #1, where no name is read: write the "
         "opening brace right after the equal sign (Group={), then the names of the group",
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One collection serves both readings of a row. Each reading has a structure of its own,
        // so samples listed during the refused one do not count as already grouped in the second.
        Samples samples;
        fill(samples, {"North", "Bay", "South"});
        const std::string text = "NbGroups=2\n" + row.text;
        std::string advice;
        {
            CapturedLog log;
            Structure s;
            const Reading r = read_section(s, samples, text);
            // Layouts that read end here: they must be accepted without a report, and there is no
            // advice to try.
            if (row.code == 0) {
                EXPECT_EQ(r.result, 1);
                EXPECT_EQ(groups_of(s), row.groups);
                EXPECT_EQ(compare_reports(log, {}), "");
                continue;
            }
            EXPECT_EQ(r.result, 0);
            // Exactly one report is expected, even for a line with several faults, and its text is
            // compared whole.
            EXPECT_EQ(compare_reports(log, {{"ERROR", kReader, row.code,
                                             "Project file, Line #" + std::to_string(row.line) +
                                                 " : " + row.refusal}}),
                      "");
            // Without a line to write there is nothing to read back, and the groups of the row are
            // not compared.
            if (!row.advised) {
                continue;
            }
            // The advice is taken from the expected text, which the comparison above has just held
            // against the log. The last occurrence is used so that an earlier ": write " in the
            // explanation is not mistaken for the start of the line.
            const size_t write = row.refusal.rfind(": write ");
            ASSERT_NE(write, std::string::npos);
            advice = row.refusal.substr(write + 8);
        }
        // The advised line in place of the refused one.
        std::istringstream lines(text);
        std::string written;
        int n = 0;
        // getline removes the line feed and the loop puts it back, while a carriage return, a
        // vertical tab or a form feed stays within its line as the reader sees it.
        for (std::string line; std::getline(lines, line);) {
            written += (++n == row.line ? advice : line) + "\n";
        }
        CapturedLog log;
        Structure s;
        // Prints the rebuilt section on failure, since it appears nowhere in the table.
        EXPECT_EQ(read_section(s, samples, written).result, 1) << written;
        // The advice must give the group that was meant, not just any accepted one: a line that
        // lost "Bay" would still read, but as "North|South".
        EXPECT_EQ(groups_of(s), row.groups);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

// The printed section is both output for people and input for the reader, so its exact text is
// fixed and then read again. The heading of the analysis and the empty structure are checked with
// it.
TEST(StructureSection, TextOfTheSection) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b", "c"});
    Structure s;
    // Fatal on failure, because what follows prints this structure.
    ASSERT_EQ(read_section(s, samples,
                           "StructureName=\"two\"\nNbGroups=2\nGroup={\"a\" \"b\"}\n"
                           "Group={\"c\"}\n")
                  .result,
              1);
    std::ostringstream os;
    os << s;
    // The layout differs from the one that was read: each name gets a line of its own between
    // braces, and a comment with the number of the group stands before it. Change the layout only
    // together with the reader, which has to accept the result below.
    EXPECT_EQ(os.str(), "\n\t[[Structure]]\n\n"
                        "\t\tStructureName = \"two\"\n"
                        "\t\tNbGroups = 2\n"
                        "\t#Group1\n\t\tGroup={\n\t\t\"a\"\n\t\t\"b\"\n\t\t}\n\n"
                        "\t#Group2\n\t\tGroup={\n\t\t\"c\"\n\t\t}\n\n");
    // The text reads back as the same structure.
    Structure again;
    // The text starts with an empty line and the [[Structure]] header and holds the #Group comment
    // lines, so this also shows that the reader passes over them without taking them for keywords
    // or names.
    ASSERT_EQ(read_section(again, samples, os.str()).result, 1);
    EXPECT_EQ(groups_of(again), "a b|c");

    std::ostringstream heading;
    s.print_structure(heading);
    // The parentheses matter: they give 65 equal signs. With braces, the two values would be taken
    // as a list of characters and the string would be two characters long.
    const std::string rule(65, '=');
    // A search backwards that may start no later than position 0 can succeed only there, so this
    // tests that the output begins with the heading. On failure the search gives the not-found
    // value instead of 0.
    EXPECT_EQ(heading.str().rfind("\n" + rule + "\n  AMOVA ANALYSIS\n" + rule + "\n\n", 0), 0u);
    // Joins the end of the heading to the start of the section, which shows that the count is
    // followed by the structure's own text. The remainder of that text is not repeated here, as it
    // was compared in full above.
    EXPECT_NE(heading.str().find("Genetic structure to test :\n---------------------------\n\n"
                                 "No. of Groups = 2\n\n\n\t[[Structure]]"),
              std::string::npos);

    // A structure that was given nothing prints no text at all, not even the section header or a
    // count of zero.
    Structure empty;
    std::ostringstream nothing;
    nothing << empty;
    EXPECT_EQ(nothing.str(), "");
}

// A structure refers to its samples without owning them. Copying must carry over the pointers, and
// neither destroying a copy nor resetting a structure may delete what they point to.
TEST(StructureSection, CopiesShareTheSamples) {
    Samples samples;
    fill(samples, {"a", "b"});
    Structure s;
    ASSERT_EQ(read_section(s, samples, "NbGroups=1\nGroup={\"a\" \"b\"}\n").result, 1);
    {
        Structure copy(s);
        // Compares addresses: the second member of the copied group must be the collection's own
        // object, not a new sample with the same name.
        EXPECT_EQ(copy.groups[0][1], samples[1]);
        Structure assigned;
        // Assignment has to carry the number of grouped samples as well as the groups; both are
        // checked, since a copy that missed the number would still list its members correctly.
        assigned = s;
        EXPECT_EQ(assigned.nb_grouped_samples, 2);
        EXPECT_EQ(assigned.has_population(samples[0]), 1);
    }
    // Destroying the copies deleted no sample.
    EXPECT_EQ(samples[1]->sample_name, "b");
    s.reset();
    // The second call meets a structure that is already empty, and must leave it so without
    // releasing anything twice.
    s.reset();
    EXPECT_EQ(s.nb_groups, 0);
    EXPECT_EQ(samples.NbPopulations(), 2);
}

// The grouping of a model is carried over to another collection whose samples have the same names.
// The result must point to the new samples while keeping the model's groups and the order of names
// in them.
TEST(StructureSection, RebuiltForOneLocusSamples) {
    CapturedLog log;
    Samples samples;
    fill(samples, {"a", "b", "c"});
    Structure model;
    // The groups list "c" before "a", unlike the collection, so the order in the rebuilt groups
    // can only come from the model.
    ASSERT_EQ(
        read_section(model, samples, "NbGroups=2\nGroup={\"c\" \"a\"}\nGroup={\"b\"}\n").result, 1);
    Samples one_locus;
    // The order differs from that of the first collection on purpose. The model's groups hold
    // samples 2 and 0, then 1; taking the same positions here would give "c b|a". Matching by name
    // gives "c a|b", the text expected below.
    fill(one_locus, {"b", "a", "c"});
    Structure s;
    ASSERT_EQ(s.build_one_loci_str(&one_locus, &model), 1);
    EXPECT_EQ(groups_of(s), "c a|b");
    // "c" is at position 2 in both collections, but the objects differ. The comparison of
    // addresses shows that the rebuilt group does not point back to the samples of the model.
    EXPECT_EQ(s.groups[0][0], one_locus[2]);
    EXPECT_EQ(s.nb_grouped_samples, 3);

    Samples short_of_one;
    // Has no "c", a sample that the model lists first, so one group cannot be made complete. The
    // call must answer 0 and log the reason; what the structure holds afterwards is not checked.
    fill(short_of_one, {"a", "b"});
    Structure partial;
    EXPECT_EQ(partial.build_one_loci_str(&short_of_one, &model), 0);
    EXPECT_TRUE(has_line(log, "\tStructure::build_one_loci_str(): impossible to reproduce "
                              "structure"));
}
