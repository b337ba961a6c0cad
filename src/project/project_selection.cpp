// The project's side of the scan for loci under selection: the mean
// within-sample heterozygosity of every locus over the samples of a structure.
#include <fstream>
#include <vector>

#include "demography/selscan_core.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"

void Project::computeMeanHeterozygosityOverSamplesInStructure(Samples const& observed,
                                                              Structure const& grouping) {
    // The per-locus tables are computed, never written: their text goes to a
    // stream opened on no file, which discards it.
    std::ofstream discard{std::string()};
    const bool genotypic = observed.genotypic_data() != 0;
    const int nb_loci = allele_db.GetItemsInContainer();
    std::vector<std::vector<int>> copies(static_cast<size_t>(nb_loci));
    std::vector<std::vector<double>> het(static_cast<size_t>(nb_loci));
    for (const TGroup& group : grouping.groups) {
        for (int p = 0; p < group.GetItemsInContainer(); ++p) {
            auto* pop = dynamic_cast<PopGenetics*>(group[p]);
            if (pop == nullptr) {
                continue;
            }
            (void)pop->evaluate_polymorphism(run_settings);
            if (genotypic) {
                pop->OutputAllelelNumberAndHetPerLocusDipl(pop->sample_genotypes, discard,
                                                           run_settings, false, false, false);
            } else {
                pop->OutputAllelelNumberAndHetPerLocusHapl(discard, run_settings, false, false,
                                                           false);
            }
            const int gene_copies = static_cast<int>(pop->sample_size);
            const int tabled = pop->_locusExpHet.GetItemsInContainer();
            for (int l = 0; l < nb_loci && l < tabled; ++l) {
                copies[static_cast<size_t>(l)].push_back(gene_copies);
                het[static_cast<size_t>(l)].push_back(pop->_locusExpHet[l]);
            }
        }
    }
    for (int l = 0; l < nb_loci; ++l) {
        allele_db[l]->set_result(
            TLocus::MEAN_HET_WITHIN_SAMPLES,
            selscanHetWP(copies[static_cast<size_t>(l)], het[static_cast<size_t>(l)]));
    }
}
