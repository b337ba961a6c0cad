/*
 * Checks the phenotype list: individuals or groups of them, each with a count and two observed
 * haplotypes, built through a small fixture that also owns the alleles. In the estimation tests
 * the control path is fixed: build_all_genotypes fills a haplotype list and ties genotypes to it,
 * frequencies are set in that list, update_genotypes carries them into the phenotypes, and then
 * the likelihood or the new haplotype counts are read. Other tests cover merging, expansion,
 * restriction, permutation, resampling and printing. Where the outcome depends on random draws,
 * the checks use properties that hold for them or wide bounds, and refusals are read from the
 * captured log.
 */
#include "datamodel/phendb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"

namespace {

using Loci = AlleleNames;

// The phenotypes hold pointers to the alleles. As members are destroyed in reverse order, the
// phenotypes go first and do not outlive what they point to; swapping the two declarations would
// reverse that.
struct Sample {
    TAlleleDB alleles;
    TPhenDB phenotypes;

    // One locus per entry of names; with_blank puts the blank allele "0"
    // first at every locus.
    explicit Sample(const Loci& names, bool with_blank = false)
        : alleles(allele_db(names, with_blank)) {}

    // Names are resolved to the alleles of this sample, which is what lets a result match entries
    // by pointer in a haplotype list.
    TPopHaplotype hapl(const std::vector<const char*>& names) const {
        return haplotype_of(alleles, names);
    }

