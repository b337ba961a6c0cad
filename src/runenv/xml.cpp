/*
 * Builds the tags, anchors and escaped texts of the result document. Section tags close the
 * current data element on opening and start a new one on closing, and the header and XML anchor
 * writers do the same around their own output, so all of them expect a data element to be open.
 */
#include "runenv/xml.h"

#include <cstdio>
#include <sstream>

// Shared by all tags and read when open() is called, so setting it affects only tags composed
// afterwards.
my_string TXmlTag::time("not set yet");

TXmlTag VxlXmlTags::rootTag("Varnex");
TXmlTag VxlXmlTags::refTag("reference");
TXmlTag VxlXmlTags::dataTag("data");
TXmlTag VxlXmlTags::headerTag("header");

my_string js_escape(const my_string& text) {
    my_string out;
    const int n = text.length();
    for (int i = 0; i < n; ++i) {
        // Unsigned, because with a signed char the byte 0xE2 would be negative, miss the test
        // below and count as a control character under 0x20.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 (UTF-8 E2 80 A8/A9) end a line inside a script.
        if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips two bytes and the loop's own step the third, so the whole sequence is replaced
            // once.
            i += 2;
            continue;
        }
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '<':
            out += "\\x3C";
            break;
        case '>':
            out += "\\x3E";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char code[8];
                // Always two digits, as a script's \x escape requires: a tab becomes \x09. With
                // the final null that is 5 of the 8 bytes.
                std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
                out += code;
            } else {
                // Other UTF-8 sequences pass through here byte by byte, unchanged.
                out += static_cast<char>(c);
            }
            break;
        }
    }
    return out;
}

my_string TXmlTag::open() const {
    std::ostringstream composed;
    composed << "</data> <" << name;
    if (attribute_name.length() > 0 && attribute_value.length() > 0) {
        composed << " " << attribute_name << "=\"" << markup_attribute_escape(attribute_value)
                 << "\"";
    }
    composed << " time=\"" << markup_attribute_escape(time) << "\">";
    // Read back as one line: a line end in the name would cut the tag there.
    std::istringstream back(composed.str());
    my_string line;
    line.read_line(back);
    line += "\n";
    return line;
}

// Counterpart of open(): the data element closed there is started again here.
my_string TXmlTag::close() const {
    return my_string("</") + name + "> <data>\n";
}

// Unlike open() and close(), write() and end() leave the data element alone, which lets dataTag
// itself be written with them.
my_string TXmlTag::write() const {
    return my_string("<") + name + ">\n";
}

my_string TXmlTag::end() const {
    return my_string("</") + name + ">\n";
}

std::ostream& operator<<(std::ostream& os, const THeader& header) {
    os << "\n"
       << VxlXmlTags::dataTag.end() << "\n<header>\n"
       << markup_escape(header.text()) << "\n</header>\n"
       << VxlXmlTags::dataTag.write() << "\n";
    return os;
}

std::ostream& operator<<(std::ostream& os, const xml_anchor& anchor) {
    os << VxlXmlTags::dataTag.end() << "\n <A NAME=\"" << markup_attribute_escape(anchor.name())
       << "\"></A> \n"
       << VxlXmlTags::dataTag.write() << "\n";
    return os;
}

// HTML output has no data element to step out of, so the anchor stands alone.
std::ostream& operator<<(std::ostream& os, const html_anchor& anchor) {
    os << "<A NAME=\"" << markup_attribute_escape(anchor.name()) << "\"></A>\n";
    return os;
}
