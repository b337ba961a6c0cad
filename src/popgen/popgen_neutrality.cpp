// Neutrality tests under the infinite-allele model: homozygosity, gene
// diversity and theta from the homozygosity; the probabilities of the number
// of alleles under Ewens' sampling distribution (through the shared table of
// Ewens numbers B(n, k)); random Ewens configurations; the Ewens-Watterson
// homozygosity test with Slatkin's exact test, Chakraborty's test and Fu's
// Fs, with their result sections and batch lines.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/limits.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"
#include "foundation/specfunc.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/settings.h"
#include "runenv/xml.h"

namespace {

constexpr const char* NEUTRALITY_PLACE = "PopGenetics::neutrality_tests";
// The place of Fu's test reports, as the message table's users know it.
constexpr const char* FU_FS_PLACE = "PopulDNA::Fu_Fs()";

// An unbounded theta or Fs: the largest single-precision value.
constexpr double LARGEST_FLOAT = std::numeric_limits<float>::max();
// Above this theta every probability of the number of alleles counts as 0.
constexpr double LARGEST_THETA = 10000.0;
// The tests refuse samples beyond these sizes.
constexpr int MOST_ALLELES = MAX_NB_ALLELES;
constexpr int MOST_GENES = MAX_NB_GENE_COPY;
// The random configurations between two progress lines.
constexpr int DRAWS_PER_PROGRESS = 100;
// False position of theta(H): step limit and the deviation reached.
constexpr int THETA_HOM_MAX_STEPS = 1000;
constexpr double THETA_HOM_TOLERANCE = 1e-7;
constexpr double THETA_HOM_LOW_START = 0.001;

constexpr const char* RULE_45 = "---------------------------------------------";
constexpr const char* RULE_60 = "------------------------------------------------------------";
constexpr const char* RULE_62 = "--------------------------------------------------------------";

// A relative frequency from a stored value: a count of 1 or more is divided
// by the sample size, a smaller value is one already.
double relative_frequency(double value, double n) {
    return value >= 1.0 ? value / n : value;
}

// The number of copies of a class: a relative frequency becomes the nearest
// whole number of the n copies.
int copies_of_class(double value, int n) {
    return static_cast<int>(std::lround(value < 1.0 ? n * value : value));
}

// The sum of squared relative frequencies of the classes, in their order.
double square_sum(MY_TISArrayAsVector<AHaplFreq> const& classes, double n) {
    double f = 0.0;
    for (const AHaplFreq* c : classes) {
        const double p = relative_frequency(c->frequency(), n);
        f += p * p;
    }
    return f;
}

// Homozygosity 1 - H from F, with Nei's unbiased gene diversity
// H = (1 - F) n / (n - 1) capped at 1; no diversity in one copy and full
// diversity when every copy is an allele of its own.
struct Diversity {
    double homozygosity = 1.0;
    double heterozygosity = 0.0;
};

Diversity diversity_of(double alleles, double n, double f) {
    if (alleles == n) {
        return {0.0, 1.0};
    }
    if (n > 1.0) {
        const double h = std::min((1.0 - f) * n / (n - 1.0), 1.0);
        return {1.0 - h, h};
    }
    return {1.0, 0.0};
}

// The copies of the next class of a random Ewens configuration of `genes`
// copies in exactly `classes` classes: j copies with probability
// B(genes - j, classes - 1) / (j B(genes, classes)), by inversion of one
// uniform draw. The last class takes what is left, without a draw.
int draw_class_size(int genes, int classes) {
    if (classes <= 1) {
        return genes;
    }
    const BnumMat& table = PopGenetics::BMat;
    long cell = 1;
    const double target = ran3(&cell) * table(genes, classes);
    const int most = genes - classes + 1;
    int j = 0;
    double cumulative = 0.0;
    // At least one copy: a draw of exactly 0 must not leave an empty class.
    do {
        ++j;
        cumulative += table(genes - j, classes - 1) / j;
    } while (cumulative < target && j < most);
    return j;
}

// Walks a histogram of class sizes (entry c: the classes of c copies, for c
// from 0 to `largest`) from the largest size down: F over relative frequencies and the exact-test
// statistic -sum m_c ln c, adding each class into `sums` (largest first)
// when given. The histogram is left zeroed. The observed and the random
// configurations go through here alike, so equal configurations give equal
// values.
struct ConfigurationValues {
    double f = 0.0;
    double exact = 0.0;
};

ConfigurationValues walk_histogram(int* copies, int largest, double size,
                                   MY_TISArrayAsVector<AHaplFreq>* sums) {
    ConfigurationValues v;
    int next = 0;
    for (int c = largest; c >= 1; --c) {
        const int m = copies[c];
        if (m == 0) {
            continue;
        }
        copies[c] = 0;
        const double p = relative_frequency(c, size);
        for (int i = 0; i < m; ++i) {
            v.f += p * p;
            if (sums != nullptr) {
                *(*sums)[next++] += AHaplFreq(c);
            }
        }
        v.exact -= m * std::log(static_cast<double>(c));
    }
    copies[0] = 0;
    return v;
}

// The batch stream of a test when its switch is on, else null.
std::ostream* batch_stream(int on, std::ofstream* stream) {
    return on != 0 ? stream : nullptr;
}

// The head of a per-sample batch line: project file and sample in quotes.
void write_name_pair(std::ostream& os, my_string const& project, my_string const& sample) {
    os << "\"" << project << "\"\t\"" << sample << "\"\t";
}

// The head of a class table: its XML tag (in XML output), then the title
// between two rules; the columns that follow are right-aligned.
void open_class_table(std::ostream& os, TXmlTag const& tag, const char* rule, const char* title) {
    if (xmlOutput) {
        os << tag.open() << std::endl;
    }
    os << "\n" << rule << "\n" << title << rule << std::endl;
    os.setf(std::ios::right, std::ios::adjustfield);
}

void write_fixed(std::ostream& os, int decimals) {
    set_fixed_point(os);
    os << std::setprecision(decimals);
}

} // namespace

