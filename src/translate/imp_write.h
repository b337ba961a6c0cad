// What the translator's writers share: the copies an individual stands for,
// the code of an allele by its position in its locus's allele list, the
// notices of pooled samples and split genotypes, and name fields of a fixed
// width that stay unique within a file.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "foundation/cstring.h"
#include "translate/imp_exp.h"

class TAllele;
class TAlleleDB;
class Population;
class Samples;

namespace imp_write {

// The whole number of individuals that an observed count stands for.
int whole_count(double observed);

// 1 + the position of the allele in the allele list of its locus; 0 for the
// missing-data character and for an allele the database does not hold.
int allele_code(const TAlleleDB& alleles, int locus, const TAllele* allele, char missing);

// The largest number of alleles of a locus of the database.
int most_alleles(const TAlleleDB& alleles);

// The notices of a format that holds one population of haplotypes: pooled
// samples and genotypes split into two haplotypes.
void write_pooling_notices(std::ostream& os, const char* format, int nb_samples, bool genotypic);

// One sequence of a format that holds one population of haplotypes: a copy
// of a haplotype, or one gene copy of an individual.
struct Sequence {
    std::string name; // the haplotype's or the individual's name
    std::string tag;  // the copy number, then 0 or 1 for a gene copy
    std::string text; // the data text
    int matrix_index; // the haplotype's row in the distance matrix; -1 for a gene copy
};
// Every sequence of every sample, in sample order.
std::vector<Sequence> pooled_sequences(const ExportParts& parts);

// Says in the log that the output file was not written and why.
void log_refusal(const my_string& output, const char* reason);

// Name fields of `width` characters (padded with spaces) that differ from
// every field handed out before: a field already taken keeps the start of
// its text and ends in a running number instead.
class UniqueFields {
  public:
    explicit UniqueFields(std::size_t width) : width_(width) {}
    std::string field(const std::string& text);

  private:
    std::size_t width_;
    std::set<std::string> used_;
};

} // namespace imp_write
