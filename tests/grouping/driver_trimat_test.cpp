// The driver's float triangular matrix: symmetric access, zero start, the
// reported outcome of its allocation and the stop on an index outside it.
#include <gtest/gtest.h>

#include "grouping/driver_trimat.h"

using grouping::TriMat;

// Let a request beyond the address space fail as a plain allocation failure
// (std::bad_alloc) under the address sanitizer too, as it does without it.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

TEST(DriverTriMat, SymmetricAccessAndZeroStart) {
    TriMat m;
    EXPECT_EQ(m.dimension(), 0);
    ASSERT_TRUE(m.create(3));
    EXPECT_EQ(m.dimension(), 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m(i, j), 0.0f);
        }
    }
    m(2, 0) = 1.5f;
    EXPECT_EQ(m(0, 2), 1.5f);
    m(1, 1) = 2.0f;
    m(2, 1) = 3.0f;
    EXPECT_EQ(m(1, 2), 3.0f);
    EXPECT_EQ(m(1, 1), 2.0f);
    EXPECT_EQ(m(2, 0), 1.5f);

    ASSERT_TRUE(m.create(2)); // a new size starts from zero again
    EXPECT_EQ(m(1, 0), 0.0f);
    m.destroy();
    EXPECT_EQ(m.dimension(), 0);
}

TEST(DriverTriMat, ValuesKeepSinglePrecision) {
    TriMat m;
    ASSERT_TRUE(m.create(1));
    m(0, 0) = static_cast<float>(0.1);
    EXPECT_NE(static_cast<double>(m(0, 0)), 0.1);
    EXPECT_EQ(m(0, 0), 0.1f);
}

TEST(DriverTriMat, AFailedAllocationSaysSoAndLeavesAnEmptyMatrix) {
    TriMat m;
    ASSERT_TRUE(m.create(4));
    EXPECT_FALSE(m.create(1000000000)); // 5e17 cells
    EXPECT_EQ(m.dimension(), 0);
    EXPECT_TRUE(m.create(2));
}

TEST(DriverTriMatDeathTest, AnIndexOutsideTheMatrixStops) {
    TriMat m;
    ASSERT_TRUE(m.create(3));
    EXPECT_DEATH((void)m(3, 0), "driver_trimat.cpp:[0-9]+: broken invariant");
    EXPECT_DEATH((void)m(0, -1), "driver_trimat.cpp:[0-9]+: broken invariant");
}
