// Small helpers shared by the operations of the statistics layer: the number
// layout of its tables and the test of a missing gene copy. Not for use
// outside src/popgen/.
#pragma once

#include <ios>

#include "datamodel/alldb.h"
#include "datamodel/hapdef.h"
#include "datamodel/hpopdb.h"
#include "foundation/cstring.h"

// Fixed notation with the decimal point shown and right alignment; the
// precision is left as it stands.
inline void set_fixed_point(std::ios_base& os) {
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
}

// True when a gene copy carries no data at a locus: its allele is named by
// the missing-data character alone, or the copy has no allele there at all
// (its haplotype holds fewer loci).
inline bool is_missing_copy(const TAllele* allele, const my_string& missing) {
    return allele == nullptr || allele->name() == missing;
}

// The allele of a haplotype definition at a locus; null when there is no
// definition or it holds fewer loci.
inline TAllele* allele_of_definition(const HaploDef* def, int locus) {
    return def != nullptr && locus < def->nb_loci() ? (*def)[locus] : nullptr;
}

// The allele of a haplotype entry at a locus, as above.
inline TAllele* allele_of_entry(const PHaploDef& entry, int locus) {
    return allele_of_definition(entry.definition(), locus);
}

// The allele of one gene copy of an individual at a locus; null when the
// copy is absent or holds fewer loci.
inline TAllele* allele_of_copy(const TPopHaplotype* copy, int locus) {
    return copy != nullptr && locus < copy->nb_loci() ? (*copy)[locus] : nullptr;
}

// Makes the shared Ewens-number table cover a sample of `genes` copies and
// `alleles` alleles: a table that is missing or holds no more than that is
// rebuilt for 10 more of each. 1 when the table covers the sample; 0 when it
// could not be rebuilt (beyond 5000 copies or 1000 alleles, or out of
// memory), and then the table counts as missing until it is made again.
[[nodiscard]] int cover_ewens_table(int genes, int alleles);
