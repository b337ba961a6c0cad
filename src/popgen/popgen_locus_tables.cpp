// Per-locus allele and heterozygosity tables: for every locus of a sample the
// valid gene copies, the alleles, the observed and expected heterozygosity
// and, for microsatellites, the allele sizes, allelic range and
// Garza-Williamson statistic; whether the sample uses the locus; their means
// over the loci it uses; the table of the polymorphic loci among them; and
// the mean allele sizes alone.
#include <climits>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/meansd.h"
#include "foundation/numfmt.h"
#include "foundation/public.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/settings.h"

namespace {

// Dash rules of the table: without and with the microsatellite columns.
constexpr int RULE_PLAIN = 49;
constexpr int RULE_MICROSAT = 69;
// Starting values of the smallest and largest allele size of a locus.
constexpr int NO_SMALLEST_SIZE = INT_MAX;
constexpr int NO_LARGEST_SIZE = -INT_MAX;

// The size of a microsatellite allele: the integer part of its name's leading
// decimal number plus 0.5 (0 without a number), kept within the int range.
int allele_size(const TAllele& allele) {
    const double value = my_atof(allele.name().c_str()) + 0.5;
    if (!(value < static_cast<double>(INT_MAX))) {
        return INT_MAX;
    }
    if (!(value > static_cast<double>(-INT_MAX))) {
        return -INT_MAX;
    }
    return static_cast<int>(value);
}

// The counts of one locus: valid gene copies, typed and heterozygous
// individuals, and each allele (told apart as an object) with its copies,
// in order of first appearance.
struct LocusCount {
    double copies = 0.0;
    double typed = 0.0;
    double heterozygous = 0.0;
    std::vector<TAllele*> alleles;
    std::vector<double> counts;

    void add(TAllele* allele, double c) {
        copies += c;
        for (std::size_t a = 0; a < alleles.size(); ++a) {
            if (alleles[a] == allele) {
                counts[a] += c;
                return;
            }
        }
        alleles.push_back(allele);
        counts.push_back(c);
    }
    int nb_alleles() const { return static_cast<int>(alleles.size()); }
    double expected_heterozygosity() const {
        if (copies < 2.0) {
            return 0.0;
        }
        double sum_sq = 0.0;
        for (const double c : counts) {
            sum_sq += c * c;
        }
        return copies * (1.0 - sum_sq / (copies * copies)) / (copies - 1.0);
    }
};

// The columns of the Mean and s.d. rows: gene copies, alleles, observed and
// expected heterozygosity, range and Garza-Williamson statistic.
enum Column { COPIES, ALLELES, OBS_HET, EXP_HET, RANGE, GW, NB_COLUMNS };

// One counting and table run of either form.
class LocusTables {
  public:
    LocusTables(PopGenetics& pop, const TPhenDB* individuals, const settings& run, bool ranges)
        : pop_(pop), individuals_(individuals), microsat_(run.get_data_type() == MICROSAT),
          ambiguity_(run.get_data_type() == DNA), ranges_(ranges),
          missing_(pop.sample_profile.MissingData), stop_(&run) {}

    void count();
    void write_table(std::ostream& os) const;
    void summarise(std::ostream* os);

  private:
    bool diploid() const { return individuals_ != nullptr; }
    bool range_columns() const { return microsat_ && ranges_; }
    bool valid(const TAllele* allele) const {
        return !is_missing_copy(allele, missing_) && !(ambiguity_ && isAmbiguous(allele->name()));
    }
    // Registers the copy's allele over all samples (with count 0 when the
    // copy is not valid); true when it is valid.
    bool register_copy(int locus, const TAllele* allele, double c) const;
    void count_locus(int locus, LocusCount& n) const;
    // The sample uses a locus that is usable under the allowed level of
    // missing data (every locus, where no comparison of its gene copies
    // decided that) and at which it holds a valid gene copy.
    bool uses(int locus, const LocusCount& n) const;
    void store_locus(int locus, const LocusCount& n);
    // A used locus that the sample shows polymorphic: the loci of the table.
    bool tabled(int locus) const { return pop_.locus_used(locus) && pop_.polymSite(locus) != 0; }
    void write_rule(std::ostream& os) const {
        os << std::string(static_cast<std::size_t>(microsat_ ? RULE_MICROSAT : RULE_PLAIN), '-')
           << "\n";
    }
    void write_mean_row(std::ostream& os, const char* label, const MeanSd (&v)[NB_COLUMNS],
                        double MeanSd::*field) const;

