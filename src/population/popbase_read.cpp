// The data block readers of a sample: haplotype lines (a name, a frequency
// and the haplotype's data) and genotype pairs (a name, a frequency and the
// first gene copy, then the second gene copy on the next line).
#include <cmath>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/tokenizer.h"
#include "population/popbase.h"
#include "population/sample_counts.h"
#include "population/sample_data_lines.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kGameticPlace = "Population::New_read_gametic_data()";
constexpr const char* kGenotypicPlace = "Population::New_read_genotypic_data()";
// The place of a genotype line without frequency: the function's name
// alone, without its class.
constexpr const char* kGenotypeFrequencyPlace = "New_read_genotypic_data()";

// Words of a line that belongs to the next sample or section: met before
// the closing brace, they mean that the block was not closed.
const char* const kNextSectionWords[] = {"SAMPLENAME", "[STRUCTURE]", "[MANTEL]"};

// What tells the two kinds of block apart in the reports and the size.
struct BlockKind {
    const char* place;
    const char* entry;      // how the log names an entry
    MessageCode count_code; // a frequency or count that cannot be taken as it stands
    MessageCode size_code;  // the sample size given is not the sum of counts
    double copies_per_count;
};

const BlockKind kHaplotypeLines = {
    kGameticPlace, "haplotype", MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY,
    MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE, 1.0};
const BlockKind kGenotypePairs = {
    kGenotypicPlace, "genotype", MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY,
    MessageCode::SUM_OF_GENOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE, 2.0};

// One sample's data block being read: the lines of the data (which read,
// count and prepare the lines, and refuse what ends the block too early), the
// counts and their sums, and the locus count that the first data fixed.
class SampleBlock {
  public:
    SampleBlock(Population& sample, const BlockKind& kind, SampleDataLines& lines)
        : sample_(sample), kind_(kind), lines_(lines), external_(lines.external()),
          relative_(sample.sample_profile.Frequency == RELATIVE_FREQUENCIES),
          entry_size_(sample.sample_size) {
        lines_.refuse_from(kind.place);
    }

    // The next line, without its comment and from its closing brace on.
    BlockLine next(my_string& text) { return lines_.next(text); }

    // The next line that holds an entry: its first token in `id`, the rest
    // of the line in `words`. Blank and comment lines are passed over. TEXT
    // when there is one; CLOSING or END_OF_INPUT when the block has ended.
    BlockLine next_entry(my_string& id, std::istringstream& words) {
        for (;;) {
            if (lines_.closed()) {
                return BlockLine::CLOSING; // the brace stood on the last line
            }
            my_string text;
            const BlockLine kind = next(text);
            if (kind != BlockLine::TEXT) {
                return kind;
            }
            words.clear();
            words.str(text.c_str());
            id = next_token(words);
            if (!id.is_null()) {
                return BlockLine::TEXT;
            }
        }
    }

    bool closed() const { return lines_.closed(); }

    // The count of an entry whose frequency is `value`: an absolute count as
    // it stands, a relative frequency times the sample size given, rounded.
    // Both are whole numbers: a non-whole absolute count is reported and its
    // integer part (toward zero) is taken. False when the frequency is
    // negative (said in the log with its line) or the count is beyond the
    // range of a count.
    bool form_count(double value, const my_string& id, double& count) const {
        if (value < 0.0) {
            engine_log() << "\tThe frequency " << value << " of " << kind_.entry << " \"" << id
                         << "\" on line " << line_no() << " of sample \"" << sample_.sample_name
                         << "\" is negative: an entry is counted 0 or more times" << std::endl;
            return false;
        }
        double raw = 0.0;
        if (!entry_count(value, relative_, entry_size_, raw)) {
            return false;
        }
        count = std::trunc(raw);
        if (count != raw) {
            engine_log() << "\tThe count " << value << " of " << kind_.entry << " \"" << id
                         << "\" on line " << line_no()
                         << " is not a whole number: " << whole_text(count) << " is counted"
                         << std::endl;
            E.report(WARNING, kind_.place, kind_.count_code);
        }
        return true;
    }

