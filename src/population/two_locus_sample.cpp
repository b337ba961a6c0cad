/*
 * Computes log-likelihoods of a two-locus sample, once from the allele frequencies as if the loci
 * were independent, and once from haplotype frequencies estimated by an EM algorithm. assign
 * numbers the alleles and stores each individual as four numbers; permute_first_locus may then
 * shuffle the first locus. Both likelihoods work on classes of identical genotypes, which are
 * built on first use and rebuilt after an assignment or a shuffle. Buffers are kept between calls
 * so that repeated shuffles reuse their memory.
 */
#include "population/two_locus_sample.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "population/plain_em.h"
#include "runenv/settings.h"

namespace {

// Key spaces up to this size get a dense table.
constexpr std::int64_t kDenseKeySpace = 1 << 16;
// The spread of the random starting frequencies (1 + 1000 u).
constexpr int kStartSpread = 1000;
// Work units added after each start.
constexpr double kWorkPerStart = 100.0;

// Numbers alleles from 0 in the order they are first met, keeping freq parallel to known. Alleles
// are told apart by address, so two objects with equal contents get two numbers.
int allele_number(std::vector<const TAllele*>& known, std::vector<double>& freq,
                  const TAllele* allele) {
    for (std::size_t k = 0; k < known.size(); ++k) {
        if (known[k] == allele) {
            return static_cast<int>(k);
        }
    }
    known.push_back(allele);
    freq.push_back(allele->freq());
    return static_cast<int>(known.size()) - 1;
}

} // namespace

// ------------------------------------------------------------- KeyIndex

void TwoLocusSample::KeyIndex::reset(std::int64_t key_space, std::size_t expected) {
    // Empties just the slots that were filled, which is cheaper than clearing a whole table. This
    // must come before hashed_ changes, since the old value tells which table the slots belong to.
    for (std::size_t slot : used_) {
        if (hashed_) {
            keys_[slot] = -1;
        } else {
            dense_[slot] = -1;
        }
    }
    used_.clear();
    hashed_ = key_space > kDenseKeySpace;
    if (!hashed_) {
        if (dense_.size() < static_cast<std::size_t>(key_space)) {
            dense_.resize(static_cast<std::size_t>(key_space), -1);
        }
        return;
    }
    // The capacity is a power of two above twice the expected keys: 10 keys need 22 slots and get
    // 32. With no more keys than expected, probing thus always meets an empty slot and ends.
    std::size_t capacity = 4;
    while (capacity < 2 * expected + 2) {
        capacity *= 2;
    }
    // A table of the same capacity was already emptied above. Its old values may stay, because a
    // value is read only where the key matches.
    if (keys_.size() != capacity) {
        keys_.assign(capacity, -1);
        values_.assign(capacity, -1);
    }
    mask_ = capacity - 1;
}

// Returns the value stored earlier for the key, or -1 after adding it with the given value. Keys
// must not be negative, since -1 marks an empty slot.
int TwoLocusSample::KeyIndex::find_or_add_hashed(std::int64_t key, int value) {
    std::size_t i =
        static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> 16) &
        mask_;
    while (keys_[i] != -1) {
        if (keys_[i] == key) {
            return values_[i];
        }
        // Linear probing; the mask wraps the last slot round to the first.
        i = (i + 1) & mask_;
    }
    keys_[i] = key;
    values_[i] = value;
    used_.push_back(i);
    return -1;
}

// ------------------------------------------------------- TwoLocusSample

