// One-locus samples: the samples of a group structure reduced to one locus,
// each distinct allele a one-locus haplotype of its own, for the
// locus-by-locus AMOVA.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "datamodel/pheno.h"
#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "foundation/public.h"
#include "foundation/stop_signals.h"
#include "population/popbase.h"
#include "population/popbase_convert.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kOneLocusPlace = "Samples::build_one_loci_sample(..)";
constexpr const char* kOneLocusRoomPlace = "Samples::one_locus_samples_fit()";

// The one-locus definition of `list` for the allele named `allele`: the
// first one holding an allele of that name, else a new one appended, named
// "h" and its position, with the position as its matrix index.
HaploDef* one_locus_definition(Haplo_DB& list, TAllele* allele) {
    for (int k = 0; k < list.size(); ++k) {
        HaploDef* def = list[k];
        if (def->nb_loci() > 0 && (*def)[0]->name() == allele->name()) {
            return def;
        }
    }
    const int position = list.size();
    std::string name("h");
    name.append(std::to_string(position));
    auto def = std::make_unique<HaploDef>(my_string(name.c_str()));
    (void)def->add_allele(allele);
    def->set_allele_text(allele->name());
    def->set_matrix_index(position);
    HaploDef* made = def.get();
    list.add(def.release());
    return made;
}

void log_locus_too_large() {
    engine_log() << "\t\tSamples::build_one_loci_sample(..): ERROR the selected loci is too large"
                 << std::endl;
}

// Fills `sample` from the individuals of `source` at `locus`. false when an
// individual has fewer loci, or once `run` is to stop.
bool fill_from_genotypes(Population& sample, const Population& source, int locus, Haplo_DB& list,
                         const my_string& missing, bool individual_level, const settings* run) {
    // Slots for every copy at once: none is moved as they come.
    const auto room = static_cast<std::size_t>(gene_copies_of(source.sample_genotypes));
    sample.haplo_entries.Reserve(room);
    sample.gene_copy_entries.Reserve(room);
    for (const TPhenotype* individual : source.sample_genotypes) {
        if (run_is_stopped(run)) {
            return false;
        }
        for (int c = 0; c < individual->obs_count(); ++c) {
            if (run_is_stopped_at(run, c + 1L)) {
                return false;
            }
            if (locus >= individual->pheno_length()) {
                log_locus_too_large();
                return false;
            }
            TAllele* copies[2] = {individual->pseudo_hapl0(locus), individual->pseudo_hapl1(locus)};
            const bool known[2] = {!(copies[0]->name() == missing),
                                   !(copies[1]->name() == missing)};
            // At the individual level an individual counts whole or not at all.
            if (individual_level && (!known[0] || !known[1])) {
                continue;
            }
            HaploDef* defs[2] = {nullptr, nullptr};
            for (int a = 0; a < 2; ++a) {
                if (known[a]) {
                    defs[a] = one_locus_definition(list, copies[a]);
                    defs[a]->add_to_total_count(1);
                    (void)sample.haplo_entries.Add(new PHaploDef(1, defs[a]));
                    ++sample.nb_haplo_entries;
                }
            }
            for (HaploDef* def : defs) {
                if (def != nullptr) {
                    (void)sample.gene_copy_entries.Add(new PHaploDef(1, def));
                    sample.sample_size += 1.0;
                }
            }
        }
    }
    sample.nb_haplotypes_before_merge = sample.nb_haplo_entries;
    return true;
}

// Fills `sample` from the haplotype entries of `source` at `locus`. false
// when a definition has fewer loci.
bool fill_from_haplotypes(Population& sample, const Population& source, int locus, Haplo_DB& list,
                          const my_string& missing) {
    for (const PHaploDef* entry : source.haplo_entries) {
        const HaploDef* def = entry->definition();
        if (locus >= def->nb_loci()) {
            log_locus_too_large();
            return false;
        }
        TAllele* allele = (*def)[locus];
        if (allele->name() == missing) {
            continue;
        }
        HaploDef* one = one_locus_definition(list, allele);
        // The definition counts the gene copies that carry its allele, as
        // the distance computation reads it.
        one->add_to_total_count(entry->count());
        (void)sample.haplo_entries.Add(new PHaploDef(entry->count(), one));
        sample.nb_haplo_entries += entry->count();
    }
    sample.nb_haplotypes_before_merge = sample.nb_haplo_entries;
    sample.sample_size = sample.nb_haplo_entries;
    return true;
}

