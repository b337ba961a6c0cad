// The keys of the settings file that each analysis reads, as one table, and
// the WARNING that lists the keys a reading found absent (they read as 0)
// among those that the run's analyses read once the tasks are checked.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kReadPlace = "settings::read_settings()";

// What a run asks for beyond the task bits of TaskNumber (bits 1 to 65536):
// every run; the AMOVA that runs (its bit with HaplAMOVA or LocByLocAMOVA);
// distances between haplotypes computed from the data (for the AMOVA, the
// pairwise FST or the distance matrix of the samples); the EM estimate of
// haplotype frequencies of genotypes of unknown phase; the scan for loci
// under selection.
constexpr int kEveryRun = 1 << 17;
constexpr int kAmovaRuns = 1 << 18;
constexpr int kHaplotypeDistances = 1 << 19;
constexpr int kPhaseEstimation = 1 << 20;
constexpr int kSelectionScan = 1 << 21;

// The data types of a row, one bit per type.
constexpr unsigned kDna = 1U << DNA;
constexpr unsigned kRflp = 1U << RFLP;
constexpr unsigned kSequences = kDna | kRflp;
constexpr unsigned kLoci = kSequences | 1U << MICROSAT | 1U << STANDARD;
constexpr unsigned kAnyData = kLoci | 1U << FREQUENCY;

// The analyses whose sections count sites or the differences between
// haplotypes, and so weigh them and leave out the loci with too much
// missing data: standard indices (the polymorphic sites), molecular
// diversity, mismatch, Fu's Fs and the distances between haplotypes.
// Tajima's D weighs the substitutions of sequences only, and the
// deletions of RFLP haplotypes.
constexpr int kWeighingTasks = TASK_STANDARD_INDICES | TASK_MOLECULAR_DIVERSITY | TASK_MISMATCH |
                               TASK_FU_FS | kHaplotypeDistances;
constexpr int kRflpDeletionTasks =
    TASK_MOLECULAR_DIVERSITY | TASK_MISMATCH | TASK_TAJIMA | TASK_FU_FS | kHaplotypeDistances;
constexpr int kMissingDataTasks =
    kWeighingTasks | TASK_TAJIMA | TASK_EWENS_WATTERSON | TASK_CHAKRABORTY | TASK_DISTANCE_MATRIX;

// A key that an analysis reads: the analyses (any of `asked`), the data
// types, the switch under which it reads the key (null: always), and what
// the key's 0 does there. A key that several rows name is listed once, with
// the text of the first row that holds.
struct AbsentKeyRow {
    const char* key;
    int asked;
    unsigned data;
    bool (*when)(const settings& s);
    const char* reads;
};

bool expansion_fits(const settings& s) {
    return s.MismatchDemogExp != 0 || s.MismatchSpatialExp != 0;
}
bool no_expansion_fit(const settings& s) {
    return !expansion_fits(s);
}
// The fits that draw bootstrap replicates: the sudden expansion and the
// spatial expansion of constant deme size. The four-parameter spatial fit
// has no bootstrap.
bool bootstrapped_fit(const settings& s) {
    return s.MismatchDemogExp != 0 || (s.MismatchSpatialExp != 0 && s.spatial_fit_asked(3));
}
bool em_bootstrap(const settings& s) {
    return s.NumBootstrapReplicatesEM > 0;
}
// Genotypes of unknown phase: the likelihood-ratio test of linkage, which
// runs whatever MakeExactTestLD says; known phase: the exact test, which
// runs with MakeExactTestLD.
bool unphased(const settings& s) {
    return s.get_genotypic_data() != 0 && s.get_gametic_phase() == 0;
}
bool known_phase(const settings& s) {
    return !unphased(s);
}
// Genotypes of unknown phase whose haplotype frequencies no switch asks
// the EM or the Gibbs sampler for.
bool unphased_without_estimation(const settings& s) {
    return unphased(s) && s.ComputeAllHaplotypesEM == 0 && s.ComputeAllAllelesEM == 0 &&
           s.GibbsInferGamPhase == 0;
}
bool known_phase_ld_test(const settings& s) {
    return known_phase(s) && s.MakeExactTestLD != 0;
}
bool ld_test(const settings& s) {
    return unphased(s) || s.MakeExactTestLD != 0;
}
bool hw_test(const settings& s) {
    return s.MakeHWExactTest != 0;
}
bool both_neutrality_tests(const settings& s) {
    return s.has_task(TASK_TAJIMA) && s.has_task(TASK_FU_FS);
}
bool no_amova_switch(const settings& s) {
    return s.HaplAMOVA == 0 && s.LocByLocAMOVA == 0;
}
// The task check switches the computed matrix on for a project without a
// matrix of its own: 0 is left only where the project gives one.
bool project_matrix_used(const settings& s) {
    return s.ComputeConventionalFST == 0 && s.ComputeDistanceMatrixAMOVA == 0;
}
bool project_matrix_lacking(const settings& s) {
    return s.ComputeConventionalFST == 0 && s.ComputeDistanceMatrixAMOVA != 0;
}
bool pairwise_statistics(const settings& s) {
    return s.ComputePairwiseFST != 0 || s.PrintMissIntermatchs != 0;
}
bool pairwise_tests(const settings& s) {
    return pairwise_statistics(s) && s.NumPermutationsFST > 0;
}
bool differentiation_chain(const settings& s) {
    return s.NumPermutPopDiff > 0;
}
bool differentiation_table(const settings& s) {
    return s.NumPermutPopDiff > 0 && s.PrintHistoPopDiff != 0;
}
bool hierarchical_scan(const settings& s) {
    return s.UseHierarchicalIslandModel != 0;
}

