// The geographic file of the grouping driver (the input stem with ".geo"):
// one population per line in five tab-separated fields (a number, the
// population name with its double quotes, x, y, a number). Reading fills the
// population set in file order; scaling maps each axis to the unit range of
// a box that holds 0 and keeps the values read as the unscaled position.
#pragma once

#include "grouping/driver_logs.h"
#include "grouping/driver_string.h"
#include "grouping/population.h"

namespace grouping {

// Reads the file into the population set and scales the coordinates. 0 after
// a refusal on the long log and the console (a file that is no regular file
// or cannot be opened, an axis without range); 1 otherwise. Coordinates
// outside -180 to 180 (x) or -90 to 90 (y), which the web map cannot read as
// degrees, are warned of on the long log and the console, and so are lines
// that hold text but no tab (fields separated by blanks), which make no
// population: the warning names the file, their count and the first of them.
[[nodiscard]] int readGeographicFile(Sample& populations, const my_string& file_name,
                                     DriverStreams& io);

// Scales the coordinates and writes each population's scaled position to the
// long log. 0 without scaling anything when all coordinates of an axis are 0
// (the refusal names the file and the axis); 1 otherwise.
[[nodiscard]] int normalizeCoordinates(Sample& populations, const my_string& file_name,
                                       DriverStreams& io);

} // namespace grouping
