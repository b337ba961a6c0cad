/*
 * Checks RectMat from cell access through the lower-triangle statistics, permutation and copying
 * to the binary reader and triangle-only storage. The statistics tests fill the cells below the
 * diagonal with small numbers so that expected values can be worked by hand. Order matters in
 * them: create_index precedes computeZ and permute_index, and compute_SSX stores the mean and SSX
 * that are read afterwards. Refused operations are judged by the messages a CapturedLog collects
 * as well as by the returned value. Tests that permute draw from the ran3 stream, so they seed it
 * first to be repeatable.
 */
#include "foundation/recmat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "foundation/trimat.h"
#include "support/captured_log.h"
#include "support/self_assignment.h"

namespace {

// The lower triangle (i > j) of `m`, row by row; elements on and above the
// diagonal get `upper` so that a statistic that read them would show it.
void fill_lower(RectMat& m, int n, const std::vector<double>& lower, double upper = 99.0) {
    // k moves on only for cells below the diagonal, so values land at (1,0), (2,0), (2,1) and so
    // on. `lower` must hold at least n(n-1)/2 values, 6 for n = 4, as nothing checks its length.
    int k = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            m(i, j) = j < i ? lower[k++] : upper;
        }
    }
}

// Builds a file image: two 4-byte sizes, then 8-byte doubles, all in the byte order of the
// machine. The sizes are not compared with the length of `v`, which lets the refusal tests pair a
// header with the wrong amount of data. A 3 x 2 matrix with six values takes 8 + 48 = 56 bytes.
std::string binary_matrix(std::int32_t rows, std::int32_t cols, const std::vector<double>& v) {
    std::string bytes(reinterpret_cast<const char*>(&rows), 4);
    bytes.append(reinterpret_cast<const char*>(&cols), 4);
    for (double d : v) {
        bytes.append(reinterpret_cast<const char*>(&d), 8);
    }
    return bytes;
}

} // namespace

TEST(RectMat, ShapeAndElementAccess) {
    RectMat wide(3, 5);
    RectMat tall(5, 3);
    // dimension() is the smaller of the two sizes, whichever way round they are.
    EXPECT_EQ(wide.dimension(), 3);
    EXPECT_EQ(tall.dimension(), 3);
    wide(2, 4) = 1.5;
    EXPECT_EQ(wide(2, 4), 1.5);
    EXPECT_EQ(wide(1, 4), 0.0);

    RectMat sq(3, 3);
    CapturedLog log;
    // One index just past the last row, one just past the last column and one negative, so each
    // kind of bound is tried on its own.
    const int outside[][2] = {{3, 0}, {0, 3}, {-1, 1}};
    for (const auto& c : outside) {
        EXPECT_EQ(sq(c[0], c[1]), 0.0) << c[0] << "," << c[1];
    }
    EXPECT_EQ(log.count("#[ERROR # "), 3);
    EXPECT_EQ(log.count("from function \"RectMat::operator()\" : array out of bounds"), 3);
}

TEST(RectMat, WritesThroughTheSharedConstantsDoNotLeak) {
    RectMat m(2, 2);
    {
        // This inner log takes the out-of-bounds messages, so the count of 0 further down covers
        // only the conventional mode. The 8.0 written outside must not turn up when another
        // outside cell is read.
        CapturedLog log;
        m(5, 5) = 8.0;
        EXPECT_EQ(m(2, 0), 0.0);
    }
    // In this mode the indices are only compared with each other: equal ones read 0, different
    // ones read 1, even outside the matrix and without a message.
    m.set_conventional_fst(1);
    CapturedLog log;
    EXPECT_EQ(m(7, 7), 0.0);
    EXPECT_EQ(m(7, 8), 1.0);
    // Both constants are written through the returned references. If the writes stuck, the next
    // reads would give 3 and 5 instead of 0 and 1.
    m(7, 7) = 3.0;
    m(0, 1) += 4.0;
    EXPECT_EQ(m(1, 1), 0.0);
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(log.count("#["), 0);
    // Back in normal mode the stored cell shows again, still 0, so the += above did not reach it
    // either.
    m.set_conventional_fst(0);
    EXPECT_EQ(m(0, 1), 0.0);
}

