/*
 * Keeps a matrix of doubles, stored in full or as a lower triangle, loads it from a binary stream
 * and computes sums over the cells below the diagonal for comparing two square matrices under
 * permutation. The sizes are set first and allocate_matrix() then makes the storage from them. For
 * a comparison, compute_SSX() must run on both matrices to set their means, and create_index() on
 * the first; permute_index() may then shuffle that index before each sum_of_products(), which gets
 * its raw sum from computeZ(). The cells themselves are never moved by a permutation, only the
 * index is.
 */
#include "foundation/recmat.h"

#include <cassert>
#include <cstdint>
#include <fstream>
#include <new>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random.h"
#include "foundation/stream_bytes.h"

namespace {

// The places of the binary reader's three reports: one function, three
// spellings of its signature, as the logs have always named them. Keep them
// as they stand.
constexpr const char* kReaderOpenPlace = "operator>>(ifstream& is, RectMat& S)";
constexpr const char* kReaderHeaderPlace = "operator>>(istream& is, RectMat& S)";
constexpr const char* kReaderValuesPlace = "operator>>(istream& is, RectMat& M)";

} // namespace

RectMat::RectMat(int const& rows, int const& cols) {
    nrows = rows > 0 ? rows : 0;
    ncols = cols > 0 ? cols : 0;
    (void)allocate_matrix();
}

RectMat::RectMat(int const& n, MatrixStorage storage) : shape(storage) {
    nrows = ncols = n > 0 ? n : 0;
    (void)allocate_matrix();
}

RectMat::RectMat(const char* name) {
    (void)read_from_file(my_string(name));
}

