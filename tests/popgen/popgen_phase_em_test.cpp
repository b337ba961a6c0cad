// The EM phase driver of a sample of unphased genotypes: the zipper and
// one-pass blocks (fresh stream and a stream with the fixed flag already set),
// the choice of the parts, windows and orders, the standard-deviation line,
// the inbreeding coefficient shared by the estimates of one call, and the
// settings that do not fit (window size, negative number of orders, no start).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "support/captured_log.h"
#include "support/popgen_samples.h"
#include "support/random_stream.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

constexpr const char* kPlace = "PopGenetics::comp_gam_phase_EM()";
constexpr int kInvalidValue = 55;    // invalid value assigned to keyword
constexpr int kNumericalError = 105; // numerical error

using Alleles = std::vector<const char*>;

// A sample of unphased genotypes with its run settings and result document.
struct PhaseCase {
    SampleFixtureOf<PopGenetics> f{STANDARD, ' '};
    settings run;
    TempDir dir;
    std::fstream doc;
    char silent_before = silentVarnex;

    PhaseCase() {
        silentVarnex = 1;
        f.sample.sample_profile.GenotypicData = 1;
        f.sample.sample_profile.GameticPhase = 0;
        doc.open(dir.file("result.htm"), std::ios::out | std::ios::trunc);
        run.set_ofs(&doc);
        run.TaskNumber = TASK_HAPLOTYPE_FREQUENCIES;
        run.ComputeAllHaplotypesEM = 1;
        run.ComputeAllAllelesEM = 0;
        run.InitialConditionsEM = 5;
        run.MaximumNumOfIterationsEM = 1000;
        run.EpsilonValue = 1e-7;
        run.FrequencyThreshold = 1e-5;
        run.NumBootstrapReplicatesEM = 0;
        run.NumInitCondBootstrapEM = 2;
        run.ComputeAllSubHaplotypesEM = 0;
        run.EMEstimateInbreedingCoeff = 0;
        run.EMInbreedingFixedVal = 0.0;
        run.EMUseZipper = 0;
        run.EMWinSize = 1;
        run.EMNumZipRandOrders = 0;
        seed_stream(-2718);
    }
    PhaseCase(const PhaseCase&) = delete;
    PhaseCase& operator=(const PhaseCase&) = delete;
    ~PhaseCase() { silentVarnex = silent_before; }

    // Ten gene copies at two bi-allelic loci with no double heterozygote:
    // each individual has one phase resolution, so the haplotype counts
    // (AB 6, aB 1, ab 2, Ab 1) are the estimates, and
    // lnL = 2 ln 0.36 + ln 0.12 + ln 0.04 + ln 0.12 = -9.5027053923...
    void two_loci(const Alleles& third = {}) {
        auto with = [&](Alleles a) {
            a.insert(a.end(), third.begin(), third.end());
            return a;
        };
        f.add_individual(with({"A", "B"}), with({"A", "B"}), 2);
        f.add_individual(with({"A", "B"}), with({"a", "B"}));
        f.add_individual(with({"a", "b"}), with({"a", "b"}));
        f.add_individual(with({"A", "B"}), with({"A", "b"}));
    }

    int drive() { return f.sample.comp_gam_phase_EM(run); }
    std::string text() {
        doc.flush();
        return read_file(dir.file("result.htm"));
    }
};

// The number after the label on the first line that begins with it.
double value_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    EXPECT_NE(at, std::string::npos) << label;
    return at == std::string::npos ? NAN : std::stod(text.substr(at + label.size()));
}

const char* const kOnePassHead = "\n-------------------------------------\n"
                                 "Conventional EM algorithm  (one pass)\n"
                                 "-------------------------------------\n";
const char* const kZipperHead = "\n----------------------------------\n"
                                "Zipper version of the EM algorithm\n"
                                "----------------------------------\n";
const char* const kHaplotypeTable = "Maximum-likelihood haplotype frequencies :";
// The column titles of that table, with and without the s.d. column.
const char* const kSdHeader = "    #   Haplotype     Freq.      s.d.\n";
const char* const kNoSdHeader = "    #   Haplotype     Freq.\n";
const char* const kInbreeding = "Inbreeding coefficient                      : ";
const char* const kNoEstimate = "No estimate of the haplotype frequencies was found\n";
const char* const kNoEmRun = "Not computed: the EM has no start or no iteration\n";

} // namespace

