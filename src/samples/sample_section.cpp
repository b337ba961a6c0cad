// The one reader of the [[Samples]] section (Samples::read_section), through
// which a run (NewReadSamples), a translation (Read) and an exploration
// (explore) read it: the keywords of each line, one per line or several as
// the keyword form writes them, the braces of each sample's data on the
// SampleData line or alone on a line below it, and data on the lines of both
// braces. The data of each data type are read by the block readers of the
// samples (popbase_read.cpp), from the lines that SampleDataLines gives.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "population/sample_counts.h"
#include "population/sample_data_lines.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

// The keywords that the section reads, as a refusal lists them.
constexpr const char* kSectionKeywords = "SampleName, SampleSize, SampleData and SampleLocation";

// The keywords of the [Profile] section, as the readers find them in a
// keyword's name (upper case).
const char* const kProfileKeywords[] = {
    "TITLE",          "NBSAMPLES",     "DATATYPE",        "GENOTYPICDATA", "LOCUSSEPARATOR",
    "GAMETICPHASE",   "RECESSIVEDATA", "RECESSIVEALLELE", "MISSINGDATA",   "FREQUENCY",
    "COMPDISTMATRIX", "EPSILONVALUE",  "NBLOCI",          "LOCILABELS",    "LOCUSLISTING",
    "USEDHAPLLIST",   "INTERLEAVE",    "INDIVIDUALLEVEL", "NBGROUPS",
};

bool is_profile_keyword(const std::string& upper) {
    return std::any_of(std::begin(kProfileKeywords), std::end(kProfileKeywords),
                       [&upper](const char* k) { return upper == k; });
}

// True when the line holds braces alone, with white space around them.
bool braces_alone(const my_string& text) {
    const std::string seen = trimmed_white_space(text.c_str());
    return !seen.empty() && std::all_of(seen.begin(), seen.end(), [](char c) {
        return c == '{' || c == '}' || c == ' ' || c == '\t';
    });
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

// Where a further keyword entry begins after the SampleLocation entry that
// begins at `at` of `line`, whose value runs to its closing parenthesis;
// npos when none follows.
size_t entry_after_location(const std::string& line, size_t at) {
    const size_t close = line.find(')', at);
    if (close == std::string::npos) {
        return std::string::npos;
    }
    const size_t next = line.find_first_not_of(kBlanks, close + 1);
    return next != std::string::npos && is_keyword_line(line.substr(next)) ? next
                                                                           : std::string::npos;
}

// The refusal of line `line_no` of the project file (refuse_project_line),
// its text quoted with single blanks, so that an exploration, which reads the
// file itself, says it in the words of a run, which reads its cleaned copy.
void refuse_line(const char* place, MessageCode code, int line_no, const std::string& why) {
    refuse_project_line(place, code, line_no, with_single_blanks(why));
}

std::string sample_named(const my_string& name) {
    return std::string("sample \"") + name.c_str() + "\"";
}

} // namespace

// What the reader knows between the lines of the section.
struct Samples::SectionState {
    int names_read = 0;      // SampleName entries accepted
    bool name_given = false; // a name waits for its data
    my_string sample_name;
    int name_line_no = 0;    // the line of the name that waits
    bool size_given = false; // a SampleSize was read for the sample to come
    double size = 0.0;
    double longitude = 0.0; // a SampleLocation read for the sample to come
    double latitude = 0.0;
    // A run's: below a header that does not end the section, whose lines the
    // section does not read and passes over with it.
    bool below_passed_header = false;
    // The data read last, while blank lines and comments alone have followed
    // their closing brace: the sample and the line of the brace (0: none).
    my_string closed_sample;
    int closed_line_no = 0;
    // A SampleLocation entry of the sample to come whose place, written
    // without its parentheses, took the rest of its line and a SampleData
    // with it: the entry and its line, for the refusal of the data lines
    // that then stand outside every sample's data (0: none).
    std::string location_entry;
    int location_line_no = 0;
};

