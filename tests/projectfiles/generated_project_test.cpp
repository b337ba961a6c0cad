// The header blocks of the project files that the engine generates itself.
#include "projectfiles/generated_project.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(GeneratedProject, GeneratedProjectHeaderForTwoDnaSamples) {
    std::ostringstream out;
    write_Varnex_header_gibbs("T", 2, DNA, out);
    // The header ends with the Samples block still open, so that sample blocks can follow it
    // directly.
    EXPECT_EQ(out.str(), "\n[Profile]\n"
                         "\tTitle=\"T\"\n"
                         "\tNbSamples=2\n"
                         "\tGenotypicData=1\n"
                         "\tGameticPhase=1\n"
                         "\tRecessiveData=0\n"
                         "\tDataType=DNA\n"
                         "\tLocusSeparator=NONE\n"
                         "\tMissingData='?'\n"
                         "\n[Data]\n"
                         "\t[[Samples]]\n\n");
}

TEST(GeneratedProject, GeneratedProjectDataTypeLines) {
    struct Row {
        TDataType type;
        const char* lines;
    };
    // The data type also decides the separator: MICROSAT and STANDARD put a tab between loci, the
    // other three none.
    const Row rows[] = {
        {DNA, "\tDataType=DNA\n\tLocusSeparator=NONE\n"},
        {RFLP, "\tDataType=RFLP\n\tLocusSeparator=NONE\n"},
        {MICROSAT, "\tDataType=MICROSAT\n\tLocusSeparator=TAB\n"},
        {STANDARD, "\tDataType=STANDARD\n\tLocusSeparator=TAB\n"},
        {FREQUENCY, "\tDataType=FREQUENCY\n\tLocusSeparator=NONE\n"},
    };
    for (const Row& r : rows) {
        std::ostringstream out;
        // Unlike the gibbs variant, this one takes no title and writes a fixed one, and it sets
        // GameticPhase to 0 instead of 1. The first argument, 3, becomes NbSamples.
        write_Varnex_header(3, r.type, out);
        const std::string expected = std::string("\n[Profile]\n"
                                                 "\tTitle=\"A series of simulated samples\"\n"
                                                 "\tNbSamples=3\n"
                                                 "\tGenotypicData=1\n"
                                                 "\tGameticPhase=0\n"
                                                 "\tRecessiveData=0\n") +
                                     r.lines +
                                     "\tMissingData='?'\n"
                                     "\n[Data]\n"
                                     "\t[[Samples]]\n\n";
        EXPECT_EQ(out.str(), expected) << "data type " << r.type;
    }
}

TEST(GeneratedProject, GeneratedSampleHeadersAndFooters) {
    std::ostringstream gibbs;
    write_Varnex_sample_header_gibbs("pop 1", 12, gibbs);
    // Header and footer go into one stream because neither is complete alone: the header opens the
    // SampleData brace and the footer closes it. A change to one must keep the pair balanced.
    write_Varnex_sample_footer_gibbs(gibbs);
    EXPECT_EQ(gibbs.str(),
              "\t\tSampleName=\"pop 1\"\n\t\tSampleSize=12\n\t\tSampleData= {\n\n\t\t}\n");

    std::ostringstream simulated;
    // Here the first argument is a number from which the name is built, so 3 gives "Sample 3",
    // while the gibbs header takes the name itself. The footers differ too: this one closes with a
    // brace at the line start, without the blank line and the two tabs.
    write_Varnex_sample_header(3, 10, simulated);
    write_Varnex_sample_footer(simulated);
    EXPECT_EQ(simulated.str(),
              "\t\tSampleName=\"Sample 3\"\n\t\tSampleSize=10\n\t\tSampleData= {\n}\n");
}