int cover_ewens_table(int genes, int alleles) {
    BnumMat& table = PopGenetics::BMat;
    if (PopGenetics::_B_num_exist != 0 && table.nb_genes() > genes &&
        table.nb_alleles() > alleles) {
        return 1;
    }
    PopGenetics::_B_num_exist = table.re_allocate_matrix(genes + 10, alleles + 10) != 0 ? 1 : 0;
    return PopGenetics::_B_num_exist;
}

// ---------------------------------------------------------------- homozygosity

double& PopGenetics::calc_F() {
    double f = 0.0;
    for (const PHaploDef* entry : haplo_entries) {
        const double p = relative_frequency(entry->count(), sample_size);
        f += p * p;
    }
    _sampleF = f;
    return _sampleF;
}

double PopGenetics::calc_F(MY_TISArrayAsVector<AHaplFreq> const& classes) {
    _obsF = square_sum(classes, sample_size);
    return _obsF;
}

double& PopGenetics::calc_sample_homozygosity() {
    if (one_gene_copy()) {
        _heterozygosity = NOT_COMPUTED;
        _sampleHomozygosity = NOT_COMPUTED;
        return _sampleHomozygosity;
    }
    const Diversity d = diversity_of(nb_haplo_entries, sample_size, calc_F());
    _heterozygosity = d.heterozygosity;
    _sampleHomozygosity = d.homozygosity;
    return _sampleHomozygosity;
}

double PopGenetics::calc_sample_homozygosity(MY_TISArrayAsVector<AHaplFreq> const& classes) const {
    return diversity_of(classes.GetItemsInContainer(), sample_size,
                        square_sum(classes, sample_size))
        .homozygosity;
}

