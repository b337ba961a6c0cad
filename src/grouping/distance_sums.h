// The distance-sum files that the first-pass engine writes during its
// analysis of molecular variance, read back into the populations and TAmova:
// "nbgenecopies_forTARSEL.txt" (a line per population: its name with its
// double quotes, a tab, its gene copies), "SSDWP_forTARSEL.txt" (the
// within-population sums), "SSDWI_forTARSEL.txt" (the total within-individual
// sum, with the individual level only) and "SSDP_forTARSEL.txt" (the lower
// triangle with its diagonal, row by row). The engine lists the populations
// in its own order; the gene-copy file maps that order to the driver's.
#pragma once

#include "grouping/frontier.h"

namespace grouping {

inline constexpr const char* GENE_COPIES_FILE = "nbgenecopies_forTARSEL.txt";
inline constexpr const char* SSDWP_FILE = "SSDWP_forTARSEL.txt";
inline constexpr const char* SSDWI_FILE = "SSDWI_forTARSEL.txt";
inline constexpr const char* SSDP_FILE = "SSDP_forTARSEL.txt";

// The limits of the values read: a population holds from 1 to 32766 gene
// copies, and every sum of squared differences lies from 0 up to (not
// including) 1e12.
inline constexpr long MIN_GENE_COPIES = 1;
inline constexpr long MAX_GENE_COPIES = 32766;
inline constexpr double SSD_LIMIT = 1e12;

// Reads the four files (the within-individual one only when the individual
// level is included) for the P populations and the matrix size given to
// TAmova. 1 when every value was read and lies within its range. 0 at the
// first fault, which is named with its file on the long log and the console:
// a file missing or short, a value that is not a number or out of its
// range, a gene-copy count that is no whole number ("6.9", "1e400"), an engine name that matches no
// population or several, a population that no line names. Values read before the fault stay where
// they were put.
[[nodiscard]] int readDistanceSumFiles(TFrontier& frontier, int individual_level);

} // namespace grouping