void TwoLocusSample::assign(const TPhenDB& pair_list) {
    const int n = pair_list.GetItemsInContainer();
    count_.assign(static_cast<std::size_t>(n), 0.0);
    a0_.assign(static_cast<std::size_t>(n), 0);
    a1_.assign(static_cast<std::size_t>(n), 0);
    b0_.assign(static_cast<std::size_t>(n), 0);
    b1_.assign(static_cast<std::size_t>(n), 0);
    freq_a_.clear();
    freq_b_.clear();
    std::vector<const TAllele*> alleles_a;
    std::vector<const TAllele*> alleles_b;
    for (int e = 0; e < n; ++e) {
        const TPhenotype* p = pair_list[e];
        assert(p->pheno_length() == 2 && "a list restricted to two loci");
        const auto k = static_cast<std::size_t>(e);
        count_[k] = p->obs_count();
        a0_[k] = allele_number(alleles_a, freq_a_, p->pseudo_hapl0(0));
        a1_[k] = allele_number(alleles_a, freq_a_, p->pseudo_hapl1(0));
        b0_[k] = allele_number(alleles_b, freq_b_, p->pseudo_hapl0(1));
        b1_[k] = allele_number(alleles_b, freq_b_, p->pseudo_hapl1(1));
    }
    classes_built_ = false;
    // Keeps the first locus as assigned, with the two copies of individual k at 2k and 2k + 1, as
    // the starting point of each shuffle.
    assigned_a_.resize(2 * static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        assigned_a_[2 * k] = a0_[k];
        assigned_a_[2 * k + 1] = a1_[k];
    }
}

// Shuffles the gene copies of the first locus among individuals and leaves the second as it is.
// Each call starts from the assigned order, not from the previous shuffle. The alleles are only
// moved, so freq_a_ stays valid.
void TwoLocusSample::permute_first_locus() {
    pool_ = assigned_a_;
    const int copies = static_cast<int>(pool_.size());
    long cell = 1;
    for (int j = 0; j < copies; ++j) {
        // Draws from the places not yet settled, j to copies - 1: with 10 copies, j = 4 and a draw
        // of 0.5, r is 0.5 * 6 + 4 = 7.
        const int r = static_cast<int>(ran3(&cell) * (copies - j) + j);
        if (r >= copies) {
            E.report(ERROR, "TPhenDB::permute_alleles()",
                     MessageCode::ALLELE_INDEX_EXCEEDS_VECTOR_SIZE);
            break;
        }
        const int kept = pool_[static_cast<std::size_t>(j)];
        pool_[static_cast<std::size_t>(j)] = pool_[static_cast<std::size_t>(r)];
        pool_[static_cast<std::size_t>(r)] = kept;
    }
    for (std::size_t k = 0; k < a0_.size(); ++k) {
        a0_[k] = pool_[2 * k];
        a1_[k] = pool_[2 * k + 1];
    }
    // The haplotypes of the classes depend on the first locus, so they must be built again.
    classes_built_ = false;
}

int TwoLocusSample::haplotype_position(int a, int b) {
    // Unique because b is below the number of alleles at the second locus: with 3 of them, (2, 1)
    // gives 2 * 3 + 1 = 7.
    const std::int64_t key =
        static_cast<std::int64_t>(a) * static_cast<std::int64_t>(freq_b_.size()) + b;
    const int known = haplotype_index_.find_or_add(key, nb_haplotypes_);
    return known >= 0 ? known : nb_haplotypes_++;
}

