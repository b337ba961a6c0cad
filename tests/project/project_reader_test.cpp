// The project file read line by line (Project::newOpen): whole example
// projects of every data type, the profile keywords and their bad values,
// the section hand-offs, the end-of-input checks, and the broken projects
// that must be refused with their log line and report.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/popmic.h"
#include "datatypes/poprflp.h"
#include "datatypes/popsta.h"
#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

const char* const kReader = "Project::newOpen()";
const char* const kValue = "readStringContent(...)";
const char* const kEqual = "checkForPresenceOfEqualSign(...)";
const char* const kSamplesReader = "Samples::NewRead()";
const char* const kStructureReader = "Structure::NewReadStructure";

std::string fixture(const std::string& name) {
    return std::string(VARNEX_TEST_DATA_DIR) + "/reader/" + name;
}

// Reads the project file at `path`; external files are looked up in `dir`,
// as a run looks them up in its folder of cleaned copies.
int read_project(Project& project, const std::string& path, const TempDir& dir) {
    project.run_settings.set_project_dir(my_string(dir.prefix().c_str()));
    return project.newOpen(my_string(path.c_str()));
}

// Writes the text as a project file in `dir` (with its extra files) and
// reads it.
int read_text(Project& project, const TempDir& dir, const std::string& text,
              const std::vector<std::pair<std::string, std::string>>& files = {}) {
    for (const auto& [name, content] : files) {
        write_file(dir.file(name), content);
    }
    write_file(dir.file("proj.vxp"), text);
    return read_project(project, dir.file("proj.vxp"), dir);
}

const char* class_of(Population* p) {
    if (dynamic_cast<PopulDNA*>(p) != nullptr) {
        return "DNA";
    }
    if (dynamic_cast<PopulRFLP*>(p) != nullptr) {
        return "RFLP";
    }
    if (dynamic_cast<PopulMicrosat*>(p) != nullptr) {
        return "MICROSAT";
    }
    if (dynamic_cast<PopulStandard*>(p) != nullptr) {
        return "STANDARD";
    }
    return "Population";
}

// The profile, the samples (name, size in gene copies, class) and the group
// sizes of a project, on one line.
std::string dump(Project& p) {
    std::ostringstream os;
    os << "type=" << p.DataType << " genotypic=" << p.GenotypicData << " phase=" << p.GameticPhase
       << " separator=" << static_cast<int>(p.LocusSeparator) << " missing=" << p.MissingData
       << " frequency=" << p.Frequency << " nbsamples=" << p.NbSamples << ";";
    for (int i = 0; i < p.samples->NbPopulations(); ++i) {
        Population* s = (*p.samples)[i];
        os << " " << s->sample_name << ":" << s->sample_size << ":" << class_of(s);
    }
    os << "; groups=" << p.structure->nb_groups << " [";
    for (int size : p.structure->group_sizes) {
        os << " " << size;
    }
    os << " ] grouped=" << p.structure->nb_grouped_samples;
    return os.str();
}

// A small DNA project: line 1 "[Profile]", the profile on lines 2 to 7, then
// "[Data]" and one sample of one gene copy (lines 8 to 14). A profile line
// whose keyword an override names is replaced by the override's line (a
// blank line when it is empty); an override of no such keyword adds its line
// after the profile.
std::string small_project(const std::vector<std::pair<std::string, std::string>>& overrides = {}) {
    std::vector<std::pair<std::string, std::string>> profile = {
        {"Title", "Title=\"t\""},
        {"NbSamples", "NbSamples=1"},
        {"DataType", "DataType=DNA"},
        {"GenotypicData", "GenotypicData=0"},
        {"LocusSeparator", "LocusSeparator=NONE"},
        {"MissingData", "MissingData='?'"}};
    std::vector<std::string> added;
    for (const auto& [key, line] : overrides) {
        bool replaced = false;
        for (auto& [k, l] : profile) {
            if (k == key) {
                l = line;
                replaced = true;
            }
        }
        if (!replaced) {
            added.push_back(line);
        }
    }
    std::string text = "[Profile]\n";
    for (const auto& kv : profile) {
        text += kv.second + "\n";
    }
    for (const std::string& line : added) {
        text += line + "\n";
    }
    return text + "[Data]\n[[Samples]]\nSampleName=\"pop\"\nSampleSize=1\nSampleData= {\n"
                  "h1 1 ACGT\n}\n";
}

// The detail of the warning about a subsection header that names no section.
std::string unknown_header(int line, const std::string& header) {
    return "Project file, Line #" + std::to_string(line) + " : the header \"" + header +
           "\" names no section of a project file ([[HaplotypeDefinition]], [[DistanceMatrix]], "
           "[[Samples]], [[Structure]] or [[Mantel]]): it is passed over, and the lines after it "
           "are read as if it were not there";
}

