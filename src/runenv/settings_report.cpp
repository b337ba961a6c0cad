// The output side of the run settings: the settings-file writer, the settings
// block of the result document, the display of distance methods, the table of
// significant linkage disequilibrium and the builders of result file names.

#include <cassert>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <string>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/trimat.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

// ---------------------------------------------------------------------------
// The settings file
// ---------------------------------------------------------------------------

// How a value is written: a decimal integer ("%d", "%i", "%ld"), a fixed-point
// number with six decimals ("%f"), the exponent form with six decimals ("%e"),
// or the text itself.
enum class Format { Integer, Fixed, Exponent, Text };

using S = settings;

// The heading lines that open a group of keys ("#GENERAL SETTINGS" between two
// dash lines) and a sub-group (its title followed by a dash line).
struct Heading {
    const char* group = nullptr;
    const char* sub = nullptr;
};

// One key line of the settings file, with the heading that opens before it
// when it starts a group. The comment lines (separated by '\n', each
// beginning with '#') precede the key; a row without comment continues the
// family of keys of the row before, under the same comment.
struct WrittenKey {
    const char* key;
    Format format;
    const int S::*int_member;
    const double S::*real_member;
    const char S::*flag_member;
    const my_string S::*text_member;
    const char* comment;
    Heading heading;
};

WrittenKey int_key(const char* key, int S::*m, const char* comment, Heading h = {}) {
    return {key, Format::Integer, m, nullptr, nullptr, nullptr, comment, h};
}
WrittenKey flag_key(const char* key, char S::*m, const char* comment, Heading h = {}) {
    return {key, Format::Integer, nullptr, nullptr, m, nullptr, comment, h};
}
WrittenKey real_key(const char* key, double S::*m, const char* comment, Heading h = {}) {
    return {key, Format::Fixed, nullptr, m, nullptr, nullptr, comment, h};
}
WrittenKey exp_key(const char* key, double S::*m, const char* comment) {
    return {key, Format::Exponent, nullptr, m, nullptr, nullptr, comment, {}};
}
WrittenKey text_key(const char* key, my_string S::*m, const char* comment) {
    return {key, Format::Text, nullptr, nullptr, nullptr, m, comment, {}};
}

constexpr Heading group(const char* text) {
    return {text, nullptr};
}

