// The key=value line parser of the project readers: tells a line's keyword
// and section header, tests for the equal sign, cuts a trailing '#' comment
// and splits off the value after the first '=' as a quoted text, as raw text
// or as a number. Failures are WARNING reports followed by a log line citing
// the project-file line. Stateless.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/errors.h"

// The name part of a key=value line, in upper case: the text before its first
// '=' (the whole line when it has none). The line readers look for their
// keywords only there, so a value (a title, a file name) never passes for a
// keyword.
my_string keyword_name(const my_string& line);
// True when the line is a section header (its first character other than a
// blank or a tab is '[') whose upper-case text holds `upper_header` (such as
// "[SAMPLES]").
bool is_header_line(const my_string& line, const char* upper_header);
// True when the line is a subsection header (its first characters other than
// blanks and tabs are "[[") that names no section of a project file: it holds
// none of the headers as the readers recognise them ("[PROFILE]", "[DATA]",
// "[SAMPLES]", "[STRUCTURE]" and "[MANTEL]" by is_header_line, the haplotype
// list and the distance matrix by their keyword). `line` is without its '#'
// comment.
bool is_unknown_subsection_header(const my_string& line);
// The WARNING of an unknown subsection header (is_unknown_subsection_header)
// met by the reader `place` on line `line_number` of the project file: its
// detail names the header as written and its line. The reading goes on: the
// header is passed over.
void report_unknown_subsection_header(const char* place, const my_string& line, int line_number);

// True when `text` is a keyword line: the text before its first '=' is a
// word of letters and digits alone, with white space around it ("Group=",
// "NbGroups = 2"). A name is never one: its double quote stands before.
bool is_keyword_line(const std::string& text);
// True when `text` is a header line: '[' is its first character that is not
// white space.
bool is_header_text(const my_string& text);
// Where the value of the keyword entry that begins at `at` of `line` ends,
// when a further keyword entry follows it on the line (the keyword form
// writes several on one line: StructureName="Two coasts" NbGroups=2): the
// start of that entry. Else npos: the entry runs to the end of the line, as
// it does on a line of its own. The value is a text in quotes (`quoted`) or
// a word.
std::size_t next_entry_at(const std::string& line, std::size_t at, bool quoted);
// Where the keyword entry after the one that begins at `at` of `line` begins,
// whatever the form of its value (next_entry_at): a text in quotes when the
// value opens with a quote, a list between braces when it opens with a brace
// and closes on the line (`YMatrixLabels={"a" "b"} UsedYMatrixLabels={"a"}`),
// else a word. npos when none follows.
std::size_t next_keyword_entry(const std::string& line, std::size_t at);
// The keyword entries of `line` in their order (next_keyword_entry,
// entry_text): `Title="x" NbSamples=3` gives `Title="x"` and
// `NbSamples=3`; a line of one entry (or of none: a header, a data line)
// gives its text alone, without the white space around it.
std::vector<my_string> keyword_entries(const my_string& line);
// The keyword entry of `line` that begins at `at` and ends where the next
// begins (`next`, from next_entry_at; npos: at the end of the line), without
// the white space around it.
my_string entry_text(const std::string& line, std::size_t at, std::size_t next);

// Position of the first '=' of the line; 0 after a report when there is none
// (so a '=' in the first position counts as missing).
[[nodiscard]] int checkForPresenceOfEqualSign(const my_string& line, const char* keyword,
                                              int line_number);
// Removes the first '#' that stands outside a quoted text, and everything
// after it. A quoted text opens with a double or single quote standing at the
// line start, after '=', an opening brace, a comma, white space or a
// character of no width, or right after another quoted text (a group's names
// written `{"De#lta"}` or pasted together), and is closed on the line.
// The position of the '#' that starts the comment of a line of n characters
// (n when there is none); a '#' inside a quoted value belongs to the value.
size_t find_comment_start(const char* text, size_t n);

void clearLineAfterPoundSign(my_string& line);
// The text between the first pair of quotes after the '=' (double quotes
// take precedence), without a report: QUOTED; else NO_OPENING_QUOTE with
// the whole text after the '=', or NO_CLOSING_QUOTE with the text after the
// opening quote.
enum class QuotedValue { QUOTED, NO_OPENING_QUOTE, NO_CLOSING_QUOTE };
QuotedValue quoted_value(const my_string& line, my_string& result);
// The same with a report when the value is not closed in quotes; 1, or 0
// after the report (`result` as quoted_value leaves it).
[[nodiscard]] int getQuotedString(const my_string& line, my_string& result, const char* keyword,
                                  int line_number);
