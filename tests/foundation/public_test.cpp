#include "foundation/public.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/shared_append.h"
#include "support/lock_calls.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
  public:
    TempDir() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("public_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

TEST(Public, IntegerConversionReadsTheLeadingNumber) {
    struct Row {
        const char* text;
        int expected;
    };
    const Row rows[] = {
        {"123", 123},
        {"-5", -5},
        {"12abc", 12},
        {"", 0},
        {"1.5", 1},
        {"5-3", 5},
        {"1e3", 1},
        {"100.5", 100},
        {"  42\r\n", 42},
        {"\t+7 ", 7},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"0042", 42},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", 2147483647},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(my_atol(r.text), r.expected) << "text \"" << r.text << "\"";
        EXPECT_EQ(my_atoi(r.text), r.expected) << "text \"" << r.text << "\"";
    }
}

TEST(Public, RealConversionReadsFractionAndExponent) {
    struct Row {
        const char* text;
        double expected;
    };
    const Row rows[] = {
        {"0.05", 0.05},
        {"12.5", 12.5},
        {"-12.5", -12.5},
        {"-0.5", -0.5},
        {"-5", -5.0},
        {"1.000000e-07", 1e-7},
        {"2.5d2", 250.0},
        {"3", 3.0},
        {"0.5 ", 0.5},
        {"0.5\r", 0.5},
        {"0.5\r\n", 0.5},
        {"1e3", 1000.0},
        {"1e5", 100000.0},
        {"1.5E3", 1500.0},
        {"2.5D-1", 0.25},
        {"1e+2", 100.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"  -3.25e-1\t", -0.325},
        {"1e", 1.0},
        {"4.5x", 4.5},
        {"abc", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"0.000010", 0.00001},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(my_atof(r.text), r.expected) << "text \"" << r.text << "\"";
    }
}

