// Haplotypes shared between samples, the merging of entries of one
// definition, and the anchor of a sample's section with its menu line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "population/popbase.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/output_mode.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// Definitions named h1, h2, ... whose matrix indices are their positions.
struct Definitions {
    std::vector<HaploDef> defs;
    explicit Definitions(int n) : defs(static_cast<std::size_t>(n)) {
        for (int i = 0; i < n; ++i) {
            defs[static_cast<std::size_t>(i)].set_name(
                my_string(("h" + std::to_string(i + 1)).c_str()));
            defs[static_cast<std::size_t>(i)].set_matrix_index(i);
        }
    }
    HaploDef* operator[](int i) { return &defs[static_cast<std::size_t>(i)]; }
};

void add_entries(Population& sample, Definitions& defs,
                 const std::vector<std::pair<int, int>>& entries) {
    for (const auto& [def, count] : entries) {
        (void)sample.haplo_entries.Add(new PHaploDef(count, defs[def]));
    }
}

std::string written(const std::string& path, std::fstream& out) {
    out.flush();
    return read_file(path);
}

} // namespace

TEST(SharedHaplotypes, PairsAtDistanceZeroOnceEachAndNoHeaderWithoutThem) {
    Definitions defs(4);
    // d(h1, h2) = 0, d(h2, h3) = 0, every other pair 1.
    DistMat d(4);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < i; ++j) {
            d.set_data(1.0, i, j);
        }
    }
    d.set_data(0.0, 1, 0);
    d.set_data(0.0, 2, 1);
    Population north(my_string("North"));
    add_entries(north, defs, {{0, 1}, {1, 1}, {2, 1}});
    Population south(my_string("South"));
    add_entries(south, defs, {{3, 2}});
    Population bay(my_string("Bay"));
    add_entries(bay, defs, {{1, 2}});
    TempDir dir;
    const std::string path = dir.file("doc.htm");
    std::fstream out(path, std::ios::out | std::ios::trunc);

    EXPECT_EQ(north.print_out_redondant(&north, &out, d), 1);
    EXPECT_EQ(written(path, out), "\n   Haplotypes shared between \"North\" and \"North\":\n\n"
                                  "\t\th1 = h2\n"
                                  "\t\th2 = h3\n");

    std::fstream other(dir.file("other.htm"), std::ios::out | std::ios::trunc);
    EXPECT_EQ(north.print_out_redondant(&south, &other, d), 1);
    EXPECT_EQ(written(dir.file("other.htm"), other), "");

    std::fstream third(dir.file("third.htm"), std::ios::out | std::ios::trunc);
    EXPECT_EQ(north.print_out_redondant(&bay, &third, d), 1);
    EXPECT_EQ(written(dir.file("third.htm"), third),
              "\n   Haplotypes shared between \"North\" and \"Bay\":\n\n"
              "\t\th1 = h2\n"
              "\t\th2 = h2\n"
              "\t\th3 = h2\n");
}

TEST(SharedHaplotypes, EntriesOfOneDefinitionMergeInOrderOfFirstOccurrence) {
    Definitions defs(2);
    Population sample(my_string("s"));
    add_entries(sample, defs, {{0, 2}, {1, 1}, {0, 3}});
    sample.nb_haplo_entries = 3;
    sample.sample_size = 6.0;

    EXPECT_EQ(sample.check_phaplodef_redond(), 1);

    ASSERT_EQ(sample.haplo_entries.GetItemsInContainer(), 2);
    EXPECT_EQ(sample.haplo_entries[0]->definition(), defs[0]);
    EXPECT_EQ(sample.haplo_entries[0]->count(), 5);
    EXPECT_EQ(sample.haplo_entries[1]->definition(), defs[1]);
    EXPECT_EQ(sample.haplo_entries[1]->count(), 1);
    EXPECT_EQ(sample.nb_haplo_entries, 3);
    EXPECT_EQ(sample.sample_size, 6.0);
}

