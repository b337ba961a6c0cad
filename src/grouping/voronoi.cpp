// The Voronoi adjacency around the sweep: loading and sorting the sites,
// recording each bisector with the two populations it separates, deriving
// the segments from the bisectors and vertices, and correcting the rays.
#include "grouping/voronoi.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "grouping/driver_assert.h"

namespace grouping {

namespace {

// The site array grows by this many sites.
constexpr int SITE_BLOCK = 4000;
// A population lies on a site when both coordinates are this close.
constexpr double SAME_POSITION = 1e-5;
// Two vertices of a bisector this close (sum of the coordinate differences)
// are one point, and the bisector gives no segment.
constexpr double SAME_VERTEX = 1e-7;
// The midpoint lies between the vertex and a box point when the distances
// add up to within this.
constexpr double ON_THE_WAY = 1e-5;

struct Point {
    float x;
    float y;
};

double distance(double ax, double ay, double bx, double by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Whether M lies between V and P (the distances add up).
bool between(const vertice& v, double mx, double my, const Point& p) {
    return std::fabs(distance(v.x, v.y, p.x, p.y) -
                     (distance(v.x, v.y, mx, my) + distance(mx, my, p.x, p.y))) < ON_THE_WAY;
}

// Appends a record the vector then owns.
template <class T> void addOwned(MY_TIArrayAsVector<T>& v, std::unique_ptr<T> record) {
    v.Add(record.get());
    record.release();
}

// Appends the segment of bisector b with the given end points.
void appendSegment(TSegmentVect& segments, const bisectrice& b, Point first, Point second,
                   Point far_end, int open) {
    auto s = std::make_unique<TSegment>();
    s->x1 = first.x;
    s->y1 = first.y;
    s->x2 = second.x;
    s->y2 = second.y;
    s->far_x = far_end.x;
    s->far_y = far_end.y;
    s->open = open;
    s->first_index = b.first_index;
    s->second_index = b.second_index;
    s->first_population = b.first_population;
    s->second_population = b.second_population;
    addOwned(segments, std::move(s));
}

// The line through a segment's first and second end point.
struct Line {
    bool vertical = false;
    float x = 0.0f; // of a vertical line
    float slope = 0.0f;
    float intercept = 0.0f;
};

Line lineOf(const TSegment& s) {
    Line l;
    if (s.x1 - s.x2 == 0.0f) {
        l.vertical = true;
        l.x = s.x1;
        return l;
    }
    l.slope = (s.y1 - s.y2) / (s.x1 - s.x2);
    l.intercept = s.y1 - l.slope * s.x1;
    return l;
}

// Strictly between when first < second, inclusively otherwise.
bool withinSpan(float c, float first, float second) {
    return first < second ? (first < c && c < second) : (second <= c && c <= first);
}

} // namespace

voronoi::voronoi() = default;
voronoi::~voronoi() = default;

void voronoi::buildVoronoiAdjacency(TSegmentVect& segments, std::ostream& out, std::istream& in,
                                    int simulations) {
    GROUPING_ASSERT(ArrayPops_ != nullptr, "Voronoi adjacency built without its population set");
    out_ = &out;
    in_ = &in;
    wait_for_key_ = simulations == 0;
    resetState();
    try {
        loadVoronoiSites();
        setUpSweep();
        voronoiSweep(segments);
    } catch (const std::bad_alloc&) {
        out << "Insufficient memory processing site " << siteidx_ << "(" << total_alloc_
            << " bytes in use" << std::endl;
        releaseBlocks();
        throw;
    }
    releaseBlocks();
    reorientOpenSegments(segments);
}

void voronoi::resetState() {
    releaseBlocks();
    nedges_ = 0;
    ntry_ = 0;
    totalsearch_ = 0;
    PQhashsize_ = 0;
    PQcount_ = 0;
    PQmin_ = 0;
    total_alloc_ = 0;
    nsites_ = 0;
    siteidx_ = 0;
    sqrt_nsites_ = 0;
    nvertices_ = 0;
    xmin_ = xmax_ = ymin_ = ymax_ = 0.0f;
    deltax_ = deltay_ = 0.0f;
    minX_ = maxX_ = minY_ = maxY_ = 0.0f;
}

// The blocks go back to the system; the byte count of the build stays.
void voronoi::releaseBlocks() {
    efl_ = FreeList<Edge>{};
    hfl_ = FreeList<Halfedge>{};
    sfl_ = FreeList<Site>{};
    ELleftend_ = nullptr;
    ELrightend_ = nullptr;
    ELhashsize_ = 0;
    ELhash_ = std::vector<Halfedge*>{};
    PQhash_.reset();
    sites_ = std::vector<Site>{};
    bottomsite_ = nullptr;
}

void voronoi::loadVoronoiSites() {
    const Sample& pops = *ArrayPops_;
    checkRoom(SITE_BLOCK * sizeof(Site));
    sites_.reserve(SITE_BLOCK);
    total_alloc_ += SITE_BLOCK * sizeof(Site);
    for (int i = 0; i < pops.size(); ++i) {
        Site s;
        s.x = static_cast<float>(pops[i].y());
        s.y = static_cast<float>(pops[i].x());
        s.number = i;
        sites_.push_back(s);
        ++nsites_;
        if (nsites_ % SITE_BLOCK == 0) {
            checkRoom(SITE_BLOCK * sizeof(Site));
            sites_.reserve(static_cast<std::size_t>(nsites_ + SITE_BLOCK));
            total_alloc_ += SITE_BLOCK * sizeof(Site);
        }
    }
    std::stable_sort(sites_.begin(), sites_.end(),
                     [](const Site& a, const Site& b) { return compareSites(a, b) < 0; });
    if (nsites_ == 0) {
        return;
    }
    const auto [lo, hi] = std::minmax_element(
        sites_.begin(), sites_.end(), [](const Site& a, const Site& b) { return a.x < b.x; });
    xmin_ = lo->x;
    xmax_ = hi->x;
    ymin_ = sites_.front().y;
    ymax_ = sites_.back().y;
    const float width = std::fabs(xmax_ - xmin_);
    const float height = std::fabs(ymax_ - ymin_);
    minX_ = xmin_ - width;
    maxX_ = xmax_ + width;
    minY_ = ymin_ - height;
    maxY_ = ymax_ + height;
}

int voronoi::compareSites(const Site& s1, const Site& s2) {
    if (s1.y < s2.y) {
        return -1;
    }
    if (s1.y > s2.y) {
        return 1;
    }
    if (s1.x < s2.x) {
        return -1;
    }
    if (s1.x > s2.x) {
        return 1;
    }
    return 0;
}

void voronoi::voronoiSweep(TSegmentVect& segments) {
    vertice_vect vertices(10, 10);
    bisectrice_vect bisectors(10, 10);
    if (!runSweep(bisectors, vertices)) {
        return;
    }
    for (int k = 0; k < bisectors.GetItemsInContainer(); ++k) {
        if (!deriveSegment(*bisectors[k], vertices, segments)) {
            return;
        }
    }
}

// The populations of the bisector's two sites, found by their coordinates in
// population order: the lower site, then the other, is held against each
// population, and the scan stops after the population that brings the
// count to two (a population close to both sites counts twice).
bool voronoi::recordBisector(const Edge* e, Event event, bisectrice_vect& bisectors) {
    const Sample& pops = *ArrayPops_;
    auto record = std::make_unique<bisectrice>();
    int found = 0;
    for (int i = 0; i < pops.size() && found < 2; ++i) {
        const TPopulation& p = pops[i];
        for (const Site* s : e->reg) {
            if (std::fabs(s->y - p.x()) < SAME_POSITION &&
                std::fabs(s->x - p.y()) < SAME_POSITION) {
                if (found == 0) {
                    record->first_index = i;
                    record->first_population = &(*ArrayPops_)[i];
                } else if (found == 1) {
                    record->second_index = i;
                    record->second_population = &(*ArrayPops_)[i];
                }
                ++found;
            }
        }
    }
    if (found != 2) {
        *out_ << (event == Event::Site ? "Incorrect number of populations found for a bisector!"
                                       : "Number incorrect of populations found for a bisector!")
              << std::endl;
        return false;
    }
    record->a = static_cast<float>(e->a);
    record->b = static_cast<float>(e->b);
    record->c = static_cast<float>(e->c);
    addOwned(bisectors, std::move(record));
    return true;
}

bool voronoi::bisectorHasVertex(const bisectrice& b, const vertice& v) {
    const auto has = [&v](int site) {
        return std::find(v.sites, v.sites + 3, site) != v.sites + 3;
    };
    return has(b.first_index) && has(b.second_index);
}

// A segment from the first two vertices of the bisector in creation order:
// an edge between two distinct vertices, or a ray from its only vertex.
// False after a message that stops the derivation.
bool voronoi::deriveSegment(const bisectrice& b, const vertice_vect& vertices,
                            TSegmentVect& segments) {
    const vertice* ends[2] = {nullptr, nullptr};
    int n = 0;
    for (int k = 0; k < vertices.GetItemsInContainer() && n < 2; ++k) {
        if (bisectorHasVertex(b, *vertices[k])) {
            ends[n++] = vertices[k];
        }
    }
    if (n == 0) {
        hitAnyKey("No vertex found for a bisector... hit any key");
        return false;
    }
    if (n == 1) {
        return deriveRay(b, *ends[0], segments);
    }
    const float gap = std::fabs(ends[0]->x - ends[1]->x) + std::fabs(ends[0]->y - ends[1]->y);
    if (gap > SAME_VERTEX) {
        appendSegment(segments, b, {ends[0]->x, ends[0]->y}, {ends[1]->x, ends[1]->y}, {0.0f, 0.0f},
                      0);
    }
    return true;
}

// A ray from vertex v along the bisector's line. Its line leaves the clipping
// box at two points; the ray runs towards the one for which the midpoint of
// the two populations lies between the vertex and that point.
bool voronoi::deriveRay(const bisectrice& b, const vertice& v, TSegmentVect& segments) {
    Point pa{0.0f, 0.0f};
    Point pb{0.0f, 0.0f};
    if (b.a == 0.0f && b.b == 0.0f) {
        hitAnyKey("a and b =0 for a bisector... hit any key");
        return false;
    }
    if (b.a == 0.0f) {
        pa = {maxX_, b.c / b.b};
        pb = {minX_, b.c / b.b};
    } else if (b.b == 0.0f) {
        pa = {b.c / b.a, maxY_};
        pb = {b.c / b.a, minY_};
    } else {
        const Point candidates[4] = {{minX_, (b.c - b.a * minX_) / b.b},
                                     {maxX_, (b.c - b.a * maxX_) / b.b},
                                     {(b.c - b.b * minY_) / b.a, minY_},
                                     {(b.c - b.b * maxY_) / b.a, maxY_}};
        int counted = 0;
        for (const Point& p : candidates) {
            if (!isOnClipBorder(p.x, p.y)) {
                continue;
            }
            // A line through a corner meets two sides there: one point.
            const bool again = (counted >= 1 && p.x == pa.x && p.y == pa.y) ||
                               (counted >= 2 && p.x == pb.x && p.y == pb.y);
            if (again) {
                continue;
            }
            (counted == 0 ? pa : pb) = p;
            ++counted;
        }
        if (counted != 2) {
            hitAnyKey("No second vertex found for a bisector... hit any key");
            return false;
        }
    }

    // M: where the line through the two populations (on the sweep's axes)
    // crosses the bisector's line; the origin when they are parallel.
    const double x1 = b.first_population->y();
    const double y1 = b.first_population->x();
    const double ux = b.second_population->y() - x1;
    const double uy = b.second_population->x() - y1;
    const double wx = static_cast<double>(pb.x) - pa.x;
    const double wy = static_cast<double>(pb.y) - pa.y;
    const double den = ux * wy - uy * wx;
    double mx = 0.0;
    double my = 0.0;
    if (den != 0.0) {
        const double t = ((pa.x - x1) * wy - (pa.y - y1) * wx) / den;
        mx = x1 + t * ux;
        my = y1 + t * uy;
    }
    Point far_end = pa;
    Point other_end = pb;
    if (!between(v, mx, my, pa)) {
        if (!between(v, mx, my, pb)) {
            hitAnyKey("Ambiguity for the second vertex found for a bisector... hit any key");
            return false;
        }
        far_end = pb;
        other_end = pa;
    }
    appendSegment(segments, b, {v.x, v.y}, far_end, other_end, 1);
    return true;
}

bool voronoi::isOnClipBorder(float x, float y) const {
    return ((x == minX_ || x == maxX_) && minY_ <= y && y <= maxY_) ||
           ((y == minY_ || y == maxY_) && minX_ <= x && x <= maxX_);
}

void voronoi::hitAnyKey(const char* message) {
    *out_ << message << std::endl;
    if (wait_for_key_) {
        in_->get(); // an input at its end gives nothing and does not wait
    }
}

void voronoi::reorientOpenSegments(TSegmentVect& segments) {
    for (int i = 0; i < segments.GetItemsInContainer(); ++i) {
        TSegment& ray = *segments[i];
        if (ray.open != 1) {
            continue;
        }
        const Line li = lineOf(ray);
        for (int j = 0; j < i; ++j) {
            const Line lj = lineOf(*segments[j]);
            float cx = 0.0f;
            float cy = 0.0f;
            if (li.vertical && lj.vertical) {
                // parallel: the crossing stays at the origin
            } else if (li.vertical) {
                cx = li.x;
                cy = lj.slope * cx + lj.intercept;
            } else if (lj.vertical) {
                cx = lj.x;
                cy = li.slope * cx + li.intercept;
            } else if (li.slope != lj.slope) {
                cx = (lj.intercept - li.intercept) / (li.slope - lj.slope);
                cy = li.slope * cx + li.intercept;
            }
            if (withinSpan(cx, ray.x1, ray.x2) && withinSpan(cy, ray.y1, ray.y2)) {
                ray.x2 = ray.far_x;
                ray.y2 = ray.far_y;
            }
        }
    }
}

} // namespace grouping
