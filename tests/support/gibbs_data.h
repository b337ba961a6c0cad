// A small sample of unphased diploid individuals for the Gibbs phase sampler:
// an allele database laid out as the project run leaves it (the blank allele
// "0" as entry 0 of every locus, the observed alleles from entry 1), the
// individuals as phenotypes of count 1 with their two input lines, and the
// run's settings. A missing allele is named by the missing-data character and
// stands in the database like any other, as the sample readers leave it.
// Also: standalone individuals and their allele entries.
#pragma once

#include <string>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/phendb.h"
#include "phase/gp_gibbs_individual.h"
#include "runenv/settings.h"
#include "support/random_stream.h"

// The observed alleles of each locus, in database order.
using GibbsLoci = std::vector<std::vector<std::string>>;

struct GibbsData {
    TAlleleDB alleles;
    TPhenDB phenotypes;
    settings sett;

    // One locus per entry: the names of its observed alleles in database order.
    explicit GibbsData(const GibbsLoci& loci, TDataType type = STANDARD) {
        for (int l = 0; l < static_cast<int>(loci.size()); ++l) {
            (void)alleles.InsertAllPos(l, my_string("0"), 0.0);
            for (const std::string& name : loci[static_cast<size_t>(l)]) {
                (void)alleles.InsertAllPos(l, my_string(name.c_str()), 0.0);
            }
        }
        sett.set_data_type(type);
    }
    GibbsData(const GibbsData&) = delete;
    GibbsData& operator=(const GibbsData&) = delete;

    // Appends an individual read as the two lines `first` and `second`.
    void add(const std::string& name, const std::vector<std::string>& first,
             const std::vector<std::string>& second) {
        TPhenotype* p = new TPhenotype(my_string(name.c_str()), 1.0);
        p->set_pseudo_hapl(haplotype(first), 0);
        p->set_pseudo_hapl(haplotype(second), 1);
        phenotypes.Add(p);
    }

    // Appends n identical individuals.
    void add_copies(int n, const std::string& name, const std::vector<std::string>& first,
                    const std::vector<std::string>& second) {
        for (int k = 0; k < n; ++k) {
            add(name, first, second);
        }
    }

    // Gibbs settings of a short run.
    void short_run(int burn_in, int interval, int samples) {
        sett.GibbsBurnIn = burn_in;
        sett.GibbsSamplingInterval = interval;
        sett.GibbsNumSamples = samples;
    }

    TPopHaplotype haplotype(const std::vector<std::string>& names) {
        TPopHaplotype h;
        for (int l = 0; l < static_cast<int>(names.size()); ++l) {
            const my_string n(names[static_cast<size_t>(l)].c_str());
            TAllele* a = alleles(l, n);
            if (a == nullptr) {
                (void)alleles.InsertAllPos(l, n, 0.0);
                a = alleles(l, n);
            }
            h.add_allele(a);
        }
        return h;
    }
};

// A standalone individual of standard data over first.size() loci with the
// given allele entries.
inline TGenotIndividual make_individual(const std::vector<int>& first,
                                        const std::vector<int>& second) {
    TGamete::DataType = STANDARD;
    TGenotIndividual ind;
    ind.allocateLoci(static_cast<int>(first.size()));
    for (size_t l = 0; l < first.size(); ++l) {
        ind(0, static_cast<int>(l)) = first[l];
        ind(1, static_cast<int>(l)) = second[l];
    }
    return ind;
}

inline std::vector<int> alleles_of(const TGamete& g) {
    return std::vector<int>(g.allele_entries(), g.allele_entries() + g.nb_loci());
}
