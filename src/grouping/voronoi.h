// voronoi: the Voronoi adjacency of the populations, by Fortune's sweep-line
// algorithm over their scaled positions. Every Voronoi edge becomes a
// TSegment joining the two populations whose cells share it; the search
// builds its neighbour lists and frontiers from these segments. Lifecycle:
// give the generator the population set, then call buildVoronoiAdjacency;
// every call starts from fresh state, and the sweep's records and blocks are
// released when the call ends (only the segments stay, in the given list).
// The sweep works on its own axes: a site's x is the population's scaled y
// and its y the scaled x.
#pragma once

#include <cstddef>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "grouping/driver_vectors.h"
#include "grouping/population.h"
#include "grouping/segment.h"

namespace grouping {

// A Voronoi vertex, recorded at each circle event of the sweep.
struct vertice {
    float x = 0.0f;
    float y = 0.0f;
    int sites[3] = {-1, -1, -1}; // site numbers of the three cells that meet there
};

// A bisector created by the sweep, with the two populations it separates
// (found by their coordinates).
struct bisectrice {
    int first_index = -1;
    int second_index = -1;
    float a = 0.0f; // the line a*x + b*y = c, with a = 1 or b = 1
    float b = 0.0f;
    float c = 0.0f;
    TPopulation* first_population = nullptr;  // not owned: the population set's
    TPopulation* second_population = nullptr; // not owned
};

using vertice_vect = MY_TIArrayAsVector<vertice>;       // owns its vertices
using bisectrice_vect = MY_TIArrayAsVector<bisectrice>; // owns its bisectors

class voronoi {
  public:
    // A site of the sweep (a population), or a vertex record of the sweep.
    struct Site {
        float x = 0.0f;
        float y = 0.0f;
        int number = 0; // site: position in the population set; vertex: creation number
        int refcnt = 0;
        Site* next_free = nullptr;
    };

    voronoi();
    voronoi(const voronoi&) = delete;
    voronoi& operator=(const voronoi&) = delete;
    ~voronoi();

    // The population set the adjacency is built on (not owned).
    void setPopulations(Sample& populations) { ArrayPops_ = &populations; }
    // The driver's segment list (not owned); the build takes its list as a parameter.
    void setSegmentList(TSegmentVect& segments) { segments_ = &segments; }

    // Appends the segments of the adjacency to `segments`, then corrects the
    // directions of the rays of the whole list. The messages go to `out`; a
    // message that asks for a key reads one character from `in`, unless
    // `simulations` is nonzero (a simulation run must end by itself). When the
    // system refuses memory, the message names the site and the bytes in use
    // and std::bad_alloc travels on to the driver, which ends with its
    // out-of-memory status.
    void buildVoronoiAdjacency(TSegmentVect& segments, std::ostream& out, std::istream& in,
                               int simulations);

    // For each ray of the list: when the line of an earlier segment crosses
    // the ray's line inside the ray's box, the ray's second end point becomes
    // its alternative far end.
    static void reorientOpenSegments(TSegmentVect& segments);

    // Whether a point lies on the clipping box of the last build (exact comparisons).
    bool isOnClipBorder(float x, float y) const;
    // Whether both populations of the bisector are among the vertex's sites.
    static bool bisectorHasVertex(const bisectrice& b, const vertice& v);
    // Order of the sites: by y, then by x; -1, 0 or 1.
    static int compareSites(const Site& s1, const Site& s2);

    // The bytes the last build obtained through its allocator.
    std::size_t totalBytesAllocated() const { return total_alloc_; }
    // Caps what the allocator may obtain, so that a refusal can be provoked;
    // unlimited unless set.
    void setMemoryLimit(std::size_t bytes) { memory_limit_ = bytes; }

  private:
    static constexpr int LE = 0; // the side of a half-edge: left
    static constexpr int RE = 1; // right

    // A bisector of two sites while the sweep builds it.
    struct Edge {
        double a = 0.0; // the line a*x + b*y = c
        double b = 0.0;
        double c = 0.0;
        Site* ep[2] = {nullptr, nullptr};  // not owned: its end vertices, once known
        Site* reg[2] = {nullptr, nullptr}; // not owned: the two sites, the lower first
        int edgenbr = 0;
        Edge* next_free = nullptr;
    };
    // One side of an edge in the sweep's edge list, and an entry of the queue.
    struct Halfedge {
        Halfedge* ELleft = nullptr;
        Halfedge* ELright = nullptr;
        Edge* ELedge = nullptr; // not owned; none for the two ends of the list
        int ELrefcnt = 0;       // references from the edge-list hash table
        char ELpm = LE;
        Site* vertex = nullptr; // not owned: the pending circle-event vertex
        double ystar = 0.0;     // queue key
        Halfedge* PQnext = nullptr;
        bool deleted = false; // out of the edge list, still held by the hash table
        Halfedge* next_free = nullptr;
    };
    template <class T> struct FreeList {
        T* head = nullptr;
        std::vector<std::unique_ptr<T[]>> blocks; // owned, refilled sqrt_nsites_ records at a time
    };
    // Where a bisector is recorded, which names its count message.
    enum class Event { Site, Circle };

