// The scan for loci under selection run on a small DNA project: the side
// files, the section, the batch line, the file-generation mode and the
// settings and project parts given back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "project/project.h"
#include "runenv/glbobj.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/output_mode.h"
#include "support/project_run.h"

namespace {

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) {
        fields.push_back(field);
    }
    return fields;
}

// Two samples of eight copies, three polymorphic sites, one group.
const std::string kProject =
    project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                 sample_block("North", "8", "h1 3 AGC\nh2 3 AGT\nh3 2 TGC") +
                     sample_block("South", "8", "h4 3 ATC\nh5 3 ATT\nh6 2 AGC") +
                     "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\n"
                     "\"North\"\n\"South\"\n}\n");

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
        const std::vector<std::string> f = fields_of(sims[k]);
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
    const std::vector<std::string> values = fields_of(line[0]);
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
    ProjectRun r(project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                              sample_block("North", "8", "h1 4 AGC\nh2 4 TGT") +
                                  sample_block("South", "8", "h3 4 AGC\nh4 4 TGT") +
                                  "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\n"
                                  "\"North\"\n\"South\"\n}\n"));
    ASSERT_EQ(r.prepare(), 1);
    ask_scan(r, 20);

    r.project.detectSelectedLociFromFSTHetComparison(false);

    const std::vector<std::string> sims = split_lines(read_file(r.dir.file("fdist2_simOut.txt")));
    ASSERT_EQ(sims.size(), 21u);
    for (size_t k = 1; k < sims.size(); ++k) {
        EXPECT_EQ(sims[k].substr(sims[k].rfind('\t') + 1), "-1") << sims[k];
    }
    const std::string doc = r.document();
    EXPECT_NE(doc.find("20 of 20 coalescent simulations could not build their genealogy"),
              std::string::npos);
    EXPECT_NE(doc.find("no P-value and no quantile table can be computed"), std::string::npos);
    EXPECT_EQ(doc.find("FST null distribution quantiles"), std::string::npos);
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
    EXPECT_EQ(fields_of(line[0]).size(), 23u);
    EXPECT_EQ(r.project.structure->nb_groups, 2); // the groups stay
}
