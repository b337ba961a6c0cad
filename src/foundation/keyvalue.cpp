#include "foundation/keyvalue.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"

namespace {

constexpr MessageCode kMissingEqualSign = MessageCode::MISSING_SIGN_IN_KEYWORD_DEFINITION;
// The place of every value reader's report: one name for the readers of
// quoted strings and values alike.
constexpr const char* kReadValuePlace = "readStringContent(...)";
constexpr MessageCode kBadValue = MessageCode::BAD_VALUE_ASSIGNED_TO_KEYWORD_IN_PROJECT_FILE;

// The refusal kept for standard error: the detail of the first refusal of a
// line since the project's reading began.
std::string& kept_refusal() {
    static std::string detail;
    return detail;
}

void log_line(int line_number, const char* text_before, const char* keyword,
              const char* text_after) {
    engine_log() << "\tProject file, Line #" << line_number << " : " << text_before << keyword
                 << text_after << "\n";
}

} // namespace

my_string keyword_name(const my_string& line) {
    my_string name = line.extract_before('=');
    name.to_upper();
    return name;
}

bool is_header_line(const my_string& line, const char* upper_header) {
    int i = 0;
    while (i < line.length() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    if (i == line.length() || line[i] != '[') {
        return false;
    }
    my_string upper(line);
    upper.to_upper();
    return upper.contains(upper_header) != 0;
}

bool is_unknown_subsection_header(const my_string& line) {
    // The headers as the project reader tests them: a bracketed text that the
    // header line holds, or a keyword of its name part.
    static constexpr const char* kBracketed[] = {"[PROFILE]", "[DATA]", "[SAMPLES]", "[STRUCTURE]",
                                                 "[MANTEL]"};
    static constexpr const char* kKeywords[] = {"HAPLOTYPEDEFINITION", "DISTANCEMATRIX"};
    int i = 0;
    while (i < line.length() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    if (i + 1 >= line.length() || line[i] != '[' || line[i + 1] != '[') {
        return false;
    }
    for (const char* header : kBracketed) {
        if (is_header_line(line, header)) {
            return false;
        }
    }
    const my_string name = keyword_name(line);
    for (const char* keyword : kKeywords) {
        if (name.contains(keyword) != 0) {
            return false;
        }
    }
    return true;
}

void report_unknown_subsection_header(const char* place, const my_string& line, int line_number) {
    std::string header(line.c_str());
    const size_t first = header.find_first_not_of(" \t");
    const size_t last = header.find_last_not_of(" \t");
    header = first == std::string::npos ? "" : header.substr(first, last - first + 1);
    const std::string detail =
        "Project file, Line #" + std::to_string(line_number) + " : the header \"" + header +
        "\" names no section of a project file ([[HaplotypeDefinition]], [[DistanceMatrix]], "
        "[[Samples]], [[Structure]] or [[Mantel]]): it is passed over, and the lines after it "
        "are read as if it were not there";
    E.report(WARNING, place, MessageCode::UNABLE_TO_READ_SUBSECTION_ID, my_string(detail.c_str()));
}

int checkForPresenceOfEqualSign(const my_string& line, const char* keyword, int line_number) {
    const int pos = line.find_first_of('=');
    if (pos < 0) {
        E.report(WARNING, "checkForPresenceOfEqualSign(...)", kMissingEqualSign);
        log_line(line_number, "Missing equal sign after keyword '", keyword, "'");
        return 0;
    }
    return pos;
}

namespace {

// True when a quote at `i` of `text` opens a quoted text: at the start of
// the line, after '=', an opening brace or a comma, after white space or a
// character of no width (unseen_length), or right after a quoted text that
// closed there (`after_text`: names pasted together). After a letter or
// another visible character it is plain text (an apostrophe inside a word,
// as in Bob's).
bool quote_opens_text(const char* text, size_t i, bool after_text) {
    if (i == 0 || after_text) {
        return true;
    }
    const char before = text[i - 1];
    if (before == '=' || before == '{' || before == ',') {
        return true;
    }
    for (size_t length = 1; length <= 4 && length <= i; ++length) {
        const std::string last(text + i - length, length);
        if (unseen_length(last, 0) == length) {
            return true;
        }
    }
    return false;
}

// The first position of the n characters of `text` that stands outside
// every quoted text and at which `found(i)` holds; n when there is none. A
// quoted text opens with a double or single quote (quote_opens_text) and is
// closed on the line: a quote that is not closed is an ordinary character.
// The one rule of the quoted texts of a line, by which the comment and the
// word EXTERN are found.
template <class Found> size_t first_outside_quotes(const char* text, size_t n, Found found) {
    bool after_text = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if ((c == '"' || c == '\'') && quote_opens_text(text, i, after_text)) {
            size_t close = i + 1;
            while (close < n && text[close] != c) {
                ++close;
            }
            if (close < n) {
                i = close;
                after_text = true;
                continue;
            }
        }
        after_text = false;
        if (found(i)) {
            return i;
        }
    }
    return n;
}

// True when the word EXTERN, in any case, stands alone at `at` of `line`:
// no letter, digit or underscore touches it on either side.
bool extern_word_starts(const std::string& line, size_t at) {
    constexpr const char* kWord = "EXTERN";
    constexpr size_t kLength = 6;
    const auto in_word = [](char c) {
        return char_is_alnum(static_cast<unsigned char>(c)) || c == '_';
    };
    if (line.size() - at < kLength || (at > 0 && in_word(line[at - 1])) ||
        (at + kLength < line.size() && in_word(line[at + kLength]))) {
        return false;
    }
    for (size_t k = 0; k < kLength; ++k) {
        if (char_upper(line[at + k]) != kWord[k]) {
            return false;
        }
    }
    return true;
}

} // namespace

size_t find_comment_start(const char* text, size_t n) {
    return first_outside_quotes(text, n, [text](size_t i) { return text[i] == '#'; });
}

void clearLineAfterPoundSign(my_string& line) {
    const size_t n = static_cast<size_t>(line.length());
    const size_t start = find_comment_start(line.c_str(), n);
    if (start < n) {
        line.remove(static_cast<int>(start), static_cast<int>(n - start));
    }
}

namespace {

// The value in quotes that opens `text` (what follows an '=' or the word
// EXTERN): between its first pair of double quotes, else of single quotes.
// `result` as quoted_value leaves it.
QuotedValue quoted_text(const my_string& text, my_string& result) {
    result = text;
    char quote;
    if (result.contains('"')) {
        quote = '"';
    } else if (result.contains('\'')) {
        quote = '\'';
    } else {
        return QuotedValue::NO_OPENING_QUOTE;
    }
    result = result.extract_after(quote);
    const int close = result.find_first_of(quote);
    if (close >= 0) {
        result.remove(close, result.length() - close);
        return QuotedValue::QUOTED;
    }
    return QuotedValue::NO_CLOSING_QUOTE;
}

// The report of a value that is not closed in quotes (`kind`); 1 for a
// value in quotes, else 0 after the report.
int reported_quoted(QuotedValue kind, const char* keyword, int line_number) {
    switch (kind) {
    case QuotedValue::QUOTED:
        return 1;
    case QuotedValue::NO_OPENING_QUOTE:
        E.report(WARNING, kReadValuePlace, kBadValue);
        log_line(line_number, "No open quote after keyword '", keyword, "'");
        return 0;
    case QuotedValue::NO_CLOSING_QUOTE:
        break;
    }
    E.report(WARNING, kReadValuePlace, kBadValue);
    log_line(line_number, "Opened quote not closed after keyword '", keyword,
             "'. Unable to assign value to key...");
    return 0;
}

} // namespace

QuotedValue quoted_value(const my_string& line, my_string& result) {
    // The value opens at the first quote after the '=', not at a quote that
    // stands in the keyword before it.
    return quoted_text(line.extract_after('='), result);
}

int getQuotedString(const my_string& line, my_string& result, const char* keyword,
                    int line_number) {
    return reported_quoted(quoted_value(line, result), keyword, line_number);
}

std::size_t extern_word_at(const std::string& line) {
    const size_t at = first_outside_quotes(
        line.c_str(), line.size(), [&line](size_t i) { return extern_word_starts(line, i); });
    return at < line.size() ? at : std::string::npos;
}

QuotedValue external_file_name(const my_string& line, my_string& name) {
    const std::string text(line.c_str());
    const std::size_t word = extern_word_at(text);
    if (word == std::string::npos) {
        name = "";
        return QuotedValue::NO_OPENING_QUOTE;
    }
    return quoted_text(my_string(text.substr(word + 6).c_str()), name);
}

int getExternalFileName(const my_string& line, my_string& name, const char* keyword,
                        int line_number) {
    return reported_quoted(external_file_name(line, name), keyword, line_number);
}

int getUnQuotedString(const my_string& line, my_string& result, const char* /*keyword*/,
                      int /*line_number*/) {
    result = line.extract_after('=');
    return 1;
}

int getValue(const my_string& line, double& result, const char* keyword, int line_number) {
    const my_string text = line.extract_after('=');
    char* end = nullptr;
    result = std::strtod(text.c_str(), &end);
    if (result > DBL_MAX || *end != '\0') {
        E.report(WARNING, kReadValuePlace, kBadValue);
        log_line(line_number, "Bad value after keyword '", keyword, "'");
        return 0;
    }
    return 1;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::size_t character_length(const std::string& text, std::size_t at) {
    unsigned code = 0;
    const int length =
        utf8_sequence(text.c_str(), static_cast<int>(text.size()), static_cast<int>(at), code);
    return length > 0 ? static_cast<std::size_t>(length) : 1;
}

std::size_t white_space_length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return char_is_space(lead) ? 1 : 0;
    }
    unsigned code = 0;
    const int length =
        utf8_sequence(text.c_str(), static_cast<int>(text.size()), static_cast<int>(at), code);
    if (length == 0) {
        return lead == 0xA0 ? 1 : 0;
    }
    const bool space = code == 0x85 || code == 0xA0 || code == 0x1680 ||
                       (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
                       code == 0x202F || code == 0x205F || code == 0x3000;
    return space ? static_cast<std::size_t>(length) : 0;
}

std::size_t zero_width_length(const std::string& text, std::size_t at) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
        return 0;
    }
    unsigned code = 0;
    const int length =
        utf8_sequence(text.c_str(), static_cast<int>(text.size()), static_cast<int>(at), code);
    const bool zero_width =
        length > 0 && ((code >= 0x200B && code <= 0x200F) || code == 0x2060 || code == 0xFEFF);
    return zero_width ? static_cast<std::size_t>(length) : 0;
}

