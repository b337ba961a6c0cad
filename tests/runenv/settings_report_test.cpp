#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/trimat.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// Restores the process-wide output switch and time attribute.
class SettingsReport : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_xml_ = xmlOutput;
        saved_time_ = TXmlTag::time;
        initialize_varnex_global_objects(); // the distance names
    }
    void TearDown() override {
        xmlOutput = saved_xml_;
        TXmlTag::time = saved_time_;
    }

  private:
    bool saved_xml_ = true;
    my_string saved_time_;
};

std::string pretty(const settings& s) {
    std::ostringstream out;
    s.print_pretty_settings(out);
    return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// DNA data of known phase in HTML mode, with every task of the report scheduled.
TEST_F(SettingsReport, PrettySettingsOfPhasedData) {
    xmlOutput = false;
    settings s;
    s.set_data_type(DNA);
    s.set_genotypic_data(1);
    s.set_gametic_phase(1);
    s.TaskNumber =
        1 + 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256 + 512 + 1024 + 8192 + 16384 + 32768 + 65536;
    s.DistanceMethod = 2;
    s.GammaAValue = 0.5;
    s.ComputeTheta = 1 + 8;
    s.PrintMinSpannNetworkPop = 1;
    s.ComputeAllAllelesEM = 1;
    s.MarkovChainStepsLD = 100000;
    s.ComputeDvalues = 1;
    s.PrintFlagHistogramLD = 1;
    s.TypeOfTestHW = 2;
    s.HaplAMOVA = 1;
    s.IncludeIndividualLevel = 1;
    s.PrintDistanceMatrix = 1;
    s.PrintMissIntermatchs = 1;
    s.PrintConcestryCoeff = 1;
    s.DistanceMethodAMOVA = 6;

    const std::string expected =
        "==============================\n"
        "Settings used for Calculations\n"
        "==============================\n"
        "\n"
        " General settings:\n"
        " -----------------\n"
        "        Deletion Weight                = 1\n"
        "        Transition Weight Weight       = 1\n"
        "        Tranversion Weight Weight      = 1\n"
        "        Epsilon Value                  = 1e-07\n"
        "        Significant digits for output  = 5\n"
        "        Use original haplotype definition\n"
        "        Alllowed level of missing data = 0.05\n"
        "\n"
        " Active Tasks:\n"
        " -------------\n"
        "\n"
        "    Standard indices:\n"
        "    -----------------\n"
        "\n"
        "    Molecular Diversity:\n"
        "    --------------------\n"
        "        Molecular Distance :Kimura 2P\n"
        "        GammaA Value       = 0.5\n"
        "        Theta estimators   : \n"
        "            Theta(Hom)\n"
        "            Theta(Pi)\n"
        "\n"
        "        Compute minimum spanning network between haplotypes\n"
        "    Mismatch Distribution:\n"
        "    ----------------------\n"
        "        Molecular Distance             : Pairwise difference\n"
        "        GammaA Value                   = 0\n"
        "        Number of bootstrap replicates : 100\n"
        "\n"
        "    Haplotypic Frequency estimation:\n"
        "    --------------------------------\n"
        "        Make estimations at the:\n"
        "            Haplotypic level\n"
        "            Locus level\n"
        "\n"
        "    Linkage disequilibrium test:\n"
        "    ----------------------------\n"
        "        No. of steps in Markov chain      = 100000\n"
        "        No. of Dememorisation Steps       = 1000\n"
        "        Required precision on Probability = 0\n"
        "        D and D' coefficients for all pairs of alleles : Yes\n"
        "        Print Histogram and table : Yes\n"
        "        Significance level        = 0.05\n"
        "\n"
        "    Hardy-Weinberg equilibrium test:\n"
        "    --------------------------------\n"
        "        No. of steps in Markov chain      = 1000000\n"
        "        No. of Dememorisation Steps       = 100000\n"
        "        Required precision on Probability = 0\n"
        "        Test association at the Locus and Haplotype levels\n"
        "\n"
        "    Tajima's selective neutrality test\n"
        "    -----------------------------------\n"
        "\n"
        "    Ewens-Watterson neutrality test\n"
        "    --------------------------------\n"
        "        No. of Simultated Samples = 1000\n"
        "\n"
        "    Chakraborty's amalgammation test\n"
        "    --------------------------------\n"
        "\n"
        "    Fu's Neutraliy test:\n"
        "    --------------------\n"
        "        No. of Simultated Samples = 1000\n"
        "\n"
        "    Analysis of Molecular Variance:\n"
        "    -------------------------------\n"
        "        No. of Permutations = 1000\n"
        "        Include Individual level\n"
        "        Print out inter-haplotypic distance matrix\n"
        "\n"
        "    Population pairwise Fst values:\n"
        "    -------------------------------\n"
        "        Compute pairwise differences\n"
        "        Compute coancestry coefficients\n"
        "        No. of permutations for significance = 100\n"
        "        No. of permutations for Mantel test  = 1000\n"
        "\n"
        "       Distance matrix:\n"
        "            Compute distance matrix\n"
        "            Molecular distance : Tamura and Nei\n"
        "            Gamma a value      = 0\n"
        "\n"
        "    Exact test of population differentiation:\n"
        "    -----------------------------------------\n"
        "        No. of steps in Markov chain      = 100000\n"
        "        No. of Dememorisation Steps       = 10000\n"
        "        Required precision on Probability = 0\n"
        "        Print Histogram and table : Yes\n"
        "        Significance level        = 0.05\n"
        "\n"
        "\n"
        "    Assignement of individual genotypes to populations\n"
        "    --------------------------------------------------\n"
        "\n"
        "\n"
        "      Test is only possible for genotypic data with unknown gametic phase, skipping "
        "task...\n"
        "\n"
        "\n"
        "    Correlation between distance matrices.\n"
        "    --------------------------------------------------------\n"
        "\n"
        "        No. of Permutations for significance = 1000\n";
    EXPECT_EQ(pretty(s), expected);
}

// Microsatellite genotypes of unknown phase in XML mode.
TEST_F(SettingsReport, PrettySettingsOfUnphasedData) {
    xmlOutput = true;
    TXmlTag::time = "t0";
    settings s;
    s.set_data_type(MICROSAT);
    s.set_genotypic_data(1);
    s.set_gametic_phase(0);
    s.TaskNumber = 2 + 4 + 8 + 16 + 32 + 128 + 16384 + 32768;
    s.DeletionWeight = 2.5;
    s.FrequencyThreshold = 0.0;
    s.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    s.DistanceMethod = 1;
    s.PrintHaplDistMat = 1;
    s.ComputeAllHaplotypesEM = 1;
    s.ComputeAllSubHaplotypesEM = 1;
    s.MarkovChainStepsLD = 1000;

    const std::string expected =
        // The molecular diversity of microsatellites counts different allele
        // sizes, whatever DistanceMethod says.
        "</data> <title time=\"t0\">\n"
        "\n"
        "==============================\n"
        "Settings used for Calculations\n"
        "==============================\n"
        "\n"
        "</title> <data>\n"
        "\n"
        " General settings:\n"
        " -----------------\n"
        "        Deletion Weight                = 2.5\n"
        "        Transition Weight Weight       = 1\n"
        "        Tranversion Weight Weight      = 1\n"
        "        Epsilon Value                  = 1e-07\n"
        "        Significant digits for output  = unspecified\n"
        "        Infer haplotype definition from distance matrix\n"
        "        Alllowed level of missing data = 0.05\n"
        "\n"
        " Active Tasks:\n"
        " -------------\n"
        "\n"
        "    Molecular Diversity:\n"
        "    --------------------\n"
        "        Molecular Distance :No. of different alleles (FST)\n"
        "        GammaA Value       = 0\n"
        "        Theta estimators   : \n"
        "\n"
        "        Print out inter-haplotypic distance matrix\n"
        "    Mismatch Distribution:\n"
        "    ----------------------\n"
        "\n"
        "    Haplotypic Frequency estimation:\n"
        "    --------------------------------\n"
        "        Make estimations at the:\n"
        "            Haplotypic level\n"
        "            Pairs of loci\n"
        "        Initial Conditions               = 50\n"
        "        Maximum No. Of Iterations        = 1000\n"
        "        Bootstrap Replicates             = 0\n"
        "        Initial Conditions for Bootstrap = 10\n"
        "        No recessive Data\n"
        "        Do not Compact Haplotypes\n"
        "\n"
        "    Linkage disequilibrium test:\n"
        "    ----------------------------\n"
        "        No. of permutations          = 1000\n"
        "        No. of Initial conditions    = 2\n"
        "        Print Histogram and table : No\n"
        "\n"
        "    Hardy-Weinberg equilibrium test:\n"
        "    --------------------------------\n"
        "        No. of steps in Markov chain      = 1000000\n"
        "        No. of Dememorisation Steps       = 100000\n"
        "        Required precision on Probability = 0\n"
        "        Test association at the Locus level\n"
        "\n"
        "    Ewens-Watterson neutrality test\n"
        "    --------------------------------\n"
        "\n"
        "    Fu's Neutraliy test:\n"
        "    --------------------\n"
        "\n"
        "\n"
        "    Assignement of individual genotypes to populations\n"
        "    --------------------------------------------------\n"
        "\n";
    EXPECT_EQ(pretty(s), expected);
}

TEST_F(SettingsReport, PrettySettingsSmallCases) {
    xmlOutput = false;
    struct Case {
        const char* what;
        double threshold;
        int all_alleles;
        int all_haplotypes;
        const char* expected_line;
    };
    // |log10(t) - 0.1| truncated: 5.1 -> 5, 3.1 -> 3, 0.4 -> 0.
    const Case cases[] = {
        {"threshold 1e-5", 0.00001, 0, 1, "        Significant digits for output  = 5"},
        {"threshold 1e-3", 0.001, 0, 1, "        Significant digits for output  = 3"},
        {"threshold 0.5", 0.5, 0, 1, "        Significant digits for output  = 0"},
        {"threshold 0", 0.0, 0, 1, "        Significant digits for output  = unspecified"},
        {"no estimation", 0.00001, 0, 0, "            no Estimation selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings s;
        s.set_genotypic_data(1);
        s.set_gametic_phase(0);
        s.TaskNumber = 8;
        s.FrequencyThreshold = c.threshold;
        s.ComputeAllAllelesEM = c.all_alleles;
        s.ComputeAllHaplotypesEM = c.all_haplotypes;
        const std::vector<std::string> lines = lines_of(pretty(s));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected_line), lines.end());
    }
}

