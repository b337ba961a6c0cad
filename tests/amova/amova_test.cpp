// The AMOVA run object: the choice of the design and its result code, the
// head of the AMOVA section, the set-up and its gates, the pairwise part,
// the record and the batch line, and the set-up's refusals.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "runenv/glbobj.h"
#include "support/amova_fixture.h"
#include "support/captured_log.h"
#include "support/reports.h"

namespace {

// Routine name that the refusal tests expect in the log reports raised by the set-up itself. A
// refusal found while filling a sample's vectors carries another name, so it is spelt out in its
// own test.
const char* const kInitialize = "Amova::initialize()";

// Two groups {A, B} and {C} of haploid samples over two haplotypes.
struct TwoGroups : AmovaFixture {
    // Sets up three populations with six gene copies in all: three in A, two in B, one in C. The
    // last argument of each call is the group index. Tests rely on these totals, for example in
    // the expected size of the index vector, so changing a sample here changes their numbers.
    TwoGroups() {
        haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
        groups(2);
        population("A", {0, 0, 1}, 0);
        population("B", {1, 1}, 0);
        population("C", {0}, 1);
    }
};

// Checks that both permutation vectors are empty in each listed sample, including samples outside
// the structure. One non-empty vector is enough to fail, and an empty list counts as deleted.
bool vectors_deleted(Samples& samples) {
    for (const Population* p : samples.sample_list) {
        if (!p->perm_freqs.empty() || !p->perm_index.empty()) {
            return false;
        }
    }
    return true;
}

// Makes the batch AMOVA switch and stream this test's own, and back.
class AmovaBatchStream {
  public:
    // The two globals are saved in the initializer list, before the body overwrites them. Opening
    // the file here means a test can read it back only after this object's scope has closed and
    // the buffered text has been written.
    explicit AmovaBatchStream(const std::string& path)
        : saved_switch_(_AMOVA_RES_), saved_stream_(ofs_amova_res), stream_(path) {
        _AMOVA_RES_ = 1;
        ofs_amova_res = &stream_;
    }
    // A copy would restore the globals a second time, possibly while another instance is still
    // using them, and the stream member cannot be copied anyway.
    AmovaBatchStream(const AmovaBatchStream&) = delete;
    AmovaBatchStream& operator=(const AmovaBatchStream&) = delete;
    // Restores the globals before the members are destroyed, so the global pointer no longer
    // refers to stream_ when that stream closes.
    ~AmovaBatchStream() {
        _AMOVA_RES_ = saved_switch_;
        ofs_amova_res = saved_stream_;
    }
    // Lets a test write into the same file between or after AMOVAs, which shows whether the last
    // batch line was ended.
    std::ofstream& stream() { return stream_; }

  private:
    int saved_switch_;
    std::ofstream* saved_stream_;
    std::ofstream stream_;
};

} // namespace