std::size_t unseen_length(const std::string& text, std::size_t at) {
    const size_t space = white_space_length(text, at);
    return space > 0 ? space : zero_width_length(text, at);
}

std::string trimmed_white_space(const std::string& text) {
    size_t first = text.size();
    size_t end = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t space = unseen_length(text, at);
        if (space > 0) {
            at += space;
            continue;
        }
        first = std::min(first, at);
        at += character_length(text, at);
        end = at;
    }
    return first < end ? text.substr(first, end - first) : "";
}

std::string without_zero_width(const std::string& text) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t length = character_length(text, at);
        if (zero_width_length(text, at) == 0) {
            kept += text.substr(at, length);
        }
        at += length;
    }
    return kept;
}

std::string unseen_character_name(const std::string& text, std::size_t at) {
    unsigned code = 0;
    if (utf8_sequence(text.c_str(), static_cast<int>(text.size()), static_cast<int>(at), code) ==
        0) {
        code = static_cast<unsigned char>(text[at]);
    }
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", code);
    const char* what = code == 0x0B     ? "a vertical tab"
                       : code == 0x0C   ? "a form feed"
                       : code == 0xA0   ? "a no-break space"
                       : code == 0x200B ? "a zero-width space"
                       : code == 0x200C ? "a zero-width non-joiner"
                       : code == 0x200D ? "a zero-width joiner"
                       : code == 0x200E ? "a left-to-right mark"
                       : code == 0x200F ? "a right-to-left mark"
                       : code == 0x2060 ? "a word joiner"
                       : code == 0xFEFF ? "a zero-width no-break space"
                                        : "a space";
    return std::string(what) + " (" + number + ")";
}

