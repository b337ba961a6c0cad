/*
 * Reduces each individual of a sample to two gametes of integer allele indices and runs a Gibbs
 * chain over their phases. The constructor chooses the loci to keep and fills the gametes;
 * performGibbs then sets the class-wide parameters, has sampleConfigurations run the chain and
 * passes the counted configurations to one of two file writers. Alongside the gametes the sample
 * keeps a second form of the same data, small codes and bit sets per locus, which the window
 * matching reads. followIndividuals builds that form and onExchange must mirror every later
 * exchange in it, so prepareIndividuals has to run before the first update step.
 */
#include "phase/gp_gibbs_sample.h"

#include <cassert>
#include <cstdio>
#include <new>
#include <ostream>
#include <utility>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/public.h"

namespace {

constexpr const char* kPerformPlace = "TGenotSample::performGibbs()";

// Burn-in steps and samples between two progress reports, and the work
// units each report adds (the sample's work estimate budgets them).
constexpr long kBurnInReportSteps = 500;
constexpr double kBurnInReportWork = 100.0;
constexpr int kSamplingReportSamples = 10;
constexpr double kSamplingReportWork = 300.0;

// The shared site weights live for one estimation: cleared on every way out.
struct SiteWeightRelease {
    // Assigning a fresh vector, rather than calling clear(), gives up the storage as well as the
    // contents.
    ~SiteWeightRelease() { TGenotIndividual::siteWeight = std::vector<double>(); }
};

// The shared progress count, reached through the run's settings.
void add_work(const settings& s, double units) {
    s.set_work_done(s.work_done() + units);
}

} // namespace

// ---- Construction ----

TGenotSample::TGenotSample(const TPhenDB& phen, TAlleleDB* db, settings& s, char missing)
    : phenotypes_(&phen), allele_db_(db), sett_(&s), missing_char_(missing) {
    data_type_ = s.get_data_type();
    // This value and numLoci below belong to the class, not to one object, so constructing another
    // sample changes them for all gametes and individuals.
    TGamete::DataType = data_type_;
    num_individuals_ = phen.GetItemsInContainer();
    num_loci_ = phen.num_loci();
    // Must come before allocateLoci and fillGametes: the first needs the number of polymorphic
    // loci, the second the flags.
    num_polymorphic_ = constructReferenceHaplotype();
    TGenotIndividual::numLoci = num_polymorphic_;
    if (num_individuals_ != 0) {
        individuals_.resize(static_cast<size_t>(num_individuals_));
        best_phases_.resize(static_cast<size_t>(num_individuals_));
        for (TGenotIndividual& ind : individuals_) {
            ind.allocateLoci(num_polymorphic_);
        }
    }
    fillGametes(phen);
    has_missing_data_ = false;
}

TGenotSample::~TGenotSample() = default;

void TGenotSample::fillGametes(const TPhenDB& phen) {
    const bool microsat = data_type_ == MICROSAT;
    for (int i = 0; i < num_individuals_; ++i) {
        const TPhenotype* p = phen[i];
        TGenotIndividual& ind = individuals_[static_cast<size_t>(i)];
        // k numbers only the polymorphic loci while l runs over all of them. With flags no, yes,
        // yes, locus 1 is stored at position 0 and locus 2 at position 1; writeAlleleText relies
        // on the same packing.
        int k = 0;
        for (int l = 0; l < static_cast<int>(polymorphic_.size()); ++l) {
            if (!polymorphic_[static_cast<size_t>(l)]) {
                continue;
            }
            // The first input line goes into the first gamete, the second
            // into the second: the gametes start in the phase as read.
            for (int g = 0; g < 2; ++g) {
                TGamete& gamete = g == 0 ? ind.first_ : ind.second_;
                const TAllele* a = g == 0 ? p->pseudo_hapl0(l) : p->pseudo_hapl1(l);
                // A missing allele is missing for microsatellite data too: its
                // repeat number is the missing code, not a number read from
                // the missing-data character.
                if (a == nullptr || a->name()[0] == missing_char_) {
                    gamete.setMissing(k);
                    continue;
                }
                // The stored value is the allele's entry number in its own locus, which
                // writeAlleleText turns back into an allele through the same database.
                gamete[k] = (*allele_db_)[l]->get_allele_index(a);
                if (microsat) {
                    gamete.setMsatRepeatNumber(k, a);
                }
            }
            // Advances for a missing allele too, since the inner loop leaves with setMissing and
            // not by skipping the locus.
            ++k;
        }
    }
}

