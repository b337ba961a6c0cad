// Markup shared by every writer of the result document: XML section tags and
// the fixed tags of the document, the result header block, named anchors, and
// the escapes that make a plain name safe in markup (foundation/markup_text.h,
// with the as_text helper of the writers) or in a script string.
// These types only build or write text; they own their texts and no streams.
#pragma once

#include <ostream>

#include "foundation/cstring.h"
#include "foundation/markup_text.h"
#include "runenv/output_switch.h"

// Text made safe inside a single- or double-quoted JavaScript string literal:
// backslash, both quotes, line ends (and the two Unicode line separators),
// other control characters, '<' and '>' become escapes (\\, \", \', \n, \r,
// \u2028, \xHH, \x3C, \x3E), so the text can neither end the literal nor the
// script element around it.
my_string js_escape(const my_string& text);

// An XML section element of the result document: a name and an optional
// attribute. Its texts close the current data element before the section and
// open a new one after it.
class TXmlTag {
  public:
    TXmlTag() = default;
    explicit TXmlTag(const my_string& tag_name) : name(tag_name) {}
    TXmlTag(const my_string& tag_name, const my_string& attribute, const my_string& value)
        : name(tag_name), attribute_name(attribute), attribute_value(value) {}

    // "</data> <name attr="value" time="...">" and a line end; the attribute
    // only when both its name and its value are non-empty.
    my_string open() const;
    // "</name> <data>" and a line end.
    my_string close() const;
    // "<name>" and a line end.
    my_string write() const;
    // "</name>" and a line end.
    my_string end() const;

    my_string name;
    my_string attribute_name;
    my_string attribute_value;

    // Time attribute of every opening section tag; the project run sets it to
    // the start time of the run ("not set yet" until then).
    static my_string time;
};

// The fixed tags of the result document.
class VxlXmlTags {
  public:
    static TXmlTag rootTag;   // "Varnex"
    static TXmlTag refTag;    // "reference"
    static TXmlTag dataTag;   // "data"
    static TXmlTag headerTag; // "header"
};

// The header block of the result document ("Varnex results").
class THeader {
  public:
    explicit THeader(const char* text) : text_(text) {}
    const my_string& text() const { return text_; }

  private:
    my_string text_;
};

// A named anchor in an XML result document (between data elements).
class xml_anchor {
  public:
    explicit xml_anchor(const my_string& anchor_name) : name_(anchor_name) {}
    const my_string& name() const { return name_; }

  private:
    my_string name_;
};

// A named anchor in an HTML result document.
class html_anchor {
  public:
    explicit html_anchor(const my_string& anchor_name) : name_(anchor_name) {}
    const my_string& name() const { return name_; }

  private:
    my_string name_;
};

std::ostream& operator<<(std::ostream& os, const THeader& header);
std::ostream& operator<<(std::ostream& os, const xml_anchor& anchor);
std::ostream& operator<<(std::ostream& os, const html_anchor& anchor);

// An element of the result document: its opening tag now, its closing tag
// when the block ends, each followed by a line end; nothing in an HTML
// document.
class XmlBlock {
  public:
    XmlBlock(std::ostream& out, const char* name) : out_(out), tag_(my_string(name)) {
        if (xmlOutput) {
            out_ << tag_.open() << "\n";
        }
    }
    XmlBlock(const XmlBlock&) = delete;
    XmlBlock& operator=(const XmlBlock&) = delete;
    ~XmlBlock() {
        if (xmlOutput) {
            out_ << tag_.close() << "\n";
        }
    }

  private:
    std::ostream& out_;
    TXmlTag tag_;
};