double& PopGenetics::calc_sample_sd_heterozygosity() {
    const double n = sample_size;
    if (one_gene_copy()) {
        _sdHeterozygosity = NOT_COMPUTED;
        return _sdHeterozygosity;
    }
    const double f = calc_F();
    double t = 0.0;
    for (const PHaploDef* entry : haplo_entries) {
        const double p = relative_frequency(entry->count(), n);
        t += p * p * p;
    }
    const double variance = 2.0 / (n * (n - 1.0)) * (2.0 * (n - 2.0) * (t - f * f) + f - f * f);
    // Rounding can leave a variance of one allele just below 0.
    _sdHeterozygosity = std::sqrt(std::max(variance, 0.0));
    return _sdHeterozygosity;
}

namespace {

// Theta(H) and its s.d. from a homozygosity below 1 and above 0: the root of
// E_theta_Hom(theta) = 1/hom - 1 by false position, and the delta-method
// s.d. from the s.d. s of the gene diversity.
void theta_of_homozygosity(double hom, double s, double& theta, double& sd) {
    if (hom == 1.0) {
        theta = sd = 0.0;
        return;
    }
    if (hom <= 0.0) {
        theta = sd = LARGEST_FLOAT;
        return;
    }
    const double y = 1.0 / hom - 1.0;
    double lo = y > 1.0 ? y - 1.0 : THETA_HOM_LOW_START;
    double hi = y + 1.0;
    double deviation = 1.0;
    double m = lo;
    for (int step = 0; step < THETA_HOM_MAX_STEPS && deviation > THETA_HOM_TOLERANCE; ++step) {
        const double ehi = E_theta_Hom(hi);
        m = hi - (hi - lo) * (ehi - y) / (ehi - E_theta_Hom(lo));
        const double em = E_theta_Hom(m) - y;
        deviation = std::fabs(em);
        if (em > 0.0) {
            hi = m;
        } else {
            lo = m;
        }
    }
    theta = m;
    const double a = m + 2.0;
    const double b = m + 3.0;
    sd = s * a * a * b * b / ((4.0 + 10.0 * a + (4.0 + m) * a * b) * (m + 1.0) * hom * hom);
}

} // namespace

double& PopGenetics::calc_theta_Hom() {
    if (nb_haplo_entries == sample_size) {
        _thetaH = LARGEST_FLOAT;
        return _thetaH;
    }
    const double hom = calc_sample_homozygosity();
    const double s = hom > 0.0 && hom < 1.0 ? calc_sample_sd_heterozygosity() : 0.0;
    theta_of_homozygosity(hom, s, _thetaH, _sdThetaH);
    return _thetaH;
}

double PopGenetics::calc_theta_Hom(MY_TISArrayAsVector<AHaplFreq> const& classes) {
    if (classes.GetItemsInContainer() == sample_size) {
        return LARGEST_FLOAT;
    }
    const double hom = calc_sample_homozygosity(classes);
    const double s = hom > 0.0 && hom < 1.0 ? calc_sample_sd_heterozygosity() : 0.0;
    theta_of_homozygosity(hom, s, _thetaH, _sdThetaH);
    return _thetaH;
}

// ---------------------------------------------------------------- Ewens' distribution

double PopGenetics::proba_exactly_k(int const& k, int const& n, double const& theta) const {
    if (theta <= 0.0) {
        return k == 1 ? 1.0 : 0.0;
    }
    if (theta > LARGEST_THETA || k < 1 || k >= n) {
        return 0.0;
    }
    assert(n <= BMat.nb_genes() && k <= BMat.nb_alleles());
    const long double t = theta;
    const long double e = k * std::log(t) + factlnl(n) + gammlnl(t) - gammlnl(n + t) - factlnl(k);
    return static_cast<double>(static_cast<long double>(BMat(n, k)) * std::exp(e));
}

