// The distance matrix between the haplotypes of the project's list, computed
// on a sample that pools them all, with the report of the usable loci.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/project_run.h"
#include "support/reports.h"

namespace {

// Two samples of DNA sequences: h1 (ACGT, 4 copies), h2 (ACCT, 1 copy).
const std::string kDna =
    project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
                 sample_block("p1", "3", "h1 2 ACGT\nh2 1 ACCT") + sample_block("p2", "2", "h1 2"));

// DNA sequences of `sites` sites, h1 with every site known, h2 with the
// sites listed (1-based) missing; h1 in 2 copies, h2 in 1.
std::string dna_with_missing_sites(int sites, const std::vector<int>& missing) {
    std::string known(static_cast<std::size_t>(sites), 'A');
    std::string gaps = known;
    for (const int s : missing) {
        // Sites count from 1 and string positions from 0, so site 3 puts the '?' at gaps[2]. A
        // site of 0 or above `sites` would write outside the string.
        gaps[static_cast<std::size_t>(s - 1)] = '?';
    }
    // The sample has three copies in all, so a site missing in h2 alone is missing in 1 copy of 3.
    // That gives the 0.333333 expected in the tests below, well above the allowed level of 0.05.
    return project_text("DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 1,
                        sample_block("p1", "3", "h1 2 " + known + "\nh2 1 " + gaps));
}

// The place named in the messages of both forms of calc_dist_matrix(): the test with an empty list
// expects it once from each.
const char* const kPlace = "Project::calc_dist_matrix()";

} // namespace

TEST(DistanceMatrix, PairwiseDifferencesAndTheFourSettingsRestored) {
    ProjectRun r(kDna);
    ASSERT_EQ(r.readable, 1);
    ASSERT_EQ(r.prepare(), 1);
    settings& s = r.run();
    // These four values are set just before the call and compared after it, so a computation that
    // changes one of them for its own use and does not put it back is caught.
    s.TaskNumber = 514;
    s.DistanceMethodAMOVA = 3;
    s.GammaAValueAMOVA = 0.7;
    s.InferHaplotypeDefinitionFromDistanceMatrix = 1;

    ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);

    const DistMat& d = r.project.dist_mat;
    EXPECT_EQ(d.dimension(), 2);
    EXPECT_EQ(d.get_nb_labels(), 2);
    EXPECT_EQ(d.conventional_fst(), 0);
    EXPECT_EQ(d(1, 0), 1.0); // ACGT and ACCT differ at one site
    EXPECT_EQ(d(0, 0), 0.0);
    EXPECT_EQ(s.TaskNumber, 514);
    EXPECT_EQ(s.DistanceMethodAMOVA, 3);
    EXPECT_EQ(s.GammaAValueAMOVA, 0.7);
    EXPECT_EQ(s.InferHaplotypeDefinitionFromDistanceMatrix, 1);
    // The pooled sample serves only while the matrix is computed; the project must not keep a
    // pointer to it afterwards.
    EXPECT_EQ(r.project.pooled_sample, nullptr);
}

TEST(DistanceMatrix, UsableLociListedFifteenToALineAndMissingDataPerLocus) {
    // `report` may stand anywhere in the result document, while `file_start` must open
    // MissDataPerLocus.txt. It covers the first loci only; the number of lines is checked apart.
    struct Case {
        const char* name;
        int sites;
        std::vector<int> missing;
        std::string report;
        std::string file_start;
    };
    const std::string head_usable = "\n\nList of usable loci :\n---------------------\n";
    const std::string head_missing = "\n\nList of loci with too much missing data :"
                                     "\n-----------------------------------------\n\n";
    // The first case breaks the line after the fifteenth usable locus, which is number 16 because
    // 3 is skipped; 17 is skipped too, so 18, 19 and 20 make a second, shorter line. The second
    // case fills one line exactly: the break after locus 15 must be there, with no further row
    // before the next heading. An empty list of rejected loci is written as NONE.
    const std::vector<Case> cases = {
        {"20 loci, 3 and 17 with too much missing data",
         20,
         {3, 17},
         "\nNumber of usable loci for distance computation : 18"
         "\nAllowed level of missing data                  : 0.05" +
             head_usable +
             "   1     2     4     5     6     7     8     9    10    11    12    13    14    15  "
             "  16  \n"
             "  18    19    20  " +
             head_missing + "   3    17  \n\n",
         "Locus#\tFreq. missing data\n1\t0\n2\t0\n3\t0.333333\n4\t0\n"},
        {"15 loci, all usable",
         15,
         {},
         "\nNumber of usable loci for distance computation : 15"
         "\nAllowed level of missing data                  : 0.05" +
             head_usable +
             "   1     2     3     4     5     6     7     8     9    10    11    12    13    14  "
             "  15  \n" +
             head_missing + "NONE\n\n",
         "Locus#\tFreq. missing data\n1\t0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectRun r(dna_with_missing_sites(c.sites, c.missing));
        ASSERT_EQ(r.prepare(), 1);
        r.run().TaskNumber = 512;
        // Task 512 does not bring the report by itself; HaplAMOVA does, as the table of the next
        // test shows.
        r.run().HaplAMOVA = 1;

        ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);

        EXPECT_NE(r.document().find(c.report), std::string::npos) << r.document();
        const std::string file = read_file(r.dir.file("MissDataPerLocus.txt"));
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(file.rfind(c.file_start, 0), 0u) << file;
        // One heading line and one line for each locus, usable or not: 21 lines for 20 loci.
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.sites + 1);
    }
}

