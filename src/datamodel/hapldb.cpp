/*
 * Holds the haplotype definitions of a project, reads them from a list and ties them to the rows
 * of a distance matrix. There are two ways in: read_project_keyword_line() with
 * NewReadHaplotypeList() works line by line, while open(), get_settings(), read_id_content() and
 * read_haplotype() take names and data straight from the stream. Both hand finished definitions to
 * add(), which keeps the list and the name index in step, and keep_first() and leave_out() rebuild
 * the two through it. The association by label relies on that index and on the names leave_out()
 * has recorded.
 */
#include "datamodel/hapldb.h"

#include <cassert>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "datamodel/dmat.h"
#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"
#include "foundation/tokenizer.h"

namespace {

constexpr const char* kNewReadPlace = "Haplo_DB::NewReadHaplotypeList()";
constexpr const char* kProjectReaderPlace = "Project::newOpen()";
constexpr const char* kReadIdPlace = "Haplo_DB::read_id_content()";
constexpr const char* kGetSettingsPlace = "Haplo_DB::get_settings(ifstream& ifs)";
constexpr const char* kNoListName = "no_name";

// The words of a project line that end a haplotype list that is still open.
const char* const kListEndWords[] = {"DISTANCEMATRIX", "[SAMPLES]", "[STRUCTURE]", "[MANTEL]"};

// Uses the steady clock, so a change of the system time during the reading cannot distort the
// result. The cast cuts off fractions: 1.9 ms is given as 1.
long elapsed_ms(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

// The place of the older reader's reports on one definition: the prescribed
// place text itself carries the quoted name ("Haplo_DB::read_haplotype()
// (\"h1\")"), so it is built here rather than passed as a detail.
my_string read_haplotype_place(const my_string& name) {
    my_string place("Haplo_DB::read_haplotype() (\"");
    place += name;
    place += "\")";
    return place;
}

} // namespace

Haplo_DB::Haplo_DB() : list_name(kNoListName), definitions(9, 100) {}

Haplo_DB::~Haplo_DB() {
    definitions.Flush();
}

// A linear search by allele text that returns the first match. The comparison is exact, so
// separators in the text count, and after rm_separators() a text must be given without them.
HaploDef* Haplo_DB::find(const my_string& text) const {
    for (int i = 0; i < size(); ++i) {
        if (definitions[i]->allele_text() == text) {
            return definitions[i];
        }
    }
    return nullptr;
}

// Looks the name up in the index that add() fills, without walking the list. The index holds
// positions, so it is right only while definitions keep both their place and their name; the
// assertion catches a definition renamed after it was added.
HaploDef* Haplo_DB::find_by_name(const my_string& name) const {
    const auto found = first_of_name.find(std::string(name.c_str()));
    if (found == first_of_name.end()) {
        return nullptr;
    }
    HaploDef* def = definitions[found->second];
    assert(def->name() == name);
    return def;
}

// The index entry must be made first, while size() is still the position the new definition will
// get. emplace() leaves an existing entry alone, so with a repeated name find_by_name() keeps
// returning the earliest definition.
void Haplo_DB::add(HaploDef* def) {
    (void)first_of_name.emplace(std::string(def->name().c_str()), size());
    definitions.Add(def);
}

// Passes the pointers to the caller, who must add them again or delete them. The index is cleared
// with them, since its positions would point into an emptied list.
std::vector<HaploDef*> Haplo_DB::release() {
    first_of_name.clear();
    return definitions.Release();
}

// Cuts the list back to its first n definitions and deletes the others. With 5 definitions and n =
// 2, positions 0 and 1 are added again and 2 to 4 are deleted; n = 0 deletes all of them. Going
// through release() and add() rebuilds the index, which would otherwise still name deleted
// definitions.
void Haplo_DB::keep_first(int n) {
    if (n >= size()) {
        return;
    }
    std::vector<HaploDef*> all = release();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (static_cast<int>(i) < n) {
            add(all[i]);
        } else {
            delete all[i];
        }
    }
}

// Removes the definitions for which the predicate is true and returns their number. The others
// keep their order but may move to lower positions, so a position or a pointer to a removed
// definition that was taken before the call must not be used after it.
int Haplo_DB::leave_out(const std::function<bool(const HaploDef&)>& leave) {
    int left = 0;
    for (HaploDef* def : release()) {
        // The name is recorded before the delete, because it belongs to the definition.
        // associate_with1() later asks for it, to tell a haplotype left out on purpose from an
        // unknown label.
        if (leave(*def)) {
            (void)left_out_names.insert(std::string(def->name().c_str()));
            delete def;
            ++left;
        } else {
            add(def);
        }
    }
    return left;
}

