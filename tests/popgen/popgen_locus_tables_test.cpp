#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/popgen_samples.h"

namespace {

std::string rule(int dashes) {
    return std::string(static_cast<size_t>(dashes), '-') + "\n";
}

template <class T> std::vector<double> values(const MY_TArrayAsVector<T>& v) {
    std::vector<double> out;
    for (const T& x : v) {
        out.push_back(static_cast<double>(x));
    }
    return out;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& expected,
                 const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k], expected[k], 1e-12) << what << " at locus " << k + 1;
    }
}

// The database over all samples starts and ends each test empty.
class LocusTables : public ::testing::Test {
  protected:
    void SetUp() override { PopGenetics::globalAllelicDB.destroy(); }
    void TearDown() override { PopGenetics::globalAllelicDB.destroy(); }
};

// Settings of a run on data of the sample's type.
struct TableRun {
    explicit TableRun(const PopGeneticsFixture& f) {
        run.set_data_type(f.sample.sample_profile.DataType);
    }
    settings run;
};

// A sample of the fixture numbered 0, with one frequency slot per allele,
// its polymorphism decided from its entries or its individuals.
void prepare(PopGeneticsFixture& f) {
    f.sample.pop_index() = 0;
    f.db.create_pop_freq_vector(1);
    if (f.sample.sample_genotypes.IsEmpty()) {
        ASSERT_EQ(f.sample.compare_haplotypes(), 1);
    } else {
        ASSERT_EQ(f.sample.compare_phenotypes(), 1);
    }
}

// The haploid form, switches on, on the prepared sample; returns its table.
std::string haploid_table(PopGeneticsFixture& f) {
    prepare(f);
    TableRun t(f);
    std::ostringstream os;
    f.sample.OutputAllelelNumberAndHetPerLocusHapl(os, t.run, true, true, true);
    return os.str();
}

// Four microsatellite loci of four gene copies; loci 1 and 4 polymorphic.
// Locus 1: 98 x2, 100, 104: He = 4 (1 - 6/16) / 3 = 5/6, range 6, G-W 3/7,
// mean size 100. Locus 3: one copy missing, beyond the allowed level of
// missing data (0 here): the sample does not use it. Locus 4: 20 x3, 21:
// He = 1/2, range 1, G-W 1, mean 20.25.
void haploid_microsat(PopGeneticsFixture& f) {
    f.add("h1", "98;100;7;20", 2);
    f.add("h2", "100;100;7;21", 1);
    f.add("h3", "104;100;?;20", 1);
    prepare(f);
}

TEST_F(LocusTables, AStopAmongTheEntriesKeepsOneRowPerLocus) {
    // 70,000 entries of one copy each, alleles 10 and 11 by turns at locus 1, 20 at locus 2:
    // going on, He = 70000/69999 x (1 - 2 x 0.5^2) at locus 1 and 0 at locus 2. With the run to
    // stop, the count of locus 1 ends at a read of the stop and locus 2 is counted empty, while
    // the tables keep one row per locus for their means and their table.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "going on");
        PopGenetics::globalAllelicDB.destroy();
        PopGeneticsFixture f(MICROSAT, ';');
        HaploDef* a = f.define("a", "10;20");
        HaploDef* b = f.define("b", "11;20");
        for (int k = 0; k < 35000; ++k) {
            f.add(a, 1);
            f.add(b, 1);
        }
        prepare(f);
        TableRun t(f);
        t.run.set_stop(stop ? 1 : 0);
        std::ostringstream os;
        f.sample.OutputAllelelNumberAndHetPerLocusHapl(os, t.run, true, true, true);
        const std::vector<double> copies = values(f.sample._locusGeneCopies);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(f.sample._locusExpHet.GetItemsInContainer(), 2);
        EXPECT_EQ(f.sample._locusAllelicRange.GetItemsInContainer(), 2);
        if (stop) {
            EXPECT_GT(copies[0], 0.0);
            EXPECT_LT(copies[0], 70000.0);
            EXPECT_EQ(copies[1], 0.0);
        } else {
            expect_near(copies, {70000, 70000}, "gene copies");
            expect_near(values(f.sample._locusExpHet), {70000.0 / 69999.0 * 0.5, 0.0},
                        "expected het");
        }
    }
}