// The header blocks, golden, on a fresh stream and on one whose fixed flag an
// earlier section left set: the flags stay, so the gene copies then print
// fixed, and the epsilon and lnL in general notation (fixed and scientific).
TEST(PhaseEm, HeaderBlocksOnAFreshStreamAndWithTheFixedFlagSet) {
    const std::string zipper_lines = "\nWindow size for zipper EM                   : 1\n"
                                     "Number or loci order                        : 1\n"
                                     "Loci within window                          : 1 2 \n"
                                     "LogLhood  : -9.502705392\n";
    const std::string one_pass_lines = "LogLHood  : -9.502705392\n\n";
    for (const bool zipper : {false, true}) {
        for (const bool fixed : {false, true}) {
            PhaseCase c;
            c.two_loci();
            c.run.EMUseZipper = zipper ? 1 : 0;
            if (fixed) {
                c.doc << std::fixed;
            }
            EXPECT_EQ(c.drive(), 1);
            const std::string head =
                std::string(zipper ? kZipperHead : kOnePassHead) +
                "No. of gene copies in sample                : " + (fixed ? "10.000000" : "10") +
                "\nNo. of random initial conditions for EM     : 5\n"
                "No. of different maximum likelihoods found  : 1\n"
                "Epsilon value for stopping iterations       : " +
                (fixed ? "1e-07" : "1.000000e-07") + "\n" +
                (zipper ? zipper_lines : one_pass_lines);
            const std::string doc = c.text();
            EXPECT_EQ(doc.substr(0, head.size()), head)
                << "zipper " << zipper << " fixed " << fixed;
        }
    }
}

TEST(PhaseEm, OnePassKeepsItsEstimateAndWritesItsTables) {
    PhaseCase c;
    c.two_loci();
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_FALSE(contains(doc, kInbreeding)) << doc;
    EXPECT_TRUE(in_order(doc, {"LogLHood", "from genotypes of unknown phase by the EM algorithm",
                               "Standard deviations not computed \n", kHaplotypeTable,
                               "Total number of possible haplotypes      :"
                               "              4\n",
                               "Maximum-likelihood frequencies of genotypes"}))
        << doc;
    // The estimates are the haplotype counts over the ten gene copies.
    const std::vector<TPopHaplotype*> estimated(c.f.sample.em_haplotypes.begin(),
                                                c.f.sample.em_haplotypes.end());
    std::vector<double> freqs;
    for (const TPopHaplotype* h : estimated) {
        freqs.push_back(h->freq());
    }
    std::sort(freqs.begin(), freqs.end());
    ASSERT_EQ(freqs.size(), 4U);
    const double expected[] = {0.1, 0.1, 0.2, 0.6};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(freqs[k], expected[k], 1e-9);
    }
}

TEST(PhaseEm, ZipperWritesItsBestOrdersTablesAndKeepsNothing) {
    PhaseCase c;
    c.two_loci();
    c.run.EMUseZipper = 1;
    (void)c.drive();
    const std::string doc = c.text();
    // Each window starts from an empty haplotype list: the table counts the
    // four two-locus haplotypes, not the one-locus ones of the first window.
    EXPECT_TRUE(in_order(doc, {kHaplotypeTable,
                               "Total number of possible haplotypes      :              4\n",
                               "\n//------------------------------------------------------\n\n",
                               "Maximum-likelihood frequencies of genotypes"}))
        << doc;
    // The zipper runs no bootstrap: no s.d. column.
    EXPECT_TRUE(contains(doc, kNoSdHeader)) << doc;
    EXPECT_FALSE(contains(doc, kSdHeader)) << doc;
    // The zipper's estimates are not kept, and no one-pass block follows.
    EXPECT_EQ(c.f.sample.em_haplotypes.nb_haplotypes(), 0);
    EXPECT_FALSE(contains(doc, "Conventional EM")) << doc;
    // The individuals were split into phenotypes of count 1.
    EXPECT_EQ(c.f.sample.sample_genotypes.GetItemsInContainer(), 5);
}

