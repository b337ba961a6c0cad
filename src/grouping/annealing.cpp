/*
 * Runs a search process over the one grouping held in the populations' group indices: score it,
 * propose a move, score again, then keep the result or undo it. A proposal changes that grouping
 * in place and records itself as the last move, which is all undoMove works from, so a proposal
 * has to be settled before the next one is made. The constrained process also needs the list of
 * frontiers to match the current grouping, so it is built before the loop and again after an
 * accepted move. The best F_CT and best groups are kept in the TFrontier object, not in the loop.
 */
#include "grouping/annealing.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "grouping/amova.h"
#include "grouping/driver_assert.h"
#include "grouping/platform.h"

namespace grouping {

namespace {

// Empties the group and lists again, in population order, every population
// whose group index is the group's.
void refill(TGroup& group, Sample& populations) {
    // Membership is read back from the populations' own indices, so a caller must have changed
    // those before it refills a group.
    group.clear();
    for (int i = 0; i < populations.size(); ++i) {
        if (populations[i].group_index() == group.index()) {
            addPopulationToGroup(group, populations[i]);
        }
    }
}

// Moves the population from its group into the target and remembers the move.
void makeMove(TFrontier& frontier, TPopulation& candidate, TGroup& target, TSegment* segment,
              int frontier_index) {
    // Fetched before the add, which makes the target the candidate's group.
    TGroup& source = *candidate.group();
    addPopulationToGroup(target, candidate);
    // Must follow the add: the candidate then carries the target's index and is passed over. If
    // group 2 holds 1, 4 and 7 and 4 moves away, this lists 1 and 7; in the other order 4 would be
    // listed in both groups.
    refill(source, frontier.populations());
    // The record points at elements of the current grouping, so that vector must not be resized
    // while the move may still be undone.
    frontier.last_move() = SearchMove{&candidate, segment, frontier_index, &source, &target};
}

// The best grouping becomes the current one, as lists of members: group g
// lists, in population order, every population whose group index is g.
void keepAsBest(TFrontier& frontier, std::vector<TGroup>& best) {
    const size_t K = frontier.current_grouping().size();
    if (best.size() != K) {
        best.clear();
        best.resize(K);
    }
    for (TGroup& g : best) {
        g.clear();
    }
    Sample& populations = frontier.populations();
    for (int i = 0; i < populations.size(); ++i) {
        const int g = populations[i].group_index();
        GROUPING_ASSERT(g >= 0 && static_cast<size_t>(g) < K, "population in no group");
        // Uses list() and not addPopulationToGroup, because the population has to stay in its
        // current group for the search to go on.
        best[static_cast<size_t>(g)].list(populations[i]);
    }
}

// "Group g: " and the numbers of the populations with group index g, for
// each group, each followed by a tab.
void writeCurrentGroups(std::ostream& log, TFrontier& frontier) {
    Sample& populations = frontier.populations();
    const int K = static_cast<int>(frontier.current_grouping().size());
    for (int g = 0; g < K; ++g) {
        log << "Group " << g << ": ";
        for (int i = 0; i < populations.size(); ++i) {
            if (populations[i].group_index() == g) {
                log << populations[i].number() << " ";
            }
        }
        log << "\t";
    }
}

// The same for the members of each group of a best grouping.
void writeBestGroups(std::ostream& log, const std::vector<TGroup>& best) {
    for (size_t g = 0; g < best.size(); ++g) {
        log << "Group " << g << ": ";
        for (int k = 0; k < best[g].nb_members(); ++k) {
            log << best[g].member(k).number() << " ";
        }
        log << "\t";
    }
}

void anneal(TFrontier& frontier, bool constrained) {
    std::ostream& log = frontier.streams().long_log;
    std::vector<TGroup>& best =
        constrained ? frontier.best_geo_grouping() : frontier.best_nogeo_grouping();
    if (constrained) {
        buildGeneticFrontiers(frontier);
    }
    // From here on `current` is the F_CT of the grouping as it stands between steps. The starting
    // grouping is scored and logged only; keepAsBest is reached through accepted moves.
    double current = computeFCT(frontier);
    writeCurrentGroups(log, frontier);
    log << "initFCT: " << current << std::endl;
    const int steps = frontier.parameters().SA_NUM_STEPS;
    for (int s = 0; s < steps; ++s) {
        // Tested before a proposal, so a stop leaves no move half settled.
        if (stopRequested()) {
            break; // a signal asked the driver to stop: the search ends here
        }
        if (constrained) {
            proposeFrontierMove(frontier);
        } else {
            proposeFreeMove(frontier);
        }
        const double next = computeFCT(frontier);
        if (acceptMove(frontier, next, current, s)) {
            current = next;
            if (next >= frontier.best_fct()) {
                frontier.set_best_fct(next);
                keepAsBest(frontier, best);
            }
            if (constrained) {
                rebuildGeneticFrontiers(frontier);
            }
        } else {
            // The frontiers need no rebuild here, since the membership they were built from is
            // restored, and `current` still holds its score.
            undoMove(frontier);
        }
    }
    writeBestGroups(log, best);
    log << "bestFCT: " << frontier.best_fct() << std::endl;
}

} // namespace

void buildGeneticFrontiers(TFrontier& frontier) {
    TGeneticFrontierArray& frontiers = frontier.frontiers();
    frontiers.Flush();
    const int K = static_cast<int>(frontier.current_grouping().size());
    // One pass over the segments into the frontier of each pair (g1, g2),
    // made when its first segment comes; then the frontiers in pair order.
    std::vector<std::unique_ptr<TGeneticFrontier>> pairs(static_cast<size_t>(K) *
                                                         static_cast<size_t>(K));
    TSegmentVect& segments = frontier.segments();
    for (int s = 0; s < segments.GetItemsInContainer(); ++s) {
        TSegment& segment = *segments[s];
        const int a = segment.first_population->group_index();
        const int b = segment.second_population->group_index();
        if (a == b || a < 0 || b < 0) {
            continue;
        }
        // The larger index comes first, so both directions of a segment share one slot. With K =
        // 3, groups 0 and 2 give slot 2 * 3 + 0 = 6, after (1, 0) in slot 3 and before (2, 1) in
        // slot 7.
        const int g1 = a > b ? a : b;
        const int g2 = a > b ? b : a;
        std::unique_ptr<TGeneticFrontier>& slot =
            pairs[static_cast<size_t>(g1) * static_cast<size_t>(K) + static_cast<size_t>(g2)];
        if (!slot) {
            slot = std::make_unique<TGeneticFrontier>(g1, g2);
        }
        slot->add(segment);
    }
    for (std::unique_ptr<TGeneticFrontier>& slot : pairs) {
        if (slot) {
            frontiers.Add(slot.get());
            // Released only after Add has returned, so the slot owns the frontier until the array
            // holds it.
            slot.release();
        }
    }
}

void rebuildGeneticFrontiers(TFrontier& frontier) {
    buildGeneticFrontiers(frontier);
}

void proposeFrontierMove(TFrontier& frontier) {
    TGeneticFrontierArray& frontiers = frontier.frontiers();
    RandomDraws& random = frontier.random();
    GROUPING_ASSERT(frontiers.GetItemsInContainer() > 0, "frontier move without a frontier");
    // There is no limit on the tries: some frontier segment must have an end in a group of more
    // than one member. The frontier is drawn before the segment, so with even draws and two
    // frontiers of 1 and 9 segments, the lone segment comes up half the time and each of the
    // others 1 time in 18.
    for (;;) {
        const int f = random.index_below(frontiers.GetItemsInContainer());
        const TGeneticFrontier& chosen = *frontiers[f];
        TSegment& segment = chosen.segment(random.index_below(chosen.nb_segments()));
        const bool second = random.uniform() >= 0.5;
        TPopulation* candidate = second ? segment.second_population : segment.first_population;
        TPopulation* other = second ? segment.first_population : segment.second_population;
        if (candidate != nullptr && candidate->group() != nullptr &&
            candidate->group()->count() > 1 && other != nullptr && other->group() != nullptr) {
            makeMove(frontier, *candidate, *other->group(), &segment, f);
            return;
        }
    }
}

void proposeFreeMove(TFrontier& frontier) {
    Sample& populations = frontier.populations();
    std::vector<TGroup>& groups = frontier.current_grouping();
    RandomDraws& random = frontier.random();
    const int K = static_cast<int>(groups.size());
    // With no group empty, more populations than groups means that some group has two members, so
    // the first redraw loop can end; K >= 2 lets the second one end.
    GROUPING_ASSERT(K >= 2 && populations.size() > K, "free move without a group to leave");
    TPopulation* candidate = &populations[random.index_below(populations.size())];
    while (candidate->group()->count() == 1) {
        candidate = &populations[random.index_below(populations.size())];
    }
    int target = random.index_below(K);
    while (target == candidate->group_index()) {
        target = random.index_below(K);
    }
    makeMove(frontier, *candidate, groups[static_cast<size_t>(target)], nullptr, -1);
}

void undoMove(TFrontier& frontier) {
    const SearchMove& move = frontier.last_move();
    GROUPING_ASSERT(move.moved != nullptr, "undo without a move");
    // Adding first gives the population its old index back, so the refill of the target then
    // leaves it out.
    addPopulationToGroup(*move.source, *move.moved);
    refill(*move.target, frontier.populations());
}

bool acceptMove(TFrontier& frontier, double new_fct, double current_fct, int step) {
    // Returns before the uniform draw: random numbers are used up only by worse groupings, which
    // matters for repeating a sequence of draws.
    if (new_fct >= current_fct) {
        return true;
    }
    const double u = frontier.random().uniform();
    const double A = static_cast<double>(frontier.parameters().SA_EXP_FACTOR);
    double s_to_a = 0.0;
    if (A == 0.0) {
        s_to_a = 1.0;
    } else if (step == 0 && A > 0.0) {
        s_to_a = 0.0;
    } else {
        // The factor grows with the step when A > 0, so losses get harder to accept. With A =
        // 0.915811421, step 10000 gives about 4605, and a loss of 0.001 passes with probability
        // exp(-4.605), about 0.01. For A < 0, step 0 gives infinity, the exponential is 0 and the
        // loss is refused.
        s_to_a = std::pow(static_cast<double>(step), A);
    }
    return u < std::exp(s_to_a * (new_fct - current_fct));
}

void annealWithGeography(TFrontier& frontier) {
    anneal(frontier, true);
}

void annealWithoutGeography(TFrontier& frontier) {
    anneal(frontier, false);
}

} // namespace grouping
