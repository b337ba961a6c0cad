/*
 * Checks BnumMat, a table whose row n holds at most K entries, in each state the tests can put it
 * in: computed by re_allocate_matrix, zeroed by the sized constructor, or read from binary data.
 * Computed values are compared with kStirling, and with closed forms for sizes beyond it. The
 * refusal tests fill a table first, make a bad request, then read the old entries back, so damage
 * to the previous contents would show. binary_table builds the byte images, valid or not, that the
 * reader tests write to a temporary directory.
 */
#include "foundation/bnum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/captured_log.h"

namespace {

// Unsigned Stirling numbers of the first kind s(n, k), n = 1..6, from the
// textbook table; B(n, k) = k! s(n, k) / n!.
const double kStirling[7][7] = {
    {},
    {0, 1},
    {0, 1, 1},
    {0, 2, 3, 1},
    {0, 6, 11, 6, 1},
    {0, 24, 50, 35, 10, 1},
    {0, 120, 274, 225, 85, 15, 1},
};

// The loop starts at 2, so n of 0 or 1 gives 1. The largest argument used here is 6, and 720 is
// exact in a double.
double factorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) {
        f *= i;
    }
    return f;
}

// Lays out the two 4-byte sizes, then the entries as 8-byte doubles in row order, all in the
// machine's own byte order. The length of v is not checked against n and k, which lets the tests
// build headers that disagree with their data.
std::string binary_table(std::int32_t n, std::int32_t k, const std::vector<double>& v) {
    std::string bytes(reinterpret_cast<const char*>(&n), 4);
    bytes.append(reinterpret_cast<const char*>(&k), 4);
    for (double d : v) {
        bytes.append(reinterpret_cast<const char*>(&d), 8);
    }
    return bytes;
}

} // namespace

TEST(BnumMat, SmallTableMatchesStirlingNumbers) {
    BnumMat b;
    EXPECT_EQ(b.nb_genes(), 0);
    EXPECT_EQ(b.nb_alleles(), 0);
    ASSERT_EQ(b.re_allocate_matrix(6, 4), 1);
    EXPECT_EQ(b.nb_genes(), 6);
    EXPECT_EQ(b.nb_alleles(), 4);
    // A row holds min(n, K) entries: row 6 is cut at 4, while row 3 ends at its own diagonal.
    EXPECT_EQ(b.row_length(6), 4);
    EXPECT_EQ(b.row_length(3), 3);
    for (int n = 1; n <= 6; ++n) {
        for (int k = 1; k <= std::min(n, 4); ++k) {
            const double expected = factorial(k) * kStirling[n][k] / factorial(n);
            // The tolerance scales with the value, so small and large entries are held to the same
            // relative precision, a few units in the last place.
            EXPECT_NEAR(b(n, k), expected, 1e-15 * expected) << "B(" << n << "," << k << ")";
        }
    }
    // The values named by hand.
    EXPECT_DOUBLE_EQ(b(4, 2), 11.0 / 12.0);
    // From the table, 2! * 274 / 6! = 548 / 720 = 137 / 180.
    EXPECT_DOUBLE_EQ(b(6, 2), 137.0 / 180.0);
    EXPECT_DOUBLE_EQ(b(4, 3), 1.5);
    EXPECT_DOUBLE_EQ(b(5, 4), 2.0);
    EXPECT_DOUBLE_EQ(b(2, 1), 0.5);
}

TEST(BnumMat, RowsSumToOneOverFactorials) {
    // sum over k of s(n, k) is n!, hence sum over k of B(n, k) / k! is 1 for
    // every n when the table is not cut (K >= n).
    BnumMat b;
    ASSERT_EQ(b.re_allocate_matrix(60, 60), 1);
    for (int n : {1, 2, 7, 30, 60}) {
        long double sum = 0.0L;
        long double fact = 1.0L;
        for (int k = 1; k <= n; ++k) {
            // fact must be updated before the division, so that it holds k! when B(n, k) is
            // divided by it.
            fact *= k;
            sum += b(n, k) / fact;
        }
        EXPECT_NEAR(static_cast<double>(sum), 1.0, 1e-13) << n;
    }
}

