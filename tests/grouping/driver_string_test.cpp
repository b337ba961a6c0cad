// The driver's string: its 10000-character limits, its growth rules and the
// line and word readers on which the driver's file readers rest.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "grouping/driver_string.h"

using grouping::my_string;

namespace {

// Takes length() bytes instead of stopping at the first zero byte, so a comparison covers the
// whole stored text.
std::string text(const my_string& s) {
    return std::string(s.c_str(), s.length());
}

} // namespace

TEST(DriverString, LimitsOfConstructionAssignmentAppendAndConcatenation) {
    const std::string t9999(9999, 'a');
    const std::string t10000(10000, 'b');
    const std::string t10001(10001, 'c');

    EXPECT_EQ(my_string(t9999.c_str()).length(), 9999);
    // The constructor keeps at most 9999 characters. One more gives an empty string with the
    // starting capacity, while the assignments below accept the same 10000.
    const my_string built(t10000.c_str());
    EXPECT_EQ(built.length(), 0);
    EXPECT_EQ(built.capacity(), 10);

    my_string assigned("x");
    assigned = t10000.c_str();
    EXPECT_EQ(text(assigned), t10000);
    assigned = t10001.c_str();
    EXPECT_EQ(text(assigned), t10000); // refused: unchanged

    // Filled by assignment, since construction from 10000 characters would leave it empty and the
    // append would then succeed.
    my_string full;
    full = t10000.c_str();
    full += 'z';
    EXPECT_EQ(text(full), t10000);

    const my_string half(std::string(5000, 'd').c_str());
    // A sum of exactly 10000 characters is kept. With 10001 the result is empty, not cut off at
    // the limit.
    EXPECT_EQ((half + std::string(5000, 'e').c_str()).length(), 10000);
    EXPECT_EQ((half + std::string(5001, 'e').c_str()).length(), 0);
}

TEST(DriverString, GrowthRules) {
    EXPECT_EQ(my_string().capacity(), 10);
    EXPECT_EQ(my_string("abc").capacity(), 5); // length + 2
    EXPECT_EQ(my_string(20).capacity(), 22);

    my_string s;
    for (int k = 0; k < 8; ++k) {
        s += 'a';
    }
    EXPECT_EQ(s.capacity(), 10); // length 8 + 2 still fits
    // The ninth character needs 9 + 2 = 11 bytes and only 10 are held, so this append makes the
    // buffer grow.
    s += 'a';
    EXPECT_EQ(s.capacity(), 19); // new length 9 + the step of 10
    EXPECT_EQ(text(s), "aaaaaaaaa");

    my_string a;
    // Assignment grows to length + 2, here 30 + 2 = 32, without the step of 10 that an append
    // adds.
    a = std::string(30, 'q').c_str();
    EXPECT_EQ(a.capacity(), 32);
    a = "short";
    EXPECT_EQ(a.capacity(), 32); // a shorter text keeps the buffer
    EXPECT_EQ(text(a), "short");

    const my_string copy(a);
    EXPECT_EQ(text(copy), "short");
    EXPECT_EQ(copy.capacity(), 10); // starts with 10 bytes, "short" fits
}

TEST(DriverString, ExtractSubStrLeavesTheEndingDelimiter) {
    my_string s("\tA\tB");
    // A delimiter at the front is skipped and the text up to the next one is cut out. That next
    // one stays as the front of the rest, so repeated calls walk through the fields until the
    // string is empty.
    EXPECT_EQ(text(s.extract_sub_str('\t')), "A");
    EXPECT_EQ(text(s), "\tB");
    EXPECT_EQ(text(s.extract_sub_str('\t')), "B");
    EXPECT_EQ(text(s), "");
    EXPECT_EQ(text(s.extract_sub_str('\t')), "");
}

