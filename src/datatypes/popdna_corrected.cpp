// The corrected nucleotide distances of a DNA sample (Jukes-Cantor, Kimura
// 2P, Tajima-Nei, Tamura, Tamura-Nei; gamma forms of the first two and the
// last) and the sample's nucleotide frequencies that three of them use.
#include <cfloat>
#include <cmath>

#include "datatypes/datatype_support.h"
#include "datatypes/nucleotide_codes.h"
#include "datatypes/popdna.h"

namespace {

constexpr const char* JC_PLACE = "PopulDNA::jk_dist()";
constexpr const char* K2P_PLACE = "PopulDNA::kim2p_dist()";
constexpr const char* TAJIMA_NEI_PLACE = "PopulDNA::tajnei_dist(s1, s2)";
constexpr const char* TAMURA_PLACE = "PopulDNA::tamura_dist(s1, s2)";
constexpr const char* TAMURA_NEI_PLACE = "PopulDNA::tamnei_dist(s1,s2)";
constexpr const char* NUCL_FREQ_PLACE = "PopulDNA::comp_nucl_freq()";

// The range of a gamma Tamura-Nei distance: the smallest normal and the
// largest single-precision values.
constexpr double SMALLEST_DISTANCE = FLT_MIN;
constexpr double LARGEST_DISTANCE = FLT_MAX;

// The nucleotides in the order of the frequency table: C, T, A, G; -1 for
// any other character.
int nucleotide_index(char c) {
    switch (c) {
    case 'C':
        return 0;
    case 'T':
        return 1;
    case 'A':
        return 2;
    case 'G':
        return 3;
    default:
        return -1;
    }
}
constexpr int C_ = 0;
constexpr int T_ = 1;
constexpr int A_ = 2;
constexpr int G_ = 3;

// A-G and C-T, in either order.
bool is_purine_transition(int a, int b) {
    return (a == A_ && b == G_) || (a == G_ && b == A_);
}
bool is_pyrimidine_transition(int a, int b) {
    return (a == C_ && b == T_) || (a == T_ && b == C_);
}

// Which pairs of states other than substitutions are compared sites: for
// Jukes-Cantor and Kimura 2P every pair but a missing state against a gap
// on the other side; for Tamura only pairs of which neither state is
// missing or a gap.
enum class OtherPairs { UNLESS_MISSING_AGAINST_GAP, NEITHER_MISSING_NOR_GAP };

// The compared sites of a pair and the differences that count under the
// weights (a kind counts when its weight is above 0; a substitution of
// unknown kind when both substitution weights are).
struct SiteCounts {
    int sites = 0;
    int transitions = 0;
    int transversions = 0;
    int unknown_kind = 0;
};

SiteCounts count_sites(const PopulDNA& dna, char const* s1, char const* s2, OtherPairs rule) {
    const char missing = dna.sample_profile.MissingData;
    const bool ts = dna._transitionWeight > 0.0;
    const bool tv = dna._transversionWeight > 0.0;
    SiteCounts c;
    walk_usable_sites(s1, s2, dna._useSite, missing, [&](char a, char b) {
        if (a == b) {
            if (a != missing && a != '-') {
                ++c.sites;
            }
            return;
        }
        switch (nucleotide_difference(a, b)) {
        case TRANSITION:
            ++c.sites;
            c.transitions += ts ? 1 : 0;
            break;
        case TRANSVERSION:
            ++c.sites;
            c.transversions += tv ? 1 : 0;
            break;
        case UNKNOWN_SUBSTITUTION:
            ++c.sites;
            c.unknown_kind += ts && tv ? 1 : 0;
            break;
        default:
            if (rule == OtherPairs::UNLESS_MISSING_AGAINST_GAP) {
                if ((a != missing && b != '-') || (b != missing && a != '-')) {
                    ++c.sites;
                }
            } else if (a != missing && b != missing && a != '-' && b != '-') {
                ++c.sites;
            }
            break;
        }
    });
    return c;
}

// The counting of Tajima-Nei and Tamura-Nei: an identical site is compared
// unless its state is missing or a gap; a pair of two different plain
// nucleotides is compared and handed to on_pair(a, b) (indices C, T, A, G);
// every other pair is ignored. Returns the compared sites.
template <class OnPair>
int count_plain_pairs(const PopulDNA& dna, char const* s1, char const* s2, OnPair&& on_pair) {
    const char missing = dna.sample_profile.MissingData;
    int sites = 0;
    walk_usable_sites(s1, s2, dna._useSite, missing, [&](char a, char b) {
        if (a == b) {
            if (a != missing && a != '-') {
                ++sites;
            }
            return;
        }
        if (!is_plain_nucleotide(a) || !is_plain_nucleotide(b)) {
            return;
        }
        ++sites;
        on_pair(nucleotide_index(a), nucleotide_index(b));
    });
    return sites;
}

// The counts of a pair, kept in the sample's work counts; `differences`
// sums the counted kinds (unknown kinds only for Jukes-Cantor).
SiteCounts counted_pair(PopulDNA& dna, char const* s1, char const* s2, OtherPairs rule,
                        bool unknown_kind_differs) {
    const SiteCounts c = count_sites(dna, s1, s2, rule);
    dna._pairSites = c.sites;
    dna._pairTransitions = c.transitions;
    dna._pairTransversions = c.transversions;
    dna._pairDifferences =
        c.transitions + c.transversions + (unknown_kind_differs ? c.unknown_kind : 0);
    return c;
}

// Kimura 2P and Tamura: the proportions P of transitions and Q of
// transversions over the L compared sites, also kept in the work values.
// False, with distance and variance 0, when no site is compared.
bool transition_proportions(PopulDNA& dna, char const* s1, char const* s2, OtherPairs rule,
                            double& L, double& P, double& Q) {
    const SiteCounts c = counted_pair(dna, s1, s2, rule, false);
    if (c.sites == 0) {
        dna._pairDistance = dna._pairVariance = 0.0;
        return false;
    }
    L = c.sites;
    P = c.transitions / L;
    Q = c.transversions / L;
    dna._pairP = P;
    dna._pairQ = Q;
    return true;
}

// The variance c1^2 P + c3^2 Q - (c1 P + c3 Q)^2 over L of Kimura 2P and Tamura.
double two_class_variance(double c1, double c3, double p, double q, double sites) {
    const double mean = c1 * p + c3 * q;
    return (c1 * c1 * p + c3 * c3 * q - mean * mean) / sites;
}

} // namespace

