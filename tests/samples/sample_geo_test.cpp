// The sampling locations of a collection: great-circle and grid distances
// with their file, the scaling into the unit square, and the line-segment
// test. Expected values are worked out by hand from the formulas' constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/tempdir.h"

namespace {

// Adds a sample at (longitude, latitude).
void add_at(Samples& samples, const char* name, double longitude, double latitude) {
    auto* p = new Population(my_string(name));
    p->sample_longitude = longitude;
    p->sample_latitude = latitude;
    samples.sample_list.Add(p);
}

} // namespace

TEST(GeographicDistances, GreatCircleDistances) {
    CapturedLog log;
    TempDir dir;
    InFolder here(dir);
    Samples samples;
    add_at(samples, "a", 0.0, 0.0);
    add_at(samples, "b", 90.0, 0.0);
    add_at(samples, "c", 0.0, 0.0);
    add_at(samples, "d", 180.0, 0.0);
    samples.calc_geo_dist();
    ASSERT_EQ(samples.geo_distances.dimension(), 4);
    // A quarter of the equator: 6371.03 x 90 x 3.141592 / 180.
    EXPECT_NEAR(samples.geo_distances(1, 0), 10007.588, 0.001);
    EXPECT_EQ(samples.geo_distances(2, 0), 0.0); // the same location
    EXPECT_EQ(samples.geo_distances(1, 1), 0.0);
    // Opposite points: the cosine is negative and the angle is pi less the
    // small angle of the arc tangent; with pi taken as 3.141592 the two
    // points are 0.00000065 rad short of opposite, so the half circumference
    // 6371.03 x 3.141592 comes within 0.01 km.
    EXPECT_NEAR(samples.geo_distances(3, 0), 6371.03 * 3.141592, 0.01);
}

TEST(GeographicDistances, GridDistancesAndTheirFile) {
    CapturedLog log;
    TempDir dir;
    InFolder here(dir);
    Samples samples;
    add_at(samples, "a", 10.0, 20.0);
    add_at(samples, "b", 13.0, 16.0);
    add_at(samples, "c", 10.0, 20.00000001);
    samples.calc_geo_dist_on_grid();
    // |10 - 13| + |20 - 16|; closer than 1e-07 on both axes is one point.
    EXPECT_EQ(read_file(dir.file("dgeo.txt")), "Geographic distances\n7\n0\n7\n");
}

TEST(GeographicDistances, CoordinatesScaledOverARangeThatHoldsZero) {
    CapturedLog log;
    Samples samples;
    add_at(samples, "a", 5.0, 10.0);
    add_at(samples, "b", 5.0, 20.0);
    add_at(samples, "c", 0.0, 30.0);
    ASSERT_EQ(samples.normalize_coord(), 3);
    EXPECT_DOUBLE_EQ(samples[0]->sample_latitude, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(samples[1]->sample_latitude, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(samples[2]->sample_latitude, 1.0);
    EXPECT_DOUBLE_EQ(samples[0]->sample_longitude, 1.0);
    EXPECT_DOUBLE_EQ(samples[2]->sample_longitude, 0.0);
}

TEST(GeographicDistances, AnEmptyRangeScalesToZero) {
    CapturedLog log;
    Samples samples;
    add_at(samples, "a", 0.0, 0.0);
    add_at(samples, "b", 0.0, 0.0);
    ASSERT_EQ(samples.normalize_coord(), 2);
    EXPECT_EQ(samples[0]->sample_latitude, 0.0);
    EXPECT_EQ(samples[1]->sample_longitude, 0.0);
    EXPECT_EQ(samples.normalize_data(4.0, 2.0, 2.0), 0.0);
}

TEST(GeographicDistances, LineAgainstSegment) {
    struct Case {
        const char* name;
        std::vector<double> p; // x1 y1 x2 y2 x3 y3 x4 y4
        int expected;
    };
    const std::vector<Case> cases = {
        {"crossing at (0.5, 0.5)", {0, 0, 1, 1, 0, 1, 1, 0}, 1},
        {"parallel", {0, 0, 1, 0, 0, 1, 1, 1}, 0},
        {"both vertical", {0, 0, 0, 1, 1, 0, 1, 1}, 0},
        // The first pair only defines the line: it meets the segment beyond.
        {"beyond the first pair", {0, 0, 1, 1, 4, 5, 5, 4}, 1},
        {"outside the segment", {0, 0, 1, 1, 2, 0, 3, -1}, 0},
        {"vertical line", {2, 0, 2, 1, 0, 0, 4, 4}, 1},
        {"vertical segment", {0, 0, 1, 1, 3, 0, 3, 2}, 0},
        {"segment end on the line", {0, 0, 1, 1, 2, 2, 3, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double>& p = c.p;
        EXPECT_EQ(Samples::intersect(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]), c.expected);
    }
}
