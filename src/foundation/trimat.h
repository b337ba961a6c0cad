// TriMat: a symmetric square matrix of doubles kept as its lower triangle with
// the diagonal (element (i, j) and (j, i) are one stored value), row after row
// in one std::vector. In conventional-FST mode it stands for the matrix with 0
// on the diagonal and 1 elsewhere without reading its storage. Not for
// non-square data. Its assignment is not member-wise (see operator=).
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "foundation/constant_cells.h"

class TriMat {
  public:
    TriMat();
    explicit TriMat(int const& dim);
    // Copying goes through operator= (which keeps the target's FST flag).
    TriMat(const TriMat&) = delete;
    ~TriMat();

    // Re-creates the matrix with dimension `dim`, all elements 0.0.
    void create(int const& dim);
    void destroy();
    // Takes `lower`, the lower triangle with the diagonal of a d x d matrix
    // row after row (d (d + 1) / 2 values, as RectMat::release_lower_triangle
    // hands it over), as its elements in place of its own, without a copy.
    void adopt_lower_triangle(int d, std::vector<double>&& lower);
    void allocate_matrix();
    void initialize();
    void delete_matrix();

    // Element (i, j), readable and writable. In conventional-FST mode, and for
    // an index outside the matrix (reported as a WARNING), the reference is to
    // a scratch cell holding 0.0 or 1.0 that is re-set before every such
    // return, so a write through it never changes a later read.
    double& operator()(int const& i, int const& j) const;
    // Row i of the lower triangle for inner loops: elements (i, 0) to (i, i),
    // no test of i and no conventional-FST mode.
    double* row(int i) { return elements.data() + row_start(i); }
    const double* row(int i) const { return elements.data() + row_start(i); }
    // Stores v at (i, j); an index outside the matrix is ignored silently.
    void set_data(double v, int const& i, int const& j);

    int dimension() const { return dim; }
    // The number of elements stored for dimension d: d (d + 1) / 2.
    static std::size_t elements_of(int d) { return row_start(d); }
    void set_conventional_fst(int flag) { conv_fst = flag; }
    int conventional_fst() const { return conv_fst; }

    // The stored lower triangle, one row per line, each value in 10 columns
    // with 5 decimals (a value of 10 characters or more after one blank);
    // no line end after the last row.
    void print_data(std::ostream& os);

    // Takes the other matrix's dimension and elements as read through its
    // operator() (so a conventional-FST source gives 0 and 1); this matrix
    // keeps its own conventional-FST flag. Prescribed so; not member-wise.
    TriMat& operator=(TriMat const& other);
    TriMat& operator+=(TriMat const& other);
    // Element-wise addition, as operator+= (kept for its callers).
    TriMat& operator*=(TriMat const& other);

  private:
    static std::size_t row_start(int i) {
        return static_cast<std::size_t>(i) * (static_cast<std::size_t>(i) + 1) / 2;
    }
    // Allocates `dim` zero rows; on failure frees what it got, sets the
    // dimension to 0 and reports MEMORY from `place`.
    void allocate_rows(const char* place);
    void add_elements(TriMat const& other, const char* place);

    int dim = 0;
    mutable std::vector<double> elements; // dim (dim + 1) / 2 values; empty when dim is 0
    ConstantCells cells;                  // 0.0 and 1.0 handed out for cells not stored
    int conv_fst = 0;
};
