// The scan for loci under selection: each locus's FST (and FCT) from a
// locus-by-locus AMOVA compared with a null distribution of (heterozygosity,
// FST[, FCT]) points simulated one locus at a time under a finite or a
// hierarchical island model, or read from a file of earlier simulations. A
// parameter file beside the project switches to writing simulated data sets
// as project files instead.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "amova/amova.h"
#include "coalescent/genealgy.h"
#include "datamodel/hpopdb.h"
#include "datamodel/pheno.h"
#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "foundation/public.h"
#include "foundation/random.h"
#include "foundation/stop_signals.h"
#include "popgen/popgen.h"
#include "population/popbase_convert.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/xml.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "selection/selscan_core.h"
#include "selection/selscan_report.h"

namespace {

constexpr const char* kScanPlace = "Project::detectSelectedLociFromFSTHetComparison()";

// Deletes what the list holds and gives it back the entries taken aside.
template <class T> void hand_back(MY_TIArrayAsVector<T>& list, const std::vector<T*>& aside) {
    list.Flush();
    for (T* entry : aside) {
        list.Add(entry);
    }
}

void hand_back(Haplo_DB& list, const std::vector<HaploDef*>& aside) {
    list.flush();
    for (HaploDef* def : aside) {
        list.add(def);
    }
}

// What the scan changes and gives back on every way out: settings, streams,
// the project's samples, structure, allele database and haplotype list.
// The batch summary streams but the scan's own stay aside while it runs: its
// AMOVA runs, of the observed loci one at a time and of every simulated data
// set, are no analysis the user asked for and write no line to them.
// The observed loci and haplotype definitions stay the very objects that the
// samples point at: they are taken aside while the simulations use the
// database and the list, and the loci get back the results they held.
class ScanState {
  public:
    explicit ScanState(Project& project)
        : project_(project), run_(project.run_settings), data_type_(run_.get_data_type()),
          task_(run_.TaskNumber), distances_(run_.ComputeDistanceMatrixAMOVA),
          conventional_(run_.ComputeConventionalFST), samples_(project.samples),
          structure_(project.structure), current_samples_(run_.current_samples),
          current_structure_(run_.current_structure), genotypic_(project.samples->GenotypicData),
          blanks_made_(project.allele_db.blanks_made), doc_(run_.ofs()),
          error_doc_(E.get_result_file()), log_(_AOS_) {
        const TAlleleDB& db = project.allele_db;
        for (int l = 0; l < db.GetItemsInContainer(); ++l) {
            std::array<double, TLocus::NB_RESULTS> values{};
            for (int k = 0; k < TLocus::NB_RESULTS; ++k) {
                values[static_cast<size_t>(k)] = db[l]->result(k);
            }
            results_.push_back(values);
        }
        project.run_settings.selection_scan_running = true;
    }
    // Takes the observed loci aside while the simulations fill the database.
    void keep_loci() {
        loci_ = project_.allele_db.Release();
        loci_kept_ = true;
    }
    // Takes the observed haplotype definitions aside while the simulations
    // fill the list; they come back on the way out.
    void keep_definitions() {
        definitions_ = project_.haplo_list.release();
        definitions_kept_ = true;
    }
    ScanState(const ScanState&) = delete;
    ScanState& operator=(const ScanState&) = delete;
    ~ScanState() {
        run_.TaskNumber = task_;
        run_.ComputeDistanceMatrixAMOVA = distances_;
        run_.ComputeConventionalFST = conventional_;
        run_.set_data_type(data_type_);
        samples_->GenotypicData = genotypic_;
        project_.samples = samples_;
        project_.structure = structure_;
        run_.current_samples = current_samples_;
        run_.current_structure = current_structure_;
        run_.set_ofs(doc_);
        E.set_result_file(error_doc_);
        _AOS_ = log_;
        htmlOutput = true;
        TAlleleDB& db = project_.allele_db;
        if (loci_kept_) {
            hand_back(db, loci_);
        }
        for (int l = 0; l < db.GetItemsInContainer() && l < static_cast<int>(results_.size());
             ++l) {
            for (int k = 0; k < TLocus::NB_RESULTS; ++k) {
                db[l]->set_result(k, results_[static_cast<size_t>(l)][static_cast<size_t>(k)]);
            }
        }
        db.blanks_made = blanks_made_;
        if (definitions_kept_) {
            hand_back(project_.haplo_list, definitions_);
        }
        run_.selection_scan_running = false;
        PopGenetics::globalAllelicDB.destroy();
    }

