// The engine settings file as the grouping driver writes it, read back line
// by line and key by key the way the engine reads it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grouping/engine_settings_file.h"
#include "grouping_support.h"

using namespace grouping;

namespace {

// The engine's line rule: the value of a key is the text after the first
// "=" of the first line that holds the key and an "=" followed by at least
// one character before line position 100. The line index and the value.
std::optional<std::pair<size_t, std::string>> engineValue(const std::vector<std::string>& lines,
                                                          const std::string& key) {
    constexpr size_t LIMIT = 100;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t equal = line.find('=');
        if (line.find(key) == std::string::npos || equal == std::string::npos) {
            continue;
        }
        const size_t end = std::min(line.size(), LIMIT);
        if (equal + 1 < end) {
            return std::make_pair(i, line.substr(equal + 1, end - equal - 1));
        }
    }
    return std::nullopt;
}

// The keys in their order with the values written for the parameters of
// the test: transition weight 0.5, transversion weight 2, distance 3, gamma
// 0.25, the individual level included; the AMOVA tests of the final runs.
const std::vector<std::pair<std::string, std::string>> FINAL_KEYS = {
    {"TaskNumber", "512"},
    {"XMLOutput", "0"},
    {"DeletionWeight", "1"},
    {"TransitionWeight", "0.5"},
    {"TranversionWeight", "2"},
    {"ComputeSumStatsWithinGroups", "0"},
    {"InferHaplotypeDefinitionFromDistanceMatrix", "0"},
    {"EliminateRedondHaplodefs", "0"},
    {"AllowedLevelOfMissingData", "0.05"},
    {"GameticPhaseIsKnown", "1"},
    {"KeepNullDistrib", "0"},
    {"MakeHWExactTest", "0"},
    {"HardyWeinbergTestType", "0"},
    {"TypeOfTestHW", "0"},
    {"MarkovChainStepsHW", "1000000"},
    {"MarkovChainDememorisationStepsHW", "100000"},
    {"PrecisionOnPValueHW", "0.000000"},
    {"SignificanceLevelHW", "2"},
    {"LinkageDisequilibriumTestType", "0"},
    {"MakeExactTestLD", "0"},
    {"MarkovChainDememorisationStepsLD", "1000"},
    {"MarkovChainStepsLD", "10000"},
    {"PrecisionOnPValueLD", "0.000000"},
    {"SignificanceLevelLD", "0.050000"},
    {"PrintFlagHistogramLD", "0"},
    {"InitialCondEMLD", "2"},
    {"ComputeDvalues", "0"},
    {"ComputeStandardDiversityIndices", "0"},
    {"ComputeAllAlleleFreqs", "0"},
    {"DistanceMethod", "0"},
    {"GammaAValue", "0.000000"},
    {"ComputeTheta", "15"},
    {"PrintHaplDistMat", "0"},
    {"PrintPopDistMat", "0"},
    {"PrintMinSpannNetworkPop", "0"},
    {"MismatchDemogExp", "0"},
    {"MismatchSpatialExp", "0"},
    {"MismatchDistanceMethod", "0"},
    {"MismatchGammaAValue", "0.000000"},
    {"NumBootExpDem", "100"},
    {"MismatchSpatialExpNumParams", "3"},
    {"ComputeAllHaplotypesEM", "0"},
    {"ComputeAllAllelesEM", "0"},
    {"InitialConditionsEM", "50"},
    {"MaximumNumOfIterationsEM", "1000"},
    {"RecessiveAllelesEM", "0"},
    {"CompactHaplotypeDataBaseEM", "0"},
    {"NumBootstrapReplicatesEM", "0"},
    {"NumInitCondBootstrapEM", "10"},
    {"ComputeAllSubHaplotypesEM", "0"},
    {"EMCheckPhenRedundancy", "0"},
    {"EpsilonValue", "1.000000e-07"},
    {"FrequencyThreshold", "1.000000e-05"},
    {"EMEstimateInbreedingCoeff", "0"},
    {"EMInbreedingFixedVal", "0.000000"},
    {"EMUseZipper", "0"},
    {"EMLociRandOrder", "0"},
    {"EMNumZipRandOrders", "0"},
    {"GibbsInferGamPhase", "0"},
    {"GibbsBurnIn", "100000"},
    {"GibbsSamplingInterval", "500"},
    {"GibbsNumSamples", "2000"},
    {"GibbsAlphaInitValue", "0.010000"},
    {"GibbsEpsilonValue", "0.010000"},
    {"GibbsGamma", "0.000000"},
    {"GibbsHetSiteInfluenceZone", "5"},
    {"GibbsPercentageOfRecSteps", "0.000000"},
    {"GibbsOutputGamPhase", "0"},
    {"HaplAMOVA", "1"},
    {"LocByLocAMOVA", "0"},
    {"PopSpecificFST", "0"},
    {"PopSpecificFIS", "0"},
    {"TestSignificanceAMOVA", "1000"},
    {"NumPermutationsAMOVA", "1000"},
    {"ComputeConventionalFST", "0"},
    {"IncludeIndividualLevel", "1"},
    {"ComputeDistanceMatrixAMOVA", "1"},
    {"DistanceMethodAMOVA", "3"},
    {"GammaAValueAMOVA", "0.25"},
    {"PrintDistanceMatrix", "0"},
    {"PrintMinSpannNetworkGlob", "0"},
    {"TestSignificancePairewiseFST", "1"},
    {"NumPermutationsFST", "100"},
    {"ComputePairwiseFST", "0"},
    {"ComputeDeltaMuSqr", "0"},
    {"FSTSignifLevel", "0.050000"},
    {"PrintFstVals", "0"},
    {"PrintConcestryCoeff", "0"},
    {"PrintSlatkinsDist", "0"},
    {"PrintMissIntermatchs", "0"},
    {"UnequalPopSizeDiv", "0"},
    {"NumPermutPopDiff", "100000"},
    {"NumDememoPopDiff", "10000"},
    {"PrecProbPopDiff", "0.000000"},
    {"PrintHistoPopDiff", "1"},
    {"SignLevelPopDiff", "0.050000"},
    {"DetectSelectedLoci", "0"},
    {"UseHierarchicalIslandModel", "0"},
    {"NumberOfGroupsForFDist2", "10"},
    {"NumberOfDemesForFDist2", "100"},
    {"NumberOfSimsForFDist2", "20000"},
    {"UseSimFileForFDist2", "0"},
    {"SimFileNameForFDist2", ""},
    {"TargetHetLowBound", "0.000000"},
    {"TargetHetHighBound", "1.000000"},
    {"MinDafFreq", "0.000000"},
    {"IterativeProcForFDist2", "0"},
    {"EwensWattersonHomozygosityTest", "0"},
    {"NumIterationsNeutralityTests", "1000"},
    {"NumSimulFuTest", "1000"},
    {"NumPermMantel", "1000"},
};

