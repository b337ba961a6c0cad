// Text of the user's (names and titles from a project file) on its way into
// a stream that may hold markup: the escapes that make a plain text safe as
// XML/HTML text or attribute value, the mark that tells a markup stream from
// a plain one, and as_text, through which every writer puts such text out.
// Nothing here owns a stream; the mark lives in the stream's own storage.
#pragma once

#include <ios>
#include <ostream>
#include <string>

#include "foundation/cstring.h"

// Plain text made safe as XML/HTML text or as a quoted attribute value:
// & < > " ' become character references. The attribute form also turns tab,
// line feed and carriage return into references, so that a value survives on
// one line. Every character beyond ASCII becomes a numeric character
// reference, so the text reads the same whatever encoding the document
// declares (the XML result document declares ISO-8859-1): a well-formed UTF-8
// sequence gives its code point, any other byte from 0x80 up is read as an
// ISO-8859-1 character. A control character that XML does not allow becomes
// U+FFFD. A plain ASCII text without these characters comes out unchanged.
my_string markup_escape(const my_string& text);
my_string markup_attribute_escape(const my_string& text);

// The code point of the well-formed UTF-8 sequence that begins at text[i] of
// the n bytes of `text`, and its length in bytes; a length of 0 when the
// bytes there form none (a stray byte, a cut or overlong sequence, a
// surrogate, beyond U+10FFFF), as a byte of ISO-8859-1 is.
int utf8_sequence(const char* text, int n, int i, unsigned& code);

// A stream that holds markup is marked as such: the result document's stream
// is marked when it becomes the result stream of the run settings, so that
// the writers, which also write the same text to plain files, can tell.
void set_markup_stream(std::ios_base& stream, bool markup);
[[nodiscard]] bool is_markup_stream(std::ios_base& stream);

// Text of the user's (a sample, group, structure, haplotype, allele or
// individual name, a project or list title) on its way to a stream: the one
// way every writer puts such text into the result document. On a markup
// stream it is written escaped (markup_escape), and a field width set on the
// stream (std::setw, left or right) counts the characters a reader sees, so
// tables stay aligned; on any other stream (batch summary files, side files,
// the log, a project file) it is written unchanged, exactly as the text
// itself would be.
//     doc << std::setw(12) << as_text(sample->sample_name);
class as_text {
  public:
    explicit as_text(const my_string& text) : text_(text.c_str()) {}
    explicit as_text(const char* text) : text_(text != nullptr ? text : "") {}
    explicit as_text(const std::string& text) : text_(text) {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

std::ostream& operator<<(std::ostream& os, const as_text& text);
