// The per-sample analysis driver of a pass of a project run: every sample's
// within-sample analyses in list order with their timing lines, the
// phase-distribution files of the Gibbs sampler (written into a work folder
// and put in place at the end of the run), the emptied histogram file
// of the linkage-disequilibrium test, and the estimate of the run's amount of
// work that the progress line shows as a percentage.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/errors.h"
#include "foundation/public.h"
#include "foundation/side_files.h"
#include "projectfiles/generated_project.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

constexpr const char* kComputePlace = "Samples::compute_stuff()";
constexpr const char* kPlacePlace = "place_phase_files()";

constexpr const char* kPhaseFolder = "PhaseDistribution";
constexpr const char* kPhaseList = "Zephon_PhaseDistribution.vxb";
constexpr const char* kBestPhases = "Zephon_Best_Phases.vxp";
constexpr const char* kEstimatedPhase = "Zephon_EstimatedPhase#";
constexpr const char* kPhaseFileExtension = ".vxp";
constexpr const char* kBestPhasesTitle = "Modal phase estimated with the Zephon algorithm";
constexpr const char* kEstimatedPhaseTitle =
    "Genotypic data with phase estimated with the Zephon algorithm";

void report_unwritten(const my_string& path, const char* place = kComputePlace) {
    E.report(WARNING, place, MessageCode::INVALID_DATA_OR_OUTPUT,
             my_string("cannot write the file ") + path + "; its output is lost");
}

// Writes into the file at `path` (created anew, or added to: never through
// a link) and closes it; a file that cannot be opened or written is reported.
void write_file(const my_string& path, bool append,
                const std::function<void(std::ostream&)>& text) {
    std::ofstream out;
    if (append) {
        if (!open_append_file_or_warn(out, path.c_str(), kComputePlace)) {
            return;
        }
    } else if (!open_new_file(out, path.c_str())) {
        report_unwritten(path);
        return;
    }
    text(out);
    out.close();
    if (out.fail()) {
        report_unwritten(path);
    }
}

// The folder of the result document, with its final separator.
my_string result_folder_of(const settings& run) {
    my_string folder = run.get_result_file();
    folder.extract_path();
    return folder;
}

// The folder where the phase files take their place.
my_string phase_folder_of(const settings& run) {
    return result_folder_of(run) + kPhaseFolder;
}

// The name of phase file i: the best phases (0), then drawn phase i - 1.
my_string phase_file_leaf(int i) {
    if (i == 0) {
        return kBestPhases;
    }
    return my_string(kEstimatedPhase) + std::to_string(i - 1).c_str() + kPhaseFileExtension;
}

// The run's work folder of phase files: the one that an earlier pass of the
// run made, else a new one beside the phase folder, under a name under which
// nothing stood (so nothing of anyone else's is ever written into). Empty
// when none can be made.
my_string phase_work_folder_of(settings& run) {
    my_string& work = run.phase_work_folder();
    std::error_code ec;
    if (work.length() > 0 &&
        std::filesystem::is_directory(std::filesystem::symlink_status(work.c_str(), ec))) {
        return work;
    }
    work = create_work_folder_beside(phase_folder_of(run).c_str()).c_str();
    return work;
}

// The number n of a drawn-phase file's name, "Zephon_EstimatedPhase#<n>.vxp"
// with n as the writer writes it (decimal digits without a leading zero), a
// number beyond the range counted as the largest; -1 for any other name.
long long drawn_phase_number(const std::string& name) {
    const std::string prefix = kEstimatedPhase;
    const std::string suffix = kPhaseFileExtension;
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return -1;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - suffix.size();
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }) ||
        (*first == '0' && last - first > 1)) {
        return -1;
    }
    long long n = 0;
    const std::from_chars_result read = std::from_chars(first, last, n);
    return read.ec == std::errc::result_out_of_range ? std::numeric_limits<long long>::max() : n;
}

