// A group line that the reader of a run refuses for an unseen character or a
// name pasted with one is refused alike by an exploration and by a
// translation, each through its engine program: the same line of the user's
// file, the same words and the same line to write, which, put in place of
// the refused line, reads in all three; a line whose faults no rewriting of
// it mends gets no line to write. The layouts of a group's names and braces
// over its lines, and what stands between and around the groups (lone
// braces, keywords, the count of groups), are read alike by all three, or
// refused alike with the line to write, which, put in place, reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/translate_run.h"

namespace fs = std::filesystem;

namespace {

// The grouped DNA example with its first group (lines 37 to 40) given as
// `group`.
std::string example_with_first_group(const std::string& group) {
    return text_with(
        read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups" / "demo.vxp").string()),
        {{"Group={\n            \"North\"\n            \"Bay\"\n        }", group}});
}

// How a project file is read: a run, an exploration, a translation.
enum class Reading { RUN, EXPLORE, TRANSLATE };

const char* name_of(Reading reading) {
    return reading == Reading::RUN ? "run" : reading == Reading::EXPLORE ? "explore" : "translate";
}

struct Outcome {
    int status = -1;
    std::string log;
    std::string err;
    // The groups read, each of its sample names separated by a blank, the
    // groups by '|': from the structure that the result document of a run
    // shows, the groups file of an exploration, or the Dravik project file
    // that a translation writes (whose groups list the samples by number:
    // `samples` names them).
    std::string groups;
};

// The groups that the result document of a run shows.
std::string groups_of_document(const std::string& document) {
    std::string groups;
    bool listed = false;
    for (const std::string& line : split_lines(document)) {
        if (line.rfind("\t#Group", 0) == 0) {
            groups += listed ? "|" : "";
            listed = true;
        } else if (listed && line.rfind("\t\t\"", 0) == 0) {
            groups += (groups.empty() || groups.back() == '|' ? "" : " ") +
                      line.substr(3, line.size() - 4);
        } else if (listed && line.rfind("---", 0) == 0) {
            break;
        }
    }
    return groups;
}

// The groups of the groups file of an exploration: the count, then each
// group's names between lines "{" and "}".
std::string groups_of_exploration(const std::string& file) {
    std::string groups;
    const std::vector<std::string> lines = split_lines(file);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "{") {
            groups += groups.empty() ? "" : "|";
        } else if (lines[i] != "}") {
            groups += (groups.empty() || groups.back() == '|' ? "" : " ") + lines[i];
        }
    }
    return groups;
}

// The groups of a Dravik project file: a line of sample numbers per group
// after the first.
std::string groups_of_dravik(const std::string& file, const std::vector<std::string>& samples) {
    std::string groups;
    const std::vector<std::string> lines = split_lines(file);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        groups += i > 1 ? "|" : "";
        std::istringstream numbers(lines[i]);
        for (std::size_t k = 0; numbers >> k;) {
            groups += (groups.empty() || groups.back() == '|' ? "" : " ") +
                      (k >= 1 && k <= samples.size() ? samples[k - 1] : "?");
        }
    }
    return groups;
}

