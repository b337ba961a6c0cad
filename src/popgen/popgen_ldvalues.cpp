// The linkage-disequilibrium measures of one pair of loci of a sample of
// known gametic phase: its observed and expected two-locus tables and the
// tables of D, D' = D/Dmax, r2, the chi-square and its P value per pair of
// alleles, with the pair's summary values for the batch file and the
// summary collector.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/markup_text.h"
#include "foundation/specfunc.h"
#include "popgen/popgen.h"
#include "popgen/popgen_support.h"
#include "runenv/glbobj.h"
#include "runenv/settings.h"

namespace {

constexpr const char* TABLE_PLACE = "PopGenetics::calc_d_sd_values";
constexpr const char* VALUES_PLACE = "PopGenetics::calc_d_sd_values()";

// Layout of the tables: the row-label column, the narrowest allele label,
// and what the cells add to the label width.
constexpr int ROW_LABEL_WIDTH = 15;
constexpr int MIN_ALLELE_WIDTH = 3;
constexpr int COUNT_CELL_EXTRA = 1;
constexpr int REAL_CELL_EXTRA = 5;
constexpr int EXPECTED_DECIMALS = 2;
// The stream's precision after the tables.
constexpr int PRECISION_AFTER = 8;
// The batch line's values.
constexpr int BATCH_WIDTH = 7;
constexpr int BATCH_PRECISION = 3;

// The observed table with its margins and frequencies.
struct PairTable {
    std::vector<const TAllele*> rows;
    std::vector<const TAllele*> columns;
    std::vector<double> row_sums;
    std::vector<double> column_sums;
    double total = 0.0;
};

void write_header(std::ostream& os, const std::string& corner,
                  const std::vector<const TAllele*>& columns, int width) {
    os << std::setw(ROW_LABEL_WIDTH) << corner << "|";
    for (const TAllele* c : columns) {
        os << std::setw(width) << as_text(c->name()) << "|";
    }
}

void write_row_label(std::ostream& os, const TAllele* row) {
    os << std::setw(ROW_LABEL_WIDTH) << as_text(row->name()) << "|";
}

// The measures of one cell.
struct CellValues {
    double d = 0.0;
    double dmax = 0.0;     // not positive: D' is not defined
    double variance = 0.0; // pa (1 - pa) pb (1 - pb); not positive: r2 is not defined
    double weight = 0.0;   // pa pb
};

CellValues cell_values(const PairTable& t, const std::vector<std::vector<int>>& counts,
                       std::size_t i, std::size_t j) {
    const double pa = t.row_sums[i] / t.total;
    const double pb = t.column_sums[j] / t.total;
    const double pab = counts[i][j] / t.total;
    CellValues v;
    v.d = pab - pa * pb;
    v.dmax = v.d > 0.0 ? std::min(pa * (1.0 - pb), (1.0 - pa) * pb)
                       : std::min(pa * pb, (1.0 - pa) * (1.0 - pb));
    v.variance = pa * (1.0 - pa) * pb * (1.0 - pb);
    v.weight = pa * pb;
    return v;
}

} // namespace

