// The Mantel set-up's life cycle and its line-form reader: the Mantel section
// of a project file read line by line (keywords found anywhere in a line, in
// any case; values after '='; inline or external matrices; label lists
// between braces over one or several lines).
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "differentiation/mantel.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/stream_bytes.h"
#include "foundation/tokenizer.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kReaderPlace = "Mantel::NewReadMantel()";
constexpr const char* kProjectReaderPlace = "Project::newOpen()";
constexpr const char* kReadIdPlace = "Mantel::read_id_content()";
// The log spells this place with a lower-case m.
constexpr const char* kMatrixReaderPlace = "Mantel::newReadmatrixData()";

const char* const kTypeNames[] = {"fst", "log_fst", "slatkinlinearfst", "log_slatkinlinearfst",
                                  "nm",  "custom"};

// Reads the next line of the project into `line`, counts it, cuts its
// comment and makes its upper-case copy; false when the input had ended.
bool read_section_line(std::istream& in, int& line_no, my_string& line, my_string& upper) {
    if (read_counted_line(in, line, line_no) == LineRead::END_OF_INPUT) {
        return false;
    }
    clearLineAfterPoundSign(line);
    upper = line;
    upper.to_upper();
    return true;
}

// The text of a label-list line from which labels are taken: what follows
// its first '{', or the whole line when it holds none.
my_string text_after_brace(const my_string& line) {
    const int open = line.find_first_of('{');
    return open >= 0 ? line.extract_after('{') : line;
}

// Hands each label of `text` (label-token rule) to add; false as soon as
// add refuses one.
template <class Add> bool scan_labels(const my_string& text, Add add) {
    // The text keeps its line end, which ends a bare label as in the file.
    std::istringstream words(std::string(text.c_str()) + "\n");
    my_string label;
    while (get_qstring(words, label)) {
        if (!add(label)) {
            return false;
        }
        label = "";
    }
    return true;
}

// The number after the '=' of a MatrixSize or MatrixNumber line; when there
// is none, the project stream is closed (no further line is read) and the
// failure written and reported with `code`.
bool number_after_equal_sign(std::istream& in, const my_string& line, const char* keyword,
                             int line_no, MessageCode code, double& value) {
    if (getValue(line, value, keyword, line_no)) {
        return true;
    }
    in.setstate(std::ios::failbit);
    engine_log() << "Bad value (\"" << value << "\") assigned to " << keyword << " on line "
                 << line_no << ". Aborting reading project." << std::endl;
    E.report(ERROR, kReaderPlace, code);
    return false;
}

// The labels as a label list writes them: each in double quotes, separated
// by blanks ("Source" "Gorge" "Plain").
std::string labels_in_quotes(const std::vector<my_string>& labels) {
    std::string written;
    for (const my_string& label : labels) {
        written += (written.empty() ? "\"" : " \"") + std::string(label.c_str()) + "\"";
    }
    return written;
}

// An integer text of a real number, truncated towards zero.
std::string truncated_text(double v) {
    std::ostringstream text;
    if (std::isfinite(v) && std::fabs(v) < 1e18) {
        text << static_cast<long long>(v);
    } else {
        text << std::trunc(v);
    }
    return text.str();
}

} // namespace

// The state of one NewOpenMantel call shared by its line handlers.
struct Mantel::LineState {
    std::istream& in;
    ProfileSettings& profile;
    int& line_no;
    my_string& line;
    MantelKeywordsSeen& seen;
    my_string upper;
    bool size_defined = false;
    bool used_labels_given = false;
    int header_line_no = 0; // the line of the section's header
};

// ------------------------------------------------------------ life cycle

Mantel::Mantel() : y_matrix_type("fst") {
    init_YTypes();
}

void Mantel::init_YTypes() {
    try {
        YTypes.assign(std::begin(kTypeNames), std::end(kTypeNames));
    } catch (const std::bad_alloc&) {
        YTypes.clear();
        E.report(MEMORY, "Mantel::Mantel()", MessageCode::NOT_ENOUGH_MEMORY);
    }
    nb_YTypes = static_cast<std::int32_t>(std::size(kTypeNames));
}

