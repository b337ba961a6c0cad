/*
 * Checks how a phenotype, two observed haplotypes with a name and a count, is expanded into the
 * genotypes compatible with it. Most tests build a small allele database, enumerate genotypes into
 * a TPopHaploDB, then set haplotype frequencies there and compare the probabilities derived from
 * them. Genotypes point at entries of that haplotype database, so a frequency set on an entry is
 * seen through the genotypes using it, and the database has to outlive them. Enumeration comes
 * before frequencies are set, because it creates the entries and leaves its own counts in them.
 * The remaining tests cover comparison, copying, restriction to some loci, printed layouts and
 * reading from a stream.
 */
#include "datamodel/pheno.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"

namespace {

// An allele database whose loci hold the given names in order; with
// with_blank the blank allele "0" stands first at every locus, as the sample
// code puts it.
TAlleleDB make_alleles(const AlleleNames& loci, bool with_blank) {
    TAlleleDB db = allele_db(loci, with_blank);
    // The flag is set only when blanks were put in, so that it agrees with the contents of the
    // database.
    if (with_blank) {
        db.blanks_made = 1;
    }
    return db;
}

// A pseudo-haplotype: the allele of the given name at each locus.
TPopHaplotype copy_of(const TAlleleDB& db, const std::vector<const char*>& names) {
    return haplotype_of(db, names);
}

TPhenotype phenotype(const TAlleleDB& db, const std::vector<const char*>& first,
                     const std::vector<const char*>& second, const char* name = "ind",
                     double count = 1.0) {
    return phenotype_of(db, first, second, name, count);
}

// Each allele is printed with a space after it, which is why the expected texts end in a blank, as
// in "A B ".
std::string text_of(const TPopHaplotype* h) {
    std::ostringstream out;
    out << *h;
    return out.str();
}

// The genotypes of p as "first/second" texts, in list order.
std::vector<std::string> genotype_texts(TPhenotype& p) {
    std::vector<std::string> texts;
    // nextGen() takes no position, so the walk is kept in the phenotype itself: two walks over the
    // same phenotype must not be nested. This is also why p is not const.
    for (TGenotype* g = p.getIterator(); g != nullptr; g = p.nextGen()) {
        texts.push_back(text_of(g->first()) + "/" + text_of(g->second()));
    }
    return texts;
}

TEST(Phenotype, HomozygoteHasOneGenotypeOfOneEntry) {
    const TAlleleDB alleles = make_alleles({{"A"}, {"B"}}, false);
    TPhenotype p = phenotype(alleles, {"A", "B"}, {"A", "B"});
    TPopHaploDB db;
    // The third argument is the recessive flag: 0 takes the alleles as observed, 1 lets a
    // homozygous locus hide the blank allele. alleles is declared const here, so the call must not
    // write to it through the cast pointer.
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    ASSERT_EQ(p.genot_real_count(), 1);
    EXPECT_EQ(p.is_homozygote(), 1);
    // Pointers are compared, not contents: both members are the one entry in db, so a single
    // set_freq() below changes both.
    EXPECT_EQ(p.getIterator()->first(), p.getIterator()->second());
    ASSERT_EQ(db.nb_haplotypes(), 1);
    EXPECT_EQ(db[0]->freq(), 2.0); // both gene copies counted

    db[0]->set_freq(0.3);
    // Genotype frequencies are not refreshed by set_freq(); this call recomputes them from the
    // entries. A homozygote gets p² without the factor two, 0.3 · 0.3 = 0.09, and as the only
    // genotype it has the weight 0.09 / 0.09 = 1.
    p.update_gen_prob();
    EXPECT_NEAR(p.getIterator()->freq(), 0.09, 1e-15);
    EXPECT_NEAR(p.phen_proba(), 0.09, 1e-15);
    EXPECT_EQ(p.getIterator()->weight(), 1.0);
}

TEST(Phenotype, OneHeterozygousLocus) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}, {"B"}}, false);
    TPhenotype p = phenotype(alleles, {"A", "B"}, {"a", "B"});
    TPopHaploDB db;
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    ASSERT_EQ(p.genot_real_count(), 1);
    EXPECT_EQ(p.is_homozygote(), 0);
    // find() looks an entry up by its alleles and returns the one the genotype points at, so the
    // order of insertion does not matter here.
    db.find(copy_of(alleles, {"A", "B"}))->set_freq(0.6);
    db.find(copy_of(alleles, {"a", "B"}))->set_freq(0.4);
    p.update_gen_prob();
    EXPECT_NEAR(p.phen_proba(), 2.0 * 0.6 * 0.4, 1e-15);
}