void TwoLocusSample::build_haplotypes_and_classes() {
    if (classes_built_) {
        return;
    }
    classes_built_ = true;
    const auto ka = static_cast<std::int64_t>(freq_a_.size());
    const auto kb = static_cast<std::int64_t>(freq_b_.size());
    const std::size_t n = count_.size();
    // An individual brings at most four haplotypes and one class, which bounds the keys each index
    // must hold.
    haplotype_index_.reset(ka * kb, 4 * n);
    class_index_.reset(ka * ka * kb * kb, n);
    nb_haplotypes_ = 0;
    classes_.clear();
    for (std::size_t e = 0; e < n; ++e) {
        const int a0 = a0_[e];
        const int a1 = a1_[e];
        const int b0 = b0_[e];
        const int b1 = b1_[e];
        // Ordering the alleles within each locus puts (2, 0) and (0, 2) into one class. The phase
        // is not lost, as a double heterozygote's class holds both of its haplotype pairs.
        const int alo = a0 < a1 ? a0 : a1;
        const int ahi = a0 < a1 ? a1 : a0;
        const int blo = b0 < b1 ? b0 : b1;
        const int bhi = b0 < b1 ? b1 : b0;
        // With 3 alleles at the first locus and 2 at the second, alleles 0, 2 and 0, 1 give ((0 *
        // 3 + 2) * 2 + 0) * 2 + 1 = 5.
        const std::int64_t key = ((alo * ka + ahi) * kb + blo) * kb + bhi;
        const int known = class_index_.find_or_add(key, static_cast<int>(classes_.size()));
        if (known >= 0) {
            // An earlier individual of the class has entered all its haplotypes.
            classes_[static_cast<std::size_t>(known)].count += count_[e];
            continue;
        }
        // The genotype builder inserts the second haplotype of each genotype
        // before the first: (a1, b1), (a0, b0), then for the other phase
        // (a1, b0), (a0, b1).
        const bool double_het = a0 != a1 && b0 != b1;
        // The order of these calls fixes the haplotype numbers, and the random starting
        // frequencies are drawn in that order; changing it would change the starts.
        const int y = haplotype_position(a1, b1);
        const int x = haplotype_position(a0, b0);
        int y2 = -1;
        int x2 = -1;
        if (double_het) {
            y2 = haplotype_position(a1, b0);
            x2 = haplotype_position(a0, b1);
        }
        classes_.push_back(Class{count_[e], x, y, x2, y2, a0, a1, b0, b1, double_het});
    }
    fixed_counts_.assign(static_cast<std::size_t>(nb_haplotypes_), 0.0);
    double_hets_.clear();
    // With at most one heterozygous locus the haplotypes are certain, so their counts are the same
    // in each iteration and are summed once here. A double homozygote has x equal to y and adds
    // its count twice.
    for (const Class& c : classes_) {
        if (c.double_het) {
            double_hets_.push_back(c);
        } else {
            fixed_counts_[static_cast<std::size_t>(c.x)] += c.count;
            fixed_counts_[static_cast<std::size_t>(c.y)] += c.count;
        }
    }
}

// The square for two equal haplotypes, otherwise twice the product, summed over both phases for a
// double heterozygote: frequencies 0.4, 0.1 and 0.2, 0.3 give 0.08 + 0.12 = 0.2.
double TwoLocusSample::class_probability(const Class& c, const std::vector<double>& f) const {
    const double px = f[static_cast<std::size_t>(c.x)];
    const double py = f[static_cast<std::size_t>(c.y)];
    if (c.x == c.y) {
        return px * px;
    }
    double p = (px + px) * py;
    if (c.double_het) {
        const double px2 = f[static_cast<std::size_t>(c.x2)];
        p += (px2 + px2) * f[static_cast<std::size_t>(c.y2)];
    }
    return p;
}

// Multiplies the genotype probabilities of the two loci, doubling for each heterozygous one:
// allele frequencies 0.5, 0.5 and 0.2, 0.8 give 0.5 * 0.32 = 0.16.
double TwoLocusSample::ln_likelihood_equilibrium() {
    build_haplotypes_and_classes();
    double sum = 0.0;
    for (const Class& c : classes_) {
        double p =
            freq_a_[static_cast<std::size_t>(c.a0)] * freq_a_[static_cast<std::size_t>(c.a1)];
        if (c.a0 != c.a1) {
            p = 2.0 * p;
        }
        p = p * freq_b_[static_cast<std::size_t>(c.b0)] * freq_b_[static_cast<std::size_t>(c.b1)];
        if (c.b0 != c.b1) {
            p = 2.0 * p;
        }
        // One class of zero probability makes the whole sample impossible; leaving here also keeps
        // log from getting zero or NaN.
        if (!(p > 0.0)) {
            return IMPOSSIBLE_LN_LIKELIHOOD;
        }
        sum += c.count * std::log(p);
    }
    return sum;
}

