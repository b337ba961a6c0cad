// The engine settings file "vxl_run.vxs" as the grouping driver writes it
// before every engine run: a fixed header, the task block, then twelve
// sections of key blocks, each key explained by comment lines, 623 lines and
// 111 keys in all. The engine takes each key from the first line that holds
// the key and an "=" followed by a value within the line's first 100
// characters, so no comment line may offer a value for a key ahead of that
// key's own line. The first and the final runs differ only in whether the
// engine tests its analysis of molecular variance by permutations.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

inline constexpr const char* ENGINE_SETTINGS_NAME = "vxl_run.vxs";
inline constexpr int ENGINE_SETTINGS_LINES = 623;
inline constexpr int ENGINE_SETTINGS_KEYS = 111;

// Creates "vxl_run.vxs" anew, whole, and enters it in the register of work
// files; final flag 0 for the first run, 1 for the final runs. False when
// the file could not be written, after saying so on the long log and the
// console; the name is then left without a file of this run.
[[nodiscard]] bool writeEngineSettingsFile(TFrontier& frontier, int final_flag);

} // namespace grouping
