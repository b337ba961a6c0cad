// Pieces shared by the four sample classes of the data types: the walk over
// the usable sites of two sequences, the check of a haplotype list, the
// frame that fills a distance matrix row by row, and the molecular
// diversity indices from a matrix. Not for use outside src/datatypes/.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>
#include <vector>

#include "datamodel/hapdef.h"
#include "foundation/cstring.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/recmat.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"

// The name of the reference haplotype of DNA and RFLP samples.
inline constexpr const char* ARBITRARY_REFERENCE_NAME = "Arbitrary reference haplotype";

// The sequence (allele text) of a haplotype entry; an empty text when the
// entry refers to no definition.
const my_string& sequence_of(const PHaploDef& entry);

// The state of site i of a sequence of `length` characters: its character,
// or the missing-data character past its end.
inline char site_state(const char* s, std::size_t length, std::size_t i, char missing) {
    return i < length ? s[i] : missing;
}

// The sequences of a sample's entries with their lengths and counts, in
// list order.
struct Sequence {
    const char* text;
    std::size_t length;
    int count;
};
std::vector<Sequence> sequences_of(const PopGenetics& sample);

// The ranks of the states of a site for the reference haplotype, the lowest
// taken first: a base, then the gap, then any other state (DNA's ambiguity
// codes).
enum ReferenceRank : int { BASE_RANK = 0, GAP_RANK = 1, OTHER_RANK = 2 };

// Builds the sample's reference haplotype once (DNA and RFLP): named
// ARBITRARY_REFERENCE_NAME, as long as the first sequence; at each site the
// first sequence's state when keep(state) holds, else, of the states that
// are not missing, the first in list order of the lowest rank(state) (a
// ReferenceRank), else the missing-data character. The ranks are chosen so
// that what the comparison counts at a site does not hang on the order of
// the lines: a base wherever a sequence has one, a gap only where none
// does. 1 when the reference exists; 0 for an empty list, or after a MEMORY
// report from `place`.
template <class Keep, class Rank>
int build_reference_haplotype(PopGenetics& sample, const char* place, Keep&& keep, Rank&& rank);

// The frame of the site comparison of DNA and RFLP samples: the usability,
// missing-data and polymorphism arrays made anew for the reference's L
// sites (usable, no missing data, not polymorphic), and for every site
// whose reference state r is missing or the separator: not usable, missing
// fraction 1, and a separator column taken off `num_sites` (which starts at
// L). At the other sites every state c of the sequences, in list order:
// missing copies are counted, c == r is skipped, any other goes to
// differ(site, r, c); then the fraction of missing copies (none when the
// sample size is 0) makes the site unusable above _maxMissingLevel.
// begin() runs before the arrays are made and returns false after a MEMORY
// report of its own; 0 then, and when there is no reference string; else 1.
template <class Begin, class Differ>
int compare_with_reference(PopGenetics& sample, int& num_sites, const char* memory_place,
                           Begin&& begin, Differ&& differ);

// Calls visit(a, b) with the states of the two sequences at every usable
// site, in site order. The sites are those of the usability flags (all of
// them usable when there are none yet: then the first sequence's sites); a
// site past the end of either sequence reads as the missing-data character.
template <class Visit>
void walk_usable_sites(const char* s1, const char* s2, const std::vector<int>& use, char missing,
                       Visit&& visit) {
    const std::size_t len1 = std::strlen(s1);
    const std::size_t len2 = std::strlen(s2);
    const bool flagged = !use.empty();
    const std::size_t sites = flagged ? use.size() : len1;
    const std::size_t common = std::min(sites, std::min(len1, len2));
    const int* usable = use.data();
    for (std::size_t i = 0; i < common; ++i) {
        if (!flagged || usable[i] != 0) {
            visit(s1[i], s2[i]);
        }
    }
    for (std::size_t i = common; i < sites; ++i) {
        if (!flagged || usable[i] != 0) {
            visit(site_state(s1, len1, i, missing), site_state(s2, len2, i, missing));
        }
    }
}