TEST(AmovaRunObject, DesignFollowsTheSelectorTable) {
    // One row of the selector: five switches, the number of groups, the size of the first group,
    // then the expected design number. The rows are positional, so a new field must be added to
    // each of them.
    struct Case {
        int genotypic, phase, individual, recessive, conventional, groups, first_group;
        int expected;
    };
    // The group count outranks the first group's size: three groups whose first has one population
    // give 6, not 2. An empty first group gives 0, except for unphased individual-level data
    // without conventional FST, which gives 2. With no groups the answer is 0 even if a first
    // group size is passed.
    const Case cases[] = {
        // haploid data, whatever the individual level
        {0, 0, 0, 0, 0, 1, 1, 0},
        {0, 0, 1, 0, 0, 1, 3, 3},
        {0, 1, 1, 1, 1, 2, 1, 5},
        {0, 0, 0, 0, 0, 1, 0, 0},
        // phased genotypes
        {1, 1, 1, 0, 0, 1, 1, 2},
        {1, 1, 1, 0, 0, 1, 2, 4},
        {1, 1, 1, 0, 0, 3, 1, 6},
        {1, 1, 1, 0, 0, 1, 0, 0},
        {1, 1, 0, 0, 0, 1, 1, 0},
        {1, 1, 0, 0, 1, 1, 4, 3},
        {1, 1, 0, 1, 0, 2, 2, 5},
        // unphased, recessive: before the individual-level rules
        {1, 0, 1, 1, 0, 1, 1, 0},
        {1, 0, 1, 1, 0, 1, 2, 9},
        {1, 0, 0, 1, 1, 2, 2, 10},
        // unphased, individual level, no conventional FST
        {1, 0, 1, 0, 0, 1, 1, 2},
        {1, 0, 1, 0, 0, 1, 2, 4},
        {1, 0, 1, 0, 0, 2, 1, 6},
        {1, 0, 1, 0, 0, 1, 0, 2},
        // unphased, individual level, conventional FST
        {1, 0, 1, 0, 1, 1, 1, 0},
        {1, 0, 1, 0, 1, 1, 2, 7},
        {1, 0, 1, 0, 1, 2, 5, 8},
        // unphased, no individual level
        {1, 0, 0, 0, 0, 1, 1, 0},
        {1, 0, 0, 0, 0, 1, 2, 7},
        {1, 0, 0, 0, 1, 2, 1, 8},
        {1, 0, 0, 0, 0, 1, 0, 0},
        // no group
        {1, 0, 1, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 2, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        AmovaCaseInputs in;
        in.genotypic_data = c.genotypic;
        in.gametic_phase = c.phase;
        in.individual_level = c.individual;
        in.recessive = c.recessive;
        in.conventional_fst = c.conventional;
        in.nb_groups = c.groups;
        in.first_group_size = c.first_group;
        // The row number is printed because the rows have no names; it counts from 0 and skips the
        // comment lines in the table.
        EXPECT_EQ(choose_amova_case(in), c.expected) << "row " << i;
    }
}

TEST(AmovaRunObject, ResultCodesOfTheDesigns) {
    // Indexed by the design number, so the codes are not in order: design 2 has code 6 and design
    // 3 has code 1. Numbers 0, 1 and 11 give 0, the code for no design.
    const int codes[] = {0, 0, 6, 1, 2, 3, 4, 7, 5, 9, 8, 0};
    for (int amova_case = 0; amova_case < 12; ++amova_case) {
        EXPECT_EQ(amova_result_code(amova_case), codes[amova_case]) << amova_case;
    }
}

TEST(AmovaRunObject, ConstructorRunsTheChosenDesignOnceAndStoresItsCode) {
    struct Case {
        int genotypic, phase, individual, recessive, conventional;
        // Number of populations in each group, so {1, 2} means two groups, the first with one
        // population. The vector's length gives the group count.
        std::vector<int> group_sizes;
        const char* design;
        int code;
    };
    // Together the rows reach each of the codes 1 to 9 once, in that order. The design name only
    // labels a failure; what is compared is the stored code.
    const Case cases[] = {
        {0, 0, 0, 0, 0, {3}, "Amova::AMOVA_1G_P_H", 1},
        {1, 1, 1, 0, 0, {2}, "Amova::AMOVA_1G_P_I", 2},
        {0, 0, 0, 0, 0, {2, 1}, "Amova::AMOVA_G_P_H", 3},
        {1, 1, 1, 0, 0, {1, 2}, "Amova::AMOVA_G_P_I", 4},
        {1, 0, 0, 0, 0, {2, 2}, "Amova::AMOVA_G_P_IH", 5},
        {1, 0, 1, 0, 0, {1}, "Amova::AMOVA_1G_1P_I", 6},
        {1, 0, 1, 0, 1, {2}, "Amova::AMOVA_1G_P_IH", 7},
        {1, 0, 1, 1, 0, {2, 1}, "Amova::AMOVA_G_P_RIH", 8},
        {1, 0, 0, 1, 0, {3}, "Amova::AMOVA_1G_P_RIH", 9},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        AmovaFixture f;
        f.haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
        f.samples.GenotypicData = c.genotypic;
        f.samples.GameticPhase = c.phase;
        f.run.IncludeIndividualLevel = c.individual;
        f.run.RecessiveAllelesEM = c.recessive;
        f.run.ComputeConventionalFST = c.conventional;
        f.schedule_amova();
        f.groups(static_cast<int>(c.group_sizes.size()));
        // Runs on across the groups, so that the sample names stay distinct: {2, 1} gives s0, s1
        // and s2.
        int n = 0;
        for (size_t g = 0; g < c.group_sizes.size(); ++g) {
            for (int k = 0; k < c.group_sizes[g]; ++k) {
                const std::string name = "s" + std::to_string(n++);
                if (c.genotypic != 0) {
                    f.individuals(name.c_str(), {0, 1, 1, 1}, static_cast<int>(g));
                } else {
                    f.population(name.c_str(), {0, 1, 1}, static_cast<int>(g));
                }
            }
        }
        {
            // The constructor does the whole run. The checks inside this block look at the object
            // while it still exists, which shows that the AMOVA released its work data itself and
            // did not leave that to the destructor.
            Amova a = f.amova();
            EXPECT_EQ(log.count(": not built yet"), 0) << c.design;
            EXPECT_EQ(f.record.amova_type, c.code) << c.design;
            // The work data are freed at the end of an AMOVA.
            EXPECT_TRUE(a.pops.empty()) << c.design;
            EXPECT_EQ(a.SSDP.dimension(), 0) << c.design;
        }
        EXPECT_TRUE(vectors_deleted(f.samples)) << c.design;
        // compare_reports returns a text describing the mismatch, so an empty string means the log
        // holds just the expected reports, here none.
        EXPECT_EQ(compare_reports(log, {}), "") << c.design;
    }
}

TEST(AmovaRunObject, DistanceMethodLineFollowsTheStructure) {
    initialize_varnex_global_objects(); // the distance names
    struct Case {
        TDataType type;
        int method;
        int conventional;
        int compute_matrix;
        const char* tail; // what follows the structure section
    };
    // Out-of-range methods fall back by data type: DNA 7 and RFLP 2 print the pairwise difference,
    // MICROSAT 9 prints RST. STANDARD and FREQUENCY ignore the method and use the plural wording.
    // Conventional FST replaces the line, and without a distance matrix nothing is printed.
    const Case cases[] = {
        {DNA, 0, 0, 1, "\nDistance method: Pairwise difference\n"},
        {DNA, 2, 0, 1, "\nDistance method: Kimura 2P\n"},
        {DNA, 6, 0, 1, "\nDistance method: Tamura and Nei\n"},
        {DNA, 7, 0, 1, "\nDistance method: Pairwise difference\n"},
        {DNA, 2147483647, 0, 1, "\nDistance method: Pairwise difference\n"},
        {RFLP, 0, 0, 1, "\nDistance method: Pairwise difference\n"},
        {RFLP, 1, 0, 1, "\nDistance method: Proportion of difference\n"},
        {RFLP, 2, 0, 1, "\nDistance method: Pairwise difference\n"},
        {MICROSAT, 0, 0, 1, "\nDistance method: No. of different alleles (FST)\n"},
        {MICROSAT, 1, 0, 1, "\nDistance method: Sum of squared size difference (RST)\n"},
        {MICROSAT, 9, 0, 1, "\nDistance method: Sum of squared size difference (RST)\n"},
        {MICROSAT, 2147483647, 0, 1, "\nDistance method: Sum of squared size difference (RST)\n"},
        {STANDARD, 4, 0, 1, "\nDistance method: Pairwise differences\n"},
        {FREQUENCY, 0, 0, 1, "\nDistance method: Pairwise differences\n"},
        {DNA, 0, 1, 1, "\nComputing conventional F-Statistics from haplotype frequencies\n"},
        {DNA, 0, 0, 0, ""},
    };
    // Rule and blank line that close the structure section. The search runs from the end of the
    // document, because the same rule may also occur earlier.
    const std::string structure_end = "---------------------------\n\n";
    for (const Case& c : cases) {
        TwoGroups f;
        f.schedule_amova();
        f.run.set_data_type(c.type);
        f.run.DistanceMethodAMOVA = c.method;
        f.run.ComputeConventionalFST = c.conventional;
        f.run.ComputeDistanceMatrixAMOVA = c.compute_matrix;
        // No permutations are needed, since only the text before the results is compared.
        f.run.NumPermutationsAMOVA = 0;
        { Amova a = f.amova(); }
        const std::string doc = f.document();
        const size_t at = doc.rfind(structure_end);
        ASSERT_NE(at, std::string::npos) << doc;
        // The design's results follow the line.
        const std::string results = "\n--------------------------\nAMOVA design and results :\n";
        // The compared piece is exactly as long as the tail plus the results heading. That way
        // extra text between the structure and the results fails the row too, also when the tail
        // is empty.
        EXPECT_EQ(
            doc.substr(at + structure_end.size(), std::string(c.tail).size() + results.size()),
            c.tail + results)
            << c.type << " " << c.method;
        EXPECT_NE(doc.find("  AMOVA ANALYSIS"), std::string::npos);
    }
}

TEST(AmovaRunObject, DateTextOfAFixedTime) {
    // Value-initialization zeroes the fields that are not set below. In std::tm the year counts
    // from 1900 and the month from 0, so tm_mon = 2 is March and appears as 03, after the day.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    // The closing parenthesis belongs to the returned text; the caller has to supply the opening
    // one.
    EXPECT_EQ(amova_date_text(t), "05/03/26 at 14:07:09)");
}

TEST(AmovaRunObject, NothingScheduledOnlyStoresTheArguments) {
    // Neither the AMOVA nor a pairwise task; then the pairwise-FST and
    // missing-intermatch switches without task bit 512 or 1024, which give
    // the set-up no AMOVA numbers to work with.
    const auto setups = {+[](settings&) {},
                         +[](settings& s) {
                             // The pairwise switch is on, but the task number holds only the
                             // distance matrix, so the switch alone must not start the pairwise
                             // part.
                             s.ComputePairwiseFST = 1;
                             s.TaskNumber = TASK_DISTANCE_MATRIX;
                         },
                         +[](settings& s) { s.PrintMissIntermatchs = 1; }};
    // The unary plus on the lambdas turns them into plain function pointers. Without it each
    // lambda has its own type and the braced list could not be deduced.
    for (const auto setup : setups) {
        CapturedLog log;
        TwoGroups f;
        f.samples.GenotypicData = 1;
        f.renumber = false; // the project numbers nothing without bit 512 or 1024
        setup(f.run);
        Amova a = f.amova();
        EXPECT_TRUE(a.pops.empty());
        EXPECT_TRUE(a.HaplotypeIndexVector.empty());
        EXPECT_EQ(a.SSDP.dimension(), 0);
        EXPECT_EQ(f.document(), "");
        EXPECT_EQ(log.text(), "");
        for (const Population* p : f.samples.sample_list) {
            // With genotypic data a set-up that runs moves this pointer to gene_copy_entries, so
            // finding it on haplo_entries shows that the set-up did not start.
            EXPECT_EQ(p->amova_entries, &p->haplo_entries);
            EXPECT_TRUE(p->perm_freqs.empty());
        }
    }
}

// One haploid population in one group matches the selector row that yields 0, so no design runs.
// The head, the distance line and the clean-up must still happen.
TEST(AmovaRunObject, NoDesignStillPrintsTheHeadAndFreesTheWork) {
    CapturedLog log;
    AmovaFixture f;
    f.haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
    f.groups(1);
    f.population("A", {0, 1}, 0);
    f.schedule_amova();
    f.run.ComputeDistanceMatrixAMOVA = 1;
    // A stale code has to be overwritten even though no design runs, otherwise the tables would
    // report a design that did not take place.
    f.record.amova_type = 3; // a previous project's design
    {
        Amova a = f.amova();
        EXPECT_EQ(a.amova_case, 0);
        EXPECT_TRUE(a.pops.empty());
    }
    EXPECT_EQ(f.record.amova_type, 0); // "Invalid AMOVA case" for the tables
    EXPECT_NE(f.document().find("No. of Groups = 1"), std::string::npos);
    EXPECT_NE(f.document().find("\nDistance method: "), std::string::npos);
    EXPECT_EQ(log.count("not built yet"), 0);
    EXPECT_TRUE(vectors_deleted(f.samples));
}

TEST(AmovaRunObject, RecordIsResetForEachAmovaButKeepsItsLocus) {
    TwoGroups f;
    f.schedule_amova();
    f.run.RecessiveAllelesEM = 1;
    f.samples.GenotypicData = 1;
    f.samples.GameticPhase = 0;
    // Genotypic data make the set-up read gene_copy_entries, and it refuses a sample whose list
    // does not add up to sample_size. One entry carrying the whole size meets that rule.
    for (Population* p : f.samples.sample_list) {
        p->gene_copy_entries.Add(new PHaploDef(static_cast<int>(p->sample_size), f.definition(0)));
    }
    amova_results& r = f.record;
    // The locus is filled in before the run and must survive it. The other fields get non-zero
    // leftovers, so that a field missed by the reset shows up below.
    r.locus = 7;
    r.amova_type = 4;
    r.df1 = 3;
    r.ssd2 = 1.5;
    r.sigma_total = 2.0;
    r.fst = 0.25;
    r.p_value[4] = 0.01;
    r.permuted = {5, 0, 0, 5};
    r.pop_fst_vals.Add(0.1);
    r.pop_fis_vals.Add(0.2);
    r.pop_vals3.Add(0.3);
    { Amova a = f.amova(); }
    // Unphased recessive data in two groups: the recessive design, code 8.
    EXPECT_EQ(r.amova_type, 8);
    EXPECT_EQ(r.locus, 7);
    EXPECT_EQ(r.df1, 0);
    EXPECT_EQ(r.ssd2, 0.0);
    EXPECT_EQ(r.sigma_total, 0.0);
    EXPECT_EQ(r.fst, 0.0);
    EXPECT_EQ(r.p_value[4], 0.0);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(r.permuted, (std::array<int, 4>{0, 0, 0, 0}));
    for (const auto* list : {&r.pop_fst_vals, &r.pop_fis_vals, &r.pop_vals3}) {
        EXPECT_EQ(list->GetItemsInContainer(), 0);
    }
}

TEST(AmovaRunObject, GeneListsFollowTheProfileForEverySample) {
    TwoGroups f;
    // Group -1 leaves the sample outside the structure. It still has to be switched to the gene
    // list, because the loop below checks the whole sample list.
    f.individuals("outside", {0, 1}, -1); // not in the structure
    f.samples.GenotypicData = 1;
    for (Population* p : f.samples.sample_list) {
        // Starts each sample on the other list, so the final check can pass only if the set-up
        // moved the pointer.
        p->amova_entries = &p->haplo_entries;
        if (p->gene_copy_entries.IsEmpty()) {
            // Builds one entry per gene copy, alternating the two haplotypes: a sample of three
            // gets 0, 1, 0. The counts add up to sample_size, which the set-up demands.
            for (int c = 0; c < static_cast<int>(p->sample_size); ++c) {
                p->gene_copy_entries.Add(new PHaploDef(1, f.definition(c % 2)));
            }
        }
    }
    f.schedule_amova();
    { Amova a = f.amova(); }
    for (const Population* p : f.samples.sample_list) {
        EXPECT_EQ(p->amova_entries, &p->gene_copy_entries) << p->sample_name;
    }
}

TEST(AmovaRunObject, PairwisePartAloneKeepsTheWorkUntilTheEnd) {
    for (const bool pooled : {false, true}) {
        CapturedLog log;
        TwoGroups f;
        // Marking a single sample as a pooled group is enough to change the name of the section
        // from run_pop_pairw_diff to run_gr_pairw_diff.
        f.samples.sample_list[0]->is_group = pooled;
        f.run.TaskNumber = TASK_PAIRWISE_FST;
        f.run.ComputePairwiseFST = 1;
        {
            Amova a = f.amova();
            // Unlike after an AMOVA, the work data are still held once the constructor returns.
            // The permutation vectors are therefore checked only after the block has ended.
            EXPECT_EQ(a.pops.size(), 3u); // freed by the destructor
            EXPECT_EQ(a.amova_case, 0);
        }
        EXPECT_TRUE(vectors_deleted(f.samples));
        const std::string doc = f.document();
        EXPECT_EQ(doc.find("AMOVA ANALYSIS"), std::string::npos);
        EXPECT_NE(doc.find(pooled ? "run_gr_pairw_diff" : "run_pop_pairw_diff"), std::string::npos)
            << doc;
        EXPECT_NE(read_file(f.dir.file("result.js")).find("Pairwise distances"), std::string::npos);
        EXPECT_NE(doc.find("== Comparisons of pairs of population samples"), std::string::npos)
            << doc;
        const std::vector<std::string> lines = log.lines();
        // Stops the test here if the log is too short, because front() and back() on an empty
        // vector are undefined.
        ASSERT_GE(lines.size(), 3u) << log.text();
        EXPECT_EQ(lines.front(), "\tComputing pairwise Fst's ... ");
        EXPECT_NE(log.text().find(" ms to compute pairwise differences"), std::string::npos);
        EXPECT_NE(log.text().find("All FST distances have been computed and written to file"),
                  std::string::npos);
        // rfind with position 0 tests for a prefix. The elapsed time after it differs from run to
        // run and cannot be compared.
        EXPECT_EQ(lines.back().rfind("\tdone ! (", 0), 0u);
    }
}

TEST(AmovaRunObject, MantelTaskRunsThePairwisePartWithoutItsEntry) {
    CapturedLog log;
    TwoGroups f;
    f.run.TaskNumber = TASK_MANTEL;
    { Amova a = f.amova(); }
    // No section and the routine's end of line; without a Mantel set-up no
    // test is run or said to be left out.
    EXPECT_EQ(f.document(), "\n");
    EXPECT_EQ(log.count("Mantel"), 0) << log.text();
    EXPECT_EQ(log.count("#[WARNING #"), 0) << log.text();
}

TEST(AmovaRunObject, BatchLineIsEndedWhenTheDesignLeavesItOpen) {
    // Two groups of one gene copy each: the design refuses the structure.
    AmovaFixture f;
    f.haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
    f.groups(2);
    f.population("A", {0}, 0);
    f.population("B", {1}, 1);
    const std::string path = f.dir.file("amovares.sum");
    {
        // The block closes the file before it is read below.
        AmovaBatchStream batch(path);
        f.schedule_amova();
        { Amova a = f.amova(); }
        { Amova a = f.locus_amova(4); } // the fifth locus of a locus-by-locus AMOVA
        // If a run left its line open, this word would land on the same line and the comparison
        // would fail.
        batch.stream() << "next\n";
    }
    // The AMOVA of the whole data ends its line where it stopped; the
    // locus's line names its locus in its last cell, the others empty.
    EXPECT_EQ(read_file(path), "proj.vxp\t\nproj.vxp" + std::string(18, '\t') + "5\nnext\n");
}

TEST(AmovaRunObject, LocusByLocusPrintsNoHead) {
    TwoGroups f;
    f.schedule_amova();
    // In an AMOVA of the whole data this switch would print a distance line, so the empty document
    // shows that the head is skipped, not that there was nothing to say.
    f.run.ComputeDistanceMatrixAMOVA = 1;
    { Amova a = f.amova(0); }
    EXPECT_EQ(f.document(), "");
}

TEST(AmovaRunObject, CleanTwiceIsSafe) {
    TwoGroups f;
    Amova a = f.idle_amova();
    a.initialize();
    // Three populations, six gene copies and one more element.
    EXPECT_EQ(a.HaplotypeIndexVector.size(), 3u + 6u + 1u);
    a.clean();
    // The second call meets containers that are already empty, as does the destructor when the
    // test ends.
    a.clean();
    EXPECT_TRUE(a.HaplotypeIndexVector.empty());
    EXPECT_TRUE(a.group_pops.empty());
}

TEST(AmovaRunObject, SetUpRefusesAmovaNumbersOutsideOrTwice) {
    // With three populations the numbers must be 0, 1 and 2, each used once. The rows break that
    // by a duplicate, by a number past the end and by a negative one.
    const std::vector<std::vector<int>> numberings = {{0, 0, 2}, {0, 1, 3}, {-1, 1, 2}};
    for (const auto& numbers : numberings) {
        CapturedLog log;
        TwoGroups f;
        f.schedule_amova();
        // Keeps the fixture from numbering the samples again, which would replace the bad numbers
        // set below.
        f.renumber = false;
        for (size_t i = 0; i < numbers.size(); ++i) {
            f.samples.sample_list[static_cast<int>(i)]->sample_index = numbers[i];
        }
        EXPECT_THROW({ Amova a = f.amova(); }, Amova::AmovaFatalError);
        EXPECT_EQ(
            compare_reports(log, {{"ERROR", kInitialize,
                                   static_cast<int>(MessageCode::ILL_DEFINED_GENETIC_STRUCTURE)}}),
            "");
        // An exception that leaves a constructor prevents the object's destructor from running, so
        // the set-up has to free the vectors itself before it throws.
        EXPECT_TRUE(vectors_deleted(f.samples));
        EXPECT_EQ(log.count("not built yet"), 0);
    }
}

TEST(AmovaRunObject, HaplotypeWithoutMatrixRowAbandonsTheAmova) {
    // The two regular haplotypes own rows 0 and 1. Row 2 is the first one past them, although the
    // haplotype list then counts three, so a check against the list's length would let it through.
    for (const int row : {NO_MATRIX_INDEX, 2, 9}) {
        CapturedLog log;
        TwoGroups f;
        auto* orphan = new HaploDef(my_string("orphan"));
        orphan->set_matrix_index(row);
        f.list.add(orphan);
        Population* b = f.samples.sample_list[1];
        b->haplo_entries.Add(new PHaploDef(1, orphan));
        // Keeps the sample size equal to the sum of the entries, now 3, so that the refusal comes
        // from the missing row and not from a wrong count.
        b->sample_size += 1;
        f.schedule_amova();
        EXPECT_THROW({ Amova a = f.amova(); }, Amova::AmovaFatalError);
        EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::SetUpVectorsAfterPermutation",
                                         static_cast<int>(MessageCode::ARRAY_OUT_OF_BOUNDS)}}),
                  "")
            << row;
        EXPECT_TRUE(has_line(log, "Abnormal behaviour for pop:B"));
        EXPECT_TRUE(has_line(log, "nb_gene_copies=3"));
        EXPECT_TRUE(has_line(log, "HDB.Nb_haplo=3"));
        EXPECT_TRUE(has_line(log, "i=2 H_vect:" + std::to_string(row)));
        EXPECT_TRUE(vectors_deleted(f.samples));
    }
}

