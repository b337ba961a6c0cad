// The comparison of two nucleotide states of aligned DNA sequences: which
// kind of difference (transition, transversion, indel, substitution of
// unknown kind) separates them, as a table of the upper-case IUPAC codes,
// the gap and the binary states 0 and 1. Used by the site comparison and by
// every nucleotide distance; not for use outside src/datatypes/.
#pragma once

#include <array>
#include <cstddef>

// The states of the table; any other character compares as "no certain
// difference" with everything.
inline constexpr char NUCLEOTIDE_STATES[] = "ACGTRYKMSWBDHVN-01";
inline constexpr int NB_NUCLEOTIDE_STATES = 18;

// One state and the states that differ from it by each kind; the table is
// symmetric, so a pair is listed under either of its states.
struct NucleotideRow {
    char state;
    const char* transitions;
    const char* transversions;
    const char* indels;
    const char* unknown_kind; // a certain substitution of unknown kind
};

inline constexpr NucleotideRow NUCLEOTIDE_ROWS[] = {
    {'A', "G", "CTY", "-", "BKS"}, {'C', "T", "AGR", "-", "DKW"},
    {'G', "A", "CTY", "-", "HMW"}, {'T', "C", "AGR", "-", "MSV"},
    {'R', "", "CTY", "-", ""},     {'Y', "", "AGR", "-", ""},
    {'K', "", "", "-", "ACM"},     {'M', "", "", "-", "GKT"},
    {'S', "", "", "-", "ATW"},     {'W', "", "", "-", "CGS"},
    {'B', "", "", "-", "A"},       {'D', "", "", "-", "C"},
    {'H', "", "", "-", "G"},       {'V', "", "", "-", "T"},
    {'N', "", "", "-", ""},        {'0', "", "", "-", "1"},
    {'1', "", "", "-", "0"},       {'-', "", "", "ABCDGHKMNRSTVWY01", ""},
};

struct NucleotideTable {
    std::array<signed char, 256> index{}; // state number, or -1
    std::array<std::array<unsigned char, NB_NUCLEOTIDE_STATES>, NB_NUCLEOTIDE_STATES> code{};
};

constexpr NucleotideTable make_nucleotide_table() {
    NucleotideTable t;
    for (signed char& i : t.index) {
        i = -1;
    }
    for (int s = 0; s < NB_NUCLEOTIDE_STATES; ++s) {
        t.index[static_cast<unsigned char>(NUCLEOTIDE_STATES[s])] = static_cast<signed char>(s);
    }
    for (const NucleotideRow& row : NUCLEOTIDE_ROWS) {
        const int a = t.index[static_cast<unsigned char>(row.state)];
        const char* kinds[] = {row.transitions, row.transversions, row.indels, row.unknown_kind};
        for (int kind = 0; kind < 4; ++kind) {
            for (const char* p = kinds[kind]; *p != '\0'; ++p) {
                const int b = t.index[static_cast<unsigned char>(*p)];
                t.code[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
                    static_cast<unsigned char>(kind + 1);
                t.code[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] =
                    static_cast<unsigned char>(kind + 1);
            }
        }
    }
    return t;
}

inline constexpr NucleotideTable NUCLEOTIDE_TABLE = make_nucleotide_table();

// 0 no certain difference, 1 transition, 2 transversion, 3 indel, 4
// substitution of unknown kind (the codes of NucleotideComparison).
inline int nucleotide_difference(char a, char b) {
    const int ia = NUCLEOTIDE_TABLE.index[static_cast<unsigned char>(a)];
    const int ib = NUCLEOTIDE_TABLE.index[static_cast<unsigned char>(b)];
    if (ia < 0 || ib < 0) {
        return 0;
    }
    return NUCLEOTIDE_TABLE.code[static_cast<std::size_t>(ia)][static_cast<std::size_t>(ib)];
}

// True for A, C, G and T.
inline bool is_plain_nucleotide(char c) {
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}
