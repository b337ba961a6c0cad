// Population: one sample of a project: its name and index, its own copy of
// the project profile, its genetic data (haplotype entries pointing into the
// project's haplotype list, or individuals with two allele strings each), its
// sample size in gene copies, and the working fields that the within-sample
// analyses, the AMOVA permutations and the assignment test keep per sample.
// It owns its entry lists and their entries, its individuals, its EM
// haplotypes, its flags, permutation vectors and contingency table; it never
// owns the haplotype definitions (the project's Haplo_DB does) nor the allele
// database. It is the base of the sample classes of every data type.
//
// Lifecycle: a samples reader creates it (name "noName", index -1, the
// project profile), fills it with a data block reader, then copies it into
// the class of its data type, whose test_methods runs the analyses.
#pragma once

#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "datamodel/hapdef.h"
#include "datamodel/hapldb.h"
#include "datamodel/hpopdb.h"
#include "datamodel/phendb.h"
#include "datamodel/profile.h"
#include "foundation/containers.h"
#include "foundation/cstring.h"

class DefinitionsByText;
class DistMat;
class settings;
class SampleDataLines;
class StopReads;
struct MemoryBound;

class Population {
  public:
    Population();
    explicit Population(my_string const& name);
    Population(my_string const& name, int const& index, ProfileSettings& profile);
    // Builds the lists, then takes the other sample by assignment.
    Population(Population const& other);
    virtual ~Population();

    // Runs the scheduled within-sample analyses; nothing in this class.
    virtual void test_methods(settings& run);
    // Called once after all samples have been analysed; nothing here.
    virtual void clean_bnum();

    // Name "", index -1, no data line, sample size 0, no entries,
    // individuals, flags or permutation vectors, no allele database, not a
    // group; then clean().
    void initialize();
    // Frees the permutation vectors, the individuals, both entry lists, the
    // EM haplotypes and the polymorphism flags.
    void clean();
    // Gives back the individuals, the gene-copy entries and the haplotype
    // entries, each list from its last element, with `stop` read before each
    // element (every kCopiesBetweenStopReads of them): at tens of millions of
    // gene copies the giving back takes seconds. False once it reads the
    // stop, the elements not given back yet kept; then clean() or the
    // destructor frees them. amova_entries, which points into one of the
    // lists, is read no more once they are emptied.
    [[nodiscard]] bool give_back_entries_unless_stopped(StopReads& stop);
    // Frees perm_freqs and perm_index (perm_size keeps its value).
    void DeletePermutationVectors();

    // ---- The AMOVA's side of the sample (popbase_amova.cpp) ----
    // The sample's gene copies are a slice of the AMOVA's haplotype index
    // vector (one haplotype number, a row of the distance matrix, per copy);
    // perm_freqs counts the copies of each haplotype and perm_index lists the
    // haplotypes present, in increasing number.
    //
    // perm_size := h; fresh perm_freqs and perm_index of h zeros each. A
    // failed allocation is reported as a MEMORY error (which throws).
    void CreatePermutationVectors(int const& h);
    // Lists in perm_index the haplotypes whose count is not 0, in order.
    void SetUpVectorOfExistingHaplotypes();
    // The gene copies of the sample that the AMOVA under way reads: the
    // first trunc(amova_copies()) of its amova_entries, all but the lone
    // gene copies that a design taking individuals whole leaves out
    // (amova_left_out); sample_size outside such a design.
    double amova_copies() const { return sample_size - amova_left_out; }
    // Recounts perm_freqs from the first trunc(amova_copies()) entries of
    // `slice`, then lists the haplotypes present; the work is in proportion
    // to the sample's gene copies, as only the haplotypes listed by the last
    // recount (or by SetUpVectorOfExistingHaplotypes) are cleared: every
    // other count must be 0, as CreatePermutationVectors leaves it. An entry outside
    // 0 .. perm_size - 1 is not counted; the first one of the slice is
    // written to the log (with `nb_definitions`, the size of the project's
    // haplotype list) and reported as an ERROR. Returns the number of such
    // entries (0 when the slice was sound).
    int SetUpVectorsAfterPermutation(const int* slice, int nb_definitions);
    // The recount of both: clears the counts of the haplotypes listed in
    // perm_index, counts the slice (reporting entries outside the matrix as
    // above) and lists the haplotypes met, in the order met; returns the
    // number of entries outside.
    int recount_slice(const int* slice, int nb_definitions);
    // The same recount when every haplotype of the slice is among
    // `candidates` (haplotype numbers in increasing order, each once, such
    // as the haplotypes of a pair of samples): the haplotypes present are
    // listed by a pass over the candidates.
    int SetUpVectorsAfterPermutation(const int* slice, int nb_definitions,
                                     const std::vector<int>& candidates);
    // ssd_within_pop := the sum of the distances over all unordered pairs of
    // the sample's gene copies; ssd_within_pop_per_copy := that sum divided
    // by the gene copies (amova_copies()). Returns ssd_within_pop.
    double& ComputeSSDWP(DistMat const& dm);
    // ComputeSSDWP, then returns ssd_within_pop_per_copy.
    double& SSDWP_div_freq(DistMat const& dm);
    // The sum of the distances over all pairs of one gene copy of this
    // sample and one of `other`; nothing is stored.
    double ComputeSSDAP(Population const* other, DistMat const& dm) const;

