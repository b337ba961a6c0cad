// Number formatting of every stream the engine writes: a stream that has both
// the fixed and the scientific flag set prints reals in general notation (as
// printf's %g) instead of hexadecimal floats.
#pragma once

#include <ios>
#include <locale>
#include <ostream>
#include <string>

// Installs the formatting in the global locale (for every stream made later)
// and on the standard streams. Called once at program start; repeatable.
void install_engine_number_format();

// Gives one stream the engine's number formatting.
void imbue_engine_number_format(std::ios_base& stream);

// The number in fixed notation with `decimals` decimals (rounded), in the
// stream's locale; with 0 decimals there is no decimal point.
std::string fixed_text(double value, int decimals, const std::locale& loc = std::locale());

// Writes the number in fixed notation with `decimals` decimals, right-aligned
// in a field of `width` characters. A number as wide as the field or wider is
// written whole after one blank, so that the columns of a table written this
// way never run together and the table reads back value by value.
void write_separated_fixed(std::ostream& os, double value, int width, int decimals);
