/*
 * Clears and fills the record of one variance analysis, and sums permuted values across records. A
 * store overwrites the single values but appends to the per-population lists, so a record used
 * again needs reset() before set_amova_results(), or the old entries stay in front of the new
 * ones. The store leaves the permuted counts alone; only reset() zeroes them here.
 */
#include "amova/amova_results.h"

#include <new>

bool PermutedSums::add(int which, int r, double v) {
    std::vector<double>& list = sums[static_cast<std::size_t>(which)];
    const auto at = static_cast<std::size_t>(r);
    try {
        // Slots skipped by the growth start at 0.0, so permutations may arrive in any order: with
        // 2 values held, r = 4 grows the list to 5 and leaves slots 2 and 3 at zero.
        if (list.size() <= at) {
            list.resize(at + 1, 0.0);
        }
    } catch (const std::bad_alloc&) {
        // A failed resize leaves the list as it was, so the sums already gathered still hold.
        return false;
    }
    list[at] += v;
    return true;
}

amova_results::amova_results() = default;

void amova_results::reset() {
    permuted.fill(0);
    pop_fst_vals.Flush();
    pop_fis_vals.Flush();
    pop_vals3.Flush();
    df1 = df2 = df3 = df4 = df_total = 0;
    ssd1 = ssd2 = ssd3 = ssd4 = ssd_total = 0.0;
    sigma_a = sigma_b = sigma_c = sigma_d = sigma_total = 0.0;
    fst = fsc = fct = fit = fis = 0.0;
    for (double& p : p_value) {
        p = 0.0;
    }
    amova_type = 0; // the locus stays
}

namespace {

void append_values(MY_TArrayAsVector<double>& list, const double* values, int count) {
    if (values == nullptr) {
        return;
    }
    // A count of zero or less adds nothing.
    for (int i = 0; i < count; ++i) {
        list.Add(values[i]);
    }
}

} // namespace

void amova_results::set_amova_results(int df1_, double ssd1_, double sigma_a_, int df2_,
                                      double ssd2_, double sigma_b_, int df3_, double ssd3_,
                                      double sigma_c_, int df4_, double ssd4_, double sigma_d_,
                                      int df_total_, double ssd_total_, double sigma_total_,
                                      double fst_, double fsc_, double fct_, double fit_,
                                      double fis_, double p1, double p2, double p3, double p4,
                                      double p5, const double* pop_fst, const double* pop_fis,
                                      const double* pop_vals, int count) {
    df1 = df1_;
    ssd1 = ssd1_;
    sigma_a = sigma_a_;
    df2 = df2_;
    ssd2 = ssd2_;
    sigma_b = sigma_b_;
    df3 = df3_;
    ssd3 = ssd3_;
    sigma_c = sigma_c_;
    df4 = df4_;
    ssd4 = ssd4_;
    sigma_d = sigma_d_;
    df_total = df_total_;
    ssd_total = ssd_total_;
    sigma_total = sigma_total_;
    fst = fst_;
    fsc = fsc_;
    fct = fct_;
    fit = fit_;
    fis = fis_;
    p_value[0] = p1;
    p_value[1] = p2;
    p_value[2] = p3;
    p_value[3] = p4;
    p_value[4] = p5;
    append_values(pop_fst_vals, pop_fst, count);
    append_values(pop_fis_vals, pop_fis, count);
    append_values(pop_vals3, pop_vals, count);
    amova_type = 0;
}
