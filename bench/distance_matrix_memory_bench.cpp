// Memory of the AMOVA's distance matrix between haplotypes: a project of
// 2,508 distinct synthetic DNA sequences of 200 sites in two samples, whose
// matrix the project computes on the sample that pools them (pairwise
// differences). The project keeps the lower triangle with the diagonal,
// 2508 x 2509 / 2 doubles (25.2 MB). Target: the heap taken at the peak of
// the computation under 1.3 times that triangle (counter
// "peak_over_triangle"); the matrix is built in the form that is kept, never
// whole and then copied.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "heap_accounting.h"
#include "project/project.h"
#include "runenv/settings.h"

namespace {

constexpr int kHaplotypes = 2508;
constexpr int kSites = 200;
constexpr double kTargetOverTriangle = 1.3;

// Distinct sequences from one random ancestor, each with mutations at 3 % of
// its sites.
std::vector<std::string> synthetic_sequences() {
    std::mt19937 gen(2508);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const char bases[] = "ACGT";
    std::string ancestor(kSites, 'A');
    for (char& c : ancestor) {
        c = bases[base(gen)];
    }
    std::set<std::string> seen;
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < kHaplotypes) {
        std::string s = ancestor;
        for (char& c : s) {
            if (u(gen) < 0.03) {
                c = bases[base(gen)];
            }
        }
        if (seen.insert(s).second) {
            out.push_back(s);
        }
    }
    return out;
}

// The project file: the sequences shared out between two samples, one copy
// each.
std::string project_text() {
    const std::vector<std::string> seqs = synthetic_sequences();
    std::ostringstream p;
    p << "[Profile]\nTitle=\"distance matrix memory\"\nNbSamples=2\nDataType=DNA\n"
      << "GenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n";
    const int half = kHaplotypes / 2;
    for (int s = 0; s < 2; ++s) {
        p << "SampleName=\"s" << s + 1 << "\"\nSampleSize=" << half << "\nSampleData= {\n";
        for (int i = s * half; i < (s + 1) * half; ++i) {
            p << "h" << i + 1 << " 1 " << seqs[static_cast<std::size_t>(i)] << "\n";
        }
        p << "}\n";
    }
    return p.str();
}

void BM_DistanceMatrix_2508Haplotypes_PeakUnder1_3xTriangle(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("varnex_bench_distmat_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string project_file = (dir / "proj.vxp").string();
    std::ofstream(project_file) << project_text();
    std::fstream doc((dir / "proj.htm").string(), std::ios::out | std::ios::trunc);

    Project project;
    if (project.newOpen(my_string(project_file.c_str())) == 0) {
        state.SkipWithError("the project could not be read");
        return;
    }
    settings& s = project.run_settings;
    s.set_result_file((dir / "proj.htm").c_str());
    s.set_ofs(&doc);
    s.TaskNumber = 512;
    s.HaplAMOVA = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.AllowedLevelOfMissingData = 0.05;
    (void)project.make_run_possible();

    long long peak = 0;
    for (auto _ : state) {
        project.dist_mat.destroy();
        const long long before = heap_accounting::reset_peak();
        benchmark::DoNotOptimize(project.calc_dist_matrix(0, 0.0));
        peak = heap_accounting::peak.load() - before;
    }
    const double triangle = static_cast<double>(kHaplotypes) * (kHaplotypes + 1) / 2.0 *
                            static_cast<double>(sizeof(double));
    state.counters["matrix_rows"] = project.dist_mat.dimension();
    state.counters["triangle_MB"] = triangle / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_over_triangle"] = static_cast<double>(peak) / triangle;
    state.counters["target_over_triangle"] = kTargetOverTriangle;
    doc.close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace

BENCHMARK(BM_DistanceMatrix_2508Haplotypes_PeakUnder1_3xTriangle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
