// The molecular diversity table of the within-sample summary: substitution
// and indel counts of DNA samples, their private substitution sites, the
// mean number of pairwise differences, the theta estimators, and the number
// of sites with more than two states over all samples.
#include <iomanip>
#include <vector>

#include "datatypes/popdna.h"
#include "foundation/numfmt.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "samples/sample.h"
#include "summary/summary_table.h"

namespace summary {

namespace {

// States a site needs over all samples to count as a multi-state site.
constexpr int MULTI_STATE_MIN = 3;
// The bits of ComputeTheta.
constexpr int THETA_H_BIT = 1;
constexpr int THETA_S_BIT = 2;
constexpr int THETA_K_BIT = 4;
constexpr int THETA_PI_BIT = 8;

bool computed(double v) {
    return v >= 0.0;
}

// Site i is polymorphic and usable in the sample; a sample whose flags do
// not reach that far has neither.
bool polymorphic_and_usable(const PopGenetics& p, int i) {
    const auto site = static_cast<size_t>(i);
    return site < p.polym_flags.size() && site < p._useSite.size() && p.polymSite(i) != 0 &&
           p.usableSite(i) != 0;
}

// The sites of all samples with at least three states: a site counts when
// some sample has it polymorphic and usable, and when the alleles observed
// there (those of the project's allele database after its blank entry)
// are at least three once the gaps, missing data and (DNA) ambiguity codes
// among them are set aside, the first observed allele as any other, so
// that the count does not hang on the order of the lines.
int multi_state_sites(SummaryCall& c) {
    const int S = PopGenetics::globalSubstPolymSites.GetItemsInContainer();
    Population& first = *c.samples[0];
    const TAlleleDB* db = first.sample_alleles;
    if (S == 0 || db == nullptr) {
        return 0;
    }
    const bool dna = c.run.get_data_type() == DNA;
    const my_string gap("-");
    const my_string missing(first.sample_profile.MissingData);
    const int first_observed = db->blanks_made != 0 ? 1 : 0;
    int count = 0;
    for (int i = 0; i < S; ++i) {
        bool flagged = false;
        for (int k = 0; k < c.n && !flagged; ++k) {
            flagged = polymorphic_and_usable(stats_of(c.samples, k), i);
        }
        if (!flagged || i >= db->nb_loci()) {
            continue;
        }
        const TLocus& locus = *(*db)[i];
        const int observed = locus.nb_alleles() - first_observed;
        if (observed < MULTI_STATE_MIN) {
            continue;
        }
        int invalid = 0;
        for (int a = first_observed; a < locus.nb_alleles(); ++a) {
            const my_string& name = locus[a]->name();
            if (name == gap || name == missing || (dna && isAmbiguous(name) != 0)) {
                ++invalid;
            }
        }
        if (observed - invalid >= MULTI_STATE_MIN) {
            ++count;
        }
    }
    return count;
}

void count_row(SummaryTable& t, const char* label, const std::vector<int>& values) {
    t.label(label);
    (void)t.counts(values);
    t.os() << "\n";
}

void dna_rows(SummaryCall& c, SummaryTable& t, int S, int M) {
    auto dna = [&](int k) -> PopulDNA& { return sample_as<PopulDNA>(c.samples, k); };
    count_row(t, "No. of transitions", per_sample_int(c, [&](int k) { return dna(k).num_ts(); }));
    count_row(t, "No. of transversions", per_sample_int(c, [&](int k) { return dna(k).num_tv(); }));
    count_row(t, "No. of substitutions",
              per_sample_int(c, [&](int k) { return dna(k).num_subst(); }));
    count_row(t, "No. of indels", per_sample_int(c, [&](int k) { return dna(k).num_del(); }));
    count_row(t, "No. of ts. sites", per_sample_int(c, [&](int k) { return dna(k).num_ts_s(); }));
    count_row(t, "No. of tv. sites", per_sample_int(c, [&](int k) { return dna(k).num_tv_s(); }));
    t.label("No. of subst. sites");
    (void)t.counts(per_sample_int(c, [&](int k) { return dna(k).num_subst_s(); }));
    if (S > 0) {
        c.os << "  Total:" << column(M, STAT_WIDTH);
    }
    c.os << "\n";

    c.samples.computeNumPrivateSubstSitesPerPop(c.run);
    const std::vector<int> private_sites =
        per_sample_int(c, [&](int k) { return dna(k)._numPrivateSubstSites; });
    // A sample that uses no site has no site of its own: "N.A.", out of the
    // row's mean and s.d., and NOT_COMPUTED for the collector.
    std::vector<bool> using_sites;
    std::vector<double> private_values = as_reals(private_sites);
    for (int k = 0; k < c.n; ++k) {
        using_sites.push_back(!dna(k).no_usable_locus());
        if (!using_sites.back()) {
            private_values[static_cast<std::size_t>(k)] = NOT_COMPUTED;
        }
    }
    refill(c.collector.prS_, private_values);
    t.label("No. private subst. sites");
    (void)t.shown_counts(private_sites, using_sites);
    t.os() << "\n";
    count_row(t, "No. of indel sites",
              per_sample_int(c, [&](int k) { return dna(k).num_del_s(); }));

    const std::vector<double> pi = per_sample(c, [&](int k) { return dna(k).pi(); });
    refill(c.collector.Pi_, pi);
    // No pair of copies in a sample of one gene copy, and no locus at which
    // to compare them in one that uses none: no mean difference.
    t.label("Pi");
    const MeanSd r = t.shown_reals(pi, with_comparisons(c));
    c.os << "\n\n";
    store(c.collector.MEAN_PI, c.collector.mean_Pi, c.collector.SD_PI, c.collector.sd_Pi, r);
}

void theta_rows(SummaryCall& c, SummaryTable& t) {
    const settings& s = c.run;
    const TDataType type = s.get_data_type();
    const bool sites = type == DNA || type == RFLP;
    const bool haplotypes = s.get_genotypic_data() == 0 || s.get_gametic_phase() != 0;
    // Theta(S) and theta(pi) compare the gene copies at their sites: a
    // sample that uses none has neither, and stays out of their means.
    const std::vector<bool> pairs = with_pairs(c);
    const std::vector<bool> compared = with_comparisons(c);
    auto row = [&](const char* label, double (PopGenetics::*value)() const,
                   bool over_sites = false) {
        t.guarded_row(label,
                      per_sample(c, [&](int k) { return (stats_of(c.samples, k).*value)(); }),
                      computed, over_sites ? compared : pairs);
    };
    if ((s.ComputeTheta & THETA_K_BIT) != 0 && haplotypes) {
        row("Theta_k", &PopGenetics::thetaK);
        row("Theta_k_lower", &PopGenetics::thetaKInf);
        row("Theta_k_upper", &PopGenetics::thetaKSup);
    }
    if ((s.ComputeTheta & THETA_H_BIT) != 0) {
        row("Theta_H", &PopGenetics::thetaH);
        row("s.d. Theta_H", &PopGenetics::sdThetaH);
    }
    if (sites && (s.ComputeTheta & THETA_S_BIT) != 0) {
        row("Theta_S", &PopGenetics::thetaS, true);
        row("s.d. Theta_S", &PopGenetics::sdThetaS, true);
    }
    if (sites && (s.ComputeTheta & THETA_PI_BIT) != 0) {
        row("Theta_pi", &PopGenetics::thetaPi, true);
        row("s.d. Theta_pi", &PopGenetics::sdthetaPi, true);
    }
}

} // namespace

void write_molecular_table(SummaryCall& c) {
    SummaryTable t(c, STATISTICS_WIDTH, false);
    t.begin("moldiv", "Molecular diversity", "Molecular diversity indexes", false);
    t.open_element("sumMolecDivIndexes", "moldiv", true);
    t.rule();
    t.header("Statistics");
    c.os.setf(std::ios::right);
    const int S = PopGenetics::globalSubstPolymSites.GetItemsInContainer();
    const int M = multi_state_sites(c);
    if (c.run.get_data_type() == DNA) {
        dna_rows(c, t, S, M);
    }
    store(S > 0 && c.collector.TOT_S, c.collector.tot_S, M);
    theta_rows(c, t);
    t.close_element();
    t.rule();
}

} // namespace summary

