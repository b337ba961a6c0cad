/*
 * Exercises a symmetric matrix whose cell (i, j) is also cell (j, i), through element access,
 * assignment, addition, printing and release of storage. Reads and writes go through operator(),
 * which hands out a reference even for an index outside the matrix, while set_data stores by index
 * without a warning. A conventional-FST flag switches operator() from the stored values to a fixed
 * view: 0 on the diagonal, 1 elsewhere. Where warnings matter, a CapturedLog is opened before the
 * calls under test and its lines are then counted or matched.
 */
#include "foundation/trimat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/captured_log.h"
#include "support/self_assignment.h"

namespace {
const std::string kOutOfBounds = "from function \"TriMat::operator()\" : array out of bounds";
}

TEST(TriMat, SymmetricStorageAndSilentSetDataOutside) {
    TriMat m(5);
    EXPECT_EQ(m.dimension(), 5);
    m.set_data(2.5, 1, 4);
    m.set_data(-1.0, 3, 3);
    m(0, 2) = 7.0; // written through the reference
    m(2, 0) += 1.0;
    CapturedLog log;
    m.set_data(9.0, 5, 0);
    m.set_data(9.0, -1, 2);
    EXPECT_EQ(m(1, 4), 2.5);
    EXPECT_EQ(m(4, 1), 2.5);
    EXPECT_EQ(m(3, 3), -1.0);
    EXPECT_EQ(m(2, 0), 8.0);
    // The lower triangle with its diagonal meets each of the 15 distinct cells once, so 2.5 and
    // 8.0 count once although both index orders reach them. A stray 9.0 stored by the calls above
    // would raise the sum from 9.5 to 18.5.
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j <= i; ++j) {
            sum += m(i, j);
        }
    }
    EXPECT_EQ(sum, 2.5 - 1.0 + 8.0); // set_data outside changed nothing
    EXPECT_EQ(log.count("#["), 0);
}

TEST(TriMat, OutOfRangeReadsWarnAndGiveZero) {
    TriMat m(5);
    m.set_data(3.0, 4, 4);
    // Index 5 is the first one past the end, and each pair has a single bad index, so row and
    // column are checked separately, below and above the range.
    const int cases[][2] = {{5, 0}, {-1, 0}, {0, 7}, {0, -3}};
    CapturedLog log;
    for (const auto& c : cases) {
        EXPECT_EQ(m(c[0], c[1]), 0.0) << c[0] << "," << c[1];
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string marker = "#[WARNING # " + std::to_string(k + 1) + "] ";
        EXPECT_NE(lines[k].find(marker + kOutOfBounds), std::string::npos) << lines[k];
    }
}

TEST(TriMat, WritesThroughTheSharedConstantsDoNotLeak) {
    TriMat m(3);
    {
        CapturedLog log;
        m(9, 9) = 42.0; // out of range: the write lands in a scratch cell
        // Another outside read must give 0 again, not the 42 just written.
        EXPECT_EQ(m(7, 1), 0.0);
    }
    m.set_conventional_fst(1);
    m(1, 1) = 5.0;
    m(0, 2) = 6.0;
    // The view yields 1, so the sum 3 goes into a cell that the next read must not show.
    m(2, 0) += 2.0;
    EXPECT_EQ(m(2, 2), 0.0);
    EXPECT_EQ(m(1, 2), 1.0);
    EXPECT_EQ(m(2, 0), 1.0);
    m.set_conventional_fst(0);
    EXPECT_EQ(m(0, 2), 0.0); // the storage was never touched
    EXPECT_EQ(m(1, 1), 0.0);
}

TEST(TriMat, ConventionalFstIgnoresStorageAndIndices) {
    TriMat empty;
    empty.set_conventional_fst(1);
    CapturedLog log;
    // No create has run: the view only compares the two indices, so neither storage nor bounds are
    // consulted.
    EXPECT_EQ(empty(3, 3), 0.0);
    EXPECT_EQ(empty(3, 4), 1.0);
    EXPECT_EQ(empty(-2, 100), 1.0);
    EXPECT_EQ(log.count("#["), 0);
    // The flag survives re-creation.
    empty.create(2);
    EXPECT_EQ(empty.conventional_fst(), 1);
    EXPECT_EQ(empty(0, 1), 1.0);
}