void Mantel::reset() {
    y_matrix_type = "fst";
    y_matrix_labels.clear();
    for (TriMat* m : {&x1_matrix, &x2_matrix, &custom_y_matrix}) {
        m->create(0);
        m->set_conventional_fst(0);
    }
    matrix_size = 0;
    matrix_number = 0;
    nb_matrices_read = 0;
    sized_parts_read_ = false;
}

void Mantel::reset_for_new_project() {
    reset();
    used_y_matrix_labels.Flush();
}

int Mantel::type_index_of(const my_string& name) const {
    for (int k = 0; k < static_cast<int>(YTypes.size()); ++k) {
        if (name == YTypes[static_cast<size_t>(k)]) {
            return k;
        }
    }
    return -1;
}

TriMat* Mantel::slot(int counter) {
    switch (counter) {
    case 1:
        return &custom_y_matrix;
    case 2:
        return &x1_matrix;
    case 3:
        return &x2_matrix;
    default:
        return nullptr;
    }
}

my_string Mantel::external_path(const ProfileSettings& p, const my_string& name) {
    const PathResolver& resolve = p.path_resolver();
    return resolve ? resolve(name) : name;
}

// ------------------------------------------------------------ line form

int Mantel::NewOpenMantel(std::istream& in, ProfileSettings& project_profile, int& line_no,
                          my_string& line, MantelKeywordsSeen& seen) {
    using Handler = int (Mantel::*)(LineState&);
    // The keyword of a line: the first row whose text the upper-case line
    // holds (and whose excluded text it does not) decides.
    struct Row {
        const char* holds;
        const char* excluded;
        Handler handler;
    };
    static const Row rows[] = {
        {"YMATRIX", "YMATRIXLABELS", &Mantel::read_y_matrix_line},
        {"MATRIXSIZE", nullptr, &Mantel::read_matrix_size_line},
        {"MATRIXNUMBER", nullptr, &Mantel::read_matrix_number_line},
        {"YMATRIXLABELS", "USEDYMATRIXLABELS", &Mantel::read_labels_line},
        {"DISTMATMANTEL", nullptr, &Mantel::read_dist_mat_line},
        {"USEDYMATRIXLABELS", nullptr, &Mantel::read_used_labels_line},
    };
    reset_for_new_project();
    LineState st{in, project_profile, line_no, line, seen, my_string(), false, false, line_no};
    while (read_section_line(in, line_no, line, st.upper)) {
        // A line may hold several keyword entries, as the keyword form
        // writes them (`YMatrix="fst" MatrixSize=4 MatrixNumber=2`): each is
        // read as a line of its own would be.
        const std::vector<my_string> entries = keyword_entries(line);
        for (const my_string& entry : entries) {
            if (entries.size() > 1) {
                line = entry;
                st.upper = entry;
                st.upper.to_upper();
            }
            for (const Row& row : rows) {
                if (st.upper.contains(row.holds) &&
                    (row.excluded == nullptr || !st.upper.contains(row.excluded))) {
                    if (!(this->*row.handler)(st)) {
                        return 0;
                    }
                    break;
                }
            }
        }
    }
    return finish_section(st);
}

