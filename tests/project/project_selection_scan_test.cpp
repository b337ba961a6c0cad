// The scan for loci under selection run on a small DNA project: the side
// files, the section, the batch line, the file-generation mode and the
// settings and project parts given back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "popgen/popgen.h"
#include "project/project.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/captured_log.h"
#include "support/output_mode.h"
#include "support/project_run.h"
#include "support/reports.h"

namespace {

// A DNA project of the samples North and South of eight copies (their data
// lines) in one group.
std::string one_group_project(const std::string& north, const std::string& south) {
    return project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                        sample_block("North", "8", north) + sample_block("South", "8", south) +
                            "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\n"
                            "\"North\"\n\"South\"\n}\n");
}

// Two samples of eight copies, three polymorphic sites, one group.
const std::string kProject =
    one_group_project("h1 3 AGC\nh2 3 AGT\nh3 2 TGC", "h4 3 ATC\nh5 3 ATT\nh6 2 AGC");

void ask_scan(ProjectRun& r, int simulations) {
    settings& s = r.run();
    settings::set_input_file(my_string(r.dir.file("proj.vxp").c_str()));
    s.set_data_type(DNA);
    s.DetectSelectedLoci = 1;
    s.NumberOfSimsForFDist2 = simulations;
    s.NumberOfDemesForFDist2 = 10;
    s.NumberOfGroupsForFDist2 = 1;
    s.TargetHetLowBound = 0.1;
    s.TargetHetHighBound = 0.8; // lowered to 0.5 for one-SNP loci
    s.DistanceMethodAMOVA = 3;
    s.TaskNumber = 1;
    s.ComputeDistanceMatrixAMOVA = 0;
    s.ComputeConventionalFST = 1;
}

class SelectionScan : public ::testing::Test {
  protected:
    void TearDown() override {
        _DETECT_SELECTION_ = 0;
        ofs_selection_res = nullptr;
        settings::set_input_file(my_string(""));
    }
};

} // namespace

TEST_F(SelectionScan, FiniteModelWritesSideFilesSectionAndBatchLine) {
    const OutputMode html(false);
    ProjectRun r(kProject);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    ask_scan(r, 30);
    std::ofstream batch(r.dir.file("batch.txt"));
    ofs_selection_res = &batch;
    _DETECT_SELECTION_ = 1;
    Samples* const observed = r.project.samples;
    const int definitions = r.project.haplo_list.size();

    r.project.detectSelectedLociFromFSTHetComparison(false);
    batch.close();

    // Settings and project parts are given back.
    EXPECT_EQ(s.TaskNumber, 1);
    EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 0);
    EXPECT_EQ(s.ComputeConventionalFST, 1);
    EXPECT_EQ(s.get_data_type(), DNA);
    EXPECT_EQ(r.project.samples, observed);
    EXPECT_EQ(s.ofs(), &r.doc);
    EXPECT_EQ(r.project.haplo_list.size(), definitions);
    EXPECT_FALSE(s.selection_scan_running);
    EXPECT_EQ(r.project.allele_db.GetItemsInContainer(), 3);

    const std::vector<std::string> sims = split_lines(read_file(r.dir.file("fdist2_simOut.txt")));
    ASSERT_EQ(sims.size(), 31u);
    EXPECT_EQ(sims[0].rfind("FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\t", 0), 0u);
    for (size_t k = 1; k < sims.size(); ++k) {
        const std::vector<std::string> f = split_fields(sims[k]);
        ASSERT_EQ(f.size(), 5u) << sims[k];
        EXPECT_EQ(f[1], "NA"); // one-SNP loci have no numeric target heterozygosity
    }
    const std::vector<std::string> obs = split_lines(read_file(r.dir.file("fdist2_ObsOut.txt")));
    ASSERT_EQ(obs.size(), 4u) << read_file(r.dir.file("fdist2_simOut.txt")) << r.document();
    EXPECT_EQ(obs[0].rfind("Locus\tObs. Het. BP\tObs FST\tFST P-value", 0), 0u);

    const std::string doc = r.document();
    EXPECT_NE(doc.find("Tested Genetic Structure:\n"), std::string::npos);
    EXPECT_NE(doc.find("Finite island model:\n"), std::string::npos);
    EXPECT_NE(doc.find("FST null distribution quantiles"), std::string::npos);
    EXPECT_EQ(doc.find("FCT null distribution quantiles"), std::string::npos);
    EXPECT_NE(doc.find("contains all simulated heterozygosities"), std::string::npos);

    const std::vector<std::string> line = split_lines(read_file(r.dir.file("batch.txt")));
    ASSERT_EQ(line.size(), 1u);
    const std::vector<std::string> values = split_fields(line[0]);
    ASSERT_EQ(values.size(), 13u);
    EXPECT_EQ(values[0], r.dir.file("proj.vxp")); // the project file, not a cleaned copy
    EXPECT_EQ(values[1], "30");
}

