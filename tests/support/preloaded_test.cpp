// The shell commands and preloaded libraries of the engine harness
// (tests/support/engine_run.h) in folders whose paths hold what a user's
// folder or TMPDIR may hold: blanks, quotes, '%', '$', backquotes, colons,
// line ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/engine_run.h"
#include "support/shell_words.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// A folder name that no quoting by hand survives.
const std::string kAwkwardName = "My Projects: it's 100% \"$HOME\" `true` \\ ;\nnext line";

// The shell reads each quoted text back as the one word it was, and a
// command runs in a folder of any name.
TEST(ShellWords, TheShellReadsEachTextBackAsItWas) {
    const TempDir dir;
    for (const std::string& text :
         {std::string(""), std::string("plain"), std::string("'"), std::string("''"),
          std::string("it's"), kAwkwardName, std::string("%s %% $1 $(false) \\'\\")}) {
        SCOPED_TRACE(text);
        const RunResult r = run_shell_in(dir.path(), "printf '%s|' " + shell_quoted(text));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, text + "|");
    }
    const fs::path awkward = dir.path() / kAwkwardName;
    fs::create_directories(awkward);
    const RunResult r = run_shell_in(dir.path(), in_folder(awkward.string(), "pwd -P"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, awkward.string() + "\n");
}

// A test library comes into the program from a folder of any name (the
// loader splits LD_PRELOAD at blanks and colons, which the descriptor's
// path never holds), and a file that the loader refuses is found missing:
// the program runs without it, and the test sees that it never came.
TEST(PreloadedLibrary, ComesFromAFolderOfAnyNameAndIsMissedWhenRefused) {
    struct Case {
        const char* what;
        std::string folder;
        bool library; // a copy of the fixed clock; else a file that is no library
    };
    const Case cases[] = {{"a plain folder", "plain", true},
                          {"a folder of any name", kAwkwardName, true},
                          {"no library", "plain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        fs::create_directories(dir.path() / c.folder);
        const fs::path library = dir.path() / c.folder / "libfixed clock.so";
        if (c.library) {
            fs::copy_file(VARNEX_FIXED_CLOCK_LIBRARY, library);
        } else {
            write_file(library.string(), "no library\n");
        }
        const Preloaded preloaded(library.string(), {{"VARNEX_FIXED_CLOCK", "1000 1000 1000"}});
        const RunResult r =
            run_at(dir.path(), program("varncore35_final"), "-help", preloaded.words());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(static_cast<bool>(preloaded.loaded_into("varncore35_final")), c.library) << r.err;

        // A program that runs on: the library's coming is known at its start.
        const pid_t child = start_shell(
            in_folder(dir.path().string(), preloaded.words() + "exec sleep 600 2> /dev/null"));
        ASSERT_GT(child, 0);
        EXPECT_EQ(static_cast<bool>(preloaded.comes_into(child, "sleep")), c.library);
        int raw = 0;
        EXPECT_EQ(::waitpid(child, &raw, WNOHANG), 0) << "the program ended: " << raw;
        ::kill(child, SIGKILL);
        ::waitpid(child, &raw, 0);
    }
}

} // namespace
