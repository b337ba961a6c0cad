// The exact test of gametic disequilibrium between every pair of
// polymorphic loci of a sample of known gametic phase: the two-locus
// contingency table of haplotype counts and the Markov chain over tables
// with its margins that estimates the probability of a table no more
// probable than the observed one; the driver that tests every pair and
// writes the disequilibrium tables of every pair.
#include <cassert>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <new>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"
#include "foundation/trimat.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "population/monte_carlo_batches.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

constexpr const char* ALL_GAM_DES_PLACE = "PopGenetics::calc_all_gam_des()";
constexpr const char* MAKE_TABLE_PLACE = "PopGenetics::make_all_table()";
constexpr const char* LONG_CHAIN_PLACE = "PopGenetics::calc_gam_des_prob3()";

// Progress: one work unit per this many chain steps.
constexpr double STEPS_PER_WORK_UNIT = 1000.0;
// The descriptor's first entry before a table is built: a two-locus table.
constexpr int TWO_LOCUS_TABLE = 2;
// PrintFlagHistogramLD: 2 shows significant pairs as "+" and "-"; 3 keeps
// its own display.
constexpr int DISEQ_TABLE_SIGNS = 2;
constexpr int DISEQ_TABLE_KEPT = 3;
// The decimals of a pair's exact P-value and its s.d., in fixed notation,
// whatever the sections before it left on the document.
constexpr int kPairPValueDecimals = 8;

// Position of an allele in a list, or the list's size when absent.
std::size_t index_of(const std::vector<const TAllele*>& list, const TAllele* allele) {
    std::size_t i = 0;
    while (i < list.size() && list[i] != allele) {
        ++i;
    }
    return i;
}

// The head of a sample's batch summary line: project and sample names.
void write_name_pair(std::ostream& os, const settings& s, const my_string& sample) {
    os << "\"" << s.get_project_file() << "\"\t\"" << sample << "\"\t";
}

// A chain's pair descriptor as the driver gave it, put back on every way
// out; the table built from it is freed at the same time.
class ChainFrame {
  public:
    ChainFrame(Population& sample, int* pair)
        : sample_(sample), pair_(pair), saved_{pair[0], pair[1], pair[2]} {}
    ChainFrame(const ChainFrame&) = delete;
    ChainFrame& operator=(const ChainFrame&) = delete;
    ~ChainFrame() { release(); }

    // Frees the table and restores the descriptor.
    void release() {
        sample_.clear_table(pair_);
        for (int i = 0; i < 3; ++i) {
            pair_[i] = saved_[i];
        }
    }

  private:
    Population& sample_;
    int* pair_;
    int saved_[3];
};

// Hands a chain's result back: the P value into the settings' slot, its
// s.d. over PrecisionOnPValueLD, the steps to ask for when the chain was too
// short for that s.d. (0 when it was not), the counted steps; returns the P
// value.
double deliver(settings& s, long& stepsDone, double p, ChainError error, long steps) {
    s.ld_pvalue_slot = p;
    s.PrecisionOnPValueLD = error.standard_deviation;
    s.ld_steps_needed_slot = error.steps_needed;
    stepsDone = steps;
    return p;
}

// A result whose s.d. needs no note.
ChainError plain_sd(double sd) {
    ChainError error;
    error.standard_deviation = sd;
    return error;
}

void add_work(settings& s, double units) {
    s.set_work_done(s.work_done() + units);
    s.print_message();
}

// The dememorisation steps before a chain's counted steps: the running log
// ratio starts at 0 on the observed table and follows the chain.
long double dememorise(PopGenetics& sample, int* dims, long& seed, long steps) {
    long double sum = 0.0L;
    for (long k = 0; k < steps; ++k) {
        sum += std::log(sample.swap_in_table(dims, seed));
    }
    return sum;
}

} // namespace

int PopGenetics::pair_alleles(int a, int b, std::vector<const TAllele*>& rows,
                              std::vector<const TAllele*>& columns) const {
    rows.clear();
    columns.clear();
    const my_string missing(sample_profile.MissingData);
    for (const PHaploDef* entry : haplo_entries) {
        const HaploDef* def = entry->definition();
        if (def == nullptr || def->nb_loci() <= a || def->nb_loci() <= b || a < 0 || b < 0) {
            return 0;
        }
        const TAllele* ra = (*def)[a];
        const TAllele* cb = (*def)[b];
        if (is_missing_copy(ra, missing) || is_missing_copy(cb, missing)) {
            continue;
        }
        if (index_of(rows, ra) == rows.size()) {
            rows.push_back(ra);
        }
        if (index_of(columns, cb) == columns.size()) {
            columns.push_back(cb);
        }
    }
    return 1;
}

