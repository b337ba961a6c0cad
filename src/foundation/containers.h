// The engine's three container templates, header only:
//  - MY_TArrayAsVector<T>: a vector of values (pointers stored in it are never
//    deleted); grows by a fixed step chosen by its creator, no bound testing.
//  - MY_TIArrayAsVector<T>: a vector of pointers that owns and deletes its
//    elements while its owning flag is set.
//  - MY_TISArrayAsVector<T>: the owning pointer vector kept in ascending order
//    on insertion, equal keys in insertion order.
// A failed allocation inside a container is reported as a MEMORY error, which
// ends the run; a container never continues with a half-built slot array.
#pragma once

#include <cassert>
#include <cstddef>
#include <new>
#include <vector>

#include "foundation/limits.h"

// Reports a failed allocation of a container (MEMORY kind, "not enough
// memory") and ends the computation by throwing; never returns.
[[noreturn]] void report_container_allocation_failure(const char* place);

// Sorts a[1] to a[n] ascending with `less(x, y)`; a[0] is not touched. The
// order of equal elements follows from these steps alone (not stable).
template <class E, class Less> void container_heapsort(int n, E* a, Less less) {
    if (n < 2) {
        return;
    }
    int l = n / 2 + 1;
    int r = n;
    for (;;) {
        E x;
        if (l > 1) {
            --l;
            x = a[l];
        } else {
            x = a[r];
            a[r] = a[1];
            --r;
            if (r == 1) {
                a[1] = x;
                return;
            }
        }
        int i = l;
        int j = l + l;
        while (j <= r) {
            if (j < r && less(a[j], a[j + 1])) {
                ++j;
            }
            if (less(x, a[j])) {
                a[i] = a[j];
                i = j;
                j = j + j;
            } else {
                j = r + 1;
            }
        }
        a[i] = x;
    }
}

// Moves the smallest element (lowest index among equal minima) to slot 0,
// then heapsorts slots 1 to count - 1.
template <class E, class Less> void container_quicksort(int count, E* a, Less less) {
    if (count < 2) {
        return;
    }
    int min_index = 0;
    for (int k = 1; k < count; ++k) {
        if (less(a[k], a[min_index])) {
            min_index = k;
        }
    }
    if (min_index != 0) {
        E tmp = a[0];
        a[0] = a[min_index];
        a[min_index] = tmp;
    }
    container_heapsort(count - 1, a, less);
}

