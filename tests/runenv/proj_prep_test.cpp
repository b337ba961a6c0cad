/*
 * Tests the cleaning of a project file and the external files it names. The first tests pass
 * single lines through the cleaning steps. The later ones write files into a temporary folder, run
 * execute() on the project and compare the copies in a subfolder of the result folder with the
 * expected text. A return of 0 means the project itself could not be used, while a refused or
 * absent external file still gives 1 and just lacks its copy. rm_clean_files() ends a run, so the
 * checks of copies come before it and the checks of what must survive come after it.
 */
#include "runenv/proj_prep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/unreadable_file.h"

namespace fs = std::filesystem;

namespace {
// Runs the two line steps in a fixed order, blanks and comments first and the locus separator
// second, on a new cleaner for each call, so that no separator or text carries over from one table
// row to the next.
std::string cleaned(const std::string& line, char separator) {
    cleaner c;
    c.set_separator(separator);
    c.set_current_line(line);
    c.clean_curr_line();
    c.line_locus_sep();
    return c.current_line();
}
} // namespace

TEST(Cleaner, LineRules) {
    struct Case {
        std::string in;
        char separator;
        std::string out;
    };
    // Runs of blanks and tabs shrink to one blank, the end of the line is trimmed, and one leading
    // blank may stay: "   x  y  " gives " x y". With ';' as separator, "1 A;B;C" gives "1 A B C",
    // and the entry that declared ';' must then say WHITESPACE to match the rewritten data. A
    // separator of 0 leaves the entry alone, and NONE is kept whatever the separator is.
    const Case cases[] = {
        {"Title=\"Test\"\t# a comment", ' ', "Title=\"Test\""},
        {"   x  y  ", ' ', " x y"},
        {"1 A;B;C", ';', "1 A B C"},
        {"LocusSeparator=';'", ';', "LocusSeparator=WHITESPACE"},
        {"LocusSeparator=NONE", ';', "LocusSeparator=NONE"},
        {"LocusSeparator=';'", 0, "LocusSeparator=';'"},
        {"# only a comment", ' ', ""},
        {"a\r", ' ', "a"},
        {"\t\t", ' ', ""},
        // A '#' inside a quoted value belongs to the value.
        {"SampleName=\"Pop #1\"  # comment", ' ', "SampleName=\"Pop #1\""},
        {"MissingData='#'", ' ', "MissingData='#'"},
        {"Title=Bob's data # comment", ' ', "Title=Bob's data"},
        // The LocusSeparator entry alone names whitespace: the other keyword
        // entries of its line stay, and so does a value that holds the word.
        {"  LocusSeparator = TAB", ' ', "LocusSeparator=WHITESPACE"},
        {"LocusSeparator=TAB   MissingData='-'", ' ', "LocusSeparator=WHITESPACE MissingData='-'"},
        {"Title=\"x\"\tLocusSeparator = ';'", ' ', "Title=\"x\" LocusSeparator=WHITESPACE"},
        {"LocusSeparator=NONE MissingData='-'", ' ', "LocusSeparator=NONE MissingData='-'"},
        {"Title=\"LocusSeparator test\"", ' ', "Title=\"LocusSeparator test\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleaned(c.in, c.separator), c.out) << "line: " << c.in;
    }
}

TEST(Cleaner, LongLinesAreCleanedWhole) {
    // The tab at index 5 becomes one blank in place, and " # tail" goes together with the blank
    // before it, so the result has 10001 characters again.
    std::string line(10001, 'a');
    line[5] = '\t';
    line += " # tail";
    std::string expected(10001, 'a');
    expected[5] = ' ';
    EXPECT_EQ(cleaned(line, ' '), expected);
    // This is longer than the 150000 characters at which execute() refuses a line of a file. The
    // single-line steps have no such limit and drop just the closing tab.
    const std::string huge = std::string(200000, 'g') + "\t";
    EXPECT_EQ(cleaned(huge, ' ').size(), 200000u);
}

TEST(Cleaner, CopiesProjectAndExternalFilesIntoTheResultFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "data");
    const std::string project = dir.file("data/proj.vxp");
    write_file(project,
               "[Profile]\n\tTitle=\"T\"\t# note\n[Data]\n\t\tSampleData= EXTERN \"s1.txt\"\n");
    write_file(dir.file("data/s1.txt"), "h1\t2  ACGT # c\nh2 1 ACGA\n");
    cleaner c;
    // A fatal check, because get_clean_proj() gives a null pointer after a failed run and a
    // std::string must not be built from one.
    ASSERT_EQ(c.execute(' ', project.c_str()), 1);
    EXPECT_EQ(std::string(c.get_proj_dir()), dir.file("data/proj.res/"));
    EXPECT_EQ(std::string(c.get_copies_dir()), dir.file("data/proj.res/cleaned/"));
    EXPECT_EQ(std::string(c.get_clean_proj()), dir.file("data/proj.res/cleaned/proj.vxp"));
    // The copies end with extra newlines, two in the project and one in an external file, so the
    // expected texts are not simply the cleaned lines. The two tabs before SampleData become the
    // one leading blank.
    EXPECT_EQ(read_file(dir.file("data/proj.res/cleaned/proj.vxp")),
              "[Profile]\n Title=\"T\"\n[Data]\n SampleData= EXTERN \"s1.txt\"\n\n\n");
    EXPECT_EQ(read_file(dir.file("data/proj.res/cleaned/s1.txt")), "h1 2 ACGT\nh2 1 ACGA\n\n");
    // Removes the folder of copies but leaves the result folder around it, which also holds the
    // output of a run.
    c.rm_clean_files();
    EXPECT_FALSE(fs::exists(dir.file("data/proj.res/cleaned")));
    EXPECT_TRUE(fs::is_directory(dir.file("data/proj.res")));
    EXPECT_TRUE(fs::exists(project));
}

