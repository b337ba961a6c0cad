// The checks and conversions the samples collection applies to all its
// samples once a project has been read: verification with the removal of
// missing data, upper-cased DNA, locus separators removed, genotypes into
// gametes, and the links to the project's allele database.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "datamodel/hapdef.h"
#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/keyvalue.h"
#include "foundation/memory_limit.h"
#include "population/popbase_convert.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

constexpr const char* kVerifyPlace = "Samples::verify_data()";
// The place of the first check of genotypic data carries a trailing blank.
constexpr const char* kVerifyIndividualsPlace = "Samples::verify_data() ";
constexpr const char* kUpperPlace = "Samples::convert_dna_upper()";
constexpr const char* kSeparatorsPlace = "Samples::rm_separators()";
constexpr const char* kJoinedPlace = "Samples::verify_joined_loci()";
constexpr const char* kGeneCopiesPlace = "Samples::verify_gene_copies()";
constexpr const char* kGametesPlace = "Samples::phen_to_gam()";
// The analyses that read the gene-copy entries of individuals.
constexpr int kGeneCopyTasks = TASK_AMOVA | TASK_PAIRWISE_FST;

// An allele is missing when its name is the missing-data character alone,
// compared as a run compares the data of its type (a DNA site in either
// case: a translation reads the sequences as written).
bool is_missing(const TAllele* allele, TDataType type, char missing) {
    return allele != nullptr && allele->name().length() == 1 &&
           is_missing_data_char(type, allele->name()[0], missing);
}

// Gene copy `copy` (0 or 1) of an individual with at least one locus is
// missing at every locus.
bool copy_missing_throughout(const TPhenotype& individual, int copy, TDataType type, char missing) {
    if (individual.pheno_length() == 0) {
        return false;
    }
    for (int k = 0; k < individual.pheno_length(); ++k) {
        const TAllele* allele = copy == 0 ? individual.pseudo_hapl0(k) : individual.pseudo_hapl1(k);
        if (!is_missing(allele, type, missing)) {
            return false;
        }
    }
    return true;
}

// An individual with at least one locus whose two alleles are missing at
// every locus.
bool only_missing(const TPhenotype& individual, TDataType type, char missing) {
    return copy_missing_throughout(individual, 0, type, missing) &&
           copy_missing_throughout(individual, 1, type, missing);
}

// A definition with at least one locus and only missing alleles.
bool only_missing(const HaploDef& def, TDataType type, char missing) {
    if (def.nb_loci() == 0) {
        return false;
    }
    for (int k = 0; k < def.nb_loci(); ++k) {
        if (!is_missing(def[k], type, missing)) {
            return false;
        }
    }
    return true;
}

int nb_loci_of(const PHaploDef& entry) {
    return entry.definition() != nullptr ? entry.definition()->nb_loci() : 0;
}

bool has_data(const Population& sample, bool genotypic) {
    return genotypic ? sample.sample_genotypes.IsEmpty() == 0 : sample.haplo_entries.IsEmpty() == 0;
}

// The refusal of a sample left without data: an ERROR from `place` whose
// detail names the sample, says what it holds (`holds`) and what to change,
// after the project-file line of its SampleData keyword where the reader
// noted it (then kept for standard error, as a refused line is).
void refuse_sample_without_data(const char* place, const Population& sample,
                                const std::string& holds) {
    const std::string why = "sample \"" + std::string(sample.sample_name.c_str()) + "\" " + holds +
                            "; give it at least one gene copy with data, or take the sample out "
                            "of the project";
    if (sample.data_line > 0) {
        refuse_project_line(place, MessageCode::A_POPULATION_HAS_NO_DEFINED_DATA, sample.data_line,
                            why);
        return;
    }
    E.report(ERROR, place, MessageCode::A_POPULATION_HAS_NO_DEFINED_DATA, my_string(why.c_str()));
}

// What a sample whose data list no gene copy holds.
std::string no_gene_copy(bool genotypic) {
    return genotypic ? "holds no gene copy (its data list no individual of count 1 or more)"
                     : "holds no gene copy (its data list no haplotype of count 1 or more)";
}

