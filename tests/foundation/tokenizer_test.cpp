/*
 * Checks the reader of project files from the bottom up: skipping blanks and comments, reading
 * single values, finding sections, subsections and keys, and fetching whole profile entries by
 * file name. A result usually has three parts: the return code, the value handed back, and the
 * position left in the stream, from which the next read starts. The tables therefore often list
 * the unread rest as well. A read that reaches the end sets the stream's error flags, so the tests
 * clear them before collecting that rest. Log counts show which failures are reported and which
 * are left to the caller.
 */
#include "foundation/tokenizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/captured_log.h"
#include "support/reports.h"

namespace {

// What is left to read in the stream.
std::string rest_of(std::istream& is) {
    std::string out;
    // An int, because the inputs below hold the byte 0xFF: stored in a signed char it would become
    // -1 and look like the end of the input.
    int c;
    while ((c = is.get()) != std::char_traits<char>::eof()) {
        out += static_cast<char>(c);
    }
    return out;
}

// Turns the value into a std::string, so that the checks compare by content and print the text
// when they fail.
std::string str(const my_string& s) {
    return s.c_str();
}

// A comment of 167 characters with a bracketed text at its end: a search that looked for '['
// without passing over comments would stop here.
const std::string kLongComment = "# " + std::string(150, 'x') + " [not a header]";
// A value line of 148 characters. kProject below is built from both constants, so they must be
// defined before it: such strings are initialised in the order in which they stand in the file.
const std::string kLongLine = "Title=\"" + std::string(140, 'y') + "\"";

} // namespace

// The tables hold lower-case words and is_identifier compares exactly, so "Title" is refused and a
// caller must lower the case first. The order of SubSections matters too: get_next_subsection is
// expected to return 1 for its first entry and 5 for its last. A subsection name such as "samples"
// is no identifier.
TEST(Tokenizer, KeywordTables) {
    EXPECT_EQ(str(Identifiers[0]), "recessiveallele");
    EXPECT_EQ(str(Identifiers[29]), "title");
    EXPECT_EQ(str(Identifiers[NBID - 1]), "ymatrixlabels");
    EXPECT_EQ(str(SubSections[0]), "distancematrix");
    EXPECT_EQ(str(SubSections[NBSS - 1]), "mantel");
    const std::pair<const char*, int> words[] = {
        {"title", 1},
        {"nbsamples", 1},
        {"ymatrixlabels", 1},
        {"recessiveallele", 1},
        {"Title", 0},
        {"nbsample", 0},
        {"", 0},
        {"samples", 0},
    };
    for (const auto& w : words) {
        my_string s(w.first);
        EXPECT_EQ(is_identifier(s), w.second) << w.first;
    }
}

// Success means that the stream stands at the next visible character, still unread, or that the
// input ended after something had been passed over. An empty input gives 0.
TEST(Tokenizer, SkipComments) {
    struct Case {
        std::string input;
        int result;
        std::string rest;
    };
    const Case cases[] = {
        {"# a comment\n  Title=x", 1, "Title=x"},
        {"   \n\t[Data]", 1, "[Data]"},
        {"#\n  }", 1, "}"},
        {"\"q\"", 1, "\"q\""},
        {"", 0, ""}, // nothing to read: the read fails before the end is seen
        {"# only a comment", 1, ""},
        {kLongComment + "\n" + kLongComment + "\n  Title=x", 1, "Title=x"},
        {"\xE9\xFF 'c'", 1, "'c'"}, // bytes above 127 count as blanks
    };
    CapturedLog log;
    for (const Case& c : cases) {
        std::stringstream ss(c.input);
        EXPECT_EQ(skip_comments(ss), c.result) << c.input;
        // Needed where the input ended during the skip: with the end flag still set, rest_of would
        // read nothing whatever was left.
        ss.clear();
        EXPECT_EQ(rest_of(ss), c.rest) << c.input;
    }
    EXPECT_EQ(log.count("#["), 0);
}