TEST_F(SelectionScan, ParameterFileWritesSimulatedProjectsOnly) {
    const OutputMode html(false);
    ProjectRun r(kProject);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    ask_scan(r, 30);
    write_file(r.dir.file("simParamFile.txt"),
               "cycles\nx\n3\nloci\n5\ngroups\n1\ndemes\n10\nFSC\n0.1\nFCT\n0.0\n");

    r.project.detectSelectedLociFromFSTHetComparison(false);

    const std::vector<std::string> listed = split_lines(read_file(r.dir.file("sims.vxb")));
    ASSERT_EQ(listed.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "proj_sim" + std::to_string(k) + ".vxp";
        EXPECT_EQ(listed[static_cast<size_t>(k - 1)], name);
        const std::string text = read_file(r.dir.file(name));
        EXPECT_NE(text.find("[[Samples]]"), std::string::npos) << name;
        EXPECT_NE(text.find("[[Structure]]"), std::string::npos) << name;
    }
    const std::string doc = r.document();
    EXPECT_EQ(doc.find("Tested Genetic Structure"), std::string::npos);
    EXPECT_EQ(s.TaskNumber, 1);
}

TEST_F(SelectionScan, NoUsableSimulationWritesNoPValuesAndSaysWhy) {
    // Identical samples: no locus is differentiated, the target mean FST is
    // not positive and no genealogy can be built at it.
    const OutputMode html(false);
    ProjectRun r(one_group_project("h1 4 AGC\nh2 4 TGT", "h3 4 AGC\nh4 4 TGT"));
    ASSERT_EQ(r.prepare(), 1);
    ask_scan(r, 20);

    CapturedLog log;
    r.project.detectSelectedLociFromFSTHetComparison(false);

    const std::vector<std::string> sims = split_lines(read_file(r.dir.file("fdist2_simOut.txt")));
    ASSERT_EQ(sims.size(), 21u);
    for (size_t k = 1; k < sims.size(); ++k) {
        EXPECT_EQ(sims[k].substr(sims[k].rfind('\t') + 1), "-1") << sims[k];
    }
    // The test is not computed: the section says why, one ERROR, no table.
    const std::string doc = r.document();
    EXPECT_NE(doc.find("No. of coalescent simulations performed:       20\n\n"
                       "FST P-values and quantile tables not computed: none of the 20 coalescent "
                       "simulations could build its genealogy (target mean FST "),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Obs. Het. BP"), std::string::npos);
    EXPECT_EQ(doc.find("FST null distribution quantiles"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(r.dir.file("fdist2_ObsOut.txt")));
    EXPECT_EQ(
        compare_reports(log, {{"ERROR", "Project::detectSelectedLociFromFSTHetComparison()", 202,
                               "scan for loci under selection not computed: none of the 20 "
                               "coalescent simulations could build its genealogy"}}),
        "");
}

TEST_F(SelectionScan, LocusWithoutDataInASampleIsNamedWithWhy) {
    // Site 2: G and T in North, missing in every copy of South. Its
    // locus-by-locus AMOVA cannot be made, so it has no FST and no row of the
    // table: the section names it and the sample that has no data there.
    const OutputMode html(false);
    ProjectRun r(one_group_project("h1 3 AGC\nh2 3 ATT\nh3 2 AGC", "h4 3 T?C\nh5 3 T?T\nh6 2 A?T"));
    ASSERT_EQ(r.prepare(), 1);
    ask_scan(r, 30);
    r.run().AllowedLevelOfMissingData = 1.0;

    r.project.detectSelectedLociFromFSTHetComparison(false);

    const std::string doc = r.document();
    const std::string heading = "Loci left out of the table (no FST):";
    EXPECT_NE(doc.find("\n" + heading + "\n" + std::string(heading.size(), '-') +
                       "\n     2: no data in sample \"South\"\n"),
              std::string::npos)
        << doc;
    // Sites 1 and 3 have their rows, site 2 none.
    const std::vector<std::string> obs = split_lines(read_file(r.dir.file("fdist2_ObsOut.txt")));
    ASSERT_EQ(obs.size(), 3u) << doc;
    EXPECT_EQ(obs[1].rfind("1\t", 0), 0u);
    EXPECT_EQ(obs[2].rfind("3\t", 0), 0u);
}

TEST_F(SelectionScan, HierarchicalModelTestsFstAndFct) {
    const OutputMode html(false);
    ProjectRun r(project_text(
        "DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 4,
        sample_block("A", "8", "h1 5 AGC\nh2 2 AGT\nh3 1 TTT") +
            sample_block("B", "8", "h1 4 AGC\nh4 3 ATC\nh3 1 TTT") +
            sample_block("C", "8", "h3 5 TTT\nh5 2 TGT\nh1 1 AGC") +
            sample_block("D", "8", "h3 4 TTT\nh6 3 TTC\nh1 1 AGC") +
            "[[Structure]]\nStructureName=\"two\"\nNbGroups=2\nGroup={\n\"A\"\n\"B\"\n}\n"
            "Group={\n\"C\"\n\"D\"\n}\n"));
    ASSERT_EQ(r.prepare(), 1);
    ask_scan(r, 40);
    std::ofstream batch(r.dir.file("batch.txt"));
    ofs_selection_res = &batch;
    _DETECT_SELECTION_ = 1;

    r.project.detectSelectedLociFromFSTHetComparison(true);
    batch.close();

    const std::vector<std::string> sims = split_lines(read_file(r.dir.file("fdist2_simOut.txt")));
    ASSERT_EQ(sims.size(), 41u);
    EXPECT_EQ(split_lines(read_file(r.dir.file("fdist2_ObsOut.txt"))).size(), 4u);
    const std::string doc = r.document();
    EXPECT_NE(doc.find("Hierarchical island model:\n"), std::string::npos);
    EXPECT_NE(doc.find("No. of groups : 2\n"), std::string::npos);
    EXPECT_NE(doc.find("FST null distribution quantiles"), std::string::npos) << doc;
    EXPECT_NE(doc.find("FCT null distribution quantiles"), std::string::npos);
    const std::vector<std::string> line = split_lines(read_file(r.dir.file("batch.txt")));
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(split_fields(line[0]).size(), 23u);
    EXPECT_EQ(r.project.structure->nb_groups, 2); // the groups stay
}

namespace {

// Four samples of eight copies in two groups at twelve polymorphic sites.
const std::string kTwelveSites = project_text(
    "DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 4,
    sample_block("A", "8", "h1 4 AAAAAAAAAAAA\nh2 3 TTTAAAAAAAAA\nh6 1 TAATAATAATAA") +
        sample_block("B", "8", "h1 3 AAAAAAAAAAAA\nh3 4 AAATTTAAAAAA\nh6 1 TAATAATAATAA") +
        sample_block("C", "8", "h4 4 AAAAAATTTAAA\nh5 3 AAAAAAAAATTT\nh6 1 TAATAATAATAA") +
        sample_block("D", "8", "h4 3 AAAAAATTTAAA\nh5 2 AAAAAAAAATTT\nh2 3 TTTAAAAAAAAA") +
        "[[Structure]]\nStructureName=\"two\"\nNbGroups=2\nGroup={\n\"A\"\n\"B\"\n}\n"
        "Group={\n\"C\"\n\"D\"\n}\n");

// A user's stop request arriving while the scan runs: takes standard output,
// where the progress lines go, and sets the run's stop flag when the line
// holding `trigger` is printed for the `nth` time; what is printed after
// that line is kept apart. Standard output, the silent switch and the work
// counters come back when it goes.
class StopOnProgress : public std::streambuf {
  public:
    StopOnProgress(settings& run, std::string trigger, int nth)
        : run_(run), trigger_(std::move(trigger)), nth_(nth), silent_(silentVarnex),
          saved_(std::cout.rdbuf(this)) {
        silentVarnex = 0;
        // The scan adds its work to these; the percentages of its progress
        // lines then change from one print to the next.
        settings::set_to_do_work(100.0);
        settings::set_work_done(0.0);
    }
    StopOnProgress(const StopOnProgress&) = delete;
    StopOnProgress& operator=(const StopOnProgress&) = delete;
    ~StopOnProgress() override {
        std::cout.rdbuf(saved_);
        silentVarnex = silent_;
        settings::set_to_do_work(0.0);
        settings::set_work_done(0.0);
    }
    const std::string& printed() const { return printed_; }
    std::string printed_after_stop() const {
        return stopped_at_ == std::string::npos ? std::string() : printed_.substr(stopped_at_);
    }

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) {
            return traits_type::not_eof(c);
        }
        printed_ += static_cast<char>(c);
        if (c == '\n') {
            if (!trigger_.empty() && line_.find(trigger_) != std::string::npos && ++seen_ == nth_) {
                run_.set_stop(1);
                stopped_at_ = printed_.size();
            }
            line_.clear();
        } else {
            line_ += static_cast<char>(c);
        }
        return c;
    }

  private:
    settings& run_;
    std::string trigger_;
    int nth_;
    int seen_ = 0;
    std::string line_;
    std::string printed_;
    std::size_t stopped_at_ = std::string::npos;
    char silent_;
    std::streambuf* saved_;
};

struct StopPoint {
    const char* name;
    const char* trigger; // empty: the stop is asked before the scan starts
    int nth;
    bool section_begun; // the P-value table had begun when the stop came
};

} // namespace

