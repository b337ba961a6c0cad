// my_string: the grouping driver's growable byte string. It owns its
// NUL-terminated buffer and holds at most 10000 characters; an operation that
// would pass that limit leaves the string unchanged (assignment, append) or
// yields an empty string (construction, concatenation), without a message.
// Besides storage it reads the lines and words of the driver's input files.
// It is the driver's own type and never meets the analysis engine's string.
#pragma once

#include <istream>
#include <vector>

namespace grouping {

// The most characters a string takes by assignment or appending; a text of
// this length or more is refused by the constructor from a character text.
inline constexpr int MAX_STRING_LENGTH = 10000;

class my_string {
  public:
    my_string();
    my_string(const char* s); // NOLINT: implicit, texts flow freely into strings
    explicit my_string(int room);
    my_string(const my_string& other);
    ~my_string() = default;

    my_string& operator=(const my_string& other);
    my_string& operator=(const char* s);
    my_string& operator+=(char c);

    const char* c_str() const { return buf_.data(); }
    int length() const { return len_; }
    // The buffer size as recorded, which the growth rules follow.
    int capacity() const { return cap_; }

    // Removes n characters from pos; nothing unless n > 0 and 0 <= pos <= length.
    my_string& remove(int pos, int n);
    // Skips leading `delim` characters and returns the token up to the next
    // `delim` or the end; the skipped delimiters and the token leave the front
    // of the string, the delimiter that ended the token stays.
    my_string extract_sub_str(char delim);
    // Whether the text occurs; an empty text or one longer than the string
    // never does.
    bool contains(const char* s) const;
    bool contains(const my_string& s) const { return contains(s.c_str()); }
    bool contains(char c) const;
    // Removes every space and tab.
    void remove_blanks();

    // Reads one line: skips leading spaces, tabs and carriage returns, then
    // takes every character up to the line feed (consumed, not stored). A NUL
    // character or a byte of value 255 also ends the line, and so does a
    // carriage return directly before the line feed (a CR LF line end).
    // 1 when the line ended so, 0 when the stream failed first (the
    // characters read so far stay).
    int read_line(std::istream& is);

    // Reads a word: skips spaces and tabs, then takes characters up to a
    // space, a carriage return or a line feed; a tab does not end the word.
    // A terminating space or carriage return is consumed, a line feed is
    // left in the stream.
    friend std::istream& operator>>(std::istream& is, my_string& s);
    friend std::ostream& operator<<(std::ostream& os, const my_string& s);

  private:
    // Replaces the text by n bytes of s (n within the limit).
    void set_text(const char* s, int n);

    std::vector<char> buf_; // owned text, NUL-terminated; its size is the buffer size
    int step_ = 10;         // growth step of every string
    int len_ = 0;
    int cap_ = 10;
};

// The concatenation when it holds at most 10000 characters, else an empty string.
my_string operator+(const my_string& a, const char* b);

// Reads the text as a whole number: an optional sign and one or more decimal
// digits, nothing before or after them. False when the text is no whole
// number ("2.5", "1e9", "12x", an empty text) or lies beyond the range of a
// long long; the caller checks the range of its own value.
[[nodiscard]] bool readWholeNumber(const char* text, long long& value);

} // namespace grouping

namespace grouping {

// Hands every line of a text stream to `take` (a function of the line that
// returns false to stop), as read_line reads them; the last line counts even
// without its line feed. False when `take` stopped the reading. A stream that
// is not good yields no lines.
template <class Take> bool forEachLine(std::istream& in, Take&& take) {
    my_string line;
    for (bool more = in.good(); more;) {
        more = line.read_line(in) == 1;
        if (!take(line)) {
            return false;
        }
    }
    return true;
}

} // namespace grouping
