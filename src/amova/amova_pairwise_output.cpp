// The section "Comparisons of pairs of population samples": the labels of
// the samples, then one block per statistic computed (FST with its P-values
// and their significance matrix, the mean pairwise differences and their
// tests, delta mu squared, the divergence times, the coancestry
// coefficients, the linearised FST and the M values), and the lines of the
// eight pairwise batch summary files. A block asked for whose values were
// not computed is one line saying so and naming what computes them. A sample
// of one gene copy has no mean number of pairwise differences within it:
// its PiX and every value derived from it (the corrected PiXY of its pairs,
// their divergence estimates, and the P-values of both) show "N.A.". Numbers
// are right-aligned in columns of width w, which grows with the blocks of
// pairwise differences.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>

#include "amova/amova_pairwise.h"
#include "foundation/errors.h"
#include "foundation/numfmt.h"
#include "runenv/glbobj.h"
#include "runenv/output_switch.h"
#include "runenv/references.h"
#include "runenv/settings.h"
#include "runenv/sumstat.h"
#include "runenv/xml.h"

namespace {

// What a line of "pairdiff.sum" or "tau_uneq.sum" holds in place of a value
// that a sample of one gene copy does not give. Those files hold values that
// can be negative (a corrected PiXY of -1 is one), so the mark is no number.
constexpr const char* kNotAvailable = "NA";

// One of the batch files; writes nothing while the pairwise batch files are
// off or the file is not open.
struct Batch {
    std::ofstream* file;
    template <class T> Batch& operator<<(const T& v) {
        if (_PAIRWISE_DIST_ != 0 && file != nullptr) {
            *file << v;
        }
        return *this;
    }
    // A value followed by a tab.
    void value(double v) { *this << v << '\t'; }
    // In place of a value that a sample of one gene copy does not give: a
    // text that no number can be, followed by a tab.
    void not_available() { *this << kNotAvailable << '\t'; }
    void flush() {
        if (file != nullptr) {
            file->flush();
        }
    }
};

std::string dashes(int n) {
    return std::string(static_cast<std::size_t>(n), '-');
}

// "\n\n", a rule of `rule` dashes, the title, the rule again, "\n\n".
void heading(std::ostream& out, int rule, const char* title) {
    out << "\n\n" << dashes(rule) << "\n" << title << "\n" << dashes(rule) << "\n\n";
}

// Under each triangle of the divergence estimates: what its "*" marks. A
// pair whose solution has a divergence time below 0 or a k (a share of the
// ancestral population) outside 0-1 has no estimate, as one whose search did
// not converge has none.
const char* const kNotConverged =
    "\nAn * denotes the cases where the estimation of divergence time did not converge,\n"
    "or gave a divergence time below 0 or a k outside 0-1: their values are no estimates\n";
// What a batch line holds in place of each value of a pair without estimate.
constexpr double kNoEstimate = -1.0;

// The lines that stand in place of blocks whose values were not computed,
// and the details of their warnings.
const char* const kFstNotComputed =
    "\nPopulation pairwise FSTs: not computed (ComputePairwiseFST=1 computes them)\n";
const char* const kCoancestryNotComputed =
    "\nMatrix of coancestry coefficients: not computed, it needs the pairwise FSTs "
    "(ComputePairwiseFST=1 computes them)\n";
const char* const kLinearisedNotComputed =
    "\nMatrices of Slatkin linearized FSTs and of M values: not computed, they need the "
    "pairwise FSTs (ComputePairwiseFST=1 computes them)\n";
const char* const kDeltaMuNotComputed = "\nDelta mu-square distances: not computed, no locus "
                                        "holds an allele whose name reads as a number\n";
const char* const kFstWarning = "the pairwise FSTs that PrintFstVals prints were not computed "
                                "(ComputePairwiseFST=0 and PrintMissIntermatchs=0): "
                                "ComputePairwiseFST=1 computes them";
const char* const kDeltaMuWarning =
    "the delta mu-square distances that ComputeDeltaMuSqr asks for were not computed: they "
    "compare mean allele sizes, read from allele names as numbers, and no locus holds an allele "
    "whose name reads as a number (the sites of DNA sequences and RFLP haplotypes have no sizes)";

class Section {
  public:
    Section(std::fstream& out, settings& run, const PairwiseMatrices& m,
            const PairwiseSectionInput& in)
        : out_(out), run_(run), m_(m), in_(in), n_(m.n) {}

    void write();

