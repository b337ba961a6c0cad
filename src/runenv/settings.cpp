#include "runenv/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/charclass.h"
#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"

char silentVarnex = 0;

double settings::global_work_to_do = 0.0;
double settings::global_work_done = 0.0;
my_string settings::message;
my_string settings::old_message;
int settings::num_proj_done = 0;
my_string settings::input_file;
my_string settings::gibbs_BatchFilename("none");

namespace {

constexpr const char* kReadPlace = "settings::read_settings()";

// How the value text of a key is turned into its member.
enum class Kind { Long, Int, Real, Flag, Text };

// One key of the settings file: its text, its kind, the member it writes
// (exactly one of the four member pointers is set), whether a missing key
// still assigns (keys 1-102) and its default after a reset, when it has one.
// A real key also has the range of the values it takes: a value that is no
// finite number within it is refused with a WARNING, and the key takes its
// default.
struct KeyEntry {
    const char* key;
    Kind kind;
    int settings::*int_member;
    double settings::*real_member;
    char settings::*flag_member;
    my_string settings::*text_member;
    bool always_assigned;
    bool has_default;
    double default_value;
    int settings::*also_member; // a second member written when the key is found
    double lowest;              // real keys: the range of the values taken
    double highest;
};

constexpr bool kAlways = true;
constexpr bool kWhenPresent = false;

KeyEntry integer_key(const char* key, int settings::*m, double def, bool always = kAlways,
                     Kind kind = Kind::Long) {
    return {key, kind, m, nullptr, nullptr, nullptr, always, true, def, nullptr, 0.0, 0.0};
}

KeyEntry integer_key_no_default(const char* key, int settings::*m, bool always) {
    return {key, Kind::Long, m, nullptr, nullptr, nullptr, always, false, 0.0, nullptr, 0.0, 0.0};
}

// The ranges of the real keys.
struct RealRange {
    double lowest;
    double highest;
};
// A probability, a significance level, a fraction or a frequency.
constexpr RealRange kFraction{0.0, 1.0};
// The relative weight of a kind of difference between sequences (the range
// the grouping driver takes for the same weights).
constexpr RealRange kWeight{0.0, 1000.0};
// The shape parameter of gamma-distributed site rates (0: equal rates).
constexpr RealRange kGammaShape{0.0, 100.0};
// Any finite number.
constexpr RealRange kFinite{-std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max()};

KeyEntry real_key(const char* key, double settings::*m, double def, RealRange range,
                  bool always = kAlways) {
    return {key,    Kind::Real, nullptr, m,       nullptr,      nullptr,
            always, true,       def,     nullptr, range.lowest, range.highest};
}

KeyEntry flag_key(const char* key, char settings::*m, bool has_default, double def) {
    return {key,     Kind::Flag,  nullptr, nullptr, m,   nullptr,
            kAlways, has_default, def,     nullptr, 0.0, 0.0};
}

KeyEntry text_key(const char* key, my_string settings::*m) {
    return {key, Kind::Text, nullptr, nullptr, nullptr, m, kAlways, true, 0.0, nullptr, 0.0, 0.0};
}

using S = settings;

// The 122 keys in reading order. Keys 1-102 are assigned at every reading
// (0 when absent); keys 103-122 only when the file supplies them.
const KeyEntry kKeys[] = {
    integer_key("TaskNumber", &S::TaskNumber, 0),
    integer_key("XMLOutput", &S::XMLOutput, 1),
    real_key("DeletionWeight", &S::DeletionWeight, 1.0, kWeight),
    real_key("TransitionWeight", &S::TransitionWeight, 1.0, kWeight),
    real_key("TranversionWeight", &S::TranversionWeight, 1.0, kWeight),
    integer_key("ComputeSumStatsWithinGroups", &S::ComputeSumStatsWithinGroups, 0),
    integer_key("InferHaplotypeDefinitionFromDistanceMatrix",
                &S::InferHaplotypeDefinitionFromDistanceMatrix, 0),
    integer_key("EliminateRedondHaplodefs", &S::EliminateRedondHaplodefs, 0),
    real_key("AllowedLevelOfMissingData", &S::AllowedLevelOfMissingData, 0.05, kFraction),
    integer_key("GameticPhaseIsKnown", &S::GameticPhaseIsKnown, 0),
    integer_key("HardyWeinbergTestType", &S::HardyWeinbergTestType, 0),
    integer_key("MakeHWExactTest", &S::MakeHWExactTest, 0),
    integer_key("MarkovChainStepsHW", &S::MarkovChainStepsHW, 1000000),
    integer_key("MarkovChainDememorisationStepsHW", &S::MarkovChainDememorisationStepsHW, 100000),
    real_key("PrecisionOnPValueHW", &S::PrecisionOnPValueHW, 0.0, kFraction),
    integer_key("SignificanceLevelHW", &S::SignificanceLevelHW, 2),
    integer_key("TypeOfTestHW", &S::TypeOfTestHW, 0),
    integer_key("LinkageDisequilibriumTestType", &S::LinkageDisequilibriumTestType, 0),
    integer_key("MakeExactTestLD", &S::MakeExactTestLD, 0),
    // Its default depends on the project facts: set apart by the reset.
    integer_key_no_default("MarkovChainStepsLD", &S::MarkovChainStepsLD, kAlways),
    integer_key("MarkovChainDememorisationStepsLD", &S::MarkovChainDememorisationStepsLD, 1000),
    real_key("PrecisionOnPValueLD", &S::PrecisionOnPValueLD, 0.0, kFraction),
    real_key("SignificanceLevelLD", &S::SignificanceLevelLD, 0.05, kFraction),
    integer_key("PrintFlagHistogramLD", &S::PrintFlagHistogramLD, 0),
    integer_key("InitialCondEMLD", &S::InitialCondEMLD, 2),
    integer_key("ComputeDvalues", &S::ComputeDvalues, 0),
    integer_key("ComputeStandardDiversityIndices", &S::ComputeStandardDiversityIndices, 0),
    flag_key("ComputeAllAlleleFreqs", &S::ComputeAllAlleleFreqs, false, 0.0),
    integer_key("DistanceMethod", &S::DistanceMethod, 0),
    real_key("GammaAValue", &S::GammaAValue, 0.0, kGammaShape),
    integer_key("PrintHaplDistMat", &S::PrintHaplDistMat, 0, kAlways, Kind::Int),
    integer_key("ComputeTheta", &S::ComputeTheta, 0),
    {"PrintPopDistMat", Kind::Int, &S::PrintPopDistMat, nullptr, nullptr, nullptr, kAlways, true,
     0.0, &S::PrintHaplDistMat, 0.0, 0.0},
    integer_key("MismatchDistanceMethod", &S::MismatchDistanceMethod, 0),
    flag_key("MismatchDemogExp", &S::MismatchDemogExp, true, 0.0),
    flag_key("MismatchSpatialExp", &S::MismatchSpatialExp, true, 0.0),
    integer_key_no_default("MismatchSpatialExpNumParams", &S::MismatchSpatialExpNumParams, kAlways),
    real_key("MismatchGammaAValue", &S::MismatchGammaAValue, 0.0, kGammaShape),
    integer_key("NumBootExpDem", &S::NumBootExpDem, 100),
    integer_key("InitialConditionsEM", &S::InitialConditionsEM, 50),
    integer_key("MaximumNumOfIterationsEM", &S::MaximumNumOfIterationsEM, 1000),
    integer_key("RecessiveAllelesEM", &S::RecessiveAllelesEM, 0, kAlways, Kind::Int),
    integer_key("CompactHaplotypeDataBaseEM", &S::CompactHaplotypeDataBaseEM, 0),
    integer_key("NumBootstrapReplicatesEM", &S::NumBootstrapReplicatesEM, 0),
    integer_key("NumInitCondBootstrapEM", &S::NumInitCondBootstrapEM, 10),
    integer_key("ComputeAllSubHaplotypesEM", &S::ComputeAllSubHaplotypesEM, 0),
    integer_key("ComputeAllHaplotypesEM", &S::ComputeAllHaplotypesEM, 0),
    integer_key("ComputeAllAllelesEM", &S::ComputeAllAllelesEM, 0),
    real_key("EpsilonValue", &S::EpsilonValue, 0.0000001, kFraction),
    real_key("FrequencyThreshold", &S::FrequencyThreshold, 0.00001, kFraction),
    integer_key("ComputeConventionalFST", &S::ComputeConventionalFST, 0),
    integer_key("IncludeIndividualLevel", &S::IncludeIndividualLevel, 0),
    integer_key("HaplAMOVA", &S::HaplAMOVA, 0),
    integer_key("LocByLocAMOVA", &S::LocByLocAMOVA, 0),
    integer_key("PopSpecificFST", &S::PopSpecificFST, 0),
    integer_key("PopSpecificFIS", &S::PopSpecificFIS, 0),
    integer_key("ComputeDistanceMatrixAMOVA", &S::ComputeDistanceMatrixAMOVA, 1),
    integer_key("DistanceMethodAMOVA", &S::DistanceMethodAMOVA, 0),
    real_key("GammaAValueAMOVA", &S::GammaAValueAMOVA, 0.0, kGammaShape),
    integer_key("PrintDistanceMatrix", &S::PrintDistanceMatrix, 0),
    integer_key("TestSignificancePairewiseFST", &S::TestSignificancePairewiseFST, 0),
    integer_key("NumPermutationsFST", &S::NumPermutationsFST, 100),
    integer_key("Divergencetime", &S::Divergencetime, 0),
    integer_key("ComputePairwiseFST", &S::ComputePairwiseFST, 0),
    integer_key("ComputeDeltaMuSqr", &S::ComputeDeltaMuSqr, 0),
    real_key("FSTSignifLevel", &S::FSTSignifLevel, 0.05, kFraction),
    integer_key("TestSignificanceAMOVA", &S::TestSignificanceAMOVA, 0),
    integer_key("NumPermutationsAMOVA", &S::NumPermutationsAMOVA, 1000),
    integer_key("NumPermutPopDiff", &S::NumPermutPopDiff, 100000),
    integer_key("NumDememoPopDiff", &S::NumDememoPopDiff, 10000),
    real_key("PrecProbPopDiff", &S::PrecProbPopDiff, 0.0, kFraction),
    integer_key("PrintHistoPopDiff", &S::PrintHistoPopDiff, 1),
    real_key("SignLevelPopDiff", &S::SignLevelPopDiff, 0.05, kFraction),
    integer_key("DetectSelectedLoci", &S::DetectSelectedLoci, 0),
    integer_key("UseHierarchicalIslandModel", &S::UseHierarchicalIslandModel, 0),
    integer_key("NumberOfGroupsForFDist2", &S::NumberOfGroupsForFDist2, 10),
    integer_key("NumberOfDemesForFDist2", &S::NumberOfDemesForFDist2, 100),
    integer_key("NumberOfSimsForFDist2", &S::NumberOfSimsForFDist2, 20000),
    integer_key("UseSimFileForFDist2", &S::UseSimFileForFDist2, 0),
    text_key("SimFileNameForFDist2", &S::SimFileNameForFDist2),
    real_key("TargetHetLowBound", &S::TargetHetLowBound, 0.0, kFraction),
    real_key("TargetHetHighBound", &S::TargetHetHighBound, 1.0, kFraction),
    real_key("MinDafFreq", &S::MinDafFreq, 0.0, kFraction),
    integer_key("IterativeProcForFDist2", &S::IterativeProcForFDist2, 0),
    integer_key("EwensWattersonHomozygosityTest", &S::EwensWattersonHomozygosityTest, 0),
    integer_key("NumIterationsNeutralityTests", &S::NumIterationsNeutralityTests, 1000),
    integer_key("NumSimulFuTest", &S::NumSimulFuTest, 1000),
    integer_key("NumPermMantel", &S::NumPermMantel, 1000),
    integer_key("IsFontKnown", &S::IsFontKnown, 0),
    integer_key("NbFrontSegments", &S::NbFrontSegments, 0),
    real_key("SegmentLength", &S::SegmentLength, 0.0, kFinite),
    integer_key("NumOfGroups", &S::NumOfGroups, 1),
    integer_key("DiffusionMode", &S::DiffusionMode, 2),
    integer_key("NbFrontPerm", &S::NbFrontPerm, 0),
    integer_key("PrintFstVals", &S::PrintFstVals, 0),
    integer_key("PrintConcestryCoeff", &S::PrintConcestryCoeff, 0),
    integer_key("PrintSlatkinsDist", &S::PrintSlatkinsDist, 0),
    integer_key("PrintMissIntermatchs", &S::PrintMissIntermatchs, 0),
    integer_key("UnequalPopSizeDiv", &S::UnequalPopSizeDiv, 0),
    integer_key("PrintMinSpannNetworkPop", &S::PrintMinSpannNetworkPop, 0),
    integer_key("PrintMinSpannNetworkGlob", &S::PrintMinSpannNetworkGlob, 0),
    integer_key("KeepNullDistrib", &S::KeepNullDistrib, 0),
    // Keys 103-122.
    integer_key_no_default("EMEstimHaplFreqs", &S::ComputeAllHaplotypesEM, kWhenPresent),
    integer_key("EMEstimateInbreedingCoeff", &S::EMEstimateInbreedingCoeff, 0, kWhenPresent),
    real_key("EMInbreedingFixedVal", &S::EMInbreedingFixedVal, 0.0, kFinite, kWhenPresent),
    integer_key("EMUseZipper", &S::EMUseZipper, 0, kWhenPresent),
    integer_key("EMWinSize", &S::EMWinSize, 1, kWhenPresent),
    integer_key("EMLociRandOrder", &S::EMLociRandOrder, 0, kWhenPresent),
    integer_key("EMInbreedingEachLocus", &S::EMInbreedingEachLocus, 0, kWhenPresent),
    integer_key("EMCheckPhenRedundancy", &S::EMCheckPhenRedundancy, 0, kWhenPresent),
    integer_key("EMCompGamPhaseForAllInitConds", &S::EMCompGamPhaseForAllInitConds, 0,
                kWhenPresent),
    // Absent, the number of locus orders is 0 (the natural order alone),
    // never a value left by an earlier project.
    integer_key("EMNumZipRandOrders", &S::EMNumZipRandOrders, 0),
    integer_key("GibbsInferGamPhase", &S::GibbsInferGamPhase, 0, kWhenPresent),
    integer_key("GibbsBurnIn", &S::GibbsBurnIn, 100000, kWhenPresent),
    integer_key("GibbsSamplingInterval", &S::GibbsSamplingInterval, 500, kWhenPresent),
    integer_key("GibbsNumSamples", &S::GibbsNumSamples, 2000, kWhenPresent),
    real_key("GibbsAlphaInitValue", &S::GibbsAlphaInitValue, 0.01, kFinite, kWhenPresent),
    real_key("GibbsEpsilonValue", &S::GibbsEpsilonValue, 0.01, kFinite, kWhenPresent),
    real_key("GibbsGamma", &S::GibbsGamma, 0.0, kFinite, kWhenPresent),
    integer_key("GibbsHetSiteInfluenceZone", &S::GibbsHetSiteInfluenceZone, 5, kWhenPresent),
    real_key("GibbsPercentageOfRecSteps", &S::GibbsPercentageOfRecSteps, 0.0, kFinite,
             kWhenPresent),
    integer_key("GibbsOutputGamPhase", &S::GibbsOutputGamPhase, 0, kWhenPresent),
};

static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 122, "the settings file has 122 keys");