    void resetState();
    void releaseBlocks();
    // Refuses (std::bad_alloc) what would pass the memory limit.
    void checkRoom(std::size_t bytes) const;
    template <class T> T* getFree(FreeList<T>& list);
    template <class T> static void makeFree(T* record, FreeList<T>& list);

    void loadVoronoiSites();
    void setUpSweep();
    Site* nextSite();
    // The sweep with the recording of bisectors and vertices; false when a
    // bisector did not match two populations (the sweep then stops).
    bool runSweep(bisectrice_vect& bisectors, vertice_vect& vertices);
    void voronoiSweep(TSegmentVect& segments);

    // Edge list.
    Halfedge* createHalfedge(Edge* e, int pm);
    static void insertHalfedge(Halfedge* lb, Halfedge* he);
    static void deleteHalfedge(Halfedge* he);
    Halfedge* getHash(int b);
    Halfedge* leftBoundary(float px, float py);
    Site* leftRegion(const Halfedge* he) const;
    Site* rightRegion(const Halfedge* he) const;
    static bool rightOf(const Halfedge* he, double px, double py);

    // Event queue.
    int queueBucket(const Halfedge* he);
    void queueInsert(Halfedge* he, Site* v, double offset);
    void queueDelete(Halfedge* he);
    bool queueEmpty() const { return PQcount_ == 0; }
    Halfedge* queueMinimum();
    Halfedge* queueExtractMin();

    // Geometry.
    Edge* bisect(Site* s1, Site* s2);
    Site* intersect(Halfedge* el1, Halfedge* el2);
    void endpoint(Edge* e, int lr, Site* s);
    static double dist(const Site* s, const Site* t);
    void deref(Site* v);

    // Recording and derivation.
    [[nodiscard]] bool recordBisector(const Edge* e, Event event, bisectrice_vect& bisectors);
    [[nodiscard]] bool deriveSegment(const bisectrice& b, const vertice_vect& vertices,
                                     TSegmentVect& segments);
    [[nodiscard]] bool deriveRay(const bisectrice& b, const vertice& v, TSegmentVect& segments);
    void hitAnyKey(const char* message);

    int nedges_ = 0;
    FreeList<Edge> efl_;
    FreeList<Halfedge> hfl_;
    Halfedge* ELleftend_ = nullptr;
    Halfedge* ELrightend_ = nullptr;
    int ELhashsize_ = 0;
    std::vector<Halfedge*> ELhash_; // not owned: entries of the half-edge blocks
    int ntry_ = 0;
    int totalsearch_ = 0;
    int PQhashsize_ = 0;
    std::unique_ptr<Halfedge[]> PQhash_; // one dummy head per bucket
    int PQcount_ = 0;
    int PQmin_ = 0;
    std::size_t total_alloc_ = 0;
    std::vector<Site> sites_; // room in blocks of 4000 sites
    int nsites_ = 0;
    int siteidx_ = 0;
    int sqrt_nsites_ = 0;
    int nvertices_ = 0;
    FreeList<Site> sfl_;
    Site* bottomsite_ = nullptr; // not owned: an entry of the site array
    float xmin_ = 0.0f;
    float xmax_ = 0.0f;
    float ymin_ = 0.0f;
    float ymax_ = 0.0f;
    float deltax_ = 0.0f;
    float deltay_ = 0.0f;
    TSegmentVect* segments_ = nullptr; // not owned
    float minX_ = 0.0f;
    float maxX_ = 0.0f;
    float minY_ = 0.0f;
    float maxY_ = 0.0f;
    Sample* ArrayPops_ = nullptr; // not owned

    // The console of the current build.
    std::ostream* out_ = nullptr;
    std::istream* in_ = nullptr;
    bool wait_for_key_ = true;
    std::size_t memory_limit_ = std::numeric_limits<std::size_t>::max();
};

} // namespace grouping
