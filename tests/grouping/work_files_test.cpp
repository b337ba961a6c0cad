// The driver's side of the register of work files: the same form as the
// engine's (a file entered by one is a work file for the other), and the
// work folder that the engine makes for the driver's work project.
#include "grouping/work_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "grouping_support.h"

namespace fs = std::filesystem;
using namespace grouping;

TEST(DriverWorkFiles, OnlyTheFilesOfARunAreFreeAndRemoved) {
    ScratchFolder folder;
    EXPECT_TRUE(workFileIsFree("vxl_run.vxs"));
    folder.writeRunFile("vxl_run.vxs", "settings of a run\n");
    EXPECT_TRUE(workFileIsFree("vxl_run.vxs"));
    folder.write("vxl_run.vxs", "the user's settings\n");
    EXPECT_FALSE(workFileIsFree("vxl_run.vxs"));
    EXPECT_FALSE(removeWorkFile("vxl_run.vxs"));
    EXPECT_EQ(folder.read("vxl_run.vxs"), "the user's settings\n");

    folder.writeRunFile("compfinished", "true\n");
    EXPECT_TRUE(removeWorkFile("compfinished"));
    EXPECT_FALSE(folder.has("compfinished"));
    fs::create_directory("randseed.txt");
    EXPECT_FALSE(workFileIsFree("randseed.txt"));
    EXPECT_FALSE(removeWorkFile("randseed.txt"));
    EXPECT_TRUE(fs::is_directory("randseed.txt"));
}

TEST(DriverWorkFiles, TheRegisterIsTheEnginesToo) {
    // A register as the engine writes it: its first line, then size,
    // checksum and name, tab-separated.
    ScratchFolder folder;
    folder.write("varnex.ini", "abc");
    folder.write(WORK_FILE_REGISTER,
                 "# Work files of the analysis engine and the grouping driver in this folder "
                 "(size, checksum, name): their runs replace or remove these files, and no "
                 "other.\n3\te71fa2190541574b\tvarnex.ini\n");
    EXPECT_TRUE(workFileIsFree("varnex.ini"));
    // A register that does not begin so is a user's file: nothing is free by
    // it, and it is never written.
    folder.write(WORK_FILE_REGISTER, "the user's notes\n");
    EXPECT_FALSE(workFileIsFree("varnex.ini"));
    noteWorkFile("varnex.ini");
    EXPECT_EQ(folder.read(WORK_FILE_REGISTER), "the user's notes\n");
}

TEST(DriverWorkFiles, AWorkFolderIsOneThatARunEntered) {
    ScratchFolder folder;
    EXPECT_TRUE(workFolderIsFree("proj_AMO.res"));
    fs::create_directory("proj_AMO.res");
    EXPECT_FALSE(workFolderIsFree("proj_AMO.res")); // the user's folder
    noteWorkFolder("proj_AMO.res");
    EXPECT_TRUE(workFolderIsFree("proj_AMO.res"));
    forgetWorkFolder("proj_AMO.res");
    EXPECT_FALSE(workFolderIsFree("proj_AMO.res"));
    // A folder entered before the run that makes it stays entered.
    noteWorkFolder("other.res");
    folder.writeRunFile("vxl_run.txt", "x\n");
    fs::create_directory("other.res");
    EXPECT_TRUE(workFolderIsFree("other.res"));
}
