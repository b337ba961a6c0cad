// The working folder that every test of the program starts in
// (tests/support/working_folder.cpp).
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(WorkingFolder, EachTestStartsInAnEmptyTemporaryFolderOfItsOwn) {
    const fs::path here = fs::current_path();
    EXPECT_TRUE(fs::is_empty(here)) << here;
    EXPECT_TRUE(fs::equivalent(here.parent_path(), fs::temp_directory_path())) << here;
    EXPECT_FALSE(fs::equivalent(here, VARNEX_BINARY_DIR));
    EXPECT_FALSE(fs::equivalent(here, VARNEX_SOURCE_DIR));
}
