#include "runenv/settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"
#include "foundation/side_files.h"

char silentVarnex = 0;

double settings::global_work_to_do = 0.0;
double settings::global_work_done = 0.0;
my_string settings::message;
my_string settings::old_message;
bool settings::old_message_complete = false;
int settings::num_proj_done = 0;
my_string settings::input_file;
my_string settings::gibbs_BatchFilename("none");

namespace {

constexpr const char* kReadPlace = "settings::read_settings()";

// How the value text of a key is turned into its member: a whole number, a
// real number, a one-byte switch read from a whole number, or a text.
enum class Kind { Integer, Real, Flag, Text };

// What a refused value (and, for keys 1-102, an absent key that reads as a
// refused 0) leaves in the member: the key's default; the default of the
// project's data, known once the project is read (MarkovChainStepsLD); or the
// value the member holds (EMEstimHaplFreqs, which writes the member that
// ComputeAllHaplotypesEM has just set).
enum class Fallback { Default, ProjectDefault, Kept };

// The values a key takes: from `lowest` to `highest`, `highest` itself
// excluded when `highest_excluded`. Integer ranges are whole numbers within
// 32 bits, held exactly by a double.
struct Range {
    double lowest;
    double highest;
    bool highest_excluded = false;
};

// One key of the settings file: its text, its kind, the member it writes
// (exactly one of the four member pointers is set), whether a missing key
// still assigns (keys 1-102), whether the reset gives it its default, the
// default, what a refused value leaves, and its range. A value that is not of
// its kind within its range is refused with a WARNING, and the key takes what
// `fallback` says.
struct KeyEntry {
    const char* key;
    Kind kind;
    int settings::*int_member;
    double settings::*real_member;
    char settings::*flag_member;
    my_string settings::*text_member;
    bool always_assigned;
    bool reset_assigns;
    double default_value;
    Fallback fallback;
    Range range;
    int settings::*also_member; // a second member written when the key's value is taken
};

constexpr bool kAlways = true;
constexpr bool kWhenPresent = false;

// ---- The ranges of the integer keys ----
// A switch: 0 off, 1 on.
constexpr Range kSwitch{0, 1};
// The task mask: any sum of the bits 1 to 65536 (TaskBit).
constexpr Range kTaskMask{0, 131071};
// A distance method: 0 to 6 for DNA (pairwise differences, Jukes and Cantor,
// Kimura 2P, proportion of differences, Tajima and Nei, Tamura, Tamura and
// Nei), 7 and above pairwise differences; RFLP data take 1 for the
// proportion of differences and microsatellite data 1 and above for the sum
// of squared size differences, every other value the number of differences.
constexpr Range kDistanceMethod{0, INT_MAX};
// The theta estimators: any sum of the bits 1, 2, 4 and 8.
constexpr Range kThetaBits{0, 15};
// The level of the Hardy-Weinberg test: 0 loci, 1 haplotypes, 2 both.
constexpr Range kHardyWeinbergLevel{0, 2};
// The histogram of linked loci after the exact test of linkage
// disequilibrium: any value but 0 prints it (with known phase) and writes its
// file. The table of significant pairs shows its cells as signs, or empty at
// 3.
constexpr Range kDisequilibriumHistogram{INT_MIN, INT_MAX};
// The spatial expansion fits: 2 both, 3 three parameters, 4 four
// parameters; any other value (0 and 1 in files that ask for no spatial fit)
// fits none.
constexpr Range kSpatialFits{0, INT_MAX};
// The level under which a Hardy-Weinberg test counts as significant, an
// integer that no analysis reads.
constexpr Range kHardyWeinbergSignificance{0, 100};
// Steps of the Markov chain of the Hardy-Weinberg test (0: the test makes one
// step and the log says so).
constexpr Range kChainSteps{0, 100000000};
// Steps of the Markov chain of the exact test of differentiation: fewer than
// 20000 make 20000; none (0 or fewer) runs no test, and the section says so.
constexpr Range kDifferentiationSteps{INT_MIN, 100000000};
// Steps of the chain of the linkage-disequilibrium test with known phase, or
// permutations of its likelihood-ratio test, each of which runs the EM, with
// unknown phase (0: no test with known phase; one replicate with unknown
// phase, which the log says).
constexpr Range kDisequilibriumSteps{0, 10000000};
// Burn-in (dememorisation) steps of those chains; the task check raises
// fewer than 500 to 1000.
constexpr Range kDememorisationSteps{0, 1000000};
// Permutations of the AMOVA, pairwise distance and Mantel tests (0: no test).
// The AMOVA counts its permuted statistics as they come; it keeps them (some
// 8 to 140 bytes a permutation) only for the null-distribution files.
constexpr Range kPermutations{0, 1000000};
// Permutations of the pairwise distances: 0 or fewer test nothing, and the
// section shows the distances without P-values.
constexpr Range kPairwisePermutations{INT_MIN, 1000000};
// Simulated samples of the neutrality tests and of the scan for loci under
// selection (0: no test); the scan keeps 24 bytes per simulation.
constexpr Range kSimulations{0, 1000000};
// Bootstrap replicates of the expansion fits and of the EM (0: none). The
// expansion fits keep the classes of each replicate's distribution: up to
// about 4 KB a replicate at the most classes.
constexpr Range kReplicates{0, 10000};
// Random starts of the EM estimate of a sample.
constexpr Range kEmStarts{0, 10000};
// Random starts of the EM runs repeated for every bootstrap replicate or
// every permutation of a pair of loci.
constexpr Range kRepeatedEmStarts{0, 1000};
// Iterations of one EM run.
constexpr Range kEmIterations{0, 1000000};
// Random locus orders of the zipper (0: the natural order alone).
constexpr Range kZipperOrders{0, 1000};
// Loci of a window of the zipper: no sample has more loci than a line of a
// project file holds characters.
constexpr Range kWindowLoci{1, MY_STRING_MAX_LENGTH};
// Simulated demes of the island models (per group in the hierarchical
// model): an island model needs two demes, and with fewer (a file without the
// key reads 0) the scan runs no simulation and says so. Each deme takes about
// 48 bytes and lengthens every simulation.
constexpr Range kDemes{0, 1000};
// Simulated groups of the hierarchical island model; fewer than the
// project's groups (0 and 1 included) are raised to them.
constexpr Range kSimulatedGroups{0, 100};
// Burn-in steps of the Gibbs sampler.
constexpr Range kBurnInSteps{0, 10000000};
// Update steps between two samples of the Gibbs sampler.
constexpr Range kSamplingInterval{1, 10000};
// The haplotype estimation of the EM: 1 by the zipper over windows of loci,
// any other value in one pass.
constexpr Range kEmPasses{0, INT_MAX};
// Samples of the Gibbs sampler: 0 draws none and writes no section; the
// best-phase file then holds the samples' blocks without a phase.
constexpr Range kGibbsSamples{0, 100000};
// A count that no analysis reads.
constexpr Range kAnyCount{0, INT_MAX};
// Any whole number within 32 bits: the loci around a heterozygous site of the
// Gibbs sampler (negative: all loci, 0: the heterozygous sites alone), and the
// keys that no analysis reads whose values have no known meaning.
constexpr Range kAnyWhole{INT_MIN, INT_MAX};

// ---- The ranges of the real keys ----
// A probability, a significance level, a fraction or a frequency.
constexpr Range kFraction{0.0, 1.0};
// The relative weight of a kind of difference between sequences (the range
// the grouping driver takes for the same weights).
constexpr Range kWeight{0.0, 1000.0};
// The shape parameter of gamma-distributed site rates (0: equal rates).
constexpr Range kGammaShape{0.0, 100.0};
// An inbreeding coefficient: at 1 every genotype would be homozygous.
constexpr Range kInbreeding{0.0, 1.0, true};
// The prior count of the Gibbs sampler added to every sub-haplotype count:
// not negative, and at most the most gene copies a sample holds, beyond which
// it outweighs any sample's counts.
constexpr Range kPriorCount{0.0, MAX_NB_GENE_COPY};
// The constant the Gibbs sampler adds to both products of two counts (with
// their priors) in its informativeness ratio: not negative, and at most the
// largest such product, (2 x 5000) squared, beyond which every ratio is 1.
constexpr Range kRatioConstant{0.0, 1e8};
// A length.
constexpr Range kLength{0.0, std::numeric_limits<double>::max()};
// A probability that 1 or more makes a certainty: the precision of the exact
// test's P-value (every test then stops after its third batch) and the share
// of recombination steps of the Gibbs sampler (every step then is one).
constexpr Range kProbabilityOrMore{0.0, std::numeric_limits<double>::max()};

KeyEntry integer_key(const char* key, int settings::*m, double def, Range range,
                     bool always = kAlways) {
    return {key,    Kind::Integer, m,   nullptr,           nullptr, nullptr,
            always, true,          def, Fallback::Default, range,   nullptr};
}

KeyEntry real_key(const char* key, double settings::*m, double def, Range range,
                  bool always = kAlways) {
    return {key,  Kind::Real, nullptr,           m,     nullptr, nullptr, always,
            true, def,        Fallback::Default, range, nullptr};
}

// A switch of one byte; without a reset default, a refused value reads as an
// absent key: 0.
KeyEntry flag_key(const char* key, char settings::*m, bool reset_assigns) {
    return {key,     Kind::Flag,    nullptr, nullptr,           m,       nullptr,
            kAlways, reset_assigns, 0.0,     Fallback::Default, kSwitch, nullptr};
}

KeyEntry text_key(const char* key, my_string settings::*m) {
    return {key,     Kind::Text, nullptr, nullptr,           nullptr,   m,
            kAlways, true,       0.0,     Fallback::Default, kAnyWhole, nullptr};
}

using S = settings;

// The 122 keys in reading order. Keys 1-102 are assigned at every reading
// (0 when absent); keys 103-122 only when the file supplies them.
const KeyEntry kKeys[] = {
    integer_key("TaskNumber", &S::TaskNumber, 0, kTaskMask),
    integer_key("XMLOutput", &S::XMLOutput, 1, kSwitch),
    real_key("DeletionWeight", &S::DeletionWeight, 1.0, kWeight),
    real_key("TransitionWeight", &S::TransitionWeight, 1.0, kWeight),
    real_key("TranversionWeight", &S::TranversionWeight, 1.0, kWeight),
    integer_key("ComputeSumStatsWithinGroups", &S::ComputeSumStatsWithinGroups, 0, kSwitch),
    integer_key("InferHaplotypeDefinitionFromDistanceMatrix",
                &S::InferHaplotypeDefinitionFromDistanceMatrix, 0, kSwitch),
    integer_key("EliminateRedondHaplodefs", &S::EliminateRedondHaplodefs, 0, kSwitch),
    real_key("AllowedLevelOfMissingData", &S::AllowedLevelOfMissingData, 0.05, kFraction),
    integer_key("GameticPhaseIsKnown", &S::GameticPhaseIsKnown, 0, kSwitch),
    // Replaced by TypeOfTestHW, whose values it kept.
    integer_key("HardyWeinbergTestType", &S::HardyWeinbergTestType, 0, kHardyWeinbergLevel),
    integer_key("MakeHWExactTest", &S::MakeHWExactTest, 0, kSwitch),
    integer_key("MarkovChainStepsHW", &S::MarkovChainStepsHW, 1000000, kChainSteps),
    integer_key("MarkovChainDememorisationStepsHW", &S::MarkovChainDememorisationStepsHW, 100000,
                kDememorisationSteps),
    real_key("PrecisionOnPValueHW", &S::PrecisionOnPValueHW, 0.0, kFraction),
    integer_key("SignificanceLevelHW", &S::SignificanceLevelHW, 2, kHardyWeinbergSignificance),
    integer_key("TypeOfTestHW", &S::TypeOfTestHW, 0, kHardyWeinbergLevel),
    // Obsolete: the phase of the data chooses the test.
    integer_key("LinkageDisequilibriumTestType", &S::LinkageDisequilibriumTestType, 0, kAnyWhole),
    integer_key("MakeExactTestLD", &S::MakeExactTestLD, 0, kSwitch),
    // Its default depends on the project's data: given by the reset, and
    // after a refused value by settle_project_defaults.
    {"MarkovChainStepsLD", Kind::Integer, &S::MarkovChainStepsLD, nullptr, nullptr, nullptr,
     kAlways, false, 0.0, Fallback::ProjectDefault, kDisequilibriumSteps, nullptr},
    integer_key("MarkovChainDememorisationStepsLD", &S::MarkovChainDememorisationStepsLD, 1000,
                kDememorisationSteps),
    real_key("PrecisionOnPValueLD", &S::PrecisionOnPValueLD, 0.0, kFraction),
    real_key("SignificanceLevelLD", &S::SignificanceLevelLD, 0.05, kFraction),
    integer_key("PrintFlagHistogramLD", &S::PrintFlagHistogramLD, 0, kDisequilibriumHistogram),
    integer_key("InitialCondEMLD", &S::InitialCondEMLD, 2, kRepeatedEmStarts),
    integer_key("ComputeDvalues", &S::ComputeDvalues, 0, kSwitch),
    integer_key("ComputeStandardDiversityIndices", &S::ComputeStandardDiversityIndices, 0, kSwitch),
    flag_key("ComputeAllAlleleFreqs", &S::ComputeAllAlleleFreqs, false),
    integer_key("DistanceMethod", &S::DistanceMethod, 0, kDistanceMethod),
    real_key("GammaAValue", &S::GammaAValue, 0.0, kGammaShape),
    integer_key("PrintHaplDistMat", &S::PrintHaplDistMat, 0, kSwitch),
    integer_key("ComputeTheta", &S::ComputeTheta, 0, kThetaBits),
    {"PrintPopDistMat", Kind::Integer, &S::PrintPopDistMat, nullptr, nullptr, nullptr, kAlways,
     true, 0.0, Fallback::Default, kSwitch, &S::PrintHaplDistMat},
    integer_key("MismatchDistanceMethod", &S::MismatchDistanceMethod, 0, kDistanceMethod),
    flag_key("MismatchDemogExp", &S::MismatchDemogExp, true),
    flag_key("MismatchSpatialExp", &S::MismatchSpatialExp, true),
    // No reset default: a refused value reads as an absent key, 0 (no fit).
    {"MismatchSpatialExpNumParams", Kind::Integer, &S::MismatchSpatialExpNumParams, nullptr,
     nullptr, nullptr, kAlways, false, 0.0, Fallback::Default, kSpatialFits, nullptr},
    real_key("MismatchGammaAValue", &S::MismatchGammaAValue, 0.0, kGammaShape),
    integer_key("NumBootExpDem", &S::NumBootExpDem, 100, kReplicates),
    integer_key("InitialConditionsEM", &S::InitialConditionsEM, 50, kEmStarts),
    integer_key("MaximumNumOfIterationsEM", &S::MaximumNumOfIterationsEM, 1000, kEmIterations),
    integer_key("RecessiveAllelesEM", &S::RecessiveAllelesEM, 0, kSwitch),
    integer_key("CompactHaplotypeDataBaseEM", &S::CompactHaplotypeDataBaseEM, 0, kSwitch),
    integer_key("NumBootstrapReplicatesEM", &S::NumBootstrapReplicatesEM, 0, kReplicates),
    integer_key("NumInitCondBootstrapEM", &S::NumInitCondBootstrapEM, 10, kRepeatedEmStarts),
    integer_key("ComputeAllSubHaplotypesEM", &S::ComputeAllSubHaplotypesEM, 0, kSwitch),
    integer_key("ComputeAllHaplotypesEM", &S::ComputeAllHaplotypesEM, 0, kSwitch),
    integer_key("ComputeAllAllelesEM", &S::ComputeAllAllelesEM, 0, kSwitch),
    real_key("EpsilonValue", &S::EpsilonValue, 0.0000001, kFraction),
    real_key("FrequencyThreshold", &S::FrequencyThreshold, 0.00001, kFraction),
    integer_key("ComputeConventionalFST", &S::ComputeConventionalFST, 0, kSwitch),
    integer_key("IncludeIndividualLevel", &S::IncludeIndividualLevel, 0, kSwitch),
    integer_key("HaplAMOVA", &S::HaplAMOVA, 0, kSwitch),
    integer_key("LocByLocAMOVA", &S::LocByLocAMOVA, 0, kSwitch),
    integer_key("PopSpecificFST", &S::PopSpecificFST, 0, kSwitch),
    integer_key("PopSpecificFIS", &S::PopSpecificFIS, 0, kSwitch),
    integer_key("ComputeDistanceMatrixAMOVA", &S::ComputeDistanceMatrixAMOVA, 1, kSwitch),
    integer_key("DistanceMethodAMOVA", &S::DistanceMethodAMOVA, 0, kDistanceMethod),
    real_key("GammaAValueAMOVA", &S::GammaAValueAMOVA, 0.0, kGammaShape),
    integer_key("PrintDistanceMatrix", &S::PrintDistanceMatrix, 0, kSwitch),
    integer_key("TestSignificancePairewiseFST", &S::TestSignificancePairewiseFST, 0, kSwitch),
    integer_key("NumPermutationsFST", &S::NumPermutationsFST, 100, kPairwisePermutations),
    integer_key("Divergencetime", &S::Divergencetime, 0, kSwitch),
    integer_key("ComputePairwiseFST", &S::ComputePairwiseFST, 0, kSwitch),
    integer_key("ComputeDeltaMuSqr", &S::ComputeDeltaMuSqr, 0, kSwitch),
    real_key("FSTSignifLevel", &S::FSTSignifLevel, 0.05, kFraction),
    // Obsolete: the number of permutations, which NumPermutationsAMOVA now
    // gives (the grouping driver writes 0 or 1000 into both).
    integer_key("TestSignificanceAMOVA", &S::TestSignificanceAMOVA, 0, kPermutations),
    integer_key("NumPermutationsAMOVA", &S::NumPermutationsAMOVA, 1000, kPermutations),
    integer_key("NumPermutPopDiff", &S::NumPermutPopDiff, 100000, kDifferentiationSteps),
    integer_key("NumDememoPopDiff", &S::NumDememoPopDiff, 10000, kDememorisationSteps),
    real_key("PrecProbPopDiff", &S::PrecProbPopDiff, 0.0, kProbabilityOrMore),
    integer_key("PrintHistoPopDiff", &S::PrintHistoPopDiff, 1, kSwitch),
    real_key("SignLevelPopDiff", &S::SignLevelPopDiff, 0.05, kFraction),
    integer_key("DetectSelectedLoci", &S::DetectSelectedLoci, 0, kSwitch),
    integer_key("UseHierarchicalIslandModel", &S::UseHierarchicalIslandModel, 0, kSwitch),
    integer_key("NumberOfGroupsForFDist2", &S::NumberOfGroupsForFDist2, 10, kSimulatedGroups),
    integer_key("NumberOfDemesForFDist2", &S::NumberOfDemesForFDist2, 100, kDemes),
    integer_key("NumberOfSimsForFDist2", &S::NumberOfSimsForFDist2, 20000, kSimulations),
    integer_key("UseSimFileForFDist2", &S::UseSimFileForFDist2, 0, kSwitch),
    text_key("SimFileNameForFDist2", &S::SimFileNameForFDist2),
    real_key("TargetHetLowBound", &S::TargetHetLowBound, 0.0, kFraction),
    real_key("TargetHetHighBound", &S::TargetHetHighBound, 1.0, kFraction),
    real_key("MinDafFreq", &S::MinDafFreq, 0.0, kFraction),
    integer_key("IterativeProcForFDist2", &S::IterativeProcForFDist2, 0, kSwitch),
    integer_key("EwensWattersonHomozygosityTest", &S::EwensWattersonHomozygosityTest, 0, kSwitch),
    integer_key("NumIterationsNeutralityTests", &S::NumIterationsNeutralityTests, 1000,
                kSimulations),
    integer_key("NumSimulFuTest", &S::NumSimulFuTest, 1000, kSimulations),
    integer_key("NumPermMantel", &S::NumPermMantel, 1000, kPermutations),
    // Keys 89 to 94 belong to no analysis of the engine.
    integer_key("IsFontKnown", &S::IsFontKnown, 0, kSwitch),
    integer_key("NbFrontSegments", &S::NbFrontSegments, 0, kAnyCount),
    real_key("SegmentLength", &S::SegmentLength, 0.0, kLength),
    integer_key("NumOfGroups", &S::NumOfGroups, 1, kAnyCount),
    integer_key("DiffusionMode", &S::DiffusionMode, 2, kAnyWhole),
    integer_key("NbFrontPerm", &S::NbFrontPerm, 0, kAnyCount),
    integer_key("PrintFstVals", &S::PrintFstVals, 0, kSwitch),
    integer_key("PrintConcestryCoeff", &S::PrintConcestryCoeff, 0, kSwitch),
    integer_key("PrintSlatkinsDist", &S::PrintSlatkinsDist, 0, kSwitch),
    integer_key("PrintMissIntermatchs", &S::PrintMissIntermatchs, 0, kSwitch),
    integer_key("UnequalPopSizeDiv", &S::UnequalPopSizeDiv, 0, kSwitch),
    integer_key("PrintMinSpannNetworkPop", &S::PrintMinSpannNetworkPop, 0, kSwitch),
    integer_key("PrintMinSpannNetworkGlob", &S::PrintMinSpannNetworkGlob, 0, kSwitch),
    integer_key("KeepNullDistrib", &S::KeepNullDistrib, 0, kSwitch),
    // Keys 103-122. EMEstimHaplFreqs writes the member of
    // ComputeAllHaplotypesEM; refused, it leaves that key's value.
    {"EMEstimHaplFreqs", Kind::Integer, &S::ComputeAllHaplotypesEM, nullptr, nullptr, nullptr,
     kWhenPresent, false, 0.0, Fallback::Kept, kSwitch, nullptr},
    integer_key("EMEstimateInbreedingCoeff", &S::EMEstimateInbreedingCoeff, 0, kSwitch,
                kWhenPresent),
    real_key("EMInbreedingFixedVal", &S::EMInbreedingFixedVal, 0.0, kInbreeding, kWhenPresent),
    integer_key("EMUseZipper", &S::EMUseZipper, 0, kEmPasses, kWhenPresent),
    integer_key("EMWinSize", &S::EMWinSize, 1, kWindowLoci, kWhenPresent),
    integer_key("EMLociRandOrder", &S::EMLociRandOrder, 0, kSwitch, kWhenPresent),
    integer_key("EMInbreedingEachLocus", &S::EMInbreedingEachLocus, 0, kSwitch, kWhenPresent),
    integer_key("EMCheckPhenRedundancy", &S::EMCheckPhenRedundancy, 0, kSwitch, kWhenPresent),
    integer_key("EMCompGamPhaseForAllInitConds", &S::EMCompGamPhaseForAllInitConds, 0, kSwitch,
                kWhenPresent),
    // Absent, the number of locus orders is 0 (the natural order alone),
    // never a value left by an earlier project.
    integer_key("EMNumZipRandOrders", &S::EMNumZipRandOrders, 0, kZipperOrders),
    integer_key("GibbsInferGamPhase", &S::GibbsInferGamPhase, 0, kSwitch, kWhenPresent),
    integer_key("GibbsBurnIn", &S::GibbsBurnIn, 100000, kBurnInSteps, kWhenPresent),
    integer_key("GibbsSamplingInterval", &S::GibbsSamplingInterval, 500, kSamplingInterval,
                kWhenPresent),
    integer_key("GibbsNumSamples", &S::GibbsNumSamples, 2000, kGibbsSamples, kWhenPresent),
    real_key("GibbsAlphaInitValue", &S::GibbsAlphaInitValue, 0.01, kPriorCount, kWhenPresent),
    // The weight of a sub-haplotype that differs at one site, against 1 for
    // one that agrees.
    real_key("GibbsEpsilonValue", &S::GibbsEpsilonValue, 0.01, kFraction, kWhenPresent),
    real_key("GibbsGamma", &S::GibbsGamma, 0.0, kRatioConstant, kWhenPresent),
    integer_key("GibbsHetSiteInfluenceZone", &S::GibbsHetSiteInfluenceZone, 5, kAnyWhole,
                kWhenPresent),
    // The probability of a recombination step (not a percentage).
    real_key("GibbsPercentageOfRecSteps", &S::GibbsPercentageOfRecSteps, 0.0, kProbabilityOrMore,
             kWhenPresent),
    integer_key("GibbsOutputGamPhase", &S::GibbsOutputGamPhase, 0, kSwitch, kWhenPresent),
};

static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 122, "the settings file has 122 keys");

