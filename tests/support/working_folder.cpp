// Every test of the program runs with a fresh, empty working folder of its
// own, removed with what the test left in it when the test ends: analyses
// that write side files in the working directory (the expansion fits'
// "glob_res.xl", the first-pass build's distance sums) never write into the
// folder the program was started in (the source tree or the build tree).
// Tests that need to know their folder still make a TempDir of their own
// (tests/support/tempdir.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class WorkingFolder : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo& /*test*/) override {
        folder_ = std::make_unique<TempDir>();
        started_in_ = fs::current_path();
        fs::current_path(folder_->path());
    }

    void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
        std::error_code ec;
        fs::current_path(started_in_, ec);
        folder_.reset();
    }

  private:
    std::unique_ptr<TempDir> folder_;
    fs::path started_in_;
};

// Registered before main runs the tests.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkingFolder);
    return true;
}();

} // namespace
