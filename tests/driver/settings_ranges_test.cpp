// Every integer key of the settings file in a whole run at -1, 0 and
// 2147483647 (the largest whole number of 32 bits, which 99999999999 once
// read as), and the real keys that took any finite number at values outside
// their ranges: one key changed at a time, on the smallest project whose
// tasks read the key. Each run must end within its time and memory with
// status 0; its log and result document hold no sentinel of an impossible
// value, no NaN and no infinity, and no P-value of a test that did not run;
// a refused value has its warning, which names the key and the settings file
// as the command line named it (never its copy "vxl_run.vxs"). The rows
// come in groups, one project and its settings each, and each group is a
// test of its own (a long run: see VARNEX_ENGINE_LONG_RUNS in CMakeLists.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runenv/settings.h"
#include "support/engine_run.h"
#include "support/shell_words.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsName = "ranges.vxs";

// The three values of every integer key, and which of them a key refuses.
const char* const kEdges[] = {"-1", "0", "2147483647"};
enum Refused : unsigned {
    kNone = 0,
    kMinusOne = 1,
    kZero = 2,
    kLargest = 4,
};
// A switch, a choice or a count that starts at 0.
constexpr unsigned kOutside = kMinusOne | kLargest;
// A count that starts at 1 or more.
constexpr unsigned kAll = kMinusOne | kZero | kLargest;

// A value of a key in a run, and whether the key's range refuses it.
struct Value {
    std::string text;
    bool refused;
};

// One key of a group: by default at the three edges (`refused` says which
// its range refuses), or at the `values` given. At 0, and at -1 when the
// range takes it, the result document holds none of `absent_untested`, the
// texts of the P-values of a test that such a count leaves undone; at a
// refused value, when the key's default runs the test (`default_runs`), it
// holds them all.
struct KeyRow {
    const char* key;
    unsigned refused = kOutside;
    std::vector<std::string> absent_untested = {};
    std::vector<Value> values = {};
    bool default_runs = true;
};

// A real key at values all outside its range.
KeyRow refused_reals(const char* key, std::vector<std::string> texts) {
    KeyRow row{key};
    for (std::string& text : texts) {
        row.values.push_back({std::move(text), true});
    }
    return row;
}

// A project (relative to the source tree) with further input files beside
// it, and the settings of its runs besides the key of the row: the row's key
// line comes first in the file, then the group's lines, then every key at its
// default as the engine writes a settings file; the first line of a key
// counts.
struct Group {
    const char* name;
    const char* project;
    std::vector<std::string> settings;
    std::vector<KeyRow> rows;
    std::vector<const char*> inputs = {};
};

// Names the group in the messages of a failed test.
void PrintTo(const Group& group, std::ostream* os) {
    *os << group.name;
}

constexpr const char* kDna = "examples/dna_groups/demo.vxp";
constexpr const char* kUnphased = "tests/data/settings_ranges/unphased.vxp";
constexpr const char* kMicrosat = "examples/microsat_groups/microsat.vxp";

