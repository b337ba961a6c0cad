// The conversions of one sample between its forms: individuals into gametes,
// EM haplotypes into definitions and entries, definitions into entries; the
// pseudo-haplotypes of the individuals with their alleles entered into the
// allele database; the recessive allele put first at every locus; and the
// cleaning of a keyword-form data line.
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "population/popbase.h"
#include "population/popbase_convert.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kGametesPlace = "Population::phen_to_gam()";
constexpr const char* kHaplotypesToGametesPlace = "Population::h_pop_db_to_gam()";
constexpr const char* kTransferPlace = "Population::haplotype_transf()";
constexpr const char* kBlanksPlace = "Population::make_all_blanks()";

// The name of the generated definition number n: "h" and n in decimal.
my_string generated_name(int n) {
    my_string number;
    number = n;
    return my_string("h") + number;
}

// The definition of the list whose allele text is `text`, with `count` added
// to its total count; or, when there is none, a new definition appended to
// the list: named after the raised counter, which is also its matrix index,
// with total count `count` and the alleles of `alleles` (none when null).
HaploDef* definition_for(DefinitionsByText& list, const my_string& text, int& counter, int count,
                         const TPopHaplotype* alleles) {
    if (HaploDef* known = list.find(text); known != nullptr) {
        known->add_to_total_count(count);
        return known;
    }
    ++counter;
    auto made = std::make_unique<HaploDef>(generated_name(counter));
    if (alleles != nullptr) {
        for (int k = 0; k < alleles->nb_loci(); ++k) {
            (void)made->add_allele((*alleles)[k]);
        }
    }
    made->set_allele_text(text);
    made->set_matrix_index(counter);
    made->set_total_count(count);
    HaploDef* def = made.get();
    list.add(made.release());
    return def;
}

// The allele text of gene copy `c` of an individual as its definition holds
// it: with runs of the locus separator collapsed into one.
my_string gamete_text(TPhenotype& individual, int c, char separator) {
    my_string text = individual.allele_text(c);
    if (separator != LOCUS_SEPARATOR_NONE) {
        my_string collapsed;
        rm_mult_delim(text, collapsed, separator);
        text = collapsed;
    }
    return text;
}

// The entries of a list by their definitions, for one conversion: `add`
// adds a count to the first entry that points at a definition, or appends
// the entry (definition, count), in constant time.
class EntriesByDefinition {
  public:
    explicit EntriesByDefinition(MY_TIArrayAsVector<PHaploDef>& entries) : entries_(entries) {
        for (PHaploDef* entry : entries) {
            (void)first_of_.emplace(entry->definition(), entry);
        }
    }
    void add(HaploDef* def, int count) {
        const auto [found, added] = first_of_.emplace(def, nullptr);
        if (!added) {
            found->second->set_count(found->second->count() + count);
            return;
        }
        found->second = new PHaploDef(count, def);
        (void)entries_.Add(found->second);
    }

  private:
    MY_TIArrayAsVector<PHaploDef>& entries_;
    std::unordered_map<const HaploDef*, PHaploDef*> first_of_;
};

} // namespace

void refuse_gene_copy_entries(const char* place, const my_string& sample, double copies,
                              const std::string& entries, double needed, const MemoryBound& bound,
                              settings& run) {
    const std::string detail = gene_copy_refusal(
        sample.c_str(), copies, entries, needed, bound,
        std::string("lower the counts of its individuals, or ") + kLeaveOutTheAnalysesOfGeneCopies);
    E.report(ERROR, place, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
             my_string(detail.c_str()));
    keep_analysis_left_undone(detail);
    run.drop_task(TASK_AMOVA);
    run.drop_task(TASK_PAIRWISE_FST);
    // The pairwise distances asked for otherwise (the delta mu squared) run
    // without the statistics that they would compute from the gene copies.
    run.ComputePairwiseFST = 0;
    run.PrintMissIntermatchs = 0;
}

namespace {

// Enters the allele `name` at `locus` of the database with `weight` added to
// its frequency, and appends it to the pseudo-haplotype.
void enter_allele(TAlleleDB& db, TPopHaplotype& haplotype, int locus, const my_string& name,
                  double weight) {
    const int index = db.InsertAllPos(locus, name, weight);
    (void)haplotype.add_allele(db(locus, index));
}

} // namespace

