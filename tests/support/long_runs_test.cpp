// The long runs that ctest gives entries of their own (VARNEX_ENGINE_LONG_RUNS
// in CMakeLists.txt, joined by ':'): the shards run every test not named
// there, so a name that no longer names a test would leave its entry idle and
// its test in a shard, where it makes that shard as long as it is.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

TEST(LongRuns, EveryNameIsATestOfTheProgram) {
    std::set<std::string> tests;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            tests.insert(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
        }
    }
    std::istringstream names(VARNEX_LONG_RUNS);
    int named = 0;
    for (std::string name; std::getline(names, name, ':');) {
        EXPECT_EQ(tests.count(name), 1u) << name;
        ++named;
    }
    EXPECT_GT(named, 0);
}