TEST(Tokenizer, SkipCommentsReportsAnUnexpectedCharacter) {
    const std::pair<const char*, char> cases[] = {{"  =abc", '='}, {"\n{", '{'}};
    for (const auto& [input, bad] : cases) {
        // A new log for each case, so that the line count and the error number in the expected
        // text start again at 1.
        CapturedLog log;
        std::stringstream ss(input);
        EXPECT_EQ(skip_comments(ss), 0) << input;
        const auto lines = log.lines();
        // A failure writes two lines, first a plain trace with the character and then the numbered
        // error. ASSERT guards the indexing that follows.
        ASSERT_EQ(lines.size(), 2u) << input;
        EXPECT_EQ(lines[0],
                  std::string(" ** a_public::skip_comments_l_253:the character is not the "
                              "expected one c:") +
                      bad);
        EXPECT_EQ(lines[1], std::string("   1 #[ERROR # 1] from function \"skip_comments(ifstream& "
                                        "ifs) (\"") +
                                bad + "\")\" : invalid character in input file");
    }
}

// The end of a text depends on how it began. A quoted one takes its closing quote and nothing
// after it, and a double quote left open ends at the line end, which is consumed; at the end of
// the input an open quote fails. A bare word takes the blank or tab behind it but leaves a line
// end or '}' for the caller, and a slash drops the remainder of the word.
TEST(Tokenizer, GetQstring) {
    struct Case {
        std::string input;
        int result;
        std::string value;
        std::string rest;
    };
    const Case cases[] = {
        {"  \"My project\" x", 1, "My project", " x"},
        {"'?'\n", 1, "?", "\n"},
        {"''\n", 1, "", "\n"},
        // A text in single quotes reads as one in double quotes.
        {"'ab'\n", 1, "ab", "\n"},
        {" 'River samples' x\n", 1, "River samples", " x\n"},
        {"'it\"s' x\n", 1, "it\"s", " x\n"},
        {"'never closed", 0, "unchanged", ""},
        {"abc}\n", 1, "abc", "}\n"},
        {"dir/file\n", 1, "dir", "\n"},
        {"\"open\nnext", 1, "open", "next"},
        {"# c1\n\n  # c2\n\tword more\n", 1, "word", "more\n"},
        {"a\tb c\n", 1, "a", "b c\n"}, // a tab ends a word as a blank does
        {"=x", 0, "unchanged", "=x"},
        {"\"never closed", 0, "unchanged", ""},
        // A quoted name holding the byte 0xFF is cut there; the next word
        // is read after its closing quote.
        {"\"North\xFF"
         "ern\" \"Bay\"",
         1, "North", " \"Bay\""},
        {"\"South\xFF\" \"Bay\"", 1, "South", " \"Bay\""},
        {"\"\xFFx\xFFy\"}", 1, "", "}"},
        {"'\xFF'\n", 1, "", "\n"},
        {"\"cut\xFF never closed", 0, "unchanged", ""},
        // A bare word is cut there too: the rest of the word is no name of
        // its own, and the word ends as the word cut there would.
        {"Bay\xFFSouth\n", 1, "Bay", "\n"},
        {"Bay\xFFSo\xFFuth next", 1, "Bay", "next"},
        {"Bay\xFF next", 1, "Bay", "next"},
        {"Bay\xFFSouth}\n", 1, "Bay", "}\n"},
        {"Bay\xFF\r\n", 1, "Bay", "\n"},
        {"Bay\xFFSouth", 0, "Bay", ""}, // as "Bay" at the end of the input
    };
    CapturedLog log;
    for (const Case& c : cases) {
        std::stringstream ss(c.input);
        // A known start value shows which failures leave the caller's text alone. A bare word cut
        // off by the end of the input does not: it returns 0 although the value is set.
        my_string value("unchanged");
        EXPECT_EQ(get_qstring(ss, value), c.result) << c.input;
        EXPECT_EQ(str(value), c.value) << c.input;
        ss.clear();
        EXPECT_EQ(rest_of(ss), c.rest) << c.input;
    }
    // The failing cases write no report either, so the caller has to act on a return of 0.
    EXPECT_EQ(log.count("#["), 0);
}

