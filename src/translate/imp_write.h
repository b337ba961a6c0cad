// What the translator's writers share: the copies an individual stands for,
// the code of an allele by its position in its locus's allele list, the
// notices of pooled samples and split genotypes, and sequence names that
// stay unique within a file.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/cstring.h"
#include "translate/imp_exp.h"

class TAllele;
class TAlleleDB;
class Population;
class Samples;

namespace imp_write {

// True once the run whose settings the parts carry is to stop
// (its is_stop()); never without settings.
bool stopped(const ExportParts& parts);

// The whole number of individuals that an observed count stands for.
int whole_count(double observed);

// 1 + the position of the allele in the allele list of its locus; 0 for the
// missing-data character of the parts (ExportParts::is_missing) and for an
// allele the database does not hold.
int allele_code(const TAlleleDB& alleles, int locus, const TAllele* allele,
                const ExportParts& parts);

// The largest number of alleles of a locus of the database.
int most_alleles(const TAlleleDB& alleles);

// The notices of a format that holds one population of haplotypes, written
// to the log (the output file holds only data): pooled samples and
// genotypes split into two haplotypes.
void log_pooling_notices(const char* format, int nb_samples, bool genotypic);

// Why a format of sequences of one character per allele (PHYLIP, MEGA)
// cannot hold the project's data; empty when it can.
std::string sequence_refusal(const ExportParts& parts, const char* format);

// Why no format can write the samples' data: the first name or allele text
// of a haplotype or individual that holds "#" or "}", or a word that a
// run's reader takes for the start of the next sample or section
// ("SampleName", "[Structure]", "[Mantel]", in any case), named with its
// sample; empty when none does. The translation reads the project in the
// keyword form, which takes such a text whole, where a run's reader ends the
// line's data at the "#" (a comment begins) and the sample's data at the "}"
// or before the line of that word: a run refuses or cuts it, and no reader
// of a format gives it back. The reason names the target `format` (its name
// in the run list), or says that the project would not be read when the
// target is the project format ("Varnex").
std::string data_line_refusal(const ExportParts& parts, const char* format);

// One sequence of a format that holds one population of haplotypes: a copy
// of a haplotype, or one gene copy of an individual.
struct Sequence {
    std::string name; // the haplotype's or the individual's name
    std::string tag;  // the copy number, then 0 or 1 for a gene copy
    std::string text; // the data text
    int matrix_index; // the haplotype's row in the distance matrix; -1 for a gene copy
};
// What a format of sequences (PHYLIP, MEGA) keeps of each sequence while it
// writes them, besides the sequence: its name in the file's UniqueNames, and
// its row of the distance matrix where the file holds one.
struct SequenceFile {
    const char* format;     // the format's name in the run list and in the log
    std::size_t name_width; // of the names handed out (UniqueNames::kAnyWidth: no limit)
    bool matrix_rows;       // a row number per sequence of haplotypes, for the matrix
};

// Every sequence of every sample, in sample order, in a vector that takes
// room for them all before the first; fewer once the run is to stop
// (stopped).
std::vector<Sequence> pooled_sequences(const ExportParts& parts);
// The bytes that writing the pooled sequences into `file` takes at its peak:
// per gene copy a Sequence, a heap chunk for each of its texts too long to
// stand within its string, its name's node in the set of UniqueNames (and a
// chunk for a name too long for its string), and a row number where the file
// keeps one.
double pooled_sequence_bytes(const ExportParts& parts, const SequenceFile& file);

// A sequence as sequences_to_write gives it that is missing data at every
// site ("?" throughout).
bool missing_throughout(const Sequence& sequence);

// Says in the log that the output file was not written and why.
void log_refusal(const my_string& output, const char* reason);

// What a sequence format (PHYLIP, MEGA) writes of the project: its pooled
// sequences, with the pooling notices in the log, and the project's missing
// data as "?", which the readers of both formats read as missing data; false,
// with the refusal in the log, when the format cannot hold the project's data
// (an allele "?" that is no missing data among it) or when writing the
// sequences would take more memory than the run may still take
// (pooled_sequence_bytes, refused before the first, naming the largest
// sample), and false once the run is to stop.
bool sequences_to_write(const ExportParts& parts, const SequenceFile& file, const my_string& output,
                        std::vector<Sequence>& sequences);

// The one rule for the sequence names of a file: names of at most `width`
// bytes (no limit: kAnyWidth), cut between whole characters (a letter
// beyond ASCII takes two to four bytes of UTF-8), that differ from every
// name handed out before; a name already taken keeps the start of its text
// and ends in a running number instead, the smallest from 1 whose name is
// free (the start cut so that the name keeps its width).
//
// The numbered names of one start and one number of digits form a run
// (start "h0" and four digits: "h01000" to "h09999"), which many starts
// share once they are cut to the same few characters: the names of a
// haplotype of 1,000,000 copies and more under PHYLIP's 9 bytes. Each run
// keeps how far from its first number every name is taken, in the entry of
// its first name, so that no name looked at once in a run is looked at
// again: each name costs the same few look-ups whatever the names handed
// out before.
class UniqueNames {
  public:
    static constexpr std::size_t kAnyWidth = std::string::npos;
    explicit UniqueNames(std::size_t width) : width_(width) {}
    std::string name(const std::string& text);
    // The names looked up in the set of names handed out, since the
    // construction: what the naming costs.
    long long look_ups() const { return look_ups_; }

  private:
    // Hands the name out when it is free (true); one look-up.
    bool hand_out(const std::string& name);

    std::size_t width_;
    // Every name handed out, each with, where it is the first name of a
    // run, the number below which every name of that run is taken (0 when
    // none was looked for past it): a name is the first of one run at most,
    // its number a 1 followed by its last zeros.
    std::map<std::string, long long> used_;
    long long look_ups_ = 0;
};

} // namespace imp_write