TEST_F(LocusTables, HaploidMicrosatelliteTable) {
    PopGeneticsFixture f(MICROSAT, ';');
    haploid_microsat(f);
    TableRun t(f);
    std::ostringstream os;
    f.sample.OutputAllelelNumberAndHetPerLocusHapl(os, t.run, false, false, false);
    EXPECT_EQ(os.str(), "\n\nResults are only shown for polymorphic loci\n" + rule(69) +
                            "           Num.\n"
                            "           gene     Num.        Exp.   Allelic        G-W\n"
                            "Locus#    copies   alleles       Het     range       stat.\n" +
                            rule(69) +
                            "     1         4         3   0.83333         6     0.42857\n"
                            "     4         4         2   0.50000         1     1.00000\n" +
                            rule(69) +
                            "  Mean     4.000     2.500   0.66667     3.500     0.71429\n"
                            "  s.d.     0.000     0.707   0.23570     3.536     0.40406\n" +
                            rule(69) + "\n");

    expect_near(values(f.sample._locusUsed), {1, 1, 0, 1}, "used");
    expect_near(values(f.sample._locusGeneCopies), {4, 4, 3, 4}, "gene copies");
    expect_near(values(f.sample._locusNumAlleles), {3, 1, 1, 2}, "alleles");
    EXPECT_EQ(f.sample._locusObsHet.GetItemsInContainer(), 0);
    expect_near(values(f.sample._locusExpHet), {5.0 / 6.0, 0, 0, 0.5}, "expected het");
    expect_near(values(f.sample._locusAllelicRange), {6, 0, 0, 1}, "range");
    expect_near(values(f.sample._locusGarzaWilliamson), {3.0 / 7.0, 1, 1, 1}, "G-W");
    expect_near(values(f.sample._locusMinAlleleSize), {98, 100, 7, 20}, "smallest");
    expect_near(values(f.sample._locusMaxAlleleSize), {104, 100, 7, 21}, "largest");
    expect_near(values(f.sample._locusMeanAlleleSize), {100, 100, 7, 20.25}, "mean size");

    // Over the three loci the sample uses: He 5/6, 0, 1/2; alleles 3, 1, 2;
    // copies 4 each.
    EXPECT_NEAR(f.sample._meanExpHet, 4.0 / 9.0, 1e-12);
    EXPECT_NEAR(f.sample._sdExpHet, std::sqrt(3.0 / 2.0 * (34.0 / 108.0 - 16.0 / 81.0)), 1e-12);
    EXPECT_NEAR(f.sample._meanNumAlleles, 2.0, 1e-12);
    EXPECT_NEAR(f.sample._sdNumAlleles, 1.0, 1e-12);
    EXPECT_NEAR(f.sample._meanGeneCopies, 4.0, 1e-12);
    EXPECT_NEAR(f.sample._sdGeneCopies, 0.0, 1e-12);
    // Over the two polymorphic loci: ranges 6 and 1, statistics 3/7 and 1.
    EXPECT_NEAR(f.sample._meanAllelicRange, 3.5, 1e-12);
    EXPECT_NEAR(f.sample._sdAllelicRange, 5.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(f.sample._meanGarzaWilliamson, 5.0 / 7.0, 1e-12);
    EXPECT_NEAR(f.sample._sdGarzaWilliamson, (4.0 / 7.0) / std::sqrt(2.0), 1e-12);

    // The sample's frequencies in its alleles, and the allele database over
    // all samples (a missing copy registered with count 0).
    EXPECT_DOUBLE_EQ(f.db(0, my_string("98"))->pop_freq(0), 0.5);
    EXPECT_DOUBLE_EQ(f.db(0, my_string("104"))->pop_freq(0), 0.25);
    EXPECT_DOUBLE_EQ(f.db(3, my_string("21"))->pop_freq(0), 0.25);
    const TAlleleDB& all = PopGenetics::globalAllelicDB;
    ASSERT_EQ(all.nb_loci(), 4);
    EXPECT_EQ(all(0, my_string("98"))->freq(), 2.0);
    EXPECT_EQ(all(1, my_string("100"))->freq(), 4.0);
    ASSERT_NE(all(2, my_string("?")), nullptr);
    EXPECT_EQ(all(2, my_string("?"))->freq(), 0.0);
    EXPECT_EQ(all(2, my_string("7"))->freq(), 3.0);
}

// Two microsatellite loci of diploid individuals, each with one missing copy
// in the third individual. Locus 1: 98 x5, 100 x2 over 7 copies, 1 of 3
// typed individuals heterozygous. Locus 2: 10 x4, 12 x2, 11, 2 of 3
// heterozygous.
void diploid_microsat(PopGeneticsFixture& f) {
    f.add_individual({"98", "10"}, {"100", "10"}, 1);
    f.add_individual({"98", "10"}, {"98", "12"}, 2);
    f.add_individual({"100", "?"}, {"?", "11"}, 1);
    f.sample.num_loci() = 2;
    prepare(f);
}

TEST_F(LocusTables, DiploidMicrosatelliteTable) {
    PopGeneticsFixture f(MICROSAT, ';');
    diploid_microsat(f);
    TableRun t(f);
    std::ostringstream os;
    f.sample.OutputAllelelNumberAndHetPerLocusDipl(f.sample.sample_genotypes, os, t.run, true,
                                                   false, true);
    EXPECT_EQ(os.str(),
              "\n\nResults are only shown for polymorphic loci\n" + rule(69) +
                  "           Num.\n"
                  "           gene     Num.        Obs.      Exp.   Allelic        G-W\n"
                  "Locus#    copies   alleles      Het.       Het     range       stat.\n" +
                  rule(69) +
                  "     1         7         2   0.33333   0.47619         2     0.66667\n"
                  "     2         7         3   0.66667   0.66667         2     1.00000\n" +
                  rule(69) +
                  "  Mean     7.000     2.500   0.50000   0.57143     2.000     0.83333\n"
                  "  s.d.     0.000     0.707   0.23570   0.13469     0.000     0.23570\n" +
                  rule(69) + "\n");

    // He = n (1 - sum p^2) / (n - 1): 7 (1 - 29/49) / 6 and 7 (1 - 21/49) / 6.
    expect_near(values(f.sample._locusObsHet), {1.0 / 3.0, 2.0 / 3.0}, "observed het");
    expect_near(values(f.sample._locusExpHet), {20.0 / 42.0, 28.0 / 42.0}, "expected het");
    expect_near(values(f.sample._locusMeanAlleleSize), {690.0 / 7.0, 75.0 / 7.0}, "mean size");
    expect_near(values(f.sample._locusGarzaWilliamson), {2.0 / 3.0, 1.0}, "G-W");

    // Every copy counted once into the database over all samples, missing
    // copies with count 0, alleles in order of first appearance.
    const TAlleleDB& all = PopGenetics::globalAllelicDB;
    ASSERT_EQ(all.nb_loci(), 2);
    const std::vector<std::vector<std::pair<const char*, double>>> expected = {
        {{"98", 5}, {"100", 2}, {"?", 0}}, {{"10", 4}, {"12", 2}, {"?", 0}, {"11", 1}}};
    for (int l = 0; l < 2; ++l) {
        const auto& row = expected[static_cast<size_t>(l)];
        ASSERT_EQ(all[l]->nb_alleles(), static_cast<int>(row.size())) << l;
        for (int a = 0; a < static_cast<int>(row.size()); ++a) {
            EXPECT_EQ((*all[l])[a]->name(), row[static_cast<size_t>(a)].first);
            EXPECT_EQ((*all[l])[a]->freq(), row[static_cast<size_t>(a)].second);
        }
    }
    EXPECT_DOUBLE_EQ(f.db(1, my_string("11"))->pop_freq(0), 1.0 / 7.0);
}

TEST_F(LocusTables, DiploidSwitchesOffComputeWithoutRangesOrTable) {
    PopGeneticsFixture f(MICROSAT, ';');
    diploid_microsat(f);
    f.sample._meanAllelicRange = 42.0;
    TableRun t(f);
    std::ostringstream os;
    f.sample.OutputAllelelNumberAndHetPerLocusDipl(f.sample.sample_genotypes, os, t.run, false,
                                                   false, false);
    EXPECT_EQ(os.str(), "");
    expect_near(values(f.sample._locusExpHet), {20.0 / 42.0, 28.0 / 42.0}, "expected het");
    EXPECT_EQ(f.sample._locusAllelicRange.GetItemsInContainer(), 0);
    EXPECT_EQ(f.sample._meanAllelicRange, 42.0);
    EXPECT_NEAR(f.sample._meanExpHet, 24.0 / 42.0, 1e-12);
}

// One locus of haploid entries (name, count) for the counting cases.
struct CountCase {
    const char* name;
    TDataType type;
    std::vector<std::pair<const char*, int>> entries;
    int copies;
    int alleles;
    double expected_het;
    int used; // usable (no '?' here) and holding a valid copy
};

TEST_F(LocusTables, CountingCases) {
    const std::vector<CountCase> cases = {
        {"DNA: an ambiguity code counts as missing",
         DNA,
         {{"A", 2}, {"N", 1}, {"C", 1}},
         3,
         2,
         3.0 * (1.0 - 5.0 / 9.0) / 2.0,
         1},
        {"standard data: N is an allele",
         STANDARD,
         {{"A", 2}, {"N", 1}, {"C", 1}},
         4,
         3,
         4.0 * (1.0 - 6.0 / 16.0) / 3.0,
         1},
        {"one copy: He 0", STANDARD, {{"A", 1}}, 1, 1, 0.0, 1},
        {"two different copies: He 1", STANDARD, {{"A", 1}, {"B", 1}}, 2, 2, 1.0, 1},
        {"missing copies only: not used", STANDARD, {{"?", 3}}, 0, 0, 0.0, 0},
        {"ambiguity codes only: no data, not used", DNA, {{"N", 2}, {"R", 1}}, 0, 0, 0.0, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        PopGeneticsFixture f(c.type, LOCUS_SEPARATOR_NONE);
        int n = 0;
        for (const auto& [text, count] : c.entries) {
            f.add(("h" + std::to_string(n++)).c_str(), text, count);
        }
        (void)haploid_table(f);
        expect_near(values(f.sample._locusGeneCopies), {static_cast<double>(c.copies)}, "copies");
        expect_near(values(f.sample._locusNumAlleles), {static_cast<double>(c.alleles)}, "alleles");
        expect_near(values(f.sample._locusExpHet), {c.expected_het}, "expected het");
        expect_near(values(f.sample._locusUsed), {static_cast<double>(c.used)}, "used");
    }
}

TEST_F(LocusTables, AnIndividualWithOneMissingCopyAddsACopyButNoObservedHeterozygosity) {
    PopGeneticsFixture f(STANDARD, ';');
    f.add_individual({"A"}, {"?"});
    f.add_individual({"A"}, {"B"});
    f.sample.num_loci() = 1;
    prepare(f);
    TableRun t(f);
    std::ostringstream os;
    f.sample.OutputAllelelNumberAndHetPerLocusDipl(f.sample.sample_genotypes, os, t.run, true, true,
                                                   true);
    expect_near(values(f.sample._locusGeneCopies), {3}, "copies");
    expect_near(values(f.sample._locusNumAlleles), {2}, "alleles");
    expect_near(values(f.sample._locusObsHet), {1.0}, "observed het");
    expect_near(values(f.sample._locusExpHet), {3.0 * (1.0 - 5.0 / 9.0) / 2.0}, "expected het");
    // Standard data: 49-dash rules, no range columns.
    EXPECT_NE(os.str().find("\n" + rule(49) + "           Num.\n"), std::string::npos) << os.str();
    EXPECT_EQ(os.str().find("Allelic"), std::string::npos);
}

// Microsatellite sizes of the loci of a sample of one copy per allele text.
struct SizeCase {
    const char* name;
    std::vector<const char*> texts;
    std::vector<double> smallest, largest, mean, range, gw;
};

TEST_F(LocusTables, MicrosatelliteSizes) {
    const std::vector<SizeCase> cases = {
        {"101.6 is size 102; a name without a leading number is size 0",
         {"101.6;x", "98;x"},
         {98, 0},
         {102, 0},
         {100, 0},
         {4, 0},
         {2.0 / 5.0, 1.0}},
        // Formerly such a locus took its range from the starting sizes, which
        // overflows an int.
        {"a locus without a valid copy has sizes, range and statistic 0",
         {"98;?", "100;?"},
         {98, 0},
         {100, 0},
         {99, 0},
         {2, 0},
         {2.0 / 3.0, 0}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PopGeneticsFixture f(MICROSAT, ';');
        int n = 0;
        for (const char* text : c.texts) {
            f.add(("h" + std::to_string(n++)).c_str(), text, 1);
        }
        (void)haploid_table(f);
        expect_near(values(f.sample._locusMinAlleleSize), c.smallest, "smallest");
        expect_near(values(f.sample._locusMaxAlleleSize), c.largest, "largest");
        expect_near(values(f.sample._locusMeanAlleleSize), c.mean, "mean size");
        expect_near(values(f.sample._locusAllelicRange), c.range, "range");
        expect_near(values(f.sample._locusGarzaWilliamson), c.gw, "G-W");
    }
}

// Formerly the stored means became sums (and the first locus's number of
// alleles) when fewer than two loci were polymorphic.
TEST_F(LocusTables, MeansOverTheUsedLociWithOnePolymorphicLocus) {
    PopGeneticsFixture f(MICROSAT, ';');
    // Locus 1: 10, 12 (He 1, range 2, G-W 2/3); locus 2: 5, 5; locus 3: one
    // copy of two missing, not used.
    f.add("a", "10;5;?", 1);
    f.add("b", "12;5;8", 1);
    const std::string table = haploid_table(f);
    EXPECT_EQ(table.find("Mean"), std::string::npos);
    EXPECT_EQ(table.find("s.d."), std::string::npos);
    EXPECT_NE(table.find("     1         2         2   1.00000         2     0.66667\n" + rule(69) +
                         "\n"),
              std::string::npos)
        << table;
    const double half = std::sqrt(0.5);            // s.d. of (1, 0) and (2, 1)
    EXPECT_NEAR(f.sample._meanExpHet, 0.5, 1e-12); // He of the locus / 2 loci used
    EXPECT_NEAR(f.sample._sdExpHet, half, 1e-12);
    EXPECT_NEAR(f.sample._meanNumAlleles, 1.5, 1e-12);
    EXPECT_NEAR(f.sample._sdNumAlleles, half, 1e-12);
    EXPECT_NEAR(f.sample._meanGeneCopies, 2.0, 1e-12);
    EXPECT_NEAR(f.sample._sdGeneCopies, 0.0, 1e-12);
    // The range summaries are over the one polymorphic locus: its values,
    // with an s.d. of 0 as for every mean over one locus.
    EXPECT_EQ(f.sample._meanAllelicRange, 2.0);
    EXPECT_NEAR(f.sample._meanGarzaWilliamson, 2.0 / 3.0, 1e-12);
    EXPECT_EQ(f.sample._sdAllelicRange, 0.0);
    EXPECT_EQ(f.sample._sdGarzaWilliamson, 0.0);

    // One locus: the s.d. are 0.
    PopGeneticsFixture one(STANDARD, ';');
    one.add("a", "A", 1);
    one.add("b", "B", 1);
    (void)haploid_table(one);
    EXPECT_EQ(one.sample._meanExpHet, 1.0);
    EXPECT_EQ(one.sample._sdExpHet, 0.0);
    EXPECT_EQ(one.sample._meanGeneCopies, 2.0);
}

// A sample monomorphic at every locus it uses has no polymorphic locus to
// average the range and the Garza-Williamson statistic over: no mean and no
// s.d. (NOT_COMPUTED), where they were formerly 0 (a sum of nothing). Locus
// 3 (20 x2, 21, one copy missing) is polymorphic but beyond the allowed
// level of missing data, so it does not count. The means over the used loci
// stand: He 0 and 1 allele at loci 1 and 2.
TEST_F(LocusTables, NoRangeMeansWithoutAPolymorphicLocus) {
    PopGeneticsFixture f(MICROSAT, ';');
    f.add("a", "98;10;20", 2);
    f.add("b", "98;10;21", 1);
    f.add("c", "98;10;?", 1);
    const std::string table = haploid_table(f);
    EXPECT_EQ(table.find("Mean"), std::string::npos) << table;
    expect_near(values(f.sample._locusUsed), {1, 1, 0}, "used");
    expect_near(values(f.sample._locusAllelicRange), {0, 0, 1}, "range");
    expect_near(values(f.sample._locusGarzaWilliamson), {1, 1, 1}, "G-W");
    EXPECT_EQ(f.sample._meanAllelicRange, NOT_COMPUTED);
    EXPECT_EQ(f.sample._sdAllelicRange, NOT_COMPUTED);
    EXPECT_EQ(f.sample._meanGarzaWilliamson, NOT_COMPUTED);
    EXPECT_EQ(f.sample._sdGarzaWilliamson, NOT_COMPUTED);
    EXPECT_EQ(f.sample._meanExpHet, 0.0);
    EXPECT_EQ(f.sample._meanNumAlleles, 1.0);
}

// A polymorphic locus beyond the allowed level of missing data (locus 3:
// 20 x2, 21, one copy missing) and a locus without data (locus 4) are in
// neither the table nor its means. Locus 1: 98 x3, 100: He 4/3 (1 - 10/16) =
// 1/2; locus 2: 10 x2, 12 x2: He 4/3 (1 - 8/16) = 2/3; both range 2 and G-W
// 2/3. Means 7/12 and s.d. (1/6) / sqrt(2) = 0.11785.
TEST_F(LocusTables, LociTheSampleDoesNotUseAreLeftOut) {
    PopGeneticsFixture f(MICROSAT, ';');
    f.add("a", "98;10;20;?", 2);
    f.add("b", "100;12;21;?", 1);
    f.add("c", "98;12;?;?", 1);
    EXPECT_EQ(haploid_table(f), "\n\nResults are only shown for polymorphic loci\n" + rule(69) +
                                    "           Num.\n"
                                    "           gene     Num.        Exp.   Allelic        G-W\n"
                                    "Locus#    copies   alleles       Het     range       stat.\n" +
                                    rule(69) +
                                    "     1         4         2   0.50000         2     0.66667\n"
                                    "     2         4         2   0.66667         2     0.66667\n" +
                                    rule(69) +
                                    "  Mean     4.000     2.000   0.58333     2.000     0.66667\n"
                                    "  s.d.     0.000     0.000   0.11785     0.000     0.00000\n" +
                                    rule(69) + "\n");
    expect_near(values(f.sample._locusUsed), {1, 1, 0, 0}, "used");
    EXPECT_NEAR(f.sample._meanExpHet, 7.0 / 12.0, 1e-12);
    EXPECT_NEAR(f.sample._meanNumAlleles, 2.0, 1e-12);
    EXPECT_NEAR(f.sample._meanGarzaWilliamson, 2.0 / 3.0, 1e-12);
}

TEST_F(LocusTables, FrequencyDataChangeNothing) {
    PopGeneticsFixture f(FREQUENCY, ';');
    f.add("a", "1;2", 1);
    f.add("b", "3;2", 1);
    prepare(f);
    f.sample._locusExpHet.Add(0.7);
    f.sample._meanExpHet = 0.7;
    TableRun t(f);
    std::ostringstream os;
    f.sample.OutputAllelelNumberAndHetPerLocusHapl(os, t.run, true, true, true);
    f.sample.OutputAllelelNumberAndHetPerLocusDipl(f.sample.sample_genotypes, os, t.run, true, true,
                                                   true);
    EXPECT_EQ(os.str(), "");
    expect_near(values(f.sample._locusExpHet), {0.7}, "expected het");
    EXPECT_EQ(f.sample._meanExpHet, 0.7);
    EXPECT_EQ(PopGenetics::globalAllelicDB.nb_loci(), 0);
}

TEST_F(LocusTables, MeanAlleleSizes) {
    // Haplotype entries: missing copies and entries of count 0 left out:
    // (2 x 98 + 102) / 3.
    PopGeneticsFixture haploid(MICROSAT, ';');
    haploid.add("a", "98", 2);
    haploid.add("b", "101.6", 1);
    haploid.add("c", "?", 1);
    haploid.add("d", "200", 0);
    haploid.sample.computeMeanAlleleSizes();
    expect_near(values(haploid.sample._locusMeanAlleleSize), {298.0 / 3.0}, "haploid");

    // Individuals weighted by their whole count: (1.5 (98 + 100) + 98) / 4.
    PopGeneticsFixture diploid(MICROSAT, ';');
    diploid.add_individual({"98"}, {"100"}, 1.5);
    diploid.add_individual({"98"}, {"?"}, 1);
    diploid.add("x", "1", 1); // the individuals come first
    diploid.sample.computeMeanAlleleSizes();
    expect_near(values(diploid.sample._locusMeanAlleleSize), {395.0 / 4.0}, "diploid");
}

} // namespace
