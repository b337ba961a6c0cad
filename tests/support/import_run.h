// Runs one reader of the translator on an input text written to a temporary
// folder and gives back its result and the temporary project it wrote.
#pragma once

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "translate/imp_exp.h"

struct ImportRun {
    int result = -1;
    std::string text;
    std::vector<std::string> refusals; // the reasons the reader gave for the log
    std::vector<std::string> lines() const { return split_lines(text); }
};

inline ImportRun run_reader(const TempDir& dir, int format, const std::string& input,
                            int (imp_exp::*reader)(),
                            const std::function<void(imp_exp&)>& setup = {}) {
    const std::string path = dir.file("input.txt");
    write_file(path, input);
    imp_exp translator;
    if (setup) {
        setup(translator);
    }
    std::ostringstream project;
    translator.set_import_files(format, path.c_str(), dir.file("dum_vxl.vxp").c_str(), &project);
    ImportRun run;
    run.result = (translator.*reader)();
    run.text = project.str();
    run.refusals = translator.refusals();
    return run;
}

// The lines that follow the first line holding the marker, blanks at the
// start of each line cut (the label field of a data line is right-aligned).
inline std::vector<std::string> lines_after(const std::string& text, const std::string& marker) {
    std::vector<std::string> after;
    bool seen = false;
    for (const std::string& line : split_lines(text)) {
        if (seen) {
            after.push_back(line.substr(std::min(line.find_first_not_of(" \t"), line.size())));
        } else if (line.find(marker) != std::string::npos) {
            seen = true;
        }
    }
    return after;
}
