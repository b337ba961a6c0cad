// The Voronoi adjacency: the small cases with their messages, the end points
// of the right triangle traced by hand, the ray correction, the key read (or
// not, in simulation mode), a refused allocation, fresh state on every call,
// and random population sets against a Delaunay triangulation found by brute
// force (empty circumcircles in long double).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "grouping/geographic_file.h"
#include "grouping/voronoi.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

struct Geo {
    double x;
    double y;
};

// A segment as the search reads it: the two populations (lower index first)
// and whether it is a ray.
struct Pair {
    int i;
    int j;
    int open;
    bool operator==(const Pair&) const = default;
    bool operator<(const Pair& o) const {
        return std::tie(i, j, open) < std::tie(o.i, o.j, o.open);
    }
};

std::ostream& operator<<(std::ostream& os, const Pair& p) {
    return os << "(" << p.i << "," << p.j << (p.open ? ",ray)" : ",edge)");
}

// A population set at the given geographic positions, scaled as the driver
// scales the geographic file.
void makePopulations(Sample& pops, const std::vector<Geo>& geo) {
    for (std::size_t k = 0; k < geo.size(); ++k) {
        pops.add(new TPopulation("\"p\"", geo[k].x, geo[k].y, static_cast<int>(k)));
    }
    MemoryStreams s;
    ASSERT_EQ(normalizeCoordinates(pops, "test.geo", s.io), 1);
}

struct Built {
    std::vector<Pair> pairs; // sorted
    std::string console;
    std::string input_left;
};

std::vector<Pair> pairsOf(const TSegmentVect& segments) {
    std::vector<Pair> out;
    for (int k = 0; k < segments.GetItemsInContainer(); ++k) {
        const TSegment& s = *segments[k];
        out.push_back({std::min(s.first_index, s.second_index),
                       std::max(s.first_index, s.second_index), s.open});
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string rest(std::istream& in) {
    std::string left;
    std::getline(in, left, '\0');
    return left;
}

// A generator over populations at the given geographic positions, with its
// segment list and console.
struct Adjacency {
    explicit Adjacency(const std::vector<Geo>& geo, const std::string& input = "") : in(input) {
        makePopulations(pops, geo);
        v.setPopulations(pops);
    }
    void run(int simulations = 0) { v.buildVoronoiAdjacency(segments, out, in, simulations); }

    Sample pops;
    voronoi v;
    TSegmentVect segments;
    std::ostringstream out;
    std::istringstream in;
};

Built build(const std::vector<Geo>& geo, const std::string& input = "", int simulations = 0) {
    Adjacency a(geo, input);
    a.run(simulations);
    for (int k = 0; k < a.segments.GetItemsInContainer(); ++k) {
        const TSegment& s = *a.segments[k];
        EXPECT_EQ(s.first_population, &a.pops[s.first_index]);
        EXPECT_EQ(s.second_population, &a.pops[s.second_index]);
    }
    return {pairsOf(a.segments), a.out.str(), rest(a.in)};
}

const std::string NO_VERTEX = "No vertex found for a bisector... hit any key\n";

} // namespace

TEST(VoronoiAdjacency, SmallCases) {
    struct Case {
        const char* name;
        std::vector<Geo> geo;
        std::vector<Pair> pairs;
        std::string console;
    };
    const Case cases[] = {
        {"one population", {{5, 5}}, {}, ""},
        {"two populations", {{0, 0}, {10, 10}}, {}, NO_VERTEX},
        {"right triangle (a ray through a corner of the box)",
         {{0, 0}, {10, 0}, {0, 10}},
         {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}},
         ""},
        {"three not in a line", {{0, 0}, {10, 2}, {3, 9}}, {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}}, ""},
        {"three on a slanted line", {{0, 0}, {5, 5}, {10, 10}}, {}, NO_VERTEX},
        {"three at one latitude (all sites share x)", {{0, 5}, {5, 5}, {10, 5}}, {}, NO_VERTEX},
        {"three at one longitude (all sites share y)", {{5, 0}, {5, 5}, {5, 10}}, {}, NO_VERTEX},
        {"square: no diagonal",
         {{0, 0}, {10, 0}, {0, 10}, {10, 10}},
         {{0, 1, 1}, {0, 2, 1}, {1, 3, 1}, {2, 3, 1}},
         ""},
        // Opposite angles 77.3 and 106.3 degrees at C and D: CD is the edge.
        {"kite: four rays and one edge",
         {{0, 5}, {10, 5}, {5, 0}, {5, 8}},
         {{0, 2, 1}, {0, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 3, 0}},
         ""},
        {"two at one position", {{0, 0}, {10, 10}, {10, 10}}, {}, NO_VERTEX},
        // The second population at (0, 10) has no site; its cell is the first's.
        {"a third at the position of the second",
         {{0, 0}, {10, 0}, {0, 10}, {0, 10}},
         {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}},
         ""},
        // Y lies within 1e-5 of both X and Z on the scaled axes, X and Z
        // farther apart: the bisector of Y and Z matches X once and Y twice.
        {"populations closer than the matching tells apart",
         {{0, 0}, {0.75e-5, 0.9e-5}, {1.5e-5, 0}, {1, 1}},
         {},
         "Incorrect number of populations found for a bisector!\n"},
    };
    for (const Case& c : cases) {
        const Built b = build(c.geo);
        EXPECT_EQ(b.pairs, c.pairs) << c.name;
        EXPECT_EQ(b.console, c.console) << c.name;
    }
}