std::string first_zero_width_name(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += character_length(text, at)) {
        if (zero_width_length(text, at) > 0) {
            return unseen_character_name(text, at);
        }
    }
    return "";
}

std::string quoted_value_fix(const my_string& line, const char* keyword) {
    my_string inner;
    const QuotedValue kind = quoted_value(line, inner);
    const std::string given = trimmed(line.c_str());
    // Without an opening quote the value is the text after the '='; without
    // a closing one, the text after the opening quote.
    const std::string value = trimmed(inner.c_str());
    if (value.empty()) {
        return given + " gives no text in quotes: write " + keyword +
               "=\"...\" with the text between the double quotes";
    }
    return given +
           (kind == QuotedValue::NO_CLOSING_QUOTE ? " gives a text without its closing quote"
                                                  : " gives a text without quotes") +
           ": write " + keyword + "=\"" + value + "\"";
}

std::string number_value_fix(const my_string& line, const char* what, const char* example) {
    return trimmed(line.c_str()) + " gives no number: write " + what +
           " alone after the equal sign, as in " + example;
}

std::string with_single_blanks(const std::string& text) {
    std::string written;
    for (char c : text) {
        c = c == '\r' || c == '\t' ? ' ' : c;
        if (c != ' ' || (!written.empty() && written.back() != ' ')) {
            written += c;
        }
    }
    while (!written.empty() && written.back() == ' ') {
        written.pop_back();
    }
    return written;
}

