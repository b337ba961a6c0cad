// The pairwise population distances: every pair of samples gets its FST from
// a two-sample AMOVA, the mean numbers of pairwise differences within and
// between the samples, delta mu squared of the allele sizes and the
// divergence time, size ratio and ancestral size under unequal population
// sizes, each tested by moving gene copies (or whole individuals) between
// the two samples. Then the section of the comparisons is written
// (amova_pairwise_output.cpp) and the Mantel test gets the FST matrix, or,
// when it is asked for but cannot run (no Mantel section, or a Y matrix from
// FST that were not computed), the page and the log say why it was not run.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amova_pairwise.h"
#include "datamodel/dmat.h"
#include "datamodel/hapdef.h"
#include "differentiation/mantel.h"
#include "foundation/broyden.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/memory_limit.h"
#include "foundation/public.h"
#include "foundation/random.h"
#include "popgen/popgen.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

// Tries of the divergence-time solver for the observed pair and for each
// permutation.
constexpr int kObservedTries = 50;
constexpr int kPermutedTries = 20;

bool statistics_wanted(const settings& s) {
    return s.ComputePairwiseFST != 0 || s.PrintMissIntermatchs != 0;
}

// The pairwise task, or the delta mu squared, which runs the pair loop.
bool pair_task_asked(const settings& s) {
    return (s.TaskNumber & TASK_PAIRWISE_FST) != 0 || s.ComputeDeltaMuSqr != 0;
}

// In place of a Mantel test that was asked for and is not run: the line
// "Mantel test not run: <why>" on the page and a WARNING in the log.
void mantel_not_run(std::ostream& out, const std::string& why) {
    const std::string text = "Mantel test not run: " + why;
    out << "\n" << as_text(text) << "\n";
    E.report(WARNING, kPairPlace,
             MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS,
             my_string(text.c_str()));
}

// The end of the pairwise part: the Mantel test when task bit 65536 asks for
// it, or the line that says why it is not run. `no_fst` is null when the
// pairwise FST were computed, and otherwise says why there are none; a Y
// matrix of the user's own needs none. A project read without a Mantel
// section has no used labels (a section read has at least 3).
void mantel_test_or_why_not(Mantel* mantel, settings& s, TriMat& fst,
                            const std::vector<my_string>& names, bool pooled, const char* no_fst) {
    if ((s.TaskNumber & TASK_MANTEL) == 0 || mantel == nullptr) {
        return;
    }
    if (mantel->used_y_matrix_labels.GetItemsInContainer() == 0) {
        mantel_not_run(*s.ofs(), "the project has no [[Mantel]] section");
    } else if (no_fst == nullptr || mantel->y_is_custom()) {
        (void)mantel->do_mantel_test(fst, names, pooled, *s.ofs(), s, s.NumPermMantel);
    } else {
        mantel_not_run(*s.ofs(), "its Y matrix (" + std::string(mantel->y_matrix_type.c_str()) +
                                     ") comes from the pairwise FSTs, " + no_fst);
    }
}

// Whether the pair vectors, with room for twice the gene copies of the
// `largest` sample, fit in what `bound` lets the process take; else the
// ERROR that names the sample, kept as an analysis left undone.
bool pair_vectors_fit(const Population& largest, const MemoryBound& bound) {
    const double needed = pair_gene_copy_bytes(largest.sample_size);
    if (fits_in_memory(needed, bound)) {
        return true;
    }
    const std::string detail = gene_copy_refusal(
        largest.sample_name.c_str(), largest.sample_size,
        "one entry per gene copy of a pair of samples with it, for the pairwise FST,", needed,
        bound,
        "lower the counts of its haplotypes or individuals, or leave the pairwise FST out "
        "(TaskNumber without 1024, and without 65536 for a Mantel test of the pairwise FSTs, or "
        "ComputePairwiseFST=0 and PrintMissIntermatchs=0)");
    E.report(ERROR, kPairPlace, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
             my_string(detail.c_str()));
    keep_analysis_left_undone(detail);
    return false;
}