void rm_mult_delim(my_string const& in, my_string& out, char delim) {
    my_string collapsed;
    for (int i = 0; i < in.length(); ++i) {
        if (in[i] == delim && i > 0 && in[i - 1] == delim) {
            continue;
        }
        collapsed += in[i];
    }
    out = collapsed;
}

void build_pseudo_hapl0(TPhenotype& phenotype, void* context) {
    auto& [db, separator] = *static_cast<PseudoHaplContext*>(context);
    const double weight = 0.5 * phenotype.rel_freq();
    for (int copy = 0; copy < 2; ++copy) {
        const my_string& text = phenotype.allele_text(copy);
        TPopHaplotype haplotype(separator);
        haplotype.resize(text.length());
        for (int k = 0; k < text.length(); ++k) {
            enter_allele(*db, haplotype, k, my_string(text[k]), weight);
        }
        phenotype.set_pseudo_hapl(haplotype, copy);
    }
}

void build_pseudo_hapl1(TPhenotype& phenotype, void* context) {
    auto& [db, separator] = *static_cast<PseudoHaplContext*>(context);
    const double weight = 0.5 * phenotype.rel_freq();
    for (int copy = 0; copy < 2; ++copy) {
        TPopHaplotype haplotype(separator);
        haplotype.resize(db->nb_loci());
        std::istringstream tokens(phenotype.allele_text(copy).c_str());
        int locus = 0;
        while (tokens.good()) {
            my_string token;
            token.read_to_delim(tokens, separator);
            if (!token.is_null()) {
                enter_allele(*db, haplotype, locus++, token, weight);
            }
        }
        phenotype.set_pseudo_hapl(haplotype, copy);
    }
}

DefinitionsByText::DefinitionsByText(Haplo_DB& list) : list_(list) {
    for (int i = 0; i < list.size(); ++i) {
        (void)first_of_text_.emplace(std::string(list[i]->allele_text().c_str()), list[i]);
    }
}

HaploDef* DefinitionsByText::find(const my_string& text) const {
    const auto found = first_of_text_.find(std::string(text.c_str()));
    return found == first_of_text_.end() ? nullptr : found->second;
}

void DefinitionsByText::add(HaploDef* def) {
    (void)first_of_text_.emplace(std::string(def->allele_text().c_str()), def);
    list_.add(def);
}

void Population::phen_to_gam(Haplo_DB* list, ProfileSettings* /*profile*/, settings* run) {
    assert(list != nullptr);
    if (gametes_built != 0) {
        return;
    }
    DefinitionsByText definitions(*list);
    phen_to_gam(definitions, run);
}

double gene_copies_of(const TPhenDB& individuals) {
    double copies = 0.0;
    for (const TPhenotype* individual : individuals) {
        const double kept = individual->copy_left_out() != kNoCopyLeftOut ? 1.0 : 2.0;
        copies += kept * static_cast<int>(individual->obs_count());
    }
    return copies;
}

double gene_copy_entries_bytes(double copies) {
    constexpr double kEntryBytes = sizeof(PHaploDef*) + heap_bytes_of(sizeof(PHaploDef));
    return copies * kEntryBytes;
}

void Population::phen_to_gam(DefinitionsByText& definitions, settings* run) {
    phen_to_gam(definitions, run, memory_the_process_may_take());
}