// The keys after TaskNumber, in the order they are written. Comment lines
// carry no '=' within the first 100 characters of the line (the reader stops
// copying a value there), so no comment can ever supply a value.
const WrittenKey kWrittenKeys[] = {
    int_key("XMLOutput", &S::XMLOutput, "#Output of the results in XML (1) or in HTML (0)",
            group("#GENERAL SETTINGS")),
    real_key("DeletionWeight", &S::DeletionWeight,
             "#Relative weights of deletions, transitions and transversions in the distances\n"
             "#between DNA sequences"),
    real_key("TransitionWeight", &S::TransitionWeight, nullptr),
    real_key("TranversionWeight", &S::TranversionWeight, nullptr),
    int_key("ComputeSumStatsWithinGroups", &S::ComputeSumStatsWithinGroups,
            "#1: pool the samples of each group into one sample and compute the within-sample\n"
            "#statistics on the groups first"),
    int_key("InferHaplotypeDefinitionFromDistanceMatrix",
            &S::InferHaplotypeDefinitionFromDistanceMatrix,
            "#1: check the haplotype definitions by computing the distances between all "
            "haplotypes"),
    int_key("EliminateRedondHaplodefs", &S::EliminateRedondHaplodefs,
            "#1: search identical haplotypes within and between samples at the selected loci"),
    real_key("AllowedLevelOfMissingData", &S::AllowedLevelOfMissingData,
             "#Largest fraction of missing data at a locus for the locus to be used"),
    // The project's own gametic-phase flag is written, not the key's member.
    int_key("GameticPhaseIsKnown", &S::gametic_phase,
            "#This is an obsolete setting, since it is the value present in the project file "
            "that prevails"),
    int_key("KeepNullDistrib", &S::KeepNullDistrib,
            "#1: keep the null distributions of the AMOVA statistics in files beside the "
            "results"),

    int_key("MakeHWExactTest", &S::MakeHWExactTest,
            "#1: perform the exact test of Hardy-Weinberg equilibrium",
            group("#SETTINGS FOR TEST OF HARDY-WEINBERG EQUILIBRIUM")),
    int_key("HardyWeinbergTestType", &S::HardyWeinbergTestType,
            "#HardyWeinbergTestType: DEPRECATED, replaced by key TypeOfTestHW"),
    int_key("TypeOfTestHW", &S::TypeOfTestHW,
            "#TypeOfTestHW: 0 - Test association at the Locus level, 1 - Test association at "
            "the Haplotype level,\n"
            "#              2 - Test association at the Locus and Haplotype levels"),
    int_key("MarkovChainStepsHW", &S::MarkovChainStepsHW,
            "#Number of steps in the Markov chain of the Hardy-Weinberg test"),
    int_key("MarkovChainDememorisationStepsHW", &S::MarkovChainDememorisationStepsHW,
            "#Number of dememorisation (burn-in) steps of that Markov chain"),
    real_key("PrecisionOnPValueHW", &S::PrecisionOnPValueHW,
             "#Required precision on the P-value:\n"
             "#OBSOLETE FEATURE LET THE KEY VALUE TO ZERO"),
    int_key("SignificanceLevelHW", &S::SignificanceLevelHW,
            "#Level under which a Hardy-Weinberg test is flagged significant in the summary "
            "table"),

    int_key("LinkageDisequilibriumTestType", &S::LinkageDisequilibriumTestType,
            "#Type of test of linkage disequilibrium (OBSOLETE SETTING)",
            group("#SETTINGS FOR TEST OF LINKAGE DISEQUILIBRIUM")),
    int_key("MakeExactTestLD", &S::MakeExactTestLD,
            "#1: test the linkage disequilibrium between all pairs of loci (exact test for a\n"
            "#known gametic phase, likelihood-ratio test otherwise)"),
    int_key("MarkovChainDememorisationStepsLD", &S::MarkovChainDememorisationStepsLD,
            "#Number of dememorisation (burn-in) steps of the Markov chain (known gametic "
            "phase)"),
    int_key("MarkovChainStepsLD", &S::MarkovChainStepsLD,
            "#Number of steps in the Markov chain (known gametic phase), or number of\n"
            "#permutations of the likelihood-ratio test (unknown gametic phase)"),
    real_key("PrecisionOnPValueLD", &S::PrecisionOnPValueLD,
             "#Required precision on the P-value (OBSOLETE SETTING)"),
    real_key("SignificanceLevelLD", &S::SignificanceLevelLD,
             "#P-value under which a test of linkage disequilibrium counts as significant"),
    int_key("PrintFlagHistogramLD", &S::PrintFlagHistogramLD,
            "#1: print the table of significant linkage disequilibrium between loci"),
    int_key("InitialCondEMLD", &S::InitialCondEMLD,
            "#Number of EM runs from different initial conditions in the likelihood-ratio test"),
    int_key("ComputeDvalues", &S::ComputeDvalues,
            "#1: compute the D and D' coefficients for all pairs of alleles (known gametic "
            "phase)"),

    int_key("ComputeStandardDiversityIndices", &S::ComputeStandardDiversityIndices,
            "#1: compute the standard diversity indices", group("#SETTINGS FOR DIVERSITY INDICES")),
    flag_key("ComputeAllAlleleFreqs", &S::ComputeAllAlleleFreqs,
             "#1: compute the allele frequencies at all loci"),
    int_key("DistanceMethod", &S::DistanceMethod,
            "#Molecular distance between the haplotypes of a sample:\n"
            "#DNA:      DIFF=0, JUKES_CANTOR=1, KIMURA_2P=2, P_DIST=3, TAJIMA_NEI=4, TAMURA=5, "
            "TAMURA_NEI=6\n"
            "#MICROSAT: COUNT_DIFF=0 (FST), MICRO_SQR_DIFF=1 (RST)\n"
            "#STANDARD: 0 (default)\n"
            "#RFLP:     RFLP_DIFF=0, RFLP_P_DIST=1"),
    real_key("GammaAValue", &S::GammaAValue,
             "#Shape parameter of the gamma distribution of mutation rates among sites (DNA "
             "only)"),
    int_key("ComputeTheta", &S::ComputeTheta,
            "#Theta estimators to compute\n"
            "#Bit values : +1: Theta(Hom), +2: Theta(S), +4: Theta(k), +8: Theta(pi)"),
    int_key("PrintHaplDistMat", &S::PrintHaplDistMat,
            "#1: print the distance matrix between the haplotypes of each sample"),
    // Written with the value of PrintHaplDistMat, which the reader also sets
    // from this key.
    int_key("PrintPopDistMat", &S::PrintHaplDistMat,
            "#PrintPopDistMat has the same effect as \"PrintHaplDistMat\" above and should have "
            "the same value"),
    int_key("PrintMinSpannNetworkPop", &S::PrintMinSpannNetworkPop,
            "#1: compute the minimum spanning network between the haplotypes of each sample"),

    flag_key("MismatchDemogExp", &S::MismatchDemogExp,
             "#1: fit a model of pure demographic expansion to the mismatch distribution",
             group("#SETTINGS FOR MISMATCH DISTRIBUTION")),
    flag_key("MismatchSpatialExp", &S::MismatchSpatialExp,
             "#1: fit a model of spatial expansion to the mismatch distribution"),
    int_key("MismatchDistanceMethod", &S::MismatchDistanceMethod,
            "#Molecular distance for the mismatch distribution\n"
            "#OBSOLETE: It is now always set to zero"),
    real_key("MismatchGammaAValue", &S::MismatchGammaAValue,
             "#Gamma shape parameter for the mismatch distribution\n"
             "#OBSOLETE: Always set to zero"),
    int_key("NumBootExpDem", &S::NumBootExpDem,
            "#Number of bootstrap replicates of the expansion fits"),
    int_key("MismatchSpatialExpNumParams", &S::MismatchSpatialExpNumParams,
            "#Kind of spatial expansion model\n"
            "# 3: Three parameters are used: Theta=2Nu, M=2Nm, tau=2Tu"),

    int_key("ComputeAllHaplotypesEM", &S::ComputeAllHaplotypesEM,
            "#1: estimate the haplotype frequencies by EM",
            {"#SETTINGS FOR HAPLOTYPE FREQUENCY ESTIMATION", "#EM algorithm specific settings"}),
    int_key("ComputeAllAllelesEM", &S::ComputeAllAllelesEM,
            "#1: estimate the allele frequencies at each locus by EM"),
    int_key("InitialConditionsEM", &S::InitialConditionsEM,
            "#Number of EM runs from different random initial conditions"),
    int_key("MaximumNumOfIterationsEM", &S::MaximumNumOfIterationsEM,
            "#Largest number of EM iterations in one run"),
    int_key("RecessiveAllelesEM", &S::RecessiveAllelesEM,
            "#1: consider recessive alleles in homozygotes"),
    int_key("CompactHaplotypeDataBaseEM", &S::CompactHaplotypeDataBaseEM,
            "#Compaction of the haplotype database (OBSOLETE SETTING)"),
    int_key("NumBootstrapReplicatesEM", &S::NumBootstrapReplicatesEM,
            "#Number of bootstrap replicates for the standard deviations of the haplotype\n"
            "#frequencies"),
    int_key("NumInitCondBootstrapEM", &S::NumInitCondBootstrapEM,
            "#Number of initial conditions in each bootstrap replicate"),
    int_key("ComputeAllSubHaplotypesEM", &S::ComputeAllSubHaplotypesEM,
            "#1: estimate the haplotype frequencies of all pairs of loci"),
    int_key("EMCheckPhenRedundancy", &S::EMCheckPhenRedundancy,
            "#1: merge identical phenotypes before the EM runs"),
    exp_key("EpsilonValue", &S::EpsilonValue, "#Convergence threshold of the EM algorithm"),
    exp_key("FrequencyThreshold", &S::FrequencyThreshold,
            "#Smallest haplotype frequency listed in the results"),
    int_key("EMEstimateInbreedingCoeff", &S::EMEstimateInbreedingCoeff,
            "#1: estimate the inbreeding coefficient together with the haplotype frequencies"),
    real_key("EMInbreedingFixedVal", &S::EMInbreedingFixedVal,
             "#Inbreeding coefficient used when it is not estimated"),
    int_key("EMUseZipper", &S::EMUseZipper,
            "#1: use the zipper version of EM, which adds the loci one at a time"),
    int_key("EMLociRandOrder", &S::EMLociRandOrder,
            "#1: add the loci in random order in the zipper version of EM"),
    // The '=' of the second line stands at line position 99, beyond the
    // value limit of the reader.
    int_key("EMNumZipRandOrders", &S::EMNumZipRandOrders,
            "#Number of random orders of the loci tried by the zipper version of EM\n"
            "#Used only when the loci are added in random order by the zipper version of EM "
            "(key EMLociRandOrder=1)"),

    int_key("GibbsInferGamPhase", &S::GibbsInferGamPhase,
            "#1: infer the gametic phase with the Zephon Gibbs sampler",
            {nullptr, "#Zephon algorithm specific settings"}),
    int_key("GibbsBurnIn", &S::GibbsBurnIn, "#Number of burn-in steps of the sampler"),
    int_key("GibbsSamplingInterval", &S::GibbsSamplingInterval,
            "#Number of steps between two samples"),
    int_key("GibbsNumSamples", &S::GibbsNumSamples, "#Number of samples taken"),
    real_key("GibbsAlphaInitValue", &S::GibbsAlphaInitValue,
             "#Initial value of the parameter of the Dirichlet prior"),
    real_key("GibbsEpsilonValue", &S::GibbsEpsilonValue, "#Epsilon parameter of the sampler"),
    real_key("GibbsGamma", &S::GibbsGamma, "#Gamma parameter of the sampler"),
    int_key("GibbsHetSiteInfluenceZone", &S::GibbsHetSiteInfluenceZone,
            "#Number of loci taken into account on each side of a heterozygous site\n"
            "#Note that with a value of zero, gametic phase is computed only on heterozygotes "
            "sites, while\n"
            "#a negative value(e.g. -1) implies that haplotypes will be defined on all loci."),
    real_key("GibbsPercentageOfRecSteps", &S::GibbsPercentageOfRecSteps,
             "#Fraction of recombination steps of the sampler"),
    int_key("GibbsOutputGamPhase", &S::GibbsOutputGamPhase,
            "#1: write the sampled gametic phases as project files"),

    int_key("HaplAMOVA", &S::HaplAMOVA, "#1: perform the analysis of molecular variance",
            group("#SETTINGS FOR AMOVA")),
    int_key("LocByLocAMOVA", &S::LocByLocAMOVA,
            "#1: perform a locus-by-locus analysis of molecular variance"),
    int_key("PopSpecificFST", &S::PopSpecificFST, "#1: compute population-specific FST indices"),
    int_key("PopSpecificFIS", &S::PopSpecificFIS, "#1: compute population-specific FIS indices"),
    int_key("TestSignificanceAMOVA", &S::TestSignificanceAMOVA,
            "#Test of significance (OBSOLETE SETTING: the number of permutations decides)"),
    int_key("NumPermutationsAMOVA", &S::NumPermutationsAMOVA,
            "#Number of permutations of the AMOVA tests"),
    int_key("ComputeConventionalFST", &S::ComputeConventionalFST,
            "#1: compute conventional F-statistics from haplotype frequencies only"),
    int_key("IncludeIndividualLevel", &S::IncludeIndividualLevel,
            "#1: include the level of the individuals within populations"),
    int_key("ComputeDistanceMatrixAMOVA", &S::ComputeDistanceMatrixAMOVA,
            "#1: compute the distance matrix between haplotypes, 0: use the matrix of the "
            "project"),
    int_key("DistanceMethodAMOVA", &S::DistanceMethodAMOVA,
            "#Molecular distance of that matrix (codes as for the diversity indices)"),
    real_key("GammaAValueAMOVA", &S::GammaAValueAMOVA,
             "#Gamma shape parameter for that matrix (DNA only)"),
    int_key("PrintDistanceMatrix", &S::PrintDistanceMatrix, "#1: print that distance matrix"),
    int_key("PrintMinSpannNetworkGlob", &S::PrintMinSpannNetworkGlob,
            "#1: compute the minimum spanning network between all haplotypes"),

    int_key("TestSignificancePairewiseFST", &S::TestSignificancePairewiseFST,
            "#1: test the pairwise distances by permutations",
            group("#SETTINGS FOR PAIRWISE DISTANCE COMPUTATIONS")),
    int_key("NumPermutationsFST", &S::NumPermutationsFST,
            "#Number of permutations for the pairwise distances"),
    int_key("ComputePairwiseFST", &S::ComputePairwiseFST, "#1: compute the pairwise FST"),
    int_key("ComputeDeltaMuSqr", &S::ComputeDeltaMuSqr,
            "#1: compute (delta mu) squared between pairs of populations"),
    real_key("FSTSignifLevel", &S::FSTSignifLevel,
             "#P-value under which a pairwise distance is reported significant"),
    int_key("PrintFstVals", &S::PrintFstVals, "#1: print the pairwise FST values"),
    int_key("PrintConcestryCoeff", &S::PrintConcestryCoeff,
            "#1: print the coancestry coefficients (Reynolds' distances)"),
    int_key("PrintSlatkinsDist", &S::PrintSlatkinsDist, "#1: print Slatkin's distances"),
    int_key("PrintMissIntermatchs", &S::PrintMissIntermatchs,
            "#1: print the average numbers of pairwise differences between populations"),
    int_key("UnequalPopSizeDiv", &S::UnequalPopSizeDiv,
            "#1: print the divergence times allowing for unequal population sizes"),

    int_key("NumPermutPopDiff", &S::NumPermutPopDiff,
            "#Number of steps in the Markov chain of the exact test of differentiation",
            group("#SETTINGS FOR POPULATION DIFFERENTIATION")),
    int_key("NumDememoPopDiff", &S::NumDememoPopDiff,
            "#Number of dememorisation (burn-in) steps of that Markov chain"),
    real_key("PrecProbPopDiff", &S::PrecProbPopDiff,
             "#Required precision on the P-value:\n"
             "#OBSOLETE FEATURE LET THE KEY VALUE TO ZERO"),
    int_key("PrintHistoPopDiff", &S::PrintHistoPopDiff,
            "#1: print the table of significant differences between populations"),
    real_key("SignLevelPopDiff", &S::SignLevelPopDiff, "#Significance level of the test"),

    int_key("DetectSelectedLoci", &S::DetectSelectedLoci, "#1: scan for loci under selection",
            group("#SETTINGS FOR DETECTION OF SELECTED LOCI FROM COMPARISON BETWEEN FST AND "
                  "HETEROZYGOSITY")),
    int_key("UseHierarchicalIslandModel", &S::UseHierarchicalIslandModel,
            "#1: simulate the null distribution under a hierarchical island model"),
    int_key("NumberOfGroupsForFDist2", &S::NumberOfGroupsForFDist2,
            "#Number of groups of the simulated hierarchical model"),
    int_key("NumberOfDemesForFDist2", &S::NumberOfDemesForFDist2,
            "#Number of simulated demes (per group in the hierarchical model)"),
    int_key("NumberOfSimsForFDist2", &S::NumberOfSimsForFDist2,
            "#Number of coalescent simulations"),
    int_key("UseSimFileForFDist2", &S::UseSimFileForFDist2,
            "#1: use a file of previously simulated data"),
    text_key("SimFileNameForFDist2", &S::SimFileNameForFDist2,
             "#Name of the file of simulated data"),
    real_key("TargetHetLowBound", &S::TargetHetLowBound,
             "#Lower bound of the simulated heterozygosity"),
    real_key("TargetHetHighBound", &S::TargetHetHighBound,
             "#Upper bound of the simulated heterozygosity"),
    real_key("MinDafFreq", &S::MinDafFreq,
             "#Smallest frequency of the derived allele in the simulations"),
    int_key("IterativeProcForFDist2", &S::IterativeProcForFDist2,
            "#1: repeat the scan without the loci found under selection"),

    int_key("EwensWattersonHomozygosityTest", &S::EwensWattersonHomozygosityTest,
            "#1: perform the Ewens-Watterson homozygosity test",
            group("#SETTINGS FOR NEUTRALITY TESTS")),
    int_key("NumIterationsNeutralityTests", &S::NumIterationsNeutralityTests,
            "#Number of simulated samples of the tests under the infinite-allele model"),
    int_key("NumSimulFuTest", &S::NumSimulFuTest,
            "#Number of coalescent simulations of the tests under the infinite-site model"),

    int_key("NumPermMantel", &S::NumPermMantel, "#Number of permutations of the Mantel test",
            group("#SETTINGS FOR MANTEL TEST")),
};