    // Takes the other sample's name, index, counts, sums of squares, EM
    // haplotypes, individuals, profile, entries (same definitions, same
    // counts), flags and location; not its gene-copy entries, allele
    // database, assignment vector, permutation vectors or table.
    Population& operator=(Population const& other);
    // Pools the other sample into this one: its individuals, or its
    // haplotype entries merged with those of the same haplotype
    // (same_pooled_haplotype); sizes are summed.
    Population& operator+=(Population const& other);
    // Whether two haplotype entries are copies of one haplotype, as this
    // sample's data type tells haplotypes apart: frequency data by name
    // (their haplotypes have no alleles), other data by allelic content.
    bool same_pooled_haplotype(PHaploDef const& mine, PHaploDef const& other) const;
    // Samples are equal when their names are (case-sensitive).
    bool operator==(Population const& other) const { return sample_name == other.sample_name; }

    // A short label of the name: its first six characters, and for a name
    // of more than 8 characters up to three non-blank characters taken from
    // its end backwards (never from the first six).
    my_string get_small_name() const;
    // The count of the i-th haplotype present after a permutation.
    double FrequencyOfHaplotype(int const& i) const;
    // The polymorphism flag of a locus; 0 when the sample has no flags.
    int polymSite(int locus) const;
    int recessive_loci() const { return recessive; }
    void set_recessive_loci(int const& r) { recessive = r; }
    // Sets the latitude to a and the longitude to b.
    void init_front_settings(double const& a, double const& b);
    my_string& pop_name() { return sample_name; }
    const my_string& pop_name() const { return sample_name; }
    int& pop_index() { return sample_index; }
    int pop_index() const { return sample_index; }
    // A sample of fewer than two gene copies holds no pair of copies: every
    // index that divides by n - 1 (the gene diversity and the expected
    // heterozygosity of its loci with their s.d., the mean number of
    // pairwise differences, the nucleotide diversity, theta(S), theta(pi),
    // Tajima's D, Fu's Fs, the mismatch mean and variance, the s.d. of its
    // frequencies) is not computed for it: its sections and the summary
    // tables show "N.A." and the means over samples leave it out. Between
    // samples, neither is its mean number of pairwise differences within it,
    // nor what the comparisons derive from that mean.
    bool one_gene_copy() const { return sample_size < 2.0; }
    // The lone gene copies of the sample: those of its individuals whose
    // other copy is missing at every locus (TPhenotype::copy_left_out), by
    // the individuals' counts; 0 for a sample without individuals.
    // sample_size counts them, and not the copies left out.
    double lone_gene_copies() const;
    // Both gene copies of every individual, the copies left out as missing
    // at every locus included: what the analyses that take an individual's
    // missing data as data of their own (the EM) count, and twice the
    // individuals that a written sample gives as its size. sample_size for
    // a sample without individuals.
    double individual_gene_copies() const { return sample_size + lone_gene_copies(); }
    my_string& ethnie() { return description_label; }
    int& numpop() { return location_number; }
    int& app_ling() { return description_code; }
    double& latitude() { return sample_latitude; }
    double latitude() const { return sample_latitude; }
    double& longitude() { return sample_longitude; }
    double longitude() const { return sample_longitude; }

