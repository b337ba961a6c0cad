// The data block writer of a sample, and the reader reading its text back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "population/popbase.h"
#include "support/captured_log.h"
#include "support/datamodel_fixtures.h"
#include "support/reports.h"

namespace {

// The size is passed in because the reader is called with it already set. Where a block is read
// directly, it equals the total of the counts in that block.
Population sample_of(TDataType type, char separator, int genotypic, double size) {
    ProfileSettings profile = profile_of(type, separator);
    profile.GenotypicData = genotypic;
    Population p(my_string("noName"), -1, profile);
    p.sample_name = "North";
    p.sample_size = size;
    return p;
}

// Reads a data block (the lines after "SampleData={") into the sample.
int read_into(Population& p, Haplo_DB& list, const std::string& block) {
    // The line number and the current line are working variables the reader takes from its caller,
    // and these tests have no use for them afterwards.
    std::istringstream in(block);
    int line_no = 0;
    my_string current;
    return p.New_read_genetic_data(in, list, 0, line_no, current);
}

std::string written(const Population& p) {
    std::ostringstream os;
    os << p;
    return os.str();
}

// Reads the written text back as the samples reader would: the SampleSize
// given, then the data block.
int read_back(const std::string& text, Population& p, Haplo_DB& list) {
    const std::string size_key = "SampleSize=";
    const std::string data_line = "SampleData={\n";
    // atof stops at the end of the line, so the rest of the text does not disturb the number. The
    // data block starts just after the opening brace line and keeps its closing brace, which ends
    // the reading.
    p.sample_size = std::atof(text.c_str() + text.find(size_key) + size_key.size());
    return read_into(p, list, text.substr(text.find(data_line) + data_line.size()));
}

// What a sample holds, in a form that compares.
std::vector<std::string> content(const Population& p) {
    std::vector<std::string> out;
    // The size is compared as text with six decimals, which also checks the written SampleSize.
    // The sample's name is left out.
    out.push_back("size " + std::to_string(p.sample_size) + " entries " +
                  std::to_string(p.nb_haplo_entries));
    for (const PHaploDef* e : p.haplo_entries) {
        // Definitions are compared by their text, since the two samples take theirs from separate
        // lists and the pointers differ.
        out.push_back(std::string(e->name().c_str()) + " " + std::to_string(e->count()) + " [" +
                      e->definition()->allele_text().c_str() + "]");
    }
    for (TPhenotype* i : p.sample_genotypes) {
        out.push_back(std::string(i->name().c_str()) + " " + std::to_string(i->obs_count()) + " [" +
                      i->allele_text(0).c_str() + "][" + i->allele_text(1).c_str() + "]");
    }
    return out;
}

} // namespace

