// The local phase update of the Gibbs sampler: the counting of matching
// sub-haplotypes around a heterozygous site, the evaluation of a window, and
// the two updates of one individual (adaptive windows, recombination steps).
// Every uniform number is drawn in the order of the steps below, so that a
// seeded run is reproduced draw for draw.
#include <cassert>
#include <cmath>
#include <limits>

#include "phase/gp_gibbs_individual.h"
#include "phase/gp_gibbs_sample.h"

namespace {

// The share a / (a + b) of two amounts of support. `fallback` where it is
// not a number: both amounts zero (no support either way) or an amount that
// is not a number. An infinite amount (a certain phase) takes the whole
// share; two infinite amounts split it evenly.
double share_of(double a, double b, double fallback) {
    const bool a_inf = std::isinf(a) && a > 0.0;
    const bool b_inf = std::isinf(b) && b > 0.0;
    if (a_inf || b_inf) {
        return a_inf && b_inf ? 0.5 : (a_inf ? 1.0 : 0.0);
    }
    const double s = a / (a + b);
    return std::isnan(s) ? fallback : s;
}

// The share of a when a + b is positive, else `fallback`.
double positive_share(double a, double b, double fallback) {
    return a + b > 0.0 ? share_of(a, b, fallback) : fallback;
}

// Which way a window grows or shrinks.
enum class Side { None, Left, Right };

// The side of a proposal when either, one or none is possible; with both, a
// draw u picks the left side when trunc(2u) equals `left_value`.
Side propose(bool left, bool right, int left_value) {
    if (left && right) {
        return static_cast<int>(2.0 * gibbs_uniform()) == left_value ? Side::Left : Side::Right;
    }
    if (left) {
        return Side::Left;
    }
    return right ? Side::Right : Side::None;
}

} // namespace

// ---- Counting ----

int TGenotSample::gatherWindow(const int& start, const int* loci, const int& length, int f,
                               const int* I1, const int* I2) {
    int n = 0;
    for (int k = start; k < start + length; ++k) {
        const int m = loci[k];
        // A position that stands for no locus (where a negative influence
        // zone meets a missing allele) is left out of the comparison.
        if (m == f || m < 0) {
            continue;
        }
        scan_loci_[static_cast<size_t>(n)] = m;
        scan_v1_[static_cast<size_t>(n)] = I1[m];
        scan_v2_[static_cast<size_t>(n)] = I2[m];
        ++n;
    }
    return n;
}

void TGenotSample::computeSubHaplFreqsHetAndHom(const int& start, const int* loci, const int& i,
                                                const int& length, const int& focal) {
    assert(work_values_.size() == 2 * static_cast<size_t>(num_individuals_) *
                                      static_cast<size_t>(num_polymorphic_));
    counts_ = TSubHaplCounts();
    const TGenotIndividual& ind = individuals_[static_cast<size_t>(i)];
    const int* I1 = ind.work_alleles1();
    const int* I2 = ind.work_alleles2();
    const int f = loci[focal];
    const int c1 = I1[f];
    const int c2 = I2[f];
    const int n = gatherWindow(start, loci, length, f, I1, I2);
    const int* wl = scan_loci_.data();
    const int* v1 = scan_v1_.data();
    const int* v2 = scan_v2_.data();
    const int rows = 2 * num_individuals_;
    for (int r = 0; r < rows; ++r) {
        if (r / 2 == i) {
            continue;
        }
        const int* g = row(r);
        const int x = g[f];
        if (x != c1 && x != c2) {
            continue;
        }
        int d1 = 0;
        int d2 = 0;
        for (int k = 0; k < n; ++k) {
            const int y = g[wl[k]];
            d1 += y != v1[k] ? 1 : 0;
            d2 += y != v2[k] ? 1 : 0;
            if (d1 > 1 && d2 > 1) {
                break;
            }
        }
        const bool a1 = x == c1;
        double& exact1 = a1 ? counts_.exact_w1_a1 : counts_.exact_w1_a2;
        double& near1 = a1 ? counts_.near_w1_a1 : counts_.near_w1_a2;
        double& exact2 = a1 ? counts_.exact_w2_a1 : counts_.exact_w2_a2;
        double& near2 = a1 ? counts_.near_w2_a1 : counts_.near_w2_a2;
        if (d1 == 0) {
            exact1 += 1.0;
        } else if (d1 == 1) {
            near1 += 1.0;
        }
        if (d2 == 0) {
            exact2 += 1.0;
        } else if (d2 == 1) {
            near2 += 1.0;
        }
    }
}