// What a sample whose every gene copy was missing data held: missing data
// at every locus (every site of sequences).
std::string only_missing_data(bool genotypic, TDataType type) {
    const std::string unit = type == DNA || type == RFLP ? "site" : "locus";
    return genotypic ? "holds only missing data (every individual it lists is missing at every " +
                           unit + " of both gene copies)"
                     : "holds only missing data (every gene copy it lists is missing at every " +
                           unit + ")";
}

// The number of loci of a sample that holds data: those of its first
// individual, or of its first entry's definition.
int nb_loci_of(const Population& sample, bool genotypic) {
    return genotypic ? sample.sample_genotypes[0]->pheno_length()
                     : nb_loci_of(*sample.haplo_entries[0]);
}

// Applies `change` to every allele string of the sample: both strings of
// each individual, or the allele text of each entry's definition.
template <class Change>
void for_each_allele_string(Population& sample, bool genotypic, Change change) {
    if (genotypic) {
        for (TPhenotype* individual : sample.sample_genotypes) {
            change(individual->allele_text(0));
            change(individual->allele_text(1));
        }
        return;
    }
    for (PHaploDef* entry : sample.haplo_entries) {
        if (entry->definition() != nullptr) {
            change(entry->definition()->allele_text());
        }
    }
}

// The loci of an allele string written with a locus separator: its words,
// read as a run's reader reads them (allele_text_of_words): each ends at a
// blank or a tab (the separator a cleaned project leaves) or at the byte
// kWordEndByte, which belongs to no word.
std::vector<std::string> locus_words(const my_string& text) {
    std::istringstream is(std::string(text.c_str(), static_cast<std::size_t>(text.length())));
    my_string read;
    (void)allele_text_of_words(is, ' ', read);
    std::vector<std::string> words;
    std::string word;
    for (int i = 0; i < read.length(); ++i) {
        if (read[i] == ' ') {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
            continue;
        }
        word += read[i];
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// No gene copy gives the locus data; gene copies give it data of different lengths.
constexpr int kNoWidth = 0;
constexpr int kUnevenWidth = -1;

// A locus written as the missing-data character alone.
bool missing_locus(const std::string& word, char missing) {
    return word.size() == 1 && word[0] == missing;
}

// Records the lengths of the loci of one allele string in `widths`: the
// length of every locus that holds data, kUnevenWidth where it differs from
// the one recorded before.
void record_widths(const my_string& text, char missing, std::vector<int>& widths) {
    const std::vector<std::string> words = locus_words(text);
    if (widths.size() < words.size()) {
        widths.resize(words.size(), kNoWidth);
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (missing_locus(words[k], missing) || widths[k] == kUnevenWidth) {
            continue;
        }
        const int width = static_cast<int>(words[k].size());
        widths[k] = widths[k] == kNoWidth || widths[k] == width ? width : kUnevenWidth;
    }
}

// The allele string as one sequence: its loci joined without separator, a
// locus written as the missing-data character alone becoming that character
// once per site of the locus, so that a missing locus is missing data at
// each of its sites. A locus of uneven or unknown length stays one character.
void join_loci(my_string& text, char missing, const std::vector<int>& widths) {
    const std::vector<std::string> words = locus_words(text);
    std::string sequence;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (missing_locus(words[k], missing) && k < widths.size() && widths[k] > 1) {
            sequence.append(static_cast<std::size_t>(widths[k]), missing);
        } else {
            sequence += words[k];
        }
    }
    text = sequence.c_str();
}

// The lengths of the loci over all samples (see record_widths).
std::vector<int> locus_widths(MY_TIArrayAsVector<Population>& samples, bool genotypic,
                              char missing) {
    std::vector<int> widths;
    for (Population* sample : samples) {
        for_each_allele_string(*sample, genotypic,
                               [&](my_string& text) { record_widths(text, missing, widths); });
    }
    return widths;
}

// What the log calls gene copy `copy` (0 or 1) of an individual.
std::string gene_copy_text(const TPhenotype& individual, int copy) {
    return std::string(copy == 0 ? "the first" : "the second") + " gene copy of \"" +
           individual.name().c_str() + "\"";
}

// Says in the log that `copy` (a gene copy of an individual or a haplotype)
// of a sample holds `found` loci or sites (`unit`) where the gene copy it is
// measured against (`against`) holds `expected`, with `after` at the end of
// the line; then the ERROR `code` from `place`.
void report_uneven_copy(const char* place, MessageCode code, const Population& sample,
                        const std::string& copy, const char* unit, int found,
                        const std::string& against, int expected, const char* after) {
    engine_log() << "\tNumber of " << unit << " of " << copy << " in sample \""
                 << sample.sample_name << "\" is different (" << found << ") from that of "
                 << against << " (" << expected << ")" << after << std::endl;
    E.report(ERROR, place, code);
}

// How many loci and sites a gene copy holds.
struct CopySize {
    int loci = 0;
    int sites = 0;
};

// The size of an allele string as a run reads it: its loci are its words
// with a locus separator, its sites without one; its sites are those of the
// sequence that the separators' removal makes of it (see join_loci).
CopySize copy_size(const my_string& text, bool separated, char missing,
                   const std::vector<int>& widths) {
    CopySize size;
    const std::vector<std::string> words = locus_words(text);
    if (separated) {
        my_string joined(text);
        join_loci(joined, missing, widths);
        size.sites = joined.length();
        size.loci = static_cast<int>(words.size());
    } else {
        for (const std::string& word : words) {
            size.sites += static_cast<int>(word.size());
        }
        size.loci = size.sites;
    }
    return size;
}

// A gene copy as the check of the data's shape measures it: what the log
// calls it, and its size.
struct MeasuredCopy {
    std::string what;
    CopySize size;
    bool second = false; // an individual's second gene copy
};

// The gene copies of a sample in its order: both of each individual, or the
// haplotype of each entry; fewer, unfinished, once the run of `run` is to stop.
std::vector<MeasuredCopy> measured_copies(const Population& sample, bool genotypic, bool separated,
                                          char missing, const std::vector<int>& widths,
                                          const settings* run) {
    std::vector<MeasuredCopy> copies;
    if (genotypic) {
        for (TPhenotype* individual : sample.sample_genotypes) {
            if (run_is_stopped(run)) {
                break;
            }
            for (int copy = 0; copy < 2; ++copy) {
                copies.push_back(
                    {gene_copy_text(*individual, copy),
                     copy_size(individual->allele_text(copy), separated, missing, widths),
                     copy == 1});
            }
        }
        return copies;
    }
    for (const PHaploDef* entry : sample.haplo_entries) {
        if (run_is_stopped(run)) {
            break;
        }
        if (entry->definition() != nullptr) {
            copies.push_back(
                {"haplotype \"" + std::string(entry->name().c_str()) + "\"",
                 copy_size(entry->definition()->allele_text(), separated, missing, widths)});
        }
    }
    return copies;
}

// A sample's size after `copies` gene copies were removed from it.
void remove_gene_copies(Population& sample, double copies) {
    sample.sample_size -= copies;
    if (sample.sample_size > 0.0) {
        sample.inv_sample_size = 1.0 / sample.sample_size;
    }
}

// A gene copy missing at every locus leaves the sample's gene copies, as a
// haplotype of missing data alone does, while its individual keeps the
// other copy: the individual's copy is marked left out, the sample's size
// drops by the individual's count and its entries by the copy's line.
// Copies marked before (a second check) are not counted again. Said in the
// log.
void leave_out_copies_missing_throughout(Population& sample, TDataType type, char missing) {
    long long left = 0;
    for (TPhenotype* individual : sample.sample_genotypes) {
        if (individual->copy_left_out() != kNoCopyLeftOut ||
            only_missing(*individual, type, missing)) {
            continue; // marked before, or an untyped individual that a translation keeps
        }
        for (int copy = 0; copy < 2; ++copy) {
            if (copy_missing_throughout(*individual, copy, type, missing)) {
                const int count = static_cast<int>(std::trunc(individual->obs_count()));
                individual->leave_out_copy(copy);
                sample.nb_haplo_entries -= 1;
                remove_gene_copies(sample, count);
                left += count;
                break;
            }
        }
    }
    if (left > 0) {
        engine_log() << "\t\t" << left << (left == 1 ? " gene copy" : " gene copies")
                     << " of missing data alone left out of sample \"" << sample.sample_name
                     << "\", each of an individual that keeps its other gene copy\n";
    }
}

// An individual whose two gene copies are missing at every locus leaves
// its sample: its gene copies and its two lines leave the sample's size and
// entries. Said in the log (`said`) with the gene copies, the individuals
// and the first of them by name.
void leave_out_untyped_individuals(Population& sample, TDataType type, char missing, bool said) {
    long long copies = 0;
    long long untyped = 0;
    my_string first;
    (void)sample.sample_genotypes.DestroyIf([&](TPhenotype* individual) {
        if (!only_missing(*individual, type, missing)) {
            return false;
        }
        const int count = static_cast<int>(std::trunc(individual->obs_count()));
        if (untyped == 0) {
            first = individual->name();
        }
        individual->delete_pheno();
        sample.nb_haplo_entries -= 2 * count;
        remove_gene_copies(sample, 2.0 * count);
        copies += 2LL * count;
        ++untyped;
        return true;
    });
    if (said && untyped > 0) {
        engine_log() << "\t\t" << copies << (copies == 1 ? " gene copy" : " gene copies")
                     << " of missing data alone left out of sample \"" << sample.sample_name
                     << "\": " << untyped << (untyped == 1 ? " individual" : " individuals")
                     << " whose two gene copies are missing at every locus, the first \"" << first
                     << "\"\n";
    }
}

// The checks of one sample of genotypic data; false after a report. With
// `keep_untyped`, an individual missing at every locus in both gene copies
// stays in its sample (a translation writes it).
bool verify_individuals(Population& sample, TDataType type, char missing, bool keep_untyped) {
    TPhenDB& individuals = sample.sample_genotypes;
    if (individuals.IsEmpty() != 0) {
        refuse_sample_without_data(kVerifyIndividualsPlace, sample, no_gene_copy(true));
        return false;
    }
    const int nb_loci = individuals[0]->pheno_length();
    for (const TPhenotype* individual : individuals) {
        if (individual->pheno_length() != nb_loci) {
            E.report(ERROR, kVerifyPlace, MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI);
            return false;
        }
    }
    const bool all_untyped =
        std::all_of(individuals.begin(), individuals.end(), [&](const TPhenotype* individual) {
            return only_missing(*individual, type, missing);
        });
    // A sample whose individuals are all missing data would have none left.
    if (all_untyped) {
        leave_out_untyped_individuals(sample, type, missing, false);
        refuse_sample_without_data(kVerifyPlace, sample, only_missing_data(true, type));
        return false;
    }
    if (!keep_untyped) {
        leave_out_untyped_individuals(sample, type, missing, true);
    }
    leave_out_copies_missing_throughout(sample, type, missing);
    individuals.convert_freq_to_real();
    return true;
}

// The checks of one sample of haplotype data; false after a report. With
// `keep_untyped`, a haplotype missing at every locus stays in its sample
// when the sample holds others (a translation writes it).
bool verify_haplotypes(Population& sample, TDataType type, char missing, bool keep_untyped) {
    MY_TIArrayAsVector<PHaploDef>& entries = sample.haplo_entries;
    if (entries.IsEmpty() != 0) {
        refuse_sample_without_data(kVerifyPlace, sample, no_gene_copy(false));
        return false;
    }
    const int nb_loci = nb_loci_of(*entries[0]);
    for (const PHaploDef* entry : entries) {
        if (nb_loci_of(*entry) != nb_loci) {
            E.report(ERROR, kVerifyPlace, MessageCode::HAPLOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI);
            return false;
        }
    }
    const auto untyped = [&](const PHaploDef* entry) {
        const HaploDef* def = entry->definition();
        return def != nullptr && only_missing(*def, type, missing);
    };
    if (keep_untyped && !std::all_of(entries.begin(), entries.end(), untyped)) {
        return true;
    }
    (void)entries.DestroyIf([&](PHaploDef* entry) {
        if (!untyped(entry)) {
            return false;
        }
        HaploDef* def = entry->definition();
        def->set_total_count(0);
        sample.nb_haplo_entries -= 1;
        remove_gene_copies(sample, entry->count());
        return true;
    });
    // A sample whose haplotypes were all missing data has none left.
    if (entries.IsEmpty() != 0) {
        refuse_sample_without_data(kVerifyPlace, sample, only_missing_data(false, type));
        return false;
    }
    return true;
}

// Weighs the gene-copy entries of the samples of `samples` not converted
// yet, with what the analyses that read them hold beside them (`beside`,
// over the gene copies of every sample), against `bound`: what cannot fit is
// refused before the first entry, naming the sample of the most gene copies,
// and the analyses that read the entries are dropped from `run`.
void weigh_gene_copy_entries(const Samples& samples, settings& run,
                             const GeneCopyAnalysesBytes& beside, const MemoryBound& bound) {
    double to_convert = 0.0;
    double copies = 0.0;
    const Population* largest = nullptr;
    double largest_copies = 0.0;
    for (const Population* sample : samples.sample_list) {
        const double own = gene_copies_of(sample->sample_genotypes);
        copies += own;
        to_convert += sample->gametes_built != 0 ? 0.0 : own;
        if (largest == nullptr || own > largest_copies) {
            largest = sample;
            largest_copies = own;
        }
    }
    if (!(to_convert > 0.0)) {
        return;
    }
    const double held_beside =
        beside ? beside(copies, largest_copies, samples.NbPopulations()) : 0.0;
    // The analyses weigh their vectors again as each begins, with the pad
    // that the entries leave in the heap among what the process holds.
    const double needed = gene_copy_entries_bytes(to_convert) +
                          (held_beside > 0.0 ? held_beside + kHeapGrowthPad : 0.0);
    if (fits_in_memory(needed, bound)) {
        return;
    }
    refuse_gene_copy_entries(
        kGametesPlace, largest->sample_name, largest_copies,
        "one entry per gene copy of its samples (" +
            std::to_string(static_cast<long long>(to_convert)) +
            " gene copies together) for the AMOVA and the pairwise FST" +
            (held_beside > 0.0 ? ", with the vectors of an element per gene copy that they take "
                                 "beside them,"
                               : ""),
        needed, bound, run);
}

} // namespace

