// Text pieces shared by the per-sample drivers of every data type: the
// number format of their tables and batch lines, the section heading, the
// citations under it and the progress line.
#pragma once

#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>

#include "foundation/cstring.h"
#include "runenv/settings.h"

class PopGenetics;

// Fixed notation with the decimal point, right-aligned, at a width and
// precision: the number format of the drivers' tables and batch lines.
struct Fixed {
    double value;
    int width;
    int precision;
};
std::ostream& operator<<(std::ostream& os, const Fixed& f);
// The same without a width (the width of the next value stays 0).
void set_fixed(std::ostream& os, int precision);

// A rule of `length` '=' characters.
std::string driver_rule(int length);

// A section heading: "\n", the rule, the title, the sample name (as markup
// text) and ")", the rule, then an empty line.
void write_section_heading(std::ostream& os, const char* title, int length,
                           const my_string& sample_name);

// The heading of a sample's results: "\n", the rule, "== Sample : ", a tab
// and the sample name (as markup text), the rule, then an empty line.
void write_sample_heading(std::ostream& os, int length, const my_string& sample_name);

// The citations under a heading: one reference alone, or a list whose first
// and last entries open and close the block.
void cite_references(std::fstream& os, std::initializer_list<const char*> keys);

// Shows the message on the run's progress line.
void show_progress(settings& run, const char* message);

// The phase estimations of unphased genotypes that the settings ask for: the
// Gibbs sampler, then the EM. False when the user stopped the run.
bool estimate_gametic_phases(PopGenetics& sample, settings& run);
