// Speed and memory of reading a project of many named individuals, as a run
// reads it and as the export half of a translation reads its temporary
// project, with 10^4, 10^5 and 10^6 individuals:
//  - BM_run_reads_named_gene_copies: haplotypic data of 10 loci in three
//    samples, each gene copy on its own line under its own name, as a
//    GENEPOP file read back into a project writes them ("h1_1 1 2 2 ...");
//    the project reader of a run (Project::newOpen) and the preparation of
//    a run of the standard diversity indices (Project::make_run_possible);
//  - BM_run_reads_individuals: diploid individuals of unknown phase at 10
//    loci of 8 alleles drawn at random, in three samples, read and prepared
//    the same way (the preparation turns every gene copy into a gamete);
//  - BM_translation_reads_named_gene_copies: the haplotypic project read in
//    the keyword form (Project::open) and checked (Samples::verify_gene_copies),
//    as a translation reads its temporary project before it writes it out.
// Each name is looked up once in the haplotype list and each gamete's
// alleles once among the gametes met, so the time per individual stays flat
// from 10^4 to 10^6 individuals ("s_per_million_individuals"); "peak_heap_MB" is the
// most heap held while reading and preparing. The file is written once per
// row into a temporary folder, outside the timing; the project is freed
// outside it too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "heap_accounting.h"
#include "project/project.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLoci = 10;
constexpr int kSamples = 3;

// Writes the project file of `individuals` individuals: named haplotypic
// gene copies, or diploid individuals of unknown phase.
void write_project(const std::string& path, int individuals, bool diploid) {
    std::ofstream out(path);
    out << "[Profile]\n Title=\"read bench\"\n NbSamples=" << kSamples
        << "\n GenotypicData=" << (diploid ? 1 : 0) << "\n GameticPhase=0\n"
        << " DataType=STANDARD\n LocusSeparator=WHITESPACE\n MissingData=\"?\"\n"
        << "[Data]\n [[Samples]]\n";
    std::mt19937 gen(static_cast<unsigned>(individuals));
    std::uniform_int_distribution<int> allele(1, 8);
    const auto alleles = [&] {
        std::string text;
        for (int l = 0; l < kLoci; ++l) {
            text += " " + std::to_string(diploid ? allele(gen) : 2);
        }
        return text;
    };
    for (int s = 0; s < kSamples; ++s) {
        const int size = individuals / kSamples + (s < individuals % kSamples ? 1 : 0);
        out << " SampleName=\"Population" << s + 1 << "\"\n SampleSize=" << size
            << "\n SampleData={\n";
        for (int i = 1; i <= size; ++i) {
            if (diploid) {
                out << "ind" << s + 1 << "_" << i << " 1" << alleles() << "\n   " << alleles()
                    << "\n";
            } else {
                out << "h" << s + 1 << "_" << i << " 1" << alleles() << "\n";
            }
        }
        out << " }\n";
    }
}

// A project file in a temporary folder of its own, removed at the end.
class ProjectFile {
  public:
    ProjectFile(int individuals, bool diploid)
        : dir_(fs::temp_directory_path() /
               ("varnex_bench_read_" + std::to_string(::getpid()) + "_" +
                std::to_string(individuals) + (diploid ? "_d" : "_h"))) {
        fs::create_directories(dir_);
        write_project(path(), individuals, diploid);
    }
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;
    ~ProjectFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path() const { return (dir_ / "proj.vxp").string(); }
    std::string folder() const { return dir_.string() + "/"; }

  private:
    fs::path dir_;
};

// Times `read` (true when the project was read) on a fresh project of the
// row's individuals each iteration, with the counters of the row.
void time_reading(benchmark::State& state, bool diploid,
                  const std::function<bool(Project&, const ProjectFile&)>& read) {
    const int individuals = static_cast<int>(state.range(0));
    const ProjectFile file(individuals, diploid);
    long long peak = 0;
    for (auto _ : state) {
        auto project = std::make_unique<Project>();
        project->run_settings.TaskNumber = 1; // the standard diversity indices
        const long long before = heap_accounting::reset_peak();
        if (!read(*project, file)) {
            state.SkipWithError("the project could not be read");
            return;
        }
        peak = heap_accounting::peak.load() - before;
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["individuals"] = individuals;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["s_per_million_individuals"] = benchmark::Counter(
        static_cast<double>(individuals) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool read_as_a_run(Project& project, const ProjectFile& file) {
    return project.newOpen(my_string(file.path().c_str())) != 0 && project.make_run_possible() != 0;
}

void BM_run_reads_named_gene_copies(benchmark::State& state) {
    time_reading(state, false, read_as_a_run);
}

void BM_run_reads_individuals(benchmark::State& state) {
    time_reading(state, true, read_as_a_run);
}

void BM_translation_reads_named_gene_copies(benchmark::State& state) {
    time_reading(state, false, [](Project& project, const ProjectFile& file) {
        settings::set_input_file(my_string(file.path().c_str()));
        return project.open(my_string(file.folder().c_str())) != 0 &&
               project.samples->verify_gene_copies() != 0;
    });
}

} // namespace

BENCHMARK(BM_run_reads_named_gene_copies)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_run_reads_individuals)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_translation_reads_named_gene_copies)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