// Runs the EM from several random starts and returns the best log-likelihood. A stop discards what
// earlier starts found, and with no starts the result is IMPOSSIBLE_LN_LIKELIHOOD.
double TwoLocusSample::ln_likelihood_em(settings& run, int starts, int max_iterations,
                                        double epsilon) {
    if (run.is_stop() != 0) {
        return STOPPED_ESTIMATION;
    }
    build_haplotypes_and_classes();
    const auto h = static_cast<std::size_t>(nb_haplotypes_);
    freq_.resize(h);
    next_freq_.resize(h);
    double copies = 0.0;
    for (double c : count_) {
        copies += c;
    }
    copies *= 2.0;
    // The fallback of 1 avoids a division by zero when the counts sum to zero.
    const double per_copy = copies > 0.0 ? 1.0 / copies : 1.0;

    double best = IMPOSSIBLE_LN_LIKELIHOOD;
    for (int start = 0; start < starts; ++start) {
        long cell = 1;
        double total = 0.0;
        for (std::size_t k = 0; k < h; ++k) {
            // The added 1 keeps starting frequencies above zero; a haplotype at zero would get no
            // share from a phase whose rival is possible.
            freq_[k] = 1.0 + kStartSpread * ran3(&cell);
            total += freq_[k];
        }
        for (std::size_t k = 0; k < h; ++k) {
            freq_[k] = freq_[k] / total;
        }
        // freq_ holds the frequencies entering an iteration, next_freq_
        // receives the new ones; they trade places after each iteration, so
        // that after the last one next_freq_ holds those that entered it.
        bool iterated = false;
        for (int iteration = 1; iteration <= max_iterations; ++iteration) {
            iterated = true;
            std::copy(fixed_counts_.begin(), fixed_counts_.end(), next_freq_.begin());
            for (const Class& c : double_hets_) {
                const double px = freq_[static_cast<std::size_t>(c.x)];
                const double px2 = freq_[static_cast<std::size_t>(c.x2)];
                const double p1 = (px + px) * freq_[static_cast<std::size_t>(c.y)];
                const double p2 = (px2 + px2) * freq_[static_cast<std::size_t>(c.y2)];
                const double p = p1 + p2;
                // Splits the class between its phases in proportion to their probabilities: a
                // count of 3 with p1 = 0.08 and p2 = 0.12 gives 1.2 and 1.8. When both are zero,
                // each phase takes half.
                const double share = p != 0.0 ? c.count / p : 0.0;
                const double w1 = p != 0.0 ? p1 * share : 0.5 * c.count;
                const double w2 = p != 0.0 ? p2 * share : 0.5 * c.count;
                next_freq_[static_cast<std::size_t>(c.y)] += w1;
                next_freq_[static_cast<std::size_t>(c.x)] += w1;
                next_freq_[static_cast<std::size_t>(c.y2)] += w2;
                next_freq_[static_cast<std::size_t>(c.x2)] += w2;
            }
            double change = 0.0;
            for (std::size_t k = 0; k < h; ++k) {
                next_freq_[k] = next_freq_[k] * per_copy;
                // The change is summed over all haplotypes, not their largest. An epsilon of 0
                // never exceeds it, so all max_iterations are then run.
                change += std::fabs(next_freq_[k] - freq_[k]);
            }
            freq_.swap(next_freq_);
            if (epsilon > change) {
                break;
            }
        }
        // The likelihood belongs to the frequencies that entered the last iteration, not to those
        // it produced. Without any iteration, next_freq_ holds nothing of this start and the
        // starting frequencies are used.
        const std::vector<double>& entering = iterated ? next_freq_ : freq_;
        double ln_l = 0.0;
        for (const Class& c : classes_) {
            const double p = class_probability(c, entering);
            if (!(p > 0.0)) {
                ln_l = IMPOSSIBLE_LN_LIKELIHOOD;
                break;
            }
            ln_l += c.count * std::log(p);
        }
        if (ln_l > best) {
            best = ln_l;
        }
        run.set_work_done(run.work_done() + kWorkPerStart);
        run.print_message();
        if (run.is_stop() != 0) {
            return STOPPED_ESTIMATION;
        }
    }
    return best;
}