    std::fstream* doc() const { return doc_; }
    // A report of the scan itself: to the run's log and result document,
    // which the scan's own AMOVA runs do not reach.
    void report(ErrorType kind, MessageCode code, const my_string& detail) const {
        std::ostream* const current_log = _AOS_;
        std::fstream* const current_doc = E.get_result_file();
        _AOS_ = log_;
        E.set_result_file(error_doc_);
        E.report(kind, kScanPlace, code, detail);
        _AOS_ = current_log;
        E.set_result_file(current_doc);
    }
    std::ostream& real_log() const { return log_ != nullptr ? *log_ : engine_log(); }

  private:
    Project& project_;
    settings& run_;
    TDataType data_type_;
    int task_;
    int distances_;
    int conventional_;
    Samples* samples_;
    Structure* structure_;
    Samples* current_samples_;
    Structure* current_structure_;
    int genotypic_;
    int blanks_made_;
    std::vector<std::array<double, TLocus::NB_RESULTS>> results_; // of the observed loci
    std::vector<TLocus*> loci_;                                   // the observed loci, handed back
    bool loci_kept_ = false;
    std::fstream* doc_;
    std::fstream* error_doc_;
    std::ostream* log_;
    std::vector<HaploDef*> definitions_; // the observed definitions, handed back
    bool definitions_kept_ = false;
    BatchStreamsAside batch_streams_{&ofs_selection_res};
};

// Opens a file that the scan reads when it is a regular file: a pipe would
// wait for a writer, a device may never end. Anything else under the name is
// reported in the run's log, naming it and saying `instead`, and opens
// nothing; a missing file opens nothing and is not reported.
std::ifstream open_scan_input(const ScanState& state, const std::string& path,
                              const std::string& instead) {
    if (is_irregular_file_path(path.c_str())) {
        state.report(
            ERROR, MessageCode::INVALID_DATA_OR_OUTPUT,
            my_string(
                ("\"" + path + "\" is not a regular file: it is not read, " + instead).c_str()));
        return std::ifstream();
    }
    return input_stream(path);
}

// Adds work, prints the progress line and tells whether a stop was asked.
bool progress(settings& run, double work) {
    settings::set_work_done(settings::work_done() + work);
    settings::print_message();
    return run.is_stop() != 0;
}

void set_progress(const std::string& text) {
    settings::set_message(my_string(text.c_str()));
    settings::print_message();
}

Mut_Type mutation_model(TDataType type) {
    switch (type) {
    case DNA:
        return MUT_DNA;
    case RFLP:
        return MUT_TWO_STATE;
    case MICROSAT:
        return MUT_STEPWISE;
    default:
        return MUT_INFINITE_ALLELES;
    }
}

bool one_snp(TDataType type) {
    return type == DNA || type == RFLP;
}

std::string folder_of(const my_string& file) {
    const std::filesystem::path p(file.c_str());
    const std::string dir = p.parent_path().string();
    return dir.empty() ? std::string() : dir + "/";
}

void write_structure_heading(std::ostream& doc, Structure& grouping, int groups) {
    doc << "-------------------------\n"
        << "Tested Genetic Structure:\n"
        << "-------------------------\n\n"
        << "No. of groups : " << groups << "\n\n"
        << grouping << "\n-------------------------\n\n";
}

// The observed values of every locus of the allele database.
struct ObservedLoci {
    std::vector<double> fst;
    std::vector<double> fct;
    std::vector<double> het_bp;
};

// The loci that the locus-by-locus AMOVA left out, and so the P-value table
// (they hold no FST), each with why.
void write_scan_left_out(std::ostream& doc, const std::vector<double>& fst,
                         const std::vector<LocusLeftOut>& left_out) {
    std::vector<LocusLeftOut> loci;
    for (const LocusLeftOut& l : left_out) {
        const auto at = static_cast<std::size_t>(l.locus);
        if (at < fst.size() && fst[at] == SELSCAN_LEFT_OUT) {
            loci.push_back(l);
        }
    }
    if (!loci.empty()) {
        Project::write_loci_left_out(doc, "Loci left out of the table (no FST):", loci);
        doc << "\n";
    }
}

// Hands the simulated samples, when the run is to stop as the scan ends, to
// the end of the process (keep_until_the_process_ends) instead of giving
// their memory back.
class StopLeaves {
  public:
    StopLeaves(const settings& run, std::unique_ptr<Samples>& simulated)
        : run_(run), simulated_(simulated) {}
    StopLeaves(const StopLeaves&) = delete;
    StopLeaves& operator=(const StopLeaves&) = delete;
    ~StopLeaves() {
        if (run_.is_stop() != 0) {
            keep_until_the_process_ends(simulated_.release());
        }
    }

