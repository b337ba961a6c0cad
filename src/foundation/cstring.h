// my_string: the engine's growable byte string with a terminating NUL, and the
// small parsing toolkit (tokens, words, fields, quoted texts, lines, paths)
// on which every reader of project, settings and run-list files rests.
// It owns its character buffer; it never reports a limit, it returns a
// defined result (empty, unchanged, -1, or the length) instead.
#pragma once

#include <iosfwd>

// The byte at which the readers end a word (y with diaeresis in ISO-8859-1):
// a name that holds it is read as the name cut there.
inline constexpr unsigned char kWordEndByte = 0xFF;

class my_string {
  public:
    my_string();
    my_string(const char* s); // NOLINT: implicit by design, texts flow freely
    my_string(const my_string& other);
    explicit my_string(const char& c);
    explicit my_string(int room);
    ~my_string();

    my_string& operator=(const my_string& other);
    my_string& assign(const my_string& other) { return *this = other; }
    my_string& operator=(const char* s);
    my_string& operator=(const char& c);
    my_string& operator=(int value);
    my_string& operator=(double value);
    void extendSize(const int& m);

    my_string& operator+=(const my_string& other);
    my_string& operator+=(const char* s);
    my_string& operator+=(char c);

    // 1 when equal, else 0.
    int operator==(const my_string& other) const;
    int operator==(const char* s) const;
    // 0 when equal, else the library comparison's sign.
    int operator!=(const my_string& other) const;
    int operator!=(const char* s) const;
    int operator<(const my_string& other) const;

    const char* c_str() const { return buf_; }
    int length() const { return len_; }
    int capacity() const { return cap_; }
    int is_null() const { return len_ == 0 ? 1 : 0; }
    char& operator[](int i) { return buf_[i]; }
    char operator[](int i) const { return buf_[i]; }

    int find_first_of(const char& c) const;
    int find_first_of(const char& c, int start) const;
    // The highest position of c, or the length when c does not occur.
    int find_last_of(const char& c) const;
    int contains(char c) const;
    int contains(const char* s) const;
    int contains(const my_string& s) const { return contains(s.c_str()); }
    // The leftmost occurrence of s, or -1.
    int rfind(const my_string& s) const;

    my_string extract_sub_str(char sep);
    my_string extract_after(char c) const;
    my_string extract_before(char c) const;

    void read_token(std::istream& is);
    // Reads characters into the string up to `delim`, a line end, a NUL or
    // the byte kWordEndByte (consumed, not stored), or the end of the input;
    // gives the character that ended the text (as an unsigned char), or EOF.
    int read_to_delim(std::istream& is, char delim);
    // The same up to a blank or a tab.
    int read_to_delim(std::istream& is);
    // Reads the next line; a line of 150000 characters or more is cut and
    // reported as an ERROR (the stream is left failed, as the cut leaves it).
    int read_line(std::istream& is);
    int GetNextQuota(std::istream& is);

    my_string& remove(int pos, int count);
    void remove_blanks();
    void remove_eol_and_lf();
    void reverse_string();
    void to_lower();
    void Lower() { to_lower(); }
    void to_upper();
    void Upper() { to_upper(); }

    void rm_path();
    void extract_path();
    void remove_extension();
    void convert_to_slash();
    void convert_to_html_slash() { convert_to_slash(); }
    void convert_to_backslash();
    void convert_to_underline();
    void convert_dot_to_underline();
    my_string convert_blank_to_html_blank() const;
    my_string convert_blank_to_linux_blank() const;
    my_string convert_blank_to_underline() const;

    // Reads a word: blanks and tabs before it are skipped; it ends at a
    // blank, a tab, a carriage return or the byte 0xFF (consumed), at a line
    // end (left in the stream) or at the end of the input.
    friend std::istream& operator>>(std::istream& is, my_string& s);
    // Reads a word as operator>> does and gives the character that ended it
    // (as an unsigned char), or EOF: kWordEndByte tells a word cut at the
    // byte, whose rest is still in the stream.
    int read_word(std::istream& is);
    friend std::ostream& operator<<(std::ostream& os, const my_string& s);

  private:
    void set_text(const char* s, int n);    // assignment of n bytes
    void append_text(const char* s, int n); // append of n bytes
    void append_char_unchecked(char c);     // append of one byte, append-step growth
    void remove_chars(char a, char b);      // deletes every a and every b
    void replace_chars(const char* from, char to);
    int read_until(std::istream& is, const char* stops);

    char* buf_;
    int step_ = 100;
    int len_;
    int cap_;
};

my_string operator+(const my_string& a, const my_string& b);
my_string operator+(const my_string& a, const char* b);

char* my_strcpy(char* dst, const char* src);
char* my_strcat(char* dst, const char* src);
void my_strtok_right(char* s, char c);