bool Haplo_DB::was_left_out(const my_string& name) const {
    return left_out_names.count(std::string(name.c_str())) != 0;
}

// The totals come in list order and carry no names, so they fit only as long as the definitions
// keep their positions.
std::vector<std::int64_t> Haplo_DB::total_counts() const {
    std::vector<std::int64_t> counts;
    counts.reserve(static_cast<std::size_t>(size()));
    for (const HaploDef* def : definitions) {
        counts.push_back(def->total_count());
    }
    return counts;
}

// Puts totals back by position. There may be fewer counts than definitions, and the definitions
// beyond them keep their totals; more counts than definitions would index past the end of the
// list, which the assertion guards against.
void Haplo_DB::set_total_counts(const std::vector<std::int64_t>& counts) {
    assert(counts.size() <= static_cast<std::size_t>(size()) && "a count per definition kept");
    for (std::size_t i = 0; i < counts.size(); ++i) {
        definitions[static_cast<int>(i)]->set_total_count(counts[i]);
    }
}

// Empties the list, the index and the record of names left out together, since the last two
// describe the first. The list name stays; reset() is the call that also sets it back.
void Haplo_DB::flush() {
    first_of_name.clear();
    left_out_names.clear();
    definitions.Flush();
}

void Haplo_DB::reset() {
    list_name = kNoListName;
    flush();
}

// ------------------------------------------------------------ list body

int Haplo_DB::NewReadHaplotypeList(std::istream& is, ProfileSettings& profile, bool external,
                                   int& line_no) {
    // A stream that is already unusable is reported here; otherwise the loop would not run at all,
    // and an external list would count as read successfully but empty.
    if (!is.good()) {
        engine_log() << "\tUnable to read haplotype list, aborting reading procedure" << std::endl;
        E.report(ERROR, kNewReadPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LIST);
        return 0;
    }
    const char separator = profile.LocusSeparator;
    // The first definition sets the number that the later ones must match. With a separator, h1 12
    // 14 sets 2, and a following h2 12 has 1 and stops the reading.
    int expected_loci = -1; // not yet fixed by a first definition
    bool closed = false;
    while (is.good() && !closed) {
        // Leading blanks are dropped so that the first word of the line is the name and a closing
        // brace after an indent is found at position 0.
        while (char_is_blank(is.peek())) {
            is.get();
        }
        ++line_no;
        my_string line;
        (void)line.read_line(is);
        (void)cut_at_first(line, '#');

        // The words are compared in capitals on a copy, because names and alleles must keep their
        // case. The comment is cut off before this, so neither a section word nor a brace inside a
        // comment ends the list.
        my_string upper(line);
        upper.to_upper();
        bool section_met = false;
        for (const char* word : kListEndWords) {
            if (upper.contains(word)) {
                section_met = true;
            }
        }
        // The line that ends the list this way has already been taken from the stream. As closed
        // stays false, a list inside the project file then fails below for its missing brace,
        // while an external file is accepted.
        if (section_met) {
            break;
        }
        if (line.length() > 0 && line[0] == '}') {
            closed = true;
            break;
        }
        if (line.contains('}')) {
            closed = true; // after this line, which is still a definition
        }
        if (is_blank_line(line)) {
            continue;
        }

        std::istringstream words(line.c_str());
        my_string name;
        name.read_to_delim(words);
        // A name may occur once in a list, as the index leads to one definition per name. A repeat
        // empties the whole list, including the definitions already read.
        if (find_by_name(name) != nullptr) {
            flush();
            engine_log() << "\tHaplotype \"" << name << "\" listed on line " << line_no
                         << " is already defined previously, aborting reading procedure..."
                         << std::endl;
            E.report(ERROR, kNewReadPlace, MessageCode::HAPLOTYPE_ALREADY_DEFINED);
            return 0;
        }

        my_string text;
        const int nb_loci = allele_text_of_words(words, separator, text);
        if (expected_loci < 0) {
            expected_loci = nb_loci;
        } else if (nb_loci != expected_loci) {
            engine_log() << "\tNumber of loci for haplotype \"" << name << "\" is different ("
                         << nb_loci << ") from that previously defined (" << expected_loci
                         << ") on line " << line_no << std::endl;
            E.report(ERROR, kNewReadPlace, MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI);
            return 0;
        }

        // The definition is read into a local object and copied to the heap only after success, so
        // a failure leaves nothing to delete. A name without alleles fails for DNA, RFLP and
        // microsatellite data, but passes for frequency data, whose allele text stays empty.
        HaploDef def(name);
        if (!def.read_data(text, profile)) {
            flush();
            engine_log() << "\tUnable to read haplotype definition on line " << line_no
                         << ", aborting reading procedure" << std::endl;
            E.report(ERROR, kNewReadPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_DATA);
            return 0;
        }
        add(new HaploDef(def));
    }
    // An external file may simply end, while a list within the project file needs its brace,
    // because other sections can follow it in the same stream.
    if (closed || external) {
        return 1;
    }
    engine_log()
        << "\tMissing closing brace in Haplotype definition list, aborting reading procedure"
        << std::endl;
    E.report(ERROR, kNewReadPlace, MessageCode::MISSING_CLOSING_BRACE_IN_SAMPLEDATA_DEFINITION);
    return 0;
}

