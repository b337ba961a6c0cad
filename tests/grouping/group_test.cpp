// Populations and groups: a new position keeps the former one as the
// unscaled pair; adding a population to a group links both ways and counts;
// clearing empties the group without touching the populations.
#include <gtest/gtest.h>

#include <vector>

#include "grouping/frontier.h"
#include "grouping/group.h"
#include "grouping_support.h"

using namespace grouping;

TEST(Population, SettingAPositionKeepsTheFormerOneAsUnscaled) {
    TPopulation p("\"A\"", 5.0, 7.0, 0);
    EXPECT_EQ(p.x(), 5.0);
    EXPECT_EQ(p.y(), 7.0);
    p.set_position(0.5, 0.7);
    EXPECT_EQ(p.x(), 0.5);
    EXPECT_EQ(p.unscaled_x(), 5.0);
    EXPECT_EQ(p.unscaled_y(), 7.0);
    EXPECT_EQ(p.group_index(), -1);
}

TEST(Group, AddAndClear) {
    Sample pops;
    for (int i = 0; i < 3; ++i) {
        pops.add(new TPopulation("p", 0.0, 0.0, i));
    }
    std::vector<TGroup> grouping(2);
    grouping[0].set_index(0);
    grouping[1].set_index(1);
    addPopulationToGroup(grouping[1], pops[0]);
    addPopulationToGroup(grouping[1], pops[2]);
    addPopulationToGroup(grouping[0], pops[1]);

    EXPECT_EQ(grouping[1].count(), 2);
    EXPECT_EQ(grouping[1].nb_members(), 2);
    EXPECT_EQ(&grouping[1].member(1), &pops[2]);
    EXPECT_EQ(pops[2].group(), &grouping[1]);
    EXPECT_EQ(pops[2].group_index(), 1);
    EXPECT_EQ(pops[1].group_index(), 0);

    grouping[1].clear();
    EXPECT_EQ(grouping[1].count(), 0);
    EXPECT_EQ(grouping[1].nb_members(), 0);
    EXPECT_EQ(pops.size(), 3); // the group never owned its members
    EXPECT_EQ(pops[2].group_index(), 1);

    TGroup unnumbered; // a group of a best grouping keeps the index -1
    addPopulationToGroup(unnumbered, pops[0]);
    EXPECT_EQ(pops[0].group_index(), -1);
}

TEST(Frontier, StartsWithoutGroupingsAtTheHaploidLevel) {
    Sample pops;
    RunParameters params;
    MemoryStreams s;
    TFrontier f(pops, params, s.io);
    EXPECT_TRUE(f.current_grouping().empty());
    EXPECT_TRUE(f.best_geo_grouping().empty());
    EXPECT_TRUE(f.best_nogeo_grouping().empty());
    EXPECT_EQ(f.individual_level(), 0);
    EXPECT_EQ(&f.populations(), &pops);
}
