// my_string: storage rules, searches, stream readers and path helpers.
#include "foundation/cstring.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "foundation/charclass.h"
#include "foundation/errors.h"

namespace {

constexpr int kDefaultCapacity = 10;
constexpr int kLineBufferSize = MY_STRING_MAX_LENGTH; // holds 149999 characters + NUL

// The buffer has at least one byte and starts as an empty text; the caller owns it and frees it
// with delete[].
char* new_buffer(int capacity) {
    char* b = new char[capacity > 0 ? capacity : 1];
    b[0] = '\0';
    return b;
}

// Tests against the whole capacity, not just the text, since a replaced buffer is freed as a
// whole.
bool overlaps(const char* s, const char* buf, int cap) {
    return s >= buf && s < buf + cap;
}

// Hands the n characters at s to `put`, through a copy of its own when they lie
// in the string's own buffer (which `put` may free or overwrite).
template <class Put>
void through_safe_copy(const char* s, size_t n, const char* buf, int cap, Put put) {
    if (overlaps(s, buf, cap)) {
        const std::string copy(s, n);
        put(copy.data(), static_cast<int>(n));
    } else {
        put(s, static_cast<int>(n));
    }
}

} // namespace

my_string::my_string() : buf_(new_buffer(kDefaultCapacity)), len_(0), cap_(kDefaultCapacity) {}

// Null gives an empty string, and so does a text of MY_STRING_MAX_LENGTH characters or more: it is
// dropped whole, not cut.
my_string::my_string(const char* s) {
    const size_t n = s == nullptr ? 0 : std::strlen(s);
    if (n >= static_cast<size_t>(MY_STRING_MAX_LENGTH)) {
        buf_ = new_buffer(kDefaultCapacity);
        len_ = 0;
        cap_ = kDefaultCapacity;
        return;
    }
    len_ = static_cast<int>(n);
    // Two bytes beyond the text is the slack that set_text and append_text test for, so "abc" gets
    // a capacity of 5 and can later take any other three characters without a new buffer.
    cap_ = len_ + 2;
    buf_ = new_buffer(cap_);
    if (len_ > 0) {
        std::memcpy(buf_, s, n);
    }
    buf_[len_] = '\0';
}

// The members must form a valid empty string first, because set_text reads cap_ and may free buf_.
my_string::my_string(const my_string& other)
    : buf_(new_buffer(kDefaultCapacity)), len_(0), cap_(kDefaultCapacity) {
    set_text(other.buf_, other.len_);
}

my_string::my_string(const char& c)
    : buf_(new_buffer(kDefaultCapacity)), len_(1), cap_(kDefaultCapacity) {
    buf_[0] = c;
    buf_[1] = '\0';
}

// Reserves space without giving the string any length: room 8 gives capacity 10 and length 0. A
// negative room counts as 0.
my_string::my_string(int room) {
    if (room < 0) {
        room = 0;
    }
    cap_ = room + 2;
    buf_ = new_buffer(cap_);
    len_ = 0;
}

my_string::~my_string() {
    delete[] buf_;
}

// Takes exactly n bytes, so s needs no NUL of its own. A length above the limit leaves the old
// text in place, and the capacity never shrinks here.
void my_string::set_text(const char* s, int n) {
    if (n > MY_STRING_MAX_LENGTH) {
        return;
    }
    // A capacity of 10 takes up to 8 characters in place; 9 characters need 11 bytes and so a new
    // buffer.
    if (cap_ >= n + 2) {
        std::memmove(buf_, s, static_cast<size_t>(n));
    } else {
        char* fresh = new_buffer(n + 2);
        std::memcpy(fresh, s, static_cast<size_t>(n));
        delete[] buf_;
        buf_ = fresh;
        cap_ = n + 2;
    }
    len_ = n;
    buf_[len_] = '\0';
}

