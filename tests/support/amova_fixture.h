// Test support for the AMOVA: a small project (haplotype list, distance
// matrix, samples, group structure, settings and result document) built from
// lists of gene copies, and sums of squared differences worked out by brute
// force over the pairs of gene copies listed one by one.
//
// The fixture makes the engine a final-pass build (no distance-sum files)
// while it lives; a test that wants the files sets the flag itself.
#pragma once

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "amova/amova.h"
#include "amova/amova_results.h"
#include "datamodel/dmat.h"
#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "population/popbase.h"
#include "runenv/engine_build.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/tempdir.h"

// Fails the set-up's allocations after `remaining` of them while it lives,
// and lets every allocation through again afterwards, whatever happens.
struct AllocationLimit {
    explicit AllocationLimit(int remaining) { limit_amova_allocations(remaining); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
    ~AllocationLimit() { limit_amova_allocations(-1); }
};

// The gene copies of one population, one haplotype number per copy.
using GeneCopies = std::vector<int>;

// Distances between haplotype numbers: 1 between any two different ones,
// and the stepwise distance |i - j|.
inline double differ(int i, int j) {
    return i == j ? 0.0 : 1.0;
}
inline double steps(int i, int j) {
    return std::fabs(static_cast<double>(i - j));
}

// Sum of d over all unordered pairs of distinct gene copies of a list.
inline double brute_within(const GeneCopies& copies, const std::function<double(int, int)>& d) {
    double sum = 0.0;
    for (size_t i = 0; i < copies.size(); ++i) {
        for (size_t j = i + 1; j < copies.size(); ++j) {
            sum += d(copies[i], copies[j]);
        }
    }
    return sum;
}

// Sum of d over all pairs of one gene copy of each list.
inline double brute_between(const GeneCopies& a, const GeneCopies& b,
                            const std::function<double(int, int)>& d) {
    double sum = 0.0;
    for (const int x : a) {
        for (const int y : b) {
            sum += d(x, y);
        }
    }
    return sum;
}

struct AmovaFixture {
    AmovaFixture() : saved_build(CurrentEngineBuild) {
        CurrentEngineBuild.writes_distance_sums = false;
        doc.open(dir.file("result.htm"), std::ios::in | std::ios::out | std::ios::trunc);
        run.set_ofs(&doc);
        run.set_result_file(dir.file("result.htm").c_str());
        run.set_js_file(dir.file("result.js").c_str());
        run.set_run_id("run");
        run.set_project_file("proj.vxp");
    }
    AmovaFixture(const AmovaFixture&) = delete;
    AmovaFixture& operator=(const AmovaFixture&) = delete;
    ~AmovaFixture() { CurrentEngineBuild = saved_build; }

    // h haplotype definitions "h0" ... with matrix rows 0 .. h - 1, and the
    // h x h matrix of the distances d(i, j).
    void haplotypes(int h, const std::function<double(int, int)>& d) {
        distance = d;
        dm.initializeMatrixAndArrays(h);
        for (int i = 0; i < h; ++i) {
            auto* def = new HaploDef(my_string(("h" + std::to_string(i)).c_str()));
            def->set_matrix_index(i);
            list.add(def);
            for (int j = 0; j <= i; ++j) {
                dm.set_data(d(i, j), i, j);
            }
        }
    }

    // A structure of `g` empty groups.
    void groups(int g) {
        structure.nb_groups = g;
        structure.group_sizes.assign(static_cast<size_t>(g), 0);
        structure.groups.assign(static_cast<size_t>(g), TGroup());
        structure.nb_grouped_samples = 0;
    }

    // A population of the given gene copies (haploid: one entry of count 1
    // per copy, in order), in group `g` (-1: outside the structure).
    Population* population(const char* name, const GeneCopies& copies, int g) {
        auto* p = add_sample(name, g);
        for (const int h : copies) {
            p->haplo_entries.Add(new PHaploDef(1, definition(h)));
        }
        p->sample_size = static_cast<double>(copies.size());
        return p;
    }

    // A population of haplotype entries (haplotype, count).
    Population* entries(const char* name, const std::vector<std::pair<int, int>>& counts, int g) {
        auto* p = add_sample(name, g);
        for (const auto& [h, n] : counts) {
            p->haplo_entries.Add(new PHaploDef(n, definition(h)));
            p->sample_size += n;
        }
        return p;
    }

    // A population of individuals: consecutive copies are one individual's
    // first and second gene copy; the copies go to the list of gene copies,
    // which the AMOVA uses for genotypic data.
    Population* individuals(const char* name, const GeneCopies& copies, int g) {
        auto* p = add_sample(name, g);
        for (const int h : copies) {
            p->gene_copy_entries.Add(new PHaploDef(1, definition(h)));
        }
        p->amova_entries = &p->gene_copy_entries;
        p->sample_size = static_cast<double>(copies.size());
        return p;
    }

    HaploDef* definition(int h) {
        return h >= 0 && h < list.size() ? list.get_definitions()[h] : nullptr;
    }

    // Numbers the populations as the project does before an AMOVA: those of
    // the structure group after group in structure order, then the others.
    void number_populations() {
        int next = 0;
        for (TGroup& group : structure.groups) {
            for (Population* p : group) {
                p->sample_index = next++;
            }
        }
        for (Population* p : samples.sample_list) {
            if (structure.has_population(p) == 0) {
                p->sample_index = next++;
            }
        }
    }

    // The AMOVA of the fixture under the current settings (after numbering
    // the populations unless `renumber` is off).
    Amova amova(int print = 1) {
        if (renumber) {
            number_populations();
        }
        return Amova(run, &structure, &samples, &dm, &list, nullptr, nullptr, print, 0, &record);
    }
    // The AMOVA of one locus (from 0) of a locus-by-locus AMOVA: no section,
    // and the batch line names the locus.
    Amova locus_amova(int locus) {
        if (renumber) {
            number_populations();
        }
        record.locus = locus;
        return Amova(run, &structure, &samples, &dm, &list, nullptr, nullptr, 0, 1, &record);
    }
    // With no task scheduled (the settings' default) the constructor only
    // stores its arguments: for tests that run the set-up themselves.
    Amova idle_amova() { return amova(0); }
    // Schedules the AMOVA of haplotypes (task 512, HaplAMOVA).
    void schedule_amova() {
        run.TaskNumber |= TASK_AMOVA;
        run.HaplAMOVA = 1;
    }

    // The text written to the result document so far.
    std::string document() {
        doc.flush();
        return read_file(dir.file("result.htm"));
    }

    EngineBuild saved_build;
    TempDir dir;
    std::fstream doc;
    settings run;
    Haplo_DB list;
    DistMat dm;
    Samples samples;
    Structure structure;
    amova_results record;
    std::function<double(int, int)> distance;
    bool renumber = true;

  private:
    Population* add_sample(const char* name, int g) {
        auto* p = new Population(my_string(name), -1, samples);
        samples.sample_list.Add(p);
        if (g >= 0) {
            structure.groups[static_cast<size_t>(g)].Add(p);
            ++structure.group_sizes[static_cast<size_t>(g)];
            ++structure.nb_grouped_samples;
        }
        return p;
    }
};