TEST(DistanceMatrix, ReportOnlyWhenTheTasksNeedIt) {
    struct Case {
        const char* name;
        int tasks;
        int hapl_amova;
        bool second_form;
        bool reported;
    };
    // The first and last cases share task 1024 and differ in the form called, so the missing
    // report of the last is not due to the task. Its HaplAMOVA is on as well, to show that the
    // switch does not bring the report back.
    const std::vector<Case> cases = {
        {"pairwise FST alone", 1024, 0, false, true},
        {"AMOVA with HaplAMOVA", 512, 1, false, true},
        {"AMOVA without HaplAMOVA nor LocByLocAMOVA", 512, 0, false, false},
        {"the form for a given list", 1024, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectRun r(kDna);
        ASSERT_EQ(r.prepare(), 1);
        r.run().TaskNumber = c.tasks;
        r.run().HaplAMOVA = c.hapl_amova;

        // Both forms work on the project's own list here, so the distances asked for are the same
        // and only the reporting can differ.
        const int done = c.second_form ? r.project.calc_dist_matrix(r.project.haplo_list, 0, 0.0)
                                       : r.project.calc_dist_matrix(0, 0.0);

        EXPECT_EQ(done, 1);
        // The section in the document and the file beside it go together: a case expects both or
        // neither.
        EXPECT_EQ(r.document().find("Number of usable loci") != std::string::npos, c.reported);
        EXPECT_EQ(std::filesystem::exists(r.dir.file("MissDataPerLocus.txt")), c.reported);
    }
}

TEST(DistanceMatrix, ConventionalFstOfFrequencyDataIsAMatrixOfSizeTwo) {
    // Haplotype frequencies: a, b and c, whatever their names say.
    ProjectRun r(
        project_text("DataType=FREQUENCY\nGenotypicData=0\n", 2,
                     sample_block("f1", "10", "a 6\nb 4") + sample_block("f2", "10", "a 2\nc 8")));
    ASSERT_EQ(r.prepare(), 1);
    r.run().TaskNumber = 1024;
    r.run().ComputeConventionalFST = 1;

    ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);

    const DistMat& d = r.project.dist_mat;
    EXPECT_EQ(d.conventional_fst(), 1);
    EXPECT_EQ(d.dimension(), 2);
    // There are three labels, for a, b and c, although the dimension is 2. Index 2 therefore lies
    // beyond the dimension and must still be answered: 1 between the different haplotypes c and a,
    // 0 between c and itself.
    EXPECT_EQ(d.get_nb_labels(), 3);
    EXPECT_EQ(d(2, 0), 1.0);
    EXPECT_EQ(d(2, 2), 0.0);
    // The same task 1024 writes the loci report for DNA data, but with frequency data no locus is
    // examined and neither the section nor the file may appear.
    EXPECT_EQ(r.document().find("Number of usable loci"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(r.dir.file("MissDataPerLocus.txt")));
}

TEST(DistanceMatrix, ConventionalFstOfSequencesRelatesEveryPairOfHaplotypes) {
    ProjectRun r(kDna);
    ASSERT_EQ(r.prepare(), 1);
    r.run().TaskNumber = 1024;
    r.run().ComputeConventionalFST = 1;

    ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);

    const DistMat& d = r.project.dist_mat;
    // The setting is on, as in the test before, yet the matrix is not marked as conventional: for
    // sequences it has a row per haplotype and is filled in full. The 1.0 below is the one site
    // where ACGT and ACCT differ.
    EXPECT_EQ(d.conventional_fst(), 0);
    EXPECT_EQ(d.dimension(), 2);
    EXPECT_EQ(d(1, 0), 1.0);
}