double PopGenetics::proba_less_than_k(int const& k, int const& n, double const& theta) const {
    if (theta > LARGEST_THETA) {
        return 0.0;
    }
    if (theta <= 0.0) {
        // Every copy is of one allele.
        return k > 1 ? 1.0 : 0.0;
    }
    const int last = std::min(k - 1, n);
    assert(last < 1 || (n <= BMat.nb_genes() && last <= BMat.nb_alleles()));
    const long double t = theta;
    const long double log_t = std::log(t);
    long double sum = 0.0L;
    for (int j = 1; j <= last; ++j) {
        sum += static_cast<long double>(BMat(n, j)) * std::exp(j * log_t - factlnl(j));
    }
    sum *= std::exp(gammlnl(t) + factlnl(n) - gammlnl(n + t));
    // Clamped to a probability; a sum that is not a number counts as 0.
    if (!(sum > 0.0L)) {
        return 0.0;
    }
    return sum >= 1.0L ? 1.0 : static_cast<double>(sum);
}

double PopGenetics::proba_less_or_k(int const& k, int const& n, double const& theta) const {
    return proba_less_than_k(k, n, theta) + proba_exactly_k(k, n, theta);
}

double& PopGenetics::calc_p_chakraborty_test() {
    _pChakrabTest =
        1.0 - proba_less_than_k(nb_haplo_entries, static_cast<int>(sample_size), _thetaH);
    return _pChakrabTest;
}

double PopGenetics::calc_p_chakraborty_test(int const& k, double const& theta) const {
    return 1.0 - proba_less_than_k(k, static_cast<int>(sample_size), theta);
}

// ---------------------------------------------------------------- random configurations

int PopGenetics::get_first_rand_freq(AHaplFreq& first, int const& k, int const& n) {
    const int j = draw_class_size(n, k);
    first.set_frequencies(j);
    return j;
}

double PopGenetics::compute_rand_frequencies_and_F(MY_TISArrayAsVector<AHaplFreq>& sums,
                                                   double const& Fobs, double& countF, int*& copies,
                                                   double& countE) {
    const int n = static_cast<int>(sample_size);
    const int k = sums.GetItemsInContainer();
    assert(k >= 1 && n >= k);
    // The classes are drawn one by one and counted by size; the walk of the
    // histogram lists them from the largest down.
    AHaplFreq first;
    int used = get_first_rand_freq(first, k, n);
    ++copies[used];
    for (int i = 2; i < k; ++i) {
        const int j = draw_class_size(n - used, k - i + 1);
        ++copies[j];
        used += j;
    }
    if (k > 1) {
        ++copies[n - used];
    }
    const ConfigurationValues v = walk_histogram(copies, n, sample_size, &sums);
    if (v.f <= Fobs) {
        countF += 1.0;
    }
    if (v.exact <= _exactTestStatistic) {
        countE += 1.0;
    }
    return v.f;
}

// ---------------------------------------------------------------- class tables

void print_obs_hapl_freq(std::ostream& os, MY_TISArrayAsVector<AHaplFreq> const& classes,
                         int const& n, my_string name) {
    const TXmlTag tag("obsHapFreq", "pop", name);
    open_class_table(os, tag, RULE_45, "Observed haplotype frequencies\n");
    os << std::setw(10) << "All.#" << std::setw(12) << "Rel. freq." << std::setw(16) << "Abs. Freq."
       << "\n"
       << RULE_45 << "\n";
    double total_relative = 0.0;
    double total_copies = 0.0;
    set_fixed_point(os);
    for (int i = 0; i < classes.GetItemsInContainer(); ++i) {
        const double copies = copies_of_class(classes[i]->frequency(), n);
        const double relative = n > 0 ? copies / n : 0.0;
        total_relative += relative;
        total_copies += copies;
        os << column(i + 1, 10) << std::setprecision(7) << column(relative, 12)
           << std::setprecision(4) << column(copies, 16) << std::endl;
    }
    os << RULE_45 << std::endl;
    if (xmlOutput) {
        os << tag.close() << std::endl;
    }
    os << std::setw(10) << "Total" << std::setprecision(7) << column(total_relative, 12)
       << std::setprecision(4) << column(total_copies, 16) << "\n"
       << RULE_45 << "\n"
       << std::endl;
}

