// The check of the scheduled tasks against a project's data, with the data
// prepared for the analyses on the way; the allele vectors of the haplotype
// list; the microsatellite repeat note.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "project/project.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"

namespace {

// The function names that a report carries as its source. The tests compare them together with the
// report's level and number, so a renamed function or a check moved to another one shows here.
const char* const kTasks = "Project::make_run_possible()";
const char* const kAmova = "Project::IsAmovaStructure()";

// Ends right after the [[Samples]] heading, so sample blocks can be appended directly. nb_samples
// has to match the number of blocks that follow: two unless the caller says otherwise.
std::string profile(const std::string& lines, int nb_samples = 2) {
    return "[Profile]\nTitle=\"check\"\nNbSamples=" + std::to_string(nb_samples) + "\n" + lines +
           "MissingData='?'\n[Data]\n[[Samples]]\n";
}

// One sample block. A data row gives a name, a count and, where the haplotype is first defined,
// its sequence; a later sample may give the name and count alone, as "h1 2" does in the second
// sample of kDna.
std::string sample(const std::string& name, const std::string& size, const std::string& data) {
    return "SampleName=\"" + name + "\"\nSampleSize=" + size + "\nSampleData= {\n" + data + "\n}\n";
}

// Two samples of DNA sequences.
const std::string kDna = profile("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n") +
                         sample("p1", "3", "h1 2 ACGT\nh2 1 ACCT") + sample("p2", "2", "h1 2");
// The same two samples in two groups of one sample each.
const std::string kDnaOnePerGroup =
    kDna + "[[Structure]]\nStructureName=\"g\"\nNbGroups=2\nGroup={ \"p1\" }\nGroup={ \"p2\" }\n";
// Haplotype frequencies without molecular data.
const std::string kFrequencies = profile("DataType=FREQUENCY\nGenotypicData=0\n") +
                                 sample("f1", "10", "a 6\nb 4") + sample("f2", "10", "a 2\nc 8");
// Microsatellite genotypes of unknown phase.
const std::string kMicrosat =
    profile("DataType=MICROSAT\nGenotypicData=1\nGameticPhase=0\nLocusSeparator=WHITESPACE\n") +
    sample("m1", "2", "i1 1 102 98\n104 98\ni2 1 100 96\n102 ?") +
    sample("m2", "1", "i3 1 102 98\n102 100");
// DNA genotypes of known phase.
std::string known_phase_dna(int recessive) {
    // The six gene copies are ACG and ACT of i1, ACG twice of i2, TCG and ACG of i3: three
    // different haplotypes, with ACG counted four times. `recessive` goes into the RecessiveData
    // key, so the same genotypes serve the tests that pass and those that stop.
    return profile("DataType=DNA\nGenotypicData=1\nGameticPhase=1\nRecessiveData=" +
                   std::to_string(recessive) + "\nLocusSeparator=NONE\n") +
           sample("k1", "2", "i1 1 ACG\nACT\ni2 1 ACG\nACG") + sample("k2", "1", "i3 1 TCG\nACG");
}

// A project read from its text, with settings that schedule nothing and
// change nothing, ready for the check.
struct Checked {
    // The settings are written after the project is opened, so they replace whatever the opening
    // left there. The step counts of 5000 lie well above the limit of 500 below which the check
    // raises them; a test that changes one count therefore sees the effect of that one alone. A
    // test should assert `readable` before it trusts the rest.
    explicit Checked(const std::string& text) {
        write_file(dir.file("check.vxp"), text);
        readable = project.newOpen(my_string(dir.file("check.vxp").c_str()));
        settings& run = project.run_settings;
        run.TaskNumber = 0;
        run.ComputeDistanceMatrixAMOVA = 0;
        run.ComputeConventionalFST = 0;
        run.MarkovChainDememorisationStepsLD = 5000;
        run.MarkovChainDememorisationStepsHW = 5000;
    }
    int check() { return project.make_run_possible(); }
    settings& run() { return project.run_settings; }
    // The log from the check's first line on.
    std::string log_text() const {
        // Text from before the check's first line is cut off, so lines logged while the project
        // was opened cannot satisfy an expectation. If the check never began, the result is empty.
        const std::string all = log.text();
        const size_t at = all.find("  Checking all selected options...");
        return at == std::string::npos ? std::string() : all.substr(at);
    }
    // False also when the check never ran, as log_text() is then empty. A test that expects a text
    // to be absent needs another expectation that the check did run.
    bool logged(const std::string& text) const {
        return log_text().find(text) != std::string::npos;
    }