// The three readers differ in what they pass over first, and a failure may still have moved the
// stream or set the value.
TEST(Tokenizer, GetQcharGetIntGetWord) {
    struct CharCase {
        std::string input;
        int result;
        char value;
        std::string rest;
    };
    // The two quotes need not match, as '-" shows. Without an opening quote nothing is taken, but
    // a line end before it is consumed. With two characters between the quotes the result is 0,
    // although the value is already 'a' and the opening quote is gone.
    const CharCase chars[] = {
        {"'?'\n", 1, '?', "\n"}, {" \"?\"\n", 1, '?', "\n"}, {"'-\"", 1, '-', ""},
        {"?\n", 0, 'z', "?\n"},  {"  \n'x'", 0, 'z', "'x'"}, {"'ab'", 0, 'a', "ab'"},
    };
    for (const CharCase& c : chars) {
        std::stringstream ss(c.input);
        char value = 'z';
        EXPECT_EQ(get_qchar(ss, value), c.result) << c.input;
        EXPECT_EQ(value, c.value) << c.input;
        ss.clear();
        EXPECT_EQ(rest_of(ss), c.rest) << c.input;
    }

    struct IntCase {
        std::string input;
        int result;
        int value;
    };
    // A digit must come next, with at most tabs before it: a leading blank, a sign or a line end
    // gives 0 and leaves the value as it was.
    const IntCase ints[] = {
        {"12\n", 1, 12}, {"\t7 x\n", 1, 7}, {" 12\n", 0, -1}, {"-3\n", 0, -1}, {"\n5\n", 0, -1},
    };
    for (const IntCase& c : ints) {
        std::stringstream ss(c.input);
        int value = -1;
        EXPECT_EQ(get_int(ss, value), c.result) << c.input;
        EXPECT_EQ(value, c.value) << c.input;
    }

    struct WordCase {
        std::string input;
        int result;
        std::string value;
        std::string rest;
    };
    // The word comes back in lower case, an '=' before it is passed over, and the blank behind it
    // is consumed. A line end is not crossed in search of a word, except the one that closes a
    // comment.
    const WordCase words[] = {
        {"  = Hello World\n", 1, "hello", "World\n"},
        {"  \nNext", 0, "", "\nNext"},
        {kLongComment + "\nLocus1 x", 1, "locus1", "x"},
        {"", 0, "", ""},
    };
    for (const WordCase& c : words) {
        std::stringstream ss(c.input);
        my_string value;
        EXPECT_EQ(get_word(ss, value), c.result) << c.input;
        EXPECT_EQ(str(value), c.value) << c.input;
        ss.clear();
        EXPECT_EQ(rest_of(ss), c.rest) << c.input;
    }
}

