// Samples from simulated genealogies: mutations placed on the collection's genealogy, its leaves
// read back as samples shaped like the observed ones, and simulated loci accumulated into the
// multi-locus individuals of another collection.
#include <memory>
#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hapdef.h"
#include "datamodel/hpopdb.h"
#include "datamodel/pheno.h"
#include "foundation/errors.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* SPRINKLE_PLACE = "Samples::sprinkle_mutations()";
constexpr const char* READ_PLACE = "Samples::readPopDataFromSims sample()";

// The sample class of simulated data follows the mutation model.
TDataType data_type_of(const Mut_Type& model) {
    switch (model) {
    case MUT_STEPWISE:
        return MICROSAT;
    case MUT_TWO_STATE:
        return RFLP;
    case MUT_DNA:
        return DNA;
    default:
        return STANDARD;
    }
}

// The allele text of a leaf: one character per site for the two-state and DNA models; for the
// others each site's state + 200 followed by a blank (a microsatellite state 15 gives "215 ").
std::string allele_text_of(const TNode& leaf, const Mut_Type& model) {
    std::string text;
    for (int s = 0; s < leaf.seq_length; ++s) {
        const int state = (*leaf.sequence)[s];
        if (model == MUT_TWO_STATE || model == MUT_DNA) {
            text += allele_of_state(state, model);
        } else {
            text += std::to_string(state + 200);
            text += ' ';
        }
    }
    return text;
}

// The name of a simulated haplotype: the state of its first site, then "_" and the state of each
// further site, so that haplotypes that differ at any site get different names.
std::string haplotype_name_of(const TNode& leaf) {
    std::string name;
    for (int s = 0; s < leaf.seq_length; ++s) {
        if (s > 0) {
            name += '_';
        }
        name += std::to_string((*leaf.sequence)[s]);
    }
    return name;
}

// The definition of `list` of that name, appended (no matrix row, total count 0) when missing.
HaploDef* definition_named(Haplo_DB& list, const std::string& name, const std::string& text) {
    if (HaploDef* found = list.find_by_name(my_string(name.c_str())); found != nullptr) {
        return found;
    }
    auto def = std::make_unique<HaploDef>(my_string(name.c_str()));
    def->set_allele_text(my_string(text.c_str()));
    def->set_matrix_index(NO_MATRIX_INDEX);
    def->set_total_count(0);
    HaploDef* kept = def.get();
    list.add(def.release());
    return kept;
}

// The name of an allele, or the missing-data character where there is none.
my_string allele_name(const TAllele* allele, char missing) {
    return allele != nullptr ? allele->name() : my_string(missing);
}

// The allele of a haplotype entry at `locus`.
my_string entry_allele(const PHaploDef& entry, int locus, char missing) {
    const HaploDef* def = entry.definition();
    const bool present = def != nullptr && locus >= 0 && locus < def->nb_loci();
    return allele_name(present ? (*def)[locus] : nullptr, missing);
}

// The allele of pseudo-haplotype `which` (0 or 1) of an individual at `locus`.
my_string individual_allele(const TPhenotype& individual, int which, int locus, char missing) {
    const TPopHaplotype* h = which == 0 ? individual.ps_hapl0() : individual.ps_hapl1();
    const bool present = h != nullptr && locus >= 0 && locus < h->nb_loci();
    return allele_name(present ? (*h)[locus] : nullptr, missing);
}

// Appends an allele and the locus separator; a NUL separator appends nothing after the allele.
void append_allele(my_string& text, const my_string& allele, char separator) {
    text += allele;
    if (separator != LOCUS_SEPARATOR_NONE) {
        text += separator;
    }
}

// Calls f(rank, entry) for each gene copy of a haplotypic sample: an entry of count c stands
// for c gene copies, entries in list order. False, the copies after it not met, once the stop of
// `run` is read among them.
template <class F>
[[nodiscard]] bool for_each_gene_copy(const Population& sample, const settings* run, F f) {
    int rank = 0;
    for (const PHaploDef* entry : sample.haplo_entries) {
        for (int c = 0; c < entry->count(); ++c) {
            if (run_is_stopped_at(run, rank + 1L)) {
                return false;
            }
            f(rank++, *entry);
        }
    }
    return true;
}

} // namespace

