// The annealing processes and their moves: the frontiers of a grouping, the
// frontier and free moves (never the last member of a group) and their
// undoing, the acceptance rule, ties of the best F_CT going to the later
// grouping, and a process without an accepted move.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grouping/amova.h"
#include "grouping/annealing.h"
#include "grouping/initial_configuration.h"
#include "search_support.h"

using namespace grouping;

namespace {

// Distance sums of the populations: each has `copies` gene copies; the sums
// are given by a function of the two population indices (i >= j).
template <class Sum> void setSums(SearchFixture& f, int copies, Sum sum) {
    const int P = f.populations.size();
    TAmova& amova = f.frontier.amova();
    amova.set_dimensions(P, f.params.NUM_GROUPS);
    ASSERT_TRUE(amova.ssdp().create(P));
    for (int i = 0; i < P; ++i) {
        f.populations[i].set_gene_copies(copies);
        for (int j = 0; j <= i; ++j) {
            amova.ssdp()(i, j) = static_cast<float>(sum(i, j));
        }
        f.populations[i].set_ssdwp(sum(i, i));
    }
}

// The frontiers as (g1, g2, segment positions in the segment list).
std::vector<std::pair<std::pair<int, int>, std::vector<int>>> frontiersOf(SearchFixture& f) {
    std::vector<std::pair<std::pair<int, int>, std::vector<int>>> out;
    TGeneticFrontierArray& frontiers = f.frontier.frontiers();
    for (int k = 0; k < frontiers.GetItemsInContainer(); ++k) {
        const TGeneticFrontier& fr = *frontiers[k];
        std::vector<int> positions;
        for (int s = 0; s < fr.nb_segments(); ++s) {
            for (int t = 0; t < f.frontier.segments().GetItemsInContainer(); ++t) {
                if (f.frontier.segments()[t] == &fr.segment(s)) {
                    positions.push_back(t);
                }
            }
        }
        out.push_back({{fr.g1(), fr.g2()}, positions});
    }
    return out;
}

// Every group's list and count agree with the populations' group indices.
void expectConsistent(SearchFixture& f, const std::string& where) {
    const std::vector<std::set<int>> m = f.membership();
    const std::vector<TGroup>& groups = f.frontier.current_grouping();
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<int> listed = SearchFixture::listed(groups[g]);
        EXPECT_EQ(std::set<int>(listed.begin(), listed.end()), m[g]) << where << " group " << g;
        EXPECT_EQ(listed.size(), m[g].size()) << where << " group " << g;
        EXPECT_EQ(groups[g].count(), groups[g].nb_members()) << where << " group " << g;
        EXPECT_GE(groups[g].count(), 1) << where << " group " << g;
    }
}

} // namespace

TEST(GeneticFrontiers, PairsOfGroupsInOrderWithTheirSegmentsInSegmentOrder) {
    SearchFixture f(std::vector<Point>(6, Point{0, 0}), 3);
    f.addSegment(0, 1); // inside group 0
    f.addSegment(2, 1); // groups 1 and 0
    f.addSegment(4, 0); // groups 2 and 0
    f.addSegment(0, 3); // groups 0 and 1
    f.addSegment(5, 4); // inside group 2
    f.assign({0, 0, 1, 1, 2, 2});
    buildGeneticFrontiers(f.frontier);
    const std::vector<std::pair<std::pair<int, int>, std::vector<int>>> expected = {
        {{1, 0}, {1, 3}},
        {{2, 0}, {2}},
    }; // groups 2 and 1 share no segment: no frontier
    EXPECT_EQ(frontiersOf(f), expected);

    // Population 3 moves to group 2: the frontiers follow.
    f.assign({0, 0, 1, 2, 2, 2});
    rebuildGeneticFrontiers(f.frontier);
    const std::vector<std::pair<std::pair<int, int>, std::vector<int>>> moved = {
        {{1, 0}, {1}},
        {{2, 0}, {2, 3}},
    };
    EXPECT_EQ(frontiersOf(f), moved);
}

