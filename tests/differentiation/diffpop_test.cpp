// The exact test of sample differentiation: P values against the exact P of
// small tables enumerated here, the chain schedule, the mended faults, and
// the section's text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/hapdef.h"
#include "differentiation/diffpop.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/exact_table.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/result_run.h"
#include "support/text_order.h"

namespace {

// Samples whose haplotype entries are given as counts per haplotype column
// (0: no entry), over definitions "h1", "h2" ... owned here.
struct HaplotypeSamples {
    explicit HaplotypeSamples(const Counts& rows) {
        std::size_t k = 0;
        for (const auto& r : rows) {
            k = std::max(k, r.size());
        }
        for (std::size_t c = 0; c < k; ++c) {
            defs.push_back(
                std::make_unique<HaploDef>(my_string(("h" + std::to_string(c + 1)).c_str())));
        }
        samples.GenotypicData = 0;
        samples.GameticPhase = 1;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto* p = new Population(my_string(("pop" + std::to_string(r + 1)).c_str()));
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] > 0) {
                    p->haplo_entries.Add(new PHaploDef(rows[r][c], defs[c].get()));
                }
            }
            samples.sample_list.Add(p);
        }
    }
    std::vector<std::unique_ptr<HaploDef>> defs;
    Samples samples;
};

void long_chain(settings& run) {
    run.NumPermutPopDiff = 100000;
    run.NumDememoPopDiff = 2000;
    run.PrecProbPopDiff = 0.0;
}

struct ExactCase {
    const char* name;
    Counts table;
};

} // namespace

TEST(DiffInterPop, ExactPWithinThreeStandardErrors) {
    const std::vector<ExactCase> cases = {
        {"2 x 3", {{5, 1, 2}, {1, 4, 3}}},
        {"2 x 4 sparse", {{3, 0, 1, 2}, {0, 4, 2, 1}}},
        {"3 x 3", {{4, 1, 1}, {1, 3, 2}, {0, 2, 5}}},
        {"3 x 4", {{2, 2, 0, 1}, {1, 0, 3, 1}, {0, 2, 1, 3}}},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        seed_stream(-271828);
        HaplotypeSamples s(c.table);
        ResultRun out;
        long_chain(out.run);
        DiffInterPop d(&out.run, &s.samples);
        if (c.table.size() == 2) {
            d.first_pop = 0;
            d.second_pop = 1;
            d.make_diff_test();
        } else {
            d.make_sample_test();
        }
        const double expected = exact_p(c.table);
        EXPECT_EQ(d.steps_done, 100000);
        EXPECT_GT(d.p_value_sd, 0.0);
        EXPECT_LT(d.p_value_sd, 0.02);
        EXPECT_NEAR(d.p_value, expected, 3.0 * d.p_value_sd) << "exact " << expected;
        EXPECT_TRUE(d.table.empty());
    }
}