// Where the word EXTERN begins by which `line` names an external file
// (`SampleData= EXTERN "bay.txt"`): the first that stands outside every
// quoted text, by the rule of find_comment_start (a text in double or single
// quotes), in any case and as a word of its own (`extern` too, never
// `External`); npos when there is none. A sample or matrix named "EXTERN
// site" or 'EXTERN' names no file.
std::size_t extern_word_at(const std::string& line);
// The name of the file that `line` names after its word EXTERN
// (extern_word_at): the first text in quotes after the word, as
// quoted_value takes the value after an '=' (double quotes take
// precedence). Other texts in quotes before it on the line are never the
// name: `SampleName="Bay" SampleSize=5 SampleData= EXTERN "bay.txt"` names
// bay.txt. NO_OPENING_QUOTE with an empty `name` when the line holds no
// EXTERN. The cleaner, which copies the file, and the readers, which read
// the copy, take the name by this one rule.
QuotedValue external_file_name(const my_string& line, my_string& name);
// The same with the report of getQuotedString, under `keyword`, when the
// name is not closed in quotes; 1, or 0 after the report.
[[nodiscard]] int getExternalFileName(const my_string& line, my_string& name, const char* keyword,
                                      int line_number);
// The text after the first '=' unchanged (the whole line when there is none); 1.
int getUnQuotedString(const my_string& line, my_string& result, const char* keyword,
                      int line_number);
// The number after the first '=' as the C library reads it; 1, or 0 after a
// report when characters follow the number or it overflows to +infinity.
[[nodiscard]] int getValue(const my_string& line, double& result, const char* keyword,
                           int line_number);

// The blanks, tabs and carriage returns that separate the words of a line.
inline constexpr const char* kBlanks = " \t\r";
// The text without the blanks, tabs and carriage returns around it.
std::string trimmed(const std::string& text);
// The length in bytes of the character that begins at `at` of `text`: that of
// its well-formed UTF-8 sequence, else 1 (an ASCII character, or a byte of a
// file written in Latin-1).
std::size_t character_length(const std::string& text, std::size_t at);
// The length in bytes of the character that begins at `at` of `text` when it
// is white space, which shows as a blank and can be no name: a blank, tab,
// carriage return, line feed, vertical tab or form feed; a character that
// Unicode counts as white space, written in UTF-8 (the no-break space U+00A0
// that a copy from a web page or a word processor gives, the thin, narrow and
// wide spaces); or the byte A0 that begins no UTF-8 character, the no-break
// space of Latin-1. 0 for any other character.
std::size_t white_space_length(const std::string& text, std::size_t at);
// The length in bytes of the character that begins at `at` of `text` when it
// takes no room at all, written in UTF-8: the zero-width space U+200B, the
// zero-width non-joiner and joiner, the left-to-right and right-to-left marks
// (U+200C to U+200F), the word joiner U+2060 and the zero-width no-break space
// U+FEFF (a byte order mark that an editor left inside the file). A copy from
// a web page or a word processor brings them in unseen. 0 for any other
// character.
std::size_t zero_width_length(const std::string& text, std::size_t at);
// The length in bytes of the character that begins at `at` of `text` when it
// is unseen: white space (white_space_length) or a character of no width
// (zero_width_length); 0 for any other character.
std::size_t unseen_length(const std::string& text, std::size_t at);
// The text without the unseen characters around it (unseen_length).
std::string trimmed_white_space(const std::string& text);
// The text as the cleaned copy of a project file, which a run reads, writes
// it: carriage returns and tabs as blanks, each run of blanks as one blank,
// and none at either end. The refusals of a line quote its text so, whether
// the reader reads the cleaned copy (a run, a translation) or the file itself
// (an exploration).
std::string with_single_blanks(const std::string& text);
// The text without its characters of no width (zero_width_length).
std::string without_zero_width(const std::string& text);
// How a refusal names the first character of no width of `text`
// (unseen_character_name); empty when it holds none.
std::string first_zero_width_name(const std::string& text);
// How a refusal names the unseen character that begins at `at` of `text`, by
// what it is and its code point: "a no-break space (U+00A0)", "a zero-width
// space (U+200B)", "a vertical tab (U+000B)"; the byte A0 that begins no UTF-8
// character is named as the no-break space of Latin-1 is.
std::string unseen_character_name(const std::string& text, std::size_t at);

// What to write in place of a keyword line whose value is no text in quotes
// (quoted_value does not give QUOTED): the line as given and the same value
// between double quotes, such as `SampleName=Bay` and `SampleName="Bay"`.
std::string quoted_value_fix(const my_string& line, const char* keyword);
// The same for a keyword line whose value is no number (getValue fails): the
// line as given, then `what` to write alone after the '=' and an example.
std::string number_value_fix(const my_string& line, const char* what, const char* example);

// The refusal of a project-file line that the reader cannot take: an ERROR
// report from `place` whose detail is "Project file, Line #<line_number> : "
// and `why`, which names the keyword or text and says what to write instead.
// The first refusal since the project's reading began is kept, for standard
// error to repeat it (project_line_refusal).
void refuse_project_line(const char* place, MessageCode code, int line_number,
                         const std::string& why);
// The same for a line of another file that the project reads (`file` names
// it, as in "External file"): the detail is "<file>, Line #<line_number> : "
// and `why`.
void refuse_file_line(const char* place, MessageCode code, const std::string& file, int line_number,
                      const std::string& why);
// The detail of the first refusal kept (empty: none); forget_project_line_refusal
// clears it when a project's reading begins.
const std::string& project_line_refusal();
void forget_project_line_refusal();
