// Reading back the distance-sum files of the first-pass engine: the engine's
// order of populations mapped to the driver's, the ranges of the values, and
// the refusal of every file that cannot be trusted, named with its fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grouping/distance_sums.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

// The driver's order, which gives the indexes 0, 1 and 2. The quotes are part of the names and
// must match those in the gene-copy file.
const std::vector<std::string> NAMES = {"\"A\"", "\"B\"", "\"C\""};

// The four files of three populations, written by the engine in the order
// C, A, B. Population sums: within A 2, B 3, C 1; between A and B 12, A and
// C 21, B and C 31.
struct SumsFiles {
    // The order of these lines defines the engine's order, and the three other files carry no
    // names: their values can be placed only through this one.
    std::string copies = "\"C\"\t6\n\"A\"\t4\n\"B\"\t20\n";
    std::string ssdwp = "1\n2\n3\n";
    std::string ssdwi = "1.5\n";
    // The lower triangle with its diagonal, by rows in the order C, A, B. Row 2 is A with C (21)
    // and A itself (2); row 3 is B with C (31), B with A (12) and B itself (3).
    std::string ssdp = "1\n21 2\n31 12 3\n";

    // Uses the fixed names under which the reader looks for its files, so a test can change one
    // member first and write the set afterwards.
    void write(const ScratchFolder& folder) const {
        folder.write(GENE_COPIES_FILE, copies);
        folder.write(SSDWP_FILE, ssdwp);
        folder.write(SSDWI_FILE, ssdwi);
        folder.write(SSDP_FILE, ssdp);
    }
};

struct Reading {
    int result;
    std::string console;
};

// Sizes the AMOVA for the populations before reading, then runs the reader. The console text is
// all that the fixture has gathered so far, so a test that compares it needs a new fixture for
// each reading.
Reading readFiles(FrontierFixture& f, int individual_level = 0) {
    f.frontier.amova().set_dimensions(f.populations.size(), 2);
    const int result = readDistanceSumFiles(f.frontier, individual_level);
    return {result, f.streams.console.str()};
}

} // namespace

// No value sits at the same place in both orders, so a reader that skipped the mapping would fail
// for each population.
TEST(DistanceSums, TheEngineOrderLandsInTheDriversCells) {
    ScratchFolder folder;
    SumsFiles().write(folder);
    FrontierFixture f(NAMES);
    // Level 1 makes the reader take the within-individual file too, which the last check needs.
    const Reading r = readFiles(f, 1);
    ASSERT_EQ(r.result, 1) << r.console;
    EXPECT_EQ(r.console, "");
    // In the driver's order A, B, C, while the files list C first: 6, 4, 20 becomes 4, 20, 6.
    const int copies[] = {4, 20, 6};
    const double within[] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.populations[i].gene_copies(), copies[i]) << i;
        EXPECT_EQ(f.populations[i].ssdwp(), within[i]) << i;
    }
    const TriMat& ssdp = f.frontier.amova().ssdp();
    EXPECT_EQ(ssdp(0, 0), 2.0f);
    EXPECT_EQ(ssdp(1, 1), 3.0f);
    EXPECT_EQ(ssdp(2, 2), 1.0f);
    // The cells are asked for with the smaller index first here and in (1, 2), and with the larger
    // first in (2, 0): the matrix gives the same value either way round.
    EXPECT_EQ(ssdp(0, 1), 12.0f);
    EXPECT_EQ(ssdp(2, 0), 21.0f);
    EXPECT_EQ(ssdp(1, 2), 31.0f);
    EXPECT_EQ(f.frontier.amova().ssdwi(), 1.5);
}