TEST(DistanceMatrix, EmptyListGivesError136AndKeepsTheMatrix) {
    ProjectRun r(kDna);
    ASSERT_EQ(r.prepare(), 1);
    r.run().TaskNumber = 1024;
    // A successful computation first, so that there is a matrix and a report for the failing calls
    // to leave alone.
    ASSERT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);
    Haplo_DB empty;
    r.project.haplo_list.reset(); // the samples are not used again

    // Restarting the log leaves out the messages of the preparation and of the first computation,
    // so the comparison below sees the two failing calls alone.
    const CapturedLog& log = r.restart_log();
    EXPECT_EQ(r.project.calc_dist_matrix(0, 0.0), 0);
    // The form taking a list must refuse an empty one in the same way as the form that uses the
    // project's list.
    EXPECT_EQ(r.project.calc_dist_matrix(empty, 0, 0.0), 0);

    EXPECT_EQ(compare_reports(log, {{"ERROR", kPlace, 136}, {"ERROR", kPlace, 136}}), "");
    EXPECT_EQ(r.project.dist_mat.dimension(), 2);
    EXPECT_EQ(r.project.dist_mat(1, 0), 1.0);
    EXPECT_EQ(r.project.pooled_sample, nullptr);
    // Only the first computation wrote its report.
    const std::string doc = r.document();
    // The second search starts one character after the first match, so it can only find a repeated
    // heading.
    EXPECT_EQ(doc.find("Number of usable loci", doc.find("Number of usable loci") + 1),
              std::string::npos);
}

TEST(DistanceMatrix, MissingDataFileThatCannotBeCreatedIsReported) {
    ProjectRun r(kDna);
    ASSERT_EQ(r.prepare(), 1);
    r.run().TaskNumber = 1024;
    // The missing-data file is placed beside the result file, so a result name in a folder that
    // does not exist makes its creation fail.
    const std::string result = r.dir.prefix() + "no such folder/proj.htm";
    r.run().set_result_file(result.c_str());

    const CapturedLog& log = r.restart_log();
    // The call still returns 1: losing this file costs a warning, not the matrix.
    EXPECT_EQ(r.project.calc_dist_matrix(0, 0.0), 1);

    EXPECT_EQ(compare_reports(log, {{"WARNING", kPlace, 59,
                                     r.dir.prefix() + "no such folder/MissDataPerLocus.txt"}}),
              "");
    EXPECT_NE(r.document().find("List of usable loci"), std::string::npos);
}

// A computation that stops half way (here at an allele whose size is too
// large for a number, which the project reader would have refused) leaves
// no matrix in the pooled sample: the project reports 136 and keeps the
// matrix it had, never a partly filled one.
TEST(DistanceMatrix, UnfinishedComputationGivesError136AndKeepsTheMatrix) {
    ProjectRun r(project_text("DataType=MICROSAT\nGenotypicData=0\nLocusSeparator=WHITESPACE\n", 1,
                              sample_block("m", "3", "h1 1 100 150\nh2 1 104 150\nh3 1 108 150")));
    ASSERT_EQ(r.prepare(), 1);
    r.run().TaskNumber = 1024;
    ASSERT_EQ(r.project.calc_dist_matrix(1, 0.0), 1);
    // With 1 as first argument the distance is the sum over loci of squared size differences: h1
    // and h3 give (108 - 100)^2 + (150 - 150)^2 = 64, and h1 and h2 give 4^2 = 16.
    EXPECT_EQ(r.project.dist_mat(2, 0), 64.0);
    (*r.project.haplo_list[2])[0]->set_name(my_string("1e999"));

    const CapturedLog& log = r.restart_log();
    EXPECT_EQ(r.project.calc_dist_matrix(1, 0.0), 0);

    // Two levels report the one failure: the sample's computation gives 121 for the allele, then
    // the project gives 136 because it received no matrix.
    EXPECT_EQ(compare_reports(log, {{"ERROR", "PopulMicrosat::compute_distance_matrix()", 121},
                                    {"ERROR", kPlace, 136}}),
              "");
    EXPECT_EQ(r.project.dist_mat.dimension(), 3);
    // This value can only come from the first call, since h3 no longer has a usable size at its
    // first locus.
    EXPECT_EQ(r.project.dist_mat(2, 0), 64.0);
    EXPECT_EQ(r.project.dist_mat(1, 0), 16.0);
    EXPECT_EQ(r.project.pooled_sample, nullptr);
}
