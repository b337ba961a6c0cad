/*
 * Stores and serves a symmetric matrix as one packed lower triangle, swapping the indices of a
 * request above the diagonal. The dimension and the vector's length must change together, since
 * offsets and bounds tests rest on the dimension alone. Assignment and addition read their source
 * through operator() but write through row(), so a source in conventional-FST mode supplies 0 and
 * 1 while the target's stored cells change.
 */
#include "foundation/trimat.h"

#include <algorithm>
#include <cassert>
#include <ios>
#include <new>
#include <utility>

#include "foundation/errors.h"
#include "foundation/numfmt.h"

TriMat::TriMat() = default;

TriMat::TriMat(int const& d) : dim(d > 0 ? d : 0) {
    // The log names this place without its closing parenthesis.
    allocate_rows("TriMat::TriMat(const int& dim");
}

TriMat::~TriMat() = default;

void TriMat::allocate_rows(const char* place) {
    if (dim <= 0) {
        dim = 0;
        return;
    }
    try {
        // For dimension 3 this asks for 3 * 4 / 2 = 6 values.
        elements.assign(row_start(dim), 0.0);
    } catch (const std::bad_alloc&) {
        std::vector<double>().swap(elements);
        dim = 0;
        E.report(MEMORY, place, MessageCode::NOT_ENOUGH_MEMORY);
    }
}

void TriMat::create(int const& d) {
    destroy();
    // Set only after destroy(), which zeroes the dimension; a negative request becomes an empty
    // matrix.
    dim = d > 0 ? d : 0;
    allocate_matrix();
    initialize();
}

void TriMat::destroy() {
    delete_matrix();
}

void TriMat::adopt_lower_triangle(int d, std::vector<double>&& lower) {
    assert(d >= 0 && lower.size() == row_start(d) && "a whole lower triangle of dimension d");
    elements = std::move(lower);
    dim = d;
}

void TriMat::allocate_matrix() {
    if (!elements.empty()) {
        // The rows of the current dimension exist already: only reset them.
        initialize();
        return;
    }
    allocate_rows("TriMat::allocate_matrix()");
}

void TriMat::initialize() {
    std::fill(elements.begin(), elements.end(), 0.0);
}

void TriMat::delete_matrix() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<double>().swap(elements);
    dim = 0;
}

double& TriMat::operator()(int const& i, int const& j) const {
    // Tested before the range, so this mode consults neither the dimension nor the stored
    // elements.
    if (conv_fst) {
        return cells.conventional_fst(i, j);
    }
    if (i >= 0 && i < dim && j >= 0 && j < dim) {
        // Both (3, 1) and (1, 3) reach offset 6 + 1 = 7.
        return i >= j ? elements[row_start(i) + static_cast<std::size_t>(j)]
                      : elements[row_start(j) + static_cast<std::size_t>(i)];
    }
    E.report(WARNING, "TriMat::operator()", MessageCode::ARRAY_OUT_OF_BOUNDS);
    return cells.outside();
}

void TriMat::set_data(double v, int const& i, int const& j) {
    if (i >= 0 && i < dim && j >= 0 && j < dim) {
        if (i >= j) {
            row(i)[j] = v;
        } else {
            row(j)[i] = v;
        }
    }
}

void TriMat::print_data(std::ostream& os) {
    for (int i = 0; i < dim; ++i) {
        if (i > 0) {
            os << std::endl;
        }
        const double* r = row(i);
        for (int j = 0; j <= i; ++j) {
            // The stream keeps these settings for what follows the table.
            os.setf(std::ios::showpoint);
            os.setf(std::ios::fixed, std::ios::floatfield);
            os.setf(std::ios::right, std::ios::adjustfield);
            os.precision(5);
            write_separated_fixed(os, r[j], 10, 5);
        }
    }
}

TriMat& TriMat::operator=(TriMat const& other) {
    if (this == &other) {
        return *this;
    }
    // Emptying the storage first makes allocate_matrix() size it for the new dimension; with
    // elements left it would only zero the old ones.
    delete_matrix();
    dim = other.dim;
    allocate_matrix();
    // After a failed allocation the dimension is 0, so nothing is copied and the matrix stays
    // empty.
    for (int i = 0; i < dim; ++i) {
        double* r = row(i);
        for (int j = 0; j <= i; ++j) {
            r[j] = other(i, j);
        }
    }
    return *this;
}

void TriMat::add_elements(TriMat const& other, const char* place) {
    // On a mismatch the target keeps its values.
    if (dim != other.dim) {
        E.report(ERROR, place, MessageCode::ATTEMPT_TO_OPERATE_ON_TWO_MATRICES_OF_DIFFERENT_SIZE);
        return;
    }
    for (int i = 0; i < dim; ++i) {
        double* r = row(i);
        for (int j = 0; j <= i; ++j) {
            r[j] += other(i, j);
        }
    }
}

TriMat& TriMat::operator+=(TriMat const& other) {
    add_elements(other, "TriMat::operator+=()");
    return *this;
}

TriMat& TriMat::operator*=(TriMat const& other) {
    add_elements(other, "TriMat::operator*=()");
    return *this;
}
