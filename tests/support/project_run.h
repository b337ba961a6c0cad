// Test support: a project read from its text in a fresh folder, with what a
// run gives its analyses: a result document, a tree-menu data file and a run
// identifier in the run's settings, and a captured log (which a test may
// restart to look at the reports of one step only). Settings that the
// analyses between samples read start switched off; a test sets the ones it
// needs. The data are prepared for the analyses as a run prepares them
// (Project::make_run_possible) when the test calls prepare().
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "project/project.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/tempdir.h"

struct ProjectRun {
    explicit ProjectRun(const std::string& text) {
        write_file(dir.file("proj.vxp"), text);
        readable = project.newOpen(my_string(dir.file("proj.vxp").c_str()));
        settings& s = project.run_settings;
        s.set_run_id("12/12/26at05:00:00");
        s.set_result_file(dir.file("proj.htm").c_str());
        s.set_js_file(dir.file("proj.js").c_str());
        doc.open(dir.file("proj.htm"), std::ios::out | std::ios::trunc);
        s.set_ofs(&doc);
        s.TaskNumber = 0;
        s.XMLOutput = 0;
        s.ComputeDistanceMatrixAMOVA = 0;
        s.ComputeConventionalFST = 0;
        s.HaplAMOVA = 0;
        s.LocByLocAMOVA = 0;
        s.ComputePairwiseFST = 0;
        s.UnequalPopSizeDiv = 0;
        s.PrintMissIntermatchs = 0;
        s.PrintDistanceMatrix = 0;
        s.PrintMinSpannNetworkGlob = 0;
        s.EliminateRedondHaplodefs = 0;
        s.InferHaplotypeDefinitionFromDistanceMatrix = 0;
        s.DistanceMethodAMOVA = 0;
        s.GammaAValueAMOVA = 0.0;
        s.AllowedLevelOfMissingData = 0.05;
        s.MarkovChainDememorisationStepsLD = 5000;
        s.MarkovChainDememorisationStepsHW = 5000;
    }
    ProjectRun(const ProjectRun&) = delete;
    ProjectRun& operator=(const ProjectRun&) = delete;

    settings& run() { return project.run_settings; }
    int prepare() { return project.make_run_possible(); }
    std::string document() {
        doc.flush();
        return read_file(dir.file("proj.htm"));
    }
    std::string script() const { return read_file(dir.file("proj.js")); }
    // The log from here on: a fresh log file, with the report counters reset.
    CapturedLog& restart_log() {
        log_.reset();
        log_ = std::make_unique<CapturedLog>();
        return *log_;
    }
    CapturedLog& log() { return *log_; }

    std::unique_ptr<CapturedLog> log_ = std::make_unique<CapturedLog>();
    TempDir dir;
    Project project;
    std::fstream doc;
    int readable = 0;
};

// A project text: the profile lines of `profile` (data type and the like,
// each ending with a line end), the sections that stand before the samples
// (`before`: a distance matrix), then the samples and any further sections.
inline std::string project_text(const std::string& profile, int nb_samples, const std::string& data,
                                const std::string& before = "") {
    return "[Profile]\nTitle=\"genstruct\"\nNbSamples=" + std::to_string(nb_samples) + "\n" +
           profile + "MissingData='?'\n[Data]\n" + before + "[[Samples]]\n" + data;
}

// One sample block of the samples section.
inline std::string sample_block(const std::string& name, const std::string& size,
                                const std::string& data) {
    return "SampleName=\"" + name + "\"\nSampleSize=" + size + "\nSampleData= {\n" + data + "\n}\n";
}