TEST(Public, NumberToText) {
    char buffer[16] = "x";
    EXPECT_EQ(my_itoa(-42, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "-42");
    EXPECT_EQ(my_itoa(INT_MIN, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "-2147483648");
    EXPECT_EQ(my_itoa(42, buffer, 16), nullptr);
    EXPECT_STREQ(buffer, "");

    char real[64];
    EXPECT_EQ(my_ftoa(1.5f, real, 10.0f), real);
    EXPECT_STREQ(real, "1.500000");
    EXPECT_EQ(my_ftoa(1.5f, real, 2.0f), nullptr);
    EXPECT_STREQ(real, "");
}

TEST(Public, ReversalStopsAtItsLengthLimit) {
    char abc[] = "abc";
    my_strrev(abc);
    EXPECT_STREQ(abc, "cba");

    std::string longest(2999, 'x');
    longest += 'y';
    my_strrev(longest.data());
    EXPECT_EQ(longest[0], 'y');

    std::string too_long(3000, 'x');
    too_long += 'y';
    my_strrev(too_long.data());
    EXPECT_EQ(too_long[3000], 'y');

    char empty[] = "";
    my_strrev(empty);
    EXPECT_STREQ(empty, "");
}

TEST(Public, SlashesAndAbsolutePaths) {
    char path[] = "a\\b\\c.txt";
    EXPECT_EQ(convert_to_slash(path), 9);
    EXPECT_STREQ(path, "a/b/c.txt");

    EXPECT_TRUE(detectFullPathInFileName("/data/s1.txt"));
    EXPECT_FALSE(detectFullPathInFileName("data/s1.txt"));
    EXPECT_FALSE(detectFullPathInFileName(""));
}

TEST(Public, CreateDirectoryReportsFailure) {
    TempDir tmp;
    const std::string folder = tmp.file("out.res");
    EXPECT_EQ(MY_CreateDirectory(folder.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::others_write, fs::perms::none);
    EXPECT_EQ(MY_CreateDirectory(folder.c_str()), 1) << "an existing folder is success";
    EXPECT_EQ(MY_CreateDirectory((folder + "/").c_str()), 1);

    EXPECT_EQ(MY_CreateDirectory(tmp.file("missing/inner").c_str()), 0);
    EXPECT_FALSE(fs::exists(tmp.file("missing")));

    write_file(tmp.file("plain"), "x");
    EXPECT_EQ(MY_CreateDirectory(tmp.file("plain").c_str()), 0);
    EXPECT_EQ(MY_CreateDirectory(""), 0);
}

TEST(Public, DeleteFileRemovesWithoutTruncating) {
    TempDir tmp;
    const std::string file = tmp.file("copy.vxp");
    write_file(file, "data\n");
    EXPECT_EQ(MY_DeleteFile(file.c_str()), 1);
    EXPECT_FALSE(fs::exists(file));

    EXPECT_EQ(MY_DeleteFile(tmp.file("never_there").c_str()), 1);
    EXPECT_FALSE(fs::exists(tmp.file("never_there")));

    // A folder is not a file: it stays and the call fails.
    const std::string folder = tmp.file("folder");
    fs::create_directory(folder);
    EXPECT_EQ(MY_DeleteFile(folder.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(Public, DeleteFileFailureLeavesTheFileWhole) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    TempDir tmp;
    const std::string folder = tmp.file("locked");
    fs::create_directory(folder);
    const std::string file = folder + "/user.txt";
    write_file(file, "precious\n");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(MY_DeleteFile(file.c_str()), 0);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(read_file(file), "precious\n");
}

TEST(Public, CopyFileCopiesEveryLineWhole) {
    TempDir tmp;
    const std::string source = tmp.file("src.txt");
    const std::string copy = tmp.file("dst.txt");

    write_file(source, "first\nsecond\n");
    EXPECT_EQ(MY_CopyFile(source.c_str(), copy.c_str()), 1);
    EXPECT_EQ(read_file(copy), "first\nsecond\n\n");

    write_file(source, "first\nsecond");
    EXPECT_EQ(MY_CopyFile(source.c_str(), copy.c_str()), 1);
    EXPECT_EQ(read_file(copy), "first\nsecond\n");

    const std::string long_line(200000, 'A');
    write_file(source, long_line + "\nend\n");
    EXPECT_EQ(MY_CopyFile(source.c_str(), copy.c_str()), 1);
    EXPECT_EQ(read_file(copy), long_line + "\nend\n\n");
}

TEST(Public, CopyFileFailures) {
    TempDir tmp;
    const std::string copy = tmp.file("dst.txt");
    EXPECT_EQ(MY_CopyFile(tmp.file("missing.txt").c_str(), copy.c_str()), 0);
    EXPECT_FALSE(fs::exists(copy));

    const std::string source = tmp.file("src.txt");
    write_file(source, "x\n");
    EXPECT_EQ(MY_CopyFile(source.c_str(), tmp.file("no/such/folder.txt").c_str()), 0);

    // A folder opens like a file but is none: nothing is copied or written.
    fs::create_directory(tmp.file("folder"));
    EXPECT_EQ(MY_CopyFile(tmp.file("folder").c_str(), copy.c_str()), 0);
    EXPECT_FALSE(fs::exists(copy));
}

// A byte order mark at the start of a text file is read as nothing, and
// only there; a binary read, a read for a copy and a copy keep every byte.
TEST(Public, AByteOrderMarkAtTheStartOfATextFileIsReadAsNothing) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
        std::string text; // what a reader of the text file reads
    } cases[] = {
        {"the mark, then the text", mark + "Title=\"t\"\n", "Title=\"t\"\n"},
        {"the mark alone", mark, ""},
        {"the mark twice: the second is the text's", mark + mark + "a\n", mark + "a\n"},
        {"the mark's first two bytes",
         "\xEF\xBB"
         "a\n",
         "\xEF\xBB"
         "a\n"},
        {"the mark's first two bytes alone", "\xEF\xBB", "\xEF\xBB"},
        {"another third byte",
         "\xEF\xBB\xBE"
         "a\n",
         "\xEF\xBB\xBE"
         "a\n"},
        {"the mark after the start", "a" + mark + "\n", "a" + mark + "\n"},
        {"no mark", "a\n", "a\n"},
        {"an empty file", "", ""},
    };
    TempDir tmp;
    const std::string path = tmp.file("f.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.bytes);
        std::ifstream text = input_stream(path);
        std::ostringstream read;
        if (text.peek() != EOF) {
            read << text.rdbuf();
        }
        EXPECT_EQ(read.str(), c.text);
        std::string whole;
        ASSERT_EQ(read_whole_file(my_string(path.c_str()), whole, "reader()"), WholeFile::READ);
        EXPECT_EQ(whole, c.text);

        std::ifstream binary = input_stream(path, std::ios::binary);
        std::ostringstream bytes;
        if (binary.peek() != EOF) {
            bytes << binary.rdbuf();
        }
        EXPECT_EQ(bytes.str(), c.bytes);
        std::string copied;
        ASSERT_EQ(MY_ReadFile(path.c_str(), copied), 1);
        EXPECT_EQ(copied, c.bytes);
    }
    // A copy line by line keeps the mark.
    write_file(path, mark + "a\n");
    ASSERT_EQ(MY_CopyFile(path.c_str(), tmp.file("copy.txt").c_str()), 1);
    EXPECT_EQ(read_file(tmp.file("copy.txt")), mark + "a\n\n");

    // A stream rewound to its start passes over the mark again; the state of
    // a stream with nothing to read is left as it was.
    std::istringstream rewound(mark + "x");
    skip_byte_order_mark(rewound);
    EXPECT_EQ(rewound.get(), 'x');
    rewound.clear();
    rewound.seekg(0);
    skip_byte_order_mark(rewound);
    EXPECT_EQ(rewound.get(), 'x');
    std::istringstream empty;
    skip_byte_order_mark(empty);
    EXPECT_TRUE(empty.good());
}

TEST(Public, ReadFileTellsAFolderFromAnEmptyFile) {
    TempDir tmp;
    std::string bytes = "old";
    write_file(tmp.file("empty.vxs"), "");
    EXPECT_EQ(MY_ReadFile(tmp.file("empty.vxs").c_str(), bytes), 1);
    EXPECT_EQ(bytes, "");
    write_file(tmp.file("a.vxs"), "A=1\r\nB=2\r\n");
    EXPECT_EQ(MY_ReadFile(tmp.file("a.vxs").c_str(), bytes), 1);
    EXPECT_EQ(bytes, "A=1\r\nB=2\r\n"); // byte for byte
    fs::create_directory(tmp.file("dir.vxs"));
    EXPECT_EQ(MY_ReadFile(tmp.file("dir.vxs").c_str(), bytes), 0);
    EXPECT_EQ(MY_ReadFile(tmp.file("missing.vxs").c_str(), bytes), 0);
}

TEST(Public, ReplaceFileKeepsTheOldFileWhenItCannotWrite) {
    TempDir tmp;
    const std::string file = tmp.file("vxl_run.txt");
    write_file(file, "old\n");
    EXPECT_EQ(MY_ReplaceFile(file.c_str(), "new\n"), 1);
    EXPECT_EQ(read_file(file), "new\n");

    // A link under the name is replaced; the file it pointed at is untouched.
    write_file(tmp.file("target.txt"), "target\n");
    fs::create_symlink(tmp.file("target.txt"), tmp.file("link.txt"));
    EXPECT_EQ(MY_ReplaceFile(tmp.file("link.txt").c_str(), "mine\n"), 1);
    EXPECT_FALSE(fs::is_symlink(tmp.file("link.txt")));
    EXPECT_EQ(read_file(tmp.file("link.txt")), "mine\n");
    EXPECT_EQ(read_file(tmp.file("target.txt")), "target\n");

    // Failures that bind every user, the superuser too: a folder under the
    // name, and a name whose folder is a plain file. No temporary file is
    // left behind.
    fs::create_directory(tmp.file("taken"));
    EXPECT_EQ(MY_ReplaceFile(tmp.file("taken").c_str(), "x"), 0);
    EXPECT_TRUE(fs::is_directory(tmp.file("taken")));
    write_file(tmp.file("plain"), "p");
    EXPECT_EQ(MY_ReplaceFile(tmp.file("plain/inner.txt").c_str(), "x"), 0);
    EXPECT_EQ(read_file(tmp.file("plain")), "p");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(tmp.file(""))) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 5); // vxl_run.txt, target.txt, link.txt, taken, plain
    EXPECT_EQ(MY_ReplaceFile("", "x"), 0);
}

TEST(Public, NewFileReplacesALinkInsteadOfFollowingIt) {
    TempDir tmp;
    write_file(tmp.file("outside.txt"), "the user's file\n");
    fs::create_symlink(tmp.file("outside.txt"), tmp.file("log.txt"));
    {
        std::ofstream out;
        ASSERT_TRUE(open_new_file(out, tmp.file("log.txt").c_str()));
        out << "log\n";
    }
    EXPECT_FALSE(fs::is_symlink(tmp.file("log.txt")));
    EXPECT_EQ(read_file(tmp.file("log.txt")), "log\n");
    EXPECT_EQ(read_file(tmp.file("outside.txt")), "the user's file\n");

    fs::create_directory(tmp.file("folder"));
    std::ofstream out;
    EXPECT_FALSE(open_new_file(out, tmp.file("folder").c_str()));
    EXPECT_TRUE(fs::is_directory(tmp.file("folder")));
}

TEST(Public, NewFileLeavesAPipeAndTheOtherNameOfAFile) {
    TempDir tmp;
    // A pipe under the name is neither removed nor opened (opening it would
    // wait for a reader).
    ASSERT_EQ(::mkfifo(tmp.file("pipe").c_str(), 0600), 0);
    std::ofstream pipe;
    EXPECT_FALSE(open_new_file(pipe, tmp.file("pipe").c_str()));
    EXPECT_TRUE(fs::is_fifo(tmp.file("pipe")));
    // A file with a second name is created anew, not truncated: the file
    // under the other name keeps its bytes.
    write_file(tmp.file("kept.txt"), "the user's file\n");
    fs::create_hard_link(tmp.file("kept.txt"), tmp.file("result.txt"));
    {
        std::fstream out;
        ASSERT_TRUE(open_new_file(out, tmp.file("result.txt").c_str()));
        out << "result\n";
    }
    EXPECT_EQ(read_file(tmp.file("result.txt")), "result\n");
    EXPECT_EQ(read_file(tmp.file("kept.txt")), "the user's file\n");
}

// What stands under the name of a file to add to, and what adding finds:
// only a regular file under the name itself is written.
TEST(Public, AppendFileWritesOnlyARegularFileUnderTheName) {
    enum class Stands {
        NOTHING,
        REGULAR,
        LINK_TO_FILE,
        DANGLING_LINK,
        LINK_TO_FOLDER,
        FOLDER,
        PIPE
    };
    struct Row {
        const char* name;
        Stands stands;
        AppendOpen expected;
        const char* content; // of the name afterwards (a link: of its target)
    };
    const Row rows[] = {
        {"nothing", Stands::NOTHING, AppendOpen::OPENED, "added\n"},
        {"file", Stands::REGULAR, AppendOpen::OPENED, "earlier\nadded\n"},
        {"link to a file", Stands::LINK_TO_FILE, AppendOpen::NOT_A_FILE, "outside\n"},
        {"dangling link", Stands::DANGLING_LINK, AppendOpen::NOT_A_FILE, ""},
        {"link to a folder", Stands::LINK_TO_FOLDER, AppendOpen::NOT_A_FILE, ""},
        {"folder", Stands::FOLDER, AppendOpen::NOT_A_FILE, ""},
        {"pipe", Stands::PIPE, AppendOpen::NOT_A_FILE, ""},
    };
    // Through a stream, and in one piece (SharedAppend), the file held
    // first or not.
    enum class Way { STREAM, ADD, HOLD_THEN_ADD };
    for (const Row& row : rows) {
        for (const Way way : {Way::STREAM, Way::ADD, Way::HOLD_THEN_ADD}) {
            SCOPED_TRACE(std::string(row.name) + (way == Way::STREAM ? ", through a stream"
                                                  : way == Way::ADD  ? ", in one piece"
                                                                    : ", held, then in one piece"));
            TempDir tmp;
            const std::string name = tmp.file("gen_div.sum");
            const std::string outside = tmp.file("outside.txt");
            write_file(outside, "outside\n");
            fs::create_directory(tmp.file("outside_folder"));
            switch (row.stands) {
            case Stands::NOTHING:
                break;
            case Stands::REGULAR:
                write_file(name, "earlier\n");
                break;
            case Stands::LINK_TO_FILE:
                fs::create_symlink(outside, name);
                break;
            case Stands::DANGLING_LINK:
                fs::create_symlink(tmp.file("nowhere.txt"), name);
                break;
            case Stands::LINK_TO_FOLDER:
                fs::create_symlink(tmp.file("outside_folder"), name);
                break;
            case Stands::FOLDER:
                fs::create_directory(name);
                break;
            case Stands::PIPE:
                ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
                break;
            }
            const auto before = fs::symlink_status(name).type();
            if (way != Way::STREAM) {
                SharedAppend file(name);
                if (way == Way::HOLD_THEN_ADD) {
                    EXPECT_TRUE(file.hold({}));
                    // Nothing is made before there is something to add.
                    EXPECT_EQ(fs::symlink_status(name).type(), before);
                }
                const WholeAppend added = file.add("added\n");
                EXPECT_EQ(added.opened, row.expected);
                EXPECT_EQ(added.whole, row.expected == AppendOpen::OPENED);
                EXPECT_EQ(added.failed, added.whole ? AppendStep::none : AppendStep::open);
            } else {
                std::ofstream out;
                EXPECT_EQ(open_append_file(out, name.c_str()), row.expected);
                EXPECT_EQ(out.is_open(), row.expected == AppendOpen::OPENED);
                out << "added\n";
            }
            if (row.stands != Stands::NOTHING) {
                EXPECT_EQ(fs::symlink_status(name).type(), before) << "what stood there stays";
            }
            if (fs::is_regular_file(name)) {
                EXPECT_EQ(read_file(name), row.content);
            }
            EXPECT_EQ(read_file(outside), "outside\n");
            EXPECT_FALSE(fs::exists(tmp.file("nowhere.txt")));
            EXPECT_TRUE(fs::is_empty(tmp.file("outside_folder")));
        }
    }
    std::ofstream out;
    EXPECT_EQ(open_append_file(out, ""), AppendOpen::FAILED);
    TempDir tmp;
    EXPECT_EQ(open_append_file(out, tmp.file("missing/x.sum").c_str()), AppendOpen::FAILED);
    const WholeAppend missing = SharedAppend(tmp.file("missing/x.sum")).add("added\n");
    EXPECT_EQ(missing.opened, AppendOpen::FAILED);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(missing.whole);
}

// Bytes added in one piece wait while another holder has the file locked,
// and then go after everything that holder added: a writer that takes the
// same lock never writes among them. A stop ends such a wait: nothing is
// held, and nothing is added. A wait that lasts a moment says so once before
// the stop is looked at; a lock taken at once says nothing.
TEST(Public, WholeAppendWaitsForTheLockOfTheFileUntilLetGoOrStopped) {
    TempDir tmp;
    const std::string name = tmp.file("gen_div.sum");
    write_file(name, "earlier\n");
    const int holder = hold_file_lock(name);
    ASSERT_GE(holder, 0);
    int said = 0;
    const LockWait stopped_wait = {[&] { return said > 0; }, [&] { ++said; }};
    SharedAppend stopped(name);
    EXPECT_FALSE(stopped.hold(stopped_wait));
    EXPECT_EQ(said, 1);
    const WholeAppend none = stopped.add("stopped\n", stopped_wait);
    EXPECT_TRUE(none.stopped);
    EXPECT_FALSE(none.whole);

    WholeAppend added;
    const LockWatch watch;
    const WatchedLock& file = watch.watch(0, name);
    std::thread writer([&] { added = SharedAppend(name).add("second\n"); });
    // However long the holder keeps the lock, the bytes do not come.
    EXPECT_TRUE(comes_to_hold([&] { return file.found_held > 0; }));
    EXPECT_EQ(read_file(name), "earlier\n");
    ASSERT_EQ(::write(holder, "first\n", 6), 6);
    ASSERT_EQ(::close(holder), 0); // the lock goes with the descriptor
    writer.join();
    EXPECT_TRUE(added.whole);
    EXPECT_EQ(read_file(name), "earlier\nfirst\nsecond\n");

    // Free: taken at once, without a word.
    SharedAppend free_file(name);
    EXPECT_TRUE(free_file.hold(stopped_wait));
    EXPECT_TRUE(free_file.add("third\n").whole);
    EXPECT_EQ(said, 1);
    EXPECT_EQ(read_file(name), "earlier\nfirst\nsecond\nthird\n");
}

// A writer waits for the lock of the file that it opened; when the file
// goes meanwhile (a stopped run removes the empty file that it made, under
// its lock) and another takes its name, the writer, once it holds the lock,
// adds its bytes to the file under the name, never to the one that went.
TEST(Public, WholeAppendAddsToTheFileUnderTheNameWhenTheOneItWaitedForWent) {
    struct Case {
        const char* what;
        bool replaced; // another file stands under the name, else none
    };
    for (const Case c : {Case{"none under the name", false}, Case{"another file", true}}) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string name = tmp.file("gen_div.sum");
        write_file(name, "");
        const int holder = hold_file_lock(name);
        ASSERT_GE(holder, 0);
        const LockWatch watch;
        const WatchedLock& file = watch.watch(0, name);
        WholeAppend added;
        std::thread writer([&] { added = SharedAppend(name).add("lines\n"); });
        EXPECT_TRUE(comes_to_hold([&] { return file.found_held > 0; }));
        // Removed under its lock, as a stopped run removes it.
        ASSERT_EQ(::unlink(name.c_str()), 0);
        if (c.replaced) {
            write_file(name, "another run's\n");
        }
        ASSERT_EQ(::close(holder), 0);
        writer.join();
        EXPECT_TRUE(added.whole);
        EXPECT_EQ(read_file(name), c.replaced ? "another run's\nlines\n" : "lines\n");
    }
}

