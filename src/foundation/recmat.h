// RectMat: a matrix of doubles with any numbers of rows and columns, stored in
// full (contiguous rows), with what a Mantel test needs: a permutation index
// over its rows and columns and the statistics mean, SSX and Z. Its storage
// and index are std::vectors: copies are member-wise. In conventional-FST mode
// it stands for the 0-diagonal, 1-elsewhere matrix. A square matrix may keep
// only its lower triangle with the diagonal (the layout of TriMat), for
// distances whose upper triangle nobody reads.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <vector>

#include "foundation/constant_cells.h"
#include "foundation/cstring.h"

// How a RectMat stores its elements.
enum class MatrixStorage {
    full,          // every element, row by row
    lower_triangle // square: elements (i, 0) to (i, i) of each row, row by row
};

class RectMat {
  public:
    RectMat(int const& rows, int const& cols);
    // A zero n x n matrix that stores as `storage` says.
    RectMat(int const& n, MatrixStorage storage);
    // Reads the matrix from a binary matrix file.
    explicit RectMat(const char* file_name);
    RectMat(const RectMat& other) = default;
    RectMat& operator=(RectMat const& other) = default;
    ~RectMat() = default;

    // Zero storage for the current numbers of rows and columns when there is
    // none yet; 1, or 0 after a MEMORY report.
    [[nodiscard]] int allocate_matrix();
    int de_allocate_matrix();

    // Element (i, j), readable and writable. In conventional-FST mode, and for
    // an index outside the matrix (reported as an ERROR), the reference is to
    // a scratch cell holding 0.0 or 1.0 that is re-set before every such
    // return, so a write through it never changes a later read. Above the
    // diagonal of a lower-triangle matrix it is such a cell holding 0.0,
    // without a report: what is written there is not kept.
    double& operator()(int const& i, int const& j) const;
    // Row i for inner loops: ncols elements (i + 1 in a lower-triangle
    // matrix), no test of i (the matrix must hold storage and i lie below
    // the number of rows).
    double* row(int i) { return elements.data() + row_start(i); }
    const double* row(int i) const { return elements.data() + row_start(i); }

    MatrixStorage storage() const { return shape; }
    // The elements of a lower-triangle matrix, handed over row by row
    // (n (n + 1) / 2 values); the matrix is left without storage, 0 x 0.
    std::vector<double> release_lower_triangle();

    int dimension() const { return nrows < ncols ? nrows : ncols; }
    int nb_rows() const { return nrows; }
    int nb_columns() const { return ncols; }
    int conventional_fst() const { return conv_fst; }
    void set_conventional_fst(int flag) { conv_fst = flag; }

    // Mean and sum of squared deviations of the elements below the diagonal
    // of a square matrix; returns SSX (0.0 with a log line when not square).
    double compute_SSX();
    double mean() const { return mean_value; }
    double SSX() const { return ssx_value; }
    double Z() const { return z_value; }

    // The identity permutation of the rows; 1, or 0 when out of memory.
    [[nodiscard]] int create_index();
    // Shuffles the index with one draw of the random stream per row.
    [[nodiscard]] int permute_index();
    // The index itself (row i stands for row permutation()[i]), for inner
    // loops; meaningful after create_index().
    const std::vector<int>& permutation() const { return index; }
    // Sum over i > j of element (index[i], index[j]) times M(i, j).
    double computeZ(RectMat const& M);
    // computeZ(M) minus the number of pairs times the two stored means.
    double sum_of_products(RectMat const& M);

    int display_matrix(std::ostream& os);

    [[nodiscard]] int read_from_file(my_string name);
    [[nodiscard]] int read_from_file();
    friend std::istream& operator>>(std::istream& is, RectMat& S);

  private:
    std::size_t row_start(int i) const {
        const auto r = static_cast<std::size_t>(i);
        return shape == MatrixStorage::lower_triangle ? r * (r + 1) / 2
                                                      : r * static_cast<std::size_t>(ncols);
    }
    // The number of stored elements for the current size and storage.
    std::size_t stored_size() const { return row_start(nrows); }
    bool has_index() const { return index_made && static_cast<int>(index.size()) == nrows; }

    mutable std::vector<double> elements; // stored_size() values, row by row
    bool stored = false;                  // false: no storage (before allocate_matrix)
    MatrixStorage shape = MatrixStorage::full;
    int nrows = 0;
    int ncols = 0;
    int conv_fst = 0;
    ConstantCells cells; // 0.0 and 1.0 handed out for cells not stored
    my_string file_name;
    double mean_value = 0.0;
    double ssx_value = 0.0;
    // The permutation of the rows; usable only while made for the current
    // number of rows (a matrix re-read to another size has no usable index).
    std::vector<int> index;
    bool index_made = false;
    double z_value = 0.0;
};

// The binary matrix reader: two 32-bit counts (rows, then columns, columns not
// above rows) followed by the elements as doubles, row by row, in the byte
// order of the machine.
std::istream& operator>>(std::istream& is, RectMat& S);