int PopGenetics::calc_d_sd_values(int* pair, settings& s, double& dPrime, double& r2, int first,
                                  int last) {
    const int a = pair[1];
    const int b = pair[2];
    // The line of "l_d_val.sum" that the driver began ends on every way out.
    BatchLine batch(_LINKAGE_DISEQUILIBRIUM_ != 0 ? ofs_distrib_LD : nullptr);
    std::ofstream discard;
    std::ostream& out = s.ofs() != nullptr ? static_cast<std::ostream&>(*s.ofs()) : discard;

    if (make_all_table(pair) == 0) {
        if (monomorphic == 0) {
            E.report(WARNING, TABLE_PLACE, MessageCode::UNABLE_TO_BUILD_CONTINGENCY_TABLE);
        }
        clear_table(pair);
        return 1;
    }
    PairTable t;
    if (pair_alleles(a, b, t.rows, t.columns) == 0) {
        E.report(ERROR, VALUES_PLACE, MessageCode::INVALID_INDEX_IN_CONTINGENCY_TABLE);
        clear_table(pair);
        return 0;
    }
    const std::vector<std::vector<int>>& counts = hw_table;
    const std::size_t nr = t.rows.size();
    const std::size_t nc = t.columns.size();
    int w = MIN_ALLELE_WIDTH;
    for (const auto* list : {&t.rows, &t.columns}) {
        for (const TAllele* allele : *list) {
            w = std::max(w, allele->name().length());
        }
    }
    t.row_sums.assign(nr, 0.0);
    t.column_sums.assign(nc, 0.0);
    for (std::size_t i = 0; i < nr; ++i) {
        for (std::size_t j = 0; j < nc; ++j) {
            t.row_sums[i] += counts[i][j];
            t.column_sums[j] += counts[i][j];
            t.total += counts[i][j];
        }
    }
    const std::string corner = "Locus" + std::to_string(a) + "\\Locus" + std::to_string(b);
    const int count_width = w + COUNT_CELL_EXTRA;
    const int expected_width = w + REAL_CELL_EXTRA;
    const int narrow = w > MIN_ALLELE_WIDTH ? w - MIN_ALLELE_WIDTH : w;
    const int value_width = narrow + REAL_CELL_EXTRA;
    const int value_decimals = narrow + 1;

    // 1: observed counts with their margins.
    out << "\n  1: Observed contingency table\n" << std::endl;
    write_header(out, corner, t.columns, count_width);
    out << std::endl;
    for (std::size_t i = 0; i < nr; ++i) {
        write_row_label(out, t.rows[i]);
        for (std::size_t j = 0; j < nc; ++j) {
            out << std::setw(count_width) << counts[i][j] << "|";
        }
        out << "   " << static_cast<long>(t.row_sums[i]) << std::endl;
    }
    out << std::setw(ROW_LABEL_WIDTH) << "   "
        << "|";
    for (std::size_t j = 0; j < nc; ++j) {
        out << std::setw(count_width) << static_cast<long>(t.column_sums[j]) << "|";
    }
    out << std::endl;
    out << "  Total number of gametes : " << static_cast<long>(t.total) << std::endl;

    // 2: expected under independence.
    out << "\n  2: Expected table\n" << std::endl;
    write_header(out, corner, t.columns, expected_width);
    out << std::endl;
    set_fixed_point(out);
    out << std::setprecision(EXPECTED_DECIMALS);
    for (std::size_t i = 0; i < nr; ++i) {
        write_row_label(out, t.rows[i]);
        for (std::size_t j = 0; j < nc; ++j) {
            out << std::setw(expected_width) << t.row_sums[i] * t.column_sums[j] / t.total << "|";
        }
        out << std::endl;
    }

    if (s.ComputeDvalues == 0) {
        out << std::setprecision(PRECISION_AFTER);
        clear_table(pair);
        return 1;
    }

    // The cells of tables 3 to 6: one value per cell, "*" where the value is
    // not defined (an allele of frequency 0 or 1 in the pair's table).
    const auto write_table = [&](const char* title, const char* header_end, const char* row_end,
                                 auto&& value_of) {
        out << title;
        write_header(out, corner, t.columns, value_width);
        out << header_end;
        out << std::setprecision(value_decimals);
        for (std::size_t i = 0; i < nr; ++i) {
            write_row_label(out, t.rows[i]);
            for (std::size_t j = 0; j < nc; ++j) {
                double v = 0.0;
                if (value_of(cell_values(t, counts, i, j), v)) {
                    out << std::setw(value_width) << v << "|";
                } else {
                    out << std::setw(value_width) << "*"
                        << "|";
                }
            }
            out << row_end;
        }
    };
    const auto d_of = [](const CellValues& c, double& v) {
        v = c.d;
        return true;
    };
    const auto dprime_of = [](const CellValues& c, double& v) {
        if (!(c.dmax > 0.0)) {
            return false;
        }
        v = c.d / c.dmax;
        return true;
    };
    const auto r2_of = [](const CellValues& c, double& v) {
        if (!(c.variance > 0.0)) {
            return false;
        }
        v = c.d * c.d / c.variance;
        return true;
    };
    const double total = t.total;
    const auto chi2_of = [&r2_of, total](const CellValues& c, double& v) {
        if (!r2_of(c, v)) {
            return false;
        }
        v *= total;
        return true;
    };
    const auto p_of = [&chi2_of](const CellValues& c, double& v) {
        if (!chi2_of(c, v)) {
            return false;
        }
        v = Prob_of_chi_sq(1.0F, static_cast<float>(v));
        return true;
    };

    write_table("\n 3: Table of disequilibrium values (D=pab-pa*pb) for all two-locus "
                "haplotypes\n\n",
                "\n", "\n", d_of);
    write_table("\n 4: Table of standardized disequilibrium values (D'=D/Dmax)\n\n", "\n", "\n",
                dprime_of);
    write_table("\n 4: Table of standardized disequilibrium values (r2)\n\n", "\n", "\n", r2_of);
    write_table("\n 5: Table of Chi-square values ( Chi2=sqr(D)*n/(pa*(1-pa)*pb*(1-pb)) )\n\n",
                "\n", "\n", chi2_of);
    write_table("\n 6: Table of Chi-square P values (1 d.f.)\n\n", "\n", "\n", p_of);

    // Weighted sums over the cells where the measure is defined.
    double dprime_h = 0.0;
    double r2_h = 0.0;
    bool undefined = false;
    for (std::size_t i = 0; i < nr; ++i) {
        for (std::size_t j = 0; j < nc; ++j) {
            const CellValues c = cell_values(t, counts, i, j);
            if (c.dmax > 0.0) {
                dprime_h += c.weight * std::fabs(c.d / c.dmax);
            } else {
                undefined = true;
            }
            if (c.variance > 0.0) {
                r2_h += c.weight * c.d * c.d / c.variance;
            }
        }
    }
    if (undefined) {
        E.report(ERROR, VALUES_PLACE, MessageCode::NUMERICAL_ERROR);
    }
    out << std::setprecision(PRECISION_AFTER);

    // The pair's values are those of its last cell; where a measure is not
    // defined there, D stands for D' and r and r2 are 0 (D is 0 in such a
    // cell).
    const CellValues lastc = cell_values(t, counts, nr - 1, nc - 1);
    clear_table(pair);
    const double d = lastc.d;
    const double dp = lastc.dmax > 0.0 ? lastc.d / lastc.dmax : lastc.d;
    const double r = lastc.variance > 0.0 ? lastc.d / std::sqrt(lastc.variance) : 0.0;
    const double rr = r * r;
    if (std::ofstream* os = batch.stream()) {
        set_fixed_point(*os);
        *os << std::setprecision(BATCH_PRECISION);
        for (const double v : {d, dp, dprime_h, r, rr}) {
            *os << std::setw(BATCH_WIDTH) << v << "\t";
        }
        *os << std::setw(BATCH_WIDTH) << r2_h;
    }

    // The collector: adjacent loci, all pairs, the flanking pair.
    const bool adjacent = std::abs(a - b) == 1;
    const bool flanking = a == first && b == last;
    if (adjacent && (SumStat.ALL_ADJ_DPRIME || SumStat.MEAN_ADJ_DPRIME)) {
        (void)SumStat.adj_Dprime_.Add(std::fabs(dp));
    }
    if (SumStat.MEAN_ALL_DPRIME) {
        dPrime += std::fabs(dp);
    }
    if (flanking && SumStat.FLANK_DPRIME) {
        (void)SumStat.flank_Dprime_.Add(std::fabs(dp));
    }
    if (adjacent && (SumStat.ALL_ADJ_R2 || SumStat.MEAN_ADJ_R2)) {
        (void)SumStat.adj_R2_.Add(rr);
    }
    if (SumStat.MEAN_ALL_R2) {
        r2 += rr;
    }
    if (flanking && SumStat.FLANK_R2) {
        (void)SumStat.flank_R2_.Add(rr);
    }
    return 1;
}