void TGenotSample::computeSubHaplFreqsNoHetMissData(const int& start, const int* loci, const int& i,
                                                    const int& length, const int& focal) {
    assert(work_values_.size() == 2 * static_cast<size_t>(num_individuals_) *
                                      static_cast<size_t>(num_polymorphic_));
    counts_ = TSubHaplCounts();
    const TGenotIndividual& ind = individuals_[static_cast<size_t>(i)];
    const int* I1 = ind.work_alleles1();
    const int* I2 = ind.work_alleles2();
    const int f = loci[focal];
    const int c1 = I1[f];
    const int c2 = I2[f];
    const int M = missing_code_;
    const int n = gatherWindow(start, loci, length, f, I1, I2);
    const int* wl = scan_loci_.data();
    const int* v1 = scan_v1_.data();
    const int* v2 = scan_v2_.data();
    const double len = length;
    const std::vector<double>& sw = TGenotIndividual::siteWeight;
    // Adds the gamete's share to the exact or near count of each window.
    const auto add = [&](int d, double share, int q, double& exact, double& near) {
        if (d == 0) {
            exact += share;
        } else if (d == 1) {
            near += sw[static_cast<size_t>(q)] * share;
        }
    };
    const int rows = 2 * num_individuals_;
    for (int r = 0; r < rows; ++r) {
        if (r / 2 == i) {
            continue;
        }
        const int* g = row(r);
        const int x = g[f];
        if (x != c1 && x != M && x != c2) {
            continue;
        }
        int r1 = length;
        int r2 = length;
        int d1 = 0;
        int d2 = 0;
        int q1 = 0;
        int q2 = 0;
        for (int k = 0; k < n; ++k) {
            const int y = g[wl[k]];
            if (y == M) {
                --r1;
                --r2;
                continue;
            }
            if (v1[k] == M) {
                --r1;
            } else if (v1[k] != y && d1++ == 0) {
                q1 = wl[k];
            }
            if (v2[k] == M) {
                --r2;
            } else if (v2[k] != y && d2++ == 0) {
                q2 = wl[k];
            }
            if (d1 > 1 && d2 > 1) {
                break;
            }
        }
        if (x == c1 || x == M) {
            double s1 = r1 / len;
            double s2 = r2 / len;
            if (x == M) {
                // The other gamete lacks the focal allele: it counts, one
                // position less informative, for both focal alleles.
                s1 = (r1 - 1) / len;
                s2 = (r2 - 1) / len;
                add(d1, s1, q1, counts_.exact_w1_a2, counts_.near_w1_a2);
                add(d2, s2, q2, counts_.exact_w2_a2, counts_.near_w2_a2);
            }
            add(d1, s1, q1, counts_.exact_w1_a1, counts_.near_w1_a1);
            add(d2, s2, q2, counts_.exact_w2_a1, counts_.near_w2_a1);
        } else {
            add(d1, r1 / len, q1, counts_.exact_w1_a2, counts_.near_w1_a2);
            add(d2, r2 / len, q2, counts_.exact_w2_a2, counts_.near_w2_a2);
        }
    }
}

void TGenotSample::countSubHaplotypes(const int& start, const int* loci, const int& i,
                                      const int& length, const int& focal) {
    if (has_missing_data_) {
        computeSubHaplFreqsNoHetMissData(start, loci, i, length, focal);
    } else {
        computeSubHaplFreqsHetAndHom(start, loci, i, length, focal);
    }
}

// ---- Window evaluation ----

TWindowEvaluation TGenotIndividual::evaluateCounts(const TSubHaplCounts& c) {
    TWindowEvaluation e;
    e.K1 = epsilon * c.near_w1_a1 + c.exact_w1_a1 + alpha;
    e.K2 = epsilon * c.near_w2_a2 + c.exact_w2_a2 + alpha;
    e.S1 = epsilon * c.near_w1_a2 + c.exact_w1_a2 + alpha;
    e.S2 = epsilon * c.near_w2_a1 + c.exact_w2_a1 + alpha;
    e.keep = e.K1 * e.K2;
    e.swap = e.S1 * e.S2;
    const double larger = (e.keep > e.swap ? e.keep : e.swap) + gamma;
    const double smaller = (e.keep > e.swap ? e.swap : e.keep) + gamma;
    // Two phases without any support (a prior of 0) are equally likely.
    e.ratio = larger == 0.0 && smaller == 0.0 ? 1.0 : larger / smaller;
    e.information = e.ratio - 1.0;
    // A negative prior can make the sum negative: no weight then.
    const double total = e.K1 + e.K2 + e.S1 + e.S2;
    e.weight = total > 0.0 ? std::sqrt(total) : 0.0;
    return e;
}

