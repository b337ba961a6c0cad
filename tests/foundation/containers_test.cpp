/*
 * Pins down how the vectors of values, of pointers and of sorted pointers grow, remove, sort, copy
 * and walk their elements. Item carries the evidence: its key drives comparisons, its id tells
 * equal keys and copies apart, and its static counters record deletions and copies. Those counters
 * are shared by the tests, so a test that reads one resets it first. Ownership is checked by
 * letting a vector die in an inner block and reading the deletion count after it. ids_of turns a
 * pointer vector into a list of ids for order checks.
 */
#include "foundation/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/cstring.h"

namespace {

// An element with a sort key and an identity, counting its deletions.
struct Item {
    Item(int k, int i) : key(k), id(i) {}
    // A copy's id is 100 higher, so 101 in a result means a copy of item 1 and not the item
    // itself.
    Item(const Item& o) : key(o.key), id(o.id + 100) { ++copies; }
    // Counts every Item that dies, including probes on the stack, so expected totals must include
    // those too.
    ~Item() { ++deleted; }
    // Both comparisons look at the key alone. Items with equal keys are therefore ties for
    // searching and sorting, and only their ids show which came first.
    int operator<(const Item& o) const { return key < o.key ? 1 : 0; }
    int operator==(const Item& o) const { return key == o.key ? 1 : 0; }
    int key;
    int id;
    static int deleted;
    static int copies;
};
int Item::deleted = 0;
int Item::copies = 0;

// A plain value element that offers only operator<, which is all that sorting the value vector
// asks of it.
struct Keyed {
    int key = 0;
    int id = 0;
    int operator<(const Keyed& o) const { return key < o.key ? 1 : 0; }
};

// Stops at the item count because indexing a non-const pointer vector past it would raise the
// count. Every counted slot is dereferenced, so none may be null.
template <class V> std::vector<int> ids_of(V& v) {
    std::vector<int> out;
    for (int k = 0; k < v.GetItemsInContainer(); ++k) {
        out.push_back(v[k]->id);
    }
    return out;
}

} // namespace

TEST(ValueVector, GrowsByItsFixedStep) {
    // The first argument is the highest index, not the size: 0 gives one slot. With a step of 10
    // the second element brings 11 slots, and the twelfth brings 21.
    MY_TArrayAsVector<int> v(0, 10);
    EXPECT_EQ(v.capacity(), 1);
    v.Add(1);
    v.Add(2);
    EXPECT_EQ(v.capacity(), 11);
    for (int k = 0; k < 10; ++k) {
        v.Add(k);
    }
    EXPECT_EQ(v.GetItemsInContainer(), 12);
    EXPECT_EQ(v.capacity(), 21);

    MY_TArrayAsVector<double> d;
    EXPECT_EQ(d.capacity(), 11);
    for (int k = 0; k < 12; ++k) {
        // Add returns the new item count, not the index of the element.
        EXPECT_EQ(d.Add(k), k + 1);
    }
    EXPECT_EQ(d.capacity(), 21);

    // A step of 0 is enough here because the highest index 4 already gives the five slots that are
    // filled.
    MY_TArrayAsVector<int> fixed(4, 0);
    for (int k = 0; k < 5; ++k) {
        fixed.Add(k);
    }
    EXPECT_EQ(fixed.capacity(), 5);
    EXPECT_EQ(fixed[4], 4);
}