// Sweep axes: x the scaled y, y the scaled x; the sites are (0, 0), (0, 1)
// and (1, 0), the box runs from -1 to 2 on both axes and the vertex is
// (0.5, 0.5). The bisectors come in sweep order: x = 0.5 (populations 0 and
// 2), y = 0.5 (0 and 1), then y = x (1 and 2), whose line meets the box at
// the corners (-1, -1) and (2, 2). The far ends follow the midpoint rule,
// then the ray correction turns every ray whose line an earlier segment
// crosses inside its box (here at the vertex itself, boxes inclusive when
// the first coordinate is not below the second).
TEST(VoronoiAdjacency, RightTriangleEndPointsTracedByHand) {
    Adjacency a({{0, 0}, {10, 0}, {0, 10}});
    a.run();
    const TSegmentVect& segments = a.segments;
    const voronoi& v = a.v;
    ASSERT_EQ(segments.GetItemsInContainer(), 3);
    struct Expected {
        int first, second;
        float x2, y2, far_x, far_y;
    };
    const Expected expected[] = {
        {0, 2, 0.5f, -1.0f, 0.5f, 2.0f}, // the midpoint (0.5, 0) lies towards y = -1
        {0, 1, 2.0f, 0.5f, 2.0f, 0.5f},  // midpoint side (-1, 0.5), turned by segment 0
        {1, 2, 2.0f, 2.0f, 2.0f, 2.0f},  // midpoint at the vertex: (-1, -1), turned
    };
    for (int k = 0; k < 3; ++k) {
        const TSegment& s = *segments[k];
        const Expected& e = expected[k];
        EXPECT_EQ(s.first_index, e.first) << k;
        EXPECT_EQ(s.second_index, e.second) << k;
        EXPECT_EQ(s.open, 1) << k;
        EXPECT_FLOAT_EQ(s.x1, 0.5f) << k;
        EXPECT_FLOAT_EQ(s.y1, 0.5f) << k;
        EXPECT_FLOAT_EQ(s.x2, e.x2) << k;
        EXPECT_FLOAT_EQ(s.y2, e.y2) << k;
        EXPECT_FLOAT_EQ(s.far_x, e.far_x) << k;
        EXPECT_FLOAT_EQ(s.far_y, e.far_y) << k;
        EXPECT_EQ(s.spare, 0) << k;
    }
    EXPECT_TRUE(v.isOnClipBorder(-1.0f, 0.3f));
    EXPECT_TRUE(v.isOnClipBorder(2.0f, 2.0f));
    EXPECT_FALSE(v.isOnClipBorder(2.0f, 2.5f));
    EXPECT_FALSE(v.isOnClipBorder(0.0f, 0.0f));
}

TEST(VoronoiAdjacency, RayCorrection) {
    struct Case {
        const char* name;
        TSegment earlier;
        TSegment ray;
        float x2, y2; // the ray's second end point afterwards
    };
    auto seg = [](float x1, float y1, float x2, float y2, float fx, float fy, int open) {
        TSegment s;
        s.x1 = x1;
        s.y1 = y1;
        s.x2 = x2;
        s.y2 = y2;
        s.far_x = fx;
        s.far_y = fy;
        s.open = open;
        return s;
    };
    const Case cases[] = {
        // y = 2 - x meets y = x at (1, 1): strictly inside on x (0 < 1 < 2),
        // inside on y (2 >= 1 >= 0).
        {"crossing inside", seg(0, 0, 2, 2, 0, 0, 0), seg(0, 2, 2, 0, -1, 3, 1), -1, 3},
        {"crossing beyond the end", seg(0, 0, 2, 2, 0, 0, 0), seg(2, 0, 3, -1, 0, 2, 1), 3, -1},
        // (1, 1) is the first end point: outside when x1 < x2 (strict).
        {"crossing at the vertex, first below", seg(0, 0, 2, 2, 0, 0, 0),
         seg(1, 1, 3, -1, -1, 3, 1), 3, -1},
        {"vertical ray", seg(0, 0, 2, 2, 0, 0, 0), seg(1, 3, 1, 0, 1, 5, 1), 1, 5},
        {"vertical earlier segment", seg(1, -5, 1, 5, 0, 0, 0), seg(0, 3, 2, 1, -2, 5, 1), -2, 5},
        // Parallel lines leave the crossing at the origin, which this box holds.
        {"parallel", seg(0, 0, 2, 2, 0, 0, 0), seg(1, 0, -1, -2, 3, 2, 1), 3, 2},
        {"two vertical lines", seg(1, 0, 1, 2, 0, 0, 0), seg(0, 1, 0, -1, 0, 4, 1), 0, 4},
    };
    for (const Case& c : cases) {
        TSegmentVect list;
        list.Add(new TSegment(c.earlier));
        list.Add(new TSegment(c.ray));
        voronoi::reorientOpenSegments(list);
        EXPECT_FLOAT_EQ(list[1]->x2, c.x2) << c.name;
        EXPECT_FLOAT_EQ(list[1]->y2, c.y2) << c.name;
        EXPECT_FLOAT_EQ(list[0]->x2, c.earlier.x2) << c.name; // not a ray: never turned
    }
}

