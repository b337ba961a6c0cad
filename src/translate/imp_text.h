// How the translator's readers put foreign text into a temporary project:
// names of data lines become one token, titles and sample names become texts
// that are safe inside double quotes, and data text that holds project-file
// syntax is recognised so that its line can be written as a comment instead.
#pragma once

#include <string>
#include <vector>

namespace imp_text {

bool is_blank(char c);
std::string trim_blanks(const std::string& text);
std::string remove_blanks(const std::string& text);
// The text with its letters a-z in upper case.
std::string upper_case(std::string text);
// The runs of characters of the text that are none of the separators.
std::vector<std::string> split_fields(const std::string& text, const char* separators = " \t");

// What becomes of the quotes ' and " in a text put into a project: turned
// into "_" with the other syntax characters, or kept where the project holds
// them as they stand: anywhere in a data line (the readers take quotes as
// such only around a keyword's value), and the single quote in a text
// between double quotes.
enum class Quotes { replaced, kept };

// True when the text holds a character that the project reader takes as
// syntax: [ ] { } = # and, unless they are kept, " and '.
bool holds_project_syntax(const std::string& text, Quotes quotes = Quotes::replaced);
// The text with each syntax character turned into "_": a title or a sample
// name to be written between double quotes (the double quote is always
// turned, the single one kept when quotes are).
std::string quoted_text(const std::string& text, Quotes quotes = Quotes::replaced);
// A name for the first field of a data line: outer blanks cut, inner blanks
// and syntax characters turned into "_"; "_" when nothing is left.
std::string data_token(const std::string& text, Quotes quotes = Quotes::replaced);

// Names beyond ASCII, as UTF-8 writes them: a character is a byte below 128
// or a lead byte with the continuation bytes (10xxxxxx) that follow it; any
// other byte counts as a character of its own.
std::size_t character_count(const std::string& text);
// The longest start of the text made of whole characters that takes at most
// `bytes` bytes and at most `characters` characters: a name cut to a field
// is never cut inside a character.
std::string whole_characters(const std::string& text, std::size_t bytes,
                             std::size_t characters = std::string::npos);

// A name for a file of the working directory: letters, digits, "_" and "-"
// kept, every other character (path separators and dots among them) turned
// into "_", so the name never leads out of the folder.
std::string file_name_part(const std::string& text);

// Cuts the carriage return that a line of a DOS text file keeps.
void strip_line_end(std::string& line);

} // namespace imp_text