void PopGenetics::print_exp_freq(std::ostream& os,
                                 MY_TISArrayAsVector<AHaplFreq> const& classes) const {
    const TXmlTag tag("expHapFreq", "pop", sample_name);
    open_class_table(os, tag, RULE_62,
                     "Expected haplotype frequencies under the infinite-allele model\n"
                     "(Ewens' sampling distribution, Ewens 1972)\n");
    os << std::setw(10) << "All.#" << std::setw(12) << "Rel. freq." << std::setw(12) << "s.d."
       << std::setw(16) << "Abs. Freq." << std::setw(12) << "s.d."
       << "\n"
       << RULE_62 << "\n";
    for (int i = 0; i < classes.GetItemsInContainer(); ++i) {
        os << column(i + 1, 10) << *classes[i];
    }
    os << RULE_62 << std::endl;
    if (xmlOutput) {
        os << tag.close() << std::endl;
    }
}

// ---------------------------------------------------------------- Ewens-Watterson test

void PopGenetics::EW_neutrality_tests(settings& s, std::ostream& os,
                                      MY_TISArrayAsVector<AHaplFreq> const& classes) {
    if (s.is_stop() != 0) {
        return;
    }
    const int n = static_cast<int>(sample_size);
    const int k = classes.GetItemsInContainer();
    const int haplotypes = nb_haplo_entries;
    const bool merged = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    // The count before merging is shown only for merged haplotypic data.
    const bool show_original = merged && sample_profile.GenotypicData == 0;
    std::ostream* batch = batch_stream(_EWENS_WATTERSON_, ofs_ewens_watt);

    if (k == n || k == 1) {
        const bool all_different = k == n;
        os << "No. of genes in sample   : " << n << std::endl;
        if (show_original) {
            os << (all_different ? "No. of original alleles in sample      :"
                                 : "No. of original alleles in sample   :")
               << nb_haplotypes_before_merge << std::endl;
        }
        os << "No. of alleles in sample : " << k << std::endl;
        os << (all_different ? "\nThe test is impossible because all gene copies are different"
                             : "\nThe test is impossible because there is only one allele in \n"
                               "the sample")
           << "\n"
           << RULE_60 << "\n"
           << std::endl;
        if (batch != nullptr) {
            write_name_pair(*batch, s.get_project_file(), sample_name);
            *batch << n << "\t";
            if (show_original) {
                *batch << nb_haplotypes_before_merge << "\t";
            }
            *batch << k << "\t"
                   << (all_different ? "Ewens-Watterson test is impossible because all gene "
                                       "copies are different"
                                     : "Ewens-Watterson test is impossible because there is "
                                       "only one allele in the sample")
                   << std::endl;
        }
        return;
    }
    if (k > MOST_ALLELES || n > MOST_GENES) {
        os << "No. of genes in sample   : " << n << std::endl
           << "No. of alleles in sample : " << k << std::endl
           << "\nThe test is impossible because the number of genes is bigger than " << MOST_GENES
           << "\n or the number of Alleles is bigger than " << MOST_ALLELES << " ."
           << "\n"
           << RULE_60 << "\n"
           << std::endl;
        return;
    }

    // The histogram of class sizes serves the observed classes (whatever
    // their counts) and then every random configuration of the n copies.
    int largest = n;
    for (const AHaplFreq* c : classes) {
        largest = std::max(largest, copies_of_class(c->frequency(), n));
    }
    MY_TISArrayAsVector<AHaplFreq> sums(k, 10);
    std::vector<int> histogram;
    try {
        for (int i = 0; i < k; ++i) {
            sums.Add(new AHaplFreq());
        }
        histogram.assign(static_cast<std::size_t>(largest) + 1, 0);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, NEUTRALITY_PLACE, MessageCode::NOT_ENOUGH_MEMORY);
    }
    int* copies = histogram.data();
    for (const AHaplFreq* c : classes) {
        ++copies[std::max(copies_of_class(c->frequency(), n), 0)];
    }
    _exactTestStatistic = walk_histogram(copies, largest, sample_size, nullptr).exact;
    const double f_obs = calc_F(classes);
    double f_sum = 0.0;
    double count_f = 0.0;
    double count_e = 0.0;

    const int table = cover_ewens_table(n, std::max(haplotypes, k));
    if (n >= MOST_GENES || haplotypes > MOST_ALLELES - 1 || table == 0) {
        // Nothing can be drawn: no results, no batch values; the fields keep
        // their values.
        os << "Watterson F-test of selective neutrality is not possible with more than "
           << MOST_ALLELES << " alleles or \n"
           << "with more than " << MOST_GENES << " gene copies" << std::endl;
        return;
    }
    const int draws = s.NumIterationsNeutralityTests;
    for (int i = 0; i < draws; ++i) {
        f_sum += compute_rand_frequencies_and_F(sums, f_obs, count_f, copies, count_e);
        if (i % DRAWS_PER_PROGRESS == 0) {
            s.inc_work_done();
            s.print_message();
            if (s.is_stop() != 0) {
                return;
            }
        }
    }
    // Without random configurations the observed values stand alone: the
    // counts, the observed F and the observed classes; the expected F, both
    // P-values and the expected classes need draws, and the batch line ends
    // before their columns.
    const bool drawn = draws > 0;
    if (drawn) {
        _expF = f_sum / draws;
        _pHomozTest = count_f / draws;
        _pExactNeutrTest = count_e / draws;
        for (AHaplFreq* c : sums) {
            c->calc_mean_freq(draws, n);
        }
    }

    os.setf(std::ios::right, std::ios::adjustfield);
    os.unsetf(std::ios::floatfield);
    if (!merged) {
        os << "Original haplotype definition was used for the tests\n\n"
           << "No. of genes in sample       :" << std::setw(12) << std::setprecision(5)
           << sample_size << std::endl
           << "No. of haplotypes in sample  :" << std::setw(12) << haplotypes << std::endl;
    } else {
        os << "Haplotype real differences were checked before tests\n\n"
           << "No. of genes in sample                :" << std::setw(12) << std::setprecision(5)
           << sample_size << std::endl;
        if (show_original) {
            os << "No. of original haplotypes in sample  :" << std::setw(12)
               << nb_haplotypes_before_merge << std::endl;
        }
        os << "No. of different haplotypes in sample :" << std::setw(12) << k << std::endl;
    }
    write_fixed(os, 5);
    os << "Observed F value             :" << std::setw(12) << f_obs << std::endl;
    if (drawn) {
        os << "Expected F value             :" << std::setw(12) << _expF << std::endl
           << "No. of simulated samples     :" << std::setw(12) << draws << std::endl
           << "Watterson F P.Value          :" << std::setw(12) << _pHomozTest << std::endl
           << "Slatkin's Exact P.Value      :" << std::setw(12) << _pExactNeutrTest << std::endl;
    } else {
        const std::string why = "Expected F value and P-values not computed: no random sample "
                                "was drawn (NumIterationsNeutralityTests is " +
                                std::to_string(draws) + ")";
        os << "No. of simulated samples     :" << std::setw(12) << draws << std::endl
           << "\n"
           << why << std::endl;
        engine_log() << "\t\t" << why << "\n";
    }
    _obsF = f_obs;
    print_obs_hapl_freq(os, classes, n, sample_name);
    if (drawn) {
        print_exp_freq(os, sums);
    }

    if (batch != nullptr) {
        write_name_pair(*batch, s.get_project_file(), sample_name);
        *batch << n << "\t";
        if (!merged) {
            *batch << haplotypes << "\t";
        } else {
            if (show_original) {
                *batch << nb_haplotypes_before_merge << "\t";
            }
            *batch << k << "\t";
        }
        write_fixed(*batch, 5);
        *batch << f_obs;
        if (drawn) {
            *batch << "\t" << _expF << "\t" << _pHomozTest << "\t" << _pExactNeutrTest;
        }
        *batch << std::endl;
    }
}

