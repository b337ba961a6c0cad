// The line-by-line reader of the project file (Project::newOpen): the line
// discipline, the keywords of the [Profile] and [Data] sections in their test
// order, the hand-offs to the section readers and the checks at the end of
// the input.

#include <cmath>
#include <cstddef>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kPlace = "Project::newOpen()";

// The value of a numeric keyword truncated toward zero, held to the range
// of an int (a value beyond it takes the nearest bound; not a number: 0).
int truncated(double value) {
    // NaN is the one double that differs from itself. It has to be caught first: both range tests
    // below are false for it, and casting it to int is undefined.
    if (!(value == value)) {
        return 0;
    }
    // The bounds are tested before the cast because converting a double outside the range of int
    // is undefined. So 3e9 gives 2147483647, while 12.9 passes both tests and gives 12, and -2.7
    // gives -2.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// A double in the stream's default format, as the bad-size line writes it.
my_string default_format(double value) {
    // A fresh stream has the default precision of six significant digits, so 1234567 is written as
    // 1.23457e+06 and 2.5 as 2.5.
    std::ostringstream text;
    text << value;
    return my_string(text.str().c_str());
}

// The keywords whose seen flag the reader keeps itself (the haplotype-list
// keywords and [DATA] are kept by the list's reader, in HaplListKeywordsSeen).
enum SeenFlag : int {
    SEEN_PROFILE,
    SEEN_TITLE,
    SEEN_NB_SAMPLES,
    SEEN_DATA_TYPE,
    SEEN_GENOTYPIC_DATA,
    SEEN_LOCUS_SEPARATOR,
    SEEN_GAMETIC_PHASE,
    SEEN_RECESSIVE_DATA,
    SEEN_RECESSIVE_ALLELE,
    SEEN_MISSING_DATA,
    SEEN_FREQUENCY,
    SEEN_FREQUENCY_THRESHOLD,
    SEEN_EPSILON_VALUE,
    SEEN_DISTANCE_MATRIX,
    SEEN_MATRIX_NAME,
    SEEN_MATRIX_SIZE,
    SEEN_LABEL_POSITION,
    SEEN_MATRIX_DATA,
    SEEN_SAMPLES,
    SEEN_STRUCTURE,
    SEEN_MANTEL,
    // Stays directly after the last flag: it is the length of seen_, which the values above index.
    // A flag placed behind it would index past the end of the array.
    NB_SEEN_FLAGS,
    NOT_FLAGGED = -1, // CompDistMatrix, and the keywords the list's reader flags
};

// Reads one project file, one line at a time, straight into the Project it refers to. read() cuts
// a line into entries, read_entry() finds the handler of each in kKeywords, and the handlers of
// the larger sections read further lines from the same stream. The seen flags gathered on the way
// are judged by end_checks() once the lines are used up. Because values are stored as they come, a
// reading that fails leaves the project partly filled, and the caller has to go by the result.
class ProjectFileReader {
  public:
    ProjectFileReader(Project& project, std::istream& in) : p_(project), in_(in) {}

    // The whole reading; the result of newOpen.
    int read();

  private:
    // What a keyword's handling leaves to the reading.
    enum class Step { GO_ON, FAIL };
    using Handler = Step (ProjectFileReader::*)();
    // One keyword: the text its name holds (a header: the text the header
    // line holds), a text that excludes it, its seen flag and its handling.
    struct Keyword {
        // Searched for inside the upper-case name_, so it must be written in upper case, and it
        // also matches a longer name that contains it. That is why the order of the table counts
        // and why `unless` exists.
        const char* text;
        const char* unless;
        bool header;
        int flag;
        Handler handle;
    };
    // The bound is left open here and fixed by the definition below the class. Code that takes the
    // size of the table or loops over it must therefore come after that definition.
    static const Keyword kKeywords[];
    // One check at the end of the input: a keyword that is missing.
    struct EndCheck {
        // Both pointers are filled with lambdas that capture nothing, so whatever a check needs
        // reaches it through the reader passed in. Being written in the initializer of a static
        // member, the lambdas may use the private fields.
        bool (*missing)(const ProjectFileReader&);
        void (*say)(std::ostream&, const ProjectFileReader&);
        // True makes read() return 0 after the checks; false only logs the message, and the
        // reading can still succeed.
        bool fatal;
    };
    static const EndCheck kEndChecks[];

    bool matches(const Keyword& k) const;
    bool seen(SeenFlag f) const { return seen_[f]; }
    // The equal-sign test of a keyword line (its warning when missing).
    bool has_equal_sign(const char* keyword) const {
        return checkForPresenceOfEqualSign(text_, keyword, line_no_) != 0;
    }
    // The upper-case text after the first '='.
    my_string upper_value() const {
        my_string v = text_.extract_after('=');
        v.to_upper();
        return v;
    }
    // Nothing is closed here: the fail bit makes the in_.good() test of read() false, so no
    // further line is taken. A handler that returns GO_ON after this still lets the rest of the
    // current line be handled, and then the end checks run.
    void close_project() { in_.setstate(std::ios::failbit); }
    // The keyword entry in text_ and name_, handled by the first keyword of
    // the table that it names; `taken` becomes true when one does.
    Step read_entry(bool& taken);
    // A line that no keyword takes: an unknown subsection header is
    // reported, but not inside the braces of a body that no section reader
    // took (the data of a misspelt section), whose lines are data.
    void pass_over_line();
    int end_checks();

    // The handlings, in the order of the keyword table.
    Step read_title();
    Step read_nb_samples();
    Step read_data_type();
    Step read_genotypic_data();
    Step read_locus_separator();
    Step read_gametic_phase();
    Step read_recessive_data();
    Step read_recessive_allele();
    Step read_missing_data();
    Step read_frequency();
    Step read_comp_dist_matrix();
    Step read_frequency_threshold();
    Step read_epsilon_value();
    Step read_data_header() {
        // Two places depend on this flag: read_distance_matrix_header() refuses a matrix declared
        // before it is set, and an end check fails the reading when it never was.
        hapl_seen_.data = true;
        return Step::GO_ON;
    }
    Step read_haplotype_keyword();
    Step read_distance_matrix_header();
    Step read_matrix_name();
    Step read_matrix_size();
    Step read_label_position();
    Step read_matrix_data();
    Step read_samples();
    // The sections whose headers are tested on every line after the table.
    Step read_structure();
    Step read_mantel();
    // The 0 or 1 of GenotypicData and GameticPhase; `fallback` and the
    // warning on a bad value.
    void read_flag(const char* keyword, int& field, int fallback, MessageCode invalid);
    // The numeric value of FrequencyThreshold and EpsilonValue; `fallback`
    // on a bad value.
    void read_number(const char* keyword, double& field, double fallback);
    // A refused section header: no samples were read before it.
    Step refuse_section_before_samples(const char* header, MessageCode code);

    Project& p_;
    std::istream& in_;
    // Handlers work on text_, a copy, so that line_ still holds the full line, or the line a
    // section reader stopped at, when read() looks for the section headers.
    my_string line_;      // the line as read (section readers read into it)
    my_string text_;      // the line without its comment
    my_string name_;      // the upper-case name part of text_
    // Handed by reference to the line reader and the section readers, so that messages name the
    // right line after a section that spans many lines. Lines of an external matrix file are
    // counted elsewhere.
    int line_no_ = 0;     // lines read from the project file
    // Lives across lines: a body opened on one passed-over line and closed several lines later
    // silences the header report for the lines between.
    int open_braces_ = 0; // braces opened and not closed on the lines passed over
    bool seen_[NB_SEEN_FLAGS] = {};
    HaplListKeywordsSeen hapl_seen_;
    SampleKeywordsSeen samples_seen_;
    StructureKeywordsSeen structure_seen_;
    MantelKeywordsSeen mantel_seen_;
};

using R = ProjectFileReader;

// The keywords in their test order; the first whose text the line's name
// holds (a header: whose text the header line holds) is handled.
const R::Keyword R::kKeywords[] = {
    {"TITLE", nullptr, false, SEEN_TITLE, &R::read_title},
    {"NBSAMPLES", nullptr, false, SEEN_NB_SAMPLES, &R::read_nb_samples},
    {"DATATYPE", nullptr, false, SEEN_DATA_TYPE, &R::read_data_type},
    {"GENOTYPICDATA", nullptr, false, SEEN_GENOTYPIC_DATA, &R::read_genotypic_data},
    {"LOCUSSEPARATOR", nullptr, false, SEEN_LOCUS_SEPARATOR, &R::read_locus_separator},
    {"GAMETICPHASE", nullptr, false, SEEN_GAMETIC_PHASE, &R::read_gametic_phase},
    {"RECESSIVEDATA", nullptr, false, SEEN_RECESSIVE_DATA, &R::read_recessive_data},
    {"RECESSIVEALLELE", nullptr, false, SEEN_RECESSIVE_ALLELE, &R::read_recessive_allele},
    {"MISSINGDATA", nullptr, false, SEEN_MISSING_DATA, &R::read_missing_data},
    {"FREQUENCY", "FREQUENCYTHRESHOLD", false, SEEN_FREQUENCY, &R::read_frequency},
    {"COMPDISTMATRIX", nullptr, false, NOT_FLAGGED, &R::read_comp_dist_matrix},
    {"FREQUENCYTHRESHOLD", nullptr, false, SEEN_FREQUENCY_THRESHOLD, &R::read_frequency_threshold},
    {"EPSILONVALUE", nullptr, false, SEEN_EPSILON_VALUE, &R::read_epsilon_value},
    {"[DATA]", nullptr, true, NOT_FLAGGED, &R::read_data_header},
    {"HAPLOTYPEDEFINITION", nullptr, false, NOT_FLAGGED, &R::read_haplotype_keyword},
    {"HAPLLISTNAME", nullptr, false, NOT_FLAGGED, &R::read_haplotype_keyword},
    {"HAPLLIST", "USEDHAPLLIST", false, NOT_FLAGGED, &R::read_haplotype_keyword},
    {"DISTANCEMATRIX", nullptr, false, SEEN_DISTANCE_MATRIX, &R::read_distance_matrix_header},
    {"MATRIXNAME", nullptr, false, SEEN_MATRIX_NAME, &R::read_matrix_name},
    {"MATRIXSIZE", nullptr, false, SEEN_MATRIX_SIZE, &R::read_matrix_size},
    {"LABELPOSITION", nullptr, false, SEEN_LABEL_POSITION, &R::read_label_position},
    {"MATRIXDATA", nullptr, false, SEEN_MATRIX_DATA, &R::read_matrix_data},
    {"[SAMPLES]", nullptr, true, SEEN_SAMPLES, &R::read_samples},
};

// Headers are looked for in text_, names in name_. With `FrequencyThreshold=0.01` the name holds
// FREQUENCY too, but the excluding text turns that entry down, and the search goes on to the entry
// for FREQUENCYTHRESHOLD. HAPLLISTNAME needs no such exclusion from HAPLLIST, because its entry
// stands earlier in the table.
bool R::matches(const Keyword& k) const {
    if (k.header) {
        return is_header_line(text_, k.text);
    }
    return name_.contains(k.text) != 0 && (k.unless == nullptr || name_.contains(k.unless) == 0);
}

// Returns 1 only when the lines ran out and no fatal end check was hit. A stop, a handler or
// section that fails, and a missing required keyword give 0.
int R::read() {
    // Ties the table to its length, so that a keyword added or removed does not compile until the
    // number here is changed as well.
    static_assert(std::size(kKeywords) == 23, "the project reader knows 23 keywords");
    std::ostream& log = engine_log();
    const std::clock_t start = get_sys_clock();
    log << "Reading input file ..." << std::endl;
    // The good() test is what ends the loop after close_project() has set the fail bit.
    while (in_.good() && read_project_line(in_, line_, line_no_)) {
        if (p_.run_settings.is_stop() != 0) {
            return 0; // the run is to stop: the reading ends unfinished
        }
        text_ = line_;
        clearLineAfterPoundSign(text_);
        name_ = keyword_name(text_);
        if (is_header_line(text_, "[PROFILE]")) {
            // Only an end check reads this flag. The profile keywords are accepted wherever they
            // stand, before the header as well as after it.
            seen_[SEEN_PROFILE] = true;
        }
        // A line may hold several keyword entries, as the keyword form
        // writes them (`Title="x" NbSamples=3`, `MatrixName="steps"
        // MatrixSize=5`): each is read as a line of its own would be. A line
        // that no keyword takes is passed over whole.
        const my_string whole = text_;
        const std::vector<my_string> entries = keyword_entries(whole);
        // One flag for the whole line: a single entry that names a keyword is enough to keep the
        // line away from pass_over_line(), so the other entries go unreported and the braces of
        // that line are not counted there.
        bool taken = false;
        for (const my_string& entry : entries) {
            // The handlers take their value from what follows the equal sign in text_, so with
            // several entries each must see its own part alone. With a single entry, text_ and
            // name_ as set above already serve.
            if (entries.size() > 1) {
                text_ = entry;
                name_ = keyword_name(text_);
            }
            const Step step = read_entry(taken);
            if (step == Step::FAIL) {
                return 0;
            }
        }
        if (!taken) {
            // The loop may have left text_ at the last entry of the line; the header test and the
            // brace count need the line in full.
            text_ = whole;
            name_ = keyword_name(text_);
            pass_over_line();
        }
        // A section reader may have read further lines: the headers are
        // tested on the line at which it stopped.
        text_ = line_;
        clearLineAfterPoundSign(text_);
        // This header is not in kKeywords, so it is tested here, where a samples reader that has
        // just stopped at the [STRUCTURE] line gets its section read at once instead of the line
        // being lost.
        if (is_header_line(text_, "[STRUCTURE]") && read_structure() == Step::FAIL) {
            return 0;
        }
        // Taken from line_ again, since read_structure() may have moved it on, for instance to the
        // [MANTEL] line that ended its section.
        text_ = line_;
        clearLineAfterPoundSign(text_);
        if (is_header_line(text_, "[MANTEL]") && read_mantel() == Step::FAIL) {
            return 0;
        }
    }
    // The checks are run to the end before the result is judged, so the log names each missing
    // keyword while the error below is reported once.
    const int fatal = end_checks();
    log << "done ! (" << clock_ms_since(start) << " ms)" << std::endl;
    if (fatal != 0) {
        E.report(ERROR, kPlace, MessageCode::MISSING_REQUIRED_KEYWORDS_DEFINITION_IN_PROJECT_FILE);
        return 0;
    }
    return 1;
}

R::Step R::read_entry(bool& taken) {
    for (const Keyword& k : kKeywords) {
        if (!matches(k)) {
            continue;
        }
        // Set but never cleared here, so that a later entry without a keyword does not undo an
        // earlier one that had it.
        taken = true;
        if (k.flag != NOT_FLAGGED) {
            // Marked before the handler runs: a keyword with a bad value or no equal sign counts
            // as present, and the end checks ask about presence alone. Headers and keywords
            // flagged by other means carry NOT_FLAGGED, which is -1 and must not reach the array.
            seen_[k.flag] = true;
        }
        return (this->*k.handle)();
    }
    return Step::GO_ON;
}

void R::pass_over_line() {
    // Tested before the braces of this line are counted, so the state is that of the lines before
    // it: a header line that itself opens a body is still reported.
    if (open_braces_ == 0 && is_unknown_subsection_header(text_)) {
        report_unknown_subsection_header(kPlace, text_, line_no_);
    }
    // Quotes are followed within one line only; an unclosed quote does not carry over to the next.
    // Braces inside quotes are text: `{ "a}" {` raises the count by 2.
    bool quoted = false;
    for (int i = 0; i < text_.length(); ++i) {
        const char c = text_[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '{') {
            ++open_braces_;
        } else if (!quoted && c == '}' && open_braces_ > 0) {
            // The count never drops below zero. If a stray closing brace took it to -1, the next
            // opening brace would bring it to 0 and the data of that body would be tested for
            // headers.
            --open_braces_;
        }
    }
}

// ------------------------------------------------------------ profile

R::Step R::read_title() {
    if (!has_equal_sign("Title")) {
        return Step::GO_ON;
    }
    my_string value;
    // An unreadable title becomes empty and the reading goes on. Without an equal sign this line
    // is not reached and the project keeps the title it had.
    p_.Title = getQuotedString(text_, value, "Title", line_no_) ? value : my_string("");
    return Step::GO_ON;
}

R::Step R::read_nb_samples() {
    if (!has_equal_sign("NbSamples")) {
        return Step::GO_ON;
    }
    double value = 0.0;
    if (!getValue(text_, value, "NbSamples", line_no_)) {
        // A bad value ends the reading here, unlike those of most profile keywords, which fall
        // back to a default. The FAIL below makes read() return 0 without running the end checks.
        close_project();
        E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_FOR_NBSAMPLES);
        return Step::FAIL;
    }
    // getValue() delivers a double, so a fraction is cut off: 12.9 becomes 12.
    p_.NbSamples = truncated(value);
    return Step::GO_ON;
}