// Every method number of the settings' range names the distance it computes.
TEST_F(SettingsReport, DistanceMethodNamesByDataType) {
    struct Case {
        TDataType type;
        int method;
        const char* expected;
    };
    const Case cases[] = {
        {DNA, 0, "Pairwise difference\n"},
        {DNA, 1, "Jukes and Cantor\n"},
        {DNA, 2, "Kimura 2P\n"},
        {DNA, 3, "Proportion of difference\n"},
        {DNA, 4, "Tajima and Nei\n"},
        {DNA, 5, "Tamura\n"},
        {DNA, 6, "Tamura and Nei\n"},
        {DNA, 7, "Pairwise difference\n"},
        {DNA, 2147483647, "Pairwise difference\n"},
        {RFLP, 0, "Pairwise difference\n"},
        {RFLP, 1, "Proportion of difference\n"},
        {RFLP, 2, "Pairwise difference\n"},
        {MICROSAT, 0, "No. of different alleles (FST)\n"},
        {MICROSAT, 1, "Sum of squared size difference (RST)\n"},
        {MICROSAT, 9, "Sum of squared size difference (RST)\n"},
        {MICROSAT, 2147483647, "Sum of squared size difference (RST)\n"},
        {STANDARD, 0, "Pairwise differences\n"},
        {STANDARD, 9, "Pairwise differences\n"},
        {FREQUENCY, 0, "Pairwise differences\n"},
        {FREQUENCY, 2147483647, "Pairwise differences\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " / " + std::to_string(c.method));
        settings s;
        s.set_data_type(c.type);
        std::ostringstream out;
        s.print_distance_method(out, c.method);
        EXPECT_EQ(out.str(), c.expected);
    }
}

// The three distance lines of the settings echo each name the distance
// computed, whatever the method, and end after it: the gamma line follows on
// a line of its own. The molecular diversity of microsatellites counts
// different allele sizes, whatever DistanceMethod says.
TEST_F(SettingsReport, DistanceLinesOfTheEchoEndAfterTheName) {
    xmlOutput = false;
    struct Case {
        TDataType type;
        int method;
        const char* diversity; // the distance of the molecular diversity
        const char* name;      // that of the mismatch distribution and the AMOVA
    };
    const char* const pairwise = "Pairwise difference";
    const char* const squared_sizes = "Sum of squared size difference (RST)";
    const Case cases[] = {
        {DNA, 7, pairwise, pairwise},
        {DNA, 2147483647, pairwise, pairwise},
        {RFLP, 9, pairwise, pairwise},
        {MICROSAT, 1, "No. of different alleles (FST)", squared_sizes},
        {MICROSAT, 9, "No. of different alleles (FST)", squared_sizes},
        {MICROSAT, 2147483647, "No. of different alleles (FST)", squared_sizes},
        {FREQUENCY, 9, "Pairwise differences", "Pairwise differences"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " / " + std::to_string(c.method));
        settings s;
        s.set_data_type(c.type);
        s.TaskNumber = TASK_MOLECULAR_DIVERSITY | TASK_MISMATCH | TASK_AMOVA;
        s.HaplAMOVA = 1;
        s.ComputeDistanceMatrixAMOVA = 1;
        s.DistanceMethod = c.method;
        s.MismatchDistanceMethod = c.method;
        s.DistanceMethodAMOVA = c.method;
        const std::string echo = pretty(s);
        const std::string name = c.name;
        EXPECT_NE(echo.find("        Molecular Distance :" + std::string(c.diversity) +
                            "\n        GammaA Value       = 0\n"),
                  std::string::npos)
            << echo;
        EXPECT_NE(echo.find("        Molecular Distance             : " + name +
                            "\n        GammaA Value                   = 0\n"),
                  std::string::npos)
            << echo;
        EXPECT_NE(echo.find("            Molecular distance : " + name +
                            "\n            Gamma a value      = 0\n"),
                  std::string::npos)
            << echo;
    }
}

TEST(SettingsFileNames, NullDistributionNames) {
    struct Case {
        const char* result_file;
        const char* base;
    };
    const Case cases[] = {
        {"out/proj.htm", "out/proj"},
        {"out/proj.xml", "out/proj"},
        {"a.b/run.1.htm", "a.b/run.1"},
        // No extension: the names follow the whole path.
        {"out/proj", "out/proj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result_file);
        settings s;
        s.set_result_file(c.result_file);
        s.build_sigm_histo_f_name();
        const std::string base(c.base);
        EXPECT_STREQ(s.get_null_distrib_file(0).c_str(), (base + ".va").c_str());
        EXPECT_STREQ(s.get_null_distrib_file(1).c_str(), (base + ".vb").c_str());
        EXPECT_STREQ(s.get_null_distrib_file(2).c_str(), (base + ".vc").c_str());
        EXPECT_STREQ(s.get_null_distrib_file(3).c_str(), (base + ".vd").c_str());
    }
}

TEST(SettingsFileNames, ResultNamesFromAProjectPath) {
    const bool saved_xml = xmlOutput;
    const my_string saved_input = settings::input_file;
    struct Case {
        const char* path;
        bool xml;
        const char* folder;
        const char* result_folder;
        const char* base;
        const char* input;
    };
    const Case cases[] = {
        {"data/run 1/proj.vxp", true, "data/run 1/", "data/run 1/proj.res/",
         "data/run 1/proj.res/proj", "data/run 1/proj.res/proj.vxp"},
        {"proj.v2.vxp", false, "", "proj.v2.res/", "proj.v2.res/proj.v2",
         "proj.v2.res/proj.v2.vxp"},
        {"C:\\work\\pop.vxp", false, "C:\\work\\", "C:\\work\\pop.res/", "C:\\work\\pop.res/pop",
         "C:\\work\\pop.res/pop.vxp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        xmlOutput = c.xml;
        settings s;
        s.buildFilenamesFromCurrentProjectName(c.path);
        const std::string base(c.base);
        EXPECT_STREQ(settings::input_file.c_str(), c.input);
        EXPECT_STREQ(s.get_result_folder().c_str(), c.result_folder);
        EXPECT_STREQ(s.get_project_dir().c_str(), c.folder);
        const std::string doc = base + (c.xml ? ".xml" : ".htm");
        EXPECT_STREQ(s.get_result_file().c_str(), doc.c_str());
        EXPECT_STREQ(s.get_html_result_file().c_str(), doc.c_str());
        EXPECT_STREQ(s.get_tree_file().c_str(), (base + "_tree.htm").c_str());
        EXPECT_STREQ(s.get_js_file().c_str(), (base + ".js").c_str());
        EXPECT_STREQ(s.get_main_file().c_str(), (base + "_main.htm").c_str());
        EXPECT_STREQ(s.get_graphics_folder().c_str(),
                     (std::string(c.result_folder) + "Graphics/").c_str());
    }
    xmlOutput = saved_xml;
    settings::input_file = saved_input;
}

// ---------------------------------------------------------------------------
// The settings file
// ---------------------------------------------------------------------------

namespace {

using S = settings;

struct IntKey {
    const char* key;
    int S::*member;
    int written; // a value within the key's range that is not its default
};
struct RealKey {
    const char* key;
    double S::*member;
};
struct FlagKey {
    const char* key;
    char S::*member;
};

// Every written key that reads back into its own member; GameticPhaseIsKnown,
// PrintPopDistMat and SimFileNameForFDist2 are checked apart.
const IntKey kIntKeys[] = {
    {"TaskNumber", &S::TaskNumber, 124927},
    {"XMLOutput", &S::XMLOutput, 0},
    {"ComputeSumStatsWithinGroups", &S::ComputeSumStatsWithinGroups, 1},
    {"InferHaplotypeDefinitionFromDistanceMatrix", &S::InferHaplotypeDefinitionFromDistanceMatrix,
     1},
    {"EliminateRedondHaplodefs", &S::EliminateRedondHaplodefs, 1},
    {"KeepNullDistrib", &S::KeepNullDistrib, 1},
    {"MakeHWExactTest", &S::MakeHWExactTest, 1},
    {"HardyWeinbergTestType", &S::HardyWeinbergTestType, 2},
    {"TypeOfTestHW", &S::TypeOfTestHW, 1},
    {"MarkovChainStepsHW", &S::MarkovChainStepsHW, 2500000},
    {"MarkovChainDememorisationStepsHW", &S::MarkovChainDememorisationStepsHW, 250000},
    {"SignificanceLevelHW", &S::SignificanceLevelHW, 5},
    {"LinkageDisequilibriumTestType", &S::LinkageDisequilibriumTestType, -3},
    {"MakeExactTestLD", &S::MakeExactTestLD, 1},
    {"MarkovChainDememorisationStepsLD", &S::MarkovChainDememorisationStepsLD, 2500},
    {"MarkovChainStepsLD", &S::MarkovChainStepsLD, 25000},
    {"PrintFlagHistogramLD", &S::PrintFlagHistogramLD, 3},
    {"InitialCondEMLD", &S::InitialCondEMLD, 4},
    {"ComputeDvalues", &S::ComputeDvalues, 1},
    {"ComputeStandardDiversityIndices", &S::ComputeStandardDiversityIndices, 1},
    {"DistanceMethod", &S::DistanceMethod, 5},
    {"ComputeTheta", &S::ComputeTheta, 9},
    {"PrintHaplDistMat", &S::PrintHaplDistMat, 1},
    {"PrintMinSpannNetworkPop", &S::PrintMinSpannNetworkPop, 1},
    {"MismatchDistanceMethod", &S::MismatchDistanceMethod, 3},
    {"NumBootExpDem", &S::NumBootExpDem, 250},
    {"MismatchSpatialExpNumParams", &S::MismatchSpatialExpNumParams, 4},
    {"ComputeAllHaplotypesEM", &S::ComputeAllHaplotypesEM, 1},
    {"ComputeAllAllelesEM", &S::ComputeAllAllelesEM, 1},
    {"InitialConditionsEM", &S::InitialConditionsEM, 75},
    {"MaximumNumOfIterationsEM", &S::MaximumNumOfIterationsEM, 2500},
    {"RecessiveAllelesEM", &S::RecessiveAllelesEM, 1},
    {"CompactHaplotypeDataBaseEM", &S::CompactHaplotypeDataBaseEM, 1},
    {"NumBootstrapReplicatesEM", &S::NumBootstrapReplicatesEM, 30},
    {"NumInitCondBootstrapEM", &S::NumInitCondBootstrapEM, 15},
    {"ComputeAllSubHaplotypesEM", &S::ComputeAllSubHaplotypesEM, 1},
    {"EMCheckPhenRedundancy", &S::EMCheckPhenRedundancy, 1},
    {"EMEstimateInbreedingCoeff", &S::EMEstimateInbreedingCoeff, 1},
    {"EMUseZipper", &S::EMUseZipper, 1},
    {"EMLociRandOrder", &S::EMLociRandOrder, 1},
    {"EMNumZipRandOrders", &S::EMNumZipRandOrders, 6},
    {"GibbsInferGamPhase", &S::GibbsInferGamPhase, 1},
    {"GibbsBurnIn", &S::GibbsBurnIn, 20000},
    {"GibbsSamplingInterval", &S::GibbsSamplingInterval, 250},
    {"GibbsNumSamples", &S::GibbsNumSamples, 300},
    {"GibbsHetSiteInfluenceZone", &S::GibbsHetSiteInfluenceZone, -1},
    {"GibbsOutputGamPhase", &S::GibbsOutputGamPhase, 1},
    {"HaplAMOVA", &S::HaplAMOVA, 1},
    {"LocByLocAMOVA", &S::LocByLocAMOVA, 1},
    {"PopSpecificFST", &S::PopSpecificFST, 1},
    {"PopSpecificFIS", &S::PopSpecificFIS, 1},
    {"TestSignificanceAMOVA", &S::TestSignificanceAMOVA, 1000},
    {"NumPermutationsAMOVA", &S::NumPermutationsAMOVA, 16000},
    {"ComputeConventionalFST", &S::ComputeConventionalFST, 1},
    {"IncludeIndividualLevel", &S::IncludeIndividualLevel, 1},
    {"ComputeDistanceMatrixAMOVA", &S::ComputeDistanceMatrixAMOVA, 0},
    {"DistanceMethodAMOVA", &S::DistanceMethodAMOVA, 6},
    {"PrintDistanceMatrix", &S::PrintDistanceMatrix, 1},
    {"PrintMinSpannNetworkGlob", &S::PrintMinSpannNetworkGlob, 1},
    {"TestSignificancePairewiseFST", &S::TestSignificancePairewiseFST, 1},
    {"NumPermutationsFST", &S::NumPermutationsFST, 110},
    {"ComputePairwiseFST", &S::ComputePairwiseFST, 1},
    {"ComputeDeltaMuSqr", &S::ComputeDeltaMuSqr, 1},
    {"PrintFstVals", &S::PrintFstVals, 1},
    {"PrintConcestryCoeff", &S::PrintConcestryCoeff, 1},
    {"PrintSlatkinsDist", &S::PrintSlatkinsDist, 1},
    {"PrintMissIntermatchs", &S::PrintMissIntermatchs, 1},
    {"UnequalPopSizeDiv", &S::UnequalPopSizeDiv, 1},
    {"NumPermutPopDiff", &S::NumPermutPopDiff, 120000},
    {"NumDememoPopDiff", &S::NumDememoPopDiff, 12000},
    {"PrintHistoPopDiff", &S::PrintHistoPopDiff, 0},
    {"DetectSelectedLoci", &S::DetectSelectedLoci, 1},
    {"UseHierarchicalIslandModel", &S::UseHierarchicalIslandModel, 1},
    {"NumberOfGroupsForFDist2", &S::NumberOfGroupsForFDist2, 12},
    {"NumberOfDemesForFDist2", &S::NumberOfDemesForFDist2, 120},
    {"NumberOfSimsForFDist2", &S::NumberOfSimsForFDist2, 24000},
    {"UseSimFileForFDist2", &S::UseSimFileForFDist2, 1},
    {"IterativeProcForFDist2", &S::IterativeProcForFDist2, 1},
    {"EwensWattersonHomozygosityTest", &S::EwensWattersonHomozygosityTest, 1},
    {"NumIterationsNeutralityTests", &S::NumIterationsNeutralityTests, 1300},
    {"NumSimulFuTest", &S::NumSimulFuTest, 1400},
    {"NumPermMantel", &S::NumPermMantel, 1500},
};

const RealKey kRealKeys[] = {
    {"DeletionWeight", &S::DeletionWeight},
    {"TransitionWeight", &S::TransitionWeight},
    {"TranversionWeight", &S::TranversionWeight},
    {"AllowedLevelOfMissingData", &S::AllowedLevelOfMissingData},
    {"PrecisionOnPValueHW", &S::PrecisionOnPValueHW},
    {"PrecisionOnPValueLD", &S::PrecisionOnPValueLD},
    {"SignificanceLevelLD", &S::SignificanceLevelLD},
    {"GammaAValue", &S::GammaAValue},
    {"MismatchGammaAValue", &S::MismatchGammaAValue},
    {"EpsilonValue", &S::EpsilonValue},
    {"FrequencyThreshold", &S::FrequencyThreshold},
    {"EMInbreedingFixedVal", &S::EMInbreedingFixedVal},
    {"GibbsAlphaInitValue", &S::GibbsAlphaInitValue},
    {"GibbsEpsilonValue", &S::GibbsEpsilonValue},
    {"GibbsGamma", &S::GibbsGamma},
    {"GibbsPercentageOfRecSteps", &S::GibbsPercentageOfRecSteps},
    {"GammaAValueAMOVA", &S::GammaAValueAMOVA},
    {"FSTSignifLevel", &S::FSTSignifLevel},
    {"PrecProbPopDiff", &S::PrecProbPopDiff},
    {"SignLevelPopDiff", &S::SignLevelPopDiff},
    {"TargetHetLowBound", &S::TargetHetLowBound},
    {"TargetHetHighBound", &S::TargetHetHighBound},
    {"MinDafFreq", &S::MinDafFreq},
};

const FlagKey kFlagKeys[] = {
    {"ComputeAllAlleleFreqs", &S::ComputeAllAlleleFreqs},
    {"MismatchDemogExp", &S::MismatchDemogExp},
    {"MismatchSpatialExp", &S::MismatchSpatialExp},
};

constexpr size_t kNumberOfWrittenKeys = 111;
static_assert(std::size(kIntKeys) + std::size(kRealKeys) + std::size(kFlagKeys) + 3 ==
              kNumberOfWrittenKeys);

// Every written member at a value that no reading could leave by chance.
void scramble(settings& s) {
    for (const IntKey& k : kIntKeys) {
        s.*k.member = 4242;
    }
    for (const RealKey& k : kRealKeys) {
        s.*k.member = 42.5;
    }
    for (const FlagKey& k : kFlagKeys) {
        s.*k.member = 1;
    }
    s.GameticPhaseIsKnown = 4242;
    s.PrintPopDistMat = 4242;
    s.SimFileNameForFDist2 = "zzz";
}

// Reads the file back into a scrambled object and compares every written key
// with the object the file was written from.
void expect_reads_back(const settings& written, const std::string& file) {
    settings read;
    scramble(read);
    my_string name(file.c_str());
    read.read_settings(name);
    for (const IntKey& k : kIntKeys) {
        EXPECT_EQ(read.*k.member, written.*k.member) << k.key;
    }
    for (const RealKey& k : kRealKeys) {
        EXPECT_EQ(read.*k.member, written.*k.member) << k.key;
    }
    for (const FlagKey& k : kFlagKeys) {
        EXPECT_EQ(read.*k.member, written.*k.member) << k.key;
    }
    // The project's phase flag is written under GameticPhaseIsKnown, and
    // PrintPopDistMat carries the value of PrintHaplDistMat.
    EXPECT_EQ(read.GameticPhaseIsKnown, written.get_gametic_phase());
    EXPECT_EQ(read.PrintPopDistMat, written.PrintHaplDistMat);
    EXPECT_STREQ(read.SimFileNameForFDist2.c_str(), written.SimFileNameForFDist2.c_str());
}

std::string written_file(const settings& s, const TempDir& dir) {
    const std::string path = dir.file("proj.vxs");
    my_string name(path.c_str());
    EXPECT_EQ(s.print_settings(name), 1);
    return path;
}

bool is_comment(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

} // namespace

TEST(SettingsWriter, WriteTakesOneLineAndFlushes) {
    std::ostringstream out;
    EXPECT_EQ(aWritePrivateProfileString("NumPermMantel", "1000", out), 0);
    EXPECT_EQ(out.str(), "NumPermMantel=1000\n");
}

TEST(SettingsWriter, HeaderAndTaskLegend) {
    TempDir dir;
    settings s;
    s.TaskNumber = 124927;
    const std::string text = read_file(written_file(s, dir));
    const std::string dashes76 =
        "#----------------------------------------------------------------------------\n";
    const std::string expected =
        "\n"
        "\n"
        "             DO NOT EDIT THIS FILE BY HAND UNLESS YOU KNOW EXACTLY WHAT YOU\n"
        "               ARE DOING. ERRONEOUS COMPUTATIONS MAY RESULT AS A CONSEQUENCE !!!\n"
        "\n"
        "#Below are listed all parameter settings used for the choice of \n"
        "#VARNEX computations\n"
        "\n"
        "[Setting for Calculations]\n"
        "\n" +
        dashes76 +
        "#KEY \"TaskNumber\" sets which computations need to be performed by Varnex\n"
        "#STANDARD INDICES: +1\n"
        "#MOLECULAR DIVERSITY: +2\n"
        "#MISMATCHDISTRIBution: +4\n"
        "#HAPLOTYPE FREQUENCIES: +8\n"
        "#LINKAGE DISEQUILIBRIUM: +16\n"
        "#HARDY-WEINBERG EQUILIBIRUM: +32\n"
        "#TAJIMA'S TEST: +64\n"
        "#EWENS-WATTERSON'S TEST: +128\n"
        "#CHAKRABORTY'S TEST: +256\n"
        "#AMOVA: +512\n"
        "#PAIRWISE FST: +1024\n"
        "#PAIRWISE GENETIC DISTANCES : +2048\n"
        "#PREPARE FOR AMOVA PERMUTATIONS: +4096\n"
        "#EXACT TEST FOR POPULATION DIFERENCES: +8192\n"
        "#FU FS TEST: +16384\n"
        "#GENOTYPE ASSIGNMENT TEST: +32768\n"
        "#MANTEL TEST: +65536\n"
        "\n"
        "TaskNumber=124927\n" +
        dashes76 +
        "\n"
        "#----------------\n"
        "#GENERAL SETTINGS\n"
        "#----------------\n";
    ASSERT_EQ(dashes76.size(), 78u);
    EXPECT_EQ(text.substr(0, expected.size()), expected);
}

TEST(SettingsWriter, ValueFormatsAndLayoutOfDefaults) {
    TempDir dir;
    settings s;
    const std::vector<std::string> lines = lines_of(read_file(written_file(s, dir)));
    // "%d"/"%ld" plain integers, "%f" six decimals, "%e" exponent form.
    const char* const expected_lines[] = {
        "XMLOutput=1",
        "DeletionWeight=1.000000",
        "AllowedLevelOfMissingData=0.050000",
        "GameticPhaseIsKnown=0",
        "MarkovChainStepsHW=1000000",
        "SignificanceLevelLD=0.050000",
        "EpsilonValue=1.000000e-07",
        "FrequencyThreshold=1.000000e-05",
        "GibbsAlphaInitValue=0.010000",
        "GibbsHetSiteInfluenceZone=5",
        "NumPermutationsAMOVA=1000",
        "ComputeDistanceMatrixAMOVA=1",
        "TargetHetHighBound=1.000000",
        "SimFileNameForFDist2=",
        "NumPermMantel=1000",
    };
    for (const char* line : expected_lines) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // The three weights form one family under one comment; every key or
    // family stands between an empty line and an empty line.
    const auto at = std::find(lines.begin(), lines.end(), "DeletionWeight=1.000000");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at - 1), "");
    EXPECT_TRUE(is_comment(*(at - 2)));
    EXPECT_EQ(*(at + 1), "TransitionWeight=1.000000");
    EXPECT_EQ(*(at + 2), "TranversionWeight=1.000000");
    EXPECT_EQ(*(at + 3), "");
    // Sub-groups of the haplotype-frequency group.
    const auto em = std::find(lines.begin(), lines.end(), "#EM algorithm specific settings");
    ASSERT_NE(em, lines.end());
    // A dash line as long as the heading: '#' and 30 dashes.
    EXPECT_EQ(*(em + 1), "#" + std::string(30, '-'));
    EXPECT_NE(std::find(lines.begin(), em, "#SETTINGS FOR HAPLOTYPE FREQUENCY ESTIMATION"), em);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#Zephon algorithm specific settings"),
              lines.end());
}

TEST(SettingsWriter, KeyLinesAndCommentLines) {
    TempDir dir;
    settings s;
    const std::vector<std::string> lines = lines_of(read_file(written_file(s, dir)));
    std::vector<std::string> keys;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (!is_comment(line) && eq != std::string::npos && eq > 0) {
            keys.push_back(line.substr(0, eq));
        }
    }
    EXPECT_EQ(keys.size(), kNumberOfWrittenKeys);
    // No comment line can supply a value to a reader that takes the first
    // line containing a key: any '=' of such a line stands at position 99 or
    // later, beyond the 100-character value limit.
    for (const std::string& line : lines) {
        if (!is_comment(line)) {
            continue;
        }
        const size_t eq = line.find('=');
        for (const std::string& key : keys) {
            if (line.find(key) != std::string::npos && eq != std::string::npos) {
                EXPECT_GE(eq, 99u) << line;
            }
        }
    }
    // A key contained in a longer key is written before it.
    const std::pair<const char*, const char*> contained[] = {
        {"DistanceMethod", "MismatchDistanceMethod"},
        {"DistanceMethod", "DistanceMethodAMOVA"},
        {"GammaAValue", "MismatchGammaAValue"},
        {"GammaAValue", "GammaAValueAMOVA"},
        {"MismatchSpatialExp", "MismatchSpatialExpNumParams"},
        {"EpsilonValue", "GibbsEpsilonValue"},
    };
    for (const auto& [shorter, longer] : contained) {
        const auto a = std::find(keys.begin(), keys.end(), shorter);
        const auto b = std::find(keys.begin(), keys.end(), longer);
        ASSERT_NE(a, keys.end()) << shorter;
        ASSERT_NE(b, keys.end()) << longer;
        EXPECT_LT(a - keys.begin(), b - keys.begin()) << shorter << " before " << longer;
    }
}

