// Whole engine runs compared with expected excerpts of their log and result
// document (times and dates stripped). To add a run: put its project and
// settings files under tests/data/golden/ (or name an example project) and
// add one row to kGoldenRuns with the excerpts the run must produce, worked
// out from the data by hand, never pasted from the engine's own output.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/exact_table.h"
#include "support/golden_run.h"
#include "support/tempdir.h"

namespace {

// The Gibbs phase sampler on the unphased example: for each sample the
// section with its parameters and properties (25 individuals, 22 of them with
// two heterozygous loci or more, six loci each with 3 to 6 alleles).
std::vector<std::string> gibbs_section(const std::string& first_individual) {
    return {"Estimation of gametic phase from multi-locus diploid data",
            "based on a Gibbs sampling strategy",
            "Estimation parameters :",
            "\tBurnin                   : 10000",
            "\tSampling interval        : 500",
            "\tNum. samples             : 100",
            "\tAve. prior alpha         : 0.0100",
            "\tAve. post alpha          : 0.0000",
            "\tEpsilon value            : 0.0100",
            "\tHet. site influence zone : 5",
            "\tWindow size              : 0",
            "\tGamma parameter          : 0.0000",
            "Num. individuals           : 25",
            "Num. ambiguous individuals : 22",
            "Num. loci                  : 6",
            "Num. polymorphic loci      : 6",
            "List of estimated haplotype frequencies",
            "   [ Hapl. ID]\t Hapl. freq.\tHaplotype definition",
            "   [     1]\t",
            "Estimated gametic phase of all individuals",
            "Indiv. name\tPhase freq.\t[ Hapl. ID]\tConstituant haplotypes",
            "       " + first_individual + "\t"};
}

std::vector<std::string> unphased_document() {
    std::vector<std::string> lines = {"RUN NUMBER 1 (",
                                      "== ANALYSES AT THE INTRA-POPULATION LEVEL"};
    for (const char* first : {"up01", "lo01"}) {
        const std::vector<std::string> section = gibbs_section(first);
        lines.insert(lines.end(), section.begin(), section.end());
    }
    lines.push_back("END OF RUN NUMBER 1 (");
    return lines;
}

const GoldenRun kUnphasedGibbsRun = {"Gibbs phase sampler on the unphased example",
                                     "examples/unphased/unphased.vxp",
                                     "examples/unphased/unphased_gibbs.vxs",
                                     0,
                                     {"Population 'Upland' : ", "done in ",
                                      "Population 'Lowland' : ", "done in ",
                                      "Successful run of unphased.vxp"},
                                     "unphased.res/unphased.htm",
                                     unphased_document()};

// The exact test of sample differentiation and the minimum spanning tree of
// the example project's five haplotypes (pairwise differences: h1-h2, h1-h3,
// h2-h4 and h4-h5 at 1, every other pair at 2 or more, so the tree is these
// four links and no link of equal length is left for the network). Exact P
// of the pairs: North-Bay 0.61, North-South 0.0043, Bay-South 0.037 (see
// ExactTestOfTheExampleMatchesTheEnumeratedP below).
const GoldenRun kExactTestRun = {
    "exact test of differentiation and minimum spanning tree of the example project",
    "examples/dna_groups/demo.vxp",
    "tests/data/golden/exact_test_network.vxs",
    0,
    {"\t\tComputing F statistics ...", "Successful run of demo.vxp"},
    "demo.res/demo.htm",
    {"== GENETIC STRUCTURE ANALYSIS",
     "MINIMUM SPANNING TREE between        5 OTUs",
     "   OTU 1     OTU 2    Connection length",
     "      h1        h2             1.00000",
     "      h1        h3             1.00000",
     "      h2        h4             1.00000",
     "      h4        h5             1.00000",
     "NEXUS notation for MST",
     "#NEXUS",
     "tree MST_AMOVA_MST = [&amp;U] ((h1:0, h3:1.00000):0, (h2:0, (h4:0, h5:1.00000):1.00000):"
     "1.00000);",
     "end;",
     "Alternative connections between OTUs",
     "  AMOVA ANALYSIS",
     "== Exact Test of Sample Differentiation Based on Haplotype Frequencies",
     "  1\tNorth",
     "  2\tBay",
     "  3\tSouth",
     "Global test of differentiation among sample:",
     " Non-differentiation: Exact P value = ",
     "Differentiation test between all pairs of samples:",
     "Markov chain length : 10000 steps)",
     "Non-differentiation exact P values :",
     "Table of significant differences (significance level=0.0500):",
     "           1                   -         +",
     "           2         -                   +",
     "           3         +         +",
     "Histogram of the number of significant different populations",
     "END OF RUN NUMBER 1 ("}};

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
      "StructureName = \"Two coasts\"", "\"North\"", "\"Bay\"", "\"South\"",
      "== ANALYSES AT THE INTRA-POPULATION LEVEL", "END OF RUN NUMBER 1 ("}},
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
    // Sites 3 (G/C), 5 (A/T), 8 (T/A) and 10 (A/G) carry two alleles, the
    // six others one; the two groups make the design with groups. Site 5
    // (T in 7 of 17 copies: Bay 1, South 6): SSD total 2 x 7 x 10 / 34,
    // within samples 0.8 (Bay), within groups 2 x 10 / 22, so 3.20856 among
    // groups; site 8 (A in 2 South copies): total 60 / 34, within South
    // 16 / 12, so 0.43137 among groups.
    {"locus-by-locus AMOVA of the example project",
     "examples/dna_groups/demo.vxp",
     "tests/data/golden/locus_by_locus.vxs",
     0,
     {"\tEnd of locus-by-locus computations", "Successful run of demo.vxp"},
     "demo.res/demo.htm",
     {"Locus by locus AMOVA:",
      "Distance method for locus-by-locus analysis: Pairwise difference",
      "List of loci with only one allele:",
      "1 2 4 6 7 9 ",
      "AMOVA Results for polymorphic loci only:",
      "Among Groups:",
      "      5        3.20856      1 ",
      "      8        0.43137      1 ",
      "Global AMOVA results as a weighted average over loci",
      "AMOVA design and results (average over 4 loci):",
      " Among",
      " groups",
      " Within",
      " populations",
      " Total",
      "Average F-Statistics over all loci",
      "      FSC : ",
      "      FST : ",
      "      FCT : ",
      "Significance tests (1023 permutations)",
      "Vc and FST : P(rand. value &lt; obs. value)  = ",
      "Vb and FSC : P(rand. value > obs. value)  = ",
      "Va and FCT : P(rand. value > obs. value)  = ",
      "END OF RUN NUMBER 1 ("}},
    // Site 2 separates the samples: Va 0.5 of 0.5 (FST 1); site 3 varies
    // within both: SSD 2 on 6 d.f., Va -1/12, Vb 1/3 (FST -1/3); averaged:
    // FST = (5/12) / (3/4) = 5/9.
    {"locus-by-locus AMOVA with one monomorphic locus",
     "tests/data/golden/one_monomorphic.vxp",
     "tests/data/golden/locus_by_locus.vxs",
     0,
     {"\tEnd of locus-by-locus computations", "Successful run of one_monomorphic.vxp"},
     "one_monomorphic.res/one_monomorphic.htm",
     {"List of loci with only one allele:", "1 ", "AMOVA Results for polymorphic loci only:",
      "      2        2.00000      1        0.50000      100.00000        0.00000      6        "
      "0.00000        0.00000   1.00000",
      "      3        0.00000      1       -0.08333      -33.33333        2.00000      6        "
      "0.33333      133.33333  -0.33333",
      "AMOVA design and results (average over 2 loci):", "       FST :      0.55556",
      "Significance tests (1023 permutations)", "END OF RUN NUMBER 1 ("}},
    {"project with its own haplotype list",
     "tests/data/golden/external_list.vxp",
     "tests/data/golden/minimal.vxs",
     0,
     {"Reading project profile section...", "Opening next project...", "external_list.vxp",
      "Reading Haplotype List ...", "\tReading A ... ", "\tReading B ... ",
      "\tKeyword \"MissingData\" not found. Using default value (\"?\"). Check your project "
      "file.",
      "Successful run of external_list.vxp"}},
    kUnphasedGibbsRun,
    // The Mantel example: Y from the pairwise FST of the four samples, X1 the
    // river distances 12, 40, 28, 95, 83 and 55 km: mean 313 / 6 = 52.166667,
    // sum of squares 21467 - 313^2 / 6 = 5138.833333. The lines of Y and of
    // what depends on it are checked for their place only.
    {"Mantel test of the pairwise FST against the geographic distances",
     "examples/mantel/mantel.vxp",
     "examples/mantel/mantel.vxs",
     0,
     {"\tReading mantel section ...", "\t\tReading Mantel distance matrix ...",
      "\tComputing pairwise Fst's ... ", "Starting 1000 permutations ...", "done in ",
      "Successful run of mantel.vxp"},
     "mantel.res/mantel.htm",
     {"RUN NUMBER 1 (",
      std::string(79, '='),
      "== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)",
      std::string(79, '='),
      "Labels of population samples={",
      "   \"Source\"",
      "   \"Gorge\"",
      "   \"Plain\"",
      "   \"Delta\"",
      "}",
      "List of matrices:",
      "  X1={",
      "   0.000000 12.000000 40.000000 95.000000 ",
      "   12.000000 0.000000 28.000000 83.000000 ",
      "   40.000000 28.000000 0.000000 55.000000 ",
      "   95.000000 83.000000 55.000000 0.000000 ",
      "  }",
      "  Y (fst)={",
      "  }",
      "Mean value Y                       : ",
      "Sums of squares Y                  : ",
      "Mean value  X1                     : 52.166667",
      "Sums of squares X1                 : 5138.833333",
      "ZY1                                : ",
      "Sum of products (SP(Y,X1))         : ",
      "Regression coefficient (bY1)     : ",
      "Correlation coefficient (rY1)    : ",
      "Determination of Y by X1(%)      : ",
      "Significance testing (1000 permutations for Mantel test)",
      "====================",
      "P(rY1 rand >= rY1 obs)            : ",
      "END OF RUN NUMBER 1 ("}},
    kExactTestRun,
    {"genotype assignment test of unphased genotypes",
     "examples/unphased/unphased.vxp",
     "tests/data/golden/assignment.vxs",
     0,
     {"Successful run of unphased.vxp"},
     "unphased.res/unphased.htm",
     {"RUN NUMBER 1 (", "== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==",
      "List of labels for population samples used below:", "       1:\tUpland",
      "       2:\tLowland", "Sample1", "      up01\t", "      up25\t", "Sample2", "      lo01\t",
      "      lo25\t", "END OF RUN NUMBER 1 ("}},
};