// Appends all n bytes or, when the sum would pass the limit, none of them.
void my_string::append_text(const char* s, int n) {
    if (len_ + n > MY_STRING_MAX_LENGTH) {
        return;
    }
    const int total = len_ + n;
    if (cap_ >= total + 2) {
        // Appending a string to itself works here: with length 3, bytes 0 to 2 are copied to 3 to
        // 5 and the NUL is written at 6 only afterwards.
        std::memmove(buf_ + len_, s, static_cast<size_t>(n));
    } else {
        char* fresh = new_buffer(total + 2);
        std::memcpy(fresh, buf_, static_cast<size_t>(len_));
        std::memcpy(fresh + len_, s, static_cast<size_t>(n)); // s may lie in the old buffer
        delete[] buf_;
        buf_ = fresh;
        cap_ = total + 2;
    }
    len_ = total;
    buf_[len_] = '\0';
}

// The caller must have checked the length limit, as operator+= does. Growth goes by step_ to spare
// reallocations: from capacity 10, the 9th character moves the text to 109 bytes, and the next
// move comes only with the 108th.
void my_string::append_char_unchecked(char c) {
    const int total = len_ + 1;
    if (cap_ < total + 2) {
        char* fresh = new_buffer(total + step_);
        std::memcpy(fresh, buf_, static_cast<size_t>(len_));
        delete[] buf_;
        buf_ = fresh;
        cap_ = total + step_;
    }
    buf_[len_] = c;
    len_ = total;
    buf_[len_] = '\0';
}

my_string& my_string::operator=(const my_string& other) {
    if (this != &other) {
        set_text(other.buf_, other.len_);
    }
    return *this;
}

// Null empties the string, while a text above the limit leaves it unchanged.
my_string& my_string::operator=(const char* s) {
    if (s == nullptr) {
        set_text("", 0);
        return *this;
    }
    // The length is checked as size_t before it is narrowed to the int that set_text takes.
    const size_t n = std::strlen(s);
    if (n > static_cast<size_t>(MY_STRING_MAX_LENGTH)) {
        return *this;
    }
    through_safe_copy(s, n, buf_, cap_, [this](const char* t, int m) { set_text(t, m); });
    return *this;
}

my_string& my_string::operator=(const char& c) {
    if (cap_ <= 3) {
        delete[] buf_;
        buf_ = new_buffer(12);
        cap_ = 12;
    }
    buf_[0] = c;
    buf_[1] = '\0';
    len_ = 1;
    return *this;
}

my_string& my_string::operator=(int value) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    if (cap_ < 20) {
        delete[] buf_;
        buf_ = new_buffer(22);
        cap_ = 22;
    }
    // The extra byte copies the NUL that snprintf wrote.
    std::memcpy(buf_, text, static_cast<size_t>(n) + 1);
    len_ = n;
    return *this;
}

my_string& my_string::operator=(double value) {
    // This first call only measures, because "%f" has no small upper bound: 1e300 takes 308
    // characters and so a buffer of 310, while 1.5 takes 8 and the minimum of 42 applies.
    const int n = std::snprintf(nullptr, 0, "%f", value);
    const int need = n + 2 > 42 ? n + 2 : 42;
    if (cap_ < 40 || cap_ < n + 2) {
        delete[] buf_;
        buf_ = new_buffer(need);
        cap_ = need;
    }
    std::snprintf(buf_, static_cast<size_t>(cap_), "%f", value);
    len_ = n;
    return *this;
}

// Makes room for m characters and keeps the text. A request not above the present length is
// ignored; otherwise the capacity becomes exactly m + 2, whatever it was.
void my_string::extendSize(const int& m) {
    if (m > len_) {
        char* fresh = new_buffer(m + 2);
        std::memcpy(fresh, buf_, static_cast<size_t>(len_) + 1);
        delete[] buf_;
        buf_ = fresh;
        cap_ = m + 2;
    }
}

my_string& my_string::operator+=(const my_string& other) {
    append_text(other.buf_, other.len_);
    return *this;
}

my_string& my_string::operator+=(const char* s) {
    if (s == nullptr) {
        return *this;
    }
    const size_t n = std::strlen(s);
    // Adding as size_t keeps a very long s from overflowing the int sum before the limit is
    // checked.
    if (static_cast<size_t>(len_) + n > static_cast<size_t>(MY_STRING_MAX_LENGTH)) {
        return *this;
    }
    through_safe_copy(s, n, buf_, cap_, [this](const char* t, int m) { append_text(t, m); });
    return *this;
}

