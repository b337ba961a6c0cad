// The genotype assignment test: allele frequencies per sample and locus by EM
// (unknown gametic phase) or gamete frequencies by counting (known phase),
// then the log-likelihood of every individual's genotype in every sample,
// with a floor frequency for what a sample lacks.
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

#include "datamodel/alldb.h"
#include "datamodel/phendb.h"
#include "differentiation/diffpop.h"
#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "population/plain_em.h"
#include "runenv/html_out.h"
#include "runenv/output_switch.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "runenv/xml.h"
#include "samples/sample.h"

namespace {

// Place names handed to the error reports: the first goes with a zero gamete sum in known phase,
// the second with the failures of the unknown-phase branch.
constexpr const char* kHaplotypeFrequencies = "PopGenetics::calc_hapl_dat_hapl_freq()";
constexpr const char* kFrequenciesPlace = "IndLikelihood::calc_alleles_freqs()";
// A frequency below this counts as absent: the floor stands in for it.
constexpr double kAbsentFrequency = 1e-15;
// Convergence threshold of the one-locus EM estimates.
constexpr double kEmEpsilon = 1e-7;
// Threshold of the clean-up that removes every estimated haplotype.
constexpr double kRemoveAll = 2.0;

// Used for allele frequencies only. The known-phase branch marks an absent gamete with a negative
// value instead, so it does not pass through this threshold.
double frequency_or_floor(double f, double floor) {
    return f < kAbsentFrequency ? floor : f;
}

// The frequency of allele a in sample j; 0 when no sample gave it one.
double allele_frequency(const TAllele* a, int j) {
    // A null allele or a frequency vector too short for j counts as frequency 0, which the caller
    // turns into the floor, so an allele that received no estimate still contributes a finite
    // factor.
    if (a == nullptr || a->pop_freqs_length() <= j) {
        return 0.0;
    }
    return a->pop_freq(j);
}

// The frequency of the first gamete of `list` equal to g; -1 when none is.
double gamete_frequency(const MY_TArrayAsVector<TPopHaplotype*>* list, const TPopHaplotype* g) {
    // The negative result keeps "not in this sample" apart from any real frequency; the caller
    // tests for it with q < 0.
    if (list == nullptr || g == nullptr) {
        return -1.0;
    }
    // Gametes are compared by content, not by address, because the list holds counted copies and
    // never the individual's own gamete objects.
    for (const TPopHaplotype* h : *list) {
        if (*h == *g) {
            return h->freq();
        }
    }
    return -1.0;
}

} // namespace

// Solves (1 - f)^(2n) = 0.95 for f. With 10 individuals, ln 0.95 / 20 is about -0.002565, and the
// floor is about 0.00256; a larger sample gives a lower floor. The count must be above 0: at 0 the
// exponential falls to 0 and the floor would be 1, which is why likelihood_in_a_pop skips empty
// samples before calling this.
double IndLikelihood::floor_frequency(int individuals) {
    return 1.0 - std::exp(std::log(0.95) / (2.0 * individuals));
}