// The `n` random numbers of one permutation, drawn in parts between which
// the stop of `run` is read: the numbers of one draw of n, unless a stop
// ends the draws early.
void draw_in_parts(double* out, int n, const settings* run) {
    for (int first = 0; first < n; first += static_cast<int>(kCopiesBetweenStopReads)) {
        if (first > 0 && run_is_stopped(run)) {
            return;
        }
        ran3_draws(out + first, std::min(n - first, static_cast<int>(kCopiesBetweenStopReads)));
    }
}

// PiX from the within-sample sum per gene copy: 2 S / (n - 1), 0 for a
// sample of at most one gene copy.
double mean_within(double s, double n) {
    return n > 1.0 ? 2.0 * s / (n - 1.0) : 0.0;
}

// The divergence estimate of one pair; converged is false when the solver
// did not converge or a difference is 0 (then no estimate is made).
struct Divergence {
    bool estimated = false;
    bool converged = false;
    double tau = 0.0;
    double k = 0.0;
    double theta0 = 0.0;
};

Divergence solve_divergence(double pi_x, double pi_y, double pi_xy, int tries) {
    Divergence d;
    if (pi_x == 0.0 || pi_y == 0.0 || pi_xy == 0.0) {
        return d;
    }
    TSolveDivTimes solver(static_cast<my_float>(pi_x), static_cast<my_float>(pi_y),
                          static_cast<my_float>(pi_xy));
    d.estimated = true;
    d.converged = solver.solve(tries) != 0;
    d.tau = static_cast<double>(solver.T());
    d.k = static_cast<double>(solver.k());
    d.theta0 = static_cast<double>(solver.theta0());
    return d;
}

// The mean allele sizes of a sample, computed afresh; none for a sample
// that keeps no allele sizes.
const MY_TArrayAsVector<double>* mean_allele_sizes(Population* p) {
    auto* g = dynamic_cast<PopGenetics*>(p);
    if (g == nullptr) {
        return nullptr;
    }
    g->computeMeanAlleleSizes();
    return &g->_locusMeanAlleleSize;
}

// Delta mu squared compares the samples' mean allele sizes, each allele read
// as the number its name begins with, whatever the data type; a locus whose
// mean is 0 in either sample is passed over. The sites of DNA sequences and
// RFLP haplotypes are no alleles with sizes. Where no locus of any sample
// holds an allele whose name reads as a number (words, or no loci at all),
// every locus would be passed over: the distances are not computed.
bool delta_mu_computable(const settings& s, const std::vector<Population*>& table) {
    if (s.ComputeDeltaMuSqr == 0 || s.get_data_type() == DNA || s.get_data_type() == RFLP) {
        return false;
    }
    for (Population* p : table) {
        const MY_TArrayAsVector<double>* sizes = mean_allele_sizes(p);
        if (sizes == nullptr) {
            continue;
        }
        for (int l = 0; l < sizes->GetItemsInContainer(); ++l) {
            if ((*sizes)[l] != 0.0) {
                return true;
            }
        }
    }
    return false;
}

// Delta mu squared: the mean over the loci where neither sample's mean size
// is 0 of the squared difference of the means; 0 when no locus counts.
double delta_mu_squared(const MY_TArrayAsVector<double>* a, const MY_TArrayAsVector<double>* b) {
    if (a == nullptr || b == nullptr) {
        return 0.0;
    }
    const int loci = a->GetItemsInContainer();
    const int other = b->GetItemsInContainer();
    double sum = 0.0;
    int counted = 0;
    for (int l = 0; l < loci && l < other; ++l) {
        const double ma = (*a)[l];
        const double mb = (*b)[l];
        if (ma == 0.0 || mb == 0.0) {
            continue;
        }
        sum += (ma - mb) * (ma - mb);
        ++counted;
    }
    return counted > 0 ? sum / counted : 0.0;
}

} // namespace

bool pair_vectors_wanted(const settings& s) {
    return pair_task_asked(s) && statistics_wanted(s);
}

PairwiseMatrices::PairwiseMatrices(int nb_samples)
    : n(nb_samples), fst(nb_samples), va(nb_samples), fst_p(nb_samples), fst_p_sd(nb_samples),
      differences(nb_samples, nb_samples), pxy_p(nb_samples), corrected_p(nb_samples),
      delta_mu(nb_samples), tau(nb_samples), size_ratio(nb_samples), theta0(nb_samples),
      not_converged(nb_samples), tau_p(nb_samples), size_ratio_p(nb_samples), theta0_p(nb_samples) {
}

