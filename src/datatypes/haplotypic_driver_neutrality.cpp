// The neutrality tests of the DNA and RFLP driver whose P-values come from
// coalescent simulations of samples of the same size: Tajima's D and Fu's
// Fs, with their batch lines "tajima.sum" and "fu_fs.sum".
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "datamodel/hapldb.h"
#include "datatypes/haplotypic_driver.h"
#include "foundation/errors.h"
#include "foundation/memory_limit.h"
#include "runenv/glbobj.h"

namespace {

constexpr int TAJIMA_RULE = 42;
// Fu's test reports under the place the statistics layer gives them.
constexpr const char* kFuFsPlace = "PopulDNA::Fu_Fs()";
constexpr int FU_RULE = 47;
// Where a genealogy that cannot be allocated for a test's simulations is
// reported.
constexpr const char* kTajimaPlace = "HaplotypicDriver::tajima()";
constexpr const char* kFuPlace = "HaplotypicDriver::fu()";

// Simulated samples of the neutrality tests: the rate-draw parameters and
// the probability that a four-state mutation is a transition.
constexpr double EQUAL_SITE_RATES = 0.0; // gamma shape 0: no site rates
constexpr double RATE_DRAW_B = 1.0;
constexpr double RATE_DRAW_C = 1.0;
constexpr double TRANSITION_PROBABILITY = 0.33;
// The progress counter grows by one every this many simulations.
constexpr int SIMULATIONS_PER_STEP = 50;
// Precisions and widths of the neutrality tests' lines.
constexpr int TEST_PRECISION = 5;
constexpr int RFLP_TAJIMA_PRECISION = 4;
constexpr int TEST_WIDTH = 8;
constexpr int FU_WIDTH = 12;
// The batch lines of both tests.
constexpr int BATCH_PRECISION = 6;
// The rounding of a sum of n values and of their squares, in units of the
// last place of the sum of squares per value (see
// SimulatedMoments::standard_deviation).
constexpr double kRoundingUnitsPerValue = 2.0;

} // namespace

// ---- Simulated samples of the neutrality tests ----

double SimulatedMoments::standard_deviation(int n, const char* place) const {
    if (n < 2) {
        return 0.0;
    }
    const double v = variance(n);
    if (v > 0.0) {
        return std::sqrt(v);
    }
    // The sum of squares less the square of the sum over n is exact but for
    // the rounding of the n additions and squares behind each: it errs by no
    // more than this many units of the last place of the sum of squares
    // (which is at least the square of the sum over n).
    const double rounding = kRoundingUnitsPerValue * (n + 1) * DBL_EPSILON * squares;
    if (squares - sum * sum / n >= -rounding) {
        return 0.0;
    }
    if (place != nullptr) {
        E.report(WARNING, place, MessageCode::ATTEMPT_TO_COMPUTE_NEGATIVE_SQRT);
    }
    return 0.0;
}

std::unique_ptr<PopGenetics> HaplotypicDriver::simulated_sample(Haplo_DB& definitions) {
    std::unique_ptr<PopGenetics> x = new_sample();
    if (x->read_simulated_sample(sample_.getGeneTree(), definitions, neutrality_.model, &run_) ==
        0) {
        return nullptr;
    }
    (void)x->check_data();
    (void)x->evaluate_polymorphism(run_);
    simulated_weights(*x);
    // Nothing reads the standard deviations of a simulated sample's matrix.
    x->_distMatStorage = MatrixStorage::lower_triangle;
    (void)x->compute_distance_matrix(nullptr, &run_, 0);
    molecular_diversity_of(*x);
    return x;
}

void HaplotypicDriver::simulation_progress(int i) {
    if (i % SIMULATIONS_PER_STEP == 0) {
        run_.set_work_done(run_.work_done() + 1.0);
        run_.print_message();
    }
}