TEST(ValueVector, FindRemoveFlushReallocate) {
    MY_TArrayAsVector<int> v(10, 10);
    for (int x : {3, 4, 7, 5, 6, 7}) {
        v.Add(x);
    }
    // Of the two sevens, at indexes 2 and 5, the first is reported.
    EXPECT_EQ(v.Find(7), 2);
    EXPECT_EQ(v.Find(99), NOT_FOUND_INDEX);
    EXPECT_EQ(v.HasMember(99), 0);
    EXPECT_EQ(v.HasMember(5), 1);

    MY_TArrayAsVector<int> r(10, 10);
    for (int x : {5, 6, 7, 8}) {
        r.Add(x);
    }
    // The last element fills the hole, so {5, 6, 7, 8} becomes {5, 8, 7}. Order is not kept, and
    // an index taken earlier may now name another element.
    r.RemoveItem(1);
    ASSERT_EQ(r.GetItemsInContainer(), 3);
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[1], 8);
    EXPECT_EQ(r[2], 7);
    r.RemoveItem(2);
    EXPECT_EQ(r.GetItemsInContainer(), 2);
    // An index past the count is ignored.
    r.RemoveItem(5);
    EXPECT_EQ(r.GetItemsInContainer(), 2);

    MY_TArrayAsVector<int> g(0, 10);
    for (int k = 0; k < 12; ++k) {
        g.Add(k);
    }
    // Flushing drops the elements but keeps the 21 slots already gained.
    g.Flush();
    EXPECT_EQ(g.GetItemsInContainer(), 0);
    EXPECT_EQ(g.capacity(), 21);
    g.Add(42);
    EXPECT_EQ(g[0], 42);
    for (int k = 0; k < 20; ++k) {
        g.Add(k);
    }
    // Here the argument is the number of slots itself, unlike the constructor's highest index. The
    // contents are dropped and the growth step stays.
    g.Reallocate(5);
    EXPECT_EQ(g.GetItemsInContainer(), 0);
    EXPECT_EQ(g.capacity(), 5);
    EXPECT_EQ(g.growth_step(), 10);
}

TEST(ValueVector, SortOrdersAndEqualKeys) {
    MY_TArrayAsVector<double> d;
    for (double x : {3.0, 1.0, 2.0, 1.0}) {
        d.Add(x);
    }
    d.quickSortArray();
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 1.0);
    EXPECT_EQ(d[2], 2.0);
    EXPECT_EQ(d[3], 3.0);

    // The order of equal keys follows the minimum-then-heapsort steps.
    struct Case {
        std::vector<int> keys;
        std::vector<int> order; // former slots, in their new order
    };
    // The sort is not stable. With {7, 7, 7} slot 0 is taken as the minimum and stays; heapsort
    // over the other two then moves its root, slot 1, to the end, which gives 0, 2, 1.
    const Case cases[] = {
        {{7, 7, 7}, {0, 2, 1}},
        {{7, 7, 7, 7}, {0, 2, 3, 1}},
        {{7, 7, 7, 7, 7}, {0, 2, 3, 4, 1}},
        {{2, 1, 2, 1, 3}, {1, 3, 0, 2, 4}},
        {{5}, {0}},
    };
    for (const Case& c : cases) {
        MY_TArrayAsVector<Keyed> v;
        for (size_t k = 0; k < c.keys.size(); ++k) {
            // The id records the slot before sorting, so the ids read afterwards spell out the
            // permutation.
            v.Add(Keyed{c.keys[k], static_cast<int>(k)});
        }
        v.quickSortArray();
        std::vector<int> got;
        for (int k = 0; k < v.GetItemsInContainer(); ++k) {
            got.push_back(v[k].id);
        }
        EXPECT_EQ(got, c.order) << "keys of size " << c.keys.size();
    }
}

TEST(ValueVector, AssignmentCopiesAndSelfAssignmentKeeps) {
    MY_TArrayAsVector<my_string> a(0, 10);
    for (int k = 0; k < 12; ++k) {
        my_string s;
        s = k;
        a.Add(s);
    }
    MY_TArrayAsVector<my_string> b(5, 5);
    // The target takes over the source's capacity as well as its elements: its own 6 slots become
    // 21.
    b = a;
    EXPECT_EQ(b.capacity(), 21);
    EXPECT_EQ(b.GetItemsInContainer(), 12);
    EXPECT_EQ(b[11] == "11", 1);
    MY_TArrayAsVector<my_string> c(a);
    EXPECT_EQ(c.GetItemsInContainer(), 12);
    EXPECT_EQ(a.Find(my_string("7")), 7);

    // Going through a reference puts the same object on both sides. An assignment that cleared its
    // target before copying would lose all twelve strings.
    const MY_TArrayAsVector<my_string>& alias = a;
    a = alias;
    EXPECT_EQ(a.GetItemsInContainer(), 12);
    EXPECT_EQ(a[3] == "3", 1);
}