int PopGenetics::make_all_table(int* pair) {
    monomorphic = 0;
    const int a = pair[1];
    const int b = pair[2];
    std::vector<const TAllele*> rows;
    std::vector<const TAllele*> columns;
    if (pair_alleles(a, b, rows, columns) == 0) {
        E.report(ERROR, MAKE_TABLE_PLACE, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
        return 0;
    }
    if (rows.size() < 2 || columns.size() < 2) {
        pair[0] = 0;
        pair[1] = 0;
        monomorphic = 1;
        return 0;
    }
    try {
        // Two spare rows and columns, always 0.
        hw_table.assign(rows.size() + 2, std::vector<int>(columns.size() + 2, 0));
    } catch (const std::bad_alloc&) {
        std::vector<std::vector<int>>().swap(hw_table);
        E.report(MEMORY, MAKE_TABLE_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    const my_string missing(sample_profile.MissingData);
    for (const PHaploDef* entry : haplo_entries) {
        const TAllele* ra = (*entry)[a];
        const TAllele* cb = (*entry)[b];
        if (is_missing_copy(ra, missing) || is_missing_copy(cb, missing)) {
            continue;
        }
        hw_table[index_of(rows, ra)][index_of(columns, cb)] += entry->count();
    }
    pair[0] = static_cast<int>(rows.size());
    pair[1] = static_cast<int>(columns.size());
    return 1;
}

double PopGenetics::swap_in_table(int* dims, long& seed) {
    const int r = dims[0];
    const int c = dims[1];
    assert(r >= 2 && c >= 2 && static_cast<int>(hw_table.size()) >= r &&
           "a table of at least two rows and columns");
    // An index below `limit`, drawn again while it equals `taken`.
    const auto draw = [&seed](int limit, int taken) {
        int v = 0;
        do {
            v = static_cast<int>(ran3(&seed) * limit);
        } while (v == limit || v == taken);
        return v;
    };
    const int i1 = draw(r, r);
    const int j1 = draw(c, c);
    const int i2 = draw(r, i1);
    const int j2 = draw(c, j1);
    std::vector<int>& row1 = hw_table[static_cast<std::size_t>(i1)];
    std::vector<int>& row2 = hw_table[static_cast<std::size_t>(i2)];
    const auto at = [](std::vector<int>& row, int j) -> int& {
        return row[static_cast<std::size_t>(j)];
    };
    // One copy moves from (i1, j1) and (i2, j2) to (i1, j2) and (i2, j1):
    // the margins stay, the probability changes by this ratio.
    const double q = static_cast<double>(at(row1, j1)) * at(row2, j2) /
                     ((at(row1, j2) + 1.0) * (at(row2, j1) + 1.0));
    if (q < 1.0 && ran3(&seed) > q) {
        return 1.0;
    }
    if (!(q > 0.0)) {
        return 1.0;
    }
    --at(row1, j1);
    --at(row2, j2);
    ++at(row1, j2);
    ++at(row2, j1);
    return q;
}

double PopGenetics::calc_gam_des_prob2(int* pair, long& chainLength, settings& s, long& stepsDone) {
    ChainFrame frame(*this, pair);
    const long length = chainLength;
    if (length < 1 || make_all_table(pair) == 0 || pair[0] < 2 || pair[1] < 2) {
        add_work(s, static_cast<double>((length > 0 ? length : 0) /
                                        static_cast<long>(STEPS_PER_WORK_UNIT)));
        return deliver(s, stepsDone, 1.0, plain_sd(0.0), 0);
    }
    int dims[2] = {pair[0], pair[1]};
    long seed = 1;
    long double sum = dememorise(*this, dims, seed, s.MarkovChainDememorisationStepsLD);

    // One chain of T = b B >= L steps, b = trunc(√L) and B = L / b + 1; the
    // s.d. comes from batches of consecutive steps, which hold the
    // correlation of the chain's steps; the log ratio tells whether the
    // chain was long enough for it.
    const long b = static_cast<long>(std::sqrt(static_cast<double>(length)));
    const long batch_length = length / b + 1;
    const long total = batch_length * b;
    const long batches = chain_batch_count(b);
    std::vector<double> batch_sums(ChainBatchMeans::places(batches), 0.0);
    ChainBatchMeans batch_means(total, batches, batch_sums);
    long extreme = 0;
    for (long k = 0; k < total; ++k) {
        if (s.is_stop() != 0) {
            return deliver(s, stepsDone, LD_CHAIN_STOPPED, plain_sd(0.0), k);
        }
        sum += std::log(swap_in_table(dims, seed));
        // As extreme as the observed table: ties included, within rounding.
        const bool as_extreme = sum <= LD_TIE_BOUND;
        if (as_extreme) {
            ++extreme;
        }
        batch_means.add(as_extreme, sum);
        if ((k + 1) % b == 0) {
            add_work(s, static_cast<double>(b) / STEPS_PER_WORK_UNIT);
        }
    }
    const double p = static_cast<double>(extreme) / static_cast<double>(total);
    return deliver(s, stepsDone, p, batch_means.error(p), total);
}

double PopGenetics::calc_gam_des_prob3(int* pair, long& chainLength, settings& s, long& stepsDone) {
    // The user's precision, read before the chain writes its s.d. there.
    const double precision = s.PrecisionOnPValueLD;
    if (chainLength < LD_BATCH_STEPS) {
        chainLength = LD_BATCH_STEPS;
    }
    const long batches = chainLength / LD_BATCH_STEPS + 1;
    chainLength = batches * LD_BATCH_STEPS;

    std::vector<double> batch_p;
    long extreme = 0;
    long counted = 0;
    double p = 1.0;
    double sd = 1.0;
    for (long k = 0; k < batches; ++k) {
        // Each batch is a chain of its own from the observed table.
        ChainFrame frame(*this, pair);
        if (make_all_table(pair) == 0) {
            if (monomorphic == 0) {
                E.report(ERROR, LONG_CHAIN_PLACE, MessageCode::UNABLE_TO_BUILD_CONTINGENCY_TABLE);
            }
            return deliver(s, stepsDone, 1.0, plain_sd(0.0), 0);
        }
        int dims[2] = {pair[0], pair[1]};
        long seed = 1;
        long double sum = dememorise(*this, dims, seed, s.MarkovChainDememorisationStepsLD);
        long batch_extreme = 0;
        for (long step = 0; step < LD_BATCH_STEPS; ++step) {
            sum += std::log(swap_in_table(dims, seed));
            if (sum <= LD_TIE_BOUND) {
                ++batch_extreme;
            }
        }
        frame.release();

        batch_p.push_back(static_cast<double>(batch_extreme) / LD_BATCH_STEPS);
        extreme += batch_extreme;
        counted += LD_BATCH_STEPS;
        p = static_cast<double>(extreme) / static_cast<double>(counted);
        if (k >= 2) {
            // Over the batches before this one.
            double ss = 0.0;
            for (long h = 0; h < k; ++h) {
                const double d = batch_p[static_cast<std::size_t>(h)] - p;
                ss += d * d;
            }
            sd = std::sqrt(ss / (static_cast<double>(k) * static_cast<double>(k - 1)));
        }
        const bool precise = sd < precision;
        add_work(s, LD_BATCH_STEPS / STEPS_PER_WORK_UNIT);
        if (s.is_stop() != 0) {
            return deliver(s, stepsDone, LD_CHAIN_STOPPED, plain_sd(0.0), counted);
        }
        if (precise) {
            break;
        }
    }
    return deliver(s, stepsDone, p, plain_sd(sd), counted);
}

void PopGenetics::calc_all_gam_des(std::fstream& out, long chainLength, settings& s) {
    if (haplo_entries.IsEmpty()) {
        E.report(ERROR, ALL_GAM_DES_PLACE, MessageCode::HAPLOTYPE_LIST_IS_EMPTY);
        return;
    }
    std::vector<int> loci;
    const HaploDef* first = haplo_entries[0]->definition();
    const int nb_loci = first != nullptr ? first->nb_loci() : 0;
    for (int l = 0; l < nb_loci; ++l) {
        if (polymSite(l) != 0) {
            loci.push_back(l);
        }
    }
    const int n = static_cast<int>(loci.size());
    if (n < 2) {
        E.report(WARNING, ALL_GAM_DES_PLACE,
                 MessageCode::LINKAGE_DISEQUILIBRIUM_CANNOT_BE_COMPUTED_ON_A_SINGLE_LOCUS);
        return;
    }
    TriMat pvalues(n);
    // A negative chain length asks for no chain at all.
    if (chainLength < 0) {
        chainLength = 0;
    }
    std::ofstream* const link_pro = _LINKAGE_DISEQUILIBRIUM_ != 0 ? ofs_link_dis_pro : nullptr;
    std::ofstream* const ld_values = _LINKAGE_DISEQUILIBRIUM_ != 0 ? ofs_distrib_LD : nullptr;

    if (s.MakeExactTestLD != 0 && chainLength != 0) {
        out << "Test of linkage disequilibrium for all pairs of loci:\n"
            << std::string(53, '-') << "\n\n\n"
            << "Exact test using a Markov chain :"
            << "\nChain length     :" << chainLength
            << "\nDememorization   :" << s.MarkovChainDememorisationStepsLD
            << "\nNote: The test is only performed for polymorphic pairs of loci"
            << "\n\n";
        for (auto* list : {&SumStat.mean_all_Dprime_, &SumStat.mean_all_R2_, &SumStat.adj_Dprime_,
                           &SumStat.adj_R2_, &SumStat.mean_adj_Dprime_, &SumStat.mean_adj_R2_,
                           &SumStat.flank_Dprime_, &SumStat.flank_R2_}) {
            list->Flush();
        }
        const double user_precision = s.PrecisionOnPValueLD;
        for (int i = 0; i < n && s.is_stop() == 0; ++i) {
            for (int j = 0; j < i && s.is_stop() == 0; ++j) {
                const int a = loci[static_cast<std::size_t>(j)];
                const int b = loci[static_cast<std::size_t>(i)];
                int pair[3] = {TWO_LOCUS_TABLE, a, b};
                long length = chainLength; // each pair's chain starts from the given length
                long steps = 0;
                if (chainLength > LD_SHORT_CHAIN_LIMIT) {
                    (void)calc_gam_des_prob3(pair, length, s, steps);
                } else {
                    (void)calc_gam_des_prob2(pair, length, s, steps);
                }
                pvalues(i, j) = s.ld_pvalue_slot;
                {
                    const KeptNumberFormat kept(out);
                    out << std::fixed << std::setprecision(kPairPValueDecimals) << "Pair (" << a
                        << ", " << b << ") Exact P=" << s.ld_pvalue_slot << "  +-  "
                        << s.PrecisionOnPValueLD << " (" << steps << " Steps done)";
                }
                if (s.ld_steps_needed_slot != 0) {
                    out << " " << chain_too_short_note(s.ld_steps_needed_slot);
                }
                out << std::endl;
                if (link_pro != nullptr) {
                    write_name_pair(*link_pro, s, sample_name);
                    *link_pro << a << "\t" << b << "\t" << steps << "\t" << s.ld_pvalue_slot << "\t"
                              << s.PrecisionOnPValueLD << "\t" << s.ld_steps_needed_slot << "\n";
                }
                s.PrecisionOnPValueLD = user_precision;
            }
        }
        // The table of significant pairs shows signs; the user's own
        // histogram switch is kept for the samples that follow.
        const int user_histogram = s.PrintFlagHistogramLD;
        if (s.PrintFlagHistogramLD != DISEQ_TABLE_KEPT) {
            s.PrintFlagHistogramLD = DISEQ_TABLE_SIGNS;
        }
        if (s.ofs() != nullptr) {
            (void)s.print_diseq_table(pvalues, n, loci.data());
        }
        s.PrintFlagHistogramLD = user_histogram;
        if (user_histogram != 0) {
            print_ld_histo(n, loci.data(), pvalues, s, out);
        }
    }

    // The disequilibrium tables of every pair, tested or not.
    const int adj_dprime_start = SumStat.adj_Dprime_.GetItemsInContainer();
    const int adj_r2_start = SumStat.adj_R2_.GetItemsInContainer();
    int pairs = 0;
    double sum_dprime = 0.0;
    double sum_r2 = 0.0;
    const int flank_first = loci.front();
    const int flank_last = loci.back();
    for (int i = 0; i < n && s.is_stop() == 0; ++i) {
        for (int j = 0; j < i && s.is_stop() == 0; ++j) {
            const int a = loci[static_cast<std::size_t>(j)];
            const int b = loci[static_cast<std::size_t>(i)];
            ++pairs;
            out << "\n--------------------\n"
                << "Loci " << a << " and " << b << "\n"
                << "--------------------\n";
            if (ld_values != nullptr) {
                write_name_pair(*ld_values, s, sample_name);
                *ld_values << a << "\t" << b << "\t";
            }
            int pair[3] = {TWO_LOCUS_TABLE, a, b};
            double dprime = 0.0;
            double r2 = 0.0;
            (void)calc_d_sd_values(pair, s, dprime, r2, flank_first, flank_last);
            sum_dprime += dprime;
            sum_r2 += r2;
        }
    }

    // The collector's means over this sample's pairs.
    const auto mean_from = [](const MY_TArrayAsVector<double>& list, int start) {
        const int count = list.GetItemsInContainer() - start;
        double sum = 0.0;
        for (int k = start; k < list.GetItemsInContainer(); ++k) {
            sum += list[k];
        }
        return count > 0 ? sum / count : 0.0;
    };
    if (SumStat.MEAN_ALL_DPRIME && pairs != 0) {
        (void)SumStat.mean_all_Dprime_.Add(sum_dprime / pairs);
    }
    if (SumStat.MEAN_ALL_R2 && pairs != 0) {
        (void)SumStat.mean_all_R2_.Add(sum_r2 / pairs);
    }
    if (SumStat.MEAN_ADJ_DPRIME) {
        (void)SumStat.mean_adj_Dprime_.Add(mean_from(SumStat.adj_Dprime_, adj_dprime_start));
    }
    if (SumStat.MEAN_ADJ_R2) {
        (void)SumStat.mean_adj_R2_.Add(mean_from(SumStat.adj_R2_, adj_r2_start));
    }
}
