// Test support for the grouping driver: a scratch working folder that the
// test enters and leaves again (the driver's files all lie in the working
// directory), in-memory logs and console for the driver's streams, an
// analysis object over a population set of the test's choosing, and a folder
// of stand-in engine programs.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "grouping/driver_logs.h"
#include "grouping/frontier.h"
#include "grouping/work_files.h"
#include "support/tempdir.h"

// A folder holding the stand-in engine under the three engine program names
// (or none of them).
class FakeEngines {
  public:
    explicit FakeEngines(const std::string& sub = "engines", bool with_programs = true)
        : folder_(dir_.path() / sub) {
        std::filesystem::create_directories(folder_);
        for (const char* name :
             {"varncore35_first", "varncore35_final", "varncore35_final_nogeo"}) {
            if (with_programs) {
                std::filesystem::copy_file(GROUPING_FAKE_ENGINE, folder_ / name);
            }
        }
    }
    std::string folder() const { return folder_.string(); }
    std::string program(const char* name) const { return (folder_ / name).string(); }

  private:
    TempDir dir_;
    std::filesystem::path folder_;
};

// A copy of the driver program beside the stand-in engines, so that the
// program runs them (it takes the engine programs from its own folder).
class DriverBesideFakeEngines {
  public:
    DriverBesideFakeEngines() {
        std::filesystem::copy_file(GROUPING_PROGRAM, engines.folder() + "/tarsel2_console");
    }
    std::string program() const { return engines.program("tarsel2_console"); }

    FakeEngines engines;
};

// Enters a fresh folder for the life of the object.
class ScratchFolder {
  public:
    ScratchFolder() : home_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { std::filesystem::current_path(home_); }

    const TempDir& dir() const { return dir_; }
    // Writes a file of the folder.
    void write(const std::string& name, const std::string& text) const {
        write_file(dir_.file(name), text);
    }
    // Writes a file of the folder as an earlier run of the driver or the
    // engine leaves it: entered in the register of work files.
    void writeRunFile(const std::string& name, const std::string& text) const {
        write(name, text);
        grouping::noteWorkFile(name);
    }
    std::string read(const std::string& name) const { return read_file(dir_.file(name)); }
    bool has(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }

  private:
    TempDir dir_;
    std::filesystem::path home_;
};

// The driver's logs and console kept in memory; `answers` is the console input.
struct MemoryStreams {
    explicit MemoryStreams(const std::string& answers = "") : in(answers) {}
    std::ostringstream long_log;
    std::ostringstream short_log;
    std::ostringstream console;
    std::istringstream in;
    grouping::DriverStreams io{long_log, short_log, console, in};
};

// An analysis object over populations named as given (the names with their
// double quotes, as the geographic file gives them), for K groups, with its
// logs and console in memory.
struct FrontierFixture {
    explicit FrontierFixture(const std::vector<std::string>& names, int groups = 2) {
        for (size_t i = 0; i < names.size(); ++i) {
            populations.add(
                new grouping::TPopulation(names[i].c_str(), 0.0, 0.0, static_cast<int>(i)));
        }
        params.NUM_GROUPS = groups;
    }
    // Puts population i in group g (no group list is involved).
    void group(int i, int g) { populations[i].set_group(nullptr, g); }
    void groups(const std::vector<int>& g) {
        for (size_t i = 0; i < g.size(); ++i) {
            group(static_cast<int>(i), g[i]);
        }
    }

    grouping::Sample populations;
    grouping::RunParameters params;
    MemoryStreams streams;
    grouping::TFrontier frontier{populations, params, streams.io};
};
