// A group line that the reader of a run refuses for an unseen character or a
// name pasted with one is refused alike by an exploration and by a
// translation, each through its engine program: the same line of the user's
// file, the same words and the same line to write, which, put in place of
// the refused line, reads in all three; a line whose faults no rewriting of
// it mends gets no line to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The grouped DNA example with its first group (lines 37 to 40) given as
// `group`.
std::string example_with_first_group(const std::string& group) {
    return text_with(
        read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups" / "demo.vxp").string()),
        {{"Group={\n            \"North\"\n            \"Bay\"\n        }", group}});
}

// The project text with its line `number` (from 1) replaced by `line`.
std::string with_line(const std::string& text, int number, const std::string& line) {
    std::string written;
    int n = 0;
    for (const std::string& given : split_lines(text)) {
        written += (++n == number ? line : given) + "\n";
    }
    return written;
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
};

// Reads the project `text` in a fresh folder: a run with the example's
// settings (without the AMOVA's permutations), an exploration or a
// translation into a GENEPOP file, each from its run list.
Outcome read_as(Reading reading, const std::string& text) {
    TempDir dir;
    write_file(dir.file("demo.vxp"), text);
    RunResult r;
    std::string log = dir.file("demo.res/Varnex_log.txt");
    switch (reading) {
    case Reading::RUN:
        write_file(dir.file("demo.vxs"),
                   settings_with(read_file((fs::path(VARNEX_SOURCE_DIR) / "examples" /
                                            "dna_groups" / "demo.vxs")
                                               .string()),
                                 {{"NumPermutationsAMOVA", "0"}}));
        r = run_in(dir, "varncore35_final", "demo.vxp demo.vxs run_silent");
        break;
    case Reading::EXPLORE:
        write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\ndemo.vxp\n0\n0\nEND\n");
        r = run_in(dir, "varncore35_final", "");
        break;
    case Reading::TRANSLATE:
        write_file(dir.file("vxl_run.txt"),
                   dir.prefix() + "\ntranslate\nVarnex\nGenepop\ndemo.vxp\ndemo.gen\n");
        r = run_in(dir, "varncore35_final", "");
        log = dir.file("Varnex_log.txt");
        break;
    }
    return {r.status, read_file(log), r.err};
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
