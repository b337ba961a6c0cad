/*
 * Checks the haplotype list and its arithmetic on small inputs whose results can be worked by
 * hand. Haplotypes hold pointers to alleles that live in an allele database, so the tests keep
 * that database in scope while the list is in use. Three rules recur: insert and find identify a
 * haplotype by its allele pointers, ordering goes by allele names, and a lookup must agree with
 * the list after the list has changed. Random steps take their numbers from the shared state of
 * ran3, which two tests fix by seeding it with a negative value.
 */
#include "datamodel/hpopdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"

namespace {

// Builds a haplotype from allele names, one per locus of db (index order).
TPopHaplotype hapl(const TAlleleDB& db, std::initializer_list<const char*> names,
                   const char* label = "UNKNOWN", double f = 0.0) {
    // The names are looked up in db, so the result points at alleles of db and must not outlive
    // it. The frequency f matters where the haplotype is appended with Add; insert is given the
    // frequency to store as its second argument.
    TPopHaplotype h = haplotype_of(db, std::vector<const char*>(names));
    h.set_name(my_string(label));
    h.set_freq(f);
    return h;
}

// Each call makes new allele objects, so two results are equal by name and different by pointer.
// By index, (0, 0) is A, (0, 1) is C, (1, 0) is G and (1, 1) is T.
TAlleleDB two_loci() {
    return allele_db(AlleleNames{{"A", "C"}, {"G", "T"}});
}

TEST(HaploDB, InsertMergesByAllelePointers) {
    const TAlleleDB alleles = two_loci();
    const TAlleleDB other = two_loci(); // same names, other alleles
    TPopHaploDB db;
    TPopHaplotype* first = db.insert(hapl(alleles, {"A", "G"}), 1.0);
    // The second insert finds the entry of the first and adds to it: one entry, frequency 1.0 +
    // 1.0 = 2.0, and the same pointer is returned.
    EXPECT_EQ(db.insert(hapl(alleles, {"A", "G"}), 1.0), first);
    EXPECT_EQ(db.nb_haplotypes(), 1);
    EXPECT_EQ(first->freq(), 2.0);
    // The text A G is the same, but the pointers come from the other database, so a second entry
    // is made. Merging by name would leave the count at 1.
    EXPECT_NE(db.insert(hapl(other, {"A", "G"}), 1.0), first);
    EXPECT_EQ(db.nb_haplotypes(), 2);
    EXPECT_EQ(db.find(hapl(alleles, {"C", "G"})), nullptr);
    EXPECT_EQ(db.find(hapl(alleles, {"A", "G"})), first);
}

TEST(HaploDB, OrderByAlleleNames) {
    const TAlleleDB alleles = two_loci();
    const TAlleleDB other = two_loci();
    const TPopHaplotype ag = hapl(alleles, {"A", "G"});
    const TPopHaplotype at = hapl(alleles, {"A", "T"});
    const TPopHaplotype cg = hapl(alleles, {"C", "G"});
    EXPECT_TRUE(ag < at);
    EXPECT_FALSE(at < ag);
    EXPECT_TRUE(at < cg); // the first locus decides
    const TPopHaplotype same_names = hapl(other, {"A", "G"});
    // Neither is less than the other, so the order sees a tie, while == compares the alleles
    // themselves and gives 0. A tie under < therefore does not mean the same haplotype, and a sort
    // that has to keep list order among ties must be stable.
    EXPECT_FALSE(ag < same_names);
    EXPECT_FALSE(same_names < ag);
    EXPECT_EQ(ag == same_names, 0);
}

TEST(HaploDB, ConvergenceComparesSummedChangeWithEps) {
    const TAlleleDB alleles = two_loci();
    // The quarters and halves are exact in binary, so 0.25 + 0.25 equals eps exactly and the
    // second case tests the strict comparison without rounding noise.
    const struct {
        double move1;
        double move2;
        double eps;
        int converged;
    } cases[] = {
        {0.0004, 0.0005, 0.001, 1}, // 0.0009 < 0.001
        {0.25, 0.25, 0.5, 0},       // equal to eps: not converged
        {0.5, 0.25, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eps);
        TPopHaploDB db;
        db.insert(hapl(alleles, {"A", "G"}), 0.5);
        db.insert(hapl(alleles, {"C", "T"}), 0.5);
        // The two changes have opposite signs. In the second case a signed sum would give 0.25 -
        // 0.25 = 0 and pass as converged; the sum of absolute changes is 0.5, which is not below
        // eps.
        db[0]->set_old_freq(0.5 - c.move1);
        db[1]->set_old_freq(0.5 + c.move2);
        EXPECT_EQ(db.convergence(c.eps), c.converged);
        // The call also copies the current frequencies to the old ones, converged or not, so the
        // next iteration measures its change from this step. Calling it twice in a row without an
        // update would compare equal values.
        EXPECT_EQ(db[0]->old_freq(), db[0]->freq());
        EXPECT_EQ(db[1]->old_freq(), db[1]->freq());
    }
}

TEST(HaploDB, SelectHaplotypeByCumulativeFrequency) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"A", "G"}), 0.2);
    db.insert(hapl(alleles, {"A", "T"}), 0.3);
    db.insert(hapl(alleles, {"C", "G"}), 0.5);
    // The cumulative sums are 0.2, 0.5 and 1.0, and the entry chosen is the first whose sum
    // exceeds u. Hence u = 0.2 already belongs to index 1, and u = 1.0 is exceeded by no sum and
    // gives a null pointer, which callers have to handle.
    const struct {
        double u;
        int index; // -1: none
    } cases[] = {{0.0, 0}, {0.19, 0}, {0.2, 1}, {0.49, 1}, {0.99, 2}, {1.0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.u);
        EXPECT_EQ(db.select_haplotype(c.u), c.index < 0 ? nullptr : db[c.index]);
    }
}