// TaskNumber and the keys above: the 111 keys of the settings file.
static_assert(sizeof(kWrittenKeys) / sizeof(kWrittenKeys[0]) == 110,
              "the settings file carries 111 keys");

// The legend of the task bit mask.
const char* const kTaskLegend[] = {
    "#STANDARD INDICES: +1",
    "#MOLECULAR DIVERSITY: +2",
    "#MISMATCHDISTRIBution: +4",
    "#HAPLOTYPE FREQUENCIES: +8",
    "#LINKAGE DISEQUILIBRIUM: +16",
    "#HARDY-WEINBERG EQUILIBIRUM: +32",
    "#TAJIMA'S TEST: +64",
    "#EWENS-WATTERSON'S TEST: +128",
    "#CHAKRABORTY'S TEST: +256",
    "#AMOVA: +512",
    "#PAIRWISE FST: +1024",
    "#PAIRWISE GENETIC DISTANCES : +2048",
    "#PREPARE FOR AMOVA PERMUTATIONS: +4096",
    "#EXACT TEST FOR POPULATION DIFERENCES: +8192",
    "#FU FS TEST: +16384",
    "#GENOTYPE ASSIGNMENT TEST: +32768",
    "#MANTEL TEST: +65536",
};

std::string printf_text(const char* format, double value) {
    const int n = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

std::string value_text(const settings& s, const WrittenKey& k) {
    switch (k.format) {
    case Format::Integer:
        if (k.flag_member != nullptr) {
            return std::to_string(static_cast<int>(s.*k.flag_member));
        }
        return std::to_string(s.*k.int_member);
    case Format::Fixed:
        return printf_text("%f", s.*k.real_member);
    case Format::Exponent:
        return printf_text("%e", s.*k.real_member);
    case Format::Text:
        return (s.*k.text_member).c_str();
    }
    return std::string();
}

// "#" followed by dashes: a line as long as the text it frames.
std::string dash_line(const char* text) {
    const size_t n = std::char_traits<char>::length(text);
    std::string line(n > 0 ? n : 1, '-');
    line[0] = '#';
    return line;
}

void write_settings_file(const settings& s, std::ostream& out) {
    out << "\n\n"
        << "             DO NOT EDIT THIS FILE BY HAND UNLESS YOU KNOW EXACTLY WHAT YOU\n"
        << "               ARE DOING. ERRONEOUS COMPUTATIONS MAY RESULT AS A CONSEQUENCE !!!\n"
        << "\n"
        << "#Below are listed all parameter settings used for the choice of \n"
        << "#VARNEX computations\n"
        << "\n"
        << "[Setting for Calculations]\n"
        << "\n";

    const std::string separator = "#" + std::string(76, '-');
    out << separator << "\n"
        << "#KEY \"TaskNumber\" sets which computations need to be performed by Varnex\n";
    for (const char* legend : kTaskLegend) {
        out << legend << "\n";
    }
    out << "\n";
    aWritePrivateProfileString("TaskNumber", std::to_string(s.TaskNumber).c_str(), out);
    out << separator << "\n";

    bool family_open = false;
    for (const WrittenKey& k : kWrittenKeys) {
        if (k.comment != nullptr && family_open) {
            out << "\n";
        }
        if (k.heading.group != nullptr) {
            out << "\n"
                << dash_line(k.heading.group) << "\n"
                << k.heading.group << "\n"
                << dash_line(k.heading.group) << "\n";
        }
        if (k.heading.sub != nullptr) {
            out << "\n" << k.heading.sub << "\n" << dash_line(k.heading.sub) << "\n";
        }
        if (k.comment != nullptr) {
            out << k.comment << "\n\n";
        }
        aWritePrivateProfileString(k.key, value_text(s, k).c_str(), out);
        family_open = true;
    }
    if (family_open) {
        out << "\n";
    }
}

} // namespace