int PopulDNA::jk_dist(char const* s1, char const* s2) {
    const SiteCounts c = counted_pair(*this, s1, s2, OtherPairs::UNLESS_MISSING_AGAINST_GAP, true);
    if (c.sites < 1) {
        _pairDistance = _pairVariance = 0.0;
        return 1;
    }
    const double L = c.sites;
    const double p = _pairDifferences / L;
    if (p >= 0.75) {
        E.report(WARNING, JC_PLACE,
                 MessageCode::SEQUENCES_TOO_DIVERGENT_FOR_JUKES_AND_CANTOR_CORRECTION);
        _pairDistance = -p;
        return 0;
    }
    const double w = 1.0 - 4.0 * p / 3.0;
    if (_gammaA == 0.0) {
        _pairDistance = -0.75 * std::log(w);
        _pairVariance = p * (1.0 - p) / (L * w * w);
    } else {
        const double a = _gammaA;
        _pairDistance = 0.75 * a * (std::pow(w, -1.0 / a) - 1.0);
        _pairVariance = p * (1.0 - p) * std::pow(w, -2.0 * (1.0 / a + 1.0)) / L;
    }
    return 1;
}

int PopulDNA::kim2p_dist(char const* s1, char const* s2) {
    double L = 0.0;
    double P = 0.0;
    double Q = 0.0;
    if (!transition_proportions(*this, s1, s2, OtherPairs::UNLESS_MISSING_AGAINST_GAP, L, P, Q)) {
        return 1;
    }
    const double w1 = 1.0 - 2.0 * P - Q;
    const double w2 = 1.0 - 2.0 * Q;
    if (w1 <= 0.0 || w2 <= 0.0) {
        E.report(WARNING, K2P_PLACE, MessageCode::SEQUENCES_TOO_DIVERGENT_FOR_KIMURA_2P_CORRECTION);
        return 0;
    }
    double c1 = 0.0;
    double c3 = 0.0;
    if (_gammaA == 0.0) {
        _pairDistance = 0.5 * std::log(1.0 / w1) + 0.25 * std::log(1.0 / w2);
        c1 = 1.0 / w1;
        c3 = (1.0 / w1 + 1.0 / w2) / 2.0;
    } else {
        const double a = _gammaA;
        const double e = -1.0 / a;
        _pairDistance = (a / 2.0) * (std::pow(w1, e) + 0.5 * std::pow(w2, e) - 1.5);
        c1 = std::pow(w1, e - 1.0);
        c3 = (std::pow(w1, e - 1.0) + std::pow(w2, e - 1.0)) / 2.0;
    }
    _pairVariance = two_class_variance(c1, c3, P, Q, L);
    return 1;
}

