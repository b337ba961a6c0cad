#include "foundation/bnum.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "foundation/stream_bytes.h"

namespace {

// The places of the binary reader's three reports: one function, three
// spellings of its signature, as the logs have always named them. Keep them
// as they stand.
constexpr const char* kReaderOpenPlace = "operator>>(ifstream& is, BnumMat& S)";
constexpr const char* kReaderHeaderPlace = "operator>>(istream& is, BnumMat& S)";
constexpr const char* kReaderValuesPlace = "operator>>(istream& is, BnumMat& M)";

} // namespace

BnumMat::BnumMat() = default;

BnumMat::BnumMat(int const& N, int const& K) : nb_n(N > 0 ? N : 0), nb_k(K > 0 ? K : 0) {
    allocate_matrix();
}

BnumMat::BnumMat(my_string const& name) {
    (void)read_from_file(name);
}

BnumMat::~BnumMat() = default;

void BnumMat::free_rows() {
    std::vector<double>().swap(entries);
}

void BnumMat::allocate_matrix() {
    if (!entries.empty() || nb_n == 0) {
        return;
    }
    try {
        entries.assign(row_start(nb_n + 1), 0.0);
    } catch (const std::bad_alloc&) {
        free_rows();
        E.report(MEMORY, "BnumMat::allocate_matrix()", MessageCode::NOT_ENOUGH_MEMORY);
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
    if (nb_n > 0 && nb_k > 0 && entries.empty()) {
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
                const long double left = (*this)(n - 1, k - 1);
                const long double up = (*this)(n - 1, k);
                b = (k * left + (n - 1) * up) / n;
            }
            // Beyond the range of a double the entry is stored as infinity
            // (the conversion itself would be undefined).
            (*this)(n, k) = b > DBL_MAX ? HUGE_VAL : static_cast<double>(b);
        }
    }
    return 1;
}

int BnumMat::read_from_file(my_string const& name) {
    file_name = name;
    return read_from_file();
}

int BnumMat::read_from_file() {
    return read_binary_file(file_name, *this, WARNING, "BnumMat::read_from_file()",
                            MessageCode::MISSING_FILE_BNUMMAT);
}

std::istream& operator>>(std::istream& is, BnumMat& S) {
    if (!is.good()) {
        E.report(ERROR, kReaderOpenPlace, MessageCode::INVALID_STREAM);
        return is;
    }
    std::int32_t n = 0;
    std::int32_t k = 0;
    // The header is checked before anything is allocated: the sizes must be
    // sensible and the rest of the file must hold every entry.
    bool refused = !read_count_pair(is, n, k) || k < 0 || n < k;
    if (!refused) {
        const long long entries =
            static_cast<long long>(k) * (k + 1) / 2 + static_cast<long long>(n - k) * k;
        refused = !stream_holds_doubles(is, entries);
    }
    if (refused) {
        E.report(ERROR, kReaderHeaderPlace, MessageCode::INVALID_BNUMMAT_FILE);
        return is;
    }
    S.free_rows();
    S.nb_n = n;
    S.nb_k = k;
    S.allocate_matrix();
    read_doubles(is, S.entries.data(), static_cast<long long>(S.entries.size()));
    if (is.fail()) {
        E.report(ERROR, kReaderValuesPlace, MessageCode::INVALID_STREAM);
    }
    return is;
}
