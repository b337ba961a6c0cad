#include "runenv/references.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "runenv/output_switch.h"
#include "support/output_mode.h"
#include "support/tempdir.h"

namespace {

// A citation whose text is written out here by hand, so that the output
// checks compare against a text that does not come from the table code.
const char* const KNOWN_KEY = "D_test_1989";
const std::string KNOWN_TEXT =
    "Neutrality test based on the number of segregating sites and the mean pairwise "
    "difference (D statistic). Genetics 123: 585-595 (1989).";

// Runs `write` on a result document opened for reading and writing, as the
// analyses get it, and returns what ended up in the file.
std::string written(const std::function<void(std::fstream&)>& write) {
    TempDir dir;
    const std::string path = dir.file("result.xml");
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::trunc);
        EXPECT_TRUE(out.is_open());
        write(out);
    }
    return read_file(path);
}

} // namespace

TEST(References, SingleCitation) {
    struct Case {
        bool xml;
        std::string key;
        std::string expected;
    };
    const Case cases[] = {
        {true, KNOWN_KEY,
         "Reference: </data>\n<Reference>" + KNOWN_TEXT + "</Reference>\n<data>\n"},
        {false, KNOWN_KEY, "Reference: <i>" + KNOWN_TEXT + "</i>\n"},
        // An unknown key is written with an empty text, not reported.
        {true, "no_such_key", "Reference: </data>\n<Reference></Reference>\n<data>\n"},
        {false, "no_such_key", "Reference: <i></i>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.xml ? "XML " : "HTML ") + c.key);
        OutputMode mode(c.xml);
        EXPECT_EQ(written([&](std::fstream& out) { References r(out, c.key.c_str()); }),
                  c.expected);
    }
}

TEST(References, XmlListClosesDataBeforeAndReopensAfter) {
    OutputMode mode(true);
    const std::string got = written([](std::fstream& out) {
        out << "<data>\ntext before\n";
        References(out, KNOWN_KEY, 0);
        References(out, "no_such_key", 1);
        References(out, KNOWN_KEY, 1);
        References(out, KNOWN_KEY, 2);
        out << "text after\n</data>\n";
    });
    const std::string entry = "<Reference>" + KNOWN_TEXT + "</Reference>\n";
    EXPECT_EQ(got, "<data>\ntext before\n</data>\n" + entry + "<Reference></Reference>\n" + entry +
                       entry + "<data>\ntext after\n</data>\n");
}

TEST(References, XmlListOfTwo) {
    OutputMode mode(true);
    const std::string got = written([](std::fstream& out) {
        References(out, KNOWN_KEY, 0);
        References(out, KNOWN_KEY, 2);
    });
    const std::string entry = "<Reference>" + KNOWN_TEXT + "</Reference>\n";
    EXPECT_EQ(got, "</data>\n" + entry + entry + "<data>\n");
}

TEST(References, XmlOtherModesWriteNothing) {
    OutputMode mode(true);
    for (int m : {3, -1, 100}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(written([&](std::fstream& out) { References r(out, KNOWN_KEY, m); }), "");
    }
}

TEST(References, HtmlListIgnoresMode) {
    OutputMode mode(false);
    const std::string line = "           <i>" + KNOWN_TEXT + "</i>\n";
    for (int m : {0, 1, 2, 3}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(written([&](std::fstream& out) { References r(out, KNOWN_KEY, m); }), line);
    }
    EXPECT_EQ(written([](std::fstream& out) { References r(out, "no_such_key", 1); }),
              "           <i></i>\n");
}

TEST(References, LookupIsExact) {
    EXPECT_EQ(std::string(References::get_reference(KNOWN_KEY).c_str()), KNOWN_TEXT);
    const char* const misses[] = {
        "d_test_1989", "D_TEST_1989", "D_test_198", "D_test_1989 ", " D_test_1989", "",
        "AMOVA_1992x", "amova_1992",
    };
    for (const char* key : misses) {
        SCOPED_TRACE(key);
        EXPECT_EQ(References::get_reference(key).length(), 0);
    }
}

TEST(References, TableKeysAndTexts) {
    const int n = References::number_of_citations();
    ASSERT_GT(n, 0);
    std::set<std::string> keys;
    const std::regex year_in_text(R"(\(((19|20)[0-9]{2})\)\.$)");
    const std::regex year_in_key(R"(_((19|20)[0-9]{2})$)");
    for (int i = 0; i < n; ++i) {
        const std::string key = References::citation_key(i);
        const std::string text = References::citation_text(i);
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key";
        EXPECT_GE(key.size(), 4u);
        EXPECT_LE(key.size(), 45u);
        for (char ch : key) {
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(ch)));
        }
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '.');
        // The year closes the text in parentheses and agrees with the key's.
        std::smatch text_year;
        std::smatch key_year;
        ASSERT_TRUE(std::regex_search(text, text_year, year_in_text));
        ASSERT_TRUE(std::regex_search(key, key_year, year_in_key));
        EXPECT_EQ(text_year[1].str(), key_year[1].str());
        // Texts go verbatim into XML elements.
        EXPECT_EQ(text.find_first_of("<>&\""), std::string::npos);
        // The table's text is what the lookup gives.
        EXPECT_EQ(std::string(References::get_reference(key.c_str()).c_str()), text);
    }
}

// The header lists the keys of every analysis family for the writers of the
// analyses; each key listed there must be in the table, and every key of the
// table must be listed.
TEST(References, HeaderListMatchesTable) {
    // The data folder is tests/data of the source tree.
    const std::filesystem::path source_root =
        std::filesystem::path(VARNEX_TEST_DATA_DIR).parent_path().parent_path();
    const std::string header = read_file((source_root / "src/runenv/references.h").string());
    ASSERT_FALSE(header.empty());
    std::set<std::string> listed;
    const std::regex comment_line(R"(^//(.*)$)", std::regex::multiline);
    const std::regex key_token(R"([A-Za-z][A-Za-z0-9_]*_(19|20)[0-9]{2}\b)");
    for (auto line = std::sregex_iterator(header.begin(), header.end(), comment_line);
         line != std::sregex_iterator(); ++line) {
        const std::string text = (*line)[1].str();
        for (auto tok = std::sregex_iterator(text.begin(), text.end(), key_token);
             tok != std::sregex_iterator(); ++tok) {
            listed.insert(tok->str());
        }
    }
    std::set<std::string> table;
    for (int i = 0; i < References::number_of_citations(); ++i) {
        table.insert(References::citation_key(i));
    }
    for (const std::string& key : listed) {
        EXPECT_TRUE(table.count(key)) << key << " is listed but not in the table";
    }
    for (const std::string& key : table) {
        EXPECT_TRUE(listed.count(key)) << key << " is in the table but not listed";
    }
}
