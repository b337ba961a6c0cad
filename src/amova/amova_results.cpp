#include "amova/amova_results.h"

amova_results::amova_results() = default;

void amova_results::reset() {
    null_a.Flush();
    null_b.Flush();
    null_c.Flush();
    null_d.Flush();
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