TEST(Tokenizer, TestEndOfLineAndGetNextIdent) {
    struct EolCase {
        std::string input;
        int result;
        std::string rest;
    };
    // A comment counts as the end of the line, and on success the line end is consumed. On failure
    // the leading blanks are gone but the text is still there. An empty input counts as the end
    // too.
    const EolCase eols[] = {
        {"   \nX", 1, "X"},
        {"  # c\nX", 1, "X"},
        {"  abc\n", 0, "abc\n"},
        {"", 1, ""},
    };
    for (const EolCase& c : eols) {
        std::stringstream ss(c.input);
        EXPECT_EQ(test_end_of_line(ss), c.result) << c.input;
        ss.clear();
        EXPECT_EQ(rest_of(ss), c.rest) << c.input;
    }

    struct IdentCase {
        std::string input;
        int result;
        std::string value;
        std::string rest;
    };
    // The '=' is consumed, but a blank after it stays, which matters because get_int refuses one.
    // A closing brace is passed over. At a section header the read stops with the header unread
    // and the old value kept, whereas at the end of the input the value becomes "*".
    const IdentCase idents[] = {
        {"NbSamples = 3\n", 1, "nbsamples", " 3\n"},
        // Blanks and tabs before the '=' do not count.
        {"NbSamples\t= 3\n", 1, "nbsamples", " 3\n"},
        {"DataType \t\r=DNA\n", 1, "datatype", "DNA\n"},
        {"# c\n  } DataType=DNA\n", 1, "datatype", "DNA\n"},
        {"  [[Samples]]\n", 0, "old", "[[Samples]]\n"},
        {"", 0, "*", ""},
    };
    for (const IdentCase& c : idents) {
        std::stringstream ss(c.input);
        my_string value("old");
        EXPECT_EQ(get_next_ident(ss, value), c.result) << c.input;
        EXPECT_EQ(str(value), c.value) << c.input;
        ss.clear();
        EXPECT_EQ(rest_of(ss), c.rest) << c.input;
    }
    // Made after the loop, so that the count covers this one read. A line starting with '=' has no
    // identifier: the value becomes "*", as at the end of the input, but here a report is written.
    CapturedLog log;
    std::stringstream bad("  =3\n");
    my_string value("old");
    EXPECT_EQ(get_next_ident(bad, value), 0);
    EXPECT_EQ(str(value), "*");
    EXPECT_EQ(log.count("invalid character in input file"), 1);
}

namespace {

// A small project file without a line end after its last line.
const std::string kProject = "# project\n"
                             "[Profile]\n"
                             "  " +
                             kLongLine +
                             "\n"
                             "  " +
                             kLongComment +
                             "\n"
                             "  NbSamples=2\n"
                             "[Data]\n"
                             "  [[HaplotypeDefinition]]\n"
                             "    HaplListName=\"list1\"\n"
                             "  [[Samples]]\n"
                             "    SampleName=\"pop 1\"\n"
                             "    SampleSize=4";

} // namespace

// Names match in any case, and an empty name skips that step of the search. The position reached
// differs by step: after a section the ']' has been consumed, after a subsection one of its two
// closing brackets is still unread, and after a key the stream stands right behind the '='.
TEST(Tokenizer, PositionAfterFindsSectionsSubsectionsAndKeys) {
    struct Case {
        const char* section;
        const char* subsection;
        const char* key;
        std::string rest_starts;
    };
    const Case cases[] = {
        {"data", "", "", "\n  [[Hapl"},
        {"DATA", "", "", "\n  [[Hapl"},
        {"profile", "", "nbsamples", "2\n"},
        {"data", "samples", "", "]\n    SampleName"},
        {"Data", "HaplotypeDefinition", "", "]\n    HaplListName"},
        {"profile", "", "samplesize", "4"}, // the key search crosses sections
    };
    for (const Case& c : cases) {
        std::stringstream ss(kProject);
        CapturedLog log;
        EXPECT_EQ(position_after(ss, c.section, c.subsection, c.key), 1)
            << c.section << "/" << c.subsection << "/" << c.key;
        const std::string rest = rest_of(ss);
        // Just the beginning of the remainder is compared, since the rest of the project text
        // follows it.
        EXPECT_EQ(rest.substr(0, c.rest_starts.size()), c.rest_starts)
            << c.section << "/" << c.subsection << "/" << c.key;
        EXPECT_EQ(log.count("#["), 0);
    }
    std::stringstream ss(kProject);
    // The two steps made separately on one stream must end where position_after does for the same
    // section and subsection.
    EXPECT_EQ(go_to_section(ss, "Data"), 1);
    EXPECT_EQ(go_to_sub_section(ss, "samples"), 1);
    EXPECT_EQ(rest_of(ss).substr(0, 7), "]\n    S");
}

