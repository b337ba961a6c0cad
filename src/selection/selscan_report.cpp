// Result document, side-file and batch lines of the scan for loci under selection.
#include "selection/selscan_report.h"

#include <iomanip>
#include <ostream>

#include "foundation/containers.h"
#include "foundation/numfmt.h"
#include "foundation/selscan.h"

namespace {

// Formats the scan's results as text for three readers: an aligned result document, tab-separated
// side files and a one-line batch summary. The document takes a model heading, then a table
// header, locus rows and a closing rule, with quantile tables and a note on the side files as
// separate blocks. A locus row goes to the document and the observed side file in one call, so
// both hold the same loci in the same order. Nothing is computed here except the quantiles, which
// come from the null distribution through calcCILimits.
std::string rule(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

// The finite table is one column of 8 and three of 15, 53 characters in all. The notes at the end
// of the header line run past this width.
int table_width(bool hierarchical) {
    return hierarchical ? 84 : 53;
}

// The note on the P-values of a locus whose Obs. Het. BP is 0: no test is
// possible and selscanPValue keeps -1, which the cells print as a number.
constexpr const char* kUntestedNote = " (if P-value=-1 -> no test possible: Obs.Het.BP is 0)";

// A P-value cell of the document: the number, or "2" when not computed.
void doc_p_cell(std::ostream& doc, double p) {
    // The -1 of a locus with Het. BP 0 is below the limit of 2, so it takes this branch and prints
    // as a number.
    if (selscanPComputed(p)) {
        doc << column(p, 15);
    } else {
        doc << std::setw(15) << "2";
    }
}

// Has no padding, because tabs separate the side file's fields; the number follows the format
// already set on that stream.
void side_p_cell(std::ostream& side, double p) {
    if (selscanPComputed(p)) {
        side << p;
    } else {
        side << "2";
    }
}

} // namespace

void selscanWriteModelHeading(std::ostream& doc, bool hierarchical, int groups, int demes,
                              int simulations) {
    // Right alignment persists on the stream after the call, whereas each setw covers only the
    // next item.
    doc << std::right;
    if (hierarchical) {
        doc << rule('-', 26) << "\n"
            << "Hierarchical island model:\n"
            << rule('-', 26) << "\n"
            << "No. of simulated groups:                 " << std::setw(8) << groups << "\n"
            << "No. of simulated demes per groups:       " << std::setw(8) << demes << "\n";
    } else {
        doc << rule('-', 20) << "\n"
            << "Finite island model:\n"
            << rule('-', 20) << "\n"
            << "No. of simulated demes:       " << std::setw(8) << demes << "\n";
    }
    doc << "No. of coalescent simulations performed: " << std::setw(8) << simulations << "\n\n";
}

void selscanWriteTableHeader(std::ostream& doc, bool hierarchical) {
    doc << std::right;
    selscanWriteTableRule(doc, hierarchical);
    doc << std::setw(8) << "Locus" << std::setw(15) << "Obs. Het. BP" << std::setw(15) << "Obs. FST"
        << std::setw(15) << "FST P-value";
    if (hierarchical) {
        doc << std::setw(15) << "Obs FCT" << std::setw(15) << "FCT P-value"
            << "\t(if P-value=2 -> uncomputed value due to Obs.Het.BP out of simulated bounds)";
    } else {
        doc << "\t(if P-value=2 -> uncomputed value due to Obs.Het.BP out. of simulated bounds)";
    }
    doc << kUntestedNote << "\n";
    selscanWriteTableRule(doc, hierarchical);
}

void selscanWriteTableRule(std::ostream& doc, bool hierarchical) {
    doc << rule('=', table_width(hierarchical)) << "\n";
}

void selscanWriteLocusRow(std::ostream& doc, std::ostream& side, bool hierarchical,
                          const SelscanLocusRow& row) {
    // The fixed notation and 8 decimals set below would otherwise persist and alter whatever the
    // caller prints next. The side stream's format is not touched.
    const std::ios_base::fmtflags flags = doc.flags();
    const std::streamsize precision = doc.precision();
    doc << std::right << std::fixed << std::setprecision(8) << column(row.locus, 8)
        << column(row.het_bp, 15) << column(row.fst, 15);
    doc_p_cell(doc, row.p_fst);
    side << row.locus << "\t" << row.het_bp << "\t" << row.fst << "\t";
    side_p_cell(side, row.p_fst);
    // The FCT pair is added to both outputs under the same condition, which keeps their columns in
    // step with the headers written for the same flag.
    if (hierarchical) {
        doc << column(row.fct, 15);
        doc_p_cell(doc, row.p_fct);
        side << "\t" << row.fct << "\t";
        side_p_cell(side, row.p_fct);
    }
    doc << "\n";
    side << "\n";
    doc.flags(flags);
    doc.precision(precision);
}

void selscanWriteObsHeader(std::ostream& side, bool hierarchical) {
    if (hierarchical) {
        side << "Locus\tObs. Het. BP\tObs FST\tFST P-value\tObs FCT\tFCT P-value\t(if "
                "P-value=2 -> uncomputed value because Obs.Het.BP is out of simulated bounds)\n";
    } else {
        side << "Locus\tObs. Het. BP\tObs FST\tFST P-value (if P-value=2 -> uncomputed value "
                "because Obs.Het.BP is out of simulated bounds)\n";
    }
}

void selscanWriteSimHeader(std::ostream& side, bool hierarchical, double mean_fst,
                           double mean_fct) {
    // The target means sit at the end of the header line, which selscanReadNullDistribution skips
    // whole, so they do not disturb reading the file back.
    if (hierarchical) {
        side << "FST\tFSC\tFCT\tTarget Het.\tExpHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = "
             << mean_fst << "\tTarget Mean FCT = " << mean_fct << "\n";
    } else {
        side << "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = "
             << mean_fst << "\n";
    }
}

// The field order is a contract with selscanReadNullDistribution, which takes the heterozygosity
// between populations from field 4 (hierarchical) or 2 (finite), counting from 0. Moving or
// inserting a field before it means changing the reader too.
void selscanWriteSimLine(std::ostream& side, bool hierarchical, const SelscanSimLine& line) {
    side << line.fst << "\t";
    if (hierarchical) {
        side << line.fsc << "\t" << line.fct << "\t";
    }
    if (line.target_het_known) {
        side << line.target_het;
    } else {
        // The reader accepts this word in the target heterozygosity field only; an empty field
        // would shift the later ones, since it splits on blanks.
        side << "NA";
    }
    side << "\t" << line.het_bp << "\t" << line.het_wp << "\t" << line.mutations << "\n";
}

void selscanWriteQuantileTable(std::ostream& doc, const SelscanNullDistribution& null_dist,
                               bool fct) {
    const std::ios_base::fmtflags flags = doc.flags();
    const std::streamsize precision = doc.precision();
    // The widths below add up to 94: the dash line is 15 + 79, and the labels are 22 for the
    // heterozygosity column plus the first quantile, then 6 x 12.
    doc << std::right << rule('-', 94) << "\n"
        << std::setw(10) << "Het. BP." << std::setw(60)
        << (fct ? "FCT null distribution quantiles" : "FST null distribution quantiles") << "\n"
        << std::setw(15) << "-" << rule('-', 79) << "\n"
        << std::setw(22) << "0.01";
    const char* const labels[] = {"0.05", "0.10", "0.50", "0.90", "0.95", "0.99"};
    for (const char* label : labels) {
        doc << std::setw(12) << label;
    }
    // The newline is part of the padded string: 91 dashes and the newline make 92 characters, so a
    // width of 95 puts 3 blanks in front and the dashes end at column 94.
    doc << "\n" << std::setw(95) << rule('-', 91) + "\n";
    MY_TArrayAsVector<double> levels(7, 1);
    for (double level : {0.01, 0.05, 0.10, 0.50, 0.90, 0.95, 0.99}) {
        levels.Add(level);
    }
    // The FCT array has points only if they were added under the hierarchical model.
    const MY_TArrayAsVector<double>& stat = fct ? null_dist.fct : null_dist.fst;
    // Twenty rows have 19 gaps, so the first row falls on the smallest heterozygosity and the last
    // on the largest. A range of 0.05 to 0.62 gives steps of 0.03.
    const double width = (null_dist.largest_het - null_dist.smallest_het) / 19.0;
    doc << std::fixed << std::setprecision(6);
    for (int k = 0; k < 20; ++k) {
        const double h = null_dist.smallest_het + k * width;
        // Created anew for each row, so no limits carry over from the previous heterozygosity.
        MY_TArrayAsVector<double> limits(7, 1);
        (void)calcCILimits(null_dist.het, stat, SELSCAN_STAT_BANDWIDTH, h, SELSCAN_HET_BANDWIDTH,
                           SELSCAN_GRID_CELLS, levels, limits);
        doc << column(h, 10);
        for (int q = 0; q < limits.GetItemsInContainer(); ++q) {
            // A limit above 1 is left blank, with the same width of 12 so that the later quantiles
            // stay under their labels.
            if (limits[q] > 1.0) {
                doc << std::setw(12) << " ";
            } else {
                doc << column(limits[q], 12);
            }
        }
        doc << "\n";
    }
    doc << rule('-', 94) << "\n\n";
    doc.flags(flags);
    doc.precision(precision);
}

void selscanWriteClosing(std::ostream& doc) {
    doc << "Additional results can be found in files \"" << SELSCAN_OBS_FILE << "\" and  \""
        << SELSCAN_SIM_FILE << "\"\n"
        << "File \"" << SELSCAN_OBS_FILE
        << "\" contains observed F-statistics and their associated p-values\n"
        << "File \"" << SELSCAN_SIM_FILE
        << "\" contains all simulated heterozygosities and F-statistics\n"
        << "These files can be used to produce graphical representations of observed  vs. "
           "simulated data\n\n";
}

// Writes 13 fields without FCT counters and 23 with them: three leading fields, then for each
// statistic five lower-tail counts followed by five upper-tail counts, in increasing order of
// level. A null pointer for fct leaves its ten fields out altogether instead of writing zeros.
void selscanWriteBatchLine(std::ostream& out, const std::string& project_file, int simulations,
                           int tested, const SelscanCounters& fst, const SelscanCounters* fct) {
    out << project_file << "\t" << simulations << "\t" << tested;
    const auto counters = [&out](const SelscanCounters& c) {
        for (int v : c.lower) {
            out << "\t" << v;
        }
        for (int v : c.upper) {
            out << "\t" << v;
        }
    };
    counters(fst);
    if (fct != nullptr) {
        counters(*fct);
    }
    out << "\n";
}