R::Step R::read_data_type() {
    if (!has_equal_sign("DataType")) {
        return Step::GO_ON;
    }
    struct Name {
        const char* text;
        TDataType type;
    };
    static const Name kNames[] = {{"DNA", DNA},
                                  {"RFLP", RFLP},
                                  {"MICROSAT", MICROSAT},
                                  {"STANDARD", STANDARD},
                                  {"FREQUENCY", FREQUENCY}};
    // The names are searched for inside the upper-case value, so letter case and surrounding text
    // such as quotes do not matter: `"Microsat"` finds MICROSAT. The first name found decides.
    const my_string value = upper_value();
    for (const Name& n : kNames) {
        if (value.contains(n.text)) {
            p_.DataType = n.type;
            return Step::GO_ON;
        }
    }
    // The keyword is already flagged as seen, so the end check for a missing DataType stays quiet
    // and the default is used with just this warning.
    p_.DataType = _DataTypeDefault;
    E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_DATATYPE);
    return Step::GO_ON;
}

void R::read_flag(const char* keyword, int& field, int fallback, MessageCode invalid) {
    if (!has_equal_sign(keyword)) {
        return;
    }
    double value = 0.0;
    const bool parsed = getValue(text_, value, keyword, line_no_) != 0;
    // Cutting the fraction first accepts 0.7 as 0, 1.9 as 1 and -0.5 as 0, while 2 or -1 fails the
    // test and takes the fallback. `parsed` is needed as well: value starts at 0.0, which would
    // otherwise pass for a valid 0.
    const double whole = std::trunc(value);
    if (parsed && (whole == 0.0 || whole == 1.0)) {
        field = static_cast<int>(whole);
        return;
    }
    field = fallback;
    E.report(WARNING, kPlace, invalid);
}