// The number in the report tells which search failed. Asking for "samples" under "profile" fails
// although [[Samples]] comes later, under [Data]: a subsection is looked for within its section,
// while the key search above runs on into later ones.
TEST(Tokenizer, PositionAfterFailuresClearTheStreamAndReport) {
    struct Case {
        std::string input;
        const char* section;
        const char* subsection;
        const char* key;
        const char* place;
    };
    const Case cases[] = {
        {kProject, "mantel", "", "", "position_after() (1)"},
        {kProject, "profile", "samples", "", "position_after() (3)"},
        {kProject, "data", "structure", "", "position_after() (2)"},
        {kProject, "profile", "", "nbloci", "position_after() (5)"},
    };
    for (const Case& c : cases) {
        std::stringstream ss(c.input);
        CapturedLog log;
        EXPECT_EQ(position_after(ss, c.section, c.subsection, c.key), 0) << c.place;
        // The failed search ran to the end of the input, so the flags must have been cleared for
        // the caller to go on using the stream.
        EXPECT_TRUE(ss.good()) << c.place;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.place;
        EXPECT_EQ(lines[0], std::string("   1 #[ERROR # 1] from function \"") + c.place +
                                "\" : unable to find section in profile");
    }
    // A file that ends with a line end: the final read fails while blanks
    // are skipped, which ends the search with 0 and no report of its own.
    std::stringstream ss(kProject + "\n");
    CapturedLog log;
    EXPECT_EQ(go_to_section(ss, "mantel"), 0);
    EXPECT_EQ(log.count("#["), 0);
}

// Both long lines stand in [Profile] ahead of NbSamples, so the search for [Data] and the search
// for the key each have to pass them, here in a real file stream. The 2 returned after [Data] is
// the code of its first subsection, HaplotypeDefinition.
TEST(Tokenizer, LongLinesDoNotStopTheSearchInAFile) {
    TempDir dir;
    const std::string path = dir.file("p.vxp");
    write_file(path, kProject);
    std::ifstream in(path);
    CapturedLog log;
    EXPECT_EQ(go_to_section(in, "data"), 1);
    my_string name;
    EXPECT_EQ(get_next_subsection(in, name), 2);
    EXPECT_EQ(log.count("#["), 0);

    // A fresh stream starts at the top of the file; the first one has already moved past
    // [Profile].
    std::ifstream again(path);
    EXPECT_EQ(position_after(again, "profile", "", "NbSamples"), 1);
    int n = 0;
    // Works directly after position_after because the file has no blank between the '=' and the 2.
    EXPECT_EQ(get_int(again, n), 1);
    EXPECT_EQ(n, 2);
}

