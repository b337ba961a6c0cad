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
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "coalescent/genealgy.h"
#include "datamodel/dmat.h"
#include "datamodel/hapldb.h"
#include "datamodel/profile.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"
#include "population/popbase.h"

class PopGenetics;
class Project;
class Structure;
struct MemoryBound;

// The bytes that the one-locus samples of individuals of one locus take at
// their peak, for `copies` gene copies of the samples together, `largest` of
// them in one sample, and `analysis` bytes per gene copy that the analysis of
// the locus takes once they are made: a haplotype entry and a gene-copy entry
// for each copy, in heap chunks of 32 that the process keeps once the merge
// frees the haplotype entries, with a slot of 8 for each (80 bytes a copy);
// the slot of each entry of the largest sample in its merge, which the
// process may keep too; and what the analysis takes.
double one_locus_entries_bytes(double copies, double largest, double analysis);

// What the analyses that read the gene-copy entries of a collection's
// samples (the AMOVA and the pairwise distances) hold beside the entries at
// their peak, in bytes, for `copies` gene copies of `nb_samples` samples
// together, `largest` of them in one sample. Empty: nothing beside them.
using GeneCopyAnalysesBytes = std::function<double(double copies, double largest, int nb_samples)>;

// The sample of the data type's class, as a copy of a generic sample: DNA,
// RFLP and MICROSAT their own classes; STANDARD, FREQUENCY and any other
// value the standard class.
std::unique_ptr<Population> typed_sample(TDataType type, const Population& sample);
// An empty sample of the data type's class, by the same rule.
std::unique_ptr<PopGenetics> empty_typed_sample(TDataType type);

// The phase-distribution files of the Gibbs sampler (sample_driver.cpp),
// which Samples::compute_stuff writes into a work folder of the run beside
// the folder "PhaseDistribution" of the result folder
// ("PhaseDistribution.tmp<process>_<n>", the phase_work_folder of the run's
// settings), so that the earlier run's files stay as they were until the
// run's result document takes its name.
//
// Puts the run's phase files in place, once its result document has taken
// its name: each is renamed into "PhaseDistribution" (made when absent; a
// link under its name is replaced, never followed) over the file or link of
// its name; a folder, device or pipe there is left as it is, and the file is
// reported lost. The drawn-phase files of earlier runs that this run did not
// write are then removed, and the work folder with them. Nothing when the
// run has no work folder.
void place_phase_files(settings& run);
// Removes the run's work folder of phase files with the files in it, so
// that "PhaseDistribution" stays as the earlier run left it: the end of a
// run that was stopped or failed. Nothing when the run has none.
void discard_phase_files(settings& run);

// The keywords of the samples section that the reader has met; the project
// reader checks them at the end of its input. The reader only ever raises
// them.
struct SampleKeywordsSeen {
    bool name = false; // SampleName
    bool size = false; // SampleSize
    bool data = false; // SampleData
};