int Mantel::read_y_matrix_line(LineState& st) {
    std::ostream& log = engine_log();
    st.seen.y_matrix = true;
    if (!checkForPresenceOfEqualSign(st.line, "YMatrix", st.line_no)) {
        log << "\tMissing '=' sign after keyword \"YMatrix\" on line " << st.line_no
            << ". Aborting reading project." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::UNABLE_TO_READ_VALUE_IN_MANTEL_SECTION);
        return 0;
    }
    my_string value;
    (void)getQuotedString(st.line, value, "YMatrix", st.line_no);
    if (value.is_null()) {
        log << "\tProject file, Line #" << st.line_no << " : Invalid value ('" << value
            << "\") assigned to keyword \"YMatrix\"" << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::UNABLE_TO_READ_VALUE_IN_MANTEL_SECTION);
        return 0;
    }
    my_string lower(value);
    lower.to_lower();
    const int type = type_index_of(lower);
    if (type < 0) {
        log << "\tInvalid YMatrix type (\"" << value << "\")defined on line " << st.line_no
            << ". Aborting reading project." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::INVALID_DATA_OR_OUTPUT);
        return 0;
    }
    y_matrix_type = lower;
    if (type == Y_CUSTOM) {
        nb_matrices_read = 0;
    } else {
        // Y is computed from the pairwise FST, which needs the distances.
        nb_matrices_read = 1;
        if (st.profile.run_settings() != nullptr) {
            st.profile.run_settings()->ComputeDistanceMatrixAMOVA = 1;
        }
    }
    return 1;
}

int Mantel::read_matrix_size_line(LineState& st) {
    std::ostream& log = engine_log();
    st.seen.size = true;
    if (!checkForPresenceOfEqualSign(st.line, "MatrixSize", st.line_no)) {
        log << "\tMissing '=' sign after keyword \"MatrixSize\" on line " << st.line_no
            << ". Aborting reading project." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::UNABLE_TO_READ_VALUE_IN_MANTEL_SECTION);
        return 0;
    }
    double value = 0.0;
    if (!number_after_equal_sign(st.in, st.line, "MatrixSize", st.line_no,
                                 MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXSIZE, value)) {
        return 0;
    }
    if (!(value >= 3.0)) {
        log << "\tInvalid value assigned to MatrixSize on line " << st.line_no
            << ". Value of MatrixSize needs to be at least 3. Aborting reading project."
            << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
        return 0;
    }
    if (!(value < MANTEL_MAX_SIZE + 1.0)) {
        log << "\tInvalid value assigned to MatrixSize on line " << st.line_no
            << ". Value of MatrixSize cannot exceed " << MANTEL_MAX_SIZE
            << " (a matrix row is one line of the project). Aborting reading project." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
        return 0;
    }
    if (sized_parts_read_) {
        log << "\tMatrixSize on line " << st.line_no
            << " comes after labels or matrices of the Mantel section, which it would resize. "
               "Define MatrixSize before them. Aborting reading project."
            << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
        return 0;
    }
    // The matrices take their memory as their rows are read
    // (newReadMatrixData), never from the size alone.
    matrix_size = static_cast<std::int32_t>(value);
    st.size_defined = true;
    return 1;
}

int Mantel::read_matrix_number_line(LineState& st) {
    std::ostream& log = engine_log();
    st.seen.number = true;
    if (!checkForPresenceOfEqualSign(st.line, "MatrixNumber", st.line_no)) {
        E.report(ERROR, kReaderPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXNUMBER);
        return 0;
    }
    double value = 0.0;
    if (!number_after_equal_sign(st.in, st.line, "MatrixNumber", st.line_no,
                                 MessageCode::NO_VALUE_ASSIGNED_TO_MATRIXNUMBER, value)) {
        return 0;
    }
    if (!(value >= 2.0 && value <= 3.0)) {
        log << "Invalid value (" << truncated_text(value) << ") assigned to MatrixNumber on line "
            << st.line_no << ". Value needs to be either 2 or 3. Aborting reading project."
            << std::endl;
        E.report(ERROR, kReadIdPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXNUMBER);
        return 0;
    }
    matrix_number = static_cast<std::int32_t>(value);
    return 1;
}

