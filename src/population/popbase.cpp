/*
 * Manages the life of one sample: construction, reset, copying, pooling and release of its data,
 * with a few lookups and the choice of data reader. Each constructor and the assignment pass
 * through initialize(), which ends in clean(), so data are always added to emptied lists. Copying
 * and pooling create new haplotype entries but share the definitions these point at, so the
 * definitions must outlive the samples. Pooling chooses between individuals and haplotype entries
 * by what the other sample holds, reading by the sample's profile.
 */
#include "population/popbase.h"

#include <cassert>
#include <new>

#include "foundation/errors.h"
#include "population/sample_data_lines.h"
#include "runenv/settings.h"

namespace {

// The short name keeps this many characters of the name's start ...
constexpr int kSmallNameHead = 6;
// ... and, for a longer name than this, up to kSmallNameTail more ...
constexpr int kSmallNameLongerThan = 8;
// ... non-blank characters from its end.
constexpr int kSmallNameTail = 3;

} // namespace

Population::Population() {
    haplo_entries.owns(1);
    initialize();
}

Population::Population(my_string const& name) : Population() {
    sample_name = name;
}

Population::Population(my_string const& name, int const& index, ProfileSettings& profile)
    : Population() {
    // Set only now because the delegated constructor runs initialize(), which blanks the name and
    // sets the index to -1.
    sample_name = name;
    sample_index = index;
    sample_profile = profile;
}

Population::Population(Population const& other) {
    haplo_entries.owns(1);
    if (this != &other) {
        *this = other;
    }
    // The pointer must name this object's own list: one taken from the other sample would read
    // that sample's entries and dangle once it is destroyed.
    amova_entries = &haplo_entries;
}

Population::~Population() {
    clean();
}

void Population::test_methods(settings& /*run*/) {}

void Population::clean_bnum() {}

// Resets identity, counts and data, but not every field: the profile, the sums of squares, the
// recessive flag and the location, for instance, keep their values, and operator= overwrites those
// itself.
void Population::initialize() {
    sample_name = "";
    sample_index = -1;
    data_line = 0;
    sample_size = 0.0;
    nb_haplo_entries = 0;
    nb_present_haplotypes = 0;
    sample_alleles = nullptr;
    ld_dof = 0;
    gametes_built = 0;
    is_group = false;
    clean();
}

void Population::clean() {
    DeletePermutationVectors();
    sample_genotypes.destroy();
    haplo_entries.Flush();
    gene_copy_entries.Flush();
    em_haplotypes.empty();
    std::vector<int>().swap(polym_flags);
}

bool Population::give_back_entries_unless_stopped(StopReads& stop) {
    const auto stopped = [&stop] { return stop.stopped(); };
    // The && chain stops at the first list that reads the stop, so the lists after it are not
    // touched.
    return sample_genotypes.DestroyFromLastUnless(stopped) &&
           gene_copy_entries.DestroyFromLastUnless(stopped) &&
           haplo_entries.DestroyFromLastUnless(stopped);
}

double Population::lone_gene_copies() const {
    double lone = 0.0;
    for (const TPhenotype* individual : sample_genotypes) {
        if (individual->copy_left_out() != kNoCopyLeftOut) {
            // The cast cuts a count to its whole part before adding it, so 2.7 would add 2.
            lone += static_cast<int>(individual->obs_count());
        }
    }
    return lone;
}

void Population::DeletePermutationVectors() {
    // Swapping with an empty temporary gives the memory back, which clear() alone need not do.
    std::vector<double>().swap(perm_freqs);
    std::vector<int>().swap(perm_index);
    nb_present_haplotypes = 0;
}

Population& Population::operator=(Population const& other) {
    // Without this test initialize() would wipe the very data about to be copied.
    if (this == &other) {
        return *this;
    }
    // Also leaves gametes_built at 0 and the allele database null. Neither is copied below, which
    // fits the gene-copy entries not being copied: the gametes of the copy count as not built.
    initialize();
    sample_name = other.sample_name;
    sample_index = other.sample_index;
    data_line = other.data_line;
    nb_haplo_entries = other.nb_haplo_entries;
    sample_size = other.sample_size;
    inv_sample_size = other.inv_sample_size;
    recessive = other.recessive;
    ssd_within_pop = other.ssd_within_pop;
    ssd_within_pop_per_copy = other.ssd_within_pop_per_copy;
    ssd_within_ind = other.ssd_within_ind;

    em_haplotypes = other.em_haplotypes;
    sample_genotypes = other.sample_genotypes;

    sample_profile = other.sample_profile;
    ld_dof = other.ld_dof;
    is_group = other.is_group;

    // The entries point at the same definitions of the project's list.
    haplo_entries.Flush();
    for (const PHaploDef* entry : other.haplo_entries) {
        haplo_entries.Add(new PHaploDef(entry->count(), entry->definition()));
    }

    // One flag per locus of the sample's haplotypes, when the other has flags.
    if (!other.haplo_entries.IsEmpty() && !other.polym_flags.empty()) {
        // The number of loci comes from the first entry's definition, so flags of a sample without
        // entries are not copied. With 5 loci and 3 flags, the first three are copied and the last
        // two stay 0.
        const HaploDef* first = other.haplo_entries[0]->definition();
        const std::size_t nb_loci =
            first != nullptr ? static_cast<std::size_t>(first->nb_loci()) : 0;
        try {
            polym_flags.assign(nb_loci, 0);
        } catch (const std::bad_alloc&) {
            std::vector<int>().swap(polym_flags);
            E.report(MEMORY, "Population::operator=()", MessageCode::NOT_ENOUGH_MEMORY);
            return *this;
        }
        for (std::size_t k = 0; k < nb_loci && k < other.polym_flags.size(); ++k) {
            polym_flags[k] = other.polym_flags[k];
        }
    }

    location_number = other.location_number;
    sample_longitude = other.sample_longitude;
    sample_latitude = other.sample_latitude;
    description_code = other.description_code;
    description_label = other.description_label;
    return *this;
}

