// The keyword-form readers of a sample's data, which read the data as a
// character stream rather than line by line: haplotype entries (an
// identifier, a count and, for a haplotype not defined yet, its data on the
// same line) and individuals (an identifier, a count and the first gene copy
// on one line, the second gene copy on the next). Only the keyword-form
// project reader uses them; every run reads the line form (popbase_read.cpp).
#include <cmath>
#include <limits>
#include <string>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/tokenizer.h"
#include "population/popbase.h"
#include "population/sample_counts.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kGameticPlace = "Population::read_gametic_data()";
constexpr const char* kGenotypicPlace = "Population::read_genotypic_data()";
constexpr int kEof = std::char_traits<char>::eof();

// The visible characters from the stream's position on; the blank, tab or
// line end that ends them stays unread.
my_string read_word(std::istream& is) {
    my_string word;
    while (char_is_graph(is.peek())) {
        word += static_cast<char>(is.get());
    }
    return word;
}

// The count of an entry: its frequency token read as a number. Passes over
// blanks and tabs (and, `across_lines`, line ends) before the token; the
// token ends at the next blank, tab or line end, which stays unread. False
// when the line (or the input) ends first, a comment begins first, or the
// token is not a number over its whole length.
bool read_frequency(std::istream& is, bool across_lines, my_string& token, double& value) {
    int c = is.peek();
    while (c == ' ' || c == '\t' || c == '\r' || (across_lines && c == '\n')) {
        is.get();
        c = is.peek();
    }
    token = read_word(is);
    return token_is_number(token, value);
}

// What follows the count of a haplotype entry on its line.
enum class AfterCount {
    DATA,    // a visible character: the haplotype's data begin there
    NO_DATA, // the line ends (or a comment begins): the entry has no data
    FAULT,   // a closing brace, or the end of the input, right after the count
};

AfterCount after_count(std::istream& is, bool external) {
    int c = is.peek();
    while (c == ' ' || c == '\t' || c == '\r') {
        is.get();
        c = is.peek();
    }
    if (c == '\n') {
        is.get();
        return AfterCount::NO_DATA;
    }
    if (c == '#') {
        is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return AfterCount::NO_DATA;
    }
    if (c == kEof && external) {
        return AfterCount::NO_DATA; // the last line of an external file
    }
    return char_is_graph(c) && c != '}' ? AfterCount::DATA : AfterCount::FAULT;
}

// The log line of a character where another was expected.
void log_unexpected(const char* where, int c) {
    engine_log() << " ** " << where << ":the character is not the expected one c:";
    if (c != kEof) {
        engine_log() << static_cast<char>(c);
    }
    engine_log() << std::endl;
}

// Reads a line of allele text: cut at its first '#', without the blanks,
// tabs and carriage returns that begin or end it (the second gene copy of an
// individual stands indented under the first; with no locus separator a
// blank would be read as an allele). False when the input had ended.
bool read_allele_line(std::istream& is, my_string& line) {
    if (is.eof()) {
        return false;
    }
    (void)line.read_line(is);
    if (is.fail() && line.is_null()) {
        return false;
    }
    (void)cut_at_first(line, '#');
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    int keep = line.length();
    while (keep > 0 && blank(line[keep - 1])) {
        --keep;
    }
    line.remove(keep, line.length() - keep);
    int lead = 0;
    while (lead < line.length() && blank(line[lead])) {
        ++lead;
    }
    line.remove(0, lead);
    return true;
}

// How the search for the next entry of the data ended.
enum class EntryStart {
    ENTRY,         // an entry begins at the next character
    CLOSING_BRACE, // the data end at a '}', left unread for the caller
    DATA_END,      // external data end with their input
    FAILED,        // reported
};

// What one kind of entry reports when the data break off.
struct EntryReports {
    const char* place;
    MessageCode failed;       // the input failed between entries
    MessageCode unclosed;     // data in the project end without their brace
    const char* unclosed_log; // the log line before that report, or null
};

const EntryReports kHaplotypeEntries = {
    kGameticPlace, MessageCode::ERROR_WHILE_READING_HAPLOTYPIC_DATA,
    MessageCode::INVALID_CHARACTER_IN_INPUT_FILE, "read gametic data1_l_172"};