bool IndLikelihood::calc_alleles_freqs() {
    Samples& all = *samples;
    // Without genotypic data there is nothing to estimate, and this is not a failure:
    // likelihood_in_a_pop returns at once on the same test.
    if (all.GenotypicData != 1) {
        return true;
    }
    const int n = all.NbPopulations();
    if (all.GameticPhase == 0) {
        if (sett->InitialConditionsEM < 1 || sett->MaximumNumOfIterationsEM < 1) {
            E.report(ERROR, kFrequenciesPlace, MessageCode::INVALID_VALUE_ASSIGNED_TO_KEYWORD,
                     my_string(("InitialConditionsEM=" + std::to_string(sett->InitialConditionsEM) +
                                ", MaximumNumOfIterationsEM=" +
                                std::to_string(sett->MaximumNumOfIterationsEM) +
                                ": the EM of the allele frequencies has no start or no "
                                "iteration; the genotype assignment test is not computed")
                                   .c_str()));
            return false;
        }
        TAllele::numPop = n;
        for (int s = 0; s < n; ++s) {
            Population& sample = *all[s];
            const int nb_loci = sample.sample_genotypes.num_loci();
            for (int l = 0; l < nb_loci; ++l) {
                TPopHaploDB estimates;
                TPhenDB one_locus;
                // One locus at a time, so an estimated haplotype carries a single allele and its
                // frequency is that allele's frequency in the sample; GetAt(0) below relies on
                // this.
                const int selection[2] = {1, l};
                one_locus.create_temp_PhenDB(selection, sample.sample_genotypes);
                int nb_maxima = 0;
                double no_inbreeding = 0.0;
                const double ln_l = sample.calc_ML_hapl_freq_hill95_LD(
                    one_locus, estimates, *sett, nb_maxima, 0, no_inbreeding, nullptr, nullptr, 0,
                    sett->InitialConditionsEM, sett->MaximumNumOfIterationsEM, kEmEpsilon);
                // A stopped estimation is not treated as a failure: its estimates go on to be
                // stored like those of a finished one.
                if (!ln_likelihood_found(ln_l) && ln_l != STOPPED_ESTIMATION) {
                    double remove_all = kRemoveAll;
                    estimates.cleanDB(remove_all);
                    estimates.empty();
                    std::ostringstream what;
                    what << "sample " << sample.pop_name().c_str() << ", locus " << l + 1
                         << ": no estimate of the allele frequencies was found; the genotype "
                            "assignment test is not computed";
                    E.report(ERROR, kFrequenciesPlace, MessageCode::NUMERICAL_ERROR,
                             my_string(what.str().c_str()));
                    // Alleles of earlier loci and samples may already hold frequency vectors here.
                    // They stay listed in alleles_with_freqs, and the guard in run() releases
                    // them.
                    return false;
                }
                for (int h = 0; h < estimates.GetItemsInContainer(); ++h) {
                    const TPopHaplotype& estimate = *estimates[h];
                    TAllele* a = estimate.nb_loci() > 0 ? estimate.GetAt(0) : nullptr;
                    if (a == nullptr) {
                        continue;
                    }
                    // The vector is made by the first sample that shows the allele; later samples
                    // find length n and only write their own entry, so the allele is recorded once
                    // for release. An allele seen in samples 0 and 2 of 3 is pushed at sample 0,
                    // and entry 1 is not written here.
                    if (a->pop_freqs_length() != n) {
                        if (a->make_pop_freqs(n) == 0) {
                            E.report(MEMORY, kFrequenciesPlace, MessageCode::NOT_ENOUGH_MEMORY);
                        }
                        alleles_with_freqs.push_back(a);
                    }
                    a->pop_freq(s) = estimate.freq();
                }
                // No frequency exceeds 1, so a threshold of 2 takes out all haplotypes. The
                // frequencies needed later have already been copied to the alleles.
                double remove_all = kRemoveAll;
                estimates.cleanDB(remove_all);
                estimates.empty();
            }
        }
        return true;
    }
    // Known phase: the gametes are counted on copies, so the samples' own
    // phenotypes and haplotype databases stay as they were.
    for (int s = 0; s < n; ++s) {
        Population& sample = *all[s];
        std::vector<TPopHaplotype*> working;
        for (const TPhenotype* p : sample.sample_genotypes) {
            // Both gametes of an individual are counted, weighted by the observed count of its
            // phenotype. One A/A and one A/B, each observed once, give A = 3 and B = 1, hence 0.75
            // and 0.25 after the division below.
            for (const TPopHaplotype* g : {p->ps_hapl0(), p->ps_hapl1()}) {
                if (g == nullptr) {
                    continue;
                }
                TPopHaplotype* found = nullptr;
                for (TPopHaplotype* w : working) {
                    if (*w == *g) {
                        found = w;
                        break;
                    }
                }
                if (found != nullptr) {
                    found->inc_freq(p->obs_count());
                    continue;
                }
                // gamete_copies owns the copy and working only points at it. Growth of the vector
                // moves the owning pointers, not the gametes, so the raw pointers stay valid.
                gamete_copies.push_back(std::make_unique<TPopHaplotype>(*g));
                working.push_back(gamete_copies.back().get());
                // Overwrites the frequency that came along with the copy; without this the count
                // would start from the source gamete's value.
                working.back()->set_freq(p->obs_count());
            }
        }
        double sum = 0.0;
        for (const TPopHaplotype* w : working) {
            sum += w->freq();
        }
        // Written as a negation so that a NaN sum is caught too. A sample without any gamete also
        // ends here, with its list left empty.
        if (!(sum > 0.0)) {
            // This sample's gametes take the floor everywhere; the next
            // samples are estimated all the same.
            E.report(ERROR, kHaplotypeFrequencies,
                     MessageCode::SUM_OF_HAPLOTYPE_FREQUENCIES_IS_ZERO, sample.pop_name());
            continue;
        }
        // Counts become frequencies before the gametes are listed, and the sample's list receives
        // pointers to the copies held in gamete_copies.
        for (TPopHaplotype* w : working) {
            w->set_freq(w->freq() / sum);
            (void)sample.assignment_haplotypes->Add(w);
        }
    }
    return true;
}

