// Small helpers shared by the operations of the statistics layer: the number
// layout of its tables, the test of a missing gene copy and the end of a
// batch summary line. Not for use outside src/popgen/.
#pragma once

#include <fstream>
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

// A batch summary line that an operation continues and must end: writes go
// to the stream while it is given (the batch switch is on), and the line end
// is written when the object goes, on every way out of the operation.
class BatchLine {
  public:
    explicit BatchLine(std::ofstream* stream) : os_(stream) {}
    BatchLine(const BatchLine&) = delete;
    BatchLine& operator=(const BatchLine&) = delete;
    ~BatchLine() {
        if (os_ != nullptr) {
            *os_ << "\n";
        }
    }
    template <class T> BatchLine& operator<<(const T& value) {
        if (os_ != nullptr) {
            *os_ << value;
        }
        return *this;
    }
    // The stream, for its number format; null while the switch is off.
    std::ofstream* stream() const { return os_; }

  private:
    std::ofstream* os_; // not owned: the batch stream
};
