// The console prompts: their texts in order for each data type, the answers
// they set, yes only for an answer of exactly 1, and integer answers that
// are whole numbers or refused.
#include <gtest/gtest.h>

#include <string>

#include "grouping/console_prompts.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

// The prompts are kept as whole texts and joined in the order they are asked. Tests compare the
// result for equality, so the blanks at the ends count.
const std::string FILE_PROMPT = "\n\nEnter name of input file: ";
const std::string TYPE_PROMPT =
    "\n\nEnter data type (0: DNA, 1: FREQ, 2: MICROSAT, 3: RFLP, 4: STANDARD):  ";
const std::string DNA_DISTANCES =
    "\n\nEnter type of molecular distance \n0: Pairwise difference \n1: Jukes and Cantor "
    "\n2: Kimura 2P \n3: Percentage difference \n4: Tajima and Nei \n5: Tamura"
    "\n6: Tamura and Nei \n";
const std::string GAMMA_QUESTION =
    "\n\nGamma a value is set to 0.0. Do you want to change this value (0/1) ? ";
// The numbers shown are the defaults of the parameters; a changed default changes this text.
const std::string DNA_SETTINGS =
    "\n\nThe following settings have been specified for DNA sequences "
    "\nAllowed missing level per site = 0.05\nTransition weight = 1\nTransversion weight = 1"
    "\nDeletion weight = 1\n\nDo you want to change these values (0/1) ? ";
// The console stream holds what the driver writes, not what is typed, so prompts that share a line
// with their answer on a real screen follow one another directly.
const std::string DNA_SETTINGS_ANSWERS =
    "\nEnter allowed missing level per site: \nEnter transition weight: "
    "\nEnter transversion weight: \nEnter deletion weight: ";
// Asked for each data type in these tests, after the questions that depend on the type.
const std::string SEARCH_PROMPTS =
    "\n\nEnter number of groups to identify by TARSEL:  "
    "\n\nEnter number of initial configuration of groups to try:  "
    "\n\nAlso identify best genetic structure without geographical constraint (0/1) ? ";
// 0.915811421 is the default 0.91581142f printed with nine significant digits, enough to tell a
// float from its neighbours.
const std::string SA_SETTINGS =
    "\n\nThe following settings have been specified for the simulated annealing processes "
    "\nNumber of steps in each process = 10000\nA constant = 0.915811421"
    "\n\nDo you want to change these values (0/1) ? ";
const std::string SA_ANSWERS = "\nEnter number of steps in each process: \nEnter A constant: ";

} // namespace

// Takes the longest path. The answers in order: name demo, type 0, distance 2, yes and 0.5 for
// Gamma, yes and 0.1, 0.5, 2, 1.5 for the DNA settings, 3 groups, 4 configurations, 1 for the
// unconstrained search, then yes with 500 and 0.8 for the annealing.
TEST(ConsolePrompts, DnaWithEveryChange) {
    MemoryStreams s("demo\n0\n2\n1\n0.5\n1\n0.1\n0.5\n2\n1.5\n3\n4\n1\n1\n500\n0.8\n");
    RunParameters p;
    // The return value is the text of a refusal; an empty one means that all the answers were
    // taken.
    EXPECT_STREQ(askParametersAtConsole(s.io, p).c_str(), "");
    EXPECT_EQ(s.console.str(), FILE_PROMPT + TYPE_PROMPT + DNA_DISTANCES + GAMMA_QUESTION +
                                   "\nEnter Gamma a value: " + DNA_SETTINGS + DNA_SETTINGS_ANSWERS +
                                   SEARCH_PROMPTS + SA_SETTINGS + SA_ANSWERS);
    EXPECT_STREQ(p.FILE_NAME.c_str(), "demo");
    EXPECT_EQ(p.DATATYPE, 0);
    EXPECT_EQ(p.DISTMETAMOVA, 2);
    EXPECT_EQ(p.GAMMAVALUE, 0.5f);
    EXPECT_EQ(p.MISSING_LEVEL, 0.1f);
    EXPECT_EQ(p.TRANSITION_WEIGHT, 0.5f); // a fraction, as typed
    EXPECT_EQ(p.TRANSVERSION_WEIGHT, 2.0f);
    EXPECT_EQ(p.DELETION_WEIGHT, 1.5f);
    EXPECT_EQ(p.NUM_GROUPS, 3);
    EXPECT_EQ(p.NUM_INIT_CONDS, 4);
    EXPECT_EQ(p.NO_GEO_STRUCTURE, 1);
    EXPECT_EQ(p.SA_NUM_STEPS, 500);
    EXPECT_EQ(p.SA_EXP_FACTOR, 0.8f);
    // No prompt asks for SIMULATIONS, so it keeps its default.
    EXPECT_EQ(p.SIMULATIONS, 0);
}

