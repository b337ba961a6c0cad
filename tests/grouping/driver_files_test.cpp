// How the driver writes and reads its files: a file is put in place whole or
// not at all, a link under its name is replaced and its target left alone,
// a work file counts as written only once the register holds it, a log is
// created anew, and inputs are read only when they are regular files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "grouping/driver_files.h"
#include "grouping/work_files.h"
#include "grouping_support.h"

namespace fs = std::filesystem;
using namespace grouping;

namespace {

// The entries of the folder.
std::set<std::string> entriesOf(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.dir().path())) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// Files of this process may not pass `bytes` while it lives, as on a disk
// that is full: a write past it fails instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_handler_);
    }

  private:
    rlimit saved_{};
    void (*saved_handler_)(int) = nullptr;
};

} // namespace

TEST(DriverFiles, AWholeFileReplacesWhatStandsUnderItsName) {
    const TempDir outside;
    write_file(outside.file("t.txt"), "outside\n");
    struct Case {
        const char* name;
        void (*plant)(const ScratchFolder&, const std::string& target);
    };
    const Case cases[] = {
        {"nothing", [](const ScratchFolder&, const std::string&) {}},
        {"an older file", [](const ScratchFolder& f,
                             const std::string&) { f.write("out.txt", "older and longer\n"); }},
        {"a link",
         [](const ScratchFolder& f, const std::string& target) {
             fs::create_symlink(target, f.dir().file("out.txt"));
         }},
        {"a dangling link",
         [](const ScratchFolder& f, const std::string& target) {
             fs::create_symlink(target + ".none", f.dir().file("out.txt"));
         }},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        c.plant(folder, outside.file("t.txt"));
        ASSERT_TRUE(writeWholeFile("out.txt", "new\n")) << c.name;
        EXPECT_FALSE(fs::is_symlink(folder.dir().file("out.txt"))) << c.name;
        EXPECT_EQ(folder.read("out.txt"), "new\n") << c.name;
        EXPECT_EQ(read_file(outside.file("t.txt")), "outside\n") << c.name;
        EXPECT_FALSE(fs::exists(outside.file("t.txt.none"))) << c.name;
        EXPECT_EQ(entriesOf(folder), std::set<std::string>{"out.txt"}) << c.name;
    }
}

TEST(DriverFiles, AFailedWriteLeavesTheNameAsItWasAndNoTemporaryFile) {
    ScratchFolder folder;
    folder.write("out.txt", "the old file\n");
    fs::create_directory(folder.dir().path() / "folder.txt");
    {
        const FileSizeLimit full(1000);
        EXPECT_FALSE(writeWholeFile("out.txt", std::string(5000, 'x')));
        EXPECT_FALSE(writeWholeFile("new.txt", std::string(5000, 'x')));
        EXPECT_FALSE(writeWorkFile("work.txt", std::string(5000, 'x')));
    }
    EXPECT_FALSE(writeWholeFile("folder.txt", "x\n")); // a folder is never replaced
    EXPECT_EQ(folder.read("out.txt"), "the old file\n");
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"out.txt", "folder.txt"}));
}

TEST(DriverFiles, AWorkFileCountsAsWrittenOnlyOnceTheRegisterHoldsIt) {
    ScratchFolder folder;
    ASSERT_TRUE(writeWorkFile("vxl_run.vxs", "settings\n"));
    EXPECT_TRUE(workFileIsFree("vxl_run.vxs")); // entered, so a later run may replace it
    ASSERT_TRUE(writeWorkFile("vxl_run.vxs", "other settings\n"));
    EXPECT_EQ(folder.read("vxl_run.vxs"), "other settings\n");

    // A user's file under a work name is never replaced.
    folder.write("proj_AMO.vxp", "the user's own\n");
    EXPECT_FALSE(writeWorkFile("proj_AMO.vxp", "copy\n"));
    EXPECT_EQ(folder.read("proj_AMO.vxp"), "the user's own\n");

    // When the register cannot take the entry (a folder stands in its
    // way), the file goes again: unregistered, it would stop every rerun.
    ScratchFolder other;
    fs::create_directory(other.dir().path() / WORK_FILE_REGISTER);
    EXPECT_FALSE(writeWorkFile("vxl_run.vxs", "settings\n"));
    EXPECT_FALSE(other.has("vxl_run.vxs"));
}

TEST(DriverFiles, ALogIsCreatedAnewInPlaceOfAFileOrALink) {
    const TempDir outside;
    write_file(outside.file("t.txt"), "outside\n");
    ScratchFolder folder;
    fs::create_symlink(outside.file("t.txt"), folder.dir().file("TARSEL2.log"));
    folder.write("TARSEL2_short.log", "an old record\n");
    {
        std::ofstream log;
        std::ofstream short_log;
        ASSERT_TRUE(openNewFile(log, "TARSEL2.log"));
        ASSERT_TRUE(openNewFile(short_log, "TARSEL2_short.log"));
        log << "line\n";
    }
    EXPECT_EQ(read_file(outside.file("t.txt")), "outside\n");
    EXPECT_EQ(folder.read("TARSEL2.log"), "line\n");
    EXPECT_EQ(folder.read("TARSEL2_short.log"), "");
    fs::create_directory(folder.dir().path() / "folder.log");
    std::ofstream none;
    EXPECT_FALSE(openNewFile(none, "folder.log"));
    EXPECT_TRUE(fs::is_directory(folder.dir().path() / "folder.log"));
}

TEST(DriverFiles, OnlyRegularFilesAreRead) {
    ScratchFolder folder;
    folder.write("in.txt", std::string("text\0with a zero\n", 17));
    fs::create_symlink("in.txt", folder.dir().file("linked.txt"));
    ASSERT_EQ(::mkfifo(folder.dir().file("pipe").c_str(), 0600), 0);
    struct Case {
        std::string name;
        InputKind kind;
        bool read;
    };
    const Case cases[] = {
        {"in.txt", InputKind::Regular, true},
        {"linked.txt", InputKind::Regular, true}, // a link to a regular file reads it
        {"missing.txt", InputKind::Absent, false},
        {"pipe", InputKind::NotRegular, false},
        {"/dev/zero", InputKind::NotRegular, false},
        {folder.dir().path().string(), InputKind::NotRegular, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inputKind(c.name.c_str()), c.kind) << c.name;
        std::string bytes = "stale";
        EXPECT_EQ(readWholeFile(c.name.c_str(), bytes), c.read) << c.name;
        EXPECT_EQ(bytes, c.read ? folder.read("in.txt") : "") << c.name;
    }
}
