// TGroup: one group of populations in a grouping of the search. It lists its
// member populations without owning them (they belong to the population set),
// keeps a member count for the move rules, and has an index: its position in
// the current grouping, or -1 (the groups of a best grouping keep -1). The
// groups of a best grouping only list their members: the populations stay in
// their groups of the current grouping.
#pragma once

#include "grouping/driver_vectors.h"
#include "grouping/population.h"

namespace grouping {

class TGroup {
  public:
    TGroup() { members_.ownsElements(0); }

    // Member count 0, member list emptied.
    void clear();

    int count() const { return count_; }
    int index() const { return index_; }
    void set_index(int index) { index_ = index; }
    int nb_members() const { return members_.GetItemsInContainer(); }
    TPopulation& member(int k) const;
    // Appends the population to the member list only: neither the member
    // count nor the population's group changes.
    void list(TPopulation& population) { members_.Add(&population); }

  private:
    friend void addPopulationToGroup(TGroup& group, TPopulation& population);

    MY_TIArrayAsVector<TPopulation> members_{10, 10}; // not owned: the population set's
    int count_ = 0;
    int index_ = -1;
};

// Appends the population to the group, puts it in that group (group and group
// index) and adds 1 to the group's member count.
void addPopulationToGroup(TGroup& group, TPopulation& population);

} // namespace grouping