// One entry per gene copy, as in a one-locus sample of individuals: the stop
// is read at every 65,536th step (kCopiesBetweenStopReads), the steps counted
// over the merge, then over the giving back of the old entries from the last.
// Read in the merge, it leaves the entries as they were; read in the giving
// back, it leaves those not given back yet, in their order; both say 0.
TEST(SharedHaplotypes, AStopAmongEntriesOfOneGeneCopyEachEndsTheMerge) {
    ASSERT_EQ(kCopiesBetweenStopReads, 65536);
    struct Row {
        const char* what;
        int entries; // of count 1, of h1 and h2 in turn
        bool stop;
        int result;
        int left; // entries after the call
    };
    const Row rows[] = {
        {"going on", 70000, false, 1, 2},
        {"stopped in the merge", 70000, true, 0, 70000},
        // 40,000 steps of the merge, then the 25,536th entry given back is
        // the 65,536th step: 25,535 went, 40,000 - 25,535 are left.
        {"stopped in the giving back", 40000, true, 0, 14465},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Definitions defs(2);
        settings run;
        run.set_stop(r.stop ? 1 : 0);
        Population sample(my_string("s"));
        sample.sample_profile.set_run_settings(&run);
        for (int k = 0; k < r.entries; ++k) {
            (void)sample.haplo_entries.Add(new PHaploDef(1, defs[k % 2]));
        }
        EXPECT_EQ(sample.check_phaplodef_redond(), r.result);
        ASSERT_EQ(sample.haplo_entries.GetItemsInContainer(), r.left);
        if (r.result == 1) {
            EXPECT_EQ(sample.haplo_entries[0]->definition(), defs[0]);
            EXPECT_EQ(sample.haplo_entries[0]->count(), 35000);
            EXPECT_EQ(sample.haplo_entries[1]->definition(), defs[1]);
            EXPECT_EQ(sample.haplo_entries[1]->count(), 35000);
            continue;
        }
        bool in_order = true;
        for (int k = 0; k < r.left; ++k) {
            in_order = in_order && sample.haplo_entries[k]->definition() == defs[k % 2] &&
                       sample.haplo_entries[k]->count() == 1;
        }
        EXPECT_TRUE(in_order);
    }
}

namespace {

// A result document and a menu data file of a run started on 12 December
// 2026 at 05:00:00; `js_folder` holds the menu data file.
struct AnchorRun {
    TempDir dir;
    settings run;
    std::fstream doc;
    explicit AnchorRun(const std::string& js_folder = "") {
        run.set_run_id("12/12/26at05:00:00");
        run.set_result_file(dir.file("my demo.htm").c_str());
        run.set_js_file((dir.prefix() + js_folder + "my demo.js").c_str());
        doc.open(dir.file("my demo.htm"), std::ios::out | std::ios::trunc);
        run.set_ofs(&doc);
    }
    std::string document() { return written(dir.file("my demo.htm"), doc); }
};

} // namespace

TEST(SampleAnchor, AnchorNamedAfterTheRunAndTheSampleWithItsMenuLine) {
    const OutputMode html(false);
    AnchorRun r;
    Population sample(my_string("North coast"));
    sample.sample_index = 3;

    sample.print_population_anchor(2, r.run, "samp");

    EXPECT_EQ(r.document(), "<A NAME=\"12_12_26at05_00_00_samp3\"></A>\n");
    EXPECT_EQ(read_file(r.dir.file("my demo.js")),
              "\t\tinsDoc(aux2, gLnk(\"R\", \"North coast\", "
              "\"my%20demo.htm#12_12_26at05_00_00_samp3\"))\n");
}

TEST(SampleAnchor, MenuDataFileThatCannotBeOpenedIsReported) {
    const OutputMode html(false);
    CapturedLog log;
    AnchorRun r("missing folder/");
    Population sample(my_string("North"));
    sample.sample_index = 0;

    sample.print_population_anchor(2, r.run, "pop_shared");

    EXPECT_EQ(compare_reports(log, {{"WARNING", "Population::print_population_anchor()", 59,
                                     r.dir.prefix() + "missing folder/my demo.js"}}),
              "");
    EXPECT_EQ(r.document(), "<A NAME=\"12_12_26at05_00_00_pop_shared0\"></A>\n");
}