    // The data block readers (popbase_read.cpp), from the lines of the data
    // as the reader of the samples section gives them (the text after the
    // opening brace on its line first; an external file may end the block
    // without a closing brace): a block that closes on a line leaves the text
    // after the brace in `lines` for that reader. 1 when the block was read
    // to its end, 0 after a report (the caller then reports that the sample
    // cannot be read), and 0 without one once the run of the settings that
    // the sample's profile refers to is to stop (run_is_stopped, read before
    // each entry).
    [[nodiscard]] int New_read_genetic_data(SampleDataLines& lines, Haplo_DB& list);
    [[nodiscard]] int New_read_gametic_data(SampleDataLines& lines, Haplo_DB& list);
    // The same from `is`, which stands at the line after "SampleData={";
    // `external` set means that the end of the input may end the block;
    // `line_no` counts the lines read and `current` receives each of them.
    [[nodiscard]] int New_read_genetic_data(std::istream& is, Haplo_DB& list, int external,
                                            int& line_no, my_string& current);
    [[nodiscard]] int New_read_genotypic_data(SampleDataLines& lines);

    // ---- Genotype and gamete conversions (popbase_convert.cpp) ----
    // Turns the individuals into gametes: each allele string (with runs of
    // the locus separator collapsed) becomes a definition of `list` (a new
    // one is named "h" + a counter starting at the list's size, which is also
    // its matrix index) and the haplotype entries are rebuilt with the counts
    // of whole individuals; with AMOVA or pairwise FST scheduled in `run`,
    // one gene-copy entry of count 1 per gene copy is appended: the two
    // copies of each individual side by side, then the lone copies
    // (lone_gene_copies). A copy left out as missing at every locus
    // (TPhenotype::copy_left_out) gives no definition, count or entry. Sets
    // gametes_built; a sample whose gametes are built is left as it is. Once
    // `run` is to stop (read before each individual, and within the gene
    // copies of one) it ends unfinished, without gametes_built. `profile` is
    // not used. Gene-copy entries that would take more memory than the
    // process may take are refused at once (ERROR 209, naming the sample, its
    // gene copies and the memory; the detail is kept as an analysis left
    // undone): the sample gets none, and the AMOVA and the pairwise FST,
    // which read them, are dropped from `run` with the statistics that the
    // pairwise distances would compute from them (ComputePairwiseFST and
    // PrintMissIntermatchs set to 0).
    void phen_to_gam(Haplo_DB* list, ProfileSettings* profile, settings* run);
    // The same, with the definitions of the list found and appended through
    // `definitions` (popbase_convert.h), which the samples of a project share.
    void phen_to_gam(DefinitionsByText& definitions, settings* run);
    // The same, with the memory that the process may take given.
    void phen_to_gam(DefinitionsByText& definitions, settings* run, const MemoryBound& bound);
    // Adds the sample's gene copies to the definitions' total counts as
    // phen_to_gam counts them (a definition appended, named and indexed as
    // it names and indexes one, for a text the list lacks), and builds
    // nothing: neither entries nor gametes_built. Once `run` is to stop (read
    // before each individual) it ends unfinished.
    void count_gene_copies(DefinitionsByText& definitions, const settings* run);
    // Turns the EM haplotypes into definitions of `list` and entries of
    // `target` (null: the haplotype entries) with counts rounded from their
    // frequencies times the sample size; the sample size becomes the sum of
    // the target's counts. An EM haplotype without an allele at some locus
    // stops the conversion (ERROR 160).
    void h_pop_db_to_gam(Haplo_DB* list, MY_TIArrayAsVector<PHaploDef>* target);
    // One haplotype entry per definition of `list`, in list order, with the
    // definition's total count (entries held before are dropped: WARNING 156).
    // A total beyond the count of one entry (the largest int) leaves no entry
    // (ERROR 179, whose detail names the haplotype, its count and what to
    // change, kept as an analysis left undone).
    void haplotype_transf(Haplo_DB& list);
    // The allele frequencies of every locus of sample_alleles recomputed from
    // the sample's own data (popbase_allele_freq.cpp).
    void update_allele_freq();
    // Relative frequencies of the individuals, then both pseudo-haplotypes
    // of every individual, their alleles entered into sample_alleles with
    // half the individual's relative frequency; unfinished once the run is
    // to stop (run_is_stopped, read before each individual). Returns 1.
    int build_allele_vectors(char const& separator);
    // Puts the recessive allele first at every locus of sample_alleles, once
    // per allele database (its blanks_made flag).
    void make_all_blanks(char const& separator);
    // Cuts a keyword-form data line at its first '#' and drops the blanks
    // and tabs that end it (a line of blanks keeps its first character).
    void rm_blanks_at_end(char* line);