TEST(RectMat, MeanAndSsxOfTheLowerTriangle) {
    // Lower triangle 1, 2, 3: mean 2, SSX = 1 + 0 + 1 = 2.
    RectMat m(3, 3);
    fill_lower(m, 3, {1.0, 2.0, 3.0});
    EXPECT_DOUBLE_EQ(m.compute_SSX(), 2.0);
    EXPECT_DOUBLE_EQ(m.mean(), 2.0);
    EXPECT_DOUBLE_EQ(m.SSX(), 2.0);

    // Lower triangle 0.5, 1, 4, 2, 3, 1.5 (15 pairs' worth: n = 4, 6 pairs):
    // mean 12/6 = 2; SSX = 2.25 + 1 + 4 + 0 + 1 + 0.25 = 8.5.
    RectMat m4(4, 4);
    fill_lower(m4, 4, {0.5, 1.0, 4.0, 2.0, 3.0, 1.5});
    EXPECT_DOUBLE_EQ(m4.compute_SSX(), 8.5);
    EXPECT_DOUBLE_EQ(m4.mean(), 2.0);

    // No pair below the diagonal: mean 0 and SSX 0, not a division by zero.
    for (int n : {0, 1}) {
        RectMat tiny(n, n);
        if (n == 1) {
            // A diagonal counted by mistake would give a mean of 5 here.
            tiny(0, 0) = 5.0;
        }
        EXPECT_EQ(tiny.compute_SSX(), 0.0) << n;
        EXPECT_EQ(tiny.mean(), 0.0) << n;
        EXPECT_EQ(tiny.SSX(), 0.0) << n;
    }
}

TEST(RectMat, StatisticsOnWrongShapesWriteToTheLog) {
    TempDir dir;
    RectMat m(3, 3);
    fill_lower(m, 3, {1.0, 2.0, 3.0});
    m.compute_SSX();
    // Re-read the same object as a 3 x 2 matrix.
    const std::string path = dir.file("m.bin");
    write_file(path, binary_matrix(3, 2, {1, 2, 3, 4, 5, 6}));
    CapturedLog log;
    EXPECT_EQ(m.read_from_file(path.c_str()), 1);
    ASSERT_EQ(m.nb_columns(), 2);
    EXPECT_EQ(m.compute_SSX(), 0.0);
    EXPECT_EQ(m.mean(), 2.0); // kept from the last square computation
    EXPECT_EQ(m.SSX(), 2.0);
    RectMat other(3, 3);
    EXPECT_EQ(m.computeZ(other), 0.0);
    EXPECT_EQ(m.sum_of_products(other), 0.0);

    // Both matrices are square, so the shape check passes and the comparison of sizes is what
    // refuses.
    RectMat a(4, 4);
    RectMat b(5, 5);
    EXPECT_EQ(a.create_index(), 1);
    EXPECT_EQ(a.sum_of_products(b), 0.0);

    RectMat no_index(3, 3);
    EXPECT_EQ(no_index.computeZ(other), 0.0);

    const std::vector<std::string> expected = {
        "RectMat::compute_SSX() : unable to proceed on non-square matrix",
        "RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix",
        "RectMat::sum_of_products(const RectMat& M) : unable to proceed on non-square matrix",
        "RectMat::sum_of_products(const RectMat& M) : unable to compute correlation between "
        "matrices of different size",
        "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed",
    };
    // Comparing the whole list requires one message per refused call, in call order, and nothing
    // else.
    EXPECT_EQ(log.lines(), expected);
}

TEST(RectMat, CrossProductAndSumOfProducts) {
    RectMat a(3, 3);
    RectMat b(3, 3);
    fill_lower(a, 3, {1.0, 2.0, 3.0});
    // Upper cells hold 99 in one matrix and -50 in the other, so a single product taken from there
    // would add -4950 to Z.
    fill_lower(b, 3, {2.0, 1.0, 4.0}, -50.0);
    ASSERT_EQ(a.create_index(), 1);
    // Z = 1*2 + 2*1 + 3*4 = 16.
    EXPECT_DOUBLE_EQ(a.computeZ(b), 16.0);
    EXPECT_DOUBLE_EQ(a.Z(), 16.0);
    // The means of both matrices enter the sum of products, so both are computed first.
    a.compute_SSX();
    b.compute_SSX();
    // 16 - 3 pairs * mean 2 * mean 7/3 = 16 - 14 = 2.
    EXPECT_DOUBLE_EQ(a.sum_of_products(b), 2.0);
}

