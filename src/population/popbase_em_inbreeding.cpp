// EM haplotype frequencies of unphased diploid phenotypes with an inbreeding
// coefficient (a homozygous individual is identical by descent with
// probability F), from random starts; and its variant under linkage
// equilibrium. The iterations run on contiguous copies of the phenotypes,
// genotypes and haplotype frequencies; the databases receive the results.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "population/inbreeding_secant.h"
#include "population/plain_em.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kLdPlace = "Population::calc_ML_hapl_freq_hill95_LD()";
constexpr const char* kLePlace = "Population::calc_ML_hapl_freq_hill95_LE()";
constexpr const char* kHwdPlace = "Population::calc_ML_hapl_freq_HWD_LD()";

// Random start: haplotype weights 1 + 1000·u, and F = u / 3 when estimated.
constexpr int kStartWeightFactor = 1000;
constexpr double kStartInbreedingDivisor = 3.0;
// Log-likelihoods closer than this count as one maximum.
constexpr double kSameMaximum = 1e-6;
// The unit roundoff of double precision, 2^-53.
constexpr double kUnitRoundoff = 1.1102230246251565e-16;
// Progress units of one random start.
constexpr double kWorkPerStart = 100.0;

// One phenotype that takes part in the estimate; its genotypes are the
// range [first, first + size) of the genotype array.
struct EmPhenotype {
    TPhenotype* source = nullptr; // not owned: an entry of the phenotype database
    double count = 0.0;
    std::size_t first = 0;
    std::size_t size = 0;
    bool homozygote = false;
    double proba = 0.0;
};

// The most haplotypes a genotype's positions can number.
constexpr std::uint32_t kMostHaplotypes = 0xFFFFFFFFU;

// A genotype: the positions of its two haplotypes in the haplotype list.
struct EmGenotype {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    std::size_t first_haplotype() const { return first; }
    std::size_t second_haplotype() const { return second; }
};

// The phenotypes (those with genotypes), genotypes and haplotypes of one
// estimate in list order, with the counts that the left-out phenotypes take
// out of the divisor and of the number of individuals.
struct EmSample {
    std::vector<TPopHaplotype*> haplotypes; // not owned: the database's entries
    std::vector<char> blank;                // 1 for a haplotype with a blank allele
    std::vector<EmPhenotype> phenotypes;
    std::vector<EmGenotype> genotypes;
    std::vector<std::size_t> homozygotes; // positions in `phenotypes`
    int left_out = 0;
    double gene_copies = 0.0; // the divisor of the M-step
    double individuals = 0.0; // the divisor of F's update
};

