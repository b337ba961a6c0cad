// Pieces shared by the sample classes of the data types.
#include "datatypes/datatype_support.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>

#include "foundation/public.h"

// Checks a sample's haplotype list, starts the evaluation of its loci, and supplies the steps from
// an empty distance matrix to diversity indices. The functions work mainly through fields of the
// sample passed in; the substitution-site flags are shared by the whole class instead. For the
// indices, new_distance_matrix must come first, then a fill of its lower triangle, then
// weighted_pair_sum, whose result goes to diversity_indices. Problems are reported through E, and
// the checks also signal them by returning 0 or false.
const my_string& sequence_of(const PHaploDef& entry) {
    // Static, because the function returns a reference that must outlive the call when the entry
    // has no definition.
    static const my_string none;
    const HaploDef* def = entry.definition();
    return def != nullptr ? def->allele_text() : none;
}

std::vector<Sequence> sequences_of(const PopGenetics& sample) {
    std::vector<Sequence> out;
    out.reserve(static_cast<std::size_t>(sample.haplo_entries.GetItemsInContainer()));
    for (const PHaploDef* entry : sample.haplo_entries) {
        // The pointer stored below borrows the entry's text, so the result must not be used after
        // the haplotype texts change or go away.
        const my_string& s = sequence_of(*entry);
        out.push_back({s.c_str(), static_cast<std::size_t>(s.length()), entry->count()});
    }
    return out;
}

// An empty list passes without a report, so callers that need haplotypes must test for them
// separately, as has_haplotypes does.
int check_haplotype_list(PopGenetics& sample, HaplotypeListCheck const& check) {
    if (sample.haplo_entries.IsEmpty()) {
        return 1;
    }
    bool reported = false;
    long long copies = 0;
    for (const PHaploDef* entry : sample.haplo_entries) {
        copies += entry->count();
    }
    const auto sum = static_cast<double>(copies);
    // The counts win over the stored size: a size of 20 with counts adding up to 19 becomes 19 and
    // is reported. A size of 0 or less means not yet set and is filled in silently.
    if (sample.sample_size > 0.0 && sample.sample_size != sum) {
        sample.sample_size = sum;
        E.report(WARNING, check.place, MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_DO_NOT_ADD_UP);
        reported = true;
    } else if (sample.sample_size <= 0.0) {
        sample.sample_size = sum;
    }

    const int entries = sample.haplo_entries.GetItemsInContainer();
    if (sample.nb_haplo_entries == 0) {
        sample.nb_haplo_entries = entries;
    } else if (sample.nb_haplo_entries != entries) {
        const ProfileSettings& profile = sample.sample_profile;
        // Genotypes of known phase take the new entry count without a report. Otherwise a
        // differing count is reported and the stored one is left as it is.
        if (profile.GenotypicData != 0 && profile.GameticPhase != 0) {
            sample.nb_haplo_entries = entries;
        } else {
            E.report(check.count_kind, check.count_place,
                     MessageCode::NUMBER_OF_HAPLOTYPES_DOES_NOT_CORRESPOND_TO_INITIAL_VALUE);
            reported = true;
        }
    }

    if (check.same_length) {
        const int length = sequence_of(*sample.haplo_entries[0]).length();
        for (const PHaploDef* entry : sample.haplo_entries) {
            if (sequence_of(*entry).length() != length) {
                E.report(WARNING, check.place, check.length_code);
                reported = true;
                break;
            }
        }
    }
    return reported ? 0 : 1;
}

bool evaluated_as_genotypes(PopGenetics& sample, settings const& run) {
    // Set before the branch because both kinds of evaluation need it: the caller compares
    // haplotypes after a false result.
    sample._maxMissingLevel = run.AllowedLevelOfMissingData;
    const ProfileSettings& profile = sample.sample_profile;
    if (profile.GenotypicData != 0 && profile.GameticPhase == 0 && sample.gametes_built == 0) {
        (void)sample.compare_phenotypes();
        return true;
    }
    return false;
}

int evaluate_loci(PopGenetics& sample, settings const& run) {
    if (!evaluated_as_genotypes(sample, run)) {
        (void)sample.compare_haplotypes();
    }
    return 1;
}

const TAllele* present_allele(const PHaploDef& entry, std::size_t locus, const my_string& missing) {
    const HaploDef* def = entry.definition();
    // Entries may hold fewer loci than the sample's flags cover, so the locus is checked before
    // indexing.
    if (def == nullptr || static_cast<int>(locus) >= def->nb_loci()) {
        return nullptr;
    }
    const TAllele* allele = (*def)[static_cast<int>(locus)];
    return allele == nullptr || allele->name() == missing ? nullptr : allele;
}

