// The analyses between samples of one pass: the distance matrix between
// haplotypes with its print-out, the AMOVA with the numbering of its samples,
// and what a run writes when the matrix or the AMOVA cannot be done.
#include <gtest/gtest.h>

#include <string>

#include "runenv/glbobj.h"
#include "samples/sample.h"
#include "samples/struct.h"
#include "support/amova_fixture.h"
#include "support/amova_oracle.h"
#include "support/engine_run.h"
#include "support/output_mode.h"
#include "support/project_run.h"
#include "support/reports.h"
#include "support/text_order.h"

namespace {

// Three samples of DNA sequences; the structure puts s3 in the first group
// and s1 in the second, s2 in none.
const std::string kSamples = sample_block("s1", "3", "h1 2 ACGT\nh2 1 ACCT") +
                             sample_block("s2", "2", "h1 1\nh3 1 TCGT") +
                             sample_block("s3", "2", "h2 2");
const std::string kStructure = "[[Structure]]\nStructureName=\"two\"\nNbGroups=2\n"
                               "Group={\n\"s3\"\n}\nGroup={\n\"s1\"\n}\n";
const std::string kDna =
    project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 3, kSamples + kStructure);

} // namespace

TEST(GeneticStructure, EngineRunWritesTheMatrixItsLociAndOneAmova) {
    // Two samples in one group: h1 = ACGT (4 copies), h2 = ACGA.
    const std::string project = project_text(
        "DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
        sample_block("A", "3", "h1 2 ACGT\nh2 1 ACGA") + sample_block("B", "2", "h1 2") +
            "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\n"
            "Group={\n\"A\"\n\"B\"\n}\n");
    TempDir dir;
    write_file(dir.file("p.vxp"), project);
    write_file(dir.file("s.vxs"), "[Setting for Calculations]\nTaskNumber=512\nXMLOutput=0\n"
                                  "HaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\n"
                                  "PrintDistanceMatrix=1\nAllowedLevelOfMissingData=0.05\n"
                                  "TransitionWeight=1\nTranversionWeight=1\n");
    write_file(dir.file("vxl_run.txt"), dir.prefix() + "\nuse_spe_settings\n" + dir.file("s.vxs") +
                                            "\n" + dir.file("p.vxp") + "\n0\n0\nend\n");

    const RunResult result = run_in(dir, "varncore35_final", "run_silent");
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string doc = read_file(dir.file("p.res/p.htm"));
    EXPECT_TRUE(in_order(
        doc, {"== GENETIC STRUCTURE ANALYSIS", "Number of usable loci for distance computation : 4",
              "List of usable loci :\n---------------------\n"
              "   1     2     3     4  ",
              "List of loci with too much missing data :", "NONE",
              "Matrix of Euclidian square distances", "     Distance method: Pairwise difference\n",
              // ACGT and ACGA differ at one site.
              "   0.00000\n   1.00000   0.00000\n", "Corresponding list of Haplotypes: genstruct",
              "Ext_Id  \tFreq.\nh1\t4\tACGT\nh2\t1\tACGA\n", "  AMOVA ANALYSIS"}))
        << doc;
    // One AMOVA, with its print-out.
    EXPECT_EQ(occurrences(doc, "  AMOVA ANALYSIS"), 1) << doc;
    EXPECT_EQ(read_file(dir.file("p.res/MissDataPerLocus.txt")),
              "Locus#\tFreq. missing data\n1\t0\n2\t0\n3\t0\n4\t0\n");
}

