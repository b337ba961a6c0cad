// RectMat: a matrix of doubles with any numbers of rows and columns, stored in
// full, with what a Mantel test needs: a permutation index over its rows and
// columns and the statistics mean, SSX and Z. It owns its rows and its index.
// In conventional-FST mode it stands for the 0-diagonal, 1-elsewhere matrix.
#pragma once

#include <istream>
#include <ostream>

#include "foundation/constant_cells.h"
#include "foundation/cstring.h"

class RectMat {
  public:
    RectMat(int const& rows, int const& cols);
    // Reads the matrix from a binary matrix file.
    explicit RectMat(const char* file_name);
    // An independent copy, as operator=.
    RectMat(const RectMat& other);
    ~RectMat();

    // Zero storage for the current numbers of rows and columns when there is
    // none yet; 1, or 0 after a MEMORY report.
    int allocate_matrix();
    int de_allocate_matrix();

    // Element (i, j), readable and writable. In conventional-FST mode, and for
    // an index outside the matrix (reported as an ERROR), the reference is to
    // a scratch cell holding 0.0 or 1.0 that is re-set before every such
    // return, so a write through it never changes a later read.
    double& operator()(int const& i, int const& j) const;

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
    int create_index();
    // Shuffles the index with one draw of the random stream per row.
    int permute_index();
    // Sum over i > j of element (index[i], index[j]) times M(i, j).
    double computeZ(RectMat const& M);
    // computeZ(M) minus the number of pairs times the two stored means.
    double sum_of_products(RectMat const& M);

    int display_matrix(std::ostream& os);

    RectMat& operator=(RectMat const& other);

    int read_from_file(my_string name);
    int read_from_file();
    friend std::istream& operator>>(std::istream& is, RectMat& S);

  private:
    void init_fields();
    void free_index();

    double** mat; // owned: nrows rows of ncols elements; null without storage
    int nrows;
    int ncols;
    int conv_fst;
    ConstantCells cells;  // 0.0 and 1.0 handed out for cells not stored
    my_string file_name;
    double mean_value;
    double ssx_value;
    int* index; // owned: index_size entries; null until create_index
    int index_size = 0; // rows when the index was made; a matrix re-read to another size has no usable index
    double z_value;
};

// The binary matrix reader: two 32-bit counts (rows, then columns, columns not
// above rows) followed by the elements as doubles, row by row, in the byte
// order of the machine.
std::istream& operator>>(std::istream& is, RectMat& S);
