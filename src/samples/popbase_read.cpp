// The data block readers of a sample: haplotype lines (a name, a frequency
// and the haplotype's data) and genotype pairs (a name, a frequency and the
// first gene copy, then the second gene copy on the next line).
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "foundation/numfmt.h"
#include "foundation/tokenizer.h"
#include "runenv/errors.h"
#include "samples/popbase.h"

namespace {

constexpr const char* kGameticPlace = "Population::New_read_gametic_data()";
constexpr const char* kGenotypicPlace = "Population::New_read_genotypic_data()";
// The documented place of a genotype line without frequency.
constexpr const char* kGenotypeFrequencyPlace = "New_read_genotypic_data()";

// Words of a line that belongs to the next sample or section: met before
// the closing brace, they mean that the block was not closed.
const char* const kNextSectionWords[] = {"SAMPLENAME", "[STRUCTURE]", "[MANTEL]"};

// The Frequency kind of relative frequencies (absolute counts are 0).
constexpr int kRelativeFrequencies = 1;
// How far relative frequencies may sum from 1 without a warning.
constexpr double kRelativeSumTolerance = 0.001;

// What the next line of a block holds.
enum class BlockLine {
    TEXT,         // text to read (perhaps blank); closed() tells whether the
                  // block ends after it
    CLOSING,      // the line begins with the closing brace: the block ends
    END_OF_INPUT, // the input has ended (external data only)
    FAILED,       // the block cannot be read further (reported)
};

// The integer part of a number (toward zero) as text, without a cast that
// could overflow.
my_string whole_text(double x) {
    return my_string(fixed_text(std::trunc(x), 0).c_str());
}

// The line source of one sample's data block: reads, counts and prepares
// the lines, and reports what ends the block too early.
class SampleBlock {
  public:
    SampleBlock(std::istream& is, int external, int& line_no, my_string& current,
                const my_string& sample, const char* place)
        : is_(is), external_(external != 0), line_no_(line_no), current_(current), sample_(sample),
          place_(place) {}

    // The next line, without its comment and from its closing brace on.
    BlockLine next(my_string& text) {
        const LineRead read = read_counted_line(is_, current_, line_no_);
        if (read == LineRead::END_OF_INPUT) {
            if (external_) {
                return BlockLine::END_OF_INPUT;
            }
            engine_log() << "\tMissing closing brace for sample \"" << sample_
                         << "\", aborting reading procedure" << std::endl;
            E.report(ERROR, place_, MessageCode::MISSING_CLOSING_BRACE_IN_SAMPLEDATA_DEFINITION);
            return BlockLine::FAILED;
        }
        if (read == LineRead::CUT) {
            // What was read of the line is not the line: never take it.
            engine_log() << "\tLine " << line_no_ << " of sample \"" << sample_
                         << "\" holds 150000 characters or more and cannot be read whole. "
                            "Aborting reading procedure"
                         << std::endl;
            return BlockLine::FAILED;
        }
        text = current_;
        (void)cut_at_first(text, '#');
        if (cut_at_first(text, '}')) {
            closed_ = true;
            if (is_blank_line(text)) {
                return BlockLine::CLOSING;
            }
        }
        my_string upper(text);
        upper.to_upper();
        for (const char* word : kNextSectionWords) {
            if (upper.contains(word)) {
                engine_log() << "\tMissing closing brace for sample \"" << sample_
                             << "\". New section found on line " << line_no_
                             << " before finding closing brace.  Aborting reading procedure"
                             << std::endl;
                E.report(ERROR, place_,
                         MessageCode::MISSING_CLOSING_BRACE_IN_SAMPLEDATA_DEFINITION);
                return BlockLine::FAILED;
            }
        }
        return BlockLine::TEXT;
    }

    bool closed() const { return closed_; }

  private:
    std::istream& is_;
    bool external_;
    int& line_no_;
    my_string& current_;
    const my_string& sample_;
    const char* place_;
    bool closed_ = false;
};

// The counts of a block: a line's count from its frequency, and the sums
// checked at the end of the block.
class BlockCounts {
  public:
    // `what` names an entry in the log ("Haplotype"), `count_code` is the
    // code of a count that cannot be taken as it stands.
    BlockCounts(int frequency_kind, double entry_size, const char* place, const char* what,
                MessageCode count_code)
        : relative_(frequency_kind == kRelativeFrequencies), entry_size_(entry_size), place_(place),
          what_(what), count_code_(count_code) {}

    // The count of a line whose frequency is `value`: an absolute count as
    // it stands, a relative frequency times the sample size given for the
    // sample, rounded. Both are whole numbers; a non-whole absolute count is
    // reported and its integer part (toward zero) is taken. False when the
    // count is beyond the range of a count.
    bool form(double value, const my_string& id, int line_no, double& count) const {
        const double raw = relative_ ? std::trunc(value * entry_size_ + 0.5) : value;
        if (!(std::fabs(raw) <= static_cast<double>(std::numeric_limits<int>::max()))) {
            return false;
        }
        count = std::trunc(raw);
        if (count != raw) {
            engine_log() << "\t" << what_ << " \"" << id << "\" on line " << line_no
                         << " has the count " << value
                         << ", which is not a whole number: " << whole_text(count) << " is counted"
                         << std::endl;
            E.report(WARNING, place_, count_code_);
        }
        return true;
    }