// The working copy of the phenotypes and genotypes; a phenotype without
// genotypes is left out and counted, and a WARNING says how many were.
EmSample make_sample(const Population& pop, TPhenDB& phen, TPopHaploDB& haplo, const char* place) {
    EmSample s;
    try {
        const int nb_haplotypes = haplo.nb_haplotypes();
        if (static_cast<std::uint64_t>(nb_haplotypes) > kMostHaplotypes) {
            throw std::bad_alloc(); // more haplotypes than the iterations can number
        }
        s.haplotypes.reserve(static_cast<std::size_t>(nb_haplotypes));
        s.blank.reserve(static_cast<std::size_t>(nb_haplotypes));
        for (int k = 0; k < nb_haplotypes; ++k) {
            TPopHaplotype* h = haplo[k];
            s.haplotypes.push_back(h);
            s.blank.push_back(h->has_blank() != 0 ? 1 : 0);
        }
        // The list position of an entry, found by its address: near the
        // position found last (the enumeration lists a phenotype's new
        // haplotypes in the order of its genotypes), else in the entries
        // sorted by address.
        std::vector<std::pair<const TPopHaplotype*, std::uint32_t>> by_address;
        std::size_t near = 0;
        auto position_of = [&](const TPopHaplotype* h) {
            const std::size_t from = near >= 2 ? near - 2 : 0;
            const std::size_t to = std::min(near + 4, s.haplotypes.size());
            for (std::size_t k = from; k < to; ++k) {
                if (s.haplotypes[k] == h) {
                    near = k + 1;
                    return static_cast<std::uint32_t>(k);
                }
            }
            if (by_address.empty()) {
                by_address.reserve(s.haplotypes.size());
                for (std::size_t k = 0; k < s.haplotypes.size(); ++k) {
                    by_address.emplace_back(s.haplotypes[k], static_cast<std::uint32_t>(k));
                }
                std::sort(by_address.begin(), by_address.end());
            }
            const auto found =
                std::lower_bound(by_address.begin(), by_address.end(), h,
                                 [](const std::pair<const TPopHaplotype*, std::uint32_t>& e,
                                    const TPopHaplotype* x) { return e.first < x; });
            assert(found != by_address.end() && found->first == h &&
                   "a genotype points outside the haplotype list");
            near = found->second + 1;
            return found->second;
        };
        double left_out_copies = 0.0;
        int left_out_individuals = 0;
        for (TPhenotype* p : phen) {
            const int size = p->genot_real_count();
            if (size == 0) {
                ++s.left_out;
                left_out_copies += 2.0 * p->obs_count();
                left_out_individuals += static_cast<int>(p->obs_count());
                continue;
            }
            EmPhenotype e;
            e.source = p;
            e.count = p->obs_count();
            e.first = s.genotypes.size();
            e.size = static_cast<std::size_t>(size);
            e.homozygote = p->is_homozygote() != 0;
            if (e.homozygote) {
                s.homozygotes.push_back(s.phenotypes.size());
            }
            for (int g = 0; g < size; ++g) {
                const TGenotype* genotype = p->genotype(g);
                s.genotypes.push_back(
                    EmGenotype{position_of(genotype->first()), position_of(genotype->second())});
            }
            s.phenotypes.push_back(e);
        }
        s.gene_copies = pop.individual_gene_copies() - left_out_copies;
        s.individuals = static_cast<double>(phen.nb_individuals() - left_out_individuals);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
    if (s.left_out > 0) {
        E.report(WARNING, place, MessageCode::A_PHENOTYPE_HAS_ZERO_PROBABILITY,
                 my_string(std::to_string(s.left_out).c_str()) +
                     " phenotype(s) without a compatible genotype left out of the estimate");
    }
    return s;
}

// Sum over the phenotypes of count · ln(probability); the lowest value as
// soon as a probability is not above 0.
double ln_likelihood_of(const std::vector<EmPhenotype>& phenotypes) {
    double sum = 0.0;
    for (const EmPhenotype& p : phenotypes) {
        if (!(p.proba > 0.0)) {
            return IMPOSSIBLE_LN_LIKELIHOOD;
        }
        sum += p.count * std::log(p.proba);
    }
    return sum;
}

// The loops of an iteration that run over long arrays, built (with the GNU
// compiler on x86-64) for the widest vectors the processor offers, picked
// when the program starts. Every width gives the same numbers: each
// operation is rounded on its own (no product is fused with a sum), and a
// quotient is the correctly rounded one at every width.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define EM_WIDEST_VECTORS                                                                          \
    [[gnu::target_clones("avx512f", "avx", "default"), gnu::optimize("fp-contract=off")]]
#else
#define EM_WIDEST_VECTORS
#endif

// The genotypes whose new frequencies are taken side by side.
constexpr std::size_t kSideBySide = 16;

// The probabilities p of m alone genotypes, genotype j of the haplotypes of
// frequencies f[2j] and f[2j + 1] (folded: both f[j]): twice · f[2j] ·
// f[2j + 1], where twice is 2 (1 - F) (2 without inbreeding).
EM_WIDEST_VECTORS void alone_probabilities(const double* f, bool folded, std::size_t m,
                                           double twice, double* p) {
    if (folded) {
        for (std::size_t j = 0; j < m; ++j) {
            p[j] = twice * f[j] * f[j];
        }
        return;
    }
    for (std::size_t j = 0; j < m; ++j) {
        p[j] = twice * f[2 * j] * f[2 * j + 1];
    }
}

// The M-step of m alone genotypes of one phenotype (count n, probability
// total), genotype j of probability p[j]: both its haplotypes take the new
// frequency q = (0 + n p[j] / total) / divisor, kept once, in next[j]. Their
// current frequencies are now[2j] and now[2j + 1] (folded: both now[j]); the
// changes are added to change[0] to change[kSideBySide - 1] (first
// haplotypes, per place in a block of genotypes) and the kSideBySide after
// them (second haplotypes). With `ahead`, p[j] becomes the genotype's
// probability 2 q q under the new frequencies without inbreeding.
EM_WIDEST_VECTORS void take_alone_genotypes(double* p, std::size_t m, double n, double total,
                                            double divisor, const double* now, bool folded,
                                            double* next, double* change, bool ahead) {
    double first_change[kSideBySide];
    double second_change[kSideBySide];
    for (std::size_t j = 0; j < kSideBySide; ++j) {
        first_change[j] = change[j];
        second_change[j] = change[kSideBySide + j];
    }
    double q[kSideBySide];
    for (std::size_t start = 0; start < m; start += kSideBySide) {
        const std::size_t size = std::min(kSideBySide, m - start);
        for (std::size_t j = 0; j < size; ++j) {
            q[j] = (0.0 + n * p[start + j] / total) / divisor;
        }
        if (ahead) {
            for (std::size_t j = 0; j < size; ++j) {
                p[start + j] = 2.0 * q[j] * q[j];
            }
        }
        for (std::size_t j = 0; j < size; ++j) {
            next[start + j] = q[j];
        }
        if (folded) {
            const double* from = now + start;
            for (std::size_t j = 0; j < size; ++j) {
                const double c = std::fabs(q[j] - from[j]);
                first_change[j] += c;
                second_change[j] += c;
            }
        } else {
            const double* from = now + 2 * start;
            for (std::size_t j = 0; j < size; ++j) {
                first_change[j] += std::fabs(q[j] - from[2 * j]);
                second_change[j] += std::fabs(q[j] - from[2 * j + 1]);
            }
        }
    }
    for (std::size_t j = 0; j < kSideBySide; ++j) {
        change[j] = first_change[j];
        change[kSideBySide + j] = second_change[j];
    }
}

// The M-step of m summed haplotypes: the sum next[h] of each, less its
// identical-by-descent count ibd[h] (ibd null: none), divided by the
// divisor, replaces it; the changes from now[h] are added to change[0] to
// change[3] in turn.
EM_WIDEST_VECTORS void take_sums(double* next, const double* now, const double* ibd, std::size_t m,
                                 double divisor, double* change) {
    double block_change[kSideBySide] = {}; // summed per place in a block
    double f[kSideBySide];
    for (std::size_t start = 0; start < m; start += kSideBySide) {
        const std::size_t size = std::min(kSideBySide, m - start);
        double* sum = next + start;
        if (ibd != nullptr) {
            for (std::size_t j = 0; j < size; ++j) {
                f[j] = (sum[j] - ibd[start + j]) / divisor;
            }
        } else {
            for (std::size_t j = 0; j < size; ++j) {
                f[j] = sum[j] / divisor;
            }
        }
        for (std::size_t j = 0; j < size; ++j) {
            sum[j] = f[j];
            block_change[j] += std::fabs(f[j] - now[start + j]);
        }
    }
    for (std::size_t j = 0; j < kSideBySide; ++j) {
        change[j % 4] += block_change[j];
    }
}

// The iterations of the estimator on an EmSample: the current frequencies,
// the new frequencies that an iteration builds and the identical-by-descent
// counts, per haplotype in the iterations' own order, and the genotypes in
// theirs.
//
// The expected gene copies of a haplotype are added in a fixed order (the
// phenotypes in list order, in each the genotypes in list order and in each
// the second haplotype before the first; a homozygous phenotype adds to the
// first haplotype of its first genotype only), and a haplotype's new
// frequency follows from their sum; a phenotype's probability is the sum of
// its genotypes' probabilities in list order. Most haplotypes of phenotypes
// heterozygous at many loci belong to one genotype alone: such a genotype
// (of a heterozygous phenotype of two genotypes or more, its two haplotypes
// receiving its copies only and having no identical-by-descent count) is
// "alone", and its haplotypes take their new frequency (0 + w) / divisor
// from its expected copies w without a sum. Every other haplotype is summed:
// its sum is set to 0 before the phenotypes, the copies are added to it
// without a test, and its new frequency is taken after the last phenotype.
//
// An iteration takes the heterozygous phenotypes kLanes at a time, those of
// like numbers of genotypes together (the largest first): the probabilities
// of their genotypes, their own probabilities (summed side by side, where
// one sum alone would wait for each of its additions) and the new
// frequencies of their alone genotypes' haplotypes, while these phenotypes'
// frequencies are at hand. Then every phenotype in list order adds the
// copies of its other genotypes to the sums, and the summed haplotypes take
// their new frequencies. So that this walks the arrays in sequence, the
// genotypes are laid out in the order of the phenotypes so taken, the alone
// genotypes of all before the others, and the haplotypes are numbered in
// the order in which these genotypes name them, the first haplotype of a
// genotype before the second: alone genotype j has haplotypes 2j and
// 2j + 1, and the summed haplotypes follow (those of no genotype last, in
// list order). Only the order of the additions into one sum, and of the
// terms of a phenotype's probability, bears on the numbers, and both are
// kept. What else depends on the list order keeps it: a random start is
// drawn in list order, and the convergence sum, when it is added exactly,
// is added in list order.
class EmIterations {
  public:
    // The phenotypes whose probabilities are summed side by side.
    static constexpr std::size_t kLanes = 4;

    // The identical-by-descent counts are kept with inbreeding only. The
    // sample's list of genotypes is given back once they are laid out here.
    EmIterations(EmSample& s, bool inbreeding) : s_(s), inbreeding_(inbreeding) {
        // make_sample refused more haplotypes than a position can number.
        plan();
        // The room of the iterations is taken once the lists of the plan
        // are given back.
        current_.assign(s.haplotypes.size(), 0.0);
        next_.assign(s.haplotypes.size(), 0.0);
        ibd_.assign(inbreeding ? s.haplotypes.size() : 0, 0.0);
    }

    // The current frequencies in the iterations' order.
    const std::vector<double>& freq() {
        unfold(current_, folded_current_);
        return current_;
    }

    // The current frequencies in list order, in the room of the new ones:
    // valid until the next iteration.
    const std::vector<double>& freq_in_list_order() {
        unfold(current_, folded_current_);
        for (std::size_t h = 0; h < current_.size(); ++h) {
            next_[list_position_[h]] = current_[h];
        }
        return next_;
    }

    // The haplotype, in list order, of homozygous phenotype i.
    std::size_t homozygote_haplotype(std::size_t i) const {
        return list_position_[first_haplotype(i)];
    }

    // Keeps the current frequencies as the best so far; a folded copy keeps
    // each alone genotype's frequency once.
    void keep_best() {
        // Folded, the frequencies from first_summed_ / 2 to first_summed_
        // are not read. The room is taken before anything kept changes.
        const std::size_t half = folded_current_ ? first_summed_ / 2 : 0;
        const std::size_t unread = folded_current_ ? first_summed_ - half : 0;
        best_.resize(current_.size() - unread);
        best_folded_ = folded_current_;
        const auto from = current_.begin();
        std::copy(from, from + static_cast<std::ptrdiff_t>(half), best_.begin());
        std::copy(from + static_cast<std::ptrdiff_t>(half + unread), current_.end(),
                  best_.begin() + static_cast<std::ptrdiff_t>(half));
        best_kept_ = true;
    }

    // Sets the current frequencies to the best kept (all 0 when none was).
    void restore_best() {
        if (!best_kept_) {
            std::fill(current_.begin(), current_.end(), 0.0);
        } else if (best_folded_) {
            const std::size_t half = first_summed_ / 2;
            std::copy(best_.begin(), best_.begin() + static_cast<std::ptrdiff_t>(half),
                      current_.begin());
            std::copy(best_.begin() + static_cast<std::ptrdiff_t>(half), best_.end(),
                      current_.begin() + static_cast<std::ptrdiff_t>(first_summed_));
        } else {
            std::copy(best_.begin(), best_.end(), current_.begin());
        }
        folded_current_ = best_kept_ && best_folded_;
        unfold(current_, folded_current_);
        alone_ahead_ = false;
    }

    // Draws a random start (TPopHaploDB::random_start_frequencies, in list
    // order, in the room of the new frequencies) as the current frequencies;
    // returns the smallest.
    double random_start(int weight_factor) {
        const double smallest =
            TPopHaploDB::random_start_frequencies(s_.blank, weight_factor, next_);
        for (std::size_t h = 0; h < current_.size(); ++h) {
            current_[h] = next_[list_position_[h]];
        }
        folded_current_ = false;
        alone_ahead_ = false;
        return smallest;
    }

    // The expected number of individuals identical by descent, per
    // haplotype of a homozygous phenotype (summed over the phenotypes that
    // share it) and in all (returned).
    double ibd_step(double F) {
        for (const std::size_t i : s_.homozygotes) {
            ibd_[first_haplotype(i)] = 0.0;
        }
        double sum = 0.0;
        for (const std::size_t i : s_.homozygotes) {
            const std::size_t h = first_haplotype(i);
            const double n = s_.phenotypes[i].count;
            const double p = current_[h];
            const double d = n * F / ((1.0 - F) * p + F);
            ibd_[h] += d;
            sum += d;
        }
        return sum;
    }

    // One iteration: the E-step and the M-step (see the class); then the
    // new frequencies become the current ones. True when the summed change
    // of the frequencies, added in list order, is below epsilon.
    //
    // The change is first summed in four running parts, in the order in
    // which the new frequencies are taken. For n terms of one sign every
    // order of the additions lies within a factor 1 +- g of the exact sum,
    // g = n u / (1 - n u) (u = 2^-53); when the four-part sum stands
    // clearly on one side of epsilon, the sum in list order stands on the
    // same side, and only a sum within that margin of epsilon is added
    // again in list order.
    bool iterate(double F, double S, double epsilon) {
        const double divisor = inbreeding_ ? s_.gene_copies - S : s_.gene_copies;
        double part[4] = {0.0, 0.0, 0.0, 0.0};
        double alone_change[2 * kSideBySide] = {};
        double* next = next_.data();
        std::fill(next_.begin() + static_cast<std::ptrdiff_t>(first_summed_), next_.end(), 0.0);
        for (const std::size_t i : s_.homozygotes) {
            EmPhenotype& ph = s_.phenotypes[i];
            const double p = current_[genotypes_[in_order_[ph.first]].second_haplotype()];
            ph.proba = inbreeding_ ? (1.0 - F) * p * p + F * p : p * p;
        }
        for (std::size_t start = 0; start < by_size_.size(); start += kLanes) {
            const std::size_t end = std::min(start + kLanes, by_size_.size());
            e_step(start, end, F);
            for (std::size_t t = start; t < end; ++t) {
                const std::size_t i = by_size_[t];
                const std::size_t from = alone_from_[i];
                if (alone_[i] > 0) {
                    const EmPhenotype& ph = s_.phenotypes[i];
                    take_alone_genotypes(proba_.data() + from, alone_[i], ph.count, ph.proba,
                                         divisor,
                                         current_.data() + (folded_current_ ? from : 2 * from),
                                         folded_current_, next + from, alone_change, !inbreeding_);
                }
            }
        }
        for (std::size_t i = 0; i < s_.phenotypes.size(); ++i) {
            const EmPhenotype& ph = s_.phenotypes[i];
            const double n = ph.count;
            const EmGenotype* g = genotypes_.data() + others_from_[i];
            if (ph.homozygote) {
                next[g->first] += 2.0 * n;
            } else if (ph.size < 2) {
                next[g->second] += n;
                next[g->first] += n;
            } else {
                const std::size_t m = ph.size - alone_[i];
                const double* p = proba_.data() + others_from_[i];
                double w[kSideBySide];
                for (std::size_t start = 0; start < m; start += kSideBySide) {
                    const std::size_t size = std::min(kSideBySide, m - start);
                    for (std::size_t j = 0; j < size; ++j) {
                        w[j] = n * p[start + j] / ph.proba;
                    }
                    for (std::size_t j = 0; j < size; ++j) {
                        next[g[start + j].second] += w[j];
                        next[g[start + j].first] += w[j];
                    }
                }
            }
        }
        for (std::size_t j = 0; j < kSideBySide; ++j) {
            part[2] += alone_change[j];
            part[3] += alone_change[kSideBySide + j];
        }
        take_sums(next + first_summed_, current_.data() + first_summed_,
                  inbreeding_ ? ibd_.data() + first_summed_ : nullptr, next_.size() - first_summed_,
                  divisor, part);
        const std::size_t n = current_.size();
        const double quick = (part[0] + part[1]) + (part[2] + part[3]);
        const double nu = static_cast<double>(n) * kUnitRoundoff;
        const double margin = 3.0 * nu / (1.0 - nu) + 8.0 * kUnitRoundoff;
        bool below = false;
        if (quick < epsilon * (1.0 - margin)) {
            below = true;
        } else if (quick * (1.0 - margin) >= epsilon) {
            below = false;
        } else {
            std::vector<std::uint32_t> position(n); // per list position, the position here
            for (std::size_t h = 0; h < n; ++h) {
                position[list_position_[h]] = static_cast<std::uint32_t>(h);
            }
            double change = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t h = position[k];
                change += std::fabs(value(next_, true, h) - value(current_, folded_current_, h));
            }
            below = change < epsilon;
        }
        current_.swap(next_);
        folded_next_ = folded_current_;
        folded_current_ = true;
        last_f_ = F;
        iterated_ = true;
        alone_ahead_ = !inbreeding_;
        return below;
    }

    // Hands the frequencies and identical-by-descent counts to the
    // databases, with the genotype and phenotype probabilities of the
    // current frequencies under F.
    void write_back(double F) {
        unfold(current_, folded_current_);
        write_back_with(&current_, F);
    }

    // The same after a stop: the probabilities are those of the last
    // iteration (all 0 before any).
    void write_back_after_stop() {
        unfold(current_, folded_current_);
        unfold(next_, folded_next_);
        write_back_with(iterated_ ? &next_ : nullptr, last_f_);
    }

  private:
    // The frequency of haplotype h in f, folded or not (see folded_current_).
    double value(const std::vector<double>& f, bool folded, std::size_t h) const {
        return folded && h < first_summed_ ? f[h / 2] : f[h];
    }

    // Unfolds f when it is folded: each alone genotype's frequency goes to
    // both its haplotypes.
    void unfold(std::vector<double>& f, bool& folded) const {
        if (!folded) {
            return;
        }
        for (std::size_t j = first_summed_ / 2; j-- > 0;) {
            f[2 * j + 1] = f[j];
            f[2 * j] = f[j];
        }
        folded = false;
    }

    // The alone genotypes, the order in which an iteration takes the
    // phenotypes, the layout of the genotypes and the numbering of the
    // haplotypes (see the class), and room for the probabilities of every
    // genotype.
    void plan() {
        const std::size_t nb_haplotypes = s_.haplotypes.size();
        const std::size_t nb_phenotypes = s_.phenotypes.size();
        // Additions per haplotype in list order: 0, 1, or 2 for two or more.
        std::vector<unsigned char> additions(nb_haplotypes, 0);
        const auto add = [&additions](std::size_t h) {
            additions[h] = static_cast<unsigned char>(std::min(additions[h] + 1, 2));
        };
        for (const EmPhenotype& ph : s_.phenotypes) {
            if (ph.homozygote) {
                add(s_.genotypes[ph.first].first_haplotype());
                continue;
            }
            for (std::size_t k = ph.first; k < ph.first + ph.size; ++k) {
                add(s_.genotypes[k].second_haplotype());
                add(s_.genotypes[k].first_haplotype());
            }
        }
        // A haplotype with an identical-by-descent count is summed.
        if (inbreeding_) {
            for (const std::size_t i : s_.homozygotes) {
                additions[s_.genotypes[s_.phenotypes[i].first].first_haplotype()] = 2;
            }
        }
        std::vector<char> alone(s_.genotypes.size(), 0);
        alone_.assign(nb_phenotypes, 0);
        std::size_t nb_alone = 0;
        for (std::size_t i = 0; i < nb_phenotypes; ++i) {
            const EmPhenotype& ph = s_.phenotypes[i];
            for (std::size_t k = ph.first; !ph.homozygote && ph.size >= 2 && k < ph.first + ph.size;
                 ++k) {
                const EmGenotype& g = s_.genotypes[k];
                if (additions[g.first_haplotype()] == 1 && additions[g.second_haplotype()] == 1) {
                    alone[k] = 1;
                    ++alone_[i];
                }
            }
            // A few alone genotypes are summed like the others: taking them
            // apart would cost more than it saves.
            if (alone_[i] < kSideBySide) {
                std::fill(alone.begin() + static_cast<std::ptrdiff_t>(ph.first),
                          alone.begin() + static_cast<std::ptrdiff_t>(ph.first + ph.size), 0);
                alone_[i] = 0;
            }
            nb_alone += alone_[i];
        }
        std::vector<unsigned char>().swap(additions);
        // The heterozygous phenotypes by decreasing number of genotypes, in
        // list order among equals.
        for (std::size_t i = 0; i < nb_phenotypes; ++i) {
            if (!s_.phenotypes[i].homozygote) {
                by_size_.push_back(static_cast<std::uint32_t>(i));
            }
        }
        std::stable_sort(by_size_.begin(), by_size_.end(),
                         [this](std::uint32_t a, std::uint32_t b) {
                             return s_.phenotypes[a].size > s_.phenotypes[b].size;
                         });
        // The genotypes' positions: the alone ones phenotype by phenotype in
        // that order, the others after them phenotype by phenotype in list
        // order; in_order_ per genotype of the list, and its inverse.
        const std::size_t nb_genotypes = s_.genotypes.size();
        in_order_.resize(nb_genotypes);
        std::vector<std::uint32_t> of_position(nb_genotypes);
        alone_from_.resize(nb_phenotypes);
        others_from_.resize(nb_phenotypes);
        std::size_t laid_out = 0;
        const auto lay_out = [&](std::size_t i, bool alone_ones) {
            const EmPhenotype& ph = s_.phenotypes[i];
            (alone_ones ? alone_from_ : others_from_)[i] = laid_out;
            for (std::size_t k = ph.first; k < ph.first + ph.size; ++k) {
                if ((alone[k] != 0) == alone_ones) {
                    in_order_[k] = static_cast<std::uint32_t>(laid_out);
                    of_position[laid_out++] = static_cast<std::uint32_t>(k);
                }
            }
        };
        for (const std::uint32_t i : by_size_) {
            lay_out(i, true);
        }
        for (std::size_t i = 0; i < nb_phenotypes; ++i) {
            lay_out(i, false);
        }
        // The haplotypes in the iterations' order.
        constexpr std::uint32_t kUnnumbered = kMostHaplotypes;
        std::vector<std::uint32_t> position(nb_haplotypes, kUnnumbered);
        list_position_.reserve(nb_haplotypes);
        const auto number = [this, &position](std::size_t k) {
            std::uint32_t& h = position[k];
            if (h == kUnnumbered) {
                h = static_cast<std::uint32_t>(list_position_.size());
                list_position_.push_back(static_cast<std::uint32_t>(k));
            }
            return h;
        };
        genotypes_.resize(nb_genotypes);
        for (std::size_t at = 0; at < nb_genotypes; ++at) {
            const EmGenotype& g = s_.genotypes[of_position[at]];
            const std::uint32_t a = number(g.first_haplotype());
            genotypes_[at] = EmGenotype{a, number(g.second_haplotype())};
            assert((at >= nb_alone || (a == 2 * at && genotypes_[at].second == a + 1)) &&
                   "an alone genotype's haplotypes are not its own");
        }
        first_summed_ = 2 * nb_alone;
        for (std::size_t k = 0; k < nb_haplotypes; ++k) {
            (void)number(k);
        }
        // The lists in list order are given back before the room of the
        // probabilities is taken.
        std::vector<std::uint32_t>().swap(position);
        std::vector<std::uint32_t>().swap(of_position);
        std::vector<char>().swap(alone);
        std::vector<EmGenotype>().swap(s_.genotypes);
        proba_.resize(nb_genotypes);
    }

    // The probability of genotype g under the frequencies f and F.
    double genotype_probability(const EmGenotype& g, const double* f, double F) const {
        const std::size_t a = g.first_haplotype();
        const std::size_t b = g.second_haplotype();
        const double pa = f[a];
        const double pb = f[b];
        if (a == b) {
            return inbreeding_ ? (1.0 - F) * pa * pa + F * pa : pa * pb;
        }
        return inbreeding_ ? 2.0 * (1.0 - F) * pa * pb : 2.0 * pa * pb;
    }

    // The E-step of the heterozygous phenotypes by_size_[start] to
    // by_size_[end - 1] (of decreasing sizes, their alone genotypes laid out
    // side by side): the probabilities of their genotypes into proba_, and
    // each phenotype's probability, the sum of its genotypes' in list order.
    // The sums run side by side, each in its own order; the lanes are by
    // decreasing size, so that lanes 0 to m - 1 go on to the size of lane
    // m - 1.
    void e_step(std::size_t start, std::size_t end, double F) {
        const double* f = current_.data();
        double* p = proba_.data();
        const std::size_t first = by_size_[start];
        const std::size_t last = by_size_[end - 1];
        const std::size_t alone_from = alone_from_[first];
        const std::size_t nb_alone = alone_from_[last] + alone_[last] - alone_from;
        std::size_t size[kLanes];
        double total[kLanes];
        for (std::size_t l = 0; l < kLanes; ++l) {
            size[l] = start + l < end ? s_.phenotypes[by_size_[start + l]].size : 0;
            total[l] = 0.0;
        }
        // The probability of a genotype that is not alone: 2 pa pb, or pa pb
        // of a genotype of twice the same haplotype, without inbreeding.
        const auto other = [f](const EmGenotype& g) {
            const double factor = g.first == g.second ? 1.0 : 2.0;
            return factor * f[g.first] * f[g.second];
        };
        const auto other_inbred = [this, f, F](const EmGenotype& g) {
            return genotype_probability(g, f, F);
        };
        if (nb_alone == 0) {
            // Each phenotype's genotypes lie in list order: their
            // probabilities are taken and summed side by side.
            const EmGenotype* g[kLanes];
            double* out[kLanes];
            for (std::size_t l = 0; l < kLanes; ++l) {
                const std::size_t from =
                    others_from_[by_size_[start + l < end ? start + l : start]];
                g[l] = genotypes_.data() + from;
                out[l] = p + from;
            }
            if (inbreeding_) {
                take_lanes(g, out, total, size, other_inbred);
            } else {
                take_lanes(g, out, total, size, other);
            }
        } else {
            // The alone genotypes: 2 (1 - F) pa pb (2 pa pb without
            // inbreeding); the others; then the sums in list order.
            if (!alone_ahead_) {
                alone_probabilities(f + (folded_current_ ? alone_from : 2 * alone_from),
                                    folded_current_, nb_alone, inbreeding_ ? 2.0 * (1.0 - F) : 2.0,
                                    p + alone_from);
            }
            for (std::size_t t = start; t < end; ++t) {
                const std::size_t i = by_size_[t];
                const std::size_t from = others_from_[i];
                const std::size_t to = from + s_.phenotypes[i].size - alone_[i];
                const EmGenotype* g = genotypes_.data();
                for (std::size_t k = from; k < to; ++k) {
                    p[k] = inbreeding_ ? other_inbred(g[k]) : other(g[k]);
                }
            }
            const std::uint32_t* at[kLanes];
            for (std::size_t l = 0; l < kLanes; ++l) {
                at[l] = in_order_.data() +
                        s_.phenotypes[by_size_[start + l < end ? start + l : start]].first;
            }
            const auto read = [p](std::uint32_t k) { return p[k]; };
            sum_lanes(at, total, size, read);
        }
        for (std::size_t l = 0; start + l < end; ++l) {
            s_.phenotypes[by_size_[start + l]].proba = total[l];
        }
    }

    // Lane l adds probability(g[l][k]) for k from 0 to size[l] - 1, written
    // to out[l][k], to total[l]; the sizes decrease.
    template <class Probability>
    static void take_lanes(const EmGenotype* const* g, double* const* out, double* total,
                           const std::size_t* size, Probability probability) {
        std::size_t k = 0;
        const auto lanes = [&](auto m, std::size_t end) {
            for (; k < end; ++k) {
                for (std::size_t l = 0; l < decltype(m)::value; ++l) {
                    const double q = probability(g[l][k]);
                    out[l][k] = q;
                    total[l] += q;
                }
            }
        };
        lanes(std::integral_constant<std::size_t, 4>{}, size[3]);
        lanes(std::integral_constant<std::size_t, 3>{}, size[2]);
        lanes(std::integral_constant<std::size_t, 2>{}, size[1]);
        lanes(std::integral_constant<std::size_t, 1>{}, size[0]);
    }

    // Lane l adds read(at[l][k]) for k from 0 to size[l] - 1 to total[l];
    // the sizes decrease.
    template <class Read>
    static void sum_lanes(const std::uint32_t* const* at, double* total, const std::size_t* size,
                          Read read) {
        std::size_t k = 0;
        const auto lanes = [&](auto m, std::size_t end) {
            for (; k < end; ++k) {
                for (std::size_t l = 0; l < decltype(m)::value; ++l) {
                    total[l] += read(at[l][k]);
                }
            }
        };
        lanes(std::integral_constant<std::size_t, 4>{}, size[3]);
        lanes(std::integral_constant<std::size_t, 3>{}, size[2]);
        lanes(std::integral_constant<std::size_t, 2>{}, size[1]);
        lanes(std::integral_constant<std::size_t, 1>{}, size[0]);
    }

    // The frequencies and identical-by-descent counts to the database's
    // haplotypes; each phenotype's probability, and the probabilities of its
    // genotypes under the frequencies f (when given) and F, to the phenotype
    // database (the genotypes of a homozygous phenotype after its first, and
    // without f every genotype, get 0).
    void write_back_with(const std::vector<double>* f, double F) {
        for (std::size_t k = 0; k < current_.size(); ++k) {
            TPopHaplotype* h = s_.haplotypes[list_position_[k]];
            h->set_freq(current_[k]);
            h->set_old_freq(current_[k]);
            if (inbreeding_) {
                h->set_ibd_freq(ibd_[k]);
            }
        }
        // The genotypes' probabilities in list order, in the room of proba_.
        double* p_genotype = proba_.data();
        alone_ahead_ = false;
        for (EmPhenotype& ph : s_.phenotypes) {
            const std::uint32_t* at = in_order_.data() + ph.first;
            std::fill(p_genotype, p_genotype + ph.size, 0.0);
            if (f != nullptr && ph.homozygote) {
                const double p = (*f)[genotypes_[at[0]].second_haplotype()];
                p_genotype[0] = inbreeding_ ? (1.0 - F) * p * p + F * p : p * p;
                ph.proba = p_genotype[0];
            } else if (f != nullptr) {
                double total = 0.0;
                for (std::size_t k = 0; k < ph.size; ++k) {
                    p_genotype[k] = genotype_probability(genotypes_[at[k]], f->data(), F);
                    total += p_genotype[k];
                }
                ph.proba = total;
            }
            ph.source->set_phen_proba(ph.proba);
            for (std::size_t k = 0; k < ph.size; ++k) {
                ph.source->genotype(static_cast<int>(k))->set_freq(p_genotype[k]);
            }
        }
    }

    std::size_t first_haplotype(std::size_t phenotype) const {
        return genotypes_[in_order_[s_.phenotypes[phenotype].first]].first_haplotype();
    }

    EmSample& s_;
    bool inbreeding_;
    std::vector<double> current_;
    // The new frequencies; after an iteration, the frequencies it read (what
    // a stop writes back). A random start and freq_in_list_order() use it as
    // room for frequencies in list order until the next iteration.
    std::vector<double> next_;
    std::vector<double> ibd_;
    // The heterozygous phenotypes in the order in which an iteration takes
    // them (largest first).
    std::vector<std::uint32_t> by_size_;
    // The genotypes laid out for the iterations, by the positions of their
    // haplotypes; per genotype of the list, its position there.
    std::vector<EmGenotype> genotypes_;
    std::vector<std::uint32_t> in_order_;
    // Per phenotype: its alone genotypes, the position of the first, and
    // the position of its first other genotype.
    std::vector<std::size_t> alone_;
    std::vector<std::size_t> alone_from_;
    std::vector<std::size_t> others_from_;
    std::size_t first_summed_ = 0;             // the summed haplotypes from this position on
    std::vector<std::uint32_t> list_position_; // per position here, the list position
    std::vector<double> proba_;                // per genotype, its probability
    // The alone genotypes' probabilities under the current frequencies are
    // in proba_ (taken with the frequencies, without inbreeding).
    bool alone_ahead_ = false;
    // The two haplotypes of an alone genotype take the same new frequency:
    // after an iteration it is kept once (folded), for alone genotype j at
    // position j, in the new frequencies. Whether the current ones and the
    // frequencies the last iteration read (in next_) are so kept.
    bool folded_current_ = false;
    bool folded_next_ = false;
    double last_f_ = 0.0;      // the F of the last iteration
    bool iterated_ = false;    // an iteration has run
    std::vector<double> best_; // the best frequencies kept, folded or not
    bool best_folded_ = false;
    bool best_kept_ = false;
};

