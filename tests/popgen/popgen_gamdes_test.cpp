#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/ld_run.h"
#include "support/popgen_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/skewed_alleles.h"
#include "support/tempdir.h"

namespace {

using Table = std::vector<std::vector<int>>;

constexpr const char* kDriverPlace = "PopGenetics::calc_all_gam_des()";

// A DNA sample of two sites whose two-locus table is `t`: rows are the
// states A, C, G, T of site 0, columns those of site 1; empty cells have no
// entry.
void table_sample(PopGeneticsFixture& f, const Table& t) {
    static const char states[] = "ACGT";
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t j = 0; j < t[i].size(); ++j) {
            if (t[i][j] > 0) {
                const std::string seq{states[i], states[j]};
                const std::string name = "h" + seq;
                (void)f.add(name.c_str(), seq.c_str(), t[i][j]);
            }
        }
    }
    ASSERT_EQ(f.sample.compare_haplotypes(), 1);
}

// The exact P value of a table with both margins fixed: the total
// probability of the tables with its margins that are no more probable,
// each table's probability being prod r_i! prod c_j! / (N! prod n_ij!).
double exact_p(const Table& observed) {
    const size_t nr = observed.size();
    const size_t nc = observed[0].size();
    std::vector<int> rows(nr, 0), cols(nc, 0);
    int total = 0;
    for (size_t i = 0; i < nr; ++i) {
        for (size_t j = 0; j < nc; ++j) {
            rows[i] += observed[i][j];
            cols[j] += observed[i][j];
            total += observed[i][j];
        }
    }
    double head = -std::lgamma(total + 1.0);
    for (int r : rows) {
        head += std::lgamma(r + 1.0);
    }
    for (int c : cols) {
        head += std::lgamma(c + 1.0);
    }
    const auto prob = [&](const Table& t) {
        double lp = head;
        for (const auto& row : t) {
            for (int n : row) {
                lp -= std::lgamma(n + 1.0);
            }
        }
        return std::exp(lp);
    };
    const double p_obs = prob(observed);
    double p = 0.0;
    double all = 0.0;
    Table t(nr, std::vector<int>(nc, 0));
    // Free cells: all but the last row and column; the rest follow.
    const auto fill = [&](auto&& self, size_t cell) -> void {
        const size_t free_cols = nc - 1;
        if (cell == (nr - 1) * free_cols) {
            std::vector<int> col_left = cols;
            for (size_t i = 0; i + 1 < nr; ++i) {
                int left = rows[i];
                for (size_t j = 0; j < free_cols; ++j) {
                    left -= t[i][j];
                    col_left[j] -= t[i][j];
                }
                if (left < 0) {
                    return;
                }
                t[i][nc - 1] = left;
                col_left[nc - 1] -= left;
            }
            for (size_t j = 0; j < nc; ++j) {
                if (col_left[j] < 0) {
                    return;
                }
                t[nr - 1][j] = col_left[j];
            }
            const double q = prob(t);
            all += q;
            if (q <= p_obs * (1.0 + 1e-9)) {
                p += q;
            }
            return;
        }
        const size_t i = cell / free_cols;
        const size_t j = cell % free_cols;
        for (int n = 0; n <= std::min(rows[i], cols[j]); ++n) {
            t[i][j] = n;
            self(self, cell + 1);
        }
        t[i][j] = 0;
    };
    fill(fill, 0);
    EXPECT_NEAR(all, 1.0, 1e-9);
    return p;
}

struct ChainResult {
    double p = 0.0;
    double sd = 0.0;
    long steps = 0;
    long length = 0; // the chain length as the chain left it
};