    PopGenetics& pop_;
    const TPhenDB* individuals_; // not owned; null for the haploid form
    bool microsat_;
    bool ambiguity_;
    bool ranges_;
    my_string missing_;
    int nb_loci_ = 0;
    // The stop of the run, read among the individuals and entries counted: once it is read,
    // every locus after is counted empty, so that the tables keep one row per locus while the
    // run ends, and no value of theirs is shown.
    mutable StopReads stop_;
};

bool LocusTables::register_copy(int locus, const TAllele* allele, double c) const {
    const bool ok = valid(allele);
    if (allele != nullptr) {
        (void)PopGenetics::globalAllelicDB.InsertAllPos(locus, allele->name(), ok ? c : 0.0);
    }
    return ok;
}

void LocusTables::count_locus(int locus, LocusCount& n) const {
    if (diploid()) {
        for (const TPhenotype* individual : *individuals_) {
            if (stop_.stopped()) {
                return;
            }
            const double c = std::trunc(individual->obs_count());
            TAllele* a = allele_of_copy(individual->ps_hapl0(), locus);
            TAllele* b = allele_of_copy(individual->ps_hapl1(), locus);
            const bool a_ok = register_copy(locus, a, c);
            const bool b_ok = register_copy(locus, b, c);
            if (a_ok && b_ok) {
                n.typed += c;
                if (a != b) {
                    n.heterozygous += c;
                }
            }
            if (a_ok) {
                n.add(a, c);
            }
            if (b_ok) {
                n.add(b, c);
            }
        }
        return;
    }
    for (const PHaploDef* entry : pop_.haplo_entries) {
        if (stop_.stopped()) {
            return;
        }
        TAllele* a = allele_of_entry(*entry, locus);
        const double c = entry->count();
        if (register_copy(locus, a, c)) {
            n.add(a, c);
        }
    }
}

bool LocusTables::uses(int locus, const LocusCount& n) const {
    const std::vector<int>& usable = pop_._useSite;
    const auto l = static_cast<std::size_t>(locus);
    return n.copies > 0.0 && (usable.empty() || (l < usable.size() && usable[l] != 0));
}

void LocusTables::store_locus(int locus, const LocusCount& n) {
    const int index = pop_.pop_index();
    if (n.copies != 0.0) {
        for (std::size_t a = 0; a < n.alleles.size(); ++a) {
            TAllele* allele = n.alleles[a];
            if (index >= 0 && index < allele->pop_freqs_length()) {
                allele->pop_freq(index) = n.counts[a] / n.copies;
            }
        }
    }
    (void)pop_._locusUsed.Add(uses(locus, n) ? 1 : 0);
    (void)pop_._locusGeneCopies.Add(static_cast<int>(n.copies));
    (void)pop_._locusNumAlleles.Add(n.nb_alleles());
    if (diploid()) {
        (void)pop_._locusObsHet.Add(n.typed > 0.0 ? n.heterozygous / n.typed : 0.0);
    }
    (void)pop_._locusExpHet.Add(n.expected_heterozygosity());
    if (!range_columns()) {
        return;
    }
    // A locus without a valid copy has no sizes: everything 0.
    int smallest = n.alleles.empty() ? 0 : NO_SMALLEST_SIZE;
    int largest = n.alleles.empty() ? 0 : NO_LARGEST_SIZE;
    double mean_size = 0.0;
    for (std::size_t a = 0; a < n.alleles.size(); ++a) {
        const int size = allele_size(*n.alleles[a]);
        smallest = size < smallest ? size : smallest;
        largest = size > largest ? size : largest;
        if (n.copies != 0.0) {
            mean_size += size * (n.counts[a] / n.copies);
        }
    }
    const long long range = static_cast<long long>(largest) - smallest;
    const double statistic =
        n.alleles.empty() ? 0.0 : n.nb_alleles() / (static_cast<double>(range) + 1.0);
    (void)pop_._locusMinAlleleSize.Add(smallest);
    (void)pop_._locusMaxAlleleSize.Add(largest);
    (void)pop_._locusMeanAlleleSize.Add(mean_size);
    (void)pop_._locusAllelicRange.Add(range < INT_MAX ? static_cast<int>(range) : INT_MAX);
    (void)pop_._locusGarzaWilliamson.Add(statistic);
}

void LocusTables::count() {
    nb_loci_ = pop_.num_loci();
    pop_._locusUsed.Flush();
    pop_._locusGeneCopies.Flush();
    pop_._locusNumAlleles.Flush();
    pop_._locusObsHet.Flush();
    pop_._locusExpHet.Flush();
    if (microsat_) {
        pop_._locusAllelicRange.Flush();
        pop_._locusGarzaWilliamson.Flush();
        pop_._locusMinAlleleSize.Flush();
        pop_._locusMaxAlleleSize.Flush();
        pop_._locusMeanAlleleSize.Flush();
    }
    if (PopGenetics::globalAllelicDB.nb_loci() == 0) {
        PopGenetics::globalAllelicDB.resize(nb_loci_);
    }
    for (int l = 0; l < nb_loci_; ++l) {
        LocusCount n;
        count_locus(l, n);
        store_locus(l, n);
    }
}

void LocusTables::write_table(std::ostream& os) const {
    os.setf(std::ios::right, std::ios::adjustfield);
    os << "\n\nResults are only shown for polymorphic loci";
    if (ranges_) {
        os << "\n";
        write_rule(os);
    }
    os << std::setw(16) << "Num.\n";
    os << std::setw(15) << "gene" << std::setw(9) << "Num.";
    if (diploid()) {
        os << std::setw(12) << "Obs." << std::setw(10) << "Exp.";
    } else {
        os << std::setw(12) << "Exp.";
    }
    if (range_columns()) {
        os << std::setw(10) << "Allelic" << std::setw(11) << "G-W";
    }
    os << "\n"
       << std::setw(6) << "Locus#" << std::setw(10) << "copies" << std::setw(10) << "alleles";
    if (diploid()) {
        os << std::setw(10) << "Het." << std::setw(10) << "Het";
    } else {
        os << std::setw(10) << "Het";
    }
    if (range_columns()) {
        os << std::setw(10) << "range" << std::setw(12) << "stat.";
    }
    if (ranges_) {
        os << "\n";
        write_rule(os);
    }
    set_fixed_point(os);
    os << std::setprecision(5);
    for (int l = 0; l < nb_loci_; ++l) {
        if (!tabled(l)) {
            continue;
        }
        os << column(l + 1, 6) << column(pop_._locusGeneCopies[l], 10)
           << column(pop_._locusNumAlleles[l], 10);
        if (diploid()) {
            os << column(pop_._locusObsHet[l], 10);
        }
        os << column(pop_._locusExpHet[l], 10);
        if (range_columns()) {
            os << column(pop_._locusAllelicRange[l], 10)
               << column(pop_._locusGarzaWilliamson[l], 12);
        }
        os << "\n";
    }
    if (ranges_) {
        write_rule(os);
    }
}

void LocusTables::write_mean_row(std::ostream& os, const char* label, const MeanSd (&v)[NB_COLUMNS],
                                 double MeanSd::*field) const {
    os << std::setw(6) << label << std::setprecision(3) << column(v[COPIES].*field, 10)
       << column(v[ALLELES].*field, 10) << std::setprecision(5);
    if (diploid()) {
        os << column(v[OBS_HET].*field, 10);
    }
    os << column(v[EXP_HET].*field, 10);
    if (range_columns()) {
        os << std::setprecision(3) << column(v[RANGE].*field, 10) << std::setprecision(5)
           << column(v[GW].*field, 12);
    }
}

void LocusTables::summarise(std::ostream* os) {
    // Over the loci the sample uses, monomorphic ones included: a locus with
    // too much missing data, or with none but missing data, has no value to
    // give, not 0 alleles and a heterozygosity of 0.
    std::vector<double> all[NB_COLUMNS];
    // Over the polymorphic ones among them.
    std::vector<double> poly[NB_COLUMNS];
    for (int l = 0; l < nb_loci_; ++l) {
        if (!pop_.locus_used(l)) {
            continue;
        }
        double value[NB_COLUMNS] = {
            static_cast<double>(pop_._locusGeneCopies[l]),
            static_cast<double>(pop_._locusNumAlleles[l]),
            diploid() ? pop_._locusObsHet[l] : 0.0,
            pop_._locusExpHet[l],
            range_columns() ? static_cast<double>(pop_._locusAllelicRange[l]) : 0.0,
            range_columns() ? pop_._locusGarzaWilliamson[l] : 0.0,
        };
        for (int c = 0; c < NB_COLUMNS; ++c) {
            all[c].push_back(value[c]);
            if (tabled(l)) {
                poly[c].push_back(value[c]);
            }
        }
    }
    const MeanSd exp_het = mean_sd(all[EXP_HET]);
    const MeanSd alleles = mean_sd(all[ALLELES]);
    const MeanSd copies = mean_sd(all[COPIES]);
    pop_._meanExpHet = exp_het.mean;
    pop_._sdExpHet = exp_het.sd;
    pop_._meanNumAlleles = alleles.mean;
    pop_._sdNumAlleles = alleles.sd;
    pop_._meanGeneCopies = copies.mean;
    pop_._sdGeneCopies = copies.sd;

    MeanSd v[NB_COLUMNS];
    for (int c = 0; c < NB_COLUMNS; ++c) {
        v[c] = mean_sd(poly[c]);
    }
    if (range_columns()) {
        // The range and the Garza-Williamson statistic are over the
        // polymorphic loci: one gives its own value and an s.d. of 0; a
        // sample monomorphic at every locus it uses has no mean of them,
        // not a mean of 0.
        const bool none = poly[RANGE].empty();
        pop_._meanAllelicRange = none ? NOT_COMPUTED : v[RANGE].mean;
        pop_._sdAllelicRange = none ? NOT_COMPUTED : v[RANGE].sd;
        pop_._meanGarzaWilliamson = none ? NOT_COMPUTED : v[GW].mean;
        pop_._sdGarzaWilliamson = none ? NOT_COMPUTED : v[GW].sd;
    }
    // The table's Mean and s.d. rows stand under two polymorphic loci or more.
    if (os != nullptr && poly[COPIES].size() >= 2) {
        write_mean_row(*os, "Mean", v, &MeanSd::mean);
        *os << "\n";
        write_mean_row(*os, "s.d.", v, &MeanSd::sd);
        *os << "\n";
        write_rule(*os);
    }
    if (os != nullptr) {
        *os << "\n";
    }
}

} // namespace