// Works in two passes: the first counts the entries of each locus whose name is not the missing
// character, the second sets flags and reference alleles. A null database counts as one without
// loci and gives 0.
int TGenotSample::constructReferenceHaplotype() {
    num_polymorphic_ = 0;
    const int n = allele_db_ != nullptr ? allele_db_->nb_loci() : 0;
    const my_string missing(missing_char_);
    std::vector<int> named(static_cast<size_t>(n), 0);
    bool any = false;
    for (int l = 0; l < n; ++l) {
        const TLocus* locus = (*allele_db_)[l];
        for (int j = 0; j < locus->nb_alleles(); ++j) {
            // The count includes the blank entry, hence the threshold above 2. Entries blank, A, G
            // and missing give 3, so the locus is polymorphic; blank, A and missing give 2, so it
            // is not.
            if ((*locus)[j]->name() != missing) {
                ++named[static_cast<size_t>(l)];
            }
        }
        any = any || named[static_cast<size_t>(l)] > 2;
    }
    // With no polymorphic locus both vectors stay empty, so code that indexes them by locus has to
    // check their size first.
    if (!any) {
        ref_alleles_.clear();
        polymorphic_.clear();
        return num_polymorphic_;
    }
    try {
        ref_alleles_.assign(static_cast<size_t>(n), nullptr);
        polymorphic_.assign(static_cast<size_t>(n), false);
    } catch (const std::bad_alloc&) {
        ref_alleles_.clear();
        polymorphic_.clear();
        E.report(MEMORY, "TGenotSample::constructReferenceHaplotype()",
                 MessageCode::NOT_ENOUGH_MEMORY);
    }
    for (int l = 0; l < n; ++l) {
        ref_alleles_[static_cast<size_t>(l)] = (*allele_db_)(l, 1);
        if (named[static_cast<size_t>(l)] > 2) {
            polymorphic_[static_cast<size_t>(l)] = true;
            ++num_polymorphic_;
        }
    }
    return num_polymorphic_;
}

// Members are copied one by one, so a new member must be added here too. The working values are
// the exception: they are rebuilt, because the individuals hold a pointer to the sample they
// report to.
TGenotSample& TGenotSample::operator=(const TGenotSample& other) {
    if (this == &other) {
        return *this;
    }
    phenotypes_ = other.phenotypes_;
    allele_db_ = other.allele_db_;
    sett_ = other.sett_;
    ref_alleles_ = other.ref_alleles_;
    polymorphic_ = other.polymorphic_;
    num_polymorphic_ = other.num_polymorphic_;
    num_loci_ = other.num_loci_;
    individuals_ = other.individuals_;
    best_phases_ = other.best_phases_;
    data_type_ = other.data_type_;
    num_individuals_ = other.num_individuals_;
    counts_ = other.counts_;
    post_alpha_sum_ = other.post_alpha_sum_;
    num_ambiguous_ = other.num_ambiguous_;
    phases_estimated_ = other.phases_estimated_;
    estimated_haplotypes_ = other.estimated_haplotypes_;
    missing_char_ = other.missing_char_;
    missing_code_ = other.missing_code_;
    has_missing_data_ = other.has_missing_data_;
    ambiguous_ = other.ambiguous_;
    // The copy follows its own individuals, when the source followed its.
    rows_ = 0;
    row_words_ = 0;
    codes_.clear();
    code_base_.clear();
    missing_code_at_.clear();
    carriers_.clear();
    match_sets_.clear();
    // A positive rows_ means the source had laid out its working values. The rebuilt codes may be
    // numbered differently, as they follow the present order of the gametes, but they are compared
    // only within one locus of one sample, so the matches stay the same.
    if (other.rows_ > 0) {
        followIndividuals();
    }
    return *this;
}

// ---- Estimation ----

void TGenotSample::prepareIndividuals() {
    num_ambiguous_ = 0;
    ambiguous_.clear();
    for (int i = 0; i < num_individuals_; ++i) {
        TGenotIndividual& ind = individuals_[static_cast<size_t>(i)];
        if (ind.checkIfAmbiguousAndFillArrays()) {
            ambiguous_.push_back(i);
            ++num_ambiguous_;
        }
        // Only ever raised here, not lowered. Once it is set, countSubHaplotypes uses the counting
        // by informative positions for every window of every individual.
        if (ind.has_missing()) {
            has_missing_data_ = true;
        }
    }
    // Comes last, so that the codes are taken from the working values as
    // checkIfAmbiguousAndFillArrays leaves them.
    followIndividuals();
}

