// The character classes of the engine's readers, in ASCII and independent of
// the locale: every reader tests characters through these, so that one class
// means the same in every file. Values outside 0-127 (and the end of a
// stream) belong to no class.
#pragma once

constexpr bool char_is_digit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool char_is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool char_is_alnum(int c) {
    return char_is_letter(c) || char_is_digit(c);
}
// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool char_is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// The blanks within a line: blank and tab.
constexpr bool char_is_blank(int c) {
    return c == ' ' || c == '\t';
}
// Visible characters (no blank); printable ones (with the blank).
constexpr bool char_is_graph(int c) {
    return c > 32 && c < 127;
}
constexpr bool char_is_print(int c) {
    return c >= 32 && c < 127;
}
// The upper-case form of a lower-case ASCII letter; any other value unchanged.
constexpr char char_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// The lower-case form of an upper-case ASCII letter; any other value unchanged.
constexpr char char_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