TEST(AmovaRunObject, GeneListThatMissesGeneCopiesAbandonsTheAmova) {
    CapturedLog log;
    TwoGroups f;
    f.samples.GenotypicData = 1; // no list of gene copies was built
    f.schedule_amova();
    EXPECT_THROW({ Amova a = f.amova(); }, Amova::AmovaFatalError);
    // Only A is reported although B and C lack their lists too: the set-up stops at the first bad
    // sample.
    EXPECT_EQ(
        compare_reports(log, {{"ERROR", kInitialize,
                               static_cast<int>(MessageCode::ILL_DEFINED_GENETIC_STRUCTURE),
                               "population \"A\" lists 0 gene copies for a sample size of 3"}}),
        "");
}

TEST(AmovaRunObject, AllocationFailureAtAnyStepAbandonsTheAmova) {
    int failed = 0;
    // The bound of 100 only guards against an endless loop; the normal way out is the break after
    // the first run that succeeds.
    for (int step = 0; step < 100; ++step) {
        CapturedLog log;
        AmovaFixture f;
        f.haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
        f.samples.GenotypicData = 1;
        f.run.IncludeIndividualLevel = 1;
        f.groups(2);
        f.individuals("A", {0, 1, 1, 1}, 0);
        f.individuals("B", {0, 0}, 0);
        f.individuals("C", {1, 0}, 1);
        f.schedule_amova();
        // Declared after the fixture has been filled, so the fixture's own allocations do not use
        // up the limit. Step 0 makes the first allocation of the set-up fail.
        AllocationLimit limit(step);
        try {
            Amova a = f.amova();
            break; // every step of the set-up has been made to fail
        } catch (const Amova::AmovaFatalError&) {
            ++failed;
        }
        EXPECT_EQ(compare_reports(log, {{"MEMORY", kInitialize,
                                         static_cast<int>(MessageCode::NOT_ENOUGH_MEMORY)}}),
                  "")
            << "step " << step;
        EXPECT_TRUE(vectors_deleted(f.samples)) << "step " << step;
    }
    // The matrix, seven arrays, two group lists, three populations' vectors,
    // the index vector and the two per-individual arrays.
    EXPECT_EQ(failed, 1 + 7 + 2 + 3 + 1 + 2);
}

