// The project file in its older keyword form: the reader of the export path
// (Project::open), the exploration of the explore mode (Project::explore),
// the back-up writer and the small helpers of the same unit.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "foundation/work_files.h"
#include "project/project.h"
#include "projectfiles/dmat_section.h"
#include "runenv/output_switch.h"
#include "runenv/proj_prep.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kOpenPlace = "Project::open()";
constexpr const char* kExplorePlace = "Project::explore()";

// The subsection numbers (positions in the table of subsection names + 1).
enum Subsection : int {
    DISTANCE_MATRIX = 1,
    HAPLOTYPE_LIST = 2,
    SAMPLES = 3,
    STRUCTURE = 4,
    MANTEL = 5,
};
// A project holds each kind of subsection once: at most five subsections.
constexpr int kMaxSubsections = NBSS;

// The files an exploration writes besides the summary, in the working
// directory, and the summary's name in the engine directory.
constexpr const char* kGroupsFile = "groups.txt";
constexpr const char* kSummaryFile = "vxl_pro.txt";

// What next_subsection returns for a subsection of an unknown name.
constexpr int kUnknownSubsection = -1;

// The number of the line that the stream has just read to its end (the
// lines before its position, counting a last line without a line end), or
// 0 when the stream cannot tell its position. The stream is left where it
// stood.
int line_just_read(std::istream& in) {
    in.clear();
    const std::streampos end = in.tellg();
    if (end == std::streampos(-1)) {
        return 0;
    }
    in.seekg(0);
    int lines = 0;
    int last = '\n';
    const std::streamoff length = end;
    for (std::streamoff i = 0; i < length; ++i) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            break;
        }
        lines += c == '\n' ? 1 : 0;
        last = c;
    }
    in.clear();
    in.seekg(end);
    return last == '\n' ? lines : lines + 1;
}

// The next subsection of the [Data] section: its number, 0 when there is
// none, or kUnknownSubsection for a "[[...]]" header of no known name (which
// get_next_subsection reports; the log names it and its line). Blank lines
// and comments before it are passed over.
int next_subsection(std::istream& in) {
    (void)peek_visible(in);
    my_string name;
    const int number = get_next_subsection(in, name);
    if (number == 0 && !name.is_null()) {
        const int line = line_just_read(in);
        engine_log() << "\tThe subsection \"[[" << name << "]]\"";
        if (line > 0) {
            engine_log() << " on line " << line;
        }
        engine_log() << " is none that a project holds: the project is not read further"
                     << std::endl;
        return kUnknownSubsection;
    }
    return number;
}

// The report of a subsection beyond the five kinds a project may hold.
void report_too_many(const char* place) {
    E.report(ERROR, place, MessageCode::TOO_MANY_SUB_SECTIONS_FOUND_MAX_4,
             "a project holds at most five subsections, one of each kind");
}

// Hands each subsection of the [Data] section, by its number, to `handle`
// (1: go on, 0: stop). 1 after at least one subsection; 0 after the
// handler's failure, or after a report: a subsection of unknown name (the
// project is not read past a header it cannot place), no subsection at all,
// or a sixth.
template <class Handle>
int for_each_subsection(std::istream& in, const char* place, Handle handle) {
    int count = 0;
    for (;;) {
        const int number = next_subsection(in);
        if (number == kUnknownSubsection) {
            return 0;
        }
        if (number == 0) {
            break;
        }
        if (count >= kMaxSubsections) {
            report_too_many(place);
            return 0;
        }
        if (!handle(number)) {
            return 0;
        }
        ++count;
    }
    if (count == 0) {
        E.report(ERROR, place, MessageCode::NO_SUBSECTIONS_FOUND);
        return 0;
    }
    return 1;
}

const char* const kDataTypeWords[] = {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"};

} // namespace

// ------------------------------------------------------------------ reading

int Project::open() {
    // External files named in the project are read from its folder.
    my_string folder(settings::get_input_file());
    folder.extract_path();
    return open(folder);
}

int Project::open(const my_string& external_folder) {
    // The reader rewinds its stream: it reads the text of the whole file,
    // so that a read error is never taken for the end of a shorter file.
    std::string text;
    switch (read_whole_file(settings::get_input_file(), text, kOpenPlace)) {
    case WholeFile::UNOPENED:
        E.report(WARNING, kOpenPlace, MessageCode::UNABLE_TO_OPEN_PROJECT_FILE,
                 settings::get_input_file());
        return 0;
    case WholeFile::READ_ERROR:
        return 0;
    case WholeFile::READ:
        break;
    }
    std::istringstream in(std::move(text));
    set_run_settings(&run_settings);
    set_path_resolver(external_source_resolver(external_folder));
    const int result = read_keyword_form(in);
    link_profile();
    return result;
}

