// The genotype assignment test: the estimated frequencies, the individuals'
// log-likelihoods against hand computations, the floor frequency, and the
// mended faults of the known-phase estimation and of empty samples.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "differentiation/diffpop.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/result_run.h"

namespace {

// The two vectors are the individual's two gametes, each with one allele name per locus in locus
// order. With unknown phase only the genotype at each locus matters; with known phase the pairing
// inside a vector does too, so {"A", "C"}, {"B", "D"} is the gamete pair AC/BD.
struct Individual {
    const char* name;
    std::vector<const char*> first;
    std::vector<const char*> second;
    double count = 1.0;
};

// Samples of diploid individuals over one allele database of two loci
// (alleles A, B at the first, C, D at the second).
struct GenotypeSamples {
    // Each row of individuals becomes one population, named pop1, pop2 and so on in row order. The
    // phase flag is set both on the collection and on every population, so the two levels agree
    // when a test starts.
    GenotypeSamples(const std::vector<std::vector<Individual>>& rows, bool phase_known)
        : db(allele_db(AlleleNames{{"A", "B"}, {"C", "D"}})) {
        samples.GenotypicData = 1;
        samples.GameticPhase = phase_known ? 1 : 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto* p = new Population(my_string(("pop" + std::to_string(r + 1)).c_str()));
            p->sample_profile.GenotypicData = 1;
            p->sample_profile.GameticPhase = samples.GameticPhase;
            // The population points into this fixture's own db, so the fixture must stay where it
            // was built: a copy's populations could still refer to the first object's alleles.
            p->sample_alleles = &db;
            for (const Individual& i : rows[r]) {
                p->sample_genotypes.Add(
                    new TPhenotype(phenotype_of(db, i.first, i.second, i.name, i.count)));
                // The sample size counts gene copies, two per diploid individual and weighted by
                // count: individuals with counts 1, 1 and 2 give 2 + 2 + 4 = 8.
                p->sample_size += 2.0 * i.count;
            }
            samples.sample_list.Add(p);
        }
    }
    TAllele* allele(int locus, const char* name) const { return db(locus, my_string(name)); }

    // Declared before samples, so that it is built first and destroyed last: the populations point
    // to it during their whole life.
    TAlleleDB db;
    Samples samples;
};

// Needed by the tests of unknown phase, where the allele frequencies come from the EM. Both values
// must be positive, or no likelihood is computed.
void em_settings(settings& run) {
    run.InitialConditionsEM = 3;
    run.MaximumNumOfIterationsEM = 2000;
}

// The log-likelihoods of the individual's row of the section, by sample.
std::vector<double> row_of(const std::string& doc, const std::string& name) {
    // A row starts with the name right-aligned in ten columns and a tab, so "i1" is searched as
    // eight blanks, "i1" and a tab. The name may have at most ten characters, since the unsigned
    // subtraction would wrap round for a longer one.
    const std::string key = std::string(10 - name.size(), ' ') + name + "\t";
    const std::size_t at = doc.find(key);
    if (at == std::string::npos) {
        return {};
    }
    std::istringstream line(doc.substr(at + key.size(), doc.find('\n', at) - at - key.size()));
    std::vector<double> out;
    double v = 0.0;
    // Reading stops at the first word that is not a number, so a column showing "na" ends the row
    // early. Samples without a likelihood are therefore checked on the text itself.
    while (line >> v) {
        out.push_back(v);
    }
    return out;
}

// The expected values are plain likelihoods, and the logarithm is taken here, so a caller can
// write the product of frequencies as on paper. The section prints three decimals, hence the
// tolerance of half a unit in the last place.
void expect_row(const std::string& doc, const std::string& name, const std::vector<double>& l) {
    const std::vector<double> got = row_of(doc, name);
    ASSERT_EQ(got.size(), l.size()) << name << "\n" << doc;
    for (std::size_t j = 0; j < l.size(); ++j) {
        EXPECT_NEAR(got[j], std::log(l[j]), 0.0005) << name << " in sample " << j + 1;
    }
}

// Solves (1 - f)^(2n) = 0.95 for f, where n individuals carry 2n gene copies. For n = 1 this is 1
// - sqrt(0.95), about 0.0253. It is worked out here again so that the expected rows do not rest on
// the tested class.
double floor_of(int n) {
    return 1.0 - std::exp(std::log(0.95) / (2.0 * n));
}

} // namespace

