// The keyword form of the samples section (Samples::Read), read as a stream
// of "identifier=value" items by the keyword-form project reader, and the
// exploration that lists the sample names of a project for a calling program.
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

constexpr const char* kPlace = "Samples::Read()";
constexpr const char* kExplorePlace = "Samples::explore(): Unable to extract all population names";
constexpr int kEof = std::char_traits<char>::eof();

// The file of the sample names that an exploration writes.
constexpr const char* kSamplesFile = SAMPLES_LIST_FILE;

// The profile keywords that a sample may set for itself and the samples
// after it; the profile's own readers read them.
const char* const kSampleProfileKeywords[] = {
    "nbloci",          "genotypicdata", "datatype",    "locusseparator",
    "locilabels",      "usedhapllist",  "missingdata", "locuslisting",
    "individuallevel", "interleave",    "frequency",   "gameticphase",
};

bool is_sample_profile_keyword(const my_string& id) {
    for (const char* k : kSampleProfileKeywords) {
        if (id == k) {
            return true;
        }
    }
    return false;
}

// Passes over everything up to the next letter, digit, '}' or '[' and
// returns that character, left unread (the end of the input when none).
int peek_entry_start(std::istream& is) {
    for (;;) {
        const int c = is.peek();
        if (c == kEof || char_is_alnum(c) || c == '}' || c == '[') {
            return c;
        }
        is.get();
    }
}

// The longitude and latitude of "(longitude, latitude)"; false when the two
// are not numbers.
bool parse_location(const std::string& text, double& longitude, double& latitude) {
    std::string rest = trimmed(text);
    if (!rest.empty() && rest[0] == '(') {
        rest.erase(0, 1);
    }
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    std::string second = rest.substr(comma + 1);
    const size_t close = second.find(')');
    if (close != std::string::npos) {
        second.erase(close);
    }
    return token_is_number(trimmed(rest.substr(0, comma)).c_str(), longitude) &&
           token_is_number(trimmed(second).c_str(), latitude);
}

} // namespace

my_string Samples::build_ext_name(const my_string& file_name) const {
    return keyword_form_file_path(file_name);
}

int Samples::Read(std::istream& in, ProfileSettings& profile, Haplo_DB& haplotypes) {
    clean();
    ProfileSettings::operator=(profile);
    for (int s = 0; s < NbSamples; ++s) {
        my_string id;
        if (!get_next_ident(in, id)) {
            E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLENAME);
            return 0;
        }
        if (!(id == "samplename")) {
            E.report(ERROR, kPlace, MessageCode::SECTION_SAMPLES_MUST_BEGIN_WITH_SAMPLENAME, id);
            return 0;
        }
        my_string sample_name;
        if (!get_qstring(in, sample_name)) {
            E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLENAME);
            return 0;
        }
        Population read(sample_name, s, *this);
        if (!read_sample_entries(in, read, haplotypes)) {
            return 0;
        }
    }
    return 1;
}

int Samples::read_sample_entries(std::istream& in, Population& sample, Haplo_DB& haplotypes) {
    for (;;) {
        my_string id;
        if (!get_next_ident(in, id)) {
            engine_log() << "\tNo \"SampleData\" was found for sample \"" << sample.sample_name
                         << "\" before the end of the section" << std::endl;
            E.report(ERROR, kPlace, MessageCode::A_POPULATION_HAS_NO_DEFINED_DATA,
                     sample.sample_name);
            return 0;
        }
        if (id == "sampledata") {
            return read_sample_data(in, sample, haplotypes);
        }
        if (id == "samplesize") {
            const std::streampos size_at = in.tellg(); // for the message of a refused size
            const my_string token = next_token(in);
            double size = 0.0;
            // A whole number within the range of a count.
            if (!token_is_number(token, size) || size != std::trunc(size) ||
                std::fabs(size) > static_cast<double>(std::numeric_limits<int>::max())) {
                E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE, token);
                return 0;
            }
            if (size < 0.0) {
                engine_log() << "\tSampleSize " << token << " of sample \"" << sample.sample_name
                             << "\" on line " << line_number_at(in, size_at)
                             << " is negative: a sample holds 0 or more gene copies" << std::endl;
                E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE, token);
                return 0;
            }
            sample.sample_size = size;
            continue;
        }
        if (id == "samplelocation") {
            my_string rest;
            (void)rest.read_line(in);
            double longitude = 0.0;
            double latitude = 0.0;
            if (!parse_location(rest.c_str(), longitude, latitude)) {
                E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                         my_string("SampleLocation=") + rest);
                continue;
            }
            sample.sample_longitude = longitude;
            sample.sample_latitude = latitude;
            continue;
        }
        if (!is_sample_profile_keyword(id)) {
            E.report(ERROR, kPlace, MessageCode::INVALID_KEYWORD_IN_SECTION_SAMPLES, id);
            return 0;
        }
        if (!read_profile_id_content(in, id)) {
            return 0; // reported by the keyword's reader
        }
    }
}

