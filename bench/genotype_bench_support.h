// Shared set-up of the benchmarks of the within-sample exact tests: a sample
// of diploid individuals of unknown phase, typed at several loci, whose two
// gametes come from a caller's generator of allele numbers, with the allele
// database its phenotypes point into and the polymorphism flags of its loci.
#pragma once

#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/phendb.h"
#include "population/popbase.h"

class GenotypeBenchSample {
  public:
    // `alleles_per_locus` fixes the loci; `gamete` returns one allele number
    // (0 ... count - 1) per locus.
    template <class Gamete>
    GenotypeBenchSample(int individuals, const std::vector<int>& alleles_per_locus,
                        Gamete&& gamete) {
        const int nb_loci = static_cast<int>(alleles_per_locus.size());
        for (int l = 0; l < nb_loci; ++l) {
            for (int a = 0; a < alleles_per_locus[static_cast<std::size_t>(l)]; ++a) {
                (void)alleles.InsertAllPos(l, my_string(std::to_string(a + 1).c_str()), 0.0);
            }
        }
        sample.sample_profile.GenotypicData = 1;
        sample.sample_profile.GameticPhase = 0;
        sample.sample_alleles = &alleles;
        for (int i = 0; i < individuals; ++i) {
            auto* p = new TPhenotype(my_string(("ind" + std::to_string(i)).c_str()), 1.0);
            p->set_pseudo_hapl(haplotype(gamete()), 0);
            p->set_pseudo_hapl(haplotype(gamete()), 1);
            sample.sample_genotypes.Add(p);
        }
        sample.sample_size = 2.0 * individuals;
        sample.polym_flags.assign(static_cast<std::size_t>(nb_loci), 1);
    }
    GenotypeBenchSample(const GenotypeBenchSample&) = delete;
    GenotypeBenchSample& operator=(const GenotypeBenchSample&) = delete;

    TAlleleDB alleles;
    Population sample;

  private:
    TPopHaplotype haplotype(const std::vector<int>& g) const {
        TPopHaplotype h;
        for (int l = 0; l < static_cast<int>(g.size()); ++l) {
            h.add_allele(alleles(l, g[static_cast<std::size_t>(l)]));
        }
        return h;
    }
};