// The profile and samples of a project with four samples p1 to p4 (as the
// structure fixtures name them), up to the end of the samples section.
const std::string kFourSamples =
    "[Profile]\nTitle=\"four\"\nNbSamples=4\nDataType=DNA\nGenotypicData=0\n"
    "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n"
    "SampleName=\"p1\"\nSampleSize=1\nSampleData= {\nh1 1 ACGT\n}\n"
    "SampleName=\"p2\"\nSampleSize=1\nSampleData= {\nh1 1\n}\n"
    "SampleName=\"p3\"\nSampleSize=1\nSampleData= {\nh2 1 ACGA\n}\n"
    "SampleName=\"p4\"\nSampleSize=1\nSampleData= {\nh2 1\n}\n";

} // namespace

// ------------------------------------------------------- example projects

TEST(ProjectReader, ExampleProjectsOfEveryKindAreReadWhole) {
    struct Case {
        const char* file;
        std::string dump; // worked out from the fixture by hand
        int definitions;  // haplotype definitions in the project's list
    };
    const Case cases[] = {
        {"ex_dna_hap.vxp",
         "type=0 genotypic=0 phase=1 separator=0 missing=? frequency=0 nbsamples=2; "
         "pop1:3:DNA pop2:3:DNA; groups=0 [ ] grouped=0",
         3},
        // Two individuals per sample: four gene copies.
        {"ex_msat_geno.vxp",
         "type=2 genotypic=1 phase=0 separator=32 missing=? frequency=0 nbsamples=2; "
         "popA:4:MICROSAT popB:4:MICROSAT; groups=0 [ ] grouped=0",
         0},
        {"ex_freq.vxp",
         "type=4 genotypic=0 phase=1 separator=32 missing=? frequency=0 nbsamples=2; "
         "f1:10:STANDARD f2:10:STANDARD; groups=0 [ ] grouped=0",
         3},
        {"ex_dna_struct.vxp",
         "type=0 genotypic=0 phase=1 separator=0 missing=? frequency=0 nbsamples=4; "
         "p1:4:DNA p2:4:DNA p3:4:DNA p4:4:DNA; groups=2 [ 2 2 ] grouped=4",
         3},
        {"ex_dna_struct_dm.vxp",
         "type=0 genotypic=0 phase=1 separator=0 missing=? frequency=0 nbsamples=4; "
         "p1:4:DNA p2:4:DNA p3:4:DNA p4:4:DNA; groups=2 [ 2 2 ] grouped=4",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CapturedLog log;
        TempDir dir;
        Project project;
        ASSERT_EQ(read_project(project, fixture(c.file), dir), 1);
        EXPECT_EQ(dump(project), c.dump);
        EXPECT_EQ(project.haplo_list.size(), c.definitions);
        EXPECT_EQ(compare_reports(log, {}), "");
        // No end-of-input message: the reading ends with its timing line.
        const std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("done ! (", 0), 0u) << lines.back();
        EXPECT_EQ(log.count("Check your project file"), 0);
    }
}

TEST(ProjectReader, GivenDistanceMatrixAndStructureAreKept) {
    CapturedLog log;
    TempDir dir;
    Project project;
    ASSERT_EQ(read_project(project, fixture("ex_dna_struct_dm.vxp"), dir), 1);
    const DistMat& m = project.dist_mat;
    EXPECT_EQ(m.matrix_name, "hapdist");
    ASSERT_EQ(m.dimension(), 3);
    ASSERT_EQ(m.nb_labels_held(), 3);
    EXPECT_EQ(m.get_labels()[2], "h3");
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(m(2, 0), 2.0);
    EXPECT_EQ(m(2, 1), 1.0);
    // Every definition of the list has its label.
    EXPECT_EQ(project.haplo_list.associate_with1(m), 1);
    EXPECT_EQ(project.haplo_list.get_list_name(), "list1");

    const Structure& s = *project.structure;
    EXPECT_EQ(s.structure_name, "two groups");
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0][1], (*project.samples)[1]);
    EXPECT_EQ(s.groups[1][0], (*project.samples)[2]);
    EXPECT_EQ(project.IsAmovaStructure(), 1);
    EXPECT_EQ(compare_reports(log, {}), "");
}

// ----------------------------------------------------- profile keywords

