// The exact test of sample differentiation: contingency tables of samples by
// distinct haplotypes (or genotypes), a Markov chain over the tables with the
// observed margins run in batches, each restarted from the observed table,
// and the section with the global P value, the matrix of pairwise P values,
// the table of significant pairs and their histogram.
#include <cmath>
#include <iomanip>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/hapdef.h"
#include "datamodel/pheno.h"
#include "differentiation/diffpop.h"
#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "foundation/random.h"
#include "foundation/trimat.h"
#include "runenv/output_switch.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "runenv/xml.h"
#include "samples/sample.h"

namespace {

constexpr const char* kMakeAllTests = "DiffInterPop::make_all_tests()";
constexpr const char* kMakeDiffTest = "DiffInterPop::make_diff_test()";
constexpr const char* kHaplotypeTable = "DiffInterPop::buil_all_table()";
constexpr const char* kGenotypeTable = "DiffInterPop::build_pheno_table()";
constexpr const char* kSwapPair = "DiffInterPop::swap_in_table()";
constexpr const char* kSwapAll = "DiffInterPop::swap_in_table2()";

// A visited table counts as at most as probable as the observed one when the
// log ratio of their probabilities is at or below this.
constexpr long double kHitThreshold = 1e-6L;
// Column width of the section's tables.
constexpr int kWidth = 10;

// A uniform index in 0 .. bound - 1, drawn again while it equals `bound`
// or `avoid` (pass -1 to avoid nothing).
int draw_index(long& seed, long bound, int avoid) {
    int i = 0;
    do {
        i = static_cast<int>(ran3(&seed) * static_cast<double>(bound));
    } while (i == bound || i == avoid);
    return i;
}

// The column list of a table: keys in order of first appearance, and the
// column of a key (-1 when absent). `Same` says when two keys are one column.
template <class Key, class Same> struct Columns {
    std::vector<Key> keys;
    Same same;
    int find(Key k) const {
        for (std::size_t c = 0; c < keys.size(); ++c) {
            if (same(keys[c], k)) {
                return static_cast<int>(c);
            }
        }
        return -1;
    }
    void add(Key k) {
        if (find(k) < 0) {
            keys.push_back(k);
        }
    }
};

struct SameDefinition {
    bool operator()(const HaploDef* a, const HaploDef* b) const { return a == b; }
};
struct SamePhenotype {
    bool operator()(const TPhenotype* a, const TPhenotype* b) const { return *a == *b; }
};

// Builds `table` over the given rows' samples: each entry of a row's sample
// (`entries_of`) counts `count_of` in the column of its key (`key_of`).
template <class Key, class Same, class EntriesOf, class KeyOf, class CountOf>
int fill_table(DiffInterPop& d, const std::vector<Population*>& rows, const char* place,
               EntriesOf entries_of, KeyOf key_of, CountOf count_of) {
    Columns<Key, Same> cols;
    for (Population* p : rows) {
        for (const auto* e : entries_of(*p)) {
            cols.add(key_of(e));
        }
    }
    if (cols.keys.size() < 2) {
        return 0;
    }
    d.num_columns = static_cast<int>(cols.keys.size());
    d.table.assign(rows.size(), std::vector<int>(cols.keys.size() + 2, 0));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const auto* e : entries_of(*rows[r])) {
            const int c = cols.find(key_of(e));
            if (c < 0) {
                d.table.clear();
                E.report(ERROR, place, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
                return 0;
            }
            d.table[r][static_cast<std::size_t>(c)] += count_of(e);
        }
    }
    return 1;
}

// Haplotype entries, counted by the definition they refer to.
int fill_haplotype_table(DiffInterPop& d, const std::vector<Population*>& rows) {
    return fill_table<const HaploDef*, SameDefinition>(
        d, rows, kHaplotypeTable, [](Population & p) -> auto& { return p.haplo_entries; },
        [](const PHaploDef* e) { return static_cast<const HaploDef*>(e->definition()); },
        [](const PHaploDef* e) { return e->count(); });
}

