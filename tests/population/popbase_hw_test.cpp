// Hardy-Weinberg tests of a sample: the chain step's probability ratios, the
// exact P-values of both tests against full enumeration of the genotype
// tables with the observed allele counts, the report table, heterozygosity,
// and the refusals of a test that cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/limits.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/failing_batch_allocation.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/skewed_alleles.h"
#include "support/tempdir.h"

namespace {

// Genotype counts by allele pair: t[i][j] for i <= j.
using Table = std::vector<std::vector<int>>;

double ln_factorial(int n) {
    return std::lgamma(static_cast<double>(n) + 1.0);
}

std::vector<int> allele_counts(const Table& t) {
    const size_t k = t.size();
    std::vector<int> m(k, 0);
    for (size_t i = 0; i < k; ++i) {
        for (size_t j = i; j < k; ++j) {
            m[i] += t[i][j];
            m[j] += t[i][j];
        }
    }
    return m;
}

// ln P(table | allele counts) under Hardy-Weinberg proportions:
// n! Π m_i! 2^H / ((2n)! Π n_ij!).
double ln_hw_probability(const Table& t) {
    const std::vector<int> m = allele_counts(t);
    int n = 0;
    int h = 0;
    double ln_p = 0.0;
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t j = i; j < t.size(); ++j) {
            n += t[i][j];
            if (i != j) {
                h += t[i][j];
            }
            ln_p -= ln_factorial(t[i][j]);
        }
    }
    for (int mi : m) {
        ln_p += ln_factorial(mi);
    }
    return ln_p + ln_factorial(n) - ln_factorial(2 * n) + h * std::log(2.0);
}

// Every table with the allele counts of `observed`, by enumeration cell by cell.
void for_each_table(const Table& observed, const std::function<void(const Table&)>& visit) {
    const size_t k = observed.size();
    std::vector<int> left = allele_counts(observed);
    Table t(k, std::vector<int>(k, 0));
    std::function<void(size_t, size_t)> fill = [&](size_t i, size_t j) {
        if (i == k) {
            visit(t);
            return;
        }
        if (j == k) {
            if (left[i] == 0) {
                fill(i + 1, i + 1);
            }
            return;
        }
        const int most = i == j ? left[i] / 2 : std::min(left[i], left[j]);
        for (int c = 0; c <= most; ++c) {
            t[i][j] = c;
            left[i] -= i == j ? 2 * c : c;
            left[j] -= i == j ? 0 : c;
            fill(i, j + 1);
            left[i] += i == j ? 2 * c : c;
            left[j] += i == j ? 0 : c;
        }
        t[i][j] = 0;
    };
    fill(0, 0);
}

// Σ P(T) over the tables no more probable than the observed one.
double exact_hw_p(const Table& observed) {
    const double ln_obs = ln_hw_probability(observed);
    double p = 0.0;
    double all = 0.0;
    for_each_table(observed, [&](const Table& t) {
        const double ln_t = ln_hw_probability(t);
        all += std::exp(ln_t);
        if (ln_t <= ln_obs + 1e-9) {
            p += std::exp(ln_t);
        }
    });
    EXPECT_NEAR(all, 1.0, 1e-9) << "the enumeration covers every table";
    return p;
}

// The rows of a one-locus sample with these genotype counts (alleles "a0",
// "a1", ...).
std::vector<GenotypeRow> rows_of(const Table& t) {
    std::vector<GenotypeRow> rows;
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t j = i; j < t.size(); ++j) {
            if (t[i][j] > 0) {
                rows.push_back({static_cast<double>(t[i][j]),
                                "a" + std::to_string(i) + "/a" + std::to_string(j)});
            }
        }
    }
    return rows;
}

// The run settings of these tests: the chain's dememorisation and a known
// precision in the slot it shares with the standard deviation.
void prepare(settings& run) {
    run.MarkovChainDememorisationStepsHW = 2000;
    run.PrecisionOnPValueHW = 0.0;
    run.MakeHWExactTest = 1;
    run.TypeOfTestHW = 0;
}

std::vector<std::string> lines_of(const std::string& text) {
    return split_lines(text);
}

} // namespace