TEST(Cleaner, ExternalFileOfALineOfSeveralKeywordsIsTheOneNamedAfterExtern) {
    TempDir dir;
    const std::string project = dir.file("p.vxp");
    // The texts in single quotes before the word are passed over as those in
    // double quotes are, and the word is read in any case.
    write_file(project, "SampleName=\"Bay\" SampleSize=5 SampleData= EXTERN \"bay.txt\"\n"
                        "SampleName=\"EXTERN site\" SampleSize=5\n"
                        "SampleName='EXTERN' SampleSize=6 SampleData= EXTERN 'cove.txt'\n"
                        "HaplList = extern \"h.txt\"\n");
    write_file(dir.file("bay.txt"), "h1  5\n");
    write_file(dir.file("cove.txt"), "h1  6\n");
    write_file(dir.file("h.txt"), "h1  ACGT\n");
    // A decoy: if the first quoted text of the line were taken as the file name, "Bay" would be
    // found here and copied.
    write_file(dir.file("Bay"), "not data\n");
    cleaner c;
    ASSERT_EQ(c.execute(' ', project.c_str()), 1);
    // The project itself counts as one file, followed by bay.txt, cove.txt and h.txt. The quoted
    // EXTERN words on the second and third lines add none.
    ASSERT_EQ(c.nb_files(), 4);
    EXPECT_EQ(read_file(dir.file("p.res/cleaned/bay.txt")), "h1 5\n\n");
    EXPECT_EQ(read_file(dir.file("p.res/cleaned/cove.txt")), "h1 6\n\n");
    EXPECT_EQ(read_file(dir.file("p.res/cleaned/h.txt")), "h1 ACGT\n\n");
    EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned/Bay")));
    c.rm_clean_files();
}