int aWritePrivateProfileString(const char* key, const char* value, std::ostream& out) {
    out << key << "=" << value << std::endl;
    return 0;
}

int settings::print_settings(my_string& file) const {
    static constexpr const char* place = "settings::print_settings()";
    std::ofstream out;
    if (!open_new_file(out, file.c_str())) {
        E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string("unable to create settings file ") + file);
        return 0;
    }
    write_settings_file(*this, out);
    out.close();
    if (out.fail()) {
        E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string("unable to write settings file ") + file);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The settings block of the result document
// ---------------------------------------------------------------------------

namespace {

// The blocks of the "Settings used for Calculations" section, one per task,
// in the order of the section. A block is printed when its row is active.
struct PrettyTask {
    bool (*active)(const settings& s);
    void (*print)(const settings& s, std::ostream& out, bool unphased);
};

template <int bit> bool task_bit(const settings& s) {
    return (s.TaskNumber & bit) != 0;
}
bool amova_active(const settings& s) {
    return (s.TaskNumber & TASK_AMOVA) != 0 && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0);
}
// The distance matrix serves the AMOVA and the pairwise distances alike.
bool distance_matrix_active(const settings& s) {
    return amova_active(s) || task_bit<TASK_PAIRWISE_FST>(s);
}

void print_standard_indices(const settings& /*s*/, std::ostream& out, bool /*unphased*/) {
    out << "    Standard indices:\n"
        << "    -----------------\n"
        << "\n";
}

