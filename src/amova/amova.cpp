// The AMOVA run object: its set-up, the choice of the design, the head of
// the AMOVA section and the pairwise part.
#include "amova/amova.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <ctime>
#include <new>
#include <sstream>
#include <string>

#include "amova/amova_pairwise.h"
#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "foundation/public.h"
#include "population/popbase.h"
#include "population/popbase_convert.h"
#include "runenv/glbobj.h"
#include "runenv/html_out.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"

namespace {

constexpr const char* kInitializePlace = "Amova::initialize()";

// Allocation steps of the set-up left before a simulated exhaustion;
// negative: no limit.
int allocations_left = -1;

// One allocation step of the set-up: fails when the test hook says so.
void take_allocation_step() {
    if (allocations_left == 0) {
        throw std::bad_alloc();
    }
    if (allocations_left > 0) {
        --allocations_left;
    }
}

template <class T> void allocate(std::vector<T>& v, std::size_t n) {
    take_allocation_step();
    v.assign(n, T{});
}

// The same for a vector of one element per gene copy, filled in parts
// between which the stop of `run` is read: false once the run is to stop.
template <class T>
[[nodiscard]] bool allocate_per_copy(std::vector<T>& v, std::size_t n, const settings* run) {
    take_allocation_step();
    return assign_in_parts(v, n, run);
}

// AMOVA counts as scheduled with task bit 512 and HaplAMOVA or LocByLocAMOVA.
bool amova_scheduled(const settings& s) {
    return (s.TaskNumber & TASK_AMOVA) != 0 && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0);
}

// The set-up serves the AMOVA and the pairwise distances; both need the
// AMOVA numbers, which the project gives only with task bit 512 or 1024.
bool setup_wanted(const settings& s) {
    const bool asked =
        amova_scheduled(s) || s.ComputePairwiseFST != 0 || s.PrintMissIntermatchs != 0;
    return asked && (s.TaskNumber & (TASK_AMOVA | TASK_PAIRWISE_FST)) != 0;
}

bool pairwise_wanted(const settings& s) {
    return (s.TaskNumber & (TASK_PAIRWISE_FST | TASK_MANTEL)) != 0 || s.ComputeDeltaMuSqr != 0;
}

// One row of the design selector: which data it applies to and the case
// for G = 1 and P1 = 1, G = 1 and P1 > 1, G > 1, and G = 1 with P1 = 0.
struct CaseRow {
    bool (*applies)(const AmovaCaseInputs&);
    int one_population;
    int one_group;
    int groups;
    int empty_first_group;
};

bool unphased(const AmovaCaseInputs& in) {
    return in.genotypic_data != 0 && in.gametic_phase == 0;
}

const CaseRow kCaseRows[] = {
    {[](const AmovaCaseInputs& in) { return in.genotypic_data == 0; }, 0, 3, 5, 0},
    {[](const AmovaCaseInputs& in) {
         return in.genotypic_data != 0 && in.gametic_phase != 0 && in.individual_level != 0;
     },
     2, 4, 6, 0},
    {[](const AmovaCaseInputs& in) {
         return in.genotypic_data != 0 && in.gametic_phase != 0 && in.individual_level == 0;
     },
     0, 3, 5, 0},
    {[](const AmovaCaseInputs& in) { return unphased(in) && in.recessive != 0; }, 0, 9, 10, 0},
    {[](const AmovaCaseInputs& in) {
         return unphased(in) && in.individual_level != 0 && in.conventional_fst == 0;
     },
     2, 4, 6, 2},
    {[](const AmovaCaseInputs& in) {
         return unphased(in) && in.individual_level != 0 && in.conventional_fst != 0;
     },
     0, 7, 8, 0},
    {[](const AmovaCaseInputs& in) { return unphased(in) && in.individual_level == 0; }, 0, 7, 8,
     0},
};

// The designs and the result codes they leave in the record, by case, and
// whether the design has the level of individuals, whose sums within
// individuals take the two gene copies of every individual.
struct CaseEntry {
    int amova_case;
    int (Amova::*design)();
    int result_code;
    bool individual_level;
};

