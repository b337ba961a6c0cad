/*
 * Stores text in a vector of bytes with a recorded length and capacity, and parses lines, words
 * and whole numbers. Whole-text assignments pass through set_text, while the concatenation and
 * both stream readers append one character at a time through operator+=, so these two enforce the
 * length limit and grow the buffer. Edits keep a NUL at the recorded length, because the searches
 * and the removal rely on C string functions.
 */
#include "grouping/driver_string.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "grouping/driver_assert.h"

namespace grouping {

namespace {

// Must equal the initial value of cap_ in the class: the constructors that start with this buffer
// leave cap_ alone, and the growth tests trust it.
constexpr int DEFAULT_BUFFER = 10;

} // namespace

my_string::my_string() : buf_(DEFAULT_BUFFER, '\0') {}

my_string::my_string(const char* s) : buf_(DEFAULT_BUFFER, '\0') {
    GROUPING_ASSERT(s != nullptr, "my_string built from a null text");
    const size_t n = std::strlen(s);
    if (n >= static_cast<size_t>(MAX_STRING_LENGTH)) {
        return; // too long: the string stays empty
    }
    len_ = static_cast<int>(n);
    cap_ = len_ + 2;
    buf_.assign(static_cast<size_t>(cap_), '\0');
    std::memcpy(buf_.data(), s, n);
}

my_string::my_string(int room) {
    GROUPING_ASSERT(room >= 0, "my_string with a negative room");
    cap_ = room + 2;
    buf_.assign(static_cast<size_t>(cap_), '\0');
}

// The capacity is not copied: a short text stays in the default buffer even when the source had
// grown.
my_string::my_string(const my_string& other) : buf_(DEFAULT_BUFFER, '\0') {
    *this = other;
}

my_string& my_string::operator=(const my_string& other) {
    if (this != &other) {
        set_text(other.c_str(), other.len_);
    }
    return *this;
}

my_string& my_string::operator=(const char* s) {
    GROUPING_ASSERT(s != nullptr, "my_string assigned a null text");
    const size_t n = std::strlen(s);
    if (n <= static_cast<size_t>(MAX_STRING_LENGTH)) {
        set_text(s, static_cast<int>(n));
    }
    return *this;
}

void my_string::set_text(const char* s, int n) {
    if (n > MAX_STRING_LENGTH) {
        return;
    }
    // Two spare bytes are required beyond the text, so a 9-character text already outgrows the
    // default 10. The old buffer lives until the swap is over, so s may point into this string.
    if (n + 2 > cap_) {
        std::vector<char> fresh(static_cast<size_t>(n + 2), '\0');
        std::memcpy(fresh.data(), s, static_cast<size_t>(n));
        buf_.swap(fresh);
        cap_ = n + 2;
    } else {
        // The source may overlap the buffer, as when a string is assigned its own tail, so memcpy
        // would not do.
        std::memmove(buf_.data(), s, static_cast<size_t>(n));
    }
    len_ = n;
    buf_[static_cast<size_t>(n)] = '\0';
}

my_string& my_string::operator+=(char c) {
    const int new_len = len_ + 1;
    if (new_len > MAX_STRING_LENGTH) {
        return *this;
    }
    // With 8 characters and capacity 10, the ninth needs 11, so 20 bytes are allocated and 19
    // recorded.
    if (new_len + 2 > cap_) {
        std::vector<char> fresh(static_cast<size_t>(new_len + 11), '\0');
        std::memcpy(fresh.data(), buf_.data(), static_cast<size_t>(len_));
        buf_.swap(fresh);
        cap_ = new_len + step_;
    }
    buf_[static_cast<size_t>(len_)] = c;
    buf_[static_cast<size_t>(new_len)] = '\0';
    len_ = new_len;
    return *this;
}

my_string operator+(const my_string& a, const char* b) {
    GROUPING_ASSERT(b != nullptr, "my_string joined with a null text");
    const size_t n = std::strlen(b);
    if (static_cast<size_t>(a.length()) + n > static_cast<size_t>(MAX_STRING_LENGTH)) {
        return my_string();
    }
    my_string out(a);
    for (size_t k = 0; k < n; ++k) {
        out += b[k];
    }
    return out;
}

my_string& my_string::remove(int pos, int n) {
    if (n <= 0 || pos < 0 || pos > len_) {
        return *this;
    }
    char* text = buf_.data();
    if (pos + n < len_) {
        // The count includes the NUL: removing 2 from position 1 of "abcdef" moves 4 bytes and
        // leaves "adef".
        std::memmove(text + pos, text + pos + n, static_cast<size_t>(len_ - pos - n + 1));
    } else {
        text[pos] = '\0';
    }
    len_ = static_cast<int>(std::strlen(text));
    return *this;
}

// With a space as delimiter, "  ab cd" yields "ab" and leaves " cd". A string of delimiters alone
// yields an empty token and becomes empty.
my_string my_string::extract_sub_str(char delim) {
    int start = 0;
    while (start < len_ && buf_[static_cast<size_t>(start)] == delim) {
        ++start;
    }
    int end = start;
    while (end < len_ && buf_[static_cast<size_t>(end)] != delim) {
        ++end;
    }
    my_string token;
    token.set_text(buf_.data() + start, end - start);
    remove(0, end);
    return token;
}

bool my_string::contains(const char* s) const {
    GROUPING_ASSERT(s != nullptr, "my_string searched for a null text");
    const size_t n = std::strlen(s);
    if (n == 0 || n > static_cast<size_t>(len_)) {
        return false;
    }
    return std::strstr(buf_.data(), s) != nullptr;
}

bool my_string::contains(char c) const {
    // Only the recorded length is searched, so the terminating NUL is never found.
    return len_ > 0 && std::memchr(buf_.data(), c, static_cast<size_t>(len_)) != nullptr;
}

void my_string::remove_blanks() {
    int kept = 0;
    for (int k = 0; k < len_; ++k) {
        const char c = buf_[static_cast<size_t>(k)];
        if (c != ' ' && c != '\t') {
            // Compacts in place: kept never exceeds k, so no unread character is overwritten.
            buf_[static_cast<size_t>(kept++)] = c;
        }
    }
    len_ = kept;
    buf_[static_cast<size_t>(len_)] = '\0';
}

int my_string::read_line(std::istream& is) {
    len_ = 0;
    buf_[0] = '\0';
    using traits = std::istream::traits_type;
    traits::int_type c = is.get();
    // On a blank line ending in CR LF the carriage return is skipped here, and the line feed then
    // ends an empty line.
    while (c == ' ' || c == '\t' || c == '\r') {
        c = is.get();
    }
    // Past the length limit the appends do nothing, but reading goes on, so an overlong line is
    // cut and its rest does not become the next line.
    for (;; c = is.get()) {
        if (traits::eq_int_type(c, traits::eof())) {
            return 0;
        }
        if (c == '\n' || c == '\0' || c == 255) {
            return 1;
        }
        if (c == '\r' && is.peek() == '\n') {
            is.get();
            return 1;
        }
        *this += traits::to_char_type(c);
    }
}

std::istream& operator>>(std::istream& is, my_string& s) {
    s.len_ = 0;
    s.buf_[0] = '\0';
    using traits = std::istream::traits_type;
    while (is.peek() == ' ' || is.peek() == '\t') {
        is.get();
    }
    for (;;) {
        const traits::int_type c = is.peek();
        // A call that starts at a line feed returns an empty word without failing and does not
        // advance; the caller must consume the line feed.
        if (traits::eq_int_type(c, traits::eof()) || c == '\n') {
            break; // a line feed stays for the next read
        }
        is.get();
        if (c == ' ' || c == '\r') {
            break;
        }
        s += traits::to_char_type(c);
    }
    // A word ended by the end of the stream still counts as read; only an empty result there
    // fails.
    if (s.len_ == 0 && is.eof()) {
        is.setstate(std::ios::failbit); // nothing was left to read
    }
    return is;
}

std::ostream& operator<<(std::ostream& os, const my_string& s) {
    return os.write(s.c_str(), s.length());
}

bool readWholeNumber(const char* text, long long& value) {
    const char* digits = text + ((text[0] == '+' || text[0] == '-') ? 1 : 0);
    // strtoll alone would accept leading blanks and ignore trailing characters, so the form is
    // checked first. On either refusal value keeps its old content.
    if (digits[0] == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits)) {
        return false;
    }
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE) {
        return false;
    }
    value = v;
    return true;
}

} // namespace grouping