// --------------------------------------------- keyword lines of the project

HaplKeywordResult Haplo_DB::read_project_keyword_line(const my_string& line, const my_string& upper,
                                                      int& line_no, HaplListKeywordsSeen& seen,
                                                      std::istream& is,
                                                      ProfileSettings& project_profile) {
    std::ostream& log = engine_log();
    // The order of the tests matters: HAPLLISTNAME contains HAPLLIST, so the longer keyword must
    // be tried first, or a name line would be read as the start of a list. A keyword out of its
    // section is only logged for the first two, but stops the reading for HaplList.
    if (upper.contains("HAPLOTYPEDEFINITION")) {
        seen.haplotype_definition = true;
        if (!seen.data) {
            log << "\tProject file, Line #" << line_no
                << " : HaplotypeDefinition keyword declared before the beginning of the 'Data' "
                   "section..."
                << std::endl;
        }
        // Takes over the project's profile as this list's own settings. A repeated section then
        // starts with an empty list, so definitions of an earlier one cannot clash with its names.
        ProfileSettings::operator=(project_profile);
        if (!is_null()) {
            flush();
        }
        return HAPL_KEYWORD_HANDLED;
    }

    if (upper.contains("HAPLLISTNAME")) {
        seen.hapl_list_name = true;
        if (!seen.haplotype_definition) {
            log << "\tProject file, Line #" << line_no
                << " : HaplListName keyword declared before the beginning of the "
                   "'HaplotypeDefinition' section..."
                << std::endl;
        }
        // Without the equal sign the line counts as handled and the list name stays as it was.
        if (!checkForPresenceOfEqualSign(line, "HaplListName", line_no)) {
            return HAPL_KEYWORD_HANDLED;
        }
        my_string name;
        if (!getQuotedString(line, name, "HaplListName", line_no)) {
            // Closing the project stream ends the reading after this line.
            is.setstate(std::ios::failbit);
            E.report(WARNING, kProjectReaderPlace, MessageCode::BAD_VALUE_ASSIGNED_TO_HAPLLISTNAME);
            list_name = "";
            return HAPL_KEYWORD_END_AFTER_LINE;
        }
        list_name = name;
        return HAPL_KEYWORD_HANDLED;
    }

    // USEDHAPLLIST contains HAPLLIST too but is a different keyword, so it must be handed back as
    // not found.
    if (!upper.contains("HAPLLIST") || upper.contains("USEDHAPLLIST")) {
        return HAPL_KEYWORD_NOT_FOUND;
    }
    seen.hapl_list = true;
    if (!seen.haplotype_definition) {
        log << "\tProject file, Line #" << line_no
            << " : HaplList keyword declared before the beginning of the "
               "'HaplotypeDefinition' section...\n"
            << "\t Stopping reading input file!" << std::endl;
        return HAPL_KEYWORD_FAILED;
    }
    const auto start = std::chrono::steady_clock::now();
    log << "Reading Haplotype List ..." << std::endl;
    int read = 0;
    if (extern_word_at(line.c_str()) != std::string::npos) {
        my_string name;
        if (!getExternalFileName(line, name, "Extern haplotype list", line_no)) {
            // No file name: nothing can be read, and the list is required.
            return HAPL_KEYWORD_FAILED;
        }
        const my_string path = build_ext_name(name);
        std::ifstream external = input_stream(path.c_str());
        if (!external.is_open()) {
            log << "\tWarning: External file \"" << name << "\" listed on line " << line_no
                << " cannot be open. Check that it exists. Aborting reading project" << std::endl;
            E.report(ERROR, kProjectReaderPlace,
                     MessageCode::UNABLE_TO_READ_EXTERNAL_DISTANCE_MATRIX_FILE);
            return HAPL_KEYWORD_FAILED;
        }
        log << "\tReading haplotype list in external file \"" << name << "\"" << std::endl;
        // The external file has its own line count, so the messages name its lines and the count
        // of the project file is not disturbed.
        int external_line_no = 0;
        read = NewReadHaplotypeList(external, project_profile, true, external_line_no);
        // An external list needs no closing brace, so a read error halfway would look like its
        // normal end and leave a shortened list. Hence the stream is checked whatever the reader
        // returned.
        if (report_read_error(external, kProjectReaderPlace, path)) {
            return HAPL_KEYWORD_FAILED;
        }
    } else {
        // The reader advances a copy of the line number. The caller's count moves on past the list
        // only after success, and after a failure it still names the keyword line.
        int copy = line_no;
        read = NewReadHaplotypeList(is, project_profile, false, copy);
        if (read != 0) {
            line_no = copy;
        }
    }
    if (read == 0) {
        return HAPL_KEYWORD_FAILED;
    }
    log << "done ! (" << elapsed_ms(start) << " ms)" << std::endl;
    return HAPL_KEYWORD_HANDLED;
}