int Mantel::read_dist_mat_line(LineState& st) {
    std::ostream& log = engine_log();
    st.seen.dist_mat = true;
    ++nb_matrices_read;
    std::ifstream external;
    my_string path;
    const bool is_external = extern_word_at(st.line.c_str()) != std::string::npos;
    if (is_external) {
        my_string name;
        if (!getExternalFileName(st.line, name, "Extern Distance Matrix ", st.line_no)) {
            return 0; // no file name: no matrix can be read (the routine has reported)
        }
        path = external_path(st.profile, name);
        (void)open_input_file(external, path.c_str());
        if (!external.is_open()) {
            log << "\tWarning: External file \"" << name << "\" listed on line " << st.line_no
                << " cannot be open. Check that it exists. Aborting reading project" << std::endl;
            E.report(ERROR, kProjectReaderPlace,
                     MessageCode::UNABLE_TO_READ_EXTERNAL_DISTANCE_MATRIX_FILE);
            return 0;
        }
        log << "\tReading Distance Matrix in external file \"" << name << "\"" << std::endl;
        E.report(WARNING, kReaderPlace, MessageCode::READING_DISTANCE_MATRIX_IN_EXTERNAL_FILE);
    }
    log << "\t\tReading Mantel distance matrix ..." << std::endl;
    const std::clock_t start = get_sys_clock();
    TriMat* target = slot(nb_matrices_read);
    if (target != nullptr) {
        sized_parts_read_ = true;
        int external_line_no = 0;
        const int read = is_external ? newReadMatrixData(external, *target, true, external_line_no)
                                     : newReadMatrixData(st.in, *target, false, st.line_no);
        if (is_external && report_read_error(external, kReaderPlace, path)) {
            return 0;
        }
        if (read == 0) {
            log << "\t\tProblems in reading DisMatMantel section... aborting reading  project "
                   "file.\n"
                << std::endl;
            return 0;
        }
    }
    log << "\t\tdone ! (" << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start))
        << " ms)\n"
        << std::endl;
    return 1;
}

