// Hardy-Weinberg equilibrium within a sample of genotypic data: the exact
// test by a Markov chain over the genotype tables with the observed allele
// counts (locus by locus, and over whole haplotypes for known phase), its
// report table, and observed and expected heterozygosity.
#include <cmath>
#include <iomanip>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"
#include "population/monte_carlo_batches.h"
#include "population/plain_em.h"
#include "population/popbase.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kTablePlace = "Population::make_hw_table()";
// The place of an index error while collecting, with a trailing blank.
constexpr const char* kTableIndexPlace = "Population::make_hw_table() ";
constexpr const char* kSwapPlace = "Population::swap_in_table2()";
constexpr const char* kTest2Place = "Population::make_hw_test2()";
constexpr const char* kTest3Place = "Population::make_hw_test3()";
constexpr const char* kReportPlace = "Population::make_all_hw()";

// The selector's locus that stands for whole multi-locus haplotypes.
constexpr int kWholeHaplotypes = -1;
// A table at least this much less probable than the observed one (in ln)
// counts as at least as extreme.
constexpr long double kExtremeTolerance = 1e-6L;
// Above this chain length the test over whole haplotypes runs independent batches.
constexpr long kIndependentBatchesAbove = 200000;
// Per thousand steps, one unit of work.
constexpr double kStepsPerWorkUnit = 1000.0;

// Both chain tests and the report pass the requested length through this, so the batch plan is
// built only from a length that has been through the check.
long steps_to_do(long requested) {
    return at_least_one(requested, "Hardy-Weinberg test", "chain steps");
}

// Runs `steps` steps of the chain on the sample's table, adding the ln of
// each step's ratio to `ln_ratio` (the ln of the current table's probability
// relative to the observed one), and hands `after_step` whether the table is
// at least as extreme as the observed one; false from it ends the run early
// (the result is then false).
template <class AfterStep>
bool run_chain(Population& sample, int* selector, long& seed, long double& ln_ratio, long steps,
               AfterStep&& after_step) {
    // `ln_ratio` is only added to, never reset here. Consecutive calls on the same table must
    // therefore share one variable, or the sum would stop being relative to the observed table.
    for (long s = 0; s < steps; ++s) {
        const double r = sample.swap_in_table2(selector, seed);
        // A refused swap returns exactly 1.0, whose ln is 0, so skipping it saves a logarithm and
        // leaves the sum right.
        if (r != 1.0) {
            ln_ratio += std::log(r);
        }
        // The limit lies slightly above 0, so a table as probable as the observed one still counts
        // when rounding in the summed logs leaves, say, 1e-9 instead of 0.
        if (!after_step(ln_ratio <= kExtremeTolerance)) {
            return false;
        }
    }
    return true;
}

// The step handler for the dememorization stretch: it ignores the comparison and never ends the
// run, so those steps are walked but not counted.
bool any_step(bool) {
    return true;
}

// The distinct items met, numbered by first appearance, with their counts.
template <class T, class Same> class Tally {
  public:
    explicit Tally(Same same) : same_(same) {}
    // Returns the item's number, found by a linear search with `same_`. Adding A, B, A with count
    // 1 returns 0, 1, 0 and leaves the counts 2 and 1. Only the pointer is kept, so the item must
    // outlive the tally.
    int add(const T* item, int count) {
        for (std::size_t k = 0; k < items_.size(); ++k) {
            if (same_(items_[k], item)) {
                counts_[k] += count;
                return static_cast<int>(k);
            }
        }
        items_.push_back(item);
        counts_.push_back(count);
        return static_cast<int>(items_.size()) - 1;
    }
    int size() const { return static_cast<int>(items_.size()); }
    // 2N (1 − Σ c² / (4N²)) / (2N − 1) for N individuals; 0 when N is 0.
    double expected_heterozygosity(int individuals) const {
        if (individuals == 0) {
            return 0.0;
        }
        // The formula holds only if the counts sum to 2N, so callers add both copies of each
        // individual with the same weight they add to N. With N = 2 and counts 3 and 1, the
        // squares sum to 10 and the result is 4 × (1 − 10/16) / 3 = 0.5.
        const double two_n = 2.0 * individuals;
        double squares = 0.0;
        for (int c : counts_) {
            squares += static_cast<double>(c) * c;
        }
        return two_n * (1.0 - squares / (two_n * two_n)) / (two_n - 1.0);
    }

  private:
    Same same_;
    std::vector<const T*> items_;
    std::vector<int> counts_;
};

