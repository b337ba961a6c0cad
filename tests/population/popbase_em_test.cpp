// EM haplotype frequencies of a sample: the plain estimator against maximum
// likelihoods found without the EM, the multi-start EM of the sample,
// bootstrap standard deviations against the binomial ones, the report blocks
// of locus subsets and their order, and the sample's allele frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "population/popbase.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/genotype_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/two_locus_likelihood.h"

namespace {

// The estimator as the tests of the sample call it: no inbreeding, reference
// or compaction.
double plain_estimate(Population& sample, TPhenDB& list, TPopHaploDB& haplotypes, settings& run,
                      int& nb_maxima, int starts, int iterations, double epsilon) {
    // Held in a named variable, while the two null pointers and the zeros in the call below switch
    // off the other options. The last three arguments are the number of starts, the iteration
    // limit of a start and the stopping tolerance.
    double no_inbreeding = 0.0;
    return sample.calc_ML_hapl_freq_hill95_LD(list, haplotypes, run, nb_maxima, 0, no_inbreeding,
                                              nullptr, nullptr, 0, starts, iterations, epsilon);
}

// Haplotype frequencies by allele names ("Ab").
std::map<std::string, double> by_name(const TPopHaploDB& haplotypes) {
    std::map<std::string, double> f;
    for (int k = 0; k < haplotypes.nb_haplotypes(); ++k) {
        std::string name;
        // Allele names are joined in locus order without a separator, so a key such as "Ab" is
        // unambiguous as long as the names are single letters, as in these tests. Two haplotypes
        // with the same key would overwrite each other in the map.
        for (int l = 0; l < haplotypes[k]->nb_loci(); ++l) {
            name += (*haplotypes[k])[l]->name().c_str();
        }
        f[name] = haplotypes[k]->freq();
    }
    return f;
}

// Ten individuals, each as two alleles of the first locus and two of the second, 0 for the capital
// letter. The first two are A/a B/b, which may be AB/ab or Ab/aB; the other eight have one
// possible phase and fix 16 of the 20 gene copies (AB 6, Ab 4, aB 2, ab 4). The likelihood
// therefore hinges on how the two double heterozygotes are shared between the phases.
const std::vector<TwoLocusIndividual> kPhaseUnknown = {
    {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 0},
    {0, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 0, 1, 1}};

std::vector<GenotypeRow> rows_of(const std::vector<TwoLocusIndividual>& sample) {
    std::vector<GenotypeRow> rows;
    const std::string a[2] = {"A", "a"};
    const std::string b[2] = {"B", "b"};
    for (const TwoLocusIndividual& i : sample) {
        // One row of count 1 per individual, repeats included: {0, 1, 0, 0} becomes "A/a B/B".
        rows.push_back({1.0, a[i.a0] + "/" + a[i.a1] + " " + b[i.b0] + "/" + b[i.b1]});
    }
    return rows;
}

} // namespace

// Compares the EM with a maximum found by other means on the same individuals. Near a maximum the
// log-likelihood is flat, so an error d in a frequency changes it by the order of d²; this is why
// the likelihood is held to 1e-8 but the frequencies to 1e-5.
TEST(PlainEstimator, ReachesTheMaximumLikelihoodOfUnknownPhases) {
    GenotypeSample s(rows_of(kPhaseUnknown));
    TPhenDB list(s.sample.sample_genotypes);
    TPopHaploDB haplotypes;
    settings run;
    // The work counter is set to zero first because the last check reads its total: 5 starts of
    // 100 units make 500.
    run.set_work_done(0.0);
    seed_stream(-12);
    int nb_maxima = 0;
    const double ln_l = plain_estimate(s.sample, list, haplotypes, run, nb_maxima, 5, 10000, 1e-12);
    const TwoLocusLikelihood independent(kPhaseUnknown);
    EXPECT_NEAR(ln_l, independent.max_ln_likelihood(), 1e-8);
    double p[2][2];
    // p is indexed by the allele codes of the two loci, so p[0][1] belongs to "Ab". The lookups
    // with at() throw if the EM left out one of the four haplotypes.
    independent.frequencies(independent.best_share(), p);
    const std::map<std::string, double> f = by_name(haplotypes);
    EXPECT_NEAR(f.at("AB"), p[0][0], 1e-5);
    EXPECT_NEAR(f.at("Ab"), p[0][1], 1e-5);
    EXPECT_NEAR(f.at("aB"), p[1][0], 1e-5);
    EXPECT_NEAR(f.at("ab"), p[1][1], 1e-5);
    // All five random starts must end at the same maximum; a start stuck at another likelihood
    // would raise this count.
    EXPECT_EQ(nb_maxima, 1);
    EXPECT_EQ(run.work_done(), 500.0) << "100 units of work per start";
}