// What both estimators prepare before their starts: the genotypes, the
// working sample, and how F is taken.
struct EmSetup {
    EmSample sample;
    bool with_inbreeding = false;
    bool estimate_f = false;
    double fixed_f = 0.0; // the coefficient passed with the switch on, else 0

    // A start's F: u / 3 from one more draw when estimated, else the fixed one.
    double start_f() const {
        if (!estimate_f) {
            return fixed_f;
        }
        long cell = 1;
        return ran3(&cell) / kStartInbreedingDivisor;
    }
};

EmSetup prepare(const Population& pop, TPhenDB& phen, TPopHaploDB& haplo, settings& run,
                TPopHaploDB* reference, int* reference_loci, const int& compaction,
                const int& inbreeding, const double& coefficient, const char* place) {
    prepare_plain_em(phen, haplo, run, pop.sample_alleles, pop.recessive, compaction,
                     pop.sample_profile.MissingData, reference, reference_loci);
    EmSetup setup;
    setup.sample = make_sample(pop, phen, haplo, place);
    setup.with_inbreeding = inbreeding != 0;
    setup.estimate_f = setup.with_inbreeding && coefficient == 0.0;
    setup.fixed_f = setup.with_inbreeding ? coefficient : 0.0;
    return setup;
}

// The best start so far (strictly greater log-likelihoods only, so equal
// ones keep the earlier start) and the distinct maxima of all starts.
class BestStart {
  public:
    explicit BestStart(double fixed_f) : f_(fixed_f) {}

