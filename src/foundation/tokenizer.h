// Project-file tokenizer: free functions that read blanks, '#' comments, quoted
// texts, integers, words and keywords from a stream, and move it past "[Section]",
// "[[Subsection]]" and "key=" lines. They keep no state (all state is the
// caller's stream) and own nothing; the two keyword tables are fixed.
#pragma once

#include <istream>
#include <string>

#include "foundation/cstring.h"
#include "foundation/errors.h"

// The number of keywords the stream readers accept before an '='.
inline constexpr int NBID = 40;
// The number of subsection names.
inline constexpr int NBSS = 5;

// Lower-case keywords, from "recessiveallele" to "ymatrixlabels".
extern const my_string Identifiers[NBID];
// Lower-case subsection names; get_next_subsection returns position + 1.
extern const my_string SubSections[NBSS];

// Moves to the next character that is neither blank nor inside a '#' comment
// and leaves it unread; 1 when it may start a value ('[', '}', quote,
// alphanumeric) or at the end, else reports it (code 100) and returns 0.
[[nodiscard]] int skip_comments(std::istream& is);
// Reads a text in double or single quotes, or a bare word; a quoted text or
// a bare word that holds the byte kWordEndByte is cut there (the rest up to
// its closing quote, or to the end of the word, is passed over), so that
// every reader of names cuts them alike.
[[nodiscard]] int get_qstring(std::istream& is, my_string& s);
// Reads one character written between quotes on the current line.
[[nodiscard]] int get_qchar(std::istream& is, char& c);
// Reads a non-negative integer starting at the next printable character.
[[nodiscard]] int get_int(std::istream& is, int& value);
// Reads the next word of the current line, in lower case.
[[nodiscard]] int get_word(std::istream& is, my_string& s);
// Passes over blanks, line ends and '#' comments (each to the end of its
// line) and returns the next visible character, left unread; the end of the
// input gives std::char_traits<char>::eof(). Reports nothing.
int peek_visible(std::istream& is);
// Passes over blanks, line ends, control characters and '#' comments and
// gives the next character, left unread: the first byte of the name of a
// data entry (a haplotype or an individual), which may be any visible
// character or a byte of a letter beyond ASCII, as for a run's reader, or
// the end of the input.
int peek_entry_name(std::istream& is);
// The name of a data entry from the stream's position on, read as a run's
// reader reads it: every byte up to a blank, a tab or the line's end (which
// stays unread), quotes, '=', brackets and letters beyond ASCII among them.
my_string read_entry_name(std::istream& is);
// 1 when only blanks and perhaps a comment remain on the line (the line end
// is consumed), 0 when a graphic character follows (left unread).
int test_end_of_line(std::istream& is);
// Reads the keyword before the next '=', in lower case, up to the first
// blank, tab or other white space after it; 0 at a '[' (left unread), at
// the end, or with "*" after a reading failure.
int get_next_ident(std::istream& is, my_string& s);
// 1 when s is one of the keywords of Identifiers.
int is_identifier(my_string& s);
// Moves past the section header, then the subsection header, then "key=";
// empty names match anything and end the search at their level. Names are
// compared without regard to case. On failure the stream's state is cleared,
// an ERROR (code 102) is reported and 0 returned.
[[nodiscard]] int position_after(std::istream& is, my_string section, my_string subsection,
                                 my_string key);
[[nodiscard]] int go_to_section(std::istream& is, my_string section);
[[nodiscard]] int go_to_sub_section(std::istream& is, my_string subsection);
// Finds the next subsection header and returns the position of its name in
// SubSections (1 to NBSS), or 0. A single-bracket section header met instead
// ends the search: 0, no report, `name` emptied and the stream left at the
// header's '[' for the caller's section logic.
int get_next_subsection(std::istream& is, my_string& name);

// Open `file`, go to section/subsection/key and read the value after '='.
int get_vxl_profile_int(my_string file, my_string section, my_string subsection, my_string key,
                        int default_value);
int get_vxl_profile_my_string(my_string& result, my_string file, my_string section,
                              my_string subsection, my_string key, my_string default_value);
