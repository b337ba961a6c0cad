// The locus-by-locus AMOVA of the genetic structure calculations: one AMOVA
// per polymorphic locus on one-locus samples, the list of loci with one
// allele, the list of loci left out with why, the tables, the values kept
// per locus and the settings restored.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "datamodel/alldb.h"
#include "runenv/glbobj.h"
#include "support/output_mode.h"
#include "support/project_run.h"
#include "support/reports.h"
#include "support/text_order.h"

namespace {

// Two samples of one group over three sites: site 1 is A everywhere; site
// 2 separates the samples completely (G in North, T in South); site 3 has C
// and T twice in each sample.
//
// Site 2 by hand: N = 8, SSD total = 16 differing pairs x 2 / 16 = 2, all
// among samples; n = (8 - 32 / 8) / 1 = 4; Va = 2 / 4 = 0.5, Vb = 0, FST 1.
// Site 3: SSD within = 2 x (2 x 2 x 2) / 8 = 2 on 6 d.f., none among;
// Va = (0 - 1/3) / 4 = -1/12, Vb = 1/3, total 1/4, FST = -1/3.
// A DNA project of the samples North and South (their data lines) in one
// group.
std::string one_group_project(const std::string& north, const std::string& south) {
    return project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                        sample_block("North", "4", north) + sample_block("South", "4", south) +
                            "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\n"
                            "\"North\"\n\"South\"\n}\n");
}

const std::string kProject = one_group_project("h1 2 AGC\nh2 2 AGT", "h3 2 ATC\nh4 2 ATT");

std::string fixed(double v, int width, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, digits, v);
    return buf;
}

// The list of the loci left out of the table and the average, with its lines.
std::string left_out_list(const std::string& lines) {
    const std::string heading = "Loci left out of the table and of the average over loci:";
    return "\n" + heading + "\n" + std::string(heading.size(), '-') + "\n" + lines;
}

void ask_locus_by_locus(settings& s) {
    s.set_data_type(DNA); // the run's copy of the profile's data type
    s.TaskNumber = TASK_AMOVA;
    s.LocByLocAMOVA = 1;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.NumPermutationsAMOVA = 10;
}

} // namespace

TEST(LocusByLocusAmova, AnalysesEachPolymorphicLocusAndAveragesThem) {
    const OutputMode html(false);
    ProjectRun r(kProject);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    ask_locus_by_locus(s);
    s.DistanceMethodAMOVA = 3; // DNA loci are compared by pairwise differences
    s.PopSpecificFST = 1;
    s.KeepNullDistrib = 1;

    r.project.GenStructCalculations(&r.doc);

    const std::string doc = r.document();
    EXPECT_TRUE(in_order(
        doc, {"\n********************\nLocus by locus AMOVA:\n********************\n\n",
              std::string("Distance method for locus-by-locus analysis: ") +
                  DistanceNames[0].c_str() + "\n\n",
              "List of loci with only one allele:\n" + std::string(34, '-') + "\n\n1 \n",
              "\n" + std::string(40, '-') + "\nAMOVA Results for polymorphic loci only:\n" +
                  std::string(40, '-') + "\n\n",
              "Fixation indices:\n",
              // Locus 2: SSD among 2 on 1 d.f., Va 0.5 (100 %), within 0 on 6.
              fixed(2, 7, 0) + fixed(2.0, 15, 5) + fixed(1, 7, 0) + fixed(0.5, 15, 5) +
                  fixed(100.0, 15, 5) + fixed(0.0, 15, 5) + fixed(6, 7, 0) + fixed(0.0, 15, 5) +
                  fixed(0.0, 15, 5) + fixed(1.0, 10, 5),
              fixed(3, 7, 0) + fixed(0.0, 15, 5) + fixed(1, 7, 0) + fixed(-1.0 / 12, 15, 5) +
                  fixed(-100.0 / 3, 15, 5) + fixed(2.0, 15, 5) + fixed(6, 7, 0) +
                  fixed(1.0 / 3, 15, 5) + fixed(400.0 / 3, 15, 5) + fixed(-1.0 / 3, 10, 5),
              "Population specific FST indices per polymorphic locus (absolute values)\n",
              "  Locus   Average FST     North     South\n",
              "Population specific FST indices per polymorphic locus (relative values (%) "
              "compared to average FST)\n",
              "\nAMOVA design and results (average over 2 loci):",
              // Va 0.5 - 1/12 = 5/12 of 3/4: FST 5/9.
              "       FST : " + fixed(5.0 / 9, 12, 5) + "\n",
              "\nSignificance tests (12 permutations)\n"}))
        << doc;
    // No per-locus AMOVA section and no null-distribution file per locus.
    EXPECT_FALSE(contains(doc, "  AMOVA ANALYSIS")) << doc;
    EXPECT_EQ(s.DistanceMethodAMOVA, 3);
    EXPECT_EQ(s.KeepNullDistrib, 1);
    EXPECT_EQ(s.TaskNumber, TASK_AMOVA);
    EXPECT_EQ(s.current_samples, r.project.samples);
    EXPECT_EQ(s.current_haplo_list, &r.project.haplo_list);
    EXPECT_TRUE(contains(r.script(), "Locus by locus AMOVA")) << r.script();

    // The ten values kept per locus; the monomorphic locus is not touched.
    const TAlleleDB& db = r.project.allele_db;
    EXPECT_EQ(db[0]->result(TLocus::FST), 0.0);
    EXPECT_NEAR(db[1]->result(TLocus::VA), 0.5, 1e-12);
    EXPECT_NEAR(db[1]->result(TLocus::FST), 1.0, 1e-12);
    EXPECT_NEAR(db[2]->result(TLocus::VA), -1.0 / 12, 1e-12);
    EXPECT_NEAR(db[2]->result(TLocus::VB), 1.0 / 3, 1e-12);
    EXPECT_NEAR(db[2]->result(TLocus::TOTAL_VARIANCE), 0.25, 1e-12);
    EXPECT_NEAR(db[2]->result(TLocus::FST), -1.0 / 3, 1e-12);
    EXPECT_EQ(db[2]->result(TLocus::FIS), 0.0);
}