// Removes from the phase folder the drawn-phase files of earlier runs that
// this run does not write anew (numbers from nb_sampled up), so that the
// folder holds the phase files of this run only: regular files and links
// (the link itself, never what it leads to). A folder, device or pipe of
// such a name and every file of another name stay as they are, and nothing
// inside a folder is looked at. A file that cannot be removed is reported.
void remove_earlier_phase_files(const my_string& folder, int nb_sampled) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator entry(folder.c_str(), ec);
    std::vector<std::string> earlier;
    for (; !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        const fs::file_status status = entry->symlink_status(ec);
        if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) {
            ec.clear();
            continue;
        }
        if (drawn_phase_number(entry->path().filename().string()) >= nb_sampled) {
            earlier.push_back(entry->path().string());
        }
    }
    for (const std::string& path : earlier) {
        if (!remove_file_or_link(path.c_str())) {
            E.report(
                WARNING, kPlacePlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                my_string(("cannot remove the phase file " + path + " of an earlier run").c_str()));
        }
    }
}

// Creates the phase files anew with their headers, and the list file naming
// them, in the run's work folder (place_phase_files puts them in place);
// the names are kept in the run's phase outputs. The best-phase file and one
// file per drawn sample must be numbered by an int: more is refused with a
// report, no phase output is kept and false returned; so it is when no work
// folder can be made. A raised stop flag ends the creating before the next
// file, with no phase output kept and false returned too.
bool prepare_phase_files(Samples& samples, settings& run, int nb_sampled) {
    if (nb_sampled >= std::numeric_limits<int>::max()) {
        run.make_phase_outputs(0);
        E.report(ERROR, kComputePlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                 my_string(("GibbsNumSamples=" + std::to_string(nb_sampled) +
                            ": one phase file per sample and the best-phase file are more files "
                            "than can be numbered; the phase distribution is not written")
                               .c_str()));
        return false;
    }
    const my_string folder = phase_work_folder_of(run);
    if (folder.length() == 0) {
        run.make_phase_outputs(0);
        E.report(WARNING, kComputePlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                 my_string("cannot make a work folder for the phase files beside ") +
                     phase_folder_of(run) + "; the phase distribution is not written");
        return false;
    }
    run.make_phase_outputs(nb_sampled + 1);
    const my_string list_path = folder + "/" + kPhaseList;
    run.gibbs_BatchFilename = phase_folder_of(run) + "/" + kPhaseList;
    my_string list_text;
    for (int i = 0; i <= nb_sampled; ++i) {
        if (run.is_stop() != 0) {
            run.make_phase_outputs(0);
            return false;
        }
        const my_string name = phase_file_leaf(i);
        run.phase_file_name(i) = folder + "/" + name;
        const my_string title = i == 0 ? kBestPhasesTitle : kEstimatedPhaseTitle;
        write_file(run.phase_file_name(i), false, [&](std::ostream& out) {
            write_Varnex_header_gibbs(title, samples.NbPopulations(), run.get_data_type(), out);
        });
        list_text += name;
        list_text += "\n";
    }
    write_file(list_path, false, [&](std::ostream& out) { out << list_text; });
    return true;
}

// Puts the phase file `from` of the work folder under the name `to` of the
// phase folder (`folder_made`: that folder stands), over a file or link of
// that name; a folder, device or pipe there is left as it is, and the file
// is reported lost. A file that the run could not write is not there.
void place_phase_file(const my_string& from, const my_string& to, bool folder_made) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(from.c_str(), ec))) {
        return;
    }
    if (!folder_made || !move_into_place(from.c_str(), to.c_str())) {
        report_unwritten(to, kPlacePlace);
    }
}

// Appends the text to every phase file, up to a raised stop flag.
void append_to_phase_files(settings& run, const std::function<void(std::ostream&)>& text) {
    for (int i = 0; i < run.nb_phase_outputs() && run.is_stop() == 0; ++i) {
        write_file(run.phase_file_name(i), true, text);
    }
}