TEST(ProjectReader, ProfileValuesAndTheirBadValues) {
    struct Case {
        std::string key;  // the profile line replaced (or a new one)
        std::string line; // the line in its place
        std::string field;
        std::string value; // the field's value after reading
        std::vector<ExpectedReport> reports;
        std::string log_line = {}; // a line the log must hold
    };
    auto field_of = [](Project& p, const std::string& f) -> std::string {
        std::ostringstream os;
        if (f == "DataType") {
            os << p.DataType;
        } else if (f == "Frequency") {
            os << p.Frequency;
        } else if (f == "FrequencyThreshold") {
            os << p.FrequencyThreshold;
        } else if (f == "GenotypicData") {
            os << p.GenotypicData;
        } else if (f == "GameticPhase") {
            os << p.GameticPhase;
        } else if (f == "RecessiveData") {
            os << p.RecessiveData;
        } else if (f == "RecessiveAllele") {
            os << p.RecessiveAllele << " " << p.RecessiveData;
        } else if (f == "NbSamples") {
            os << p.NbSamples << " " << p.samples->NbSamples;
        } else if (f == "LocusSeparator") {
            os << static_cast<int>(p.LocusSeparator);
        } else if (f == "MissingData") {
            os << p.MissingData;
        } else if (f == "Title") {
            os << p.Title;
        } else if (f == "EpsilonValue") {
            os << p.EpsilonValue;
        }
        return os.str();
    };
    const Case cases[] = {
        // The data type is read from the upper-case copy.
        {"DataType", "DataType=dna", "DataType", "0", {}},
        {"DataType", "DataType=cells", "DataType", "3", {{"WARNING", kReader, 75}}},
        // The frequency kind is case-sensitive.
        {"Frequency", "Frequency=REL", "Frequency", "1", {}},
        {"Frequency",
         "Frequency=rel",
         "Frequency",
         "0",
         {{"WARNING", kReader, 87}},
         "\tProject file, Line #8 : Invalid value (\"rel\") assigned to keyword \"Frequency\""},
        // A threshold line is not a Frequency line.
        {"FrequencyThreshold", "FrequencyThreshold=0.001", "FrequencyThreshold", "0.001", {}},
        {"FrequencyThreshold", "FrequencyThreshold=0.001", "Frequency", "0", {}},
        {"EpsilonValue", "EpsilonValue=x", "EpsilonValue", "1e-07", {{"WARNING", kValue, 190}}},
        {"GenotypicData", "GenotypicData=2", "GenotypicData", "0", {{"WARNING", kReader, 74}}},
        {"GameticPhase", "GameticPhase=1.9", "GameticPhase", "1", {}},
        {"GameticPhase", "GameticPhase=0", "GameticPhase", "0", {}},
        {"GameticPhase", "GameticPhase=2", "GameticPhase", "1", {{"WARNING", kReader, 89}}},
        {"RecessiveData", "RecessiveData=0.5", "RecessiveData", "0", {}},
        {"RecessiveAllele",
         "RecessiveAllele=\"a b\"",
         "RecessiveAllele",
         "null 0",
         {{"WARNING", kReader, 90}},
         "\tProject file, Line #8 : Invalid value (\"a b\") assigned to keyword "
         "\"RecessiveAllele\""},
        // No range check; the samples' own count follows the section.
        {"NbSamples", "NbSamples=-3", "NbSamples", "-3 1", {{"WARNING", kSamplesReader, 95}}},
        {"LocusSeparator", "LocusSeparator='/'", "LocusSeparator", "47", {}},
        {"LocusSeparator", "LocusSeparator=TAB", "LocusSeparator", "9", {}},
        {"LocusSeparator", "LocusSeparator=WHITESPACE", "LocusSeparator", "32", {}},
        // Unquoted, the text after '=' is judged after the quote warning.
        {"LocusSeparator", "LocusSeparator=/", "LocusSeparator", "47", {{"WARNING", kValue, 190}}},
        {"LocusSeparator",
         "LocusSeparator='ab'",
         "LocusSeparator",
         "32",
         {{"WARNING", kReader, 82}},
         "\tProject file, Line #6 : Invalid value ('ab\") assigned to keyword \"LocusSeparator\""},
        {"MissingData", "MissingData='? '", "MissingData", "?", {}},
        {"MissingData", "MissingData=\"-\"", "MissingData", "-", {}},
        {"MissingData",
         "MissingData='xy'",
         "MissingData",
         "?",
         {{"WARNING", kReader, 78}},
         "\tProject file, Line #7 : Invalid value (\"xy\") assigned to keyword \"MissingData\""},
        // A missing '=' keeps the value; the keyword counts as seen.
        {"Title", "Title \"t\"", "Title", "", {{"WARNING", kEqual, 188}}},
        {"Title", "Title=t", "Title", "", {{"WARNING", kValue, 190}}},
        // Keywords are looked for only before the '=': a title holding a
        // section header or another keyword is a title.
        {"Title",
         "Title=\"a [Structure] b NbSamples=9\"",
         "Title",
         "a [Structure] b NbSamples=9",
         {}},
        // Lines of keywords this reader does not know are ignored.
        {"UsedHaplList", "UsedHaplList=\"x\"", "Title", "t", {}},
        {"CompDistMatrix",
         "CompDistMatrix=1",
         "Title",
         "t",
         {},
         "\tProject file, Line #8 : Keyword \"CompDistMatrix\" is now obsolete. Please set this "
         "parameter directly throug the interface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " -> " + c.field);
        CapturedLog log;
        TempDir dir;
        Project project;
        ASSERT_EQ(read_text(project, dir, small_project({{c.key, c.line}})), 1);
        EXPECT_EQ(field_of(project, c.field), c.value);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        if (!c.log_line.empty()) {
            EXPECT_TRUE(has_line(log, c.log_line)) << log.text();
        }
    }
}

// ----------------------------------------------------- refused projects

TEST(ProjectReader, BrokenProjectsAreRefusedWithTheirLogLineAndReport) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedReport> reports;
        std::string log_line;
        std::vector<std::pair<std::string, std::string>> files = {};
    };
    const std::string profile = "[Profile]\nTitle=\"t\"\nNbSamples=1\nDataType=DNA\n"
                                "GenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n";
    const std::string samples = "[[Samples]]\nSampleName=\"pop\"\nSampleSize=1\n"
                                "SampleData= {\nh1 1 ACGT\n}\n";
    // "[[DistanceMatrix]]" is line 9, MatrixSize line 11.
    auto matrix = [&](const std::string& size) {
        return profile + "[Data]\n[[DistanceMatrix]]\nMatrixName=\"m\"\nMatrixSize=" + size +
               "\nLabelPosition=LINE\nMatrixData={\nh1\n0\n}\n" + samples;
    };
    const Case cases[] = {
        // A misspelt "[[Samples]]" is named first, with its line; the
        // structure then meets no samples.
        {"misspelt [[Samples]] header",
         profile + "[Data]\n[[Sampels]]\nSampleName=\"pop\"\nSampleSize=1\nSampleData= {\n"
                   "h1 1 ACGT\n}\n[[Structure]]\nNbGroups=1\nGroup={ \"pop\" }\n",
         {{"WARNING", kReader, 104, unknown_header(9, "[[Sampels]]")}, {"ERROR", kReader, 172}},
         "[STRUCTURE] section defined before the [SAMPLES] section. Aborting reading project"},
        {"structure before samples",
         profile + "[Data]\n[[Structure]]\nNbGroups=1\nGroup={ \"pop\" }\n" + samples,
         {{"ERROR", kReader, 172}},
         "[STRUCTURE] section defined before the [SAMPLES] section. Aborting reading project"},
        {"Mantel section before samples",
         profile + "[Data]\n[[Mantel]]\nMatrixSize=3\n" + samples,
         {{"ERROR", kReader, 196}},
         "[MANTEL] section defined before the [SAMPLES] section. Aborting reading project"},
        {"missing LocusSeparator",
         small_project({{"LocusSeparator", ""}}),
         {{"ERROR", kReader, 203}},
         "\tKeyword \"LocusSeparator\" not found. Check your project file."},
        {"missing [Data]",
         "[Profile]\nTitle=\"t\"\nNbSamples=0\nDataType=DNA\nGenotypicData=0\n"
         "LocusSeparator=NONE\n",
         {{"ERROR", kReader, 203}},
         "\t[DATA] section not defined. Check your project file."},
        {"genotypic data without GameticPhase",
         "[Profile]\nTitle=\"t\"\nNbSamples=1\nDataType=DNA\nGenotypicData=1\n"
         "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\nSampleName=\"pop\"\n"
         "SampleSize=1\nSampleData= {\nind 1 ACGT\nACGA\n}\n",
         {{"ERROR", kReader, 203}},
         "\tKeyword \"GameticPhase\" not found. Undefined gametic phase for genotypic data. "
         "Check your project file."},
        {"NbSamples not a number",
         small_project({{"NbSamples", "NbSamples=3x"}}),
         {{"WARNING", kValue, 190}, {"ERROR", kReader, 95}},
         "\tProject file, Line #3 : Bad value after keyword 'NbSamples'"},
        {"MatrixSize 0",
         matrix("0"),
         {{"ERROR", kReader, 15}},
         "\tBad size (0) for distance matrix \"m\". Check size (0) reported on line 11"},
        // Sizes whose matrix could not be held are bad sizes too: refused
        // before anything is allocated, the project ends cleanly.
        {"MatrixSize too large to hold",
         matrix("1e9"),
         {{"ERROR", kReader, 15}},
         "\tBad size (1e+09) for distance matrix \"m\". Check size (1e+09) reported on line 11"},
        {"MatrixSize beyond the longest line",
         matrix("80000"),
         {{"ERROR", kReader, 15}},
         "\tBad size (80000) for distance matrix \"m\". Check size (80000) reported on line 11"},
        {"MatrixSize not a number",
         matrix("three"),
         {{"WARNING", kValue, 190}, {"ERROR", kReader, 15}},
         "\tWarning: Unable to read MatrixSize on line 11. Aborting project reading."},
        {"distance matrix before [Data]",
         profile + "[[DistanceMatrix]]\nMatrixSize=1\n[Data]\n" + samples,
         {},
         "\tProject file, Line #8 : DistanceMatrix keyword declared before the beginning of the "
         "'Data' section..., aborting project reading!"},
        {"bad LabelPosition",
         profile + "[Data]\n[[DistanceMatrix]]\nMatrixSize=1\nLabelPosition=DIAGONAL\n" + samples,
         {{"ERROR", kReader, 16}},
         "\tInvalid keyword for LabelPosition on line11. Aborting reading project."},
        {"HaplList before HaplotypeDefinition",
         profile + "[Data]\nHaplList={\nh1 ACGT\n}\n" + samples,
         {},
         "\t Stopping reading input file!"},
        {"external matrix that cannot be opened",
         profile + "[Data]\n[[DistanceMatrix]]\nMatrixSize=1\nMatrixData= EXTERN \"none.dist\"\n" +
             samples,
         {{"ERROR", kReader, 200}},
         "\tWarning: External file \"none.dist\" listed on line 11 cannot be open. Check that it "
         "exists. Aborting reading project"},
        // EXTERN without a quoted name: refused, nothing is read.
        {"external matrix without a quoted name",
         profile + "[Data]\n[[DistanceMatrix]]\nMatrixSize=1\nMatrixData= EXTERN m.dist\n" +
             samples,
         {{"WARNING", kValue, 190}},
         "\tProject file, Line #11 : No open quote after keyword 'Extern Distance Matrix '",
         {{"m.dist", "h1\n0\n"}}},
        {"external haplotype list without a quoted name",
         profile + "[Data]\n[[HaplotypeDefinition]]\nHaplList= EXTERN list.hap\n" + samples,
         {{"WARNING", kValue, 190}},
         "\tProject file, Line #10 : No open quote after keyword 'Extern haplotype list'",
         {{"list.hap", "h1 ACGT\n"}}},
        {"external sample data without a quoted name",
         profile + "[Data]\n[[Samples]]\nSampleName=\"pop\"\nSampleSize=1\n"
                   "SampleData= EXTERN pop.dat\n",
         {{"INFO", kSamplesReader, 191}, {"WARNING", kValue, 190}, {"ERROR", kSamplesReader, 63}},
         "\tProblems in reading Samples section... aborting reading  project file.",
         {{"pop.dat", "h1 1 ACGT\n"}}},
        // Relative frequencies need the sample's own size: a size given for
        // an earlier sample is never taken.
        {"relative frequencies without the sample's own size",
         small_project({{"Frequency", "Frequency=REL"}, {"NbSamples", "NbSamples=2"}}) +
             "SampleName=\"other\"\nSampleData= {\nh1 1\n}\n",
         {{"WARNING", kSamplesReader, 66}},
         "\tProject file, Line #17 : No \"SampleSize\" given for population \"other\", whose "
         "frequencies are relative. Aborting reading project"},
        {"group of an unknown sample",
         kFourSamples + "[[Structure]]\nNbGroups=1\nGroup={ \"p5\" }\n",
         {{"ERROR", kStructureReader, 51}},
         "\tError: Sample \"p5\" defined in Group #1 on line 32 has not been defined in the "
         "[Samples] section."},
        // A sample or group that cannot be read refuses the project: it is
        // never run with the samples and groups read before it alone.
        {"sample name without quotes before further samples and groups",
         [] {
             std::string text = kFourSamples + "[[Structure]]\nNbGroups=2\n"
                                               "Group={ \"p1\" \"p2\" }\nGroup={ \"p3\" \"p4\" }\n";
             text.replace(text.find("\"p3\""), 4, "p3");
             return text;
         }(),
         {{"WARNING", kValue, 190},
          {"ERROR", kSamplesReader, 62,
           "Project file, Line #20 : SampleName=p3 gives a text without quotes: write "
           "SampleName=\"p3\""}},
         "\tProblems in reading Samples section... aborting reading  project file."},
        {"group name without quotes",
         kFourSamples + "[[Structure]]\nNbGroups=2\nGroup={ \"p1\" p2 }\nGroup={ \"p3\" }\n",
         {{"ERROR", kStructureReader, 55,
           "Project file, Line #32 : the name p2 in Group #1 stands without double quotes: write "
           "Group={ \"p1\" \"p2\" }"}},
         "\tReading genetic structure ..."},
        {"text after the closing brace of a group",
         kFourSamples + "[[Structure]]\nNbGroups=2\nGroup={ \"p1\" } { \"p2\" }\n"
                        "Group={ \"p3\" \"p4\" }\n",
         {{"ERROR", kStructureReader, 55,
           "Project file, Line #32 : { \"p2\" } stands after the closing brace of Group #1, "
           "where nothing is read: write the names of the group inside its braces, and each "
           "further group on a Group={ ... } line of its own"}},
         "\tReading genetic structure ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        TempDir dir;
        Project project;
        EXPECT_EQ(read_text(project, dir, c.text, c.files), 0);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        EXPECT_TRUE(has_line(log, c.log_line)) << log.text();
        project.clean();
    }
}