TWindowEvaluation TGenotIndividual::evaluateWindow(TGenotSample* sample, int i, const Window& w,
                                                   int p) const {
    sample->countSubHaplotypes(w.start, local_loci_.data(), i, w.length, p);
    return evaluateCounts(sample->counts());
}

// ---- Windows of a site ----

TGenotIndividual::Window TGenotIndividual::storedWindow(int h, bool left) const {
    const size_t k = static_cast<size_t>(h);
    return left ? Window{left_start_[k], left_length_[k], left_het_[k]}
                : Window{right_start_[k], right_length_[k], right_het_[k]};
}

void TGenotIndividual::storeWindow(int h, bool left, const Window& w, double weight) {
    const size_t k = static_cast<size_t>(h);
    (left ? left_start_ : right_start_)[k] = w.start;
    (left ? left_length_ : right_length_)[k] = w.length;
    (left ? left_het_ : right_het_)[k] = w.het;
    (left ? left_weight_ : right_weight_)[k] = weight;
}

TWindowEvaluation TGenotIndividual::firstVisit(TGenotSample* sample, int i, int h, int p) {
    const int last = num_het_ - 1;
    const int next = h < last ? het_positions_[static_cast<size_t>(h + 1)] : p;
    // The first site's only window reaches the next site; any other site's
    // left window comes from the previous site.
    const Window left = h == 0 ? Window{p, next - p + 1, 2}
                               : Window{het_positions_[static_cast<size_t>(h - 1)],
                                        p - het_positions_[static_cast<size_t>(h - 1)] + 1, 2};
    const TWindowEvaluation e1 = evaluateWindow(sample, i, left, p);
    storeWindow(h, true, left, e1.weight);
    if (h == 0 || h == last) {
        right_weight_[static_cast<size_t>(h)] = 0.0;
        return e1;
    }
    const Window right{p, next - p + 1, 2};
    const TWindowEvaluation e2 = evaluateWindow(sample, i, right, p);
    storeWindow(h, false, right, e2.weight);
    const double left_share = positive_share(e1.information, e2.information, 0.5);
    return gibbs_uniform() < left_share ? e1 : e2;
}

bool TGenotIndividual::chooseLeftWindow(int h) {
    const double u = gibbs_uniform();
    // Without weight on either side (a prior of 0 or below) the left window,
    // which every site has.
    return u < share_of(left_weight_[static_cast<size_t>(h)],
                        right_weight_[static_cast<size_t>(h)], 1.0);
}