// The return value is the subsection's place in the table, counted from 1, and the name comes back
// in lower case. Other text before the header is passed over. With no header up to the end, the
// result is 0 and the caller's name is untouched.
TEST(Tokenizer, GetNextSubsection) {
    struct Case {
        std::string input;
        int result;
        std::string name;
    };
    const Case cases[] = {
        {"  [[Samples]]\n", 3, "samples"},
        {"\t[[HAPLOTYPEDEFINITION]] trailing\n", 2, "haplotypedefinition"},
        {"\n" + kLongComment + "\n  [[Structure]]\n", 4, "structure"},
        {"junk\n[[DistanceMatrix]]\n", 1, "distancematrix"},
        {"[[mantel]]", 5, "mantel"},
        {"", 0, "previous"},
        {"  no header at all\n", 0, "previous"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        std::stringstream ss(c.input);
        my_string name("previous");
        EXPECT_EQ(get_next_subsection(ss, name), c.result) << c.input;
        EXPECT_EQ(str(name), c.name) << c.input;
        EXPECT_EQ(log.count("#["), 0) << c.input;
        // Reaching the end is a normal outcome; a stream that failed before its end would block
        // every later read.
        EXPECT_TRUE(ss.good() || ss.eof()) << c.input;
    }
}

// The name between the brackets is put in lower case but not trimmed, so " samples " with its
// blanks is unknown. A bracket that the input ends after is a different failure with its own text.
// Each case writes one line and returns 0.
TEST(Tokenizer, GetNextSubsectionReportsUnknownAndUnreadableNames) {
    const std::string long_name(120, 'q');
    struct Case {
        std::string input;
        std::string place;
        int code_text_is_104;
    };
    const Case cases[] = {
        {"[[ Samples ]]\n", "get_next_subsection() (\" samples \"", 0},
        {"[[" + long_name + "]]\n", "get_next_subsection() (\"" + long_name + "\"", 0},
        {"  [", "get_next_subsection()", 1},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        std::stringstream ss(c.input);
        // Starts as a valid name, so that a lookup which fell back on the caller's old value would
        // be noticed by its result of 3.
        my_string name("samples");
        EXPECT_EQ(get_next_subsection(ss, name), 0) << c.input;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.input;
        const std::string text =
            c.code_text_is_104 ? "unable to read subsection id" : "numerical error";
        EXPECT_EQ(lines[0], "   1 #[ERROR # 1] from function \"" + c.place + "\" : " + text);
    }
}

// A single-bracket header ends the run of subsections: the result is 0, as when no header is left,
// but the name is emptied and nothing is reported. A loop over subsections can then hand the same
// stream to the section search.
TEST(Tokenizer, SectionHeaderEndsTheSubsectionsWithoutTakingTheOldName) {
    const std::string text = "  [[Samples]]\n  SampleName=\"a\"\n[Other]\n  Key=1\n";
    std::stringstream ss(text);
    CapturedLog log;
    my_string name;
    ASSERT_EQ(get_next_subsection(ss, name), 3);
    EXPECT_EQ(str(name), "samples");
    // The caller then calls again with the previous name still in `name`.
    EXPECT_EQ(get_next_subsection(ss, name), 0);
    EXPECT_EQ(str(name), "");
    EXPECT_EQ(log.count("#["), 0);
    // The section header is still there for the caller's section logic.
    EXPECT_EQ(go_to_section(ss, "other"), 1);
    // With section and subsection empty, the key is searched from where the stream stands now,
    // inside [Other].
    EXPECT_EQ(position_after(ss, "", "", "key"), 1);
    int v = 0;
    EXPECT_EQ(get_int(ss, v), 1);
    EXPECT_EQ(v, 1);
}

// Each getter takes the file's name and does its own search, but their return values mean
// different things: the integer one returns the value itself, the string one 1 and the character
// one 0 for success.
TEST(Tokenizer, ProfileValuesFromAFile) {
    TempDir dir;
    const std::string path = dir.file("p.vxp");
    write_file(path, "[Profile]\n  Title=\"My title\"\n  DataType=DNA\n  NbSamples= 3\n"
                     "  MissingData='?'\n");
    const my_string file(path.c_str());
    CapturedLog log;
    // The file has a blank between '=' and 3, which get_int alone would refuse.
    EXPECT_EQ(get_vxl_profile_int(file, "profile", "", "nbsamples", 9), 3);
    my_string s;
    EXPECT_EQ(get_vxl_profile_my_string(s, file, "Profile", "", "title", "none"), 1);
    EXPECT_EQ(str(s), "My title");
    EXPECT_EQ(get_vxl_profile_my_string(s, file, "Profile", "", "datatype", "none"), 1);
    EXPECT_EQ(str(s), "DNA");
    char c = 'x';
    EXPECT_EQ(get_vxl_profile_char(c, file, "profile", "", "missingdata", '!'), 0);
    EXPECT_EQ(c, '?');
    EXPECT_EQ(log.count("#["), 0);

    // Absent key or section: the default.
    EXPECT_EQ(get_vxl_profile_int(file, "profile", "", "nbloci", 9), 9);
    // Taking the default returns 1, just as finding the key does, so the return value does not
    // tell a caller whether the entry was there.
    EXPECT_EQ(get_vxl_profile_my_string(s, file, "profile", "", "nbloci", "none"), 1);
    EXPECT_EQ(str(s), "none");
    EXPECT_EQ(get_vxl_profile_char(c, file, "data", "", "missingdata", '!'), 0);
    EXPECT_EQ(c, '!');

    const my_string absent(dir.file("absent.vxp").c_str());
    // For a file that cannot be opened the result is -1 and not the default of 9. A caller whose
    // own default is -1 could not tell the two cases apart.
    EXPECT_EQ(get_vxl_profile_int(absent, "profile", "", "nbsamples", 9), -1);
    EXPECT_EQ(get_vxl_profile_my_string(s, absent, "profile", "", "title", "none"), 0);
    EXPECT_EQ(get_vxl_profile_char(c, absent, "profile", "", "missingdata", '!'), -1);
    for (const char* place :
         {"get_vxl_profile_int()", "get_vxl_profile_my_string()", "get_vxl_profile_char()"}) {
        EXPECT_EQ(log.count(std::string("\"") + place + "\" : unable to open Varnex input file"), 1)
            << place;
    }
}

// The whole token must be a finite number: trailing characters, a decimal comma, "inf", "nan" and
// the overflowing 1e400 are refused, while a leading blank is accepted. The start value of -7
// shows that a refused token leaves the caller's variable unchanged.
TEST(Tokenizer, WholeTokensAsNumbers) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"1", true},    {"-0.5", true}, {"1e1", true},    {"2.", true},
        {"", false},    {"1,5", false}, {"2x", false},    {"x", false},
        {"inf", false}, {"nan", false}, {"1e400", false}, {" 1", true},
    };
    for (const auto& [token, number] : cases) {
        double v = -7.0;
        EXPECT_EQ(token_is_number(my_string(token), v), number) << token;
        if (!number) {
            EXPECT_EQ(v, -7.0) << token; // left alone
        }
    }
}

