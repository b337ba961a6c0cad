// Polymorphic loci and haplotype identity under missing data: which loci of a
// sample are usable and polymorphic, and which haplotypes of its list lie at
// distance 0 from one another.
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"

namespace {

constexpr const char* COMPARE_HAPLOTYPES_PLACE = "PopGenetics::compare_haplotypes()";
constexpr const char* COMPARE_HAPLOTYPES_MEMORY_PLACE = "PopGenetics::compare_haplotypes";
constexpr const char* COMPARE_PHENOTYPES_MEMORY_PLACE = "PopGenetics::compare_phenotypes";
constexpr const char* CHECK_FREQS_PLACE = "PopGenetics::check_hapl_freqs";
constexpr const char* CHECK_FREQS_MEMORY_PLACE = "PopGenetics::check_hapl_freqs()";

// Walks the gene copies met at one locus and tells whether two of them carry
// different non-missing alleles (by name): the first non-missing allele is
// the reference, the first later one named otherwise ends the walk.
class PolymorphismWalk {
  public:
    explicit PolymorphismWalk(const my_string& missing) : missing_(missing) {}

    // Takes one copy; true once the locus is known to be polymorphic.
    bool take(const TAllele* allele) {
        if (is_missing_copy(allele, missing_)) {
            return false;
        }
        if (reference_ == nullptr) {
            reference_ = allele;
            return false;
        }
        return allele->name() != reference_->name();
    }

  private:
    const my_string& missing_;
    const TAllele* reference_ = nullptr;
};

} // namespace

int PopGenetics::compare_haplotypes() {
    if (haplo_entries.IsEmpty()) {
        E.report(ERROR, COMPARE_HAPLOTYPES_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return 0;
    }
    const HaploDef* first = haplo_entries[0]->definition();
    const int nb_loci = first != nullptr ? first->nb_loci() : 0;
    const auto loci = static_cast<std::size_t>(nb_loci);
    // Every element is written below, so arrays of another length (from an
    // earlier comparison) are simply made to this one.
    try {
        _useSite.assign(loci, 1);
        polym_flags.assign(loci, 0);
        _missDataPerLocus.assign(loci, 0.0);
    } catch (const std::bad_alloc&) {
        std::vector<int>().swap(_useSite);
        std::vector<int>().swap(polym_flags);
        std::vector<double>().swap(_missDataPerLocus);
        E.report(MEMORY, COMPARE_HAPLOTYPES_MEMORY_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    const my_string missing(sample_profile.MissingData);

    for (const PHaploDef* entry : haplo_entries) {
        for (int l = 0; l < nb_loci; ++l) {
            if (is_missing_copy(allele_of_entry(*entry, l), missing)) {
                _missDataPerLocus[static_cast<std::size_t>(l)] += entry->count();
            }
        }
    }

    // Counts play no part: an entry of count 0 still shows its allele.
    for (int l = 0; l < nb_loci; ++l) {
        PolymorphismWalk walk(missing);
        for (const PHaploDef* entry : haplo_entries) {
            if (walk.take(allele_of_entry(*entry, l))) {
                polym_flags[static_cast<std::size_t>(l)] = 1;
                break;
            }
        }
    }

    _nbUsableLoci = 0;
    _numPolymSites = 0;
    for (std::size_t l = 0; l < loci; ++l) {
        if (sample_size != 0.0) {
            _missDataPerLocus[l] /= sample_size;
        }
        if (_missDataPerLocus[l] <= _maxMissingLevel) {
            _useSite[l] = 1;
            ++_nbUsableLoci;
            if (polym_flags[l] != 0) {
                ++_numPolymSites;
            }
        } else {
            // An unusable locus keeps its polymorphism flag but is not counted.
            _useSite[l] = 0;
        }
    }
    return 1;
}

int PopGenetics::compare_phenotypes() {
    const int nb_loci =
        sample_alleles != nullptr ? sample_alleles->nb_loci() : sample_genotypes.num_loci();
    _numPolymSites = 0;
    try {
        polym_flags.assign(static_cast<std::size_t>(nb_loci), 0);
    } catch (const std::bad_alloc&) {
        std::vector<int>().swap(polym_flags);
        E.report(MEMORY, COMPARE_PHENOTYPES_MEMORY_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    const my_string missing(sample_profile.MissingData);
    for (int l = 0; l < nb_loci; ++l) {
        PolymorphismWalk walk(missing);
        for (const TPhenotype* individual : sample_genotypes) {
            if (walk.take(allele_of_copy(individual->ps_hapl0(), l)) ||
                walk.take(allele_of_copy(individual->ps_hapl1(), l))) {
                polym_flags[static_cast<std::size_t>(l)] = 1;
                ++_numPolymSites;
                break;
            }
        }
    }
    return 1;
}

int PopGenetics::check_hapl_freqs(RectMat const& dist, MY_TISArrayAsVector<AHaplFreq>& classes) {
    const int nb_entries = haplo_entries.GetItemsInContainer();
    if (dist.dimension() < nb_entries) {
        return 0;
    }
    long long copies = 0;
    try {
        // The class of each entry, and the total of each class in order of
        // opening: an entry joins the class of its first zero-distance
        // partner earlier in the list, or opens a class of its own.
        std::vector<std::size_t> class_of(static_cast<std::size_t>(nb_entries));
        std::vector<double> totals;
        for (int i = 0; i < nb_entries; ++i) {
            const double count = haplo_entries[i]->count();
            int partner = -1;
            for (int j = 0; j < i && partner < 0; ++j) {
                if (dist(i, j) == 0.0) {
                    partner = j;
                }
            }
            const auto here = static_cast<std::size_t>(i);
            if (partner >= 0) {
                class_of[here] = class_of[static_cast<std::size_t>(partner)];
                totals[class_of[here]] += count;
            } else {
                class_of[here] = totals.size();
                totals.push_back(count);
            }
        }
        for (const double total : totals) {
            auto* entry = new AHaplFreq();
            entry->set_frequencies(total);
            (void)classes.Add(entry);
            copies += static_cast<long long>(total);
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, CHECK_FREQS_MEMORY_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (static_cast<double>(copies) != nb_genes()) {
        E.report(ERROR, CHECK_FREQS_PLACE,
                 MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_DO_NOT_MATCH_SAMPLE_SIZE);
        return 0;
    }
    return 1;
}
