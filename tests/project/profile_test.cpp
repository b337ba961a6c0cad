/*
 * Checks that a fresh ProfileSettings reports its default values, and that copying, assigning and
 * re-initializing one keep or reset them as expected.
 */
#include "project/profile.h"

#include <gtest/gtest.h>

#include "runenv/settings.h"

TEST(Profile, Defaults) {
    ProfileSettings p;
    EXPECT_EQ(p.title(), "");
    EXPECT_EQ(p.nb_samples(), 0);
    EXPECT_EQ(p.data_type(), STANDARD);
    EXPECT_EQ(p.genotypic_data(), 0);
    EXPECT_EQ(p.gametic_phase(), 1);
    EXPECT_EQ(p.recessive_data(), 0);
    EXPECT_EQ(p.locus_separator(), ' ');
    EXPECT_EQ(p.missing_data(), '?');
    EXPECT_EQ(p.UsedHaplList, "NONE");
    EXPECT_EQ(p.RecessiveAllele, "null");
    EXPECT_EQ(p.run_settings(), nullptr);
}

TEST(Profile, CopiesAreDeepAndCarryTheRunSettings) {
    settings run;
    ProfileSettings p;
    p.set_title("Three samples");
    p.set_data_type(MICROSAT);
    p.set_locus_separator(LOCUS_SEPARATOR_TAB);
    p.set_run_settings(&run);
    const my_string labels[2] = {"loc1", "loc2"};
    p.set_loci_labels(2, labels);

    ProfileSettings copy(p);
    ProfileSettings assigned;
    assigned = p;
    // The source changes only after both copies exist: a copy sharing its label array would now
    // show one label instead of two.
    p.set_loci_labels(1, labels + 1);
    p.set_title("changed");
    for (const ProfileSettings* q : {&copy, &assigned}) {
        EXPECT_EQ(q->title(), "Three samples");
        EXPECT_EQ(q->data_type(), MICROSAT);
        EXPECT_EQ(q->locus_separator(), '\t');
        // Compared by address: the copies refer to the same settings object, not to a duplicate of
        // it.
        EXPECT_EQ(q->run_settings(), &run);
        ASSERT_EQ(q->nb_loci(), 2);
        EXPECT_EQ(*q->locus_label(1), "loc2");
    }
    // Self-assignment must not release the labels before they are read.
    assigned = assigned;
    EXPECT_EQ(*assigned.locus_label(0), "loc1");

    assigned.initialize();
    EXPECT_EQ(assigned.nb_loci(), 0);
    // With no loci left, index 0 is out of range and gives a null pointer.
    EXPECT_EQ(assigned.locus_label(0), nullptr);
    EXPECT_EQ(assigned.data_type(), STANDARD);
}