// With a single possible haplotype its frequency is 1 and the log-likelihood is 3 ln(1 · 1) = 0,
// whatever the random start. The checks can thus be exact and no seed is set.
TEST(PlainEstimator, OneHomozygousPhenotype) {
    GenotypeSample s({{3, "A/A B/B C/C"}});
    TPhenDB list(s.sample.sample_genotypes);
    TPopHaploDB haplotypes;
    settings run;
    int nb_maxima = 0;
    EXPECT_EQ(plain_estimate(s.sample, list, haplotypes, run, nb_maxima, 4, 100, 1e-7), 0.0);
    // An assertion that ends the test, since the next line indexes the first haplotype.
    ASSERT_EQ(haplotypes.nb_haplotypes(), 1);
    EXPECT_EQ(haplotypes[0]->freq(), 1.0);
    EXPECT_EQ(nb_maxima, 1);
}

TEST(PlainEstimator, StopFlagEndsTheEstimation) {
    GenotypeSample s(rows_of(kPhaseUnknown));
    TPhenDB list(s.sample.sample_genotypes);
    TPopHaploDB haplotypes;
    settings run;
    // The flag is raised before the call, so the estimator meets it before any start has produced
    // a result. The value -1000 then marks a stopped run and must not be read as a log-likelihood.
    run.set_stop(1);
    int nb_maxima = 0;
    EXPECT_EQ(plain_estimate(s.sample, list, haplotypes, run, nb_maxima, 4, 100, 1e-7), -1000.0);
    EXPECT_EQ(haplotypes.nb_haplotypes(), 0) << "nothing was built";
}