// A subsection header that names no section is a warning that names it and
// its line, wherever it stands; the reading goes on as if it were not there.
TEST(ProjectReader, UnknownSubsectionHeadersAreNamedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::vector<ExpectedReport> reports;
        int groups; // the groups read
    };
    const std::string profile = "[Profile]\nTitle=\"t\"\nNbSamples=1\nDataType=DNA\n"
                                "GenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n";
    // Lines 1 to 29; a line added after them is line 30.
    const std::string structure = "StructureName=\"s\"\nNbGroups=1\nGroup={ \"p1\" \"p2\" }\n";
    const Case cases[] = {
        // The samples section reads on to the next header it knows: the
        // structure's lines are passed over, and no group is read.
        {"misspelt [[Structure]] header after the samples",
         kFourSamples + "[[Structur]] # the groups\n" + structure,
         1,
         {{"WARNING", kSamplesReader, 104, unknown_header(30, "[[Structur]]")}},
         0},
        {"misspelt [[Mantel]] header after the structure",
         kFourSamples + "[[Structure]]\n" + structure + "[[Mantle]]\nMatrixSize=4\n",
         1,
         {{"WARNING", kStructureReader, 104, unknown_header(34, "[[Mantle]]")}},
         1},
        {"blanks inside the brackets",
         profile + "[Data]\n  [[ Samples ]]\nSampleName=\"pop\"\nSampleSize=1\n"
                   "SampleData= {\nh1 1 ACGT\n}\n",
         0,
         {{"WARNING", kReader, 104, unknown_header(9, "[[ Samples ]]")}, {"ERROR", kReader, 203}},
         0},
        // The data of a section that no reader took are data: a data line
        // that opens with "[[" inside its braces is no header.
        {"data line opening with [[ under a misspelt header",
         profile + "[Data]\n[[Sampels]]\nSampleName=\"pop\"\nSampleSize=1\nSampleData= {\n"
                   "[[h1]] 1 ACGT\n}\n",
         0,
         {{"WARNING", kReader, 104, unknown_header(9, "[[Sampels]]")}, {"ERROR", kReader, 203}},
         0},
        // Headers are recognised in any case, and indented.
        {"known headers in other cases",
         "[PROFILE]\nTitle=\"t\"\nNbSamples=4\nDataType=DNA\nGenotypicData=0\n"
         "LocusSeparator=NONE\nMissingData='?'\n[data]\n  [[SAMPLES]]\n" +
             kFourSamples.substr(kFourSamples.find("SampleName")) + "  [[structure]]\n" + structure,
         1,
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        TempDir dir;
        Project project;
        EXPECT_EQ(read_text(project, dir, c.text), c.result);
        EXPECT_EQ(compare_reports(log, c.reports), "");
        EXPECT_EQ(project.structure->nb_groups, c.groups);
        project.clean();
    }
}