TEST(HaploDB, RandomStartingFrequencies) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB blanks;
    for (const char* a : {"A", "C"}) {
        for (const char* b : {"G", "T"}) {
            // insert returns the stored entry, so the mark is put on the object in the list and
            // not on the temporary that was passed in.
            blanks.insert(hapl(alleles, {a, b}), 0.0)->set_blank(1);
        }
    }
    // Four marked entries get equal weights, 1 / 4 = 0.25 each, whatever the factor 10. The return
    // value is the smallest frequency assigned.
    EXPECT_DOUBLE_EQ(blanks.assign_rand_init_freq(10), 0.25);
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(blanks[k]->freq(), 0.25);
        EXPECT_DOUBLE_EQ(blanks[k]->old_freq(), 0.25);
    }

    TPopHaploDB none;
    // An empty list has no smallest frequency; the result is a huge positive number and not 0, so
    // a caller taking a minimum over it is not misled.
    EXPECT_EQ(none.assign_rand_init_freq(10), 3.4028234663852886e38);

    // Unmarked haplotypes start at 1 + k u, normalised.
    TPopHaploDB mixed;
    mixed.insert(hapl(alleles, {"A", "G"}), 0.0)->set_blank(1);
    mixed.insert(hapl(alleles, {"C", "T"}), 0.0);
    // The value u that the call will draw is read in advance: seed with -55, drop one value, draw
    // u, then seed with -55 again so that assign_rand_init_freq meets the same u. It works because
    // the generator's state lives in ran3 and not in the variable passed, which is why u can be
    // drawn through cell.
    long seed = -55;
    (void)ran3(&seed);
    long cell = 1;
    const double u = ran3(&cell);
    seed = -55;
    (void)ran3(&seed);
    const double smallest = mixed.assign_rand_init_freq(3);
    // The marked entry weighs 1 and the unmarked one 1 + 3u. With u = 0.5 the total is 3.5 and the
    // frequencies are 1 / 3.5 = 0.286 and 2.5 / 3.5 = 0.714; as u is not negative, the marked one
    // is the smallest.
    const double total = 1.0 + (1.0 + 3.0 * u);
    EXPECT_DOUBLE_EQ(mixed[0]->freq(), 1.0 / total);
    EXPECT_DOUBLE_EQ(mixed[1]->freq(), (1.0 + 3.0 * u) / total);
    EXPECT_DOUBLE_EQ(smallest, 1.0 / total);
}

TEST(HaploDB, CleanKeepsTheThresholdItself) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"A", "G"}), 0.01);
    db.insert(hapl(alleles, {"A", "T"}), 0.0099);
    db.insert(hapl(alleles, {"C", "G"}), 0.5);
    double threshold = 0.01;
    db.cleanDB(threshold);
    // Only 0.0099 lies below 0.01. The survivors keep their order and close the gap, so C-G moves
    // from index 2 to index 1 and indexes taken before the call no longer hold.
    ASSERT_EQ(db.nb_haplotypes(), 2);
    EXPECT_EQ(db[0]->freq(), 0.01);
    EXPECT_EQ(db[1]->freq(), 0.5);
}

