// Haplotype definitions at distance zero: the classes of identical
// definitions, the haplotypes shared among samples, the merging of identical
// haplotypes and the given matrix kept as it was.
#include <gtest/gtest.h>

#include <string>

#include "samples/sample.h"
#include "support/output_mode.h"
#include "support/project_run.h"
#include "support/reports.h"

namespace {

const char* const kPlace = "Project::eliminate_redond_haplodef()";

// Standard data of two loci: h0 = (A, C), h1 = (A, missing), h2 = (A, G).
// Over the alleles d(h0, h1) = 0, d(h1, h2) = 0 and d(h0, h2) = 1.
const std::string kChain = project_text(
    "DataType=STANDARD\nGenotypicData=0\nLocusSeparator=WHITESPACE\n", 2,
    sample_block("s1", "3", "h0 1 A C\nh1 1 A ?\nh2 1 A G") + sample_block("s2", "2", "h1 2"));

// The sample's entries as "name:count" words.
std::string entries_of(const Population& sample) {
    std::string out;
    for (const PHaploDef* entry : sample.haplo_entries) {
        out += std::string(entry->name().c_str()) + ":" + std::to_string(entry->count()) + " ";
    }
    return out;
}

} // namespace

TEST(RedundantHaplotypes, ChainOfZeroDistancesSplitIntoTwoClassesAndMerged) {
    const OutputMode html(false);
    ProjectRun r(kChain);
    ASSERT_EQ(r.readable, 1);
    ASSERT_EQ(r.prepare(), 1);
    r.run().AllowedLevelOfMissingData = 1.0;
    r.run().ComputeDistanceMatrixAMOVA = 1;
    r.run().InferHaplotypeDefinitionFromDistanceMatrix = 1;

    ASSERT_EQ(r.project.eliminate_redond_haplodef(), 1);

    // h0 and h1 are one class and h2 another: h1's copies go to h0, and h2
    // (at distance 0 from h1, but 1 from h0) keeps its own.
    const Population& s1 = *(*r.project.samples)[0];
    EXPECT_EQ(entries_of(s1), "h0:2 h2:1 ");
    EXPECT_EQ(s1.nb_haplotypes_before_merge, 3);
    EXPECT_EQ(s1.nb_haplo_entries, 2);
    EXPECT_EQ(entries_of(*(*r.project.samples)[1]), "h1:2 ");

    const std::string doc = r.document();
    const std::string expected_start =
        "<A NAME=\"12_12_26at05_00_00_shared haplotypes\"></A>\n"
        "\n" +
        std::string(66, '=') + "\n== Checking for haplotypes shared among populations:\n" +
        std::string(66, '=') + "\n" + "<A NAME=\"12_12_26at05_00_00_gr_shared0\"></A>\n" +
        std::string(69, '=') +
        "\n== Population : s1\n===============\n"
        "\n   Haplotypes shared between \"s1\" and \"s1\":\n\n"
        "\t\th0 = h1\n"
        "\t\th1 = h2\n"
        "\n   Haplotypes shared between \"s1\" and \"s2\":\n\n"
        "\t\th0 = h1\n"
        "\t\th1 = h1\n"
        "\t\th2 = h1\n"
        "\n" +
        std::string(69, '-') + "\n\n" + "<A NAME=\"12_12_26at05_00_00_gr_shared1\"></A>\n";
    EXPECT_EQ(doc.rfind(expected_start, 0), 0u) << doc;
    // The class {h0, h1} shows h0 alone on its line, then h1 with the
    // definition in the column 27 characters after its name starts.
    const std::string h1_text(r.project.haplo_list[1]->allele_text().c_str());
    EXPECT_NE(h1_text.find("A ?"), std::string::npos) << h1_text;
    EXPECT_NE(doc.find("   h0\n   h1" + std::string(25, ' ') + h1_text + "\n   h2"),
              std::string::npos)
        << doc;
    EXPECT_EQ(r.project.samples->nb_hapl_classes, 2);
    const std::string script = r.script();
    EXPECT_NE(script.find("\taux2 = insFld(aux1, gFld(\"Shared haplotypes\""), std::string::npos);
    EXPECT_NE(
        script.find(
            "\t\tinsDoc(aux2, gLnk(\"R\", \"s2\", \"proj.htm#12_12_26at05_00_00_gr_shared1\"))"),
        std::string::npos)
        << script;
}