// A structure that announces three groups and meets the Mantel header before
// any of them: refused by the group count, and the structure left behind
// (three empty groups) is safe to write, copy and empty.
TEST(ProjectReader, MantelHeaderBeforeTheAnnouncedGroupsIsRefused) {
    CapturedLog log;
    TempDir dir;
    Project project;
    const std::string text = kFourSamples + "[[Structure]]\nStructureName=\"s\"\nNbGroups=3\n"
                                            "[[Mantel]]\nMatrixSize=4\n";
    EXPECT_EQ(read_text(project, dir, text), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", kStructureReader, 47}}), "");
    EXPECT_TRUE(has_line(log, "\tInvalid number of groups defined. 3were expected, while 0 have "
                              "been found!"));
    Structure& s = *project.structure;
    ASSERT_EQ(s.groups.size(), 3u);
    EXPECT_EQ(s.group_sizes, (std::vector<int>{0, 0, 0}));
    std::ostringstream written;
    written << s;
    EXPECT_NE(written.str().find("\t#Group3\n\t\tGroup={\n\t\t}\n"), std::string::npos);
    const Structure copy(s);
    EXPECT_EQ(copy.has_population((*project.samples)[0]), 0);
    project.clean();
    EXPECT_EQ(project.structure->nb_groups, 0);
}

TEST(ProjectReader, MantelSectionAfterTheSamplesIsHandedToItsReader) {
    CapturedLog log;
    TempDir dir;
    Project project;
    const std::string mantel = "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                               "YMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}\n"
                               "DistMatMantel={\n0\n1 0\n2 3 0\n4 5 6 0\n}\n"
                               "UsedYMatrixLabels={\"p1\" \"p2\" \"p4\"}\n";
    EXPECT_EQ(read_text(project, dir, kFourSamples + mantel), 1);
    EXPECT_TRUE(has_line(log, "\tReading mantel section ..."));
    EXPECT_EQ(log.count("Check your project file"), 0);
}