R::Step R::read_genotypic_data() {
    read_flag("GenotypicData", p_.GenotypicData, _GenotypicDataDefault,
              MessageCode::INVALID_VALUE_ASSIGNED_TO_GENOTYPICDATA);
    return Step::GO_ON;
}

R::Step R::read_gametic_phase() {
    read_flag("GameticPhase", p_.GameticPhase, _GameticPhaseDefault,
              MessageCode::INVALID_VALUE_FOR_GAMETICPHASE);
    return Step::GO_ON;
}

R::Step R::read_locus_separator() {
    if (!has_equal_sign("LocusSeparator")) {
        return Step::GO_ON;
    }
    // The words come first because they are longer than the single character that the quoted form
    // below accepts. `named` is written only on a match, so LocusSeparator is untouched otherwise.
    if (char named = 0; locus_separator_word(upper_value(), named)) {
        p_.LocusSeparator = named;
        return Step::GO_ON;
    }
    my_string value;
    (void)getQuotedString(text_, value, "LocusSeparator", line_no_);
    // Blanks go before the length is tested, so a separator typed with a blank beside it still
    // counts as one character. A value of blanks alone ends up empty and takes the default; a
    // blank separator is asked for with the word WHITESPACE.
    value.remove_blanks();
    if (value.length() == 1) {
        p_.LocusSeparator = value[0];
        return Step::GO_ON;
    }
    p_.LocusSeparator = _LocusSeparatorDefault;
    E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_FOR_LOCUSSEPARATOR);
    engine_log() << "\tProject file, Line #" << line_no_ << " : Invalid value ('" << value
                 << "\") assigned to keyword \"LocusSeparator\"" << std::endl;
    return Step::GO_ON;
}