    // Adds an entry to the sums once it is kept. False, after a report, when
    // the sample's gene copies would pass the range of a count.
    bool add(double value, double count, const my_string& id) {
        if ((sum_ + count) * kind_.copies_per_count > MAX_GENE_COPIES) {
            report_sample_past_limit(kind_.place, kind_.entry, id, line_no(), sample_.sample_name,
                                     my_string());
            return false;
        }
        sum_ += count;
        if (relative_) {
            sum_relative_ += value;
        }
        return true;
    }

    int line_no() const { return lines_.line_no(); }

    // Checks a data text's locus count against the one the sample's first
    // data text fixed (fixing it when this is the first); reports a mismatch.
    // `given_before`: the line names a haplotype given before (in an earlier
    // line, sample or the haplotype list) without its data, and `found` is
    // the count of the data given then.
    bool loci_match(int found, const my_string& id, bool given_before = false) {
        if (expected_loci_ < 0) {
            expected_loci_ = found;
            first_ = {id, line_no(), given_before};
        }
        if (found == expected_loci_) {
            return true;
        }
        if (given_before || first_.given_before) {
            refuse_loci_of_haplotype_given_before(found, id, given_before);
            return false;
        }
        engine_log() << "\tNumber of loci for " << kind_.entry << " \"" << id << "\" is different ("
                     << found << ") from that previously defined (" << expected_loci_
                     << ") on line " << line_no() << std::endl;
        E.report(ERROR, kind_.place, MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI);
        return false;
    }

    // The end of the block: with absolute counts, the sample size given
    // against the sum of counts; with relative frequencies, their sum
    // against 1. Then the sample's size becomes the gene copies counted.
    void finish() {
        check_entry_sums(kind_.place, kind_.size_code, relative_, entry_size_, sum_, sum_relative_,
                         {sample_.sample_name, sample_.data_line});
        const double copies = kind_.copies_per_count * sum_;
        sample_.sample_size = copies;
        sample_.inv_sample_size = copies != 0.0 ? 1.0 / copies : 1.0;
    }

  private:
    // The haplotype of the line that fixed the sample's locus count.
    struct FirstEntry {
        my_string id;
        int line_no = 0;
        bool given_before = false;
    };

    // What a sample's locus count counts: loci with a locus separator, sites
    // of DNA and RFLP sequences without one, characters of other data.
    const char* unit() const {
        const ProfileSettings& profile = sample_.sample_profile;
        if (profile.LocusSeparator != LOCUS_SEPARATOR_NONE) {
            return "loci";
        }
        return profile.DataType == DNA || profile.DataType == RFLP ? "sites" : "characters";
    }

    // The refusal of haplotype `id` of `found` loci on this line, where one
    // of it and the sample's first haplotype is a haplotype given before,
    // named without data in this sample: the two haplotypes, the sample, the
    // lines and both counts, and what to write. The data of the haplotype
    // written in this sample are the ones to change; a haplotype given
    // before has its data where it was defined.
    void refuse_loci_of_haplotype_given_before(int found, const my_string& id, bool given_before) {
        const std::string u = unit();
        const std::string x = std::string("\"") + id.c_str() + "\"";
        const std::string y = std::string("\"") + first_.id.c_str() + "\"";
        const std::string y_line = std::string("line ") + std::to_string(first_.line_no);
        const std::string expected = std::to_string(expected_loci_);
        const std::string advice =
            !given_before ? "write the data of " + x + " with " + expected + " " + u
            : !first_.given_before
                ? "write the data of " + y + " on " + y_line + " with " + std::to_string(found) +
                      " " + u + ", or name here a haplotype of " + expected + " " + u
                : "give " + y + " and " + x + " as many " + u + " where they are defined";
        refuse_file_line(kind_.place, MessageCode::HAPLOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI,
                         external_ ? "External sample file" : "Project file", line_no(),
                         "haplotype " + x + (given_before ? " (given before)" : "") + " holds " +
                             std::to_string(found) + " " + u + " where sample \"" +
                             sample_.sample_name.c_str() + "\" began with haplotype " + y + " (" +
                             y_line + (first_.given_before ? ", given before" : "") + ") of " +
                             expected + ", and every haplotype of a sample holds as many " + u +
                             " as its first: " + advice);
    }

