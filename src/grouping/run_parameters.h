// The run parameters of the grouping driver: fourteen values named after the
// keys that set them in a batch settings file, with the two file names
// derived from FILE_NAME. They are set once, from the console prompts or the
// batch file, before the geographic file is read, and are read by every later
// step of the run. Plain values; the driver's run owns the one instance.
#pragma once

#include "grouping/driver_logs.h"
#include "grouping/driver_string.h"

namespace grouping {

// The driver's own numbering of the data types (not the engine's codes).
enum DriverDataType : int {
    DATATYPE_DNA = 0,
    DATATYPE_FREQ = 1,
    DATATYPE_MICROSAT = 2,
    DATATYPE_RFLP = 3,
    DATATYPE_STANDARD = 4
};

inline constexpr int DEFAULT_SA_NUM_STEPS = 10000;
inline constexpr float DEFAULT_SA_EXP_FACTOR = 0.915811421f;

struct RunParameters {
    my_string FILE_NAME; // stem of the project (".vxp") and geographic (".geo") files
    int DATATYPE = DATATYPE_DNA;
    int DISTMETAMOVA = 0; // molecular distance of the engine's AMOVA
    float GAMMAVALUE = 0.0f;
    float MISSING_LEVEL = 0.05f;
    float TRANSITION_WEIGHT = 1.0f;
    float TRANSVERSION_WEIGHT = 1.0f;
    float DELETION_WEIGHT = 1.0f;
    int NUM_GROUPS = 0;     // K, the number of groups to find
    int NUM_INIT_CONDS = 0; // independent annealing processes
    int NO_GEO_STRUCTURE = 0;
    int SA_NUM_STEPS = DEFAULT_SA_NUM_STEPS;
    float SA_EXP_FACTOR = DEFAULT_SA_EXP_FACTOR;
    int SIMULATIONS = 0; // nonzero: no final runs or files, no final wait

    my_string geo_file_name;     // FILE_NAME + ".geo", once derived
    my_string project_file_name; // FILE_NAME + ".vxp", once derived

    void deriveFileNames();
};

// Where the parameters came from: a batch file offers the DNA, microsatellite
// and RFLP data types, the console prompts also FREQ and STANDARD.
enum class ParameterSource { BatchFile, ConsolePrompts };

// The limits of the values that have a range of their own (both ends belong
// to it, except 0 for the exponent). NaN and infinities lie in no range.
inline constexpr float MAX_GAMMA_VALUE = 100.0f;
inline constexpr float MAX_DISTANCE_WEIGHT = 1000.0f;
inline constexpr float MAX_SA_EXP_FACTOR = 10.0f;
// The molecular distances a run accepts, 0 to this value: for DNA the seven
// that the prompts list and 7, which the engine takes as pairwise
// differences.
inline constexpr int LAST_DNA_DISTANCE = 7;
inline constexpr int LAST_OTHER_DISTANCE = 1;

// The refusal of the first parameter the run cannot use, or an empty string
// when every one is usable. In this order: the file name (empty, or naming
// the work project or a final project file of the driver, which the run
// would overwrite), the data type, the molecular distance (0 to 7 for DNA,
// 0 or 1 for MICROSAT and RFLP, 0 for FREQ and STANDARD), K equal to 0,
// fewer than one annealing process, then the values outside their ranges: GAMMAVALUE,
// MISSING_LEVEL, the three weights, SA_EXP_FACTOR, then NO_GEO_STRUCTURE and SIMULATIONS.
my_string parameterRefusal(const RunParameters& params, ParameterSource source);

// The search needs 2 <= K <= P - 1 groups for P populations and at least one
// annealing step. Otherwise the refusal goes to the long log and the console
// after the rule line, and the result is 0; 1 when the limits hold.
[[nodiscard]] int checkSearchLimits(const RunParameters& params, int populations,
                                    DriverStreams& io);

} // namespace grouping