int Project::read_keyword_form(std::istream& in) {
    // No Mantel set-up of an earlier project is kept, whether or not this
    // one has a Mantel subsection.
    mantel.reset_for_new_project();
    std::ostream& log = engine_log();
    std::clock_t start = get_sys_clock();
    log << "Reading general settings in input file ..." << std::endl;
    if (!get_profile_settings(in)) {
        E.report(ERROR, kOpenPlace, MessageCode::UNABLE_TO_READ_PROFILE_SETTINGS);
        return 0;
    }
    log << "done ! (" << clock_ms_since(start) << " ms)" << std::endl;

    start = get_sys_clock();
    log << "Reading data section in input file ..." << std::endl;
    (void)go_to_section(in, "data");
    if (!for_each_subsection(in, kOpenPlace,
                             [&](int number) { return read_keyword_subsection(in, number); })) {
        return 0;
    }
    log << "done ! (" << clock_ms_since(start) << " ms)" << std::endl;
    return 1;
}

int Project::read_keyword_subsection(std::istream& in, int number) {
    std::ostream& log = engine_log();
    const std::clock_t start = get_sys_clock();
    int ok = 0;
    switch (number) {
    case DISTANCE_MATRIX:
        if (GivenDistMat == 0) {
            E.report(WARNING, kOpenPlace, MessageCode::DISTANCE_MATRIX_IN_PROJECT_FILE_IS_IGNORED);
            return 1;
        }
        log << "\tReading distance matrix ..." << std::endl;
        ok = dist_mat.open(in, *this);
        break;
    case HAPLOTYPE_LIST:
        log << "\tReading haplotype list ..." << std::endl;
        ok = haplo_list.open(in, *this);
        break;
    case SAMPLES:
        log << "\tReading sample data ..." << std::endl;
        ok = samples->Read(in, *this, haplo_list);
        if (!ok && run_settings.is_stop() == 0) {
            log << "\n\tUnable to read the specified number of populations.\n" << std::endl;
        }
        break;
    case STRUCTURE:
    case MANTEL:
        if (samples->IsEmpty()) {
            E.report(ERROR, kOpenPlace,
                     MessageCode::UNABLE_TO_READ_STRUCTURE_SECTION_NO_SAMPLES_ARE_DEFINED);
            return 0;
        }
        if (number == STRUCTURE) {
            log << "\tReading genetic structure ..." << std::endl;
            ok = structure->open(in, *this, *samples);
        } else {
            log << "\tReading mantel section ..." << std::endl;
            ok = mantel.open(in, *this);
        }
        break;
    default:
        break;
    }
    if (!ok) {
        return 0;
    }
    log << "\tdone ! (" << clock_ms_since(start) << " ms)" << std::endl;
    if (number == SAMPLES && !(UsedHaplList == "NONE") && haplo_list.is_null()) {
        E.report(WARNING, kOpenPlace, MessageCode::SPECIFIED_HAPLOTYPE_LIST_WAS_FOUND_EMPTY);
    }
    return 1;
}

// ---------------------------------------------------------------- exploring

int Project::explore(const char* directory) {
    std::ostream& log = engine_log();
    // The files an exploration writes are never written over a file that no
    // run wrote; those it wrote are entered as work files on every way out.
    const std::string written[] = {kGroupsFile, SAMPLES_LIST_FILE,
                                   std::string(directory) + kSummaryFile};
    for (const std::string& name : written) {
        if (!work_file_is_free(name)) {
            log << "\tThe file \"" << name
                << "\" was not written by a run of this program: it is left as it is, and the "
                   "project is not explored"
                << std::endl;
            return 0;
        }
    }
    struct NoteOnExit {
        const std::string (&names)[3];
        ~NoteOnExit() {
            for (const std::string& name : names) {
                // A file that a stop keeps from being entered goes: under a
                // work name, a file that no register enters would stop every
                // later exploration there.
                if (!note_work_file(name) && !work_file_is_free(name)) {
                    std::error_code ec;
                    std::filesystem::remove(name, ec);
                }
            }
        }
    } note{written};
    dist_mat.matrix_name = "none";
    {
        std::ofstream groups;
        if (open_new_file(groups, kGroupsFile)) {
            groups << "0" << std::endl;
        }
    }
    // The text of the whole file, as the keyword-form reader reads it.
    std::string text;
    switch (read_whole_file(settings::get_input_file(), text, kExplorePlace)) {
    case WholeFile::UNOPENED:
        E.report(ERROR, kExplorePlace, MessageCode::UNABLE_TO_OPEN_PROJECT_FILE,
                 settings::get_input_file());
        return 0;
    case WholeFile::READ_ERROR:
        return 0;
    case WholeFile::READ:
        break;
    }
    std::istringstream in(std::move(text));
    // The summary shows this project's values only: what its file does not
    // give takes the default, never the previous project's value (the
    // external haplotype file included, which the reset itself keeps).
    ProfileSettings::initialize();
    ExtHaplFile = "";
    link_profile();
    log << "Reading general settings in input file ...\n";
    if (!get_profile_settings(in)) {
        E.report(ERROR, kExplorePlace, MessageCode::UNABLE_TO_READ_PROFILE_SETTINGS);
        return 0;
    }
    log << "done ! \n";
    (void)go_to_section(in, "data");
    if (!explore_subsections(in)) {
        return 0;
    }
    log << "done ! \n";
    return write_exploration_summary(directory);
}