// Gives back a one-locus sample whose filling ended early, with the stop of
// `run` read among its gene copies: once it is read, what is left goes with
// the process (keep_until_the_process_ends), which the stop ends within
// moments.
void give_back(std::unique_ptr<Population> sample, const settings* run) {
    StopReads stop(run);
    if (!sample->give_back_entries_unless_stopped(stop)) {
        keep_until_the_process_ends(sample.release());
    }
}

} // namespace

double one_locus_entries_bytes(double copies, double largest, double analysis) {
    // The entries and their slots; the heap chunks of the haplotype entries
    // that the merge (check_phaplodef_redond) frees stay with the process, and
    // so may the slots of the merge, which the allocator takes from its heap
    // once it has given back a block of their size: the analysis of the locus
    // then finds them still held.
    const double entries = 2.0 * gene_copy_entries_bytes(copies);
    const double merge = largest * sizeof(PHaploDef*);
    return entries + merge + copies * analysis;
}

bool Samples::one_locus_samples_fit(Structure& structure, const MemoryBound& bound,
                                    double analysis) {
    double copies = 0.0;
    const Population* largest = nullptr;
    double largest_copies = 0.0;
    for (const Population* sample : sample_list) {
        if (structure.has_population(sample) == 0 || sample->sample_profile.genotypic_data() == 0) {
            continue;
        }
        const double own = gene_copies_of(sample->sample_genotypes);
        copies += own;
        if (largest == nullptr || own > largest_copies) {
            largest = sample;
            largest_copies = own;
        }
    }
    // The AMOVA of a locus weighs its vectors again as it begins, with the pad
    // that the entries leave in the heap among what the process holds.
    const double needed =
        one_locus_entries_bytes(copies, largest_copies, analysis) + kHeapGrowthPad;
    if (largest == nullptr || fits_in_memory(needed, bound)) {
        return true;
    }
    const std::string detail = gene_copy_refusal(
        largest->sample_name.c_str(), largest_copies,
        "the one-locus entries of the locus-by-locus AMOVA, two per gene copy of its samples (" +
            std::to_string(static_cast<long long>(copies)) +
            " gene copies together), their merge and the AMOVA of a locus,",
        needed, bound,
        "lower the counts of its individuals, or leave out the locus-by-locus AMOVA "
        "(LocByLocAMOVA=0) and the scan for loci under selection (DetectSelectedLoci=0), "
        "which runs it");
    E.report(ERROR, kOneLocusRoomPlace, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
             my_string(detail.c_str()));
    keep_analysis_left_undone(detail);
    return false;
}

int Samples::build_one_loci_sample(int locus, Samples* source, Structure* structure,
                                   Haplo_DB* list) {
    ProfileSettings::operator=(*source);
    const my_string missing(std::string(1, missing_data()).c_str());
    for (Population* from : source->sample_list) {
        if (structure->has_population(from) == 0) {
            continue;
        }
        auto sample = std::make_unique<Population>(from->sample_name, from->sample_index, *this);
        sample->sample_alleles = from->sample_alleles;
        const settings* run = from->sample_profile.run_settings();
        const bool individual_level = run != nullptr && run->IncludeIndividualLevel != 0;
        const bool filled =
            from->sample_profile.genotypic_data() != 0
                ? fill_from_genotypes(*sample, *from, locus, *list, missing, individual_level, run)
                : fill_from_haplotypes(*sample, *from, locus, *list, missing);
        if (!filled) {
            give_back(std::move(sample), run);
            return 0;
        }
        (void)sample->check_phaplodef_redond();
        sample->perm_size = sample->haplo_entries.GetItemsInContainer();
        Population* added = sample.release();
        (void)sample_list.Add(added);
        if (added->nb_haplo_entries == 0) {
            E.report(WARNING, kOneLocusPlace,
                     MessageCode::A_POPULATION_DOES_NOT_CONTAIN_ANY_DATA_FOR_A_GIVEN_LOCUS);
            engine_log() << "\t\tSamples::build_one_loci_sample(..): Population '"
                         << from->sample_name << "' does not contain any data at locus #"
                         << locus + 1
                         << ".\n\t\tIt is therefore impossible to make an AMOVA for this locus"
                         << std::endl;
            return 0;
        }
    }
    return 1;
}