const char* const SECTIONS[] = {
    "#GENERAL SETTINGS",
    "#SETTINGS FOR TEST OF HARDY-WEINBERG EQUILIBRIUM",
    "#SETTINGS FOR TEST OF LINKAGE DISEQUILIBRIUM",
    "#SETTINGS FOR DIVERSITY INDICES",
    "#SETTINGS FOR MISMATCH DISTRIBUTION",
    "#SETTINGS FOR HAPLOTYPE FREQUENCY ESTIMATION",
    "#SETTINGS FOR AMOVA",
    "#SETTINGS FOR PAIRWISE DISTANCE COMPUTATIONS",
    "#SETTINGS FOR POPULATION DIFFERENTIATION",
    "#SETTINGS FOR DETECTION OF SELECTED LOCI FROM COMPARISON BETWEEN FST AND HETEROZYGOSITY",
    "#SETTINGS FOR NEUTRALITY TESTS",
    "#SETTINGS FOR MANTEL TEST",
};

bool isKeyLine(const std::string& line) {
    const size_t equal = line.find('=');
    return !line.empty() && line[0] != '#' && equal != std::string::npos &&
           line.find(' ') == std::string::npos;
}

struct Written {
    std::string text;
    std::vector<std::string> lines;
};

Written writeFor(int final_flag, int individual_level = 1, float transition = 0.5f) {
    ScratchFolder folder;
    FrontierFixture f({"\"A\"", "\"B\"", "\"C\""});
    f.params.TRANSITION_WEIGHT = transition;
    f.params.TRANSVERSION_WEIGHT = 2.0f;
    f.params.DISTMETAMOVA = 3;
    f.params.GAMMAVALUE = 0.25f;
    f.frontier.set_individual_level(individual_level);
    EXPECT_TRUE(writeEngineSettingsFile(f.frontier, final_flag));
    const std::string text = folder.read(ENGINE_SETTINGS_NAME);
    return {text, split_lines(text)};
}

} // namespace

