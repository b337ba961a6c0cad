#include "grouping/amova.h"

#include <algorithm>
#include <cmath>

#include "grouping/driver_assert.h"
#include "grouping/frontier.h"

namespace grouping {

namespace {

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
        computeTotalSSD(a);
        for (int g = 0; g < a.K_; ++g) {
            double squares = 0.0;
            double ssd = 0.0;
            const int end = a.first_[static_cast<size_t>(g) + 1];
            for (int m = a.first_[static_cast<size_t>(g)]; m < end; ++m) {
                const int i = a.members_[static_cast<size_t>(m)];
                const double n_i = a.copies_[static_cast<size_t>(i)];
                squares += n_i * n_i;
                ssd += a.SSDP_(i, i);
                for (int later = m + 1; later < end; ++later) {
                    ssd += a.SSDP_(i, a.members_[static_cast<size_t>(later)]);
                }
                W += a.ssdwp_[static_cast<size_t>(i)] / n_i;
            }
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
