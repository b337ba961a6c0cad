// The per-sample analysis driver: the work units of the progress line, the
// number of loci it counts, the timing lines of each sample, the
// phase-distribution files, the emptied histogram file of the
// linkage-disequilibrium test and the untyped sample writers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/hapdef.h"
#include "runenv/settings.h"
#include "samples/sample.h"
#include "support/captured_log.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace fs = std::filesystem;

namespace {

// A collection of haplotypic or genotypic samples, with the definitions
// their entries point at (declared first, so that they outlive them).
struct Collection {
    std::vector<std::unique_ptr<HaploDef>> definitions;
    TAlleleDB alleles;
    Samples samples;

    // A haplotypic DNA sample: one entry per (count, sequence); every
    // sequence letter is a locus.
    Population& add_haplotypes(const char* name,
                               const std::vector<std::pair<int, const char*>>& entries) {
        auto* sample = new Population(my_string(name));
        sample->sample_profile.DataType = DNA;
        sample->sample_profile.GenotypicData = 0;
        sample->sample_profile.LocusSeparator = '\0';
        samples.sample_list.Add(sample);
        for (const auto& [count, sequence] : entries) {
            definitions.push_back(std::make_unique<HaploDef>(
                my_string(("h" + std::to_string(definitions.size() + 1)).c_str())));
            HaploDef& def = *definitions.back();
            def.set_allele_text(my_string(sequence));
            def.build_haplovect(&alleles, '\0', 0, 0.1);
            sample->haplo_entries.Add(new PHaploDef(count, &def));
            sample->sample_size += count;
            ++sample->nb_haplo_entries;
        }
        return *sample;
    }

    // A genotypic sample of one individual with the two allele strings.
    Population& add_individual(const char* name, char separator, const char* first,
                               const char* second, int gametic_phase = 0) {
        auto* sample = new Population(my_string(name));
        sample->sample_profile.GenotypicData = 1;
        sample->sample_profile.GameticPhase = gametic_phase;
        sample->sample_profile.LocusSeparator = separator;
        TPhenotype individual(my_string("ind"), 1.0);
        individual.allele_text(0) = first;
        individual.allele_text(1) = second;
        sample->sample_genotypes.Add(new TPhenotype(individual));
        sample->sample_size = 2.0;
        sample->nb_haplo_entries = 2;
        samples.sample_list.Add(sample);
        return *sample;
    }
};

} // namespace