const Group kGroups[] = {
    {"dna_diversity",
     kDna,
     {"TaskNumber=11", "XMLOutput=0", "ComputeAllAlleleFreqs=1", "PrintHaplDistMat=1",
      "ComputeTheta=15"},
     {{"TaskNumber"},
      {"XMLOutput"},
      {"ComputeSumStatsWithinGroups"},
      {"InferHaplotypeDefinitionFromDistanceMatrix"},
      {"EliminateRedondHaplodefs"},
      {"ComputeStandardDiversityIndices"},
      {"ComputeAllAlleleFreqs"},
      {"DistanceMethod", kMinusOne},
      {"PrintHaplDistMat"},
      {"ComputeTheta"},
      {"PrintPopDistMat"},
      {"PrintMinSpannNetworkPop"}}},
    // Keys that no analysis reads, on the least of runs.
    {"unread_keys",
     kDna,
     {"TaskNumber=1", "XMLOutput=0"},
     {{"GameticPhaseIsKnown"},
      {"IsFontKnown"},
      {"NbFrontSegments", kMinusOne},
      {"NumOfGroups", kMinusOne},
      {"DiffusionMode", kNone},
      {"NbFrontPerm", kMinusOne},
      refused_reals("SegmentLength", {"-1", "-1e400"})}},
    {"dna_mismatch_neutrality",
     kDna,
     {"TaskNumber=16836", "XMLOutput=0", "MismatchDemogExp=1", "MismatchSpatialExp=1",
      "MismatchSpatialExpNumParams=2", "NumBootExpDem=2", "EwensWattersonHomozygosityTest=1",
      "NumIterationsNeutralityTests=10", "NumSimulFuTest=10"},
     {{"MismatchDistanceMethod", kMinusOne},
      {"MismatchDemogExp"},
      {"MismatchSpatialExp"},
      {"MismatchSpatialExpNumParams", kMinusOne},
      {"NumBootExpDem", kOutside, {"P(Sim. Ssd", "P(Sim. Rag.", "Model (SSD) p-value"}},
      {"EwensWattersonHomozygosityTest"},
      {"NumIterationsNeutralityTests", kOutside, {"Watterson F P.Value", "Exact P.Value"}},
      {"NumSimulFuTest", kOutside, {"P(D simul", "Prob(sim_Fs"}}}},
    {"dna_linkage",
     kDna,
     {"TaskNumber=16", "XMLOutput=0", "MakeExactTestLD=1", "MarkovChainStepsLD=1000",
      "MarkovChainDememorisationStepsLD=500", "PrintFlagHistogramLD=1", "ComputeDvalues=1"},
     {{"MakeExactTestLD"},
      {"MarkovChainStepsLD", kOutside, {"Exact P="}},
      {"MarkovChainDememorisationStepsLD"},
      {"PrintFlagHistogramLD", kNone},
      {"ComputeDvalues"},
      {"LinkageDisequilibriumTestType", kNone}}},
    {"dna_amova",
     kDna,
     {"TaskNumber=2560", "XMLOutput=0", "HaplAMOVA=1", "LocByLocAMOVA=1", "PopSpecificFST=1",
      "NumPermutationsAMOVA=10", "ComputeDistanceMatrixAMOVA=1", "PrintDistanceMatrix=1",
      "PrintMinSpannNetworkGlob=1", "KeepNullDistrib=1"},
     {{"HaplAMOVA"},
      {"LocByLocAMOVA"},
      {"PopSpecificFST"},
      {"ComputeConventionalFST"},
      {"ComputeDistanceMatrixAMOVA"},
      {"DistanceMethodAMOVA", kMinusOne},
      {"PrintDistanceMatrix"},
      {"PrintMinSpannNetworkGlob"},
      {"TestSignificanceAMOVA"},
      {"KeepNullDistrib"}}},
    // Slatkin's block stays off: it writes the M values of samples whose FST
    // is 0 or below as "inf", by design, which the check would take for an
    // infinity.
    {"dna_pairwise_differentiation",
     kDna,
     {"TaskNumber=9216", "XMLOutput=0", "TestSignificancePairewiseFST=1", "NumPermutationsFST=10",
      "ComputePairwiseFST=1", "ComputeDeltaMuSqr=1", "PrintFstVals=1", "PrintConcestryCoeff=1",
      "PrintMissIntermatchs=1", "UnequalPopSizeDiv=1", "Divergencetime=1", "NumPermutPopDiff=100",
      "NumDememoPopDiff=100", "PrintHistoPopDiff=1"},
     {{"TestSignificancePairewiseFST"},
      {"NumPermutationsFST", kLargest, {"FST P values"}},
      {"Divergencetime"},
      {"ComputePairwiseFST"},
      {"ComputeDeltaMuSqr"},
      {"PrintFstVals"},
      {"PrintConcestryCoeff"},
      {"PrintSlatkinsDist"},
      {"PrintMissIntermatchs"},
      {"UnequalPopSizeDiv"},
      {"NumPermutPopDiff", kLargest, {"Exact P value"}},
      {"NumDememoPopDiff"},
      {"PrintHistoPopDiff"}}},
    {"mantel",
     "examples/mantel/mantel.vxp",
     {"TaskNumber=66560", "XMLOutput=0", "NumPermMantel=10", "NumPermutationsFST=10",
      "ComputePairwiseFST=1"},
     {{"NumPermMantel", kOutside, {"P(rY1 rand"}}}},
    {"individuals",
     "examples/individual_groups/individuals.vxp",
     {"TaskNumber=512", "XMLOutput=0", "HaplAMOVA=1", "IncludeIndividualLevel=1",
      "PopSpecificFIS=1", "NumPermutationsAMOVA=10"},
     {{"IncludeIndividualLevel"},
      {"PopSpecificFIS"},
      {"NumPermutationsAMOVA", kOutside, {"Significance tests (", "P-value ="}}}},
    {"unphased_em",
     kUnphased,
     {"TaskNumber=32776", "XMLOutput=0", "ComputeAllHaplotypesEM=1", "ComputeAllAllelesEM=1",
      "ComputeAllSubHaplotypesEM=1", "InitialConditionsEM=3", "MaximumNumOfIterationsEM=100",
      "NumBootstrapReplicatesEM=2", "NumInitCondBootstrapEM=2", "EMEstimateInbreedingCoeff=1",
      "EMCheckPhenRedundancy=1"},
     {{"ComputeAllHaplotypesEM"},
      {"ComputeAllAllelesEM"},
      {"ComputeAllSubHaplotypesEM"},
      {"InitialConditionsEM"},
      {"MaximumNumOfIterationsEM"},
      {"RecessiveAllelesEM"},
      {"CompactHaplotypeDataBaseEM"},
      // Its default, 0, runs no bootstrap either.
      {"NumBootstrapReplicatesEM", kOutside, {"No. of bootstraps for generating s.d."}, {}, false},
      {"NumInitCondBootstrapEM"},
      {"EMEstimHaplFreqs"},
      {"EMEstimateInbreedingCoeff"},
      {"EMCheckPhenRedundancy"},
      refused_reals("EMInbreedingFixedVal", {"1.0", "1.5", "-2", "1e6"})}},
    {"unphased_zipper",
     kUnphased,
     {"TaskNumber=8", "XMLOutput=0", "ComputeAllHaplotypesEM=1", "EMUseZipper=1", "EMWinSize=1",
      "EMLociRandOrder=1", "EMNumZipRandOrders=2", "InitialConditionsEM=3",
      "MaximumNumOfIterationsEM=100"},
     {{"EMUseZipper", kMinusOne},
      {"EMWinSize", kAll},
      {"EMLociRandOrder"},
      {"EMNumZipRandOrders"},
      {"EMInbreedingEachLocus"},
      {"EMCompGamPhaseForAllInitConds"}}},
    {"unphased_gibbs",
     kUnphased,
     {"TaskNumber=8", "XMLOutput=0", "ComputeAllHaplotypesEM=0", "GibbsInferGamPhase=1",
      "GibbsBurnIn=100", "GibbsSamplingInterval=2", "GibbsNumSamples=5"},
     {{"GibbsInferGamPhase"},
      {"GibbsBurnIn"},
      {"GibbsSamplingInterval", kAll},
      {"GibbsNumSamples", kOutside},
      {"GibbsHetSiteInfluenceZone", kNone},
      {"GibbsOutputGamPhase"},
      refused_reals("GibbsAlphaInitValue", {"-1", "5001"}),
      refused_reals("GibbsEpsilonValue", {"-1", "2"}),
      refused_reals("GibbsGamma", {"-1", "1e9"}),
      refused_reals("GibbsPercentageOfRecSteps", {"-0.5", "1e400"})}},
    {"unphased_tests",
     kUnphased,
     {"TaskNumber=48", "XMLOutput=0", "MakeExactTestLD=1", "MarkovChainStepsLD=10",
      "InitialCondEMLD=2", "MaximumNumOfIterationsEM=100", "MakeHWExactTest=1",
      "MarkovChainStepsHW=1000", "MarkovChainDememorisationStepsHW=100", "TypeOfTestHW=2"},
     {{"MakeHWExactTest"},
      {"MarkovChainStepsHW"},
      {"MarkovChainDememorisationStepsHW"},
      {"TypeOfTestHW"},
      {"HardyWeinbergTestType"},
      {"SignificanceLevelHW"},
      {"InitialCondEMLD"},
      // With unknown phase: replicates of the likelihood-ratio test, whose
      // default is that of unphased genotypes.
      {"MarkovChainStepsLD"}}},
    {"selection_scan",
     kMicrosat,
     {"TaskNumber=1", "XMLOutput=0", "DetectSelectedLoci=1", "UseHierarchicalIslandModel=1",
      "NumberOfGroupsForFDist2=2", "NumberOfDemesForFDist2=10", "NumberOfSimsForFDist2=20"},
     {{"DetectSelectedLoci"},
      {"UseHierarchicalIslandModel"},
      {"NumberOfGroupsForFDist2"},
      // Fewer than two demes: no simulation, no P-value.
      {"NumberOfDemesForFDist2", kOutside, {"null distribution quantiles"}},
      // No simulation: no P-value. The other edges take the default of
      // 20000 simulations, which the next group runs without simulating.
      {"NumberOfSimsForFDist2", kNone, {"null distribution quantiles"}, {{"0", false}}},
      {"IterativeProcForFDist2"}}},
    // The null distribution read from a file of earlier simulations, whose
    // room the number of simulations sizes.
    {"selection_scan_presimulated",
     kMicrosat,
     {"TaskNumber=1", "XMLOutput=0", "DetectSelectedLoci=1", "UseHierarchicalIslandModel=1",
      "NumberOfGroupsForFDist2=2", "NumberOfDemesForFDist2=10", "NumberOfSimsForFDist2=20",
      "UseSimFileForFDist2=1", "SimFileNameForFDist2=selection_null.txt"},
     {{"NumberOfSimsForFDist2"}, {"UseSimFileForFDist2"}},
     {"tests/data/settings_ranges/selection_null.txt"}},
};

