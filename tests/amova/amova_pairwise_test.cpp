// The pairwise comparisons of samples: FST of each pair against the
// two-sample AMOVA of the test oracle, the mean pairwise differences counted
// over enumerated pairs of gene copies, the permutation P-values against the
// exact distribution over every split of the pooled gene copies (or
// individuals), and the section and batch files they are written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_pairwise.h"
#include "differentiation/mantel.h"
#include "foundation/broyden.h"
#include "popgen/popgen.h"
#include "runenv/glbobj.h"
#include "runenv/references.h"
#include "runenv/sumstat.h"
#include "support/amova_fixture.h"
#include "support/amova_oracle.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/output_mode.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/text_order.h"

namespace {

// A project of samples of gene copies (or, `unphased`, of individuals: each
// two consecutive copies one individual), all in one group, numbered in
// order, with the pairwise FST asked for and no test.
struct Pairs : AmovaFixture {
    Pairs(const std::vector<GeneCopies>& pops, const std::function<double(int, int)>& d, int h,
          bool unphased = false) {
        if (unphased) {
            samples.GenotypicData = 1;
            samples.GameticPhase = 0;
        }
        haplotypes(h, d);
        groups(1);
        int k = 0;
        for (const GeneCopies& copies : pops) {
            const std::string name = "pop" + std::to_string(++k);
            if (unphased) {
                individuals(name.c_str(), copies, 0);
            } else {
                population(name.c_str(), copies, 0);
            }
        }
        run.TaskNumber = TASK_PAIRWISE_FST;
        run.ComputePairwiseFST = 1;
        run.PrintFstVals = 1;
        run.NumPermutationsFST = 0;
        run.FSTSignifLevel = 0.05;
        run.ComputeDistanceMatrixAMOVA = 0;
        run.ComputeConventionalFST = 0;
    }

    // Runs the comparisons into m; their return value.
    int compare(PairwiseMatrices& m) {
        // Made with no task and no delta mu squared, the object only stores
        // its arguments.
        const int tasks = run.TaskNumber;
        const int delta_mu = run.ComputeDeltaMuSqr;
        run.TaskNumber = 0;
        run.ComputeDeltaMuSqr = 0;
        Amova a = idle_amova();
        run.TaskNumber = tasks;
        run.ComputeDeltaMuSqr = delta_mu;
        const int status = a.pair_distances(m);
        permutations = a.num_permutations;
        return status;
    }

    int permutations = 0;
    OutputMode html{false};
};

// The eight pairwise batch files, open in a folder of their own and switched
// on while the object lives; the project is called "proj.vxp".
class PairBatch {
  public:
    PairBatch() : saved_switch_(_PAIRWISE_DIST_) {
        _PAIRWISE_DIST_ = 1;
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
            saved_[i] = *kFiles[i].stream;
            files_[i] = std::make_unique<std::ofstream>(dir_.file(kFiles[i].name));
            *kFiles[i].stream = files_[i].get();
        }
    }
    PairBatch(const PairBatch&) = delete;
    PairBatch& operator=(const PairBatch&) = delete;
    ~PairBatch() {
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
            *kFiles[i].stream = saved_[i];
        }
        _PAIRWISE_DIST_ = saved_switch_;
    }
    std::string text(const std::string& name) {
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
            files_[i]->flush();
        }
        return read_file(dir_.file(name));
    }

    struct File {
        std::ofstream** stream;
        const char* name;
    };
    static inline const std::array<File, 8> kFiles = {{
        {&ofs_pairw_dist, "pairdist.sum"},
        {&ofs_FST_dist, "FSTdist.sum"},
        {&ofs_varComp_dist, "VCompdist.sum"},
        {&ofs_pairw_diffs, "pairdiff.sum"},
        {&ofs_tau_uneq, "tau_uneq.sum"},
        {&ofs_concest, "coanst_c.sum"},
        {&ofs_slatkins, "slatkin.sum"},
        {&ofs_NM_vals, "NM_value.sum"},
    }};

  private:
    TempDir dir_;
    int saved_switch_;
    std::array<std::ofstream*, 8> saved_{};
    std::array<std::unique_ptr<std::ofstream>, 8> files_;
};

std::string citation(const char* key) {
    return std::string("Reference: <i>") + References::get_reference(my_string(key)).c_str() +
           "</i>\n";
}

std::string pad(const std::string& text, int width) {
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))),
                       ' ') +
           text;
}

// ---- The statistics against the oracles ----

// PiX of a list by enumeration of its pairs of gene copies.
double pi_within(const GeneCopies& a, const std::function<double(int, int)>& d) {
    const double n = static_cast<double>(a.size());
    return n > 1.0 ? brute_within(a, d) / (n * (n - 1.0) / 2.0) : 0.0;
}

double pi_between(const GeneCopies& a, const GeneCopies& b,
                  const std::function<double(int, int)>& d) {
    return brute_between(a, b, d) / static_cast<double>(a.size() * b.size());
}

TEST(PairwiseDistances, EveryPairMatchesTheTwoSampleAmovaAndTheEnumeratedDifferences) {
    const std::vector<GeneCopies> pops = {
        {0, 0, 1, 2, 2, 3}, {1, 1, 1, 3}, {0, 4, 4, 2, 3, 1, 1}, {2}};
    Pairs p(pops, steps, 5);
    PairwiseMatrices m(4);
    ASSERT_EQ(p.compare(m), 1);
    for (int i = 0; i < 4; ++i) {
        const GeneCopies& a = pops[static_cast<std::size_t>(i)];
        EXPECT_NEAR(m.differences(i, i), pi_within(a, steps), 1e-12) << i;
        for (int j = i + 1; j < 4; ++j) {
            const GeneCopies& b = pops[static_cast<std::size_t>(j)];
            const OracleAmova o = oracle_amova({{a, b}}, steps);
            const std::string what = std::to_string(i) + "," + std::to_string(j);
            EXPECT_NEAR(m.fst(i, j), o.fst, 1e-12) << what;
            EXPECT_NEAR(m.va(i, j), o.sigma[0], 1e-12) << what;
            const double pxy = pi_between(a, b, steps);
            EXPECT_NEAR(m.differences(i, j), pxy, 1e-12) << what;
            EXPECT_NEAR(m.differences(j, i),
                        pxy - 0.5 * (pi_within(a, steps) + pi_within(b, steps)), 1e-12)
                << what;
        }
    }
}

TEST(PairwiseDistances, SamplesAreTakenByTheirAmovaNumber) {
    const std::vector<GeneCopies> pops = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1, 1}};
    Pairs p(pops, differ, 2);
    p.renumber = false;
    // Collection order pop1, pop2, pop3; AMOVA numbers 2, 0, 1.
    p.samples[0]->sample_index = 2;
    p.samples[1]->sample_index = 0;
    p.samples[2]->sample_index = 1;
    PairwiseMatrices m(3);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_NEAR(m.fst(0, 2), oracle_amova({{pops[1], pops[0]}}, differ).fst, 1e-12);
    EXPECT_NEAR(m.fst(1, 2), oracle_amova({{pops[2], pops[0]}}, differ).fst, 1e-12);
    EXPECT_NEAR(m.differences(2, 2), 0.0, 1e-12);
    EXPECT_NEAR(m.differences(0, 0), 2.0 / 3.0, 1e-12);
    const std::string doc = p.document();
    EXPECT_NE(doc.find("  1:\tpop2\n  2:\tpop3\n  3:\tpop1\n"), std::string::npos) << doc;
}

