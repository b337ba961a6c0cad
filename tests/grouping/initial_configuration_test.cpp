// The initial groupings of the search: neighbour lists from the segments,
// the Fisher-Yates shuffle from the end, depth-first growth of group 0 to
// P - K + 1 connected members with one population in every other group, and
// the refusal of an adjacency that does not join all populations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "grouping/initial_configuration.h"
#include "search_support.h"

using namespace grouping;

namespace {

// Whether the populations of the set are joined by segments among themselves.
bool connectedAmong(SearchFixture& f, const std::set<int>& members) {
    std::set<int> reached = {*members.begin()};
    for (bool grew = true; grew;) {
        grew = false;
        for (int s = 0; s < f.frontier.segments().GetItemsInContainer(); ++s) {
            const TSegment& seg = *f.frontier.segments()[s];
            const int a = seg.first_index;
            const int b = seg.second_index;
            if (members.count(a) && members.count(b) && reached.count(a) != reached.count(b)) {
                reached.insert(a);
                reached.insert(b);
                grew = true;
            }
        }
    }
    return reached == members;
}

// Draws that leave every neighbour list in segment order: for a list of n
// entries, the draws n - 1, n - 2, ..., 0 swap each entry with itself.
std::vector<int> identityShuffles(SearchFixture& f) {
    std::vector<int> count(static_cast<size_t>(f.populations.size()), 0);
    for (int s = 0; s < f.frontier.segments().GetItemsInContainer(); ++s) {
        ++count[static_cast<size_t>(f.frontier.segments()[s]->first_index)];
        ++count[static_cast<size_t>(f.frontier.segments()[s]->second_index)];
    }
    std::vector<int> draws;
    for (const int n : count) {
        for (int k = 0; k < n; ++k) {
            draws.push_back(n - k - 1);
        }
    }
    return draws;
}

} // namespace

TEST(InitialConfiguration, GroupZeroIsConnectedAndEveryOtherGroupHoldsOne) {
    struct Case {
        int P;
        int K;
    };
    const Case cases[] = {{12, 2}, {12, 5}, {7, 6}, {30, 3}, {40, 10}};
    for (const Case& c : cases) {
        SearchFixture f(scattered(c.P, static_cast<unsigned>(c.P * 100 + c.K)), c.K);
        f.buildAdjacency();
        ASSERT_EQ(firstUnreachedPopulation(f.frontier), -1);
        for (unsigned seed = 0; seed < 25; ++seed) {
            f.frontier.random().seed(seed);
            buildInitialConfiguration(f.frontier);
            const std::vector<std::set<int>> m = f.membership();
            const std::vector<TGroup>& groups = f.frontier.current_grouping();
            ASSERT_EQ(groups.size(), static_cast<size_t>(c.K));
            EXPECT_EQ(m[0].size(), static_cast<size_t>(c.P - c.K + 1)) << c.P << " " << c.K;
            EXPECT_TRUE(connectedAmong(f, m[0])) << c.P << " " << c.K << " seed " << seed;
            for (int g = 0; g < c.K; ++g) {
                const TGroup& group = groups[static_cast<size_t>(g)];
                EXPECT_EQ(group.index(), g);
                if (g > 0) {
                    EXPECT_EQ(m[static_cast<size_t>(g)].size(), 1u);
                }
                EXPECT_EQ(group.count(), group.nb_members());
                const std::vector<int> listed = SearchFixture::listed(group);
                EXPECT_EQ(std::set<int>(listed.begin(), listed.end()), m[static_cast<size_t>(g)]);
                for (const int i : listed) {
                    EXPECT_EQ(f.populations[i].group(), &group);
                }
            }
        }
    }
}