void print_molecular_diversity(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "    Molecular Diversity:\n"
        << "    --------------------\n"
        << "        Molecular Distance :";
    // Microsatellites count different allele sizes here, whatever the method.
    s.print_distance_method(out, s.get_data_type() == MICROSAT ? 0 : s.DistanceMethod);
    out << "        GammaA Value       = " << s.GammaAValue << "\n"
        << "        Theta estimators   : \n";
    if ((s.ComputeTheta & 1) != 0) {
        out << "            Theta(Hom)\n";
    }
    if ((s.ComputeTheta & 2) != 0) {
        out << "            Theta(S)\n";
    }
    if ((s.ComputeTheta & 4) != 0) {
        out << "            Theta(k)\n";
    }
    if ((s.ComputeTheta & 8) != 0) {
        out << "            Theta(Pi)\n";
    }
    out << "\n";
    if (s.PrintMinSpannNetworkPop != 0) {
        out << "        Compute minimum spanning network between haplotypes\n";
    }
    if (s.PrintHaplDistMat != 0) {
        out << "        Print out inter-haplotypic distance matrix\n";
    }
}

void print_mismatch(const settings& s, std::ostream& out, bool unphased) {
    out << "    Mismatch Distribution:\n"
        << "    ----------------------\n";
    if (!unphased) {
        out << "        Molecular Distance             : ";
        s.print_distance_method(out, s.MismatchDistanceMethod);
        out << "        GammaA Value                   = " << s.MismatchGammaAValue << "\n"
            << "        Number of bootstrap replicates : " << s.NumBootExpDem << "\n";
    }
    out << "\n";
}

