#include "foundation/keyvalue.h"

#include <cfloat>
#include <cstdlib>
#include <ostream>

#include "runenv/errors.h"

namespace {

constexpr int kMissingEqualSign = 188;
constexpr int kBadValue = 190;

void log_line(int line_number, const char* text_before, const char* keyword,
              const char* text_after) {
    if (_AOS_ != nullptr) {
        *_AOS_ << "\tProject file, Line #" << line_number << " : " << text_before << keyword
               << text_after << "\n";
    }
}

} // namespace

int checkForPresenceOfEqualSign(const my_string& line, const char* keyword, int line_number) {
    const int pos = line.find_first_of('=');
    if (pos < 0) {
        E.error(WARNING, "checkForPresenceOfEqualSign(...)", kMissingEqualSign);
        log_line(line_number, "Missing equal sign after keyword '", keyword, "'");
        return 0;
    }
    return pos;
}

void clearLineAfterPoundSign(my_string& line) {
    const int n = line.length();
    for (int i = 0; i < n; ++i) {
        const char c = line[i];
        // A quote opens a quoted text at the start of the line or after '=', a
        // blank or a tab; an apostrophe inside a word (Bob's) is plain text.
        const bool opens_text =
            i == 0 || line[i - 1] == '=' || line[i - 1] == ' ' || line[i - 1] == '\t';
        if ((c == '"' || c == '\'') && opens_text) {
            int close = -1;
            for (int j = i + 1; j < n; ++j) {
                if (line[j] == c) {
                    close = j;
                    break;
                }
            }
            // A quote that is not closed on the line is an ordinary character.
            if (close >= 0) {
                i = close;
            }
            continue;
        }
        if (c == '#') {
            line.remove(i, n - i);
            return;
        }
    }
}

int getQuotedString(const my_string& line, my_string& result, const char* keyword,
                    int line_number) {
    result = line.extract_after('=');
    char quote;
    if (result.contains('"')) {
        quote = '"';
    } else if (result.contains('\'')) {
        quote = '\'';
    } else {
        E.error(WARNING, "readStringContent(...)", kBadValue);
        log_line(line_number, "No open quote after keyword '", keyword, "'");
        return 0;
    }
    result = line.extract_after(quote);
    const int close = result.find_first_of(quote);
    if (close >= 0) {
        result.remove(close, result.length() - close);
        return 1;
    }
    E.error(WARNING, "readStringContent(...)", kBadValue);
    log_line(line_number, "Opened quote not closed after keyword '", keyword,
             "'. Unable to assign value to key...");
    return 0;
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
        E.error(WARNING, "readStringContent(...)", kBadValue);
        log_line(line_number, "Bad value after keyword '", keyword, "'");
        return 0;
    }
    return 1;
}