// Texts that stand for a value that could not be computed, or for the
// sentinels of the engine: the largest float and twice it, in exponent and
// fixed notation.
const char* const kSentinels[] = {
    "3.402823466e+38",
    "3.4e+38",
    "3.40282e+38",
    "340282346638528859811704183484516925440",
    "6.8e+38",
    "6.80565e+38",
    "680564693277057719623408366969033850880",
};
const std::regex kNotANumber(R"((^|[^A-Za-z_])-?(nan|inf)([^A-Za-z_]|$))");

// The first line of `text` that holds a sentinel, NaN or infinity, or "".
std::string impossible_value(const std::string& text) {
    for (const std::string& line : split_lines(text)) {
        for (const char* s : kSentinels) {
            if (line.find(s) != std::string::npos) {
                return line;
            }
        }
        if (std::regex_search(line, kNotANumber)) {
            return line;
        }
    }
    return "";
}

// The result document of the run, HTML or XML (a refused XMLOutput reads 1).
std::string result_document(const TempDir& dir, const std::string& stem) {
    for (const char* extension : {".htm", ".xml"}) {
        const std::string path = dir.file(stem + ".res/" + stem + extension);
        if (fs::exists(path)) {
            return read_file(path);
        }
    }
    return "";
}

// Every key at its default, as the engine writes a settings file.
const std::string& default_settings() {
    static const std::string text = [] {
        const TempDir dir;
        my_string name(dir.file("defaults.vxs").c_str());
        const settings defaults;
        EXPECT_EQ(defaults.print_settings(name), 1);
        return read_file(name.c_str());
    }();
    return text;
}