// A write that fails part-way (here the file-size limit, as a full disk
// fails one) leaves none of the bytes: the part written goes again.
TEST(Public, WholeAppendThatFailsPartWayLeavesNoneOfTheBytes) {
    TempDir tmp;
    const std::string name = tmp.file("gen_div.sum");
    write_file(name, "earlier\n");
    const std::string block(1000, 'x');
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    ASSERT_TRUE(kept.rlim_cur == RLIM_INFINITY || kept.rlim_cur > 4096);
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    small.rlim_cur = 108; // room for 100 bytes after the earlier ones
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const WholeAppend added = SharedAppend(name).add(block);
    const int limited = ::setrlimit(RLIMIT_FSIZE, &kept);
    (void)::signal(SIGXFSZ, handler);
    ASSERT_EQ(limited, 0);
    EXPECT_EQ(added.opened, AppendOpen::OPENED);
    EXPECT_FALSE(added.whole);
    EXPECT_EQ(added.failed, AppendStep::write);
    EXPECT_EQ(added.error, EFBIG);
    EXPECT_FALSE(added.part_left);
    EXPECT_EQ(read_file(name), "earlier\n");
    // The next piece goes on as usual.
    EXPECT_TRUE(SharedAppend(name).add("next\n").whole);
    EXPECT_EQ(read_file(name), "earlier\nnext\n");
}