int Samples::read_section(std::istream& in, const SectionReading& how, int& line_no,
                          my_string& current, SampleKeywordsSeen& seen) {
    std::ostream& log = engine_log();
    SectionState st;
    bool at_header = false;
    for (std::streampos start = in.tellg(); in.good() && read_project_line(in, current, line_no);
         start = in.tellg()) {
        my_string text(current);
        clearLineAfterPoundSign(text);
        if (is_header_line(text, "[STRUCTURE]") || is_header_line(text, "[MANTEL]") ||
            (how.every_header_ends && is_header_text(text))) {
            if (how.every_header_ends) {
                in.clear();
                in.seekg(start);
            }
            at_header = true;
            break;
        }
        if (is_header_text(text)) {
            // A misspelt header ("[[Structur]]") or one out of its place: its
            // lines are read as part of the samples section, which passes
            // over those it does not read.
            if (is_unknown_subsection_header(text)) {
                report_unknown_subsection_header(how.place, text, line_no);
            }
            st.below_passed_header = true;
            st.closed_line_no = 0;
            continue;
        }
        if (trimmed_white_space(text.c_str()).empty() || braces_alone(text)) {
            continue;
        }
        // A line that names a keyword of the section is read as its
        // keyword's, its equal sign missing.
        const my_string keyword = keyword_name(text);
        if (!is_keyword_line(text.c_str()) && !keyword.contains("SAMPLENAME") &&
            !keyword.contains("SAMPLESIZE") && !keyword.contains("SAMPLEDATA") &&
            !keyword.contains("SAMPLELOCATION")) {
            if (st.below_passed_header) {
                continue;
            }
            refuse_text_outside_data(text, line_no, st, how.place);
            return 0;
        }
        st.closed_line_no = 0;
        if (!read_line_entries(in, how, line_no, current, text, st, seen)) {
            return 0;
        }
    }
    if (st.name_given) {
        refuse_line(how.place, MessageCode::A_POPULATION_HAS_NO_DEFINED_DATA, st.name_line_no,
                    sample_named(st.sample_name) +
                        " has no SampleData before the end of the [[Samples]] section: " +
                        (st.location_line_no > 0
                             ? location_fix(st)
                             : "write its data (SampleData= { and the data lines, then their "
                               "closing brace) below its SampleName, or leave the sample out"));
        return 0;
    }
    if (st.names_read != NbSamples) {
        E.report(WARNING, how.place, MessageCode::INVALID_VALUE_FOR_NBSAMPLES);
        if (at_header) {
            log << "Warning: " << st.names_read
                << " samples are actually listed in project file, while " << NbSamples
                << " are defined in the [[Profile]] section\n"
                << std::endl;
        } else {
            log << "Warning: " << st.names_read
                << " samples are actually listed in project file, while \n"
                << NbSamples
                << " are defined in the [[Profile]] section. Adjusting no. of samples...\n"
                << std::endl;
            NbSamples = st.names_read;
        }
    }
    return 1;
}

