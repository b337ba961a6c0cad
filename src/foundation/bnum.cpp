#include "foundation/bnum.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <new>

#include "foundation/stream_bytes.h"
#include "runenv/errors.h"

BnumMat::BnumMat() : mat(nullptr), nb_n(0), nb_k(0) {}

BnumMat::BnumMat(int const& N, int const& K)
    : mat(nullptr), nb_n(N > 0 ? N : 0), nb_k(K > 0 ? K : 0) {
    allocate_matrix();
}

BnumMat::BnumMat(my_string const& name) : mat(nullptr), nb_n(0), nb_k(0) {
    (void)read_from_file(name);
}

BnumMat::~BnumMat() {
    free_rows();
}

void BnumMat::free_rows() {
    if (mat == nullptr) {
        return;
    }
    for (int n = 0; n < nb_n; ++n) {
        delete[] mat[n];
    }
    delete[] mat;
    mat = nullptr;
}

void BnumMat::allocate_matrix() {
    if (mat != nullptr || nb_n == 0) {
        return;
    }
    mat = new (std::nothrow) double*[nb_n];
    if (mat == nullptr) {
        E.report(MEMORY, "BnumMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }
    for (int n = 1; n <= nb_n; ++n) {
        const int len = row_length(n);
        mat[n - 1] = new (std::nothrow) double[len > 0 ? len : 1];
        if (mat[n - 1] == nullptr) {
            for (int m = 0; m < n - 1; ++m) {
                delete[] mat[m];
            }
            delete[] mat;
            mat = nullptr;
            E.report(MEMORY, "BnumMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY);
            return;
        }
        for (int k = 0; k < len; ++k) {
            mat[n - 1][k] = 0.0;
        }
    }
}

int BnumMat::re_allocate_matrix(int const& N, int const& K) {
    // The limits are checked before the old table is freed, so a refused
    // request leaves the table readable with the sizes it reports.
    if (N > BNUM_MAX_GENES || K > BNUM_MAX_ALLELES || N < 0 || K < 0) {
        return 0;
    }
    free_rows();
    nb_n = N;
    nb_k = K;
    try {
        allocate_matrix();
    } catch (...) {
        nb_n = nb_k = 0;
        throw;
    }
    if (nb_n > 0 && mat == nullptr) {
        nb_n = nb_k = 0;
        return 0;
    }
    for (int n = 1; n <= nb_n; ++n) {
        const int kmax = row_length(n);
        for (int k = 1; k <= kmax; ++k) {
            long double b;
            if (k == n) {
                b = 1.0L;
            } else if (k == 1) {
                b = 1.0L / n;
            } else {
                const long double left = mat[n - 2][k - 2];
                const long double up = mat[n - 2][k - 1];
                b = (k * left + (n - 1) * up) / n;
            }
            // Beyond the range of a double the entry is stored as infinity
            // (the conversion itself would be undefined).
            mat[n - 1][k - 1] = b > DBL_MAX ? HUGE_VAL : static_cast<double>(b);
        }
    }
    return 1;
}

int BnumMat::read_from_file(my_string const& name) {
    file_name = name;
    return read_from_file();
}

int BnumMat::read_from_file() {
    std::ifstream ifs(file_name.c_str(), std::ios::in | std::ios::binary);
    if (!ifs) {
        E.report(WARNING, "BnumMat::read_from_file()", MessageCode::MISSING_FILE_BNUMMAT);
        return 0;
    }
    ifs >> *this;
    return 1;
}

std::istream& operator>>(std::istream& is, BnumMat& S) {
    if (!is.good()) {
        E.report(ERROR, "operator>>(ifstream& is, BnumMat& S)", MessageCode::INVALID_STREAM);
        return is;
    }
    std::int32_t n = 0;
    std::int32_t k = 0;
    is.read(reinterpret_cast<char*>(&n), sizeof n);
    is.read(reinterpret_cast<char*>(&k), sizeof k);
    // The header is checked before anything is allocated: the sizes must be
    // sensible and the rest of the file must hold every entry.
    bool refused = is.fail() || k < 0 || n < k;
    if (!refused) {
        const long long entries =
            static_cast<long long>(k) * (k + 1) / 2 + static_cast<long long>(n - k) * k;
        const long long available = bytes_left_in_stream(is);
        refused = available < 0 || entries > available / static_cast<long long>(sizeof(double));
    }
    if (refused) {
        E.report(ERROR, "operator>>(istream& is, BnumMat& S)", MessageCode::INVALID_BNUMMAT_FILE);
        return is;
    }
    S.free_rows();
    S.nb_n = n;
    S.nb_k = k;
    S.allocate_matrix();
    for (int row = 1; row <= S.nb_n && is; ++row) {
        const int len = S.row_length(row);
        for (int col = 0; col < len; ++col) {
            double v = 0.0;
            if (!is.read(reinterpret_cast<char*>(&v), sizeof v)) {
                break;
            }
            S.mat[row - 1][col] = v;
        }
    }
    if (is.fail()) {
        E.report(ERROR, "operator>>(istream& is, BnumMat& M)", MessageCode::INVALID_STREAM);
    }
    return is;
}