    // Adds a line to the sums once its entry is kept.
    void add(double value, double count) {
        sum_ += count;
        if (relative_) {
            sum_relative_ += value;
        }
    }

    // The end-of-block checks of the sums: with absolute counts, the sample
    // size given against the sum of counts (`size_code`); with relative
    // frequencies, their sum against 1.
    void check(MessageCode size_code) const {
        if (!relative_) {
            if (entry_size_ != sum_) {
                my_string detail("(SampleSize=");
                detail += whole_text(entry_size_);
                detail += "; Sum. Freq.=";
                detail += whole_text(sum_);
                detail += ")";
                E.report(WARNING, place_, size_code, detail);
            }
            return;
        }
        if (std::fabs(1.0 - sum_relative_) > kRelativeSumTolerance) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "sum of Relative frequencies=%f", sum_relative_);
            E.report(WARNING, place_, MessageCode::SUM_OF_ELEMENTS_SHOULD_BE_EQUAL_TO_1, detail);
        }
    }

    double sum() const { return sum_; }

  private:
    bool relative_;
    double entry_size_;
    const char* place_;
    const char* what_;
    MessageCode count_code_;
    double sum_ = 0.0;
    double sum_relative_ = 0.0;
};

// The size that the readers leave: the gene copies counted, and its inverse
// (1 for an empty sample).
void set_size(Population& sample, double gene_copies) {
    sample.sample_size = gene_copies;
    sample.inv_sample_size = gene_copies != 0.0 ? 1.0 / gene_copies : 1.0;
}

// Checks a data text's locus count against the count the sample's first
// data text fixed (fixing it when this is the first).
bool locus_count_matches(int found, int& expected) {
    if (expected < 0) {
        expected = found;
    }
    return found == expected;
}

} // namespace

// --------------------------------------------------------- haplotype lines

int Population::New_read_gametic_data(std::istream& is, Haplo_DB& list, int external, int& line_no,
                                      my_string& current) {
    std::ostream& log = engine_log();
    SampleBlock block(is, external, line_no, current, sample_name, kGameticPlace);
    BlockCounts counts(sample_profile.Frequency, sample_size, kGameticPlace, "Haplotype",
                       MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY);
    const char separator = sample_profile.LocusSeparator;
    nb_haplo_entries = 0;
    int expected_loci = -1;
    bool ended = false;
    while (!ended) {
        my_string text;
        const BlockLine kind = block.next(text);
        if (kind == BlockLine::FAILED) {
            return 0;
        }
        if (kind != BlockLine::TEXT) {
            break;
        }
        ended = block.closed();
        std::istringstream words(text.c_str());
        const my_string id = next_token(words);
        if (id.is_null()) {
            continue;
        }

        // The definition of that name in the project's list, or a new one.
        HaploDef* def = list.find_by_name(id);
        const bool known = def != nullptr;
        if (!known) {
            def = new HaploDef(id);
            list.get_definitions().Add(def);
        }

        const my_string frequency = next_token(words);
        if (frequency.is_null()) {
            log << "\tUnable to read haplotype \"" << id << "\" frequency on line " << line_no
                << ", aborting reading procedure" << std::endl;
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY);
            return 0;
        }
        double value = 0.0;
        double count = 0.0;
        if (!token_is_number(frequency, value) || !counts.form(value, id, line_no, count)) {
            log << "\tProblem reading haplotype frequency (\"" << frequency << "\") on line "
                << line_no << " . Aborting reading file" << std::endl;
            E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_FREQUENCY);
            return 0;
        }

        if (sample_profile.DataType != FREQUENCY) {
            my_string data;
            const int nb_loci = allele_text_of_words(words, separator, data);
            if (nb_loci == 0 && !known) {
                log << "\tHaplotype \"" << id << "\" listed on line " << line_no
                    << " is undefined. Aborting reading project." << std::endl;
                E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
                return 0;
            }
            if (nb_loci > 0) {
                const bool defined = !def->allele_text().is_null();
                if (defined) {
                    log << "\tHaplotype " << id << " defined on line " << line_no
                        << " has already been defined previously..." << std::endl;
                    E.report(WARNING, kGameticPlace, MessageCode::DATA_ALREADY_DEFINED, id);
                }
                if (!locus_count_matches(nb_loci, expected_loci)) {
                    log << "\tNumber of loci for haplotype \"" << id << "\" is different ("
                        << nb_loci << ") from that previously defined (" << expected_loci
                        << ") on line " << line_no << std::endl;
                    E.report(ERROR, kGameticPlace,
                             MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI);
                    return 0;
                }
                if (!defined) {
                    if (!def->read_data(data, sample_profile)) {
                        log << "\tUnable to read haplotype definition on line " << line_no
                            << ", aborting reading procedure" << std::endl;
                        E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_SAMPLE_DATA);
                        return 0;
                    }
                } else {
                    HaploDef again(id);
                    if (!again.read_data(data, sample_profile)) {
                        log << "\tUnable to read haplotype definition on line " << line_no
                            << ". Aborting reading project." << std::endl;
                        E.report(ERROR, kGameticPlace, MessageCode::UNABLE_TO_READ_HAPLOTYPE_DATA);
                        return 0;
                    }
                    if (!(again.allele_text() == def->allele_text())) {
                        log << "\tDefinition of haplotype " << id << " defined on line " << line_no
                            << " does not match its previous definition, aborting reading "
                               "project."
                            << std::endl;
                        E.report(ERROR, kGameticPlace, MessageCode::HAPLOTYPE_ALREADY_DEFINED);
                        return 0;
                    }
                }
            }
        }

        counts.add(value, count);
        const int copies = static_cast<int>(count);
        if (copies != 0) {
            haplo_entries.Add(new PHaploDef(copies, def));
            def->add_to_total_count(copies);
            ++nb_haplo_entries;
        }
    }
    counts.check(MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE);
    set_size(*this, counts.sum());
    return 1;
}

