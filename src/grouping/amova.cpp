#include "grouping/amova.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "grouping/driver_assert.h"
#include "grouping/frontier.h"

namespace grouping {

namespace {

// A single-precision float holds 24 significant bits.
constexpr int FLOAT_SIGNIFICANT_BITS = 24;
// Sums of multiples of a unit below 2^50 units stay exact in double
// precision (53 bits), with room for the few terms of an update.
constexpr int EXACT_SUM_BITS = 50;

// A result that no comparison could order is taken as 0.
double comparable(double fct) {
    return std::isfinite(fct) ? fct : 0.0;
}

} // namespace

// The common part of both hierarchies over the grouping last taken.
struct AmovaEvaluation {
    double A = 0.0; // sum over groups of S_g / N_g
    double W = 0.0; // sum over the grouped populations of SSDWP_i / n_i
    double R = 0.0; // sum over groups of Q_g / N_g
    double U = 0.0; // sum over groups of Q_g
    double V = 0.0; // sum over groups of N_g squared

    explicit AmovaEvaluation(TAmova& a) {
        a.know_sums();
        for (int g = 0; g < a.K_; ++g) {
            double squares = 0.0;
            const int end = a.first_[static_cast<size_t>(g) + 1];
            for (int m = a.first_[static_cast<size_t>(g)]; m < end; ++m) {
                const int i = a.members_[static_cast<size_t>(m)];
                const double n_i = a.copies_[static_cast<size_t>(i)];
                squares += n_i * n_i;
                W += a.ssdwp_[static_cast<size_t>(i)] / n_i;
            }
            const double ssd = a.group_sum(g);
            const double n_g = a.group_copies_[static_cast<size_t>(g)];
            a.group_squares_[static_cast<size_t>(g)] = squares;
            A += ssd / n_g;
            R += squares / n_g;
            U += squares;
            V += n_g * n_g;
        }
    }