TEST(PhaseEm, ChoiceOfTheParts) {
    struct Row {
        int zipper;
        int estimate;
        int alleles;
        bool zipper_block;
        bool one_pass_block;
        bool allele_section;
    };
    const Row rows[] = {
        {0, 1, 0, false, true, false}, {2, 1, 0, false, true, false}, {1, 1, 0, true, false, false},
        {1, 1, 1, true, true, true},   {1, 0, 1, false, false, true}, {0, 0, 1, false, false, true},
    };
    for (const Row& r : rows) {
        PhaseCase c;
        c.two_loci();
        c.run.EMUseZipper = r.zipper;
        c.run.ComputeAllHaplotypesEM = r.estimate;
        c.run.ComputeAllAllelesEM = r.alleles;
        EXPECT_EQ(c.drive(), 1);
        const std::string doc = c.text();
        const std::string where = "zipper " + std::to_string(r.zipper) + " estimate " +
                                  std::to_string(r.estimate) + " alleles " +
                                  std::to_string(r.alleles) + "\n" + doc;
        EXPECT_EQ(contains(doc, "Zipper version"), r.zipper_block) << where;
        EXPECT_EQ(contains(doc, "Conventional EM"), r.one_pass_block) << where;
        EXPECT_EQ(contains(doc, "Allele frequencies : "), r.allele_section) << where;
        if (r.zipper_block && r.one_pass_block && r.allele_section) {
            EXPECT_TRUE(in_order(doc, {"Zipper version", "Conventional EM", kHaplotypeTable,
                                       "Allele frequencies : "}))
                << where;
        }
    }
}

