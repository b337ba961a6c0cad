#include "samples/sample.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/stop_signals.h"
#include "foundation/tokenizer.h"
#include "population/sample_counts.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kPlace = "Samples::NewRead()";
// Renamings tried for one sample whose name is already taken.
constexpr int kMaxRenamings = 100;

} // namespace

std::unique_ptr<Population> typed_sample(TDataType type, const Population& read) {
    switch (type) {
    case DNA:
        return std::make_unique<PopulDNA>(read);
    case RFLP:
        return std::make_unique<PopulRFLP>(read);
    case MICROSAT:
        return std::make_unique<PopulMicrosat>(read);
    default:
        return std::make_unique<PopulStandard>(read);
    }
}

std::unique_ptr<PopGenetics> empty_typed_sample(TDataType type) {
    switch (type) {
    case DNA:
        return std::make_unique<PopulDNA>();
    case RFLP:
        return std::make_unique<PopulRFLP>();
    case MICROSAT:
        return std::make_unique<PopulMicrosat>();
    default:
        return std::make_unique<PopulStandard>();
    }
}

Samples::Samples() = default;

Samples::~Samples() {
    clean();
}

void Samples::clean() {
    sample_list.Flush();
    if (genealogy.sample_size() != 0) {
        TNode::hits.Flush();
    }
}

bool Samples::clean_unless_stopped(const settings* run) {
    StopReads stop(run);
    for (Population* p : sample_list) {
        if (p != nullptr && !p->give_back_entries_unless_stopped(stop)) {
            return false;
        }
    }
    clean();
    return true;
}

void Samples::clean_or_leave_to_the_process_end(const settings* run) {
    if (clean_unless_stopped(run)) {
        return;
    }
    for (Population* p : sample_list.Release()) {
        keep_until_the_process_ends(p);
    }
    clean();
}

int Samples::find_by_name(const my_string& sample_name) const {
    for (int k = 0; k < sample_list.GetItemsInContainer(); ++k) {
        const Population* p = sample_list[k];
        if (p != nullptr && p->sample_name == sample_name) {
            return k;
        }
    }
    return NOT_FOUND_INDEX;
}

namespace {

// What the reader of the samples section knows between its lines.
struct SectionState {
    int names_read = 0;      // SampleName lines accepted
    bool name_given = false; // a name waits for its data
    my_string sample_name;
    bool size_given = false; // a SampleSize line was read for the sample to come
    double size = 0.0;
};

} // namespace

