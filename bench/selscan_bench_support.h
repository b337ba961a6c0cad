// Shared by the benchmarks of the scan for loci under selection: a project of
// 4 samples of 40 gene copies (20 diploid individuals of known phase, or 40
// haploid copies) typed at one microsatellite locus, in one group, read from
// its text in a folder of its own and prepared as a run prepares it; and the
// switch of that project to the scan's simulations, given back when the
// switch ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "datamodel/hapdef.h"
#include "foundation/errors.h"
#include "project/project.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace selscan_bench {

constexpr int kSamples = 4;
constexpr int kIndividuals = 20; // 40 gene copies per sample
constexpr int kDemes = 100;
constexpr double kTargetFst = 0.1;
constexpr double kThetaPerDeme = 0.05;

// The project text: repeat numbers drawn around 20 with a fixed seed; diploid
// individuals (two lines each) or, for haploid data, 40 gene copies of count 1.
inline std::string project_text(bool diploid) {
    std::mt19937 gen(20261213);
    std::uniform_int_distribution<int> repeats(16, 24);
    std::string text =
        "[Profile]\nTitle=\"selection scan bench\"\nNbSamples=" + std::to_string(kSamples) +
        "\nDataType=MICROSAT\nGenotypicData=" + (diploid ? "1" : "0") +
        "\nGameticPhase=1\nLocusSeparator=WHITESPACE\nMissingData='?'\n"
        "[Data]\n[[Samples]]\n";
    std::string group = "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\n";
    const int lines = diploid ? kIndividuals : 2 * kIndividuals;
    for (int s = 0; s < kSamples; ++s) {
        const std::string name = "pop" + std::to_string(s);
        text += "SampleName=\"" + name + "\"\nSampleSize=" + std::to_string(lines) +
                "\nSampleData= {\n";
        for (int i = 0; i < lines; ++i) {
            text +=
                name + "_" + std::to_string(i) + " 1 " + std::to_string(2 * repeats(gen)) + "\n";
            if (diploid) {
                text += "    " + std::to_string(2 * repeats(gen)) + "\n";
            }
        }
        text += "}\n";
        group += "\"" + name + "\"\n";
    }
    return text + group + "}\n";
}

// The project in a fresh temporary folder, removed at the end.
struct ScanProject {
    explicit ScanProject(bool diploid) {
        dir = std::filesystem::temp_directory_path() /
              ("varnex_selscan_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "bench.vxp").string();
        std::ofstream(file) << project_text(diploid);
        silentVarnex = 1;
        settings::set_input_file(my_string(file.c_str()));
        if (project.newOpen(my_string(file.c_str())) == 0) {
            throw std::runtime_error("the bench project cannot be read");
        }
        settings& s = project.run_settings;
        s.set_result_file((dir / "bench.htm").string().c_str());
        s.set_js_file((dir / "bench.js").string().c_str());
        doc.open(dir / "bench.htm", std::ios::out | std::ios::trunc);
        s.set_ofs(&doc);
        s.XMLOutput = 0;
        s.TaskNumber = 0;
        if (project.make_run_possible() == 0) {
            throw std::runtime_error("the bench project cannot be prepared");
        }
    }
    ScanProject(const ScanProject&) = delete;
    ScanProject& operator=(const ScanProject&) = delete;
    ~ScanProject() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
    Project project;
    std::fstream doc;
};

// The project switched to the scan's simulations as the scan switches it:
// output discarded, the observed haplotype definitions aside, an empty
// simulated collection and a copy of the structure current. The destructor
// gives the observed ones back.
class SimulationSwitch {
  public:
    explicit SimulationSwitch(Project& p)
        : project_(p), observed_(p.samples), grouping_(p.structure),
          simulated_grouping_(*p.structure), doc_(p.run_settings.ofs()) {
        p.run_settings.set_ofs(&discard_);
        E.set_result_file(&discard_);
        htmlOutput = false;
        p.run_settings.selection_scan_running = true;
        definitions_ = p.haplo_list.release();
        p.useSelscanSimulatedData(*observed_, simulated_, simulated_grouping_);
    }
    SimulationSwitch(const SimulationSwitch&) = delete;
    SimulationSwitch& operator=(const SimulationSwitch&) = delete;
    ~SimulationSwitch() {
        simulated_.clean();
        project_.samples = observed_;
        project_.structure = grouping_;
        project_.run_settings.current_samples = observed_;
        project_.run_settings.set_ofs(doc_);
        project_.run_settings.selection_scan_running = false;
        E.set_result_file(nullptr);
        htmlOutput = true;
        project_.haplo_list.flush();
        for (HaploDef* d : definitions_) {
            project_.haplo_list.add(d);
        }
    }

    Samples* observed() const { return observed_; }
    Structure* grouping() const { return grouping_; }
    Samples& simulated() { return simulated_; }
    Structure& simulated_grouping() { return simulated_grouping_; }
    std::fstream& discard() { return discard_; }

  private:
    Project& project_;
    Samples* observed_;   // not owned: the project's
    Structure* grouping_; // not owned: the project's
    Samples simulated_;
    Structure simulated_grouping_;
    std::fstream* doc_; // not owned
    std::fstream discard_{std::string(), std::ios::in | std::ios::out};
    std::vector<HaploDef*> definitions_; // the observed definitions, handed back
};

} // namespace selscan_bench