// Each block is read, written, and read again into a fresh sample and list, and the two samples
// must then hold the same content. Comparing contents and not texts leaves the writer free to
// choose its column layout.
TEST(SampleBlockWriter, WrittenBlocksReadBackToTheSameSample) {
    struct Case {
        const char* what;
        TDataType type;
        char separator;
        int genotypic;
        double size;
        const char* block;
    };
    // The sizes are the sums of the counts, as 3 + 2 + 0 = 5 in the first row, where h3 shows that
    // an entry of count 0 survives. The last two rows fill the count column: 1000000 is written
    // with two decimals as 1000000.00, and 1234567890 has ten digits too. No padding is then left
    // in that column, so name and count must still be kept apart for the reader.
    const Case cases[] = {
        {"DNA haplotypes", DNA, LOCUS_SEPARATOR_NONE, 0, 5.0,
         "h1 3 ACGTACGTAA\nh2 2 ACGTACGTAG\nh3 0 ACGTACGTTT\n}\n"},
        {"microsatellite haplotypes", MICROSAT, LOCUS_SEPARATOR_WHITESPACE, 0, 3.0,
         "m1 2 120 134 98\nm2 1 122 134 ?\n}\n"},
        {"frequency data", FREQUENCY, LOCUS_SEPARATOR_NONE, 0, 12.0, "f1 5\nf2 7 ignored\n}\n"},
        {"DNA genotypes", DNA, LOCUS_SEPARATOR_NONE, 1, 3.0,
         "i1 1 ACGT\n ACGA\ni2 2 AC-T\n ACGT\n}\n"},
        {"standard genotypes", STANDARD, LOCUS_SEPARATOR_WHITESPACE, 1, 2.0,
         "i1 1 a b\n b b\ni2 1 a ?\n c a\n}\n"},
        {"a count as wide as its field", DNA, LOCUS_SEPARATOR_NONE, 1, 1000001.0,
         "individual_with_a_long_name 1000000 ACGT\n ACGA\ni2 1 ACGT\n ACGT\n}\n"},
        {"haplotype counts as wide as their field", DNA, LOCUS_SEPARATOR_NONE, 0, 1234567891.0,
         "h1 1234567890 ACGT\nh2 1 ACGA\n}\n"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        Haplo_DB list;
        Population original = sample_of(c.type, c.separator, c.genotypic, c.size);
        ASSERT_EQ(read_into(original, list, c.block), 1) << c.what;
        const std::string text = written(original);

        Haplo_DB fresh;
        // The size starts at 0 and is filled in by read_back from the written text, so a wrong
        // SampleSize cannot be hidden by a preset value.
        Population back = sample_of(c.type, c.separator, c.genotypic, 0.0);
        ASSERT_EQ(read_back(text, back, fresh), 1) << c.what << "\n" << text;
        EXPECT_EQ(content(back), content(original)) << c.what << "\n" << text;
        // An empty list of expected reports means that neither reading nor writing may log
        // anything.
        EXPECT_EQ(compare_reports(log, {}), "") << c.what;
    }
}

// Names and counts are aligned to the right, and a tab comes before the alleles. Haplotype counts
// are whole numbers, while those of individuals have two decimals. The second line of an
// individual has blanks in place of name and count, so both allele texts start in the same column.
TEST(SampleBlockWriter, ColumnsOfHaplotypesAndIndividuals) {
    Haplo_DB list;
    Population haplotypes = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, 4.0);
    ASSERT_EQ(read_into(haplotypes, list, "h1 3 ACGT\nh2 1 ACGA\n}\n"), 1);
    EXPECT_EQ(written(haplotypes), "\t\tSampleName=\"North\"\n"
                                   "\t\tSampleSize=4\n"
                                   "\t\tSampleData={\n"
                                   "              h1         3\tACGT\n"
                                   "              h2         1\tACGA\n"
                                   "\t\t}\n");

    Population individuals = sample_of(DNA, LOCUS_SEPARATOR_NONE, 1, 2.0);
    ASSERT_EQ(read_into(individuals, list, "ind1 1 ACGT\n ACGA\nind2 1 AAAA\n CCCC\n}\n"), 1);
    EXPECT_EQ(written(individuals), "\t\tSampleName=\"North\"\n"
                                    "\t\tSampleSize=2\n"
                                    "\t\tSampleData={\n"
                                    "            ind1      1.00\tACGT\n"
                                    "                          \tACGA\n"
                                    "            ind2      1.00\tAAAA\n"
                                    "                          \tCCCC\n"
                                    "\t\t}\n");
}

// When the profile says haplotypic, individuals are written as separate haplotypes named after the
// sample, with the blank replaced by an underscore. The numbering runs over haplotypes, not
// individuals: the first individual gives 1 and 2, the second gives 3. Each line repeats the count
// of its individual.
TEST(SampleBlockWriter, IndividualsOfHaplotypicDataAndEmptySamples) {
    Population p = sample_of(DNA, LOCUS_SEPARATOR_NONE, 0, 3.0);
    p.sample_name = "North Sea";
    TPhenotype first(my_string("a"), 1.0);
    first.allele_text(0) = "ACGT";
    first.allele_text(1) = "ACGA";
    TPhenotype second(my_string("b"), 2.0);
    // Only the first allele text is set, so this individual yields one line and not a second one
    // without alleles.
    second.allele_text(0) = "TTTT";
    p.sample_genotypes.Add(new TPhenotype(first));
    p.sample_genotypes.Add(new TPhenotype(second));
    // The size is printed as it was set, 3, and not recomputed from the lines, whose counts add up
    // to 4. The quoted sample name keeps its blank.
    EXPECT_EQ(written(p), "\t\tSampleName=\"North Sea\"\n"
                          "\t\tSampleSize=3\n"
                          "\t\tSampleData={\n"
                          "                   North_Sea_1      1.00\tACGT\n"
                          "                   North_Sea_2      1.00\tACGA\n"
                          "                   North_Sea_3      2.00\tTTTT\n"
                          "\t\t}\n");

    // A sample with neither entries nor individuals still gets its header and both braces.
    const Population empty(my_string("X"));
    EXPECT_EQ(written(empty), "\t\tSampleName=\"X\"\n\t\tSampleSize=0\n\t\tSampleData={\n\t\t}\n");
}