TEST(Phenotype, PhasesOfTwoHeterozygousLociAmongThree) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}, {"B"}, {"C", "c"}}, false);
    TPhenotype p = phenotype(alleles, {"A", "B", "C"}, {"a", "B", "c"});
    TPopHaploDB db;
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    // Homozygous loci add no phases: h heterozygous loci give 2^(h-1) genotypes, here 2 for h = 2.
    // Exchanging both loci together would only swap the two haplotypes.
    const std::vector<std::string> expected = {"A B C /a B c ", "A B c /a B C "};
    EXPECT_EQ(genotype_texts(p), expected);
    ASSERT_EQ(db.nb_haplotypes(), 4);
    // The second haplotype of a genotype enters the database before the first, so the order
    // differs from the one in the genotype texts.
    const char* order[] = {"a B c ", "A B C ", "a B C ", "A B c "};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(text_of(db[k]), order[k]);
        // The counts come from the enumeration itself: four different haplotypes, each met once.
        EXPECT_EQ(db[k]->freq(), 1.0);
    }
}

TEST(Phenotype, PhasesOfThreeHeterozygousLoci) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}, {"C", "c"}}, false);
    TPhenotype p = phenotype(alleles, {"A", "B", "C"}, {"a", "b", "c"});
    TPopHaploDB db;
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    // The first locus keeps its phase; the second heterozygous locus varies fastest.
    const std::vector<std::string> expected = {"A B C /a b c ", "A b C /a B c ", "A B c /a b C ",
                                               "A b c /a B C "};
    EXPECT_EQ(genotype_texts(p), expected);
    EXPECT_EQ(p.no_polym_loci(), 3);
    // Four genotypes with two different haplotypes each, none shared: 4 · 2 = 8 entries.
    EXPECT_EQ(db.nb_haplotypes(), 8);
}

TEST(Phenotype, RecessiveHomozygoteMayHideTheBlankAllele) {
    TAlleleDB alleles = make_alleles({{"A"}}, true);
    TPhenotype p = phenotype(alleles, {"A"}, {"A"});
    TPopHaploDB db;
    p.build_genotypes(db, &alleles, 1, false);
    const std::vector<std::string> expected = {"A /A ", "A /0 "};
    ASSERT_EQ(genotype_texts(p), expected);
    // The two observed alleles are equal, yet the answer is 0: with a possible hidden blank the
    // phenotype is not certain to be a homozygote.
    EXPECT_EQ(p.is_homozygote(), 0);
    TGenotype* hidden = p.genotype(1);
    EXPECT_EQ(hidden->second()->has_blank(), 1);
    EXPECT_EQ(hidden->first()->has_blank(), 0);

    // A paired with itself has probability p², A with the blank 2pq.
    hidden->first()->set_freq(0.6);
    hidden->second()->set_freq(0.4);
    // Both members of genotype 0 are the same entry as hidden->first(), so 0.6 serves both
    // genotypes: 0.6² = 0.36 and 2 · 0.6 · 0.4 = 0.48. The phenotype probability is their sum,
    // 0.84, and a weight is the genotype's share of that sum.
    p.update_gen_prob();
    EXPECT_NEAR(p.genotype(0)->freq(), 0.36, 1e-15);
    EXPECT_NEAR(p.genotype(1)->freq(), 0.48, 1e-15);
    EXPECT_NEAR(p.phen_proba(), 0.84, 1e-15);
    EXPECT_NEAR(p.genotype(0)->weight(), 0.36 / 0.84, 1e-15);

    // Blank observed at a locus: nothing else can hide, one genotype.
    TPhenotype blank = phenotype(alleles, {"0"}, {"0"});
    TPopHaploDB db2;
    blank.build_genotypes(db2, &alleles, 1, false);
    EXPECT_EQ(blank.genot_real_count(), 1);
}