TEST(IndLikelihood, FloorFrequencies) {
    EXPECT_DOUBLE_EQ(IndLikelihood::floor_frequency(10), 0.0025613787765302876);
    EXPECT_DOUBLE_EQ(IndLikelihood::floor_frequency(50), 0.0005128014162623096);
    EXPECT_DOUBLE_EQ(IndLikelihood::floor_frequency(1), 0.025320565519103666);
    // (1 - f)^(2n) = 0.95
    EXPECT_NEAR(std::pow(1.0 - IndLikelihood::floor_frequency(10), 20.0), 0.95, 1e-15);
}

TEST(IndLikelihood, UnphasedAlleleFrequenciesAreGeneCounts) {
    GenotypeSamples s({{{"i1", {"A", "C"}, {"A", "D"}},
                        {"i2", {"A", "C"}, {"B", "C"}},
                        {"i3", {"B", "D"}, {"A", "C"}, 2.0}},
                       {{"j1", {"B", "D"}, {"B", "D"}}, {"j2", {"B", "C"}, {"B", "D"}}}},
                      false);
    ResultRun out;
    em_settings(out.run);
    // A fixed seed set before the estimation makes any random draws of the EM the same in every
    // run.
    seed_stream(-1234);
    IndLikelihood test(&out.run, &s.samples);
    // Called directly instead of through run(), because run() leaves the alleles without their
    // frequency arrays and there would be nothing left to look at.
    ASSERT_TRUE(test.calc_alleles_freqs());
    EXPECT_EQ(TAllele::numPop, 2);
    // pop1: A 5 of 8 copies, B 3, C 5, D 3; pop2: A absent, B 4 of 4, C 1, D 3.
    EXPECT_NEAR(s.allele(0, "A")->pop_freq(0), 5.0 / 8.0, 1e-6);
    // The weight of i3 counts double. For A, i1 gives 2 copies, i2 gives 1 and i3 gives 2, so 5 of
    // 8; B gets 1 from i2 and 2 from i3, the other 3.
    EXPECT_NEAR(s.allele(0, "B")->pop_freq(0), 3.0 / 8.0, 1e-6);
    EXPECT_NEAR(s.allele(1, "C")->pop_freq(0), 5.0 / 8.0, 1e-6);
    EXPECT_NEAR(s.allele(1, "D")->pop_freq(0), 3.0 / 8.0, 1e-6);
    // Compared exactly: an absent allele keeps a frequency of zero here. The floor takes its place
    // only when a likelihood is computed.
    EXPECT_EQ(s.allele(0, "A")->pop_freq(1), 0.0);
    EXPECT_NEAR(s.allele(0, "B")->pop_freq(1), 1.0, 1e-6);
    EXPECT_NEAR(s.allele(1, "C")->pop_freq(1), 0.25, 1e-6);
    EXPECT_NEAR(s.allele(1, "D")->pop_freq(1), 0.75, 1e-6);
}