TEST(HardyWeinbergTable, CountsGenotypesByFirstAppearanceOfAlleles) {
    GenotypeSample s({{2, "B/A"}, {1, "A/A"}, {3, "C/B"}, {1, "?/A"}, {1.7, "C/C"}});
    int selector[2] = {1, 0};
    ASSERT_EQ(s.sample.make_hw_table(selector), 1);
    EXPECT_EQ(selector[0], 3);
    // Alleles B = 0, A = 1, C = 2; the individual with a missing allele is
    // left out; counts are truncated.
    const Table expected = {
        {0, 2, 3, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    EXPECT_EQ(s.sample.hw_table, expected);
    EXPECT_EQ(s.sample.monomorphic, 0);
    s.sample.clear_table(selector);
    EXPECT_TRUE(s.sample.hw_table.empty());
}

TEST(HardyWeinbergTable, MonomorphicAndMissingLociAndWholeHaplotypes) {
    GenotypeSample s({{2, "A/A ?/? X/Y"}, {1, "A/A ?/? X/Y"}, {1, "A/? B/? X/Y"}});
    int locus0[2] = {1, 0};
    EXPECT_EQ(s.sample.make_hw_table(locus0), 0);
    EXPECT_EQ(locus0[0], 0);
    EXPECT_EQ(s.sample.monomorphic, 1);
    int locus1[2] = {1, 1}; // every individual misses an allele: none collected
    EXPECT_EQ(s.sample.make_hw_table(locus1), 0);
    EXPECT_EQ(s.sample.monomorphic, 1);
    // Whole haplotypes, missing data included: A?X, A?Y, AB?... differ.
    int whole[2] = {1, -1};
    EXPECT_EQ(s.sample.make_hw_table(whole), 1);
    EXPECT_EQ(whole[0], 4);
    EXPECT_EQ(s.sample.monomorphic, 0);
    s.sample.clear_table(whole);

    GenotypeSample same({{3, "A/A B/B"}}, true);
    int one[2] = {1, -1};
    EXPECT_EQ(same.sample.make_hw_table(one), 1);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(same.sample.monomorphic, 0);
    EXPECT_TRUE(same.sample.hw_table.empty());
}

TEST(HardyWeinbergTable, LocusBeyondAPhenotypeIsReported) {
    CapturedLog log;
    GenotypeSample s({{1, "A/B"}});
    int selector[2] = {1, 1};
    EXPECT_EQ(s.sample.make_hw_table(selector), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::make_hw_table() ", 60}}), "");
}

namespace {

struct Proposal {
    int i1, j1, i2, j2;
    double u;
};

// The swap that the next draws propose: each index is the truncation of a
// draw times k, i2 redrawn while equal to i1 and j2 while equal to j1; then
// the acceptance draw.
Proposal proposal_of(const std::vector<double>& d, int k) {
    size_t next = 0;
    const auto index = [&](int avoid) {
        int i = 0;
        do {
            i = static_cast<int>(d[next++] * k);
        } while (i == k || i == avoid);
        return i;
    };
    Proposal p{};
    p.i1 = index(k);
    p.j1 = index(k);
    p.i2 = index(p.i1);
    p.j2 = index(p.j1);
    p.u = d[next];
    return p;
}

Table after_swap(Table t, const Proposal& p) {
    const auto cell = [&t](int a, int b) -> int& {
        return a < b ? t[static_cast<size_t>(a)][static_cast<size_t>(b)]
                     : t[static_cast<size_t>(b)][static_cast<size_t>(a)];
    };
    --cell(p.i1, p.j1);
    --cell(p.i2, p.j2);
    ++cell(p.i1, p.j2);
    ++cell(p.i2, p.j1);
    return t;
}

// The first seed from -1 down whose next proposal on k alleles satisfies `wanted`.
long seed_for(int k, const std::function<bool(const Proposal&)>& wanted) {
    for (long seed = -1; seed > -200000; --seed) {
        if (wanted(proposal_of(record_draws(seed, 40), k))) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed found";
    return -1;
}

// The table of a sample, cut to k x k.
Table table_of(const Population& p, int k) {
    Table t(static_cast<size_t>(k), std::vector<int>(static_cast<size_t>(k)));
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            t[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                p.hw_table[static_cast<size_t>(i)][static_cast<size_t>(j)];
        }
    }
    return t;
}

} // namespace

TEST(HardyWeinbergChainStep, RatiosAreTheProbabilityRatiosOfTheTables) {
    // Four alleles, every genotype present.
    const Table observed = {{2, 3, 1, 1}, {0, 2, 2, 1}, {0, 0, 1, 2}, {0, 0, 0, 1}};
    struct Case {
        const char* name;
        std::function<bool(const Proposal&)> shape;
    };
    const std::vector<Case> cases = {
        {"two homozygotes become heterozygotes",
         [](const Proposal& p) { return p.i1 == p.j1 && p.i2 == p.j2; }},
        {"a heterozygote pair becomes two homozygotes",
         [](const Proposal& p) { return p.i1 == p.j2 && p.j1 == p.i2; }},
        {"four distinct cells",
         [](const Proposal& p) {
             return p.i1 != p.j1 && p.i2 != p.j2 && p.i1 != p.j2 && p.i2 != p.j1;
         }},
        {"a homozygote and a heterozygote",
         [](const Proposal& p) { return p.i1 == p.j1 && p.i2 != p.j2; }},
        {"a heterozygote becomes a homozygote",
         [](const Proposal& p) { return p.i1 != p.j1 && p.i2 != p.j2 && p.i1 == p.j2; }},
        {"the other heterozygote becomes a homozygote",
         [](const Proposal& p) { return p.i1 != p.j1 && p.i2 != p.j2 && p.i2 == p.j1; }},
        {"a heterozygote and a homozygote",
         [](const Proposal& p) { return p.i1 != p.j1 && p.i2 == p.j2; }},
    };
    for (const Case& c : cases) {
        for (bool accepted : {true, false}) {
            // The ratio by the table probabilities, independent of the step's cases.
            const auto ratio = [&](const Proposal& p) {
                return std::exp(ln_hw_probability(after_swap(observed, p)) -
                                ln_hw_probability(observed));
            };
            const long seed = seed_for(
                4, [&](const Proposal& p) { return c.shape(p) && (p.u < ratio(p)) == accepted; });
            const Proposal p = proposal_of(record_draws(seed, 40), 4);
            GenotypeSample s(rows_of(observed));
            int selector[2] = {1, 0};
            ASSERT_EQ(s.sample.make_hw_table(selector), 1);
            ASSERT_EQ(table_of(s.sample, 4), observed);
            seed_stream(seed);
            long cell = 1;
            const double r = s.sample.swap_in_table2(selector, cell);
            if (accepted) {
                EXPECT_NEAR(r, ratio(p), 1e-12) << c.name;
                EXPECT_EQ(table_of(s.sample, 4), after_swap(observed, p)) << c.name;
            } else {
                EXPECT_EQ(r, 1.0) << c.name;
                EXPECT_EQ(table_of(s.sample, 4), observed) << c.name;
            }
        }
    }
}

TEST(HardyWeinbergChainStep, ImpossibleSwapsLeaveTheTable) {
    // Two alleles without homozygotes: two homozygotes cannot be removed.
    const Table observed = {{0, 4}, {0, 0}};
    const long seed = seed_for(2, [](const Proposal& p) { return p.i1 == p.j1; });
    GenotypeSample s(rows_of(observed));
    int selector[2] = {1, 0};
    ASSERT_EQ(s.sample.make_hw_table(selector), 1);
    seed_stream(seed);
    long cell = 1;
    EXPECT_EQ(s.sample.swap_in_table2(selector, cell), 1.0);
    EXPECT_EQ(table_of(s.sample, 2), observed);
}

TEST(HardyWeinbergExactTest, ChainAgreesWithFullEnumeration) {
    // The mean of independent chains (different seeds) against the exact P,
    // within three s.d. of that mean as the chains' spread gives it.
    const std::vector<Table> tables = {
        {{1, 8}, {0, 1}},                  // two alleles, excess of heterozygotes
        {{4, 1}, {0, 3}},                  // two alleles, deficit
        {{2, 1, 3}, {0, 0, 4}, {0, 0, 1}}, // three alleles
        {{3, 1, 0, 2}, {0, 1, 2, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}}, // four alleles
    };
    constexpr int kChains = 8;
    for (size_t t = 0; t < tables.size(); ++t) {
        const double exact = exact_hw_p(tables[t]);
        GenotypeSample s(rows_of(tables[t]));
        std::vector<double> p(kChains);
        for (int c = 0; c < kChains; ++c) {
            settings run;
            prepare(run);
            seed_stream(-4711 - 100 * static_cast<long>(t) - c);
            int selector[2] = {1, 0};
            long steps = 0;
            double unused = 7.0;
            p[static_cast<size_t>(c)] =
                s.sample.make_hw_test2(100000, unused, run, steps, selector);
            EXPECT_EQ(run.hw_pvalue_slot, p[static_cast<size_t>(c)]);
            EXPECT_EQ(steps, 316L * 317L) << t;
            EXPECT_EQ(unused, 0.0);
            EXPECT_GT(run.PrecisionOnPValueHW, 0.0) << t;
            EXPECT_TRUE(s.sample.hw_table.empty());
        }
        double mean = 0.0;
        for (double x : p) {
            mean += x / kChains;
        }
        double spread = 0.0;
        for (double x : p) {
            spread += (x - mean) * (x - mean) / (kChains - 1);
        }
        const double sd_of_mean = std::sqrt(spread / kChains);
        EXPECT_NEAR(mean, exact, 3.0 * sd_of_mean) << "table " << t << ": exact " << exact;
        EXPECT_LT(sd_of_mean, 0.01) << t;
    }
}

namespace {

// A locus of many alleles drawn under Hardy-Weinberg proportions: `people`
// individuals whose two gene copies are drawn independently (`SkewedAlleles`).
Table many_allele_locus(int alleles, int people, unsigned long seed) {
    SkewedAlleles draw(alleles, seed);
    Table t(static_cast<size_t>(alleles), std::vector<int>(static_cast<size_t>(alleles), 0));
    for (int i = 0; i < people; ++i) {
        const size_t x = draw.next();
        const size_t y = draw.next();
        ++t[std::min(x, y)][std::max(x, y)];
    }
    return t;
}

struct ChainsOnLocus {
    ChainSpread p;                  // the mean P and its spread over the chains
    std::vector<double> each_p;     // each chain's P
    std::vector<double> printed;    // each chain's own s.d.
    std::vector<long> steps_needed; // each chain's steps to ask for (0: none)
};

// `chains` chains of `length` steps on the locus, each from its own seed of
// the engine's stream.
ChainsOnLocus chains_on(GenotypeSample& s, int chains, long length, int dememorisation,
                        long first_seed = -9001) {
    ChainsOnLocus r;
    for (int c = 0; c < chains; ++c) {
        settings run;
        prepare(run);
        run.MarkovChainDememorisationStepsHW = dememorisation;
        seed_stream(first_seed - 37 * static_cast<long>(c));
        int selector[2] = {1, 0};
        long steps = 0;
        double unused = 0.0;
        r.each_p.push_back(s.sample.make_hw_test2(length, unused, run, steps, selector));
        r.printed.push_back(run.PrecisionOnPValueHW);
        r.steps_needed.push_back(run.hw_steps_needed_slot);
    }
    r.p = spread_of(r.each_p);
    return r;
}

// The locus of 24 alleles among 67 individuals of these tests, and 12
// chains of a million steps on it after 100,000 dememorisation steps (the
// default), run once for the tests that need them.
const Table& locus_of_24_alleles() {
    static const Table locus = many_allele_locus(24, 67, 20261216UL);
    return locus;
}

const ChainsOnLocus& million_step_chains() {
    static GenotypeSample s(rows_of(locus_of_24_alleles()));
    static const ChainsOnLocus chains = chains_on(s, 12, 1000000, 100000);
    return chains;
}

// "(chain too short for this s.d.: ask for at least N steps)": N, or -1
// when the text does not end in the note.
long asked_steps(const std::string& text) {
    const std::string head = "(chain too short for this s.d.: ask for at least ";
    const std::string tail = " steps)";
    const size_t at = text.rfind(head);
    if (at == std::string::npos || text.size() < tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        return -1;
    }
    const std::string number =
        text.substr(at + head.size(), text.size() - tail.size() - at - head.size());
    return number.find_first_not_of("0123456789") == std::string::npos ? std::stol(number) : -1;
}

} // namespace

TEST(HardyWeinbergExactTest, StandardDeviationOfAChainIsTheSpreadOfIndependentChains) {
    // 24 alleles among 67 individuals: the chain moves slowly, successive
    // steps stay correlated over thousands of steps, and the s.d. that one
    // chain prints must still measure how far its P lies from that of
    // another chain. With batches of every B-th step it printed about a
    // hundredth of the spread.
    GenotypeSample s(rows_of(locus_of_24_alleles()));
    int selector[2] = {1, 0};
    ASSERT_EQ(s.sample.make_hw_table(selector), 1);
    ASSERT_GE(selector[0], 20) << "alleles drawn";
    s.sample.clear_table(selector);

    const ChainsOnLocus& chains = million_step_chains();
    const ChainSpread& r = chains.p;
    const auto count = static_cast<double>(chains.printed.size());
    ASSERT_GT(r.mean_p, 0.05);
    ASSERT_LT(r.mean_p, 0.95);
    ASSERT_GT(r.spread, 0.0);
    double mean_printed = 0.0;
    for (size_t c = 0; c < chains.printed.size(); ++c) {
        const double sd = chains.printed[c];
        mean_printed += sd / count;
        // Each chain's own s.d., from 32 batches, varies by about 20 %.
        EXPECT_GT(sd, r.spread / 3.0) << "spread " << r.spread;
        EXPECT_LT(sd, r.spread * 3.0) << "spread " << r.spread;
        // A million steps are a few hundred times the chain's correlation
        // time: no chain says it is too short.
        EXPECT_EQ(chains.steps_needed[c], 0) << "chain " << c;
    }
    // The spread of 12 chains is itself known within about 20 %.
    EXPECT_GT(mean_printed, r.spread / 2.0) << "spread " << r.spread;
    EXPECT_LT(mean_printed, r.spread * 2.0) << "spread " << r.spread;
}

TEST(HardyWeinbergExactTest, ChainsTooShortForTheirStandardDeviationSaySo) {
    // 10,000 steps on the locus of 24 alleles: P-values spread over much of 0
    // to 1, while each chain's s.d. sees only its own few thousand steps, or
    // is 0 when no step reached an extreme table. Every chain whose P lies
    // more than 3 s.d. from that of the locus (the mean of the million-step
    // chains, within about 0.01), or whose s.d. is 0, says that it is too
    // short, and asks for more steps than it ran.
    const double locus_p = million_step_chains().p.mean_p;
    GenotypeSample s(rows_of(locus_of_24_alleles()));
    const ChainsOnLocus chains = chains_on(s, 20, 10000, 1000, -5003);
    int noted = 0;
    int far_or_zero = 0;
    for (size_t c = 0; c < chains.each_p.size(); ++c) {
        const double p = chains.each_p[c];
        const double sd = chains.printed[c];
        const long needed = chains.steps_needed[c];
        if (std::fabs(p - locus_p) > 3.0 * sd || sd == 0.0) {
            ++far_or_zero;
            EXPECT_NE(needed, 0) << "chain " << c << ": P " << p << " +- " << sd << ", locus "
                                 << locus_p;
        }
        if (needed != 0) {
            ++noted;
            EXPECT_GT(needed, 10100) << c;
            EXPECT_EQ(needed, steps_to_ask(static_cast<double>(needed))) << "two digits " << c;
        }
    }
    EXPECT_GT(far_or_zero, 0) << "the chains show the fault they must report";
    EXPECT_GE(noted, far_or_zero);
}

TEST(HardyWeinbergExactTest, StronglySignificantLocusIsNotToldItsChainIsTooShort) {
    // 8 alleles among 100 individuals, every other one homozygous for one
    // allele drawn: no table the chain reaches is as improbable as the
    // observed one, so P is 0 and its s.d. 0, and the chain, which moves
    // freely among tables of 8 alleles, is long enough for that.
    SkewedAlleles draw(8, 4711UL);
    Table t(8, std::vector<int>(8, 0));
    for (int i = 0; i < 100; ++i) {
        const size_t x = draw.next();
        const size_t y = i % 2 == 0 ? x : draw.next();
        ++t[std::min(x, y)][std::max(x, y)];
    }
    GenotypeSample s(rows_of(t));
    const ChainsOnLocus chains = chains_on(s, 3, 100000, 10000);
    for (size_t c = 0; c < chains.each_p.size(); ++c) {
        EXPECT_EQ(chains.each_p[c], 0.0) << c;
        EXPECT_EQ(chains.printed[c], 0.0) << c;
        EXPECT_EQ(chains.steps_needed[c], 0) << c;
    }
}

TEST(HardyWeinbergExactTest, IndependentBatchesAgreeWithFullEnumerationOverHaplotypes) {
    // Known phase, two loci: the whole haplotypes AB, Ab, aB are the alleles.
    const std::vector<GenotypeRow> rows = {
        {3, "A/A B/B"}, {1, "A/A B/b"}, {4, "A/a B/B"}, {2, "A/a b/B"}, {1, "a/a B/B"}};
    // By haplotype: AB = 0, Ab = 1, aB = 2 (first appearance):
    // AB/AB 3, AB/Ab 1, AB/aB 4, Ab/aB 2, aB/aB 1.
    const Table by_haplotype = {{3, 1, 4}, {0, 0, 2}, {0, 0, 1}};
    const double exact = exact_hw_p(by_haplotype);
    GenotypeSample s(rows, true);
    settings run;
    prepare(run);
    run.MarkovChainDememorisationStepsHW = 200;
    seed_stream(-99);
    int selector[2] = {1, -1};
    long steps = 0;
    double unused = 7.0;
    const double p = s.sample.make_hw_test3(250000, unused, run, steps, selector);
    EXPECT_EQ(steps, 500L * 501L); // no precision asked for: every batch runs
    EXPECT_NEAR(p, exact, 3.0 * run.PrecisionOnPValueHW) << "exact " << exact;
    EXPECT_GT(run.PrecisionOnPValueHW, 0.0);
    EXPECT_TRUE(s.sample.hw_table.empty());
}

TEST(HardyWeinbergExactTest, ChainOfAMillionStepsCountsItsBatches) {
    GenotypeSample s(rows_of({{2, 3}, {0, 5}}));
    settings run;
    prepare(run);
    run.MarkovChainDememorisationStepsHW = 0;
    int selector[2] = {1, 0};
    long steps = 0;
    double unused = 0.0;
    (void)s.sample.make_hw_test2(1000000, unused, run, steps, selector);
    EXPECT_EQ(steps, 1001000);
}

TEST(HardyWeinbergExactTest, ChainShorterThanOneStepRunsOneReplicateAndSaysSo) {
    CapturedLog log;
    GenotypeSample s(rows_of({{2, 3}, {0, 5}}));
    settings run;
    prepare(run);
    int selector[2] = {1, 0};
    long steps = 0;
    double unused = 0.0;
    const double p = s.sample.make_hw_test2(0, unused, run, steps, selector);
    EXPECT_EQ(steps, 2); // one batch of 0 / 1 + 1 steps
    EXPECT_GE(p, 0.0);
    EXPECT_EQ(run.PrecisionOnPValueHW, 0.0);
    EXPECT_NE(log.text().find("Hardy-Weinberg test: 0 chain steps asked for, 1 is done"),
              std::string::npos);
}

TEST(HardyWeinbergExactTest, BatchCountersThatCannotBeAllocatedGiveNoResult) {
    CapturedLog log;
    GenotypeSample s(rows_of({{2, 3}, {0, 5}}));
    settings run;
    prepare(run);
    run.PrecisionOnPValueHW = 0.01;
    FailingBatchAllocation failing;
    for (int test : {2, 3}) {
        int selector[2] = {1, 0};
        long steps = 5;
        double unused = 0.0;
        const double p = test == 2 ? s.sample.make_hw_test2(1000, unused, run, steps, selector)
                                   : s.sample.make_hw_test3(1000, unused, run, steps, selector);
        EXPECT_EQ(p, CANNOT_BE_COMPUTED) << test;
        EXPECT_EQ(run.hw_pvalue_slot, CANNOT_BE_COMPUTED) << test;
        EXPECT_EQ(steps, 0) << test;
        EXPECT_EQ(run.PrecisionOnPValueHW, 0.01) << test;
        EXPECT_TRUE(s.sample.hw_table.empty()) << test;
    }
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::make_hw_test2()", 0},
                                    {"ERROR", "Population::make_hw_test3()", 0}}),
              "");
}