template <class T> class MY_TArrayAsVector {
  public:
    MY_TArrayAsVector(const long& upper, const long& delta)
        : init_cap_(static_cast<int>(upper) + 1), delta_(static_cast<int>(delta)) {
        assert(upper >= 0 && delta >= 0);
        allocate(data_, init_cap_, "MY_TArrayAsVector::MY_TArrayAsVector()");
    }
    MY_TArrayAsVector() : init_cap_(11), delta_(10) {
        allocate(data_, init_cap_, "MY_TArrayAsVector::MY_TArrayAsVector()");
    }
    // Copies are member-wise: the slots, the counts and the growth step.

    int Add(const T& value) {
        if (count_ == capacity()) {
            // A vector of growth step 0 is sized in advance; its user never
            // adds beyond its capacity.
            assert(delta_ > 0);
            Resize(capacity() + (delta_ > 0 ? delta_ : 1));
        }
        data_[static_cast<std::size_t>(count_)] = value;
        return ++count_;
    }

    // Replaces the element array by one of c slots holding the old slots.
    int Resize(const long& c) {
        const int n = static_cast<int>(c);
        allocate(data_, n, "MY_TArrayAsVector::Resize()");
        if (count_ > n) {
            count_ = n;
        }
        return n;
    }

    // Discards the contents; the new array has exactly n slots.
    void Reallocate(const int& n) {
        std::vector<T> fresh;
        allocate(fresh, n, "MY_TArrayAsVector::Reallocate()");
        data_.swap(fresh);
        count_ = 0;
        aux_ = 0;
    }

    void Flush() {
        count_ = 0;
        aux_ = 0;
    }

    T& operator[](const long& i) { return data_[static_cast<std::size_t>(i)]; }
    const T& operator[](const long& i) const { return data_[static_cast<std::size_t>(i)]; }
    int GetItemsInContainer() const { return count_; }
    int capacity() const { return static_cast<int>(data_.size()); }
    int growth_step() const { return delta_; }

    // The elements, for range loops.
    T* begin() { return data_.data(); }
    T* end() { return data_.data() + count_; }
    const T* begin() const { return data_.data(); }
    const T* end() const { return data_.data() + count_; }

    int Find(const T& value) const {
        for (int k = 0; k < count_; ++k) {
            if (data_[static_cast<std::size_t>(k)] == value) {
                return k;
            }
        }
        return NOT_FOUND_INDEX;
    }
    int HasMember(const T& value) const { return Find(value) != NOT_FOUND_INDEX ? 1 : 0; }

    // Slot i receives the last element; the order is not kept.
    void RemoveItem(const int& i) {
        if (i >= 0 && i < count_) {
            data_[static_cast<std::size_t>(i)] = data_[static_cast<std::size_t>(count_ - 1)];
            --count_;
        }
    }

    void quickSortArray() {
        container_quicksort(count_, data_.data(), [](const T& a, const T& b) { return a < b; });
    }
    void heapsort(int n, T* a) {
        container_heapsort(n, a, [](const T& x, const T& y) { return x < y; });
    }

  private:
    // Gives `v` exactly n slots (at least one), keeping its first slots.
    static void allocate(std::vector<T>& v, int n, const char* place) {
        try {
            v.resize(static_cast<std::size_t>(n > 0 ? n : 1));
        } catch (const std::bad_alloc&) {
            report_container_allocation_failure(place);
        }
    }

    std::vector<T> data_; // capacity() slots; the elements are the first count_
    int init_cap_;
    int count_ = 0;
    int aux_ = 0;
    int delta_;
};