// The list of sample names that an exploration writes in the working folder.
inline constexpr const char* SAMPLES_LIST_FILE = "samples.txt";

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
    // Empties the list as clean() does, giving back the individuals and gene
    // copies of each sample from the last with the stop of `run` read among
    // them (every kCopiesBetweenStopReads of them): at tens of millions of
    // gene copies the giving back takes seconds. False, with the samples
    // still holding what was not given back yet, once the run is to stop.
    [[nodiscard]] bool clean_unless_stopped(const settings* run);
    // Empties the list as clean_unless_stopped does; once the run is to stop, the samples
    // that it did not give back go with the process (keep_until_the_process_ends), which
    // the stop ends within moments, and the list is emptied all the same.
    void clean_or_leave_to_the_process_end(const settings* run);
    int IsEmpty() const { return sample_list.IsEmpty(); }
    // The sample at position i (the list's own rules beyond the count).
    Population*& operator[](int i) { return sample_list[i]; }
    int NbPopulations() const { return sample_list.GetItemsInContainer(); }
    // The gene copies of every sample together (their sizes).
    double gene_copies() const;
    // The position of the first sample named `name` (exact comparison), or
    // NOT_FOUND_INDEX.
    int find_by_name(const my_string& name) const;

    // The three readings of the section (a run's, a translation's and an
    // exploration's) read it through one reader (read_section), line by line
    // from the line after its header: the same keywords, the same samples and
    // the same data lines, each layout that none reads refused alike with its
    // line and what to write.
    //
    // A run's reading, up to a [[Structure]] or [[Mantel]] header or the end
    // of the input. `line_no` is the project file's line counter (raised for
    // every line read from it), `current` receives each line read and, on
    // return, holds the line that ended the section (a structure or Mantel
    // header, or the last line read); `seen` records the keywords met. The
    // collection's profile becomes a copy of `profile`; external data files
    // are read from the paths its resolver gives. 1 when the section was
    // read, 0 after a report.
    [[nodiscard]] int NewReadSamples(std::istream& in, ProfileSettings& profile,
                                     Haplo_DB& haplotypes, int& line_no, my_string& current,
                                     SampleKeywordsSeen& seen);

    // The reading of the keyword-form project reader (a translation), from
    // the line after the header, which the input follows, up to the next
    // header (left unread) or the end of the input; an external data file is
    // read from the cleaned copy that the profile's copy resolver gives
    // (keyword_form_file_path names it). The collection's profile becomes a
    // copy of `profile`. 1 when the section was read, 0 after a report.
    [[nodiscard]] int Read(std::istream& in, ProfileSettings& profile, Haplo_DB& haplotypes);
    // An exploration's reading, from the same place to the same end: writes
    // "samples.txt" in the working directory, the profile's NbSamples, then
    // the name of each sample read, as the section spells it, each also
    // added to `names` when it is given. The data of the samples are passed
    // over, not read (nor their external files opened). 1, or 0 after a
    // report.
    [[nodiscard]] int explore(std::istream& in, ProfileSettings& profile,
                              std::vector<std::string>* names = nullptr);
    // The path from which an external sample file named `name` is read.
    my_string build_ext_name(const my_string& name) const;

    // The sampling locations of the samples (sample_geo.cpp). Nothing in a
    // run calls these.
    // Scales every sample's latitude and longitude into [0, 1] over the
    // range of the samples' values and 0 (a range of 0 gives 0); returns the
    // number of samples.
    int normalize_coord();
    // (value - low) / (high - low); 0 when high equals low.
    double normalize_data(double value, double low, double high) const;
    // Great-circle distances (km) between the locations, in degrees, into
    // geo_distances and "dgeo.txt" in the working directory.
    void calc_geo_dist();
    // Grid distances |dx| + |dy| between the locations, likewise.
    void calc_geo_dist_on_grid();
    // Do nothing.
    void read_geo_dist() {}
    void read_gen_dist() {}
    // 1 when the line through (x1, y1) and (x2, y2) meets the segment from
    // (x3, y3) to (x4, y4), bounds included; else 0.
    static int intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4);

    // Writes the [[Samples]] section: every sample's block in list order.
    friend std::ostream& operator<<(std::ostream& os, Samples& samples);

    // ---- Sample checks and collection-wide conversions (sample_checks.cpp) ----
    // Genotypic data: removes from every sample the individuals of count 0
    // (less than one, as the gene copies are counted), which carry no gene
    // copy: before the allele vectors are built, so that none of their
    // alleles, haplotypes or genotypes enters a statistic. Each removed
    // individual lowers nb_haplo_entries by the two its lines added; the
    // sample sizes never counted it. Haplotypic data are left alone (a
    // haplotype line of count 0 makes no entry).
    void drop_uncounted_individuals();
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
    // DNA data: upper-cases the missing-data character of the collection and
    // of every sample, then every allele string of every sample (a sample
    // without data: ERROR 68, and the later samples are left as they are).
    void convert_dna_upper();
    // DNA and RFLP data: for each sample with a locus separator, removes
    // blanks and tabs from the allele strings of every sample (a sample
    // without data: ERROR 68, and nothing further is done); a locus written
    // as the missing-data character alone becomes that character once per
    // site of the locus (the length the locus has wherever it holds data,
    // over all samples), so that it is missing data at each of its sites.
    // Then clears each sample's separator and the collection's.
    void rm_separators();
    // After rm_separators, genotypic data: 1 when the two gene copies of
    // every individual hold one number of sites (loci of different lengths
    // in the two copies do not); else ERROR 69, with the individual and its
    // sample named in the log, and 0. Every analysis reads both copies at
    // every site.
    [[nodiscard]] int verify_joined_loci();
    // The data read with their locus separators (the data that a
    // translation writes), held to the shape a run demands of them, in the
    // order of a run's checks (the lines of each sample's data were held to
    // the loci of its first line by the reader of the section): for DNA and
    // RFLP data with a locus separator, an individual's second gene copy to
    // the sites of its first once the separators are removed (ERROR 69); each
    // gene copy of a sample (the haplotypes of its entries) to the sample's
    // first, by sites where the separators' removal counts them, else by loci
    // (69 for individuals, 70 for haplotypes); the first gene copy of each
    // sample to the project's first in the same way (71). The gene copy or
    // haplotype and its sample are named in the log; 1 when every check
    // passed, else 0 after the report, or 0 without one once the run is to
    // stop (read before each gene copy is measured).
    [[nodiscard]] int verify_gene_copies();
    // Population::phen_to_gam on every sample; returns the number of samples.
    // Where `run` asks for the gene-copy entries, those of every sample that
    // is converted, with what the analyses that read them hold beside them
    // at their peak (`beside`, over the gene copies of every sample), are
    // weighed together first against what the run may still take: what
    // cannot fit is refused before the first entry, as Population::phen_to_gam
    // refuses the entries of one sample (ERROR 209, here naming the sample of
    // the most gene copies, and the analyses that read them dropped from
    // `run`). Once a sample's gene-copy entries are refused, no sample keeps
    // any.
    int phen_to_gam(Haplo_DB* haplotypes, ProfileSettings* profile, settings* run,
                    const GeneCopyAnalysesBytes& beside = {});
    // The same, with the memory that the process may take given for the
    // weighing of the samples together.
    int phen_to_gam(Haplo_DB* haplotypes, settings* run, const GeneCopyAnalysesBytes& beside,
                    const MemoryBound& bound);
    // Population::h_pop_db_to_gam on every sample, into its own entries;
    // returns the number of samples. Nothing in a run calls it.
    int h_pop_db_to_gam(Haplo_DB& haplotypes);
    // Points every sample at the allele database (not owned).
    void init_all_pointers(TAlleleDB* alleles);
    // Population::build_allele_vectors on every sample with the locus
    // separator (NUL for none); returns the number of samples.
    int build_all_vectors(char const& separator);

    // ---- One-locus samples (sample_one_locus.cpp) ----
    // Fills this empty collection with one-locus copies of the samples of
    // `source` that belong to `structure` (in collection order), and `list`
    // (empty) with one definition per distinct allele at `locus` (from 0),
    // named "h0", "h1", ... in the order the alleles are first met, each
    // counting the gene copies that carry its allele. Genotypic samples give
    // one entry per gene copy (an individual with a missing copy is left out
    // at the individual level), haplotypic samples one per source entry;
    // the entries are then merged by definition. The collection's profile
    // becomes a copy of `source`'s. 1 when every sample has data at the
    // locus; 0 when a sample has none (warning 208, that sample added) or
    // fewer loci (log line only), or once the run is to stop (read within
    // the gene copies of an individual); the caller discards what was made.
    [[nodiscard]] int build_one_loci_sample(int locus, Samples* source, Structure* structure,
                                            Haplo_DB* list);
    // Whether the one-locus copies of this collection's samples that belong
    // to `structure`, with an analysis of each locus that takes `analysis`
    // bytes per gene copy, fit in what the run may still take under `bound`:
    // those of individuals take two entries per gene copy and their merge
    // (one_locus_entries_bytes, over the samples together), those of
    // haplotypes one per source entry, which the analysis weighs itself.
    // Else ERROR 209, naming the sample of individuals of the most gene
    // copies, with the detail kept as an analysis left undone.
    [[nodiscard]] bool one_locus_samples_fit(Structure& structure, const MemoryBound& bound,
                                             double analysis);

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

    // ---- Per-sample analysis driver (sample_driver.cpp) ----
    // Runs the scheduled within-sample analyses of every sample in list
    // order (each sample's test_methods), with a log line per sample and
    // the time it took; empties the linkage-disequilibrium histogram file
    // when that test is scheduled; writes the phase-distribution files of
    // the Gibbs sampler when asked (into the run's work folder, which
    // place_phase_files puts in place); then the summary tables over all
    // samples. A phase file that cannot be written is reported and its
    // output lost; the run goes on.
    // Returns 1.
    int compute_stuff(settings& run);
    // Sets the amount of work of the whole run for the progress line: the
    // work of every sample, then that of the analyses between samples.
    void evaluate_work(settings& run);

    // ---- Within-sample summary over all samples (src/summary/) ----
    // Closes the within-sample part of a pass: the banner and the summary
    // tables (one column per sample, then mean and s.d.) on the result
    // stream, a folder and one entry per table in the tree menu, the values
    // handed to the batch collector, and, when asked for, the per-sample
    // allele-frequency files. Nothing without a within-sample task or
    // without samples. Fills the modified Garza-Williamson index and the
    // private substitution sites of each sample.
    void WriteSummaryStatistics(settings& s);
    // The named anchor of one summary table on the result stream and its
    // document line at `level` in the tree menu; the anchor carries
    // "gr_comp_sum_" for pooled groups, "comp_sum_" otherwise, then `tag`.
    void print_computation_anchor(int level, settings& s, my_string const& tag,
                                  my_string const& title);
    // `count` dashes and a line end (only the line end for 0 or less).
    static void printLine(std::ostream& os, int count);
    // The unbiased gene diversity of one locus of an allele database, from
    // the alleles' counts: N / (N - 1) (1 - sum p^2), 0 for N <= 1. The
    // character is not used.
    static double computeHeterozygosity(TLocus* locus, char missing);
    // DNA data whose first sample has a transition weight other than 0:
    // each sample's count of substitution sites polymorphic in it and in no
    // other sample. Other data leave the counts as they are.
    void computeNumPrivateSubstSitesPerPop(settings& s);
    // The side files of the samples' allele frequencies: "PopNames.txt"
    // and one "AllFreqLocus_<n>.txt" per locus beside the result document,
    // "AllAlleleFreqs.txt" in the project's directory. Sorts the alleles of
    // every locus of the allele database over all samples by name.
    void computeAndOutputAlleFreqPerPop(settings& s);

    // ---- Samples from simulated genealogies (sample_simulation.cpp) ----
    // The scan for loci under selection draws `genealogy` (its leaves given to the observed
    // samples consecutively), places mutations on it, reads its leaves back as samples of this
    // (empty) collection and accumulates the simulated loci in another collection.
    //
    // Places mutations on the genealogy and returns nb_mutations. The shared hit counts and
    // site rates are readied for `sites` sites (a different number of hit counts: WARNING 177
    // and 0). The two-state and DNA models get one SNP: the derived allele below a branch that
    // has at least the run's MinDafFreq share of the leaves below it, or, when none has, below
    // any branch with the ancestral state marked 2; the count is 1, or 0 when no branch could
    // carry it. The other models get a Poisson number of mutations per branch (`mutArg1` the
    // transition probability, `mutArg2` the range flag). MUTATION_PLACEMENT_FAILED when a
    // node's sequence could not be allocated: the leaves must not be read then; nor after
    // kMutationPlacementStopped, when the stop of the collection's run was read among the nodes.
    int const& sprinkle_mutations(double const& rate, int const& sites, Mut_Type const& model,
                                  double const& gamma, double const& rateArg2,
                                  double const& rateArg3, double const& mutArg1,
                                  int const& mutArg2);
    // Appends one sample per sample of `templ` (in its order), or per sample of the structure's
    // groups (group after group), each read from its consecutive range of leaves (its sample size
    // truncated): a sample of the model's class (stepwise: microsatellites, two states: RFLP,
    // DNA: DNA, others: standard) with the template's name, index k, a copy of the template
    // collection's profile with GenotypicData set from `genotypic`, the allele database
    // `alleles` (not owned), and its gene copies and entries counted. A haplotype's allele text
    // holds one character per site (0/1, or A, G, C, T) or, for the other models, each site's
    // state + 200 and a blank; haplotypic samples get one entry per class of identical leaves,
    // pointing at the definition of `list` named after the leaf's site states (made when
    // missing); genotypic samples pair consecutive leaves into individuals "simGen" (an odd last
    // copy is left out, said in the log). A sample whose leaves carry no site stays without
    // data. ERROR 147 (and no further sample) when a sample's leaves do not add up to its size.
    // A stop of the collection's run read among the leaves ends the reading, without a report:
    // the samples read before it stay, and none of the sample under way is appended.
    void readPopDataFromSims(Samples const& templ, Haplo_DB& list, TAlleleDB* alleles,
                             Mut_Type const& model, bool genotypic);
    void readPopDataFromSims(Samples const& templ, Structure const& structure, Haplo_DB& list,
                             TAlleleDB* alleles, Mut_Type const& model, bool genotypic);
    // Appends locus `locus` of `source` to the individuals of this collection, sample by sample,
    // each allele name followed by the collection's locus separator (nothing after it when the
    // separator is NUL, as loci of one character each need none). The first call (this
    // collection empty) copies the profile and the samples of `source`; haplotypic samples get
    // individuals "simPhen" made of consecutive gene copies (an odd last copy alone, its second
    // allele string empty); every allele string gets room for `totalLoci` loci. Later calls
    // append the locus to the individual of the same rank. Nothing when this collection is empty
    // and `source` is itself. A stop of the run of `source` read among the gene copies or the
    // individuals ends the call there: the collection is then left in part.
    void addLocus(Samples const& source, int locus, int totalLoci, bool genotypic);
    // One AMOVA of this collection under the structure of `project`, on a conventional-FST
    // matrix computed from `list`; returns its FST (project_sim_amova.cpp). Nothing in a run
    // calls it.
    double minimalAMOVA(Haplo_DB& list, Project& project);

    MY_TIArrayAsVector<Population> sample_list{19, 20}; // owns the samples
    my_string name;                                     // nothing sets or reads it
    DistMat geo_distances;                              // distances between the sampling locations
    DistMat geo_distances_second;                       // constructed and destroyed only
    std::int32_t nb_hapl_classes = 0; // classes of identical haplotypes last printed
    bool pooled_groups = false;       // the samples are pooled groups
    // Read keeps a data line that holds the word of the next sample or
    // section (next_section_word) as data: the temporary project of a
    // translation from another format, whose export then names the name or
    // allele that a run's reader would cut.
    bool section_words_are_data = false;
    // The check of the samples (verify_data) keeps an individual whose two
    // gene copies are missing at every locus, and a haplotype missing at
    // every locus, in a sample that holds others: a translation writes every
    // individual and every haplotype, an untyped one in its format's code for
    // missing data.
    bool keep_untyped_entries = false;
    TTree genealogy;               // the genealogy of the simulations
    std::int32_t nb_mutations = 0; // mutations placed on the genealogy

  private:
    // How one of the three readings reads the section (read_section): a
    // run's and a translation's read the data of each sample into the
    // collection, their haplotypes into `haplotypes` (the project's list); an
    // exploration's lists the names of the samples into `names` and passes
    // over their data. Whether every header ends the section (the
    // keyword-form readers, which leave it to the reader of the subsections)
    // or a [[Structure]] or [[Mantel]] header alone (a run, which passes over
    // any other header with the lines below it that the section does not
    // read); whether an external data file is read as the keyword-form reader
    // finds it (from its cleaned copy, through keyword_form_file_path);
    // whether a data line that holds the word of the next sample or section
    // is data (section_words_are_data); the place of the section's reports.
    struct SectionReading {
        Haplo_DB* haplotypes = nullptr;            // not owned; null: an exploration
        std::vector<std::string>* names = nullptr; // not owned
        bool every_header_ends = false;
        bool keyword_form_files = false;
        bool section_words_are_data = false;
        const char* place = "";
    };
    // What the reader knows between the lines of the section.
    struct SectionState;
    // The one reader of the section, for the three readings (`how`), from
    // the line after its header; the collection is emptied and given its
    // profile by the caller. Reads the keywords of each line, one per line or
    // several as the keyword form writes them (SampleName="Bay" SampleSize=5
    // SampleData= {), the SampleData entry last; the data of each sample in
    // braces, the opening one on the SampleData line or alone on a line below
    // it (blank lines and comments between), data on the lines of both braces;
    // or in an external file after EXTERN. Ends at a [[Structure]] or
    // [[Mantel]] header (`current` holds it; in the keyword form at any
    // header, and the input is then put back at its start) or at the end of
    // the input, and compares the samples read with NbSamples. A line that it
    // cannot take, a keyword that the section does not read, text outside
    // the data of every sample or after a closing brace, data without their
    // opening or closing brace, a sample name without data: each is refused
    // with its line and what to write, so that no sample and no data line is
    // passed over. `line_no` counts every line read and `current` receives
    // each; `seen` records the keywords met. 1, or 0 after a report (or
    // without one once the run is to stop).
    [[nodiscard]] int read_section(std::istream& in, const SectionReading& how, int& line_no,
                                   my_string& current, SampleKeywordsSeen& seen);
    // The keyword entries of `text`, line `line_no` of the section outside
    // the data of every sample (without its comment), in order; a SampleData
    // entry reads the sample's data. False after a refusal.
    [[nodiscard]] bool read_line_entries(std::istream& in, const SectionReading& how, int& line_no,
                                         my_string& current, const my_string& text,
                                         SectionState& st, SampleKeywordsSeen& seen);
    // The SampleData entry of `line` that begins at `at`, and the data of the
    // sample whose name waits for them; false after a refusal.
    [[nodiscard]] bool read_data_entry(std::istream& in, const SectionReading& how, int& line_no,
                                       my_string& current, const std::string& line, size_t at,
                                       SectionState& st);
    // The data of `sample` from an external file named in `entry` (its
    // SampleData entry on line `line_no`); false after a report.
    [[nodiscard]] bool read_external_data(const SectionReading& how, const my_string& entry,
                                          int line_no, Population& sample);
    // Reads the data of `sample` from `lines` (the block reader of its data
    // type), its haplotypes into `haplotypes`, between the log lines of a
    // sample read; `unreadable`, asked once the block is read, reports a
    // read error of the file that holds them. False when it does, when the
    // run is to stop, or after the report that the data of `file` ("project
    // file", "external file \"<name>\"") cannot be read from the line where
    // the reading stopped.
    [[nodiscard]] bool read_logged_data(Population& sample, SampleDataLines& lines,
                                        Haplo_DB& haplotypes, const char* place,
                                        const std::string& file,
                                        const std::function<bool()>& unreadable) const;
    // What a refusal advises when a SampleLocation entry without
    // parentheses took the SampleData of its line (SectionState).
    static std::string location_fix(const SectionState& st);
    // Refuses `text`, line `line_no` of the section, which holds text that
    // no keyword reads, outside the data of every sample.
    void refuse_text_outside_data(const my_string& text, int line_no, const SectionState& st,
                                  const char* place) const;
    // Appends the sample read, renamed while its name is taken (each
    // renaming reported from `place`), as the sample class of the
    // collection's data type. False, after a report, when the samples would
    // together hold more gene copies than a count can (MAX_GENE_COPIES).
    [[nodiscard]] bool add_typed_sample(Population& read, const char* place);
    // Writes the distances of geo_distances into "dgeo.txt".
    void write_geo_distances() const;
    // The step of both readPopDataFromSims forms, over the template samples in `order`.
    void read_simulated_samples(Samples const& templ, std::vector<const Population*> const& order,
                                Haplo_DB& list, TAlleleDB* alleles, Mut_Type const& model,
                                bool genotypic);
};
