#include "grouping/engine_exchange.h"

#include <filesystem>
#include <system_error>

namespace grouping {

bool copyInputProject(TFrontier& frontier) {
    const my_string& source = frontier.parameters().project_file_name;
    std::error_code ec;
    std::filesystem::copy_file(source.c_str(), WORK_PROJECT_NAME,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) {
        return true;
    }
    // A stale copy of an earlier run must not be checked or analysed instead.
    std::filesystem::remove(WORK_PROJECT_NAME, ec);
    toLogAndConsole(frontier.streams(), my_string("Unable to copy the project file ") +
                                            source.c_str() + " to " + WORK_PROJECT_NAME + " !");
    return false;
}

} // namespace grouping
