// A pair of samples in its own numbering, for the permutation tests of the
// pairwise distances (amova_cases.cpp).
//
// Exact sums. With counts f and distances d that are whole numbers, every
// product and partial sum of the populations' sums is a whole number or a
// half (0.5 (f - 1) d(h, h)); below 2^52 a double holds each exactly, so
// every order of the additions gives the same value, the exact one. The
// pair's sums then follow from sample a alone. Write W(x) for the sum within
// a set of gene copies with counts x, M for the distances, p for the counts
// of the whole pair, a and b = p - a for the two samples:
//   W(x) = x'Mx / 2 - sum_h x_h M_hh / 2,
//   W(b) = W(p) - (Mp)'a + W(a) + sum_h a_h M_hh,
//   between = W(p) - W(a) - W(b),
// where W(p) and Mp are fixed for the pair. W(a) is summed over the pairs
// of sample a's gene copies when they are few, else from its counts. Every
// term is bounded by N^2 times the largest distance; the pair takes this way
// only when that bound times 4 stays below 2^52.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "amova/amova_pairwise.h"
#include "datamodel/dmat.h"
#include "population/haplotype_sums.h"
#include "runenv/settings.h"

namespace {

// A sample of at most so many gene copies has its sum taken over the pairs
// of its copies rather than from its haplotype counts.
constexpr int kFewCopies = 32;
// 2^50: a bound on N^2 times the largest distance that keeps every sum of
// the exact way, with its few terms, below 2^52.
constexpr double kExactBound = 1125899906842624.0;

} // namespace

bool PairArrangement::take(const std::vector<int>& copies, int whole_a, int whole_b, int whole_n,
                           const DistMat& dm, const settings* run) {
    run_ = run;
    const auto n = static_cast<std::size_t>(whole_n);
    assert(n <= copies.size() && whole_a + whole_b <= whole_n && "the pair vector holds the pair");
    // The pair's haplotype numbers in increasing order, each once: marked
    // between the lowest and the highest, in time in proportion to the gene
    // copies and with the stop read among them.
    haplotypes_.clear();
    if (n > 0) {
        const auto [lowest, highest] =
            std::minmax_element(copies.begin(), copies.begin() + static_cast<long>(n));
        std::vector<char> met(static_cast<std::size_t>(static_cast<long>(*highest) - *lowest) + 1,
                              0);
        for (std::size_t c = 0; c < n; ++c) {
            if (run_is_stopped_at(run_, static_cast<long>(c) + 1)) {
                return false;
            }
            met[static_cast<std::size_t>(static_cast<long>(copies[c]) - *lowest)] = 1;
        }
        for (std::size_t h = 0; h < met.size(); ++h) {
            if (met[h] != 0) {
                haplotypes_.push_back(static_cast<int>(*lowest + static_cast<long>(h)));
            }
        }
    }
    k_ = static_cast<int>(haplotypes_.size());
    if (k_ > kLargestOwnMatrix) {
        return false;
    }
    whole_a_ = whole_a;
    whole_b_ = whole_b;
    const auto k = static_cast<std::size_t>(k_);
    // Room for the largest pair at the first: a larger pair after a smaller
    // one never holds the old copy and a new one twice as large at once.
    local_.reserve(copies.size());
    local_.resize(n);
    pair_count_.assign(k, 0.0);
    for (std::size_t c = 0; c < n; ++c) {
        if (run_is_stopped_at(run_, static_cast<long>(c) + 1)) {
            return false;
        }
        const auto at = std::lower_bound(haplotypes_.begin(), haplotypes_.end(), copies[c]);
        local_[c] = static_cast<int>(at - haplotypes_.begin());
        pair_count_[static_cast<std::size_t>(local_[c])] += 1.0;
    }
    distances_.resize(k * k);
    const int highest = k_ > 0 ? haplotypes_.back() : -1;
    bool whole = true;
    const double largest = with_distances(dm, highest, [this, k, &whole](const auto& d) {
        double most = 0.0;
        for (std::size_t r = 0; r < k; ++r) {
            for (std::size_t c = 0; c < k; ++c) {
                const double x = d(haplotypes_[r], haplotypes_[c]);
                distances_[r * k + c] = x;
                whole = whole && std::trunc(x) == x; // false for NaN too
                most = std::max(most, std::fabs(x));
            }
        }
        return most;
    });
    count_a_.assign(k, 0.0);
    count_b_.assign(k, 0.0);
    // One place more than the haplotypes: the branch-free listing of sample
    // a writes each copy's number at the next free place, which is the one
    // past the last when every haplotype has been met.
    present_a_.resize(k + 1);
    present_b_.resize(k);
    nb_present_a_ = 0;
    const double copies_n = static_cast<double>(whole_n);
    exact_ = whole_a + whole_b == whole_n && whole && copies_n * copies_n * largest < kExactBound;
    if (exact_) {
        const int nb = list_present(pair_count_.data(), k_, present_b_.data());
        pair_within_ = within_sum({present_b_.data(), nb, pair_count_.data()}, own_distances());
        pair_row_sums_.assign(k, 0.0);
        for (std::size_t r = 0; r < k; ++r) {
            for (std::size_t c = 0; c < k; ++c) {
                pair_row_sums_[r] += distances_[r * k + c] * pair_count_[c];
            }
        }
    }
    return true;
}

