// The grouping driver's two vector templates, header only:
//  - MY_TIArrayAsVector<T>: a vector of pointers to T that deletes its
//    elements while its owns flag is set (the default); each user states at
//    its declaration whether it owns.
//  - MY_TArrayAsVector<T>: a vector of values (the message table of the
//    error reporter).
// Both start with a capacity of the initial size plus one and grow by a fixed
// step. An index at or beyond the capacity is a bug of the caller and stops
// the program with the file and line of the check.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "grouping/driver_assert.h"

namespace grouping {

// Reports a failed allocation of a value vector (kind memory, code 0) through
// the error reporter; the caller then lets the failure travel on.
void reportVectorAllocationFailure(const char* place);

template <class T> class MY_TIArrayAsVector {
  public:
    MY_TIArrayAsVector(int upper, int delta) : cap_(upper + 1), delta_(delta) {
        GROUPING_ASSERT(upper >= 0 && delta >= 0, "pointer vector with a negative size or step");
        data_.assign(static_cast<size_t>(cap_), nullptr);
    }
    MY_TIArrayAsVector(const MY_TIArrayAsVector&) = delete;
    MY_TIArrayAsVector& operator=(const MY_TIArrayAsVector&) = delete;
    // A move hands the elements and the owns flag over; the source is left
    // empty and owning nothing.
    MY_TIArrayAsVector(MY_TIArrayAsVector&& other) noexcept
        : data_(std::move(other.data_)), cap_(other.cap_), count_(other.count_),
          delta_(other.delta_), owns_(other.owns_) {
        other.data_.clear();
        other.cap_ = 0;
        other.count_ = 0;
    }
    MY_TIArrayAsVector& operator=(MY_TIArrayAsVector&& other) noexcept {
        if (this != &other) {
            Flush();
            data_ = std::move(other.data_);
            cap_ = other.cap_;
            count_ = other.count_;
            delta_ = other.delta_;
            owns_ = other.owns_;
            other.data_.clear();
            other.cap_ = 0;
            other.count_ = 0;
        }
        return *this;
    }
    ~MY_TIArrayAsVector() { Flush(); }

    // Appends p, growing by the step when full; returns the new count.
    int Add(T* p) {
        if (count_ == cap_) {
            GROUPING_ASSERT(delta_ > 0, "full pointer vector without a growth step");
            cap_ += delta_;
            data_.resize(static_cast<size_t>(cap_), nullptr);
        }
        data_[static_cast<size_t>(count_++)] = p;
        return count_;
    }

    int GetItemsInContainer() const { return count_; }
    int capacity() const { return cap_; }

    // The slot of index i; an index from the count up to the capacity extends
    // the count to i + 1.
    T*& operator[](int i) {
        GROUPING_ASSERT(i >= 0 && i < cap_, "pointer vector index outside its capacity");
        if (i >= count_) {
            count_ = i + 1;
        }
        return data_[static_cast<size_t>(i)];
    }
    T* operator[](int i) const {
        GROUPING_ASSERT(i >= 0 && i < cap_, "pointer vector index outside its capacity");
        return data_[static_cast<size_t>(i)];
    }

    // Empties the vector, deleting the elements while it owns them.
    void Flush() {
        for (int k = 0; k < count_; ++k) {
            if (owns_) {
                delete data_[static_cast<size_t>(k)];
            }
            data_[static_cast<size_t>(k)] = nullptr;
        }
        count_ = 0;
    }

    void ownsElements(int flag) { owns_ = flag; }
    int ownsElements() const { return owns_; }

  private:
    std::vector<T*> data_; // cap_ slots; the elements as the owns flag says
    int cap_;
    int count_ = 0;
    int delta_;
    int owns_ = 1;
};

template <class T> class MY_TArrayAsVector {
  public:
    MY_TArrayAsVector(int upper, int delta) : cap_(upper + 1), delta_(delta) {
        GROUPING_ASSERT(upper >= 0 && delta >= 0, "value vector with a negative size or step");
        try {
            data_.resize(static_cast<size_t>(cap_));
        } catch (const std::bad_alloc&) {
            reportVectorAllocationFailure("MY_TArrayAsVector<T>::MY_TArrayAsVector");
            throw;
        }
    }

    // Copies value into the next slot, first growing by the step when full;
    // returns the new count.
    int Add(const T& value) {
        if (count_ == cap_) {
            GROUPING_ASSERT(delta_ > 0, "full value vector without a growth step");
            cap_ += delta_;
            data_.resize(static_cast<size_t>(cap_));
        }
        data_[static_cast<size_t>(count_++)] = value;
        return count_;
    }

    int GetItemsInContainer() const { return count_; }
    int capacity() const { return cap_; }

    T& operator[](int i) {
        GROUPING_ASSERT(i >= 0 && i < cap_, "value vector index outside its capacity");
        return data_[static_cast<size_t>(i)];
    }
    const T& operator[](int i) const {
        GROUPING_ASSERT(i >= 0 && i < cap_, "value vector index outside its capacity");
        return data_[static_cast<size_t>(i)];
    }

  private:
    std::vector<T> data_; // cap_ slots, default-constructed beyond the count
    int cap_;
    int count_ = 0;
    int delta_;
};

} // namespace grouping