// ----------------------------------------------------- distance matrix

int Haplo_DB::associate_with1(const DistMat& matrix,
                              const std::function<my_string(const my_string&)>& sample_of) {
    static const char* const place = "Haplo_DB::associate_with1()";
    // Indices of an earlier association are wiped first; a stale one would hide a definition that
    // the new matrix has no label for.
    for (int i = 0; i < size(); ++i) {
        definitions[i]->set_matrix_index(NO_MATRIX_INDEX);
    }
    const my_string* labels = matrix.get_labels();
    if (labels == nullptr) {
        E.report(WARNING, place, MessageCode::WARNING_NO_LABELS_DEFINED_FOR_DISTANCE_MATRIX);
        return 0;
    }
    std::ostream& log = engine_log();
    int unmatched = 0;
    for (int j = 0; j < matrix.get_nb_labels(); ++j) {
        // Should a label occur twice, the later row wins, because it overwrites the index.
        HaploDef* def = find_by_name(labels[j]);
        if (def != nullptr) {
            def->set_matrix_index(j);
            continue;
        }
        // A haplotype that a sample gave without data: its row stays unused,
        // as that of a haplotype of no gene copy.
        if (was_left_out(labels[j])) {
            continue;
        }
        E.report(WARNING, place, MessageCode::HAPLOTYPE_IN_DISTANCE_MATRIX_NOT_FOUND_IN_SAMPLES);
        log << "\tHaplotype \"" << labels[j] << "\" defined in the labels of the user-defined\n"
            << "\tdistance matrix was not found in any population sample\n";
        ++unmatched;
    }
    const HaploDef* unlabelled = nullptr;
    int nb_unlabelled = 0;
    // Finds the first definition left without a row, for the message to name, and counts them all.
    // With 3 of them the text names one and says that 2 more are missing.
    for (int i = 0; i < size(); ++i) {
        if (definitions[i]->matrix_index() == NO_MATRIX_INDEX) {
            unlabelled = unlabelled != nullptr ? unlabelled : definitions[i];
            ++nb_unlabelled;
        }
    }
    if (unlabelled != nullptr) {
        const std::string name = unlabelled->name().c_str();
        // The sample lookup is optional: an empty function gives an empty sample name, and the
        // message then leaves that part out.
        const std::string sample = sample_of ? sample_of(unlabelled->name()).c_str() : "";
        const std::string detail =
            "the haplotype \"" + name + "\"" +
            (sample.empty() ? "" : " of sample \"" + sample + "\"") +
            (nb_unlabelled > 1 ? " (and " + std::to_string(nb_unlabelled - 1) +
                                     " more haplotype(s) of the samples)"
                               : "") +
            " is not among the labels of the distance matrix \"" + matrix.matrix_name.c_str() +
            "\": " +
            (nb_unlabelled > 1 ? "add them to the matrix (each its label, its row of distances "
                                 "and one more to MatrixSize)"
                               : "add it to the matrix (its label, its row of distances and one "
                                 "more to MatrixSize)") +
            ", or compute the distances from the data (ComputeDistanceMatrixAMOVA=1 in the "
            "settings file)";
        E.report(ERROR, place, MessageCode::UNABLE_TO_ASSOCIATE_HAPLOTYPE_WITH_A_VALID_MATRIX_LABEL,
                 my_string(detail.c_str()));
        keep_analysis_left_undone(detail);
        return 0;
    }
    if (unmatched > 0) {
        log << "      During the association of the Distance matrix LABELS and \n"
            << "      the haplotype list, " << unmatched << " LABELS where found\n"
            << "      that did not correspond to any haplotype defined in the samples.\n"
            << "      To be sure that there is no error in the data input file\n"
            << "      check if all LABELS or Haplotype names are valid." << std::endl;
    }
    return 1;
}