TEST(GeneticStructure, AmovaNumbersGroupedSamplesInGroupOrderThenTheOthers) {
    const OutputMode html(false);
    ProjectRun r(kDna);
    ASSERT_EQ(r.readable, 1);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    s.TaskNumber = TASK_PAIRWISE_FST;
    s.ComputePairwiseFST = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);

    (void)r.project.AMOVA(r.project.dist_mat, r.project.haplo_list, *r.project.samples,
                          *r.project.structure, r.project.allele_db, &r.project.amova_res);

    const Samples& samples = *r.project.samples;
    EXPECT_EQ(samples.sample_list[2]->pop_index(), 0); // s3, group 1
    EXPECT_EQ(samples.sample_list[0]->pop_index(), 1); // s1, group 2
    EXPECT_EQ(samples.sample_list[1]->pop_index(), 2); // s2, in no group
    // The computed matrix is linked to the list and labelled with its names.
    ASSERT_EQ(r.project.dist_mat.nb_labels_held(), 3);
    EXPECT_EQ(r.project.dist_mat.get_labels()[2], "h3");
    EXPECT_EQ(s.current_samples, r.project.samples);
    EXPECT_EQ(s.current_haplo_list, &r.project.haplo_list);
}

// An entry of missing data alone (a3) leaves its sample when the data are
// checked, and the haplotype list with it: the matrix, its list, the network
// and the AMOVA relate a1 = AAAA, a2 = CCAA and b1 = CCAT alone, d(a1, a2) =
// 2, d(a1, b1) = 3, d(a2, b1) = 1, with no haplotype at distance 0 from
// every other. The tree is a1 - a2 (2) and a2 - b1 (1). AMOVA of A = {a1,
// a1, a2} and B = {b1, b1, a1}, one group: pair sums A 2 + 2 = 4, B 3 + 3 =
// 6, all 6 copies 26 (a1-a2 3 pairs x 2, a1-b1 6 x 3, a2-b1 2 x 1); SSD
// within 4/3 + 6/3 = 10/3, total 26/6 = 13/3, among 1; n = (6 - 18/6) / 1
// = 3, Vb = (10/3) / 4 = 5/6, Va = (1 - 5/6) / 3 = 1/18, FST = 1/16.
TEST(GeneticStructure, EntryOfMissingDataAloneIsInNoMatrixNetworkNorAmova) {
    const OutputMode html(false);
    ProjectRun r(project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                              sample_block("A", "4", "a1 2 AAAA\na2 1 CCAA\na3 1 ????") +
                                  sample_block("B", "3", "b1 2 CCAT\na1 1") +
                                  "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\n"
                                  "Group={\n\"A\"\n\"B\"\n}\n"));
    ASSERT_EQ(r.readable, 1);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    s.TaskNumber = TASK_AMOVA;
    s.HaplAMOVA = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.PrintDistanceMatrix = 1;
    s.PrintMinSpannNetworkGlob = 1;
    s.NumPermutationsAMOVA = 0;
    const std::string before = r.document();

    r.project.GenStructCalculations(&r.doc);

    const Haplo_DB& list = r.project.haplo_list;
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0]->name(), "a1");
    EXPECT_EQ(list[1]->name(), "a2");
    EXPECT_EQ(list[2]->name(), "b1");
    const DistMat& d = r.project.dist_mat;
    ASSERT_EQ(d.dimension(), 3);
    EXPECT_EQ(d(1, 0), 2.0);
    EXPECT_EQ(d(2, 0), 3.0);
    EXPECT_EQ(d(2, 1), 1.0);
    const std::string doc = r.document().substr(before.size());
    EXPECT_TRUE(in_order(doc, {"   0.00000\n   2.00000   0.00000\n   3.00000   1.00000   0.00000\n",
                               "Ext_Id  \tFreq.\na1\t3\tAAAA\na2\t1\tCCAA\nb1\t2\tCCAT\n",
                               "MINIMUM SPANNING TREE between        3 OTUs",
                               "      a1        a2             2.00000\n"
                               "      a2        b1             1.00000\n",
                               "AMOVA ANALYSIS"}))
        << doc;
    EXPECT_FALSE(contains(doc, "a3")) << doc;

    const amova_results& a = r.project.amova_res;
    EXPECT_EQ(a.df1, 1);
    EXPECT_EQ(a.df2, 4);
    EXPECT_DOUBLE_EQ(a.ssd2, 1.0);
    EXPECT_DOUBLE_EQ(a.ssd3, 10.0 / 3.0);
    EXPECT_DOUBLE_EQ(a.ssd_total, 13.0 / 3.0);
    EXPECT_DOUBLE_EQ(a.sigma_a, 1.0 / 18.0);
    EXPECT_DOUBLE_EQ(a.sigma_b, 5.0 / 6.0);
    EXPECT_DOUBLE_EQ(a.fst, 1.0 / 16.0);
    // The same from every pair of gene copies: haplotypes 0 a1, 1 a2, 2 b1.
    const double steps_between[3][3] = {{0, 2, 3}, {2, 0, 1}, {3, 1, 0}};
    const OracleAmova o =
        oracle_amova({{{0, 0, 1}, {2, 2, 0}}}, [&](int i, int j) { return steps_between[i][j]; });
    EXPECT_NEAR(a.ssd2, o.ssd[0], 1e-12);
    EXPECT_NEAR(a.ssd3, o.ssd[1], 1e-12);
    EXPECT_NEAR(a.sigma_a, o.sigma[0], 1e-12);
    EXPECT_NEAR(a.sigma_b, o.sigma[1], 1e-12);
    EXPECT_NEAR(a.fst, o.fst, 1e-12);
}

