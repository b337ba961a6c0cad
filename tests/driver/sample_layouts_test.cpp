// The layouts of the samples section, read alike by a run, an exploration and
// a translation, each through its engine program. A project whose samples
// use the layouts that the keyword form writes (several keywords on a line,
// SampleSize before SampleName, the opening brace on a line below SampleData,
// data on the lines of both braces) gives the result document, the files of
// the exploration and the output of each translation that its twin of one
// keyword per line gives, for each data type, haploid and genotypic, with and
// without a structure that names the samples. A layout that none of them
// reads, where a run passed over a sample or a data line, is refused alike by
// all three, with the same line and the same line to write, which, put in
// place, reads as the twin does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/engine_run.h"
#include "support/tempdir.h"
#include "support/translate_run.h"

namespace fs = std::filesystem;

namespace {

// How a project file is read: a run, an exploration, a translation.
enum class Reading { RUN, EXPLORE, TRANSLATE };

const char* name_of(Reading reading) {
    return reading == Reading::RUN ? "run" : reading == Reading::EXPLORE ? "explore" : "translate";
}

// The settings of the runs: the standard indices, with the AMOVA (without
// permutations) of a project with a structure, whose groups the document
// shows.
std::string settings_text(bool structure) {
    return std::string("[Setting for Calculations]\nTaskNumber=") + (structure ? "513" : "1") +
           "\nXMLOutput=0\nHaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\n"
           "NumPermutationsAMOVA=0\nAllowedLevelOfMissingData=0.05\nDeletionWeight=1\n"
           "TransitionWeight=1\nTranversionWeight=1\n";
}

// What one reading gave: its exit status, log and standard error, and the
// files it wrote (the result document of a run, the files of an
// exploration, the output of a translation and its side files), with times,
// dates and the folder's path replaced by fixed words.
struct Outcome {
    int status = -1;
    std::string log;
    std::string err;
    std::map<std::string, std::string> files;
};

// The files that a reading writes for itself, whatever its project.
const std::set<std::string> kOwnFiles = {"Varnex_log.txt",
                                         "varnex.ini",
                                         ".varnex_work_files",
                                         ".varnex_run_lock",
                                         "compfinished_final",
                                         "randseed.txt",
                                         "vxl_run.txt",
                                         "vxl_run.vxs",
                                         "p.vxp",
                                         "p.vxs"};

std::string without_folder(std::string text, const TempDir& dir) {
    for (size_t at = text.find(dir.prefix()); at != std::string::npos;
         at = text.find(dir.prefix(), at)) {
        text.replace(at, dir.prefix().size(), "DIR/");
    }
    return strip_times(text);
}

// Reads the project `text` in a fresh folder, with the clock that seeds the
// random draws fixed: a run, an exploration or a translation into `format`.
// The files named in `side` (an external file of the project, by name and
// text) are written beside it, and are no output of a translation.
Outcome read_as(Reading reading, const std::string& text, bool structure,
                const std::string& format = "", const std::map<std::string, std::string>& side = {},
                const std::string& settings = "") {
    TempDir dir;
    write_file(dir.file("p.vxp"), text);
    for (const auto& [name, written] : side) {
        write_file(dir.file(name), written);
    }
    const Preloaded clock = with_fixed_clock("1000000 0 1000");
    Outcome got;
    RunResult r;
    std::string log = dir.file("p.res/Varnex_log.txt");
    switch (reading) {
    case Reading::RUN:
        write_file(dir.file("p.vxs"), settings.empty() ? settings_text(structure) : settings);
        r = run_at(dir.path(), program("varncore35_final"), "p.vxp p.vxs run_silent",
                   clock.words());
        got.files["document"] = without_folder(read_file(dir.file("p.res/p.htm")), dir);
        break;
    case Reading::EXPLORE:
        write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nexplore\np.vxp\n0\n0\nEND\n");
        r = run_at(dir.path(), program("varncore35_final"), "", clock.words());
        for (const char* name : {"samples.txt", "groups.txt", "vxl_pro.txt"}) {
            got.files[name] = read_file(dir.file(name));
        }
        break;
    case Reading::TRANSLATE:
        write_file(dir.file("vxl_run.txt"),
                   dir.prefix() + "\ntranslate\nVarnex\n" + format + "\np.vxp\np.out\n");
        r = run_at(dir.path(), program("varncore35_final"), "", clock.words());
        log = dir.file("Varnex_log.txt");
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && kOwnFiles.count(name) == 0 && side.count(name) == 0) {
                got.files[name] = without_folder(read_file(entry.path().string()), dir);
            }
        }
        break;
    }
    EXPECT_TRUE(clock.loaded_into("varncore35_final")) << r.err;
    got.status = r.status;
    got.log = read_file(log);
    got.err = r.err;
    return got;
}