TEST(HardyWeinbergExactTest, StopRequestEndsTheChain) {
    GenotypeSample s(rows_of({{2, 3}, {0, 5}}));
    settings run;
    prepare(run);
    run.set_stop(1);
    run.PrecisionOnPValueHW = 0.25;
    int selector[2] = {1, 0};
    long steps = 9;
    double unused = 0.0;
    EXPECT_EQ(s.sample.make_hw_test2(10000, unused, run, steps, selector), -1000.0);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(run.hw_pvalue_slot, 1.0);
    EXPECT_EQ(run.PrecisionOnPValueHW, 0.25);
    EXPECT_TRUE(s.sample.hw_table.empty());
}

namespace {

struct HwReport {
    std::string text;
    std::vector<std::string> lines;
};

HwReport hw_report(GenotypeSample& s, settings& run, long chain) {
    std::ostringstream out;
    s.sample.make_all_hw(out, s.sample.sample_genotypes, chain, run);
    return {out.str(), lines_of(out.str())};
}

const std::string kDashes(72, '-');
const std::string kColumns =
    "Locus  #Genot       Obs.Het.     Exp.Het.   P-value     s.d.  Steps done";

} // namespace

TEST(HardyWeinbergReport, TableOfLociWithMonomorphicAndUntypedLoci) {
    // Locus 1: AA 2, AB 3, BC 1 and one individual with a missing allele;
    // locus 2 shows one allele (monomorphic); locus 3 is missing everywhere
    // (no data).
    GenotypeSample s(
        {{2, "A/A X/X ?/?"}, {3, "A/B X/X ?/?"}, {1, "B/C X/X ?/?"}, {1, "?/A X/X ?/?"}});
    settings run;
    prepare(run);
    run.MarkovChainStepsHW = 10000;
    run.PrecisionOnPValueHW = 0.125;
    seed_stream(-5);
    const HwReport r = hw_report(s, run, 10000);
    const std::vector<std::string> head = {
        "",
        "Exact test using a Markov chain (for all Loci):",
        "Forecasted chain length     :10000",
        "Dememorization steps        :2000",
        "",
        kDashes,
        kColumns,
        kDashes,
    };
    ASSERT_GE(r.lines.size(), head.size() + 5);
    for (size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(r.lines[i], head[i]) << i;
    }
    // n = 6, Ho = 4/6, He = 12 (1 - (49 + 16 + 1) / 144) / 11; 100 x 101 steps.
    const std::string& locus1 = r.lines[head.size()];
    EXPECT_EQ(locus1.substr(0, 40), "    1       6       0.66667      0.59091");
    EXPECT_EQ(locus1.substr(locus1.size() - 12), "       10100");
    EXPECT_EQ(r.lines[head.size() + 1], "    2   This locus is monomorphic: no test done.");
    EXPECT_EQ(r.lines[head.size() + 2], "    3   This locus holds no data: no test done.");
    EXPECT_EQ(r.lines[head.size() + 3], kDashes);
    EXPECT_EQ(r.text.substr(r.text.size() - 2), "\n\n");
    EXPECT_EQ(run.PrecisionOnPValueHW, 0.125) << "the user's precision is put back";
}