// One chain on the pair of sites 0 and 1, the stream seeded first: the
// chain the driver would choose for the length, or the long one.
ChainResult run_chain(const Table& t, long length, double precision = 0.0,
                      bool long_chain = false) {
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    table_sample(f, t);
    settings s;
    s.MarkovChainDememorisationStepsLD = 1000;
    s.PrecisionOnPValueLD = precision;
    seed_stream(-4242);
    int pair[3] = {2, 0, 1};
    ChainResult r;
    r.length = length;
    const double p = long_chain || length > LD_SHORT_CHAIN_LIMIT
                         ? f.sample.calc_gam_des_prob3(pair, r.length, s, r.steps)
                         : f.sample.calc_gam_des_prob2(pair, r.length, s, r.steps);
    EXPECT_EQ(p, s.ld_pvalue_slot);
    r.p = s.ld_pvalue_slot;
    r.sd = s.PrecisionOnPValueLD;
    // The descriptor is back and the table freed.
    EXPECT_EQ(std::vector<int>(pair, pair + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_TRUE(f.sample.hw_table.empty());
    return r;
}

} // namespace

TEST(GameticDisequilibrium, TableInOrderOfFirstAppearanceWithoutMissingData) {
    PopGeneticsFixture f(STANDARD, ';');
    f.add("a", "x;q;1", 2);
    f.add("b", "y;p;1", 3);
    f.add("c", "x;p;?", 4); // missing at locus 2 only
    f.add("d", "?;q;2", 5); // missing at locus 0
    f.add("e", "z;q;2", 1);
    int pair[3] = {2, 0, 1};
    ASSERT_EQ(f.sample.make_all_table(pair), 1);
    EXPECT_EQ(pair[0], 3); // x, y, z
    EXPECT_EQ(pair[1], 2); // q, p
    EXPECT_EQ(f.sample.monomorphic, 0);
    EXPECT_EQ(f.sample.hw_table,
              (Table{{2, 4, 0, 0}, {0, 3, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    f.sample.clear_table(pair);
    EXPECT_TRUE(f.sample.hw_table.empty());

    // Locus 2 has two alleles, but with locus 0 known only "1" remains
    // beside... no: "1" (a, b) and "2" (e): two columns.
    int with_two[3] = {2, 0, 2};
    ASSERT_EQ(f.sample.make_all_table(with_two), 1);
    EXPECT_EQ(with_two[1], 2);

    // One allele at locus 1 among the entries known at locus 2 and 1 too.
    PopGeneticsFixture g(STANDARD, ';');
    g.add("a", "x;q", 2);
    g.add("b", "y;?", 3);
    g.add("c", "y;q", 1);
    int small[3] = {2, 0, 1};
    EXPECT_EQ(g.sample.make_all_table(small), 0);
    EXPECT_EQ(std::vector<int>(small, small + 3), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(g.sample.monomorphic, 1);
}

// Ties count as extreme: rows 1, 0 / 0, 1 has one other table of its
// margins, as probable, so P is 1; rows 2, 0 / 0, 2 has P 1/3 (tables of
// probability 1/6, 4/6, 1/6).
TEST(GameticDisequilibrium, TwoByTwoTables) {
    const ChainResult tie = run_chain({{1, 0}, {0, 1}}, 1000);
    EXPECT_EQ(tie.p, 1.0);
    EXPECT_EQ(tie.sd, 0.0);
    const ChainResult third = run_chain({{2, 0}, {0, 2}}, 100000);
    EXPECT_NEAR(third.p, 1.0 / 3.0, 0.01);
    EXPECT_EQ(third.steps, 100172); // 316 batches of 317 steps
    EXPECT_NEAR(exact_p({{2, 0}, {0, 2}}), 1.0 / 3.0, 1e-12);
}

// On 2 x 3 and 3 x 3 tables (several of them with ties among tables
// reached by different paths) both chains agree with the enumeration.
TEST(GameticDisequilibrium, ChainsAgreeWithEnumeration) {
    const std::vector<Table> tables = {
        {{3, 1, 0}, {1, 2, 3}},
        {{4, 0, 2}, {1, 5, 1}},
        {{2, 1, 0}, {0, 2, 1}, {1, 0, 2}},
        {{5, 1, 1}, {0, 3, 2}, {1, 1, 4}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(::testing::PrintToString(t));
        const double exact = exact_p(t);
        const ChainResult shortc = run_chain(t, 100000);
        EXPECT_NEAR(shortc.p, exact, 0.01);
        const ChainResult longc = run_chain(t, 1000000);
        EXPECT_NEAR(longc.p, exact, 0.005);
        EXPECT_EQ(longc.steps, 1020000); // 51 batches
        EXPECT_EQ(longc.length, 1020000);
    }
}

namespace {

// A sample of `copies` haplotypes over two loci of `alleles` alleles each,
// the two alleles of a copy drawn independently (`SkewedAlleles`): a table of
// many sparse cells.
void many_allele_pair(PopGeneticsFixture& f, int alleles, int copies, unsigned long seed) {
    SkewedAlleles draw(alleles, seed);
    Table t(static_cast<size_t>(alleles), std::vector<int>(static_cast<size_t>(alleles), 0));
    for (int k = 0; k < copies; ++k) {
        const size_t x = draw.next();
        const size_t y = draw.next();
        ++t[x][y];
    }
    for (int x = 0; x < alleles; ++x) {
        for (int y = 0; y < alleles; ++y) {
            const int n = t[static_cast<size_t>(x)][static_cast<size_t>(y)];
            if (n > 0) {
                const std::string text = "a" + std::to_string(x) + ";b" + std::to_string(y);
                (void)f.add(("h" + text).c_str(), text.c_str(), n);
            }
        }
    }
}

} // namespace

// A pair of loci of 12 alleles each over 90 haplotypes: successive steps of
// the chain are correlated, and the s.d. that one chain prints must measure
// how far its P lies from that of another chain. With batches of every b-th
// step it printed a small part of the spread.
TEST(GameticDisequilibrium, StandardDeviationOfAChainIsTheSpreadOfIndependentChains) {
    PopGeneticsFixture f(STANDARD, ';');
    many_allele_pair(f, 12, 90, 77UL);
    constexpr int kChains = 12;
    std::vector<double> p;
    std::vector<double> printed;
    for (int c = 0; c < kChains; ++c) {
        settings s;
        s.MarkovChainDememorisationStepsLD = 1000;
        s.PrecisionOnPValueLD = 0.0;
        seed_stream(-3101 - 53 * static_cast<long>(c));
        int pair[3] = {2, 0, 1};
        long length = LD_SHORT_CHAIN_LIMIT;
        long steps = 0;
        p.push_back(f.sample.calc_gam_des_prob2(pair, length, s, steps));
        ASSERT_EQ(steps, 100172);
        printed.push_back(s.PrecisionOnPValueLD);
    }
    const ChainSpread chains = spread_of(p);
    const double mean = chains.mean_p;
    const double spread = chains.spread;
    ASSERT_GT(mean, 0.05);
    ASSERT_LT(mean, 0.95);
    double mean_printed = 0.0;
    for (double sd : printed) {
        mean_printed += sd / kChains;
        EXPECT_GT(sd, spread / 3.0) << "spread " << spread;
        EXPECT_LT(sd, spread * 3.0) << "spread " << spread;
    }
    // The spread of 12 chains is itself known within about 20 %.
    EXPECT_GT(mean_printed, spread / 2.0) << "spread " << spread << " mean P " << mean;
    EXPECT_LT(mean_printed, spread * 2.0) << "spread " << spread << " mean P " << mean;
}

namespace {

// A sample of `copies` haplotypes over two loci of `row_alleles` and
// `column_alleles` alleles, each locus's allele drawn by a generator of its
// own (`SkewedAlleles`), independently of the other locus.
void pair_of_loci(PopGeneticsFixture& f, int row_alleles, int column_alleles, int copies,
                  unsigned long seed) {
    SkewedAlleles rows(row_alleles, seed);
    SkewedAlleles columns(column_alleles, seed * 7 + 3);
    Table t(static_cast<size_t>(row_alleles),
            std::vector<int>(static_cast<size_t>(column_alleles)));
    for (int k = 0; k < copies; ++k) {
        const size_t x = rows.next();
        const size_t y = columns.next();
        ++t[x][y];
    }
    for (size_t x = 0; x < t.size(); ++x) {
        for (size_t y = 0; y < t[x].size(); ++y) {
            if (t[x][y] > 0) {
                const std::string text = "a" + std::to_string(x) + ";b" + std::to_string(y);
                (void)f.add(("h" + text).c_str(), text.c_str(), t[x][y]);
            }
        }
    }
}

struct PairChains {
    std::vector<double> p;
    std::vector<double> printed;
    std::vector<long> steps_needed;
};

// `chains` chains of `length` steps (at most LD_SHORT_CHAIN_LIMIT: one
// chain each) on the pair of loci 0 and 1, after 1000 dememorisation steps
// (the default), each from its own seed of the engine's stream.
PairChains pair_chains(PopGeneticsFixture& f, int chains, long length, long first_seed) {
    PairChains r;
    for (int c = 0; c < chains; ++c) {
        settings s;
        s.MarkovChainDememorisationStepsLD = 1000;
        s.PrecisionOnPValueLD = 0.0;
        seed_stream(first_seed - 53 * static_cast<long>(c));
        int pair[3] = {2, 0, 1};
        long chain_length = length;
        long steps = 0;
        r.p.push_back(f.sample.calc_gam_des_prob2(pair, chain_length, s, steps));
        r.printed.push_back(s.PrecisionOnPValueLD);
        r.steps_needed.push_back(s.ld_steps_needed_slot);
    }
    return r;
}

// A pair of 24 and 17 alleles over 134 haplotypes (the HLA-B and DPB loci
// of 67 individuals are such a pair), P about 0.1.
void pair_of_24_and_17_alleles(PopGeneticsFixture& f) {
    pair_of_loci(f, 24, 17, 134, 2UL);
}

} // namespace

// At the default of 100,000 steps, 100 batches of 1000 steps were shorter
// than the chain's memory on such a pair, and the s.d. printed was half the
// spread of P over independent chains; 32 batches, widened by the
// correlation between successive ones, measure it.
TEST(GameticDisequilibrium, StandardDeviationOnAPairOfManyAllelesIsTheSpreadOfIndependentChains) {
    PopGeneticsFixture f(STANDARD, ';');
    pair_of_24_and_17_alleles(f);
    constexpr int kChains = 100;
    const PairChains chains = pair_chains(f, kChains, LD_SHORT_CHAIN_LIMIT, -7001);
    const ChainSpread spread = spread_of(chains.p);
    ASSERT_GT(spread.mean_p, 0.02);
    ASSERT_LT(spread.mean_p, 0.5);
    double mean_printed = 0.0;
    for (double sd : chains.printed) {
        mean_printed += sd / kChains;
    }
    // The spread of 100 chains is known within about 10 % (a few chains
    // far out in P's long tail weigh on it), the mean s.d. within about 5 %.
    EXPECT_GT(mean_printed, spread.spread / 1.5) << "spread " << spread.spread;
    EXPECT_LT(mean_printed, spread.spread * 1.5) << "spread " << spread.spread;
}

// At 10,000 steps on that pair the chain is far too short: every chain
// whose P lies more than 3 s.d. from the pair's (from a chain of 4,000,000
// steps after 100,000 dememorisation steps, within about 0.01), or whose
// s.d. is 0, says so.
TEST(GameticDisequilibrium, ChainsTooShortForTheirStandardDeviationSaySo) {
    PopGeneticsFixture f(STANDARD, ';');
    pair_of_24_and_17_alleles(f);
    settings s;
    s.MarkovChainDememorisationStepsLD = 100000;
    s.PrecisionOnPValueLD = 0.0;
    seed_stream(-8101);
    int pair[3] = {2, 0, 1};
    long long_length = 4000000;
    long long_steps = 0;
    const double pair_p = f.sample.calc_gam_des_prob2(pair, long_length, s, long_steps);
    ASSERT_EQ(s.ld_steps_needed_slot, 0) << "a chain long enough for its s.d.";
    ASSERT_LT(s.PrecisionOnPValueLD, 0.015);

    const PairChains chains = pair_chains(f, 20, 10000, -8201);
    int far_or_zero = 0;
    for (size_t c = 0; c < chains.p.size(); ++c) {
        const double sd = chains.printed[c];
        if (std::fabs(chains.p[c] - pair_p) > 3.0 * sd || sd == 0.0) {
            ++far_or_zero;
            EXPECT_NE(chains.steps_needed[c], 0)
                << "chain " << c << ": P " << chains.p[c] << " +- " << sd << ", pair " << pair_p;
        }
        if (chains.steps_needed[c] != 0) {
            EXPECT_GT(chains.steps_needed[c], 10100) << c;
        }
    }
    EXPECT_GT(far_or_zero, 0) << "the chains show the fault they must report";
}

// The line of a pair whose chain is too short ends with the note; its line
// of "l_d_pro.sum" gives the steps to ask for in its last column, 0 for a
// pair whose chain was long enough.
TEST(GameticDisequilibrium, DriverLineOfAChainTooShortSaysSo) {
    LdRun run;
    PopGeneticsFixture f(STANDARD, ';');
    f.sample.pop_name() = "S1";
    pair_of_24_and_17_alleles(f);
    ASSERT_EQ(f.sample.compare_haplotypes(), 1);
    run.run.PrecisionOnPValueLD = 0.0;
    seed_stream(-31);
    f.sample.calc_all_gam_des(run.out(), 10000, run.run);
    const std::string text = run.result();
    const size_t line = text.find("Pair (0, 1) Exact P=");
    ASSERT_NE(line, std::string::npos) << text;
    const std::string pair_line = text.substr(line, text.find('\n', line) - line);
    const std::string head =
        " (10100 Steps done) (chain too short for this s.d.: ask for at least ";
    const size_t note = pair_line.find(head);
    ASSERT_NE(note, std::string::npos) << pair_line;
    const std::string tail = pair_line.substr(note + head.size());
    ASSERT_GT(tail.size(), 7u);
    EXPECT_EQ(tail.substr(tail.size() - 7), " steps)") << pair_line;
    const long asked = std::stol(tail.substr(0, tail.size() - 7));
    EXPECT_GT(asked, 10100);

    const std::string pro = run.pro();
    const std::string last_column = "\t" + std::to_string(asked) + "\n";
    ASSERT_GT(pro.size(), last_column.size());
    EXPECT_EQ(pro.substr(pro.size() - last_column.size()), last_column) << pro;
}

// Long chains: 100001 steps become 6 batches of 20000; with a precision
// reached the chain stops at its third batch, never before.
TEST(GameticDisequilibrium, LongChainBatches) {
    const Table t = {{3, 1, 0}, {1, 2, 3}};
    const ChainResult all = run_chain(t, 100001, 0.0);
    EXPECT_EQ(all.steps, 120000);
    EXPECT_EQ(all.length, 120000);
    EXPECT_GT(all.sd, 0.0);
    const ChainResult early = run_chain(t, 1000000, 0.5);
    EXPECT_EQ(early.steps, 60000);
    EXPECT_LT(early.sd, 0.5);
    // A shorter long chain is raised to one batch, then gains one more.
    const ChainResult raised = run_chain(t, 5000, 0.0, true);
    EXPECT_EQ(raised.steps, 40000);
    EXPECT_EQ(raised.length, 40000);
}

// A pair whose table cannot be built: P 1, s.d. 0, no step; the long chain
// reports ERROR 155 unless a locus simply has one allele.
TEST(GameticDisequilibrium, UnbuildableTables) {
    settings s;
    long steps = 7;
    {
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.add("a", "AC", 2);
        f.add("b", "AG", 2);
        int pair[3] = {2, 0, 1};
        long length = 200000;
        EXPECT_EQ(f.sample.calc_gam_des_prob3(pair, length, s, steps), 1.0);
        EXPECT_EQ(s.PrecisionOnPValueLD, 0.0);
        EXPECT_EQ(steps, 0);
        length = 5000;
        EXPECT_EQ(f.sample.calc_gam_des_prob2(pair, length, s, steps), 1.0);
        EXPECT_EQ(std::vector<int>(pair, pair + 3), (std::vector<int>{2, 0, 1}));
        EXPECT_EQ(compare_reports(log, {}), "");
    }
    {
        // The second definition holds too few loci for locus 2.
        CapturedLog log;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.add("a", "ACG", 2);
        f.add("b", "TG", 2);
        int pair[3] = {2, 0, 2};
        long length = 200000;
        EXPECT_EQ(f.sample.calc_gam_des_prob3(pair, length, s, steps), 1.0);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::make_all_table()", 60},
                                        {"ERROR", "PopGenetics::calc_gam_des_prob3()", 155}}),
                  "");
    }
}

namespace {

// Three DNA sites, each pair perfectly linked (10 AAA, 10 CCC).
void linked_sample(PopGeneticsFixture& f) {
    f.sample.pop_name() = "S1";
    f.add("h1", "AAA", 10);
    f.add("h2", "CCC", 10);
    ASSERT_EQ(f.sample.compare_haplotypes(), 1);
}

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

} // namespace

TEST(GameticDisequilibrium, DriverTestsEveryPairInOrder) {
    LdRun run;
    LinkageCollector collector(false);
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    linked_sample(f);
    run.run.PrintFlagHistogramLD = 1;
    run.run.PrecisionOnPValueLD = 0.01;
    seed_stream(-99);
    f.sample.calc_all_gam_des(run.out(), 1000, run.run);
    const std::string text = run.result();
    EXPECT_EQ(text.rfind("Test of linkage disequilibrium for all pairs of loci:\n" +
                             std::string(53, '-') +
                             "\n\n\nExact test using a Markov chain :\nChain length     :1000"
                             "\nDememorization   :100"
                             "\nNote: The test is only performed for polymorphic pairs of loci\n\n",
                         0),
              0u);
    // Pairs (0,1), (0,2), (1,2); 1000 steps are 31 batches of 33.
    const size_t p01 = text.find("Pair (0, 1) Exact P=");
    const size_t p02 = text.find("Pair (0, 2) Exact P=");
    const size_t p12 = text.find("Pair (1, 2) Exact P=");
    ASSERT_NE(p12, std::string::npos);
    EXPECT_LT(p01, p02);
    EXPECT_LT(p02, p12);
    EXPECT_NE(text.find(" (1023 Steps done)\n", p01), std::string::npos);
    EXPECT_NE(text.find("Table of significant linkage disequilibrium"), std::string::npos);
    EXPECT_NE(text.find("Number of linked loci per polymorphic locus"), std::string::npos);
    // The user's switches are back: the precision after each pair, the
    // histogram switch after the table of significant pairs.
    EXPECT_EQ(run.run.PrecisionOnPValueLD, 0.01);
    EXPECT_EQ(run.run.PrintFlagHistogramLD, 1);
    // Then every pair's tables.
    const size_t l01 = text.find("\n--------------------\nLoci 0 and 1\n--------------------\n");
    const size_t l12 = text.find("\n--------------------\nLoci 1 and 2\n--------------------\n");
    EXPECT_LT(p12, l01);
    EXPECT_LT(l01, l12);
    EXPECT_EQ(count_of(text, "  1: Observed contingency table"), 3);

    // One "l_d_pro.sum" line per tested pair; one "l_d_val.sum" line per pair.
    const std::string pro = run.pro();
    EXPECT_EQ(count_of(pro, "\n"), 3);
    EXPECT_EQ(pro.rfind("\"proj.vxp\"\t\"S1\"\t0\t1\t1023\t", 0), 0u);
    // Eight cells a line, the last the steps to ask for: 0, as a chain on a
    // two-by-two table mixes within a few steps.
    for (const std::string& line : split_lines(pro)) {
        if (!line.empty()) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
            EXPECT_EQ(line.substr(line.size() - 2), "\t0") << line;
        }
    }
    const std::string values = run.values();
    EXPECT_EQ(count_of(values, "\n"), 3);
    EXPECT_EQ(values.rfind("\"proj.vxp\"\t\"S1\"\t0\t1\t  0.250\t  1.000\t  1.000\t  1.000\t"
                           "  1.000\t  1.000\n",
                           0),
              0u);
}

// A histogram switched off by the user stays off for the next sample.
TEST(GameticDisequilibrium, HistogramSwitchStaysTheUsers) {
    LdRun run(false);
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    linked_sample(f);
    run.run.PrintFlagHistogramLD = 0;
    f.sample.calc_all_gam_des(run.out(), 500, run.run);
    EXPECT_EQ(run.run.PrintFlagHistogramLD, 0);
    f.sample.calc_all_gam_des(run.out(), 500, run.run);
    const std::string text = run.result();
    EXPECT_EQ(count_of(text, "Table of significant linkage disequilibrium"), 2);
    EXPECT_EQ(count_of(text, "Number of linked loci"), 0);
}

// No exact test (switched off, chain length 0 or negative): no test
// section, table of significant pairs or histogram, but every pair's
// header and tables.
TEST(GameticDisequilibrium, NoExactTest) {
    struct Row {
        int make_test;
        long length;
    };
    for (const Row row : {Row{0, 1000}, Row{1, 0}, Row{1, -5}}) {
        LdRun run;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        linked_sample(f);
        run.run.MakeExactTestLD = row.make_test;
        run.run.PrintFlagHistogramLD = 1;
        f.sample.calc_all_gam_des(run.out(), row.length, run.run);
        const std::string text = run.result();
        EXPECT_EQ(text.find("Exact test"), std::string::npos) << row.length;
        EXPECT_EQ(text.find("Table of significant"), std::string::npos);
        EXPECT_EQ(text.find("Number of linked loci"), std::string::npos);
        EXPECT_EQ(text.rfind("\n--------------------\nLoci 0 and 1\n", 0), 0u);
        EXPECT_EQ(count_of(text, "Loci "), 3);
        EXPECT_EQ(run.pro(), "");
    }
}

TEST(GameticDisequilibrium, DriverReports) {
    {
        CapturedLog log;
        LdRun run;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.sample.calc_all_gam_des(run.out(), 1000, run.run);
        EXPECT_EQ(compare_reports(log, {{"ERROR", kDriverPlace, 108}}), "");
    }
    {
        CapturedLog log;
        LdRun run;
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.add("a", "AAG", 2);
        f.add("b", "ACG", 2);
        ASSERT_EQ(f.sample.compare_haplotypes(), 1);
        f.sample.calc_all_gam_des(run.out(), 1000, run.run);
        EXPECT_EQ(compare_reports(log, {{"WARNING", kDriverPlace, 167}}), "");
        EXPECT_EQ(run.result(), "");
    }
}

// The short chain at 100000 steps and the long one from 100001.
TEST(GameticDisequilibrium, ChainSwitchAtOneHundredThousand) {
    for (const long length : {100000L, 100001L}) {
        LdRun run(false);
        PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
        f.add("a", "AA", 3);
        f.add("b", "AC", 2);
        f.add("c", "CC", 3);
        f.add("d", "CA", 1);
        ASSERT_EQ(f.sample.compare_haplotypes(), 1);
        run.run.PrecisionOnPValueLD = 0.0;
        f.sample.calc_all_gam_des(run.out(), length, run.run);
        const std::string steps =
            length == 100000 ? " (100172 Steps done)\n" : " (120000 Steps done)\n";
        EXPECT_NE(run.result().find(steps), std::string::npos) << length;
    }
}

// The collector: the mean |D'| and r2 over all pairs, the values of the
// adjacent pairs (0,1) and (1,2) with their means, and the flanking pair
// (0,2) of the first and last polymorphic loci.
TEST(GameticDisequilibrium, CollectorValues) {
    LdRun run(false);
    LinkageCollector collector(true);
    PopGeneticsFixture f(DNA, LOCUS_SEPARATOR_NONE);
    linked_sample(f);
    f.sample.calc_all_gam_des(run.out(), 200, run.run);
    const auto values = [](const MY_TArrayAsVector<double>& v) {
        return std::vector<double>(v.begin(), v.begin() + v.GetItemsInContainer());
    };
    EXPECT_EQ(values(SumStat.mean_all_Dprime_), (std::vector<double>{1.0}));
    EXPECT_EQ(values(SumStat.mean_all_R2_), (std::vector<double>{1.0}));
    EXPECT_EQ(values(SumStat.adj_Dprime_), (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(values(SumStat.adj_R2_), (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(values(SumStat.mean_adj_Dprime_), (std::vector<double>{1.0}));
    EXPECT_EQ(values(SumStat.mean_adj_R2_), (std::vector<double>{1.0}));
    EXPECT_EQ(values(SumStat.flank_Dprime_), (std::vector<double>{1.0}));
    EXPECT_EQ(values(SumStat.flank_R2_), (std::vector<double>{1.0}));
}
