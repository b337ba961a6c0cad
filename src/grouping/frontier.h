// TFrontier: the analysis object of the grouping driver, bound for the whole
// run to the population set, the run parameters and the output channels
// (none of them owned). It holds the current grouping and the best groupings
// of the constrained and the unconstrained search (each K groups, or absent)
// and the individual-level flag that the input check takes from the project,
// the distance sums of the first engine run with their analysis of molecular
// variance, and the way the engine programs are run. For the search it also
// holds the Voronoi generator and the segments of the adjacency, the
// frontiers between the groups of the current grouping, the best F_CT of the
// search under way, the last move (so that it can be undone) and the random
// generator; for the map pages, where their web-map script comes from.
#pragma once

#include <vector>

#include "grouping/amova.h"
#include "grouping/driver_logs.h"
#include "grouping/exchange_settings.h"
#include "grouping/genetic_frontier.h"
#include "grouping/group.h"
#include "grouping/map_script_settings.h"
#include "grouping/population.h"
#include "grouping/random_draws.h"
#include "grouping/run_parameters.h"
#include "grouping/segment.h"
#include "grouping/voronoi.h"

namespace grouping {

// The best F_CT at the start of a search: below every F_CT a grouping gets.
inline constexpr double NO_BEST_FCT = -9999.99;

// The last move of the search: the moved population, the segment and the
// frontier it was chosen on (none for a free move), the group it left and
// the group it joined (groups of the current grouping).
struct SearchMove {
    TPopulation* moved = nullptr; // not owned
    TSegment* segment = nullptr;  // not owned
    int frontier = -1;            // position in the frontier array, -1: none
    TGroup* source = nullptr;     // not owned
    TGroup* target = nullptr;     // not owned
};

class TFrontier {
  public:
    TFrontier(Sample& populations, const RunParameters& params, DriverStreams& io)
        : populations_(populations), params_(params), io_(io) {}
    TFrontier(const TFrontier&) = delete;
    TFrontier& operator=(const TFrontier&) = delete;

    Sample& populations() { return populations_; }
    const RunParameters& parameters() const { return params_; }
    DriverStreams& streams() { return io_; }

    // A grouping is absent while it holds no group.
    std::vector<TGroup>& current_grouping() { return current_; }
    std::vector<TGroup>& best_geo_grouping() { return best_geo_; }
    std::vector<TGroup>& best_nogeo_grouping() { return best_nogeo_; }

    // 1 when the project's data are genotypic, so that the individual level
    // enters the analysis of variance.
    int individual_level() const { return individual_level_; }
    void set_individual_level(int flag) { individual_level_ = flag; }

    // The segments of the Voronoi adjacency, each joining two neighbours.
    TSegmentVect& segments() { return segments_; }

    TAmova& amova() { return amova_; }
    EngineExchangeSettings& exchange() { return exchange_; }

    voronoi& voronoi_generator() { return voronoi_; }
    // The frontiers between the groups of the current grouping.
    TGeneticFrontierArray& frontiers() { return frontiers_; }
    double best_fct() const { return best_fct_; }
    void set_best_fct(double fct) { best_fct_ = fct; }
    SearchMove& last_move() { return last_move_; }
    RandomDraws& random() { return random_; }
    MapScriptSettings& map_settings() { return map_settings_; }

  private:
    Sample& populations_;         // not owned
    const RunParameters& params_; // not owned
    DriverStreams& io_;           // not owned
    std::vector<TGroup> current_;
    std::vector<TGroup> best_geo_;
    std::vector<TGroup> best_nogeo_;
    int individual_level_ = 0;
    TSegmentVect segments_;
    TAmova amova_;
    EngineExchangeSettings exchange_;
    voronoi voronoi_;
    TGeneticFrontierArray frontiers_;
    double best_fct_ = NO_BEST_FCT;
    SearchMove last_move_;
    RandomDraws random_;
    MapScriptSettings map_settings_ = mapScriptSettingsFromEnvironment();
};

} // namespace grouping
