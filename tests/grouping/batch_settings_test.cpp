// The batch settings file: what each form of line sets, the refusal of a
// numeric value without a number, the six checks in their order, and files
// with CR LF line ends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "grouping/batch_settings.h"
#include "support/tempdir.h"

using namespace grouping;

namespace {

// Lines that pass every check; a case adds its own lines after them.
const std::string USABLE = "FILE_NAME demo\nDATATYPE 0\nNUM_GROUPS 2\nNUM_INIT_CONDS 1\n";

struct Outcome {
    int result;
    std::string console;
    RunParameters params;
};

Outcome readBatch(const std::string& content) {
    TempDir dir;
    const std::string path = dir.file("batch.txt");
    write_file(path, content);
    Outcome o;
    std::ostringstream console;
    o.result = readBatchSettingsFile(path.c_str(), o.params, console);
    o.console = console.str();
    return o;
}

std::string refusal(const std::string& message) {
    return "\n-----------------------------\n" + message + "\n";
}

} // namespace

TEST(BatchSettings, WhatEachLineSets) {
    struct Case {
        const char* name;
        std::string lines;
        bool (*holds)(const RunParameters&);
    };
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
             return std::string(p.FILE_NAME.c_str()) == "mySIMULATIONS_file" && p.SIMULATIONS == 0;
         }},
        {"weight 0.5", "TRANSITION_WEIGHT 0.5\nTRANSVERSION_WEIGHT 2.25\nDELETION_WEIGHT 0\n",
         [](const RunParameters& p) {
             return p.TRANSITION_WEIGHT == 0.5f && p.TRANSVERSION_WEIGHT == 2.25f &&
                    p.DELETION_WEIGHT == 0.0f;
         }},
        {"reals", "GAMMAVALUE 0.3\nMISSING_LEVEL 0.1\nSA_EXP_FACTOR 1.5\n",
         [](const RunParameters& p) {
             return p.GAMMAVALUE == 0.3f && p.MISSING_LEVEL == 0.1f && p.SA_EXP_FACTOR == 1.5f;
         }},
        {"integer with a fraction", "NUM_GROUPS 3.7\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 3; }},
        {"distance 7 for DNA", "DISTMETAMOVA 7\n",
         [](const RunParameters& p) { return p.DISTMETAMOVA == 7; }},
        {"a key twice", "NUM_GROUPS 3\nNUM_GROUPS 5\n",
         [](const RunParameters& p) { return p.NUM_GROUPS == 5; }},
        {"the other integers",
         "NO_GEO_STRUCTURE 1\nSA_NUM_STEPS 500\nSIMULATIONS 1\nNUM_INIT_CONDS 7\n",
         [](const RunParameters& p) {
             return p.NO_GEO_STRUCTURE == 1 && p.SA_NUM_STEPS == 500 && p.SIMULATIONS == 1 &&
                    p.NUM_INIT_CONDS == 7;
         }},
        {"defaults of the unset keys", "",
         [](const RunParameters& p) {
             return p.SA_NUM_STEPS == 10000 && p.SA_EXP_FACTOR == 0.91581142f &&
                    p.MISSING_LEVEL == 0.05f && p.TRANSITION_WEIGHT == 1.0f && p.SIMULATIONS == 0;
         }},
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(USABLE + c.lines);
        EXPECT_EQ(o.result, 1) << c.name << ": " << o.console;
        EXPECT_EQ(o.console, "") << c.name;
        EXPECT_TRUE(c.holds(o.params)) << c.name;
    }
}

TEST(BatchSettings, ANumericValueWithoutALeadingNumberIsRefused) {
    struct Case {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {"NUM_GROUPS=3\n", "Invalid value for NUM_GROUPS : =3 !"},
        {"NUM_GROUPS = 3\n", "Invalid value for NUM_GROUPS : =3 !"},
        {"SA_EXP_FACTOR\n", "Invalid value for SA_EXP_FACTOR :  !"},
        {"DELETION_WEIGHT x1\n", "Invalid value for DELETION_WEIGHT : x1 !"},
        {"NUM_INIT_CONDS 99999999999\n", "Invalid value for NUM_INIT_CONDS : 99999999999 !"},
        {"GAMMAVALUE 1e300\n", "Invalid value for GAMMAVALUE : 1e300 !"},
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(USABLE + c.line);
        EXPECT_EQ(o.result, 0) << c.line;
        EXPECT_EQ(o.console, refusal(c.message)) << c.line;
    }
}

TEST(BatchSettings, TheSixChecksInOrder) {
    struct Case {
        std::string content;
        const char* message;
    };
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
    };
    for (const Case& c : cases) {
        const Outcome o = readBatch(c.content);
        EXPECT_EQ(o.result, 0) << c.content;
        EXPECT_EQ(o.console, refusal(c.message)) << c.content;
    }
    // Negative counts pass these checks; the limits of the search come later.
    EXPECT_EQ(readBatch("FILE_NAME d\nNUM_GROUPS -2\nNUM_INIT_CONDS -1\n").result, 1);
}

TEST(BatchSettings, AFileThatCannotBeOpenedGivesNoFileName) {
    RunParameters params;
    std::ostringstream console;
    EXPECT_EQ(readBatchSettingsFile("/nonexistent/batch.txt", params, console), 0);
    EXPECT_EQ(console.str(), refusal("Invalid file name !"));
}

TEST(BatchSettings, CrLfLineEnds) {
    const Outcome o = readBatch("FILE_NAME demo\r\nDATATYPE 3\r\nDISTMETAMOVA 1\r\n"
                                "NUM_GROUPS 3\r\nNUM_INIT_CONDS 2\r\nSIMULATIONS 1");
    ASSERT_EQ(o.result, 1) << o.console;
    EXPECT_STREQ(o.params.FILE_NAME.c_str(), "demo");
    EXPECT_EQ(o.params.DATATYPE, 3);
    EXPECT_EQ(o.params.NUM_INIT_CONDS, 2);
    EXPECT_EQ(o.params.SIMULATIONS, 1); // the last line needs no line end
}