const EntryReports kIndividuals = {kGenotypicPlace, MessageCode::ERROR_WHILE_READING_GENOTYPIC_DATA,
                                   MessageCode::MISSING_CLOSING_BRACE_IN_SAMPLE_DEFINITION,
                                   nullptr};

// Passes over blanks, line ends and comments up to the next entry.
EntryStart next_entry(std::istream& is, bool external, const EntryReports& reports) {
    if (is.fail()) {
        if (external && is.eof()) {
            return EntryStart::DATA_END;
        }
        E.report(ERROR, reports.place, reports.failed);
        return EntryStart::FAILED;
    }
    const int first = peek_entry_name(is);
    if (first == '}') {
        return EntryStart::CLOSING_BRACE;
    }
    if (first != kEof) {
        return EntryStart::ENTRY;
    }
    if (external) {
        return EntryStart::DATA_END;
    }
    if (reports.unclosed_log != nullptr) {
        log_unexpected(reports.unclosed_log, first);
    }
    E.report(ERROR, reports.place, reports.unclosed);
    return EntryStart::FAILED;
}

} // namespace

// ---------------------------------------------------------- haplotype entries

int Population::read_gametic_data(std::istream& is, Haplo_DB& list, int external) {
    std::ostream& log = engine_log();
    const bool relative = sample_profile.Frequency == RELATIVE_FREQUENCIES;
    const bool is_external = external != 0;
    const double given_size = sample_size;
    double sum = 0.0;
    double sum_relative = 0.0;
    nb_haplo_entries = 0;
    written_haplotypes.clear();
    EntryStart start = EntryStart::ENTRY;
    while ((start = next_entry(is, is_external, kHaplotypeEntries)) == EntryStart::ENTRY) {
        if (run_is_stopped(sample_profile.run_settings())) {
            return 0;
        }
        // The identifier ends at a blank, a tab or the line end.
        const my_string id = read_entry_name(is);
        if (id.is_null()) {
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_ID);
            return 0;
        }
        HaploDef* def = list.find_by_name(id);
        if (def == nullptr) {
            def = new HaploDef(id);
            list.add(def);
        }

        // The count: a number, not below 0, within the range of a count.
        my_string token;
        double value = 0.0;
        double count = 0.0;
        const std::streampos count_at = is.tellg(); // for the messages of this entry
        if (!read_frequency(is, false, token, value) || value < 0.0 ||
            !entry_count(value, relative, given_size, count)) {
            log << "\tHaplotype \"" << id << "\" on line " << line_number_at(is) << ": the count \""
                << token << "\" is not a number of 0 or more" << std::endl;
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY, id);
            return 0;
        }
        if (sum + count > MAX_GENE_COPIES) {
            report_sample_past_limit(kGameticPlace, "haplotype", id, line_number_at(is),
                                     sample_name, id);
            return 0;
        }
        const AfterCount after = after_count(is, is_external);
        if (after == AfterCount::FAULT) {
            log_unexpected("read gametic data2_l_285", is.peek());
            E.report(ERROR, kGameticPlace, MessageCode::INVALID_CHARACTER_IN_INPUT_FILE);
            return 0;
        }
        sum += count;
        if (relative) {
            sum_relative += value;
        }

        if (sample_profile.DataType == FREQUENCY) {
            // Frequency data name their haplotypes only: the rest of the
            // line is passed over.
            if (after == AfterCount::DATA) {
                is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            }
        } else if (def->allele_text().is_null()) {
            if (after == AfterCount::NO_DATA) {
                E.report(ERROR, kGameticPlace, MessageCode::MISSING_HAPLOTYPE_DEFINITION,
                         my_string("(Hapl ") + id + ")");
                return 0;
            }
            if (!def->read_data(is, sample_profile)) {
                return 0;
            }
            written_haplotypes.push_back({id, def->allele_text()});
        } else if (after == AfterCount::DATA) {
            E.report(WARNING, kGameticPlace, MessageCode::DATA_ALREADY_DEFINED, def->name());
            HaploDef again(id);
            if (!again.read_data(is, sample_profile)) {
                return 0;
            }
            if (!(again.allele_text() == def->allele_text())) {
                log << "\tDefinition of haplotype " << id
                    << " does not match its previous definition, aborting reading project."
                    << std::endl;
                E.report(ERROR, kGameticPlace, MessageCode::HAPLOTYPE_ALREADY_DEFINED, id);
                return 0;
            }
            if (!skip_comments(is)) {
                return 0;
            }
            written_haplotypes.push_back({id, again.allele_text()});
        }

        const int copies = static_cast<int>(count);
        if (copies != 0) {
            if (!def->add_read_count(copies)) {
                report_haplotype_past_limit(kGameticPlace, id, line_number_at(is, count_at), id);
                return 0;
            }
            haplo_entries.Add(new PHaploDef(copies, def));
            ++nb_haplo_entries;
        }
    }
    if (start != EntryStart::CLOSING_BRACE) {
        return start == EntryStart::DATA_END ? 1 : 0;
    }
    check_entry_sums(kGameticPlace, MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE,
                     relative, given_size, sum, sum_relative);
    sample_size = sum;
    inv_sample_size = sum != 0.0 ? 1.0 / sum : 1.0;
    return 1;
}