int Project::explore_subsections(std::istream& in) {
    std::ostream& log = engine_log();
    // The sample names, which the structure's advice checks its names against.
    std::vector<std::string> sample_names;
    return for_each_subsection(in, kExplorePlace, [&](int number) {
        switch (number) {
        case DISTANCE_MATRIX:
            log << "\tReading distance matrix ...\n";
            dist_mat.get_mat_name(in);
            break;
        case SAMPLES:
            log << "\tExploring Samples...\n";
            if (!samples->explore(in, *this, &sample_names)) {
                return 0;
            }
            break;
        case STRUCTURE:
            log << "\tExploring genetic structure...\n";
            if (!structure->explore(in, kGroupsFile, sample_names)) {
                return 0;
            }
            break;
        default:
            return 1; // the haplotype list and the Mantel section are passed over
        }
        log << "\tdone ! \n";
        return 1;
    });
}

int Project::write_exploration_summary(const char* directory) {
    const std::string path = std::string(directory) + kSummaryFile;
    std::ofstream out;
    (void)open_new_file(out, path.c_str()); // a stream left closed fails the check below
    out << Title << "=Title;" << std::endl;
    out << NbSamples << "=NbSamples;" << std::endl;
    out << NbGroups << "=NbGroups; " << std::endl;
    out << GenotypicData << "=GenotypicData;" << std::endl;
    out << GameticPhase << "=GameticPhase;" << std::endl;
    if (DataType >= DNA && DataType <= FREQUENCY) {
        out << kDataTypeWords[DataType] << "=DataType;" << std::endl;
    }
    switch (LocusSeparator) {
    case LOCUS_SEPARATOR_NONE:
        out << "NONE=LocusSeparator;" << std::endl;
        break;
    case LOCUS_SEPARATOR_WHITESPACE:
        out << "WHITESPACE=LocusSeparator;" << std::endl;
        break;
    case LOCUS_SEPARATOR_TAB:
        out << "TAB=LocusSeparator;" << std::endl;
        break;
    default:
        out << LocusSeparator << "=LocusSeparator;" << std::endl;
    }
    out << MissingData << "=MissingData;" << std::endl;
    out << DistMatLabel << "=DistMatLabel;" << std::endl;
    out << UsedHaplList << "=UsedHaplList; " << std::endl;
    out << ExtHaplFile << "=ExtHaplFile; " << std::endl;
    out << Interleave << "=Interleave; " << std::endl;
    out << IndividualLevel << "=IndividualLevel;" << std::endl;
    out << Frequency << "=Frequency; " << std::endl;
    out << RecessiveData << "=RecessiveData; " << std::endl;
    out << RecessiveAllele << "=RecessiveAllele;" << std::endl;
    out << GivenDistMat << "=GivenDistMat; " << std::endl;
    out << EpsilonValue << "=EpsilonValue;" << std::endl;
    out << FrequencyThreshold << "=FrequencyThreshold;" << std::endl;
    if (!out) {
        engine_log() << "Unable to write the project summary \"" << path << "\"" << std::endl;
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------------ writing

int Project::write() {
    if (write_allowed == 0) {
        return 1;
    }
    const my_string& file = run_settings.get_backup_file();
    std::ofstream out;
    if (!open_new_file(out, file.c_str())) {
        E.report(ERROR, "Project::write()", MessageCode::UNABLE_TO_WRITE_PROJECT_BACK_UP_FILE,
                 file);
        return 0;
    }
    if (DataType == DNA || DataType == RFLP) {
        LocusSeparator = LOCUS_SEPARATOR_NONE;
    }
    // A project file holds no result markup: the distance matrix is written
    // as plain rows whatever the result document's format.
    const bool xml = xmlOutput;
    xmlOutput = false;
    out << static_cast<ProfileSettings&>(*this) << haplo_list << dist_mat << *samples << *structure;
    out.flush();
    xmlOutput = xml;
    if (!out) {
        E.report(ERROR, "Project::write()", MessageCode::UNABLE_TO_WRITE_PROJECT_BACK_UP_FILE,
                 file);
        return 0;
    }
    engine_log() << "Back-up file with input data written in " << file << std::endl;
    return 1;
}

void Project::create_vxp_example(const char* name) {
    std::ofstream file;
    (void)open_new_file(file, name);
}

void Project::save_associated_set() {
    my_string name(settings::get_input_file());
    name.remove_extension();
    name += ".vxs";
    run_settings.set_settings_file(name);
    (void)run_settings.print_settings(name);
}

int read_directive_my_string(std::istream& is, my_string& token) {
    token.read_token(is);
    token.to_lower();
    return is.good() ? 1 : 0;
}

int read_directive_value(std::istream& is) {
    int value = 0;
    if (!(is >> value)) {
        return -1;
    }
    return value;
}