int const& Samples::sprinkle_mutations(double const& rate, int const& sites, Mut_Type const& model,
                                       double const& gamma, double const& rateArg2,
                                       double const& rateArg3, double const& mutArg1,
                                       int const& mutArg2) {
    nb_mutations = 0;
    const int n = genealogy.sample_size();
    if (prepare_site_tables(sites, gamma, rateArg2, rateArg3, SPRINKLE_PLACE) == 0 || n <= 0) {
        return nb_mutations;
    }
    const settings* run = run_settings();
    // The sequences are made in the order of the nodes before they are filled, so that the
    // genealogy of a large sample is freed in moments (TTree::make_sequences); one site holds the
    // SNP of the two-state and DNA models.
    const bool one_snp = model == MUT_TWO_STATE || model == MUT_DNA;
    if (const int made = genealogy.make_sequences(one_snp ? 1 : sites, run); made != 1) {
        nb_mutations = made;
        return nb_mutations;
    }
    if (one_snp) {
        nb_mutations = genealogy.place_SNP(run != nullptr ? run->MinDafFreq : 0.0, run);
        return nb_mutations;
    }
    long seed = 1;
    nb_mutations = genealogy[2 * n - 2]->add_mutations(rate, &seed, 0, sites, model, gamma, mutArg1,
                                                       mutArg2, 0.0, run);
    return nb_mutations;
}

void Samples::readPopDataFromSims(Samples const& templ, Haplo_DB& list, TAlleleDB* alleles,
                                  Mut_Type const& model, bool genotypic) {
    std::vector<const Population*> order;
    for (int i = 0; i < templ.NbPopulations(); ++i) {
        order.push_back(templ.sample_list[i]);
    }
    read_simulated_samples(templ, order, list, alleles, model, genotypic);
}

void Samples::readPopDataFromSims(Samples const& templ, Structure const& structure, Haplo_DB& list,
                                  TAlleleDB* alleles, Mut_Type const& model, bool genotypic) {
    std::vector<const Population*> order;
    for (const TGroup& group : structure.groups) {
        for (int i = 0; i < group.GetItemsInContainer(); ++i) {
            order.push_back(group[i]);
        }
    }
    read_simulated_samples(templ, order, list, alleles, model, genotypic);
}

void Samples::read_simulated_samples(Samples const& templ,
                                     std::vector<const Population*> const& order, Haplo_DB& list,
                                     TAlleleDB* alleles, Mut_Type const& model, bool genotypic) {
    const settings* run = run_settings();
    TPhenotype individual(my_string("simGen"), 1.0);
    const int leaves = genealogy.sample_size();
    int offset = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Population& model_sample = *order[k];
        // The leaves are read straight into a sample of the model's class: a copy of a sample
        // read aside would take as long as the reading, with no stop read among its individuals.
        std::unique_ptr<Population> made = typed_sample(data_type_of(model), Population());
        Population& work = *made;
        const double n = model_sample.sample_size;
        const int copies = static_cast<int>(n);
        const int sites = offset >= 0 && offset < leaves && genealogy[offset]->sequence != nullptr
                              ? genealogy[offset]->seq_length
                              : 0;
        if (sites != 0) {
            // The sample's leaves must lie in the tree and carry sequences to be read. A stop read
            // among them ends the reading: the sample under way is dropped, and the run ends.
            bool readable = copies >= 0 && offset <= leaves - copies;
            for (int r = 0; readable && r < copies; ++r) {
                if (run_is_stopped_at(run, r + 1L)) {
                    return;
                }
                readable = genealogy[offset + r]->sequence != nullptr;
            }
            if (readable && !genotypic) {
                readable = genealogy.compute_hapl_freq(offset, copies, run) != 0;
                if (!readable && run_is_stopped(run)) {
                    return;
                }
            }
            double total = 0.0;
            for (int r = 0; readable && r < copies; ++r) {
                if (run_is_stopped_at(run, r + 1L)) {
                    return;
                }
                const TNode& leaf = *genealogy[offset + r];
                // Gene copies of genotypic data are read one by one, never grouped.
                if (!genotypic && !leaf.is_distinct) {
                    continue;
                }
                const int count = genotypic ? 1 : leaf.hapl_count;
                total += count;
                const std::string text = allele_text_of(leaf, model);
                if (genotypic) {
                    individual.allele_text(r % 2) = my_string(text.c_str());
                    if (r % 2 == 1) {
                        work.sample_genotypes.Add(new TPhenotype(individual));
                    }
                } else {
                    HaploDef* def = definition_named(list, haplotype_name_of(leaf), text);
                    work.haplo_entries.Add(new PHaploDef(count, def));
                }
            }
            if (!readable || total != n) {
                E.report(ERROR, READ_PLACE, MessageCode::ERROR_WHILE_READING_HAPLOTYPIC_DATA);
                return;
            }
            if (genotypic && copies % 2 == 1) {
                engine_log() << "\tSamples::readPopDataFromSims(): the last gene copy of sample \""
                             << model_sample.sample_name
                             << "\" has no partner in an individual and is left out\n";
            }
            const int individuals = work.sample_genotypes.GetItemsInContainer();
            work.sample_size = genotypic ? 2.0 * individuals : total;
            work.nb_haplo_entries =
                genotypic ? 2 * individuals : work.haplo_entries.GetItemsInContainer();
            work.inv_sample_size = work.sample_size != 0.0 ? 1.0 / work.sample_size : 1.0;
        }
        work.sample_name = model_sample.sample_name;
        made->sample_profile = static_cast<const ProfileSettings&>(templ);
        made->sample_profile.set_genotypic_data(genotypic ? 1 : 0);
        made->sample_index = static_cast<int>(k);
        made->sample_alleles = alleles;
        sample_list.Add(made.release());
        static_cast<ProfileSettings&>(*this) = static_cast<const ProfileSettings&>(templ);
        offset += copies;
    }
}

