// The mismatch distribution of a sample: the pairs of gene copies counted by
// their number of differences, the moments of that distribution, its
// raggedness, the moment estimates of a sudden expansion, the classes
// expected under that expansion and the chi-square of observed against
// expected classes.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <limits>
#include <new>
#include <sstream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/recmat.h"
#include "foundation/specfunc.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/settings.h"

namespace {

constexpr const char* MISMATCH_PLACE = "PopGenetics::compute_mm_distr()";
constexpr const char* MISMATCH_MATRIX_PLACE = "PopGenetics::compute_mm_distr(ofstream ofs)";

// A class is expected when more pairs than this fall into it.
constexpr double EXPECTED_CLASS_FLOOR = 1e-5;
// Classes are pooled until they expect at least this many pairs, and only
// classes that expect more than CHI2_MIN_EXPECTED pairs enter the chi-square.
constexpr double POOLED_CLASS_MINIMUM = 5.0;
constexpr double CHI2_MIN_EXPECTED = 1.0;
// theta0 and tau are estimated from the classes themselves.
constexpr int MISMATCH_ESTIMATED_PARAMETERS = 2;

// Distance between haplotypes i and j of the list, read from the lower
// triangle (the diagonal is 0).
double list_distance(const RectMat& dist, int i, int j) {
    if (i == j) {
        return 0.0;
    }
    const int row = i > j ? i : j;
    const int col = i > j ? j : i;
    if (dist.conventional_fst() == 0 && row < dist.nb_rows() && col < dist.nb_columns()) {
        return dist.row(row)[col];
    }
    return dist(row, col);
}

// The class of a distance: the distance truncated toward zero; -1 when it
// lies outside the classes 0 .. last (the distance computation keeps every
// distance within its largest one, so this never happens in a run).
long distance_class(double d, std::size_t classes) {
    if (!(d >= 0.0) || d >= static_cast<double>(classes)) {
        assert(false && "a distance lies beyond the largest mismatch");
        return -1;
    }
    return static_cast<long>(d);
}

// Adds pairs to a class. A sample holds at most 2147483647 gene copies, so
// all its classes together hold at most C(2147483647, 2) < 2^62 pairs: the
// 64-bit counts never overflow.
void add_pairs(std::vector<std::int64_t>& classes, long c, std::int64_t pairs) {
    if (c < 0) {
        return;
    }
    classes[static_cast<std::size_t>(c)] += pairs;
}

// The largest mismatch that the sample's data can show: every site (or
// locus) of its haplotypes different between two gene copies, each by the
// largest step one site can add to a distance: the largest of the run's
// weights for sequences (1 at least), the square of the widest span of
// allele sizes for microsatellites (1 at least, which also bounds the count
// of different loci), 1 for other data. The mismatch classes never go
// beyond it, so their number follows the data and never a distance that no
// data hold (a corrected distance at saturation, an infinite weight).
double largest_possible_mismatch(const PopGenetics& sample, const settings& run) {
    const TDataType type = sample.sample_profile.DataType;
    std::size_t sites = 0;
    double smallest_size = std::numeric_limits<double>::infinity();
    double largest_size = -std::numeric_limits<double>::infinity();
    for (const PHaploDef* entry : sample.haplo_entries) {
        const HaploDef* definition = entry->definition();
        if (definition == nullptr) {
            continue;
        }
        // The loci of the definition; its text when no allele was entered
        // (a sequence has one character per site).
        const int loci = definition->nb_loci();
        sites = std::max(sites, loci > 0
                                    ? static_cast<std::size_t>(loci)
                                    : static_cast<std::size_t>(definition->allele_text().length()));
        if (type != MICROSAT) {
            continue;
        }
        for (int l = 0; l < loci; ++l) {
            if (const TAllele* allele = (*definition)[l]) {
                const double size = my_atof(allele->name().c_str());
                smallest_size = std::min(smallest_size, size);
                largest_size = std::max(largest_size, size);
            }
        }
    }
    double step = 1.0;
    if (type == DNA || type == RFLP) {
        step = std::max({1.0, run.TransitionWeight, run.TranversionWeight, run.DeletionWeight});
    } else if (type == MICROSAT && largest_size > smallest_size) {
        const double span = largest_size - smallest_size;
        step = std::max(1.0, span * span);
    }
    return static_cast<double>(sites) * step;
}

} // namespace