TEST(AmovaRunObject, BatchLineHoldsTheObservedPartOnlyWhenPrinting) {
    AmovaFixture f;
    f.haplotypes(2, [](int i, int j) { return i == j ? 0.0 : 1.0; });
    f.groups(1);
    // A has one pair of unlike haplotypes for each of its two 0 copies, so the sum of squares
    // within is 2/3 with 4 degrees of freedom and Vb = 1/6. The total is 8/6, which leaves 2/3
    // among populations, and Va = (2/3 - 1/6) / 3 = 1/6. FST is then 1/6 over 1/3, or 0.5.
    f.population("A", {0, 0, 1}, 0);
    f.population("B", {1, 1, 1}, 0);
    const std::string path = f.dir.file("amovares.sum");
    {
        AmovaBatchStream batch(path);
        f.schedule_amova();
        f.run.NumPermutationsAMOVA = 0;
        { Amova a = f.amova(); } // Va = Vb = 1/6, FST 0.5, no test
        // One locus of a locus-by-locus AMOVA with a test of no variance.
        f.dm.set_data(0.0, 1, 0);
        // Twelve permutations are asked for, while the count cell of the expected line holds 15.
        f.run.NumPermutationsAMOVA = 12;
        { Amova a = f.locus_amova(2); }
    }
    // The locus's line leaves the twelve observed cells empty: its count
    // and P-values stand in cells 14 to 18, under their titles, and its
    // locus, numbered from 1, in cell 19.
    EXPECT_EQ(read_file(path), "proj.vxp\t1\t4\t0\t0\t0.166667\t0.166667\t0\t0\t0.5\t0\t0\t0\n"
                               "proj.vxp" +
                                   std::string(13, '\t') + "15\t1\t0\t0\t0\t3\n");
}

