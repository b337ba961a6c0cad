/*
 * Tests a database of loci and their alleles: insertion, look-up, copying, printing and the
 * frequency updates. Insertion creates a locus or allele on first use and afterwards adds to its
 * frequency, returning the allele's index within the locus. Frequency vectors are given to the
 * alleles present when they are created. The lengths last asked for are also kept in
 * TAllele::numPop and TAllele::numGroup, which all databases share and which outlive the vectors,
 * so the tests that read them create vectors first.
 */
#include "datamodel/alldb.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "support/datamodel_fixtures.h"

namespace {

// A database of the given loci, each a list of (name, frequency).
TAlleleDB make_db(const AlleleFrequencies& loci) {
    return allele_db(loci);
}

TEST(AlleleDB, RepeatedInsertionAddsFrequencies) {
    TAlleleDB db;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(db.InsertAllPos(0, my_string("A"), 0.1), 0);
    }
    ASSERT_EQ(db.nb_loci(), 1);
    EXPECT_TRUE(db[0]->name() == "Locus 0");
    ASSERT_EQ(db[0]->nb_alleles(), 1);
    // Adding 0.1 three times does not give exactly the double 0.3, hence the tolerance.
    EXPECT_NEAR((*db[0])[0]->freq(), 0.3, 1e-15);
    EXPECT_EQ((*db[0])[0]->is_in_loci(), 0);

    EXPECT_EQ(db.InsertAllPos(0, my_string("G"), 0.2), 1);
    // Inserting with frequency 0 leaves the sum alone and just returns the index of the allele.
    EXPECT_EQ(db.InsertAllPos(0, my_string("A"), 0.0), 0);
    // A variable is passed to show that this overload leaves it unchanged. G then holds 0.2 + 0.5
    // = 0.7, so the last argument does not scale the frequency.
    double f = 0.5;
    EXPECT_EQ(db.InsertAllPos(0, my_string("G"), f, 99), 1);
    EXPECT_EQ(f, 0.5);
    EXPECT_NEAR(db(0, 1)->freq(), 0.7, 1e-15);
}

TEST(AlleleDB, InsertionBeyondTheLastLocusAppendsOne) {
    TAlleleDB db = make_db({{{"A", 1.0}}, {{"B", 1.0}}});
    // Number 5 is not filled up to: the new locus takes the next free index, 2, while its name and
    // is_in_loci keep the 5. Index and locus number can therefore differ.
    EXPECT_EQ(db.InsertAllPos(5, my_string("C"), 1.0), 0);
    ASSERT_EQ(db.nb_loci(), 3);
    EXPECT_TRUE(db[2]->name() == "Locus 5");
    EXPECT_EQ(db(2, 0)->is_in_loci(), 5);

    // By name: an unknown locus is appended and its index is the locus number.
    EXPECT_EQ(db.InsertAllPos(my_string("DRB1"), my_string("x"), 0.25), 0);
    ASSERT_EQ(db.nb_loci(), 4);
    EXPECT_EQ(db(3, 0)->is_in_loci(), 3);
    EXPECT_EQ(db.InsertAllPos(my_string("DRB1"), my_string("y"), 0.25), 1);
    EXPECT_EQ(db.InsertAllPos(my_string("Locus 0"), my_string("A"), 1.0), 0);
    EXPECT_EQ(db(0, 0)->freq(), 2.0);
}

TEST(AlleleDB, LookupsGiveNullOutsideTheDatabase) {
    const TAlleleDB db = make_db({{{"A", 0.5}, {"G", 0.5}}, {{"1", 1.0}}});
    EXPECT_TRUE(db(0, 1)->name() == "G");
    EXPECT_EQ(db(2, 0), nullptr); // locus index equal to nb_loci()
    EXPECT_EQ(db(0, 2), nullptr); // allele index equal to nb_alleles()
    EXPECT_EQ(db(-1, 0), nullptr);
    // The pointers themselves are compared: look-up by name has to give the stored allele, not an
    // equal one.
    EXPECT_EQ(db(my_string("Locus 1"), my_string("1")), db(1, 0));
    EXPECT_EQ(db(my_string("Locus 1"), my_string("2")), nullptr);
    EXPECT_EQ(db(my_string("Locus 9"), my_string("1")), nullptr);
    EXPECT_EQ(db(0, my_string("G")), db(0, 1));
    EXPECT_EQ(db(5, my_string("G")), nullptr);
    EXPECT_EQ(db(my_string("Locus 0"), 0), db(0, 0));
    EXPECT_EQ(db(my_string("Locus 0"), 2), nullptr);
    EXPECT_EQ(db[0]->find_allele_by_name(my_string("T")), nullptr);
}

TEST(AlleleDB, AlleleIndexIsByIdentity) {
    const TAlleleDB db = make_db({{{"A", 0.5}, {"G", 0.5}}, {{"G", 1.0}}});
    EXPECT_EQ(db[0]->get_allele_index(db(0, 1)), 1);
    EXPECT_EQ(db[0]->get_allele_index(db(1, 0)), -1); // same name, other locus
}

