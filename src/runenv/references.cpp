/*
 * Turns a citation key into its publication text and writes that text into a result stream, as an
 * XML element or as italic HTML. Both constructors do their whole work while the object is being
 * built: they fetch the text through get_reference, read the global xmlOutput switch, and stream
 * the markup. In XML the citations stand outside the data elements, so whoever writes the
 * surrounding section must have a data element open beforehand and finds a new one open
 * afterwards. The remaining functions give read-only access to the same constant table by index.
 */
#include "runenv/references.h"

#include <cassert>
#include <cstring>

#include "runenv/output_switch.h"

namespace {

// One row of the table. Both members point at string literals, so a row owns nothing and its
// pointers stay valid for the whole run.
struct Citation {
    // The lookup name, which must be unique: the search stops at the first match, so a later row
    // with the same key would be reachable by index but not by get_reference.
    const char* key;
    // The text goes out unescaped in HTML as well as in XML, so a new entry with a raw ampersand
    // or angle bracket would damage either document.
    const char* text;
};

// The citation table. A text names the method and its publication (journal
// or book, volume: pages, year) and ends with a period; it names no author.
// Where volume and pages were not certain they are left out. Texts hold no
// markup characters, as they go verbatim into XML elements.
constexpr Citation CITATIONS[] = {
    // Distances between haplotypes, in the order of the distance method codes.
    {"pairwise_difference_1987",
     "Number of pairwise differences between haplotypes. Molecular Evolutionary Genetics, "
     "Columbia University Press, New York (1987)."},
    {"JC_distance_1969",
     "Corrected distance under the one-parameter model of nucleotide substitution. Mammalian "
     "Protein Metabolism, vol. 3: 21-132, Academic Press, New York (1969)."},
    {"K2P_distance_1980",
     "Corrected distance under the two-parameter model of transitions and transversions. "
     "Journal of Molecular Evolution 16: 111-120 (1980)."},
    {"proportion_difference_1987",
     "Proportion of differing sites between haplotypes (p distance). Molecular Evolutionary "
     "Genetics, Columbia University Press, New York (1987)."},
    {"unequal_base_freq_distance_1984",
     "Corrected distance allowing for unequal nucleotide frequencies. Molecular Biology and "
     "Evolution 1: 269-285 (1984)."},
    {"T92_distance_1992",
     "Corrected distance under strong transition-transversion and G+C-content biases. "
     "Molecular Biology and Evolution 9: 678-687 (1992)."},
    {"TN93_distance_1993",
     "Corrected distance with distinct rates for the two kinds of transitions and unequal "
     "nucleotide frequencies. Molecular Biology and Evolution 10: 512-526 (1993)."},
    {"gamma_distance_1990",
     "Gamma-distributed substitution rates among sites in corrected distances. Molecular "
     "Biology and Evolution 7: 82-102 (1990)."},
    {"different_alleles_FST_1984",
     "Number of different alleles as the distance between haplotypes, giving F-statistics from "
     "variance components. Evolution 38: 1358-1370 (1984)."},
    {"squared_size_RST_1995",
     "Sum of squared allele size differences as the distance between haplotypes (RST). "
     "Genetics 139: 457-462 (1995)."},
    {"allele_size_distance_1996",
     "Population subdivision from distances between alleles, applied to microsatellite loci. "
     "Genetics 142: 1061-1064 (1996)."},
    {"delta_mu_squared_1995",
     "Squared difference of mean allele sizes (delta mu squared) as a distance between "
     "populations. Proceedings of the National Academy of Sciences USA 92: 6723-6727 (1995)."},

    // Standard and molecular diversity, theta estimators.
    {"gene_diversity_1987",
     "Gene diversity and its sampling variance. Molecular Evolutionary Genetics, Columbia "
     "University Press, New York (1987)."},
    {"M_ratio_2001",
     "Ratio of the number of alleles to the allelic size range (M ratio) as a signal of a "
     "reduction in population size. Molecular Ecology 10: 305-318 (2001)."},
    {"nucleotide_diversity_1987",
     "Nucleotide diversity and the variances of the molecular diversity indices. Molecular "
     "Evolutionary Genetics, Columbia University Press, New York (1987)."},
    {"pairwise_diff_theta_pi_1983",
     "Mean number of pairwise differences and theta(pi) in a finite population. Genetics 105: "
     "437-460 (1983)."},
    {"theta_hom_1979", "Estimation of theta from the expected homozygosity, theta(Hom). Genetics "
                       "92: 623-646 (1979)."},
    {"theta_S_1975",
     "Estimation of theta from the number of segregating sites, theta(S). Theoretical "
     "Population Biology 7: 256-276 (1975)."},
    {"neutral_allele_sampling_1972",
     "Sampling theory of selectively neutral alleles; theta from the number of alleles, "
     "theta(k). Theoretical Population Biology 3: 87-112 (1972)."},
    {"stepwise_mutation_1973",
     "Stepwise mutation model of electrophoretically detectable alleles. Genetical Research "
     "22: 201-204 (1973)."},

    // Mismatch distribution and expansion fits.
    {"mismatch_growth_1991",
     "Mismatch distribution of pairwise differences in stable and exponentially growing "
     "populations. Genetics 129: 555-562 (1991)."},
    {"mismatch_sudden_expansion_1992",
     "Sudden demographic expansion model of the mismatch distribution. Molecular Biology and "
     "Evolution 9: 552-569 (1992)."},
    {"mismatch_moments_1995",
     "Moment estimators of the sudden expansion parameters from the mismatch distribution. "
     "Evolution 49: 608-615 (1995)."},
    {"raggedness_index_1994",
     "Raggedness index of the mismatch distribution. Human Biology 66: 591-600 (1994)."},
    {"mismatch_fit_bootstrap_1999",
     "Least-squares fit of the sudden expansion model with unequal rates among sites, and its "
     "parametric bootstrap. Genetics 152: 1079-1089 (1999)."},
    {"spatial_expansion_2003",
     "Spatial expansion model of the mismatch distribution in a subdivided population. "
     "Molecular Biology and Evolution 20: 76-86 (2003)."},
    {"spatial_expansion_islands_2004",
     "Range expansion under the infinite-island model and its mismatch distribution. "
     "Molecular Ecology 13: 853-864 (2004)."},
    {"bootstrap_1979", "Bootstrap resampling methods. Annals of Statistics 7: 1-26 (1979)."},
    {"bootstrap_CI_1987",
     "Bootstrap confidence intervals. Journal of the American Statistical Association 82: "
     "171-185 (1987)."},

    // Haplotype frequencies and gametic phase.
    {"EM_algorithm_1977",
     "Expectation-maximisation (EM) algorithm for maximum likelihood from incomplete data. "
     "Journal of the Royal Statistical Society B 39: 1-38 (1977)."},
    {"EM_haplotype_freq_1995",
     "Maximum-likelihood haplotype frequencies from genotypes of unknown phase by the EM "
     "algorithm. Molecular Biology and Evolution 12: 921-927 (1995)."},
    {"EM_multilocus_1995",
     "EM algorithm and testing strategy for multiple-locus haplotypes. American Journal of "
     "Human Genetics 56: 799-810 (1995)."},
    {"EM_two_locus_1974",
     "Two-locus haplotype frequencies and linkage disequilibrium from genotype data. Heredity "
     "33: 229-239 (1974)."},
    {"phase_reconstruction_2001",
     "Statistical reconstruction of haplotypes from population data. American Journal of "
     "Human Genetics 68: 978-989 (2001)."},
    {"Zephon_phase_2003",
     "Gametic phase estimation over large genomic regions by sampling from the posterior "
     "distribution with an adaptive window. Human Genomics (2003)."},

    // Linkage disequilibrium and genotype proportions.
    {"LD_exact_test_1994",
     "Exact test of linkage disequilibrium between pairs of loci of known gametic phase. "
     "Genetics 137: 331-336 (1994)."},
    {"LD_LRT_unknown_phase_1996",
     "Likelihood-ratio test of linkage disequilibrium in genotypic data of unknown phase by "
     "the EM algorithm. Heredity 76: 377-383 (1996)."},
    {"LD_D_prime_1964",
     "Normalised coefficient of linkage disequilibrium (D prime). Genetics 49: 49-67 (1964)."},
    {"LD_r2_1968",
     "Linkage disequilibrium in finite populations and its squared correlation measure. "
     "Theoretical and Applied Genetics 38: 226-231 (1968)."},
    {"HW_exact_test_1992",
     "Exact test of random-mating genotype proportions for multiple alleles. Biometrics 48: "
     "361-372 (1992)."},
    {"HW_expected_counts_1949",
     "Expected genotype counts under random mating in a finite sample. Annals of Mathematical "
     "Statistics 20: 91-94 (1949)."},

    // Neutrality tests and the coalescent.
    {"D_test_1989",
     "Neutrality test based on the number of segregating sites and the mean pairwise "
     "difference (D statistic). Genetics 123: 585-595 (1989)."},
    {"coalescent_simulation_1990",
     "Gene genealogies and the coalescent process; simulation of neutral samples. Oxford "
     "Surveys in Evolutionary Biology 7: 1-44 (1990)."},
    {"coalescent_1982",
     "The coalescent process of gene genealogies. Stochastic Processes and their Applications "
     "13: 235-248 (1982)."},
    {"Fs_test_1997",
     "Neutrality test based on the probability of observing at least as many alleles as "
     "observed (Fs statistic). Genetics 147: 915-925 (1997)."},
    {"homozygosity_neutrality_1977",
     "Heterosis or neutrality: the sample homozygosity under selective neutrality. Genetics "
     "85: 789-814 (1977)."},
    {"homozygosity_test_1978",
     "Homozygosity test of selective neutrality. Genetics 88: 405-417 (1978)."},
    {"exact_neutrality_test_1994",
     "Exact test of neutrality based on the sampling distribution of neutral alleles. "
     "Genetical Research 64: 71-74 (1994)."},
    {"exact_neutrality_correction_1996",
     "Correction to the exact test of neutrality based on the sampling distribution of "
     "neutral alleles. Genetical Research 68: 259-260 (1996)."},
    {"amalgamation_test_1990",
     "Test of neutrality and population amalgamation from the number of alleles and the "
     "homozygosity. American Journal of Human Genetics 47: 87-94 (1990)."},

    // Genetic structure.
    {"AMOVA_1992",
     "Analysis of molecular variance (AMOVA) from distances between haplotypes. Genetics 131: "
     "479-491 (1992)."},
    {"FST_variance_components_1984",
     "Estimation of F-statistics from variance components of allele frequencies. Evolution 38: "
     "1358-1370 (1984)."},
    {"genetic_data_analysis_1996",
     "Variance components and F-statistics of hierarchical population structure. Genetic Data "
     "Analysis II (textbook), Sunderland, Massachusetts (1996)."},
    {"pop_specific_FST_2002",
     "Population-specific F-statistics. Annual Review of Genetics 36: 721-750 (2002)."},
    {"coancestry_distance_1983",
     "Coancestry coefficient as a short-term genetic distance, -ln(1-FST). Genetics 105: "
     "767-779 (1983)."},
    {"linearised_FST_1995",
     "Linearised FST, FST/(1-FST), as a measure of divergence time. Genetics 139: 457-462 "
     "(1995)."},
    {"nucleotide_divergence_1979",
     "Mean number of pairwise differences between populations, corrected for the diversity "
     "within them. Proceedings of the National Academy of Sciences USA 76: 5269-5273 (1979)."},
    {"gene_flow_Nm_1992",
     "Number of migrants estimated from FST on sequence data. Genetics 132: 583-589 (1992)."},
    {"divergence_unequal_sizes_2000",
     "Divergence times between populations allowing for unequal population sizes and a "
     "bottleneck. Proceedings of the Royal Society of London B 267: 81-87 (2000)."},

    // Differentiation, assignment, matrix correlation, networks.
    {"pop_differentiation_exact_1995",
     "Exact test of population differentiation on haplotype frequencies. Evolution 49: "
     "1280-1283 (1995)."},
    {"genotypic_differentiation_1996",
     "Exact test of differentiation on the genotype frequencies of diploid populations. "
     "Genetics 144: 1933-1940 (1996)."},
    {"assignment_test_1995",
     "Assignment of individual multi-locus genotypes to populations by their likelihood. "
     "Molecular Ecology 4: 347-354 (1995)."},
    {"assignment_dispersal_1998",
     "Genetic signatures of dispersal between populations from genotype likelihoods. Trends "
     "in Ecology and Evolution 13: 43-44 (1998)."},
    {"assignment_likelihood_1997",
     "Detection of immigrants by the likelihood of their multi-locus genotypes. Proceedings of "
     "the National Academy of Sciences USA 94: 9197-9201 (1997)."},
    {"matrix_permutation_test_1967",
     "Permutation test of the correlation between two distance matrices. Cancer Research 27: "
     "209-220 (1967)."},
    {"partial_matrix_test_1986",
     "Partial correlation between two distance matrices with a third one held constant. "
     "Systematic Zoology 35: 627-632 (1986)."},
    {"isolation_by_distance_1997",
     "Differentiation under isolation by distance, FST/(1-FST) against geographic distance. "
     "Genetics 145: 1219-1228 (1997)."},
    {"min_spanning_tree_1957",
     "Minimum spanning tree (shortest connection network). Bell System Technical Journal 36: "
     "1389-1401 (1957)."},
    {"min_spanning_network_1994",
     "Minimum spanning network between haplotypes (molecular variance parsimony). Genetics "
     "136: 343-359 (1994)."},

    // Scan for loci under selection.
    {"FST_outlier_scan_1996",
     "Detection of loci under selection from the joint distribution of FST and heterozygosity "
     "under an island model. Proceedings of the Royal Society of London B 263: 1619-1626 "
     "(1996)."},
    {"hierarchical_island_scan_2009",
     "Detection of loci under selection in a hierarchical island model. Heredity 103: 285-298 "
     "(2009)."},
};

// Derived from the array, so a row added or removed needs no other change here. With 8-byte
// pointers a row takes 16 bytes, and the present 1136 bytes give 1136 / 16 = 71 rows, with indices
// 0 to 70. The cast gives the int that the index functions compare against.
constexpr int NUMBER_OF_CITATIONS = static_cast<int>(sizeof(CITATIONS) / sizeof(CITATIONS[0]));

} // namespace