TEST(TriMat, CreateDestroyAndEmptyMatrix) {
    TriMat m(4);
    m.set_data(1.0, 3, 2);
    m.create(0);
    EXPECT_EQ(m.dimension(), 0);
    m.delete_matrix(); // nothing to free
    m.destroy();
    {
        CapturedLog log;
        EXPECT_EQ(m(0, 0), 0.0);
        EXPECT_EQ(log.count("array out of bounds"), 1);
    }
    m.create(3);
    EXPECT_EQ(m.dimension(), 3);
    EXPECT_EQ(m(2, 1), 0.0);
    m.set_data(4.0, 2, 1);
    m.create(3);
    EXPECT_EQ(m(2, 1), 0.0); // create gives a zero matrix
    m.set_data(4.0, 2, 1);
    // Allocating over existing storage must also clear it: the 4.0 just stored at (2, 1) is gone.
    m.allocate_matrix();
    EXPECT_EQ(m(1, 2), 0.0);
}

TEST(TriMat, PrintDataTable) {
    struct Case {
        int dim;
        double v10;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.0, ""},
        {1, 0.0, "   0.00000"},
        {2, 1.5, "   0.00000\n   1.50000   0.00000"},
        {3, -12.25, "   0.00000\n -12.25000   0.00000\n   0.00000   0.00000   0.00000"},
        // Values as wide as the field keep a blank before them.
        {2, 1234.5, "   0.00000\n 1234.50000   0.00000"},
        {2, -123.25, "   0.00000\n -123.25000   0.00000"},
    };
    for (const Case& c : cases) {
        TriMat m(c.dim);
        // For dimensions 0 and 1 the cell (1, 0) lies outside, so this call stores nothing.
        m.set_data(c.v10, 1, 0);
        std::ostringstream os;
        m.print_data(os);
        EXPECT_EQ(os.str(), c.text) << "dimension " << c.dim;
    }
    // The storage is printed, not the conventional-FST view.
    TriMat fst(2);
    fst.set_conventional_fst(1);
    std::ostringstream os;
    fst.print_data(os);
    EXPECT_EQ(os.str(), "   0.00000\n   0.00000   0.00000");
}

TEST(TriMat, AssignmentCopiesValuesAndKeepsTargetFlag) {
    TriMat src(3);
    src.set_data(1.25, 2, 0);
    src.set_data(-4.0, 1, 1);
    // Starts smaller than the source, so the assignment has to resize it.
    TriMat dst(1);
    dst = src;
    src.set_data(100.0, 2, 0);
    EXPECT_EQ(dst.dimension(), 3);
    EXPECT_EQ(dst(0, 2), 1.25);
    EXPECT_EQ(dst(1, 1), -4.0);
    assign_to_itself(dst);
    EXPECT_EQ(dst(0, 2), 1.25);

    TriMat fst(3);
    fst.set_conventional_fst(1);
    TriMat plain;
    plain = fst;
    EXPECT_EQ(plain.conventional_fst(), 0);
    EXPECT_EQ(plain(0, 0), 0.0);
    EXPECT_EQ(plain(2, 1), 1.0); // the 0/1 view became stored values
}

TEST(TriMat, AddingMatricesAndSizeMismatch) {
    TriMat a(3);
    TriMat b(3);
    a.set_data(1.0, 1, 0);
    a.set_data(2.0, 2, 2);
    b.set_data(0.5, 1, 0);
    b.set_data(3.0, 2, 1);
    a += b;
    EXPECT_EQ(a(0, 1), 1.5);
    EXPECT_EQ(a(2, 1), 3.0);
    EXPECT_EQ(a(2, 2), 2.0);
    a *= b; // element-wise addition as well
    EXPECT_EQ(a(0, 1), 2.0);
    EXPECT_EQ(a(1, 2), 6.0);

    TriMat c(4);
    CapturedLog log;
    a += c;
    a *= c;
    EXPECT_EQ(a(0, 1), 2.0);
    EXPECT_EQ(a.dimension(), 3);
    const auto lines = log.lines();
    // Stops the test before lines[0] and lines[1] are read if a warning is absent.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"TriMat::operator+=()\" : attempt to operate on two matrices of "
                            "different size"),
              std::string::npos);
    EXPECT_NE(lines[1].find("\"TriMat::operator*=()\""), std::string::npos);
}