TEST(LocusByLocusAmova, MonomorphicLociOnlyWriteTheirList) {
    const OutputMode html(false);
    ProjectRun r(one_group_project("h1 4 AG", "h1 4"));
    ASSERT_EQ(r.prepare(), 1);
    ask_locus_by_locus(r.run());
    r.run().PopSpecificFST = 1;

    r.project.LocusByLocusAMOVA(&r.doc);

    const std::string doc = r.document();
    EXPECT_TRUE(
        contains(doc, "List of loci with only one allele:\n" + std::string(34, '-') + "\n\n1 2 \n"))
        << doc;
    EXPECT_TRUE(contains(doc, "AMOVA Results for polymorphic loci only:")) << doc;
    EXPECT_FALSE(contains(doc, "Locus     ")) << doc;
    EXPECT_FALSE(contains(doc, "Population specific")) << doc;
    EXPECT_FALSE(contains(doc, "Global AMOVA results")) << doc;
}

TEST(LocusByLocusAmova, LocusBeyondTheAlleleDatabaseIsReportedAndSkipped) {
    const OutputMode html(false);
    ProjectRun r(kProject);
    ASSERT_EQ(r.prepare(), 1);
    ask_locus_by_locus(r.run());
    // The database lost its last locus: the definitions hold one more.
    ASSERT_EQ(r.project.allele_db.Destroy(2), 1);
    const CapturedLog& log = r.restart_log();

    r.project.LocusByLocusAMOVA(&r.doc);

    EXPECT_EQ(compare_reports(log, {{"WARNING", "Project::LocusByLocusAMOVA()",
                                     static_cast<int>(MessageCode::INVALID_DATA_OR_OUTPUT),
                                     "locus 3 is not in the allele database and is not analysed"}}),
              "");
    const std::string doc = r.document();
    EXPECT_TRUE(contains(doc, left_out_list("     3: not in the allele database\n"))) << doc;
    EXPECT_TRUE(contains(doc, "(average over 1 loci):")) << doc;
}

TEST(LocusByLocusAmova, SampleWithoutDataAtALocusGivesItMinusTwo) {
    const OutputMode html(false);
    // Site 2: G and T in North, missing in every copy of South.
    ProjectRun r(one_group_project("h1 2 AGC\nh2 2 ATT", "h3 2 A?C\nh4 2 A?T"));
    ASSERT_EQ(r.prepare(), 1);
    ask_locus_by_locus(r.run());
    r.run().AllowedLevelOfMissingData = 1.0;
    const CapturedLog& log = r.restart_log();

    r.project.LocusByLocusAMOVA(&r.doc);

    EXPECT_EQ(
        compare_reports(
            log, {{"WARNING", "Samples::build_one_loci_sample(..)",
                   static_cast<int>(
                       MessageCode::A_POPULATION_DOES_NOT_CONTAIN_ANY_DATA_FOR_A_GIVEN_LOCUS)}}),
        "");
    const TAlleleDB& db = r.project.allele_db;
    for (int k = TLocus::VA; k <= TLocus::FIT; ++k) {
        EXPECT_EQ(db[1]->result(k), -2.0) << k;
    }
    EXPECT_NEAR(db[2]->result(TLocus::FST), -1.0 / 3, 1e-12);
    const std::string doc = r.document();
    // Locus 1 has one allele; locus 2, left out of the average, is named
    // with the sample that has no data there.
    EXPECT_TRUE(in_order(doc, {"\n\n1 \n", left_out_list("     2: no data in sample \"South\"\n"),
                               "(average over 1 loci):"}))
        << doc;
    EXPECT_EQ(r.project.loci_left_out.size(), 1u);
}

TEST(LocusByLocusAmova, IndividualsGiveThePopulationFisTablesBehindTheirAnchor) {
    const OutputMode html(false);
    // Two samples of two individuals of known phase in one group.
    ProjectRun r(
        project_text("DataType=DNA\nGenotypicData=1\nGameticPhase=1\nLocusSeparator=NONE\n", 2,
                     sample_block("North", "2", "i1 1 AGC\nATC\ni2 1 AGC\nAGT") +
                         sample_block("South", "2", "i3 1 ATC\nATT\ni4 1 ATT\nAGC") +
                         "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={"
                         "\n\"North\"\n\"South\"\n}\n"));
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    ask_locus_by_locus(s);
    s.IncludeIndividualLevel = 1;
    s.PopSpecificFIS = 1;
    s.PopSpecificFST = 1; // no FST table for a design with individuals

    r.project.GenStructCalculations(&r.doc);

    const std::string doc = r.document();
    EXPECT_TRUE(in_order(doc, {"Among Individuals:", "Global AMOVA results",
                               "Population specific FIS indices per polymorphic locus (absolute "
                               "values)\n",
                               "  Locus   Average FIS     North     South\n",
                               "Population specific FIS indices per polymorphic locus (relative "
                               "values (%) compared to average FIS)\n"}))
        << doc;
    EXPECT_FALSE(contains(doc, "Population specific FST")) << doc;
    EXPECT_TRUE(contains(doc, "comp_sum_LBL_POP_AMOVA_FIS")) << doc;
    EXPECT_TRUE(contains(r.script(), "FIS per pop per locus")) << r.script();
}