int Samples::NewReadSamples(std::istream& in, ProfileSettings& profile, Haplo_DB& haplotypes,
                            int& line_no, my_string& current, SampleKeywordsSeen& seen) {
    std::ostream& log = engine_log();
    clean();
    ProfileSettings::operator=(profile);
    SectionState st;
    bool at_header = false;
    while (in.good() && read_project_line(in, current, line_no)) {
        my_string text(current);
        clearLineAfterPoundSign(text);
        if (is_header_line(text, "[STRUCTURE]") || is_header_line(text, "[MANTEL]")) {
            at_header = true;
            break;
        }
        const my_string keyword = keyword_name(text);
        if (keyword.contains("SAMPLENAME")) {
            seen.name = true;
            if (!checkForPresenceOfEqualSign(text, "SampleName", line_no)) {
                continue;
            }
            my_string value;
            if (!getQuotedString(text, value, "SampleName", line_no)) {
                // A sample without its name cannot be read, nor the samples
                // and groups after it: the project is not read.
                refuse_project_line(kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLENAME,
                                    line_no, quoted_value_fix(text, "SampleName"));
                return 0;
            }
            // Cut at the byte that ends a word, as the readers of the groups
            // and of the keyword form read the name.
            (void)cut_at_first(value, static_cast<char>(kWordEndByte));
            st.sample_name = value;
            ++st.names_read;
            st.name_given = true;
        } else if (keyword.contains("SAMPLESIZE")) {
            seen.size = true;
            if (!checkForPresenceOfEqualSign(text, "SampleSize", line_no)) {
                continue;
            }
            double value = 0.0;
            if (!getValue(text, value, "SampleSize", line_no)) {
                refuse_project_line(kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE,
                                    line_no,
                                    number_value_fix(text,
                                                     "the sample's size, a whole number of 0 or "
                                                     "more,",
                                                     "SampleSize=6"));
                return 0;
            }
            if (value < 0.0) {
                log << "\tProject file, Line #" << line_no << " : SampleSize " << value
                    << " is negative: a sample holds 0 or more gene copies. Aborting reading "
                       "project"
                    << std::endl;
                E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE);
                return 0;
            }
            st.size = value;
            st.size_given = true;
        } else if (keyword.contains("SAMPLEDATA")) {
            if (!st.name_given) {
                E.report(WARNING, kPlace, MessageCode::SAMPLENAME_KEYWORD_NOT_FOUND);
                log << "Warning: Keyword \"SampleName\" not found while data is defined for "
                       "population #"
                    << st.names_read + 1 << std::endl;
                return 0;
            }
            seen.data = true;
            // Relative frequencies are counted from the sample's own size: a
            // sample without one cannot be read (a size given for an earlier
            // sample is never taken).
            if (!st.size_given && Frequency == RELATIVE_FREQUENCIES) {
                log << "\tProject file, Line #" << line_no << " : No \"SampleSize\" given for "
                    << "population \"" << st.sample_name
                    << "\", whose frequencies are relative. Aborting reading project" << std::endl;
                E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_SAMPLESIZE);
                return 0;
            }
            Population read(my_string("noName"), -1, *this);
            read.sample_index = st.names_read - 1;
            read.sample_size = st.size_given ? std::trunc(st.size) : 0.0;
            read.sample_name = st.sample_name;
            read.data_line = line_no;

            std::ifstream external;
            const bool is_external = text.contains("EXTERN") != 0;
            my_string file_name;
            if (is_external) {
                E.report(INFO, kPlace, MessageCode::READING_SAMPLE_DATA_IN_EXTERNAL_FILE);
                if (!getQuotedString(text, file_name, "Extern sample data", line_no)) {
                    log << "\tNo file name given after EXTERN for population \"" << st.sample_name
                        << "\" on line " << line_no << ". Aborting reading project" << std::endl;
                    E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
                    return 0;
                }
                (void)open_input_file(external, external_file_path(file_name).c_str());
                if (!external.is_open()) {
                    log << "\tWarning: External file \"" << file_name << "\" listed on line "
                        << line_no << " cannot be open. Check that it exists...\n"
                        << std::endl;
                    E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
                    return 0;
                }
                log << "\tReading sample data for population \"" << st.sample_name
                    << "\" in external file\"" << file_name << "\"" << std::endl;
            }
            const std::clock_t start = get_sys_clock();
            log << "\tReading " << st.sample_name << " ... " << std::endl;
            int external_line_no = 0;
            my_string external_line;
            const int ok = is_external
                               ? read.New_read_genetic_data(external, haplotypes, 1,
                                                            external_line_no, external_line)
                               : read.New_read_genetic_data(in, haplotypes, 0, line_no, current);
            if (is_external && report_read_error(external, kPlace, external_file_path(file_name))) {
                return 0;
            }
            if (ok == 0 && run_is_stopped(run_settings())) {
                return 0; // the run is to stop: nothing was refused
            }
            if (ok == 0) {
                // Where the reading stopped: the file and its line.
                const my_string where =
                    is_external
                        ? my_string("external file \"") + file_name + "\", line " +
                              std::to_string(external_line_no).c_str()
                        : my_string("project file, line ") + std::to_string(line_no).c_str();
                E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA, where);
                return 0;
            }
            log << "\tdone ! ("
                << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start)) << " ms)\n"
                << std::endl;

            if (!add_typed_sample(read, kPlace)) {
                return 0;
            }
            st.name_given = false;
            st.size_given = false;
        } else if (is_unknown_subsection_header(text)) {
            // A misspelt header ("[[Structur]]"): its lines are read as part
            // of the samples section, which passes them over.
            report_unknown_subsection_header(kPlace, text, line_no);
        }
    }
    if (st.names_read != NbSamples) {
        E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_FOR_NBSAMPLES);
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

bool Samples::add_typed_sample(Population& read, const char* place) {
    double copies = read.sample_size;
    for (const Population* p : sample_list) {
        copies += p->sample_size;
    }
    if (copies > MAX_GENE_COPIES) {
        engine_log() << "\tWith sample \"" << read.sample_name << "\" the samples count more than "
                     << whole_text(MAX_GENE_COPIES)
                     << " gene copies together, more than the engine holds. Aborting reading "
                        "project"
                     << std::endl;
        E.report(ERROR, place, MessageCode::TOO_MANY_ALLELES_OR_TOO_LARGE_SAMPLE, read.sample_name);
        return false;
    }
    for (int k = 0; k < kMaxRenamings && find_by_name(read.sample_name) != NOT_FOUND_INDEX; ++k) {
        read.sample_name += std::to_string(k).c_str();
        E.report(WARNING, place,
                 MessageCode::TWO_SAMPLES_HAVE_THE_SAME_NAME_RENAMING_SECOND_SAMPLE);
    }
    std::unique_ptr<Population> sample = typed_sample(DataType, read);
    (void)sample_list.Add(sample.release());
    return true;
}

std::ostream& operator<<(std::ostream& os, Samples& samples) {
    os << "\n\t[[Samples]]\n\n";
    for (const Population* sample : samples.sample_list) {
        os << *sample;
    }
    os << "\n\n";
    return os;
}