TEST(SampleDriver, WorkOfOneSampleUnderItsTasks) {
    struct Case {
        const char* name;
        std::function<Population&(Collection&)> sample;
        std::function<void(settings&)> scheduled;
        double units;
    };
    const Case cases[] = {
        // 9 x 10 x 100000 x 0.5 / 1000
        {"exact test of linkage disequilibrium on 10 haplotypic loci",
         [](Collection& c) -> Population& {
             return c.add_haplotypes("s", {{1, "ACGTACGTAC"}});
         },
         [](settings& s) {
             s.TaskNumber = TASK_LINKAGE_DISEQUILIBRIUM;
             s.MakeExactTestLD = 1;
             s.MarkovChainStepsLD = 100000;
         },
         4500.0},
        // both Hardy-Weinberg lines: 100000 div 1000 + (5 x 100000) div 1000
        {"Hardy-Weinberg test of type 2 on 5 loci",
         [](Collection& c) -> Population& {
             return c.add_haplotypes("s", {{1, "ACGTA"}});
         },
         [](settings& s) {
             s.TaskNumber = TASK_HARDY_WEINBERG;
             s.MakeHWExactTest = 1;
             s.TypeOfTestHW = 2;
             s.MarkovChainStepsHW = 100000;
         },
         600.0},
        // EM: 100 x 50 starts, and the bootstrap 100 x 3 loci x 10 x 2
        {"EM haplotype frequencies of unphased genotypes on 3 loci",
         [](Collection& c) -> Population& {
             return c.add_individual("s", ',', "12,14,16", "13,14,15");
         },
         [](settings& s) {
             s.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
             s.ComputeAllHaplotypesEM = 1;
             s.EMUseZipper = 0;
             s.InitialConditionsEM = 50;
             s.NumBootstrapReplicatesEM = 10;
             s.NumInitCondBootstrapEM = 2;
         },
         11000.0},
        // the zipper's units overflow 64 bits and stop at the largest value;
        // a window of no loci makes no zipper step
        {"zipper units beyond 64 bits",
         [](Collection& c) -> Population& { return c.add_individual("s", '\0', "AC", "AG"); },
         [](settings& s) {
             s.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
             s.ComputeAllHaplotypesEM = 1;
             s.EMUseZipper = 1;
             s.EMLociRandOrder = 1;
             s.EMWinSize = 1;
             s.EMNumZipRandOrders = std::numeric_limits<int>::max();
             s.InitialConditionsEM = std::numeric_limits<int>::max();
         },
         static_cast<double>(std::numeric_limits<std::int64_t>::max())},
        // EMUseZipper 2 runs the one-pass EM: 100 x 20 starts
        {"one-pass EM of EMUseZipper 2",
         [](Collection& c) -> Population& {
             return c.add_individual("s", ',', "12,14,16", "13,14,15");
         },
         [](settings& s) {
             s.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
             s.ComputeAllHaplotypesEM = 1;
             s.EMUseZipper = 2;
             s.EMWinSize = 1;
             s.EMNumZipRandOrders = 5;
             s.InitialConditionsEM = 20;
         },
         2000.0},
        // the zipper alone: 100 x 3 windows x 1 natural order x 10 starts,
        // without the one pass's bootstrap
        {"zipper alone on 3 loci",
         [](Collection& c) -> Population& {
             return c.add_individual("s", ',', "12,14,16", "13,14,15");
         },
         [](settings& s) {
             s.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
             s.ComputeAllHaplotypesEM = 1;
             s.EMUseZipper = 1;
             s.EMWinSize = 1;
             s.InitialConditionsEM = 10;
             s.NumBootstrapReplicatesEM = 10;
             s.NumInitCondBootstrapEM = 2;
         },
         3000.0},
        {"zipper window of no loci",
         [](Collection& c) -> Population& { return c.add_individual("s", '\0', "AC", "AG"); },
         [](settings& s) {
             s.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
             s.ComputeAllHaplotypesEM = 1;
             s.EMUseZipper = 1;
             s.EMWinSize = 0;
             s.InitialConditionsEM = 10;
         },
         0.0},
        // no mismatch bootstrap for genotypes of unknown phase
        {"mismatch fits of unphased genotypes",
         [](Collection& c) -> Population& { return c.add_individual("s", '\0', "AC", "AG"); },
         [](settings& s) {
             s.TaskNumber = TASK_MISMATCH;
             s.MismatchDemogExp = 1;
             s.NumBootExpDem = 100;
         },
         0.0},
        // 100 + 100 bootstraps, 1000 / 100 permutations, 5000 / 50 twice
        {"mismatch fits, pairwise FST, Tajima and Fu on haplotypes",
         [](Collection& c) -> Population& {
             return c.add_haplotypes("s", {{1, "ACG"}});
         },
         [](settings& s) {
             s.TaskNumber = TASK_MISMATCH | TASK_PAIRWISE_FST | TASK_TAJIMA | TASK_FU_FS;
             s.MismatchDemogExp = 1;
             s.MismatchSpatialExp = 1;
             s.NumBootExpDem = 100;
             s.NumPermutationsFST = 1000;
             s.NumSimulFuTest = 5000;
         },
         410.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collection collection;
        Population& sample = c.sample(collection);
        settings run;
        c.scheduled(run);
        run.set_to_do_work(0.0);
        sample.evaluate_work(&run);
        EXPECT_DOUBLE_EQ(run.work_to_do(), c.units);
    }
}

TEST(SampleDriver, WorkOfTheExactTestOfDifferentiationOverTenSamples) {
    // 45 pairs: (45 + 1) x 20000 / 1000 and (45 + 1) x 10000 / 500.
    for (const int permutations : {20000, 10000}) {
        SCOPED_TRACE(permutations);
        Collection collection;
        for (int k = 0; k < 10; ++k) {
            collection.add_haplotypes(("s" + std::to_string(k)).c_str(), {{1, "ACG"}});
        }
        settings run;
        run.TaskNumber = TASK_EXACT_DIFFERENTIATION;
        run.NumPermutPopDiff = permutations;
        run.set_work_done(7.0);
        collection.samples.evaluate_work(run);
        EXPECT_DOUBLE_EQ(run.work_to_do(), 920.0);
        EXPECT_EQ(run.work_done(), 0.0);
    }
}

TEST(SampleDriver, WorkOfTheAmovaCountsTheLevels) {
    // 1000 x 4 / 100 for the global AMOVA with individuals, and 3 loci x 4 x
    // 1000 / 100 for the locus-by-locus one.
    Collection collection;
    collection.add_haplotypes("a", {{1, "ACG"}});
    collection.add_haplotypes("b", {{1, "ACG"}});
    settings run;
    run.TaskNumber = TASK_AMOVA;
    run.HaplAMOVA = 1;
    run.LocByLocAMOVA = 1;
    run.IncludeIndividualLevel = 1;
    run.NumPermutationsAMOVA = 1000;
    collection.samples.evaluate_work(run);
    EXPECT_DOUBLE_EQ(run.work_to_do(), 40.0 + 120.0);
    run.IncludeIndividualLevel = 0;
    collection.samples.evaluate_work(run);
    EXPECT_DOUBLE_EQ(run.work_to_do(), 30.0 + 90.0);
}

TEST(SampleDriver, RecessiveFlagIsTakenFromTheSettings) {
    Collection collection;
    Population& sample = collection.add_haplotypes("s", {{1, "ACG"}});
    settings run;
    run.RecessiveAllelesEM = 1;
    sample.evaluate_work(&run);
    EXPECT_EQ(sample.recessive_loci(), 1);
}

TEST(SampleDriver, NumberOfLociAsTheEstimateCountsThem) {
    Collection c;
    EXPECT_EQ(c.add_individual("sep", ',', "12,,14,16", "12,,14,16").evaluate_nb_loci(), 3);
    EXPECT_EQ(c.add_individual("lead", ',', ",,12,14", "12,14").evaluate_nb_loci(), 2);
    EXPECT_EQ(c.add_individual("none", '\0', "ACGT", "ACGA").evaluate_nb_loci(), 4);
    EXPECT_EQ(c.add_haplotypes("hap", {{2, "ACGTACGTAC"}}).evaluate_nb_loci(), 10);
    EXPECT_EQ(c.add_haplotypes("empty", {}).evaluate_nb_loci(), 0);
    Population genotypic_without_individuals(my_string("g"));
    genotypic_without_individuals.sample_profile.GenotypicData = 1;
    genotypic_without_individuals.sample_profile.LocusSeparator = ',';
    EXPECT_EQ(genotypic_without_individuals.evaluate_nb_loci(), 0);
}

namespace {

struct PhaseRun {
    TempDir dir;
    Collection collection;
    settings run;

    explicit PhaseRun(int nb_sampled) {
        collection.add_haplotypes("North", {{3, "ACG"}});
        collection.add_haplotypes("Bay", {{1, "ACG"}, {2, "ACC"}});
        collection.add_haplotypes("South", {{2, "AGG"}});
        run.set_result_file(my_string(dir.file("proj.htm").c_str()));
        run.set_data_type(DNA);
        run.GibbsOutputGamPhase = 1;
        run.GibbsNumSamples = nb_sampled;
    }
    std::string phase_file(const std::string& name) const {
        return dir.file("PhaseDistribution/" + name);
    }
    // The pass, then the phase files put in place, as a run does once its
    // result document has taken its name.
    int compute() {
        const int done = collection.samples.compute_stuff(run);
        place_phase_files(run);
        return done;
    }
};

} // namespace

TEST(SampleDriver, PhaseDistributionFilesForEverySampledPhase) {
    CapturedLog log;
    PhaseRun r(2);
    EXPECT_EQ(r.compute(), 1);
    EXPECT_EQ(read_file(r.phase_file("Zephon_PhaseDistribution.vxb")),
              "Zephon_Best_Phases.vxp\nZephon_EstimatedPhase#0.vxp\nZephon_EstimatedPhase#1.vxp\n");
    EXPECT_EQ(r.run.gibbs_BatchFilename,
              my_string(r.phase_file("Zephon_PhaseDistribution.vxb").c_str()));
    const std::string structure = "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\n"
                                  "Group={\n    \"North\"\n    \"Bay\"\n    \"South\"\n\t}\n";
    const struct {
        const char* file;
        const char* title;
    } files[] = {
        {"Zephon_Best_Phases.vxp", "Modal phase estimated with the Zephon algorithm"},
        {"Zephon_EstimatedPhase#0.vxp",
         "Genotypic data with phase estimated with the Zephon algorithm"},
        {"Zephon_EstimatedPhase#1.vxp",
         "Genotypic data with phase estimated with the Zephon algorithm"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string text = read_file(r.phase_file(f.file));
        EXPECT_TRUE(in_order(
            text, {std::string("Title=\"") + f.title + "\"", "NbSamples=3", "DataType=DNA",
                   "SampleName=\"North\"\n\t\tSampleSize=1\n\t\tSampleData= {\n", "\n\t\t}\n",
                   "SampleName=\"Bay\"\n\t\tSampleSize=2\n\t\tSampleData= {\n", "\n\t\t}\n",
                   "SampleName=\"South\"", "\n\t\t}\n"}))
            << text;
        ASSERT_GE(text.size(), structure.size());
        EXPECT_EQ(text.substr(text.size() - structure.size()), structure);
    }
    EXPECT_TRUE(in_order(log.text(), {"\nPopulation 'North' : \ndone in ", " ms\n",
                                      "\nPopulation 'Bay' : \ndone in ", " ms\n",
                                      "\nPopulation 'South' : \ndone in ", " ms\n"}))
        << log.text();
}

TEST(SampleDriver, NoSampledPhasesGiveOnlyTheModalPhase) {
    PhaseRun r(0);
    EXPECT_EQ(r.compute(), 1);
    EXPECT_EQ(read_file(r.phase_file("Zephon_PhaseDistribution.vxb")), "Zephon_Best_Phases.vxp\n");
    EXPECT_EQ(r.run.nb_phase_outputs(), 1);
    EXPECT_FALSE(fs::exists(r.phase_file("Zephon_EstimatedPhase#0.vxp")));
}

// The names in a folder, sorted, with the contents of its files.
std::vector<std::pair<std::string, std::string>> folder_contents(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> contents;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        contents.emplace_back(e.path().filename().string(),
                              e.is_regular_file() ? read_file(e.path().string()) : "");
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// A run whose stop flag is raised writes no phase file, nor their list: the
// files are made one by one, and the stop is looked at before each.
TEST(SampleDriver, StoppedRunWritesNoPhaseFile) {
    CapturedLog log;
    PhaseRun r(3);
    r.run.set_stop(1);
    (void)r.collection.samples.compute_stuff(r.run);
    EXPECT_EQ(r.run.nb_phase_outputs(), 0);
    EXPECT_EQ(folder_contents(r.run.phase_work_folder().c_str()),
              (std::vector<std::pair<std::string, std::string>>{}));
    discard_phase_files(r.run);
    EXPECT_EQ(folder_contents(r.dir.path().string()),
              (std::vector<std::pair<std::string, std::string>>{}));
}

// The phase files of a run stand in its work folder beside the earlier
// run's, which stay as they were, until they are put in place; a run that
// is stopped or fails removes the work folder with them, and the earlier
// files are left byte for byte, with no file added.
TEST(SampleDriver, PhaseFilesStandAsideUntilPutInPlace) {
    CapturedLog log;
    PhaseRun r(1);
    ASSERT_EQ(r.compute(), 1);
    const auto earlier = folder_contents(r.phase_file(""));
    ASSERT_EQ(earlier.size(), 3u);
    for (const bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "put in place" : "removed");
        r.run.GibbsNumSamples = 3;
        ASSERT_EQ(r.collection.samples.compute_stuff(r.run), 1);
        const std::string work = r.run.phase_work_folder().c_str();
        ASSERT_NE(work, "");
        EXPECT_EQ(fs::path(work).parent_path(), r.dir.path());
        EXPECT_EQ(folder_contents(work).size(), 5u);
        EXPECT_EQ(folder_contents(r.phase_file("")), earlier);
        if (placed) {
            place_phase_files(r.run);
            EXPECT_EQ(read_file(r.phase_file("Zephon_PhaseDistribution.vxb")),
                      "Zephon_Best_Phases.vxp\nZephon_EstimatedPhase#0.vxp\n"
                      "Zephon_EstimatedPhase#1.vxp\nZephon_EstimatedPhase#2.vxp\n");
        } else {
            discard_phase_files(r.run);
            EXPECT_EQ(folder_contents(r.phase_file("")), earlier);
        }
        EXPECT_FALSE(fs::exists(work));
        EXPECT_EQ(r.run.phase_work_folder(), my_string());
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(r.dir.path())) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"PhaseDistribution"});
    }
    EXPECT_EQ(report_lines(log), std::vector<std::string>{});
}

