// The EM estimators that allow Hardy-Weinberg disequilibrium: one bi-allelic
// locus with an excess of heterozygotes, whose maximum has p from the allele
// counts, F = 1 - H_obs / (2pq) < 0 and the genotype shares as probabilities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "population/popbase.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"

namespace {

struct ExcessCase {
    double aa, ab, bb; // individuals A/A, A/a, a/a
};

double frequency_of(const TPopHaploDB& haplotypes, TAllele* allele) {
    for (int k = 0; k < haplotypes.nb_haplotypes(); ++k) {
        if ((*haplotypes[k])[0] == allele) {
            return haplotypes[k]->freq();
        }
    }
    ADD_FAILURE() << "allele not estimated";
    return -1.0;
}

} // namespace

TEST(HardyWeinbergDisequilibriumEM, EstimatesANegativeFFromAnExcessOfHeterozygotes) {
    CapturedLog log;
    for (const ExcessCase& c : {ExcessCase{2, 6, 2}, ExcessCase{1, 7, 2}}) {
        GenotypeSample s({{c.aa, "A/A"}, {c.ab, "A/a"}, {c.bb, "a/a"}});
        settings run;
        seed_stream(-7);
        const double n = c.aa + c.ab + c.bb;
        const double p = (2 * c.aa + c.ab) / (2 * n);
        const double expected_f = 1.0 - (c.ab / n) / (2 * p * (1 - p));
        const double expected_l =
            c.aa * std::log(c.aa / n) + c.ab * std::log(c.ab / n) + c.bb * std::log(c.bb / n);

        TPopHaploDB haplotypes;
        int nb_maxima = 0;
        double coefficient = 0.0;
        // The work counter is shared by every test of the program and may
        // hold a large sum by now, in which e is not added exactly: it starts
        // at 0.
        run.set_work_done(0.0);
        const double l =
            s.sample.calc_ML_hapl_freq_HWD_LD(s.sample.sample_genotypes, haplotypes, run, nb_maxima,
                                              1, coefficient, 0, 3, 5000, 1e-12);
        EXPECT_LT(expected_f, 0.0);
        EXPECT_NEAR(l, expected_l, 1e-6) << c.ab;
        EXPECT_NEAR(frequency_of(haplotypes, s.allele(0, "A")), p, 1e-6) << c.ab;
        EXPECT_NEAR(s.sample.sample_genotypes.inbreeding_coeff(), expected_f, 1e-5) << c.ab;
        EXPECT_EQ(coefficient, 0.0) << "the coefficient argument is never written back";
        EXPECT_EQ(nb_maxima, 1);
        // Each start adds e to the power of the number of loci.
        EXPECT_NEAR(run.work_done(), 3 * std::exp(1.0), 1e-9);
    }
}

TEST(HardyWeinbergDisequilibriumEM, LeavesFAtZeroWithoutHomozygousIndividuals) {
    // Heterozygotes only: F is not estimated, the fit is the plain one.
    GenotypeSample s({{4, "A/a"}});
    settings run;
    TPopHaploDB haplotypes;
    int nb_maxima = 0;
    double coefficient = 0.0;
    const double l = s.sample.calc_ML_hapl_freq_HWD_LD(s.sample.sample_genotypes, haplotypes, run,
                                                       nb_maxima, 1, coefficient, 0, 2, 500, 1e-12);
    EXPECT_EQ(s.sample.sample_genotypes.inbreeding_coeff(), 0.0);
    EXPECT_NEAR(l, 4 * std::log(0.5), 1e-9); // P(A/a) = 2 * 1/2 * 1/2
}

TEST(HardyWeinbergDisequilibriumEM, LinkageEquilibriumFormFitsAlleleProducts) {
    // Two loci, allele frequencies 1/2 everywhere: under linkage
    // equilibrium each double homozygote has probability 1/16.
    GenotypeSample s({{3, "A/A B/B"}, {3, "a/a b/b"}});
    settings run;
    TPopHaploDB haplotypes;
    int nb_maxima = 0;
    double coefficient = 0.0;
    const double l = s.sample.calc_ML_hapl_freq_HWD_LE(s.sample.sample_genotypes, haplotypes, run,
                                                       nb_maxima, 0, coefficient, 0, 1, 500, 1e-12);
    EXPECT_NEAR(l, 6 * std::log(1.0 / 16.0), 1e-9);
}