void Samples::drop_uncounted_individuals() {
    if (GenotypicData == 0) {
        return;
    }
    for (Population* sample : sample_list) {
        TPhenDB& individuals = sample->sample_genotypes;
        const int dropped = individuals.DestroyIf([&](TPhenotype* individual) {
            if (static_cast<int>(individual->obs_count()) > 0) {
                return false;
            }
            individual->delete_pheno();
            // Its two lines had raised the entries by two; its gene copies were never counted.
            sample->nb_haplo_entries -= 2;
            return true;
        });
        if (dropped > 0) {
            engine_log() << "		" << dropped
                         << " individual(s) of count 0 left out of sample \"" << sample->sample_name
                         << "\"\n";
        }
    }
}

int Samples::verify_data() {
    const bool genotypic = GenotypicData != 0;
    for (Population* sample : sample_list) {
        const bool passed =
            genotypic ? verify_individuals(*sample, DataType, MissingData, keep_untyped_entries)
                      : verify_haplotypes(*sample, DataType, MissingData, keep_untyped_entries);
        if (!passed) {
            return 0;
        }
    }
    // Every sample holds data now.
    for (const Population* sample : sample_list) {
        if (nb_loci_of(*sample, genotypic) != nb_loci_of(*sample_list[0], genotypic)) {
            E.report(ERROR, kVerifyPlace, MessageCode::SAMPLES_DO_NOT_HAVE_THE_SAME_NUMBER_OF_LOCI);
            return 0;
        }
    }
    return 1;
}