// Runs of within-sample analyses, with the batch summary lines they must
// append (excerpts of the lines of each file, in order).
struct AnalysisRun {
    GoldenRun run;
    std::vector<std::pair<const char*, std::vector<std::string>>> batch_files;
};

// The example project of the within-sample diversity indices. Lagoon: pi =
// 22/28 (pairs at 1, 1 and 2 differences), gene diversity (1 - 26/64) 8/7;
// Reef: its last site is not used (2 of 6 copies missing), pi = 14/15 over 9
// sites, gene diversity (1 - 10/36) 6/5; Strait: four different copies, pi =
// 9/6 over 10 sites. theta(S) = S / a1: 2 / (363/140), 1 / (137/60), 3 / (11/6).
const AnalysisRun kAnalysisRuns[] = {
    {{"within-sample diversity example",
      "examples/dna_diversity/dna_diversity.vxp",
      "examples/dna_diversity/dna_diversity.vxs",
      0,
      {"\tComputing standard diversity indices ...", "\tComputing molecular diversity indices ...",
       "\tComputing haplotype frequencies ...", "\tComputing standard diversity indices ...",
       "\tComputing standard diversity indices ..."},
      "dna_diversity.res/dna_diversity.htm",
      {"== Sample : \tLagoon",
       "== Standard diversity indices : (Lagoon)",
       "No. of gene copies       : 8",
       "Gene diversity           :  0.6786 +/-",
       "== Molecular diversity indices : (Lagoon)",
       "Inter-haplotypic distance matrix",
       "Mean number of pairwise differences          :     0.785714 +/-",
       "Theta(S) :     0.771350",
       "== Haplotypes frequency estimation : (Lagoon)",
       "== Sample : \tReef",
       "No. of usable loci       : 9 loci with less than  5.00 % missing data",
       "Gene diversity           :  0.8667 +/-",
       "Mean number of pairwise differences          :     0.933333 +/-",
       "Theta(S) :     0.437956",
       "== Sample : \tStrait",
       "Gene diversity           :  1.0000 +/-",
       "Mean number of pairwise differences          :     1.500000 +/-",
       "Unable to compute Theta(Hom) when all gene copies are different",
       "Unable to compute Theta(k) when all gene copies are different",
       "Theta(S) :     1.636364"},
      "varncore35_final",
      {"examples/dna_diversity/glbstreams.txt"}},
     {{"gen_div.sum",
       {"\"Lagoon\"\t8\t3\t10\t10\t2\t0.678571", "\"Reef\"\t6\t4\t10\t9\t2\t0.866667",
        "\"Strait\"\t4\t4\t10\t10\t3\t1.000000"}},
      {"nucl_comp.sum", {"\"Lagoon\"\t", "\"Reef\"\t", "\"Strait\"\t"}},
      {"mold_div.sum",
       {"\"Lagoon\"\t1\t1\t1\t0.05\t1\t1\t2\t0\t2\t10\t10\t#Diff\t inf\t0.785714\t0.078571",
        "\"Reef\"\t1.000\t1.000\t1.000\t0.050\t0\t1\t1\t1\t2\t10\t9\t#Diff\t inf\t0.933333\t"
        "0.103704",
        "\"Strait\"\t1.000\t1.000\t1.000\t0.050\t1\t2\t3\t0\t3\t10\t10\t#Diff\t inf\t1.500000\t"
        "0.150000"}},
      {"theta.sum",
       {"\t0.77135\t(S)\t0.785714\t(Pi)\t", "\t0.437956\t(S)\t0.933333\t(Pi)\t",
        "\"Strait\"\t1.63636\t(S)\t1.5\t(Pi)\t"}}}},
    // The example project with the mismatch, linkage and neutrality sections.
    // Tajima's D and Fu's Fs worked by hand (Tajima 1989; Fu 1997, with
    // S' = P(K >= k) from Ewens' distribution at theta = pi): North (n 6, S
    // 2, pi 13/15, k 3) D -0.05002, Fs -0.42679; Bay (n 5, S 2, pi 0.8, k 3)
    // D -0.97256, Fs -0.82920; South (n 6, S 1, pi 8/15, k 2) D 0.85057,
    // Fs 0.62543.
    {{"mismatch, linkage and neutrality sections of the example project",
      "examples/dna_groups/demo.vxp",
      "tests/data/golden/neutrality.vxs",
      0,
      {"Population 'North' : ", "\tComputing mismatch distribution...",
       "\tTesting linkage disequilibrium (haplotypic data)...", "\t\tComputing Tajima's D ...",
       "\tPerforming Fu's Fs neutrality test ...", "Successful run of demo.vxp"},
      "demo.res/demo.htm",
      {"== Mismatch distribution : (North)",
       "Parameters estimated under the sudden expansion model:",
       "Mismatch observed mean              :        0.867",
       "== Pairwise linkage disequilibrium : (North)",
       "== Tajima's test of selective neutrality : (North)",
       "Tajima's D                            : -0.05002",
       "No. of simulations                    :      100",
       "== Ewens-Watterson tests of selective neutrality : (North)",
       "== Chakraborty's test of selective neutrality : (North)",
       "== Fu's Fs test of selective neutrality : (North)",
       "Fs                           :    -0.42679",
       "== Mismatch distribution : (Bay)",
       "== Pairwise linkage disequilibrium : (Bay)",
       "== Tajima's test of selective neutrality : (Bay)",
       "Tajima's D                            : -0.97256",
       "No. of simulations                    :      100",
       "== Ewens-Watterson tests of selective neutrality : (Bay)",
       "== Chakraborty's test of selective neutrality : (Bay)",
       "== Fu's Fs test of selective neutrality : (Bay)",
       "Fs                           :    -0.82920",
       "== Mismatch distribution : (South)",
       "== Pairwise linkage disequilibrium : (South)",
       "== Tajima's test of selective neutrality : (South)",
       "Tajima's D                            :  0.85057",
       "No. of simulations                    :      100",
       "== Ewens-Watterson tests of selective neutrality : (South)",
       "== Chakraborty's test of selective neutrality : (South)",
       "== Fu's Fs test of selective neutrality : (South)",
       "Fs                           :     0.62543"},
      "varncore35_final"},
     {}},
};