// A negative number of samples draws none: the modal phase alone, as with 0.
// One file per sample and the best-phase file are numbered by an int: for
// the largest number of samples there is no number left for the last file,
// and the phase distribution is refused with one ERROR; the samples are
// analysed all the same.
TEST(SampleDriver, PhaseFilesOfEveryNumberOfSamples) {
    {
        PhaseRun r(-1);
        EXPECT_EQ(r.compute(), 1);
        EXPECT_EQ(read_file(r.phase_file("Zephon_PhaseDistribution.vxb")),
                  "Zephon_Best_Phases.vxp\n");
        EXPECT_EQ(r.run.nb_phase_outputs(), 1);
    }
    CapturedLog log;
    PhaseRun r(std::numeric_limits<int>::max());
    r.run.make_phase_outputs(3); // left by an earlier project
    EXPECT_EQ(r.compute(), 1);
    EXPECT_EQ(
        compare_reports(log, {{"ERROR", "Samples::compute_stuff()",
                               static_cast<int>(MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD),
                               "GibbsNumSamples=2147483647: one phase file per sample and "
                               "the best-phase file are more files than can be numbered; "
                               "the phase distribution is not written"}}),
        "");
    EXPECT_EQ(r.run.nb_phase_outputs(), 0);
    EXPECT_FALSE(fs::exists(r.dir.file("PhaseDistribution")));
    EXPECT_NE(log.text().find("Population 'South' : "), std::string::npos);
}

