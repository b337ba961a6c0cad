// TSegment: one edge of the Voronoi adjacency of the populations, joining
// the two populations whose cells share it. It keeps the end points of the
// edge on the sweep's axes (x the scaled y, y the scaled x); for a ray the
// far end lies on the clipping box around the populations. The search reads
// only the two populations (indices and references), never the end points.
// TSegmentVect: the analysis object's list of segments, in derivation order.
#pragma once

#include "grouping/driver_vectors.h"

namespace grouping {

class TPopulation;

class TSegment {
  public:
    float x1 = 0.0f; // first end point: a Voronoi vertex
    float y1 = 0.0f;
    float x2 = 0.0f; // second end point: the other vertex, or for a ray a point of the box
    float y2 = 0.0f;
    float far_x = 0.0f; // for a ray, where its line leaves the box on the other side
    float far_y = 0.0f;
    int open = 0;         // 1 for a ray (an edge with one vertex)
    int first_index = -1; // positions of the two populations in the population set
    int second_index = -1;
    int spare = 0;                            // kept at 0
    int mark = 0;                             // not set by the adjacency
    TPopulation* first_population = nullptr;  // not owned: the population set's
    TPopulation* second_population = nullptr; // not owned
};

// The list owns its segments, which live as long as the analysis object that
// holds the list (the whole run); the neighbour lists and frontiers of the
// search only point at them.
class TSegmentVect : public MY_TIArrayAsVector<TSegment> {
  public:
    TSegmentVect() : MY_TIArrayAsVector<TSegment>(10, 10) {}
};

} // namespace grouping
