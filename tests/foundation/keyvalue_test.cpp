/*
 * Exercises the reading of single project-file lines: cutting comments, splitting a line into
 * keyword entries, finding the '=', reading quoted, unquoted, numeric and external-file values,
 * and recognising section headers. Cases stand in tables of input and expected result, and the
 * line itself is the failure message. Readers such as getQuotedString() return 0 for a bad value
 * and warn through the global reporter E, so their tests use the KeyValueLog fixture. Its
 * log_text() closes the log to read it, which is why a loop that checks the log opens it anew for
 * each row.
 */
#include "foundation/keyvalue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace fs = std::filesystem;

namespace {

// Opens a fresh log in its own temporary folder; log_text() closes the log
// and returns what was written.
class KeyValueLog : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        // The process id keeps test programs that run at the same time apart, and the counter does
        // so for the tests within one process.
        dir_ = fs::temp_directory_path() /
               ("keyvalue_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir_);
        log_ = (dir_ / "log.txt").string();
        E.init_log_file(log_.c_str(), false);
        E.error(ERROR, "", -1);
    }
    void TearDown() override {
        E.CloseLog_file();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn into a test failure.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Closing first makes sure that everything written is in the file. Reports made after this
    // call are lost until the log is opened again. TearDown() closes once more, so closing a
    // closed log has to be allowed.
    std::string log_text() {
        E.CloseLog_file();
        std::ifstream in(log_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string log_;
};

} // namespace

TEST_F(KeyValueLog, QuotedValues) {
    struct Row {
        const char* line;
        int ok;
        const char* value;
        const char* log_line; // the project-file line of the log, or null
    };
    // Double quotes take precedence over single ones: 'a "b" c' gives b, while the apostrophe in
    // "It's" is plain text. A rejected line still fills the value with the text found, so callers
    // must go by the return value.
    const Row rows[] = {
        {"Title=\"My data\"", 1, "My data", nullptr},
        {"Title='My data'", 1, "My data", nullptr},
        {"Title=\"It's\"", 1, "It's", nullptr},
        {"Title=\"\"", 1, "", nullptr},
        {"Title='a \"b\" c'", 1, "b", nullptr},
        // Quotes before the '=' belong to the keyword, not to the value.
        {"Ti\"tle=\"abc\"", 1, "abc", nullptr},
        {"Ti'tle='abc'", 1, "abc", nullptr},
        {"Title=My data", 0, "My data",
         "\tProject file, Line #7 : No open quote after keyword 'Title'\n"},
        {"Title=\"My data", 0, "My data",
         "\tProject file, Line #7 : Opened quote not closed after keyword 'Title'. Unable to "
         "assign value to key...\n"},
    };
    for (const Row& r : rows) {
        // Opening with false discards the former content, so each row sees only its own warnings.
        E.init_log_file(log_.c_str(), false);
        my_string value;
        EXPECT_EQ(getQuotedString(r.line, value, "Title", 7), r.ok) << r.line;
        EXPECT_EQ(value, r.value) << r.line;
        const std::string log = log_text();
        if (r.log_line == nullptr) {
            EXPECT_EQ(log, "") << r.line;
        } else {
            EXPECT_NE(log.find("WARNING"), std::string::npos) << r.line;
            // The log names readStringContent(...) as the place, not the getQuotedString() called
            // here, which matters when searching for the source of a warning.
            EXPECT_NE(log.find("readStringContent(...)"), std::string::npos) << r.line;
            EXPECT_NE(log.find("bad value assigned to keyword in project file"), std::string::npos)
                << r.line;
            EXPECT_NE(log.find(r.log_line), std::string::npos) << r.line << "\n" << log;
        }
    }
}

TEST_F(KeyValueLog, ExternalFileNameIsTheTextInQuotesAfterTheWordExtern) {
    struct Row {
        const char* line;
        QuotedValue kind;
        const char* name;
    };
    // The name is the first text in quotes after the word EXTERN, and the word counts only outside
    // quotes and as a whole word. The kind tells apart a missing opening quote and a missing
    // closing quote; in both cases the text after the word is still handed back.
    const Row rows[] = {
        {"SampleData= EXTERN \"bay.txt\"", QuotedValue::QUOTED, "bay.txt"},
        // The texts in quotes of the entries before it are never the name.
        {"SampleName=\"Bay\" SampleSize=5 SampleData= EXTERN \"bay.txt\"", QuotedValue::QUOTED,
         "bay.txt"},
        {"SampleName=\"EXTERN site\" SampleData= EXTERN \"s.txt\"", QuotedValue::QUOTED, "s.txt"},
        {"MatrixData= EXTERN 'm.txt'", QuotedValue::QUOTED, "m.txt"},
        {"HaplList= EXTERN \"h.txt", QuotedValue::NO_CLOSING_QUOTE, "h.txt"},
        {"SampleName=\"Bay\" SampleData= EXTERN bay.txt", QuotedValue::NO_OPENING_QUOTE,
         " bay.txt"},
        // The word in any case, as the other keywords are read.
        {"SampleData= extern \"bay.txt\"", QuotedValue::QUOTED, "bay.txt"},
        {"HaplList = Extern 'h.txt'", QuotedValue::QUOTED, "h.txt"},
        // A text in single quotes is passed over as one in double quotes is;
        // an apostrophe inside a word opens none.
        {"SampleName='EXTERN' SampleSize=6 SampleData= EXTERN 'bay.txt'", QuotedValue::QUOTED,
         "bay.txt"},
        {"SampleName=\"Bob's\" SampleData= EXTERN 'b.txt'", QuotedValue::QUOTED, "b.txt"},
        // No word EXTERN outside a text in quotes: no file is named, nor by
        // a word that holds it.
        {"SampleName=\"EXTERN site\" SampleSize=5", QuotedValue::NO_OPENING_QUOTE, ""},
        {"SampleName='extern' SampleSize=5", QuotedValue::NO_OPENING_QUOTE, ""},
        {"MatrixName=externals MatrixSize=5 \"x\"", QuotedValue::NO_OPENING_QUOTE, ""},
        {"MatrixName=my_extern \"x\"", QuotedValue::NO_OPENING_QUOTE, ""},
    };
    for (const Row& r : rows) {
        // No row expects this text, so a call that left its output untouched would fail.
        my_string name("before");
        EXPECT_EQ(external_file_name(r.line, name), r.kind) << r.line;
        EXPECT_EQ(name, r.name) << r.line;
    }
    // The EXTERN inside quotes starts at 12 and is passed over. SampleName="EXTERN" takes 19
    // characters, a blank and SampleData= bring it to 31, and after one more blank the real word
    // starts at 32.
    EXPECT_EQ(extern_word_at("SampleName=\"EXTERN\" SampleData= EXTERN \"a\""), 32u);
    // The reporting form warns as the reader of any quoted value does.
    my_string name;
    // The third argument is only the label that a warning shows as the keyword, and the fourth is
    // the line number it gives. The result is 1 or 0 instead of the three kinds of
    // external_file_name().
    EXPECT_EQ(getExternalFileName("SampleName=\"Bay\" SampleData= EXTERN \"bay.txt\"", name,
                                  "Extern sample data", 4),
              1);
    EXPECT_EQ(name, "bay.txt");
    EXPECT_EQ(log_text(), "");
    // log_text() has just closed the log, and the warning expected next would be lost without this
    // call.
    E.init_log_file(log_.c_str(), false);
    EXPECT_EQ(getExternalFileName("SampleName=\"Bay\" SampleData= EXTERN bay.txt", name,
                                  "Extern sample data", 4),
              0);
    EXPECT_NE(log_text().find("\tProject file, Line #4 : No open quote after keyword 'Extern "
                              "sample data'\n"),
              std::string::npos);
}

TEST(KeyValue, KeywordEntriesOfALine) {
    struct Row {
        const char* line;
        std::vector<std::string> entries;
    };
    // A new entry starts at a word followed by '=', with or without blanks between them, as long
    // as it stands outside quotes and closed braces. Blanks around entries are dropped. In "a"
    // "b=c" the '=' is inside quotes and splits nothing. A brace that is never closed keeps the
    // rest of the line in one entry, even if another keyword follows.
    const Row rows[] = {
        {"  Title = \"x y\"   NbSamples = 3", {"Title = \"x y\"", "NbSamples = 3"}},
        {"MatrixName=\"steps\"   MatrixSize=5", {"MatrixName=\"steps\"", "MatrixSize=5"}},
        {"YMatrix = \"fst\"   MatrixSize=4 MatrixNumber=2",
         {"YMatrix = \"fst\"", "MatrixSize=4", "MatrixNumber=2"}},
        {"LocusSeparator = NONE   MissingData = '?'",
         {"LocusSeparator = NONE", "MissingData = '?'"}},
        // A value that is followed by no keyword entry runs to the end.
        {"Title = \"a\" \"b=c\"", {"Title = \"a\" \"b=c\""}},
        {"MatrixData= EXTERN \"a=b.txt\"", {"MatrixData= EXTERN \"a=b.txt\""}},
        {"YMatrixLabels={\"North\" \"Bay\"}", {"YMatrixLabels={\"North\" \"Bay\"}"}},
        // A list between braces closed on its line is one value.
        {"YMatrixLabels={\"North\" \"Bay\"} UsedYMatrixLabels={\"Bay\" \"North\"}",
         {"YMatrixLabels={\"North\" \"Bay\"}", "UsedYMatrixLabels={\"Bay\" \"North\"}"}},
        {"YMatrixLabels = { North Bay }\tMatrixSize=2",
         {"YMatrixLabels = { North Bay }", "MatrixSize=2"}},
        {"YMatrixLabels={\"North\" UsedYMatrixLabels={\"Bay\"",
         {"YMatrixLabels={\"North\" UsedYMatrixLabels={\"Bay\""}},
        {"  [[Samples]]", {"[[Samples]]"}},
        {"h1 2 ACGT", {"h1 2 ACGT"}},
        {"", {""}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> got;
        for (const my_string& entry : keyword_entries(r.line)) {
            got.emplace_back(entry.c_str());
        }
        EXPECT_EQ(got, r.entries) << r.line;
    }
}

TEST_F(KeyValueLog, NumericValues) {
    struct Row {
        const char* line;
        int ok;
        double value;
    };
    // Text left after the number rejects the value, even a single trailing blank, while a blank in
    // front is accepted. A rejected value is stored all the same: "3x" returns 0 and leaves 3, so
    // the variable alone does not show the failure.
    const Row rows[] = {
        {"NbSamples=3", 1, 3.0},
        {"NbSamples=3.5e2", 1, 350.0},
        {"NbSamples= 4", 1, 4.0},
        {"NbSamples=3x", 0, 3.0},
        {"NbSamples=", 1, 0.0},
        {"NbSamples=3 ", 0, 3.0},
        {"NbSamples=  ", 0, 0.0},
        {"NbSamples=1e999", 0, HUGE_VAL},
        {"NbSamples=-1e999", 1, -HUGE_VAL},
    };
    for (const Row& r : rows) {
        E.init_log_file(log_.c_str(), false);
        // No row expects -1, so a call that stored nothing would be noticed.
        double value = -1.0;
        EXPECT_EQ(getValue(r.line, value, "NbSamples", 4), r.ok) << r.line;
        EXPECT_EQ(value, r.value) << r.line;
        const std::string log = log_text();
        const bool logged =
            log.find("\tProject file, Line #4 : Bad value after keyword 'NbSamples'\n") !=
            std::string::npos;
        // The warning and the return value have to agree: a row is logged exactly when it returns
        // 0.
        EXPECT_EQ(logged, r.ok == 0) << r.line;
    }
}

TEST_F(KeyValueLog, MissingEqualSignIsReportedThenLogged) {
    EXPECT_EQ(checkForPresenceOfEqualSign("Title", "Title", 12), 0);
    // The result is the index of the '=', and the nine letters of NbSamples put it at 9. Zero
    // stands for a missing sign.
    EXPECT_EQ(checkForPresenceOfEqualSign("NbSamples=3", "NbSamples", 13), 9);
    // A '=' in the first position counts as missing for the callers, but is no report.
    EXPECT_EQ(checkForPresenceOfEqualSign("=3", "NbSamples", 14), 0);
    const std::string log = log_text();
    const size_t warning = log.find("\"checkForPresenceOfEqualSign(...)\" : missing '=' sign "
                                    "in keyword definition in project file");
    const size_t line =
        log.find("\tProject file, Line #12 : Missing equal sign after keyword 'Title'\n");
    ASSERT_NE(warning, std::string::npos) << log;
    ASSERT_NE(line, std::string::npos) << log;
    // The general warning comes first and the line with the position in the project file follows
    // it, so the two can be read as a pair.
    EXPECT_LT(warning, line);
    EXPECT_EQ(log.find("Line #13"), std::string::npos);
    EXPECT_EQ(log.find("Line #14"), std::string::npos);
}

TEST(KeyValue, CommentCutOutsideQuotes) {
    struct Row {
        const char* line;
        const char* expected;
    };
    // A quote opens a text only where a value or a name can begin. The apostrophe in Bob's follows
    // a letter and protects nothing, so the '#' after it begins the comment. Inside a quoted text
    // the other kind of quote is plain, and a quote that is never closed does not protect a '#'
    // either. The blank before the '#' is kept.
    const Row rows[] = {
        {"NbSamples=3 # three samples", "NbSamples=3 "},
        {"# a comment line", ""},
        {"NbSamples=3", "NbSamples=3"},
        {"Title=\"Sample #1\"", "Title=\"Sample #1\""},
        {"Title='Sample #1' # first", "Title='Sample #1' "},
        {"Title=\"It's #2\"#x", "Title=\"It's #2\""},
        {"Title=\"a\" # it's done", "Title=\"a\" "},
        {"Title=\"open #x", "Title=\"open "},
        {"Title=Bob's data # it's mine", "Title=Bob's data "},
        {"hap1 1 ACGT 'x #y' # z", "hap1 1 ACGT 'x #y' "},
        // A name of a group in quotes keeps its '#' wherever it stands:
        // right after the opening brace, after a comma, after another name
        // pasted to it or after a no-break space; after a letter a quote is
        // plain text, and a '#' outside quotes after a brace begins a comment.
        {"Group={\"De#lta\"} # the delta", "Group={\"De#lta\"} "},
        {"Group={ \"North\",\"De#lta\" }", "Group={ \"North\",\"De#lta\" }"},
        {"\"North\"\"De#lta\" # pasted", "\"North\"\"De#lta\" "},
        {"\"North\"\xC2\xA0\"De#lta\"", "\"North\"\xC2\xA0\"De#lta\""},
        {"Group={#none", "Group={"},
        {"Title=ab\"c #d\"", "Title=ab\"c "},
    };
    for (const Row& r : rows) {
        my_string line(r.line);
        clearLineAfterPoundSign(line);
        EXPECT_EQ(line, r.expected) << r.line;
    }
}

TEST(KeyValue, UnquotedValueIsKeptWhole) {
    my_string value;
    // Everything after the '=' is the value, including blanks at both ends and the quotes. A line
    // without '=' is returned whole, also with 1, so this reader does not tell that the sign was
    // missing.
    EXPECT_EQ(getUnQuotedString("Key= a 'b' ", value, "Key", 1), 1);
    EXPECT_EQ(value, " a 'b' ");
    EXPECT_EQ(getUnQuotedString("NoEqual", value, "Key", 1), 1);
    EXPECT_EQ(value, "NoEqual");
}

TEST(KeyValue, KeywordIsTheNameBeforeTheEqualSign) {
    struct Row {
        const char* line;
        const char* name;
    };
    // The name is put in upper case but not trimmed: "  nbSamples = 3" keeps two blanks in front
    // and one behind, so it does not equal "NBSAMPLES". The first '=' ends the name, which keeps
    // the words of a quoted value out of it. Without '=' the whole line is returned.
    const Row rows[] = {
        {"  nbSamples = 3", "  NBSAMPLES "},
        {"Title=\"NbSamples=3 [Structure]\"", "TITLE"},
        {"[[Samples]]", "[[SAMPLES]]"},
        {"=3", ""},
        {"", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(keyword_name(my_string(r.line)), r.name) << r.line;
    }
}

TEST(KeyValue, HeaderIsALineThatOpensWithABracket) {
    struct Row {
        const char* line;
        const char* header;
        bool is_header;
    };
    // The wanted header is given in upper case with one pair of brackets and is found inside the
    // doubled brackets of the line. The line must also open with a bracket after any blanks or
    // tabs; otherwise a title that mentions [Structure] would start a section.
    const Row rows[] = {
        {"[[Structure]]", "[STRUCTURE]", true},
        {" \t[[mantel]] ", "[MANTEL]", true},
        {"[Data]", "[DATA]", true},
        {"Title=\"[Structure]\"", "[STRUCTURE]", false},
        {"x [[Structure]]", "[STRUCTURE]", false},
        {"[[Samples]]", "[STRUCTURE]", false},
        {"", "[DATA]", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(is_header_line(my_string(r.line), r.header), r.is_header) << r.line;
    }
}

TEST(KeyValue, UnknownSubsectionHeaderNamesNoSectionAsTheReadersMatchThem) {
    struct Row {
        const char* line;
        bool unknown;
    };
    // Only a line that opens with two brackets can be unknown, so "[Sampels]" is not reported
    // although its name matches no section. Case does not matter for the known names. The lone
    // bracket checks that looking for the second one copes with the end of the line.
    const Row rows[] = {
        {"[[Sampels]]", true},
        {" \t[[Structur]]", true},
        // The readers look for "[SAMPLES]" in the line: blanks inside the
        // brackets make another name.
        {"[[ Samples ]]", true},
        {"[[Samples]]", false},
        {"  [[structure]]", false},
        {"[[MANTEL]]", false},
        {"[[HaplotypeDefinition]]", false},
        {"[[DistanceMatrix]]", false},
        {"[[Data]]", false},
        {"[[Profile]]", false},
        // Not a subsection header at all.
        {"[Sampels]", false},
        {"Title=\"[[x]]\"", false},
        {"h1 [[x]]", false},
        {"[", false},
        {"", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(is_unknown_subsection_header(my_string(r.line)), r.unknown) << r.line;
    }
}