// A locus that holds alleles where every individual misses one of its two
// gene copies leaves no individual to test once those with missing data are
// left out: the table says so, not that the locus holds no data, whether
// one individual or several carry the alleles there, of either phase.
TEST(HardyWeinbergReport, ALocusWhoseIndividualsAllMissDataLeavesNoneToTest) {
    struct Case {
        const char* what;
        std::vector<GenotypeRow> rows;
        bool phase_known;
    };
    const Case cases[] = {
        // One individual, heterozygous at loci 1 and 2, with 104 and a
        // missing allele at locus 3.
        {"one individual, unknown phase", {{1, "102/104 98/96 104/?"}}, false},
        {"one individual, known phase", {{1, "102/104 98/96 104/?"}}, true},
        {"two alleles, each beside missing data", {{2, "A/B X/Y C/?"}, {1, "A/A X/X ?/D"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenotypeSample s(c.rows, c.phase_known);
        settings run;
        prepare(run);
        run.MarkovChainStepsHW = 100;
        seed_stream(-6);
        const HwReport r = hw_report(s, run, 100);
        ASSERT_GE(r.lines.size(), 11u) << r.text;
        // The head of the table, then the tested loci 1 and 2.
        EXPECT_EQ(r.lines[5], kDashes) << r.text;
        EXPECT_EQ(r.lines[6], kColumns) << r.text;
        EXPECT_EQ(r.lines[8].substr(0, 5), "    1") << r.text;
        EXPECT_EQ(r.lines[9].substr(0, 5), "    2") << r.text;
        EXPECT_EQ(r.lines[10],
                  "    3   No individual without missing data is left at this locus: no test done.")
            << r.text;
        EXPECT_EQ(r.text.find("holds no data"), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find("monomorphic"), std::string::npos) << r.text;
    }
}

TEST(HardyWeinbergReport, WithoutTheExactTestOnlyTheFrameIsWritten) {
    GenotypeSample s({{2, "A/B C/D"}, {1, "A/A C/C"}});
    settings run;
    prepare(run);
    run.MakeHWExactTest = 0;
    run.MarkovChainStepsHW = 500;
    const HwReport r = hw_report(s, run, 500);
    const std::string expected = "\nExact test using a Markov chain (for all Loci):"
                                 "\nForecasted chain length     :500"
                                 "\nDememorization steps        :2000\n\n" +
                                 kDashes + "\n" + kColumns + "\n" + kDashes + "\n\n\n" + kDashes +
                                 "\n\n\n";
    EXPECT_EQ(r.text, expected);
}

TEST(HardyWeinbergReport, WholeHaplotypeTestOfKnownPhase) {
    // Every individual carries the same haplotype twice: no test, P 1.
    GenotypeSample s({{4, "A/A B/B"}}, true);
    settings run;
    prepare(run);
    run.TypeOfTestHW = 1;
    run.MarkovChainStepsHW = 300;
    const HwReport r = hw_report(s, run, 300);
    const std::string expected = kDashes + "\n" + kColumns + "\n" + kDashes + "\n\n\n" + kDashes +
                                 "\n" +
                                 "\nExact test using a Markov chain (for all Haplotypes):"
                                 "\nForecasted chain length     :300"
                                 "\nDememorization steps        :2000\n\n"
                                 "Markov Chain test:  P value : 1.00000 +/-    0.00000       (0 "
                                 "steps done)\n\n\n";
    EXPECT_EQ(r.text, expected);

    // Unknown phase: only the table of loci.
    GenotypeSample unknown({{4, "A/A B/B"}});
    const HwReport u = hw_report(unknown, run, 300);
    EXPECT_EQ(u.text.find("for all Haplotypes"), std::string::npos);
    EXPECT_NE(u.text.find("for all Loci"), std::string::npos);
    EXPECT_NE(u.text.find("    1   This locus is monomorphic: no test done."), std::string::npos);
}

TEST(HardyWeinbergReport, LongChainsOverHaplotypesRunIndependentBatches) {
    // The independent batches stop early on the precision asked for, the
    // single chain never does: 200000 steps run the chain, 200001 the batches.
    GenotypeSample s({{3, "A/A B/B"}, {1, "A/A B/b"}, {4, "A/a B/B"}, {2, "A/a b/B"}}, true);
    for (long chain : {200000L, 200001L}) {
        settings run;
        prepare(run);
        run.TypeOfTestHW = 1;
        run.MarkovChainDememorisationStepsHW = 100;
        run.PrecisionOnPValueHW = 0.5;
        seed_stream(-17);
        const HwReport r = hw_report(s, run, chain);
        const std::string steps = chain == 200000 ? "(200256 steps done)" : "(1344 steps done)";
        EXPECT_NE(r.text.find(steps), std::string::npos) << chain << "\n" << r.text;
        EXPECT_EQ(run.PrecisionOnPValueHW, 0.5);
    }
}

TEST(HardyWeinbergReport, EmptyListIsRefused) {
    CapturedLog log;
    GenotypeSample s({});
    settings run;
    prepare(run);
    const HwReport r = hw_report(s, run, 1000);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::make_all_hw()", 152}}), "");
}

TEST(HardyWeinbergReport, ChainShorterThanOneStepIsRaisedAndSaid) {
    CapturedLog log;
    GenotypeSample s({{2, "A/B"}, {1, "A/A"}, {1, "B/B"}});
    settings run;
    prepare(run);
    const HwReport r = hw_report(s, run, -3);
    ASSERT_GE(r.lines.size(), 9u);
    // Two steps are one batch, which measures nothing: the chain's
    // correlation time is taken as that of independent steps (1/2), and a
    // chain needs 64 times that.
    const std::string note = "  (chain too short for this s.d.: ask for at least 32 steps)";
    const std::string& row = r.lines[8];
    ASSERT_GT(row.size(), note.size() + 12);
    EXPECT_EQ(row.substr(row.size() - note.size() - 12), "           2" + note);
    EXPECT_NE(log.text().find("Hardy-Weinberg test: -3 chain steps asked for, 1 is done"),
              std::string::npos);
}

TEST(HardyWeinbergReport, LineOfAChainTooShortForItsStandardDeviationSaysSo) {
    // The locus of 24 alleles at 10,000 steps: its line keeps every column
    // and ends with the note. Over whole haplotypes (known phase, the second
    // locus monomorphic: the haplotypes are the alleles of the first) the
    // line of the test says the same.
    std::vector<GenotypeRow> rows = rows_of(locus_of_24_alleles());
    for (GenotypeRow& row : rows) {
        row.loci += " m/m";
    }
    for (const int type : {0, 1}) {
        GenotypeSample s(rows, true);
        settings run;
        prepare(run);
        run.TypeOfTestHW = type;
        run.MarkovChainStepsHW = 10000;
        run.PrecisionOnPValueHW = 0.125;
        seed_stream(-77);
        const HwReport r = hw_report(s, run, 10000);
        const auto line = std::find_if(r.lines.begin(), r.lines.end(), [&](const std::string& l) {
            return l.rfind(type == 0 ? "    1      67" : "Markov Chain test:", 0) == 0;
        });
        ASSERT_NE(line, r.lines.end()) << r.text;
        const std::string steps = type == 0 ? "       10100  (" : "(10100 steps done) (";
        EXPECT_NE(line->find(steps), std::string::npos) << *line;
        EXPECT_GT(asked_steps(*line), 10100) << *line;
        EXPECT_EQ(run.PrecisionOnPValueHW, 0.125) << "the user's precision is put back";
        if (type == 0) {
            // Locus 2 is monomorphic: no test, no note.
            EXPECT_NE(r.text.find("    2   This locus is monomorphic: no test done.\n"),
                      std::string::npos);
        }
    }
}

TEST(HardyWeinbergReport, TestWithoutBatchCountersIsShownAsNotDone) {
    CapturedLog log;
    GenotypeSample s({{2, "A/B"}, {1, "A/A"}, {1, "B/B"}});
    settings run;
    prepare(run);
    FailingBatchAllocation failing;
    const HwReport r = hw_report(s, run, 1000);
    ASSERT_GE(r.lines.size(), 9u);
    EXPECT_EQ(r.lines[8], "    1   Not enough memory: no test done.");
}

TEST(Heterozygosity, OfALocus) {
    struct Case {
        std::vector<GenotypeRow> rows;
        int individuals;
        double observed;
        double expected;
    };
    const std::vector<Case> cases = {
        // n = 6: Ho = 4 / 6; copies A 7, B 4, C 1: He = 12 (1 - 66 / 144) / 11.
        {{{2, "A/A"}, {3, "A/B"}, {1, "B/C"}, {1, "?/A"}},
         6,
         4.0 / 6.0,
         12.0 * 78.0 / 144.0 / 11.0},
        // One individual: He = 2 (1 - Σp²) with the denominator 2n - 1 = 1.
        {{{1, "A/B"}}, 1, 1.0, 1.0},
        {{{1, "A/A"}}, 1, 0.0, 0.0},
        // Nobody typed: both 0.
        {{{3, "?/A"}}, 0, 0.0, 0.0},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        GenotypeSample s(cases[c].rows);
        double observed = -1.0;
        double expected = -1.0;
        int individuals = -1;
        s.sample.compute_locus_heterozygosity(0, observed, expected, individuals);
        EXPECT_EQ(individuals, cases[c].individuals) << c;
        EXPECT_NEAR(observed, cases[c].observed, 1e-12) << c;
        EXPECT_NEAR(expected, cases[c].expected, 1e-12) << c;
    }
}

TEST(Heterozygosity, OfWholePhenotypes) {
    // Pseudo-haplotypes AB, Ab, ab: copies AB 2 x 2 + 3 = 7, Ab 3 + 1 = 4, ab 1.
    GenotypeSample s({{2, "A/A B/B"}, {3, "A/A B/b"}, {1, "A/a b/b"}}, true);
    TempDir dir;
    std::fstream out(dir.file("result.htm"), std::ios::out | std::ios::in | std::ios::trunc);
    settings run;
    run.set_ofs(&out);
    s.sample.compute_phenotype_heterozygosity(run, TPhenDB());
    out.flush();
    const double expected = 12.0 * (1.0 - 66.0 / 144.0) / 11.0;
    std::ostringstream want;
    want << "No. of Heterozygotes     : 4\n"
         << "No. of Homozygotes       : 2\n"
         << "Obs.Heter.               : " << 4.0 / 6.0 << "\n"
         << "Exp.Heter.               : " << expected << "\n\n";
    EXPECT_EQ(read_file(dir.file("result.htm")), want.str());
}

TEST(HardyWeinbergChiSquare, LikelihoodRatioStatisticOfALocus) {
    // AA 5, aa 5: expected 2.5, 5, 2.5, so G = 2 (5 ln 2 + 5 ln 2).
    GenotypeSample s({{5, "A/A B/B"}, {5, "a/a B/b"}});
    settings run;
    int selector[2] = {1, 0};
    double statistic = 0.0;
    EXPECT_EQ(s.sample.make_hw_test1(s.sample.sample_genotypes, statistic, run, selector), 0.0);
    EXPECT_NEAR(statistic, 20.0 * std::log(2.0), 1e-9);
    EXPECT_EQ(s.sample.ld_dof, 1);
}