namespace {

// Releases the shared hit counters of the genealogy once a loop is over, so
// that the next simulations (perhaps on another number of sites) create
// them anew.
void release_hits(PopGenetics& sample) {
    if (sample.getGeneTree().sample_size() > 0) {
        TNode::hits.Flush();
    }
}

} // namespace

bool HaplotypicDriver::genealogy_for_simulations(int n, const char* test, const char* place) {
    if (run_.NumSimulFuTest <= 0 || n <= 0) {
        return true;
    }
    // The genealogy of the sample's size, with the sequences of its nodes, is weighed before the
    // first simulation, once an earlier one is given back.
    TTree& tree = sample_.getGeneTree();
    (void)tree.allocate_tree(0);
    const int sites = sample_._nbUsableLoci;
    const std::string why =
        "not enough memory for the genealogy of " + std::to_string(n) + " gene copies";
    // The sequences take the heap that an earlier genealogy left free first.
    const double needed = genealogy_bytes(n, sites, 1) -
                          std::min(heap_bytes_held_free(), genealogy_sequence_bytes(n, sites));
    const MemoryBound bound = memory_the_process_may_take();
    if (!fits_in_memory(needed, bound)) {
        const std::string detail = gene_copy_refusal(
            sample_.sample_name.c_str(), n,
            std::string("the genealogy that each simulation of ") + test + " draws, " +
                std::to_string(2LL * n - 1) + " nodes with a sequence of " + std::to_string(sites) +
                " sites each,",
            needed, bound,
            "lower the counts of its haplotypes, or ask for no simulation (NumSimulFuTest=0)");
        E.report(ERROR, place, MessageCode::NOT_ENOUGH_MEMORY_FOR_ONE_ENTRY_PER_GENE_COPY,
                 my_string(detail.c_str()));
        keep_analysis_left_undone(detail);
    } else if (tree.allocate_tree(n, &run_) != 0 && tree.make_sequences(sites, &run_) == 1) {
        // Each node has its sequence, which every simulation fills.
        return true;
    } else if (stopped()) {
        // The stop came while the nodes or their sequences were made: the caller ends the
        // section as stopped.
        (void)tree.release_nodes(&run_);
        return false;
    } else {
        (void)tree.allocate_tree(0);
        E.report(ERROR, place, MessageCode::NOT_ENOUGH_MEMORY,
                 my_string(("sample " + std::string(sample_.sample_name.c_str()) + ": " + why +
                            "; " + test + " runs no simulation and its P-value is not computed")
                               .c_str()));
    }
    doc() << "\n"
          << test << " simulations not run: " << why << "; P-value not computed\n"
          << std::endl;
    return false;
}

bool HaplotypicDriver::simulate(double rate, bool stop_each, double observed,
                                const std::function<SimulatedMeasure(PopGenetics&)>& measure,
                                SimulationTally& tally) {
    bool go_on = true;
    for (int i = 1; i <= run_.NumSimulFuTest && go_on; ++i) {
        if (stop_each && stopped()) {
            go_on = false;
            break;
        }
        // Every loop of a simulation, over the nodes of its genealogy, the mutations and the
        // leaves, reads the stop, which ends the section as stopped.
        if (sample_.simulate_sample(rate, sample_._nbUsableLoci, neutrality_.model,
                                    EQUAL_SITE_RATES, RATE_DRAW_B, RATE_DRAW_C,
                                    TRANSITION_PROBABILITY, &run_) == 0) {
            // The mutations were refused (reported): the leaves hold no new
            // replicate, so the loop ends here.
            go_on = !stopped();
            break;
        }
        Haplo_DB definitions;
        const std::unique_ptr<PopGenetics> x = simulated_sample(definitions);
        if (x == nullptr) {
            go_on = !stopped();
            break;
        }
        const SimulatedMeasure m = measure(*x);
        ++tally.done;
        tally.at_most_observed += m.statistic <= observed ? 1 : 0;
        tally.at_most_zero += m.statistic <= 0.0 ? 1 : 0;
        tally.first.add(m.first);
        tally.second.add(m.second);
        simulation_progress(i);
        go_on = i % SIMULATIONS_PER_STEP != 0 || !stopped();
    }
    release_hits(sample_);
    // The genealogy is given back once its simulations are over, with the stop read among its
    // nodes: a stopped run leaves them to the end of the process, which comes within moments.
    (void)sample_.getGeneTree().release_nodes(&run_);
    return go_on;
}