// A lock that the system refuses: where the file system takes no lock at
// all, the bytes go without it, and the reason is kept; for any other
// reason nothing is added, and the reason is kept.
TEST(Public, ALockRefusedByAFileSystemWithoutLocksAddsTheBytesWithoutIt) {
    struct Case {
        int error;
        bool added;
    };
    const Case cases[] = {{ENOLCK, true}, {EOPNOTSUPP, true}, {ENOSYS, true},
                          {EINVAL, true}, {EBADF, false},     {ENOMEM, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        TempDir tmp;
        const std::string name = tmp.file("gen_div.sum");
        write_file(name, "earlier\n");
        refused_lock_error = c.error;
        const LockCallForTests stand_in(refuse_lock);
        SharedAppend file(name);
        EXPECT_TRUE(file.hold({}));
        const WholeAppend added = file.add("added\n");
        EXPECT_EQ(added.opened, AppendOpen::OPENED);
        EXPECT_EQ(added.whole, c.added);
        EXPECT_EQ(added.unlocked, c.added ? c.error : 0);
        EXPECT_EQ(added.failed, c.added ? AppendStep::none : AppendStep::lock);
        EXPECT_EQ(added.error, c.added ? 0 : c.error);
        EXPECT_EQ(read_file(name), c.added ? "earlier\nadded\n" : "earlier\n");
    }
}

// A closing that fails once every byte was written is told from a write
// that failed: the bytes stand.
TEST(Public, AClosingThatFailsAfterEveryByteLeavesTheBytesStanding) {
    TempDir tmp;
    const std::string name = tmp.file("gen_div.sum");
    write_file(name, "earlier\n");
    const LockCallForTests stand_in(::flock, close_then_fail);
    const WholeAppend added = SharedAppend(name).add("added\n");
    EXPECT_TRUE(added.whole);
    EXPECT_EQ(added.failed, AppendStep::close);
    EXPECT_EQ(added.error, EIO);
    EXPECT_EQ(read_file(name), "earlier\nadded\n");
}

TEST(Public, ContinuedFileIsCutThenAddedTo) {
    TempDir tmp;
    const std::string document = tmp.file("proj.htm");
    write_file(document, "<PRE>run 1</PRE>\n</body>");
    {
        std::fstream out;
        ASSERT_EQ(open_append_file(out, document.c_str(), 16), AppendOpen::OPENED);
        out << "\nrun 2</PRE>";
    }
    EXPECT_EQ(read_file(document), "<PRE>run 1</PRE>\nrun 2</PRE>");

    // A link is neither cut nor followed; a missing file is not created.
    const std::string outside = tmp.file("outside.htm");
    write_file(outside, "the user's page\n");
    fs::create_symlink(outside, tmp.file("linked.htm"));
    std::fstream linked;
    EXPECT_EQ(open_append_file(linked, tmp.file("linked.htm").c_str(), 3), AppendOpen::NOT_A_FILE);
    EXPECT_EQ(read_file(outside), "the user's page\n");
    std::fstream missing;
    EXPECT_EQ(open_append_file(missing, tmp.file("missing.htm").c_str(), 0), AppendOpen::FAILED);
    EXPECT_FALSE(fs::exists(tmp.file("missing.htm")));
}

TEST(Public, OwnFolderReplacesALinkToAFolder) {
    TempDir tmp;
    fs::create_directory(tmp.file("outside"));
    fs::create_symlink(tmp.file("outside"), tmp.file("PhaseDistribution"));
    EXPECT_EQ(create_own_folder(tmp.file("PhaseDistribution").c_str()), 1);
    EXPECT_FALSE(fs::is_symlink(tmp.file("PhaseDistribution")));
    EXPECT_TRUE(fs::is_directory(tmp.file("PhaseDistribution")));
    EXPECT_TRUE(fs::is_directory(tmp.file("outside")));

    // A folder already there is used as it is; a file under the name is no
    // folder.
    write_file(tmp.file("PhaseDistribution/a.vxp"), "kept\n");
    EXPECT_EQ(create_own_folder(tmp.file("PhaseDistribution").c_str()), 1);
    EXPECT_EQ(read_file(tmp.file("PhaseDistribution/a.vxp")), "kept\n");
    write_file(tmp.file("plain"), "p");
    EXPECT_EQ(create_own_folder(tmp.file("plain").c_str()), 0);
    EXPECT_EQ(read_file(tmp.file("plain")), "p");
}

namespace {

// The descriptors the process holds, from its own list of them (without the
// one that reads the list, closed by then); empty when the system keeps no
// such list.
std::set<int> open_descriptors() {
    std::set<int> listed;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        listed.insert(std::stoi(entry.path().filename().string()));
    }
    std::set<int> fds;
    for (const int fd : listed) {
        if (::fcntl(fd, F_GETFD) >= 0) {
            fds.insert(fd);
        }
    }
    return fds;
}

// The one descriptor opened since `before` must be closed on exec.
void expect_new_descriptors_close_on_exec(const std::set<int>& before, const char* what) {
    int opened = 0;
    for (const int fd : open_descriptors()) {
        if (before.count(fd) == 0) {
            ++opened;
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << what << ": descriptor " << fd;
        }
    }
    EXPECT_EQ(opened, 1) << what;
}

} // namespace