// ---------------------------------------------------------------- Chakraborty's test

namespace {

// The values of one Chakraborty test, for its section and batch line.
struct ChakrabortyValues {
    int n = 0;
    int k = 0;
    double homozygosity = 0.0;
    double expected_alleles = 0.0;
    double p_exactly_k = 0.0;
    double p_k_or_more = 0.0;
};

// The rows after the sample size (and original count): k, the
// homozygosity, the expected number of alleles and both probabilities.
void write_chakraborty_rows(std::ostream& os, ChakrabortyValues const& v,
                            const char* const (&labels)[5]) {
    write_fixed(os, 5);
    os << labels[0] << std::setw(12) << v.k << std::endl
       << labels[1] << std::setw(12) << v.homozygosity << std::endl
       << labels[2] << std::setw(12) << v.expected_alleles << std::endl
       << labels[3] << std::setw(12) << v.p_exactly_k << std::endl
       << labels[4] << std::setw(12) << v.p_k_or_more << std::endl
       << std::endl;
}

void write_chakraborty_batch(my_string const& project, my_string const& sample,
                             ChakrabortyValues const& v) {
    std::ostream* batch = batch_stream(_CHAKRABORTY_, ofs_chakra);
    if (batch == nullptr) {
        return;
    }
    write_name_pair(*batch, project, sample);
    *batch << v.n << "\t" << v.k << "\t";
    write_fixed(*batch, 5);
    *batch << v.homozygosity << "\t" << v.expected_alleles << "\t" << v.p_exactly_k << "\t"
           << v.p_k_or_more << std::endl;
}

// The single-haplotype warning, to the log and to the section.
void write_single_haplotype_warning(std::ostream& os) {
    engine_log() << "\t\tWarning: Chakraborty's test of selective neutrality cannot be performed \n"
                 << "\t\twhen there is a single haplotype in the sample. Skipping task...\n"
                 << std::endl;
    os << "Warning: Chakraborty's test of selective neutrality cannot be performed \n"
       << "when there is a single haplotype in the sample. Skipping task...\n"
       << std::endl;
}

void write_all_different(std::ostream& os, int n, int k) {
    os << "No. of genes in sample   : " << n << std::endl
       << "No. of alleles in sample : " << k << std::endl
       << "\nThe test is impossible because all gene copies are different\n"
       << std::endl;
}

} // namespace