TEST(ConsolePrompts, RflpKeepsTheDefaultsWhenTheAnswerIsNotExactlyOne) {
    // "demo 3" on one line answers two questions: answers are split at blanks as well as at line
    // ends, so 3 becomes the data type. The final 2 answers the annealing question and counts as
    // no.
    MemoryStreams s("demo 3\n1\n3\n4\n0\n2\n");
    RunParameters p;
    EXPECT_STREQ(askParametersAtConsole(s.io, p).c_str(), "");
    EXPECT_EQ(s.console.str(),
              FILE_PROMPT + TYPE_PROMPT +
                  "\n\nEnter type of molecular distance \n0: Number of pairwise difference "
                  "\n1: Proportion of difference \n" +
                  SEARCH_PROMPTS + SA_SETTINGS);
    EXPECT_EQ(p.DATATYPE, 3);
    EXPECT_EQ(p.DISTMETAMOVA, 1);
    EXPECT_EQ(p.SA_NUM_STEPS, 10000);
    EXPECT_EQ(p.SA_EXP_FACTOR, 0.91581142f);
}

// The distance list depends on the data type, and two types have none.
TEST(ConsolePrompts, MicrosatAndTheTypesWithoutADistancePrompt) {
    MemoryStreams micro("demo\n2\n1\n3\n4\n0\n0\n");
    RunParameters p;
    EXPECT_STREQ(askParametersAtConsole(micro.io, p).c_str(), "");
    EXPECT_EQ(micro.console.str(),
              FILE_PROMPT + TYPE_PROMPT +
                  "\n\nEnter type of molecular distance \n0: Number of different alleles "
                  "(FST-like) \n1: Sum of squared differences (RST-like) \n" +
                  SEARCH_PROMPTS + SA_SETTINGS);
    EXPECT_EQ(p.DISTMETAMOVA, 1);

    // Without a distance prompt the answer after the type goes straight to the number of groups. A
    // distance question asked by mistake would take the 3, so DISTMETAMOVA would no longer be 0.
    for (const char* type : {"1", "4"}) {
        MemoryStreams s(std::string("demo\n") + type + "\n3\n4\n0\n0\n");
        RunParameters q;
        EXPECT_STREQ(askParametersAtConsole(s.io, q).c_str(), "");
        EXPECT_EQ(s.console.str(), FILE_PROMPT + TYPE_PROMPT + SEARCH_PROMPTS + SA_SETTINGS)
            << "data type " << type;
        EXPECT_EQ(q.DISTMETAMOVA, 0);
        EXPECT_EQ(q.NUM_GROUPS, 3);
    }
}

