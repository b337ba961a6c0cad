// Samples: the project's collection of samples: the owning list of the
// samples in the order of the [[Samples]] section, each held as the sample
// class of the project's data type, with its own copy of the project profile
// (its base), the geographic distances between the samples, and the
// genealogy of the simulations. It owns its samples; it does not own the
// haplotype definitions their entries point at (the project's Haplo_DB does).
//
// Lifecycle: the project owns one collection for the whole process; each
// project run fills it with NewReadSamples (which empties it first) and the
// project's clean-up empties it again.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <ostream>

#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "datamodel/profile.h"
#include "demography/genealgy.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "samples/popbase.h"

// The keywords of the samples section that the reader has met; the project
// reader checks them at the end of its input. The reader only ever raises
// them.
struct SampleKeywordsSeen {
    bool name = false; // SampleName
    bool size = false; // SampleSize
    bool data = false; // SampleData
};

class Samples : public ProfileSettings {
  public:
    Samples();
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;
    ~Samples();

    // Empties the list, deleting every sample; when the genealogy holds a
    // sample, also empties the shared hit counts of genealogy nodes. The
    // profile and the other members stay.
    void clean();
    int IsEmpty() const { return sample_list.IsEmpty(); }
    // The sample at position i (the list's own rules beyond the count).
    Population*& operator[](int i) { return sample_list[i]; }
    int NbPopulations() const { return sample_list.GetItemsInContainer(); }
    // The position of the first sample named `name` (exact comparison), or
    // NOT_FOUND_INDEX.
    int find_by_name(const my_string& name) const;

    // Reads the [[Samples]] section from the line after its header. `line_no`
    // is the project file's line counter (raised for every line read from
    // it), `current` receives each line read and, on return, holds the line
    // that ended the section (a structure or Mantel header, or the last line
    // read); `seen` records the keywords met. The collection's profile
    // becomes a copy of `profile`; external data files are read from the
    // paths its resolver gives. 1 when the section was read, 0 after a
    // report.
    [[nodiscard]] int NewReadSamples(std::istream& in, ProfileSettings& profile,
                                     Haplo_DB& haplotypes, int& line_no, my_string& current,
                                     SampleKeywordsSeen& seen);

    // Writes the [[Samples]] section: every sample's block in list order.
    friend std::ostream& operator<<(std::ostream& os, Samples& samples);

    // ---- Sample checks and collection-wide conversions (sample_checks.cpp) ----
    // Checks every sample in list order: it has data (ERROR 68), its
    // individuals (69) or its haplotypes (70) have one number of loci; the
    // individuals or entries made only of missing data are removed with the
    // sizes adjusted (a sample left without data is ERROR 68); then all
    // samples must have one number of loci (71). The individuals' loci are
    // those of their pseudo-haplotypes, the haplotypes' those of their
    // definitions' allele lists, so both must be built first. 1 when every
    // check passed, 0 at the first failing one (the samples checked before
    // keep their changes).
    [[nodiscard]] int verify_data();
    // DNA data: upper-cases every allele string of every sample (a sample
    // without data: ERROR 68, and the later samples are left as they are).
    void convert_dna_upper();
    // DNA and RFLP data: for each sample with a locus separator, removes
    // blanks and tabs from the allele strings of every sample (a sample
    // without data: ERROR 68, and nothing further is done); then clears
    // each sample's separator and the collection's.
    void rm_separators();
    // Population::phen_to_gam on every sample; returns the number of samples.
    int phen_to_gam(Haplo_DB* haplotypes, ProfileSettings* profile, settings* run);
    // Population::h_pop_db_to_gam on every sample, into its own entries;
    // returns the number of samples. Nothing in a run calls it.
    int h_pop_db_to_gam(Haplo_DB& haplotypes);
    // Points every sample at the allele database (not owned).
    void init_all_pointers(TAlleleDB* alleles);
    // Population::build_allele_vectors on every sample with the locus
    // separator (NUL for none); returns the number of samples.
    int build_all_vectors(char const& separator);

    // ---- Classes of identical haplotypes (sample_haplo_classes.cpp) ----
    // Puts every definition of `haplotypes` into a class with the later
    // definitions at distance exactly 0 from its first member, then writes
    // to `out` the class list and the absolute and relative frequencies of
    // each class in every sample; nb_hapl_classes becomes the number of
    // classes. Nothing is written after ERROR 135 (a matrix whose dimension
    // differs from the list, conventional-FST mode aside) or a consistency
    // message in the log.
    void print_out_haplo_cl(std::fstream* out, DistMat const& distances, Haplo_DB* haplotypes);
    // In every sample, merges into the first of them the entries whose
    // definitions have one class in `class_of` (indexed by matrix index) and
    // lie at distance exactly 0: counts and the definitions' total counts
    // move to that entry, the emptied entries are removed;
    // nb_haplotypes_before_merge keeps the number of entries before. `out`
    // and `haplotypes` are not used. Returns the number of samples.
    int IdentifyIdenticalHaplotypes(std::fstream* out, DistMat const& distances,
                                    Haplo_DB* haplotypes, int* class_of);

    MY_TIArrayAsVector<Population> sample_list{19, 20}; // owns the samples
    my_string name;                                     // nothing sets or reads it
    DistMat geo_distances;                              // distances between the sampling locations
    DistMat geo_distances_second;                       // constructed and destroyed only
    std::int32_t nb_hapl_classes = 0; // classes of identical haplotypes last printed
    bool pooled_groups = false;       // the samples are pooled groups
    TTree genealogy;                  // the genealogy of the simulations
    std::int32_t nb_mutations = 0;    // mutations placed on the genealogy
};