void print_haplotype_frequencies(const settings& s, std::ostream& out, bool unphased) {
    out << "    Haplotypic Frequency estimation:\n"
        << "    --------------------------------\n"
        << "        Make estimations at the:\n";
    if (unphased) {
        if (s.ComputeAllHaplotypesEM != 0) {
            out << "            Haplotypic level\n";
        }
        if (s.ComputeAllSubHaplotypesEM != 0) {
            out << "            Pairs of loci\n";
        }
        if (s.ComputeAllAllelesEM != 0) {
            out << "            Locus level\n";
        }
        if (s.ComputeAllAllelesEM == 0 && s.ComputeAllHaplotypesEM == 0) {
            out << "            no Estimation selected\n";
        }
        out << "        Initial Conditions               = " << s.InitialConditionsEM << "\n"
            << "        Maximum No. Of Iterations        = " << s.MaximumNumOfIterationsEM << "\n"
            << "        Bootstrap Replicates             = " << s.NumBootstrapReplicatesEM << "\n"
            << "        Initial Conditions for Bootstrap = " << s.NumInitCondBootstrapEM << "\n"
            << (s.RecessiveAllelesEM != 0 ? "        Recessive Data\n"
                                          : "        No recessive Data\n")
            << (s.CompactHaplotypeDataBaseEM != 0 ? "        Compact Haplotypes\n"
                                                  : "        Do not Compact Haplotypes\n");
    } else {
        out << "            Haplotypic level\n";
        if (s.ComputeAllAllelesEM != 0) {
            out << "            Locus level\n";
        }
    }
    out << "\n";
}

void print_linkage_disequilibrium(const settings& s, std::ostream& out, bool unphased) {
    out << "    Linkage disequilibrium test:\n"
        << "    ----------------------------\n";
    if (unphased) {
        out << "        No. of permutations          = " << s.MarkovChainStepsLD << "\n"
            << "        No. of Initial conditions    = " << s.InitialCondEMLD << "\n";
    } else {
        out << "        No. of steps in Markov chain      = " << s.MarkovChainStepsLD << "\n"
            << "        No. of Dememorisation Steps       = " << s.MarkovChainDememorisationStepsLD
            << "\n"
            << "        Required precision on Probability = " << s.PrecisionOnPValueLD << "\n"
            << (s.ComputeDvalues != 0
                    ? "        D and D' coefficients for all pairs of alleles : Yes\n"
                    : "        D and D' coefficients for all pairs of alleles : No\n");
    }
    if (s.PrintFlagHistogramLD != 0) {
        out << "        Print Histogram and table : Yes\n"
            << "        Significance level        = " << s.SignificanceLevelLD << "\n";
    } else {
        out << "        Print Histogram and table : No\n";
    }
    out << "\n";
}

void print_hardy_weinberg(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "    Hardy-Weinberg equilibrium test:\n"
        << "    --------------------------------\n";
    if (s.genotypic_data != 0) {
        out << "        No. of steps in Markov chain      = " << s.MarkovChainStepsHW << "\n"
            << "        No. of Dememorisation Steps       = " << s.MarkovChainDememorisationStepsHW
            << "\n"
            << "        Required precision on Probability = " << s.PrecisionOnPValueHW << "\n";
        switch (s.TypeOfTestHW) {
        case 0:
            out << "        Test association at the Locus level\n";
            break;
        case 1:
            out << "        Test association at the Haplotype level\n";
            break;
        case 2:
            out << "        Test association at the Locus and Haplotype levels\n";
            break;
        default:
            break;
        }
    }
    out << "\n";
}

