// Whole engine runs compared with expected excerpts of their log and result
// document (times and dates stripped). To add a run: put its project and
// settings files under tests/data/golden/ (or name an example project) and
// add one row to kGoldenRuns with the excerpts the run must produce, worked
// out from the data by hand, never pasted from the engine's own output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden_run.h"
#include "support/tempdir.h"

namespace {

const GoldenRun kGoldenRuns[] = {
    {"bundled example project",
     "examples/dna_groups/demo.vxp",
     "examples/dna_groups/demo.vxs",
     0,
     {"Log file path: demo.res/Varnex_log.txt",
      "Random number generator initialized with lidum=SEED",
      "Reading project profile section...",
      "done !",
      "Opening next project...",
      "demo.vxp",
      "RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
      "Reading Project: Three coastal samples of a mitochondrial fragment",
      "Reading input file ...",
      "\tReading Samples section ...",
      "\tReading North ... ",
      "\tReading Bay ... ",
      "\tReading South ... ",
      "\tdone reading Samples section! (N ms)",
      "\tReading genetic structure ...",
      "\tdone reading genetic structure! (N ms)",
      "done ! (N ms)",
      std::string(72, '-'),
      "  Checking all selected options...",
      "Population 'North' : ",
      "done in ",
      "Population 'Bay' : ",
      "done in ",
      "Population 'South' : ",
      "done in ",
      "END OF RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)",
      "Total computing time for this run : 0h 0m ",
      "Successful run of demo.vxp"},
     "demo.res/demo.htm",
     {"<html>", "<PRE>", "RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)", "Project information:",
      "\tNbSamples      =  3", "\tDataType       =  DNA", "\tGenotypicData  =  0",
      "Settings used for Calculations", "== ANALYSES AT THE INTRA-POPULATION LEVEL",
      "END OF RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)", "</PRE>", "</html>"}},
    {"standard indices of the example project as an XML document",
     "examples/dna_groups/demo.vxp",
     "tests/data/golden/standard_indices_xml.vxs",
     0,
     {"Reading Project: Three coastal samples of a mitochondrial fragment",
      "Population 'North' : ", "done in ", "Population 'Bay' : ", "done in ",
      "Population 'South' : ", "done in ", "Successful run of demo.vxp"},
     "demo.res/demo.xml",
     {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
      "<?xml-stylesheet type=\"text/xsl\" href=\"file:///", "<Varnex>", "<data>", "<header>",
      "Varnex results", "RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)", "Project information:",
      "END OF RUN NUMBER 1 (dd/mm/yy at hh:mm:ss)", "</data>", "</Varnex>"}},
    {"standard indices of the example project as an HTML document",
     "examples/dna_groups/demo.vxp",
     "tests/data/golden/minimal.vxs",
     0,
     {"Successful run of demo.vxp"},
     "demo.res/demo.htm",
     {"<html>", "<PRE>", "RUN NUMBER 1 (", "Project information:", "END OF RUN NUMBER 1 (",
      "</PRE>"}},
    {"pass over the groups of the example project",
     "examples/dna_groups/demo.vxp",
     "tests/data/golden/group_pass.vxs",
     0,
     {"Population 'Group1' : ", "done in ", "Population 'Group2' : ", "done in ",
      "Population 'North' : ", "Population 'Bay' : ", "Population 'South' : ",
      "Successful run of demo.vxp"},
     "demo.res/demo.htm",
     {"RUN NUMBER 1 (", "== ANALYSES AT THE INTRA-GROUP LEVEL", "[[Structure]]",
      "StructureName = &quot;Two coasts&quot;", "&quot;North&quot;", "&quot;Bay&quot;",
      "&quot;South&quot;", "== ANALYSES AT THE INTRA-POPULATION LEVEL", "END OF RUN NUMBER 1 ("}},
    {"genetic structure of the example project: distance matrix and AMOVA",
     "examples/dna_groups/demo.vxp",
     "tests/data/golden/genetic_structure.vxs",
     0,
     {"\t\tComputing F statistics ...", "Successful run of demo.vxp"},
     "demo.res/demo.htm",
     // Ten sites, none missing; pairwise differences between h1 ACGTACGTAA,
     // h2 ACGTACGTAG, h3 ACCTACGTAA, h4 ACGTTCGTAG and h5 ACGTTCGAAG; the
     // counts are those over the three samples.
     {"== GENETIC STRUCTURE ANALYSIS",
      "Number of usable loci for distance computation : 10",
      "Allowed level of missing data                  : 0.05",
      "List of usable loci :",
      "   1     2     3     4     5     6     7     8     9    10",
      "List of loci with too much missing data :",
      "NONE",
      "Matrix of Euclidian square distances used in the genetic structure section:",
      "Euclidean square distance matrix used for AMOVA computations: Three coastal samples",
      "     Distance method: Pairwise difference",
      "   0.00000",
      "   1.00000   0.00000",
      "   1.00000   2.00000   0.00000",
      "   2.00000   1.00000   3.00000   0.00000",
      "   3.00000   2.00000   4.00000   1.00000   0.00000",
      "Corresponding list of Haplotypes: Three coastal samples",
      "Ext_Id  \tFreq.",
      "h1\t4\tACGTACGTAA",
      "h2\t5\tACGTACGTAG",
      "h3\t1\tACCTACGTAA",
      "h4\t5\tACGTTCGTAG",
      "h5\t2\tACGTTCGAAG",
      "  AMOVA ANALYSIS",
      "No. of Groups = 2",
      "END OF RUN NUMBER 1 ("}},
    {"project with its own haplotype list",
     "tests/data/golden/external_list.vxp",
     "tests/data/golden/minimal.vxs",
     0,
     {"Reading project profile section...", "Opening next project...", "external_list.vxp",
      "Reading Haplotype List ...", "\tReading A ... ", "\tReading B ... ",
      "\tKeyword \"MissingData\" not found. Using default value (\"?\"). Check your project "
      "file.",
      "Successful run of external_list.vxp"}},
};

} // namespace

TEST(GoldenRuns, EveryRowProducesItsExcerpts) {
    for (const GoldenRun& row : kGoldenRuns) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const GoldenResult r = run_golden(dir, row);
        EXPECT_EQ(r.status, row.exit_status);
        EXPECT_EQ(missing_excerpt(r.log, row.log), "") << "log excerpt missing";
        EXPECT_EQ(missing_excerpt(r.document, row.document_lines), "")
            << "document excerpt missing";
    }
}

TEST(GoldenRuns, TimesAndDatesAreStripped) {
    EXPECT_EQ(strip_times("Run of 13/12/24 at 10:17:03, took (25 ms)"),
              "Run of dd/mm/yy at hh:mm:ss, took (N ms)");
    EXPECT_EQ(strip_times("anchor 13_12_24at10_17_03_main"), "anchor RUN_ID_main");
    EXPECT_EQ(strip_times("initialized with lidum=-12345"), "initialized with lidum=SEED");
    EXPECT_EQ(missing_excerpt({"a", "b c", "d"}, {"a", "c"}), "");
    EXPECT_EQ(missing_excerpt({"a", "b c", "d"}, {"c", "a"}), "a");
}