TEST(HaploDB, BootstrapStandardDeviation) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"A", "G"}), 0.3);
    db.insert(hapl(alleles, {"C", "T"}), 0.001); // at or below x: not accumulated
    for (double f : {0.2, 0.4}) {
        TPopHaploDB replicate;
        // The replicate lists its haplotypes in the reverse order of db, so adding up by position
        // would give A-G the 0.5 of C-T. The sums have to be matched by haplotype.
        replicate.insert(hapl(alleles, {"C", "T"}), 0.5);
        replicate.insert(hapl(alleles, {"A", "G"}), f);
        db.sums_hapl_frequencies(replicate, 0.001);
    }
    EXPECT_NEAR(db[0]->sum_freq(), 0.6, 1e-15);
    // What counts against x is the frequency in db, 0.001, and not the 0.5 that C-T has in both
    // replicates.
    EXPECT_EQ(db[1]->sum_freq(), 0.0);
    // Until calc_sd converts it, sd() holds the sum of squares 0.04 + 0.16 = 0.2. With one
    // replicate the divisor n - 1 would be 0, so the value is left alone.
    db.calc_sd(1);
    EXPECT_NEAR(db[0]->sd(), 0.2, 1e-15); // unchanged: still the sum of squares
    // The conversion overwrites the sum of squares in place, so all replicates must have been
    // added before it.
    db.calc_sd(2);
    // v = ((0.04 + 0.16) - 0.36 / 2) / 1 = 0.02
    EXPECT_NEAR(db[0]->sd(), std::sqrt(0.02), 1e-12);
    EXPECT_EQ(db[1]->sd(), 0.0);
}

TEST(HaploDB, InbreedingSumAndLinkageEquilibrium) {
    TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    // Two homozygotes are recorded for A-G and none for C-T, so only the first entry contributes
    // to the sum. Its expected share is p + (1 - p)f = 0.5 + 0.5 * 0.1 = 0.55.
    db.insert(hapl(alleles, {"A", "G"}), 0.5)->set_homo_freq(2);
    db.insert(hapl(alleles, {"C", "T"}), 0.5);
    // 2 / (0.5 + 0.5 * 0.1)
    EXPECT_NEAR(db.sum_homoz_inbreeding(0.1), 2.0 / 0.55, 1e-12);
    db.reset_homo_count();
    EXPECT_EQ(db.sum_homoz_inbreeding(0.1), 0.0);

    // The haplotypes point at these allele objects, so the expected frequencies reach db although
    // nothing is passed to the call. This is also why alleles is not const here.
    alleles(0, 0)->set_exp_freq(0.6); // A
    alleles(0, 1)->set_exp_freq(0.4); // C
    alleles(1, 0)->set_exp_freq(0.7); // G
    alleles(1, 1)->set_exp_freq(0.3); // T
    db.comp_link_equil_hapl_freq();
    // Products over the loci: A-G gets 0.6 * 0.7 = 0.42 and C-T gets 0.4 * 0.3 = 0.12. They
    // replace the 0.5 set before and are not scaled to sum to 1 over the listed haplotypes.
    EXPECT_NEAR(db[0]->freq(), 0.42, 1e-15);
    EXPECT_NEAR(db[1]->freq(), 0.12, 1e-15);
}

TEST(HaploDB, DisequilibriumOfCompleteAssociation) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"A", "G"}), 0.5);
    db.insert(hapl(alleles, {"C", "T"}), 0.5);
    EXPECT_EQ(db.update_lk_equil(), 1);
    // p(A) = p(G) = 0.5: D = 0.5 - 0.25, Dmax = min(0.5 * 0.5, 0.5 * 0.5).
    EXPECT_NEAR(db[0]->lk_deseq(), 0.25, 1e-15);
    // The standardised value is D / Dmax = 0.25 / 0.25 = 1, the upper end, since A occurs only
    // with G and C only with T.
    EXPECT_NEAR(db[0]->st_deseq(), 1.0, 1e-15);
}

