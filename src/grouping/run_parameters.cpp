#include "grouping/run_parameters.h"

#include <sstream>

namespace grouping {

void RunParameters::deriveFileNames() {
    geo_file_name = FILE_NAME + ".geo";
    project_file_name = FILE_NAME + ".vxp";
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
    toLogAndConsole(io, END_RULE);
    toLogAndConsole(io, refusal.str().c_str());
    return 0;
}

} // namespace grouping