  private:
    // A number cell: right-aligned in w characters, fixed with 5 decimals.
    void number(double v, int w) {
        out_ << std::setprecision(5) << std::fixed << std::right << column(v, w);
    }
    // In place of a number cell that has no value: "N.A." in w characters,
    // the stream left in the format of a number cell.
    void not_available(int w) {
        out_ << std::setprecision(5) << std::fixed << std::right << std::setw(w) << NOT_AVAILABLE;
    }
    // Whether samples r and c each hold a pair of gene copies, and so a mean
    // number of pairwise differences within them: the values of their pair
    // (of sample r when r = c) that are derived from those means exist.
    bool with_means(int r, int c) const {
        return in_.with_pairs[static_cast<std::size_t>(r)] &&
               in_.with_pairs[static_cast<std::size_t>(c)];
    }
    void label(int r, int w) { out_ << column(r, w + 2); }
    // In place of a block asked for whose values were not computed: its
    // line, and the WARNING whose detail says why.
    void not_computed(const char* line, const char* warning) {
        out_ << line;
        E.report(WARNING, kPairPlace,
                 MessageCode::UNABLE_TO_COMPUTE_GENETIC_STRUCTURE_WITH_CURRENT_SETTINGS, warning);
    }
    // Label 1 in 2w + 2 characters, labels 2 .. last in w each.
    void header(int last, int w) {
        out_ << column(1, 2 * w + 2);
        for (int c = 2; c <= last; ++c) {
            out_ << column(c, w);
        }
        out_ << "\n";
    }
    // A triangle with its diagonal: `cell` writes cell (r, c), 0-based, and
    // `row_end` ends row r.
    template <class Cell, class RowEnd> void triangle(int w, Cell cell, RowEnd row_end) {
        header(n_, w);
        for (int r = 0; r < n_; ++r) {
            label(r + 1, w);
            for (int c = 0; c <= r; ++c) {
                cell(r, c);
            }
            row_end(r);
        }
    }
    // A triangle of P-values without its diagonal, with an empty first row;
    // the values and a line end per row (the empty one included) also go to
    // `batch`. With `from_means` the tested values are derived from the
    // means within the samples: a pair without them has no P-value.
    void p_triangle(const TriMat& p, int w, Batch batch, bool from_means) {
        header(n_ - 1, w);
        out_ << "\n";
        batch << "\n";
        for (int r = 1; r < n_; ++r) {
            label(r + 1, w);
            for (int c = 0; c < r; ++c) {
                if (from_means && !with_means(r, c)) {
                    not_available(w);
                    batch.not_available();
                    continue;
                }
                number(p(r, c), w);
                batch.value(p(r, c));
            }
            out_ << "\n";
            batch << "\n";
        }
    }
    // Whether the divergence values of the pair (r, c) are estimates: its
    // search converged, to a divergence time of at least 0 and a k within 0-1.
    bool estimated(int r, int c) const {
        const double k = m_.size_ratio(r, c);
        return m_.not_converged(r, c) != 1.0 && m_.tau(r, c) >= 0.0 && k >= 0.0 && k <= 1.0;
    }
    // A divergence-time triangle: "*" behind the pairs without estimate; each
    // value also to "tau_uneq.sum", kNoEstimate for the pairs without one.
    // A pair with a sample of one gene copy has no estimate to make: "N.A."
    // without a mark, kNotAvailable in the file.
    void divergence_triangle(const TriMat& values, bool row_to_batch) {
        triangle(
            w_,
            [&](int r, int c) {
                if (c < r && !with_means(r, c)) {
                    not_available(w_);
                    tau_uneq_.not_available();
                    out_ << blank_;
                    return;
                }
                const bool estimate = estimated(r, c);
                number(values(r, c), w_);
                tau_uneq_.value(estimate ? values(r, c) : kNoEstimate);
                out_ << blank_ << (estimate ? "" : "*");
            },
            [&](int) {
                if (row_to_batch) {
                    tau_uneq_ << "\n";
                    out_ << "\n";
                } else {
                    out_ << std::endl;
                }
            });
    }
    void method_line(bool leading_line_end);
    void labels();
    void fst_block();
    void fst_p_block();
    void differences_block(bool tests);
    void delta_mu_block();
    void divergence_block(bool tests);
    // A triangle of a function of FST below 1: "0" for a negative FST and
    // the inf text from 1 on; the values also go to `batch`.
    void fst_transform(Batch batch, double (*transform)(double));
    void coancestry_block();
    void linearised_block();

