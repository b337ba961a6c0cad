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

// True when the text holds a character that the project reader takes as
// syntax: [ ] { } " ' = #.
bool holds_project_syntax(const std::string& text);
// The text with each syntax character turned into "_": a title or a sample
// name to be written between double quotes.
std::string quoted_text(const std::string& text);
// A name for the first field of a data line: outer blanks cut, inner blanks
// and syntax characters turned into "_"; "_" when nothing is left.
std::string data_token(const std::string& text);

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