int PopGenetics::compute_mm_distr(std::fstream& listing, settings& s) {
    std::vector<std::int64_t>().swap(_obsMismatch);
    std::vector<double>().swap(_expMismatch);
    const double most = largest_possible_mismatch(*this, s);
    // A largest distance that reached the top of the int range was cut
    // there: it is no class of its own.
    if (_maxMismatch != 0 && !haplo_entries.IsEmpty() &&
        (_maxMismatch == INT_MAX || !(_maxMismatch <= most))) {
        std::ostringstream detail;
        detail << "the largest distance between two gene copies ("
               << (_maxMismatch == INT_MAX ? std::string("beyond the range of a count")
                                           : std::to_string(_maxMismatch))
               << ") is more than the data of the sample can show (" << most
               << ", every site different by the largest step one site adds): no mismatch "
                  "distribution is computed";
        E.report(ERROR, MISMATCH_PLACE, MessageCode::MISMATCH_VECTOR_NOT_AVAILABLE,
                 my_string(detail.str().c_str()));
        _maxMismatch = 0;
        _mismatchMean = 0.0;
        _mismatchVariance = 0.0;
        _mismatchTheta0 = 0.0;
        _mismatchTau = 0.0;
        _expMaxMismatch = 0;
        return 0;
    }
    if (_maxMismatch == 0) {
        _mismatchMean = 0.0;
        _mismatchVariance = 0.0;
        _mismatchTheta0 = 0.0;
        _mismatchTau = 0.0;
        _expMaxMismatch = 0;
        return 1;
    }
    const std::size_t classes = 2 * static_cast<std::size_t>(_maxMismatch) + 1;
    try {
        _obsMismatch.assign(classes, 0);
        _expMismatch.assign(classes, 0.0);
    } catch (const std::bad_alloc&) {
        std::vector<std::int64_t>().swap(_obsMismatch);
        std::vector<double>().swap(_expMismatch);
        E.report(MEMORY, MISMATCH_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (haplo_entries.IsEmpty()) {
        E.report(ERROR, MISMATCH_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return 0;
    }
    if (_distMat == nullptr) {
        return 1;
    }
    const HaploDef* first = haplo_entries[0]->definition();
    if (first == nullptr || first->allele_text().length() == 0) {
        E.report(ERROR, MISMATCH_MATRIX_PLACE, MessageCode::DISTANCE_MATRIX_DOES_NOT_EXIST);
        return 1;
    }
    const RectMat& dist = *_distMat;
    const int n = haplo_entries.GetItemsInContainer();

    // Observed classes: pairs of haplotypes weighted by their counts.
    for (int i = 0; i < n; ++i) {
        const std::int64_t ci = haplo_entries[i]->count();
        add_pairs(_obsMismatch, 0, ci * (ci - 1) / 2);
        for (int j = 0; j < i; ++j) {
            const std::int64_t cj = haplo_entries[j]->count();
            add_pairs(_obsMismatch, distance_class(list_distance(dist, i, j), classes), ci * cj);
        }
    }
    // The listing, gene copy by gene copy, only to a stream that is open:
    // each line lists a copy's distances to the earlier copies and to itself.
    if (listing.is_open() && !listing.fail()) {
        std::vector<int> copies;
        for (int i = 0; i < n; ++i) {
            for (int c = haplo_entries[i]->count(); c > 0; --c) {
                copies.push_back(i);
            }
        }
        set_fixed_point(listing);
        listing << std::setprecision(1);
        for (std::size_t k = 0; k < copies.size(); ++k) {
            for (std::size_t l = 0; l <= k; ++l) {
                listing << std::setw(6) << list_distance(dist, copies[k], copies[l]);
            }
            listing << std::endl;
        }
    }

    // Moments and raggedness over the classes 0 .. _maxMismatch, in real
    // arithmetic (squared counts leave the integer range in large samples).
    double s0 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    double ragged = 0.0;
    for (int c = 0; c <= _maxMismatch; ++c) {
        const auto o = static_cast<double>(_obsMismatch[static_cast<std::size_t>(c)]);
        s0 += o;
        s1 += c * o;
        s2 += static_cast<double>(c) * c * o;
        if (c > 0) {
            const double rise =
                o - static_cast<double>(_obsMismatch[static_cast<std::size_t>(c) - 1]);
            ragged += rise * rise;
        }
    }
    const auto last = static_cast<double>(_obsMismatch[static_cast<std::size_t>(_maxMismatch)]);
    ragged += last * last; // the drop after the last class
    _raggedness = s0 > 0.0 ? ragged / (s0 * s0) : ragged;
    if (s0 > 0.0) {
        _mismatchMean = s1 / s0;
        _mismatchVariance = s0 > 1.0 ? (s2 - s1 * s1 / s0) / (s0 - 1.0) : 0.0;
        _mismatchTheta0 =
            _mismatchVariance >= _mismatchMean ? std::sqrt(_mismatchVariance - _mismatchMean) : 0.0;
        _mismatchTau = _mismatchMean >= _mismatchTheta0 ? _mismatchMean - _mismatchTheta0 : 0.0;
    } else {
        _mismatchMean = 0.0;
        _mismatchVariance = 0.0;
        _mismatchTheta0 = 0.0;
        _mismatchTau = 0.0;
    }

    // Expected classes under a sudden expansion from theta0 to an infinite
    // theta1, tau units of time ago: the sum over j <= c of the Poisson
    // terms of j mutations since the expansion times the geometric class c - j
    // of the population before it. Every term is formed through logarithms so
    // that neither factor overflows. With theta0 = 0 the geometric part is
    // all in class 0 and the classes are Poisson.
    const double theta0 = _mismatchTheta0;
    const double tau = _mismatchTau;
    const double a = theta0 + 1.0;
    _expMaxMismatch = 0;
    std::vector<double> log_factorial(classes, 0.0);
    for (std::size_t j = 2; j < classes; ++j) {
        log_factorial[j] = log_factorial[j - 1] + std::log(static_cast<double>(j));
    }
    for (std::size_t c = 0; c < classes; ++c) {
        const double cc = static_cast<double>(c);
        double e = 0.0;
        if (tau > 0.0 && theta0 > 0.0) {
            const double head = cc * std::log(theta0 / a) - std::log(a) - tau;
            const double step = std::log(tau * a / theta0);
            for (std::size_t j = 0; j <= c; ++j) {
                e += std::exp(head + static_cast<double>(j) * step - log_factorial[j]);
            }
            e *= s0;
        } else if (tau > 0.0) {
            e = s0 * std::exp(cc * std::log(tau) - tau - log_factorial[c]);
        } else {
            e = s0 * std::pow(theta0 / a, cc) / a;
        }
        _expMismatch[c] = e;
        if (tau > 0.0 && e > EXPECTED_CLASS_FLOOR) {
            _expMaxMismatch = static_cast<int>(c);
        }
    }

    // Chi-square of observed against expected classes 0 .. _expMaxMismatch.
    _mismatchChi2 = 0.0;
    _mismatchChi2Df = 0;
    _mismatchChi2P = 0.0;
    if (_expMaxMismatch > 0) {
        const auto used = static_cast<std::size_t>(_expMaxMismatch) + 1;
        std::vector<double> obs;
        std::vector<double> exp;
        try {
            obs.assign(_obsMismatch.begin(),
                       _obsMismatch.begin() + static_cast<std::ptrdiff_t>(used));
            exp.assign(_expMismatch.begin(),
                       _expMismatch.begin() + static_cast<std::ptrdiff_t>(used));
        } catch (const std::bad_alloc&) {
            E.report(MEMORY, MISMATCH_MATRIX_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
            return 0;
        }
        // Pooling from the left: a small class opens a pool or joins the
        // open one, which closes once it expects enough pairs.
        std::size_t pool = used; // none open
        for (std::size_t c = 0; c < used; ++c) {
            if (!(exp[c] < POOLED_CLASS_MINIMUM)) {
                continue;
            }
            if (pool == used) {
                pool = c;
            } else {
                exp[pool] += exp[c];
                obs[pool] += obs[c];
                exp[c] = 0.0;
                obs[c] = 0.0;
            }
            if (!(exp[pool] < POOLED_CLASS_MINIMUM)) {
                pool = used;
            }
        }
        // A pool still short of the minimum at the end is dropped.
        for (std::size_t c = 0; c < used; ++c) {
            if (exp[c] < POOLED_CLASS_MINIMUM) {
                exp[c] = 0.0;
                obs[c] = 0.0;
            }
        }
        int df = 0;
        double chi2 = 0.0;
        for (std::size_t c = 0; c < used; ++c) {
            if (exp[c] > CHI2_MIN_EXPECTED) {
                ++df;
                chi2 += (exp[c] - obs[c]) * (exp[c] - obs[c]) / exp[c];
            }
        }
        df -= MISMATCH_ESTIMATED_PARAMETERS;
        if (df < 1) {
            // No test: the printers show that the fit cannot be tested.
            _mismatchChi2P = NOT_COMPUTED;
        } else {
            _mismatchChi2 = chi2;
            _mismatchChi2Df = df;
            _mismatchChi2P = Prob_of_chi_sq(static_cast<float>(df), static_cast<float>(chi2));
        }
    }
    return 1;
}