// Phenotypes, counted by their observed counts truncated to integers.
int fill_genotype_table(DiffInterPop& d, const std::vector<Population*>& rows) {
    return fill_table<const TPhenotype*, SamePhenotype>(
        d, rows, kGenotypeTable, [](Population & p) -> auto& { return p.sample_genotypes; },
        [](const TPhenotype* e) { return e; },
        [](const TPhenotype* e) { return static_cast<int>(e->obs_count()); });
}

std::vector<Population*> all_rows(Samples& samples) {
    std::vector<Population*> rows;
    for (int i = 0; i < samples.NbPopulations(); ++i) {
        rows.push_back(samples[i]);
    }
    return rows;
}

// The genotype table stands in for the haplotype table with genotypic data
// of unknown gametic phase.
bool genotype_table(const Samples& samples) {
    return samples.GenotypicData == 1 && samples.GameticPhase == 0;
}

// The share (in per cent) of the individuals of a genotype table who stand
// alone in their column (no other individual of the table carries their
// multi-locus genotype) at or above which the section says that the test
// cannot show differentiation. Every table that the chain visits has the
// observed margins, and its probability weighs each cell by 1 / n!: a
// column of one individual gives 0! or 1! wherever that individual stands,
// so it adds nothing to tell one table from another. The test rests on the
// individuals who share a genotype; when every individual stands alone,
// every table is as probable as the observed one and P is 1 whatever the
// samples' allele frequencies. At 90 % alone, at most one individual in ten
// shares its genotype with another, too few for the test to tell samples
// apart; genotypes of many variable loci (microsatellites) come there
// easily, while at one locus or a few the genotypes are shared.
constexpr int kAlonePercent = 90;

// The individuals of a table and those alone in their column.
struct TableIndividuals {
    long total = 0;
    long alone = 0;
    bool nearly_one_per_column() const { return total > 0 && alone * 100 >= total * kAlonePercent; }
};

TableIndividuals count_individuals(const std::vector<std::vector<int>>& table, int columns) {
    TableIndividuals n;
    for (int c = 0; c < columns; ++c) {
        long in_column = 0;
        for (const std::vector<int>& row : table) {
            in_column += row[static_cast<std::size_t>(c)];
        }
        n.total += in_column;
        n.alone += in_column == 1 ? 1 : 0;
    }
    return n;
}

// The individuals of the genotype table of all samples, or of the samples
// `first` and `second`, built and freed again.
TableIndividuals genotype_table_individuals(DiffInterPop& d, Samples& samples, int first = -1,
                                            int second = -1) {
    const int built =
        first < 0 ? d.build_pheno_table() : d.build_pheno_table(samples[first], samples[second]);
    TableIndividuals n;
    if (built != 0) {
        n = count_individuals(d.table, d.num_columns);
    }
    d.table.clear();
    return n;
}

} // namespace

int DiffInterPop::build_all_table(Population* first, Population* second) {
    return fill_haplotype_table(*this, {first, second});
}

int DiffInterPop::build_pheno_table(Population* first, Population* second) {
    return fill_genotype_table(*this, {first, second});
}

int DiffInterPop::build_all_table() {
    return fill_haplotype_table(*this, all_rows(*samples));
}

int DiffInterPop::build_pheno_table() {
    return fill_genotype_table(*this, all_rows(*samples));
}

void DiffInterPop::clean_table() {
    table.clear();
}

void DiffInterPop::clean_big_table() {
    table.clear();
}

double DiffInterPop::swap_cells(int r1, int r2, int c1, int c2, long& seed) {
    std::vector<int>& a = table[static_cast<std::size_t>(r1)];
    std::vector<int>& b = table[static_cast<std::size_t>(r2)];
    const auto i1 = static_cast<std::size_t>(c1);
    const auto i2 = static_cast<std::size_t>(c2);
    // Products in 64 bits: counts of tens of thousands overflow 32.
    const long long up = static_cast<long long>(a[i1]) * b[i2];
    const long long down =
        (static_cast<long long>(a[i2]) + 1) * (static_cast<long long>(b[i1]) + 1);
    const double r = static_cast<double>(up) / static_cast<double>(down);
    if (r < 1.0 && ran3(&seed) > r) {
        return 1.0;
    }
    if (r > 0.0) {
        --a[i1];
        --b[i2];
        ++a[i2];
        ++b[i1];
        return r;
    }
    return 1.0;
}

