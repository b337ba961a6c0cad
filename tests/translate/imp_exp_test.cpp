/*
 * Checks the steps that surround the reading of a format: the header lines of a project, the tests
 * for blank lines, the reading of an input file into lines, and the turning of foreign text into
 * text that a project can hold. Tables set each input beside its exact output. read_text_lines()
 * answers in three ways, by its return value, the lines and a reason, and the tests look at all
 * three after a call, since a refusal must leave no lines behind.
 */
#include "translate/imp_exp.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/limits.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/unreadable_file.h"
#include "translate/imp_text.h"

TEST(ImpExp, HeaderNamesTimeInputAndFormat) {
    struct Case {
        int format;
        // The label brings its own closing blank, so format 6, which has none, leaves the line
        // ending in "format " with nothing after it.
        std::string label;
    };
    const Case cases[] = {{imp_exp::kGenepop, "\"GenePop\" "}, {imp_exp::kPhylip, "\"Phylip\" "},
                          {imp_exp::kMega, "\"Mega\" "},       {imp_exp::kBiosys, "\"Biosys\" "},
                          {imp_exp::kDravik, "\"Dravik\" "},   {6, ""}};
    for (const Case& c : cases) {
        imp_exp translator;
        std::ostringstream project;
        // This comes before write_header(), which quotes the input name and the format given here
        // and writes to this stream.
        translator.set_import_files(c.format, "data/in.txt", "dum_vxl.vxp", &project);
        translator.write_header();
        const std::string text = project.str();
        const std::string tail =
            "#The input file was \"data/in.txt\"  with format " + c.label + "\n\n";
        ASSERT_GE(text.size(), tail.size()) << c.format;
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.format;
        const std::string first = text.substr(0, text.find('\n') + 1);
        // The date and time come from the clock, so the first line is matched by pattern.
        // regex_match() must cover the whole string, line end included.
        EXPECT_TRUE(std::regex_match(
            first, std::regex("#File created by Varnex translator on [0-9]{2}/[0-9]{2}/[0-9]{2} "
                              "at [0-9]{2}:[0-9]{2}:[0-9]{2}\\)\n")))
            << first;
        // The two lengths add up to the whole text only if nothing stands between the first line
        // and the tail.
        EXPECT_EQ(first.size() + tail.size(), text.size()) << c.format;
    }
}

TEST(ImpExp, BlankLines) {
    struct Case {
        std::string text;
        bool blank;
        // Trailing blanks are cut only from a line that holds something else: "a b \t" becomes "a
        // b", while " \t " stays as it was. A carriage return is no blank, so "x\r" keeps it.
        std::string after_rm;
    };
    const Case cases[] = {{"", true, ""},
                          {" \t ", true, " \t "},
                          {"a b \t", false, "a b"},
                          {" x", false, " x"},
                          {"x\r", false, "x\r"}};
    for (const Case& c : cases) {
        EXPECT_EQ(imp_exp::is_line_blank(c.text), c.blank) << c.text;
        std::string text = c.text;
        // The call changes its argument, so it works on a copy of the case's text.
        EXPECT_EQ(imp_exp::is_line_blank_rm(text), c.blank) << c.text;
        EXPECT_EQ(text, c.after_rm) << c.text;
    }
}

TEST(ImpExp, ForeignInputIsReadOnlyFromRegularFilesOfBoundedLines) {
    TempDir dir;
    // One line ends as in DOS, one as in Unix and the last has no line end: all three must come
    // out alike.
    write_file(dir.file("in.txt"), "a\r\nb\nc");
    std::vector<std::string> lines;
    std::string why;
    EXPECT_TRUE(imp_exp::read_text_lines(dir.file("in.txt").c_str(), lines, why));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(why, "");
    // A device that never ends its line, a folder, a line longer than any
    // the translation takes, and a missing file (which the translation
    // names before it reads).
    write_file(dir.file("long.txt"), "a\n" + std::string(300001, 'A') + "\nb\n");
    const std::pair<std::string, std::string> refused[] = {
        {"/dev/zero", "The file \"/dev/zero\" is not a regular file: it is not read"},
        {dir.path().string(),
         "The file \"" + dir.path().string() + "\" is not a regular file: it is not read"},
        {dir.file("long.txt"), "Line 2 of \"" + dir.file("long.txt") + "\" holds more than " +
                                   std::to_string(MAX_SOURCE_LINE) +
                                   " characters: the file is not read"},
        {dir.file("absent.txt"), ""},
    };
    for (const auto& [path, said] : refused) {
        SCOPED_TRACE(path);
        // On the first pass lines still holds "a", "b" and "c" from the read above, so finding it
        // empty shows that a refusal clears it.
        EXPECT_FALSE(imp_exp::read_text_lines(path.c_str(), lines, why));
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(why, said);
    }
}

TEST(ImpExp, ForeignInputWhoseReadingFailsIsReported) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    const CapturedLog log;
    // The old entry would survive a failure that returned before clearing the vector.
    std::vector<std::string> lines{"old"};
    std::string why;
    EXPECT_FALSE(imp_exp::read_text_lines(unreadable_file().c_str(), lines, why));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(why, ""); // the report says why
    EXPECT_EQ(compare_reports(log, {{"ERROR", "imp_exp::read_text_lines()", 101,
                                     "\"" + unreadable_file() +
                                         "\" could not be read (the system reported a read "
                                         "error): nothing of it is used"}}),
              "");
}

TEST(ImpText, ForeignTextIntoTheProject) {
    // A data line holds every character but blanks, "#" and "}"; a text
    // between double quotes every character but the double quote.
    struct Case {
        std::string text;
        std::string token;
        std::string quoted;
        bool syntax;
        bool cut; // a data line cannot hold it
    };
    // The third text shows the functions side by side: data_token() replaces "}" and "#",
    // quoted_text() only the double quote. Blanks at the ends are dropped from a token and each
    // inner one becomes "_", so "  two  words " gives "two__words"; a text left empty gives "_",
    // as a data line needs a token there. Syntax is the wider test: "'q\"=[]{" holds some, yet a
    // data line can hold it whole.
    const Case cases[] = {
        {"plain", "plain", "plain", false, false},
        {"  two  words ", "two__words", "  two  words ", false, false},
        {"a[b]c{d}e\"f'g=h#i", "a[b]c{d_e\"f'g=h_i", "a[b]c{d}e_f'g=h#i", true, true},
        {"'q\"=[]{", "'q\"=[]{", "'q_=[]{", true, false},
        {"", "_", "", false, false},
        {" \t", "_", " \t", false, false},
        {"x?-.", "x?-.", "x?-.", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imp_text::data_token(c.text), c.token) << c.text;
        EXPECT_EQ(imp_text::quoted_text(c.text), c.quoted) << c.text;
        EXPECT_EQ(imp_text::holds_project_syntax(c.text), c.syntax) << c.text;
        EXPECT_EQ(imp_text::cut_in_data_line(c.text), c.cut) << c.text;
    }
}