    // Both observed haplotypes are set before the phenotype joins the list. The returned pointer
    // refers to the stored object, so a test can go on to set its relative frequency. The count
    // may be fractional.
    TPhenotype* add(const std::vector<const char*>& first, const std::vector<const char*>& second,
                    double count, const char* name = "ind") {
        TPhenotype* p = new TPhenotype(my_string(name), count);
        p->set_pseudo_hapl(hapl(first), 0);
        p->set_pseudo_hapl(hapl(second), 1);
        phenotypes.Add(p);
        return p;
    }
};

// Each allele name is followed by a space, so a two-locus haplotype reads "A B " with the space at
// the end.
std::string text_of(const TPopHaplotype* h) {
    std::ostringstream out;
    out << *h;
    return out.str();
}

TEST(PhenDB, LikelihoodOfAOneLocusSample) {
    // 2 AA and 3 Aa with p(A) = 0.6, p(a) = 0.4:
    // 2 ln 0.36 + 3 ln 0.48 = -4.2452100203.
    Sample s(Loci{{"A", "a"}});
    s.add({"A"}, {"A"}, 2.0);
    s.add({"A"}, {"a"}, 3.0);
    TPopHaploDB db;
    // The call puts the haplotypes A and a into db and ties the genotypes to them. That is why the
    // frequencies can be set in db afterwards.
    EXPECT_EQ(s.phenotypes.build_all_genotypes(db, &s.alleles, 0), 1);
    db.find(s.hapl({"A"}))->set_freq(0.6);
    db.find(s.hapl({"a"}))->set_freq(0.4);
    // Frequencies set in db reach the phenotype probabilities only through this call: AA gets 0.6
    // * 0.6 = 0.36 and Aa gets 2 * 0.6 * 0.4 = 0.48. Leaving it out would give a likelihood of
    // older values.
    s.phenotypes.update_genotypes();
    EXPECT_NEAR(s.phenotypes.calc_ln_likelihood(), -4.2452100203, 1e-9);
    // The value just computed is also stored; this getter returns it without computing anew.
    EXPECT_NEAR(s.phenotypes.ln_likelihood(), -4.2452100203, 1e-9);

    // Under linkage equilibrium with the same allele frequencies: the same.
    s.alleles(0, 0)->set_freq(0.6);
    // This variant reads the frequencies of the alleles and not those of db. With a single locus a
    // haplotype is one allele, so both ways must agree.
    s.alleles(0, 1)->set_freq(0.4);
    EXPECT_NEAR(s.phenotypes.link_equil_ln_likelihood(), -4.2452100203, 1e-9);

    // A phenotype without probability makes the sample impossible.
    s.phenotypes[1]->set_phen_proba(0.0);
    // The logarithm of 0 is replaced by a huge negative finite number, which still compares as
    // worse than a real likelihood.
    EXPECT_EQ(s.phenotypes.calc_ln_likelihood(), -3.4028234663852886e38);
    // With p(a) = 0 the probability of Aa is 2 * 0.6 * 0 = 0, which leads to the same value.
    s.alleles(0, 1)->set_freq(0.0);
    EXPECT_EQ(s.phenotypes.link_equil_ln_likelihood(), -3.4028234663852886e38);

    // A sum over no phenotypes is 0, and the number of loci is 0 because there is no phenotype to
    // take it from.
    TPhenDB empty;
    EXPECT_EQ(empty.calc_ln_likelihood(), 0.0);
    EXPECT_EQ(empty.ln_likelihood(), 0.0);
    EXPECT_EQ(empty.num_loci(), 0);
}

TEST(PhenDB, EmStepsWithoutInbreeding) {
    // One EM step from equal frequencies on 1 AA and 1 Aa: the expected
    // counts of A are 2 + 1, of a 1.
    Sample s(Loci{{"A", "a"}});
    s.add({"A"}, {"A"}, 1.0);
    s.add({"A"}, {"a"}, 1.0);
    TPopHaploDB db;
    (void)s.phenotypes.build_all_genotypes(db, &s.alleles, 0);
    db.reset_freq();
    // Equal start values make the result independent of which haplotype was stored first.
    db[0]->set_freq(0.5);
    db[1]->set_freq(0.5);
    s.phenotypes.update_genotypes();
    // The new values replace the 0.5 and are allele copies, not shares: AA gives A two, Aa gives
    // one to each. They sum to 4, two per individual, so a caller that needs frequencies has to
    // divide.
    s.phenotypes.update_hapl_freq(db);
    EXPECT_NEAR(db.find(s.hapl({"A"}))->freq(), 3.0, 1e-12);
    EXPECT_NEAR(db.find(s.hapl({"a"}))->freq(), 1.0, 1e-12);
}

TEST(PhenDB, CountsAndRelativeFrequencies) {
    Sample s(Loci{{"A", "a"}, {"B", "b"}});
    s.add({"A", "B"}, {"a", "b"}, 2.7);
    s.add({"A", "B"}, {"A", "B"}, 1.0);
    s.add({"a", "b"}, {"a", "b"}, 1.3);
    // The counts are cut to whole numbers one by one. Adding first and cutting afterwards would
    // give 5.
    EXPECT_EQ(s.phenotypes.nb_individuals(), 4); // 2 + 1 + 1
    EXPECT_EQ(s.phenotypes.num_loci(), 2);
    s.phenotypes.convert_freq_to_real();
    // The relative frequencies use the uncut total 2.7 + 1.0 + 1.3 = 5.0, giving 0.54 for the
    // first and 0.26 for the last, unlike the multinomial below, which works on the whole numbers
    // 2, 1 and 1.
    EXPECT_NEAR(s.phenotypes[0]->rel_freq(), 2.7 / 5.0, 1e-15);
    EXPECT_NEAR(s.phenotypes[2]->rel_freq(), 1.3 / 5.0, 1e-15);
    // ln(4! / (2! 1! 1!)) = ln 12
    EXPECT_NEAR(s.phenotypes.calc_ln_multinom(), std::log(12.0), 1e-12);
}

TEST(PhenDB, EqualPhenotypesAreMerged) {
    Sample s(Loci{{"A", "a"}, {"B"}});
    s.add({"A", "B"}, {"a", "B"}, 2.0, "first")->set_rel_freq(0.2);
    s.add({"A", "B"}, {"A", "B"}, 1.0, "second");
    // The same two haplotypes as in the first phenotype, in the other order. Equality must not
    // depend on which copy comes first.
    s.add({"a", "B"}, {"A", "B"}, 3.0, "third")->set_rel_freq(0.3);
    s.phenotypes.check_pheno_redundancy();
    ASSERT_EQ(s.phenotypes.GetItemsInContainer(), 2);
    EXPECT_TRUE(s.phenotypes[0]->name() == "first");
    // Counts and relative frequencies are added, 2.0 + 3.0 and 0.2 + 0.3, and the earlier
    // phenotype keeps its name and its order of haplotypes.
    EXPECT_EQ(s.phenotypes[0]->obs_count(), 5.0);
    EXPECT_NEAR(s.phenotypes[0]->rel_freq(), 0.5, 1e-15);
    EXPECT_EQ(text_of(s.phenotypes[0]->ps_hapl0()), "A B ");
    EXPECT_TRUE(s.phenotypes[1]->name() == "second");
    EXPECT_EQ(s.phenotypes[1]->is_redundant(), 0);
}

TEST(PhenDB, PhenotypeWithoutDataIsNotMergedWithAnIndividual) {
    Sample s(Loci{{"A", "a"}});
    s.add({"A"}, {"a"}, 2.0, "typed");
    // This phenotype has no haplotypes at all. The comparison has to cope with that and must not
    // take missing data as a match, even though the counts are equal.
    s.phenotypes.Add(new TPhenotype(my_string("untyped"), 2.0));
    s.phenotypes.check_pheno_redundancy();
    ASSERT_EQ(s.phenotypes.GetItemsInContainer(), 2);
    EXPECT_EQ(s.phenotypes[0]->obs_count(), 2.0);
    EXPECT_TRUE(s.phenotypes[1]->name() == "untyped");
}

TEST(PhenDB, OnePhenotypePerIndividual) {
    Sample s(Loci{{"A", "a"}});
    s.add({"A"}, {"A"}, 3.0, "p0")->set_rel_freq(0.5);
    s.add({"A"}, {"a"}, 1.0, "p1")->set_rel_freq(1.0 / 6.0);
    s.add({"a"}, {"a"}, 2.0, "p2")->set_rel_freq(1.0 / 3.0);
    CapturedLog log;
    s.phenotypes.explode_base();
    // Whole counts give no report of either kind; "#[" would match one.
    EXPECT_EQ(log.count("#["), 0);
    // The originals keep their places and the extra copies are appended in list order: two more of
    // p0, none of p1, one more of p2.
    const char* names[] = {"p0", "p1", "p2", "p0", "p0", "p2"};
    ASSERT_EQ(s.phenotypes.GetItemsInContainer(), 6);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(s.phenotypes[k]->name() == names[k]);
        EXPECT_EQ(s.phenotypes[k]->obs_count(), 1.0);
    }
    // The relative frequency is split over the copies, so the total is kept: 0.5 / 3 for each p0,
    // and (1 / 3) / 2 = 1 / 6 for each p2.
    EXPECT_NEAR(s.phenotypes[0]->rel_freq(), 0.5 / 3.0, 1e-15);
    EXPECT_NEAR(s.phenotypes[4]->rel_freq(), 0.5 / 3.0, 1e-15);
    EXPECT_NEAR(s.phenotypes[5]->rel_freq(), 1.0 / 6.0, 1e-15);
}