int fill_bipop_vector(const Population* a, const Population* b, int* v, int room,
                      const settings* run) {
    int written = 0;
    for (const Population* p : {a, b}) {
        const MY_TIArrayAsVector<PHaploDef>& list =
            p->sample_profile.genotypic_data() != 0 ? p->gene_copy_entries : p->haplo_entries;
        for (const PHaploDef* entry : list) {
            const HaploDef* def = entry->definition();
            const int h = def != nullptr ? def->matrix_index() : -1;
            for (int c = 0; c < entry->count(); ++c) {
                if (run_is_stopped_at(run, written + 1L)) {
                    return written;
                }
                if (written < room) {
                    v[written] = h;
                }
                ++written;
            }
        }
    }
    return written;
}

bool Amova::moves_individuals() const {
    return samples->GenotypicData != 0 && samples->GameticPhase == 0;
}

int Amova::CalcPairDist() {
    PairwiseMatrices m(samples->NbPopulations());
    return pair_distances(m);
}

int Amova::pair_distances(PairwiseMatrices& m) {
    settings& s = *run_settings;
    const int n = m.n;

    // The test switch follows the permutation count and the statistics.
    num_permutations = s.NumPermutationsFST;
    if (num_permutations <= 0) {
        num_permutations = 1;
        s.TestSignificancePairewiseFST = 0;
    } else {
        s.TestSignificancePairewiseFST = statistics_wanted(s) ? 1 : 0;
    }

    if (samples->GenotypicData != 0 && samples->GameticPhase == 0 && s.RecessiveAllelesEM != 0) {
        *s.ofs() << "Population pairwise FSTs not possible with recessive Data" << std::endl;
        // A Y matrix of the user's own is labelled by its own rows and needs
        // no sample names.
        const bool pooled = samples->NbPopulations() > 0 && (*samples)[0]->is_group;
        mantel_test_or_why_not(mantel, s, m.fst, {}, pooled,
                               "which are not computed for recessive data of unknown gametic "
                               "phase (RecessiveAllelesEM=1)");
        return 1;
    }

    const PermutationPlan plan = plan_permutations(num_permutations);
    if (plan.too_many) {
        E.report(ERROR, kPairPlace, MessageCode::TOO_MANY_ELEMENTS_TO_PERMUTE_DISTANCE_MATRIX);
        return 0;
    }
    num_permutations = plan.count;

    if (s.is_stop() != 0) {
        return 0;
    }
    s.set_message("Computing pairwise distances...");
    const std::clock_t start = get_sys_clock();

    // The samples by AMOVA number.
    std::vector<Population*> table(static_cast<std::size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        Population* p = (*samples)[i];
        const int a = p->pop_index();
        if (a < 0 || a >= n || table[static_cast<std::size_t>(a)] != nullptr) {
            E.report(ERROR, kPairPlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE,
                     my_string("sample \"") + p->pop_name() + "\" has the number " +
                         std::to_string(a).c_str() + ", outside 1 .. " + std::to_string(n).c_str() +
                         " or given twice");
            return 0;
        }
        table[static_cast<std::size_t>(a)] = p;
    }
    const bool pair_task = pair_task_asked(s);
    const bool delta_mu = pair_task && delta_mu_computable(s, table);
    bool fst_computed = false;
    if (pair_task) {
        const int h = nb_haplotypes();
        const Population* largest = nullptr;
        for (Population* p : table) {
            p->CreatePermutationVectors(h);
            largest = largest == nullptr || p->sample_size > largest->sample_size ? p : largest;
        }
        // Only the statistics take the gene copies of the pairs, one entry
        // each: the vectors hold room for twice the largest sample.
        const bool statistics = statistics_wanted(s);
        const double copies = statistics && largest != nullptr ? largest->sample_size : 0.0;
        if (statistics && largest != nullptr &&
            !pair_vectors_fit(*largest, memory_the_process_may_take())) {
            for (Population* p : table) {
                p->DeletePermutationVectors();
            }
            return 0;
        }
        PairVectors vectors;
        std::vector<PairWithinSums> within;
        try {
            const auto room = static_cast<std::size_t>(2.0 * copies);
            if (!assign_in_parts(vectors.copies, room, run_settings) ||
                !assign_in_parts(vectors.draws, room, run_settings)) {
                return 0; // stopped: the run ends
            }
            within.assign(static_cast<std::size_t>(n), PairWithinSums{});
        } catch (const std::bad_alloc&) {
            E.report(MEMORY, kPairPlace, MessageCode::NOT_ENOUGH_MEMORY);
            return 0;
        }
        const int status = pair_loop(m, table, vectors, within, plan, delta_mu);
        if (status <= 0) {
            return 0;
        }
        fst_computed = statistics_wanted(s);
        for (Population* p : table) {
            p->DeletePermutationVectors();
        }
        engine_log() << "\n"
                     << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start))
                     << " ms to compute pairwise differences"
                     << (s.TestSignificancePairewiseFST != 0 ? " and test significance" : "")
                     << std::endl;
        PairwiseSectionInput in;
        for (const Population* p : table) {
            in.names.emplace_back(p->pop_name().c_str());
            in.with_pairs.push_back(!p->one_gene_copy());
        }
        in.num_permutations = num_permutations;
        in.project_name = s.get_project_file().c_str();
        in.fst_computed = fst_computed;
        in.delta_mu_computed = delta_mu;
        print_pairwise_section(*s.ofs(), s, m, in);
    }
    *s.ofs() << std::endl;

    // Without the pairwise task these data get no pairwise FST; with it the
    // settings left them out.
    std::vector<my_string> names;
    for (const Population* p : table) {
        names.push_back(p->pop_name());
    }
    const char* const no_fst = fst_computed ? nullptr
                               : pair_task
                                   ? "which were not computed (ComputePairwiseFST=1 computes them)"
                                   : "which are not computed for these data";
    mantel_test_or_why_not(mantel, s, m.fst, names, n > 0 && table[0]->is_group, no_fst);
    return 1;
}

