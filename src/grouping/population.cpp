/*
 * Moves a population while keeping its previous position, and gives index-checked access to the
 * populations of a sample.
 */
#include "grouping/population.h"

#include "grouping/driver_assert.h"

namespace grouping {

TPopulation::TPopulation(const my_string& name, double x, double y, int number)
    : name_(name), number_(number) {
    set_position(x, y);
}

void TPopulation::set_position(double x, double y) {
    // The old pair is saved before it is overwritten; a third call would lose the coordinates
    // read.
    unscaled_x_ = x_;
    unscaled_y_ = y_;
    x_ = x;
    y_ = y;
}

TPopulation& Sample::operator[](int i) {
    GROUPING_ASSERT(i >= 0 && i < size(), "population index outside the population set");
    return *ArrayPops[i];
}

const TPopulation& Sample::operator[](int i) const {
    GROUPING_ASSERT(i >= 0 && i < size(), "population index outside the population set");
    return *ArrayPops[i];
}

} // namespace grouping
