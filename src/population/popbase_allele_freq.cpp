// The allele frequencies of a sample, recomputed from its own data into the
// allele database the sample's analyses use.
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "population/popbase.h"

namespace {

// The alleles met at one locus with their weights, in order of first
// occurrence; alleles are told apart by identity.
class LocusTally {
  public:
    void add(TAllele* allele, double weight) {
        if (allele == nullptr) {
            return;
        }
        for (auto& [known, w] : tally_) {
            if (known == allele) {
                w += weight;
                return;
            }
        }
        tally_.emplace_back(allele, weight);
    }
    double total() const {
        double sum = 0.0;
        for (const auto& entry : tally_) {
            sum += entry.second;
        }
        return sum;
    }
    void set_frequencies(double total) const {
        for (const auto& [allele, w] : tally_) {
            allele->set_freq(w / total);
        }
    }

  private:
    std::vector<std::pair<TAllele*, double>> tally_;
};

} // namespace

void Population::update_allele_freq() {
    if (sample_alleles == nullptr) {
        return;
    }
    const bool phenotypes = sample_profile.GenotypicData != 0 && sample_profile.GameticPhase == 0;
    for (int k = 0; k < sample_alleles->nb_loci(); ++k) {
        LocusTally tally;
        if (phenotypes) {
            for (const TPhenotype* p : sample_genotypes) {
                if (p->pheno_length() > k) {
                    tally.add(p->pseudo_hapl0(k), p->obs_count());
                    tally.add(p->pseudo_hapl1(k), p->obs_count());
                }
            }
        } else {
            for (const PHaploDef* entry : haplo_entries) {
                const HaploDef* def = entry->definition();
                if (def != nullptr && def->nb_loci() > k) {
                    tally.add((*def)[k], entry->count());
                }
            }
        }
        const double total = tally.total();
        if (!(total > 0.0)) {
            E.report(ERROR, "Population::update_allele_freq()",
                     MessageCode::SUM_OF_ALLELE_FREQUENCIES_IS_ZERO);
            return;
        }
        tally.set_frequencies(total);
    }
}