    // The order of the members matters: the log is built before the project and destroyed after
    // it, and the directory with the project file outlives the project too.
    CapturedLog log;
    TempDir dir;
    Project project;
    int readable = 0;
};

const std::string kHwHaplotypic =
    "     !!!Hardy-Weinberg disequilibrium test is not possible on Haplotypic data,\n"
    "        this task will be skipped.\n";
// Expected joined with kNoMolecularData as one string in the frequency case, so the two notes must
// follow each other in the log with nothing between them.
const std::string kNoMatrix =
    "    !!!No matrix was specified in input file, Varnex will compute it from the data\n";
const std::string kNoMolecularData =
    "   !!!No molecular information is available for testing genetic structure,\n"
    "      haplotype frequencies will be used, and conventional Fst will be computed\n";
// Used in two ways: as a text found somewhere in the log, and as the complete content of the
// result document.
const std::string kAmovaSkipped = "  An AMOVA analysis was selected and no Genetic structure\n"
                                  "  is defined, AMOVA task is skipped.\n";

} // namespace

// Table-driven: a case opens its project, changes the settings, runs the check, then compares the
// task mask, the log texts and the settings left behind. An unsuitable task is dropped or a
// setting corrected, while the check itself still succeeds.
TEST(TaskCheck, TasksAndSettingsAdjustedToTheData) {
    struct Case {
        const char* name;
        // A reference, so it must name one of the constants above. A temporary string built inside
        // the table would be gone before the loop reads it.
        const std::string& project;
        std::function<void(settings&, Project&)> set;
        // The whole mask, compared exactly, so that dropping one task must leave the others. For
        // example 33 = 32 + 1 ends as 1 once the Hardy-Weinberg bit 32 is gone, and 384 = 256 +
        // 128 ends as 0.
        int tasks_after;
        std::vector<std::string> logged;     // texts the check writes to the log
        std::vector<std::string> not_logged; // texts it must not write
        // Looks at the settings after the check; the default does nothing, so cases about tasks or
        // log texts alone can leave it out.
        std::function<void(const settings&)> then = [](const settings&) {};
    };
    const std::vector<Case> cases = {
        {"Hardy-Weinberg test on haplotypic data",
         kDna,
         [](settings& s, Project&) { s.TaskNumber = 33; },
         1,
         {kHwHaplotypic},
         {}},
        {"Mantel test relating FST needs pairwise FST",
         kDna,
         [](settings& s, Project&) { s.TaskNumber = TASK_MANTEL; },
         66560,
         {},
         {}},
        {"Mantel test of a custom Y matrix",
         kDna,
         [](settings& s, Project& p) {
             // The mask stays at 65536 here. In the case above, where the type of the Y matrix is
             // left alone, the check adds 1024 for the pairwise FST: 65536 + 1024 = 66560.
             s.TaskNumber = TASK_MANTEL;
             p.mantel.y_matrix_type = "custom";
         },
         65536,
         {},
         {}},
        {"neutrality tests of the infinite-allele model on microsatellites",
         kMicrosat,
         [](settings& s, Project&) { s.TaskNumber = 384; },
         0,
         {},
         {"!!!"}},
        {"too few dememorisation steps of the Hardy-Weinberg test",
         kDna,
         [](settings& s, Project&) { s.MarkovChainDememorisationStepsHW = 100; },
         0,
         {" Too few steps for dememorization (100 ) in Hardy-Weinberg disequilibrium test, "
          "setting it to 1000...\n"},
         {"linkage disequilibrium test"},
         [](const settings& s) {
             // The raised count is that of the test which was short; the other keeps its 5000. The
             // task mask is 0 in this case, so the step counts are corrected whether or not their
             // test is scheduled.
             EXPECT_EQ(s.MarkovChainDememorisationStepsHW, 1000);
             EXPECT_EQ(s.MarkovChainDememorisationStepsLD, 5000);
         }},
        {"499 dememorisation steps are too few, 500 enough",
         kDna,
         [](settings& s, Project&) {
             // Both sides of the limit in one run: 499 goes up to 1000, not merely to 500, while
             // 500 stays as it is and is not mentioned in the log.
             s.MarkovChainDememorisationStepsLD = 499;
             s.MarkovChainDememorisationStepsHW = 500;
         },
         0,
         {"(499 ) in linkage disequilibrium test"},
         {"Hardy-Weinberg disequilibrium test"},
         [](const settings& s) {
             EXPECT_EQ(s.MarkovChainDememorisationStepsLD, 1000);
             EXPECT_EQ(s.MarkovChainDememorisationStepsHW, 500);
         }},
        {"AMOVA of frequencies without a distance matrix",
         kFrequencies,
         [](settings& s, Project&) { s.TaskNumber = TASK_AMOVA; },
         TASK_AMOVA,
         {kNoMatrix + kNoMolecularData},
         {},
         [](const settings& s) {
             // Checked had set both to 0. Without a matrix the distances must be computed, and
             // without molecular data the haplotype frequencies are all there is to compute from,
             // so the check turns both on.
             EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 1);
             EXPECT_EQ(s.ComputeConventionalFST, 1);
         }},
        {"conventional FST makes the distance matrix computed",
         kDna,
         [](settings& s, Project&) {
             // The conventional FST is enough to switch the distance computation on, and kNoMatrix
             // must then stay out of the log: that note belongs to the case where neither setting
             // was asked.
             s.TaskNumber = TASK_PAIRWISE_FST;
             s.ComputeConventionalFST = 1;
         },
         TASK_PAIRWISE_FST,
         {},
         {kNoMatrix},
         [](const settings& s) { EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 1); }},
        {"assignment test on haplotypic data",
         kDna,
         [](settings& s, Project&) { s.TaskNumber = TASK_ASSIGNMENT | TASK_STANDARD_INDICES; },
         TASK_STANDARD_INDICES,
         {"   !!!The computation of the likelihood of all individuals in each\n"
          "      population is only possible for Genotypic data \n"
          "      skipping the task...\n"},
         {}},
        {"Hardy-Weinberg test with recessive alleles",
         kMicrosat,
         [](settings& s, Project&) {
             // These are genotypes, so the refusal for haplotypic data does not apply; it is the
             // recessive setting that removes the task, with a message of its own.
             s.TaskNumber = TASK_HARDY_WEINBERG;
             s.RecessiveAllelesEM = 1;
         },
         0,
         {"   !!!Hardy-Weinberg disequilibrium test is not possible with recessive data,\n"
          "      skipping task...\n"},
         {}},
        {"unknown phase prints no haplotype distances or networks",
         kMicrosat,
         [](settings& s, Project&) {
             s.PrintDistanceMatrix = 1;
             s.PrintMinSpannNetworkPop = 1;
             s.PrintMinSpannNetworkGlob = 1;
             s.PrintPopDistMat = 1;
             s.PrintHaplDistMat = 1;
         },
         0,
         {},
         {},
         [](const settings& s) {
             // All five flags were set to 1 before the check, so a flag left on would make the sum
             // at least 1.
             EXPECT_EQ(s.PrintDistanceMatrix + s.PrintMinSpannNetworkPop +
                           s.PrintMinSpannNetworkGlob + s.PrintPopDistMat + s.PrintHaplDistMat,
                       0);
         }},
        {"frequency data never infer definitions from a matrix",
         kFrequencies,
         [](settings& s, Project&) { s.InferHaplotypeDefinitionFromDistanceMatrix = 1; },
         0,
         {},
         {},
         [](const settings& s) { EXPECT_EQ(s.InferHaplotypeDefinitionFromDistanceMatrix, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checked p(c.project);
        // A failed ASSERT leaves the whole test, so the cases after an unreadable project are not
        // run; the trace names the case that stopped it.
        ASSERT_EQ(p.readable, 1);
        c.set(p.run(), p.project);
        // The result is 1 even where a task was dropped: 0 is kept for data or tasks with which
        // the run cannot go on.
        EXPECT_EQ(p.check(), 1);
        EXPECT_EQ(p.run().TaskNumber, c.tasks_after);
        for (const std::string& text : c.logged) {
            EXPECT_TRUE(p.logged(text)) << "not in the log: " << text << "\nlog:\n" << p.log_text();
        }
        for (const std::string& text : c.not_logged) {
            EXPECT_FALSE(p.logged(text)) << "in the log: " << text;
        }
        // The adjustments are plain lines of the log; none of them may raise a WARNING or ERROR
        // report.
        EXPECT_EQ(report_lines(p.log).size(), 0u);
        // Shows that the check got as far as the selected settings, without which the absence of a
        // text above would mean nothing.
        EXPECT_TRUE(p.logged("  done!\n  check selected settings...\n"));
        c.then(p.run());
    }
}

// The settings must point at the project's own allele database even though the check stopped for
// want of samples.
TEST(TaskCheck, ProjectWithoutSamplesStops) {
    CapturedLog log;
    Project project;
    EXPECT_EQ(project.make_run_possible(), 0);
    EXPECT_EQ(compare_reports(log, {{"ERROR", kTasks, 123}}), "");
    EXPECT_EQ(project.run_settings.allele_db_ptr, &project.allele_db);
}

TEST(TaskCheck, KnownPhaseWithRecessiveDataStopsTheTestsBetweenSamples) {
    // Every task gets a project of its own, so one report is expected per log and none is carried
    // over from the task before.
    for (const int task : {TASK_EXACT_DIFFERENTIATION, TASK_AMOVA, TASK_PAIRWISE_FST}) {
        Checked p(known_phase_dna(1));
        ASSERT_EQ(p.readable, 1);
        p.run().TaskNumber = task;
        EXPECT_EQ(p.check(), 0) << task;
        EXPECT_EQ(compare_reports(p.log, {{"ERROR", kTasks, 138}}), "") << task;
    }
    // The same recessive data pass with a task that works within samples, so the refusal depends
    // on the task and not on the data alone.
    Checked within(known_phase_dna(1));
    within.run().TaskNumber = TASK_STANDARD_INDICES;
    EXPECT_EQ(within.check(), 1);
}

// Leaving out the AMOVA is a warning, not a failure: the check returns 1 and the other scheduled
// task stays. The user is told in three places: the report, the log and the result document.
TEST(TaskCheck, AmovaWithoutAUsableStructureIsSkipped) {
    struct Case {
        const char* name;
        const std::string& project;
        std::vector<ExpectedReport> reports;
    };
    const std::vector<Case> cases = {
        // Samples without a structure: the warning says that no group
        // structure was defined, not that there are no samples.
        {"no structure",
         kDna,
         {{"WARNING", kAmova, 124,
           "no group structure was defined: the AMOVA needs the samples in groups, which the "
           "[[Structure]] section of the project file gives"}}},
        {"one sample per group",
         kDnaOnePerGroup,
         {{"WARNING", kAmova, 125,
           "each group holds one sample (Group #1: \"p1\", Group #2: \"p2\"): the AMOVA "
           "compares the samples within groups, and needs a group of two samples or more"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checked p(c.project);
        ASSERT_EQ(p.readable, 1);
        // The settings hold a bare pointer to this stream, which is destroyed before the project
        // at the end of the pass. It has to be attached before the check and detached before it is
        // closed.
        std::fstream document(p.dir.file("result.htm"), std::ios::out | std::ios::trunc);
        p.run().set_ofs(&document);
        p.run().TaskNumber = TASK_AMOVA | TASK_STANDARD_INDICES;
        // Makes the check look at the structure; the last part of this test shows the same data
        // keeping their AMOVA without it.
        p.run().HaplAMOVA = 1;
        EXPECT_EQ(p.check(), 1);
        p.run().set_ofs(nullptr);
        document.close();
        EXPECT_EQ(p.run().TaskNumber, TASK_STANDARD_INDICES);
        EXPECT_EQ(compare_reports(p.log, c.reports), "");
        EXPECT_TRUE(p.logged(kAmovaSkipped));
        // Equality, not a search: the document holds the skip note and nothing else, so the text
        // of the warning must not reach it.
        EXPECT_EQ(read_file(p.dir.file("result.htm")), kAmovaSkipped);
    }

    // Without HaplAMOVA or LocByLocAMOVA the structure is not checked here.
    Checked p(kDna);
    p.run().TaskNumber = TASK_AMOVA;
    EXPECT_EQ(p.check(), 1);
    EXPECT_EQ(p.run().TaskNumber, TASK_AMOVA);
    EXPECT_EQ(report_lines(p.log).size(), 0u);
}

// A project's distance matrix that the analyses between samples do not use,
// as the settings (and a Mantel test of pairwise FSTs) left them after the
// check: a WARNING names the matrix, what stands in its place, the key that
// asked for it and the value that uses the matrix.
TEST(TaskCheck, AMatrixThatTheRunDoesNotUseIsReported) {
    // The expected detail is put together from what replaces the matrix (this text or the next)
    // and the reason with its remedy.
    const std::string data = "the analyses between samples compute the distances between "
                             "haplotypes from the data, ";
    const std::string one_step = "the analyses between samples take every two haplotypes as one "
                                 "step apart (the F-statistics of the haplotype frequencies "
                                 "alone), ";
    const std::string computed_asked = "as ComputeDistanceMatrixAMOVA=1 asks; set "
                                       "ComputeDistanceMatrixAMOVA=0 in the settings file to use "
                                       "the matrix";
    struct Case {
        const char* name;
        int tasks;
        std::function<void(settings&)> set; // after the check
        // The distance setting comes first, then the conventional one. They decide the blame where
        // the run's settings are equal: after amova(1, 1), {1, 0} names
        // ComputeDistanceMatrixAMOVA, while {0, 1} names ComputeConventionalFST and tells the user
        // to set both to 0.
        Project::DistanceChoice asked;      // as the settings file gave them
        const char* y_matrix;
        std::string detail; // empty: no report
    };
    // The returned function runs long after this call has ended, so it must hold copies of the two
    // numbers; captured by reference they would be gone.
    const auto amova = [](int computed, int conventional) {
        return [=](settings& run) {
            run.HaplAMOVA = 1;
            run.ComputeDistanceMatrixAMOVA = computed;
            run.ComputeConventionalFST = conventional;
        };
    };
    const Case cases[] = {
        {"distances computed for the AMOVA",
         TASK_AMOVA,
         amova(1, 0),
         {1, 0},
         "fst",
         data + computed_asked},
        {"frequencies alone", TASK_AMOVA, amova(1, 1), {1, 0}, "fst", one_step + computed_asked},
        {"conventional F-statistics asked",
         TASK_AMOVA,
         amova(1, 1),
         {0, 1},
         "fst",
         one_step + "as ComputeConventionalFST=1 asks; set ComputeConventionalFST=0 and "
                    "ComputeDistanceMatrixAMOVA=0 in the settings file to use the matrix"},
        {"pairwise distances alone",
         TASK_PAIRWISE_FST,
         [](settings& run) {
             run.ComputePairwiseFST = 1;
             run.ComputeDistanceMatrixAMOVA = 1;
         },
         {1, 0},
         "fst",
         data + computed_asked},
        {"a Mantel test of pairwise FSTs",
         TASK_MANTEL,
         [](settings& run) { run.ComputeDistanceMatrixAMOVA = 1; },
         {0, 0},
         "fst",
         data + "as the Mantel section's YMatrix of pairwise FSTs asks: with it the distances "
                "are computed whatever ComputeDistanceMatrixAMOVA says"},
        // The matrix is used, or no analysis takes distances between
        // haplotypes: nothing is said.
        {"the matrix used", TASK_AMOVA | TASK_PAIRWISE_FST, amova(0, 0), {0, 0}, "fst", ""},
        {"the AMOVA locus by locus alone",
         TASK_AMOVA,
         [](settings& run) {
             // The locus-by-locus AMOVA takes no distances between haplotypes, so the matrix is
             // not missed even though the distances are set to be computed.
             run.LocByLocAMOVA = 1;
             run.ComputeDistanceMatrixAMOVA = 1;
         },
         {1, 0},
         "fst",
         ""},
        {"a Mantel test of the user's Y matrix",
         TASK_MANTEL,
         [](settings& run) { run.ComputeDistanceMatrixAMOVA = 1; },
         {1, 0},
         "custom",
         ""},
        {"no analysis between samples", TASK_STANDARD_INDICES, amova(1, 0), {1, 0}, "fst", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        Project p;
        // No project file and no check here: the settings are put directly into the state the
        // check would leave, and the report is called on its own.
        p.run_settings.TaskNumber = c.tasks;
        c.set(p.run_settings);
        p.mantel.y_matrix_type = c.y_matrix;
        p.report_unused_matrix(my_string("Steps"), c.asked);
        std::vector<ExpectedReport> reports;
        // With an empty detail the list stays empty, and the comparison then demands that nothing
        // was reported.
        if (!c.detail.empty()) {
            reports.push_back({"WARNING", "Project::report_unused_matrix()", 129,
                               "the project's distance matrix \"Steps\" is not used: " + c.detail});
        }
        EXPECT_EQ(compare_reports(log, reports), "");
    }
}

TEST(TaskCheck, SamplesThatFailTheirChecksStop) {
    // Sequences of 5 and 6 nucleotides cannot be one set of loci. The single report comes from the
    // samples' own check; the task check returns 0 without adding another.
    Checked p(profile("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n") +
              sample("p1", "1", "h1 1 ACGTA") + sample("p2", "1", "h2 1 ACGTAC"));
    ASSERT_EQ(p.readable, 1);
    EXPECT_EQ(p.check(), 0);
    EXPECT_EQ(compare_reports(p.log, {{"ERROR", "Samples::verify_data()", 71}}), "");
}

// The check of the samples removes every entry of missing data alone (x, in
// both samples); its definition leaves the haplotype list too, which the
// matrix between haplotypes, its network and the AMOVA read, while u, which
// misses data at some sites only, stays.
TEST(TaskCheck, EntriesOfMissingDataAloneLeaveTheHaplotypeListWithTheirSamples) {
    Checked p(profile("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n") +
              sample("p1", "4", "h1 2 ACGT\nx 1 ????\nh2 1 ACCT") +
              sample("p2", "4", "h1 1\nx 2\nu 1 ??C?"));
    ASSERT_EQ(p.readable, 1);
    ASSERT_EQ(p.check(), 1);

    const Haplo_DB& list = p.project.haplo_list;
    // Four definitions were read, h1, x, h2 and u; three remain in their order, so h2 and u each
    // move up one place.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->name(), "h1");
    EXPECT_EQ(list[1]->name(), "h2");
    EXPECT_EQ(list[2]->name(), "u");
    // The search by name must follow the removal: x is no longer found, and u is found at its new
    // place, not at its old one.
    EXPECT_EQ(list.find_by_name("x"), nullptr);
    EXPECT_EQ(list.find_by_name("u"), list[2]);
    const Population& p1 = *(*p.project.samples)[0];
    const Population& p2 = *(*p.project.samples)[1];
    ASSERT_EQ(p1.haplo_entries.GetItemsInContainer(), 2);
    // The samples' entries must still point at the definitions in the list, compared by address,
    // after the places have shifted.
    EXPECT_EQ(p1.haplo_entries[1]->definition(), list[1]);
    // The size loses the copies of x: 4 - 1 = 3 here and 4 - 2 = 2 in the second sample.
    EXPECT_EQ(p1.sample_size, 3.0);
    ASSERT_EQ(p2.haplo_entries.GetItemsInContainer(), 2);
    EXPECT_EQ(p2.haplo_entries[1]->definition(), list[2]);
    EXPECT_EQ(p2.sample_size, 2.0);
    // The note counts definitions, not entries or copies: x stood in two samples with three copies
    // and counts as 1.
    EXPECT_TRUE(p.logged("\t\t1 haplotype(s) of missing data alone left out of the samples and "
                         "of the haplotype list, the first \"x\"\n"))
        << p.log_text();
    EXPECT_EQ(compare_reports(p.log, {}), "");
}

TEST(TaskCheck, HaplotypicDataGetTheirAlleleVectorsAndTheRecessiveAllele) {
    Checked p(kDna);
    ASSERT_EQ(p.readable, 1);
    EXPECT_EQ(p.check(), 1);
    // Haplotypic data need their allele vectors but no conversion, as there are no genotypes to
    // take apart.
    EXPECT_EQ(p.project.vectors_built, 1);
    EXPECT_EQ(p.project.phenotypes_converted, 0);
    EXPECT_TRUE(p.logged("\t\tBuilding vectors of alleles...\n\t\tdone in "));
    // Four loci, the recessive allele first at each, then the sequences'
    // nucleotides.
    const TAlleleDB& alleles = p.project.allele_db;
    ASSERT_EQ(alleles.nb_loci(), 4);
    EXPECT_EQ(alleles(0, 0)->name(), "null");
    // The first index is the locus, the second the allele, both from 0. At the third site ACGT
    // brings G and then ACCT brings C, after the recessive allele at 0.
    EXPECT_EQ(alleles(2, 1)->name(), "G");
    EXPECT_EQ(alleles(2, 2)->name(), "C");
    // The second haplotype, ACCT, refers to the very entry of the database, not to an equal copy
    // of it.
    EXPECT_EQ((*p.project.haplo_list[1])[2], alleles(2, 2));
    EXPECT_EQ((*p.project.samples)[1]->sample_alleles, &p.project.allele_db);
}

TEST(TaskCheck, KnownPhaseGenotypesBecomeGametes) {
    Checked p(known_phase_dna(0));
    ASSERT_EQ(p.readable, 1);
    p.run().TaskNumber = TASK_AMOVA;
    EXPECT_EQ(p.check(), 1);
    EXPECT_EQ(p.project.phenotypes_converted, 1);
    EXPECT_EQ(p.project.vectors_built, 1);
    EXPECT_TRUE(p.logged("\t\tProcessing phenotypes into pseudo-haplotypes...\n\t\tdone in "));
    // ACG, ACT and TCG become h1 to h3, with their alleles entered.
    const Haplo_DB& list = p.project.haplo_list;
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->name(), "h1");
    // The count runs over both samples: one ACG from i1, two from i2 and one from i3.
    EXPECT_EQ(list[0]->total_count(), 4);
    EXPECT_EQ(list[2]->allele_text(), "TCG");
    EXPECT_EQ(list[2]->nb_loci(), 3);
    const Population& k1 = *(*p.project.samples)[0];
    EXPECT_EQ(k1.gametes_built, 1);
    // The gametes of k1 are ACG, ACT, ACG and ACG: two different haplotypes, but four gene copies.
    EXPECT_EQ(k1.haplo_entries.GetItemsInContainer(), 2);
    EXPECT_EQ(k1.gene_copy_entries.GetItemsInContainer(), 4);
    // The distance matrix is to be computed: none was given.
    EXPECT_EQ(p.run().ComputeDistanceMatrixAMOVA, 1);
}

TEST(TaskCheck, UnknownPhaseGenotypesStayIndividualsUnlessIndicesNeedGametes) {
    Checked kept(kMicrosat);
    ASSERT_EQ(kept.readable, 1);
    EXPECT_EQ(kept.check(), 1);
    EXPECT_EQ(kept.project.phenotypes_converted, 0);
    EXPECT_EQ(kept.project.vectors_built, 0);
    // The individuals' pseudo-haplotypes are built all the same.
    EXPECT_EQ((*kept.project.samples)[0]->sample_genotypes[0]->pheno_length(), 2);

    Checked converted(kMicrosat);
    // This task needs gametes, so it alone turns the conversion on for data of unknown phase.
    converted.run().TaskNumber = TASK_MOLECULAR_DIVERSITY;
    EXPECT_EQ(converted.check(), 1);
    EXPECT_EQ(converted.project.phenotypes_converted, 1);
    EXPECT_EQ(converted.project.vectors_built, 1);

    Checked recessive(kMicrosat);
    recessive.run().TaskNumber = TASK_MOLECULAR_DIVERSITY;
    // The recessive setting holds the conversion back although the same task is scheduled, and the
    // check still succeeds.
    recessive.run().RecessiveAllelesEM = 1;
    EXPECT_EQ(recessive.check(), 1);
    EXPECT_EQ(recessive.project.phenotypes_converted, 0);
}

TEST(ProjectVectors, EveryDefinitionGetsItsAlleles) {
    Checked p(profile("DataType=MICROSAT\nGenotypicData=0\nLocusSeparator=WHITESPACE\n", 1) +
              sample("s", "2", "h1 1 102 98\nh2 1 104 98"));
    ASSERT_EQ(p.readable, 1);
    TAlleleDB alleles;
    // Called without the check and with a database of the test's own, which gets the alleles in
    // place of the project's.
    EXPECT_EQ(p.project.build_all_vectors(alleles), 2);
    ASSERT_EQ(alleles.nb_loci(), 2);
    // Both haplotypes carry 98 at the second locus, which gives one allele. No recessive allele is
    // entered here, unlike in the check.
    EXPECT_EQ(alleles[1]->nb_alleles(), 1);
    EXPECT_DOUBLE_EQ(alleles(1, my_string("98"))->freq(), 0.2);
    // The first allele of h2 is the entry 104 of the database passed in, so that database must
    // live as long as the vectors are used.
    EXPECT_EQ((*p.project.haplo_list[1])[0], alleles(0, my_string("104")));
}

TEST(ProjectVectors, MicrosatelliteRepeatsAreNotDetected) {
    Checked msat(kMicrosat);
    msat.project.convertMicrosatToNumberOfRepeats();
    // Reads the whole log, since log_text() is empty when no check has run.
    EXPECT_NE(msat.log.text().find("\nSkipping microsat repeat length detection\n"),
              std::string::npos);
    // For other data types the call does not even leave the note.
    Checked dna(kDna);
    dna.project.convertMicrosatToNumberOfRepeats();
    EXPECT_EQ(dna.log.text().find("Skipping microsat"), std::string::npos);
}
