/*
 * Runs the GenePop reader on small inputs and compares the project text it writes. A line whose
 * first word is POP, without a comma, opens a sample; a line with a comma starts an individual,
 * and lines without one carry on its genotypes. Genotypic data give two lines per individual, one
 * for each allele, and haploid data one line. A refusal may come after samples have been written,
 * so the tests look at the result as well as at the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/import_run.h"

namespace {

// Pads on the left to the 35 columns in which the reader right-aligns an individual's label. The
// text may hold at most 35 characters: beyond that the unsigned subtraction wraps round to a huge
// count and the string constructor throws.
std::string label(const std::string& text) {
    return std::string(35 - text.size(), ' ') + text;
}

// read_gen_pop() takes no argument, so the choice between diploid (1) and haploid (0) reaches the
// translator through the lambda. The folder lasts only until the return; the result carries the
// text on its own.
ImportRun read_genepop(const std::string& input, int genotypic) {
    TempDir dir;
    return run_reader(dir, imp_exp::kGenepop, input, &imp_exp::read_gen_pop,
                      [genotypic](imp_exp& t) { t.set_genotypic_data(genotypic); });
}

} // namespace

TEST(GenepopReader, DiploidFileGivesProfileLocusCommentsAndSamples) {
    // The blank first line is passed over before the title. The blank line inside ind2 does not
    // end it, so " 0304" becomes its third locus. "Popeye" begins like a separator but has a
    // comma, so it is an individual.
    const std::string input = "\n"
                              "Microsat test \"data\"  \n"
                              "Loc1, Loc2\n"
                              "Loc3\n"
                              "Pop\n"
                              "ind 1, 0102 0303 0000\n"
                              "ind2 ,0101 0202\n"
                              "\n"
                              " 0304\n"
                              "pop two\n"
                              "Popeye, 0101 0101 0101\n"
                              "POP\n"
                              "a,000100 001002 0203\n";
    // Each code is split in half: 0102 puts 1 on the first line and 2 on the second, and 000100
    // gives "?" and 100, as 0 stands for missing data. Leading zeros go. The number after a name
    // starts again at 1 in each sample here, unlike in haploid data.
    const std::string expected =
        "[Profile]\n"
        "\n"
        "\t Title=\"Microsat test _data_\"\n"
        "\t NbSamples=3\n"
        "\t GenotypicData=1\n"
        "\t GameticPhase=0\n"
        "\t DataType=STANDARD\n"
        "\t LocusSeparator=WHITESPACE\n"
        "\t MissingData=\"?\"\n"
        "# The names of the loci taken from the GenePop file are listed below as comments\n"
        "# Loc1, Loc2\n"
        "# Loc3\n"
        "\n"
        "\n"
        "[Data]\n"
        "\t [[Samples]]\n"
        "\t\t SampleName= \"Population1\"\n"
        "\t\t SampleSize=100  #Wrong on purpose,  but it does not matter here \n"
        "\t\t SampleData={\n" +
        label("ind_1_1   1  ") + "1 3 ? \n" + label(" ") + "2 3 ? \n" + label("ind2_2   1  ") +
        "1 2 3 \n" + label(" ") + "1 2 4 \n" +
        "     }\n"
        "\n"
        "\t\t SampleName= \"Population2\"\n"
        "\t\t SampleSize=100  #Wrong on purpose, but it does not matter here\n"
        "\t\t SampleData={\n" +
        label("Popeye_1   1  ") + "1 1 1 \n" + label(" ") + "1 1 1 \n" +
        "     }\n"
        "\n"
        "\t\t SampleName= \"Population3\"\n"
        "\t\t SampleSize=100  #Wrong on purpose, but it does not matter here\n"
        "\t\t SampleData={\n" +
        label("a_1   1  ") + "? 1 2 \n" + label(" ") + "100 2 3 \n" +
        "     }\n"
        "\n";
    const ImportRun run = read_genepop(input, 1);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, expected);
}

TEST(GenepopReader, EdgeCases) {
    struct Case {
        const char* what;
        std::string body; // the lines after the title and the locus line
        int genotypic;
        int result;
        // Counts the separator lines, even those whose sample is then refused for being empty.
        std::string nb_samples;
        std::vector<std::string> data; // the lines after [[Samples]], left blanks cut
    };
    const std::string head1 = "SampleName= \"Population1\"";
    // The first sample's size line differs from the later ones in its blanks, two after the comma
    // and one at the end, and the comparison is exact.
    const std::string size1 = "SampleSize=100  #Wrong on purpose,  but it does not matter here ";
    const std::string head2 = "SampleName= \"Population2\"";
    const std::string size2 = "SampleSize=100  #Wrong on purpose, but it does not matter here";
    const std::string open = "SampleData={";
    const std::string close = "}";
    // Haploid data keep the first half of a code: 0304 gives 3 and 005006 gives 5, while 01 and
    // 002 are taken whole. A code of a length that the mode does not take gives "?", after a
    // comment line that quotes it; in diploid data 01 is such a code and fills both lines. An
    // individual turned into comment lines still uses up its number, so the next one is i2_2. A
    // refusal's reason follows the data already written, as the last line.
    const Case cases[] = {
        {"no separator line",
         "i1, 0101\n",
         1,
         0,
         "0",
         {head1, size1, open, close, "",
          "#No line of the GENEPOP file is a sample separator (a line whose first word is POP, "
          "without a comma): a GENEPOP file holds a title line, the locus names, then each "
          "sample after a line POP, so no sample is read"}},
        {"haploid tokens of 2 to 6 characters, a rejected token gives ?",
         "pop\ni1, 01 002 0304 005006 12345\n",
         0,
         1,
         "1",
         {head1, size1, open, "# error in definition of allele 12345", "i1_1   1  1 2 3 5 ? ",
          close, ""}},
        {"diploid 2-character token is rejected",
         "pop\ni1, 01 0102\n",
         1,
         1,
         "1",
         {head1, size1, open, "# error in definition of allele 01", "i1_1   1  ? 1 ", "? 2 ", close,
          ""}},
        {"a name holding pop is an individual, a separator holds no comma",
         "pop\nPopulation A, 0101\nPOP, 0202\npOp 7 (second)\nx, 0303\n",
         0,
         1,
         "2",
         {head1, size1, open, "Population_A_1   1  1 ", "POP_2   1  2 ", close, "", head2, size2,
          open, "x_3   1  3 ", close, ""}},
        // Haploid individuals are haplotypes, whose names the project shares
        // between samples: they are numbered through the file, so that labels
        // that each sample repeats, or leaves blank, stay apart.
        {"haploid samples that number their individuals alike or leave them blank",
         "pop\nind1, 01\n, 02\npop\nind1, 02\n, 01\n",
         0,
         1,
         "2",
         {head1, size1, open, "ind1_1   1  1 ", "__2   1  2 ", close, "", head2, size2, open,
          "ind1_3   1  2 ", "__4   1  1 ", close, ""}},

        // A run refuses a sample without data: the refusal names it.
        {"two separator lines in a row give an empty sample, refused",
         "Pop\nPop\ni1, 0101\n",
         0,
         0,
         "2",
         {head1, size1, open, close, "", head2, size2, open, "i1_1   1  1 ", close, "",
          "#The sample 1 of the GENEPOP file (Population1, after the POP line on line 3) holds no "
          "individual, and a run refuses a sample without data"}},
        {"missing genotypes",
         "pop\ni1, 0000 000000\ni2, 0101 0000\n",
         1,
         1,
         "1",
         {head1, size1, open, "i1_1   1  ? ? ", "? ? ", "i2_2   1  1 ? ", "1 ? ", close, ""}},
        {"missing genotypes, haploid",
         "pop\ni1, 0000 00\ni2, 00 01\n",
         0,
         1,
         "1",
         {head1, size1, open, "i1_1   1  ? ? ", "i2_2   1  ? 1 ", close, ""}},
        // Individuals of missing data alone, which a run leaves out: the
        // sample left without data is refused, and named.
        {"a sample of missing genotypes alone, refused",
         "pop\ni1, 0101\npop\ni1, 0000 000000\n",
         1,
         0,
         "2",
         {head1, size1, open, "i1_1   1  1 ", "1 ", close, "", head2, size2, open, "i1_1   1  ? ? ",
          "? ? ", close, "",
          "#The sample 2 of the GENEPOP file (Population2, after the POP line on line 5) holds no "
          "known allele: every allele code of its 1 individual is 0 (missing data), and a run "
          "leaves such individuals out and refuses the sample left without data"}},
        {"tabs and a trailing comma separate tokens; continuation lines",
         "pop\ni1\t,\t0101\t0202,\n0303\ni2, 0404\n",
         0,
         1,
         "1",
         {head1, size1, open, "i1_1   1  1 2 3 ", "i2_2   1  4 ", close, ""}},
        {"genotype text holding project syntax becomes comment lines",
         "pop\ni1, 0101 01}1\n0202\ni2, 0303\n",
         0,
         1,
         "1",
         {head1, size1, open, "# i1, 0101 01}1", "# 0202", "i2_2   1  3 ", close, ""}},
        {"names become one token with what a data line holds",
         "pop\n  my [ind] \"x'={#}\", 0101\n",
         0,
         1,
         "1",
         {head1, size1, open, "my_[ind]_\"x'={__\"_1   1  1 ", close, ""}},
        {"DOS line ends",
         "pop\r\ni1, 0101\r\n",
         0,
         1,
         "1",
         {head1, size1, open, "i1_1   1  1 ", close, ""}},
    };
    for (const Case& c : cases) {
        const ImportRun run = read_genepop("title\nlocus\n" + c.body, c.genotypic);
        EXPECT_EQ(run.result, c.result) << c.what;
        // This line stands above [[Samples]], where the comparison below does not look. The tab
        // and the line end keep "1" from matching a longer number.
        EXPECT_NE(run.text.find("\t NbSamples=" + c.nb_samples + "\n"), std::string::npos)
            << c.what;
        // lines_after() cuts the blanks on the left, so these cases do not see the padding of the
        // labels; the test with the whole expected text does.
        EXPECT_EQ(lines_after(run.text, "[[Samples]]"), c.data) << c.what;
    }
}

TEST(GenepopReader, LongLinesAndManyLociAreReadWhole) {
    const int nb_loci = 12000;
    // A name of 501 characters is far past the 35 columns of a label, so it is written without
    // padding and whole.
    std::string line = "i" + std::string(500, 'n') + ",";
    std::string codes;
    for (int k = 0; k < nb_loci; ++k) {
        // The first allele runs from 1 to 9 and is never 0, so no genotype is missing. At k = 0
        // the code is 0107: 1 goes to the first line and 7 to the second.
        line += " 0" + std::to_string(k % 9 + 1) + "07";
        codes += std::to_string(k % 9 + 1) + " ";
    }
    const ImportRun run = read_genepop("t\nl\npop\n" + line + "\n", 1);
    EXPECT_EQ(run.result, 1);
    const std::vector<std::string> data = lines_after(run.text, "SampleData={");
    // Stops the test here if either line is absent, before data[0] and data[1] are read.
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ(data[0], "i" + std::string(500, 'n') + "_1   1  " + codes);
    // The second line has no name, only "7 " for each locus: two characters times 12,000 loci,
    // once the blanks on the left are cut.
    EXPECT_EQ(data[1].size(), 2u * nb_loci);
}

// One translator serves all five readers, as each must find for itself that the input does not
// open. The stream stays empty, without even a comment line: the caller learns of the failure from
// the 0 alone.
TEST(GenepopReader, InputThatDoesNotOpenIsRefusedAndWritesNothing) {
    imp_exp translator;
    std::ostringstream project;
    translator.set_import_files(imp_exp::kGenepop, "/nonexistent/in.gen", "dum_vxl.vxp", &project);
    EXPECT_EQ(translator.read_gen_pop(), 0);
    EXPECT_EQ(translator.read_phylip(), 0);
    EXPECT_EQ(translator.read_mega(), 0);
    EXPECT_EQ(translator.read_biosys(), 0);
    EXPECT_EQ(translator.read_dravik(), 0);
    EXPECT_EQ(project.str(), "");
}