// --------------------------------------------------------- genotype pairs

int Population::New_read_genotypic_data(std::istream& is, int external, int& line_no,
                                        my_string& current) {
    std::ostream& log = engine_log();
    SampleBlock block(is, external, line_no, current, sample_name, kGenotypicPlace);
    BlockCounts counts(sample_profile.Frequency, sample_size, kGenotypicPlace, "Genotype",
                       MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
    const char separator = sample_profile.LocusSeparator;
    nb_haplo_entries = 0;
    int expected_loci = -1;
    bool ended = false;
    while (!ended) {
        my_string text;
        BlockLine kind = block.next(text);
        if (kind == BlockLine::FAILED) {
            return 0;
        }
        if (kind != BlockLine::TEXT) {
            break;
        }
        ended = block.closed();
        std::istringstream words(text.c_str());
        const my_string id = next_token(words);
        if (id.is_null()) {
            continue;
        }
        if (words.eof()) {
            log << "\tUnable to read genotype ID on line " << line_no
                << ", aborting reading procedure" << std::endl;
            return 0;
        }
        const my_string frequency = next_token(words);
        if (frequency.is_null()) {
            log << "\tUnable to read read genotype frequency on line " << line_no
                << ". Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypeFrequencyPlace,
                     MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
            return 0;
        }
        double value = 0.0;
        double count = 0.0;
        if (!token_is_number(frequency, value) || !counts.form(value, id, line_no, count)) {
            log << "\tProblem reading genotype frequency (\"" << frequency << "\") on line "
                << line_no << " . Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
            return 0;
        }
        if (words.eof()) {
            log << "\tUnable to read genotype \"" << id << "\" definition on line " << line_no
                << ". Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_FREQUENCY);
            return 0;
        }
        my_string copies[2];
        const int nb_loci = allele_text_of_words(words, separator, copies[0]);
        if (nb_loci == 0) {
            log << "\tUnable to read phenotype \"" << id << "\" definition on line " << line_no
                << ". Aborting reading project" << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::UNABLE_TO_READ_GENOTYPE_DATA);
            return 0;
        }
        const auto wrong_loci = [&](int found) {
            log << "\tNumber of loci for genotype \"" << id << "\" is different (" << found
                << ") from that previously defined (" << expected_loci << ") on line " << line_no
                << std::endl;
            E.report(ERROR, kGenotypicPlace, MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI);
            return 0;
        };
        if (!locus_count_matches(nb_loci, expected_loci)) {
            return wrong_loci(nb_loci);
        }
        const int first_line = line_no;

        // The second gene copy is the very next line, whatever it holds;
        // a block that ends first leaves the individual out.
        bool has_second = false;
        if (!ended) {
            kind = block.next(text);
            if (kind == BlockLine::FAILED) {
                return 0;
            }
            has_second = kind == BlockLine::TEXT;
            ended = block.closed();
        }
        if (!has_second) {
            log << "\tGenotype \"" << id << "\" defined on line " << first_line
                << " has no second line before the end of the sample data; it is left out"
                << std::endl;
            E.report(WARNING, kGenotypicPlace,
                     MessageCode::SUM_OF_GENOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE,
                     my_string("individual \"") + id + "\" left out");
            break;
        }
        std::istringstream second(text.c_str());
        const int nb_loci_second = allele_text_of_words(second, separator, copies[1]);
        if (nb_loci_second != expected_loci) {
            return wrong_loci(nb_loci_second);
        }

        TPhenotype individual(id, count);
        individual.allele_text(0) = copies[0];
        individual.allele_text(1) = copies[1];
        sample_genotypes.Add(new TPhenotype(individual));
        nb_haplo_entries += 2;
        counts.add(value, count);
    }
    counts.check(MessageCode::SUM_OF_GENOTYPE_FREQUENCIES_ADJUSTING_SAMPLE_SIZE);
    set_size(*this, 2.0 * counts.sum());
    return 1;
}
