// Haplotype definitions at distance zero from each other: the classes of
// identical definitions, the haplotypes the samples share, and the merging
// of identical haplotypes within each sample.
#include <fstream>
#include <iomanip>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/numfmt.h"
#include "project/project.h"
#include "runenv/html_out.h"
#include "samples/sample.h"

namespace {

constexpr const char* kPlace = "Project::eliminate_redond_haplodef()";
// The memory report names the place with a leading blank.
constexpr const char* kMemoryPlace = " Project::eliminate_redond_haplodef()";

// Puts the project's distance matrix back as it was when the check began,
// on every way out: the matrix given in the project file (when the check
// computes one of its own) and the conventional-FST mode.
class MatrixKeeper {
  public:
    MatrixKeeper(DistMat& matrix, bool keep_elements)
        : matrix_(matrix), fst_mode_(matrix.conventional_fst()), keep_(keep_elements) {
        if (keep_) {
            saved_ = matrix;
        }
    }
    MatrixKeeper(const MatrixKeeper&) = delete;
    MatrixKeeper& operator=(const MatrixKeeper&) = delete;
    ~MatrixKeeper() {
        if (keep_) {
            matrix_ = saved_;
        }
        matrix_.set_conventional_fst(fst_mode_);
    }

  private:
    DistMat& matrix_;
    DistMat saved_;
    int fst_mode_;
    bool keep_;
};

// The detail of the WARNING that no haplotypes were merged because the
// distances compared no locus.
std::string no_usable_locus_detail(const my_string& project, double allowed,
                                   const Project::MatrixLoci& loci) {
    std::ostringstream level;
    level << std::setprecision(6) << allowed;
    const std::string copies = std::to_string(loci.copies);
    return "no locus of project \"" + std::string(project.c_str()) +
           "\" is usable at the allowed level of missing data (AllowedLevelOfMissingData=" +
           level.str() + "): each of its " + std::to_string(loci.loci) +
           " loci misses data in more than that share of the " + copies +
           " gene copies of the samples, so the distances between the haplotypes compare no "
           "locus and no haplotypes were merged (each sample keeps its haplotypes as named); "
           "raise AllowedLevelOfMissingData to " +
           level_that_uses(loci.fewest_missing, loci.copies) + " or more (locus " +
           std::to_string(loci.fewest_locus) + ", with the fewest, misses " +
           std::to_string(loci.fewest_missing) + " of the " + copies +
           " gene copies), or fill in the missing data";
}

} // namespace