TEST(SettingsWriter, DefaultsReadBack) {
    TempDir dir;
    settings s;
    expect_reads_back(s, written_file(s, dir));
}

TEST(SettingsWriter, NonDefaultValuesInEveryKeyReadBack) {
    TempDir dir;
    settings s;
    for (const IntKey& k : kIntKeys) {
        s.*k.member = k.written;
    }
    // A different value per real key, each within the range of every real
    // key (0 to 1, 1 excluded) and written exactly in six decimals.
    int r = 0;
    for (const RealKey& k : kRealKeys) {
        s.*k.member = (r + 1) / 64.0;
        ++r;
    }
    s.EpsilonValue = 2.5e-08;
    s.FrequencyThreshold = 3.25e-06;
    s.GibbsGamma = 1250.375;
    for (const FlagKey& k : kFlagKeys) {
        s.*k.member = 1;
    }
    s.set_gametic_phase(1);
    s.GameticPhaseIsKnown = 0; // the project's flag is what is written
    s.SimFileNameForFDist2 = "sims/run 1.txt";
    expect_reads_back(s, written_file(s, dir));
}

TEST(SettingsWriter, UnwritableFileIsReportedAndNothingWritten) {
    TempDir dir;
    CapturedLog log;
    settings s;
    const std::string path = dir.file("missing/proj.vxs");
    my_string name(path.c_str());
    EXPECT_EQ(s.print_settings(name), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(compare_reports(log, {{"ERROR", "settings::print_settings()", 59,
                                     "unable to create settings file " + path}}),
              "");
}

// A device under the name is neither removed nor written (the settings file
// is a new file of the run, and only a file or a link is replaced).
TEST(SettingsWriter, DeviceUnderTheNameIsLeftAlone) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    CapturedLog log;
    settings s;
    my_string name("/dev/full");
    EXPECT_EQ(s.print_settings(name), 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_EQ(compare_reports(log, {{"ERROR", "settings::print_settings()", 59,
                                     "unable to create settings file /dev/full"}}),
              "");
}

// A write that fails once the file is open (here: beyond a file-size limit
// that the log stays under) is reported.
TEST(SettingsWriter, FailedWriteIsReported) {
    TempDir dir;
    CapturedLog log;
    settings s;
    const std::string path = dir.file("proj.vxs");
    my_string name(path.c_str());
    constexpr rlim_t kLimit = 1024; // the settings text is longer, the log shorter
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = kLimit;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int written = s.print_settings(name);
    (void)::setrlimit(RLIMIT_FSIZE, &old);
    (void)std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "settings::print_settings()", 59,
                                     "unable to write settings file " + path}}),
              "");
}

