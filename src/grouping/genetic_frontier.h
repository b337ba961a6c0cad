// TGeneticFrontier: the frontier between two groups g1 > g2 of the current
// grouping, as the constrained search sees it: every segment of the Voronoi
// adjacency whose two populations lie one in g1 and the other in g2, in
// segment order. It points at the segments without owning them (they belong
// to the analysis object's segment list). TGeneticFrontierArray owns its
// frontiers; the search rebuilds it whenever the grouping changes.
#pragma once

#include "grouping/driver_assert.h"
#include "grouping/driver_vectors.h"
#include "grouping/segment.h"

namespace grouping {

class TGeneticFrontier {
  public:
    TGeneticFrontier(int g1, int g2) : g1_(g1), g2_(g2) {
        GROUPING_ASSERT(g1 > g2 && g2 >= 0, "frontier between groups not ordered g1 > g2 >= 0");
        segments_.ownsElements(0);
    }
    TGeneticFrontier(const TGeneticFrontier&) = delete;
    TGeneticFrontier& operator=(const TGeneticFrontier&) = delete;

    int g1() const { return g1_; }
    int g2() const { return g2_; }
    int nb_segments() const { return segments_.GetItemsInContainer(); }
    TSegment& segment(int k) const {
        GROUPING_ASSERT(k >= 0 && k < nb_segments(), "segment index outside the frontier");
        return *segments_[k];
    }
    void add(TSegment& segment) { segments_.Add(&segment); }

  private:
    MY_TIArrayAsVector<TSegment> segments_{10, 10}; // not owned: the analysis object's segments
    int g1_;
    int g2_;
};

class TGeneticFrontierArray : public MY_TIArrayAsVector<TGeneticFrontier> {
  public:
    TGeneticFrontierArray() : MY_TIArrayAsVector<TGeneticFrontier>(2, 10) {} // owns its frontiers
};

} // namespace grouping