TEST(Moves, NoMoveEmptiesAGroupAndUndoRestoresTheMembership) {
    for (const bool constrained : {true, false}) {
        SearchFixture f(scattered(25, 4), 5);
        f.buildAdjacency();
        f.frontier.random().seed(17);
        buildInitialConfiguration(f.frontier);
        buildGeneticFrontiers(f.frontier);
        for (int step = 0; step < 1500; ++step) {
            const std::string where =
                std::string(constrained ? "frontier" : "free") + " move " + std::to_string(step);
            const std::vector<std::set<int>> before = f.membership();
            if (constrained) {
                proposeFrontierMove(f.frontier);
            } else {
                proposeFreeMove(f.frontier);
            }
            const SearchMove& move = f.frontier.last_move();
            const int moved = move.moved->number();
            const int from = move.source->index();
            const int to = move.target->index();
            ASSERT_NE(from, to) << where;
            EXPECT_GE(before[static_cast<size_t>(from)].size(), 2u) << where;
            EXPECT_EQ(before[static_cast<size_t>(from)].count(moved), 1u) << where;
            std::vector<std::set<int>> after = before;
            after[static_cast<size_t>(from)].erase(moved);
            after[static_cast<size_t>(to)].insert(moved);
            EXPECT_EQ(f.membership(), after) << where;
            expectConsistent(f, where);
            if (constrained) {
                // The population lay on the frontier with its new group.
                const TSegment& seg = *move.segment;
                const TPopulation* other = seg.first_population == move.moved
                                               ? seg.second_population
                                               : seg.first_population;
                EXPECT_EQ(other->group_index(), to) << where;
            }
            if (step % 3 == 0) {
                // Kept, as an accepted move.
                if (constrained) {
                    rebuildGeneticFrontiers(f.frontier);
                }
            } else {
                undoMove(f.frontier);
                EXPECT_EQ(f.membership(), before) << where;
                expectConsistent(f, where + " undone");
                const std::vector<int> source = SearchFixture::listed(*move.source);
                EXPECT_EQ(source.back(), moved) << where;
            }
        }
    }
}

TEST(Moves, TheSideDrawPicksTheEndAndAGroupOfOneIsNeverLeft) {
    // One frontier of one segment (population 1 in group 0 of two members,
    // population 2 alone in group 1).
    SearchFixture f(std::vector<Point>(3, Point{0, 0}), 2);
    f.addSegment(0, 1);
    f.addSegment(1, 2);
    f.assign({0, 0, 1});
    buildGeneticFrontiers(f.frontier);
    // The draw 16384 (u >= 0.5) picks the second end, 2, alone in its group:
    // drawn again; 16383 (u < 0.5) picks the first end, 1.
    f.frontier.random().script({0, 0, 16384, 0, 0, 16383});
    proposeFrontierMove(f.frontier);
    EXPECT_EQ(f.frontier.random().scripted_left(), 0);
    EXPECT_EQ(f.frontier.last_move().moved, &f.populations[1]);
    EXPECT_EQ(f.populations[1].group_index(), 1);
    EXPECT_EQ(f.frontier.last_move().frontier, 0);

    // Free move: population 2 is alone (drawn again), population 0 goes;
    // the target draw of its own group is drawn again.
    f.assign({0, 0, 1});
    f.frontier.random().script({2, 0, 0, 1});
    proposeFreeMove(f.frontier);
    EXPECT_EQ(f.frontier.random().scripted_left(), 0);
    EXPECT_EQ(f.membership(), (std::vector<std::set<int>>{{1}, {0, 2}}));
    EXPECT_EQ(f.frontier.last_move().segment, nullptr);
}

TEST(AcceptMove, BetterAndEqualAlwaysWorseByTheDrawAndTheStep) {
    struct Case {
        const char* name;
        float A;
        int step;
        double next;
        double current;
        std::vector<int> draws; // what the rule may draw
        bool accepted;
        int drawn;
    };
    // exp(-1) = 0.3678794; 12054 / 32767 = 0.3678701 lies below it, 12055 / 32767
    // = 0.3679006 above. s^A (new - current) is -1 in each of these rows.
    const Case cases[] = {
        {"better", 0.9f, 5, 0.5, 0.4, {32767}, true, 0},
        {"equal", 0.9f, 5, 0.4, 0.4, {32767}, true, 0},
        {"step 0, worse, largest draw", 0.915811f, 0, 0.1, 0.4, {32767}, false, 1},
        {"step 0, worse, next draw", 0.915811f, 0, -5.0, 0.4, {32766}, true, 1},
        {"A = 0, below exp(-1)", 0.0f, 100, 0.3, 1.3, {12054}, true, 1},
        {"A = 0, above exp(-1)", 0.0f, 100, 0.3, 1.3, {12055}, false, 1},
        {"A = 0 at step 0", 0.0f, 0, 0.3, 1.3, {12055}, false, 1},
        {"A = 1, step 10", 1.0f, 10, 0.3, 0.4, {12054}, true, 1},
        {"A = 1, step 10, above", 1.0f, 10, 0.3, 0.4, {12055}, false, 1},
        {"A = 0.5, step 4", 0.5f, 4, 0.1, 0.6, {12055}, false, 1},
        {"A = 0.5, step 4, below", 0.5f, 4, 0.1, 0.6, {12054}, true, 1},
    };
    for (const Case& c : cases) {
        SearchFixture f({}, 2);
        f.params.SA_EXP_FACTOR = c.A;
        f.frontier.random().script(c.draws);
        EXPECT_EQ(acceptMove(f.frontier, c.next, c.current, c.step), c.accepted) << c.name;
        EXPECT_EQ(static_cast<int>(c.draws.size()) - f.frontier.random().scripted_left(), c.drawn)
            << c.name;
    }
}