// Varies the values of C alone, the first population in the engine's files and the last in the
// driver's.
TEST(DistanceSums, LimitsOfTheValues) {
    struct Case {
        const char* name;
        std::string copies_of_c; // gene copies of C
        std::string ssdwp_of_c;  // its within-population sum
        int result;
        // Empty for accepted rows. An empty text is found in any string, so the search in the loop
        // needs no branch for them.
        const char* fault; // in the refusal, when refused
    };
    // 32766 copies is the largest count accepted, and a sum must stay below 1e12, which is itself
    // refused. The form of a count is judged before its size: 1e400 is "not a whole number", while
    // twenty nines are whole and exceed the limit. For a sum the sign is judged apart from the
    // limit, so -inf is negative. A single copy and a sum of 0 are accepted.
    const Case cases[] = {
        {"32766 gene copies", "32766", "1", 1, ""},
        {"32767 gene copies", "32767", "1", 0, "32767 gene copies of \"C\""},
        {"a sum just below 1e12", "6", "9.99999e+11", 1, ""},
        {"a sum of 1e12", "6", "1e+12", 0, "value 1e+12 is not below the limit"},
        {"an overflowing sum", "6", "1e999", 0, "value 1e999 is not below the limit"},
        {"1 gene copy", "1", "0", 1, ""},
        {"no gene copy", "0", "1", 0, "0 gene copies of \"C\" are fewer than 1"},
        {"negative gene copies", "-4", "1", 0, "-4 gene copies of \"C\" are fewer than 1"},
        {"gene copies beyond every integer", "99999999999999999999", "1", 0,
         "gene copies of \"C\" are more than the limit"},
        // A count is a whole number, never cut to its leading digits.
        {"gene copies with a fraction", "6.9", "1", 0,
         "gene copies of \"C\" are not a whole number: 6.9"},
        {"gene copies of 20.5", "20.5", "1", 0,
         "gene copies of \"C\" are not a whole number: 20.5"},
        {"gene copies in exponent form", "1e400", "1", 0,
         "gene copies of \"C\" are not a whole number: 1e400"},
        {"gene copies with a sign", "+6", "1", 1, ""},
        {"a sum of 0", "6", "0", 1, ""},
        {"a negative sum", "6", "-0.5", 0, "value -0.5 is negative"},
        {"a sum of -inf", "6", "-inf", 0, "value -inf is negative"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        SumsFiles files;
        files.copies = "\"C\"\t" + c.copies_of_c + "\n\"A\"\t4\n\"B\"\t20\n";
        // Three values on one line, where the engine's own form has one to a line: the reader
        // splits at any white space.
        files.ssdwp = c.ssdwp_of_c + " 2 3\n";
        files.write(folder);
        FrontierFixture f(NAMES);
        const Reading r = readFiles(f);
        EXPECT_EQ(r.result, c.result) << c.name << ": " << r.console;
        EXPECT_NE(r.console.find(c.fault), std::string::npos) << c.name << ": " << r.console;
        if (c.result == 1) {
            // Index 2 is C in the driver's order. The conversion stays inside the branch because
            // std::stod throws on 1e999, a value of a refused row.
            EXPECT_EQ(f.populations[2].ssdwp(), std::stod(c.ssdwp_of_c)) << c.name;
        }
    }
}

// Each row damages one file of a good set, so the refusal must name that file and its own fault.
TEST(DistanceSums, FilesThatCannotBeTrustedAreRefusedByName) {
    struct Case {
        const char* name;
        // A file left out and an empty file are different faults: "-" writes nothing, while an
        // empty text creates a file that holds 0 values.
        std::string copies, ssdwp, ssdwi, ssdp; // "-" leaves the file out
        const char* refusal;
    };
    const SumsFiles good;
    // Names are compared with their case, so "a" does not match "A". When "A" stands on two lines
    // the count of lines is still right, and the fault shows as "B" having none. A matrix of three
    // populations needs 3 + 2 + 1 = 6 values, so the one without its last value holds 5. "2x" is
    // refused whole, not read as 2.
    const Case cases[] = {
        {"no gene-copy file", "-", good.ssdwp, good.ssdwi, good.ssdp,
         "Distance sum file nbgenecopies_forTARSEL.txt : cannot be opened"},
        {"a short gene-copy file", "\"C\"\t6\n\"A\"\t4\n", good.ssdwp, good.ssdwi, good.ssdp,
         "Distance sum file nbgenecopies_forTARSEL.txt : holds 2 lines for 3 populations"},
        {"gene copies not a number", "\"C\"\t6\n\"A\"\tmany\n\"B\"\t2\n", good.ssdwp, good.ssdwi,
         good.ssdp,
         "Distance sum file nbgenecopies_forTARSEL.txt : gene copies of \"A\" are not a number: "
         "many"},
        {"a name matching no population", "\"C\"\t6\n\"a\"\t4\n\"B\"\t2\n", good.ssdwp, good.ssdwi,
         good.ssdp,
         "Distance sum file nbgenecopies_forTARSEL.txt : population \"a\" matches no population of "
         "the "
         "geographic file"},
        {"a population no line names", "\"C\"\t6\n\"A\"\t4\n\"A\"\t2\n", good.ssdwp, good.ssdwi,
         good.ssdp,
         "Distance sum file nbgenecopies_forTARSEL.txt : no line names the population \"B\""},
        {"no within-population file", good.copies, "-", good.ssdwi, good.ssdp,
         "Distance sum file SSDWP_forTARSEL.txt : cannot be opened"},
        {"a short within-population file", good.copies, "1 2\n", good.ssdwi, good.ssdp,
         "Distance sum file SSDWP_forTARSEL.txt : holds 2 of the 3 values expected"},
        {"a sum that is not a number", good.copies, "1 2x 3\n", good.ssdwi, good.ssdp,
         "Distance sum file SSDWP_forTARSEL.txt : value 2x is not a number"},
        {"a sum that is nan", good.copies, "1 nan 3\n", good.ssdwi, good.ssdp,
         "Distance sum file SSDWP_forTARSEL.txt : value nan is not a number"},
        {"no within-individual file", good.copies, good.ssdwp, "-", good.ssdp,
         "Distance sum file SSDWI_forTARSEL.txt : cannot be opened"},
        {"an empty within-individual file", good.copies, good.ssdwp, "", good.ssdp,
         "Distance sum file SSDWI_forTARSEL.txt : holds 0 of the 1 values expected"},
        {"no matrix file", good.copies, good.ssdwp, good.ssdwi, "-",
         "Distance sum file SSDP_forTARSEL.txt : cannot be opened"},
        {"a short matrix file", good.copies, good.ssdwp, good.ssdwi, "1\n21 2\n31 12\n",
         "Distance sum file SSDP_forTARSEL.txt : holds 5 of the 6 values expected"},
        {"a negative within-individual sum", good.copies, good.ssdwp, "-1.5\n", good.ssdp,
         "Distance sum file SSDWI_forTARSEL.txt : value -1.5 is negative: a sum of squares is "
         "not"},
        {"a negative sum between populations", good.copies, good.ssdwp, good.ssdwi,
         "1\n21 2\n31 -12 3\n",
         "Distance sum file SSDP_forTARSEL.txt : value -12 is negative: a sum of squares is not"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::pair<const char*, std::string> files[] = {{GENE_COPIES_FILE, c.copies},
                                                             {SSDWP_FILE, c.ssdwp},
                                                             {SSDWI_FILE, c.ssdwi},
                                                             {SSDP_FILE, c.ssdp}};
        for (const auto& [name, text] : files) {
            if (text != "-") {
                folder.write(name, text);
            }
        }
        FrontierFixture f(NAMES);
        // Level 1 is needed for the rows about the within-individual file, which would otherwise
        // not be read at all.
        const Reading r = readFiles(f, 1);
        EXPECT_EQ(r.result, 0) << c.name;
        // Equality with one line shows that reading stops at the first fault, and that these
        // refusals have no rule of dashes above them.
        EXPECT_EQ(r.console, std::string(c.refusal) + "\n") << c.name;
        EXPECT_EQ(f.streams.long_log.str(), r.console) << c.name;
    }
}

TEST(DistanceSums, ANameOfSeveralPopulationsIsRefused) {
    ScratchFolder folder;
    SumsFiles().write(folder);
    // Two populations of the driver share the name "C", so the engine's first line cannot be given
    // to one of them. It is refused before the line of "B", which matches none here, is reported.
    FrontierFixture f({"\"A\"", "\"C\"", "\"C\""});
    const Reading r = readFiles(f);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.console, "Distance sum file nbgenecopies_forTARSEL.txt : population \"C\" "
                         "matches 2 populations of the geographic file\n");
}

// The reader stores values as it goes and does not undo them, so a result of 0 does not mean that
// the populations are unchanged; callers must not rely on their sums after it.
TEST(DistanceSums, ValuesReadBeforeAFaultStay) {
    ScratchFolder folder;
    SumsFiles files;
    // Two good values and a fault in the third place, which is B in the engine's order.
    files.ssdwp = "1 2 x\n";
    files.write(folder);
    FrontierFixture f(NAMES);
    EXPECT_EQ(readFiles(f).result, 0);
    EXPECT_EQ(f.populations[2].ssdwp(), 1.0); // C, the engine's first
    EXPECT_EQ(f.populations[0].ssdwp(), 2.0); // A, its second
    EXPECT_EQ(f.populations[1].ssdwp(), 0.0); // B was never reached
    // The gene copies of B are there although its sum is not: that file had been read in full
    // before the sums were begun.
    EXPECT_EQ(f.populations[1].gene_copies(), 20);
}

TEST(DistanceSums, TheWithinIndividualFileIsReadOnlyWithTheIndividualLevel) {
    ScratchFolder folder;
    SumsFiles().write(folder);
    // Replaces the good file with text that would be refused if it were read, so the result of 1
    // below proves that it was left alone.
    folder.write(SSDWI_FILE, "not a number\n");
    FrontierFixture f(NAMES);
    EXPECT_EQ(readFiles(f, 0).result, 1);
    // Still 0: without the individual level nothing sets this sum.
    EXPECT_EQ(f.frontier.amova().ssdwi(), 0.0);
}