    // The sum over groups and over their members i of n_i squared times
    // (2M - N_g) / (2M N_g), with 2M in place of N.
    static double squaresOutsideGroups(const TAmova& a, double two_m) {
        double sum = 0.0;
        for (int g = 0; g < a.K_; ++g) {
            const double n_g = a.group_copies_[static_cast<size_t>(g)];
            sum += a.group_squares_[static_cast<size_t>(g)] * (two_m - n_g) / (two_m * n_g);
        }
        return sum;
    }
};

void TAmova::set_dimensions(int populations, int groups) {
    GROUPING_ASSERT(populations >= 0 && groups >= 0, "negative number of populations or groups");
    P_ = populations;
    K_ = groups;
    members_.assign(static_cast<size_t>(P_), 0);
    first_.assign(static_cast<size_t>(K_) + 1, 0);
    copies_.assign(static_cast<size_t>(P_), 0.0);
    ssdwp_.assign(static_cast<size_t>(P_), 0.0);
    group_copies_.assign(static_cast<size_t>(K_), 0.0);
    group_squares_.assign(static_cast<size_t>(K_), 0.0);
    sums_known_ = false;
}

double TAmova::take_grouping(const Sample& populations) {
    GROUPING_ASSERT(populations.size() == P_, "grouping of another number of populations");
    // Counting sort of the population indices by group, keeping population
    // order within each group.
    std::fill(first_.begin(), first_.end(), 0);
    std::fill(group_copies_.begin(), group_copies_.end(), 0.0);
    double n = 0.0;
    for (int i = 0; i < P_; ++i) {
        const TPopulation& p = populations[i];
        const int g = p.group_index();
        GROUPING_ASSERT(g >= 0 && g < K_, "population in no group of the grouping evaluated");
        ++first_[static_cast<size_t>(g) + 1];
        copies_[static_cast<size_t>(i)] = p.gene_copies();
        ssdwp_[static_cast<size_t>(i)] = p.ssdwp();
        group_copies_[static_cast<size_t>(g)] += p.gene_copies();
        n += p.gene_copies();
    }
    for (int g = 0; g < K_; ++g) {
        GROUPING_ASSERT(first_[static_cast<size_t>(g) + 1] > 0,
                        "empty group in the grouping evaluated");
        first_[static_cast<size_t>(g) + 1] += first_[static_cast<size_t>(g)];
    }
    // first_[g + 1] is the end of group g; filling from the back moves it to
    // the group's start.
    for (int i = P_ - 1; i >= 0; --i) {
        const size_t g = static_cast<size_t>(populations[i].group_index());
        members_[static_cast<size_t>(--first_[g + 1])] = i;
    }
    for (size_t g = 0; g < static_cast<size_t>(K_); ++g) {
        first_[g] = first_[g + 1];
    }
    first_[static_cast<size_t>(K_)] = P_;
    return n;
}

void computeTotalSSD(TAmova& amova) {
    amova.TotalSSD_ = amova.SSDP_.sum();
}

void TAmova::know_sums() {
    if (sums_known_) {
        return;
    }
    computeTotalSSD(*this);
    // The unit: the smallest of the largest powers of 2 that divide the
    // nonzero elements (a float holds 24 significant bits).
    double unit = 0.0;
    double bound = 0.0;
    bool finite = true;
    const int n = SSDP_.dimension();
    for (int i = 0; i < n && finite; ++i) {
        for (int j = 0; j <= i; ++j) {
            const double t = SSDP_(i, j);
            if (!std::isfinite(t)) {
                finite = false;
                break;
            }
            if (t != 0.0) {
                // t = m 2^(e - 24) with m a whole number of 24 bits: its
                // lowest bit set gives the largest power of 2 dividing t.
                int exponent = 0;
                const double fraction = std::frexp(std::fabs(t), &exponent);
                const auto m =
                    static_cast<std::uint32_t>(std::ldexp(fraction, FLOAT_SIGNIFICANT_BITS));
                const double place =
                    std::ldexp(1.0, exponent - FLOAT_SIGNIFICANT_BITS + std::countr_zero(m));
                unit = unit == 0.0 ? place : std::min(unit, place);
                bound += std::fabs(t);
            }
        }
    }
    exact_sums_ = finite && (unit == 0.0 || bound < std::ldexp(unit, EXACT_SUM_BITS));
    known_members_.assign(static_cast<size_t>(K_), std::vector<int>());
    known_sum_.assign(static_cast<size_t>(K_), 0.0);
    sums_known_ = true;
}

double TAmova::pair_sum(const int* first, const int* last) const {
    double ssd = 0.0;
    for (const int* a = first; a != last; ++a) {
        for (const int* b = a; b != last; ++b) {
            ssd += SSDP_(*a, *b);
        }
    }
    return ssd;
}

double TAmova::group_sum(int g) {
    const auto begin = members_.begin() + first_[static_cast<size_t>(g)];
    const auto end = members_.begin() + first_[static_cast<size_t>(g) + 1];
    std::vector<int>& known = known_members_[static_cast<size_t>(g)];
    double& sum = known_sum_[static_cast<size_t>(g)];
    // Groups are never empty, so an empty list is one never summed.
    const bool had_sum = !known.empty();
    if (had_sum && std::equal(begin, end, known.begin(), known.end())) {
        return sum;
    }
    if (had_sum && exact_sums_) {
        // Both lists are in population order. With I the members that
        // stayed, L those that left and C those that came, and S(X), B(X, Y)
        // the sums within X and between X and Y:
        //   S(old) = S(I) + S(L) + B(I, L),  S(new) = S(I) + S(C) + B(I, C).
        stayed_.clear();
        left_.clear();
        came_.clear();
        std::set_intersection(known.begin(), known.end(), begin, end, std::back_inserter(stayed_));
        std::set_difference(known.begin(), known.end(), begin, end, std::back_inserter(left_));
        std::set_difference(begin, end, known.begin(), known.end(), std::back_inserter(came_));
        const auto within = [this](const std::vector<int>& x) {
            return pair_sum(x.data(), x.data() + x.size());
        };
        const auto between = [this](const std::vector<int>& x, const std::vector<int>& y) {
            double s = 0.0;
            for (const int i : x) {
                for (const int j : y) {
                    s += SSDP_(i, j);
                }
            }
            return s;
        };
        sum =
            sum - within(left_) - between(stayed_, left_) + within(came_) + between(stayed_, came_);
    } else {
        sum = pair_sum(members_.data() + first_[static_cast<size_t>(g)],
                       members_.data() + first_[static_cast<size_t>(g) + 1]);
    }
    known.assign(begin, end);
    return sum;
}

double computeFCTThreeLevels(TAmova& amova, int K, int P, int N) {
    const AmovaEvaluation e(amova);
    const double n_total = N;
    const double ssd_ag = amova.total_ssd() / n_total - e.A;
    const double ssd_ap = e.A - e.W;
    const double ssd_wp = e.W;

    const double df_ag = K - 1;
    const double df_ap = P - K;
    const double df_wp = N - P;
    const double ms_ag = ssd_ag / df_ag;
    const double ms_ap = ssd_ap / df_ap;
    const double ms_wp = ssd_wp / df_wp;

    const double n = (n_total - e.R) / df_ap;
    const double n1 = (e.R - e.U / n_total) / df_ag;
    const double n2 = (n_total - e.V / n_total) / df_ag;

    const double sigma_wp = ms_wp;
    const double sigma_ap = (ms_ap - ms_wp) / n;
    const double sigma_ag = (ms_ag - ms_wp - n1 * sigma_ap) / n2;
    const double sigma_t = sigma_ag + sigma_ap + sigma_wp;
    return comparable(std::fabs(sigma_t) > 0.0 ? sigma_ag / sigma_t : 0.0);
}

double computeFCTWithIndividuals(TAmova& amova, int K, int P, int N, int M) {
    const AmovaEvaluation e(amova);
    const double two_m = 2.0 * M;
    const double ssd_ag = amova.total_ssd() / N - e.A;
    const double ssd_ap = e.A - e.W;
    const double ssd_ai = e.W - amova.ssdwi();
    const double ssd_wi = amova.ssdwi();

    const double ms_ag = ssd_ag * (1.0 / (K - 1));
    const double ms_ap = ssd_ap * (1.0 / (P - K));
    const double ms_ai = ssd_ai * (1.0 / (M - P));
    const double ms_wi = ssd_wi * (1.0 / M);

    const double df_ag = K - 1;
    const double n = (two_m - e.R) / (P - K);
    const double n1 = e.squaresOutsideGroups(amova, two_m) / df_ag;
    const double n2 = (two_m - e.V / two_m) / df_ag;

    const double sigma_wi = ms_wi;
    const double sigma_ai = (ms_ai - ms_wi) * 0.5;
    const double sigma_ap = (ms_ap - ms_ai) / n;
    const double sigma_ag = (ms_ag - ms_ai - n1 * sigma_ap) / n2;
    const double sigma_t = sigma_ag + sigma_ap + sigma_ai + sigma_wi;
    if (sigma_t == 0.0 || std::isnan(sigma_t)) {
        return 0.0;
    }
    return comparable(sigma_ag / sigma_t);
}

double computeFCT(TFrontier& frontier) {
    TAmova& amova = frontier.amova();
    const double n = amova.take_grouping(frontier.populations());
    const int N = static_cast<int>(n);
    if (frontier.individual_level() != 0) {
        return computeFCTWithIndividuals(amova, amova.groups(), amova.populations(), N,
                                         static_cast<int>(n * 0.5));
    }
    return computeFCTThreeLevels(amova, amova.groups(), amova.populations(), N);
}

} // namespace grouping
