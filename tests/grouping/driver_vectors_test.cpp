// The driver's vector templates: capacity and growth, the extension of the
// count within the capacity, ownership, and the stop on an index past the
// capacity.
#include <gtest/gtest.h>

#include "grouping/driver_string.h"
#include "grouping/driver_vectors.h"

using grouping::MY_TArrayAsVector;
using grouping::MY_TIArrayAsVector;

namespace {

// Counts its live instances, so that deletion by the vector can be seen.
struct Counted {
    // Only the default constructor counts up, so a copied instance would lower the count without
    // having raised it. The tests therefore hand over pointers.
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

} // namespace

TEST(DriverPointerVector, CapacityIsTheInitialSizePlusOneAndGrowsByTheStep) {
    MY_TIArrayAsVector<int> v(2, 3);
    EXPECT_EQ(v.capacity(), 3);
    // A vector owns its elements unless told otherwise, and these live in a local array that must
    // not be deleted.
    v.ownsElements(0);
    int values[5] = {10, 11, 12, 13, 14};
    for (int k = 0; k < 3; ++k) {
        // Add returns the new count, not the index of the added element.
        EXPECT_EQ(v.Add(&values[k]), k + 1);
    }
    EXPECT_EQ(v.capacity(), 3);
    EXPECT_EQ(v.Add(&values[3]), 4);
    EXPECT_EQ(v.capacity(), 6);
    EXPECT_EQ(*v[3], 13);
}

TEST(DriverPointerVector, AnIndexInsideTheCapacityExtendsTheCount) {
    MY_TIArrayAsVector<int> v(10, 10);
    v.ownsElements(0);
    EXPECT_EQ(v.GetItemsInContainer(), 0);
    // Even a read extends the count: index 4 makes it 5, and the slot not yet filled reads as
    // null.
    EXPECT_EQ(v[4], nullptr);
    EXPECT_EQ(v.GetItemsInContainer(), 5);
}

TEST(DriverPointerVector, DeletesItsElementsOnlyWhileItOwnsThem) {
    Counted::alive = 0;
    {
        MY_TIArrayAsVector<Counted> owning(10, 10);
        owning.Add(new Counted);
        owning.Add(new Counted);
        EXPECT_EQ(Counted::alive, 2);
        // Flush deletes the elements but leaves the vector usable. The one added afterwards is
        // left to the destructor at the end of the block.
        owning.Flush();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_EQ(owning.GetItemsInContainer(), 0);
        owning.Add(new Counted);
    }
    EXPECT_EQ(Counted::alive, 0);

    Counted kept;
    {
        MY_TIArrayAsVector<Counted> borrowing(10, 10);
        borrowing.ownsElements(0);
        borrowing.Add(&kept);
    }
    // The one still alive is kept itself, which the borrowing vector did not delete.
    EXPECT_EQ(Counted::alive, 1);

    MY_TIArrayAsVector<Counted> from(10, 10);
    from.Add(new Counted);
    // The move empties the source, so a single vector deletes the element. The two alive are kept
    // and the moved one.
    MY_TIArrayAsVector<Counted> to(std::move(from));
    EXPECT_EQ(from.GetItemsInContainer(), 0);
    EXPECT_EQ(to.GetItemsInContainer(), 1);
    EXPECT_EQ(Counted::alive, 2);
}

TEST(DriverPointerVectorDeathTest, AnIndexAtTheCapacityStops) {
    MY_TIArrayAsVector<int> v(10, 10);
    // The capacity is 10 + 1 = 11, so 10 is the last valid index.
    EXPECT_DEATH((void)v[11], "driver_vectors.h:[0-9]+: broken invariant");
    EXPECT_DEATH((void)v[-1], "driver_vectors.h:[0-9]+: broken invariant");
}

TEST(DriverValueVector, AddCopiesAndGrows) {
    MY_TArrayAsVector<grouping::my_string> v(1, 2);
    EXPECT_EQ(v.capacity(), 2);
    v.Add("a");
    v.Add("b");
    // The third element exceeds the capacity of 1 + 1 = 2, which grows by the step to 4. The index
    // 4 below is then the first one outside.
    EXPECT_EQ(v.Add("c"), 3);
    EXPECT_EQ(v.capacity(), 4);
    EXPECT_STREQ(v[2].c_str(), "c");
    EXPECT_DEATH((void)v[4], "driver_vectors.h:[0-9]+: broken invariant");
}