// Associates by position: definition i gets row i and the labels are not looked at, so the list
// must be in the order of the matrix. The sizes have to agree unless conventional_fst() is
// nonzero, in which case the indices are given out whatever the size. After a failure the old
// indices remain.
int Haplo_DB::associate_with2(const DistMat& matrix) {
    if (size() == matrix.get_nb_labels() || matrix.conventional_fst() != 0) {
        for (int i = 0; i < size(); ++i) {
            definitions[i]->set_matrix_index(i);
        }
        return 1;
    }
    E.report(ERROR, "Haplo_DB::associate_with2()", MessageCode::INVALID_DISTANCE_MATRIX_SIZE);
    return 0;
}

// ------------------------------------------------------ older reader

int Haplo_DB::open(std::istream& is, const ProfileSettings& profile) {
    // The profile must be in place before the reading starts, because read_haplotype() passes this
    // object itself to HaploDef::read_data() as the settings.
    ProfileSettings::operator=(profile);
    flush();
    return get_settings(is);
}

int Haplo_DB::get_settings(std::istream& is) {
    const KeywordLoopEnd end =
        read_keyword_items(is, [&](const my_string& id) { return read_id_content(is, id); });
    if (end == KeywordLoopEnd::SECTION_ENDED) {
        return 1;
    }
    E.report(WARNING, kGetSettingsPlace,
             MessageCode::INVALID_KEYWORD_IN_SECTION_HAPLOTYPEDEFINITION);
    // A failure inside an item may leave part of a list behind, so it is emptied. With any other
    // early end the definitions read so far are kept, although the result is 0 as well.
    if (end == KeywordLoopEnd::CONTENT_FAILED) {
        flush();
    }
    return 0;
}

int Haplo_DB::read_id_content(std::istream& is, my_string id) {
    if (id == "hapllistname") {
        if (!get_qstring(is, list_name)) {
            E.report(ERROR, kReadIdPlace, MessageCode::BAD_VALUE_ASSIGNED_TO_HAPLLISTNAME);
            return 0;
        }
        return 1;
    }
    if (!(id == "hapllist")) {
        if (!read_profile_id_content(is, id)) {
            E.report(WARNING, kReadIdPlace,
                     MessageCode::INVALID_KEYWORD_IN_SECTION_HAPLOTYPEDEFINITION);
            return 0;
        }
        return 1;
    }

    // Blanks and '#' comments up to the next graphic character.
    int c = is.get();
    while (is.good()) {
        if (c == '#') {
            is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (c > ' ' && c < 127) {
            break;
        }
        c = is.get();
    }
    // The first graphic character decides the form of the value: a letter or digit starts the word
    // EXTERN, and a brace opens a list in place. At the end of the stream neither branch is taken
    // and the missing braces are reported.
    const bool alnum = char_is_alnum(c);
    if (is.good() && alnum) {
        // The character belongs to the word, so it goes back before the whole word is read.
        is.putback(static_cast<char>(c));
        my_string word;
        word.read_token(is);
        word.to_upper();
        if (!(word == "EXTERN")) {
            E.report(ERROR, kReadIdPlace, MessageCode::INVALID_KEYWORD_ASSIGNED_TO_HAPLLIST);
            return 0;
        }
        my_string name;
        if (!get_qstring(is, name)) {
            return 1; // EXTERN without a file name: no list is read
        }
        E.report(INFO, kReadIdPlace, MessageCode::READING_HAPLOTYPE_LIST_IN_EXTERNAL_FILE);
        const my_string path = build_ext_name(name);
        // The text of the whole file: a read error never cuts it short unseen.
        std::string text;
        const WholeFile whole = read_whole_file(external_text_path(name, path), text, kReadIdPlace);
        if (whole == WholeFile::UNOPENED) {
            E.report(ERROR, kReadIdPlace, MessageCode::UNABLE_TO_OPEN_EXTERNAL_HAPLOTYPE_FILE);
            return 0;
        }
        if (whole == WholeFile::READ_ERROR) {
            return 0;
        }
        // The text is moved into the stream and must not be used after this. From here on an
        // external list runs through the same reader as one in braces.
        std::istringstream external(std::move(text));
        if (!read_haplotype(external)) {
            E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_EXTERNAL_HAPLOTYPE_FILE);
            return 0;
        }
        return 1;
    }
    if (is.good() && c == '{') {
        if (!read_haplotype(is)) {
            E.report(ERROR, kReadIdPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPE_LIST);
            return 0;
        }
        // read_haplotype() only peeks at the brace that ends the list, so it has to be taken here,
        // or the keyword loop would meet it as its next input.
        is.get(); // the closing brace
        return 1;
    }
    E.report(ERROR, kReadIdPlace, MessageCode::MISSING_BRACES_AFTER_HAPLLIST);
    return 0;
}