TEST(AlleleDB, PolymorphismTest) {
    // Two real alleles are not enough here, and the missing-data symbol does not count: A, G, ?
    // has three entries but only two real ones, while A, G, ?, T has three.
    const struct {
        std::vector<const char*> alleles;
        bool polymorphic;
    } cases[] = {
        {{"A"}, false},           {{"A", "G"}, false},
        {{"A", "G", "?"}, false}, // the third allele is the missing-data symbol
        {{"A", "G", "T"}, true},  {{"A", "G", "?", "T"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alleles.size());
        TLocus locus(my_string("L"));
        for (const char* name : c.alleles) {
            locus.Add(new TAllele(my_string(name)));
        }
        EXPECT_EQ(locus.is_polymorph('?'), c.polymorphic);
    }
}

TEST(AlleleDB, EmUpdateWithInbreeding) {
    TAlleleDB db = make_db({{{"A", 0.0}, {"B", 0.0}}});
    // The update needs two entries per allele: entry 0 holds the observed copies and entry 1 the
    // frequency of the previous round, which the update overwrites.
    db.create_pop_freq_vector(2);
    TAllele* a = db(0, 0);
    TAllele* b = db(0, 1);
    // Observed copies 6 and 4, previous frequencies 0.5 and 0.5; 2 copies of A
    // attributed to identity by descent; 10 copies remain.
    a->pop_freq(0) = 6.0;
    a->pop_freq(1) = 0.5;
    a->set_ibd_sum(2.0);
    b->pop_freq(0) = 4.0;
    b->pop_freq(1) = 0.5;

    // A total of 0 cannot be divided by, so the update returns -1 and leaves the frequencies and
    // the identity-by-descent sum as they were.
    EXPECT_EQ(db.update_all_freq_with_inbreeding(0.0), -1.0);
    EXPECT_EQ(a->pop_freq(1), 0.5);
    EXPECT_EQ(a->ibd_sum(), 2.0);

    // A: (6 - 2) / 10 = 0.4, B: 4 / 10 = 0.4; change 0.1 + 0.1.
    EXPECT_NEAR(db.update_all_freq_with_inbreeding(10.0), 0.2, 1e-15);
    EXPECT_NEAR(a->exp_freq(), 0.4, 1e-15);
    EXPECT_NEAR(a->pop_freq(1), 0.4, 1e-15);
    // The sum is cleared once it has been used, so the next round starts from zero. The new
    // frequencies are not rescaled: here they add up to 0.8.
    EXPECT_EQ(a->ibd_sum(), 0.0);
    EXPECT_NEAR(b->pop_freq(1), 0.4, 1e-15);

    EXPECT_EQ(db.reset_exp_freq(), 1);
    EXPECT_EQ(a->exp_freq(), 0.0);
}

TEST(AlleleDB, AlleleCopyOwnsItsVectors) {
    TAlleleDB db = make_db({{{"A", 0.5}, {"B", 0.5}}});
    db.create_pop_freq_vector(3);
    db.create_group_freq_vector(2);
    EXPECT_EQ(TAllele::numPop, 3);
    EXPECT_EQ(TAllele::numGroup, 2);
    TAllele* source = db(0, 0);
    source->pop_freq(0) = 0.1;
    source->pop_freq(2) = 0.3;
    source->group_freq(1) = 0.7;
    source->set_temp_locus_position(4);

    TAllele copy(*source);
    ASSERT_EQ(copy.pop_freqs_length(), 3);
    // The copy needs arrays of its own, because the source's vectors are released below while the
    // copy is still read.
    EXPECT_NE(copy.pop_freqs(), source->pop_freqs());
    EXPECT_EQ(copy.pop_freq(0), 0.1);
    EXPECT_EQ(copy.pop_freq(2), 0.3);
    EXPECT_EQ(copy.group_freq(1), 0.7);
    EXPECT_EQ(copy.temp_locus_position(), 0); // not copied

    db.flush_pop_freq_vector();
    EXPECT_EQ(source->pop_freqs(), nullptr);
    EXPECT_EQ(copy.pop_freq(2), 0.3);
    EXPECT_EQ(TAllele::numPop, 3); // the class-wide count stays

    TAllele none;
    copy = none; // the source has no vectors: neither has the copy
    EXPECT_EQ(copy.pop_freqs(), nullptr);
    EXPECT_EQ(copy.group_freqs(), nullptr);
    EXPECT_TRUE(copy.name() == "UNDEF");

    db.flush_group_freq_vector();
    EXPECT_EQ(source->group_freqs(), nullptr);
    EXPECT_EQ(TAllele::numGroup, 2);
}

TEST(AlleleDB, AlleleCopyUsesTheLengthOfItsOwnVector) {
    // Vectors of two entries (as the EM with inbreeding makes them), then
    // another database raises the class-wide count to 50: a copy of an allele
    // of the first database reads and keeps exactly its two entries.
    TAlleleDB em = make_db({{{"A", 1.0}}});
    em.create_pop_freq_vector(2);
    em(0, 0)->pop_freq(1) = 0.25;
    TAlleleDB samples = make_db({{{"A", 1.0}}});
    // From here the class-wide count no longer describes the alleles of em, so a copy that went by
    // it would read 48 entries too many.
    samples.create_pop_freq_vector(50);
    ASSERT_EQ(TAllele::numPop, 50);

    const TAllele copy(*em(0, 0));
    EXPECT_EQ(copy.pop_freqs_length(), 2);
    EXPECT_EQ(copy.pop_freq(1), 0.25);

    // The database copy copies each allele over its own length too.
    const TAlleleDB copied(em);
    EXPECT_EQ(copied(0, 0)->pop_freqs_length(), 2);
}

TEST(AlleleDB, DatabaseCopyIsDeepAndKeepsTheBlankFlag) {
    TAlleleDB db = make_db({{{"A", 0.25}, {"GG", 0.75}}, {{"1", 1.0}}});
    db.blanks_made = 1;
    db[1]->set_result(TLocus::FST, 0.125);
    const TAlleleDB copy(db);
    EXPECT_EQ(copy.blanks_made, 1);
    ASSERT_EQ(copy.nb_loci(), 2);
    EXPECT_NE(copy(0, 1), db(0, 1));
    EXPECT_TRUE(copy(0, 1)->name() == "GG");
    EXPECT_EQ(copy(0, 1)->freq(), 0.75);
    EXPECT_EQ(copy[1]->result(TLocus::FST), 0.125);
    EXPECT_TRUE(copy[1]->name() == "Locus 1");

    TAlleleDB assigned;
    (void)assigned.InsertAllPos(0, my_string("T"), 1.0);
    // The target already holds an allele T, which the assignment must replace and not merge with
    // the source.
    assigned = db;
    EXPECT_EQ(assigned.nb_loci(), 2);
    EXPECT_TRUE(assigned(0, 0)->name() == "A");
}

TEST(AlleleDB, DestroyAndResizeEmptyTheDatabase) {
    TAlleleDB db = make_db({{{"A", 1.0}}, {{"B", 1.0}}});
    db.create_pop_freq_vector(4);
    db.blanks_made = 1;
    db.destroy();
    EXPECT_EQ(db.nb_loci(), 0);
    EXPECT_EQ(db.blanks_made, 0);
    EXPECT_EQ(TAllele::numPop, 4);
    (void)db.InsertAllPos(0, my_string("C"), 1.0);
    EXPECT_EQ(db(0, 0)->pop_freqs(), nullptr); // made after the vectors: none

    db.resize(20);
    EXPECT_EQ(db.nb_loci(), 0);
    // The capacity is one more than the size asked for.
    EXPECT_EQ(db.capacity(), 21);
}

TEST(AlleleDB, RandomExpectedFrequenciesAreNormalisedDraws) {
    TAlleleDB db = make_db({{{"A", 0.0}, {"B", 0.0}, {"C", 0.0}}, {{"x", 0.0}}});
    long seed = -2024;
    (void)ran3(&seed);
    long cell = 1;
    // Elements in braces are evaluated from left to right, so u keeps the order of the draws. The
    // positive cell continues the stream that the negative seed started.
    const double u[4] = {ran3(&cell), ran3(&cell), ran3(&cell), ran3(&cell)};
    // Seeding again and dropping one draw as before puts the stream back just ahead of u[0].
    seed = -2024;
    (void)ran3(&seed);
    EXPECT_EQ(db.assign_rand_exp_freq(), 2);
    const double sum = u[0] + u[1] + u[2];
    EXPECT_DOUBLE_EQ(db(0, 0)->exp_freq(), u[0] / sum);
    EXPECT_DOUBLE_EQ(db(0, 2)->exp_freq(), u[2] / sum);
    // The locus with one allele takes the fourth draw, but dividing that by itself gives 1
    // whatever its value.
    EXPECT_DOUBLE_EQ(db(1, 0)->exp_freq(), 1.0);
}

TEST(AlleleDB, AlleleTable) {
    TAlleleDB db = make_db({{{"A", 0.25}, {"GG", 0.75}}, {{"1", 1.0}}});
    std::ostringstream out;
    out << db;
    // Each locus is a column and each row holds its next allele; a locus that has run out is
    // padded with blanks. The name is right-aligned to the longest name plus one, so 3 for GG and
    // 2 for 1, followed by the percentage in four places and its sign.
    EXPECT_EQ(out.str(), "  A  25%|"
                         " 1 100%|\n"
                         " GG  75%|"
                         "       |\n");
    EXPECT_EQ(db[0]->print_width(), 3);
    EXPECT_EQ(db[1]->print_width(), 2);

    std::ostringstream single;
    single << *db(0, 1);
    EXPECT_EQ(single.str(), "GG");
}

} // namespace