bool Samples::read_line_entries(std::istream& in, const SectionReading& how, int& line_no,
                                my_string& current, const my_string& text, SectionState& st,
                                SampleKeywordsSeen& seen) {
    std::ostream& log = engine_log();
    const char* const place = how.place;
    const std::string line(text.c_str());
    for (size_t at = 0;;) {
        size_t next = std::string::npos;
        const my_string whole(line.c_str() + at);
        const my_string keyword = keyword_name(whole);
        if (keyword.contains("SAMPLENAME")) {
            seen.name = true;
            next = next_entry_at(line, at, true);
            const my_string given = entry_text(line, at, next);
            if (!checkForPresenceOfEqualSign(given, "SampleName", line_no)) {
                return true;
            }
            // A second name before the data of the first would leave the
            // first sample unread.
            if (st.name_given) {
                refuse_line(place, MessageCode::A_POPULATION_HAS_NO_DEFINED_DATA, line_no,
                            std::string(given.c_str()) + " follows the SampleName of " +
                                sample_named(st.sample_name) + " (line " +
                                std::to_string(st.name_line_no) + "), which has no SampleData: " +
                                (st.location_line_no > 0
                                     ? location_fix(st)
                                     : "write the data of " + sample_named(st.sample_name) +
                                           " (SampleData= { and the data lines, then their "
                                           "closing brace) before this line, or leave that "
                                           "sample out"));
                return false;
            }
            my_string value;
            if (!getQuotedString(given, value, "SampleName", line_no)) {
                // A sample without its name cannot be read, nor the samples
                // and groups after it: the project is not read.
                refuse_line(place, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLENAME, line_no,
                            quoted_value_fix(given, "SampleName"));
                return false;
            }
            // Cut at the byte that ends a word, as the readers of the groups
            // read the name.
            (void)cut_at_first(value, static_cast<char>(kWordEndByte));
            st.sample_name = value;
            st.name_line_no = line_no;
            ++st.names_read;
            st.name_given = true;
        } else if (keyword.contains("SAMPLESIZE")) {
            seen.size = true;
            next = next_entry_at(line, at, false);
            const my_string given = entry_text(line, at, next);
            if (!checkForPresenceOfEqualSign(given, "SampleSize", line_no)) {
                return true;
            }
            double value = 0.0;
            if (!getValue(given, value, "SampleSize", line_no)) {
                refuse_line(place, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE, line_no,
                            number_value_fix(given,
                                             "the sample's size, a whole number of 0 or "
                                             "more,",
                                             "SampleSize=6"));
                return false;
            }
            if (value < 0.0) {
                log << "\tProject file, Line #" << line_no << " : SampleSize " << value
                    << " is negative: a sample holds 0 or more gene copies. Aborting reading "
                       "project"
                    << std::endl;
                E.report(ERROR, place, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE);
                return false;
            }
            st.size = value;
            st.size_given = true;
        } else if (keyword.contains("SAMPLEDATA")) {
            // The data follow the SampleData entry, the last of its line.
            seen.data = st.name_given || seen.data;
            return read_data_entry(in, how, line_no, current, line, at, st);
        } else if (keyword.contains("SAMPLELOCATION")) {
            next = entry_after_location(line, at);
            const my_string given = entry_text(line, at, next);
            const std::string value(given.extract_after('=').c_str());
            my_string upper_value(value.c_str());
            upper_value.to_upper();
            if (next == std::string::npos && upper_value.contains("SAMPLEDATA")) {
                st.location_entry = given.c_str();
                st.location_line_no = line_no;
            }
            if (!parse_location(value, st.longitude, st.latitude)) {
                E.report(WARNING, place, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                         my_string("SampleLocation=") + value.c_str());
            }
        } else if (st.below_passed_header) {
            return true; // the line of a header passed over
        } else {
            const std::string given = trimmed_white_space(line.substr(at, line.find('=', at) - at));
            my_string upper(given.c_str());
            upper.to_upper();
            refuse_line(
                place, MessageCode::INVALID_KEYWORD_IN_SECTION_SAMPLES, line_no,
                given + " is no keyword of the [[Samples]] section, which reads " +
                    kSectionKeywords + ": " +
                    (is_profile_keyword(upper.c_str())
                         ? "write it in the [Profile] section, where it holds for every sample"
                         : "write one of them before the equal sign, or leave the line out"));
            return false;
        }
        if (next == std::string::npos) {
            return true;
        }
        at = next;
    }
}