  private:
    const settings& run_;
    std::unique_ptr<Samples>& simulated_; // not owned: the scan's
};

// The room of a short text of the string type (a name or the allele of one
// site): its buffer of 10 bytes.
constexpr std::size_t kShortTextRoom = 10;

// The bytes that one simulated locus of the scan takes at its peak, over
// `leaves` gene copies of the samples together, `largest` of them in the
// largest sample, while its AMOVA runs: its genealogy (the nodes with their
// sequences of one site, a slot per gene copy in the lists of the demes and,
// for a SNP, the lists of the candidate branches, with those of the locus
// before while they are made anew), the samples read from its leaves (of
// genotypic data an individual per two gene copies, with its name and texts,
// its two pseudo-haplotypes, its genotype and its slot; else the table of
// the classes of the leaves of the largest sample) and the AMOVA of the
// locus (the gene-copy entries of the individuals, and the AMOVA's own bytes
// per gene copy).
double simulated_locus_bytes(double leaves, double largest, bool genotypic, bool snp,
                             bool individual_level) {
    constexpr double kShortText = heap_bytes_of(kShortTextRoom);
    const double nodes = 2.0 * leaves - 1.0;
    double bytes = genealogy_bytes(leaves, 1, 0) + lineage_list_bytes(leaves);
    if (snp) {
        bytes += 2.0 * nodes * (sizeof(TNode*) + sizeof(double));
    }
    if (genotypic) {
        const double pseudo_haplotype = heap_bytes_of(sizeof(TPopHaplotype)) + 2.0 * kShortText;
        const double individual = heap_bytes_of(sizeof(TPhenotype)) + 3.0 * kShortText +
                                  2.0 * pseudo_haplotype + heap_bytes_of(sizeof(TGenotype)) +
                                  2.0 * sizeof(TPhenotype*);
        bytes += leaves / 2.0 * individual + gene_copy_entries_bytes(leaves);
    } else {
        bytes += leaf_classes_bytes(largest);
    }
    return bytes + leaves * amova_bytes_per_gene_copy(individual_level);
}

} // namespace