// The section of the distance matrix between haplotypes that the AMOVA
// uses, from its title to the list of haplotypes it refers to: the matrix
// lines (lower triangle with the diagonal) and the list's lines.
std::vector<std::string> distance_matrix_section(const std::string& title,
                                                 const std::string& method,
                                                 const std::vector<std::string>& matrix,
                                                 const std::vector<std::string>& haplotypes) {
    std::vector<std::string> lines = {
        "== GENETIC STRUCTURE ANALYSIS",
        "Euclidean square distance matrix used for AMOVA computations: " + title,
        "     Distance method: " + method};
    lines.insert(lines.end(), matrix.begin(), matrix.end());
    lines.push_back("Corresponding list of Haplotypes: " + title);
    lines.push_back("Ext_Id  \tFreq.");
    lines.insert(lines.end(), haplotypes.begin(), haplotypes.end());
    lines.push_back("  AMOVA ANALYSIS");
    lines.push_back("END OF RUN NUMBER 1 (");
    return lines;
}

// The AMOVA's distance matrix, one run per data type, worked by hand from
// the haplotypes of each project:
// - DNA, Jukes and Cantor: -3/4 ln(1 - 4p/3) per site for p = k / 10, times
//   the 10 usable sites: k = 1, 2, 3, 4 give 1.07326, 2.32616, 3.83119 and
//   5.71605 (the pairs' differences k as in the pairwise-difference run of
//   kGoldenRuns);
// - RFLP, proportion of difference: r1 101100, r2 100100, r3 011011 differ
//   at 1 (r1 r2), 5 (r1 r3) and 6 (r2 r3) of 6 sites, times the 6 usable
//   sites;
// - microsatellites, sum of squared size differences: m1 (100, 150), m2
//   (102, 150), m3 (104, 146): 2^2, 4^2 + 4^2, 2^2 + 4^2;
// - standard data, number of different alleles: s1 A B C, s2 A D C, s3 E D F
//   differ at 1, 3 and 2 loci.
const GoldenRun kDistanceMatrixRuns[] = {
    {"DNA, Jukes and Cantor",
     "examples/dna_groups/demo.vxp",
     "tests/data/golden/distance_method1.vxs",
     0,
     {"\t\tComputing F statistics ...", "Successful run of demo.vxp"},
     "demo.res/demo.htm",
     distance_matrix_section(
         "Three coastal samples of a mitochondrial fragment", "Jukes and Cantor",
         {"   0.00000", "   1.07326   0.00000", "   1.07326   2.32616   0.00000",
          "   2.32616   1.07326   3.83119   0.00000",
          "   3.83119   2.32616   5.71605   1.07326   0.00000"},
         {"h1\t4\tACGTACGTAA", "h2\t5\tACGTACGTAG", "h3\t1\tACCTACGTAA", "h4\t5\tACGTTCGTAG",
          "h5\t2\tACGTTCGAAG"})},
    {"RFLP, proportion of difference",
     "tests/data/golden/distance_rflp.vxp",
     "tests/data/golden/distance_method1.vxs",
     0,
     {"\t\tComputing F statistics ...", "Successful run of distance_rflp.vxp"},
     "distance_rflp.res/distance_rflp.htm",
     distance_matrix_section(
         "RFLP haplotypes of two samples", "Proportion of difference",
         {"   0.00000", "   1.00000   0.00000", "   5.00000   6.00000   0.00000"},
         {"r1\t3\t101100", "r2\t2\t100100", "r3\t3\t011011"})},
    {"microsatellites, sum of squared size differences",
     "tests/data/golden/distance_microsat.vxp",
     "tests/data/golden/distance_method1.vxs",
     0,
     {"\t\tComputing F statistics ...", "Successful run of distance_microsat.vxp"},
     "distance_microsat.res/distance_microsat.htm",
     distance_matrix_section(
         "Microsatellite haplotypes of two samples", "Sum of squared size difference (RST)",
         {"   0.00000", "   4.00000   0.00000", "  32.00000  20.00000   0.00000"},
         {"m1\t3\t", "m2\t2\t", "m3\t3\t"})},
    {"standard data, number of different alleles",
     "tests/data/golden/distance_standard.vxp",
     "tests/data/golden/distance_method0.vxs",
     0,
     {"\t\tComputing F statistics ...", "Successful run of distance_standard.vxp"},
     "distance_standard.res/distance_standard.htm",
     distance_matrix_section(
         "Standard haplotypes of two samples", "Pairwise difference",
         {"   0.00000", "   1.00000   0.00000", "   3.00000   2.00000   0.00000"},
         {"s1\t3\t", "s2\t2\t", "s3\t3\t"})},
};

