// The limits of the search: 2 <= K <= P - 1 groups and at least one step.
#include <gtest/gtest.h>

#include <string>

#include "grouping/run_parameters.h"
#include "grouping_support.h"

using namespace grouping;

// Checks the parameter rules that are settled before a search starts. Each test fills a fresh
// RunParameters by hand, calls one function on it and compares the exact text that comes back. The
// two table tests run accepted and refused values through the same loop, so a changed bound or a
// reworded message fails with the case named.
TEST(RunParameters, DerivedFileNames) {
    RunParameters p;
    p.FILE_NAME = "data/demo";
    p.deriveFileNames();
    EXPECT_STREQ(p.geo_file_name.c_str(), "data/demo.geo");
    EXPECT_STREQ(p.project_file_name.c_str(), "data/demo.vxp");
    // Compared exactly, not within a tolerance: the f suffix keeps both sides in float, where a
    // double literal would differ after rounding.
    EXPECT_EQ(p.SA_EXP_FACTOR, 0.91581142f);
}

TEST(RunParameters, SearchLimits) {
    struct Case {
        int groups, populations, steps;
        const char* refusal; // null: accepted
    };
    // The rows sit on both sides of each limit: with 3 populations, 2 groups pass (2 <= 3 - 1) and
    // 3 are refused. Each refused row breaks only one limit, so its message is unambiguous.
    const Case cases[] = {
        {2, 3, 1, nullptr},
        {3, 4, 10000, nullptr},
        {3, 3, 10000, "Invalid number of groups : 3 for 3 populations !"},
        {2, 2, 10000, "Invalid number of groups : 2 for 2 populations !"},
        {1, 5, 10000, "Invalid number of groups : 1 for 5 populations !"},
        {-2, 5, 10000, "Invalid number of groups : -2 for 5 populations !"},
        {2, 0, 10000, "Invalid number of groups : 2 for 0 populations !"},
        {2, 5, 0, "Invalid number of steps in each process : 0 !"},
        {2, 5, -3, "Invalid number of steps in each process : -3 !"},
    };
    for (const Case& c : cases) {
        RunParameters p;
        p.NUM_GROUPS = c.groups;
        p.SA_NUM_STEPS = c.steps;
        // New streams for each case, or the text of an earlier refusal would still be in the
        // comparison.
        MemoryStreams s;
        const int ok = checkSearchLimits(p, c.populations, s.io);
        EXPECT_EQ(ok, c.refusal == nullptr ? 1 : 0) << c.groups << " " << c.populations;
        // An accepted case must print nothing. The null refusal is tested first because a
        // std::string must not be built from a null pointer.
        const std::string shown = c.refusal == nullptr ? ""
                                                       : "\n-----------------------------\n" +
                                                             std::string(c.refusal) + "\n";
        EXPECT_EQ(s.console.str(), shown);
        EXPECT_EQ(s.long_log.str(), shown);
    }
}

TEST(RunParameters, MolecularDistancesOfEachDataType) {
    // DNA takes the seven distances that the prompts list and 7, which the
    // engine takes as pairwise differences; MICROSAT and RFLP take 0 or 1;
    // FREQ and STANDARD, offered only at the console, keep distance 0.
    struct Case {
        ParameterSource source;
        int type;
        int distance;
        bool accepted;
    };
    const ParameterSource batch = ParameterSource::BatchFile;
    const ParameterSource console = ParameterSource::ConsolePrompts;
    // For DNA 7 passes and 8 does not, while RFLP already refuses 7, so the bound depends on the
    // type.
    const Case cases[] = {
        {batch, DATATYPE_DNA, 0, true},      {batch, DATATYPE_DNA, 7, true},
        {batch, DATATYPE_DNA, 8, false},     {batch, DATATYPE_DNA, -1, false},
        {console, DATATYPE_DNA, 7, true},    {console, DATATYPE_DNA, 8, false},
        {batch, DATATYPE_MICROSAT, 1, true}, {batch, DATATYPE_MICROSAT, 2, false},
        {batch, DATATYPE_RFLP, 1, true},     {batch, DATATYPE_RFLP, 7, false},
        {console, DATATYPE_RFLP, 2, false},  {console, DATATYPE_FREQ, 0, true},
        {console, DATATYPE_FREQ, 1, false},  {console, DATATYPE_STANDARD, 7, false},
    };
    for (const Case& c : cases) {
        RunParameters p;
        p.FILE_NAME = "demo";
        p.DATATYPE = c.type;
        p.DISTMETAMOVA = c.distance;
        // These values stay the same in every case, leaving type, distance and source to decide
        // the result.
        p.NUM_GROUPS = 2;
        p.NUM_INIT_CONDS = 1;
        EXPECT_STREQ(parameterRefusal(p, c.source).c_str(),
                     c.accepted ? "" : "Invalid choice of molecular distance !")
            << "type " << c.type << " distance " << c.distance;
    }
}