R::Step R::read_recessive_data() {
    if (!has_equal_sign("RecessiveData")) {
        return Step::GO_ON;
    }
    double value = 0.0;
    const bool parsed = getValue(text_, value, "RecessiveData", line_no_) != 0;
    // Stricter than read_flag(): the value is compared without cutting its fraction, so 1.5 gives
    // 0 here where it would give 1 there. A bad value becomes 0 with no report from this handler.
    p_.RecessiveData = parsed && (value == 0.0 || value == 1.0) ? static_cast<int>(value) : 0;
    return Step::GO_ON;
}

R::Step R::read_recessive_allele() {
    if (!has_equal_sign("RecessiveAllele")) {
        return Step::GO_ON;
    }
    my_string value;
    (void)getQuotedString(text_, value, "RecessiveAllele", line_no_);
    // A blank is the one thing refused; an empty value passes and is stored.
    if (!value.contains(' ')) {
        p_.RecessiveAllele = value;
        return Step::GO_ON;
    }
    p_.RecessiveAllele = RecessiveAlleleDefault;
    // Without a usable allele the recessive treatment is switched off too. The order of the lines
    // matters: a RecessiveData line read after this one sets the field anew.
    p_.RecessiveData = 0;
    E.report(WARNING, kPlace, MessageCode::INVALID_RECESSIVE_ALLELE);
    engine_log() << "\tProject file, Line #" << line_no_ << " : Invalid value (\"" << value
                 << "\") assigned to keyword \"RecessiveAllele\"" << std::endl;
    return Step::GO_ON;
}

