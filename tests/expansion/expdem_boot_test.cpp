#include "expansion/expdem.h"
#include "expansion/spatialexp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "coalescent/genealgy.h"
#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "foundation/random.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"
#include "support/captured_log.h"
#include "support/expansion_models.h"
#include "support/genealogy_trees.h"
#include "support/mismatch_sample.h"
#include "support/reports.h"
#include "support/tempdir.h"
#include "support/text_order.h"

namespace {

// The observed sample of the bootstrap sections: 20 gene copies, 190 pairs.
const std::vector<std::int64_t> OBSERVED = {8, 20, 30, 35, 32, 25, 18, 12, 6, 4};
constexpr int GENES = 20;
constexpr double PAIRS = 190.0;
constexpr long SEED = -777;
constexpr int SITES = 400; // sites of the simulated sequences

double mean_of(const std::vector<double>& v) {
    double s = 0.0;
    for (double a : v) {
        s += a;
    }
    return s / static_cast<double>(v.size());
}

// Standard error of the mean of a series.
double standard_error(const std::vector<double>& v) {
    const double m = mean_of(v);
    double ss = 0.0;
    for (double a : v) {
        ss += (a - m) * (a - m);
    }
    return std::sqrt(ss / static_cast<double>(v.size() - 1) / static_cast<double>(v.size()));
}

// Keeps the result document's switches and the progress output of a test.
class OutputSwitches {
  public:
    explicit OutputSwitches(bool xml)
        : xml_(xmlOutput), time_(TXmlTag::time), silent_(silentVarnex) {
        xmlOutput = xml;
        TXmlTag::time = "T";
        silentVarnex = 1;
    }
    OutputSwitches(const OutputSwitches&) = delete;
    OutputSwitches& operator=(const OutputSwitches&) = delete;
    ~OutputSwitches() {
        xmlOutput = xml_;
        TXmlTag::time = time_;
        silentVarnex = silent_;
    }