void Population::phen_to_gam(DefinitionsByText& definitions, settings* run,
                             const MemoryBound& bound) {
    // Converting twice would count every gene copy twice in the definitions'
    // totals and append a second set of gene-copy entries.
    if (gametes_built != 0) {
        return;
    }
    const int tasks = run != nullptr ? run->TaskNumber : 0;
    bool gene_copies = (tasks & (TASK_AMOVA | TASK_PAIRWISE_FST)) != 0;
    if (gene_copies) {
        const double copies = gene_copies_of(sample_genotypes);
        const double needed = gene_copy_entries_bytes(copies);
        if (!fits_in_memory(needed, bound)) {
            refuse_gene_copy_entries(kGametesPlace, sample_name, copies,
                                     "one entry per gene copy for the AMOVA and the pairwise FST",
                                     needed, bound, *run);
            gene_copies = false;
        } else {
            // Slots for every copy at once: none is moved as they come.
            gene_copy_entries.Reserve(static_cast<std::size_t>(
                gene_copy_entries.GetItemsInContainer() + static_cast<long>(copies)));
        }
    }
    int counter = definitions.list().size();
    haplo_entries.Flush();
    haplo_entries.Reallocate(2 * sample_genotypes.GetItemsInContainer());
    const char separator = sample_profile.LocusSeparator;
    EntriesByDefinition entries(haplo_entries);
    // The lone copies, whose gene-copy entries follow those of the
    // individuals of two copies: the designs that move individuals whole
    // read the pairs as the first entries.
    std::vector<std::pair<HaploDef*, int>> lone;
    for (TPhenotype* individual : sample_genotypes) {
        if (run_is_stopped(run)) {
            return; // unfinished: the run ends without its gametes
        }
        const int count = static_cast<int>(individual->obs_count());
        // A copy missing at every locus has no definition, count or entry.
        HaploDef* copies[2] = {nullptr, nullptr};
        for (int c = 0; c < 2; ++c) {
            if (individual->counts_copy(c)) {
                copies[c] = definition_for(definitions, gamete_text(*individual, c, separator),
                                           counter, count, nullptr);
                entries.add(copies[c], count);
            }
        }
        if (!gene_copies) {
            continue;
        }
        if (copies[0] == nullptr || copies[1] == nullptr) {
            lone.emplace_back(copies[0] != nullptr ? copies[0] : copies[1], count);
            continue;
        }
        for (int k = 0; k < count; ++k) {
            if (run_is_stopped_at(run, k + 1)) {
                return; // unfinished, as above
            }
            (void)gene_copy_entries.Add(new PHaploDef(1, copies[0]));
            (void)gene_copy_entries.Add(new PHaploDef(1, copies[1]));
        }
    }
    for (const auto& [def, count] : lone) {
        for (int k = 0; k < count; ++k) {
            if (run_is_stopped_at(run, k + 1)) {
                return; // unfinished, as above
            }
            (void)gene_copy_entries.Add(new PHaploDef(1, def));
        }
    }
    nb_haplo_entries = haplo_entries.GetItemsInContainer();
    gametes_built = 1;
}

void Population::count_gene_copies(DefinitionsByText& definitions, const settings* run) {
    int counter = definitions.list().size();
    const char separator = sample_profile.LocusSeparator;
    for (TPhenotype* individual : sample_genotypes) {
        if (run_is_stopped(run)) {
            return; // unfinished: the run ends
        }
        const int count = static_cast<int>(individual->obs_count());
        for (int c = 0; c < 2; ++c) {
            if (individual->counts_copy(c)) {
                (void)definition_for(definitions, gamete_text(*individual, c, separator), counter,
                                     count, nullptr);
            }
        }
    }
}

void Population::h_pop_db_to_gam(Haplo_DB* list, MY_TIArrayAsVector<PHaploDef>* target) {
    assert(list != nullptr);
    int counter = list->size();
    DefinitionsByText definitions(*list);
    MY_TIArrayAsVector<PHaploDef>& entries = target != nullptr ? *target : haplo_entries;
    EntriesByDefinition entry_of(entries);
    for (const TPopHaplotype* haplotype : em_haplotypes) {
        const int count = static_cast<int>(haplotype->freq() * sample_size + 0.5);
        if (count == 0) {
            continue;
        }
        const char separator = haplotype->separator();
        my_string text;
        for (int k = 0; k < haplotype->nb_loci(); ++k) {
            const TAllele* allele = (*haplotype)[k];
            if (allele == nullptr) {
                E.report(ERROR, kHaplotypesToGametesPlace, MessageCode::ALLELE_NOT_FOUND_IN_DB);
                return;
            }
            if (k > 0 && separator != LOCUS_SEPARATOR_NONE) {
                text += separator;
            }
            text += allele->name();
        }
        entry_of.add(definition_for(definitions, text, counter, count, haplotype), count);
    }
    nb_haplo_entries = entries.GetItemsInContainer();
    double total = 0.0;
    for (const PHaploDef* entry : entries) {
        total += entry->count();
    }
    sample_size = total;
}