int PopulDNA::tajnei_dist(char const* s1, char const* s2) {
    const bool ts = _transitionWeight > 0.0;
    const bool tv = _transversionWeight > 0.0;
    _pairNuclFreq = {};
    int differences = 0;
    const int sites = count_plain_pairs(*this, s1, s2, [&](int ia, int ib) {
        const auto row = static_cast<std::size_t>(ia > ib ? ia : ib);
        const auto col = static_cast<std::size_t>(ia > ib ? ib : ia);
        _pairNuclFreq[row][col] += 1.0;
        const bool transition = is_purine_transition(ia, ib) || is_pyrimidine_transition(ia, ib);
        if ((transition && ts) || (!transition && tv)) {
            ++differences;
        }
    });
    _pairSites = sites;
    _pairDifferences = differences;
    if (differences == 0) {
        _pairDistance = _pairVariance = 0.0;
        return 1;
    }
    const std::array<double, 4>& g = _nuclFreq;
    for (const double gi : g) {
        if (gi <= 0.0) {
            E.report(ERROR, TAJIMA_NEI_PLACE,
                     MessageCode::NUCLEOTIDE_NOT_FOUND_FOR_TAJIMA_NEI_CORRECTION);
            return 0;
        }
    }
    const double L = sites;
    double h = 0.0;
    for (std::size_t i = 1; i < 4; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const double x = _pairNuclFreq[i][j] / L;
            _pairNuclFreq[i][j] = x;
            h += x * x / (g[i] * g[j]);
        }
    }
    h /= 2.0;
    if (h == 0.0) {
        E.report(ERROR, TAJIMA_NEI_PLACE,
                 MessageCode::NUCLEOTIDE_NOT_FOUND_FOR_TAJIMA_NEI_CORRECTION);
        return 0;
    }
    const double p = differences / L;
    double sum_sq = 0.0;
    for (const double gi : g) {
        sum_sq += gi * gi;
    }
    const double b = 0.5 * (p * p / h + 1.0 - sum_sq);
    if (p / b >= 1.0) {
        E.report(WARNING, TAJIMA_NEI_PLACE,
                 MessageCode::SEQUENCES_TOO_DIVERGENT_FOR_TAJIMA_NEI_CORRECTION);
        _pairDistance = _pairVariance = 0.0;
        return 0;
    }
    const double w = 1.0 - p / b;
    _pairDistance = -b * std::log(w);
    _pairVariance = p * (1.0 - p) / (L * w * w);
    return 1;
}

int PopulDNA::tamura_dist(char const* s1, char const* s2) {
    double L = 0.0;
    double P = 0.0;
    double Q = 0.0;
    if (!transition_proportions(*this, s1, s2, OtherPairs::NEITHER_MISSING_NOR_GAP, L, P, Q)) {
        return 1;
    }
    const double theta = _gcContent;
    const double gc = 2.0 * theta * (1.0 - theta);
    if (gc <= 0.0) {
        E.report(ERROR, TAMURA_PLACE,
                 MessageCode::NUCLEOTIDE_COMPOSITION_TOO_UNBALANCED_FOR_TAMURA_CORRECTION);
        return 0;
    }
    const double w1 = 1.0 - P / gc - Q;
    const double w2 = 1.0 - 2.0 * Q;
    if (w1 <= 0.0 || w2 <= 0.0) {
        E.report(ERROR, TAMURA_PLACE,
                 MessageCode::NUCLEOTIDE_COMPOSITION_TOO_UNBALANCED_FOR_TAMURA_CORRECTION);
        return 0;
    }
    _pairDistance = -gc * std::log(w1) - 0.5 * (1.0 - gc) * std::log(w2);
    const double c1 = 1.0 / w1;
    const double c2 = 1.0 / w2;
    const double c3 = gc * (c1 - c2) + c2;
    _pairVariance = two_class_variance(c1, c3, P, Q, L);
    return 1;
}