void IndLikelihood::likelihood_in_a_pop(Population* sample) {
    Samples& all = *samples;
    if (all.GenotypicData != 1) {
        return;
    }
    std::ostream& os = *sett->ofs();
    const int n = all.NbPopulations();
    for (const TPhenotype* p : sample->sample_genotypes) {
        os << std::setw(col_width) << as_text(p->name()) << "\t";
        for (int j = 0; j < n; ++j) {
            const Population& in = *all[j];
            const int individuals = in.sample_genotypes.GetItemsInContainer();
            if (individuals == 0) {
                // No floor exists for an empty sample: the cell is not computed.
                os << std::setw(col_width) << "na";
                continue;
            }
            // The floor depends on the sample of the column, not on the individual's own sample,
            // so it is recomputed for each cell.
            min_freq = floor_frequency(individuals);
            double l = 1.0;
            if (all.GameticPhase == 0) {
                for (int locus = 0; locus < p->pheno_length(); ++locus) {
                    const TAllele* a = p->pseudo_hapl0(locus);
                    const TAllele* b = p->pseudo_hapl1(locus);
                    // Loci are multiplied as independent, with Hardy-Weinberg proportions within a
                    // locus. Frequencies 0.5 and 0.2 give 2 x 0.5 x 0.2 = 0.2 for a heterozygote,
                    // whose logarithm is about -1.609; a homozygote at 0.5 gives 0.25.
                    l *= frequency_or_floor(allele_frequency(a, j), min_freq) *
                         frequency_or_floor(allele_frequency(b, j), min_freq);
                    // This compares addresses: two copies of one allele must be the same object,
                    // or a homozygote would be doubled.
                    if (a != b) {
                        l *= 2.0;
                    }
                }
            } else {
                const TPopHaplotype* g0 = p->ps_hapl0();
                const TPopHaplotype* g1 = p->ps_hapl1();
                const double q0 = gamete_frequency(in.assignment_haplotypes, g0);
                const double q1 = gamete_frequency(in.assignment_haplotypes, g1);
                // The whole gamete is the unit here, so one that differs from all those of the
                // sample at a single locus already takes the floor. A null gamete takes it as
                // well.
                l = (q0 < 0.0 ? min_freq : q0) * (q1 < 0.0 ? min_freq : q1);
                // The factor 2 needs two known gametes that differ in content; equal gametes may
                // be separate objects.
                if (g0 != nullptr && g1 != nullptr && !(*g0 == *g1)) {
                    l *= 2.0;
                }
            }
            os << std::setprecision(3) << column(std::log(l), col_width);
        }
        os << "\n";
    }
}