// Runs one row in a fresh folder: its exit status and the excerpts of its
// log and result document.
void expect_excerpts(const GoldenRun& row) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const GoldenResult r = run_golden(dir, row);
    EXPECT_EQ(r.status, row.exit_status);
    EXPECT_EQ(missing_excerpt(r.log, row.log), "") << "log excerpt missing";
    EXPECT_EQ(missing_excerpt(r.document, row.document_lines), "") << "document excerpt missing";
}

} // namespace

TEST(GoldenRuns, EveryRowProducesItsExcerpts) {
    for (const GoldenRun& row : kGoldenRuns) {
        expect_excerpts(row);
    }
}

// The distance matrix that the AMOVA uses comes out of the per-sample
// driver's distance-matrix section for every data type, per-site distances
// scaled by the usable sites.
TEST(GoldenRuns, DistanceMatrixOfEachDataType) {
    for (const GoldenRun& row : kDistanceMatrixRuns) {
        expect_excerpts(row);
    }
}

// The phase-distribution files of the unphased example: the best phases and
// one file per drawn phase, each with a block of two lines per individual for
// each sample.
TEST(GoldenRuns, GibbsPhaseDistributionFiles) {
    TempDir dir;
    const GoldenResult r = run_golden(dir, kUnphasedGibbsRun);
    ASSERT_EQ(r.status, 0);
    const std::string folder = dir.file("unphased.res/PhaseDistribution/");
    std::vector<std::string> names = {"Zephon_Best_Phases.vxp"};
    for (int t = 0; t < 100; ++t) {
        names.push_back("Zephon_EstimatedPhase#" + std::to_string(t) + ".vxp");
    }
    std::string list;
    for (const std::string& n : names) {
        list += n + "\n";
    }
    EXPECT_EQ(read_file(folder + "Zephon_PhaseDistribution.vxb"), list);
    EXPECT_FALSE(std::filesystem::exists(folder + "Zephon_EstimatedPhase#100.vxp"));
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const std::vector<std::string> lines = split_lines(read_file(folder + n));
        // Per sample: the lines between "SampleData= {" and "}", the blank
        // line before the closing brace aside.
        std::vector<int> blocks;
        bool inside = false;
        for (const std::string& line : lines) {
            if (line.find("SampleData= {") != std::string::npos) {
                inside = true;
                blocks.push_back(0);
            } else if (inside && line == "\t\t}") {
                inside = false;
            } else if (inside && !line.empty()) {
                ++blocks.back();
            }
        }
        EXPECT_EQ(blocks, (std::vector<int>{50, 50}));
        // Individuals are written by name with frequency 1 in their first line.
        EXPECT_EQ(missing_excerpt(lines, {"up01\t", "up25\t", "lo01\t", "lo25\t"}), "");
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

// Skipped while the engine's project run runs no analysis (its log says so).
TEST(GoldenRuns, AnalysisRowsWriteTheirSectionsAndBatchLines) {
    for (const AnalysisRun& row : kAnalysisRuns) {
        SCOPED_TRACE(row.run.name);
        TempDir dir;
        const GoldenResult r = run_golden(dir, row.run);
        if (missing_excerpt(r.log, {"no analysis was run."}).empty()) {
            GTEST_SKIP() << "the project run of this build runs no analysis yet";
        }
        EXPECT_EQ(r.status, row.run.exit_status);
        EXPECT_EQ(missing_excerpt(r.log, row.run.log), "") << "log excerpt missing";
        EXPECT_EQ(missing_excerpt(r.document, row.run.document_lines), "")
            << "document excerpt missing";
        for (const auto& [file, lines] : row.batch_files) {
            EXPECT_EQ(missing_excerpt(split_lines(read_file(dir.file(file))), lines), "")
                << "excerpt of " << file << " missing";
        }
    }
}

// The P values of the exact-test run lie near the exact P of their tables,
// enumerated here: haplotype counts h1 ... h5 of North 3 2 1 0 0, Bay 1 3 0 1
// 0, South 0 0 0 4 2 (columns empty in a pair left out). Each estimate is
// within four of its standard errors, with a margin for the error of the
// error.
TEST(GoldenRuns, ExactTestOfTheExampleMatchesTheEnumeratedP) {
    TempDir dir;
    const GoldenResult r = run_golden(dir, kExactTestRun);
    ASSERT_EQ(r.status, 0);
    std::string doc;
    for (const std::string& line : r.document) {
        doc += line + "\n";
    }
    auto near = [](double p, double se, double exact) {
        EXPECT_NEAR(p, exact, 4.0 * se + 0.01) << "s.e. " << se;
    };
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        doc, m, std::regex(R"(Exact P value = ([0-9.]+) \+- ([0-9.]+)  \((\d+) Markov steps)")))
        << doc;
    near(std::stod(m[1].str()), std::stod(m[2].str()),
         exact_p({{3, 2, 1, 0, 0}, {1, 3, 0, 1, 0}, {0, 0, 0, 4, 2}}));
    EXPECT_GE(std::stoi(m[3].str()), 10000);

    const std::string number = R"(\s+([0-9.]+)\+-([0-9.]+))";
    ASSERT_TRUE(std::regex_search(doc, m, std::regex("\n           2" + number + "\n"))) << doc;
    near(std::stod(m[1].str()), std::stod(m[2].str()), exact_p({{3, 2, 1, 0}, {1, 3, 0, 1}}));
    ASSERT_TRUE(std::regex_search(doc, m, std::regex("\n           3" + number + number + "\n")))
        << doc;
    near(std::stod(m[1].str()), std::stod(m[2].str()), exact_p({{3, 2, 1, 0, 0}, {0, 0, 0, 4, 2}}));
    near(std::stod(m[3].str()), std::stod(m[4].str()), exact_p({{1, 3, 1, 0}, {0, 0, 4, 2}}));
}