template <class Keep, class Rank>
int build_reference_haplotype(PopGenetics& sample, const char* place, Keep&& keep, Rank&& rank) {
    if (sample.haplo_entries.IsEmpty()) {
        return 0;
    }
    if (sample._arbitraryHaplotype.allele_text().is_null() == 0) {
        return 1;
    }
    const char missing = sample.sample_profile.MissingData;
    try {
        const std::vector<Sequence> seqs = sequences_of(sample);
        my_string reference(sequence_of(*sample.haplo_entries[0]));
        for (std::size_t i = 0; i < seqs[0].length; ++i) {
            if (keep(seqs[0].text[i])) {
                continue;
            }
            char chosen = missing;
            int chosen_rank = 0;
            for (const Sequence& s : seqs) {
                const char c = site_state(s.text, s.length, i, missing);
                if (c == missing) {
                    continue;
                }
                const int r = rank(c);
                if (chosen == missing || r < chosen_rank) {
                    chosen = c;
                    chosen_rank = r;
                    if (r == BASE_RANK) {
                        break;
                    }
                }
            }
            reference[static_cast<int>(i)] = chosen;
        }
        sample._arbitraryHaplotype.set_name(my_string(ARBITRARY_REFERENCE_NAME));
        sample._arbitraryHaplotype.set_allele_text(reference);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    return 1;
}

template <class Begin, class Differ>
int compare_with_reference(PopGenetics& sample, int& num_sites, const char* memory_place,
                           Begin&& begin, Differ&& differ) {
    const my_string& reference = sample._arbitraryHaplotype.allele_text();
    if (reference.is_null() != 0) {
        return 0;
    }
    const auto sites = static_cast<std::size_t>(reference.length());
    if (!begin(sites)) {
        return 0;
    }
    try {
        sample._missDataPerLocus.assign(sites, 0.0);
        sample._useSite.assign(sites, 1);
        sample.polym_flags.assign(sites, 0);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, memory_place, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    num_sites = reference.length();
    const char missing = sample.sample_profile.MissingData;
    const char separator = sample.sample_profile.LocusSeparator;
    const std::vector<Sequence> seqs = sequences_of(sample);
    for (std::size_t i = 0; i < sites; ++i) {
        const char r = reference[static_cast<int>(i)];
        if (r == missing || r == separator) {
            sample._useSite[i] = 0;
            sample._missDataPerLocus[i] = 1.0;
            if (r == separator) {
                --num_sites;
            }
            continue;
        }
        double missing_copies = 0.0;
        for (const Sequence& s : seqs) {
            const char c = site_state(s.text, s.length, i, missing);
            if (c == missing) {
                missing_copies += s.count;
            } else if (c != r) {
                differ(i, r, c);
            }
        }
        if (sample.sample_size != 0.0) {
            sample._missDataPerLocus[i] = missing_copies / sample.sample_size;
            if (sample._missDataPerLocus[i] > sample._maxMissingLevel) {
                sample._useSite[i] = 0;
            }
        }
    }
    return 1;
}

// A distance as the whole number of differences kept as a sample's largest
// pairwise distance: truncated toward zero, at most the largest int.
int truncated_distance(double d);

// The log lines around a distance computation of microsatellite and
// standard data: its beginning, and its end with the elapsed milliseconds
// since `start` (a get_sys_clock() value).
void log_distances_begin();
void log_distances_done(std::clock_t start);

// The places and kinds of the reports of check_data.
struct HaplotypeListCheck {
    const char* place;
    const char* count_place; // of the haplotype-count report (111)
    ErrorType count_kind;    // WARNING, or ERROR for microsatellites
    bool same_length;        // DNA and RFLP: one sequence length
    MessageCode length_code = MessageCode::DNA_SEQUENCES_HAVE_DIFFERENT_LENGTHS;
};

// check_data of every class: sample size (110), haplotype count (111) and,
// when asked, one sequence length. 1 when nothing was reported, else 0.
int check_haplotype_list(PopGenetics& sample, HaplotypeListCheck const& check);

// The first steps of evaluate_polymorphism of every class: the allowed
// level of missing data from the settings, then, for genotypes of unknown
// phase that have not been turned into gametes, the comparison of the
// individuals locus by locus. True when that comparison was the evaluation.
bool evaluated_as_genotypes(PopGenetics& sample, settings const& run);

// evaluate_polymorphism of microsatellite and standard samples: the
// genotype comparison, or the comparison of the haplotypes locus by locus.
// 1.
int evaluate_loci(PopGenetics& sample, settings const& run);

// The allele of a haplotype entry at a locus; null when the entry holds no
// allele there or its allele is named by the missing-data character alone.
const TAllele* present_allele(const PHaploDef& entry, std::size_t locus, const my_string& missing);

// Grows the project's flags of substitution sites to `sites` flags, the
// new ones false; flags already set stay set.
void grow_subst_polym_sites(int sites);

// Frees the owned blocks of the statistics layer: the per-locus arrays, the
// mismatch counts, the distance matrix and the polymorphism flags.
void release_statistics_blocks(PopGenetics& sample);

// True when the sample has haplotype entries; else ERROR 108 from `place`.
bool has_haplotypes(const PopGenetics& sample, const char* place);

// The factor of a DNA or RFLP matrix: the number of usable sites for a
// distance per site when the caller asks for scaling, else 1.
inline double matrix_scale(const PopGenetics& sample, int scaleByLoci, bool per_site) {
    return scaleByLoci != 0 && per_site ? static_cast<double>(sample._nbUsableLoci) : 1.0;
}

// Makes the per-site flag arrays `sites` zeros each; false after a MEMORY
// report from `place`.
bool make_site_flags(std::size_t sites, const char* place,
                     std::initializer_list<std::vector<int>*> flags);

// The end of the distance-matrix task: a computation that did not run to
// its end (`computed` 0: a stop, a pair or an allele it could not compare,
// each reported where it happened) leaves no matrix, so that the caller
// finds none instead of a partly filled one.
void drop_unfinished_matrix(PopGenetics& sample, int computed);

// Gives the sample a new zero n x n distance matrix (stored as the sample's
// _distMatStorage says) and stores n as its
// haplotype count; _maxMismatch starts at 0. A failed allocation is a
// MEMORY report from `place` (which throws).
void new_distance_matrix(PopGenetics& sample, int n, const char* place);

// Fills the lower triangle of `m` for n haplotypes: for each row i,
// begin_row(i), then pair(i, j) for j < i; either returning false ends the
// fill with 0 (its own report made). After each row the progress line is
// printed and a stop request ends the fill with 0; then cell (i, i) is 0.
// 1 when every row is filled.
template <class BeginRow, class Pair>
int fill_rows(RectMat& m, int n, settings* run, BeginRow&& begin_row, Pair&& pair) {
    for (int i = 0; i < n; ++i) {
        if (!begin_row(i)) {
            return 0;
        }
        for (int j = 0; j < i; ++j) {
            if (!pair(i, j)) {
                return 0;
            }
        }
        if (run != nullptr) {
            run->print_message();
            if (run->is_stop() != 0) {
                return 0;
            }
        }
        m(i, i) = 0.0;
    }
    return 1;
}

// The pairs of a DNA or RFLP matrix: the sample's bound _distanceFunction
// on every pair of sequences i > j; a refused pair is ERROR 136 from
// `pair_place` and ends the fill. Cell (i, j) takes the distance times
// `scale`, and cell (j, i) of a matrix stored in full the square root of its
// variance times `scale` (0 for a negative variance when `sd_sign_test` is
// set).
template <class Sample>
int fill_sequence_matrix(Sample& sample, settings* run, double scale, const char* pair_place,
                         bool sd_sign_test) {
    const int n = sample.haplo_entries.GetItemsInContainer();
    std::vector<const char*> seqs;
    seqs.reserve(static_cast<std::size_t>(n));
    for (const PHaploDef* entry : sample.haplo_entries) {
        seqs.push_back(sequence_of(*entry).c_str());
    }
    RectMat& m = *sample._distMat;
    const bool upper = m.storage() == MatrixStorage::full;
    const auto distance = sample._distanceFunction;
    return fill_rows(
        m, n, run, [](int) { return true; },
        [&](int i, int j) {
            const auto a = static_cast<std::size_t>(i);
            const auto b = static_cast<std::size_t>(j);
            if ((sample.*distance)(seqs[a], seqs[b]) == 0) {
                E.report(ERROR, pair_place, MessageCode::DISTANCE_MATRIX_COULD_NOT_BE_COMPUTED);
                return false;
            }
            const double d = sample._pairDistance * scale;
            if (d > sample._maxMismatch) {
                sample._maxMismatch = truncated_distance(d);
            }
            m(i, j) = d;
            if (upper) {
                const double variance = sample._pairVariance;
                m(j, i) = !sd_sign_test || variance >= 0.0 ? std::sqrt(variance) * scale : 0.0;
            }
            return true;
        });
}

// The number of loci of a microsatellite or standard sample that its
// distances walk: those of the usability flags, or without flags the first
// haplotype's loci.
int loci_of_distances(const PopGenetics& sample);

// The matrix of microsatellite and standard samples: ERROR 108 from
// `place` (result 0) without haplotypes; else a new n x n matrix, and when
// the first haplotype has loci, between the log lines of the distance
// computation: for each row i, read(i, usable, row) fills the values of
// haplotype i at the usable loci `usable` (row holds one Value per locus;
// false after its own report ends the fill with 0); the distance of i > j
// is the sum over the usable loci of locus(value_i, value_j). The upper
// triangle stays 0; _maxMismatch is the largest distance, truncated.
template <class Value, class Read, class Locus>
int locus_distance_matrix(PopGenetics& sample, settings* run, const char* place, Read&& read,
                          Locus&& locus) {
    if (!has_haplotypes(sample, place)) {
        return 0;
    }
    const int n = sample.haplo_entries.GetItemsInContainer();
    new_distance_matrix(sample, n, place);
    const int loci = loci_of_distances(sample);
    if (loci == 0) {
        return 1;
    }
    std::vector<std::vector<Value>> values(static_cast<std::size_t>(n));
    std::vector<std::size_t> usable;
    for (int l = 0; l < loci; ++l) {
        if (sample._useSite.empty() || sample._useSite[static_cast<std::size_t>(l)] != 0) {
            usable.push_back(static_cast<std::size_t>(l));
        }
    }
    RectMat& m = *sample._distMat;
    log_distances_begin();
    const std::clock_t start = get_sys_clock();
    const int done = fill_rows(
        m, n, run,
        [&](int i) {
            std::vector<Value>& row = values[static_cast<std::size_t>(i)];
            row.assign(static_cast<std::size_t>(loci), Value{});
            return read(i, usable, row);
        },
        [&](int i, int j) {
            const std::vector<Value>& a = values[static_cast<std::size_t>(i)];
            const std::vector<Value>& b = values[static_cast<std::size_t>(j)];
            double d = 0.0;
            for (const std::size_t l : usable) {
                d += locus(a[l], b[l]);
            }
            if (d > sample._maxMismatch) {
                sample._maxMismatch = truncated_distance(d);
            }
            m(i, j) = d;
            return true;
        });
    if (done != 0) {
        log_distances_done(start);
    }
    return done;
}

// The molecular diversity indices of a sample of n gene copies and L usable
// loci from the weighted sum S of the pairwise distances.
struct DiversityIndices {
    double pi = 0.0;        // mean number of pairwise differences
    double sd_pi = 0.0;     // Tajima's s.d.
    double per_locus = 0.0; // pi / L
    double sd_per_locus = 0.0;
};

// pi = S / (n (n - 1) / 2), its variance (3 n (n + 1) pi + 2 (n^2 + n + 3)
// pi^2) / (11 n^2 - 7 n + 6), p = pi / L and the variance of p
// (n + 1) p / (3 (n - 1) L) + 2 (n^2 + n + 3) p^2 / (9 (n^2 - n)); all four 0
// unless n > 1 and L != 0. A variance that is not above 0 gives an s.d. of 0.
DiversityIndices diversity_indices(double sum, double n, int loci);

// The weighted sum over the pairs of entries i > j of c_i c_j (an integer
// product) times the matrix's distance (i, j). The matrix must exist.
double weighted_pair_sum(const PopGenetics& sample);

// Stores the indices of the weighted sum into a sample's _pi, _sdPi,
// _geneDiversityOverLoci and _sdGeneDiversityOverLoci (DNA, RFLP and
// microsatellite samples).
template <class Sample> void store_diversity(Sample& sample, double sum) {
    const DiversityIndices d = diversity_indices(sum, sample.sample_size, sample._nbUsableLoci);
    sample._pi = d.pi;
    sample._sdPi = d.sd_pi;
    sample._geneDiversityOverLoci = d.per_locus;
    sample._sdGeneDiversityOverLoci = d.sd_per_locus;
}

// The indices of a DNA or RFLP sample: the weighted sum, times the usable
// sites when the matrix holds distances per site.
template <class Sample> void store_sequence_diversity(Sample& sample) {
    double sum = weighted_pair_sum(sample);
    if (is_per_site_distance(sample._distanceMethod)) {
        sum *= sample._nbUsableLoci;
    }
    store_diversity(sample, sum);
}

// The frame of compute_molecular_diversity common to every class: computes
// the matrix when there is none (`compute` sets what the class sets first
// and computes it), then checks the list and the first haplotype's data.
// Returns -1 when the indices are to be computed, else the member's result.
struct DiversityPlaces {
    const char* failed;     // ERROR 136: the matrix could not be computed
    const char* empty_list; // ERROR 108
    const char* no_data;    // ERROR 122
};
template <class Compute>
int diversity_preconditions(PopGenetics& sample, DiversityPlaces const& places, Compute&& compute) {
    if (sample.get_dist_mat() == nullptr && compute() == 0) {
        E.report(ERROR, places.failed, MessageCode::DISTANCE_MATRIX_COULD_NOT_BE_COMPUTED);
        return 0;
    }
    if (!has_haplotypes(sample, places.empty_list)) {
        return 0;
    }
    if (sample.get_dist_mat() == nullptr) {
        return 1;
    }
    const HaploDef* first = sample.haplo_entries[0]->definition();
    if (first == nullptr || first->allele_text().is_null() != 0) {
        E.report(ERROR, places.no_data, MessageCode::DISTANCE_MATRIX_DOES_NOT_EXIST);
        return 1;
    }
    return -1;
}