TEST(Phenotype, RecessiveWithAHeterozygousLocus) {
    // Locus 0 is homozygous in the phenotype and may hide a blank, locus 1 is heterozygous and may
    // change phase: two choices at each, so four steps.
    TAlleleDB alleles = make_alleles({{"A"}, {"B", "C"}}, true);
    TPhenotype p = phenotype(alleles, {"A", "B"}, {"A", "C"});
    TPopHaploDB db;
    p.build_genotypes(db, &alleles, 1, false);
    // Steps: as stored; blank hidden at locus 0; exchange at locus 1 (the
    // same genotype again); both.
    const std::vector<std::string> expected = {"A B /A C ", "A B /0 C ", "A C /0 B "};
    // The third step yields A C / A B, which equals the first genotype and is not listed again. A
    // B is met in steps one, two and three, which gives the count of 3 below.
    EXPECT_EQ(genotype_texts(p), expected);
    // Every enumerated haplotype is counted, the duplicate's included.
    EXPECT_EQ(db.find(copy_of(alleles, {"A", "B"}))->freq(), 3.0);
}

TEST(Phenotype, TooManyHeterozygousLociAreRefused) {
    // 2^(h-1) phases for h = 32 does not fit the count; 33 neither.
    for (int h : {32, 33}) {
        SCOPED_TRACE(h);
        // Every locus has the alleles A and a, and the phenotype below takes one of each, so all h
        // loci are heterozygous. For h = 32 that makes 2^31 = 2147483648 phases, one more than a
        // 32-bit signed int can hold.
        std::vector<std::vector<const char*>> loci(h, {"A", "a"});
        const TAlleleDB alleles = make_alleles(loci, false);
        const std::vector<const char*> first(h, "A");
        const std::vector<const char*> second(h, "a");
        TPhenotype p = phenotype(alleles, first, second);
        TPopHaploDB db;
        // The log has to exist before the call to catch its report, and a new one per pass keeps
        // the expected count at 1.
        CapturedLog log;
        p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
        EXPECT_EQ(log.count("\"TPhenotype::build_genotypes()\" : too many heterozygous loci"), 1);
        EXPECT_EQ(p.genot_real_count(), 0);
        // A refusal comes before anything is stored: neither the genotype list nor the haplotype
        // database has been touched.
        EXPECT_EQ(db.nb_haplotypes(), 0);
        EXPECT_EQ(p.genot_exp_count(), 0);
    }
}

TEST(Phenotype, RecessiveEnumerationTooLargeIsRefused) {
    // 31 loci with a homozygous one: 2^31 recessive patterns.
    std::vector<std::vector<const char*>> loci(31, {"A", "a"});
    TAlleleDB alleles = make_alleles(loci, true);
    std::vector<const char*> first(31, "A");
    std::vector<const char*> second(31, "a");
    // One homozygous locus is what makes the case too large. The 30 heterozygous loci alone would
    // give 2^29 phases, but in a recessive enumeration the homozygous locus and the first
    // heterozygous one also take part, so all 31 loci contribute a factor of two.
    second[0] = "A";
    TPhenotype p = phenotype(alleles, first, second);
    TPopHaploDB db;
    CapturedLog log;
    p.build_genotypes(db, &alleles, 1, false);
    EXPECT_EQ(log.count("too many heterozygous loci"), 1);
    EXPECT_EQ(p.genot_real_count(), 0);
}

TEST(Phenotype, TenHeterozygousLociGiveAllPhases) {
    std::vector<std::vector<const char*>> loci(10, {"A", "a"});
    const TAlleleDB alleles = make_alleles(loci, false);
    TPhenotype p =
        phenotype(alleles, std::vector<const char*>(10, "A"), std::vector<const char*>(10, "a"));
    TPopHaploDB db;
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    // 2^9 = 512 phases for ten heterozygous loci. Their haplotypes are all different, so the
    // database holds 2 · 512 = 1024, every combination of the two alleles over ten loci.
    EXPECT_EQ(p.genot_real_count(), 512);
    EXPECT_EQ(db.nb_haplotypes(), 1024);
    // A second enumeration into the same list meets only genotypes it holds:
    // the list stays as it was, while every haplotype met counts again.
    const std::vector<std::string> first = genotype_texts(p);
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    EXPECT_EQ(genotype_texts(p), first);
    EXPECT_EQ(db.nb_haplotypes(), 1024);
    // The first enumeration left a count of 1 here and the second added another.
    EXPECT_EQ(db[0]->freq(), 2.0);
}

