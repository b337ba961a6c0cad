// One AMOVA per polymorphic locus: the locus-by-locus AMOVA of the genetic
// structure calculations, its tables and the AMOVA averaged over loci.
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amova_table.h"
#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/memory_limit.h"
#include "foundation/public.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/html_out.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kLocusPlace = "Project::LocusByLocusAMOVA()";
constexpr const char* kAmovaPlace = "Project::AMOVA()";
// The ten AMOVA values of a locus whose one-locus data could not be made.
constexpr double kNotBuilt = -2.0;
constexpr int kMonomorphicPerLine = 30;

void set_locus_values(TLocus& locus, const double (&values)[10]) {
    for (int k = 0; k < 10; ++k) {
        locus.set_result(TLocus::VA + k, values[k]);
    }
}

void set_locus_values(TLocus& locus, double value) {
    const double all[10] = {value, value, value, value, value, value, value, value, value, value};
    set_locus_values(locus, all);
}

// The distance line of the section head.
void print_distance_method(std::ostream& out, const settings& run) {
    if (run.ComputeConventionalFST != 0) {
        out << "Computing conventional F-Statistics from haplotype frequencies" << std::endl;
    } else if (run.ComputeDistanceMatrixAMOVA != 0 && run.get_data_type() != FREQUENCY) {
        out << "Distance method for locus-by-locus analysis: ";
        run.print_distance_method(out, run.DistanceMethodAMOVA);
    }
    out << std::endl;
}

// A rule of `count` dashes and a line end.
void rule(std::ostream& out, int count) {
    out << std::string(static_cast<std::size_t>(std::max(count, 0)), '-') << "\n";
}

// The two population-specific tables (absolute, then relative) of one index.
void print_population_tables(std::ostream& out, const AMOVA_table& table,
                             const std::vector<my_string>& names, const char* index,
                             void (AMOVA_table::*rows)(std::ostream&, int, bool) const) {
    int width = 10;
    for (const my_string& n : names) {
        width = std::max(width, static_cast<int>(n.length()) + 2);
    }
    const int rule_length = width * static_cast<int>(names.size()) + 21;
    const auto heading = [&] {
        out.setf(std::ios::right, std::ios::adjustfield);
        out << std::setw(7) << "Locus" << std::setw(14) << (std::string("Average ") + index);
        for (const my_string& n : names) {
            out << std::setw(width) << as_text(n);
        }
        out << "\n";
    };
    out << "\n\n"
        << std::string(71, '-') << "\nPopulation specific " << index
        << " indices per polymorphic locus (absolute values)\n";
    rule(out, rule_length);
    heading();
    rule(out, rule_length);
    (table.*rows)(out, width, false);
    rule(out, rule_length);
    out << "\n"
        << std::string(99, '-') << "\nPopulation specific " << index
        << " indices per polymorphic locus (relative values (%) compared to average " << index
        << ")\n";
    rule(out, rule_length);
    heading();
    rule(out, rule_length);
    (table.*rows)(out, width, true);
    rule(out, rule_length);
}

const char* left_out_reason(LocusLeftOut::Why why) {
    switch (why) {
    case LocusLeftOut::Why::NotInAlleleDatabase:
        return "not in the allele database";
    case LocusLeftOut::Why::NoDataInSample:
        return "no data in sample ";
    case LocusLeftOut::Why::NoOneLocusData:
        return "its one-locus data could not be made";
    case LocusLeftOut::Why::NoDistanceMatrix:
        break;
    }
    return "no distance matrix could be computed";
}

// The one-locus data of a locus: its definitions, its samples, which point
// into them, and its structure, which points into the samples, so that they
// go in reverse order. The samples hold entries of one gene copy each, which
// take seconds to give back at tens of millions of gene copies: they go with
// the stop read among them, and what a stop leaves goes with the process
// (Samples::clean_or_leave_to_the_process_end), which the stop ends.
struct OneLocusData {
    explicit OneLocusData(const settings& of_run) : run(of_run) {}
    OneLocusData(const OneLocusData&) = delete;
    OneLocusData& operator=(const OneLocusData&) = delete;
    ~OneLocusData() { samples.clean_or_leave_to_the_process_end(&run); }

    Haplo_DB list;
    Samples samples;
    Structure structure;
    const settings& run; // not owned: the project's
};

} // namespace