bool is_keyword_line(const std::string& text) {
    const size_t equal = text.find('=');
    if (equal == std::string::npos) {
        return false;
    }
    const std::string keyword = trimmed_white_space(text.substr(0, equal));
    return !keyword.empty() && std::all_of(keyword.begin(), keyword.end(), [](char c) {
        return char_is_alnum(static_cast<unsigned char>(c));
    });
}

bool is_header_text(const my_string& text) {
    const std::string seen = trimmed_white_space(text.c_str());
    return !seen.empty() && seen.front() == '[';
}

namespace {

// Where the keyword entry that follows a value ending at `end` (npos: at the
// end of the line) begins: after the white space, when a keyword entry
// stands there; else npos.
size_t entry_after_value(const std::string& line, size_t end) {
    const size_t next = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
    return next != std::string::npos && is_keyword_line(line.substr(next)) ? next
                                                                           : std::string::npos;
}

} // namespace

size_t next_entry_at(const std::string& line, size_t at, bool quoted) {
    const size_t equal = line.find('=', at);
    const size_t value =
        equal == std::string::npos ? equal : line.find_first_not_of(kBlanks, equal + 1);
    if (value == std::string::npos) {
        return std::string::npos;
    }
    size_t end = std::string::npos;
    if (!quoted) {
        end = line.find_first_of(kBlanks, value);
    } else if (line[value] == '"' || line[value] == '\'') {
        const size_t close = line.find(line[value], value + 1);
        end = close == std::string::npos ? close : close + 1;
    }
    return entry_after_value(line, end);
}

size_t next_keyword_entry(const std::string& line, size_t at) {
    const size_t equal = line.find('=', at);
    const size_t value =
        equal == std::string::npos ? equal : line.find_first_not_of(kBlanks, equal + 1);
    if (value != std::string::npos && line[value] == '{') {
        // A list between braces that closes on its line is one value, as a
        // text in quotes is; one that does not runs to the end of the line.
        const size_t close = line.find('}', value);
        return entry_after_value(line, close == std::string::npos ? close : close + 1);
    }
    const bool quoted = value != std::string::npos && (line[value] == '"' || line[value] == '\'');
    return next_entry_at(line, at, quoted);
}

std::vector<my_string> keyword_entries(const my_string& line) {
    const std::string text(line.c_str());
    std::vector<my_string> entries;
    for (size_t at = text.find_first_not_of(kBlanks);;) {
        const size_t next = at == std::string::npos ? at : next_keyword_entry(text, at);
        entries.push_back(entry_text(text, at == std::string::npos ? 0 : at, next));
        if (next == std::string::npos) {
            return entries;
        }
        at = next;
    }
}

my_string entry_text(const std::string& line, size_t at, size_t next) {
    return my_string(
        trimmed(line.substr(at, next == std::string::npos ? next : next - at)).c_str());
}

void refuse_project_line(const char* place, MessageCode code, int line_number,
                         const std::string& why) {
    refuse_file_line(place, code, "Project file", line_number, why);
}

void refuse_file_line(const char* place, MessageCode code, const std::string& file, int line_number,
                      const std::string& why) {
    const std::string detail = file + ", Line #" + std::to_string(line_number) + " : " + why;
    if (kept_refusal().empty()) {
        kept_refusal() = detail;
    }
    E.report(ERROR, place, code, my_string(detail.c_str()));
}

const std::string& project_line_refusal() {
    return kept_refusal();
}

void forget_project_line_refusal() {
    kept_refusal().clear();
}