    // Records a start's log-likelihood and F; true when it is the new best. A
    // start that left a phenotype of probability 0 found no maximum.
    bool record(double l, double F) {
        if (!ln_likelihood_found(l)) {
            return false;
        }
        add_maximum(l);
        if (!(l > ln_l_)) {
            return false;
        }
        ln_l_ = l;
        f_ = F;
        found_ = true;
        return true;
    }
    double ln_likelihood() const { return ln_l_; }
    double f() const { return f_; }
    bool found() const { return found_; }
    int nb_maxima() const { return static_cast<int>(maxima_.size()); }

    // After the last start: without a best start a WARNING says why, and F is
    // the fixed one (0 when it was to be estimated).
    void finish(const EmSetup& setup, int nb_starts, const char* place) {
        if (found_) {
            return;
        }
        const char* why = setup.sample.phenotypes.empty()
                              ? "no phenotype with a compatible genotype"
                          : nb_starts <= 0 ? "no random start"
                                           : "every start left a phenotype of probability 0";
        E.report(WARNING, place, MessageCode::NUMERICAL_ERROR,
                 my_string("no estimate of the haplotype frequencies was found: ") + why);
        f_ = setup.fixed_f;
    }

  private:
    // Appends l unless a maximum lies within kSameMaximum of it.
    void add_maximum(double l) {
        for (const double m : maxima_) {
            if (std::fabs(m - l) < kSameMaximum) {
                return;
            }
        }
        maxima_.push_back(l);
    }

