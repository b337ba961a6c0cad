/*
 * Runs the PHYLIP reader on small inputs and compares the project text it writes. The header gives
 * the number of taxa and of characters, and the lines must fill those counts exactly as a
 * sequential or an interleaved file. Data that fit neither layout, or both with different
 * sequences, are refused before any sample is written. Names take the first 10 columns, and blanks
 * inside a sequence do not count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/import_run.h"

namespace {

ImportRun read_phylip(const std::string& input) {
    TempDir dir;
    return run_reader(dir, imp_exp::kPhylip, input, &imp_exp::read_phylip);
}

// Several layouts of the same three taxa must all give these lines. The closing brace belongs to
// them because nothing follows it in the project.
const std::vector<std::string> kThreeTaxa = {"Alpha 1 ACGTACGTAA", "Beta_x 1 ACGTACGTAC",
                                             "Gamma 1 ACGTACG-A?", "}"};

} // namespace

TEST(PhylipReader, SequentialFileGivesOneHaplotypePerTaxon) {
    // With one line for each taxon, both layouts read the same sequences, so there is nothing to
    // choose between. "Beta x" holds a blank, which would split the name in a data line, and
    // becomes "Beta_x".
    const std::string input = "3 10\n"
                              "Alpha     ACGTACGTAA\n"
                              "Beta x    ACGTACGTAC\n"
                              "Gamma     ACGTACG-A?\n";
    const std::string expected = "[Profile]\n"
                                 "\t Title=\"File translated from  PHYLIP\"\n"
                                 "\t NbSamples=1\n"
                                 "\t GenotypicData=0\n"
                                 "\t MissingData=\"?\"\n"
                                 "\t DataType=STANDARD\n"
                                 "\t LocusSeparator=NONE\n"
                                 "\n"
                                 "[Data]\n"
                                 "\t [[Samples]]\n"
                                 "\t\t SampleName= \"Population1\"\n"
                                 "\t\t SampleSize= 3\n"
                                 "\t\t SampleData={\n"
                                 "Alpha 1 ACGTACGTAA\n"
                                 "Beta_x 1 ACGTACGTAC\n"
                                 "Gamma 1 ACGTACG-A?\n"
                                 "}\n";
    const ImportRun run = read_phylip(input);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, expected);
}

TEST(PhylipReader, LayoutsAndHeaders) {
    struct Case {
        const char* what;
        std::string input;
        int result;
        std::vector<std::string> data; // the lines after SampleData={
    };
    // The counts tell the layouts apart. Read as sequential, the first case would give Alpha 5
    // characters and then 10 more from the line "Beta x    ACGT A", 15 where the header says 10,
    // so only the interleaved reading fits. The single taxon Delta fits both ways, 6 + 6 = 12, and
    // is accepted because both give the same sequence. A name of blanks alone becomes "_", so that
    // the line still begins with a token.
    const Case cases[] = {
        {"interleaved, blocks separated by blank lines, blanks inside sequences",
         "   3   10  I\n"
         "Alpha     ACGTA\n"
         "Beta x    ACGT A\n"
         "Gamma     ACGTA\n"
         "\n"
         "CGTAA\n"
         "  CG TAC\n"
         "CG-A?\n",
         1, kThreeTaxa},
        {"sequential, each sequence wrapped over lines",
         "3\t10\n"
         "Alpha     ACGTACG\n"
         "TAA\n"
         "Beta x    ACG\n"
         "TACG\n"
         "TAC\n"
         "\n"
         "Gamma     ACGTA CG-A?\n",
         1, kThreeTaxa},
        {"blank lines after the header carry nothing",
         "\n  1 4\n\n   \nDelta     AC GT\n\n",
         1,
         {"Delta 1 ACGT", "}"}},
        {"interleaved as written with its names padded in every block",
         "1 12\n"
         "Delta     ACGTAC\n"
         "          GTACGT\n",
         1,
         {"Delta 1 ACGTACGTACGT", "}"}},
        {"a name of blanks and what a data line holds becomes one token",
         "2 4\n"
         "[a] b=c#} ACGT\n"
         "          ACGA\n",
         1,
         {"[a]_b=c__ 1 ACGT", "_ 1 ACGA", "}"}},
    };
    for (const Case& c : cases) {
        const ImportRun run = read_phylip(c.input);
        EXPECT_EQ(run.result, c.result) << c.what;
        EXPECT_EQ(lines_after(run.text, "SampleData={"), c.data) << c.what;
    }
}

TEST(PhylipReader, DataThatFitNoLayoutAreRefused) {
    const std::string no_layout =
        "#The PHYLIP data fit neither the sequential nor the interleaved layout";
    const std::string no_header = "#The first line of a PHYLIP file gives the number of taxa";
    struct Case {
        const char* what;
        std::string input;
        // Refers to one of the two strings above, which are declared first and so outlive the
        // table.
        const std::string& said;
    };
    // One character too few or too many is enough to refuse the whole file. With short names, "A
    // ACGT" lies wholly inside the 10 columns of the name and leaves no sequence, so the counts
    // cannot be met.
    const Case cases[] = {
        {"a taxon one character short", "2 4\nA         ACGT\nB         ACG\n", no_layout},
        {"a taxon one character long", "2 4\nA         ACGT\nB         ACGTA\n", no_layout},
        {"fewer taxa than the header says", "3 4\nA         ACGT\nB         ACGT\n", no_layout},
        {"lines left after the last taxon", "1 4\nA         ACGT\nB         ACGT\nC\n", no_layout},
        // Names padded to fewer than 10 characters (R's ape::write.dna).
        {"names of fewer than 10 characters", "2 4\nA ACGT\nB ACGA\n", no_layout},
        {"a header with one field", "2\nA         ACGT\nB         ACGT\n", no_header},
        {"an empty file", "", no_header},
    };
    for (const Case& c : cases) {
        const ImportRun run = read_phylip(c.input);
        EXPECT_EQ(run.result, 0) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this asks that
        // the text begin with the reason.
        EXPECT_EQ(run.text.rfind(c.said, 0), 0u) << c.what << "\n" << run.text;
        // The layout is settled before anything is written, so a refused file leaves no
        // half-written sample, unlike the GenePop and MEGA readers, which add their reason after
        // one.
        EXPECT_EQ(run.text.find("[Data]"), std::string::npos) << c.what;
    }
}

TEST(PhylipReader, DataThatFitBothLayoutsDifferentlyAreRefused) {
    // Sequential: a = X + 11 C, b = Y + 11 D. Interleaved: a = X + "bbbbbbbbbbY",
    // and a taxon named CCCCCCCCCC. Both give every taxon 12 characters.
    const ImportRun run = read_phylip("2 12\n"
                                      "a         X\n"
                                      "CCCCCCCCCCC\n"
                                      "bbbbbbbbbbY\n"
                                      "DDDDDDDDDDD\n");
    // Both readings meet the header's 2 taxa and 12 characters, so the counts cannot decide, and a
    // guess could give wrong sequences without a sign.
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.text.rfind("#The PHYLIP data fit both", 0), 0u);
}

TEST(PhylipReader, SequenceThatNoDataLineHoldsBecomesACommentLine) {
    // Quotes, "=" and brackets are alleles; "#" and "}" no data line holds.
    const ImportRun run = read_phylip("3 4\n"
                                      "A         AC}T\n"
                                      "B         [=\"'\n"
                                      "C         A#GT\n");
    EXPECT_EQ(run.result, 1);
    // The header announces 3 taxa, but only B is written as data. The other two stay in their
    // places as comment lines, and the result is still 1.
    EXPECT_NE(run.text.find("\t\t SampleSize= 1\n"), std::string::npos);
    const std::vector<std::string> expected = {"# A 1 AC}T", "B 1 [=\"'", "# C 1 A#GT", "}"};
    EXPECT_EQ(lines_after(run.text, "SampleData={"), expected);
}

// The whole sequence stands on one line, after a name padded to its 10 columns. Comparing the full
// text would show a cut at any length below 25,000.
TEST(PhylipReader, LongSequencesAreReadWhole) {
    const std::string sequence(25000, 'A');
    const ImportRun run = read_phylip("1 25000\nlong      " + sequence + "\n");
    EXPECT_EQ(run.result, 1);
    const std::vector<std::string> expected = {"long 1 " + sequence, "}"};
    EXPECT_EQ(lines_after(run.text, "SampleData={"), expected);
}
