#include "foundation/recmat.h"

#include <cassert>
#include <cstdint>
#include <fstream>
#include <new>
#include <utility>

#include "foundation/random.h"
#include "foundation/stream_bytes.h"
#include "runenv/errors.h"

void RectMat::init_fields() {
    mat = nullptr;
    nrows = 0;
    ncols = 0;
    conv_fst = 0;
    mean_value = 0.0;
    ssx_value = 0.0;
    index = nullptr;
    z_value = 0.0;
}

RectMat::RectMat(int const& rows, int const& cols) {
    init_fields();
    nrows = rows > 0 ? rows : 0;
    ncols = cols > 0 ? cols : 0;
    allocate_matrix();
}

RectMat::RectMat(const char* name) {
    init_fields();
    read_from_file(my_string(name));
}

RectMat::RectMat(const RectMat& other) {
    init_fields();
    *this = other;
}

RectMat::~RectMat() {
    de_allocate_matrix();
    free_index();
}

void RectMat::free_index() {
    delete[] index;
    index = nullptr;
    index_size = 0;
}

int RectMat::allocate_matrix() {
    if (mat != nullptr || nrows == 0) {
        return 1;
    }
    mat = new (std::nothrow) double*[nrows];
    if (mat == nullptr) {
        nrows = ncols = 0;
        E.report(MEMORY, "RectMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    for (int i = 0; i < nrows; ++i) {
        mat[i] = new (std::nothrow) double[ncols];
        if (mat[i] == nullptr) {
            for (int k = 0; k < i; ++k) {
                delete[] mat[k];
            }
            delete[] mat;
            mat = nullptr;
            nrows = ncols = 0;
            E.report(MEMORY, "RectMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY);
            return 0;
        }
        for (int j = 0; j < ncols; ++j) {
            mat[i][j] = 0.0;
        }
    }
    return 1;
}

int RectMat::de_allocate_matrix() {
    if (mat != nullptr) {
        for (int i = 0; i < nrows; ++i) {
            delete[] mat[i];
        }
        delete[] mat;
        mat = nullptr;
        nrows = ncols = 0;
    }
    return 1;
}

double& RectMat::operator()(int const& i, int const& j) const {
    if (conv_fst) {
        return cells.conventional_fst(i, j);
    }
    if (mat != nullptr && i >= 0 && i < nrows && j >= 0 && j < ncols) {
        return mat[i][j];
    }
    E.report(ERROR, "RectMat::operator()", MessageCode::ARRAY_OUT_OF_BOUNDS);
    return cells.outside();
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
        for (int j = 0; j < i; ++j) {
            sum += mat[i][j];
        }
    }
    mean_value = sum / (n * (n - 1.0) / 2.0);
    double ssx = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            const double dev = mat[i][j] - mean_value;
            ssx += dev * dev;
        }
    }
    ssx_value = ssx;
    return ssx_value;
}

int RectMat::create_index() {
    free_index();
    index = new (std::nothrow) int[nrows > 0 ? nrows : 1];
    if (index == nullptr) {
        engine_log() << "RectMat::RectMat::create_index() : not enough memory" << std::endl;
        return 0;
    }
    index_size = nrows;
    for (int i = 0; i < nrows; ++i) {
        index[i] = i;
    }
    return 1;
}

int RectMat::permute_index() {
    assert(index != nullptr && "create_index() must come first");
    if (index == nullptr || index_size != nrows) {
        return 0;
    }
    long m = nrows;
    for (int t = 0; t < nrows; ++t) {
        long range = m;
        const long k = rand_long(&range);
        --m;
        std::swap(index[k], index[m]);
    }
    return 1;
}

