#include "grouping/run_parameters.h"

#include <charconv>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "grouping/engine_exchange.h"

namespace grouping {

namespace {

namespace fs = std::filesystem;

// Whether two names reach one file: the same file found by both (links
// followed), or, when one of them does not exist, the same path once both
// are made absolute and their existing folders resolved.
bool sameFile(const std::string& a, const char* b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) {
        return true;
    }
    std::error_code ea;
    std::error_code eb;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && pa == pb;
}

// The files that the driver writes under its own names and that an input
// project must never be: the run would copy onto it, append to it or
// overwrite it, and remove it at its end.
constexpr const char* DRIVER_PROJECT_FILES[] = {WORK_PROJECT_NAME, FINAL_PROJECT_GEO,
                                                FINAL_PROJECT_NOGEO};

const char* driverFileNamed(const my_string& file_name) {
    const std::string project = std::string(file_name.c_str()) + ".vxp";
    for (const char* own : DRIVER_PROJECT_FILES) {
        if (sameFile(project, own)) {
            return own;
        }
    }
    return nullptr;
}

bool dataTypeOffered(int type, ParameterSource source) {
    if (type == DATATYPE_DNA || type == DATATYPE_MICROSAT || type == DATATYPE_RFLP) {
        return true;
    }
    return source == ParameterSource::ConsolePrompts &&
           (type == DATATYPE_FREQ || type == DATATYPE_STANDARD);
}

// The last molecular distance of the data type (FREQ and STANDARD get no
// distance prompt and keep distance 0).
int lastDistanceOf(int type) {
    if (type == DATATYPE_DNA) {
        return LAST_DNA_DISTANCE;
    }
    if (type == DATATYPE_MICROSAT || type == DATATYPE_RFLP) {
        return LAST_OTHER_DISTANCE;
    }
    return 0;
}

// One real parameter and its range: from `low` (included unless
// `low_open`) to `high` (included).
struct RealRange {
    const char* key;
    float RunParameters::*value;
    float low;
    bool low_open;
    float high;
};

const RealRange REAL_RANGES[] = {
    {"GAMMAVALUE", &RunParameters::GAMMAVALUE, 0.0f, false, MAX_GAMMA_VALUE},
    {"MISSING_LEVEL", &RunParameters::MISSING_LEVEL, 0.0f, false, 1.0f},
    {"TRANSITION_WEIGHT", &RunParameters::TRANSITION_WEIGHT, 0.0f, false, MAX_DISTANCE_WEIGHT},
    {"TRANSVERSION_WEIGHT", &RunParameters::TRANSVERSION_WEIGHT, 0.0f, false, MAX_DISTANCE_WEIGHT},
    {"DELETION_WEIGHT", &RunParameters::DELETION_WEIGHT, 0.0f, false, MAX_DISTANCE_WEIGHT},
    {"SA_EXP_FACTOR", &RunParameters::SA_EXP_FACTOR, 0.0f, true, MAX_SA_EXP_FACTOR},
};

bool within(float v, const RealRange& r) {
    // Written so that NaN fails every comparison and an infinity the upper one.
    return (r.low_open ? v > r.low : v >= r.low) && v <= r.high;
}

// The two integer switches, each 0 or 1.
struct Switch {
    const char* key;
    int RunParameters::*value;
};

const Switch SWITCHES[] = {
    {"NO_GEO_STRUCTURE", &RunParameters::NO_GEO_STRUCTURE},
    {"SIMULATIONS", &RunParameters::SIMULATIONS},
};

my_string outOfRange(const char* key, const std::string& value, const std::string& range) {
    return my_string("Invalid value for ") + key + " : " + value.c_str() + " (" + range.c_str() +
           ") !";
}

// The shortest text that reads back as the value: a refused 1.0000001 is
// never shown as 1, inside its range.
std::string text(float v) {
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, v);
    return std::string(digits, end.ptr);
}

my_string rangeRefusal(const RunParameters& p) {
    for (const RealRange& r : REAL_RANGES) {
        const float v = p.*r.value;
        if (!within(v, r)) {
            return outOfRange(r.key, text(v),
                              std::string(r.low_open ? "above " : "from ") + text(r.low) +
                                  (r.low_open ? " up to " : " to ") + text(r.high));
        }
    }
    for (const Switch& s : SWITCHES) {
        const int v = p.*s.value;
        if (v != 0 && v != 1) {
            return outOfRange(s.key, std::to_string(v), "0 or 1");
        }
    }
    return my_string();
}

} // namespace

void RunParameters::deriveFileNames() {
    geo_file_name = FILE_NAME + ".geo";
    project_file_name = FILE_NAME + ".vxp";
}

my_string parameterRefusal(const RunParameters& p, ParameterSource source) {
    if (p.FILE_NAME.length() == 0) {
        return "Invalid file name !";
    }
    if (const char* own = driverFileNamed(p.FILE_NAME)) {
        return my_string("Invalid file name ! TARSEL2 writes its own file ") + own +
               ": the input project " + p.FILE_NAME.c_str() + ".vxp must have another name";
    }
    if (!dataTypeOffered(p.DATATYPE, source)) {
        return "Invalid choice of data type !";
    }
    if (p.DISTMETAMOVA < 0 || p.DISTMETAMOVA > lastDistanceOf(p.DATATYPE)) {
        return "Invalid choice of molecular distance !";
    }
    if (p.NUM_GROUPS == 0) {
        return "Invalid number of groups !";
    }
    if (p.NUM_INIT_CONDS < 1) {
        return "Invalid number of initial conditions to test !";
    }
    return rangeRefusal(p);
}

int checkSearchLimits(const RunParameters& params, int populations, DriverStreams& io) {
    std::ostringstream refusal;
    if (params.NUM_GROUPS < 2 || params.NUM_GROUPS > populations - 1) {
        refusal << "Invalid number of groups : " << params.NUM_GROUPS << " for " << populations
                << " populations !";
    } else if (params.SA_NUM_STEPS < 1) {
        refusal << "Invalid number of steps in each process : " << params.SA_NUM_STEPS << " !";
    } else {
        return 1;
    }
    refusalToLogAndConsole(io, refusal.str().c_str());
    return 0;
}

} // namespace grouping