my_string& my_string::operator+=(char c) {
    if (len_ + 1 > MY_STRING_MAX_LENGTH) {
        return *this;
    }
    append_char_unchecked(c);
    return *this;
}

// The comparison stops at the first NUL and does not look at len_; the other comparisons below
// work the same way.
int my_string::operator==(const my_string& other) const {
    return std::strcmp(buf_, other.buf_) == 0 ? 1 : 0;
}
int my_string::operator==(const char* s) const {
    return std::strcmp(buf_, s == nullptr ? "" : s) == 0 ? 1 : 0;
}
int my_string::operator!=(const my_string& other) const {
    return std::strcmp(buf_, other.buf_);
}
int my_string::operator!=(const char* s) const {
    return std::strcmp(buf_, s == nullptr ? "" : s);
}
// Orders by byte value, not by alphabet: "B" comes before "a".
int my_string::operator<(const my_string& other) const {
    return std::strcmp(buf_, other.buf_) < 0 ? 1 : 0;
}

int my_string::find_first_of(const char& c) const {
    for (int i = 0; i < len_; ++i) {
        if (buf_[i] == c) {
            return i;
        }
    }
    return -1;
}

// A negative start searches from the beginning; a start at or past the end finds nothing.
int my_string::find_first_of(const char& c, int start) const {
    if (start > len_) {
        return -1;
    }
    for (int i = start < 0 ? 0 : start; i < len_; ++i) {
        if (buf_[i] == c) {
            return i;
        }
    }
    return -1;
}

// Absence must be tested against length(), not -1: in "a.b.c" a search for '.' gives 3 and one for
// 'x' gives 5.
int my_string::find_last_of(const char& c) const {
    for (int i = len_ - 1; i >= 0; --i) {
        if (buf_[i] == c) {
            return i;
        }
    }
    return len_;
}

int my_string::contains(char c) const {
    return find_first_of(c) >= 0 ? 1 : 0;
}

// A null or empty s counts as not contained.
int my_string::contains(const char* s) const {
    if (s == nullptr) {
        return 0;
    }
    const int n = static_cast<int>(std::strlen(s));
    if (n == 0 || n > len_) {
        return 0;
    }
    for (int i = 0; i + n <= len_; ++i) {
        if (std::memcmp(buf_ + i, s, static_cast<size_t>(n)) == 0) {
            return 1;
        }
    }
    return 0;
}

// Scans from the left, so "ab" in "abab" gives 0; an empty s gives -1.
int my_string::rfind(const my_string& s) const {
    const int n = s.len_;
    if (n == 0 || n > len_) {
        return -1;
    }
    for (int i = 0; i + n <= len_; ++i) {
        if (std::memcmp(buf_ + i, s.buf_, static_cast<size_t>(n)) == 0) {
            return i;
        }
    }
    return -1;
}

// Takes the next field out of the string, skipping separators before it. With ';', ";;a;b" returns
// "a" and leaves ";b"; the next call returns "b" and leaves an empty string. A string of
// separators alone returns an empty field and is emptied.
my_string my_string::extract_sub_str(char sep) {
    int start = 0;
    while (start < len_ && buf_[start] == sep) {
        ++start;
    }
    int end = start;
    while (end < len_ && buf_[end] != sep) {
        ++end;
    }
    // The field must be copied out before the memmove below overwrites it.
    const std::string field(buf_ + start, static_cast<size_t>(end - start));
    // Keep the separator that ended the field (if any) as the first character.
    const int rest = len_ - end;
    std::memmove(buf_, buf_ + end, static_cast<size_t>(rest));
    len_ = rest;
    buf_[len_] = '\0';
    return my_string(field.c_str());
}

// Splits at the first c, so "a=b=c" gives "b=c" here and "a" from extract_before. Without c both
// return the whole string.
my_string my_string::extract_after(char c) const {
    const int p = find_first_of(c);
    if (p < 0) {
        return *this;
    }
    return my_string(buf_ + p + 1);
}

