// Size limits shared by every part of the engine, and the sentinels by which
// the engine tells absence or a value that cannot be computed.
#pragma once

inline constexpr int MAX_SAMPLES = 1000;
inline constexpr int MIN_SAMPLES = 1;
inline constexpr int MAX_GROUPS = 1000;
inline constexpr int MIN_GROUPS = 1;
inline constexpr int MAX_LOCI = 10;
inline constexpr int MIN_LOCI = 0;
inline constexpr int MAX_NB_ALLELES = 1000;
inline constexpr int MAX_NB_GENE_COPY = 5000;
inline constexpr int MAX_FILE_NAME = 400;
inline constexpr int MAX_PATH_NAME = 1000;
inline constexpr int NPOS = -1;

// What the vector templates' Find returns when nothing matches.
inline constexpr int NOT_FOUND_INDEX = 2147483647;

// What a P-value or probability routine returns when it cannot be computed.
inline constexpr double CANNOT_BE_COMPUTED = -1.0;

// The longest text a my_string holds.
inline constexpr int MY_STRING_MAX_LENGTH = 150000;
// The most characters read of one line of an input file before it is
// cleaned or translated: room for the blanks and line ends that cleaning
// removes from a line of the readers. A longer line is refused, so a file
// that never ends its line (a device) is never read whole into memory.
inline constexpr int MAX_SOURCE_LINE = 2 * MY_STRING_MAX_LENGTH;