// A run of a group's project: its status, what it printed, its log and its
// result document.
struct RunOutput {
    RunResult run;
    std::string log;
    std::string document;
};

// Runs the group's project in `dir` with `key_line` first in its settings.
RunOutput run_group(const TempDir& dir, const Group& group, const std::string& key_line) {
    const fs::path source(VARNEX_SOURCE_DIR);
    const fs::path project = source / group.project;
    const std::string name = project.filename().string();
    fs::copy_file(project, dir.path() / name);
    for (const char* input : group.inputs) {
        fs::copy_file(source / input, dir.path() / fs::path(input).filename());
    }
    std::string settings = key_line + "\n";
    for (const std::string& line : group.settings) {
        settings += line + "\n";
    }
    write_file(dir.file(kSettingsName), settings + default_settings());

    const RunResult r =
        run_limited_in(dir, "varncore35_final",
                       shell_quoted(name) + " " + shell_quoted(kSettingsName) + " run_silent",
                       RunLimits{120, 2048});
    const std::string stem = project.stem().string();
    return {r, read_file(dir.file(stem + ".res/Varnex_log.txt")), result_document(dir, stem)};
}

// The run ended within its limits with status 0.
void expect_run_ended_well(const RunOutput& out) {
    ASSERT_NE(out.run.status, kTimedOut) << "the run did not end within its time";
    ASSERT_EQ(out.run.status, 0) << out.run.out << out.run.err;
}

