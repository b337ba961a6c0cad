/*
 * Feeds whole Biosys inputs, built as strings, through the importer and checks the project text
 * and result that come back, then parses format lines on their own. The order of an input matters:
 * title line, header with NOTU and NLOC, optional locus listing, STEP DATA, DATYP, the format
 * line, then the populations. The format line fixes the columns in which names, alleles and counts
 * are sought, so a case's data string must match its format column by column. Type 1 records give
 * one individual each, while types 2 and 3 give genotype counts or frequencies per locus, from
 * which individuals are built. A result of 0 goes with a "#" or error line in the text that says
 * why.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/import_run.h"

namespace {

// The folder lives for this call alone, so a test can rest on nothing but what the returned
// ImportRun holds. The argument &imp_exp::read_biosys is the member function under test, not this
// helper of the same name.
ImportRun read_biosys(const std::string& input) {
    TempDir dir;
    return run_reader(dir, imp_exp::kBiosys, input, &imp_exp::read_biosys);
}

// A data type 1 record in the layout (A7,3X,...): the name in 7 columns, 3 blank columns.
std::string record(const std::string& name, const std::string& loci) {
    // The name may have at most 7 characters: the subtraction is unsigned, so a longer one would
    // wrap round to a huge blank count. "ind1" gets 3 blanks of padding and the 3 of 3X, which
    // puts the first locus at column 11.
    return name + std::string(7 - name.size(), ' ') + "   " + loci + "\n";
}

// A file of one population of data type 2 or 3, in the layout (2X,...) with
// counts or frequencies of the given width.
std::string counted_file(int data_type, int nb_loci, const std::string& format,
                         const std::string& data) {
    // The header is followed at once by STEP DATA, so these inputs have no locus listing. The data
    // must end with a line break of their own, because NEXT is joined straight onto them; for data
    // type 3 they begin with the "SAMPLE:" line.
    return "t\nNOTU=1, NLOC=" + std::to_string(nb_loci) +
           "\nSTEP DATA\nDATYP=" + std::to_string(data_type) + "\n" + format + "\npop\n" + data +
           "NEXT\nEND;\n";
}

} // namespace

// Compares the project as a whole, blanks included. A locus takes three columns here, so " AA
// BA" splits into " AA", three blanks and " BA": the first line of ind2 holds the first alleles A
// ? B, the second line the second alleles A ? A. An empty field thus becomes the missing-data sign
// in both lines.
TEST(BiosysReader, DataType1RecordsGiveTwoLinesPerIndividual) {
    const std::string input = "Test data\n"
                              "NOTU=2, NLOC=3, NALL=2, CRT;\n"
                              "(3(1X,A7))\n"
                              "LOCI00 LOCI01 LOCI02 \n"
                              "\n"
                              "STEP DATA:\n"
                              "DATYP=1,ALPHA\n"
                              "(A7,3X,3(1X,A1,A1))\n"
                              "   0pop1            \n" +
                              record("ind1", " AB AA BB") + record("ind2", " AA    BA") +
                              "NEXT\n"
                              "   1pop2            \n" +
                              record("i3", " BB AB AB") +
                              "NEXT\n"
                              "END;\n";
    // The locus listing and the facts read from the format line survive as "#" lines, and an empty
    // line of the listing becomes a lone "#". Population lines keep their blanks inside the quotes
    // of SampleName.
    const std::string expected =
        "[Profile]\n"
        "\t Title= \" Test data \"\n"
        "\t NbSamples=2\n"
        "\t GenotypicData=1\n"
        "\t GameticPhase=0\n"
        "\t DataType=STANDARD\n"
        "\t MissingData=\"?\"\n"
        "\t LocusSeparator=WHITESPACE\n"
        "\n"
        "#The locus listing of Mega has been commented out\n"
        "#(3(1X,A7))\n"
        "#LOCI00 LOCI01 LOCI02 \n"
        "#\n"
        "#STEP DATA:\n"
        "#\n"
        "#\n"
        "#Number of lines=1\n"
        "#Name field has length 7 followed by 3 blanks\n"
        "#There are 3 loci, \n"
        "#\tformat of line number 0 : 3 loci, (1X, A1, A1)\n"
        "#The given number of loci is compatible with the actual number of loci\n"
        "\n"
        "\n"
        "[Data]\n"
        "\t [[Samples]]\n"
        "\t\t SampleName=\"   0pop1            \"\n"
        "\t\t SampleSize= 100  #Wrong on purpose,  but it does not matter here \n"
        "\t\t SampleData={\n"
        "ind1 1 A A B \n"
        "\t\t B A B \n"
        "ind2 1 A ? B \n"
        "\t\t A ? A \n"
        "}\n"
        "\t\t SampleName=\"   1pop2            \"\n"
        "\t\t SampleSize= 100  #Wrong on purpose,  but it does not matter here \n"
        "\t\t SampleData={\n"
        "i3 1 B A A \n"
        "\t\t B B B \n"
        "}\n";
    const ImportRun run = read_biosys(input);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.text, expected);
}

// Each case is compared from [[Samples]] to the end of the text, so an extra line after the last
// sample fails it as surely as a wrong allele.
TEST(BiosysReader, DataType1Cases) {
    struct Case {
        const char* what;
        std::string head; // the header line
        std::string format;
        std::string data; // the lines after the format line
        // 0 where the populations stop short of NOTU or the input ends before a population is
        // closed. The samples are compared for these cases too, since what was read up to that
        // point still stands in the text.
        int result;
        std::vector<std::string> samples; // the lines after [[Samples]], left blanks cut
    };
    // The same line is expected whether a sample holds one record or several. Its last blank
    // counts, because lines_after cuts blanks on the left but not on the right.
    const std::string size = "SampleSize= 100  #Wrong on purpose,  but it does not matter here ";
    const std::string open = "SampleData={";
    const Case cases[] = {
        {"END; closes the last population",
         "NOTU=1,NLOC=1",
         "(A7,3X,1(1X,A1,A1))",
         "p\n" + record("a", " XY") + "END;\n",
         1,
         {"SampleName=\"p\"", size, open, "a 1 X ", "Y ", "}"}},
        {"END; before the last population ends the data",
         "NOTU=2,NLOC=1",
         "(A7,3X,1(1X,A1,A1))",
         "p\n" + record("a", " XY") + "END;\nq\n" + record("b", " XY"),
         0,
         {"SampleName=\"p\"", size, open, "a 1 X ", "Y ", "}",
          "#The data hold 1 of the 2 populations (NOTU)"}},
        {"the input ends inside a population",
         "NOTU=1,NLOC=1",
         "(A7,3X,1(1X,A1,A1))",
         "p\n" + record("a", " XY"),
         0,
         {"SampleName=\"p\"", size, open, "a 1 X ", "Y ",
          "#The input ends inside population p, before its \"NEXT\"", "}"}},
        {"format line k lays out line k of a record",
         "NOTU=1,NLOC=5",
         "(A4,1X,2(1X,A1,A1)/3(1X,A1,A1))",
         "p\nind1  AB CD\n EF GH IJ\nNEXT\n",
         1,
         {"SampleName=\"p\"", size, open, "ind1 1 A C E G I ", "B D F H J ", "}"}},
        {"alleles holding what no data line holds make the record a comment",
         "NOTU=1,NLOC=2",
         "(A7,3X,2(1X,A1,A1))",
         "p\n" + record("a", " X} YY") + record("b", " XX Y#") + record("c", " XX YY") + "NEXT\n",
         1,
         {"SampleName=\"p\"", size, open, "#a" + std::string(10, ' ') + "X} YY",
          "#b" + std::string(10, ' ') + "XX Y#", "c 1 X Y ", "X Y ", "}"}},
        {"no second allele: one line per record",
         "NOTU=1,NLOC=2",
         "(A7,3X,2(1X,A2,A0))",
         "p\n" + record("a", " 12 34") + "NEXT\n",
         1,
         {"SampleName=\"p\"", size, open, "a 1 12 34 ", "}"}},
        {"names and population lines keep what a project holds there",
         "NOTU=1,NLOC=1",
         "(A7,3X,1(1X,A1,A1))",
         "p=\"1\" {#}\n" + record("a b[c]", " XY") + record("d#e}", " XY") + "NEXT\n",
         1,
         {"SampleName=\"p=_1_ {#}\"", size, open, "a_b[c] 1 X ", "Y ", "d_e_ 1 X ", "Y ", "}"}},
        // As the writer writes them from a project's names and alleles: a
        // data line holds both quotes, "=" and the brackets but "}", a
        // sample name between double quotes the single quote.
        {"quotes, = and brackets stay in names, alleles and population lines",
         "NOTU=1,NLOC=4",
         "(A7,3X,4(1X,A2,A2))",
         "d'Az\"ur\n" + record("i\"3'", " B\"y' 'a\"b A=[1 ]{=]") +
             record("[i=4{", " =AB] {A[] A=[1 ]{=]") + "NEXT\n",
         1,
         {"SampleName=\"d'Az_ur\"", size, open, "i\"3' 1 B\" 'a A= ]{ ", "y' \"b [1 =] ",
          "[i=4{ 1 =A {A A= ]{ ", "B] [] [1 =] ", "}"}},
    };
    for (const Case& c : cases) {
        // The case's data close the input, with nothing added after them. That lets a case leave
        // out NEXT or END; and test an input that just stops.
        const ImportRun run =
            read_biosys("t\n" + c.head + "\nSTEP DATA\nDATYP=1\n" + c.format + "\n" + c.data);
        EXPECT_EQ(run.result, c.result) << c.what;
        EXPECT_EQ(lines_after(run.text, "[[Samples]]"), c.samples) << c.what;
    }
}

// In the layout, 2X is skipped once, then each genotype takes six columns: a blank, two alleles, a
// blank and a two-column count.
TEST(BiosysReader, DataType2StacksGenotypesIntoIndividuals) {
    // Counts 3 and 2 at the first locus give 5 individuals; the second locus's
    // genotypes go to individuals 1 to 5 in file order.
    const ImportRun run = read_biosys(counted_file(2, 2, "(2X,2(1X,A1,A1,1X,I2))",
                                                   "   AA  3 AB  2\n"
                                                   "   CC  4 CD  1\n"));
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.text.find("#Nb of Loci is compatible\n"), std::string::npos);
    // Counts are given per locus and do not say which genotypes belong together, so the pairing
    // follows position alone. AA fills individuals 1 to 3 and AB 4 and 5; CC fills 1 to 4 and CD
    // 5. Individual 4 therefore joins AB with CC, and individual 5 joins AB with CD.
    const std::vector<std::string> expected = {"SampleName=\"pop\"",
                                               "SampleSize=5",
                                               "SampleData={",
                                               "ind1   1   A C",
                                               "A C",
                                               "ind2   1   A C",
                                               "A C",
                                               "ind3   1   A C",
                                               "A C",
                                               "ind4   1   A C",
                                               "B C",
                                               "ind5   1   A C",
                                               "B D",
                                               "}",
                                               ""};
    EXPECT_EQ(lines_after(run.text, "[[Samples]]"), expected);
    // lines_after cuts the blanks on the left, so the indent of an individual's second line has to
    // be checked in the raw text.
    EXPECT_NE(run.text.find("\nind1   1   A C\n             A C\n"), std::string::npos);
}

// The first locus alone sets the number of individuals, here 2. Locus 2 counts 3 CC, so one is
// left over and is reported in a comment; locus 3 counts 1 EE, so the second individual gets "?"
// in both of its lines. Neither mismatch makes the result 0.
TEST(BiosysReader, LaterLociThatCountOtherNumbersOfIndividuals) {
    const ImportRun run = read_biosys(counted_file(2, 3, "(2X,1(1X,A1,A1,1X,I2))",
                                                   "   AA  2\n"
                                                   "   CC  3\n"
                                                   "   EE  1\n"));
    EXPECT_EQ(run.result, 1);
    const std::vector<std::string> expected = {
        "SampleName=\"pop\"",
        "#Population pop, locus 2: 1 genotypes beyond the individuals of the first locus were "
        "not placed",
        "SampleSize=2",
        "SampleData={",
        "ind1   1   A C E",
        "A C E",
        "ind2   1   A C ?",
        "A C ?",
        "}",
        ""};
    EXPECT_EQ(lines_after(run.text, "[[Samples]]"), expected);
}

// The record is dropped as a whole: its CC genotype is not placed either, although nothing is
// wrong with it. The locus still keeps its column, filled with "?", so the individuals go on
// having NLOC loci, and the input is accepted.
TEST(BiosysReader, LocusRecordThatNoDataLineHoldsIsACommentAndPlacesNothing) {
    // "=" is an allele as it stands; "}" would end the sample's data.
    const ImportRun run = read_biosys(counted_file(2, 2, "(2X,1(1X,A1,A1,1X,I2))",
                                                   "   A=  2\n"
                                                   "   CC  1 C}  1\n"));
    EXPECT_EQ(run.result, 1);
    const std::vector<std::string> expected = {"SampleName=\"pop\"",
                                               "#   CC  1 C}  1",
                                               "SampleSize=2",
                                               "SampleData={",
                                               "ind1   1   A ?",
                                               "= ?",
                                               "ind2   1   A ?",
                                               "= ?",
                                               "}",
                                               ""};
    EXPECT_EQ(lines_after(run.text, "[[Samples]]"), expected);
}

// The "/" carries one locus's record on to a second line, which does not repeat the leading 2X, so
// " AB  1" starts with the genotype's own 1X. Both lines count for the same locus: 2 AA and 1 AB
// make 3 individuals.
TEST(BiosysReader, DataType2RecordOverTwoLines) {
    const ImportRun run = read_biosys(counted_file(2, 1, "(2X,1(1X,A1,A1,1X,I2)/1(1X,A1,A1,1X,I2))",
                                                   "   AA  2\n"
                                                   " AB  1\n"));
    const std::vector<std::string> expected = {"SampleName=\"pop\"",
                                               "SampleSize=3",
                                               "SampleData={",
                                               "ind1   1   A",
                                               "A",
                                               "ind2   1   A",
                                               "A",
                                               "ind3   1   A",
                                               "B",
                                               "}",
                                               ""};
    EXPECT_EQ(lines_after(run.text, "[[Samples]]"), expected);
}

// With F3.2, digits without a point have two decimals, so " 25" is 0.25 and 0.25 of 20 is 5. In
// binary arithmetic 0.29 * 100 comes out just below 29, so cutting off the fraction would give 28.
// 0.125 of 20 is exactly 2.5, and the expected 3 shows that a half goes up.
TEST(BiosysReader, DataType3FrequenciesGiveRoundedCounts) {
    struct Case {
        const char* what;
        std::string format;
        std::string size_line;
        // Put into the frequency column as it stands, so it must be exactly as wide as the F field
        // of the format: three characters for F3.2, four for F4.2 and F4.3.
        std::string field;
        std::size_t individuals;
    };
    const Case cases[] = {
        {"blank, 2 and 5 read as 0.25 of 20", "(2X,1(1X,A1,A1,1X,F3.2))", "SAMPLE: 20", " 25", 5},
        {"0.29 of 100 is 29, not 28", "(2X,1(1X,A1,A1,1X,F3.2))", "SAMPLE: 100", "029", 29},
        {"a written decimal point is read as written", "(2X,1(1X,A1,A1,1X,F4.2))", "SAMPLE: 20",
         "0.25", 5},
        {"0.125 of 20 rounds to 3", "(2X,1(1X,A1,A1,1X,F4.3))", "SAMPLE: 20", "0125", 3},
    };
    for (const Case& c : cases) {
        const ImportRun run =
            read_biosys(counted_file(3, 1, c.format, c.size_line + "\n   AA " + c.field + "\n"));
        EXPECT_EQ(run.result, 1) << c.what;
        // Drops the 8 characters of "SAMPLE: " and leaves the number.
        const std::string size_line = c.size_line.substr(8);
        // The size written is the one the SAMPLE line states, not the number of individuals built:
        // the first case states 20 and has 5 individuals.
        EXPECT_NE(run.text.find("\t\t SampleSize=" + size_line + "\n"), std::string::npos)
            << c.what;
        std::size_t individuals = 0;
        for (const std::string& line : run.lines()) {
            // rfind from position 0 matches at the start of the line and nowhere else. An
            // individual's second line begins with blanks, so each individual is counted once.
            individuals += line.rfind("ind", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(individuals, c.individuals) << c.what;
    }
}

TEST(BiosysReader, AFieldWidthReadsAtMostTheRestOfItsLine) {
    // Widths far beyond the line (the largest int among them) read what the
    // line holds, as a width of the line's length would.
    for (const char* width : {"2", "2147483647"}) {
        // The count field starts after six columns and the line has eight, so a width of 2 fits
        // exactly. With the largest int, adding start and width as ints would overflow, so the
        // width has to be held against what is left of the line.
        SCOPED_TRACE(width);
        const ImportRun run = read_biosys(
            counted_file(2, 1, std::string("(2X,1(1X,A1,A1,1X,I") + width + "))", "   AA  2\n"));
        EXPECT_EQ(run.result, 1);
        std::size_t individuals = 0;
        for (const std::string& line : run.lines()) {
            individuals += line.rfind("ind", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(individuals, 2u);
    }
}

// 99999999999999999999 does not fit into 64 bits, whereas 2000000000 fits into an int and is
// stopped by the limit of 10000000 individuals. All three inputs give the same message, which
// names both reasons.
TEST(BiosysReader, CountsThatNoTranslationHoldsAreRefused) {
    // A sample size far beyond what the frequencies may build into
    // individuals, a count of ten digits and a negative count.
    const std::string cases[] = {
        counted_file(3, 1, "(2X,1(1X,A1,A1,1X,F3.2))", "SAMPLE: 99999999999999999999\n   AA  25\n"),
        counted_file(2, 1, "(2X,1(1X,A1,A1,1X,I10))", "   AA 2000000000\n"),
        counted_file(2, 1, "(2X,1(1X,A1,A1,1X,I2))", "   AA -2\n"),
    };
    for (const std::string& input : cases) {
        SCOPED_TRACE(input);
        const ImportRun run = read_biosys(input);
        EXPECT_EQ(run.result, 0);
        EXPECT_NE(run.text.find("#Population pop, locus 1: a count is negative, or the counts give "
                                "more than 10000000 individuals of 1 loci, more than the "
                                "translation holds: the input is refused"),
                  std::string::npos)
            << run.text;
        // No individual may have been written: the counts have to be judged before any text is
        // built from them, or a refused input could already have filled the memory.
        EXPECT_EQ(run.text.find("ind1 "), std::string::npos);
    }
}

TEST(BiosysReader, CountsOfLongAllelesThatNoTranslationHoldsAreRefused) {
    // Ten million individuals are allowed, but not of an allele of 2,000
    // characters: 20 GB of text.
    const ImportRun run = read_biosys(counted_file(
        2, 1, "(2X,1(1X,A2000,A1,1X,I8))", "   " + std::string(2000, 'A') + "B 10000000\n"));
    EXPECT_EQ(run.result, 0);
    // A count of 10000000 is not more than the limit on individuals, so the refusal has to come
    // from the separate limit on characters. The text shown on failure is cut, as the project may
    // repeat the 2,000-character allele.
    EXPECT_NE(run.text.find("#Population pop, locus 1: the genotypes of the counts make more than "
                            "200000000 characters, more than the translation holds: the input is "
                            "refused"),
              std::string::npos)
        << run.text.substr(0, 400);
    EXPECT_EQ(run.text.find("ind1 "), std::string::npos);
}

// While loci are still due, the next lines are taken as their records whatever they say: the AA
// line, NEXT and END; pass for loci 1 to 3, and the input ends before locus 4. The work done must
// follow the lines present, not NLOC.
TEST(BiosysReader, MoreLociThanTheInputHoldsEndAtItsEnd) {
    // NLOC of the largest int: the records end long before.
    const ImportRun run =
        read_biosys(counted_file(2, 2147483647, "(2X,1(1X,A1,A1,1X,I2))", "   AA  0\n"));
    EXPECT_EQ(run.result, 0);
    EXPECT_NE(run.text.find("#The input ends before locus 4 of population pop\n"),
              std::string::npos)
        << run.text;
}

// A missing number and a missing layout differ in how far the reader gets. Without NOTU or NLOC
// the value is taken as 0 and the data section is still begun; without a usable data type or
// format line there is no [Data] at all. The result is 0 in both situations.
TEST(BiosysReader, HeaderAndDataTypeFaults) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> comments; // lines the project must hold
        bool has_data;
    };
    // Sound data for one population with one locus, so that the header is the sole fault in the
    // cases that use it.
    const std::string tail =
        "STEP DATA\nDATYP=1\n(A7,3X,1(1X,A1,A1))\np\n" + record("a", " XY") + "NEXT\n";
    const Case cases[] = {
        {"a blank before the equals sign hides NOTU",
         "t\nNOTU =1, NLOC=1\n" + tail,
         {"\t NbSamples=0", "#The header line gives no NOTU (number of populations): taken as 0"},
         true},
        {"no NLOC key",
         "t\nNOTU=1,NALL=3\n" + tail,
         {"#The header line gives no NLOC (number of loci): taken as 0"},
         true},
        {"DATYP that is not the first key",
         "t\nNOTU=1,NLOC=1\nSTEP DATA\nALPHA,DATYP=1\n(A7,3X,1(1X,A1,A1))\n",
         {"#No data type 1, 2 or 3 is given at the start of the line after the locus listing "
          "(\"DATYP=\"): no data were read"},
         false},
        {"a format error reads no data",
         "t\nNOTU=1,NLOC=1\nSTEP DATA\nDATYP=1\n(B7,3X,1(1X,A1,A1))\np\n",
         {" ***** ERROR *****",
          "#The format line could not be read, so the data have no layout: no data were read"},
         false},
    };
    for (const Case& c : cases) {
        const ImportRun run = read_biosys(c.input);
        EXPECT_EQ(run.result, 0) << c.what;
        // These lines keep their blanks on the left, unlike those of lines_after, so an expected
        // comment must be written with its tab or leading blank.
        const std::vector<std::string> lines = run.lines();
        for (const std::string& comment : c.comments) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), comment), lines.end()) << c.what;
        }
        EXPECT_EQ(run.text.find("[Data]") != std::string::npos, c.has_data) << c.what;
    }
}

// A result of 1 needs both keys: NLOC has to be found behind its tab and NOTU behind its single
// blank, since a key that is not found counts as 0 and the input is refused.
TEST(BiosysReader, HeaderKeysAfterACommaAndOneBlankOrTab) {
    const ImportRun run = read_biosys(
        "t\nNALL=4,\tNLOC=1,  NOTU=9, NOTU=1\nSTEP DATA\nDATYP=1\n(A7,3X,1(1X,A1,A1))\np\n" +
        record("a", " XY") + "NEXT\n");
    // ",  NOTU" has two blanks, so its key is " NOTU"; the last pair gives NOTU.
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.text.find("\t NbSamples=1\n"), std::string::npos);
}

// Parses format lines without any data and compares each field of the layout, so a wrong column is
// caught here before it shows up as a wrong allele.
TEST(BiosysFormat, FormatLines) {
    struct Case {
        const char* what;
        int data_type;
        std::string format;
        int result;
        // 0 for data types 2 and 3, whose layouts begin with a skip and have no name field.
        int name_width;
        int blanks;
        // Parallel lists with one entry for each line of a record, that is, for each part between
        // slashes: (A4,1X,2(1X,A1,A1)/3(2X,A2,A1)) gives loci {2, 3}, skips {1, 2}, width1 {1, 2}
        // and width2 {1, 1}. width3 is the width of the count or frequency field and is 0 for data
        // type 1.
        std::vector<int> loci, skips, width1, width2, width3;
    };
    const Case cases[] = {
        {"the writer's layout", 1, "(A7,3X,3(1X,A2,A2))", 1, 7, 3, {3}, {1}, {2}, {2}, {0}},
        {"blanks and lower case",
         1,
         " ( a10 , 2x, 12(1x,a3,a3) )",
         1,
         10,
         2,
         {12},
         {1},
         {3},
         {3},
         {0}},
        {"two lines",
         1,
         "(A4,1X,2(1X,A1,A1)/3(2X,A2,A1))",
         1,
         4,
         1,
         {2, 3},
         {1, 2},
         {1, 2},
         {1, 1},
         {0, 0}},
        {"not beginning with A", 1, "(B7,3X,3(1X,A2,A2))", 0, 0, 0, {}, {}, {}, {}, {}},
        {"no loci", 1, "(A7,3X)", 0, 0, 0, {}, {}, {}, {}, {}},
        {"a width that is no number", 1, "(A7,3X,3(1X,AB,A2))", 0, 0, 0, {}, {}, {}, {}, {}},
        {"counts", 2, "(2X,4(1X,A1,A1,1X,I3))", 1, 0, 2, {4}, {1}, {1}, {1}, {3}},
        {"counts without 1X", 2, "(2X,4(1X,A1,A1,2X,I3))", 0, 0, 0, {}, {}, {}, {}, {}},
        {"frequencies", 3, "(0X,4(1X,A1,A1,1X,F5.3))", 1, 0, 0, {4}, {1}, {1}, {1}, {5}},
        // A line of a project holds fewer than 150000 characters, so fewer
        // than 75000 loci of one character and a blank each.
        {"75000 loci on a line",
         1,
         "(A7,3X,75000(1X,A1,A1))",
         1,
         7,
         3,
         {75000},
         {1},
         {1},
         {1},
         {0}},
        {"more loci than a line holds", 1, "(A7,3X,75001(1X,A1,A1))", 0, 0, 0, {}, {}, {}, {}, {}},
        {"the largest int of loci",
         2,
         "(2X,2147483647(1X,A1,A1,1X,I2))",
         0,
         0,
         0,
         {},
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        // A fresh layout for each case. A format that is refused must leave it at zeros and empty
        // lists, even when the fault comes late: (A7,3X,3(1X,AB,A2)) has a readable name field,
        // yet name_width is expected to be 0.
        imp_exp::BiosysLayout layout;
        const int result = c.data_type == 1   ? imp_exp::read_format1(layout, c.format)
                           : c.data_type == 2 ? imp_exp::read_format2(layout, c.format)
                                              : imp_exp::read_format3(layout, c.format);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(layout.name_width, c.name_width) << c.what;
        EXPECT_EQ(layout.blanks, c.blanks) << c.what;
        EXPECT_EQ(layout.loci, c.loci) << c.what;
        EXPECT_EQ(layout.skips, c.skips) << c.what;
        EXPECT_EQ(layout.width1, c.width1) << c.what;
        EXPECT_EQ(layout.width2, c.width2) << c.what;
        EXPECT_EQ(layout.width3, c.width3) << c.what;
    }
}

TEST(BiosysFormat, AtMostNineLines) {
    // Left without its closing bracket so that the same text can be closed after nine lines or
    // carried on with a tenth. The loop adds eight parts to the first.
    std::string format = "(A4,1X,1(1X,A1,A1)";
    for (int k = 1; k < 9; ++k) {
        format += "/1(1X,A1,A1)";
    }
    imp_exp::BiosysLayout layout;
    EXPECT_EQ(imp_exp::read_format1(layout, format + ")"), 1);
    EXPECT_EQ(layout.lines(), 9);
    EXPECT_EQ(imp_exp::read_format1(layout, format + "/1(1X,A1,A1))"), 0);
}

TEST(BiosysReader, LongValuesAndLongRecordsAreReadWhole) {
    // Header values of more than 10 characters, and a record whose copy
    // texts reach far beyond 20000 characters.
    const int nb_loci = 8000;
    std::string loci;
    std::string first;
    std::string second;
    for (int k = 0; k < nb_loci; ++k) {
        // The two alleles of a locus add up to 10 and run in opposite directions, 19, 28, 37 and
        // so on, with 55 as the one equal pair. Swapped copies or a slip of one column therefore
        // change the expected lines.
        loci += " " + std::to_string(k % 9 + 1) + std::to_string(9 - k % 9);
        first += std::to_string(k % 9 + 1) + " ";
        second += std::to_string(9 - k % 9) + " ";
    }
    // Leading zeros make the values long without making them large: NOTU is still 1 and NLOC still
    // 8000. A reader that kept just the first 10 characters would take both for 0.
    const ImportRun run =
        read_biosys("t\nNOTU=000000000001, NLOC=00000000" + std::to_string(nb_loci) +
                    "\nSTEP DATA\nDATYP=1\n(A7,3X," + std::to_string(nb_loci) + "(1X,A1,A1))\np\n" +
                    record("a", loci) + "NEXT\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.text.find("\t NbSamples=1\n"), std::string::npos);
    EXPECT_NE(run.text.find("#The given number of loci is compatible"), std::string::npos);
    const std::vector<std::string> data = lines_after(run.text, "SampleData={");
    // Stops the test here if lines are missing, since the checks below index the first three.
    ASSERT_GE(data.size(), 3u);
    EXPECT_EQ(data[0], "a 1 " + first);
    EXPECT_EQ(data[1], second);
    EXPECT_EQ(data[2], "}");
}