TEST(Cleaner, ExternalNamesNeverLeadOutOfTheResultFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "data");
    const std::string project = dir.file("data/proj.vxp");
    const std::string user_text =
        "[Data]\nHaplList= EXTERN \"../proj.vxp\"\nx EXTERN \"sub/x.txt\"\n";
    write_file(project, user_text);
    write_file(dir.file("proj.vxp"), "the user's own file\n");
    fs::create_directories(dir.path() / "data/sub");
    write_file(dir.file("data/sub/x.txt"), "x  1\n");
    {
        cleaner c;
        ASSERT_EQ(c.execute(' ', project.c_str()), 1);
        // The project and two external files. The second name holds "..", the third a subfolder,
        // and both must still end up directly in the folder of copies.
        ASSERT_EQ(c.nb_files(), 3);
        for (int i = 0; i < c.nb_files(); ++i) {
            const fs::path copy(c.cleaned_name(i).c_str());
            EXPECT_EQ(copy.parent_path(), fs::path(dir.file("data/proj.res/cleaned"))) << copy;
        }
        // The slash is written as %2F, which makes the name a single path component, so no
        // subfolder has to be created.
        EXPECT_EQ(read_file(dir.file("data/proj.res/cleaned/sub%2Fx.txt")), "x 1\n\n");
        c.rm_clean_files();
    }
    // Read after the cleaner's scope has closed, so that its destructor is covered too and not
    // just rm_clean_files().
    EXPECT_EQ(read_file(dir.file("proj.vxp")), "the user's own file\n");
    EXPECT_EQ(read_file(project), user_text);
}

TEST(Cleaner, CopyPathMapping) {
    struct Case {
        const char* name;
        const char* copy;
    };
    // Slash, backslash, colon and percent sign become '%' and two hex digits. Escaping '%' itself
    // keeps a name that already holds "%2F" apart from one that holds a slash. The names ".." and
    // "" cannot stand as file names, so they get a form with a bare '%', which the escaping of
    // single characters does not produce and which therefore meets no other name.
    const Case cases[] = {{"s1.txt", "R/s1.txt"},
                          {"../proj.vxp", "R/..%2Fproj.vxp"},
                          {"/abs/file.txt", "R/%2Fabs%2Ffile.txt"},
                          {"a\\b:c%d", "R/a%5Cb%3Ac%25d"},
                          {"..", "R/%%2E%2E"},
                          {"", "R/%"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(clean_copy_path(my_string("R/"), my_string(c.name)).c_str()), c.copy)
            << c.name;
    }
    // A relative name is looked up in the project's folder, while an absolute one is used as it
    // is, without the folder in front.
    EXPECT_EQ(std::string(external_source_path(my_string("d/"), my_string("x.txt")).c_str()),
              "d/x.txt");
    EXPECT_EQ(std::string(external_source_path(my_string("d/"), my_string("/x.txt")).c_str()),
              "/x.txt");
}

TEST(Cleaner, MissingProjectAndMissingExternalFile) {
    TempDir dir;
    cleaner missing;
    // Without a project there is nothing to clean: the result is 0 and the path of the clean
    // project stays null.
    EXPECT_EQ(missing.execute(' ', dir.file("none.vxp").c_str()), 0);
    EXPECT_EQ(missing.get_clean_proj(), nullptr);

    const std::string project = dir.file("p.vxp");
    write_file(project, "SampleData= EXTERN \"absent.txt\"\n");
    cleaner c;
    // An absent external file does not fail the run. It gets no copy, not even an empty one.
    EXPECT_EQ(c.execute(' ', project.c_str()), 1);
    EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned/absent.txt")));
    c.rm_clean_files();
}

