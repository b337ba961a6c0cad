// The random initial groupings of the search. Each population's neighbour
// list is built from the segments of the Voronoi adjacency and shuffled;
// group 0 then grows depth first from a random seed population through the
// neighbour lists to P - K + 1 members, and each other group takes the first
// population, in population order, that is still in no group. With an
// adjacency that joins all the populations, group 0 is a connected set and
// every population ends in a group; the search refuses any other adjacency
// before it starts (firstUnreachedPopulation).
#pragma once

#include "grouping/frontier.h"

namespace grouping {

// A new random initial grouping as the current grouping: K empty groups with
// the indices 0 to K - 1, every population in no group, the neighbour lists
// built and shuffled, group 0 grown from a seed, the other groups filled.
void buildInitialConfiguration(TFrontier& frontier);

// Empties every population's neighbour list, then gives each segment, in
// segment order, an entry in the lists of both its populations (the segment
// and the population across it), sets the numbers of neighbours and shuffles
// every list in population order.
void buildNeighbourLists(TFrontier& frontier);

// Fisher-Yates from the end: for k from 0 to n - 1, swaps entries n - k - 1
// and a random index below n - k.
void shuffleNeighbours(TPopulation& population, RandomDraws& random);

// Puts the seed into the group and grows the group from it to `target`
// members.
void seedGroupAndGrow(TGroup& group, int target, TPopulation& seed);

// Depth-first growth: each neighbour of the population, in list order and
// while the running count is below the target, that is in no group joins the
// population's group and grows it in turn before the next neighbour is seen.
void growGroupFromNeighbours(TPopulation& population, int target, int& count);

// The first population, in population order, that the segments do not join
// to population 0; -1 when they join all of them (or there is none).
int firstUnreachedPopulation(TFrontier& frontier);

} // namespace grouping