void Project::detectSelectedLociFromFSTHetComparison(bool hierarchical_islands) {
    settings& run = run_settings;
    set_progress("Detecting loci under selection ...");
    ScanState state(*this);
    Samples* const observed = samples;
    Structure* const grouping = structure;
    // The individuals of each simulated locus are given back before the next,
    // and the last at the end: from tens of thousands of gene copies on, in
    // loops that read the stop rather than in one merge of the allocator that
    // nothing can break.
    // A simulated locus has a leaf per gene copy of the observed samples,
    // whose sizes count their gene copies.
    const double leaves = observed->gene_copies();
    const SmallBlocksMergedWhenFreed merged_when_freed(
        leaves >= static_cast<double>(kCopiesBetweenStopReads));
    auto simulated = std::make_unique<Samples>();
    // A stop ends the process within moments of the scan: the simulated
    // locus under way, whose individuals and genealogy take seconds to give
    // back at tens of millions of gene copies, goes with the process.
    const StopLeaves left_on_stop(run, simulated);

    // The observed statistics come from a locus-by-locus AMOVA, whose
    // one-locus samples take entries of one gene copy each: samples that
    // cannot fit are refused at once, in the run's own log and document.
    if (!observed->one_locus_samples_fit(
            *grouping, memory_the_process_may_take(),
            amova_bytes_per_gene_copy(run.IncludeIndividualLevel != 0))) {
        return;
    }

    // Everything the AMOVA runs write goes to a stream opened on no file.
    std::fstream discard(std::string(), std::ios::in | std::ios::out);
    std::fstream& doc = *state.doc();
    std::ostream& log = state.real_log();
    run.set_ofs(&discard);
    E.set_result_file(&discard);
    _AOS_ = &discard;
    htmlOutput = false;

    allele_db.create_pop_freq_vector(observed->NbPopulations());
    allele_db.create_group_freq_vector(grouping->nb_groups);
    computeMeanHeterozygosityOverSamplesInStructure(*observed, *grouping);
    const int nb_loci = allele_db.GetItemsInContainer();
    if (progress(run, nb_loci)) {
        return;
    }

    // Observed statistics: a locus-by-locus AMOVA without permutations.
    const int kept_loc_by_loc = run.LocByLocAMOVA;
    const int kept_hapl = run.HaplAMOVA;
    const int kept_task = run.TaskNumber;
    run.LocByLocAMOVA = 1;
    run.HaplAMOVA = 0;
    run.TaskNumber = TASK_AMOVA;
    run.NumPermutationsAMOVA = 0;
    run.ComputeDistanceMatrixAMOVA = 1;
    run.ComputeConventionalFST = 0;
    if (!hierarchical_islands) {
        selscanRegroupIntoOne(*grouping);
    }
    Structure simulated_grouping = *grouping;
    GenStructCalculations(&discard);
    // The loci that got no FST, with why: the table leaves them out.
    const std::vector<LocusLeftOut> left_out = loci_left_out;
    // The missing data of the observed loci, which no AMOVA run of the scan writes.
    if (run.is_stop() == 0) {
        (void)report_missing_data_per_locus();
    }
    run.LocByLocAMOVA = kept_loc_by_loc;
    run.HaplAMOVA = kept_hapl;
    run.TaskNumber = kept_task;
    if (run.is_stop() != 0) {
        return;
    }

    const int obs_groups = grouping->nb_groups;
    const bool hier = obs_groups >= 2;
    ObservedLoci obs;
    for (int l = 0; l < nb_loci; ++l) {
        const TLocus& locus = *allele_db[l];
        const double fst = locus.result(TLocus::FST);
        obs.fst.push_back(fst);
        obs.het_bp.push_back(
            selscanHetBetweenPops(locus.result(TLocus::MEAN_HET_WITHIN_SAMPLES), fst));
        obs.fct.push_back(hier ? locus.result(TLocus::FCT) : SELSCAN_LEFT_OUT);
        if ((l + 1) % 10 == 0 && progress(run, 10)) {
            return;
        }
    }
    double mean_fst = selscanTargetMean(obs.fst, obs.fst, obs.het_bp);
    double mean_fct = hier ? selscanTargetMean(obs.fct, obs.fst, obs.het_bp) : 0.0;

    // Switch to the simulated data.
    const TDataType type = run.get_data_type();
    state.keep_definitions();
    state.keep_loci();
    useSelscanSimulatedData(*observed, *simulated, simulated_grouping);
    const Mut_Type model = mutation_model(type);
    int sim_groups = std::max(run.NumberOfGroupsForFDist2, obs_groups);
    int demes = run.NumberOfDemesForFDist2;
    int simulations = run.NumberOfSimsForFDist2;

    // The file-generation mode.
    const std::string project_dir = folder_of(settings::get_input_file());
    const std::string result_dir = folder_of(run.get_result_file());
    int cycles = 1;
    bool generate = false;
    std::ofstream list_of_sims;
    {
        const std::string param_path = project_dir + "simParamFile.txt";
        std::ifstream param_file =
            open_scan_input(state, param_path, "and no simulated data sets are written");
        SelscanSimParams params;
        const bool params_read = param_file && selscanReadSimParams(param_file, params);
        // A file whose reading failed gives no parameters, whatever it gave before.
        if (!report_read_error(param_file, kScanPlace, my_string(param_path.c_str())) &&
            params_read) {
            generate = true;
            cycles = params.cycles;
            mean_fst = params.target_fst();
            mean_fct = params.fct;
            if (params.groups > 0) {
                sim_groups = params.groups;
            }
            if (params.demes_per_group > 0) {
                demes = params.demes_per_group;
            }
            if (params.loci_per_file > 0) {
                simulations = params.loci_per_file;
            }
            (void)run.open_side_file(list_of_sims, (result_dir + "sims.vxb").c_str());
        }
    }
    SelscanSimulationPlan plan;
    plan.observed = observed;
    plan.grouping = grouping;
    plan.simulated_grouping = &simulated_grouping;
    plan.type = type;
    plan.model = model;
    plan.hierarchical = hier;
    plan.generate = generate;
    plan.genotypic = GenotypicData != 0;
    plan.demes = demes;
    plan.groups = sim_groups;
    plan.mean_fst = mean_fst;
    plan.mean_fct = mean_fct;
    plan.largest_theta = selscanLargestThetaPerDeme(mean_fst);
    const std::string stem = std::filesystem::path(settings::get_input_file().c_str()).stem();
    long seed = 1;

    // A simulated locus takes as much as the observed samples' gene copies ask for: what cannot
    // fit is refused before the first, unless the points are to be read from a file.
    const bool points_from_file =
        run.UseSimFileForFDist2 != 0 && run.SimFileNameForFDist2.length() > 0;
    if (!points_from_file && demes >= 2 && simulations > 0) {
        const Population* largest = nullptr;
        for (const Population* p : observed->sample_list) {
            if (largest == nullptr || p->sample_size > largest->sample_size) {
                largest = p;
            }
        }
        const double needed =
            largest == nullptr
                ? 0.0
                : simulated_locus_bytes(leaves, largest->sample_size, plan.genotypic, one_snp(type),
                                        run.IncludeIndividualLevel != 0);
        const MemoryBound bound = memory_the_process_may_take();
        if (!fits_in_memory(needed, bound)) {
            const std::string detail = gene_copy_refusal(
                largest->sample_name.c_str(), largest->sample_size,
                "a simulated locus of the scan for loci under selection, a genealogy of the " +
                    std::to_string(static_cast<long long>(leaves)) +
                    " gene copies of the samples together with the samples read from its leaves "
                    "and their AMOVA,",
                needed, bound,
                "lower the counts of its individuals or haplotypes, or leave out the scan for "
                "loci under selection (DetectSelectedLoci=0)");
            state.report(ERROR, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
                         my_string(detail.c_str()));
            keep_analysis_left_undone(detail);
            return;
        }
    }

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Samples accumulated;
        std::vector<std::unique_ptr<HaploDef>> earlier_definitions;
        SelscanNullDistribution null_dist(simulations);
        const std::string sim_path = result_dir + SELSCAN_SIM_FILE;
        // The pre-simulated file is read before the side file is rewritten:
        // it may be the side file of an earlier run of this project.
        int read_points = 0;
        bool read_from_side_file = false;
        if (run.UseSimFileForFDist2 != 0 && run.SimFileNameForFDist2.length() > 0) {
            std::ifstream presimulated =
                open_scan_input(state, run.SimFileNameForFDist2.c_str(),
                                "and the null distribution is simulated instead");
            if (presimulated) {
                SelscanNullDistribution from_file(simulations, 5000);
                read_points = selscanReadNullDistribution(presimulated, hier, from_file);
                // A part of a file that could not be read is no null distribution:
                // the loci are simulated instead.
                if (report_read_error(presimulated, kScanPlace, run.SimFileNameForFDist2)) {
                    read_points = 0;
                }
                if (read_points > 0) {
                    null_dist = from_file;
                    std::error_code unknown;
                    read_from_side_file = std::filesystem::equivalent(
                        run.SimFileNameForFDist2.c_str(), sim_path, unknown);
                }
            }
            log << "\t" << read_points << " points of the null distribution read from \""
                << run.SimFileNameForFDist2 << "\"\n";
        }
        std::ofstream sim_out;
        if (cycles == 1 && !read_from_side_file) {
            (void)run.open_side_file(sim_out, sim_path.c_str());
            selscanWriteSimHeader(sim_out, hier, mean_fst, mean_fct);
        }
        int failed = 0;
        // Fewer than one deme holds no sample: no simulation is run.
        // An island model needs two demes.
        const bool demes_usable = demes >= 2;
        if (read_points == 0 && demes_usable) {
            plan.simulations = simulations;
            SelscanSimulationSinks sinks;
            sinks.null_dist = &null_dist;
            sinks.sim_out = &sim_out;
            sinks.discard = &discard;
            sinks.accumulated = &accumulated;
            sinks.earlier_definitions = &earlier_definitions;
            failed = simulateSelscanLoci(plan, sinks, seed);
            if (failed == SELSCAN_STOPPED) {
                return;
            }
        }
        sim_out.close();
        if (failed > 0) {
            log << "\t" << failed << " of " << simulations
                << " coalescent simulations could not build their genealogy\n";
        }

        const std::string sim_name = stem + "_sim" + std::to_string(cycle) + ".vxp";
        {
            std::ofstream project_file;
            if (run.open_side_file(project_file, (result_dir + sim_name).c_str())) {
                project_file << static_cast<ProfileSettings&>(*this) << "\n"
                             << accumulated << "\n"
                             << *grouping << std::endl;
            }
        }
        if (cycles > 1) {
            set_progress("Detecting loci under selection: File " + std::to_string(cycle) + "/" +
                         std::to_string(cycles) + " with " + std::to_string(simulations) +
                         " simulated loci done ... ");
            list_of_sims << sim_name << "\n";
        }
        if (generate) {
            continue;
        }

        // P-values of the observed loci.
        write_structure_heading(doc, *grouping, hier ? obs_groups : 1);
        const bool none_run = read_points == 0 && !demes_usable;
        selscanWriteModelHeading(doc, hier, sim_groups, demes, none_run ? 0 : simulations);
        if (null_dist.points() == 0) {
            // No point of the null distribution: the test is not computed.
            std::string why;
            if (none_run) {
                why = "the number of simulated demes (" + std::to_string(demes) +
                      ") is below 2: an island model needs two demes; no coalescent "
                      "simulation was run";
            } else if (simulations <= 0) {
                why = "no coalescent simulation was asked for";
            } else {
                why = "none of the " + std::to_string(simulations) +
                      " coalescent simulations could build its genealogy";
            }
            std::ostringstream target;
            target << "target mean FST " << mean_fst;
            if (hier) {
                target << ", target mean FCT " << mean_fct;
            }
            doc << "FST" << (hier ? " and FCT" : "")
                << " P-values and quantile tables not computed: " << why << " (" << target.str()
                << ")\n\n";
            state.report(ERROR,
                         MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS,
                         my_string(("scan for loci under selection not computed: " + why).c_str()));
            return;
        }
        selscanWriteTableHeader(doc, hier);
        if (failed > 0) {
            doc << failed << " of " << simulations
                << " coalescent simulations could not build their genealogy and were left out\n\n";
        }
        std::ofstream obs_out;
        (void)run.open_side_file(obs_out, (result_dir + SELSCAN_OBS_FILE).c_str());
        {
            XmlBlock table(doc, "detSel_FStat_Pval");
            selscanWriteObsHeader(obs_out, hier);
            SelscanCounters fst_counters;
            SelscanCounters fct_counters;
            int tested = 0;
            const bool counting = _DETECT_SELECTION_ != 0;
            for (int l = 0; l < nb_loci; ++l) {
                SelscanLocusRow row;
                row.locus = l + 1;
                row.het_bp = obs.het_bp[static_cast<size_t>(l)];
                row.fst = obs.fst[static_cast<size_t>(l)];
                row.fct = obs.fct[static_cast<size_t>(l)];
                row.p_fst = selscanPValue(row.fst, row.het_bp, null_dist.het, null_dist.fst,
                                          null_dist.largest_het);
                if (hier) {
                    row.p_fct = selscanPValue(row.fct, row.het_bp, null_dist.het, null_dist.fct,
                                              null_dist.largest_het);
                }
                if (counting) {
                    if (fst_counters.count(row.fst, mean_fst, row.p_fst, row.het_bp)) {
                        ++tested;
                    }
                    if (hier) {
                        (void)fct_counters.count(row.fct, mean_fct, row.p_fct, row.het_bp);
                    }
                }
                if (row.fst != SELSCAN_LEFT_OUT) {
                    selscanWriteLocusRow(doc, obs_out, hier, row);
                }
                if ((l + 1) % 10 == 0 && progress(run, 10)) {
                    return;
                }
                set_progress("Detecting loci under selection: Calculating pValue of " +
                             std::to_string(l + 1) + "/" + std::to_string(nb_loci) + " locus ... ");
            }
            selscanWriteTableRule(doc, hier);
            doc << "\n";
            write_scan_left_out(doc, obs.fst, left_out);
            if (counting && ofs_selection_res != nullptr) {
                selscanWriteBatchLine(*ofs_selection_res, settings::get_input_file().c_str(),
                                      simulations, tested, fst_counters,
                                      hier ? &fct_counters : nullptr);
            }
        }
        {
            XmlBlock table(doc, "detSel_FST_CI");
            selscanWriteQuantileTable(doc, null_dist, false);
        }
        if (hier) {
            XmlBlock table(doc, "detSel_FCT_CI");
            selscanWriteQuantileTable(doc, null_dist, true);
        }
        selscanWriteClosing(doc);
        set_progress("Detecting loci under selection: done ... ");
    }
}