// A stop request ends the scan at each of its checks: after the preparation,
// in the loop over the observed loci, in the simulations, within a simulated
// locus (the fifth progress line comes while the third is simulated, and the
// next would come with the fourth) and in the loop of the P-values. The scan
// prints nothing after the line that brought the stop. Each time the
// settings, the samples, the structure with its groups, the allele database,
// the haplotype list and the streams are given back as they were, and the
// project can run the scan again to its end.
TEST_F(SelectionScan, StopAtEachCheckGivesTheProjectBack) {
    const StopPoint points[] = {
        {"before the scan", "", 0, false},
        {"observed loci", "Detecting loci under selection ...", 2, false},
        {"simulations", "Detecting loci under selection: 10/20 simulations done", 1, false},
        {"within a simulated locus", "Detecting loci under selection ...", 5, false},
        {"P-values", "Calculating pValue of 9/", 1, true},
    };
    for (const StopPoint& point : points) {
        SCOPED_TRACE(point.name);
        const OutputMode html(false);
        ProjectRun r(kTwelveSites);
        ASSERT_EQ(r.prepare(), 1);
        settings& s = r.run();
        ask_scan(r, 20);
        Samples* const observed = r.project.samples;
        Structure* const grouping = r.project.structure;
        Samples* const current_samples = s.current_samples;
        Structure* const current_structure = s.current_structure;
        const std::vector<int> sizes = grouping->group_sizes;
        std::vector<std::vector<Population*>> members;
        for (const TGroup& g : grouping->groups) {
            members.emplace_back();
            for (int k = 0; k < g.GetItemsInContainer(); ++k) {
                members.back().push_back(g[k]);
            }
        }
        const int genotypic = observed->GenotypicData;
        const int loci = r.project.allele_db.GetItemsInContainer();
        ASSERT_GE(loci, 10);
        // The loci themselves (the samples' haplotypes point at their
        // alleles) and the results they hold.
        std::vector<TLocus*> locus_objects;
        std::vector<double> results;
        for (int l = 0; l < loci; ++l) {
            TLocus* locus = r.project.allele_db[l];
            locus_objects.push_back(locus);
            locus->set_result(TLocus::FST, 0.5 + l);
            results.push_back(locus->result(TLocus::MEAN_HET_WITHIN_SAMPLES));
        }
        const int definitions = r.project.haplo_list.size();
        std::fstream* const error_doc = E.get_result_file();
        std::ostream* const log = _AOS_;
        {
            StopOnProgress stop(s, point.trigger, point.nth);
            if (std::string(point.trigger).empty()) {
                s.set_stop(1);
            }
            r.project.detectSelectedLociFromFSTHetComparison(true);
            EXPECT_EQ(s.is_stop(), 1) << "the stop never came:\n" << stop.printed();
            EXPECT_EQ(stop.printed_after_stop(), "") << stop.printed();
        }

        EXPECT_EQ(s.TaskNumber, 1);
        EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 0);
        EXPECT_EQ(s.ComputeConventionalFST, 1);
        EXPECT_EQ(s.get_data_type(), DNA);
        EXPECT_EQ(r.project.samples, observed);
        EXPECT_EQ(r.project.structure, grouping);
        EXPECT_EQ(s.current_samples, current_samples);
        EXPECT_EQ(s.current_structure, current_structure);
        EXPECT_EQ(observed->GenotypicData, genotypic);
        EXPECT_EQ(grouping->nb_groups, 2);
        EXPECT_EQ(grouping->group_sizes, sizes);
        ASSERT_EQ(grouping->groups.size(), members.size());
        for (size_t g = 0; g < members.size(); ++g) {
            ASSERT_EQ(grouping->groups[g].GetItemsInContainer(),
                      static_cast<int>(members[g].size()));
            for (size_t k = 0; k < members[g].size(); ++k) {
                EXPECT_EQ(grouping->groups[g][static_cast<int>(k)], members[g][k]);
            }
        }
        ASSERT_EQ(r.project.allele_db.GetItemsInContainer(), loci);
        for (int l = 0; l < loci; ++l) {
            const TLocus* locus = r.project.allele_db[l];
            EXPECT_EQ(locus, locus_objects[static_cast<size_t>(l)]);
            EXPECT_EQ(locus->result(TLocus::FST), 0.5 + l);
            EXPECT_EQ(locus->result(TLocus::MEAN_HET_WITHIN_SAMPLES),
                      results[static_cast<size_t>(l)]);
        }
        EXPECT_EQ(r.project.haplo_list.size(), definitions);
        EXPECT_EQ(s.ofs(), &r.doc);
        EXPECT_EQ(E.get_result_file(), error_doc);
        EXPECT_EQ(_AOS_, log);
        EXPECT_TRUE(htmlOutput);
        EXPECT_FALSE(s.selection_scan_running);
        EXPECT_EQ(PopGenetics::globalAllelicDB.GetItemsInContainer(), 0);
        const std::string stopped = r.document();
        EXPECT_EQ(stopped.find("Tested Genetic Structure") != std::string::npos,
                  point.section_begun);
        EXPECT_EQ(stopped.find("null distribution quantiles"), std::string::npos);

        // The project runs the scan again, to its end (silently).
        s.set_stop(0);
        const char silent = silentVarnex;
        silentVarnex = 1;
        r.project.detectSelectedLociFromFSTHetComparison(true);
        silentVarnex = silent;
        const std::string doc = r.document();
        EXPECT_NE(doc.find("Hierarchical island model:\n"), std::string::npos);
        EXPECT_NE(doc.find("FCT null distribution quantiles"), std::string::npos) << doc;
        EXPECT_EQ(split_lines(read_file(r.dir.file("fdist2_ObsOut.txt"))).size(),
                  1u + static_cast<size_t>(loci));
        EXPECT_EQ(r.project.samples, observed);
        EXPECT_EQ(r.project.allele_db.GetItemsInContainer(), loci);
    }
}