TEST(Anneal, TiesGoToTheLaterGrouping) {
    // All sums 0: every grouping has F_CT 0, every move is accepted and each
    // accepted grouping ties with the best, so the best is always the last.
    for (const bool constrained : {true, false}) {
        SearchFixture f(scattered(10, 8), 3);
        f.buildAdjacency();
        setSums(f, 4, [](int, int) { return 0.0; });
        f.params.SA_NUM_STEPS = 40;
        f.frontier.random().seed(5);
        f.frontier.set_best_fct(NO_BEST_FCT);
        std::vector<TGroup>& best =
            constrained ? f.frontier.best_geo_grouping() : f.frontier.best_nogeo_grouping();
        for (int process = 0; process < 2; ++process) {
            buildInitialConfiguration(f.frontier);
            if (constrained) {
                annealWithGeography(f.frontier);
            } else {
                annealWithoutGeography(f.frontier);
            }
            EXPECT_EQ(f.frontier.best_fct(), 0.0);
            ASSERT_EQ(best.size(), 3u);
            std::vector<std::set<int>> kept;
            for (const TGroup& g : best) {
                const std::vector<int> listed = SearchFixture::listed(g);
                kept.emplace_back(listed.begin(), listed.end());
                EXPECT_EQ(g.index(), -1);
                EXPECT_EQ(g.count(), 0); // lists only
            }
            EXPECT_EQ(kept, f.membership()) << "process " << process;
            for (int i = 0; i < f.populations.size(); ++i) {
                // The populations stay in the current grouping's groups.
                EXPECT_EQ(
                    f.populations[i].group(),
                    &f.frontier
                         .current_grouping()[static_cast<size_t>(f.populations[i].group_index())]);
            }
        }
    }
}

TEST(Anneal, AProcessWithoutAcceptedMoveLeavesNoBest) {
    // Populations 0 and 1 alike, 2 far from both: the grouping {0 1} {2} is
    // the best, and moving 1 over at step 0 is refused by the draw 32767.
    SearchFixture f(std::vector<Point>(3, Point{0, 0}), 2);
    f.addSegment(0, 1);
    f.addSegment(1, 2);
    f.addSegment(2, 0);
    setSums(f, 4, [](int i, int j) { return i == j ? 2.0 : (i == 2 || j == 2 ? 40.0 : 8.0); });
    f.params.SA_NUM_STEPS = 1;
    f.assign({0, 0, 1});
    f.frontier.set_best_fct(NO_BEST_FCT);
    f.frontier.random().script({0, 0, 0, 32767}); // frontier 0, segment 1-2, end 1, refusal
    annealWithGeography(f.frontier);
    EXPECT_EQ(f.frontier.random().scripted_left(), 0);
    EXPECT_TRUE(f.frontier.best_geo_grouping().empty());
    EXPECT_EQ(f.frontier.best_fct(), NO_BEST_FCT);
    EXPECT_EQ(f.membership(), (std::vector<std::set<int>>{{0, 1}, {2}}));
    const std::string log = f.streams.long_log.str();
    EXPECT_NE(log.find("Group 0: 0 1 \tGroup 1: 2 \tinitFCT: "), std::string::npos) << log;
    EXPECT_NE(log.find("\nbestFCT: -9999.99\n"), std::string::npos) << log;
}