void Project::useSelscanSimulatedData(Samples& observed, Samples& simulated,
                                      Structure& simulated_grouping) {
    settings& run = run_settings;
    observed.GenotypicData = 0;
    static_cast<ProfileSettings&>(simulated) = observed;
    simulated.nb_hapl_classes = observed.nb_hapl_classes;
    simulated.set_run_settings(&run);
    samples = &simulated;
    structure = &simulated_grouping;
    run.current_samples = samples;
    run.TaskNumber = TASK_AMOVA;
    run.HaplAMOVA = 1;
    run.LocByLocAMOVA = 0;
    run.NumPermutationsAMOVA = 0;
}

int Project::simulateSelscanLoci(const SelscanSimulationPlan& plan, SelscanSimulationSinks& sinks,
                                 long& seed) {
    settings& run = run_settings;
    const bool snp = one_snp(plan.type);
    const bool hier = plan.hierarchical;
    const int simulations = plan.simulations;
    const int simulated_demes = hier ? plan.groups * plan.demes : plan.demes;
    int failed = 0;
    // The last locus of an earlier cycle is kept until here.
    if (!samples->clean_unless_stopped(&run)) {
        return SELSCAN_STOPPED;
    }
    for (int s = 0; s < simulations; ++s) {
        const double u1 = ran3(&seed);
        const double u2 = ran3(&seed);
        const double target_het =
            selscanTargetHet(plan.type, run.TargetHetLowBound, run.TargetHetHighBound, u1, u2);
        const double theta =
            selscanThetaPerDeme(plan.type, target_het, simulated_demes, plan.largest_theta);
        settings::set_work_done(settings::work_done() + 10.0);
        if ((s + 1) % 10 == 0) {
            set_progress("Detecting loci under selection: " + std::to_string(s + 1) + "/" +
                         std::to_string(simulations) + " simulations done ... ");
        }
        // A simulation of a large sample takes seconds: the stop is read before each one, after
        // each of its steps and within them.
        if (run.is_stop() != 0) {
            return SELSCAN_STOPPED;
        }
        if (plan.generate) {
            // The accumulated loci still point at the definitions
            // of earlier simulations: keep them until the cycle ends.
            for (HaploDef* d : haplo_list.release()) {
                sinks.earlier_definitions->emplace_back(d);
            }
        } else {
            haplo_list.flush();
        }
        vectors_built = 0;
        phenotypes_converted = 0;
        if (!hier) {
            static_cast<ProfileSettings&>(*plan.grouping) = *samples;
        }
        const int mutations =
            hier ? simulateSample(theta, 1, plan.model, 0.0, 1.0, 1.0, 1.0 / 3.0, 0, plan.mean_fst,
                                  plan.mean_fct, plan.observed, plan.grouping, plan.demes,
                                  plan.groups, plan.genotypic)
                 : simulateSample(theta, 1, plan.model, 0.0, 1.0, 1.0, 1.0 / 3.0, 0, plan.mean_fst,
                                  plan.observed, plan.grouping, plan.demes, plan.genotypic);
        if (mutations == kSimulationStopped) {
            return SELSCAN_STOPPED;
        }
        SelscanSimLine line;
        line.target_het = target_het;
        line.target_het_known = !snp;
        line.mutations = mutations;
        if (mutations < 0) {
            // No genealogy: the simulation gives no point.
            ++failed;
            if (!plan.generate) {
                selscanWriteSimLine(*sinks.sim_out, hier, line);
            }
            if (!samples->clean_unless_stopped(&run)) {
                return SELSCAN_STOPPED;
            }
            continue;
        }
        samples->GenotypicData = GenotypicData;
        PopGenetics::globalAllelicDB.destroy();
        if (plan.genotypic) {
            (void)samples->phen_to_gam(&haplo_list, this, &run);
            if (run.is_stop() != 0) {
                return SELSCAN_STOPPED;
            }
        }
        allele_db.destroy();
        allele_db.resize(1);
        if (plan.genotypic) {
            (void)samples->build_all_vectors(LocusSeparator);
        } else {
            (void)build_all_vectors(allele_db);
        }
        if (run.is_stop() != 0) {
            return SELSCAN_STOPPED;
        }
        if (plan.generate) {
            sinks.accumulated->addLocus(*samples, 0, simulations, plan.genotypic);
            if (run.is_stop() != 0) {
                return SELSCAN_STOPPED;
            }
        }
        allele_db.create_pop_freq_vector(samples->NbPopulations());
        allele_db.create_group_freq_vector(plan.simulated_grouping->nb_groups);
        if (!plan.generate) {
            amova_res = amova_results();
            GenStructCalculations(sinks.discard);
            if (run.is_stop() != 0) {
                return SELSCAN_STOPPED;
            }
            line.fst = amova_res.fst;
            line.fsc = amova_res.fsc;
            line.fct = amova_res.fct;
            computeMeanHeterozygosityOverSamplesInStructure(*samples, *plan.simulated_grouping);
            if (run.is_stop() != 0) {
                return SELSCAN_STOPPED;
            }
            line.het_wp = allele_db.GetItemsInContainer() > 0
                              ? allele_db[0]->result(TLocus::MEAN_HET_WITHIN_SAMPLES)
                              : 0.0;
            line.het_bp = selscanHetBetweenPops(line.het_wp, line.fst);
            if (line.fst == 0.0) {
                line.het_wp = 0.0;
                line.het_bp = 0.0;
            }
            sinks.null_dist->add(line.het_bp, line.fst, line.fct, hier);
            selscanWriteSimLine(*sinks.sim_out, hier, line);
        }
        if (s + 1 < simulations && !samples->clean_unless_stopped(&run)) {
            return SELSCAN_STOPPED;
        }
    }
    return failed;
}
