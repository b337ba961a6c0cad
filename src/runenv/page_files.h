// The page files of the result browser: the tree-menu and browser-detection
// scripts and the XML style sheet that the result pages of a run load from
// the engine directory. The build puts them beside the engine programs; a run
// whose engine directory lacks them copies them there from the program's
// folder. Owns nothing.
#pragma once

#include <string>
#include <vector>

// The page files that the pages refer to, by name (the build also puts the
// style sheet "ftie4style.css" beside the programs, which no page loads).
inline constexpr const char* PAGE_FILES[] = {"ftiens4.js", "ua.js", "VarnexStyleSheet.xsl"};

// Copies each page file that `engine_dir` lacks from `program_dir` into it
// (written whole under a temporary name first; a link under the name is
// replaced, never followed). Both folders end with a separator or are empty
// (the working directory). Returns the names of the page files that the
// engine directory still lacks.
std::vector<std::string> provide_page_files(const std::string& engine_dir,
                                            const std::string& program_dir);