// Runs the group's project with the key at `value` and checks what it wrote.
void run_key_at(const Group& group, const KeyRow& row, const std::string& value, bool refused) {
    SCOPED_TRACE(std::string(row.key) + "=" + value);
    const TempDir dir;
    const RunOutput out = run_group(dir, group, std::string(row.key) + "=" + value);
    ASSERT_NO_FATAL_FAILURE(expect_run_ended_well(out));
    const std::string& log = out.log;
    const std::string& document = out.document;
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(impossible_value(log), "") << "in the log";
    EXPECT_EQ(impossible_value(document), "") << "in the result document";

    const std::string warning =
        std::string(row.key) + "=" + value + " in \"" + kSettingsName + "\" is not ";
    EXPECT_EQ(log.find(warning) != std::string::npos, refused) << log;
    EXPECT_EQ(log.find("vxl_run.vxs"), std::string::npos) << log;
    for (const std::string& text : row.absent_untested) {
        if (value == "0" || (value == "-1" && !refused)) {
            EXPECT_EQ(document.find(text), std::string::npos)
                << "a P-value of a test that did not run: " << text;
        } else if (refused && row.default_runs) {
            EXPECT_NE(document.find(text), std::string::npos)
                << "the test of the default does not show: " << text;
        }
    }
}

class KeyEdges : public ::testing::TestWithParam<Group> {};

} // namespace