void Population::haplotype_transf(Haplo_DB& list) {
    if (!haplo_entries.IsEmpty()) {
        haplo_entries.Flush();
        E.report(WARNING, kTransferPlace, MessageCode::HAPLOTYPE_DB_IS_NOT_EMPTY_FLUSHING_DB);
    }
    // A sample holds at most the largest int of copies of a haplotype; the
    // copies of one over the samples of a list that the readers did not fill
    // can pass it, and then no sample pools them, nor are the distances
    // between the haplotypes computed, which the pooled sample serves.
    for (int i = 0; i < list.size(); ++i) {
        if (list[i]->total_count() > std::numeric_limits<int>::max()) {
            const std::string detail =
                std::string("haplotype \"") + list[i]->name().c_str() + "\" is counted " +
                std::to_string(list[i]->total_count()) +
                " times over the samples, more than one sample holds (" +
                std::to_string(std::numeric_limits<int>::max()) +
                " gene copies): the haplotypes of the samples are not pooled, and the distances "
                "between them are not computed from the data; lower the counts of the "
                "individuals or haplotypes that carry it";
            E.report(ERROR, kTransferPlace, MessageCode::TOO_MANY_ALLELES_OR_TOO_LARGE_SAMPLE,
                     my_string(detail.c_str()));
            keep_analysis_left_undone(detail);
            return;
        }
    }
    for (int i = 0; i < list.size(); ++i) {
        (void)haplo_entries.Add(new PHaploDef(static_cast<int>(list[i]->total_count()), list[i]));
    }
    if (haplo_entries.GetItemsInContainer() != list.size()) {
        E.report(WARNING, kTransferPlace, MessageCode::SUSPICIOUS_HAPLOTYPE_DB_TRANSFER);
    }
}

int Population::build_allele_vectors(char const& separator) {
    assert(sample_alleles != nullptr);
    sample_genotypes.convert_freq_to_real();
    PseudoHaplContext context(sample_alleles, separator);
    for (TPhenotype* individual : sample_genotypes) {
        if (run_is_stopped(sample_profile.run_settings())) {
            return 1; // unfinished: the run ends without them
        }
        if (separator != LOCUS_SEPARATOR_NONE) {
            build_pseudo_hapl1(*individual, &context);
        } else {
            build_pseudo_hapl0(*individual, &context);
        }
    }
    return 1;
}

void Population::make_all_blanks(char const& separator) {
    assert(sample_alleles != nullptr);
    TAlleleDB& db = *sample_alleles;
    if (db.blanks_made != 0) {
        return;
    }
    db.blanks_made = 1;
    const bool genotypic = sample_profile.GenotypicData != 0;
    if (genotypic ? sample_genotypes.IsEmpty() != 0 : haplo_entries.IsEmpty() != 0) {
        E.report(WARNING, kBlanksPlace, MessageCode::PHENOTYPE_DATA_BASE_IS_EMPTY);
        return;
    }
    my_string pattern = genotypic ? sample_genotypes[0]->allele_text(0)
                                  : haplo_entries[0]->definition()->allele_text();
    const my_string& null_allele = sample_profile.RecessiveAllele;
    if (separator != LOCUS_SEPARATOR_NONE) {
        int locus = 0;
        while (!pattern.is_null()) {
            if (pattern.extract_sub_str(separator).is_null()) {
                continue;
            }
            if (db.InsertAllPos(locus, null_allele, 0.0) != 0) {
                E.report(ERROR, kBlanksPlace,
                         MessageCode::RECESSIVE_ALLELE_INSERTED_AT_UNSPECIFIED_POSITION_IN_DB);
            }
            ++locus;
        }
        return;
    }
    const int nb_loci = pattern.length();
    db.resize(nb_loci);
    for (int locus = 0; locus < nb_loci; ++locus) {
        if (db.InsertAllPos(locus, null_allele, 0.0) != 0) {
            E.report(ERROR, kBlanksPlace,
                     MessageCode::RECESSIVE_ALLELE_INSERTED_AT_UNSPECIFIED_POSITION_IN_DB);
            return;
        }
    }
}

void Population::rm_blanks_at_end(char* line) {
    if (line == nullptr) {
        return;
    }
    if (char* comment = std::strchr(line, '#'); comment != nullptr) {
        *comment = '\0';
    }
    std::size_t length = std::strlen(line);
    while (length > 1 && (line[length - 1] == ' ' || line[length - 1] == '\t')) {
        line[--length] = '\0';
    }
}