TEST(RedundantHaplotypes, WithoutInferenceNothingIsMerged) {
    const OutputMode html(false);
    ProjectRun r(kChain);
    ASSERT_EQ(r.prepare(), 1);
    r.run().AllowedLevelOfMissingData = 1.0;
    r.run().ComputeDistanceMatrixAMOVA = 1;

    ASSERT_EQ(r.project.eliminate_redond_haplodef(), 1);

    EXPECT_EQ(entries_of(*(*r.project.samples)[0]), "h0:1 h1:1 h2:1 ");
    EXPECT_NE(r.document().find("Haplotype frequencies in populations"), std::string::npos);
}

namespace {

// Haplotype frequencies with a given matrix of three labelled haplotypes,
// one of which (c) no sample holds.
std::string frequencies_with_matrix(const std::string& labels) {
    return project_text("DataType=FREQUENCY\nGenotypicData=0\n", 1,
                        sample_block("f1", "10", "a 6\nb 4"),
                        "[[DistanceMatrix]]\nMatrixName=\"m\"\nMatrixSize=3\n"
                        "LabelPosition=LINE\nMatrixData={\n" +
                            labels + "\n0\n2 0\n3 4 0\n}\n");
}

} // namespace

TEST(RedundantHaplotypes, GivenMatrixOfAnotherSizeIsReportedAndTheCheckActsOnIt) {
    const OutputMode html(false);
    ProjectRun r(frequencies_with_matrix("a b c"));
    ASSERT_EQ(r.readable, 1);
    r.run().EliminateRedondHaplodefs = 1;
    r.restart_log();

    ASSERT_EQ(r.prepare(), 1);

    const std::string reports = compare_reports(
        r.log(),
        {{"WARNING", "Haplo_DB::associate_with1()", 28},
         {"WARNING", kPlace, 135, "the distance matrix has 3 rows for 2 haplotype definitions"}});
    EXPECT_EQ(reports, "");
    EXPECT_NE(r.log().text().find("   !!!The haplotype definitions could not be checked for "
                                  "redundancy,\n      identical haplotypes are not merged.\n"),
              std::string::npos);
    EXPECT_EQ(r.run().InferHaplotypeDefinitionFromDistanceMatrix, 0);
    // The given matrix is as it was read.
    const DistMat& d = r.project.dist_mat;
    EXPECT_EQ(d.dimension(), 3);
    EXPECT_EQ(d(2, 1), 4.0);
    ASSERT_EQ(d.nb_labels_held(), 3);
    EXPECT_EQ(d.get_labels()[2], "c");
    EXPECT_EQ(r.document().find("Checking for haplotypes shared"), std::string::npos);
}