TEST(AmovaRunObject, BatchLinesOfTheIndividualDesignsEndAfterTheirLastTest) {
    // No variance anywhere: every P-value is 1.
    for (const int nb_groups : {1, 2}) {
        AmovaFixture f;
        // With all distances zero, permuted variances can only tie with the observed zero, which
        // gives a P-value of 1.
        f.haplotypes(2, [](int, int) { return 0.0; });
        f.groups(nb_groups);
        // Two groups split the four samples as k / 2 = 0, 0, 1, 1, so each group has two
        // populations. Phased individual-level data then select design 4 for one group and design
        // 6 for two.
        for (int k = 0; k < 4; ++k) {
            f.individuals(("p" + std::to_string(k)).c_str(), {0, 1, 1, 1},
                          nb_groups == 1 ? 0 : k / 2);
        }
        f.samples.GenotypicData = 1;
        f.samples.GameticPhase = 1;
        f.run.IncludeIndividualLevel = 1;
        f.run.NumPermutationsAMOVA = 12;
        const std::string path = f.dir.file("amovares.sum");
        {
            AmovaBatchStream batch(path);
            f.schedule_amova();
            { Amova a = f.locus_amova(0); }
        }
        // Twelve empty observed cells, then P(Va), P(Vb), P(Vc) and P(Vd),
        // or 0 where the design has no Vd, then the locus.
        EXPECT_EQ(read_file(path),
                  "proj.vxp" + std::string(13, '\t') +
                      (nb_groups == 1 ? "15\t1\t1\t1\t0\t1\n" : "15\t1\t1\t1\t1\t1\n"));
    }
}