TEST(GeneticStructure, AmovaThatCannotBeDoneIsSaidInTheLogAndTheDocument) {
    const OutputMode html(false);
    ProjectRun r(project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                              sample_block("s1", "3", "h1 2 ACGT\nh2 1 ACCT") +
                                  sample_block("s3", "2", "h2 2") +
                                  "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\n"
                                  "Group={\n\"s3\"\n\"s1\"\n}\n"));
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    s.TaskNumber = TASK_AMOVA;
    s.HaplAMOVA = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    const AllocationLimit limit(0);

    r.project.GenStructCalculations(&r.doc);

    const std::string said = "The AMOVA could not be completed";
    EXPECT_TRUE(contains(r.document(), said)) << r.document();
    EXPECT_TRUE(contains(r.log().text(), said)) << r.log().text();
}

TEST(GeneticStructure, FailedMatrixEndsTheAnalysesThatNeedItWithoutStaleMatrix) {
    const OutputMode html(false);
    ProjectRun r(kDna);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    s.TaskNumber = TASK_AMOVA;
    s.HaplAMOVA = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.PrintDistanceMatrix = 1;
    s.PrintMinSpannNetworkGlob = 1;
    // A matrix of an earlier pass, then a list the next computation fails on.
    ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);
    r.project.haplo_list.reset(); // the samples are not used again
    const std::string before = r.document();

    const CapturedLog& log = r.restart_log();
    r.project.GenStructCalculations(&r.doc);

    EXPECT_EQ(compare_reports(log, {{"ERROR", "Project::calc_dist_matrix()", 136}}), "");
    const std::string doc = r.document().substr(before.size());
    EXPECT_TRUE(contains(doc, "The distance matrix between haplotypes could not be computed"))
        << doc;
    EXPECT_FALSE(contains(doc, "Matrix of Euclidian square distances")) << doc;
    EXPECT_FALSE(contains(doc, "MINIMUM SPANNING TREE")) << doc;
    EXPECT_FALSE(contains(doc, "AMOVA ANALYSIS")) << doc;
}

namespace {

// Prints the matrix of kDna computed over its list, with the given switches.
std::string printed_matrix(ProjectRun& r, int matrix, int network) {
    EXPECT_EQ(r.prepare(), 1);
    r.run().PrintDistanceMatrix = matrix;
    r.run().PrintMinSpannNetworkGlob = network;
    EXPECT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);
    const std::string before = r.document();
    r.project.print_distance_matrix();
    return r.document().substr(before.size());
}

} // namespace