my_string my_string::extract_before(char c) const {
    const int p = find_first_of(c);
    if (p < 0) {
        return *this;
    }
    const std::string head(buf_, static_cast<size_t>(p));
    return my_string(head.c_str());
}

// Starts again from a small buffer, skips blanks, tabs and line ends, and consumes the character
// that ends the token. A carriage return is not an end and stays in the token. At the end of the
// input the string is empty.
void my_string::read_token(std::istream& is) {
    delete[] buf_;
    buf_ = new_buffer(kDefaultCapacity);
    cap_ = kDefaultCapacity;
    len_ = 0;
    int c = is.get();
    while (c == ' ' || c == '\t' || c == '\n') {
        c = is.get();
    }
    if (c == std::char_traits<char>::eof()) {
        return;
    }
    // Returned to the stream so that the loop below handles the first character like the others.
    is.putback(static_cast<char>(c));
    for (;;) {
        c = is.get();
        if (c == std::char_traits<char>::eof() || c == ' ' || c == '\t' || c == '\n') {
            return;
        }
        // One byte stays free for the NUL: a capacity of 10 holds 9 characters, and the tenth
        // grows it to 110.
        if (len_ >= cap_ - 1) {
            char* fresh = new_buffer(cap_ + step_);
            std::memcpy(fresh, buf_, static_cast<size_t>(len_));
            delete[] buf_;
            buf_ = fresh;
            cap_ += step_;
        }
        buf_[len_++] = static_cast<char>(c);
        buf_[len_] = '\0';
    }
}

std::istream& operator>>(std::istream& is, my_string& s) {
    (void)s.read_word(is);
    return is;
}

// At the end of the input the word read so far is kept, although the stream has failed by then.
int my_string::read_word(std::istream& is) {
    set_text("", 0);
    const int eof = std::char_traits<char>::eof();
    int c = is.get();
    while (c == ' ' || c == '\t') {
        c = is.get();
    }
    for (;;) {
        if (c == eof) {
            return eof;
        }
        if (c == '\n') {
            // The line end stays in the stream, so the caller must consume it: another call would
            // stop there at once with an empty word.
            is.putback('\n');
            return c;
        }
        // c is still an int here, which keeps the byte 0xFF (255) apart from the negative EOF.
        if (c == kWordEndByte || c == '\r' || c == ' ' || c == '\t') {
            return c;
        }
        *this += static_cast<char>(c); // stops growing at the length limit
        c = is.get();
    }
}

// Reads characters into the string until the byte kWordEndByte, a line end,
// a NUL or a character of `stops` (consumed, not stored), or the end of the
// input; gives the character it stopped at, or EOF.
int my_string::read_until(std::istream& is, const char* stops) {
    set_text("", 0);
    const int eof = std::char_traits<char>::eof();
    if (is.fail()) {
        return eof;
    }
    for (;;) {
        const int c = is.get();
        if (c == eof) {
            return eof;
        }
        const char ch = static_cast<char>(c);
        // The cast is needed where char is signed: the byte 0xFF would be -1 there and never equal
        // kWordEndByte.
        if (static_cast<unsigned char>(ch) == kWordEndByte || ch == '\n' || ch == '\0' ||
            std::strchr(stops, ch) != nullptr) {
            return c;
        }
        *this += ch;
    }
}

// Leading delimiters are not skipped, so empty fields survive: "a;;b" read with ';' gives "a", ""
// and "b".
int my_string::read_to_delim(std::istream& is, char delim) {
    const char stops[2] = {delim, '\0'};
    return read_until(is, stops);
}

int my_string::read_to_delim(std::istream& is) {
    return read_until(is, " \t");
}

