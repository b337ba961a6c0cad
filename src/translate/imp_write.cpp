#include "translate/imp_write.h"

#include <algorithm>
#include <utility>

#include "datamodel/alldb.h"
#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "translate/imp_text.h"

namespace imp_write {

namespace {

// The missing data of the sequences of PHYLIP and MEGA files, as their
// readers read it.
constexpr char kReadAsMissing = '?';

} // namespace

bool stopped(const ExportParts& parts) {
    return run_is_stopped(parts.run);
}

int whole_count(double observed) {
    return static_cast<int>(observed + 0.1);
}

int allele_code(const TAlleleDB& alleles, int locus, const TAllele* allele,
                const ExportParts& parts) {
    if (allele == nullptr || locus < 0 || locus >= alleles.nb_loci()) {
        return 0;
    }
    const my_string& name = allele->name();
    if (name.length() == 1 && parts.is_missing(name[0])) {
        return 0;
    }
    const TLocus& list = *alleles[locus];
    const TAllele* held = list.find_allele_by_name(name);
    return held == nullptr ? 0 : list.get_allele_index(held) + 1;
}

int most_alleles(const TAlleleDB& alleles) {
    int most = 0;
    for (int locus = 0; locus < alleles.nb_loci(); ++locus) {
        if (alleles[locus]->nb_alleles() > most) {
            most = alleles[locus]->nb_alleles();
        }
    }
    return most;
}

void log_pooling_notices(const char* format, int nb_samples, bool genotypic) {
    std::ostream& log = engine_log();
    if (nb_samples > 1) {
        log << "\t\tAs it is not possible to convert files containing more than one "
               "population into "
            << format << " format, the " << nb_samples
            << " population samples have been merged into a single population." << std::endl;
    }
    if (genotypic) {
        log << "\t\tThe original data was of genotypic type and " << format
            << " accepts only haplotypic data. We have therefore made two dummy haplotypes "
               "with each genotype."
            << std::endl;
    }
}

std::string sequence_refusal(const ExportParts& parts, const char* format) {
    if (parts.locus_separator != 0) {
        return std::string(format) + " holds only data of one character per allele";
    }
    if (parts.alleles == nullptr || parts.alleles->nb_loci() == 0) {
        return std::string(format) + " holds sequences, and the project's haplotypes carry none";
    }
    return std::string();
}

namespace {

// The word of the text that a run's reader takes for the start of the next
// sample or section, as the text spells it (next_section_word finds it in
// upper case).
std::string section_word_as_written(const std::string& text, const char* word) {
    const std::size_t at = imp_text::upper_case(text).find(word);
    return at == std::string::npos ? std::string(word) : text.substr(at, std::string(word).size());
}

// The reason of data_line_refusal for one text (the owner's name or
// alleles: `what`), empty when it holds neither "#" nor "}" nor a word that
// ends the sample's data.
std::string cut_text(const std::string& text, const char* what, const std::string& owner,
                     const Population& sample, const char* format) {
    // What is lost: the project written of it, or the one that a file of the
    // target format translates back into.
    const std::string lost =
        std::string(format) == "Varnex"
            ? std::string(" the project written of it")
            : std::string(" the project that a ") + format + " file of it translates back into";
    const std::string head = owner + " of sample \"" + sample.pop_name().c_str() + "\" holds \"";
    if (imp_text::cut_in_data_line(text)) {
        const bool comment = text.find('#') != std::string::npos;
        return head + (comment ? "#" : "}") + "\" in its " + what + " \"" + text +
               "\": in a project " + (comment ? "a comment begins" : "the sample's data end") +
               " there, so a run does not read it as written, nor" + lost;
    }
    if (const char* word = next_section_word(my_string(text.c_str())); word != nullptr) {
        return head + section_word_as_written(text, word) + "\" in its " + what + " \"" + text +
               "\": a run's reader takes a line of a sample's data that holds it for the start "
               "of the next sample or section, so a run does not read it, nor" +
               lost;
    }
    return std::string();
}

} // namespace

std::string data_line_refusal(const ExportParts& parts, const char* format) {
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    for (int s = 0; s < nb_samples; ++s) {
        Population& sample = *(*parts.samples)[s];
        std::string why;
        for (int h = 0; why.empty() && h < sample.haplo_entries.GetItemsInContainer(); ++h) {
            const PHaploDef& entry = *sample.haplo_entries[h];
            const std::string owner = std::string("the haplotype \"") + entry.name().c_str() + "\"";
            why = cut_text(entry.name().c_str(), "name", owner, sample, format);
            if (why.empty() && entry.definition() != nullptr) {
                why = cut_text(entry.definition()->allele_text().c_str(), "alleles", owner, sample,
                               format);
            }
        }
        for (int i = 0; why.empty() && i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
            TPhenotype& individual = *sample.sample_genotypes[i];
            const std::string owner =
                std::string("the individual \"") + individual.name().c_str() + "\"";
            why = cut_text(individual.name().c_str(), "name", owner, sample, format);
            for (int gene = 0; why.empty() && gene < 2; ++gene) {
                why = cut_text(individual.allele_text(gene).c_str(), "alleles", owner, sample,
                               format);
            }
        }
        if (!why.empty()) {
            return why;
        }
    }
    return std::string();
}

namespace {

// The bytes that a text of `length` characters takes besides its string:
// none where it stands within the string's own room, else a heap chunk.
double text_bytes(std::size_t length) {
    return length > std::string().capacity() ? heap_bytes_of(length + 1) : 0.0;
}

// The bytes that a sequence and what the file keeps of it take, its texts
// (and its name as the file hands it out) of these lengths.
double sequence_bytes(std::size_t name, std::size_t tag, std::size_t text, const SequenceFile& file,
                      bool genotypic) {
    // A node of the file's names: its colour and three links, then the name
    // and the mark of the run of numbered names that it may begin.
    constexpr std::size_t kNameNode =
        4 * sizeof(void*) + sizeof(std::pair<const std::string, long long>);
    const double row = file.matrix_rows && !genotypic ? sizeof(int) : 0.0;
    return static_cast<double>(sizeof(Sequence)) + text_bytes(name) + text_bytes(tag) +
           text_bytes(text) + heap_bytes_of(kNameNode) +
           text_bytes(std::min(file.name_width, name + tag)) + row;
}

// The number of characters of the copy number `n` in decimal.
std::size_t digits(int n) {
    return std::to_string(n > 0 ? n - 1 : 0).size();
}

// The gene copies of a sample as pooled_sequences counts them.
double pooled_copies(const Population& sample, bool genotypic) {
    double copies = 0.0;
    if (!genotypic) {
        for (const PHaploDef* entry : sample.haplo_entries) {
            copies += entry->count();
        }
        return copies;
    }
    for (const TPhenotype* individual : sample.sample_genotypes) {
        copies += 2.0 * whole_count(individual->obs_count());
    }
    return copies;
}

} // namespace

double pooled_sequence_bytes(const ExportParts& parts, const SequenceFile& file) {
    double bytes = 0.0;
    const bool genotypic = parts.genotypic != 0;
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    for (int s = 0; s < nb_samples; ++s) {
        Population& sample = *(*parts.samples)[s];
        if (!genotypic) {
            for (const PHaploDef* entry : sample.haplo_entries) {
                bytes += entry->count() *
                         sequence_bytes(entry->name().length(), digits(entry->count()),
                                        entry->definition()->allele_text().length(), file, false);
            }
            continue;
        }
        for (TPhenotype* individual : sample.sample_genotypes) {
            const int count = whole_count(individual->obs_count());
            for (int gene = 0; gene < 2; ++gene) {
                bytes += count * sequence_bytes(individual->name().length(), digits(count) + 1,
                                                individual->allele_text(gene).length(), file, true);
            }
        }
    }
    return bytes;
}

std::vector<Sequence> pooled_sequences(const ExportParts& parts) {
    std::vector<Sequence> sequences;
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    double copies = 0.0;
    for (int s = 0; s < nb_samples; ++s) {
        copies += pooled_copies(*(*parts.samples)[s], parts.genotypic != 0);
    }
    // Room for them all at once: the vector never holds two arrays while it
    // grows, and a failure comes before the first sequence.
    sequences.reserve(static_cast<std::size_t>(copies));
    for (int s = 0; s < nb_samples; ++s) {
        Population& sample = *(*parts.samples)[s];
        if (parts.genotypic == 0) {
            for (int h = 0; h < sample.haplo_entries.GetItemsInContainer(); ++h) {
                const PHaploDef& entry = *sample.haplo_entries[h];
                for (int copy = 0; copy < entry.count(); ++copy) {
                    if (stopped(parts)) {
                        return sequences;
                    }
                    sequences.push_back({entry.name().c_str(), std::to_string(copy),
                                         entry.definition()->allele_text().c_str(),
                                         entry.definition()->matrix_index()});
                }
            }
            continue;
        }
        for (int i = 0; i < sample.sample_genotypes.GetItemsInContainer(); ++i) {
            TPhenotype& individual = *sample.sample_genotypes[i];
            for (int copy = 0; copy < whole_count(individual.obs_count()); ++copy) {
                if (stopped(parts)) {
                    return sequences;
                }
                for (int gene = 0; gene < 2; ++gene) {
                    sequences.push_back({individual.name().c_str(),
                                         std::to_string(copy) + std::to_string(gene),
                                         individual.allele_text(gene).c_str(), -1});
                }
            }
        }
    }
    return sequences;
}

bool missing_throughout(const Sequence& sequence) {
    return !sequence.text.empty() &&
           sequence.text.find_first_not_of(kReadAsMissing) == std::string::npos;
}

void log_refusal(const my_string& output, const char* reason) {
    engine_log() << "\tNothing was written into \"" << output << "\": " << reason << "."
                 << std::endl;
}

namespace {

// The missing data of the sequences as the readers of PHYLIP and MEGA files
// read it: each site of the project's missing-data character (in either
// case in DNA sequences, as a run compares them) becomes "?", which is
// theirs. A site "?" that is no missing data of the project would come back
// as missing data: the reason of a refusal that names the first, empty when
// there is none (and then the sequences are rewritten).
std::string missing_data_as_read_back(std::vector<Sequence>& sequences, const ExportParts& parts,
                                      const char* format) {
    if (!parts.is_missing(kReadAsMissing)) {
        for (const Sequence& s : sequences) {
            if (const std::size_t at = s.text.find(kReadAsMissing); at != std::string::npos) {
                return "the sequence of \"" + s.name + "\" holds the allele \"?\" at site " +
                       std::to_string(at + 1) + ", which a " + format +
                       " file read back gives as missing data";
            }
        }
    }
    for (Sequence& s : sequences) {
        std::replace_if(
            s.text.begin(), s.text.end(), [&parts](char c) { return parts.is_missing(c); },
            kReadAsMissing);
    }
    return std::string();
}

} // namespace

bool sequences_to_write(const ExportParts& parts, const SequenceFile& file, const my_string& output,
                        std::vector<Sequence>& sequences) {
    const char* format = file.format;
    const std::string refusal = sequence_refusal(parts, format);
    if (!refusal.empty()) {
        log_refusal(output, refusal.c_str());
        return false;
    }
    const int nb_samples = parts.samples == nullptr ? 0 : parts.samples->NbPopulations();
    // One sequence per gene copy: refused at once when they cannot fit.
    const double needed = pooled_sequence_bytes(parts, file);
    const MemoryBound bound = memory_the_process_may_take();
    if (!fits_in_memory(needed, bound)) {
        const Population* largest = nullptr;
        for (int s = 0; s < nb_samples; ++s) {
            const Population* sample = (*parts.samples)[s];
            if (largest == nullptr || pooled_copies(*sample, parts.genotypic != 0) >
                                          pooled_copies(*largest, parts.genotypic != 0)) {
                largest = sample;
            }
        }
        const std::string why = gene_copy_refusal(
            largest->sample_name.c_str(), pooled_copies(*largest, parts.genotypic != 0),
            std::string("the ") + format + " file's sequences, one per gene copy of the samples,",
            needed, bound, "lower the counts of its haplotypes or individuals");
        log_refusal(output, why.c_str());
        return false;
    }
    log_pooling_notices(format, nb_samples, parts.genotypic != 0);
    sequences = pooled_sequences(parts);
    if (stopped(parts)) {
        return false;
    }
    const std::string missing = missing_data_as_read_back(sequences, parts, format);
    if (!missing.empty()) {
        log_refusal(output, missing.c_str());
        return false;
    }
    return true;
}

bool UniqueNames::hand_out(const std::string& name) {
    ++look_ups_;
    return used_.try_emplace(name, 0).second;
}

std::string UniqueNames::name(const std::string& text) {
    const std::string base = imp_text::trim_blanks(imp_text::whole_characters(text, width_));
    if (hand_out(base)) {
        return base;
    }
    // The smallest number whose name is free, run by run of its digits: a
    // run whose first name is taken is looked at from where its mark says
    // that its names are taken no more, and marked anew.
    long long first = 1;
    for (std::size_t digits = 1;; ++digits, first *= 10) {
        const std::size_t room = width_ > digits ? width_ - digits : 0;
        const std::string start = imp_text::whole_characters(base, room);
        ++look_ups_;
        const auto [head, free] = used_.try_emplace(start + std::to_string(first), 0);
        if (free) {
            return head->first;
        }
        const long long end = first * 10;
        for (long long n = std::max(first + 1, head->second); n < end; ++n) {
            std::string candidate = start + std::to_string(n);
            if (hand_out(candidate)) {
                head->second = n + 1;
                return candidate;
            }
        }
        head->second = end;
    }
}

} // namespace imp_write
