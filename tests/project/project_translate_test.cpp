// The two halves of a translation: what the export half changes in the
// project's settings to prepare genotypic data, what the halves give back,
// and how a raised stop flag of the run ends them.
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
#include "support/translate_run.h"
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

namespace {

// Reads the project "in.vxp" of `dir` into the temporary project
// "dum_vxl.vxp" beside it, as a translation from the engine's own format
// does; 1 when it was read.
int import_project(const TempDir& dir) {
    imp_exp translator;
    std::ofstream temporary(dir.file("dum_vxl.vxp"));
    return translator.import_data(imp_exp::kVarnex, dir.file("in.vxp").c_str(),
                                  dir.file("dum_vxl.vxp").c_str(), &temporary);
}

} // namespace

TEST(ProjectTranslate, ProjectSourceIsCopiedCleanedWithoutTranslatorHeader) {
    TempDir dir;
    CapturedLog log;
    write_file(dir.file("in.vxp"), "# my own comment\n"
                                   "[Profile]\n"
                                   "\tTitle=\"t\"   # the title\n"
                                   "    NbSamples=1\n");
    ASSERT_EQ(import_project(dir), 1) << log.text();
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
    ASSERT_EQ(import_project(dir), 1) << log.text();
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

// A raised stop flag of the run's settings (as a caught SIGINT or SIGTERM
// raises it) ends each half before its first line of data: no data line in
// the temporary project or the output, 0 from the half, and neither a
// refusal of the input nor of the temporary project in the log, since
// nothing was refused (the driver says that the translation stopped).
TEST(ProjectTranslate, RaisedStopFlagEndsEitherHalfWithoutDataOrRefusal) {
    const struct {
        const char* label;
        int format;
        const char* input;
    } sources[] = {
        {"GENEPOP", imp_exp::kGenepop, "title\nLoc1\nPOP\nsample_datum, 0102\n"},
        {"PHYLIP", imp_exp::kPhylip, "1 4\nsample_datACGT\n"},
        {"MEGA", imp_exp::kMega, "#mega\nTITLE: t\n\n#sample_datum ACGT\n"},
        {"BIOSYS", imp_exp::kBiosys,
         "title\nNOTU=1, NLOC=1, CRT;\n(1(1X,A7))\nLOCI01\n\nSTEP DATA:\nDATYP=1,ALPHA\n"
         "(A7,3X,1(1X,A1,A1))\npop\nsample_  AB\nEND;\n"},
    };
    // The same halves with the flag lowered read and write the data.
    for (const int stop : {0, 1}) {
        for (const auto& source : sources) {
            SCOPED_TRACE(std::string(source.label) + (stop != 0 ? ", stopped" : ""));
            TempDir dir;
            CapturedLog log;
            write_file(dir.file("in.txt"), source.input);
            settings run;
            run.set_stop(stop);
            imp_exp translator;
            translator.set_run_settings(&run);
            std::ofstream temporary(dir.file("dum_vxl.vxp"));
            EXPECT_EQ(translator.import_data(source.format, dir.file("in.txt").c_str(),
                                             dir.file("dum_vxl.vxp").c_str(), &temporary),
                      1 - stop)
                << log.text();
            temporary.close();
            const std::string text = read_file(dir.file("dum_vxl.vxp"));
            EXPECT_EQ(text.find("sample_") != std::string::npos, stop == 0) << text;
            EXPECT_EQ(log.text().find("could not be translated"), std::string::npos) << log.text();
        }
    }

    const struct {
        const char* label;
        int format;
    } targets[] = {
        {"GENEPOP", imp_exp::kGenepop}, {"PHYLIP", imp_exp::kPhylip}, {"MEGA", imp_exp::kMega}};
    for (const int stop : {0, 1}) {
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(target.label) + (stop != 0 ? ", stopped" : ""));
            TempDir dir;
            InFolder here(dir);
            CapturedLog log;
            write_file(
                dir.file("dum_vxl.vxp"),
                one_sample_dna_project("t", 3, "{\n            sample_datum 3 ACGTA\n        }\n"));
            Project p;
            p.run_settings.set_stop(stop);
            imp_exp translator;
            translator.set_project(&p);
            translator.set_run_settings(&p.run_settings);
            std::ofstream out(dir.file("out.txt"));
            EXPECT_EQ(translator.export_data(target.format, dir.file("dum_vxl.vxp").c_str(),
                                             dir.file("out.txt").c_str(), &out),
                      1 - stop)
                << log.text();
            out.close();
            EXPECT_EQ(read_file(dir.file("out.txt")).empty(), stop != 0)
                << read_file(dir.file("out.txt"));
            EXPECT_EQ(log.text().find("was refused"), std::string::npos) << log.text();
            EXPECT_EQ(log.text().find("Writing") != std::string::npos, stop == 0) << log.text();
        }
    }
}

// An individual missing at every locus in both gene copies, which a run
// leaves out, is written by every format that holds genotypes, in its code
// for missing data: GENEPOP's 00, PHYLIP's and MEGA's ?, BIOSYS's ?. The
// individuals around it keep their codes (each locus's list begins with the
// recessive-allele place holder: A and C are 02, G 03).
TEST(ProjectTranslate, UntypedIndividualIsWrittenInTheFormatsCodeForMissingData) {
    struct Case {
        int format;
        const char* file;
        std::string untyped; // the individual's lines, with its neighbours'
    };
    const std::vector<Case> cases = {
        {imp_exp::kGenepop, "out.gen", "\nPOP\ni1, 0202 0203 \ni2, 0000 0000 \ni3, 0202 0202 \n"},
        {imp_exp::kPhylip, "out.phy", "\ni101      AG\ni200      ??\ni201      ??\ni300      AC\n"},
        {imp_exp::kMega, "out.meg", "\n#i101  AG\n#i200  ??\n#i201  ??\n#i300  AC\n"},
        {imp_exp::kBiosys, "out.bio", "\ni2         ?? ??\ni3         AA CC\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        InFolder here(dir);
        CapturedLog log;
        write_file(dir.file("dum_vxl.vxp"), "[Profile]\n"
                                            "    Title=\"three individuals\"\n"
                                            "    NbSamples=1\n"
                                            "    DataType=DNA\n"
                                            "    GenotypicData=1\n"
                                            "    GameticPhase=0\n"
                                            "    LocusSeparator=NONE\n"
                                            "    MissingData='?'\n"
                                            "[Data]\n"
                                            "    [[Samples]]\n"
                                            "        SampleName=\"p\"\n"
                                            "        SampleSize=3\n"
                                            "        SampleData={\n"
                                            "            i1 1 AC\n"
                                            "                 AG\n"
                                            "            i2 1 ??\n"
                                            "                 ??\n"
                                            "            i3 1 AC\n"
                                            "                 AC\n"
                                            "        }\n");
        Project p;
        imp_exp translator;
        translator.set_project(&p);
        std::ofstream out(dir.file(c.file));
        ASSERT_EQ(translator.export_data(c.format, dir.file("dum_vxl.vxp").c_str(),
                                         dir.file(c.file).c_str(), &out),
                  1)
            << c.file << log.text();
        out.close();
        const std::string written = read_file(dir.file(c.file));
        EXPECT_NE(written.find(c.untyped), std::string::npos) << c.file << "\n" << written;
        // Nothing of it is said to be left out.
        EXPECT_EQ(log.text().find("left out of sample"), std::string::npos) << log.text();
    }
}