TEST(IndLikelihood, UnphasedLikelihoodsOfATwoLocusFixture) {
    // pop1: i1 A/A C/D, i2 A/B C/C, i3 A/B C/D; pop2: j1 B/B D/D, j2 B/B C/D.
    GenotypeSamples s({{{"i1", {"A", "C"}, {"A", "D"}},
                        {"i2", {"A", "C"}, {"B", "C"}},
                        {"i3", {"A", "C"}, {"B", "D"}}},
                       {{"j1", {"B", "D"}, {"B", "D"}}, {"j2", {"B", "C"}, {"B", "D"}}}},
                      false);
    ResultRun out;
    em_settings(out.run);
    seed_stream(-99);
    IndLikelihood test(&out.run, &s.samples);
    ASSERT_EQ(test.run(), 1);
    const std::string doc = out.document();
    // pop1: A 4/6, B 2/6, C 4/6, D 2/6; pop2: A absent (floor of 2
    // individuals), B 1, C 1/4, D 3/4.
    const double a1 = 4.0 / 6.0, b1 = 2.0 / 6.0, c1 = 4.0 / 6.0, d1 = 2.0 / 6.0;
    // With n = 2 the floor is 1 - 0.95^(1/4), about 0.0127. It stands in for allele A, which pop2
    // lacks.
    const double f2 = floor_of(2), b2 = 1.0, c2 = 0.25, d2 = 0.75;
    // The loci are multiplied, and a heterozygous locus counts twice. In pop1, i1 has (4/6)^2 for
    // A/A and 2 * 4/6 * 2/6 for C/D, which gives 16/81 and a logarithm of about -1.622.
    expect_row(doc, "i1", {a1 * a1 * 2 * c1 * d1, f2 * f2 * 2 * c2 * d2});
    expect_row(doc, "i2", {2 * a1 * b1 * c1 * c1, 2 * f2 * b2 * c2 * c2});
    // Heterozygous at both loci, so the factor 2 enters once per locus and makes 4 in all. With
    // known phase the same alleles would be one pair of gametes with a single factor 2.
    expect_row(doc, "i3", {2 * a1 * b1 * 2 * c1 * d1, 2 * f2 * b2 * 2 * c2 * d2});
    expect_row(doc, "j1", {b1 * b1 * d1 * d1, b2 * b2 * d2 * d2});
    expect_row(doc, "j2", {b1 * b1 * 2 * c1 * d1, b2 * b2 * 2 * c2 * d2});
    EXPECT_NE(doc.find("== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==\n"),
              std::string::npos);
    EXPECT_NE(doc.find("Sample1\n----------\n" + std::string(10, ' ') + "         1         2\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("Sample2\n----------\n"), std::string::npos);
    EXPECT_NE(doc.find("       2:\tpop2\n"), std::string::npos);
    EXPECT_NE(out.tree_menu().find("Genotype assignment"), std::string::npos);
    // Nothing lent stays behind.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.samples[i]->assignment_haplotypes, nullptr);
    }
    EXPECT_EQ(s.allele(0, "A")->pop_freqs(), nullptr);
    EXPECT_EQ(s.allele(1, "D")->pop_freqs(), nullptr);
}

TEST(IndLikelihood, FrequencyOfExactlyTheBoundaryIsKept) {
    GenotypeSamples s({{{"k1", {"A", "C"}, {"B", "C"}}}}, false);
    ResultRun out;
    // The estimation is skipped in this test, so the number of samples and the frequency arrays it
    // would prepare are set up by hand, with chosen values on both sides of the boundary.
    TAllele::numPop = 1;
    ASSERT_EQ(s.allele(0, "A")->make_pop_freqs(1), 1);
    ASSERT_EQ(s.allele(0, "B")->make_pop_freqs(1), 1);
    ASSERT_EQ(s.allele(1, "C")->make_pop_freqs(1), 1);
    s.allele(0, "A")->pop_freq(0) = 1e-15; // kept
    s.allele(0, "B")->pop_freq(0) = 9e-16; // below: the floor
    s.allele(1, "C")->pop_freq(0) = 1.0;
    IndLikelihood test(&out.run, &s.samples);
    // likelihood_in_a_pop() is called without run(), so the number format that expect_row relies
    // on is set here.
    out.doc().setf(std::ios::fixed, std::ios::floatfield);
    out.doc() << std::setprecision(3);
    test.likelihood_in_a_pop(s.samples[0]);
    // With A kept and B at the floor, the logarithm is about -37.5. Had A been raised to the floor
    // as well, it would be about -6.7, so the two outcomes cannot be confused.
    expect_row(out.document(), "k1", {2 * 1e-15 * floor_of(1) * 1.0});
}

TEST(IndLikelihood, KnownPhaseGameteFrequencies) {
    // pop1: k1 AC/AC, k2 AC/BD; pop2: m1 BD/BD twice.
    GenotypeSamples s({{{"k1", {"A", "C"}, {"A", "C"}}, {"k2", {"A", "C"}, {"B", "D"}}},
                       {{"m1", {"B", "D"}, {"B", "D"}, 2.0}}},
                      true);
    // Taken before the run, to show at the end that the estimation worked on gametes of its own.
    const double before = s.samples[0]->sample_genotypes[0]->ps_hapl0()->freq();
    ResultRun out;
    IndLikelihood test(&out.run, &s.samples);
    ASSERT_EQ(test.run(), 1);
    const std::string doc = out.document();
    // The floor goes by the entries of the sample's list and not by their counts: m1 is one entry
    // of count 2, and the expected floor is that of n = 1.
    const double f2 = floor_of(1);
    // pop1: AC 3/4, BD 1/4; pop2: BD 1. Equal gametes are not doubled.
    expect_row(doc, "k1", {0.75 * 0.75, f2 * f2});
    expect_row(doc, "k2", {2 * 0.75 * 0.25, 2 * f2 * 1.0});
    expect_row(doc, "m1", {0.25 * 0.25, 1.0});
    // The samples' own gametes were not written.
    EXPECT_EQ(s.samples[0]->sample_genotypes[0]->ps_hapl0()->freq(), before);
}

TEST(IndLikelihood, ZeroGameteCountFailsThatSampleOnly) {
    // A count of 0 leaves pop1 with an individual but a gamete total of zero, from which no
    // frequencies can be formed.
    GenotypeSamples s({{{"z1", {"A", "C"}, {"B", "D"}, 0.0}},
                       {{"k1", {"A", "C"}, {"A", "C"}}, {"k2", {"A", "C"}, {"B", "D"}}}},
                      true);
    ResultRun out;
    CapturedLog log;
    IndLikelihood test(&out.run, &s.samples);
    ASSERT_EQ(test.run(), 1);
    const std::string doc = out.document();
    const double f1 = floor_of(1);
    // pop1 has no gamete frequencies (floor); pop2 is estimated all the same.
    expect_row(doc, "z1", {2 * f1 * f1, 2 * 0.75 * 0.25});
    expect_row(doc, "k1", {f1 * f1, 0.75 * 0.75});
    // Exactly one report is expected, so the failure of pop1 neither repeats nor spreads to pop2.
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopGenetics::calc_hapl_dat_hapl_freq()", 170}}), "");
}

TEST(IndLikelihood, EmptySampleShowsNa) {
    GenotypeSamples s({{{"k1", {"A", "C"}, {"A", "C"}}}, {}}, true);
    ResultRun out;
    CapturedLog log;
    IndLikelihood test(&out.run, &s.samples);
    ASSERT_EQ(test.run(), 1);
    const std::string doc = out.document();
    // In its own sample k1 has gamete frequency 1, whose logarithm is 0.000. The empty sample
    // keeps its column and shows "na" there.
    EXPECT_NE(doc.find("        k1\t     0.000        na\n"), std::string::npos) << doc;
    EXPECT_NE(log.text().find("pop2 has no individuals"), std::string::npos);
}

TEST(IndLikelihood, NotGenotypicDataWritesHeadingsWithoutRows) {
    GenotypeSamples s({{{"k1", {"A", "C"}, {"A", "C"}}}, {{"k2", {"B", "D"}, {"A", "C"}}}}, true);
    // Only the flag of the collection is cleared. The populations still say genotypic, so the
    // collection's flag alone is what suppresses the rows.
    s.samples.GenotypicData = 0;
    ResultRun out;
    IndLikelihood test(&out.run, &s.samples);
    ASSERT_EQ(test.run(), 1);
    const std::string doc = out.document();
    EXPECT_NE(doc.find("Sample2\n----------\n"), std::string::npos);
    EXPECT_EQ(doc.find("k1\t"), std::string::npos);
}

TEST(IndLikelihood, WithoutAnEmStartOrIterationNoLikelihoodIsComputed) {
    // Unknown phase: the allele frequencies come from the one-locus EM. With
    // no start or no iteration there are none, and no likelihood rests on
    // them: one ERROR, and the section says so instead of its rows.
    struct Case {
        int starts;
        int iterations;
    };
    // No start, no iteration, and negative values for both, which must be treated as none.
    for (const Case c : {Case{0, 2000}, Case{3, 0}, Case{-1, -1}}) {
        SCOPED_TRACE(std::to_string(c.starts) + " starts, " + std::to_string(c.iterations) +
                     " iterations");
        GenotypeSamples s({{{"i1", {"A", "C"}, {"A", "D"}}, {"i2", {"A", "C"}, {"B", "C"}}},
                           {{"j1", {"B", "D"}, {"B", "D"}}}},
                          false);
        ResultRun out;
        CapturedLog log;
        out.run.InitialConditionsEM = c.starts;
        out.run.MaximumNumOfIterationsEM = c.iterations;
        IndLikelihood test(&out.run, &s.samples);
        // The run still ends with 1: the missing frequencies are explained in the section and do
        // not stop the program.
        ASSERT_EQ(test.run(), 1);
        const std::string doc = out.document();
        EXPECT_NE(doc.find("The likelihoods of the individual genotypes are not computed"),
                  std::string::npos)
            << doc;
        EXPECT_EQ(row_of(doc, "i1"), std::vector<double>{});
        EXPECT_EQ(row_of(doc, "j1"), std::vector<double>{});
        // One report for the whole test, although two samples lack their frequencies.
        EXPECT_EQ(compare_reports(log, {{"ERROR", "IndLikelihood::calc_alleles_freqs()", 55}}), "");
        EXPECT_EQ(s.samples[0]->assignment_haplotypes, nullptr);
    }
}
