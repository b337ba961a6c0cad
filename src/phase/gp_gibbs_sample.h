// TGenotSample: one sample of diploid individuals of unknown gametic phase and
// the Gibbs sampler that estimates their phases. It codes every individual as
// two gametes over the loci polymorphic in the allele database, runs burn-in
// and sampling of local re-phasings, counts each individual's distinct phase
// configurations as they are sampled, keeps each individual's most frequent
// one (its best phase) and writes the drawn-phase files.
// Lifecycle: construct from the sample's phenotypes (one entry per
// individual), then performGibbs once, then writeResults (which lists the
// estimated haplotypes); the sample's comp_gam_phase_Gibbs does all three
// and keeps the object until the next estimation. It owns its individuals, best phases,
// reference alleles and working values; it does not own the phenotypes, the
// allele database nor the settings, and reads the phenotypes only until the
// owner calls releasePhenotypes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <vector>

#include "datamodel/alldb.h"
#include "datamodel/phendb.h"
#include "phase/gp_gibbs_configurations.h"
#include "phase/gp_gibbs_individual.h"
#include "runenv/settings.h"

class TGenotSample {
  public:
    TGenotSample(const TPhenDB& phen, TAlleleDB* db, settings& s, char missing);
    TGenotSample(const TGenotSample&) = delete;
    // Deep copy; the copy's individuals work on the copy's own working values.
    TGenotSample& operator=(const TGenotSample& other);
    ~TGenotSample();

    // Flags the loci with at least two observed alleles (more than two entries
    // not named by the missing-data character, entry 0 being the blank) and
    // takes entry 1 of every locus as its reference allele; returns the number
    // of polymorphic loci.
    int constructReferenceHaplotype();
    // The estimation: random initial phases, burn-in, sampling, best phases
    // and, when the settings ask for them, the drawn-phase files. Returns
    // early, writing no file, when the run's stop flag is raised.
    void performGibbs();
    // Checks every individual for ambiguity, builds its local genotype, lists
    // the ambiguous ones and lays the working values of all gametes out in
    // one array, which the counting procedures read and every exchange of
    // alleles keeps up to date.
    void prepareIndividuals();
    // Individual i has exchanged its alleles at locus l.
    void onExchange(const int& i, const int& l);

    // Counting of the sub-haplotypes that match the window [start, start +
    // length) of individual i around its focal position, over every other
    // gamete of the sample; loci[] maps positions to loci. The first counts
    // whole gametes; the second, used once some working value is missing,
    // counts the share of informative positions.
    void computeSubHaplFreqsHetAndHom(const int& start, const int* loci, const int& i,
                                      const int& length, const int& focal);
    void computeSubHaplFreqsNoHetMissData(const int& start, const int* loci, const int& i,
                                          const int& length, const int& focal);
    // The counting procedure that fits the sample.
    void countSubHaplotypes(const int& start, const int* loci, const int& i, const int& length,
                            const int& focal);

    // The gamete's alleles at every locus of the sample, each followed by a
    // blank: the reference allele at a locus that is not polymorphic, the
    // missing-data character for a missing allele or reference.
    void writeAlleleText(std::ostream& os, const TGamete& g) const;
    // The same for a gamete given by its allele entries over the polymorphic loci.
    void writeAlleleText(std::ostream& os, const int* entries) const;
    // Fills estimated_haplotypes with the distinct gametes of the best phases
    // in order of first appearance, each with the number of best-phase
    // gametes carrying it, and numbers every best-phase gamete (hapl_id) by
    // its entry.
    void constructEstimatedHaploDB();
    // The result section of the estimation into `f` (nothing when f is null)
    // and, when the settings ask for phase output, the best phases into the
    // best-phase file. Reads the phenotypes (names, individuals, loci): call
    // it before releasePhenotypes.
    void writeResults(std::fstream* f);
    // Every individual with TGenotIndividual::writePhase.
    void writeSample(std::ostream& os, TAlleleDB& db) const;
    // The phenotypes are gone: nothing reads them any more.
    void releasePhenotypes() { phenotypes_ = nullptr; }