    // ---- Shared haplotypes and the sample's anchor (popbase_shared.cpp,
    //      popbase_anchor.cpp) ----
    // Writes to `out` the pairs of haplotypes of this sample and `other`
    // whose definitions lie at distance exactly 0 in `d` (read at their
    // matrix indices), under a header naming both samples; each unordered
    // pair once, never an entry with itself, when `other` is this sample.
    // Nothing at all when no pair is at distance 0. Returns 1.
    int print_out_redondant(Population* other, std::fstream* out, DistMat const& d);
    // Merges the haplotype entries that point to one definition: the first
    // one, in the order of the list, takes the counts of the later ones.
    // nb_haplo_entries and sample_size stay. 1; 0 after a MEMORY report, the
    // entries unchanged, or once the run is to stop (read among the entries
    // as they are merged, then as the old ones are given back from the last,
    // every kCopiesBetweenStopReads of both together): the entries unchanged,
    // or those not given back yet.
    int check_phaplodef_redond();
    // Writes the named anchor of the sample's section into the result
    // stream of `run` (run identifier cleaned, "_", `name` and the sample's
    // index) and appends the link line of the sample at `level` to the
    // tree-menu data file; a data file that cannot be opened is reported
    // (the anchor is written all the same). The result stream must be open.
    // `name` is "samp" for a sample and "group" for a pooled group in the
    // sections of the samples.
    void print_population_anchor(int level, settings& run, const char* name);

    // Nothing to do: the block writer writes individuals directly.
    void convertAlleleStringsToHaplotypes() {}

    // Writes the sample as its SampleName, SampleSize and SampleData lines
    // (popbase_write.cpp), in the form the block reader reads back.
    friend std::ostream& operator<<(std::ostream& os, Population const& sample);

    // ---- Work estimate of the progress line (sample_driver.cpp) ----
    // Adds this sample's amount of work under the scheduled tasks to the
    // run's total; sets the sample's recessive flag from RecessiveAllelesEM.
    void evaluate_work(settings* run);
    // The number of loci as the work estimate counts it: the fields of the
    // first individual's first allele string (its characters when there is
    // no locus separator), or the loci of the first entry's definition; 0
    // for a sample without data.
    int evaluate_nb_loci() const;