TWindowEvaluation TGenotIndividual::adaptWindow(TGenotSample* sample, int i, int h, int p) {
    const bool left = chooseLeftWindow(h);
    Window w = storedWindow(h, left);
    TWindowEvaluation current = evaluateWindow(sample, i, w, p);

    // Growth by one position.
    bool can_left = w.start > 0;
    bool can_right = w.start + w.length < num_local_;
    if (p == 0 && gibbs_uniform() < 0.5) {
        can_right = false;
    }
    if (p == num_local_ - 1 && gibbs_uniform() < 0.5) {
        can_left = false;
    }
    const Side grow = propose(can_left, can_right, 1);
    Window grown = w;
    TWindowEvaluation bigger;
    double new_ratio = -1.0;
    double new_information = 0.0;
    if (grow != Side::None) {
        const int added = grow == Side::Left ? w.start - 1 : w.start + w.length;
        grown = Window{grow == Side::Left ? w.start - 1 : w.start, w.length + 1,
                       w.het + (is_het_[static_cast<size_t>(added)] ? 1 : 0)};
        bigger = evaluateWindow(sample, i, grown, p);
        if (bigger.weight < 1.0) {
            bigger.ratio = 0.0;
            bigger.information = 0.0;
        }
        new_ratio = bigger.ratio;
        new_information = bigger.information;
    }
    const double stay = positive_share(current.information, new_information, 1.0);
    const bool grew = !(gibbs_uniform() < stay || new_ratio < 0.0);
    if (grew) {
        w = grown;
        current = bigger;
    }
    const bool grew_left = grew && grow == Side::Left;
    const bool grew_right = grew && grow == Side::Right;

    // Shrink by one position, never past the focal site.
    const int s = w.start;
    const int e = w.start + w.length - 1;
    const bool shrink_right =
        e != p && !grew_right && (!is_het_[static_cast<size_t>(e)] || w.het > 2);
    const bool shrink_left =
        s != p && !grew_left && (!is_het_[static_cast<size_t>(s)] || w.het > 2);
    const Side shrink = propose(shrink_left, shrink_right, 0);
    if (shrink != Side::None) {
        const int dropped = shrink == Side::Left ? s : e;
        const Window smaller{shrink == Side::Left ? s + 1 : s, w.length - 1,
                             w.het - (is_het_[static_cast<size_t>(dropped)] ? 1 : 0)};
        const TWindowEvaluation reduced = evaluateWindow(sample, i, smaller, p);
        if (reduced.ratio > 0.0) {
            const double stay_share = positive_share(current.information, reduced.information, 0.0);
            if (!(gibbs_uniform() < stay_share)) {
                w = smaller;
                current = reduced;
            }
        }
    }
    storeWindow(h, left, w, current.weight);
    return current;
}

void TGenotIndividual::gibbsUpdate(int f, const TWindowEvaluation& e) {
    // Without support for either phase (keep + swap = 0) the site keeps its phase.
    const double keep_share = share_of(e.keep, e.swap, 1.0);
    if (gibbs_uniform() > keep_share) {
        exchangeAlleles(f);
    }
}

void TGenotIndividual::buildLocalGenotype_Orvel_simple_around_het_loci(TGenotSample* sample,
                                                                       const int& i) {
    permute(visit_order_.data(), num_het_);
    for (int v = 0; v < num_het_; ++v) {
        const int h = visit_order_[static_cast<size_t>(v)];
        const int p = het_positions_[static_cast<size_t>(h)];
        const TWindowEvaluation e = left_start_[static_cast<size_t>(h)] == -1
                                        ? firstVisit(sample, i, h, p)
                                        : adaptWindow(sample, i, h, p);
        gibbsUpdate(local_loci_[static_cast<size_t>(p)], e);
    }
}

// ---- Recombination steps ----

void TGenotIndividual::exchangeFrom(int b) {
    const int n = first_.nb_loci();
    for (int l = b; l < n; ++l) {
        exchangeAlleles(l);
    }
}

void TGenotIndividual::recombinationVisit(TGenotSample* sample, int i, int h, int p) {
    const bool left = chooseLeftWindow(h);
    const Window w = storedWindow(h, left);
    const TWindowEvaluation before = evaluateWindow(sample, i, w, p);
    const int f = local_loci_[static_cast<size_t>(p)];
    // The breakpoint: after the first site, at the last, else either.
    int b = f + 1;
    if (h != 0) {
        b = h == num_het_ - 1 || gibbs_uniform() < 0.5 ? f : f + 1;
    }
    exchangeFrom(b);
    const TWindowEvaluation after = evaluateWindow(sample, i, w, p);
    const double u = gibbs_uniform();
    const size_t k = static_cast<size_t>(h);
    if (u < share_of(after.keep, before.keep, 0.0) && after.keep != before.keep) {
        (left ? left_weight_ : right_weight_)[k] = after.weight;
    } else {
        exchangeFrom(b);
        (left ? left_weight_ : right_weight_)[k] = before.weight;
    }
}

void TGenotIndividual::buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(
    TGenotSample* sample, const int& i) {
    permute(visit_order_.data(), num_het_);
    for (int v = 0; v < num_het_; ++v) {
        const int h = visit_order_[static_cast<size_t>(v)];
        const int p = het_positions_[static_cast<size_t>(h)];
        if (left_start_[static_cast<size_t>(h)] == -1) {
            const TWindowEvaluation e = firstVisit(sample, i, h, p);
            gibbsUpdate(local_loci_[static_cast<size_t>(p)], e);
        } else {
            recombinationVisit(sample, i, h, p);
        }
    }
}