void PopGenetics::OutputAllelelNumberAndHetPerLocusDipl(TPhenDB& phen, std::ostream& os,
                                                        settings const& s, bool range_a,
                                                        bool range_b, bool write) {
    if (s.get_data_type() == FREQUENCY) {
        return;
    }
    LocusTables tables(*this, &phen, s, range_a || range_b);
    tables.count();
    if (write) {
        tables.write_table(os);
    }
    tables.summarise(write ? &os : nullptr);
}

void PopGenetics::OutputAllelelNumberAndHetPerLocusHapl(std::ostream& os, settings const& s,
                                                        bool /*range_a*/, bool /*range_b*/,
                                                        bool /*write*/) {
    // The haploid form always computes the ranges and writes its table.
    if (s.get_data_type() == FREQUENCY) {
        return;
    }
    LocusTables tables(*this, nullptr, s, true);
    tables.count();
    tables.write_table(os);
    tables.summarise(&os);
}

void PopGenetics::computeMeanAlleleSizes() {
    _locusMeanAlleleSize.Flush();
    const int nb_loci = num_loci();
    const my_string missing(sample_profile.MissingData);
    const bool individuals = sample_genotypes.nb_individuals() != 0;
    for (int l = 0; l < nb_loci; ++l) {
        double total = 0.0;
        double sum = 0.0;
        const auto take = [&](const TAllele* allele, double weight) {
            if (!is_missing_copy(allele, missing)) {
                total += weight;
                sum += allele_size(*allele) * weight;
            }
        };
        if (individuals) {
            for (const TPhenotype* individual : sample_genotypes) {
                take(allele_of_copy(individual->ps_hapl0(), l), individual->obs_count());
                take(allele_of_copy(individual->ps_hapl1(), l), individual->obs_count());
            }
        } else {
            for (const PHaploDef* entry : haplo_entries) {
                if (entry->count() != 0) {
                    take(allele_of_entry(*entry, l), entry->count());
                }
            }
        }
        (void)_locusMeanAlleleSize.Add(total != 0.0 ? sum / total : 0.0);
    }
}
