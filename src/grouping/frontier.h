// TFrontier: the analysis object of the grouping driver, bound for the whole
// run to the population set, the run parameters and the output channels
// (none of them owned). It holds the current grouping and the best groupings
// of the constrained and the unconstrained search (each K groups, or absent)
// and the individual-level flag that the input check takes from the project,
// the distance sums of the first engine run with their analysis of molecular
// variance, and the way the engine programs are run.
#pragma once

#include <vector>

#include "grouping/amova.h"
#include "grouping/driver_logs.h"
#include "grouping/exchange_settings.h"
#include "grouping/group.h"
#include "grouping/population.h"
#include "grouping/run_parameters.h"
#include "grouping/segment.h"

namespace grouping {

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
};

} // namespace grouping
