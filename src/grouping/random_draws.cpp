/*
 * Hands out scripted draws first and then std::rand values reduced to the same range; the index
 * and uniform draws build on both.
 */
#include "grouping/random_draws.h"

#include <cstdlib>
#include <utility>

#include "grouping/driver_assert.h"

namespace grouping {

void RandomDraws::seed(unsigned int value) {
    std::srand(value);
    script_.clear();
    next_ = 0;
}

void RandomDraws::script(std::vector<int> draws) {
    for (const int d : draws) {
        GROUPING_ASSERT(d >= 0 && d <= LARGEST_DRAW, "scripted draw outside 0 to 32767");
    }
    script_ = std::move(draws);
    next_ = 0;
}

int RandomDraws::draw() {
    if (next_ < script_.size()) {
        return script_[next_++];
    }
    // Where RAND_MAX is larger, the modulo keeps the low 15 bits: 40000 becomes 7232.
    return std::rand() % (LARGEST_DRAW + 1);
}

int RandomDraws::index_below(int m) {
    GROUPING_ASSERT(m > 0, "random index below a bound that is not positive");
    return draw() % m;
}

double RandomDraws::uniform() {
    return draw() * (1.0 / LARGEST_DRAW);
}

} // namespace grouping
