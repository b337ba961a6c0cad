// References: writes the literature of an analysis into the result document.
// An analysis names each citation by a key; the key is looked up in one fixed
// table (key -> short citation text) and the text is written as XML or HTML
// according to xmlOutput. The object holds nothing; it is not a bibliography.
#pragma once

#include <fstream>

#include "foundation/cstring.h"

// Citation keys by analysis family, in the order in which a section lists
// them (a single key is written with the two-argument constructor, a group
// with the three-argument one and the list positions 0, 1 ... 1, 2).
//
// Standard diversity indices
//   all data types except microsatellites: gene_diversity_1987
//   microsatellites (group of two):        gene_diversity_1987, M_ratio_2001
// Molecular diversity and theta estimators (group of five)
//   nucleotide_diversity_1987, pairwise_diff_theta_pi_1983, theta_hom_1979,
//   theta_S_1975, neutral_allele_sampling_1972 (theta(k))
//   microsatellite theta under stepwise mutation: stepwise_mutation_1973
// Mismatch distribution and expansion fits (group of five)
//   DNA and RFLP:    mismatch_growth_1991, mismatch_sudden_expansion_1992,
//                    mismatch_moments_1995, mismatch_fit_bootstrap_1999,
//                    spatial_expansion_2003
//   other data:      mismatch_growth_1991, mismatch_sudden_expansion_1992,
//                    mismatch_moments_1995, raggedness_index_1994,
//                    mismatch_fit_bootstrap_1999
//   further:         spatial_expansion_islands_2004, bootstrap_1979,
//                    bootstrap_CI_1987
// Haplotype frequencies and gametic phase (group of five)
//   EM_algorithm_1977, EM_haplotype_freq_1995, EM_multilocus_1995,
//   phase_reconstruction_2001, Zephon_phase_2003
//   conventional EM section (single): EM_haplotype_freq_1995
//   Zephon Gibbs phase results (single): Zephon_phase_2003
//   two-locus EM: EM_two_locus_1974
// Linkage disequilibrium (group of three)
//   LD_exact_test_1994, LD_LRT_unknown_phase_1996, LD_D_prime_1964
//   r-square measure: LD_r2_1968
// Hardy-Weinberg equilibrium (group of two)
//   HW_exact_test_1992, HW_expected_counts_1949
// Neutrality tests
//   D test (group of two):        D_test_1989, coalescent_simulation_1990
//   Fs test (single):             Fs_test_1997
//   homozygosity and exact tests (group of five): neutral_allele_sampling_1972,
//     homozygosity_neutrality_1977, homozygosity_test_1978,
//     exact_neutrality_test_1994, exact_neutrality_correction_1996
//   amalgamation test (single):   amalgamation_test_1990
//   coalescent process:           coalescent_1982
// Distances between haplotypes (group of seven, in the order of the distance
// method codes 0 to 6)
//   pairwise_difference_1987, JC_distance_1969, K2P_distance_1980,
//   proportion_difference_1987, unequal_base_freq_distance_1984,
//   T92_distance_1992, TN93_distance_1993
//   gamma correction: gamma_distance_1990
//   microsatellites: different_alleles_FST_1984, squared_size_RST_1995,
//     allele_size_distance_1996, delta_mu_squared_1995
// Minimum spanning tree and network
//   tree (single): min_spanning_tree_1957; network: min_spanning_network_1994
// AMOVA (group of three, every hierarchical case)
//   AMOVA_1992, FST_variance_components_1984, genetic_data_analysis_1996
//   population-specific indices: pop_specific_FST_2002
// Pairwise population distances
//   divergence times with unequal sizes (single): divergence_unequal_sizes_2000
//   coancestry coefficients (single):             coancestry_distance_1983
//   linearised FST (single):                      linearised_FST_1995
//   pairwise differences between samples:         nucleotide_divergence_1979
//   number of migrants:                           gene_flow_Nm_1992
// Exact test of sample differentiation (group of two)
//   pop_differentiation_exact_1995, genotypic_differentiation_1996
// Genotype assignment test (group of two)
//   assignment_test_1995, assignment_dispersal_1998
//   likelihood assignment:                 assignment_likelihood_1997
// Mantel tests
//   simple (single): matrix_permutation_test_1967
//   partial:         partial_matrix_test_1986
//   isolation by distance: isolation_by_distance_1997
// Scan for loci under selection (group of two)
//   island model:              FST_outlier_scan_1996, hierarchical_island_scan_2009
//   (the first is the method, the second its hierarchical island version)

class References {
  public:
    // Writes one citation on its own.
    References(std::fstream& out, const my_string& key);
    // Writes one entry of a list of citations: mode 0 first, 1 between,
    // 2 last. In XML the list closes the open data element before its first
    // entry and opens a new one after its last; other modes write nothing
    // there. In HTML every entry is an indented italic line.
    References(std::fstream& out, const my_string& key, int mode);
    ~References() {}

    // The citation text of a key as a new string; empty for an unknown key.
    // Keys are compared exactly, case included.
    static my_string get_reference(my_string key);

    // The citation table, for whoever needs to look at all of it.
    static int number_of_citations();
    // The key and the text of entry i (0 <= i < number_of_citations()).
    static const char* citation_key(int i);
    static const char* citation_text(int i);
};