void PopGenetics::Chakraborty_neutr_test(settings const& s, std::ostream& os) {
    _chakrabortyExpNumAlleles = NOT_COMPUTED;
    _chakrabortyHomozygosity = NOT_COMPUTED;
    ChakrabortyValues v;
    v.n = static_cast<int>(sample_size);
    v.k = nb_haplo_entries;
    if (v.k < 2) {
        write_single_haplotype_warning(os);
        return;
    }
    if (v.k == sample_size) {
        write_all_different(os, v.n, v.k);
        return;
    }
    const int table = cover_ewens_table(v.n, v.k);
    if (v.n >= MOST_GENES || v.k > MOST_ALLELES - 1 || table == 0) {
        os << "Chakraborty neutrality test not possible with more than " << MOST_ALLELES
           << " alleles or\n"
           << "more than " << MOST_GENES << " gene copy.\n"
           << std::endl;
        return;
    }
    const double theta = calc_theta_Hom();
    _pChakraborty = calc_p_chakraborty_test();
    v.homozygosity = _sampleHomozygosity;
    v.expected_alleles = k_est(theta, v.n);
    _chakrabortyExpNumAlleles = v.expected_alleles;
    _chakrabortyHomozygosity = v.homozygosity;
    v.p_exactly_k = proba_exactly_k(v.k, v.n, theta);
    v.p_k_or_more = _pChakrabTest;
    static const char* const labels[5] = {
        "No. of alleles in sample (k) :", "Observed Homozygosity        :",
        "Exp. No. of alleles          :", "P(exactly k alleles)         :",
        "P(k or more alleles)         :"};
    write_fixed(os, 5);
    os << "No. of genes in sample       :" << std::setw(12) << sample_size << std::endl;
    write_chakraborty_rows(os, v, labels);
    write_chakraborty_batch(s.get_project_file(), sample_name, v);
}

