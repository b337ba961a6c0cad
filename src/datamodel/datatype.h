// The data type of a project, the locus separators and the defaults of the
// profile fields: the few profile facts that the run settings, the batch
// collector and the data model share. It holds no state of its own besides
// the two default texts of the profile.
#pragma once

#include "foundation/cstring.h"

// The data type of a project, as the [Profile] section names it.
enum TDataType { DNA = 0, RFLP = 1, MICROSAT = 2, STANDARD = 3, FREQUENCY = 4 };

// Defaults of the profile fields (the values a fresh profile starts from).
inline constexpr TDataType _DataTypeDefault = STANDARD;
inline constexpr int _GenotypicDataDefault = 0;
inline constexpr int _GameticPhaseDefault = 1;
inline constexpr char _LocusSeparatorDefault = ' ';
inline constexpr int _LocusListingDefault = 0;
inline constexpr int _InterleaveDefault = 0;
inline constexpr char _MissingDataDefault = '?';
inline constexpr int _IndividualLevelDefault = 0;
inline constexpr int _NbLociDefault = 0;
inline constexpr int _FrequencyDefault = 0;
inline constexpr double _EpsilonValueDefault = 1e-7;
inline constexpr double _FrequencyThresholdDefault = 1e-5;

// Defaults of the profile's used haplotype list ("NONE") and recessive
// allele ("null"); process-wide texts.
extern my_string UsedHaplListDefault;
extern my_string RecessiveAlleleDefault;

// Locus separator values: a blank stands for WHITESPACE, a tab for TAB and
// the NUL character for NONE; any other character separates loci itself.
inline constexpr char LOCUS_SEPARATOR_WHITESPACE = ' ';
inline constexpr char LOCUS_SEPARATOR_TAB = '\t';
inline constexpr char LOCUS_SEPARATOR_NONE = '\0';