    // ---- EM haplotype frequencies of subsets of loci (popbase_em.cpp) ----
    // Bootstrap standard deviations of `estimates`, which were estimated from
    // `phenotypes`: `replicates` samples of as many individuals drawn from the
    // estimates, each estimated anew with NumInitCondBootstrapEM starts (the
    // `starts` argument is not used); the running sums and the standard
    // deviations are left in the estimates. Nothing below 2 replicates.
    void calc_sd_hapl_freq(TPhenDB& phenotypes, TPopHaploDB& estimates, settings& run,
                           int const& starts, int const& replicates, int const& max_iterations,
                           double const& epsilon);
    // Estimates and reports the haplotype frequencies of the loci selected by
    // {count, locus indices ...}, with bootstrap standard deviations.
    void calc_subset_hapl_freq(std::ostream& os, int const* loci, TPhenDB const& phenotypes,
                               settings& run, int const& starts, int const& replicates,
                               int const& max_iterations, double const& epsilon);
    // One subset report per pair of loci, (1,2), (1,3), (2,3), (1,4) ...
    void calc_all_pairs(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                        int const& starts, int const& replicates, int const& max_iterations,
                        double const& epsilon);
    // One subset report per locus.
    void calc_all_sites(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                        int const& starts, int const& replicates, int const& max_iterations,
                        double const& epsilon);
    // Multi-start EM without inbreeding over all compatible genotypes (the
    // threshold argument is not used: EpsilonValue is); `nb_maxima` receives
    // the number of distinct maxima. Returns the best log-likelihood, -1000
    // when the stop flag is set.
    double calc_ML_hapl_freq(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                             int& nb_maxima, int const& compact, int const& starts,
                             int const& max_iterations, double const& epsilon);
    // ---- EM haplotype frequencies with inbreeding (popbase_em_inbreeding.cpp) ----
    // Maximum-likelihood haplotype frequencies of unphased diploid phenotypes
    // by EM from `nb_starts` random starts, with an inbreeding coefficient
    // (inbreeding != 0): fixed at `coefficient`, or estimated when it is 0.0
    // (the best start's estimate is written back). Builds every phenotype's
    // compatible genotypes into `haplotypes` (all of them; with a reference
    // database only those whose haplotypes on the flagged reference loci are
    // in it), optionally drops monomorphic loci (compaction), and leaves the
    // best start's frequencies in `haplotypes`, its F and log-likelihood in
    // `phenotypes`, and the genotype probabilities of those frequencies and
    // F in the phenotypes. A phenotype without a compatible genotype is left
    // out (WARNING). `nb_maxima` receives the number of distinct maximal
    // log-likelihoods over the starts (within 1e-6). Returns the best
    // log-likelihood; IMPOSSIBLE_LN_LIKELIHOOD (frequencies 0, WARNING) when
    // no start found an estimate; STOPPED_ESTIMATION when stopped (both in
    // plain_em.h). Genotypes that the phenotypes hold already are kept and
    // must point into `haplotypes`.
    double calc_ML_hapl_freq_hill95_LD(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                       int& nb_maxima, int const& inbreeding, double& coefficient,
                                       TPopHaploDB* reference, int* reference_loci,
                                       int const& compaction, int const& nb_starts,
                                       int const& max_iterations, double const& epsilon);
    // The same under linkage equilibrium: allele frequencies by EM, haplotype
    // frequencies their products. The coefficient is never written back, and
    // the stop flag is read on entry only. No analysis of a run calls it.
    double calc_ML_hapl_freq_hill95_LE(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                       int& nb_maxima, int const& inbreeding, double& coefficient,
                                       TPopHaploDB* reference, int* reference_loci,
                                       int const& compaction, int const& nb_starts,
                                       int const& max_iterations, double const& epsilon);
    // The estimator that allows Hardy-Weinberg disequilibrium: as
    // calc_ML_hapl_freq_hill95_LD without reference (all compatible
    // genotypes), but an estimated F (switch on, coefficient 0.0, and some
    // homozygous individual observed) is solved in every iteration so that
    // the expected homozygous individuals match the observed ones, and may
    // turn negative (an excess of heterozygotes). The coefficient argument
    // is never written back: the phenotypes' inbreeding_coeff holds the best
    // start's F. Each start adds e to the number of loci to the work done.
    double calc_ML_hapl_freq_HWD_LD(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                    int& nb_maxima, int const& inbreeding, double& coefficient,
                                    int const& compaction, int const& nb_starts,
                                    int const& max_iterations, double const& epsilon);
    // calc_ML_hapl_freq_hill95_LE without a reference.
    double calc_ML_hapl_freq_HWD_LE(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                    int& nb_maxima, int const& inbreeding, double& coefficient,
                                    int const& compaction, int const& nb_starts,
                                    int const& max_iterations, double const& epsilon);
    // Does nothing.
    void get_profile_lHood(TPopHaplotype const& haplotype, int const& locus,
                           TPhenDB const& phenotypes, TPopHaploDB& haplotypes,
                           MY_TArrayAsVector<double> values);