TEST(SampleEM, EstimatesFrequenciesThatSumToOne) {
    GenotypeSample s(rows_of(kPhaseUnknown));
    TPhenDB list(s.sample.sample_genotypes);
    TPopHaploDB haplotypes;
    settings run;
    // This entry point takes its stopping tolerance from the settings; the 0.5 passed below has no
    // effect.
    run.EpsilonValue = 1e-12;
    run.set_work_done(0.0);
    seed_stream(-13);
    int nb_maxima = 0;
    const double ln_l = s.sample.calc_ML_hapl_freq(list, haplotypes, run, nb_maxima, 0, 5, 10000,
                                                   0.5 /* not used */);
    // The same data and the same independent maximum as for the plain estimator, so both entry
    // points are held to one reference.
    EXPECT_NEAR(ln_l, TwoLocusLikelihood(kPhaseUnknown).max_ln_likelihood(), 1e-8);
    double sum = 0.0;
    for (int k = 0; k < haplotypes.nb_haplotypes(); ++k) {
        sum += haplotypes[k]->freq();
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(nb_maxima, 1);
    // e to the power of the number of loci per start.
    EXPECT_NEAR(run.work_done(), 5.0 * std::exp(2.0), 1e-9);
}

// The 9 individuals carry 12 copies of A and 6 of B. Frequencies 2/3 and 1/3 predict 4, 4 and 1
// genotypes, exactly the counts given, which leaves nothing for the recessive allele to explain.
TEST(SampleEM, StartPastTwoHundredIterationsEndsWhenItsOwnLikelihoodIsBelowTheBest) {
    // A recessive allele that the data, exactly in Hardy-Weinberg proportions,
    // do not call for: its frequency creeps towards 0, so no start converges.
    GenotypeSample s({{4, "A/A"}, {4, "A/B"}, {1, "B/B"}}, false, true);
    s.sample.set_recessive_loci(1);
    // Each call builds its own list, haplotypes and settings and restarts the stream from the same
    // seed. Two calls therefore draw the same starts and differ in the iteration limit alone.
    const auto run_em = [&](int iterations, double& last) {
        TPhenDB list(s.sample.sample_genotypes);
        TPopHaploDB haplotypes;
        settings run;
        run.EpsilonValue = 0.0; // never reached
        seed_stream(-3);
        int nb_maxima = 0;
        const double best =
            s.sample.calc_ML_hapl_freq(list, haplotypes, run, nb_maxima, 0, 2, iterations, 0.0);
        // After the call the phenotype list still holds the likelihood of the last start, here the
        // second, while the return value is the best over both.
        last = list.ln_likelihood();
        return best;
    };
    double last_1000 = 0.0;
    double last_201 = 0.0;
    const double best = run_em(1000, last_1000);
    (void)run_em(201, last_201);
    // The first start runs its 1000 iterations; the second, below the best
    // after 200, ends at its 201st.
    EXPECT_LT(last_1000, best - 1e-7);
    // With a limit of 201 the second start cannot go further than that. Exact equality shows that
    // it stopped at the same iteration when 1000 were allowed.
    EXPECT_EQ(last_1000, last_201);
}

TEST(BootstrapDeviations, OfAlleleFrequenciesAreBinomial) {
    // One locus: the estimates are the allele counts, and a replicate of n
    // individuals draws 2n copies, so sd = √(p (1 - p) / 2n).
    GenotypeSample s({{13, "A/A"}, {12, "A/B"}, {5, "B/C"}, {8, "C/A"}, {7, "B/B"}, {5, "C/C"}});
    // The 50 individuals hold 100 copies: A 26 + 12 + 8 = 46, B 12 + 5 + 14 = 31, C 5 + 8 + 10 =
    // 23.
    const std::map<std::string, double> expected_p = {{"A", 0.46}, {"B", 0.31}, {"C", 0.23}};
    TPhenDB list(s.sample.sample_genotypes);
    TPopHaploDB estimates;
    settings run;
    // At one locus there is no phase to resolve, so one start is enough for each replicate.
    run.NumInitCondBootstrapEM = 1;
    seed_stream(-21);
    int nb_maxima = 0;
    (void)plain_estimate(s.sample, list, estimates, run, nb_maxima, 2, 100, 1e-7);
    const std::map<std::string, double> f = by_name(estimates);
    // The estimates are checked first because the binomial deviations below are computed from
    // them.
    for (const auto& [name, p] : expected_p) {
        EXPECT_NEAR(f.at(name), p, 1e-9) << name;
    }
    s.sample.calc_sd_hapl_freq(list, estimates, run, 99, 600, 100, 1e-7);
    for (int k = 0; k < estimates.nb_haplotypes(); ++k) {
        const double p = estimates[k]->freq();
        const double binomial = std::sqrt(p * (1.0 - p) / 100.0);
        // A deviation measured over 600 replicates is itself uncertain by about 1/√1200, or 3 %,
        // so 12 % leaves about four such errors. For A the binomial value is √(0.46 · 0.54 / 100),
        // about 0.050.
        EXPECT_NEAR(estimates[k]->sd(), binomial, 0.12 * binomial) << k;
    }
}

TEST(BootstrapDeviations, NeedTwoReplicates) {
    GenotypeSample s({{3, "A/A"}, {2, "A/B"}, {1, "B/B"}});
    TPhenDB list(s.sample.sample_genotypes);
    TPopHaploDB estimates;
    settings run;
    run.NumInitCondBootstrapEM = 1;
    int nb_maxima = 0;
    (void)plain_estimate(s.sample, list, estimates, run, nb_maxima, 2, 100, 1e-7);
    // A single replicate has no spread to measure: the deviations must read exactly 0, not an
    // undefined number.
    s.sample.calc_sd_hapl_freq(list, estimates, run, 1, 1, 100, 1e-7);
    for (int k = 0; k < estimates.nb_haplotypes(); ++k) {
        EXPECT_EQ(estimates[k]->sd(), 0.0);
    }
}

namespace {

std::string subset_block(GenotypeSample& s, settings& run, const std::vector<int>& loci,
                         int replicates) {
    std::ostringstream out;
    // The selector starts with the number of loci, followed by their zero-based indices: {0, 1}
    // becomes {2, 0, 1}.
    std::vector<int> selector = {static_cast<int>(loci.size())};
    selector.insert(selector.end(), loci.begin(), loci.end());
    s.sample.calc_subset_hapl_freq(out, selector.data(), s.sample.sample_genotypes, run, 3,
                                   replicates, 100, 1e-7);
    return out.str();
}

} // namespace

TEST(SubsetFrequencies, ReportBlocksOfALocusAndOfAPair) {
    GenotypeSample s({{2, "A/a B/b"}, {3, "A/A B/B"}, {5, "a/a b/B"}});
    settings run;
    run.NumInitCondBootstrapEM = 1;
    // Index 1 is printed as locus 2, since the report counts loci from 1. Zero replicates give the
    // line that says no bootstrap was done.
    const std::string one = subset_block(s, run, {1}, 0);
    const std::string one_head = "Allele frequencies for the locus 2\n"
                                 "--------------------------------\n"
                                 "\nNo. of gene copies in sample                : 20\n"
                                 "No. of random initial conditions for EM     : 3\n"
                                 "No bootstrap confidence interval estimation\n"
                                 "No. of different maximum likelihoods found  : 1\n"
                                 "Epsilon value for stopping iterations       : 1.000000e-07\n"
                                 "Logarithm of the sample maximum-likelihood  : ";
    // Only the opening is compared, up to the label of the log-likelihood, whose value is not
    // fixed here.
    EXPECT_EQ(one.substr(0, one_head.size()), one_head);
    EXPECT_NE(one.find("Maximum-likelihood haplotype frequencies :"), std::string::npos);
    EXPECT_EQ(one.substr(one.size() - 2), "\n\n");

    const std::string pair = subset_block(s, run, {0, 1}, 10);
    const std::string pair_head = "Allele frequencies for the pair of loci( 1 , 2 )\n"
                                  "---------------------------------------\n"
                                  "\nNo. of gene copies in sample                : 20\n"
                                  "No. of random initial conditions for EM     : 3\n"
                                  "No. of bootstrap replicates                 : 10\n";
    EXPECT_EQ(pair.substr(0, pair_head.size()), pair_head);
    // The log-likelihood in fixed notation.
    const std::string label = "Logarithm of the sample maximum-likelihood  : ";
    const size_t at = pair.find(label);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + label.size();
    // Cuts out the text between the label and the end of its line. An exponent would bring in an
    // "e"; the text "not computed" would fail both checks as well.
    const std::string value = pair.substr(from, pair.find('\n', from) - from);
    EXPECT_EQ(value.find('e'), std::string::npos) << value;
    EXPECT_NE(value.find('.'), std::string::npos) << value;
}

// A subset whose estimate finds nothing (here: no iteration) prints no
// log-likelihood and no table, and draws no bootstrap replicate from the
// frequencies it does not have: the estimator's WARNING is the one report.
TEST(SubsetFrequencies, WithoutEstimateNothingIsPrintedOrResampled) {
    GenotypeSample s({{2, "A/a B/b"}, {3, "A/A B/B"}, {5, "a/a b/B"}});
    settings run;
    run.NumInitCondBootstrapEM = 1;
    CapturedLog log;
    std::ostringstream out;
    const int pair[3] = {2, 0, 1};
    // 100 replicates are asked for but 0 iterations allowed. The block must still say that no
    // bootstrap was done, with 0 maxima found.
    s.sample.calc_subset_hapl_freq(out, pair, s.sample.sample_genotypes, run, 3, 100, 0, 1e-7);
    const std::string block = out.str();
    EXPECT_EQ(compare_reports(log, {{"WARNING", "Population::calc_ML_hapl_freq_hill95_LD()", 105,
                                     "no estimate of the haplotype frequencies was found: every "
                                     "start left a phenotype of probability 0"}}),
              "");
    const std::string tail = "No bootstrap confidence interval estimation\n"
                             "No. of different maximum likelihoods found  : 0\n"
                             "Epsilon value for stopping iterations       : 1.000000e-07\n"
                             "Logarithm of the sample maximum-likelihood  : not computed\n"
                             "No estimate of the haplotype frequencies was found\n\n\n";
    // Guards the subtraction below, which would wrap around for a block shorter than the expected
    // tail.
    ASSERT_GE(block.size(), tail.size()) << block;
    EXPECT_EQ(block.substr(block.size() - tail.size()), tail) << block;
}

TEST(SubsetFrequencies, AllPairsInLocusOrderAndAllLoci) {
    GenotypeSample s({{2, "A/a B/b C/c"}, {3, "A/A B/B c/c"}, {1, "a/a b/B C/C"}});
    settings run;
    std::ostringstream pairs;
    s.sample.calc_all_pairs(pairs, s.sample.sample_genotypes, run, 2, 0, 100, 1e-7);
    std::vector<std::string> heads;
    std::istringstream lines(pairs.str());
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("Allele frequencies for ", 0) == 0) {
            heads.push_back(line);
        }
    }
    EXPECT_EQ(heads, (std::vector<std::string>{
                         "Allele frequencies for the pair of loci( 1 , 2 )",
                         "Allele frequencies for the pair of loci( 1 , 3 )",
                         "Allele frequencies for the pair of loci( 2 , 3 )",
                     }));

    std::ostringstream sites;
    s.sample.calc_all_sites(sites, s.sample.sample_genotypes, run, 2, 0, 100, 1e-7);
    // The third locus is the last one printed; a loop running one too far would show a locus 4.
    EXPECT_NE(sites.str().find("the locus 3\n"), std::string::npos);
    EXPECT_EQ(sites.str().find("the locus 4"), std::string::npos);

    // One locus forms no pair, so not even a heading may be written.
    GenotypeSample one({{2, "A/a"}});
    std::ostringstream none;
    one.sample.calc_all_pairs(none, one.sample.sample_genotypes, run, 2, 0, 100, 1e-7);
    EXPECT_EQ(none.str(), "");
}