TEST(EngineSettingsFile, FixedLinesAndSections) {
    const Written w = writeFor(1);
    ASSERT_EQ(w.lines.size(), 623u);
    EXPECT_EQ(w.text.back(), '\n');
    EXPECT_EQ(w.lines.back(), "NumPermMantel=1000");
    const std::vector<std::string> head = {
        "",
        "",
        "             DO NOT EDIT THIS FILE BY HAND UNLESS YOU KNOW EXACTLY WHAT YOU",
        "               ARE DOING. ERRONEOUS COMPUTATIONS MAY RESULT AS A CONSEQUENCE !!!",
        "",
        "#Below are listed all parameter settings used for the choice of ",
        "#VARNEX computations",
        "",
        "[Setting for Calculations]",
        "",
        "#" + std::string(76, '-'),
        "#KEY \"TaskNumber\" sets which computations need to be performed by Varnex",
        "#STANDARD INDICES: +1",
    };
    EXPECT_EQ(std::vector<std::string>(w.lines.begin(), w.lines.begin() + 13), head);
    EXPECT_EQ(w.lines[28], "#MANTEL TEST: +65536");
    EXPECT_EQ(w.lines[29], "");
    EXPECT_EQ(w.lines[30], "TaskNumber=512");
    EXPECT_EQ(w.lines[31], "#" + std::string(76, '-'));

    size_t at = 32;
    for (const char* title : SECTIONS) {
        const std::string rule = "#" + std::string(std::string(title).size(), '-');
        while (at < w.lines.size() && w.lines[at] != title) {
            ++at;
        }
        ASSERT_LT(at, w.lines.size()) << title;
        EXPECT_EQ(w.lines[at - 1], rule) << title;
        EXPECT_EQ(w.lines[at + 1], rule) << title;
        EXPECT_TRUE(w.lines[at + 2][0] == '#') << title << ": a key's explanation follows";
    }
    EXPECT_EQ(w.lines[32], "#" + std::string(17, '-'));
}

TEST(EngineSettingsFile, TheKeysInOrderWithTheirValues) {
    const Written w = writeFor(1);
    std::vector<std::pair<std::string, std::string>> keys;
    for (const std::string& line : w.lines) {
        if (isKeyLine(line)) {
            const size_t equal = line.find('=');
            keys.emplace_back(line.substr(0, equal), line.substr(equal + 1));
        }
    }
    EXPECT_EQ(keys, FINAL_KEYS);
    // After the task block, each key line stands after its explanation or
    // another key of its block.
    for (size_t i = 32; i < w.lines.size(); ++i) {
        if (isKeyLine(w.lines[i])) {
            EXPECT_FALSE(w.lines[i - 1].empty()) << w.lines[i];
        }
    }
}

TEST(EngineSettingsFile, EveryKeyReadsBackFromItsOwnLine) {
    const Written w = writeFor(1);
    for (const auto& [key, value] : FINAL_KEYS) {
        const std::string own = key + "=" + value;
        const auto read = engineValue(w.lines, key);
        if (value.empty()) {
            // Nothing follows the "=": the engine finds no value at all.
            EXPECT_FALSE(read.has_value()) << key << " read from line " << read->first;
            continue;
        }
        ASSERT_TRUE(read.has_value()) << key;
        EXPECT_EQ(w.lines[read->first], own) << key;
        EXPECT_EQ(read->second, value) << key;
    }
}