// Shared storage and behaviour of the two pointer vectors. Slots that hold no
// element are always null, so an owning vector never deletes a stale pointer.
// The walk (getIterator, operator++) stops at the count; begin() and end()
// give range loops, which nest freely since their position is the loop's own.
template <class T> class MY_PointerVectorBase {
  public:
    MY_PointerVectorBase(const long& upper, const long& delta)
        : init_cap_(static_cast<int>(upper) + 1), delta_(static_cast<int>(delta)) {
        assert(upper >= 0 && delta >= 0);
        allocate(slots_, init_cap_);
    }
    MY_PointerVectorBase(const MY_PointerVectorBase&) = delete;
    ~MY_PointerVectorBase() {
        if (owns_ != 0) {
            for (int k = 0; k < count_; ++k) {
                delete slot(k);
                slot(k) = nullptr;
            }
        }
    }

    void owns(const int& flag) { owns_ = flag; }
    int owns_elements() const { return owns_; }

    // i < count: slot i; count <= i < capacity: the count becomes i + 1;
    // beyond the capacity: the vector's one spare slot, count unchanged.
    T*& operator[](const long& i) {
        if (i < count_) {
            return slot(static_cast<int>(i));
        }
        if (i < capacity()) {
            count_ = static_cast<int>(i) + 1;
            return slot(static_cast<int>(i));
        }
        return spare_;
    }
    T* operator[](const long& i) const {
        return i < count_ ? slots_[static_cast<std::size_t>(i)] : spare_;
    }

    int GetItemsInContainer() const { return count_; }
    int IsEmpty() const { return count_ == 0 ? 1 : 0; }
    int capacity() const { return static_cast<int>(slots_.size()); }
    // Sets memory aside for n slots in all, without touching it: appending up
    // to n elements then takes no more memory for the slots and moves none.
    // The elements and the capacity stay as they are.
    void Reserve(std::size_t n) {
        try {
            slots_.reserve(n);
        } catch (const std::bad_alloc&) {
            report_container_allocation_failure("MY_TIArrayAsVector: slot array");
        }
    }

    // The elements, for range loops: `for (T* p : v)`.
    T** begin() { return slots_.data(); }
    T** end() { return slots_.data() + count_; }
    T* const* begin() const { return slots_.data(); }
    T* const* end() const { return slots_.data() + count_; }

  protected:
    MY_PointerVectorBase& operator=(const MY_PointerVectorBase&) = delete;

    T*& slot(int k) { return slots_[static_cast<std::size_t>(k)]; }

    // Gives `v` exactly n null slots (at least one), keeping its first slots.
    static void allocate(std::vector<T*>& v, int n) {
        try {
            v.resize(static_cast<std::size_t>(n > 0 ? n : 1), nullptr);
        } catch (const std::bad_alloc&) {
            report_container_allocation_failure("MY_TIArrayAsVector: slot array");
        }
    }
    // A fresh slot array of n null slots; the elements are not touched.
    void renew_slots(int n) {
        std::vector<T*> fresh;
        allocate(fresh, n);
        slots_.swap(fresh);
    }

    void append(T* p) {
        if (count_ == capacity()) {
            assert(delta_ > 0);
            // The fixed step, but no further than the room that Reserve set
            // aside while some is left: a step past it would move every slot
            // into an array twice as large, holding both at once.
            std::size_t size = static_cast<std::size_t>(capacity() + (delta_ > 0 ? delta_ : 1));
            if (slots_.size() < slots_.capacity() && size > slots_.capacity()) {
                size = slots_.capacity();
            }
            allocate(slots_, static_cast<int>(size));
        }
        slot(count_++) = p;
    }

    void flush_elements() {
        for (int k = 0; k < count_; ++k) {
            if (owns_ != 0) {
                delete slot(k);
            }
            slot(k) = nullptr;
        }
        count_ = 0;
    }

    std::vector<T*> slots_; // capacity() slots; the elements are the first count_
    int count_ = 0;
    int init_cap_;
    int delta_;
    T* spare_ = nullptr;
    int owns_ = 1;
    int walk_ = 0; // the slot at which getIterator/operator++ stand
};