// A 64-bit product that stops at the largest (or smallest) value instead of
// overflowing; work units are only an estimate.
std::int64_t saturating_product(std::initializer_list<std::int64_t> factors) {
    std::int64_t product = 1;
    for (const std::int64_t f : factors) {
        std::int64_t next = 0;
        if (__builtin_mul_overflow(product, f, &next)) {
            const bool negative = (product < 0) != (f < 0);
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        }
        product = next;
    }
    return product;
}

double units(std::initializer_list<std::int64_t> factors) {
    return static_cast<double>(saturating_product(factors));
}

// The number of non-empty fields of a text split at `separator`.
int nb_fields(const my_string& text, char separator) {
    int fields = 0;
    bool in_field = false;
    for (int i = 0; i < text.length(); ++i) {
        if (text[i] == separator) {
            in_field = false;
        } else if (!in_field) {
            in_field = true;
            ++fields;
        }
    }
    return fields;
}

} // namespace

void place_phase_files(settings& run) {
    my_string& work = run.phase_work_folder();
    if (work.length() == 0) {
        return;
    }
    const int count = run.nb_phase_outputs();
    if (count > 0) {
        const my_string folder = phase_folder_of(run);
        // An existing folder is used as it is; a link under its name is
        // replaced.
        const bool made = create_own_folder(folder.c_str()) != 0;
        if (made) {
            remove_earlier_phase_files(folder, count - 1);
        }
        for (int i = 0; i < count; ++i) {
            const my_string name = phase_file_leaf(i);
            place_phase_file(work + "/" + name, folder + "/" + name, made);
        }
        place_phase_file(work + "/" + kPhaseList, folder + "/" + kPhaseList, made);
    }
    discard_phase_files(run);
}

void discard_phase_files(settings& run) {
    my_string& work = run.phase_work_folder();
    if (work.length() > 0) {
        remove_work_folder(work.c_str());
        work = my_string();
    }
}

int Samples::compute_stuff(settings& run) {
    if (run.has_task(TASK_LINKAGE_DISEQUILIBRIUM)) {
        // An earlier histogram file, or a link under its name, is replaced
        // by an empty file of this run (a side file of the run).
        const my_string& histogram = run.get_ld_histogram_file();
        if (run.side_file_exists(histogram)) {
            std::ofstream out;
            if (!run.open_side_file(out, histogram)) {
                report_unwritten(histogram);
            }
        }
    }
    const bool phase_output =
        run.GibbsOutputGamPhase != 0 &&
        prepare_phase_files(*this, run, run.GibbsNumSamples > 0 ? run.GibbsNumSamples : 0);
    if (run.has_task(TASK_STANDARD_INDICES) && run.allele_db_ptr != nullptr) {
        run.allele_db_ptr->create_pop_freq_vector(NbPopulations());
    }
    std::ostream& log = engine_log();
    for (int k = 0; k < NbPopulations(); ++k) {
        Population& sample = *sample_list[k];
        if (phase_output) {
            append_to_phase_files(run, [&](std::ostream& out) {
                write_Varnex_sample_header_gibbs(sample.sample_name, sample.nb_haplo_entries, out);
            });
        }
        const std::clock_t start = get_sys_clock();
        log << "\nPopulation '" << sample.sample_name << "' : " << std::endl;
        sample.test_methods(run);
        log << "done in " << clock_ms_since(start) << " ms" << std::endl;
        if (phase_output) {
            append_to_phase_files(run,
                                  [](std::ostream& out) { write_Varnex_sample_footer_gibbs(out); });
        }
    }
    if (phase_output) {
        append_to_phase_files(run, [&](std::ostream& out) {
            out << "[[Structure]]\n"
                << "StructureName=\"Simulated data\"\n"
                << "NbGroups=1\n"
                << "Group={\n";
            for (int k = 0; k < NbPopulations(); ++k) {
                out << "    \"" << sample_list[k]->sample_name << "\"\n";
            }
            out << "\t}\n";
        });
    }
    WriteSummaryStatistics(run);
    if (NbPopulations() > 0) {
        sample_list[0]->clean_bnum();
    }
    return 1;
}