int IndLikelihood::run() {
    Samples& all = *samples;
    const int n = all.NbPopulations();
    // The samples' gamete lists exist while the test runs, whatever way it ends.
    struct ListsBack {
        IndLikelihood& test;
        // Runs on each return from run(). The samples' pointers are cleared before the lists they
        // refer to are destroyed, and the lists go before the gamete copies their entries point
        // at.
        ~ListsBack() {
            Samples& s = *test.samples;
            for (int i = 0; i < s.NbPopulations(); ++i) {
                s[i]->assignment_haplotypes = nullptr;
            }
            for (TAllele* a : test.alleles_with_freqs) {
                a->release_pop_freqs();
            }
            test.alleles_with_freqs.clear();
            test.gamete_lists.clear();
            test.gamete_copies.clear();
        }
    } back{*this};
    // The guard already exists at this point, so an exception while the lists are being made still
    // undoes those lent so far.
    for (int i = 0; i < n; ++i) {
        gamete_lists.push_back(std::make_unique<MY_TArrayAsVector<TPopHaplotype*>>(10, 10));
        all[i]->assignment_haplotypes = gamete_lists.back().get();
    }
    col_width = 10;
    if (sett->ofs() == nullptr) {
        return 1;
    }
    std::fstream& os = *sett->ofs();
    print_js_doc_entry(*sett, 1, "_genot_assignment", "Genotype assignment");
    os << "\n===========================================================\n"
       << "== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==\n"
       << "===========================================================\n\n";
    References(os, "assignment_test_1995", 0);
    References(os, "assignment_dispersal_1998", 2);

    os << "\nList of labels for population samples used below:"
       << "\n=================================================\n";
    const TXmlTag labels(my_string("genotPopLabels"));
    if (xmlOutput) {
        os << labels.open() << "\n";
    }
    os << "Sample label  \tSample name\n"
       << "------------  \t----------\n";
    for (int i = 0; i < n; ++i) {
        os << "       " << i + 1 << ":\t" << as_text(all[i]->pop_name()) << "\n";
    }
    if (xmlOutput) {
        os << labels.close() << "\n";
    }

    // The label list is already written by now, so the section stays in the document with this
    // message in place of the matrices. The return value is 1 here too and does not tell the
    // caller of the failure.
    if (!calc_alleles_freqs()) {
        os << "\nThe likelihoods of the individual genotypes are not computed: the EM found no "
              "allele frequencies (see the log).\n";
        return 1;
    }
    os << "\n";
    // Logged once per empty sample here, rather than for each "na" cell that the matrices will
    // show.
    for (int i = 0; i < n; ++i) {
        if (all.GenotypicData == 1 && all[i]->sample_genotypes.GetItemsInContainer() == 0) {
            engine_log() << "Genotype assignment: the sample " << all[i]->pop_name()
                         << " has no individuals; the likelihoods in it are shown as na\n";
        }
    }
    // One matrix per sample: its rows are that sample's individuals, its columns all the samples,
    // numbered as in the label list above.
    for (int i = 0; i < n; ++i) {
        Population* sample = all[i];
        const TXmlTag matrix(my_string("genotypeLikelihoodMatrix"), my_string("pop"),
                             sample->pop_name());
        if (xmlOutput) {
            os << matrix.open() << "\n";
        }
        os.setf(std::ios::right, std::ios::adjustfield);
        os << "Sample" << i + 1 << "\n----------\n";
        os << std::setw(col_width) << "   ";
        for (int j = 1; j <= n; ++j) {
            os << column(j, col_width);
        }
        os << "\n";
        // likelihood_in_a_pop sets only width and precision, so fixed notation must be on before
        // the call for precision 3 to mean three decimals.
        os.setf(std::ios::fixed, std::ios::floatfield);
        os.setf(std::ios::showpoint);
        os << std::setprecision(3);
        likelihood_in_a_pop(sample);
        os << "\n";
        if (xmlOutput) {
            os << matrix.close() << "\n";
        }
    }
    // Reached only when the matrices were written; the early returns leave the clean-up of allele
    // frequencies to the guard alone.
    if (sett->allele_db_ptr != nullptr) {
        sett->allele_db_ptr->reset_all_pop_freqs();
    }
    return 1;
}
