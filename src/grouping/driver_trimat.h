// TriMat: the grouping driver's lower-triangular matrix with diagonal, of
// single-precision floats, for the sums of squared differences between
// populations. Access is symmetric: (i, j) and (j, i) are one element. It
// owns its cells. An index outside 0 to n - 1 is a bug of the caller.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace grouping {

// Allocates through the non-throwing form of operator new and turns a null
// result into std::bad_alloc, so that a failed request for cells is an
// outcome the matrix can act on in every build, sanitized ones included.
template <class T> struct CellAllocator {
    using value_type = T;
    CellAllocator() = default;
    template <class U> CellAllocator(const CellAllocator<U>&) {} // NOLINT: rebinding is implicit
    T* allocate(size_t n) {
        void* p = ::operator new(n * sizeof(T), std::nothrow);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { ::operator delete(p); }
    template <class U> bool operator==(const CellAllocator<U>&) const { return true; }
};

class TriMat {
  public:
    TriMat() = default;

    // Sizes the matrix to n and sets every element to 0. False when the
    // cells could not be allocated: the matrix is then empty (dimension 0).
    [[nodiscard]] bool create(int const& n);
    void destroy() { delete_matrix(); }
    void delete_matrix();

    float& operator()(int const& i, int const& j);
    float operator()(int const& i, int const& j) const;

    int dimension() const { return n_; }

    // The sum of all elements on and below the diagonal, in double precision.
    double sum() const;

  private:
    bool allocate_matrix();
    void initialize();
    size_t cell(int i, int j) const;

    int n_ = 0;
    std::vector<float, CellAllocator<float>>
        cells_; // row i (columns 0 to i) starts at i (i + 1) / 2
};

} // namespace grouping