int PopulDNA::tamnei_dist(char const* s1, char const* s2) {
    const bool ts = _transitionWeight > 0.0;
    const bool tv = _transversionWeight > 0.0;
    int purines = 0;     // A-G transitions
    int pyrimidines = 0; // C-T transitions
    int transversions = 0;
    const int sites = count_plain_pairs(*this, s1, s2, [&](int ia, int ib) {
        if (is_purine_transition(ia, ib)) {
            purines += ts ? 1 : 0;
        } else if (is_pyrimidine_transition(ia, ib)) {
            pyrimidines += ts ? 1 : 0;
        } else {
            transversions += tv ? 1 : 0;
        }
    });
    _pairSites = sites;
    _pairTransitions = purines + pyrimidines;
    _pairTransversions = transversions;
    _pairDifferences = purines + pyrimidines + transversions;
    if (_pairDifferences == 0 || sites == 0) {
        _pairDistance = _pairVariance = 0.0;
        return 1;
    }
    auto refuse = [&]() {
        E.report(WARNING, TAMURA_NEI_PLACE,
                 MessageCode::NUCLEOTIDE_COMPOSITION_TOO_UNBALANCED_FOR_TAMURA_NEI_CORRECTION);
        _pairDistance = _pairVariance = 0.0;
        return 0;
    };
    const double L = sites;
    const double Q = transversions / L;
    const double gA = _nuclFreq[A_];
    const double gC = _nuclFreq[C_];
    const double gG = _nuclFreq[G_];
    const double gT = _nuclFreq[T_];
    if (gA <= 0.0 || gC <= 0.0 || gG <= 0.0 || gT <= 0.0) {
        return refuse();
    }
    const double gR = gA + gG;
    const double gY = gC + gT;
    const double k1 = 2.0 * gA * gG / gR;
    const double k2 = 2.0 * gC * gT / gY;
    const double P1 = purines / L;
    const double P2 = pyrimidines / L;
    _pairPurineShare = P1;
    _pairPyrimidineShare = P2;
    _pairQ = Q;
    const double w1 = 1.0 - P1 / k1 - Q / (2.0 * gR);
    const double w2 = 1.0 - P2 / k2 - Q / (2.0 * gY);
    const double w3 = 1.0 - Q / (2.0 * gR * gY);
    const double K = 2.0 * gR * gY - k1 * gY - k2 * gR;
    // The distance is not defined where a logarithm's (or, with gamma, a
    // power's) argument is not positive.
    if (w1 <= 0.0 || w2 <= 0.0 || w3 <= 0.0) {
        return refuse();
    }
    double c1 = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
    if (_gammaA == 0.0) {
        _pairDistance = -k1 * std::log(w1) - k2 * std::log(w2) - K * std::log(w3);
        const double den1 = 2.0 * gA * gG * gR - gR * gR * P1 - gA * gG * Q;
        const double den2 = 2.0 * gC * gT * gY - gY * gY * P2 - gC * gT * Q;
        c1 = 2.0 * gA * gG * gR / den1;
        c2 = 2.0 * gC * gT * gY / den2;
        c3 = ((gA * gA + gG * gG) * gY * gY + (gT * gT + gC * gC) * gR * gR) /
                 (2.0 * gR * gR * gY * gY - gR * gY * Q) +
             2.0 * gC * gC * gT * gT / (den2 * gY) + 2.0 * gA * gA * gG * gG / (den1 * gR);
    } else {
        const double a = _gammaA;
        const double e = -1.0 / a;
        const double d = a * (k1 * std::pow(w1, e) + k2 * std::pow(w2, e) + K * std::pow(w3, e) -
                              2.0 * (gR * gY + gA * gG + gC * gT));
        if (!(d >= SMALLEST_DISTANCE && d <= LARGEST_DISTANCE)) {
            E.report(WARNING, TAMURA_NEI_PLACE,
                     MessageCode::NUCLEOTIDE_COMPOSITION_TOO_UNBALANCED_FOR_TAMURA_NEI_CORRECTION);
            E.report(WARNING, TAMURA_NEI_PLACE, MessageCode::DISTANCE_MATRIX_COULD_NOT_BE_COMPUTED);
            _pairDistance = _pairVariance = 0.0;
            return 0;
        }
        _pairDistance = d;
        const double f = -(1.0 / a + 1.0);
        c1 = std::pow(w1, f);
        c2 = std::pow(w2, f);
        c3 = (k1 / (2.0 * gR)) * c1 + (k2 / (2.0 * gY)) * c2 +
             std::pow(w3, f) *
                 ((gA * gA + gG * gG) / (2.0 * gR * gR) + (gT * gT + gC * gC) / (2.0 * gY * gY));
    }
    const double mean = c1 * P1 + c2 * P2 + c3 * Q;
    _pairVariance = (c1 * c1 * P1 + c2 * c2 * P2 + c3 * c3 * Q - mean * mean) / L;
    return 1;
}

int PopulDNA::comp_nucl_freq() {
    for (const double f : _nuclFreq) {
        if (f > 0.0) {
            return 1;
        }
    }
    if (!has_haplotypes(*this, NUCL_FREQ_PLACE)) {
        return 0;
    }
    _nuclFreq = {};
    double total = 0.0;
    for (const PHaploDef* entry : haplo_entries) {
        const my_string& s = sequence_of(*entry);
        if (s.is_null() != 0) {
            continue;
        }
        const int count = entry->count();
        total += static_cast<double>(s.length()) * count;
        for (int i = 0; i < s.length(); ++i) {
            const int k = nucleotide_index(s[i]);
            if (k >= 0) {
                _nuclFreq[static_cast<std::size_t>(k)] += count;
            }
        }
    }
    if (total > 0.0) {
        double sum = 0.0;
        for (double& f : _nuclFreq) {
            f /= total;
            sum += f;
        }
        if (sum > 0.0) {
            for (double& f : _nuclFreq) {
                f /= sum;
            }
        }
    } else {
        _nuclFreq = {};
    }
    _gcContent = _nuclFreq[C_] + _nuclFreq[G_];
    return 1;
}