const CaseEntry kCases[] = {
    {2, &Amova::AMOVA_1G_1P_I, 6, true},   {3, &Amova::AMOVA_1G_P_H, 1, false},
    {4, &Amova::AMOVA_1G_P_I, 2, true},    {5, &Amova::AMOVA_G_P_H, 3, false},
    {6, &Amova::AMOVA_G_P_I, 4, true},     {7, &Amova::AMOVA_1G_P_IH, 7, false},
    {8, &Amova::AMOVA_G_P_IH, 5, false},   {9, &Amova::AMOVA_1G_P_RIH, 9, false},
    {10, &Amova::AMOVA_G_P_RIH, 8, false},
};

const CaseEntry* find_case(int amova_case) {
    for (const CaseEntry& entry : kCases) {
        if (entry.amova_case == amova_case) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

int choose_amova_case(const AmovaCaseInputs& in) {
    if (in.nb_groups <= 0) {
        return 0;
    }
    for (const CaseRow& row : kCaseRows) {
        if (!row.applies(in)) {
            continue;
        }
        if (in.nb_groups > 1) {
            return row.groups;
        }
        if (in.first_group_size > 1) {
            return row.one_group;
        }
        return in.first_group_size == 1 ? row.one_population : row.empty_first_group;
    }
    return 0;
}

int amova_result_code(int amova_case) {
    const CaseEntry* entry = find_case(amova_case);
    return entry != nullptr ? entry->result_code : 0;
}

my_string amova_date_text(const std::tm& when) {
    char buffer[80];
    if (std::strftime(buffer, sizeof buffer, "%d/%m/%y at %H:%M:%S)", &when) == 0) {
        buffer[0] = '\0';
    }
    return my_string(buffer);
}

double amova_gene_copy_bytes(double copies, int nb_samples, bool individual_level) {
    return copies * amova_bytes_per_gene_copy(individual_level) + (nb_samples + 1.0) * sizeof(int);
}

double amova_bytes_per_gene_copy(bool individual_level) {
    // An int of the index vector, and two doubles per individual of two copies.
    const double per_individual = individual_level ? 0.5 * 2.0 * sizeof(double) : 0.0;
    return sizeof(int) + per_individual;
}

double pair_gene_copy_bytes(double largest) {
    return 2.0 * largest * (sizeof(int) + sizeof(int) + sizeof(double));
}

double amova_bytes_beside_entries(const settings& run, double copies, double largest,
                                  int nb_samples) {
    // The set-up's vectors stay while the pairwise distances run.
    const double setup = setup_wanted(run) ? amova_gene_copy_bytes(copies, nb_samples,
                                                                   run.IncludeIndividualLevel != 0)
                                           : 0.0;
    const double pairs =
        pairwise_wanted(run) && pair_vectors_wanted(run) ? pair_gene_copy_bytes(largest) : 0.0;
    return setup + pairs;
}

void limit_amova_allocations(int remaining) {
    allocations_left = remaining;
}

Amova::Amova(settings& run, Structure* groups, Samples* all_samples, DistMat* distances,
             Haplo_DB* haplotypes, TAlleleDB* alleles, Mantel* mantel_data, int print,
             int one_locus, amova_results* record)
    : run_settings(&run), structure(groups), samples(all_samples), dist_mat(distances),
      haplo_db(haplotypes), allele_db(alleles), mantel(mantel_data), print_output(print),
      locus_by_locus(one_locus), results(record) {
    assert(results != nullptr && "the AMOVA needs a record for its results");
    // A record serves one AMOVA: nothing of an earlier run stays in it.
    results->reset();
    const bool scheduled = amova_scheduled(run);
    if (setup_wanted(run)) {
        point_gene_lists();
        initialize();
        if (scheduled) {
            run_design();
        }
        for (Population* p : pops) {
            p->DeletePermutationVectors();
        }
        // The pairwise distances read every gene copy of the samples.
        give_back_lone_copies();
    }
    if (pairwise_wanted(run)) {
        run_pairwise();
    }
    if (scheduled) {
        clean();
    }
}

Amova::~Amova() {
    clean();
}

int Amova::nb_haplotypes() const {
    // A conventional-FST matrix keeps dimension 2 for any number of
    // haplotypes; its label count is the number of haplotypes it relates.
    return dist_mat->conventional_fst() != 0 ? dist_mat->get_nb_labels() : dist_mat->dimension();
}

void Amova::point_gene_lists() {
    const bool genotypic = samples->GenotypicData != 0;
    for (Population* p : samples->sample_list) {
        p->amova_entries = genotypic ? &p->gene_copy_entries : &p->haplo_entries;
    }
}

AmovaCaseInputs Amova::case_inputs() const {
    AmovaCaseInputs in;
    in.genotypic_data = samples->GenotypicData;
    in.gametic_phase = samples->GameticPhase;
    in.individual_level = individual_level;
    in.recessive = run_settings->RecessiveAllelesEM;
    in.conventional_fst = run_settings->ComputeConventionalFST;
    in.nb_groups = structure->nb_groups;
    in.first_group_size = structure->nb_groups > 0 ? structure->group_sizes[0] : 0;
    return in;
}

bool Amova::takes_individuals_whole() const {
    if (!amova_scheduled(*run_settings)) {
        return false;
    }
    const CaseEntry* entry = find_case(choose_amova_case(case_inputs()));
    return entry != nullptr && entry->individual_level;
}

void Amova::initialize() {
    individual_level = run_settings->IncludeIndividualLevel;
    num_permutations = run_settings->NumPermutationsAMOVA;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    (void)localtime_r(&now, &local);
    date_text = amova_date_text(local);

    const int nb_pops = structure->nb_grouped_samples;
    const int nb_groups = structure->nb_groups;
    try {
        allocate_work_data(nb_pops, nb_groups);
        place_populations(nb_pops, nb_haplotypes(), takes_individuals_whole());
        place_individuals();
        refuse_what_cannot_fit(memory_the_process_may_take());
        bool allocated = allocate_per_copy(
            HaplotypeIndexVector,
            static_cast<std::size_t>(std::trunc(nb_pops + num_gene_copies + 1.0)), run_settings);
        if (individual_level != 0) {
            num_units = num_gene_copies * 0.5;
            allocated =
                allocated &&
                allocate_per_copy(indiv_FIS, static_cast<std::size_t>(num_units), run_settings) &&
                allocate_per_copy(indiv_SSDWI, static_cast<std::size_t>(num_units), run_settings);
        } else {
            num_units = num_gene_copies;
        }
        if (!allocated) {
            abandon_setup(); // stopped before the vectors were whole: the run ends
        }
    } catch (const std::bad_alloc&) {
        try {
            E.report(MEMORY, kInitializePlace, MessageCode::NOT_ENOUGH_MEMORY);
        } catch (ExceptionType) {
            // The AMOVA is abandoned below; the run goes on.
        }
        abandon_setup();
    } catch (ExceptionType) {
        // Reported already (the matrix or a population's vectors).
        abandon_setup();
    }
    if (check_gene_lists() == 0 || load_HaplotypeIndexVector() != 0) {
        abandon_setup();
    }
}

void Amova::refuse_what_cannot_fit(const MemoryBound& bound) {
    const double needed = amova_gene_copy_bytes(num_gene_copies, static_cast<int>(pops.size()),
                                                individual_level != 0);
    if (fits_in_memory(needed, bound)) {
        return;
    }
    const Population* largest = nullptr;
    for (const Population* p : pops) {
        if (p != nullptr && (largest == nullptr || p->amova_copies() > largest->amova_copies())) {
            largest = p;
        }
    }
    assert(largest != nullptr && "entries that do not fit are entries of some sample");
    const std::string detail = gene_copy_refusal(
        largest->sample_name.c_str(), largest->amova_copies(),
        "the AMOVA's entry per gene copy of its samples (" +
            std::to_string(static_cast<long long>(num_gene_copies)) + " gene copies together)",
        needed, bound,
        std::string("lower the counts of its haplotypes or individuals, or ") +
            kLeaveOutTheAnalysesOfGeneCopies);
    E.report(ERROR, kInitializePlace, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
             my_string(detail.c_str()));
    keep_analysis_left_undone(detail);
    abandon_setup();
}

void Amova::allocate_work_data(int nb_pops, int nb_groups) {
    const auto p = static_cast<std::size_t>(nb_pops);
    const auto g = static_cast<std::size_t>(nb_groups);
    take_allocation_step();
    SSDP.create(nb_pops);
    allocate(group_gene_copies, g);
    allocate(group_SSD, g);
    num_units = 0.0;
    total_SSD = 0.0;
    num_gene_copies = 0.0;
    allocate(pops, p);
    allocate(group_pops, g);
    allocate(pop_FST, p);
    allocate(pop_FIS, p);
    allocate(pop_FIS_count, p);
}

void Amova::place_populations(int nb_pops, int h, bool whole_individuals) {
    for (int g = 0; g < structure->nb_groups; ++g) {
        TGroup& group = structure->groups[static_cast<std::size_t>(g)];
        const int size = structure->group_sizes[static_cast<std::size_t>(g)];
        assert(size == group.GetItemsInContainer() && "a group lists as many samples as its size");
        std::vector<Population*>& slots = group_pops[static_cast<std::size_t>(g)];
        allocate(slots, static_cast<std::size_t>(size));
        group_gene_copies[static_cast<std::size_t>(g)] = 0.0;
        for (int k = 0; k < size; ++k) {
            Population* p = group[k];
            const int a = p->sample_index;
            if (a < 0 || a >= nb_pops || pops[static_cast<std::size_t>(a)] != nullptr) {
                E.report(ERROR, kInitializePlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE,
                         my_string("population \"") + p->sample_name + "\" has the AMOVA number " +
                             std::to_string(a).c_str() +
                             ", outside the structure's numbers or given twice");
                abandon_setup();
            }
            slots[static_cast<std::size_t>(k)] = p;
            pops[static_cast<std::size_t>(a)] = p;
            // The population's slice: its lone copies go with a design
            // that takes individuals whole, which a population without an
            // individual of two gene copies leaves without data (placed
            // first, the population gets its copies back at the refusal).
            p->amova_left_out = whole_individuals ? p->lone_gene_copies() : 0.0;
            if (p->amova_left_out > 0.0 && !(p->amova_copies() > 0.0)) {
                refuse_population_without_individuals(*p);
            }
            group_gene_copies[static_cast<std::size_t>(g)] += p->amova_copies();
            num_gene_copies += p->amova_copies();
            take_allocation_step();
            p->CreatePermutationVectors(h);
        }
    }
}

void Amova::refuse_population_without_individuals(const Population& p) {
    const std::string detail =
        "population \"" + std::string(p.sample_name.c_str()) +
        "\" holds no individual whose two gene copies hold data (each of its individuals has one "
        "gene copy missing at every locus), and the level of individuals takes both gene copies "
        "of every individual: give it such an individual, or run the AMOVA without the level of "
        "individuals (IncludeIndividualLevel=0)";
    E.report(ERROR, kInitializePlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE,
             my_string(detail.c_str()));
    keep_analysis_left_undone(detail);
    abandon_setup();
}

void Amova::place_individuals() {
    std::vector<double>().swap(lone_in_slice);
    std::vector<int>().swap(slice_first_individuals);
    std::vector<int>().swap(slice_starts);
    bool lone = false;
    for (const Population* p : pops) {
        lone = lone || p->lone_gene_copies() - p->amova_left_out > 0.0;
    }
    // Without lone copies every slice is whole individuals: individual k
    // stands at 2k.
    if (!lone) {
        return;
    }
    lone_in_slice.assign(pops.size(), 0.0);
    int individuals = 0;
    int start = 0;
    for (const Population* p : pops) {
        lone_in_slice[static_cast<std::size_t>(p->sample_index)] =
            p->lone_gene_copies() - p->amova_left_out;
        slice_first_individuals.push_back(individuals);
        slice_starts.push_back(start);
        individuals += static_cast<int>(individuals_in_slice(p));
        start += static_cast<int>(p->amova_copies());
    }
}

int Amova::individual_start(int k) const {
    if (slice_first_individuals.empty()) {
        return 2 * k;
    }
    // The last slice whose first individual is at most k holds it (a slice
    // without individuals shares its first number with the next).
    const auto slice =
        std::upper_bound(slice_first_individuals.begin(), slice_first_individuals.end(), k) - 1;
    const auto q = static_cast<std::size_t>(slice - slice_first_individuals.begin());
    return slice_starts[q] + 2 * (k - *slice);
}

double Amova::individuals_in_slice(const Population* p) const {
    const double lone =
        lone_in_slice.empty() ? 0.0 : lone_in_slice[static_cast<std::size_t>(p->sample_index)];
    return (p->amova_copies() - lone) * 0.5;
}

void Amova::give_back_lone_copies() {
    for (Population* p : pops) {
        if (p != nullptr) {
            p->amova_left_out = 0.0;
        }
    }
}

int Amova::check_gene_lists() const {
    for (const Population* p : pops) {
        long listed = 0;
        long k = 0;
        for (const PHaploDef* entry : *p->amova_entries) {
            // One entry per gene copy of a sample of individuals: a stop read
            // among them abandons the AMOVA, and the run ends.
            if (run_is_stopped_at(run_settings, ++k)) {
                return 0;
            }
            listed += entry->count();
        }
        const long copies = static_cast<long>(p->sample_size);
        if (listed != copies) {
            E.report(ERROR, kInitializePlace, MessageCode::ILL_DEFINED_GENETIC_STRUCTURE,
                     my_string("population \"") + p->sample_name + "\" lists " +
                         std::to_string(listed).c_str() + " gene copies for a sample size of " +
                         std::to_string(copies).c_str());
            return 0;
        }
    }
    return 1;
}

void Amova::abandon_setup() {
    for (Population* p : pops) {
        if (p != nullptr) {
            p->DeletePermutationVectors();
        }
    }
    clean();
    throw AmovaFatalError();
}

void Amova::clean() {
    give_back_lone_copies();
    std::vector<double>().swap(lone_in_slice);
    std::vector<int>().swap(slice_first_individuals);
    std::vector<int>().swap(slice_starts);
    std::vector<double>().swap(group_gene_copies);
    std::vector<double>().swap(group_SSD);
    std::vector<Population*>().swap(pops);
    std::vector<std::vector<Population*>>().swap(group_pops);
    std::vector<int>().swap(HaplotypeIndexVector);
    std::vector<double>().swap(indiv_FIS);
    std::vector<double>().swap(indiv_SSDWI);
    std::vector<double>().swap(pop_FST);
    std::vector<double>().swap(pop_FIS);
    std::vector<double>().swap(pop_FIS_count);
    SSDP.destroy();
}

int Amova::load_HaplotypeIndexVector() {
    std::size_t i = 0;
    for (const Population* p : pops) {
        // The entries of the population's slice, the first of its list: a
        // design that takes individuals whole leaves the lone copies, which
        // the list holds last.
        auto left = static_cast<long>(p->amova_copies());
        for (const PHaploDef* entry : *p->amova_entries) {
            const HaploDef* def = entry->definition();
            const int h = def != nullptr ? def->matrix_index() : NO_MATRIX_INDEX;
            for (int c = 0; c < entry->count() && left > 0; ++c, --left) {
                if (run_is_stopped_at(run_settings, static_cast<long>(i) + 1)) {
                    // Unfinished, the populations not recounted: a stopped
                    // run's values are never shown.
                    return 0;
                }
                assert(i < HaplotypeIndexVector.size() && "the gene lists hold N gene copies");
                HaplotypeIndexVector[i++] = h;
            }
        }
    }
    return distribute_HaplotypeIndexVector();
}

int Amova::distribute_HaplotypeIndexVector() {
    const int nb_definitions = haplo_db != nullptr ? haplo_db->size() : 0;
    std::size_t offset = 0;
    int outside = 0;
    for (Population* p : pops) {
        outside +=
            p->SetUpVectorsAfterPermutation(HaplotypeIndexVector.data() + offset, nb_definitions);
        offset += static_cast<std::size_t>(p->amova_copies());
    }
    return outside;
}

void Amova::distribute_populations() {
    std::size_t i = 0;
    for (std::vector<Population*>& slots : group_pops) {
        for (Population*& slot : slots) {
            slot = pops[i++];
        }
    }
}

void Amova::end_amova_batch_line() {
    if (batch_line_open && ofs_amova_res != nullptr) {
        // A locus of a locus-by-locus AMOVA names its locus in the last cell,
        // numbered as the section's table numbers it, whatever cells it
        // holds before; a line with its tests leaves that cell empty, and
        // a line that stopped early ends where it stopped.
        if (locus_by_locus != 0) {
            move_to_batch_cell(kBatchLocusCell);
            *ofs_amova_res << results->locus + 1;
        } else if (batch_cell == kBatchLocusCell - 1) {
            move_to_batch_cell(kBatchLocusCell);
        }
        *ofs_amova_res << std::endl;
    }
    batch_line_open = false;
    batch_cell = 0;
}

void Amova::print_distance_method(std::ostream& out) const {
    if (run_settings->ComputeConventionalFST != 0) {
        out << "\nComputing conventional F-Statistics from haplotype frequencies" << std::endl;
    } else if (run_settings->ComputeDistanceMatrixAMOVA != 0) {
        out << "\nDistance method: ";
        run_settings->print_distance_method(out, run_settings->DistanceMethodAMOVA);
    }
}

void Amova::run_design() {
    settings& s = *run_settings;
    s.build_sigm_histo_f_name();
    if (print_output != 0) {
        assert(s.ofs() != nullptr && "the result document must be open");
        structure->print_structure(*s.ofs());
        print_distance_method(*s.ofs());
    }
    amova_case = choose_amova_case(case_inputs());
    note_lone_copies();

    if (_AMOVA_RES_ != 0 && ofs_amova_res != nullptr) {
        *ofs_amova_res << s.get_project_file() << "\t";
        batch_line_open = true;
        batch_cell = 1;
    }
    if (const CaseEntry* entry = find_case(amova_case)) {
        (void)(this->*(entry->design))();
        results->amova_type = entry->result_code;
    }
    // A design that stopped early leaves its line open; the next project's
    // line must not continue it.
    end_amova_batch_line();
}

void Amova::note_lone_copies() const {
    double left_out = 0.0;
    for (const Population* p : pops) {
        left_out += p->amova_left_out;
    }
    double kept = 0.0;
    for (const double lone : lone_in_slice) {
        kept += lone;
    }
    if (left_out > 0.0) {
        std::ostringstream note;
        note << "\nNote: " << static_cast<long long>(left_out)
             << (left_out == 1.0 ? " individual whose other gene copy is"
                                 : " individuals whose other gene copy is")
             << " missing at every locus left out: the level of individuals takes both gene "
                "copies of every individual.\n";
        engine_log() << note.str();
        if (print_output != 0) {
            *run_settings->ofs() << note.str();
        }
    }
    // The tests of genotypes of unknown phase move individuals of two copies.
    if (kept > 0.0 && samples->GameticPhase == 0) {
        engine_log() << "\t\tThe tests that move individuals leave " << static_cast<long long>(kept)
                     << (kept == 1.0 ? " gene copy" : " gene copies")
                     << " whose individual's other copy is missing at every locus in its "
                        "population\n";
    }
}

void Amova::run_pairwise() {
    settings& s = *run_settings;
    if ((s.TaskNumber & TASK_PAIRWISE_FST) != 0 || s.ComputeDeltaMuSqr != 0) {
        const bool pooled = samples->NbPopulations() > 0 && samples->sample_list[0]->is_group;
        print_js_doc_entry(s, 2, pooled ? "_gr_pairw_diff" : "_pop_pairw_diff",
                           "Pairwise distances");
    }
    engine_log() << "\tComputing pairwise Fst's ... \n";
    const std::clock_t start = get_sys_clock();
    (void)CalcPairDist();
    engine_log() << "\tdone ! ("
                 << toMilliseconds(static_cast<unsigned long>(get_sys_clock() - start)) << " ms)\n";
}