const AbsentKeyRow kAbsentKeyRows[] = {
    {"TaskNumber", kEveryRun, kAnyData, nullptr, "no analysis is asked for"},
    {"XMLOutput", kEveryRun, kAnyData, nullptr,
     "the result document is written in HTML (XMLOutput=1 writes XML)"},

    {"DeletionWeight", kWeighingTasks, kDna, nullptr,
     "insertions and deletions count as no difference between sequences and make no site "
     "polymorphic (DeletionWeight=1 counts each as one)"},
    {"DeletionWeight", kRflpDeletionTasks, kRflp, nullptr,
     "deletions count as no difference between haplotypes and make no site polymorphic "
     "(DeletionWeight=1 counts each as one)"},
    {"TransitionWeight", kWeighingTasks | TASK_TAJIMA, kDna, nullptr,
     "transitions count as no difference between sequences and make no site polymorphic "
     "(TransitionWeight=1 counts each as one)"},
    {"TranversionWeight", kWeighingTasks | TASK_TAJIMA, kDna, nullptr,
     "transversions count as no difference between sequences and make no site polymorphic "
     "(TranversionWeight=1 counts each as one)"},
    {"AllowedLevelOfMissingData", kMissingDataTasks, kLoci, nullptr,
     "a locus (a site of the sequences) with any missing data is left out: 0 % allowed"},

    {"ComputeTheta", TASK_MOLECULAR_DIVERSITY, kAnyData, nullptr,
     "no theta estimator: the molecular diversity indices have no theta line (ComputeTheta=15 "
     "asks for all four)"},

    {"MismatchDemogExp", TASK_MISMATCH, kDna, no_expansion_fit,
     "with MismatchSpatialExp 0 or absent too, no expansion is fitted and the mismatch "
     "distribution is not shown: each sample's section holds its line \"Distance method\" alone "
     "(MismatchDemogExp=1 fits the sudden expansion)"},
    {"MismatchSpatialExp", TASK_MISMATCH, kDna, no_expansion_fit,
     "with MismatchDemogExp 0 or absent too, no expansion is fitted and the mismatch "
     "distribution is not shown: each sample's section holds its line \"Distance method\" alone "
     "(MismatchSpatialExp=1 fits the spatial expansion)"},
    {"MismatchDemogExp", TASK_MISMATCH, kRflp, no_expansion_fit,
     "with MismatchSpatialExp 0 or absent too, no expansion is fitted: each sample's section "
     "holds its observed and expected counts alone (MismatchDemogExp=1 fits the sudden "
     "expansion)"},
    {"MismatchSpatialExp", TASK_MISMATCH, kRflp, no_expansion_fit,
     "with MismatchDemogExp 0 or absent too, no expansion is fitted: each sample's section "
     "holds its observed and expected counts alone (MismatchSpatialExp=1 fits the spatial "
     "expansion)"},

    // Only the mismatch distribution of sequences fits an expansion model:
    // that of allelic data shows its moment estimates without a bootstrap.
    {"NumBootExpDem", TASK_MISMATCH, kSequences, bootstrapped_fit,
     "the expansion fits get no bootstrap replicate: no P-value and no percentile interval"},

    {"ComputeAllHaplotypesEM", TASK_HAPLOTYPE_FREQUENCIES, kAnyData, unphased_without_estimation,
     "with ComputeAllAllelesEM and GibbsInferGamPhase 0 or absent too, the haplotype "
     "frequencies of the genotypes of unknown phase are not estimated: each sample's section "
     "holds its heading alone (ComputeAllHaplotypesEM=1 estimates them by the EM)"},
    {"InitialConditionsEM", kPhaseEstimation | TASK_ASSIGNMENT, kAnyData, nullptr,
     "the EM has no start and estimates nothing"},
    {"MaximumNumOfIterationsEM", kPhaseEstimation | TASK_ASSIGNMENT, kAnyData, nullptr,
     "the EM makes no iteration and estimates nothing"},
    {"EpsilonValue", kPhaseEstimation, kAnyData, nullptr,
     "the EM never stops on convergence, only after its most iterations"},
    {"FrequencyThreshold", kPhaseEstimation, kAnyData, nullptr,
     "every estimated haplotype is listed, however rare"},
    {"NumInitCondBootstrapEM", kPhaseEstimation, kAnyData, em_bootstrap,
     "the EM of each bootstrap replicate has no start"},

    {"MakeExactTestLD", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, known_phase,
     "no pair of loci is tested (MakeExactTestLD=1 tests them)"},
    {"MakeExactTestLD", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, unphased,
     "each pair of loci shows its chi-square value and P-value alone: the exact P-value of the "
     "likelihood-ratio test's permutations is not printed (MakeExactTestLD=1 prints it)"},
    {"MarkovChainStepsLD", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, known_phase_ld_test,
     "the Markov chain makes no step: no pair of loci is tested"},
    {"MarkovChainStepsLD", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, unphased,
     "the likelihood-ratio test makes one permutation"},
    {"SignificanceLevelLD", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, ld_test,
     "no pair of loci counts as significant"},
    {"InitialCondEMLD", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, unphased,
     "the EM of the likelihood-ratio test has no start: the test is not computed"},
    {"MaximumNumOfIterationsEM", TASK_LINKAGE_DISEQUILIBRIUM, kAnyData, unphased,
     "the EM of the likelihood-ratio test makes no iteration: the test is not computed"},

    {"MakeHWExactTest", TASK_HARDY_WEINBERG, kAnyData, nullptr,
     "no locus is tested, and the table of the test has no row (MakeHWExactTest=1 tests them)"},
    {"MarkovChainStepsHW", TASK_HARDY_WEINBERG, kAnyData, hw_test,
     "the Markov chain of the test makes one step"},

    {"NumSimulFuTest", TASK_TAJIMA | TASK_FU_FS, kAnyData, both_neutrality_tests,
     "no coalescent simulation: Tajima's D and Fu's Fs get no P-value"},
    {"NumSimulFuTest", TASK_TAJIMA, kAnyData, nullptr,
     "no coalescent simulation: Tajima's D gets no P-value"},
    {"NumSimulFuTest", TASK_FU_FS, kAnyData, nullptr,
     "no coalescent simulation: Fu's Fs gets no P-value"},
    {"NumIterationsNeutralityTests", TASK_EWENS_WATTERSON, kAnyData, nullptr,
     "no random sample is drawn: the expected F and the P-values are not computed"},

    {"HaplAMOVA", TASK_AMOVA, kAnyData, no_amova_switch,
     "with LocByLocAMOVA 0 or absent too, no AMOVA is run (HaplAMOVA=1 runs it)"},
    {"NumPermutationsAMOVA", kAmovaRuns, kAnyData, nullptr,
     "the AMOVA makes no permutation: no significance test"},
    {"ComputeDistanceMatrixAMOVA", kAmovaRuns | TASK_PAIRWISE_FST, kAnyData, project_matrix_used,
     "the distances between haplotypes are those of the project's distance matrix, not "
     "computed from the data"},
    {"ComputeDistanceMatrixAMOVA", kAmovaRuns | TASK_PAIRWISE_FST, kAnyData, project_matrix_lacking,
     "the project's distance matrix would be used, but the project has none: the distances "
     "are computed from the data, as with 1"},

    {"PrintFstVals", TASK_PAIRWISE_FST, kAnyData, nullptr,
     "the pairwise FSTs are not printed, nor their P-values: without PrintMissIntermatchs=1 "
     "the section lists the sample labels alone (PrintFstVals=1 prints them)"},
    {"NumPermutationsFST", TASK_PAIRWISE_FST, kAnyData, pairwise_statistics,
     "no permutation: the pairwise distances get no P-value"},
    {"FSTSignifLevel", TASK_PAIRWISE_FST, kAnyData, pairwise_tests,
     "no pair of samples counts as significant, whatever its P-value"},

    {"NumPermutPopDiff", TASK_EXACT_DIFFERENTIATION, kAnyData, nullptr,
     "the Markov chain makes no step: the exact test of differentiation is not computed"},
    {"NumDememoPopDiff", TASK_EXACT_DIFFERENTIATION, kAnyData, differentiation_chain,
     "the Markov chain makes no dememorisation step"},
    {"PrintHistoPopDiff", TASK_EXACT_DIFFERENTIATION, kAnyData, differentiation_chain,
     "the table of significant differences between samples is not printed"},
    {"SignLevelPopDiff", TASK_EXACT_DIFFERENTIATION, kAnyData, differentiation_table,
     "no pair of samples counts as significantly different"},

    {"NumPermMantel", TASK_MANTEL, kAnyData, nullptr,
     "the Mantel test makes no permutation: its correlations get no P-value"},

    {"NumberOfSimsForFDist2", kSelectionScan, kAnyData, nullptr,
     "the scan for loci under selection runs no simulation"},
    {"NumberOfDemesForFDist2", kSelectionScan, kAnyData, nullptr,
     "no simulated deme: the scan for loci under selection runs no simulation"},
    {"NumberOfGroupsForFDist2", kSelectionScan, kAnyData, hierarchical_scan,
     "the simulated groups are as many as the project's"},
    {"TargetHetHighBound", kSelectionScan, kAnyData, nullptr,
     "the simulated loci are held to a heterozygosity of 0"},
};

