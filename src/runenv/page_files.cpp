/*
 * Fills the gaps in the engine directory: regular files already there are kept unchanged, and
 * names that cannot be copied are returned.
 */
#include "runenv/page_files.h"

#include <filesystem>
#include <system_error>

#include "foundation/public.h"

std::vector<std::string> provide_page_files(const std::string& engine_dir,
                                            const std::string& program_dir) {
    std::vector<std::string> missing;
    for (const char* name : PAGE_FILES) {
        const std::string target = engine_dir + name;
        std::error_code ec;
        // A failed check counts as lacking.
        if (std::filesystem::is_regular_file(target, ec)) {
            continue;
        }
        std::string bytes;
        const std::string source = program_dir + name;
        // The target is replaced only after its source was read.
        if (MY_ReadFile(source.c_str(), bytes) == 0 || MY_ReplaceFile(target.c_str(), bytes) == 0) {
            missing.emplace_back(name);
        }
    }
    return missing;
}
