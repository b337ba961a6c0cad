// The preparation of a project's data for its analyses and the check of the
// scheduled tasks against those data, run once per project after reading it;
// the allele vectors of the haplotype list; the microsatellite repeat note.
#include <ctime>
#include <fstream>
#include <ostream>
#include <unordered_set>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"
#include "project/project.h"
#include "samples/sample.h"

namespace {

constexpr const char* kTasksPlace = "Project::make_run_possible()";
constexpr const char* kUnusedMatrixPlace = "Project::report_unused_matrix()";

// Markov chains of the linkage and Hardy-Weinberg tests need at least this
// many dememorisation steps; fewer are replaced by kDememorisationSteps.
constexpr int kMinDememorisationSteps = 500;
constexpr int kDememorisationSteps = 1000;

// Raises too few dememorisation steps of one test to the default, with the
// log line naming the test and the value given.
void check_dememorisation(int& steps, const char* test, std::ostream& log) {
    if (steps < kMinDememorisationSteps) {
        log << " Too few steps for dememorization (" << steps << " ) in " << test
            << " test, setting it to " << kDememorisationSteps << "...\n";
        steps = kDememorisationSteps;
    }
}

// The definitions of the haplotype list that the samples' entries point at;
// unfinished once the run is to stop.
std::unordered_set<const HaploDef*> definitions_of_entries(const Samples& samples,
                                                           const settings& run) {
    std::unordered_set<const HaploDef*> pointed;
    long read = 0;
    for (const Population* sample : samples.sample_list) {
        for (const PHaploDef* entry : sample->haplo_entries) {
            if (run_is_stopped_at(&run, ++read)) {
                return pointed;
            }
            (void)pointed.insert(entry->definition());
        }
    }
    return pointed;
}

// Leaves out of the haplotype list the definitions that the entries pointed
// at before the check of the samples and no longer do: the check removed
// every entry of missing data alone, which compares equal to any haplotype
// and so would stand at distance 0 from all in the matrix between
// haplotypes, its network and the AMOVA. Said in the log.
void leave_out_removed_definitions(Haplo_DB& list,
                                   const std::unordered_set<const HaploDef*>& before,
                                   const std::unordered_set<const HaploDef*>& after) {
    my_string first;
    const int left = list.leave_out([&](const HaploDef& def) {
        const bool removed = before.count(&def) != 0 && after.count(&def) == 0;
        if (removed && first.length() == 0) {
            first = def.name();
        }
        return removed;
    });
    if (left > 0) {
        engine_log() << "\t\t" << left
                     << " haplotype(s) of missing data alone left out of the samples and of the "
                        "haplotype list, the first \""
                     << as_text(first) << "\"\n";
    }
}

} // namespace

int Project::build_all_vectors(TAlleleDB& db) {
    for (int i = 0; i < haplo_list.size(); ++i) {
        if (run_settings.is_stop() != 0) {
            break; // unfinished: the run ends without them
        }
        haplo_list[i]->build_haplovect(&db, LocusSeparator, 0, 0.1);
    }
    return haplo_list.size();
}

void Project::convertMicrosatToNumberOfRepeats() {
    if (DataType == MICROSAT) {
        engine_log() << "\nSkipping microsat repeat length detection\n";
    }
}

void Project::report_unused_matrix(const my_string& matrix_name, DistanceChoice asked) {
    const settings& run = run_settings;
    const bool pairwise = run.has_task(TASK_PAIRWISE_FST);
    const bool mantel_fst = run.has_task(TASK_MANTEL) && !mantel.y_is_custom();
    const bool distances_taken =
        (run.has_task(TASK_AMOVA) && run.HaplAMOVA != 0) ||
        (pairwise && (run.ComputePairwiseFST != 0 || run.UnequalPopSizeDiv != 0 ||
                      run.PrintMissIntermatchs != 0)) ||
        mantel_fst;
    if (!distances_taken ||
        (run.ComputeDistanceMatrixAMOVA == 0 && run.ComputeConventionalFST == 0)) {
        return;
    }
    // The distances that stand in its place: without data to compare, the
    // haplotypes of frequency data are all one step apart.
    const std::string computed =
        run.ComputeConventionalFST != 0
            ? "the analyses between samples take every two haplotypes as one step apart (the "
              "F-statistics of the haplotype frequencies alone)"
            : "the analyses between samples compute the distances between haplotypes from the "
              "data";
    // What asked for them, and what uses the matrix.
    const std::string why =
        asked.conventional != 0
            ? "as ComputeConventionalFST=1 asks; set ComputeConventionalFST=0 and "
              "ComputeDistanceMatrixAMOVA=0 in the settings file to use the matrix"
        : asked.computed != 0
            ? "as ComputeDistanceMatrixAMOVA=1 asks; set ComputeDistanceMatrixAMOVA=0 in the "
              "settings file to use the matrix"
            : "as the Mantel section's YMatrix of pairwise FSTs asks: with it the distances "
              "are computed whatever ComputeDistanceMatrixAMOVA says";
    E.report(WARNING, kUnusedMatrixPlace, MessageCode::DISTANCE_MATRIX_IN_PROJECT_FILE_IS_IGNORED,
             my_string(("the project's distance matrix \"" + std::string(matrix_name.c_str()) +
                        "\" is not used: " + computed + ", " + why)
                           .c_str()));
}

