// The side files of a run: written into the run's work folder inside the
// result folder, they take their names only when placed; discarded, they
// leave every file of the result folder as it was. A file the run adds to
// starts as a copy of the earlier file, which is never added to itself.
#include "foundation/side_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// The names that stand in the folder, work folders included.
int entries(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

// A result folder holding what an earlier run left: a file written anew by
// every run and one that runs add to.
struct EarlierResult {
    TempDir dir;
    std::string res = dir.file("p.res");
    std::string anew = res + "/MissDataPerLocus.txt";
    std::string added = res + "/AllFreqLocus_1.txt";
    EarlierResult() {
        fs::create_directory(res);
        write_file(anew, "earlier\n");
        write_file(added, "earlier table\n");
    }
};

// One run's writes: `anew` written anew, `added` added to twice (as the pass
// over groups and the pass over samples add to it), a file of its own.
void write_run(SideFiles& files, const EarlierResult& r) {
    std::ofstream out;
    ASSERT_TRUE(files.open_new(out, r.anew));
    out << "this run\n";
    out.close();
    for (const char* pass : {"groups\n", "samples\n"}) {
        std::ofstream more;
        ASSERT_EQ(files.open_append(more, r.added), AppendOpen::OPENED);
        more << pass;
    }
    std::ofstream own;
    ASSERT_TRUE(files.open_new(own, r.res + "/fdist2_simOut.txt"));
    own << "simulated\n";
}

} // namespace

TEST(SideFiles, TheFilesTakeTheirNamesOnlyWhenPlaced) {
    EarlierResult r;
    SideFiles files(r.res + "/");
    write_run(files, r);
    EXPECT_TRUE(files.exists(r.res + "/fdist2_simOut.txt"));
    // Until placed, the result folder holds the earlier files alone.
    EXPECT_EQ(read_file(r.anew), "earlier\n");
    EXPECT_EQ(read_file(r.added), "earlier table\n");
    EXPECT_FALSE(fs::exists(r.res + "/fdist2_simOut.txt"));
    ASSERT_FALSE(files.work_folder().empty());
    EXPECT_EQ(fs::path(files.work_folder()).parent_path(), fs::path(r.res));

    files.place();
    EXPECT_EQ(read_file(r.anew), "this run\n");
    EXPECT_EQ(read_file(r.added), "earlier table\ngroups\nsamples\n");
    EXPECT_EQ(read_file(r.res + "/fdist2_simOut.txt"), "simulated\n");
    EXPECT_EQ(entries(r.res), 3) << "the work folder is gone";
}

TEST(SideFiles, ADiscardedRunLeavesTheResultFolderAsItWas) {
    EarlierResult r;
    {
        SideFiles files(r.res);
        write_run(files, r);
        // The end of the object discards, as a stop or a failure does.
    }
    EXPECT_EQ(read_file(r.anew), "earlier\n");
    EXPECT_EQ(read_file(r.added), "earlier table\n");
    EXPECT_EQ(entries(r.res), 2);
}

// What stands under a side file's name: a link is replaced when the run
// writes the file anew, never followed, and refused when the run would add
// to it; a folder is left as it is either way. Nothing outside changes.
TEST(SideFiles, ALinkOrAFolderUnderTheNameIsNeverWrittenThrough) {
    TempDir outside;
    write_file(outside.file("t.txt"), "the user's\n");
    EarlierResult r;
    const std::string link = r.res + "/ld_dis.xl";
    const std::string folder = r.res + "/PopNames.txt";
    fs::create_symlink(outside.file("t.txt"), link);
    fs::create_directory(folder);
    SideFiles files(r.res);
    std::ofstream out;
    EXPECT_EQ(files.open_append(out, link), AppendOpen::NOT_A_FILE);
    EXPECT_EQ(files.open_append(out, folder), AppendOpen::NOT_A_FILE);
    EXPECT_FALSE(files.open_new(out, folder));
    ASSERT_TRUE(files.open_new(out, link));
    out << "this run\n";
    out.close();
    files.place();
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(link), "this run\n");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(read_file(outside.file("t.txt")), "the user's\n");
}

// A file beside the project, outside the result folder, is written where it
// stands at once (AllAlleleFreqs.txt).
TEST(SideFiles, AFileOutsideTheResultFolderIsWrittenAtOnce) {
    EarlierResult r;
    SideFiles files(r.res);
    const std::string beside = r.dir.file("AllAlleleFreqs.txt");
    write_file(beside, "earlier\n");
    std::ofstream out;
    ASSERT_EQ(files.open_append(out, beside), AppendOpen::OPENED);
    out << "added\n";
    out.close();
    files.discard();
    EXPECT_EQ(read_file(beside), "earlier\nadded\n");
}

// Under a umask that takes the owner's write right, the run still adds to
// its work file a second time, and the placed file has the rights that the
// umask gives a new file.
TEST(SideFiles, AFileAddedToTwiceUnderAUmaskWithoutWriteRightGetsTheUmasksRights) {
    EarlierResult r;
    fs::remove(r.added);
    const mode_t before = ::umask(0222);
    {
        SideFiles files(r.res);
        for (const char* pass : {"groups\n", "samples\n"}) {
            std::ofstream out;
            EXPECT_EQ(files.open_append(out, r.added), AppendOpen::OPENED);
            out << pass;
        }
        files.place();
    }
    ::umask(before);
    EXPECT_EQ(read_file(r.added), "groups\nsamples\n");
    struct stat st {};
    ASSERT_EQ(::stat(r.added.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}
