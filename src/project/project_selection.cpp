// The project's side of the scan for loci under selection: the mean
// within-sample heterozygosity of every locus over the samples of a structure.
#include <fstream>
#include <vector>

#include "foundation/errors.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "selection/selscan_core.h"

// Averages heterozygosity for each locus and carries one coalescent simulation from genealogy to
// readable samples. Both simulateSample overloads build a tree in samples->genealogy, then share
// simulate_built_genealogy, which places mutations, reads the leaves into samples, haplo_list and
// allele_db, and points structure at the new samples. The averaging serves observed and simulated
// data alike, leaving its result in each locus of allele_db. A simulation returns its mutation
// count, -1 without a genealogy, or kSimulationStopped once the stop flag in run_settings is up.
void Project::computeMeanHeterozygosityOverSamplesInStructure(Samples const& observed,
                                                              Structure const& grouping) {
    // The per-locus tables are computed, never written: their text goes to a
    // stream opened on no file, which discards it.
    std::ofstream discard{std::string()};
    const bool genotypic = observed.genotypic_data() != 0;
    const int nb_loci = allele_db.GetItemsInContainer();
    // Parallel lists per locus: entry i of copies[l] and entry i of het[l] come from the same
    // sample. Samples of 20 and 40 gene copies give copies[0] = {20, 40}.
    std::vector<std::vector<int>> copies(static_cast<size_t>(nb_loci));
    std::vector<std::vector<double>> het(static_cast<size_t>(nb_loci));
    for (const TGroup& group : grouping.groups) {
        for (int p = 0; p < group.GetItemsInContainer(); ++p) {
            auto* pop = dynamic_cast<PopGenetics*>(group[p]);
            if (pop == nullptr) {
                continue;
            }
            (void)pop->evaluate_polymorphism(run_settings);
            // Either call is made for _locusExpHet, which is read just below.
            if (genotypic) {
                pop->OutputAllelelNumberAndHetPerLocusDipl(pop->sample_genotypes, discard,
                                                           run_settings, false, false, false);
            } else {
                pop->OutputAllelelNumberAndHetPerLocusHapl(discard, run_settings, false, false,
                                                           false);
            }
            const int gene_copies = static_cast<int>(pop->sample_size);
            const int tabled = pop->_locusExpHet.GetItemsInContainer();
            // A sample whose table is shorter than the database adds nothing to the remaining
            // loci, so lists may differ in length between loci, but the two lists of one locus
            // stay equally long.
            for (int l = 0; l < nb_loci && l < tabled; ++l) {
                copies[static_cast<size_t>(l)].push_back(gene_copies);
                het[static_cast<size_t>(l)].push_back(pop->_locusExpHet[l]);
            }
        }
    }
    // Every locus gets a result, even one with empty lists, so no value from an earlier
    // computation survives.
    for (int l = 0; l < nb_loci; ++l) {
        allele_db[l]->set_result(
            TLocus::MEAN_HET_WITHIN_SAMPLES,
            selscanHetWP(copies[static_cast<size_t>(l)], het[static_cast<size_t>(l)]));
    }
}

namespace {

// Re-points every entry of `current` to the simulated sample that bears the
// name of the sample at the same place of `model`.
void point_at_simulated(Structure& current, const Structure& model, Samples& simulated) {
    current.nb_groups = model.nb_groups;
    current.group_sizes = model.group_sizes;
    current.nb_grouped_samples = model.nb_grouped_samples;
    // Starts from empty groups, one per group of the model, so entries of the previous simulation
    // are dropped and groups[g] is valid below.
    current.groups.assign(model.groups.size(), TGroup());
    for (size_t g = 0; g < model.groups.size(); ++g) {
        const TGroup& group = model.groups[g];
        for (int p = 0; p < group.GetItemsInContainer(); ++p) {
            for (int k = 0; k < simulated.NbPopulations(); ++k) {
                // Order follows the model: for a model group {B, A} and simulated samples {A, B},
                // the group receives simulated[1], then simulated[0]. The first match wins.
                if (simulated[k]->sample_name == group[p]->sample_name) {
                    current.groups[g].Add(simulated[k]);
                    break;
                }
            }
        }
    }
}

} // namespace

int Project::simulate_built_genealogy(double const& theta, int const& sites, Mut_Type const& model,
                                      double const& gamma, double const& rate2, double const& rate3,
                                      double const& transition, int const& range, Samples* observed,
                                      Structure* grouping, bool hierarchical, bool genotypic) {
    // The tree builders take theta whole; only mutation placement takes half, so 3.0 becomes 1.5
    // here.
    const double half_theta = theta / 2.0;
    const int mutations = samples->sprinkle_mutations(half_theta, sites, model, gamma, rate2, rate3,
                                                      transition, range);
    // A stop read while the mutations were placed (kMutationPlacementStopped) leaves leaves
    // without their sequences: none is read.
    if (run_settings.is_stop() != 0) {
        samples->genealogy.cleanDemes();
        return kSimulationStopped;
    }
    if (hierarchical) {
        samples->readPopDataFromSims(*observed, *grouping, haplo_list, &allele_db, model,
                                     genotypic);
    } else {
        samples->readPopDataFromSims(*observed, haplo_list, &allele_db, model, genotypic);
    }
    // The demes are needed until the leaves have been read, hence the cleanup here and on the
    // early return above.
    samples->genealogy.cleanDemes();
    // Must follow the reading, since it matches the names of the samples just read.
    point_at_simulated(*structure, *grouping, *samples);
    // A stop during the reading replaces the count, so the caller does not use partly read
    // samples. Zero mutations is an ordinary result.
    return run_settings.is_stop() != 0 ? kSimulationStopped : mutations;
}

int Project::simulateSample(double const& theta, int const& sites, Mut_Type const& model,
                            double const& gamma, double const& rate2, double const& rate3,
                            double const& transition, int const& range, double const& fst,
                            Samples* observed, Structure* grouping, int demes, bool genotypic) {
    if (samples->genealogy.build_tree_struct_pop(*observed, theta, fst, demes, &run_settings) ==
        0) {
        // The builder returns 0 for a stop as well as for a failure. Testing the stop first keeps
        // it from being logged and counted as a failed simulation: the scan ends on
        // kSimulationStopped but goes on after -1.
        if (run_settings.is_stop() != 0) {
            return kSimulationStopped;
        }
        engine_log() << "\tProject::simulateSample(): Unable to simulate samples\n";
        return -1;
    }
    return simulate_built_genealogy(theta, sites, model, gamma, rate2, rate3, transition, range,
                                    observed, grouping, false, genotypic);
}

// The hierarchical form: demes are given per group, so 10 groups of 100 mean 1000 demes, the
// product from which simulateSelscanLoci derives theta.
int Project::simulateSample(double const& theta, int const& sites, Mut_Type const& model,
                            double const& gamma, double const& rate2, double const& rate3,
                            double const& transition, int const& range, double const& fst,
                            double const& fct, Samples* observed, Structure* grouping,
                            int per_group, int groups, bool genotypic) {
    if (samples->genealogy.build_tree_struct_pop(*observed, *grouping, theta, fst, fct, per_group,
                                                 groups, &run_settings) == 0) {
        if (run_settings.is_stop() != 0) {
            return kSimulationStopped;
        }
        engine_log() << "\tProject::simulateSample(): Unable to simulate samples\n";
        return -1;
    }
    // Passing true makes the reading of the leaves take the grouping too.
    return simulate_built_genealogy(theta, sites, model, gamma, rate2, rate3, transition, range,
                                    observed, grouping, true, genotypic);
}