TEST(ProjectReader, MantelSectionWithoutAKeywordIsRefusedAtTheEnd) {
    CapturedLog log;
    TempDir dir;
    Project project;
    const std::string mantel = "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                               "DistMatMantel={\n0\n1 0\n2 3 0\n4 5 6 0\n}\n";
    EXPECT_EQ(read_text(project, dir, kFourSamples + mantel), 0);
    EXPECT_TRUE(has_line(log, "\tKeyword \"YMatrixLabels\" not found in Mantel section. Undefined "
                              "matrix labels. Check your project file."));
    EXPECT_TRUE(has_line(log, "\tKeyword \"UsedYMatrixLabels\" not found in Mantel section. "
                              "Undefined matrix labels to be used for Mantel test. Check your "
                              "project file."));
}

// A section with its labels and without the labels that the test uses is
// refused at its header, with the line that names them all: the log says
// nothing of taking every label.
TEST(ProjectReader, MantelSectionWithoutItsUsedLabelsIsRefusedAtItsHeader) {
    CapturedLog log;
    TempDir dir;
    Project project;
    const std::string mantel = "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=4\nMatrixNumber=2\n"
                               "YMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}\n"
                               "DistMatMantel={\n0\n1 0\n2 3 0\n4 5 6 0\n}\n";
    EXPECT_EQ(read_text(project, dir, kFourSamples + mantel), 0);
    const long header = 1 + std::count(kFourSamples.begin(), kFourSamples.end(), '\n');
    EXPECT_TRUE(has_line(log, "\tProject file, Line #" + std::to_string(header) +
                                  " : the [[Mantel]] section gives no UsedYMatrixLabels, the "
                                  "labels of the samples whose rows the Mantel test uses: write "
                                  "UsedYMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"} below its "
                                  "matrices, or name there the labels of YMatrixLabels that the "
                                  "test uses (at least 3, and 4 for a partial test)"))
        << log.text();
    EXPECT_EQ(log.count("We shall assume"), 0);
}