void print_tajima(const settings& /*s*/, std::ostream& out, bool /*unphased*/) {
    out << "    Tajima's selective neutrality test\n"
        << "    -----------------------------------\n"
        << "\n";
}

void print_ewens_watterson(const settings& s, std::ostream& out, bool unphased) {
    out << "    Ewens-Watterson neutrality test\n"
        << "    --------------------------------\n";
    if (!unphased) {
        out << "        No. of Simultated Samples = " << s.NumIterationsNeutralityTests << "\n";
    }
    out << "\n";
}

void print_chakraborty(const settings& /*s*/, std::ostream& out, bool /*unphased*/) {
    out << "    Chakraborty's amalgammation test\n"
        << "    --------------------------------\n"
        << "\n";
}

void print_fu_fs(const settings& s, std::ostream& out, bool unphased) {
    out << "    Fu's Neutraliy test:\n"
        << "    --------------------\n";
    if (!unphased) {
        out << "        No. of Simultated Samples = " << s.NumSimulFuTest << "\n";
    }
    out << "\n";
}

void print_amova(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "    Analysis of Molecular Variance:\n"
        << "    -------------------------------\n"
        << "        No. of Permutations = " << s.NumPermutationsAMOVA << "\n";
    if (s.genotypic_data != 0 && s.gametic_phase != 0 && s.IncludeIndividualLevel != 0) {
        out << "        Include Individual level\n";
    }
    if (s.PrintMinSpannNetworkGlob != 0) {
        out << "        Compute minimum spanning network between all haplotypes in the "
               "sample\n";
    }
    if (s.PrintDistanceMatrix != 0) {
        out << "        Print out inter-haplotypic distance matrix\n";
    }
    out << "\n";
}

void print_pairwise_fst(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "    Population pairwise Fst values:\n"
        << "    -------------------------------\n";
    if (s.PrintMissIntermatchs != 0) {
        out << "        Compute pairwise differences\n";
    }
    if (s.UnequalPopSizeDiv != 0) {
        out << "        Compute relative population sizes\n";
    }
    if (s.PrintConcestryCoeff != 0) {
        out << "        Compute coancestry coefficients\n";
    }
    if (s.PrintSlatkinsDist != 0) {
        out << "        Compute Slatkin's distances\n";
    }
    out << "        No. of permutations for significance = " << s.NumPermutationsFST << "\n"
        << "        No. of permutations for Mantel test  = " << s.NumPermMantel << "\n"
        << "\n";
}

void print_distance_matrix(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "       Distance matrix:\n";
    if (s.ComputeConventionalFST != 0) {
        out << "            Compute F-statistics on haplotype frequencies only\n";
    } else if (s.ComputeDistanceMatrixAMOVA != 0) {
        out << "            Compute distance matrix\n"
            << "            Molecular distance : ";
        s.print_distance_method(out, s.DistanceMethodAMOVA);
        out << "            Gamma a value      = " << s.GammaAValueAMOVA << "\n";
    } else {
        out << "            Use pre-defined distance matrix\n";
    }
    out << "\n";
}

void print_exact_differentiation(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "    Exact test of population differentiation:\n"
        << "    -----------------------------------------\n"
        << "        No. of steps in Markov chain      = " << s.NumPermutPopDiff << "\n"
        << "        No. of Dememorisation Steps       = " << s.NumDememoPopDiff << "\n"
        << "        Required precision on Probability = " << s.PrecProbPopDiff << "\n"
        << (s.PrintHistoPopDiff != 0 ? "        Print Histogram and table : Yes\n"
                                     : "        Print Histogram and table : No\n")
        << "        Significance level        = " << s.SignLevelPopDiff << "\n"
        << "\n";
}

void print_assignment(const settings& /*s*/, std::ostream& out, bool unphased) {
    out << "\n"
        << "    Assignement of individual genotypes to populations\n"
        << "    --------------------------------------------------\n"
        << "\n";
    if (!unphased) {
        out << "\n"
            << "      Test is only possible for genotypic data with unknown gametic phase, "
               "skipping task...\n"
            << "\n";
    }
}

void print_mantel(const settings& s, std::ostream& out, bool /*unphased*/) {
    out << "\n"
        << "    Correlation between distance matrices.\n"
        << "    --------------------------------------------------------\n"
        << "\n"
        << "        No. of Permutations for significance = " << s.NumPermMantel << "\n";
}

const PrettyTask kPrettyTasks[] = {
    {task_bit<TASK_STANDARD_INDICES>, print_standard_indices},
    {task_bit<TASK_MOLECULAR_DIVERSITY>, print_molecular_diversity},
    {task_bit<TASK_MISMATCH>, print_mismatch},
    {task_bit<TASK_HAPLOTYPE_FREQUENCIES>, print_haplotype_frequencies},
    {task_bit<TASK_LINKAGE_DISEQUILIBRIUM>, print_linkage_disequilibrium},
    {task_bit<TASK_HARDY_WEINBERG>, print_hardy_weinberg},
    {task_bit<TASK_TAJIMA>, print_tajima},
    {task_bit<TASK_EWENS_WATTERSON>, print_ewens_watterson},
    {task_bit<TASK_CHAKRABORTY>, print_chakraborty},
    {task_bit<TASK_FU_FS>, print_fu_fs},
    {amova_active, print_amova},
    {task_bit<TASK_PAIRWISE_FST>, print_pairwise_fst},
    {distance_matrix_active, print_distance_matrix},
    {task_bit<TASK_EXACT_DIFFERENTIATION>, print_exact_differentiation},
    {task_bit<TASK_ASSIGNMENT>, print_assignment},
    {task_bit<TASK_MANTEL>, print_mantel},
};

} // namespace

