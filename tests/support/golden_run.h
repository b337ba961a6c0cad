// Whole engine runs for golden-file tests: a project and a settings file are
// copied into a fresh folder, an engine program runs them as a user would
// ("<program> <project> <settings>"), and the result document and the log
// are compared with expected excerpts after times, dates and timings have
// been replaced by fixed words. One table row per run (tests/driver/
// golden_runs_test.cpp); the inputs live in tests/data/golden/ or examples/.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/tempdir.h"

struct GoldenRun {
    const char* name;     // says which row failed
    const char* project;  // project file, relative to the source tree
    const char* settings; // settings file, relative to the source tree
    int exit_status;      // what the engine program returns
    // Lines (or parts of lines) that the log "Varnex_log.txt" of the project
    // must hold, in this order; other lines may stand between them.
    std::vector<std::string> log;
    // The same for the result document; `document` is its path relative to
    // the project's folder (empty: the run writes none to check).
    const char* document = "";
    std::vector<std::string> document_lines = {};
    const char* program = "varncore35_final";
    // Further files copied into the run's folder beside the project (such as
    // "glbstreams.txt"), relative to the source tree.
    std::vector<const char*> inputs = {};
};

// The text with the run's clock readings replaced: times of day by "hh:mm:ss",
// dates by "dd/mm/yy", run identifiers (date and time joined by underscores)
// by "RUN_ID", elapsed milliseconds by "N ms" and the clock-drawn random seed
// by "SEED".
inline std::string strip_times(const std::string& text) {
    static const std::regex run_id(R"(\d\d_\d\d_\d\d(\d\d)?at\d\d_\d\d_\d\d)");
    static const std::regex time_of_day(R"(\b\d\d:\d\d:\d\d\b)");
    static const std::regex date(R"(\b\d\d/\d\d/\d\d(\d\d)?\b)");
    static const std::regex elapsed(R"(\(\d+ ms\))");
    static const std::regex seed(R"((initialized with lidum=)-?\d+)");
    std::string s = std::regex_replace(text, run_id, "RUN_ID");
    s = std::regex_replace(s, time_of_day, "hh:mm:ss");
    s = std::regex_replace(s, date, "dd/mm/yy");
    s = std::regex_replace(s, elapsed, "(N ms)");
    return std::regex_replace(s, seed, "$1SEED");
}

// Empty when every excerpt is found in the lines, in order (an excerpt
// matches a line that contains it); else the first excerpt not found.
inline std::string missing_excerpt(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& excerpts) {
    size_t at = 0;
    for (const std::string& e : excerpts) {
        while (at < lines.size() && lines[at].find(e) == std::string::npos) {
            ++at;
        }
        if (at == lines.size()) {
            return e;
        }
        ++at;
    }
    return "";
}

struct GoldenResult {
    int status = -1;
    std::vector<std::string> log;      // without times
    std::vector<std::string> document; // without times
};

// Runs one row in `dir`: the project and settings are copied there under
// their own names and the program runs in that folder.
inline GoldenResult run_golden(const TempDir& dir, const GoldenRun& row) {
    namespace fs = std::filesystem;
    const fs::path source(VARNEX_SOURCE_DIR);
    const fs::path project = source / row.project;
    const fs::path settings = source / row.settings;
    fs::copy_file(project, dir.path() / project.filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(settings, dir.path() / settings.filename(), fs::copy_options::overwrite_existing);
    for (const char* input : row.inputs) {
        const fs::path file = source / input;
        fs::copy_file(file, dir.path() / file.filename(), fs::copy_options::overwrite_existing);
    }
    const std::string command = "cd '" + dir.path().string() + "' && '" +
                                std::string(VARNEX_BINARY_DIR) + "/" + row.program + "' '" +
                                project.filename().string() + "' '" + settings.filename().string() +
                                "' run_silent > /dev/null 2>&1";
    const int raw = std::system(command.c_str());
    GoldenResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string stem = project.stem().string();
    r.log = split_lines(strip_times(read_file(dir.file(stem + ".res/Varnex_log.txt"))));
    if (row.document[0] != '\0') {
        r.document = split_lines(strip_times(read_file(dir.file(row.document))));
    }
    return r;
}