void Samples::convert_dna_upper() {
    if (DataType != DNA) {
        return;
    }
    // The missing-data character is compared with the data: in capitals too.
    MissingData = compared_data_char(DNA, MissingData);
    for (Population* sample : sample_list) {
        sample->sample_profile.MissingData =
            compared_data_char(DNA, sample->sample_profile.MissingData);
    }
    const bool genotypic = GenotypicData != 0;
    for (Population* sample : sample_list) {
        if (!has_data(*sample, genotypic)) {
            refuse_sample_without_data(kUpperPlace, *sample, no_gene_copy(genotypic));
            return;
        }
        for_each_allele_string(*sample, genotypic, [](my_string& text) { text.to_upper(); });
    }
}

void Samples::rm_separators() {
    const bool genotypic = GenotypicData != 0;
    const bool sequences = DataType == DNA || DataType == RFLP;
    const bool separated =
        sequences && std::any_of(sample_list.begin(), sample_list.end(), [](const Population* s) {
            return s->sample_profile.LocusSeparator != LOCUS_SEPARATOR_NONE;
        });
    if (separated) {
        // The lengths of the loci over all samples, for the missing loci.
        const char missing = MissingData;
        const std::vector<int> widths = locus_widths(sample_list, genotypic, missing);
        for (Population* sample : sample_list) {
            if (!has_data(*sample, genotypic)) {
                refuse_sample_without_data(kSeparatorsPlace, *sample, no_gene_copy(genotypic));
                return;
            }
            for_each_allele_string(*sample, genotypic,
                                   [&](my_string& text) { join_loci(text, missing, widths); });
        }
    }
    for (Population* sample : sample_list) {
        sample->sample_profile.LocusSeparator = LOCUS_SEPARATOR_NONE;
    }
    LocusSeparator = LOCUS_SEPARATOR_NONE;
}