  private:
    bool xml_;
    my_string time_;
    char silent_;
};

class BootstrapProbe : public ann_missmatch {
  public:
    using ann_missmatch::ann_missmatch;
    using ann_missmatch::Bounds;
    using ann_missmatch::percentile_bounds;
};

// ---------------------------------------------------------------------------------------------
// Percentile positions

TEST(BootstrapPercentiles, PositionsComeFromTheVectorsOwnCount) {
    struct Case {
        int count;
        double alpha;
        int lower, upper; // positions counted from 0
    };
    const Case cases[] = {
        {100, 0.05, 2, 97},
        {100, 0.10, 5, 95},
        {100, 0.01, 0, 99},
        {1000, 0.05, 25, 975},
        {1000, 0.10, 50, 950},
        {200, 0.01, 1, 199},
        {20, 0.01, 0, 19},
        {7, 0.10, 0, 6},
        {1, 0.05, 0, 0},
        {1, 0.01, 0, 0},
        // A row that kept fewer values than replicates: its own count, 40.
        {40, 0.05, 1, 39},
        {40, 0.01, 0, 39},
    };
    for (const Case& c : cases) {
        std::vector<double> sorted;
        for (int k = 0; k < c.count; ++k) {
            sorted.push_back(10.0 * k);
        }
        const BootstrapProbe::Bounds b = BootstrapProbe::percentile_bounds(sorted, c.alpha);
        EXPECT_EQ(b.lower, 10.0 * c.lower) << c.count << " " << c.alpha;
        EXPECT_EQ(b.upper, 10.0 * c.upper) << c.count << " " << c.alpha;
    }
    const BootstrapProbe::Bounds none = BootstrapProbe::percentile_bounds({}, 0.05);
    EXPECT_EQ(none.lower, 0.0);
    EXPECT_EQ(none.upper, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Mismatch distribution of a simulated genealogy

// A sample of four gene copies whose leaves hold the given states.
class FourLeaves : public ::testing::Test {
  protected:
    void SetUp() override {
        build_by_hand(sample.getGeneTree(), 4, {{0, 1, 1.0}, {2, 3, 1.5}, {4, 5, 3.0}});
        const std::vector<std::vector<int>> states = {
            {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 2, 0, 0}, {0, 0, 0, 3}};
        for (int i = 0; i < 4; ++i) {
            TNode* leaf = sample.getGeneTree()[i];
            leaf->sequence = std::make_unique<myVectInt>(4);
            leaf->seq_length = 4;
            for (int s = 0; s < 4; ++s) {
                (*leaf->sequence)[s] = states[static_cast<size_t>(i)][static_cast<size_t>(s)];
            }
        }
    }
    MismatchSample sample{{1}, 0, 4};
};

using SimulatedMismatch = FourLeaves;

TEST_F(SimulatedMismatch, CountsEveryPairAndTheSitesWhereLeavesDiffer) {
    // Differences of the six pairs: (1,0) 1, (2,0) 2, (2,1) 1, (3,0) 1,
    // (3,1) 2, (3,2) 3; sites 0, 1 and 3 are polymorphic, site 2 is not.
    struct Case {
        int size;                 // rows 1 to size - 1
        std::vector<double> rows; // y of rows 1 to 5
    };
    const Case cases[] = {
        {500, {0.0, 3.0 / 6, 2.0 / 6, 1.0 / 6, 0.0}},
        // Rows for classes 0 and 1 only: the pairs with 2 or 3 differences
        // are counted among the six pairs but in no row.
        {3, {0.0, 3.0 / 6, -1.0, -1.0, -1.0}},
    };
    for (const Case& c : cases) {
        ann_missmatch fit(&sample, nullptr, nullptr);
        std::vector<double> x(510, -1.0), y(510, -1.0);
        EXPECT_EQ(fit.calc_mismatch(x.data(), y.data(), 4, c.size), 1);
        for (int r = 1; r <= 5; ++r) {
            EXPECT_DOUBLE_EQ(y[r], c.rows[static_cast<size_t>(r - 1)]) << c.size << " row " << r;
            EXPECT_EQ(x[r], r < c.size ? r - 1.0 : -1.0) << c.size << " row " << r;
        }
        for (int r = 6; r < 510; ++r) {
            ASSERT_EQ(y[r], r < c.size ? 0.0 : -1.0) << c.size << " row " << r;
        }
        EXPECT_EQ(fit.sim_polym_sites, 3.0);
    }
}

TEST_F(SimulatedMismatch, AnotherSampleSizeIsLoggedAndLeavesTheRows) {
    std::ostringstream log;
    ann_missmatch fit(&sample, nullptr, &log);
    std::vector<double> x(510, -1.0), y(510, -1.0);
    EXPECT_EQ(fit.calc_mismatch(x.data(), y.data(), 5, 500), 0);
    EXPECT_EQ(log.str(), "Problem with population sample size in simulation\n");
    EXPECT_EQ(std::count(y.begin(), y.end(), -1.0), 510);
    EXPECT_EQ(std::count(x.begin(), x.end(), -1.0), 510);
}

// Seven gene copies of three sequences, in the order A B C A C B A: A three times, B and C twice.
// A and B differ at site 0, A and C at sites 1 and 2, B and C at all three; sites 3 and 4 are
// the same in every leaf. Pairs: 3 + 1 + 1 at 0 differences, A-B 3 x 2 at 1, A-C 3 x 2 at 2,
// B-C 2 x 2 at 3, 21 in all. A tree on which no sample was simulated (a leaf without its
// sequence), or whose classes cannot get their memory, gives no distribution: the rows stay as
// they were, never seven identical copies.
TEST(SimulatedMismatchClasses, IdenticalLeavesCountTheirPairsWhereverTheyStand) {
    const std::vector<int> a = {0, 0, 0, 0, 0};
    const std::vector<int> b = {1, 0, 0, 0, 0};
    const std::vector<int> c = {0, 2, 3, 0, 0};
    struct Case {
        const char* what;
        int without_sequence;     // leaves from this one on have none (7: every leaf has one)
        bool memory;              // the table of the classes gets its memory
        int result;               // of calc_mismatch
        std::vector<double> rows; // y of rows 1 to 5; empty: left as they were
        double polymorphic;
        int memory_reports; // MEMORY lines in the log
    };
    const Case cases[] = {
        {"three classes", 7, true, 1, {5.0 / 21, 6.0 / 21, 6.0 / 21, 4.0 / 21, 0.0}, 3.0, 0},
        {"one leaf without its sequence", 6, true, 0, {}, -1.0, 0},
        {"no sequences", 0, true, 0, {}, -1.0, 0},
        {"no memory for the classes", 7, false, ann_missmatch::NO_MEMORY_FOR_PAIRS, {}, -1.0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CapturedLog log;
        MismatchSample sample({1}, 0, 7);
        TTree& tree = sample.getGeneTree();
        build_by_hand(
            tree, 7,
            {{0, 1, 1.0}, {2, 3, 1.0}, {4, 5, 1.0}, {7, 8, 2.0}, {6, 9, 2.0}, {10, 11, 3.0}});
        const std::vector<const std::vector<int>*> order = {&a, &b, &c, &a, &c, &b, &a};
        for (int i = 0; i < k.without_sequence; ++i) {
            const std::vector<int>& states = *order[static_cast<size_t>(i)];
            tree[i]->sequence = std::make_unique<myVectInt>(5);
            tree[i]->seq_length = 5;
            for (int s = 0; s < 5; ++s) {
                (*tree[i]->sequence)[s] = states[static_cast<size_t>(s)];
            }
        }
        ann_missmatch fit(&sample, nullptr, nullptr);
        fit.sim_polym_sites = -1.0;
        std::vector<double> x(510, -1.0), y(510, -1.0);
        {
            ExhaustedMemory exhausted(k.memory ? -1 : 0);
            EXPECT_EQ(fit.calc_mismatch(x.data(), y.data(), 7, 500), k.result);
        }
        EXPECT_EQ(log.count("#[MEMORY #"), k.memory_reports);
        if (k.rows.empty()) {
            EXPECT_EQ(std::count(x.begin(), x.end(), -1.0), 510);
            EXPECT_EQ(std::count(y.begin(), y.end(), -1.0), 510);
        } else {
            for (int r = 1; r <= 5; ++r) {
                EXPECT_DOUBLE_EQ(y[r], k.rows[static_cast<size_t>(r - 1)]) << "row " << r;
            }
            for (int r = 6; r < 500; ++r) {
                ASSERT_EQ(y[r], 0.0) << "row " << r;
            }
        }
        EXPECT_EQ(fit.sim_polym_sites, k.polymorphic);
    }
}

// n gene copies, each a haplotype of its own: site 0 holds the copy's number, site 1 its parity.
// Two copies of one parity differ at site 0 alone, of two parities at both sites: 2 C(n/2, 2)
// pairs at 1 difference and (n/2)^2 at 2. With 200 copies site 0 holds 200 states, with 300
// more than a byte numbers; both count the same pairs.
TEST(SimulatedMismatchClasses, ManyStatesAtASiteCountAsFew) {
    for (const int n : {200, 300}) {
        SCOPED_TRACE(n);
        MismatchSample sample({1}, 0, n);
        TTree& tree = sample.getGeneTree();
        std::vector<Join> joins;
        for (int j = 0; j + 1 < n; ++j) {
            joins.push_back({j == 0 ? 0 : n + j - 1, j + 1, 1.0 + j});
        }
        build_by_hand(tree, n, joins);
        for (int i = 0; i < n; ++i) {
            tree[i]->sequence = std::make_unique<myVectInt>(2);
            tree[i]->seq_length = 2;
            (*tree[i]->sequence)[0] = 1000 + i;
            (*tree[i]->sequence)[1] = i % 2;
        }
        ann_missmatch fit(&sample, nullptr, nullptr);
        std::vector<double> x(510, -1.0), y(510, -1.0);
        EXPECT_EQ(fit.calc_mismatch(x.data(), y.data(), n, 500), 1);
        const double half = n / 2.0;
        const double pairs = n * (n - 1) / 2.0;
        EXPECT_EQ(y[1], 0.0);
        EXPECT_DOUBLE_EQ(y[2], 2.0 * half * (half - 1.0) / 2.0 / pairs);
        EXPECT_DOUBLE_EQ(y[3], half * half / pairs);
        EXPECT_EQ(y[4], 0.0);
        EXPECT_EQ(fit.sim_polym_sites, 2.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Simulations under the fitted models
// ---------------------------------------------------------------------------------------------
// Simulations under the fitted models

class ModelSimulation : public FreshHitCounts {
  protected:
    // Mean number of pairwise differences of `replicates` simulated samples.
    template <class Simulate>
    std::vector<double> simulated_means(ann_missmatch& fit, int replicates, Simulate&& simulate) {
        std::vector<double> x(510), y(510);
        std::vector<double> means;
        for (int k = 0; k < replicates; ++k) {
            EXPECT_EQ(simulate(x.data(), y.data()), 1);
            means.push_back(fit.calc_mean_mssm(x.data(), y.data(), 500));
        }
        return means;
    }
};

TEST_F(ModelSimulation, SuddenExpansionSamplesHaveTheModelsMeanNumberOfDifferences) {
    // Going back, a pair coalesces at rate 1 until T = tau / theta1, then at
    // rate theta1 / theta0 (a population smaller by that ratio). With
    // theta1 / 2 mutations per lineage and unit of time, the mean number of
    // differences is theta1 (1 - e^-T) + theta0 e^-T. On 400 sites two
    // mutations may hit one site: the mean is L (1 - E[e^(-theta1 t / L)]),
    // with E[e^-st] = (1 - e^-(1+s)T) / (1 + s) + e^-(1+s)T / (1 + s r), r the ratio.
    const double theta0 = 1.0, theta1 = 8.0, tau = 4.0;
    MismatchSample sample({1}, 0, 10);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(10), 1);
    ann_missmatch fit(&sample, nullptr, nullptr);
    fit.init_data(theta0, theta1, tau, 1.0);
    int unused = 0;
    const std::vector<double> means = simulated_means(
        fit, 4000, [&](double* x, double* y) { return fit.simulate_miss(x, y, unused); });
    const double T = tau / theta1;
    const double infinite_sites = theta1 * (1.0 - std::exp(-T)) + theta0 * std::exp(-T);
    const double s = theta1 / SITES;
    const double r = theta0 / theta1;
    const double laplace =
        (1.0 - std::exp(-(1.0 + s) * T)) / (1.0 + s) + std::exp(-(1.0 + s) * T) / (1.0 + s * r);
    const double finite_sites = SITES * (1.0 - laplace);
    const double m = mean_of(means);
    const double se = standard_error(means);
    EXPECT_NEAR(m, infinite_sites, 4.0 * se) << "se " << se;
    EXPECT_NEAR(m, finite_sites, 4.0 * se) << "se " << se;
    // The parameters are not changed by the simulations.
    EXPECT_EQ(fit.get_theta0(), theta0);
    EXPECT_EQ(fit.get_theta(), theta1);
    EXPECT_EQ(fit.get_tau(), tau);
}

TEST_F(ModelSimulation, RangeExpansionSamplesHaveTheModelsMeanNumberOfDifferences) {
    // The mean of the constant deme size model's expected classes, sum i E_i;
    // on 400 sites, L (1 - E[e^-st]) with s = theta / L, c = 1 + M and
    // T = tau / theta: E[e^-st] = (1 - e^-(c+s)T) / (c + s) + P e^-sT / (1 + s),
    // P = 1 - (1 - e^-cT) / c the chance that the pair has not coalesced in
    // the deme by T.
    const double theta = 2.0, m_rate = 0.5, tau = 3.0;
    MismatchSample sample({1}, 0, 10);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(10), 1);
    mismatchSpatialExpansion fit(&sample, nullptr, nullptr);
    fit.init_data(theta, theta, tau, m_rate, 1.0);
    int unused = 0;
    const std::vector<double> means = simulated_means(
        fit, 4000, [&](double* x, double* y) { return fit.simulate_spatial_exp(x, y, unused); });
    double model_mean = 0.0;
    for (int i = 1; i <= 200; ++i) {
        model_mean += i * spatial(theta, theta, m_rate, tau, i, true);
    }
    const double c = 1.0 + m_rate;
    const double T = tau / theta;
    const double s = theta / SITES;
    const double late = 1.0 - (1.0 - std::exp(-c * T)) / c;
    const double laplace =
        (1.0 - std::exp(-(c + s) * T)) / (c + s) + late * std::exp(-s * T) / (1.0 + s);
    const double finite_sites = SITES * (1.0 - laplace);
    const double m = mean_of(means);
    const double se = standard_error(means);
    EXPECT_NEAR(m, model_mean, 4.0 * se) << "se " << se;
    EXPECT_NEAR(m, finite_sites, 4.0 * se) << "se " << se;
}

// The rows of every simulated sample hold the share of its pairs of leaves at each number of
// differences, counted here pair by pair on the leaves' sequences, whatever the draw: a small
// theta gives samples of a few sequences, each shared by many leaves.
TEST_F(ModelSimulation, SimulatedRowsAreTheSharesOfEveryPairOfLeaves) {
    constexpr int kCopies = 60;
    MismatchSample sample({1}, 0, kCopies);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(kCopies), 1);
    ann_missmatch fit(&sample, nullptr, nullptr);
    fit.init_data(0.5, 3.0, 2.0, 1.0);
    std::vector<double> x(510), y(510);
    int unused = 0;
    bool shared = false; // some sample had leaves of one sequence
    for (int replicate = 0; replicate < 20; ++replicate) {
        SCOPED_TRACE(replicate);
        ASSERT_EQ(fit.simulate_miss(x.data(), y.data(), unused), 1);
        const TTree& tree = sample.getGeneTree();
        std::vector<std::int64_t> pairs(500, 0);
        std::vector<bool> polymorphic(SITES, false);
        for (int i = 1; i < kCopies; ++i) {
            const myVectInt& s = *tree[i]->sequence;
            for (int j = 0; j < i; ++j) {
                const myVectInt& t = *tree[j]->sequence;
                int d = 0;
                for (int site = 0; site < SITES; ++site) {
                    if (s[site] != t[site]) {
                        ++d;
                        polymorphic[static_cast<size_t>(site)] = true;
                    }
                }
                shared = shared || d == 0;
                ++pairs[static_cast<size_t>(d)];
            }
        }
        const double all = kCopies * (kCopies - 1) / 2.0;
        for (int r = 1; r < 500; ++r) {
            ASSERT_EQ(y[r], static_cast<double>(pairs[static_cast<size_t>(r - 1)]) / all)
                << "row " << r;
        }
        EXPECT_EQ(fit.sim_polym_sites,
                  static_cast<double>(std::count(polymorphic.begin(), polymorphic.end(), true)));
    }
    EXPECT_TRUE(shared);
}

TEST_F(ModelSimulation, NoSampleIsSimulatedWithoutTheta1OrWithoutASample) {
    MismatchSample sample({1}, 0, 6);
    ASSERT_EQ(sample.getGeneTree().allocate_tree(6), 1);
    std::vector<double> x(510, -1.0), y(510, -1.0);
    int unused = 0;
    for (double theta1 : {0.0, -2.0}) {
        prepare_hits(SITES);
        mismatchSpatialExpansion fit(&sample, nullptr, nullptr);
        fit.init_data(1.0, theta1, 3.0, 1.0, 1.0);
        EXPECT_EQ(fit.simulate_miss(x.data(), y.data(), unused), 0);
        EXPECT_EQ(TNode::hits.GetItemsInContainer(), 0); // emptied for the next simulation
        prepare_hits(SITES);
        EXPECT_EQ(fit.simulate_spatial_exp(x.data(), y.data(), unused), 0);
        EXPECT_EQ(TNode::hits.GetItemsInContainer(), 0);
    }
    ann_missmatch no_sample(nullptr, nullptr, nullptr);
    no_sample.init_data(1.0, 5.0, 3.0, 1.0);
    EXPECT_EQ(no_sample.simulate_miss(x.data(), y.data(), unused), 0);
    EXPECT_EQ(std::count(y.begin(), y.end(), -1.0), 510);
}

// ---------------------------------------------------------------------------------------------
// The bootstrap sections

enum class Model { sudden, spatial };

// One fit with its bootstrap, seeded, on the observed sample.
struct FitRun {
    std::string text;
    std::string log;
    std::array<double, 16> results{};
    int num_boot = 0;
    double tau = 0, theta0 = 0, theta1 = 0, m = 0;
    double obs_ssd = 0, raggedness = 0, p_ssd = 0;
    int not_converged = 0;
    int n_rows = 0;
    int replicates = 0;
};

FitRun run_fit(Model model, int boot, int max_steps = 2000, settings* run_settings = nullptr) {
    TNode::hits.Flush();
    initialize_ran3(SEED);
    MismatchSample sample(OBSERVED, 12, GENES);
    std::ostringstream out, log;
    FitRun run;
    const auto read = [&](ann_missmatch& fit) {
        run.text = out.str();
        run.log = log.str();
        run.results = fit.boot_results;
        run.num_boot = fit.num_boot;
        run.tau = fit.get_tau();
        run.theta0 = fit.get_theta0();
        run.theta1 = fit.get_theta();
        run.obs_ssd = fit.obs_ssd;
        run.raggedness = fit.raggedness;
        run.p_ssd = fit.p_ssd;
        run.not_converged = fit.not_converged;
        run.n_rows = fit.n_rows;
        run.replicates = fit.replicates;
    };
    if (model == Model::sudden) {
        ann_missmatch fit(&sample, run_settings, &log);
        fit.name = "s1";
        fit.init_data(0, 0, 0, 1.0);
        fit.num_boot = boot;
        fit.obs_polym_sites = 17;
        fit.max_steps = max_steps;
        fit.solve_least_square_rh(out);
        read(fit);
    } else {
        mismatchSpatialExpansion fit(&sample, run_settings, &log);
        fit.name = "s1";
        fit.init_data(0, 0, 0, 0, 1.0);
        fit.alpha = 0.05;
        fit.num_boot = boot;
        fit.obs_polym_sites = 17;
        fit.max_steps = max_steps;
        fit.solve_least_square_spatial_expansion_3_par(out);
        read(fit);
        run.m = fit.get_M();
    }
    TNode::hits.Flush();
    return run;
}

// Fitters that give their parameters as reported (0 at a floor of the search,
// the bound), as the bootstrap keeps them.
class SuddenReplay : public ann_missmatch {
  public:
    using ann_missmatch::ann_missmatch;
    using ann_missmatch::settle_sudden;
};
class SpatialReplay : public mismatchSpatialExpansion {
  public:
    using mismatchSpatialExpansion::mismatchSpatialExpansion;
    using mismatchSpatialExpansion::settle_3_par;
};

// The values of the accepted replicates, collected step by step as the
// bootstrap makes them: simulate under the fitted values, the raggedness of
// the simulated rows up to the observed last row, refit (from the fitted
// values, or from the search's own random starts), keep the converged ones.
struct Replicates {
    std::array<double, 3> fitted{};            // tau, then theta0 and theta1, or M and theta
    std::array<std::vector<double>, 3> params; // in the same order
    std::vector<double> mean_diffs, sites, ssd, raggedness;
    std::vector<std::vector<double>> rows = std::vector<std::vector<double>>(510);
};

Replicates replay(Model model, int boot) {
    TNode::hits.Flush();
    initialize_ran3(SEED);
    MismatchSample sample(OBSERVED, 12, GENES);
    std::vector<double> freq;
    for (const std::int64_t c : OBSERVED) {
        freq.push_back(static_cast<double>(c) / PAIRS);
    }
    std::vector<double> x, y;
    const int n = fill_rows(freq, x, y);
    Replicates rep;
    std::ostringstream out;
    // The observed fit first: the spatial search draws its starts from the stream.
    SuddenReplay sudden_fit(&sample, nullptr, nullptr);
    SpatialReplay spatial_fit(&sample, nullptr, nullptr);
    ann_missmatch& fit = model == Model::sudden ? static_cast<ann_missmatch&>(sudden_fit)
                                                : static_cast<ann_missmatch&>(spatial_fit);
    std::function<void()> restore;
    std::function<int()> simulate, refit;
    std::function<std::array<double, 3>()> params;
    int row_n = n;
    if (model == Model::sudden) {
        sudden_fit.init_data(0, 0, 0, 1.0);
        sudden_fit.solve_least_square_rh(out);
        const double t0 = sudden_fit.get_theta0(), t1 = sudden_fit.get_theta();
        const double tau = sudden_fit.get_tau();
        restore = [&, t0, t1, tau] { sudden_fit.init_data(t0, t1, tau, 1.0); };
        simulate = [&] { return sudden_fit.simulate_miss(x.data(), y.data(), row_n); };
        refit = [&] { return sudden_fit.hook_jeeves_rh(x.data(), y.data(), n, 2000, 0.001); };
        params = [&] {
            const std::vector<double> p = sudden_fit.settle_sudden(x.data(), y.data(), n);
            return std::array<double, 3>{p[0], p[1], p[2]};
        };
        rep.fitted = {sudden_fit.reported_tau, sudden_fit.reported_theta0,
                      sudden_fit.reported_theta1};
    } else {
        spatial_fit.init_data(0, 0, 0, 0, 1.0);
        spatial_fit.solve_least_square_spatial_expansion_3_par(out);
        const double t = spatial_fit.get_theta(), tau = spatial_fit.get_tau();
        const double m = spatial_fit.get_M();
        restore = [&, t, tau, m] { spatial_fit.init_data(t, t, tau, m, 1.0); };
        simulate = [&] { return spatial_fit.simulate_spatial_exp(x.data(), y.data(), row_n); };
        refit = [&] {
            return spatial_fit.hook_jeeves_spatial_exp_3_par(x.data(), y.data(), n, 2000, 0.001);
        };
        params = [&] {
            const std::vector<double> p = spatial_fit.settle_3_par(x.data(), y.data(), n);
            return std::array<double, 3>{p[0], p[1], p[2]};
        };
        rep.fitted = {spatial_fit.reported_tau, spatial_fit.reported_M,
                      spatial_fit.reported_theta1};
    }
    EXPECT_EQ(fit.n_rows, n);
    EXPECT_EQ(sample.getGeneTree().allocate_tree(GENES), 1);
    int accepted = 0;
    while (accepted < boot) {
        restore();
        if (simulate() == 0) {
            continue;
        }
        const double rag = fit.compute_raggedness_index(x.data(), y.data(), n);
        restore();
        if (refit() == 0) {
            continue;
        }
        ++accepted;
        const std::array<double, 3> p = params();
        for (size_t k = 0; k < 3; ++k) {
            rep.params[k].push_back(p[k]);
        }
        rep.ssd.push_back(fit.ssd);
        rep.raggedness.push_back(rag);
        rep.mean_diffs.push_back(fit.calc_mean_mssm(x.data(), y.data(), 500));
        rep.sites.push_back(fit.sim_polym_sites);
        for (int r = 1; r < 500; ++r) {
            rep.rows[static_cast<size_t>(r)].push_back(y[r]);
        }
    }
    TNode::hits.Flush();
    return rep;
}

std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

double field(const std::string& line, size_t start, size_t width) {
    EXPECT_GE(line.size(), start + width) << line;
    return std::stod(line.substr(start, width));
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

// Line indexes at which `line` stands.
std::vector<size_t> lines_equal(const std::vector<std::string>& lines, const std::string& line) {
    std::vector<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            at.push_back(i);
        }
    }
    return at;
}

const char* const MEAN_HEADER = "        #Diff     Observed    Simulated   Model Freq.";
const char* const REGION_HEADER =
    "        #Diff     Observed    Low. bound  Up. bound   Model Freq.";

struct BootCase {
    Model model;
    int boot;
    // Positions (from 0) of the lower and upper bounds at alpha 0.01, 0.05 and 0.10.
    int positions[3][2];
};

TEST(ExpansionBootstrap, PrintedAndStoredValuesAreThoseOfTheReplicates) {
    const BootCase cases[] = {
        {Model::sudden, 1, {{0, 0}, {0, 0}, {0, 0}}},
        {Model::sudden, 100, {{0, 99}, {2, 97}, {5, 95}}},
        {Model::spatial, 1, {{0, 0}, {0, 0}, {0, 0}}},
        {Model::spatial, 100, {{0, 99}, {2, 97}, {5, 95}}},
    };
    for (const BootCase& c : cases) {
        const bool sudden_model = c.model == Model::sudden;
        const std::string which =
            std::string(sudden_model ? "sudden" : "spatial") + " B " + std::to_string(c.boot);
        OutputSwitches switches(true);
        const FitRun run = run_fit(c.model, c.boot);
        const FitRun without = run_fit(c.model, 0);
        const Replicates rep = replay(c.model, c.boot);
        const double b = c.boot;
        EXPECT_EQ(run.num_boot, c.boot) << which;

        // The fitter holds the fit to the observed sample again.
        EXPECT_EQ(run.tau, without.tau) << which;
        EXPECT_EQ(run.theta1, without.theta1) << which;
        EXPECT_EQ(run.m, without.m) << which;
        EXPECT_EQ(run.theta0, sudden_model ? without.theta0 : without.theta1) << which;
        EXPECT_EQ(run.obs_ssd, without.obs_ssd) << which;
        EXPECT_EQ(run.not_converged, without.not_converged) << which;
        EXPECT_EQ(run.log, "") << which;

        const std::vector<std::string> lines = split_lines(run.text);
        const auto value_after = [&](const std::string& label) {
            for (const std::string& l : lines) {
                if (l.rfind(label, 0) == 0) {
                    EXPECT_EQ(l.size(), label.size() + 10) << l;
                    return std::stod(l.substr(label.size()));
                }
            }
            ADD_FAILURE() << which << ": no line " << label;
            return -1.0;
        };
        // Goodness of fit: shares of replicates at least as extreme as observed.
        const auto share_at_least = [&](const std::vector<double>& v, double observed) {
            const auto count =
                std::count_if(v.begin(), v.end(), [&](double a) { return a >= observed; });
            return static_cast<double>(count) / b;
        };
        const double p_ssd = share_at_least(rep.ssd, run.obs_ssd);
        const double p_rag = share_at_least(rep.raggedness, run.raggedness);
        EXPECT_NEAR(value_after("         Sum of Squared deviation: "), run.obs_ssd, 5e-9);
        EXPECT_NEAR(value_after("          P(Sim. Ssd >= Obs. Ssd): "), p_ssd, 5e-9);
        EXPECT_NEAR(value_after("    Harpending's Raggedness index: "), run.raggedness, 5e-9);
        EXPECT_NEAR(value_after("        P(Sim. Rag. >= Obs. Rag.): "), p_rag, 5e-9);
        EXPECT_EQ(run.results[0], run.obs_ssd) << which;
        EXPECT_EQ(run.results[1], p_ssd) << which;
        EXPECT_EQ(run.results[2], run.raggedness) << which;
        EXPECT_EQ(run.results[3], p_rag) << which;

        // Mean simulated distribution: rows 1 to n.
        const int n = run.n_rows;
        const std::vector<size_t> mean_at = lines_equal(lines, MEAN_HEADER);
        ASSERT_EQ(mean_at.size(), 1u) << which;
        for (int r = 1; r <= n; ++r) {
            const std::string& l = lines[mean_at[0] + 1 + static_cast<size_t>(r)];
            ASSERT_EQ(l.size(), 52u) << which << " " << l;
            EXPECT_EQ(field(l, 0, 13), r - 1.0);
            const double observed =
                r <= 10 ? static_cast<double>(OBSERVED[static_cast<size_t>(r - 1)]) : 0.0;
            EXPECT_NEAR(field(l, 13, 13), observed, 0.05) << l;
            EXPECT_NEAR(field(l, 26, 13), PAIRS * mean_of(rep.rows[static_cast<size_t>(r)]), 0.05)
                << which << " " << l;
        }
        EXPECT_EQ(lines[mean_at[0] + 2 + static_cast<size_t>(n)], std::string(53, '-'));

        // Interval tables and confidence regions, at alpha 0.01, 0.05, 0.10.
        const std::vector<size_t> based =
            lines_equal(lines, "Based on " + std::to_string(c.boot) + " replicates");
        const std::vector<size_t> region_at = lines_equal(lines, REGION_HEADER);
        ASSERT_EQ(based.size(), 3u) << which;
        ASSERT_EQ(region_at.size(), 3u) << which;
        const char* labels[3] = {
            "Tau:", sudden_model ? "Theta0:" : "M:", sudden_model ? "Theta1:" : "Theta:"};
        const char* levels[3] = {"0.010", "0.050", "0.100"};
        std::array<std::array<double, 2>, 3> printed_tau{};
        std::array<std::array<double, 2>, 3> printed_theta{};
        std::array<std::array<double, 2>, 3> printed_m{};
        for (size_t a = 0; a < 3; ++a) {
            EXPECT_EQ(lines[based[a] - 1],
                      std::string("Confidence intervals (Percentile method):\t alpha=\t") +
                          levels[a]);
            const size_t lo = static_cast<size_t>(c.positions[a][0]);
            const size_t up = static_cast<size_t>(c.positions[a][1]);
            for (size_t k = 0; k < 3; ++k) {
                const std::string& l = lines[based[a] + 5 + k];
                ASSERT_EQ(l.size(), 90u) << l;
                EXPECT_EQ(trimmed(l.substr(0, 26)), labels[k]) << l;
                const std::vector<double> v = sorted(rep.params[k]);
                // Every replicate of these draws determines every parameter,
                // so that the bounds stand at the positions of the case.
                ASSERT_EQ(std::count(v.begin(), v.end(), -1.0), 0) << which << l;
                EXPECT_NEAR(field(l, 26, 16), rep.fitted[k], 0.0005) << which << l;
                EXPECT_NEAR(field(l, 42, 16), v[lo], 0.0005) << which << l;
                EXPECT_NEAR(field(l, 58, 16), v[up], 0.0005) << which << l;
                // The mean leaves out the replicates at the cap of the
                // search; those at a floor are the estimate 0.
                std::vector<double> estimates;
                std::copy_if(v.begin(), v.end(), std::back_inserter(estimates),
                             [](double e) { return e != 99999.0; });
                if (estimates.empty()) {
                    EXPECT_EQ(l.substr(74), "            N.A.") << which << l;
                } else {
                    EXPECT_NEAR(field(l, 74, 16), mean_of(estimates), 0.0005) << which << l;
                }
                if (k == 0) {
                    printed_tau[a] = {field(l, 42, 16), field(l, 58, 16)};
                }
                if (k == (sudden_model ? 1 : 2)) {
                    printed_theta[a] = {field(l, 42, 16), field(l, 58, 16)};
                }
                if (!sudden_model && k == 1) {
                    printed_m[a] = {field(l, 42, 16), field(l, 58, 16)};
                }
            }
            const std::vector<double> diffs = sorted(rep.mean_diffs);
            const std::string& md = lines[based[a] + 8];
            EXPECT_EQ(md.substr(0, 26), "Mean No. of pairwise diff.");
            EXPECT_NEAR(field(md, 42, 16), diffs[lo], 0.0005) << md;
            EXPECT_NEAR(field(md, 58, 16), diffs[up], 0.0005) << md;
            EXPECT_NEAR(field(md, 74, 16), mean_of(diffs), 0.0005) << md;
            const std::vector<double> sites = sorted(rep.sites);
            const std::string& ps = lines[based[a] + 9];
            ASSERT_EQ(ps.size(), 90u) << ps;
            const auto integer = [](double v) {
                std::ostringstream f;
                f << std::setw(16) << static_cast<int>(v);
                return f.str();
            };
            EXPECT_EQ(ps.substr(0, 26), std::string(11, ' ') + "No. pol. sites:");
            EXPECT_EQ(ps.substr(26, 16), integer(17));
            EXPECT_EQ(ps.substr(42, 16), integer(sites[lo])) << which;
            EXPECT_EQ(ps.substr(58, 16), integer(sites[up])) << which;
            EXPECT_NEAR(field(ps, 74, 16), mean_of(sites), 0.0005) << ps;
            EXPECT_EQ(ps[86], '.') << ps;
            // Confidence region: rows 1 to n - 1.
            for (int r = 1; r < n; ++r) {
                const std::string& l = lines[region_at[a] + 1 + static_cast<size_t>(r)];
                ASSERT_EQ(l.size(), 65u) << l;
                const std::vector<double> v = sorted(rep.rows[static_cast<size_t>(r)]);
                EXPECT_NEAR(field(l, 26, 13), PAIRS * v[lo], 0.05) << which << l;
                EXPECT_NEAR(field(l, 39, 13), PAIRS * v[up], 0.05) << which << l;
            }
            EXPECT_EQ(lines[region_at[a] + 1 + static_cast<size_t>(n)], std::string(65, '-'));
        }

        // The stored bounds are the printed ones of alpha 0.05 and 0.10, in
        // the order 2.5, 5, 95 and 97.5 %.
        const auto stored_of = [&](const std::vector<double>& values, size_t at) {
            const std::vector<double> v = sorted(values);
            EXPECT_EQ(run.results[at], v[static_cast<size_t>(c.positions[1][0])]) << which;
            EXPECT_EQ(run.results[at + 1], v[static_cast<size_t>(c.positions[2][0])]) << which;
            EXPECT_EQ(run.results[at + 2], v[static_cast<size_t>(c.positions[2][1])]) << which;
            EXPECT_EQ(run.results[at + 3], v[static_cast<size_t>(c.positions[1][1])]) << which;
        };
        stored_of(rep.params[0], 4);
        const auto printed_equal = [&](size_t at, const std::array<std::array<double, 2>, 3>& p) {
            EXPECT_NEAR(run.results[at], p[1][0], 0.0005) << which;
            EXPECT_NEAR(run.results[at + 1], p[2][0], 0.0005) << which;
            EXPECT_NEAR(run.results[at + 2], p[2][1], 0.0005) << which;
            EXPECT_NEAR(run.results[at + 3], p[1][1], 0.0005) << which;
        };
        printed_equal(4, printed_tau);
        if (sudden_model) {
            stored_of(rep.params[1], 8);
            stored_of(rep.params[2], 12);
            printed_equal(8, printed_theta);
        } else {
            // theta's bounds follow tau's, then M's, where the sudden
            // model keeps those of theta1.
            stored_of(rep.params[2], 8);
            printed_equal(8, printed_theta);
            stored_of(rep.params[1], 12);
            printed_equal(12, printed_m);
        }
        if (c.boot == 1) {
            EXPECT_TRUE(p_ssd == 0.0 || p_ssd == 1.0);
            EXPECT_TRUE(p_rag == 0.0 || p_rag == 1.0);
        }
    }
}

// The place of the bootstrap of the model's fit.
std::string bootstrap_place(Model model) {
    return model == Model::sudden ? "ann_missmatch::make_bootstrap"
                                  : "mismatchSpatialExpansion::make_bootstrap";
}

// A section whose bootstrap gave no replicate: `note`, then the fit table as
// without replicates, then the end of the section.
void expect_note_then_fit_table(const FitRun& run, const FitRun& without, const std::string& note,
                                const char* which) {
    const size_t at = run.text.find(note);
    ASSERT_NE(at, std::string::npos) << which << run.text;
    EXPECT_EQ(run.text.substr(0, at) + run.text.substr(at + note.size()), without.text + "\n")
        << which;
}

TEST(ExpansionBootstrap, NoAcceptedReplicateGivesNoPValuesNorIntervals) {
    // One iteration per search: no refit converges, so every attempt is
    // discarded until 10 B + 100 attempts were made.
    for (Model model : {Model::sudden, Model::spatial}) {
        const char* which = model == Model::sudden ? "sudden" : "spatial";
        OutputSwitches switches(true);
        const FitRun run = run_fit(model, 3, 1);
        const FitRun without = run_fit(model, 0, 1);
        EXPECT_EQ(run.num_boot, 0) << which;
        EXPECT_EQ(run.replicates, 0) << which;
        EXPECT_EQ(run.text.find("Test of goodness-of-fit"), std::string::npos) << which;
        EXPECT_EQ(run.text.find("Confidence intervals"), std::string::npos) << which;
        EXPECT_EQ(run.text.find("<mismatch"), std::string::npos) << which; // no XML table
        expect_note_then_fit_table(
            run, without,
            "\nOnly 0 of 130 attempts gave a bootstrap replicate (the others could not be "
            "simulated or their fit did not converge)\n"
            "No P-values and no confidence intervals: no bootstrap replicate\n",
            which);
        const std::string summary =
            "\t\t" + bootstrap_place(model) +
            ": sample s1: 130 of 130 bootstrap replicates did not converge and are not used\n"
            "\t\t" +
            bootstrap_place(model) + ": sample s1: 0 of 130 attempts accepted for 3 replicates\n";
        ASSERT_GE(run.log.size(), summary.size());
        EXPECT_EQ(run.log.substr(run.log.size() - summary.size()), summary) << which;
        if (model == Model::sudden) {
            // Each search that ended at its limit said so: the observed fit's, then each
            // replicate's under its number.
            const std::vector<std::string> lines = split_lines(run.log);
            ASSERT_EQ(lines.size(), 1u + 130u + 2u);
            EXPECT_EQ(lines[0].rfind("\t\tno convergence after 1 steps (#=", 0), 0u) << lines[0];
            for (size_t k = 1; k <= 130; ++k) {
                EXPECT_EQ(lines[k].rfind("\t\tsample s1, bootstrap replicate " + std::to_string(k) +
                                             ": no convergence after 1 steps",
                                         0),
                          0u)
                    << lines[k];
                EXPECT_TRUE(lines[k].ends_with("); the replicate is not used")) << lines[k];
            }
        }
        // The P-values cannot be computed; no bound is stored; the fitter
        // holds the observed fit.
        EXPECT_EQ(run.results[0], run.obs_ssd) << which;
        EXPECT_EQ(run.results[1], -1.0) << which;
        EXPECT_EQ(run.results[2], run.raggedness) << which;
        EXPECT_EQ(run.results[3], -1.0) << which;
        EXPECT_EQ(run.p_ssd, -1.0) << which;
        for (size_t k = 4; k < 16; ++k) {
            EXPECT_EQ(run.results[k], 0.0) << which << " " << k;
        }
        EXPECT_EQ(run.tau, without.tau) << which;
        EXPECT_EQ(run.theta0, without.theta0) << which;
        EXPECT_EQ(run.theta1, without.theta1) << which;
        EXPECT_EQ(run.m, without.m) << which;
        EXPECT_EQ(run.not_converged, 1) << which;
    }
}

TEST(ExpansionBootstrap, NoMemoryForTheGenealogyGivesNoPValuesNorIntervals) {
    // The genealogy of the sample's 20 gene copies cannot be allocated: no
    // replicate is simulated, the section and the log say why, and the
    // section ends as without replicates.
    for (Model model : {Model::sudden, Model::spatial}) {
        const char* which = model == Model::sudden ? "sudden" : "spatial";
        OutputSwitches switches(false);
        const FitRun without = run_fit(model, 0);
        CapturedLog log;
        FitRun run;
        {
            ExhaustedMemory none(0);
            run = run_fit(model, 3);
        }
        expect_note_then_fit_table(run, without,
                                   "\nNo P-values and no confidence intervals: not enough memory "
                                   "for the genealogy of 20 gene copies\n",
                                   which);
        EXPECT_EQ(compare_reports(log, {{"ERROR", bootstrap_place(model), 0,
                                         "sample s1: not enough memory for the genealogy of 20 "
                                         "gene copies; the bootstrap is not run, its P-values "
                                         "and confidence intervals are not computed"}}),
                  "")
            << which;
        EXPECT_EQ(run.replicates, 0) << which;
        EXPECT_EQ(run.results[1], -1.0) << which;
        EXPECT_EQ(run.results[3], -1.0) << which;
        EXPECT_EQ(run.p_ssd, -1.0) << which;
        EXPECT_EQ(run.tau, without.tau) << which;
        EXPECT_EQ(run.theta1, without.theta1) << which;
    }
}

namespace {

// A bootstrap whose replicate `replicate` runs out of memory after
// `successes` allocations have succeeded.
struct ReplicateWithoutMemory {
    Model model;
    int successes;
    int replicate;
};

// Runs the fit of `c` with 3 replicates and checks that the bootstrap stops
// at its replicate: the section ends as without replicates after a note that
// says `why` ("not enough memory to ... of bootstrap replicate <n>"), the log
// holds the MEMORY line of `memory_place` and an ERROR naming the sample and
// the replicate, and the fit's own values are those without replicates,
// which `without` receives.
FitRun expect_bootstrap_stopped(const ReplicateWithoutMemory& c, const std::string& what,
                                const char* memory_place, FitRun& without) {
    const std::string which = std::string(c.model == Model::sudden ? "sudden" : "spatial") +
                              " replicate " + std::to_string(c.replicate);
    SCOPED_TRACE(which);
    OutputSwitches switches(false);
    without = run_fit(c.model, 0);
    CapturedLog log;
    FitRun run;
    forget_analysis_left_undone();
    {
        ExhaustedMemory exhausted(c.successes);
        run = run_fit(c.model, 3);
    }
    const std::string why = what + " of bootstrap replicate " + std::to_string(c.replicate);
    // Standard error repeats it once the project has run: the run does not end in silence.
    EXPECT_EQ(analysis_left_undone(),
              "sample s1: " + why +
                  "; the bootstrap stops there, its P-values and confidence intervals are not "
                  "computed");
    forget_analysis_left_undone();
    expect_note_then_fit_table(
        run, without, "\nNo P-values and no confidence intervals: " + why + "\n", which.c_str());
    EXPECT_EQ(compare_reports(log, {{"MEMORY", memory_place, 0},
                                    {"ERROR", bootstrap_place(c.model), 0,
                                     "sample s1: " + why +
                                         "; the bootstrap stops there, its P-values and "
                                         "confidence intervals are not computed"}}),
              "");
    EXPECT_EQ(run.replicates, 0);
    EXPECT_EQ(run.p_ssd, -1.0);
    EXPECT_EQ(run.tau, without.tau);
    EXPECT_EQ(run.theta1, without.theta1);
    return run;
}

} // namespace

TEST(ExpansionBootstrap, AReplicateWithoutMemoryForItsPairsStopsTheBootstrap) {
    // The replicate whose classes of identical gene copies cannot be tabled
    // is not counted as a sample of identical copies: the bootstrap stops
    // there, the log holds the table's MEMORY line and an ERROR naming the
    // sample and the replicate, and the section ends as without replicates.
    // The allocations that succeed: the genealogy of the 20 gene copies and
    // its 39 nodes' sequences, then per attempt the work lists of the tree's
    // draw (one for the sudden, two for the spatial model) and the table of
    // the classes.
    const ReplicateWithoutMemory cases[] = {
        {Model::sudden, 1 + 1 + 39, 1},
        {Model::sudden, 1 + (1 + 39 + 1) + 1, 2},
        {Model::spatial, 1 + (2 + 39 + 1) + 2, 2},
    };
    for (const ReplicateWithoutMemory& c : cases) {
        FitRun without;
        const FitRun run = expect_bootstrap_stopped(c, "not enough memory to count the pairs",
                                                    "TTree::compute_hapl_freq()", without);
        EXPECT_EQ(run.results[1], -1.0);
        EXPECT_EQ(run.results[3], -1.0);
        EXPECT_EQ(run.theta0, without.theta0);
        EXPECT_EQ(run.m, without.m);
    }
}

TEST(ExpansionBootstrap, AReplicateWithoutMemoryForItsGenealogyStopsTheBootstrap) {
    // A list of the lineages that a replicate's draw of its genealogy takes
    // cannot be allocated: the bootstrap stops there as for its pairs, and
    // the run goes on. The allocations that succeed: the genealogy of the 20
    // gene copies and its 39 nodes' sequences, then per attempt the work
    // lists of the draw (one for the sudden, two for the spatial model) and
    // the table of the classes.
    const ReplicateWithoutMemory cases[] = {
        {Model::sudden, 1 + 39, 1},
        {Model::sudden, 1 + 39 + (1 + 1), 2},
        {Model::spatial, 1 + 39 + 1, 1},
        {Model::spatial, 1 + 39 + (2 + 1) + 1, 2},
    };
    for (const ReplicateWithoutMemory& c : cases) {
        FitRun without;
        (void)expect_bootstrap_stopped(c, "not enough memory to draw the genealogy",
                                       "TListNode::TListNode(const int size, TNode * tree)",
                                       without);
        EXPECT_EQ(TNode::hits.GetItemsInContainer(), 0);
    }
}

TEST(ExpansionBootstrap, ReplicatesThatDidNotConvergeAreNamedAndCounted) {
    // The observed fit converges; the refits get a search limit at which
    // some replicates do not converge. Each of those says in the log which
    // replicate it is (its attempt) and that it is not used; one line after
    // the bootstrap counts them; no line reads as the observed fit's. (At 50
    // steps 4 of the 9 attempts do not converge.)
    OutputSwitches switches(false);
    TNode::hits.Flush();
    initialize_ran3(SEED);
    std::ostringstream log;
    MismatchSample sample(OBSERVED, 12, GENES);
    ann_missmatch fit(&sample, nullptr, &log);
    fit.name = "s1";
    fit.init_data(0, 0, 0, 1.0);
    std::ostringstream fitted_section;
    fit.solve_least_square_rh(fitted_section);
    ASSERT_EQ(fit.not_converged, 0);
    ASSERT_EQ(log.str(), "");

    std::vector<double> freq;
    for (const std::int64_t c : OBSERVED) {
        freq.push_back(static_cast<double>(c) / PAIRS);
    }
    std::vector<double> x, y, e(510, 0.0);
    int n = fill_rows(freq, x, y);
    fit.max_steps = 50;
    fit.num_boot = 5;
    std::ostringstream out;
    fit.make_bootstrap(x.data(), y.data(), e.data(), n, 500, out, 190);
    TNode::hits.Flush();
    ASSERT_EQ(fit.replicates, 5);
    EXPECT_EQ(fit.not_converged, 0); // the observed fit's

    const std::vector<std::string> lines = split_lines(log.str());
    ASSERT_GE(lines.size(), 2u) << log.str();
    // Every simulation succeeds: the attempts are the 5 used replicates and those that did not
    // converge, the last attempt being the fifth used one.
    const std::string count = lines.back();
    const std::string head = "\t\tann_missmatch::make_bootstrap: sample s1: ";
    ASSERT_EQ(count.rfind(head, 0), 0u) << count;
    const int unconverged = std::stoi(count.substr(head.size()));
    const std::string tail = " of " + std::to_string(unconverged + 5) +
                             " bootstrap replicates did not converge and are not used";
    EXPECT_EQ(count.substr(head.size()), std::to_string(unconverged) + tail);
    ASSERT_EQ(lines.size(), static_cast<size_t>(unconverged) + 1);
    std::vector<int> numbers;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::string start = "\t\tsample s1, bootstrap replicate ";
        ASSERT_EQ(lines[k].rfind(start, 0), 0u) << lines[k];
        const size_t colon = lines[k].find(": no convergence after 50 steps (#=");
        ASSERT_NE(colon, std::string::npos) << lines[k];
        EXPECT_TRUE(lines[k].ends_with("); the replicate is not used")) << lines[k];
        numbers.push_back(std::stoi(lines[k].substr(start.size(), colon - start.size())));
    }
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_GE(numbers.front(), 1);
    EXPECT_LT(numbers.back(), unconverged + 5);
}

TEST(ExpansionBootstrap, NoReplicateAskedForWritesTheFitTableAlone) {
    // A count of 0 or less runs no bootstrap: the section of 0 replicates,
    // no replicate behind the stored values.
    OutputSwitches switches(false);
    for (Model model : {Model::sudden, Model::spatial}) {
        const FitRun none = run_fit(model, 0);
        EXPECT_EQ(none.text.find("Test of goodness-of-fit"), std::string::npos);
        for (const int asked : {-1, -2147483647 - 1}) {
            SCOPED_TRACE(asked);
            const FitRun run = run_fit(model, asked);
            EXPECT_EQ(run.text, none.text);
            EXPECT_EQ(run.replicates, 0);
            EXPECT_EQ(run.log.find("attempts"), std::string::npos);
        }
    }
}

TEST(ExpansionBootstrap, FewerAcceptedReplicatesThanAskedForAreSaidAndUsed) {
    // A search limit at which some, but not all five, replicates converge
    // within the 150 attempts.
    OutputSwitches switches(false);
    int found = 0;
    for (int steps = 20; steps <= 80 && found == 0; ++steps) {
        const FitRun run = run_fit(Model::sudden, 5, steps);
        if (run.num_boot == 0 || run.num_boot == 5) {
            continue;
        }
        found = 1;
        const std::string b = std::to_string(run.num_boot);
        const std::string note = "\nOnly " + b +
                                 " of 150 attempts gave a bootstrap replicate (the others could "
                                 "not be simulated or their fit did not converge)\n\nTest of "
                                 "goodness-of-fit:";
        EXPECT_NE(run.text.find(note), std::string::npos) << run.text;
        EXPECT_EQ(lines_equal(split_lines(run.text), "Based on " + b + " replicates").size(), 3u);
        EXPECT_NE(run.log.find("\t\tann_missmatch::make_bootstrap: sample s1: " + b +
                               " of 150 attempts accepted for 5 replicates\n"),
                  std::string::npos);
        EXPECT_GE(run.results[1], 0.0);
        EXPECT_GT(run.results[4], 0.0);
        EXPECT_EQ(run.replicates, run.num_boot);
    }
    EXPECT_EQ(found, 1) << "no search limit gives a partial acceptance";
}

// A bootstrap of the sudden fit whose replicates are given: the fit is at
// tau 3, theta0 1, theta1 50 on rows of that model, every "simulation" gives
// those rows again and each refit takes the next (tau, theta0, theta1) of the
// script. The section from the goodness-of-fit tests on.
class ScriptedBootstrap : public ann_missmatch {
  public:
    ScriptedBootstrap() : ann_missmatch(nullptr, nullptr, nullptr) {}

    std::string run(const std::vector<std::array<double, 3>>& script) {
        const std::vector<double> freq =
            model_rows([](int i) { return sudden(1.0, 50.0, 3.0, i); }, 200);
        std::vector<double> x, y;
        int n = fill_rows(freq, x, y);
        const std::vector<double> rows = y;
        std::vector<double> e(510, 0.0);
        init_data(1.0, 50.0, 3.0, 1.0);
        const Parameters shown = settle_sudden(x.data(), y.data(), n);
        reported_tau = shown[0];
        reported_theta0 = shown[1];
        reported_theta1 = shown[2];
        num_boot = static_cast<int>(script.size());
        // The sudden fit's own plan, with texts of its own and the given
        // simulation and refits in place of the model's.
        BootstrapPlan plan = sudden_bootstrap_plan();
        plan.place = "scripted";
        plan.fit = "the scripted fit";
        plan.fit_rule = "";
        plan.fit_header = "";
        plan.mean_heading = "\n";
        plan.mean_tag = "mean";
        plan.region_heading = "\n";
        plan.region_tag = "region";
        plan.simulate = [&rows](double*, double* sy, int&) {
            std::copy(rows.begin(), rows.end(), sy);
            return 1;
        };
        size_t next = 0;
        plan.refit = [&](double*, double*, int) {
            plan.set_parameters(script[next++]);
            return 1;
        };
        std::ostringstream out;
        run_bootstrap(x.data(), y.data(), e.data(), n, 500, out, 1000, plan);
        return out.str();
    }
};

// One row of a table of intervals: the label in 26, four values in 16 with
// 3 decimals, or "N.A." for the mean.
std::string interval_line(const char* label, double estimate, double low, double up,
                          const char* mean) {
    std::ostringstream line;
    line << std::fixed << std::setprecision(3) << std::setw(26) << label << std::setw(16)
         << estimate << std::setw(16) << low << std::setw(16) << up << std::setw(16) << mean
         << "\n";
    return line.str();
}

// The replicates at a floor of the search are the estimate 0, in the bounds
// and the mean values; those at the cap stand in the bounds as 99999 and no
// mean value takes them; those whose fit does not determine the parameter
// stand in neither. A line under each table says how many each row left out,
// and why. The rows are those of tau 3, theta0 1, theta1 50. Script: (3, 1,
// 50) and (5, 2, 70), estimates; (3, 0.0004, 99995), theta0 within a step of
// its floor and theta1 within a step of the cap (at theta1 = theta0 the SSD
// is another); (0.0002, 1, 99999), tau within a step of its floor and
// theta1 at the cap (tau 0.0002 still weighs theta1: its SSD at theta1 = 1
// is another); (1e-7, 2, 60), tau at its floor, where theta1 moves the SSD
// by no more than about 1e-7 of it, from theta0 to 99999: not determined.
// Sorted: tau 0, 0, 3, 3, 5 (mean 11 / 5 = 2.2); theta0 0, 1, 1, 2, 2 (mean
// 6 / 5 = 1.2); theta1 of the four that determine it 50, 70, 99999, 99999
// (mean of 50 and 70: 60). With 5 and 4 values every level takes the first
// and the last.
TEST(ExpansionBootstrap, ReplicatesAtTheCapOrNotDeterminedAreLeftOutOfTheMeans) {
    OutputSwitches switches(false);
    ScriptedBootstrap fit;
    const std::string text = fit.run({{3.0, 1.0, 50.0},
                                      {3.0, 0.0004, 99995.0},
                                      {5.0, 2.0, 70.0},
                                      {0.0002, 1.0, 99999.0},
                                      {1e-7, 2.0, 60.0}});
    const std::string table = interval_line("Tau:", 3.0, 0.0, 5.0, "2.200") +
                              interval_line("Theta0:", 1.0, 0.0, 2.0, "1.200") +
                              interval_line("Theta1:", 50.0, 50.0, 99999.0, "60.000");
    const std::string note =
        std::string(91, '-') +
        "\nReplicates at the cap of the search (99999), no estimates, left out of the mean "
        "values: Tau: 0, Theta0: 0, Theta1: 2 of 5\n"
        "Replicates whose fit does not determine the parameter, no estimates, left out of the "
        "bounds and the mean values: Tau: 0, Theta0: 0, Theta1: 1 of 5\n";
    EXPECT_EQ(occurrences(text, table), 3) << text;
    EXPECT_EQ(occurrences(text, note), 3) << text;
    // The stored 2.5, 5, 95 and 97.5 % bounds.
    const std::array<double, 16>& r = fit.boot_results;
    EXPECT_EQ(std::vector<double>(r.begin() + 4, r.end()),
              (std::vector<double>{0, 0, 5, 5, 0, 0, 2, 2, 50, 50, 99999, 99999}));

    // Every replicate at the cap: no mean of theta1.
    ScriptedBootstrap capped;
    const std::string all = capped.run({{3.0, 1.0, 99999.0}, {3.0, 1.0, 99995.0}});
    EXPECT_EQ(occurrences(all, interval_line("Theta1:", 50.0, 99999.0, 99999.0, "N.A.")), 3) << all;
    EXPECT_EQ(occurrences(all, "left out of the mean values: Tau: 0, Theta0: 0, Theta1: 2 of 2\n"),
              3)
        << all;
    EXPECT_EQ(all.find("does not determine"), std::string::npos) << all;

    // No replicate determines theta1: no bounds and no mean, and the stored
    // quantiles say so (-1).
    ScriptedBootstrap undetermined;
    const std::string none_determined =
        undetermined.run({{1e-7, 1.0, 50.0}, {1e-7, 2.0, 70.0}, {1e-7, 1.5, 99999.0}});
    std::ostringstream theta1_row;
    theta1_row << std::setw(26) << "Theta1:" << std::setw(16) << "50.000" << std::setw(16) << "N.A."
               << std::setw(16) << "N.A." << std::setw(16) << "N.A."
               << "\n";
    EXPECT_EQ(occurrences(none_determined, theta1_row.str()), 3) << none_determined;
    EXPECT_EQ(occurrences(none_determined,
                          "left out of the bounds and the mean values: Tau: 0, Theta0: 0, Theta1: "
                          "3 of 3\n"),
              3)
        << none_determined;
    EXPECT_EQ(occurrences(none_determined, interval_line("Tau:", 3.0, 0.0, 0.0, "0.000")), 3)
        << none_determined;
    const std::array<double, 16>& u = undetermined.boot_results;
    EXPECT_EQ(std::vector<double>(u.begin() + 12, u.end()), (std::vector<double>{-1, -1, -1, -1}));

    // No replicate at the cap nor undetermined: no line.
    ScriptedBootstrap plain;
    const std::string none = plain.run({{3.0, 1.0, 50.0}, {5.0, 2.0, 70.0}});
    EXPECT_EQ(occurrences(none, interval_line("Theta1:", 50.0, 50.0, 70.0, "60.000")), 3) << none;
    EXPECT_EQ(none.find("Replicates at the cap"), std::string::npos) << none;
    EXPECT_EQ(none.find("does not determine"), std::string::npos) << none;
}

void stop_after_first_replicate(int asked);

// A log stream that raises the run's stop flag when something is written to it.
class StopOnWrite : public std::streambuf {
  public:
    explicit StopOnWrite(settings& run) : run_(run) {}

  protected:
    int overflow(int c) override {
        run_.set_stop(1);
        return c;
    }

  private:
    settings& run_;
};

TEST(ExpansionBootstrap, AStopRestoresTheFittedValues) {
    // The observed fit converges; then the refits get one iteration: the
    // first replicate's refit does not converge and says so in the log, which
    // raises the stop flag; the next attempt stops the bootstrap while the
    // fitter holds that replicate's values. Nothing is set aside for the
    // replicates asked for: the largest count runs as a small one.
    for (const int asked : {50, 2147483647}) {
        SCOPED_TRACE(asked);
        stop_after_first_replicate(asked);
    }
}

void stop_after_first_replicate(int asked) {
    OutputSwitches switches(false);
    TNode::hits.Flush();
    initialize_ran3(SEED);
    settings run;
    StopOnWrite stopper(run);
    std::ostream log(&stopper);
    MismatchSample sample(OBSERVED, 12, GENES);
    ann_missmatch fit(&sample, &run, &log);
    fit.init_data(0, 0, 0, 1.0);
    std::ostringstream fitted_section;
    fit.solve_least_square_rh(fitted_section);
    ASSERT_EQ(run.is_stop(), 0);
    ASSERT_EQ(fit.not_converged, 0);
    const double tau = fit.get_tau(), theta0 = fit.get_theta0(), theta1 = fit.get_theta();
    const double ssd = fit.ssd;

    std::vector<double> freq;
    for (const std::int64_t c : OBSERVED) {
        freq.push_back(static_cast<double>(c) / PAIRS);
    }
    std::vector<double> x, y, e(510, 0.0);
    int n = fill_rows(freq, x, y);
    const std::vector<double> observed = y;
    fit.max_steps = 1;
    fit.num_boot = asked;
    const double work = run.work_done();
    std::ostringstream out;
    fit.make_bootstrap(x.data(), y.data(), e.data(), n, 500, out, 190);
    EXPECT_EQ(run.is_stop(), 1);
    EXPECT_EQ(run.work_done() - work, 2.0); // two attempts
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(fit.failed, 0);
    EXPECT_EQ(fit.replicates, 0);
    EXPECT_EQ(fit.get_tau(), tau);
    EXPECT_EQ(fit.get_theta0(), theta0);
    EXPECT_EQ(fit.get_theta(), theta1);
    EXPECT_EQ(fit.ssd, ssd);
    EXPECT_EQ(fit.not_converged, 0);
    EXPECT_EQ(fit.num_boot, asked);
    EXPECT_EQ(y, observed);
    TNode::hits.Flush();
}

TEST(ExpansionBootstrap, BothSpatialFitsWriteTheFourParameterSectionFirst) {
    // The order of the analysis for MismatchSpatialExpNumParams 2: the
    // four-parameter fit (no bootstrap), then the constant deme size fit
    // with its bootstrap, on one object.
    OutputSwitches switches(true);
    TNode::hits.Flush();
    initialize_ran3(SEED);
    MismatchSample sample(OBSERVED, 12, GENES);
    std::ostringstream out, log;
    mismatchSpatialExpansion fit(&sample, nullptr, &log);
    fit.name = "s1";
    fit.init_data(0, 0, 0, 0, 1.0);
    fit.alpha = 0.05;
    fit.num_boot = 5;
    fit.solve_least_square_spatial_expansion_4_par(out);
    fit.solve_least_square_spatial_expansion_3_par(out);
    const std::string text = out.str();
    const size_t four = text.find("Parameters of the spatial expansion assuming different deme "
                                  "size before (theta0) and after (theta1) expansion");
    const size_t three =
        text.find("Parameters of the spatial expansion assuming constant deme size");
    const size_t goodness = text.find("Test of goodness-of-fit");
    ASSERT_NE(four, std::string::npos);
    ASSERT_NE(three, std::string::npos);
    ASSERT_NE(goodness, std::string::npos);
    EXPECT_LT(four, three);
    EXPECT_LT(three, goodness);
    EXPECT_EQ(text.find("Test of goodness-of-fit", goodness + 1), std::string::npos);
    EXPECT_NE(text.find("</data> <mismatchSpatialExp pop=\"s1\" time=\"T\">\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("</data> <mismatchSpatialExpCI_0.100000 pop=\"s1\" time=\"T\">\n\n"),
              std::string::npos);
    EXPECT_EQ(fit.num_boot, 5);
    EXPECT_EQ(fit.get_theta0(), fit.get_theta());
    TNode::hits.Flush();
}

// The golden sections of the seeded fits (seed -777, XML on), per model and
// number of replicates.
struct GoldenSection {
    Model model;
    int boot;
    const char* file;
};

const GoldenSection kGoldenSections[] = {
    {Model::sudden, 0, "sudden_bootstrap_0.txt"},
    {Model::sudden, 1, "sudden_bootstrap_1.txt"},
    {Model::sudden, 100, "sudden_bootstrap_100.txt"},
    {Model::spatial, 0, "spatial_bootstrap_0.txt"},
    {Model::spatial, 1, "spatial_bootstrap_1.txt"},
    {Model::spatial, 100, "spatial_bootstrap_100.txt"},
};

std::string golden_text(const GoldenSection& c) {
    return read_file(std::string(VARNEX_TEST_DATA_DIR) + "/expansion/" + c.file);
}

TEST(ExpansionBootstrap, SeededSectionsMatchTheirGoldenText) {
    // The sections of the replicate-checked runs above (seed -777, XML on):
    // without replicates the fit table; with 1 and with 100 replicates the
    // goodness-of-fit block, the mean distribution and three interval tables
    // with their confidence regions.
    for (const GoldenSection& c : kGoldenSections) {
        OutputSwitches switches(true);
        const std::string golden = golden_text(c);
        ASSERT_FALSE(golden.empty()) << c.file;
        EXPECT_EQ(run_fit(c.model, c.boot).text, golden) << c.file;
    }
}

} // namespace

namespace {

// The fields of a line after its label: the numbers it holds.
std::vector<double> numbers_of(const std::string& line, size_t label, size_t width) {
    std::vector<double> v;
    for (size_t at = label; at + width <= line.size(); at += width) {
        v.push_back(std::stod(line.substr(at, width)));
    }
    return v;
}

// The value written after `label` on the first line that begins with it.
double after_label(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& l : lines) {
        if (l.rfind(label, 0) == 0) {
            return std::stod(l.substr(label.size()));
        }
    }
    ADD_FAILURE() << "no line " << label;
    return -1.0;
}

// Sum of squared deviations of the observed frequencies of classes 0 to 9
// from the model's.
template <class Model> double ssd_of(Model&& model) {
    double s = 0.0;
    for (size_t i = 0; i < OBSERVED.size(); ++i) {
        const double d = model(static_cast<int>(i)) - static_cast<double>(OBSERVED[i]) / PAIRS;
        s += d * d;
    }
    return s;
}

} // namespace