// The analyses that the task check keeps but the data cannot run: each
// sample's section says that the test is not possible. Tajima's D and Fu's
// Fs count sites of sequences; the mismatch distribution and the tests of
// the haplotypes of a sample need its haplotypes, which genotypes of
// unknown phase do not give.
constexpr int kSequenceOnlyTasks = TASK_TAJIMA | TASK_FU_FS;
constexpr int kHaplotypeTasks =
    TASK_MISMATCH | TASK_TAJIMA | TASK_FU_FS | TASK_EWENS_WATTERSON | TASK_CHAKRABORTY;

// What the run asks for once the tasks are checked: the bits of TaskNumber
// that the data can run, and the analyses above that it brings in.
int asked_analyses(const settings& s) {
    int asked = s.TaskNumber | kEveryRun;
    if (((1U << s.get_data_type()) & kSequences) == 0) {
        asked &= ~kSequenceOnlyTasks;
    }
    if (unphased(s)) {
        asked &= ~kHaplotypeTasks;
    }
    const bool amova = s.has_task(TASK_AMOVA) && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0);
    if (amova) {
        asked |= kAmovaRuns;
    }
    if (s.ComputeConventionalFST == 0 &&
        (s.has_task(TASK_DISTANCE_MATRIX) ||
         ((amova || s.has_task(TASK_PAIRWISE_FST)) && s.ComputeDistanceMatrixAMOVA != 0))) {
        asked |= kHaplotypeDistances;
    }
    if (s.has_task(TASK_HAPLOTYPE_FREQUENCIES) && s.get_genotypic_data() != 0 &&
        s.get_gametic_phase() == 0 &&
        (s.ComputeAllHaplotypesEM != 0 || s.ComputeAllAllelesEM != 0)) {
        asked |= kPhaseEstimation;
    }
    if (s.DetectSelectedLoci != 0) {
        asked |= kSelectionScan;
    }
    return asked;
}

} // namespace