// ------------------------------------------------- names and external files

TEST(ProjectReader, KeywordTextsInValuesAreValues) {
    CapturedLog log;
    TempDir dir;
    Project project;
    // A title holding headers, a list name and a sample name holding
    // keyword lines, and an external file whose name holds a keyword.
    const std::string with_list =
        "[Profile]\nTitle=\"[Data] and [[Samples]]\"\nNbSamples=1\nDataType=DNA\n"
        "GenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n"
        "[[HaplotypeDefinition]]\nHaplListName=\"MatrixSize=5\"\n"
        "HaplList= EXTERN \"NbSamples.hap\"\n"
        "[[Samples]]\nSampleName=\"DataType=RFLP\"\nSampleSize=1\nSampleData= {\nh1 1\n}\n";
    ASSERT_EQ(read_text(project, dir, with_list, {{"NbSamples.hap", "h1 ACGT\n"}}), 1);
    EXPECT_EQ(project.NbSamples, 1);
    EXPECT_EQ(project.DataType, DNA);
    EXPECT_EQ(project.Title, "[Data] and [[Samples]]");
    EXPECT_EQ(project.haplo_list.get_list_name(), "MatrixSize=5");
    EXPECT_EQ(project.dist_mat.dimension(), 0);
    EXPECT_EQ((*project.samples)[0]->sample_name, "DataType=RFLP");
    EXPECT_EQ(compare_reports(log, {}), "");
}

