/*
 * Checks that a my_string made from "a" has length 1, terminating null uncounted.
 */
#include <gtest/gtest.h>
#include "foundation/cstring.h"
TEST(Smoke, Builds) { my_string s("a"); EXPECT_EQ(s.length(), 1); }