    // ---- Likelihood-ratio tests of linkage disequilibrium with inbreeding
    //      and the locus selection (popbase_ld_fast.cpp); no run calls them ----
    // The test of the pair {2, a, b}: S = −2 (lnL_LD − lnL_LE) of the EM fit
    // (inbreeding switch, compaction, starts) and the linkage-equilibrium
    // fit (one start, the LD fit's F when `carry_f` is not 0), against
    // permutations of the first locus among the individuals, in
    // trunc(√N) batches of N / batches + 1 (one of one for N 0). Returns P
    // (also into ld_pvalue_slot, its s.d. into PrecisionOnPValueLD): 1.0 for
    // a monomorphic locus, CANNOT_BE_COMPUTED for a selector of other than
    // two loci (ERROR 118), STOPPED_ESTIMATION on a stop request. Out: the
    // permutations done and |S| (of the fits without inbreeding when the
    // switch is on). Writes the batch lines of linkage disequilibrium with
    // inbreeding when that batch switch is on.
    double calc_link_dis_prob_fast(int* pair, TPhenDB const& phenotypes, settings& run, long& done,
                                   double& statistic, int const& inbreeding, double const& carry_f,
                                   int const& compaction, int const& starts,
                                   long const& permutations, int const& max_iterations,
                                   double const& epsilon);
    // The fast test of every pair of loci, with the pair lines, when
    // MakeExactTestLD is set. A file "HapFreqPar.txt" in the working
    // directory replaces the parameters (the log says so and gives them).
    void calc_all_link_dis_fast(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                                int const& starts, long const& permutations,
                                int const& max_iterations, double const& epsilon);
    // The permutation test of the pair without inbreeding and without
    // splitting grouped individuals: lnL_LD by EM, lnL_LE from the allele
    // frequencies, P the share of the permutations at least as extreme (s.d.
    // 0, both into the settings' slots). 1.0 for a monomorphic locus (both
    // lnL 0), CANNOT_BE_COMPUTED for a selector of other than two loci
    // (ERROR 118), STOPPED_ESTIMATION when stopped before the permutations.
    // `done` receives the permutations run (0 when none); `unused` is not used.
    double calc_pairwise_LD(int* pair, TPhenDB const& phenotypes, settings& run, long& done,
                            double& unused, double& ln_l_ld, double& ln_l_le, int const& starts,
                            long const& permutations, int const& max_iterations,
                            double const& epsilon);
    // Tests every pair of loci polymorphic in the sample (the resampling test
    // for recessive data); a locus is selected (flag 1, else 0) when the
    // number of its pairs with P below `level`, over the number of loci,
    // exceeds `share`. `selected` holds one flag per locus, owned by the caller.
    void calc_all_pairwise_LDs(TPhenDB const& phenotypes, settings& run, int* selected,
                               double const& level, double const& share, int const& starts,
                               long const& permutations, int const& max_iterations,
                               double const& epsilon);

    // ---- Linkage disequilibrium between pairs of loci (popbase_ld.cpp) ----
    // Tests every pair of loci of genotypic data of unknown phase and writes
    // the pair lines, the histogram of linked loci and the table of
    // significant pairs. The values are InitialConditionsEM (not used),
    // MarkovChainStepsLD, MaximumNumOfIterationsEM and EpsilonValue.
    void calc_all_link_dis(std::ostream& os, TPhenDB const& phenotypes, settings& run,
                           int const& starts, long const& replicates, int const& max_iterations,
                           double const& epsilon);
    // The permutation test of the pair {2, a, b}: P-value, or 1.0 for a pair
    // with a monomorphic locus, -1000 on a stop request and -1 when the test
    // cannot be done. Out: replicates done, |statistic|, lnL with and
    // without disequilibrium.
    double calc_link_dis_prob(int* pair, TPhenDB const& phenotypes, settings& run, long& done,
                              double& statistic, double& ln_l_ld, double& ln_l_le,
                              int const& starts, long const& replicates, int const& max_iterations,
                              double const& epsilon);
    // The resampling test of the pair for recessive data; same results.
    double calc_link_dis_recess(int* pair, TPhenDB const& phenotypes, settings& run, long& done,
                                double& statistic, double& ln_l_ld, double& ln_l_le,
                                int const& starts, long const& replicates,
                                int const& max_iterations, double const& epsilon);
    // Appends the sample's histogram of linked loci to the run's histogram
    // file (a side file of the run), never through a link (one under the name
    // is left as it is, with an ERROR).
    void make_xl_file(const settings& run, int nb_loci, const int* linked);