R::Step R::read_missing_data() {
    if (!has_equal_sign("MissingData")) {
        return Step::GO_ON;
    }
    my_string value;
    (void)getQuotedString(text_, value, "MissingData", line_no_);
    value.remove_blanks();
    if (value.length() == 1) {
        p_.MissingData = value[0];
        return Step::GO_ON;
    }
    engine_log() << "\tProject file, Line #" << line_no_ << " : Invalid value (\"" << value
                 << "\") assigned to keyword \"MissingData\"" << std::endl;
    // The same default serves when the keyword is absent, going by the end check's message, but a
    // bad value also raises a warning.
    p_.MissingData = _MissingDataDefault;
    E.report(WARNING, kPlace, MessageCode::MISSING_VALUE_FOR_MISSINGDATA);
    return Step::GO_ON;
}

R::Step R::read_frequency() {
    if (!has_equal_sign("Frequency")) {
        return Step::GO_ON;
    }
    my_string value;
    (void)getUnQuotedString(text_, value, "Frequency", line_no_);
    // 0 means absolute and 1 relative. ABS is tested first and wins if both texts occur; a value
    // with neither is logged, reported and taken as absolute.
    if (value.contains("ABS")) {
        p_.Frequency = 0;
    } else if (value.contains("REL")) {
        p_.Frequency = 1;
    } else {
        engine_log() << "\tProject file, Line #" << line_no_ << " : Invalid value (\"" << value
                     << "\") assigned to keyword \"Frequency\"\n";
        p_.Frequency = 0;
        E.report(WARNING, kPlace, MessageCode::INVALID_VALUE_FOR_FREQUENCY);
    }
    return Step::GO_ON;
}

R::Step R::read_comp_dist_matrix() {
    // The keyword stays in the table so that a project file holding it is still read: the line is
    // taken, a notice is logged and no value is stored.
    engine_log() << "\tProject file, Line #" << line_no_
                 << " : Keyword \"CompDistMatrix\" is now obsolete. Please set this parameter "
                    "directly throug the interface\n"
                 << std::endl;
    return Step::GO_ON;
}

void R::read_number(const char* keyword, double& field, double fallback) {
    if (!has_equal_sign(keyword)) {
        return;
    }
    double value = 0.0;
    // Neither a range test nor a report of its own: a number that can be read is stored as it is.
    // Without an equal sign the field keeps its earlier value, not the fallback.
    field = getValue(text_, value, keyword, line_no_) ? value : fallback;
}

R::Step R::read_frequency_threshold() {
    read_number("FrequencyThreshold", p_.FrequencyThreshold, _FrequencyThresholdDefault);
    return Step::GO_ON;
}

R::Step R::read_epsilon_value() {
    read_number("EpsilonValue", p_.EpsilonValue, _EpsilonValueDefault);
    return Step::GO_ON;
}

// ------------------------------------------------------ haplotype list

R::Step R::read_haplotype_keyword() {
    // The list's reader gets the stream as well, so it can take the lines of a list that follows,
    // and it sets its own flags in hapl_seen_, which the end checks read. Results other than
    // HAPL_KEYWORD_FAILED let the reading go on.
    switch (p_.haplo_list.read_project_keyword_line(text_, name_, line_no_, hapl_seen_, in_, p_)) {
    case HAPL_KEYWORD_FAILED:
        return Step::FAIL;
    default:
        return Step::GO_ON;
    }
}

// ----------------------------------------------------- distance matrix

R::Step R::read_distance_matrix_header() {
    // Assigns the profile part alone, leaving the rest of the matrix object as it is. The copy
    // holds the settings read so far; a profile keyword that comes after this line does not reach
    // the matrix through it.
    p_.dist_mat.ProfileSettings::operator=(p_);
    if (!hapl_seen_.data) {
        engine_log() << "\tProject file, Line #" << line_no_
                     << " : DistanceMatrix keyword declared before the beginning of the 'Data' "
                        "section..., "
                     << "aborting project reading!" << std::endl;
        return Step::FAIL;
    }
    return Step::GO_ON;
}

R::Step R::read_matrix_name() {
    if (!has_equal_sign("MatrixName")) {
        return Step::GO_ON;
    }
    my_string value;
    if (getQuotedString(text_, value, "MatrixName", line_no_)) {
        p_.dist_mat.matrix_name = value;
        return Step::GO_ON;
    }
    // Unlike the bad size below, this returns GO_ON: the remaining entries of the line are still
    // handled, then the loop in read() ends and the end checks treat whatever was not reached as
    // missing.
    close_project();
    engine_log() << "\tWarning: Unable to read MatrixName on line " << line_no_ << std::endl;
    E.report(WARNING, kPlace, MessageCode::ERROR_WHILE_READING_DISTANCE_MATRIX_SECTION);
    p_.dist_mat.matrix_name = "undefined";
    return Step::GO_ON;
}