// Returns 1 in every case, so the caller must test the stream for the end of the input. The line
// end is consumed but not stored; a carriage return before it stays.
int my_string::read_line(std::istream& is) {
    // One buffer serves all strings and keeps this large block off the stack; calls must not run
    // at the same time.
    static std::unique_ptr<char[]> line(new char[kLineBufferSize]);
    line[0] = '\0';
    set_text("", 0);
    if (is.fail()) {
        return 1;
    }
    is.getline(line.get(), kLineBufferSize);
    const std::streamsize got = is.gcount();
    // getline fails without reaching the end of the input when the buffer fills before a line end.
    // A line of exactly 149999 characters followed by its line end does not fail and is not
    // counted as cut.
    const bool cut = is.fail() && !is.eof() && got >= kLineBufferSize - 1;
    // An empty line still counts its line end in gcount, so zero with a failure means that nothing
    // was left to read.
    if (got == 0 && is.fail()) {
        line[0] = '\0';
    }
    set_text(line.get(), static_cast<int>(std::strlen(line.get())));
    if (cut) {
        E.report(ERROR, "my_string::read_line()", MessageCode::INVALID_DATA_OR_OUTPUT,
                 "line of 150000 characters or more, cut after its first 149999 characters");
    }
    return 1;
}

// Appends the next quoted text of the current line to what the string already holds; it does not
// clear first. From x = "ab" y it adds ab, returns 1 and leaves the rest after the closing quote.
// It returns 0 when the line ends before either quote, and keeps the part already added.
int my_string::GetNextQuota(std::istream& is) {
    if (is.fail()) {
        return 0;
    }
    const int eof = std::char_traits<char>::eof();
    int c;
    do {
        c = is.get();
        if (c == eof || c == '\n') {
            return 0;
        }
    } while (c != '"');
    c = is.get();
    if (c == '\n') {
        return 0;
    }
    for (;;) {
        // Must come before the append, or EOF would be stored as a character. Input that ends
        // inside the quotes counts as closed, and "" adds nothing and returns 1.
        if (is.fail() || c == '"') {
            return 1;
        }
        *this += static_cast<char>(c);
        c = is.get();
        if (c == '\n') {
            return 0;
        }
    }
}

// Removing 2 at position 1 from "abcdef" moves "def" down and leaves "adef". A count that reaches
// the end cuts the string at pos; a pos past the end, a negative pos or a count of 0 or less
// changes nothing.
my_string& my_string::remove(int pos, int count) {
    if (count <= 0 || pos < 0) {
        return *this;
    }
    if (pos + count >= len_) {
        if (pos < len_) {
            len_ = pos;
            buf_[len_] = '\0';
        }
        return *this;
    }
    std::memmove(buf_ + pos, buf_ + pos + count, static_cast<size_t>(len_ - pos - count));
    len_ -= count;
    buf_[len_] = '\0';
    return *this;
}

// Removes blanks and tabs inside the text too, not just at its ends: "a b" becomes "ab".
void my_string::remove_blanks() {
    remove_chars(' ', '\t');
}

void my_string::remove_eol_and_lf() {
    remove_chars('\r', '\n');
}

// Compacts in place: w never passes r, so no character is overwritten before it has been read.
void my_string::remove_chars(char a, char b) {
    int w = 0;
    for (int r = 0; r < len_; ++r) {
        if (buf_[r] != a && buf_[r] != b) {
            buf_[w++] = buf_[r];
        }
    }
    len_ = w;
    buf_[len_] = '\0';
}

