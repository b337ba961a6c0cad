// The standard block of the within-sample summary: basic indices, expected
// heterozygosity, theta from heterozygosity, numbers of alleles and, for
// microsatellites, allelic size range and the Garza-Williamson indices.
#include <cmath>
#include <iomanip>
#include <memory>
#include <optional>
#include <vector>

#include "datatypes/popdna.h"
#include "datatypes/poprflp.h"
#include "foundation/numfmt.h"
#include "popgen/popgen.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "samples/sample.h"
#include "summary/summary_table.h"

namespace summary {

namespace {

// Theta that cannot be computed at a locus, and theta from a mean
// heterozygosity of 1, whose denominator is 0 and which no finite theta
// gives: both are printed "N.A." and left out of the row's mean and s.d.
constexpr double THETA_NOT_COMPUTABLE = -9999.0;
constexpr double THETA_UNBOUNDED = 9999.0;
// Starts of the searches for the smallest and largest allele size.
constexpr int SIZE_SEARCH_LOW = -2147483647;
constexpr int SIZE_SEARCH_HIGH = 2147483647;

// Entry l of a per-locus vector; 0 for a locus the sample has no entry for.
template <class T> T at(const MY_TArrayAsVector<T>& v, int l) {
    return l < v.GetItemsInContainer() ? v[l] : T{};
}

// Whether each sample uses locus l: a locus unusable for its missing data,
// or at which the sample holds no data, shows "N.A." and stays out of the
// row's mean and s.d.
std::vector<bool> used_at(SummaryCall& c, int l) {
    std::vector<bool> used;
    for (int k = 0; k < c.n; ++k) {
        used.push_back(stats_of(c.samples, k).locus_used(l));
    }
    return used;
}

// Whether each sample has means over loci: over the L loci of the tables,
// when it uses one of them; without loci (frequency data) its means are
// those of its haplotypes.
std::vector<bool> with_means(SummaryCall& c, int L) {
    std::vector<bool> with;
    for (int k = 0; k < c.n; ++k) {
        bool any = L == 0;
        for (int l = 0; l < L && !any; ++l) {
            any = stats_of(c.samples, k).locus_used(l);
        }
        with.push_back(any);
    }
    return with;
}

// The allelic size range and the Garza-Williamson index of a sample are
// averaged over its polymorphic loci, as the line under their tables says.
constexpr const char* POLYMORPHIC_MEANS_NOTE =
    "A sample's Mean and s.d. are over its polymorphic loci (N.A. where it has none)";

// Whether each sample shows its mean over its polymorphic loci: one
// monomorphic at every locus it uses has none (NOT_COMPUTED), which shows
// "N.A." in its Mean and s.d. rows and stays out of the row's mean and s.d.
std::vector<bool> with_polymorphic_means(SummaryCall& c, int L, const std::vector<double>& means) {
    std::vector<bool> shown = with_means(c, L);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        shown[k] = shown[k] && means[k] != NOT_COMPUTED;
    }
    return shown;
}

// The totals over all samples, from their gene copies pooled.
struct Totals {
    // Per locus: whether the pooled copies leave it usable (its total is
    // shown and counts in the total mean and s.d.).
    std::vector<bool> usable;
    // Frequency data, which have no loci: the gene diversity and the number
    // of haplotypes of all samples pooled.
    double diversity = 0.0;
    double haplotypes = 0.0;
};

// The valid gene copies of locus l over all samples.
double valid_copies(int l) {
    TAlleleDB& all = PopGenetics::globalAllelicDB;
    if (l >= all.nb_loci() || all[l] == nullptr) {
        return 0.0;
    }
    double copies = 0.0;
    for (const TAllele* a : *all[l]) {
        copies += a != nullptr ? a->freq() : 0.0;
    }
    return copies;
}

// Whether the gene copies of all samples pooled leave locus l usable, by the
// rule each sample applies to its own copies: the share of missing copies is
// at most the allowed level, and a valid copy remains. A sample's missing
// copies are those that its own comparison of its copies counted (none where
// no comparison ran).
bool usable_when_pooled(SummaryCall& c, int l) {
    double copies = 0.0;
    double missing = 0.0;
    for (int k = 0; k < c.n; ++k) {
        PopGenetics& p = stats_of(c.samples, k);
        const double n = p.nb_genes();
        copies += n;
        const auto locus = static_cast<std::size_t>(l);
        if (locus < p._missDataPerLocus.size()) {
            // A share of whole gene copies: rounding gives back their number.
            missing += std::round(p._missDataPerLocus[locus] * n);
        }
    }
    const double share = copies > 0.0 ? missing / copies : 0.0;
    return share <= c.run.AllowedLevelOfMissingData && valid_copies(l) > 0.0;
}

// Frequency data: the haplotypes of all samples pooled into one sample, as
// the pass over groups pools the samples of a group (a haplotype by its
// name), with the gene diversity that each sample gets from its own.
void pool_haplotypes(SummaryCall& c, Totals& totals) {
    const std::unique_ptr<PopGenetics> all = empty_typed_sample(FREQUENCY);
    all->sample_profile = c.samples;
    all->sample_profile.DataType = FREQUENCY;
    for (int k = 0; k < c.n; ++k) {
        *all += *c.samples[k];
    }
    totals.haplotypes = all->nb_haplo_entries;
    (void)all->calc_sample_homozygosity();
    totals.diversity = all->heterozygosity();
}

Totals totals_over_samples(SummaryCall& c, int L) {
    Totals totals;
    for (int l = 0; l < L; ++l) {
        totals.usable.push_back(usable_when_pooled(c, l));
    }
    if (L == 0 && c.run.get_data_type() == FREQUENCY) {
        pool_haplotypes(c, totals);
    }
    return totals;
}

// The totals of the usable loci; the total mean and s.d. are theirs.
std::vector<double> usable_totals(const std::vector<double>& totals, const Totals& pooled) {
    std::vector<double> kept;
    for (std::size_t l = 0; l < totals.size(); ++l) {
        if (pooled.usable[l]) {
            kept.push_back(totals[l]);
        }
    }
    return kept;
}

bool haplotype_mode(const settings& s) {
    return s.get_genotypic_data() == 0 || s.get_gametic_phase() != 0;
}

// Fixed notation with the decimal point shown, right alignment, 5 decimals;
// the flags are added to those the stream carries.
void set_row_format(std::ostream& os) {
    os.setf(std::ios::fixed);
    os.setf(std::ios::showpoint);
    os.setf(std::ios::right);
    os.precision(REAL_DECIMALS);
}

// Mean and s.d. over loci of a total column: with fewer than two loci the
// plain sum and 0.
MeanSd over_loci(const std::vector<double>& totals) {
    if (totals.size() >= 2) {
        return mean_sd(totals);
    }
    MeanSd r;
    for (double v : totals) {
        r.mean += v;
    }
    return r;
}

// The mean and s.d. of a total column over its usable loci, for the rows
// "Mean" and "s.d."; none (printed "N.A.") when the table has loci and none
// of them is usable.
struct TotalStats {
    MeanSd values;
    bool shown = true;
    std::optional<double> mean() const {
        return shown ? std::optional<double>(values.mean) : std::nullopt;
    }
    std::optional<double> sd() const {
        return shown ? std::optional<double>(values.sd) : std::nullopt;
    }
};
TotalStats total_stats(const std::vector<double>& totals, const Totals& pooled) {
    const std::vector<double> kept = usable_totals(totals, pooled);
    return {over_loci(kept), totals.empty() || !kept.empty()};
}

// Segregating sites of DNA and RFLP samples, polymorphic loci otherwise.
int polymorphic_loci(SummaryCall& c, int k) {
    switch (c.run.get_data_type()) {
    case DNA:
        return dynamic_cast<PopulDNA&>(*c.samples[k]).numSegrSites();
    case RFLP:
        return dynamic_cast<PopulRFLP&>(*c.samples[k]).numSegrSites();
    default:
        return stats_of(c.samples, k).numPolymSites();
    }
}

void basic_table(SummaryCall& c) {
    SummaryTable t(c, BASIC_WIDTH, false);
    t.begin("Basic", "Basic indices", "Basic properties", true);
    t.rule();
    t.header("Statistics");
    set_row_format(c.os);
    const std::vector<double> copies =
        per_sample(c, [&](int k) { return stats_of(c.samples, k).nb_genes(); });
    t.label("No. of gene copies");
    (void)t.counts(per_sample_int(c, [&](int k) { return stats_of(c.samples, k).nb_genes(); }),
                   copies);
    c.os << "\n";
    t.label("No. of loci");
    (void)t.counts(per_sample_int(c, [&](int k) { return stats_of(c.samples, k).num_loci(); }));
    c.os << "\n";
    t.label("No. of usable loci");
    (void)t.counts(
        per_sample_int(c, [&](int k) { return stats_of(c.samples, k).nb_usable_loci(); }));
    c.os << "\n";
    const std::vector<int> polym = per_sample_int(c, [&](int k) { return polymorphic_loci(c, k); });
    c.collector.Ssd_.Flush();
    refill(c.collector.S_, as_reals(polym));
    t.label("No. of polym. loci");
    const MeanSd s = t.counts(polym);
    c.os << "\n";
    store(c.collector.MEAN_S, c.collector.mean_S, c.collector.SD_S, c.collector.sd_S, s);
    t.rule();
}

void heterozygosity_table(SummaryCall& c, int L, const Totals& pooled) {
    SummaryTable t(c, LOCUS_WIDTH, true);
    t.begin("het", "Heterozygosity", "Expected heterozygosity", false);
    t.open_element("sumExpHeterozygosity", "heteroz", false);
    t.rule();
    t.header("Locus#", "Tot. Het.");
    set_row_format(c.os);
    TAlleleDB& all = PopGenetics::globalAllelicDB;
    std::vector<double> totals;
    for (int l = 0; l < L; ++l) {
        t.locus(l);
        const std::vector<double> het =
            per_sample(c, [&](int k) { return at(stats_of(c.samples, k)._locusExpHet, l); });
        // n/(n-1) (1 - sum of squares): none for a sample of one gene copy.
        (void)t.shown_reals(het, and_with_pairs(c, used_at(c, l)));
        totals.push_back(l < all.nb_loci() ? Samples::computeHeterozygosity(all[l], 0) : 0.0);
        if (pooled.usable[static_cast<std::size_t>(l)]) {
            t.stat(totals.back());
        } else {
            t.total_not_available();
        }
        c.os << "\n";
    }
    if (L >= 1) {
        t.rule();
    }
    const std::vector<double> v = per_sample(c, [&](int k) {
        PopGenetics& p = stats_of(c.samples, k);
        return L >= 1 ? p._meanExpHet : p.heterozygosity();
    });
    TotalStats total = total_stats(totals, pooled);
    if (L == 0) {
        // Without loci (frequency data) the total is the gene diversity of
        // all samples pooled, as a sample's mean is its own (none for one
        // gene copy in all).
        total.values.mean = pooled.diversity;
        total.shown = pooled.diversity != NOT_COMPUTED;
    }
    const std::vector<bool> with = and_with_pairs(c, with_means(c, L));
    const MeanSd row = t.shown_row("Mean", v, with, total.mean());

    TSumStat& sum = c.collector;
    sum.Hsd_.Flush();
    MeanSd stored = row;
    if (haplotype_mode(c.run)) {
        const std::vector<double> diversity =
            per_sample(c, [&](int k) { return stats_of(c.samples, k).heterozygosity(); });
        refill(sum.H_, diversity);
        stored = mean_sd(diversity);
    } else {
        refill(sum.H_, v);
    }
    store(sum.MEAN_H, sum.mean_H, sum.SD_H, sum.sd_H, stored);
    store(sum.TOT_H, sum.tot_H, total.values.mean);
    if (L >= 1) {
        const std::vector<double> sd =
            per_sample(c, [&](int k) { return stats_of(c.samples, k)._sdExpHet; });
        append(sum.Hsd_, sd);
        (void)t.shown_row("s.d.", sd, with, total.sd());
    }
    t.rule();
    t.close_element();
}

// Theta from a heterozygosity H: under the infinite-allele model
// 1 / (1 - H) - 1, under the stepwise mutation model (1 / (1 - H)^2 - 1) / 2.
// In a locus row, H = 1 (and, stepwise, any H not strictly between 0 and 1)
// cannot give a theta; in the row of mean heterozygosities a zero
// denominator gives THETA_UNBOUNDED, which that row shows as "N.A.".
double theta_of(double H, bool stepwise, bool locus_row) {
    if (stepwise) {
        if (locus_row && !(H > 0.0 && H < 1.0)) {
            return THETA_NOT_COMPUTABLE;
        }
        const double d = (1.0 - H) * (1.0 - H);
        return d == 0.0 ? THETA_UNBOUNDED : 0.5 * (1.0 / d - 1.0);
    }
    if (1.0 - H == 0.0) {
        return locus_row ? THETA_NOT_COMPUTABLE : THETA_UNBOUNDED;
    }
    return 1.0 / (1.0 - H) - 1.0;
}

void theta_h_table(SummaryCall& c, int L) {
    const bool stepwise = c.run.get_data_type() == MICROSAT;
    SummaryTable t(c, LOCUS_WIDTH, false);
    t.begin("thetaH", "Theta(H)",
            stepwise ? "Theta(H) under the stepwise mutation model"
                     : "Theta(H) under the infinite-allele model",
            false);
    t.open_element("sumThetaH", "thetaH", false);
    t.rule();
    t.header("Locus#");
    set_row_format(c.os);
    for (int l = 0; l < L; ++l) {
        t.locus(l);
        const std::vector<double> theta = per_sample(c, [&](int k) {
            return theta_of(at(stats_of(c.samples, k)._locusExpHet, l), stepwise, true);
        });
        // Theta from the heterozygosity, which a sample of one gene copy
        // does not have.
        std::vector<bool> shown = and_with_pairs(c, used_at(c, l));
        for (std::size_t k = 0; k < shown.size(); ++k) {
            shown[k] = shown[k] && theta[k] != THETA_NOT_COMPUTABLE;
        }
        (void)t.shown_reals(theta, shown);
        c.os << "\n";
    }
    t.rule();
    const std::vector<double> theta = per_sample(
        c, [&](int k) { return theta_of(stats_of(c.samples, k)._meanExpHet, stepwise, false); });
    // A mean heterozygosity of 1 (one diploid individual heterozygous at
    // every locus it uses, say) bounds no theta: "N.A.", as at its loci,
    // and the mean and s.d. are over the samples that show a value.
    std::vector<bool> shown = and_with_pairs(c, with_means(c, L));
    for (std::size_t k = 0; k < shown.size(); ++k) {
        shown[k] = shown[k] && theta[k] != THETA_UNBOUNDED;
    }
    (void)t.shown_row("Theta from\nMean H", theta, shown);
    t.rule();
    t.close_element();
}

// The number of alleles of a locus of the database over all samples, less
// one when an allele is named by the missing-data character.
int total_alleles(int l, char missing) {
    TAlleleDB& all = PopGenetics::globalAllelicDB;
    if (l >= all.nb_loci()) {
        return 0;
    }
    const TLocus& locus = *all[l];
    const my_string missing_name(missing);
    int count = locus.nb_alleles();
    for (int a = locus.nb_alleles() - 1; a >= 0; --a) {
        if (locus[a] != nullptr && locus[a]->name() == missing_name) {
            --count;
            break;
        }
    }
    return count;
}

std::vector<int> number_of_alleles_table(SummaryCall& c, int L, const Totals& pooled) {
    SummaryTable t(c, LOCUS_WIDTH, true, COUNT_DECIMALS);
    t.begin("numAll", "No. of alleles", "Number of alleles", false);
    t.open_element("sumNumAlleles", "numAlleles", false);
    t.rule();
    t.header("Locus#", "Tot. number");
    set_row_format(c.os);
    std::vector<int> totals;
    for (int l = 0; l < L; ++l) {
        t.locus(l);
        (void)t.shown_counts(
            per_sample_int(c,
                           [&](int k) { return at(stats_of(c.samples, k)._locusNumAlleles, l); }),
            used_at(c, l));
        totals.push_back(total_alleles(l, c.samples.missing_data()));
        if (pooled.usable[static_cast<std::size_t>(l)]) {
            c.os << column(totals.back(), STAT_WIDTH);
        } else {
            t.total_not_available();
        }
        c.os << "\n";
    }
    if (L >= 1) {
        t.rule();
    }
    TotalStats total = total_stats(as_reals(totals), pooled);
    if (L == 0) {
        // Without loci the total is the number of haplotypes of all samples
        // pooled.
        total.values.mean = pooled.haplotypes;
    }
    // Without loci (frequency data) a sample's alleles are its haplotypes.
    const std::vector<double> v = per_sample(c, [&](int k) {
        return L >= 1 ? stats_of(c.samples, k)._meanNumAlleles : c.samples[k]->nb_haplo_entries;
    });
    const std::vector<bool> with = with_means(c, L);
    const MeanSd row = t.shown_row("Mean", v, with, total.mean());

    TSumStat& sum = c.collector;
    sum.Ksd_.Flush();
    if (haplotype_mode(c.run)) {
        const std::vector<double> haplotypes =
            per_sample(c, [&](int k) { return c.samples[k]->nb_haplo_entries; });
        refill(sum.K_, haplotypes);
        store(sum.MEAN_K, sum.mean_K, sum.SD_K, sum.sd_K, mean_sd(haplotypes));
        store(sum.TOT_K, sum.tot_K, c.samples.nb_hapl_classes);
    } else {
        refill(sum.K_, v);
        store(sum.MEAN_K, sum.mean_K, sum.SD_K, sum.sd_K, row);
        store(sum.TOT_K, sum.tot_K, total.values.mean);
    }
    if (L >= 1) {
        const std::vector<double> sd =
            per_sample(c, [&](int k) { return stats_of(c.samples, k)._sdNumAlleles; });
        append(sum.Ksd_, sd);
        (void)t.shown_row("s.d.", sd, with, total.sd());
    }
    t.rule();
    t.close_element();
    return totals;
}

// The size range of all samples together at locus l: the largest size over
// the samples that hold data there less the smallest; 0 when none does.
int total_range(SummaryCall& c, int l) {
    double smallest = SIZE_SEARCH_HIGH;
    double largest = SIZE_SEARCH_LOW;
    bool any = false;
    for (int k = 0; k < c.n; ++k) {
        const PopGenetics& p = stats_of(c.samples, k);
        if (l >= p._locusMinAlleleSize.GetItemsInContainer() ||
            l >= p._locusMaxAlleleSize.GetItemsInContainer() || at(p._locusGeneCopies, l) <= 0) {
            continue;
        }
        any = true;
        smallest = p._locusMinAlleleSize[l] < smallest ? p._locusMinAlleleSize[l] : smallest;
        largest = p._locusMaxAlleleSize[l] > largest ? p._locusMaxAlleleSize[l] : largest;
    }
    return any ? static_cast<int>(largest - smallest) : 0;
}

std::vector<int> allelic_range_table(SummaryCall& c, int L, const std::vector<int>& alleles,
                                     const Totals& pooled) {
    SummaryTable t(c, LOCUS_WIDTH, true, COUNT_DECIMALS);
    t.begin("allRange", "Allelic range", "Allelic size range", false);
    t.open_element("sumAllelicSizeRange", "range", false);
    t.rule();
    t.header("Locus#", "Tot. range");
    set_row_format(c.os);
    TSumStat& sum = c.collector;
    // Stored whatever the switches: the Garza-Williamson index of all
    // samples together, averaged over loci; it is not printed.
    sum.tot_GW = 0.0;
    std::vector<int> ranges;
    for (int l = 0; l < L; ++l) {
        t.locus(l);
        (void)t.shown_counts(
            per_sample_int(c,
                           [&](int k) { return at(stats_of(c.samples, k)._locusAllelicRange, l); }),
            used_at(c, l));
        ranges.push_back(total_range(c, l));
        if (pooled.usable[static_cast<std::size_t>(l)]) {
            c.os << column(ranges.back(), STAT_WIDTH);
        } else {
            t.total_not_available();
        }
        c.os << "\n";
        sum.tot_GW += alleles[static_cast<size_t>(l)] / (static_cast<double>(ranges.back()) + 1.0);
    }
    if (L >= 1) {
        sum.tot_GW /= L;
    }
    t.rule();
    const TotalStats total = total_stats(as_reals(ranges), pooled);
    const std::vector<double> mean =
        per_sample(c, [&](int k) { return stats_of(c.samples, k)._meanAllelicRange; });
    sum.Rsd_.Flush();
    // A sample without a mean hands NOT_COMPUTED to the collector.
    refill(sum.R_, mean);
    const std::vector<bool> with = with_polymorphic_means(c, L, mean);
    const MeanSd row = or_not_computed(t.shown_row("Mean", mean, with, total.mean()), with);
    // Stored whatever the switches.
    sum.mean_R = row.mean;
    sum.sd_R = row.sd;
    sum.tot_R = total.values.mean;
    const std::vector<double> sd =
        per_sample(c, [&](int k) { return stats_of(c.samples, k)._sdAllelicRange; });
    append(sum.Rsd_, sd);
    (void)t.shown_row("s.d.", sd, with, total.sd());
    t.rule();
    c.os << POLYMORPHIC_MEANS_NOTE << "\n";
    t.close_element();
    return ranges;
}

void garza_williamson_table(SummaryCall& c, int L) {
    SummaryTable t(c, LOCUS_WIDTH, false);
    t.begin("GW", "Garza-Williamson index", "Garza-Williamson index", false);
    t.open_element("sumGWIndex", "GWIndex", false);
    t.rule();
    t.header("Locus#");
    set_row_format(c.os);
    for (int l = 0; l < L; ++l) {
        t.locus(l);
        const std::vector<double> gw = per_sample(
            c, [&](int k) { return at(stats_of(c.samples, k)._locusGarzaWilliamson, l); });
        (void)t.shown_reals(gw, used_at(c, l));
        c.os << "\n";
    }
    t.rule();
    TSumStat& sum = c.collector;
    const std::vector<double> mean =
        per_sample(c, [&](int k) { return stats_of(c.samples, k)._meanGarzaWilliamson; });
    sum.GWsd_.Flush();
    refill(sum.GW_, mean);
    const std::vector<bool> with = with_polymorphic_means(c, L, mean);
    store(sum.MEAN_GW, sum.mean_GW, sum.SD_GW, sum.sd_GW,
          or_not_computed(t.shown_row("Mean", mean, with), with));
    const std::vector<double> sd =
        per_sample(c, [&](int k) { return stats_of(c.samples, k)._sdGarzaWilliamson; });
    append(sum.GWsd_, sd);
    (void)t.shown_row("s.d.", sd, with);
    t.rule();
    c.os << POLYMORPHIC_MEANS_NOTE << "\n";
    t.close_element();
}

// The Garza-Williamson index of each sample rescaled from its own size range
// to the range of all samples together; a sample's mean and s.d. run over
// the loci it uses.
void modified_garza_williamson_table(SummaryCall& c, int L, const std::vector<int>& ranges) {
    SummaryTable t(c, LOCUS_WIDTH, false);
    t.begin("GWN", "Garza-Williamson modified index", "Garza-Williamson modified index", false);
    t.open_element("sumModGWIndex", "modGWIndex", false);
    t.rule();
    t.header("Locus#");
    set_row_format(c.os);
    // The sample's values at the loci it uses, for its mean and s.d.
    std::vector<std::vector<double>> used_values(static_cast<std::size_t>(c.n));
    for (int l = 0; l < L; ++l) {
        t.locus(l);
        const double scale = static_cast<double>(ranges[static_cast<size_t>(l)]) + 1.0;
        const std::vector<bool> used = used_at(c, l);
        const std::vector<double> g = per_sample(c, [&](int k) {
            const PopGenetics& p = stats_of(c.samples, k);
            const double v = at(p._locusGarzaWilliamson, l) *
                             (static_cast<double>(at(p._locusAllelicRange, l)) + 1.0) / scale;
            if (used[static_cast<std::size_t>(k)]) {
                used_values[static_cast<std::size_t>(k)].push_back(v);
            }
            return v;
        });
        (void)t.shown_reals(g, used);
        c.os << "\n";
    }
    t.rule();
    const std::vector<double> mean = per_sample(c, [&](int k) {
        PopGenetics& p = stats_of(c.samples, k);
        const MeanSd r = mean_sd(used_values[static_cast<std::size_t>(k)]);
        p._meanModGarzaWilliamson = r.mean;
        p._sdModGarzaWilliamson = r.sd;
        return r.mean;
    });
    TSumStat& sum = c.collector;
    sum.NGWsd_.Flush();
    refill(sum.NGW_, mean);
    const std::vector<bool> with = with_means(c, L);
    store(sum.MEAN_NGW, sum.mean_NGW, sum.SD_NGW, sum.sd_NGW, t.shown_row("Mean", mean, with));
    const std::vector<double> sd =
        per_sample(c, [&](int k) { return stats_of(c.samples, k)._sdModGarzaWilliamson; });
    append(sum.NGWsd_, sd);
    (void)t.shown_row("s.d.", sd, with);
    t.rule();
    t.close_element();
}

} // namespace

