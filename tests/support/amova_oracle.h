// Test support: the analysis of molecular variance worked out the way the
// 1992 AMOVA paper sets it up, independently of the engine's route. Every
// gene copy is listed one by one with its population and group; the sums of
// squared deviations are sums of distances over all pairs of gene copies
// (each pair once) divided by the number of gene copies of the unit that
// holds the pair; the n-coefficients are counted over the gene copies; the
// variance components solve the expected-mean-squares equations as a small
// linear system by elimination.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "support/amova_fixture.h"

// Populations of gene copies, by group.
using OracleGroups = std::vector<std::vector<GeneCopies>>;

struct OracleAmova {
    // Rows from the outermost source: with one group, among populations and
    // within populations; with several, among groups, among populations
    // within groups and within populations.
    std::vector<int> df;
    std::vector<double> ssd;
    std::vector<double> msd;
    std::vector<double> sigma; // Va, Vb (, Vc)
    double ssd_total = 0.0;
    double sigma_total = 0.0;
    std::vector<double> n; // n (, n', n'')
    double fst = 0.0;
    double fsc = 0.0;
    double fct = 0.0;
};

// Solves a x = b (a square, row-major) by Gaussian elimination with partial
// pivoting.
inline std::vector<double> solve_linear(std::vector<std::vector<double>> a, std::vector<double> b) {
    const size_t m = b.size();
    for (size_t c = 0; c < m; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r < m; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (size_t r = c + 1; r < m; ++r) {
            const double f = a[r][c] / a[c][c];
            for (size_t k = c; k < m; ++k) {
                a[r][k] -= f * a[c][k];
            }
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(m, 0.0);
    for (size_t i = m; i-- > 0;) {
        double s = b[i];
        for (size_t k = i + 1; k < m; ++k) {
            s -= a[i][k] * x[k];
        }
        x[i] = s / a[i][i];
    }
    return x;
}

inline OracleAmova oracle_amova(const OracleGroups& groups,
                                const std::function<double(int, int)>& d) {
    struct Copy {
        int haplotype;
        int population;
        int group;
    };
    std::vector<Copy> copies;
    std::vector<double> pop_size;
    std::vector<double> group_size;
    int population = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        group_size.push_back(0.0);
        for (const GeneCopies& pop : groups[g]) {
            for (const int h : pop) {
                copies.push_back({h, population, static_cast<int>(g)});
            }
            pop_size.push_back(static_cast<double>(pop.size()));
            group_size.back() += static_cast<double>(pop.size());
            ++population;
        }
    }
    const double n_total = static_cast<double>(copies.size());
    const int nb_pops = population;
    const int nb_groups = static_cast<int>(groups.size());

    // Sums over pairs of gene copies, each pair once, by the smallest unit
    // that holds both copies.
    double all_pairs = 0.0;
    double within_pops = 0.0;   // sum over populations of their pair sum / n_p
    double within_groups = 0.0; // sum over groups of their pair sum / N_g
    for (size_t i = 0; i < copies.size(); ++i) {
        for (size_t j = i + 1; j < copies.size(); ++j) {
            const double x = d(copies[i].haplotype, copies[j].haplotype);
            all_pairs += x;
            if (copies[i].population == copies[j].population) {
                within_pops += x / pop_size[static_cast<size_t>(copies[i].population)];
            }
            if (copies[i].group == copies[j].group) {
                within_groups += x / group_size[static_cast<size_t>(copies[i].group)];
            }
        }
    }
    OracleAmova r;
    r.ssd_total = all_pairs / n_total;

    // Counted over the gene copies: sum_p n_p^2 / N = sum_c n_p(c) / N, and
    // within groups sum_g sum_p n_p^2 / N_g = sum_c n_p(c) / N_g(c).
    double pops_over_total = 0.0;
    double pops_over_groups = 0.0;
    double groups_over_total = 0.0;
    for (const Copy& c : copies) {
        const double np = pop_size[static_cast<size_t>(c.population)];
        const double ng = group_size[static_cast<size_t>(c.group)];
        pops_over_total += np / n_total;
        pops_over_groups += np / ng;
        groups_over_total += ng / n_total;
    }

    if (nb_groups == 1) {
        r.df = {nb_pops - 1, static_cast<int>(n_total) - nb_pops};
        r.ssd = {r.ssd_total - within_pops, within_pops};
        r.n = {(n_total - pops_over_total) / r.df[0]};
        r.msd = {r.ssd[0] / r.df[0], r.ssd[1] / r.df[1]};
        // E(MS among) = n Va + Vb; E(MS within) = Vb.
        r.sigma = solve_linear({{r.n[0], 1.0}, {0.0, 1.0}}, r.msd);
        r.sigma_total = r.sigma[0] + r.sigma[1];
        r.fst = r.sigma[0] / r.sigma_total;
        return r;
    }
    r.df = {nb_groups - 1, nb_pops - nb_groups, static_cast<int>(n_total) - nb_pops};
    r.ssd = {r.ssd_total - within_groups, within_groups - within_pops, within_pops};
    r.n = {(n_total - pops_over_groups) / r.df[1], (pops_over_groups - pops_over_total) / r.df[0],
           (n_total - groups_over_total) / r.df[0]};
    r.msd = {r.ssd[0] / r.df[0], r.ssd[1] / r.df[1], r.ssd[2] / r.df[2]};
    // E(MS among groups) = n'' Va + n' Vb + Vc; E(MS among populations
    // within groups) = n Vb + Vc; E(MS within populations) = Vc.
    r.sigma = solve_linear({{r.n[2], r.n[1], 1.0}, {0.0, r.n[0], 1.0}, {0.0, 0.0, 1.0}}, r.msd);
    r.sigma_total = r.sigma[0] + r.sigma[1] + r.sigma[2];
    r.fst = (r.sigma[0] + r.sigma[1]) / r.sigma_total;
    r.fct = r.sigma[0] / r.sigma_total;
    r.fsc = r.sigma[1] / (r.sigma[1] + r.sigma[2]);
    return r;
}

// One population of individuals by the pairs of gene copies: SSD within
// individuals = sum of d over each individual's pair / 2, total = sum over
// all pairs / 2I; E(MS among) = 2 Va + Vb, E(MS within) = Vb.
struct IndividualsOracle {
    int df[2];
    double ssd[2];
    double sigma[2];
    double fis;
};

inline IndividualsOracle oracle_individuals(const GeneCopies& c,
                                            const std::function<double(int, int)>& d) {
    const int individuals = static_cast<int>(c.size() / 2);
    double within = 0.0;
    double all = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        for (size_t j = i + 1; j < c.size(); ++j) {
            all += d(c[i], c[j]);
            if (i / 2 == j / 2) {
                within += d(c[i], c[j]) / 2.0;
            }
        }
    }
    IndividualsOracle o{};
    o.df[0] = individuals - 1;
    o.df[1] = individuals;
    o.ssd[1] = within;
    o.ssd[0] = all / static_cast<double>(c.size()) - within;
    const std::vector<double> s =
        solve_linear({{2.0, 1.0}, {0.0, 1.0}}, {o.ssd[0] / o.df[0], o.ssd[1] / o.df[1]});
    o.sigma[0] = s[0];
    o.sigma[1] = s[1];
    o.fis = s[0] / (s[0] + s[1]);
    return o;
}