R::Step R::read_matrix_size() {
    if (!has_equal_sign("MatrixSize")) {
        return Step::GO_ON;
    }
    double value = 0.0;
    if (!getValue(text_, value, "MatrixSize", line_no_)) {
        close_project();
        engine_log() << "\tWarning: Unable to read MatrixSize on line " << line_no_
                     << ". Aborting project reading." << std::endl;
        E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
        return Step::FAIL;
    }
    // A size whose matrix cannot be held is a bad size, like 0: the project
    // ends and the run list goes on. The matrix takes its memory only as
    // its rows are read.
    if (value > 0.0 && distance_matrix_can_be_held(value)) {
        p_.dist_mat.declare_size(static_cast<int>(value));
        return Step::GO_ON;
    }
    // Kept as a double for the message, so that the log shows the size as given and not a cast of
    // a value that int may not hold.
    const my_string size = default_format(value);
    engine_log() << "\tBad size (" << size << ") for distance matrix \"" << p_.dist_mat.matrix_name
                 << "\". Check size (" << size << ") reported on line " << line_no_ << std::endl;
    E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_MATRIXSIZE);
    return Step::FAIL;
}

R::Step R::read_label_position() {
    if (!has_equal_sign("LabelPosition")) {
        return Step::GO_ON;
    }
    const my_string value = upper_value();
    if (value.contains("LINE")) {
        p_.dist_mat.label_position = LABELS_ON_LINE;
    } else if (value.contains("COLUMN")) {
        p_.dist_mat.label_position = LABELS_IN_COLUMN;
    } else {
        engine_log() << "\tInvalid keyword for LabelPosition on line" << line_no_
                     << ". Aborting reading project." << std::endl;
        // No default is taken here: a value with neither LINE nor COLUMN ends the reading, while a
        // bad DataType merely falls back.
        E.report(ERROR, kPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_LABELPOSITION);
        return Step::FAIL;
    }
    return Step::GO_ON;
}

R::Step R::read_matrix_data() {
    std::ostream& log = engine_log();
    std::ifstream external;
    my_string external_path;
    // The word for an external file decides where the rows come from: a file of its own, or the
    // lines that follow in the project file.
    const bool is_external = extern_word_at(text_.c_str()) != std::string::npos;
    if (is_external) {
        my_string name;
        if (!getExternalFileName(text_, name, "Extern Distance Matrix ", line_no_)) {
            return Step::FAIL; // no file name: nothing can be read
        }
        external_path = p_.external_file_path(name);
        (void)open_input_file(external, external_path.c_str());
        // The result of the opening call is dropped above, so this is the test that decides.
        if (!external.is_open()) {
            log << "\tWarning: External file \"" << name << "\" listed on line " << line_no_
                << " cannot be open. Check that it exists. Aborting reading project" << std::endl;
            E.report(ERROR, kPlace, MessageCode::UNABLE_TO_READ_EXTERNAL_DISTANCE_MATRIX_FILE);
            return Step::FAIL;
        }
        log << "\tReading Distance Matrix in external file \"" << name << "\"" << std::endl;
        E.report(WARNING, kPlace, MessageCode::READING_DISTANCE_MATRIX_IN_EXTERNAL_FILE);
    }
    // Two counters, because an external file has its own line numbers, which must not shift those
    // of the project. The copy of line_no_ is written back at the end only when the rows came from
    // the project file.
    int external_line_no = 0;
    int project_line_no = line_no_;
    const std::clock_t start = get_sys_clock();
    log << "\tReading distance matrix ..." << std::endl;
    int read = 0;
    try {
        // line_ is not passed along, so after an inline matrix it still holds the MatrixData line,
        // and that is what read() tests for the section headers next.
        read = is_external ? p_.dist_mat.ReadDistanceMatrix(external, true, external_line_no)
                           : p_.dist_mat.ReadDistanceMatrix(in_, false, project_line_no);
    } catch (const ExceptionType&) {
        // Rows that the memory cannot hold (reported): the project ends and
        // the run list goes on.
        p_.dist_mat.reset();
    }
    // Asked before the result of the matrix reader is looked at, so an external file that broke
    // off with a read error fails even if that reader was content. The project's own stream gets
    // the same question in newOpen().
    if (is_external && report_read_error(external, kPlace, external_path)) {
        return Step::FAIL;
    }
    if (read == 0) {
        log << "\t\tProblems in reading DistanceMatrix section... aborting reading  project "
               "file.\n"
            << std::endl;
        return Step::FAIL;
    }
    log << "\tdone ! (" << clock_ms_since(start) << " ms)\n"
        << "\n";
    if (!is_external) {
        line_no_ = project_line_no;
    }
    return Step::GO_ON;
}

// ------------------------------------------------ samples, structure, Mantel