    Population& sample_;
    const BlockKind& kind_;
    SampleDataLines& lines_;
    bool external_;
    bool relative_;
    double entry_size_; // the sample size given for the sample
    double sum_ = 0.0;
    double sum_relative_ = 0.0;
    int expected_loci_ = -1; // not fixed yet
    FirstEntry first_;
};

// The loci of a haplotype's data as a line of a sample block counts them
// (allele_text_of_words): words with a locus separator, characters without.
int loci_of(const my_string& data, char separator) {
    std::istringstream words(data.c_str());
    my_string joined;
    return allele_text_of_words(words, separator, joined);
}

// The data of a haplotype line for its definition `def` (`known`: in the
// list before this line): a new definition takes them, a defined one must
// hold the same. 1, or 0 after a report.
int take_haplotype_data(Population& sample, SampleBlock& block, HaploDef& def, bool known,
                        const my_string& id, std::istream& words, int line_no) {
    std::ostream& log = engine_log();
    my_string data;
    const int nb_loci = allele_text_of_words(words, sample.sample_profile.LocusSeparator, data);
    if (nb_loci == 0) {
        if (known) {
            // The definition's own data serve, and hold the sample's loci.
            return def.allele_text().is_null() ||
                           block.loci_match(
                               loci_of(def.allele_text(), sample.sample_profile.LocusSeparator), id,
                               true)
                       ? 1
                       : 0;
        }
        log << "\tHaplotype \"" << id << "\" listed on line " << line_no
            << " is undefined. Aborting reading project." << std::endl;
        E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
        return 0;
    }
    const bool defined = !def.allele_text().is_null();
    if (defined) {
        log << "\tHaplotype " << id << " defined on line " << line_no
            << " has already been defined previously..." << std::endl;
        E.report(WARNING, kGameticPlace, MessageCode::DATA_ALREADY_DEFINED, id);
    }
    if (!block.loci_match(nb_loci, id)) {
        return 0;
    }
    if (!defined) {
        if (!def.read_data(data, sample.sample_profile)) {
            log << "\tUnable to read haplotype definition on line " << line_no
                << ", aborting reading procedure" << std::endl;
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
            return 0;
        }
        return 1;
    }
    HaploDef again(id);
    if (!again.read_data(data, sample.sample_profile)) {
        log << "\tUnable to read haplotype definition on line " << line_no
            << ". Aborting reading project." << std::endl;
        E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_DATA);
        return 0;
    }
    if (!(again.allele_text() == def.allele_text())) {
        log << "\tDefinition of haplotype " << id << " defined on line " << line_no
            << " does not match its previous definition, aborting reading project." << std::endl;
        E.report(ERROR, kGameticPlace, MessageCode::HAPLOTYPE_ALREADY_DEFINED);
        return 0;
    }
    return 1;
}

} // namespace

const char* next_section_word(const my_string& text) {
    my_string upper(text);
    upper.to_upper();
    for (const char* word : kNextSectionWords) {
        if (upper.contains(word)) {
            return word;
        }
    }
    return nullptr;
}

int Population::New_read_genetic_data(std::istream& is, Haplo_DB& list, int external, int& line_no,
                                      my_string& current) {
    SampleDataLines lines(is, external != 0, line_no, current, sample_name,
                          sample_profile.GenotypicData != 0 ? kGenotypicPlace : kGameticPlace);
    return New_read_genetic_data(lines, list);
}

// --------------------------------------------------------- haplotype lines