void Samples::addLocus(Samples const& source, int locus, int totalLoci, bool genotypic) {
    const settings* run = source.run_settings();
    if (IsEmpty() != 0) {
        if (&source == this) {
            return;
        }
        int reserve = 0;
        if (source.NbPopulations() > 0) {
            const Population& first = *source.sample_list[0];
            const char missing = source.missing_data();
            my_string allele;
            if (genotypic && !first.sample_genotypes.IsEmpty()) {
                allele = individual_allele(*first.sample_genotypes[0], 0, locus, missing);
            } else if (!genotypic && !first.haplo_entries.IsEmpty()) {
                allele = entry_allele(*first.haplo_entries[0], locus, missing);
            }
            reserve = (allele.length() + 1) * totalLoci;
        }
        static_cast<ProfileSettings&>(*this) = static_cast<const ProfileSettings&>(source);
        const char separator = locus_separator();
        const char missing = missing_data();
        for (int i = 0; i < source.NbPopulations(); ++i) {
            const Population& from = *source.sample_list[i];
            auto copy = std::make_unique<Population>(from);
            if (!genotypic) {
                TPhenotype individual(my_string("simPhen"), 1.0);
                int copies = 0;
                const bool whole =
                    for_each_gene_copy(from, run, [&](int rank, const PHaploDef& entry) {
                        my_string& text = individual.allele_text(rank % 2);
                        text = "";
                        append_allele(text, entry_allele(entry, locus, missing), separator);
                        if (rank % 2 == 1) {
                            copy->sample_genotypes.Add(new TPhenotype(individual));
                        }
                        copies = rank + 1;
                    });
                if (!whole) {
                    return;
                }
                if (copies % 2 == 1) {
                    individual.allele_text(1) = "";
                    copy->sample_genotypes.Add(new TPhenotype(individual));
                }
            }
            sample_list.Add(copy.release());
        }
        for (Population* sample : sample_list) {
            long k = 0;
            for (TPhenotype* individual : sample->sample_genotypes) {
                if (run_is_stopped_at(run, ++k)) {
                    return;
                }
                individual->allele_text(0).extendSize(reserve);
                individual->allele_text(1).extendSize(reserve);
            }
        }
        return;
    }
    const char separator = locus_separator();
    const char missing = missing_data();
    for (int i = 0; i < NbPopulations() && i < source.NbPopulations(); ++i) {
        Population& to = *sample_list[i];
        const Population& from = *source.sample_list[i];
        const int individuals = to.sample_genotypes.GetItemsInContainer();
        if (genotypic) {
            const int given = from.sample_genotypes.GetItemsInContainer();
            for (int j = 0; j < individuals && j < given; ++j) {
                if (run_is_stopped_at(run, j + 1L)) {
                    return;
                }
                const TPhenotype& src = *from.sample_genotypes[j];
                for (int which = 0; which < 2; ++which) {
                    append_allele(to.sample_genotypes[j]->allele_text(which),
                                  individual_allele(src, which, locus, missing), separator);
                }
            }
        } else {
            const bool whole = for_each_gene_copy(from, run, [&](int rank, const PHaploDef& entry) {
                if (rank / 2 < individuals) {
                    append_allele(to.sample_genotypes[rank / 2]->allele_text(rank % 2),
                                  entry_allele(entry, locus, missing), separator);
                }
            });
            if (!whole) {
                return;
            }
        }
    }
}