TEST(BnumMat, LimitsAreInclusiveAndARefusalKeepsTheTable) {
    BnumMat b;
    ASSERT_EQ(b.re_allocate_matrix(6, 4), 1);
    struct Case {
        int n;
        int k;
    };
    // In each pair at least one size is out of range. 5001 and 1001 lie one past the limits, which
    // the larger table below reaches exactly with 5000 and 1000.
    const Case refused[] = {{5001, 10}, {10, 1001}, {-1, 3}, {8, -2}};
    for (const Case& c : refused) {
        EXPECT_EQ(b.re_allocate_matrix(c.n, c.k), 0) << c.n << "," << c.k;
        EXPECT_EQ(b.nb_genes(), 6);
        EXPECT_EQ(b.nb_alleles(), 4);
        EXPECT_DOUBLE_EQ(b(6, 2), 137.0 / 180.0); // still readable
    }
    // Zero sizes are a valid request, not a refusal: the call returns 1 and the old table is gone.
    EXPECT_EQ(b.re_allocate_matrix(0, 0), 1);
    EXPECT_EQ(b.nb_genes(), 0);
    EXPECT_EQ(b.nb_alleles(), 0);

    BnumMat big;
    ASSERT_EQ(big.re_allocate_matrix(5000, 1000), 1);
    EXPECT_EQ(big.nb_genes(), 5000);
    EXPECT_EQ(big.row_length(5000), 1000);
    // The ends of a row have simple forms: B(n, 1) = (n - 1)! / n! = 1 / n, and B(n, n) = n! / n!
    // = 1.
    EXPECT_DOUBLE_EQ(big(5000, 1), 1.0 / 5000);
    EXPECT_DOUBLE_EQ(big(1000, 1000), 1.0);
    // B(n, n - 1) = (n - 1)! C(n, 2) / n! = (n - 1) / 2.
    EXPECT_DOUBLE_EQ(big(1000, 999), 999.0 / 2.0);
}

TEST(BnumMat, SizedConstructorGivesZeros) {
    // This constructor sets the shape without computing anything; after re_allocate_matrix(4, 2)
    // the entry (4, 2) would be 11/12.
    const BnumMat b(4, 2);
    EXPECT_EQ(b.nb_genes(), 4);
    EXPECT_EQ(b.nb_alleles(), 2);
    EXPECT_EQ(b(1, 1), 0.0);
    EXPECT_EQ(b(4, 2), 0.0);
}

TEST(BnumMat, BinaryReader) {
    TempDir dir;
    const std::string path = dir.file("bnum.bin");
    // N = 3, K = 2: B(1,1), B(2,1), B(2,2), B(3,1), B(3,2).
    write_file(path, binary_table(3, 2, {1.0, 0.5, 1.0, 1.0 / 3.0, 1.0}));
    CapturedLog log;
    BnumMat b{my_string(path.c_str())};
    EXPECT_EQ(b.nb_genes(), 3);
    EXPECT_EQ(b.nb_alleles(), 2);
    // Exact comparison is right here, since the reader takes the stored doubles over with no
    // arithmetic.
    EXPECT_EQ(b(2, 1), 0.5);
    EXPECT_EQ(b(3, 1), 1.0 / 3.0);
    EXPECT_EQ(b(3, 2), 1.0);
    EXPECT_EQ(log.count("#["), 0);

    BnumMat missing{my_string(dir.file("absent.bin").c_str())};
    EXPECT_EQ(missing.nb_genes(), 0);
    EXPECT_EQ(log.count("#[WARNING # 1] from function \"BnumMat::read_from_file()\" : missing "
                        "file (BNumMat)"),
              1);
}

TEST(BnumMat, BinaryReaderRefusesBadHeadersBeforeAllocating) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each header fails for its own reason. With N = 3 and K = 2 the rows need 1 + 2 + 2 = 5
    // entries, and four are given; the short header has 2 of its 8 bytes, its explicit length
    // keeping the zero byte.
    const Case cases[] = {
        {"more alleles than genes", binary_table(2, 3, std::vector<double>(6, 1.0))},
        {"negative sizes", binary_table(-3, -4, {})},
        {"huge sizes, tiny file", binary_table(2000000000, 1000000000, {1.0})},
        {"too few entries", binary_table(3, 2, {1, 2, 3, 4})},
        {"short header", std::string("\x05\x00", 2)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.bin");
        write_file(path, c.bytes);
        BnumMat b;
        // Gives the table known contents, so that the checks after the failed read can tell an
        // untouched table from an emptied one.
        ASSERT_EQ(b.re_allocate_matrix(4, 2), 1);
        // A new capture for each case keeps the expected count at one line.
        CapturedLog log;
        std::ifstream in(path, std::ios::binary);
        in >> b;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("\"operator>>(istream& is, BnumMat& S)\" : invalid BNumMat file"),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(b.nb_genes(), 4) << c.what;
        EXPECT_DOUBLE_EQ(b(4, 2), 11.0 / 12.0) << c.what;
    }
}
