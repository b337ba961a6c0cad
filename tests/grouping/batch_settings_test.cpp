// The batch settings file: what each form of line sets, the refusal of a
// numeric value without a number and of an integer value that is no whole
// number, the checks in their order, the ranges of the values, a file name
// of the driver's own projects, a pipe or a device named as the file, and
// files with CR LF line ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "grouping/batch_settings.h"
#include "grouping_support.h"
#include "support/tempdir.h"

using namespace grouping;

namespace {

// Lines that pass every check; a case adds its own lines after them.
const std::string USABLE = "FILE_NAME demo\nDATATYPE 0\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n";

// What one reading leaves behind: the return value, the console text, and the parameters, which a
// key absent from the file leaves at their defaults.
struct Outcome {
    int result;
    std::string console;
    RunParameters params;
};

// Writes the content to a file in a folder of this call's own, reads it back through the real
// entry point and hands over copies of the results, so nothing in the Outcome depends on the
// folder or the streams once they are gone. The long log is compared with the console here, which
// gives that check to each test that reads through this helper.
Outcome readBatch(const std::string& content) {
    TempDir dir;
    const std::string path = dir.file("batch.txt");
    write_file(path, content);
    Outcome o;
    MemoryStreams streams;
    o.result = readBatchSettingsFile(path.c_str(), o.params, streams.io);
    o.console = streams.console.str();
    // A refusal is said on the long log as on the console, so that the log
    // tells why the run did not start.
    EXPECT_EQ(streams.long_log.str(), o.console);
    return o;
}

// The full console text of a refusal: an empty line, a rule of dashes, then the message. Tests
// compare it for equality with the whole console, so a second message after the first, or a lost
// line end, fails them.
std::string refusal(const std::string& message) {
    return "\n-----------------------------\n" + message + "\n";
}

} // namespace