// Every way the engine opens a file holds one descriptor, which a program
// started from the engine would never inherit.
TEST(Public, EveryFileOpenedIsClosedOnExec) {
    TempDir tmp;
    const std::set<int> before = open_descriptors();
    if (before.empty()) {
        GTEST_SKIP() << "the system lists no descriptors of the process (/proc/self/fd)";
    }
    write_file(tmp.file("input.txt"), "read\n");
    write_file(tmp.file("document.htm"), "<PRE>run 1</PRE>\n");
    {
        std::ofstream out;
        ASSERT_TRUE(open_new_file(out, tmp.file("new.txt").c_str()));
        expect_new_descriptors_close_on_exec(before, "open_new_file, ofstream");
    }
    {
        std::fstream out;
        ASSERT_TRUE(open_new_file(out, tmp.file("new.htm").c_str()));
        expect_new_descriptors_close_on_exec(before, "open_new_file, fstream");
    }
    {
        std::ofstream out;
        ASSERT_EQ(open_append_file(out, tmp.file("added.sum").c_str()), AppendOpen::OPENED);
        expect_new_descriptors_close_on_exec(before, "open_append_file, ofstream");
    }
    {
        std::fstream out;
        ASSERT_EQ(open_append_file(out, tmp.file("document.htm").c_str(), 16), AppendOpen::OPENED);
        expect_new_descriptors_close_on_exec(before, "open_append_file, fstream");
    }
    {
        ReplacingFile file(tmp.file("replaced.txt").c_str());
        ASSERT_TRUE(file.is_open());
        expect_new_descriptors_close_on_exec(before, "ReplacingFile");
    }
    {
        std::ifstream in = input_stream(tmp.file("input.txt"));
        ASSERT_TRUE(in.is_open());
        expect_new_descriptors_close_on_exec(before, "input_stream");
        std::string line;
        EXPECT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "read");
    }
    EXPECT_EQ(open_descriptors(), before) << "a descriptor was not closed with its stream";
}