TEST(Phenotype, CompatibleGenotypesPassTheReference) {
    // ABC/abc has four phases; restricted to loci 0 and 1, a phase is kept
    // when both its sub-haplotypes are in the reference above the threshold.
    TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}, {"C", "c"}}, false);
    TPhenotype p = phenotype(alleles, {"A", "B", "C"}, {"a", "b", "c"});
    TPopHaploDB reference;
    (void)reference.insert(copy_of(alleles, {"A", "B"}), 0.6);
    (void)reference.insert(copy_of(alleles, {"a", "b"}), 0.4);
    (void)reference.insert(copy_of(alleles, {"A", "b"}), 0.0); // not above 0
    // One flag per locus, 1 for a locus that takes part in the comparison. The reference
    // haplotypes must hold just the flagged loci, in the same order.
    int loci[] = {1, 1, 0};
    TPopHaploDB db;
    p.build_compatible_genotypes(reference, loci, db, &alleles, 0, 0.0);
    // A b C / a B c and A b c / a B C are dropped: A b has frequency 0.0 and a B is absent from
    // the reference. The two phases left differ only at locus 2, which is not compared.
    const std::vector<std::string> expected = {"A B C /a b c ", "A B c /a b C "};
    EXPECT_EQ(genotype_texts(p), expected);
    EXPECT_EQ(p.is_homozygote(), 0);
    EXPECT_EQ(p.no_polym_loci(), 3);
    // Only haplotypes of the phases kept are inserted; the dropped ones leave no entries.
    ASSERT_EQ(db.nb_haplotypes(), 4);
    EXPECT_EQ(text_of(db[0]), "a b c "); // second haplotype first
    EXPECT_EQ(text_of(db[1]), "A B C ");

    // A threshold equal to a frequency drops it too.
    TPhenotype q = phenotype(alleles, {"A", "B", "C"}, {"a", "b", "c"});
    TPopHaploDB db2;
    q.build_compatible_genotypes(reference, loci, db2, &alleles, 0, 0.4);
    // A B with 0.6 would pass, but a b with 0.4 is not strictly above 0.4, and both halves of a
    // phase have to pass.
    EXPECT_EQ(q.genot_real_count(), 0);
}

TEST(Phenotype, CompatibleGenotypesOfRecessiveData) {
    // The blank allele a homozygous locus may hide is that of the allele's
    // own locus, whatever temporary position the allele carries.
    TAlleleDB alleles = make_alleles({{"A"}, {"B", "C"}}, true);
    TPhenotype p = phenotype(alleles, {"A", "B"}, {"A", "C"});
    TPopHaploDB reference;
    (void)reference.insert(copy_of(alleles, {"A"}), 1.0);
    (void)reference.insert(copy_of(alleles, {"0"}), 1.0);
    // Only locus 0 is compared, and the reference holds both A and the blank there, so nothing is
    // filtered out: the result is that of the full recessive enumeration.
    int loci[] = {1, 0};
    // A belongs to locus 0 but is given position 1, so that an enumeration relying on the
    // temporary position would turn to the wrong locus.
    alleles(0, my_string("A"))->set_temp_locus_position(1);
    TPopHaploDB db;
    p.build_compatible_genotypes(reference, loci, db, &alleles, 1, 0.0);
    const std::vector<std::string> expected = {"A B /A C ", "A B /0 C ", "A C /0 B "};
    EXPECT_EQ(genotype_texts(p), expected);
}

TEST(Phenotype, CompatibleGenotypesRefuseTooManyPhases) {
    std::vector<std::vector<const char*>> loci(32, {"A", "a"});
    TAlleleDB alleles = make_alleles(loci, false);
    TPhenotype p =
        phenotype(alleles, std::vector<const char*>(32, "A"), std::vector<const char*>(32, "a"));
    TPopHaploDB reference;
    std::vector<int> flags(32, 0);
    TPopHaploDB db;
    CapturedLog log;
    p.build_compatible_genotypes(reference, flags.data(), db, &alleles, 0, 0.0);
    // The reference is empty, so an empty genotype list alone would prove little; the report is
    // what shows that the call stopped because of the number of phases.
    EXPECT_EQ(
        log.count("\"TPhenotype::build_compatible_genotypes()\" : too many heterozygous loci"), 1);
    EXPECT_EQ(p.genot_real_count(), 0);
    EXPECT_EQ(db.nb_haplotypes(), 0);
}