TEST(SampleAlleleFrequencies, FromPhenotypesAndFromHaplotypeEntries) {
    GenotypeSample s({{3, "A/B X/X"}, {1, "B/B X/Y"}});
    (void)s.alleles.InsertAllPos(0, my_string("C"), 0.75); // not in the sample
    // The 4 individuals give 8 copies per locus: A 3, B 3 + 2 = 5, X 6 + 1 = 7, Y 1. C has no copy
    // in the sample and keeps the 0.75 it was inserted with.
    s.sample.update_allele_freq();
    EXPECT_DOUBLE_EQ(s.allele(0, "A")->freq(), 3.0 / 8.0);
    EXPECT_DOUBLE_EQ(s.allele(0, "B")->freq(), 5.0 / 8.0);
    EXPECT_EQ(s.allele(0, "C")->freq(), 0.75);
    EXPECT_DOUBLE_EQ(s.allele(1, "X")->freq(), 7.0 / 8.0);
    EXPECT_DOUBLE_EQ(s.allele(1, "Y")->freq(), 1.0 / 8.0);

    // Known phase: the haplotype entries count.
    Haplo_DB list;
    auto* ax = new HaploDef(my_string("h1"));
    ax->add_allele(s.allele(0, "A"));
    ax->add_allele(s.allele(1, "X"));
    auto* by = new HaploDef(my_string("h2"));
    by->add_allele(s.allele(0, "B"));
    by->add_allele(s.allele(1, "Y"));
    list.add(ax);
    list.add(by);
    Population gametes;
    // The second population shares the allele list of the first, so its update overwrites the
    // frequencies checked above: A goes from 3/8 to 1/4.
    gametes.sample_alleles = &s.alleles;
    // Entries of counts 1 and 3 make 4 gene copies: A and X get 1/4, B and Y 3/4.
    gametes.haplo_entries.Add(new PHaploDef(1, ax));
    gametes.haplo_entries.Add(new PHaploDef(3, by));
    gametes.update_allele_freq();
    EXPECT_DOUBLE_EQ(s.allele(0, "A")->freq(), 0.25);
    EXPECT_DOUBLE_EQ(s.allele(1, "Y")->freq(), 0.75);
}

TEST(SampleAlleleFrequencies, NoCountsIsReportedAtTheFirstLocus) {
    CapturedLog log;
    GenotypeSample s({{0, "A/B X/Y"}});
    // A known value set beforehand shows that the update leaves the frequency alone when there are
    // no copies to divide by. There are two loci but a single report is expected.
    s.allele(0, "A")->set_freq(0.5);
    s.sample.update_allele_freq();
    EXPECT_EQ(s.allele(0, "A")->freq(), 0.5);
    EXPECT_EQ(compare_reports(log, {{"ERROR", "Population::update_allele_freq()", 158}}), "");
}