TEST(RectMat, PermutationUsesOneDrawPerRowAndPermutesRowsWithColumns) {
    const int n = 6;
    RectMat m(n, n);
    ASSERT_EQ(m.create_index(), 1);
    long seed = -2024;
    ran3(&seed);
    EXPECT_EQ(m.permute_index(), 1);
    // The next draw marks the position in the stream. It equals the replayed one only if
    // permute_index consumed exactly n = 6 draws after the seeding draw.
    const double after = ran3(&seed);
    long replay = -2024;
    ran3(&replay);
    for (int k = 0; k < n; ++k) {
        ran3(&replay);
    }
    EXPECT_EQ(after, ran3(&replay));

    // In a 2 x 2 matrix whose two off-diagonal cells differ, Z reads (1, 0)
    // under the identity and (0, 1) after a swap: rows and columns move together.
    RectMat a(2, 2);
    a(1, 0) = 1.0;
    a(0, 1) = 10.0;
    RectMat b(2, 2);
    b(1, 0) = 1.0;
    EXPECT_EQ(a.create_index(), 1);
    std::set<double> seen;
    for (int t = 0; t < 40; ++t) {
        EXPECT_EQ(a.permute_index(), 1);
        // Moving rows without columns would read a diagonal cell of `a` and give 0, which the
        // check below rejects.
        const double z = a.computeZ(b);
        EXPECT_TRUE(z == 1.0 || z == 10.0) << z;
        seen.insert(z);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST(RectMat, DisplayMatrix) {
    RectMat m(2, 3);
    m(0, 0) = 1;
    m(0, 2) = 2.5;
    m(1, 1) = -3;
    std::ostringstream os;
    EXPECT_EQ(m.display_matrix(os), 1);
    EXPECT_EQ(os.str(), "   1 0 2.5 \n   0 -3 0 \n");
    RectMat empty(0, 0);
    std::ostringstream none;
    empty.display_matrix(none);
    EXPECT_EQ(none.str(), "Matrix contains no data\n");
}

TEST(RectMat, AssignmentMakesAnIndependentCopy) {
    RectMat id(3, 3);
    // Weights 1, 10 and 100 give each of the six permutations its own Z: the identity gives 1 + 20
    // + 300 = 321, and exchanging the first two indices gives 99 + 30 + 200 = 329. Equal Z values
    // therefore mean equal permutations.
    fill_lower(id, 3, {1.0, 10.0, 100.0});
    RectMat a(1, 1);
    double z_before = 0.0;
    {
        RectMat b(3, 3);
        fill_lower(b, 3, {1.0, 2.0, 3.0});
        b.compute_SSX();
        EXPECT_EQ(b.create_index(), 1);
        long seed = -7;
        ran3(&seed);
        EXPECT_EQ(b.permute_index(), 1);
        z_before = b.computeZ(id);
        // The target starts as 1 x 1 and has to take over the new size. `b` is then changed,
        // permuted again and destroyed before `a` is examined, so shared cells or a shared index
        // would show.
        a = b;
        const RectMat c(b);
        EXPECT_EQ(c(2, 1), 3.0);
        b(2, 1) = -100.0;
        EXPECT_EQ(b.permute_index(), 1);
    }
    EXPECT_EQ(a.nb_rows(), 3);
    EXPECT_EQ(a(2, 1), 3.0);
    EXPECT_EQ(a(0, 0), 99.0);
    EXPECT_DOUBLE_EQ(a.mean(), 2.0);
    EXPECT_DOUBLE_EQ(a.SSX(), 2.0);
    EXPECT_EQ(a.computeZ(id), z_before); // same elements, same permutation
    assign_to_itself(a);
    EXPECT_EQ(a(2, 1), 3.0);
}

TEST(RectMat, BinaryReaderAcceptsAWellFormedFile) {
    TempDir dir;
    const std::string path = dir.file("m.bin");
    write_file(path, binary_matrix(3, 2, {1.0, 2.0, 3.0, 4.0, 5.0, 6.5}));
    CapturedLog log;
    RectMat m(path.c_str());
    EXPECT_EQ(m.nb_rows(), 3);
    EXPECT_EQ(m.nb_columns(), 2);
    // Elements lie row by row in the file: with two columns, the second value is (0, 1), the third
    // (1, 0) and the sixth (2, 1).
    EXPECT_EQ(m(0, 1), 2.0);
    EXPECT_EQ(m(1, 0), 3.0);
    EXPECT_EQ(m(2, 1), 6.5);
    EXPECT_EQ(log.count("#["), 0);

    // Reading into a matrix that already has storage of another size.
    write_file(path, binary_matrix(4, 4, std::vector<double>(16, 0.25)));
    EXPECT_EQ(m.read_from_file(path.c_str()), 1);
    EXPECT_EQ(m.nb_rows(), 4);
    EXPECT_EQ(m(3, 3), 0.25);
    EXPECT_EQ(log.count("#["), 0);
}

TEST(RectMat, BinaryReaderRefusesBadHeadersBeforeAllocating) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The huge sizes ask for 4e18 cells, whose byte count of 3.2e19 does not even fit in 64 bits,
    // while the file holds one value. The short header has 3 of its 8 bytes; its length is given
    // explicitly because the zero bytes would otherwise end the string.
    const Case cases[] = {
        {"more columns than rows", binary_matrix(2, 3, std::vector<double>(6, 1.0))},
        {"negative rows", binary_matrix(-4, -5, {})},
        {"negative columns", binary_matrix(3, -1, {})},
        {"huge sizes, tiny file", binary_matrix(2000000000, 2000000000, {1.0})},
        {"too few elements", binary_matrix(3, 2, {1, 2, 3, 4, 5})},
        {"short header", std::string("\x03\x00\x00", 3)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.bin");
        write_file(path, c.bytes);
        RectMat m(1, 1);
        m(0, 0) = 7.0;
        CapturedLog log;
        std::ifstream in(path, std::ios::binary);
        in >> m;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("\"operator>>(istream& is, RectMat& S)\" : error while reading "
                                "matrix"),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(m.nb_rows(), 1) << c.what; // the matrix is left as it was
        EXPECT_EQ(m(0, 0), 7.0) << c.what;
    }
}

TEST(RectMat, BinaryReaderMissingFileAndClosedStream) {
    TempDir dir;
    CapturedLog log;
    RectMat m(dir.file("absent.bin").c_str());
    EXPECT_EQ(m.nb_rows(), 0);
    EXPECT_EQ(m.read_from_file(), 0);
    std::ifstream closed;
    closed.setstate(std::ios::failbit);
    closed >> m;
    const auto lines = log.lines();
    // One message for each failed attempt: the constructor, the second read and the stream
    // operator.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"RectMat::read_from_file()\" : unable to open matrix file"),
              std::string::npos);
    EXPECT_NE(
        lines[2].find("\"operator>>(ifstream& is, RectMat& S)\" : unable to open matrix file"),
        std::string::npos);
}

TEST(RectMat, IndexOfAnotherSizeIsNotUsedAfterReReading) {
    TempDir dir;
    const std::string path = dir.file("m.bin");
    write_file(path, binary_matrix(2, 2, {0.0, 1.0, 1.0, 0.0}));
    CapturedLog log;
    RectMat m(path.c_str());
    ASSERT_EQ(m.create_index(), 1);
    // The index still has two entries while the matrix now has four rows. Using it would read past
    // its end, so computeZ and permute_index must refuse until create_index is called again.
    write_file(path, binary_matrix(4, 4, std::vector<double>(16, 1.0)));
    ASSERT_EQ(m.read_from_file(path.c_str()), 1);
    RectMat other(4, 4);
    EXPECT_EQ(m.computeZ(other), 0.0);
    EXPECT_EQ(m.permute_index(), 0);
    EXPECT_NE(log.text().find("index matrix not available"), std::string::npos);
    ASSERT_EQ(m.create_index(), 1);
    fill_lower(other, 4, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(m.computeZ(other), 6.0); // six lower-triangle products of 1 x 1
}

// A square matrix that keeps only its lower triangle with the diagonal:
// n (n + 1) / 2 values, row after row, in the layout of a TriMat; what is
// written above the diagonal is not kept and reads 0, without a report; the
// triangle is handed over whole and the matrix is left empty.
TEST(RectMat, LowerTriangleStorageKeepsAndHandsOverTheTriangleOnly) {
    CapturedLog log;
    RectMat m(3, MatrixStorage::lower_triangle);
    EXPECT_EQ(m.storage(), MatrixStorage::lower_triangle);
    EXPECT_EQ(m.nb_rows(), 3);
    EXPECT_EQ(m.nb_columns(), 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The value spells out its position, so a misplaced cell is recognised at once: 21
            // belongs to (2, 1).
            m(i, j) = 10.0 * i + j; // the upper cells are not kept
        }
    }
    EXPECT_EQ(m(2, 1), 21.0);
    EXPECT_EQ(m(1, 2), 0.0);
    EXPECT_EQ(m.row(2)[0], 20.0);
    EXPECT_EQ(m(3, 0), 0.0); // outside: reported as in a full matrix
    EXPECT_EQ(log.count("#["), 1);
    std::ostringstream shown;
    (void)m.display_matrix(shown);
    EXPECT_EQ(shown.str(), "   0 0 0 \n   10 11 0 \n   20 21 22 \n");

    // Cell (i, j) sits at position i(i + 1)/2 + j, so (2, 1) is at 3 + 1 = 4, where the list has
    // 21.
    const std::vector<double> triangle = m.release_lower_triangle();
    EXPECT_EQ(triangle, (std::vector<double>{0.0, 10.0, 11.0, 20.0, 21.0, 22.0}));
    EXPECT_EQ(m.nb_rows(), 0);
    EXPECT_EQ(m.nb_columns(), 0);

    TriMat kept;
    kept.adopt_lower_triangle(3, std::vector<double>(triangle));
    EXPECT_EQ(kept.dimension(), 3);
    EXPECT_EQ(kept(2, 1), 21.0);
    // TriMat mirrors the triangle, so (1, 2) reads 21 here although the RectMat gave 0 for the
    // same cell.
    EXPECT_EQ(kept(1, 2), 21.0);
    EXPECT_EQ(kept(1, 1), 11.0);
}