// The flags form a binary number with its lowest digit first: {1, 1, 0} is 3 and becomes {0, 0,
// 1}, which is 4. The array needs one flag more than the number of digits passed, because the
// carry out of the last digit is written there, as when 7 becomes 8.
TEST(Phenotype, BinaryCounter) {
    const struct {
        int in[4];
        int out[4];
    } cases[] = {
        {{1, 1, 0, 0}, {0, 0, 1, 0}},
        {{1, 1, 1, 0}, {0, 0, 0, 1}}, // carry into the extra flag
        {{0, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 1, 0, 0}, {1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        int flags[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        TPhenotype::binary_inc(flags, 3);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(flags[k], c.out[k]) << "flag " << k;
        }
    }
}

TEST(Phenotype, EqualityIgnoresPhase) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}}, false);
    const TPhenotype p = phenotype(alleles, {"A", "B"}, {"a", "b"}, "one", 2.0);
    const TPhenotype swapped = phenotype(alleles, {"a", "b"}, {"A", "B"}, "two", 3.0);
    const TPhenotype rephased = phenotype(alleles, {"A", "b"}, {"a", "B"}, "three", 1.0);
    const TPhenotype other = phenotype(alleles, {"A", "B"}, {"A", "b"}, "four", 2.0);
    // Names and counts differ between these phenotypes and do not matter when there are data. What
    // is compared is the unordered pair of alleles at each locus.
    EXPECT_TRUE(p == swapped);
    EXPECT_TRUE(p == rephased);
    // Locus 0 decides: A with a in one, A with A in the other.
    EXPECT_FALSE(p == other);

    // A phenotype without data matches only another one without data.
    const TPhenotype empty(my_string("none"), 2.0);
    const TPhenotype empty_too(my_string("void"), 2.0);
    const TPhenotype empty_other_count(my_string("void"), 5.0);
    EXPECT_FALSE(empty == p);
    EXPECT_FALSE(p == empty);
    // Without data the observed count decides and the name is still ignored: 2 equals 2, while 5
    // differs.
    EXPECT_TRUE(empty == empty_too);
    EXPECT_FALSE(empty == empty_other_count);
}

TEST(Phenotype, ProbabilityUpdatesAndMaximisationShare) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}}, false);
    TPhenotype het = phenotype(alleles, {"A"}, {"a"}, "het", 3.0);
    TPopHaploDB db;
    het.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    // Enumeration left counts in the entries; they are cleared so that the update below meets a
    // total of zero. Weights are shares of that total and could not be formed from it.
    db.reset_freq();
    het.getIterator()->set_weight(0.7);
    het.update_gen_prob(); // all frequencies 0: the weights stay
    EXPECT_EQ(het.phen_proba(), 0.0);
    EXPECT_EQ(het.getIterator()->weight(), 0.7);

    TPhenotype hom = phenotype(alleles, {"A"}, {"A"}, "hom", 2.0);
    // The same database is used again, so this genotype points at the A entry that the
    // heterozygote already uses, and both phenotypes add to it below.
    hom.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    hom.getIterator()->set_weight(1.0);
    // Enumerating the second phenotype counted A again, so the frequencies are cleared before the
    // contributions are summed.
    db.reset_freq();
    // Each genotype adds the observed count times its weight to both of its haplotypes. A
    // homozygote therefore adds to the same entry twice.
    hom.update_hapl_freq_in_genotypes(); // a homozygote adds 2 x 2 to A
    het.update_hapl_freq_in_genotypes(); // 3 x 0.7 to A and to a
    EXPECT_NEAR(db.find(copy_of(alleles, {"A"}))->freq(), 4.0 + 2.1, 1e-12);
    EXPECT_NEAR(db.find(copy_of(alleles, {"a"}))->freq(), 2.1, 1e-12);
}

TEST(Phenotype, ProbabilityUnderLinkageEquilibrium) {
    TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}}, false);
    // The first index is the locus, the second the allele within it. b gets no frequency, as the
    // phenotype does not carry it. No genotypes are built either: this probability comes from the
    // alleles alone, as a product over loci: 0.48 · 0.25 = 0.12.
    alleles(0, 0)->set_freq(0.6);
    alleles(0, 1)->set_freq(0.4);
    alleles(1, 0)->set_freq(0.5);
    const TPhenotype p = phenotype(alleles, {"A", "B"}, {"a", "B"});
    // Heterozygote 2 · 0.6 · 0.4, homozygote 0.5 · 0.5.
    EXPECT_NEAR(p.link_equil_pheno_prob(), 0.12, 1e-15);
}

