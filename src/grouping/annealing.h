// The simulated annealing processes of the grouping search and their moves.
// A constrained process moves a population that lies on a frontier between
// two groups into the group on the other side (the frontiers are rebuilt
// after every accepted move); an unconstrained process moves any population
// into any other group. A move never takes the last member of a group, so no
// group ever empties. Each accepted grouping whose F_CT reaches the best of
// the search so far (ties included) becomes the best grouping: K groups that
// only list their members.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

// Replaces the frontiers by those of the current grouping: for g1 from 0 to
// K - 1 and g2 below it, the segments joining a population of g1 and one of
// g2, in segment order; pairs of groups without such a segment get none.
void buildGeneticFrontiers(TFrontier& frontier);
// The same, after an accepted constrained move.
void rebuildGeneticFrontiers(TFrontier& frontier);

// Draws a frontier, one of its segments and a side until the population on
// that side lies in a group of more than one member, and moves it into the
// group at the other end. There must be a frontier.
void proposeFrontierMove(TFrontier& frontier);
// Draws a population until its group has more than one member, and a target
// group until it is another group, and moves the population there.
void proposeFreeMove(TFrontier& frontier);
// Puts the moved population back into its source group; the membership of
// both groups is as before the move (the source's list then ends with it).
void undoMove(TFrontier& frontier);

// Whether the process takes the grouping of F_CT `new_fct` in place of that
// of `current_fct` at step `step`: always when it is not worse; otherwise
// when a uniform draw is below exp(s^A (new - current)), A being
// SA_EXP_FACTOR (s^A is 1 for A = 0, 0 for s = 0 and A > 0).
[[nodiscard]] bool acceptMove(TFrontier& frontier, double new_fct, double current_fct, int step);

// One constrained, or unconstrained, process of SA_NUM_STEPS steps from the
// current grouping, with its lines on the long log (the initial grouping and
// F_CT, then the best grouping and F_CT of the search so far). A stop
// request (grouping/platform.h) ends the process before its next step.
void annealWithGeography(TFrontier& frontier);
void annealWithoutGeography(TFrontier& frontier);

} // namespace grouping