// The pair "A,A,B | B,B,B" at distance 1: every statistic worked out by hand.
struct WorkedPair : Pairs {
    WorkedPair() : Pairs({{0, 0, 1}, {1, 1, 1}}, differ, 2) {
        run.PrintConcestryCoeff = 1;
        run.PrintSlatkinsDist = 1;
    }
};

TEST(PairwiseDistances, WorkedPairGivesTheHandValues) {
    WorkedPair p;
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_NEAR(m.fst(0, 1), 0.5, 1e-12);
    EXPECT_NEAR(m.va(0, 1), 1.0 / 6.0, 1e-12);
    EXPECT_NEAR(m.differences(0, 0), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(m.differences(1, 1), 0.0, 1e-12);
    EXPECT_NEAR(m.differences(0, 1), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(m.differences(1, 0), 1.0 / 3.0, 1e-12);
}

TEST(PairwiseDistances, WorkedPairSectionAndBatchFilesAreExact) {
    CapturedLog log;
    PairBatch batch;
    WorkedPair p;
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    const std::string eq(86, '=');
    std::string want = "\n" + eq + "\n== Comparisons of pairs of population samples\n" + eq +
                       "\n\nList of labels for population samples used below:\n" +
                       std::string(49, '-') +
                       "\nLabel  \tPopulation name\n-----  \t---------------\n"
                       "  1:\tpop1\n  2:\tpop2\n";
    want += "\n" + std::string(24, '-') + "\nPopulation pairwise FSTs\n" + std::string(24, '-') +
            "\n\n";
    const std::string header = pad("1", 22) + pad("2", 10) + "\n";
    want += header + pad("1", 12) + "   0.00000\n" + pad("2", 12) + "   0.50000   0.00000\n";
    want += "\n" + std::string(51, '-') +
            "\nMatrix of coancestry coefficients as t/M=-ln(1-FST)\n"
            "(M=N for haploid data, M=2N for diploid data)\n" +
            std::string(51, '-') + "\n\n" + citation("coancestry_distance_1983");
    want += header + pad("1", 12) + "   0.00000\n" + pad("2", 12) + "   0.69315   0.00000\n";
    want += "\n\n" + std::string(52, '-') +
            "\nMatrix of Slatkin linearized FSTs as t/M=FST/(1-FST)\n"
            "(M=N for haploid data, M=2N for diploid data)\n" +
            std::string(52, '-') + "\n\n" + citation("linearised_FST_1995");
    want += header + pad("1", 12) + "   0.00000\n" + pad("2", 12) + "   1.00000   0.00000\n";
    want += "\n\n" + std::string(66, '-') +
            "\nMatrix of M values (M=Nm for haploid data, M=2Nm for diploid data)\n" +
            std::string(66, '-') + "\n\n";
    want += header + pad("1", 12) + "\n" + pad("2", 12) + "   0.50000\n\n";
    want += "\n"; // the routine's own end of line
    EXPECT_EQ(p.document(), want);

    const std::string name = "\"proj.vxp\"\t";
    EXPECT_EQ(batch.text("pairdist.sum"), name + "0\t\n0.5\t0\t\n\n");
    EXPECT_EQ(batch.text("FSTdist.sum"), name + "0\t0.5\t0\t\n");
    EXPECT_EQ(batch.text("VCompdist.sum"), name + "0\t0\t0.166667\t0.333333\t0\t0\t\n");
    EXPECT_EQ(batch.text("pairdiff.sum"), name + "\n");
    EXPECT_EQ(batch.text("tau_uneq.sum"), name + "\n");
    EXPECT_EQ(batch.text("coanst_c.sum"), name + "0\t0.693147\t0\t\n");
    EXPECT_EQ(batch.text("slatkin.sum"), name + "0\t1\t0\t\n");
    EXPECT_EQ(batch.text("NM_value.sum"), name + "0.5\t\n");
    EXPECT_NE(log.text().find("\nAll FST distances have been computed and written to file\n"),
              std::string::npos);
}

// ---- Permutation tests against the exact distribution ----

// Calls f(first, second) for every split of `units` (each a list of gene
// copies) into a first sample of `first_size` units and the rest.
void for_each_split(const std::vector<GeneCopies>& units, std::size_t first_size,
                    const std::function<void(const GeneCopies&, const GeneCopies&)>& f) {
    const std::size_t n = units.size();
    std::vector<bool> chosen(n, false);
    std::fill(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(first_size), true);
    std::sort(chosen.begin(), chosen.end());
    do {
        GeneCopies a;
        GeneCopies b;
        for (std::size_t i = 0; i < n; ++i) {
            GeneCopies& to = chosen[i] ? a : b;
            to.insert(to.end(), units[i].begin(), units[i].end());
        }
        f(a, b);
    } while (std::next_permutation(chosen.begin(), chosen.end()));
}

struct ExactP {
    double fst = 0.0;
    double pxy = 0.0;
    double corrected = 0.0;
};

// The exact P-values of a pair over every split of its pooled units.
ExactP exact_p(const GeneCopies& a, const GeneCopies& b, int unit,
               const std::function<double(int, int)>& d) {
    std::vector<GeneCopies> units;
    for (const GeneCopies* s : {&a, &b}) {
        for (std::size_t i = 0; i < s->size(); i += static_cast<std::size_t>(unit)) {
            units.emplace_back(s->begin() + static_cast<std::ptrdiff_t>(i),
                               s->begin() + static_cast<std::ptrdiff_t>(i) + unit);
        }
    }
    const double va = oracle_amova({{a, b}}, d).sigma[0];
    const double pxy = pi_between(a, b, d);
    const double corrected = pxy - 0.5 * (pi_within(a, d) + pi_within(b, d));
    double splits = 0.0;
    ExactP p;
    for_each_split(units, a.size() / static_cast<std::size_t>(unit),
                   [&](const GeneCopies& x, const GeneCopies& y) {
                       splits += 1.0;
                       const double v = oracle_amova({{x, y}}, d).sigma[0];
                       p.fst += v > va || std::fabs(v - va) < 1e-10 ? 1.0 : 0.0;
                       const double q = pi_between(x, y, d);
                       p.pxy += q >= pxy ? 1.0 : 0.0;
                       p.corrected +=
                           q - 0.5 * (pi_within(x, d) + pi_within(y, d)) >= corrected ? 1.0 : 0.0;
                   });
    p.fst /= splits;
    p.pxy /= splits;
    p.corrected /= splits;
    return p;
}

// Within 4.5 standard errors of 1023 draws, plus the 1/1024 of the divisor.
void expect_monte_carlo(double got, double exact, const std::string& what) {
    const double se = std::sqrt(exact * (1.0 - exact) / 1023.0);
    EXPECT_NEAR(got, exact, 4.5 * se + 2.0 / 1024.0) << what;
}

struct PermutationCase {
    const char* name;
    GeneCopies a;
    GeneCopies b;
    bool unphased;
};

class PairTests : public ::testing::TestWithParam<PermutationCase> {};

TEST_P(PairTests, PValuesAgreeWithTheExactDistribution) {
    const PermutationCase& c = GetParam();
    Pairs p({c.a, c.b}, steps, 5, c.unphased);
    p.run.NumPermutationsFST = 1000;
    seed_stream(-17);
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_EQ(p.permutations, 1023);
    EXPECT_EQ(p.run.TestSignificancePairewiseFST, 1);
    const ExactP e = exact_p(c.a, c.b, c.unphased ? 2 : 1, steps);
    // The FST P-value divides by 1024, the other two by 1023.
    expect_monte_carlo(m.fst_p(0, 1) * 1024.0 / 1023.0, e.fst, "FST");
    expect_monte_carlo(m.pxy_p(0, 1), e.pxy, "PXY");
    expect_monte_carlo(m.corrected_p(0, 1), e.corrected, "corrected");
    EXPECT_GT(m.fst_p_sd(0, 1), 0.0);
    EXPECT_LT(m.fst_p_sd(0, 1), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, PairTests,
    ::testing::Values(
        PermutationCase{"gene_copies", {0, 0, 1, 1, 2}, {1, 2, 2, 2, 0, 2}, false},
        PermutationCase{"second_sample_of_one_copy", {0, 0, 0, 0, 0, 1}, {2}, false},
        PermutationCase{"individuals", {0, 1, 1, 1, 0, 0, 2, 2}, {2, 2, 3, 1, 2, 4}, true},
        PermutationCase{"second_sample_of_one_individual", {0, 0, 0, 1, 0, 0}, {3, 4}, true}),
    [](const ::testing::TestParamInfo<PermutationCase>& param_info) {
        return param_info.param.name;
    });

TEST(PairwiseDistances, IdenticalSamplesTieInEveryPermutation) {
    Pairs p({{0, 0, 0}, {0, 0, 0, 0}}, differ, 1);
    p.run.NumPermutationsFST = 1000;
    seed_stream(-3);
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_EQ(m.fst(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(m.fst_p(0, 1), 1023.0 / 1024.0);
    // Every block's rate is 1: the s.d. is (1 - P) / sqrt(k - 1), k = 31.
    EXPECT_NEAR(m.fst_p_sd(0, 1), (1.0 / 1024.0) / std::sqrt(30.0), 1e-12);
    EXPECT_DOUBLE_EQ(m.pxy_p(0, 1), 1.0);
}

TEST(PairwiseDistances, NoPermutationsTurnTheTestsOff) {
    Pairs p({{0, 1}, {1, 1}}, differ, 2);
    p.run.TestSignificancePairewiseFST = 1;
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_EQ(p.run.TestSignificancePairewiseFST, 0);
    EXPECT_EQ(p.permutations, 2);
    EXPECT_EQ(p.document().find("FST P values"), std::string::npos);
}

TEST(PairwiseDistances, RecessiveUnphasedDataAreRefused) {
    Pairs p({{0, 1}, {1, 1}}, differ, 2, true);
    p.run.RecessiveAllelesEM = 1;
    p.run.NumPermutationsFST = 100;
    PairwiseMatrices m(2);
    EXPECT_EQ(p.compare(m), 1);
    EXPECT_EQ(p.document(), "Population pairwise FSTs not possible with recessive Data\n");
    EXPECT_EQ(p.run.TestSignificancePairewiseFST, 1);
}

TEST(PairwiseDistances, AnEmptySampleHasNoDegreesOfFreedom) {
    CapturedLog log;
    Pairs p({{0, 1}, {}}, differ, 2);
    PairwiseMatrices m(2);
    EXPECT_EQ(p.compare(m), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Amova::CalcPairDist()", 72}}), "");
    EXPECT_EQ(p.document(), "");
}

TEST(PairwiseDistances, GenotypicSamplesWithoutTheirGeneCopiesAreReported) {
    // The lists of gene copies are left empty: the samples are listed by
    // haplotype entries only.
    CapturedLog log;
    Pairs p({{0, 1}, {1, 1}}, differ, 2);
    for (int i = 0; i < 2; ++i) {
        p.samples[i]->sample_profile.set_genotypic_data(1);
    }
    PairwiseMatrices m(2);
    EXPECT_EQ(p.compare(m), 0);
    EXPECT_EQ(
        compare_reports(log, {{"ERROR", "Amova::CalcPairDist()",
                               static_cast<int>(MessageCode::ILL_DEFINED_GENETIC_STRUCTURE)}}),
        "");
    EXPECT_EQ(p.document(), "");
}

// Gives the fixture's haplotypes h0, h1, ... the microsatellite allele texts
// `texts` (loci split at ';'), their alleles in `db`, and adds samples pop1,
// pop2, ... of gene copies of them (haplotype numbers, as in Pairs) that keep
// their allele sizes, in the fixture's group.
void add_sized_samples(Pairs& p, TAlleleDB& db, const std::vector<const char*>& texts,
                       const std::vector<GeneCopies>& pops) {
    for (std::size_t h = 0; h < texts.size(); ++h) {
        HaploDef* def = p.definition(static_cast<int>(h));
        def->set_allele_text(my_string(texts[h]));
        def->build_haplovect(&db, ';', 0, 0.0);
    }
    const ProfileSettings profile = profile_of(MICROSAT, ';');
    int k = 0;
    for (const GeneCopies& copies : pops) {
        auto* sample = new PopGenetics();
        sample->sample_profile = profile;
        sample->sample_alleles = &db;
        sample->sample_name = my_string(("pop" + std::to_string(++k)).c_str());
        for (const int h : copies) {
            sample->haplo_entries.Add(new PHaploDef(1, p.definition(h)));
            sample->sample_size += 1;
        }
        p.samples.sample_list.Add(sample);
        p.structure.groups[0].Add(sample);
        ++p.structure.group_sizes[0];
        ++p.structure.nb_grouped_samples;
    }
}

// Samples pop1, pop2, ... of haplotypes given by their allele texts and
// counts, loci split at `separator` (one locus per character without one),
// all in one group, read as data of `type`; no pairwise FST are asked for.
// The alleles and definitions outlive the samples that point at them.
struct AlleleSamples {
    using Entries = std::vector<std::pair<const char*, int>>;
    AlleleSamples(TDataType type, char separator, const std::vector<Entries>& pops)
        : p({}, differ, 1) {
        const ProfileSettings profile = profile_of(type, separator);
        int k = 0;
        for (const Entries& entries : pops) {
            auto* sample = new PopGenetics();
            sample->sample_profile = profile;
            sample->sample_alleles = &db;
            sample->sample_name = my_string(("pop" + std::to_string(++k)).c_str());
            for (const auto& [text, count] : entries) {
                auto* def = new HaploDef(my_string(text));
                def->set_allele_text(my_string(text));
                def->build_haplovect(&db, separator, 0, 0.0);
                defs.add(def);
                sample->haplo_entries.Add(new PHaploDef(count, def));
                sample->sample_size += count;
            }
            p.samples.sample_list.Add(sample);
            p.structure.groups[0].Add(sample);
            ++p.structure.group_sizes[0];
            ++p.structure.nb_grouped_samples;
        }
        p.run.ComputePairwiseFST = 0;
        p.run.PrintFstVals = 0;
        p.run.ComputeDeltaMuSqr = 1;
        p.run.set_data_type(type);
    }
    TAlleleDB db;
    Haplo_DB defs;
    Pairs p;
};

TEST(PairwiseDistances, DeltaMuSquaredSkipsLociWithAZeroMean) {
    // Microsatellite samples of two loci; pop3's second locus is all
    // missing, so its mean size is 0 and the locus does not count.
    AlleleSamples a(MICROSAT, ';',
                    {{{"100;10", 1}, {"102;14", 1}}, {{"104;10", 2}}, {{"106;?", 2}}});
    Pairs& p = a.p;
    const bool saved = SumStat.PAIRWISE_DMUSQR;
    SumStat.PAIRWISE_DMUSQR = true;
    PairwiseMatrices m(3);
    ASSERT_EQ(p.compare(m), 1);
    SumStat.PAIRWISE_DMUSQR = saved;
    // ((101 - 104)^2 + (12 - 10)^2) / 2, (101 - 106)^2 and (104 - 106)^2.
    EXPECT_DOUBLE_EQ(m.delta_mu(0, 1), 6.5);
    EXPECT_DOUBLE_EQ(m.delta_mu(0, 2), 25.0);
    EXPECT_DOUBLE_EQ(m.delta_mu(1, 2), 4.0);
    ASSERT_EQ(SumStat.DMUSQ_.GetItemsInContainer(), 3);
    EXPECT_DOUBLE_EQ(SumStat.DMUSQ_[1], 25.0);
    const std::string doc = p.document();
    EXPECT_NE(doc.find(pad("3", 17) + pad("25.00000", 15) + pad("4.00000", 15) +
                       pad("0.00000", 15) + "\n"),
              std::string::npos)
        << doc;
}

TEST(PairwiseDistances, DivergenceTimesComeFromTheSolverAndSkipZeroDifferences) {
    // pop3 is monomorphic: its pairs have PiY = 0 and get no estimate.
    Pairs p({{0, 1, 1, 2, 0}, {1, 2, 2, 3, 3, 4}, {2, 2, 2}}, steps, 5);
    p.run.PrintMissIntermatchs = 1;
    p.run.UnequalPopSizeDiv = 1;
    PairwiseMatrices m(3);
    ASSERT_EQ(p.compare(m), 1);
    TSolveDivTimes solver(m.differences(0, 0), m.differences(1, 1), m.differences(0, 1));
    const bool converged = solver.solve(50) != 0;
    EXPECT_EQ(m.not_converged(0, 1), converged ? 0.0 : 1.0);
    EXPECT_DOUBLE_EQ(m.tau(0, 1), static_cast<double>(solver.T()));
    EXPECT_DOUBLE_EQ(m.size_ratio(0, 1), static_cast<double>(solver.k()));
    EXPECT_DOUBLE_EQ(m.theta0(0, 1), static_cast<double>(solver.theta0()));
    for (const int i : {0, 1}) {
        EXPECT_EQ(m.tau(i, 2), 0.0);
        EXPECT_EQ(m.theta0(i, 2), 0.0);
        EXPECT_EQ(m.not_converged(i, 2), 0.0);
    }
    // Row 3 of the tau matrix (w = 11): zeros, no "*".
    const std::string blank(9, ' ');
    const std::string doc = p.document();
    EXPECT_NE(doc.find(pad("3", 13) + pad("0.00000", 11) + blank + pad("0.00000", 11) + blank +
                       pad("0.00000", 11) + blank + "\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("An * denotes the cases where the estimation of divergence time did not "
                       "converge"),
              std::string::npos);
}

// Two samples of one copy each of two haplotypes at distance 1: PiX = PiY =
// 1, PiXY = 1/2. The equations of the divergence under unequal sizes,
// PiX = theta0 (k + (1 - k) e^(-tau / (k theta0))), PiY the same with 1 - k
// for k, PiXY = tau + theta0, have for equal samples k = 1/2, and then
// 1 = (1/2 - tau)(1 + e^(-2 tau / (1/2 - tau))) / 2, whose root (by
// bisection) is tau = -0.211341, theta0 = 1/2 - tau = 0.711341. A divergence
// time below 0 is no estimate: its pair is marked like a search that did
// not converge, and its batch values are -1.
TEST(PairwiseDistances, ADivergenceTimeBelowZeroIsMarkedAsNoEstimate) {
    PairBatch batch;
    Pairs p({{0, 1}, {0, 1}}, differ, 2);
    p.run.PrintMissIntermatchs = 1;
    p.run.UnequalPopSizeDiv = 1;
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_NEAR(m.differences(0, 0), 1.0, 1e-12);
    EXPECT_NEAR(m.differences(0, 1), 0.5, 1e-12);
    EXPECT_NEAR(m.tau(0, 1), -0.211341, 1e-6);
    EXPECT_NEAR(m.size_ratio(0, 1), 0.5, 1e-6);
    EXPECT_NEAR(m.theta0(0, 1), 0.711341, 1e-6);
    // The search converged: the mark comes from the sign of tau.
    EXPECT_EQ(m.not_converged(0, 1), 0.0);

    const std::string doc = p.document();
    const std::string blank(9, ' ');
    const size_t tau = doc.find("tau values");
    const size_t k = doc.find("Unequal population sizes (k)");
    const size_t theta0 = doc.find("Ancestral population sizes (theta0)");
    ASSERT_NE(theta0, std::string::npos) << doc;
    for (const auto& [at, value] :
         {std::pair<size_t, const char*>{tau, "-0.21134"}, {k, "0.50000"}, {theta0, "0.71134"}}) {
        EXPECT_NE(doc.find(pad("2", 13) + pad(value, 11) + blank + "*" + pad("0.00000", 11) +
                               blank + "\n",
                           at),
                  std::string::npos)
            << value << "\n"
            << doc;
    }
    EXPECT_EQ(occurrences(doc, "An * denotes the cases where the estimation of divergence time "
                               "did not converge,\nor gave a divergence time below 0 or a k "
                               "outside 0-1: their values are no estimates\n"),
              3)
        << doc;
    // The tau triangle on one line, then k and theta0 one row a line.
    EXPECT_EQ(batch.text("tau_uneq.sum"),
              "\"proj.vxp\"\t0\t-1\t0\t\n0\t\n-1\t0\t\n0\t\n-1\t0\t\n\n");
}

// ---- A sample of one gene copy ----

// Three samples of the sequences h1 ACGTAC, h2 ACGTAG, h3 ACCTAC and h4
// TCGTAC: pop1 (A) h1 h1 h2 h3, pop2 (B) h1 h4 h4 and pop3 (Solo) h2 alone.
const char* const kSequences[] = {"ACGTAC", "ACGTAG", "ACCTAC", "TCGTAC"};

// The number of sites at which two of the sequences differ.
double sites_differing(int i, int j) {
    const std::string a = kSequences[i];
    const std::string b = kSequences[j];
    double n = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        n += a[k] != b[k] ? 1.0 : 0.0;
    }
    return n;
}

// The whitespace-separated cells of the row labelled `row` of the first
// matrix after the line `title` (after its header of column labels).
std::vector<std::string> matrix_row(const std::string& doc, const std::string& title, int row) {
    const std::size_t at = doc.find("\n" + title + "\n");
    EXPECT_NE(at, std::string::npos) << title;
    if (at == std::string::npos) {
        return {};
    }
    const auto words = [](const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> out;
        for (std::string w; in >> w;) {
            out.push_back(w);
        }
        return out;
    };
    bool header = false;
    for (const std::string& line : split_lines(doc.substr(at + title.size() + 2))) {
        std::vector<std::string> cells = words(line);
        if (cells.empty()) {
            continue;
        }
        const bool labels = std::all_of(cells.begin(), cells.end(), [](const std::string& w) {
            return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
        if (!header) {
            header = labels;
        } else if (cells[0] == std::to_string(row)) {
            cells.erase(cells.begin());
            return cells;
        }
    }
    ADD_FAILURE() << "no row " << row << " under " << title;
    return {};
}

// A cell whose value is drawn (a P-value of the permutations): any number
// from 0 to 1.
const char* const kDrawn = "drawn";

// The cells of the pairwise section that a sample of one gene copy makes
// "N.A.", beside those it leaves. By hand, from the differences between the
// sequences (h1-h2, h1-h3, h1-h4 1, the others 2): PiX of A 6 / 6 pairs = 1,
// of B 2 / 3 = 0.66667, none for Solo (no pair); PiXY A-B 14 / 12 =
// 1.16667, A-Solo 4 / 4 = 1, B-Solo 5 / 3 = 1.66667; corrected A-B 7/6 -
// (1 + 2/3) / 2 = 0.33333. FST from the two-sample AMOVA: A-B Va = (41/42 -
// 13/30) / (24/7) = 19/120 and Vb = 13/30, FST = 19/71 = 0.26761; A-Solo
// Va = (1/2 - 1/2) / (8/5) = 0; B-Solo Va = (13/12 - 1/3) / (3/2) = 1/2,
// Vb = 1/3, FST = 3/5. The diagonal of the divergence matrices is no pair's
// and stays 0.
TEST(PairwiseSection, ASampleOfOneGeneCopyHasNoMeanWithinItNorWhatComesFromIt) {
    struct Row {
        const char* title;
        int row;
        std::vector<std::string> cells;
    };
    const std::string na = "N.A.";
    const Row rows[] = {
        {"Population pairwise FSTs", 2, {"0.26761", "0.00000"}},
        {"Population pairwise FSTs", 3, {"0.00000", "0.60000", "0.00000"}},
        {"Population average pairwise differences", 1, {"1.00000", "1.16667", "1.00000"}},
        {"Population average pairwise differences", 2, {"0.33333", "0.66667", "1.66667"}},
        {"Population average pairwise differences", 3, {na, na, na}},
        {"PXY P value", 3, {kDrawn, kDrawn}},
        {"Corrected PXY P value", 2, {kDrawn}},
        {"Corrected PXY P value", 3, {na, na}},
        {"tau values", 3, {na, na, "0.00000"}},
        {"tau P values", 3, {na, na}},
        {"Unequal population sizes (k)", 3, {na, na, "0.00000"}},
        {"k P values", 3, {na, na}},
        {"Ancestral population sizes (theta0)", 3, {na, na, "0.00000"}},
        {"theta0 P values", 3, {na, na}},
    };
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "HTML");
        PairBatch batch;
        Pairs p({{0, 0, 1, 2}, {0, 3, 3}, {1}}, sites_differing, 4);
        const OutputMode mode(xml);
        p.run.PrintMissIntermatchs = 1;
        p.run.UnequalPopSizeDiv = 1;
        p.run.NumPermutationsFST = 100;
        seed_stream(-5);
        PairwiseMatrices m(3);
        ASSERT_EQ(p.compare(m), 1);
        const std::string doc = p.document();
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.title) + ", row " + std::to_string(r.row));
            const std::vector<std::string> cells = matrix_row(doc, r.title, r.row);
            ASSERT_EQ(cells.size(), r.cells.size()) << doc;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (r.cells[c] == kDrawn) {
                    const double v = std::stod(cells[c]);
                    EXPECT_TRUE(v >= 0.0 && v <= 1.0) << cells[c];
                } else {
                    EXPECT_EQ(cells[c], r.cells[c]) << "cell " << c + 1;
                }
            }
        }
        // The files hold "NA" in place of each value not available: the
        // matrix, then the P-values of PiXY (kept) and of the corrected
        // PiXY; the triangles of tau (on the first line), then of its
        // P-values, k, its P-values, theta0 and its P-values, one row a line.
        const std::vector<std::string> diffs = split_lines(batch.text("pairdiff.sum"));
        ASSERT_EQ(diffs.size(), 10U);
        EXPECT_EQ(diffs[0], "\"proj.vxp\"\t1\t1.16667\t1\t");
        EXPECT_EQ(diffs[1], "0.333333\t0.666667\t1.66667\t");
        EXPECT_EQ(diffs[2], "NA\tNA\tNA\t");
        EXPECT_EQ(split_fields(diffs[5]).size(), 2U);
        EXPECT_EQ(std::count(diffs[5].begin(), diffs[5].end(), 'N'), 0) << diffs[5];
        EXPECT_EQ(diffs[8], "NA\tNA\t");
        const std::vector<std::string> tau = split_lines(batch.text("tau_uneq.sum"));
        ASSERT_EQ(tau.size(), 17U);
        const std::vector<std::string> first = split_fields(tau[0]);
        ASSERT_EQ(first.size(), 7U);
        EXPECT_EQ(first[4], "NA");
        EXPECT_EQ(first[5], "NA");
        for (const std::size_t line : {3U, 6U, 9U, 12U, 15U}) {
            EXPECT_EQ(tau[line].rfind("NA\tNA\t", 0), 0U) << line << ": " << tau[line];
        }
    }
}

// A corrected PiXY can be -1, which "pairdiff.sum" writes as it is: X and Y
// both hold AAAA and AATT (h1, h2), Solo AAAA alone. By hand: PiX = PiY = 2
// (one pair, 2 differences), PiXY = (0 + 2 + 2 + 0) / 4 = 1, corrected 1 -
// (2 + 2) / 2 = -1; PiXY of X or Y with Solo (0 + 2) / 2 = 1. Solo's row of
// the matrix holds no value, and its marks differ from that -1.
TEST(PairwiseSection, ACorrectedPiXYOfMinusOneIsToldFromAValueNotAvailable) {
    const auto two_sites = [](int i, int j) { return i == j ? 0.0 : 2.0; };
    PairBatch batch;
    Pairs p({{0, 1}, {0, 1}, {0}}, two_sites, 2);
    p.run.PrintMissIntermatchs = 1;
    PairwiseMatrices m(3);
    ASSERT_EQ(p.compare(m), 1);
    const std::vector<std::string> diffs = split_lines(batch.text("pairdiff.sum"));
    ASSERT_GE(diffs.size(), 3U);
    EXPECT_EQ(diffs[0], "\"proj.vxp\"\t2\t1\t1\t");
    EXPECT_EQ(diffs[1], "-1\t2\t1\t");
    EXPECT_EQ(diffs[2], "NA\tNA\tNA\t");
}

TEST(PairwiseDistances, AStopRequestedBeforehandWritesNothing) {
    Pairs p({{0, 1}, {1, 1}}, differ, 2);
    p.run.set_stop(1);
    PairwiseMatrices m(2);
    EXPECT_EQ(p.compare(m), 0);
    p.run.set_stop(0);
    EXPECT_EQ(p.document(), "");
}

// ---- The section's layout ----

// The header line of a matrix of two samples at width w.
std::string two_labels(int w) {
    return pad("1", 2 * w + 2) + pad("2", w) + "\n";
}

struct WidthCase {
    bool differences;
    bool tests;
    int w;
};

class PairWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PairWidths, DifferenceBlocksWidenTheLaterColumns) {
    const WidthCase& c = GetParam();
    // The worked pair, its haplotypes of allele sizes 100 and 104 so that
    // delta mu squared is computed. The alleles outlive the samples.
    TAlleleDB db;
    Pairs p({}, differ, 2);
    add_sized_samples(p, db, {"100", "104"}, {{0, 0, 1}, {1, 1, 1}});
    p.run.PrintMissIntermatchs = c.differences ? 1 : 0;
    p.run.NumPermutationsFST = c.tests ? 10 : 0;
    p.run.PrintConcestryCoeff = 1;
    p.run.ComputeDeltaMuSqr = 1;
    p.run.set_data_type(MICROSAT);
    seed_stream(-5);
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    const std::string doc = p.document();
    const std::size_t delta = doc.find("Delta mu-square distance");
    const std::size_t coancestry = doc.find("Matrix of coancestry coefficients");
    ASSERT_NE(delta, std::string::npos);
    ASSERT_NE(coancestry, std::string::npos);
    EXPECT_NE(doc.find(two_labels(c.w + 5), delta), std::string::npos) << doc;
    EXPECT_NE(doc.find(two_labels(c.w) + pad("1", c.w + 2) + pad("0.00000", c.w) + "\n" +
                           pad("2", c.w + 2) + pad("0.69315", c.w) + pad("0.00000", c.w),
                       coancestry),
              std::string::npos)
        << doc;
}