int Amova::pair_loop(PairwiseMatrices& m, const std::vector<Population*>& table, PairVectors& v,
                     std::vector<PairWithinSums>& within, const PermutationPlan& plan,
                     bool delta_mu) {
    settings& s = *run_settings;
    const bool statistics = statistics_wanted(s);
    const bool tests = s.TestSignificancePairewiseFST != 0;
    const MY_TArrayAsVector<double>* sizes_a = nullptr;
    for (int i = 0; i < m.n; ++i) {
        if (delta_mu) {
            sizes_a = mean_allele_sizes(table[static_cast<std::size_t>(i)]);
        }
        for (int j = i + 1; j < m.n; ++j) {
            PairFrame pair;
            pair.i = i;
            pair.j = j;
            pair.a = table[static_cast<std::size_t>(i)];
            pair.b = table[static_cast<std::size_t>(j)];
            if (delta_mu) {
                m.delta_mu(i, j) = delta_mu_squared(sizes_a, mean_allele_sizes(pair.b));
            }
            if (!statistics) {
                continue;
            }
            if (!observed_pair(m, pair, v, within)) {
                return 0;
            }
            if (tests && !pair_test(m, pair, v, plan)) {
                return 0;
            }
        }
    }
    return 1;
}

bool Amova::observed_pair(PairwiseMatrices& m, PairFrame& pair, PairVectors& v,
                          std::vector<PairWithinSums>& within) {
    Population* pa = pair.a;
    Population* pb = pair.b;
    pair.n_a = pa->sample_size;
    pair.n_b = pb->sample_size;
    pair.total = pair.n_a + pair.n_b;
    pair.nc = pair.total > 0.0
                  ? pair.total - (pair.n_a * pair.n_a + pair.n_b * pair.n_b) / pair.total
                  : 0.0;
    n_coef[0] = pair.nc;
    if (pair.nc == 0.0) {
        E.report(ERROR, kPairPlace, MessageCode::NO_DEGREES_OF_FREEDOM_LEFT);
        return false;
    }
    pair.whole_a = static_cast<int>(pair.n_a);
    pair.whole_n = static_cast<int>(pair.total);
    const int room = static_cast<int>(v.copies.size());
    const int listed = fill_bipop_vector(pa, pb, v.copies.data(), room, run_settings);
    if (run_is_stopped(run_settings)) {
        return false;
    }
    if (listed != pair.whole_n || pair.whole_n > room) {
        E.report(ERROR, kPairPlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE,
                 my_string("the samples \"") + pa->pop_name() + "\" and \"" + pb->pop_name() +
                     "\" list " + std::to_string(listed).c_str() + " gene copies for " +
                     std::to_string(pair.whole_n).c_str());
        return false;
    }
    // Tests that move individuals leave the lone copies where they stand:
    // a's, the last of its list, go to the front of its part, so that the
    // individuals of both samples lie side by side in between.
    pair.lone_a = 0;
    pair.lone_b = 0;
    if (moves_individuals()) {
        pair.lone_a = static_cast<int>(pa->lone_gene_copies());
        pair.lone_b = static_cast<int>(pb->lone_gene_copies());
        int* copies = v.copies.data();
        std::rotate(copies, copies + (pair.whole_a - pair.lone_a), copies + pair.whole_a);
    }
    pair.nb_definitions = haplo_db != nullptr ? haplo_db->size() : 0;
    int outside = pa->SetUpVectorsAfterPermutation(v.copies.data(), pair.nb_definitions);
    outside +=
        pb->SetUpVectorsAfterPermutation(v.copies.data() + pair.whole_a, pair.nb_definitions);
    if (outside != 0) {
        return false;
    }
    pair.c = pair.total > 2.0 ? 1.0 / (pair.total - 2.0) : 100000.0;
    for (const int x : {pair.i, pair.j}) {
        Population* p = x == pair.i ? pa : pb;
        PairWithinSums& ws = within[static_cast<std::size_t>(x)];
        if (ws.s < 0.0) {
            ws.s = p->SSDWP_div_freq(*dist_mat);
            ws.w = ws.s * p->sample_size;
            ws.pi =
                p->sample_size > 1.0 ? 2.0 * ws.w / (p->sample_size * (p->sample_size - 1.0)) : 0.0;
            m.differences(x, x) = ws.pi;
        }
    }
    const PairWithinSums& wa = within[static_cast<std::size_t>(pair.i)];
    const PairWithinSums& wb = within[static_cast<std::size_t>(pair.j)];
    const double d = pa->ComputeSSDAP(pb, *dist_mat);
    const double ssd_within = wa.s + wb.s;
    const double ssd_among = (wa.w + wb.w + d) / pair.total - ssd_within;
    pair.pi_xy = pair.n_a > 0.0 && pair.n_b > 0.0 ? d / (pair.n_a * pair.n_b) : 0.0;
    const double sigma2_within = ssd_within * pair.c;
    pair.va = (ssd_among - sigma2_within) / pair.nc;
    m.fst(pair.i, pair.j) =
        pair.va + sigma2_within > 0.0 ? pair.va / (pair.va + sigma2_within) : pair.va * 100000.0;
    m.va(pair.i, pair.j) = pair.va;
    pair.corrected = pair.pi_xy - 0.5 * (wa.pi + wb.pi);
    m.differences(pair.i, pair.j) = pair.pi_xy;
    m.differences(pair.j, pair.i) = pair.corrected;
    if (run_settings->UnequalPopSizeDiv != 0) {
        const Divergence observed = solve_divergence(wa.pi, wb.pi, pair.pi_xy, kObservedTries);
        m.tau(pair.i, pair.j) = observed.tau;
        m.size_ratio(pair.i, pair.j) = observed.k;
        m.theta0(pair.i, pair.j) = observed.theta0;
        m.not_converged(pair.i, pair.j) = observed.estimated && !observed.converged ? 1.0 : 0.0;
    }
    return true;
}