int Samples::verify_joined_loci() {
    if (GenotypicData == 0) {
        return 1;
    }
    for (Population* sample : sample_list) {
        for (TPhenotype* individual : sample->sample_genotypes) {
            const int first = individual->allele_text(0).length();
            const int second = individual->allele_text(1).length();
            if (first != second) {
                report_uneven_copy(kJoinedPlace,
                                   MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI, *sample,
                                   gene_copy_text(*individual, 1), "sites", second, "its first",
                                   first, " once the locus separators are removed");
                return 0;
            }
        }
    }
    return 1;
}

int Samples::verify_gene_copies() {
    const bool genotypic = GenotypicData != 0;
    const bool separated = LocusSeparator != LOCUS_SEPARATOR_NONE;
    const char missing = MissingData;
    // Sites are told apart from loci only where the separators' removal
    // makes one sequence of the loci, as a run does with DNA and RFLP data.
    const bool sites_count = separated && (DataType == DNA || DataType == RFLP);
    const std::vector<int> widths =
        sites_count ? locus_widths(sample_list, genotypic, missing) : std::vector<int>();
    // The codes of a run's refusals: of individuals after the separators'
    // removal (69), of the haplotypes that a sample holds (70), of samples
    // between them (71).
    const MessageCode within = genotypic ? MessageCode::PHENOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI
                                         : MessageCode::HAPLOTYPES_HAVE_DIFFERENT_NUMBER_OF_LOCI;
    const MessageCode between = MessageCode::SAMPLES_DO_NOT_HAVE_THE_SAME_NUMBER_OF_LOCI;
    const auto even_loci = [&](const Population& sample, const MeasuredCopy& copy,
                               const CopySize& expected, const std::string& against,
                               MessageCode code) {
        if (copy.size.loci == expected.loci) {
            return true;
        }
        report_uneven_copy(kGeneCopiesPlace, code, sample, copy.what, "loci", copy.size.loci,
                           against, expected.loci, "");
        return false;
    };
    const auto even_sites = [&](const Population& sample, const MeasuredCopy& copy,
                                const CopySize& expected, const std::string& against,
                                MessageCode code) {
        if (copy.size.sites == expected.sites) {
            return true;
        }
        report_uneven_copy(kGeneCopiesPlace, code, sample, copy.what, "sites", copy.size.sites,
                           against, expected.sites, " once the locus separators are removed");
        return false;
    };

    // Once the separators are removed, an individual's second gene copy
    // against its first, by their sites.
    const settings* run = run_settings();
    std::vector<std::vector<MeasuredCopy>> copies;
    for (const Population* sample : sample_list) {
        copies.push_back(measured_copies(*sample, genotypic, separated, missing, widths, run));
        if (run_is_stopped(run)) {
            return 0;
        }
    }
    if (genotypic && sites_count) {
        auto of_sample = copies.begin();
        for (const Population* sample : sample_list) {
            const std::vector<MeasuredCopy>& own = *of_sample++;
            for (std::size_t k = 1; k < own.size(); ++k) {
                if (own[k].second &&
                    !even_sites(*sample, own[k], own[k - 1].size, "its first", within)) {
                    return 0;
                }
            }
        }
    }
    // Then the checks of the data, sample after sample: each gene copy
    // (haplotypes of the sample's entries, whatever line defined them)
    // against the sample's first, by the loci a run keeps: the sites of the
    // joined sequences, where sites count.
    auto of_sample = copies.begin();
    for (const Population* sample : sample_list) {
        const std::vector<MeasuredCopy>& own = *of_sample++;
        for (const MeasuredCopy& copy : own) {
            const bool even =
                sites_count ? even_sites(*sample, copy, own.front().size, own.front().what, within)
                            : even_loci(*sample, copy, own.front().size, own.front().what, within);
            if (!even) {
                return 0;
            }
        }
    }
    // Between samples: the first gene copy of each sample against the
    // project's first. A sample without data is left to the checks of the
    // data, which report it.
    const MeasuredCopy* leading = nullptr;
    std::string of_leading;
    of_sample = copies.begin();
    for (const Population* sample : sample_list) {
        const std::vector<MeasuredCopy>& measured = *of_sample++;
        if (measured.empty()) {
            continue;
        }
        if (leading == nullptr) {
            leading = &measured.front();
            of_leading = leading->what + " in sample \"" + sample->sample_name.c_str() + "\"";
            continue;
        }
        const bool even =
            sites_count ? even_sites(*sample, measured.front(), leading->size, of_leading, between)
                        : even_loci(*sample, measured.front(), leading->size, of_leading, between);
        if (!even) {
            return 0;
        }
    }
    return 1;
}