// The result document is written and read back through the one descriptor
// that created it (or opened it to continue it).
TEST(Public, TheResultDocumentIsReadBackThroughItsOwnDescriptor) {
    TempDir tmp;
    const auto read_back = [](std::fstream& doc) {
        doc.flush();
        doc.seekg(0);
        std::ostringstream text;
        text << doc.rdbuf();
        return text.str();
    };
    std::fstream doc;
    ASSERT_TRUE(open_new_file(doc, tmp.file("proj.htm").c_str()));
    doc << "<PRE>run 1</PRE>\n</body>";
    EXPECT_EQ(read_back(doc), "<PRE>run 1</PRE>\n</body>");
    doc.close();
    EXPECT_FALSE(doc.is_open());

    std::fstream continued;
    ASSERT_EQ(open_append_file(continued, tmp.file("proj.htm").c_str(), 16), AppendOpen::OPENED);
    continued << "\nrun 2</PRE>";
    EXPECT_EQ(read_back(continued), "<PRE>run 1</PRE>\nrun 2</PRE>");
    continued.close();
    EXPECT_EQ(read_file(tmp.file("proj.htm")), "<PRE>run 1</PRE>\nrun 2</PRE>");
}

// The folders a run makes to write into keep their owner's rights under a
// umask that takes them; a folder already there keeps its own.
TEST(Public, AFolderMadeForTheRunLetsItsOwnerWriteUnderAnyUmask) {
    TempDir tmp;
    fs::create_directory(tmp.file("users"));
    fs::permissions(tmp.file("users"), fs::perms::owner_read | fs::perms::owner_exec);
    const auto mode_of = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    for (const mode_t umask : {mode_t{0222}, mode_t{0277}, mode_t{0777}, mode_t{0022}}) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        const std::string dir = tmp.file("made_" + std::to_string(umask));
        const mode_t before = ::umask(umask);
        const int made = MY_CreateDirectory((dir + "_res").c_str());
        const bool made_new = create_new_folder((dir + "_new").c_str());
        const bool made_again = create_new_folder((dir + "_new").c_str());
        const int own = create_own_folder((dir + "_own").c_str());
        const int existing = MY_CreateDirectory(tmp.file("users").c_str());
        ::umask(before);
        EXPECT_EQ(made, 1);
        EXPECT_TRUE(made_new);
        EXPECT_FALSE(made_again) << "a folder already there is not made";
        EXPECT_EQ(own, 1);
        EXPECT_EQ(existing, 1);
        EXPECT_EQ(mode_of(dir + "_res"), (0755 & ~umask) | 0700);
        EXPECT_EQ(mode_of(dir + "_new"), (0777 & ~umask) | 0700);
        EXPECT_EQ(mode_of(dir + "_own"), (0777 & ~umask) | 0700);
        EXPECT_EQ(mode_of(tmp.file("users")), 0500u);
    }
}

