// The keyword-form project reader's readings of the samples section: a
// translation's, read into the samples, and an exploration's, which lists
// the sample names for a calling program; both through the one reader of the
// section that a run reads it with (Samples::read_section).
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "samples/sample.h"

namespace {

// The places of the reports of a translation's and of an exploration's
// reading.
constexpr const char* kPlace = "Samples::Read()";
constexpr const char* kExplorePlace = "Samples::explore()";

// The file of the sample names that an exploration writes.
constexpr const char* kSamplesFile = SAMPLES_LIST_FILE;

// The number of the header line that the keyword-form reader has just read
// (the input stands at the start of the next line), as a run counts it.
int header_line_number(std::istream& in) {
    return std::max(line_number_at(in) - 1, 0);
}

} // namespace

my_string Samples::build_ext_name(const my_string& file_name) const {
    return keyword_form_file_path(file_name);
}

int Samples::Read(std::istream& in, ProfileSettings& profile, Haplo_DB& haplotypes) {
    clean();
    ProfileSettings::operator=(profile);
    int line_no = header_line_number(in);
    my_string current;
    SampleKeywordsSeen seen;
    SectionReading how;
    how.haplotypes = &haplotypes;
    how.every_header_ends = true;
    how.keyword_form_files = true;
    how.section_words_are_data = section_words_are_data;
    how.place = kPlace;
    return read_section(in, how, line_no, current, seen);
}

int Samples::explore(std::istream& in, ProfileSettings& profile, std::vector<std::string>* names) {
    std::ofstream out;
    if (!open_new_file(out, kSamplesFile)) {
        engine_log() << "\tUnable to write \"" << kSamplesFile << "\"" << std::endl;
        return 0;
    }
    out << profile.NbSamples << std::endl;
    clean();
    ProfileSettings::operator=(profile);
    int line_no = header_line_number(in);
    my_string current;
    SampleKeywordsSeen seen;
    std::vector<std::string> listed;
    SectionReading how;
    how.names = &listed;
    how.every_header_ends = true;
    how.place = kExplorePlace;
    const int read = read_section(in, how, line_no, current, seen);
    for (const std::string& sample_name : listed) {
        out << sample_name << std::endl;
        if (names != nullptr) {
            names->push_back(sample_name);
        }
    }
    return read;
}