// A run with fewer drawn phases than the run before in the same result
// folder: the drawn-phase files of the earlier run that this one does not
// write are removed (a link of such a name itself, never what it leads to);
// a folder, a pipe and the files of other names (a number with a leading
// zero is not the writer's) stay, and nothing inside the folder is touched.
TEST(SampleDriver, ALaterRunLeavesOnlyItsOwnPhaseFiles) {
    CapturedLog log;
    PhaseRun r(4);
    ASSERT_EQ(r.compute(), 1);
    ASSERT_TRUE(fs::exists(r.phase_file("Zephon_EstimatedPhase#3.vxp")));
    write_file(r.phase_file("notes.txt"), "the user's\n");
    write_file(r.phase_file("Zephon_EstimatedPhase#07.vxp"), "the user's\n");
    write_file(r.phase_file("Zephon_EstimatedPhase#x.vxp"), "the user's\n");
    write_file(r.phase_file("Zephon_EstimatedPhase#99999999999999999999999.vxp"), "old\n");
    fs::create_directory(r.phase_file("Zephon_EstimatedPhase#5.vxp"));
    write_file(r.phase_file("Zephon_EstimatedPhase#5.vxp/Zephon_EstimatedPhase#9.vxp"), "in\n");
    write_file(r.dir.file("outside.vxp"), "outside\n");
    fs::create_symlink(r.dir.file("outside.vxp"), r.phase_file("Zephon_EstimatedPhase#6.vxp"));
    fs::create_symlink(r.dir.file("nowhere"), r.phase_file("Zephon_EstimatedPhase#8.vxp"));
    ASSERT_EQ(mkfifo(r.phase_file("Zephon_EstimatedPhase#7.vxp").c_str(), 0600), 0);

    r.run.GibbsNumSamples = 1;
    ASSERT_EQ(r.compute(), 1);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(r.dir.file("PhaseDistribution"))) {
        left.push_back(e.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        "Zephon_Best_Phases.vxp", "Zephon_EstimatedPhase#0.vxp",
                        "Zephon_EstimatedPhase#07.vxp", "Zephon_EstimatedPhase#5.vxp",
                        "Zephon_EstimatedPhase#7.vxp", "Zephon_EstimatedPhase#x.vxp",
                        "Zephon_PhaseDistribution.vxb", "notes.txt"}));
    EXPECT_EQ(read_file(r.phase_file("Zephon_PhaseDistribution.vxb")),
              "Zephon_Best_Phases.vxp\nZephon_EstimatedPhase#0.vxp\n");
    EXPECT_EQ(read_file(r.phase_file("Zephon_EstimatedPhase#07.vxp")), "the user's\n");
    EXPECT_EQ(read_file(r.phase_file("Zephon_EstimatedPhase#5.vxp/Zephon_EstimatedPhase#9.vxp")),
              "in\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(r.phase_file("Zephon_EstimatedPhase#7.vxp"))));
    EXPECT_EQ(read_file(r.dir.file("outside.vxp")), "outside\n");
    EXPECT_EQ(report_lines(log), std::vector<std::string>{});
}