TEST_P(KeyEdges, EachKeyAtItsEdges) {
    const Group& group = GetParam();
    for (const KeyRow& row : group.rows) {
        std::vector<Value> values = row.values;
        if (values.empty()) {
            const unsigned bits[] = {kMinusOne, kZero, kLargest};
            for (int e = 0; e < 3; ++e) {
                values.push_back({kEdges[e], (row.refused & bits[e]) != 0});
            }
        }
        for (const Value& v : values) {
            run_key_at(group, row, v.text, v.refused);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsRanges, KeyEdges, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<Group>& param) {
                             return std::string(param.param.name);
                         });

namespace {

// What a value of a key means in a whole run: the texts the log and the
// result document hold or lack, and the files of the result folder that the
// run writes or does not write. None of these values is refused.
struct Meaning {
    const char* value;
    std::vector<std::string> document_has;
    std::vector<std::string> document_lacks = {};
    std::vector<std::string> log_has = {};
    std::vector<std::string> log_lacks = {};
    std::vector<std::string> written = {};
    std::vector<std::string> not_written = {};
};

// A key whose values below its usual ones mean what a value of 0 or 1 means,
// on a project and settings whose tasks read it.
struct KeyMeanings {
    const char* name;
    const char* key;
    Group group;
    std::vector<Meaning> meanings;
};

void PrintTo(const KeyMeanings& k, std::ostream* os) {
    *os << k.name;
}

// The pairwise FST and differences are printed whatever the permutations;
// 0 or fewer permutations test nothing, so that no P-value matrix follows and
// the log's timing line does not speak of a test. One permutation is rounded
// to k (n / k + 1) with k = trunc(sqrt(n)) = 1: 2 permutations.
const Meaning kNoPairwiseTest{
    "",
    {"Population pairwise FSTs", "Population average pairwise differences"},
    {"FST P values", "PXY P value", "Matrix of significant Fst P values"},
    {" ms to compute pairwise differences\n"},
    {"and test significance"}};
Meaning pairwise_without_test(const char* value) {
    Meaning m = kNoPairwiseTest;
    m.value = value;
    return m;
}

// No chain step (0 or less): the section says that neither the global test
// nor a test of a pair was computed, and prints no P value, no chain length
// and no table of significant differences. One step is raised to a chain of
// 20000, while the pair header gives the length asked for.
const Meaning kNoDifferentiationTest{
    "",
    {"Non-differentiation: not computed (no Markov chain step asked for)",
     "No test between pairs of samples: no Markov chain step asked for"},
    {"Exact P value", "Markov chain length", "Table of significant differences"}};
Meaning differentiation_without_test(const char* value) {
    Meaning m = kNoDifferentiationTest;
    m.value = value;
    return m;
}

// Any value but 0 prints the histogram of linked loci after the exact test
// and writes its file; the table of significant pairs is printed either way.
const char* const kHistogramFile = "ld_dis.xl";
const Meaning kLinkageHistogram{
    "",
    {"Print Histogram and table : Yes", "Table of significant linkage disequilibrium",
     "Number of linked loci per polymorphic locus", "Percentage of linked loci per locus"},
    {},
    {},
    {},
    {kHistogramFile}};
Meaning linkage_histogram(const char* value) {
    Meaning m = kLinkageHistogram;
    m.value = value;
    return m;
}

const KeyMeanings kKeyMeanings[] = {
    {"pairwise_fst_permutations",
     "NumPermutationsFST",
     {"pairwise_fst",
      kDna,
      {"TaskNumber=1024", "XMLOutput=0", "ComputePairwiseFST=1", "PrintFstVals=1",
       "PrintMissIntermatchs=1", "TestSignificancePairewiseFST=1"},
      {}},
     {pairwise_without_test("-1"),
      pairwise_without_test("0"),
      {"1",
       {"Population pairwise FSTs", "FST P values", "Number of permutations : 2", "PXY P value"},
       {},
       {" ms to compute pairwise differences and test significance\n"}}}},
    {"differentiation_steps",
     "NumPermutPopDiff",
     {"differentiation",
      kDna,
      {"TaskNumber=8192", "XMLOutput=0", "NumDememoPopDiff=100", "PrintHistoPopDiff=1"},
      {}},
     {differentiation_without_test("-1"),
      differentiation_without_test("0"),
      {"1",
       {"Non-differentiation: Exact P value = ", "Markov chain length : 1 steps)",
        "Table of significant differences"},
       {"not computed"}}}},
    {"linkage_histogram",
     "PrintFlagHistogramLD",
     {"linkage",
      kDna,
      {"TaskNumber=16", "XMLOutput=0", "MakeExactTestLD=1", "MarkovChainStepsLD=1000",
       "MarkovChainDememorisationStepsLD=500"},
      {}},
     {linkage_histogram("-1"),
      {"0",
       {"Print Histogram and table : No", "Table of significant linkage disequilibrium"},
       {"Number of linked loci per polymorphic locus", "Percentage of linked loci per locus"},
       {},
       {},
       {},
       {kHistogramFile}},
      linkage_histogram("1")}},
    // With unknown phase the file of the histogram follows the key.
    {"unphased_linkage_histogram",
     "PrintFlagHistogramLD",
     {"unphased_linkage",
      kUnphased,
      {"TaskNumber=16", "XMLOutput=0", "MakeExactTestLD=1", "MarkovChainStepsLD=10",
       "InitialCondEMLD=2", "MaximumNumOfIterationsEM=100"},
      {}},
     {{"-1", {"Print Histogram and table : Yes"}, {}, {}, {}, {kHistogramFile}},
      {"0", {"Print Histogram and table : No"}, {}, {}, {}, {}, {kHistogramFile}}}},
};

class ValueMeanings : public ::testing::TestWithParam<KeyMeanings> {};

} // namespace

TEST_P(ValueMeanings, EachValueRunsWhatItMeans) {
    const KeyMeanings& k = GetParam();
    for (const Meaning& m : k.meanings) {
        const std::string line = std::string(k.key) + "=" + m.value;
        SCOPED_TRACE(line);
        const TempDir dir;
        const RunOutput out = run_group(dir, k.group, line);
        ASSERT_NO_FATAL_FAILURE(expect_run_ended_well(out));
        ASSERT_FALSE(out.document.empty());
        EXPECT_EQ(out.log.find(line + " in \""), std::string::npos) << "refused: " << out.log;
        for (const std::string& text : m.document_has) {
            EXPECT_NE(out.document.find(text), std::string::npos)
                << "not in the document: " << text;
        }
        for (const std::string& text : m.document_lacks) {
            EXPECT_EQ(out.document.find(text), std::string::npos) << "in the document: " << text;
        }
        for (const std::string& text : m.log_has) {
            EXPECT_NE(out.log.find(text), std::string::npos) << "not in the log: " << text;
        }
        for (const std::string& text : m.log_lacks) {
            EXPECT_EQ(out.log.find(text), std::string::npos) << "in the log: " << text;
        }
        const std::string folder = fs::path(k.group.project).stem().string() + ".res/";
        for (const std::string& file : m.written) {
            EXPECT_TRUE(fs::exists(dir.file(folder + file))) << file;
        }
        for (const std::string& file : m.not_written) {
            EXPECT_FALSE(fs::exists(dir.file(folder + file))) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsRanges, ValueMeanings, ::testing::ValuesIn(kKeyMeanings),
                         [](const ::testing::TestParamInfo<KeyMeanings>& param) {
                             return std::string(param.param.name);
                         });

// Every integer key of the settings file has its row: the keys of a file the
// engine writes whose values are whole numbers, and the integer keys that it
// does not write.
TEST(SettingsRanges, EveryIntegerKeyHasARow) {
    std::set<std::string> keys = {"Divergencetime",        "IsFontKnown",
                                  "NbFrontSegments",       "NumOfGroups",
                                  "DiffusionMode",         "NbFrontPerm",
                                  "EMEstimHaplFreqs",      "EMWinSize",
                                  "EMInbreedingEachLocus", "EMCompGamPhaseForAllInitConds"};
    const std::regex whole(R"(^(\w+)=-?\d+$)");
    for (const std::string& line : split_lines(default_settings())) {
        std::smatch m;
        if (std::regex_match(line, m, whole)) {
            keys.insert(m[1].str());
        }
    }
    EXPECT_EQ(keys.size(), 97u);
    std::set<std::string> rows;
    for (const Group& group : kGroups) {
        for (const KeyRow& row : group.rows) {
            if (row.values.empty()) {
                rows.insert(row.key);
            }
        }
    }
    for (const std::string& key : keys) {
        EXPECT_EQ(rows.count(key), 1u) << key << " has no row at the three edges";
    }
}
