// The sums of squared differences of the AMOVA and the distance-sum files
// of the first-pass build, which the grouping driver reads back from the
// working folder to compute F_CT for any grouping of the populations.
#include <cassert>
#include <sstream>

#include "amova/amova.h"
#include "datamodel/dmat.h"
#include "foundation/errors.h"
#include "foundation/work_files.h"
#include "population/popbase.h"
#include "runenv/engine_build.h"
#include "runenv/settings.h"

namespace {

constexpr const char* kSSDWIPlace = "Amova::compute_SSDWI()";
constexpr const char* kSSDPPlace = "Amova::compute_SSDP()";

constexpr const char* kSSDWIFile = "SSDWI_forTARSEL.txt";
// Files 2 to 4, written together: line i of each belongs to the same population.
constexpr const char* kPopulationFiles[3] = {"nbgenecopies_forTARSEL.txt", "SSDWP_forTARSEL.txt",
                                             "SSDP_forTARSEL.txt"};

void report_unwritten(const char* place, const char* file) {
    E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
             my_string("unable to write the distance-sum file ") + file);
}

// Removes the older copies of files 2 to 4 that a run wrote (never a file
// that no run wrote).
void remove_population_files() {
    for (const char* name : kPopulationFiles) {
        (void)remove_work_file(name);
    }
}

// True when the distance-sum file may be written; otherwise the file in
// the way is reported.
bool may_write(const char* place, const char* file) {
    if (work_file_is_free(file)) {
        return true;
    }
    E.report(ERROR, place, MessageCode::INVALID_DATA_OR_OUTPUT,
             my_string("the distance-sum file ") + file +
                 " in the working folder was not written by a run of this program: it is left as "
                 "it is, and no distance sums are written");
    return false;
}

} // namespace

double& Amova::compute_SSDWI(bool observed) {
    ssd_within_indiv = 0.0;
    std::size_t c = 0;
    std::size_t k = 0;
    for (Population* p : pops) {
        double within = 0.0;
        for (int t = 0; t < p->amova_copies(); t += 2) {
            if (run_is_stopped_at(run_settings, static_cast<long>(k) + 1)) {
                return ssd_within_indiv; // the run ends: nothing reads the sums
            }
            const double x = (*dist_mat)(HaplotypeIndexVector[c], HaplotypeIndexVector[c + 1]);
            within += x;
            // Populations of an odd number of gene copies count one more
            // individual than the array holds: its distance is not kept.
            if (k < indiv_SSDWI.size()) {
                indiv_SSDWI[k] += x;
            }
            c += 2;
            ++k;
        }
        p->ssd_within_ind = within * 0.5;
        ssd_within_indiv += p->ssd_within_ind;
    }
    if (observed && CurrentEngineBuild.writes_distance_sums && may_write(kSSDWIPlace, kSSDWIFile)) {
        std::ostringstream text;
        text << ssd_within_indiv << "\n";
        if (replace_work_file(kSSDWIFile, text.str()) == 0) {
            report_unwritten(kSSDWIPlace, kSSDWIFile);
        }
    }
    return ssd_within_indiv;
}

void Amova::compute_SSDP() {
    const std::size_t n = pops.size();
    for (std::size_t i = 0; i < n; ++i) {
        Population* pi = pops[i];
        const int a = pi->sample_index;
        SSDP(a, a) = pi->ComputeSSDWP(*dist_mat);
        for (std::size_t j = i + 1; j < n; ++j) {
            SSDP(a, pops[j]->sample_index) = pi->ComputeSSDAP(pops[j], *dist_mat);
        }
    }
    if (CurrentEngineBuild.writes_distance_sums) {
        write_population_sums();
    }
}

void Amova::compute_total_SSD() {
    total_SSD = 0.0;
    const int n = SSDP.dimension();
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            total_SSD += SSDP(i, j);
        }
    }
}

void Amova::write_population_sums() {
    // The grouping driver splits the gene-copy lines at the first tab and
    // compares the quoted name: a name holding a tab or a double quote
    // would be misread, so no file describes the populations then.
    for (const Population* p : pops) {
        if (p->sample_name.contains('\t') != 0 || p->sample_name.contains('"') != 0) {
            E.report(ERROR, kSSDPPlace, MessageCode::INVALID_DATA_OR_OUTPUT,
                     my_string("population name \"") + p->sample_name +
                         "\" holds a tab or a double quote: no distance-sum file written");
            remove_population_files();
            return;
        }
    }
    for (const char* name : kPopulationFiles) {
        if (!may_write(kSSDPPlace, name)) {
            return;
        }
    }
    std::ostringstream texts[3];
    std::ostringstream& copies = texts[0];
    std::ostringstream& within = texts[1];
    std::ostringstream& matrix = texts[2];
    for (std::size_t i = 0; i < pops.size(); ++i) {
        const Population* p = pops[i];
        const int a = p->sample_index;
        copies << '"' << p->sample_name << '"' << '\t' << p->amova_copies() << "\n";
        within << SSDP(a, a) << "\n";
        for (std::size_t j = 0; j < i; ++j) {
            matrix << SSDP(a, pops[j]->sample_index) << " ";
        }
        matrix << SSDP(a, a) << "\n";
    }
    for (int f = 0; f < 3; ++f) {
        if (replace_work_file(kPopulationFiles[f], texts[f].str()) == 0) {
            report_unwritten(kSSDPPlace, kPopulationFiles[f]);
            // Never leave files of two different runs side by side.
            remove_population_files();
            return;
        }
    }
}