// ---- Tajima's test ----

bool HaplotypicDriver::tajima() {
    sample_._tajimaPi = NOT_COMPUTED;
    const NeutralityTraits& traits = neutrality_;
    if (!begin_section(TAJIMA_TITLE, TAJIMA_RULE, TAJIMA_CITATIONS,
                       "Testing neutrality: Computing Tajima's D ...")) {
        return false;
    }
    restart_clock();
    engine_log() << traits.tajima_log;
    tajima_settings();
    // A sample that uses none of its sites compares its copies nowhere: it
    // has no pi, and its S of 0 counts no site.
    const bool compared = !compares_no_locus();
    if (compared) {
        (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
        molecular_diversity_of(sample_);
    }

    const int n = static_cast<int>(sample_.sample_size);
    const int d_sites = tajima_d_sites(sample_);
    const int S = segregating_sites(sample_);
    (void)sample_.tajimaD(n, sample_._pi, d_sites);
    // A sample of one gene copy holds no pair of copies: neither pi nor D
    // (whose a1 is 0) is computed; nor are they without a usable site.
    const bool pairs = !sample_.one_gene_copy() && compared;
    sample_._tajimaPi = pairs ? sample_._pi : NOT_COMPUTED;

    std::fstream& out = doc();
    out.setf(std::ios::right, std::ios::adjustfield);
    const int precision = traits.binary_layout ? RFLP_TAJIMA_PRECISION : TEST_PRECISION;
    const auto observed = [pairs, precision](double v) {
        return FixedOrNotAvailable{v, TEST_WIDTH, precision, pairs};
    };
    if (traits.binary_layout) {
        // The sample size, a real of the RFLP sample, has the decimals of
        // the block's simulation lines, whatever the sections before left.
        out << "Sample size                           : "
            << Fixed{sample_.sample_size, TEST_WIDTH, TEST_PRECISION} << "\n"
            << "No. of segregating sites (S)          : " << std::setw(TEST_WIDTH) << S << "\n"
            << "Mean No. of pairwise differences (Pi) : " << observed(sample_._pi)
            << "\nDistance method                       : "
            << "Pairwise difference (no Gamma correction)\n"
            << "Tajima's D                            : " << observed(sample_._tajimaD)
            << std::endl;
    } else {
        out << "Sample size                           : " << std::setw(TEST_WIDTH) << n << "\n"
            << "No. of sites with substitutions (S)   : " << std::setw(TEST_WIDTH) << S << "\n"
            << "Mean No. of pairwise differences (Pi) : " << observed(sample_._pi)
            << "\nDistance method                       : "
            << "Pairwise difference (no Gamma correction, indels not taken into account)\n"
            << "\nTajima's D                            : " << observed(sample_._tajimaD) << "\n";
    }
    if (!pairs) {
        // No statistic to hold simulations against, no P-value, and no
        // batch line (as "fu_fs.sum" has none for an Fs not computed): the
        // file's D column has no value that could stand for a missing one.
        sample_._pTajimaD = NOT_COMPUTED;
        out << "\nTajima's D not computed: "
            << (compared ? "a sample of one gene copy holds no pair of gene copies"
                         : "the sample uses no site at the allowed level of missing data")
            << "; no simulation run, P-value not computed\n"
            << std::endl;
        // What follows without a format of its own (the next sample's sample
        // size) prints as it does after the simulation lines of a sample of
        // pairs, which leave the document at their precision.
        if (run_.NumSimulFuTest > 0) {
            set_fixed(out, TEST_PRECISION);
        }
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }

    const double theta_s = sample_.theta_S(n, S);
    const double observed_d = sample_._tajimaD;
    const bool genealogy = genealogy_for_simulations(n, "Tajima's test", kTajimaPlace);
    if (!genealogy && stopped()) {
        return false;
    }
    if (!genealogy) {
        sample_._pTajimaD = NOT_COMPUTED;
    }
    std::ofstream* line = batch(_TAJIMA_, ofs_tajima);
    if (line != nullptr) {
        set_fixed(*line, BATCH_PRECISION);
        name_pair(*line);
        *line << n << "\t" << S << "\t" << theta_s << "\t" << sample_._pi << "\t"
              << sample_._tajimaD << "\t" << sample_._pTajimaD;
    }
    if (!genealogy) {
        // D stands, without simulations to hold it against: the batch line
        // ends before the simulation columns, as with no simulation asked for.
        if (line != nullptr) {
            *line << "\n";
        }
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }

    SimulationTally tally;
    const bool ended = simulate(
        theta_s / 2.0, traits.stop_check_per_simulation, observed_d,
        [this, n](PopGenetics& x) {
            const double theta_i = x.theta_S(n, segregating_sites(x));
            const double d_i = x.fast_tajimaD(n, x._pi, tajima_d_sites(x));
            return SimulatedMeasure{d_i, theta_i, d_i};
        },
        tally);
    if (!ended) {
        return false;
    }
    const int done = tally.done;
    const SimulatedMoments& thetas = tally.first;
    const SimulatedMoments& ds = tally.second;
    if (done > 0) {
        sample_._pTajimaD = tally.p_value();
        if (line != nullptr) {
            tally.write_columns(*line);
        }
        const auto value = [](double v) { return Fixed{v, TEST_WIDTH, TEST_PRECISION}; };
        // The s.d. are worked out before the lines are written: a warning
        // about them stands on lines of its own, above the block, never in
        // a value's place.
        const double sd_theta = thetas.standard_deviation(done, traits.tajima_variance_place);
        const double sd_d = ds.standard_deviation(done, traits.tajima_variance_place);
        out << "\nNo. of simulations                    : " << std::setw(TEST_WIDTH) << done
            << "\nObs. Theta(S)                         : " << value(theta_s)
            << "\nMean Theta(S)                         : " << value(thetas.mean(done))
            << "\nS.D. Theta(S)                         : " << value(sd_theta)
            << "\nMean D                                : " << value(ds.mean(done))
            << "\nS.D. D                                : " << value(sd_d)
            << "\n\nP(D simul &lt; D obs)                    : " << value(sample_._pTajimaD)
            << "\n\n";
    }
    if (line != nullptr) {
        *line << "\n";
    }
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}

// ---- Fu's Fs test ----

namespace {

// The reason the observed Fs could not be computed, after "Fu's Fs test
// cannot be computed: " in the section.
std::string fs_refusal(PopGenetics& sample, double theta_pi, int classes) {
    std::ostringstream why;
    if (theta_pi <= 0.0) {
        why << "theta(pi) is 0 with " << classes
            << " alleles (no difference between them counts at the distance weights and sites "
               "used)";
    } else if (!sample.fu_fs_covered(classes)) {
        why << "too many alleles, or too large sample";
    } else {
        why << std::fixed << std::setprecision(TEST_PRECISION) << "the probability of " << classes
            << " alleles or more at theta(pi) = " << theta_pi << " is "
            << sample.calc_p_chakraborty_test(classes, theta_pi) << ", Fs is not finite";
    }
    return why.str();
}

} // namespace

void HaplotypicDriver::fs_not_computed(double theta_pi, int classes) {
    std::fstream& out = doc();
    const std::string why = fs_refusal(sample_, theta_pi, classes);
    // Fu_Fs reported the first two causes itself; the third has its report
    // here.
    if (theta_pi > 0.0 && sample_.fu_fs_covered(classes)) {
        E.report(WARNING, kFuFsPlace, MessageCode::NUMERICAL_ERROR,
                 my_string(("Fu's Fs not computed: " + why).c_str()));
    }
    out << "Fs                           : not computed\n"
        << "\nFu's Fs test cannot be computed: " << why << "\n"
        << std::endl;
    sample_._fusFS = 0.0;
    sample_._pFusFS = NOT_COMPUTED;
    sample_._fusFSComputed = false;
}

void HaplotypicDriver::fs_not_possible() {
    // Neither a sample of one gene copy (no pair of copies, so no theta(pi)),
    // nor one that uses none of its sites (no theta(pi) either), nor one of
    // one allele (whose section says that Fs cannot be computed) has an Fs: the summary shows
    // "N.A." and leaves it out of the mean and s.d., where a 0 would pull them towards 0.
    sample_._fusFS = 0.0;
    sample_._pFusFS = NOT_COMPUTED;
    sample_._fusFSComputed = false;
    sample_._fusFSNotPossible = true;
}

bool HaplotypicDriver::fu() {
    sample_._fusFSComputed = false;
    sample_._fusFSNotPossible = false;
    sample_._fuExpNumAlleles = NOT_COMPUTED;
    if (!begin_section(FU_TITLE, FU_RULE, FU_CITATIONS, "Testing neutrality: Fu's Fs test ...")) {
        return false;
    }
    std::fstream& out = doc();
    if (sample_.sample_size <= 1.0) {
        out << "Fu's Fs test cannot be computed if only one gene in sample\n" << std::endl;
        fs_not_possible();
        return true;
    }
    if (!ewens_numbers("\t\t", "\t\tFile not found... skipping task !\n")) {
        return true;
    }
    restart_clock();
    engine_log() << "\tPerforming Fu's Fs neutrality test ..."
                 << "\n";
    check_and_evaluate();
    if (compares_no_locus()) {
        // No theta(pi) without a site at which to compare the copies: no
        // Fs, no simulation and no batch line, as for a sample of one gene
        // copy; the summary leaves it out of the row's mean and s.d.
        const FixedOrNotAvailable not_available{0.0, FU_WIDTH, TEST_PRECISION, false};
        out << "Original No. of alleles(k)   :" << std::setw(FU_WIDTH) << sample_.nb_haplo_entries
            << "\n"
            << "Theta(Pi)                    :" << not_available << "\n"
            << "Exp. No. of alleles          :" << not_available << "\n"
            << "Fs                           : not computed\n"
            << "\nFu's Fs test cannot be computed: the sample uses no site at the allowed level "
               "of missing data, so theta(pi) is not known\n"
            << std::endl;
        fs_not_possible();
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    fu_settings();
    (void)sample_.compute_distance_matrix(nullptr, &run_, 0);
    molecular_diversity_of(sample_);
    const double theta_pi = sample_.theta_pi(sample_._pi);
    const bool inferred = run_.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    if (inferred && !classes_built_) {
        classes_from_matrix();
    }
    const int k = sample_.nb_haplo_entries;
    const int classes = inferred ? classes_.GetItemsInContainer() : k;
    const double n = sample_.sample_size;
    const auto value = [](double v) { return Fixed{v, FU_WIDTH, TEST_PRECISION}; };
    if (classes < 2) {
        set_fixed(out, TEST_PRECISION);
        out << "\nSample size                  :" << std::setw(FU_WIDTH) << n
            << "\nObs. k                       :" << std::setw(FU_WIDTH) << classes << "\n"
            << "Fu's Fs test cannot be computed if only one allele in sample\n"
            << std::endl;
        fs_not_possible();
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    const bool computed = sample_.Fu_Fs(theta_pi, classes, sample_._fusFS, true) == 1 &&
                          std::isfinite(sample_._fusFS);
    if (inferred) {
        out << "Original No. of alleles      :" << std::setw(FU_WIDTH)
            << sample_.nb_haplotypes_before_merge << "\n"
            << "Actual No. of # alleles  (k) :" << std::setw(FU_WIDTH) << classes << "\n";
    } else {
        out << "Original No. of alleles(k)   :" << std::setw(FU_WIDTH) << k << "\n";
    }
    const double expected = sample_.k_est(theta_pi, static_cast<int>(n));
    sample_._fuExpNumAlleles = expected;
    out << "Theta(Pi)                    :" << value(theta_pi) << "\n"
        << "Exp. No. of alleles          :" << value(expected) << "\n";
    if (!computed) {
        // Fs of the observed sample could not be computed: no value, no
        // simulation to hold against it, no P-value, and no batch line (as
        // for a sample of one allele), since the file's Fs column has no
        // value that could stand for a missing one.
        fs_not_computed(theta_pi, classes);
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    sample_._fusFSComputed = true;
    out << "Fs                           :" << value(sample_._fusFS) << "\n";

    std::ofstream* line = batch(_FU_FS_, ofs_fu_fs);
    if (line != nullptr) {
        set_fixed(*line, BATCH_PRECISION);
        name_pair(*line);
        *line << static_cast<int>(n) << "\t" << k << "\t" << theta_pi << "\t" << sample_._fusFS;
    }

    const int size = static_cast<int>(n);
    const bool genealogy = genealogy_for_simulations(size, "Fu's Fs test", kFuPlace);
    if (!genealogy && stopped()) {
        return false;
    }
    if (!genealogy) {
        // Fs stands, without simulations to hold it against: the batch line
        // ends before the simulation columns, as with no simulation asked for.
        sample_._pFusFS = NOT_COMPUTED;
        if (line != nullptr) {
            *line << "\n";
        }
        engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
        return true;
    }
    const double observed_fs = sample_._fusFS;
    SimulationTally tally;
    const bool simulated = simulate(
        theta_pi / 2.0, false, observed_fs,
        [this](PopGenetics& x) {
            const double theta_i = x.theta_pi(x._pi);
            double fs_i = 0.0;
            (void)x.Fu_Fs(theta_i, x.nb_haplo_entries, fs_i, neutrality_.simulated_fu_reports);
            return SimulatedMeasure{fs_i, theta_i, static_cast<double>(x.nb_haplo_entries)};
        },
        tally);
    if (!simulated) {
        return false;
    }
    const int done = tally.done;
    const SimulatedMoments& thetas = tally.first;
    const SimulatedMoments& alleles = tally.second;
    if (done > 0) {
        sample_._pFusFS = tally.p_value();
        const char* place = neutrality_.fu_variance_place;
        // As in Tajima's test: any warning about the s.d. comes before the block.
        const double sd_theta = thetas.standard_deviation(done, place);
        const double sd_k = alleles.standard_deviation(done, place);
        out << "\nNo. of simulations           :" << std::setw(FU_WIDTH) << done
            << "\nMean Theta(Pi)               :" << value(thetas.mean(done))
            << "\nS.D. Theta(Pi)               :" << value(sd_theta)
            << "\nMean k                       :" << value(alleles.mean(done))
            << "\nS.D. k                       :" << value(sd_k)
            << "\n\nProb(sim_Fs &lt;=obs_Fs)        :" << value(sample_._pFusFS) << "\n\n";
        if (line != nullptr) {
            tally.write_columns(*line);
        }
    } else {
        sample_._pFusFS = NOT_COMPUTED;
    }
    if (line != nullptr) {
        *line << "\n";
    }
    engine_log() << "\tdone ! (" << elapsed_ms() << " ms)\n";
    return true;
}