TEST(PointerVector, GrowthFindDetachDestroy) {
    Item::deleted = 0;
    {
        MY_TIArrayAsVector<Item> v(4, 5);
        EXPECT_EQ(v.capacity(), 5);
        for (int k = 0; k < 5; ++k) {
            v.Add(new Item(k, k));
        }
        EXPECT_EQ(v.Add(new Item(5, 5)), 6);
        EXPECT_EQ(v.capacity(), 10);
        // The probe shares only its key with the stored element, so finding it shows that the
        // pointed-to objects are compared, not the addresses.
        const Item probe(3, -1);
        EXPECT_EQ(v.Find(&probe), 3);
        const Item absent(42, -1);
        EXPECT_EQ(v.Find(&absent), NOT_FOUND_INDEX);
        // Passing the not-found index on to Detach returns 0 and changes nothing, so the result of
        // a failed search can be handed over directly.
        EXPECT_EQ(v.Detach(v.Find(&absent)), 0);
        EXPECT_EQ(v.GetItemsInContainer(), 6);

        const int before = Item::deleted;
        // An owning vector deletes what it detaches. The later elements move down in order, unlike
        // RemoveItem of the value vector, so the item with id 5 is then at index 4.
        EXPECT_EQ(v.Detach(0), 1);
        EXPECT_EQ(Item::deleted, before + 1);
        EXPECT_EQ(ids_of(v), (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(v.Destroy(4), 1);
        EXPECT_EQ(ids_of(v), (std::vector<int>{1, 2, 3, 4}));
    }
    EXPECT_EQ(Item::deleted, 6 + 2); // two probes + six elements
}

// Room set aside for 25 slots, which the steps of 10 from 11 pass over
// (11, 21, 31): the 25 elements fill it without moving a slot, the vector
// stopping at the room set aside, and only the 26th takes the next step.
TEST(PointerVector, ReservedRoomHoldsItsElementsWithoutMovingThem) {
    MY_TIArrayAsVector<Item> v(10, 10);
    v.Reserve(25);
    // The address is taken after Reserve, since Reserve itself may move the slots.
    const Item* const* slots = v.begin();
    for (int k = 0; k < 25; ++k) {
        (void)v.Add(new Item(k, k));
        ASSERT_EQ(v.begin(), slots) << "moved at element " << k + 1;
    }
    EXPECT_EQ(v.capacity(), 25);
    (void)v.Add(new Item(25, 25));
    EXPECT_EQ(v.capacity(), 35);
    EXPECT_EQ(v.GetItemsInContainer(), 26);
    EXPECT_EQ(v[24]->id, 24);
    EXPECT_EQ(v[25]->id, 25);
}
// The entries that go are deleted in one pass, each entry is asked once in
// order, and the others keep theirs; the vector takes new entries after them.
TEST(PointerVector, DestroyIfDeletesTheEntriesThatGoAndKeepsTheOthersInOrder) {
    Item::deleted = 0;
    {
        MY_TIArrayAsVector<Item> v(2, 2);
        for (int k = 0; k < 7; ++k) {
            v.Add(new Item(k, k));
        }
        std::vector<int> asked;
        // A true answer means the entry goes: ids 0, 2, 3, 5 and 6 leave, while 1 and 4 stay. The
        // predicate reads the entry, so it has to be asked before the deletion.
        EXPECT_EQ(v.DestroyIf([&](Item* e) {
            asked.push_back(e->id);
            return e->id % 3 != 1;
        }),
                  5);
        EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(ids_of(v), (std::vector<int>{1, 4}));
        EXPECT_EQ(Item::deleted, 5);
        EXPECT_EQ(v.DestroyIf([](Item*) { return false; }), 0);
        v.Add(new Item(9, 9));
        EXPECT_EQ(ids_of(v), (std::vector<int>{1, 4, 9}));
    }
    EXPECT_EQ(Item::deleted, 8);
}

// The entries go from the last, each after one question; once the answer is
// yes none more goes, the others kept in order, and the vector takes new
// entries after them. A vector that does not own its entries deletes them
// all the same.
TEST(PointerVector, DestroyFromLastUnlessEndsAtTheFirstYes) {
    Item::deleted = 0;
    {
        MY_TIArrayAsVector<Item> v(2, 2);
        v.owns(0);
        for (int k = 0; k < 7; ++k) {
            v.Add(new Item(k, k));
        }
        int asked = 0;
        // The question comes before each deletion. Ids 6, 5 and 4 go after three refusals, and the
        // fourth answer ends the pass with id 3 still in place. The result is false when the pass
        // was cut short and true when the vector was emptied.
        EXPECT_FALSE(v.DestroyFromLastUnless([&asked] { return ++asked == 4; }));
        EXPECT_EQ(asked, 4);
        EXPECT_EQ(ids_of(v), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(Item::deleted, 3);
        v.Add(new Item(9, 9));
        EXPECT_EQ(ids_of(v), (std::vector<int>{0, 1, 2, 3, 9}));
        EXPECT_TRUE(v.DestroyFromLastUnless([] { return false; }));
        EXPECT_EQ(v.GetItemsInContainer(), 0);
        EXPECT_EQ(Item::deleted, 8);
        // An empty vector asks nothing.
        EXPECT_TRUE(v.DestroyFromLastUnless([] { return true; }));
    }
    EXPECT_EQ(Item::deleted, 8);
}

TEST(PointerVector, NonOwningLeavesElementsAlone) {
    Item a(1, 1), b(2, 2), c(3, 3);
    Item::deleted = 0;
    {
        MY_TIArrayAsVector<Item> v(10, 10);
        // The elements live on the stack, so ownership must be off before the vector is flushed or
        // destroyed; otherwise it would delete them.
        v.owns(0);
        v.Add(&a);
        v.Add(&b);
        v.Add(&c);
        EXPECT_EQ(v.Detach(0), 1);
        EXPECT_EQ(ids_of(v), (std::vector<int>{2, 3}));
        v.Flush();
        EXPECT_EQ(v.GetItemsInContainer(), 0);
    }
    EXPECT_EQ(Item::deleted, 0);
}

TEST(PointerVector, IndexingPastCountAndSpareSlot) {
    MY_TIArrayAsVector<Item> v(3, 5);
    v.Add(new Item(0, 0));
    EXPECT_EQ(v[1], nullptr); // reading slot 1 raises the count; the slot is empty
    EXPECT_EQ(v.GetItemsInContainer(), 2);
    Item spare(9, 9);
    v[4] = &spare; // at the capacity: the spare slot, count unchanged
    EXPECT_EQ(v.GetItemsInContainer(), 2);
    // A const vector cannot raise its count, so an index at or past the count of 2 reads the spare
    // slot, even index 2, which lies within the capacity.
    const MY_TIArrayAsVector<Item>& cv = v;
    EXPECT_EQ(cv[7], &spare);
    EXPECT_EQ(cv[2], &spare);
    // spare is declared after v and dies first, so the slot is cleared to keep v from holding a
    // dangling pointer.
    v[4] = nullptr;
}

TEST(PointerVector, FlushedSlotsNeverComeBackAsStalePointers) {
    Item::deleted = 0;
    {
        MY_TIArrayAsVector<Item> v(5, 5);
        v.Add(new Item(1, 1));
        v.Add(new Item(2, 2));
        v.Flush();
        EXPECT_EQ(Item::deleted, 2);
        EXPECT_EQ(v[1], nullptr); // re-exposed slot holds null, not a deleted element

        MY_TIArrayAsVector<Item> w(5, 5);
        Item x(1, 1), y(2, 2);
        w.owns(0);
        w.Add(&x);
        w.Add(&y);
        w.Flush();
        // Ownership is switched on while the slots have just been flushed. Reading w[1] then
        // raises the count to 2, so both slots fall to the destructor; had they kept &x and &y, it
        // would delete stack objects.
        w.owns(1);
        EXPECT_EQ(w[1], nullptr); // an owning vector never deletes a borrowed leftover
    }
    EXPECT_EQ(Item::deleted, 2 + 2); // x and y at the end of their scope
}

TEST(PointerVector, ReleaseHandsTheElementsOverAndKeepsOwning) {
    Item::deleted = 0;
    std::vector<Item*> released;
    {
        MY_TIArrayAsVector<Item> v(2, 2);
        v.Add(new Item(1, 1));
        v.Add(new Item(2, 2));
        v.Add(new Item(3, 3));
        // The caller receives the pointers in order and must delete them. The vector forgets them
        // but goes on owning what is added later, so only item 4 dies with it.
        released = v.Release();
        EXPECT_EQ(v.GetItemsInContainer(), 0);
        EXPECT_EQ(Item::deleted, 0);
        EXPECT_EQ(v.owns_elements(), 1);
        v.Add(new Item(4, 4)); // still owned: deleted with the vector
    }
    EXPECT_EQ(Item::deleted, 1);
    ASSERT_EQ(released.size(), 3u);
    std::vector<int> ids;
    for (Item* p : released) {
        ids.push_back(p->id);
        delete p;
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
}

TEST(PointerVector, ReallocateKeepsElementsAlive) {
    Item keep(1, 1);
    Item::deleted = 0;
    MY_TIArrayAsVector<Item> v(2, 2);
    v.Add(&keep);
    // The pointer vector takes a highest index here, so 7 gives 8 slots. The pointers are dropped
    // without deletion, which is why a stack element is acceptable even though the vector owns its
    // elements.
    v.Reallocate(7);
    EXPECT_EQ(v.GetItemsInContainer(), 0);
    EXPECT_EQ(v.capacity(), 8);
    EXPECT_EQ(Item::deleted, 0);
}

TEST(PointerVector, QuickSortOrderOfEqualKeys) {
    MY_TIArrayAsVector<Item> two(10, 10);
    two.Add(new Item(4, 0));
    two.Add(new Item(4, 1));
    two.quickSortArray();
    EXPECT_EQ(ids_of(two), (std::vector<int>{0, 1}));

    MY_TIArrayAsVector<Item> three(10, 10);
    for (int k = 0; k < 3; ++k) {
        three.Add(new Item(4, k));
    }
    three.quickSortArray();
    EXPECT_EQ(ids_of(three), (std::vector<int>{0, 2, 1}));

    // The same keys as in the value vector test give the same order. The ids stay below 100, which
    // shows that the sort moves pointers and copies no Item.
    MY_TIArrayAsVector<Item> mixed(10, 10);
    const int keys[] = {2, 1, 2, 1, 3};
    for (int k = 0; k < 5; ++k) {
        mixed.Add(new Item(keys[k], k));
    }
    mixed.quickSortArray();
    EXPECT_EQ(ids_of(mixed), (std::vector<int>{1, 3, 0, 2, 4}));
}

TEST(PointerVector, AssignmentCopiesObjectsWhenOwning) {
    MY_TIArrayAsVector<Item> src(10, 10);
    src.Add(new Item(1, 1));
    src.Add(new Item(2, 2));
    MY_TIArrayAsVector<Item> owning(3, 3);
    Item::copies = 0;
    // An owning target copies each object, as two owners of one pointer would both delete it.
    owning = src;
    EXPECT_EQ(Item::copies, 2);
    EXPECT_NE(owning[0], src[0]);
    EXPECT_EQ(ids_of(owning), (std::vector<int>{101, 102}));

    MY_TIArrayAsVector<Item> borrowing(3, 3);
    // Set before the assignment, because the target's ownership decides whether objects are copied
    // or pointers shared. The shared items still belong to src and must not be used after it is
    // gone.
    borrowing.owns(0);
    borrowing = src;
    EXPECT_EQ(borrowing[0], src[0]);
    EXPECT_EQ(borrowing[1], src[1]);
}

TEST(PointerVector, WalkVisitsTheElements) {
    MY_TIArrayAsVector<Item> v(10, 10);
    for (int k = 0; k < 3; ++k) {
        v.Add(new Item(k, k));
    }
    std::vector<int> seen;
    Item* p = v.getIterator();
    seen.push_back(p->id);
    // getIterator has already returned the first element, so the increments start at 1.
    for (int k = 1; k < v.GetItemsInContainer(); ++k) {
        p = ++v;
        seen.push_back(p->id);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(SortedPointerVector, EqualKeysStayInInsertionOrder) {
    MY_TISArrayAsVector<Item> v(1, 2);
    const int keys[] = {3, 1, 2, 1};
    // The sorted Add returns the index where the element landed, not the count. Key 3 goes to 0,
    // key 1 to 0 before it, key 2 to 1, and the second 1 to index 1, just after its equal.
    const int expected_index[] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v.Add(new Item(keys[k], k)), expected_index[k]) << "insertion " << k;
    }
    EXPECT_EQ(ids_of(v), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_GT(v.capacity(), 2);
    // Unlike the value vector, the sorted one gives its extra room back when flushed.
    v.Flush();
    EXPECT_EQ(v.capacity(), 2); // back to the initial capacity
    EXPECT_EQ(v.IsEmpty(), 1);
}

TEST(PointerVector, FullWalkStopsAtTheCount) {
    // Two slots, two elements: the walk must not read past the slot array.
    MY_TIArrayAsVector<Item> full(1, 1);
    full.Add(new Item(0, 0));
    full.Add(new Item(1, 1));
    ASSERT_EQ(full.capacity(), 2);
    Item* p = full.getIterator();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 0);
    p = ++full;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ(++full, nullptr);
    EXPECT_EQ(++full, nullptr); // stays at the end

    MY_TIArrayAsVector<Item> empty(0, 1);
    EXPECT_EQ(empty.getIterator(), nullptr);
    EXPECT_EQ(++empty, nullptr);

    // A walk written as a loop sees every element once.
    std::vector<int> seen;
    // getIterator rewinds the walk, which the increments above had left at the end.
    for (Item* q = full.getIterator(); q != nullptr; q = ++full) {
        seen.push_back(q->id);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(PointerVector, NestedWalksAreIndependent) {
    MY_TIArrayAsVector<Item> v(2, 2); // three slots, filled to the last one
    for (int k = 0; k < 3; ++k) {
        v.Add(new Item(k, k));
    }
    std::vector<std::pair<int, int>> pairs;
    // Each range loop keeps its own position, so the inner one runs in full for every outer
    // element; entry 5 is pass 1, step 2.
    for (Item* outer : v) {
        for (Item* inner : v) {
            pairs.emplace_back(outer->id, inner->id);
        }
    }
    ASSERT_EQ(pairs.size(), 9u);
    EXPECT_EQ(pairs.front(), std::make_pair(0, 0));
    EXPECT_EQ(pairs[5], std::make_pair(1, 2));
    EXPECT_EQ(pairs.back(), std::make_pair(2, 2));

    // The object's own walk inside a range loop is not disturbed by it.
    std::vector<int> walked;
    int outer_count = 0;
    for (Item* outer : v) {
        (void)outer;
        ++outer_count;
        // This walk keeps its position in the vector itself. It can sit inside a range loop, but
        // two such walks over one vector would disturb each other.
        for (Item* q = v.getIterator(); q != nullptr; q = ++v) {
            walked.push_back(q->id);
        }
    }
    EXPECT_EQ(outer_count, 3);
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));

    const MY_TIArrayAsVector<Item>& cv = v;
    int sum = 0;
    for (const Item* q : cv) {
        sum += q->key;
    }
    EXPECT_EQ(sum, 3);
}

TEST(ValueVector, CopiesAreIndependentAndRangeLoopsSeeTheElements) {
    MY_TArrayAsVector<my_string> a(1, 2);
    a.Add("x");
    a.Add("y");
    // The copy has its own strings and slots: changing b[0] and adding a third element must leave
    // a as it was.
    MY_TArrayAsVector<my_string> b(a);
    b[0] = "z";
    b.Add("w");
    EXPECT_EQ(a.GetItemsInContainer(), 2);
    EXPECT_EQ(a[0], "x");
    std::vector<std::string> seen;
    for (const my_string& s : b) {
        seen.push_back(s.c_str());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"z", "y", "w"}));
}
