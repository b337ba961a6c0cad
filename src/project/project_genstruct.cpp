// The analyses between samples of one pass of a project run: genotypes
// turned into gametes, the distance matrix between haplotypes and its
// print-out, the AMOVA (with the pairwise distances and their Mantel test),
// the locus-by-locus AMOVA and the exact test of differentiation.
#include <ctime>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "differentiation/diffpop.h"
#include "foundation/errors.h"
#include "foundation/public.h"
#include "project/project.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kStructurePlace = "GenStructCalculations()";
constexpr const char* kAmovaPlace = "Project::AMOVA()";
// The AMOVA number of a sample not numbered yet.
constexpr int kNotNumbered = -1;

// Whether a pass runs the AMOVA of the whole data (Project::AMOVA): for the
// global AMOVA, the pairwise distances or their Mantel test.
bool whole_data_amova_asked(const settings& run) {
    return (run.has_task(TASK_AMOVA) && run.HaplAMOVA != 0) || run.has_task(TASK_PAIRWISE_FST) ||
           run.has_task(TASK_MANTEL);
}

// While it stands, the AMOVA of the whole data runs as it is asked: without
// the global AMOVA it runs only the pairwise distances, and task bit 512 is
// hidden from it, unless the Mantel test needs the AMOVA's own run.
class AmovaAsAsked {
  public:
    explicit AmovaAsAsked(settings& run)
        : run_(run),
          hidden_(run.HaplAMOVA == 0 && !run.has_task(TASK_MANTEL) && run.has_task(TASK_AMOVA)) {
        if (hidden_) {
            run_.drop_task(TASK_AMOVA);
        }
    }
    AmovaAsAsked(const AmovaAsAsked&) = delete;
    AmovaAsAsked& operator=(const AmovaAsAsked&) = delete;
    ~AmovaAsAsked() {
        if (hidden_) {
            run_.TaskNumber |= TASK_AMOVA;
        }
    }

  private:
    settings& run_;
    bool hidden_;
};

// Writes the same text to the result document (when there is one) and the
// log.
void tell(std::fstream* res, const std::string& text) {
    if (res != nullptr) {
        *res << text << std::flush;
    }
    engine_log() << text << std::flush;
}

} // namespace