// An empty line and a last line without a line end both count as lines, so the end of the input
// has a result of its own and does not raise the count: three lines are read and n stays 3.
TEST(Tokenizer, CountedLinesTellTheEndOfInput) {
    std::istringstream in("a\n\nlast");
    my_string line;
    int n = 0;
    EXPECT_EQ(read_counted_line(in, line, n), LineRead::LINE);
    EXPECT_EQ(read_counted_line(in, line, n), LineRead::LINE);
    EXPECT_EQ(line, "");
    EXPECT_EQ(read_counted_line(in, line, n), LineRead::LINE);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(read_counted_line(in, line, n), LineRead::END_OF_INPUT);
    EXPECT_EQ(n, 3);

    my_string text("x y # note } z");
    // The cut removes the mark and everything behind it but keeps the blank before it. Order
    // matters: once the comment is cut off, the brace inside it is gone and the next cut finds
    // none.
    EXPECT_TRUE(cut_at_first(text, '#'));
    EXPECT_FALSE(cut_at_first(text, '}'));
    EXPECT_EQ(text, "x y ");
    EXPECT_FALSE(is_blank_line(text));
    EXPECT_TRUE(is_blank_line(my_string(" \t ")));
    std::istringstream words("\t x  y");
    EXPECT_EQ(next_token(words), "x");
    EXPECT_EQ(next_token(words), "y");
    // An empty token means that nothing is left, since blanks and tabs in a row do not produce
    // empty tokens between them.
    EXPECT_EQ(next_token(words), "");
}

// The character comes back as an int, so that the end of the input can be told from any byte. It
// stays in the stream: the caller must take it with get() before looking for the next one, or the
// same character would be seen again.
TEST(Tokenizer, PeekVisiblePassesOverBlanksAndCommentsOnly) {
    CapturedLog log;
    // A sign or a brace is left for the caller, never consumed or reported.
    std::istringstream in("  \t# a comment { [\n\n\r\n   -1 }");
    EXPECT_EQ(peek_visible(in), '-');
    EXPECT_EQ(in.get(), '-');
    EXPECT_EQ(peek_visible(in), '1');
    in.get();
    EXPECT_EQ(peek_visible(in), '}');
    in.get();
    EXPECT_EQ(peek_visible(in), std::char_traits<char>::eof());
    EXPECT_EQ(report_lines(log).size(), 0u);
}