R::Step R::read_samples() {
    std::ostream& log = engine_log();
    const std::clock_t start = get_sys_clock();
    log << "\tReading Samples section ..." << std::endl;
    // line_ and line_no_ go in by reference: the reader leaves in them the line at which it
    // stopped, which read() then tests for [STRUCTURE] and [MANTEL].
    if (!p_.samples->NewReadSamples(in_, p_, p_.haplo_list, line_no_, line_, samples_seen_)) {
        // A stop also makes the samples reader return false. It is no fault of the file, so the
        // message is left out, but the reading fails all the same.
        if (p_.run_settings.is_stop() == 0) {
            log << "\tProblems in reading Samples section... aborting reading  project file.\n"
                << std::endl;
        }
        return Step::FAIL;
    }
    log << "\tdone reading Samples section! (" << clock_ms_since(start) << " ms)"
        << "\n";
    return Step::GO_ON;
}

R::Step R::refuse_section_before_samples(const char* header, MessageCode code) {
    // The flag tells two cases apart: a [SAMPLES] section that was read but left no samples, and a
    // header that came before it. The first gives "No samples were defined before the [STRUCTURE]
    // section", the second "[STRUCTURE] section defined before the [SAMPLES] section".
    engine_log() << (seen(SEEN_SAMPLES) ? "No samples were defined before the " : "") << header
                 << (seen(SEEN_SAMPLES) ? " section. Aborting reading project"
                                        : " section defined before the [SAMPLES] section. "
                                          "Aborting reading project")
                 << std::endl;
    E.report(ERROR, kPlace, code);
    return Step::FAIL;
}

R::Step R::read_structure() {
    seen_[SEEN_STRUCTURE] = true;
    // The structure reader is given the samples read so far, so the section has to follow a
    // [SAMPLES] section that holds at least one.
    if (!seen(SEEN_SAMPLES) || p_.samples->IsEmpty()) {
        return refuse_section_before_samples(
            "[STRUCTURE]", MessageCode::UNABLE_TO_READ_STRUCTURE_SECTION_NO_SAMPLES_ARE_DEFINED);
    }
    std::ostream& log = engine_log();
    const std::clock_t start = get_sys_clock();
    log << "\tReading genetic structure ..." << std::endl;
    if (!p_.structure->NewReadStructure(in_, p_, *p_.samples, line_no_, line_, structure_seen_)) {
        return Step::FAIL;
    }
    log << "\tdone reading genetic structure! (" << clock_ms_since(start) << " ms)"
        << "\n";
    return Step::GO_ON;
}

R::Step R::read_mantel() {
    seen_[SEEN_MANTEL] = true;
    // Same condition as for the structure. The [STRUCTURE] section itself is not required before
    // this one.
    if (!seen(SEEN_SAMPLES) || p_.samples->IsEmpty()) {
        return refuse_section_before_samples(
            "[MANTEL]", MessageCode::UNABLE_TO_READ_MANTEL_SECTION_NO_SAMPLES_ARE_DEFINED);
    }
    std::ostream& log = engine_log();
    const std::clock_t start = get_sys_clock();
    log << "\tReading mantel section ..." << std::endl;
    if (!p_.mantel.NewOpenMantel(in_, p_, line_no_, line_, mantel_seen_)) {
        return Step::FAIL;
    }
    log << "\tdone ! (" << clock_ms_since(start) << " ms)"
        << "\n";
    return Step::GO_ON;
}

// ---------------------------------------------------- end of the input

