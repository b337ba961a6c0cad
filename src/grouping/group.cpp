/*
 * Keeps a group's member list, its count and the added population's own group reference in step;
 * clearing leaves the index and the populations' references untouched.
 */
#include "grouping/group.h"

#include "grouping/driver_assert.h"

namespace grouping {

void TGroup::clear() {
    count_ = 0;
    members_.Flush();
}

TPopulation& TGroup::member(int k) const {
    GROUPING_ASSERT(k >= 0 && k < nb_members(), "member index outside the group");
    return *members_[k];
}

void addPopulationToGroup(TGroup& group, TPopulation& population) {
    group.members_.Add(&population);
    population.set_group(&group, group.index_);
    ++group.count_;
}

} // namespace grouping