TEST(ProjectReader, ExternalFilesHaveTheirOwnLineCount) {
    CapturedLog log;
    TempDir dir;
    Project project;
    // The external data are counted apart: the project's own lines go on
    // counting past the external sample.
    const std::string text = "[Profile]\nTitle=\"t\"\nNbSamples=2\nDataType=DNA\nGenotypicData=0\n"
                             "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n"
                             "SampleName=\"a\"\nSampleSize=2\nSampleData= EXTERN \"a.dat\"\n"
                             "SampleName=\"b\"\nSampleSize=1\nSampleData= {\nh2 1 ACGA\n}\n"
                             "[[Structure]]\nNbGroups=1\nGroup={ \"c\" }\n";
    EXPECT_EQ(read_text(project, dir, text, {{"a.dat", "h1 1 ACGT\nh3 1 ACCT\n"}}), 0);
    EXPECT_TRUE(has_line(log, "\tReading sample data for population \"a\" in external "
                              "file\"a.dat\""));
    EXPECT_EQ(project.samples->NbPopulations(), 2);
    EXPECT_EQ((*project.samples)[0]->sample_size, 2.0);
    EXPECT_EQ(
        compare_reports(log, {{"INFO", kSamplesReader, 191}, {"ERROR", kStructureReader, 51}}), "");
    EXPECT_TRUE(has_line(log, "\tError: Sample \"c\" defined in Group #1 on line 20 has not "
                              "been defined in the [Samples] section."));
}

TEST(ProjectReader, ExternalFilesOfEachSectionAreRead) {
    CapturedLog log;
    TempDir dir;
    Project project;
    const std::string text =
        "[Profile]\nTitle=\"t\"\nNbSamples=1\nDataType=DNA\nGenotypicData=0\n"
        "LocusSeparator=NONE\nMissingData='?'\n[Data]\n"
        "[[HaplotypeDefinition]]\nHaplList= EXTERN \"list.hap\"\n"
        "[[DistanceMatrix]]\nMatrixSize=2\nLabelPosition=COLUMN\nMatrixData= EXTERN \"m.dist\"\n"
        "[[Samples]]\nSampleName=\"a\"\nSampleSize=3\nSampleData= EXTERN \"a.dat\"\n";
    ASSERT_EQ(read_text(project, dir, text,
                        {{"list.hap", "h1 ACGT\nh2 ACGA\n"},
                         {"m.dist", "h1 0\nh2 3 0\n"},
                         {"a.dat", "h1 2\nh2 1\n"}}),
              1);
    EXPECT_EQ(project.haplo_list.size(), 2);
    EXPECT_EQ(project.dist_mat(1, 0), 3.0);
    EXPECT_EQ((*project.samples)[0]->sample_size, 3.0);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kReader, 17}, {"INFO", kSamplesReader, 191}}), "");
}

TEST(ProjectReader, SamplesRenamedAndCountedAtTheEndOfTheFile) {
    CapturedLog log;
    TempDir dir;
    Project project;
    std::string text = "[Profile]\nTitle=\"t\"\nNbSamples=2\nDataType=DNA\nGenotypicData=0\n"
                       "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n";
    for (const char* data : {"h1 1 ACGT", "h1 1", "h1 1"}) {
        text += std::string("SampleName=\"pop\"\nSampleSize=1\nSampleData= {\n") + data + "\n}\n";
    }
    ASSERT_EQ(read_text(project, dir, text), 1);
    ASSERT_EQ(project.samples->NbPopulations(), 3);
    EXPECT_EQ((*project.samples)[0]->sample_name, "pop");
    EXPECT_EQ((*project.samples)[1]->sample_name, "pop0");
    EXPECT_EQ((*project.samples)[2]->sample_name, "pop01");
    EXPECT_EQ(compare_reports(log, {{"WARNING", kSamplesReader, 65},
                                    {"WARNING", kSamplesReader, 65},
                                    {"WARNING", kSamplesReader, 65},
                                    {"WARNING", kSamplesReader, 95}}),
              "");
    EXPECT_TRUE(has_line(log, "Warning: 3 samples are actually listed in project file, while "));
    EXPECT_TRUE(has_line(log, "2 are defined in the [[Profile]] section. Adjusting no. of "
                              "samples..."));
    // Only the samples' copy of the profile is adjusted.
    EXPECT_EQ(project.samples->NbSamples, 3);
    EXPECT_EQ(project.NbSamples, 2);
}

TEST(ProjectReader, FileThatCannotBeOpened) {
    CapturedLog log;
    TempDir dir;
    Project project;
    EXPECT_EQ(read_project(project, dir.file("absent.vxp"), dir), 0);
    EXPECT_EQ(compare_reports(log, {{"WARNING", kReader, 126}}), "");
}