SquareDistances PairArrangement::own_distances() const {
    return {distances_.data(), k_};
}

PairSums PairArrangement::recount() {
    return exact_ ? exact_sums() : ordered_sums();
}

PairSums PairArrangement::ordered_sums() {
    std::fill(count_a_.begin(), count_a_.end(), 0.0);
    std::fill(count_b_.begin(), count_b_.end(), 0.0);
    const int* c = local_.data();
    // A stop read among the copies leaves the sums of what is counted: the
    // run ends.
    for (int x = 0; x < whole_a_ && !run_is_stopped_at(run_, x + 1L); ++x) {
        count_a_[static_cast<std::size_t>(c[x])] += 1.0;
    }
    for (int x = whole_a_; x < whole_a_ + whole_b_ && !run_is_stopped_at(run_, x + 1L); ++x) {
        count_b_[static_cast<std::size_t>(c[x])] += 1.0;
    }
    const HaplotypeCounts a{present_a_.data(), list_present(count_a_.data(), k_, present_a_.data()),
                            count_a_.data()};
    const HaplotypeCounts b{present_b_.data(), list_present(count_b_.data(), k_, present_b_.data()),
                            count_b_.data()};
    const SquareDistances d = own_distances();
    return {within_sum(a, d), within_sum(b, d), between_sum(a, b, d)};
}

PairSums PairArrangement::exact_sums() {
    const auto k = static_cast<std::size_t>(k_);
    const int* c = local_.data();
    double within_a = 0.0;
    double toward_pair = 0.0; // (Mp)'a
    double own = 0.0;         // sum_h a_h M_hh
    if (whole_a_ <= kFewCopies) {
        // Over the pairs of sample a's gene copies themselves: no counts.
        for (int x = 0; x < whole_a_; ++x) {
            const auto hx = static_cast<std::size_t>(c[x]);
            const double* row = distances_.data() + hx * k;
            double pairs = 0.0;
            for (int y = x + 1; y < whole_a_; ++y) {
                pairs += row[static_cast<std::size_t>(c[y])];
            }
            within_a += pairs;
            toward_pair += pair_row_sums_[hx];
            own += row[hx];
        }
        const double within_b = pair_within_ - toward_pair + within_a + own;
        return {within_a, within_b, pair_within_ - within_a - within_b};
    }
    // Sample a's counts, its haplotypes listed as met (the order does not
    // matter here); only the counts of the last arrangement are cleared.
    for (int i = 0; i < nb_present_a_; ++i) {
        count_a_[static_cast<std::size_t>(present_a_[static_cast<std::size_t>(i)])] = 0.0;
    }
    int m = 0;
    for (int x = 0; x < whole_a_; ++x) {
        if (run_is_stopped_at(run_, x + 1L)) {
            break; // the sums of what is counted: the run ends
        }
        // Without a branch: the number is written at the next free place,
        // which moves on only for a haplotype not met before.
        double& f = count_a_[static_cast<std::size_t>(c[x])];
        present_a_[static_cast<std::size_t>(m)] = c[x];
        m += f == 0.0 ? 1 : 0;
        f += 1.0;
    }
    nb_present_a_ = m;
    for (int j = 0; j < m; ++j) {
        const auto hj = static_cast<std::size_t>(present_a_[static_cast<std::size_t>(j)]);
        const double* row = distances_.data() + hj * k;
        double pairs = 0.0;
        for (int i = 0; i < j; ++i) {
            const auto hi = static_cast<std::size_t>(present_a_[static_cast<std::size_t>(i)]);
            pairs += count_a_[hi] * row[hi];
        }
        const double fj = count_a_[hj];
        within_a += fj * (0.5 * (fj - 1.0) * row[hj] + pairs);
        toward_pair += fj * pair_row_sums_[hj];
        own += fj * row[hj];
    }
    const double within_b = pair_within_ - toward_pair + within_a + own;
    return {within_a, within_b, pair_within_ - within_a - within_b};
}