// The text of a line of a settings file before its first '=', without the
// blanks around it: the key the line gives a value to. False for a comment
// line (first non-blank character '#') and a line without '=', which give no
// key a value.
bool line_key(const std::string& line, std::string& key) {
    size_t first = 0;
    while (first < line.size() && char_is_blank(line[first])) {
        ++first;
    }
    const size_t eq = line.find('=');
    if (first == line.size() || line[first] == '#' || eq == std::string::npos) {
        return false;
    }
    size_t last = eq;
    while (last > first && char_is_blank(line[last - 1])) {
        --last;
    }
    key = first < last ? line.substr(first, last - first) : std::string();
    return true;
}

bool is_settings_key(const std::string& text) {
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](const KeyEntry& k) { return text == k.key; });
}

char lower_letter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The number of edits (a character put in, left out or changed, or two
// neighbours swapped) that turn `a` into `b`, letter case aside; any number
// above `bound` is given as bound + 1.
int edits_between(const std::string& a, const std::string& b, int bound) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    if (std::abs(n - m) > bound) {
        return bound + 1;
    }
    // Three rows of the table of edits between the prefixes of a and b.
    std::vector<int> before(static_cast<size_t>(m) + 1);
    std::vector<int> previous(static_cast<size_t>(m) + 1);
    std::vector<int> current(static_cast<size_t>(m) + 1);
    for (int j = 0; j <= m; ++j) {
        previous[static_cast<size_t>(j)] = j;
    }
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int row_least = i;
        for (int j = 1; j <= m; ++j) {
            const auto at = static_cast<size_t>(j);
            const char x = lower_letter(a[static_cast<size_t>(i - 1)]);
            const char y = lower_letter(b[at - 1]);
            int value = std::min(
                {previous[at] + 1, current[at - 1] + 1, previous[at - 1] + (x == y ? 0 : 1)});
            if (i > 1 && j > 1 && x == lower_letter(b[at - 2]) &&
                lower_letter(a[static_cast<size_t>(i - 2)]) == y) {
                value = std::min(value, before[at - 2] + 1);
            }
            current[at] = value;
            row_least = std::min(row_least, value);
        }
        if (row_least > bound) {
            return bound + 1;
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return std::min(previous[static_cast<size_t>(m)], bound + 1);
}

// The most edits between a text and the key it is taken for a misspelling of.
constexpr int kCloseKeyEdits = 2;

// A WARNING for each line whose key is no key of the settings file: the line
// gives no key its value.
void report_unknown_keys(const std::vector<std::string>& lines, const my_string& named) {
    std::string key;
    for (size_t at = 0; at < lines.size(); ++at) {
        if (!line_key(lines[at], key) || is_settings_key(key)) {
            continue;
        }
        std::ostringstream detail;
        detail << "line " << at + 1 << " of \"" << named.c_str() << "\": \"" << key
               << "\" is no key of the settings file, and the line is not read";
        if (const std::string close = close_settings_key(key); !close.empty()) {
            detail << " (the closest key is " << close << ")";
        }
        E.report(WARNING, kReadPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                 my_string(detail.str().c_str()));
    }
}

// The text without the blanks around it.
std::string without_surrounding_blanks(const my_string& text) {
    const std::string s = text.c_str();
    size_t first = 0;
    size_t last = s.size();
    while (first < last && char_is_space(s[first])) {
        ++first;
    }
    while (last > first && char_is_space(s[last - 1])) {
        --last;
    }
    return s.substr(first, last - first);
}

// Reads a whole number: an optional sign and decimal digits, blanks around
// them allowed. False for any other text ("2.5", "1e9", "12abc", nothing) and
// for a number beyond 32 bits, which is never cut down to one within them.
bool read_whole_number(const my_string& text, long long& value) {
    const std::string s = without_surrounding_blanks(text);
    size_t at = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        at = 1;
    }
    if (at == s.size()) {
        return false;
    }
    long long magnitude = 0;
    for (; at < s.size(); ++at) {
        if (!char_is_digit(s[at])) {
            return false;
        }
        magnitude = magnitude * 10 + (s[at] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    value = negative ? -magnitude : magnitude;
    return value >= INT_MIN && value <= INT_MAX;
}

bool within(double value, const Range& r) {
    return value >= r.lowest && (r.highest_excluded ? value < r.highest : value <= r.highest);
}

// "a whole number from 2 to 1000", "a finite number from 0 to 1, 1 excluded".
void write_range(std::ostream& out, Kind kind, const Range& r) {
    if (kind != Kind::Real) {
        out << "a whole number from " << static_cast<long long>(r.lowest) << " to "
            << static_cast<long long>(r.highest);
        return;
    }
    out << "a finite number ";
    if (r.highest == std::numeric_limits<double>::max()) {
        out << "of " << r.lowest << " or more";
        return;
    }
    out << "from " << r.lowest << " to " << r.highest;
    if (r.highest_excluded) {
        out << ", " << r.highest << " excluded";
    }
}

void write_value(std::ostream& out, Kind kind, double value) {
    if (kind == Kind::Real) {
        out << value;
    } else {
        out << static_cast<long long>(value);
    }
}

void store(settings& s, const KeyEntry& k, double value) {
    switch (k.kind) {
    case Kind::Integer:
        s.*k.int_member = static_cast<int>(value);
        break;
    case Kind::Real:
        s.*k.real_member = value;
        break;
    case Kind::Flag:
        s.*k.flag_member = static_cast<char>(value);
        break;
    case Kind::Text:
        s.*k.text_member = "";
        break;
    }
}

// The number a key's text stands for, when it is one of the key's kind
// within the key's range; a key of keys 1-102 that the file lacks stands for
// 0.
bool accepted_value(const KeyEntry& k, bool found, const my_string& text, double& value) {
    value = 0.0;
    if (found && k.kind == Kind::Real) {
        value = my_atof(text.c_str());
        return std::isfinite(value) && within(value, k.range);
    }
    if (found) {
        long long whole = 0;
        if (!read_whole_number(text, whole)) {
            return false;
        }
        value = static_cast<double>(whole);
    }
    return within(value, k.range);
}

void copy_member(settings& to, const settings& from, const KeyEntry& k) {
    if (k.int_member != nullptr) {
        to.*k.int_member = from.*k.int_member;
    } else if (k.real_member != nullptr) {
        to.*k.real_member = from.*k.real_member;
    } else if (k.flag_member != nullptr) {
        to.*k.flag_member = from.*k.flag_member;
    } else if (k.text_member != nullptr) {
        to.*k.text_member = from.*k.text_member;
    }
}

} // namespace

int settings::project_default_ld_steps() const {
    // Fewer replicates for the likelihood-ratio test of unphased genotypes.
    return genotypic_data != 0 && gametic_phase == 0 ? kUnphasedLdSteps : kLdSteps;
}

std::string settings::key_default_text(const std::string& key) const {
    for (const KeyEntry& k : kKeys) {
        if (key != k.key) {
            continue;
        }
        std::ostringstream text;
        if (k.fallback == Fallback::ProjectDefault) {
            text << project_default_ld_steps();
        } else if (k.kind != Kind::Text) {
            write_value(text, k.kind, k.default_value);
        }
        return text.str();
    }
    return std::string();
}

settings::settings() {
    reset_initial_values();
}

settings::~settings() = default;

void settings::set_ofs(std::fstream* stream) {
    result_stream = stream;
    if (stream != nullptr) {
        set_markup_stream(*stream, true);
    }
}

void settings::reset_initial_values() {
    for (const KeyEntry& k : kKeys) {
        if (k.reset_assigns) {
            store(*this, k, k.default_value);
        }
    }
    MarkovChainStepsLD = project_default_ld_steps();
    stop_flag = 0;
    result_stream = nullptr;
    current_samples = nullptr;
    current_structure = nullptr;
    current_dist_mat = nullptr;
    data_type = FREQUENCY;
    haplotype_estimation = 1;
    append_results = 1;
    print_sample_sections = 1;
    print_em_results = 1;
    hw_pvalue_slot = 1.0;
    ld_pvalue_slot = 1.0;
    hw_steps_needed_slot = 0;
    ld_steps_needed_slot = 0;
    gibbs_window_size = 0;
    selection_scan_running = false;
    result_folder = "";
    result_file = "";
    backup_file = "";
    project_file = "";
    project_dir = "";
    settings_file = "";
    for (my_string& name : null_distrib_files) {
        name = "";
    }
    spare_name = "none";
    ld_histogram_file = "ld_dis.xl";
    spare_name2 = "";
}

int settings::read_settings(my_string& file) {
    return read_settings(file, file);
}

int settings::read_settings(my_string& file, const my_string& named) {
    // The file is read once; every key is then looked up in its lines.
    bool read_failed = false;
    const std::vector<std::string> lines = read_settings_lines(file.c_str(), &read_failed);
    ld_steps_refusal = "";
    my_string text;
    std::vector<std::string> absent;
    for (const KeyEntry& k : kKeys) {
        const int size = k.kind == Kind::Text ? MAX_FILE_NAME : SETTINGS_VALUE_LIMIT;
        const bool found = find_settings_value(lines, k.key, text, size) != 0;
        if (!found && !k.always_assigned) {
            continue;
        }
        if (!found) {
            absent.emplace_back(k.key);
        }
        if (k.kind == Kind::Text) {
            this->*k.text_member = text;
            continue;
        }
        double value = 0.0;
        if (accepted_value(k, found, text, value)) {
            store(*this, k, value);
            if (found && k.also_member != nullptr) {
                this->*k.also_member = this->*k.int_member;
            }
            continue;
        }
        // Refused: the WARNING names the key, its text and the file the user
        // named, and says what the key takes instead. A file whose reading
        // failed is reported already, and its keys read as absent.
        std::ostringstream detail;
        if (found) {
            detail << k.key << "=" << text.c_str() << " in \"" << named.c_str() << "\" is not ";
        } else {
            detail << k.key << " is absent from \"" << named.c_str()
                   << "\" and reads as 0, which is not ";
        }
        write_range(detail, k.kind, k.range);
        switch (k.fallback) {
        case Fallback::Default:
            store(*this, k, k.default_value);
            detail << ": the default ";
            write_value(detail, k.kind, k.default_value);
            detail << " is used";
            break;
        case Fallback::Kept:
            detail << ": the value " << this->*k.int_member << " read before is kept";
            break;
        case Fallback::ProjectDefault:
            // Said once the project's data are known (settle_project_defaults).
            this->*k.int_member = project_default_ld_steps();
            ld_steps_refusal = detail.str().c_str();
            continue;
        }
        if (!(read_failed && !found)) {
            E.report(WARNING, kReadPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                     my_string(detail.str().c_str()));
        }
    }
    report_unknown_keys(lines, named);
    // The absent keys that the run's analyses read are said once the tasks
    // are checked; a file whose reading failed is reported already.
    absent_keys = std::move(absent);
    absent_keys_file = named;
    if (read_failed) {
        absent_keys.clear();
    }
    haplotype_estimation =
        ComputeAllAllelesEM != 0 || ComputeAllHaplotypesEM != 0 || GibbsInferGamPhase != 0 ? 1 : 0;
    return read_failed ? 0 : 1;
}

void settings::settle_project_defaults() {
    if (ld_steps_refusal.length() == 0) {
        return;
    }
    MarkovChainStepsLD = project_default_ld_steps();
    my_string detail = ld_steps_refusal;
    detail += (": the default " + std::to_string(MarkovChainStepsLD) +
               (MarkovChainStepsLD == kUnphasedLdSteps ? " of genotypes of unknown phase" : "") +
               " is used")
                  .c_str();
    ld_steps_refusal = "";
    E.report(WARNING, kReadPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD, detail);
}

settings& settings::operator=(const settings& other) {
    if (this == &other) {
        return *this;
    }
    for (const KeyEntry& k : kKeys) {
        copy_member(*this, other, k);
    }
    data_type = other.data_type;
    genotypic_data = other.genotypic_data;
    gametic_phase = other.gametic_phase;
    current_samples = other.current_samples;
    current_structure = other.current_structure;
    current_dist_mat = other.current_dist_mat;
    current_haplo_list = other.current_haplo_list;
    allele_db_ptr = other.allele_db_ptr;
    selection_scan_running = other.selection_scan_running;
    haplotype_estimation = other.haplotype_estimation;
    append_results = other.append_results;
    print_sample_sections = other.print_sample_sections;
    print_em_results = other.print_em_results;
    hw_pvalue_slot = other.hw_pvalue_slot;
    ld_pvalue_slot = other.ld_pvalue_slot;
    hw_steps_needed_slot = other.hw_steps_needed_slot;
    ld_steps_needed_slot = other.ld_steps_needed_slot;
    gibbs_window_size = other.gibbs_window_size;
    result_folder = other.result_folder;
    result_file = other.result_file;
    backup_file = other.backup_file;
    project_file = other.project_file;
    project_dir = other.project_dir;
    settings_file = other.settings_file;
    engine_dir = other.engine_dir;
    html_result_file = other.html_result_file;
    tree_file = other.tree_file;
    js_file = other.js_file;
    main_file = other.main_file;
    style_sheet_file = other.style_sheet_file;
    tree_script_file = other.tree_script_file;
    run_id = other.run_id;
    for (int i = 0; i < 4; ++i) {
        null_distrib_files[i] = other.null_distrib_files[i];
    }
    spare_name = other.spare_name;
    ld_histogram_file = other.ld_histogram_file;
    spare_name2 = other.spare_name2;
    return *this;
}

void settings::print_message() {
    if (silentVarnex != 0) {
        return;
    }
    std::string line;
    bool complete = false;
    if (global_work_to_do > 0.0) {
        double percent = std::trunc(100.0 * global_work_done / global_work_to_do);
        if (!(percent <= 100.0)) {
            percent = 100.0;
        }
        if (percent < -2147483647.0) {
            percent = -2147483647.0;
        }
        complete = percent == 100.0;
        line += std::to_string(static_cast<int>(percent));
        line += "% : ";
    }
    line += message.c_str();
    if (old_message == line.c_str()) {
        return;
    }
    std::cout << line << "\n";
    old_message = line.c_str();
    old_message_complete = complete;
}

void settings::finish_work() {
    if (!(global_work_to_do > 0.0)) {
        return;
    }
    global_work_done = global_work_to_do;
    if (!old_message_complete) {
        print_message();
    }
}

void settings::print_info(const char* text) {
    if (text != nullptr) {
        engine_log() << text << "\n";
    }
}

void settings::make_phase_outputs(int count) {
    phase_streams.clear();
    phase_file_names.clear();
    for (int i = 0; i < count; ++i) {
        phase_streams.push_back(std::make_unique<std::ofstream>());
        phase_file_names.emplace_back();
    }
}

bool settings::open_side_file(std::ofstream& out, const my_string& path) const {
    return side_files != nullptr ? side_files->open_new(out, path.c_str())
                                 : open_new_file(out, path.c_str());
}

AppendOpen settings::add_to_side_file(std::ofstream& out, const my_string& path) const {
    return side_files != nullptr ? side_files->open_append(out, path.c_str())
                                 : open_append_file(out, path.c_str());
}

bool settings::add_to_side_file_or_warn(std::ofstream& out, const my_string& path,
                                        const char* place) const {
    return opened_or_warned(add_to_side_file(out, path), path.c_str(), place);
}

bool settings::side_file_exists(const my_string& path) const {
    if (side_files != nullptr) {
        return side_files->exists(path.c_str());
    }
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path.c_str(), ec));
}