TEST(ExpansionBootstrap, GoldenSectionsHoldTheHandWorkedValues) {
    // What the golden sections must show whatever the simulated replicates
    // are: the observed counts of the 190 pairs, the model's counts at the
    // printed estimates (formulas typed in the test support), its SSD, the
    // raggedness index ((12^2 + 10^2 + 5^2 + 3^2 + 7^2 + 7^2 + 6^2 + 6^2 +
    // 2^2 + 4^2) / 190^2 = 468 / 36100), the observed mean number of
    // differences (714 / 190), 17 polymorphic sites, and the shape of the
    // tables: 11 rows in the mean distribution, 10 in each region, three
    // levels; with one replicate every bound is that replicate's value.
    for (const GoldenSection& c : kGoldenSections) {
        SCOPED_TRACE(c.file);
        const bool sudden_model = c.model == Model::sudden;
        const std::vector<std::string> lines = split_lines(golden_text(c));
        const double tau = after_label(lines, "Tau                                 : ");
        const double second =
            after_label(lines, sudden_model ? "Theta0                              : "
                                            : "Theta                               : ");
        const double third =
            after_label(lines, sudden_model ? "Theta1                              : "
                                            : "M                                   : ");
        const auto model = [&](int i) {
            return sudden_model ? sudden(second, third, tau, i)
                                : spatial(second, second, third, tau, i, true);
        };
        // The model column of each table: 190 pairs times the model's
        // frequency, to the 0.05 of the printing and the rounding of the
        // estimates.
        const auto expect_rows = [&](size_t header, size_t rows, size_t model_field) {
            for (size_t r = 0; r < rows; ++r) {
                const std::vector<double> v = numbers_of(lines[header + 2 + r], 0, 13);
                ASSERT_GT(v.size(), model_field) << lines[header + 2 + r];
                EXPECT_EQ(v[0], static_cast<double>(r));
                EXPECT_EQ(v[1], r < OBSERVED.size() ? static_cast<double>(OBSERVED[r]) : 0.0);
                EXPECT_NEAR(v[model_field], PAIRS * model(static_cast<int>(r)), 0.06)
                    << lines[header + 2 + r];
            }
            EXPECT_EQ(lines[header + 2 + rows].find_first_not_of('-'), std::string::npos);
        };
        if (c.boot == 0) {
            const std::string header = sudden_model ? "        #Diff     Observed    Model Freq."
                                                    : "          #Diff     Observed    Model Freq.";
            const std::vector<size_t> at = lines_equal(lines, header);
            ASSERT_EQ(at.size(), 1u);
            expect_rows(at[0], 11, 2);
            EXPECT_EQ(lines_equal(lines, "Test of goodness-of-fit:").size(), 0u);
            continue;
        }
        EXPECT_NEAR(after_label(lines, "         Sum of Squared deviation: "), ssd_of(model), 2e-8);
        EXPECT_NEAR(after_label(lines, "    Harpending's Raggedness index: "), 468.0 / 36100.0,
                    5e-9);
        for (const char* p :
             {"          P(Sim. Ssd >= Obs. Ssd): ", "        P(Sim. Rag. >= Obs. Rag.): "}) {
            const double value = after_label(lines, p);
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 1.0);
            // A share of B replicates.
            EXPECT_NEAR(value * c.boot, std::round(value * c.boot), 1e-6);
        }
        const std::vector<size_t> mean_at = lines_equal(lines, MEAN_HEADER);
        ASSERT_EQ(mean_at.size(), 1u);
        expect_rows(mean_at[0], 11, 3);

        const std::vector<size_t> based =
            lines_equal(lines, "Based on " + std::to_string(c.boot) + " replicates");
        const std::vector<size_t> region_at = lines_equal(lines, REGION_HEADER);
        ASSERT_EQ(based.size(), 3u);
        ASSERT_EQ(region_at.size(), 3u);
        // The table rows: tau, then theta0 and theta1, or M and theta.
        const double estimates[3] = {tau, sudden_model ? second : third,
                                     sudden_model ? third : second};
        for (size_t a = 0; a < 3; ++a) {
            for (size_t k = 0; k < 5; ++k) {
                const std::string& l = lines[based[a] + 5 + k];
                // A parameter whose every replicate stands at the cap of the
                // search has no mean value.
                const bool no_mean = l.ends_with("            N.A.");
                const std::vector<double> v =
                    numbers_of(no_mean ? l.substr(0, 26 + 3 * 16) : l, 26, 16);
                ASSERT_EQ(v.size(), no_mean ? 3u : 4u) << l;
                if (k < 3) {
                    EXPECT_EQ(v[0], estimates[k]) << l;
                } else if (k == 3) {
                    EXPECT_EQ(l.substr(26, 16), "           3.758") << l;
                } else {
                    EXPECT_EQ(v[0], 17.0) << l;
                }
                EXPECT_LE(v[1], v[2]) << l;
                if (c.boot == 1) {
                    if (no_mean) {
                        EXPECT_EQ(v[1], 99999.0) << l;
                    } else {
                        EXPECT_NEAR(v[1], v[3], 0.0005) << l;
                    }
                    EXPECT_EQ(v[1], v[2]) << l;
                }
            }
            expect_rows(region_at[a], 10, 4);
            for (size_t r = 0; r < 10; ++r) {
                const std::vector<double> v = numbers_of(lines[region_at[a] + 2 + r], 0, 13);
                EXPECT_LE(v[2], v[3]) << lines[region_at[a] + 2 + r];
                if (c.boot == 1) {
                    // The one replicate's counts: those of the mean distribution.
                    const std::vector<double> mean = numbers_of(lines[mean_at[0] + 2 + r], 0, 13);
                    EXPECT_EQ(v[2], mean[2]) << lines[region_at[a] + 2 + r];
                    EXPECT_EQ(v[3], mean[2]) << lines[region_at[a] + 2 + r];
                }
            }
        }
    }
}