void Samples::evaluate_work(settings& run) {
    run.set_to_do_work(0.0);
    run.set_work_done(0.0);
    for (int k = 0; k < NbPopulations(); ++k) {
        sample_list[k]->evaluate_work(&run);
    }
    const std::int64_t loci = NbPopulations() > 0 ? sample_list[0]->evaluate_nb_loci() : 0;
    const std::int64_t n = NbPopulations();
    const double pairs = static_cast<double>(n) * static_cast<double>(n - 1) / 2.0;
    double work = 0.0;
    if (run.has_task(TASK_AMOVA)) {
        const double levels = run.IncludeIndividualLevel != 0 ? 4.0 : 3.0;
        if (run.HaplAMOVA != 0) {
            work += static_cast<double>(run.NumPermutationsAMOVA) * levels / 100.0;
        }
        if (run.LocByLocAMOVA != 0) {
            work += static_cast<double>(loci) * levels *
                    static_cast<double>(run.NumPermutationsAMOVA) / 100.0;
        }
    }
    // A count of 0 or less runs no test: no work.
    if (run.has_task(TASK_PAIRWISE_FST)) {
        work += static_cast<double>(std::max(run.NumPermutationsFST, 0)) * pairs / 100.0;
    }
    if (run.has_task(TASK_EXACT_DIFFERENTIATION)) {
        const double per_batch = run.NumPermutPopDiff <= 19999 ? 500.0 : 1000.0;
        work += (pairs + 1.0) * static_cast<double>(std::max(run.NumPermutPopDiff, 0)) / per_batch;
    }
    if (run.DetectSelectedLoci != 0) {
        work += 10.0 * static_cast<double>(run.NumberOfSimsForFDist2);
        const TAlleleDB* alleles = NbPopulations() > 0 ? sample_list[0]->sample_alleles : nullptr;
        work += 3.0 * static_cast<double>(alleles != nullptr ? alleles->nb_loci() : 0);
    }
    run.set_to_do_work(run.work_to_do() + work);
}

int Population::evaluate_nb_loci() const {
    if (sample_profile.GenotypicData != 0) {
        const my_string first =
            sample_genotypes.IsEmpty() ? my_string() : sample_genotypes[0]->allele_string();
        const char separator = sample_profile.LocusSeparator;
        return separator != '\0' ? nb_fields(first, separator) : first.length();
    }
    if (haplo_entries.IsEmpty() || haplo_entries[0]->definition() == nullptr) {
        return 0;
    }
    return haplo_entries[0]->definition()->nb_loci();
}