void Samples::computeNumPrivateSubstSitesPerPop(settings& s) {
    if (s.get_data_type() != DNA || NbPopulations() == 0) {
        return;
    }
    const int n = NbPopulations();
    if (summary::sample_as<PopulDNA>(*this, 0).transition_weight() == 0.0) {
        return;
    }
    for (int k = 0; k < n; ++k) {
        summary::sample_as<PopulDNA>(*this, k)._numPrivateSubstSites = 0;
    }
    const auto& flagged = PopGenetics::globalSubstPolymSites;
    for (int i = 0; i < flagged.GetItemsInContainer(); ++i) {
        if (flagged[i] == 0) {
            continue;
        }
        int holders = 0;
        int holder = 0;
        for (int k = 0; k < n; ++k) {
            const PopulDNA& p = summary::sample_as<PopulDNA>(*this, k);
            if (p.no_usable_locus()) {
                continue; // a sample that uses no site holds none of them
            }
            const auto site = static_cast<size_t>(i);
            const bool ts = site < p._tsSiteFlags.size() && p._tsSiteFlags[site] != 0;
            const bool tv = site < p._tvSiteFlags.size() && p._tvSiteFlags[site] != 0;
            if (ts || tv) {
                ++holders;
                holder = k;
            }
        }
        if (holders == 1) {
            ++summary::sample_as<PopulDNA>(*this, holder)._numPrivateSubstSites;
        }
    }
}
