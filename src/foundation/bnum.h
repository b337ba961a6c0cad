// BnumMat: the table of the Ewens sampling numbers B(n, k) = k! s(n, k) / n!
// for 1 <= n <= N genes and 1 <= k <= min(n, K) alleles (1-based indices),
// built by its recurrence in extended precision. It owns its rows. Lookups are
// not bound-checked: callers compare n and k with nb_genes() and nb_alleles().
// The entries stand row after row in one std::vector.
#pragma once

#include <cstddef>
#include <istream>
#include <vector>

#include "foundation/cstring.h"
#include "foundation/limits.h"

// The largest table re_allocate_matrix builds (both bounds inclusive).
inline constexpr int BNUM_MAX_GENES = MAX_NB_GENE_COPY;
inline constexpr int BNUM_MAX_ALLELES = MAX_NB_ALLELES;

class BnumMat {
  public:
    BnumMat();
    // A table of N genes and K alleles whose entries are all 0.0.
    BnumMat(int const& N, int const& K);
    explicit BnumMat(my_string const& file_name);
    BnumMat(const BnumMat&) = delete;
    BnumMat& operator=(const BnumMat&) = delete;
    ~BnumMat();

    // Builds the table anew for N genes and K alleles with the numbers B(n, k).
    // Returns 0 for N > 5000, K > 1000 or a negative size, and then keeps the
    // former table, with its sizes, intact; returns 0 after a MEMORY report too.
    [[nodiscard]] int re_allocate_matrix(int const& N, int const& K);
    // Zero rows for the current N and K when the table has none yet.
    void allocate_matrix();

    // B(n, k): row n - 1, entry k - 1; no test.
    double& operator()(int const& n, int const& k) const {
        return entries[row_start(n) + static_cast<std::size_t>(k - 1)];
    }
    int nb_genes() const { return nb_n; }
    int nb_alleles() const { return nb_k; }
    // The number of entries of row n (min(n, K)).
    int row_length(int n) const { return n < nb_k ? n : nb_k; }

    [[nodiscard]] int read_from_file(my_string const& name);
    [[nodiscard]] int read_from_file();
    friend std::istream& operator>>(std::istream& is, BnumMat& S);

  private:
    void free_rows();
    // Where row n (1-based) starts: the entries of rows 1 to n - 1.
    std::size_t row_start(int n) const {
        const long long m = n - 1;
        const long long k = nb_k;
        const long long full = m < k ? m : k; // rows 1..full hold 1..full entries
        return static_cast<std::size_t>(full * (full + 1) / 2 + (m - full) * k);
    }

    mutable std::vector<double> entries; // row n of min(n, K) entries; empty without rows
    my_string file_name;
    int nb_n = 0;
    int nb_k = 0;
};

// The binary table reader: N and K as 32-bit counts (K not above N), then
// the entries B(n, 1) .. B(n, min(n, K)) for n = 1 .. N as doubles.
std::istream& operator>>(std::istream& is, BnumMat& S);