// Complete in one call: in XML it closes the caller's data element and opens the next one itself,
// so it needs no partner call. Calling it for several keys in a row would leave a data element
// holding only the label between two citations; the constructor with a mode avoids that.
References::References(std::fstream& out, const my_string& key) {
    // An unknown key gives an empty text and no error, and the markup below is still written
    // around it. A misspelt key therefore shows up in the result as an empty Reference element or
    // an empty italic line.
    const my_string text = get_reference(key);
    if (xmlOutput) {
        // The label is the last text of the data element that is open on entry. That element must
        // be closed before the Reference element starts, or the citation would be nested inside
        // it, and the final opening tag lets the caller go on writing data.
        out << "Reference: </data>\n"
            << "<Reference>" << text << "</Reference>\n"
            << "<data>\n";
    } else {
        // HTML has no data element to close and reopen, so the label and the citation share one
        // line.
        out << "Reference: <i>" << text << "</i>\n";
    }
}

// Writes one entry per call, and the calls of a list depend on each other: only the first closes
// the data element and only the last reopens it. A group of five keys takes modes 0, 1, 1, 1, 2,
// and a group of two takes 0, 2. xmlOutput is read anew in each call, so it must keep its value
// throughout the list. Unlike the constructor for a single citation, it writes no label.
References::References(std::fstream& out, const my_string& key, int mode) {
    const my_string text = get_reference(key);
    // HTML is handled first because the position in the list makes no difference there: the mode
    // is ignored, and even a value outside 0 to 2 writes its line.
    if (!xmlOutput) {
        out << "           <i>" << text << "</i>\n";
        return;
    }
    switch (mode) {
    // Leaves the document outside any data element, so a later call with mode 2 has to follow. A
    // list of one key cannot be written with this mode alone.
    case 0:
        out << "</data>\n"
            << "<Reference>" << text << "</Reference>\n";
        break;
    // Writes no data tags, as it relies on mode 0 having closed the element already. Used without
    // it, the citation would land inside the open data element.
    case 1:
        out << "<Reference>" << text << "</Reference>\n";
        break;
    // The new data element opens after the citation, which puts the caller back in the state it
    // had before the list began.
    case 2:
        out << "<Reference>" << text << "</Reference>\n"
            << "<data>\n";
        break;
    // Any other mode writes nothing in XML, so the citation is dropped without a message and the
    // data element stays as it was.
    default:
        break;
    }
}

