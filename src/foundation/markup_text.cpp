/*
 * Turns plain text into markup-safe text in one pass, and chooses between raw and escaped output
 * by a flag stored in the stream itself. Both public escape functions and the stream operator run
 * through escape_markup, which gives each byte from 0x80 up to utf8_sequence and writes the result
 * as a decimal reference. The operator escapes only on a stream that set_markup_stream has marked
 * beforehand.
 */
#include "foundation/markup_text.h"

#include <cstdio>

namespace {

constexpr unsigned kReplacementCharacter = 0xFFFD;

} // namespace

// The lead byte supplies the top bits and each later byte adds six: E2 82 AC gives 0x2, 0x82, then
// 0x20AC. On a return of 0, `code` may hold a partial value, so test the length first.
int utf8_sequence(const char* text, int n, int i, unsigned& code) {
    const auto byte = [&](int k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    int length = 0;
    unsigned low = 0x80; // bounds of the second byte, narrowed for some leads
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
        // be a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > n) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned next = byte(i + k);
        if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu)) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    return length;
}

namespace {

void append_reference(my_string& out, unsigned code) {
    // Room for the longest 32-bit value: ten digits, three marks and the closing null make 14.
    char reference[16];
    std::snprintf(reference, sizeof reference, "&#%u;", code);
    out += reference;
}

// The text escaped for markup (see markup_escape); `shown` receives the
// number of characters a reader of the document sees.
my_string escape_markup(const my_string& text, bool attribute, int* shown = nullptr) {
    my_string out;
    int characters = 0;
    for (int i = 0; i < text.length(); ++i, ++characters) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            unsigned code = 0;
            const int length = utf8_sequence(text.c_str(), text.length(), i, code);
            if (length == 0) {
                code = c; // not UTF-8: the byte as an ISO-8859-1 character
            } else {
                // The loop's own increment steps over the last byte, so a whole sequence counts as
                // one shown character.
                i += length - 1;
            }
            // U+FFFE and U+FFFF are no characters of XML.
            append_reference(out, code == 0xFFFE || code == 0xFFFF ? kReplacementCharacter : code);
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            out += attribute ? "&#13;" : "\r";
            break;
        default:
            if (c < 0x20) {
                append_reference(out, kReplacementCharacter);
            } else {
                out += static_cast<char>(c);
            }
            break;
        }
    }
    if (shown != nullptr) {
        *shown = characters;
    }
    return out;
}

// The slot of the stream's markup mark (0 on every stream until set).
int markup_slot() {
    // Allocated once, so that setting and testing the mark use the same index on every stream.
    static const int slot = std::ios_base::xalloc();
    return slot;
}

} // namespace

my_string markup_escape(const my_string& text) {
    return escape_markup(text, false);
}

my_string markup_attribute_escape(const my_string& text) {
    return escape_markup(text, true);
}

void set_markup_stream(std::ios_base& stream, bool markup) {
    stream.iword(markup_slot()) = markup ? 1 : 0;
}

bool is_markup_stream(std::ios_base& stream) {
    return stream.iword(markup_slot()) != 0;
}

std::ostream& operator<<(std::ostream& os, const as_text& text) {
    if (!is_markup_stream(os)) {
        return os << text.text();
    }
    int shown = 0;
    const my_string escaped = escape_markup(my_string(text.text().c_str()), false, &shown);
    // Reading the width also clears it, otherwise the stream would pad by the escaped length.
    // "A&B" in a field of 5 shows 3 characters and gets 2 fills, though 7 are written.
    const std::streamsize width = os.width(0);
    const std::string padding(width > shown ? static_cast<std::size_t>(width - shown) : 0u,
                              os.fill());
    const bool left = (os.flags() & std::ios_base::adjustfield) == std::ios_base::left;
    if (!left) {
        os << padding;
    }
    os << escaped.c_str();
    if (left) {
        os << padding;
    }
    return os;
}
