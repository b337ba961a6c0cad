// amova_results: the record of one analysis of molecular variance that
// outlives the Amova object: the design's result code, the degrees of
// freedom, sums of squares and variance components of its rows, the fixation
// indices with their P-values, how many permuted values each tested
// component had and the population-specific values. Its owner creates it (the
// project holds one for the global AMOVA, the locus-by-locus driver one per
// locus); the Amova constructor resets and fills it. It owns its lists only.
//
// PermutedSums: the permuted values of the tested components, summed
// permutation by permutation over the records linked to it (the locus-by-
// locus driver links the record of every locus to the one of its table, whose
// average over loci is tested with them): one double per permutation and
// tested component, whatever the number of records. A record linked to none
// keeps no permuted value.
#pragma once

#include <array>
#include <vector>

#include "foundation/containers.h"

struct PermutedSums {
    // Per component (0 Va, 1 Vb, 2 Vc, 3 Vd), the sums by permutation number.
    std::array<std::vector<double>, 4> sums;
    // Adds v to the sum of permutation r of component `which`, the list
    // grown to r + 1 values when shorter. False when it cannot grow (nothing
    // added).
    [[nodiscard]] bool add(int which, int r, double v);
};

// What a record holds, and the tables print as "N.A.", in place of the
// population-specific FST of a population of one gene copy
// (Population::one_gene_copy): it has no mean within it to compare. Not the
// -9.99999 of a population without an FIS, which the table of the whole
// data prints as a number.
inline constexpr double kNoPopulationFst = -99.99999;

class amova_results {
  public:
    // Every count, sum, component, index and P-value 0, result code 0 and
    // locus 0, the lists empty.
    amova_results();
    ~amova_results() = default;

    // Back to the values of a fresh record, the locus and the link to the
    // permuted sums excepted: every value 0, the lists emptied, result code 0
    // (which the locus-by-locus tables print as "Invalid AMOVA case").
    void reset();

    // Stores the 25 values in the fields of the same names (p1 to p5 into
    // p_value[0] to p_value[4]), appends the first `count` values of each
    // array that is not null to pop_fst_vals, pop_fis_vals or pop_vals3 (the
    // arrays hold at least `count` values), and sets the result code to 0
    // (the Amova constructor stores the design's code afterwards).
    void set_amova_results(int df1_, double ssd1_, double sigma_a_, int df2_, double ssd2_,
                           double sigma_b_, int df3_, double ssd3_, double sigma_c_, int df4_,
                           double ssd4_, double sigma_d_, int df_total_, double ssd_total_,
                           double sigma_total_, double fst_, double fsc_, double fct_, double fit_,
                           double fis_, double p1, double p2, double p3, double p4, double p5,
                           const double* pop_fst, const double* pop_fis, const double* pop_vals,
                           int count);

    int locus = 0;      // the locus of a locus-by-locus AMOVA (from 0)
    int amova_type = 0; // result code of the design that ran; 0: none
    // Row k's d.f. and component; the sums of squares by level: ssd1 among
    // groups, ssd2 among populations, ssd3 within populations (or among
    // individuals within populations), ssd4 within individuals.
    int df1 = 0;
    double ssd1 = 0.0;
    double sigma_a = 0.0;
    int df2 = 0;
    double ssd2 = 0.0;
    double sigma_b = 0.0;
    int df3 = 0;
    double ssd3 = 0.0;
    double sigma_c = 0.0;
    int df4 = 0;
    double ssd4 = 0.0;
    double sigma_d = 0.0;
    int df_total = 0;
    double ssd_total = 0.0;
    double sigma_total = 0.0;
    double fst = 0.0;
    double fsc = 0.0;
    double fct = 0.0;
    double fit = 0.0;
    double fis = 0.0;
    // One slot per fixation index, in the order FST, FSC, FCT, FIT, FIS.
    double p_value[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    // How many permuted values of Va, Vb, Vc and Vd the tests made (0: the
    // component was not tested).
    std::array<int, 4> permuted{};
    // Not owned: where the permuted values are summed with those of other
    // records, or null (they are then counted only).
    PermutedSums* permuted_sums = nullptr;
    MY_TArrayAsVector<double> pop_fst_vals{0, 10}; // one per population, or kNoPopulationFst
    MY_TArrayAsVector<double> pop_fis_vals;        // one per population
    MY_TArrayAsVector<double> pop_vals3;           // no design fills it
};