// Searches the table from its first row to its last, which needs no sorted order, so rows can stay
// grouped by subject.
my_string References::get_reference(my_string key) {
    for (const Citation& c : CITATIONS) {
        // The whole key has to agree, not just its beginning: "Fs_test_1997" finds its row, while
        // "Fs_test" finds none.
        if (std::strcmp(c.key, key.c_str()) == 0) {
            return my_string(c.text);
        }
    }
    // Reached when no row matches, which includes an empty key, since every row has a non-empty
    // one.
    return my_string();
}

// The upper bound for a loop over the table: valid indices run from 0 to one less than this
// number.
int References::number_of_citations() {
    return NUMBER_OF_CITATIONS;
}

// The returned pointer refers to a literal in the constant table, so the caller must not free it
// and may keep it for as long as the program runs.
const char* References::citation_key(int i) {
    // The range is the caller's duty: the assertion stops a bad index in a debug build, but it
    // disappears when NDEBUG is defined.
    assert(i >= 0 && i < NUMBER_OF_CITATIONS);
    return CITATIONS[i].key;
}

// Takes the same index as citation_key, so equal values of i give the key and the text of one row.
// The pointer has the same lifetime and ownership.
const char* References::citation_text(int i) {
    assert(i >= 0 && i < NUMBER_OF_CITATIONS);
    return CITATIONS[i].text;
}
