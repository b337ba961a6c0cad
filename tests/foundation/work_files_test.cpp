// The register of work files: a name is free while nothing stands there or
// the file there is still the one a run wrote; only such files are replaced
// or removed, and a user's file under a work name or under the register's
// own name is never touched.
#include "foundation/work_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tempdir.h"

namespace fs = std::filesystem;

TEST(WorkFiles, ANameIsFreeOnlyForTheFileARunWrote) {
    TempDir dir;
    const std::string name = dir.file("varnex.ini");
    EXPECT_TRUE(work_file_is_free(name)); // nothing there

    ASSERT_EQ(replace_work_file(name, "written by a run\n"), 1);
    EXPECT_TRUE(work_file_is_free(name));
    ASSERT_EQ(replace_work_file(name, "a second run\n"), 1);
    EXPECT_EQ(read_file(name), "a second run\n");

    // Changed by the user: of the same size, and of another size.
    for (const char* user : {"a secund run\n", "the user's own settings\n"}) {
        SCOPED_TRACE(user);
        write_file(name, user);
        EXPECT_FALSE(work_file_is_free(name));
        EXPECT_EQ(replace_work_file(name, "a third run\n"), 0);
        EXPECT_FALSE(remove_work_file(name));
        EXPECT_EQ(read_file(name), user);
    }
}

TEST(WorkFiles, WhatIsNoRegularFileIsNeverFree) {
    TempDir dir;
    write_file(dir.file("target.txt"), "the user's file\n");
    fs::create_directory(dir.file("groups.txt"));
    fs::create_symlink(dir.file("target.txt"), dir.file("samples.txt"));
    fs::create_symlink("/dev/zero", dir.file("randseed.txt"));
    for (const char* name : {"groups.txt", "samples.txt", "randseed.txt"}) {
        SCOPED_TRACE(name);
        note_work_file(dir.file(name)); // never entered
        EXPECT_FALSE(work_file_is_free(dir.file(name)));
        EXPECT_EQ(replace_work_file(dir.file(name), "x\n"), 0);
        EXPECT_FALSE(remove_work_file(dir.file(name)));
    }
    EXPECT_TRUE(fs::is_directory(dir.file("groups.txt")));
    EXPECT_EQ(read_file(dir.file("target.txt")), "the user's file\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("samples.txt")));
}

TEST(WorkFiles, OnlyTheFilesOfARunAreRemoved) {
    TempDir dir;
    const std::string ours = dir.file("compfinished");
    const std::string theirs = dir.file("compfinished_final");
    ASSERT_EQ(replace_work_file(ours, "true\n"), 1);
    write_file(theirs, "true\n"); // the same bytes, but no run wrote it here
    EXPECT_TRUE(remove_work_file(ours));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_FALSE(remove_work_file(theirs));
    EXPECT_EQ(read_file(theirs), "true\n");
    EXPECT_TRUE(remove_work_file(dir.file("absent.txt"))); // nothing of a run stands there

    // A file that a run wrote, removed by the user, leaves the name free for
    // the user's own file no more than for any other.
    ASSERT_EQ(replace_work_file(ours, "true\n"), 1);
    fs::remove(ours);
    write_file(ours, "the user's\n");
    EXPECT_FALSE(work_file_is_free(ours));
}

TEST(WorkFiles, AUserFileUnderTheRegistersNameIsNeitherReadNorWritten) {
    TempDir dir;
    write_file(dir.file(WORK_FILE_REGISTER), "the user's notes\n");
    const std::string name = dir.file("vxl_run.txt");
    EXPECT_TRUE(work_file_is_free(name));
    EXPECT_EQ(replace_work_file(name, "a run list\n"), 1); // written, but entered nowhere
    EXPECT_EQ(read_file(dir.file(WORK_FILE_REGISTER)), "the user's notes\n");
    EXPECT_FALSE(work_file_is_free(name)); // so a later run finds it in the way
}

TEST(WorkFiles, EachFolderHasItsOwnRegister) {
    TempDir dir;
    fs::create_directory(dir.file("engine"));
    const std::string here = dir.file("vxl_pro.txt");
    const std::string there = dir.file("engine/vxl_pro.txt");
    ASSERT_EQ(replace_work_file(there, "error\n"), 1);
    write_file(here, "error\n");
    EXPECT_TRUE(work_file_is_free(there));
    EXPECT_FALSE(work_file_is_free(here));
    EXPECT_TRUE(fs::exists(dir.file("engine/") + WORK_FILE_REGISTER));
}