TEST(ConsolePrompts, DnaWithoutChanges) {
    // 11 answers the question about the DNA settings. It starts with a 1 but is not exactly 1, so
    // the defaults stay and the next answer, 3, is the number of groups.
    MemoryStreams s("demo\n0\n6\n0\n11\n3\n2\n0\n0\n");
    RunParameters p;
    EXPECT_STREQ(askParametersAtConsole(s.io, p).c_str(), "");
    EXPECT_EQ(s.console.str(), FILE_PROMPT + TYPE_PROMPT + DNA_DISTANCES + GAMMA_QUESTION +
                                   DNA_SETTINGS + SEARCH_PROMPTS + SA_SETTINGS);
    EXPECT_EQ(p.DISTMETAMOVA, 6);
    EXPECT_EQ(p.GAMMAVALUE, 0.0f);
    EXPECT_EQ(p.MISSING_LEVEL, 0.05f);
    EXPECT_EQ(p.NUM_GROUPS, 3);
    EXPECT_EQ(p.NUM_INIT_CONDS, 2);
}

TEST(ConsolePrompts, AnIntegerAnswerIsAWholeNumber) {
    // The first answer that is no whole number ends the questions with its
    // refusal; the questions after it are not asked.
    struct Case {
        const char* answers;
        const char* refusal;
        // Shows where the questions stopped: a further prompt after the refused answer would stand
        // at the end of the console instead.
        std::string last_prompt; // the console ends with it
    };
    // The answers before the bad one lead up to its question: "2, 1, 3, 1, 0, 1" chooses
    // microsatellites, distance 1, 3 groups, 1 configuration, no unconstrained search and a change
    // of the annealing, so 1e5 meets the number of steps. A yes/no question about changing values
    // sets no parameter, hence "Invalid answer" without a name. When the input runs out, the value
    // shown is empty.
    const Case cases[] = {
        {"demo\n2.5\n", "Invalid value for DATATYPE : 2.5 !", TYPE_PROMPT},
        {"demo\n2\n1\n6.9\n", "Invalid value for NUM_GROUPS : 6.9 !",
         "\n\nEnter number of groups to identify by TARSEL:  "},
        {"demo\n2\n1\n3\n1e9\n", "Invalid value for NUM_INIT_CONDS : 1e9 !",
         "\n\nEnter number of initial configuration of groups to try:  "},
        {"demo\n2\n1\n3\n1\n0\n1\n1e5\n", "Invalid value for SA_NUM_STEPS : 1e5 !",
         "\nEnter number of steps in each process: "},
        {"demo\n2\n1\n3\n1\n1e400\n", "Invalid value for NO_GEO_STRUCTURE : 1e400 !", "(0/1) ? "},
        {"demo\n0\n1\n1.0\n", "Invalid answer : 1.0 !", GAMMA_QUESTION},
        {"demo\n2\n1\n3\n", "Invalid value for NUM_INIT_CONDS :  !",
         "\n\nEnter number of initial configuration of groups to try:  "}, // no answer left
    };
    for (const Case& c : cases) {
        MemoryStreams s(c.answers);
        RunParameters p;
        EXPECT_STREQ(askParametersAtConsole(s.io, p).c_str(), c.refusal) << c.answers;
        const std::string shown = s.console.str();
        // Without this guard a shorter console would make the unsigned subtraction below wrap
        // round, and substr would throw instead of reporting the row.
        ASSERT_GE(shown.size(), c.last_prompt.size()) << c.answers;
        EXPECT_EQ(shown.substr(shown.size() - c.last_prompt.size()), c.last_prompt) << c.answers;
    }
    // Signs and leading zeros are whole numbers all the same.
    MemoryStreams s("demo\n+2\n01\n-3\n2\n0\n0\n");
    RunParameters p;
    EXPECT_STREQ(askParametersAtConsole(s.io, p).c_str(), "");
    EXPECT_EQ(p.DATATYPE, 2);
    EXPECT_EQ(p.DISTMETAMOVA, 1);
    // The prompts check the form of the number, not its range: a negative K is passed on, as from
    // the batch file.
    EXPECT_EQ(p.NUM_GROUPS, -3);
    EXPECT_EQ(p.NUM_INIT_CONDS, 2);
}