TEST(PhenDB, FractionalCountsAreRoundedToWholeIndividuals) {
    // Rounding goes to the nearest whole number. In the last case 2.00004 lies within 0.0001 of 2
    // and passes silently, while 2.6 does not. When the first phenotype is dropped, p1 moves up to
    // index 0.
    const struct {
        std::vector<double> counts;
        std::vector<const char*> names; // after the expansion
        int reports;
    } cases[] = {
        {{2.6, 1.0}, {"p0", "p1", "p0", "p0"}, 1}, // 2.6 stands for 3 individuals
        {{0.4, 2.0}, {"p1", "p1"}, 1},             // below half an individual: dropped
        {{1.99995, 0.00005}, {"p0", "p0"}, 1},     // whole within 0.0001; an empty one dropped
        {{2.00004, 1.0}, {"p0", "p1", "p0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts[0]);
        Sample s(Loci{{"A", "a"}});
        s.add({"A"}, {"a"}, c.counts[0], "p0");
        s.add({"a"}, {"a"}, c.counts[1], "p1");
        CapturedLog log;
        s.phenotypes.explode_base();
        EXPECT_EQ(log.count("\"TPhenDB::explode_base()\" : number of phenotypes changed after DB "
                            "expansion"),
                  c.reports);
        // An assertion that stops here, because the loop below would otherwise index past the end
        // of a list that came out too short.
        ASSERT_EQ(s.phenotypes.GetItemsInContainer(), static_cast<int>(c.names.size()));
        for (int k = 0; k < static_cast<int>(c.names.size()); ++k) {
            EXPECT_TRUE(s.phenotypes[k]->name() == c.names[k]) << "entry " << k;
            EXPECT_EQ(s.phenotypes[k]->obs_count(), 1.0);
        }
    }
}

TEST(PhenDB, RestrictionToLoci) {
    Sample s(Loci{{"A", "a"}, {"B", "b"}, {"C", "c"}});
    s.add({"A", "B", "C"}, {"a", "b", "C"}, 2.0, "x");
    s.add({"a", "B", "c"}, {"a", "b", "C"}, 1.0, "y");
    (void)s.phenotypes.calc_ln_likelihood(); // probabilities 0: the impossible value
    // A leading count followed by the indexes in the order wanted: locus 2, then locus 0. So the
    // haplotype A B C becomes "C A ".
    const int pair[] = {2, 2, 0};
    TPhenDB restricted;
    restricted.create_temp_PhenDB(pair, s.phenotypes);
    ASSERT_EQ(restricted.GetItemsInContainer(), 2);
    EXPECT_EQ(restricted.num_loci(), 2);
    EXPECT_EQ(text_of(restricted[0]->ps_hapl0()), "C A ");
    EXPECT_EQ(text_of(restricted[1]->ps_hapl1()), "C a ");
    // The stored likelihood is copied with the data. It is the huge negative value at this point,
    // so a restricted list that started from 0.0 would fail here.
    EXPECT_EQ(restricted.ln_likelihood(), s.phenotypes.ln_likelihood());

    // In contrast to the array above, this one has a flag per locus and no count: only locus 1 is
    // kept.
    const int flags[] = {0, 1, 0};
    TPhenDB sub;
    sub.build_sub_PhenDB(flags, s.phenotypes);
    EXPECT_EQ(sub.num_loci(), 1);
    EXPECT_EQ(text_of(sub[0]->ps_hapl1()), "b ");

    // Restricting a database to itself works on a snapshot of it.
    const int one[] = {1, 0};
    // The target is also the source. Emptying the target before reading would leave no phenotypes;
    // both must still be there. Index 0 now means the one locus that sub has.
    sub.create_temp_PhenDB(one, sub);
    EXPECT_EQ(sub.num_loci(), 1);
    EXPECT_EQ(sub.GetItemsInContainer(), 2);
}

TEST(PhenDB, PermutationKeepsAlleleCounts) {
    Sample s(Loci{{"A", "a", "x"}, {"B", "b"}});
    s.add({"A", "B"}, {"a", "B"}, 1.0);
    s.add({"A", "b"}, {"x", "b"}, 1.0);
    s.add({"a", "B"}, {"a", "b"}, 1.0);
    // The key joins the locus number and the allele name, as in "0A". The start is A 2, a 3, x 1
    // at the first locus and B 3, b 3 at the second, and a permutation may not change that.
    const auto census = [&s]() {
        std::map<std::string, int> counts;
        for (int k = 0; k < s.phenotypes.GetItemsInContainer(); ++k) {
            const TPhenotype* p = s.phenotypes[k];
            for (int locus = 0; locus < 2; ++locus) {
                counts[std::to_string(locus) + p->pseudo_hapl0(locus)->name().c_str()]++;
                counts[std::to_string(locus) + p->pseudo_hapl1(locus)->name().c_str()]++;
            }
        }
        return counts;
    };
    // Writes the second locus out in list order, "BBbbBb" at the start, so it also shows moves
    // that leave the counts unchanged.
    const auto second_locus = [&s]() {
        std::string text;
        for (int k = 0; k < s.phenotypes.GetItemsInContainer(); ++k) {
            text += s.phenotypes[k]->pseudo_hapl0(1)->name().c_str();
            text += s.phenotypes[k]->pseudo_hapl1(1)->name().c_str();
        }
        return text;
    };
    const auto before = census();
    const std::string locus1 = second_locus();
    long seed = -321;
    (void)ran3(&seed);
    for (int loci0 : {2, 3}) {
        SCOPED_TRACE(loci0);
        // The first number says how many loci follow. Two is accepted; three is reported. In both
        // runs the second listed locus has to stay in place, as moving the alleles of one locus is
        // enough to break the association between the two.
        const int loci[] = {loci0, 0, 1};
        CapturedLog log;
        s.phenotypes.permute_alleles(loci, seed);
        EXPECT_EQ(log.count("invalid number of selected loci"), loci0 == 2 ? 0 : 1);
        EXPECT_EQ(census(), before);
        EXPECT_EQ(second_locus(), locus1);
    }

    // No locus selected: reported, nothing changes.
    std::string first_locus;
    for (int k = 0; k < 3; ++k) {
        first_locus += s.phenotypes[k]->pseudo_hapl0(0)->name().c_str();
    }
    // A count of zero with no index behind it, so the count must be looked at before an index is
    // read.
    const int none[] = {0};
    CapturedLog log;
    s.phenotypes.permute_alleles(none, seed);
    EXPECT_EQ(log.count("\"TPhenDB::permute_alleles()\" : invalid number of selected loci"), 1);
    std::string after;
    for (int k = 0; k < 3; ++k) {
        after += s.phenotypes[k]->pseudo_hapl0(0)->name().c_str();
    }
    EXPECT_EQ(after, first_locus);
}

TEST(PhenDB, HardyWeinbergLikelihoodRatio) {
    // G = 2 sum O ln(O / E).
    const struct {
        const char* what;
        std::vector<std::pair<std::vector<const char*>, double>> genotypes;
        double statistic;
        // With k alleles present it is k(k - 1) / 2: 1 for two alleles, 3 for three and 0 for one.
        int df;
    } cases[] = {
        {"proportions 25:50:25", {{{"A", "A"}, 25}, {{"A", "a"}, 50}, {{"a", "a"}, 25}}, 0.0, 1},
        // observed 50, 0, 50 against expected 25, 50, 25: 2 (2 · 50 ln 2)
        {"no heterozygotes", {{{"A", "A"}, 50}, {{"a", "a"}, 50}}, 200.0 * std::log(2.0), 1},
        {"missing copies left out",
         {{{"A", "A"}, 25}, {{"A", "a"}, 50}, {{"a", "a"}, 25}, {{"A", "?"}, 10}, {{"?", "?"}, 3}},
         0.0,
         1},
        // nine genotypes of three alleles in exact proportions (each allele 1/3)
        {"three alleles",
         {{{"A", "A"}, 1},
          {{"a", "a"}, 1},
          {{"x", "x"}, 1},
          {{"A", "a"}, 2},
          {{"A", "x"}, 2},
          {{"a", "x"}, 2}},
         0.0,
         3},
        {"one allele", {{{"A", "A"}, 10}}, 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same four alleles are declared for each case, but x is absent from the first three.
        // Counting declared instead of observed alleles would give 3 degrees of freedom where 1 is
        // expected.
        Sample s(Loci{{"A", "a", "x", "?"}});
        for (const auto& [pair, count] : c.genotypes) {
            s.add({pair[0]}, {pair[1]}, count);
        }
        int df = -1;
        // An individual with one missing copy has to be left out whole: counting the A of the ten
        // A/? individuals would move p(A) from 100 / 200 to 110 / 210 and the statistic away from
        // 0. A genotype class observed 0 times adds nothing to G.
        EXPECT_NEAR(s.phenotypes.hw_chi_stat(&s.alleles, 0, '?', df), c.statistic, 1e-9);
        EXPECT_EQ(df, c.df);
    }

    Sample two(Loci{{"A", "a"}, {"B"}});
    two.add({"A", "B"}, {"a", "B"}, 1.0);
    int df = -1;
    CapturedLog log;
    // The test is for a single locus. A sample of two gets the marker value -1000.0, and df is
    // still written, to 0, so it does not keep its earlier -1.
    EXPECT_EQ(two.phenotypes.hw_chi_stat(&two.alleles, 0, '?', df), -1000.0);
    EXPECT_EQ(df, 0);
    EXPECT_EQ(log.count("\"TPhenDB::hw_chi_stat()\" : invalid number of selected loci"), 1);
}

TEST(PhenDB, DegreesOfFreedomOfTheTwoLocusTest) {
    Sample s(Loci{{"A", "a", "x"}, {"B", "b"}});
    s.add({"A", "B"}, {"a", "B"}, 1.0);
    s.add({"x", "b"}, {"A", "b"}, 1.0);
    // No allele database is passed, so the alleles are counted in the phenotypes themselves: A, a
    // and x at the first locus, B and b at the second.
    EXPECT_EQ(s.phenotypes.get_num_of_deg_freed(), 2); // (3 - 1)(2 - 1)

    Sample one(Loci{{"A", "a"}});
    one.add({"A"}, {"a"}, 1.0);
    EXPECT_EQ(one.phenotypes.get_num_of_deg_freed(), 1);
}

TEST(PhenDB, RandomSampleFromHaplotypeFrequencies) {
    Sample s(Loci{{"A", "a"}, {"B", "b"}});
    TPopHaploDB db;
    db.insert(s.hapl({"A", "B"}), 0.7);
    db.insert(s.hapl({"a", "b"}), 0.3);
    long seed = -11;
    (void)ran3(&seed);
    const TPhenDB sample(5, db);
    ASSERT_EQ(sample.GetItemsInContainer(), 5);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // The names are the running numbers from 0, and each phenotype stands for one individual.
        EXPECT_TRUE(sample[k]->name() == std::to_string(k).c_str());
        EXPECT_EQ(sample[k]->obs_count(), 1.0);
        // Both copies must be whole haplotypes from db, A B or a b. A mixed one such as A b would
        // mean that loci were drawn separately.
        EXPECT_NE(db.find(*sample[k]->ps_hapl0()), nullptr);
        EXPECT_NE(db.find(*sample[k]->ps_hapl1()), nullptr);
    }
}

TEST(PhenDB, RandomSampleThatCannotBeDrawnIsReported) {
    Sample s(Loci{{"A"}});
    TPopHaploDB db;
    db.insert(s.hapl({"A"}), 0.0); // no frequency to draw from
    CapturedLog log;
    const TPhenDB sample(3, db);
    EXPECT_EQ(sample.GetItemsInContainer(), 0);
    // With a frequency of 0 no cumulative sum exceeds a drawn number, so each draw fails. The loop
    // gives up once more than 100 have failed, which makes 101 reports; the closing one brings the
    // total to 102.
    EXPECT_EQ(log.count("\"TPhenDB::create_random_list()\" : unable to find specified allele"),
              101);
    // The last report says why the list is short, in its detail line.
    const std::vector<std::string> reports = report_lines(log);
    ASSERT_EQ(reports.size(), 102u);
    const ExpectedReport short_list{"ERROR", "TPhenDB::create_random_list()", 111,
                                    "more than 100 failed draws, fewer phenotypes than asked for"};
    EXPECT_TRUE(is_report(reports.back(), short_list)) << reports.back();
    // The reason stands on a line of its own after the report, indented with a tab, so it is read
    // apart from the report lines.
    EXPECT_EQ(lines_after_reports(log).back(), "\t" + short_list.detail);
}

TEST(PhenDB, ResampledRecessiveSample) {
    Sample s(Loci{{"A"}, {"B"}}, true);
    TAllele* blank1 = s.alleles(0, 0);
    TAllele* blank2 = s.alleles(1, 0);
    // Each list covers one locus, db1 the first and db2 the second. The two are drawn
    // independently, which is why the entries have a single allele.
    TPopHaploDB db1;
    TPopHaploDB db2;
    {
        TPopHaplotype h;
        h.add_allele(blank1);
        db1.insert(h, 0.5);
        TPopHaplotype a;
        a.add_allele(s.alleles(0, 1));
        db1.insert(a, 0.5);
        TPopHaplotype g;
        g.add_allele(blank2);
        db2.insert(g, 0.4);
        TPopHaplotype b;
        b.add_allele(s.alleles(1, 1));
        db2.insert(b, 0.6);
    }
    long seed = -5;
    (void)ran3(&seed);
    TPhenDB sample;
    sample.resample(200, db1, db2, seed, &s.alleles);
    ASSERT_EQ(sample.GetItemsInContainer(), 200);
    int both_blank = 0;
    for (int j = 0; j < 200; ++j) {
        const TPhenotype* p = sample[j];
        // The name counts haplotypes and not individuals: individual j is called 2j and its second
        // haplotype 2j + 1, so j = 3 has 6 and 7.
        EXPECT_TRUE(p->name() == std::to_string(2 * j).c_str());
        EXPECT_TRUE(p->ps_hapl1()->name() == std::to_string(2 * j + 1).c_str());
        EXPECT_EQ(p->rel_freq(), 1.0 / 200);
        EXPECT_EQ(p->no_polym_loci(), 2);
        // A blank beside an observed allele never shows: a locus holds two
        // blanks or none.
        const bool blank_a = p->pseudo_hapl0(0) == blank1;
        // The blank behaves as recessive: a draw of A and blank is recorded as A and A, since only
        // A would be observed. Only two blank draws leave blanks in place.
        const bool blank_b = p->pseudo_hapl1(0) == blank1;
        EXPECT_EQ(blank_a, blank_b);
        EXPECT_EQ(p->pseudo_hapl0(1) == blank2, p->pseudo_hapl1(1) == blank2);
        both_blank += blank_a ? 1 : 0;
    }
    // Two blank copies at the first locus: probability 1/4 per individual.
    EXPECT_GT(both_blank, 20);
    // The expected number is 200 / 4 = 50 with a standard deviation of about 6, so bounds of 20
    // and 80 lie nearly five deviations away.
    EXPECT_LT(both_blank, 80);
}

TEST(PhenDB, ResamplingNeedsFrequenciesSummingToOne) {
    const struct {
        double second;
        int expected;
    } cases[] = {{0.4985, 0}, {0.4995, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Sample s(Loci{{"A"}, {"B"}}, true);
        TPopHaploDB db1;
        TPopHaploDB db2;
        TPopHaplotype h0;
        h0.add_allele(s.alleles(0, 0));
        db1.insert(h0, 0.5);
        TPopHaplotype h1;
        h1.add_allele(s.alleles(0, 1));
        // The gap to 1 is 0.0015 in the first case and 0.0005 in the second; the tolerance lies
        // between them.
        db1.insert(h1, c.second); // sums 0.9985 or 0.9995
        TPopHaplotype g;
        g.add_allele(s.alleles(1, 1));
        db2.insert(g, 1.0);
        CapturedLog log;
        TPhenDB sample;
        s.add({"A", "B"}, {"A", "B"}, 1.0);
        // The target starts with one phenotype on purpose. A refused call must leave it empty and
        // not at 1, and an accepted one must replace the old content, giving 4 and not 5.
        sample = s.phenotypes;
        long seed = 1;
        sample.resample(4, db1, db2, seed, &s.alleles);
        EXPECT_EQ(sample.GetItemsInContainer(), c.expected);
        EXPECT_EQ(log.count("     TPhenDB::resample:  summ of freqs is not 1\n"),
                  c.expected == 0 ? 1 : 0);
    }
}

TEST(PhenDB, AgreementWithEstimatedFrequencies) {
    Sample s(Loci{{"A", "a"}, {"B", "b"}});
    s.add({"A", "B"}, {"a", "b"}, 1.0);
    TPopHaploDB exact;
    // Entered in the opposite order to the observed haplotypes, so the comparison has to go by
    // haplotype and not by position.
    exact.insert(s.hapl({"a", "b"}), 0.5);
    exact.insert(s.hapl({"A", "B"}), 0.5);
    EXPECT_NEAR(s.phenotypes.compute_IF_coeff(&exact), 1.0, 1e-15);

    // D = |0.4 - 0.5| + |0.4 - 0.5| + 0.2 (not among the stored phases).
    TPopHaploDB estimated;
    estimated.insert(s.hapl({"A", "B"}), 0.4);
    estimated.insert(s.hapl({"a", "b"}), 0.4);
    estimated.insert(s.hapl({"A", "b"}), 0.2);
    // The coefficient is 1 - D / 2. Here D = 0.1 + 0.1 + 0.2 = 0.4, which gives 0.8; identical
    // frequencies give D = 0 and a coefficient of 1.
    EXPECT_NEAR(s.phenotypes.compute_IF_coeff(&estimated), 0.8, 1e-12);
    EXPECT_NEAR(s.phenotypes.IF_coeff(), 0.8, 1e-12);
}

TEST(PhenDB, ShareOfCorrectPhases) {
    Sample s(Loci{{"A", "a"}, {"B", "b"}});
    s.add({"A", "B"}, {"a", "b"}, 2.0);
    s.add({"A", "b"}, {"a", "B"}, 1.0);
    TPopHaploDB db;
    (void)s.phenotypes.build_all_genotypes(db, &s.alleles, 0);
    // The stored phase of the first is the more likely one, not of the second.
    for (int k = 0; k < 2; ++k) {
        // Genotype 0 is the stored phase in both phenotypes. Its share is 0.3 / (0.3 + 0.1) = 0.75
        // in the first and 0.25 in the second, so the second is judged wrong.
        s.phenotypes[0]->genotype(k)->set_freq(k == 0 ? 0.3 : 0.1);
        s.phenotypes[1]->genotype(k)->set_freq(k == 0 ? 0.1 : 0.3);
    }
    std::ostringstream out;
    EXPECT_NEAR(s.phenotypes.percent_correct_gametic_phase(out), 2.0 / 3.0, 1e-15);
    // Individuals are counted, not phenotypes: 2 + 1 = 3 are heterozygous at both loci, and the 2
    // of the first phenotype are phased correctly, hence the 2 / 3.
    EXPECT_EQ(s.phenotypes.multi_heterozygous(), 3);
    EXPECT_EQ(s.phenotypes.correctly_phased(), 2);
    EXPECT_NE(out.str().find("Phenotype : 1 (freq: 2.000000)\n\tCorrect genotype      : \t"
                             "0.75000\t[A B ] & [a b ]"),
              std::string::npos);
    EXPECT_NE(out.str().find("Phase OK\n"), std::string::npos);
    EXPECT_NE(out.str().find("Bad phase\n"), std::string::npos);
}

TEST(PhenDB, PrintedTables) {
    Sample s(Loci{{"A"}});
    s.add({"A"}, {"A"}, 1.0, "solo");
    std::ostringstream out;
    // No genotypes have been built for this sample, so the table has its heading and a note in
    // place of rows.
    s.phenotypes.printGenotypeFrequencies(out, 0.0);
    EXPECT_EQ(out.str(), "\n\n-------------------------------------------"
                         "\nMaximum-likelihood frequencies of genotypes"
                         "\n-------------------------------------------\n\n"
                         "(Haplotypes that are not listed above have a negative id)\n\n"
                         "\nGenotypes are undefined for this phenotype...\n");

    std::ostringstream all;
    s.phenotypes.print_all_genotypes(all);
    EXPECT_EQ(all.str(), "\n\nList of detailed genotypes\n==========================\n\n"
                         "           solo        1.000 A \n"
                         "                             A \n");

    std::ostringstream listed;
    // The stream operator writes the same rows without the title and adds one more line break at
    // the end.
    listed << s.phenotypes;
    EXPECT_EQ(listed.str(), "           solo        1.000 A \n"
                            "                             A \n\n");
}

TEST(PhenDB, CopyIsDeep) {
    Sample s(Loci{{"A", "a"}});
    s.add({"A"}, {"a"}, 2.0, "one");
    (void)s.phenotypes.calc_ln_likelihood();
    const TPhenDB copy(s.phenotypes);
    ASSERT_EQ(copy.GetItemsInContainer(), 1);
    EXPECT_NE(copy[0], s.phenotypes[0]);
    // Different objects with equal content. The stored likelihood is copied too; it is not 0 here,
    // so a copy that left it out would show.
    EXPECT_TRUE(*copy[0] == *s.phenotypes[0]);
    EXPECT_EQ(copy.ln_likelihood(), s.phenotypes.ln_likelihood());
    // Emptying the source must leave the copy usable, so its phenotypes cannot be shared with it.
    // The alleles belong to s and stay in place.
    s.phenotypes.destroy();
    EXPECT_EQ(s.phenotypes.GetItemsInContainer(), 0);
    EXPECT_TRUE(copy[0]->name() == "one");
}

} // namespace