TEST(HaploDB, RedundancyExplosionPermutationAndLikelihood) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"A", "G"}), 3.0);
    db.insert(hapl(alleles, {"C", "T"}), 4.0);
    // Add appends without looking for an equal entry, where insert would have merged at once. That
    // is how the duplicate gets into the list for check_redundancy to fold.
    db.Add(new TPopHaplotype(hapl(alleles, {"A", "G"}, "dup", 2.0)));
    db.check_redundancy();
    ASSERT_EQ(db.nb_haplotypes(), 2);
    // The first of the equal entries stays and takes the sum, 3.0 + 2.0 = 5.0; the later one is
    // removed.
    EXPECT_EQ(db[0]->freq(), 5.0);

    // The value is a sum of log factorials of the counts, ln 5! + ln 4!, so it relies on the
    // frequencies being absolute counts.
    EXPECT_NEAR(db.calc_hapl_lk_dis(), std::log(120.0) + std::log(24.0), 1e-9);

    CapturedLog log;
    // A count of 1.5 is not a whole number of copies, which is what triggers the report. The entry
    // is still kept, so the report does not stop the expansion.
    db.Add(new TPopHaplotype(hapl(alleles, {"C", "G"}, "odd", 1.5)));
    db.explode_base();
    EXPECT_EQ(log.count("\"TPopHaploDB::explode_base()\" : haplotype frequencies are not "
                        "absolute frequencies"),
              1);
    ASSERT_EQ(db.nb_haplotypes(), 5 + 4 + 1); // 1.5 + 0.1 truncates to 1: kept as is
    EXPECT_EQ(db[0]->freq(), 1.0);
    // The originals keep indexes 0 to 2, and the 4 + 3 extra copies follow behind them. The
    // fractional entry keeps its 1.5, while the split ones hold 1.0 each.
    EXPECT_EQ(db[2]->freq(), 1.5);

    long seed = -8;
    (void)ran3(&seed);
    int loci = 2;
    db.permute(&loci);
    int a_count = 0;
    int g_count = 0;
    for (int k = 0; k < db.nb_haplotypes(); ++k) {
        // Permuting moves alleles between haplotypes within a locus, so the combinations may
        // change but the number of each allele at a locus may not. Comparing pointers is enough,
        // since the copies share the allele objects.
        a_count += (*db[k])[0] == alleles(0, 0) ? 1 : 0;
        g_count += (*db[k])[1] == alleles(1, 0) ? 1 : 0;
    }
    EXPECT_EQ(a_count, 5); // the five A-G copies
    EXPECT_EQ(g_count, 6); // the five A-G copies and the C-G
}

TEST(HaploDB, RestrictedAndSubHaplotypes) {
    TAlleleDB alleles = two_loci();
    (void)alleles.InsertAllPos(2, my_string("x"), 0.0);
    TPopHaplotype full = hapl(alleles, {"C", "T", "x"}, "full", 0.25);
    full.set_sd(0.5);
    full.set_lk_deseq(0.1);
    // The first element is the number of loci and the rest are their indexes, in the order wanted:
    // two loci, first locus 2, then locus 0. The result therefore reads x C and not C x.
    const int loci[] = {2, 2, 0};
    TPopHaplotype restricted;
    restricted.copy_restricted_hapl(loci, full);
    ASSERT_EQ(restricted.nb_loci(), 2);
    EXPECT_EQ(restricted[0], alleles(2, 0));
    EXPECT_EQ(restricted[1], alleles(0, 1));
    EXPECT_TRUE(restricted.name() == "full");
    EXPECT_EQ(restricted.sd(), 0.5);
    // The name and the standard deviation come along from the full haplotype, but its
    // disequilibrium of 0.1 does not and reads 0.
    EXPECT_EQ(restricted.lk_deseq(), 0.0);

    // Here the array is a flag per locus, without a leading count: locus 0 is dropped and loci 1
    // and 2 are kept in their order. Mixing up the two array forms would select other loci.
    const int flags[] = {0, 1, 1};
    TPopHaplotype sub;
    sub.build_sub_haplotype(flags, full);
    ASSERT_EQ(sub.nb_loci(), 2);
    EXPECT_EQ(sub[0], alleles(1, 1));
    // The call also writes to the shared alleles: each one kept records its locus index in the
    // full haplotype, 1 and 2, not its place in the shortened one, 0 and 1.
    EXPECT_EQ(alleles(1, 1)->temp_locus_position(), 1);
    EXPECT_EQ(alleles(2, 0)->temp_locus_position(), 2);

    TPopHaplotype sampled;
    // The number given becomes the name, and the return value is the number of loci. Printing puts
    // a space after each allele name, the last one included.
    EXPECT_EQ(sampled.build_sampled_haplo(7, alleles(0, 0), alleles(1, 1)), 2);
    std::ostringstream out;
    out << sampled;
    EXPECT_EQ(out.str(), "A T ");
    EXPECT_TRUE(sampled.name() == "7");
}

