// The sampling locations of a collection's samples: their coordinates scaled
// into the unit square, the great-circle and grid distances between them
// (into the collection's first geographic matrix and "dgeo.txt"), and the
// test whether a line meets a segment.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "samples/sample.h"

namespace {

// The constants of the great-circle distance: the earth's radius in km and
// pi as the distance has always used it (not the full-precision value).
constexpr double kEarthRadius = 6371.03;
constexpr double kPi = 3.141592;
constexpr double kDegreesPerPi = 180.0;
// The replacement of a cosine of exactly 0, whose inverse is taken.
constexpr double kZeroCosine = 1e-100;
// Coordinates closer than this are one point on the grid; slopes closer
// than this are parallel.
constexpr double kTolerance = 1e-07;
// The slope taken for a vertical line.
constexpr double kVerticalSlope = 1e10;

// The file of the distances, in the working directory.
constexpr const char* kDistanceFile = "dgeo.txt";

double radians(double degrees) {
    return degrees * kPi / kDegreesPerPi;
}

struct Vector3 {
    double x;
    double y;
    double z;
};

// The position of a location on the sphere.
Vector3 position(double latitude, double longitude) {
    const double lat = radians(latitude);
    const double lon = radians(longitude);
    return {kEarthRadius * std::cos(lat) * std::sin(lon),
            kEarthRadius * std::cos(lat) * std::cos(lon), kEarthRadius * std::sin(lat)};
}

double dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The great-circle distance between two locations given in degrees.
double great_circle(const Population& a, const Population& b) {
    if (a.longitude() == b.longitude() && a.latitude() == b.latitude()) {
        return 0.0;
    }
    const Vector3 u = position(a.latitude(), a.longitude());
    const Vector3 v = position(b.latitude(), b.longitude());
    double c = dot(u, v) / std::sqrt(dot(u, u) * dot(v, v));
    if (c == 0.0) {
        c = kZeroCosine;
    }
    // Rounding may give a cosine just beyond 1 for very close locations:
    // their angle is then 0, never the root of a negative number.
    double angle = std::atan(std::sqrt(std::max(0.0, 1.0 / (c * c) - 1.0)));
    if (c < 0.0) {
        angle = kPi - angle;
    }
    return angle * kEarthRadius;
}

double grid_distance(const Population& a, const Population& b) {
    const double dx = std::fabs(a.longitude() - b.longitude());
    const double dy = std::fabs(a.latitude() - b.latitude());
    return dx < kTolerance && dy < kTolerance ? 0.0 : dx + dy;
}

// Re-creates the matrix with one row per sample and fills its lower
// triangle, diagonal included, with the distances between the locations.
void fill_distances(Samples& samples, double (*distance)(const Population&, const Population&)) {
    const int n = samples.NbPopulations();
    samples.geo_distances.create(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            samples.geo_distances.set_data(distance(*samples[i], *samples[j]), i, j);
        }
    }
}

} // namespace

double Samples::normalize_data(double value, double low, double high) const {
    return high == low ? 0.0 : (value - low) / (high - low);
}

int Samples::normalize_coord() {
    const int n = NbPopulations();
    // Each range starts from 0, so it always holds 0.
    double low_lat = 0.0;
    double high_lat = 0.0;
    double low_lon = 0.0;
    double high_lon = 0.0;
    for (int i = 0; i < n; ++i) {
        const Population& s = *sample_list[i];
        low_lat = std::min(low_lat, s.latitude());
        high_lat = std::max(high_lat, s.latitude());
        low_lon = std::min(low_lon, s.longitude());
        high_lon = std::max(high_lon, s.longitude());
    }
    std::ostream& log = engine_log();
    for (int i = 0; i < n; ++i) {
        Population& s = *sample_list[i];
        const double lat = normalize_data(s.latitude(), low_lat, high_lat);
        const double lon = normalize_data(s.longitude(), low_lon, high_lon);
        s.init_front_settings(lat, lon);
        log << s.ethnie() << " " << lat << " " << lon << std::endl;
    }
    return n;
}

void Samples::calc_geo_dist() {
    fill_distances(*this, great_circle);
    write_geo_distances();
}

void Samples::calc_geo_dist_on_grid() {
    fill_distances(*this, grid_distance);
    write_geo_distances();
}

void Samples::write_geo_distances() const {
    std::ofstream out;
    (void)open_new_file(out, kDistanceFile); // a stream left closed fails the check below
    out << "Geographic distances" << std::endl;
    const int n = geo_distances.dimension();
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            out << geo_distances(i, j) << std::endl;
        }
    }
    if (!out) {
        engine_log() << "\tUnable to write the geographic distances into \"" << kDistanceFile
                     << "\"" << std::endl;
    }
}

int Samples::intersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
    const bool first_vertical = x1 == x2;
    const bool second_vertical = x3 == x4;
    const double slope1 = first_vertical ? kVerticalSlope : (y1 - y2) / (x1 - x2);
    const double slope2 = second_vertical ? kVerticalSlope : (y3 - y4) / (x3 - x4);
    const double intercept1 = y1 - x1 * slope1;
    const double intercept2 = y3 - x3 * slope2;
    if ((first_vertical && second_vertical) || std::fabs(slope1 - slope2) < kTolerance) {
        return 0;
    }
    double x = 0.0;
    double y = 0.0;
    if (first_vertical) {
        x = x1;
        y = slope2 * x + intercept2;
    } else if (second_vertical) {
        x = x3;
        y = slope1 * x + intercept1;
    } else {
        x = (intercept2 - intercept1) / (slope1 - slope2);
        y = slope1 * x + intercept1;
    }
    const bool inside_x = x >= std::min(x3, x4) && x <= std::max(x3, x4);
    const bool inside_y = y >= std::min(y3, y4) && y <= std::max(y3, y4);
    return inside_x && inside_y ? 1 : 0;
}