// Reads the project `text` in a fresh folder: a run with the grouped DNA
// example's settings (without the AMOVA's permutations), an exploration or
// a translation into the format `target` (GENEPOP, or Dravik, whose groups
// name the `samples` by number), each from its run list.
Outcome read_as(Reading reading, const std::string& text, const std::string& target = "Genepop",
                const std::vector<std::string>& samples = {}) {
    TempDir dir;
    write_file(dir.file("demo.vxp"), text);
    RunResult r;
    Outcome got;
    std::string log = dir.file("demo.res/Varnex_log.txt");
    switch (reading) {
    case Reading::RUN:
        write_file(dir.file("demo.vxs"),
                   settings_with(read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" /
                                            "dna_groups" / "demo.vxs")
                                               .string()),
                                 {{"NumPermutationsAMOVA", "0"}}));
        r = run_in(dir, "varncore35_final", "demo.vxp demo.vxs run_silent");
        got.groups = groups_of_document(read_file(dir.file("demo.res/demo.htm")));
        break;
    case Reading::EXPLORE:
        write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\ndemo.vxp\n0\n0\nEND\n");
        r = run_in(dir, "varncore35_final", "");
        got.groups = groups_of_exploration(read_file(dir.file("groups.txt")));
        break;
    case Reading::TRANSLATE:
        write_file(dir.file("vxl_run.txt"),
                   dir.prefix() + "\ntranslate\nVarnex\n" + target + "\ndemo.vxp\ndemo.out\n");
        r = run_in(dir, "varncore35_final", "");
        log = dir.file("Varnex_log.txt");
        if (target == "Dravik" && fs::exists(dir.file("demo.out"))) {
            got.groups = groups_of_dravik(read_file(dir.file("demo.out")), samples);
        }
        break;
    }
    got.status = r.status;
    got.log = read_file(log);
    got.err = r.err;
    return got;
}

} // namespace