TEST(ExpansionBootstrap, TheGenealogyIsWeighedWithTheCountingOfTheReplicatesPairs) {
    // At a bound of 10^9 bytes, the sample sizes whose bootstrap of the spatial fit (two lists of
    // lineages per draw) fits and the first that does not, worked out from the containers on a
    // 64-bit system. Each of the 2n - 1 nodes: 72 bytes, its vector of 24 in a heap chunk of 32
    // and its 400 sites (1,600 bytes) in a chunk of 1,616, 1,720 bytes. The counting of the
    // pairs, at most one class per gene copy: the first leaf (an int) and the size (8 bytes) of
    // each class in chunks of 4n + 8 and 8n + 8 rounded up to 16, the 400 polymorphic sites in
    // 1,616 and 500 rows of counts in 4,016, a row of 400 bytes per class in a chunk of 400n + 16
    // and the column of one site with its distinct values, two chunks of 4n + 8 rounded up to 16;
    // it is larger than the two lists of the draw (16n + 32) and the table of the classes
    // (4 x 524,288 + 16). For n = 259,066: 891,185,320 for the nodes and 1,036,272 + 2,072,544
    // + 1,616 + 4,016 + 103,626,416 + 2,072,544 for the pairs, 999,998,728 bytes in all; for
    // n = 259,067: 891,188,760 and 1,036,288 + 2,072,544 + 1,616 + 4,016 + 103,626,816 +
    // 2,072,576, 1,000,002,616 bytes, where the genealogy and its lists alone take 895,333,848.
    const auto bootstrap = [](double n) {
        return genealogy_bytes(n, 400, 2, pair_counting_bytes(n, 400, 500));
    };
    const MemoryBound bound{1e9, true};
    EXPECT_EQ(bootstrap(259066.0), 999998728.0);
    EXPECT_TRUE(fits_in_memory(bootstrap(259066.0), bound));
    EXPECT_EQ(bootstrap(259067.0), 1000002616.0);
    EXPECT_FALSE(fits_in_memory(bootstrap(259067.0), bound));
    EXPECT_EQ(genealogy_bytes(259067.0, 400, 2), 895333848.0);
}