TEST(Phenotype, RestrictionToSomeLoci) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}, {"C", "c"}}, false);
    TPhenotype src = phenotype(alleles, {"A", "B", "C"}, {"a", "B", "c"}, "src", 4.0);
    src.allele_text(0) = "A B C";
    src.set_rel_freq(0.25);
    (void)src.count_hetero_loci();
    TPopHaploDB db;
    src.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    src.set_redundant(1);

    // The first number is how many loci follow, the others are their indices in the wanted order:
    // two loci, 2 and then 1, which gives C B.
    const int loci[] = {2, 2, 1};
    TPhenotype restricted;
    restricted.copy_restricted_pheno(loci, src);
    EXPECT_EQ(text_of(restricted.ps_hapl0()), "C B ");
    EXPECT_EQ(text_of(restricted.ps_hapl1()), "c B ");
    EXPECT_TRUE(restricted.name() == "src");
    EXPECT_EQ(restricted.obs_count(), 4.0);
    EXPECT_EQ(restricted.rel_freq(), 0.25);
    // Among C and B only C is heterozygous, so a fresh count would give 1; the 2 is the source's
    // value for A and C.
    EXPECT_EQ(restricted.no_polym_loci(), 2); // copied, not counted again
    // The genotypes refer to full haplotypes, so they are not taken over, and neither is the
    // redundancy mark.
    EXPECT_EQ(restricted.genot_real_count(), 0);
    EXPECT_EQ(restricted.is_redundant(), 0);
    EXPECT_TRUE(restricted.allele_string() == "A B C");

    // Unlike the list above, this is one flag per locus, and the loci kept stay in their original
    // order.
    const int flags[] = {1, 0, 1};
    TPhenotype sub;
    sub.build_sub_phenotype(flags, src);
    EXPECT_EQ(text_of(sub.ps_hapl0()), "A C ");
    // The heterozygous loci are not counted by this call, so 0 does not mean that A / a and C / c
    // are homozygous.
    EXPECT_EQ(sub.no_polym_loci(), 0);
    // C stands at position 0 in one restriction and 1 in the other, yet its temporary position is
    // still its index in the source, 2.
    EXPECT_EQ(alleles(2, 0)->temp_locus_position(), 2);
}

TEST(Phenotype, CopyKeepsGenotypesSharingTheDatabase) {
    const TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}}, false);
    TPhenotype p = phenotype(alleles, {"A", "B"}, {"a", "b"}, "p", 2.0);
    TPopHaploDB db;
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    const TPhenotype copy(p);
    ASSERT_EQ(copy.genot_real_count(), 2);
    // The copied genotypes point at the same database entries, while the observed haplotypes are
    // the copy's own. The database must therefore outlive the copy as well.
    EXPECT_EQ(copy.genotype(1)->first(), p.genotype(1)->first());
    EXPECT_NE(copy.ps_hapl0(), p.ps_hapl0());
    EXPECT_TRUE(copy == p);

    TPhenotype emptied(p);
    emptied.delete_pheno();
    EXPECT_EQ(emptied.genot_real_count(), 0);
    EXPECT_EQ(emptied.pheno_length(), 0);
    EXPECT_TRUE(emptied.name() == "");
    // Clearing drops genotypes, loci and name but leaves the observed count as it was.
    EXPECT_EQ(emptied.obs_count(), 2.0);
}

// A phenotype A-B / a-b with its two genotypes and haplotype frequencies
// AB 0.4, ab 0.3, Ab 0.2, aB 0.1, numbered 1, 2, 3 and -1.
struct TwoLocusFixture {
    // Members are initialised in order of declaration, so alleles has to stay above p, which is
    // built from it.
    TAlleleDB alleles = make_alleles({{"A", "a"}, {"B", "b"}}, false);
    TPopHaploDB db;
    TPhenotype p = phenotype(alleles, {"A", "B"}, {"a", "b"}, "ind1", 2.0);