// ---------------------------------------------------------------------------
// The table of significant linkage disequilibrium
// ---------------------------------------------------------------------------

TEST(DiseqTable, LociOneThreeFourByPrintFlag) {
    // Loci 1, 3 and 4; P-values 0.01 (1-3), 0.2 (1-4) and 0.05 (3-4) at the
    // level 0.05: only the pair 1-3 lies below it.
    TriMat table(3);
    table.set_data(0.01, 1, 0);
    table.set_data(0.2, 2, 0);
    table.set_data(0.05, 2, 1);
    const int loci[3] = {1, 3, 4};
    const std::string title =
        "\nTable of significant linkage disequilibrium (significance level=0.05):\n\n";
    struct Case {
        int flag;
        std::string expected;
    };
    const Case cases[] = {
        {2, title + "          ------------\n"
                    "Locus  # |  1|  3|  4|\n"
                    "          ------------\n"
                    "       1 |  *   +   - \n"
                    "       3 |  +   *   - \n"
                    "       4 |  -   -   * \n"},
        {1, title + "          ------------------------\n"
                    "Locus  # |      1|      3|      4|\n"
                    "          ------------------------\n"
                    "       1 |      *    0.01     0.2 \n"
                    "       3 |   0.01       *    0.05 \n"
                    "       4 |    0.2    0.05       * \n"},
        // Any other flag: only the diagonal cells are written.
        {0, title + "          ---------\n"
                    "Locus  # | 1| 3| 4|\n"
                    "          ---------\n"
                    "       1 | * \n"
                    "       3 | * \n"
                    "       4 | * \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        TempDir dir;
        std::fstream out(dir.file("res.htm"), std::ios::out | std::ios::trunc);
        settings s;
        s.set_ofs(&out);
        s.SignificanceLevelLD = 0.05;
        s.PrintFlagHistogramLD = c.flag;
        EXPECT_EQ(s.print_diseq_table(table, 3, loci), 1);
        EXPECT_EQ(out.precision(), 4); // left on the stream
        out.close();
        EXPECT_EQ(read_file(dir.file("res.htm")), c.expected);
    }
}