// Rebuilds codes, carrier sets and the individuals' links from the current gametes. It is needed
// again whenever individuals_ is replaced or its gametes change other than through onExchange.
void TGenotSample::followIndividuals() {
    rows_ = 2 * num_individuals_;
    // Rounds up to whole words: 100 individuals give 200 gametes and (200 + 63) / 64 = 4 words,
    // the last one partly used.
    row_words_ = (rows_ + 63) / 64;
    const size_t P = static_cast<size_t>(num_polymorphic_);
    const size_t R = static_cast<size_t>(rows_);
    codes_.assign(P * R, 0);
    code_base_.assign(P, 0);
    missing_code_at_.assign(P, -1);
    // Codes of each locus in order of first appearance over the gametes.
    int total_codes = 0;
    std::vector<int> values;
    for (size_t l = 0; l < P; ++l) {
        values.clear();
        // Sets of all loci lie end to end. If locus 0 has 3 codes and locus 1 has 2, their bases
        // are 0 and 3, and code 1 of locus 1 is set 4.
        code_base_[l] = total_codes;
        for (size_t r = 0; r < R; ++r) {
            const TGenotIndividual& ind = individuals_[r / 2];
            const int v = (r % 2 == 0 ? ind.first_ : ind.second_).working_values()[l];
            size_t c = 0;
            // A linear search: working values 3, 1, 3, 2 receive the codes 0, 1, 0, 2. If the loop
            // runs off the end, c is already the next free code.
            while (c < values.size() && values[c] != v) {
                ++c;
            }
            if (c == values.size()) {
                values.push_back(v);
                if (v == missing_code_) {
                    // Stays -1 at a locus where no gamete is missing, which matchWindows takes as
                    // having no set of missing carriers.
                    missing_code_at_[l] = static_cast<int>(c);
                }
            }
            codes_[l * R + r] = static_cast<int>(c);
        }
        total_codes += static_cast<int>(values.size());
    }
    // Sized only now, because the number of sets is known once all loci have been coded.
    carriers_.assign(static_cast<size_t>(total_codes) * static_cast<size_t>(row_words_), 0);
    for (int l = 0; l < num_polymorphic_; ++l) {
        for (int r = 0; r < rows_; ++r) {
            carriers(l, code(l, r))[r / 64] |= std::uint64_t{1} << (r % 64);
        }
    }
    // One set for each of the eight MatchSet values by which matchWindows addresses this buffer.
    match_sets_.assign(8 * static_cast<size_t>(row_words_), 0);
    for (int i = 0; i < num_individuals_; ++i) {
        // The individuals keep a plain pointer to this object, so it must stay at its address
        // while they are in use.
        individuals_[static_cast<size_t>(i)].sample_ = this;
        individuals_[static_cast<size_t>(i)].index_ = i;
    }
}

// Brings codes and carrier sets in line with one exchange in time independent of the sample size.
// No new code can arise, since the two values merely change places within the locus.
void TGenotSample::onExchange(const int& i, const int& l) {
    const size_t at =
        static_cast<size_t>(l) * static_cast<size_t>(rows_) + 2 * static_cast<size_t>(i);
    const int a = codes_[at];
    const int b = codes_[at + 1];
    // Equal codes leave both forms unchanged. The test is also required: with a == b the two XORs
    // below would work on the same set.
    if (a == b) {
        return;
    }
    std::swap(codes_[at], codes_[at + 1]);
    // Gametes 2i and 2i + 1 are neighbours in one word: both change carrier.
    const int r = 2 * i;
    // Before the exchange, set a holds only the first of the two bits and set b only the second,
    // so flipping both moves each to its neighbour. For i = 5 these are bits 10 and 11 of word 0.
    // As 2i is even and a word has 64 bits, the pair never straddles two words.
    const std::uint64_t both = std::uint64_t{3} << (r % 64);
    carriers(l, a)[r / 64] ^= both;
    carriers(l, b)[r / 64] ^= both;
}

// Requires at least one ambiguous individual, which sampleConfigurations ensures by returning
// early when there is none.
void TGenotSample::updateStep(double rec_share) {
    // Truncation gives each index an equal share: with 4 ambiguous individuals a draw of 0.6 gives
    // 2.4 and picks entry 2. The draw must stay below 1 to remain in range.
    const int pick = static_cast<int>(num_ambiguous_ * gibbs_uniform());
    const int i = ambiguous_[static_cast<size_t>(pick)];
    TGenotIndividual& ind = individuals_[static_cast<size_t>(i)];
    // With a share of 0 the second number is not drawn at all, so the setting also alters how a
    // seeded random stream is consumed.
    if (rec_share > 0.0 && gibbs_uniform() < rec_share) {
        ind.buildLocalGenotype_Orvel_simple_around_het_loci_with_rec_step(this, i);
    } else {
        ind.buildLocalGenotype_Orvel_simple_around_het_loci(this, i);
    }
}