void settings::print_pretty_settings(std::ostream& out) const {
    const bool unphased = genotypic_data != 0 && gametic_phase == 0;
    const TXmlTag title_tag("title");

    if (xmlOutput) {
        out << title_tag.open() << "\n";
    }
    out << "==============================\n"
        << "Settings used for Calculations\n"
        << "==============================\n"
        << "\n";
    if (xmlOutput) {
        out << title_tag.close() << "\n";
    }

    out << " General settings:\n"
        << " -----------------\n"
        << "        Deletion Weight                = " << DeletionWeight << "\n"
        << "        Transition Weight Weight       = " << TransitionWeight << "\n"
        << "        Tranversion Weight Weight      = " << TranversionWeight << "\n"
        << "        Epsilon Value                  = " << EpsilonValue << "\n";
    if (FrequencyThreshold > 0.0) {
        out << "        Significant digits for output  = "
            << static_cast<int>(std::fabs(std::log10(FrequencyThreshold) - 0.1)) << "\n";
    } else {
        out << "        Significant digits for output  = unspecified\n";
    }
    if (InferHaplotypeDefinitionFromDistanceMatrix != 0) {
        out << "        Infer haplotype definition from distance matrix\n";
    } else {
        out << "        Use original haplotype definition\n";
    }
    out << "        Alllowed level of missing data = " << AllowedLevelOfMissingData << "\n"
        << "\n";

    out << " Active Tasks:\n"
        << " -------------\n"
        << "\n";

    for (const PrettyTask& task : kPrettyTasks) {
        if (task.active(*this)) {
            task.print(*this, out, unphased);
        }
    }
}

// ---------------------------------------------------------------------------
// Distance methods, the disequilibrium table and file names
// ---------------------------------------------------------------------------

void settings::print_distance_method(std::ostream& out, int method) const {
    if (data_type == STANDARD || data_type == FREQUENCY) {
        out << "Pairwise differences\n";
        return;
    }
    if (const int row = distance_name_row(data_type, method); row >= 0) {
        out << DistanceNames[row];
    }
    out << "\n";
}

int settings::print_diseq_table(TriMat& table, int n, const int* loci) const {
    assert(ofs() != nullptr && "the result document must be open");
    std::fstream& out = *ofs();
    const int w = PrintFlagHistogramLD == 1 ? 7 : PrintFlagHistogramLD == 2 ? 3 : 2;

    out << "\nTable of significant linkage disequilibrium (significance level=";
    out.precision(4);
    out << SignificanceLevelLD << "):\n\n";

    const std::string rule =
        std::string(10, ' ') + std::string(static_cast<size_t>((w + 1) * (n > 0 ? n : 0)), '-');
    out << rule << "\n";
    out << std::setw(8) << "Locus  #" << std::setw(2) << "|";
    for (int r = 0; r < n; ++r) {
        out << std::setw(w) << loci[r] << "|";
    }
    out << "\n" << rule << "\n";

    for (int s = 0; s < n; ++s) {
        out << std::setw(8) << loci[s] << std::setw(2) << "|";
        for (int r = 0; r < n; ++r) {
            if (loci[s] == loci[r]) {
                out << std::setw(w) << "*"
                    << " ";
                continue;
            }
            const double value = loci[r] < loci[s] ? table(s, r) : table(r, s);
            if (PrintFlagHistogramLD == 1) {
                out << std::setw(w) << value << " ";
            } else if (PrintFlagHistogramLD == 2) {
                out << std::setw(w) << (SignificanceLevelLD > value ? "+" : "-") << " ";
            }
        }
        out << "\n";
    }
    return 1;
}

void settings::build_sigm_histo_f_name() {
    static const char* const kExtensions[4] = {".va", ".vb", ".vc", ".vd"};
    for (int i = 0; i < 4; ++i) {
        my_string name = result_file;
        // Cut at the last '.'; a path without one keeps its whole text.
        const int dot = name.find_last_of('.');
        name.remove(dot, name.length() - dot);
        name += kExtensions[i];
        null_distrib_files[i] = name;
    }
}

void settings::buildFilenamesFromCurrentProjectName(const char* project_path) {
    const my_string path(project_path != nullptr ? project_path : "");
    my_string folder = path; // D: up to and including the last separator
    folder.extract_path();
    my_string file = path; // F
    file.rm_path();
    my_string base = file; // B
    base.remove_extension();

    const my_string results = folder + base + ".res/";
    input_file = results + file;
    result_folder = results;
    project_dir = folder;
    result_file = results + base + (xmlOutput ? ".xml" : ".htm");
    html_result_file = result_file;
    tree_file = results + base + "_tree.htm";
    js_file = results + base + ".js";
    main_file = results + base + "_main.htm";
    graphics_folder = results + "Graphics/";
}