TEST(Cleaner, WhatTheReadersCouldNotHoldIsRefusedWithItsFileAndLine) {
    struct Case {
        const char* name;
        std::string project;  // of p.vxp
        std::string external; // of s.txt, named by the project
        int result;
        const char* said; // in the report's detail; empty: nothing refused
        bool external_copied;
    };
    const std::string refer = "SampleData= EXTERN \"s.txt\"\n";
    // One character below the limit, so it is the longest line that is accepted; adding a single
    // "A" gives 150000 and a refusal.
    const std::string longest(149999, 'A');
    // The limit applies to the cleaned line, not to the raw one. The last row has 50000 + 1 +
    // 149998 + 50000 + 1 = 250000 characters before its newline, but cleans to one blank and
    // 149998 letters, 149999 in all, and is accepted. The row without a newline must be refused as
    // well, so the check cannot wait for the line to end.
    const Case cases[] = {
        {"a project line of 150000 characters", "x\n" + std::string(150000, 'A') + "\n", "", 0,
         "line 2 of \"P\" holds 150000 characters or more: the file is not read", false},
        {"an external line of 150000 characters", refer, "h1 1\n" + longest + "A\n", 1,
         "line 2 of \"S\" holds 150000 characters or more", false},
        {"a line that never ends", refer, "h1 1 " + std::string(400000, 'C'), 1,
         "line 1 of \"S\" holds 150000 characters or more", false},
        {"the longest line", refer, longest + "\n", 1, "", true},
        // Blanks, a tab and a carriage return that cleaning removes: one
        // leading blank stays.
        {"a long line that cleaning shortens", refer,
         std::string(50000, ' ') + "\t" + longest.substr(1) + std::string(50000, ' ') + "\r\n", 1,
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir.file("p.vxp"), c.project);
        write_file(dir.file("s.txt"), c.external);
        const CapturedLog log;
        cleaner cl;
        EXPECT_EQ(cl.execute(' ', dir.file("p.vxp").c_str()), c.result);
        std::string said = c.said;
        // The table cannot hold full paths, since each case gets its own temporary folder. The
        // marks "P" and "S", three characters with their quotes, are replaced here by the quoted
        // path of the file.
        for (const auto& [mark, file] :
             {std::pair{"\"P\"", "p.vxp"}, std::pair{"\"S\"", "s.txt"}}) {
            const size_t at = said.find(mark);
            if (at != std::string::npos) {
                said.replace(at, 3, "\"" + dir.file(file) + "\"");
            }
        }
        const std::string text = log.text();
        if (said.empty()) {
            EXPECT_EQ(text.find("#[ERROR"), std::string::npos) << text;
        } else {
            // The tab ties the match to the start of the report's detail, so extra words before
            // the expected text would fail the test.
            EXPECT_NE(text.find("\t" + said), std::string::npos) << text.substr(0, 400);
        }
        EXPECT_EQ(fs::exists(dir.file("p.res/cleaned/s.txt")), c.external_copied);
        cl.rm_clean_files();
        // Holds for the refused project too: a run that returned 0 must not leave a folder of
        // copies behind.
        EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned")));
    }
}