int Project::eliminate_redond_haplodef() {
    settings& run = run_settings;
    const bool matrix_given = run.ComputeDistanceMatrixAMOVA == 0;
    const MatrixKeeper keeper(dist_mat, matrix_given);

    // The matrix that describes the haplotype list.
    int linked = 0;
    if (DataType == FREQUENCY) {
        dist_mat.set_conventional_fst(matrix_given ? 0 : 1);
        linked = matrix_given
                     ? haplo_list.associate_with1(dist_mat,
                                                  [&](const my_string& name) {
                                                      return sample_of_haplotype(*samples, name);
                                                  })
                     : haplo_list.associate_with2(dist_mat);
    } else {
        // Identity of the alleles decides: the definitions are compared as
        // standard data, allele by allele.
        const TDataType data_type = DataType;
        const int conventional_fst = run.ComputeConventionalFST;
        DataType = STANDARD;
        run.ComputeConventionalFST = 0;
        const int computed = calc_dist_matrix(0, 0.0);
        DataType = data_type;
        run.ComputeConventionalFST = conventional_fst;
        if (computed == 0) {
            return 0;
        }
        linked = haplo_list.associate_with2(dist_mat);
    }
    if (linked == 0) {
        E.report(ERROR, kPlace, MessageCode::HAPLOTYPE_LIST_INCOMPATIBLE_WITH_DISTANCE_MATRIX);
        return 0;
    }

    // Distances over no locus tell nothing of identity: with every locus
    // missing too much data they are all 0, and would merge every sample
    // into one haplotype.
    bool merge = run.InferHaplotypeDefinitionFromDistanceMatrix != 0 && DataType != FREQUENCY;
    const bool no_locus_compared = matrix_loci.loci > 0 && matrix_loci.usable == 0;
    if (merge && no_locus_compared) {
        E.report(
            WARNING, kPlace, MessageCode::NO_USABLE_LOCUS_HAPLOTYPES_NOT_MERGED,
            my_string(
                no_usable_locus_detail(Title, run.AllowedLevelOfMissingData, matrix_loci).c_str()));
        run.InferHaplotypeDefinitionFromDistanceMatrix = 0;
        merge = false;
    }

    const int n = haplo_list.size();
    if (dist_mat.conventional_fst() == 0 && dist_mat.dimension() != n) {
        E.report(WARNING, kPlace, MessageCode::HAPLOTYPE_LIST_INCOMPATIBLE_WITH_DISTANCE_MATRIX,
                 my_string(("the distance matrix has " + std::to_string(dist_mat.dimension()) +
                            " rows for " + std::to_string(n) + " haplotype definitions")
                               .c_str()));
        return 0;
    }

    // Class of each definition: the matrix index of the last earlier
    // definition at distance zero, unless the class would hold two
    // definitions at a distance other than zero.
    std::vector<int> class_of;
    try {
        class_of.resize(static_cast<std::size_t>(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kMemoryPlace, MessageCode::NOT_ENOUGH_MEMORY);
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        class_of[static_cast<std::size_t>(i)] = haplo_list[i]->matrix_index();
    }
    engine_log() << "\t\t\tChecking haplotype redundancy from a computed distance matrix:"
                 << std::endl;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (dist_mat(j, i) == 0.0) {
                class_of[static_cast<std::size_t>(j)] = class_of[static_cast<std::size_t>(i)];
            }
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            int& ci = class_of[static_cast<std::size_t>(i)];
            int& cj = class_of[static_cast<std::size_t>(j)];
            if (ci == cj && dist_mat(i, j) != 0.0) {
                ci = haplo_list[i]->matrix_index();
                cj = haplo_list[j]->matrix_index();
            }
        }
    }

    std::fstream& doc = *run.ofs();
    print_js_aux_entry(run, 2, "_shared haplotypes", "Shared haplotypes");
    doc << "\n"
        << std::string(66, '=') << "\n"
        << "== Checking for haplotypes shared among populations:"
        << "\n"
        << std::string(66, '=') << "\n";
    // The anchor prefixes are as the result pages have always named them:
    // "gr_shared" for the project's samples, "pop_shared" for pooled groups.
    const char* prefix = samples->pooled_groups ? "pop_shared" : "gr_shared";
    if (no_locus_compared) {
        // Nor do they tell which haplotypes the samples share.
        doc << "\nNo locus is usable at the allowed level of missing data: no haplotypes are "
               "compared, and none is shown as shared.\n"
            << std::endl;
        return 1;
    }
    for (int i = 0; i < samples->NbPopulations(); ++i) {
        Population& sample = *(*samples)[i];
        sample.print_population_anchor(2, run, prefix);
        doc << std::string(69, '=') << "\n"
            << "== Population : " << as_text(sample.sample_name) << "\n===============\n";
        for (int k = 0; k < samples->NbPopulations(); ++k) {
            (void)sample.print_out_redondant((*samples)[k], &doc, dist_mat);
        }
        doc << "\n" << std::string(69, '-') << "\n" << std::endl;
    }
    samples->print_out_haplo_cl(&doc, dist_mat, &haplo_list);
    if (merge) {
        (void)samples->IdentifyIdenticalHaplotypes(&doc, dist_mat, &haplo_list, class_of.data());
    }
    return 1;
}