int Project::make_run_possible() {
    std::ostream& log = engine_log();
    settings& run = run_settings;
    const bool genotypic = GenotypicData != 0;
    const bool known_phase = GameticPhase != 0;
    // Known gametic phase cannot be combined with recessive data in the
    // analyses between samples.
    const auto phase_with_recessive_data = [&] {
        return samples->GenotypicData != 0 && RecessiveData != 0 && GameticPhase != 0;
    };
    const auto build_haplotype_vectors = [&] {
        log << "\t\tBuilding vectors of alleles...";
        const std::clock_t start = get_sys_clock();
        (void)build_all_vectors(allele_db);
        vectors_built = 1;
        log << "\n\t\tdone in " << clock_ms_since(start) << " ms\n";
    };
    const auto convert_phenotypes = [&] {
        log << "\t\tProcessing phenotypes into pseudo-haplotypes...";
        const std::clock_t start = get_sys_clock();
        (void)samples->phen_to_gam(&haplo_list, this, &run, gene_copy_analyses_bytes());
        phenotypes_converted = 1;
        log << "\n\t\tdone in " << clock_ms_since(start) << " ms\n";
    };
    const auto gametes_and_vectors = [&] {
        if (phenotypes_converted == 0) {
            convert_phenotypes();
        }
        if (vectors_built == 0) {
            build_haplotype_vectors();
        }
    };

    log << "  Checking all selected options..." << std::endl;
    if (!genotypic && run.has_task(TASK_HARDY_WEINBERG)) {
        log << "     !!!Hardy-Weinberg disequilibrium test is not possible on Haplotypic data,\n"
            << "        this task will be skipped." << std::endl;
        run.drop_task(TASK_HARDY_WEINBERG);
    }
    // The Mantel test relates the samples' pairwise FST unless its Y matrix
    // is the user's own: asked for alone, it runs as with the pairwise FST
    // asked for, which every step below then prepares (genotypes of known
    // phase into gene copies among them).
    if (run.has_task(TASK_MANTEL) && !run.has_task(TASK_PAIRWISE_FST) && !mantel.y_is_custom()) {
        run.TaskNumber |= TASK_PAIRWISE_FST;
    }
    run.allele_db_ptr = &allele_db;
    samples->init_all_pointers(&allele_db);
    if (samples->NbPopulations() == 0) {
        E.report(ERROR, kTasksPlace, MessageCode::NO_SAMPLES_HAVE_BEEN_DEFINED);
        return 0;
    }
    (*samples)[0]->make_all_blanks(LocusSeparator);
    samples->drop_uncounted_individuals();
    if (samples->GenotypicData != 0) {
        log << "\t\tBuilding vectors of alleles...";
        const std::clock_t start = get_sys_clock();
        (void)samples->build_all_vectors(LocusSeparator);
        log << "\n\t\tdone in " << clock_ms_since(start) << " ms\n";
    }
    if (!genotypic && vectors_built == 0) {
        build_haplotype_vectors();
    }
    // The preparation of large data takes a while: a run that is to stop
    // ends it unfinished.
    const std::unordered_set<const HaploDef*> given = definitions_of_entries(*samples, run);
    if (run.is_stop() != 0 || samples->verify_data() == 0) {
        return 0;
    }
    // Both sets whole, or the run ends here: a set cut short by the stop
    // would leave out definitions that entries still point at.
    const std::unordered_set<const HaploDef*> kept = definitions_of_entries(*samples, run);
    if (run.is_stop() != 0) {
        return 0;
    }
    leave_out_removed_definitions(haplo_list, given, kept);
    if (genotypic && known_phase) {
        gametes_and_vectors();
    }
    if (genotypic && !known_phase && run.RecessiveAllelesEM == 0 &&
        (run.has_task(TASK_STANDARD_INDICES) || run.has_task(TASK_MOLECULAR_DIVERSITY) ||
         run.DetectSelectedLoci != 0)) {
        gametes_and_vectors();
    }
    if (run.is_stop() != 0) {
        return 0;
    }
    if (run.has_task(TASK_EXACT_DIFFERENTIATION) && phase_with_recessive_data()) {
        E.report(ERROR, kTasksPlace, MessageCode::KNOWN_GAMETIC_PHASE_WITH_RECESSIVE_DATA);
        return 0;
    }
    if (run.has_task(TASK_ASSIGNMENT) && samples->GenotypicData == 0) {
        log << "   !!!The computation of the likelihood of all individuals in each\n"
            << "      population is only possible for Genotypic data \n"
            << "      skipping the task...\n";
        run.drop_task(TASK_ASSIGNMENT);
    }

    // The analyses between samples.
    const bool no_matrix = dist_mat.get_nb_labels() == 0;
    if (run.has_task(TASK_AMOVA) || run.has_task(TASK_PAIRWISE_FST) ||
        (DataType == FREQUENCY && run.EliminateRedondHaplodefs != 0)) {
        if (phase_with_recessive_data()) {
            E.report(ERROR, kTasksPlace, MessageCode::KNOWN_GAMETIC_PHASE_WITH_RECESSIVE_DATA);
            return 0;
        }
        if (run.ComputeConventionalFST != 0) {
            run.ComputeDistanceMatrixAMOVA = 1;
        }
        if (run.ComputeDistanceMatrixAMOVA == 0 && no_matrix) {
            log << "    !!!No matrix was specified in input file, Varnex will compute it from the "
                   "data\n";
            run.ComputeDistanceMatrixAMOVA = 1;
        }
        if (DataType == FREQUENCY && no_matrix && run.ComputeConventionalFST == 0) {
            log << "   !!!No molecular information is available for testing genetic structure,\n"
                << "      haplotype frequencies will be used, and conventional Fst will be "
                   "computed\n";
            run.ComputeDistanceMatrixAMOVA = 1;
            run.ComputeConventionalFST = 1;
        }
        if (DataType == FREQUENCY && run.ComputeDistanceMatrixAMOVA != 0) {
            run.ComputeConventionalFST = 1;
        }
        if (run.ComputeDistanceMatrixAMOVA == 1 && vectors_built == 0 && !genotypic &&
            DataType != DNA && DataType != RFLP) {
            (void)build_all_vectors(allele_db);
            vectors_built = 1;
        }
    }
    if (run.has_task(TASK_AMOVA) && (run.HaplAMOVA != 0 || run.LocByLocAMOVA != 0) &&
        IsAmovaStructure() == 0) {
        run.drop_task(TASK_AMOVA);
        static constexpr const char* kSkipped[] = {
            "  An AMOVA analysis was selected and no Genetic structure\n",
            "  is defined, AMOVA task is skipped."};
        log << kSkipped[0] << kSkipped[1] << std::endl;
        if (std::fstream* document = run.ofs(); document != nullptr) {
            *document << kSkipped[0] << kSkipped[1] << std::endl;
        }
    }
    log << "  done!" << std::endl;

    log << "  check selected settings..." << std::endl;
    check_dememorisation(run.MarkovChainDememorisationStepsLD, "linkage disequilibrium", log);
    check_dememorisation(run.MarkovChainDememorisationStepsHW, "Hardy-Weinberg disequilibrium",
                         log);
    log << "  done!" << std::endl;

    if (DataType == FREQUENCY) {
        run.InferHaplotypeDefinitionFromDistanceMatrix = 0;
    }
    if (run.has_task(TASK_HARDY_WEINBERG) && run.RecessiveAllelesEM != 0) {
        log << "   !!!Hardy-Weinberg disequilibrium test is not possible with recessive data,\n"
            << "      skipping task...\n";
        run.drop_task(TASK_HARDY_WEINBERG);
    }
    if ((run.EliminateRedondHaplodefs != 0 ||
         run.InferHaplotypeDefinitionFromDistanceMatrix != 0) &&
        (!genotypic || known_phase)) {
        if (eliminate_redond_haplodef() == 0) {
            // Nothing was merged: the samples keep their own haplotypes.
            log << "   !!!The haplotype definitions could not be checked for redundancy,\n"
                << "      identical haplotypes are not merged.\n";
            run.InferHaplotypeDefinitionFromDistanceMatrix = 0;
        }
        if (run.ComputeDistanceMatrixAMOVA != 0) {
            dist_mat.reset();
        }
    }
    if (DataType == MICROSAT) {
        run.drop_task(TASK_EWENS_WATTERSON);
        run.drop_task(TASK_CHAKRABORTY);
    }
    // Genotypes of unknown phase have no haplotypes to relate.
    if (genotypic && !known_phase) {
        run.PrintMinSpannNetworkPop = 0;
        run.PrintMinSpannNetworkGlob = 0;
        run.PrintDistanceMatrix = 0;
        run.PrintPopDistMat = 0;
        run.PrintHaplDistMat = 0;
    }
    return 1;
}