// Does nothing when storage already exists, so a change of size needs de_allocate_matrix() first.
int RectMat::allocate_matrix() {
    if (stored || nrows == 0) {
        return 1;
    }
    try {
        elements.assign(stored_size(), 0.0);
    } catch (const std::bad_alloc&) {
        // Zero sizes keep loops over rows from reaching storage that was never made.
        nrows = ncols = 0;
        E.report(MEMORY, "RectMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    stored = true;
    return 1;
}

int RectMat::de_allocate_matrix() {
    if (stored) {
        // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
        std::vector<double>().swap(elements);
        stored = false;
        nrows = ncols = 0;
    }
    return 1;
}

double& RectMat::operator()(int const& i, int const& j) const {
    if (conv_fst) {
        return cells.conventional_fst(i, j);
    }
    if (stored && i >= 0 && i < nrows && j >= 0 && j < ncols) {
        // A cell above the diagonal of a lower triangle is within the matrix but has no storage,
        // so it yields the outside cell without an error report, unlike an index out of range.
        if (j > i && shape == MatrixStorage::lower_triangle) {
            return cells.outside();
        }
        return elements[row_start(i) + static_cast<std::size_t>(j)];
    }
    E.report(ERROR, "RectMat::operator()", MessageCode::ARRAY_OUT_OF_BOUNDS);
    return cells.outside();
}

std::vector<double> RectMat::release_lower_triangle() {
    assert(shape == MatrixStorage::lower_triangle && "only a lower triangle is handed over");
    std::vector<double> out;
    // The swap hands the buffer over without copying a value and leaves this matrix empty, so the
    // sizes and the index no longer apply.
    out.swap(elements);
    stored = false;
    nrows = ncols = 0;
    index_made = false;
    return out;
}

double RectMat::compute_SSX() {
    if (nrows != ncols) {
        engine_log() << "RectMat::compute_SSX() : unable to proceed on non-square matrix"
                     << std::endl;
        return 0.0;
    }
    const int n = nrows;
    if (n < 2) {
        // No element below the diagonal: nothing varies.
        mean_value = 0.0;
        ssx_value = 0.0;
        return ssx_value;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* r = row(i);
        for (int j = 0; j < i; ++j) {
            sum += r[j];
        }
    }
    // The cells below the diagonal number n(n-1)/2, for example 6 when n is 4. The 1.0 makes the
    // product a double, so a large n cannot overflow an int.
    mean_value = sum / (n * (n - 1.0) / 2.0);
    double ssx = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* r = row(i);
        for (int j = 0; j < i; ++j) {
            const double dev = r[j] - mean_value;
            ssx += dev * dev;
        }
    }
    ssx_value = ssx;
    return ssx_value;
}

// Starts from the identity order, under which computeZ() pairs each cell with the one at the same
// place in the other matrix.
int RectMat::create_index() {
    index_made = false;
    try {
        index.resize(static_cast<std::size_t>(nrows));
    } catch (const std::bad_alloc&) {
        // The log line reads so, doubled class name included.
        engine_log() << "RectMat::RectMat::create_index() : not enough memory" << std::endl;
        return 0;
    }
    for (int i = 0; i < nrows; ++i) {
        index[static_cast<std::size_t>(i)] = i;
    }
    index_made = true;
    return 1;
}

int RectMat::permute_index() {
    assert(index_made && "create_index() must come first");
    if (!has_index()) {
        return 0;
    }
    // Shuffles from the end: with 4 rows, k is drawn from 0 to 3 and swapped with place 3, then
    // from 0 to 2 with place 2, and so on. A repeated call shuffles the current order further. The
    // last draw can only give 0 but still takes a number from the stream, so dropping it would
    // change later random results.
    long m = nrows;
    for (int t = 0; t < nrows; ++t) {
        // A copy is passed because ran3() writes 1 through this pointer when the stream is not yet
        // seeded, which would spoil m.
        long range = m;
        const long k = rand_long(&range);
        --m;
        std::swap(index[static_cast<std::size_t>(k)], index[static_cast<std::size_t>(m)]);
    }
    return 1;
}

double RectMat::computeZ(RectMat const& M) {
    // The permuted cells are read by row and column: both matrices hold every cell.
    assert(shape == MatrixStorage::full && M.shape == MatrixStorage::full);
    if (nrows != ncols) {
        engine_log() << "RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix"
                     << std::endl;
        return 0.0;
    }
    if (!has_index()) {
        engine_log() << "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot "
                        "be computed"
                     << std::endl;
        return 0.0;
    }
    const int n = nrows;
    assert(M.nrows >= n && M.ncols >= n && "the other matrix is smaller than this one");
    double z = 0.0;
    for (int i = 0; i < n; ++i) {
        // Rows and columns follow the same index. With index {2, 0, 1}, the cell at i = 1, j = 0
        // is read from row 0, column 2, above the diagonal.
        const double* permuted = row(index[static_cast<std::size_t>(i)]);
        const double* other = M.row(i);
        for (int j = 0; j < i; ++j) {
            z += permuted[index[static_cast<std::size_t>(j)]] * other[j];
        }
    }
    z_value = z;
    return z_value;
}

double RectMat::sum_of_products(RectMat const& M) {
    if (nrows != ncols) {
        engine_log() << "RectMat::sum_of_products(const RectMat& M) : unable to proceed on "
                        "non-square matrix"
                     << std::endl;
        return 0.0;
    }
    if (nrows != M.nrows) {
        engine_log() << "RectMat::sum_of_products(const RectMat& M) : unable to compute "
                        "correlation between matrices of different size"
                     << std::endl;
        return 0.0;
    }
    computeZ(M);
    const int pairs = static_cast<int>(nrows * (nrows - 1) / 2.0);
    // Equals the sum of the products of deviations from the two means. Cells 1, 2, 3 against 2, 4,
    // 6 give 28 - 3 * 2 * 4 = 4.
    return z_value - pairs * mean_value * M.mean_value;
}

int RectMat::display_matrix(std::ostream& os) {
    if (!stored) {
        os << "Matrix contains no data" << std::endl;
        return 1;
    }
    for (int i = 0; i < nrows; ++i) {
        os << "   ";
        const double* r = row(i);
        // Cells beyond the stored part of a row are printed as 0 and never read.
        const int kept = shape == MatrixStorage::lower_triangle ? i + 1 : ncols;
        for (int j = 0; j < ncols; ++j) {
            os << (j < kept ? r[j] : 0.0) << ' ';
        }
        os << std::endl;
    }
    return 1;
}

int RectMat::read_from_file(my_string name) {
    file_name = name;
    (void)read_from_file();
    return 1;
}

int RectMat::read_from_file() {
    return read_binary_file(file_name, *this, ERROR, "RectMat::read_from_file()",
                            MessageCode::UNABLE_TO_OPEN_MATRIX_FILE);
}

std::istream& operator>>(std::istream& is, RectMat& S) {
    if (!is.good()) {
        E.report(ERROR, kReaderOpenPlace, MessageCode::UNABLE_TO_OPEN_MATRIX_FILE);
        return is;
    }
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    // The header is checked before anything is allocated: sizes must be
    // sensible and the rest of the file must hold every element.
    const bool refused = !read_count_pair(is, rows, cols) || rows < 0 || cols < 0 || cols > rows ||
                         !stream_holds_doubles(is, static_cast<long long>(rows) * cols);
    // The product of the sizes is tested only once both are known not to be negative, and in long
    // long, since 50000 by 50000 exceeds an int. A refusal leaves S as it was.
    if (refused) {
        E.report(ERROR, kReaderHeaderPlace, MessageCode::ERROR_WHILE_READING_MATRIX);
        return is;
    }
    // Must precede the new sizes: it zeroes the old ones, and allocate_matrix() would otherwise
    // keep the old buffer.
    S.de_allocate_matrix();
    S.shape = MatrixStorage::full;
    S.nrows = rows;
    S.ncols = cols;
    if (S.allocate_matrix() == 0) {
        return is;
    }
    read_doubles(is, S.elements.data(), static_cast<long long>(rows) * cols);
    if (is.fail()) {
        E.report(ERROR, kReaderValuesPlace, MessageCode::ERROR_WHILE_READING_MATRIX);
    }
    return is;
}