TEST(DriverString, WordReaderKeepsTabsInsideAWord) {
    std::istringstream in(" x\ty z\nw");
    my_string w;
    in >> w;
    EXPECT_EQ(text(w), "x\ty");
    in >> w;
    EXPECT_EQ(text(w), "z");
    EXPECT_EQ(in.peek(), '\n'); // the line feed stays for the next read
    in >> w;
    EXPECT_EQ(text(w), ""); // a word never crosses a line feed
    // Takes the line feed that the reader leaves in place. Without this, the next read would give
    // an empty word again.
    in.get();
    in >> w;
    EXPECT_EQ(text(w), "w");
    // Reaching the end of input while reading a word is no failure. Only a read that finds nothing
    // left fails, so the last word is not lost.
    EXPECT_FALSE(in.fail());
    in >> w;
    EXPECT_TRUE(in.fail());

    std::istringstream cr("name\r\n");
    cr >> w;
    EXPECT_EQ(text(w), "name");
    EXPECT_EQ(cr.peek(), '\n'); // the carriage return ended the word and was consumed
}

TEST(DriverString, ReadLine) {
    struct Case {
        std::string input;
        // The result is 0 when the input ran out before a line end, yet the text read so far is
        // still delivered: "ab" gives "ab" with 0.
        std::vector<std::pair<std::string, int>> lines; // text and result, in order
    };
    // A zero byte and the byte 0xff end a line just as a line feed does. Blanks, tabs and carriage
    // returns at the start are dropped, as is a carriage return before the line feed. The literal
    // is split after \xff because the hex escape would otherwise take in the b.
    const Case cases[] = {
        {"  ab\n", {{"ab", 1}, {"", 0}}},
        {"ab", {{"ab", 0}}},
        {"\t\r one\r\ntwo\n", {{"one", 1}, {"two", 1}}},
        {std::string("a\0b\n", 4), {{"a", 1}, {"b", 1}}},
        {"a\xff"
         "b\n",
         {{"a", 1}, {"b", 1}}},
        {"a\rb\n", {{"a\rb", 1}}}, // a carriage return inside a line is kept
        {"\r\n\r\nx", {{"", 1}, {"", 1}, {"x", 0}}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        // Starts with text so that a case whose first line is empty shows that the old content is
        // replaced.
        my_string line("old");
        for (const auto& [expected, result] : c.lines) {
            EXPECT_EQ(line.read_line(in), result) << "input \"" << c.input << "\"";
            EXPECT_EQ(text(line), expected) << "input \"" << c.input << "\"";
        }
    }
}

TEST(DriverString, ForEachLineCountsALastLineWithoutLineFeed) {
    std::istringstream in("a\nb");
    std::vector<std::string> seen;
    EXPECT_TRUE(grouping::forEachLine(in, [&seen](const my_string& l) {
        seen.push_back(text(l));
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    std::istringstream stop("a\nb\nc\n");
    seen.clear();
    // The callback's false ends the reading and becomes the result: after "b" the size is 2, so
    // "c" is never delivered.
    EXPECT_FALSE(grouping::forEachLine(stop, [&seen](const my_string& l) {
        seen.push_back(text(l));
        return seen.size() < 2;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(DriverString, RemoveContainsAndBlanks) {
    struct Case {
        int pos, n;
        const char* expected;
    };
    // A count past the end is cut to what is there. A negative position, one at or past the
    // length, or a count of 0 changes nothing.
    const Case cases[] = {{1, 2, "ade"},    {2, 10, "ab"},   {2, 3, "ab"},    {0, 5, ""},
                          {-1, 1, "abcde"}, {1, 0, "abcde"}, {9, 1, "abcde"}, {5, 1, "abcde"}};
    for (const Case& c : cases) {
        my_string s("abcde");
        s.remove(c.pos, c.n);
        EXPECT_EQ(text(s), c.expected) << "remove(" << c.pos << ", " << c.n << ")";
    }

    const my_string s("SampleName=\"A B\"");
    EXPECT_TRUE(s.contains("\"A B\""));
    // An empty pattern counts as not contained, unlike with std::string::find.
    EXPECT_FALSE(s.contains(""));
    EXPECT_FALSE(my_string("ab").contains("abc"));
    EXPECT_TRUE(s.contains('='));
    EXPECT_FALSE(my_string().contains('\0'));

    my_string b(" N U M\t_ G ");
    b.remove_blanks();
    EXPECT_EQ(text(b), "NUM_G");
}