void Project::GenStructCalculations(std::fstream* res) {
    settings& run = run_settings;
    std::ostream& log = engine_log();
    // AMOVA proper: bit 512 with the global or the locus-by-locus AMOVA.
    const auto amova_asked = [&] {
        return run.has_task(TASK_AMOVA) && (run.HaplAMOVA != 0 || run.LocByLocAMOVA != 0);
    };

    if (GenotypicData != 0 && RecessiveData == 0) {
        if (GameticPhase == 0 && run.ComputeConventionalFST != 0) {
            static constexpr const char* kNoConventionalFst[] = {
                "\n\nThe computation of AMOVA with the option \"CONVENTIONAL FST\" is",
                "\nnot possible with unknown gametic phase data.\n",
                "SKIPPING COMPUTATION OF GENETIC STRUCTURE\n"};
            if (res != nullptr) {
                *res << kNoConventionalFst[0] << kNoConventionalFst[1] << kNoConventionalFst[2]
                     << std::endl;
            }
            log << kNoConventionalFst[0] << kNoConventionalFst[1] << kNoConventionalFst[2]
                << std::endl;
            E.report(WARNING, kStructurePlace,
                     MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS);
            run.drop_task(TASK_AMOVA);
            run.drop_task(TASK_PAIRWISE_FST);
        }
        log << "\tConverting phenotypic to haplotypic data ...\n";
        const std::clock_t start = get_sys_clock();
        if (phenotypes_converted == 0) {
            (void)samples->phen_to_gam(&haplo_list, this, &run, gene_copy_analyses_bytes());
            phenotypes_converted = 1;
        }
        if (vectors_built == 0) {
            (void)build_all_vectors(allele_db);
            vectors_built = 1;
        }
        log << "\tdone ! (" << clock_ms_since(start) << " ms)\n";
    }
    convertMicrosatToNumberOfRepeats();
    if (GenotypicData != 0 && RecessiveData != 0) {
        run.drop_task(TASK_AMOVA);
        run.drop_task(TASK_PAIRWISE_FST);
        if (res != nullptr) {
            *res << "\n\nThe computation of AMOVA and PAIRWISE FST is"
                 << "\nnot implemented yet with recessive data, sorry\n"
                 << std::endl;
        }
    }

    const bool pooled = samples->pooled_groups;
    const bool pairwise = run.has_task(TASK_PAIRWISE_FST);
    const bool mantel_test = run.has_task(TASK_MANTEL);
    const bool exact_test = run.has_task(TASK_EXACT_DIFFERENTIATION);
    if (run.has_task(TASK_AMOVA) || pairwise || mantel_test || exact_test) {
        if (htmlOutput && (amova_asked() || pairwise || exact_test)) {
            print_js_aux_entry(run, 2, pooled ? "_gr_gen_struct" : "_pop_gen_struct",
                               pooled ? "Genetic structure (samp=group)"
                                      : "Genetic structure (samp=pop)");
        }
        if ((amova_asked() || pairwise) && run.ofs() != nullptr) {
            const std::string rule(79, '=');
            *run.ofs() << rule << "\n"
                       << "== GENETIC STRUCTURE ANALYSIS\n"
                       << rule << "\n\n";
        }
    }

    // The distance matrix between haplotypes. When it cannot be computed,
    // nothing that needs it is done in this pass: no matrix left from an
    // earlier computation is printed or analysed.
    bool matrix_usable = true;
    const bool matrix_needed =
        (run.has_task(TASK_AMOVA) && run.HaplAMOVA != 0) ||
        (pairwise && (run.ComputePairwiseFST != 0 || run.UnequalPopSizeDiv != 0 ||
                      run.PrintMissIntermatchs != 0)) ||
        mantel_test;
    if ((run.ComputeDistanceMatrixAMOVA != 0 || run.ComputeConventionalFST != 0) && matrix_needed) {
        if (calc_dist_matrix(run.DistanceMethodAMOVA, run.GammaAValueAMOVA) == 0) {
            matrix_usable = false;
            tell(res, "\nThe distance matrix between haplotypes could not be computed: the "
                      "AMOVA, the pairwise distances and the Mantel test are not done for "
                      "these samples.\n");
        } else if (run.PrintDistanceMatrix != 0 || run.PrintMinSpannNetworkGlob != 0) {
            print_distance_matrix();
        }
    }

    if (run.has_task(TASK_AMOVA) || pairwise || mantel_test) {
        const bool scan = run.selection_scan_running;
        if ((run.HaplAMOVA != 0 || run.LocByLocAMOVA != 0) && !scan) {
            log << "\t\tComputing F statistics ...\n";
        }
        const std::clock_t start = get_sys_clock();
        if (!scan) {
            settings::set_message("Computing population genetic structure...");
        }
        if (whole_data_amova_asked(run) && matrix_usable) {
            if (htmlOutput && run.HaplAMOVA != 0) {
                print_js_doc_entry(run, 2, pooled ? "_gr_amova" : "_pop_amova", "AMOVA");
            }
            const AmovaAsAsked as_asked(run);
            (void)AMOVA(dist_mat, haplo_list, *samples, *structure, allele_db, &amova_res);
        }
        // A stopped run computes nothing more.
        if (run.LocByLocAMOVA != 0 && run.is_stop() == 0) {
            const int tasks = run.TaskNumber;
            const int pairwise_fst = run.ComputePairwiseFST;
            const int delta_mu = run.ComputeDeltaMuSqr;
            run.TaskNumber = TASK_AMOVA;
            run.ComputePairwiseFST = 0;
            run.ComputeDeltaMuSqr = 0;
            LocusByLocusAMOVA(res);
            run.TaskNumber = tasks;
            run.ComputePairwiseFST = pairwise_fst;
            run.ComputeDeltaMuSqr = delta_mu;
        }
        if (!scan) {
            log << "\t\tdone ! (" << clock_ms_since(start) << " ms)\n";
        }
    }

    if (exact_test && run.is_stop() == 0) {
        // The tree-menu entry is written for XML and HTML documents alike.
        print_js_doc_entry(run, 2, pooled ? "_gr_exct_tests" : "_pop_exct_tests", "Exact tests");
        DiffInterPop(&run, samples).make_all_tests();
    }
}