Population& Population::operator+=(Population const& other) {
    if (this == &other) {
        // Pooling a sample into itself doubles it; the lists read are then
        // those of a copy, never the ones being extended.
        const Population copy(other);
        return *this += copy;
    }
    // Only the other sample's content decides: when it has individuals, its haplotype entries are
    // not merged and nb_haplo_entries stays as it is.
    if (!other.sample_genotypes.IsEmpty()) {
        for (const TPhenotype* individual : other.sample_genotypes) {
            auto* copy = new TPhenotype(*individual);
            copy->set_obs_freq(individual->obs_count());
            sample_genotypes.Add(copy);
        }
    } else {
        for (const PHaploDef* entry : other.haplo_entries) {
            PHaploDef* same = nullptr;
            // The search covers entries appended earlier in this same loop, so repeats within the
            // other sample merge too. Pooling {A:3, B:2} with {B:4, C:1} gives {A:3, B:6, C:1}.
            // The work grows with the product of the two list lengths.
            for (PHaploDef* mine : haplo_entries) {
                if (same_pooled_haplotype(*mine, *entry)) {
                    same = mine;
                    break;
                }
            }
            if (same != nullptr) {
                same->set_count(same->count() + entry->count());
            } else {
                haplo_entries.Add(new PHaploDef(entry->count(), entry->definition()));
            }
        }
        nb_haplo_entries = haplo_entries.GetItemsInContainer();
    }
    sample_size += other.sample_size;
    // An empty pool gets 0 rather than a division by zero.
    inv_sample_size = sample_size != 0.0 ? 1.0 / sample_size : 0.0;
    // These two are copied as pointers, so both samples then refer to the same objects; after
    // several poolings they are those of the sample added last.
    sample_alleles = other.sample_alleles;
    assignment_haplotypes = other.assignment_haplotypes;
    recessive = other.recessive;
    return *this;
}

bool Population::same_pooled_haplotype(PHaploDef const& mine, PHaploDef const& other) const {
    if (sample_profile.DataType == FREQUENCY) {
        return mine.name() == other.name();
    }
    return mine.hasSameAllelicContent(other);
}

my_string Population::get_small_name() const {
    const int length = sample_name.length();
    my_string small;
    for (int i = 0; i < length && i < kSmallNameHead; ++i) {
        small += sample_name[i];
    }
    // The tail is appended in reverse order and blanks do not use up its three places:
    // "Population12" gives "Popula21n". A name of 7 or 8 characters is simply cut to six, so
    // "Samples1" gives "Sample".
    if (length > kSmallNameLongerThan) {
        int taken = 0;
        for (int i = length - 1; i >= kSmallNameHead && taken < kSmallNameTail; --i) {
            if (sample_name[i] != ' ') {
                small += sample_name[i];
                ++taken;
            }
        }
    }
    return small;
}

double Population::FrequencyOfHaplotype(int const& i) const {
    assert(i >= 0 && i < static_cast<int>(perm_index.size()));
    // Two steps: i is a rank among the haplotypes present, and perm_index turns it into a
    // haplotype number. With perm_freqs {0, 3, 0, 2} and perm_index starting {1, 3}, i = 1 leads
    // to haplotype 3 and returns 2. i must stay below the number of haplotypes listed.
    const int position = perm_index[static_cast<std::size_t>(i)];
    assert(position >= 0 && position < static_cast<int>(perm_freqs.size()));
    return perm_freqs[static_cast<std::size_t>(position)];
}

int Population::polymSite(int locus) const {
    // A result of 0 therefore means either a flag of 0 or flags not computed yet.
    if (polym_flags.empty()) {
        return 0;
    }
    assert(locus >= 0 && locus < static_cast<int>(polym_flags.size()));
    return polym_flags[static_cast<std::size_t>(locus)];
}

void Population::init_front_settings(double const& a, double const& b) {
    sample_latitude = a;
    sample_longitude = b;
}

int Population::New_read_genetic_data(SampleDataLines& lines, Haplo_DB& list) {
    // The profile must be in place before reading, since it alone selects the reader. The list
    // goes only to the gametic reader; individuals are read without it.
    if (sample_profile.GenotypicData != 0) {
        return New_read_genotypic_data(lines);
    }
    return New_read_gametic_data(lines, list);
}