// Stores a value text into the key's member, converted as its kind says.
void assign_value(settings& s, const KeyEntry& k, const my_string& text) {
    switch (k.kind) {
    case Kind::Long:
        s.*k.int_member = my_atol(text.c_str());
        break;
    case Kind::Int:
        s.*k.int_member = my_atoi(text.c_str());
        break;
    case Kind::Real:
        s.*k.real_member = my_atof(text.c_str());
        break;
    case Kind::Flag:
        s.*k.flag_member = my_atol(text.c_str()) != 0 ? 1 : 0;
        break;
    case Kind::Text:
        s.*k.text_member = text;
        break;
    }
}

void assign_default(settings& s, const KeyEntry& k);

// A real key found in the file takes its value when that is a finite number
// within the key's range (an exponent beyond the range of a double reads as
// an infinity); any other value is refused with a WARNING that names the key,
// the value and the file, and the key takes its default, so that no analysis
// sizes its work by a value it cannot hold.
void assign_found_real(settings& s, const KeyEntry& k, const my_string& text,
                       const my_string& file) {
    const double value = my_atof(text.c_str());
    if (std::isfinite(value) && value >= k.lowest && value <= k.highest) {
        s.*k.real_member = value;
        return;
    }
    assign_default(s, k);
    std::ostringstream detail;
    detail << k.key << "=" << text.c_str() << " in \"" << file.c_str()
           << "\" is not a finite number";
    if (k.lowest > -std::numeric_limits<double>::max()) {
        detail << " from " << k.lowest << " to " << k.highest;
    }
    detail << ": the default " << k.default_value << " is used";
    E.report(WARNING, kReadPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
             my_string(detail.str().c_str()));
}

