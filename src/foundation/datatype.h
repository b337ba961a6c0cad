// The data type of a project, the locus separators, the defaults of the
// profile fields and the resolver of external file names: the few project
// facts that the run settings, the cleaner, the batch collector and the data
// model share. It holds no state of its own besides the two default texts of
// the profile.
#pragma once

#include <functional>

#include "foundation/charclass.h"
#include "foundation/cstring.h"

// The data type of a project, as the [Profile] section names it.
enum TDataType { DNA = 0, RFLP = 1, MICROSAT = 2, STANDARD = 3, FREQUENCY = 4 };

// A character of the data as a run compares it: the run turns the sites of
// DNA sequences to capitals before it reads them, so a DNA character counts
// in capitals; the characters of the other data types count as written.
constexpr char compared_data_char(TDataType type, char c) {
    return type == DNA ? char_upper(c) : c;
}

// Whether a character of the data is the missing-data character `missing`,
// both compared as a run compares the data: 'n' and 'N' are one state of a
// DNA site, two alleles of standard data.
constexpr bool is_missing_data_char(TDataType type, char c, char missing) {
    return compared_data_char(type, c) == compared_data_char(type, missing);
}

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

// Turns the name of an external file given in a project into the path it is
// read from. The run's resolver reads the cleaned copy in the result folder
// (runenv/proj_prep.h, cleaned_copy_resolver); outside a run a caller may
// resolve names from the project's folder (external_source_resolver). The
// data model never reads a path from the run settings itself.
using PathResolver = std::function<my_string(const my_string& name)>;