int Samples::read_sample_data(std::istream& in, Population& sample, Haplo_DB& haplotypes) {
    std::ostream& log = engine_log();
    // The data are read with the profile as the keywords before them left it.
    sample.sample_profile = *this;
    const int c = peek_visible(in);
    if (char_is_alnum(c)) {
        my_string word;
        (void)get_qstring(in, word);
        word.to_upper();
        if (!(word == "EXTERN")) {
            log << "\tThe data of sample \"" << sample.sample_name
                << "\" must follow in braces or in a file named after EXTERN" << std::endl;
            E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, sample.sample_name);
            return 0;
        }
        my_string file;
        if (get_qstring(in, file)) {
            E.report(INFO, kPlace, MessageCode::READING_SAMPLE_DATA_IN_EXTERNAL_FILE);
            const my_string path = build_ext_name(file);
            // The text of the whole file: a read error never cuts it short unseen.
            std::string text;
            const WholeFile whole = read_whole_file(external_text_path(file, path), text, kPlace);
            if (whole == WholeFile::READ_ERROR) {
                return 0;
            }
            std::istringstream external(std::move(text));
            if (whole == WholeFile::UNOPENED) {
                log << "\tThe external file \"" << path << "\" of sample \"" << sample.sample_name
                    << "\" cannot be opened" << std::endl;
                E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, path);
                return 0;
            }
            if (!sample.read_genetic_data(external, haplotypes, 1)) {
                if (run_is_stopped(run_settings())) {
                    return 0; // the run is to stop: nothing was refused
                }
                E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, path);
                return 0;
            }
        }
        // Without a file name the sample is kept without data.
        (void)peek_entry_start(in);
    } else if (c == '{') {
        in.get();
        const std::clock_t start = get_sys_clock();
        log << "\tReading " << sample.sample_name << " ... " << std::endl;
        if (!sample.read_genetic_data(in, haplotypes, 0)) {
            if (run_is_stopped(run_settings())) {
                return 0; // the run is to stop: nothing was refused
            }
            E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, sample.sample_name);
            return 0;
        }
        log << "\tdone ! (" << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start))
            << " ms)\n"
            << std::endl;
        if (peek_entry_start(in) == '}') {
            in.get();
        } else {
            E.report(ERROR, kPlace, MessageCode::MISSING_CLOSING_BRACE_IN_SAMPLE_DEFINITION,
                     my_string("(\"") + sample.sample_name + "\")");
        }
    } else {
        log << "\tThe data of sample \"" << sample.sample_name
            << "\" must follow in braces or in a file named after EXTERN" << std::endl;
        E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, sample.sample_name);
        return 0;
    }
    return add_typed_sample(sample, kPlace) ? 1 : 0;
}

int Samples::explore(std::istream& in, ProfileSettings& profile, std::vector<std::string>* names) {
    std::ofstream out;
    if (!open_new_file(out, kSamplesFile)) {
        engine_log() << "\tUnable to write \"" << kSamplesFile << "\"" << std::endl;
        return 0;
    }
    out << profile.NbSamples << std::endl;
    int found = 0;
    int line_no = 0;
    my_string line;
    while (found < profile.NbSamples) {
        if (!read_project_line(in, line, line_no)) {
            E.report(WARNING, kExplorePlace, MessageCode::SAMPLENAME_KEYWORD_NOT_FOUND);
            return 0;
        }
        my_string lower(line);
        lower.to_lower();
        if (!lower.contains("samplename")) {
            continue;
        }
        // The name as the project spells it: between the first two double
        // quotes after the equal sign.
        const std::string text(line.c_str());
        std::string sample_name;
        const size_t equal = text.find('=');
        const size_t open = equal == std::string::npos ? equal : text.find('"', equal);
        if (open != std::string::npos) {
            const size_t close = text.find('"', open + 1);
            sample_name =
                text.substr(open + 1, close == std::string::npos ? close : close - open - 1);
            // Cut at the byte that ends a word, as a run reads the name.
            sample_name = sample_name.substr(0, sample_name.find(static_cast<char>(kWordEndByte)));
        }
        out << sample_name << std::endl;
        if (names != nullptr) {
            names->push_back(sample_name);
        }
        ++found;
    }
    return 1;
}
