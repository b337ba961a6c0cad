// How the translator's readers put foreign text into a temporary project:
// names and alleles become one token of a data line, titles and sample names
// texts that are safe inside double quotes, each with every other character
// as it stands, and data text that a data line cannot hold is recognised so
// that its line can be written as a comment instead.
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

// Foreign text keeps, in a project, every character that the project holds
// where the text is put. A name or an allele stands in a data line, which
// holds every character but blanks, "#" (a comment begins) and "}" (the
// sample's data end): quotes, "=", "{", "[" and "]" among them. A title or a
// sample name stands between double quotes, which hold every character but
// the double quote.

// True when the text holds a character that the project reader takes as
// syntax: [ ] { } " ' = #. Text that is neither a name nor an allele (a
// matrix row, an allele code) holding one is no data.
bool holds_project_syntax(const std::string& text);
// True when a data line of the project cannot hold the text whole: it holds
// "#" or "}".
bool cut_in_data_line(const std::string& text);
// The text with each double quote turned into "_": a title or a sample name
// to be written between double quotes.
std::string quoted_text(const std::string& text);
// A name or an allele for one field of a data line: outer blanks cut, inner
// blanks, "#" and "}" turned into "_"; "_" when nothing is left.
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
