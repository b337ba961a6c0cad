/*
 * Pins down the observable behaviour of my_string and of three functions on plain char arrays:
 * lengths, capacities, return codes and what a refused operation leaves behind. Editing calls
 * change the object in place, so table-driven tests build fresh strings for each case and compare
 * them through str(). The stream readers run on string streams, where the position left in the
 * stream matters as much as the text read. The test of an over-long line also goes through the
 * global reporter E: its log has to be open before the read and is closed before the file is
 * examined.
 */
#include "foundation/cstring.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "support/tempdir.h"

namespace {

// Copies length() bytes instead of stopping at the terminator, so a stored length that disagrees
// with the text makes a comparison fail.
std::string str(const my_string& s) {
    return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

} // namespace

TEST(MyString, LengthLimitOnConstruction) {
    // The constructor takes 149999 characters at most. One more is refused as a whole, not cut,
    // and leaves an empty string with the default capacity of 10.
    const std::string ok(149999, 'a');
    const std::string too_long(150000, 'a');
    EXPECT_EQ(my_string(ok.c_str()).length(), 149999);
    my_string refused(too_long.c_str());
    EXPECT_EQ(refused.length(), 0);
    EXPECT_EQ(refused.capacity(), 10);
}

TEST(MyString, LengthLimitOnAssignmentAppendAndConcatenation) {
    const std::string t150000(150000, 'b');
    // Assignment allows one character more than the constructor: 150000 is stored, while 150001 is
    // refused and the target keeps its previous text.
    const std::string t150001(150001, 'c');
    my_string s("previous");
    s = t150000.c_str();
    EXPECT_EQ(s.length(), 150000);
    my_string t("previous");
    t = t150001.c_str();
    EXPECT_EQ(str(t), "previous");

    s += 'x'; // 150000 + 1 refused
    EXPECT_EQ(s.length(), 150000);

    const std::string t149999(149999, 'd');
    my_string u(t149999.c_str());
    // An append is all or nothing: 149999 + 2 = 150001 is over the limit, so neither character is
    // added, and the single character after it still fits.
    u += "xy";
    EXPECT_EQ(u.length(), 149999);
    u += 'x';
    EXPECT_EQ(u.length(), 150000);

    // 100000 + 50001 passes the limit by one. Unlike a refused append, which keeps the left text,
    // a refused concatenation yields an empty result.
    const std::string a(100000, 'e');
    const std::string b(50001, 'f');
    EXPECT_EQ((my_string(a.c_str()) + b.c_str()).length(), 0);
    EXPECT_EQ((my_string(a.c_str()) + my_string(std::string(50000, 'f').c_str())).length(), 150000);
}

TEST(MyString, CapacityRules) {
    my_string s;
    EXPECT_EQ(s.capacity(), 10);
    my_string t("abcdef");
    // Capacity is the length plus 2, here 6 + 2, and assignment never shrinks it in the steps
    // below.
    EXPECT_EQ(t.capacity(), 8);
    t = "abcdefghijkl"; // 12 characters need 14
    EXPECT_EQ(t.capacity(), 14);
    t = "ab"; // enough room already
    EXPECT_EQ(t.capacity(), 14);
    my_string one;
    one = std::string(8, 'a').c_str(); // capacity 10 holds 8 + 2
    EXPECT_EQ(one.capacity(), 10);
    one += 'b'; // 9 characters need 11: grows to 9 + 100
    EXPECT_EQ(one.capacity(), 109);
    my_string room(40);
    EXPECT_EQ(room.capacity(), 42);
    EXPECT_EQ(room.length(), 0);
    // Four digits would fit in the default 10, yet assigning a number brings the capacity to 22,
    // so it does not follow from the digit count.
    my_string n;
    n = 1234;
    EXPECT_EQ(str(n), "1234");
    EXPECT_EQ(n.capacity(), 22);
    // Concatenation has a floor of 10 and no reserve of 100: 3 characters need only 5 and get 10,
    // while 11 characters get exactly 13.
    EXPECT_EQ((my_string("ab") + "c").capacity(), 10);
    EXPECT_EQ((my_string("abcdef") + "ghijk").capacity(), 13);
}

TEST(MyString, SearchesReturnTheirDocumentedSentinels) {
    const my_string s("abcde");
    EXPECT_EQ(s.find_first_of('z'), -1);
    // A caller that tests this result against -1 would take a miss for a hit; the comparison has
    // to be with length().
    EXPECT_EQ(s.find_last_of('z'), 5); // the length, not -1
    EXPECT_EQ(s.find_last_of('c'), 2);
    EXPECT_EQ(s.find_first_of('c'), 2);
    // The second "ab" starts at 2, but the search reports 0, so despite the name the result is not
    // the last occurrence.
    EXPECT_EQ(my_string("abab").rfind(my_string("ab")), 0); // leftmost match
    EXPECT_EQ(s.rfind(my_string("")), -1);
    EXPECT_EQ(s.rfind(my_string("abcdef")), -1);
    EXPECT_EQ(s.contains(""), 0);
    EXPECT_EQ(s.contains("cd"), 1);
    EXPECT_EQ(s.contains("abcdef"), 0);
    EXPECT_EQ(s.contains('e'), 1);
}

TEST(MyString, ComparisonIsByteWise) {
    EXPECT_EQ(my_string("ab") < my_string("abc"), 1);
    EXPECT_EQ(my_string("B") < my_string("a"), 1);
    EXPECT_EQ(my_string("a") < my_string("B"), 0);
    EXPECT_EQ(my_string("x") == "x", 1);
    EXPECT_EQ(my_string("x") != "x", 0);
    // This operator returns a signed ordering, not a flag: zero for equal texts and negative when
    // the left one sorts first. Code that compares it with 1 would miss differences.
    EXPECT_LT(my_string("a") != "b", 0);
    // 0xE9 is 233 as an unsigned byte and sorts after 'z' (122). Where char is signed it is
    // negative, and a plain char comparison would reverse the order.
    const char high[] = {static_cast<char>(0xE9), 0};
    EXPECT_EQ(my_string("z") < my_string(high), 1); // bytes compare unsigned
}

TEST(MyString, EditingOperations) {
    struct Case {
        int pos, count;
        const char* expected;
    };
    // A count past the end is cut, so (2, 10) leaves "ab". A negative position, a count of zero
    // and a position equal to the length, 6, change nothing.
    const Case cases[] = {{2, 10, "ab"},    {1, 2, "adef"},   {-1, 2, "abcdef"},
                          {1, 0, "abcdef"}, {6, 1, "abcdef"}, {0, 6, ""}};
    for (const Case& c : cases) {
        my_string s("abcdef");
        s.remove(c.pos, c.count);
        EXPECT_EQ(str(s), c.expected) << "remove(" << c.pos << ", " << c.count << ")";
        EXPECT_EQ(s.length(), static_cast<int>(std::string(c.expected).size()));
    }
    my_string b(" a\tb c ");
    b.remove_blanks();
    EXPECT_EQ(str(b), "abc");
    my_string r("abc");
    r.reverse_string();
    EXPECT_EQ(str(r), "cba");
    // The hex escape ends at 'q' because that is no hex digit; a letter from a to f there would
    // become part of the escape. The byte 0xE9 stays as it is in both case conversions.
    my_string u("aZ\xE9q");
    u.to_upper();
    EXPECT_EQ(str(u), "AZ\xE9Q");
    u.to_lower();
    EXPECT_EQ(str(u), "az\xE9q");
}

TEST(MyString, ExtractSubStrWalksFields) {
    // Separators in front of a field are skipped, and the field is removed from the string while
    // the separator after it stays: ",,a,b" gives "a" and keeps ",b". The next call then skips
    // that comma.
    my_string s(",,a,b");
    EXPECT_EQ(str(s.extract_sub_str(',')), "a");
    EXPECT_EQ(str(s), ",b");
    EXPECT_EQ(str(s.extract_sub_str(',')), "b");
    EXPECT_EQ(str(s), "");
    EXPECT_EQ(str(s.extract_sub_str(',')), "");
    my_string t("  ab cd");
    EXPECT_EQ(str(t.extract_sub_str(' ')), "ab");
    EXPECT_EQ(str(t), " cd");
    // The split is at the first separator, so later ones stay in the value. Without a separator
    // the whole text comes back, which a caller cannot tell from a real value by the result alone.
    EXPECT_EQ(str(my_string("k=v=w").extract_after('=')), "v=w");
    EXPECT_EQ(str(my_string("kv").extract_after('=')), "kv");
    EXPECT_EQ(str(my_string("k=v").extract_before('=')), "k");
}

TEST(MyString, PathHelpers) {
    struct Case {
        const char* in;
        const char* without_path;
        const char* path;
        const char* without_extension;
    };
    // Both slash kinds end a folder, and the folder part keeps its last one. Only the last
    // extension goes, so "a.vxp.vxp" becomes "a.vxp", and the dot in "dir.d/proj" is no extension
    // because a slash follows it.
    const Case cases[] = {
        {"C:\\dir/sub\\proj.vxp", "proj.vxp", "C:\\dir/sub\\", "C:\\dir/sub\\proj"},
        {"proj.vxp", "proj.vxp", "", "proj"},
        {"res.vxp/proj.vxp", "proj.vxp", "res.vxp/", "res.vxp/proj"},
        {"a.vxp.vxp", "a.vxp.vxp", "", "a.vxp"},
        {"./proj.vxp", "proj.vxp", "./", "./proj"},
        {"dir.d/proj", "proj", "dir.d/", "dir.d/proj"},
        {"noext", "noext", "", "noext"},
    };
    for (const Case& c : cases) {
        my_string a(c.in), b(c.in), d(c.in);
        a.rm_path();
        b.extract_path();
        d.remove_extension();
        EXPECT_EQ(str(a), c.without_path) << c.in;
        EXPECT_EQ(str(b), c.path) << c.in;
        EXPECT_EQ(str(d), c.without_extension) << c.in;
        EXPECT_EQ(d.length(), static_cast<int>(std::string(c.without_extension).size()));
    }
    const std::string long_path = std::string(600, 'd') + "/" + std::string(600, 'f') + ".vxp";
    my_string lp(long_path.c_str());
    lp.remove_extension();
    // 600 + 1 + 600 characters remain once the four of ".vxp" are cut.
    EXPECT_EQ(lp.length(), 1201); // no fixed buffer limits the name

    my_string u("C:\\x/y");
    u.convert_to_underline();
    // The colon and the backslash are replaced one by one, which gives the two underscores in a
    // row.
    EXPECT_EQ(str(u), "C__x_y");
    EXPECT_EQ(str(my_string("a b").convert_blank_to_html_blank()), "a%20b");
    EXPECT_EQ(str(my_string("a b").convert_blank_to_underline()), "a_b");
    my_string sl("a\\b\\c");
    sl.convert_to_slash();
    EXPECT_EQ(str(sl), "a/b/c");
}

TEST(MyString, WordReaderEndsWordsAtBlanksAndTabsAndStopsAtLineEnd) {
    struct Case {
        const char* input;
        std::vector<std::string> words; // read one after the other up to the line end
    };
    const Case cases[] = {
        {"  ab c d\n", {"ab", "c", "d"}},
        // A tab ends a word as a blank does (tab-separated labels).
        {"\tab\tc \t d\n", {"ab", "c", "d"}},
        {"h1\th2\th3", {"h1", "h2", "h3"}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::vector<std::string> read;
        // The comma operator discards the state of the stream, so the loop ends on an empty word
        // alone. That covers the line end as well as the end of the input, as in the last case.
        for (my_string w; in >> w, !w.is_null();) {
            read.push_back(str(w));
        }
        EXPECT_EQ(read, c.words) << c.input;
        if (std::string(c.input).back() == '\n') {
            EXPECT_EQ(in.peek(), '\n') << c.input; // the line end stays for the caller
        }
    }
}

TEST(MyString, TokenAndDelimitedReadersKeepCarriageReturn) {
    std::istringstream a("  ab\r\nnext");
    my_string t;
    t.read_token(a);
    // Only the line feed ends the token; the carriage return counts as text. The next call skips
    // the line feed left in the stream and reads "next".
    EXPECT_EQ(str(t), "ab\r");
    t.read_token(a);
    EXPECT_EQ(str(t), "next");
    std::istringstream b("  ab\r\n");
    my_string d;
    d.read_to_delim(b, ',');
    // Leading blanks are kept here, unlike in read_token(), and the line feed ends the text
    // although no comma was found.
    EXPECT_EQ(str(d), "  ab\r");
    std::istringstream c("x y\tz");
    d.read_to_delim(c);
    EXPECT_EQ(str(d), "x");
    std::istringstream long_token(std::string(250, 't') + " rest");
    t.read_token(long_token);
    EXPECT_EQ(t.length(), 250);
    // The steps are 10, 110, 210 and 310: 210 is still too small for 250 characters.
    EXPECT_EQ(t.capacity(), 310); // grows by 100 from 10
}

TEST(MyString, QuotedTextReader) {
    std::istringstream a("x \"ab\" y\n");
    my_string q;
    EXPECT_EQ(q.GetNextQuota(a), 1);
    EXPECT_EQ(str(q), "ab");
    std::string rest;
    std::getline(a, rest);
    EXPECT_EQ(rest, " y");

    std::istringstream b("no quote here\nnext");
    my_string r;
    EXPECT_EQ(r.GetNextQuota(b), 0);
    std::getline(b, rest);
    EXPECT_EQ(rest, "next"); // the whole first line, LF included, is consumed

    std::istringstream c("\"\"");
    my_string e;
    EXPECT_EQ(e.GetNextQuota(c), 1);
    EXPECT_EQ(e.length(), 0);
    std::istringstream d("\"open\nmore\"");
    my_string f;
    EXPECT_EQ(f.GetNextQuota(d), 0);
    // A quote left open at the line end returns 0, yet the text read so far is kept, so the return
    // value has to be checked before the text is used.
    EXPECT_EQ(str(f), "open");
}

TEST(MyString, ReadLineKeepsCarriageReturnAndReadsAtEnd) {
    std::istringstream in("first\r\nsecond");
    my_string line;
    EXPECT_EQ(line.read_line(in), 1);
    EXPECT_EQ(str(line), "first\r");
    line.read_line(in);
    EXPECT_EQ(str(line), "second");
    line.read_line(in);
    EXPECT_EQ(str(line), "");
    // The last line has no line feed and is still read whole. It takes one more read to fail, and
    // that read clears the old text.
    EXPECT_TRUE(in.fail());
}

TEST(MyString, ReadLineReportsACutLine) {
    TempDir dir;
    const std::string log = dir.file("log.txt");
    E.init_log_file(log.c_str(), false);
    std::istringstream in(std::string(150005, 'q') + "\nnext\n");
    my_string line;
    line.read_line(in);
    E.CloseLog_file();
    EXPECT_EQ(line.length(), 149999);
    // With the fail state set, further reads from this stream fail until the state is cleared, so
    // "next" is not reached.
    EXPECT_TRUE(in.fail()); // as before, the rest of the line is left unread
    const std::string text = read_file(log);
    EXPECT_NE(text.find("#[ERROR # "), std::string::npos);
    EXPECT_NE(text.find("line of 150000 characters or more"), std::string::npos);

    // 149999 characters is the longest line that is read whole, and the stream stays usable after
    // it.
    std::istringstream fits(std::string(149999, 'q') + "\nnext\n");
    line.read_line(fits);
    EXPECT_EQ(line.length(), 149999);
    EXPECT_FALSE(fits.fail());
}

TEST(MyString, FreeCharArrayFunctions) {
    char buf[32];
    my_strcpy(buf, "proj.vxp.bak");
    // The cut is at the rightmost separator, which is dropped as well: "proj.vxp.bak" becomes
    // "proj.vxp".
    my_strtok_right(buf, '.');
    EXPECT_STREQ(buf, "proj.vxp");
    my_strcat(buf, ".res");
    EXPECT_STREQ(buf, "proj.vxp.res");
    my_strtok_right(buf, '#'); // absent: unchanged
    EXPECT_STREQ(buf, "proj.vxp.res");
}

TEST(MyString, SelfAssignmentAndSelfAppend) {
    my_string s("abc");
    const my_string& alias = s;
    s = alias;
    EXPECT_EQ(str(s), "abc");
    s += s;
    EXPECT_EQ(str(s), "abcabc");
    // The source pointer refers to the string's own buffer. An append that freed the buffer before
    // copying, or overwrote the terminator while still looking for it, would read bad memory here.
    s += s.c_str();
    EXPECT_EQ(str(s), "abcabcabcabc");
}
