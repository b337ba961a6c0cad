// Number formatting of every stream the engine writes: a stream that has both
// the fixed and the scientific flag set prints reals in general notation (as
// printf's %g) instead of hexadecimal floats.
#pragma once

#include <ios>

// Installs the formatting in the global locale (for every stream made later)
// and on the standard streams. Called once at program start; repeatable.
void install_engine_number_format();

// Gives one stream the engine's number formatting.
void imbue_engine_number_format(std::ios_base& stream);