TEST(VoronoiAdjacency, HitAnyKeyReadsOneCharacterUnlessSimulating) {
    const std::vector<Geo> two = {{0, 0}, {10, 10}};
    const Built asked = build(two, "xy", 0);
    EXPECT_EQ(asked.console, NO_VERTEX);
    EXPECT_EQ(asked.input_left, "y");

    const Built simulated = build(two, "xy", 1);
    EXPECT_EQ(simulated.console, NO_VERTEX);
    EXPECT_EQ(simulated.input_left, "xy");

    const Built at_end = build(two, "", 0); // an input at its end does not wait
    EXPECT_EQ(at_end.console, NO_VERTEX);
}

// Populations 0 and 5 lie 2e-6 apart on the scaled axes: two sites that the
// matching does not tell apart, so bisectors near them get other pairs than
// their sites and one of them finds no vertex. The segments derived before
// that bisector stay, and the call returns normally.
TEST(VoronoiAdjacency, SegmentsDerivedBeforeAStopStay) {
    const Built b = build({{3, 3}, {10, 0}, {0, 10}, {10, 10}, {0, 0}, {3, 3.00002}}, "k");
    EXPECT_EQ(b.console, NO_VERTEX);
    EXPECT_FALSE(b.pairs.empty());
    EXPECT_EQ(b.input_left, "");
}