namespace {

// A sample of 6 gene copies of 5 haplotypes of three sites without missing
// data (a1 AAA x2, a2 CAA, a3 ACA, a4 AAC, a5 CCA), and a sample "gappy"
// whose haplotypes miss data at some sites.
std::string beside_gappy_sample(const std::string& size, const std::string& gappy) {
    return project_text(
        "DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n", 2,
        sample_block("full", "6", "a1 2 AAA\na2 1 CAA\na3 1 ACA\na4 1 AAC\na5 1 CCA") +
            sample_block("gappy", size, gappy));
}

struct MissingDataCase {
    const char* name;
    std::string gappy_size;
    std::string gappy;
    double allowed;   // AllowedLevelOfMissingData
    int infer;        // InferHaplotypeDefinitionFromDistanceMatrix
    const char* full; // the entries of "full" after the check
    const char* gappy_entries;
    std::string warning; // the detail of the WARNING (empty: no report)
};

// The usable loci are those of all the list's gene copies together. Over no
// usable locus every distance is 0: nothing is merged, with a WARNING that
// tells the least level at which a locus is used (1 of 9 copies: 0.111112,
// the share 0.1111... rounded up; sites missing 3, 2 and 1 of 10 copies:
// 0.1 at site 3), and the run goes on without the inference. Over some
// usable loci the haplotypes equal there merge: at 0.05 with the third site
// left out, a4 = a1 (AA); at 0.1 with only the third site used, a1 = a2 =
// a3 = a5 (A) against a4 (C), and in "gappy" g1 and g3 (A) with g2, which
// misses it.
const MissingDataCase kMissingDataCases[] = {
    {"no_usable_locus", "3", "g1 1 ?AA\ng2 1 A?A\ng3 1 AA?", 0.05, 1, "a1:2 a2:1 a3:1 a4:1 a5:1 ",
     "g1:1 g2:1 g3:1 ",
     "no locus of project \"genstruct\" is usable at the allowed level of missing data "
     "(AllowedLevelOfMissingData=0.05): each of its 3 loci misses data in more than that share "
     "of the 9 gene copies of the samples, so the distances between the haplotypes compare no "
     "locus and no haplotypes were merged (each sample keeps its haplotypes as named); raise "
     "AllowedLevelOfMissingData to 0.111112 or more (locus 1, with the fewest, misses 1 of the 9 "
     "gene copies), or fill in the missing data"},
    {"no_usable_locus_fewest_at_the_third", "4", "g1 1 ??A\ng2 1 A??\ng3 2 ?AA", 0.05, 1,
     "a1:2 a2:1 a3:1 a4:1 a5:1 ", "g1:1 g2:1 g3:2 ",
     "no locus of project \"genstruct\" is usable at the allowed level of missing data "
     "(AllowedLevelOfMissingData=0.05): each of its 3 loci misses data in more than that share "
     "of the 10 gene copies of the samples, so the distances between the haplotypes compare no "
     "locus and no haplotypes were merged (each sample keeps its haplotypes as named); raise "
     "AllowedLevelOfMissingData to 0.1 or more (locus 3, with the fewest, misses 1 of the 10 "
     "gene copies), or fill in the missing data"},
    {"the_level_that_the_warning_tells", "4", "g1 1 ??A\ng2 1 A??\ng3 2 ?AA", 0.1, 1, "a1:5 a4:1 ",
     "g1:4 ", ""},
    {"third_site_left_out", "3", "g1 1 AA?\ng2 1 CA?\ng3 1 AC?", 0.05, 1, "a1:3 a2:1 a3:1 a5:1 ",
     "g1:1 g2:1 g3:1 ", ""},
    {"nothing_to_merge_asked", "3", "g1 1 ?AA\ng2 1 A?A\ng3 1 AA?", 0.05, 0,
     "a1:2 a2:1 a3:1 a4:1 a5:1 ", "g1:1 g2:1 g3:1 ", ""},
};

} // namespace

TEST(RedundantHaplotypes, MergingOnlyOverUsableLoci) {
    const OutputMode html(false);
    for (const MissingDataCase& c : kMissingDataCases) {
        SCOPED_TRACE(c.name);
        ProjectRun r(beside_gappy_sample(c.gappy_size, c.gappy));
        ASSERT_EQ(r.readable, 1);
        ASSERT_EQ(r.prepare(), 1);
        r.run().AllowedLevelOfMissingData = c.allowed;
        r.run().ComputeDistanceMatrixAMOVA = 1;
        r.run().EliminateRedondHaplodefs = 1;
        r.run().InferHaplotypeDefinitionFromDistanceMatrix = c.infer;
        r.restart_log();

        ASSERT_EQ(r.project.eliminate_redond_haplodef(), 1);

        EXPECT_EQ(entries_of(*(*r.project.samples)[0]), c.full);
        EXPECT_EQ(entries_of(*(*r.project.samples)[1]), c.gappy_entries);
        if (c.warning.empty()) {
            EXPECT_EQ(compare_reports(r.log(), {}), "");
            EXPECT_EQ(r.run().InferHaplotypeDefinitionFromDistanceMatrix, c.infer);
        } else {
            EXPECT_EQ(compare_reports(r.log(), {{"WARNING", kPlace, 210, c.warning}}), "");
            // The run goes on as without the inference: no count "before
            // the merge" is shown, and no section infers classes of its own.
            EXPECT_EQ(r.run().InferHaplotypeDefinitionFromDistanceMatrix, 0);
        }
    }
}