INSTANTIATE_TEST_SUITE_P(Widths, PairWidths,
                         ::testing::Values(WidthCase{false, false, 10}, WidthCase{false, true, 10},
                                           WidthCase{true, false, 11}, WidthCase{true, true, 13}));

TEST(PairwiseSection, OnePopulationGivesOneRowMatrices) {
    Pairs p({{0, 1, 1}}, differ, 2);
    p.run.NumPermutationsFST = 100;
    p.run.PrintMissIntermatchs = 1;
    PairwiseMatrices m(1);
    ASSERT_EQ(p.compare(m), 1);
    const std::string doc = p.document();
    EXPECT_NE(doc.find("  1:\tpop1\n\n---"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\n\n" + pad("1", 22) + "\n" + pad("1", 12) + "   0.00000\n"),
              std::string::npos)
        << doc;
    // The FST P block: the label, the blank text and the diagonal's "*".
    EXPECT_NE(doc.find(pad("1", 24) + "\n" + pad("1", 12) + std::string(9, ' ') + "  *\n"),
              std::string::npos)
        << doc;
    // The significance matrix: the blank text and " " on the diagonal.
    EXPECT_NE(doc.find(pad("1", 22) + "\n" + pad("1", 12) + std::string(9, ' ') + " \n"),
              std::string::npos)
        << doc;
    // The P triangles: a header "1" and an empty row.
    EXPECT_NE(doc.find("PXY P value\n-----------\n\n" + pad("1", 26) + "\n\n"), std::string::npos)
        << doc;
}

TEST(PairwiseSection, FstOfOneOrMoreIsInfiniteAndNegativeFstIsZero) {
    PairBatch batch;
    // pop1 and pop2 share nothing (FST 1); pop3 and pop4 are one mixed
    // sample twice (FST -1).
    Pairs p({{0, 0}, {1, 1}, {0, 1}, {0, 1}}, differ, 2);
    p.run.PrintConcestryCoeff = 1;
    p.run.PrintSlatkinsDist = 1;
    PairwiseMatrices m(4);
    ASSERT_EQ(p.compare(m), 1);
    EXPECT_DOUBLE_EQ(m.fst(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(m.fst(2, 3), -1.0);
    const std::string doc = p.document();
    const std::string inf = pad("inf", 10);
    // Coancestry and linearised rows of pair (2, 1) and pair (4, 3).
    const std::size_t coancestry = doc.find("Matrix of coancestry coefficients");
    const std::size_t slatkin = doc.find("Matrix of Slatkin");
    const std::size_t migrants = doc.find("Matrix of M values");
    ASSERT_NE(migrants, std::string::npos);
    for (const std::size_t at : {coancestry, slatkin}) {
        EXPECT_NE(doc.find(pad("2", 12) + inf + "   0.00000\n", at), std::string::npos) << doc;
        EXPECT_NE(doc.find(pad("0", 10) + "   0.00000\n", at), std::string::npos) << doc;
    }
    // M: 0 for FST 1, "inf" for FST -1.
    EXPECT_NE(doc.find(pad("2", 12) + "   0.00000\n", migrants), std::string::npos) << doc;
    EXPECT_NE(doc.find(inf + "\n", migrants), std::string::npos) << doc;
    const std::string coanst = batch.text("coanst_c.sum");
    EXPECT_NE(coanst.find("0\tinf\t0\t"), std::string::npos) << coanst;
    const std::string nm = batch.text("NM_value.sum");
    EXPECT_EQ(nm.substr(nm.size() - 5), "inf\t\n") << nm;
    EXPECT_NE(nm.find("\"proj.vxp\"\t0\t"), std::string::npos) << nm;
}

TEST(PairwiseSection, EveryBatchLineHasTheNameAndOneLineEnd) {
    // Neither the FST values nor the linearised FST are printed.
    PairBatch batch;
    Pairs p({{0, 0, 1}, {1, 1, 1}}, differ, 2);
    p.run.PrintFstVals = 0;
    p.run.PrintMissIntermatchs = 1;
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    for (const PairBatch::File& f : PairBatch::kFiles) {
        const std::string text = batch.text(f.name);
        EXPECT_EQ(text.rfind("\"proj.vxp\"\t", 0), 0U) << f.name << ": " << text;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << f.name;
    }
    EXPECT_EQ(batch.text("slatkin.sum"), "\"proj.vxp\"\t\n");
    EXPECT_EQ(batch.text("pairdiff.sum"), "\"proj.vxp\"\t0.666667\t0.666667\t\n0.333333\t0\t\n\n");
}

TEST(PairwiseSection, XmlTagsWrapTheirBlocks) {
    Pairs p({{0, 0, 1}, {1, 1, 1}}, differ, 2);
    const OutputMode xml(true);
    p.run.PrintMissIntermatchs = 1;
    p.run.UnequalPopSizeDiv = 1;
    p.run.PrintConcestryCoeff = 1;
    p.run.PrintSlatkinsDist = 1;
    p.run.NumPermutationsFST = 10;
    seed_stream(-8);
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    const std::string doc = p.document();
    std::size_t at = 0;
    for (const char* tag :
         {"pairDistPopLabels", "PairFstMat", "PairFstPvalMat", "pairwiseDifferenceMatrix",
          "tauMatrix", "ancestralPopSize", "coancestryCoefficients", "slatkinFst"}) {
        const std::size_t open = doc.find(std::string("<") + tag, at);
        const std::size_t close = doc.find(std::string("</") + tag + ">", at);
        ASSERT_NE(open, std::string::npos) << tag << "\n" << doc;
        ASSERT_NE(close, std::string::npos) << tag;
        EXPECT_LT(open, close) << tag;
        at = close;
    }
}

TEST(PairwiseSection, SummaryCollectorGetsThePairValuesWhenAsked) {
    Pairs p({{0, 0, 1}, {1, 1, 1}, {0, 0, 0}}, differ, 2);
    p.run.PrintMissIntermatchs = 1;
    const bool saved_fst = SumStat.PAIRWISE_FST;
    const bool saved_pi = SumStat.PAIRWISE_PI;
    SumStat.PAIRWISE_FST = true;
    SumStat.PAIRWISE_PI = false;
    (void)SumStat.PI_.Add(7.0);
    PairwiseMatrices m(3);
    ASSERT_EQ(p.compare(m), 1);
    ASSERT_EQ(SumStat.FST_.GetItemsInContainer(), 3);
    EXPECT_DOUBLE_EQ(SumStat.FST_[0], m.fst(1, 0));
    EXPECT_DOUBLE_EQ(SumStat.FST_[2], m.fst(2, 1));
    EXPECT_EQ(SumStat.PI_.GetItemsInContainer(), 0);
    SumStat.PAIRWISE_FST = saved_fst;
    SumStat.PAIRWISE_PI = saved_pi;
}

// The section of the worked pair when its FST were not computed
// (ComputePairwiseFST and PrintMissIntermatchs 0) while PrintFstVals,
// PrintConcestryCoeff, PrintSlatkinsDist and the tests ask for their blocks:
// one line for each block, one WARNING, no value in any batch file or in the
// summary collector, and no log line claiming FST.
TEST(PairwiseSection, UncomputedFstGiveOneLinePerBlockAndNoValues) {
    CapturedLog log;
    PairBatch batch;
    WorkedPair p;
    p.run.ComputePairwiseFST = 0;
    p.run.NumPermutationsFST = 100;
    std::fstream* const saved_page = E.get_result_file();
    E.set_result_file(&p.doc);
    const bool saved_fst = SumStat.PAIRWISE_FST;
    SumStat.PAIRWISE_FST = true;
    (void)SumStat.FST_.Add(0.25); // left by an earlier analysis
    PairwiseMatrices m(2);
    const int status = p.compare(m);
    E.set_result_file(saved_page);
    const int collected = SumStat.FST_.GetItemsInContainer();
    SumStat.PAIRWISE_FST = saved_fst;
    ASSERT_EQ(status, 1);
    EXPECT_EQ(collected, 0);

    const std::string eq(86, '=');
    const std::string want =
        "\n" + eq + "\n== Comparisons of pairs of population samples\n" + eq +
        "\n\nList of labels for population samples used below:\n" + std::string(49, '-') +
        "\nLabel  \tPopulation name\n-----  \t---------------\n"
        "  1:\tpop1\n  2:\tpop2\n"
        "\nPopulation pairwise FSTs: not computed (ComputePairwiseFST=1 computes them)\n"
        " #[WARNING # 1] : unable to compute Genetic Structure with current settings\n"
        // The page shows the warning's detail line under it, as the log does.
        "\tthe pairwise FSTs that PrintFstVals prints were not computed (ComputePairwiseFST=0 "
        "and PrintMissIntermatchs=0): ComputePairwiseFST=1 computes them\n"
        "\nMatrix of coancestry coefficients: not computed, it needs the pairwise FSTs "
        "(ComputePairwiseFST=1 computes them)\n"
        "\nMatrices of Slatkin linearized FSTs and of M values: not computed, they need the "
        "pairwise FSTs (ComputePairwiseFST=1 computes them)\n"
        "\n"; // the routine's own end of line
    EXPECT_EQ(p.document(), want);
    for (const PairBatch::File& f : PairBatch::kFiles) {
        EXPECT_EQ(batch.text(f.name), "\"proj.vxp\"\t\n") << f.name;
    }
    EXPECT_EQ(
        compare_reports(
            log, {{"WARNING", "Amova::CalcPairDist()",
                   static_cast<int>(
                       MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS),
                   "the pairwise FSTs that PrintFstVals prints were not "
                   "computed (ComputePairwiseFST=0 and PrintMissIntermatchs=0): "
                   "ComputePairwiseFST=1 computes them"}}),
        "");
    EXPECT_EQ(log.count("All FST distances have been computed"), 0) << log.text();
    EXPECT_EQ(log.count("No pairwise FST were computed"), 1) << log.text();
}

// Delta mu squared reads every allele name as a number, whatever the data
// type, and passes over the loci whose mean is 0 in either sample. Where no
// locus holds an allele whose name reads as a number (DNA sites, RFLP sites,
// alleles named by words, no loci at all) its block is one line and a
// WARNING, and no value reaches the summary collector.
TEST(PairwiseSection, DeltaMuSquaredWithoutAlleleSizesIsOneLine) {
    using Entries = AlleleSamples::Entries;
    // Three loci: sizes, words, sizes. Means of locus 1 and 3: pop1 13.5 and
    // 202, pop2 10 and 201, pop3 11 and 203; locus 2 reads 0 everywhere.
    // pop1-pop2: (3.5^2 + 1^2) / 2 = 6.625; pop1-pop3: (2.5^2 + 1^2) / 2 =
    // 3.625; pop2-pop3: (1^2 + 2^2) / 2 = 2.5.
    const std::vector<Entries> sized = {
        {{"12;A;200", 1}, {"15;B;204", 1}}, {{"10;A;201", 3}}, {{"9;B;206", 1}, {"13;A;200", 1}}};
    const std::vector<double> hand = {6.625, 3.625, 2.5}; // (1,2), (1,3), (2,3)
    struct Case {
        const char* name;
        TDataType type;
        char separator;
        std::vector<Entries> pops;
        bool computed;
    };
    const Case cases[] = {
        {"standard data of numbered alleles", STANDARD, ';', sized, true},
        {"the same as microsatellites", MICROSAT, ';', sized, true},
        {"DNA sequences",
         DNA,
         LOCUS_SEPARATOR_NONE,
         {{{"ACGT", 2}}, {{"ACGA", 1}, {"TCGA", 1}}, {{"AC-A", 2}}},
         false},
        // RFLP sites read 0 or 1, presence or absence, and are no sizes.
        {"RFLP haplotypes",
         RFLP,
         LOCUS_SEPARATOR_NONE,
         {{{"0110", 2}}, {{"1010", 2}}, {{"1111", 1}, {"0011", 1}}},
         false},
        {"standard data of alleles named by words",
         STANDARD,
         ';',
         {{{"A3;B1", 2}}, {{"A2;B3", 1}, {"A3;B3", 1}}, {{"A1;B2", 2}}},
         false},
        {"frequency data, of no loci", FREQUENCY, ';', {{{"", 2}}, {{"", 2}}, {{"", 1}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        AlleleSamples a(c.type, c.separator, c.pops);
        const bool saved = SumStat.PAIRWISE_DMUSQR;
        SumStat.PAIRWISE_DMUSQR = true;
        (void)SumStat.DMUSQ_.Add(3.0); // left by an earlier analysis
        PairwiseMatrices m(3);
        const int status = a.p.compare(m);
        std::vector<double> collected;
        for (int k = 0; k < SumStat.DMUSQ_.GetItemsInContainer(); ++k) {
            collected.push_back(SumStat.DMUSQ_[k]);
        }
        SumStat.PAIRWISE_DMUSQR = saved;
        ASSERT_EQ(status, 1);
        const std::string doc = a.p.document();
        const std::string line = "\nDelta mu-square distances: not computed, no locus holds an "
                                 "allele whose name reads as a number\n";
        if (c.computed) {
            EXPECT_NEAR(m.delta_mu(0, 1), hand[0], 1e-12);
            EXPECT_NEAR(m.delta_mu(0, 2), hand[1], 1e-12);
            EXPECT_NEAR(m.delta_mu(1, 2), hand[2], 1e-12);
            EXPECT_EQ(collected, (std::vector<double>{hand[0], hand[1], hand[2]}));
            EXPECT_TRUE(in_order(
                doc, {"Delta mu-square distance between all pairs of populations",
                      pad("2", 17) + pad("6.62500", 15) + pad("0.00000", 15),
                      pad("3", 17) + pad("3.62500", 15) + pad("2.50000", 15) + pad("0.00000", 15)}))
                << doc;
            EXPECT_EQ(doc.find(line), std::string::npos) << doc;
            EXPECT_EQ(compare_reports(log, {}), "");
            continue;
        }
        EXPECT_TRUE(collected.empty());
        EXPECT_NE(doc.find(line), std::string::npos) << doc;
        EXPECT_EQ(doc.find("Delta mu-square distance between"), std::string::npos) << doc;
        EXPECT_EQ(
            compare_reports(
                log, {{"WARNING", "Amova::CalcPairDist()",
                       static_cast<int>(
                           MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS),
                       "the delta mu-square distances that ComputeDeltaMuSqr asks for were not "
                       "computed: they compare mean allele sizes, read from allele names as "
                       "numbers, and no locus holds an allele whose name reads as a number (the "
                       "sites of DNA sequences and RFLP haplotypes have no sizes)"}}),
            "");
    }
}

// With the pairwise FST computed, the block of delta mu squared that is not
// computed stands in its place between the FST and the coancestry blocks.
TEST(PairwiseSection, DeltaMuSquaredNotComputedStandsBetweenTheFstBlocks) {
    CapturedLog log;
    WorkedPair p;
    p.run.ComputeDeltaMuSqr = 1;
    p.run.set_data_type(DNA);
    PairwiseMatrices m(2);
    ASSERT_EQ(p.compare(m), 1);
    const std::string doc = p.document();
    EXPECT_TRUE(in_order(doc, {"Population pairwise FSTs\n", pad("2", 12) + "   0.50000",
                               "\nDelta mu-square distances: not computed",
                               "Matrix of coancestry coefficients"}))
        << doc;
    EXPECT_EQ(log.count("All FST distances have been computed"), 1);
}

// The Mantel test at the end of the pairwise part, where task bit 65536 asks
// for it: its Y matrix from FST that were not computed, or a project without
// a Mantel section, gives a line on the page and a WARNING in place of the
// test; a Y matrix of the user's own needs no FST and is tested, on recessive
// data too; without the task bit nothing is said.
TEST(PairwiseSection, MantelTestWithoutFstSaysWhyOrRunsOnTheUsersY) {
    const std::string not_run = "Mantel test not run: its Y matrix (fst) comes from the pairwise "
                                "FSTs, which ";
    const std::string no_section = "Mantel test not run: the project has no [[Mantel]] section";
    struct Case {
        const char* name;
        const char* y_type;
        int tasks;
        bool section;     // a Mantel section with its labels
        bool recessive;   // unphased individuals, RecessiveAllelesEM=1
        std::string line; // "" : no line of a test not run
        bool tested;
    };
    const Case cases[] = {
        {"FST left out by the settings", "fst", TASK_PAIRWISE_FST | TASK_MANTEL, true, false,
         not_run + "were not computed (ComputePairwiseFST=1 computes them)", false},
        {"no pairwise FST task for these data", "fst", TASK_MANTEL, true, false,
         not_run + "are not computed for these data", false},
        {"recessive data of unknown phase", "fst", TASK_PAIRWISE_FST | TASK_MANTEL, true, true,
         not_run + "are not computed for recessive data of unknown gametic phase "
                   "(RecessiveAllelesEM=1)",
         false},
        {"the user's own Y", "custom", TASK_MANTEL, true, false, "", true},
        {"the user's own Y beside the pairwise task", "custom", TASK_PAIRWISE_FST | TASK_MANTEL,
         true, false, "", true},
        {"the user's own Y on recessive data", "custom", TASK_PAIRWISE_FST | TASK_MANTEL, true,
         true, "", true},
        {"no Mantel section", "", TASK_PAIRWISE_FST | TASK_MANTEL, false, false, no_section, false},
        {"no Mantel section, recessive data", "", TASK_PAIRWISE_FST | TASK_MANTEL, false, true,
         no_section, false},
        {"a Mantel section but no Mantel task", "fst", TASK_PAIRWISE_FST, true, false, "", false},
        {"neither a Mantel section nor its task", "", TASK_PAIRWISE_FST, false, false, "", false},
        {"no Mantel task on recessive data", "fst", TASK_PAIRWISE_FST, true, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Pairs p({{0, 0, 1, 1}, {1, 1, 1, 0}}, differ, 2, c.recessive);
        p.run.ComputePairwiseFST = 0;
        p.run.PrintFstVals = 0;
        p.run.RecessiveAllelesEM = c.recessive ? 1 : 0;
        Mantel mantel;
        mantel.y_matrix_type = c.y_type;
        if (c.section) {
            mantel.matrix_number = 2;
            mantel.y_matrix_labels = {"pop1", "pop2"};
            mantel.x1_matrix.create(2);
            mantel.custom_y_matrix.create(2);
            (void)mantel.used_y_matrix_labels.Add("pop1");
            (void)mantel.used_y_matrix_labels.Add("pop2");
        }
        p.number_populations();
        p.run.TaskNumber = 0; // the constructor only stores its arguments
        Amova a(p.run, &p.structure, &p.samples, &p.dm, &p.list, nullptr, &mantel, 0, 0, &p.record);
        p.run.TaskNumber = c.tasks;
        PairwiseMatrices m(2);
        EXPECT_EQ(a.pair_distances(m), 1);
        const std::string doc = p.document();
        EXPECT_EQ(doc.find("== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)") != std::string::npos,
                  c.tested)
            << doc;
        if (c.line.empty()) {
            EXPECT_EQ(doc.find("Mantel test not run"), std::string::npos) << doc;
            EXPECT_EQ(compare_reports(log, {}), "");
        } else {
            EXPECT_NE(doc.find("\n" + c.line + "\n"), std::string::npos) << doc;
            EXPECT_EQ(
                compare_reports(
                    log,
                    {{"WARNING", "Amova::CalcPairDist()",
                      static_cast<int>(
                          MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS),
                      c.line}}),
                "");
        }
    }
}

} // namespace