void Project::label_by_definitions(DistMat& mat, const Haplo_DB& list) {
    std::vector<my_string> names;
    names.reserve(static_cast<std::size_t>(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        names.push_back(list[i]->name());
    }
    mat.set_labels(std::move(names));
}

my_string Project::sample_of_haplotype(const Samples& current, const my_string& name) const {
    const Samples& own = unpooled_samples != nullptr ? *unpooled_samples : current;
    for (const Population* sample : own.sample_list) {
        const MY_TIArrayAsVector<PHaploDef>& entries = sample->haplo_entries;
        for (int i = 0; i < entries.GetItemsInContainer(); ++i) {
            if (entries[i]->name() == name) {
                return sample->sample_name;
            }
        }
    }
    return my_string();
}

void Project::number_for_amova(Samples& all_samples, Structure& groups) {
    // AMOVA numbers: the samples of the groups in group order, then the
    // samples in no group, in the order of the collection.
    for (Population* sample : all_samples.sample_list) {
        sample->sample_index = kNotNumbered;
    }
    int next = 0;
    for (int g = 0; g < groups.nb_groups; ++g) {
        for (Population* sample : groups.groups[static_cast<std::size_t>(g)]) {
            if (sample->sample_index == kNotNumbered) {
                sample->sample_index = next++;
            }
        }
    }
    for (Population* sample : all_samples.sample_list) {
        if (sample->sample_index == kNotNumbered) {
            sample->sample_index = next++;
        }
    }
}

GeneCopyAnalysesBytes Project::gene_copy_analyses_bytes() {
    return [this](double copies, double largest, int nb_samples) {
        settings& run = run_settings;
        if (!whole_data_amova_asked(run)) {
            return 0.0;
        }
        const AmovaAsAsked as_asked(run);
        return amova_bytes_beside_entries(run, copies, largest, nb_samples);
    };
}

int Project::AMOVA(DistMat& mat, Haplo_DB& list, Samples& all_samples, Structure& groups,
                   TAlleleDB& alleles, amova_results* results) {
    settings& run = run_settings;
    const bool amova = run.has_task(TASK_AMOVA);
    const bool pairwise = run.has_task(TASK_PAIRWISE_FST);
    const bool amova_asked = amova && (run.HaplAMOVA != 0 || run.LocByLocAMOVA != 0);
    if (amova_asked && IsAmovaStructure() == 0) {
        E.report(WARNING, kAmovaPlace, MessageCode::PROJECT_CONTAINS_INVALID_DATA_AFTER_CHECK);
        if (!pairwise) {
            return 0;
        }
    }

    const bool link = (amova || pairwise) &&
                      (amova_asked || run.ComputePairwiseFST != 0 || run.PrintMissIntermatchs != 0);
    if (link) {
        if (run.ComputeDistanceMatrixAMOVA != 0) {
            // The matrix was computed in the order of the list.
            if (list.associate_with2(mat) == 0) {
                E.report(ERROR, kAmovaPlace,
                         MessageCode::HAPLOTYPE_LIST_INCOMPATIBLE_WITH_DISTANCE_MATRIX);
                return 0;
            }
            label_by_definitions(mat, list);
        } else if (list.associate_with1(mat, [&](const my_string& name) {
                       return sample_of_haplotype(all_samples, name);
                   }) == 0) {
            E.report(WARNING, kAmovaPlace,
                     MessageCode::HAPLOTYPE_LIST_INCOMPATIBLE_WITH_DISTANCE_MATRIX);
            return 0;
        }

        number_for_amova(all_samples, groups);
    }

    run.current_samples = &all_samples;
    run.current_haplo_list = &list;
    try {
        const Amova analysis(run, &groups, &all_samples, &mat, &list, &alleles, &mantel, 1, 0,
                             results);
    } catch (const Amova::AmovaFatalError&) {
        tell(run.ofs(), "\nThe AMOVA could not be completed: it stopped on the problem reported "
                        "above, and gives no results for these samples.\n");
        return 0;
    }
    return 1;
}