    TwoLocusFixture() {
        p.build_genotypes(db, &alleles, 0, false);
        const struct {
            std::vector<const char*> names;
            double freq;
            int id;
        } haplotypes[] = {{{"A", "B"}, 0.4, 1},
                          {{"a", "b"}, 0.3, 2},
                          {{"A", "b"}, 0.2, 3},
                          {{"a", "B"}, 0.1, -1}};
        for (const auto& h : haplotypes) {
            TPopHaplotype* entry = db.find(copy_of(alleles, h.names));
            // This replaces the count left by the enumeration. The lookup is by alleles, so the
            // table above need not follow the database's order.
            entry->set_freq(h.freq);
            entry->setId(h.id);
        }
    }
};

TEST(Phenotype, GenotypeTableWithInbreeding) {
    TwoLocusFixture f;
    // A haplotype's identical-by-descent count is not the inbreeding coefficient.
    f.db.find(copy_of(f.alleles, {"a", "b"}))->set_ibd_freq(7.0);
    std::ostringstream out;
    // The arguments after the stream are the zero-based phenotype index, printed plus one, the
    // listing threshold and the inbreeding coefficient. Relative frequencies are shares of the
    // total: 0.12 / 0.14 = 0.857143 and 0.02 / 0.14 = 0.142857.
    f.p.printGenotypeFreqs(out, 0, 0.0, 0.5);
    // (1 - 0.5) · 2 · 0.3 · 0.4 = 0.12 and (1 - 0.5) · 2 · 0.1 · 0.2 = 0.02;
    // total 0.14.
    const std::string expected = "\n================\n"
                                 "Phenotype #    1\n"
                                 "================\n"
                                 "  Name\t  Abs. Freq.\t Rel. Freq.\n"
                                 "  ind1\t      2\t          0.140000\n\n"
                                 "List of genotypes (    2)\n"
                                 "-------------------------\n"
                                 "Gen. #\t  Rel. Freq.\t  Exp. Freq.\t   Hapl. IDs\tHaplotypes\n"
                                 "    1\t    0.857143\t    0.120000\t           1\tA B \n"
                                 "     \t            \t            \t           2\ta b \n"
                                 "    2\t    0.142857\t    0.020000\t           3\tA b \n"
                                 "     \t            \t            \t          -1\ta B \n";
    EXPECT_EQ(out.str(), expected);
    // Printing also stores the recomputed probability in the phenotype; update_gen_prob() was not
    // called.
    EXPECT_NEAR(f.p.phen_proba(), 0.14, 1e-15);

    // Above a threshold of 0.3 only the first genotype is listed, and the
    // list stays sorted by decreasing frequency.
    std::ostringstream filtered;
    f.p.printGenotypeFreqs(filtered, 4, 0.3, 0.5);
    EXPECT_NE(filtered.str().find("Phenotype #    5\n"), std::string::npos);
    // The id -1 occurs only in the second genotype, whose relative frequency of 0.143 is below the
    // threshold, so its absence shows that this genotype was left out.
    EXPECT_EQ(filtered.str().find("\t          -1\t"), std::string::npos);
    EXPECT_NEAR(f.p.genotype(0)->freq(), 0.12, 1e-15);
}

TEST(Phenotype, HomozygoteFrequencyWithInbreeding) {
    const TAlleleDB alleles = make_alleles({{"A"}}, false);
    TPhenotype p = phenotype(alleles, {"A"}, {"A"});
    TPopHaploDB db;
    p.build_genotypes(db, const_cast<TAlleleDB*>(&alleles), 0, false);
    db[0]->set_freq(0.4);
    std::ostringstream out;
    // Only homozygotes gain from inbreeding. Without the F p term the result would be 0.08 instead
    // of 0.08 + 0.20 = 0.28.
    p.printGenotypeFreqs(out, 0, 0.0, 0.5);
    // (1 - F) p² + F p = 0.5 · 0.16 + 0.5 · 0.4
    EXPECT_NEAR(p.genotype(0)->freq(), 0.28, 1e-15);
    EXPECT_NEAR(p.phen_proba(), 0.28, 1e-15);
}

TEST(Phenotype, GenotypeTableOfAPhenotypeWithoutGenotypes) {
    TPhenotype p(my_string("x"), 1.0);
    // A value other than zero is set first, so that the 0.0 expected at the end shows that
    // printing reset it.
    p.set_phen_proba(0.5);
    std::ostringstream out;
    p.printGenotypeFreqs(out, 0, 0.0, 0.0);
    EXPECT_EQ(out.str(), "\nGenotypes are undefined for this phenotype...\n");
    EXPECT_EQ(p.phen_proba(), 0.0);
}

