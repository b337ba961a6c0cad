#include "foundation/markup_text.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace {

// A string stream marked as markup, as the result document's stream is.
struct MarkupStream {
    MarkupStream() { set_markup_stream(out, true); }
    std::ostringstream out;
};

} // namespace

TEST(MarkupText, LettersBeyondAsciiBecomeCharacterReferences) {
    // Code points worked out from the UTF-8 bytes by hand: C3 B4 is
    // 110 00011, 10 110100 -> 0xF4 = 244; F0 9F 90 9F is U+1F41F = 128031.
    struct Case {
        const char* in;
        const char* text;
    };
    const Case cases[] = {
        {"C\xC3\xB4te d'Azur", "C&#244;te d&#39;Azur"},
        {"\xC3\x86r\xC3\xB8", "&#198;r&#248;"},
        {"\xE2\x82\xAC 5", "&#8364; 5"},
        {"\xF0\x9F\x90\x9F", "&#128031;"},
        // Bytes that are no UTF-8 sequence: each is read as an ISO-8859-1
        // character (a project file written in Latin-1).
        {"C\xF4te", "C&#244;te"},
        {"end \xC3", "end &#195;"},
        {"\xC0\xAF", "&#192;&#175;"},                     // an overlong '/'
        {"\xED\xA0\x80", "&#237;&#160;&#128;"},           // a surrogate
        {"\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;"}, // beyond U+10FFFF
        // Characters that XML does not allow at all.
        {"a\x01z", "a&#65533;z"},
        {"\xEF\xBF\xBE", "&#65533;"},
        {"Bay & Delta <b>", "Bay &amp; Delta &lt;b&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(markup_escape(c.in).c_str(), c.text);
        EXPECT_STREQ(markup_attribute_escape(c.in).c_str(), c.text);
    }
}

TEST(MarkupText, StreamsAreMarkedOneByOne) {
    std::ostringstream plain;
    MarkupStream doc;
    EXPECT_FALSE(is_markup_stream(plain));
    EXPECT_TRUE(is_markup_stream(doc.out));
    set_markup_stream(doc.out, false);
    EXPECT_FALSE(is_markup_stream(doc.out));
}

TEST(MarkupText, NameIsEscapedOnlyOnAMarkupStream) {
    struct Case {
        const char* name;
        int width; // 0: no field width
        bool left; // left-adjusted field
        const char* plain;
        const char* markup;
    };
    // Widths count what a reader sees: "N&lt;5" shows 3 characters, so a
    // field of 8 gets 5 blanks; "Côte" shows 4 (5 bytes) in the document and
    // takes 5 of the field in a plain file, as any text does there.
    const Case cases[] = {
        {"Bay & Delta", 0, false, "Bay & Delta", "Bay &amp; Delta"},
        {"N<5", 8, false, "     N<5", "     N&lt;5"},
        {"N<5", 8, true, "N<5     ", "N&lt;5     "},
        {"C\xC3\xB4te", 6, false, " C\xC3\xB4te", "  C&#244;te"},
        {"a'b\"", 2, false, "a'b\"", "a&#39;b&quot;"},
        {"", 3, false, "   ", "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(c.width));
        std::ostringstream plain;
        MarkupStream doc;
        for (std::ostream* os :
             {static_cast<std::ostream*>(&plain), static_cast<std::ostream*>(&doc.out)}) {
            if (c.left) {
                *os << std::left;
            }
            *os << std::setw(c.width) << as_text(my_string(c.name)) << '|' << std::setw(3) << 7;
        }
        EXPECT_EQ(plain.str(), std::string(c.plain) + "|" + (c.left ? "7  " : "  7"));
        EXPECT_EQ(doc.out.str(), std::string(c.markup) + "|" + (c.left ? "7  " : "  7"));
    }
}

TEST(MarkupText, FillCharacterOfTheStreamPadsTheName) {
    MarkupStream doc;
    doc.out << std::setfill('.') << std::setw(6) << as_text("x&y") << std::setw(4)
            << as_text(std::string("<"));
    EXPECT_EQ(doc.out.str(), "...x&amp;y...&lt;");
}
