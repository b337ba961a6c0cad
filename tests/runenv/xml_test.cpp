/*
 * Compares the markup made by the tag, header and anchor classes and by the escape functions with
 * exact strings. Plain results stand inside a data element, so a section, header or XML anchor
 * first closes it and opens it again afterwards. Section tags also carry TXmlTag::time, a value
 * shared by the whole program, which is why the fixture saves and restores it around each test.
 */
#include "runenv/xml.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Keeps the process-wide time attribute as the test found it.
class XmlMarkup : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = TXmlTag::time; }
    void TearDown() override { TXmlTag::time = saved_; }

  private:
    my_string saved_;
};

template <typename T> std::string printed(const T& item) {
    std::ostringstream out;
    out << item;
    return out.str();
}

} // namespace

// Holds in any order of the tests as long as each one that sets the time uses the fixture, which
// puts the old value back.
TEST_F(XmlMarkup, TimeAttributeIsNotSetYetAtProgramStart) {
    EXPECT_STREQ(TXmlTag::time.c_str(), "not set yet");
    EXPECT_STREQ(TXmlTag("run").open().c_str(), "</data> <run time=\"not set yet\">\n");
}

// These tags come from write() and end() and carry no time attribute, unlike the ones that open()
// makes.
TEST_F(XmlMarkup, FixedTagsOfTheDocument) {
    EXPECT_STREQ(VxlXmlTags::rootTag.write().c_str(), "<Varnex>\n");
    EXPECT_STREQ(VxlXmlTags::rootTag.end().c_str(), "</Varnex>\n");
    EXPECT_STREQ(VxlXmlTags::refTag.write().c_str(), "<reference>\n");
    EXPECT_STREQ(VxlXmlTags::dataTag.write().c_str(), "<data>\n");
    EXPECT_STREQ(VxlXmlTags::dataTag.end().c_str(), "</data>\n");
    EXPECT_STREQ(VxlXmlTags::headerTag.end().c_str(), "</header>\n");
}

TEST_F(XmlMarkup, SectionTagsWithAndWithoutAttribute) {
    TXmlTag::time = "12/12/26 at 04:13:01";
    struct Case {
        const char* name;
        const char* attribute;
        const char* value;
        const char* open;
        const char* close;
    };
    // An attribute needs both its name and its value. A line end in a value becomes a character
    // reference, because an XML parser would turn a bare one into a blank.
    const Case cases[] = {
        {"exactTestPopLabels", "", "",
         "</data> <exactTestPopLabels time=\"12/12/26 at 04:13:01\">\n",
         "</exactTestPopLabels> <data>\n"},
        // An attribute name without a value writes no attribute, and the
        // other way round.
        {"amova", "name", "", "</data> <amova time=\"12/12/26 at 04:13:01\">\n",
         "</amova> <data>\n"},
        {"amova", "", "Pop 1", "</data> <amova time=\"12/12/26 at 04:13:01\">\n",
         "</amova> <data>\n"},
        {"sample", "name", "Pop 1",
         "</data> <sample name=\"Pop 1\" time=\"12/12/26 at 04:13:01\">\n", "</sample> <data>\n"},
        // A name from the project cannot end the attribute nor open a tag.
        {"sample", "name", "A&B \"x\" <y> 'z'",
         "</data> <sample name=\"A&amp;B &quot;x&quot; &lt;y&gt; &#39;z&#39;\" "
         "time=\"12/12/26 at 04:13:01\">\n",
         "</sample> <data>\n"},
        {"sample", "name", "two\nlines",
         "</data> <sample name=\"two&#10;lines\" time=\"12/12/26 at 04:13:01\">\n",
         "</sample> <data>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.attribute + " / " + c.value);
        const TXmlTag tag(c.name, c.attribute, c.value);
        EXPECT_STREQ(tag.open().c_str(), c.open);
        EXPECT_STREQ(tag.close().c_str(), c.close);
    }
}

TEST_F(XmlMarkup, LineEndInsideTheNameCutsTheOpeningTag) {
    TXmlTag::time = "t";
    EXPECT_STREQ(TXmlTag("ab\ncd").open().c_str(), "</data> <ab\n");
}

TEST_F(XmlMarkup, HeaderBlockClosesAndReopensTheDataElement) {
    EXPECT_EQ(printed(THeader("Varnex results")),
              "\n</data>\n\n<header>\nVarnex results\n</header>\n<data>\n\n");
    EXPECT_EQ(printed(THeader("a<b & c")),
              "\n</data>\n\n<header>\na&lt;b &amp; c\n</header>\n<data>\n\n");
}

TEST_F(XmlMarkup, Anchors) {
    EXPECT_EQ(printed(xml_anchor("12_12_26at04_13_01amova")),
              "</data>\n\n <A NAME=\"12_12_26at04_13_01amova\"></A> \n<data>\n\n");
    // The HTML form has no data element to close, so the anchor stands alone.
    EXPECT_EQ(printed(html_anchor("12_12_26at04_13_01amova")),
              "<A NAME=\"12_12_26at04_13_01amova\"></A>\n");
    EXPECT_EQ(printed(html_anchor("x\"><script>")), "<A NAME=\"x&quot;&gt;&lt;script&gt;\"></A>\n");
}

TEST(MarkupEscapes, TextAttributeAndScriptForms) {
    struct Case {
        const char* in;
        const char* text;
        // Differs from the text form in tab, CR and LF, which become character references here
        // since an XML parser would read them as blanks.
        const char* attribute;
        // For a quoted JavaScript string: backslashes and quotes get a backslash, and '<' is
        // escaped so that a closing script tag in the data cannot end the script element. Accented
        // letters keep their UTF-8 bytes, but U+2028 and U+2029, which older engines take for line
        // ends, are escaped.
        const char* script;
    };
    // The numeric references give the code point, not the bytes: C3 A9 holds 3 x 64 + 41 = 233,
    // and E2 80 A8 is U+2028, 8232 in decimal.
    const Case cases[] = {
        {"Pop 1 (Geneva)", "Pop 1 (Geneva)", "Pop 1 (Geneva)", "Pop 1 (Geneva)"},
        {"", "", "", ""},
        {"a&b", "a&amp;b", "a&amp;b", "a&b"},
        {"say \"hi\"", "say &quot;hi&quot;", "say &quot;hi&quot;", "say \\\"hi\\\""},
        {"O'Hara", "O&#39;Hara", "O&#39;Hara", "O\\'Hara"},
        {"</script>", "&lt;/script&gt;", "&lt;/script&gt;", "\\x3C/script\\x3E"},
        {"C:\\data\\x", "C:\\data\\x", "C:\\data\\x", "C:\\\\data\\\\x"},
        {"a\tb\r\nc", "a\tb\r\nc", "a&#9;b&#13;&#10;c", "a\\x09b\\r\\nc"},
        {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x&#8232;y&#8233;z", "x&#8232;y&#8233;z",
         "x\\u2028y\\u2029z"},
        // Letters beyond ASCII: references in markup, which a tree-menu name
        // is before its script escape.
        {"\xC3\xA9t\xC3\xA9", "&#233;t&#233;", "&#233;t&#233;", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(markup_escape(c.in).c_str(), c.text);
        EXPECT_STREQ(markup_attribute_escape(c.in).c_str(), c.attribute);
        EXPECT_STREQ(js_escape(c.in).c_str(), c.script);
    }
}