TEST(Phenotype, PrintedPhenotypeAndGenotypes) {
    TwoLocusFixture f;
    std::ostringstream plain;
    plain << f.p;
    EXPECT_EQ(plain.str(), "           ind1        2.000 A B \n"
                           "                             a b \n");

    f.p.genotype(0)->set_freq(0.12);
    f.p.genotype(1)->set_freq(0.0);
    // The probability is deliberately not the sum of the two genotype frequencies: the share
    // printed is 0.12 / 0.16 = 0.75, whereas dividing by the sum would give 1. The second
    // genotype, with frequency 0, is not listed.
    f.p.set_phen_proba(0.16);
    std::ostringstream detailed;
    f.p.print_detailed_genotypes(detailed);
    EXPECT_EQ(detailed.str(), "ind1          2.000\n"
                              "      0.75000 A B \n"
                              "              a b \n");

    // With no genotypes to list, the detailed form falls back to the plain one.
    TPhenotype bare = phenotype(f.alleles, {"A", "B"}, {"a", "b"}, "ind1", 2.0);
    std::ostringstream no_genotypes;
    bare.print_detailed_genotypes(no_genotypes);
    EXPECT_EQ(no_genotypes.str(), plain.str());
}

TEST(Phenotype, GenotypeOrderAndEquality) {
    TwoLocusFixture f;
    TGenotype g;
    // The two haplotypes are put in reverse order; a genotype is an unordered pair, so it still
    // equals the original.
    g.put_hapl(f.p.genotype(0)->second(), f.p.genotype(0)->first());
    EXPECT_TRUE(g == *f.p.genotype(0));
    EXPECT_FALSE(g == *f.p.genotype(1));
    g.set_freq(0.5);
    TGenotype rarer;
    rarer.set_freq(0.1);
    // The order is reversed on purpose: the more frequent genotype counts as the smaller one, so
    // an ascending sort lists the most frequent first.
    EXPECT_TRUE(g < rarer);
    EXPECT_FALSE(rarer < g);
}

// The table fixes three things per data type: the return value, how much of the stream is consumed
// and what is reported. A closing brace ends the data and stays in the stream for types 1 and 3,
// though type 1 skips the blanks before it. Type 0 also consumes the blank after its token, and
// returns 1 even when it reports that nothing could be read. Type 4 returns 1 without consuming
// anything.
TEST(Phenotype, ReadingOneTokenOfData) {
    const struct {
        int type;
        const char* input;
        int result;
        const char* rest;   // what the stream still holds
        const char* report; // expected report place and message, or ""
    } cases[] = {
        {1, "  01-1;0 next", 1, " next", ""},
        {1, "  } 01", 0, "} 01",
         "\"TPhenotype::read_data(\" : invalid character while reading phenotype"},
        {1, "", 0, "", "\"TPhenotype::read_data(\" : invalid character while reading phenotype"},
        {3, "x0110-1", 1, "-1", ""},
        {3, "}", 0, "}", "\"TPhenotype::read_data()\" : invalid character while reading phenotype"},
        {0, " ACGT TT", 1, "TT", ""},
        {0, "   ", 1, "", "\"TPhenotype::read_data()\" : unable to read sample data"},
        {4, "0101", 1, "0101", ""},
        {2, "12", 0, "12", "\"TPhenotype::read_data\" : invalid data type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " [" + c.input + "]");
        CapturedLog log;
        std::istringstream in(c.input);
        TPhenotype p;
        EXPECT_EQ(p.read_data(in, c.type, ';'), c.result);
        // Reading up to the end sets the stream's state bits, and getline would then extract
        // nothing. They are cleared so that rest shows what was really left.
        in.clear();
        std::string rest;
        // The null character as delimiter makes getline take everything left, blanks and line ends
        // included.
        std::getline(in, rest, '\0');
        EXPECT_EQ(rest, c.rest);
        if (std::string(c.report).empty()) {
            EXPECT_EQ(log.count("#["), 0);
        } else {
            EXPECT_EQ(log.count(c.report), 1);
        }
    }
}

} // namespace