TEST(PhaseEm, TenLociInWindowsOfThreeLeaveTheLastLocusOut) {
    PhaseCase c;
    const Alleles a = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    const Alleles b = {"a", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    c.f.add_individual(a, a, 2);
    c.f.add_individual(a, b);
    c.f.add_individual(b, b);
    c.run.EMUseZipper = 1;
    c.run.EMWinSize = 3;
    c.run.EMNumZipRandOrders = 0;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_TRUE(contains(doc, "Number or loci order                        : 1\n")) << doc;
    EXPECT_TRUE(contains(doc, "Loci within window                          : 1 2 3 4 5 6 7 8 9 \n"))
        << doc;
}

TEST(PhaseEm, RandomOrdersListTheirLociInTheBestOrder) {
    PhaseCase c;
    const Alleles a = {"A", "B", "C", "D", "E"};
    const Alleles b = {"a", "b", "C", "D", "E"};
    c.f.add_individual(a, a, 2);
    c.f.add_individual(a, b);
    c.f.add_individual(b, b);
    c.run.EMUseZipper = 1;
    c.run.EMWinSize = 2;
    c.run.EMNumZipRandOrders = 3;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_TRUE(contains(doc, "Number or loci order                        : 3\n")) << doc;
    // Two windows of two loci: four distinct loci of the five.
    const std::string label = "Loci within window                          : ";
    const size_t at = doc.find(label);
    ASSERT_NE(at, std::string::npos) << doc;
    std::istringstream loci(doc.substr(at + label.size(), doc.find('\n', at) - at - label.size()));
    std::vector<int> listed;
    for (int l = 0; loci >> l;) {
        listed.push_back(l);
    }
    ASSERT_EQ(listed.size(), 4U) << doc;
    std::vector<int> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_GE(sorted.front(), 1);
    EXPECT_LE(sorted.back(), 5);
}

TEST(PhaseEm, SingleWindowIsTheOrdersEstimate) {
    PhaseCase c;
    c.two_loci({"C"});
    c.run.EMUseZipper = 1;
    c.run.EMWinSize = 2;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_TRUE(contains(doc, "Loci within window                          : 1 2 \n")) << doc;
    EXPECT_TRUE(contains(doc, "LogLhood  : -9.502705392\n")) << doc;
}

TEST(PhaseEm, NoBootstrapGivesTheLineAndZeroReplicatesInTheHeaders) {
    PhaseCase c;
    c.two_loci();
    c.run.ComputeAllSubHaplotypesEM = 1;
    c.run.ComputeAllAllelesEM = 1;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_TRUE(in_order(doc, {"Standard deviations not computed \n",
                               "Bi-locus ML haplotype frequencies : \n\n(0 bootstrap replicates)\n",
                               "Allele frequencies : \n\n(0 bootstrap replicates)\n"}))
        << doc;
    // No table of haplotype frequencies, the one-pass nor those of the
    // pairs and loci, shows a standard deviation that was not computed.
    EXPECT_FALSE(contains(doc, kSdHeader)) << doc;
    EXPECT_TRUE(in_order(doc, {"Standard deviations not computed \n", kNoSdHeader})) << doc;
    EXPECT_FALSE(contains(doc, "0.000000\t")) << doc;
}

TEST(PhaseEm, BootstrapLineAndStandardDeviations) {
    PhaseCase c;
    c.two_loci();
    c.run.NumBootstrapReplicatesEM = 10;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_TRUE(contains(doc, "No. of bootstraps for generating s.d.'s      : 10\n")) << doc;
    EXPECT_FALSE(contains(doc, "Standard deviations not computed")) << doc;
    EXPECT_TRUE(contains(doc, kSdHeader)) << doc;
}

// F of a bi-allelic locus with a heterozygote deficit: p = 0.5 from the
// allele counts, H_obs = 0.2, F = 1 - H_obs / (2pq) = 0.6. The zipper's first
// window estimates it; every later estimate of the call, the one pass
// included, takes it as fixed and prints it.
TEST(PhaseEm, InbreedingOfTheFirstWindowIsUsedByTheLaterEstimates) {
    PhaseCase c;
    c.f.add_individual({"A", "C"}, {"A", "C"}, 4);
    c.f.add_individual({"A", "C"}, {"a", "C"}, 2);
    c.f.add_individual({"a", "c"}, {"a", "c"}, 4);
    c.run.EMUseZipper = 1;
    c.run.ComputeAllAllelesEM = 1;
    c.run.EMEstimateInbreedingCoeff = 1;
    c.run.EMInbreedingFixedVal = 0.0;
    c.run.EpsilonValue = 1e-12;
    c.run.MaximumNumOfIterationsEM = 5000;
    (void)c.drive();
    const std::string doc = c.text();
    const size_t one_pass = doc.find("Conventional EM");
    ASSERT_NE(one_pass, std::string::npos) << doc;
    const double zipper_f = value_after(doc.substr(0, one_pass), kInbreeding);
    const double one_pass_f = value_after(doc.substr(one_pass), kInbreeding);
    // The iterations stop on the change of the frequencies, which settle
    // before F does: F is near its maximum-likelihood value, not at it.
    EXPECT_NEAR(zipper_f, 0.6, 1e-3) << doc;
    EXPECT_DOUBLE_EQ(one_pass_f, zipper_f) << doc;
    EXPECT_NEAR(c.f.sample.sample_genotypes.inbreeding_coeff(), zipper_f, 1e-9);
}

TEST(PhaseEm, WindowSizeThatDoesNotFitSkipsTheZipper) {
    for (const int w : {0, -1, 3}) {
        PhaseCase c;
        c.two_loci();
        c.run.EMUseZipper = 1;
        c.run.ComputeAllAllelesEM = 1;
        c.run.EMWinSize = w;
        CapturedLog log;
        EXPECT_EQ(c.drive(), 1);
        const std::string doc = c.text();
        EXPECT_FALSE(contains(doc, "Zipper version")) << w << doc;
        EXPECT_TRUE(contains(doc, "Conventional EM")) << w << doc;
        EXPECT_EQ(compare_reports(log, {{"WARNING", kPlace, kInvalidValue}}), "") << w;
        // Not split into individuals either.
        EXPECT_EQ(c.f.sample.sample_genotypes.GetItemsInContainer(), 4) << w;
    }
}

TEST(PhaseEm, NegativeNumberOfOrdersTakesTheNaturalOrder) {
    PhaseCase c;
    c.two_loci();
    c.run.EMUseZipper = 1;
    c.run.EMNumZipRandOrders = -2;
    CapturedLog log;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_EQ(compare_reports(log, {{"WARNING", kPlace, kInvalidValue}}), "");
    EXPECT_TRUE(contains(doc, "Number or loci order                        : 1\n")) << doc;
    EXPECT_TRUE(contains(doc, "Loci within window                          : 1 2 \n")) << doc;
}

// Without a start or an iteration no estimate can exist: one ERROR names the
// settings, no EM runs (the bootstrap, the pairs and the loci neither), and
// every block says that nothing was computed.
TEST(PhaseEm, NoStartOrNoIterationComputesNothingAndSaysSoOnce) {
    struct Row {
        int starts;
        int iterations;
        const char* detail;
    };
    const Row rows[] = {
        {0, 1000,
         "InitialConditionsEM=0: the EM has no start or no iteration; the haplotype frequencies "
         "are not computed"},
        {-4, 1000,
         "InitialConditionsEM=-4: the EM has no start or no iteration; the haplotype frequencies "
         "are not computed"},
        {5, 0,
         "MaximumNumOfIterationsEM=0: the EM has no start or no iteration; the haplotype "
         "frequencies are not computed"},
        {0, -1,
         "InitialConditionsEM=0, MaximumNumOfIterationsEM=-1: the EM has no start or no "
         "iteration; the haplotype frequencies are not computed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.detail);
        PhaseCase c;
        c.two_loci();
        c.run.EMUseZipper = 1;
        c.run.ComputeAllAllelesEM = 1;
        c.run.ComputeAllSubHaplotypesEM = 1;
        c.run.NumBootstrapReplicatesEM = 100;
        c.run.InitialConditionsEM = r.starts;
        c.run.MaximumNumOfIterationsEM = r.iterations;
        CapturedLog log;
        EXPECT_EQ(c.drive(), 1);
        const std::string doc = c.text();
        EXPECT_EQ(compare_reports(log, {{"ERROR", kPlace, kInvalidValue, r.detail}}), "");
        EXPECT_EQ(occurrences(doc, kNoEstimate), 2) << doc;
        EXPECT_TRUE(in_order(
            doc, {"Zipper version", "LogLhood  : not computed\n", kNoEstimate, "Conventional EM",
                  "LogLHood  : not computed\n", kNoEstimate,
                  "Bi-locus ML haplotype frequencies : \n\n"
                  "(0 bootstrap replicates)\n" +
                      std::string(kNoEmRun),
                  "Allele frequencies : \n\n(0 bootstrap replicates)\n" + std::string(kNoEmRun)}))
            << doc;
        for (const char* absent : {"Loci within window", "Standard deviations", "e+38",
                                   "Allele frequencies for", "nan"}) {
            EXPECT_FALSE(contains(doc, absent)) << absent << "\n" << doc;
        }
    }
}

// A fixed inbreeding coefficient of 1 leaves no probability to a
// heterozygote: the one-pass estimate finds nothing. The estimator's WARNING
// says why, one ERROR says what of the block is left out; the log-likelihood
// is not printed and nothing is resampled. The pairs are estimated without
// inbreeding, from their own estimates.
TEST(PhaseEm, OnePassWithoutEstimatePrintsNoLikelihoodAndNoBootstrap) {
    PhaseCase c;
    c.two_loci();
    c.run.EMEstimateInbreedingCoeff = 1;
    c.run.EMInbreedingFixedVal = 1.0;
    c.run.NumBootstrapReplicatesEM = 10;
    c.run.ComputeAllSubHaplotypesEM = 1;
    CapturedLog log;
    EXPECT_EQ(c.drive(), 1);
    const std::string doc = c.text();
    EXPECT_EQ(compare_reports(
                  log, {{"WARNING", "Population::calc_ML_hapl_freq_hill95_LD()", kNumericalError,
                         "no estimate of the haplotype frequencies was found: every start left "
                         "a phenotype of probability 0"},
                        {"ERROR", kPlace, kNumericalError,
                         "Conventional EM algorithm (one pass): no estimate of the haplotype "
                         "frequencies was found; its haplotype and genotype tables are not "
                         "computed"}}),
              "");
    EXPECT_TRUE(in_order(doc, {"No. of different maximum likelihoods found  : 0\n",
                               "LogLHood  : not computed\n", kNoEstimate,
                               "Bi-locus ML haplotype frequencies", "(10 bootstrap replicates)",
                               "No. of bootstrap replicates                 : 10\n",
                               "Logarithm of the sample maximum-likelihood  : -9.502705"}))
        << doc;
    for (const char* absent :
         {"e+38", "-340282", "nan", "No. of bootstraps for generating", kInbreeding}) {
        EXPECT_FALSE(contains(doc, absent)) << absent << "\n" << doc;
    }
}

// The zipper's window that finds nothing ends its order; the block prints no
// log-likelihood.
TEST(PhaseEm, ZipperWithoutEstimatePrintsNoLikelihood) {
    PhaseCase c;
    c.two_loci();
    c.run.EMUseZipper = 1;
    c.run.EMEstimateInbreedingCoeff = 1;
    c.run.EMInbreedingFixedVal = 1.0;
    CapturedLog log;
    EXPECT_EQ(c.drive(), 1);
    const std::string doc = c.text();
    EXPECT_TRUE(in_order(doc, {kZipperHead, "LogLhood  : not computed\n", kNoEstimate})) << doc;
    EXPECT_FALSE(contains(doc, "e+38")) << doc;
    EXPECT_EQ(log.count("#[ERROR #"), 1) << log.text();
}

// Bootstrap replicates without a start of their own cannot be estimated: one
// ERROR, and no standard deviation anywhere; the estimates stand.
TEST(PhaseEm, BootstrapWithoutStartsComputesNoStandardDeviation) {
    PhaseCase c;
    c.two_loci();
    c.run.NumBootstrapReplicatesEM = 10;
    c.run.NumInitCondBootstrapEM = 0;
    c.run.ComputeAllSubHaplotypesEM = 1;
    CapturedLog log;
    EXPECT_EQ(c.drive(), 1);
    const std::string doc = c.text();
    EXPECT_EQ(compare_reports(log, {{"ERROR", kPlace, kInvalidValue,
                                     "NumInitCondBootstrapEM=0: the bootstrap replicates have no "
                                     "EM start; the standard deviations are not computed"}}),
              "");
    EXPECT_TRUE(in_order(doc, {"LogLHood  : -9.502705392\n", "Standard deviations not computed \n",
                               kHaplotypeTable, "(0 bootstrap replicates)",
                               "No bootstrap confidence interval estimation\n"}))
        << doc;
    EXPECT_FALSE(contains(doc, "No. of bootstrap")) << doc;
}

TEST(PhaseEm, HeaderBlocksAreLeftOutWhenPrintingIsCleared) {
    PhaseCase c;
    c.two_loci();
    c.run.EMUseZipper = 1;
    c.run.ComputeAllAllelesEM = 1;
    c.run.print_em_results = 0;
    (void)c.drive();
    const std::string doc = c.text();
    EXPECT_FALSE(contains(doc, "Zipper version")) << doc;
    EXPECT_FALSE(contains(doc, "Conventional EM")) << doc;
    EXPECT_TRUE(in_order(
        doc, {"Standard deviations not computed \n", kHaplotypeTable, "Allele frequencies : "}))
        << doc;
}

TEST(PhaseEm, StopFlagBeforeTheStandardDeviations) {
    PhaseCase c;
    c.two_loci();
    c.run.NumBootstrapReplicatesEM = 10;
    // A stop asked before the call: the estimator stops at once, and the
    // driver writes the bootstrap line and returns before the bootstrap.
    c.run.set_stop(1);
    EXPECT_EQ(c.drive(), -1000);
    const std::string doc = c.text();
    EXPECT_TRUE(contains(doc, "No. of bootstraps for generating s.d.'s      : 10\n")) << doc;
    EXPECT_FALSE(contains(doc, kHaplotypeTable)) << doc;
}

// Whatever the order of the loci, each window keeps every genotype of this
// sample (all sub-haplotypes are estimated above 0): every order reaches
// the two-locus maximum (a monomorphic third locus adds nothing to it).
TEST(PhaseEm, ShuffledOrdersReachTheMaximumWithTheEarlierLociAsReference) {
    for (const long seed : {-11L, -12L, -13L}) {
        PhaseCase c;
        seed_stream(seed);
        c.two_loci({"C"});
        c.run.EMUseZipper = 1;
        c.run.EMWinSize = 1;
        c.run.EMNumZipRandOrders = 6;
        (void)c.drive();
        const std::string doc = c.text();
        EXPECT_TRUE(contains(doc, "LogLhood  : -9.502705392\n")) << seed << doc;
        EXPECT_TRUE(contains(doc, "Total number of possible haplotypes      :              4\n"))
            << seed << doc;
    }
}