TEST(DistanceMatrixPrint, MatrixSectionWithSevenCitationsTheListAndTheNetwork) {
    const OutputMode xml(true);
    // The engine names the distances at its start.
    const my_string saved_name = DistanceNames[0];
    DistanceNames[0] = "Pairwise difference";
    ProjectRun r(kDna);
    const std::string doc = printed_matrix(r, 1, 1);
    DistanceNames[0] = saved_name;

    // h1 = ACGT, h2 = ACCT, h3 = TCGT: d(h1,h2) = d(h1,h3) = 1, d(h2,h3) = 2.
    EXPECT_TRUE(in_order(
        doc,
        {std::string(75, '-') +
             "\nMatrix of Euclidian square distances used in the genetic "
             "structure section:\n" +
             std::string(75, '-') + "\n\n",
         "\nEuclidean square distance matrix used for AMOVA computations: "
         "genstruct\n\n     Distance method: Pairwise difference\n\n",
         "Corresponding list of Haplotypes: genstruct\n\n\n", "<hapDistMatrixLabels",
         "Ext_Id  \tFreq.\nh1\t3\tACGT\nh2\t3\tACCT\nh3\t1\tTCGT\n", "</hapDistMatrixLabels>",
         std::string(66, '=') + "\n\n", "MINIMUM SPANNING TREE between        3 OTUs",
         "\n   OTU 1     OTU 2    Connection length\n"
         "   =====     =====    =================\n",
         "      h1        h2             1.00000\n", "      h1        h3             1.00000\n",
         "NEXUS notation for MST", "MST_AMOVA", "Alternative connections between OTUs"}))
        << doc;
    // The seven nucleotide distances are cited, whatever the data type, and
    // the spanning tree once.
    const std::string citations = doc.substr(0, doc.find("Euclidean square distance matrix"));
    EXPECT_EQ(occurrences(citations, "<Reference>"), 7) << citations;
    EXPECT_EQ(occurrences(doc, "<Reference>"), 8) << doc;
    const std::string script = r.script();
    EXPECT_TRUE(contains(script, "_pop_amova_dm")) << script;
    EXPECT_TRUE(contains(script, "_pop_glob_spann")) << script;
}

TEST(DistanceMatrixPrint, NetworkAloneAndInThePassOverGroups) {
    const OutputMode html(false);
    ProjectRun r(kDna);
    r.project.samples->pooled_groups = true;
    const std::string doc = printed_matrix(r, 0, 1);
    EXPECT_FALSE(contains(doc, "Matrix of Euclidian")) << doc;
    EXPECT_TRUE(contains(doc, "MINIMUM SPANNING TREE between        3 OTUs")) << doc;
    EXPECT_FALSE(contains(r.script(), "Minimum Spanning Network"));
}

TEST(DistanceMatrixPrint, NetworkOverAMatrixOfAnotherSizeUsesTheRowsBothHave) {
    const OutputMode html(false);
    ProjectRun r(kDna);
    ASSERT_EQ(r.prepare(), 1);
    // A matrix of two rows for the three definitions of the list.
    DistMat& d = r.project.dist_mat;
    d.create(2);
    d.set_nb_labels(2);
    d.set_data(1.0, 1, 0);
    r.run().PrintMinSpannNetworkGlob = 1;

    const CapturedLog& log = r.restart_log();
    r.project.print_distance_matrix();

    EXPECT_EQ(compare_reports(log, {{"WARNING", "Project::print_distance_matrix()", 135,
                                     "the network relates the first 2 haplotypes: the matrix "
                                     "has 2 rows for 3 haplotype definitions"}}),
              "");
    const std::string doc = r.document();
    EXPECT_TRUE(contains(doc, "MINIMUM SPANNING TREE between        2 OTUs")) << doc;
    EXPECT_TRUE(contains(doc, "      h1        h2             1.00000\n")) << doc;
}