// Each row's lines follow USABLE, so a row that repeats one of its keys relies on the later line
// winning. USABLE sets NUM_GROUPS to 2, which is therefore the value to expect when a row's own
// NUM_GROUPS line must be ignored.
TEST(BatchSettings, WhatEachLineSets) {
    struct Case {
        const char* name;
        std::string lines;
        // A plain function pointer: the lambdas in the table convert to it because they capture
        // nothing.
        bool (*holds)(const RunParameters&);
    };
    // Blanks inside a line are dropped from key and value alike, so "  NUM_ GROUPS  1 2" reads as
    // NUM_GROUPS with 12. A key counts at the start of its line: "xNUM_GROUPS 4" sets nothing and
    // K stays 2. Text after # is cut before keys are looked for.
    const Case cases[] = {
        {"key and blank", "NUM_GROUPS 3\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 3; }},
        {"key and tab", "NUM_GROUPS\t4\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 4; }},
        {"blanks inside the line", "  NUM_ GROUPS  1 2\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 12; }},
        {"key after other text", "xNUM_GROUPS 4\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 2; }},
        {"comment", "# NUM_GROUPS 5\n", [](const RunParameters& p) { return p.NUM_GROUPS == 2; }},
        {"comment naming a key after a value", "NUM_GROUPS 6 # SIMULATIONS 1\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 6 && p.SIMULATIONS == 0; }},
        {"file name holding a key", "FILE_NAME mySIMULATIONS_file\n",
         [](const RunParameters& p) {
             // SIMULATIONS staying 0 shows that the key inside the file name was taken as part of
             // the value, not as a setting.
             return std::string(p.FILE_NAME.c_str()) == "mySIMULATIONS_file" && p.SIMULATIONS == 0;
         }},
        {"weight 0.5", "TRANSITION_WEIGHT 0.5\nTRANSVERSION_WEIGHT 2.25\nDELETION_WEIGHT 0\n",
         [](const RunParameters& p) {
             // These fractions have exact binary forms, so equality holds without a tolerance.
             return p.TRANSITION_WEIGHT == 0.5f && p.TRANSVERSION_WEIGHT == 2.25f &&
                    p.DELETION_WEIGHT == 0.0f;
         }},
        {"reals", "GAMMAVALUE 0.3\nMISSING_LEVEL 0.1\nSA_EXP_FACTOR 1.5\n",
         [](const RunParameters& p) {
             // 0.3 and 0.1 have no exact binary form. The f suffix matters: the stored float
             // equals 0.3f, while a comparison with the double 0.3 would fail.
             return p.GAMMAVALUE == 0.3f && p.MISSING_LEVEL == 0.1f && p.SA_EXP_FACTOR == 1.5f;
         }},
        {"distance 6 for DNA", "DISTMETAMOVA 6\n",
         [](const RunParameters& p) { return p.DISTMETAMOVA == 6; }},
        // 7, beyond the distances the prompt lists: the engine's pairwise
        // differences.
        {"distance 7 for DNA", "DISTMETAMOVA 7\n",
         [](const RunParameters& p) { return p.DISTMETAMOVA == 7; }},
        {"a key twice", "NUM_GROUPS 3\nNUM_GROUPS 5\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 5; }},
        {"the other integers",
         "NO_GEO_STRUCTURE 1\nSA_NUM_STEPS 500\nSIMULATIONS 1\nNUM_INIT_CONDS 7\n",
         [](const RunParameters& p) {
             // The 7 replaces the 1 that USABLE gave to NUM_INIT_CONDS earlier in the same file.
             return p.NO_GEO_STRUCTURE == 1 && p.SA_NUM_STEPS == 500 && p.SIMULATIONS == 1 &&
                    p.NUM_INIT_CONDS == 7;
         }},
        {"defaults of the unset keys", "",
         [](const RunParameters& p) {
             // The row adds no line, so these values come from the defaults alone; a changed
             // default must be changed here too.
             return p.SA_NUM_STEPS == 10000 && p.SA_EXP_FACTOR == 0.91581142f &&
                    p.MISSING_LEVEL == 0.05f && p.TRANSITION_WEIGHT == 1.0f && p.SIMULATIONS == 0;
         }},
    };
    // An accepted file must also leave the console empty. The console text is added to the message
    // of the first check because it holds the refusal if a row is turned down by mistake.
    for (const Case& c : cases) {
        const Outcome o = readBatch(USABLE + c.lines);
        EXPECT_EQ(o.result, 1) << c.name << ": " << o.console;
        EXPECT_EQ(o.console, "") << c.name;
        EXPECT_TRUE(c.holds(o.params)) << c.name;
    }
}

// The refusal quotes the value after blanks are dropped, which is why "NUM_GROUPS = 3" is shown as
// "=3", just like "NUM_GROUPS=3".
TEST(BatchSettings, ANumericValueWithoutALeadingNumberIsRefused) {
    struct Case {
        std::string line;
        std::string message;
    };
    // A key with nothing after it gives an empty value, hence the two blanks before the
    // exclamation mark. 99999999999 is a number but does not fit a 32-bit int, and 1e300 fits a
    // double but not a float, whose largest value is about 3.4e38; both are refused in the same
    // words as text.
    const Case cases[] = {
        {"NUM_GROUPS=3\n", "Invalid value for NUM_GROUPS : =3 !"},
        {"NUM_GROUPS = 3\n", "Invalid value for NUM_GROUPS : =3 !"},
        {"SA_EXP_FACTOR\n", "Invalid value for SA_EXP_FACTOR :  !"},
        {"DELETION_WEIGHT x1\n", "Invalid value for DELETION_WEIGHT : x1 !"},
        {"NUM_INIT_CONDS 99999999999\n", "Invalid value for NUM_INIT_CONDS : 99999999999 !"},
        {"GAMMAVALUE 1e300\n", "Invalid value for GAMMAVALUE : 1e300 !"},
    };
    for (const Case& c : cases) {
        // The bad line follows settings that pass on their own, so the refusal can come from that
        // line alone.
        const Outcome o = readBatch(USABLE + c.line);
        EXPECT_EQ(o.result, 0) << c.line;
        EXPECT_EQ(o.console, refusal(c.message)) << c.line;
    }
}

// Refused and accepted forms share one table; the field for the shown value decides which branch
// of the loop a row takes.
TEST(BatchSettings, AnIntegerValueIsAWholeNumber) {
    // A sign and digits, up to a comment; anything else is refused as it
    // reads, never cut to its leading digits.
    struct Case {
        const char* line;
        // Compared in accepted rows alone; the 2 or 0 in a refused row is never looked at.
        int num_groups;    // K once read, when accepted
        const char* shown; // the value in the refusal; null: accepted
    };
    // The form decides, not the magnitude: 1e9 and 3.0 are whole in value and still refused.
    // 2147483647 is the largest 32-bit int and passes, one more is refused. 007 is read as decimal
    // 7, and the comment after "4" is cut before the value is judged.
    const Case cases[] = {
        {"NUM_INIT_CONDS 1e9", 2, "1e9"},
        {"SA_NUM_STEPS 1e5", 2, "1e5"},
        {"NUM_GROUPS 2.5", 0, "2.5"},
        {"NUM_GROUPS 6.9", 0, "6.9"},
        {"NUM_GROUPS 1e400", 0, "1e400"},
        {"NUM_GROUPS 3.0", 0, "3.0"},
        {"NUM_GROUPS 3x", 0, "3x"},
        {"DATATYPE 0x2", 0, "0x2"},
        {"SIMULATIONS 1.", 0, "1."},
        {"NUM_GROUPS 2147483648", 0, "2147483648"},
        {"NUM_GROUPS +", 0, "+"},
        {"NUM_GROUPS +3", 3, nullptr},
        {"NUM_GROUPS 007", 7, nullptr},
        {"NUM_GROUPS 2147483647", 2147483647, nullptr},
        {"NUM_GROUPS 4 # four groups", 4, nullptr},
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(USABLE + c.line + "\n");
        // Accepted rows leave the loop body here, since they have no refusal to build from a null
        // pointer.
        if (c.shown == nullptr) {
            EXPECT_EQ(o.result, 1) << c.line << ": " << o.console;
            EXPECT_EQ(o.params.NUM_GROUPS, c.num_groups) << c.line;
            continue;
        }
        const std::string line(c.line);
        // The key is the text up to the first blank, so "NUM_GROUPS 2.5" gives NUM_GROUPS. A row
        // must keep exactly one blank between key and value for the expected message to be right.
        const std::string key = line.substr(0, line.find(' '));
        EXPECT_EQ(o.result, 0) << c.line;
        EXPECT_EQ(o.console, refusal("Invalid value for " + key + " : " + c.shown + " !"))
            << c.line;
    }
}

// These rows give the whole file instead of adding to USABLE, because what a missing line does is
// part of the test.
TEST(BatchSettings, TheSixChecksInOrder) {
    struct Case {
        std::string content;
        const char* message;
    };
    // Several rows break more than one rule to fix the order. The second has an empty name, data
    // type 4 and 0 groups, yet the file name alone is reported. The upper limit of the distance
    // depends on the data type: 8 is refused for type 0, where 7 is accepted, while type 2 already
    // refuses 2. A file without a DATATYPE line passes the type check.
    const Case cases[] = {
        {"", "Invalid file name !"},
        {"FILE_NAME\nDATATYPE 4\nNUM_GROUPS 0\n", "Invalid file name !"},
        {"FILE_NAME d\nDATATYPE 1\nNUM_GROUPS 0\n", "Invalid choice of data type !"},
        {"FILE_NAME d\nDATATYPE 4\n", "Invalid choice of data type !"},
        {"FILE_NAME d\nDATATYPE 5\n", "Invalid choice of data type !"},
        {"FILE_NAME d\nDATATYPE 0\nDISTMETAMOVA 8\nNUM_GROUPS 0\n",
         "Invalid choice of molecular distance !"},
        {"FILE_NAME d\nDISTMETAMOVA -1\n", "Invalid choice of molecular distance !"},
        {"FILE_NAME d\nDATATYPE 2\nDISTMETAMOVA 2\n", "Invalid choice of molecular distance !"},
        {"FILE_NAME d\nDATATYPE 3\nDISTMETAMOVA 7\n", "Invalid choice of molecular distance !"},
        {"FILE_NAME d\nDATATYPE 3\nDISTMETAMOVA 1\nNUM_INIT_CONDS 0\n",
         "Invalid number of groups !"},
        {"FILE_NAME d\nNUM_GROUPS 3\n", "Invalid number of initial conditions to test !"},
        {"FILE_NAME d\nNUM_GROUPS 3\nNUM_INIT_CONDS -1\n",
         "Invalid number of initial conditions to test !"},
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(c.content);
        EXPECT_EQ(o.result, 0) << c.content;
        EXPECT_EQ(o.console, refusal(c.message)) << c.content;
    }
    // A negative K passes these checks; the limits of the search come later.
    EXPECT_EQ(readBatch("FILE_NAME d\nNUM_GROUPS -2\nNUM_INIT_CONDS 1\n").result, 1);
}

// Covers the bounds themselves, values just past them, and the special values nan and inf.
TEST(BatchSettings, ValuesOutsideTheirRangesAreRefused) {
    struct Case {
        const char* line;
        const char* refusal; // null: accepted
    };
    // The bounds belong to the ranges, except the 0 of SA_EXP_FACTOR. The nan rows matter because
    // each ordered comparison with nan is false: a test written as "below the minimum or above the
    // maximum" would let it through. DELETION_WEIGHT 1000.0001 must appear in full, where a stream
    // with its default six digits would print 1000.
    const Case cases[] = {
        {"SA_EXP_FACTOR nan", "Invalid value for SA_EXP_FACTOR : nan (above 0 up to 10) !"},
        {"SA_EXP_FACTOR inf", "Invalid value for SA_EXP_FACTOR : inf (above 0 up to 10) !"},
        {"SA_EXP_FACTOR 0", "Invalid value for SA_EXP_FACTOR : 0 (above 0 up to 10) !"},
        {"SA_EXP_FACTOR -1", "Invalid value for SA_EXP_FACTOR : -1 (above 0 up to 10) !"},
        {"SA_EXP_FACTOR 10.5", "Invalid value for SA_EXP_FACTOR : 10.5 (above 0 up to 10) !"},
        {"SA_EXP_FACTOR 10", nullptr},
        {"SA_EXP_FACTOR 0.001", nullptr},
        {"GAMMAVALUE -1", "Invalid value for GAMMAVALUE : -1 (from 0 to 100) !"},
        {"GAMMAVALUE nan", "Invalid value for GAMMAVALUE : nan (from 0 to 100) !"},
        {"GAMMAVALUE 100.5", "Invalid value for GAMMAVALUE : 100.5 (from 0 to 100) !"},
        {"GAMMAVALUE 100", nullptr},
        {"MISSING_LEVEL nan", "Invalid value for MISSING_LEVEL : nan (from 0 to 1) !"},
        {"MISSING_LEVEL -0.01", "Invalid value for MISSING_LEVEL : -0.01 (from 0 to 1) !"},
        {"MISSING_LEVEL 1.01", "Invalid value for MISSING_LEVEL : 1.01 (from 0 to 1) !"},
        // A value just past its range is shown as it reads, never as a bound.
        {"MISSING_LEVEL 1.0000001", "Invalid value for MISSING_LEVEL : 1.0000001 (from 0 to 1) !"},
        {"MISSING_LEVEL 1", nullptr},
        {"MISSING_LEVEL 0", nullptr},
        {"TRANSITION_WEIGHT -1", "Invalid value for TRANSITION_WEIGHT : -1 (from 0 to 1000) !"},
        {"TRANSVERSION_WEIGHT inf",
         "Invalid value for TRANSVERSION_WEIGHT : inf (from 0 to 1000) !"},
        {"DELETION_WEIGHT 1001", "Invalid value for DELETION_WEIGHT : 1001 (from 0 to 1000) !"},
        {"DELETION_WEIGHT 1000.0001",
         "Invalid value for DELETION_WEIGHT : 1000.0001 (from 0 to 1000) !"},
        {"DELETION_WEIGHT 1000", nullptr},
        {"NO_GEO_STRUCTURE 5", "Invalid value for NO_GEO_STRUCTURE : 5 (0 or 1) !"},
        {"NO_GEO_STRUCTURE -1", "Invalid value for NO_GEO_STRUCTURE : -1 (0 or 1) !"},
        {"SIMULATIONS -1", "Invalid value for SIMULATIONS : -1 (0 or 1) !"},
        {"SIMULATIONS 2", "Invalid value for SIMULATIONS : 2 (0 or 1) !"},
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(USABLE + c.line + "\n");
        // The expected result follows from the refusal: a null one means the line is accepted,
        // with 1 and an empty console.
        EXPECT_EQ(o.result, c.refusal == nullptr ? 1 : 0) << c.line;
        EXPECT_EQ(o.console, c.refusal == nullptr ? "" : refusal(c.refusal)) << c.line;
    }
}

// The refusal goes by the file a name leads to, not by its spelling, so the rows reach the same
// project through a dot, a parent folder and a link.
TEST(BatchSettings, AFileNameOfTheDriversOwnProjectsIsRefused) {
    ScratchFolder folder;
    folder.write("proj_AMO.vxp", "the work copy of an earlier run\n");
    // The folder must exist for "sub/../proj_AMO" to lead back to the project through the file
    // system.
    std::filesystem::create_directories(folder.dir().path() / "sub");
    // linked.vxp has a harmless name but is the same file as proj_AMO.vxp, so comparing the texts
    // of the names would miss it.
    std::filesystem::create_symlink("proj_AMO.vxp", folder.dir().file("linked.vxp"));
    struct Case {
        const char* name;
        const char* own; // the driver's file it names; null: accepted
    };
    // The two TARSEL2_finaltruct projects are not in the folder, so a name is refused even while
    // its file does not exist. "sub/proj_AMO" has the same last part but lies in another folder
    // and is accepted, and a longer or shorter name is no match either.
    const Case cases[] = {
        {"proj_AMO", "proj_AMO.vxp"},
        {"./proj_AMO", "proj_AMO.vxp"},
        {"sub/../proj_AMO", "proj_AMO.vxp"},
        {"linked", "proj_AMO.vxp"},
        {"TARSEL2_finaltruct_geo", "TARSEL2_finaltruct_geo.vxp"},
        {"TARSEL2_finaltruct_nogeo", "TARSEL2_finaltruct_nogeo.vxp"},
        {"proj_AMO2", nullptr},
        {"sub/proj_AMO", nullptr},
        {"TARSEL2", nullptr},
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(std::string("FILE_NAME ") + c.name +
                                    "\nNUM_GROUPS 2\n"
                                    "NUM_INIT_CONDS 1\n");
        if (c.own == nullptr) {
            EXPECT_EQ(o.result, 1) << c.name << ": " << o.console;
            // An accepted name has no refusal to compare, and its null pointer must not reach the
            // string built below.
            continue;
        }
        EXPECT_EQ(o.result, 0) << c.name;
        EXPECT_EQ(o.console,
                  refusal(std::string("Invalid file name ! TARSEL2 writes its own "
                                      "file ") +
                          c.own + ": the input project " + c.name + ".vxp must have another name"))
            << c.name;
    }
    // After all the rows the work copy still holds its text: reading the settings did not write to
    // it.
    EXPECT_EQ(folder.read("proj_AMO.vxp"), "the work copy of an earlier run\n");
}

// Calls the reader directly, since readBatch would create the file. With nothing read the file
// name stays empty, so the outcome is that of an empty file.
TEST(BatchSettings, AFileThatCannotBeOpenedGivesNoFileName) {
    RunParameters params;
    MemoryStreams streams;
    EXPECT_EQ(readBatchSettingsFile("/nonexistent/batch.txt", params, streams.io), 0);
    EXPECT_EQ(streams.console.str(), refusal("Invalid file name !"));
    EXPECT_EQ(streams.long_log.str(), refusal("Invalid file name !"));
}

// A reader that opened the pipe would make this test hang rather than fail, as no writer ever
// comes.
TEST(BatchSettings, APipeOrADeviceIsRefusedWithoutBeingRead) {
    // Opening a pipe for reading would wait for a writer, and a device such
    // as /dev/zero never ends: neither is opened.
    ScratchFolder folder;
    // Stops the test if the pipe could not be made, because the loop would then check a path that
    // does not exist.
    ASSERT_EQ(::mkfifo(folder.dir().file("b.txt").c_str(), 0600), 0);
    // The third path is the folder itself: a directory is refused in the same words as the pipe
    // and the device.
    for (const std::string& path :
         {folder.dir().file("b.txt"), std::string("/dev/zero"), folder.dir().path().string()}) {
        RunParameters params;
        MemoryStreams streams;
        EXPECT_EQ(readBatchSettingsFile(path.c_str(), params, streams.io), 0) << path;
        EXPECT_EQ(streams.console.str(), refusal("The batch settings file " + path +
                                                 " is not a regular file: it is not read !"))
            << path;
        EXPECT_EQ(streams.long_log.str(), streams.console.str()) << path;
    }
}

// Splitting at LF alone leaves a CR at the end of a line, which would make the file name "demo\r"
// and spoil the whole numbers.
TEST(BatchSettings, CrLfLineEnds) {
    const Outcome o = readBatch("FILE_NAME demo\r\nDATATYPE 3\r\nDISTMETAMOVA 1\r\n"
                                "NUM_GROUPS 3\r\nNUM_INIT_CONDS 2\r\nSIMULATIONS 1");
    // Asserted, because the values below mean nothing after a refusal.
    ASSERT_EQ(o.result, 1) << o.console;
    EXPECT_STREQ(o.params.FILE_NAME.c_str(), "demo");
    EXPECT_EQ(o.params.DATATYPE, 3);
    EXPECT_EQ(o.params.NUM_INIT_CONDS, 2);
    EXPECT_EQ(o.params.SIMULATIONS, 1); // the last line needs no line end
}
