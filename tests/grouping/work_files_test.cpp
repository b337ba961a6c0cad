// The driver's side of the register of work files: the same form as the
// engine's (a file entered by one is a work file for the other), and the
// work folder that the driver makes for the results of its work project.
#include "grouping/work_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "grouping/platform.h"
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

// When the driver rewrites a register, the engine's entry of a file that a
// run holds stays as the engine wrote it while its file stands, and an entry
// whose name leads out of the folder (a register handed over with the folder
// may hold one) is dropped without its file being looked at.
TEST(DriverWorkFiles, HeldEntriesStayAndNamesOutOfTheFolderGo) {
    ScratchFolder folder;
    folder.write("demo.htm.tmp9_0", "<html> a page");
    folder.write("notes.txt", "abc");
    const std::string held = "held\t2049:131:1797356250.313207959\tdemo.htm.tmp9_0";
    // Both other names reach a file that stands: through the parent folder,
    // and by its absolute path.
    const fs::path here = fs::current_path();
    folder.write(WORK_FILE_REGISTER,
                 "# Work files of the analysis engine and the grouping driver in this folder "
                 "(size, checksum, name): their runs replace or remove these files, and no "
                 "other.\n" +
                     held + "\n3\te71fa2190541574b\t../" + here.filename().string() +
                     "/notes.txt\n3\te71fa2190541574b\t" + (here / "notes.txt").string() + "\n");
    folder.writeRunFile("vxl_run.vxs", "settings of a run\n");
    const std::string entries = folder.read(WORK_FILE_REGISTER);
    EXPECT_NE(entries.find("\n" + held + "\n"), std::string::npos) << entries;
    EXPECT_EQ(entries.find("notes.txt"), std::string::npos) << entries;
    EXPECT_NE(entries.find("\tvxl_run.vxs\n"), std::string::npos) << entries;
}

TEST(DriverWorkFiles, AWorkFolderIsOneThatARunMade) {
    ScratchFolder folder;
    EXPECT_TRUE(workFolderIsFree("proj_AMO.res"));
    ASSERT_TRUE(makeWorkFolder("proj_AMO.res"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status("proj_AMO.res")));
    EXPECT_TRUE(workFolderIsFree("proj_AMO.res"));
    // A folder that a run made and left (a driver that SIGKILL ended) is
    // taken over as it stands.
    folder.write("proj_AMO.res/proj_AMO.htm", "x\n");
    EXPECT_TRUE(makeWorkFolder("proj_AMO.res"));
    EXPECT_EQ(folder.read("proj_AMO.res/proj_AMO.htm"), "x\n");
    // Moved aside, its entry proves nothing of the folder that takes its
    // name, nor of a link to it.
    fs::rename("proj_AMO.res", "aside");
    fs::create_directory("proj_AMO.res");
    EXPECT_FALSE(workFolderIsFree("proj_AMO.res"));
    EXPECT_FALSE(makeWorkFolder("proj_AMO.res"));
    fs::remove("proj_AMO.res");
    fs::create_directory_symlink("aside", "proj_AMO.res");
    EXPECT_FALSE(workFolderIsFree("proj_AMO.res"));
    EXPECT_FALSE(makeWorkFolder("proj_AMO.res"));
    // Once the name is free, the entry of the folder no longer there goes
    // with the next rewrite of the register.
    fs::remove("proj_AMO.res");
    folder.writeRunFile("vxl_run.txt", "x\n");
    EXPECT_EQ(folder.read(WORK_FILE_REGISTER).find("proj_AMO.res"), std::string::npos);
    // A file under the name is no folder of a run.
    folder.write("proj_AMO.res", "the user's\n");
    EXPECT_FALSE(makeWorkFolder("proj_AMO.res"));
    EXPECT_EQ(folder.read("proj_AMO.res"), "the user's\n");
}