bool Samples::read_data_entry(std::istream& in, const SectionReading& how, int& line_no,
                              my_string& current, const std::string& line, size_t at,
                              SectionState& st) {
    std::ostream& log = engine_log();
    const char* const place = how.place;
    if (!st.name_given) {
        E.report(WARNING, place, MessageCode::SAMPLENAME_KEYWORD_NOT_FOUND);
        log << "Warning: Keyword \"SampleName\" not found while data is defined for "
               "population #"
            << st.names_read + 1 << std::endl;
        return false;
    }
    // Relative frequencies are counted from the sample's own size: a sample
    // without one cannot be read (a size given for an earlier sample is never
    // taken).
    if (!st.size_given && Frequency == RELATIVE_FREQUENCIES) {
        log << "\tProject file, Line #" << line_no << " : No \"SampleSize\" given for "
            << "population \"" << st.sample_name
            << "\", whose frequencies are relative. Aborting reading project" << std::endl;
        E.report(WARNING, place, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE);
        return false;
    }
    Population read(my_string("noName"), -1, *this);
    read.sample_index = st.names_read - 1;
    read.sample_size = st.size_given ? std::trunc(st.size) : 0.0;
    read.sample_name = st.sample_name;
    read.data_line = line_no;
    read.sample_longitude = st.longitude;
    read.sample_latitude = st.latitude;

    const std::string entry = line.substr(at);
    const size_t brace = entry.find('{');
    if (extern_word_at(entry.substr(0, brace)) != std::string::npos) {
        if (!read_external_data(how, my_string(entry.c_str()), line_no, read)) {
            return false;
        }
    } else {
        const int data_line_no = line_no;
        // The text after the opening brace on its line is the data's first
        // line: its comment begins at its first '#', as on every data line.
        std::string first;
        if (brace != std::string::npos) {
            first = current.c_str() + at + brace + 1;
        } else {
            // The opening brace stands alone, or before the first data, on a
            // line below, with nothing but blank lines and comments between.
            my_string text;
            bool found = false;
            while (in.good() && read_project_line(in, current, line_no)) {
                text = current;
                clearLineAfterPoundSign(text);
                const std::string seen = trimmed_white_space(text.c_str());
                if (seen.empty()) {
                    continue;
                }
                if (seen.front() == '{') {
                    first = std::string(current.c_str())
                                .substr(std::string(current.c_str()).find('{') + 1);
                    found = true;
                }
                break;
            }
            if (!found) {
                const std::string seen = trimmed_white_space(text.c_str());
                // The line as it stands up to the equal sign of its SampleData.
                const size_t equal = line.find('=', at);
                const std::string write =
                    "write line " + std::to_string(data_line_no) + " as " +
                    trimmed_white_space(
                        line.substr(0, equal == std::string::npos ? line.size() : equal + 1)) +
                    " {";
                if (seen.empty() || line_no == data_line_no) {
                    refuse_line(place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, data_line_no,
                                trimmed_white_space(entry) + " of " + sample_named(st.sample_name) +
                                    " is followed by no opening brace, and the data "
                                    "of the sample by no line: " +
                                    write +
                                    ", then the data lines and their closing "
                                    "brace");
                } else {
                    refuse_line(place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, line_no,
                                seen + " stands where the opening brace of the data of " +
                                    sample_named(st.sample_name) +
                                    " belongs (SampleData "
                                    "on line " +
                                    std::to_string(data_line_no) +
                                    "), where nothing is read: " + write);
                }
                return false;
            }
        }
        first = first.substr(0, first.find('#'));
        SampleDataLines lines(in, false, line_no, current, st.sample_name, place);
        lines.begin_with(first);
        if (how.section_words_are_data) {
            lines.read_section_words_as_data();
        }
        if (how.haplotypes == nullptr) {
            if (!lines.pass_over()) {
                return false;
            }
        } else if (!read_logged_data(read, lines, *how.haplotypes, place, "project file",
                                     [] { return false; })) {
            return false;
        }
        // The data end at their closing brace: text after it would be read
        // as nobody's.
        if (!lines.after_closing().empty()) {
            const std::string& after = lines.after_closing();
            refuse_line(place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, lines.closing_line_no(),
                        after + " stands after the closing brace of the data of " +
                            sample_named(st.sample_name) + ", where nothing is read: " +
                            (is_keyword_line(after)
                                 ? "write it on a line of its own, below the closing brace"
                                 : "write each data line of the sample before its closing brace"));
            return false;
        }
        st.closed_sample = st.sample_name;
        st.closed_line_no = lines.closing_line_no();
    }
    if (how.names != nullptr) {
        how.names->push_back(st.sample_name.c_str());
    } else if (!add_typed_sample(read, place)) {
        return false;
    }
    st.name_given = false;
    st.size_given = false;
    st.longitude = 0.0;
    st.latitude = 0.0;
    st.location_entry.clear();
    st.location_line_no = 0;
    return true;
}