void Population::evaluate_work(settings* run) {
    const settings& s = *run;
    set_recessive_loci(s.RecessiveAllelesEM);
    const std::int64_t loci = evaluate_nb_loci();
    const bool unknown_phase =
        sample_profile.GenotypicData != 0 && sample_profile.GameticPhase == 0;
    double work = 0.0;
    if (s.has_task(TASK_HAPLOTYPE_FREQUENCIES) && unknown_phase) {
        // EMUseZipper 1 runs the zipper, any other value the one-pass EM, which
        // also runs beside the zipper when the allele frequencies are asked;
        // the bootstrap replicates and the pairs of loci belong to the one pass.
        const bool haplotypes = s.ComputeAllHaplotypesEM != 0;
        const bool zipper = s.EMUseZipper == 1;
        const bool one_pass = !zipper || s.ComputeAllAllelesEM != 0;
        if (haplotypes && zipper) {
            // A window of no loci makes no zipper step; the zipper takes
            // EMNumZipRandOrders random locus orders, or the natural one.
            const std::int64_t windows = s.EMWinSize > 0 ? loci / s.EMWinSize : 0;
            const std::int64_t orders = std::max(s.EMNumZipRandOrders, 1);
            work += units({100, windows, orders, s.InitialConditionsEM});
        }
        if (haplotypes && one_pass) {
            work += 100.0 * static_cast<double>(s.InitialConditionsEM);
        }
        if (s.GibbsInferGamPhase != 0) {
            work += static_cast<double>(s.GibbsBurnIn / 5) + 30.0 * s.GibbsNumSamples;
        }
        if (one_pass && (haplotypes || s.ComputeAllAllelesEM != 0)) {
            work += units({100, loci, s.NumBootstrapReplicatesEM, s.NumInitCondBootstrapEM});
        }
        if (one_pass && haplotypes && s.ComputeAllSubHaplotypesEM != 0) {
            const double l = static_cast<double>(loci);
            const double pairs = 0.5 * l * (l - 1.0);
            const double e2 = std::exp(2.0);
            const double e = 2.718281828459045;
            work += e2 * pairs * s.InitialConditionsEM +
                    e2 * pairs * s.NumBootstrapReplicatesEM * s.NumInitCondBootstrapEM +
                    l * e * s.NumInitCondBootstrapEM * s.NumBootstrapReplicatesEM +
                    l * e * s.InitialConditionsEM;
        }
    }
    if (s.has_task(TASK_MISMATCH) && !unknown_phase &&
        (sample_profile.DataType == DNA || sample_profile.DataType == RFLP)) {
        work += s.mismatch_fits_work();
    }
    if (s.has_task(TASK_LINKAGE_DISEQUILIBRIUM) && s.MakeExactTestLD != 0) {
        if (unknown_phase) {
            work += units({100, loci}) * static_cast<double>(loci - 1) * 0.5 * s.InitialCondEMLD *
                    (static_cast<double>(s.MarkovChainStepsLD) + 1.0);
        } else {
            work += units({loci - 1, loci, s.MarkovChainStepsLD}) * 0.5 / 1000.0;
        }
    }
    if (s.has_task(TASK_HARDY_WEINBERG) && s.MakeHWExactTest != 0) {
        if (s.TypeOfTestHW != 0) {
            work += static_cast<double>(s.MarkovChainStepsHW / 1000);
        }
        if (s.TypeOfTestHW == 0 || s.TypeOfTestHW == 2) {
            work += static_cast<double>(saturating_product({loci, s.MarkovChainStepsHW}) / 1000);
        }
    }
    if (s.has_task(TASK_PAIRWISE_FST)) {
        work += std::max(s.NumPermutationsFST, 0) / 100.0;
    }
    if (s.has_task(TASK_EWENS_WATTERSON)) {
        work += s.ewens_watterson_work();
    }
    if (s.has_task(TASK_FU_FS)) {
        work += s.simulated_test_work();
    }
    if (s.has_task(TASK_TAJIMA)) {
        work += s.simulated_test_work();
    }
    run->set_to_do_work(run->work_to_do() + work);
}

void PrintName(Population& sample, void* stream) {
    *static_cast<std::ostream*>(stream) << sample.sample_name;
}

void Print(Population& sample, void* stream) {
    std::ostream& os = *static_cast<std::ostream*>(stream);
    const bool genotypic = sample.sample_profile.GenotypicData != 0;
    const double size = genotypic ? sample.individual_gene_copies() / 2.0 : sample.sample_size;
    os << "\t\tSampleName=\"" << sample.sample_name << "\"\n"
       << "\t\tSampleSize=" << static_cast<int>(size) << "\n"
       << "\t\tSampleData={"
       << "\n";
    if (genotypic && !sample.sample_genotypes.IsEmpty()) {
        for (const TPhenotype* individual : sample.sample_genotypes) {
            os << *individual;
        }
    } else {
        for (const PHaploDef* entry : sample.haplo_entries) {
            os << std::setw(16) << entry->name() << std::setw(10) << entry->count() << "\n";
        }
    }
    os << "\t\t}" << std::endl;
}