TEST(Cleaner, OnlyRegularFilesAreRead) {
    TempDir dir;
    const CapturedLog log;
    // An external file that never ends its first line, and a folder.
    write_file(dir.file("p.vxp"), "SampleData= EXTERN \"/dev/zero\"\nx= EXTERN \"sub\"\n");
    // The folder must exist, or the second name would test an absent file instead of one of the
    // wrong kind.
    fs::create_directory(dir.file("sub"));
    cleaner c;
    EXPECT_EQ(c.execute(' ', dir.file("p.vxp").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned/%2Fdev%2Fzero")));
    EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned/sub")));
    c.rm_clean_files();
    // A project that is a device.
    fs::create_symlink("/dev/zero", dir.file("zero.vxp"));
    cleaner z;
    // The type is judged through the link, but the report names the link, as the path the user
    // gave. For a project this ends the run with 0, where the external files above still gave 1.
    EXPECT_EQ(z.execute(' ', dir.file("zero.vxp").c_str()), 0);
    z.rm_clean_files();
    const std::string text = log.text();
    for (const std::string& name :
         {std::string("/dev/zero"), dir.file("sub"), dir.file("zero.vxp")}) {
        EXPECT_NE(text.find("\t\"" + name + "\" is not a regular file: it is not read"),
                  std::string::npos)
            << name << text;
    }
}

TEST(Cleaner, FilesWhoseReadingFailsGetNoCopy) {
    SKIP_WITHOUT_UNREADABLE_FILE();
    TempDir dir;
    const CapturedLog log;
    // An external file named by its full path and one reached by a link.
    fs::create_symlink(unreadable_file(), dir.file("linked.txt"));
    write_file(dir.file("p.vxp"),
               "SampleData= EXTERN \"" + unreadable_file() + "\"\nx= EXTERN \"linked.txt\"\n");
    {
        cleaner c;
        EXPECT_EQ(c.execute(' ', dir.file("p.vxp").c_str()), 1);
        EXPECT_TRUE(fs::exists(dir.file("p.res/cleaned/p.vxp")));
        // The escaped name is spelled out here, so it has to change along with the path that
        // unreadable_file() returns.
        EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned/%2Fproc%2Fself%2Fmem")));
        EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned/linked.txt")));
    }
    // The cleaner's end removed its copies and their folder.
    EXPECT_FALSE(fs::exists(dir.file("p.res/cleaned")));
    // A project file whose reading fails is not cleaned.
    fs::create_symlink(unreadable_file(), dir.file("mem.vxp"));
    {
        cleaner c;
        EXPECT_EQ(c.execute(' ', dir.file("mem.vxp").c_str()), 0);
    }
    EXPECT_FALSE(fs::exists(dir.file("mem.res/cleaned")));
    // Begins with the quote that closes the file name; the opening quote is added in front of each
    // path below.
    const std::string why = "\" could not be read (the system reported a read error): nothing of "
                            "it is used";
    // An empty string means that the reports match. They are listed in the order the runs make
    // them: the two external files in the order of the project's lines, then the project of the
    // second run.
    EXPECT_EQ(
        compare_reports(
            log,
            {{"ERROR", "cleaner::clean_haplo_file()", 101, "\"" + unreadable_file() + why},
             {"ERROR", "cleaner::clean_haplo_file()", 101, "\"" + dir.file("linked.txt") + why},
             {"ERROR", "cleaner::clean_proj_file()", 101, "\"" + dir.file("mem.vxp") + why}}),
        "");
}

TEST(Cleaner, OutsideARunExternalNamesLeadOnlyToRegularFiles) {
    TempDir dir;
    write_file(dir.file("s.txt"), "h1 1\n");
    fs::create_directory(dir.file("sub"));
    // Resolves names without a cleaner and so without copies: the path returned is that of the
    // source file itself.
    const PathResolver resolve = external_source_resolver(my_string(dir.prefix().c_str()));
    EXPECT_EQ(std::string(resolve(my_string("s.txt")).c_str()), dir.file("s.txt"));
    // An absent file keeps its full path, so that the later attempt to open it can fail under its
    // own name. Just what exists and is not a regular file is turned into an empty path.
    EXPECT_EQ(std::string(resolve(my_string("absent.txt")).c_str()), dir.file("absent.txt"));
    // A device and a folder give a path that opens nothing.
    EXPECT_EQ(std::string(resolve(my_string("/dev/zero")).c_str()), "");
    EXPECT_EQ(std::string(resolve(my_string("sub")).c_str()), "");
}

TEST(Cleaner, ProjectWithoutFolderReadsExternalFilesFromWorkingDirectory) {
    TempDir dir;
    // The working directory belongs to the whole process. It is saved here and put back at the
    // end, and the checks between are EXPECT ones because a failed ASSERT would return early and
    // leave the later tests in this test's folder.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path());
    write_file("proj.vxp", "SampleData= EXTERN \"s.txt\"\n");
    write_file("s.txt", "a  b\n");
    cleaner c;
    EXPECT_EQ(c.execute(' ', "proj.vxp"), 1);
    EXPECT_EQ(read_file("proj.res/cleaned/s.txt"), "a b\n\n");
    c.rm_clean_files();
    fs::current_path(here);
}

TEST(Cleaner, UncreatableCopyIsReported) {
    TempDir dir;
    const std::string project = dir.file("p.vxp");
    write_file(project, "x\n");
    write_file(dir.file("p.res"), "the user's file\n"); // a file stands where the folder goes
    const std::string log = dir.file("log.txt");
    E.init_log_file(log.c_str(), false);
    cleaner c;
    // Still 1, although no copy could be made: the project was readable, and the failure shows in
    // the log alone.
    EXPECT_EQ(c.execute(' ', project.c_str()), 1);
    // The log is closed before it is read back, so that its text has reached the file.
    E.CloseLog_file();
    EXPECT_NE(read_file(log).find("#[ERROR # "), std::string::npos);
    // The report is matched in two pieces, which leaves the number between them open.
    EXPECT_NE(
        read_file(log).find("] from function \"cleaner::clean_proj_file()\" : invalid data or "
                            "output\n\tcannot create the cleaned copy "),
        std::string::npos)
        << read_file(log);
    c.rm_clean_files();
    EXPECT_EQ(read_file(dir.file("p.res")), "the user's file\n"); // not ours: untouched
}

TEST(Cleaner, CopiesNeverMeetTheRunsFilesNorWhatStoodInTheResultFolder) {
    // The result folder already holds the run's log, a result document, a
    // link and a file of the user's under the names of the copies, and the
    // names of the folder of copies are taken by a file and by a link to a
    // folder outside. The copies go to a new folder of their own; nothing
    // that stood there is written, followed or deleted.
    TempDir dir;
    const std::string project = dir.file("proj.vxp");
    write_file(project, "SampleData= EXTERN \"Varnex_log.txt\"\nHaplList= EXTERN \"proj.htm\"\n"
                        "x= EXTERN \"s1.txt\"\n");
    write_file(dir.file("Varnex_log.txt"), "data named like the log\n");
    write_file(dir.file("proj.htm"), "data named like the result\n");
    write_file(dir.file("s1.txt"), "s1 data\n");
    fs::create_directories(dir.path() / "proj.res");
    fs::create_directories(dir.path() / "elsewhere");
    write_file(dir.file("outside.txt"), "outside\n");
    write_file(dir.file("proj.res/Varnex_log.txt"), "the log\n");
    write_file(dir.file("proj.res/proj.htm"), "the result document\n");
    write_file(dir.file("proj.res/proj.vxp"), "the user's copy\n");
    // Writing a copy of s1.txt straight into the result folder would go through this link and
    // change outside.txt, which is checked at the end.
    fs::create_symlink(dir.file("outside.txt"), dir.file("proj.res/s1.txt"));
    write_file(dir.file("proj.res/cleaned"), "a file named like the folder\n");
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("proj.res/cleaned_2"));

    cleaner c;
    ASSERT_EQ(c.execute(' ', project.c_str()), 1);
    // "cleaned" is taken by a file and "cleaned_2" by a link, so the first free name is
    // "cleaned_3". A link to a folder counts as taken even though copies could be written through
    // it.
    EXPECT_EQ(std::string(c.get_copies_dir()), dir.file("proj.res/cleaned_3/"));
    EXPECT_EQ(read_file(dir.file("proj.res/cleaned_3/Varnex_log.txt")),
              "data named like the log\n\n");
    EXPECT_EQ(read_file(dir.file("proj.res/cleaned_3/proj.htm")), "data named like the result\n\n");
    c.rm_clean_files();
    EXPECT_FALSE(fs::exists(dir.file("proj.res/cleaned_3")));
    EXPECT_EQ(read_file(dir.file("proj.res/Varnex_log.txt")), "the log\n");
    EXPECT_EQ(read_file(dir.file("proj.res/proj.htm")), "the result document\n");
    EXPECT_EQ(read_file(dir.file("proj.res/proj.vxp")), "the user's copy\n");
    // Checks the link itself and then its target, since reading through the link could not tell
    // whether it had been replaced by a file with the same text.
    EXPECT_TRUE(fs::is_symlink(dir.file("proj.res/s1.txt")));
    EXPECT_EQ(read_file(dir.file("outside.txt")), "outside\n");
    EXPECT_EQ(read_file(dir.file("proj.res/cleaned")), "a file named like the folder\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("proj.res/cleaned_2")));
    // An empty target folder shows that no copy was written through the "cleaned_2" link.
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
}