void Project::write_loci_left_out(std::ostream& out, const char* heading,
                                  const std::vector<LocusLeftOut>& loci) {
    out << heading << "\n" << std::string(std::string(heading).size(), '-') << "\n";
    for (const LocusLeftOut& l : loci) {
        out << std::setw(6) << l.locus + 1 << ": " << left_out_reason(l.why);
        if (l.why == LocusLeftOut::Why::NoDataInSample) {
            out << "\"" << as_text(l.sample) << "\"";
        }
        out << "\n";
    }
}

void Project::LocusByLocusAMOVA(std::fstream* res) {
    settings& run = run_settings;
    std::ostream& log = engine_log();
    // Without a result document the tables go nowhere.
    std::ostream discard(nullptr);
    std::ostream& out = res != nullptr ? static_cast<std::ostream&>(*res) : discard;

    AMOVA_table table;
    std::vector<int> monomorphic;
    // The polymorphic loci that get no AMOVA, and so no place in the average.
    std::vector<LocusLeftOut>& left_out = loci_left_out;
    left_out.clear();

    out << "\n********************"
        << "\nLocus by locus AMOVA:"
        << "\n********************\n"
        << std::endl;
    const int saved_method = run.DistanceMethodAMOVA;
    const TDataType type = run.get_data_type();
    if (type == DNA || type == RFLP) {
        run.DistanceMethodAMOVA = 0;
    }
    print_distance_method(out, run);

    // One-locus samples of individuals too large for the memory are refused
    // before the first locus: each locus would take the same.
    if (!samples->one_locus_samples_fit(
            *structure, memory_the_process_may_take(),
            amova_bytes_per_gene_copy(run.IncludeIndividualLevel != 0))) {
        run.DistanceMethodAMOVA = saved_method;
        return;
    }
    // From tens of thousands of gene copies on, the allocator merges each
    // small block as it is freed, so that giving back the one-locus samples
    // of a locus takes its time in loops that read the stop and not in one
    // merge, seconds long at 10^7 individuals, at the next large request.
    const SmallBlocksMergedWhenFreed merged_when_freed(
        samples->gene_copies() >= static_cast<double>(kCopiesBetweenStopReads));
    const int nb_loci = haplo_list.size() > 0 ? haplo_list[0]->nb_loci() : 0;
    const char missing = missing_data();
    // A stopped run ends the loci here.
    for (int l = 0; l < nb_loci && run.is_stop() == 0; ++l) {
        if (l >= allele_db.nb_loci()) {
            // The definitions hold more loci than the allele database.
            std::string detail("locus ");
            detail.append(std::to_string(l + 1));
            detail.append(" is not in the allele database and is not analysed");
            E.report(WARNING, kLocusPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string(detail.c_str()));
            left_out.push_back({l, LocusLeftOut::Why::NotInAlleleDatabase, my_string()});
            continue;
        }
        TLocus& locus = *allele_db[l];
        if (!locus.is_polymorph(missing)) {
            monomorphic.push_back(l);
            continue;
        }
        OneLocusData one(run);
        Haplo_DB& one_list = one.list;
        Samples& one_samples = one.samples;
        Structure& one_structure = one.structure;
        if (one_samples.build_one_loci_sample(l, samples, structure, &one_list) == 0) {
            set_locus_values(locus, kNotBuilt);
            // A sample without data is the last one the builder added.
            const int built = one_samples.NbPopulations();
            if (built > 0 && one_samples[built - 1]->nb_haplo_entries == 0) {
                left_out.push_back(
                    {l, LocusLeftOut::Why::NoDataInSample, one_samples[built - 1]->sample_name});
            } else {
                left_out.push_back({l, LocusLeftOut::Why::NoOneLocusData, my_string()});
            }
            continue;
        }
        (void)one_structure.build_one_loci_str(&one_samples, structure);

        const int tasks = run.TaskNumber;
        const int keep_null = run.KeepNullDistrib;
        const auto restore = [&] {
            run.TaskNumber = tasks;
            run.KeepNullDistrib = keep_null;
            run.current_samples = samples;
            run.current_haplo_list = &haplo_list;
        };
        if (IsAmovaStructure() == 0) {
            E.report(WARNING, kAmovaPlace, MessageCode::PROJECT_CONTAINS_INVALID_DATA_AFTER_CHECK);
            restore();
            run.DistanceMethodAMOVA = saved_method;
            return;
        }
        run.drop_task(TASK_PAIRWISE_FST);
        run.drop_task(TASK_MANTEL);
        run.KeepNullDistrib = 0;

        if (calc_dist_matrix(one_list, run.DistanceMethodAMOVA, run.GammaAValueAMOVA) == 0) {
            // No matrix for this locus: its AMOVA would run on another
            // locus's distances.
            set_locus_values(locus, kNotBuilt);
            left_out.push_back({l, LocusLeftOut::Why::NoDistanceMatrix, my_string()});
            restore();
            continue;
        }
        label_by_definitions(dist_mat, one_list);
        number_for_amova(one_samples, one_structure);
        run.current_samples = &one_samples;
        run.current_haplo_list = &one_list;

        if (locus.nb_alleles() <= 2 || !locus.is_polymorph(missing)) {
            set_locus_values(locus, 0.0);
            restore();
            continue;
        }
        try {
            auto record = std::make_unique<amova_results>();
            record->locus = l;
            // The permuted components are summed over the loci for the average's tests.
            record->permuted_sums = &table.permuted_sums;
            {
                const Amova analysis(run, &one_structure, &one_samples, &dist_mat, &one_list,
                                     &allele_db, &mantel, 0, 1, record.get());
            }
            const amova_results& r = *record;
            const double values[10] = {r.sigma_a, r.sigma_b, r.sigma_c, r.sigma_d, r.sigma_total,
                                       r.fis,     r.fst,     r.fsc,     r.fct,     r.fit};
            set_locus_values(locus, values);
            (void)table.locus_results.Add(record.release());
        } catch (const Amova::AmovaFatalError&) {
            restore();
            run.DistanceMethodAMOVA = saved_method;
            return;
        }
        restore();
    }

    log << "\tEnd of locus-by-locus computations" << std::endl;
    run.DistanceMethodAMOVA = saved_method;

    out << "List of loci with only one allele:\n" << std::string(34, '-') << "\n\n";
    for (std::size_t k = 0; k < monomorphic.size(); ++k) {
        out << monomorphic[k] + 1 << " ";
        if ((k + 1) % kMonomorphicPerLine == 0) {
            out << "\n";
        }
    }
    out << "\n";
    if (!left_out.empty()) {
        out << "\n";
        write_loci_left_out(out,
                            "Loci left out of the table and of the average over loci:", left_out);
    }

    const bool pooled = samples->pooled_groups;
    if (res != nullptr && res->is_open()) {
        print_js_doc_entry(run, 2, pooled ? "gr_Loc_by_Loc_AMOVA" : "pop_Loc_by_Loc_AMOVA",
                           "Locus by locus AMOVA");
    }
    out << "\n"
        << std::string(40, '-') << "\nAMOVA Results for polymorphic loci only:"
        << "\n"
        << std::string(40, '-') << "\n\n";
    table.print_table_header(out);
    log << "\tPrinting locus-by_locus AMOVA results in table...";
    table.print_table(out);
    log << " done!\n";

    const int code = table.locus_results.IsEmpty() != 0 ? 0 : table.locus_results[0]->amova_type;
    if (run.PopSpecificFST != 0 && (code == 1 || code == 7)) {
        const int wanted = table.locus_results[0]->df1 + 1;
        std::vector<my_string> names;
        if (structure->nb_groups > 0) {
            const TGroup& first = structure->groups[0];
            for (int j = 0; j < std::min(wanted, first.GetItemsInContainer()); ++j) {
                names.push_back(first[j]->sample_name);
            }
        }
        print_population_tables(out, table, names, "FST", &AMOVA_table::print_Fst_per_pop_table);
    }
    if (!run.selection_scan_running) {
        table.print_average_loci(out, &run);
    }
    if (run.PopSpecificFIS != 0 && (code == 2 || code == 4 || code == 6)) {
        if (run.current_samples != nullptr && run.ofs() != nullptr) {
            const bool pooled_now = run.current_samples->pooled_groups;
            run.current_samples->print_computation_anchor(
                2, run, my_string(pooled_now ? "LBL_GR_AMOVA_FIS" : "LBL_POP_AMOVA_FIS"),
                my_string(pooled_now ? "FIS per group per locus" : "FIS per pop per locus"));
        }
        std::vector<my_string> names;
        for (int g = 0; g < structure->nb_groups; ++g) {
            for (const Population* member : structure->groups[static_cast<std::size_t>(g)]) {
                names.push_back(member->sample_name);
            }
        }
        print_population_tables(out, table, names, "FIS", &AMOVA_table::print_Fis_per_pop_table);
    }
    out << std::endl;
}