template <class T> class MY_TIArrayAsVector : public MY_PointerVectorBase<T> {
    using Base = MY_PointerVectorBase<T>;

  public:
    MY_TIArrayAsVector(const long& upper, const long& delta) : Base(upper, delta) {}
    MY_TIArrayAsVector() : Base(10, 10) {}
    MY_TIArrayAsVector(const MY_TIArrayAsVector&) = delete;

    int Add(T* p) {
        this->append(p);
        return this->count_;
    }

    int Find(const T* p) const {
        for (int k = 0; k < this->count_; ++k) {
            const T* e = (*this)[k];
            if (e != nullptr && *e == *p) {
                return k;
            }
        }
        return NOT_FOUND_INDEX;
    }

    void Flush() { this->flush_elements(); }

    // Empties the vector without deleting its elements and returns them in
    // order; the caller takes them over (whether or not the vector owned them).
    std::vector<T*> Release() {
        std::vector<T*> released(this->begin(), this->end());
        const int owned = this->owns_;
        this->owns_ = 0;
        this->flush_elements();
        this->owns_ = owned;
        return released;
    }

    // Removes entry i (deleting it when the vector owns it) and closes the gap.
    int Detach(const int& i) { return remove_at(i, this->owns_ != 0); }
    // Removes entry i and always deletes it.
    int Destroy(const int& i) { return remove_at(i, true); }
    // Removes and always deletes the entries from the last, asking `stopped`
    // before each; false once it says so, the entries not deleted yet kept in
    // their order. Tens of millions of entries take seconds to delete, which a
    // caller that reads the run's stop in `stopped` need not wait for.
    template <class Stopped> [[nodiscard]] bool DestroyFromLastUnless(Stopped stopped) {
        while (this->count_ > 0) {
            if (stopped()) {
                return false;
            }
            T*& last = this->slot(this->count_ - 1);
            delete last;
            last = nullptr;
            --this->count_;
        }
        return true;
    }
    // Removes and always deletes every entry for which `drop` holds (asked
    // once per entry, in order) and closes the gaps in one pass, the others
    // kept in order: time in proportion to the entries, however many go.
    // Returns the number removed.
    template <class Drop> int DestroyIf(Drop drop) {
        int kept = 0;
        for (int k = 0; k < this->count_; ++k) {
            T* entry = this->slot(k);
            if (drop(entry)) {
                delete entry;
            } else {
                this->slot(kept++) = entry;
            }
        }
        const int removed = this->count_ - kept;
        for (int k = kept; k < this->count_; ++k) {
            this->slot(k) = nullptr;
        }
        this->count_ = kept;
        return removed;
    }

    // Frees the slot array without deleting any element; n + 1 empty slots.
    void Reallocate(const int& n) {
        this->renew_slots(n + 1);
        this->count_ = 0;
    }

    // The element walk: the first element, then one further element per
    // operator++, and null once the walk has passed the last element (it
    // never reads past the count). One walk at a time per vector; nested
    // walks use range loops.
    T* getIterator() {
        this->walk_ = 0;
        return this->count_ > 0 ? this->slot(0) : nullptr;
    }
    T* operator++() {
        if (this->walk_ < this->count_) {
            ++this->walk_;
        }
        return this->walk_ < this->count_ ? this->slot(this->walk_) : nullptr;
    }

    void quickSortArray() {
        container_quicksort(this->count_, this->slots_.data(), [](T* a, T* b) { return *a < *b; });
    }
    void heapsort(int n, T** a) {
        container_heapsort(n, a, [](T* x, T* y) { return *x < *y; });
    }

    // A copy of the other vector: copies of its elements when this vector
    // owns its elements, the same pointers otherwise.
    MY_TIArrayAsVector& operator=(const MY_TIArrayAsVector& other) {
        if (this == &other) {
            return *this;
        }
        this->flush_elements();
        this->renew_slots(other.capacity());
        this->count_ = other.count_;
        this->delta_ = other.delta_;
        this->spare_ = other.spare_;
        for (int k = 0; k < other.count_; ++k) {
            T* src = other.slots_[static_cast<std::size_t>(k)];
            if (this->owns_ != 0) {
                this->slot(k) = src != nullptr ? new T(*src) : nullptr;
            } else {
                this->slot(k) = src;
            }
        }
        return *this;
    }

  private:
    int remove_at(const int& i, bool delete_element) {
        if (i == NOT_FOUND_INDEX || i < 0 || i >= this->count_) {
            return 0;
        }
        if (delete_element) {
            delete this->slot(i);
        }
        for (int k = i; k < this->count_ - 1; ++k) {
            this->slot(k) = this->slot(k + 1);
        }
        this->slot(this->count_ - 1) = nullptr;
        --this->count_;
        return 1;
    }
};

template <class T> class MY_TISArrayAsVector : public MY_PointerVectorBase<T> {
    using Base = MY_PointerVectorBase<T>;

  public:
    MY_TISArrayAsVector(const long& upper, const long& delta) : Base(upper, delta) {}
    MY_TISArrayAsVector() : Base(10, 10) {}
    MY_TISArrayAsVector(const MY_TISArrayAsVector&) = delete;
    MY_TISArrayAsVector& operator=(const MY_TISArrayAsVector&) = delete;

    // Appends, then moves the new element forward past every greater one;
    // returns the index at which it stands.
    int Add(T* p) {
        this->append(p);
        int k = this->count_ - 2;
        for (; k >= 0; --k) {
            T*& here = this->slot(k);
            T*& next = this->slot(k + 1);
            if (*next < *here) {
                T* tmp = here;
                here = next;
                next = tmp;
            } else {
                break;
            }
        }
        return k + 1;
    }

    // Deletes the elements when owning and returns to the initial capacity.
    void Flush() {
        this->flush_elements();
        this->renew_slots(this->init_cap_);
    }
};
