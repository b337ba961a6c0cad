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
#include <new>

#include "foundation/limits.h"

// Reports a failed allocation of a container (MEMORY kind, "not enough
// memory") and ends the computation by throwing; never returns.
[[noreturn]] void report_container_allocation_failure(const char* place);

// Sorts a[1] to a[n] ascending with `less(x, y)`; a[0] is not touched. The
// order of equal elements follows from these steps alone (not stable).
template <class E, class Less>
void container_heapsort(int n, E* a, Less less) {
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
template <class E, class Less>
void container_quicksort(int count, E* a, Less less) {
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

template <class T>
class MY_TArrayAsVector {
public:
    MY_TArrayAsVector(const long& upper, const long& delta)
        : cap_(static_cast<int>(upper) + 1), init_cap_(cap_), delta_(static_cast<int>(delta)) {
        assert(upper >= 0 && delta >= 0);
        data_ = allocate(cap_, "MY_TArrayAsVector::MY_TArrayAsVector()");
    }
    MY_TArrayAsVector() : cap_(11), init_cap_(11), delta_(10) {
        data_ = allocate(cap_, "MY_TArrayAsVector::MY_TArrayAsVector()");
    }
    MY_TArrayAsVector(const MY_TArrayAsVector<T>& other)
        : data_(nullptr), cap_(0), init_cap_(other.init_cap_), delta_(other.delta_) {
        *this = other;
    }
    ~MY_TArrayAsVector() { delete[] data_; }

    MY_TArrayAsVector<T>& operator=(const MY_TArrayAsVector<T>& other) {
        if (this == &other) {
            return *this;
        }
        T* fresh = allocate(other.cap_, "MY_TArrayAsVector::operator=()");
        for (int k = 0; k < other.count_; ++k) {
            fresh[k] = other.data_[k];
        }
        Flush();
        delete[] data_;
        data_ = fresh;
        cap_ = other.cap_;
        count_ = other.count_;
        aux_ = other.aux_;
        delta_ = other.delta_;
        return *this;
    }

    int Add(const T& value) {
        if (count_ == cap_) {
            // A vector of growth step 0 is sized in advance; its user never
            // adds beyond its capacity.
            assert(delta_ > 0);
            Resize(cap_ + (delta_ > 0 ? delta_ : 1));
        }
        data_[count_] = value;
        return ++count_;
    }

    // Replaces the element array by one of c slots holding the old slots.
    int Resize(const long& c) {
        const int n = static_cast<int>(c);
        T* fresh = allocate(n, "MY_TArrayAsVector::Resize()");
        const int keep = cap_ < n ? cap_ : n;
        for (int k = 0; k < keep; ++k) {
            fresh[k] = data_[k];
        }
        delete[] data_;
        data_ = fresh;
        cap_ = n;
        if (count_ > cap_) {
            count_ = cap_;
        }
        return n;
    }

    // Discards the contents; the new array has exactly n slots.
    void Reallocate(const int& n) {
        delete[] data_;
        data_ = nullptr;
        cap_ = 0;
        count_ = 0;
        aux_ = 0;
        data_ = allocate(n, "MY_TArrayAsVector::Reallocate()");
        cap_ = n;
    }

    void Flush() {
        count_ = 0;
        aux_ = 0;
    }

    T& operator[](const long& i) { return data_[i]; }
    const T& operator[](const long& i) const { return data_[i]; }
    int GetItemsInContainer() const { return count_; }
    int capacity() const { return cap_; }
    int growth_step() const { return delta_; }

    int Find(const T& value) const {
        for (int k = 0; k < count_; ++k) {
            if (data_[k] == value) {
                return k;
            }
        }
        return NOT_FOUND_INDEX;
    }
    int HasMember(const T& value) const { return Find(value) != NOT_FOUND_INDEX ? 1 : 0; }

    // Slot i receives the last element; the order is not kept.
    void RemoveItem(const int& i) {
        if (i >= 0 && i < count_) {
            data_[i] = data_[count_ - 1];
            --count_;
        }
    }

    void quickSortArray() {
        container_quicksort(count_, data_, [](const T& a, const T& b) { return a < b; });
    }
    void heapsort(int n, T* a) {
        container_heapsort(n, a, [](const T& x, const T& y) { return x < y; });
    }

private:
    static T* allocate(int n, const char* place) {
        T* p = new (std::nothrow) T[n > 0 ? n : 1];
        if (p == nullptr) {
            report_container_allocation_failure(place);
        }
        return p;
    }

    T* data_;
    int cap_;
    int init_cap_;
    int count_ = 0;
    int aux_ = 0;
    int delta_;
};

// Shared storage and behaviour of the two pointer vectors. Slots that hold no
// element are always null, so an owning vector never deletes a stale pointer.
template <class T>
class MY_PointerVectorBase {
public:
    MY_PointerVectorBase(const long& upper, const long& delta)
        : cap_(static_cast<int>(upper) + 1), init_cap_(cap_), delta_(static_cast<int>(delta)) {
        assert(upper >= 0 && delta >= 0);
        slots_ = allocate(cap_);
    }
    MY_PointerVectorBase(const MY_PointerVectorBase&) = delete;
    ~MY_PointerVectorBase() {
        if (owns_ != 0) {
            for (int k = 0; k < count_; ++k) {
                delete slots_[k];
                slots_[k] = nullptr;
            }
        }
        delete[] slots_;
    }

    void owns(const int& flag) { owns_ = flag; }
    int owns_elements() const { return owns_; }

    // i < count: slot i; count <= i < capacity: the count becomes i + 1;
    // beyond the capacity: the vector's one spare slot, count unchanged.
    T*& operator[](const long& i) {
        if (i < count_) {
            return slots_[i];
        }
        if (i < cap_) {
            count_ = static_cast<int>(i) + 1;
            return slots_[i];
        }
        return spare_;
    }
    T* operator[](const long& i) const { return i < count_ ? slots_[i] : spare_; }

    int GetItemsInContainer() const { return count_; }
    int IsEmpty() const { return count_ == 0 ? 1 : 0; }
    int capacity() const { return cap_; }

protected:
    MY_PointerVectorBase& operator=(const MY_PointerVectorBase&) = delete;

    static T** allocate(int n) {
        T** p = new (std::nothrow) T*[n > 0 ? n : 1]();
        if (p == nullptr) {
            report_container_allocation_failure("MY_TIArrayAsVector: slot array");
        }
        return p;
    }

    void append(T* p) {
        if (count_ == cap_) {
            assert(delta_ > 0);
            const int grown = cap_ + (delta_ > 0 ? delta_ : 1);
            T** fresh = allocate(grown);
            for (int k = 0; k < cap_; ++k) {
                fresh[k] = slots_[k];
            }
            delete[] slots_;
            slots_ = fresh;
            cap_ = grown;
        }
        slots_[count_++] = p;
    }

    void flush_elements() {
        for (int k = 0; k < count_; ++k) {
            if (owns_ != 0) {
                delete slots_[k];
            }
            slots_[k] = nullptr;
        }
        count_ = 0;
    }

    T** slots_;
    int cap_;
    int count_ = 0;
    int init_cap_;
    int delta_;
    T* spare_ = nullptr;
    int owns_ = 1;
    T** walk_ = nullptr;
};

template <class T>
class MY_TIArrayAsVector : public MY_PointerVectorBase<T> {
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
            if (this->slots_[k] != nullptr && *this->slots_[k] == *p) {
                return k;
            }
        }
        return NOT_FOUND_INDEX;
    }

    void Flush() { this->flush_elements(); }

    // Removes entry i (deleting it when the vector owns it) and closes the gap.
    int Detach(const int& i) { return remove_at(i, this->owns_ != 0); }
    // Removes entry i and always deletes it.
    int Destroy(const int& i) { return remove_at(i, true); }

    // Frees the slot array without deleting any element; n + 1 empty slots.
    void Reallocate(const int& n) {
        T** fresh = Base::allocate(n + 1);
        delete[] this->slots_;
        this->slots_ = fresh;
        this->cap_ = n + 1;
        this->count_ = 0;
    }

    T* getIterator() {
        if (this->slots_ == nullptr) {
            return nullptr;
        }
        this->walk_ = this->slots_;
        return *this->walk_;
    }
    T* operator++() {
        ++this->walk_;
        return *this->walk_;
    }

    void quickSortArray() {
        container_quicksort(this->count_, this->slots_, [](T* a, T* b) { return *a < *b; });
    }
    void heapsort(int n, T** a) {
        container_heapsort(n, a, [](T* x, T* y) { return *x < *y; });
    }

    MY_TIArrayAsVector& operator=(const MY_TIArrayAsVector& other) {
        if (this == &other) {
            return *this;
        }
        T** fresh = Base::allocate(other.cap_);
        this->flush_elements();
        delete[] this->slots_;
        this->slots_ = fresh;
        this->cap_ = other.cap_;
        this->count_ = other.count_;
        this->delta_ = other.delta_;
        this->spare_ = other.spare_;
        for (int k = 0; k < other.count_; ++k) {
            T* src = other.slots_[k];
            if (this->owns_ != 0) {
                this->slots_[k] = src != nullptr ? new T(*src) : nullptr;
            } else {
                this->slots_[k] = src;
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
            delete this->slots_[i];
        }
        for (int k = i; k < this->count_ - 1; ++k) {
            this->slots_[k] = this->slots_[k + 1];
        }
        this->slots_[this->count_ - 1] = nullptr;
        --this->count_;
        return 1;
    }
};

template <class T>
class MY_TISArrayAsVector : public MY_PointerVectorBase<T> {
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
        T** s = this->slots_;
        int k = this->count_ - 2;
        for (; k >= 0; --k) {
            if (*s[k + 1] < *s[k]) {
                T* tmp = s[k];
                s[k] = s[k + 1];
                s[k + 1] = tmp;
            } else {
                break;
            }
        }
        return k + 1;
    }

    // Deletes the elements when owning and returns to the initial capacity.
    void Flush() {
        this->flush_elements();
        T** fresh = Base::allocate(this->init_cap_);
        delete[] this->slots_;
        this->slots_ = fresh;
        this->cap_ = this->init_cap_;
    }
};
