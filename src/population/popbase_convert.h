// The free helpers of the conversions between genotypes and gametes
// (popbase_convert.cpp): the collapse of runs of a locus separator, and the
// per-individual builders of pseudo-haplotypes that
// Population::build_allele_vectors applies to every individual. They own
// nothing; the alleles they enter belong to the allele database given.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "datamodel/alldb.h"
#include "datamodel/hapldb.h"
#include "datamodel/phendb.h"
#include "datamodel/pheno.h"
#include "foundation/cstring.h"

struct MemoryBound;
class settings;

// The definitions of a haplotype list by their allele texts, for the
// conversions of individuals into gametes, which look up a text for every
// gene copy: the first definition of each text (as Haplo_DB::find gives it)
// and those appended through it, found in constant time. The texts of the
// listed definitions do not change while it serves.
class DefinitionsByText {
  public:
    explicit DefinitionsByText(Haplo_DB& list);
    Haplo_DB& list() { return list_; }
    // The first definition whose allele text is `text`, or null.
    HaploDef* find(const my_string& text) const;
    // Appends a definition to the list.
    void add(HaploDef* def);

  private:
    Haplo_DB& list_;
    std::unordered_map<std::string, HaploDef*> first_of_text_;
};

// What a refusal of entries of one gene copy each for the analyses between
// samples advises to leave out, with the settings that do so.
inline constexpr const char* kLeaveOutTheAnalysesOfGeneCopies =
    "leave the AMOVA and the pairwise FST out (TaskNumber without 512 and 1024, and without "
    "65536 for a Mantel test of the pairwise FSTs)";

// Refuses the gene-copy entries of the AMOVA and the pairwise FST that would
// take `needed` bytes, more than `bound` lets the run take: ERROR 209 from
// `place` with the detail of gene_copy_refusal (`sample` holding `copies`
// gene copies, `entries` what was weighed), kept as an analysis left undone,
// and the analyses that read the entries dropped from `run`, with the
// statistics that the pairwise distances would compute from them
// (ComputePairwiseFST and PrintMissIntermatchs set to 0).
void refuse_gene_copy_entries(const char* place, const my_string& sample, double copies,
                              const std::string& entries, double needed, const MemoryBound& bound,
                              settings& run);

// The gene copies of the individuals: two for each whole count (one when a
// copy is left out as missing at every locus), as the conversion into
// gametes makes them.
double gene_copies_of(const TPhenDB& individuals);

// The bytes that the gene-copy entries of `copies` gene copies take: each
// its slot in the sample's list (a pointer) and the entry itself, which is an
// allocation of its own.
double gene_copy_entries_bytes(double copies);

// `out` receives `in` with every run of consecutive `delim` characters
// reduced to one `delim` (a run at either end included).
void rm_mult_delim(my_string const& in, my_string& out, char delim);

// What the pseudo-haplotype builders work with: the allele database the
// alleles are entered into, and the locus separator.
using PseudoHaplContext = std::pair<TAlleleDB*, char>;

// Both pseudo-haplotypes of an individual, one allele per character of its
// allele strings. `context` points to a PseudoHaplContext.
void build_pseudo_hapl0(TPhenotype& phenotype, void* context);
// Both pseudo-haplotypes of an individual, one allele per non-empty token of
// its allele strings cut at the separator. `context` points to a
// PseudoHaplContext.
void build_pseudo_hapl1(TPhenotype& phenotype, void* context);