// Unambiguous individuals are recorded too, so each list receives one record per sample and the
// writer can treat all individuals alike.
void TGenotSample::recordSample(std::vector<TPhaseConfigurations>& distinct) const {
    for (int i = 0; i < num_individuals_; ++i) {
        distinct[static_cast<size_t>(i)].record(individuals_[static_cast<size_t>(i)]);
    }
}

void TGenotSample::performGibbs() {
    const settings& s = *sett_;
    const int N = s.GibbsNumSamples;
    post_alpha_sum_ = 0.0;
    TGenotIndividual::alpha = s.GibbsAlphaInitValue;
    TGenotIndividual::epsilon = s.GibbsEpsilonValue;
    TGenotIndividual::winSize = s.gibbs_window_size;
    TGenotIndividual::gamma = s.GibbsGamma;
    TGenotIndividual::winAroundHetSites = s.GibbsHetSiteInfluenceZone;
    num_ambiguous_ = 0;
    phases_estimated_ = false;

    // Declared outside the try block, so the weights outlast both the sampling and the file
    // writing and go when the function returns.
    const SiteWeightRelease release_site_weights;
    // Each individual's distinct configurations, counted as they are sampled.
    std::vector<TPhaseConfigurations> distinct;
    bool completed = false;
    try {
        completed = sampleConfigurations(distinct);
    } catch (const std::bad_alloc&) {
        distinct.clear();
        ambiguous_.clear();
        E.report(MEMORY, kPerformPlace, MessageCode::NOT_ENOUGH_MEMORY);
    }
    // Neither a stopped run nor one that ran out of memory sets completed, so both skip the files.
    if (completed && s.GibbsOutputGamPhase != 0) {
        if (num_ambiguous_ == 0) {
            writeNoAmbiguous(N);
        } else {
            writeDrawnPhases(distinct, N);
        }
    }
    // Only the list is emptied; num_ambiguous_ keeps its value for later readers.
    ambiguous_.clear();
}

bool TGenotSample::sampleConfigurations(std::vector<TPhaseConfigurations>& distinct) {
    const settings& s = *sett_;
    const long B = s.GibbsBurnIn;
    const long T = s.GibbsSamplingInterval;
    const int N = s.GibbsNumSamples;
    const double R = s.GibbsPercentageOfRecSteps;
    char text[128];

    distinct.resize(static_cast<size_t>(num_individuals_));
    if (num_individuals_ > 0) {
        const std::vector<double> weights(static_cast<size_t>(num_polymorphic_), 1.0);
        TGenotIndividual::createAndFillSiteWeight(weights.data(), num_polymorphic_);
    }
    // Has to precede the random exchanges, which are reported to the layout built here.
    prepareIndividuals();
    // Random initial phases.
    for (TGenotIndividual& ind : individuals_) {
        for (int l = 0; l < num_polymorphic_; ++l) {
            // Every locus of every individual uses one number, ambiguous or not; a draw of 0.5 or
            // more exchanges the alleles.
            if (static_cast<int>(2.0 * gibbs_uniform()) == 1) {
                ind.exchangeAlleles(l);
            }
        }
    }
    // Counts as completed, but phases_estimated_ stays false, and performGibbs writes the note
    // instead of drawn phases.
    if (num_ambiguous_ == 0) {
        return true;
    }

    for (long step = 1; step <= B; ++step) {
        updateStep(R);
        // The stop flag is read only at these reports, so up to 500 steps may pass before a stop
        // takes effect. A burn-in of 1200 steps reports at 500 and 1000, adding 200 work units.
        if (step % kBurnInReportSteps == 0) {
            add_work(s, kBurnInReportWork);
            std::snprintf(text, sizeof text, " burnin  Zephon algorithm: %li/%li", step, B);
            s.set_message(text);
            s.print_message();
            if (s.is_stop() != 0) {
                return false;
            }
        }
    }
    for (long sample = 1; sample <= N; ++sample) {
        // Only the state after T updates is recorded, which thins the chain: the run makes B + N *
        // T updates in all.
        for (long step = 0; step < T; ++step) {
            updateStep(R);
        }
        recordSample(distinct);
        if (sample % kSamplingReportSamples == 0) {
            add_work(s, kSamplingReportWork);
            std::snprintf(text, sizeof text, " Gibbs sampling Zephon algorithm: %li/%i ", sample,
                          N);
            s.set_message(text);
            s.print_message();
            if (s.is_stop() != 0) {
                return false;
            }
        }
    }

    // Best phases: the most frequent configuration, the earliest among equals.
    // Without a drawn sample there is none.
    if (N < 1) {
        return true;
    }
    for (int i = 0; i < num_individuals_; ++i) {
        TPhaseConfigurations& list = distinct[static_cast<size_t>(i)];
        // Sorting also reorders the list that writeDrawnPhases draws from later, so positions
        // noted before this point no longer apply.
        list.sort();
        best_phases_[static_cast<size_t>(i)] =
            list.individual(0, individuals_[static_cast<size_t>(i)]);
        std::snprintf(text, sizeof text, "Writing phase Individual #%i/%i ", i + 1,
                      num_individuals_);
        s.set_message(text);
        if (s.is_stop() != 0) {
            return false;
        }
    }
    // Set only after the loop has finished, so a stop halfway never leaves a partly filled
    // best_phases_ marked as usable.
    phases_estimated_ = true;
    return true;
}