void write_diversity_tables(SummaryCall& c) {
    const int L = stats_of(c.samples, 0)._locusExpHet.GetItemsInContainer();
    const TDataType type = c.run.get_data_type();
    const Totals pooled = totals_over_samples(c, L);
    basic_table(c);
    heterozygosity_table(c, L, pooled);
    if (type == STANDARD || type == MICROSAT) {
        theta_h_table(c, L);
    }
    const std::vector<int> alleles = number_of_alleles_table(c, L, pooled);
    if (type != MICROSAT) {
        return;
    }
    const std::vector<int> ranges = allelic_range_table(c, L, alleles, pooled);
    garza_williamson_table(c, L);
    modified_garza_williamson_table(c, L, ranges);
}

} // namespace summary

double Samples::computeHeterozygosity(TLocus* locus, char /*missing*/) {
    if (locus == nullptr) {
        return 0.0;
    }
    double N = 0.0;
    for (const TAllele* a : *locus) {
        N += a != nullptr ? a->freq() : 0.0;
    }
    if (N == 0.0) {
        return 0.0;
    }
    double S = 0.0;
    for (const TAllele* a : *locus) {
        if (a != nullptr) {
            const double p = a->freq() / N;
            S += p * p;
        }
    }
    return N > 1.0 ? N / (N - 1.0) * (1.0 - S) : 0.0;
}