void grow_subst_polym_sites(int sites) {
    // A static member, so the flags accumulate over samples; the loop only appends and a smaller
    // count changes nothing.
    MY_TArrayAsVector<char>& flags = PopGenetics::globalSubstPolymSites;
    while (flags.GetItemsInContainer() < sites) {
        (void)flags.Add(0);
    }
}

void release_statistics_blocks(PopGenetics& sample) {
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<double>().swap(sample._missDataPerLocus);
    std::vector<int>().swap(sample._useSite);
    std::vector<std::int64_t>().swap(sample._obsMismatch);
    std::vector<double>().swap(sample._expMismatch);
    sample._distMat.reset();
    std::vector<int>().swap(sample.polym_flags);
}

bool has_haplotypes(const PopGenetics& sample, const char* place) {
    if (sample.haplo_entries.IsEmpty()) {
        E.report(ERROR, place, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return false;
    }
    return true;
}

bool make_site_flags(std::size_t sites, const char* place,
                     std::initializer_list<std::vector<int>*> flags) {
    try {
        for (std::vector<int>* f : flags) {
            // Vectors earlier in the list stay assigned if a later one runs out of memory.
            f->assign(sites, 0);
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void drop_unfinished_matrix(PopGenetics& sample, int computed) {
    if (computed == 0) {
        sample._distMat.reset();
    }
}

void new_distance_matrix(PopGenetics& sample, int n, const char* place) {
    sample.nb_haplo_entries = n;
    // The old matrix goes before the new one is allocated, so the two never occupy memory
    // together.
    sample._distMat.reset();
    try {
        sample._distMat = std::make_unique<RectMat>(n, sample._distMatStorage);
        ++sample._distMatMade;
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    // The fill loops only raise this value, so a maximum left from an earlier matrix would survive
    // without the reset.
    sample._maxMismatch = 0;
}

int loci_of_distances(const PopGenetics& sample) {
    // The flags take precedence over the first haplotype because the loops over loci index them.
    if (!sample._useSite.empty()) {
        return static_cast<int>(sample._useSite.size());
    }
    const HaploDef* first =
        sample.haplo_entries.IsEmpty() ? nullptr : sample.haplo_entries[0]->definition();
    return first != nullptr ? first->nb_loci() : 0;
}

int truncated_distance(double d) {
    // Converting a double beyond the int range is undefined, hence the cap; 7.9 gives 7.
    return d >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(d);
}

void log_distances_begin() {
    engine_log() << "\t\tBeginning distance computations ...\n" << std::flush;
}

void log_distances_done(std::clock_t start) {
    engine_log() << "\t\tdone ! ("
                 << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start)) << " ms)\n"
                 << std::flush;
}

// For sum 12, n 4 and 3 loci there are 6 pairs, so pi is 2, its variance 304 / 154 and its s.d.
// about 1.41; per locus that is 0.667 with an s.d. of about 0.56.
DiversityIndices diversity_indices(double sum, double n, int loci) {
    DiversityIndices d;
    // Keeps n - 1 and L out of the denominators when they would be 0; the negated test also turns
    // away a NaN size.
    if (!(n > 1.0) || loci == 0) {
        return d;
    }
    const double L = loci;
    const double pi = sum / (0.5 * n * (n - 1.0));
    const double v = (3.0 * n * (n + 1.0) * pi + 2.0 * (n * n + n + 3.0) * pi * pi) /
                     (11.0 * n * n - 7.0 * n + 6.0);
    const double p = pi / L;
    const double w = (n + 1.0) * p / (3.0 * (n - 1.0) * L) +
                     2.0 * (n * n + n + 3.0) * p * p / (9.0 * (n * n - n));
    d.pi = pi;
    d.sd_pi = v > 0.0 ? std::sqrt(v) : 0.0;
    d.per_locus = p;
    d.sd_per_locus = w > 0.0 ? std::sqrt(w) : 0.0;
    return d;
}

// Only cells below the diagonal are read, since a fully stored matrix may hold standard deviations
// above it. Pairs of copies within one entry have distance 0 and add nothing, yet
// diversity_indices still counts them among its n(n - 1) / 2 pairs.
double weighted_pair_sum(const PopGenetics& sample) {
    const RectMat& m = *sample.get_dist_mat();
    const int h = sample.haplo_entries.GetItemsInContainer();
    double sum = 0.0;
    for (int i = 1; i < h; ++i) {
        const long long ci = sample.haplo_entries[i]->count();
        for (int j = 0; j < i; ++j) {
            // Counts of 3 and 2 stand for 6 pairs of gene copies, so a distance of 4 adds 24. The
            // product is formed in long long because two int counts could overflow an int.
            const long long copies = ci * sample.haplo_entries[j]->count();
            sum += static_cast<double>(copies) * m(i, j);
        }
    }
    return sum;
}
