// The header block, sample header and sample footer of the project files that
// the engine generates itself (the Gibbs sampler's phase outputs and the
// simulated samples). Pure writers: they own nothing and keep no state.
#pragma once

#include <ostream>

#include "foundation/cstring.h"
#include "foundation/datatype.h"

void write_Varnex_header_gibbs(my_string title, const int& nb_samples, const TDataType& type,
                               std::ostream& os);
void write_Varnex_sample_header_gibbs(const my_string& name, const int& size, std::ostream& os);
void write_Varnex_sample_footer_gibbs(std::ostream& os);
void write_Varnex_header(const int& nb_samples, const TDataType& type, std::ostream& os);
void write_Varnex_sample_header(const int& index, const int& size, std::ostream& os);
void write_Varnex_sample_footer(std::ostream& os);