TEST(SampleDriver, PhaseFilesThatCannotBeWrittenAreReported) {
    CapturedLog log;
    PhaseRun r(1);
    // A file stands where the folder of the phase files would be made.
    write_file(r.dir.file("PhaseDistribution"), "in the way\n");
    EXPECT_EQ(r.compute(), 1);
    const std::vector<std::string> reports = report_lines(log);
    ASSERT_FALSE(reports.empty());
    for (const std::string& line : reports) {
        EXPECT_TRUE(is_report(line, {"WARNING", "place_phase_files()",
                                     static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT)}))
            << line;
    }
    EXPECT_NE(log.text().find("cannot write the file " + r.phase_file("Zephon_Best_Phases.vxp")),
              std::string::npos);
    EXPECT_NE(log.text().find("Population 'South' : "), std::string::npos)
        << "the samples are still analysed";
}

TEST(SampleDriver, EmptyCollectionWritesNoSampleLine) {
    CapturedLog log;
    Samples samples;
    settings run;
    EXPECT_EQ(samples.compute_stuff(run), 1);
    EXPECT_EQ(log.text().find("Population '"), std::string::npos);
}

TEST(SampleDriver, HistogramFileOfTheLinkageTestIsEmptiedWhenTheTestIsScheduled) {
    TempDir dir;
    Collection collection;
    collection.add_haplotypes("a", {{1, "ACG"}});
    settings run;
    run.set_ld_histogram_file(my_string(dir.file("ld_dis.xl").c_str()));
    run.TaskNumber = TASK_STANDARD_INDICES;
    write_file(dir.file("ld_dis.xl"), "an earlier pass\n");
    (void)collection.samples.compute_stuff(run);
    EXPECT_EQ(read_file(dir.file("ld_dis.xl")), "an earlier pass\n");
    run.TaskNumber = TASK_LINKAGE_DISEQUILIBRIUM;
    (void)collection.samples.compute_stuff(run);
    EXPECT_TRUE(fs::exists(dir.file("ld_dis.xl")));
    EXPECT_EQ(read_file(dir.file("ld_dis.xl")), "");
    fs::remove(dir.file("ld_dis.xl"));
    (void)collection.samples.compute_stuff(run);
    EXPECT_FALSE(fs::exists(dir.file("ld_dis.xl"))) << "only an existing file is emptied";
}

TEST(SampleDriver, UntypedWritersOfOneSample) {
    Collection c;
    Population& haplotypes = c.add_haplotypes("North", {{3, "ACG"}, {2, "ACC"}});
    std::ostringstream out;
    PrintName(haplotypes, &out);
    EXPECT_EQ(out.str(), "North");
    out.str("");
    Print(haplotypes, &out);
    EXPECT_EQ(out.str(), "\t\tSampleName=\"North\"\n\t\tSampleSize=5\n\t\tSampleData={\n"
                         "              h1         3\n"
                         "              h2         2\n"
                         "\t\t}\n");
    out.str("");
    Population& genotypes = c.add_individual("Bay", '\0', "AC", "AG");
    Print(genotypes, &out);
    EXPECT_EQ(out.str().rfind("\t\tSampleName=\"Bay\"\n\t\tSampleSize=1\n\t\tSampleData={\n", 0),
              0u)
        << out.str();
    EXPECT_NE(out.str().find("ind"), std::string::npos) << "the individual is written";
}