int Population::New_read_gametic_data(SampleDataLines& lines, Haplo_DB& list) {
    std::ostream& log = engine_log();
    SampleBlock block(*this, kHaplotypeLines, lines);
    nb_haplo_entries = 0;
    for (;;) {
        if (run_is_stopped(sample_profile.run_settings())) {
            return 0;
        }
        my_string id;
        std::istringstream words;
        const BlockLine kind = block.next_entry(id, words);
        if (kind == BlockLine::FAILED) {
            return 0;
        }
        if (kind != BlockLine::TEXT) {
            break;
        }

        // The definition of that name in the project's list, or a new one.
        HaploDef* def = list.find_by_name(id);
        const bool known = def != nullptr;
        if (!known) {
            def = new HaploDef(id);
            list.add(def);
        }

        const my_string frequency = next_token(words);
        if (frequency.is_null()) {
            log << "\tUnable to read haplotype \"" << id << "\" frequency on line "
                << lines.line_no() << ", aborting reading procedure" << std::endl;
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY);
            return 0;
        }
        double value = 0.0;
        double count = 0.0;
        if (!token_is_number(frequency, value) || !block.form_count(value, id, count)) {
            log << "\tProblem reading haplotype frequency (\"" << frequency << "\") on line "
                << lines.line_no() << " . Aborting reading file" << std::endl;
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY);
            return 0;
        }
        // FREQUENCY data name their haplotypes only: the rest is ignored.
        if (sample_profile.DataType != FREQUENCY &&
            !take_haplotype_data(*this, block, *def, known, id, words, lines.line_no())) {
            return 0;
        }

        if (!block.add(value, count, id)) {
            return 0;
        }
        const int copies = static_cast<int>(count);
        if (copies != 0) {
            if (!def->add_read_count(copies)) {
                report_haplotype_past_limit(kGameticPlace, id, lines.line_no(), my_string());
                return 0;
            }
            haplo_entries.Add(new PHaploDef(copies, def));
            ++nb_haplo_entries;
        }
    }
    block.finish();
    return 1;
}

// --------------------------------------------------------- genotype pairs

int Population::New_read_genotypic_data(SampleDataLines& lines) {
    std::ostream& log = engine_log();
    SampleBlock block(*this, kGenotypePairs, lines);
    const char separator = sample_profile.LocusSeparator;
    nb_haplo_entries = 0;
    for (;;) {
        if (run_is_stopped(sample_profile.run_settings())) {
            return 0;
        }
        my_string id;
        std::istringstream words;
        BlockLine kind = block.next_entry(id, words);
        if (kind == BlockLine::FAILED) {
            return 0;
        }
        if (kind != BlockLine::TEXT) {
            break;
        }
        if (words.eof()) {
            log << "\tUnable to read genotype ID on line " << lines.line_no()
                << ", aborting reading procedure" << std::endl;
            return 0;
        }
        const my_string frequency = next_token(words);
        if (frequency.is_null()) {
            log << "\tUnable to read read genotype frequency on line " << lines.line_no()
                << ". Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypeFrequencyPlace,
                     MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
            return 0;
        }
        double value = 0.0;
        double count = 0.0;
        if (!token_is_number(frequency, value) || !block.form_count(value, id, count)) {
            log << "\tProblem reading genotype frequency (\"" << frequency << "\") on line "
                << lines.line_no() << " . Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
            return 0;
        }
        if (words.eof()) {
            log << "\tUnable to read genotype \"" << id << "\" definition on line "
                << lines.line_no() << ". Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
            return 0;
        }
        my_string copies[2];
        const int nb_loci = allele_text_of_words(words, separator, copies[0]);
        if (nb_loci == 0) {
            log << "\tUnable to read phenotype \"" << id << "\" definition on line "
                << lines.line_no() << ". Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_DATA);
            return 0;
        }
        if (!block.loci_match(nb_loci, id)) {
            return 0;
        }
        const int first_line = lines.line_no();

        // The second gene copy is the very next line, whatever it holds;
        // a block that ends first leaves the individual out.
        my_string text;
        bool has_second = false;
        if (!block.closed()) {
            kind = block.next(text);
            if (kind == BlockLine::FAILED) {
                return 0;
            }
            has_second = kind == BlockLine::TEXT;
        }
        if (!has_second) {
            log << "\tGenotype \"" << id << "\" defined on line " << first_line
                << " has no second line before the end of the sample data; it is left out"
                << std::endl;
            E.report(WARNING, kGenotypicPlace,
                     MessageCode::SUM_OF_GENOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE,
                     my_string("individual \"") + id + "\" of sample \"" + sample_name +
                         "\", defined on line " + std::to_string(first_line).c_str() +
                         ", left out");
            break;
        }
        std::istringstream second(text.c_str());
        if (!block.loci_match(allele_text_of_words(second, separator, copies[1]), id)) {
            return 0;
        }

        TPhenotype individual(id, count);
        individual.allele_text(0) = copies[0];
        individual.allele_text(1) = copies[1];
        if (!block.add(value, count, id)) {
            return 0;
        }
        sample_genotypes.Add(new TPhenotype(individual));
        nb_haplo_entries += 2;
    }
    block.finish();
    return 1;
}