// ---------------------------------------------------------------- individuals

int Population::read_genotypic_data(std::istream& is, int external) {
    std::ostream& log = engine_log();
    const bool relative = sample_profile.Frequency == RELATIVE_FREQUENCIES;
    const bool is_external = external != 0;
    const double given_size = sample_size; // a number of individuals
    double sum = 0.0;                      // integer parts of the counts
    double sum_relative = 0.0;
    int individuals = 0;
    EntryStart start = EntryStart::ENTRY;
    while ((start = next_entry(is, is_external, kIndividuals)) == EntryStart::ENTRY) {
        if (run_is_stopped(sample_profile.run_settings())) {
            return 0;
        }
        my_string id;
        id.read_token(is);
        my_string token;
        double value = 0.0;
        double count = 0.0;
        // A count of 0, as in a run, keeps the individual without a gene
        // copy: it adds nothing to the sample.
        if (!read_frequency(is, true, token, value) ||
            !entry_count(value, relative, given_size, count) || !(count >= 0.0)) {
            log << "\tIndividual \"" << id << "\" on line " << line_number_at(is)
                << ": the count \"" << token << "\" is not a number of 0 or more" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY, id);
            return 0;
        }
        if (2.0 * (sum + std::trunc(count)) > MAX_GENE_COPIES) {
            report_sample_past_limit(kGenotypicPlace, "individual", id, line_number_at(is),
                                     sample_name, id);
            return 0;
        }
        sum += std::trunc(count);
        if (relative) {
            sum_relative += value;
        }

        // The first gene copy follows on the same line; a comment there may
        // push it to a later line.
        int c = is.peek();
        while (c == ' ' || c == '\t' || c == '\r') {
            is.get();
            c = is.peek();
        }
        if (c == '#') {
            c = peek_visible(is);
        }
        my_string copies[2];
        if (!char_is_graph(c) || !read_allele_line(is, copies[0])) {
            log << "\tIndividual \"" << id << "\" has no data on its first line" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_DATA, id);
            return 0;
        }
        if (!read_allele_line(is, copies[1])) {
            log << "\tIndividual \"" << id << "\" has no second line" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_DATA, id);
            return 0;
        }

        TPhenotype individual(id, count);
        individual.allele_text(0) = copies[0];
        individual.allele_text(1) = copies[1];
        sample_genotypes.Add(new TPhenotype(individual));
        ++individuals;
    }
    if (start != EntryStart::CLOSING_BRACE) {
        return start == EntryStart::DATA_END ? 1 : 0;
    }
    check_entry_sums(kGenotypicPlace,
                     MessageCode::SUM_OF_GENOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE, relative,
                     std::trunc(given_size), sum, sum_relative);
    sample_size = 2.0 * sum;
    inv_sample_size = sample_size != 0.0 ? 1.0 / sample_size : 1.0;
    nb_haplo_entries = individuals;
    return 1;
}