// The readings of a twin of one keyword per line, each made once for the
// rows that compare their projects with it.
const Outcome& twin_read_as(Reading reading, const std::string& text, bool structure,
                            const std::string& format = "") {
    static std::map<std::string, Outcome> made;
    const std::string key = std::string(name_of(reading)) + "\n" + format + "\n" + text;
    const auto found = made.find(key);
    if (found != made.end()) {
        return found->second;
    }
    return made[key] = read_as(reading, text, structure, format);
}

// The number of the line of `text` that begins with the first `part`.
int line_of(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// ------------------------------------------------------------ data types

// One sample's data: its size (gene copies, or individuals of genotypic
// data), its data lines, and the gene copies that they hold, counted by hand.
struct SampleData {
    const char* name;
    int size;
    std::vector<std::string> lines;
    int gene_copies;
};

// A data type, haploid or genotypic, with the profile keys that say so, the
// subsections before the samples, three samples, whether a structure groups
// them, and the formats that a translation writes them in.
struct DataTypeRow {
    const char* name;
    std::string profile;
    std::string before_samples;
    std::vector<SampleData> samples;
    bool structure;
    std::vector<std::string> formats;
};

void PrintTo(const DataTypeRow& row, std::ostream* os) {
    *os << row.name;
}

// The sample's block, one keyword per line, the braces on the SampleData
// line and on a line of their own.
std::string twin_block(const SampleData& s) {
    std::string text = "        SampleName=\"" + std::string(s.name) +
                       "\"\n        SampleSize=" + std::to_string(s.size) +
                       "\n        SampleData= {\n";
    for (const std::string& line : s.lines) {
        text += "            " + line + "\n";
    }
    return text + "        }\n";
}

// The same data in the keyword form's layout: the three keywords on one
// line, data on the line of the opening brace and the closing brace ending
// the last data line.
std::string one_line_block(const SampleData& s) {
    std::string text = "        SampleName=\"" + std::string(s.name) +
                       "\" SampleSize=" + std::to_string(s.size) + " SampleData= {";
    for (size_t k = 0; k < s.lines.size(); ++k) {
        text += (k == 0 ? " " : "            ") + s.lines[k] +
                (k + 1 == s.lines.size() ? " }\n" : "\n");
    }
    return text;
}

// The size before the name, and the opening brace on a line below
// SampleData, after a comment and a blank line, with data after it.
std::string brace_below_block(const SampleData& s) {
    std::string text = "        SampleSize=" + std::to_string(s.size) + "\n        SampleName=\"" +
                       s.name + "\"\n        SampleData=\n        # the data below\n\n";
    for (size_t k = 0; k < s.lines.size(); ++k) {
        text += (k == 0 ? "        { " : "            ") + s.lines[k] + "\n";
    }
    return text + "        }\n";
}

std::string project_text(const DataTypeRow& row, bool layouts) {
    std::string text = "[Profile]\n    Title=\"Sample layouts\"\n    NbSamples=3\n" + row.profile +
                       "[Data]\n" + row.before_samples + "    [[Samples]]\n" +
                       twin_block(row.samples[0]) +
                       (layouts ? one_line_block(row.samples[1]) + brace_below_block(row.samples[2])
                                : twin_block(row.samples[1]) + twin_block(row.samples[2]));
    if (row.structure) {
        text += "    [[Structure]]\n        StructureName=\"Two groups\"\n        NbGroups=2\n"
                "        Group={ \"" +
                std::string(row.samples[0].name) + "\" \"" + row.samples[1].name +
                "\" }\n        Group={ \"" + row.samples[2].name + "\" }\n";
    }
    return text;
}

const std::string kMatrix = "    [[DistanceMatrix]]\n        MatrixName=\"dist\"\n"
                            "        MatrixSize=3\n        LabelPosition=LINE\n"
                            "        MatrixData={\n            h1 h2 h3\n            0\n"
                            "            1 0\n            2 3 0\n        }\n";

const std::vector<SampleData> kCounts = {{"North", 5, {"h1 3", "h2 2"}, 5},
                                         {"Bay", 5, {"h1 1", "h2 2", "h3 2"}, 5},
                                         {"South", 4, {"h1 1", "h3 3"}, 4}};

const DataTypeRow kDataTypes[] = {
    {"frequency_haploid_in_groups",
     "    DataType=FREQUENCY\n    GenotypicData=0\n    LocusSeparator=NONE\n",
     kMatrix,
     kCounts,
     true,
     {"Dravik"}},
    {"frequency_haploid",
     "    DataType=FREQUENCY\n    GenotypicData=0\n    LocusSeparator=NONE\n",
     kMatrix,
     kCounts,
     false,
     {}},
    {"dna_haploid_in_groups",
     "    DataType=DNA\n    GenotypicData=0\n    LocusSeparator=NONE\n    MissingData='?'\n",
     "",
     {{"North", 3, {"h1 2 ACGTACGT", "h2 1 ACGTTCGT"}, 3},
      {"Bay", 4, {"h1 1", "h3 2 ACCTACGT", "h4 1 TCGTACGT"}, 4},
      {"South", 2, {"h2 1", "h5 1 ACGTACGA"}, 2}},
     true,
     {"Phylip", "Mega", "Genepop"}},
    {"dna_genotypic",
     "    DataType=DNA\n    GenotypicData=1\n    GameticPhase=1\n    LocusSeparator=NONE\n"
     "    MissingData='?'\n",
     "",
     {{"North", 2, {"i1 1 ACGTACGT", "   ACGTTCGT", "i2 1 ACGTACGT", "   ACGTACGT"}, 4},
      {"Bay", 2, {"i3 1 ACCTACGT", "   ACGTACGT", "i4 1 TCGTACGT", "   ACCTACGT"}, 4},
      {"South", 1, {"i5 1 ACGTACGA", "   ACGTACGA"}, 2}},
     false,
     {"Biosys", "Genepop", "Mega"}},
    {"rflp_haploid_in_groups",
     "    DataType=RFLP\n    GenotypicData=0\n    LocusSeparator=NONE\n    MissingData='?'\n",
     "",
     {{"North", 3, {"r1 2 0110", "r2 1 0111"}, 3},
      {"Bay", 3, {"r1 1", "r3 2 1110"}, 3},
      {"South", 2, {"r2 2"}, 2}},
     true,
     {"Phylip", "Genepop"}},
    {"microsat_genotypic_of_unknown_phase_in_groups",
     "    DataType=MICROSAT\n    GenotypicData=1\n    GameticPhase=0\n"
     "    LocusSeparator=WHITESPACE\n    MissingData='?'\n",
     "",
     {{"North", 2, {"m1 1 102 151", "   104 153", "m2 1 102 151", "   102 151"}, 4},
      {"Bay", 2, {"m3 1 104 153", "   106 151", "m4 1 102 153", "   104 151"}, 4},
      {"South", 2, {"m5 2 106 151", "   106 153"}, 4}},
     true,
     {"Genepop", "Biosys"}},
    {"standard_haploid",
     "    DataType=STANDARD\n    GenotypicData=0\n    LocusSeparator=WHITESPACE\n"
     "    MissingData='?'\n",
     "",
     {{"North", 3, {"s1 2 A x", "s2 1 B x"}, 3},
      {"Bay", 2, {"s1 1", "s3 1 B y"}, 2},
      {"South", 3, {"s3 3"}, 3}},
     false,
     {"Genepop"}},
    {"standard_genotypic_in_groups",
     "    DataType=STANDARD\n    GenotypicData=1\n    GameticPhase=1\n"
     "    LocusSeparator=WHITESPACE\n    MissingData='?'\n",
     "",
     {{"North", 2, {"t1 1 A x", "   B x", "t2 1 A y", "   A x"}, 4},
      {"Bay", 1, {"t3 1 B y", "   B x"}, 2},
      {"South", 1, {"t4 1 A y", "   B y"}, 2}},
     true,
     {"Biosys", "Genepop"}},
};

class DataTypeLayouts : public ::testing::TestWithParam<DataTypeRow> {};

TEST_P(DataTypeLayouts, ReadAsTheTwinOfOneKeywordPerLineInEveryReading) {
    const DataTypeRow& row = GetParam();
    const std::string twin = project_text(row, false);
    const std::string layouts = project_text(row, true);
    // The twin's run reads each sample's gene copies, as counted by hand.
    const Outcome& run = twin_read_as(Reading::RUN, twin, row.structure);
    ASSERT_EQ(run.status, 0) << run.log << run.err;
    std::vector<std::string> counted;
    for (const SampleData& s : row.samples) {
        counted.push_back(std::string("== Sample : \t") + s.name);
        counted.push_back("No. of gene copies       : " + std::to_string(s.gene_copies));
    }
    EXPECT_EQ(missing_excerpt(split_lines(run.files.at("document")), counted), "");
    std::vector<std::pair<Reading, std::string>> readings = {{Reading::RUN, ""},
                                                             {Reading::EXPLORE, ""}};
    for (const std::string& format : row.formats) {
        readings.emplace_back(Reading::TRANSLATE, format);
    }
    for (const auto& [reading, format] : readings) {
        SCOPED_TRACE(std::string(name_of(reading)) + " " + format);
        const Outcome& expected = twin_read_as(reading, twin, row.structure, format);
        ASSERT_EQ(expected.status, 0) << expected.log << expected.err;
        const Outcome got = read_as(reading, layouts, row.structure, format);
        EXPECT_EQ(got.status, 0) << got.log << got.err;
        EXPECT_EQ(got.err, expected.err);
        EXPECT_EQ(got.files, expected.files) << got.log;
    }
}

std::string data_type_name(const ::testing::TestParamInfo<DataTypeRow>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, DataTypeLayouts, ::testing::ValuesIn(kDataTypes),
                         data_type_name);

// ------------------------------------------------------------- one sample

// A layout of the data of the sample Bay of haplotype counts in two groups
// (the first row of the data types), in place of its block of one keyword
// per line and the line of the next sample's name: read as that block is by
// a run, an exploration and a translation into Dravik; or refused alike at
// the line `line` lines below Bay's SampleName, with the words `refusal`
// ("B+<k>" in them names the line k lines below it), and read as the twin
// once the line `fixed_line` lines below it is written as `fixed` (-1: no
// one line mends the layout).
struct BayLayout {
    const char* name;
    std::string block;
    int line = -1;
    std::string refusal = {};
    int fixed_line = -1;
    std::string fixed = {};
    // Files beside the project (an external file that the block names).
    std::map<std::string, std::string> side = {};
};

void PrintTo(const BayLayout& layout, std::ostream* os) {
    *os << layout.name;
}

// The refusal's words with each "B+<k>" written as the number of the line
// k lines below `bay`.
std::string with_lines(std::string words, int bay) {
    for (size_t at = words.find("B+"); at != std::string::npos; at = words.find("B+", at)) {
        const size_t digits = words.find_first_not_of("0123456789", at + 2);
        const int k = std::stoi(words.substr(at + 2, digits - at - 2));
        words.replace(at, digits - at, std::to_string(bay + k));
    }
    return words;
}

const std::string kSouthName = "        SampleName=\"South\"\n";
const std::string kBayData = "            h1   1\n            h2   2\n            h3   2\n";

const BayLayout kBayLayouts[] = {
    {"the_three_keywords_on_one_line", "        SampleName=\"Bay\" SampleSize=5 SampleData= {\n" +
                                           kBayData + "        }\n" + kSouthName},
    {"data_on_the_line_of_the_opening_brace",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData= { h1   1\n"
     "            h2   2\n            h3   2\n        }\n" +
         kSouthName},
    {"the_closing_brace_ending_the_last_data_line",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData= {\n"
     "            h1   1\n            h2   2\n            h3   2 }\n" +
         kSouthName},
    {"the_opening_brace_on_the_line_below",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData=\n        {\n" +
         kBayData + "        }\n" + kSouthName},
    {"the_size_before_the_name",
     "        SampleSize=5\n        SampleName=\"Bay\"\n        SampleData= {\n" + kBayData +
         "        }\n" + kSouthName},
    {"data_without_their_opening_brace",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData=\n" + kBayData +
         "        }\n" + kSouthName,
     3,
     "h1 1 stands where the opening brace of the data of sample \"Bay\" belongs (SampleData on "
     "line B+2), where nothing is read: write line B+2 as SampleData= {",
     2, "        SampleData= {"},
    {"the_closing_brace_missing_before_the_next_sample",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData= {\n" + kBayData +
         kSouthName,
     6,
     "SampleName=\"South\" stands inside the braces of the data of sample \"Bay\", whose closing "
     "brace is missing: write line B+5 as h3 2 }",
     5, "            h3   2 }"},
    {"a_data_line_below_the_closing_brace",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData= {\n"
     "            h1   1\n            h2   2\n        }\n            h3   2\n" +
         kSouthName,
     6,
     "h3 2 stands after the closing brace of the data of sample \"Bay\" (line B+5), where "
     "nothing is read: write the data lines of a sample before its closing brace"},
    {"the_next_name_after_the_closing_brace",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        SampleData= {\n"
     "            h1   1\n            h2   2\n            h3   2 } SampleName=\"South\"\n",
     5,
     "SampleName=\"South\" stands after the closing brace of the data of sample \"Bay\", where "
     "nothing is read: write it on a line of its own, below the closing brace",
     5, "            h3   2 }\n" + kSouthName},
    {"a_keyword_of_the_profile",
     "        SampleName=\"Bay\"\n        SampleSize=5\n        Frequency=ABS\n"
     "        SampleData= {\n" +
         kBayData + "        }\n" + kSouthName,
     2,
     "Frequency is no keyword of the [[Samples]] section, which reads SampleName, SampleSize, "
     "SampleData and SampleLocation: write it in the [Profile] section, where it holds for "
     "every sample",
     2, ""},
    {"a_misspelt_keyword",
     "        SampleName=\"Bay\"\n        SampleSze=5\n        SampleData= {\n" + kBayData +
         "        }\n" + kSouthName,
     1,
     "SampleSze is no keyword of the [[Samples]] section, which reads SampleName, SampleSize, "
     "SampleData and SampleLocation: write one of them before the equal sign, or leave the line "
     "out",
     1, "        SampleSize=5"},
    {"the_external_file_named_after_the_name_and_size_on_their_line",
     "        SampleName=\"Bay\" SampleSize=5 SampleData= EXTERN \"bay.txt\"\n" + kSouthName,
     -1,
     {},
     -1,
     {},
     {{"bay.txt", kBayData}}},
    {"a_location_without_its_parentheses_before_the_data",
     "        SampleName=\"Bay\"\n        SampleSize=5\n"
     "        SampleLocation= 6.5, 46.25 SampleData= {\n" +
         kBayData + "        }\n" + kSouthName,
     3,
     "h1 1 stands before the SampleData of sample \"Bay\" (SampleName on line B+0), where "
     "nothing is read: the SampleLocation entry on line B+2, SampleLocation= 6.5, 46.25 "
     "SampleData= {, takes the rest of its line as the sample's place, its SampleData too: "
     "write the place in parentheses, in the form (x, y), as in SampleLocation= (6.5, 46.25) "
     "SampleData= {",
     2, "        SampleLocation= (6.5, 46.25) SampleData= {"},
    {"a_second_name_before_the_data_of_the_first",
     "        SampleName=\"Bay\"\n        SampleName=\"Creek\"\n        SampleSize=5\n"
     "        SampleData= {\n" +
         kBayData + "        }\n" + kSouthName,
     1,
     "SampleName=\"Creek\" follows the SampleName of sample \"Bay\" (line B+0), which has no "
     "SampleData: write the data of sample \"Bay\" (SampleData= { and the data lines, then their "
     "closing brace) before this line, or leave that sample out",
     1, ""},
};

class BayLayouts : public ::testing::TestWithParam<BayLayout> {};

TEST_P(BayLayouts, ReadAlikeOrRefusedAlikeWithALineThatReads) {
    const BayLayout& layout = GetParam();
    const DataTypeRow& counts = kDataTypes[0];
    const std::string twin = project_text(counts, false);
    const std::string replaced = twin_block(counts.samples[1]) + kSouthName;
    const int bay = line_of(twin, "        SampleName=\"Bay\"");
    const std::string text = text_with(twin, {{replaced, layout.block}});
    for (const Reading reading : {Reading::RUN, Reading::EXPLORE, Reading::TRANSLATE}) {
        SCOPED_TRACE(name_of(reading));
        const std::string format = reading == Reading::TRANSLATE ? "Dravik" : "";
        const Outcome& expected = twin_read_as(reading, twin, true, format);
        ASSERT_EQ(expected.status, 0) << expected.log << expected.err;
        Outcome got = read_as(reading, text, true, format, layout.side);
        if (layout.line < 0) {
            EXPECT_EQ(got.status, 0) << got.log << got.err;
            if (!layout.side.empty() && reading == Reading::RUN) {
                // The document of a run says that a sample is read from an
                // external file, and nothing else differs.
                got.files["document"] =
                    text_with(got.files["document"],
                              {{" #[INFO # 1] : reading sample data in external file\n", ""}});
            }
            EXPECT_EQ(got.files, expected.files) << got.log;
            continue;
        }
        const std::string detail = "\tProject file, Line #" + std::to_string(bay + layout.line) +
                                   " : " + with_lines(layout.refusal, bay) + "\n";
        EXPECT_NE(got.status, 0);
        EXPECT_NE(got.log.find(detail), std::string::npos) << got.log;
        // A run and an exploration repeat it on standard error.
        if (reading != Reading::TRANSLATE) {
            EXPECT_NE(got.err.find(detail), std::string::npos) << got.err;
        }
        if (layout.fixed_line >= 0) {
            const Outcome fixed =
                read_as(reading, with_line(text, bay + layout.fixed_line, layout.fixed), true,
                        format, layout.side);
            EXPECT_EQ(fixed.status, 0) << fixed.log << fixed.err;
            EXPECT_EQ(fixed.files, expected.files) << fixed.log;
        }
    }
}

std::string bay_layout_name(const ::testing::TestParamInfo<BayLayout>& layout) {
    return layout.param.name;
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, BayLayouts, ::testing::ValuesIn(kBayLayouts), bay_layout_name);

// ------------------------------------------------------ the other sections

// The profile, the distance matrix and the Mantel section with several
// keywords on a line, as the keyword form writes them, and their twin of one
// keyword per line.
const std::string kSeveralPerLine =
    "[Profile]\n    Title = \"Keyword lines\"   NbSamples = 3\n"
    "    DataType=DNA   GenotypicData=0\n    LocusSeparator=NONE   MissingData='?'\n"
    "[Data]\n    [[DistanceMatrix]]\n        MatrixName=\"steps\"   MatrixSize=3\n"
    "        LabelPosition=LINE\n        MatrixData={\n            h1 h2 h3\n            0\n"
    "            1 0\n            1 2 0\n        }\n    [[Samples]]\n";
const std::string kOnePerLine =
    "[Profile]\n    Title = \"Keyword lines\"\n    NbSamples = 3\n    DataType=DNA\n"
    "    GenotypicData=0\n    LocusSeparator=NONE\n    MissingData='?'\n"
    "[Data]\n    [[DistanceMatrix]]\n        MatrixName=\"steps\"\n        MatrixSize=3\n"
    "        LabelPosition=LINE\n        MatrixData={\n            h1 h2 h3\n            0\n"
    "            1 0\n            1 2 0\n        }\n    [[Samples]]\n";
const std::vector<SampleData> kRiver = {{"North", 3, {"h1 2 ACGTACGT", "h2 1 ACGTTCGT"}, 3},
                                        {"Bay", 3, {"h2 2", "h3 1 ACCTACGT"}, 3},
                                        {"South", 3, {"h3 3"}, 3}};
const std::string kMantelSeveral =
    "    [[Mantel]]\n        YMatrix = \"fst\"   MatrixSize=3   MatrixNumber=2\n"
    "        YMatrixLabels={\"North\" \"Bay\" \"South\"}\n"
    "        DistMatMantel={\n            0\n            12 0\n            40 28 0\n        }\n"
    "        UsedYMatrixLabels={\"North\" \"Bay\" \"South\"}\n";
const std::string kMantelOne =
    "    [[Mantel]]\n        YMatrix = \"fst\"\n        MatrixSize=3\n        MatrixNumber=2\n"
    "        YMatrixLabels={\"North\" \"Bay\" \"South\"}\n"
    "        DistMatMantel={\n            0\n            12 0\n            40 28 0\n        }\n"
    "        UsedYMatrixLabels={\"North\" \"Bay\" \"South\"}\n";

// The settings of a run that computes the pairwise FST and the Mantel test
// between them and the distances of the Mantel section (100 permutations),
// with the AMOVA of a project with a structure.
std::string mantel_settings(bool structure) {
    return text_with(settings_text(structure),
                     {{structure ? "TaskNumber=513\n" : "TaskNumber=1\n",
                       structure ? "TaskNumber=67073\n" : "TaskNumber=66560\n"}}) +
           "ComputePairwiseFST=1\nNumPermMantel=100\n";
}

std::string river_project(const std::string& head, const std::string& mantel) {
    std::string text = head;
    for (const SampleData& s : kRiver) {
        text += twin_block(s);
    }
    return text + mantel;
}

TEST(KeywordLines, SeveralKeywordsOnALineOfEverySectionReadAsTheTwinInEveryReading) {
    const std::string twin = river_project(kOnePerLine, kMantelOne);
    // Each section's keywords on one line, and only one section's at a time,
    // so that a keyword passed over shows as that section's.
    const std::vector<std::pair<const char*, std::string>> projects = {
        {"profile and matrix", river_project(kSeveralPerLine, kMantelOne)},
        {"Mantel", river_project(kOnePerLine, kMantelSeveral)},
        {"all", river_project(kSeveralPerLine, kMantelSeveral)}};
    const std::string settings = mantel_settings(false);
    const std::vector<std::pair<Reading, std::string>> readings = {
        {Reading::RUN, ""}, {Reading::EXPLORE, ""}, {Reading::TRANSLATE, "Phylip"}};
    for (const auto& [reading, format] : readings) {
        const Outcome expected = read_as(reading, twin, false, format, {}, settings);
        ASSERT_EQ(expected.status, 0) << expected.log << expected.err;
        if (reading == Reading::RUN) {
            // The twin's run reads the matrix and runs the Mantel test.
            EXPECT_NE(expected.log.find("Reading distance matrix"), std::string::npos);
            EXPECT_NE(expected.files.at("document").find("MANTEL TESTS"), std::string::npos);
        }
        for (const auto& [name, text] : projects) {
            SCOPED_TRACE(std::string(name) + ", " + name_of(reading));
            const Outcome got = read_as(reading, text, false, format, {}, settings);
            EXPECT_EQ(got.status, 0) << got.log << got.err;
            EXPECT_EQ(got.err, expected.err);
            EXPECT_EQ(got.files, expected.files) << got.log;
        }
    }
}

// The projects of the keyword form in tests/data/keyword, several keywords
// on a line of every section, read as their twin of one keyword per line
// (tests/data/reader/ex_dna_struct_dm.vxp, with the same Mantel section for
// the project of five subsections) by a run, an exploration and a
// translation.
TEST(KeywordLines, KeywordFormProjectsReadAsTheirTwinInEveryReading) {
    const std::string data = VARNEX_TEST_DATA_DIR;
    const std::string twin = read_file(data + "/reader/ex_dna_struct_dm.vxp");
    const std::string mantel = "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                               "YMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}\n"
                               "DistMatMantel={\n0\n1 0\n2 3 0\n4 5 6 0\n}\n";
    const std::string settings = mantel_settings(true);
    // A run needs the labels that the Mantel test uses, which the keyword
    // form may leave out: both give them.
    const std::vector<std::array<std::string, 3>> projects = {
        {"dna_struct_dm.vxp", twin, ""},
        {"dna_five_subsections.vxp", twin + mantel + "UsedYMatrixLabels={\"p1\" \"p2\" \"p4\"}\n",
         "    usedymatrixlabels = { \"p1\" \"p2\" \"p4\" }\n"}};
    for (const auto& [name, expected_text, added] : projects) {
        const std::string text = read_file(data + "/keyword/" + name) + added;
        for (const auto& [reading, format] : std::vector<std::pair<Reading, std::string>>{
                 {Reading::RUN, ""}, {Reading::EXPLORE, ""}, {Reading::TRANSLATE, "Phylip"}}) {
            SCOPED_TRACE(name + ", " + name_of(reading));
            const Outcome expected = read_as(reading, expected_text, true, format, {}, settings);
            ASSERT_EQ(expected.status, 0) << expected.log << expected.err;
            const Outcome got = read_as(reading, text, true, format, {}, settings);
            EXPECT_EQ(got.status, 0) << got.log << got.err;
            EXPECT_EQ(got.err, expected.err);
            EXPECT_EQ(got.files, expected.files) << got.log;
        }
    }
}

// ------------------------------------------------------ one reader line

// The text with every `from` replaced by `to`.
std::string every_replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// What a reading does with a project: reads it as its twin (`line` -1), or
// refuses it at line `line` with the words `refusal`.
struct LineOutcome {
    int line = -1;
    std::string refusal = {};
};

// A project whose lines a run, an exploration and a translation (into
// Phylip) read alike, as its twin written as every reader has always read
// it, or refuse with the line and what to write there; once the text
// `fixed` is put in place of `fix` (when given), the project reads as the
// twin in every reading.
struct ReaderLine {
    const char* name;
    std::string twin;
    std::string text;
    LineOutcome run = {};
    LineOutcome explore = {};
    LineOutcome translate = {};
    std::map<std::string, std::string> side = {};
    bool structure = false;
    std::pair<std::string, std::string> fix = {};
};

void PrintTo(const ReaderLine& row, std::ostream* os) {
    *os << row.name;
}

const std::string kRiverTwin = river_project(kOnePerLine, kMantelOne);
const std::string kBayBlock =
    "        SampleName=\"Bay\"\n        SampleSize=3\n        SampleData= {\n"
    "            h2 2\n            h3 1 ACCTACGT\n        }\n";
const std::string kRiverLabels = "{\"North\" \"Bay\" \"South\"}";

// The river's haplotypes defined in a list of a file of its own, Bay's data
// and the distances of the Mantel section in files of their own too.
const std::string kExternalTwin = text_with(
    kRiverTwin,
    {{"[Data]\n", "[Data]\n    [[HaplotypeDefinition]]\n        HaplListName=\"list1\"\n"
                  "        HaplList = EXTERN \"h.txt\"\n"},
     {"h1 2 ACGTACGT", "h1 2"},
     {"h2 1 ACGTTCGT", "h2 1"},
     {kBayBlock, "        SampleName=\"Bay\"\n        SampleSize=3\n"
                 "        SampleData= EXTERN \"bay.txt\"\n"},
     {"        DistMatMantel={\n            0\n            12 0\n            40 28 0\n        }\n",
      "        DistMatMantel= EXTERN \"x1.txt\"\n"}});
const std::map<std::string, std::string> kExternalFiles = {
    {"h.txt", "h1 ACGTACGT\nh2 ACGTTCGT\nh3 ACCTACGT\n"},
    {"bay.txt", "h2 2\nh3 1\n"},
    {"x1.txt", "0\n12 0\n40 28 0\n"}};

// The sample Bay named EXTERN, its data in a file of its own.
const std::string kExternNamedTwin =
    text_with(kRiverTwin, {{kBayBlock, "        SampleName=\"EXTERN\"\n        SampleSize=3\n"
                                       "        SampleData= EXTERN \"bay.txt\"\n"},
                           {kRiverLabels, "{\"North\" \"EXTERN\" \"South\"}"},
                           {kRiverLabels, "{\"North\" \"EXTERN\" \"South\"}"}});

// The project of five subsections in the keyword form and its twin of one
// keyword per line, whose Mantel section uses every label.
std::string data_file(const std::string& name) {
    return read_file(std::string(VARNEX_TEST_DATA_DIR) + "/" + name);
}
const std::string kAllLabelsUsed = "UsedYMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}";

const ReaderLine kReaderLines[] = {
    {"blanks_and_tabs_around_the_equal_sign", kRiverTwin,
     text_with(kRiverTwin, {{"    NbSamples = 3\n", "    NbSamples\t= 3\n"},
                            {"    DataType=DNA\n", "    DataType \t=\tDNA\n"},
                            {"        MatrixName=\"steps\"\n", "        MatrixName\t=\"steps\"\n"},
                            {"        MatrixNumber=2\n", "        MatrixNumber\t= 2\n"}})},
    {"extern_in_lower_case",
     kExternalTwin,
     every_replaced(kExternalTwin, "EXTERN", "extern"),
     {},
     {},
     {},
     kExternalFiles},
    {"two_label_lists_on_one_line", kRiverTwin,
     river_project(
         kOnePerLine,
         text_with(kMantelOne, {{"        YMatrixLabels=" + kRiverLabels + "\n",
                                 "        YMatrixLabels=" + kRiverLabels +
                                     " UsedYMatrixLabels=" + kRiverLabels + "\n"},
                                {"        UsedYMatrixLabels=" + kRiverLabels + "\n", ""}}))},
    {"texts_in_single_quotes_before_the_file_of_a_sample_named_extern",
     kExternNamedTwin,
     text_with(kExternNamedTwin,
               {{"    Title = \"Keyword lines\"\n", "    Title = 'Keyword lines'\n"},
                {"        SampleName=\"EXTERN\"\n        SampleSize=3\n"
                 "        SampleData= EXTERN \"bay.txt\"\n",
                 "        SampleName='EXTERN' SampleSize=3 SampleData= EXTERN 'bay.txt'\n"}}),
     {},
     {},
     {},
     {{"bay.txt", "h2 2\nh3 1 ACCTACGT\n"}}},
    // An exploration and a translation pass the Mantel section over.
    {"a_mantel_section_of_the_keyword_form_without_its_used_labels",
     data_file("reader/ex_dna_struct_dm.vxp") +
         "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
         "YMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}\n"
         "DistMatMantel={\n0\n1 0\n2 3 0\n4 5 6 0\n}\n" +
         kAllLabelsUsed + "\n",
     data_file("keyword/dna_five_subsections.vxp"),
     {53, "the [[Mantel]] section gives no UsedYMatrixLabels, the labels of the samples whose "
          "rows the Mantel test uses: write " +
              kAllLabelsUsed +
              " below its matrices, or name there the labels of YMatrixLabels that the test "
              "uses (at least 3, and 4 for a partial test)"},
     {},
     {},
     {},
     true,
     {"4 5 6 0\n}\n", "4 5 6 0\n}\n" + kAllLabelsUsed + "\n"}},
};

class ReaderLines : public ::testing::TestWithParam<ReaderLine> {};

TEST_P(ReaderLines, ReadAlikeOrRefusedWithTheLineAndWhatToWrite) {
    const ReaderLine& row = GetParam();
    const std::string settings = mantel_settings(row.structure);
    const std::vector<std::tuple<Reading, std::string, LineOutcome>> readings = {
        {Reading::RUN, "", row.run},
        {Reading::EXPLORE, "", row.explore},
        {Reading::TRANSLATE, "Phylip", row.translate}};
    for (const auto& [reading, format, outcome] : readings) {
        SCOPED_TRACE(name_of(reading));
        const Outcome expected =
            read_as(reading, row.twin, row.structure, format, row.side, settings);
        ASSERT_EQ(expected.status, 0) << expected.log << expected.err;
        if (reading == Reading::RUN) {
            // The twin's run makes the Mantel test of its labels.
            EXPECT_NE(expected.files.at("document").find("MANTEL TESTS"), std::string::npos);
        }
        const Outcome got = read_as(reading, row.text, row.structure, format, row.side, settings);
        if (outcome.line < 0) {
            EXPECT_EQ(got.status, 0) << got.log << got.err;
            EXPECT_EQ(got.err, expected.err);
            EXPECT_EQ(got.files, expected.files) << got.log;
            continue;
        }
        const std::string detail = "\tProject file, Line #" + std::to_string(outcome.line) + " : " +
                                   outcome.refusal + "\n";
        EXPECT_NE(got.status, 0);
        EXPECT_NE(got.log.find(detail), std::string::npos) << got.log;
        EXPECT_NE(got.err.find(detail), std::string::npos) << got.err;
        // The log says nothing that the refusal belies.
        EXPECT_EQ(got.log.find("We shall assume"), std::string::npos) << got.log;
        const Outcome fixed = read_as(reading, text_with(row.text, {row.fix}), row.structure,
                                      format, row.side, settings);
        EXPECT_EQ(fixed.status, 0) << fixed.log << fixed.err;
        EXPECT_EQ(fixed.files, expected.files) << fixed.log;
    }
}

std::string reader_line_name(const ::testing::TestParamInfo<ReaderLine>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, ReaderLines, ::testing::ValuesIn(kReaderLines),
                         reader_line_name);

} // namespace