// Reads pairs of a name and the rest of its line until a closing brace or the end of the input,
// both of which count as success. The brace is left in the stream for the caller.
int Haplo_DB::read_haplotype(std::istream& is) {
    for (;;) {
        // A name is read as the samples' entries and a run's reader read
        // it: it may begin with a quote, '=', '[' or '{'.
        const int first = peek_entry_name(is);
        if (first == '}' || first == std::char_traits<char>::eof()) {
            return 1; // no further name: the list has ended
        }
        const my_string name = read_entry_name(is);
        if (find_by_name(name) != nullptr) {
            flush();
            E.report(ERROR, read_haplotype_place(name).c_str(),
                     MessageCode::HAPLOTYPE_ALREADY_DEFINED);
            return 0;
        }
        // This must be tested before the data are read: with nothing left on the line, the entry
        // is reported as lacking data and the next line is not taken for its alleles.
        if (test_end_of_line(is)) {
            E.report(ERROR, read_haplotype_place(name).c_str(),
                     MessageCode::MISSING_HAPLOTYPE_DATA);
            return 0;
        }
        HaploDef def(name);
        if (!def.read_data(is, *this)) {
            E.report(ERROR, "Haplo_DB::read_haplotype()",
                     MessageCode::UNABLE_TO_READ_HAPLOTYPE_DATA);
            flush();
            return 0;
        }
        add(new HaploDef(def));
    }
}

// ------------------------------------------------------------ helpers

my_string Haplo_DB::build_ext_name(const my_string& name) const {
    if (run_settings_ptr == nullptr) {
        engine_log() << "Pointer to project dir is not initialized. ERROR" << std::endl;
    }
    return external_file_path(name);
}

// Changes the stored texts in place: /12/14 becomes 1214 for '/'. The alleles already entered by
// build_haplovect() are untouched, but the text can no longer be split into loci at that
// character, so any splitting has to come first.
void Haplo_DB::rm_separators(char c) {
    for (int i = 0; i < size(); ++i) {
        my_string& text = definitions[i]->allele_text();
        // Each removal shifts the later characters down, so the position is searched for anew
        // until none is found and the result is negative.
        for (int pos = text.find_first_of(c); pos >= 0; pos = text.find_first_of(c)) {
            text.remove(pos, 1);
        }
    }
}

std::ostream& operator<<(std::ostream& os, Haplo_DB& list) {
    if (list.is_null()) {
        return os;
    }
    os << "\n\t[[HaplotypeDefinition]]\n\n";
    os << "\t\tHaplListName=";
    if (list.list_name == "UNKNOWN") {
        os << "\"generated by varnex\"" << std::endl;
    } else {
        os << "\"" << as_text(list.list_name) << "\"" << std::endl;
    }
    os << "\t\tHaplList={\n";
    for (int i = 0; i < list.size(); ++i) {
        // The address is passed as a pointer to std::ostream, the type that Print() casts it back
        // to.
        Print(*list.definitions[i], &os);
    }
    os << "\t\t}\n" << std::endl;
    return os;
}

// The void pointer must have been made from a std::ostream pointer. A pointer to a derived stream
// has to be converted to that type first, since the cast back cannot adjust the address.
void Print(HaploDef& def, void* os) {
    std::ostream& out = *static_cast<std::ostream*>(os);
    out << def << std::endl;
}
