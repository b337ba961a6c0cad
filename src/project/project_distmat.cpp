// The distance matrix between the haplotypes of a list, computed on one
// temporary sample that pools every haplotype of the list, with the report
// of the loci the distance could use.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>

#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "samples/sample.h"

namespace {

constexpr const char* kPlace = "Project::calc_dist_matrix()";
// Loci per line of the usable-loci lists, and the width of a locus number.
constexpr int kLociPerLine = 15;
constexpr int kLocusWidth = 4;
// The significant digits of the allowed level of missing data in the
// section's heading (general notation: 0.05 reads as 0.05).
constexpr int kSettingDigits = 6;

// The settings that the computation narrows, back to their values when it
// ends, whichever way it ends.
class NarrowedSettings {
  public:
    NarrowedSettings(settings& run, int method, double gamma)
        : run_(run), task_(run.TaskNumber), method_(run.DistanceMethodAMOVA),
          gamma_(run.GammaAValueAMOVA), infer_(run.InferHaplotypeDefinitionFromDistanceMatrix) {
        run.TaskNumber = TASK_DISTANCE_MATRIX;
        run.DistanceMethodAMOVA = method;
        run.GammaAValueAMOVA = gamma;
        run.InferHaplotypeDefinitionFromDistanceMatrix = 0;
    }
    NarrowedSettings(const NarrowedSettings&) = delete;
    NarrowedSettings& operator=(const NarrowedSettings&) = delete;
    ~NarrowedSettings() {
        run_.TaskNumber = task_;
        run_.DistanceMethodAMOVA = method_;
        run_.GammaAValueAMOVA = gamma_;
        run_.InferHaplotypeDefinitionFromDistanceMatrix = infer_;
    }

  private:
    settings& run_;
    int task_;
    int method_;
    double gamma_;
    int infer_;
};

// One list of the usable-loci report: the numbers of the loci whose usable
// flag is `usable`, fifteen to a line; "NONE" when there is none.
void write_locus_list(std::ostream& out, const PopGenetics& pooled, int nb_loci, bool usable) {
    int listed = 0;
    for (int l = 0; l < nb_loci; ++l) {
        if ((pooled.usableSite(l) != 0) != usable) {
            continue;
        }
        out << std::setw(kLocusWidth) << l + 1 << "  ";
        if (++listed % kLociPerLine == 0) {
            out << "\n";
        }
    }
    if (listed == 0) {
        out << "NONE";
    }
}

// The loci of the pooled sample's first haplotype, as far as its
// polymorphism check measured their missing data.
int measured_loci(const PopGenetics& pooled) {
    const HaploDef* first = pooled.haplo_entries[0]->definition();
    const int nb_loci = first != nullptr ? first->nb_loci() : 0;
    return std::min(nb_loci, static_cast<int>(pooled._missDataPerLocus.size()));
}

// The file of the missing data per locus beside the result document: the
// fraction of the pooled sample's gene copies whose allele is missing at
// each locus, as its polymorphism check found them.
void write_missing_data_per_locus(settings& run, const PopGenetics& pooled) {
    const int measured = measured_loci(pooled);
    my_string path = run.get_result_file();
    path.extract_path();
    path += "MissDataPerLocus.txt";
    std::ofstream file;
    if (!run.open_side_file(file, path)) {
        E.report(WARNING, kPlace, MessageCode::INVALID_DATA_OR_OUTPUT, path);
        return;
    }
    file << "Locus#\tFreq. missing data\n";
    for (int l = 0; l < measured; ++l) {
        file << l + 1 << "\t" << pooled.missDataForLocus(l) << "\n";
    }
    file.close();
    if (!file) {
        E.report(WARNING, kPlace, MessageCode::INVALID_DATA_OR_OUTPUT, path);
    }
}

// The usable-loci report on the result stream and the file of the missing
// data per locus beside the result document.
void report_usable_loci(settings& run, const PopGenetics& pooled) {
    // The loci of the first haplotype, as far as the sample keeps flags for
    // them.
    const HaploDef* first = pooled.haplo_entries[0]->definition();
    const int nb_loci = first != nullptr ? first->nb_loci() : 0;
    const int flagged = std::min(nb_loci, static_cast<int>(pooled._useSite.size()));
    if (std::fstream* out = run.ofs(); out != nullptr) {
        *out << "\nNumber of usable loci for distance computation : " << pooled.nb_usable_loci()
             << "\nAllowed level of missing data                  : ";
        {
            // The setting as it reads, to six significant digits, whatever
            // the sections before left on the document.
            const KeptNumberFormat kept(*out);
            out->unsetf(std::ios::floatfield | std::ios::showpoint);
            *out << std::setprecision(kSettingDigits) << run.AllowedLevelOfMissingData;
        }
        *out << "\n\nList of usable loci :\n"
             << "---------------------\n";
        out->setf(std::ios::right, std::ios::adjustfield);
        write_locus_list(*out, pooled, flagged, true);
        *out << "\n\nList of loci with too much missing data :"
             << "\n-----------------------------------------\n\n";
        write_locus_list(*out, pooled, flagged, false);
        *out << "\n" << std::endl;
    }
    write_missing_data_per_locus(run, pooled);
}

// The loci that the pooled sample's distances compared, as its polymorphism
// check found them.
Project::MatrixLoci compared_loci(const PopGenetics& pooled) {
    Project::MatrixLoci loci;
    loci.loci = measured_loci(pooled);
    loci.usable = pooled.nb_usable_loci();
    loci.copies = std::llround(pooled.nb_genes());
    for (int l = 0; l < loci.loci; ++l) {
        const long long missing = std::llround(pooled.missDataForLocus(l) * pooled.nb_genes());
        if (loci.fewest_locus == 0 || missing < loci.fewest_missing) {
            loci.fewest_locus = l + 1;
            loci.fewest_missing = missing;
        }
    }
    return loci;
}

// One temporary sample of the project's data type that pools every
// haplotype of a list with its total count, which the project points at
// (pooled_sample) for as long as it lives.
class PooledHaplotypes {
  public:
    PooledHaplotypes(Project& project, Haplo_DB& list) : project_(project) {
        try {
            sample_ = empty_typed_sample(project.DataType);
        } catch (...) {
            project.pooled_sample = nullptr;
            E.report(MEMORY, kPlace, MessageCode::NOT_ENOUGH_MEMORY);
            return;
        }
        project.pooled_sample = sample_.get();
        sample_->sample_name = project.title();
        sample_->sample_alleles = &project.allele_db;
        sample_->sample_profile = *project.p_pro();
        sample_->haplotype_transf(list);
    }
    PooledHaplotypes(const PooledHaplotypes&) = delete;
    PooledHaplotypes& operator=(const PooledHaplotypes&) = delete;
    ~PooledHaplotypes() {
        if (sample_ != nullptr) {
            sample_->clean();
            sample_.reset();
            project_.pooled_sample = nullptr;
        }
    }