    double ln_l_ = IMPOSSIBLE_LN_LIKELIHOOD;
    double f_;
    bool found_ = false;
    std::vector<double> maxima_;
};

// What the Hardy-Weinberg-disequilibrium form changes in the estimator: F is
// solved by secant steps in every iteration (and may turn negative), the
// progress grows by e to the number of loci per start, and the coefficient
// argument is never written back.
struct LdVariant {
    bool hardy_weinberg_disequilibrium = false;
    double work_per_start = kWorkPerStart;
};

// The observed homozygous individuals per haplotype of the working list: the
// database's homozygote counts are reset, then each homozygous phenotype adds
// its count (rounded toward zero) to its haplotype. Returns their sum.
double count_homozygotes(const EmSample& s, const EmIterations& em, TPopHaploDB& haplo,
                         std::vector<double>& homozygotes) {
    haplo.reset_homo_count();
    homozygotes.assign(s.haplotypes.size(), 0.0);
    double total = 0.0;
    for (const std::size_t i : s.homozygotes) {
        const EmPhenotype& ph = s.phenotypes[i];
        const std::size_t h = em.homozygote_haplotype(i);
        const int n = static_cast<int>(ph.count);
        // Summed, so that a phenotype listed more than once (one entry per
        // individual) counts all its individuals.
        homozygotes[h] += n;
        s.haplotypes[h]->set_homo_freq(static_cast<int>(homozygotes[h]));
        total += n;
    }
    return total;
}