TEST(EngineSettingsFile, CommentLines) {
    const Written w = writeFor(0);
    std::vector<std::string> without_hash;
    std::vector<size_t> with_equal;
    for (size_t i = 10; i < w.lines.size(); ++i) {
        const std::string& line = w.lines[i];
        if (line.empty() || isKeyLine(line)) {
            continue;
        }
        if (line[0] != '#') {
            without_hash.push_back(line);
            EXPECT_EQ(line.find('='), std::string::npos) << line;
        } else if (line.find('=') != std::string::npos) {
            with_equal.push_back(i);
        }
    }
    // The two continuation lines, of the explanations of HaplAMOVA and
    // NumDememoPopDiff, begin with a blank or a letter.
    ASSERT_EQ(without_hash.size(), 2u);
    for (const std::string& line : without_hash) {
        EXPECT_TRUE(line[0] == ' ' || std::isalpha(static_cast<unsigned char>(line[0]))) << line;
    }
    // The one comment line with an "=": the explanation of EMNumZipRandOrders,
    // ending with "EMLociRandOrder=1", its "=" where no value is taken.
    ASSERT_EQ(with_equal.size(), 1u);
    const std::string& line = w.lines[with_equal[0]];
    EXPECT_EQ(line.substr(line.size() - 17), "EMLociRandOrder=1");
    EXPECT_GE(line.find('='), 99u);
    EXPECT_EQ(w.lines[with_equal[0] + 1], "EMNumZipRandOrders=0");
    EXPECT_NE(line.find("EMNumZipRandOrders"), std::string::npos);
}

TEST(EngineSettingsFile, FirstAndFinalRunsDifferInTheAmovaTestsOnly) {
    const Written first = writeFor(0);
    const Written final = writeFor(1);
    ASSERT_EQ(first.lines.size(), final.lines.size());
    std::vector<std::pair<std::string, std::string>> differing;
    for (size_t i = 0; i < first.lines.size(); ++i) {
        if (first.lines[i] != final.lines[i]) {
            differing.emplace_back(first.lines[i], final.lines[i]);
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"TestSignificanceAMOVA=0", "TestSignificanceAMOVA=1000"},
        {"NumPermutationsAMOVA=0", "NumPermutationsAMOVA=1000"},
    };
    EXPECT_EQ(differing, expected);
}

TEST(EngineSettingsFile, DriverValuesInTheDefaultStreamFormat) {
    struct Case {
        int individual_level;
        float transition;
        const char* individual_line;
        const char* transition_line;
    };
    const Case cases[] = {
        {0, 1.0f, "IncludeIndividualLevel=0", "TransitionWeight=1"},
        {1, 0.5f, "IncludeIndividualLevel=1", "TransitionWeight=0.5"},
        {0, 0.05f, "IncludeIndividualLevel=0", "TransitionWeight=0.05"},
        {0, 0.0f, "IncludeIndividualLevel=0", "TransitionWeight=0"},
    };
    for (const Case& c : cases) {
        const Written w = writeFor(0, c.individual_level, c.transition);
        EXPECT_NE(w.text.find(std::string("\n") + c.individual_line + "\n"), std::string::npos)
            << c.individual_line;
        EXPECT_NE(w.text.find(std::string("\n") + c.transition_line + "\n"), std::string::npos)
            << c.transition_line;
    }
}

TEST(EngineSettingsFile, AnUnwritableFileIsSaid) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.dir().path() / ENGINE_SETTINGS_NAME);
    FrontierFixture f({"\"A\"", "\"B\"", "\"C\""});
    EXPECT_FALSE(writeEngineSettingsFile(f.frontier, 0));
    EXPECT_EQ(f.streams.console.str(), "Unable to write the engine settings file vxl_run.vxs !\n");
}