PairSums Amova::permuted_sums(const PairFrame& pair, PairVectors& v, bool own_numbering) const {
    if (own_numbering) {
        return v.arrangement.recount();
    }
    Population* pa = pair.a;
    Population* pb = pair.b;
    const std::vector<int>& haplotypes = v.arrangement.haplotypes();
    (void)pa->SetUpVectorsAfterPermutation(v.copies.data(), pair.nb_definitions, haplotypes);
    (void)pb->SetUpVectorsAfterPermutation(v.copies.data() + pair.whole_a, pair.nb_definitions,
                                           haplotypes);
    const double within_a = pa->ComputeSSDWP(*dist_mat);
    const double within_b = pb->ComputeSSDWP(*dist_mat);
    return {within_a, within_b, pa->ComputeSSDAP(pb, *dist_mat)};
}

bool Amova::pair_test(PairwiseMatrices& m, const PairFrame& pair, PairVectors& v,
                      const PermutationPlan& plan) {
    Population* pa = pair.a;
    Population* pb = pair.b;
    const int i = pair.i;
    const int j = pair.j;
    const bool divergence = run_settings->UnequalPopSizeDiv != 0;
    const bool individuals = moves_individuals();
    PermutationTally hits(plan, pair.va, TestSide::Above);
    int pxy_hits = 0;
    int corrected_hits = 0;
    int converged = 0;
    int tau_hits = 0;
    int k_hits = 0;
    int theta0_hits = 0;
    // The permutations move the pair's own numbers when it has them, else
    // the haplotype numbers of the pair vector. A permutation's draws are the
    // first numbers of the stream it takes: they are drawn at once.
    const bool own_numbering = v.arrangement.take(
        v.copies, pair.whole_a, static_cast<int>(pair.n_b), pair.whole_n, *dist_mat, run_settings);
    int* copies = own_numbering ? v.arrangement.copies() : v.copies.data();
    // The part of the vector that the shuffle moves: all but the lone copies
    // at its two ends.
    int* moved = copies + pair.lone_a;
    const int moved_a = pair.whole_a - pair.lone_a;
    const int moved_n = pair.whole_n - pair.lone_a - pair.lone_b;
    const int draws = shuffle_draws(moved_a, moved_n, individuals);
    for (int r = 0; r < plan.count; ++r) {
        // A permutation of a large pair takes seconds: the stop is read
        // within it, and before each one.
        if (run_is_stopped(run_settings)) {
            return false;
        }
        draw_in_parts(v.draws.data(), draws, run_settings);
        const double* next = v.draws.data();
        shuffle_pair_vector(
            moved, moved_a, moved_n, individuals, [&next] { return *next++; }, run_settings);
        const PairSums sums = permuted_sums(pair, v, own_numbering);
        const double sa = sums.within_a / pa->sample_size;
        const double sb = sums.within_b / pb->sample_size;
        const double dp = sums.between;
        const double within_p = sa + sb;
        const double among_p = (dp + sums.within_a + sums.within_b) / pair.total - within_p;
        hits.add(r, among_p / pair.nc - within_p * pair.c / pair.nc);
        const double pi_xy = pair.n_a > 0.0 && pair.n_b > 0.0 ? dp / (pair.n_a * pair.n_b) : 0.0;
        const double pi_a = mean_within(sa, pair.n_a);
        const double pi_b = mean_within(sb, pair.n_b);
        pxy_hits += pi_xy >= pair.pi_xy ? 1 : 0;
        corrected_hits += pi_xy - 0.5 * (pi_a + pi_b) >= pair.corrected ? 1 : 0;
        if (divergence) {
            const Divergence p = solve_divergence(pi_a, pi_b, pi_xy, kPermutedTries);
            if (p.estimated && p.converged) {
                ++converged;
                tau_hits += p.tau >= m.tau(i, j) ? 1 : 0;
                k_hits += p.k >= m.size_ratio(i, j) ? 1 : 0;
                theta0_hits += p.theta0 >= m.theta0(i, j) ? 1 : 0;
            }
        }
        if (r % 100 == 0 && !permutation_checkpoint(1.0f)) {
            return false;
        }
    }
    // The FST P-value counts the observed arrangement too; the other two
    // divide by the permutations alone.
    const double p_value = static_cast<double>(hits.equal() + hits.beyond()) / (plan.count + 1);
    m.fst_p(i, j) = p_value;
    m.fst_p_sd(i, j) = hits.sd_about(p_value);
    m.pxy_p(i, j) = static_cast<double>(pxy_hits) / plan.count;
    m.corrected_p(i, j) = static_cast<double>(corrected_hits) / plan.count;
    if (divergence && converged > 0) {
        m.tau_p(i, j) = static_cast<double>(tau_hits) / converged;
        m.size_ratio_p(i, j) = static_cast<double>(k_hits) / converged;
        m.theta0_p(i, j) = static_cast<double>(theta0_hits) / converged;
    }
    return true;
}
