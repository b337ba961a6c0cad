// The local phase update of the Gibbs sampler: the counting of matching
// sub-haplotypes around a heterozygous site, the evaluation of a window, and
// the two updates of one individual (adaptive windows, recombination steps).
// Every uniform number is drawn in the order of the steps below, so that a
// seeded run is reproduced draw for draw.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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
//
// Both counting procedures find the gametes that agree with a window of the
// focal individual everywhere (exact) or at all positions but one (near) by
// set operations on the carrier sets of the window's loci, all gametes at
// once. A gamete's contribution depends only on whether it is exact, near or
// further off, so this gives the counts of a position-by-position scan of
// every gamete that stops once both differences exceed 1, and in the
// fractional counting the gametes within one difference are visited in
// index order, which keeps the order of the sums.

namespace {

// The number of set bits of a 64-bit word.
int bit_count(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// The number of gametes in both sets.
double common(const std::uint64_t* a, const std::uint64_t* b, int words) {
    int n = 0;
    for (int k = 0; k < words; ++k) {
        n += bit_count(a[k] & b[k]);
    }
    return n;
}

bool has_gamete(const std::uint64_t* set, int r) {
    return ((set[r / 64] >> (r % 64)) & 1U) != 0;
}

// Set indices of the match sets.
enum MatchSet { EXACT1 = 0, NEAR1, EXACT2, NEAR2, WITH_C1, WITH_C2, WITH_MISSING, SPARE };

} // namespace

void TGenotSample::matchWindows(const int& start, const int* loci, const int& length, int f, int i,
                                bool lenient) {
    const int words = row_words_;
    std::uint64_t* exact1 = match_set(EXACT1);
    std::uint64_t* near1 = match_set(NEAR1);
    std::uint64_t* exact2 = match_set(EXACT2);
    std::uint64_t* near2 = match_set(NEAR2);
    // Every gamete but the focal individual's own two.
    for (int k = 0; k < words; ++k) {
        const int left = rows_ - 64 * k;
        exact1[k] = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        near1[k] = 0;
    }
    exact1[(2 * i) / 64] &= ~(std::uint64_t{3} << ((2 * i) % 64));
    std::copy(exact1, exact1 + words, exact2);
    std::fill(near2, near2 + words, 0);
    // Gametes that agree at position k with window value c; with `lenient`,
    // a missing value on either side agrees.
    const auto narrow = [&](std::uint64_t* exact, std::uint64_t* near, int m, int c) {
        const int cm = missing_code_at_[static_cast<size_t>(m)];
        if (lenient && c == cm) {
            return;
        }
        const std::uint64_t* agree = carriers(m, c);
        const std::uint64_t* missing = lenient && cm >= 0 ? carriers(m, cm) : nullptr;
        for (int k = 0; k < words; ++k) {
            const std::uint64_t e = missing != nullptr ? agree[k] | missing[k] : agree[k];
            near[k] = (near[k] & e) | (exact[k] & ~e);
            exact[k] &= e;
        }
    };
    for (int p = start; p < start + length; ++p) {
        const int m = loci[p];
        // A position that stands for no locus (where a negative influence
        // zone meets a missing allele) is left out of the comparison.
        if (m == f || m < 0) {
            continue;
        }
        narrow(exact1, near1, m, code(m, 2 * i));
        narrow(exact2, near2, m, code(m, 2 * i + 1));
    }
    // The gametes by their value at the focal locus.
    const int c1 = code(f, 2 * i);
    const int c2 = code(f, 2 * i + 1);
    const int cm = missing_code_at_[static_cast<size_t>(f)];
    std::copy(carriers(f, c1), carriers(f, c1) + words, match_set(WITH_C1));
    if (c2 != c1) {
        std::copy(carriers(f, c2), carriers(f, c2) + words, match_set(WITH_C2));
    } else {
        std::fill(match_set(WITH_C2), match_set(WITH_C2) + words, 0);
    }
    if (cm >= 0 && cm != c1 && cm != c2) {
        std::copy(carriers(f, cm), carriers(f, cm) + words, match_set(WITH_MISSING));
    } else {
        std::fill(match_set(WITH_MISSING), match_set(WITH_MISSING) + words, 0);
    }
}

void TGenotSample::computeSubHaplFreqsHetAndHom(const int& start, const int* loci, const int& i,
                                                const int& length, const int& focal) {
    const int f = loci[focal];
    matchWindows(start, loci, length, f, i, false);
    const int w = row_words_;
    const std::uint64_t* a1 = match_set(WITH_C1);
    const std::uint64_t* a2 = match_set(WITH_C2);
    counts_.exact_w1_a1 = common(match_set(EXACT1), a1, w);
    counts_.exact_w1_a2 = common(match_set(EXACT1), a2, w);
    counts_.exact_w2_a1 = common(match_set(EXACT2), a1, w);
    counts_.exact_w2_a2 = common(match_set(EXACT2), a2, w);
    counts_.near_w1_a1 = common(match_set(NEAR1), a1, w);
    counts_.near_w1_a2 = common(match_set(NEAR1), a2, w);
    counts_.near_w2_a1 = common(match_set(NEAR2), a1, w);
    counts_.near_w2_a2 = common(match_set(NEAR2), a2, w);
}

void TGenotSample::computeSubHaplFreqsNoHetMissData(const int& start, const int* loci, const int& i,
                                                    const int& length, const int& focal) {
    counts_ = TSubHaplCounts();
    const int f = loci[focal];
    matchWindows(start, loci, length, f, i, true);
    const std::uint64_t* exact1 = match_set(EXACT1);
    const std::uint64_t* near1 = match_set(NEAR1);
    const std::uint64_t* exact2 = match_set(EXACT2);
    const std::uint64_t* near2 = match_set(NEAR2);
    const std::uint64_t* a1 = match_set(WITH_C1);
    const std::uint64_t* a2 = match_set(WITH_C2);
    const std::uint64_t* am = match_set(WITH_MISSING);
    const double len = length;
    const std::vector<double>& sw = TGenotIndividual::siteWeight;

    // The informative positions of gamete r against the focal gamete g, and
    // the locus of its first difference.
    const auto scan = [&](int r, int g, int& informative, int& first) {
        informative = length;
        first = -1;
        for (int p = start; p < start + length; ++p) {
            const int m = loci[p];
            if (m == f || m < 0) {
                continue;
            }
            const int cm = missing_code_at_[static_cast<size_t>(m)];
            const int y = code(m, r);
            const int c = code(m, 2 * i + g);
            if (y == cm || c == cm) {
                --informative;
            } else if (y != c && first < 0) {
                first = m;
            }
        }
    };
    // Adds the gamete's share to the exact or near count of one window.
    const auto add = [&](const std::uint64_t* exact, const std::uint64_t* near, int r, double share,
                         int first, double& exact_count, double& near_count) {
        if (has_gamete(exact, r)) {
            exact_count += share;
        } else if (has_gamete(near, r)) {
            near_count += sw[static_cast<size_t>(first)] * share;
        }
    };
    for (int k = 0; k < row_words_; ++k) {
        std::uint64_t todo =
            (exact1[k] | near1[k] | exact2[k] | near2[k]) & (a1[k] | a2[k] | am[k]);
        while (todo != 0) {
            const int r = 64 * k + std::countr_zero(todo);
            todo &= todo - 1;
            int r1 = 0;
            int r2 = 0;
            int q1 = -1;
            int q2 = -1;
            scan(r, 0, r1, q1);
            scan(r, 1, r2, q2);
            if (!has_gamete(a2, r)) {
                // The first focal allele, or none (missing).
                double s1 = r1 / len;
                double s2 = r2 / len;
                if (has_gamete(am, r)) {
                    // The other gamete lacks the focal allele: it counts, one
                    // position less informative, for both focal alleles.
                    s1 = (r1 - 1) / len;
                    s2 = (r2 - 1) / len;
                    add(exact1, near1, r, s1, q1, counts_.exact_w1_a2, counts_.near_w1_a2);
                    add(exact2, near2, r, s2, q2, counts_.exact_w2_a2, counts_.near_w2_a2);
                }
                add(exact1, near1, r, s1, q1, counts_.exact_w1_a1, counts_.near_w1_a1);
                add(exact2, near2, r, s2, q2, counts_.exact_w2_a1, counts_.near_w2_a1);
            } else {
                add(exact1, near1, r, r1 / len, q1, counts_.exact_w1_a2, counts_.near_w1_a2);
                add(exact2, near2, r, r2 / len, q2, counts_.exact_w2_a2, counts_.near_w2_a2);
            }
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
    return u < share_of(left_weight_[static_cast<size_t>(h)], right_weight_[static_cast<size_t>(h)],
                        1.0);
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
