// Runs of the engine by a user who is not the superuser, under a umask that
// takes the owner's write right from new files (0222) or every right of the
// others and the owner's write right (0277): the files of a run are written
// through the descriptors that created them, and the folders it makes let it
// write into them, so the run writes everything a run writes, and a second
// run in the same folder finds them as its own; a run that would add to the
// read-only document says why it cannot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/work_files.h"
#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace fs = std::filesystem;

namespace {

// The files of the result folder of the example project.
const char* const kResultFiles[] = {"demo.res/demo.htm", "demo.res/demo_main.htm",
                                    "demo.res/demo_tree.htm", "demo.res/demo.js",
                                    "demo.res/Varnex_log.txt"};

// Everything a run of the grouped DNA example writes stands there, written
// by `uid`; the register lists the work files with their bytes.
void expect_run_written(const TempDir& dir, uid_t uid) {
    for (const char* name : kCommandLineRunFiles) {
        struct stat st {};
        ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_uid, uid) << name;
        EXPECT_TRUE(work_file_is_free(dir.file(name))) << name << " is not the register's";
    }
    EXPECT_TRUE(work_register_is_ours(dir.path().string()));
    EXPECT_EQ(read_file(dir.file("compfinished_final")), "true\n");
    struct stat folder {};
    ASSERT_EQ(::lstat(dir.file("demo.res").c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & S_IRWXU, S_IRWXU) << "the owner may not write into it";
    // The lock file opens for writing to its owner, as a lock kept as a
    // record lock (some network file systems) needs it.
    struct stat lock {};
    ASSERT_EQ(::lstat(dir.file(kRunLockFile).c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & (S_IRUSR | S_IWUSR), S_IRUSR | S_IWUSR);
    for (const char* name : kResultFiles) {
        EXPECT_FALSE(read_file(dir.file(name)).empty()) << name;
    }
    EXPECT_TRUE(
        contains(read_file(dir.file("demo.res/Varnex_log.txt")), "Successful run of demo.vxp"));
    EXPECT_TRUE(contains(read_file(dir.file("demo.res/demo.htm")), "AMOVA"));
}

} // namespace

TEST(UnprivilegedRuns, ARunUnderAUmaskWithoutTheOwnersWriteRightWritesItsFiles) {
    const fs::path example = fs::path(VARNEX_SOURCE_DIR) / "examples" / "dna_groups";
    for (const mode_t umask : {mode_t{0222}, mode_t{0277}}) {
        SCOPED_TRACE("umask 0" + std::to_string(umask >> 6) + std::to_string((umask >> 3) & 7) +
                     std::to_string(umask & 7));
        TempDir dir;
        const Unprivileged as{umask};
        const std::string engine = program("varncore35_final");
        if (const std::string why = why_no_run_as(as, engine, dir.path()); !why.empty()) {
            GTEST_SKIP() << "no run as another user: " << why;
        }
        fs::copy_file(example / "demo.vxp", dir.path() / "demo.vxp");
        write_file(dir.file("demo.vxs"), settings_with(read_file((example / "demo.vxs").string()),
                                                       {{"NumPermutationsAMOVA", "100"}}));
        for (const char* name : {"demo.vxp", "demo.vxs"}) {
            let_others_read(dir.file(name));
        }
        ASSERT_EQ(::chown(dir.path().c_str(), as.uid, as.gid), 0);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const RunResult r = run_at(dir.path(), engine, "demo.vxp demo.vxs run_silent", as);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            expect_run_written(dir, as.uid);
        }
        // The document is read-only to its owner, as the umask asks: a run
        // that would add to it says so and leaves it as it was.
        const std::string document = read_file(dir.file("demo.res/demo.htm"));
        write_file(dir.file("vxl_run.txt"),
                   dir.path().string() + "\nuse_interf_settings\ndemo.vxp\n1\n0\nend\n");
        let_others_read(dir.file("vxl_run.txt"));
        const RunResult added = run_at(dir.path(), engine, "", as);
        EXPECT_EQ(added.status, 2) << added.out << added.err;
        EXPECT_EQ(read_file(dir.file("demo.res/demo.htm")), document);
        EXPECT_TRUE(contains(read_file(dir.file("demo.res/Varnex_log.txt")),
                             "the result document demo.res/demo.htm cannot be opened to add to it "
                             "(Permission denied), so this run cannot be added to it"));
    }
}