// Alleles are the same only if they are the same object, so two allele objects with equal names
// would be tallied apart.
bool same_allele(const TAllele* a, const TAllele* b) {
    return a == b;
}

// Haplotypes are compared by content, unlike alleles, so separate objects holding equal haplotypes
// share one number.
bool same_haplotype(const TPopHaplotype* a, const TPopHaplotype* b) {
    return *a == *b;
}

using AlleleTally = Tally<TAllele, bool (*)(const TAllele*, const TAllele*)>;
using HaplotypeTally = Tally<TPopHaplotype, bool (*)(const TPopHaplotype*, const TPopHaplotype*)>;

// Whether the individual's two alleles at the locus are both present and
// not the missing-data allele.
bool typed_at(const TPhenotype& p, int locus, const my_string& missing) {
    // The length test must come first, as it keeps the two allele lookups from being made at a
    // locus the phenotype does not have.
    return p.pheno_length() > locus && !(p.pseudo_hapl0(locus)->name() == missing) &&
           !(p.pseudo_hapl1(locus)->name() == missing);
}

} // namespace

// Fills `hw_table` from the sample for the locus in selector[1] and puts the number of distinct
// alleles or haplotypes in selector[0]. It first numbers the items and remembers each individual's
// pair, because the table can be sized only once that number is known. A result of 0 means no
// table; a result of 1 still needs selector[0] checked, as it may be 0.
int Population::make_hw_table(int* selector) {
    // Cleared at the start of each build, so the flag describes only the latest one; the report
    // reads it before testing the next locus.
    monomorphic = 0;
    const int locus = selector[1];
    const my_string missing(sample_profile.MissingData);
    // The pair of allele (or haplotype) numbers of every counted individual.
    std::vector<std::pair<std::pair<int, int>, int>> cells;
    int k = 0;
    if (locus != kWholeHaplotypes) {
        // Every phenotype is checked before any is counted, so a single one too short for the
        // locus gives up the whole table.
        for (const TPhenotype* p : sample_genotypes) {
            if (p->pheno_length() <= locus) {
                E.report(ERROR, kTableIndexPlace, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
                return 0;
            }
        }
        AlleleTally alleles(&same_allele);
        for (const TPhenotype* p : sample_genotypes) {
            // An individual missing either allele is left out entirely; its one known allele does
            // not enter the counts either.
            if (typed_at(*p, locus, missing)) {
                const int count = static_cast<int>(p->obs_count());
                const int i = alleles.add(p->pseudo_hapl0(locus), count);
                const int j = alleles.add(p->pseudo_hapl1(locus), count);
                cells.push_back({{i, j}, count});
            }
        }
        k = alleles.size();
        // Fewer than two alleles covers both one allele and none at all, the latter when no
        // individual is fully typed. No swap is possible in either case.
        if (k < 2) {
            selector[0] = 0;
            monomorphic = 1;
            return 0;
        }
    } else {
        HaplotypeTally haplotypes(&same_haplotype);
        for (const TPhenotype* p : sample_genotypes) {
            const int count = static_cast<int>(p->obs_count());
            const int i = haplotypes.add(p->ps_hapl0(), count);
            const int j = haplotypes.add(p->ps_hapl1(), count);
            cells.push_back({{i, j}, count});
        }
        k = haplotypes.size();
        if (k < 2) {
            // Unlike the single-locus branch, this returns 1 and leaves `monomorphic` at 0;
            // callers recognise the case by selector[0] being below 2.
            selector[0] = 0;
            return 1;
        }
    }
    try {
        // Assigning also wipes the counts of an earlier table. Only indices below k are used; the
        // two further rows and columns stay at zero.
        hw_table.assign(static_cast<std::size_t>(k) + 2,
                        std::vector<int>(static_cast<std::size_t>(k) + 2, 0));
    } catch (const std::bad_alloc&) {
        std::vector<std::vector<int>>().swap(hw_table);
        E.report(MEMORY, kTablePlace, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    for (const auto& [pair, count] : cells) {
        // Only the cells with row ≤ column are used, since a genotype has no order: the pairs (2,
        // 0) and (0, 2) both count in cell [0][2].
        const int i = pair.first < pair.second ? pair.first : pair.second;
        const int j = pair.first < pair.second ? pair.second : pair.first;
        if (j >= k) {
            E.report(ERROR, kTablePlace, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
            return 0;
        }
        hw_table[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] += count;
    }
    selector[0] = k;
    return 1;
}

// One step of a Metropolis chain. It picks genotypes (i1, j1) and (i2, j2), proposes to exchange
// their second alleles, giving (i1, j2) and (i2, j1), and accepts with probability min(1, r),
// where r is the new table's probability over the current one's. It returns r if the swap was made
// and 1.0 if the table is unchanged. selector[0] must be at least 2, or the draws below would
// never end.
double Population::swap_in_table2(int* selector, long& seed) {
    const int k = selector[0];
    const auto draw = [&seed, k](int avoid) {
        int i = 0;
        do {
            // The product is cut down to 0..k−1; a draw of exactly 1 would give k and is repeated.
            // Passing k as `avoid` therefore excludes nothing more.
            i = static_cast<int>(ran3(&seed) * k);
        } while (i == k || i == avoid);
        return i;
    };
    const int i1 = draw(k);
    const int j1 = draw(k);
    // The second row must differ from the first, and likewise the columns, since with i1 = i2 or
    // j1 = j2 the exchange would give back the same two genotypes.
    const int i2 = draw(i1);
    const int j2 = draw(j1);
    if (i1 >= k || j1 >= k || i2 >= k || j2 >= k) {
        E.report(ERROR, kSwapPlace, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
        return 1.0;
    }
    // Gives a reference to the cell on the used side of the diagonal, whichever order the alleles
    // come in, so it serves for reading and for updating.
    const auto cell = [this](int a, int b) -> int& {
        return a < b ? hw_table[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]
                     : hw_table[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)];
    };
    double r = 0.0;
    // Two homozygotes become two copies of the same heterozygote, so one cell gains 2, hence (h +
    // 1)(h + 2). With a = 3, b = 2, h = 0 this gives 3, and the two doublings below make it 12.
    if (i1 == j1 && i2 == j2) {
        const double a = cell(i1, i1);
        const double b = cell(i2, i2);
        const double h = cell(i1, i2);
        r = (a == 0.0 || b == 0.0) ? 0.0 : a * b / ((h + 1.0) * (h + 2.0));
    } else if (i1 == j2 && j1 == i2) {
        const double h = cell(i1, j1);
        r = h < 2.0 ? 0.0 : h * (h - 1.0) / ((cell(i1, i1) + 1.0) * (cell(j1, j1) + 1.0));
    } else {
        // Here the four cells are distinct, so each removed one contributes its count and each
        // added one its count plus 1. An empty source cell makes the swap impossible and r is 0.
        const double removed1 = cell(i1, j1);
        const double removed2 = cell(i2, j2);
        r = (removed1 == 0.0 || removed2 == 0.0)
                ? 0.0
                : removed1 * removed2 / ((cell(i1, j2) + 1.0) * (cell(i2, j1) + 1.0));
    }
    // A table's probability holds a factor 2 for each heterozygote. Each homozygote removed
    // therefore doubles r, and each one created, tested by i1 = j2 and i2 = j1, halves it.
    if (i1 == j1) {
        r *= 2.0;
    }
    if (i2 == j2) {
        r *= 2.0;
    }
    if (i1 == j2) {
        r *= 0.5;
    }
    if (i2 == j1) {
        r *= 0.5;
    }
    // An impossible swap has r = 0 and is always refused here, as the draw is not negative. So 0
    // is never returned, and run_chain never takes its logarithm.
    if (ran3(&seed) >= r) {
        return 1.0;
    }
    // Each of the four alleles loses one copy and gains one, so the allele counts stay those of
    // the observed sample through the whole chain.
    --cell(i1, j1);
    --cell(i2, j2);
    ++cell(i1, j2);
    ++cell(i2, j1);
    return r;
}

// Frees the table's memory rather than zeroing it, so it must be built again before the next
// chain. It may be called when no table was built.
void Population::clear_table(int* /*selector*/) {
    std::vector<std::vector<int>>().swap(hw_table);
}

// Exact test by a single long chain: build the table, walk the dememorization steps, then count
// how often the table is at least as extreme as the observed one. P is that share of the steps.
// The result also goes to `hw_pvalue_slot`, and its s.d. to `PrecisionOnPValueHW`, which this test
// does not read as a target.
double Population::make_hw_test2(long const& chain_length, double& unused, settings& run,
                                 long& steps, int* selector) {
    const long length = steps_to_do(chain_length);
    const MonteCarloBatches plan = monte_carlo_batches(length);
    steps = 0;
    run.hw_steps_needed_slot = 0;
    // No table means nothing to test: P is 1 with an s.d. of 0. `hw_pvalue_slot` is not written on
    // this path, so callers set it to 1 beforehand.
    if (make_hw_table(selector) == 0) {
        clear_table(selector);
        run.PrecisionOnPValueHW = 0.0;
        return 1.0;
    }
    if (selector[0] < 2) {
        // The whole chain is booked as done at once, so the progress total still advances by the
        // share planned for this test.
        run.set_work_done(run.work_done() + static_cast<double>(length) / kStepsPerWorkUnit);
        run.print_message();
        clear_table(selector);
        run.PrecisionOnPValueHW = 0.0;
        return 1.0;
    }
    const long batches = chain_batch_count(plan.count);
    std::vector<double> counters;
    if (!batch_estimates_allocator(counters, ChainBatchMeans::places(batches))) {
        E.report(ERROR, kTest2Place, MessageCode::NOT_ENOUGH_MEMORY);
        clear_table(selector);
        run.hw_pvalue_slot = CANNOT_BE_COMPUTED;
        return CANNOT_BE_COMPUTED;
    }

    long seed = 1;
    // Starts at 0 because the table is the observed one. It is carried from the dememorization
    // into the counted steps, since the comparison is with the observed table and not with the one
    // where counting starts.
    long double ln_ratio = 0.0L;
    (void)run_chain(*this, selector, seed, ln_ratio, run.MarkovChainDememorisationStepsHW,
                    &any_step);
    // The s.d. comes from batches of consecutive steps, which hold the
    // correlation of the chain's steps; the log ratio tells whether the
    // chain was long enough for it.
    ChainBatchMeans batch_means(plan.total(), batches, counters);
    long extreme = 0;
    // Counts from 1 and is raised before the comparison: with plan.count = 3 it reaches 4 on the
    // third step, which triggers the report and resets it.
    long position = 1;
    const bool finished =
        run_chain(*this, selector, seed, ln_ratio, plan.total(), [&](bool at_least_as_extreme) {
            ++steps;
            if (at_least_as_extreme) {
                ++extreme;
            }
            batch_means.add(at_least_as_extreme, ln_ratio);
            // Progress and the stop flag after every B steps.
            if (++position > plan.count) {
                position = 1;
                run.set_work_done(run.work_done() +
                                  static_cast<double>(plan.count) / kStepsPerWorkUnit);
                run.print_message();
                return run.is_stop() == 0;
            }
            return true;
        });
    // A stopped run gives no estimate: the table is freed and the step count goes back to 0.
    if (!finished) {
        clear_table(selector);
        steps = 0;
        return STOPPED_ESTIMATION;
    }
    clear_table(selector);

    const double p = static_cast<double>(extreme) / static_cast<double>(steps);
    run.hw_pvalue_slot = p;
    const ChainError error = batch_means.error(p);
    run.PrecisionOnPValueHW = error.standard_deviation;
    run.hw_steps_needed_slot = error.steps_needed;
    unused = 0.0;
    return p;
}

// Exact test by separate chains, each restarted from the observed table, so the spread of their
// estimates measures the error of P. It ends early once that s.d. falls below the wanted
// precision.
double Population::make_hw_test3(long const& chain_length, double& unused, settings& run,
                                 long& steps, int* selector) {
    const long length = steps_to_do(chain_length);
    const MonteCarloBatches plan = monte_carlo_batches(length);
    // Read at the start because the same setting is the wanted precision on entry and receives the
    // s.d. reached on return.
    const double precision = run.PrecisionOnPValueHW;
    steps = 0;
    // Independent batches measure the error of P whatever their length.
    run.hw_steps_needed_slot = 0;
    std::vector<double> estimates;
    if (!batch_estimates_allocator(estimates, static_cast<std::size_t>(plan.count) + 2)) {
        E.report(ERROR, kTest3Place, MessageCode::NOT_ENOUGH_MEMORY);
        run.hw_pvalue_slot = CANNOT_BE_COMPUTED;
        return CANNOT_BE_COMPUTED;
    }
    // Stays at 1 when fewer than three batches are run, as the s.d. is first computed at the
    // third.
    double sd = 1.0;
    double p = 0.0;
    long total_steps = 0;
    long total_extreme = 0;
    // Declared outside the loop so that the random sequence goes on from batch to batch;
    // restarting it for each would weaken their independence.
    long seed = 1;
    for (long m = 0; m < plan.count; ++m) {
        // The previous batch changed the table and then freed it, so each batch rebuilds it from
        // the sample and starts its log ratio at 0 again.
        const int built = make_hw_table(selector);
        if (built == 0 || selector[0] < 2) {
            if (built != 0) {
                run.set_work_done(run.work_done() +
                                  static_cast<double>(length) / kStepsPerWorkUnit);
                run.print_message();
            }
            clear_table(selector);
            steps = 0;
            run.PrecisionOnPValueHW = 0.0;
            return 1.0;
        }
        long double ln_ratio = 0.0L;
        (void)run_chain(*this, selector, seed, ln_ratio, run.MarkovChainDememorisationStepsHW,
                        &any_step);
        long batch_extreme = 0;
        (void)run_chain(*this, selector, seed, ln_ratio, plan.size, [&](bool at_least_as_extreme) {
            ++total_steps;
            if (at_least_as_extreme) {
                ++total_extreme;
                ++batch_extreme;
            }
            return true;
        });
        estimates[static_cast<std::size_t>(m)] =
            static_cast<double>(batch_extreme) / static_cast<double>(plan.size);
        // Pooled over all steps so far. As the batches have equal length, this is also the mean of
        // their estimates: 30 and 50 extreme tables in two batches of 1000 give 0.04.
        p = static_cast<double>(total_extreme) / static_cast<double>(total_steps);
        steps = total_steps;
        bool precise_enough = false;
        if (m >= 2) {
            // Over the m earlier batches, the one just finished left out.
            sd = batch_standard_deviation(estimates, m, p);
            precise_enough = sd < precision;
        }
        run.set_work_done(run.work_done() + static_cast<double>(plan.size) / kStepsPerWorkUnit);
        run.print_message();
        clear_table(selector);
        // The stop flag is looked at only between batches, and it wins over a precision already
        // reached.
        if (run.is_stop() != 0) {
            steps = 0;
            return STOPPED_ESTIMATION;
        }
        if (precise_enough) {
            break;
        }
    }
    run.PrecisionOnPValueHW = sd;
    run.hw_pvalue_slot = p;
    unused = 0.0;
    return p;
}

// Computes observed and expected heterozygosity over the individuals typed at the locus. Those too
// short for it are skipped silently, whereas make_hw_table reports them as an error. `individuals`
// is the sum of the observed counts, not the number of distinct phenotypes.
void Population::compute_locus_heterozygosity(int const& locus, double& observed, double& expected,
                                              int& individuals) {
    const my_string missing(sample_profile.MissingData);
    AlleleTally alleles(&same_allele);
    int heterozygotes = 0;
    individuals = 0;
    for (const TPhenotype* p : sample_genotypes) {
        if (!typed_at(*p, locus, missing)) {
            continue;
        }
        const int count = static_cast<int>(p->obs_count());
        individuals += count;
        if (p->pseudo_hapl0(locus) != p->pseudo_hapl1(locus)) {
            heterozygotes += count;
        }
        (void)alleles.add(p->pseudo_hapl0(locus), count);
        (void)alleles.add(p->pseudo_hapl1(locus), count);
    }
    observed = individuals == 0 ? 0.0 : static_cast<double>(heterozygotes) / individuals;
    expected = alleles.expected_heterozygosity(individuals);
}

// Treats each whole haplotype as one allele, so an individual differing at a single locus is a
// heterozygote. The figures are only printed, and nothing is written when the settings hold no
// output stream.
void Population::compute_phenotype_heterozygosity(settings& run, TPhenDB const& /*phenotypes*/) {
    HaplotypeTally haplotypes(&same_haplotype);
    int individuals = 0;
    int heterozygotes = 0;
    for (const TPhenotype* p : sample_genotypes) {
        // An individual of one gene copy is neither: it counts nowhere here.
        if (p->copy_left_out() != kNoCopyLeftOut) {
            continue;
        }
        const int count = static_cast<int>(p->obs_count());
        individuals += count;
        if (!(*p->ps_hapl0() == *p->ps_hapl1())) {
            heterozygotes += count;
        }
        (void)haplotypes.add(p->ps_hapl0(), count);
        (void)haplotypes.add(p->ps_hapl1(), count);
    }
    const double observed =
        individuals == 0 ? 0.0 : static_cast<double>(heterozygotes) / individuals;
    const double expected = haplotypes.expected_heterozygosity(individuals);
    if (run.ofs() == nullptr) {
        return;
    }
    std::ostream& out = *run.ofs();
    out << "No. of Heterozygotes     : " << heterozygotes << "\n"
        << "No. of Homozygotes       : " << individuals - heterozygotes << "\n"
        << "Obs.Heter.               : " << observed << "\n"
        << "Exp.Heter.               : " << expected << "\n"
        << std::endl;
}

// The result is handed back through `statistic`; the returned value is always 0. The work is done
// on a temporary one-locus database, which is destroyed before leaving.
double Population::make_hw_test1(TPhenDB const& phenotypes, double& statistic, settings& run,
                                 int* selector) {
    TPhenDB one_locus;
    one_locus.create_temp_PhenDB(selector, phenotypes);
    if (run.EMCheckPhenRedundancy != 0) {
        one_locus.check_pheno_redundancy();
    }
    statistic =
        one_locus.hw_chi_stat(sample_alleles, selector[1], sample_profile.MissingData, ld_dof);
    one_locus.destroy();
    return 0.0;
}

// Writes the per-locus table and, for known phase, the test over whole haplotypes. Test type 1
// with known phase runs only the latter, type 2 runs both, and with unknown phase only the loci
// are tested.
void Population::make_all_hw(std::ostream& os, TPhenDB const& phenotypes, long const& chain_length,
                             settings& run) {
    if (phenotypes.IsEmpty() != 0) {
        E.report(ERROR, kReportPlace, MessageCode::PHENOTYPE_DATA_BASE_IS_EMPTY);
        return;
    }
    const long length = steps_to_do(chain_length);
    const int nb_loci = phenotypes[0]->pheno_length();
    const double precision = run.PrecisionOnPValueHW;
    const bool phase_known = sample_profile.GameticPhase != 0;
    const bool by_locus = !(run.TypeOfTestHW == 1 && phase_known);
    const auto chain_header = [&]() {
        os << "\nForecasted chain length     :" << run.MarkovChainStepsHW
           << "\nDememorization steps        :" << run.MarkovChainDememorisationStepsHW << "\n\n";
    };
    const std::string dashes(72, '-');

    if (by_locus) {
        os << "\nExact test using a Markov chain (for all Loci):";
        chain_header();
    }
    os << dashes << "\n"
       << std::right << std::setw(5) << "Locus" << std::setw(8) << "#Genot" << std::setw(15)
       << "Obs.Het." << std::setw(13) << "Exp.Het." << std::setw(10) << "P-value" << std::setw(9)
       << "s.d." << std::setw(13) << "Steps done\n"
       << dashes << "\n";
    // Fixed notation with five decimals remains set on the caller's stream after the report is
    // written.
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(5);

    for (int i = 0; i < nb_loci; ++i) {
        // The default for tests that end early without writing the slot, so a value from the
        // previous locus is not carried over.
        run.hw_pvalue_slot = 1.0;
        if (run.MakeHWExactTest != 0 && by_locus) {
            os << column(i + 1, 5);
            // The first element is only a placeholder that make_hw_table replaces with the number
            // of alleles; the second is the zero-based locus, while the printed number starts at
            // 1.
            int selector[2] = {1, i};
            long steps = 0;
            double unused = 0.0;
            const double result = make_hw_test2(length, unused, run, steps, selector);
            double observed = 0.0;
            double expected = 0.0;
            int individuals = 0;
            compute_locus_heterozygosity(i, observed, expected, individuals);
            // `monomorphic` is set for one allele and for none, so the number of typed individuals
            // tells the two apart.
            if (monomorphic != 0 && individuals == 0 &&
                !sample_genotypes.copies_at(i, my_string(sample_profile.MissingData)).typed) {
                os << "   This locus holds no data: no test done.";
            } else if (monomorphic != 0 && individuals == 0) {
                // Alleles stand there, but every individual misses one of its
                // two gene copies: none is left to test.
                os << "   No individual without missing data is left at this locus: no test done.";
            } else if (monomorphic != 0) {
                os << "   This locus is monomorphic: no test done.";
            } else if (result == CANNOT_BE_COMPUTED) {
                os << "   Not enough memory: no test done.";
            } else {
                os << column(individuals, 8) << column(observed, 14) << column(expected, 13)
                   << column(run.hw_pvalue_slot, 11) << column(run.PrecisionOnPValueHW, 9)
                   << column(steps, 12);
                if (run.hw_steps_needed_slot != 0) {
                    os << "  " << chain_too_short_note(run.hw_steps_needed_slot);
                }
            }
            // The test has overwritten the wanted precision with its s.d., so the setting is put
            // back after the row is printed.
            run.PrecisionOnPValueHW = precision;
        }
        os << "\n";
    }
    os << dashes << "\n";

    if (run.MakeHWExactTest != 0 && (run.TypeOfTestHW == 1 || run.TypeOfTestHW == 2) &&
        phase_known) {
        run.hw_pvalue_slot = 1.0;
        os << "\nExact test using a Markov chain (for all Haplotypes):";
        chain_header();
        os << "Markov Chain test:  P value : ";
        int selector[2] = {1, kWholeHaplotypes};
        long steps = 0;
        double unused = 0.0;
        // A chain of exactly 200000 steps still runs as a single chain; only longer ones are split
        // into independent batches.
        const double result = length > kIndependentBatchesAbove
                                  ? make_hw_test3(length, unused, run, steps, selector)
                                  : make_hw_test2(length, unused, run, steps, selector);
        if (result == CANNOT_BE_COMPUTED) {
            os << "not done (not enough memory)\n";
        } else {
            os << run.hw_pvalue_slot << " +/- " << std::setw(10) << run.PrecisionOnPValueHW
               << std::setw(8) << " (" << steps << " steps done)";
            if (run.hw_steps_needed_slot != 0) {
                os << " " << chain_too_short_note(run.hw_steps_needed_slot);
            }
            os << "\n";
        }
        // Restored here too, so the caller gets its settings back with the precision it asked for.
        run.PrecisionOnPValueHW = precision;
    }
    os << "\n" << std::endl;
}
