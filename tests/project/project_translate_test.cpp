// The export half of a translation: what it changes in the project's
// settings to prepare genotypic data, and what it gives back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/project.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/tempdir.h"
#include "support/text_order.h"
#include "translate/imp_exp.h"

TEST(ProjectTranslate, GenotypicExportRestoresTheForcedSettingsAndLeavesThePhaseUnknown) {
    TempDir dir;
    InFolder here(dir);
    CapturedLog log;
    write_file(dir.file("dum_vxl.vxp"), "[Profile]\n"
                                        "    Title=\"two individuals\"\n"
                                        "    NbSamples=1\n"
                                        "    DataType=STANDARD\n"
                                        "    GenotypicData=1\n"
                                        "    GameticPhase=1\n"
                                        "    LocusSeparator=WHITESPACE\n"
                                        "    MissingData='?'\n"
                                        "[Data]\n"
                                        "    [[Samples]]\n"
                                        "        SampleName=\"p\"\n"
                                        "        SampleSize=2\n"
                                        "        SampleData={\n"
                                        "            i1 1 12 3\n"
                                        "                 14 3\n"
                                        "            i2 1 12 5\n"
                                        "                 12 3\n"
                                        "        }\n");
    Project p;
    settings& s = p.run_settings;
    s.TaskNumber = 2;
    s.InitialConditionsEM = 50;
    s.NumBootstrapReplicatesEM = 7;
    imp_exp translator;
    translator.set_project(&p);
    std::ofstream out(dir.file("out.gen"));
    EXPECT_EQ(translator.export_data(imp_exp::kGenepop, dir.file("dum_vxl.vxp").c_str(),
                                     dir.file("out.gen").c_str(), &out),
              1)
        << log.text();
    out.close();
    EXPECT_EQ(s.TaskNumber, 2);
    EXPECT_EQ(s.InitialConditionsEM, 50);
    EXPECT_EQ(s.NumBootstrapReplicatesEM, 7);
    EXPECT_EQ(p.gametic_phase(), 0);
    // The individuals' two gene copies as the preparation leaves them (each
    // locus's allele list begins with the recessive-allele place holder, so
    // the first allele read gets the code 2).
    EXPECT_NE(read_file(dir.file("out.gen")).find("\nPOP\ni1, 0203 0202 \ni2, 0202 0302 \n"),
              std::string::npos)
        << read_file(dir.file("out.gen"));
}

TEST(ProjectTranslate, ProjectSourceIsCopiedCleanedWithoutTranslatorHeader) {
    TempDir dir;
    CapturedLog log;
    write_file(dir.file("in.vxp"), "# my own comment\n"
                                   "[Profile]\n"
                                   "\tTitle=\"t\"   # the title\n"
                                   "    NbSamples=1\n");
    imp_exp translator;
    std::ofstream temporary(dir.file("dum_vxl.vxp"));
    ASSERT_EQ(translator.import_data(imp_exp::kVarnex, dir.file("in.vxp").c_str(),
                                     dir.file("dum_vxl.vxp").c_str(), &temporary),
              1)
        << log.text();
    temporary.close();
    const std::string text = read_file(dir.file("dum_vxl.vxp"));
    EXPECT_EQ(text.find("#File created by Varnex translator"), std::string::npos) << text;
    EXPECT_EQ(text.find("my own comment"), std::string::npos) << text;
    EXPECT_NE(text.find("[Profile]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Title=\"t\""), std::string::npos) << text;
    // The cleaner's copies and the folder made for them are gone.
    EXPECT_FALSE(std::filesystem::exists(dir.file("in.res")));
}

TEST(ProjectTranslate, ProjectSourceLeavesItsMantelSectionOutAndKeepsWhatFollows) {
    // The Mantel section stands between the samples and the structure: its
    // lines become comments, line for line, up to the structure's header.
    TempDir dir;
    CapturedLog log;
    const std::vector<std::string> lines = {
        "[Profile]",         " NbSamples=1", "[Data]",        " [[Samples]]",
        " SampleName=\"s\"", " [[Mantel]]",  " MatrixSize=1", " YMatrixLabels={\"s\"}",
        " [[Structure]]",    " NbGroups=1"};
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    write_file(dir.file("in.vxp"), text);
    imp_exp translator;
    std::ofstream temporary(dir.file("dum_vxl.vxp"));
    ASSERT_EQ(translator.import_data(imp_exp::kVarnex, dir.file("in.vxp").c_str(),
                                     dir.file("dum_vxl.vxp").c_str(), &temporary),
              1)
        << log.text();
    temporary.close();
    std::vector<std::string> expected = lines;
    for (std::size_t k = 5; k <= 7; ++k) {
        expected[k] = "#" + expected[k];
    }
    // The cleaner's copy may end in blank lines of its own.
    std::vector<std::string> copied = split_lines(read_file(dir.file("dum_vxl.vxp")));
    ASSERT_GE(copied.size(), lines.size());
    copied.resize(lines.size());
    EXPECT_EQ(copied, expected);
    EXPECT_TRUE(contains(log.text(), "The Mantel section of \"" + dir.file("in.vxp") +
                                         "\" (lines 6 to 8) is left out"))
        << log.text();
}