    // ---- Hardy-Weinberg tests and heterozygosity (popbase_hw.cpp) ----
    // The per-locus table of exact tests and, for known phase, the test over
    // whole haplotypes; `phenotypes` gives the number of loci. A locus that
    // no individual is typed at (both gene copies) is said to hold no data,
    // one of a single allele to be monomorphic; neither is tested.
    void make_all_hw(std::ostream& os, TPhenDB const& phenotypes, long const& chain_length,
                     settings& run);
    // The exact test on one Markov chain, whose s.d. comes from batches of
    // consecutive steps (with the steps to ask for into hw_steps_needed_slot
    // when the chain was too short for that s.d., 0 otherwise), and with
    // independent batches (hw_steps_needed_slot 0). Selector {count, locus} (locus -1: whole
    // haplotypes); `unused` is set to 0. P-value (1.0 when no test is
    // possible, -1000 on a stop request, -1 when it cannot be done).
    double make_hw_test2(long const& chain_length, double& unused, settings& run, long& steps,
                         int* selector);
    double make_hw_test3(long const& chain_length, double& unused, settings& run, long& steps,
                         int* selector);
    // Builds hw_table for the selector and puts the number of alleles in
    // selector[0]; 1 on success, 0 when no test is possible.
    [[nodiscard]] int make_hw_table(int* selector);
    // One step of the chain on hw_table; the ratio of the new table's
    // probability to the old one's, 1 when the table is unchanged.
    double swap_in_table2(int* selector, long& seed);
    void clear_table(int* selector);
    void compute_locus_heterozygosity(int const& locus, double& observed, double& expected,
                                      int& individuals);
    // Writes the heterozygosity of whole phenotypes of sample_genotypes to the
    // result stream of the settings, over the individuals that hold both
    // gene copies (none left out as missing at every locus); the list
    // argument is not used.
    void compute_phenotype_heterozygosity(settings& run, TPhenDB const& phenotypes);
    // The chi-square statistic of Hardy-Weinberg equilibrium at the selected
    // locus into `statistic` (its degrees of freedom into ld_dof); returns 0.
    double make_hw_test1(TPhenDB const& phenotypes, double& statistic, settings& run,
                         int* selector);

    // The fields, in this order; the names are those of the sample classes.
    std::vector<int> polym_flags; // one per locus; empty until computed
    ProfileSettings sample_profile;
    my_string sample_name;
    int sample_index = -1;
    // The project-file line of the sample's SampleData keyword, which the
    // reader of the samples notes for the messages about its data; 0 for a
    // sample read from no project line (a pooled group, a simulated sample).
    int data_line = 0;
    MY_TIArrayAsVector<PHaploDef> haplo_entries{9, 100}; // owns its entries
    // Owns its entries: one per gene copy, the two of each individual side
    // by side, individual after individual, then the lone copies in the
    // individuals' order (see phen_to_gam).
    MY_TIArrayAsVector<PHaploDef> gene_copy_entries{9, 100};
    // Not owned: haplo_entries, or gene_copy_entries when AMOVA works on
    // the gene copies of genotypic data.
    MY_TIArrayAsVector<PHaploDef>* amova_entries = &haplo_entries;
    TPhenDB sample_genotypes;
    TAlleleDB* sample_alleles = nullptr; // not owned: the allele database of the analyses
    TPopHaploDB em_haplotypes;
    // Not owned here: the assignment test creates it for the sample and
    // deletes it (back to null) at its end.
    MY_TArrayAsVector<TPopHaplotype*>* assignment_haplotypes = nullptr;
    // The lone gene copies (lone_gene_copies), the last of gene_copy_entries,
    // that the AMOVA under way leaves out of the sample: a design with the
    // level of individuals takes individuals whole. 0 otherwise; set by the
    // AMOVA's set-up and back to 0 once its design has run.
    double amova_left_out = 0.0;
    double ssd_within_pop = 0.0;
    double ssd_within_pop_per_copy = 0.0;
    double ssd_within_ind = 0.0;
    std::vector<double> perm_freqs; // per haplotype of the list: its count in the sample
    std::vector<int> perm_index;    // positions in perm_freqs of the counts not 0
    int nb_present_haplotypes = 0;
    int perm_size = 0;
    int nb_haplo_entries = 0;
    int nb_haplotypes_before_merge = 0;
    // Gene copies: twice the individuals of genotypic data, less the copies
    // left out as missing at every locus (see lone_gene_copies).
    double sample_size = 0.0;
    double inv_sample_size = 0.0;
    int ld_dof = 0;
    int gametes_built = 0;
    bool is_group = false;
    int location_number = 0;
    double sample_longitude = 0.0;
    double sample_latitude = 0.0;
    int description_code = 0;
    my_string description_label;
    std::vector<std::vector<int>> hw_table; // contingency table; empty when none
    int recessive = 0;
    int monomorphic = 0;
};

// The word of a line of a sample's data that a run's reader takes for the
// start of the next sample or section ("SAMPLENAME", "[STRUCTURE]" or
// "[MANTEL]", in any case): the data end before that line, without their
// closing brace. Null when the text holds none.
const char* next_section_word(const my_string& text);

// Writers of one sample to an output stream given untyped (a std::ostream):
// its name alone, or its SampleName, SampleSize and SampleData lines. Kept
// for callers that hold streams as untyped pointers; nothing in a run calls
// them.
void PrintName(Population& sample, void* stream);
void Print(Population& sample, void* stream);