// The smallest of the frequencies (1 for an empty list).
double smallest_frequency(const std::vector<double>& freq) {
    return freq.empty() ? 1.0 : *std::min_element(freq.begin(), freq.end());
}

// The multi-start estimate on prepared lists, shared by the estimator and its
// Hardy-Weinberg-disequilibrium form.
double estimate_ld(TPhenDB& phen, TPopHaploDB& haplo, settings& run, int& nb_maxima, EmSetup& setup,
                   const LdVariant& variant, double& coefficient, int const& nb_starts,
                   int const& max_iterations, double const& epsilon, const char* place) {
    EmSample& s = setup.sample;
    EmIterations em(s, setup.with_inbreeding);
    BestStart best(setup.fixed_f);
    std::vector<double> homozygotes;
    try {
        if (variant.hardy_weinberg_disequilibrium) {
            // F is estimated only when some individual is homozygous.
            if (count_homozygotes(s, em, haplo, homozygotes) == 0.0) {
                setup.estimate_f = false;
            }
        }
        // Without a phenotype that takes part there is nothing to estimate
        // (the work of the starts is counted done).
        int starts = nb_starts;
        if (s.phenotypes.empty()) {
            starts = 0;
            run.set_work_done(run.work_done() + variant.work_per_start * std::max(nb_starts, 0));
        }
        for (int start = 1; start <= starts; ++start) {
            // The database's haplotypes get their frequencies when the
            // estimate is written back.
            double p_min = em.random_start(kStartWeightFactor);
            double F = setup.start_f();
            double S = 0.0;
            // Only the secant steps of F read the smallest frequency.
            const bool secant = setup.with_inbreeding && variant.hardy_weinberg_disequilibrium;
            for (int iteration = 0; iteration < max_iterations; ++iteration) {
                if (setup.with_inbreeding) {
                    if (secant && setup.estimate_f) {
                        const std::vector<double>& freq = em.freq_in_list_order();
                        F = solve_inbreeding_by_secant(
                            [&](double f) { return homozygote_sum(homozygotes, freq, f); },
                            s.individuals, F, p_min);
                    }
                    S = em.ibd_step(F);
                    if (setup.estimate_f) {
                        F = S / s.individuals;
                    }
                }
                const bool converged = em.iterate(F, S, epsilon);
                if (secant) {
                    p_min = smallest_frequency(em.freq());
                }
                if (converged) {
                    break;
                }
            }
            const double L = ln_likelihood_of(s.phenotypes);
            phen.set_ln_likelihood(L);
            if (best.record(L, F)) {
                em.keep_best();
            }
            phen.set_inbreeding_coeff(best.f());
            run.set_work_done(run.work_done() + variant.work_per_start);
            run.print_message();
            if (run.is_stop() != 0) {
                em.write_back_after_stop();
                return STOPPED_ESTIMATION;
            }
        }
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }

    best.finish(setup, nb_starts, place);
    nb_maxima = best.nb_maxima();
    if (best.found() && setup.estimate_f) {
        coefficient = best.f();
    }
    // One more E-step, without a draw, so that the genotype probabilities
    // (and identical-by-descent counts) are those of the returned
    // frequencies (0 without an estimate) and F.
    em.restore_best();
    if (setup.with_inbreeding) {
        (void)em.ibd_step(best.f());
    }
    em.write_back(best.f());
    phen.set_ln_likelihood(best.ln_likelihood());
    phen.set_inbreeding_coeff(best.f());
    return best.ln_likelihood();
}

