// The side files of the samples' allele frequencies: the list of samples
// with their short column names, one table per locus, and one long table of
// all loci. The frequencies are those that the per-locus allele tables of
// the standard indices left in the project's allele database.
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ios>
#include <string>

#include "datamodel/alldb.h"
#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/public.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "samples/sample.h"

namespace {

constexpr const char* kPlace = "Samples::computeAndOutputAlleFreqPerPop()";
constexpr int COLUMN_WIDTH = 12;
constexpr int FREQUENCY_DIGITS = 5;

// Opens a side file, anew (a link under its name is replaced) or, with
// `append`, to add to it (never through a link: one under the name is left
// as it is), reporting one that cannot be opened; its lines are then lost
// and the writing goes on. The files of the result folder are the run's side
// files, put in place when its result document is; AllAlleleFreqs.txt,
// beside the project, is written where it stands.
void open_side_file(const settings& s, std::ofstream& out, const std::string& path, bool append) {
    const my_string name(path.c_str());
    if (append) {
        (void)s.add_to_side_file_or_warn(out, name, kPlace);
    } else if (!s.open_side_file(out, name)) {
        E.report(WARNING, kPlace, MessageCode::INVALID_DATA_OR_OUTPUT, name);
    }
}

// The folder of the project file: the result folder ("<project>.res/")
// stands beside it. The run's own project folder names, while the project
// runs, the folder of its cleaned copies, which the run removes.
std::string project_folder(const std::string& result_folder) {
    std::filesystem::path p(result_folder);
    if (!p.has_filename()) {
        p = p.parent_path();
    }
    const std::string parent = p.parent_path().string();
    return parent.empty() || parent.back() == '/' ? parent : parent + "/";
}

std::string column_name(int k) {
    return "Pop_" + std::to_string(k + 1);
}

} // namespace

void Samples::computeAndOutputAlleFreqPerPop(settings& s) {
    TAlleleDB& all = PopGenetics::globalAllelicDB;
    const TAlleleDB* project = s.allele_db_ptr;
    const int L = all.nb_loci();
    const int n = NbPopulations();
    my_string folder = s.get_result_file();
    folder.extract_path();
    const std::string dir(folder.c_str());

    std::ofstream names;
    open_side_file(s, names, dir + "PopNames.txt", false);
    for (int k = 0; k < n; ++k) {
        names << column_name(k) << "\t" << sample_list[k]->pop_name() << "\n";
    }
    names.close();

    std::ofstream long_table;
    const bool append = s.append_results != 0;
    open_side_file(s, long_table, project_folder(dir) + "AllAlleleFreqs.txt", append);
    // An allele (or a locus) of the samples that the project's database
    // lacks gets 0 in every sample; it is reported once per call.
    my_string lacking;
    for (int q = 0; q < L; ++q) {
        std::ofstream locus_table;
        open_side_file(s, locus_table, dir + "AllFreqLocus_" + std::to_string(q + 1) + ".txt",
                       append);
        locus_table.setf(std::ios::showpoint);
        locus_table.setf(std::ios::fixed);
        locus_table.setf(std::ios::right);
        locus_table << std::setw(COLUMN_WIDTH) << "Allele";
        for (int k = 0; k < n; ++k) {
            locus_table << std::setw(COLUMN_WIDTH) << column_name(k);
        }
        locus_table << "\n";

        TLocus& alleles = *all[q];
        alleles.quickSortArray();
        const TLocus* own = project != nullptr && q < project->nb_loci() ? (*project)[q] : nullptr;
        for (int j = 0; j < alleles.nb_alleles(); ++j) {
            const TAllele* a = all(q, j);
            if (a == nullptr) {
                continue;
            }
            locus_table << std::setw(COLUMN_WIDTH) << a->name();
            long_table << "Locus_" << q + 1 << "\t" << a->name() << "\t";
            const int found = own != nullptr ? own->Find(a) : NOT_FOUND_INDEX;
            const TAllele* b = found != NOT_FOUND_INDEX ? (*own)[found] : nullptr;
            if (b == nullptr && lacking.length() == 0) {
                lacking =
                    my_string("Locus_") + std::to_string(q + 1).c_str() + " allele " + a->name();
            }
            for (int k = 0; k < n; ++k) {
                const double f = b != nullptr && k < b->pop_freqs_length() ? b->pop_freq(k) : 0.0;
                locus_table.precision(FREQUENCY_DIGITS);
                locus_table << std::setw(COLUMN_WIDTH) << f;
                long_table.precision(FREQUENCY_DIGITS);
                long_table << f << "\t";
            }
            locus_table << "\n";
            long_table << "\n";
        }
    }
    if (lacking.length() != 0) {
        E.report(WARNING, kPlace, MessageCode::UNABLE_TO_FIND_SPECIFIED_ALLELE, lacking);
    }
}