    const TPhenDB* phenotypes() const { return phenotypes_; }
    TAlleleDB* allele_db() const { return allele_db_; }
    const std::vector<TAllele*>& ref_alleles() const { return ref_alleles_; }
    const std::vector<bool>& polymorphic() const { return polymorphic_; }
    int num_polymorphic() const { return num_polymorphic_; }
    int num_loci() const { return num_loci_; }
    int num_individuals() const { return num_individuals_; }
    const std::vector<TGenotIndividual>& individuals() const { return individuals_; }
    TGenotIndividual& individual(const int& i) { return individuals_[static_cast<size_t>(i)]; }
    const std::vector<TGenotIndividual>& best_phases() const { return best_phases_; }
    // True once the best phases were derived from drawn samples: never
    // without a sample (GibbsNumSamples of 0 or less), without an ambiguous
    // individual, or after a stop. Nothing reads the best phases otherwise.
    bool phases_estimated() const { return phases_estimated_; }
    int data_type() const { return data_type_; }
    const TSubHaplCounts& counts() const { return counts_; }
    double post_alpha_sum() const { return post_alpha_sum_; }
    int num_ambiguous() const { return num_ambiguous_; }
    const std::vector<int>& ambiguous() const { return ambiguous_; }
    std::vector<TGamete>& estimated_haplotypes() { return estimated_haplotypes_; }
    const std::vector<TGamete>& estimated_haplotypes() const { return estimated_haplotypes_; }
    char missing_char() const { return missing_char_; }
    int missing_code() const { return missing_code_; }
    bool has_missing_data() const { return has_missing_data_; }

  private:
    void fillGametes(const TPhenDB& phen);
    // Random initial phases, burn-in, sampling and best phases; false when
    // the stop flag ended them.
    bool sampleConfigurations(std::vector<TPhaseConfigurations>& distinct);
    // One update of a randomly drawn ambiguous individual.
    void updateStep(double rec_share);
    // Counts every individual's current configuration among its distinct ones.
    void recordSample(std::vector<TPhaseConfigurations>& distinct) const;
    // The phase-distribution files: one phase drawn per individual and drawn
    // sample, or the note that no individual is ambiguous. A raised stop
    // flag ends the writing before the next file.
    void writeDrawnPhases(const std::vector<TPhaseConfigurations>& distinct, int n);
    void writeNoAmbiguous(int n);
    void writeHaplotypeList(std::ostream& f) const;
    void writePhaseList(std::ostream& f);
    // Lays out the working values of all individuals and makes the
    // individuals report their exchanges here.
    void followIndividuals();
    std::uint64_t* match_set(int k) {
        return match_sets_.data() + static_cast<size_t>(k) * static_cast<size_t>(row_words_);
    }
    // The code of gamete r's working value at locus l.
    int code(int l, int r) const {
        return codes_[static_cast<size_t>(l) * static_cast<size_t>(rows_) + static_cast<size_t>(r)];
    }
    // The gametes whose working value at locus l has code c.
    std::uint64_t* carriers(int l, int c) {
        return carriers_.data() + static_cast<size_t>(code_base_[static_cast<size_t>(l)] + c) *
                                      static_cast<size_t>(row_words_);
    }
    // The gametes of the window's ways through it: those that agree with
    // the first (second) window of individual i at every locus of the window
    // but the focal f (exact1, exact2) and those that differ at one (near1,
    // near2). With `lenient`, a position where either value is missing agrees.
    void matchWindows(const int& start, const int* loci, const int& length, int f, int i,
                      bool lenient);

    const TPhenDB* phenotypes_;         // not owned: one phenotype per individual
    TAlleleDB* allele_db_;              // not owned: the sample's allele database
    settings* sett_;                    // not owned: the run's settings
    std::vector<TAllele*> ref_alleles_; // not owned: entry 1 of each locus, or null
    std::vector<bool> polymorphic_;
    int num_polymorphic_ = 0;
    int num_loci_ = 0;
    std::vector<TGenotIndividual> individuals_;
    std::vector<TGenotIndividual> best_phases_;
    int data_type_ = 0;
    int num_individuals_ = 0;
    TSubHaplCounts counts_;
    double post_alpha_sum_ = 0.0;
    int num_ambiguous_ = 0;
    bool phases_estimated_ = false;
    std::vector<TGamete> estimated_haplotypes_;
    char missing_char_;
    int missing_code_ = GIBBS_MISSING_ALLELE;
    bool has_missing_data_ = false;

    // The working values of every gamete in one array of small integers,
    // locus by locus: for each retained locus, the codes of gametes 0 to
    // rows_ - 1 (gamete 2j + g is gamete g of individual j), a code standing
    // for one working value of that locus. Exchanges only move values within
    // a locus, so the codes of a locus are fixed for the run.
    std::vector<int> codes_;
    int rows_ = 0;
    // For each locus and code, the set of gametes carrying it: a bit per
    // gamete in row_words_ 64-bit words, the sets of locus l from set
    // code_base_[l] on. A window is matched against all gametes at once
    // with a few word operations per locus.
    int row_words_ = 0;
    std::vector<int> code_base_;
    std::vector<int> missing_code_at_; // per locus: the code of a missing value, or -1
    std::vector<std::uint64_t> carriers_;
    // Work sets of one window: exact1, near1, exact2, near2, then scratch.
    std::vector<std::uint64_t> match_sets_;
    std::vector<int> ambiguous_; // indices of the ambiguous individuals
};