bool Samples::read_external_data(const SectionReading& how, const my_string& entry, int line_no,
                                 Population& sample) {
    std::ostream& log = engine_log();
    const char* const place = how.place;
    const my_string& sample_name = sample.sample_name;
    if (how.haplotypes != nullptr) {
        E.report(INFO, place, MessageCode::READING_SAMPLE_DATA_IN_EXTERNAL_FILE);
    }
    my_string file_name;
    if (!getExternalFileName(entry, file_name, "Extern sample data", line_no)) {
        log << "\tNo file name given after EXTERN for population \"" << sample_name << "\" on line "
            << line_no << ". Aborting reading project" << std::endl;
        E.report(ERROR, place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
        return false;
    }
    if (how.haplotypes == nullptr) {
        return true; // an exploration reads no data
    }
    // The file's text, and the path by which the messages name it.
    std::unique_ptr<std::istream> external;
    my_string path;
    if (how.keyword_form_files) {
        path = keyword_form_file_path(file_name);
        // The text of the whole file: a read error never cuts it short unseen.
        std::string text;
        const WholeFile whole = read_whole_file(external_text_path(file_name, path), text, place);
        if (whole == WholeFile::READ_ERROR) {
            return false;
        }
        if (whole == WholeFile::UNOPENED) {
            log << "\tThe external file \"" << path << "\" of sample \"" << name
                << "\" cannot be opened" << std::endl;
            E.report(ERROR, place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, path);
            return false;
        }
        external = std::make_unique<std::istringstream>(std::move(text));
    } else {
        path = external_file_path(file_name);
        auto file = std::make_unique<std::ifstream>();
        (void)open_input_file(*file, path.c_str());
        if (!file->is_open()) {
            log << "\tWarning: External file \"" << file_name << "\" listed on line " << line_no
                << " cannot be open. Check that it exists...\n"
                << std::endl;
            E.report(ERROR, place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
            return false;
        }
        external = std::move(file);
    }
    log << "\tReading sample data for population \"" << sample_name << "\" in external file\""
        << file_name << "\"" << std::endl;
    int external_line_no = 0;
    my_string external_line;
    SampleDataLines lines(*external, true, external_line_no, external_line, sample_name, place);
    return read_logged_data(
        sample, lines, *how.haplotypes, place,
        std::string("external file \"") + file_name.c_str() + "\"",
        [&] { return !how.keyword_form_files && report_read_error(*external, place, path); });
}

bool Samples::read_logged_data(Population& sample, SampleDataLines& lines, Haplo_DB& haplotypes,
                               const char* place, const std::string& file,
                               const std::function<bool()>& unreadable) const {
    std::ostream& log = engine_log();
    const std::clock_t start = get_sys_clock();
    log << "\tReading " << sample.sample_name << " ... " << std::endl;
    const int ok = sample.New_read_genetic_data(lines, haplotypes);
    if (unreadable()) {
        return false;
    }
    if (ok == 0 && run_is_stopped(run_settings())) {
        return false; // the run is to stop: nothing was refused
    }
    if (ok == 0) {
        E.report(ERROR, place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA,
                 my_string((file + ", line " + std::to_string(lines.line_no())).c_str()));
        return false;
    }
    log << "\tdone ! (" << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start))
        << " ms)\n"
        << std::endl;
    return true;
}

namespace {

// What to write in place of the SampleLocation entry `entry` (of line
// `line_no`) whose place, without its parentheses, took the rest of its
// line, a SampleData with it: the place in its form (x, y), the rest after.
std::string location_fix_of(const std::string& entry, int line_no) {
    my_string upper(entry.c_str());
    upper.to_upper();
    const std::string upper_text(upper.c_str());
    const size_t equal = entry.find('=');
    const size_t data = upper_text.find("SAMPLEDATA", equal == std::string::npos ? 0 : equal);
    const size_t from = equal == std::string::npos ? 0 : equal + 1;
    std::string place = trimmed(entry.substr(from, data - from));
    if (place.empty() || place.front() != '(') {
        place = "(" + place;
    }
    if (place.back() != ')') {
        place += ")";
    }
    return "the SampleLocation entry on line " + std::to_string(line_no) + ", " + entry +
           ", takes the rest of its line as the sample's place, its SampleData too: write the "
           "place in parentheses, in the form (x, y), as in SampleLocation= " +
           place + " " + entry.substr(data);
}

} // namespace

std::string Samples::location_fix(const SectionState& st) {
    return location_fix_of(st.location_entry, st.location_line_no);
}

void Samples::refuse_text_outside_data(const my_string& text, int line_no, const SectionState& st,
                                       const char* place) const {
    const std::string given = trimmed_white_space(text.c_str());
    const std::string why =
        st.closed_line_no > 0
            ? given + " stands after the closing brace of the data of " +
                  sample_named(st.closed_sample) + " (line " + std::to_string(st.closed_line_no) +
                  "), where nothing is read: write the data lines of a sample before its "
                  "closing brace"
        : st.name_given && st.location_line_no > 0
            ? given + " stands before the SampleData of " + sample_named(st.sample_name) +
                  " (SampleName on line " + std::to_string(st.name_line_no) +
                  "), where nothing is read: " + location_fix(st)
        : st.name_given
            ? given + " stands before the SampleData of " + sample_named(st.sample_name) +
                  " (SampleName on line " + std::to_string(st.name_line_no) +
                  "), where nothing is read: write SampleData= { on a line above the data of "
                  "the sample"
            : given + " stands outside the data of every sample, where nothing is read: write "
                      "the data lines of a sample between the braces of its SampleData";
    refuse_line(place, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, line_no, why);
}