void my_string::reverse_string() {
    if (len_ == 0) {
        return;
    }
    char* work = new (std::nothrow) char[static_cast<size_t>(len_) + 2];
    if (work == nullptr) {
        // A MEMORY report throws, so the caller gets an exception and the string keeps its text.
        E.report(MEMORY, "my_string::reverse_string()", MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }
    for (int i = 0; i < len_; ++i) {
        work[i] = buf_[len_ - 1 - i];
    }
    std::memcpy(buf_, work, static_cast<size_t>(len_));
    delete[] work;
}

void my_string::to_lower() {
    for (int i = 0; i < len_; ++i) {
        buf_[i] = char_lower(buf_[i]);
    }
}

void my_string::to_upper() {
    for (int i = 0; i < len_; ++i) {
        buf_[i] = char_upper(buf_[i]);
    }
}

namespace {
// Accepts both kinds of slash. The -1 for none lets extract_path use p + 1 as a length of 0.
int last_separator(const char* s, int n) {
    for (int i = n - 1; i >= 0; --i) {
        if (s[i] == '/' || s[i] == '\\') {
            return i;
        }
    }
    return -1;
}
} // namespace

// "a/b.txt" becomes "b.txt"; a text that ends in a separator becomes empty.
void my_string::rm_path() {
    const int p = last_separator(buf_, len_);
    if (p >= 0) {
        remove(0, p + 1);
    }
}

// Keeps the separator: "a/b.txt" becomes "a/", and a bare file name becomes empty.
void my_string::extract_path() {
    const int p = last_separator(buf_, len_);
    len_ = p + 1;
    buf_[len_] = '\0';
}

// Cuts the extension that ends the file name: the text from the last dot,
// when that dot stands in the file name itself (after the last separator).
void my_string::remove_extension() {
    int dot = -1;
    for (int i = len_ - 1; i >= 0; --i) {
        if (buf_[i] == '.') {
            dot = i;
            break;
        }
    }
    // "a.b/c" stays as it is because its dot belongs to the folder; "a/b.tar.gz" loses only ".gz".
    if (dot < 0 || dot < last_separator(buf_, len_)) {
        return;
    }
    len_ = dot;
    buf_[len_] = '\0';
}

void my_string::replace_chars(const char* from, char to) {
    for (int i = 0; i < len_; ++i) {
        // strchr also finds the terminator of `from`, so without the second test a NUL inside the
        // text would be replaced.
        if (std::strchr(from, buf_[i]) != nullptr && buf_[i] != '\0') {
            buf_[i] = to;
        }
    }
}

void my_string::convert_to_slash() {
    replace_chars("\\", '/');
}
void my_string::convert_to_backslash() {
    replace_chars("/", '\\');
}
// Flattens a path into one name: c:\x/y becomes c__x_y.
void my_string::convert_to_underline() {
    replace_chars("\\:/", '_');
}
void my_string::convert_dot_to_underline() {
    replace_chars(".", '_');
}

namespace {
// Builds a new string because a replacement may be longer than the blank. Tabs are left alone.
my_string replace_blanks(const my_string& s, const char* with) {
    my_string out;
    for (int i = 0; i < s.length(); ++i) {
        if (s[i] == ' ') {
            out += with;
        } else {
            out += s[i];
        }
    }
    return out;
}
} // namespace

my_string my_string::convert_blank_to_html_blank() const {
    return replace_blanks(*this, "%20");
}
my_string my_string::convert_blank_to_linux_blank() const {
    return replace_blanks(*this, "\\ ");
}
my_string my_string::convert_blank_to_underline() const {
    return replace_blanks(*this, "_");
}

std::ostream& operator<<(std::ostream& os, const my_string& s) {
    return os << s.buf_;
}

my_string operator+(const my_string& a, const my_string& b) {
    return a + b.c_str();
}

// A null b counts as empty. When the sum passes the limit the result is empty, whereas += would
// keep the left text.
my_string operator+(const my_string& a, const char* b) {
    const int lb = b == nullptr ? 0 : static_cast<int>(std::strlen(b));
    const int n = a.length() + lb;
    if (n > MY_STRING_MAX_LENGTH) {
        return my_string();
    }
    // Sized so that neither append needs a new buffer: 20 characters get a capacity of 22, and
    // short results get 10.
    my_string out(n + 2 <= 10 ? 8 : n);
    out += a;
    if (lb > 0) {
        out += b;
    }
    return out;
}

// As with the library call, dst must have room for src and its NUL; my_strcat needs room for both
// texts.
char* my_strcpy(char* dst, const char* src) {
    return std::strcpy(dst, src);
}
char* my_strcat(char* dst, const char* src) {
    return std::strcat(dst, src);
}

// Cuts s in place at the last c: "a.b.c" with '.' becomes "a.b". Without c it is unchanged.
void my_strtok_right(char* s, char c) {
    char* p = std::strrchr(s, c);
    if (p != nullptr) {
        *p = '\0';
    }
}