// The stop check, the preparation and the multi-start estimate of either
// form; the Hardy-Weinberg-disequilibrium form never writes the coefficient
// back and counts e to the number of loci per start.
double prepare_and_estimate_ld(const Population& pop, TPhenDB& phen, TPopHaploDB& haplo,
                               settings& run, int& nb_maxima, int const& inbreeding,
                               double& coefficient, TPopHaploDB* reference, int* reference_loci,
                               int const& compaction, int const& nb_starts,
                               int const& max_iterations, double const& epsilon,
                               bool hardy_weinberg_disequilibrium, const char* place) {
    if (run.is_stop() != 0) {
        return STOPPED_ESTIMATION;
    }
    EmSetup setup = prepare(pop, phen, haplo, run, reference, reference_loci, compaction,
                            inbreeding, coefficient, place);
    LdVariant variant;
    double unchanged = coefficient;
    if (hardy_weinberg_disequilibrium) {
        variant.hardy_weinberg_disequilibrium = true;
        variant.work_per_start =
            std::exp(static_cast<double>(haplo.nb_haplotypes() > 0 ? haplo[0]->nb_loci() : 0));
    }
    return estimate_ld(phen, haplo, run, nb_maxima, setup, variant,
                       hardy_weinberg_disequilibrium ? unchanged : coefficient, nb_starts,
                       max_iterations, epsilon, place);
}

} // namespace

