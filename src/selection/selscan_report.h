// The written results of the scan for loci under selection: the model
// heading and P-value rows of the result document, the quantile tables of
// the null distribution, the closing lines, the lines of the two side files
// and the line of the batch summary. The writers own nothing; the caller
// opens the streams and decides what is written.
#pragma once

#include <iosfwd>
#include <string>

#include "selection/selscan_core.h"

// Names of the two side files in the result folder.
inline constexpr const char* SELSCAN_SIM_FILE = "fdist2_simOut.txt";
inline constexpr const char* SELSCAN_OBS_FILE = "fdist2_ObsOut.txt";

// One locus of the P-value table. Under the finite model fct and p_fct are
// not written.
struct SelscanLocusRow {
    int locus = 0; // from 1
    double het_bp = 0.0;
    double fst = 0.0;
    double p_fst = -1.0;
    double fct = 0.0;
    double p_fct = -1.0;
};

// Island-model heading (finite model: simulated demes; hierarchical model:
// groups and demes per group) with the number of simulations.
void selscanWriteModelHeading(std::ostream& doc, bool hierarchical, int groups, int demes,
                              int simulations);
// The column header of the P-value table between two rules, with its notes
// on the P-values of 2 (Obs. Het. BP outside the null distribution) and -1
// (Obs. Het. BP of 0: no test possible).
void selscanWriteTableHeader(std::ostream& doc, bool hierarchical);
// Line of "=" characters that closes the P-value table's header and the table.
void selscanWriteTableRule(std::ostream& doc, bool hierarchical);
// A locus's row in the document (fixed, 8 decimals) and in the observed side
// file (six significant digits); each P-value that was not computed shows "2".
void selscanWriteLocusRow(std::ostream& doc, std::ostream& side, bool hierarchical,
                          const SelscanLocusRow& row);
// Header line of the observed side file.
void selscanWriteObsHeader(std::ostream& side, bool hierarchical);
// Header line of the simulation side file.
void selscanWriteSimHeader(std::ostream& side, bool hierarchical, double mean_fst, double mean_fct);
// One simulation's line of the simulation side file; target_het is written as
// "NA" when not numeric (one-SNP loci).
struct SelscanSimLine {
    double fst = 0.0;
    double fsc = 0.0;
    double fct = 0.0;
    double target_het = 0.0;
    bool target_het_known = true;
    double het_bp = 0.0;
    double het_wp = 0.0;
    int mutations = -1;
};
void selscanWriteSimLine(std::ostream& side, bool hierarchical, const SelscanSimLine& line);
// Quantile table of the FST (or FCT) null distribution at 20 heterozygosities
// evenly spaced over its range; a quantile above 1 is written blank.
void selscanWriteQuantileTable(std::ostream& doc, const SelscanNullDistribution& null_dist,
                               bool fct);
// The closing lines naming the two side files.
void selscanWriteClosing(std::ostream& doc);
// The batch summary line: the project file, the simulations, the tested loci
// and the counters (FST, then with groups FCT).
void selscanWriteBatchLine(std::ostream& out, const std::string& project_file, int simulations,
                           int tested, const SelscanCounters& fst, const SelscanCounters* fct);