TEST(HaploDB, CopyOfDatabaseWithReference) {
    TAlleleDB with_mono = two_loci();
    (void)with_mono.InsertAllPos(2, my_string("x"), 0.0);
    TPopHaploDB db;
    db.insert(hapl(with_mono, {"A", "G", "x"}), 0.5);
    // Locus 2 has the single allele x, so its flag is 0 and the entry shrinks to A-G, while the
    // reference haplotype keeps all 3 loci.
    db.compact(&with_mono, '?');
    const TPopHaploDB copy(db);
    ASSERT_TRUE(copy.has_pol_flags());
    EXPECT_EQ(copy.nb_pol_flags(), 3);
    EXPECT_EQ(copy.pol_flag(2), 0);
    // The copy has its own entry objects, yet they compare equal because both sets point at the
    // alleles of with_mono.
    EXPECT_NE(copy[0], db[0]);
    EXPECT_EQ(*copy[0] == *db[0], 1);
    EXPECT_EQ(copy.reference_haplotype()->nb_loci(), 3);

    // Without an allele database the reference is filled with UNDEF alleles. The copy gets
    // separate ones, so neither list depends on allele objects held by the other.
    TPopHaploDB placeholder;
    const int n = 3;
    placeholder.init_ref_hapl(&n);
    const TPopHaploDB copied_placeholder(placeholder);
    EXPECT_EQ(copied_placeholder.reference_haplotype()->nb_loci(), 3);
    EXPECT_TRUE((*copied_placeholder.reference_haplotype())[2]->name() == "UNDEF");
    EXPECT_NE((*copied_placeholder.reference_haplotype())[2],
              (*placeholder.reference_haplotype())[2]);
}

TEST(HaploDB, ReferenceHaplotypeSkipsTheBlankSymbol) {
    TAlleleDB alleles;
    for (const char* a : {"?", "A"}) {
        (void)alleles.InsertAllPos(0, my_string(a), 0.0);
    }
    (void)alleles.InsertAllPos(1, my_string("x"), 0.0);
    TPopHaploDB db;
    TPopHaplotype h;
    // The only entry carries the blank at locus 0, so the A expected in the reference comes from
    // the allele database and not from the list.
    h.add_allele(alleles(0, 0));
    h.add_allele(alleles(1, 0));
    db.insert(h, 1.0);
    db.build_reference_haplotype(&alleles, '?');
    ASSERT_NE(db.reference_haplotype(), nullptr);
    EXPECT_EQ((*db.reference_haplotype())[0], alleles(0, 1)); // A, not the blank
    EXPECT_EQ((*db.reference_haplotype())[1], alleles(1, 0));
    // Locus 0 counts as polymorphic although only one of its two alleles, ? and A, is not the
    // blank. Locus 1 has one allele and gets 0.
    EXPECT_EQ(db.pol_flag(0), 1);
    EXPECT_EQ(db.pol_flag(1), 0);

    TAlleleDB mono;
    (void)mono.InsertAllPos(0, my_string("A"), 0.0);
    TPopHaploDB untouched;
    untouched.insert(h, 1.0);
    untouched.build_reference_haplotype(&mono, '?');
    // With one locus of one allele no reference is built and no flags are set, so code that uses
    // either has to test for it first.
    EXPECT_EQ(untouched.reference_haplotype(), nullptr);
    EXPECT_FALSE(untouched.has_pol_flags());
}