void settings::report_absent_keys() {
    const std::vector<std::string> absent = std::move(absent_keys);
    absent_keys.clear();
    const int asked = asked_analyses(*this);
    const unsigned data = 1U << data_type;
    std::vector<std::string> entries;
    std::vector<std::string> listed;
    for (const AbsentKeyRow& row : kAbsentKeyRows) {
        if ((row.asked & asked) == 0 || (row.data & data) == 0 ||
            (row.when != nullptr && !row.when(*this)) ||
            std::find(absent.begin(), absent.end(), row.key) == absent.end() ||
            std::find(listed.begin(), listed.end(), row.key) != listed.end()) {
            continue;
        }
        listed.emplace_back(row.key);
        entries.push_back(std::string("  ") + row.key + " reads 0 (default " +
                          key_default_text(row.key) + "): " + row.reads);
    }
    if (entries.empty()) {
        return;
    }
    std::ostringstream detail;
    detail << "\"" << absent_keys_file.c_str() << "\" lacks "
           << (entries.size() == 1 ? "a key" : std::to_string(entries.size()) + " keys")
           << " that the analyses asked for read; an absent key reads as 0:";
    for (const std::string& entry : entries) {
        detail << "\n" << entry;
    }
    E.report(WARNING, kReadPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
             my_string(detail.str().c_str()));
}