double RectMat::computeZ(RectMat const& M) {
    if (nrows != ncols) {
        engine_log() << "RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix"
                   << std::endl;
        return 0.0;
    }
    if (index == nullptr || index_size != nrows) {
        engine_log() << "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot "
                      "be computed"
                   << std::endl;
        return 0.0;
    }
    const int n = nrows;
    assert(M.nrows >= n && M.ncols >= n && "the other matrix is smaller than this one");
    double z = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            z += mat[index[i]][index[j]] * M.mat[i][j];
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
    return z_value - pairs * mean_value * M.mean_value;
}

int RectMat::display_matrix(std::ostream& os) {
    if (mat == nullptr) {
        os << "Matrix contains no data" << std::endl;
        return 1;
    }
    for (int i = 0; i < nrows; ++i) {
        os << "   ";
        for (int j = 0; j < ncols; ++j) {
            os << mat[i][j] << ' ';
        }
        os << std::endl;
    }
    return 1;
}

RectMat& RectMat::operator=(RectMat const& other) {
    if (this == &other) {
        return *this;
    }
    de_allocate_matrix();
    free_index();
    nrows = other.nrows;
    ncols = other.ncols;
    conv_fst = other.conv_fst;
    file_name = other.file_name;
    mean_value = other.mean_value;
    ssx_value = other.ssx_value;
    z_value = other.z_value;
    if (allocate_matrix() == 0) {
        return *this;
    }
    if (other.mat != nullptr) {
        for (int i = 0; i < nrows; ++i) {
            for (int j = 0; j < ncols; ++j) {
                mat[i][j] = other.mat[i][j];
            }
        }
    }
    if (other.index != nullptr) {
        index = new (std::nothrow) int[other.index_size > 0 ? other.index_size : 1];
        if (index == nullptr) {
            E.report(MEMORY, "RectMat::operator=()", MessageCode::NOT_ENOUGH_MEMORY);
            return *this;
        }
        index_size = other.index_size;
        for (int i = 0; i < index_size; ++i) {
            index[i] = other.index[i];
        }
    }
    return *this;
}

int RectMat::read_from_file(my_string name) {
    file_name = name;
    (void)read_from_file();
    return 1;
}

int RectMat::read_from_file() {
    std::ifstream ifs(file_name.c_str(), std::ios::in | std::ios::binary);
    if (!ifs) {
        E.report(ERROR, "RectMat::read_from_file()", MessageCode::UNABLE_TO_OPEN_MATRIX_FILE);
        return 0;
    }
    ifs >> *this;
    return 1;
}

std::istream& operator>>(std::istream& is, RectMat& S) {
    if (!is.good()) {
        E.report(ERROR, "operator>>(ifstream& is, RectMat& S)", MessageCode::UNABLE_TO_OPEN_MATRIX_FILE);
        return is;
    }
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    is.read(reinterpret_cast<char*>(&rows), sizeof rows);
    is.read(reinterpret_cast<char*>(&cols), sizeof cols);
    // The header is checked before anything is allocated: sizes must be
    // sensible and the rest of the file must hold every element.
    bool refused = is.fail() || rows < 0 || cols < 0 || cols > rows;
    if (!refused) {
        const long long elements = static_cast<long long>(rows) * cols;
        const long long available = bytes_left_in_stream(is);
        refused = available < 0 || elements > available / static_cast<long long>(sizeof(double));
    }
    if (refused) {
        E.report(ERROR, "operator>>(istream& is, RectMat& S)", MessageCode::ERROR_WHILE_READING_MATRIX);
        return is;
    }
    S.de_allocate_matrix();
    S.nrows = rows;
    S.ncols = cols;
    S.allocate_matrix();
    for (int i = 0; i < S.nrows && is; ++i) {
        for (int j = 0; j < S.ncols; ++j) {
            double v = 0.0;
            if (!is.read(reinterpret_cast<char*>(&v), sizeof v)) {
                break;
            }
            S.mat[i][j] = v;
        }
    }
    if (is.fail()) {
        E.report(ERROR, "operator>>(istream& is, RectMat& M)", MessageCode::ERROR_WHILE_READING_MATRIX);
    }
    return is;
}