void PopGenetics::Chakraborty_neutr_test(settings const& s, std::ostream& os,
                                         MY_TISArrayAsVector<AHaplFreq> const& classes) {
    _chakrabortyExpNumAlleles = NOT_COMPUTED;
    _chakrabortyHomozygosity = NOT_COMPUTED;
    ChakrabortyValues v;
    v.n = static_cast<int>(sample_size);
    v.k = classes.GetItemsInContainer();
    if (v.k < 2) {
        write_single_haplotype_warning(os);
        return;
    }
    const auto refuse = [&os]() {
        os << "Chakraborty neutrality test not possible with more than " << MOST_ALLELES
           << " alleles or \n"
           << "with more than " << MOST_GENES << " gene copies" << std::endl;
    };
    if (v.k > MOST_ALLELES || v.n > MOST_GENES) {
        refuse();
        return;
    }
    if (v.k == v.n) {
        write_all_different(os, v.n, v.k);
        return;
    }
    if (cover_ewens_table(v.n, v.k) == 0) {
        refuse();
        return;
    }
    const double theta = calc_theta_Hom(classes);
    _pChakraborty = calc_p_chakraborty_test(v.k, theta);
    v.homozygosity = calc_sample_homozygosity(classes);
    v.expected_alleles = k_est(theta, v.n);
    _chakrabortyExpNumAlleles = v.expected_alleles;
    _chakrabortyHomozygosity = v.homozygosity;
    v.p_exactly_k = proba_exactly_k(v.k, v.n, theta);
    v.p_k_or_more = _pChakraborty;
    os << "Haplotype real differences were checked before tests\n\n";
    write_fixed(os, 5);
    os << "No. of genes in sample                    :" << std::setw(12) << sample_size << std::endl
       << "No. of original haplotypes in sample      :" << std::setw(12)
       << nb_haplotypes_before_merge << std::endl;
    static const char* const labels[5] = {"No. of different haplotypes in sample (k) :",
                                          "Obs. Homozygosity                         :",
                                          "Exp. No. of alleles                       :",
                                          "P(exactly k alleles)                      :",
                                          "P(k or more alleles)                      :"};
    write_chakraborty_rows(os, v, labels);
    write_chakraborty_batch(s.get_project_file(), sample_name, v);
}

// ---------------------------------------------------------------- Fu's Fs

bool PopGenetics::fu_fs_covered(int const& k) {
    const int n = static_cast<int>(sample_size);
    const int table = cover_ewens_table(n, k);
    return !(n >= MOST_GENES || k > MOST_ALLELES - 1 || table == 0);
}

int PopGenetics::Fu_Fs(double const& theta, int const& k, double& Fs, bool report) {
    if (theta <= 0.0) {
        if (report) {
            E.report(WARNING, FU_FS_PLACE, MessageCode::NO_MOLECULAR_DIVERSITY_IN_FU_S_TEST);
        }
        Fs = LARGEST_FLOAT;
        return 0;
    }
    if (!fu_fs_covered(k)) {
        if (report) {
            E.report(WARNING, FU_FS_PLACE, MessageCode::TOO_MANY_ALLELES_OR_TOO_LARGE_SAMPLE);
        }
        return 0;
    }
    const double s_prime = calc_p_chakraborty_test(k, theta);
    if (s_prime == 0.0) {
        Fs = -LARGEST_FLOAT;
        return 0;
    }
    if (s_prime == 1.0) {
        Fs = LARGEST_FLOAT;
        return 0;
    }
    Fs = std::log(s_prime / (1.0 - s_prime));
    return 1;
}