TEST(InitialConfiguration, GroupsAfterTheFirstTakeTheFirstFreePopulations) {
    // A chain 0 - 1 - 2 - 3 - 4 grown from population 3 to P - K + 1 = 3.
    SearchFixture f({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 3);
    for (int i = 0; i < 4; ++i) {
        f.addSegment(i, i + 1);
    }
    std::vector<int> draws = identityShuffles(f);
    draws.push_back(3); // the seed
    f.frontier.random().script(draws);
    buildInitialConfiguration(f.frontier);
    EXPECT_EQ(f.frontier.random().scripted_left(), 0);
    // From 3 the list holds 2 then 4: depth first through 2 reaches 1.
    EXPECT_EQ(SearchFixture::listed(f.frontier.current_grouping()[0]), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(SearchFixture::listed(f.frontier.current_grouping()[1]), std::vector<int>{0});
    EXPECT_EQ(SearchFixture::listed(f.frontier.current_grouping()[2]), std::vector<int>{4});
}

TEST(InitialConfiguration, GrowthIsDepthFirst) {
    // A tree: 0 joins 1, 3 and 5; 1 joins 2; 3 joins 4. Growing from 0 to
    // four members goes down through 1 to 2 before it takes 3; a growth by
    // breadth would take 1, 3 and 5.
    SearchFixture f({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {-1, 0}}, 3);
    f.addSegment(0, 1);
    f.addSegment(1, 2);
    f.addSegment(0, 3);
    f.addSegment(3, 4);
    f.addSegment(0, 5);
    std::vector<int> draws = identityShuffles(f);
    draws.push_back(0);
    f.frontier.random().script(draws);
    buildInitialConfiguration(f.frontier);
    const std::vector<TGroup>& groups = f.frontier.current_grouping();
    EXPECT_EQ(SearchFixture::listed(groups[0]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(SearchFixture::listed(groups[1]), std::vector<int>{4});
    EXPECT_EQ(SearchFixture::listed(groups[2]), std::vector<int>{5});
    EXPECT_EQ(f.populations[2].group_index(), 0);
}

TEST(InitialConfiguration, NeighbourListsHoldBothEndsOfEverySegment) {
    SearchFixture f(scattered(15, 3), 3);
    f.buildAdjacency();
    f.frontier.random().seed(9);
    buildNeighbourLists(f.frontier);
    // Expected: per population, the (segment, neighbour) pairs of its segments.
    std::map<int, std::multiset<std::pair<const TSegment*, int>>> expected;
    for (int s = 0; s < f.frontier.segments().GetItemsInContainer(); ++s) {
        const TSegment* seg = f.frontier.segments()[s];
        expected[seg->first_index].insert({seg, seg->second_index});
        expected[seg->second_index].insert({seg, seg->first_index});
    }
    for (int i = 0; i < f.populations.size(); ++i) {
        TPopulation& p = f.populations[i];
        std::multiset<std::pair<const TSegment*, int>> got;
        for (int k = 0; k < p.neighbours().GetItemsInContainer(); ++k) {
            got.insert({p.neighbours()[k]->segment, p.neighbours()[k]->population->number()});
        }
        EXPECT_EQ(got, expected[i]) << i;
        EXPECT_EQ(p.nb_neighbours(), static_cast<int>(expected[i].size())) << i;
    }
    buildNeighbourLists(f.frontier); // a second build replaces the lists
    EXPECT_EQ(f.populations[0].nb_neighbours(), static_cast<int>(expected[0].size()));
}

TEST(InitialConfiguration, ShuffleSwapsFromTheEnd) {
    // [1 2 3 4]: k = 0 swaps entries 3 and 1 % 4 -> [1 4 3 2]; k = 1 swaps 2
    // and 0 % 3 -> [3 4 1 2]; k = 2 swaps 1 and 1 % 2; k = 3 swaps 0 and 0.
    SearchFixture f({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 2);
    TPopulation& hub = f.populations[0];
    for (int i = 1; i <= 4; ++i) {
        hub.neighbours().Add(new TPopAndSeg{nullptr, &f.populations[i]});
    }
    f.frontier.random().script({1, 0, 1, 0});
    shuffleNeighbours(hub, f.frontier.random());
    std::vector<int> order;
    for (int k = 0; k < 4; ++k) {
        order.push_back(hub.neighbours()[k]->population->number());
    }
    EXPECT_EQ(order, (std::vector<int>{3, 4, 1, 2}));
    EXPECT_EQ(f.frontier.random().scripted_left(), 0);
}

TEST(InitialConfiguration, AnAdjacencyThatLeavesAPopulationOutIsFound) {
    SearchFixture f({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 2);
    f.addSegment(0, 1);
    f.addSegment(2, 1);
    f.addSegment(3, 4);
    EXPECT_EQ(firstUnreachedPopulation(f.frontier), 3);
    f.addSegment(4, 2);
    EXPECT_EQ(firstUnreachedPopulation(f.frontier), -1);

    SearchFixture none({{0, 0}, {1, 0}}, 2);
    EXPECT_EQ(firstUnreachedPopulation(none.frontier), 1);
}