TEST(DiffInterPop, GenotypeTableOfUnphasedGenotypes) {
    // Columns are unordered genotypes: "A/B" and "B/A" are one column.
    const TAlleleDB db = allele_db(AlleleNames{{"A", "B"}});
    Samples samples;
    samples.GenotypicData = 1;
    samples.GameticPhase = 0;
    const std::vector<std::vector<std::pair<std::pair<const char*, const char*>, double>>> rows = {
        {{{"A", "A"}, 4.0}, {{"A", "B"}, 2.0}, {{"B", "A"}, 1.0}, {{"B", "B"}, 1.9}},
        {{{"B", "B"}, 5.0}, {{"A", "B"}, 3.0}, {{"A", "A"}, 1.0}},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto* p = new Population(my_string(r == 0 ? "one" : "two"));
        for (const auto& [g, n] : rows[r]) {
            p->sample_genotypes.Add(
                new TPhenotype(phenotype_of(db, {g.first}, {g.second}, "i", n)));
        }
        samples.sample_list.Add(p);
    }
    ResultRun out;
    DiffInterPop d(&out.run, &samples);
    ASSERT_EQ(d.build_pheno_table(samples[0], samples[1]), 1);
    // Counts truncated: 1.9 copies of B/B count 1.
    ASSERT_EQ(d.num_columns, 3);
    EXPECT_EQ(std::vector<int>(d.table[0].begin(), d.table[0].begin() + 3),
              (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(std::vector<int>(d.table[1].begin(), d.table[1].begin() + 3),
              (std::vector<int>{1, 3, 5}));
    d.clean_table();

    seed_stream(-31415);
    long_chain(out.run);
    d.first_pop = 1;
    d.second_pop = 0;
    d.make_diff_test();
    const double expected = exact_p({{4, 3, 1}, {1, 3, 5}});
    EXPECT_NEAR(d.p_value, expected, 3.0 * d.p_value_sd) << "exact " << expected;
}

TEST(DiffInterPop, ChainLengthsAndBatches) {
    struct Row {
        int length;
        double precision;
        int steps;
    };
    const std::vector<Row> rows = {
        {10000, 0.0, 20000}, {50000, 0.0, 50000},  {50001, 0.0, 50000},
        {55000, 0.0, 50000}, {100000, 1.0, 30000}, {0, 0.0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        HaplotypeSamples s({{5, 1, 2}, {1, 4, 3}});
        ResultRun out;
        out.run.NumPermutPopDiff = r.length;
        out.run.NumDememoPopDiff = 100;
        out.run.PrecProbPopDiff = r.precision;
        DiffInterPop d(&out.run, &s.samples);
        d.first_pop = 0;
        d.second_pop = 1;
        d.make_diff_test();
        EXPECT_EQ(d.steps_done, r.steps);
    }
}

namespace {

// The hit frequency of each of the first `batches` batches of `steps` Markov
// steps, replayed step by step on the engine's stream from `stream_seed` as
// the chain takes them: every batch starts again from the observed table,
// takes `burn_in` steps, then counts the steps whose table is at most as
// probable as the observed one (log ratio at most 1e-6).
std::vector<double> replay_batch_frequencies(DiffInterPop& d, bool global, long stream_seed,
                                             int burn_in, long steps, int batches) {
    seed_stream(stream_seed);
    long seed = 1;
    std::vector<double> frequencies;
    for (int b = 0; b < batches; ++b) {
        const int built =
            global ? d.build_all_table()
                   : d.build_all_table((*d.samples)[d.first_pop], (*d.samples)[d.second_pop]);
        EXPECT_EQ(built, 1);
        const long columns = d.num_columns;
        const auto step = [&] {
            return global ? d.swap_in_table2(seed, columns) : d.swap_in_table(seed, columns);
        };
        long double s = 0.0L;
        for (int k = 0; k < burn_in; ++k) {
            s += std::log(static_cast<long double>(step()));
        }
        long hits = 0;
        for (long k = 0; k < steps; ++k) {
            s += std::log(static_cast<long double>(step()));
            hits += s <= 1e-6L ? 1 : 0;
        }
        frequencies.push_back(static_cast<double>(hits) / static_cast<double>(steps));
        d.table.clear();
    }
    return frequencies;
}

} // namespace

// A precision of 1 or more is met by any standard error, which exists from
// the third batch on: the chain runs three batches, never fewer, and the
// standard error is that of the batch means, never its starting value 1.
// Batch means with the third batch in P but not among the squares:
// p = (f1 + f2 + f3) / 3, s.e. = sqrt(((f1 - p)^2 + (f2 - p)^2) / (2 x 1)).
TEST(DiffInterPop, PrecisionOfOneOrMoreStopsAfterTheThirdBatch) {
    struct Row {
        const char* name;
        bool global;
        Counts table;
        int length;
        double precision;
        long batch; // 10,000 steps beyond 50,000, else 5,000
    };
    const std::vector<Row> rows = {
        {"global, 1", true, {{4, 1, 1}, {1, 3, 2}, {0, 2, 5}}, 100000, 1.0, 10000},
        {"global, 2.5", true, {{4, 1, 1}, {1, 3, 2}, {0, 2, 5}}, 20000, 2.5, 5000},
        {"pair, 2.5", false, {{5, 1, 2}, {1, 4, 3}}, 100000, 2.5, 10000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HaplotypeSamples s(r.table);
        ResultRun out;
        out.run.NumPermutPopDiff = r.length;
        out.run.NumDememoPopDiff = 100;
        out.run.PrecProbPopDiff = r.precision;
        DiffInterPop d(&out.run, &s.samples);
        d.first_pop = 0;
        d.second_pop = 1;
        const std::vector<double> f =
            replay_batch_frequencies(d, r.global, -16180, 100, r.batch, 3);
        seed_stream(-16180);
        if (r.global) {
            d.make_sample_test();
        } else {
            d.make_diff_test();
        }
        EXPECT_EQ(d.steps_done, 3 * r.batch);
        const double p = (f[0] + f[1] + f[2]) / 3.0;
        const double se = std::sqrt(((f[0] - p) * (f[0] - p) + (f[1] - p) * (f[1] - p)) / 2.0);
        EXPECT_NEAR(d.p_value, p, 1e-12) << f[0] << " " << f[1] << " " << f[2];
        EXPECT_NEAR(d.p_value_sd, se, 1e-12) << f[0] << " " << f[1] << " " << f[2];
        EXPECT_GT(d.p_value_sd, 0.0);
        EXPECT_LT(d.p_value_sd, 1.0);
    }
}

TEST(DiffInterPop, GlobalTestStopsAtZeroErrorPairTestDoesNot) {
    // One copy of a distinct haplotype per sample: every table with these
    // margins is equally probable, so every step is a hit and s is 0.
    HaplotypeSamples s({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ResultRun out;
    out.run.NumPermutPopDiff = 10000;
    out.run.NumDememoPopDiff = 0;
    DiffInterPop d(&out.run, &s.samples);
    d.make_sample_test();
    EXPECT_EQ(d.p_value, 1.0);
    EXPECT_EQ(d.p_value_sd, 0.0);
    EXPECT_EQ(d.steps_done, 6000);
    d.first_pop = 1;
    d.second_pop = 0;
    d.make_diff_test();
    EXPECT_EQ(d.p_value, 1.0);
    EXPECT_EQ(d.steps_done, 20000);
}

TEST(DiffInterPop, LargeCountsFormTheirProductsIn64Bits) {
    // 50000 x 50000 does not fit 32 bits: the step must still be taken with
    // the ratio 50000^2 / 50001^2.
    HaplotypeSamples s({{1, 1}, {1, 1}});
    ResultRun out;
    DiffInterPop d(&out.run, &s.samples);
    d.table = {{50000, 50000, 0, 0}, {50000, 50000, 0, 0}};
    d.num_columns = 2;
    seed_stream(-5);
    long seed = 1;
    int moved = 0;
    for (int k = 0; k < 20; ++k) {
        const std::vector<std::vector<int>> before = d.table;
        const double r = d.swap_in_table(seed, 2);
        if (d.table == before) {
            continue;
        }
        ++moved;
        // Row 0 lost a copy in c1 and gained one in c2; row 1 the reverse.
        const std::size_t c1 = d.table[0][0] < before[0][0] ? 0 : 1;
        const std::size_t c2 = 1 - c1;
        const double expected = static_cast<double>(before[0][c1]) * before[1][c2] /
                                ((before[0][c2] + 1.0) * (before[1][c1] + 1.0));
        EXPECT_DOUBLE_EQ(r, expected);
    }
    EXPECT_GT(moved, 0);
    EXPECT_EQ(d.table[0][0] + d.table[0][1], 100000);
    EXPECT_EQ(d.table[0][0] + d.table[1][0], 100000);
}

TEST(DiffInterPop, SingleColumnGivesNoTableAndTheFailureNote) {
    // Two samples sharing their only haplotype, and a third one.
    HaplotypeSamples s({{3}, {2}});
    ResultRun out;
    out.run.NumPermutPopDiff = 1000;
    out.run.PrintHistoPopDiff = 1;
    out.run.SignLevelPopDiff = 0.05;
    CapturedLog log;
    DiffInterPop d(&out.run, &s.samples);
    EXPECT_EQ(d.build_all_table(), 0);
    d.make_all_tests();
    const std::string doc = out.document();
    EXPECT_NE(doc.find("Exact P value = -1.00000 +- 1.00000  (0 Markov steps done)"),
              std::string::npos);
    EXPECT_NE(doc.find("           2  -1.00000+-1.0000\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\nAt for one population pair the test was not possible to\n"
                       "be done. This is indicated by an absurde P-value of -1:"),
              std::string::npos);
    // Never significant.
    EXPECT_NE(doc.find("           1                   -\n"), std::string::npos) << doc;
    EXPECT_EQ(compare_reports(log, {{"ERROR", "DiffInterPop::make_diff_test()", 58}}), "");
}

TEST(DiffInterPop, NoChainComputesNoPValue) {
    // A chain length below 1 runs no test: the section lists the samples and
    // says that nothing was computed; no P value (nor a -1 in its place), no
    // table of significant pairs, no histogram, no failure note.
    for (const int steps : {0, -1}) {
        SCOPED_TRACE(steps);
        HaplotypeSamples s({{5, 1}, {1, 4}, {2, 2}});
        ResultRun out;
        out.run.NumPermutPopDiff = steps;
        out.run.PrintHistoPopDiff = 1;
        out.run.SignLevelPopDiff = 0.05;
        CapturedLog log;
        DiffInterPop d(&out.run, &s.samples);
        d.make_all_tests();
        const std::string doc = out.document();
        EXPECT_NE(doc.find("Global test of differentiation among sample:\n"
                           "--------------------------------------------\n\n"
                           " Non-differentiation: not computed (no Markov chain step asked for)\n\n"
                           "No test between pairs of samples: no Markov chain step asked for\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("  3\t"), std::string::npos) << doc; // the list of samples
        EXPECT_EQ(doc.find("P value"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("-1.0"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("significant"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("At for one"), std::string::npos);
        EXPECT_EQ(compare_reports(log, {}), "");
    }
}

TEST(DiffInterPop, RecessiveUnphasedDataAndOneSampleWriteNothing) {
    HaplotypeSamples one({{5, 1}});
    HaplotypeSamples recessive({{5, 1}, {1, 5}});
    recessive.samples.GenotypicData = 1;
    recessive.samples.GameticPhase = 0;
    recessive.samples.RecessiveData = 1;
    for (Samples* s : {&one.samples, &recessive.samples}) {
        ResultRun out;
        out.run.NumPermutPopDiff = 1000;
        DiffInterPop d(&out.run, s);
        d.make_all_tests();
        EXPECT_EQ(out.document(), "");
    }
    CapturedLog log;
    DiffInterPop none(nullptr, &one.samples);
    none.make_all_tests();
    EXPECT_EQ(compare_reports(log, {{"ERROR", "DiffInterPop::make_all_tests()", 59}}), "");
}

TEST(DiffInterPop, SectionOfThreeSamples) {
    // Every table with one copy per sample and haplotype is equally probable:
    // each P is 1 with a standard error of 0, whatever the draws.
    HaplotypeSamples s({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ResultRun out;
    out.run.NumPermutPopDiff = 10000;
    out.run.NumDememoPopDiff = 10;
    out.run.PrintHistoPopDiff = 1;
    out.run.SignLevelPopDiff = 1.0; // P = 1 equals the level: not significant
    DiffInterPop d(&out.run, &s.samples);
    d.make_all_tests();
    const std::string doc = out.document();
    const std::string expected =
        "\nList of labels for population samples used below:"
        "\n-------------------------------------------------\n"
        "Label  \tPopulation name\n"
        "-----  \t---------------\n"
        "  1\tpop1\n"
        "  2\tpop2\n"
        "  3\tpop3\n"
        "\n"
        "\n--------------------------------------------------------------------------"
        "\nGlobal test of differentiation among sample:"
        "\n--------------------------------------------\n"
        "\n Non-differentiation: Exact P value = 1.00000 +- 0.00000  (6000 Markov steps done)"
        "\n\n--------------------------------------------------------------------------"
        "\nDifferentiation test between all pairs of samples:"
        "\n--------------------------------------------------\n"
        "\nMarkov chain length : 10000 steps)\n\n"
        "Non-differentiation exact P values :\n\n"
        "                1                 2\n"
        "\n"
        "           2   1.00000+-0.0000\n"
        "           3   1.00000+-0.0000   1.00000+-0.0000\n"
        "\n\n--------------------------------"
        "\nTable of significant differences (significance level=1.0000):"
        "\n--------------------------------\n\n"
        "                     1         2         3\n"
        "           1                   -         -\n"
        "           2         -                   -\n"
        "           3         -         -          \n"
        "\n\n------------------------------------------------------------"
        "\nHistogram of the number of significant different populations (significance "
        "level=1.0000):"
        "\n------------------------------------------------------------\n\n"
        "-----------------------------------\n"
        "|         1|         2|         3|\n"
        "-----------------------------------\n"
        "|         0|         0|         0|\n"
        "-----------------------------------\n";
    const std::string title =
        "\n================================================================================"
        "\n== Exact Test of Sample Differentiation Based on Haplotype Frequencies"
        "\n================================================================================\n";
    ASSERT_EQ(doc.rfind(title, 0), 0u) << doc;
    const std::size_t labels = doc.find("\nList of labels");
    ASSERT_NE(labels, std::string::npos);
    EXPECT_EQ(doc.substr(labels), expected);
    // The two citations stand between the title and the labels.
    EXPECT_GT(labels, title.size());
}

TEST(DiffInterPop, TwoSamplesWithoutHistogramEndAfterTheMatrix) {
    HaplotypeSamples s({{1, 0}, {0, 1}});
    ResultRun out;
    out.run.NumPermutPopDiff = 10000;
    out.run.PrintHistoPopDiff = 0;
    DiffInterPop d(&out.run, &s.samples);
    d.make_all_tests();
    const std::string doc = out.document();
    const std::string tail = "Non-differentiation exact P values :\n\n"
                             "                1\n"
                             "\n"
                             "           2   1.00000+-0.0000\n";
    ASSERT_GE(doc.size(), tail.size());
    EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
}

TEST(DiffInterPop, GenotypeTablesOfNearlyOneIndividualPerColumnGetANote) {
    // Unphased genotypes of one locus, one individual per text "x/y". A
    // column of one individual weighs the same in every table with the
    // margins (its cell is 0 or 1 wherever it stands): when 90 % of the
    // individuals or more stand alone in their column, the section says
    // that the test cannot show differentiation, for the global table and
    // for the pairs whose table is such.
    const std::vector<const char*> letters = {"A", "B", "C", "D", "E", "F"};
    // The 21 genotypes of six alleles, in a fixed order.
    std::vector<std::string> genotypes;
    for (std::size_t a = 0; a < letters.size(); ++a) {
        for (std::size_t b = a; b < letters.size(); ++b) {
            genotypes.push_back(std::string(letters[a]) + "/" + letters[b]);
        }
    }
    // `distinct` genotypes, the first one carried by a second individual
    // too, split into two samples.
    const auto one_shared = [&genotypes](std::size_t distinct) {
        std::vector<std::string> all(genotypes.begin(),
                                     genotypes.begin() + static_cast<long>(distinct));
        all.push_back(genotypes[0]);
        const auto half = all.begin() + static_cast<long>(all.size() / 2);
        return std::vector<std::vector<std::string>>{{all.begin(), half}, {half, all.end()}};
    };
    const std::string global_tail =
        " individuals carry a multi-locus genotype that no other\n individual of the table "
        "carries. The table has one column per distinct\n genotype, and a column of one "
        "individual weighs the same wherever that\n individual stands: with (nearly) one "
        "individual per column the test cannot\n show differentiation, whatever the samples' "
        "allele frequencies (P = 1 when\n every individual stands alone). The AMOVA and the "
        "pairwise FST can.";
    const std::string pair_text =
        " pairs of samples, 90 % or more of the individuals carry a\nmulti-locus genotype that "
        "no other individual of the pair carries: the test of\nsuch a pair cannot show "
        "differentiation (P = 1 when every individual stands\nalone).";
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> samples;
        std::string global; // the note after the global P value; empty: none
        std::string pairs;  // the note after the matrix of pairs; empty: none
    };
    const std::vector<Case> cases = {
        {"every individual alone",
         {{"A/A", "A/B"}, {"B/B", "A/C"}, {"C/C", "B/C"}},
         "6 of the 6" + global_tail,
         "in 3 of the 3" + pair_text + "\n"},
        {"shared genotypes", {{"A/A", "A/A", "A/B"}, {"B/B", "B/B", "A/B"}}, "", ""},
        // 19 distinct genotypes of 20 individuals: 18 alone, 90 %.
        {"18 of 20 alone", one_shared(19), "18 of the 20" + global_tail,
         "in 1 of the 1" + pair_text + "\n"},
        // 18 distinct genotypes of 19 individuals: 17 alone, 89.5 %.
        {"17 of 19 alone", one_shared(18), "", ""},
        // Only the pair of the second and third samples stands alone: 4 of
        // 6 individuals (67 %) in the global table.
        {"one pair of three",
         {{"A/A", "A/A"}, {"A/B", "B/B"}, {"C/C", "A/C"}},
         "",
         "in 1 of the 3" + pair_text + " The pairs (row, column):\n (3, 2)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlleleNames names{{}};
        for (const char* l : letters) {
            names[0].push_back(l);
        }
        const TAlleleDB db = allele_db(names);
        Samples samples;
        samples.GenotypicData = 1;
        samples.GameticPhase = 0;
        for (std::size_t r = 0; r < c.samples.size(); ++r) {
            auto* p = new Population(my_string(("pop" + std::to_string(r + 1)).c_str()));
            for (const std::string& g : c.samples[r]) {
                const std::string first = g.substr(0, 1);
                const std::string second = g.substr(2, 1);
                p->sample_genotypes.Add(
                    new TPhenotype(phenotype_of(db, {first.c_str()}, {second.c_str()})));
            }
            samples.sample_list.Add(p);
        }
        ResultRun out;
        out.run.NumPermutPopDiff = 1000;
        out.run.NumDememoPopDiff = 10;
        out.run.PrintHistoPopDiff = 0;
        DiffInterPop d(&out.run, &samples);
        d.make_all_tests();
        const std::string doc = out.document();
        if (c.global.empty()) {
            EXPECT_EQ(doc.find("Note: "), doc.find("Note: in ")) << doc;
        } else {
            EXPECT_TRUE(in_order(doc, {" Markov steps done)\n\n Note: " + c.global + "\n",
                                       "Differentiation test between all pairs"}))
                << doc;
        }
        if (c.pairs.empty()) {
            EXPECT_EQ(doc.find("Note: in "), std::string::npos) << doc;
        } else {
            // The last text of the section, after the matrix.
            const std::string tail = "\nNote: " + c.pairs;
            ASSERT_GE(doc.size(), tail.size()) << doc;
            EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail) << doc;
        }
    }
}
