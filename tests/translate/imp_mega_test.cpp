/*
 * Runs the MEGA reader on small inputs and compares the project text it writes. Lines that begin
 * with # add to the sequence of that name, block after block, and unnamed lines straight below
 * carry on the last one. Once a blank line is followed by a line without #, the rest is taken as a
 * distance matrix. The sequences come out as one haploid sample, in the order in which their names
 * first appear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/import_run.h"

namespace {

// The temporary folder is gone once this returns, so the tests work only on the text and result in
// the ImportRun.
ImportRun read_mega(const std::string& input) {
    TempDir dir;
    return run_reader(dir, imp_exp::kMega, input, &imp_exp::read_mega);
}

} // namespace

TEST(MegaReader, InterleavedBlocksIdenticalSitesAndMatrix) {
    // A dot repeats what the first sequence has at that site: in the second block ".C" under "GG"
    // gives GC, and "T." gives TG. Blanks and the text between double quotes are left out of a
    // sequence, so the first line of "one" holds 10 sites.
    const std::string input = "#mega\n"
                              "TITLE: Small \"test\"\n"
                              "Comment line\n"
                              "\n"
                              "#one ACGTA \"not data\"CGTAA\n"
                              "#two AC.TA CG..A\n"
                              "#three ..... .....\n"
                              "\n"
                              "#one GG\n"
                              "#two .C\n"
                              "#three T.\n"
                              "\n"
                              "0.100\n"
                              "0.200  0.300\n"
                              "\n";
    // The input matrix holds only what lies below the diagonal, from the second sequence on. The
    // reader adds the diagonal: a first line "0.0", then " 0.0" at the end of each line, which
    // makes three lines for three sequences.
    const std::string expected = "# A data file tranlated from #mega\n"
                                 "[Profile]\n"
                                 "\t Title= \" : Small _test_ \"\n"
                                 "#Comment line\n"
                                 "\t NbSamples=1\n"
                                 "\t GenotypicData=0\n"
                                 "\t DataType=STANDARD\n"
                                 "\t MissingData=\"?\"\n"
                                 "\t LocusSeparator=NONE\n"
                                 "\n"
                                 "[Data]\n"
                                 "\t [[Samples]]\n"
                                 "\t\t SampleName=\"Population1\"\n"
                                 "\t\t SampleSize=3\n"
                                 "\t\t SampleData={\n"
                                 "one 1 ACGTACGTAAGG\n"
                                 "two 1 ACGTACGTAAGC\n"
                                 "three 1 ACGTACGTAATG\n"
                                 "       }\n"
                                 "\n"
                                 "\t\t[[DistanceMatrix]] \n"
                                 "\t\t     MatrixName=\"Generic Distmat\"\n"
                                 "\t\t     MatrixSize=3\n"
                                 "\t\t     LabelPosition=LINE \n"
                                 "\t\t     MatrixData={ \n"
                                 "one two three \n"
                                 "0.0\n"
                                 "0.100 0.0\n"
                                 "0.200  0.300 0.0\n"
                                 "}\n";
    const ImportRun run = read_mega(input);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, expected);
}

TEST(MegaReader, EdgeCases) {
    struct Case {
        const char* what;
        std::string body; // the lines after "#mega" and the title line
        int result;
        // This runs to the end of the text, so it also shows whether a matrix or a closing comment
        // follows the sample.
        std::vector<std::string> data; // the lines after SampleData={
    };
    // Sequences are joined by name and not by their place in a block: in the first case c comes
    // before b in the second block, yet b still gets its CC. Their lengths may differ, as c ends
    // with 2 sites against 4. Only a file without any sequence is refused; a sequence or a matrix
    // that cannot be written as data becomes comment lines and the result stays 1.
    const Case cases[] = {
        {"a name first seen in a later block joins the list there",
         "#a AC\n#b AG\n\n#a TT\n#c GG\n#b CC\n",
         1,
         {"a 1 ACTT", "b 1 AGCC", "c 1 GG", "}", ""}},
        {"continuation lines extend the last named sequence",
         "#a AC\n  GT\nTT\n#b AA\n",
         1,
         {"a 1 ACGTTT", "b 1 AA", "}", ""}},
        {"two blank lines end the sequences; what follows is the matrix",
         "#a AC\n#b AG\n\n\n\n0.5\n",
         1,
         {"a 1 AC", "b 1 AG", "}", "", "[[DistanceMatrix]] ", "MatrixName=\"Generic Distmat\"",
          "MatrixSize=2", "LabelPosition=LINE ", "MatrixData={ ", "a b ", "0.0", "0.5 0.0", "}"}},
        {"no sequence line gives an empty sample, refused",
         "just text\n",
         0,
         {"}", "",
          "#The MEGA file holds no sequence: after the line #mega and the title line, each "
          "sequence stands on a line that begins with # and its name, so nothing is read"}},
        {"a sequence holding what no data line holds becomes a comment line",
         "#a A}C\n#b A=G\n#c A'G\n#d [A{]\n",
         1,
         {"# a 1 A}C", "b 1 A=G", "c 1 A'G", "d 1 [A{]", "}", ""}},
        {"matrix lines holding project syntax are not a matrix",
         "#a AC\n#b AG\n\n[ 1] 0.5\n",
         1,
         {"a 1 AC", "b 1 AG", "}", "",
          "# The lines after the sequences hold text that is not a distance matrix:", "#[ 1] 0.5"}},
        {"names keep what a data line holds", "#x=[1]'\" AC\n", 1, {"x=[1]'\" 1 AC", "}", ""}},
    };
    for (const Case& c : cases) {
        const ImportRun run = read_mega("#mega\nTITLE: t\n" + c.body);
        EXPECT_EQ(run.result, c.result) << c.what;
        EXPECT_EQ(lines_after(run.text, "SampleData={"), c.data) << c.what;
    }
}

// Two sequences are read, but "A}C" becomes a comment line, so the size must be 1 for the project
// to agree with its data. The size stands above SampleData, which the cases before do not look at.
TEST(MegaReader, SampleSizeCountsTheSequencesWrittenAsData) {
    const ImportRun run = read_mega("#mega\nTITLE: t\n#a A}C\n#b AG\n");
    EXPECT_NE(run.text.find("\t\t SampleSize=1\n"), std::string::npos);
}
