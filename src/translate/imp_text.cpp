/*
 * Cleans and measures foreign text byte by byte, with no locale and no state kept between calls.
 * The functions that return text build a new string and leave the caller's alone; only the
 * line-end cut works in place. Replacements swap one byte for one "_", so lengths hold except
 * where blanks are trimmed or an empty token is filled.
 */
#include "translate/imp_text.h"

#include <string_view>

namespace imp_text {

namespace {
constexpr std::string_view kProjectSyntax = "[]{}\"'=#";
// What a data line of the project cannot hold besides blanks.
constexpr std::string_view kDataLineEnds = "#}";
} // namespace

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trim_blanks(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && is_blank(text[first])) {
        ++first;
    }
    while (last > first && is_blank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::string remove_blanks(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (!is_blank(c)) {
            kept += c;
        }
    }
    return kept;
}

// Keeps every byte position, so the writers can search the result and cut the match out of the
// original text at the same offset.
std::string upper_case(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::vector<std::string> split_fields(const std::string& text, const char* separators) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = text.find_first_not_of(separators, pos);
        if (start == std::string::npos) {
            return fields;
        }
        pos = text.find_first_of(separators, start);
        // With no separator left, pos is npos: substr takes the rest, and the next search from
        // npos finds nothing and ends the loop.
        fields.push_back(text.substr(start, pos == std::string::npos ? pos : pos - start));
    }
}

bool holds_project_syntax(const std::string& text) {
    return text.find_first_of(kProjectSyntax) != std::string::npos;
}

bool cut_in_data_line(const std::string& text) {
    return text.find_first_of(kDataLineEnds) != std::string::npos;
}

std::string quoted_text(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        if (c == '"') {
            c = '_';
        }
    }
    return safe;
}

std::string data_token(const std::string& text) {
    // Trimming comes first, or outer blanks would turn into "_" too: " a b# " gives "a_b_".
    std::string token = trim_blanks(text);
    for (char& c : token) {
        if (is_blank(c) || kDataLineEnds.find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return token.empty() ? std::string("_") : token;
}

namespace {

bool continues_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t character_count(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A continuation byte at the very start still counts, as whole_characters also takes the
        // first byte whatever it is.
        if (i == 0 || !continues_character(text[i])) {
            ++count;
        }
    }
    return count;
}

std::string whole_characters(const std::string& text, std::size_t bytes, std::size_t characters) {
    std::size_t end = 0;
    std::size_t count = 0;
    while (end < text.size() && count < characters) {
        std::size_t next = end + 1;
        while (next < text.size() && continues_character(text[next])) {
            ++next;
        }
        // A character that would pass the byte limit is dropped whole: "aé" takes three bytes, so
        // a limit of 2 gives "a".
        if (next > bytes) {
            break;
        }
        end = next;
        ++count;
    }
    return text.substr(0, end);
}

std::string file_name_part(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        // Works per byte, so "é" becomes "__"; different texts can give the same name.
        if (!kept) {
            c = '_';
        }
    }
    return safe;
}

void strip_line_end(std::string& line) {
    // back() needs a non-empty line, so that test stands first.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

} // namespace imp_text