// A register comes with its folder: a folder entry proves that a run made
// the folder under its name only by that folder's identity. Whatever else
// it holds, the user's folder is no work folder, and the driver neither
// makes it its own nor writes into it.
TEST(DriverWorkFiles, AFolderEntryWithoutTheFoldersIdentityProvesNothing) {
    const std::string header =
        "# Work files of the analysis engine and the grouping driver in this folder (size, "
        "checksum, name): their runs replace or remove these files, and no other.\n";
    struct Case {
        const char* what;
        std::string identity; // the folder entry's second field
    };
    ScratchFolder other;
    fs::create_directory("elsewhere");
    const Case cases[] = {
        {"as an older build entered it", "-"},
        {"empty", ""},
        {"malformed", "2049:abc"},
        {"the identity of another folder", folderIdentity("elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        fs::create_directory("proj_AMO.res");
        folder.write("proj_AMO.res/notes.txt", "the user's notes\n");
        const std::string entries = header + "folder\t" + c.identity + "\tproj_AMO.res\n";
        folder.write(WORK_FILE_REGISTER, entries);
        EXPECT_FALSE(workFolderIsFree("proj_AMO.res"));
        EXPECT_FALSE(makeWorkFolder("proj_AMO.res"));
        EXPECT_EQ(folder.read("proj_AMO.res/notes.txt"), "the user's notes\n");
        EXPECT_EQ(folder.read(WORK_FILE_REGISTER), entries);
    }
}

TEST(DriverWorkFiles, FilesNotedAtOnceByManyWritersAreAllEntered) {
    // Eight writers note files, folders and removals in the register at
    // once, each taking the folder's lock on an open folder of its own (as
    // the driver and an engine run do): no entry is lost.
    ScratchFolder folder;
    constexpr int kWriters = 8;
    constexpr int kFiles = 20;
    const auto name = [](int w, int f) {
        return "w" + std::to_string(w) + "_" + std::to_string(f) + ".txt";
    };
    for (int w = 0; w < kWriters; ++w) {
        for (int f = 0; f < kFiles; ++f) {
            folder.write(name(w, f), "file " + std::to_string(f) + "\n");
        }
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&name, w] {
            for (int f = 0; f < kFiles; ++f) {
                noteWorkFile(name(w, f));
            }
            EXPECT_TRUE(makeWorkFolder("w" + std::to_string(w) + ".res"));
            (void)removeWorkFile(name(w, 0));
        });
    }
    for (std::thread& t : writers) {
        t.join();
    }
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_FALSE(folder.has(name(w, 0)));
        for (int f = 1; f < kFiles; ++f) {
            EXPECT_TRUE(workFileIsFree(name(w, f))) << name(w, f); // entered
        }
        EXPECT_TRUE(workFolderIsFree("w" + std::to_string(w) + ".res")) << w;
    }
    // The header, one line per file that stays and one per folder.
    EXPECT_EQ(split_lines(folder.read(WORK_FILE_REGISTER)).size(),
              static_cast<std::size_t>(kWriters * kFiles + 1));
}

TEST(DriverWorkFiles, OnlyARegisterThatBeginsWithItsHeaderIsOurs) {
    struct Case {
        const char* what;
        void (*make)(const ScratchFolder& folder);
        bool ours;
    };
    const Case cases[] = {
        {"nothing", [](const ScratchFolder&) {}, true},
        {"a register of a run", [](const ScratchFolder& f) { f.writeRunFile("x.txt", "x\n"); },
         true},
        {"a user's file", [](const ScratchFolder& f) { f.write(WORK_FILE_REGISTER, "notes\n"); },
         false},
        {"a folder", [](const ScratchFolder&) { fs::create_directory(WORK_FILE_REGISTER); }, false},
        {"a link to a register",
         [](const ScratchFolder& f) {
             f.writeRunFile("x.txt", "x\n");
             fs::rename(WORK_FILE_REGISTER, "elsewhere");
             fs::create_symlink("elsewhere", WORK_FILE_REGISTER);
         },
         false},
        {"a pipe", [](const ScratchFolder&) { ASSERT_EQ(::mkfifo(WORK_FILE_REGISTER, 0644), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        c.make(folder);
        EXPECT_EQ(workRegisterIsOurs(), c.ours);
    }
}