void assign_default(settings& s, const KeyEntry& k) {
    switch (k.kind) {
    case Kind::Long:
    case Kind::Int:
        s.*k.int_member = static_cast<int>(k.default_value);
        break;
    case Kind::Real:
        s.*k.real_member = k.default_value;
        break;
    case Kind::Flag:
        s.*k.flag_member = static_cast<char>(k.default_value);
        break;
    case Kind::Text:
        s.*k.text_member = "";
        break;
    }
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
        if (k.has_default) {
            assign_default(*this, k);
        }
    }
    // Fewer replicates for the likelihood-ratio test of unphased genotypes.
    MarkovChainStepsLD = genotypic_data != 0 && gametic_phase == 0 ? 1000 : 100000;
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
    // The file is read once; every key is then looked up in its lines.
    bool read_failed = false;
    const std::vector<std::string> lines = read_settings_lines(file.c_str(), &read_failed);
    my_string value;
    for (const KeyEntry& k : kKeys) {
        const int size = k.kind == Kind::Text ? MAX_FILE_NAME : SETTINGS_VALUE_LIMIT;
        const int found = find_settings_value(lines, k.key, value, size);
        if (found == 0 && !k.always_assigned) {
            continue;
        }
        if (found != 0 && k.kind == Kind::Real) {
            assign_found_real(*this, k, value, file);
        } else {
            assign_value(*this, k, value);
        }
        if (found != 0 && k.also_member != nullptr) {
            this->*k.also_member = this->*k.int_member;
        }
    }
    haplotype_estimation =
        ComputeAllAllelesEM != 0 || ComputeAllHaplotypesEM != 0 || GibbsInferGamPhase != 0 ? 1 : 0;
    return read_failed ? 0 : 1;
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
    if (global_work_to_do > 0.0) {
        double percent = std::trunc(100.0 * global_work_done / global_work_to_do);
        if (!(percent <= 100.0)) {
            percent = 100.0;
        }
        if (percent < -2147483647.0) {
            percent = -2147483647.0;
        }
        line += std::to_string(static_cast<int>(percent));
        line += "% : ";
    }
    line += message.c_str();
    if (old_message == line.c_str()) {
        return;
    }
    std::cout << line << "\n";
    old_message = line.c_str();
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