// Reads a label list of the line form: labels after the '{' of the keyword
// line, then on further lines up to the one holding '}'. A keyword line
// without '{' gives no label, like every line before the first '{'.
int Mantel::read_label_list(LineState& st, const char* keyword, bool stops_at_keywords,
                            const std::function<int(const my_string&)>& add) {
    std::ostream& log = engine_log();
    bool opened = st.line.contains('{') != 0;
    if (opened && !scan_labels(st.line.extract_after('{'), add)) {
        return 0;
    }
    if (st.line.contains('}')) {
        return 1;
    }
    // Labels after the '=' without braces, as the keyword form writes them
    // (YMatrixLabels = "p1" "p2" "p3"): the list ends with its line.
    if (!opened && !trimmed(st.line.extract_after('=').c_str()).empty()) {
        return scan_labels(st.line.extract_after('='), add);
    }
    while (read_section_line(st.in, st.line_no, st.line, st.upper)) {
        const bool closes = st.line.contains('}') != 0;
        if (stops_at_keywords && !closes &&
            (st.upper.contains("DISTMATMANTEL") || st.upper.contains("USEDYMATRIXLABELS"))) {
            break; // the next keyword: the list was not closed
        }
        if (st.line.contains('{')) {
            opened = true;
        }
        if (closes && !opened) {
            log << "\tMissing opening brace in " << keyword
                << " definition. Aborting reading project" << std::endl;
            E.report(ERROR, kReaderPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
            return 0;
        }
        if (opened && !scan_labels(text_after_brace(st.line), add)) {
            return 0;
        }
        if (closes) {
            return 1;
        }
    }
    log << "\tMissing closing brace in " << keyword << " definition. Aborting reading project."
        << std::endl;
    E.report(ERROR, kReaderPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
    return 0;
}

int Mantel::read_labels_line(LineState& st) {
    std::ostream& log = engine_log();
    st.seen.labels = true;
    if (!st.size_defined) {
        log << "\tKeyword YMatrixLabels found on line " << st.line_no
            << " before MatrixSize has been defined. Abort reading matrix." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::UNABLE_TO_READ_VALUE_IN_MANTEL_SECTION);
        return 0;
    }
    sized_parts_read_ = true;
    try {
        if (!checkForPresenceOfEqualSign(st.line, "YMatrixLabels", st.line_no)) {
            // No list is read: the labels stay empty.
            y_matrix_labels.assign(static_cast<size_t>(matrix_size), my_string());
            return 1;
        }
        // The labels grow with the list read, never beyond the size.
        y_matrix_labels.clear();
        const auto add = [&](const my_string& label) {
            if (static_cast<int>(y_matrix_labels.size()) == matrix_size) {
                log << "\tToo many labels found on line " << st.line_no
                    << ". Check YMatrixLabels definition. Abort reading project." << std::endl;
                E.report(ERROR, kReaderPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
                return 0;
            }
            y_matrix_labels.push_back(label);
            return 1;
        };
        if (!read_label_list(st, "YMatrixLabels", true, add)) {
            return 0;
        }
    } catch (const std::bad_alloc&) {
        y_matrix_labels.clear();
        E.report(MEMORY, kReaderPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    const int count = static_cast<int>(y_matrix_labels.size());
    if (count < matrix_size) {
        log << "\tInsufficient number of labels defined in YMatrixLabels section (" << count
            << " instead of " << matrix_size << "). Aborting reading project" << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
        return 0;
    }
    return 1;
}

int Mantel::read_used_labels_line(LineState& st) {
    std::ostream& log = engine_log();
    st.seen.used_labels = true;
    used_y_matrix_labels.Flush();
    if (!st.size_defined) {
        log << "\tKeyword UsedYMatrixLabels found on line " << st.line_no
            << " before MatrixSize has been defined. Abort reading matrix." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::UNABLE_TO_READ_VALUE_IN_MANTEL_SECTION);
        return 0;
    }
    sized_parts_read_ = true;
    if (checkForPresenceOfEqualSign(st.line, "UsedYMatrixLabels", st.line_no)) {
        const auto add = [&](const my_string& label) {
            if (used_y_matrix_labels.GetItemsInContainer() == matrix_size) {
                log << "\tToo many labels found on line " << st.line_no
                    << ". Check UsedYMatrixLabels definition. Abort reading project." << std::endl;
                E.report(ERROR, kReaderPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LABELS);
                return 0;
            }
            bool known = false;
            for (const my_string& defined : y_matrix_labels) {
                known = known || defined == label;
            }
            if (!known) {
                const std::string named =
                    std::string("the label \"") + label.c_str() + "\" of UsedYMatrixLabels";
                refuse_project_line(
                    kReaderPlace,
                    MessageCode::PROBLEM_IN_READING_LABELS_IN_USEDYMATRIXLABELS_SECTION, st.line_no,
                    y_matrix_labels.empty()
                        ? named + " comes before the labels of YMatrixLabels, among which the "
                                  "used labels are chosen: write YMatrixLabels above "
                                  "UsedYMatrixLabels"
                        : named + " is none of the labels of YMatrixLabels (" +
                              labels_in_quotes(y_matrix_labels) +
                              "): write in UsedYMatrixLabels only labels of YMatrixLabels, as "
                              "they are written there");
                return 0;
            }
            used_y_matrix_labels.Add(label);
            return 1;
        };
        if (!read_label_list(st, "UsedYMatrixLabels", false, add)) {
            return 0;
        }
    }
    if (used_y_matrix_labels.GetItemsInContainer() < 3) {
        log << "\tOnly " << used_y_matrix_labels.GetItemsInContainer()
            << " labels defined in UsedYMatrixLabels section ending on line " << st.line_no
            << ": at least 3 are needed. Aborting reading project." << std::endl;
        E.report(ERROR, kReaderPlace, MessageCode::INVALID_DISTANCE_MATRIX_SIZE);
        return 0;
    }
    st.used_labels_given = true;
    return 1;
}

int Mantel::finish_section(LineState& st) {
    std::ostream& log = engine_log();
    if (nb_matrices_read != matrix_number) {
        log << "\tUnexpected number of matrices defined (" << nb_matrices_read << " instead of "
            << matrix_number << "). Aborting reading project." << std::endl;
        E.report(ERROR, kReaderPlace,
                 MessageCode::UNABLE_TO_READ_SPECIFIED_NUMBER_OF_MANTEL_MATRICES);
        return 0;
    }
    // The test uses the rows of UsedYMatrixLabels alone: a section without
    // them is refused at its header, with the line that names every label
    // of YMatrixLabels to write (a section without YMatrixLabels is left to
    // the project reader's checks of the keywords it requires).
    if (!st.used_labels_given && !y_matrix_labels.empty() && matrix_size != 0) {
        refuse_project_line(
            kProjectReaderPlace, MessageCode::MISSING_REQUIRED_KEYWORDS_DEFINITION_IN_PROJECT_FILE,
            st.header_line_no,
            "the [[Mantel]] section gives no UsedYMatrixLabels, the labels of the samples whose "
            "rows the Mantel test uses: write UsedYMatrixLabels={" +
                labels_in_quotes(y_matrix_labels) +
                "} below its matrices, or name there the labels of YMatrixLabels that the test "
                "uses (at least 3, and 4 for a partial test)");
        return 0;
    }
    profile = st.profile;
    return 1;
}

int Mantel::newReadMatrixData(std::istream& in, TriMat& m, bool external, int& line_no) {
    std::ostream& log = engine_log();
    // The lower triangle grows with the rows read: the declared size alone
    // sets nothing aside beyond what the text left can hold, so a size far
    // above the rows given is refused (below) without taking memory for it.
    m.create(0);
    std::vector<double> lower;
    int rows_read = 0;
    bool closed = false;
    try {
        if (text_can_hold_numbers(in, TriMat::elements_of(matrix_size))) {
            lower.reserve(TriMat::elements_of(matrix_size));
        }
        for (int i = 0; i < matrix_size && in.good(); ++i) {
            my_string row;
            if (read_counted_line(in, row, line_no) == LineRead::END_OF_INPUT) {
                break;
            }
            ++rows_read;
            (void)cut_at_first(row, '#');
            if (cut_at_first(row, '}')) {
                closed = true;
            }
            std::istringstream words(row.c_str());
            for (int k = 1; k <= i + 1; ++k) {
                const my_string token = next_token(words);
                if (token.is_null()) {
                    log << "\tUnable to read distance #" << k << " on line " << line_no
                        << ". Aborting reading distance matrix." << std::endl;
                    E.report(ERROR, kMatrixReaderPlace,
                             MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX);
                    return 0;
                }
                double value = 0.0;
                if (!token_is_number(token, value)) {
                    log << "\tBad value (\"" << token << "\") for distance #" << k << " on line "
                        << line_no << ". Aborting reading distance matrix." << std::endl;
                    E.report(ERROR, kMatrixReaderPlace,
                             MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX);
                    return 0;
                }
                lower.push_back(value);
            }
            int extra = 0;
            while (!next_token(words).is_null()) {
                ++extra;
            }
            if (extra > 0) {
                log << "\tWarning:  Too many distances are defined on line " << line_no << "("
                    << i + 1 + extra << " instead of " << i + 1 << ")" << std::endl;
                E.report(WARNING, kMatrixReaderPlace,
                         MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
            }
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kMatrixReaderPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (rows_read < matrix_size) {
        log << "\tInvalid dimension for distance matrix: " << matrix_size
            << " rows were expected, but only " << rows_read
            << " were found. Aborting reading project." << std::endl;
        E.report(ERROR, kMatrixReaderPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX);
        return 0;
    }
    m.adopt_lower_triangle(matrix_size, std::move(lower));
    my_string rest;
    while (!closed && !external) {
        if (read_counted_line(in, rest, line_no) == LineRead::END_OF_INPUT) {
            log << "\tNo closing brace in distance matrix definition up to line " << line_no
                << ". Aborting reading project." << std::endl;
            E.report(ERROR, kMatrixReaderPlace,
                     MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_DATA);
            return 0;
        }
        (void)cut_at_first(rest, '#');
        closed = rest.contains('}') != 0;
    }
    return 1;
}