std::vector<std::string> read_settings_lines(const char* file, bool* read_failed) {
    std::vector<std::string> lines;
    // A device or a pipe may never end: only a regular file is read, and
    // reading ends at a line longer than any line of a settings file.
    if (file == nullptr || !is_regular_file_path(file)) {
        return lines;
    }
    std::ifstream in = input_stream(file);
    std::string line;
    while (read_bounded_line(in, line, MAX_SOURCE_LINE) == BoundedLine::LINE) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    // A file that could not be read gives no lines: a part of it is never
    // taken for the whole.
    if (report_read_error(in, kReadPlace, my_string(file))) {
        lines.clear();
        if (read_failed != nullptr) {
            *read_failed = true;
        }
    }
    return lines;
}

int find_settings_value(const std::vector<std::string>& lines, const char* key, my_string& value,
                        const int& size) {
    value = "";
    if (key == nullptr) {
        return 0;
    }
    const std::string wanted(key);
    for (const std::string& line : lines) {
        size_t first = 0;
        while (first < line.size() && char_is_blank(line[first])) {
            ++first;
        }
        if (first < line.size() && line[first] == '#') {
            continue; // a comment line never supplies a key
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        size_t last = eq;
        while (last > first && char_is_blank(line[last - 1])) {
            --last;
        }
        if (line.compare(first, last - first, wanted) != 0 || last - first != wanted.size()) {
            continue;
        }
        // The value ends with the line, and before line position `size`.
        const size_t end = std::min(line.size(), static_cast<size_t>(size > 0 ? size : 0));
        if (eq + 1 >= end) {
            continue; // nothing follows the '=' within the limit: the line does not count
        }
        value = line.substr(eq + 1, end - eq - 1).c_str();
        return 1;
    }
    return 0;
}

int GetPrivateProfileString(const char* key, my_string& value, const int& size, const char* file) {
    return find_settings_value(read_settings_lines(file), key, value, size);
}

int GetPrivateProfileString(const char* /*section*/, const char* key, const char* /*default_text*/,
                            char* value, const int& size, const char* file) {
    my_string text;
    const int found = GetPrivateProfileString(key, text, size, file);
    if (value != nullptr && size > 0) {
        std::strncpy(value, text.c_str(), static_cast<size_t>(size - 1));
        value[size - 1] = '\0';
    }
    return found;
}

int GetPrivateProfileSection(const char* /*section*/, char* /*value*/, const int& /*size*/,
                             const char* /*file*/) {
    return 1;
}

void Listen2World() {}

std::string close_settings_key(const std::string& text) {
    const auto same_letters = [&](const char* key) {
        const std::string k(key);
        return k.size() == text.size() &&
               std::equal(k.begin(), k.end(), text.begin(),
                          [](char a, char b) { return lower_letter(a) == lower_letter(b); });
    };
    for (const KeyEntry& k : kKeys) {
        if (same_letters(k.key)) {
            return k.key;
        }
    }
    const char* closest = nullptr;
    int fewest = kCloseKeyEdits + 1;
    for (const KeyEntry& k : kKeys) {
        const int edits = edits_between(text, k.key, kCloseKeyEdits);
        if (edits < fewest) {
            fewest = edits;
            closest = k.key;
        }
    }
    return closest != nullptr ? std::string(closest) : std::string();
}