TEST(HaploDB, FrequencyTable) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"C", "G"}, "hap2"), 0.35)->set_sd(0.02);
    db.insert(hapl(alleles, {"A", "T"}, "hap1"), 0.6)->set_sd(0.01);
    // The frequency equals the limit of 0.05 and the row is left out: print lists what is above
    // its limit, whereas cleanDB keeps an entry that equals its threshold.
    db.insert(hapl(alleles, {"A", "G"}, "hap3"), 0.05);
    std::ostringstream out;
    db.print(out, 0, 0.05, true);
    // The rows follow the order of the allele names: A-G, A-T, C-G; A-G is
    // not above the threshold and is not listed.
    const std::string expected = "\n------------------------------------------\n"
                                 "Maximum-likelihood haplotype frequencies :\n"
                                 "------------------------------------------\n\n"
                                 "Total number of possible haplotypes      :              3\n"
                                 "Minimum frequency to reach for output    :         0.0500\n\n"
                                 "---------------------------------------\n"
                                 "    #   Haplotype     Freq.      s.d.\n"
                                 "---------------------------------------\n\n"
                                 "    1        hap1  0.600000    0.010000\tA T \n"
                                 "    2        hap2  0.350000    0.020000\tC G \n"
                                 "---------------------------------------\n\n"
                                 "Sum of all 3 haplotype frequencies : 1.000000\n\n"
                                 "Sum of 2 listed frequencies : 0.950000\n\n";
    EXPECT_EQ(out.str(), expected);
    // Printing numbers the listed rows from 1 and stores the number in each entry without
    // reordering the list: hap1 is at index 1 and gets 1. The unlisted hap3 gets -1.
    EXPECT_EQ(db[1]->ID(), 1);
    EXPECT_EQ(db[0]->ID(), 2);
    EXPECT_EQ(db[2]->ID(), -1);
}

TEST(HaploDB, FrequencyTableOfCompactedHaplotypes) {
    TAlleleDB alleles;
    for (const char* a : {"A", "C"}) {
        (void)alleles.InsertAllPos(0, my_string(a), 0.0);
    }
    (void)alleles.InsertAllPos(1, my_string("X"), 0.0);
    for (const char* a : {"G", "T"}) {
        (void)alleles.InsertAllPos(2, my_string(a), 0.0);
    }
    TPopHaploDB db;
    db.insert(hapl(alleles, {"C", "X", "T"}, "hapC"), 0.3);
    db.insert(hapl(alleles, {"A", "X", "G"}, "hapA"), 0.7);
    db.compact(&alleles, '?');
    ASSERT_EQ(db[0]->nb_loci(), 2); // the monomorphic locus is dropped
    std::ostringstream out;
    // No bootstrap: no s.d. title, and blank cells that keep the
    // haplotypes in their column.
    db.print(out, 1, 0.00001, false);
    const std::string expected = "\n------------------------------------------\n"
                                 "Maximum-likelihood haplotype frequencies :\n"
                                 "------------------------------------------\n\n"
                                 "Total number of possible haplotypes      :              2\n"
                                 "Minimum frequency to reach for output    :       1.00e-05\n\n"
                                 "---------------------------------------\n"
                                 "    #   Haplotype     Freq.\n"
                                 "---------------------------------------\n\n"
                                 "    1        hapA\t  0.700000          \tA X G \n"
                                 "    2        hapC\t  0.300000          \tC X T \n"
                                 "---------------------------------------\n\n"
                                 "Sum of all 2 haplotype frequencies : 1.000000\n\n"
                                 "Sum of 2 listed frequencies : 1.000000\n\n";
    // The entries now hold two loci, yet the rows read A X G and C X T: the dropped locus is
    // filled in from the reference haplotype. The small limit is printed as 1.00e-05, where 0.05
    // was printed as 0.0500.
    EXPECT_EQ(out.str(), expected);
}