double DiffInterPop::swap_in_table(long& seed, long const& columns) {
    const int c1 = draw_index(seed, columns, -1);
    const int c2 = draw_index(seed, columns, c1);
    if (c1 >= columns || c2 >= columns || table.size() < 2) {
        E.report(ERROR, kSwapPair, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
        return 1.0;
    }
    return swap_cells(0, 1, c1, c2, seed);
}

double DiffInterPop::swap_in_table2(long& seed, long const& columns) {
    const long rows = static_cast<long>(table.size());
    const int r1 = draw_index(seed, rows, -1);
    const int c1 = draw_index(seed, columns, -1);
    const int r2 = draw_index(seed, rows, r1);
    const int c2 = draw_index(seed, columns, c1);
    if (r1 >= rows || r2 >= rows || c1 >= columns || c2 >= columns) {
        E.report(ERROR, kSwapAll, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
        return 1.0;
    }
    return swap_cells(r1, r2, c1, c2, seed);
}

void DiffInterPop::run_chain(bool global) {
    long length = sett->NumPermutPopDiff;
    if (length < 1) {
        return;
    }
    long batch = 5000;
    if (length > 50000) {
        batch = 10000;
    }
    if (length <= 19999) {
        length = 20000;
        batch = 2000;
    }
    const long nb_batches = length / batch;
    std::vector<double> batch_freq;
    try {
        batch_freq.assign(static_cast<std::size_t>(nb_batches + 2), 0.0);
    } catch (const std::bad_alloc&) {
        E.report(MEMORY, kMakeDiffTest, MessageCode::NOT_ENOUGH_MEMORY);
        return;
    }
    const bool genotypes = genotype_table(*samples);
    Population* first = global ? nullptr : (*samples)[first_pop];
    Population* second = global ? nullptr : (*samples)[second_pop];
    long seed = 1;
    long total = 0;
    long hits = 0;
    double p = 0.0;
    double se = 1.0;
    for (long b = 0; b < nb_batches; ++b) {
        int built = 0;
        if (global) {
            built = genotypes ? build_pheno_table() : build_all_table();
        } else {
            built = genotypes ? build_pheno_table(first, second) : build_all_table(first, second);
        }
        if (built == 0) {
            test_failed = 1;
            p_value = -1.0;
            p_value_sd = 1.0;
            return;
        }
        if (sett->is_stop() != 0) {
            table.clear();
            return;
        }
        const long columns = num_columns;
        long double s = 0.0L;
        for (int k = 0; k < sett->NumDememoPopDiff; ++k) {
            const double r = global ? swap_in_table2(seed, columns) : swap_in_table(seed, columns);
            s += std::log(static_cast<long double>(r));
        }
        long batch_hits = 0;
        for (long k = 0; k < batch; ++k) {
            ++total;
            const double r = global ? swap_in_table2(seed, columns) : swap_in_table(seed, columns);
            s += std::log(static_cast<long double>(r));
            if (s <= kHitThreshold) {
                ++hits;
                ++batch_hits;
            }
        }
        batch_freq[static_cast<std::size_t>(b)] =
            static_cast<double>(batch_hits) / static_cast<double>(batch);
        p = static_cast<double>(hits) / static_cast<double>(total);
        if (b >= 2) {
            // Batch means: the current batch is in P but not among the squares.
            double q = 0.0;
            for (long k = 0; k < b; ++k) {
                const double d = batch_freq[static_cast<std::size_t>(k)] - p;
                q += d * d;
            }
            se = std::sqrt(q / static_cast<double>((b - 1) * b));
        }
        // The standard error exists from the third batch on: no batch before it ends the
        // chain, whatever precision is asked for (1 or more would stop on the starting value).
        const bool last =
            b >= 2 && (global ? sett->PrecProbPopDiff >= se : sett->PrecProbPopDiff > se);
        sett->set_work_done(sett->work_done() + static_cast<double>(batch) * 0.001);
        sett->print_message();
        table.clear();
        if (last) {
            break;
        }
    }
    p_value = p;
    p_value_sd = se;
    steps_done = static_cast<int>(total);
}

void DiffInterPop::make_sample_test() {
    run_chain(true);
}

void DiffInterPop::make_diff_test() {
    run_chain(false);
}

void DiffInterPop::make_all_tests() {
    if (samples == nullptr || sett == nullptr || sett->ofs() == nullptr) {
        E.report(ERROR, kMakeAllTests, MessageCode::INVALID_DATA_OR_OUTPUT);
        return;
    }
    const Samples& all = *samples;
    if (all.GenotypicData == 1 && all.GameticPhase == 0 && all.RecessiveData == 1) {
        return;
    }
    const int n = samples->NbPopulations();
    if (n <= 1) {
        return;
    }
    std::fstream& os = *sett->ofs();
    const bool genotypes = genotype_table(all);
    sett->set_message("Making population differentiation test...");
    os << "\n================================================================================";
    if (all.GameticPhase != 0) {
        os << "\n== Exact Test of Sample Differentiation Based on Haplotype Frequencies";
    } else {
        os << "\n== Exact Test of Sample Differentiation Based on Genotype Frequencies";
    }
    os << "\n================================================================================\n";
    References(os, "pop_differentiation_exact_1995", 0);
    References(os, "genotypic_differentiation_1996", 2);

    // A test that runs no chain (no steps asked, or stopped) shows -1 +- 1.
    const auto reset_result = [this] {
        steps_done = 0;
        p_value = -1.0;
        p_value_sd = 1.0;
    };
    reset_result();
    make_sample_test();

    os << "\nList of labels for population samples used below:"
       << "\n-------------------------------------------------\n";
    const TXmlTag labels(my_string("exactTestPopLabels"));
    if (xmlOutput) {
        os << labels.open() << "\n";
    }
    os << "Label  \tPopulation name\n"
       << "-----  \t---------------\n";
    for (int i = 0; i < n; ++i) {
        os << "  " << i + 1 << "\t" << as_text((*samples)[i]->pop_name()) << "\n";
    }
    os << "\n";
    if (xmlOutput) {
        os << labels.close() << "\n";
    }

    os << "\n--------------------------------------------------------------------------"
       << "\nGlobal test of differentiation among sample:"
       << "\n--------------------------------------------\n";
    if (sett->NumPermutPopDiff < 1) {
        // No chain: neither the global test nor a test of a pair gives a P value.
        os << "\n Non-differentiation: not computed (no Markov chain step asked for)\n"
           << "\nNo test between pairs of samples: no Markov chain step asked for\n";
        return;
    }
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::fixed, std::ios::floatfield);
    os << "\n Non-differentiation: Exact P value = " << std::setprecision(5) << p_value << " +- "
       << std::setw(5) << p_value_sd << "  (" << steps_done << " Markov steps done)";
    if (genotypes) {
        const TableIndividuals global = genotype_table_individuals(*this, *samples);
        if (global.nearly_one_per_column()) {
            os << "\n\n Note: " << global.alone << " of the " << global.total
               << " individuals carry a multi-locus genotype that no other\n individual of "
                  "the table carries. The table has one column per distinct\n genotype, and a "
                  "column of one individual weighs the same wherever that\n individual stands: "
                  "with (nearly) one individual per column the test cannot\n show "
                  "differentiation, whatever the samples' allele frequencies (P = 1 when\n "
                  "every individual stands alone). The AMOVA and the pairwise FST can.";
        }
    }

    os << "\n\n--------------------------------------------------------------------------"
       << "\nDifferentiation test between all pairs of samples:"
       << "\n--------------------------------------------------\n"
       << "\nMarkov chain length : " << sett->NumPermutPopDiff << " steps)\n\n"
       << "Non-differentiation exact P values :\n\n";
    for (int j = 1; j < n; ++j) {
        os << column(j, j == 1 ? kWidth + 7 : kWidth + 8);
    }
    os << "\n";
    TriMat pvalues(n);
    // The pairs whose genotype table has (nearly) one individual per column.
    std::vector<std::pair<int, int>> alone_pairs;
    for (int i = 0; i < n; ++i) {
        if (i >= 1) {
            os << column(i + 1, kWidth + 2);
        }
        for (int j = 0; j < i; ++j) {
            reset_result();
            first_pop = i;
            second_pop = j;
            make_diff_test();
            pvalues.set_data(p_value, i, j);
            // The s.d. stands after "+-", which separates it.
            os << std::setprecision(5) << column(p_value, kWidth) << "+-" << std::setw(5)
               << std::setprecision(4) << p_value_sd;
            if (genotypes &&
                genotype_table_individuals(*this, *samples, i, j).nearly_one_per_column()) {
                alone_pairs.emplace_back(i, j);
            }
        }
        os << "\n";
    }
    if (!alone_pairs.empty()) {
        const int pairs = n * (n - 1) / 2;
        os << "\nNote: in " << alone_pairs.size() << " of the " << pairs << " pairs of samples, "
           << kAlonePercent
           << " % or more of the individuals carry a\nmulti-locus genotype that no other "
              "individual of the pair carries: the test of\nsuch a pair cannot show "
              "differentiation (P = 1 when every individual stands\nalone).";
        if (static_cast<int>(alone_pairs.size()) < pairs) {
            os << " The pairs (row, column):\n";
            for (const auto& [i, j] : alone_pairs) {
                os << " (" << i + 1 << ", " << j + 1 << ")";
            }
        }
        os << "\n";
    }

    if (sett->PrintHistoPopDiff != 0) {
        const double level = sett->SignLevelPopDiff;
        const auto significant = [&](int i, int j) {
            const double pv = i > j ? pvalues(i, j) : pvalues(j, i);
            return pv < level && pv >= 0.0;
        };
        os << "\n\n--------------------------------"
           << "\nTable of significant differences (significance level=" << std::setprecision(4)
           << level << "):"
           << "\n--------------------------------\n\n";
        for (int j = 1; j <= n; ++j) {
            os << column(j, j == 1 ? 2 * kWidth + 2 : kWidth);
        }
        os << "\n";
        std::vector<int> counts(static_cast<std::size_t>(n), 0);
        const std::string blank(kWidth - 1, ' ');
        for (int i = 0; i < n; ++i) {
            os << column(i + 1, 12);
            for (int j = 0; j < n; ++j) {
                const bool plus = j != i && significant(i, j);
                counts[static_cast<std::size_t>(i)] += plus ? 1 : 0;
                os << blank << (j == i ? " " : (plus ? "+" : "-"));
            }
            os << "\n";
        }
        os << "\n\n------------------------------------------------------------"
           << "\nHistogram of the number of significant different populations (significance "
              "level="
           << level << "):"
           << "\n------------------------------------------------------------\n\n";
        const std::string rule(static_cast<std::size_t>((kWidth + 1) * n + 2), '-');
        os << rule << "\n|";
        for (int i = 0; i < n; ++i) {
            os << std::setw(kWidth) << i + 1 << "|";
        }
        os << "\n" << rule << "\n|";
        for (int i = 0; i < n; ++i) {
            os << std::setw(kWidth) << counts[static_cast<std::size_t>(i)] << "|";
        }
        os << "\n" << rule << "\n";
    }

    if (test_failed != 0) {
        os << "\nAt for one population pair the test was not possible to\n"
           << "be done. This is indicated by an absurde P-value of -1:";
        E.report(ERROR, kMakeDiffTest, MessageCode::UNABLE_TO_BUILD_HAPLOTYPE_TABLE);
    }
}