TEST(VoronoiAdjacency, RefusedMemoryNamesTheSiteAndTheBytes) {
    Sample pops;
    makePopulations(pops, {{0, 0}, {10, 2}, {3, 9}, {7, 7}, {2, 5}});
    voronoi v;
    v.setPopulations(pops);
    std::istringstream in;

    TSegmentVect whole;
    std::ostringstream quiet;
    v.buildVoronoiAdjacency(whole, quiet, in, 0);
    const std::size_t needed = v.totalBytesAllocated();
    const std::size_t site_array = 4000 * sizeof(voronoi::Site);
    ASSERT_GT(needed, site_array);

    struct Case {
        std::size_t limit;
        std::string message;
    };
    const Case cases[] = {
        {0, "Insufficient memory processing site 0(0 bytes in use\n"},
        {site_array,
         "Insufficient memory processing site 0(" + std::to_string(site_array) + " bytes in use\n"},
    };
    for (const Case& c : cases) {
        v.setMemoryLimit(c.limit);
        TSegmentVect segments;
        std::ostringstream out;
        EXPECT_THROW(v.buildVoronoiAdjacency(segments, out, in, 0), std::bad_alloc);
        EXPECT_EQ(out.str(), c.message);
    }

    // The last block refused, in the middle of the sweep.
    v.setMemoryLimit(needed - 1);
    TSegmentVect segments;
    std::ostringstream out;
    EXPECT_THROW(v.buildVoronoiAdjacency(segments, out, in, 0), std::bad_alloc);
    EXPECT_EQ(out.str().rfind("Insufficient memory processing site ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find(" bytes in use\n"), std::string::npos);

    // With room again, the same generator builds from fresh state.
    v.setMemoryLimit(needed);
    TSegmentVect again;
    std::ostringstream fine;
    v.buildVoronoiAdjacency(again, fine, in, 0);
    EXPECT_EQ(fine.str(), "");
    EXPECT_EQ(pairsOf(again), pairsOf(whole));
    EXPECT_EQ(v.totalBytesAllocated(), needed);
}

TEST(VoronoiAdjacency, EveryCallStartsAfresh) {
    Adjacency a({{0, 0}, {10, 0}, {0, 10}, {10, 10}, {4, 6}});
    a.run();
    const std::vector<Pair> once = pairsOf(a.segments);
    const std::size_t bytes = a.v.totalBytesAllocated();
    ASSERT_EQ(once.size(), 8u); // four sides and four spokes to the inner population
    a.run();
    std::vector<Pair> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    std::sort(twice.begin(), twice.end());
    EXPECT_EQ(pairsOf(a.segments), twice); // appended to the list
    EXPECT_EQ(a.v.totalBytesAllocated(), bytes);
    EXPECT_EQ(a.out.str(), "");
}

// ---- Random sets against a brute-force Delaunay triangulation ----

namespace {

using Real = long double;

struct Pt {
    Real x;
    Real y;
};

Real orient(const Pt& a, const Pt& b, const Pt& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

struct Circle {
    Real cx;
    Real cy;
    Real r;
};

Circle circumcircle(const Pt& a, const Pt& b, const Pt& c) {
    const Real d = 2 * orient(a, b, c);
    const Real a2 = a.x * a.x + a.y * a.y;
    const Real b2 = b.x * b.x + b.y * b.y;
    const Real c2 = c.x * c.x + c.y * c.y;
    const Real cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    const Real cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    return {cx, cy, std::hypot(a.x - cx, a.y - cy)};
}

// Margins of general position: no two points this close, no triangle this
// flat (twice its area over its longest side squared), and no fourth point
// this close to the circle of a Delaunay triangle.
constexpr Real MIN_GAP = 1e-3L;
constexpr Real MIN_FLATNESS = 1e-6L;
constexpr Real MIN_OFF_CIRCLE = 1e-6L;

// The Delaunay edges (i < j), or nothing when the set is too close to a
// degenerate one.
std::optional<std::set<std::pair<int, int>>> delaunayEdges(const std::vector<Pt>& p) {
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (std::hypot(p[i].x - p[j].x, p[i].y - p[j].y) < MIN_GAP) {
                return std::nullopt;
            }
        }
    }
    std::set<std::pair<int, int>> edges;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            for (int k = j + 1; k < n; ++k) {
                const Real o = orient(p[i], p[j], p[k]);
                Real longest = 0;
                for (auto [u, w] : {std::pair{i, j}, std::pair{j, k}, std::pair{i, k}}) {
                    longest = std::max(longest, std::hypot(p[u].x - p[w].x, p[u].y - p[w].y));
                }
                if (std::fabs(o) / (longest * longest) < MIN_FLATNESS) {
                    return std::nullopt;
                }
                const Circle c = circumcircle(p[i], p[j], p[k]);
                bool empty = true;
                Real nearest = 1e30L;
                for (int l = 0; l < n && empty; ++l) {
                    if (l == i || l == j || l == k) {
                        continue;
                    }
                    const Real off = std::hypot(p[l].x - c.cx, p[l].y - c.cy) - c.r;
                    empty = off > 0;
                    nearest = std::min(nearest, std::fabs(off));
                }
                if (empty) {
                    if (nearest < MIN_OFF_CIRCLE) {
                        return std::nullopt;
                    }
                    edges.insert({i, j});
                    edges.insert({j, k});
                    edges.insert({i, k});
                }
            }
        }
    }
    return edges;
}

} // namespace

TEST(VoronoiAdjacency, RandomSetsGiveTheDelaunayEdges) {
    int sets = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        const int n = 3 + static_cast<int>(seed * 7 % 58);
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> lon(-10.0, 30.0);
        std::uniform_real_distribution<double> lat(35.0, 60.0);
        std::unique_ptr<Sample> pops;
        std::optional<std::set<std::pair<int, int>>> expected;
        for (int draw = 0; !expected; ++draw) {
            ASSERT_LT(draw, 20) << "seed " << seed;
            std::vector<Geo> geo;
            for (int k = 0; k < n; ++k) {
                const double x = lon(gen);
                geo.push_back({x, lat(gen)});
            }
            pops = std::make_unique<Sample>();
            makePopulations(*pops, geo);
            std::vector<Pt> scaled;
            for (int k = 0; k < n; ++k) {
                scaled.push_back({(*pops)[k].x(), (*pops)[k].y()});
            }
            expected = delaunayEdges(scaled);
        }
        voronoi v;
        v.setPopulations(*pops);
        TSegmentVect segments;
        std::ostringstream out;
        std::istringstream in;
        v.buildVoronoiAdjacency(segments, out, in, 1);
        EXPECT_EQ(out.str(), "") << "seed " << seed;

        std::multiset<std::pair<int, int>> found;
        for (int k = 0; k < segments.GetItemsInContainer(); ++k) {
            const TSegment& s = *segments[k];
            found.insert(
                {std::min(s.first_index, s.second_index), std::max(s.first_index, s.second_index)});
        }
        const std::multiset<std::pair<int, int>> each_once(expected->begin(), expected->end());
        EXPECT_EQ(found, each_once) << "seed " << seed << ", " << n << " populations";
        ++sets;
    }
    EXPECT_EQ(sets, 150);
}