TEST(GroupLineRefusals, ExplorationAndTranslationGiveTheRunsLineAndLineToWrite) {
    const std::string nbsp = "\xC2\xA0";
    const std::string ideographic = "\xE3\x80\x80";
    const std::string zwsp = "\xE2\x80\x8B";
    const std::string bom = "\xEF\xBB\xBF";
    const std::string between = " stands between the braces of Group #1, where blanks and tabs "
                                "alone separate the names: ";
    struct Row {
        const char* name;
        std::string group;   // the first group, in place of lines 37 to 40
        int line;            // the line refused
        std::string refusal; // its detail after "Project file, Line #<line> : "
        std::string advised; // the line to write that ends it (empty: none)
    };
    const Row rows[] = {
        {"a no-break space before the closing brace", "Group={ \"North\" \"Bay\" " + nbsp + "}", 37,
         "a no-break space (U+00A0)" + between + "write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        {"a no-break space at the end of the line, the closing brace on the next",
         "Group={ \"North\" \"Bay\" " + nbsp + "\n        }", 37,
         "a no-break space (U+00A0)" + between + "write Group={ \"North\" \"Bay\"",
         "Group={ \"North\" \"Bay\""},
        {"an ideographic space between the names", "Group={ \"North\"" + ideographic + "\"Bay\" }",
         37, "a space (U+3000)" + between + "write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        {"a vertical tab between the names", "Group={ \"North\"\v\"Bay\" }", 37,
         "a vertical tab (U+000B)" + between + "write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        {"the no-break space of Latin-1 between the names", "Group={ \"North\"\xA0\"Bay\" }", 37,
         "a no-break space (U+00A0)" + between + "write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        {"a zero-width space before the closing brace", "Group={ \"North\" \"Bay\"" + zwsp + " }",
         37, "a zero-width space (U+200B)" + between + "write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        {"a zero-width no-break space after a name on a line of its own",
         "Group={\n            \"North\" " + bom + "\n            \"Bay\"\n        }", 38,
         "a zero-width no-break space (U+FEFF)" + between + "write \"North\"", "\"North\""},
        {"a zero-width space inside the quotes of a name",
         "Group={ \"North\" \"" + zwsp + "Bay\" }", 37,
         "the name \"" + zwsp +
             "Bay\" in Group #1 names no sample: it holds a zero-width space (U+200B), without "
             "which it is the name of sample \"Bay\": write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        {"a zero-width space between the names and one inside a name's quotes",
         "Group={ \"North\"" + zwsp + "\"Bay" + zwsp + "\" }", 37,
         "a zero-width space (U+200B)" + between + "write Group={ \"North\" \"Bay\" }",
         "Group={ \"North\" \"Bay\" }"},
        // A name of no sample: no rewriting of the line makes it read.
        {"a zero-width space between the names and a no-break space inside a name's quotes",
         "Group={ \"North\"" + zwsp + "\"Bay" + nbsp + "\" }", 37,
         "a zero-width space (U+200B)" + between + "put a blank in its place", ""},
        {"a zero-width space between a name and the same name",
         "Group={ \"North\"" + zwsp + "\"North\" }", 37,
         "a zero-width space (U+200B)" + between + "put a blank in its place", ""},
    };
    for (const Row& row : rows) {
        const std::string text = example_with_first_group(row.group);
        const std::string detail =
            "\tProject file, Line #" + std::to_string(row.line) + " : " + row.refusal + "\n";
        const std::string write = ": write " + row.advised;
        ASSERT_TRUE(row.advised.empty() ||
                    (row.refusal.size() > write.size() &&
                     row.refusal.substr(row.refusal.size() - write.size()) == write))
            << row.name;
        for (const Reading reading : {Reading::RUN, Reading::EXPLORE, Reading::TRANSLATE}) {
            SCOPED_TRACE(std::string(row.name) + ", " + name_of(reading));
            const Outcome refused = read_as(reading, text);
            EXPECT_NE(refused.status, 0);
            EXPECT_NE(refused.log.find(detail), std::string::npos) << refused.log;
            // A run and an exploration repeat it on standard error.
            if (reading != Reading::TRANSLATE) {
                EXPECT_NE(refused.err.find(detail), std::string::npos) << refused.err;
            }
            if (row.advised.empty()) {
                continue;
            }
            const Outcome advised = read_as(reading, with_line(text, row.line, row.advised));
            EXPECT_EQ(advised.status, 0) << advised.log << advised.err;
        }
    }
}

namespace {

// A layout of the groups of a project of three samples, North (or the name
// `first`), Bay and South, whose structure asks for `nb_groups` groups (two
// unless the row says otherwise, on line 38): read alike by a run, an
// exploration and a translation as North and Bay in one group, South in the
// other; or refused alike at line `line` with the words `refusal`, and read
// so once line `fixed_line` is written as `fixed` (no line: the refusal says
// in words what to change, and no one line mends the layout).
struct GroupLayout {
    const char* name;
    std::string groups;       // the Group lines, from line 39 of the project
    int line = 0;             // the line refused (0: the layout reads)
    std::string refusal = {}; // its detail after "Project file, Line #<line> : "
    int fixed_line = 0;       // the line to write (0: none)
    std::string fixed = {};
    int nb_groups = 2;
    std::string first = "North";
};

void PrintTo(const GroupLayout& layout, std::ostream* os) {
    *os << layout.name;
}

// The haplotype counts of three samples in two groups of the translation
// tests (tests/support/translate_run.h), the first named `first`, its
// structure up to line 38 announcing `nb_groups` groups, with the Group lines
// given.
std::string project_with_groups(const std::string& groups, int nb_groups = 2,
                                const std::string& first = "North") {
    return frequency_project(first, "dist", false) +
           "    [[Structure]]\n        StructureName=\"Two coasts\"\n        NbGroups=" +
           std::to_string(nb_groups) + "\n" + groups;
}

const std::string kSouth = "        Group={ \"South\" }\n";
const std::string kNoName = ", where no name is read: ";

const GroupLayout kGroupLayouts[] = {
    {"names_on_the_group_line", "Group={ \"North\" \"Bay\" }\n" + kSouth},
    {"opening_brace_below_the_group_line", "Group=\n{\n\"North\"\n\"Bay\"\n}\n" + kSouth},
    {"braced_names_below_the_group_line", "Group=\n    { \"North\" \"Bay\" }\n" + kSouth},
    {"names_on_the_group_line_and_below", "Group={ \"North\"\n    \"Bay\" }\n" + kSouth},
    {"closing_brace_on_a_line_of_its_own", "Group={ \"North\" \"Bay\"\n}\n" + kSouth},
    {"opening_brace_alone_on_the_group_line", "Group={\n\"North\" \"Bay\" }\n" + kSouth},
    {"a_lone_closing_brace_after_the_group", "Group={ \"North\" \"Bay\" }\n}\n" + kSouth},
    {"a_lone_opening_brace_inside_the_braces", "Group={ \"North\"\n{ \"Bay\" }\n" + kSouth},
    {"the_last_group_open_at_the_end_of_the_file",
     "Group={ \"North\" \"Bay\" }\nGroup={\n\"South\"\n"},
    // The names of a group on the line after its closing brace would be
    // no group's.
    {"names_on_the_line_after_the_closing_brace", "Group={ \"North\" }\n    \"Bay\" }\n" + kSouth,
     40,
     "\"Bay\" } stands after the closing brace of Group #1" + kNoName +
         "write line 39 as Group={ \"North\"",
     39, "Group={ \"North\""},
    {"names_below_a_lone_closing_brace", "Group={\n\"North\"\n}\n\"Bay\"\n}\n" + kSouth, 42,
     "\"Bay\" stands after the closing brace of Group #1" + kNoName +
         "leave out the closing brace of line 41",
     41, ""},
    // The advice for names before the opening brace holds the names that
    // go on below the Group line too.
    {"names_before_the_opening_brace_going_on_below", "Group= \"North\"\n    \"Bay\" }\n" + kSouth,
     39, "\"North\" stands before the opening brace of Group #1: write Group={ \"North\"", 39,
     "Group={ \"North\""},
    {"names_before_the_opening_brace_alone", "Group= \"North\" \"Bay\"\n" + kSouth, 39,
     "\"North\" \"Bay\" stands before the opening brace of Group #1: write Group={ \"North\" "
     "\"Bay\" }",
     39, "Group={ \"North\" \"Bay\" }"},
    {"names_after_the_closing_brace_on_its_line", "Group={ \"North\" } \"Bay\"\n" + kSouth, 39,
     "\"Bay\" stands after the closing brace of Group #1, where nothing is read: write Group={ "
     "\"North\" \"Bay\" }",
     39, "Group={ \"North\" \"Bay\" }"},
    {"names_and_a_brace_after_the_closing_brace", "Group={ \"North\" } \"Bay\" }\n" + kSouth, 39,
     "\"Bay\" } stands after the closing brace of Group #1, where nothing is read: write Group={ "
     "\"North\" \"Bay\" }",
     39, "Group={ \"North\" \"Bay\" }"},
    // Without its closing brace, a group would run on into the next.
    {"closing_brace_missing_before_the_next_group", "Group={\n\"North\"\n\"Bay\"\n" + kSouth, 42,
     "Group={ \"South\" } stands inside the braces of Group #1, whose closing brace is missing: "
     "write line 41 as \"Bay\" }",
     41, "\"Bay\" }"},
    {"an_opening_brace_after_a_name_inside_the_braces",
     "Group={ \"North\"\n\"Bay\" {\n}\n" + kSouth, 40,
     "\"Bay\" { opens a brace inside the braces of Group #1, where no brace opens: write \"Bay\"",
     40, "\"Bay\""},
    // No one line mends these.
    {"names_alone_on_the_line_after_the_closing_brace", "Group={ \"North\" }\n\"Bay\"\n" + kSouth,
     40,
     "\"Bay\" stands after the closing brace of Group #1" + kNoName +
         "write the names of a group between its braces"},
    {"braced_names_without_a_group_line", "Group={ \"North\" }\n{ \"Bay\" }\n" + kSouth, 40,
     "{ \"Bay\" } stands after the closing brace of Group #1" + kNoName +
         "write the names of a group between its braces"},
    {"names_before_the_first_group", "\"Bay\"\nGroup={ \"North\" }\n" + kSouth, 39,
     "\"Bay\" stands outside the braces of a group" + kNoName +
         "write the names of a group between its braces"},
    {"two_groups_on_one_line", "Group={ \"North\" \"Bay\" } Group={ \"South\" }\n", 39,
     "Group={ \"South\" } stands after the closing brace of Group #1, where nothing is read: "
     "write the names of the group inside its braces, and each further group on a Group={ ... "
     "} line of its own"},
    // Lines of a lone brace between the groups are passed over, and so
    // they are after the line that the refusal of names before a group's
    // opening brace writes.
    {"lone_braces_between_the_groups", "Group={ \"North\" \"Bay\" }\n{\n}\n" + kSouth},
    {"names_before_the_opening_brace_above_lone_braces",
     "Group= \"North\" \"Bay\"\n{\n}\n" + kSouth, 39,
     "\"North\" \"Bay\" stands before the opening brace of Group #1: write Group={ \"North\" "
     "\"Bay\" }",
     39, "Group={ \"North\" \"Bay\" }"},
    {"a_tab_before_the_equal_sign_of_a_group", "Group\t={ \"North\"\n\t\"Bay\" }\n" + kSouth},
    // A keyword shares its line with a group as the keyword form writes it.
    {"a_group_sharing_its_line_with_the_count",
     "NbGroups=2 Group={ \"North\" \"Bay\" }\n" + kSouth},
    // What a run passed over is refused with its line: a group beyond the
    // count, whose line to write is the count of the groups written, and a
    // keyword that the section does not read, which no other line mends.
    {"more_groups_than_announced", "Group={ \"North\" \"Bay\" }\n" + kSouth, 40,
     "Group={ \"South\" } is Group #2, where NbGroups announces 1 group: write line 38 as "
     "NbGroups=2, the number of groups written",
     38, "NbGroups=2", 1},
    {"a_misspelt_keyword_after_the_last_group",
     "Group={ \"North\" \"Bay\" }\n" + kSouth + "        Grop={ \"Creek\" }\n", 41,
     "Grop is no keyword of the [[Structure]] section, which reads StructureName, NbGroups and "
     "Group: write one of them before the equal sign, or leave the line out",
     41, ""},
    // A '#' inside a name's quotes is part of the name, right after the
    // opening brace too; after the closing brace it begins a comment.
    {"a_hash_inside_a_name_right_after_the_opening_brace",
     "Group={\"De#lta\" \"Bay\"} # the delta and the bay\n" + kSouth,
     0,
     {},
     0,
     {},
     2,
     "De#lta"},
};

class GroupLayouts : public ::testing::TestWithParam<GroupLayout> {};

TEST_P(GroupLayouts, ReadAlikeOrRefusedAlikeWithALineThatReads) {
    const GroupLayout& layout = GetParam();
    const std::vector<std::string> samples = {layout.first, "Bay", "South"};
    const std::string groups = layout.first + " Bay|South";
    const std::string text = project_with_groups(layout.groups, layout.nb_groups, layout.first);
    for (const Reading reading : {Reading::RUN, Reading::EXPLORE, Reading::TRANSLATE}) {
        SCOPED_TRACE(name_of(reading));
        const Outcome got = read_as(reading, text, "Dravik", samples);
        if (layout.line == 0) {
            EXPECT_EQ(got.status, 0) << got.log << got.err;
            EXPECT_EQ(got.groups, groups) << got.log;
            continue;
        }
        const std::string detail =
            "\tProject file, Line #" + std::to_string(layout.line) + " : " + layout.refusal + "\n";
        EXPECT_NE(got.status, 0);
        EXPECT_NE(got.log.find(detail), std::string::npos) << got.log;
        // A run and an exploration repeat it on standard error.
        if (reading != Reading::TRANSLATE) {
            EXPECT_NE(got.err.find(detail), std::string::npos) << got.err;
        }
        if (layout.fixed_line > 0) {
            const Outcome fixed = read_as(reading, with_line(text, layout.fixed_line, layout.fixed),
                                          "Dravik", samples);
            EXPECT_EQ(fixed.status, 0) << fixed.log << fixed.err;
            EXPECT_EQ(fixed.groups, groups) << fixed.log;
        }
    }
}

std::string layout_name(const ::testing::TestParamInfo<GroupLayout>& layout) {
    return layout.param.name;
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, GroupLayouts, ::testing::ValuesIn(kGroupLayouts), layout_name);

} // namespace