int get_vxl_profile_char(char& result, my_string file, my_string section, my_string subsection,
                         my_string key, char default_value);

// The line helpers of the line-by-line readers of the project file.

// The number (from 1) of the line that holds the next character of a
// seekable stream, counted from the stream's start; the stream is left where
// it stood. 0 when the stream cannot tell its position (a failed stream).
int line_number_at(std::istream& is);
// The same for an earlier position of the stream (from tellg); 0 for none.
int line_number_at(std::istream& is, std::streampos position);
// The line of a seekable stream that holds an earlier position of it (from
// tellg): its number as line_number_at counts it, the position where it
// begins and its text without its line end. Number 0 when the stream cannot
// tell its position or the position is none. The stream is left where it
// stood, in the state it was in.
struct StreamLine {
    int number = 0;
    std::streampos start = -1;
    std::string text;
};
StreamLine line_at(std::istream& is, std::streampos position);

// How read_counted_line ended.
enum class LineRead {
    LINE,         // a line was read and counted
    END_OF_INPUT, // the input had ended: nothing was read or counted
    CUT,          // a line of 150000 characters or more was read in part,
                  // counted and reported (my_string::read_line); the stream
                  // is left failed
};
// Reads the next line into `line` (my_string::read_line) and raises
// `line_no` when a line was read.
LineRead read_counted_line(std::istream& is, my_string& line, int& line_no);
// The line rule of the section readers of the project file: true when a line
// was read and counted (read_counted_line). False at the end of the input,
// and for a line too long to be read whole, which is said in the log with
// its line number (the stream is then left failed, so the input ends there).
bool read_project_line(std::istream& is, my_string& line, int& line_no);
// Removes the first `c` of the line and everything after it; true when the
// line held a `c`.
bool cut_at_first(my_string& line, char c);
// True when the line holds only blanks and tabs (or nothing).
bool is_blank_line(const my_string& line);
// The next token of a line stream: blanks and tabs are skipped, then the
// characters up to the next blank, tab or line end are taken (the delimiter
// is consumed). Empty when the line holds no further token.
my_string next_token(std::istream& words);
// True when the whole token is a finite number as strtod reads it (an
// exponent is allowed; "1,5" or "2x" are not numbers); the number is stored
// in `value`.
[[nodiscard]] bool token_is_number(const my_string& token, double& value);

// How the keyword loop of a section reader ended.
enum class KeywordLoopEnd {
    SECTION_ENDED,   // no further identifier: the next section or the end
    UNKNOWN_KEYWORD, // an identifier outside the table of identifiers
    CONTENT_FAILED,  // read_content refused the value of a keyword
};

// The keyword loop of the section readers: reads "identifier=" items with
// get_next_ident and hands each known identifier to read_content(id), which
// reads the value and returns 1 to go on or 0 to stop.
template <class ReadContent>
KeywordLoopEnd read_keyword_items(std::istream& is, ReadContent read_content) {
    for (;;) {
        my_string id;
        if (!get_next_ident(is, id)) {
            return KeywordLoopEnd::SECTION_ENDED;
        }
        if (!is_identifier(id)) {
            return KeywordLoopEnd::UNKNOWN_KEYWORD;
        }
        if (!read_content(id)) {
            return KeywordLoopEnd::CONTENT_FAILED;
        }
    }
}

// The keyword loop of the distance-matrix sections (the keyword form of the
// [[DistanceMatrix]] and the Mantel subsections), with the reports both make
// from `place`: an identifier outside the table is a WARNING 23, a refused
// value an ERROR 24. 1 when the section ended, else 0.
template <class ReadContent>
int read_matrix_section_items(std::istream& is, const char* place, ReadContent read_content) {
    const KeywordLoopEnd end = read_keyword_items(is, read_content);
    if (end == KeywordLoopEnd::UNKNOWN_KEYWORD) {
        E.report(WARNING, place, MessageCode::UNEXPECTED_KEYWORD_IN_DISTANCEMATRIX_SECTION);
        return 0;
    }
    if (end == KeywordLoopEnd::CONTENT_FAILED) {
        E.report(ERROR, place, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_SECTION);
        return 0;
    }
    return 1;
}