    std::fstream& out_;
    settings& run_;
    const PairwiseMatrices& m_;
    const PairwiseSectionInput& in_;
    int n_;
    int w_ = 10;
    std::string blank_;
    std::string inf_;
    Batch pairw_dist_{ofs_pairw_dist};
    Batch fst_dist_{ofs_FST_dist};
    Batch var_comp_{ofs_varComp_dist};
    Batch pairw_diffs_{ofs_pairw_diffs};
    Batch tau_uneq_{ofs_tau_uneq};
    Batch concest_{ofs_concest};
    Batch slatkins_{ofs_slatkins};
    Batch nm_vals_{ofs_NM_vals};
};

void Section::method_line(bool leading_line_end) {
    if (run_.ComputeConventionalFST != 0) {
        out_ << "Computing conventional F-Statistics from haplotype frequencies\n";
    } else if (run_.ComputeDistanceMatrixAMOVA != 0) {
        out_ << (leading_line_end ? "\nDistance method: " : "Distance method: ");
        run_.print_distance_method(out_, run_.DistanceMethodAMOVA);
    }
}

void Section::labels() {
    out_ << "\n"
         << std::string(86, '=') << "\n== Comparisons of pairs of population samples\n"
         << std::string(86, '=') << "\n"
         << "\nList of labels for population samples used below:\n"
         << dashes(49) << "\n";
    const XmlBlock tag(out_, "pairDistPopLabels");
    out_ << "Label  \tPopulation name\n"
         << "-----  \t---------------\n";
    for (int r = 0; r < n_; ++r) {
        out_ << "  " << r + 1 << ":\t" << as_text(in_.names[static_cast<std::size_t>(r)]) << "\n";
    }
}

void Section::fst_block() {
    out_ << "\n" << dashes(24) << "\nPopulation pairwise FSTs\n" << dashes(24) << "\n\n";
    const XmlBlock tag(out_, "PairFstMat");
    method_line(true);
    SumStat.FST_.Flush();
    triangle(
        w_,
        [&](int r, int c) {
            const double f = m_.fst(r, c);
            number(f, w_);
            if (c < r && SumStat.PAIRWISE_FST) {
                (void)SumStat.FST_.Add(f);
            }
            pairw_dist_.value(f);
            fst_dist_.value(f);
            // Va / FST is the total variance of the pair.
            var_comp_.value(m_.va(r, c));
            var_comp_.value(f != 0.0 ? m_.va(r, c) / f : f);
        },
        [&](int) {
            pairw_dist_ << "\n";
            out_ << "\n";
        });
}

void Section::fst_p_block() {
    heading(out_, 12, "FST P values");
    out_ << "Number of permutations : " << in_.num_permutations << "\n\n";
    {
        const XmlBlock tag(out_, "PairFstPvalMat");
        out_ << column(1, 2 * w_ + 4);
        for (int c = 2; c <= n_; ++c) {
            out_ << column(c, w_ + 8);
        }
        out_ << "\n";
        pairw_dist_ << "p-Values matrix : No of permutations : " << in_.num_permutations << "\n";
        for (int r = 0; r < n_; ++r) {
            label(r + 1, w_);
            for (int c = 0; c < r; ++c) {
                number(m_.fst_p(r, c), w_);
                out_ << "+-" << std::setw(5) << std::fixed << std::setprecision(4)
                     << m_.fst_p_sd(r, c);
                pairw_dist_.value(m_.fst_p(r, c));
            }
            pairw_dist_ << "\n";
            out_ << blank_ << "  *\n";
        }
    }
    out_ << "\n\n"
         << dashes(12)
         << "\nMatrix of significant Fst P values\nSignificance Level=" << run_.FSTSignifLevel
         << "\n"
         << dashes(12) << "\n\nNumber of permutations : " << in_.num_permutations << "\n\n";
    header(n_, w_);
    for (int r = 0; r < n_; ++r) {
        label(r + 1, w_);
        for (int c = 0; c < n_; ++c) {
            out_ << blank_;
            if (c == r) {
                out_ << " ";
            } else {
                out_ << (m_.fst_p(r, c) < run_.FSTSignifLevel ? "+" : "-");
            }
        }
        out_ << "\n";
    }
}

void Section::differences_block(bool tests) {
    out_ << "\n\n"
         << dashes(39) << "\nPopulation average pairwise differences\n"
         << dashes(40) << "\n"
         << "\nAbove diagonal    : Average number of pairwise differences between populations "
            "(PiXY)"
         << "\nDiagonal elements : Average number of pairwise differences within population "
            "(PiX)"
         << "\nBelow diagonal    : Corrected average pairwise difference (PiXY-(PiX+PiY)/2)\n\n";
    method_line(false);
    w_ = std::max(w_ + 1, 10);
    {
        const XmlBlock tag(out_, "pairwiseDifferenceMatrix");
        header(n_, w_);
        SumStat.PI_.Flush();
        for (int r = 0; r < n_; ++r) {
            label(r + 1, w_);
            for (int c = 0; c < n_; ++c) {
                const double v = m_.differences(r, c);
                // PiXY above the diagonal stands; PiX on it and the
                // corrected PiXY below it take the means within.
                if (c > r || with_means(r, c)) {
                    number(v, w_);
                    pairw_diffs_.value(v);
                } else {
                    not_available(w_);
                    pairw_diffs_.not_available();
                }
                if (c < r && SumStat.PAIRWISE_PI) {
                    (void)SumStat.PI_.Add(m_.differences(c, r));
                }
            }
            pairw_diffs_ << "\n";
            out_ << "\n";
        }
    }
    if (tests) {
        heading(out_, 11, "PXY P value");
        w_ = std::max(w_ + 1, 10);
        p_triangle(m_.pxy_p, w_, pairw_diffs_, false);
        heading(out_, 21, "Corrected PXY P value");
        w_ = std::max(w_ + 1, 10);
        p_triangle(m_.corrected_p, w_, pairw_diffs_, true);
    }
}

void Section::delta_mu_block() {
    SumStat.DMUSQ_.Flush();
    heading(out_, 57, "Delta mu-square distance between all pairs of populations");
    const int w = w_ + 5;
    triangle(
        w,
        [&](int r, int c) {
            number(m_.delta_mu(r, c), w);
            if (c < r && SumStat.PAIRWISE_DMUSQR) {
                (void)SumStat.DMUSQ_.Add(m_.delta_mu(r, c));
            }
        },
        [&](int) { out_ << std::endl; });
}

void Section::divergence_block(bool tests) {
    heading(out_, 60, "Divergence times allowing for unequal population sizes (tau)");
    References(out_, "divergence_unequal_sizes_2000");
    {
        const XmlBlock tag(out_, "tauMatrix");
        heading(out_, 10, "tau values");
        divergence_triangle(m_.tau, false);
        tau_uneq_ << "\n";
        out_ << kNotConverged;
    }
    if (tests) {
        heading(out_, 12, "tau P values");
        p_triangle(m_.tau_p, w_, tau_uneq_, true);
    }
    heading(out_, 60, "Unequal population sizes (k)");
    divergence_triangle(m_.size_ratio, true);
    out_ << kNotConverged;
    if (tests) {
        heading(out_, 12, "k P values");
        p_triangle(m_.size_ratio_p, w_, tau_uneq_, true);
    }
    heading(out_, 60, "Ancestral population sizes (theta0)");
    {
        const XmlBlock tag(out_, "ancestralPopSize");
        divergence_triangle(m_.theta0, true);
    }
    out_ << kNotConverged;
    if (tests) {
        heading(out_, 15, "theta0 P values");
        p_triangle(m_.theta0_p, w_, tau_uneq_, true);
    }
}

void Section::fst_transform(Batch batch, double (*transform)(double)) {
    triangle(
        w_,
        [&](int r, int c) {
            const double f = m_.fst(r, c);
            if (f < 0.0) {
                out_ << std::setw(w_) << "0";
                batch.value(0.0);
            } else if (f >= 1.0) {
                out_ << inf_;
                batch << "inf\t";
            } else {
                const double v = transform(f);
                number(v, w_);
                batch.value(v);
            }
        },
        [&](int) { out_ << "\n"; });
}

void Section::coancestry_block() {
    out_ << "\n"
         << dashes(51) << "\nMatrix of coancestry coefficients as t/M=-ln(1-FST)\n"
         << "(M=N for haploid data, M=2N for diploid data)\n"
         << dashes(51) << "\n"
         << std::endl;
    References(out_, "coancestry_distance_1983");
    const XmlBlock tag(out_, "coancestryCoefficients");
    // + 0.0: FST 0 gives 0, not -0.
    fst_transform(concest_, [](double f) { return -std::log1p(-f) + 0.0; });
}

void Section::linearised_block() {
    out_ << "\n\n"
         << dashes(52) << "\nMatrix of Slatkin linearized FSTs as t/M=FST/(1-FST)\n"
         << "(M=N for haploid data, M=2N for diploid data)\n"
         << dashes(52) << "\n"
         << std::endl;
    References(out_, "linearised_FST_1995");
    {
        const XmlBlock tag(out_, "slatkinFst");
        fst_transform(slatkins_, [](double f) { return f / (1.0 - f); });
        slatkins_ << "\n";
    }
    out_ << "\n\n"
         << dashes(66) << "\nMatrix of M values (M=Nm for haploid data, M=2Nm for diploid data)\n"
         << dashes(66) << "\n\n";
    header(n_, w_);
    for (int r = 0; r < n_; ++r) {
        label(r + 1, w_);
        for (int c = 0; c < r; ++c) {
            const double f = m_.fst(r, c);
            if (f <= 0.0) {
                out_ << inf_;
                nm_vals_ << "inf\t";
            } else {
                const double migrants = f <= 1.0 ? (1.0 - f) / (2.0 * f) : 0.0;
                number(migrants, w_);
                nm_vals_.value(migrants);
            }
        }
        out_ << "\n";
    }
    out_ << std::endl;
    nm_vals_ << "\n";
}

void Section::write() {
    const bool fst_values = run_.PrintFstVals != 0;
    // The FST blocks asked for, and whether there are FST to fill them.
    const bool fst_shown = fst_values && in_.fst_computed;
    const bool tests = run_.TestSignificancePairewiseFST != 0;
    const bool differences = run_.PrintMissIntermatchs != 0;
    labels();
    // Every batch file's line of this analysis begins with the project's
    // name, whatever blocks follow; a block not computed adds no values.
    const std::string prefix = "\"" + in_.project_name + "\"\t";
    for (Batch* b : {&pairw_dist_, &fst_dist_, &var_comp_, &pairw_diffs_, &tau_uneq_, &concest_,
                     &slatkins_, &nm_vals_}) {
        *b << prefix;
    }
    if (fst_shown) {
        fst_block();
    } else if (fst_values) {
        SumStat.FST_.Flush();
        not_computed(kFstNotComputed, kFstWarning);
    }
    blank_ = std::string(9, ' ');
    if (tests && fst_shown) {
        fst_p_block();
    }
    pairw_dist_ << "\n";
    fst_dist_ << "\n";
    var_comp_ << "\n";
    if (differences) {
        differences_block(tests);
    }
    pairw_diffs_ << "\n";
    if (run_.ComputeDeltaMuSqr != 0) {
        if (in_.delta_mu_computed) {
            delta_mu_block();
        } else {
            SumStat.DMUSQ_.Flush();
            not_computed(kDeltaMuNotComputed, kDeltaMuWarning);
        }
    }
    if (run_.UnequalPopSizeDiv != 0 && differences) {
        divergence_block(tests);
    }
    tau_uneq_ << "\n";
    inf_ = std::string(static_cast<std::size_t>(w_ - 3), ' ') + "inf";
    if (run_.PrintConcestryCoeff != 0 && fst_values) {
        if (fst_shown) {
            coancestry_block();
        } else {
            out_ << kCoancestryNotComputed;
        }
    }
    concest_ << "\n";
    if (run_.PrintSlatkinsDist != 0 && fst_shown) {
        linearised_block();
    } else {
        if (run_.PrintSlatkinsDist != 0 && fst_values) {
            out_ << kLinearisedNotComputed;
        }
        // Their lines end once per analysis all the same.
        slatkins_ << "\n";
        nm_vals_ << "\n";
    }
    for (Batch* b : {&pairw_dist_, &fst_dist_, &var_comp_, &pairw_diffs_, &tau_uneq_, &concest_,
                     &slatkins_, &nm_vals_}) {
        b->flush();
    }
    if (in_.fst_computed) {
        engine_log() << "\nAll FST distances have been computed and written to file\n" << std::endl;
    } else {
        engine_log() << "\nNo pairwise FST were computed; the pairwise distances asked for have "
                        "been written to file\n"
                     << std::endl;
    }
}

} // namespace

void print_pairwise_section(std::fstream& out, settings& run, const PairwiseMatrices& m,
                            const PairwiseSectionInput& in) {
    Section(out, run, m, in).write();
}