int Samples::phen_to_gam(Haplo_DB* haplotypes, ProfileSettings* /*profile*/, settings* run,
                         const GeneCopyAnalysesBytes& beside) {
    const bool gene_copies = run != nullptr && (run->TaskNumber & kGeneCopyTasks) != 0;
    return phen_to_gam(haplotypes, run, beside,
                       gene_copies ? memory_the_process_may_take() : MemoryBound{});
}

int Samples::phen_to_gam(Haplo_DB* haplotypes, settings* run, const GeneCopyAnalysesBytes& beside,
                         const MemoryBound& bound) {
    // One index of the list's texts serves every sample.
    DefinitionsByText definitions(*haplotypes);
    const bool gene_copies = run != nullptr && (run->TaskNumber & kGeneCopyTasks) != 0;
    if (gene_copies) {
        weigh_gene_copy_entries(*this, *run, beside, bound);
    }
    for (Population* sample : sample_list) {
        sample->phen_to_gam(definitions, run);
    }
    // A sample whose gene-copy entries were refused dropped the analyses that
    // read them: the entries that the samples before it made go too.
    if (gene_copies && (run->TaskNumber & kGeneCopyTasks) == 0) {
        for (Population* sample : sample_list) {
            sample->gene_copy_entries.Flush();
        }
    }
    return NbPopulations();
}

int Samples::h_pop_db_to_gam(Haplo_DB& haplotypes) {
    for (Population* sample : sample_list) {
        sample->h_pop_db_to_gam(&haplotypes, nullptr);
    }
    return NbPopulations();
}

void Samples::init_all_pointers(TAlleleDB* alleles) {
    for (Population* sample : sample_list) {
        sample->sample_alleles = alleles;
    }
}

int Samples::build_all_vectors(char const& separator) {
    for (Population* sample : sample_list) {
        (void)sample->build_allele_vectors(separator);
    }
    return NbPopulations();
}
