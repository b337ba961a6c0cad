/*
 * Keeps a symmetric matrix as one packed array holding only the lower triangle, row after row.
 * create must come before element access, since a new matrix has dimension 0. Both access
 * operators find their element through cell.
 */
#include "grouping/driver_trimat.h"

#include <algorithm>
#include <new>

#include "grouping/driver_assert.h"
#include "grouping/driver_errors.h"

namespace grouping {

bool TriMat::create(int const& n) {
    GROUPING_ASSERT(n >= 0, "matrix of negative dimension");
    delete_matrix();
    // Set before the allocation, which takes its size from n_; a failure there resets it to 0.
    n_ = n;
    if (!allocate_matrix()) {
        return false;
    }
    initialize();
    return true;
}

bool TriMat::allocate_matrix() {
    const size_t rows = static_cast<size_t>(n_);
    const size_t size = rows * (rows + 1) / 2;
    try {
        // Beyond max_size, assign would throw std::length_error, which the handler below does not
        // catch.
        if (size > cells_.max_size()) {
            throw std::bad_alloc();
        }
        cells_.assign(size, 0.0f);
    } catch (const std::bad_alloc&) {
        delete_matrix();
        E.error(MEMORY, "TriMat::allocate_matrix()", MSG_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void TriMat::initialize() {
    std::fill(cells_.begin(), cells_.end(), 0.0f);
}

void TriMat::delete_matrix() {
    // Swapping with an empty vector releases the memory, which clear would keep.
    decltype(cells_)().swap(cells_);
    n_ = 0;
}

size_t TriMat::cell(int i, int j) const {
    GROUPING_ASSERT(i >= 0 && i < n_ && j >= 0 && j < n_, "matrix index outside 0 to n - 1");
    // The larger index is the row: (1, 3) and (3, 1) both give 3 * 4 / 2 + 1 = 7.
    const size_t row = static_cast<size_t>(std::max(i, j));
    return row * (row + 1) / 2 + static_cast<size_t>(std::min(i, j));
}

double TriMat::sum() const {
    double total = 0.0;
    for (const float v : cells_) {
        total += v;
    }
    return total;
}

float& TriMat::operator()(int const& i, int const& j) {
    return cells_[cell(i, j)];
}

float TriMat::operator()(int const& i, int const& j) const {
    return cells_[cell(i, j)];
}

} // namespace grouping