    // Null when it could not be made (reported).
    PopGenetics* get() const { return sample_.get(); }

  private:
    Project& project_;
    std::unique_ptr<PopGenetics> sample_; // owned
};

// Both forms of Project::calc_dist_matrix; `report` asks for the usable-loci
// report when the tasks call for it.
int compute_haplotype_distances(Project& project, Haplo_DB& list, int method, double gamma,
                                bool report) {
    settings& run = project.run_settings;
    DistMat& dist_mat = project.dist_mat;
    project.matrix_loci = Project::MatrixLoci{};
    // The pooled sample lives for this computation only.
    const PooledHaplotypes pooling(project, list);
    PopGenetics* const pooled = pooling.get();
    if (pooled == nullptr) {
        return 0;
    }
    // The matrix is built in the form the project keeps: its lower triangle.
    pooled->_distMatStorage = MatrixStorage::lower_triangle;

    {
        const NarrowedSettings narrowed(run, method, gamma);
        pooled->gametes_built = project.phenotypes_converted;
        // The per-sample driver's distance-matrix section: the check of the
        // data, the polymorphism of the loci (which decides the usable
        // ones), then the matrix; it writes nothing to the result document
        // and leaves no matrix when the computation fails.
        if (!pooled->haplo_entries.IsEmpty()) {
            pooled->test_methods(run);
        }
    }

    RectMat* matrix = pooled->get_dist_mat();
    const int n = pooled->haplo_entries.GetItemsInContainer();
    if (matrix == nullptr || n == 0) {
        // A stopped run ended the computation: nothing failed.
        if (run.is_stop() == 0) {
            E.report(ERROR, kPlace, MessageCode::DISTANCE_MATRIX_COULD_NOT_BE_COMPUTED);
        }
        return 0;
    }
    const bool conventional = matrix->conventional_fst() != 0;
    if (conventional) {
        dist_mat.create(2);
        dist_mat.set_conventional_fst(1);
    } else {
        project.matrix_loci = compared_loci(*pooled);
        assert(matrix->nb_rows() == n && matrix->nb_columns() == n &&
               matrix->storage() == MatrixStorage::lower_triangle &&
               "the sample's matrix is the lower triangle of a row per haplotype");
        // Its diagonal holds 0, as the project's matrix does.
        dist_mat.adopt_lower_triangle(n, matrix->release_lower_triangle());
        dist_mat.set_conventional_fst(0);
    }
    dist_mat.set_nb_labels(n);
    // The computed matrix is no matrix of the project: it takes no name of
    // one, so that no page names the project's matrix as the one used.
    dist_mat.matrix_name = "";

    const int tasks = run.TaskNumber;
    const bool amova = (tasks & TASK_AMOVA) != 0 && (run.HaplAMOVA != 0 || run.LocByLocAMOVA != 0);
    if (report && !conventional && ((tasks & TASK_PAIRWISE_FST) != 0 || amova)) {
        report_usable_loci(run, *pooled);
    }
    return 1;
}

} // namespace

int Project::calc_dist_matrix(int const& method, double const& gamma) {
    // The AMOVA runs of the scan for loci under selection, of one simulated
    // locus at a time, report no usable loci: the scan writes the missing
    // data of the project's loci (report_missing_data_per_locus).
    return compute_haplotype_distances(*this, haplo_list, method, gamma,
                                       !run_settings.selection_scan_running);
}

int Project::report_missing_data_per_locus() {
    const PooledHaplotypes pooling(*this, haplo_list);
    PopGenetics* const pooled = pooling.get();
    if (pooled == nullptr || pooled->haplo_entries.IsEmpty()) {
        return 0;
    }
    // As the distance matrix's section checks them: the check counts the
    // gene copies, the polymorphism check the missing ones at each locus.
    pooled->gametes_built = phenotypes_converted;
    (void)pooled->check_data();
    // Data whose check measures no locus (frequency data) get no file.
    if (pooled->evaluate_polymorphism(run_settings) == 0 || measured_loci(*pooled) == 0) {
        return 0;
    }
    write_missing_data_per_locus(run_settings, *pooled);
    return 1;
}

int Project::calc_dist_matrix(Haplo_DB& list, int const& method, double const& gamma) {
    return compute_haplotype_distances(*this, list, method, gamma, false);
}