// Individuals in populations in groups: the sums of the three-level
// analysis over the gene copies, the within-individual sum from each
// individual's pair (consecutive copies 2k, 2k + 1), and the expected mean
// squares n'' Va + n' Vb + 2 Vc + Vd, n Vb + 2 Vc + Vd, 2 Vc + Vd and Vd.
struct GroupsOracle {
    int df[4];
    double ssd[4];
    double sigma[4];
    double fis, fsc, fct, fit;
};

inline GroupsOracle oracle_groups(const std::vector<std::vector<GeneCopies>>& groups,
                                  const std::function<double(int, int)>& d) {
    OracleGroups as_copies(groups.begin(), groups.end());
    const OracleAmova three = oracle_amova(as_copies, d); // n, n', n'' and the pair sums
    double within_ind = 0.0;
    int individuals = 0;
    int nb_pops = 0;
    for (const auto& g : groups) {
        for (const GeneCopies& p : g) {
            for (size_t c = 0; c + 1 < p.size(); c += 2) {
                within_ind += d(p[c], p[c + 1]) / 2.0;
            }
            individuals += static_cast<int>(p.size() / 2);
            ++nb_pops;
        }
    }
    GroupsOracle o{};
    const int nb_groups = static_cast<int>(groups.size());
    o.df[0] = nb_groups - 1;
    o.df[1] = nb_pops - nb_groups;
    o.df[2] = individuals - nb_pops;
    o.df[3] = individuals;
    o.ssd[0] = three.ssd[0];
    o.ssd[1] = three.ssd[1];
    o.ssd[2] = three.ssd[2] - within_ind;
    o.ssd[3] = within_ind;
    const std::vector<double> ms = {o.ssd[0] / o.df[0], o.ssd[1] / o.df[1], o.ssd[2] / o.df[2],
                                    o.ssd[3] / o.df[3]};
    const double n = three.n[0], n1 = three.n[1], n2 = three.n[2];
    const std::vector<double> s = solve_linear(
        {{n2, n1, 2.0, 1.0}, {0.0, n, 2.0, 1.0}, {0.0, 0.0, 2.0, 1.0}, {0.0, 0.0, 0.0, 1.0}}, ms);
    for (int k = 0; k < 4; ++k) {
        o.sigma[k] = s[static_cast<size_t>(k)];
    }
    const double total = s[0] + s[1] + s[2] + s[3];
    o.fct = s[0] / total;
    o.fsc = s[1] / (s[1] + s[2] + s[3]);
    o.fit = (s[0] + s[1] + s[2]) / total;
    o.fis = s[2] / (s[2] + s[3]);
    return o;
}