TEST(Public, ResultAndLogNamesFromProjectPath) {
    EXPECT_EQ(buildVarnexResultFileName("data/proj.vxp"), "data/proj.res/proj_main.htm");
    EXPECT_EQ(buildVarnexLogFileName("data/proj.vxp"), "data/proj.res/projVarnex_log.txt");
    EXPECT_EQ(buildVarnexResultFileName("proj.vxp"), "proj.res/proj_main.htm");
}

TEST(Public, FixedWidthRealFormat) {
    std::ostringstream out;
    out << std::left;
    real_8w_4p(out) << 3.14159;
    out << "|";
    real_8w_4p(out) << -2.0;
    EXPECT_EQ(out.str(), "    3.1416|   -2.0000");
}

TEST(PublicClock, ToMillisecondsTruncatesAndCaps) {
    const unsigned long second = static_cast<unsigned long>(CLOCKS_PER_SEC);
    EXPECT_EQ(toMilliseconds(0), 0);
    EXPECT_EQ(toMilliseconds(second), 1000);
    EXPECT_EQ(toMilliseconds(second * 19 / 10000), 1); // 1.9 ms
    EXPECT_EQ(toMilliseconds(second * 3 / 2), 1500);
    EXPECT_EQ(toMilliseconds(ULONG_MAX), INT_MAX);
}