double Population::calc_ML_hapl_freq_hill95_LD(TPhenDB& phen, TPopHaploDB& haplo, settings& run,
                                               int& nb_maxima, int const& inbreeding,
                                               double& coefficient, TPopHaploDB* reference,
                                               int* reference_loci, int const& compaction,
                                               int const& nb_starts, int const& max_iterations,
                                               double const& epsilon) {
    return prepare_and_estimate_ld(*this, phen, haplo, run, nb_maxima, inbreeding, coefficient,
                                   reference, reference_loci, compaction, nb_starts, max_iterations,
                                   epsilon, false, kLdPlace);
}

double Population::calc_ML_hapl_freq_HWD_LD(TPhenDB& phen, TPopHaploDB& haplo, settings& run,
                                            int& nb_maxima, int const& inbreeding,
                                            double& coefficient, int const& compaction,
                                            int const& nb_starts, int const& max_iterations,
                                            double const& epsilon) {
    return prepare_and_estimate_ld(*this, phen, haplo, run, nb_maxima, inbreeding, coefficient,
                                   nullptr, nullptr, compaction, nb_starts, max_iterations, epsilon,
                                   true, kHwdPlace);
}

double Population::calc_ML_hapl_freq_HWD_LE(TPhenDB& phen, TPopHaploDB& haplo, settings& run,
                                            int& nb_maxima, int const& inbreeding,
                                            double& coefficient, int const& compaction,
                                            int const& nb_starts, int const& max_iterations,
                                            double const& epsilon) {
    return calc_ML_hapl_freq_hill95_LE(phen, haplo, run, nb_maxima, inbreeding, coefficient,
                                       nullptr, nullptr, compaction, nb_starts, max_iterations,
                                       epsilon);
}

double Population::calc_ML_hapl_freq_hill95_LE(TPhenDB& phen, TPopHaploDB& haplo, settings& run,
                                               int& nb_maxima, int const& inbreeding,
                                               double& coefficient, TPopHaploDB* reference,
                                               int* reference_loci, int const& compaction,
                                               int const& nb_starts, int const& max_iterations,
                                               double const& epsilon) {
    if (run.is_stop() != 0) {
        return STOPPED_ESTIMATION;
    }
    const EmSetup setup = prepare(*this, phen, haplo, run, reference, reference_loci, compaction,
                                  inbreeding, coefficient, kLePlace);
    const EmSample& s = setup.sample;
    TAlleleDB& alleles = *sample_alleles;

    // Each allele's observed copies, from the two haplotypes of each
    // phenotype's first genotype.
    alleles.create_pop_freq_vector(2);
    for (const EmPhenotype& ph : s.phenotypes) {
        const EmGenotype& g0 = s.genotypes[ph.first];
        for (const std::size_t h : {g0.first_haplotype(), g0.second_haplotype()}) {
            const TPopHaplotype* haplotype = s.haplotypes[h];
            for (int l = 0; l < haplotype->nb_loci(); ++l) {
                (*haplotype)[l]->pop_freq(0) += ph.count;
            }
        }
    }
    // The product of the expected frequencies of a haplotype's alleles.
    auto product = [](const TPopHaplotype* h) {
        double p = 1.0;
        for (int l = 0; l < h->nb_loci(); ++l) {
            p *= (*h)[l]->exp_freq();
        }
        return p;
    };

    std::vector<EmPhenotype> phenotypes = s.phenotypes;
    std::vector<double> best_freq(s.haplotypes.size(), 0.0);
    BestStart best(setup.fixed_f);
    const int starts = s.phenotypes.empty() ? 0 : nb_starts;
    for (int start = 1; start <= starts; ++start) {
        (void)alleles.assign_rand_exp_freq();
        double F = setup.start_f();
        for (int iteration = 0; iteration < max_iterations; ++iteration) {
            double S = 0.0;
            if (setup.with_inbreeding) {
                for (const std::size_t i : s.homozygotes) {
                    const EmPhenotype& ph = phenotypes[i];
                    const TPopHaplotype* h = s.haplotypes[s.genotypes[ph.first].first_haplotype()];
                    const double d = ph.count * F / ((1.0 - F) * product(h) + F);
                    for (int l = 0; l < h->nb_loci(); ++l) {
                        (*h)[l]->add_ibd_sum(d);
                    }
                    S += d;
                }
                if (setup.estimate_f) {
                    F = S / s.individuals;
                }
            }
            if (alleles.update_all_freq_with_inbreeding(s.gene_copies - S) < epsilon) {
                break;
            }
        }
        haplo.comp_link_equil_hapl_freq();
        // A phenotype's probability from its first genotype only.
        for (EmPhenotype& ph : phenotypes) {
            const EmGenotype& g0 = s.genotypes[ph.first];
            const TPopHaplotype* a = s.haplotypes[g0.first_haplotype()];
            const TPopHaplotype* b = s.haplotypes[g0.second_haplotype()];
            if (ph.homozygote) {
                const double P = product(a);
                ph.proba = (1.0 - F) * P * P + F * P;
            } else {
                double P = 1.0;
                for (int l = 0; l < a->nb_loci(); ++l) {
                    P *= (*a)[l]->exp_freq() * (*b)[l]->exp_freq();
                    if ((*a)[l] != (*b)[l]) {
                        P *= 2.0;
                    }
                }
                ph.proba = (1.0 - F) * P;
            }
            ph.source->set_phen_proba(ph.proba);
        }
        if (best.record(ln_likelihood_of(phenotypes), F)) {
            for (std::size_t k = 0; k < best_freq.size(); ++k) {
                best_freq[k] = s.haplotypes[k]->freq();
            }
        }
    }
    alleles.flush_pop_freq_vector();

    best.finish(setup, nb_starts, kLePlace);
    nb_maxima = best.nb_maxima();
    for (std::size_t k = 0; k < best_freq.size(); ++k) {
        s.haplotypes[k]->set_freq(best_freq[k]);
    }
    phen.set_ln_likelihood(best.ln_likelihood());
    phen.set_inbreeding_coeff(best.f());
    return best.ln_likelihood();
}