// The checks in their order: the keyword missing, what is said, whether the
// read fails.
const R::EndCheck R::kEndChecks[] = {
    {[](const R& r) { return !r.seen(SEEN_PROFILE); },
     [](std::ostream& os, const R&) {
         os << "\t[PROFILE] section not defined. Check your project file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_NB_SAMPLES); },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"NbSamples\" not found. Undefined number of samples to read. Check "
               "your project file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_DATA_TYPE); },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"DataType\" not found. Undefined data type. Check your project "
               "file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_GENOTYPIC_DATA); },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"GenotypicData\" not found. Undefined data type. Check your project "
               "file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_LOCUS_SEPARATOR) && r.p_.DataType != FREQUENCY; },
     [](std::ostream& os, const R&) {
         // Frequency data are exempt from this check. If DataType itself is missing, its own check
         // above has already made the reading fail.
         os << "\tKeyword \"LocusSeparator\" not found. Check your project file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_GAMETIC_PHASE) && r.p_.GenotypicData != 0; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"GameticPhase\" not found. Undefined gametic phase for genotypic "
               "data. Check your project file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_RECESSIVE_ALLELE) && r.p_.RecessiveData != 0; },
     [](std::ostream& os, const R& r) {
         // Not fatal, since the project holds a value to go on with, which the message prints. It
         // appears only when RecessiveData ended up as something other than 0.
         os << "\tKeyword \"RecessiveAllele\" not found. Undefined recessive allele for "
               "recessive data. "
            << "\t\tUsing default value (" << r.p_.RecessiveAllele
            << "). Check your project file.\n";
     },
     false},
    {[](const R& r) { return !r.seen(SEEN_MISSING_DATA) && r.p_.DataType != FREQUENCY; },
     [](std::ostream& os, const R& r) {
         os << "\tKeyword \"MissingData\" not found. Using default value (\"" << r.p_.MissingData
            << "\"). Check your project file.\n";
     },
     false},
    {[](const R& r) { return !r.hapl_seen_.data; },
     [](std::ostream& os, const R&) {
         os << "\t[DATA] section not defined. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.hapl_seen_.haplotype_definition && !r.hapl_seen_.hapl_list; },
     [](std::ostream& os, const R&) {
         // A haplotype list is optional; it becomes required once a HaplotypeDefinition keyword
         // has announced it. The distance matrix, structure and Mantel checks below follow the
         // same pattern, each asking for its details only if its section was begun.
         os << "\tKeyword \"HaplList\" not found in Haplotype section. Haplotype list not found. "
               "Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_DISTANCE_MATRIX) && !r.seen(SEEN_MATRIX_SIZE); },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"MatrixSize\" not found in Distance Matrix section.Check your project "
               "file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_DISTANCE_MATRIX) && !r.seen(SEEN_MATRIX_DATA); },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"MatrixData\" not found in Distance Matrix section. Distance matrix "
               "is undefined. Check your project file.\n";
     },
     true},
    {[](const R& r) { return !r.seen(SEEN_SAMPLES); },
     [](std::ostream& os, const R&) {
         os << "\tSection \"Samples\" not found in project. At least one sample needs to be "
               "defined. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_SAMPLES) && !r.samples_seen_.size; },
     [](std::ostream& os, const R& r) {
         // Not fatal: the sizes are then summed from the frequencies, and the wording follows
         // GenotypicData.
         os << "\tKeyword \"SampleSize\" not found in Samples section. Sample size is "
               "undefined.\n"
            << (r.p_.GenotypicData != 0
                    ? "\t\tUsing sum of genotype frequencies. Check your project file.\n"
                    : "\t\tUsing sum of haplotype frequencies. Check your project file.\n");
     },
     false},
    {[](const R& r) { return r.seen(SEEN_SAMPLES) && !r.samples_seen_.data; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"SampleData\" not found in Samples section. Sample data is "
               "undefined. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_STRUCTURE) && !r.structure_seen_.nb_groups; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"NbGroups\" not found in Structure section. Unknown number of groups "
               "to read. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_STRUCTURE) && !r.structure_seen_.group; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"Group\" not found in Structure section. No groups definition could "
               "be read. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_MANTEL) && !r.mantel_seen_.size; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"MatrixSize\" not found in Mantel section. Undefined size of matrices "
               "to be read. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_MANTEL) && !r.mantel_seen_.number; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"MatrixNumber\" not found in Mantel section. Undefined number of "
               "matrices to be read. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_MANTEL) && !r.mantel_seen_.labels; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"YMatrixLabels\" not found in Mantel section. Undefined matrix "
               "labels. Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_MANTEL) && !r.mantel_seen_.dist_mat; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"DistMatMantel\" not found in Mantel section. Undefined matrix data. "
               "Check your project file.\n";
     },
     true},
    {[](const R& r) { return r.seen(SEEN_MANTEL) && !r.mantel_seen_.used_labels; },
     [](std::ostream& os, const R&) {
         os << "\tKeyword \"UsedYMatrixLabels\" not found in Mantel section. Undefined matrix "
               "labels to be used for Mantel test. Check your project file.\n";
     },
     true},
};

int R::end_checks() {
    // Guards the table of checks as the other assertion guards the keywords: adding a check means
    // raising this number.
    static_assert(std::size(kEndChecks) == 22, "the project reader makes 22 end checks");
    std::ostream& log = engine_log();
    int fatal = 0;
    for (const EndCheck& check : kEndChecks) {
        if (check.missing(*this)) {
            check.say(log, *this);
            log << std::endl;
            // Counts the fatal checks and does not stop at the first. A DNA project lacking
            // LocusSeparator and MissingData gets two messages and a result of 1.
            fatal += check.fatal ? 1 : 0;
        }
    }
    return fatal;
}

} // namespace

// Tells whether the value names a separator by word. The caller must pass it in upper case, since
// the words are matched as written, and `separator` is left alone when the result is false.
bool locus_separator_word(const my_string& upper_value, char& separator) {
    struct Word {
        const char* text;
        char separator;
    };
    // Tried in order, the first word contained in the value deciding. The last one is two
    // characters, a backslash and a zero, as a user would type them in the file, not a null
    // character.
    static const Word kWords[] = {{"TAB", LOCUS_SEPARATOR_TAB},
                                  {"WHITESPACE", LOCUS_SEPARATOR_WHITESPACE},
                                  {"NONE", LOCUS_SEPARATOR_NONE},
                                  {"\\0", LOCUS_SEPARATOR_NONE}};
    for (const Word& w : kWords) {
        if (upper_value.contains(w.text)) {
            separator = w.separator;
            return true;
        }
    }
    return false;
}

int Project::newOpen(const my_string& project_file) {
    std::ifstream in = input_stream(project_file.c_str());
    // A file that cannot be opened is a warning and a result of 0. The project is still untouched
    // here, as the resets come after this test.
    if (!in.is_open()) {
        E.report(WARNING, kPlace, MessageCode::UNABLE_TO_OPEN_PROJECT_FILE);
        return 0;
    }
    // Clears what an earlier project may have left in the Mantel data before new values are read
    // into it; the refusal kept from earlier lines is forgotten next for the same reason.
    mantel.reset_for_new_project();
    forget_project_line_refusal();
    // Holds references to the project and the stream, so `in` must outlive it. A reader serves one
    // file: its flags and counters start empty and are not reset.
    ProjectFileReader reader(*this, in);
    // Kept rather than returned at once: a device error ends the line loop just as the end of the
    // file does, so a result of 1 counts only after the stream has been asked about errors.
    const int read = reader.read();
    // A project whose reading failed is not read, whatever was taken of it.
    if (report_read_error(in, kPlace, project_file)) {
        return 0;
    }
    return read;
}