TEST(HaploDB, LookupFollowsEveryChangeOfTheList) {
    const TAlleleDB alleles = two_loci();
    TPopHaploDB db;
    TPopHaplotype* ag = db.insert(hapl(alleles, {"A", "G"}), 1.0);
    TPopHaplotype* ct = db.insert(hapl(alleles, {"C", "T"}), 1.0);
    ASSERT_EQ(db.find(hapl(alleles, {"A", "G"})), ag);

    // An entry changed through the list: found by its new alleles only.
    db[0]->PutAt(alleles(1, my_string("T")), 1);
    // A lookup that still used the alleles recorded at insertion would return the entry for A-G
    // here and miss it for A-T.
    EXPECT_EQ(db.find(hapl(alleles, {"A", "G"})), nullptr);
    EXPECT_EQ(db.find(hapl(alleles, {"A", "T"})), ag);

    // Equal entries appended directly: the first in list order is found,
    // and insert adds to it; once it is removed, the next one.
    db.Add(new TPopHaplotype(hapl(alleles, {"C", "T"})));
    // Two C-T entries now exist, at indexes 1 and 2. The insert goes to index 1: 1.0 + 2.0 = 3.0.
    EXPECT_EQ(db.insert(hapl(alleles, {"C", "T"}), 2.0), ct);
    EXPECT_EQ(ct->freq(), 3.0);
    (void)db.Destroy(1);
    // The entry behind ct has just been removed, so ct must not be used from here on. The appended
    // duplicate has moved from index 2 to index 1.
    TPopHaplotype* second = db.find(hapl(alleles, {"C", "T"}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, db[1]);

    // Removal by the threshold, emptying, copying.
    double threshold = 0.5;
    // Now 0.1 lies below the threshold of 0.5, so cleanDB removes the last C-T; the entry with
    // frequency 1.0 stays.
    db[1]->set_freq(0.1);
    db.cleanDB(threshold);
    EXPECT_EQ(db.find(hapl(alleles, {"C", "T"})), nullptr);
    TPopHaploDB copy;
    copy = db;
    // The copy must return its own entry. A lookup structure taken over from db would still lead
    // to the entries of db.
    EXPECT_EQ(copy.find(hapl(alleles, {"A", "T"})), copy[0]);
    db.flush_haplotypes();
    EXPECT_EQ(db.find(hapl(alleles, {"A", "T"})), nullptr);
    const TPopHaplotype* again = db.insert(hapl(alleles, {"A", "T"}), 1.0);
    ASSERT_EQ(db.nb_haplotypes(), 1);
    EXPECT_EQ(again, db[0]);
}

TEST(HaploDB, LookupAfterCompaction) {
    TAlleleDB alleles;
    for (const char* a : {"A", "C"}) {
        (void)alleles.InsertAllPos(0, my_string(a), 0.0);
    }
    (void)alleles.InsertAllPos(1, my_string("X"), 0.0);
    TPopHaploDB db;
    (void)db.insert(hapl(alleles, {"C", "X"}), 1.0);
    (void)db.insert(hapl(alleles, {"A", "X"}), 1.0);
    db.compact(&alleles, '?');
    // Compaction changes the entries in place: C-X became C and A-X became A. The probe must have
    // the shortened form, and one of full length no longer matches.
    TPopHaplotype shortened;
    shortened.add_allele(alleles(0, my_string("A")));
    EXPECT_EQ(db.find(shortened), db[1]);
    EXPECT_EQ(db.find(hapl(alleles, {"A", "X"})), nullptr);
}

TEST(HaploDB, FrequencyTableKeepsListOrderOfEqualNames) {
    // Haplotypes of equal allele names (from two allele databases) are
    // numbered in list order.
    const TAlleleDB alleles = two_loci();
    const TAlleleDB other = two_loci();
    TPopHaploDB db;
    db.insert(hapl(alleles, {"C", "G"}, "x"), 0.2);
    db.insert(hapl(other, {"A", "G"}, "y"), 0.3);
    db.insert(hapl(alleles, {"A", "G"}, "z"), 0.5);
    std::ostringstream out;
    db.print(out, 0, 0.0, true);
    // The entries y and z both read A G, so they take numbers 1 and 2 in list order, although z
    // has the higher frequency; C G comes last with 3.
    EXPECT_EQ(db[1]->ID(), 1);
    EXPECT_EQ(db[2]->ID(), 2);
    EXPECT_EQ(db[0]->ID(), 3);
}

TEST(HaploDB, AlleleOrderIsTheOrderOfTheNamesWithEqualNamesInListOrder) {
    // Names whose text order is not their order in the allele database, two
    // databases of the same names (alleles equal by name, different by
    // pointer), and enough loci of enough alleles for ranks of several words;
    // then the same with haplotypes of unequal lengths.
    const std::vector<const char*> names = {"b7", "a10", "a9", "c",  "a1", "b10",
                                            "b",  "a",   "z",  "a2", "c1", "aa"};
    // Twelve names need up to 4 bits a locus, so 5 loci come to at most 20 bits, while 40 loci may
    // take up to 160 and spread over several words.
    for (const int nb_loci : {5, 40}) {
        AlleleNames loci(static_cast<std::size_t>(nb_loci), names);
        const TAlleleDB one = allele_db(loci);
        const TAlleleDB two = allele_db(loci);
        // The fixed seed makes a failure repeatable with the same standard library. The generator
        // runs on through the four combinations below, so they do not all see the same draws.
        std::mt19937 gen(static_cast<unsigned>(nb_loci));
        std::uniform_int_distribution<int> pick(0, static_cast<int>(names.size()) - 1);
        std::uniform_int_distribution<int> coin(0, 1);
        for (const bool same_length : {true, false}) {
            for (const bool one_name_first : {false, true}) {
                TPopHaploDB db;
                for (int h = 0; h < 600; ++h) {
                    std::vector<const char*> chosen;
                    // Few names at the first loci, so that many haplotypes tie
                    // there; with `one_name_first` the first locus holds a single
                    // name, whose rank takes no bits.
                    for (int l = 0; l < nb_loci; ++l) {
                        // Taking pick modulo 2 leaves b7 and a10, so the first three loci have at
                        // most 2 * 2 * 2 = 8 combinations among 600 haplotypes and many orders are
                        // decided further on.
                        const int k = l == 0 && one_name_first ? 0
                                      : l < 3                  ? pick(gen) % 2
                                                               : pick(gen);
                        chosen.push_back(names[static_cast<std::size_t>(k)]);
                    }
                    // Every fifth haplotype loses its last locus, 120 of 600, so two lengths are
                    // mixed in one list.
                    if (!same_length && h % 5 == 0) {
                        chosen.pop_back();
                    }
                    const TAlleleDB& from = coin(gen) == 0 ? one : two;
                    TPopHaplotype* entry = new TPopHaplotype(haplotype_of(from, chosen));
                    db.Add(entry);
                }
                // The reference result is a stable sort of the entry pointers with the plain name
                // comparison. It must be stable, because entries from the two databases can tie
                // and are expected in list order.
                std::vector<TPopHaplotype*> expected(db.begin(), db.end());
                std::stable_sort(
                    expected.begin(), expected.end(),
                    [](const TPopHaplotype* a, const TPopHaplotype* b) { return *a < *b; });
                EXPECT_EQ(db.in_allele_order(), expected)
                    << nb_loci << " loci, " << (same_length ? "equal" : "unequal") << " lengths"
                    << (one_name_first ? ", one name at the first locus" : "");
            }
        }
    }
}

TEST(HaploDB, EveryHaplotypeIsFoundAfterTheIndexHasGrown) {
    // 6000 distinct haplotypes inserted one by one, then looked up, inserted
    // again (each adds to its entry), and found again after the list has
    // been touched (which frees the index).
    AlleleNames loci(3, std::vector<const char*>{});
    std::vector<std::string> texts;
    for (int a = 0; a < 20; ++a) {
        texts.push_back("x" + std::to_string(a));
    }
    // The loci store pointers into the strings, so this runs only after texts has its final size;
    // growing the vector afterwards could move the strings and leave the pointers dangling.
    for (auto& locus : loci) {
        for (const std::string& t : texts) {
            locus.push_back(t.c_str());
        }
    }
    const TAlleleDB alleles = allele_db(loci);
    std::vector<TPopHaplotype> all;
    for (int i = 0; i < 6000; ++i) {
        // The three indexes are the base-20 digits of i, so no two haplotypes agree. For i = 5999
        // they are 19, 19 and 14; the third locus uses only 15 of its 20 names.
        all.push_back(haplotype_of(alleles, {texts[static_cast<std::size_t>(i % 20)].c_str(),
                                             texts[static_cast<std::size_t>(i / 20 % 20)].c_str(),
                                             texts[static_cast<std::size_t>(i / 400)].c_str()}));
    }
    TPopHaploDB db;
    // The entry addresses are kept through all the inserts, so the test also requires that growth
    // of the list and its index does not move an entry.
    std::vector<TPopHaplotype*> entries;
    for (const TPopHaplotype& h : all) {
        entries.push_back(db.insert(h, 1.0));
    }
    ASSERT_EQ(db.nb_haplotypes(), 6000);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(db.find(all[i]), entries[i]);
        EXPECT_EQ(db.insert(all[i], 2.0), entries[i]);
    }
    db[0]->set_freq(0.5); // a non-const access: the index is built afresh
    for (std::size_t i = 0; i < all.size(); i += 7) {
        EXPECT_EQ(db.find(all[i]), entries[i]);
        // The value is 1.0 + 2.0 = 3.0 after two inserts, except for index 0, whose frequency was
        // overwritten with 0.5.
        EXPECT_EQ(entries[i]->freq(), i == 0 ? 0.5 : 3.0);
    }
}

} // namespace
