/*
 * Builds the starting grouping: one group grown over the adjacency from a random seed, then K - 1
 * groups of one population each. The segments must already be in place, because the neighbour
 * lists that growth follows are made from them and shuffled, which varies the group's shape.
 * Growth reaches its target only if enough populations are connected to the seed; a separate walk
 * over the segments' indices finds a population that is cut off.
 */
#include "grouping/initial_configuration.h"

#include <memory>
#include <utility>
#include <vector>

#include "grouping/driver_assert.h"

namespace grouping {

namespace {

// Appends to the population's list, which then owns it, the entry of the
// neighbour across the segment.
void addNeighbour(TPopulation& population, TSegment& segment, TPopulation& neighbour) {
    // The pointer is released only after the list has taken the entry, so a throwing Add leaks
    // nothing and the entry keeps one owner.
    auto entry = std::make_unique<TPopAndSeg>(TPopAndSeg{&segment, &neighbour});
    population.neighbours().Add(entry.get());
    entry.release();
}

} // namespace

void buildInitialConfiguration(TFrontier& frontier) {
    Sample& populations = frontier.populations();
    const int P = populations.size();
    const int K = frontier.parameters().NUM_GROUPS;
    GROUPING_ASSERT(K >= 1 && K <= P, "initial grouping without room for its groups");
    std::vector<TGroup>& groups = frontier.current_grouping();
    for (int i = 0; i < P; ++i) {
        populations[i].leave_group();
    }
    groups.clear(); // no population refers to these groups any more
    // Full size comes before any population joins: populations keep pointers to their group, which
    // a later reallocation would leave dangling. The indices are also set first, since joining
    // copies them and -1 means ungrouped.
    groups.resize(static_cast<size_t>(K));
    for (int g = 0; g < K; ++g) {
        groups[static_cast<size_t>(g)].set_index(g);
    }
    buildNeighbourLists(frontier);
    TPopulation& seed = populations[frontier.random().index_below(P)];
    // With P = 10 and K = 3 the target is 8, which leaves one population for each of the other two
    // groups.
    seedGroupAndGrow(groups[0], P - K + 1, seed);
    for (int g = 1; g < K; ++g) {
        for (int i = 0; i < P; ++i) {
            if (populations[i].group_index() == -1) {
                addPopulationToGroup(groups[static_cast<size_t>(g)], populations[i]);
                break;
            }
        }
    }
}

void buildNeighbourLists(TFrontier& frontier) {
    Sample& populations = frontier.populations();
    for (int i = 0; i < populations.size(); ++i) {
        populations[i].neighbours().Flush();
    }
    TSegmentVect& segments = frontier.segments();
    for (int s = 0; s < segments.GetItemsInContainer(); ++s) {
        TSegment& segment = *segments[s];
        TPopulation* first = segment.first_population;
        TPopulation* second = segment.second_population;
        GROUPING_ASSERT(first != nullptr && second != nullptr, "segment without its populations");
        addNeighbour(*first, segment, *second);
        addNeighbour(*second, segment, *first);
    }
    for (int i = 0; i < populations.size(); ++i) {
        TPopulation& p = populations[i];
        p.set_nb_neighbours(p.neighbours().GetItemsInContainer());
        shuffleNeighbours(p, frontier.random());
    }
}

void shuffleNeighbours(TPopulation& population, RandomDraws& random) {
    MY_TIArrayAsVector<TPopAndSeg>& list = population.neighbours();
    const int n = list.GetItemsInContainer();
    // Each pass fills the last open place from those still open: with n = 4, place 3 is drawn from
    // four entries, then place 2 from three.
    for (int k = 0; k < n; ++k) {
        const int r = random.index_below(n - k);
        std::swap(list[n - k - 1], list[r]);
    }
}

void seedGroupAndGrow(TGroup& group, int target, TPopulation& seed) {
    addPopulationToGroup(group, seed);
    int count = 1;
    growGroupFromNeighbours(seed, target, count);
}

// Grows depth first. The population must already be in a group, which its neighbours then join;
// the shared count stops every level of the recursion at the target.
void growGroupFromNeighbours(TPopulation& population, int target, int& count) {
    MY_TIArrayAsVector<TPopAndSeg>& list = population.neighbours();
    for (int k = 0; k < list.GetItemsInContainer() && count < target; ++k) {
        TPopulation& neighbour = *list[k]->population;
        if (neighbour.group_index() == -1) {
            addPopulationToGroup(*population.group(), neighbour);
            ++count;
            growGroupFromNeighbours(neighbour, target, count);
        }
    }
}

// Returns the lowest index not connected to population 0, or -1 if there is none: four populations
// with segments 0-1 and 2-3 give 2.
int firstUnreachedPopulation(TFrontier& frontier) {
    const int P = frontier.populations().size();
    if (P == 0) {
        return -1;
    }
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(P));
    TSegmentVect& segments = frontier.segments();
    for (int s = 0; s < segments.GetItemsInContainer(); ++s) {
        const int a = segments[s]->first_index;
        const int b = segments[s]->second_index;
        GROUPING_ASSERT(a >= 0 && a < P && b >= 0 && b < P, "segment outside the population set");
        neighbours[static_cast<size_t>(a)].push_back(b);
        neighbours[static_cast<size_t>(b)].push_back(a);
    }
    std::vector<char> reached(static_cast<size_t>(P), 0);
    std::vector<int> to_visit = {0};
    reached[0] = 1;
    while (!to_visit.empty()) {
        const int i = to_visit.back();
        to_visit.pop_back();
        for (const int j : neighbours[static_cast<size_t>(i)]) {
            if (reached[static_cast<size_t>(j)] == 0) {
                // Marking on push, not on pop, puts each population on the stack only once.
                reached[static_cast<size_t>(j)] = 1;
                to_visit.push_back(j);
            }
        }
    }
    for (int i = 0; i < P; ++i) {
        if (reached[static_cast<size_t>(i)] == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace grouping
