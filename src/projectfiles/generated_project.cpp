/*
 * Writes the frame of a generated project in pieces, to be called in file order: one header, then
 * for each sample its header, the caller's data lines and its footer. Both project headers share
 * one profile block and differ in title and gametic phase. The sample count is written as given,
 * so the caller must write that many samples.
 */
#include "projectfiles/generated_project.h"

namespace {

// The DataType line and the LocusSeparator line of a generated project.
void write_data_type_lines(const TDataType& type, std::ostream& os) {
    os << "\tDataType=";
    switch (type) {
    case DNA:
        os << "DNA\n\tLocusSeparator=NONE\n";
        break;
    case RFLP:
        os << "RFLP\n\tLocusSeparator=NONE\n";
        break;
    case MICROSAT:
        os << "MICROSAT\n\tLocusSeparator=TAB\n";
        break;
    case STANDARD:
        os << "STANDARD\n\tLocusSeparator=TAB\n";
        break;
    // Any value without a case of its own is written as FREQUENCY too.
    case FREQUENCY:
    default:
        // Frequency data have no locus data to separate.
        os << "FREQUENCY\n\tLocusSeparator=NONE\n";
        break;
    }
}

// Ends by opening the Samples subsection, so a sample header must come next. GenotypicData is
// fixed at 1 for both kinds of project.
void write_profile_block(const char* title, const int& nb_samples, int gametic_phase,
                         const TDataType& type, std::ostream& os) {
    os << "\n[Profile]\n";
    os << "\tTitle=\"" << title << "\"\n";
    os << "\tNbSamples=" << nb_samples << "\n";
    os << "\tGenotypicData=1\n";
    os << "\tGameticPhase=" << gametic_phase << "\n";
    os << "\tRecessiveData=0\n";
    write_data_type_lines(type, os);
    os << "\tMissingData='?'\n";
    os << "\n[Data]\n";
    os << "\t[[Samples]]\n\n";
}

} // namespace

void write_Varnex_header_gibbs(my_string title, const int& nb_samples, const TDataType& type,
                               std::ostream& os) {
    write_profile_block(title.c_str(), nb_samples, 1, type, os);
}

void write_Varnex_sample_header_gibbs(const my_string& name, const int& size, std::ostream& os) {
    os << "\t\tSampleName=\"" << name << "\"\n";
    os << "\t\tSampleSize=" << size;
    os << "\n\t\tSampleData= {\n";
}

void write_Varnex_sample_footer_gibbs(std::ostream& os) {
    os << "\n\t\t}" << std::endl;
}

void write_Varnex_header(const int& nb_samples, const TDataType& type, std::ostream& os) {
    write_profile_block("A series of simulated samples", nb_samples, 0, type, os);
}

void write_Varnex_sample_header(const int& index, const int& size, std::ostream& os) {
    os << "\t\tSampleName=\"Sample " << index << "\"\n";
    os << "\t\tSampleSize=" << size;
    os << "\n\t\tSampleData= {\n";
}

// Unlike the Gibbs footer, this starts no new line: the brace follows directly whatever the caller
// wrote last.
void write_Varnex_sample_footer(std::ostream& os) {
    os << "}" << std::endl;
}