// ---- Phase-distribution files ----

void TGenotSample::writeNoAmbiguous(int n) {
    // Starts at output 0 and includes n, whereas writeDrawnPhases starts at 1. With n = 3 and
    // enough outputs the note goes to outputs 0 to 3.
    for (int t = 0; t <= n && t < sett_->nb_phase_outputs(); ++t) {
        if (sett_->is_stop() != 0) {
            return;
        }
        std::ofstream& out = sett_->phase_stream(t);
        (void)open_append_file_or_warn(out, sett_->phase_file_name(t).c_str(),
                                       "TGenotSample::writeNoAmbiguous()");
        out << "#No ambiguous individuals";
        out.close();
    }
}

void TGenotSample::writeDrawnPhases(const std::vector<TPhaseConfigurations>& distinct, int n) {
    for (int t = 1; t <= n && t < sett_->nb_phase_outputs(); ++t) {
        // A stopped run writes no further file.
        if (sett_->is_stop() != 0) {
            return;
        }
        std::ofstream& out = sett_->phase_stream(t);
        // The phases are drawn whether or not the file opened, so that the
        // random stream runs on as it does for every file.
        (void)open_append_file_or_warn(out, sett_->phase_file_name(t).c_str(),
                                       "TGenotSample::writeDrawnPhases()");
        for (int i = 0; i < num_individuals_; ++i) {
            const TPhaseConfigurations& list = distinct[static_cast<size_t>(i)];
            // n is the number of recorded samples, and each list got one record per sample, so it
            // is the total over the list's configurations.
            const int drawn = getRandomPhase(list, n);
            // The names are read from the phenotypes, so the files must be written before
            // releasePhenotypes.
            assert(phenotypes_ != nullptr);
            out << "\t\t\t" << as_text((*phenotypes_)[i]->name()) << "\t"
                << "1 \t";
            writeAlleleText(out, list.alleles(drawn, 0));
            out << "\n"
                << "\t\t\t"
                << "\t"
                << "           "
                << "\t";
            writeAlleleText(out, list.alleles(drawn, 1));
            out << "\n";
        }
        out.close();
    }
}

void TGenotSample::writeAlleleText(std::ostream& os, const TGamete& g) const {
    writeAlleleText(os, g.allele_entries());
}

void TGenotSample::writeAlleleText(std::ostream& os, const int* entries) const {
    int k = 0;
    for (int l = 0; l < num_loci_; ++l) {
        const TAllele* a = nullptr;
        // The size is tested before the flag is read, as both vectors are empty when no locus is
        // polymorphic.
        const bool poly =
            l < static_cast<int>(polymorphic_.size()) && polymorphic_[static_cast<size_t>(l)];
        if (!poly) {
            a = l < static_cast<int>(ref_alleles_.size()) ? ref_alleles_[static_cast<size_t>(l)]
                                                          : nullptr;
        } else {
            // Taken and advanced even when the entry is missing; otherwise all later loci would
            // read their neighbour's entry.
            const int entry = entries[k++];
            a = entry == missing_code_ ? nullptr : (*allele_db_)(l, entry);
        }
        if (a != nullptr) {
            os << as_text(a->name());
        } else {
            os << missing_char_;
        }
        os << " ";
    }
}

void TGenotSample::writeSample(std::ostream& os, TAlleleDB& db) const {
    for (const TGenotIndividual& ind : individuals_) {
        ind.writePhase(os, db, num_loci_, polymorphic_, missing_char_);
    }
}
